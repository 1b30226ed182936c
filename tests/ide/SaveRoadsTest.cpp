// Every road on which Morvane, Brenvik and the library save a whole file keeps the writer's rule
// (support/SaveRoads.h).

#include "EditorFixture.h"

#include "dataaware/edits/daHistoryList.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/richtext/daRichEditForm.h"
#include "ide/EditConfiguration.h"
#include "platform/base/Files.h"
#include "serial/ComPortSetup.h"
#include "serial/TermQz.h"
#include "settings/KitAppIniStorage.h"
#include "settings/KitFormStorage.h"
#include "tree/LeanStringTree.h"

#include "dataaware/grids/GridTestSupport.h"
#include "support/FileRights.h"
#include "support/QuestionTestSupport.h"
#include "support/SaveRoads.h"

namespace {

// The single paragraph "Blink the LED" is what the rich-text roads expect to find in the saved
// file.
const std::string RtfText =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Blink the LED\\par\r\n}";

// A rich text control on a form, holding one line.
struct TRichForm {
    // Form is declared before Edit because Edit's initializer passes &Form as its owner, and
    // members are built in declaration order.
    TForm Form{nullptr};
    TdaDBRichEdit* Edit = new TdaDBRichEdit(&Form);
    TRichForm() {
        Form.SetBounds(10, 10, 400, 300);
        Edit->SetParent(&Form);
        Edit->SetBounds(10, 10, 300, 200);
        Edit->TCustomRichEdit::StreamIn(RtfText, true, false);
        // Loading the text marks the control modified; clearing the flag leaves nothing pending
        // before a save.
        Edit->SetModified(false);
        // The form is shown and its messages are processed so the control has its window before
        // anything saves from it.
        Form.Show();
        ProcessMessages();
    }
};

struct SaveRoads : TEditorFixture {
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
        Main->Show();
        ProcessMessages();
    }
};

// The argument is ignored: the file lies beside the program with the given extension. For a
// program /opt/m/ide, ".mru" gives /opt/m/ide.mru.
auto BesideProgram(const char* Extension) {
    return [Extension](const std::string&) { return ChangeFileExt(ProgramFile(), Utf8ToString(Extension)); };
}

// Roads that save as their owner is freed expect this text followed by a full stop.
std::string IniRefused(const std::string& File) {
    return "Unable to write to " + File;
}

// These are the file's contents before a road saves over it.
const std::string OldIni = "[Old]\r\nKeep=1\r\n";

// A history list that has read its file and gained an entry: it saves as it is freed.
struct TFreedHistory {
    TdaHistoryList H;
    explicit TFreedHistory(const String& File) {
        H.SetSection(u"Sketches");
        H.SetFileName(File);
        // Load reads the file before the entry is added, so the save made when H is freed writes
        // the old entries and the new one.
        H.Load(nullptr);
        H.List()->Add(u"Blink");
    }
};

} // namespace

