/*
 * Draws an editor's text on a fixed cell grid and measures its characters. One process-wide
 * TheFontsInfoManager shares a record per base font, keyed by the font's description with italic,
 * underline and strike-out cleared. Each record holds 16 styled-font slots, whose fonts are made
 * on demand. A TheFontStock holds one record, locks it while its styled fonts are in use, and
 * picks the current style's font and size. TheTextDrawer works on a canvas between BeginDrawing
 * and EndDrawing, spaces characters to whole cells through ExtTextOut and measures on a private
 * 1x1 bitmap. Its caches are cleared whenever the base font or the base style changes.
 */
#include "editor/TextDrawer.h"

#include "platform/base/Math.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Face names are cut to this length, so two fonts that differ only beyond it share one record.
constexpr int FaceNameLength = 31;

// The UTF-16 surrogate ranges: a high unit followed by a low one encodes one character.
bool IsHighSurrogate(Char C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(Char C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// Characters that form one glyph: a surrogate pair counts as one.
int GlyphUnits(const Char* Text, int Index, int Count) {
    // An unpaired surrogate, or a high one at the end of the text, counts as a single unit.
    return Index + 1 < Count && IsHighSurrogate(Text[Index]) && IsLowSurrogate(Text[Index + 1]) ? 2 : 1;
}

// The width of the whole cells a character of Width takes on a grid of Cell: at least its one
// cell, so that the grid stays the buffer's, a wider character (a wide glyph) as many as it needs.
int CellsWidth(int Width, int Cell) {
    // E.g. Cell 8: Width 17 gives 24, Width 5 or 0 gives 8. With Cell 0, the result is 0 whatever
    // the width.
    if (Width != Cell && Cell > 0 && Width > 0) return (Width + Cell - 1) / Cell * Cell;
    return Cell;
}

} // namespace

// Builds the description that fonts are compared by. A height set at another density is scaled to
// the screen's, e.g. -16 at 144 with the screen at 96 becomes -16*96/144.
TheLogFont LogFontOf(const TFont* Font) {
    TheLogFont LF;
    // Heights are compared in pixels of the screen, as the platform describes a font.
    LF.Height = Font->PixelsPerInch() == ScreenPixelsPerInch
                    ? Font->Height()
                    : MulDiv(Font->Height(), ScreenPixelsPerInch, Font->PixelsPerInch());
    LF.Weight = Font->Style().Contains(fsBold) ? 700 : 400;
    LF.Italic = Font->Style().Contains(fsItalic);
    LF.Underline = Font->Style().Contains(fsUnderline);
    LF.StrikeOut = Font->Style().Contains(fsStrikeOut);
    LF.Charset = Font->Charset();
    LF.Pitch = Font->Pitch();
    LF.Quality = Font->Quality();
    LF.Orientation = Font->Orientation();
    LF.FaceName = Font->Name().substr(0, FaceNameLength);
    return LF;
}

// ---- Manager -------------------------------------------------------------------------------

TheFontsInfoManager::~TheFontsInfoManager() {
    // Records still referenced at the end of the process go with it.
    while (!FFontsInfo.empty())
        FFontsInfo.pop_back();
}

// Fonts that differ only in italic, underline or strike-out share one record, whose style slots
// cover those differences. A record found gains a reference. Otherwise a new record is made with a
// copy of the font, its TrueType flag probed and one reference. Each call must be matched by
// ReleaseFontsInfo.
TheSharedFontsInfo* TheFontsInfoManager::GetFontsInfo(const TFont* ABaseFont) {
    ASSERT(ABaseFont != nullptr);
    TheLogFont Key = LogFontOf(ABaseFont);
    Key.Italic = Key.Underline = Key.StrikeOut = false;
    for (const auto& P : FFontsInfo)
        if (P->BaseLF == Key) {
            ++P->RefCount;
            return P.get();
        }
    auto P = std::make_unique<TheSharedFontsInfo>();
    P->BaseFont = std::make_unique<TFont>();
    P->BaseFont->Assign(const_cast<TFont*>(ABaseFont));
    P->BaseLF = Key;
    TTextMetric Metric;
    TCanvas Probe;
    Probe.SetFont(P->BaseFont.get());
    // A font whose metrics cannot be read counts as not TrueType.
    P->IsTrueType = Probe.GetTextMetrics(Metric) && (Metric.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    for (int I = 0; I < 16; ++I)
        P->FontsData[I].Style = FontStylesOfIndex(I);
    P->RefCount = 1;
    FFontsInfo.push_back(std::move(P));
    return FFontsInfo.back().get();
}

// The last reference destroys the record with its fonts. The assertion requires fewer locks than
// references, so a stock must unlock before it releases, as the destructor and AssignBaseFont do.
void TheFontsInfoManager::ReleaseFontsInfo(TheSharedFontsInfo* P) {
    ASSERT(P != nullptr);
    auto It = std::find_if(FFontsInfo.begin(), FFontsInfo.end(), [P](const auto& Q) { return Q.get() == P; });
    ASSERT(It != FFontsInfo.end());
    ASSERT(P->LockCount < P->RefCount);
    if (P->RefCount == 1)
        FFontsInfo.erase(It);
    else
        --P->RefCount;
}

void TheFontsInfoManager::LockFontsInfo(TheSharedFontsInfo* P) {
    ASSERT(P != nullptr);
    ++P->LockCount;
}

// When the last lock goes, every styled font is dropped and its sizes zeroed, so the next SetStyle
// on any stock recreates and remeasures it. The record itself stays.
void TheFontsInfoManager::UnLockFontsInfo(TheSharedFontsInfo* P) {
    ASSERT(P != nullptr && P->LockCount > 0);
    if (--P->LockCount == 0)
        for (TheFontData& D : P->FontsData) {
            D.Handle.reset();
            D.CharAdv = D.CharHeight = 0;
        }
}

// Created on first use and destroyed at process exit, after any records still held.
TheFontsInfoManager& GetFontsInfoManager() {
    static TheFontsInfoManager Manager;
    return Manager;
}

// ---- Font stock ----------------------------------------------------------------------------

TheFontStock::TheFontStock(TFont* InitialFont) {
    AssignBaseFont(InitialFont);
}

TheFontStock::~TheFontStock() {
    // A destructor cannot stop with an assertion: a context still held is simply dropped.
    if (FpInfo) {
        // Unlocking comes first, because ReleaseFontsInfo asserts that locks are fewer than
        // references.
        if (FUsingFontHandles) GetFontsInfoManager().UnLockFontsInfo(FpInfo);
        GetFontsInfoManager().ReleaseFontsInfo(FpInfo);
    }
}

// Nested acquires share one canvas, created by the first call and dropped by the matching last
// FreeDC.
TCanvas* TheFontStock::AcquireDC() {
    if (FDCRefCount++ == 0) FDC = std::make_unique<TCanvas>();
    return FDC.get();
}

void TheFontStock::FreeDC(TCanvas* DC) {
    ASSERT(FDCRefCount > 0 && DC == FDC.get());
    if (--FDCRefCount == 0) FDC.reset();
}

// Also writes the style's weight and flags into FBaseLF, so FBaseLF follows the last style
// created.
std::unique_ptr<TFont> TheFontStock::CreateStyledFont(const TFontStyles& Style) {
    auto Font = std::make_unique<TFont>();
    Font->Assign(FpInfo->BaseFont.get());
    FBaseLF.Weight = Style.Contains(fsBold) ? 700 : 400;
    FBaseLF.Italic = Style.Contains(fsItalic);
    FBaseLF.Underline = Style.Contains(fsUnderline);
    FBaseLF.StrikeOut = Style.Contains(fsStrikeOut);
    Font->SetStyle(Style);
    return Font;
}

// The advance is the full ABC width of M plus the overhang, e.g. A 1, B 8, C 1, overhang 0 gives
// 10. Without ABC widths it is the average character width. Unreadable metrics give 0 for both
// advance and height.
int TheFontStock::MeasureFontAdvance(TCanvas* DC, int& CharHeight) {
    TTextMetric Metric;
    if (!DC->GetTextMetrics(Metric)) {
        CharHeight = 0;
        return 0;
    }
    CharHeight = std::abs(Metric.tmHeight);
    TABC ABC;
    if (DC->GetCharABCWidths(u'M', u'M', &ABC))
        return ABC.abcA + int(ABC.abcB) + ABC.abcC + Metric.tmOverhang;
    return Metric.tmAveCharWidth;
}

int TheFontStock::CharAdvance() const {
    return FpCrntFontData ? FpCrntFontData->CharAdv : 0;
}

int TheFontStock::CharHeight() const {
    return FpCrntFontData ? FpCrntFontData->CharHeight : 0;
}

// Index must be 0 to 15, one of the slots GetFontsInfo filled.
TheFontData* TheFontStock::FontDataOfStyle(int Index) {
    ASSERT(Index >= 0 && Index <= 15);
    return &FpInfo->FontsData[Index];
}

// Gets the record before comparing. The same record means the stock already holds it, so the extra
// reference just taken is given back and nothing else changes, not even the style. Otherwise the
// old record is unlocked and released, and the new one is selected with the font's own style,
// which locks it.
void TheFontStock::AssignBaseFont(TFont* Value) {
    if (!Value) throw EheFontStockException(u"SetBaseFont: 'Value' must be specified.");
    TheFontsInfoManager& Manager = GetFontsInfoManager();
    TheSharedFontsInfo* P = Manager.GetFontsInfo(Value);
    if (P == FpInfo) {
        Manager.ReleaseFontsInfo(P);
        return;
    }
    if (FpInfo) {
        if (FUsingFontHandles) {
            Manager.UnLockFontsInfo(FpInfo);
            FUsingFontHandles = false;
        }
        Manager.ReleaseFontsInfo(FpInfo);
    }
    FpInfo = P;
    FBaseLF = P->BaseLF;
    FpCrntFontData = nullptr;
    FCrntFont = nullptr;
    SetStyle(Value->Style());
}

// Locks the record on first use so its fonts outlive other stocks' unlocks. A current style with a
// live font returns at once. A missing font is created and measured on the stock's canvas, whose
// own font is put back afterwards.
void TheFontStock::SetStyle(const TFontStyles& Value) {
    if (!FUsingFontHandles) {
        GetFontsInfoManager().LockFontsInfo(FpInfo);
        FUsingFontHandles = true;
    }
    TheFontData* Data = FontDataOfStyle(FontStyleIndex(Value));
    if (Data == FpCrntFontData && Data->Handle) return;
    FpCrntFontData = Data;
    FCrntStyle = Data->Style;
    if (!Data->Handle) {
        Data->Handle = CreateStyledFont(Data->Style);
        TCanvas* DC = AcquireDC();
        TFont Saved;
        Saved.Assign(DC->Font());
        DC->SetFont(Data->Handle.get());
        Data->CharAdv = MeasureFontAdvance(DC, Data->CharHeight);
        DC->SetFont(&Saved);
        FreeDC(DC);
    }
    FCrntFont = Data->Handle.get();
}

// Gives up the lock, so if no other stock holds one the record's fonts are freed. The next
// SetStyle locks and recreates them.
void TheFontStock::ReleaseFontHandles() {
    if (!FUsingFontHandles) return;
    FUsingFontHandles = false;
    FpCrntFontData = nullptr;
    FCrntFont = nullptr;
    GetFontsInfoManager().UnLockFontsInfo(FpInfo);
}

TFont* TheFontStock::BaseFont() const {
    return FpInfo ? FpInfo->BaseFont.get() : nullptr;
}

bool TheFontStock::IsTrueType() const {
    return FpInfo && FpInfo->IsTrueType;
}

// ---- Text drawer ---------------------------------------------------------------------------

TheTextDrawer::TheTextDrawer(const TFontStyles& CalcExtentBaseStyle, TFont* ABaseFont)
    : FStockBitmap(std::make_unique<TBitmap>(1, 1)), FCalcExtentBaseStyle(CalcExtentBaseStyle) {
    if (!ABaseFont) throw EheTextDrawerException(u"SetBaseFont: 'Value' must be specified.");
    // The stock is built from the font, and SetBaseFont then assigns the same font again.
    // AssignBaseFont sees the same record and only returns the extra reference, while SetBaseFont
    // also sets up the measuring bitmap and the cell size.
    FFontStock = std::make_unique<TheFontStock>(ABaseFont);
    SetBaseFont(ABaseFont);
}

TheTextDrawer::~TheTextDrawer() = default;

// The cached widths depend on the font and the ABC widths on the style's font, so every font
// change must clear them.
void TheTextDrawer::ClearCaches() {
    for (auto& Row : FCharABCWidthCache)
        Row.fill(TABC{});
    FCharWidthCache.fill(0);
    FreeETODist();
}

void TheTextDrawer::FreeETODist() {
    FETODist.clear();
    FETODist.shrink_to_fit();
}

// The cell size is always the base style's advance and height, whatever style is drawn. This
// leaves the base style current in the stock, so callers set their style again afterwards.
void TheTextDrawer::TakeCellSize() {
    FFontStock->SetStyle(FCalcExtentBaseStyle);
    FBaseCharWidth = FFontStock->CharAdvance();
    FBaseCharHeight = FFontStock->CharHeight();
}

// The measuring bitmap gets the font with no styles, so CharWidthOf and TextExtent measure plain
// glyphs whatever style is drawn.
void TheTextDrawer::SetBaseFont(TFont* Value) {
    if (!Value) throw EheTextDrawerException(u"SetBaseFont: 'Value' must be specified.");
    ClearCaches();
    TFont Plain;
    Plain.Assign(Value);
    Plain.SetStyle({});
    FStockBitmap->Canvas()->SetFont(&Plain);
    FFontStock->AssignBaseFont(Value);
    TakeCellSize();
    SetStyle(Value->Style());
}

// The drawn style is saved before TakeCellSize switches the stock to the base style, then
// restored.
void TheTextDrawer::SetBaseStyle(const TFontStyles& Value) {
    if (FCalcExtentBaseStyle == Value) return;
    FCalcExtentBaseStyle = Value;
    ClearCaches();
    const TFontStyles Current = FFontStock->Style();
    TakeCellSize();
    SetStyle(Current);
}

void TheTextDrawer::SetStyle(const TFontStyles& Value) {
    FFontStock->SetStyle(Value);
    FCrntFont = FFontStock->FontHandle();
    if (FDC) ApplyCurrentFont();
}

// ColorToRGB turns system colour values into plain RGB before they reach the canvas.
void TheTextDrawer::ApplyCurrentFont() {
    if (!FDC || !FCrntFont) return;
    FDC->SetFont(FCrntFont);
    FDC->Font()->SetColor(TColor(ColorToRGB(FColor)));
}

void TheTextDrawer::ApplyCharExtra(int) {
    // The canvas takes advances from the drawer: the extra spacing goes into them.
}

// The colour reaches the canvas only while drawing; otherwise BeginDrawing applies it through
// ApplyCurrentFont.
void TheTextDrawer::SetForeColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    if (FDC) FDC->Font()->SetColor(TColor(ColorToRGB(Value)));
}

// The colour reaches the canvas only while drawing; otherwise BeginDrawing sets the brush from it.
void TheTextDrawer::SetBackColor(TColor Value) {
    if (FBkColor == Value) return;
    FBkColor = Value;
    if (FDC) FDC->Brush()->SetColor(TColor(ColorToRGB(Value)));
}

void TheTextDrawer::SetCharExtra(int Value) {
    if (FCharExtra == Value) return;
    FCharExtra = Value;
    ApplyCharExtra(Value);
}

// With FCrntFont null, the next BeginDrawing selects the style again and so relocks and recreates
// the font.
void TheTextDrawer::ReleaseTemporaryResources() {
    FFontStock->ReleaseFontHandles();
    FCrntFont = nullptr;
}

// Only the outermost call takes the canvas and saves its font and brush for EndDrawing to restore.
// Nested calls must pass that same canvas and only count. A null DC with nothing under way falls
// to the assertion.
void TheTextDrawer::BeginDrawing(TCanvas* DC) {
    if (FDC == nullptr && FDrawingCount == 0 && DC) {
        FDC = DC;
        FSavedFont = std::make_unique<TFont>();
        FSavedFont->Assign(DC->Font());
        FSavedBrushColor = DC->Brush()->Color();
        FSavedBrushStyle = DC->Brush()->Style();
        if (!FCrntFont) SetStyle(FFontStock->Style());
        ApplyCurrentFont();
        DC->Brush()->SetColor(TColor(ColorToRGB(FBkColor)));
        ApplyCharExtra(FCharExtra);
        FDrawingCount = 1;
        return;
    }
    ASSERT(FDC != nullptr && FDC == DC);
    ++FDrawingCount;
}

// The canvas gets its own font and brush back only when the outermost drawing ends.
void TheTextDrawer::EndDrawing() {
    ASSERT(FDrawingCount > 0);
    if (--FDrawingCount > 0) return;
    FDC->SetFont(FSavedFont.get());
    FDC->Brush()->SetColor(FSavedBrushColor);
    FDC->Brush()->SetStyle(FSavedBrushStyle);
    FSavedFont.reset();
    FDC = nullptr;
}

// With no extra spacing, the canvas lays the text out itself. Otherwise each glyph advances by its
// own extent plus FCharExtra, and the low half of a pair by 0; e.g. extents 7 and 8 with extra 2
// give 9 and 10.
void TheTextDrawer::TextOut(int X, int Y, const Char* Text, int Length) {
    ASSERT(FDC != nullptr);
    if (FCharExtra == 0) {
        FDC->ExtTextOut(X, Y, 0, nullptr, Text, Length);
        return;
    }
    FTextOutDist.resize(std::max(Length, 0));
    for (int I = 0; I < Length;) {
        const int N = GlyphUnits(Text, I, Length);
        FTextOutDist[I] = FDC->TextExtent(String(Text + I, N)).cx + FCharExtra;
        if (N == 2) FTextOutDist[I + 1] = 0;
        I += N;
    }
    FDC->ExtTextOut(X, Y, 0, nullptr, Text, Length, FTextOutDist.data());
}

// Measures on the plain-font bitmap. A cached 0 means not measured yet, so a character that
// measures nothing is measured on every call.
int TheTextDrawer::CharWidthOf(const Char* Text, int Count) {
    if (Count == 1 && Text[0] < 128) {
        int& Cached = FCharWidthCache[Text[0]];
        if (Cached == 0) Cached = FStockBitmap->Canvas()->TextExtent(String(1, Text[0])).cx;
        return Cached;
    }
    return FStockBitmap->Canvas()->TextExtent(String(Text, Count)).cx;
}

// The ink of one character in the style being drawn, measured on the drawing context, which
// holds that style's font.
bool TheTextDrawer::InkOf(const Char* Text, int Count, TABC& ABC) {
    if (Count != 1 || !FDC) return false;
    if (Text[0] < 128) {
        TABC& Cached = FCharABCWidthCache[size_t(FontStyleIndex(Style()))][Text[0]];
        // An all-zero entry marks an empty slot of the current style's row. A character whose ABC
        // widths are all zero is therefore asked for every time and reported as having no ink.
        if (Cached.abcA == 0 && Cached.abcB == 0 && Cached.abcC == 0)
            FDC->GetCharABCWidths(Text[0], Text[0], &Cached);
        ABC = Cached;
        return ABC.abcA != 0 || ABC.abcB != 0 || ABC.abcC != 0;
    }
    return FDC->GetCharABCWidths(Text[0], Text[0], &ABC);
}

// The ink width is the left bearing, the black box and any positive right bearing, e.g. A -1, B 9,
// C -2 gives 8. Without ABC widths, a single character below 255 takes the average width plus the
// overhang, and anything else its plain width.
int TheTextDrawer::RealWidthOf(const Char* Text, int Count) {
    TABC ABC;
    if (InkOf(Text, Count, ABC)) return ABC.abcA + int(ABC.abcB) + std::max(ABC.abcC, 0);
    TTextMetric Metric;
    TCanvas* C = FDC ? FDC : FStockBitmap->Canvas();
    if (Count == 1 && Text[0] < 255 && C->GetTextMetrics(Metric))
        return Metric.tmAveCharWidth + Metric.tmOverhang;
    return CharWidthOf(Text, Count);
}

// E.g. cell 8: a plain width of 8 with ink 10 gives 2, while a glyph measuring 17 takes 24 and ink
// 20 gives 0.
int TheTextDrawer::CharOverhang(const Char* Text, int Count) {
    if (!FDC || Count <= 0) return 0;
    // Beyond the cells the character takes, as ExtTextOut lays it out: a wide glyph whose ink
    // ends inside its cells leans out of nothing, however far its ink passes its own advance.
    return std::max(RealWidthOf(Text, Count) - CellsWidth(CharWidthOf(Text, Count), CharWidth()), 0);
}

// Each glyph advances by whole cells, so columns line up whatever the font measures. Only the last
// glyph may widen to its ink, and the clip rectangle grows by the same amount so that ink is not
// cut off. E.g. cell 8, a last glyph measuring 8 with ink 10: its advance becomes 10 and
// ARect.Right grows by 2.
void TheTextDrawer::ExtTextOut(int X, int Y, const TTextOutOptions& Options, TRect ARect, const Char* Text,
                               int Length) {
    ASSERT(FDC != nullptr);
    Length = std::max(Length, 0);
    FETODist.resize(Length);
    const int Cell = CharWidth();
    int Last = -1;
    for (int I = 0; I < Length;) {
        const int N = GlyphUnits(Text, I, Length);
        const int W = CharWidthOf(Text + I, N);
        // Every character takes at least its one cell, so that the grid stays the buffer's:
        // a character that measures nothing (a control or combining character) keeps a cell,
        // and a surrogate pair, one glyph, a cell for each of its two characters.
        FETODist[I] = std::max(CellsWidth(W, Cell), N * Cell);
        // The pair's whole advance sits on its high half.
        if (N == 2) FETODist[I + 1] = 0;
        Last = I;
        I += N;
    }
    if (Last >= 0) {
        const int Real = RealWidthOf(Text + Last, GlyphUnits(Text, Last, Length));
        if (Real > FETODist[Last]) {
            ARect.Right += Real - FETODist[Last];
            FETODist[Last] = Real;
        }
    }
    // Only the opaque and clipped options become flags.
    int Flags = 0;
    if (Options.Contains(tooOpaque)) Flags |= ETO_OPAQUE;
    if (Options.Contains(tooClipped)) Flags |= ETO_CLIPPED;
    FDC->ExtTextOut(X, Y, Flags, &ARect, Text, Length, FETODist.data());
}

// Measures on the plain-font bitmap, so the result does not depend on the style being drawn.
TSize TheTextDrawer::TextExtent(const String& Text) {
    return FStockBitmap->Canvas()->TextExtent(Text);
}

TSize TheTextDrawer::TextExtent(const Char* Text, int Count) {
    return FStockBitmap->Canvas()->TextExtent(String(Text, std::max(Count, 0)));
}

int TheTextDrawer::TextWidth(const String& Text) {
    // A single character below 128 goes through the width cache.
    if (Text.size() == 1 && Text[0] < 128) return CharWidthOf(Text.data(), 1);
    return TextExtent(Text).cx;
}

int TheTextDrawer::TextWidth(const Char* Text, int Count) {
    return TextExtent(Text, Count).cx;
}
