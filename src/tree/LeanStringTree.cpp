/*
 * Measures and paints node text for a tree that stores no strings itself: each node's text, static
 * text, hints and colours come from event handlers. Each node has one reserved Cardinal that
 * caches the main-column width, where 0 means "not measured yet". The cache is cleared when the
 * font changes, the main column switches, or a node is invalidated or reinitialized. Measuring and
 * painting both reset the canvas to the tree's font and call PreparePaintText first, so
 * OnPaintText changes the measured width as it changes the drawn text. Font changes made by
 * OnPaintText are detected by temporarily chaining the canvas font's OnChange.
 */
#include "tree/LeanStringTree.h"

#include "platform/base/Exceptions.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>

namespace {

// A canvas to measure text on when the tree has no window yet.
TCanvas* MeasureCanvas() {
    // The bitmap is created on the first call and shared by every caller, and its canvas keeps
    // whatever font the last caller assigned, so each caller assigns the font it needs before
    // measuring.
    static TBitmap Scratch(1, 1);
    return Scratch.Canvas();
}

// Any alignment other than right-justified or centred, including left-justified, yields DT_LEFT.
Cardinal AlignmentFlag(TAlignment A) {
    return A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT;
}

} // namespace

// ---- Module start-up --------------------------------------------------------------------------------

void SetUpTreeModule() {
    // The flag makes every call after the first return at once, so each format is registered only
    // once.
    static bool Done = false;
    if (Done) return;
    Done = true;
    TreeReferenceFormat = RegisterClipboardFormat(u"Lean Tree Reference");
    TreeDataFormat = RegisterTreeFormat(u"Lean Tree Data", TBaseLeanTree::StaticClass(), 50);
    HtmlFormat = RegisterTreeFormat(u"HTML Format", TCustomLeanStringTree::StaticClass(), 80);
    RtfNoObjectsFormat =
        RegisterTreeFormat(u"Rich Text Format Without Objects", TCustomLeanStringTree::StaticClass(), 84);
    RtfFormat = RegisterTreeFormat(u"Rich Text Format", TCustomLeanStringTree::StaticClass(), 85);
    CsvFormat = RegisterTreeFormat(u"CSV", TCustomLeanStringTree::StaticClass(), 90);
    RegisterStandardTreeFormat(CF_TEXT, TCustomLeanStringTree::StaticClass(), 100);
    RegisterStandardTreeFormat(CF_UNICODETEXT, TCustomLeanStringTree::StaticClass(), 95);
}

// ---- The string tree ----------------------------------------------------------------------------------

TCustomLeanStringTree::TCustomLeanStringTree(TComponent* AOwner) : TBaseLeanTree(AOwner) {
    // Reserves one Cardinal per node; WidthSlot finds it by adding this offset to the node's
    // address, and it holds the cached main-column width.
    FInternalDataOffset = ReserveInternalDataArea(sizeof(Cardinal));
}

// Returns a factory, so the options object the base tree creates is a TStringTreeOptions owned by
// the tree passed in.
TLeanTreeOptionsClass TCustomLeanStringTree::ChooseOptionsClass() {
    return [](TBaseLeanTree* Owner) -> TCustomLeanTreeOptions* { return new TStringTreeOptions(Owner); };
}

// If the options object is not a TCustomStringTreeOptions, an empty set comes back, so
// toShowStaticText tests fail and static text is neither measured nor painted.
TLTStringOptions TCustomLeanStringTree::StringOptions() const {
    auto* Options = dynamic_cast<TCustomStringTreeOptions*>(TreeOptions());
    return Options ? Options->StringOptions() : TLTStringOptions{};
}

// Setting an equal value returns before any repaint; while the component is loading, the value is
// stored but nothing is invalidated.
void TCustomLeanStringTree::SetDefaultText(const String& Value) {
    if (FDefaultText == Value) return;
    FDefaultText = Value;
    if (!ComponentState().Contains(csLoading)) Invalidate();
}

// Null and the root node have no slot and yield nullptr, so callers that write through the result
// must check it first.
Cardinal* TCustomLeanStringTree::WidthSlot(PLeanNode Node) const {
    if (!Node || Node == RootNode()) return nullptr;
    return reinterpret_cast<Cardinal*>(reinterpret_cast<Byte*>(Node) + FInternalDataOffset);
}

