// The published grid: its defaults and properties by name, fixed data columns, ordering, and the
// selection of records by Ctrl and Shift clicks, Space and the public operations, with events
// that may refuse each change. Each test runs over a dataset in memory and one in SQLite.
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/gui/Clipboard.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"
#include "dataaware/grids/GridTestSupport.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

enum TKind { kMemory, kSQLite };

// ID 1..Count, NAME "name<ID>", CITY alternating.
TDataSet* MakePeople(TComponent* Owner, TKind Kind, int Count) {
    if (Kind == kMemory) {
        auto* DS = new TMemDataSet(Owner);
        FillMem(DS, Count);
        return DS;
    }
    static int N = 0;
    const std::string File =
        (std::filesystem::current_path() / ("people" + std::to_string(++N) + ".sqlite")).string();
    std::string Sql = "CREATE TABLE people (ID INTEGER, NAME VARCHAR(40), CITY VARCHAR(60)); ";
    for (int I = 1; I <= Count; ++I)
        Sql += "INSERT INTO people VALUES (" + std::to_string(I) + ", 'name" + std::to_string(I) + "', '" +
               (I % 2 ? "Oslo" : "Bergen") + "'); ";
    EXPECT_EQ(std::system(("sqlite3 '" + File + "' \"" + Sql + "\"").c_str()), 0);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"people");
    DS->Open();
    return DS;
}

struct TPublishedFixture {
    TForm Form{nullptr};
    TDataSet* DS;
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    TPublishedFixture(TKind Kind, int Records) : DS(MakePeople(&Form, Kind, Records)) {
        Form.SetBounds(0, 0, 460, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 260);
        Source->SetDataSet(DS);
        Form.Show();
        Grid->HandleNeeded();
        Grid->SetDataSource(Source);
        Grid->SetFocus();
        ProcessMessages();
    }
    void MultiSelect(TdaMultiSelectOptions M = {msoShiftSelect}) {
        TdaDBGridOptions O = Grid->Options();
        O.Include(dgMultiSelect);
        O.Include(dgRowSelect);
        Grid->SetOptions(O);
        Grid->SetMultiSelectOptions(M);
    }
    TPoint RowCenter(int Row) {
        const TRect R = Grid->CellRect(1, Row);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    void Click(int Row, TShiftState Shift = {}) { ClickMessages(Grid, RowCenter(Row), mbLeft, Shift); }
    // The IDs of the selected records, in the dataset's order.
    std::vector<int> SelectedIDs() {
        std::vector<int> V;
        const TBookmark Here = DS->GetBookmark();
        for (int I = 0; I < Grid->Bookmarks()->Count(); ++I) {
            DS->GotoBookmark((*Grid->Bookmarks())[I]);
            V.push_back(DS->FieldByName(u"ID")->AsInteger());
        }
        DS->GotoBookmark(Here);
        return V;
    }
    String Cache() {
        Grid->RefreshSelectedRows();
        String S;
        for (int I = 0; I < Grid->SelectedRecordList()->Count(); ++I)
            S += Grid->SelectedRecordList()->Strings(I);
        return S;
    }
};

class PublishedGrid : public ::testing::TestWithParam<TKind> {};

// A dataset that keeps its own field settings, as the library's own datasets do.
class TSettingsDataSet : public TMemDataSet {
    DECLARE_CLASS(TSettingsDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TStringList Types, Lookups, Links;

private:
    static void Published(TPublisher<TSettingsDataSet>& P) {
        P.Property(u"ControlType", [](TSettingsDataSet* D) { return static_cast<TStringList*>(&D->Types); });
        P.Property(u"LookupFields",
                   [](TSettingsDataSet* D) { return static_cast<TStringList*>(&D->Lookups); });
        P.Property(u"LookupLinks", [](TSettingsDataSet* D) { return static_cast<TStringList*>(&D->Links); });
    }
};

// A dataset of a kind that sorts on the client when its cursor location says so (1).
class TADODataSet : public TMemDataSet {
    DECLARE_CLASS(TADODataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    int Cursor = 1;

private:
    static void Published(TPublisher<TADODataSet>& P) { P.Property(u"CursorLocation", &TADODataSet::Cursor); }
};

} // namespace

// Delete on a text cell opens the editor and clears the cell; the record takes the empty text when
// the row is left.
TEST_P(PublishedGrid, DeleteOnATextCellClearsItThroughTheEditor) {
    TPublishedFixture Fx(GetParam(), 3);
    KeyMessages(Fx.Grid, VK_TAB);
    ASSERT_EQ(Fx.Grid->SelectedField()->FieldName(), u"NAME");
    KeyMessages(Fx.Grid, VK_DELETE);
    TInplaceEdit* E = Fx.Grid->InplaceEditor();
    ASSERT_TRUE(E && E->Visible());
    EXPECT_EQ(E->Text(), u"");
    EXPECT_EQ(Fx.DS->RecordCount(), 3) << "the record stays";
    KeyMessages(E, VK_DOWN);
    Fx.DS->First();
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"");
    EXPECT_EQ(Fx.DS->FieldByName(u"CITY")->AsString(), u"Oslo");
}

// Digits typed through a picture mask reach the record, in memory and in the database file.
TEST_P(PublishedGrid, DigitsTypedThroughAPictureReachTheRecord) {
    TPublishedFixture Fx(GetParam(), 3);
    Fx.Grid->PictureMasks()->Add(u"NAME\t###-####\tT\tT");
    KeyMessages(Fx.Grid, VK_TAB);
    for (Char D : String(u"5551234")) {
        TWinControl* Target = Fx.Grid->InplaceEditor() && Fx.Grid->InplaceEditor()->Focused()
                                  ? static_cast<TWinControl*>(Fx.Grid->InplaceEditor())
                                  : Fx.Grid;
        KeyMessages(Target, Word(D));
    }
    ASSERT_TRUE(Fx.Grid->InplaceEditor());
    EXPECT_EQ(Fx.Grid->InplaceEditor()->Text(), u"555-1234");
    KeyMessages(Fx.Grid->InplaceEditor(), VK_DOWN);
    ProcessMessages();
    Fx.DS->First();
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"555-1234");
}

