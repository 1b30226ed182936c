// Embedded objects in the library's rich text control: a file inserted through the insert-object
// question, kept through the control's rich text, and opened by its verb in the desktop's program.
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ObjectDialogs.h"
#include "platform/gui/Questions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::string Binary() {
    std::string S = "}{\\par";
    for (int I = 0; I < 256; ++I)
        S += static_cast<char>(255 - I);
    return S;
}

class RichEditObjects : public ::testing::Test {
protected:
    TTempFolder Folder;
    TForm Form{nullptr};
    TdaDBRichEdit& R = MakeEdit(Form);
    static TdaDBRichEdit& MakeEdit(TForm& Form) {
        auto* Edit = new TdaDBRichEdit(&Form);
        Edit->SetParent(&Form);
        return *Edit;
    }
};

} // namespace

TEST_F(RichEditObjects, AnInsertedFileIsKeptInTheRichTextAndOpensInTheDesktopsProgram) {
    const std::string Bytes = Binary();
    WriteFileBytes(Folder / "board.png", TBytes(Bytes.begin(), Bytes.end()));
    R.SetText(u"See  here");
    R.SetSelStart(4);
    {
        TQuestionScript Script;
        Script.Answer(mrOk, Folder / "board.png");
        ASSERT_TRUE(R.InsertObjectDialog());
        EXPECT_EQ(Script.Last().Kind, qkOpenDialog);
        EXPECT_EQ(Script.Last().Caption, u"Insert Object");
    }
    EXPECT_TRUE(R.Modified());
    EXPECT_EQ(R.SelStart(), 4);
    EXPECT_EQ(R.SelLength(), 1) << "the new object is selected";
    ASSERT_NE(R.SelectedObject(), nullptr);
    EXPECT_EQ(R.SelectedObject()->FullUserType(), u"Embedded File");
    ASSERT_EQ(R.ObjectVerbs().size(), 1u);
    EXPECT_EQ(R.ObjectVerbs().front().Name, u"&Open");

    // Saved as rich text and loaded into another control.
    const String Rtf = R.GetRTFText();
    auto* Other = new TdaDBRichEdit(&Form);
    Other->SetParent(&Form);
    Other->SetRtfText(Rtf);
    EXPECT_EQ(U8(Other->Text()), "See \xef\xbf\xbc here");
    Other->SetSelStart(4);
    Other->SetSelLength(1);
    const auto Object = Other->SelectedObject();
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*Object).Data(), Bytes);
    EXPECT_EQ(Object->Caption(), u"board.png");

    // "Open": the desktop's program gets a copy.
    std::filesystem::create_directories(Folder.Sys("opener"));
    const std::string Opener = Folder.Sys("opener/xdg-open");
    std::ofstream(Opener) << "#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/copy\" && printf '%s' \"$1\" > "
                             "\"$(dirname \"$0\")/opened\"\n";
    chmod(Opener.c_str(), 0755);
    const std::string OldPath = std::getenv("PATH");
    setenv("PATH", (Folder.Sys("opener") + ":" + OldPath).c_str(), 1);
    Other->DoVerb(-65536);
    setenv("PATH", OldPath.c_str(), 1);
    std::string Opened;
    ASSERT_TRUE(WaitUntil([&] { return !(Opened = ReadBytes(Folder.Sys("opener/opened"))).empty(); }, 20000));
    EXPECT_EQ(U8(ExtractFileName(Utf8ToString(Opened))), "board.png");
    EXPECT_EQ(ReadBytes(Folder.Sys("opener/copy")), Bytes);
    std::filesystem::remove_all(std::filesystem::path(Opened).parent_path());
    EXPECT_FALSE(Other->Modified()) << "opening a copy changes nothing";

    try {
        Other->DoVerb(1);
        ADD_FAILURE() << "no error";
    } catch (const EOleError& E) {
        EXPECT_EQ(U8(E.Message()), "Invalid Verb");
    }
}

TEST_F(RichEditObjects, NothingIsInsertedWhenCancelledSwitchedOffOrReadOnly) {
    R.SetText(u"text");
    {
        TQuestionScript Script;
        Script.Answer(mrCancel);
        EXPECT_FALSE(R.InsertObjectDialog());
    }
    EXPECT_EQ(U8(R.Text()), "text");
    R.SetSelStart(0);
    R.SetSelLength(1);
    EXPECT_EQ(R.SelectedObject(), nullptr) << "a character is no object";
    EXPECT_TRUE(R.ObjectVerbs().empty());

    TQuestionScript Unasked; // no question may come
    R.SetOleOptions({reoDisableOLE});
    EXPECT_FALSE(R.InsertObjectDialog());
    R.SetOleOptions({reoAdjustPopupMenu});
    R.SetReadOnly(true);
    EXPECT_FALSE(R.InsertObjectDialog());
    EXPECT_TRUE(Unasked.Asked().empty());

    // A file that cannot be read is told, and nothing changes.
    R.SetReadOnly(false);
    TQuestionScript Script;
    Script.Answer(mrOk, Folder / "missing.bin");
    EXPECT_THROW(R.InsertObjectDialog(), EOleError);
    EXPECT_EQ(U8(R.Text()), "text");
}

