// The inspector over records: a lookup field's row edited by a lookup combo of its own, and the
// horizontal bar that moves through the records of a view with several data columns; with the
// in-memory dataset and with tables in an SQLite file.
#include "InspectorTestSupport.h"

#include "dataaware/grids/GridTestSupport.h"

#include "dataaware/grids/daDBLookupCombo.h"
#include "platform/base/Strings.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/ScrollBars.h"
#include "support/GraphicsTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

enum TKind { dkMemory, dkSQLite };

// An open table with an integer ID and the NAME values given, and another integer column when
// named (ID mod 3 + 1); Extra adds fields before the table opens.
TDataSet* MakeTable(TComponent* Owner, TKind Kind, const char* Table,
                    std::initializer_list<const char*> Names, const char* OtherInt = nullptr,
                    const std::function<void(TDataSet*)>& Extra = {}) {
    if (Kind == dkMemory) {
        auto* DS = new TMemDataSet(Owner);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 30);
        if (OtherInt) DS->FieldDefs().Add(Utf8ToString(OtherInt), ftInteger);
        if (Extra) Extra(DS);
        DS->Open();
        int Id = 0;
        for (const char* N : Names) {
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(++Id);
            DS->FieldByName(u"NAME")->SetAsString(Utf8ToString(N));
            if (OtherInt) DS->FieldByName(Utf8ToString(OtherInt))->SetAsInteger(Id % 3 + 1);
            DS->Post();
        }
        DS->First();
        return DS;
    }
    const std::string File = (std::filesystem::current_path() / (std::string(Table) + ".sqlite")).string();
    std::string Sql = std::string("CREATE TABLE ") + Table + " (ID INTEGER, NAME VARCHAR(30)" +
                      (OtherInt ? std::string(", ") + OtherInt + " INTEGER" : std::string()) + ");";
    int Id = 0;
    for (const char* N : Names) {
        ++Id;
        Sql += std::string(" INSERT INTO ") + Table + " VALUES (" + std::to_string(Id) + ", '" + N + "'" +
               (OtherInt ? ", " + std::to_string(Id % 3 + 1) : std::string()) + ");";
    }
    EXPECT_EQ(std::system(("sqlite3 '" + File + "' \"" + Sql + "\"").c_str()), 0);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(Utf8ToString(Table));
    if (Extra) Extra(DS);
    DS->Open();
    return DS;
}

// What a table's SQLite file holds, read by the sqlite3 program.
std::string Stored(const char* Table, const std::string& Query) {
    const std::string File = (std::filesystem::current_path() / (std::string(Table) + ".sqlite")).string();
    FILE* P = popen(("sqlite3 '" + File + "' '" + Query + "'").c_str(), "r");
    std::string Out;
    char Buf[256];
    while (P && fgets(Buf, sizeof Buf, P))
        Out += Buf;
    if (P) pclose(P);
    return Out;
}

class InspectorRecords : public testing::TestWithParam<TKind> {};

} // namespace

