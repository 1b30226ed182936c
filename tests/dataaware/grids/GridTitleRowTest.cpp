// The title row's glyphs (sort and filter state, OnCalcTitleImage), the owner-drawn menu item
// of the title menu, and typing in the search row.

#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a 460x300 form whose grid shows a memory dataset of 30 rows. The grid's window
// is created before it gets the data source. Messages are then pumped so the grid has painted
// before any test grabs a picture of it.
struct TTitleFixture {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    TTitleFixture() {
        Form.SetBounds(0, 0, 460, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 260);
        FillMem(DS, 30);
        Source->SetDataSet(DS);
        Form.Show();
        Grid->HandleNeeded();
        Grid->SetDataSource(Source);
        ProcessMessages();
    }
    // Whether the title cell of a data column shows ink of Color in its right 20 pixels.
    bool GlyphInk(int DataCol, TColor Color) {
        // Grabs a fresh picture on each call, so it sees what the grid shows at that moment. The
        // grid column is one past the data column: data column 1 is grid column 1 + 1 = 2. The
        // scan covers an 18-pixel-wide strip, from Right - 20 to Right - 3, kept 2 pixels inside
        // the cell's top and bottom. It needs an exact colour match.
        auto B = GrabControl(Grid);
        TRect T;
        Grid->TitleCellRect(DataCol + 1, 0, T, false);
        for (int Y = T.Top + 2; Y < T.Bottom - 2; ++Y)
            for (int X = T.Right - 20; X < T.Right - 2; ++X)
                if (RgbOf(*B, X, Y) == TColorRef(ColorToRGB(Color))) return true;
        return false;
    }
};

// Switches themes on for its lifetime and restores the earlier state in its destructor. That
// restore also runs when a failed ASSERT returns early from the test.
struct TStyles {
    explicit TStyles(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TStyles() { SetThemeActive(FOld); }
    bool FOld;
};

} // namespace

TEST(GridTitleGlyphs, SortAndFilterStateShowWhileTheTitleMenuIsOn) {
    TTitleFixture F;
    const TColor Ink = static_cast<TColor>(0x404040);
    // With the title menu still off, no glyph is drawn in NAME's title.
    EXPECT_FALSE(F.GlyphInk(1, Ink));
    F.Grid->TitleMenuAttributes()->SetMenuEnabled(true);
    F.DS->SetIndexFieldNames(u"NAME");
    ProcessMessages();
    // Sorting by the index field NAME gives NAME's title glyph code 1, while CITY, which is
    // unsorted, stays at 0.
    EXPECT_EQ(F.Grid->TitleSortFilterGlyph(F.DS->FieldByName(u"NAME")), 1);
    EXPECT_EQ(F.Grid->TitleSortFilterGlyph(F.DS->FieldByName(u"CITY")), 0);
    EXPECT_TRUE(F.GlyphInk(1, Ink));
    EXPECT_TRUE(F.GlyphInk(0, Ink)); // the drop-down glyph of an unsorted column
    EXPECT_FALSE(F.GlyphInk(0, clFuchsia));
    // The event overrides the dataset's index: it reports CITY as the sort field, descending, and
    // that turns CITY's code into 2.
    F.Grid->OnQuerySortField = [](TObject*, String& Name, bool& Descending) {
        Name = u"CITY";
        Descending = true;
    };
    EXPECT_EQ(F.Grid->TitleSortFilterGlyph(F.DS->FieldByName(u"CITY")), 2);
    // The handler refuses the drop-down only for the field named ID.
    F.Grid->OnCanShowTitleDropDown = [](TObject*, const String& Name, bool& Can) { Can = Name != u"ID"; };
    EXPECT_FALSE(F.Grid->TitleDropDownAllowed(F.DS->FieldByName(u"ID")));
    auto B = GrabControl(F.Grid);
    Keep(*B, "grid-title-glyphs");
    // The hit rectangle of the glyph sits at the title's right edge, glyph-sized.
    const TRect Hit = F.Grid->GetTitleImageRect(2);
    TRect Title;
    F.Grid->TitleCellRect(2, 0, Title, false);
    // The hit rectangle is 16 pixels wide and ends 3 pixels inside the title. For a title whose
    // right edge is 200, it spans 181 to 197.
    EXPECT_EQ(Hit.Right, Title.Right - 3);
    EXPECT_EQ(Hit.Width(), 16);
}

