/*
 * Keeps a 24-bit image in a TBitmap (FDib) and reads and writes its pixels directly through Row,
 * three bytes per pixel in blue, green, red order. The loaders reset the store with LoadBlank
 * inside an IgnoreChange scope, copy pixels in, and then fire Changed once, which notifies the
 * base graphic and every registered change link. Sleep moves the pixels into a plain memory buffer
 * and frees the TBitmap, and Wake reloads them from that buffer. Draw picks a stretched, smooth,
 * transparent or plain path. The filters edit rows in place and do not call Changed.
 */
#include "dataaware/foundation/daBitmap.h"

#include "platform/base/Exceptions.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Saturates to 0..255; for example 300 gives 255 and -5 gives 0.
Byte Clamp(int V) {
    return Byte(std::clamp(V, 0, 255));
}

// A pixel of a row: blue, green, red.
struct TPx {
    Byte B, G, R;
};

// ColorToRGB first resolves system colours, then the value is packed as 0xRRGGBB, so it compares
// equal to PackOf of a stored pixel with the same colour. Pure red packs to 0xFF0000.
TdaColor PackOf(TColor C) {
    const TColorRef V = ColorToRGB(C);
    return TdaColor(GetRValue(V)) << 16 | TdaColor(GetGValue(V)) << 8 | GetBValue(V);
}

// Stored bytes run blue, green, red, so P[2] is the red byte and goes to the top.
TdaColor PackOf(const Byte* P) {
    return TdaColor(P[2]) << 16 | TdaColor(P[1]) << 8 | P[0];
}

// A single generator with a fixed seed, shared by every call, so the Sponge scatter sequence
// repeats from each program start.
std::mt19937& Generator() {
    static std::mt19937 G(12345);
    return G;
}

// Returns a value in 0..N-1. For N of zero or less it returns 0 instead of building an empty
// distribution, which Sponge needs when its radius comes out as 0.
int RandomBelow(int N) {
    return N <= 0 ? 0 : std::uniform_int_distribution<int>(0, N - 1)(Generator());
}

} // namespace

TdaBitmap::TdaBitmap() = default;

TdaBitmap::~TdaBitmap() = default;

// Returns null when there is no image or Y is out of range. The loops below stay within
// 0..FHeight-1 and use the pointer unchecked.
Byte* TdaBitmap::Row(int Y) const {
    if (!FDib || Y < 0 || Y >= FHeight) return nullptr;
    return static_cast<Byte*>(FDib->ScanLine(Y));
}

// On an empty image, a 1x1 white image is created first so a canvas always exists; this fires
// Changed.
TCanvas* TdaBitmap::Canvas() {
    if (!FDib) LoadBlank(1, 1);
    return FDib->Canvas();
}

// Gives clNone outside the image, and reverses the stored byte order into RGB.
TColor TdaBitmap::PixelColor(int X, int Y) const {
    const Byte* P = Row(Y);
    if (!P || X < 0 || X >= FWidth) return clNone;
    P += X * 3;
    return RGB(P[2], P[1], P[0]);
}

// Writes outside the image are ignored without an error.
void TdaBitmap::SetPixelColor(int X, int Y, TColor Color) {
    Byte* P = Row(Y);
    if (!P || X < 0 || X >= FWidth) return;
    const TColorRef C = ColorToRGB(Color);
    P += X * 3;
    P[0] = GetBValue(C);
    P[1] = GetGValue(C);
    P[2] = GetRValue(C);
}

// Walks a copy of the link list, so a link may unregister itself inside Change. Each link gets
// FSender set before it is called.
void TdaBitmap::Changed(TObject* Sender) {
    if (IgnoreChange) return;
    TGraphic::Changed(Sender);
    for (TdaChangeLink* L : std::vector<TdaChangeLink*>(FChangeLinks)) {
        L->FSender = this;
        L->Change();
    }
}

// Duplicates are not checked: a link added twice is called twice, and UnRegisterChanges removes
// every copy.
void TdaBitmap::RegisterChanges(TdaChangeLink* Link) {
    FChangeLinks.push_back(Link);
}