// With the editor always shown, what is typed survives the grid's repaints and reaches the record.
TEST_P(PublishedGrid, TypingIntoAnAlwaysShownEditorSurvivesRepaints) {
    TPublishedFixture Fx(GetParam(), 3);
    Fx.Grid->SetOptions(Fx.Grid->Options() + TdaDBGridOptions{dgAlwaysShowEditor});
    KeyMessages(Fx.Grid, VK_TAB);
    ProcessMessages();
    TInplaceEdit* E = Fx.Grid->InplaceEditor();
    ASSERT_TRUE(E && E->Focused());
    CharMessages(E, u"Ada");
    Fx.Grid->Invalidate();
    ProcessMessages();
    EXPECT_EQ(E->Text(), u"Ada");
    KeyMessages(E, VK_DOWN);
    ProcessMessages();
    Fx.DS->First();
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"Ada");
}

// Each time the grid takes up its dataset, the dataset's own settings lose the lines of fields it
// no longer has (unless the grid keeps its control types itself).
TEST(PublishedGridClass, TakingUpADatasetDropsItsSettingsForFieldsItLacks) {
    for (bool InDataset : {true, false}) {
        TForm Form(nullptr);
        auto* DS = new TSettingsDataSet(&Form);
        FillMem(DS, 3);
        DS->Types.SetText(u"NAME;CheckBox;\nGONE;Bitmap;\n");
        DS->Lookups.SetText(u"GONE;people;ID\nCITY;towns;NAME\n");
        DS->Links.SetText(u"gone link\ncity link\n");
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetControlInfoInDataset(InDataset);
        Grid->SetDataSource(Source);
        if (InDataset) {
            EXPECT_EQ(DS->Types.Text(), u"NAME;CheckBox;\r\n");
            EXPECT_EQ(DS->Lookups.Text(), u"CITY;towns;NAME\r\n");
            EXPECT_EQ(DS->Links.Text(), u"city link\r\n");
        } else {
            EXPECT_EQ(DS->Types.Count(), 2);
            EXPECT_EQ(DS->Lookups.Count(), 2);
            EXPECT_EQ(DS->Links.Count(), 2);
        }
    }
}

// A dataset that keeps its own control types supplies them to the grid's cells, unless the grid is
// told to keep its own.
TEST(PublishedGridClass, TheDatasetsControlTypesDecideTheCells) {
    for (bool InDataset : {true, false}) {
        SCOPED_TRACE(InDataset ? "from the dataset" : "the grid's own");
        TForm Form(nullptr);
        auto* DS = new TSettingsDataSet(&Form);
        FillMem(DS, 3);
        DS->Types.SetText(u"NAME;URL-Link;\nCITY;Bitmap;\n");
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 200);
        Grid->ControlType()->SetText(u"CITY;CheckBox;T;F\n");
        Grid->SetControlInfoInDataset(InDataset);
        Grid->SetDataSource(Source);
        Form.Show();
        ProcessMessages();
        String Type, Params;
        Grid->GetControlInfo(u"NAME", Type, Params);
        EXPECT_EQ(Type, InDataset ? u"URL-Link" : u"");
        Grid->GetControlInfo(u"CITY", Type, Params);
        EXPECT_EQ(Type, InDataset ? u"Bitmap" : u"CheckBox");
        int Name = -1, City = -1;
        for (int C = Grid->IndicatorOffset(); C < Grid->ColCount(); ++C)
            if (Grid->FieldName(C) == u"CITY") City = C;
        ASSERT_GE(City, 0);
        // Whether a cell is a check box is asked of the same list.
        String On, Off;
        EXPECT_EQ(Grid->IsCheckBox(City, Grid->TitleOffset(), On, Off), !InDataset);
        if (!InDataset) {
            EXPECT_EQ(On + u"/" + Off, u"T/F");
        }

        for (int C = Grid->IndicatorOffset(); C < Grid->ColCount(); ++C)
            if (Grid->FieldName(C) == u"NAME") Name = C;
        ASSERT_GE(Name, 0);
        // A link cell shows the display part of its text.
        DS->First();
        DS->Edit();
        DS->FieldByName(u"NAME")->SetAsString(u"Home#http://example.invalid/");
        DS->Post();
        EXPECT_EQ(Grid->GetFieldValue(Name - Grid->IndicatorOffset()),
                  InDataset ? u"Home" : u"Home#http://example.invalid/");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PublishedGrid, ::testing::Values(kMemory, kSQLite), [](const auto& Info) {
    return std::string(Info.param == kMemory ? "Memory" : "SQLite");
});

TEST(PublishedGridClass, DefaultsAndPropertiesByName) {
    RegisterDataAwareGridClasses();
    ASSERT_EQ(GetClass(u"TdaDBGrid"), TdaDBGrid::StaticClass());
    TForm Form(nullptr);
    TdaDBGrid G(&Form);
    EXPECT_EQ(G.Options(),
              (TdaDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                                dgTabs, dgConfirmDelete, dgCancelOnExit, dgWordWrap}));
    EXPECT_EQ(G.KeyOptions(), (TdaDBGridKeyOptions{dgAllowDelete, dgAllowInsert}));
    EXPECT_EQ(G.MemoAttributes(), (TdaMemoAttributes{mSizeable, mWordWrap}));
    EXPECT_EQ(G.FixedCols(), 0);
    EXPECT_EQ(G.Bookmarks()->Count(), 0);
    const std::vector<Variant> Patch{Variant(false), Variant(false), Variant(0),     Variant(false),
                                     Variant(false), Variant(false), Variant(0),     Variant(0),
                                     Variant(false), Variant(true),  Variant(false), Variant(false)};
    for (size_t I = 0; I < Patch.size(); ++I)
        EXPECT_TRUE(G.Patch[I] == Patch[I]) << "Patch[" << I << "]";
    // Every property with a default holds it after construction.
    struct TCase {
        const char16_t* Name;
        const char16_t* Value;
    };
    for (const TCase& C :
         {TCase{u"Options", u"[dgEditing,dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,"
                            u"dgTabs,dgConfirmDelete,dgCancelOnExit,dgWordWrap]"},
          TCase{u"MemoAttributes", u"[mSizeable,mWordWrap]"}, TCase{u"KeyOptions", nullptr},
          TCase{u"EditControlOptions", u"[ecoSearchOwnerForm]"}, TCase{u"MultiSelectOptions", u"[]"},
          TCase{u"DisableThemes", nullptr}, TCase{u"ShowVertScrollBar", nullptr},
          TCase{u"UseTFields", nullptr}, TCase{u"RowHeightPercent", nullptr},
          TCase{u"DragVertOffset", nullptr}, TCase{u"FooterHeight", nullptr}, TCase{u"LineStyle", nullptr},
          TCase{u"PadColumnStyle", nullptr}, TCase{u"FooterColor", nullptr},
          TCase{u"IndicatorIconColor", nullptr}}) {
        const TPropInfo* Info = GetPropInfo(&G, C.Name);
        ASSERT_NE(Info, nullptr) << U8(C.Name);
        ASSERT_TRUE(Info->HasDefault()) << U8(C.Name);
        EXPECT_EQ(GetOrdProp(&G, Info), Info->Default) << U8(C.Name);
        if (C.Value) {
            EXPECT_EQ(GetSetProp(&G, C.Name), C.Value);
        }
    }
    EXPECT_EQ(GetOrdProp(&G, u"DragVertOffset"), 15);
    EXPECT_EQ(GetOrdProp(&G, u"FooterColor"), clBtnFace);
    SetSetProp(&G, u"MemoAttributes", u"[mViewOnly]");
    EXPECT_EQ(G.MemoAttributes(), TdaMemoAttributes{mViewOnly});
    SetOrdProp(&G, u"FixedCols", 1);
    EXPECT_EQ(G.FixedCols(), 1);
}

