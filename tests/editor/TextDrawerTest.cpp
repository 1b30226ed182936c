/*
 * Tests the text drawer, which lays text on a grid of fixed cells measured from one style's "M".
 * Drawers whose base fonts share a name and size share one record of styled fonts. In that record,
 * RefCount counts the drawers that use it and LockCount counts those now holding its handles.
 * ReleaseTemporaryResources drops a drawer's handles, and drawing takes them back. BeginDrawing
 * and EndDrawing nest and must pair. ExtTextOut leaves one pixel advance per UTF-16 unit in
 * Advances. A subclass at the end checks that the drawer's own internal calls go through its
 * overridable operations.
 */
#include "editor/TextDrawer.h"

#include "platform/base/Strings.h"
#include "support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new TFont, so tests that pass two of these compare records shared by font
// description, not by object.
std::unique_ptr<TFont> EditorFont(const String& Name = u"Courier New", int Size = 10) {
    auto F = std::make_unique<TFont>();
    F->SetName(Name);
    F->SetSize(Size);
    return F;
}

// The measuring style each drawer is built with: the cell width comes from "M" in this style.
const TFontStyles Bold{fsBold};

} // namespace

TEST(TextDrawer, DrawersWithOneFontShareItsStyledFonts) {
    auto Font = EditorFont();
    TheTextDrawer A(Bold, Font.get());
    TheTextDrawer B(Bold, Font.get());
    TheSharedFontsInfo* Shared = A.FontStock()->FontsInfo();
    ASSERT_EQ(Shared, B.FontStock()->FontsInfo());
    // Two drawers use the record and both hold its handles after construction.
    EXPECT_EQ(Shared->RefCount, 2);
    EXPECT_EQ(Shared->LockCount, 2);
    // Styles take part in the font, not in what is shared.
    auto Italic = EditorFont();
    Italic->SetStyle({fsItalic});
    // C's font is another object with another style, yet the same name and size: it joins A's
    // record, and RefCount goes from 2 to 3.
    TheTextDrawer C(Bold, Italic.get());
    EXPECT_EQ(C.FontStock()->FontsInfo(), Shared);
    EXPECT_EQ(Shared->RefCount, 3);

    // Taken before B and C leave, to show that the record's handles outlive users who move away
    // while A still needs them.
    TFont* Handle = Shared->FontsData[FontStyleIndex(Bold)].Handle.get();
    ASSERT_NE(Handle, nullptr);
    auto Other = EditorFont(u"Courier New", 14);
    // Moving B and C to a 14-point font takes two users off the record: 3 - 2 leaves A alone,
    // RefCount 1.
    B.SetBaseFont(Other.get());
    C.SetBaseFont(Other.get());
    EXPECT_NE(B.FontStock()->FontsInfo(), Shared);
    EXPECT_EQ(Shared->RefCount, 1);
    EXPECT_EQ(Shared->FontsData[FontStyleIndex(Bold)].Handle.get(), Handle) << "A's handles stay";
    EXPECT_GT(B.CharHeight(), A.CharHeight());
}

TEST(TextDrawer, LastUserFreesTheSharedRecordAndReleasedHandlesComeBack) {
    auto Font = EditorFont(u"Courier New", 11);
    // Records alive before this drawer; equal again after the scope, so the last user's
    // destruction removes the record.
    const int Before = GetFontsInfoManager().Count();
    {
        TheTextDrawer A(Bold, Font.get());
        EXPECT_EQ(GetFontsInfoManager().Count(), Before + 1);
        TheSharedFontsInfo* Shared = A.FontStock()->FontsInfo();
        // Drops A's lock and frees the styled handles while the record itself stays.
        A.ReleaseTemporaryResources();
        EXPECT_EQ(Shared->LockCount, 0);
        EXPECT_EQ(Shared->FontsData[FontStyleIndex(Bold)].Handle, nullptr);
        auto B = NewCanvasBitmap(40, 20);
        // Drawing needs the handles again: they are made anew and the lock comes back to 1.
        A.BeginDrawing(B->Canvas());
        A.ExtTextOut(0, 0, {}, Rect(0, 0, 40, 20), u"x");
        A.EndDrawing();
        EXPECT_EQ(Shared->LockCount, 1);
    }
    EXPECT_EQ(GetFontsInfoManager().Count(), Before);
}