// Returns 0 both for an unmeasured node and for null or the root.
Cardinal TCustomLeanStringTree::CachedTextWidth(PLeanNode Node) const {
    const Cardinal* Slot = WidthSlot(Node);
    return Slot ? *Slot : 0;
}

void TCustomLeanStringTree::ResetAllWidths() {
    for (PLeanNode Node : NoInitNodes())
        *WidthSlot(Node) = 0;
}

// Uses the absolute font height when GetTextMetrics fails, because Height may be negative. The
// ellipsis width measured here is the default PaintNormalText passes to ShortenText.
void TCustomLeanStringTree::UpdateTextMetrics() {
    TCanvas* C = MeasureCanvas();
    C->Font()->Assign(Font());
    TTextMetric M;
    FTextHeight = C->GetTextMetrics(M) ? M.tmHeight : std::abs(Font()->Height());
    FEllipsisWidth = C->TextWidth(u"...");
}

// The base handler runs first, then metrics are taken in the new font, then every cached width is
// zeroed so QueryNodeContentWidth measures again.
void TCustomLeanStringTree::CMFontChanged(TMessage& Message) {
    TBaseLeanTree::CMFontChanged(Message);
    UpdateTextMetrics();
    ResetAllWidths();
    // The rows are as wide as their text in the new font: the view scrolls over that width.
    if (HandleAllocated() && !ComponentState().Contains(csLoading) && UpdateCount() == 0)
        UpdateHorizontalScrollBar(true);
}

// The rectangle GetTextInfo fills is discarded; OnPaintText still runs for ColumnNone as a side
// effect.
String TCustomLeanStringTree::ItemQueryText(PLeanNode Node) {
    TRect R;
    String Text;
    GetTextInfo(Node, ColumnNone, Font(), R, Text);
    return Text;
}

// Only main-column widths are cached, so they are all stale once another column becomes main.
void TCustomLeanStringTree::MainColumnSwitched() {
    ResetAllWidths();
    TBaseLeanTree::MainColumnSwitched();
}

// Text is in/out: without a handler it keeps whatever the caller put in. NodeText presets
// FDefaultText and NodeStaticText presets an empty string.
void TCustomLeanStringTree::QueryText(PLeanNode Node, TColumnIndex Column, TVSTTextType TextType,
                                      String& Text) {
    if (OnGetText) OnGetText(this, Node, Column, TextType, Text);
}

// The node is initialized on demand, so OnGetText never sees an uninitialized node.
String TCustomLeanStringTree::NodeText(PLeanNode Node, TColumnIndex Column) {
    ASSERT_MSG(Node, u"Node must not be nil.");
    if (!Node->States.Contains(vsInitialized)) InitializeNode(Node);
    String Text = FDefaultText;
    QueryText(Node, Column, ttNormal, Text);
    return Text;
}

// Nothing is stored here: the value goes to OnNewText, and the invalidation then clears the cached
// width so the new text is remeasured.
void TCustomLeanStringTree::SetNodeText(PLeanNode Node, TColumnIndex Column, const String& Value) {
    ReportNewText(Node, Column, Value);
    InvalidateNode(Node);
}

String TCustomLeanStringTree::NodeStaticText(PLeanNode Node, TColumnIndex Column) {
    ASSERT_MSG(Node, u"Node must not be nil.");
    if (!Node->States.Contains(vsInitialized)) InitializeNode(Node);
    String Text;
    QueryText(Node, Column, ttStatic, Text);
    return Text;
}

// While UpdateCount is nonzero the scroll bar is left alone.
void TCustomLeanStringTree::ReportNewText(PLeanNode Node, TColumnIndex Column, const String& Text) {
    if (OnNewText) OnNewText(this, Node, Column, Text);
    if (UpdateCount() == 0) UpdateHorizontalScrollBar(false);
}

