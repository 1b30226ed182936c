/*
 * Holds the editor's small option and picture objects (selection colours, gutter, bookmark
 * options, glyph and highlighter options) and the drawing helpers they share. Most option objects
 * publish their properties with defaults, and most setters skip equal values. Changes are reported
 * through OnChange, so the owner can react after a single Changed call. Assign copies every field
 * and then notifies once. Pictures are drawn in code: LoadEditorPicture builds a bookmark strip or
 * a wrap glyph by name, TCodeInternalImage shares one strip per name with a use count, and
 * DrawImageInLine fits a picture's cell vertically into a text line.
 */
#include "editor/EditorParts.h"

#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <vector>

// ---- Selection colours ---------------------------------------------------------------------

void TCodeSelectedColor::Published(TPublisher<TCodeSelectedColor>& P) {
    // The defaults are the system highlight colours. A setter called with the current value
    // changes nothing and fires no event.
    P.Property(u"Background", &TCodeSelectedColor::Background, &TCodeSelectedColor::SetBackground)
        .As(ColorTypeInfo())
        .Default(clHighlight);
    P.Property(u"Foreground", &TCodeSelectedColor::Foreground, &TCodeSelectedColor::SetForeground)
        .As(ColorTypeInfo())
        .Default(clHighlightText);
    P.Property(u"OnChange", &TCodeSelectedColor::OnChange);
}

void TCodeSelectedColor::Changed() {
    if (OnChange) OnChange(this);
}