TEST(TextDrawer, SameStyleTwiceMakesTheFontOnce) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    D.SetStyle({fsItalic, fsUnderline});
    TFont* First = D.FontStock()->FontHandle();
    // A detour through the empty style; returning to italic-underline must give the cached handle,
    // not a new font.
    D.SetStyle({});
    D.SetStyle({fsItalic, fsUnderline});
    EXPECT_EQ(D.FontStock()->FontHandle(), First);
    EXPECT_TRUE(First->Style().Contains(fsItalic));
    EXPECT_TRUE(First->Style().Contains(fsUnderline));
    // The set given to SetStyle is taken as it is: the base style's bold is not added to it.
    EXPECT_FALSE(First->Style().Contains(fsBold));
}

TEST(TextDrawer, CellIsTheMeasuringStylesM) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    auto B = NewCanvasBitmap(10, 10);
    B->Canvas()->Font()->Assign(Font.get());
    B->Canvas()->Font()->SetStyle(Bold);
    // The cell is as wide as "M" drawn in the measuring style on a plain canvas.
    EXPECT_EQ(D.CharWidth(), B->Canvas()->TextWidth(u"M"));
    EXPECT_GT(D.CharHeight(), 0);
    // Extra spacing widens every cell: 3 more pixels than "M".
    D.SetCharExtra(3);
    EXPECT_EQ(D.CharWidth(), B->Canvas()->TextWidth(u"M") + 3);
}

TEST(TextDrawer, RunsKeepToTheCellGrid) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    const int W = D.CharWidth();
    ASSERT_GT(W, 0);
    struct Case {
        String Text;
        std::vector<int> Cells; // cells per UTF-16 unit
    };
    const Case Cases[] = {
        {u"abc", {1, 1, 1}},
        {u"a\u4E2Db", {1, 2, 1}},        // a wide glyph takes two cells
        {u"\u65E5\u672C", {2, 2}},       // also as the last character
        {u"a\tb", {1, 1, 1}},            // a control character keeps its cell
        {u"a\U0001F600b", {1, 2, 0, 1}}, // a surrogate pair is one character
        {u"a\U00010348b", {1, 2, 0, 1}}, // of at least a cell for each half
        {u"", {}},
    };
    auto B = NewCanvasBitmap(200, 30);
    // One drawing session serves every case; Advances holds only the last ExtTextOut's run.
    D.BeginDrawing(B->Canvas());
    for (const Case& C : Cases) {
        SCOPED_TRACE(U8(C.Text));
        D.ExtTextOut(0, 0, {tooOpaque}, Rect(0, 0, 200, 30), C.Text);
        std::vector<int> Expected;
        for (int N : C.Cells)
            Expected.push_back(N * W);
        EXPECT_EQ(D.Advances(), Expected);
    }
    D.EndDrawing();
}

// A combining mark measures no width, but the editor counts it one column: it keeps a whole cell,
// so that what follows it stays on the grid.
TEST(TextDrawer, ACharacterThatMeasuresNoWidthKeepsAWholeCell) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    const int W = D.CharWidth();
    auto B = NewCanvasBitmap(200, 30);
    B->Canvas()->Font()->Assign(Font.get());
    B->Canvas()->Font()->SetStyle(Bold);
    for (const char16_t* Mark : {u"\u0301", u"\u0308"}) {
        SCOPED_TRACE(U8(Mark));
        // Guards the premise: if the font gave the mark width, the case would prove nothing.
        ASSERT_EQ(B->Canvas()->TextWidth(Mark), 0) << "the mark measures no width";
        D.BeginDrawing(B->Canvas());
        D.ExtTextOut(0, 0, {tooOpaque}, Rect(0, 0, 200, 30), String(u"e") + Mark + u"x");
        // e, mark and x each take one cell, so x starts at 2W, not W.
        EXPECT_EQ(D.Advances(), (std::vector<int>{W, W, W}));
        D.EndDrawing();
    }
}

