// A control derived from the editor replaces its overridable operations: the control's own paths
// (painting, the buffer's notifications, caret moves, commands) reach the replacements.

#include "CodeEditSupport.h"

#include "editor/CodeEditCommands.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Notes every overridable operation it is reached through, then does what the control does.
class TNotingCodeEdit : public TCodeEdit {
    DECLARE_CLASS(TNotingCodeEdit, TCodeEdit)

public:
    using TCodeEdit::TCodeEdit;

    std::vector<std::string> Calls;
    bool Reached(const std::string& Name) const {
        return std::find(Calls.begin(), Calls.end(), Name) != Calls.end();
    }

    void SetReadOnly(bool Value) override {
        Calls.push_back("SetReadOnly");
        TCodeEdit::SetReadOnly(Value);
    }
    void SetCaretInternal(const TBufferCoord& Value) override {
        Calls.push_back("SetCaretInternal");
        TCodeEdit::SetCaretInternal(Value);
    }
    void GotoLineAndCenter(int Line) override {
        Calls.push_back("GotoLineAndCenter");
        TCodeEdit::GotoLineAndCenter(Line);
    }
    TBufferCoord NextWordPos() const override {
        Noted.push_back("NextWordPos");
        return TCodeEdit::NextWordPos();
    }
    TBufferCoord PrevWordPos() const override {
        Noted.push_back("PrevWordPos");
        return TCodeEdit::PrevWordPos();
    }
    TBufferCoord WordStart() const override {
        Noted.push_back("WordStart");
        return TCodeEdit::WordStart();
    }
    TBufferCoord WordEnd() const override {
        Noted.push_back("WordEnd");
        return TCodeEdit::WordEnd();
    }
    mutable std::vector<std::string> Noted;

protected:
    void PlaceCaret(TBufferCoord Value, bool EnsureVisible) override {
        Calls.push_back("PlaceCaret");
        TCodeEdit::PlaceCaret(Value, EnsureVisible);
    }
    void InvalidateArea(const TRect& ARect, bool AErase) override {
        Calls.push_back("InvalidateArea");
        TCodeEdit::InvalidateArea(ARect, AErase);
    }
    void PaintGutter(const TRect& AClip, int FirstRow, int LastRow) override {
        Calls.push_back("PaintGutter");
        TCodeEdit::PaintGutter(AClip, FirstRow, LastRow);
    }
    void PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, int FirstCol, int LastCol) override {
        Calls.push_back("PaintTextLines");
        TCodeEdit::PaintTextLines(AClip, FirstRow, LastRow, FirstCol, LastCol);
    }
    void LinesChanged(TObject* Sender) override {
        Calls.push_back("LinesChanged");
        TCodeEdit::LinesChanged(Sender);
    }
};

class CodeEditDerived : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 640, 480);
        Edit = new TNotingCodeEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(0, 0, 400, 300);
        Edit->HandleNeeded();
        Form->Show();
    }
    void TearDown() override { Form.reset(); }

    std::unique_ptr<TForm> Form;
    TNotingCodeEdit* Edit = nullptr;
};

} // namespace

TEST_F(CodeEditDerived, PaintingReachesTheGutterAndTextOperationsOfTheDerivedControl) {
    Edit->SetText(u"one\r\ntwo");
    Edit->Calls.clear();
    GrabControl(Edit);
    EXPECT_TRUE(Edit->Reached("PaintGutter"));
    EXPECT_TRUE(Edit->Reached("PaintTextLines"));
}

TEST_F(CodeEditDerived, TheBufferAndTheCaretReachTheDerivedControl) {
    Edit->SetText(u"alpha beta\r\ngamma");
    EXPECT_TRUE(Edit->Reached("LinesChanged"));

    Edit->Calls.clear();
    Edit->SetCaretXY({3, 2});
    EXPECT_TRUE(Edit->Reached("PlaceCaret"));

    Edit->Calls.clear();
    Edit->InvalidateLine(1);
    EXPECT_TRUE(Edit->Reached("InvalidateArea"));

    Edit->Calls.clear();
    TCustomCodeEdit* Base = Edit;
    Base->SetReadOnly(true);
    EXPECT_TRUE(Edit->Reached("SetReadOnly"));
    EXPECT_TRUE(Edit->ReadOnly());
    Base->SetReadOnly(false);

    Edit->Calls.clear();
    Base->GotoLineAndCenter(2);
    EXPECT_TRUE(Edit->Reached("GotoLineAndCenter"));
    EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{1, 2}));
}

TEST_F(CodeEditDerived, CommandsReachTheDerivedWordAndCaretOperations) {
    Edit->SetText(u"alpha beta gamma");
    Edit->SetCaretXY({1, 1});
    Edit->CommandProcessor(ecWordRight, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"NextWordPos"});
    Edit->Noted.clear();
    Edit->CommandProcessor(ecWordLeft, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"PrevWordPos"});
    Edit->Noted.clear();
    Edit->SetCaretXY({8, 1});
    Edit->CommandProcessor(ecDeleteWord, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"WordEnd"});

    Edit->SetText(u"alpha");
    Edit->SetCaretXY({3, 1});
    Edit->Calls.clear();
    Edit->CommandProcessor(ecDeleteLastChar, u'\0', nullptr);
    EXPECT_TRUE(Edit->Reached("SetCaretInternal"));
    EXPECT_EQ(Edit->Text(), u"apha");
}
