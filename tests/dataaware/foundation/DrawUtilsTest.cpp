// The shared drawing, theme, window and input routines.
#include "dataaware/foundation/daDrawUtils.h"

#include "dataaware/foundation/daIntl.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Counts the pixels of a colour in a rectangle.
int CountColor(TBitmap& B, const TRect& R, TColor C) {
    // Counts over a half-open rectangle, so Right and Bottom are left out. ColorToRGB turns system
    // colours such as clBtnShadow into the RGB value that was drawn, so they can be compared pixel
    // by pixel.
    int N = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            N += RgbOf(B, X, Y) == ColorToRGB(C);
    return N;
}

// A panel that may carry the "DisableThemes" switch.
class TThemedPanel : public TCustomControl {
    DECLARE_CLASS(TThemedPanel, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    bool DisableThemes = false;

private:
    // Registers the field as a named property so that code reading properties by name can find it
    // on this panel.
    static void Published(TPublisher<TThemedPanel>& P) {
        P.Property(u"DisableThemes", &TThemedPanel::DisableThemes);
    }
};

class TThemeScope {
public:
    explicit TThemeScope(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TThemeScope() { SetThemeActive(FOld); }

private:
    bool FOld;
};

} // namespace

TEST(DrawUtils, CellTextWrapsOnlyWhatDoesNotFitAndEllipsisShortens) {
    TBitmap B(200, 40);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clWhite);
    C->Font()->SetColor(clBlack);
    // Fits one line: word break is dropped, so the text stays on the first line.
    daDrawCellText(C, TRect(0, 0, 200, 40), 2, dctWordBreak, taLeftJustify, u"Short text", 2);
    // The text fits in 200 pixels, so black appears in the top 16 rows. The call also leaves the
    // brush style solid.
    EXPECT_GT(CountColor(B, TRect(0, 0, 200, 16), clBlack), 0);
    EXPECT_EQ(C->Brush()->Style(), bsSolid);
    // Too long with the ellipsis flag: one line ending in dots, nothing past the rectangle.
    TBitmap N(60, 20);
    N.Canvas()->Brush()->SetColor(clWhite);
    N.Canvas()->Font()->SetColor(clBlack);
    daDrawCellText(N.Canvas(), TRect(0, 0, 60, 20), 2, dctEllipsis | dctWordBreak, taLeftJustify,
                   u"A rather long cell text", 2);
    // Black in the rightmost 20 columns shows the shortened line still reaches the right side.
    // Nothing in rows 17 to 19 shows no second, wrapped line was drawn.
    EXPECT_GT(CountColor(N, TRect(40, 0, 60, 20), clBlack), 0);
    EXPECT_EQ(CountColor(N, TRect(0, 17, 60, 20), clBlack), 0);
    // Without the no-fill flag the whole rect takes the brush colour.
    TBitmap F(20, 10);
    F.Canvas()->Brush()->SetColor(clRed);
    // With empty text and no flags the call still fills the rectangle. The bottom-right pixel (19,
    // 9) is the last one inside it.
    daDrawCellText(F.Canvas(), TRect(0, 0, 20, 10), 2, 0, taLeftJustify, u"", 0);
    EXPECT_EQ(RgbOf(F, 19, 9), ColorToRGB(clRed));
    F.Canvas()->Brush()->SetColor(clBlue);
    // The brush is now blue, but with dctNoFill the pixel keeps the red of the earlier fill.
    daDrawCellText(F.Canvas(), TRect(0, 0, 20, 10), 2, dctNoFill, taLeftJustify, u"", 0);
    EXPECT_EQ(RgbOf(F, 19, 9), ColorToRGB(clRed));
}

