#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/IntlTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "platform/base/ScopeGuard.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Imm.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Questions.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/SynthInput.h"
#include "support/GraphicsTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>

namespace {

// A grid that keeps its selected records in a bookmark list, the way a published grid does.
class TSelectingGrid : public TdaCustomDBGrid {
    DECLARE_CLASS(TSelectingGrid, TdaCustomDBGrid)
public:
    explicit TSelectingGrid(TComponent* AOwner) : TdaCustomDBGrid(AOwner), Bookmarks(this) {}
    TdaBookmarkList Bookmarks;
    using TdaCustomDBGrid::NextRow;
    bool IsSelected() override { return Bookmarks.CurrentRowSelected(); }
    bool IsBufferRecordSelected(int Row) override {
        TActiveRecordScope Scope(*DataLink(), Row);
        return Bookmarks.CurrentRowSelected();
    }
    void SelectRecord() override { Bookmarks.SetCurrentRowSelected(true); }
    void UnselectRecord() override { Bookmarks.SetCurrentRowSelected(false); }
    void UnselectAll() override { Bookmarks.Clear(); }
    void UsePicker(TdaDBCustomDateTimePicker* Picker) { FDateTimePicker = Picker; }

protected:
    void LinkActive(bool Value) override {
        TdaCustomDBGrid::LinkActive(Value);
        Bookmarks.LinkActive(Value);
    }
};

struct TGridFixture {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TSelectingGrid* Grid = new TSelectingGrid(&Form);

    explicit TGridFixture(int Records = 30, bool Attach = true) {
        Form.SetBounds(0, 0, 460, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 260);
        FillMem(DS, Records);
        Source->SetDataSet(DS);
        Form.Show();
        Grid->HandleNeeded();
        if (Attach) Grid->SetDataSource(Source);
        Grid->SetFocus();
        ProcessMessages();
    }
    TField* F(const char16_t* Name) { return DS->FieldByName(Name); }
    // Makes the grid as high as its whole rows and half a row more, below the last.
    void ShowHalfARowBelowTheLast() {
        const int Pitch = Grid->CellRect(1, 2).Top - Grid->CellRect(1, 1).Top;
        const int Spare = (Grid->ClientHeight() - Grid->CellRect(1, 1).Top) % Pitch;
        Grid->SetHeight(Grid->Height() - Spare + Pitch / 2);
    }
    TPoint CellCenter(int Col, int Row) {
        const TRect R = Grid->CellRect(Col, Row);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // Characters typed at whatever has the focus, the grid or its editor.
    void Type(const String& Text) {
        for (Char C : Text) {
            TWinControl* Target = Grid;
            if (Grid->InplaceEditor() && Grid->InplaceEditor()->Focused()) Target = Grid->InplaceEditor();
            CharMessages(Target, String(1, C));
        }
    }
    // A client point of the grid in a grab of the whole control (its border included).
    TPoint InGrab(int X, int Y) {
        const TPoint C = Grid->ClientOrigin(), F = Form.ClientOrigin();
        return TPoint{X + C.X - F.X - Grid->Left(), Y + C.Y - F.Y - Grid->Top()};
    }
    TColor GrabPixel(TBitmap& B, int X, int Y) {
        const TPoint P = InGrab(X, Y);
        return PixelOf(B, P.X, P.Y);
    }
    void Key(Word K, TShiftState Shift = {}) {
        TWinControl* Target = Grid;
        if (Grid->InplaceEditor() && Grid->InplaceEditor()->Focused()) Target = Grid->InplaceEditor();
        KeyMessages(Target, K, Shift);
    }
};

void AddOption(TdaCustomDBGrid* Grid, TdaDBGridOption O) {
    TdaDBGridOptions Options = Grid->Options();
    Options.Include(O);
    Grid->SetOptions(Options);
}

} // namespace

// ---- Field map and layout ------------------------------------------------------------------------

TEST(GridLayout, InactiveLinkShowsOneTitleRowAndOneEmptyRow) {
    TGridFixture Fx(5, false);
    EXPECT_EQ(Fx.Grid->RowCount(), 2);
    EXPECT_EQ(Fx.Grid->ColCount(), 2); // the indicator and one column
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->Add(u"NAME\t10\tName\tF");
    Fx.Grid->Selected()->Add(u"GONE\t5\tGone\tF");
    Fx.Grid->LayoutChanged();
    EXPECT_EQ(Fx.Grid->ColCount(), 3);
    EXPECT_EQ(Fx.Grid->Selected()->Count(), 2); // an inactive link keeps lines it cannot map
    Fx.Grid->SetDataSource(Fx.Source);
    EXPECT_EQ(Fx.Grid->Selected()->Count(), 1) << "a line for a field the dataset lacks goes";
    EXPECT_EQ(Fx.Grid->FieldCount(), 1);
    EXPECT_EQ(Fx.Grid->FieldName(1), u"NAME");
}

TEST(GridLayout, VisibleFieldsBecomeColumnsWithWidthsFromTheirDisplayWidth) {
    TGridFixture Fx(5);
    Fx.F(u"CITY")->SetVisible(false);
    Fx.Grid->LayoutChanged();
    ASSERT_EQ(Fx.Grid->FieldCount(), 2);
    EXPECT_EQ(Fx.Grid->ColCount(), 3);
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Fx.Grid->Font());
    const int W0 = B.Canvas()->TextWidth(u"0");
    EXPECT_EQ(Fx.Grid->ColWidths(2), W0 * 40 + 4); // NAME: forty characters
    EXPECT_EQ(Fx.Grid->ColWidths(0), 11);          // the indicator
    EXPECT_EQ(Fx.Grid->RowCount(), 6);             // titles and five records
    // The title's own width wins over a narrow field.
    B.Canvas()->Font()->Assign(Fx.Grid->TitleFont());
    Fx.F(u"ID")->SetDisplayLabel(u"A rather long title");
    Fx.F(u"ID")->SetDisplayWidth(1);
    Fx.Grid->LayoutChanged();
    EXPECT_EQ(Fx.Grid->ColWidths(1), B.Canvas()->TextWidth(u"A rather long title") + 4);
}

TEST(GridLayout, ASingleColumnWithoutTheIndicatorHasNoFixedColumn) {
    TGridFixture Fx(5);
    Fx.F(u"NAME")->SetVisible(false);
    Fx.F(u"CITY")->SetVisible(false);
    TdaDBGridOptions O = Fx.Grid->Options();
    O.Exclude(dgIndicator);
    Fx.Grid->SetOptions(O);
    EXPECT_EQ(Fx.Grid->ColCount(), 1);
    EXPECT_EQ(Fx.Grid->FixedCols(), 0);
    EXPECT_EQ(Fx.Grid->FieldName(0), u"ID");
}

TEST(GridLayout, SettersIgnoreValuesOutOfRange) {
    TGridFixture Fx(3);
    Fx.Grid->SetTitleLines(2);
    for (int V : {0, -1})
        Fx.Grid->SetTitleLines(V);
    EXPECT_EQ(Fx.Grid->TitleLines(), 2);
    Fx.Grid->SetRowHeightPercent(0);
    EXPECT_EQ(Fx.Grid->RowHeightPercent(), 100);
    Fx.Grid->SetFooterHeight(-5);
    EXPECT_EQ(Fx.Grid->FooterHeight(), 0);
    Fx.Grid->SetIndicatorColor(icYellow);
    EXPECT_EQ(Fx.Grid->IndicatorIconColor(), TColor(65535));
    const int Normal = Fx.Grid->DefaultRowHeight();
    Fx.Grid->SetRowHeightPercent(200);
    EXPECT_EQ(Fx.Grid->DefaultRowHeight(), Normal * 2);
}

TEST(GridLayout, AFontChangeLaysTheRowsOutAgain) {
    TGridFixture Fx(3);
    const int Small = Fx.Grid->DefaultRowHeight();
    const int SmallTitle = Fx.Grid->RowHeights(0);
    // The grid's own font: its rows grow as a forced layout makes them.
    Fx.Grid->Font()->SetSize(18);
    const int Big = Fx.Grid->DefaultRowHeight();
    EXPECT_GT(Big, Small);
    Fx.Grid->LayoutChanged();
    EXPECT_EQ(Fx.Grid->DefaultRowHeight(), Big);
    EXPECT_EQ(Fx.Grid->TitleFont()->Size(), 8) << "the titles keep a font of their own";

    // The form's font, followed through ParentFont: rows and titles take it.
    TGridFixture Fp(3);
    ASSERT_TRUE(Fp.Grid->ParentFont());
    Fp.Form.Font()->SetSize(18);
    EXPECT_EQ(Fp.Grid->Font()->Size(), 18);
    EXPECT_EQ(Fp.Grid->DefaultRowHeight(), Big);
    EXPECT_EQ(Fp.Grid->TitleFont()->Size(), 18);
    EXPECT_GT(Fp.Grid->RowHeights(0), SmallTitle);
    EXPECT_TRUE(Fp.Grid->ParentFont()) << "following the parent is no choice of a font of its own";
}

TEST(GridLayout, TheLinkTellsWhetherTheDatasetMadeItsOwnFields) {
    TGridFixture Fx(2, false);
    EXPECT_TRUE(Fx.Grid->DataLink()->GetDefaultFields()) << "no dataset";
    Fx.Grid->SetDataSource(Fx.Source);
    EXPECT_TRUE(Fx.Grid->DataLink()->GetDefaultFields());
    // Fields the program made itself are no default fields.
    TMemDataSet* DS = new TMemDataSet(&Fx.Form);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    auto* Name = new TStringField(&Fx.Form);
    Name->SetFieldName(u"NAME");
    Name->SetSize(20);
    Name->SetDataSet(DS);
    DS->Open();
    Fx.Source->SetDataSet(DS);
    EXPECT_FALSE(Fx.Grid->DataLink()->GetDefaultFields());
}

TEST(GridLayout, FieldMapRefusesUnknownFieldsAndStopsAtItsLimit) {
    TGridFixture Fx(1);
    TdaGridDataLink* Link = Fx.Grid->DataLink();
    Link->ClearMapping();
    EXPECT_FALSE(Link->AddMapping(u"NOPE"));
    EXPECT_EQ(Link->FieldCount(), 0);
    for (int I = 0; I < TdaGridDataLink::MaxMapSize; ++I)
        ASSERT_TRUE(Link->AddMapping(u"ID"));
    EXPECT_EQ(Link->FieldMapSize(), TdaGridDataLink::MaxMapSize);
    EXPECT_EQ(ThrownMessage<EInvalidGridOperation>([&] { Link->AddMapping(u"ID"); }),
              u"Grid requested to display more than 256 columns");
    EXPECT_EQ(Link->FieldCount(), TdaGridDataLink::MaxMapSize);
}

// ---- Selected list and columns -----------------------------------------------------------------

TEST(GridColumns, SelectedEntriesAreEditedPartByPart) {
    TGridFixture Fx(2);
    TStrings* L = Fx.Grid->Selected();
    struct TCase {
        int Attribute;
        const char16_t* Value;
        const char16_t* Line;
    } Cases[] = {
        {1, u"12", u"NAME\t12\tName"},  {2, u"Who", u"NAME\t12\tWho\tF"},
        {3, u"T", u"NAME\t12\tWho\tT"}, {4, u"Grp", u"NAME\t12\tWho\tT\tGrp"},
        {4, u"", u"NAME\t12\tWho\tT"},
    };
    L->Add(u"NAME\t10\tName");
    for (const TCase& C : Cases) {
        daEditSelectedEntry(Fx.Grid, L, u"name", -1, C.Attribute, C.Value);
        if (C.Attribute == 1) {
            EXPECT_EQ(L->Strings(0), u"NAME\t12\tName\tF");
            continue;
        }
        EXPECT_EQ(L->Strings(0), C.Line) << C.Attribute;
    }
    String S;
    EXPECT_TRUE(daReadSelectedEntry(L, u"NAME", 3, S));
    EXPECT_EQ(S, u"T");
    EXPECT_FALSE(daReadSelectedEntry(L, u"ID", 0, S));
    daEditSelectedEntry(Fx.Grid, L, u"NAME", -1, 6, u"F");
    EXPECT_EQ(L->Count(), 0);
}

TEST(GridColumns, LookupsHiddenColumnsAndTheDummy) {
    TGridFixture Fx(3, false);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"ID\t4\tNumber\tF\nNAME\t10\tName\tF\n");
    Fx.Grid->SetDataSource(Fx.Source);
    TdaColumn* Name = Fx.Grid->ColumnByName(u"name");
    ASSERT_EQ(Name->FieldName(), u"NAME");
    TdaColumn* Dummy = Fx.Grid->ColumnByName(u"nothing");
    EXPECT_EQ(Dummy, Fx.Grid->DummyColumn());
    Dummy->SetDisplayLabel(u"X");
    Dummy->SetReadOnly(true);
    EXPECT_EQ(Dummy->DisplayLabel(), u"");
    EXPECT_FALSE(Dummy->ReadOnly());
    // Hidden and shown again: the remembered title and width come back.
    Name->SetDisplayLabel(u"Customer");
    Name->SetVisible(false);
    EXPECT_EQ(Fx.Grid->Selected()->Count(), 1);
    EXPECT_EQ(Fx.Grid->FieldCount(), 1);
    TdaColumn* Hidden = Fx.Grid->ColumnByName(u"NAME");
    Hidden->SetVisible(true);
    EXPECT_EQ(Fx.Grid->Selected()->Strings(1), u"NAME\t10\tCustomer\tF");
    EXPECT_EQ(Fx.Grid->FieldCount(), 2);
}

TEST(GridColumns, GroupHeaderSpansAdjacentColumnsOfTheExactSameGroup) {
    TGridFixture Fx(2, false);
    auto* Four = new TMemDataSet(&Fx.Form);
    for (const char16_t* N : {u"A", u"B", u"C", u"D"})
        Four->FieldDefs().Add(N, ftInteger);
    Four->Open();
    Fx.Source->SetDataSet(Four);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"A\t4\tA\tF\tTotals\nB\t4\tB\tF\tTotals\nC\t4\tC\tF\tTotals\n"
                                 u"D\t4\tD\tF\ttotals\n");
    Fx.Grid->SetDataSource(Fx.Source);
    TRect R;
    int EndCol, StartCol;
    Fx.Grid->GroupNameCellRect(2, 0, R, false, EndCol, StartCol);
    EXPECT_EQ(StartCol, 1);
    EXPECT_EQ(EndCol, 3);
    const TRect Title = Fx.Grid->CellRect(1, 0);
    EXPECT_EQ(R.Left, Title.Left);
    EXPECT_EQ(R.Top, Title.Top);
    EXPECT_EQ(R.Bottom, Title.Top + Title.Height() / 2);
    // The title of a grouped column keeps only the lower half.
    TRect Own;
    Fx.Grid->TitleCellRect(1, 0, Own, false);
    EXPECT_EQ(Own.Top, Title.Top + Title.Height() / 2);
}

// ---- Selected records --------------------------------------------------------------------------

TEST(GridBookmarks, ListStaysSortedAndFindsWithBinarySearch) {
    TGridFixture Fx(10);
    TdaBookmarkList& L = Fx.Grid->Bookmarks;
    for (int RecNo : {7, 2, 9, 4}) {
        Fx.DS->SetRecNo(RecNo);
        L.SetCurrentRowSelected(true);
    }
    ASSERT_EQ(L.Count(), 4);
    for (int I = 1; I < L.Count(); ++I)
        EXPECT_LT(Fx.DS->CompareBookmarks(L[I - 1], L[I]), 0);
    Fx.DS->SetRecNo(5);
    const TBookmark Five = Fx.DS->GetBookmark();
    int Index = -1;
    EXPECT_FALSE(L.Find(Five, Index));
    EXPECT_EQ(Index, 2); // between 4 and 7
    EXPECT_EQ(L.IndexOf(Five), -1);
    Fx.DS->SetRecNo(9);
    EXPECT_TRUE(L.CurrentRowSelected());
    L.SetCurrentRowSelected(true); // unchanged: nothing added
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(ThrownMessage<EListError>([&] { L.DeleteSelection(4); }), u"List index out of bounds (4)");
}

TEST(GridBookmarks, RefreshDropsRecordsDeletedElsewhereAndDeleteRemovesSelected) {
    TGridFixture Fx(6);
    TdaBookmarkList& L = Fx.Grid->Bookmarks;
    for (int RecNo : {2, 3}) {
        Fx.DS->SetRecNo(RecNo);
        L.SetCurrentRowSelected(true);
    }
    EXPECT_FALSE(L.Refresh());
    Fx.DS->SetRecNo(2);
    Fx.DS->Delete();
    Fx.DS->SetRecNo(2); // formerly 3
    Fx.DS->Delete();
    EXPECT_TRUE(L.Refresh());
    EXPECT_EQ(L.Count(), 0);
    for (int RecNo : {1, 4}) {
        Fx.DS->SetRecNo(RecNo);
        L.SetCurrentRowSelected(true);
    }
    L.Delete();
    EXPECT_EQ(Fx.DS->RecordCount(), 2);
    EXPECT_FALSE(Fx.DS->ControlsDisabled());
    Fx.DS->Close();
    Fx.Grid->SetDataSource(nullptr);
    EXPECT_EQ(ThrownMessage<EInvalidGridOperation>([&] { L.CurrentRowSelected(); }),
              u"Cannot perform this operation on a closed dataset");
}