TEST_P(InspectorRecords, ALookupFieldsRowIsEditedByALookupComboOfItsOwn) {
    TInspectorForm F(false, 284, 160);
    TDataSet* Customers =
        MakeTable(&F.Form, GetParam(), "customers", {"Alder Mills", "Bergen Bikes", "Birch Bakery"});
    // Orders: ID, NAME and CUST (the customer's ID: 2, 3, 1), and the customer's name looked up.
    TStringField* Name = nullptr;
    TDataSet* Orders =
        MakeTable(&F.Form, GetParam(), "orders", {"first", "second", "third"}, "CUST", [&](TDataSet* DS) {
            Name = new TStringField(&F.Form);
            Name->SetFieldName(u"CUSTNAME");
            Name->SetDisplayLabel(u"Customer");
            Name->SetDisplayWidth(24);
            Name->SetSize(30);
            Name->SetFieldKind(fkLookup);
            Name->SetLookupDataSet(Customers);
            Name->KeyFields = u"CUST";
            Name->LookupKeyFields = u"ID";
            Name->LookupResultField = u"NAME";
            Name->SetDataSet(DS);
        });
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(Orders);
    F.Insp->SetDataSource(Source);
    ProcessMessages();
    TdaInspectorItem* Cust = F.Insp->GetItemByFieldName(u"CUSTNAME");
    ASSERT_NE(Cust, nullptr);
    EXPECT_EQ(Cust->Field()->AsString(), u"Bergen Bikes");

    // Without the option the row is a text row.
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cust);
    ProcessMessages();
    EXPECT_TRUE(F.Insp->UsesDefaultEditor());
    EXPECT_EQ(Cust->CustomControl(), nullptr);

    // With it the row makes its lookup combo once and keeps it as its control.
    Cust->Options.Include(iioAutoLookupCombo);
    F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
    F.Insp->SetActiveItem(Cust);
    ProcessMessages();
    EXPECT_FALSE(F.Insp->UsesDefaultEditor());
    auto* Combo = dynamic_cast<TdaDBLookupCombo*>(Cust->CustomControl());
    ASSERT_NE(Combo, nullptr);
    EXPECT_EQ(F.Insp->CurrentCustomEdit(), Combo);
    EXPECT_EQ(Combo->Owner(), F.Insp);
    EXPECT_EQ(Combo->Parent(), F.Insp);
    EXPECT_TRUE(Combo->Visible());
    EXPECT_FALSE(Combo->TabStop());
    EXPECT_TRUE(Combo->ShowMatchText());
    EXPECT_EQ(Combo->LookupTable(), Customers);
    EXPECT_EQ(Combo->LookupField(), u"ID");
    ASSERT_EQ(Combo->Selected()->Count(), 1);
    EXPECT_EQ(Combo->Selected()->Strings(0), u"NAME\t24\tCustomer");
    EXPECT_EQ(Combo->DataSource(), Source);
    EXPECT_EQ(Combo->DataField(), u"CUSTNAME");
    EXPECT_EQ(Combo->Text(), u"Bergen Bikes");
    const TRect Cell = F.Insp->CellRect(1, F.Insp->Row());
    EXPECT_EQ(Combo->BoundsRect(),
              TRect(Cell.Left + 1, Cell.Top, Cell.Right - 1, Cell.Top + Cell.Height() - 1));
    F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
    F.Insp->SetActiveItem(Cust);
    ProcessMessages();
    EXPECT_EQ(Cust->CustomControl(), Combo) << "made once";

    // Typing picks a customer by its name; leaving the row writes the key of the order.
    ASSERT_TRUE(Combo->Focused());
    Combo->SelectAll();
    for (Word K : {Word('B'), Word('I')})
        KeyMessages(Combo, K);
    EXPECT_EQ(Combo->Text(), u"Birch Bakery");
    F.Key(VK_DOWN);
    EXPECT_FALSE(Combo->Visible());
    ASSERT_EQ(Orders->State(), dsEdit);
    Orders->Post();
    EXPECT_EQ(Orders->FieldByName(u"CUST")->AsInteger(), 3);
    EXPECT_EQ(Name->AsString(), u"Birch Bakery");
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(Stored("orders", "SELECT CUST FROM orders WHERE ID = 1"), "3\n");
    }

    // Away from its row the combo's own image stands in the cell: the text and the button.
    F.Insp->Invalidate();
    auto Pic = GrabControl(F.Insp);
    const TRect R = F.Insp->CellRect(1, F.Insp->GetRowByItem(Cust));
    int Dark = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (RgbOf(*Pic, X + 2, Y + 2) == 0) ++Dark; // the client edge is 2 pixels
    EXPECT_GT(Dark, 20);
    Keep(*Pic, GetParam() == dkMemory ? "inspector_lookup_memory" : "inspector_lookup_sqlite");
}

