// Every road on which the programs save a whole file goes through the one writer and keeps its
// rule: a file its user may write is written though its folder takes no new file, in place, its
// mode and identity kept; a file its user may not write is refused with the road's own words and
// left as it was. Neither leaves a temporary file.

#include "EditorFixture.h"

#include "dataaware/edits/daHistoryList.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/richtext/daRichEditForm.h"
#include "ide/EditConfiguration.h"
#include "platform/base/Files.h"
#include "platform/data/MemDataSet.h"
#include "serial/ComPortSetup.h"
#include "settings/KitAppIniStorage.h"
#include "settings/KitFormStorage.h"
#include "tree/LeanStringTree.h"

#include "support/FileRights.h"
#include "support/QuestionTestSupport.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// A grid on a form over a few records, its layout kept in IniFile.
struct TGridForm {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    explicit TGridForm(const String& IniFile, bool SavedAsFreed = false) {
        Form.SetName(u"MainForm");
        Grid->SetName(u"Grid1");
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 40);
        DS->Open();
        for (int I = 1; I <= 3; ++I) {
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(I);
            DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
            DS->Post();
        }
        DS->First();
        Source->SetDataSet(DS);
        Form.SetBounds(0, 0, 400, 200);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 380, 180);
        Grid->IniAttributes()->SetFileName(IniFile);
        Grid->IniAttributes()->SetEnabled(SavedAsFreed);
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
    }
};

const std::string RtfText =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Blink the LED\\par\r\n}";

