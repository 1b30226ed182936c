// Embedded objects in the library's rich text control: a file inserted through the insert-object
// question, kept through the control's rich text, and opened by its verb in the desktop's program.
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/base/Encoding.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ObjectDialogs.h"
#include "platform/gui/Questions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds object data that opens with rich-text markup characters and then holds every byte value
// once, from 255 down to 0, zero included; the test compares the reloaded object's data with it
// byte for byte.
std::string Binary() {
    std::string S = "}{\\par";
    for (int I = 0; I < 256; ++I)
        S += static_cast<char>(255 - I);
    return S;
}

// The user names the file in the insert-object dialog (to link to it, or not) and presses OK.
TQuestionHandler InsertFile(const String& FileName, bool Link = false) {
    // The handler runs later, while the control's dialog is open, so it captures the file name and
    // flag by copy rather than by reference. If the question is not the insert-object dialog,
    // ASSERT_NE only ends the handler early.
    return [=](const TQuestion& Q, TAnswer& A) {
        auto* D = dynamic_cast<TInsertObjectDialog*>(Q.Form);
        ASSERT_NE(D, nullptr);
        D->FileEdit->SetText(FileName);
        D->LinkCheck->SetChecked(Link);
        A.Result = mrOk;
    };
}

// Members are built in declaration order: the temporary folder, then the form, then the control,
// which needs the form to exist. Destruction runs the other way, so the form goes before the
// folder is removed. The control is created with the form as owner and parent, and the test never
// deletes it itself.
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
    // The text has two spaces so that a caret at 4 sits between them. The inserted object takes
    // that place, and the text becomes "See ", the object's character, " here".
    R.SetText(u"See  here");
    R.SetSelStart(4);
    {
        // The file is chosen through "Browse...".
        TQuestionScript Script;
        // Answers are used in the order the questions come. The first handler gets the modal
        // insert-object dialog and presses Browse, which asks the open dialog while that handler
        // is still running. So the second answer, the file's path with OK, is used inside that
        // click.
        Script
            .Answer([](const TQuestion& Q, TAnswer& A) {
                auto* D = dynamic_cast<TInsertObjectDialog*>(Q.Form);
                ASSERT_NE(D, nullptr);
                EXPECT_FALSE(D->LinkCheck->Checked());
                D->BrowseBtn->Click();
                A.Result = mrOk;
            })
            .Answer(mrOk, Folder / "board.png");
        ASSERT_TRUE(R.InsertObjectDialog());
        ASSERT_EQ(Script.Asked().size(), 2u);
        EXPECT_EQ(Script.Asked()[0].Kind, qkShowModal);
        EXPECT_EQ(Script.Asked()[0].Caption, u"Insert Object");
        EXPECT_EQ(Script.Asked()[1].Kind, qkOpenDialog);
        EXPECT_EQ(Script.Asked()[1].Caption, u"Browse");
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
    // A second control on the same form reads only the rich text, so everything checked below must
    // have been written into that text.
    auto* Other = new TdaDBRichEdit(&Form);
    Other->SetParent(&Form);
    Other->SetRtfText(Rtf);
    EXPECT_EQ(U8(Other->Text()), "See \xef\xbf\xbc here");
    // Position 4 holds the object's character, and SelectedObject returns the object only when
    // exactly that one character is selected.
    Other->SetSelStart(4);
    Other->SetSelLength(1);
    const auto Object = Other->SelectedObject();
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*Object).Data(), Bytes);
    EXPECT_EQ(Object->Caption(), u"board.png");

    // "Open": the desktop's program gets a copy.
    std::filesystem::create_directories(Folder.Sys("opener"));
    // A fake opener named xdg-open: it copies the file it is given, and only after the copy
    // succeeds does it write that file's path into "opened". A non-empty "opened" therefore means
    // the copy is complete.
    const std::string Opener = Folder.Sys("opener/xdg-open");
    std::ofstream(Opener) << "#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/copy\" && printf '%s' \"$1\" > "
                             "\"$(dirname \"$0\")/opened\"\n";
    // The script must be executable to be run through PATH.
    chmod(Opener.c_str(), 0755);
    const std::string OldPath = std::getenv("PATH");
    // The opener's folder goes in front of PATH so it is found before any xdg-open installed on
    // the system.
    setenv("PATH", (Folder.Sys("opener") + ":" + OldPath).c_str(), 1);
    // PATH holds the fake only for this call and is put back right after. The opener may still be
    // running when DoVerb returns, which is why its result is polled.
    Other->DoVerb(-65536);
    setenv("PATH", OldPath.c_str(), 1);
    std::string Opened;
    // Each poll reads "opened" into Opened and stops once it has content; the test fails if
    // nothing arrives within the limit.
    ASSERT_TRUE(WaitUntil([&] { return !(Opened = ReadBytes(Folder.Sys("opener/opened"))).empty(); }, 20000));
    // The copy handed to the program carries the object's caption as its file name, and its bytes
    // match the embedded data.
    EXPECT_EQ(U8(ExtractFileName(Utf8ToString(Opened))), "board.png");
    EXPECT_EQ(ReadBytes(Folder.Sys("opener/copy")), Bytes);
    // The copy lives in a directory the control chose. It is found through the path the opener
    // wrote and removed by that path.
    std::filesystem::remove_all(std::filesystem::path(Opened).parent_path());
    EXPECT_FALSE(Other->Modified()) << "opening a copy changes nothing";

    // The object offers a single verb, so 1 is out of range. DoVerb must throw EOleError with that
    // message; reaching ADD_FAILURE means it returned normally.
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
        // Cancelling the dialog inserts nothing and makes the call return false.
        Script.Answer(mrCancel);
        EXPECT_FALSE(R.InsertObjectDialog());
    }
    EXPECT_EQ(U8(R.Text()), "text");
    R.SetSelStart(0);
    R.SetSelLength(1);
    EXPECT_EQ(R.SelectedObject(), nullptr) << "a character is no object";
    EXPECT_TRUE(R.ObjectVerbs().empty());

    // A script with no answers records whatever is asked. It stays empty only if neither refusal
    // below opens a dialog.
    TQuestionScript Unasked; // no question may come
    // With OLE switched off, or with the control read-only, the call returns false without asking
    // anything.
    R.SetOleOptions({reoDisableOLE});
    EXPECT_FALSE(R.InsertObjectDialog());
    // This puts the options back to reoAdjustPopupMenu alone, the default the published-properties
    // test expects, so only read-only blocks the next call.
    R.SetOleOptions({reoAdjustPopupMenu});
    R.SetReadOnly(true);
    EXPECT_FALSE(R.InsertObjectDialog());
    EXPECT_TRUE(Unasked.Asked().empty());

    // A file that cannot be read is told, and nothing changes.
    R.SetReadOnly(false);
    TQuestionScript Script;
    // The handler names a file that does not exist. The control then raises EOleError instead of
    // returning false, and the text is left as it was.
    Script.Answer(InsertFile(Folder / "missing.bin"));
    EXPECT_THROW(R.InsertObjectDialog(), EOleError);
    EXPECT_EQ(U8(R.Text()), "text");
}