TEST_P(InspectorRecords, TheActiveRecordsSunkenEdgesLeaveOutTheHighlightedRow) {
    TInspectorForm F(false, 360, 120);
    TDataSet* DS = MakeTable(&F.Form, GetParam(), "sunken", {"one", "two", "three"}, "KIND");
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataColumns(3);
    F.Insp->SetDataSource(Source);
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovActiveRecord3DLines});
    F.Insp->SetFocus();
    DS->MoveBy(1);
    F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(u"NAME"));
    ProcessMessages();
    ASSERT_EQ(F.Insp->Col(), 2);
    ASSERT_EQ(F.Insp->Row(), 1);
    auto Pic = GrabControl(F.Insp);
    // Black along the left of the active record's column in the rows above and below, not
    // across the highlighted row (the client edge is 2 pixels).
    const TRect Cur = F.Insp->CellRect(F.Insp->Col(), F.Insp->Row());
    auto EdgeAt = [&](int Row) {
        const TRect R = F.Insp->CellRect(F.Insp->Col(), Row);
        return RgbOf(*Pic, 2 + Cur.Left, 2 + (R.Top + R.Bottom) / 2);
    };
    EXPECT_EQ(EdgeAt(0), 0u);
    EXPECT_EQ(EdgeAt(2), 0u);
    EXPECT_NE(EdgeAt(1), 0u);
}

TEST_P(InspectorRecords, UnderTheIndicatorRowTheActiveRecordsColumnStartsItsSunkenEdge) {
    TInspectorForm F(false, 360, 120);
    TDataSet* DS = MakeTable(&F.Form, GetParam(), "indicated", {"one", "two"});
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataColumns(3);
    F.Insp->SetDataSource(Source);
    F.Insp->IndicatorRow()->SetEnabled(true);
    // Without the active row's highlight, whose frame would cover the line.
    F.Insp->SetOptions(F.Insp->Options() +
                       TdaDataInspectorOptions{ovActiveRecord3DLines, ovHideVertDataLines} -
                       TdaDataInspectorOptions{ovHighlightActiveRow});
    DS->Last();
    ProcessMessages();
    ASSERT_EQ(F.Insp->Col(), 2);
    F.Insp->Invalidate();
    auto Pic = GrabControl(F.Insp);
    // The last pixel of each record column's line under the indicator: light over the other
    // record, shadow over the active one (the client edge is 2 pixels).
    const int Y = F.Insp->RowHeights(0) - 1;
    const TRect Rec1 = F.Insp->CellRect(1, 1), Rec2 = F.Insp->CellRect(2, 1);
    EXPECT_EQ(RgbOf(*Pic, 2 + Rec1.Right - 1, 2 + Y), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(RgbOf(*Pic, 2 + Rec2.Right - 1, 2 + Y), ColorToRGB(clBtnShadow));
}

TEST_P(InspectorRecords, TheHorizontalBarMovesThroughTheRecords) {
    TInspectorForm F(false, 360, 120);
    TDataSet* DS = MakeTable(&F.Form, GetParam(), "scrolled", {"one", "two", "three", "four", "five"});
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetScrollBars(StdCtrls::ssBoth);
    F.Insp->SetDataColumns(3);
    F.Insp->SetDataSource(Source);
    F.Insp->SetFocus();
    ProcessMessages();
    auto Bar = [&] {
        TScrollInfo I;
        I.fMask = SIF_ALL;
        EXPECT_TRUE(GetScrollInfo(F.Insp->Handle(), SB_HORZ, I));
        return std::vector<int>{I.nMin, I.nMax, int(I.nPage), I.nPos};
    };
    // Records 1 .. 5 with a page of three columns, at the first.
    EXPECT_EQ(Bar(), (std::vector<int>{1, 7, 3, 1}));
    EXPECT_EQ(F.Insp->Col(), 1);
    auto Scroll = [&](int Code, int Pos = 0) {
        SendMessage(F.Insp->Handle(), WM_HSCROLL, MAKEWPARAM(Code, Pos), 0);
        ProcessMessages();
    };
    Scroll(SB_LINERIGHT);
    EXPECT_EQ(DS->RecNo(), 2);
    EXPECT_EQ(Bar()[3], 2);
    EXPECT_EQ(F.Insp->Col(), F.Insp->DataLink()->ActiveRecord() + 1);
    Scroll(SB_PAGERIGHT);
    EXPECT_EQ(DS->RecNo(), 4);
    Scroll(SB_RIGHT);
    EXPECT_EQ(DS->RecNo(), 5);
    EXPECT_EQ(Bar()[3], 5);
    EXPECT_EQ(F.Insp->Col(), F.Insp->DataLink()->ActiveRecord() + 1);
    Scroll(SB_LINELEFT);
    EXPECT_EQ(DS->RecNo(), 4);
    Scroll(SB_THUMBPOSITION, 2);
    EXPECT_EQ(DS->RecNo(), 2);
    Scroll(SB_THUMBPOSITION, 9);
    EXPECT_EQ(DS->RecNo(), 5);
    Scroll(SB_LEFT);
    EXPECT_EQ(DS->RecNo(), 1);
    EXPECT_EQ(F.Insp->Col(), 1);
    // The bar follows moves made elsewhere.
    DS->MoveBy(2);
    ProcessMessages();
    EXPECT_EQ(Bar()[3], 3);
    // A new record nobody typed into goes away on a step sideways.
    DS->Append();
    ProcessMessages();
    Scroll(SB_LINELEFT);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->RecordCount(), 5);
    Keep(*GrabControl(F.Insp),
         GetParam() == dkMemory ? "inspector_records_memory" : "inspector_records_sqlite");

    // One data column, or no horizontal bar asked for: no bar.
    auto HasBar = [&] { return (GetWindowLong(F.Insp->Handle(), GWL_STYLE) & WS_HSCROLL) != 0; };
    EXPECT_TRUE(HasBar());
    F.Insp->SetDataColumns(1);
    ProcessMessages();
    EXPECT_FALSE(HasBar());
    F.Insp->SetDataColumns(2);
    ProcessMessages();
    EXPECT_TRUE(HasBar());
    EXPECT_EQ(Bar(), (std::vector<int>{1, 6, 2, 3}));
    F.Insp->SetScrollBars(StdCtrls::ssVertical);
    ProcessMessages();
    EXPECT_FALSE(HasBar());
}