TEST(GridBookmarks, CtrlClickTogglesAndAutoUnselectKeepsOne) {
    TGridFixture Fx(8);
    AddOption(Fx.Grid, dgMultiSelect);
    ClickMessages(Fx.Grid, Fx.CellCenter(1, 2), mbLeft, {ssCtrl});
    ClickMessages(Fx.Grid, Fx.CellCenter(1, 4), mbLeft, {ssCtrl});
    EXPECT_EQ(Fx.Grid->Bookmarks.Count(), 2);
    ClickMessages(Fx.Grid, Fx.CellCenter(1, 2), mbLeft, {ssCtrl});
    EXPECT_EQ(Fx.Grid->Bookmarks.Count(), 1);
    Fx.Grid->SetMultiSelectOptions({msoAutoUnselect, msoShiftSelect});
    ClickMessages(Fx.Grid, Fx.CellCenter(1, 3), mbLeft);
    ASSERT_EQ(Fx.Grid->Bookmarks.Count(), 1);
    EXPECT_EQ(Fx.DS->RecNo(), 3);
    EXPECT_TRUE(Fx.Grid->Bookmarks.CurrentRowSelected());
    EXPECT_TRUE(Fx.Grid->ShiftSelectMode);
}

// ---- Record tracking and scrolling -------------------------------------------------------------

TEST(GridRecords, TheDatasetBuffersOneScreenAndTheCurrentRowFollowsIt) {
    TGridFixture Fx(100);
    const int Visible = Fx.Grid->VisibleRowCount();
    ASSERT_GT(Visible, 3);
    EXPECT_EQ(Fx.DS->BufferCount(), Visible);
    EXPECT_EQ(Fx.Grid->RowCount(), Visible + 1);
    Fx.DS->MoveBy(3);
    EXPECT_EQ(Fx.Grid->Row(), 4);
    Fx.Key(VK_NEXT);
    EXPECT_EQ(Fx.DS->RecNo(), 4 + Visible);
    EXPECT_EQ(Fx.Grid->Row(), Visible); // the last visible row
    Fx.Key(VK_HOME, {ssCtrl});
    EXPECT_EQ(Fx.DS->RecNo(), 1);
    EXPECT_EQ(Fx.Grid->Row(), 1);
    Fx.Key(VK_END, {ssCtrl});
    EXPECT_EQ(Fx.DS->RecNo(), 100);
    TScrollInfo I;
    I.fMask = SIF_ALL;
    GetScrollInfo(Fx.Grid->WindowHandle(), SB_VERT, I);
    EXPECT_EQ(I.nMin, 1);
    EXPECT_EQ(I.nPos, 100);
    EXPECT_EQ(int(I.nPage), Visible);
    EXPECT_EQ(I.nMax, 100 + Visible - 1);
}

TEST(GridRecords, FastRecordScrollingRepaintsOnlyWhatTheMovedRowsUncover) {
    TGridFixture Fx(100);
    // Without the scroll bar, whose thumb is painted again at each move from the window's top.
    Fx.Grid->SetShowVertScrollBar(false);
    ProcessMessages();
    const int Visible = Fx.Grid->VisibleRowCount();
    ASSERT_GT(Visible, 5);
    // The part of the window each paint is asked for, seen from the cells it draws.
    int PaintTop = -1;
    Fx.Grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        const TRect Clip = Fx.Grid->Canvas()->ClipRect();
        if (PaintTop < 0 || Clip.Top < PaintTop) PaintTop = Clip.Top;
    };
    const int DataTop = Fx.Grid->CellRect(1, 1).Top;
    const int LastRowTop = Fx.Grid->CellRect(1, Visible).Top;
    Fx.DS->MoveBy(Visible - 1); // on the last visible row: each Next scrolls by one record
    ASSERT_TRUE(WaitUntil([&] { return Fx.Grid->Row() == Visible; }));
    ProcessMessagesFor(50);
    struct {
        bool Fast;
        bool Background;
    } Cases[] = {{true, false}, {false, false}, {true, true}};
    for (auto [Fast, Background] : Cases) {
        SCOPED_TRACE(testing::Message() << "fast " << Fast << ", background " << Background);
        Fx.Grid->PaintOptions()->FastRecordScrolling = Fast;
        if (Background) {
            auto Back = NewCanvasBitmap(8, 8, clTeal);
            TPicture P;
            P.SetGraphic(Back.get());
            Fx.Grid->PaintOptions()->SetBackgroundBitmap(&P);
            Fx.Grid->PaintOptions()->SetBackgroundOptions(TdaBackgroundOptions{coFillDataCells});
        }
        ProcessMessagesFor(50);
        const int Before = Fx.DS->RecNo();
        PaintTop = -1;
        Fx.DS->Next();
        ASSERT_TRUE(WaitUntil([&] { return PaintTop >= 0; }));
        EXPECT_EQ(Fx.DS->RecNo(), Before + 1);
        EXPECT_EQ(Fx.Grid->Row(), Visible);
        if (Fast && !Background)
            // The uncovered last row and the row the highlight left, moved up with its record.
            EXPECT_GE(PaintTop, LastRowTop - Fx.Grid->DefaultRowHeight() - 1);
        else
            EXPECT_LE(PaintTop, DataTop);
        // Whatever was painted, every row shows its own record.
        for (int Row = 1; Row <= Visible; ++Row) {
            TActiveRecordScope Scope(*Fx.Grid->DataLink(), Row - 1);
            EXPECT_EQ(Fx.DS->FieldByName(u"ID")->AsInteger(), Before + 1 - Visible + Row);
        }
    }
}

// With part of a row showing below the last whole one, a short scroll either way leaves the
// picture a full repaint draws: the row that becomes or stops being the last whole one, whose
// cells draw the line it shares with that part, is drawn again where it stands.
TEST(GridRecords, AShortScrollAboveAPartRowLeavesThePictureOfAFullRepaint) {
    TGridFixture Fx(60);
    Fx.ShowHalfARowBelowTheLast();
    ASSERT_TRUE(Fx.Grid->PaintOptions()->FastRecordScrolling);
    ProcessMessages();
    const int Visible = Fx.Grid->VisibleRowCount();
    Fx.DS->MoveBy(Visible + 20);
    Fx.DS->MoveBy(1 - Visible); // on the first row
    ProcessMessages();
    ASSERT_EQ(Fx.Grid->Row(), 1);
    for (const int By : {-2, -1, Visible - 1, 2, 1}) {
        Fx.DS->MoveBy(By);
        EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, "by " + std::to_string(By))) << "by " << By;
    }
}

// The grid's paging (rows' pixels moved by a short scroll and only what they uncover painted,
// or the page painted again) against a plain list of the records: random moves, edits,
// insertions and deletions, fast scrolling on and off, half a row showing below the last; after
// each, every row shows its own record and the picture is what a full repaint draws.
TEST(GridRecords, RandomMovesAndChangesShowWhatAPlainListOfRecordsShows) {
    for (unsigned Seed = 1; Seed <= 6; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return N > 0 ? int(Random() % unsigned(N)) : 0; };
        TGridFixture Fx(60);
        Fx.ShowHalfARowBelowTheLast();
        ProcessMessages();
        const int Visible = Fx.Grid->VisibleRowCount();
        ASSERT_GT(Visible, 5);
        // The records' names in the dataset's order; the current one.
        std::vector<String> Model;
        for (int I = 1; I <= 60; ++I)
            Model.push_back(u"name" + IntToStr(I));
        int Current = 0, Made = 0;
        for (int Step = 0; Step < 60; ++Step) {
            const int Count = int(Model.size());
            std::string What;
            switch (Pick(9)) {
            case 0:
            case 1: {
                const int By = Pick(3) ? Pick(5) - 2 : Pick(3 * Visible) - Visible - Visible / 2;
                What = "move by " + std::to_string(By);
                Fx.DS->MoveBy(By);
                Current = std::clamp(Current + By, 0, Count - 1);
                break;
            }
            case 2:
                What = Pick(2) ? "first" : "last";
                if (What == "first") {
                    Fx.DS->First();
                    Current = 0;
                } else {
                    Fx.DS->Last();
                    Current = Count - 1;
                }
                break;
            case 3:
                Current = Pick(Count);
                What = "record " + std::to_string(Current + 1);
                Fx.DS->SetRecNo(Current + 1);
                break;
            case 4:
                What = "edit";
                Model[size_t(Current)] = u"edited" + IntToStr(++Made);
                Fx.DS->Edit();
                Fx.F(u"NAME")->SetAsString(Model[size_t(Current)]);
                Fx.DS->Post();
                break;
            case 5:
                What = "insert";
                Model.insert(Model.begin() + Current, u"new" + IntToStr(++Made));
                Fx.DS->Insert();
                Fx.F(u"ID")->SetAsInteger(1000 + Made);
                Fx.F(u"NAME")->SetAsString(Model[size_t(Current)]);
                Fx.DS->Post();
                break;
            case 6:
                What = "delete";
                if (Count < 10) break;
                Model.erase(Model.begin() + Current);
                Current = std::min(Current, int(Model.size()) - 1);
                Fx.DS->Delete();
                break;
            default:
                What = "fast scrolling";
                Fx.Grid->PaintOptions()->FastRecordScrolling = Pick(2);
                break;
            }
            const std::string At =
                "seed " + std::to_string(Seed) + ", step " + std::to_string(Step) + ": " + What;
            ASSERT_EQ(StringToUtf8(Fx.F(u"NAME")->AsString()), StringToUtf8(Model[size_t(Current)])) << At;
            const int Active = Fx.Grid->DataLink()->ActiveRecord();
            for (int Row = 0; Row < Fx.Grid->DataLink()->RecordCount(); ++Row) {
                TActiveRecordScope Scope(*Fx.Grid->DataLink(), Row);
                ASSERT_EQ(StringToUtf8(Fx.F(u"NAME")->AsString()),
                          StringToUtf8(Model[size_t(Current - Active + Row)]))
                    << At << ", row " << Row;
            }
            ASSERT_TRUE(SameAsAFullRepaint(Fx.Grid, "step")) << At;
        }
    }
}

TEST(GridRecords, EveryMoveLeavesThePictureOfAFullRepaintAndAPaintDrawsOnlyItsRows) {
    TGridFixture Fx(200);
    // Below the last whole row, half a row shows: what lies there is no record's.
    Fx.ShowHalfARowBelowTheLast();
    ProcessMessages();
    const int Visible = Fx.Grid->VisibleRowCount();
    ASSERT_GT(Visible, 5);
    struct {
        const char* Name;
        std::function<void()> Move;
    } Moves[] = {{"next", [&] { Fx.DS->Next(); }},
                 {"a page down", [&] { Fx.DS->MoveBy(Visible); }},
                 {"a page down from the last row", [&] { Fx.DS->MoveBy(Visible); }},
                 {"past the window", [&] { Fx.DS->MoveBy(Visible + 3); }},
                 {"a row back", [&] { Fx.DS->Prior(); }},
                 {"a page back", [&] { Fx.DS->MoveBy(-Visible); }},
                 {"a page back from the first row", [&] { Fx.DS->MoveBy(-Visible); }},
                 {"the last", [&] { Fx.DS->Last(); }},
                 {"the first", [&] { Fx.DS->First(); }}};
    for (const auto& M : Moves) {
        SCOPED_TRACE(M.Name);
        M.Move();
        EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, M.Name));
    }
    // A row painted again draws its own cells and no others.
    std::vector<int> Tops;
    Fx.Grid->OnDrawDataCell = [&](TObject*, const TRect& R, TField*, TGridDrawState) {
        Tops.push_back(R.Top);
    };
    TRect Row = Fx.Grid->CellRect(1, 3);
    Row.Left = 0;
    Row.Right = Fx.Grid->ClientWidth();
    InvalidateRect(Fx.Grid->WindowHandle(), &Row, false);
    UpdateWindow(Fx.Grid->WindowHandle());
    ASSERT_FALSE(Tops.empty());
    for (int Top : Tops)
        EXPECT_EQ(Top, Row.Top);
}

// At the end of the dataset Down appends; but a record that a new order put below the current one
// (the end still reported) is simply the next row.
TEST(GridRecords, DownAtTheEndMovesToARecordANewOrderPutBelow) {
    TGridFixture Fx(6);
    Fx.DS->Last();
    ASSERT_EQ(Fx.F(u"ID")->AsInteger(), 6);
    Fx.DS->SetIndexFieldNames(u"CITY;ID"); // Bergen 2, 4, 6, then Oslo 1, 3, 5
    ASSERT_TRUE(Fx.DS->Eof());
    Fx.Key(VK_DOWN);
    EXPECT_EQ(Fx.F(u"ID")->AsInteger(), 1);
    EXPECT_EQ(Fx.DS->State(), dsBrowse) << "nothing appended";
    EXPECT_EQ(Fx.DS->RecordCount(), 6);
}

// A column chosen beyond the right edge scrolls the grid sideways; what shows then is what a
// full repaint draws, the line at the fixed columns' edge included.
TEST(GridRecords, AColumnChosenOutOfSightScrollsAndLeavesTheFullPicture) {
    TGridFixture Fx(8);
    for (int C = 1; C < Fx.Grid->ColCount(); ++C)
        Fx.Grid->SetColWidths(C, 200);
    ProcessMessages();
    const int Left = Fx.Grid->LeftCol();
    Fx.Grid->SelectColumn(Fx.Grid->FieldCount() - 1);
    ProcessMessages();
    ASSERT_NE(Fx.Grid->LeftCol(), Left);
    EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, "scrolled to the last column"));
    Fx.Grid->SelectColumn(0);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->LeftCol(), Left);
    EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, "back to the first"));
}

TEST(GridRecords, ScrollMessagesMoveTheDataset) {
    TGridFixture Fx(50);
    const int Visible = Fx.Grid->VisibleRowCount();
    struct TCase {
        int Code;
        int Expected;
    } Cases[] = {{SB_LINEDOWN, 2}, {SB_PAGEDOWN, 2 + Visible}, {SB_LINEUP, 1 + Visible},
                 {SB_BOTTOM, 50},  {SB_PAGEUP, 50 - Visible},  {SB_TOP, 1}};
    for (const TCase& C : Cases) {
        Fx.Grid->Perform(WM_VSCROLL, WPARAM(C.Code), 0);
        EXPECT_EQ(Fx.DS->RecNo(), C.Expected) << C.Code;
    }
}

// The scroll bar's arrow moves through the records and stops at the last: it never appends, as
// the Down key does; an untouched new record at the end stays, one above the end goes.
TEST(GridRecords, TheScrollBarsArrowNeverAppends) {
    TGridFixture Fx(3);
    Fx.DS->Last();
    Fx.Grid->Perform(WM_VSCROLL, WPARAM(SB_LINEDOWN), 0);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.DS->RecordCount(), 3);
    EXPECT_EQ(Fx.DS->RecNo(), 3);
    Fx.DS->Append();
    Fx.Grid->Perform(WM_VSCROLL, WPARAM(SB_LINEDOWN), 0);
    EXPECT_EQ(Fx.DS->State(), dsInsert) << "at the end nothing happens";
    Fx.DS->Cancel();
    Fx.DS->First();
    Fx.DS->Insert();
    Fx.Grid->Perform(WM_VSCROLL, WPARAM(SB_LINEDOWN), 0);
    EXPECT_EQ(Fx.DS->State(), dsBrowse) << "an untouched inserted record goes";
    EXPECT_EQ(Fx.DS->RecordCount(), 3);
}

namespace {

// A detail dataset that names its master the way the library's datasets do.
class TDetailDataSet : public TMemDataSet {
    DECLARE_CLASS(TDetailDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TDataSource* Master = nullptr;

private:
    static void Published(TPublisher<TDetailDataSet>& P) {
        P.Property(u"MasterSource", [](TDetailDataSet* D) { return D->Master; });
    }
};

} // namespace

// A detail grid's footer is brought up to date when its master moved to another record.
TEST(GridRecords, AFooterFollowsTheMastersRecord) {
    TForm Form(nullptr);
    auto* Masters = new TMemDataSet(&Form);
    FillMem(Masters, 3);
    auto* MasterSource = new TDataSource(&Form);
    MasterSource->SetDataSet(Masters);
    auto* Details = new TDetailDataSet(&Form);
    FillMem(Details, 4);
    Details->Master = MasterSource;
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(Details);
    auto* Grid = new TdaCustomDBGrid(&Form);
    Form.SetBounds(0, 0, 400, 300);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 260);
    Form.Show();
    Grid->HandleNeeded();
    int Footers = 0;
    Grid->OnUpdateFooter = [&](TObject*) { ++Footers; };
    Grid->SetDataSource(Source);
    ProcessMessages();
    // The detail's controls hear of a change of its data.
    const auto Changed = [&] {
        Details->DisableControls();
        Details->EnableControls();
    };
    // Once the link is active, the first change owes a footer, the next one notes the master.
    Changed();
    Changed();
    const int Settled = Footers;
    Changed();
    EXPECT_EQ(Footers, Settled) << "the same master record owes nothing";
    Masters->Next();
    Changed();
    EXPECT_EQ(Footers, Settled + 1) << "another master record";
    Changed();
    EXPECT_EQ(Footers, Settled + 1);
}

// In a grouped grid that selects whole rows, moving to another record leaves the picture a full
// repaint draws.
TEST(GridRecords, AGroupedRowSelectGridMovesWithoutLeavingAMark) {
    TGridFixture Fx(12);
    Fx.DS->SetIndexFieldNames(u"CITY;ID"); // the cities' cells run together
    Fx.DS->First();
    AddOption(Fx.Grid, dgRowSelect);
    Fx.Grid->SetGroupFieldName(u"ID");
    ProcessMessages();
    for (int I = 0; I < 4; ++I) {
        Fx.DS->Next();
        EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, "down " + std::to_string(I)));
    }
    Fx.DS->Prior();
    EXPECT_TRUE(SameAsAFullRepaint(Fx.Grid, "up"));
}