TEST_P(PublishedGrid, FixedDataColumnsFollowTheIndicatorAndTakeTheTitleColour) {
    TPublishedFixture Fx(GetParam(), 10);
    Fx.Grid->SetFixedCols(2);
    EXPECT_EQ(Fx.Grid->TCustomGrid::FixedCols(), 3) << "the indicator and two data columns";
    EXPECT_EQ(Fx.Grid->CellBackColor(2), Fx.Grid->TitleColor());
    EXPECT_EQ(Fx.Grid->CellBackColor(3), Fx.Grid->Color());
    Fx.Grid->SetFixedCols(3); // as many as there are data columns: the grid keeps one to scroll
    EXPECT_EQ(Fx.Grid->TCustomGrid::FixedCols(), 1);
    TdaDBGridOptions O = Fx.Grid->Options();
    O.Exclude(dgIndicator);
    Fx.Grid->SetOptions(O);
    Fx.Grid->SetFixedCols(1);
    EXPECT_EQ(Fx.Grid->TCustomGrid::FixedCols(), 1);
}

TEST_P(PublishedGrid, OrdersTheDatasetByAFieldName) {
    TPublishedFixture Fx(GetParam(), 12);
    Fx.Grid->SetOrder(u"NAME", true);
    EXPECT_EQ(Fx.DS->IndexFieldNames(), u"NAME");
    Fx.DS->First();
    std::vector<String> Names;
    for (int I = 0; I < 4; ++I, Fx.DS->Next())
        Names.push_back(Fx.DS->FieldByName(u"NAME")->AsString());
    EXPECT_EQ(Names, (std::vector<String>{u"name1", u"name10", u"name11", u"name12"}));
    Fx.Grid->SetOrder(u"CITY", true);
    Fx.DS->First();
    EXPECT_EQ(Fx.DS->FieldByName(u"CITY")->AsString(), u"Bergen");
    Fx.Grid->SetActiveField(u"city");
    EXPECT_EQ(Fx.Grid->GetActiveField()->FieldName(), u"CITY");
    Fx.Grid->SetActiveField(u"nothing");
    EXPECT_EQ(Fx.Grid->GetActiveField()->FieldName(), u"CITY");
}

// A field name is found ignoring the case of every letter, as the dataset finds it: the grid
// selects the column of the field FindField gives for the same name.
TEST(PublishedGridClass, SetActiveFieldFindsANameIgnoringTheCaseOfEveryLetterAsTheDatasetDoes) {
    TForm Form(nullptr);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"ÄRA", ftString, 10);
    DS->FieldDefs().Add(u"Größe", ftInteger);
    DS->FieldDefs().Add(u"ÉTÉ", ftString, 10);
    DS->Open();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 400, 240);
    Grid->SetDataSource(Source);
    Form.Show();
    for (const char16_t* Name : {u"ära", u"GRÖßE", u"größe", u"été", u"Été", u"id", u"ÄRA"}) {
        SCOPED_TRACE(StringToUtf8(Name));
        TField* Wanted = DS->FindField(Name);
        ASSERT_NE(Wanted, nullptr);
        Grid->SetActiveField(u"ID");
        Grid->SetActiveField(Name);
        EXPECT_EQ(Grid->GetActiveField(), Wanted);
    }
}

// A dataset whose cursor lives on the client is ordered by its index field names; one whose cursor
// is elsewhere keeps them and is ordered by an index of its own.
TEST(PublishedGridClass, AClientSideCursorIsOrderedByItsIndexFieldNames) {
    for (const int Location : {1, 2}) {
        TForm Form(nullptr);
        auto* DS = new TADODataSet(&Form);
        DS->Cursor = Location;
        FillMem(DS, 5);
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetDataSource(Source);
        Grid->SetOrder(u"NAME", false);
        EXPECT_EQ(DS->IndexFieldNames(), Location == 1 ? u"NAME" : u"") << Location;
    }
}

TEST_P(PublishedGrid, CtrlClicksAndSpaceToggleRecordsAndTheCacheFollows) {
    TPublishedFixture Fx(GetParam(), 20);
    Fx.MultiSelect();
    Fx.Click(2, {ssCtrl});
    Fx.Click(4, {ssCtrl});
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{2, 4}));
    EXPECT_EQ(Fx.Cache().substr(0, 5), u"FTFTF");
    Fx.Click(2, {ssCtrl});
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{4}));
    KeyMessages(Fx.Grid, VK_DOWN);
    KeyMessages(Fx.Grid, VK_SPACE);
    KeyMessages(Fx.Grid, VK_DOWN);
    KeyMessages(Fx.Grid, VK_SPACE);
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{3})) << "Space selected record 3 and deselected record 4";
}