TEST(DrawUtils, EllipsisButtonShowsThreeDots) {
    TBitmap B(16, 16);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 16, 16));
    daDrawEllipsisButton(B.Canvas(), TRect(0, 0, 16, 16), bsUp, {}, true, true);
    // w = 17 div 8 = 2: three 2 x 2 dots, four pixels apart.
    EXPECT_EQ(CountColor(B, TRect(0, 0, 16, 16), clBlack), 12);
    // With both trailing switches false, the point (8, 2), where dots could appear, shows the
    // button face colour.
    daDrawEllipsisButton(B.Canvas(), TRect(0, 0, 16, 16), bsUp, {}, false, false);
    EXPECT_EQ(RgbOf(B, 8, 2), ColorToRGB(clBtnFace));
}

TEST(DrawUtils, DottedLineEverySecondPixel) {
    TBitmap B(12, 3);
    B.Canvas()->Pen()->SetColor(clBlack);
    // No fill is made, yet the odd columns are expected white. So a new bitmap starts white, and
    // the dots fall on the even X from 0 to 8.
    daDrawDottedLine(B.Canvas(), TPoint{0, 1}, TPoint{10, 1});
    for (int X = 0; X < 10; ++X)
        EXPECT_EQ(RgbOf(B, X, 1), ColorToRGB(X % 2 ? clWhite : clBlack)) << X;
}

// Level and upright lines of every length, either way, from odd and even starts: a dot at the
// start and one every second pixel short of the end (a line of three has its dots at both ends).
TEST(DrawUtils, DottedLinesOfEveryLengthAndDirection) {
    // 10 lengths times 2 starts times 4 directions gives 80 lines, each on a fresh bitmap.
    for (int Length = 0; Length <= 9; ++Length)
        for (int Start : {5, 6})
            for (const TPoint Dir : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
                TBitmap B(20, 20);
                B.Canvas()->Brush()->SetColor(clWhite);
                B.Canvas()->FillRect(TRect(0, 0, 20, 20));
                B.Canvas()->Pen()->SetColor(clBtnShadow);
                // Lines that run backwards start 8 further on so they stay inside the bitmap. For
                // example, start 5 with Dir.X = -1 gives From.X = 13, and the checks run from 15
                // down to 2. The other coordinate is fixed at 7.
                const TPoint From{Dir.X ? Start + (Dir.X < 0 ? 8 : 0) : 7,
                                  Dir.Y ? Start + (Dir.Y < 0 ? 8 : 0) : 7};
                daDrawDottedLine(B.Canvas(), From, {From.X + Dir.X * Length, From.Y + Dir.Y * Length});
                std::set<int> Dots; // steps from the start
                // Expected dots: length 3 gives steps 0 and 3, and length 1 gives only 0. Any
                // other length gives 0, 2, 4… up to Length - 1: length 5 gives 0, 2, 4, and length
                // 0 gives none.
                const int Step = Length == 3 ? 3 : Length == 1 ? 1 : 2;
                for (int I = 0, K = 0; I < Length; I += 2, K += Step)
                    Dots.insert(K);
                // Two pixels are checked beyond each end, so a dot drawn past either end fails the
                // test.
                for (int K = -2; K <= Length + 2; ++K) {
                    const TPoint P{From.X + Dir.X * K, From.Y + Dir.Y * K};
                    EXPECT_EQ(RgbOf(B, P.X, P.Y), ColorToRGB(Dots.count(K) ? clBtnShadow : clWhite))
                        << "length " << Length << " from " << From.X << "," << From.Y << " step " << K;
                }
                // The total count matches the expected dots, so no stray pixel appears anywhere
                // else on the bitmap.
                EXPECT_EQ(CountColor(B, TRect(0, 0, 20, 20), clBtnShadow), static_cast<int>(Dots.size()));
            }
}