void TdaBitmap::UnRegisterChanges(TdaChangeLink* Link) {
    std::erase(FChangeLinks, Link);
}

// Also drops the cached mask. It does not fire Changed; the callers do that.
void TdaBitmap::Clear() {
    FDib.reset();
    FMaskBitmap.reset();
    FWidth = FHeight = FSize = FGap = FRowInc = 0;
}

// FRowInc is width*3 plus width mod 4, which is always a multiple of 4. Width 5 gives 15+1=16 and
// width 2 gives 6+2=8. FSize is FRowInc times the height and sizes the Sleep buffer. A
// non-positive size leaves the image empty but still fires Changed.
void TdaBitmap::LoadBlank(int AWidth, int AHeight) {
    Clear();
    if (AWidth > 0 && AHeight > 0) {
        FDib = std::make_unique<TBitmap>();
        FDib->SetPixelFormat(pf24bit);
        FDib->SetSize(AWidth, AHeight);
        FWidth = AWidth;
        FHeight = AHeight;
        FGap = AWidth % 4;
        FRowInc = AWidth * 3 + FGap;
        FSize = FRowInc * AHeight;
        Fill(clWhite);
    }
    Changed(this);
}

// Reallocates only when the size differs, and the content becomes blank white.
void TdaBitmap::SetSizeInternal(int AWidth, int AHeight) {
    if (AWidth != FWidth || AHeight != FHeight) LoadBlank(AWidth, AHeight);
}

// The source format is read before loading, because the stored copy is always 24-bit. Patch[1]
// marks a 32-bit source and Patch[0] marks a 1-, 4- or 8-bit source.
void TdaBitmap::LoadFromBitmap(TBitmap* Bitmap) {
    const TPixelFormat Source = Bitmap->PixelFormat();
    {
        TValueScope<bool> Quiet(IgnoreChange, true);
        LoadBlank(Bitmap->Width(), Bitmap->Height());
    }
    if (FDib) FDib->Canvas()->Draw(0, 0, Bitmap);
    FPixelFormat = Source;
    Patch[1] = Source == pf32bit;
    Patch[0] = Source == pf1bit || Source == pf4bit || Source == pf8bit;
    Changed(this);
}

// Any graphic is rendered onto a 24-bit bitmap first and then loaded like a bitmap.
void TdaBitmap::LoadFromGraphic(TGraphic* Graphic) {
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(Graphic->Width(), Graphic->Height());
    B.Canvas()->Draw(0, 0, Graphic);
    LoadFromBitmap(&B);
}

void TdaBitmap::LoadFromStream(TStream* Stream) {
    TBitmap B;
    B.LoadFromStream(Stream);
    LoadFromBitmap(&B);
}

// Reads rows at the FRowInc stride, the layout Sleep writes. It stops at the first row that would
// run past ASize and leaves the remaining rows white. For a 5x2 image, row 1 needs bytes 16..30,
// so ASize must be at least 31.
void TdaBitmap::LoadFromMemory(const Byte* ABits, int ASize, const TPoint& Dimensions) {
    {
        TValueScope<bool> Quiet(IgnoreChange, true);
        LoadBlank(Dimensions.X, Dimensions.Y);
    }
    for (int Y = 0; Y < FHeight; ++Y) {
        const int Offset = Y * FRowInc;
        if (Offset + FWidth * 3 > ASize) break;
        std::memcpy(Row(Y), ABits + Offset, std::size_t(FWidth) * 3);
    }
    Changed(this);
}

// Assigning stays true for the call, so any Draw reached meanwhile takes the plain path instead of
// TransparentDraw.
void TdaBitmap::SaveToBitmap(TBitmap* Bitmap) {
    TValueScope<bool> Keep(Assigning, true);
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(FWidth, FHeight);
    if (FDib) Bitmap->Canvas()->Draw(0, 0, FDib.get());
}