TEST(GridTitleGlyphs, AnImageListAndOnCalcTitleImageChooseTheGlyph) {
    TTitleFixture F;
    TImageList Images(&F.Form);
    TBitmap Blue(16, 16);
    Blue.Canvas()->Brush()->SetColor(clBlue);
    Blue.Canvas()->FillRect(Rect(0, 0, 16, 16));
    // Image index 0 is a solid blue 16x16 square, so any blue pixel in a title can only come from
    // this glyph.
    Images.Add(&Blue, nullptr);
    F.Grid->SetTitleImageList(&Images);
    EXPECT_EQ(F.Grid->EffectiveTitleImageList(), &Images);
    // NAME keeps the default alignment, which puts the glyph at the right. CITY sets
    // taLeftJustify, which moves its glyph to the left.
    F.Grid->OnCalcTitleImage = [](TObject*, TField* Field, TdaTitleImageAttributes& A) {
        if (Field->FieldName() == u"NAME") A.ImageIndex = 0;
        if (Field->FieldName() == u"CITY") A.ImageIndex = 0, A.Alignment = taLeftJustify;
    };
    F.Grid->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(F.GlyphInk(1, clBlue));
    EXPECT_FALSE(F.GlyphInk(2, clBlue)); // at the left of its title
    auto B = GrabControl(F.Grid);
    TRect City;
    F.Grid->TitleCellRect(3, 0, City, false);
    // The sample point is 3 pixels in from the title's left plus half the 16-pixel glyph. For a
    // title starting at x 100, it reads x 111.
    EXPECT_EQ(RgbOf(*B, City.Left + 3 + 8, (City.Top + City.Bottom) / 2), TColorRef(ColorToRGB(clBlue)));
    Keep(*B, "grid-title-images");
}

TEST(GridTitleGlyphs, AGroupBandAsksForItsOwnGlyph) {
    TTitleFixture F;
    // With TFields off, the columns come from the Selected text. Each line there gives field,
    // width, title, a flag and, for NAME and CITY, the band "Person" that they share.
    F.Grid->SetUseTFields(false);
    F.Grid->SetTitleLines(2);
    F.Grid->Selected()->SetText(u"ID\t4\tNo.\tF\nNAME\t10\tName\tF\tPerson\nCITY\t10\tTown\tF\tPerson\n");
    F.Grid->LayoutChanged();
    TImageList Images(&F.Form);
    TBitmap Blue(16, 16);
    Blue.Canvas()->Brush()->SetColor(clBlue);
    Blue.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Images.Add(&Blue, nullptr);
    F.Grid->SetTitleImageList(&Images);
    int Bands = 0, Titles = 0;
    F.Grid->OnCalcTitleImage = [&](TObject*, TField*, TdaTitleImageAttributes& A) {
        ++(A.IsGroupHeader ? Bands : Titles);
        if (A.IsGroupHeader) A.ImageIndex = 0;
    };
    F.Grid->Invalidate();
    ProcessMessages();
    auto B = GrabControl(F.Grid);
    // Each grouped column asks for the band over it and for its own title; the plain one once.
    EXPECT_GT(Bands, 0);
    // Each paint asks once for each of the two grouped columns' band and once for each of the
    // three titles. That gives a 3:2 ratio: one pass gives Bands 2 and Titles 3 * 2 / 2 = 3.
    // Repeated paints keep the ratio.
    EXPECT_EQ(Titles, 3 * Bands / 2);
    // The glyph sits at the band's right end, in its upper half; the titles below keep none.
    TRect City;
    F.Grid->TitleCellRect(3, 0, City, true);
    // The rectangle spans both title lines, so a quarter of its height is the middle of the band
    // and three quarters is the middle of the title line.
    const int BandMiddle = City.Top + City.Height() / 4, TitleMiddle = City.Top + City.Height() * 3 / 4;
    EXPECT_EQ(RgbOf(*B, City.Right - 3 - 8, BandMiddle), TColorRef(ColorToRGB(clBlue)));
    EXPECT_NE(RgbOf(*B, City.Right - 3 - 8, TitleMiddle), TColorRef(ColorToRGB(clBlue)));
    Keep(*B, "grid-group-band-glyph");
}

TEST(GridSearchRow, TypingSearchesTheColumnAndLeavingKeepsTheText) {
    TTitleFixture F;
    F.Grid->SetShowSearchRow(true);
    ProcessMessages();
    TRect Search;
    // Grid column 2 holds NAME. The click lands 5 pixels inside its search cell, which opens the
    // search editor there.
    F.Grid->SearchCellRect(2, 0, Search);
    ClickMessages(F.Grid, TPoint{Search.Left + 5, Search.Top + Search.Height() / 2});
    ProcessMessages();
    TdaGridSearchEditor* Editor = F.Grid->SearchEditor();
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(F.Grid->SearchMode);
    EXPECT_TRUE(Editor->Visible());
    EXPECT_EQ(U8(Editor->FieldName), "NAME");
    CharMessages(Editor, u"NAME17");
    ProcessMessages();
    // Typing NAME17 moves the dataset to the record with ID 17, so the search has located it.
    EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 17);
    auto B = GrabControl(&F.Form);
    Keep(*B, "grid-search-row");
    // Giving the focus back to the grid ends search mode and hides the editor. The typed text
    // stays with the column as its SearchValue.
    F.Grid->SetFocus();
    ProcessMessages();
    EXPECT_FALSE(F.Grid->SearchMode);
    EXPECT_FALSE(Editor->Visible());
    EXPECT_EQ(U8(F.Grid->ColumnByName(u"NAME")->SearchValue()), "NAME17");
    // Opening it again offers the column's text, selected.
    F.Grid->ShowSearchEditor(1);
    EXPECT_EQ(U8(Editor->Text()), "NAME17");
    // All six characters of NAME17 come back selected.
    EXPECT_EQ(Editor->SelLength(), 6);
}