TEST(DrawUtils, HighlightFocusRectRestoresTheCanvas) {
    TBitmap B(10, 10);
    TCanvas* C = B.Canvas();
    C->Pen()->SetColor(clRed);
    C->Font()->SetColor(clGreen);
    daDrawHighlightFocusRect(C, TRect(0, 0, 10, 10));
    // The call may change pen, font and brush while drawing, but it must hand the canvas back with
    // the colours it was given and a solid brush.
    EXPECT_EQ(C->Pen()->Color(), clRed);
    EXPECT_EQ(C->Font()->Color(), clGreen);
    EXPECT_EQ(C->Brush()->Style(), bsSolid);
}

// On a right-to-left canvas the focus dots fall on the highlight frame where the mirroring puts
// it. Its left and right are not swapped by hand: the canvas mirrors the rectangle already, and a
// rectangle whose left lies right of its right draws no focus at all.
TEST(DrawUtils, HighlightFocusRectOnARightToLeftCanvasKeepsItsDotsOnTheFrame) {
    auto Draw = [](bool RightToLeft) {
        auto B = std::make_unique<TBitmap>(20, 12);
        B->Canvas()->Brush()->SetColor(clWhite);
        B->Canvas()->FillRect(TRect(0, 0, 20, 12));
        // With a mirror width of 20, the rectangle (2, 2, 12, 10) lands on columns 8 to 17, the
        // same place as the plain (8, 2, 18, 10). Mirroring is switched off again before the
        // pixels are read.
        if (RightToLeft) B->Canvas()->SetMirrorWidth(20);
        daDrawHighlightFocusRect(B->Canvas(), RightToLeft ? TRect(2, 2, 12, 10) : TRect(8, 2, 18, 10));
        B->Canvas()->SetMirrorWidth(0);
        return B;
    };
    auto Plain = Draw(false), Mirrored = Draw(true);
    const TColorRef White = ColorToRGB(clWhite), Frame = ColorToRGB(clHighlight);
    int PlainDots = 0, LeftDots = 0, RightDots = 0;
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 20; ++X) {
            const TColorRef P = RgbOf(*Plain, X, Y), M = RgbOf(*Mirrored, X, Y);
            // Both bitmaps must cover the same pixels with something other than white.
            EXPECT_EQ(P == White, M == White) << X << "," << Y;
            // A focus dot is any pixel that is neither white nor the highlight frame colour.
            PlainDots += P != White && P != Frame;
            if (M != White && M != Frame) {
                // Mirrored dots may only sit on the frame's outline: columns 8 and 17 (Right 18 is
                // exclusive) and rows 2 and 9.
                EXPECT_TRUE(X == 8 || X == 17 || Y == 2 || Y == 9) << X << "," << Y;
                LeftDots += X == 8;
                RightDots += X == 17;
            }
        }
    EXPECT_GT(LeftDots, 0);
    EXPECT_GT(RightDots, 0);
    EXPECT_EQ(CountColor(*Mirrored, TRect(0, 0, 20, 12), clHighlight),
              CountColor(*Plain, TRect(0, 0, 20, 12), clHighlight));
    EXPECT_GT(PlainDots, 0);
}

TEST(DrawUtils, ThemesFollowTheFirstDisableThemesUpTheParents) {
    TThemeScope On(true);
    TForm Form(nullptr);
    // The chain is Form, then a themed panel, then a plain control, then the control under test.
    // The switch is two parents up from the control.
    auto* Grand = new TThemedPanel(&Form);
    Grand->SetParent(&Form);
    auto* Parent = new TCustomControl(&Form);
    Parent->SetParent(Grand);
    auto* Control = new TCustomControl(&Form);
    Control->SetParent(Parent);
    EXPECT_TRUE(daThemesActive(Control));
    Grand->DisableThemes = true;
    EXPECT_FALSE(daThemesActive(Control));
    // With no control there is no parent chain, so only the global switch counts, and it is on
    // here.
    EXPECT_TRUE(daThemesActive(nullptr));
    SetThemeActive(false);
    Grand->DisableThemes = false;
    // Once the global switch is off, themes stay off even though no parent disables them.
    EXPECT_FALSE(daThemesActive(Control));
}

