// Protected steps of the tree that descendants may replace: the drop position and the drop
// effect, the right-to-left shift, the widest top row, skipping a stream chunk, the canvas font
// hook.

#include "platform/base/Streams.h"
#include "platform/gui/ImgList.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>
#include <cstdint>

// Decides where a drop lands against the hit node. In report mode a hit counts only if it covers
// the whole item (full-row drag or full-row select is on) or lands on an icon or the label in the
// main column; otherwise the hit node is cleared here and the result is dmNowhere.
TDropMode TBaseLeanTree::ComputeDropMode(TPoint P, THitInfo& HitInfo, TRect& NodeRect) {
    const THitPositions& Hit = HitInfo.HitPositions;
    const bool ImageOrLabel =
        Hit.Contains(hiOnNormalIcon) || Hit.Contains(hiOnStateIcon) || Hit.Contains(hiOnItemLabel);
    const auto& Selection = TreeOptions()->SelectionOptions();
    const bool ItemHit = Hit.Contains(hiOnItem) && (TreeOptions()->MiscOptions().Contains(toFullRowDrag) ||
                                                    Selection.Contains(toFullRowSelect));
    if (TreeOptions()->MiscOptions().Contains(toReportMode) && !ItemHit) {
        if (!ImageOrLabel || HitInfo.HitColumn != Header()->MainColumn()) HitInfo.HitNode = nullptr;
    }
    if (!HitInfo.HitNode) return dmNowhere;
    // Off the icons and label, with drop marks shown, the node's vertical middle splits above from
    // below. For a rect from 40 to 58 the middle is 49, so P.Y 45 gives dmAbove and P.Y 49 gives
    // dmBelow.
    if (!ImageOrLabel && TreeOptions()->PaintOptions().Contains(toShowDropmark))
        return P.Y < (NodeRect.Top + NodeRect.Bottom) / 2 ? dmAbove : dmBelow;
    return dmOnNode;
}

// Starts from every allowed effect, then narrows to move inside the same tree or to copy from
// another tree when that one is allowed. A held key can then pick another allowed effect. Example:
// copy and move allowed, other tree, Shift held: copy first, then move. With Ctrl+Shift and link
// not allowed, it stays copy.
int TBaseLeanTree::DefaultDropEffect(TBaseLeanTree* Source, TShiftState Shift, TPoint, int AllowedEffects) {
    auto Allowed = [AllowedEffects](int Effect) { return (AllowedEffects & Effect) != 0; };
    int Result = AllowedEffects;
    if (Source == this) {
        if (Allowed(DROPEFFECT_MOVE)) Result = DROPEFFECT_MOVE;
    } else if (Allowed(DROPEFFECT_COPY)) {
        Result = DROPEFFECT_COPY;
    }
    const bool Ctrl = Shift.Contains(ssCtrl);
    const bool ShiftKey = Shift.Contains(ssShift);
    const bool Alt = Shift.Contains(ssAlt);
    int Wanted = DROPEFFECT_NONE;
    if (Ctrl && ShiftKey)
        Wanted = DROPEFFECT_LINK;
    else if (Ctrl)
        Wanted = DROPEFFECT_COPY;
    else if (ShiftKey)
        Wanted = DROPEFFECT_MOVE;
    else if (Alt)
        Wanted = DROPEFFECT_LINK;
    if (Wanted != DROPEFFECT_NONE && Allowed(Wanted)) Result = Wanted;
    return Result;
}

// How far the content moves right in right-to-left layout. It starts as the vertical bar's width
// when that bar shows (content taller than the client area, bar style vertical or both). If the
// header is at least that plus FRangeX wide, it becomes header width minus FRangeX. Example:
// header 300, range 200, bar 17 gives 100, or 83 with ExcludeScrollBar.
int TBaseLeanTree::RightToLeftShift(bool ExcludeScrollBar) {
    const TScrollStyle Bars = FScrollBarOptions->ScrollBars();
    const bool BarShown = ClientHeight() < static_cast<long long>(FRangeY) &&
                          (Bars == TScrollStyle::ssVertical || Bars == TScrollStyle::ssBoth);
    const int BarWidth = GetSystemMetrics(SM_CXVSCROLL);
    int Result = BarShown ? BarWidth : 0;
    const TRect Header = HeaderRect();
    if (Header.Width() >= Result + static_cast<int>(FRangeX))
        Result = Header.Width() - static_cast<int>(FRangeX);
    // The bar width is taken off even when the header rule replaced the result, as in the 100 to
    // 83 case.
    if (ExcludeScrollBar && BarShown) Result -= BarWidth;
    return Result;
}

