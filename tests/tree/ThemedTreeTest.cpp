// The tree drawn with the control library's visual styles on: its expand buttons are the
// theme's glyphs, its header the theme's header items, and a window theme that the tree gives
// itself does not make its window anew.

#include "ScreenTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include "platform/gui/Themes.h"

namespace {

struct TThemeOn {
    explicit TThemeOn(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TThemeOn() { SetThemeActive(FOld); }
    bool FOld;
};

// The flat style's glyph colours: a closed glyph is lighter than an opened one.
constexpr TColor ClosedInk = static_cast<TColor>(0x8C8C8C);
constexpr TColor OpenedInk = static_cast<TColor>(0x404040);
constexpr TColor HotInk = static_cast<TColor>(0xFF9933);

class TThemedTree : public TLeanStringTree {
public:
    using TBaseLeanTree::ApplyWindowTheme;
    using TBaseLeanTree::DoStateChange;
    using TLeanStringTree::TLeanStringTree;
    int WindowsMade = 0;

protected:
    void CreateWnd() override {
        TLeanStringTree::CreateWnd();
        ++WindowsMade;
    }
};

} // namespace

TEST(TreeThemes, ButtonsAreTheThemesGlyphsWhileThemesAreOn) {
    SCREEN_TEST();
    for (bool On : {false, true}) {
        SCOPED_TRACE(On ? "themes on" : "themes off");
        TThemeOn Themes(On);
        TTreeScreen S(200, 120);
        TScreenTree& T = *S.Tree;
        PLeanNode Opened = S.Add(nullptr, {u"Sketch"});
        S.Add(Opened, {u"blink.ino"});
        PLeanNode Closed = S.Add(nullptr, {u"Library"});
        S.Add(Closed, {u"servo.h"});
        T.SetExpanded(Opened, true);
        auto Shot = S.Grab();
        const int Row = T.DefaultNodeHeight();
        // The buttons sit in the first indentation step of their rows.
        const TRect OpenedRow{0, 0, static_cast<int>(T.Indent()), Row};
        const TRect ClosedRow{0, 2 * Row, static_cast<int>(T.Indent()), 3 * Row};
        const TRect Area{0, 0, T.Width(), T.Height()};
        if (On) {
            // An opened glyph points down (wide and flat), a closed one right (narrow and tall).
            const TRect Down = ColorBox(Shot->Canvas(), Area, OpenedInk, OpenedRow);
            const TRect Right = ColorBox(Shot->Canvas(), Area, ClosedInk, ClosedRow);
            EXPECT_EQ(Down.Width(), 9);
            EXPECT_EQ(Down.Height(), 5);
            EXPECT_EQ(Right.Width(), 5);
            EXPECT_EQ(Right.Height(), 9);
        } else {
            EXPECT_EQ(CountColor(Shot->Canvas(), OpenedRow, OpenedInk), 0);
            EXPECT_EQ(CountColor(Shot->Canvas(), ClosedRow, ClosedInk), 0);
        }
    }
}

TEST(TreeThemes, TheSystemsCheckImagesAreTheThemesButtonsWhileThemesAreOn) {
    SCREEN_TEST();
    const TColor Frame = static_cast<TColor>(0x707070), Mark = static_cast<TColor>(0x202020);
    for (bool On : {false, true}) {
        SCOPED_TRACE(On ? "themes on" : "themes off");
        TThemeOn Themes(On);
        TTreeScreen S(200, 120);
        TScreenTree& T = *S.Tree;
        T.TreeOptions()->SetMiscOptions(T.TreeOptions()->MiscOptions() + TLTMiscOptions{toCheckSupport});
        PLeanNode Mixed = S.Add(nullptr, {u"Sketch"});
        Mixed->CheckType = ctTriStateCheckBox;
        T.SetCheckState(Mixed, csMixedNormal);
        auto Shot = S.Grab();
        const int Row = T.DefaultNodeHeight();
        const TRect Area{0, 0, T.Width(), T.Height()}, First{0, 0, T.Width(), Row};
        const TRect Box = ColorBox(Shot->Canvas(), Area, Frame, First);
        if (On) {
            // The theme's box, 13 pixels square, with the mixed state's square in its middle.
            ASSERT_EQ(Box.Width(), 13);
            EXPECT_EQ(Box.Height(), 13);
            EXPECT_EQ(Shot->Canvas()->Pixels(Box.Left + 6, Box.Top + 6), Mark);
        } else {
            EXPECT_FALSE(Box.Width() == 13 && Box.Height() == 13);
        }
    }
}

TEST(TreeThemes, UnderTheExplorerLookTheButtonUnderTheMouseIsTheHotGlyph) {
    SCREEN_TEST();
    TThemeOn Themes(true);
    for (bool Explorer : {false, true}) {
        SCOPED_TRACE(Explorer ? "explorer look" : "plain theme");
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 240, 160);
        auto* T = new TThemedTree(&Form);
        T->SetParent(&Form);
        T->SetBounds(0, 0, 200, 120);
        T->SetBorderStyle(Controls::bsNone);
        T->SetColor(clWhite);
        T->TreeOptions()->SetPaintOptions(T->TreeOptions()->PaintOptions() + TLTPaintOptions{toHotTrack});
        T->HandleNeeded();
        if (Explorer) {
            T->DoStateChange({tsUseExplorerTheme});
            T->BuildButtonAndLineImages(true, false);
        }
        T->AddChild(T->AddChild(nullptr));
        Form.Show();
        const TRect Area{0, 0, T->Width(), T->Height()};
        const TRect Button = ColorBox(GrabTree(T)->Canvas(), Area, ClosedInk, Area);
        ASSERT_EQ(Button.Height(), 9);
        // Over the glyph's tip, where the button counts as hit exactly.
        MouseMessage(T, WM_MOUSEMOVE, TPoint{Button.Right - 2, (Button.Top + Button.Bottom) / 2});
        auto Shot = GrabTree(T);
        EXPECT_EQ(CountColor(Shot->Canvas(), Button, HotInk) > 0, Explorer);
        EXPECT_EQ(CountColor(Shot->Canvas(), Button, ClosedInk) > 0, !Explorer);
    }
}