void TdaBitmap::SaveToStream(TStream* Stream) {
    TBitmap B;
    SaveToBitmap(&B);
    B.SaveToStream(Stream);
}

// TdaBitmap is tested first, then TBitmap, then null, then any other TGraphic. An empty TBitmap or
// a null source clears the image instead of loading it.
void TdaBitmap::Assign(TPersistent* Source) {
    if (auto* D = dynamic_cast<TdaBitmap*>(Source)) {
        D->AssignTo(this);
    } else if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        if (B->Empty()) {
            Clear();
            Changed(this);
            return;
        }
        LoadFromBitmap(B);
        SetTransparent(B->Transparent());
    } else if (!Source) {
        Clear();
        Changed(this);
    } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        LoadFromGraphic(G);
    } else {
        TGraphic::Assign(Source);
    }
}

// Into a TBitmap, pixels and transparency are copied, and TransparentColor only when one is set.
// Into another TdaBitmap, rows are copied directly along with its settings and Patch flags.
// Assigning to itself, or to any other type, does nothing.
void TdaBitmap::AssignTo(TPersistent* Dest) const {
    if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
        const_cast<TdaBitmap*>(this)->SaveToBitmap(B);
        B->SetTransparent(Transparent());
        if (TransparentColor != clNone) B->SetTransparentColor(TransparentColor);
        return;
    }
    auto* D = dynamic_cast<TdaBitmap*>(Dest);
    if (!D || D == this) return;
    if (Empty()) {
        D->Clear();
        D->Changed(D);
        return;
    }
    {
        // Kept quiet so the destination fires Changed only once, after all fields are set.
        TValueScope<bool> Quiet(D->IgnoreChange, true);
        D->LoadBlank(FWidth, FHeight);
        for (int Y = 0; Y < FHeight; ++Y)
            std::memcpy(D->Row(Y), Row(Y), std::size_t(FWidth) * 3);
        D->SetTransparent(Transparent());
        D->SmoothStretching = SmoothStretching;
        D->TransparentColor = TransparentColor;
        D->FPixelFormat = FPixelFormat;
        D->Patch[0] = Patch[0];
        D->Patch[1] = Patch[1];
    }
    D->Changed(D);
}

// Packs the rows at the FRowInc stride with zeroed gap bytes, records the size, then frees the
// TBitmap and the mask. It does not fire Changed.
void TdaBitmap::Sleep() {
    if (!FDib) return;
    FMemoryImage.assign(std::size_t(FSize), 0);
    for (int Y = 0; Y < FHeight; ++Y)
        std::memcpy(FMemoryImage.data() + std::size_t(Y) * FRowInc, Row(Y), std::size_t(FWidth) * 3);
    FMemoryDim = TPoint{FWidth, FHeight};
    FDib.reset();
    FMaskBitmap.reset();
}

void TdaBitmap::Wake() {
    if (FMemoryImage.empty()) return;
    // The buffer is moved out before FreeMemoryImage clears it, so the reload still has the
    // pixels. If the image never slept, this does nothing.
    const std::vector<Byte> Image = std::move(FMemoryImage);
    const TPoint Dim = FMemoryDim;
    FreeMemoryImage();
    LoadFromMemory(Image.data(), int(Image.size()), Dim);
}

void TdaBitmap::FreeMemoryImage() {
    FMemoryImage.clear();
    FMemoryDim = TPoint{0, 0};
}

// Uses the explicit TransparentColor when set, otherwise the top-left pixel, which is clNone for
// an empty image.
TColor TdaBitmap::KeyColor() const {
    return TransparentColor != clNone ? TransparentColor : PixelColor(0, 0);
}

// Built once and cached until Clear or Sleep resets it. A copy is masked so this image is
// unchanged: pixels of the key colour become black and all others white, then the result is
// reduced to 1 bit.
TBitmap* TdaBitmap::MaskBitmap() {
    if (!FMaskBitmap && FDib) {
        TdaBitmap Copy;
        AssignTo(&Copy);
        Copy.Mask(KeyColor());
        FMaskBitmap = std::make_unique<TBitmap>();
        Copy.SaveToBitmap(FMaskBitmap.get());
        FMaskBitmap->SetPixelFormat(pf1bit);
    }
    return FMaskBitmap.get();
}