void TCodeSelectedColor::Assign(TPersistent* Source) {
    // Both colours are copied before one notification, even when neither differed.
    if (auto* S = dynamic_cast<TCodeSelectedColor*>(Source)) {
        FBG = S->FBG;
        FFG = S->FFG;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TCodeSelectedColor::SetBackground(TColor Value) {
    if (FBG == Value) return;
    FBG = Value;
    Changed();
}

void TCodeSelectedColor::SetForeground(TColor Value) {
    if (FFG == Value) return;
    FFG = Value;
    Changed();
}

// ---- Gutter --------------------------------------------------------------------------------

TCodeGutter::TCodeGutter() : FFont(std::make_unique<TFont>()) {
    FFont->SetName(u"Courier New");
    FFont->SetSize(8);
    FFont->SetStyle({});
    // Any change of the font, including one made by SetFont through Assign, reaches the gutter's
    // listeners through this handler.
    FFont->OnChange = [this](TObject*) { Changed(); };
}

TCodeGutter::~TCodeGutter() = default;

void TCodeGutter::Published(TPublisher<TCodeGutter>& P) {
    using G = TCodeGutter;
    P.Property(u"Font", &G::Font, &G::SetFont);
    P.Property(u"Color", &G::Color, &G::SetColor).As(ColorTypeInfo()).Default(clBtnFace);
    P.Property(u"BorderColor", &G::BorderColor, &G::SetBorderColor).As(ColorTypeInfo()).Default(clWindow);
    // The width given, not the room taken: a hidden gutter would otherwise lose it on the way.
    P.Property(
         u"Width", [](G* X) { return X->FWidth; }, &G::SetWidth)
        .Default(30);
    P.Property(u"ShowLineNumbers", &G::ShowLineNumbers, &G::SetShowLineNumbers).Default(false);
    P.Property(u"DigitCount", &G::DigitCount, &G::SetDigitCount).Default(4);
    P.Property(u"LeadingZeros", &G::LeadingZeros, &G::SetLeadingZeros).Default(false);
    P.Property(u"ZeroStart", &G::ZeroStart, &G::SetZeroStart).Default(false);
    P.Property(u"LeftOffset", &G::LeftOffset, &G::SetLeftOffset).Default(16);
    P.Property(u"RightOffset", &G::RightOffset, &G::SetRightOffset).Default(2);
    P.Property(u"OnChange", &G::OnChange);
    P.Property(u"Cursor", &G::Cursor, &G::SetCursor).Default(0);
    P.Property(u"Visible", &G::Visible, &G::SetVisible).Default(true);
    P.Property(u"UseFontStyle", &G::UseFontStyle, &G::SetUseFontStyle).Default(true);
    P.Property(u"AutoSize", &G::AutoSize, &G::SetAutoSize).Default(false);
    P.Property(u"BorderStyle", &G::BorderStyle, &G::SetBorderStyle).Default(gbsMiddle);
    P.Property(u"LineNumberStart", &G::LineNumberStart, &G::SetLineNumberStart).Default(1);
    P.Property(u"Gradient", &G::Gradient, &G::SetGradient).Default(false);
    P.Property(u"GradientStartColor", &G::GradientStartColor, &G::SetGradientStartColor)
        .As(ColorTypeInfo())
        .Default(clWindow);
    P.Property(u"GradientEndColor", &G::GradientEndColor, &G::SetGradientEndColor)
        .As(ColorTypeInfo())
        .Default(clBtnFace);
    P.Property(u"GradientSteps", &G::GradientSteps, &G::SetGradientSteps).Default(48);
}

void TCodeGutter::Changed() {
    if (OnChange) OnChange(this);
}

void TCodeGutter::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCodeGutter*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    {
        // The font's own notification would fire a second time.
        TNotifyEvent Saved = std::move(FFont->OnChange);
        FFont->OnChange = nullptr;
        FFont->Assign(S->FFont.get());
        FFont->OnChange = std::move(Saved);
    }
    // Fields are copied directly, bypassing their setters, so nothing is clamped and nothing
    // notifies until the single Changed call below.
    FColor = S->FColor;
    FBorderColor = S->FBorderColor;
    FWidth = S->FWidth;
    FShowLineNumbers = S->FShowLineNumbers;
    FDigitCount = S->FDigitCount;
    FLeadingZeros = S->FLeadingZeros;
    FZeroStart = S->FZeroStart;
    FLeftOffset = S->FLeftOffset;
    FRightOffset = S->FRightOffset;
    FVisible = S->FVisible;
    FUseFontStyle = S->FUseFontStyle;
    FAutoSize = S->FAutoSize;
    FAutoSizeDigitCount = S->FAutoSizeDigitCount;
    FBorderStyle = S->FBorderStyle;
    FLineNumberStart = S->FLineNumberStart;
    FGradient = S->FGradient;
    FGradientStartColor = S->FGradientStartColor;
    FGradientEndColor = S->FGradientEndColor;
    FGradientSteps = S->FGradientSteps;
    Changed();
}

void TCodeGutter::SetFont(TFont* Value) {
    FFont->Assign(Value);
}

void TCodeGutter::SetColor(TColor Value) {
    Change(FColor, Value);
}

void TCodeGutter::SetBorderColor(TColor Value) {
    Change(FBorderColor, Value);
}

void TCodeGutter::SetWidth(int Value) {
    // A negative width becomes 0, as do negative offsets below.
    Change(FWidth, std::max(Value, 0));
}

void TCodeGutter::SetShowLineNumbers(bool Value) {
    Change(FShowLineNumbers, Value);
}

void TCodeGutter::SetDigitCount(int Value) {
    // For example, 1 becomes 2 and 20 becomes 12. The automatic digit count is reset too, so
    // AutoSizeDigitCount grows only from this value.
    Value = std::clamp(Value, 2, 12);
    if (FDigitCount == Value) return;
    FDigitCount = Value;
    FAutoSizeDigitCount = Value;
    Changed();
}

void TCodeGutter::SetLeadingZeros(bool Value) {
    Change(FLeadingZeros, Value);
}

void TCodeGutter::SetZeroStart(bool Value) {
    Change(FZeroStart, Value);
}

void TCodeGutter::SetLeftOffset(int Value) {
    Change(FLeftOffset, std::max(Value, 0));
}

void TCodeGutter::SetRightOffset(int Value) {
    Change(FRightOffset, std::max(Value, 0));
}

void TCodeGutter::SetCursor(int Value) {
    Change(FCursor, Value);
}

void TCodeGutter::SetVisible(bool Value) {
    Change(FVisible, Value);
}

void TCodeGutter::SetUseFontStyle(bool Value) {
    Change(FUseFontStyle, Value);
}

void TCodeGutter::SetAutoSize(bool Value) {
    Change(FAutoSize, Value);
}

void TCodeGutter::SetBorderStyle(TCodeGutterBorderStyle Value) {
    FBorderStyle = Value;
    Changed();
}

void TCodeGutter::SetLineNumberStart(int Value) {
    if (FLineNumberStart == Value) return;
    // Setting the start also sets ZeroStart: on for 0 (negative values become 0), off for anything
    // else.
    FLineNumberStart = std::max(Value, 0);
    FZeroStart = FLineNumberStart == 0;
    Changed();
}

void TCodeGutter::SetGradient(bool Value) {
    Change(FGradient, Value);
}

void TCodeGutter::SetGradientStartColor(TColor Value) {
    Change(FGradientStartColor, Value);
}

void TCodeGutter::SetGradientEndColor(TColor Value) {
    Change(FGradientEndColor, Value);
}

void TCodeGutter::SetGradientSteps(int Value) {
    if (FGradientSteps == Value) return;
    // Fewer than 2 steps become 2, the least that still has a start and an end colour.
    FGradientSteps = std::max(Value, 2);
    Changed();
}

String TCodeGutter::FormatLineNumber(int Line) const {
    if (FZeroStart)
        --Line;
    else if (FLineNumberStart > 1)
        Line += FLineNumberStart - 1;
    String Result = Format(u"%*d", {FAutoSizeDigitCount, Line});
    // Leading spaces become zeros, turning "   7" into "0007". The last column is never touched,
    // so every number keeps its own last digit.
    if (FLeadingZeros)
        for (int I = 0; I < FAutoSizeDigitCount - 1 && I < int(Result.size()) && Result[I] == u' '; ++I)
            Result[I] = u'0';
    return Result;
}

int TCodeGutter::RealGutterWidth(int CharWidth) const {
    // A hidden gutter takes no room, whatever its Width.
    if (!FVisible) return 0;
    // With line numbers shown, the set Width is ignored and the width follows the digits. Offsets
    // 16 and 2, char width 8 and 4 digits give 16 + 2 + 32 + 2 = 52.
    if (FShowLineNumbers) return FLeftOffset + FRightOffset + CharWidth * FAutoSizeDigitCount + 2;
    return FWidth;
}

void TCodeGutter::AutoSizeDigitCount(int LinesCount) {
    // Only a visible, automatic gutter with numbers adapts its digit count. Otherwise the count
    // falls back to DigitCount without calling Changed.
    if (FVisible && FAutoSize && FShowLineNumbers) {
        if (FZeroStart)
            --LinesCount;
        else if (FLineNumberStart > 1)
            LinesCount += FLineNumberStart - 1;
        // The count is the digits of the largest number shown, never fewer than DigitCount. 12345
        // lines starting at 1 need 5 digits, so with DigitCount 4 the gutter widens.
        const int Digits = std::max(int(IntToStr(LinesCount).size()), FDigitCount);
        if (FAutoSizeDigitCount != Digits) {
            FAutoSizeDigitCount = Digits;
            Changed();
        }
    } else {
        FAutoSizeDigitCount = FDigitCount;
    }
}

// ---- Bookmark options ----------------------------------------------------------------------

TCodeBookMarkOpt::TCodeBookMarkOpt(TComponent* AOwner) : FOwner(AOwner) {}

void TCodeBookMarkOpt::Published(TPublisher<TCodeBookMarkOpt>& P) {
    using B = TCodeBookMarkOpt;
    P.Property(u"BookmarkImages", &B::BookmarkImages, &B::SetBookmarkImages);
    P.Property(u"DrawBookmarksFirst", &B::DrawBookmarksFirst, &B::SetDrawBookmarksFirst).Default(true);
    P.Property(u"EnableKeys", &B::EnableKeys, &B::SetEnableKeys).Default(true);
    P.Property(u"GlyphsVisible", &B::GlyphsVisible, &B::SetGlyphsVisible).Default(true);
    P.Property(u"LeftMargin", &B::LeftMargin, &B::SetLeftMargin).Default(2);
    P.Property(u"Xoffset", &B::Xoffset, &B::SetXoffset).Default(12);
    P.Property(u"OnChange", &B::OnChange);
}

void TCodeBookMarkOpt::Changed() {
    if (OnChange) OnChange(this);
}

void TCodeBookMarkOpt::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCodeBookMarkOpt*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    FBookmarkImages = S->FBookmarkImages;
    // The owner asks to be told when the image list is freed, because these options hold only a
    // pointer to it.
    if (FBookmarkImages && FOwner) FBookmarkImages->FreeNotification(FOwner);
    FDrawBookmarksFirst = S->FDrawBookmarksFirst;
    FEnableKeys = S->FEnableKeys;
    FGlyphsVisible = S->FGlyphsVisible;
    FLeftMargin = S->FLeftMargin;
    FXoffset = S->FXoffset;
    Changed();
}