TEST(GridRecords, AGridOverTheSQLiteDatasetShowsItsRecords) {
    TTempFolder Dir;
    ASSERT_EQ(
        std::system(("sqlite3 '" + Dir.Sys("g.sqlite") + "' 'CREATE TABLE t (ID INTEGER, NAME VARCHAR(20));'")
                        .c_str()),
        0);
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Dir / "g.sqlite");
    DS->SetTableName(u"t");
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaCustomDBGrid(&Form);
    Form.SetBounds(0, 0, 400, 300);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 260);
    Form.Show();
    Grid->HandleNeeded();
    Grid->SetDataSource(Source);
    DS->Open();
    for (int I = 1; I <= 40; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"row" + IntToStr(I));
        DS->Post();
    }
    DS->First();
    EXPECT_EQ(Grid->FieldCount(), 2);
    EXPECT_EQ(DS->BufferCount(), Grid->VisibleRowCount());
    DS->MoveBy(25);
    EXPECT_EQ(Grid->Row(), Grid->VisibleRowCount());
    // Editing through the grid writes to the file.
    Grid->SetFocus();
    KeyMessages(Grid, VK_RIGHT);
    CharMessages(Grid, u"n");
    CharMessages(Grid->InplaceEditor(), u"ew");
    ASSERT_TRUE(Grid->InplaceEditor() && Grid->InplaceEditor()->Shown());
    KeyMessages(Grid->InplaceEditor(), VK_UP);
    EXPECT_EQ(DS->State(), dsBrowse);
    DS->SetRecNo(26);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"new");
}

TEST(GridRecords, HeadersAndUnsequencedGridsFollowTheirRules) {
    TGridFixture Fx(3);
    int Rows = 0, Tops = 0;
    Fx.Grid->OnRowChanged = [&](TObject*) { ++Rows; };
    Fx.Grid->OnTopRowChanged = [&](TObject*) { ++Tops; };
    Fx.DS->Next();
    Fx.DS->Next();
    EXPECT_EQ(Rows, 2);
    EXPECT_EQ(Tops, 0); // three records fit: the window never moved
}

// ---- Keys and editing --------------------------------------------------------------------------

TEST(GridKeys, TabWalksColumnsAndWrapsToTheNextRecord) {
    TGridFixture Fx(3);
    // Controls after the grid in the tab order, where the focus goes when it leaves the grid.
    TEdit* Edits[2];
    for (int I = 0; I < 2; ++I) {
        Edits[I] = new TEdit(&Fx.Form);
        Edits[I]->SetParent(&Fx.Form);
        Edits[I]->SetBounds(10 + 100 * I, 265, 90, 21);
    }
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 0);
    Fx.Key(VK_TAB);
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 1);
    Fx.Key(VK_TAB);
    Fx.Key(VK_TAB);
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 0);
    EXPECT_EQ(Fx.DS->RecNo(), 2);
    Fx.Key(VK_TAB, {ssShift});
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 2);
    EXPECT_EQ(Fx.DS->RecNo(), 1);
    AddOption(Fx.Grid, dgTabExitsOnLastCol);
    Fx.Key(VK_TAB);
    EXPECT_EQ(Fx.DS->RecNo(), 1) << "the focus leaves instead";
    EXPECT_TRUE(Edits[0]->Focused()) << "to the next control";
    // Shift+Tab on the first column goes to the previous control (round to the last one).
    Fx.Grid->SetFocus();
    Fx.Grid->SetSelectedIndex(0);
    ProcessMessages();
    Fx.Key(VK_TAB, {ssShift});
    EXPECT_EQ(Fx.DS->RecNo(), 1);
    EXPECT_TRUE(Edits[1]->Focused()) << "to the previous control";
}

TEST(GridKeys, EnterWalksLikeTabOnlyWhenAskedTo) {
    TGridFixture Fx(3);
    Fx.Key(VK_RETURN);
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 0);
    Fx.Grid->SetKeyOptions({dgEnterToTab, dgAllowDelete, dgAllowInsert});
    Fx.Key(VK_RETURN);
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 1);
    Fx.Key(VK_F2);
    ASSERT_TRUE(Fx.Grid->InplaceEditor() && Fx.Grid->InplaceEditor()->Shown());
    EXPECT_EQ(Fx.DS->State(), dsBrowse) << "showing the editor starts no edit";
    Fx.Key(VK_RETURN); // from the editor: on to the next column
    ProcessMessages(); // the keyboard hook hands the key to the grid through its queue
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 2);
}

TEST(GridKeys, ArrowsHomeEndAndCtrlColumns) {
    TGridFixture Fx(5);
    struct TCase {
        Word Key;
        TShiftState Shift;
        int Column, RecNo;
    } Cases[] = {{VK_RIGHT, {}, 1, 1}, {VK_END, {}, 2, 1},         {VK_HOME, {}, 0, 1},
                 {VK_DOWN, {}, 0, 2},  {VK_RIGHT, {ssCtrl}, 2, 2}, {VK_LEFT, {ssCtrl}, 0, 2},
                 {VK_UP, {}, 0, 1},    {VK_NEXT, {ssCtrl}, 0, 5}};
    for (const TCase& C : Cases) {
        Fx.Key(C.Key, C.Shift);
        EXPECT_EQ(Fx.Grid->SelectedIndex(), C.Column) << C.Key;
        EXPECT_EQ(Fx.DS->RecNo(), C.RecNo) << C.Key;
    }
}

// Keys and clicks stay out of a fixed column, but the program may make it current.
TEST(GridKeys, TheProgramMayMakeAFixedColumnCurrent) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    FillMem(DS, 3);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetFixedCols(1);
    Grid->SetDataSource(Source);
    Form.Show();
    Grid->SetFocus();
    ProcessMessages();
    ASSERT_EQ(Grid->SelectedIndex(), 1);
    int Entered = 0;
    Grid->OnColEnter = [&](TObject*) { ++Entered; };
    Grid->SetSelectedIndex(0);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    EXPECT_EQ(Grid->SelectedField(), DS->FieldByName(u"ID"));
    EXPECT_EQ(Entered, 1);
    Grid->SetSelectedIndex(2);
    EXPECT_EQ(Grid->SelectedIndex(), 2);
    EXPECT_EQ(Entered, 2);
    KeyMessages(Grid, VK_HOME);
    EXPECT_EQ(Grid->SelectedIndex(), 1) << "Home stops at the fixed column";
}

TEST(GridKeys, DownOnTheLastRecordAppendsAndAnUntouchedNewRecordGoesAgain) {
    TGridFixture Fx(3);
    Fx.DS->Last();
    Fx.Key(VK_DOWN);
    EXPECT_EQ(Fx.DS->State(), dsInsert);
    Fx.Key(VK_DOWN); // at the end: nothing
    EXPECT_EQ(Fx.DS->State(), dsInsert);
    Fx.Key(VK_UP);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.DS->RecordCount(), 3);
    // Without dgAllowInsert, Down stays on the last record.
    Fx.Grid->SetKeyOptions({dgAllowDelete});
    Fx.DS->Last();
    Fx.Key(VK_DOWN);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
}

// A dataset that cannot be modified takes no new record and loses none by any key: each is
// refused quietly, as Down on the last record and Ctrl+Delete already are, instead of ending in
// the dataset's error.
TEST(GridKeys, KeysThatAddOrDeleteRecordsLeaveADatasetThatCannotBeModifiedQuietly) {
    struct TCase {
        const char* Name;
        Word Key;
        TShiftState Shift;
    };
    for (const TCase& C : {TCase{"insert", VK_INSERT, {}}, TCase{"down on the last record", VK_DOWN, {}},
                           TCase{"ctrl delete", VK_DELETE, {ssCtrl}}}) {
        SCOPED_TRACE(C.Name);
        TGridFixture Fx(3);
        Fx.DS->Last();
        Fx.DS->SetReadOnly(true);
        TReportedErrors Errors;
        TQuestionScript Script;
        Script.Answer(mrOk);
        Fx.Key(C.Key, C.Shift);
        ProcessMessages();
        EXPECT_TRUE(Errors.Messages.empty());
        EXPECT_EQ(Fx.DS->State(), dsBrowse);
        EXPECT_EQ(Fx.DS->RecordCount(), 3);
    }
}

TEST(GridKeys, DittoShortcutsCopyTheNeighbouringRecord) {
    TGridFixture Fx(5);
    Fx.DS->MoveBy(2); // the third record: ID 3, name3, Oslo
    Fx.Key(VK_TAB);   // NAME
    TdaDittoAttributes* A = Fx.Grid->DittoAttributes();
    EXPECT_FALSE(Fx.Grid->HandleDittoShortCut(0, {})) << "no shortcut set: nothing matches";
    A->ShortCutDittoField = ShortCut('D', {ssCtrl});
    A->ShortCutDittoRecord = ShortCut('R', {ssCtrl});
    struct TCase {
        const char* Name;
        TdaDittoDirection Direction;
        Word Key;
        const char16_t* Id;
        const char16_t* Name_;
        const char16_t* City;
    };
    for (const TCase& C : {TCase{"field, prior", daDittoPrior, 'D', u"3", u"name2", u"Oslo"},
                           TCase{"field, next", daDittoNext, 'D', u"3", u"name4", u"Oslo"},
                           TCase{"record, prior", daDittoPrior, 'R', u"2", u"name2", u"Bergen"},
                           TCase{"another key", daDittoPrior, 'E', u"3", u"name3", u"Oslo"}}) {
        A->DittoDirection = C.Direction;
        const bool Acted = Fx.Grid->HandleDittoShortCut(C.Key, {ssCtrl});
        EXPECT_EQ(Acted, C.Key != 'E') << C.Name;
        EXPECT_EQ(Fx.F(u"ID")->AsString(), C.Id) << C.Name;
        EXPECT_EQ(Fx.F(u"NAME")->AsString(), C.Name_) << C.Name;
        EXPECT_EQ(Fx.F(u"CITY")->AsString(), C.City) << C.Name;
        Fx.DS->Cancel();
    }
    // Read-only fields can be skipped; the event may change the value or refuse it.
    A->Options = TdaDittoOptions{dadoSkipReadOnlyFields};
    Fx.F(u"ID")->SetReadOnly(true);
    Fx.Grid->OnDitto = [](TObject*, TDataSet*, TField* Field, String& Value, bool& Allow) {
        if (Field->FieldName() == u"CITY") Allow = false;
        Value += u"!";
    };
    EXPECT_TRUE(Fx.Grid->HandleDittoShortCut('R', {ssCtrl}));
    EXPECT_EQ(Fx.F(u"ID")->AsString(), u"3");
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name2!");
    EXPECT_EQ(Fx.F(u"CITY")->AsString(), u"Oslo");
    Fx.DS->Cancel();
    // On the first record "prior or next" takes the next one; "prior" finds none.
    Fx.DS->First();
    A->DittoDirection = daDittoPrior;
    EXPECT_FALSE(Fx.Grid->HandleDittoShortCut('D', {ssCtrl}));
    A->DittoDirection = daDittoPriorOrNext;
    EXPECT_TRUE(Fx.Grid->HandleDittoShortCut('D', {ssCtrl}));
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name2!");
    Fx.DS->Cancel();
}

TEST(GridLayout, ShrinkingToFitEndsTheGridBelowItsLastRow) {
    TGridFixture Fx(3);
    AddOption(Fx.Grid, dgPerfectRowFit);
    EXPECT_FALSE(Fx.Grid->AllowPerfectFit()) << "perfect fit is for grids being designed";
    const int Rows = Fx.Grid->RowCount();
    const int Before = Fx.Grid->Height();
    ASSERT_TRUE(Fx.Grid->DoShrinkToFit());
    EXPECT_LT(Fx.Grid->Height(), Before);
    ProcessMessages();
    // Every record still shows whole, with nothing to spare below the last one.
    EXPECT_EQ(Fx.Grid->RowCount(), Rows);
    const TRect R = Fx.Grid->CellRect(0, Rows - 1);
    ASSERT_FALSE(IsRectEmpty(R));
    EXPECT_LE(R.Bottom, Fx.Grid->ClientHeight());
    EXPECT_GE(R.Bottom + 2, Fx.Grid->ClientHeight());
    EXPECT_FALSE(Fx.Grid->DoShrinkToFit()) << "it fits already";
    // Columns wider than the grid need the horizontal bar; in a wide grid they do not.
    EXPECT_TRUE(Fx.Grid->NeedsHorzScrollBar());
    Fx.Grid->SetWidth(3000);
    EXPECT_FALSE(Fx.Grid->NeedsHorzScrollBar());
}

TEST(GridKeys, TheKeyboardHookBringsKeysFromControlsOverTheGridAndDittos) {
    TGridFixture Fx(5);
    EXPECT_TRUE(TdaCustomDBGrid::KeyboardHookInstalled()) << "the grid has the focus";
    // A control inside the grid: Tab and navigation keys typed there reach the grid.
    auto* Inner = new TEdit(&Fx.Form);
    Inner->SetParent(Fx.Grid);
    Inner->SetBounds(200, 100, 60, 20);
    Inner->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Inner->Focused(); }));
    EXPECT_TRUE(TdaCustomDBGrid::KeyboardHookInstalled()) << "the focus is still inside the grid";
    KeyMessages(Inner, VK_TAB);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 1);
    Inner->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Inner->Focused(); }));
    KeyMessages(Inner, VK_NEXT, {ssCtrl});
    ProcessMessages();
    EXPECT_GT(Fx.DS->RecNo(), 1);
    // A plain Down leaves an edit only when its whole text is selected.
    Fx.DS->First();
    Inner->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Inner->Focused(); }));
    Inner->SetText(u"abc");
    Inner->SetSelStart(1);
    KeyMessages(Inner, VK_DOWN);
    ProcessMessages();
    EXPECT_EQ(Fx.DS->RecNo(), 1);
    Inner->SelectAll();
    KeyMessages(Inner, VK_DOWN);
    ProcessMessages();
    EXPECT_EQ(Fx.DS->RecNo(), 2);
    // The ditto shortcut, typed wherever the focus is in the grid.
    Fx.Grid->DittoAttributes()->ShortCutDittoField = ShortCut('D', {ssCtrl});
    Fx.Grid->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Fx.Grid->Focused(); }));
    Fx.Grid->SelectColumn(1);
    KeyMessages(Fx.Grid, 'D', {ssCtrl});
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name1");
    Fx.DS->Cancel();
    // Leaving the grid takes the hook away.
    auto* Outside = new TEdit(&Fx.Form);
    Outside->SetParent(&Fx.Form);
    Outside->SetBounds(0, 265, 60, 20);
    Outside->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Outside->Focused(); }));
    EXPECT_FALSE(TdaCustomDBGrid::KeyboardHookInstalled());
}

// The record's ditto passes over a field the dataset would refuse to change, as typing does, and
// copies the others, instead of stopping with the dataset's error part of the way through.
TEST(GridKeys, TheRecordsDittoPassesOverAReadOnlyField) {
    TGridFixture Fx(5);
    Fx.DS->MoveBy(2); // the third record: ID 3, name3, Oslo
    Fx.Key(VK_TAB);   // NAME
    Fx.Grid->DittoAttributes()->ShortCutDittoRecord = ShortCut('R', {ssCtrl});
    Fx.F(u"ID")->SetReadOnly(true);
    EXPECT_NO_THROW(EXPECT_TRUE(Fx.Grid->HandleDittoShortCut('R', {ssCtrl})));
    EXPECT_EQ(Fx.F(u"ID")->AsString(), u"3");
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name2");
    EXPECT_EQ(Fx.F(u"CITY")->AsString(), u"Bergen");
}

// A ditto copies the neighbour's value, whatever text the field's handler pair shows and takes:
// here it shows "#" before the value and reads a text without it as "?" and the text.
TEST(GridKeys, ADittoCopiesTheValueWhateverTheFieldsHandlers) {
    TGridFixture Fx(5);
    Fx.DS->MoveBy(2); // the third record: ID 3, name3, Oslo
    Fx.Key(VK_TAB);   // NAME
    Fx.Grid->DittoAttributes()->ShortCutDittoRecord = ShortCut('R', {ssCtrl});
    for (const char16_t* Name : {u"ID", u"NAME", u"CITY"}) {
        Fx.F(Name)->OnGetText = [](TField*, String& Text, bool) { Text = u"#" + Text; };
        Fx.F(Name)->OnSetText = [](TField* Sender, const String& Text) {
            Sender->SetValue(StartsStr(u"#", Text) ? Text.substr(1) : u"?" + Text);
        };
    }
    Fx.F(u"ID")->OnSetText = nullptr; // a number field takes no "?"
    Fx.Key('R', {ssCtrl});
    ProcessMessages();
    EXPECT_EQ(Fx.F(u"ID")->AsString(), u"2");
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name2");
    EXPECT_EQ(Fx.F(u"CITY")->AsString(), u"Bergen");
    EXPECT_EQ(Fx.F(u"NAME")->Text(), u"#name2");
}

// A ditto shortcut typed once dittos once: its release does not ditto again, so OnDitto, which may
// change the value or count the copies, hears of one copy per keystroke.
TEST(GridKeys, ADittoShortcutTypedOnceDittosOnce) {
    TGridFixture Fx(5);
    Fx.DS->MoveBy(2);
    Fx.Key(VK_TAB); // NAME
    Fx.Grid->DittoAttributes()->ShortCutDittoField = ShortCut('D', {ssCtrl});
    int Dittos = 0;
    Fx.Grid->OnDitto = [&](TObject*, TDataSet*, TField*, String&, bool&) { ++Dittos; };
    Fx.Key('D', {ssCtrl});
    ProcessMessages();
    EXPECT_EQ(Dittos, 1);
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name2");
}

