// The grid's column layout kept in an INI file or the registry: written as Python's configparser
// reads it, brought back at the first window, and a damaged section leaves the grid's own layout.
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"

#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/foundation/IntlTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Ini.h"
#include "platform/base/Registry.h"
#include "platform/gui/Questions.h"
#include "support/FileRights.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(GridLayoutStore, SavedLayoutIsReadByConfigparserAndRestoredAtTheFirstWindow) {
    TTempFolder Temp;
    const String Ini = Temp / "layout.ini";
    {
        TStoredLayoutForm F(Ini, true);
        F.Show();
        F.DS->FieldByName(u"NAME")->SetDisplayWidth(20);
        F.DS->FieldByName(u"NAME")->SetDisplayLabel(u"Customer name");
        F.DS->FieldByName(u"CITY")->SetReadOnly(true);
        ProcessMessages();
    } // the grid saves its layout as it goes

    const char* Script = "import configparser, sys\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform = str\n"
                         "c.read(sys.argv[1], encoding='utf-8')\n"
                         "for k, v in c['MainFormGrid1'].items(): print(k + '|' + v)\n";
    TChildRun Run = RunProgram({"python3", "-c", Script, Temp.Sys("layout.ini")});
    ASSERT_TRUE(Run.Succeeded);
    EXPECT_EQ(Run.Output, "ID|11;;ID;;F\nNAME|20;;Customer name;;F\nCITY|60;;CITY;;T\n");

    // Another run: CITY first, NAME narrower, ID no longer shown
    WriteBytes(Temp.Sys("layout.ini"), "[MainFormGrid1]\nCITY=12;;Town;;F\nNAME=8;;Who;;F\n");
    TStoredLayoutForm G(Ini, true);
    G.Show();
    EXPECT_EQ(G.Shown(), (std::vector<String>{u"CITY:12:Town", u"NAME:8:Who"}));
}

TEST(GridLayoutStore, CheckNewFieldsAppendsColumnsTheLayoutLacks) {
    TTempFolder Temp;
    WriteBytes(Temp.Sys("l.ini"), "[MainFormGrid1]\nNAME=8;;Who;;F\n");
    for (bool Check : {false, true}) {
        TStoredLayoutForm F(Temp / "l.ini");
        F.Grid->IniAttributes()->SetCheckNewFields(Check);
        F.Show();
        F.Grid->LoadFromIniFile();
        ProcessMessages();
        const std::vector<String> Want =
            Check ? std::vector<String>{u"NAME:8:Who", u"ID:11:ID", u"CITY:60:CITY"}
                  : std::vector<String>{u"NAME:8:Who"};
        EXPECT_EQ(F.Shown(), Want) << Check;
        F.Grid->RestoreDesignSelected();
    }
}

TEST(GridLayoutStore, ADamagedSectionLeavesTheGridsOwnLayoutAndSaysSo) {
    TTempFolder Temp;
    struct Case {
        const char* Section;
        const char16_t* Message;
    };
    const Case Cases[] = {
        {"[MainFormGrid1]\nCITY=12;;Town;;F\nNAME=8 Who F\n", u"Key Delimiter Not Found"},
        {"[MainFormGrid1]\nCITY=wide;;Town;;F\n", u"Invalid column width in the saved layout (CITY)"},
    };
    for (const Case& C : Cases) {
        WriteBytes(Temp.Sys("bad.ini"), C.Section);
        TStoredLayoutForm F(Temp / "bad.ini");
        F.Show();
        const std::vector<String> Before = F.Shown();
        TQuestionScript Q;
        Q.Answer(mrOk);
        F.Grid->LoadFromIniFile();
        ProcessMessages();
        ASSERT_EQ(Q.Asked().size(), 1u) << C.Section;
        EXPECT_EQ(Q.Last().Text, C.Message);
        EXPECT_EQ(F.Shown(), Before) << "nothing of the grid's layout is lost";
        EXPECT_EQ(ReadBytes(Temp.Sys("bad.ini")), C.Section) << "the file is left for the user to see";
    }
}