// Walks up from the node and prepends each text. For C under B under A with delimiter '\' the
// result is "A\B\C\": one trailing delimiter and none leading. Null or the root gives the
// delimiter alone. Texts come straight from QueryText, so FDefaultText does not apply.
String TCustomLeanStringTree::Path(PLeanNode Node, TColumnIndex Column, TVSTTextType TextType,
                                   Char Delimiter) {
    if (!Node || Node == RootNode()) return String(1, Delimiter);
    String Result;
    for (PLeanNode Run = Node; Run != RootNode(); Run = Run->Parent) {
        String Text;
        QueryText(Run, Column, TextType, Text);
        Result = Text + Delimiter + Result;
    }
    return Result;
}

// Clearing both the width slot and vsHeightMeasured makes the next measurement redo width and
// height. The root has no slot and is skipped.
void TCustomLeanStringTree::InvalidateNode(PLeanNode Node) {
    TBaseLeanTree::InvalidateNode(Node);
    if (Cardinal* Slot = WidthSlot(Node)) {
        *Slot = 0;
        Node->States.Exclude(vsHeightMeasured);
    }
}

void TCustomLeanStringTree::ReinitNode(PLeanNode Node, bool Recursive) {
    TBaseLeanTree::ReinitNode(Node, Recursive);
    // Only this node's slot is cleared here, whatever Recursive is.
    if (Cardinal* Slot = WidthSlot(Node)) *Slot = 0;
}

void TCustomLeanStringTree::PreparePaintText(PLeanNode Node, TCanvas* Canvas, TColumnIndex Column,
                                             TVSTTextType TextType) {
    if (OnPaintText) OnPaintText(this, Canvas, Node, Column, TextType);
}

// Single-line text uses TextExtent. Multiline text is laid out with DT_CALCRECT inside that
// single-line width, where word breaking can narrow it. The two handlers may then override width
// and height.
TSize TCustomLeanStringTree::MeasureTextExtent(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column,
                                               const String& Text) {
    TSize Extent = Canvas->TextExtent(Text);
    if (Node->States.Contains(vsMultiline)) {
        TRect R{0, 0, Extent.cx, 0};
        DrawText(Canvas, Text, R,
                 AlignmentFlag(Alignment()) | DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS |
                     DT_CALCRECT);
        Extent.cx = R.Width();
    }
    if (OnMeasureTextWidth) OnMeasureTextWidth(this, Canvas, Node, Column, Text, Extent.cx);
    if (OnMeasureTextHeight) OnMeasureTextHeight(this, Canvas, Node, Column, Text, Extent.cy);
    return Extent;
}

int TCustomLeanStringTree::MeasureCellText(TCanvas* Canvas, PLeanNode Node, const String& Text,
                                           TColumnIndex Column) {
    // Empty text still reports the two margins: with TextMargin 4 an empty cell is 8 wide.
    int Result = 2 * TextMargin();
    if (!Text.empty()) {
        Canvas->Font()->Assign(Font());
        PreparePaintText(Node, Canvas, Column, ttNormal);
        Result += MeasureTextExtent(Canvas, Node, Column, Text).cx;
    }
    return Result;
}

int TCustomLeanStringTree::MeasureStaticText(TCanvas* Canvas, PLeanNode Node, const String& Text,
                                             TColumnIndex Column) {
    // Returns 0 in the cases where PaintNodeContent skips static text, and for empty text. The
    // TextMargin added matches the gap PaintStaticText leaves after NodeWidth.
    if (Text.empty() || Alignment() == taCenter || Node->States.Contains(vsMultiline) ||
        !StringOptions().Contains(toShowStaticText))
        return 0;
    Canvas->Font()->Assign(Font());
    PreparePaintText(Node, Canvas, Column, ttStatic);
    return TextMargin() + MeasureTextExtent(Canvas, Node, Column, Text).cx;
}