TEST_P(PublishedGrid, ShiftClickSelectsTheRangeFromTheAnchorBothWays) {
    TPublishedFixture Fx(GetParam(), 20);
    Fx.MultiSelect();
    Fx.Click(3, {ssCtrl}); // record 3 is the anchor
    Fx.Click(6, {ssShift});
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), 6) << "the clicked record is current";
    Fx.Grid->UnselectAll();
    Fx.Click(8, {ssCtrl});
    Fx.Click(5, {ssShift}); // a record above the anchor
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), 5);
    EXPECT_FALSE(Fx.DS->ControlsDisabled());
    if (std::getenv("MORVANE_GRAB_DIR")) {
        auto B = GrabControl(Fx.Grid);
        Keep(*B, "grid-selected-records");
    }
}

// An anchor scrolled out of sight: the range walks the dataset from it, and the clicked record
// stays on the row where it was clicked.
TEST_P(PublishedGrid, AShiftClickedRecordStaysOnItsRowWhenTheAnchorIsOutOfSight) {
    TPublishedFixture Fx(GetParam(), 40);
    Fx.MultiSelect();
    Fx.Click(2, {ssCtrl}); // record 2 is the anchor
    const int Visible = Fx.Grid->VisibleRowCount();
    ASSERT_GT(Visible, 5);
    Fx.DS->MoveBy(2 * Visible);
    ProcessMessages();
    const int Row = 4; // a grid row below the titles
    int Clicked;
    {
        TActiveRecordScope Scope(*Fx.Grid->DataLink(), Row - 1);
        Clicked = Fx.DS->FieldByName(u"ID")->AsInteger();
    }
    ASSERT_GT(Clicked, Visible) << "the anchor is out of sight";
    Fx.Click(Row, {ssShift});
    EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), Clicked);
    EXPECT_EQ(Fx.Grid->Row(), Row);
    EXPECT_EQ(Fx.Grid->DataLink()->ActiveRecord(), Row - 1) << "still on the row it was clicked in";
    std::vector<int> Expected;
    for (int I = 2; I <= Clicked; ++I)
        Expected.push_back(I);
    EXPECT_EQ(Fx.SelectedIDs(), Expected);
}

TEST_P(PublishedGrid, RefusingEventsKeepTheSelectionAsItWas) {
    TPublishedFixture Fx(GetParam(), 20);
    Fx.MultiSelect();
    Fx.Grid->SelectAll();
    EXPECT_EQ(Fx.Grid->Bookmarks()->Count(), 20);
    EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), 1) << "the walk returns to the current record";
    bool AllowAll = false;
    std::vector<bool> AllAsked;
    Fx.Grid->OnMultiSelectAllRecords = [&](TdaDBGrid* G, bool Selecting, bool& Accept) {
        EXPECT_EQ(G, Fx.Grid);
        AllAsked.push_back(Selecting);
        Accept = AllowAll;
    };
    Fx.Grid->UnselectAll();
    EXPECT_EQ(Fx.Grid->Bookmarks()->Count(), 20);
    AllowAll = true;
    Fx.Grid->UnselectAll();
    EXPECT_EQ(Fx.Grid->Bookmarks()->Count(), 0);
    EXPECT_EQ(AllAsked, (std::vector<bool>{false, false}));

    // Deselection refused: a Shift range over selected records keeps them and still completes.
    Fx.Click(4, {ssCtrl});
    Fx.Click(2, {ssCtrl});
    std::vector<bool> Asked;
    Fx.Grid->OnMultiSelectRecord = [&](TdaDBGrid*, bool Selecting, bool& Accept) {
        Asked.push_back(Selecting);
        Accept = Selecting;
    };
    Fx.Click(6, {ssShift});
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{2, 3, 4, 5, 6}));
    Fx.Grid->UnselectRecord();
    EXPECT_EQ(Fx.SelectedIDs(), (std::vector<int>{2, 3, 4, 5, 6})) << "deselection refused";
    Fx.Grid->OnMultiSelectRecord = [](TdaDBGrid*, bool, bool& Accept) { Accept = false; };
    Fx.DS->Last();
    Fx.Grid->SelectRecord();
    EXPECT_EQ(Fx.Grid->Bookmarks()->Count(), 5) << "selection refused";
}

TEST_P(PublishedGrid, ARecordBeingEditedCountsAsNotSelected) {
    TPublishedFixture Fx(GetParam(), 5);
    Fx.MultiSelect();
    Fx.Grid->SelectRecord();
    EXPECT_TRUE(Fx.Grid->IsSelectedRecord());
    Fx.DS->Edit();
    EXPECT_FALSE(Fx.Grid->IsSelectedRecord());
    Fx.DS->Cancel();
    EXPECT_TRUE(Fx.Grid->IsSelectedRecord());
}

TEST_P(PublishedGrid, AnEmptyDatasetSelectsNothing) {
    TPublishedFixture Fx(GetParam(), 0);
    Fx.MultiSelect();
    Fx.Grid->SelectAll();
    EXPECT_EQ(Fx.Grid->Bookmarks()->Count(), 0);
    const String C = Fx.Cache();
    EXPECT_EQ(int(C.size()), Fx.Grid->VisibleRowCount());
    EXPECT_EQ(C.find(u'T'), String::npos);
}

TEST_P(PublishedGrid, ScrollCurrentToTopMovesTheDatasetInFullOrNotAtAll) {
    TPublishedFixture Fx(GetParam(), 60);
    const int V = Fx.Grid->VisibleRowCount();
    ASSERT_GT(V, 6);
    auto Current = [&] { return Fx.DS->FieldByName(u"ID")->AsInteger(); };
    // Nothing lies before the first record: the backward move is taken back.
    Fx.Grid->ScrollCurrentToTop(3);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Fx.Grid->GetActiveRow(), 0);
    // Nothing lies after the last record: the forward move is taken back.
    Fx.DS->Last();
    ProcessMessages();
    const int LastRow = Fx.Grid->GetActiveRow();
    Fx.Grid->ScrollCurrentToTop(0);
    EXPECT_EQ(Current(), 60);
    EXPECT_EQ(Fx.Grid->GetActiveRow(), LastRow);
    // With room on both sides the record stays current and comes to the asked row, above or
    // below the one it was on.
    Fx.DS->First();
    Fx.DS->MoveBy(30);
    ProcessMessages();
    ASSERT_EQ(Fx.Grid->GetActiveRow(), V - 1);
    Fx.Grid->ScrollCurrentToTop(2);
    EXPECT_EQ(Current(), 31);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->GetActiveRow(), 2);
    Fx.Grid->ScrollCurrentToTop(V - 2);
    EXPECT_EQ(Current(), 31);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->GetActiveRow(), V - 2);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
}

