/*
 * Draws and shares the process-wide check and utility image lists, draws the wheel-panning picture
 * and cursors, and holds small helpers for text fitting, rectangles, colours and node sorting,
 * plus the registry of accessibility providers. Sets() builds every image list once on first use.
 * ReloadColorMappedImageSets refills the colour-following lists in place under the same mutex, so
 * pointers already returned by CheckImageSet and UtilityImages stay valid. The panning picture and
 * the cursors both read a resource name through PanningArrows and draw on a 32 x 32 bitmap filled
 * with the mask colour; cursors are cached per name.
 */
#include "tree/LeanTreeShared.h"

#include "platform/base/Strings.h"
#include "tree/BaseLeanTree.h"
#include "tree/LeanTreeColors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

TClipboardFormat TreeDataFormat = 0, TreeReferenceFormat = 0, HtmlFormat = 0, RtfNoObjectsFormat = 0,
                 RtfFormat = 0, CsvFormat = 0;

namespace {

// Pixels of this colour become transparent: every image set is added masked on it, and cursors use
// it as their transparent colour.
constexpr TColor MaskColor = clFuchsia;

// A check image set of 25 images drawn with the classic frame controls: radio buttons, check
// boxes, three-state boxes, each normal, hot, pushed and inactive, then push buttons.
std::unique_ptr<TCustomImageList> BuildCheckSet(bool Flat, bool Dark) {
    auto List = std::make_unique<TCustomImageList>(16, 16);
    TBitmap Work(16, 16);
    TCanvas* C = Work.Canvas();
    auto Clear = [&] {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(MaskColor);
        C->FillRect(Rect(0, 0, 16, 16));
    };
    Clear();
    List->AddMasked(&Work, MaskColor);
    // Each group of four shares a kind. For example, I = 13 is a check box (I < 16), checked (12
    // <= I < 20) and hot (13 % 4 == 1), and is stored at index 14.
    for (int I = 0; I < 24; ++I) {
        Clear();
        Cardinal State = 0;
        if (I < 8)
            State = DFCS_BUTTONRADIO;
        else if (I < 16)
            State = DFCS_BUTTONCHECK;
        else if (I < 20)
            State = DFCS_BUTTON3STATE;
        else
            State = DFCS_BUTTONPUSH;
        // Radios 4-7 and check boxes 12-15 are checked, and the whole three-state group 16-19
        // carries the flag as well; push buttons never do.
        if ((I >= 4 && I < 8) || (I >= 12 && I < 20)) State |= DFCS_CHECKED;
        switch (I % 4) {
        case 1:
            State |= DFCS_HOT;
            break;
        case 2:
            State |= DFCS_PUSHED;
            break;
        case 3:
            State |= DFCS_INACTIVE;
            break;
        default:
            break;
        }
        if (Flat) State |= DFCS_FLAT;
        // The control sits at x 1..14, y 2..15, and the rest of the image stays mask colour.
        TRect R = Rect(1, 2, 14, 15);
        DrawFrameControl(C, R, DFC_BUTTON, State);
        // Skipped for inactive images and for the push buttons (I >= 20).
        if (Dark && (State & DFCS_INACTIVE) == 0 && I < 20) {
            // The dark sets frame the box once more in the text colour.
            C->Brush()->SetColor(clBtnText);
            C->FrameRect(Rect(1, 2, 14, 15));
        }
        List->AddMasked(&Work, MaskColor);
    }
    return List;
}

std::unique_ptr<TCustomImageList> BuildUtilitySet() {
    auto List = std::make_unique<TCustomImageList>(16, 16);
    TBitmap Work(16, 16);
    TCanvas* C = Work.Canvas();
    // Each call clears to the mask, fills the polygon with pen and brush in one colour and appends
    // the result, so the call order below fixes the image indices.
    auto Image = [&](const std::vector<TPoint>& Shape, TColor Color) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(MaskColor);
        C->FillRect(Rect(0, 0, 16, 16));
        C->Brush()->SetColor(Color);
        C->Pen()->SetColor(Color);
        C->Polygon(Shape);
        List->AddMasked(&Work, MaskColor);
    };
    // Drop marks: arrows pointing at the place before or after a column.
    Image({{1, 3}, {7, 8}, {1, 13}}, clHighlight);
    Image({{14, 3}, {8, 8}, {14, 13}}, clHighlight);
    // Sort glyphs: descending points down, ascending up; the themed pair the same in grey.
    Image({{4, 6}, {12, 6}, {8, 10}}, clBtnShadow);
    Image({{4, 10}, {12, 10}, {8, 6}}, clBtnShadow);
    Image({{4, 6}, {12, 6}, {8, 10}}, clGray);
    Image({{4, 10}, {12, 10}, {8, 6}}, clGray);
    return List;
}