void TCodeBookMarkOpt::SetBookmarkImages(TCustomImageList* Value) {
    if (FBookmarkImages == Value) return;
    FBookmarkImages = Value;
    if (Value && FOwner) Value->FreeNotification(FOwner);
    Changed();
}

void TCodeBookMarkOpt::SetDrawBookmarksFirst(bool Value) {
    if (FDrawBookmarksFirst == Value) return;
    FDrawBookmarksFirst = Value;
    Changed();
}

void TCodeBookMarkOpt::SetGlyphsVisible(bool Value) {
    if (FGlyphsVisible == Value) return;
    FGlyphsVisible = Value;
    Changed();
}

void TCodeBookMarkOpt::SetLeftMargin(int Value) {
    if (FLeftMargin == Value) return;
    FLeftMargin = Value;
    Changed();
}

void TCodeBookMarkOpt::SetXoffset(int Value) {
    if (FXoffset == Value) return;
    FXoffset = Value;
    Changed();
}

// ---- Pictures ------------------------------------------------------------------------------

void DrawImageInLine(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Source, int X, int Y, int LineHeight,
                     bool Transparent, TColor TransparentColor) {
    TRect Src = Source;
    TRect Dest;
    const int H = Src.Height();
    // A picture taller than the line is cut around its middle: 14 rows in a 10 row line lose 2 at
    // the top and 2 at the bottom. A shorter picture is centred instead: 14 rows in a 20 row line
    // start 3 pixels down.
    if (LineHeight < H) {
        Src.Top += (H - LineHeight) / 2;
        Src.Bottom = Src.Top + LineHeight;
        Dest = Rect(X, Y, X + Src.Width(), Y + LineHeight);
    } else {
        const int Top = Y + (LineHeight - H) / 2;
        Dest = Rect(X, Top, X + Src.Width(), Top + H);
    }
    // Nothing is drawn for an empty source, as happens with a line height of 0.
    if (Src.IsEmpty()) return;
    if (Transparent) {
        // Only the picture's part goes through the transparent copy.
        TBitmap Part(Src.Width(), Src.Height());
        Part.Canvas()->CopyRect(Rect(0, 0, Src.Width(), Src.Height()), Bitmap->Canvas(), Src);
        Part.SetTransparentColor(TransparentColor);
        Part.SetTransparent(true);
        Canvas->Draw(Dest.Left, Dest.Top, &Part);
    } else {
        // Without transparency the cell is copied as it is, background included.
        Canvas->CopyRect(Dest, Bitmap->Canvas(), Src);
    }
}

