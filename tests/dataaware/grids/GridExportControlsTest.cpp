// The HTML export with esoAddControls: check-box cells become check boxes and combo cells a list
// of the combo's items (display and stored parts of a mapped list), the cell's value selected.
// Read back by Python's HTML parser and by gnumeric's ssconvert, over datasets in memory and in
// SQLite.
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "dataaware/grids/daGridExport.h"

namespace {

class GridExportControls : public ::testing::TestWithParam<TDataSetKind> {};

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    size_t P = 0;
    while (P < Text.size()) {
        size_t Q = Text.find('\n', P);
        if (Q == std::string::npos) Q = Text.size();
        Out.push_back(Text.substr(P, Q - P));
        P = Q + 1;
    }
    return Out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridExportControls, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridExportControls, CombosBecomeListsAndCheckBoxesBoxesThatParsersAndSpreadsheetsRead) {
    TTempFolder Temp;
    TFlagsForm F(GetParam(), 3);
    auto* Names = new TdaDBComboBox(&F.Form);
    Names->SetName(u"NameCombo");
    for (const char16_t* Item : {u"name1", u"name2", u"name3", u"other"})
        Names->Items()->Add(Item);
    auto* Answers = new TdaDBComboBox(&F.Form);
    Answers->SetName(u"AnswerCombo");
    Answers->SetMapList(true);
    Answers->Items()->Add(u"Yes\tY");
    Answers->Items()->Add(u"No\tN");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Grid->ControlType()->Add(u"FLAG;CheckBox;True;False");
    F.Grid->ControlType()->Add(u"YN;CustomEdit;AnswerCombo");
    F.Bind();
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetExportType(dagetHTML);
    E->SetEncoding(daetUTF8);
    E->SetOptions(E->Options() + TdaExportSaveOptions{esoAddControls});
    E->SetFileName(Temp / "controls.html");
    E->Save();
    const std::string Html = ReadBytes(Temp.Sys("controls.html"));
    EXPECT_NE(
        Html.find("<Select Name=\"daCombo2\">\r\n<Option Value=\"name1\">name1\r\n<Option Value=\"name2\" "
                  "selected>name2\r\n"),
        std::string::npos)
        << Html;
    EXPECT_NE(
        Html.find(
            "<Select Name=\"daCombo2\">\r\n<Option Value=\"Y\">Yes\r\n<Option Value=\"N\" selected>No\r\n"
            "</Select>\r\n"),
        std::string::npos);

    const std::string Reader =
        std::string(MORVANE_SOURCE_DIR) + "/tests/dataaware/grids/data/read_html_controls.py";
    const std::string File = Temp.Sys("controls.html");
    const TChildRun Run = RunProgram({"python3", Reader, File});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    const std::vector<std::string> Expected = {
        "P1: 1|select daCombo1: name1=name1*, name2=name2, name3=name3, other=other|checkbox on|"
        "select daCombo1: Y=Yes*, N=No",
        "P2: 2|select daCombo2: name1=name1, name2=name2*, name3=name3, other=other|checkbox off|"
        "select daCombo2: Y=Yes, N=No*",
        "P3: 3|select daCombo3: name1=name1, name2=name2, name3=name3*, other=other|checkbox on|"
        "select daCombo3: Y=Yes*, N=No",
        // The spreadsheet takes a list's item texts and leaves a check box empty.
        "S1: 1|name1/name2/name3/other||Yes/No",
        "S2: 2|name1/name2/name3/other||Yes/No",
        "S3: 3|name1/name2/name3/other||Yes/No",
    };
    EXPECT_EQ(Lines(Run.Output), Expected) << Run.Output;
    EXPECT_EQ(F.DS->RecNo(), 1) << "the grid is back on its record";
}

// With the form's controls turned off a combo entry reads as no control: the cell uses the
// editor, and the HTML export writes its value, not a list.
TEST_P(GridExportControls, TurnedOffControlsReadAsNoneAndExportTheirValue) {
    TTempFolder Temp;
    TFlagsForm F(GetParam(), 2);
    auto* Names = new TdaDBComboBox(&F.Form);
    Names->SetName(u"NameCombo");
    Names->Items()->Add(u"name1");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Grid->SetEditControlOptions(F.Grid->EditControlOptions() +
                                  TdaEditControlOptions{ecoDisableCustomControls});
    F.Bind();
    String Type, Params;
    F.Grid->GetControlInfo(u"NAME", Type, Params);
    EXPECT_EQ(Type, u"");
    TdaExportOptions* E = F.Grid->ExportOptions();
    E->SetExportType(dagetHTML);
    E->SetEncoding(daetUTF8);
    E->SetOptions(E->Options() + TdaExportSaveOptions{esoAddControls});
    E->SetFileName(Temp / "off.html");
    E->Save();
    const std::string Html = ReadBytes(Temp.Sys("off.html"));
    EXPECT_EQ(Html.find("<Select"), std::string::npos) << Html;
    EXPECT_NE(Html.find(">name1</TD>"), std::string::npos) << Html;
}

// A rich-text entry keeps its type with the form's controls turned off: the grid draws such a cell
// itself, and without the type its raw markup would show.
TEST_P(GridExportControls, TurnedOffControlsKeepARichTextEntrysType) {
    TFlagsForm F(GetParam(), 2);
    F.Grid->ControlType()->Add(u"NAME;RichEdit;");
    F.Grid->SetEditControlOptions(F.Grid->EditControlOptions() +
                                  TdaEditControlOptions{ecoDisableCustomControls});
    F.Bind();
    String Type, Params;
    F.Grid->GetControlInfo(u"NAME", Type, Params);
    EXPECT_EQ(Type, u"RichEdit");
}