TEST(TreeThemes, AWindowThemeOfItsOwnDoesNotMakeTheWindowAnew) {
    SCREEN_TEST();
    TForm Form(nullptr);
    auto* T = new TThemedTree(&Form);
    T->SetParent(&Form);
    T->HandleNeeded();
    ASSERT_EQ(T->WindowsMade, 1);
    // A theme change of the desktop makes the window anew, a little later.
    SendMessage(T->Handle(), WM_THEMECHANGED);
    EXPECT_TRUE(WaitUntil([&] { return T->WindowsMade == 2; }));
    // The tree's own window theme changes the theme too, but the window stays.
    T->ApplyWindowTheme(u"explorer");
    ProcessMessagesFor(1000);
    EXPECT_EQ(T->WindowsMade, 2);
    // Only that one change was the tree's own.
    SendMessage(T->Handle(), WM_THEMECHANGED);
    EXPECT_TRUE(WaitUntil([&] { return T->WindowsMade == 3; }));
}

TEST(TreeThemes, TheSunkenEdgeIsTheThemesBoxWhileThemesAreOn) {
    SCREEN_TEST();
    // The flat style's edit box: a frame, then a face, one pixel each.
    const struct {
        bool Enabled;
        TColor Frame, Face;
    } Cases[] = {{true, static_cast<TColor>(0x707070), static_cast<TColor>(0xFFFFFF)},
                 {false, static_cast<TColor>(0xBCBCBC), static_cast<TColor>(0xF4F4F4)}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Enabled ? "enabled" : "disabled");
        std::unique_ptr<TBitmap> Shots[2];
        for (bool On : {false, true}) {
            TThemeOn Themes(On);
            TTreeScreen S(160, 90);
            S.Tree->SetBorderStyle(Controls::bsSingle);
            S.Tree->SetCtl3D(true);
            S.Tree->SetEnabled(Case.Enabled);
            S.Add(nullptr, {u"blink.ino"});
            S.Add(nullptr, {u"servo.h"});
            Shots[On] = S.Grab();
        }
        // Themed, the two-pixel ring is the box; inside it nothing differs from the classic look.
        auto Expected = PartOfPicture(*Shots[false], TRect{0, 0, 160, 90});
        TCanvas* C = Expected->Canvas();
        for (int Ring = 0; Ring < 2; ++Ring) {
            const TColor Ink = Ring == 0 ? Case.Frame : Case.Face;
            for (int X = Ring; X < 160 - Ring; ++X) {
                C->SetPixels(X, Ring, Ink);
                C->SetPixels(X, 89 - Ring, Ink);
            }
            for (int Y = Ring; Y < 90 - Ring; ++Y) {
                C->SetPixels(Ring, Y, Ink);
                C->SetPixels(159 - Ring, Y, Ink);
            }
        }
        EXPECT_TRUE(SamePicture(*Shots[true], *Expected, "themed edge"));
        // The classic sunken edge is not that box.
        EXPECT_TRUE(DifferentPictures(*Shots[false], *Expected, TRect{0, 0, 160, 90}, 100, "classic edge"));
    }
}