namespace {

// Digits 0..9 in a 3 x 5 pixel font, rows from the top, bit 2 the left pixel.
constexpr Byte DigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

constexpr int BookmarkWidth = 11;
constexpr int BookmarkHeight = 14;

// Ten bookmark flags with their numbers, on the gutter's colour.
std::unique_ptr<TBitmap> MakeBookmarkStrip() {
    // Ten cells of BookmarkWidth side by side, one per number from 0 to 9. TCodeInternalImage cuts
    // this strip into cells by its count.
    auto B = std::make_unique<TBitmap>(10 * BookmarkWidth, BookmarkHeight);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(Rect(0, 0, B->Width(), BookmarkHeight));
    for (int N = 0; N < 10; ++N) {
        const int X = N * BookmarkWidth;
        C->Pen()->SetColor(clNavy);
        C->Brush()->SetColor(clYellow);
        C->Rectangle(X + 1, 1, X + 10, 12);
        // The notch at the foot of the flag.
        C->SetPixels(X + 5, 11, TColor(ColorToRGB(clBtnFace)));
        C->SetPixels(X + 5, 10, clNavy);
        for (int Row = 0; Row < 5; ++Row)
            for (int Col = 0; Col < 3; ++Col)
                if (DigitRows[N][Row] & (4 >> Col)) C->SetPixels(X + 4 + Col, 3 + Row, clBlack);
    }
    return B;
}

// A bent arrow (the line goes on below) on a lime mask.
std::unique_ptr<TBitmap> MakeWrappedGlyph() {
    auto B = std::make_unique<TBitmap>(11, 14);
    TCanvas* C = B->Canvas();
    // The lime fill is the background a mask colour can remove when the glyph is drawn
    // transparent.
    C->Brush()->SetColor(clLime);
    C->FillRect(Rect(0, 0, 11, 14));
    C->Pen()->SetColor(clNavy);
    C->MoveTo(8, 2);
    C->LineTo(8, 9);
    C->LineTo(2, 9);
    C->MoveTo(4, 7);
    C->LineTo(2, 9);
    C->LineTo(5, 12);
    return B;
}

// One shared picture per name, together with the number of TCodeInternalImage objects using it.
struct TInternalResource {
    int UsageCount = 0;
    String Name;
    std::unique_ptr<TBitmap> Bitmap;
};

std::vector<std::unique_ptr<TInternalResource>>& InternalResources() {
    // A function-local static, so the list is built on first use.
    static std::vector<std::unique_ptr<TInternalResource>> List;
    return List;
}

} // namespace