// A ditto shortcut may lie on a navigation key: it dittos, and the key moves nothing.
TEST(GridKeys, ADittoShortcutOnANavigationKeyDittosInsteadOfMoving) {
    struct TCase {
        Word Key;
        TShiftState Shift;
    };
    for (const TCase& C : {TCase{VK_INSERT, {ssCtrl}}, TCase{VK_DOWN, {ssAlt}}}) {
        TGridFixture Fx(5);
        Fx.DS->Next();
        Fx.Grid->SelectColumn(1);
        Fx.Grid->DittoAttributes()->ShortCutDittoField = ShortCut(C.Key, C.Shift);
        SynthKey(Fx.Grid, C.Key, C.Shift);
        ProcessMessages();
        EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name1") << C.Key;
        EXPECT_EQ(Fx.F(u"ID")->AsInteger(), 2) << C.Key << ": the record stays";
        EXPECT_EQ(Fx.DS->RecordCount(), 5) << C.Key << ": no record inserted";
        Fx.DS->Cancel();
    }
}

namespace {
// A control of the program's own that takes every key and composes through the input method.
class TComposingControl : public TCustomControl {
public:
    explicit TComposingControl(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }

protected:
    void WMGetDlgCode(TWMGetDlgCode& Message) override {
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTTAB;
    }
};
} // namespace

// While an input method composes in a control over the grid, the keys stay with it: Tab does not
// move the grid on until the composition ends.
TEST(GridKeys, KeysTypedWhileAnInputMethodComposesStayWithIt) {
    TGridFixture Fx(5);
    auto* Inner = new TComposingControl(&Fx.Form);
    Inner->SetParent(Fx.Grid);
    Inner->SetBounds(200, 100, 60, 20);
    Inner->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Inner->Focused(); }));
    ASSERT_EQ(Fx.Grid->SelectedIndex(), 0);
    SynthInputMethod(Inner, u"ni");
    ASSERT_TRUE(ImmGetOpenStatus(ImmGetContext(Inner->Handle())));
    KeyMessages(Inner, VK_TAB);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 0) << "the input method's key";
    SynthInputMethod(Inner, u"", u"\u4F60");
    Inner->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Inner->Focused(); }));
    KeyMessages(Inner, VK_TAB);
    ProcessMessages();
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 1) << "the grid's once the composition ended";
}

// The grid's OnKeyPress sees every character typed at it, Enter and Tab included.
TEST(GridKeys, OnKeyPressSeesEnterAndTabToo) {
    TGridFixture Fx(3);
    String Seen;
    Fx.Grid->OnKeyPress = [&](TObject*, Char& K) { Seen += K; };
    CharMessages(Fx.Grid, u"\r\t");
    ProcessMessages();
    EXPECT_EQ(Seen, u"\r\t");
}

// Keys typed into the cell editor go through the grid's key press first: OnKeyPress sees each
// once, and Enter there writes the pending text as it does typed at the grid.
TEST(GridKeys, TheGridSeesTheKeysTypedIntoItsEditor) {
    TGridFixture Fx(3);
    ASSERT_FALSE(Fx.Grid->Options().Contains(dgAlwaysShowEditor));
    String Seen;
    Fx.Grid->OnKeyPress = [&](TObject*, Char& K) { Seen += K; };
    Fx.Grid->SelectColumn(1);
    SynthKey(Fx.Grid, 'X');
    ASSERT_TRUE(WaitUntil([&] { return Fx.Grid->InplaceEditor() && Fx.Grid->InplaceEditor()->Focused(); }));
    SynthKey(Fx.Grid, 'Y');
    SynthKey(Fx.Grid, 'Z');
    EXPECT_EQ(Fx.Grid->InplaceEditor()->Text(), u"xyz");
    EXPECT_EQ(Seen, u"xyz");
    SynthKey(Fx.Grid, VK_RETURN);
    EXPECT_EQ(Seen, u"xyz\r");
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"xyz");
    // A key the handler takes types nothing in the editor.
    Fx.Grid->OnKeyPress = [&](TObject*, Char& K) { K = 0; };
    Fx.Grid->SetEditorMode(true);
    ASSERT_TRUE(WaitUntil([&] { return Fx.Grid->InplaceEditor()->Focused(); }));
    const String Before = Fx.Grid->InplaceEditor()->Text();
    SynthKey(Fx.Grid, 'Q');
    EXPECT_EQ(Fx.Grid->InplaceEditor()->Text(), Before);
}

// A grid freed while it has the focus takes the hook with it; one freed while another grid has
// the focus leaves it to that grid.
TEST(GridKeys, AGridFreedWithTheFocusTakesTheKeyboardHookAlong) {
    {
        TGridFixture Fx(3);
        auto* Other = new TdaDBGrid(&Fx.Form);
        Other->SetParent(&Fx.Form);
        Other->SetBounds(0, 262, 100, 30);
        ProcessMessages();
        ASSERT_TRUE(Fx.Grid->Focused());
        ASSERT_TRUE(TdaCustomDBGrid::KeyboardHookInstalled());
        delete Other;
        EXPECT_TRUE(TdaCustomDBGrid::KeyboardHookInstalled()) << "the focused grid keeps it";
        delete Fx.Grid;
        Fx.Grid = nullptr;
        EXPECT_FALSE(TdaCustomDBGrid::KeyboardHookInstalled()) << "gone with the focused grid";
    }
    EXPECT_FALSE(TdaCustomDBGrid::KeyboardHookInstalled());
}

TEST(GridKeys, TypedTextIsPostedAndEscapeAbandonsIt) {
    TGridFixture Fx(3);
    Fx.Key(VK_TAB); // NAME
    Fx.Type(u"Zed");
    ASSERT_TRUE(Fx.Grid->InplaceEditor()->Shown());
    EXPECT_EQ(Fx.DS->State(), dsEdit);
    Fx.Key(VK_DOWN);
    Fx.DS->First();
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"Zed");
    Fx.Type(u"Q");
    Fx.Key(VK_ESCAPE);
    Fx.Key(VK_ESCAPE);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"Zed");
}

TEST(GridKeys, CtrlDeleteAsksAndDeletes) {
    TGridFixture Fx(3);
    {
        TQuestionScript Script;
        Script.Answer(mrCancel);
        Fx.Key(VK_DELETE, {ssCtrl});
        EXPECT_EQ(Script.Last().Text, u"Delete record?");
    }
    EXPECT_EQ(Fx.DS->RecordCount(), 3);
    TQuestionScript Script;
    Script.Answer(mrOk);
    Fx.Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Fx.DS->RecordCount(), 2);
}

TEST(GridKeys, LeavingTheGridCancelsAnUntouchedInsertAndPostsTypedText) {
    TGridFixture Fx(3);
    auto* Other = new TEdit(&Fx.Form);
    Other->SetParent(&Fx.Form);
    Other->SetBounds(0, 270, 100, 20);
    Fx.Key(VK_INSERT);
    EXPECT_EQ(Fx.DS->State(), dsInsert);
    Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.DS->RecordCount(), 3);
    Fx.Grid->SetFocus();
    Fx.Key(VK_TAB);
    Fx.Type(u"Kept");
    Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(Fx.DS->State(), dsEdit) << "written into the record, which stays open";
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"Kept");
}

TEST(GridKeys, EscapeOnAnEditedRecordAsksTheApplicationsTranslatedQuestion) {
    TGlobalIntlScope Restore;
    TdaIntl Translated(nullptr);
    Translated.UserMessages()->daDBGridDiscardChanges = u"Endringene i denne posten forkastes?";
    Translated.SetConnected(true);
    TGridFixture Fx(3);
    Fx.DS->Edit();
    Fx.F(u"NAME")->SetAsString(u"Zed");
    TQuestionScript Script;
    Script.Answer(mrNo).Answer(mrYes);
    Fx.Key(VK_ESCAPE);
    ASSERT_EQ(Script.Asked().size(), 1u) << "No keeps the record in edit";
    EXPECT_EQ(Script.Last().Text, u"Endringene i denne posten forkastes?");
    EXPECT_EQ(Script.Last().DlgType, mtConfirmation);
    EXPECT_EQ(Fx.DS->State(), dsEdit);
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"Zed");
    Fx.Key(VK_ESCAPE);
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(Script.Last().Text, u"Endringene i denne posten forkastes?");
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"name1");
}

// A two-digit year typed into a grid cell and into a data-aware edit over the same field.
TEST(GridDates, ACellAndAnEditGiveOneCenturyForOneText) {
    TEditLocale Locale;
    TForm Form(nullptr);
    TDataSet* DS = MakeEditDataSet(&Form, dkMemory);
    TDataSource Source(&Form);
    Source.SetDataSet(DS);
    Form.SetBounds(0, 0, 560, 320);
    auto* Grid = new TSelectingGrid(&Form);
    // The published grid types dates into a picker unless told not to.
    auto* Published = new TdaDBGrid(&Form);
    Published->SetEditControlOptions({ecoDisableDateTimePicker});
    int Top = 0;
    TdaCustomDBGrid* const Grids[] = {Grid, Published};
    for (TdaCustomDBGrid* G : Grids) {
        G->SetParent(&Form);
        G->SetBounds(0, Top, 540, 100);
        G->SetDataSource(&Source);
        Top += 110;
    }
    auto* Edit = new TdaDBEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 230, 120, 21);
    Edit->SetDataSource(&Source);
    Edit->SetDataField(u"BORN");
    auto* Other = new TEdit(&Form);
    Other->SetParent(&Form);
    Other->SetBounds(0, 260, 120, 21);
    Form.Show();
    ProcessMessages();
    TField* Born = DS->FieldByName(u"BORN");

    const auto InCellOf = [&](TdaCustomDBGrid* G) {
        return [&, G](const String& Text) {
            G->SetFocus();
            G->SetSelectedField(Born);
            for (Char C : Text) {
                TWinControl* Target = G;
                if (G->InplaceEditor() && G->InplaceEditor()->Focused()) Target = G->InplaceEditor();
                CharMessages(Target, String(1, C));
            }
            Other->SetFocus();
            ProcessMessages();
        };
    };
    const auto InEdit = [&](const String& Text) {
        Edit->SetFocus();
        Edit->SelectAll();
        TypeChars(Edit, Text);
        Other->SetFocus();
        ProcessMessages();
    };
    struct TRoad {
        const char* Name;
        std::function<void(const String&)> Type;
    };
    const TRoad Roads[] = {{"grid cell", InCellOf(Grid)},
                           {"published grid's cell", InCellOf(Published)},
                           {"data-aware edit", InEdit}};
    struct TCase {
        const char16_t* Text;
        int Year;
    };
    for (const TCase& C : {TCase{u"1/2/49", 2049}, TCase{u"1/2/50", 1950}, TCase{u"1/2/00", 2000},
                           TCase{u"1/2/99", 1999}, TCase{u"1/2/2050", 2050}, TCase{u"1/2/1949", 1949}})
        for (const TRoad& R : Roads) {
            R.Type(C.Text);
            EXPECT_EQ(Born->AsDateTime(), EncodeDate(C.Year, 1, 2)) << R.Name << ": " << U8(C.Text);
            DS->Cancel();
        }
}

// ---- Hooks a derived grid overrides --------------------------------------------------------------

namespace {
// A grid that changes a few of the engine's hooks: a column shown as a link, cells that may not be
// edited, its own hint windows, and a count of the editor's showings.
class THookedGrid : public TSelectingGrid {
public:
    using TSelectingGrid::TSelectingGrid;
    int Hints = 0, EditorShowings = 0;
    bool Locked = false;
    void GetControlInfo(const String& Name, String& Type, String& Params) const override {
        TSelectingGrid::GetControlInfo(Name, Type, Params);
        if (Name == u"NAME") Type = u"URL-Link";
    }
    bool CanEditGrid() const override { return !Locked && TSelectingGrid::CanEditGrid(); }
    // The search row's cell starts 5 pixels into its column.
    void SearchCellRect(int ACol, int ARow, TRect& Rect) const override {
        TSelectingGrid::SearchCellRect(ACol, ARow, Rect);
        Rect.Left += 5;
    }
    // Links are written as a key that the program looks up.
    void GetURLLink(const String& Value, String& Display, String& URL) const override {
        Display = Value;
        URL = u"https://example.invalid/" + Value;
    }
    void ShowEditorIfAllowed() override {
        ++EditorShowings;
        TSelectingGrid::ShowEditorIfAllowed();
    }

protected:
    // Fixed areas in the program's own colour, data cells on their own background.
    void FillWithFixedBitmap(const TRect& Rect, int CurRelRow, TColor FillColor) override {
        TSelectingGrid::FillWithFixedBitmap(Rect, CurRelRow, FillColor == TitleColor() ? clTeal : FillColor);
    }
    void DoCalcCellColorsDetect(TField* Field, TGridDrawState State, TBrush* Brush, TFont* Font,
                                bool Highlight) override {
        TSelectingGrid::DoCalcCellColorsDetect(Field, State, Brush, Font, Highlight);
        if (Field && Field->FieldName() == u"CITY") Brush->SetColor(clLime);
    }
    TdaGridHintWindow* NewHintWindow(TField* Field) override {
        ++Hints;
        TdaGridHintWindow* H = TSelectingGrid::NewHintWindow(Field);
        H->SetColor(clYellow);
        return H;
    }
};
} // namespace

TEST(GridHooks, TheEngineAsksTheDerivedGridsHooks) {
    TGridFixture Fx(3);
    delete Fx.Grid;
    auto* Grid = new THookedGrid(&Fx.Form);
    Fx.Grid = Grid;
    Grid->SetParent(&Fx.Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetDataSource(Fx.Source);
    Grid->SetFocus();
    ProcessMessages();
    // The column's control type comes from the hook.
    int Name = -1;
    for (int C = Grid->IndicatorOffset(); C < Grid->ColCount(); ++C)
        if (Grid->FieldName(C) == u"NAME") Name = C;
    ASSERT_GE(Name, 0);
    ASSERT_LT(Name, int(Grid->CacheColInfo().size()));
    EXPECT_EQ(Grid->CacheColInfo()[size_t(Name)].ControlType, u"URL-Link");
    // A click on the link opens what the hook makes of the text.
    String Opened;
    Grid->OpenURL = [&](const String& L) { Opened = L; };
    ClickMessages(Grid, Fx.CellCenter(Name, 1));
    EXPECT_EQ(Opened, u"https://example.invalid/" + Fx.F(u"NAME")->AsString());
    // A locked grid's editor opens read-only.
    Grid->Locked = true;
    Fx.Key(VK_TAB);
    Fx.Key(VK_F2);
    TdaInplaceEdit* E = Grid->Editor();
    ASSERT_TRUE(E && E->Shown());
    EXPECT_TRUE(E->ReadOnly());
    Fx.Key(VK_ESCAPE);
    Grid->Locked = false;
    // The editor shown on a column walk is asked of the hook.
    AddOption(Grid, dgAlwaysShowEditor);
    Grid->EditorShowings = 0;
    Grid->SelectColumn(0);
    EXPECT_GT(Grid->EditorShowings, 0);
    Grid->SetOptions(Grid->Options() - TdaDBGridOptions{dgAlwaysShowEditor});
    // The cell hint is the derived grid's window.
    AddOption(Grid, dgShowCellHint);
    Fx.F(u"CITY")->SetDisplayWidth(6);
    Grid->LayoutChanged();
    Fx.DS->Edit();
    Fx.F(u"CITY")->SetAsString(u"A city with a name far too long for its cell");
    Fx.DS->Post();
    MouseMessage(Grid, WM_MOUSEMOVE, Fx.CellCenter(3, 1));
    ASSERT_NE(Grid->HintWindow(), nullptr);
    EXPECT_EQ(Grid->Hints, 1);
    EXPECT_EQ(Grid->HintWindow()->Color(), clYellow);
    // Painting asks the fill and colour hooks.
    auto Pic = GrabControl(Grid);
    const TRect LastCol = Grid->CellRect(Grid->ColCount() - 1, 0);
    EXPECT_EQ(Fx.GrabPixel(*Pic, LastCol.Right + 6, Grid->ClientHeight() - 4), TColor(ColorToRGB(clTeal)))
        << "the pad area";
    const TRect CityCell = Grid->CellRect(3, 2);
    EXPECT_EQ(Fx.GrabPixel(*Pic, CityCell.Right - 3, CityCell.Bottom - 3), TColor(ColorToRGB(clLime)));
    // The search editor goes where the hook puts the search cell.
    Grid->SetShowSearchRow(true);
    Grid->ShowSearchEditor(1);
    TRect Search;
    Grid->SearchCellRect(2, 0, Search);
    ASSERT_NE(Grid->SearchEditor(), nullptr);
    EXPECT_EQ(Grid->SearchEditor()->Left(), Search.Left + 1);
}

// ---- In-place editor masks ---------------------------------------------------------------------

TEST(GridEditor, PictureMaskFillsLiteralsAndRefusesWrongKeys) {
    TGridFixture Fx(2);
    Fx.Key(VK_TAB);
    Fx.Grid->PictureMasks()->Add(u"NAME\t###-####\tT\tT");
    std::vector<bool> Checks;
    Fx.Grid->OnCheckValue = [&](TObject*, bool Pass) { Checks.push_back(Pass); };
    Fx.Key(VK_F2);
    TdaInplaceEdit* E = Fx.Grid->Editor();
    ASSERT_TRUE(E && E->Shown());
    // Typed, then the filled-in literal taken back: 555 with the caret at its end.
    CharMessages(E, u"555\b");
    ASSERT_EQ(E->Text(), u"555");
    CharMessages(E, u"1");
    EXPECT_EQ(E->Text(), u"555-1");
    EXPECT_EQ(E->SelStart(), 5);
    ASSERT_FALSE(Checks.empty());
    EXPECT_FALSE(Checks.back()) << "an incomplete value is reported invalid";
    const TColor Before = E->Font()->Color();
    CharMessages(E, u"a");
    EXPECT_EQ(E->Text(), u"555-1") << "refused";
    CharMessages(E, u"234");
    EXPECT_EQ(E->Text(), u"555-1234");
    EXPECT_EQ(E->Font()->Color(), Before) << "with no error colours set nothing changes on screen";
    EXPECT_TRUE(Checks.back());
}

TEST(GridEditor, AnIncompletePictureIsHandedToTheDataSetsHandlerAndNotWritten) {
    TGridFixture Fx(2, false);
    auto* DS = new TCheckedTable(&Fx.Form);
    FillMem(DS, 2);
    Fx.Source->SetDataSet(DS);
    Fx.Grid->SetDataSource(Fx.Source);
    std::vector<TField*> Calls;
    DS->OnInvalidValue = [&](TDataSet* D, TField* F) {
        EXPECT_EQ(D, DS);
        Calls.push_back(F);
        Abort();
    };
    const String Before = DS->FieldByName(u"NAME")->AsString();
    Fx.Key(VK_TAB);
    Fx.Type(u"555-1");
    TdaInplaceEdit* E = Fx.Grid->Editor();
    ASSERT_TRUE(E && E->Shown());
    ASSERT_EQ(DS->State(), dsEdit);
    // The mask arrives while the incomplete text is in the editor.
    Fx.Grid->PictureMasks()->Add(u"NAME\t###-####\tT\tT");
    E->LoadMasks();
    TReportedErrors Errors;
    Fx.Key(VK_DOWN);
    ProcessMessages();
    EXPECT_EQ(Calls, std::vector<TField*>{DS->FieldByName(u"NAME")});
    EXPECT_TRUE(Errors.Messages.empty()) << "no validation message of the grid's own";
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), Before);
}

