/*
 * Holds the settings for a grid's background picture and row tints, and renders them into the
 * bitmaps that cell painting copies from. Each setter stores a changed value and, through
 * Outdated, marks the bitmaps stale and invalidates the grid. InitBlendBitmaps then calls Render
 * only when forced or stale. Render paints the picture onto the grid-sized paint bitmap, keeps a
 * copy as OrigBitmap, and derives tinted copies for the active record, alternating rows, the first
 * row and the first column. PaintAlternatingRow and HaveBackgroundForDataCells read these results.
 */
#include "dataaware/foundation/daGridPaintOptions.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Grids.h"

// Grid and the paint bitmap are only referenced here; the background picture is owned and starts
// empty.
TdaGridPaintOptions::TdaGridPaintOptions(TCustomGrid* Owner, TBitmap* APaintBitmap)
    : Grid(Owner), FPaintBitmap(APaintBitmap), FBackgroundBitmap(std::make_unique<TPicture>()) {}

TdaGridPaintOptions::~TdaGridPaintOptions() = default;

void TdaGridPaintOptions::Published(TPublisher<TdaGridPaintOptions>& P) {
    P.Property(u"BackgroundBitmap", &TdaGridPaintOptions::BackgroundBitmap,
               &TdaGridPaintOptions::SetBackgroundBitmap);
    P.Property(u"BackgroundDrawStyle", &TdaGridPaintOptions::BackgroundDrawStyle,
               &TdaGridPaintOptions::SetBackgroundDrawStyle)
        .Default(bdsTile);
    P.Property(u"AlternatingRowRegions", &TdaGridPaintOptions::AlternatingRowRegions,
               &TdaGridPaintOptions::SetAlternatingRowRegions)
        .Default(TdaAlternatingRowRegions{arrFixedColumns, arrDataColumns, arrActiveDataColumn});
    P.Property(u"FastRecordScrolling", &TdaGridPaintOptions::FastRecordScrolling).Default(true);
    P.Property(u"AlternatingRowColor", &TdaGridPaintOptions::AlternatingRowColor,
               &TdaGridPaintOptions::SetAlternatingRowColor)
        .As(ColorTypeInfo())
        .Default(clNone);
    P.Property(u"ActiveRecordColor", &TdaGridPaintOptions::ActiveRecordColor,
               &TdaGridPaintOptions::SetActiveRecordColor)
        .As(ColorTypeInfo())
        .Default(clNone);
    P.Property(u"BackgroundOptions", &TdaGridPaintOptions::BackgroundOptions,
               &TdaGridPaintOptions::SetBackgroundOptions)
        .Default(TdaBackgroundOptions{});
}

// The flag makes the next InitBlendBitmaps call re-render; with no grid there is nothing to
// invalidate.
void TdaGridPaintOptions::Outdated() {
    InitBlendBitmapsFlag = true;
    if (Grid) Grid->Invalidate();
}

// Setting the current value again is skipped, so it causes no re-render and no repaint.
void TdaGridPaintOptions::SetAlternatingRowColor(TColor Value) {
    if (Value == FAlternatingRowColor) return;
    FAlternatingRowColor = Value;
    Outdated();
}

void TdaGridPaintOptions::SetActiveRecordColor(TColor Value) {
    if (Value == FActiveRecordColor) return;
    FActiveRecordColor = Value;
    Outdated();
}

void TdaGridPaintOptions::SetBackgroundDrawStyle(TdaBackgroundDrawStyle Value) {
    if (Value == FBackgroundDrawStyle) return;
    FBackgroundDrawStyle = Value;
    Outdated();
}

// There is no equality check, so every call copies the picture. Without a grid the stale flag is
// left as it was (it starts true).
void TdaGridPaintOptions::SetBackgroundBitmap(TPicture* Value) {
    FBackgroundBitmap->Assign(Value);
    if (Grid) Outdated();
}

void TdaGridPaintOptions::SetBackgroundOptions(const TdaBackgroundOptions& Value) {
    if (Value == FBackgroundOptions) return;
    FBackgroundOptions = Value;
    if (Grid) Outdated();
}

void TdaGridPaintOptions::SetAlternatingRowRegions(const TdaAlternatingRowRegions& Value) {
    if (Value == FAlternatingRowRegions) return;
    FAlternatingRowRegions = Value;
    if (Grid) Grid->Invalidate();
}

// OrigBitmap exists only after a render that had a picture on a screen deeper than 8 bits per
// pixel.
bool TdaGridPaintOptions::HaveBackgroundForDataCells() const {
    return OrigBitmap && FBackgroundOptions.Contains(coFillDataCells);
}

// The same Rect is used as source and destination, so Rect must be in grid coordinates to match
// the grid-sized tinted bitmap.
void TdaGridPaintOptions::PaintAlternatingRow(TCanvas* Canvas, const TRect& Rect) const {
    if (AlternatingColorBitmap) {
        Canvas->CopyRect(Rect, AlternatingColorBitmap->Canvas(), Rect);
        return;
    }
    // The caller's brush colour is saved and restored around the fill.
    const TColor Old = Canvas->Brush()->Color();
    Canvas->Brush()->SetColor(FAlternatingRowColor);
    Canvas->FillRect(Rect);
    Canvas->Brush()->SetColor(Old);
}

