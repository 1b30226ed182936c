// The header's columns without a window: layout by position, width limits, auto-size and spring
// columns, moving positions, shared width changes, index upkeep on deletion, and the header's
// stream record with the damaged streams it refuses.

#include "TreeTestSupport.h"

#include "support/TestSupport.h"

#include "platform/base/Math.h"
#include "platform/base/Streams.h"

#include <cstring>

namespace {

// A windowless test tree, 400 by 200, holding one column per given width (three of 100 by
// default). Columns are appended, so each column's position equals its index until a case moves
// one; Lefts and Widths report in index order, not display order.
struct THeaderFixture {
    TTestTree Tree;
    TLTHeader* H = Tree.Header();
    TLeanTreeColumns* Cols = H->Columns();

    explicit THeaderFixture(std::initializer_list<int> Widths = {100, 100, 100}) {
        Tree.SetBounds(0, 0, 400, 200);
        for (int W : Widths)
            Cols->Add()->SetWidth(W);
    }
    // Left is read per index, so after a reorder or a hidden column the values are not sorted; the
    // layout case traces such a list.
    std::vector<int> Lefts() const {
        std::vector<int> L;
        for (int I = 0; I < Cols->Count(); ++I)
            L.push_back(Cols->Items(I)->Left());
        return L;
    }
    std::vector<int> Widths() const {
        std::vector<int> W;
        for (int I = 0; I < Cols->Count(); ++I)
            W.push_back(Cols->Items(I)->Width());
        return W;
    }
};

// Worked layout: widths 50, 70 and 30 give lefts 0, 50 and 120 and a total of 150. Moving column 2
// to position 0 makes the map 2, 0, 1, so column 2 starts at 0, column 0 at 30 and column 1 at 80.
TEST(HeaderColumns, LayOutByPositionAndSkipHiddenColumns) {
    THeaderFixture F({50, 70, 30});
    EXPECT_EQ(F.Lefts(), (std::vector<int>{0, 50, 120}));
    EXPECT_EQ(F.Cols->TotalWidth(), 150);
    EXPECT_EQ(F.H->MainColumn(), 0);
    F.Cols->Items(2)->SetPosition(0);
    EXPECT_EQ(F.Cols->PositionToIndex(), (std::vector<TColumnIndex>{2, 0, 1}));
    EXPECT_EQ(F.Lefts(), (std::vector<int>{30, 80, 0}));
    // A hidden column keeps its place in the map but takes no width: column 0 still reports left
    // 30, column 1 slides to 30, and the total drops to 30 + 70 = 100.
    F.Cols->Items(0)->SetOptions(F.Cols->Items(0)->Options() - TLTColumnOptions{coVisible});
    EXPECT_EQ(F.Lefts(), (std::vector<int>{30, 30, 0}));
    EXPECT_EQ(F.Cols->TotalWidth(), 100);
    EXPECT_EQ(F.Cols->GetFirstVisibleColumn(), 2);
    EXPECT_EQ(F.Cols->GetNextVisibleColumn(2), 1);
    EXPECT_EQ(F.Cols->GetNextVisibleColumn(1), ColumnNotFound);
    // Column 1 covers X 30 up to 100 with the right edge excluded, so 35 finds it while 100 and -1
    // find nothing.
    EXPECT_EQ(F.Cols->ColumnFromPosition(TPoint{35, 5}), 1);
    EXPECT_EQ(F.Cols->ColumnFromPosition(TPoint{-1, 5}), ColumnNotFound);
    EXPECT_EQ(F.Cols->ColumnFromPosition(TPoint{100, 5}), ColumnNotFound);
    // The position overload reads the map. Position 1 holds column 0 even while hidden, and
    // position 3 lies past the three columns, which gives ColumnNone rather than ColumnNotFound.
    EXPECT_EQ(F.Cols->ColumnFromPosition(TColumnPosition{1}), 0);
    EXPECT_EQ(F.Cols->ColumnFromPosition(TColumnPosition{3}), ColumnNone);
    // Both edges start at -9, so the expected 30 and 100 show the call wrote them.
    int Left = -9, Right = -9;
    EXPECT_EQ(F.Cols->ColumnAndEdgesAt(TPoint{35, 5}, Left, Right), 1);
    EXPECT_EQ((std::pair{Left, Right}), (std::pair{30, 100}));
    EXPECT_EQ(F.Cols->ColumnAndEdgesAt(TPoint{100, 5}, Left, Right), ColumnNotFound);
}

// GetRect places a column inside the header strip by layout alone. Column 1 spans 150 to 350 of
// the strip, and after a horizontal scroll of -120 its Left reads 30 while its rect stays the
// same.
TEST(HeaderColumns, AColumnsRectIsItsPartOfTheHeaderStripWhereverTheTreeScrolled) {
    THeaderFixture F({150, 200, 250});
    F.H->SetOptions(F.H->Options() + TLTHeaderOptions{hoVisible});
    F.H->SetHeight(20);
    const TRect Strip = F.Tree.HeaderRect();
    ASSERT_EQ(Strip.Height(), 20);
    const TRect Expected{Strip.Left + 150, Strip.Top, Strip.Left + 350, Strip.Bottom};
    EXPECT_EQ(F.Cols->Items(1)->GetRect(), Expected);
    // The columns' 600 pixels exceed the 400-pixel tree, so once the range is computed there is
    // room for the -120 offset.
    F.Tree.UpdateHorizontalRange();
    F.Tree.SetOffsetX(-120);
    ASSERT_EQ(F.Cols->Items(1)->Left(), 30);
    EXPECT_EQ(F.Cols->Items(1)->GetRect(), Expected);
}

// Moving a column shifts every column between its old and new positions by one. For example,
// column 0 to position 3 gives map 1, 2, 3, 0. Position 99 is clamped to the last position, 3, and
// a move to its own position changes nothing.
TEST(HeaderColumns, MovingPositionsShiftsTheOthers) {
    struct TCase {
        TColumnIndex Column;
        TColumnPosition To;
        std::vector<TColumnIndex> Map;
    };
    for (const TCase& C : std::vector<TCase>{{0, 3, {1, 2, 3, 0}},
                                             {3, 0, {3, 0, 1, 2}},
                                             {1, 2, {0, 2, 1, 3}},
                                             {2, 99, {0, 1, 3, 2}}, // clamped to the last position
                                             {1, 1, {0, 1, 2, 3}}}) {
        THeaderFixture F({10, 20, 30, 40});
        F.Cols->Items(C.Column)->SetPosition(C.To);
        EXPECT_EQ(F.Cols->PositionToIndex(), C.Map) << C.Column << " to " << C.To;
        // This checks the inverse of the map: each column's Position is its slot in
        // PositionToIndex.
        for (std::size_t P = 0; P < C.Map.size(); ++P)
            EXPECT_EQ(F.Cols->Items(C.Map[P])->Position(), P);
    }
}

// Worked clamps: 5 under a minimum of 10 reads 10, 20000 over a maximum of 10000 reads 10000, and
// with a minimum of 0 a zero width is kept.
TEST(HeaderColumns, WidthsStayWithinTheirLimits) {
    struct TCase {
        int Min, Max, Set, Expected;
    };
    for (const TCase& C : std::vector<TCase>{{10, 10000, 5, 10},
                                             {10, 10000, 20000, 10000},
                                             {30, 60, 45, 45},
                                             {30, 60, 70, 60},
                                             {0, 10000, 0, 0}}) {
        THeaderFixture F({50});
        TLeanTreeColumn* Col = F.Cols->Items(0);
        Col->SetMinWidth(C.Min);
        Col->SetMaxWidth(C.Max);
        Col->SetWidth(C.Set);
        EXPECT_EQ(Col->Width(), C.Expected) << C.Min << ".." << C.Max << " <- " << C.Set;
    }
    // Lowering the maximum to 40 pulls the width of 50 down to 40, while LastWidth keeps 50. A
    // minimum of 80 asked above that maximum stops at 40, and a margin of -3 reads back as 4.
    THeaderFixture F({50});
    TLeanTreeColumn* Col = F.Cols->Items(0);
    Col->SetMaxWidth(40);
    EXPECT_EQ(Col->Width(), 40); // the width follows a lowered maximum
    EXPECT_EQ(Col->LastWidth(), 50);
    Col->SetMinWidth(80);
    EXPECT_EQ(Col->MinWidth(), 40); // a minimum above the maximum stops at the maximum
    Col->SetMargin(-3);
    EXPECT_EQ(Col->Margin(), 4);
}

// With a tree width of 400, columns of 100 and 60 leave 240 for auto-size column 1. Widening
// column 0 to 150 leaves 190. Once capped at a maximum of 100, column 1 stays at 100 although 400
// - 150 - 61 = 189 would be free.
TEST(HeaderColumns, AutoSizeColumnTakesTheRoomTheOthersLeave) {
    THeaderFixture F({100, 50, 60});
    F.H->SetAutoSizeIndex(1);
    F.H->SetOptions(F.H->Options() + TLTHeaderOptions{hoAutoResize});
    EXPECT_EQ(F.Widths(), (std::vector<int>{100, 240, 60}));
    F.Cols->Items(0)->SetWidth(150);
    EXPECT_EQ(F.Widths(), (std::vector<int>{150, 190, 60}));
    F.Cols->Items(1)->SetMaxWidth(100);
    F.Cols->Items(2)->SetWidth(61);
    EXPECT_EQ(F.Widths()[1], 100);
    // An auto-size index out of range means the last column.
    THeaderFixture G({100, 50});
    // With only two columns, index 7 falls back to column 1, which takes 400 - 100 = 300.
    G.H->SetAutoSizeIndex(7);
    G.H->SetOptions(G.H->Options() + TLTHeaderOptions{hoAutoResize});
    EXPECT_EQ(G.Widths(), (std::vector<int>{100, 300}));
}

// Columns 0 and 2 spring. The first ShareSpringWidth only records the tree's width, and each later
// call shares the difference from the recorded width among the spring columns.
TEST(HeaderColumns, SpringColumnsShareWidthChanges) {
    THeaderFixture F({100, 100, 100});
    for (int I : {0, 2})
        F.Cols->Items(I)->SetOptions(F.Cols->Items(I)->Options() + TLTColumnOptions{coAutoSpring});
    F.H->SetOptions(F.H->Options() + TLTHeaderOptions{hoAutoSpring});
    F.H->ShareSpringWidth(); // remembers the width
    // Growing by 31 gives each spring column 15.5; each takes 15 and keeps 0.5 as its rest.
    F.Tree.SetBounds(0, 0, 431, 200);
    F.H->ShareSpringWidth();
    // 31 pixels: 15.5 each; the halves wait in the spring rest.
    EXPECT_EQ(F.Widths(), (std::vector<int>{115, 100, 115}));
    EXPECT_FLOAT_EQ(F.Cols->Items(0)->SpringRest(), 0.5f);
    // One more pixel adds 0.5 to each, and with the 0.5 rest that makes a whole pixel, so each
    // goes from 115 to 116. Shrinking back to 400 returns all three to 100.
    F.Tree.SetBounds(0, 0, 432, 200);
    F.H->ShareSpringWidth();
    EXPECT_EQ(F.Widths(), (std::vector<int>{116, 100, 116}));
    F.Tree.SetBounds(0, 0, 400, 200);
    F.H->ShareSpringWidth();
    EXPECT_EQ(F.Widths(), (std::vector<int>{100, 100, 100}));
}

// ResizeColumns spreads a change over columns 0 to 2 and returns what it applied. A shrink of 10
// gives 3, 3 and 4 the first time, then 3, 4 and 3, so the extra pixel does not always land on the
// same column. A change of 0 returns 0.
TEST(HeaderColumns, SharedShrinkSpreadsOddPixels) {
    THeaderFixture F({100, 100, 100});
    EXPECT_EQ(F.H->ResizeColumns(-10, 0, 2), -10);
    EXPECT_EQ(F.Widths(), (std::vector<int>{97, 97, 96}));
    EXPECT_EQ(F.H->ResizeColumns(-10, 0, 2), -10);
    EXPECT_EQ(F.Widths(), (std::vector<int>{94, 93, 93}));
    EXPECT_EQ(F.H->ResizeColumns(0, 0, 2), 0);
    // Limits cut the change: two columns can give 80 pixels each at most.
    THeaderFixture G({90, 90});
    // Each 90-pixel column can shrink only to its minimum of 10, so of the -500 asked only 2 × 80
    // = 160 is applied and returned.
    EXPECT_EQ(G.H->ResizeColumns(-500, 0, 1), -160);
    EXPECT_EQ(G.Widths(), (std::vector<int>{10, 10}));
}

// The average of 10 and 15 is 12.5, which rounds to the even 12. With no columns the result is 18,
// which the case gives as the tree's indent.
TEST(HeaderColumns, ScrollWidthIsTheRoundedAverage) {
    THeaderFixture F({10, 15});
    EXPECT_EQ(F.Cols->GetScrollWidth(), 12); // 12.5 to even
    THeaderFixture G({});
    EXPECT_EQ(G.Cols->GetScrollWidth(), 18); // the tree's indent
}

// After a deletion the sort and main indexes follow their columns. Deleting 1 moves sort 2 down to
// 1. Deleting the sort column itself clears it to -1 while main 2 becomes 1. Deleting column 0
// clears sort, yet main stays 0, the column that now holds that index. The map is renumbered to 0,
// 1.
TEST(HeaderColumns, DeletingAColumnKeepsTheIndexesRight) {
    struct TCase {
        TColumnIndex Deleted, Sort, Main, ExpectSort, ExpectMain;
    };
    for (const TCase& C : std::vector<TCase>{{1, 2, 0, 1, 0}, {1, 1, 2, -1, 1}, {0, 0, 0, -1, 0}}) {
        THeaderFixture F({10, 20, 30});
        F.H->SetMainColumn(C.Main);
        F.H->SetSortColumn(C.Sort);
        F.Cols->Delete(C.Deleted);
        EXPECT_EQ(F.H->SortColumn(), C.ExpectSort) << C.Deleted;
        EXPECT_EQ(F.H->MainColumn(), C.ExpectMain) << C.Deleted;
        EXPECT_EQ(F.Cols->PositionToIndex(), (std::vector<TColumnIndex>{0, 1}));
    }
    // Removing the only column leaves no main column. A main index of 5 with two columns is
    // clamped to the last, 1.
    THeaderFixture One({10});
    One.Cols->Delete(0);
    EXPECT_EQ(One.H->MainColumn(), ColumnNone);
    THeaderFixture Two({10, 20});
    Two.H->SetMainColumn(5);
    EXPECT_EQ(Two.H->MainColumn(), 1);
}

// A plain caption comes back as set, while the caption of wide characters yields "Column" and the
// index, 2.
TEST(HeaderColumns, DisplayNameFallsBackForWideCaptions) {
    THeaderFixture F({10, 20, 30});
    F.Cols->Items(0)->SetText(u"Zeile");
    F.Cols->Items(2)->SetText(u"\u0417\u0430\u043f");
    EXPECT_EQ(F.Cols->Items(0)->DisplayName(), u"Zeile");
    EXPECT_EQ(F.Cols->Items(2)->DisplayName(), u"Column 2");
}

// Each node stores its value and the value's negation. Comparing on column 1 reads the negations,
// so the ascending sort puts the values in the order 3, 2, 1. Columns records the column each
// comparison was asked for.
TEST(HeaderColumns, SortColumnSortsTheTreeByItsColumn) {
    THeaderFixture F({10, 20});
    F.Tree.SetNodeDataSize(sizeof(int) * 2);
    for (int I : {3, 1, 2}) {
        PLeanNode Node = F.Tree.AddChild(nullptr);
        auto* D = static_cast<int*>(F.Tree.GetNodeData(Node));
        D[0] = I;
        D[1] = -I;
    }
    std::vector<TColumnIndex> Columns;
    F.Tree.OnCompareNodes = [&](TBaseLeanTree* T, PLeanNode A, PLeanNode B, TColumnIndex Column,
                                int& Result) {
        Columns.push_back(Column);
        // Only column 1 reads the second int; every other column reads the first.
        const int I = Column == 1 ? 1 : 0;
        Result = static_cast<int*>(T->GetNodeData(A))[I] - static_cast<int*>(T->GetNodeData(B))[I];
    };
    // With automatic sorting on, setting the sort column sorts at once, with no explicit sort
    // call.
    F.Tree.SetAuto({toAutoSort});
    F.H->SetSortColumn(1);
    std::vector<int> Order;
    for (PLeanNode N : F.Tree.Nodes())
        Order.push_back(static_cast<int*>(F.Tree.GetNodeData(N))[0]);
    EXPECT_EQ(Order, (std::vector<int>{3, 2, 1}));
    ASSERT_FALSE(Columns.empty());
    EXPECT_EQ(Columns.back(), 1);
    // Without auto sorting a new direction only repaints.
    F.Tree.SetAuto({}, {toAutoSort});
    Columns.clear();
    F.H->SetSortDirection(sdDescending);
    EXPECT_TRUE(Columns.empty());
}

// ---- The stream record ----------------------------------------------------------------------------

std::string HeaderBytes(TLTHeader* H) {
    // The whole header is saved into memory, and every byte is copied into a string so that cases
    // can compare or patch it.
    TMemoryStream S;
    H->SaveToStream(&S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

void LoadBytes(TLTHeader* H, const std::string& Bytes) {
    TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    // Rewinding is needed because WriteBuffer leaves the position at the end, where a load would
    // find nothing.
    S.SetPosition(0);
    H->LoadFromStream(&S);
}

// Writes a 4-byte int in host byte order, so an offset must point at the start of a 4-byte field.
void PutInt(std::string& Bytes, std::size_t Offset, std::int32_t Value) {
    std::memcpy(Bytes.data() + Offset, &Value, 4);
}

// Columns get text, hint, alignment, tag, colour and a moved position, and the header gets main,
// sort, style, options, font and a constraint. All must survive save and load into an empty
// header. The last check resaves and expects identical bytes.
TEST(HeaderStream, RoundTripKeepsColumnsAndHeaderValues) {
    THeaderFixture F({60, 200, 90});
    F.Cols->Items(0)->SetText(u"LineNr");
    F.Cols->Items(1)->SetText(u"Line");
    F.Cols->Items(1)->SetHint(u"The text");
    F.Cols->Items(2)->SetCaptionAlignment(taCenter);
    F.Cols->Items(2)->SetTag(7);
    F.Cols->Items(2)->SetColor(clYellow);
    // Moving column 0 to the end makes the map differ from identity, so the load must restore both
    // the map and the lefts.
    F.Cols->Items(0)->SetPosition(2);
    F.H->SetMainColumn(1);
    F.H->SetSortColumn(2);
    F.H->SetSortDirection(sdDescending);
    F.H->SetStyle(hsPlates);
    F.H->SetOptions(TLTHeaderOptions{hoColumnResize, hoDrag, hoHotTrack, hoShowSortGlyphs, hoVisible});
    F.H->Font()->SetName(u"Arial");
    F.H->Font()->SetStyle({fsBold});
    F.H->FixedAreaConstraints()->SetMaxWidthPercent(40);
    const std::string Bytes = HeaderBytes(F.H);

    THeaderFixture G({});
    LoadBytes(G.H, Bytes);
    ASSERT_EQ(G.Cols->Count(), 3);
    EXPECT_TRUE(G.Cols->Equals(*F.Cols));
    EXPECT_EQ(G.Cols->PositionToIndex(), F.Cols->PositionToIndex());
    EXPECT_EQ(G.Lefts(), F.Lefts());
    EXPECT_EQ(G.H->MainColumn(), 1);
    EXPECT_EQ(G.H->SortColumn(), 2);
    EXPECT_EQ(G.H->SortDirection(), sdDescending);
    EXPECT_EQ(G.H->Style(), hsPlates);
    EXPECT_EQ(G.H->Options(), F.H->Options());
    EXPECT_EQ(G.H->Font()->Name(), u"Arial");
    EXPECT_EQ(G.H->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(G.H->FixedAreaConstraints()->MaxWidthPercent(), 40);
    EXPECT_EQ(HeaderBytes(G.H), Bytes);
}

// A stored column read into a column of other limits takes its own limits before its width, so
// that the stored width comes back as stored, whether it lies above or below the old limits.
TEST(HeaderStream, AStoredColumnsWidthComesBackWhateverTheLimitsItReplaces) {
    // If the loader applied the stored width of 500 while the old limits were in place, it would
    // be cut to 100 in the first case or raised to 700 in the second. Only new limits before width
    // return 500 in both.
    struct TCase {
        int OldMin, OldMax, Min, Max, Width;
    } Cases[] = {
        {10, 100, 400, 600, 500}, // above the column's old maximum
        {700, 900, 10, 600, 500}, // below its old minimum
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Width);
        THeaderFixture F({60});
        TLeanTreeColumn* Stored = F.Cols->Items(0);
        Stored->SetMaxWidth(C.Max);
        Stored->SetMinWidth(C.Min);
        Stored->SetWidth(C.Width);
        TMemoryStream S;
        Stored->SaveToStream(&S);
        THeaderFixture G({60});
        TLeanTreeColumn* Column = G.Cols->Items(0);
        Column->SetMaxWidth(C.OldMax);
        Column->SetMinWidth(C.OldMin);
        S.SetPosition(0);
        Column->LoadFromStream(&S, 6);
        EXPECT_EQ(Column->MinWidth(), C.Min);
        EXPECT_EQ(Column->MaxWidth(), C.Max);
        EXPECT_EQ(Column->Width(), C.Width);
    }
}

// The options offset skips the 12 header bytes, 8 bytes of empty text and hint lengths, and nine
// 4-byte values: 12 + 8 + 36 = 56.
TEST(HeaderStream, OldRecordsConvertOptionsAndSkipLaterFields) {
    // A version 1 column record: options of the old layout, Tag and Alignment, no Color.
    THeaderFixture F({50});
    std::string Bytes = HeaderBytes(F.H);
    // Marker, version, count, then the column record: text and hint lengths and 10 values.
    PutInt(Bytes, 4, 1);
    const std::size_t Options = 12 + 8 + 4 * 9;
    PutInt(Bytes, Options, 0x7F); // old bits 0..6: bits 4..6 move up one
    // Version 1 reads no Color, no default width and nothing after the sort direction.
    const std::size_t Color = Options + 4 + 8;
    Bytes.erase(Color, 4);
    Bytes.erase(Color + 4, 4);
    Bytes.resize(Bytes.size() - 8 * 4);
    THeaderFixture G({});
    G.H->SetMainColumn(ColumnNone);
    LoadBytes(G.H, Bytes);
    ASSERT_EQ(G.Cols->Count(), 1);
    EXPECT_EQ(G.Cols->Items(0)->Options(),
              (TLTColumnOptions{coAllowClick, coDraggable, coEnabled, coParentBidiMode, coResizable,
                                coShowDropMark, coVisible}));
}

// Offsets in the good record: the count is at 8, and the first column record starts at 12 with its
// text length. The four-character "Name" stores 8 bytes, so text takes two bytes per character.
TEST(HeaderStream, DamagedRecordsAreRefusedAndChangeNothing) {
    THeaderFixture F({60, 70});
    F.Cols->Items(0)->SetText(u"Name");
    const std::string Good = HeaderBytes(F.H);
    const std::size_t Count = 8, TextLength = 12;
    // The position map follows the two column records of 60 bytes each, the first with its text.
    const std::size_t Map = 12 + (60 + 8) + 60;
    // The font name's length: before "Tahoma" and the 13 values after it.
    const std::size_t FontName = Good.size() - 13 * 4 - 6 - 4;
    // Reads a field from the unpatched record. The ASSERTs below confirm each offset lands where
    // the damage cases expect before any of them runs.
    auto IntAt = [&](std::size_t Offset) {
        std::int32_t V = 0;
        std::memcpy(&V, Good.data() + Offset, 4);
        return V;
    };
    ASSERT_EQ(IntAt(Count), 2);
    ASSERT_EQ(IntAt(TextLength), 4);
    ASSERT_EQ(IntAt(Map), 0);
    ASSERT_EQ(IntAt(Map + 4), 1);
    ASSERT_EQ(IntAt(FontName), 6);
    ASSERT_EQ(IntAt(FontName - 12), hsThickButtons);
    // The first column's width, minimum and maximum follow its text and empty hint.
    const std::size_t Width = 12 + 4 + 8 + 4;
    ASSERT_EQ(IntAt(Width), 60);
    ASSERT_EQ(IntAt(Width + 4), 10);
    ASSERT_EQ(IntAt(Width + 8), 10000);
    // The eight bytes of map entries are followed by the header's default width, 50, which a
    // damage case inflates.
    ASSERT_EQ(IntAt(Map + 8), 50);
    struct TCase {
        const char* What;
        std::function<void(std::string&)> Damage;
    };
    // Each case damages one field or the length. Every case must raise EReadError rather than load
    // part of the record.
    const std::vector<TCase> Cases{
        {"text longer than the stream", [&](std::string& B) { PutInt(B, TextLength, 0x3FFFFFFF); }},
        {"negative text length", [&](std::string& B) { PutInt(B, TextLength, -5); }},
        {"column count beyond the stream", [&](std::string& B) { PutInt(B, Count, 50000000); }},
        {"negative column count", [&](std::string& B) { PutInt(B, Count, -1); }},
        {"map entry out of range", [&](std::string& B) { PutInt(B, Map, 2); }},
        {"map with a duplicate", [&](std::string& B) { PutInt(B, Map + 4, 0); }},
        {"cut short", [&](std::string& B) { B.resize(B.size() - 10); }},
        {"font name beyond the stream", [&](std::string& B) { PutInt(B, FontName, 1 << 30); }},
        {"unknown header style", [&](std::string& B) { PutInt(B, FontName - 12, 9); }},
        {"negative width", [&](std::string& B) { PutInt(B, Width, -1); }},
        {"width beyond any screen", [&](std::string& B) { PutInt(B, Width, 0x731F000A); }},
        {"negative minimum width", [&](std::string& B) { PutInt(B, Width + 4, -10); }},
        {"maximum width beyond any screen", [&](std::string& B) { PutInt(B, Width + 8, 0x7FFFFFFF); }},
        {"default width beyond any screen", [&](std::string& B) { PutInt(B, Map + 8, 1 << 30); }},
    };
    for (const TCase& C : Cases) {
        std::string Bytes = Good;
        C.Damage(Bytes);
        // The target has a different column count and a "Kept" caption, so any partial load would
        // change its saved bytes.
        THeaderFixture G({10, 20, 30});
        G.Cols->Items(1)->SetText(u"Kept");
        const std::string Before = HeaderBytes(G.H);
        EXPECT_THROW(LoadBytes(G.H, Bytes), EReadError) << C.What;
        EXPECT_EQ(HeaderBytes(G.H), Before) << C.What;
    }
    // The undamaged record still loads.
    THeaderFixture G({});
    // The same good bytes load cleanly, so the refusals come from the patches alone.
    LoadBytes(G.H, Good);
    EXPECT_EQ(G.Cols->Count(), 2);
}

// Each width of 1,000,000 is allowed on its own, but 600 of them total 600,000,000, which the
// reader refuses. Five, totalling 5,000,000, load.
TEST(HeaderStream, WidthsThatWouldOverflowTheirSumAreRefused) {
    // Widths within the bound each, but together past what the header can sum.
    THeaderFixture F({});
    for (int I = 0; I < 600; ++I) {
        TLeanTreeColumn* C = F.Cols->Add();
        C->SetMaxWidth(1000000);
        C->SetWidth(1000000);
    }
    const std::string Wide = HeaderBytes(F.H);
    const std::string Recorded =
        ReadBytes(MORVANE_SOURCE_DIR "/tests/tree/data/header-column-widths-overflow.bin");
    // Both the freshly saved stream and the recorded file must be refused, and both must leave the
    // two-column header as it was.
    for (const std::string& Bytes : {Wide, Recorded}) {
        THeaderFixture G({10, 20});
        const std::string Before = HeaderBytes(G.H);
        EXPECT_THROW(LoadBytes(G.H, Bytes), EReadError);
        EXPECT_EQ(HeaderBytes(G.H), Before);
    }
    // Fewer such columns still load.
    THeaderFixture Fewer({});
    for (int I = 0; I < 5; ++I) {
        TLeanTreeColumn* C = Fewer.Cols->Add();
        C->SetMaxWidth(1000000);
        C->SetWidth(1000000);
    }
    THeaderFixture G({});
    LoadBytes(G.H, HeaderBytes(Fewer.H));
    EXPECT_EQ(G.Cols->TotalWidth(), 5000000);
}

// Main and sort both point at column 1 before the load. A record with no columns must clear both,
// or a later save would write a main column that no column backs.
TEST(HeaderStream, OldRecordWithoutColumnsLeavesNoMainColumnBehind) {
    // An old record (no marker) with no columns: the main column it replaced must go with them,
    // so that saving and loading again write the same bytes.
    const std::string Recorded =
        ReadBytes(MORVANE_SOURCE_DIR "/tests/tree/data/header-without-columns-keeps-main-column.bin");
    THeaderFixture F({60, 70});
    F.H->SetMainColumn(1);
    F.H->SetSortColumn(1);
    LoadBytes(F.H, Recorded);
    EXPECT_EQ(F.Cols->Count(), 0);
    EXPECT_EQ(F.H->MainColumn(), ColumnNone);
    EXPECT_EQ(F.H->SortColumn(), ColumnNone);
    // Saving, loading into a fresh two-column header and saving again must give the same bytes, so
    // the reloaded state depends on the record alone.
    const std::string First = HeaderBytes(F.H);
    THeaderFixture G({60, 70});
    LoadBytes(G.H, First);
    EXPECT_EQ(HeaderBytes(G.H), First);
}

TEST(HeaderStream, StreamWithoutMarkerIsAnOldHeader) {
    THeaderFixture F({});
    // After the 8 marker-and-version bytes are cut, the count sits at 0 and the default width at
    // 4. With no columns that is all that precedes the font part.
    std::string Bytes = HeaderBytes(F.H).substr(8); // no marker and version
    Bytes.erase(4, 4);                              // nor the default width
    // An old header stops after the font: no main column, sort or limits follow.
    Bytes.resize(Bytes.size() - 4 * 11);
    // The old record carries no sort direction, so the descending direction set beforehand must
    // survive the load.
    THeaderFixture G({10, 20});
    G.H->SetSortDirection(sdDescending);
    LoadBytes(G.H, Bytes);
    EXPECT_EQ(G.Cols->Count(), 0);
    EXPECT_EQ(G.H->SortDirection(), sdDescending);
}

// Whichever limit is set last wins. A minimum of 60 above a maximum of 40 raises the maximum to
// 60, and a maximum of 10 below a minimum of 20 lowers the minimum to 10.
TEST(HeaderConstraints, PercentagesKeepMinimumBelowMaximum) {
    THeaderFixture F({});
    TLTFixedAreaConstraints* C = F.H->FixedAreaConstraints();
    C->SetMaxWidthPercent(40);
    C->SetMinWidthPercent(60);
    EXPECT_EQ(C->MaxWidthPercent(), 60);
    C->SetMaxHeightPercent(30);
    C->SetMinHeightPercent(20);
    C->SetMaxHeightPercent(10);
    EXPECT_EQ(C->MinHeightPercent(), 10);
}

// ---- Colours and clipboard formats ----------------------------------------------------------------

TEST(TreeColors, DefaultsAndChanges) {
    TTestTree Tree;
    TLTColors* C = Tree.Colors();
    EXPECT_EQ(C->FocusedSelectionColor(), clHighlight);
    EXPECT_EQ(C->TreeLineColor(), clBtnShadow);
    EXPECT_EQ(C->HotColor(), clWindowText);
    EXPECT_EQ(C->SelectionTextColor(), clHighlightText);
    C->SetColor(ciHotColor, clRed);
    TTestTree Other;
    // SetColors takes the other tree's values, so Other reads the red hot colour afterwards.
    Other.SetColors(C);
    EXPECT_EQ(Other.Colors()->HotColor(), clRed);
    TScrollBarOptions* S = Tree.ScrollBarOptions();
    EXPECT_EQ(S->HorizontalIncrement(), 20);
    // A vertical increment of 0 reads back as 1, never below it.
    S->SetVerticalIncrement(0);
    EXPECT_EQ(S->VerticalIncrement(), 1);
}

} // namespace

// ScaleBy(3, 2) scales the tree's bounds in every case, from width 200 to 300. Node height, header
// height and header font height are scaled by MulDiv only when toAutoChangeScale is on, and stay
// as they were otherwise.
TEST(HeaderScaling, TheTreeScalesItsNodeHeightAndHeaderWithAutoChangeScale) {
    for (const bool AutoScale : {true, false}) {
        SCOPED_TRACE(AutoScale);
        TForm Form(nullptr);
        TTestTree* Tree = new TTestTree(&Form);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 100);
        TLTAutoOptions Auto = Tree->TreeOptions()->AutoOptions();
        if (AutoScale)
            Auto.Include(toAutoChangeScale);
        else
            Auto.Exclude(toAutoChangeScale);
        Tree->TreeOptions()->SetAutoOptions(Auto);
        TLTHeader* H = Tree->Header();
        const int Height = H->Height(), FontHeight = H->Font()->Height();
        const int NodeHeight = int(Tree->DefaultNodeHeight());
        Form.ScaleBy(3, 2);
        EXPECT_EQ(Tree->Width(), 300);
        EXPECT_EQ(int(Tree->DefaultNodeHeight()), AutoScale ? MulDiv(NodeHeight, 3, 2) : NodeHeight);
        EXPECT_EQ(H->Height(), AutoScale ? MulDiv(Height, 3, 2) : Height);
        EXPECT_EQ(H->Font()->Height(), AutoScale ? MulDiv(FontHeight, 3, 2) : FontHeight);
    }
}

namespace {

// Empty subclasses whose only use is to be recognised by dynamic_cast.
class TOwnColumn : public TLeanTreeColumn {
public:
    using TLeanTreeColumn::TLeanTreeColumn;
};

class TOwnColumns : public TLeanTreeColumns {
public:
    using TLeanTreeColumns::TLeanTreeColumns;
};

// A header whose column collection is of its own class.
class TOwnHeader : public TLTHeader {
public:
    using TLTHeader::TLTHeader;

protected:
    // Returns a factory, and the header builds its column collection through it instead of the
    // plain class.
    TLeanTreeColumnsClass ColumnsClassFor() override {
        return [](TLTHeader* Owner) -> TLeanTreeColumns* { return new TOwnColumns(Owner); };
    }
};

// A tree that chooses its own header and column classes.
class TOwnClassesTree : public TTestTree {
protected:
    // The tree builds its header through this factory, and columns added later are created from
    // the item class chosen below.
    TLTHeaderClass ChooseHeaderClass() override {
        return [](TBaseLeanTree* Owner) -> TLTHeader* { return new TOwnHeader(Owner); };
    }
    TCollectionItemClass ChooseColumnClass() override { return TCollectionItemClass::Of<TOwnColumn>(); }
};

} // namespace

// Header, collection and column must all be the chosen subclasses, and a width set on such a
// column must still count in the header's total of 120.
TEST(TreeHeader, ADescendantsHeaderColumnsAndColumnClassTakeEffect) {
    TOwnClassesTree Tree;
    EXPECT_NE(dynamic_cast<TOwnHeader*>(Tree.Header()), nullptr);
    EXPECT_NE(dynamic_cast<TOwnColumns*>(Tree.Header()->Columns()), nullptr);
    TLeanTreeColumn* Column = Tree.Header()->Columns()->Add();
    EXPECT_NE(dynamic_cast<TOwnColumn*>(Column), nullptr);
    Column->SetWidth(120);
    EXPECT_EQ(Tree.Header()->ColumnsTotalWidth(), 120);
    // The plain tree keeps the plain classes.
    TTestTree Plain;
    EXPECT_EQ(dynamic_cast<TOwnHeader*>(Plain.Header()), nullptr);
    EXPECT_EQ(dynamic_cast<TOwnColumn*>(Plain.Header()->Columns()->Add()), nullptr);
}