// Checks is indexed by TCheckImageKind's value, one slot per enumerator; the ckCustom slot is
// never filled and stays null.
struct TImageSets {
    std::unique_ptr<TCustomImageList> Checks[9];
    std::unique_ptr<TCustomImageList> Utility;
};

// The sets drawn in the system's colours, with how each is drawn.
struct TMappedSet {
    TCheckImageKind Kind;
    bool Flat, Dark;
};
// Only these five are drawn again by ReloadColorMappedImageSets; the ckXP, ckSystemFlat and
// ckSystemDefault lists are drawn once.
constexpr TMappedSet MappedSets[] = {{ckLightCheck, false, false},
                                     {ckDarkCheck, false, true},
                                     {ckLightTick, true, false},
                                     {ckDarkTick, true, true},
                                     {ckFlat, true, false}};

// Guards the drawing of the sets.
std::mutex& SetsLock() {
    static std::mutex M;
    return M;
}

TImageSets& Sets() {
    static TImageSets S;
    static std::once_flag Built;
    // call_once builds the lists exactly once even if several threads ask first, and the lock
    // inside keeps the build from overlapping a reload.
    std::call_once(Built, [] {
        std::lock_guard Lock(SetsLock());
        for (const TMappedSet& M : MappedSets)
            S.Checks[M.Kind] = BuildCheckSet(M.Flat, M.Dark);
        // ckXP and ckSystemDefault are drawn with the same flags as ckLightCheck.
        S.Checks[ckXP] = BuildCheckSet(false, false);
        S.Checks[ckSystemFlat] = BuildCheckSet(true, false);
        S.Checks[ckSystemDefault] = BuildCheckSet(false, false);
        S.Utility = BuildUtilitySet();
    });
    return S;
}

} // namespace

void ReloadColorMappedImageSets() {
    // Sets() is called before taking the lock because its first run locks the same non-recursive
    // mutex; the other order would lock it twice on one thread.
    TImageSets& S = Sets();
    std::lock_guard Lock(SetsLock());
    // Trees hold the lists themselves: they are filled again, not replaced.
    auto Refill = [](TCustomImageList* List, std::unique_ptr<TCustomImageList> Fresh) {
        List->Clear();
        List->AddImages(Fresh.get());
    };
    for (const TMappedSet& M : MappedSets)
        Refill(S.Checks[M.Kind].get(), BuildCheckSet(M.Flat, M.Dark));
    Refill(S.Utility.get(), BuildUtilitySet());
}

TCustomImageList* CheckImageSet(TCheckImageKind Kind) {
    // Every kind other than ckCustom has a list built by Sets(), so the result is non-null for
    // them.
    return Kind == ckCustom ? nullptr : Sets().Checks[Kind].get();
}

TCustomImageList* UtilityImages() {
    return Sets().Utility.get();
}

// For example, (10, 5, 2, 8) gives (2, 5, 10, 8).
TRect NormalizeRect(const TRect& R) {
    return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
            std::max(R.Top, R.Bottom)};
}

TAlignment Mirrored(TAlignment A) {
    return A == taLeftJustify ? taRightJustify : A == taRightJustify ? taLeftJustify : A;
}