std::unique_ptr<TBitmap> LoadEditorPicture(const String& Name) {
    // Names match without regard to case. Any other name gives null, and each caller decides
    // whether that is an error.
    if (SameText(Name, u"CODEEDITINTERNALIMAGES")) return MakeBookmarkStrip();
    if (SameText(Name, u"CODEEDITWRAPPED")) return MakeWrappedGlyph();
    return nullptr;
}

TCodeInternalImage::TCodeInternalImage(const String& Name, int Count) {
    auto& List = InternalResources();
    // The first image of a name builds the picture; later ones reuse it and only raise its count.
    auto It = std::find_if(List.begin(), List.end(), [&](const auto& R) { return SameText(R->Name, Name); });
    if (It == List.end()) {
        auto Bitmap = LoadEditorPicture(Name);
        if (!Bitmap) throw EInvalidOperation(Format(u"Resource %s not found", {Name}));
        auto R = std::make_unique<TInternalResource>();
        R->Name = Name;
        R->Bitmap = std::move(Bitmap);
        List.push_back(std::move(R));
        It = List.end() - 1;
    }
    ++(*It)->UsageCount;
    FImages = (*It)->Bitmap.get();
    FCount = std::max(Count, 1);
    // The cell width is the strip width over Count, rounded to nearest. The 110 pixel bookmark
    // strip gives 11 over 10 cells, and (110 + 1) / 3 = 37 over 3 cells. Counts below 1 count as
    // 1.
    FWidth = (FImages->Width() + FCount / 2) / FCount;
    FHeight = FImages->Height();
}

TCodeInternalImage::~TCodeInternalImage() {
    auto& List = InternalResources();
    auto It =
        std::find_if(List.begin(), List.end(), [&](const auto& R) { return R->Bitmap.get() == FImages; });
    if (It != List.end() && --(*It)->UsageCount == 0) List.erase(It);
    if (List.empty()) List.shrink_to_fit();
}

int TCodeInternalImage::SharedCount() {
    return int(InternalResources().size());
}

void TCodeInternalImage::Draw(TCanvas* ACanvas, int Number, int X, int Y, int LineHeight) {
    // Numbers outside the strip's cells are ignored rather than read from beyond the picture.
    if (Number < 0 || Number >= FCount) return;
    DrawImageInLine(ACanvas, FImages, Rect(Number * FWidth, 0, (Number + 1) * FWidth, FHeight), X, Y,
                    LineHeight, false, clNone);
}