int TCustomLeanStringTree::QueryNodeContentWidth(PLeanNode Node, TColumnIndex Column, TCanvas* Canvas) {
    if (!Canvas) Canvas = MeasureCanvas();
    // A multiline node in a valid column claims the column's full width, since its text wraps to
    // it.
    if (Column >= 0 && Node->States.Contains(vsMultiline) && Header()->IsValidColumn(Column))
        return Header()->Columns()->Items(Column)->Width();
    // The main column is the header's main column, or ColumnNone when the header uses no columns.
    const bool Main = Column == Header()->MainColumn() || (!Header()->UseColumns() && Column == ColumnNone);
    // Other columns are measured on every call; only the main column is cached.
    if (!Main) return MeasureCellText(Canvas, Node, NodeText(Node, Column), Column);
    Cardinal* Slot = WidthSlot(Node);
    // A cached 0 is indistinguishable from "unmeasured", so a zero-width result is measured again
    // each time.
    if (Slot && *Slot != 0) return static_cast<int>(*Slot);
    const int Width = MeasureCellText(Canvas, Node, NodeText(Node, Column), Column);
    if (Slot) *Slot = static_cast<Cardinal>(Width);
    return Width;
}

int TCustomLeanStringTree::QueryNodeExtraWidth(PLeanNode Node, TColumnIndex Column, TCanvas* Canvas) {
    if (!Canvas) Canvas = MeasureCanvas();
    return MeasureStaticText(Canvas, Node, NodeStaticText(Node, Column), Column);
}

String TCustomLeanStringTree::ShortenText(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column,
                                          const String& S, int Width, int EllipsisWidth) {
    String Result;
    bool Done = false;
    // OnShortenString can supply its own result by setting Done; otherwise ShortenString cuts the
    // text to Width.
    if (OnShortenString) OnShortenString(this, Canvas, Node, Column, S, Width, Result, Done);
    if (Done) return Result;
    return ShortenString(Canvas, S, Width, EllipsisWidth);
}

int TCustomLeanStringTree::ComputeNodeHeight(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column, String S) {
    // Measured in the font of the canvas given, which keeps it; without one, in the tree's.
    if (!Canvas) {
        Canvas = MeasureCanvas();
        Canvas->Font()->Assign(Font());
    }
    // S is taken by value so that an empty argument can be replaced by the node's own text.
    if (S.empty()) S = NodeText(Node, Column);
    TRect R;
    bool RightToLeft = UseRightToLeftReading();
    if (Column < 0 || !Header()->IsValidColumn(Column)) {
        // Without a valid column the text wraps at the client width.
        R = TRect{0, 0, ClientWidth(), 0};
    } else {
        const TLeanTreeColumn* Col = Header()->Columns()->Items(Column);
        RightToLeft = Col->UseRightToLeftReading();
        // With column width 200, TextMargin 4 and Margin 4, the text runs from 8 to 196, before
        // the main-column indent.
        R = TRect{TextMargin() + Margin(), 0, Col->Width() - TextMargin(), 0};
        if (Column == Header()->MainColumn()) {
            TLineImage Lines;
            BuildLineImage(Node, Lines);
            const int Levels =
                TreeOptions()->PaintOptions().Contains(toFixedIndent) ? 1 : static_cast<int>(Lines.size());
            R.Left += IndentOf(Levels);
        }
        // The text runs on into empty cells only where the painting lets it: from a cell read
        // from the left into neighbours read from the left.
        if (TreeOptions()->AutoOptions().Contains(toAutoSpanColumns) && !RightToLeft)
            for (TColumnIndex Next = Header()->Columns()->GetNextVisibleColumn(Column);
                 Next >= 0 && !Header()->Columns()->Items(Next)->UseRightToLeftReading() &&
                 NodeText(Node, Next).empty();
                 Next = Header()->Columns()->GetNextVisibleColumn(Next))
                R.Right += Header()->Columns()->Items(Next)->Width();
    }
    // DT_CALCRECT draws nothing and only moves R.Bottom down to fit the wrapped lines, so
    // R.Height() is the text height.
    DrawText(Canvas, S, R,
             DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT | (RightToLeft ? DT_RIGHT | DT_RTLREADING : 0));
    return R.Height();
}