// Sets pixel by pixel with no Changed.
void TdaBitmap::Fill(TColor Color) {
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X)
            SetPixelColor(X, Y, Color);
}

// Keeps the content by stretching the old image onto the new size.
void TdaBitmap::Resize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    TBitmap Old;
    SaveToBitmap(&Old);
    {
        TValueScope<bool> Quiet(IgnoreChange, true);
        LoadBlank(AWidth, AHeight);
    }
    if (FDib && !Old.Empty()) FDib->Canvas()->StretchDraw(TRect(0, 0, AWidth, AHeight), &Old);
    Changed(this);
}

// ---- Drawing ----------------------------------------------------------------------------------

void TdaBitmap::Draw(TCanvas* ACanvas, const TRect& Rect, Byte) {
    // The Byte argument is not used. A size that differs from the image stretches it, smoothly or
    // plainly. At the image's own size, a transparent image uses TransparentDraw unless Assigning
    // is set.
    if (!FDib) return;
    if (Rect.Width() != FWidth || Rect.Height() != FHeight) {
        if (SmoothStretching)
            SmoothStretchDraw(ACanvas, Rect);
        else
            StretchDraw(ACanvas, Rect);
    } else if (Transparent() && !Assigning) {
        TransparentDraw(ACanvas, Rect);
    } else {
        ACanvas->Draw(Rect.Left, Rect.Top, FDib.get());
    }
}

void TdaBitmap::StretchDraw(TCanvas* ACanvas, const TRect& Rect) {
    if (!FDib || Rect.IsEmpty()) return;
    // A transparent stretch is drawn into a temporary image first, then drawn with this image's
    // key colour so the key pixels drop out.
    if (Transparent()) {
        TdaBitmap Temp;
        Temp.LoadBlank(Rect.Width(), Rect.Height());
        Temp.Canvas()->StretchDraw(TRect(0, 0, Rect.Width(), Rect.Height()), FDib.get());
        Temp.TransparentColor = KeyColor();
        Temp.TransparentDraw(ACanvas, Rect);
        return;
    }
    ACanvas->StretchDraw(Rect, FDib.get());
}

// Transparency is handed to TBitmap's own key-colour drawing. The image is placed at Rect's
// top-left corner and is not scaled.
void TdaBitmap::TransparentDraw(TCanvas* ACanvas, const TRect& Rect) {
    if (!FDib) return;
    // The image without its key colour: what the mask blits leave on the canvas.
    TBitmap Copy;
    Copy.SetPixelFormat(pf24bit);
    Copy.SetSize(FWidth, FHeight);
    Copy.Canvas()->Draw(0, 0, FDib.get());
    Copy.SetTransparentColor(KeyColor());
    Copy.SetTransparent(true);
    ACanvas->Draw(Rect.Left, Rect.Top, &Copy);
}