// With several records side by side, Left and Right in the value's editor step through the
// records only from the edge of the text, and never past the first or last record.
TEST_P(InspectorRecords, LeftAndRightStepThroughTheRecordsFromTheEdgeOfTheText) {
    TInspectorForm F(false, 360, 120);
    TDataSet* DS = MakeTable(&F.Form, GetParam(), "sideways", {"one", "two", "three", "four", "five"});
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataColumns(3);
    F.Insp->SetDataSource(Source);
    int NameRow = -1;
    for (int R = 0; R < F.Insp->RowCount() && NameRow < 0; ++R)
        if (TdaInspectorItem* It = F.Insp->GetItemByRow(R, false); It && It->DataField() == u"NAME")
            NameRow = R;
    ASSERT_GE(NameRow, 0);
    struct TCase {
        Word Key;
        int SelStart, SelLength; // -1: the whole text
        int RecNoAfter;
    };
    // From the third record, whose name is "three".
    const TCase Cases[] = {
        {VK_LEFT, 0, 0, 2},   {VK_LEFT, 0, -1, 2}, {VK_LEFT, 1, 0, 2}, // the masked caret's start
        {VK_LEFT, 2, 0, 3},   {VK_LEFT, 0, 2, 3},  {VK_RIGHT, 5, 0, 4},
        {VK_RIGHT, 0, -1, 4}, {VK_RIGHT, 2, 0, 3}, {VK_RIGHT, 1, 4, 3},
    };
    for (const TCase& C : Cases) {
        DS->First();
        DS->MoveBy(2);
        F.Insp->SetFocus();
        F.Insp->MoveToCell(F.Insp->DataLink()->ActiveRecord() + 1, NameRow);
        F.Insp->ShowEditor();
        ProcessMessages();
        auto* Edit = dynamic_cast<TCustomEdit*>(FindControl(GetFocus()));
        ASSERT_NE(Edit, nullptr) << "the name is edited in place";
        ASSERT_EQ(Edit->Text(), u"three");
        Edit->SetSelStart(C.SelStart);
        Edit->SetSelLength(C.SelLength < 0 ? Edit->GetTextLen() : C.SelLength);
        KeyMessages(Edit, C.Key);
        ProcessMessages();
        EXPECT_EQ(DS->RecNo(), C.RecNoAfter)
            << (C.Key == VK_LEFT ? "Left" : "Right") << " at " << C.SelStart << "+" << C.SelLength;
    }
    // The first and last records, reached by stepping, are ends all the same: no move past them
    // is tried.
    DS->First();
    DS->MoveBy(1);
    DS->MoveBy(-1);
    ASSERT_FALSE(DS->Bof());
    F.Insp->SetFocus();
    KeyMessages(F.Insp, VK_LEFT);
    ProcessMessages();
    EXPECT_EQ(DS->RecNo(), 1);
    EXPECT_FALSE(DS->Bof());
    DS->Last();
    DS->MoveBy(-1);
    DS->MoveBy(1);
    ASSERT_FALSE(DS->Eof());
    KeyMessages(F.Insp, VK_RIGHT);
    ProcessMessages();
    EXPECT_EQ(DS->RecNo(), 5);
    EXPECT_FALSE(DS->Eof());
}