// Text typed through a picture reaches the record when the row is left; text the picture does not
// take is refused there with its error and stays in the editor. Nothing is lost on the way.
TEST(GridEditor, TextTypedThroughAPictureIsPostedOrRefusedWhenTheRowIsLeft) {
    struct TCase {
        const char16_t* Typed;
        const char16_t* Shown;
        bool Posted;
    };
    for (const TCase& C : {TCase{u"5551234", u"555-1234", true}, TCase{u"555", u"555-", false}}) {
        SCOPED_TRACE(U8(C.Typed));
        TGridFixture Fx(3);
        Fx.Grid->PictureMasks()->Add(u"NAME\t###-####\tT\tT");
        Fx.Key(VK_TAB);
        // Digit keys pressed and released, as the keyboard sends them.
        const auto Press = [&](const String& Digits) {
            for (Char D : Digits)
                Fx.Key(Word(D));
        };
        Press(C.Typed);
        TdaInplaceEdit* E = Fx.Grid->Editor();
        ASSERT_TRUE(E && E->Shown());
        EXPECT_EQ(E->Text(), C.Shown);
        EXPECT_EQ(Fx.DS->State(), dsEdit) << "typing starts the edit";
        TReportedErrors Errors;
        Fx.Key(VK_DOWN);
        ProcessMessages();
        if (C.Posted) {
            EXPECT_TRUE(Errors.Messages.empty());
            EXPECT_EQ(Fx.DS->RecNo(), 2);
            Fx.DS->First();
            EXPECT_EQ(Fx.F(u"NAME")->AsString(), C.Shown);
        } else {
            EXPECT_EQ(Errors.Messages.size(), 1u) << "the picture's error";
            EXPECT_EQ(Fx.DS->RecNo(), 1) << "the row is not left";
            EXPECT_EQ(E->Text(), C.Shown) << "kept in the editor";
            EXPECT_EQ(Fx.DS->State(), dsEdit);
            // Completing it posts it.
            Press(u"1234");
            Fx.Key(VK_DOWN);
            EXPECT_EQ(Fx.DS->RecNo(), 2);
            Fx.DS->First();
            EXPECT_EQ(Fx.F(u"NAME")->AsString(), u"555-1234");
        }
    }
}

// A number given to a cell with a display format is read as the edits read one, exponent
// included; a text that reader refuses goes to the field, which refuses it with its own message.
// The cell editor types through the input method the grid is set to.
TEST(GridEditor, TheEditorTakesTheGridsInputMethod) {
    TGridFixture Fx(2);
    Fx.Grid->SetImeMode(imDisable);
    Fx.Grid->SetImeName(u"layout-b");
    Fx.Key(VK_TAB);
    Fx.Key(VK_F2);
    TdaInplaceEdit* E = Fx.Grid->Editor();
    ASSERT_TRUE(E && E->Shown());
    EXPECT_EQ(E->ImeMode(), imDisable);
    EXPECT_EQ(E->ImeName(), u"layout-b");
}

// A column's regular expression is checked by the program's own engine: a matching text reaches the
// record, one that does not is refused with the entry's description and stays in the editor.
TEST(GridEditor, ARegexMaskPostsAMatchingTextAndRefusesAnother) {
    struct TCase {
        const char16_t* Typed;
        bool Posted;
    };
    for (const TCase& C : {TCase{u"abc", true}, TCase{u"ab1", false}}) {
        SCOPED_TRACE(U8(C.Typed));
        TGridFixture Fx(3);
        Fx.Grid->RegexMasks()->Add(u"NAME\t[a-z]+\tF\tletters only");
        Fx.Key(VK_TAB);
        Fx.Type(C.Typed);
        TdaInplaceEdit* E = Fx.Grid->Editor();
        ASSERT_TRUE(E && E->Shown());
        ASSERT_EQ(E->Text(), C.Typed);
        TReportedErrors Errors;
        Fx.Key(VK_DOWN);
        ProcessMessages();
        if (C.Posted) {
            EXPECT_TRUE(Errors.Messages.empty());
            EXPECT_EQ(Fx.DS->RecNo(), 2);
            Fx.DS->First();
            EXPECT_EQ(Fx.F(u"NAME")->AsString(), C.Typed);
        } else {
            EXPECT_EQ(Errors.Messages, std::vector<String>{u"letters only"});
            EXPECT_EQ(Fx.DS->RecNo(), 1) << "the row is not left";
            EXPECT_EQ(E->Text(), C.Typed) << "kept in the editor";
        }
    }
}

// Every key that changes the text is checked against the expression, Backspace included.
TEST(GridEditor, ARegexMaskReportsEachTypedTextBackspaceIncluded) {
    TGridFixture Fx(2);
    Fx.Grid->RegexMasks()->Add(u"NAME\t[a-z][a-z][a-z]\tF\tthree letters");
    std::vector<bool> Checks;
    Fx.Grid->OnCheckValue = [&](TObject*, bool Pass) { Checks.push_back(Pass); };
    Fx.Key(VK_TAB);
    Fx.Type(u"ab");
    ASSERT_FALSE(Checks.empty());
    EXPECT_FALSE(Checks.back()) << "two letters do not match";
    Fx.Type(u"c");
    EXPECT_TRUE(Checks.back()) << "three do";
    Checks.clear();
    Fx.Type(u"\b");
    EXPECT_EQ(Fx.Grid->Editor()->Text(), u"ab");
    EXPECT_EQ(Checks, std::vector<bool>{false}) << "what Backspace leaves is checked too";
}

TEST(GridEditor, ANumberUnderADisplayFormatIsStoredAsTypedOrRefusedByTheField) {
    struct TCase {
        const char16_t* FieldName;
        const char16_t* Format;
        const char16_t* Typed;
        double Stored; // the value kept; the old one when refused
        bool Refused;
    };
    const TCase Cases[] = {{u"AMOUNT", u"0.00", u"1.5E3", 1500, false},
                           {u"AMOUNT", u"#,##0.00", u"2e2", 200, false},
                           {u"AMOUNT", u"#,##0.00", u"1,234.5", 1234.5, false},
                           {u"AMOUNT", u"0.00", u"-7.25", -7.25, false},
                           {u"ID", u"#,##0", u"3e1", 30, false},
                           {u"ID", u"#,##0", u"2.6", 3, false},
                           {u"AMOUNT", u"0.00", u"abc", 4, true},
                           // A large integer takes a number beyond 32 bits; a plain one refuses it
                           // rather than keep it cut short.
                           {u"BIG", u"#,##0", u"5,000,000,000", 5e9, false},
                           {u"ID", u"#,##0", u"5,000,000,000", 4, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(U8(String(C.FieldName) + u" " + C.Format + u" " + C.Typed));
        TEditLocale Locale;
        TGridFixture Fx(0, false);
        Fx.DS->Close();
        Fx.DS->FieldDefs().Add(u"AMOUNT", ftFloat);
        Fx.DS->FieldDefs().Add(u"BIG", ftLargeint);
        Fx.DS->Open();
        for (int I = 1; I <= 2; ++I) {
            Fx.DS->Append();
            Fx.F(u"ID")->SetAsInteger(4);
            Fx.F(u"AMOUNT")->SetAsFloat(4);
            Fx.F(u"BIG")->SetAsInteger(4);
            Fx.DS->Post();
        }
        Fx.DS->First();
        Fx.F(C.FieldName)->SetDisplayFormat(C.Format);
        Fx.Grid->SetDataSource(Fx.Source);
        Fx.Grid->SetSelectedField(Fx.F(C.FieldName));
        Fx.Key(VK_F2);
        TdaInplaceEdit* E = Fx.Grid->Editor();
        ASSERT_TRUE(E && E->Focused());
        // Pasted: typing filters the keys a field takes, a paste brings any text.
        Clipboard()->SetAsText(C.Typed);
        E->SelectAll();
        Fx.Key(Word('V'), {ssCtrl});
        EXPECT_EQ(E->Text(), C.Typed);
        TReportedErrors Errors;
        Fx.Key(VK_DOWN);
        ProcessMessages();
        if (C.Refused) {
            ASSERT_EQ(Errors.Messages.size(), 1u);
            EXPECT_NE(Errors.Messages[0].find(String(u"'") + C.Typed + u"'"), String::npos)
                << U8(Errors.Messages[0]);
        } else {
            EXPECT_TRUE(Errors.Messages.empty());
        }
        Fx.DS->Cancel();
        Fx.DS->First();
        EXPECT_DOUBLE_EQ(Fx.F(C.FieldName)->AsFloat(), C.Stored);
    }
}

// Ctrl+Enter's line feed never goes into a floating-point cell, a currency or BCD one included, as
// no number reads it; a text cell takes it.
TEST(GridEditor, ALineFeedStaysOutOfEveryFloatingPointCell) {
    for (const TFieldType Type : {ftFloat, ftCurrency, ftBCD, ftString}) {
        SCOPED_TRACE(int(Type));
        TGridFixture Fx(0, false);
        Fx.DS->Close();
        Fx.DS->FieldDefs().Clear();
        Fx.DS->FieldDefs().Add(u"VALUE", Type, Type == ftString ? 20 : 0);
        Fx.DS->Open();
        Fx.DS->Append();
        Fx.F(u"VALUE")->SetAsString(u"12");
        Fx.DS->Post();
        Fx.Grid->SetDataSource(Fx.Source);
        Fx.Key(VK_F2);
        TdaInplaceEdit* E = Fx.Grid->Editor();
        ASSERT_TRUE(E && E->Focused());
        E->SetSelStart(2);
        E->SetSelLength(0);
        Fx.Type(u"\n");
        EXPECT_EQ(E->Text().substr(0, 2), u"12");
        EXPECT_EQ(E->Text().find(u'\n') != String::npos, Type == ftString);
    }
}

// Keys and commands that change the text without typing a character change the record too.
TEST(GridEditor, DeletingPastingAndCuttingReachTheRecord) {
    struct TCase {
        const char* Name;
        int Start, Length;
        Word Key;
        TShiftState Shift;
        const char16_t* Result;
    };
    const TCase Cases[] = {{"backspace", 1, 0, VK_BACK, {}, u"ame1"},
                           {"delete", 0, 1, VK_DELETE, {}, u"ame1"},
                           {"paste", 0, 1, Word('V'), {ssCtrl}, u"Came1"},
                           // Shift+Insert in an edit over the grid stays the edit's paste; the grid
                           // never turns it into a new record.
                           {"shift insert pastes", 0, 1, VK_INSERT, {ssShift}, u"Came1"},
                           {"cut", 0, 1, Word('X'), {ssCtrl}, u"ame1"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TGridFixture Fx(3);
        Clipboard()->SetAsText(u"C");
        Fx.Key(VK_TAB);
        Fx.Key(VK_F2);
        TdaInplaceEdit* E = Fx.Grid->Editor();
        ASSERT_TRUE(E && E->Focused());
        E->SetSelStart(C.Start);
        E->SetSelLength(C.Length);
        Fx.Key(C.Key, C.Shift);
        EXPECT_EQ(E->Text(), C.Result);
        EXPECT_EQ(Fx.DS->State(), dsEdit);
        Fx.Key(VK_DOWN);
        Fx.DS->First();
        EXPECT_EQ(Fx.F(u"NAME")->AsString(), C.Result);
    }
}

namespace {

// A dataset action: the next record of the data source it is offered.
class TNextRecordAction : public TAction {
public:
    using TAction::TAction;
    bool HandlesTarget(TObject* Target) override {
        auto* Source = dynamic_cast<TDataSource*>(Target);
        return Source && Source->DataSet() && Source->DataSet()->Active();
    }
    void ExecuteTarget(TObject* Target) override { static_cast<TDataSource*>(Target)->DataSet()->Next(); }
    void UpdateTarget(TObject* Target) override {
        SetEnabled(!static_cast<TDataSource*>(Target)->DataSet()->Eof());
    }
};

} // namespace

// A dataset action offered to the form works on the dataset of the focused grid.
TEST(GridActions, ADatasetActionWorksOnTheFocusedGridsDataset) {
    TGridFixture Fx(3);
    TActionList List(&Fx.Form);
    auto* Next = new TNextRecordAction(&Fx.Form);
    Next->SetActionList(&List);
    ASSERT_TRUE(Fx.Grid->Focused());
    EXPECT_TRUE(Next->Execute());
    EXPECT_EQ(Fx.DS->RecNo(), 2);
    EXPECT_EQ(Fx.Grid->Row(), Fx.Grid->TitleOffset() + 1) << "the grid follows";
    Fx.DS->Last();
    Next->SetEnabled(true);
    EXPECT_TRUE(Next->Update());
    EXPECT_FALSE(Next->Enabled()) << "updated by the grid's dataset";
    // Unbound, the grid leaves it to the form.
    Fx.Grid->SetDataSource(nullptr);
    EXPECT_FALSE(Fx.Grid->ExecuteAction(Next));
}

// ---- Mouse -------------------------------------------------------------------------------------

TEST(GridMouse, TitleClickFiresOnlyWhenPressAndReleaseMeet) {
    TGridFixture Fx(3);
    Fx.Grid->SetTitleButtons(true);
    std::vector<String> Clicks;
    Fx.Grid->OnTitleButtonClick = [&](TObject*, const String& Name) { Clicks.push_back(Name); };
    ClickMessages(Fx.Grid, Fx.CellCenter(2, 0));
    MouseDownMessage(Fx.Grid, Fx.CellCenter(1, 0));
    MouseUpMessage(Fx.Grid, Fx.CellCenter(3, 0));
    EXPECT_EQ(Clicks, (std::vector<String>{u"NAME"}));
    EXPECT_EQ(Fx.Grid->TitleClickColumn(), -1);
}

TEST(GridMouse, DraggingATitleMovesItsColumnAndIsNoClick) {
    TGridFixture Fx(3, false);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"ID\t4\tId\tF\nNAME\t8\tName\tF\nCITY\t8\tCity\tF\n");
    Fx.Grid->SetDataSource(Fx.Source);
    Fx.Grid->SetTitleButtons(true);
    int Clicks = 0;
    int MovedFrom = -1, MovedTo = -1;
    Fx.Grid->OnTitleButtonClick = [&](TObject*, const String&) { ++Clicks; };
    Fx.Grid->OnColumnMoved = [&](TObject*, int From, int To) { MovedFrom = From, MovedTo = To; };
    const TPoint From = Fx.CellCenter(1, 0), To = Fx.CellCenter(3, 0);
    MouseDownMessage(Fx.Grid, From);
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{From.X + 1, From.Y}, {ssLeft});
    EXPECT_FALSE(Fx.Grid->TitleDragging()) << "two pixels are no drag";
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{(From.X + To.X) / 2, From.Y}, {ssLeft});
    EXPECT_TRUE(Fx.Grid->TitleDragging());
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, To, {ssLeft});
    MouseUpMessage(Fx.Grid, To);
    EXPECT_FALSE(Fx.Grid->TitleDragging());
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(MovedFrom, 0);
    EXPECT_EQ(MovedTo, 2);
    ASSERT_EQ(Fx.Grid->Selected()->Count(), 3);
    EXPECT_EQ(Fx.Grid->Selected()->Strings(0), u"NAME\t8\tName\tF");
    EXPECT_EQ(Fx.Grid->Selected()->Strings(2), u"ID\t4\tId\tF");
    // A drag that ends where it began moves nothing.
    const String Before = Fx.Grid->Selected()->Text();
    MouseDownMessage(Fx.Grid, From);
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{From.X + 6, From.Y}, {ssLeft});
    MouseUpMessage(Fx.Grid, From);
    EXPECT_EQ(Fx.Grid->Selected()->Text(), Before);
}