void TdaBitmap::SmoothStretchDraw(TCanvas* ACanvas, const TRect& Rect) {
    const int DW = Rect.Width(), DH = Rect.Height();
    if (!FDib || DW <= 0 || DH <= 0) return;
    TdaBitmap D;
    D.LoadBlank(DW, DH);
    if (DW == FWidth && DH == FHeight) {
        for (int Y = 0; Y < DH; ++Y)
            std::memcpy(D.Row(Y), Row(Y), std::size_t(DW) * 3);
    } else {
        // Bilinear scaling in 15-bit fixed point. With a source width of 3 and a destination width
        // of 5, XS is 65536/5=13107; destination column 4 gives SX 52428, so C0 is 1 and FX is
        // 19660, about 0.6 of the way toward column 2.
        const int XS = ((FWidth - 1) << 15) / DW, YS = ((FHeight - 1) << 15) / DH;
        for (int Y = 0; Y < DH; ++Y) {
            const int SY = Y * YS;
            const int R0 = SY >> 15;
            const Byte* Row0 = Row(R0);
            // The next row is clamped to the last row.
            const Byte* Row1 = Row(std::min(R0 + 1, FHeight - 1));
            const int FY = SY & 0x7FFF;
            Byte* Out = D.Row(Y);
            for (int X = 0; X < DW; ++X) {
                const int SX = X * XS;
                const int C0 = SX >> 15;
                // The next column of a one-pixel-wide source is the same column.
                const int C1 = std::min(C0 + 1, FWidth - 1);
                const int FX = SX & 0x7FFF;
                // The four weights sum to exactly 0x8000, so shifting right by 15 gives a weighted
                // average that stays in 0..255.
                const int W00 = (0x8000 - FY) - ((FX * (0x8000 - FY)) >> 15);
                const int W01 = (FX * (0x8000 - FY)) >> 15;
                const int W10 = FY - ((FX * FY) >> 15);
                const int W11 = (FX * FY) >> 15;
                for (int K = 0; K < 3; ++K)
                    Out[X * 3 + K] = Byte((Row0[C0 * 3 + K] * W00 + Row0[C1 * 3 + K] * W01 +
                                           Row1[C0 * 3 + K] * W10 + Row1[C1 * 3 + K] * W11) >>
                                          15);
            }
        }
    }
    const TRect At(Rect.Left, Rect.Top, Rect.Left + DW, Rect.Top + DH);
    if (Transparent()) {
        D.TransparentColor = KeyColor();
        D.TransparentDraw(ACanvas, At);
    } else {
        ACanvas->Draw(At.Left, At.Top, D.FDib.get());
    }
}

// Tiles cover 0..Right by 0..Bottom in steps of the image size. Each tile is placed at its
// position less ARect's Left and Top and drawn at its natural size, so Draw never stretches it.
void TdaBitmap::TileDraw(TCanvas* ACanvas, const TRect& ARect) {
    if (!FDib) return;
    for (int Y = 0; Y < ARect.Bottom; Y += FHeight)
        for (int X = 0; X < ARect.Right; X += FWidth)
            Draw(ACanvas,
                 TRect(X - ARect.Left, Y - ARect.Top, X - ARect.Left + FWidth, Y - ARect.Top + FHeight), 255);
}

// ---- Filters ----------------------------------------------------------------------------------

template <class F> void TdaBitmap::EachByte(F Fn) {
    // Visits only the colour bytes of each row and skips the gap bytes.
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int I = 0; I < FWidth * 3; ++I)
            P[I] = Fn(P[I]);
    }
}

// A negative Amount scales values toward 0 and a positive one moves them toward 255. With V 100,
// Amount 128 gives 100+(128*155>>8)=177 and Amount -128 gives 100-50=50.
void TdaBitmap::Brightness(int Amount) {
    Byte Table[256];
    for (int V = 0; V < 256; ++V)
        Table[V] =
            Amount <= 0 ? Clamp(V - ((V * std::abs(Amount)) >> 8)) : Clamp(V + ((Amount * (255 - V)) >> 8));
    EachByte([&](Byte V) { return Table[V]; });
}

// Moves values away from 128 in proportion to their distance. With Amount 128, V 64 becomes 32 and
// V 200 becomes 236.
void TdaBitmap::Contrast(int Amount) {
    Byte Table[256];
    for (int V = 0; V < 256; ++V)
        Table[V] = V < 127 ? Clamp(V - std::abs(128 - V) * Amount / 256)
                           : Clamp(V + std::abs(128 - V) * Amount / 256);
    EachByte([&](Byte V) { return Table[V]; });
}

// Moves each channel from the truncated average grey by Amount/256 of its difference. Amount 0
// gives grey and 256 keeps the pixel about the same.
void TdaBitmap::Saturation(int Amount) {
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3) {
            const int Gray = Byte(P[0] / 3 + P[1] / 3 + P[2] / 3);
            for (int K = 0; K < 3; ++K)
                P[K] = Clamp(Gray + ((Amount * P[K]) >> 8) - ((Amount * Gray) >> 8));
        }
    }
}