void TCodeInternalImage::DrawTransparent(TCanvas* ACanvas, int Number, int X, int Y, int LineHeight,
                                         TColor TransparentColor) {
    if (Number < 0 || Number >= FCount) return;
    DrawImageInLine(ACanvas, FImages, Rect(Number * FWidth, 0, (Number + 1) * FWidth, FHeight), X, Y,
                    LineHeight, true, TransparentColor);
}

// ---- Glyph ---------------------------------------------------------------------------------

TCodeGlyph::TCodeGlyph(const String& ResourceName, TColor MaskColor)
    : FGlyph(std::make_unique<TBitmap>()), FInternalMaskColor(MaskColor) {
    // An empty name leaves no internal picture, and so does an unknown one, since
    // LoadEditorPicture returns null for it.
    if (!ResourceName.empty()) FInternalGlyph = LoadEditorPicture(ResourceName);
    // Assigning or changing the user glyph reaches OnChange through this handler, so SetGlyph
    // needs no Changed call of its own.
    FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

TCodeGlyph::~TCodeGlyph() = default;

void TCodeGlyph::Published(TPublisher<TCodeGlyph>& P) {
    P.Property(u"Visible", &TCodeGlyph::Visible, &TCodeGlyph::SetVisible).Default(true);
    P.Property(u"Glyph", &TCodeGlyph::Glyph, &TCodeGlyph::SetGlyph);
    P.Property(u"MaskColor", &TCodeGlyph::MaskColor, &TCodeGlyph::SetMaskColor)
        .As(ColorTypeInfo())
        .Default(clNone);
    P.Property(u"OnChange", &TCodeGlyph::OnChange);
}

void TCodeGlyph::Changed() {
    if (OnChange) OnChange(this);
}

void TCodeGlyph::GlyphChanged(TObject*) {
    Changed();
}

void TCodeGlyph::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCodeGlyph*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    FVisible = S->FVisible;
    FInternalMaskColor = S->FInternalMaskColor;
    FMaskColor = S->FMaskColor;
    {
        // The glyph's own notification is held off, so Assign notifies only once, at its end.
        TNotifyEvent Saved = std::move(FGlyph->OnChange);
        FGlyph->OnChange = nullptr;
        FGlyph->Assign(S->FGlyph.get());
        FGlyph->OnChange = std::move(Saved);
    }
    // The internal picture is copied, not shared, or dropped when the source has none.
    if (S->FInternalGlyph) {
        if (!FInternalGlyph) FInternalGlyph = std::make_unique<TBitmap>();
        FInternalGlyph->Assign(S->FInternalGlyph.get());
    } else {
        FInternalGlyph.reset();
    }
    Changed();
}

void TCodeGlyph::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Changed();
}

void TCodeGlyph::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
}

void TCodeGlyph::SetMaskColor(TColor Value) {
    if (FMaskColor == Value) return;
    FMaskColor = Value;
    Changed();
}

int TCodeGlyph::Width() const {
    // A non-empty user glyph takes precedence over the internal picture; with neither, the size is
    // 0.
    if (!FGlyph->Empty()) return FGlyph->Width();
    return FInternalGlyph ? FInternalGlyph->Width() : 0;
}

int TCodeGlyph::Height() const {
    if (!FGlyph->Empty()) return FGlyph->Height();
    return FInternalGlyph ? FInternalGlyph->Height() : 0;
}

void TCodeGlyph::Draw(TCanvas* ACanvas, int AX, int AY, int ALineHeight) {
    TBitmap* Picture = nullptr;
    TColor Mask = clNone;
    if (!FGlyph->Empty()) {
        Picture = FGlyph.get();
        Mask = FMaskColor;
    } else if (FInternalGlyph) {
        Picture = FInternalGlyph.get();
        Mask = FInternalMaskColor;
    }
    // With no picture nothing is drawn. A mask of clNone draws the picture opaque; any other mask
    // makes that colour transparent.
    if (!Picture) return;
    DrawImageInLine(ACanvas, Picture, Rect(0, 0, Picture->Width(), Picture->Height()), AX, AY, ALineHeight,
                    Mask != clNone, Mask);
}