TColumnIndex TCustomLeanStringTree::NextPaintColumn(TCellPaintInfo& PI) {
    TLeanTreeColumns* Columns = Header()->Columns();
    TColumnIndex Next = Columns->GetNextVisibleColumn(PI.Column);
    // This widening matches ComputeNodeHeight, so painting and measuring agree on the cell width.
    if (!TreeOptions()->AutoOptions().Contains(toAutoSpanColumns) || PI.BidiMode != bdLeftToRight)
        return Next;
    // Empty cells to the right lend their room to this one.
    while (Next >= 0 && Columns->Items(Next)->BiDiMode() == bdLeftToRight &&
           NodeText(PI.Node, Next).empty()) {
        PI.CellRect.Right += Columns->Items(Next)->Width();
        Next = Columns->GetNextVisibleColumn(Next);
    }
    return Next;
}

bool TCustomLeanStringTree::DoGetCellIsEmpty(PLeanNode Node, TColumnIndex Column) {
    // A cell with text is never empty; an empty one defers to the base tree.
    if (!NodeText(Node, Column).empty()) return false;
    return TBaseLeanTree::DoGetCellIsEmpty(Node, Column);
}

String TCustomLeanStringTree::QueryNodeHint(PLeanNode Node, TColumnIndex Column,
                                            TLTTooltipLineBreakStyle& LineBreakStyle) {
    // The tree's own Hint is the default, which OnGetHint may replace.
    String Result = Hint();
    LineBreakStyle = hlbDefault;
    if (OnGetHint) OnGetHint(this, Node, Column, LineBreakStyle, Result);
    return Result;
}

String TCustomLeanStringTree::QueryNodeTooltip(PLeanNode Node, TColumnIndex Column,
                                               TLTTooltipLineBreakStyle& LineBreakStyle) {
    String Result = Hint();
    LineBreakStyle = hlbDefault;
    // Unlike QueryNodeHint, without OnGetHint the tooltip shows the cell text rather than the tree
    // hint.
    if (OnGetHint)
        OnGetHint(this, Node, Column, LineBreakStyle, Result);
    else
        Result = NodeText(Node, Column);
    return Result;
}

// 0 means a match and 1 a miss. The default test is a case-sensitive prefix match on the focused
// column: "Apple" matches "App" but not "app".
int TCustomLeanStringTree::DoIncrementalSearch(PLeanNode Node, const String& Text) {
    if (OnIncrementalSearch) {
        int Result = 0;
        OnIncrementalSearch(this, Node, Text, Result);
        return Result;
    }
    const String Cell = NodeText(Node, FocusedColumn());
    return Cell.compare(0, Text.size(), Text) == 0 && Cell.size() >= Text.size() ? 0 : 1;
}

void TCustomLeanStringTree::GetTextInfo(PLeanNode Node, TColumnIndex Column, TFont* AFont, TRect& R,
                                        String& Text) {
    TCanvas* C = MeasureCanvas();
    // The caller's font is the starting point, and it receives OnPaintText's changes below.
    C->Font()->Assign(AFont);
    // Any change OnPaintText makes to the font counts: style and colour as much as size.
    bool Changed = false;
    {
        TFont* CanvasFont = C->Font();
        // The old handler is moved aside and put back by the scope guard even if PreparePaintText
        // throws; the hook still forwards to it meanwhile.
        TNotifyEvent Old = std::move(CanvasFont->OnChange);
        CanvasFont->OnChange = [&Changed, &Old](TObject* Sender) {
            Changed = true;
            if (Old) Old(Sender);
        };
        TScopeExit Restore([CanvasFont, &Old] { CanvasFont->OnChange = std::move(Old); });
        PreparePaintText(Node, C, Column, ttNormal);
    }
    // The text height is computed lazily if the font has never been measured.
    if (FTextHeight == 0) UpdateTextMetrics();
    int TextHeight = FTextHeight;
    // Only if OnPaintText changed the font is the caller's font updated and the height remeasured
    // from "Tg" in that font.
    if (Changed) {
        AFont->Assign(C->Font());
        TextHeight = C->TextHeight(u"Tg");
    }
    Text = NodeText(Node, Column);
    R = GetDisplayRect(Node, Column, true, !Node->States.Contains(vsMultiline), true);
    // With horizontal grid lines the bottom pixel belongs to the line, not the text.
    if (TreeOptions()->PaintOptions().Contains(toShowHorzGridLines)) --R.Bottom;
    // The text rectangle is centred vertically: a 20-pixel row with 16-pixel text starts 2 pixels
    // down and is 16 high.
    const int Difference = R.Height() - TextHeight;
    R.Top += Difference / 2;
    R.Bottom = R.Top + TextHeight;
}