// Each third is truncated before summing: white stays 255 (85*3), while 100,100,100 becomes 99.
void TdaBitmap::Grayscale() {
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3)
            P[0] = P[1] = P[2] = Byte(P[0] / 3 + P[1] / 3 + P[2] / 3);
    }
}

void TdaBitmap::Invert() {
    EachByte([](Byte V) { return Byte(255 - V); });
}

// The red, green and blue amounts go to the stored bytes 2, 1 and 0.
void TdaBitmap::ColorTint(int RA, int GA, int BA) {
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3) {
            P[0] = Clamp(P[0] + BA);
            P[1] = Clamp(P[1] + GA);
            P[2] = Clamp(P[2] + RA);
        }
    }
}

// Amounts are halved and then offset by -128, so 256 leaves a channel unchanged and 0 darkens it
// by 128. Pixels of TransparentColor are skipped when one is set.
void TdaBitmap::Colorize(int RA, int GA, int BA) {
    const int R = Clamp(int(RA * 0.5)), G = Clamp(int(GA * 0.5)), B = Clamp(int(BA * 0.5));
    const bool Keep = TransparentColor != clNone;
    const TdaColor Key = Keep ? PackOf(TransparentColor) : 0;
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3) {
            if (Keep && PackOf(P) == Key) continue;
            P[0] = Clamp(P[0] + B - 128);
            P[1] = Clamp(P[1] + G - 128);
            P[2] = Clamp(P[2] + R - 128);
        }
    }
}

// Each channel moves Alpha/256 of the way toward the blend pixel: P 100, Q 200 and Alpha 128 give
// 150. A size mismatch throws unless Stretch is set.
void TdaBitmap::AlphaBlend(TdaBitmap* Bitmap, int Alpha, bool Stretch) {
    if (!Bitmap || Bitmap->Empty() || Empty()) return;
    TdaBitmap* Blend = Bitmap;
    TdaBitmap Temp;
    if (Bitmap->Width() != FWidth || Bitmap->Height() != FHeight) {
        if (!Stretch)
            throw EInvalidOperation(
                u"In Alpha Blend, Blend Bitmap must be same dimensions as Current Bitmap");
        Temp.LoadBlank(FWidth, FHeight);
        // Stretched over the whole image, its last row and column included.
        const bool WasTransparent = Bitmap->Transparent();
        // Transparency is turned off for the stretch so key pixels are copied too, then restored
        // by the scope guard even if StretchDraw throws. Temp takes the flag so key skipping still
        // applies.
        Bitmap->SetTransparent(false);
        TScopeExit Restore([&] { Bitmap->SetTransparent(WasTransparent); });
        Bitmap->StretchDraw(Temp.Canvas(), TRect(0, 0, FWidth, FHeight));
        Temp.SetTransparent(WasTransparent);
        Blend = &Temp;
    }
    const bool SkipKey = Blend->Transparent();
    // The key is the blend image's top-left pixel, not its TransparentColor. Matching pixels leave
    // this image unchanged.
    const TdaColor Key = SkipKey ? PackOf(Blend->Row(0)) : 0;
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        const Byte* Q = Blend->Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3, Q += 3) {
            if (SkipKey && PackOf(Q) == Key) continue;
            for (int K = 0; K < 3; ++K)
                P[K] = Byte(P[K] + ((Alpha * (Q[K] - P[K])) >> 8));
        }
    }
}

// For a width of 4, pixels 0↔3 and 1↔2 are swapped; the middle pixel of an odd width swaps with
// itself. A vertical flip swaps rows the same way and skips the middle row.
void TdaBitmap::Flip(bool Horizontal) {
    if (Horizontal) {
        for (int Y = 0; Y < FHeight; ++Y) {
            Byte* P = Row(Y);
            for (int I = 0; I <= (FWidth - 1) / 2; ++I)
                std::swap_ranges(P + I * 3, P + I * 3 + 3, P + (FWidth - 1 - I) * 3);
        }
    } else {
        for (int K = 0; K <= (FHeight - 1) / 2; ++K)
            if (K != FHeight - 1 - K) std::swap_ranges(Row(K), Row(K) + FWidth * 3, Row(FHeight - 1 - K));
    }
}