TEST_F(SaveRoads, EachWritesWhatItsUserMayWriteAndRefusesTheRestInItsOwnWords) {
    // The test body runs only in a child process set up without a file override; anywhere else it
    // returns at once.
    if (!InChildWithoutFileOverride()) return;
    const std::vector<TSaveRoad> Roads = {
        {"the tree's CSV file", InFolder("nodes.csv"), OldIni, "\"Node\"\r\n",
         [](const String& File, TQuestionScript&) {
             TLeanStringTree Tree{nullptr};
             // One node gives the tree something to write.
             Tree.AddChild(nullptr);
             EXPECT_TRUE(Tree.SaveToCSVFile(File, false));
         },
         RefusedFile},
        {"the tree's own file", InFolder("tree.dat"), OldIni, std::string("V\0T\0", 4),
         [](const String& File, TQuestionScript&) {
             TLeanStringTree Tree{nullptr};
             Tree.AddChild(nullptr);
             Tree.SaveToFile(File);
         },
         RefusedFile},
        {"the grid's layout, asked for", InFolder("layout.ini"), OldIni, "[MainFormGrid1]",
         [](const String& File, TQuestionScript&) {
             TStoredLayoutForm F(File);
             F.Show();
             F.Grid->SaveToIniFile();
         },
         IniRefused},
        {"the grid's layout, as the grid is freed", InFolder("layout.ini"), OldIni, "[MainFormGrid1]",
         [](const String& File, TQuestionScript&) { TStoredLayoutForm(File, true).Show(); },
         [](const std::string& File) { return IniRefused(File) + "."; }},
        {"the grid's export", InFolder("export.txt"), OldIni, "\"name3\"",
         [](const String& File, TQuestionScript&) {
             TStoredLayoutForm F(u"");
             F.Show();
             F.Grid->ExportOptions()->SetFileName(File);
             F.Grid->ExportOptions()->SetEncoding(daetUTF8);
             F.Grid->ExportOptions()->Save();
         },
         RefusedFile},
        {"a history list", InFolder("history.ini"), OldIni, "0=Blink",
         [](const String& File, TQuestionScript&) {
             TdaHistoryList H;
             H.SetSection(u"Sketches");
             H.SetFileName(File);
             H.List()->Add(u"Blink");
             H.Save();
         },
         IniRefused},
        {"a history list, as it is freed", InFolder("history.ini"), OldIni, "0=Blink",
         [](const String& File, TQuestionScript&) { TFreedHistory{File}; },
         [](const std::string& File) { return IniRefused(File) + "."; }},
        {"the rich text's SaveToFile", InFolder("doc.rtf"), OldIni, "Blink the LED",
         [](const String& File, TQuestionScript&) {
             TRichForm R;
             R.Edit->Lines()->SaveToFile(File);
         },
         RefusedFile},
        {"the rich text window's Save As", InFolder("doc.rtf"), OldIni, "Blink the LED",
         [](const String& File, TQuestionScript& Script) {
             TRichForm R;
             R.Edit->SetEditorOptions(R.Edit->EditorOptions() + TdaRichEditOptions{reoShowSaveAs});
             std::string Raised;
             Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
                 try {
                     F->SaveAs1->Click();
                 } catch (const Exception& E) {
                     Raised = U8(E.Message());
                 }
                 // Setting mrCancel closes the window, so Execute returns.
                 F->SetModalResult(mrCancel);
             }));
             // The two answers supply the file name to save as and a yes to writing over the
             // existing file.
             Script.Answer(mrOk, File).Answer(mrYes); // the file, and over it
             R.Edit->Execute();
             // An exception caught inside the modal window is raised again here, so CheckSaveRoads
             // sees the refusal.
             if (!Raised.empty()) throw Exception(Utf8ToString(Raised));
         },
         RefusedFile},
        {"the terminal's port settings", BesideProgram(".ConfSer"), OldIni, "[ComPort]",
         [](const String&, TQuestionScript&) {
             TfrmComPortSetup Dialog(nullptr);
             Dialog.SaveSettings(u"ComPort");
         },
         IniRefused},
        {"the terminal's line limit", BesideProgram(".ConfSer"), OldIni, "RxLineLimit=2500",
         [](const String&, TQuestionScript&) {
             TfrmTerm Term(nullptr);
             // Setting the value is itself what writes the line limit to the settings file.
             Term.edtRxLineLimit->SetValue(2500);
         },
         IniRefused},
        {"a sketch saved from its tab", InFolder("Blink.ino"), "void setup() {}\r\n", "x",
         [this](const String& File, TQuestionScript&) {
             TfrmEditor* Editor = Open(File);
             ASSERT_NE(Editor, nullptr);
             CharMessages(Editor->codeedt, u"x");
             SynthKey(Editor->codeedt, 'S', {ssCtrl});
             // After Ctrl+S saved the file, clearing the flag means closing the tab asks nothing.
             Editor->codeedt->SetModified(false); // nothing left to ask on closing
         },
         RefusedFileTold},
        {"a sketch's configuration", InFolder("Morvane.prj"), "ArduinoType=uno\r\nComPort=3\r\n",
         "LastEdited=",
         [](const String& File, TQuestionScript&) {
             TfrmEditConfiguration Dialog(nullptr);
             Dialog.OpenConfigFile(ExtractFilePath(File), u"Blink");
             Dialog.SaveConfiguration();
         },
         RefusedFileTold},
        {"the recent files", BesideProgram(".mru"), OldIni, "FileName=",
         [this](const String&, TQuestionScript&) {
             Main->AddRecentFile(Temp / "Blink/Blink.ino", ntFileSrc, tkSketches, false);
             Main->SaveRecentFiles();
         },
         RefusedFileTold},
        {"a settings store", InFolder("Morvane.sto"), OldIni, "[frmStored]",
         [](const String& File, TQuestionScript&) {
             TForm Form(nullptr);
             Form.SetName(u"frmStored");
             auto* Store = new TKitAppIniFileStorage(&Form);
             Store->SetLocation(flCustom);
             Store->SetFileName(File);
             // With flushing on destroy turned off, only the explicit Flush writes, and any error
             // it raises goes to OnError and is thrown after it returns.
             Store->SetFlushOnDestroy(false);
             std::string Error;
             Store->OnError = [&](TObject*, const String& Message) { Error = U8(Message); };
             auto* Placement = new TKitFormPlacement(&Form);
             Placement->SetAppStorage(Store);
             Placement->SaveFormPlacement();
             Store->Flush();
             if (!Error.empty()) throw Exception(Utf8ToString(Error));
         },
         RefusedFile},
    };
    CheckSaveRoads(Roads);
}