String ShortenString(TCanvas* Canvas, const String& S, int Width, int EllipsisWidth) {
    if (S.empty() || Width <= 0) return String();
    if (EllipsisWidth == 0) EllipsisWidth = Canvas->TextWidth(u"...");
    if (EllipsisWidth >= Width) return String();
    // A binary search over prefix lengths 0..size-1 finds the longest prefix that fits beside the
    // ellipsis. The whole S is never kept, so the result always ends in "...", and is "..." alone
    // when no character fits.
    int Low = 0, High = static_cast<int>(S.size()) - 1;
    while (Low < High) {
        // Rounding the midpoint up makes Low = N always progress: with Low 0 and High 1, N is 1,
        // whereas rounding down would give N = 0 and loop forever.
        const int N = (Low + High + 1) >> 1;
        if (EllipsisWidth + Canvas->TextWidth(S.substr(0, static_cast<std::size_t>(N))) > Width)
            High = N - 1;
        else
            Low = N;
    }
    return S.substr(0, static_cast<std::size_t>(Low)) + u"...";
}

void MeasureText(TCanvas* Canvas, const String& S, TRect& R, Cardinal DrawFormat) {
    // The rectangle is reset to 1 x 1 at its left and top, so after DT_CALCRECT its right and
    // bottom give the measured extent.
    R.Right = R.Left + 1;
    R.Bottom = R.Top + 1;
    DrawText(Canvas, S, R, DrawFormat | DT_CALCRECT);
}

String WrapTextToWidth(TCanvas* Canvas, const String& Source, const TRect& Bounds, bool RTL,
                       Cardinal DrawFormat) {
    const String S = Trim(Source);
    if (S.empty()) return String();
    std::vector<String> Words;
    {
        std::size_t Start = 0;
        for (;;) {
            // Splits on single blanks only, so a run of blanks yields empty words, which rejoin as
            // extra blanks.
            const std::size_t Blank = S.find(u' ', Start);
            Words.push_back(S.substr(Start, Blank == String::npos ? String::npos : Blank - Start));
            if (Blank == String::npos) break;
            Start = Blank + 1;
        }
    }
    // Right-to-left text is taken from its last word, and each word is put in front. Every line
    // keeps the source order, while the first line holds the end of the text.
    if (RTL) std::reverse(Words.begin(), Words.end());
    const int Width = Bounds.Right - Bounds.Left;
    auto Fits = [&](const String& Line) {
        TRect R = Rect(0, 0, 0, 0);
        MeasureText(Canvas, Line, R, DrawFormat);
        return R.Right <= Width;
    };
    std::vector<String> Lines;
    String Line;
    bool LineHasWords = false;
    std::size_t I = 0;
    while (I < Words.size()) {
        const String& Word = Words[I];
        // The first word of a line stands alone; later ones join with a blank, in front for
        // right-to-left text.
        const String Candidate = !LineHasWords ? Word : RTL ? Word + u" " + Line : Line + u" " + Word;
        if (Fits(Candidate)) {
            Line = Candidate;
            LineHasWords = true;
            ++I;
        } else if (LineHasWords) {
            Lines.push_back(Line);
            Line.clear();
            LineHasWords = false;
        } else {
            // A word wider than a line is cut: the longest part that fits stays.
            std::size_t Keep = Word.size();
            // Keep never drops below 1, so at least one character leaves each round even if it
            // does not fit, and the loop always progresses.
            while (Keep > 1 && !Fits(RTL ? Word.substr(Word.size() - Keep) : Word.substr(0, Keep)))
                --Keep;
            Lines.push_back(RTL ? Word.substr(Word.size() - Keep) : Word.substr(0, Keep));
            Words[I] = RTL ? Word.substr(0, Word.size() - Keep) : Word.substr(Keep);
            if (Words[I].empty()) ++I;
        }
    }
    // The last line is not flushed inside the loop.
    if (LineHasWords) Lines.push_back(Line);
    String Result;
    for (std::size_t L = 0; L < Lines.size(); ++L) {
        if (L > 0) Result += u'\n';
        Result += Lines[L];
    }
    return Result;
}