// A rich text control on a form, holding one line.
struct TRichForm {
    TForm Form{nullptr};
    TdaDBRichEdit* Edit = new TdaDBRichEdit(&Form);
    TRichForm() {
        Form.SetBounds(10, 10, 400, 300);
        Edit->SetParent(&Form);
        Edit->SetBounds(10, 10, 300, 200);
        Edit->TCustomRichEdit::StreamIn(RtfText, true, false);
        Edit->SetModified(false);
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

std::string Created(const std::string& File, const std::string& Reason) {
    return "Cannot create file \"" + File + "\". " + std::strerror(EACCES) + Reason;
}
// The writer's words for a file its user may not write, raised, or told in a box (which ends it
// with a full stop).
std::string Refused(const std::string& File) {
    return Created(File, ": no right to write the file");
}
std::string RefusedAndTold(const std::string& File) {
    return Refused(File) + ".";
}
std::string IniRefused(const std::string& File) {
    return "Unable to write to " + File;
}

struct TRoad {
    const char* Name;
    // The file the road writes: one of its own in Folder, or the one beside the program.
    std::function<String(SaveRoads& T, const std::string& Folder)> File;
    // What the file holds before, and a piece of what the road writes.
    std::string Old;
    std::string Written;
    // Saves File as the program does; Script answers what it asks before the refusal.
    std::function<void(SaveRoads& T, const String& File, TQuestionScript& Script)> Save;
    // The road's own words for a file its user may not write.
    std::function<std::string(const std::string& File)> Refusal;
};

const std::string OldIni = "[Old]\r\nKeep=1\r\n";

auto InFolder(const char* Name) {
    return [Name](SaveRoads&, const std::string& Folder) { return Utf8ToString(Folder + "/" + Name); };
}
auto BesideProgram(const char* Extension) {
    return [Extension](SaveRoads&, const std::string&) {
        return ChangeFileExt(ProgramFile(), Utf8ToString(Extension));
    };
}

} // namespace

TEST_F(SaveRoads, EachWritesWhatItsUserMayWriteAndRefusesTheRestInItsOwnWords) {
    if (!InChildWithoutFileOverride()) return;
    const TRoad Roads[] = {
        {"the tree's CSV file", InFolder("nodes.csv"), OldIni, "\"Node\"\r\n",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TLeanStringTree Tree{nullptr};
             Tree.AddChild(nullptr);
             EXPECT_TRUE(Tree.SaveToCSVFile(File, false));
         },
         Refused},
        {"the grid's layout, asked for", InFolder("layout.ini"), OldIni, "[MainFormGrid1]",
         [](SaveRoads&, const String& File, TQuestionScript&) { TGridForm(File).Grid->SaveToIniFile(); },
         IniRefused},
        {"the grid's layout, as the grid is freed", InFolder("layout.ini"), OldIni, "[MainFormGrid1]",
         [](SaveRoads&, const String& File, TQuestionScript&) { TGridForm(File, true); },
         [](const std::string& File) { return IniRefused(File) + "."; }},
        {"the grid's export", InFolder("export.txt"), OldIni, "\"name3\"",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TGridForm F(u"");
             F.Grid->ExportOptions()->SetFileName(File);
             F.Grid->ExportOptions()->SetEncoding(daetUTF8);
             F.Grid->ExportOptions()->Save();
         },
         Refused},
        {"a history list", InFolder("history.ini"), OldIni, "0=Blink",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TdaHistoryList H;
             H.SetSection(u"Sketches");
             H.SetFileName(File);
             H.List()->Add(u"Blink");
             H.Save();
         },
         IniRefused},
        {"the rich text's SaveToFile", InFolder("doc.rtf"), OldIni, "Blink the LED",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TRichForm R;
             R.Edit->Lines()->SaveToFile(File);
         },
         Refused},
        {"the rich text window's Save As", InFolder("doc.rtf"), OldIni, "Blink the LED",
         [](SaveRoads&, const String& File, TQuestionScript& Script) {
             TRichForm R;
             R.Edit->SetEditorOptions(R.Edit->EditorOptions() + TdaRichEditOptions{reoShowSaveAs});
             std::string Raised;
             Script.Answer(User<TdaRichEditForm>([&](TdaRichEditForm* F) {
                 try {
                     F->SaveAs1->Click();
                 } catch (const Exception& E) {
                     Raised = U8(E.Message());
                 }
                 F->SetModalResult(mrCancel);
             }));
             Script.Answer(mrOk, File).Answer(mrYes); // the file, and over it
             R.Edit->Execute();
             if (!Raised.empty()) throw Exception(Utf8ToString(Raised));
         },
         Refused},
        {"the terminal's port settings", BesideProgram(".ConfSer"), OldIni, "[ComPort]",
         [](SaveRoads&, const String&, TQuestionScript&) {
             TfrmComPortSetup Dialog(nullptr);
             Dialog.SaveSettings(u"ComPort");
         },
         IniRefused},
        {"a sketch saved from its tab", InFolder("Blink.ino"), "void setup() {}\r\n", "x",
         [](SaveRoads& T, const String& File, TQuestionScript&) {
             TfrmEditor* Editor = T.Open(File);
             ASSERT_NE(Editor, nullptr);
             CharMessages(Editor->codeedt, u"x");
             SynthKey(Editor->codeedt, 'S', {ssCtrl});
             Editor->codeedt->SetModified(false); // nothing left to ask on closing
         },
         RefusedAndTold},
        {"a sketch's configuration", InFolder("Morvane.prj"), "ArduinoType=uno\r\nComPort=3\r\n",
         "LastEdited=",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TfrmEditConfiguration Dialog(nullptr);
             Dialog.OpenConfigFile(ExtractFilePath(File), u"Blink");
             Dialog.SaveConfiguration();
         },
         [](const std::string& File) { return Created(File, "."); }},
        {"the recent files", BesideProgram(".mru"), OldIni, "FileName=",
         [](SaveRoads& T, const String&, TQuestionScript&) {
             T.Main->AddRecentFile(T.Temp / "Blink/Blink.ino", ntFileSrc, tkSketches, false);
             T.Main->SaveRecentFiles();
         },
         [](const std::string& File) { return Created(File, "."); }},
        {"a settings store", InFolder("Morvane.sto"), OldIni, "[frmStored]",
         [](SaveRoads&, const String& File, TQuestionScript&) {
             TForm Form(nullptr);
             Form.SetName(u"frmStored");
             auto* Store = new TKitAppIniFileStorage(&Form);
             Store->SetLocation(flCustom);
             Store->SetFileName(File);
             Store->SetFlushOnDestroy(false);
             std::string Error;
             Store->OnError = [&](TObject*, const String& Message) { Error = U8(Message); };
             auto* Placement = new TKitFormPlacement(&Form);
             Placement->SetAppStorage(Store);
             Placement->SaveFormPlacement();
             Store->Flush();
             if (!Error.empty()) throw Exception(Utf8ToString(Error));
         },
         Refused},
    };
    // A file its user may write in a folder that takes no new file; a read-only file in a folder
    // that does.
    for (const bool ReadOnly : {false, true})
        for (const TRoad& Road : Roads) {
            SCOPED_TRACE(std::string(Road.Name) + (ReadOnly ? ", read-only file" : ", closed folder"));
            TTempFolder Own;
            const String File = Road.File(*this, Own.Path());
            const std::string Path = U8(File), Folder = U8(ExtractFileDir(File));
            WriteBytes(Path, Road.Old);
            ASSERT_EQ(::chmod(Path.c_str(), ReadOnly ? 0444 : 0666), 0);
            const std::vector<std::string> Names = ListFolder(Folder);
            struct stat Before {};
            ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
            if (!ReadOnly) {
                ASSERT_EQ(::chmod(Folder.c_str(), 0555), 0);
            }
            std::vector<std::string> Said;
            {
                TQuestionScript Script;
                Script.SetHandler([&](const TQuestion& Q, TAnswer&) { Said.push_back(U8(Q.Text)); });
                try {
                    Road.Save(*this, File, Script);
                } catch (const Exception& E) {
                    Said.push_back(U8(E.Message()));
                }
            }
            ASSERT_EQ(::chmod(Folder.c_str(), 0755), 0);
            EXPECT_EQ(ListFolder(Folder), Names); // no temporary file stays
            struct stat After {};
            ASSERT_EQ(::stat(Path.c_str(), &After), 0);
            EXPECT_EQ(After.st_ino, Before.st_ino);
            EXPECT_EQ(After.st_mode, Before.st_mode);
            const std::string Now = ReadBytes(Path);
            if (ReadOnly) {
                EXPECT_EQ(Said, std::vector<std::string>{Road.Refusal(Path)});
                EXPECT_EQ(Now, Road.Old);
            } else {
                EXPECT_EQ(Said, std::vector<std::string>{});
                EXPECT_NE(Now.find(Road.Written), std::string::npos) << Now;
            }
            ::unlink(Path.c_str());
        }
}