// What saves as its owner is freed cannot raise, and tells a refusal as any failure is told:
// each such road, over a new file in a folder that takes none.
TEST_F(SaveRoads, EachSaveAsItsOwnerIsFreedTellsARefusal) {
    if (!InChildWithoutFileOverride()) return;
    const auto Unable = [](const std::string& File) { return IniRefused(File) + "."; };
    const struct {
        const char* Name;
        std::function<void(const String& File)> Free;
        std::function<std::string(const std::string& File)> Refusal;
    } Roads[] = {
        {"the grid's layout", [](const String& File) { TStoredLayoutForm(File, true).Show(); }, Unable},
        {"a history list", [](const String& File) { TFreedHistory{File}; }, Unable},
        {"a settings store",
         [](const String& File) {
             auto* Store = new TKitAppIniFileStorage(nullptr);
             Store->SetLocation(flCustom);
             Store->SetFileName(File);
             Store->WriteString(u"Sketches\\Last", u"Blink");
             delete Store;
         },
         [](const std::string& File) {
             return CannotCreate(File, ": no right to add a file to its folder.");
         }},
    };
    for (const auto& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTempFolder Own;
        const std::string Path = Own.Sys("kept.ini");
        // With mode 0555 the folder takes no new file, so each road must refuse to create
        // kept.ini.
        ASSERT_EQ(::chmod(Own.Path().c_str(), 0555), 0);
        std::vector<std::string> Said;
        {
            TQuestionScript Script;
            // Every question raised is recorded instead of being answered. The script ends before
            // the mode is restored, so it sees all that freeing the object says.
            Script.SetHandler([&](const TQuestion& Q, TAnswer&) { Said.push_back(StringToUtf8(Q.Text)); });
            Road.Free(Utf8ToString(Path));
        }
        // Write rights are restored before the checks, because a failing ASSERT returns early and
        // the folder must still be removable.
        ASSERT_EQ(::chmod(Own.Path().c_str(), 0700), 0);
        // Exactly one message is expected, in the road's own words, and the folder must stay
        // empty.
        EXPECT_EQ(Said, std::vector<std::string>{Road.Refusal(Path)});
        EXPECT_EQ(ListFolder(Own.Path()), std::vector<std::string>{});
    }
}