// L and R are inclusive indices, hence the end at R + 1; a range of one element or none is left as
// is.
void SortNodeArray(TNodeArray& Nodes, int L, int R) {
    if (L >= R) return;
    std::sort(Nodes.begin() + L, Nodes.begin() + R + 1, [](PLeanNode A, PLeanNode B) {
        // Addresses compare as integers so that unrelated nodes still get one consistent order.
        return reinterpret_cast<std::uintptr_t>(A) < reinterpret_cast<std::uintptr_t>(B);
    });
}

TColorRef ColorToRGBValue(TColor Value) {
    // The two special colours are caught before ColorToRGB and mapped to their own markers.
    if (Value == clNone) return 0xFFFFFFFFu;
    if (Value == clDefault) return 0xFF000000u;
    return ColorToRGB(Value);
}

void TLTAccessibilityFactory::RegisterAccessibleProvider(ILTAccessibleProvider* AProvider) {
    // Null and an already registered provider are ignored, so registration order alone decides
    // which provider is index 0.
    if (AProvider && std::find(FProviders.begin(), FProviders.end(), AProvider) == FProviders.end())
        FProviders.push_back(AProvider);
}

void TLTAccessibilityFactory::UnRegisterAccessibleProvider(ILTAccessibleProvider* AProvider) {
    // Removes every occurrence; an unregistered provider changes nothing.
    FProviders.erase(std::remove(FProviders.begin(), FProviders.end(), AProvider), FProviders.end());
}

std::shared_ptr<IAccessible> TLTAccessibilityFactory::CreateIAccessible(TBaseLeanTree* ATree) {
    if (!ATree || FProviders.empty()) return nullptr;
    if (!ATree->Accessible()) return FProviders[0]->CreateIAccessible(ATree);
    // A tree that already holds its item object gets that one back without any provider being
    // asked.
    if (ATree->AccessibleItem()) return ATree->AccessibleItemRef();
    // Runs from the last index down to 1, so the newest provider is asked first. With a single
    // provider the condition fails at once, and the empty check above keeps size() - 1 from
    // wrapping.
    for (std::size_t I = FProviders.size() - 1; I >= 1; --I)
        if (auto Object = FProviders[I]->CreateIAccessible(ATree)) return Object;
    // Provider 0 is the fallback when no later one answers.
    return FProviders[0]->CreateIAccessible(ATree);
}

namespace {
TLTAccessibilityFactory* TheFactory = nullptr;
}

TLTAccessibilityFactory& AccessibilityFactory() {
    static TLTAccessibilityFactory Factory;
    // Set on every call; its only effect is to let AccessibilityFactoryMade report that the
    // factory has been asked for.
    TheFactory = &Factory;
    return Factory;
}

bool AccessibilityFactoryMade() {
    return TheFactory != nullptr;
}

// ---- Wheel panning pictures and cursors ---------------------------------------------------------

namespace {

constexpr int PanningSize = 32;

// A triangle pointing from the middle of a 32 x 32 picture in the direction (DX, DY).
void PanningArrow(TCanvas* C, int DX, int DY, TColor Fill, TColor Edge) {
    // The direction is normalised, so a diagonal such as (1, 1) gives an arrow as long as a
    // straight one.
    const double Length = std::hypot(DX, DY);
    const double UX = DX / Length, UY = DY / Length;
    // Along runs outward in the arrow's direction and Across at right angles, both measured from
    // the centre (16, 16). For north, (0, -1), the tip At(14, 0) is (16, 2), and the base corners
    // At(9, -4) and At(9, 4) are (12, 7) and (20, 7).
    auto At = [&](double Along, double Across) {
        return TPoint{16 + static_cast<int>(std::lround(UX * Along - UY * Across)),
                      16 + static_cast<int>(std::lround(UY * Along + UX * Across))};
    };
    C->Pen()->SetColor(Edge);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Fill);
    C->Polygon(std::vector<TPoint>{At(14, 0), At(9, -4), At(9, 4)});
}