INSTANTIATE_TEST_SUITE_P(DataSets, InspectorRecords, testing::Values(dkMemory, dkSQLite), [](const auto& I) {
    return std::string(I.param == dkMemory ? "Memory" : "SQLite");
});

TEST_P(InspectorRecords, AlternatingRowsCoverTheRegionsTheirOptionNames) {
    struct Case {
        const char* What;
        TdaAlternatingRowRegions Regions;
        bool Caption, Current, Other;
    };
    const Case Cases[] = {{"none", {}, false, false, false},
                          {"fixed", {arrFixedColumns}, true, false, false},
                          {"data", {arrDataColumns}, false, false, true},
                          {"active data", {arrActiveDataColumn}, false, true, false},
                          {"all", {arrFixedColumns, arrDataColumns, arrActiveDataColumn}, true, true, true}};
    int N = 0;
    for (const Case& C : Cases) {
        TInspectorForm F(false, 360, 120);
        const std::string Table = "alt" + std::to_string(++N);
        TDataSet* DS = MakeTable(&F.Form, GetParam(), Table.c_str(), {"one", "two", "three"});
        auto* Source = new TDataSource(&F.Form);
        Source->SetDataSet(DS);
        F.Insp->SetDataColumns(2);
        F.Insp->SetDataSource(Source);
        F.Insp->PaintOptions()->SetAlternatingRowColor(clAqua);
        F.Insp->PaintOptions()->SetAlternatingRowRegions(C.Regions);
        F.Other->SetFocus(); // the current cell of a focused inspector is highlighted instead
        F.Insp->Invalidate();
        ProcessMessages();
        ASSERT_EQ(F.Insp->Col(), 1) << "the first record's column is the current one";
        auto Pic = GrabControl(F.Insp);
        const int Edge = F.Insp->ClientToScreen(TPoint{0, 0}).X - F.Form.ClientToScreen(TPoint{0, 0}).X;
        // Row 1 is an odd row; row 0 keeps the plain colours in every column.
        auto Aqua = [&](int Col, int Row) {
            const TRect R = F.Insp->CellRect(Col, Row);
            return RgbOf(*Pic, Edge + R.Right - 5, Edge + R.Top + 3) == ColorToRGB(clAqua);
        };
        const std::string What = std::string("regions: ") + C.What;
        EXPECT_EQ(Aqua(0, 1), C.Caption) << What;
        EXPECT_EQ(Aqua(1, 1), C.Current) << What;
        EXPECT_EQ(Aqua(2, 1), C.Other) << What;
        EXPECT_FALSE(Aqua(0, 0) || Aqua(1, 0) || Aqua(2, 0)) << What;
        if (C.Caption && C.Current && C.Other)
            Keep(*Pic,
                 GetParam() == dkMemory ? "inspector_alternating_memory" : "inspector_alternating_sqlite");
    }
}