TEST(TextDrawer, DrawsOnTheGridInItsColours) {
    TTempFolder Dir;
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    const int W = D.CharWidth(), H = D.CharHeight();
    // Twelve cells by two rows, wider than either drawn rectangle, so pixels just outside them can
    // be checked.
    auto B = NewCanvasBitmap(12 * W, 2 * H);
    TCanvas* C = B->Canvas();
    D.SetForeColor(clBlack);
    D.SetBackColor(clYellow);
    D.BeginDrawing(C);
    const String Text = u"a\u4E2Db";
    // The rectangle spans six cells while the text fills four: a one, the wide glyph two, b one.
    D.ExtTextOut(0, 0, {tooOpaque, tooClipped}, Rect(0, 0, 6 * W, H), Text);
    D.SetForeColor(clBlue);
    D.SetStyle(Bold);
    D.ExtTextOut(0, H, {tooOpaque}, Rect(0, H, 4 * W, 2 * H), u"MM");
    D.EndDrawing();
    GrabToPng(B.get(), Dir, "text-drawer-grid.png");

    // The background fills the rectangle, not more.
    ExpectPixels(C, {{6 * W - 1, 1, clYellow}, {6 * W, 1, clWhite}, {4 * W - 1, H + 1, clYellow}});
    // Each character's ink stays in its cells: "b" begins after the wide glyph's two cells.
    const TRect A = InkBox(C, Rect(0, 0, W, H), clYellow);
    const TRect Wide = InkBox(C, Rect(W, 0, 3 * W, H), clYellow);
    const TRect Bee = InkBox(C, Rect(3 * W, 0, 4 * W, H), clYellow);
    EXPECT_FALSE(A.IsEmpty());
    EXPECT_GT(Wide.Width(), W) << "the wide glyph covers more than one cell";
    EXPECT_FALSE(Bee.IsEmpty());
    // Cells 4 and 5 are filled by the background but hold no ink.
    EXPECT_TRUE(InkBox(C, Rect(4 * W, 0, 6 * W, H), clYellow).IsEmpty());
    // The second row is blue bold ink.
    const TRect Ms = InkBox(C, Rect(0, H, 4 * W, 2 * H), clYellow);
    ASSERT_FALSE(Ms.IsEmpty());
    bool SawBlue = false;
    for (int X = Ms.Left; X < Ms.Right; ++X)
        for (int Y = Ms.Top; Y < Ms.Bottom; ++Y)
            SawBlue = SawBlue || C->Pixels(X, Y) == clBlue;
    EXPECT_TRUE(SawBlue);
}

TEST(TextDrawer, NestedDrawingRestoresTheCanvasOnce) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    auto B = NewCanvasBitmap(20, 20);
    TCanvas* C = B->Canvas();
    // The canvas's own font and brush, set before drawing, so their restoration can be checked.
    C->Font()->SetName(u"Arial");
    C->Brush()->SetColor(clRed);
    D.BeginDrawing(C);
    // A nested begin on the same canvas is accepted and only counted.
    D.BeginDrawing(C);
    EXPECT_EQ(C->Font()->Name(), u"Courier New");
    D.EndDrawing();
    // Only the outer EndDrawing, bringing the count to zero, gives the canvas back its font and
    // brush.
    EXPECT_EQ(C->Font()->Name(), u"Courier New") << "still drawing";
    D.EndDrawing();
    EXPECT_EQ(C->Font()->Name(), u"Arial");
    EXPECT_EQ(C->Brush()->Color(), clRed);
    EXPECT_EQ(D.DrawingCount(), 0);
}