// Each channel becomes the mean of the four diagonal pixels at distance Amount, clamped to the
// edges; the pixel itself is not counted. It works in place, so rows above Y are read after they
// were blurred.
void TdaBitmap::Blur(int Amount) {
    for (int Y = 0; Y < FHeight; ++Y) {
        const Byte* Up = Row(std::clamp(Y - Amount, 0, FHeight - 1));
        const Byte* Down = Row(std::clamp(Y + Amount, 0, FHeight - 1));
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X) {
            const int L = std::clamp(X - Amount, 0, FWidth - 1) * 3,
                      R = std::clamp(X + Amount, 0, FWidth - 1) * 3;
            for (int K = 0; K < 3; ++K)
                P[X * 3 + K] = Byte((Down[R + K] + Up[R + K] + Down[L + K] + Up[L + K]) >> 2);
        }
    }
}

// Passes run from radius Amount down to 1; an Amount of 0 or less does nothing.
void TdaBitmap::GaussianBlur(int Amount) {
    for (int A = Amount; A >= 1; --A)
        Blur(A);
}

// Computes 2P minus the mean of the eight neighbours, so a flat area stays the same. P 100 with
// all neighbours 80 gives (25600-10240)/128=120.
void TdaBitmap::Sharpen(int Amount) {
    for (int Y = 0; Y < FHeight; ++Y) {
        const Byte* Up = Row(std::clamp(Y - Amount, 0, FHeight - 1));
        const Byte* Down = Row(std::clamp(Y + Amount, 0, FHeight - 1));
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X) {
            const int L = std::clamp(X - Amount, 0, FWidth - 1) * 3,
                      R = std::clamp(X + Amount, 0, FWidth - 1) * 3;
            const int C = X * 3;
            for (int K = 0; K < 3; ++K) {
                const int Sum = Up[L + K] + Up[C + K] + Up[R + K] + P[L + K] + P[R + K] + Down[L + K] +
                                Down[C + K] + Down[R + K];
                P[C + K] = Clamp((256 * P[C + K] - 16 * Sum) / 128);
            }
        }
    }
}

void TdaBitmap::Sponge(int Amount) {
    // Amount 0 (or less) scatters nothing: every pixel keeps its colour.
    if (Amount <= 0) return;
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
            // Copies from an offset in -(A-1)..A on each axis. With A 3, DX is 0..5, so the offset
            // runs from 3 down to -2. With A 0 the pixel copies itself.
            const int A = RandomBelow(Amount);
            const int DX = RandomBelow(2 * A), DY = RandomBelow(2 * A);
            const int SX = std::clamp(X + A - DX, 0, FWidth - 1), SY = std::clamp(Y + A - DY, 0, FHeight - 1);
            std::memcpy(Row(Y) + X * 3, Row(SY) + SX * 3, 3);
        }
}

// Each pixel is averaged with the inverse of the pixel below and to the right, so a flat area
// becomes 127. The column is capped at width-2, and the last two rows use the saved second pixel
// of the bottom row. Widths below 2 are left unchanged.
void TdaBitmap::Emboss() {
    if (FWidth < 2 || FHeight < 1) return;
    std::vector<Byte> Last(Row(FHeight - 1), Row(FHeight - 1) + FWidth * 3);
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X) {
            const Byte* Q;
            if (Y >= FHeight - 2)
                Q = Last.data() + 3;
            else
                Q = Row(Y + 1) + std::min(X + 1, FWidth - 2) * 3;
            for (int K = 0; K < 3; ++K)
                P[X * 3 + K] = Byte(((255 - Q[K]) + P[X * 3 + K]) >> 1);
        }
    }
}