TEST_F(RichEditObjects, TheMenuOffersTheObjectsPropertiesAndVerbs) {
    TEmbeddedFile File(u"sketch.ino", "void setup() {}");
    TRtfCharFormat Format;
    // The object is built straight into the document: its character's format carries the stored
    // object, with a plain "a" before it at position 0.
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(File));
    TRtfDocument Doc;
    Doc.Paragraphs.front().Append(u"a", TRtfCharFormat{});
    Doc.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    R.SetDocument(Doc);
    TPopupMenu* Menu = R.DefaultPopupMenu;
    ASSERT_NE(Menu, nullptr);
    // Plain is the menu's size with no object selected, the baseline that the object items are
    // counted against.
    const int Plain = Menu->Items()->Count();

    R.SetSelStart(1);
    R.SetSelLength(1);
    // Calling the popup handler directly, with the object selected, adds three items after the
    // plain ones. They are a separator, Object Properties, and a submenu named from the object's
    // type whose only entry, Open, is the default.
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
        // The properties dialog starts with the icon box checked; clearing it and pressing OK
        // switches the object to show its content.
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
    // The aspect is part of the object's stored form, so another control reading the rich text
    // also gets DVASPECT_CONTENT.
    Other->SetRtfText(R.GetRTFText());
    Other->SetSelStart(1);
    Other->SetSelLength(1);
    EXPECT_EQ(Other->SelectedObject()->Aspect(), DVASPECT_CONTENT);

    // On a read-only control the object's item is there but disabled; without an object the
    // items go.
    R.SetReadOnly(true);
    // A second popup gives the same count, not three more, so the handler rebuilds its items
    // rather than adding to them. Read-only keeps the object's submenu but disables it.
    R.DefaultPopupMenuPopup(Menu);
    ASSERT_EQ(Menu->Items()->Count(), Plain + 3);
    EXPECT_FALSE(Menu->Items()->Items(Plain + 2)->Enabled());
    // With the caret at 0 no object is selected, and the next popup removes the three items.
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
    // The bounds give the control room, so that the point (4, 6) falls on the object at the start
    // of the text.
    R.SetBounds(0, 0, 300, 100);
    R.SetDocument(Doc);
    int Clicks = 0;
    R.OnDblClick = [&](TObject*) { ++Clicks; };

    std::filesystem::create_directories(Folder.Sys("opener"));
    const std::string Opener = Folder.Sys("opener/xdg-open");
    // This opener appends each path it gets as a line, so the number of lines counts how many
    // times an object was opened.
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
    // Read-only: the double click reaches OnDblClick but opens nothing.
    DoubleClickMessages(&R, TPoint{4, 6});
    R.SetReadOnly(false);
    // Writable: the object is selected and opened.
    DoubleClickMessages(&R, TPoint{4, 6});
    setenv("PATH", OldPath.c_str(), 1);
    // Both double clicks fired the event. Only the writable one selected the object at 0 and
    // opened it, which gives one line.
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(R.SelStart(), 0);
    EXPECT_EQ(R.SelLength(), 1);
    EXPECT_TRUE(WaitUntil([&] { return Lines() == 1; }, 20000));
    const std::string Opened = ReadBytes(Folder.Sys("opener/opened"));
    // The line ends in a newline; dropping that character gives the path of the copy, which holds
    // the embedded bytes.
    EXPECT_EQ(ReadBytes(Opened.substr(0, Opened.size() - 1)), "first line\n");
    std::filesystem::remove_all(std::filesystem::path(Opened.substr(0, Opened.size() - 1)).parent_path());
}