// ---- Painting the text --------------------------------------------------------------------------------

void TCustomLeanStringTree::PrepareTextColors(TCellPaintInfo& PI) {
    TCanvas* C = PI.Canvas;
    C->Font()->Assign(Font());
    // A disabled tree paints in the disabled colour; hot tracking then underlines the hot node and
    // overrides the colour.
    C->Font()->SetColor(Enabled() ? Font()->Color() : Colors()->DisabledColor());
    if (TreeOptions()->PaintOptions().Contains(toHotTrack) && PI.Node == HotNode()) {
        C->Font()->SetStyle(C->Font()->Style() + TFontStyles{fsUnderline});
        C->Font()->SetColor(Colors()->HotColor());
    }
    // A cell counts as focused if it is the focused column, if columns are off, or under full-row
    // select; only then does selection recolour its text.
    const bool FocusedCell = PI.Column == FocusedColumn() || !Header()->UseColumns() ||
                             TreeOptions()->SelectionOptions().Contains(toFullRowSelect);
    if (PI.PaintOptions.Contains(poDrawSelection) && FocusedCell && ShowsSelectionText(PI.Node))
        C->Font()->SetColor(Colors()->SelectionTextColor());
}

bool TCustomLeanStringTree::ShowsSelectionText(PLeanNode Node) {
    // The drop target on the node is drawn highlighted, whether the tree has the focus or not.
    const bool Selected = Node->States.Contains(vsSelected);
    // The drop target is highlighted when dropping onto the node, or when it is selected.
    if (Node == DropTargetNode() && (FLastDropMode == dmOnNode || Selected)) return true;
    // Any other selected node shows selection colours only with focus, or in popup mode.
    return Selected && (HasFocusWithHosted() || TreeOptions()->PaintOptions().Contains(toPopupMode));
}

void TCustomLeanStringTree::PaintNodeContent(TCellPaintInfo& PI) {
    // A font change made by OnPaintText is noticed through the canvas font's notification.
    // The old handler is moved aside and back, and the hook refers to it: no copies per cell.
    TFont* CanvasFont = PI.Canvas->Font();
    TNotifyEvent Old = std::move(CanvasFont->OnChange);
    CanvasFont->OnChange = [this, &Old](TObject* Sender) {
        FFontChanged = true;
        if (Old) Old(Sender);
    };
    TScopeExit Restore([CanvasFont, &Old] { CanvasFont->OnChange = std::move(Old); });
    // Normal text is painted only if non-empty, while static text is still tried after it.
    const String Text = NodeText(PI.Node, PI.Column);
    if (!Text.empty()) {
        PrepareTextColors(PI);
        PaintNormalText(PI, Text);
    }
    // These conditions match MeasureStaticText, so static text is painted only where room was
    // measured for it.
    if (Alignment() != taCenter && !PI.Node->States.Contains(vsMultiline) &&
        StringOptions().Contains(toShowStaticText)) {
        String Static;
        QueryText(PI.Node, PI.Column, ttStatic, Static);
        if (!Static.empty()) PaintStaticText(PI, Static);
    }
}