// After the call the fields read the current record and the grid's current row shows it: the
// link's active slot is not left on another row's record.
TEST_P(PublishedGrid, ScrollCurrentToTopLeavesTheFieldsOnTheCurrentRecord) {
    TPublishedFixture Fx(GetParam(), 60);
    const int V = Fx.Grid->VisibleRowCount();
    ASSERT_GT(V, 6);
    Fx.DS->MoveBy(30);
    ProcessMessages();
    for (const int Asked : {2, V - 1, 0}) {
        SCOPED_TRACE(Asked);
        Fx.Grid->ScrollCurrentToTop(Asked);
        const int ID = Fx.DS->FieldByName(u"ID")->AsInteger();
        EXPECT_EQ(ID, 31);
        EXPECT_EQ(ID, Fx.DS->RecNo());
        EXPECT_EQ(Fx.DS->ActiveBookmark(), Fx.DS->GetBookmark());
        ProcessMessages();
        EXPECT_EQ(Fx.Grid->Row() - 1, Asked);
        EXPECT_EQ(Fx.Grid->GetActiveRow(), Asked);
        // Also while a caller keeps the controls disabled (as the export does).
        Fx.DS->DisableControls();
        Fx.Grid->ScrollCurrentToTop(Asked == 0 ? V - 1 : 0);
        EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), Fx.DS->RecNo());
        Fx.Grid->ScrollCurrentToTop(Asked);
        EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), Fx.DS->RecNo());
        Fx.DS->EnableControls();
        ProcessMessages();
        // An edit posts into the record the fields showed.
        Fx.DS->Edit();
        Fx.DS->FieldByName(u"NAME")->SetAsString(u"edited");
        Fx.DS->Post();
        EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), ID);
        EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"edited");
    }
}

// An edit in a data grid that always shows its editor gives Home to the grid only from the start
// of its text (or with Ctrl); without that option Home stays in the edit.
TEST(PublishedGridClass, HomeInAnEditInsideTheGridMovesTheGridOnlyFromTheStart) {
    struct Case {
        bool Always;
        int Caret;
        TShiftState Shift;
        bool ToGrid;
    } Cases[] = {
        {true, 2, {}, false},
        {true, 0, {}, true},
        {true, 2, {ssCtrl}, true},
        {false, 0, {}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Always << " " << C.Caret << " " << C.Shift.Contains(ssCtrl));
        TPublishedFixture F(kMemory, 10);
        TdaDBGridOptions O = F.Grid->Options();
        if (C.Always)
            O.Include(dgAlwaysShowEditor);
        else
            O.Exclude(dgAlwaysShowEditor);
        F.Grid->SetOptions(O);
        F.Grid->SetCol(2);
        F.DS->MoveBy(4);
        auto* E = new TdaDBEdit(&F.Form);
        E->SetParent(F.Grid);
        E->SetBounds(40, 40, 80, 18);
        E->SetText(u"some text");
        E->SetFocus();
        ASSERT_TRUE(E->Focused());
        E->SetSelStart(C.Caret);
        KeyMessages(E, VK_HOME, C.Shift);
        ProcessMessages();
        // The grid moved: Home to the first column, Ctrl+Home to the first record.
        EXPECT_EQ(F.Grid->Col() < 2 || F.DS->RecNo() == 1, C.ToGrid);
        if (!C.ToGrid) {
            EXPECT_EQ(E->SelStart(), 0) << "the edit's own Home";
        }
    }
}

// Esc in a changed edit inside a data grid takes the change back and gives the grid the focus.
TEST(PublishedGridClass, EscInAChangedEditInsideTheGridResetsItAndFocusesTheGrid) {
    TPublishedFixture F(kMemory, 3);
    auto* E = new TdaDBEdit(&F.Form);
    E->SetParent(F.Grid);
    E->SetBounds(40, 40, 80, 18);
    E->SetDataSource(F.Source);
    E->SetDataField(u"NAME");
    E->SetFocus();
    ASSERT_TRUE(E->Focused());
    E->SelectAll();
    TypeChars(E, u"typed");
    ASSERT_TRUE(E->Modified());
    KeyMessages(E, VK_ESCAPE);
    ProcessMessages();
    EXPECT_EQ(E->Text(), u"name1");
    EXPECT_FALSE(E->Focused());
    EXPECT_TRUE(F.Grid->Focused() || F.Grid->ContainsControl(Screen->ActiveControl()));
}

TEST(PublishedGridClass, APickerInsideTheGridLowersItsTextOnlyWhenRowLinesAreDrawn) {
    TPublishedFixture F(kMemory, 3);
    auto* Picker = new TdaDBDateTimePicker(&F.Form);
    Picker->SetBorderStyle(Controls::bsNone);
    Picker->SetParent(F.Grid);
    Picker->SetBounds(30, 30, 120, 20);
    Picker->HandleNeeded();
    struct TCase {
        const char* Name;
        bool RowLines, DisableFixed;
        int Top;
    };
    for (const TCase& C :
         {TCase{"row lines", true, false, 2}, TCase{"row lines, not on fixed cells", true, true, 2},
          TCase{"only the fixed cells' lines", false, false, 2},
          TCase{"no row lines at all", false, true, 1}}) {
        SCOPED_TRACE(C.Name);
        TdaDBGridOptions O = F.Grid->Options();
        if (C.RowLines)
            O.Include(dgRowLines);
        else
            O.Exclude(dgRowLines);
        if (C.DisableFixed)
            O.Include(dgRowLinesDisableFixed);
        else
            O.Exclude(dgRowLinesDisableFixed);
        F.Grid->SetOptions(O);
        Picker->SetEditRect();
        TRect Edit;
        Picker->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Edit));
        EXPECT_EQ(Edit.Top, C.Top);
        EXPECT_EQ(Edit.Left, 2);
    }
}

// A changed 3-D look applies the column model anew, as a redraw of the grid does.
TEST_P(PublishedGrid, ChangingTheThreeDLookAppliesTheSelectedList) {
    TPublishedFixture Fx(GetParam(), 3);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"ID\t5\tNumber\n");
    Fx.Grid->SetCtl3D(!Fx.Grid->Ctl3D());
    ASSERT_NE(Fx.Grid->ColumnByName(u"ID"), nullptr);
    EXPECT_EQ(Fx.Grid->ColumnByName(u"ID")->DisplayLabel(), u"Number");
}