int TBaseLeanTree::RightToLeftOffset() {
    // Zero unless the control uses right-to-left alignment and the header has columns.
    return UseRightToLeftAlignment() && Header()->UseColumns() ? RightToLeftShift(true) : 0;
}

// Walks the visible nodes from the top of the tree, measuring each and keeping the widest, until
// the summed node heights pass the control's height. Each width is content, extra width, indent
// for the level, each image list's width plus 2, and the check width plus 2 if the node has a
// check. The result is the widest plus FMargin, capped at MaxExtent.
Cardinal TBaseLeanTree::WidestTopRowExtent() {
    int NodeTop = 0;
    PLeanNode Run = GetNodeAt(0, 0, true, NodeTop);
    int MaxWidth = 0;
    if (Run) {
        const auto& Paint = TreeOptions()->PaintOptions();
        // Counted in levels, which no depth overflows; the pixels are held at the extent's end.
        long long Levels = GetNodeLevel(Run) + (Paint.Contains(toShowRoot) ? 1 : 0);
        int Images = 0;
        if (FStateImages) Images += FStateImages->Width() + 2;
        if (FImages) Images += FImages->Width() + 2;
        TCustomImageList* Checks =
            TreeOptions()->MiscOptions().Contains(toCheckSupport) ? CheckImages() : nullptr;
        const int CheckWidth = Checks ? Checks->Width() + 2 : 0;
        int CurrentTop = NodeTop;
        while (Run) {
            // The node is initialized first, because its CheckType and NodeHeight are read just
            // below.
            InitIfNeeded(Run);
            const int Check = Run->CheckType != ctNone ? CheckWidth : 0;
            const int Width = QueryNodeContentWidth(Run, ColumnNone) + QueryNodeExtraWidth(Run, ColumnNone) +
                              IndentOf(Levels) + Images + Check;
            MaxWidth = std::max(MaxWidth, Width);
            CurrentTop += static_cast<int>(Run->NodeHeight);
            // The node whose bottom passes the control's height has already been measured, so the
            // last, partly visible row counts too.
            if (CurrentTop > Height()) break;
            PLeanNode Next = GetNextVisible(Run, true);
            // Only the level step between neighbours is added, so Levels follows the walk without
            // asking each node its level.
            if (Next) Levels += LevelDistance(Run, Next);
            Run = Next;
        }
    }
    return static_cast<Cardinal>(std::min(MaxWidth + FMargin, MaxExtent));
}

// A chunk starts with two 32-bit words: type, then size. Only type 1 is accepted; the stream then
// moves past size bytes. Any other type throws with code 2005, after the 8 header bytes have been
// read.
void TBaseLeanTree::SkipNodeChunk(TStream* Stream) {
    std::uint32_t Header[2] = {0, 0};
    Stream->ReadBuffer(Header, sizeof(Header));
    // Chunk type 1 anchors a node; its size is the rest of the node's data.
    if (Header[0] != 1) throw ELeanTreeError(u"Stream data corrupt. A node's anchor chunk is missing.", 2005);
    Stream->Seek(static_cast<Int64>(Header[1]), soFromCurrent);
}

// Chains the canvas font's change handler: the old handler is saved and the new one sets
// FFontChanged, then calls the old one. Hooking the hooked font again returns at once, so the
// saved handler is never overwritten by the hook itself.
void TBaseLeanTree::HookCanvasFontChange(TCanvas* Canvas) {
    TFont* Font = Canvas->Font();
    if (Font == FHookedFont) return;
    FOldFontChange = Font->OnChange;
    FHookedFont = Font;
    Font->OnChange = [this](TObject* Sender) { CanvasFontChanged(static_cast<TFont*>(Sender)); };
}

void TBaseLeanTree::UnhookCanvasFontChange(TCanvas* Canvas) {
    TFont* Font = Canvas->Font();
    // Only the hooked font is restored; for another canvas font the saved handler stays in place.
    if (Font != FHookedFont) return;
    Font->OnChange = FOldFontChange;
    FOldFontChange = nullptr;
    FHookedFont = nullptr;
}

void TBaseLeanTree::CanvasFontChanged(TFont* AFont) {
    FFontChanged = true;
    if (FOldFontChange) FOldFontChange(AFont);
}

void TBaseLeanTree::SetIncrementalSearch(TLTIncrementalSearch Value) {
    FIncrementalSearch = Value;
    // Turning search off stops its timer and forgets the typed text and the last match, so a later
    // search starts fresh.
    if (Value != isNone) return;
    KillTreeTimer(SearchTimer);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
}