namespace {

// A program on the path under the name xdg-open, made of a shell script.
struct TFakeOpener {
    std::string Folder;
    // This member is initialized before the constructor body runs, so it records PATH as it was
    // before this object changed it.
    std::string OldPath = std::getenv("PATH");
    TFakeOpener(const TTempFolder& Temp, const std::string& Script) : Folder(Temp.Sys("opener")) {
        std::filesystem::create_directories(Folder);
        const std::string Opener = Folder + "/xdg-open";
        std::ofstream(Opener) << "#!/bin/sh\n" << Script;
        chmod(Opener.c_str(), 0755);
        setenv("PATH", (Folder + ":" + OldPath).c_str(), 1);
    }
    ~TFakeOpener() { setenv("PATH", OldPath.c_str(), 1); }
};

// The object the text holds at Pos.
std::unique_ptr<TEmbeddedObject> ObjectAt(TdaCustomRichEdit& R, int Pos) {
    R.SetSelStart(Pos);
    R.SetSelLength(1);
    return R.SelectedObject();
}

} // namespace

TEST_F(RichEditObjects, AnObjectSavedInItsOwnProgramComesBackIntoTheBoundField) {
    // A record whose document holds an embedded file.
    TEmbeddedFile File(u"notes.txt", "first line\n");
    TRtfCharFormat Format;
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(File));
    TRtfDocument Doc;
    Doc.Paragraphs.front().Append(u"See ", TRtfCharFormat{});
    Doc.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    const AnsiString Rtf = WriteRtf(Doc);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"DOC", ftBlob);
    DS->Open();
    DS->Append();
    // The blob holds the document's rich text as written, which the bound control reads when it
    // loads the record.
    static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Rtf.begin(), Rtf.end()));
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    R.SetBounds(0, 0, 300, 100);
    R.SetDataSource(Source);
    R.SetDataField(u"DOC");
    // Showing the form and processing messages lets the data link fill the control from the field.
    Form.Show();
    ProcessMessages();
    ASSERT_EQ(U8(R.Text()), "See \xef\xbf\xbc");

    // The desktop's program saves the copy as editors do: a new file renamed over the old one.
    TFakeOpener Opener(Folder, "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n"
                               "printf 'edited there\\n' > \"$1.new\" && mv \"$1.new\" \"$1\"\n");
    R.SetSelStart(4);
    R.SetSelLength(1);
    // Runs the verb on the object at position 4. The edit comes back later, so the test waits for
    // the control to turn modified.
    R.DoVerb(-65536);
    ASSERT_TRUE(WaitUntil([&] { return R.Modified(); }, 20000)) << "the save did not come back";
    EXPECT_TRUE(R.DataLink()->IsModified());
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(R.SelStart(), 4) << "the selection stays";
    // ObjectAt selects position 4 again, the same place, to read the object after the change.
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*ObjectAt(R, 4)).Data(), "edited there\n");
    // The record takes it: the field's document holds the new bytes.
    R.UpdateData();
    DS->Post();
    const TBytes Stored = static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->AsBytes();
    const TRtfDocument Back = ReadRtf(AnsiString(Stored.begin(), Stored.end()));
    // The object is the last run of the first paragraph, after "See ".
    const TRtfRun& Run = Back.Paragraphs.front().Runs.back();
    ASSERT_TRUE(Run.Format.Object);
    const auto Saved = LoadObject(*Run.Format.Object.Object);
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*Saved).Data(), "edited there\n");
    std::filesystem::remove_all(std::filesystem::path(ReadBytes(Opener.Folder + "/opened")).parent_path());
}

