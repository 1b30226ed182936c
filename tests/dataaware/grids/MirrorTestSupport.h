#pragma once
// What the right-to-left tests share: a control's client area grabbed, the ink of a text in it,
// and where a run of text starts its glyphs, so that a mirrored picture is compared with the
// left-to-right one flipped while its text reads as always.

#include "support/GraphicsTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include <map>

// A control's client area as grabbed.
struct TClientShot {
    std::unique_ptr<TBitmap> Pic;
    TPoint Origin; // of the client area in the grab
    int Width = 0, Height = 0;

    explicit TClientShot(TWinControl* Control) : Pic(GrabControl(Control)) {
        const TPoint C = Control->ClientOrigin(), P = Control->Parent()->ClientOrigin();
        Origin = TPoint{C.X - P.X - Control->Left(), C.Y - P.Y - Control->Top()};
        Width = Control->ClientWidth();
        Height = Control->ClientHeight();
    }
    TColor At(int X, int Y) const { return Pic->Canvas()->Pixels(X + Origin.X, Y + Origin.Y); }
};

// The ink of a text inside a cell: the pixels unlike the cell's most common colour.
inline TRect InkIn(const TClientShot& S, const TRect& Cell) {
    std::map<TColor, int> Count;
    for (int Y = Cell.Top; Y < Cell.Bottom; ++Y)
        for (int X = Cell.Left; X < Cell.Right; ++X)
            ++Count[S.At(X, Y)];
    TColor Back = clNone;
    int Most = 0;
    for (const auto& [C, N] : Count)
        if (N > Most) Back = C, Most = N;
    TRect Ink{Cell.Right, Cell.Bottom, Cell.Left, Cell.Top};
    for (int Y = Cell.Top; Y < Cell.Bottom; ++Y)
        for (int X = Cell.Left; X < Cell.Right; ++X)
            if (S.At(X, Y) != Back) {
                Ink.Left = std::min(Ink.Left, X);
                Ink.Top = std::min(Ink.Top, Y);
                Ink.Right = std::max(Ink.Right, X + 1);
                Ink.Bottom = std::max(Ink.Bottom, Y + 1);
            }
    return Ink.Left < Ink.Right ? Ink : TRect();
}

// How far the glyphs of Text start right of where the run starts, in the grid's font.
inline int LeftBearing(TFont* Font, const String& Text) {
    auto B = NewCanvasBitmap(200, 40);
    B->Canvas()->Font()->Assign(Font);
    B->Canvas()->Brush()->SetStyle(bsClear);
    B->Canvas()->TextOut(50, 5, Text);
    return InkBox(B->Canvas(), Rect(0, 0, 200, 40)).Left - 50;
}

inline TRect Mirrored(const TRect& R, int Width) {
    return TRect(Width - R.Right, R.Top, Width - R.Left, R.Bottom);
}

// Whether Mirror's client area is Plain's flipped, outside the text inks given for each (which
// read as always, so are left out of both: painted one colour).
inline ::testing::AssertionResult SameFlipped(const TClientShot& Plain, const TClientShot& Mirror,
                                              const std::vector<TRect>& PlainInk,
                                              const std::vector<TRect>& MirrorInk) {
    auto InText = [](const std::vector<TRect>& Inks, int X, int Y) {
        for (const TRect& I : Inks)
            if (PtInRect(I, TPoint{X, Y})) return true;
        return false;
    };
    const int W = Plain.Width, H = Plain.Height;
    auto Shown = NewCanvasBitmap(W, H), Expected = NewCanvasBitmap(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const bool Text = InText(MirrorInk, X, Y) || InText(PlainInk, W - 1 - X, Y);
            Shown->Canvas()->SetPixels(X, Y, Text ? TColor(clFuchsia) : Mirror.At(X, Y));
            Expected->Canvas()->SetPixels(X, Y, Text ? TColor(clFuchsia) : Plain.At(W - 1 - X, Y));
        }
    return SamePicture(*Shown, *Expected, "flipped");
}

// Expects the text inked at MirrorInk to be the one inked at PlainInk, its run placed mirrored
// across Width: the same glyphs, where the run of Text in Font lands mirrored.
inline void ExpectTextMirrored(const TClientShot& Plain, const TClientShot& Mirror, const TRect& PlainInk,
                               const TRect& MirrorInk, const String& Text, TFont* Font) {
    SCOPED_TRACE(StringToUtf8(Text));
    const int Bearing = LeftBearing(Font, Text);
    auto Measure = NewCanvasBitmap(1, 1);
    Measure->Canvas()->Font()->Assign(Font);
    const int RunLeft = PlainInk.Left - Bearing, RunWidth = Measure->Canvas()->TextWidth(Text);
    EXPECT_EQ(MirrorInk.Left, Plain.Width - RunLeft - RunWidth + Bearing);
    ASSERT_EQ(MirrorInk.Width(), PlainInk.Width());
    ASSERT_EQ(MirrorInk.Height(), PlainInk.Height());
    EXPECT_EQ(MirrorInk.Top, PlainInk.Top);
    int Glyphs = 0;
    for (int Y = 0; Y < PlainInk.Height(); ++Y)
        for (int X = 0; X < PlainInk.Width(); ++X)
            if (Plain.At(PlainInk.Left + X, PlainInk.Top + Y) !=
                Mirror.At(MirrorInk.Left + X, MirrorInk.Top + Y))
                ++Glyphs;
    EXPECT_EQ(Glyphs, 0) << "the glyphs read as they do left to right";
}