void TCustomLeanStringTree::PaintNormalText(TCellPaintInfo& PI, const String& Text) {
    TCanvas* C = PI.Canvas;
    TRect R = PI.ContentRect;
    InflateRect(R, -TextMargin(), 0);
    C->SetTextFlags(0);
    const bool Disabled = PI.Node->States.Contains(vsDisabled) || !Enabled();
    Cardinal Format = DT_NOPREFIX;
    String Shown = Text;
    // For multiline text the height is taken in the tree's font, then the prepared font is
    // restored and OnPaintText runs again on it.
    if (PI.Node->States.Contains(vsMultiline)) {
        // Measured in the tree's font: the colours and style prepared for the text come back.
        TFont Prepared;
        Prepared.Assign(C->Font());
        C->Font()->Assign(Font());
        const int Height = ComputeNodeHeight(C, PI.Node, PI.Column, Text);
        C->Font()->Assign(&Prepared);
        PreparePaintText(PI.Node, C, PI.Column, ttNormal);
        if (Disabled) C->Font()->SetColor(Colors()->DisabledColor());
        Format |= AlignmentFlag(PI.Alignment) | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS;
        // With a 40-pixel cell and 25-pixel text, Shrink is 15: the top moves down 7 and the
        // bottom up 8.
        if (Height < R.Height()) {
            const int Shrink = R.Height() - Height;
            R.Top += Shrink / 2;
            R.Bottom -= Shrink - Shrink / 2;
        }
    } else {
        // Reset before OnPaintText so the hook in PaintNodeContent can report a font change made
        // by this call.
        FFontChanged = false;
        int Ellipsis = FEllipsisWidth;
        PreparePaintText(PI.Node, C, PI.Column, ttNormal);
        // A changed font makes the cached ellipsis width and node width wrong: 0 is passed on as
        // the ellipsis width, and NodeWidth is remeasured in the new font.
        if (FFontChanged || Ellipsis == 0) {
            Ellipsis = 0;
            PI.NodeWidth = 2 * TextMargin() + MeasureTextExtent(C, PI.Node, PI.Column, Text).cx;
        }
        if (Disabled) C->Font()->SetColor(Colors()->DisabledColor());
        Format |= DT_SINGLELINE | DT_VCENTER;
        if (PI.Column == ColumnNone) {
            Format |= AlignmentFlag(PI.Alignment);
        } else if (R.Width() < PI.NodeWidth - 2 * TextMargin()) {
            Shown = ShortenText(C, PI.Node, PI.Column, Text, R.Width(), Ellipsis);
            // Shortened text is aligned left or right only; centring is not kept.
            Format |= PI.Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
        } else {
            Format |= AlignmentFlag(PI.Alignment);
        }
    }
    // The brush is clear unless the text flags ask for an opaque background, and it is reset to
    // solid after drawing.
    C->Brush()->SetStyle((C->TextFlags() & ETO_OPAQUE) ? bsSolid : bsClear);
    DrawCellText(PI, Shown, R, Format);
    C->Brush()->SetStyle(bsSolid);
}

void TCustomLeanStringTree::DrawCellText(TCellPaintInfo& PI, const String& Text, TRect CellRect,
                                         Cardinal DrawFormat) {
    bool DefaultDraw = true;
    // OnDrawText may draw the text itself and set DefaultDraw to false to skip the default
    // drawing; it gets a copy of the rectangle.
    if (OnDrawText) OnDrawText(this, PI.Canvas, PI.Node, PI.Column, Text, CellRect, DefaultDraw);
    if (DefaultDraw) DrawText(PI.Canvas, Text, CellRect, DrawFormat);
}

void TCustomLeanStringTree::PaintStaticText(TCellPaintInfo& PI, const String& Text) {
    TCanvas* C = PI.Canvas;
    C->Font()->Assign(Font());
    // Static text takes the selection colour only under full-row select.
    if (TreeOptions()->SelectionOptions().Contains(toFullRowSelect) && ShowsSelectionText(PI.Node))
        C->Font()->SetColor(Colors()->SelectionTextColor());
    C->SetTextFlags(0);
    PreparePaintText(PI.Node, C, PI.Column, ttStatic);
    if (PI.Node->States.Contains(vsDisabled) || !Enabled()) C->Font()->SetColor(Colors()->DisabledColor());
    TRect R = PI.ContentRect;
    // Static text is placed beyond the normal text, NodeWidth plus TextMargin from the content
    // edge; right-justified cells move the right edge inward instead.
    if (PI.Alignment == taRightJustify)
        R.Right -= PI.NodeWidth + TextMargin();
    else
        R.Left += PI.NodeWidth + TextMargin();
    C->Brush()->SetStyle((C->TextFlags() & ETO_OPAQUE) ? bsSolid : bsClear);
    DrawText(C, Text, R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | AlignmentFlag(PI.Alignment));
    C->Brush()->SetStyle(bsSolid);
}