TEST(GridMouse, DragTimerScrollsAtTheRightEdge) {
    TGridFixture Fx(3, false);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->Selected()->SetText(u"ID\t40\tId\tF\nNAME\t40\tName\tF\nCITY\t40\tCity\tF\n");
    Fx.Grid->SetDataSource(Fx.Source);
    ASSERT_EQ(Fx.Grid->LeftCol(), 1);
    const TPoint From = Fx.CellCenter(1, 0);
    MouseDownMessage(Fx.Grid, From);
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{From.X + 20, From.Y}, {ssLeft});
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{Fx.Grid->ClientWidth() - 3, From.Y}, {ssLeft});
    // The clock the test advances: one tick of the drag timer.
    Fx.Grid->Perform(WM_TIMER, 1, 0);
    EXPECT_EQ(Fx.Grid->LeftCol(), 2);
    MouseUpMessage(Fx.Grid, TPoint{Fx.Grid->ClientWidth() - 3, From.Y});
}

TEST(GridMouse, ClickOnACellMovesTheRecordAndTheColumn) {
    TGridFixture Fx(10);
    ClickMessages(Fx.Grid, Fx.CellCenter(2, 4));
    EXPECT_EQ(Fx.DS->RecNo(), 4);
    EXPECT_EQ(Fx.Grid->SelectedIndex(), 1);
    WheelMessage(Fx.Grid, Fx.CellCenter(2, 2), -120);
    EXPECT_EQ(Fx.DS->RecNo(), 5);
}

// A click on another cell is one cell change, whether it moves the column, the row or both.
TEST(GridMouse, AClickOnAnotherCellTellsOneCellChange) {
    struct TCase {
        const char* What;
        int Col, Row;
    } Cases[] = {{"next column, same row", 2, 1}, {"next row", 1, 2}, {"next row and column", 2, 2}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TGridFixture Fx(5);
        ASSERT_EQ(Fx.Grid->Col(), 1);
        int Changes = 0;
        Fx.Grid->OnCellChanged = [&](TObject*) { ++Changes; };
        ClickMessages(Fx.Grid, Fx.CellCenter(C.Col, C.Row));
        EXPECT_EQ(Fx.Grid->Col(), C.Col);
        EXPECT_EQ(Fx.DS->RecNo(), C.Row);
        EXPECT_EQ(Changes, 1);
    }
}

// A grid that always shows its editor shows it over a clicked cell, on its own row as on another.
TEST(GridMouse, AClickShowsTheEditorWhereTheGridAlwaysShowsOne) {
    TGridFixture Fx(5);
    AddOption(Fx.Grid, dgAlwaysShowEditor);
    ProcessMessages();
    for (TPoint Cell : {TPoint{2, 1}, TPoint{1, 1}, TPoint{2, 3}}) {
        SCOPED_TRACE(Cell.X * 10 + Cell.Y);
        ClickMessages(Fx.Grid, Fx.CellCenter(Cell.X, Cell.Y));
        ProcessMessages();
        ASSERT_EQ(Fx.Grid->Col(), Cell.X);
        TInplaceEdit* E = Fx.Grid->InplaceEditor();
        ASSERT_TRUE(E && E->Visible());
        const TRect R = Fx.Grid->CellRect(Cell.X, Fx.Grid->Row());
        EXPECT_EQ(E->Left(), R.Left);
        EXPECT_EQ(E->Top(), R.Top);
    }
}

// On an MDI child whose controls do not hold the focus, a click brings the focus to the grid
// first, even for a grid that does not take it for its clicks.
TEST(GridMouse, AClickOnAnMDIChildsGridBringsTheFocusThereFirst) {
    TGridFixture Fx(10);
    Fx.Form.SetFormStyle(fsMDIChild);
    Fx.Grid->SetAcquireFocus(false);
    TForm Other(nullptr);
    Other.SetBounds(500, 0, 200, 100);
    auto* Edit = new TEdit(&Other);
    Edit->SetParent(&Other);
    Other.Show();
    Edit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
    ClickMessages(Fx.Grid, Fx.CellCenter(2, 4));
    ProcessMessages();
    EXPECT_TRUE(Fx.Grid->Focused()) << "the click brought the focus";
    EXPECT_EQ(Fx.DS->RecNo(), 4) << "and went on to the cell";
    // Once the focus is on the child form, a click is a plain click again.
    ClickMessages(Fx.Grid, Fx.CellCenter(2, 2));
    EXPECT_EQ(Fx.DS->RecNo(), 2);
}

TEST(GridMouse, URLLinksOpenWithMailToWhereTheyLookLikeAddresses) {
    struct TCase {
        const char16_t* Value;
        const char16_t* Opened;
    } Cases[] = {{u"Write#joe@example.org", u"MailTo:joe@example.org"},
                 {u"Home#http://example.org/a", u"http://example.org/a"},
                 {u"joe@nowhere", u"joe@nowhere"},
                 {u"x#mailto:joe@example.org", u"mailto:joe@example.org"}};
    TGridFixture Fx(2);
    Fx.Grid->ControlType()->Add(u"NAME;URL-Link");
    Fx.Grid->LayoutChanged();
    String Opened;
    Fx.Grid->OpenURL = [&](const String& L) { Opened = L; };
    for (const TCase& C : Cases) {
        Fx.DS->First();
        Fx.DS->Edit();
        Fx.F(u"NAME")->SetAsString(C.Value);
        Fx.DS->Post();
        ClickMessages(Fx.Grid, Fx.CellCenter(2, 1));
        EXPECT_EQ(Opened, C.Opened) << U8(C.Value);
    }
    String D, U;
    Fx.Grid->GetURLLink(u"plain", D, U);
    EXPECT_EQ(U, u"plain");
}

// A cell is measured in the font its colour event gives it: a text that fits in the grid's font
// but not in the event's larger one shows its hint, in that font.
TEST(GridMouse, ACellIsMeasuredForItsHintInTheFontItsColourEventGives) {
    TGridFixture Fx(3);
    AddOption(Fx.Grid, dgShowCellHint);
    Fx.F(u"CITY")->SetDisplayWidth(6);
    Fx.Grid->LayoutChanged();
    const TPoint Center = Fx.CellCenter(3, 1);
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Center);
    ASSERT_EQ(Fx.Grid->HintWindow(), nullptr) << "the city fits in the grid's font";
    Fx.Grid->OnCalcCellColors = [](TObject*, TField* Field, TGridDrawState, bool, TFont* Font, TBrush*) {
        if (Field && Field->FieldName() == u"CITY") Font->SetSize(Font->Size() * 3);
    };
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{0, 0});
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Center);
    ASSERT_NE(Fx.Grid->HintWindow(), nullptr);
    EXPECT_EQ(Fx.Grid->HintWindow()->Font()->Size(), Fx.Grid->Font()->Size() * 3);
}

// The hint window's creation event may give the hint a text of its own.
TEST(GridMouse, TheHintEventMayChangeTheHintsText) {
    TGridFixture Fx(3);
    AddOption(Fx.Grid, dgShowCellHint);
    Fx.F(u"CITY")->SetDisplayWidth(6);
    Fx.Grid->LayoutChanged();
    Fx.DS->Edit();
    Fx.F(u"CITY")->SetAsString(u"A city with a name far too long for its cell");
    Fx.DS->Post();
    String Offered;
    Fx.Grid->OnCreateHintWindow = [&](TObject*, TdaGridHintWindow* Hint, TField*, const TRect&, bool&, int&,
                                      int&, bool&) {
        Offered = Hint->Caption();
        Hint->SetCaption(u"Far away");
    };
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Fx.CellCenter(3, 1));
    ASSERT_NE(Fx.Grid->HintWindow(), nullptr);
    EXPECT_EQ(Offered, u"A city with a name far too long for its cell");
    EXPECT_EQ(Fx.Grid->HintWindow()->HintText, u"Far away");
    EXPECT_EQ(Fx.Grid->HintWindow()->Caption(), u"Far away");
}

TEST(GridMouse, CellHintShowsForTextThatDoesNotFitAndLastsSixteenTicks) {
    TGridFixture Fx(3);
    AddOption(Fx.Grid, dgShowCellHint);
    Fx.F(u"CITY")->SetDisplayWidth(6);
    Fx.Grid->LayoutChanged();
    Fx.DS->Edit();
    Fx.F(u"CITY")->SetAsString(u"A city with a name far too long for its cell");
    Fx.DS->Post();
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Fx.CellCenter(2, 1));
    EXPECT_EQ(Fx.Grid->HintWindow(), nullptr) << "name1 fits";
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Fx.CellCenter(3, 1));
    ASSERT_NE(Fx.Grid->HintWindow(), nullptr);
    EXPECT_EQ(Fx.Grid->HintWindow()->HintText, u"A city with a name far too long for its cell");
    TdaGridHintWindow* Hint = Fx.Grid->HintWindow();
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, TPoint{Fx.CellCenter(3, 1).X + 1, Fx.CellCenter(3, 1).Y});
    EXPECT_EQ(Fx.Grid->HintWindow(), Hint) << "the same cell keeps its hint";
    for (int Tick = 0; Tick < 16; ++Tick)
        Fx.Grid->HintTimerTick(nullptr);
    EXPECT_NE(Fx.Grid->HintWindow(), nullptr);
    Fx.Grid->HintTimerTick(nullptr);
    EXPECT_EQ(Fx.Grid->HintWindow(), nullptr);
}

// A left-aligned hint that would run off the screen's right edge grows to the left from its cell.
TEST(GridMouse, ACellHintAtTheScreensRightEdgeGrowsToTheLeft) {
    TGridFixture Fx(3);
    AddOption(Fx.Grid, dgShowCellHint);
    Fx.F(u"CITY")->SetDisplayWidth(6);
    Fx.Grid->LayoutChanged();
    Fx.DS->Edit();
    Fx.F(u"CITY")->SetAsString(u"A city with a name far too long for its cell");
    Fx.DS->Post();
    const int CityRight = Fx.Grid->CellRect(3, 1).Right;
    Fx.Form.SetLeft(Screen->Width() - CityRight - 20);
    ProcessMessages();
    MouseMessage(Fx.Grid, WM_MOUSEMOVE, Fx.CellCenter(3, 1));
    ASSERT_NE(Fx.Grid->HintWindow(), nullptr);
    const TRect Hint = Fx.Grid->HintWindow()->HintRect;
    EXPECT_LE(Hint.Right, Screen->Width());
    EXPECT_EQ(Hint.Right, Fx.Grid->ClientToScreen({Fx.Grid->CellRect(3, 1).Right, 0}).X);
    EXPECT_LT(Hint.Left, Fx.Grid->ClientToScreen({Fx.Grid->CellRect(3, 1).Left, 0}).X);
}

// The cell hint paints its text as the cell would: in the field's alignment, wrapped only when
// asked to.
TEST(GridMouse, TheCellHintPaintsItsTextInItsAlignmentAndWrapsOnlyWhenAsked) {
    TGridFixture Fx(3);
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool WordWrap;
        const char16_t* Text;
    };
    const TCase Cases[] = {{"right", taRightJustify, true, u"12345"},
                           {"left", taLeftJustify, true, u"12345"},
                           {"a field in a mirrored grid", taLeftJustify, true, u"12345"},
                           {"one line", taLeftJustify, false, u"a text far too long for its hint"},
                           {"wrapped", taLeftJustify, true, u"a text far too long for its hint"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* Hint = new TdaGridHintWindow(Fx.Grid);
        TScopeExit Free([&] { delete Hint; });
        Hint->SetColor(clInfoBk);
        Hint->Font()->Assign(Fx.Grid->Font());
        Hint->Alignment = C.Alignment;
        Hint->WordWrap = C.WordWrap;
        const bool Mirrored = std::string(C.Name) == "a field in a mirrored grid";
        Fx.Grid->SetBiDiMode(Mirrored ? bdRightToLeft : bdLeftToRight);
        if (Mirrored) Hint->Field = Fx.F(u"NAME");
        const bool Wide = String(C.Text) == u"12345";
        const TPoint O = Fx.Grid->ClientOrigin();
        Hint->ActivateHint(TRect(O.X + 10, O.Y + 10, O.X + (Wide ? 210 : 90), O.Y + 70), C.Text);
        ProcessMessages();
        auto Pic = GrabControl(Hint);
        const TRect Ink = InkBox(Pic->Canvas(), TRect(2, 2, Pic->Width() - 2, Pic->Height() - 2),
                                 ColorToRGB(Hint->Color()));
        ASSERT_FALSE(Ink.IsEmpty());
        TBitmap Probe(1, 1);
        Probe.Canvas()->Font()->Assign(Hint->Font());
        const int Line = Probe.Canvas()->TextHeight(u"W");
        if (C.Alignment == taRightJustify || Mirrored) {
            EXPECT_GT(Ink.Left, Pic->Width() / 2) << "inked at the right";
        }
        if (Wide && C.Alignment == taLeftJustify && !Mirrored) {
            EXPECT_LT(Ink.Right, Pic->Width() / 2) << "inked at the left";
        }
        if (!Wide && C.WordWrap) {
            EXPECT_GT(Ink.Height(), Line);
        }
        if (!Wide && !C.WordWrap) {
            EXPECT_LE(Ink.Height(), Line);
        }
    }
}

// ---- Painting ----------------------------------------------------------------------------------

// The focused grid frames its current cell in the highlight colour, under the dotted focus
// rectangle, whatever colours the application gives the cell; a grid without the focus does not.
TEST(GridPaint, TheCurrentCellOfAFocusedGridIsFramedInTheHighlightColour) {
    TGridFixture Fx(4);
    Fx.Grid->OnCalcCellColors = [](TObject*, TField*, TGridDrawState, bool, TFont* Font, TBrush* Brush) {
        Brush->SetColor(clWhite);
        Font->SetColor(clBlack);
    };
    TEdit Other(&Fx.Form);
    Other.SetParent(&Fx.Form);
    Other.SetBounds(0, 270, 60, 20);
    Other.SetFocus();
    ProcessMessages();
    const TRect Cell = Fx.Grid->CellRect(Fx.Grid->Col(), Fx.Grid->Row());
    const auto HighlightPixels = [&] {
        auto B = GrabControl(Fx.Grid);
        Keep(*B, "grid-focused-cell");
        const TColor Highlight = TColor(ColorToRGB(clHighlight));
        int N = 0;
        for (int X = Cell.Left; X < Cell.Right; ++X)
            for (int Y : {Cell.Top, Cell.Bottom - 1})
                N += Fx.GrabPixel(*B, X, Y) == Highlight ? 1 : 0;
        for (int Y = Cell.Top; Y < Cell.Bottom; ++Y)
            for (int X : {Cell.Left, Cell.Right - 1})
                N += Fx.GrabPixel(*B, X, Y) == Highlight ? 1 : 0;
        return N;
    };
    EXPECT_EQ(HighlightPixels(), 0) << "not framed without the focus";
    // The focus comes back by Tab, the current cell staying where it was.
    const int Col = Fx.Grid->Col();
    SynthKey(&Other, VK_TAB);
    ProcessMessages();
    ASSERT_TRUE(Fx.Grid->Focused());
    ASSERT_EQ(Fx.Grid->Col(), Col);
    EXPECT_GT(HighlightPixels(), Cell.Width() / 2) << "framed";
    Other.SetFocus();
    ProcessMessages();
    EXPECT_EQ(HighlightPixels(), 0) << "not framed once the focus has gone";
}

// A row-select grid shows its current row highlighted while it has the focus: the focus coming
// and going repaints the whole row, not the current cell alone.
TEST(GridPaint, ARowSelectGridHighlightsItsWholeRowAsTheFocusComesAndGoes) {
    TGridFixture Fx(4);
    AddOption(Fx.Grid, dgRowSelect);
    TEdit Other(&Fx.Form);
    Other.SetParent(&Fx.Form);
    Other.SetBounds(0, 270, 60, 20);
    Other.SetFocus();
    ProcessMessages();
    Fx.Grid->Invalidate();
    ProcessMessages();
    const TRect Last = Fx.Grid->CellRect(Fx.Grid->ColCount() - 1, Fx.Grid->Row());
    // Most of the last cell's second pixel row, where no text lies, in the highlight colour.
    const auto Highlighted = [&] {
        auto B = GrabControl(Fx.Grid);
        const int Right = std::min(Last.Right, Fx.Grid->ClientWidth()) - 2;
        int N = 0;
        for (int X = Last.Left + 1; X < Right; ++X)
            N += Fx.GrabPixel(*B, X, Last.Top + 1) == TColor(ColorToRGB(clHighlight)) ? 1 : 0;
        return N > (Right - Last.Left) / 2;
    };
    EXPECT_FALSE(Highlighted()) << "no highlight without the focus";
    Fx.Grid->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(Fx.Grid->Focused());
    EXPECT_TRUE(Highlighted()) << "the row's last cell too";
    Other.SetFocus();
    ProcessMessages();
    EXPECT_FALSE(Highlighted()) << "gone with the focus";
}

namespace {
// A grid that notes the flags its data cells' text is written with.
class TFlagNotingGrid : public TSelectingGrid {
public:
    using TSelectingGrid::TSelectingGrid;
    std::set<int> DataFlags;

protected:
    void WriteCellText(TCanvas* ACanvas, const TRect& ARect, int Flags, TAlignment Alignment,
                       const String& Text, int TopMargin, int LeftMargin) override {
        if (Flags & 4) DataFlags.insert(Flags); // only data cells wrap
        TSelectingGrid::WriteCellText(ACanvas, ARect, Flags, Alignment, Text, TopMargin, LeftMargin);
    }
};
} // namespace