TEST(TreeThemes, TheHeaderIsTheThemesHeaderItemsWhileThemesAreOn) {
    SCREEN_TEST();
    // The flat style's header item: a face, a divider on its right, a line along its bottom.
    const TColor Face = static_cast<TColor>(0xFAFAFA), Divider = static_cast<TColor>(0xE0E0E0),
                 Bottom = static_cast<TColor>(0xD5D5D5), PressedFace = static_cast<TColor>(0xF7E4CC),
                 FaceHot = static_cast<TColor>(0xFFF3E5);
    for (bool On : {false, true}) {
        SCOPED_TRACE(On ? "themes on" : "themes off");
        TThemeOn Themes(On);
        TTreeScreen S(200, 80);
        TScreenTree& T = *S.Tree;
        TLTHeader* H = T.Header();
        H->Columns()->Add()->SetWidth(60);
        H->Columns()->Add()->SetWidth(60);
        H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible});
        const TRect Strip = T.HeaderRect();
        const int Mid = (Strip.Top + Strip.Bottom) / 2;
        const TColor Classic = TColor(ColorToRGB(H->Background()));
        auto Shot = S.Grab();
        TCanvas* C = Shot->Canvas();
        // Inside a column, and the strip right of the last one.
        for (int X : {30, 160}) {
            SCOPED_TRACE(X);
            EXPECT_EQ(C->Pixels(Strip.Left + X, Mid), On ? Face : Classic);
        }
        if (On) {
            EXPECT_EQ(C->Pixels(Strip.Left + 59, Mid), Divider);
            EXPECT_EQ(C->Pixels(Strip.Left + 30, Strip.Bottom - 1), Bottom);
        } else {
            // The classic raised edge: lit on the left, shadowed on the right.
            EXPECT_NE(C->Pixels(Strip.Left, Mid), Classic);
            EXPECT_NE(C->Pixels(Strip.Left + 59, Mid), Classic);
        }
        // A pressed column is the theme's pressed item.
        SetKeyState(VK_LBUTTON, true);
        SendMessage(T.Handle(), WM_NCLBUTTONDOWN, HTBORDER,
                    PointToLParam(T.ClientToScreen(TPoint{90, -H->Height() / 2})));
        auto Pressed = S.Grab();
        SetKeyState(VK_LBUTTON, false);
        SendMessage(T.Handle(), WM_LBUTTONUP, 0, PointToLParam(TPoint{90, -H->Height() / 2}));
        EXPECT_EQ(Pressed->Canvas()->Pixels(Strip.Left + 90, Mid), On ? PressedFace : Classic);
        EXPECT_EQ(Pressed->Canvas()->Pixels(Strip.Left + 30, Mid), On ? Face : Classic);

        // A hovered column: the theme's hot item shows the hover, the caption keeps its colour.
        T.Colors()->SetColor(ciHeaderHotColor, clRed);
        H->SetOptions(H->Options() + TLTHeaderOptions{hoHotTrack});
        H->Columns()->Items(0)->SetText(u"Name");
        SendMessage(T.Handle(), WM_NCMOUSEMOVE, HTBORDER,
                    PointToLParam(T.ClientToScreen(TPoint{30, -H->Height() / 2})));
        auto Hot = S.Grab();
        const TRect First{Strip.Left, Strip.Top, Strip.Left + 59, Strip.Bottom - 1};
        EXPECT_EQ(CountColor(Hot->Canvas(), First, clRed) > 0, !On);
        EXPECT_EQ(Hot->Canvas()->Pixels(Strip.Left + 56, Mid) == FaceHot, On);
    }
}