TEST_P(PublishedGrid, AddsAndRemovesColumnsThroughTheSelectedList) {
    TPublishedFixture Fx(GetParam(), 3);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"ID\t5\tNumber\n");
    Fx.Grid->ApplySelected();
    // A field of the dataset: its width and label; a name it lacks: width 10 and the name.
    Fx.Grid->AddField(u"NAME", -1, true);
    Fx.Grid->AddField(u"GHOST", 0, false);
    ASSERT_EQ(Fx.Grid->Selected()->Count(), 3);
    EXPECT_EQ(Fx.Grid->Selected()->Strings(0), u"GHOST\t10\tGHOST");
    EXPECT_EQ(Fx.Grid->Selected()->Strings(2), u"NAME\t" +
                                                   IntToStr(Fx.DS->FieldByName(u"NAME")->DisplayWidth()) +
                                                   u"\t" + Fx.DS->FieldByName(u"NAME")->DisplayLabel());
    EXPECT_NE(Fx.Grid->ColumnByName(u"NAME"), nullptr);
    // A name already there, in another case, adds nothing; removing an absent name does nothing.
    Fx.Grid->AddField(u"name", -1, true);
    Fx.Grid->RemoveField(u"nothing", true);
    EXPECT_EQ(Fx.Grid->Selected()->Count(), 3);
    Fx.Grid->RemoveField(u"ghost", false);
    Fx.Grid->RemoveField(u"Name", true);
    ASSERT_EQ(Fx.Grid->Selected()->Count(), 1);
    EXPECT_EQ(Fx.Grid->Selected()->Strings(0), u"ID\t5\tNumber");
    // With the fields as columns, the field's visibility changes instead.
    Fx.Grid->SetUseTFields(true);
    Fx.Grid->RemoveField(u"CITY", true);
    EXPECT_FALSE(Fx.DS->FieldByName(u"CITY")->Visible());
    Fx.Grid->AddField(u"CITY", -1, true);
    EXPECT_TRUE(Fx.DS->FieldByName(u"CITY")->Visible());
}

TEST_P(PublishedGrid, SortsBetweenItsEventsAndABeforeHandlerMustAgree) {
    TPublishedFixture Fx(GetParam(), 12);
    std::vector<std::string> Log;
    auto FirstName = [&] {
        Fx.DS->First();
        return U8(Fx.DS->FieldByName(u"NAME")->AsString());
    };
    Fx.Grid->OnAfterMenuSort = [&](TObject*, const String& Name, bool Desc) {
        Log.push_back("after " + U8(Name) + (Desc ? " desc" : " asc"));
    };
    Fx.Grid->Sort(u"NAME", false);
    EXPECT_EQ(FirstName(), "name1");
    Fx.Grid->Sort(u"NAME", true);
    EXPECT_EQ(FirstName(), "name9");
    // A handler that leaves DoDefault as it found it stops the sort.
    Fx.Grid->OnBeforeMenuSort = [&](TObject*, const String&, bool, bool&) { Log.push_back("before"); };
    Fx.Grid->Sort(u"NAME", false);
    EXPECT_EQ(FirstName(), "name9");
    Fx.Grid->OnBeforeMenuSort = [&](TObject*, const String&, bool, bool& DoDefault) { DoDefault = true; };
    Fx.Grid->Sort(u"NAME", false);
    EXPECT_EQ(FirstName(), "name1");
    EXPECT_EQ(Log,
              (std::vector<std::string>{"after NAME asc", "after NAME desc", "before", "after NAME asc"}));
}

TEST_P(PublishedGrid, AutoSizeGrowsWithinHalfTheGridAndShrinksToTheWidestText) {
    TPublishedFixture Fx(GetParam(), 5);
    const int NameCol = Fx.Grid->IndicatorOffset() + 1;
    TdaColumn* Name = Fx.Grid->ColumnByName(u"NAME");
    ASSERT_NE(Name, nullptr);
    // Wide: shrinks to "name5" and a little room.
    Name->SetDisplayWidth(40);
    Fx.Grid->AutoSizeColumn(NameCol);
    const int Shrunk = Fx.Grid->ColWidths(NameCol);
    EXPECT_LT(Shrunk, 80);
    EXPECT_GT(Shrunk, 20);
    // Narrow: grows back to the same width, which is within half the grid.
    Name->SetDisplayWidth(1);
    Fx.Grid->AutoSizeColumn(NameCol);
    EXPECT_EQ(Fx.Grid->ColWidths(NameCol), Shrunk);
    // A text wider than half the grid leaves a narrow column as it is.
    Fx.DS->First();
    Fx.DS->Edit();
    Fx.DS->FieldByName(u"NAME")->SetAsString(String(30, u'W'));
    Fx.DS->Post();
    Name->SetDisplayWidth(1);
    const int Narrow = Fx.Grid->ColWidths(NameCol);
    Fx.Grid->AutoSizeColumn(NameCol);
    EXPECT_EQ(Fx.Grid->ColWidths(NameCol), Narrow);
    // Half the grid is half its whole width, border and scroll bar included: a text that needs
    // exactly that grows the column though it needs more than half the client area.
    TBitmap Probe(1, 1);
    Probe.Canvas()->Font()->Assign(Fx.Grid->Font());
    const int Needed = Probe.Canvas()->TextWidth(String(30, u'W')) + 4;
    Fx.Grid->SetWidth(2 * Needed);
    ProcessMessages();
    ASSERT_LT(Fx.Grid->ClientWidth(), Fx.Grid->Width());
    Name->SetDisplayWidth(1);
    Fx.Grid->AutoSizeColumn(NameCol);
    EXPECT_GT(Fx.Grid->ColWidths(NameCol), Needed - Probe.Canvas()->TextWidth(u"0"));
}