// With a trailing ellipsis and word wrap both asked for, a cell one line high ends in an
// ellipsis and a taller one wraps.
TEST(GridPaint, ACellTallerThanOneLineWrapsThoughAnEllipsisIsAskedFor) {
    TGridFixture Fx(3, false);
    delete Fx.Grid;
    auto* Grid = new TFlagNotingGrid(&Fx.Form);
    Fx.Grid = Grid;
    Grid->SetParent(&Fx.Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetDataSource(Fx.Source);
    AddOption(Grid, dgTrailingEllipsis);
    AddOption(Grid, dgWordWrap);
    Fx.F(u"NAME")->SetDisplayWidth(12);
    Fx.DS->Edit();
    Fx.F(u"NAME")->SetAsString(u"words enough to fill more than one line of the cell");
    Fx.DS->Post();
    Grid->LayoutChanged();
    struct TCase {
        int Percent;
        std::set<int> Flags;
        bool Wrapped;
    } Cases[] = {{100, {22}, false}, {300, {20}, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Percent);
        Grid->SetRowHeightPercent(C.Percent);
        Grid->DataFlags.clear();
        Grid->Invalidate();
        ProcessMessages();
        EXPECT_EQ(Grid->DataFlags, C.Flags);
        // Ink on the cell's second text line tells a wrapped text.
        auto B = GrabControl(Grid);
        const TRect Cell = Grid->CellRect(2, 1);
        const int LineH = Grid->Canvas()->TextHeight(u"W");
        bool Ink = false;
        for (int Y = Cell.Top + 2 + LineH + 2; Y < Cell.Top + 2 + 2 * LineH && Y < Cell.Bottom - 1; ++Y)
            for (int X = Cell.Left + 2; X < Cell.Right - 2; ++X)
                Ink = Ink || Fx.GrabPixel(*B, X, Y) != Fx.GrabPixel(*B, Cell.Right - 2, Cell.Bottom - 3);
        EXPECT_EQ(Ink, C.Wrapped);
    }
}

// A closed dataset's cells are painted too, and the program hears of each before and after.
TEST(GridPaint, TheDrawCellEventsFireOverAClosedDataset) {
    TGridFixture Fx(3);
    Fx.DS->Close();
    int Before = 0, After = 0;
    Fx.Grid->OnBeforeDrawCell = [&](TdaCustomDBGrid*, TdaCustomDrawGridCellInfo&) { ++Before; };
    Fx.Grid->OnAfterDrawCell = [&](TdaCustomDBGrid*, TdaCustomDrawGridCellInfo&) { ++After; };
    Fx.Grid->Invalidate();
    ProcessMessages();
    EXPECT_GT(After, 0);
    EXPECT_EQ(Before, After);
}

// With the fixed columns' row lines turned off the fixed column shows one line only, under the
// last visible row.
TEST(GridPaint, FixedRowLinesTurnedOffLeaveOneLineUnderTheLastVisibleRow) {
    TGridFixture Fx(30);
    AddOption(Fx.Grid, dgRowLinesDisableFixed);
    ProcessMessages();
    ASSERT_GT(Fx.Grid->FixedCols(), 0);
    auto B = GrabControl(Fx.Grid);
    Keep(*B, "grid-fixed-row-lines-off");
    const TColor Fixed = TColor(ColorToRGB(Fx.Grid->LineColors()->FixedColor()));
    const TRect First = Fx.Grid->CellRect(0, 1);
    const int X = (First.Left + First.Right) / 2;
    for (int R = 1; R < Fx.Grid->VisibleRowCount(); ++R)
        EXPECT_NE(Fx.GrabPixel(*B, X, Fx.Grid->CellRect(0, R).Bottom), Fixed) << "row " << R;
    const TRect Last = Fx.Grid->CellRect(0, Fx.Grid->VisibleRowCount());
    EXPECT_EQ(Fx.GrabPixel(*B, X, Last.Bottom), Fixed) << "under the last visible row";
}

// The fixed columns' light line under a row: under every row above the one numbered like the
// visible row count, the title row's included; under that row only where the data pad is painted.
TEST(GridPaint, TheFixedColumnsLightRowLineStopsAtTheLastWholeRowUnlessThePadIsPainted) {
    TGridFixture Fx(30);
    ProcessMessages();
    const TColor Light = TColor(ColorToRGB(Fx.Grid->LineColors()->HighlightColor()));
    const int Visible = Fx.Grid->VisibleRowCount();
    const TRect Last = Fx.Grid->CellRect(0, Visible);
    ASSERT_LT(Last.Bottom + 1, Fx.Grid->ClientHeight()) << "a row shows cut off under the last whole one";
    const int X = (Last.Left + Last.Right) / 2;
    for (TdaPadColumnStyle Pad : {pcsPadHeaderAndData, pcsPlain}) {
        SCOPED_TRACE(int(Pad));
        Fx.Grid->SetPadColumnStyle(Pad);
        ProcessMessages();
        auto B = GrabControl(Fx.Grid);
        for (int R = 0; R < Visible; ++R)
            EXPECT_EQ(Fx.GrabPixel(*B, X, Fx.Grid->CellRect(0, R).Bottom + 1), Light) << "row " << R;
        if (Pad == pcsPadHeaderAndData) {
            EXPECT_EQ(Fx.GrabPixel(*B, X, Last.Bottom + 1), Light);
        }
    }
}

// The fixed columns' edges run down beside the last whole row and leave the line under it to the
// row line: the dark one shows through where the light edges end.
TEST(GridPaint, TheFixedColumnsEdgesStopAtTheLineUnderTheLastWholeRow) {
    for (int Records : {30, 3}) {
        SCOPED_TRACE(Records);
        TGridFixture Fx(Records);
        // Without the data pad, whose own line would cover the place.
        Fx.Grid->SetPadColumnStyle(pcsPlain);
        ProcessMessages();
        const TColor Dark = TColor(ColorToRGB(Fx.Grid->LineColors()->FixedColor()));
        const TColor Light = TColor(ColorToRGB(Fx.Grid->LineColors()->HighlightColor()));
        const TRect Last = Fx.Grid->CellRect(0, Fx.Grid->VisibleRowCount());
        auto B = GrabControl(Fx.Grid);
        EXPECT_EQ(Fx.GrabPixel(*B, 0, Last.Bottom - 1), Light) << "the indicator's left edge";
        EXPECT_EQ(Fx.GrabPixel(*B, Last.Right, Last.Bottom - 1), Dark) << "its right edge";
        EXPECT_EQ(Fx.GrabPixel(*B, Last.Right + 1, Last.Bottom - 1), Light);
        EXPECT_EQ(Fx.GrabPixel(*B, 0, Last.Bottom), Dark) << "the row line, not the left edge";
        EXPECT_NE(Fx.GrabPixel(*B, Last.Right + 1, Last.Bottom), Light) << "the row line, not the light edge";
    }
}

// Under themed titles the fixed columns' edge is a data line: a single one where the current
// column's cells are white, whatever the grid's colour.
TEST(GridPaint, UnderThemedTitlesTheFixedEdgeFollowsTheCurrentColumnsWhite) {
    const bool Old = IsThemeActive();
    SetThemeActive(true);
    TScopeExit Back([&] { SetThemeActive(Old); });
    TGridFixture Fx(8);
    ASSERT_TRUE(Fx.Grid->TitlesThemed());
    Fx.Grid->SetColor(clYellow);
    Fx.Grid->OnCalcCellColors = [](TObject*, TField*, TGridDrawState, bool, TFont*, TBrush* Brush) {
        Brush->SetColor(clWhite);
    };
    Fx.Grid->Invalidate();
    ProcessMessages();
    const TRect Cell = Fx.Grid->CellRect(0, 3);
    auto B = GrabControl(Fx.Grid);
    EXPECT_EQ(Fx.GrabPixel(*B, Cell.Right, (Cell.Top + Cell.Bottom) / 2),
              TColor(ColorToRGB(Fx.Grid->LineColors()->DataColor())));
}

// A fixed column's edge is raised: its dark line has a light one beside it.
TEST(GridPaint, AFixedColumnsEdgeHasALightLineBesideItsDarkOne) {
    TGridFixture Fx(8);
    Fx.Grid->SetColor(clYellow);
    ProcessMessages();
    ASSERT_GT(Fx.Grid->FixedCols(), 0);
    auto B = GrabControl(Fx.Grid);
    Keep(*B, "grid-fixed-edge");
    const TRect Fixed = Fx.Grid->CellRect(Fx.Grid->FixedCols() - 1, 3);
    const int Y = (Fixed.Top + Fixed.Bottom) / 2;
    EXPECT_EQ(Fx.GrabPixel(*B, Fixed.Right, Y), TColor(ColorToRGB(Fx.Grid->LineColors()->FixedColor())));
    EXPECT_EQ(Fx.GrabPixel(*B, Fixed.Right + 1, Y),
              TColor(ColorToRGB(Fx.Grid->LineColors()->HighlightColor())));
}

// A handler that turns the cells' bottom lines off leaves the one under the current cell while
// the grid has the focus, and none without it.
TEST(GridPaint, TheLineUnderTheCurrentCellStaysWhileTheGridHasTheFocus) {
    TGridFixture Fx(8);
    Fx.Grid->OnBeforeDrawCell = [](TdaCustomDBGrid*, TdaCustomDrawGridCellInfo& Info) {
        Info.DefaultDrawHorzBottomLine = false;
    };
    Fx.Key(VK_DOWN);
    ProcessMessages();
    ASSERT_TRUE(Fx.Grid->Focused());
    const TRect Cell = Fx.Grid->CellRect(Fx.Grid->Col(), Fx.Grid->Row());
    // Its first pixel is the fixed column's light edge.
    const TPoint At = Fx.InGrab(Cell.Left + 1, Cell.Bottom);
    const TRect Under(At.X, At.Y, At.X + Cell.Width() - 1, At.Y + 1);
    auto Line = NewCanvasBitmap(Under.Width(), 1, Fx.Grid->LineColors()->DataColor());
    Fx.Grid->Invalidate();
    ProcessMessages();
    auto Focused = GrabControl(Fx.Grid);
    Keep(*Focused, "grid-current-cell-line");
    EXPECT_TRUE(SamePicture(*PartOfPicture(*Focused, Under), *Line, "focused"));
    TEdit Other(&Fx.Form);
    Other.SetParent(&Fx.Form);
    Other.SetBounds(0, 270, 60, 20);
    Other.SetFocus();
    Fx.Grid->Invalidate();
    ProcessMessages();
    auto Unfocused = GrabControl(Fx.Grid);
    EXPECT_TRUE(DifferentPictures(*Unfocused, *Focused, Under, Under.Width(), "unfocused"));
}

// Where a handler turned a row's bottom lines off, a fixed data column leaves out its own dark
// line under that row; the indicator, which has no cells of data, keeps it.
TEST(GridPaint, AFixedColumnLeavesOutTheRowLineItsCellsTurnedOff) {
    TForm Form{nullptr};
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    FillMem(DS, 8);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetFixedCols(1);
    Grid->OnBeforeDrawCell = [](TdaCustomDBGrid*, TdaCustomDrawGridCellInfo& Info) {
        if (Info.DataRow == 2) Info.DefaultDrawHorzBottomLine = false;
    };
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    TdaCustomDBGrid* Base = Grid;
    ASSERT_EQ(Base->FixedCols(), Grid->IndicatorOffset() + 1);
    auto B = GrabControl(Grid);
    Keep(*B, "grid-fixed-column-marks");
    // The line under grid row R across the inside of column Cl, in the grab.
    const auto Under = [&](int Cl, int R) {
        const TRect Cell = Grid->CellRect(Cl, R);
        const TPoint C = Grid->ClientOrigin(), F = Form.ClientOrigin();
        const int X = Cell.Left + 2 + C.X - F.X - Grid->Left(), Y = Cell.Bottom + C.Y - F.Y - Grid->Top();
        return TRect(X, Y, X + Cell.Width() - 4, Y + 1);
    };
    const int Data = Grid->IndicatorOffset(), Marked = Grid->TitleOffset() + 2;
    const auto Dark = [&](const TRect& Area) {
        return NewCanvasBitmap(Area.Width(), 1, Grid->LineColors()->FixedColor());
    };
    const TRect Plain = Under(Data, Marked - 1), Left = Under(Data, Marked), Indicator = Under(0, Marked);
    EXPECT_TRUE(SamePicture(*PartOfPicture(*B, Plain), *Dark(Plain), "an unmarked row"));
    EXPECT_TRUE(SamePicture(*PartOfPicture(*B, Indicator), *Dark(Indicator), "the indicator"));
    auto Shown = PartOfPicture(*B, Left);
    EXPECT_TRUE(DifferentPictures(*Shown, *Dark(Left), TRect(0, 0, Left.Width(), 1), Left.Width(), "marked"));
}

// The footer band is framed in black at its top where it ends at the last column, and where it
// reaches the edge of a bordered grid; a borderless grid's band runs to the edge unframed.
TEST(GridPaint, TheFooterBandIsFramedUnlessItRunsToTheEdgeOfABorderlessGrid) {
    struct TCase {
        TdaPadColumnStyle Style;
        bool Border, Framed;
    } Cases[] = {{pcsPlain, true, true},
                 {pcsPadHeader, true, true},
                 {pcsPadHeader, false, false},
                 {pcsPadHeaderAndData, true, false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Style) * 10 + int(C.Border));
        TGridFixture Fx(3);
        AddOption(Fx.Grid, dgShowFooter);
        Fx.Grid->SetFooterColor(clYellow);
        Fx.Grid->SetPadColumnStyle(C.Style);
        Fx.Grid->SetBorderStyle(C.Border ? Controls::bsSingle : Controls::bsNone);
        ProcessMessages();
        auto Pic = GrabControl(Fx.Grid);
        const TRect Footer = Fx.Grid->GetFooterRect();
        int Black = 0;
        for (int X = Footer.Left + 1; X < Footer.Right - 1; ++X)
            Black += Fx.GrabPixel(*Pic, X, Footer.Top) == 0 ? 1 : 0;
        EXPECT_EQ(Black, C.Framed ? Footer.Width() - 2 : 0);
    }
}

TEST(GridPaint, TitlesIndicatorSelectionAndLines) {
    TGridFixture Fx(8);
    AddOption(Fx.Grid, dgShowFooter);
    Fx.Grid->ColumnByName(u"NAME")->SetFooterValue(u"8 names");
    Fx.DS->SetRecNo(3);
    ProcessMessages();
    auto Pic = GrabControl(Fx.Grid);
    Keep(*Pic, "grid-white");
    const TRect Title = Fx.Grid->CellRect(2, 0);
    EXPECT_EQ(Fx.GrabPixel(*Pic, Title.Left + 3, Title.Top + 2), ColorToRGB(clBtnFace));
    const TRect Current = Fx.Grid->CellRect(1, 3);
    EXPECT_EQ(Fx.GrabPixel(*Pic, Current.Right - 3, Current.Top + 3), ColorToRGB(clHighlight));
    const TRect Other = Fx.Grid->CellRect(3, 5);
    EXPECT_EQ(Fx.GrabPixel(*Pic, Other.Left + 40, Other.Top + 3), ColorToRGB(clWindow));
    EXPECT_EQ(Fx.GrabPixel(*Pic, Other.Left + 2, Other.Bottom), ColorToRGB(clSilver))
        << "a single silver row line";
    const TRect Ind = Fx.Grid->CellRect(0, 3);
    bool Arrow = false;
    for (int X = Ind.Left; X < Ind.Right; ++X)
        for (int Y = Ind.Top; Y < Ind.Bottom; ++Y)
            Arrow = Arrow || Fx.GrabPixel(*Pic, X, Y) == 0;
    EXPECT_TRUE(Arrow) << "the indicator's arrow on the current row";
    const TRect Footer = Fx.Grid->GetFooterRect();
    EXPECT_GT(Footer.Top, Other.Bottom);
    // Another background: the lines become raised pairs.
    Fx.Grid->SetColor(clBtnFace);
    Fx.Grid->SetHideAllLines(false);
    ProcessMessages();
    auto Face = GrabControl(Fx.Grid);
    Keep(*Face, "grid-face");
    EXPECT_EQ(Fx.GrabPixel(*Face, Other.Left + 2, Other.Bottom), ColorToRGB(clBtnShadow));
    Fx.Grid->SetHideAllLines(true);
    ProcessMessages();
    auto Bare = GrabControl(Fx.Grid);
    EXPECT_EQ(Fx.GrabPixel(*Bare, Other.Left + 2, Other.Bottom), ColorToRGB(clBtnFace));
}