std::unique_ptr<TBitmap> MagentaPicture() {
    auto B = std::make_unique<TBitmap>(PanningSize, PanningSize);
    TCanvas* C = B->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(MaskColor);
    C->FillRect(Rect(0, 0, PanningSize, PanningSize));
    return B;
}

// The arrows a resource name stands for: "ALL" four, "EW" and "NS" two, a compass direction one.
bool PanningArrows(const String& Name, std::vector<TPoint>& Arrows) {
    static const String Prefix = u"LT_MOVE";
    // rfind from position 0 only matches at the start, so this is a prefix test.
    if (Name.rfind(Prefix, 0) != 0) return false;
    const String Which = Name.substr(Prefix.size());
    if (Which == u"ALL") {
        Arrows = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    } else if (Which == u"EW") {
        Arrows = {{-1, 0}, {1, 0}};
    } else if (Which == u"NS") {
        Arrows = {{0, -1}, {0, 1}};
    } else {
        static const String Directions[] = {u"N", u"NE", u"E", u"SE", u"S", u"SW", u"W", u"NW"};
        // Only the eight compass names pass; any other rest, such as "NN", is rejected.
        if (std::find(std::begin(Directions), std::end(Directions), Which) == std::end(Directions))
            return false;
        TPoint D{0, 0};
        // Each letter sets one axis, with Y growing downwards: "NE" gives (1, -1).
        for (char16_t Ch : Which) {
            if (Ch == u'N') D.Y = -1;
            if (Ch == u'S') D.Y = 1;
            if (Ch == u'E') D.X = 1;
            if (Ch == u'W') D.X = -1;
        }
        Arrows = {D};
    }
    return true;
}

} // namespace

std::unique_ptr<TBitmap> LeanTreePanningImage(const String& Name) {
    std::vector<TPoint> Arrows;
    // Only the three names are accepted here; a single direction gives an empty bitmap, though
    // PanningArrows knows it.
    if ((Name != u"LT_MOVEALL" && Name != u"LT_MOVEEW" && Name != u"LT_MOVENS") ||
        !PanningArrows(Name, Arrows))
        return std::make_unique<TBitmap>();
    auto B = MagentaPicture();
    TCanvas* C = B->Canvas();
    // A white disc with the ways the content can move and the point it moves from.
    C->Pen()->SetColor(clBtnShadow);
    C->Brush()->SetColor(clWhite);
    // The disc touches the picture's edges; the corners outside it keep the mask colour.
    C->Ellipse(0, 0, PanningSize, PanningSize);
    for (const TPoint& D : Arrows)
        PanningArrow(C, D.X, D.Y, clBlack, clBlack);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clBlack);
    C->Ellipse(13, 13, 19, 19);
    return B;
}

HCURSOR LeanTreeCursor(const String& Name) {
    // Made on the GUI thread only, once per name.
    static std::map<String, HCURSOR> Loaded;
    if (const auto It = Loaded.find(Name); It != Loaded.end()) return It->second;
    std::vector<TPoint> Arrows;
    // Unknown names are not cached and return 0 every time.
    if (!PanningArrows(Name, Arrows)) return 0;
    auto B = MagentaPicture();
    TCanvas* C = B->Canvas();
    for (const TPoint& D : Arrows)
        PanningArrow(C, D.X, D.Y, clBlack, clWhite);
    C->Pen()->SetColor(clWhite);
    C->Brush()->SetColor(clBlack);
    C->Ellipse(13, 13, 20, 20);
    // Magenta pixels become the cursor's transparent part.
    B->SetTransparentColor(MaskColor);
    B->SetTransparent(true);
    // The hot spot is the centre, where the arrows start.
    const HCURSOR Handle = CreateBitmapCursor(B.get(), {16, 16});
    // Handles stay cached for the life of the process; they are never destroyed here.
    Loaded[Name] = Handle;
    return Handle;
}