// A save the program asks for raises; a grid being freed cannot, and tells it as any failure is
// told. A folder standing where the file should be refuses the write, even to root.
TEST(GridLayoutStore, AFailedSaveRaisesWhenAskedForAndIsToldWhenTheGridIsFreed) {
    TTempFolder Temp;
    ASSERT_TRUE(ForceDirectories(Temp / "layout.ini"));
    TQuestionScript Q;
    Q.Answer(IDOK);
    {
        TStoredLayoutForm F(Temp / "layout.ini", true);
        F.Show();
        String Raised;
        try {
            F.Grid->SaveToIniFile();
        } catch (const EIniFileException& E) {
            Raised = E.Message();
        }
        EXPECT_EQ(Raised, u"Unable to write to " + (Temp / "layout.ini"));
        EXPECT_TRUE(Q.Asked().empty());
    } // the grid saves as it is freed, and fails again
    ASSERT_EQ(Q.Asked().size(), 1u);
    EXPECT_NE(Q.Last().Text.find(u"Unable to write to " + (Temp / "layout.ini")), String::npos)
        << U8(Q.Last().Text);
    EXPECT_TRUE(DirectoryExists(Temp / "layout.ini"));
}

// Of the save's three warnings, a grid being freed keeps the first two (no settings file named,
// no folder for it) to itself; a missing key delimiter is said also then.
TEST(GridLayoutStore, AGridBeingFreedHidesOnlyTheFirstTwoWarnings) {
    struct {
        const char* Name;
        bool NoFolder;
        bool Freed;
        const String* Said;
    } const Cases[] = {
        {"no folder, asked", true, false, &daGridTexts::DirectoryDoesNotExist},
        {"no folder, freed", true, true, nullptr},
        {"no delimiter, asked", false, false, &daGridTexts::KeyDelimiterRequired},
        {"no delimiter, freed", false, true, &daGridTexts::KeyDelimiterRequired},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempFolder Temp;
        const String File = C.NoFolder ? Temp / "gone/layout.ini" : Temp / "layout.ini";
        TQuestionScript Q;
        Q.Answer(mrOk);
        {
            TStoredLayoutForm F(File);
            F.Show();
            F.Grid->IniAttributes()->SetEnabled(true);
            if (!C.NoFolder) F.Grid->IniAttributes()->SetDelimiter(String());
            if (!C.Freed) {
                F.Grid->SaveToIniFile();
                ProcessMessages();
                ASSERT_EQ(Q.Asked().size(), 1u);
                EXPECT_EQ(Q.Last().Text, *C.Said);
                F.Grid->IniAttributes()->SetEnabled(false);
            }
        }
        EXPECT_EQ(Q.Asked().size(), C.Said ? 1u : 0u);
        if (C.Said && !Q.Asked().empty()) {
            EXPECT_EQ(Q.Last().Text, *C.Said);
        }
        EXPECT_FALSE(FileExists(File));
    }
}

// The layout file as the writer takes it, asked for and as the grid is freed: a writable file in
// a folder that takes no new file is written; a read-only one is refused and said, and kept.
TEST(GridLayoutStore, TheLayoutIsWrittenWhereTheUserMayWriteAndARefusalIsSaid) {
    if (!InChildWithoutFileOverride()) return;
    struct {
        const char* Name;
        bool Freed;
        mode_t FileMode;
    } const Cases[] = {
        {"asked, closed folder", false, 0666},
        {"freed, closed folder", true, 0666},
        {"asked, read-only file", false, 0444},
        {"freed, read-only file", true, 0444},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempFolder Temp;
        const String File = Temp / "layout.ini";
        WriteBytes(U8(File), "[Old]\nKeep=1\n");
        ::chmod(U8(File).c_str(), C.FileMode);
        ::chmod(Temp.Path().c_str(), 0555);
        TQuestionScript Q;
        if (C.FileMode == 0444 && C.Freed) Q.Answer(IDOK);
        String Raised;
        {
            TStoredLayoutForm F(File, C.Freed);
            F.Show();
            if (!C.Freed) try {
                    F.Grid->SaveToIniFile();
                } catch (const EIniFileException& E) {
                    Raised = E.Message();
                }
        }
        ::chmod(Temp.Path().c_str(), 0755);
        const std::string Now = ReadBytes(U8(File));
        if (C.FileMode == 0666) {
            EXPECT_NE(Now.find("Keep=1"), std::string::npos) << Now;
            EXPECT_NE(Now.find("[MainFormGrid1]"), std::string::npos) << Now; // the layout
            EXPECT_TRUE(Q.Asked().empty());
            EXPECT_EQ(Raised, u"");
        } else {
            EXPECT_EQ(Now, "[Old]\nKeep=1\n");
            const String Said = C.Freed ? (Q.Asked().size() == 1 ? Q.Last().Text : String()) : Raised;
            EXPECT_NE(Said.find(u"Unable to write to " + File), String::npos) << U8(Said);
        }
    }
}