TEST_P(PublishedGrid, TheLastColumnWidensToTheGridAndTheTitleMenuNeedsAnItem) {
    TPublishedFixture Fx(GetParam(), 5);
    for (const char16_t* Name : {u"NAME", u"CITY"})
        Fx.Grid->ColumnByName(Name)->SetDisplayWidth(5);
    const int Last = Fx.Grid->ColCount() - 1;
    const int Before = Fx.Grid->ColWidths(Last);
    Fx.Grid->SizeLastColumn();
    EXPECT_GT(Fx.Grid->ColWidths(Last), Before);
    const TRect R = Fx.Grid->CellRect(Last, 1);
    EXPECT_LE(R.Right, Fx.Grid->ClientWidth());
    EXPECT_GE(R.Right, Fx.Grid->ClientWidth() - 40);

    TdaTitleMenuAttributes* T = Fx.Grid->TitleMenuAttributes();
    EXPECT_EQ(T->Options(),
              (TdaSortFilterOptions{sfoSortAscending, sfoFilter, sfoCreateIndexes, sfoAutoTitleButtonSort}));
    EXPECT_FALSE(T->TitleMenuEnabled());
    T->SetMenuEnabled(true);
    EXPECT_TRUE(T->TitleMenuEnabled());
    T->SetOptions({sfoCreateIndexes, sfoAutoTitleButtonSort});
    EXPECT_FALSE(T->TitleMenuEnabled());
    T->SetOptions({sfoSelectColumns});
    EXPECT_TRUE(T->TitleMenuEnabled());
    // The default hook lets every field be added, outside any group.
    String Groups = u"x";
    bool CanAdd = false;
    Fx.Grid->DoOnAddSelectColumn(Fx.DS->FieldByName(u"ID"), Groups, CanAdd);
    EXPECT_TRUE(CanAdd);
    EXPECT_TRUE(Groups.empty());
}

// A grid over a query keeps each selected record, not each selected place: records 1, 2 and 3
// are selected, another writer deletes 1 and 3, and after the query's refresh only record 2 is
// selected, the one shown as selected, exported as the selection and found by its bookmark.
TEST(PublishedGridSelection, AQuerysSelectionKeepsItsRecordsWhenAnotherWriterDeletesSome) {
    TTempFolder Folder;
    const std::string File = Folder.Sys("parts.sqlite");
    const auto Sqlite3 = [&](const std::string& Sql) {
        ASSERT_EQ(std::system(("sqlite3 '" + File + "' \"" + Sql + "\"").c_str()), 0) << Sql;
    };
    Sqlite3("CREATE TABLE parts (ID INTEGER NOT NULL UNIQUE, NAME VARCHAR(30));"
            "INSERT INTO parts VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four'), (5, 'five');");
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetSQL(u"SELECT * FROM parts ORDER BY ID");
    DS->Open();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 460, 300);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgMultiSelect});
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    for (int RecNo : {1, 2, 3}) {
        DS->SetRecNo(RecNo);
        Grid->SelectRecord();
    }
    ASSERT_EQ(Grid->Bookmarks()->Count(), 3);

    Sqlite3("DELETE FROM parts WHERE ID IN (1, 3);");
    DS->Refresh();
    ProcessMessages();
    ASSERT_EQ(Grid->Bookmarks()->Count(), 1);
    std::vector<int> Shown;
    for (DS->First(); !DS->Eof(); DS->Next())
        if (Grid->IsSelectedRecord()) Shown.push_back(DS->FieldByName(u"ID")->AsInteger());
    EXPECT_EQ(Shown, std::vector<int>{2});
    DS->Last();
    DS->GotoBookmark((*Grid->Bookmarks())[0]);
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 2);

    // The last selected record goes too: the export holds the records still there.
    DS->SetRecNo(3);
    Grid->SelectRecord();
    ASSERT_EQ(DS->FieldByName(u"ID")->AsInteger(), 5);
    Sqlite3("DELETE FROM parts WHERE ID = 5;");
    DS->Refresh();
    TdaExportOptions* E = Grid->ExportOptions();
    E->SetOptions(TdaExportSaveOptions{esoClipboard, esoSaveSelectedOnly});
    E->SetDelimiter(u";");
    E->Save();
    EXPECT_EQ(Clipboard()->AsText(), u"2;two\r\n");
}