TEST(TextDrawer, MisuseIsRefused) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    try {
        D.SetBaseFont(nullptr);
        FAIL() << "no font was taken";
    } catch (const EheTextDrawerException& E) {
        EXPECT_EQ(E.Message(), u"SetBaseFont: 'Value' must be specified.");
    }
    try {
        // The font stock refuses a null font on its own, with its own exception type and the same
        // message.
        TheFontStock Stock(nullptr);
        FAIL() << "no font was taken";
    } catch (const EheFontStockException& E) {
        EXPECT_EQ(E.Message(), u"SetBaseFont: 'Value' must be specified.");
    }
    // An end without a begin is refused.
    EXPECT_THROW(D.EndDrawing(), EAssertionFailed);
    auto B1 = NewCanvasBitmap(5, 5), B2 = NewCanvasBitmap(5, 5);
    D.BeginDrawing(B1->Canvas());
    // A second begin on another canvas is refused, unlike the nested begin on the same canvas.
    EXPECT_THROW(D.BeginDrawing(B2->Canvas()), EAssertionFailed);
    D.EndDrawing();
    // Index 16 is refused as a style index.
    EXPECT_THROW(D.FontStock()->FontDataOfStyle(16), EAssertionFailed);
}

TEST(TextDrawer, TheLastCharacterKeepsRoomForItsSlantedInk) {
    auto Font = EditorFont();
    TheTextDrawer D(Bold, Font.get());
    const int W = D.CharWidth(), H = D.CharHeight();
    auto B = NewCanvasBitmap(10 * W, H);
    D.BeginDrawing(B->Canvas());
    // The plain font's ink stays in the cells; the slanted one's leans out at the end.
    D.ExtTextOut(0, 0, {tooOpaque, tooClipped}, Rect(0, 0, 3 * W, H), u"aaf");
    EXPECT_EQ(D.Advances(), (std::vector<int>{W, W, W}));
    // Upright, the last "f" stays within its cell.
    EXPECT_EQ(D.CharOverhang(u"f", 1), 0);
    D.SetStyle({fsItalic});
    const int Overhang = D.CharOverhang(u"f", 1);
    EXPECT_GT(Overhang, 0);
    D.ExtTextOut(0, 0, {tooOpaque, tooClipped}, Rect(0, 0, 3 * W, H), u"aaf");
    // Only the last advance grows, by the overhang, so the slanted ink is not cut off at the run's
    // end.
    EXPECT_EQ(D.Advances(), (std::vector<int>{W, W, W + Overhang}));
    EXPECT_EQ(D.CharOverhang(u" ", 1), 0);
    D.EndDrawing();
    // Ink lies past the third cell, within the overhang, in the upper half where the slanted "f"
    // leans out.
    EXPECT_FALSE(InkBox(B->Canvas(), Rect(3 * W, 0, 3 * W + Overhang, H / 2)).IsEmpty());
}