TEST_F(RichEditObjects, ALinkedObjectTakesItsFilesContentAndItsLinkHasItsProperties) {
    WriteBytes(Folder.Sys("wiring.txt"), "pin 13\n");
    WriteBytes(Folder.Sys("other.txt"), "pin 7\n");
    R.SetText(u"ab");
    R.SetSelStart(1);
    {
        TQuestionScript Script;
        // With its flag set, InsertFile links to the file instead of embedding it.
        Script.Answer(InsertFile(Folder / "wiring.txt", true));
        ASSERT_TRUE(R.InsertObjectDialog());
    }
    std::unique_ptr<TEmbeddedObject> Held = ObjectAt(R, 1);
    auto* Link = dynamic_cast<TLinkedFile*>(Held.get());
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->FullUserType(), u"Linked File");
    EXPECT_EQ(U8(Link->Source()), Folder.Sys("wiring.txt"));
    EXPECT_EQ(Link->Data(), "pin 13\n");
    EXPECT_EQ(Link->UpdateOptions(), OLEUPDATE_ALWAYS);

    // The file changes; "Update Now" in the link's properties takes it; "Manual" keeps it from
    // now on; "Break Link" is not offered.
    WriteBytes(Folder.Sys("wiring.txt"), "pin 12\n");
    // Clearing the flag first lets the check after the dialog prove that the dialog's changes set
    // it.
    R.SetModified(false);
    R.SetSelStart(1);
    R.SetSelLength(1);
    {
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            auto* D = dynamic_cast<TObjectPropertiesDialog*>(Q.Form);
            ASSERT_NE(D, nullptr);
            ASSERT_NE(D->LinkGroup, nullptr);
            EXPECT_EQ(U8(D->SourceLabel->Caption()), "Source: " + Folder.Sys("wiring.txt"));
            EXPECT_TRUE(D->AutomaticRadio->Checked());
            EXPECT_FALSE(D->BreakLinkBtn->Enabled());
            // Update Now reads the file again at once. The Manual radio is clicked through a
            // button-click message, and OK keeps the new update option.
            D->UpdateNowBtn->Click();
            D->ManualRadio->Perform(BM_CLICK, 0, 0);
            A.Result = mrOk;
        });
        ASSERT_TRUE(R.ObjectPropertiesDialog());
    }
    EXPECT_TRUE(R.Modified());
    // The object is read again from the text so the checks see what the text now holds.
    Held = ObjectAt(R, 1);
    Link = dynamic_cast<TLinkedFile*>(Held.get());
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->Data(), "pin 12\n");
    EXPECT_EQ(Link->UpdateOptions(), OLEUPDATE_ONCALL);

    // A new source: a name that is no file is refused with its message; a file is taken.
    {
        TQuestionScript Script;
        // Four questions come in order. First is the properties dialog, whose handler clicks
        // Change Source twice. The first click's file dialog gets a missing file, and the error
        // message that follows gets OK. The second click's file dialog gets other.txt.
        Script
            .Answer([&](const TQuestion& Q, TAnswer& A) {
                auto* D = dynamic_cast<TObjectPropertiesDialog*>(Q.Form);
                ASSERT_NE(D, nullptr);
                D->ChangeSourceBtn->Click();
                D->ChangeSourceBtn->Click();
                EXPECT_EQ(U8(D->SourceLabel->Caption()), "Source: " + Folder.Sys("other.txt"));
                A.Result = mrCancel;
            })
            .Answer(mrOk, Folder / "missing.txt")
            .Answer(mrOk)
            .Answer(mrOk, Folder / "other.txt");
        R.SetSelStart(1);
        R.SetSelLength(1);
        // The dialog is cancelled, yet the new source stays, so Change Source takes effect when it
        // is chosen, not on OK.
        EXPECT_FALSE(R.ObjectPropertiesDialog());
        ASSERT_EQ(Script.Asked().size(), 4u);
        EXPECT_EQ(Script.Asked()[1].Caption, u"Change Source");
        EXPECT_EQ(U8(Script.Asked()[2].Text), "Cannot link to an invalid source.");
        EXPECT_EQ(U8(Script.Asked()[2].Caption), "Link Properties");
        EXPECT_EQ(Script.Asked()[2].Icon, mtError);
    }
    Held = ObjectAt(R, 1);
    Link = dynamic_cast<TLinkedFile*>(Held.get());
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(U8(Link->Source()), Folder.Sys("other.txt"));
    EXPECT_EQ(Link->Data(), "pin 7\n");

    // Breaking the link is not supported; an embedded object has no link.
    {
        // Link information for the object at position 1; CancelLink shows its message once and
        // returns E_NOTIMPL.
        TdaOleUILinkInfo Info(&R, 1);
        TQuestionScript Script;
        Script.Answer(mrOk);
        EXPECT_EQ(Info.CancelLink(), E_NOTIMPL);
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Asked()[0].Text), "Break link operation is not supported.");
        EXPECT_EQ(U8(Script.Asked()[0].Caption), "Link Properties");
    }
    TEmbeddedFile Whole(u"held.txt", "x");
    TRtfCharFormat Format;
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(Whole));
    TRtfDocument Doc;
    Doc.Paragraphs.front().Append(String(1, RtfObjectChar), Format);
    // The document now holds an embedded file at 0, which has no link, so building link
    // information for it throws.
    R.SetDocument(Doc);
    EXPECT_THROW(TdaOleUILinkInfo(&R, 0), EOleError);

    // The link and its options survive the rich text.
    auto* Other = new TdaDBRichEdit(&Form);
    Other->SetParent(&Form);
    TLinkedFile Saved(Utf8ToString(Folder.Sys("other.txt")), "pin 7\n", OLEUPDATE_ONCALL);
    Format.Object.Object = std::make_shared<const TRtfObject>(StoreObject(Saved));
    // Reuses the one-run document with its format swapped for a linked file with manual update. It
    // is written as rich text and read by another control.
    Doc.Paragraphs.front().Runs.front().Format = Format;
    const AnsiString Written = WriteRtf(Doc);
    Other->SetRtfText(String(Written.begin(), Written.end()));
    auto Loaded = ObjectAt(*Other, 0);
    ASSERT_NE(dynamic_cast<TLinkedFile*>(Loaded.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TLinkedFile&>(*Loaded).UpdateOptions(), OLEUPDATE_ONCALL);
    EXPECT_EQ(dynamic_cast<TLinkedFile&>(*Loaded).Source(), Saved.Source());
}