TEST(GridLayoutStore, RegistryKeepsTheLayoutUnderItsKeyAndTheSelectedListFormWritesGroups) {
    TStoredLayoutForm F(u"Software\\Morvane\\Grids");
    F.Grid->IniAttributes()->SetSaveToRegistry(true);
    F.Grid->IniAttributes()->SetSectionName(u"Orders");
    F.Show();
    F.Grid->SetUseTFields(false);
    F.Grid->Selected()->Clear();
    F.Grid->Selected()->Add(u"NAME\t20\tCustomer");
    F.Grid->Selected()->Add(u"CITY\t10\tUnit price\tT\tPrices");
    F.Grid->SaveToIniFile();
    TRegIniFile Reg(u"Software\\Morvane\\Grids");
    EXPECT_EQ(Reg.ReadSectionValues(u"Orders"),
              (std::vector<String>{u"NAME=20;;Customer;;F", u"CITY=10;;Unit price;;T;;Prices"}));
    F.Grid->Selected()->Clear();
    F.Grid->LoadFromIniFile();
    EXPECT_EQ(F.Grid->Selected()->Strings(1), u"CITY\t10\tUnit price\tT\tPrices");

    // A vertical bar as the delimiter no longer matches what ";;" wrote
    F.Grid->IniAttributes()->SetDelimiter(u"|");
    TQuestionScript Q;
    Q.Answer(mrOk);
    F.Grid->LoadFromIniFile();
    EXPECT_EQ(Q.Last().Text, u"Key Delimiter Not Found");
    EXPECT_EQ(F.Grid->Selected()->Count(), 2) << "without the fields' own layout the list comes back";
}

// Without a file name of its own the layout goes where the library's connected settings object
// says, else beside a program named the program's way; unconnected, nowhere. The export's default
// file is named after the program the same way.
TEST(GridLayoutStore, TheDefaultFileNamesFollowTheSettingsObjectAndTheProgramsName) {
    struct TCase {
        const char* Name;
        bool Connected;
        const char16_t* IniFileName;
        bool Registry;
        const char16_t* Program;
        const char16_t* Layout;
        const char16_t* Export;
    };
    const TCase Cases[] = {
        {"unconnected", false, u"", false, u"/opt/app/morvane", u"", u"morvane.txt"},
        {"unconnected, the object's name", false, u"/tmp/lib.ini", false, u"/opt/app/morvane", u"",
         u"morvane.txt"},
        {"connected, the object's name", true, u"/tmp/lib.ini", false, u"/opt/app/morvane", u"/tmp/lib.ini",
         u"morvane.txt"},
        {"a program without an extension", true, u"", false, u"/opt/app/morvane", u"morvane.ini",
         u"morvane.txt"},
        {"a program with one", true, u"", false, u"/opt/app/tool.bin", u"tool.ini", u"tool.txt"},
        {"the registry has no default", true, u"", true, u"/opt/app/morvane", u"", u"morvane.txt"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TGlobalIntlScope Restore;
        TdaIntl Intl(nullptr);
        Intl.IniFileName = C.IniFileName;
        daGlobalIntl->SetConnected(false);
        if (C.Connected) Intl.SetConnected(true);
        SetProgramFileOverride(C.Program);
        TStoredLayoutForm F(u"");
        F.Grid->IniAttributes()->SetSaveToRegistry(C.Registry);
        EXPECT_EQ(F.Grid->IniAttributes()->EffectiveFileName(), C.Layout);
        EXPECT_EQ(F.Grid->ExportOptions()->EffectiveFileName(), C.Export);
        SetProgramFileOverride(u"");
    }
}