namespace {

// A drawer of its own, as a printer's might be: its cells are one pixel wider, and it notes
// which of its operations the callers reached.
struct TWideDrawer : TheTextDrawer {
    using TheTextDrawer::TheTextDrawer;
    // Names of the overridden operations in call order, inner calls included.
    std::vector<std::string> Calls;
    // Cells one pixel wider and taller, so layout that goes through the overrides can be told from
    // the base.
    int CharWidth() const override { return TheTextDrawer::CharWidth() + 1; }
    int CharHeight() const override { return TheTextDrawer::CharHeight() + 1; }
    void BeginDrawing(TCanvas* DC) override {
        Note("BeginDrawing", [&] { TheTextDrawer::BeginDrawing(DC); });
    }
    void EndDrawing() override {
        Note("EndDrawing", [&] { TheTextDrawer::EndDrawing(); });
    }
    void TextOut(int X, int Y, const Char* Text, int Length) override {
        Note("TextOut", [&] { TheTextDrawer::TextOut(X, Y, Text, Length); });
    }
    void ExtTextOut(int X, int Y, const TTextOutOptions& Options, TRect ARect, const Char* Text,
                    int Length) override {
        Note("ExtTextOut", [&] { TheTextDrawer::ExtTextOut(X, Y, Options, ARect, Text, Length); });
    }
    void SetBaseFont(TFont* Value) override {
        Note("SetBaseFont", [&] { TheTextDrawer::SetBaseFont(Value); });
    }
    void SetBaseStyle(const TFontStyles& Value) override {
        Note("SetBaseStyle", [&] { TheTextDrawer::SetBaseStyle(Value); });
    }
    void SetStyle(const TFontStyles& Value) override {
        Note("SetStyle", [&] { TheTextDrawer::SetStyle(Value); });
    }
    void SetForeColor(TColor Value) override {
        Note("SetForeColor", [&] { TheTextDrawer::SetForeColor(Value); });
    }
    void SetBackColor(TColor Value) override {
        Note("SetBackColor", [&] { TheTextDrawer::SetBackColor(Value); });
    }
    void SetCharExtra(int Value) override {
        Note("SetCharExtra", [&] { TheTextDrawer::SetCharExtra(Value); });
    }
    void ReleaseTemporaryResources() override {
        Note("ReleaseTemporaryResources", [&] { TheTextDrawer::ReleaseTemporaryResources(); });
    }
    void FreeETODist() override {
        Note("FreeETODist", [&] { TheTextDrawer::FreeETODist(); });
    }

    // The name goes in before the inherited call, so operations the base calls from inside it are
    // listed after it.
    template <class F> void Note(const char* Name, F Inherited) {
        Calls.push_back(Name);
        Inherited();
    }
};

} // namespace

// Callers hold the drawer as the base class: a drawer of its own is reached through every
// operation, and its own cell lays its runs out.
TEST(TextDrawer, ADrawerOfItsOwnIsReachedThroughEveryOperation) {
    auto Font = EditorFont();
    TWideDrawer Wide(Bold, Font.get());
    // Held through a base reference, so every call here must be dispatched to the overrides.
    TheTextDrawer& D = Wide;
    TheTextDrawer Plain(Bold, Font.get());
    EXPECT_EQ(D.CharWidth(), Plain.CharWidth() + 1);
    EXPECT_EQ(D.CharHeight(), Plain.CharHeight() + 1);

    auto B = NewCanvasBitmap(200, 30);
    D.BeginDrawing(B->Canvas());
    D.SetForeColor(clBlue);
    D.SetBackColor(clYellow);
    D.SetStyle({fsItalic});
    D.ExtTextOut(0, 0, {tooOpaque}, Rect(0, 0, 200, 30), u"ab");
    const int W = D.CharWidth();
    // The run is laid out with the overridden cell width, one pixel wider than the plain drawer's.
    EXPECT_EQ(D.Advances()[0], W) << "the run is laid on the drawer's own cells";
    D.TextOut(0, 0, u"ab", 2);
    D.SetCharExtra(2);
    D.EndDrawing();
    auto Other = EditorFont(u"Courier New", 12);
    D.SetBaseFont(Other.get());
    D.SetBaseStyle({});
    D.ReleaseTemporaryResources();

    // A new base font and a new measuring style each free the last run's advances.
    const std::vector<std::string> Expected = {
        "BeginDrawing", "SetForeColor", "SetBackColor", "SetStyle",    "ExtTextOut",
        "TextOut",      "SetCharExtra", "EndDrawing",   "SetBaseFont", "FreeETODist",
        "SetStyle",     "SetBaseStyle", "FreeETODist",  "SetStyle",    "ReleaseTemporaryResources"};
    // The base's own calls inside SetBaseFont and SetBaseStyle reach the subclass too: each is
    // followed by FreeETODist and SetStyle.
    EXPECT_EQ(Wide.Calls, Expected);
}