TEST_F(RichEditObjects, DroppedTextAndFilesGoWhereTheyAreDropped) {
    WriteBytes(Folder.Sys("dropped.txt"), "dropped bytes");
    R.SetBounds(0, 0, 300, 100);
    R.SetText(u"ab");
    Form.Show();
    ProcessMessages();
    const TDropTargetRef Target = RegisteredDropTarget(R.Handle());
    ASSERT_NE(Target, nullptr);
    // A point near the control's bottom right, past the end of "ab", so text dropped there goes at
    // the end.
    const TPoint AtEnd = R.ClientToScreen(TPoint(280, 80));

    // The effect: a move, a copy with Ctrl, a link with Ctrl and Shift, each only when offered.
    struct TEffectCase {
        int Keys, Offered, Answer;
    };
    // Each case passes the keys and the offered effects. No keys choose MOVE, and Ctrl chooses
    // COPY. Ctrl and Shift choose LINK when it is offered, and leave the offered set as it was
    // when it is not.
    for (const TEffectCase& C : std::vector<TEffectCase>{
             {0, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE},
             {MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
             {MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK},
             {MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE}}) {
        int Effect = C.Offered;
        R.GetDragDropEffect(false, C.Keys, Effect);
        EXPECT_EQ(Effect, C.Answer) << C.Keys;
        Effect = C.Offered;
        // For a drag that starts in the control itself, the effect is left as offered.
        R.GetDragDropEffect(true, C.Keys, Effect);
        EXPECT_EQ(Effect, C.Offered) << "a drag from the control changes nothing";
    }

    auto Text = std::make_shared<TDataObject>();
    // The string is ten characters: the nine of " and text" and a terminating zero. The resulting
    // text shows that the zero is not inserted.
    Text->SetData(CF_UNICODETEXT, TEncoding::Unicode()->GetBytes(String(u" and text\0", 10)));
    int Effect = DROPEFFECT_COPY;
    Target->DragEnter(Text, 0, AtEnd, Effect);
    EXPECT_EQ(Effect, DROPEFFECT_COPY);
    Effect = DROPEFFECT_COPY;
    Target->Drop(Text, 0, AtEnd, Effect);
    EXPECT_EQ(Effect, DROPEFFECT_COPY);
    EXPECT_EQ(U8(R.Text()), "ab and text");

    auto Files = std::make_shared<TDataObject>();
    Files->SetData(CF_HDROP, DropFilesBytes({Folder / "dropped.txt"}));
    Effect = DROPEFFECT_COPY;
    // Dropped at (1, 5), near the start, the file goes in as an embedded object before "ab".
    Target->Drop(Files, 0, R.ClientToScreen(TPoint(1, 5)), Effect);
    EXPECT_EQ(Effect, DROPEFFECT_COPY);
    EXPECT_EQ(U8(R.Text()), "\xef\xbf\xbc"
                            "ab and text");
    const auto Dropped = ObjectAt(R, 0);
    ASSERT_NE(dynamic_cast<TEmbeddedFile*>(Dropped.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TEmbeddedFile&>(*Dropped).Data(), "dropped bytes");
    EXPECT_TRUE(R.Modified());

    // A read-only control takes nothing.
    R.SetReadOnly(true);
    // Read-only: DragEnter answers with no effect.
    Effect = DROPEFFECT_COPY;
    Target->DragEnter(Text, 0, AtEnd, Effect);
    EXPECT_EQ(Effect, DROPEFFECT_NONE);
}
