// Check-box cells ticked with the keyboard and the mouse: Space, a double click, and a single click
// with ecoCheckboxSingleClick, on a truth-value field, a text field with its own on and off
// values, and the calculated "selected" column that selects the record instead. Read-only fields
// and grids refuse, except the selection column. Over datasets in memory and in SQLite.
#include "dataaware/grids/GridOptionsTestSupport.h"

namespace {

class GridCheckBox : public ::testing::TestWithParam<TDataSetKind> {};

void AddCheckBoxes(TdaDBGrid* Grid) {
    Grid->ControlType()->Add(u"FLAG;CheckBox;True;False");
    Grid->ControlType()->Add(u"YN;CheckBox;Y;N");
    Grid->ControlType()->Add(u"selected;CheckBox;T;F");
}

// Whether record 2 shows ticked in the field's sense: FLAG true, YN "Y", or the record selected.
bool Ticked(TFlagsForm& F, const String& Field) {
    F.GoTo(2);
    if (Field == u"selected") return F.Grid->IsSelectedRecord();
    if (Field == u"FLAG") return F.DS->FieldByName(u"FLAG")->AsBoolean();
    return F.DS->FieldByName(u"YN")->AsString() == u"Y";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridCheckBox, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridCheckBox, EachTriggerTicksEachKindOfCheckBoxOnceOrNotAtAll) {
    enum TTrigger { Space, DoubleClick, SingleClick };
    struct Case {
        TTrigger Trigger;
        bool SingleClickOption;
        const char16_t* Field;
        bool Toggles;
    };
    std::vector<Case> Cases;
    for (const char16_t* Field : {u"FLAG", u"YN", u"selected"})
        for (bool Single : {false, true}) {
            Cases.push_back({Space, Single, Field, true});
            // The first press of a double click ticks with the option, the double click itself
            // without: the box changes once either way.
            Cases.push_back({DoubleClick, Single, Field, true});
            Cases.push_back({SingleClick, Single, Field, Single});
        }
    const char* Names[] = {"Space", "double click", "single click"};
    for (const Case& C : Cases) {
        const std::string What = std::string(Names[C.Trigger]) +
                                 (C.SingleClickOption ? " with" : " without") +
                                 " the single-click option on " + StringToUtf8(C.Field);
        TFlagsForm F(GetParam(), 4, true);
        AddCheckBoxes(F.Grid);
        if (C.SingleClickOption)
            F.Grid->SetEditControlOptions(F.Grid->EditControlOptions() +
                                          TdaEditControlOptions{ecoCheckboxSingleClick});
        F.Bind();
        const int Col = F.ColOf(C.Field);
        ASSERT_FALSE(Ticked(F, C.Field)) << What;
        F.GoTo(1);
        // Record 2 sits in grid row 2.
        if (C.Trigger == Space) {
            F.GoTo(2);
            F.Grid->SetActiveField(C.Field);
            KeyMessages(F.Grid, VK_SPACE);
            ProcessMessages();
        } else if (C.Trigger == DoubleClick) {
            DoubleClickMessages(F.Grid, F.Center(Col, 2));
        } else {
            ClickMessages(F.Grid, F.Center(Col, 2));
        }
        EXPECT_EQ(F.Grid->Row(), 2) << What;
        EXPECT_FALSE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible())
            << What << ": no editor on a box";
        EXPECT_EQ(Ticked(F, C.Field), C.Toggles) << What;
        // The written value reaches the file; the selection writes nothing.
        F.DS->CheckBrowseMode();
        if (GetParam() == dkSQLite && C.Field != String(u"selected")) {
            const std::string Column = StringToUtf8(C.Field);
            const std::string Want =
                C.Field == String(u"FLAG") ? (C.Toggles ? "1" : "0") : (C.Toggles ? "Y" : "N");
            EXPECT_EQ(SqliteCell(F.DS, "SELECT " + Column + " FROM flags WHERE ID = 2;"), Want) << What;
        }
        if (C.Field == String(u"selected")) {
            EXPECT_EQ(F.Grid->Bookmarks()->Count(), C.Toggles ? 1 : 0) << What;
        }
    }
}

TEST_P(GridCheckBox, ASecondSpaceClearsTheBoxAgainAndTheOffValueIsWritten) {
    TFlagsForm F(GetParam(), 3);
    AddCheckBoxes(F.Grid);
    F.Bind();
    F.GoTo(1);
    F.Grid->SetActiveField(u"YN");
    KeyMessages(F.Grid, VK_SPACE);
    EXPECT_EQ(F.DS->FieldByName(u"YN")->AsString(), u"N");
    KeyMessages(F.Grid, VK_SPACE);
    EXPECT_EQ(F.DS->FieldByName(u"YN")->AsString(), u"Y");
    F.Grid->SetActiveField(u"FLAG");
    KeyMessages(F.Grid, VK_SPACE);
    F.DS->CheckBrowseMode();
    EXPECT_FALSE(F.DS->FieldByName(u"FLAG")->AsBoolean());
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(SqliteCell(F.DS, "SELECT FLAG, YN FROM flags WHERE ID = 1;"), "0|Y");
    }
}

TEST_P(GridCheckBox, ReadOnlyFieldsAndGridsRefuseButTheSelectionColumnStillTicks) {
    struct Case {
        const char* What;
        bool GridReadOnly, FieldReadOnly, Editing;
        const char16_t* Field;
        bool Toggles;
    };
    const Case Cases[] = {
        {"read-only grid, truth value", true, false, true, u"FLAG", false},
        {"read-only grid, selection", true, false, true, u"selected", true},
        {"no editing, text", false, false, false, u"YN", false},
        {"no editing, selection", false, false, false, u"selected", true},
        {"read-only field", false, true, true, u"YN", false},
        {"editable", false, false, true, u"YN", true},
    };
    for (const Case& C : Cases) {
        for (bool Mouse : {false, true}) {
            TFlagsForm F(GetParam(), 3, true);
            AddCheckBoxes(F.Grid);
            F.Grid->SetReadOnly(C.GridReadOnly);
            if (!C.Editing) F.Grid->SetOptions(F.Grid->Options() - TdaDBGridOptions{dgEditing});
            if (C.FieldReadOnly) F.DS->FieldByName(u"YN")->SetReadOnly(true);
            F.Bind();
            const int Col = F.ColOf(C.Field);
            if (Mouse) {
                DoubleClickMessages(F.Grid, F.Center(Col, 2));
            } else {
                F.GoTo(2);
                F.Grid->SetActiveField(C.Field);
                KeyMessages(F.Grid, VK_SPACE);
            }
            EXPECT_EQ(Ticked(F, C.Field), C.Toggles) << C.What << (Mouse ? " by mouse" : " by Space");
            // F2 opens no in-place editor over a box.
            F.Grid->SetActiveField(C.Field);
            KeyMessages(F.Grid, VK_F2);
            EXPECT_FALSE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible()) << C.What;
        }
    }
}

// The calculated selection column is a tab stop: Tab and Shift+Tab walk through it, as they walk
// through every column a control works.
TEST_P(GridCheckBox, TabReachesTheCalculatedSelectionColumn) {
    TFlagsForm F(GetParam(), 3, true);
    AddCheckBoxes(F.Grid);
    F.Bind();
    const int Selected = F.ColOf(u"selected"), Id = F.ColOf(u"ID");
    ASSERT_EQ(Selected + 1, Id);
    F.GoTo(2);
    F.Grid->SetActiveField(u"ID");
    KeyMessages(F.Grid, VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(F.Grid->Col(), Selected);
    EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 2);
}