// Pixels of the mask colour become black and all others white.
void TdaBitmap::Mask(TColor MaskColor) {
    const TdaColor Key = PackOf(MaskColor);
    for (int Y = 0; Y < FHeight; ++Y) {
        Byte* P = Row(Y);
        for (int X = 0; X < FWidth; ++X, P += 3) {
            const Byte V = PackOf(P) == Key ? 0 : 255;
            P[0] = P[1] = P[2] = V;
        }
    }
}

// Only exact packed-RGB matches are replaced.
void TdaBitmap::ChangeColor(TColor OldColor, TColor NewColor) {
    const TdaColor Old = PackOf(OldColor);
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X)
            if (PackOf(Row(Y) + X * 3) == Old) SetPixelColor(X, Y, NewColor);
}

void TdaBitmap::Wave(int XDiv, int YDiv, int RatioVal, bool Wrap) {
    // A zero divisor would divide by zero in the sine arguments, so the call returns instead.
    if (XDiv == 0 || YDiv == 0 || Empty()) return;
    TdaBitmap Out;
    Out.LoadBlank(FWidth, FHeight);
    // Folds out-of-range values back into 0..N-1: with N 10, 12 gives 2 and -1 gives 8.
    auto WrapInto = [](int V, int N) { return V < 0 ? N - ((-V) % N) - 1 : V >= N ? V % N : V; };
    for (int X = 0; X < FWidth; ++X) {
        int Start = int(std::lround(RatioVal * std::sin(double(X) / XDiv)));
        // Column X is shifted vertically by RatioVal*sin(X/XDiv). Without wrapping, a column whose
        // shift reaches the last row stays white, as do pixels whose source is outside the image.
        if (Wrap)
            Start = WrapInto(Start, FHeight);
        else if (Start >= FHeight - 1)
            continue;
        for (int J = 0; J < FHeight; ++J) {
            int SY = Start + J;
            int SX = int(std::lround(RatioVal * std::sin(double(J) / YDiv))) + X;
            if (Wrap) {
                // Start is already wrapped and J is non-negative, so a plain modulo is enough
                // here.
                SY %= FHeight;
                SX = WrapInto(SX, FWidth);
            } else if (SY < 0 || SY >= FHeight || SX < 0 || SX >= FWidth) {
                continue;
            }
            std::memcpy(Out.Row(J) + X * 3, Row(SY) + SX * 3, 3);
        }
    }
    for (int Y = 0; Y < FHeight; ++Y)
        std::memcpy(Row(Y), Out.Row(Y), std::size_t(FWidth) * 3);
}

// A negative centre coordinate means the middle of the image. Each output pixel samples the source
// by inverse rotation on doubled, half-pixel-offset coordinates, halved toward zero. At angle 0,
// SX is Cx+(2X-2Cx)/2=X. Uncovered corners take the top-left pixel's colour.
void TdaBitmap::Rotate(TPoint Center, double Angle) {
    if (Empty()) return;
    if (Center.X < 0) Center.X = FWidth / 2;
    if (Center.Y < 0) Center.Y = FHeight / 2;
    const double Theta = -Angle * 3.1415926535897932385 / 180;
    const double C = std::cos(Theta), S = std::sin(Theta);
    TdaBitmap Out;
    Out.LoadBlank(FWidth, FHeight);
    Out.Fill(PixelColor(0, 0));
    auto Div2 = [](long V) { return V / 2; }; // toward zero, as div
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
            const long TX = 2L * X - 2L * Center.X + 1, TY = 2L * Y - 2L * Center.Y + 1;
            const long SX = Center.X + Div2(std::lround(TX * C - TY * S) - 1);
            const long SY = Center.Y + Div2(std::lround(TX * S + TY * C) - 1);
            if (SX >= 0 && SX < FWidth && SY >= 0 && SY < FHeight)
                std::memcpy(Out.Row(Y) + X * 3, Row(int(SY)) + SX * 3, 3);
        }
    for (int Y = 0; Y < FHeight; ++Y)
        std::memcpy(Row(Y), Out.Row(Y), std::size_t(FWidth) * 3);
}