// Every published setting a program changes comes back from a form definition: the definition
// names each of them, and a grid read from it writes the same definition again.
TEST(PublishedGridClass, AFormDefinitionKeepsEveryPublishedSetting) {
    RegisterDataAwareGridClasses();
    TBytesStream Definition;
    {
        TForm Form(nullptr);
        TdaDBGrid G(&Form);
        G.SetDisableThemes(true);
        G.SetMemoAttributes({mGridShow, mViewOnly});
        G.IniAttributes()->SetFileName(u"layout.ini");
        G.IniAttributes()->SetSectionName(u"People");
        G.IniAttributes()->SetDelimiter(u"|");
        G.IniAttributes()->SetCheckNewFields(true);
        G.SetTitleColor(clYellow);
        G.SetFixedCols(1);
        G.SetLoadAllRTF(true);
        G.ExportOptions()->SetDelimiter(u";");
        G.ExportOptions()->SetTitleName(u"People");
        G.ExportOptions()->SetHTMLBorderWidth(3);
        G.DittoAttributes()->ShortCutDittoField = 0x4044; // Ctrl+D
        G.DittoAttributes()->DittoDirection = daDittoNext;
        G.SetLineStyle(gls3D);
        G.SetControlInfoInDataset(false);
        G.ControlType()->Add(u"FLAG;CheckBox;T;F");
        G.SetPictureMaskFromDataSet(false);
        G.PictureMasks()->Add(u"CODE\t##-##\tT\tT");
        G.RegexMasks()->Add(u"NAME\t[a-z]*");
        G.Selected()->Add(u"NAME\t20\tName");
        G.SetShowHorzScrollBar(false);
        G.SetShowVertScrollBar(false);
        G.SetEditControlOptions({ecoCheckboxSingleClick});
        G.SetEditCalculated(true);
        G.SetKeyOptions({dgEnterToTab});
        G.SetMultiSelectOptions({msoShiftSelect});
        G.SetOptions({dgEditing, dgTitles, dgAlwaysShowEditor});
        G.SetReadOnly(true);
        G.SetRowHeightPercent(150);
        G.SetTabStop(false);
        G.SetTitleAlignment(taCenter);
        G.TitleFont()->SetSize(12);
        G.SetTitleLines(2);
        G.SetTitleButtons(true);
        G.SetUseTFields(false);
        G.LineColors()->SetDataColor(clRed);
        G.TitleMenuAttributes()->SetMenuEnabled(true);
        G.SetIndicatorIconColor(clBlue);
        G.SetFooterColor(clAqua);
        G.SetFooterCellColor(clLime);
        G.SetFooterHeight(2);
        G.SetDragVertOffset(9);
        G.SetPadColumnStyle(pcsPlain);
        G.SetHideAllLines(true);
        G.SetGroupFieldName(u"CITY");
        G.SetDisableThemesInTitle(true);
        G.PaintOptions()->SetActiveRecordColor(clCream);
        TWriter Writer(&Definition);
        Writer.WriteProperties(&G);
    }
    const std::string Written(reinterpret_cast<const char*>(Definition.Bytes().data()),
                              size_t(Definition.Size()));
    for (const char* Name : {"DisableThemes",
                             "MemoAttributes",
                             "IniAttributes.FileName",
                             "IniAttributes.CheckNewFields",
                             "TitleColor",
                             "FixedCols",
                             "LoadAllRTF",
                             "ExportOptions.TitleName",
                             "DittoAttributes.ShortCutDittoField",
                             "LineStyle",
                             "ControlInfoInDataset",
                             "ControlType.Strings",
                             "PictureMaskFromDataSet",
                             "PictureMasks.Strings",
                             "RegexMasks.Strings",
                             "Selected.Strings",
                             "ShowHorzScrollBar",
                             "ShowVertScrollBar",
                             "EditControlOptions",
                             "EditCalculated",
                             "KeyOptions",
                             "MultiSelectOptions",
                             "Options",
                             "ReadOnly",
                             "RowHeightPercent",
                             "TabStop",
                             "TitleAlignment",
                             "TitleFont.Height",
                             "TitleLines",
                             "TitleButtons",
                             "UseTFields",
                             "LineColors.DataColor",
                             "TitleMenuAttributes.MenuEnabled",
                             "IndicatorIconColor",
                             "FooterColor",
                             "FooterCellColor",
                             "FooterHeight",
                             "DragVertOffset",
                             "PadColumnStyle",
                             "HideAllLines",
                             "GroupFieldName",
                             "DisableThemesInTitle",
                             "PaintOptions.ActiveRecordColor"})
        EXPECT_NE(Written.find(Name), std::string::npos) << Name;
    Definition.SetPosition(0);
    TForm Form(nullptr);
    TdaDBGrid G(&Form);
    TReader Reader(&Definition);
    Reader.ReadProperties(&G);
    EXPECT_EQ(G.MemoAttributes(), (TdaMemoAttributes{mGridShow, mViewOnly}));
    EXPECT_EQ(G.IniAttributes()->Delimiter(), u"|");
    EXPECT_EQ(G.FixedCols(), 1);
    EXPECT_EQ(G.Selected()->Strings(0), u"NAME\t20\tName");
    EXPECT_EQ(G.Options(), (TdaDBGridOptions{dgEditing, dgTitles, dgAlwaysShowEditor}));
    EXPECT_EQ(G.TitleFont()->Size(), 12);
    TBytesStream Again;
    {
        TWriter AgainWriter(&Again);
        AgainWriter.WriteProperties(&G);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Again.Bytes().data()), size_t(Again.Size())),
              Written);
}

// Every export setting comes back from a form definition, the empty delimiter of fixed-width text
// too, though the default is a comma.
TEST(PublishedGridClass, AFormDefinitionKeepsEveryExportSetting) {
    TBytesStream Definition;
    {
        TForm Form(nullptr);
        TdaDBGrid G(&Form);
        TdaExportOptions* E = G.ExportOptions();
        E->SetDelimiter(u"");
        E->SetExportType(dagetSYLK);
        E->SetFileName(u"people.slk");
        E->SetHTMLBorderWidth(0);
        E->SetOptions({esoShowFooter, esoBestColFit, esoClipboard});
        E->SetOutputWidthinTwips(9000);
        E->SetTitleName(u"People");
        E->SetEncoding(daetUTF8);
        TWriter Writer(&Definition);
        Writer.WriteProperties(&G);
    }
    Definition.SetPosition(0);
    TForm Form(nullptr);
    TdaDBGrid G(&Form);
    TReader Reader(&Definition);
    Reader.ReadProperties(&G);
    TdaExportOptions* E = G.ExportOptions();
    EXPECT_EQ(E->Delimiter(), u"");
    EXPECT_EQ(E->ExportType(), dagetSYLK);
    EXPECT_EQ(E->FileName(), u"people.slk");
    EXPECT_EQ(E->HTMLBorderWidth(), 0);
    EXPECT_EQ(E->Options(), (TdaExportSaveOptions{esoShowFooter, esoBestColFit, esoClipboard}));
    EXPECT_EQ(E->OutputWidthinTwips(), 9000);
    EXPECT_EQ(E->TitleName(), u"People");
    EXPECT_EQ(E->Encoding(), daetUTF8);
}

// A blob that its dataset marks as rich text is a memo cell: typing on it opens no editor that
// would put the typed text in place of the rich text. A rich edit the mark names still takes
// what is typed.
TEST(PublishedGridClass, TypingOnABlobItsDatasetMarksAsRichTextKeepsTheRichText) {
    for (bool Named : {false, true}) {
        SCOPED_TRACE(Named ? "a rich edit named" : "no control");
        TForm Form(nullptr);
        auto* DS = new TSettingsDataSet(&Form);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"RICH", ftBlob);
        DS->Types.Add(Named ? u"RICH;RichEdit;DocEdit" : u"RICH;RichEdit");
        auto* Rich = new TdaDBRichEdit(&Form);
        Rich->SetName(u"DocEdit");
        DS->Open();
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(1);
        DS->FieldByName(u"RICH")->SetAsString(u"{\\rtf1 hello}");
        DS->Post();
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Form.SetBounds(0, 0, 420, 260);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 400, 240);
        Grid->SetDataSource(Source);
        Form.Show();
        Grid->SetFocus();
        Grid->SetActiveField(u"RICH");
        ProcessMessages();
        EXPECT_TRUE(Grid->IsMemoField(Grid->Col(), Grid->Row()));
        CharMessages(Grid, u"x");
        ProcessMessages();
        EXPECT_FALSE(Grid->InplaceEditor() && Grid->InplaceEditor()->Visible());
        if (Named) {
            EXPECT_TRUE(Rich->Focused());
            EXPECT_NE(Rich->Text().find(u'x'), String::npos);
        } else {
            DS->CheckBrowseMode();
            EXPECT_EQ(DS->FieldByName(u"RICH")->Value().AsString(), u"{\\rtf1 hello}");
        }
    }
}