void TdaGridPaintOptions::InitBlendBitmaps(bool ForceInit) {
    // The scope guard clears the flag even if Render throws.
    if (!ForceInit && !InitBlendBitmapsFlag) return;
    // Cleared also when the rendering fails, so that a broken picture is not tried on every paint.
    TScopeExit Done([&] { InitBlendBitmapsFlag = false; });
    Render();
}

void TdaGridPaintOptions::Render() {
    // Nothing is rendered without a grid or a paint bitmap, yet InitBlendBitmaps still clears the
    // flag.
    if (!Grid || !FPaintBitmap) return;
    const int W = Grid->Width(), H = Grid->Height();
    FPaintBitmap->SetSize(W, H);
    TCanvas* C = FPaintBitmap->Canvas();
    // The white fill shows wherever the picture does not cover the bitmap, as with bdsTopLeft and
    // bdsCenter.
    C->Brush()->SetColor(clWhite);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(TRect(0, 0, W, H));
    TGraphic* Picture = FBackgroundBitmap->Graphic();
    // A zero-width picture counts as none, which also keeps W / PW in the tiling loop from
    // dividing by zero.
    const bool HavePicture = Picture && Picture->Width() != 0;
    if (HavePicture) {
        const int PW = Picture->Width(), PH = Picture->Height();
        switch (FBackgroundDrawStyle) {
        case bdsTile:
            for (int I = 0; I <= W / PW; ++I)
                for (int J = 0; J <= H / PH; ++J)
                    C->Draw(I * PW, J * PH, Picture);
            break;
        case bdsStretch:
            C->StretchDraw(TRect(0, 0, W, H), Picture);
            break;
        case bdsTopLeft:
            C->Draw(0, 0, Picture);
            break;
        case bdsCenter:
            // A picture larger than the grid gets negative offsets and is cropped equally on both
            // sides.
            C->Draw((W - PW) / 2, (H - PH) / 2, Picture);
            break;
        }
    }
    // At 8 bits or fewer the function returns here, and OrigBitmap and the tinted copies from an
    // earlier render stay as they were.
    if (ScreenBitsPerPixel <= 8) return;
    if (HavePicture) {
        if (!OrigBitmap) OrigBitmap = std::make_unique<TdaBitmap>();
        OrigBitmap->LoadFromBitmap(FPaintBitmap);
    } else {
        OrigBitmap.reset();
    }
    // An unwanted bitmap is freed. A wanted one is a fresh copy of OrigBitmap, tinted unless Color
    // is clNone. Every wanted condition below requires HavePicture, so OrigBitmap is never null
    // when it is copied.
    auto Tinted = [&](std::unique_ptr<TdaBitmap>& Target, bool Wanted, TColor Color) {
        if (!Wanted) {
            Target.reset();
            return;
        }
        Target = std::make_unique<TdaBitmap>();
        OrigBitmap->AssignTo(Target.get());
        if (Color != clNone) {
            const TColorRef RGBValue = ColorToRGB(Color);
            Target->Colorize(GetRValue(RGBValue), GetGValue(RGBValue), GetBValue(RGBValue));
        }
    };
    Tinted(ActiveRecordBitmap,
           FActiveRecordColor != clNone && HavePicture && FBackgroundOptions.Contains(coBlendActiveRecord),
           FActiveRecordColor);
    Tinted(AlternatingColorBitmap,
           FAlternatingRowColor != clNone && !FAlternatingRowRegions.Empty() && HavePicture &&
               FBackgroundOptions.Contains(coBlendAlternatingRow),
           FAlternatingRowColor);
    // With Row1Color at clNone, this copy stays untinted.
    Tinted(Row1Bitmap, HavePicture && FBackgroundOptions.Contains(coBlendFixedRow), Row1Color);
    // The tinted copy is cut down to the first row's height. A 300×200 grid with a 20-pixel row 0
    // gives a 300×20 strip, copied pixel by pixel.
    if (Row1Bitmap && Row1Bitmap->Height() > Grid->RowHeights(0)) {
        // The strip of the first row, cut from the top of the background.
        TdaBitmap Strip;
        Strip.LoadBlank(W, Grid->RowHeights(0));
        for (int Y = 0; Y < Strip.Height(); ++Y)
            for (int X = 0; X < W; ++X)
                Strip.SetPixelColor(X, Y, Row1Bitmap->PixelColor(X, Y));
        Strip.AssignTo(Row1Bitmap.get());
    }
    // The first column is tinted only when the grid's FixedColor is not clNone; otherwise it is a
    // plain copy of the background.
    Tinted(Column1Bitmap, HavePicture && FBackgroundOptions.Contains(coBlendFixedColumn),
           Grid->FixedColor() != clNone ? Column1Color : clNone);
}