TEST_P(InspectorRecords, TheBackgroundPictureShowsUnderDataCellsAndTintedUnderTheActiveRecord) {
    TInspectorForm F(false, 360, 120);
    TDataSet* DS = MakeTable(&F.Form, GetParam(), "pictured", {"one", "two", "three"});
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.Insp->SetDataColumns(2);
    F.Insp->SetDataSource(Source);
    auto Back = NewCanvasBitmap(8, 8, clFuchsia);
    TPicture P;
    P.SetGraphic(Back.get());
    F.Insp->PaintOptions()->SetBackgroundBitmap(&P);
    F.Insp->PaintOptions()->SetActiveRecordColor(clRed);
    F.Insp->PaintOptions()->SetBackgroundOptions(TdaBackgroundOptions{coFillDataCells, coBlendActiveRecord});
    F.Other->SetFocus();
    F.Insp->Invalidate();
    ProcessMessages();
    auto Pic = GrabControl(F.Insp);
    Keep(*Pic, GetParam() == dkMemory ? "inspector_picture_memory" : "inspector_picture_sqlite");
    const int Edge = F.Insp->ClientToScreen(TPoint{0, 0}).X - F.Form.ClientToScreen(TPoint{0, 0}).X;
    auto At = [&](int Col, int Row) {
        const TRect R = F.Insp->CellRect(Col, Row);
        return RgbOf(*Pic, Edge + R.Right - 5, Edge + R.Top + 3);
    };
    EXPECT_EQ(At(2, 1), ColorToRGB(clFuchsia)) << "another record's cell shows the picture";
    EXPECT_NE(At(1, 1), ColorToRGB(clFuchsia)) << "the active record's cell shows it tinted";
    EXPECT_NE(At(1, 1), ColorToRGB(clRed)) << "tinted, not filled";
    EXPECT_NE(At(1, 1), ColorToRGB(clWindow));
}

// With a background picture blended into the fixed row, the indicator row shows the picture
// tinted in its colour instead of a plain fill of that colour.
TEST(InspectorIndicatorRow, ABlendedBackgroundPictureShowsInTheIndicatorRow) {
    auto Centre = [](bool Picture) {
        TInspectorForm F(true, 284, 160);
        F.Insp->IndicatorRow()->SetEnabled(true);
        F.Insp->IndicatorRow()->SetColor(clYellow);
        auto Back = NewCanvasBitmap(8, 8, clFuchsia);
        TPicture P;
        P.SetGraphic(Back.get());
        if (Picture) {
            F.Insp->PaintOptions()->SetBackgroundBitmap(&P);
            F.Insp->PaintOptions()->SetBackgroundOptions(TdaBackgroundOptions{coBlendFixedRow});
        }
        F.Other->SetFocus();
        F.Insp->Invalidate();
        ProcessMessages();
        auto Pic = GrabControl(F.Insp);
        const int Edge = F.Insp->ClientToScreen(TPoint{0, 0}).X - F.Form.ClientToScreen(TPoint{0, 0}).X;
        const TRect R = F.Insp->CellRect(1, 0);
        return RgbOf(*Pic, Edge + R.Right - 8, Edge + R.Top + R.Height() / 2 - 3);
    };
    EXPECT_EQ(Centre(false), ColorToRGB(clYellow));
    const TColor Tinted = Centre(true);
    EXPECT_NE(Tinted, ColorToRGB(clYellow)) << "the picture, not the plain fill";
    EXPECT_NE(Tinted, ColorToRGB(clWindow));
}
