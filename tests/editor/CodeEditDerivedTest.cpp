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

    // Names of the non-const overrides in the order they were reached. Each test clears it just
    // before the step it checks, so Reached only sees what that step caused.
    std::vector<std::string> Calls;
    // A linear search that is true when Name was pushed at least once since the last clear; it
    // says nothing about order or count.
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
    // The const word-position overrides record into Noted and not into Calls. Tests compare Noted
    // as a whole vector, so exactly one word lookup per command can be required.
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
    // Mutable so the const overrides above can push to it.
    mutable std::vector<std::string> Noted;
    // Every rectangle passed to InvalidateArea, in call order, so tests can check its coordinates
    // and not only that a call happened.
    std::vector<TRect> Areas;

protected:
    void PlaceCaret(TBufferCoord Value, bool EnsureVisible) override {
        Calls.push_back("PlaceCaret");
        TCodeEdit::PlaceCaret(Value, EnsureVisible);
    }
    void InvalidateArea(const TRect& ARect, bool AErase) override {
        Calls.push_back("InvalidateArea");
        Areas.push_back(ARect);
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
    // The edit is created with the form as owner and parent and given a handle before the form is
    // shown, so painting and invalidation have a window to work on. The 400 by 300 size leaves
    // room for the ten visible lines one test asserts.
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 640, 480);
        Edit = new TNotingCodeEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(0, 0, 400, 300);
        Edit->HandleNeeded();
        Form->Show();
    }
    // Only the form is released here; the edit is created with the form as its owner and is never
    // deleted through the raw pointer.
    void TearDown() override { Form.reset(); }

    std::unique_ptr<TForm> Form;
    TNotingCodeEdit* Edit = nullptr;
};

} // namespace

TEST_F(CodeEditDerived, PaintingReachesTheGutterAndTextOperationsOfTheDerivedControl) {
    Edit->SetText(u"one\r\ntwo");
    // Cleared after SetText so only calls caused by grabbing the control's image count, not those
    // from loading the text.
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
    // Calling through the base pointer checks that SetReadOnly and GotoLineAndCenter dispatch to
    // the override even when the caller only knows TCustomCodeEdit.
    TCustomCodeEdit* Base = Edit;
    Base->SetReadOnly(true);
    EXPECT_TRUE(Edit->Reached("SetReadOnly"));
    EXPECT_TRUE(Edit->ReadOnly());
    // Read-only is switched back off so the rest of the test runs on an editable control.
    Base->SetReadOnly(false);

    Edit->Calls.clear();
    Base->GotoLineAndCenter(2);
    EXPECT_TRUE(Edit->Reached("GotoLineAndCenter"));
    EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{1, 2}));
}

// Each command is checked against an exact list, so a command that consulted more than one word
// operation would fail.
TEST_F(CodeEditDerived, CommandsReachTheDerivedWordAndCaretOperations) {
    Edit->SetText(u"alpha beta gamma");
    Edit->SetCaretXY({1, 1});
    Edit->CommandProcessor(ecWordRight, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"NextWordPos"});
    Edit->Noted.clear();
    Edit->CommandProcessor(ecWordLeft, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"PrevWordPos"});
    Edit->Noted.clear();
    // Column 8 lies inside "beta" (b is column 7), so deleting the word consults only the end of
    // that word.
    Edit->SetCaretXY({8, 1});
    Edit->CommandProcessor(ecDeleteWord, u'\0', nullptr);
    EXPECT_EQ(Edit->Noted, std::vector<std::string>{"WordEnd"});

    // Backspace at column 3 of "alpha" removes the "l" at column 2, giving "apha", and the caret's
    // step back goes through SetCaretInternal.
    Edit->SetText(u"alpha");
    Edit->SetCaretXY({3, 1});
    Edit->Calls.clear();
    Edit->CommandProcessor(ecDeleteLastChar, u'\0', nullptr);
    EXPECT_TRUE(Edit->Reached("SetCaretInternal"));
    EXPECT_EQ(Edit->Text(), u"apha");
}

// (-1, -1) stands for the whole text area and the whole gutter.
TEST_F(CodeEditDerived, TheWholeTextAreaAndTheWholeGutterAreInvalidatedByMinusOne) {
    Edit->SetText(u"one\r\ntwo");
    Edit->Areas.clear();
    // Each -1 pair yields exactly one rectangle, the text area first and then the gutter, both
    // spanning the full client height and split at the gutter width.
    Edit->InvalidateLines(-1, -1);
    Edit->InvalidateGutterLines(-1, -1);
    ASSERT_EQ(Edit->Areas.size(), 2u);
    EXPECT_EQ(Edit->Areas[0], (TRect{Edit->GutterWidth(), 0, Edit->ClientWidth(), Edit->ClientHeight()}));
    EXPECT_EQ(Edit->Areas[1], (TRect{0, 0, Edit->GutterWidth(), Edit->ClientHeight()}));
}

// Lines changed inside one buffer update are repainted once, when the update ends, as one area.
TEST_F(CodeEditDerived, AChangeOfSeveralLinesInvalidatesOnceWhenItEnds) {
    // Builds "1" to "10" joined by CRLF, ten lines.
    String Text;
    for (int I = 1; I <= 10; ++I)
        Text += (I > 1 ? u"\r\n" : u"") + IntToStr(I);
    Edit->SetText(Text);
    // All ten lines must be visible; a changed line outside the window might not be invalidated at
    // all, and the area bounds below would not hold.
    ASSERT_GE(Edit->LinesInWindow(), 10);
    const int H = Edit->LineHeight();
    Edit->Lines()->BeginUpdate();
    // Cleared after BeginUpdate, so anything BeginUpdate itself invalidates is ignored.
    Edit->Areas.clear();
    Edit->Lines()->SetString(1, u"two");
    Edit->Lines()->SetString(7, u"eight");
    EXPECT_TRUE(Edit->Areas.empty()) << "nothing is invalidated while the buffer changes";
    Edit->Lines()->EndUpdate();
    ASSERT_EQ(Edit->Areas.size(), 1u);
    const TRect Area = Edit->Areas[0];
    EXPECT_LE(Area.Top, 1 * H);
    EXPECT_GE(Area.Bottom, 8 * H);
    EXPECT_EQ(Area.Left, Edit->GutterWidth());
    EXPECT_EQ(Area.Right, Edit->ClientWidth());
}