TEST(DrawUtils, ThemedCommonControlsNeedVistaAndVersion582) {
    struct TCase {
        bool Vista;
        Cardinal Version;
        bool Themed;
    };
    // Not Vista gives false even for version 0x00060000. On Vista, 0x00050051 is just below the
    // threshold and 0x00050052 is at it, and a version of 0 gives false.
    for (const TCase& C :
         {TCase{false, 0x00060000, false}, TCase{true, 0x00050051, false}, TCase{true, 0x00050052, true},
          TCase{true, 0x00060000, true}, TCase{true, 0, false}})
        EXPECT_EQ(daHasThemedComCtlOf(C.Vista, C.Version), C.Themed) << C.Version;
    // Two calls must return the same version.
    EXPECT_EQ(daGetComCtl32Version(), daGetComCtl32Version());
}

TEST(DrawUtils, KeysAndShiftFlags) {
    EXPECT_EQ(daShiftStateToKeyFlags(TShiftState{ssCtrl}), 2);
    EXPECT_EQ(daShiftStateToKeyFlags(TShiftState{ssAlt}), 4);
    EXPECT_EQ(daShiftStateToKeyFlags(TShiftState{ssShift}), 1);
    // The flags combine as bits: Shift 1, Ctrl 2, Alt 4, all three 7.
    EXPECT_EQ(daShiftStateToKeyFlags(TShiftState{ssShift, ssAlt, ssCtrl}), 7);
    for (Word K :
         {Word(VK_BACK), Word(VK_SPACE), Word(VK_DELETE), Word('0'), Word('Z'), Word(0x6F), Word(0x92)})
        EXPECT_TRUE(daIsEditingKey(K)) << K;
    for (Word K : {Word(VK_LEFT), Word(VK_F1), Word(0x91), Word(VK_RETURN)})
        EXPECT_FALSE(daIsEditingKey(K)) << K;
}

TEST(DrawUtils, PostedKeyWithModifierArrivesAndTheKeyboardStateComesBack) {
    TForm Form(nullptr);
    auto* Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Form.Show();
    std::vector<std::pair<UINT, WPARAM>> Seen;
    TWndMethod Old = Edit->WindowProc();
    // Records key messages on their way into the edit and then passes every message on to the
    // previous window procedure.
    Edit->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_KEYUP) Seen.push_back({M.Msg, M.WParam});
        Old(M);
    });
    // Puts the old window procedure back even when the ASSERT below ends the test early.
    TScopeExit Restore([&] { Edit->SetWindowProc(Old); });
    daPostKeyWithModifier(Edit->Handle(), VK_TAB, VK_SHIFT);
    // A negative key state means the key is down. Right after posting, Shift must already read as
    // up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // The keys are posted, not sent, so the test waits for both to arrive. The ASSERT keeps
    // Seen[0] and Seen[1] from being read when they never came.
    ASSERT_TRUE(WaitUntil([&] { return Seen.size() >= 2; }));
    EXPECT_EQ(Seen[0], (std::pair<UINT, WPARAM>{WM_KEYDOWN, VK_TAB}));
    EXPECT_EQ(Seen[1], (std::pair<UINT, WPARAM>{WM_KEYUP, VK_TAB}));
}