TEST(GridPaint, GroupedTitlesAndAnInsertedRecord) {
    TGridFixture Fx(4, false);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->SetTitleLines(2);
    Fx.Grid->Selected()->SetText(
        u"ID\t4\tNo.\tF\nNAME\t10\tFirst~line\tF\tPerson\nCITY\t10\tTown\tF\tPerson\n");
    Fx.Grid->SetDataSource(Fx.Source);
    Fx.DS->Last();
    Fx.Grid->SetFocus();
    KeyMessages(Fx.Grid, VK_DOWN);
    ASSERT_EQ(Fx.DS->State(), dsInsert);
    ProcessMessages();
    auto Pic = GrabControl(Fx.Grid);
    Keep(*Pic, "grid-groups");
    // The band over both Person columns has no line between them in its upper half.
    const TRect A = Fx.Grid->CellRect(2, 0);
    EXPECT_EQ(Fx.GrabPixel(*Pic, A.Right, A.Top + 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(Fx.GrabPixel(*Pic, A.Right, A.Bottom - 3), 0) << "the member titles are separated";
    KeyMessages(Fx.Grid, VK_UP);
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
}

TEST(GridPaint, TheIndicatorButtonSitsInTheCornerAndSizesItsColumnAndTitle) {
    TGridFixture Fx(3);
    auto* B = new TdaIButton(&Fx.Form);
    B->SetParent(Fx.Grid);
    B->SetBounds(5, 5, 21, 30);
    EXPECT_EQ(B->Left(), 0) << "never right of the corner";
    EXPECT_EQ(B->Top(), 0);
    Fx.Grid->SetIndicatorButton(B);
    EXPECT_EQ(Fx.Grid->IndicatorButton(), B);
    EXPECT_EQ(Fx.Grid->IndicatorWidth(), 20);
    EXPECT_EQ(Fx.Grid->ColWidths(0), 20);
    EXPECT_EQ(Fx.Grid->RowHeights(0), 29) << "as high as the button, less the row line";
    B->SetWidth(31);
    EXPECT_EQ(Fx.Grid->ColWidths(0), 30);
    int Clicks = 0;
    B->OnClick = [&](TObject*) { ++Clicks; };
    ClickMessages(Fx.Grid, TPoint{4, 4});
    EXPECT_EQ(Clicks, 1);
    auto Picture = GrabControl(Fx.Grid);
    Keep(*Picture, "grid-indicator-button");
    delete B;
    EXPECT_EQ(Fx.Grid->IndicatorButton(), nullptr);
}

// ---- In-cell controls ------------------------------------------------------------------------------

TEST(GridControls, ANamedControlEditsItsColumnAndPaintsTheOtherRows) {
    TForm Form{nullptr};
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"DAY", ftDate);
    DS->Open();
    for (int I = 1; I <= 4; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"DAY")->SetAsDateTime(EncodeDate(2024, Word(I), Word(I * 5)));
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TSelectingGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    auto* Picker = new TdaDBDateTimePicker(&Form);
    Picker->SetName(u"DayPicker");
    Picker->SetVisible(false);
    Picker->SetParent(Grid);
    Picker->SetBorderStyle(Controls::bsNone);
    Picker->SetDisplayFormat(u"yyyy-mm-dd");
    Picker->SetDataSource(Source);
    Picker->SetDataField(u"DAY");
    Grid->ControlType()->Add(u"ID;Spin;Nothing");
    Grid->ControlType()->Add(u"DAY;CustomEdit;DayPicker;T");
    Form.Show();
    Grid->HandleNeeded();
    Grid->SetDataSource(Source);
    ProcessMessages();

    TWinControl* Found = nullptr;
    ASSERT_TRUE(Grid->IsCustomEditCell(2, 1, Found));
    EXPECT_EQ(Found, Picker);
    EXPECT_FALSE(Grid->IsCustomEditCell(1, 1, Found)) << "no embedded edit type";
    EXPECT_FALSE(Grid->IsCustomEditCell(2, 0, Found)) << "a title cell";
    EXPECT_EQ(Grid->CacheColInfo()[2].CustomControl, Picker);
    EXPECT_TRUE(Grid->CacheColInfo()[2].AlwaysPaints);
    EXPECT_EQ(Grid->GetComponent(u"DayPicker"), Picker);
    EXPECT_EQ(Grid->GetComponent(u"Nobody"), nullptr);
    EXPECT_EQ(Grid->GetComponent(u"DayPicker."), nullptr);

    // Every row's cell shows its own day, drawn by the picker; the picker keeps its own record.
    Grid->Invalidate();
    auto B = GrabControl(Grid);
    Keep(*B, "grid-custom-control");
    const TPoint C = Grid->ClientOrigin(), F = Form.ClientOrigin();
    const int DX = C.X - F.X - Grid->Left(), DY = C.Y - F.Y - Grid->Top();
    std::vector<std::vector<TColor>> Rows;
    for (int R = 1; R <= 4; ++R) {
        TRect Cell = Grid->CellRect(2, R);
        OffsetRect(Cell, DX, DY);
        EXPECT_FALSE(IsRectEmpty(InkBox(B->Canvas(), Cell, Grid->Color()))) << "row " << R;
        std::vector<TColor> Pixels;
        for (int X = Cell.Left; X < Cell.Right; ++X)
            Pixels.push_back(PixelOf(*B, X, (Cell.Top + Cell.Bottom) / 2));
        Rows.push_back(Pixels);
    }
    EXPECT_NE(Rows[1], Rows[2]) << "the rows show different days";
    EXPECT_EQ(DS->RecNo(), 1);
    EXPECT_EQ(Picker->DateTime(), EncodeDate(2024, 1, 5));

    // Over the current cell.
    Grid->SetFocus();
    Grid->SelectColumn(1);
    Picker->SetVisible(true);
    Grid->UpdateCustomEdit();
    EXPECT_EQ(Grid->CurrentCustomEdit(), Picker);
    EXPECT_EQ(Picker->BoundsRect(), Grid->CellRect(2, Grid->Row()));

    // Without a line the grid's own date-time picker takes date fields, unless switched off.
    Grid->ControlType()->Clear();
    Grid->LayoutChanged();
    EXPECT_FALSE(Grid->IsCustomEditCell(2, 1, Found));
    Grid->UsePicker(Picker);
    EXPECT_TRUE(Grid->IsCustomEditCell(2, 1, Found));
    EXPECT_FALSE(Grid->IsCustomEditCell(1, 1, Found)) << "not a date";
    TdaEditControlOptions O = Grid->EditControlOptions();
    O.Include(ecoDisableDateTimePicker);
    Grid->SetEditControlOptions(O);
    EXPECT_FALSE(Grid->IsCustomEditCell(2, 1, Found));

    // A control freed first is forgotten.
    delete Picker;
    EXPECT_EQ(Grid->CurrentCustomEdit(), nullptr);
    EXPECT_EQ(Grid->DateTimePicker(), nullptr);
}

TEST(GridControls, ABoundPickerInAFocusedGridShowsItsTextInTheGridsHighlight) {
    TForm Form{nullptr};
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"DAY", ftDate);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"DAY")->SetAsDateTime(EncodeDate(2024, 2, 29));
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 200);
    auto* Picker = new TdaDBDateTimePicker(&Form);
    Picker->SetParent(Grid);
    Picker->SetBorderStyle(Controls::bsNone);
    Picker->SetBounds(200, 60, 120, 20);
    Picker->SetDisplayFormat(u"yyyy-mm-dd");
    Picker->SetDataSource(Source);
    Picker->SetDataField(u"DAY");
    auto* Other = new TEdit(&Form);
    Other->SetParent(&Form);
    Other->SetBounds(0, 220, 80, 20);
    bool Asked = false;
    Grid->OnCalcCellColors = [&](TObject*, TField* Field, TGridDrawState, bool Highlight, TFont*,
                                 TBrush* Brush) {
        if (Highlight && Field && Field->FieldName() == u"DAY") {
            Asked = true;
            Brush->SetColor(clLime);
        }
    };
    Form.Show();
    Grid->SetDataSource(Source);
    Grid->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Grid->Focused(); }));
    ASSERT_TRUE(Picker->IsInFocusedGrid());
    Picker->Invalidate();
    auto Lit = GrabControl(Picker);
    Keep(*Lit, "picker-in-focused-grid");
    EXPECT_TRUE(Asked) << "the grid's colour event, found by its name";
    EXPECT_EQ(PixelOf(*Lit, Picker->TextRightEdge() - 4, Picker->ClientHeight() / 2), clLime);
    EXPECT_FALSE(IsRectEmpty(
        InkBox(Lit->Canvas(), Rect(0, 0, Picker->TextRightEdge(), Picker->ClientHeight()), clLime)));
    // Without the grid's focus: the picker's own colours.
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    EXPECT_FALSE(Picker->IsInFocusedGrid());
    Picker->Invalidate();
    auto Plain = GrabControl(Picker);
    EXPECT_NE(PixelOf(*Plain, Picker->TextRightEdge() - 4, Picker->ClientHeight() / 2), clLime);
}

TEST(GridPaint, AGroupBandScrolledPartlyOutOfViewIsCutAtTheFixedColumns) {
    TGridFixture Fx(4, false);
    Fx.Grid->SetUseTFields(false);
    Fx.Grid->SetDisableThemesInTitle(true);
    Fx.Grid->SetTitleLines(2);
    Fx.Grid->Selected()->SetText(u"ID\t4\tNo.\tF\nNAME\t40\tName\tF\tPlace\nCITY\t40\tTown\tF\tPlace\n");
    Fx.Grid->OnCalcTitleAttributes = [](TObject*, const String& Name, TFont*, TBrush* Brush, TAlignment&) {
        if (Name == u"Place") Brush->SetColor(clYellow);
    };
    Fx.Grid->SetDataSource(Fx.Source);
    Fx.Grid->SetLeftCol(3); // NAME, the group's first column, scrolled out of view
    ASSERT_EQ(Fx.Grid->LeftCol(), 3);
    ProcessMessages();
    auto Pic = GrabControl(Fx.Grid);
    Keep(*Pic, "grid-group-band-scrolled");
    TRect Band;
    int EndCol, StartCol;
    Fx.Grid->GroupNameCellRect(3, 0, Band, false, EndCol, StartCol);
    const TRect Town = Fx.Grid->CellRect(3, 0);
    const int FixedEdge = Town.Left, Y = Band.Top + 2;
    ASSERT_LT(Band.Left, FixedEdge) << "the whole band reaches under the fixed columns";
    EXPECT_NE(Fx.GrabPixel(*Pic, FixedEdge - 3, Y), ColorToRGB(clYellow))
        << "the fixed title keeps its own look";
    EXPECT_EQ(Fx.GrabPixel(*Pic, FixedEdge + 3, Y), ColorToRGB(clYellow));
    // The group's name stays centred over the whole band: here near the fixed edge, cut there.
    auto Dark = [&](int X, int Yi) { return (Fx.GrabPixel(*Pic, X, Yi) & 0xFF) < 100; };
    int InkLeft = INT32_MAX, InkRight = INT32_MIN;
    for (int X = FixedEdge; X < Town.Right - 2; ++X)
        for (int Yi = Band.Top + 1; Yi < Band.Bottom - 1; ++Yi)
            if (Dark(X, Yi)) {
                InkLeft = std::min(InkLeft, X);
                InkRight = std::max(InkRight, X);
            }
    ASSERT_NE(InkLeft, INT32_MAX) << "part of the name shows";
    for (int X = FixedEdge - 8; X < FixedEdge - 2; ++X)
        for (int Yi = Band.Top + 2; Yi < Band.Bottom - 2; ++Yi)
            EXPECT_FALSE(Dark(X, Yi)) << "no letter over the fixed title at " << X << "," << Yi;
    EXPECT_LT(InkLeft, FixedEdge + 10);
    EXPECT_LT(InkRight, (FixedEdge + Town.Right) / 2 - 20) << "not centred over the visible part alone";
}

namespace {
// An edit whose key press a test calls the way the edit's window does.
class TKeyPressEdit : public TdaDBEdit {
public:
    using TdaDBEdit::KeyPress;
    using TdaDBEdit::TdaDBEdit;
};
} // namespace

// Inside a data grid an edit that takes no returns consumes the Enter typed into it: the grid has
// moved on with the key already, and the cell's text gets no line break.
TEST(GridInCellEdit, AnEditInsideADataGridConsumesEnter) {
    TGridFixture Fx(3);
    auto* InGrid = new TKeyPressEdit(&Fx.Form);
    InGrid->SetBorderStyle(Controls::bsNone);
    InGrid->SetParent(Fx.Grid);
    InGrid->SetBounds(2, 2, 80, 18);
    InGrid->SetDataSource(Fx.Source);
    InGrid->SetDataField(u"NAME");
    ProcessMessages();
    const String Before = InGrid->Text();
    InGrid->Perform(WM_CHAR, u'\r', 0);
    EXPECT_EQ(InGrid->Text(), Before) << "no line break in the cell's text";
    Char Key = u'\r';
    InGrid->KeyPress(Key);
    EXPECT_EQ(Key, 0);
}

// Ctrl+Enter in the cell editor is the editor's: a word-wrapped text cell takes a line break,
// a floating-point cell drops the line feed (no number reads one), and neither ends the edit.
TEST(GridKeys, CtrlEnterInTheEditorBreaksAWrappedTextAndAFloatCellDropsIt) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"NAME", ftString, 40);
    DS->FieldDefs().Add(u"PRICE", ftFloat);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"ab");
    DS->FieldByName(u"PRICE")->SetAsFloat(1.5);
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TSelectingGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgWordWrap} - TdaDBGridOptions{dgAlwaysShowEditor});
    Form.Show();
    Grid->SetDataSource(Source);
    Grid->SetFocus();
    ProcessMessages();
    struct TCase {
        int Column;
        const char16_t* After;
    };
    for (const TCase& C : {TCase{0, u"a\r\nb"}, TCase{1, u"1.5"}}) {
        SCOPED_TRACE(C.Column == 0 ? "text" : "float");
        Grid->SelectColumn(C.Column);
        Grid->SetFocus();
        KeyMessages(Grid, VK_F2);
        TInplaceEdit* Ed = Grid->InplaceEditor();
        ASSERT_TRUE(Ed && WaitUntil([&] { return Ed->Focused(); }));
        Ed->SetSelStart(1);
        Ed->SetSelLength(0);
        SynthKey(Ed, VK_RETURN, TShiftState{ssCtrl});
        ProcessMessages();
        ASSERT_TRUE(Grid->EditorMode());
        ASSERT_TRUE(Ed->Focused());
        EXPECT_EQ(Ed->Text(), C.After);
        DS->Cancel();
        KeyMessages(Ed, VK_ESCAPE);
    }
}

// A line break typed into a word-wrapped text cell (Ctrl+Enter) starts the record's edit as any
// typed character does, so that the field gets it on every road out of the cell, at the text's
// very end as in its middle.
TEST(GridKeys, ALineBreakTypedIntoAWrappedTextReachesTheField) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 460, 300);
    auto* DS = new TMemDataSet(&Form);
    DS->FieldDefs().Add(u"NAME", ftString, 40);
    DS->FieldDefs().Add(u"TOWN", ftString, 40);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"ab");
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TSelectingGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 440, 260);
    Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgWordWrap, dgTabs} -
                     TdaDBGridOptions{dgAlwaysShowEditor});
    Form.Show();
    Grid->SetDataSource(Source);
    Grid->SetFocus();
    ProcessMessages();
    const struct {
        const char* Name;
        std::function<void(TInplaceEdit*)> Leave;
    } Roads[] = {
        {"Enter", [](TInplaceEdit* Ed) { SynthKey(Ed, VK_RETURN); }},
        {"Tab", [](TInplaceEdit* Ed) { SynthKey(Ed, VK_TAB); }},
        {"a post from elsewhere", [DS](TInplaceEdit*) { DS->Post(); }},
    };
    for (const auto& Road : Roads)
        for (const auto& [Caret, After] : {std::pair{2, "ab\r\n"}, std::pair{1, "a\r\nb"}}) {
            SCOPED_TRACE(std::string(Road.Name) + (Caret == 2 ? ", at the end" : ", in the middle"));
            DS->First();
            DS->Edit();
            DS->FieldByName(u"NAME")->SetAsString(u"ab");
            DS->Post();
            Grid->SelectColumn(0);
            Grid->SetFocus();
            KeyMessages(Grid, VK_F2);
            TInplaceEdit* Ed = Grid->InplaceEditor();
            ASSERT_TRUE(Ed && WaitUntil([&] { return Ed->Focused(); }));
            Ed->SetSelStart(Caret);
            Ed->SetSelLength(0);
            SynthKey(Ed, VK_RETURN, TShiftState{ssCtrl});
            ProcessMessages();
            ASSERT_EQ(StringToUtf8(Ed->Text()), After);
            Road.Leave(Ed);
            ProcessMessages();
            if (DS->State() != dsBrowse) DS->Post();
            EXPECT_EQ(StringToUtf8(DS->FieldByName(u"NAME")->AsString()), After);
        }
}

// Left at the start of the editor's text and Right at its end stay in the text unless the grid
// always shows its editor, where they move to the next column.
TEST(GridKeys, LeftAndRightAtTheEditorsEdgeMoveTheColumnOnlyWhileTheEditorAlwaysShows) {
    for (const bool Always : {false, true})
        for (const Word Key : {Word(VK_LEFT), Word(VK_RIGHT)}) {
            SCOPED_TRACE(std::string(Always ? "always shows" : "shown by F2") +
                         (Key == VK_LEFT ? ", Left" : ", Right"));
            TGridFixture Fx(3);
            TdaDBGridOptions O = Fx.Grid->Options();
            if (Always)
                O.Include(dgAlwaysShowEditor);
            else
                O.Exclude(dgAlwaysShowEditor);
            Fx.Grid->SetOptions(O);
            Fx.Grid->SelectColumn(1);
            if (!Fx.Grid->EditorMode()) KeyMessages(Fx.Grid, VK_F2);
            TInplaceEdit* Ed = Fx.Grid->InplaceEditor();
            ASSERT_TRUE(Ed && WaitUntil([&] { return Ed->Focused(); }));
            ASSERT_EQ(Ed->Text(), u"name1");
            Ed->SetSelStart(Key == VK_LEFT ? 0 : 5);
            Ed->SetSelLength(0);
            SynthKey(Ed, Key);
            ProcessMessages();
            EXPECT_EQ(Fx.Grid->SelectedIndex(), Always ? (Key == VK_LEFT ? 0 : 2) : 1);
        }
}