// ---- Highlighter options -------------------------------------------------------------------

void TCodeEditHighlighterOptions::Published(TPublisher<TCodeEditHighlighterOptions>& P) {
    using O = TCodeEditHighlighterOptions;
    P.Property(u"AutoDetectEnabled", &O::AutoDetectEnabled, &O::SetAutoDetectEnabled);
    P.Property(u"AutoDetectLineLimit", &O::AutoDetectLineLimit, &O::SetAutoDetectLineLimit);
    P.Property(u"AutoDetectMatchExpression", &O::AutoDetectMatchExpression, &O::SetAutoDetectMatchExpression);
    P.Property(u"DefaultExtension", &O::DefaultExtension, &O::SetDefaultExtension);
    P.Property(u"LineCommentarEnd", &O::LineCommentarEnd, &O::SetLineCommentarEnd);
    P.Property(u"LineCommentarStart", &O::LineCommentarStart, &O::SetLineCommentarStart);
    P.Property(u"Title", &O::Title, &O::SetTitle);
    P.Property(u"Visible", &O::Visible, &O::SetVisible);
}

// Fields are copied directly, so neither Assign nor AssignTo notifies anyone.
void TCodeEditHighlighterOptions::CopyTo(TCodeEditHighlighterOptions* Dest) const {
    Dest->FAutoDetectEnabled = FAutoDetectEnabled;
    Dest->FAutoDetectLineLimit = FAutoDetectLineLimit;
    Dest->FAutoDetectMatchExpression = FAutoDetectMatchExpression;
    Dest->FDefaultExtension = FDefaultExtension;
    Dest->FLineCommentarEnd = FLineCommentarEnd;
    Dest->FLineCommentarStart = FLineCommentarStart;
    Dest->FTitle = FTitle;
    Dest->FVisible = FVisible;
}

void TCodeEditHighlighterOptions::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TCodeEditHighlighterOptions*>(Source)) {
        S->CopyTo(this);
        return;
    }
    TPersistent::Assign(Source);
}

// This is the reverse direction of Assign, used when the destination's own Assign does not handle
// this type.
void TCodeEditHighlighterOptions::AssignTo(TPersistent* Dest) {
    if (auto* D = dynamic_cast<TCodeEditHighlighterOptions*>(Dest)) {
        CopyTo(D);
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---- Gradient ------------------------------------------------------------------------------

void DrawGradientBands(TCanvas* Canvas, TColor StartColor, TColor EndColor, int Steps, const TRect& Rect,
                       bool Horizontal) {
    // Steps is kept between 2 and 256, so the Steps - 1 below is never 0.
    Steps = std::clamp(Steps, 2, 256);
    const TColorRef S = ColorToRGB(StartColor), E = ColorToRGB(EndColor);
    const int Extent = Horizontal ? Rect.Width() : Rect.Height();
    auto Channel = [&](Byte From, Byte To, int I) {
        return Byte(From + MulDiv(I, int(To) - int(From), Steps - 1));
    };
    for (int I = 0; I < Steps; ++I) {
        // MulDiv spreads the band edges over the extent: 8 pixels in 4 steps give bands of 2. With
        // fewer pixels than steps, some bands are empty and are skipped.
        const int A = MulDiv(I, Extent, Steps), B = MulDiv(I + 1, Extent, Steps);
        if (B <= A) continue;
        Canvas->Brush()->SetColor(RGB(Channel(GetRValue(S), GetRValue(E), I),
                                      Channel(GetGValue(S), GetGValue(E), I),
                                      Channel(GetBValue(S), GetBValue(E), I)));
        if (Horizontal)
            Canvas->FillRect(TRect{Rect.Left + A, Rect.Top, Rect.Left + B, Rect.Bottom});
        else
            Canvas->FillRect(TRect{Rect.Left, Rect.Top + A, Rect.Right, Rect.Top + B});
    }
}