TEST(DrawUtils, OwnersParentsAndWindowStyles) {
    TForm Form(nullptr);
    auto* Panel = new TCustomControl(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(0, 0, 100, 100);
    auto* Inner = new TCustomControl(&Form);
    Inner->SetParent(Panel);
    // Inner's parent is Panel, and the owning form is still found as Form.
    EXPECT_EQ(daGetOwnerForm(Inner), &Form);
    EXPECT_EQ(daGetOwnerFormOrFrame(Inner), &Form);
    EXPECT_EQ(daGetOwnerForm(nullptr), nullptr);
    EXPECT_FALSE(daIsDesigning(Inner));
    EXPECT_FALSE(daHasChildOutsideClient(Panel));
    // X = 120 lies past the panel's 100-pixel width, so the child now sticks out of the client
    // area.
    Inner->SetBounds(120, 5, 10, 10);
    EXPECT_TRUE(daHasChildOutsideClient(Panel));
    EXPECT_FALSE(daHasChildOutsideClient(nullptr));
    TRect Work;
    daGetWorkArea(Work);
    EXPECT_FALSE(Work.IsEmpty());
}

TEST(DrawUtils, AControlMovedToAnotherControllerLeavesTheFirstList) {
    TForm Form(nullptr);
    TdaController First(nullptr), Second(nullptr);
    auto* Edit = new TEdit(&Form);
    TComponent* Field = nullptr;
    // Field is passed by reference: the call stores the controller in it and adds Edit to that
    // controller's list.
    daSetController(Field, &First, Edit);
    EXPECT_EQ(Field, &First);
    EXPECT_EQ(First.ControlList()->IndexOf(Edit), 0);
    // Moving to a second controller must also take Edit out of the first list, or First would keep
    // a control it no longer serves.
    daSetController(Field, &Second, Edit);
    EXPECT_EQ(First.ControlList()->IndexOf(Edit), -1);
    EXPECT_EQ(Second.ControlList()->IndexOf(Edit), 0);
    // Freeing the control empties the list it is in.
    delete Edit;
    EXPECT_EQ(Second.ControlList()->Count(), 0);
    auto* Other = new TEdit(&Form);
    daSetController(Field, &Second, Other);
    // Passing nullptr clears Field and takes Other out of Second's list.
    daSetController(Field, nullptr, Other);
    EXPECT_EQ(Field, nullptr);
    EXPECT_EQ(Second.ControlList()->Count(), 0);
}

TEST(DrawUtils, PictureMaskKeyPressTakesKeysAtTheEnd) {
    TForm Form(nullptr);
    auto* Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetText(u"12");
    Char Key = u'a';
    // No checker installed: the library's picture validator checks, and the key is taken
    // whatever it answers.
    Edit->SetSelStart(2);
    // The key is consumed (set to 0) even though 'a' does not fit "###", and the text stays "12".
    EXPECT_TRUE(daPictureMaskKeyPress(Edit, u"###", true, Key));
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Edit->Text(), u"12");
    Key = u'3';
    EXPECT_TRUE(daPictureMaskKeyPress(Edit, u"###", true, Key));
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Edit->Text(), u"123");
    Edit->SetText(u"12");
    Key = u'3';
    // A checker that accepts up to three digits and reports anything else as an error.
    daSetPictureCheck([](const String&, String& Text, bool) {
        for (Char C : Text)
            if (C < u'0' || C > u'9') return 3;
        return Text.size() < 3 ? 1 : Text.size() == 3 ? 0 : 3;
    });
    // Removes the checker at scope exit so later tests fall back to the library validator.
    TScopeExit Uninstall([] { daSetPictureCheck(nullptr); });
    Edit->SetSelStart(1);
    Edit->SetSelLength(0);
    // The caret is inside the text, not at its end, so the key is not handled and stays '3'.
    EXPECT_FALSE(daPictureMaskKeyPress(Edit, u"###", true, Key));
    EXPECT_EQ(Key, u'3');
    Edit->SetSelStart(2);
    // At the end of the text the key is appended, the caret moves to 3, and the key is consumed.
    EXPECT_TRUE(daPictureMaskKeyPress(Edit, u"###", true, Key));
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Edit->Text(), u"123");
    EXPECT_EQ(Edit->SelStart(), 3);
    Key = u'x';
    // The checker rejects "123x", yet the key is still consumed, so the text stays "123".
    EXPECT_TRUE(daPictureMaskKeyPress(Edit, u"###", true, Key));
    EXPECT_EQ(Edit->Text(), u"123");
    EXPECT_EQ(Key, 0);
}