TEST_F(RichEditObjects, TheMenuOffersTheObjectsPropertiesAndVerbs) {
    TEmbeddedFile File(u"sketch.ino", "void setup() {}");
    TRtfCharFormat Format;
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(File));
    TRtfDocument Doc;
    Doc.Paragraphs.front().Append(u"a", TRtfCharFormat{});
    Doc.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    R.SetDocument(Doc);
    TPopupMenu* Menu = R.DefaultPopupMenu;
    ASSERT_NE(Menu, nullptr);
    const int Plain = Menu->Items()->Count();

    R.SetSelStart(1);
    R.SetSelLength(1);
    R.DefaultPopupMenuPopup(Menu);
    ASSERT_EQ(Menu->Items()->Count(), Plain + 3);
    EXPECT_TRUE(Menu->Items()->Items(Plain)->IsLine());
    EXPECT_EQ(Menu->Items()->Items(Plain + 1)->Caption(), u"Object P&roperties");
    TMenuItem* ObjectItem = Menu->Items()->Items(Plain + 2);
    EXPECT_EQ(ObjectItem->Caption(), u"Embedded File &Object");
    ASSERT_EQ(ObjectItem->Count(), 1);
    EXPECT_EQ(ObjectItem->Items(0)->Caption(), u"&Open");
    EXPECT_TRUE(ObjectItem->Items(0)->Default());

    // Properties: shown as content from now on, which the text keeps.
    {
        TQuestionScript Script;
        Script.Answer([](const TQuestion& Q, TAnswer& A) {
            auto* D = dynamic_cast<TObjectPropertiesDialog*>(Q.Form);
            ASSERT_NE(D, nullptr);
            EXPECT_EQ(Q.Caption, u"Embedded File Properties");
            EXPECT_EQ(D->TypeLabel->Caption(), u"Type: Embedded File");
            EXPECT_TRUE(D->IconCheck->Checked());
            D->IconCheck->SetChecked(false);
            A.Result = mrOk;
        });
        Menu->Items()->Items(Plain + 1)->Click();
        EXPECT_EQ(Script.Asked().size(), 1u);
    }
    EXPECT_TRUE(R.Modified());
    EXPECT_EQ(R.SelectedObject()->Aspect(), DVASPECT_CONTENT);
    auto* Other = new TdaDBRichEdit(&Form);
    Other->SetParent(&Form);
    Other->SetRtfText(R.GetRTFText());
    Other->SetSelStart(1);
    Other->SetSelLength(1);
    EXPECT_EQ(Other->SelectedObject()->Aspect(), DVASPECT_CONTENT);

    // On a read-only control the object's item is there but disabled; without an object the
    // items go.
    R.SetReadOnly(true);
    R.DefaultPopupMenuPopup(Menu);
    ASSERT_EQ(Menu->Items()->Count(), Plain + 3);
    EXPECT_FALSE(Menu->Items()->Items(Plain + 2)->Enabled());
    R.SetSelStart(0);
    R.DefaultPopupMenuPopup(Menu);
    EXPECT_EQ(Menu->Items()->Count(), Plain);
}

TEST_F(RichEditObjects, ADoubleClickOnAnObjectOpensItUnlessReadOnly) {
    TEmbeddedFile File(u"notes.txt", "first line\n");
    TRtfCharFormat Format;
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(File));
    TRtfDocument Doc;
    Doc.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    Doc.Paragraphs.front().Append(u" and text", TRtfCharFormat{});
    R.SetBounds(0, 0, 300, 100);
    R.SetDocument(Doc);
    int Clicks = 0;
    R.OnDblClick = [&](TObject*) { ++Clicks; };

    std::filesystem::create_directories(Folder.Sys("opener"));
    const std::string Opener = Folder.Sys("opener/xdg-open");
    std::ofstream(Opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n";
    chmod(Opener.c_str(), 0755);
    const std::string OldPath = std::getenv("PATH");
    setenv("PATH", (Folder.Sys("opener") + ":" + OldPath).c_str(), 1);
    auto Lines = [&] {
        const std::string S = ReadBytes(Folder.Sys("opener/opened"));
        return static_cast<int>(std::count(S.begin(), S.end(), '\n'));
    };
    // Read-only: only the control's own event.
    R.SetReadOnly(true);
    DoubleClickMessages(&R, TPoint{4, 6});
    R.SetReadOnly(false);
    // Writable: the object is selected and opened.
    DoubleClickMessages(&R, TPoint{4, 6});
    setenv("PATH", OldPath.c_str(), 1);
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(R.SelStart(), 0);
    EXPECT_EQ(R.SelLength(), 1);
    EXPECT_TRUE(WaitUntil([&] { return Lines() == 1; }, 20000));
    const std::string Opened = ReadBytes(Folder.Sys("opener/opened"));
    EXPECT_EQ(ReadBytes(Opened.substr(0, Opened.size() - 1)), "first line\n");
    std::filesystem::remove_all(std::filesystem::path(Opened.substr(0, Opened.size() - 1)).parent_path());
}