TEST(GridMenuItem, CheckedImagesStandOnAmberOnlyWithStyles) {
    TComponent Owner(nullptr);
    TImageList Images(&Owner);
    TBitmap Red(16, 16);
    Red.Canvas()->Brush()->SetColor(clRed);
    Red.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Images.Add(&Red, nullptr);
    TPopupMenu Menu(&Owner);
    Menu.SetImages(&Images);
    Menu.SetOwnerDraw(true);
    auto* Ours = new TdaMenuItem(&Owner);
    auto* Plain = new TMenuItem(&Owner);
    for (TMenuItem* I : {static_cast<TMenuItem*>(Ours), Plain}) {
        I->SetCaption(u"&Equals...");
        I->SetImageIndex(0);
        I->SetChecked(true);
        Menu.Items()->Add(I);
    }
    // Measures the item on a 1x1 bitmap first, then resizes the bitmap to the measured size and
    // draws into it. Each picture therefore has exactly the item's own size.
    auto Paint = [](TMenuItem* I, bool TopLevel, TOwnerDrawState State) {
        auto B = std::make_unique<TBitmap>(1, 1);
        int W = 0, H = 0;
        I->MeasureItem(B->Canvas(), W, H);
        B->SetSize(W, H);
        I->AdvancedDrawItem(B->Canvas(), Rect(0, 0, W, H), State, TopLevel);
        return B;
    };
    {
        TStyles On(true);
        auto A = Paint(Ours, false, {odChecked});
        auto P = Paint(Plain, false, {odChecked});
        const int Y = A->Height() / 2;
        // The pixel just left of the image: amber for ours, the style's check face for the plain.
        int X = 0;
        while (X < A->Width() && RgbOf(*A, X, Y) != TColorRef(ColorToRGB(clRed)))
            ++X;
        ASSERT_LT(X, A->Width());
        EXPECT_EQ(RgbOf(*A, X - 1, Y), TColorRef(ColorToRGB(daCheckedImageColor)));
        EXPECT_NE(RgbOf(*P, X - 1, Y), TColorRef(ColorToRGB(daCheckedImageColor)));
        Keep(*A, "menu-item-themed-checked");
        // Unchecked, the image stands on the menu's background.
        Ours->SetChecked(false);
        auto U = Paint(Ours, false, {});
        // Pixel (1,1) is taken as the menu's background for comparison.
        EXPECT_EQ(RgbOf(*U, X - 1, Y), RgbOf(*U, 1, 1));
        // A selected top-level item is flat in the menu highlight colour.
        auto Top = Paint(Ours, true, {odSelected});
        EXPECT_EQ(RgbOf(*Top, 1, 1), TColorRef(ColorToRGB(clMenuHighlight)));
        Ours->SetChecked(true);
    }
    // Themes stay off until the end of the test. The two pictures must then match pixel for pixel,
    // which makes our item look the same as the plain one when not themed.
    TStyles Off(false);
    auto A = Paint(Ours, false, {odChecked, odSelected});
    auto P = Paint(Plain, false, {odChecked, odSelected});
    ASSERT_EQ(A->Width(), P->Width());
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            ASSERT_EQ(RgbOf(*A, X, Y), RgbOf(*P, X, Y)) << X << "," << Y;
}

TEST(GridMenuItem, AnItemOfNoMenuReadsFromTheLeftWithStylesAndFromTheRightWithout) {
    TComponent Owner(nullptr);
    TPopupMenu Menu(&Owner);
    Menu.SetOwnerDraw(true);
    auto* Listed = new TdaMenuItem(&Owner);
    auto* Alone = new TdaMenuItem(&Owner);
    Listed->SetCaption(u"&Equals...");
    Alone->SetCaption(u"&Equals...");
    Menu.Items()->Add(Listed);
    auto Paint = [](TMenuItem* I) {
        auto B = std::make_unique<TBitmap>(160, 22);
        I->AdvancedDrawItem(B->Canvas(), Rect(0, 0, 160, 22), {}, false);
        return B;
    };
    for (const bool Styles : {true, false}) {
        SCOPED_TRACE(Styles ? "styles" : "classic");
        TStyles Look(Styles);
        auto L = Paint(Listed), A = Paint(Alone);
        bool Same = true;
        for (int Y = 0; Y < L->Height() && Same; ++Y)
            for (int X = 0; X < L->Width() && Same; ++X)
                Same = RgbOf(*L, X, Y) == RgbOf(*A, X, Y);
        // Themed, only a right-to-left menu turns an item round; classic, an item of no menu
        // is drawn the right-to-left way.
        EXPECT_EQ(Same, Styles);
    }
}
