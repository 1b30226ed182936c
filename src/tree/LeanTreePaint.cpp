// Painting the tree: the rows that reach into the area being painted, each composed in a
// one-row bitmap cell by cell (background, selection, focus, lines, button, check box, images,
// content) and copied to the target; the area below the last row; the empty-list message; the
// header strip in the window's frame.

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/Themes.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>
#include <cmath>

namespace {

// Key colour of the button bitmaps: their pixels of this colour are made transparent through
// SetTransparentColor, so only the drawn shape reaches the row.
constexpr TColor ButtonMask = RGB(255, 0, 255);

// A null list gives 0 by 0, so callers can place images without a null check.
TSize ImagesSize(TCustomImageList* List) {
    return List ? TSize{List->Width(), List->Height()} : TSize{0, 0};
}

// The node whose row holds tree position Y, found by descending through the subtrees' heights:
// the cost follows the tree's depth and breadth, not the position.
PLeanNode NodeAtPosition(TBaseLeanTree& Tree, long long Y, int& NodeTop) {
    // A filtered node counts as a row only while toShowFilteredNodes is set, matching what the
    // paint loop walks with GetNextVisible.
    const bool ShowFiltered = Tree.TreeOptions()->PaintOptions().Contains(toShowFilteredNodes);
    PLeanNode Parent = Tree.RootNode();
    long long Top = 0;
    for (;;) {
        bool Descended = false;
        // Each shown child covers its whole subtree's height when expanded and only its own row
        // when collapsed. Example: A collapsed at 20, then B expanded with TotalHeight 60 and one
        // child of 20 first; for Y 50, A ends at 20, B covers 20 to 80, B's own row ends at 40, so
        // the walk steps into B at Top 40 and returns that child with NodeTop 40.
        for (PLeanNode Run = Parent->FirstChild; Run; Run = Run->NextSibling) {
            if (!Run->States.Contains(vsVisible) || (!ShowFiltered && Run->States.Contains(vsFiltered)))
                continue;
            const long long Height = Run->States.Contains(vsExpanded) ? Run->TotalHeight : Run->NodeHeight;
            if (Y < Top + Height) {
                if (Y < Top + Run->NodeHeight) {
                    NodeTop = static_cast<int>(Top);
                    return Run;
                }
                // Y lies among this node's descendants: skip its own row and search its children
                // from there.
                Top += Run->NodeHeight;
                Parent = Run;
                Descended = true;
                break;
            }
            Top += Height;
        }
        // No shown child covers Y, which means Y is past the last row: the caller then paints only
        // the area below the rows.
        if (!Descended) return nullptr;
    }
}

} // namespace

// ---- Look properties ------------------------------------------------------------------------------

void TBaseLeanTree::SetButtonStyle(TLTButtonStyle Value) {
    // The look setters share one pattern: an unchanged value does nothing, and a new one rebuilds
    // whatever depends on it before the repaint.
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    // Style and fill mode shape only the button bitmaps; the line pattern is kept.
    BuildButtonAndLineImages(true, false);
    Invalidate();
}

void TBaseLeanTree::SetButtonFillMode(TLTButtonFillMode Value) {
    if (FButtonFillMode == Value) return;
    FButtonFillMode = Value;
    BuildButtonAndLineImages(true, false);
    Invalidate();
}

void TBaseLeanTree::SetLineStyle(TLTLineStyle Value) {
    if (FLineStyle == Value) return;
    FLineStyle = Value;
    // The style changes only the line pattern, which is rebuilt from the style or from the custom
    // pattern handler.
    BuildButtonAndLineImages(false, true);
    Invalidate();
}

void TBaseLeanTree::SetLineMode(TLTLineMode Value) {
    if (FLineMode == Value) return;
    // The mode is read only while painting, so there is nothing to rebuild.
    FLineMode = Value;
    Invalidate();
}

void TBaseLeanTree::SetNodeAlignment(TLTNodeAlignment Value) {
    if (FNodeAlignment == Value) return;
    FNodeAlignment = Value;
    Invalidate();
}

void TBaseLeanTree::SetSelectionCurveRadius(Cardinal Value) {
    if (FSelectionCurveRadius == Value) return;
    FSelectionCurveRadius = Value;
    Invalidate();
}

void TBaseLeanTree::SetCheckImageKind(TCheckImageKind Value) {
    if (FCheckImageKind == Value) return;
    FCheckImageKind = Value;
    Invalidate();
}

void TBaseLeanTree::SetCustomCheckImages(TCustomImageList* Value) {
    if (FCustomCheckImages == Value) return;
    // LinkImageList swaps the list together with its change link; the repaint is needed only when
    // custom images are the ones in use.
    LinkImageList(FCustomCheckImages, Value, FCustomCheckChangeLink.get());
    if (FCheckImageKind == ckCustom) Invalidate();
}

TCustomImageList* TBaseLeanTree::CheckImages() const {
    // The list of the chosen kind, falling back to the custom list when CheckImagesOfKind returns
    // null for that kind.
    TCustomImageList* Kind = CheckImagesOfKind(FCheckImageKind);
    return Kind ? Kind : FCustomCheckImages;
}

void TBaseLeanTree::SetEmptyListMessage(const String& Value) {
    if (FEmptyListMessage == Value) return;
    FEmptyListMessage = Value;
    Invalidate();
}

void TBaseLeanTree::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

// ---- The header in the frame ----------------------------------------------------------------------

TRect TBaseLeanTree::NonClientMargins() const {
    // The base class's margins, which the header's height is then added to.
    TRect M = TCustomControl::NonClientMargins();
    // Until the window exists its bars count as hidden: the window shows them as the rows need.
    if (!WindowPrivate()) {
        // A right-to-left scroll bar stands on the left side, so the width comes off the left
        // margin.
        int& Side = UseRightToLeftScrollBar() ? M.Left : M.Right;
        if (ScrollBarAllowed(ScrollBarVert)) Side -= GetSystemMetrics(SM_CXVSCROLL);
        if (ScrollBarAllowed(ScrollBarHorz)) M.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    // A visible header takes the top of the frame, so the client area starts below it.
    if (FHeader && Header()->Options().Contains(hoVisible)) M.Top += Header()->Height();
    return M;
}

TRect TBaseLeanTree::HeaderRect() const {
    // Const to callers, yet it refreshes the cached FHeaderRect first, so each call reflects the
    // current bar visibility and header height.
    auto* Self = const_cast<TBaseLeanTree*>(this);
    Self->RecalcHeaderRect();
    return FHeaderRect;
}

void TBaseLeanTree::RecalcHeaderRect() {
    // Starts from the base margins, which do not include the header; otherwise the header's height
    // would be counted twice.
    TRect Frame = TCustomControl::NonClientMargins();
    // The header spans the vertical scroll bar's column too: the bar starts below it.
    if (FVertBar.Visible) {
        int& Side = UseRightToLeftScrollBar() ? Frame.Left : Frame.Right;
        // Clamped at 0 so that a frame narrower than the bar cannot give a negative margin.
        Side = std::max(0, Side - GetSystemMetrics(SM_CXVSCROLL));
    }
    const int Top = Frame.Top;
    const int HeaderHeight = Header()->Options().Contains(hoVisible) ? Header()->Height() : 0;
    // The header starts at the top margin; its height is 0 when it is hidden, so an empty
    // rectangle is returned.
    FHeaderRect = {Frame.Left, Top, Width() - Frame.Right, Top + HeaderHeight};
}

void TBaseLeanTree::HeaderLayoutChanged() {
    // Before the window exists nothing is done; the frame is measured when the window is created.
    if (HandleAllocated()) NonClientChanged();
}

// Requests made before the window exists are dropped. The second argument is set only when the
// control is not opaque.
void TBaseLeanTree::Invalidate() {
    // A pass paints rows, header and frame; the bars are painted again only when their values
    // change (SetWindowScrollBar always asks for it), not on every pass.
    if (HandleAllocated()) InvalidateAllButScrollBars(WindowHandle(), !ControlStyle().Contains(csOpaque));
}

void TBaseLeanTree::InvalidateHeader() {
    // The frame is painted with the window.
    if (HandleAllocated()) Invalidate();
}

// The base class paints the frame first; the header, the border and the themed edge then go on top
// through a canvas that covers the whole window, frame included.
void TBaseLeanTree::WMNCPaint(TMessage& Message) {
    TCustomControl::WMNCPaint(Message);
    if (!HandleAllocated()) return;
    const bool Shown = Header()->Options().Contains(hoVisible);
    TCreateParams Params;
    StyleParams(Params);
    // Themed, the sunken client edge is the theme's box; the classic look keeps its edge.
    const bool ThemedEdge = FStates.Contains(tsUseThemes) && (Params.ExStyle & WS_EX_CLIENTEDGE);
    // With no header, no border, no bevel and no themed edge there is nothing of this class's own
    // to draw.
    if (!Shown && BorderWidth() == 0 && BevelKind() == bkNone && !ThemedEdge) return;
    // The window canvas is made on first use and kept for later frame paints.
    if (!FHeaderCanvas) {
        FHeaderCanvas = std::make_unique<TWindowCanvas>();
        FHeaderCanvas->SetControl(this);
    }
    // Its device handle is released on every exit, so none is held between paints.
    TScopeExit Release([this] { FHeaderCanvas->FreeHandle(); });
    // The header is scrolled by the same horizontal offset as the rows, so its columns line up
    // with the cells.
    if (Shown) Header()->PaintHeader(FHeaderCanvas.get(), HeaderRect(), FEffectiveOffsetX);
    PaintBorder(FHeaderCanvas.get());
    if (ThemedEdge) PaintThemedEdge(FHeaderCanvas.get());
}

void TBaseLeanTree::PaintThemedEdge(TCanvas* Canvas) {
    // The edit box part of the theme provides the look of a sunken edge.
    const HTHEME Theme = OpenThemeData(Handle(), u"EDIT");
    if (!Theme) return;
    TScopeExit Close([Theme] { CloseThemeData(Theme); });
    const TRect Outer{0, 0, Width(), Height()};
    TRect Inner = Outer;
    InflateRect(Inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    // The box is drawn band by band, so that only the edge's ring takes it.
    const TRect Bands[] = {{Outer.Left, Outer.Top, Outer.Right, Inner.Top},
                           {Outer.Left, Inner.Bottom, Outer.Right, Outer.Bottom},
                           {Outer.Left, Inner.Top, Inner.Left, Inner.Bottom},
                           {Inner.Right, Inner.Top, Outer.Right, Inner.Bottom}};
    // A disabled tree shows its edge in the theme's disabled state.
    const int State = Enabled() ? ETS_NORMAL : ETS_DISABLED;
    for (const TRect& Band : Bands)
        if (!Band.IsEmpty()) DrawThemeBackground(Theme, Canvas, EP_EDITTEXT, State, Outer, &Band);
}

// The values are negative so that InflateRect in PaintBorder pulls the rectangle inward past the
// frame the window draws itself: a plain border gives -1, a client edge -2, and both together -3.
TSize TBaseLeanTree::BorderExtents() const {
    TCreateParams Params;
    StyleParams(Params);
    TSize Size{0, 0};
    if (Params.Style & WS_BORDER) Size = {Size.cx - 1, Size.cy - 1};
    if (Params.ExStyle & WS_EX_CLIENTEDGE) Size = {Size.cx - 2, Size.cy - 2};
    return Size;
}

// Example: a 100 by 50 window with a client edge and BorderWidth 3 gives Outer 2,2,98,48 and Inner
// 5,5,95,45, and the four bands fill a ring 3 pixels wide.
void TBaseLeanTree::PaintBorder(TCanvas* Canvas) {
    if (BevelKind() == bkNone && BorderWidth() == 0) return;
    const TSize Extents = BorderExtents();
    TRect Outer{0, 0, Width(), Height()};
    InflateRect(Outer, Extents.cx, Extents.cy);
    DrawBevel(Canvas, Outer);
    if (BorderWidth() == 0) return;
    TRect Inner = Outer;
    InflateRect(Inner, -BorderWidth(), -BorderWidth());
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FColors->BorderColor());
    // The ring alone: four bands around the inner rectangle.
    Canvas->FillRect(TRect{Outer.Left, Outer.Top, Outer.Right, Inner.Top});
    Canvas->FillRect(TRect{Outer.Left, Inner.Bottom, Outer.Right, Outer.Bottom});
    Canvas->FillRect(TRect{Outer.Left, Inner.Top, Inner.Left, Inner.Bottom});
    Canvas->FillRect(TRect{Inner.Right, Inner.Top, Outer.Right, Inner.Bottom});
}

// Border bits are set only in CreateParams, so an existing window has to be recreated to change
// them.
void TBaseLeanTree::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TBaseLeanTree::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // The options are made at their first use, by the final class: until then the defaults hold
    // (with toFullRepaintOnResize).
    if (!FOptions || FOptions->MiscOptions().Contains(toFullRepaintOnResize))
        Params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
    else
        Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
    // The window's own scroll bars, as far as the options allow them.
    Params.Style &= ~(WS_HSCROLL | WS_VSCROLL);
    if (ScrollBarAllowed(ScrollBarHorz)) Params.Style |= WS_HSCROLL;
    if (ScrollBarAllowed(ScrollBarVert)) Params.Style |= WS_VSCROLL;
    // Both border bits are cleared first so that switching between the 3-D look and the plain look
    // never leaves the other style's bit set.
    Params.Style &= ~WS_BORDER;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // A single border is a sunken edge in the 3-D look, a plain line without it.
    if (FBorderStyle == Controls::bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

// The 3-D setting decides between a client edge and a plain border, and that is fixed when the
// window is created: only a single-border window needs recreating.
void TBaseLeanTree::CMCtl3DChanged(TMessage& Message) {
    TCustomControl::CMCtl3DChanged(Message);
    if (FBorderStyle == Controls::bsSingle && HandleAllocated()) RecreateWnd();
}

// Returning nonzero reports the background as erased, so the system does not fill it before the
// rows are painted over it.
void TBaseLeanTree::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    // Every pixel is painted by the rows and the area below them.
    Message.Result = 1;
}

void TBaseLeanTree::MainColumnSwitched() {
    // An edit of the old main column cannot go on.
    CancelCellEdit();
    // The tree's object names its items by the main column.
    if (FAccessibleItem && HandleAllocated())
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
    // Lines, buttons, check boxes and the indent are painted only in the main column, so every row
    // changes.
    Invalidate();
}

void TBaseLeanTree::DoColumnResize(TColumnIndex Column) {
    // Widths set while the tree loads or before its window exists are no resize of a shown
    // column: nothing is repainted, and the program is not told.
    if (Header()->States().Contains(hsLoading) || ComponentState().Contains(csLoading) || !HandleAllocated())
        return;
    // A row of wrapped text is as high as its text in the column's width: it is measured
    // again. Only measured heights change, so without them nothing is walked.
    if (TreeOptions()->MiscOptions().Contains(toVariableNodeHeight))
        for (PLeanNode Run = GetFirstInitialized(); Run; Run = GetNextInitialized(Run))
            if (Run->States.Contains(vsMultiline)) Run->States.Exclude(vsHeightMeasured);
    // The horizontal range follows the columns' widths.
    UpdateHorizontalScrollBar(false);
    TLeanTreeColumn* Resized =
        Header()->Columns()->IsValidColumn(Column) ? Header()->Columns()->Items(Column) : nullptr;
    if (Resized) {
        // The cells from the column on move; the ones before it stay. Right to left, narrow
        // columns keep their right edges: the ones left of the column's right edge move.
        TRect R = ClientRect();
        // Example: bounds 200 to 350 in a client area 0 to 500 invalidate 200 to 500 when reading
        // left to right, and 0 to 350 when right to left.
        int Left = 0, Right = 0;
        Header()->ColumnBounds(Column, Left, Right);
        if (UseRightToLeftAlignment())
            R.Right = std::min(R.Right, Right);
        else
            R.Left = std::max(R.Left, Left);
        InvalidateRect(WindowHandle(), &R, false);
        Header()->Invalidate(Resized, true);
    } else {
        // An index that names no column repaints everything.
        Invalidate();
    }
    // While the user drags the width the rows follow at once.
    if (Header()->States().Contains(hsColumnWidthTracking) && !Header()->States().Contains(hsResizing))
        UpdateWindow(WindowHandle());
    if (OnColumnResize) OnColumnResize(Header(), Column);
    // An open editor stays over its cell.
    if (FStates.Contains(tsEditing)) PlaceEditor();
}

// ---- Button bitmaps and the line pattern ----------------------------------------------------------

void TBaseLeanTree::BuildButtonAndLineImages(bool NeedButtons, bool NeedLines) {
    // Drawn with the theme, the buttons are the theme's glyphs at the theme's size.
    HTHEME Theme =
        FStates.Contains(tsUseThemes) ? OpenThemeData(HandleAllocated() ? Handle() : 0, u"TREEVIEW") : 0;
    // Filled by GetThemePartSize; if the call fails the theme is dropped and the drawn buttons are
    // used instead.
    TSize ThemedSize;
    if (Theme && !GetThemePartSize(Theme, nullptr, TVP_GLYPH, GLPS_CLOSED, nullptr, TS_TRUE, ThemedSize)) {
        CloseThemeData(Theme);
        Theme = 0;
    }
    // Closes whatever theme is still open on every exit; after a failed size query Theme is 0 and
    // nothing is closed.
    TScopeExit CloseTheme([&] {
        if (Theme) CloseThemeData(Theme);
    });
    if (NeedButtons && Theme) {
        const bool Explorer = FStates.Contains(tsUseExplorerTheme);
        // The explorer look's glyphs are drawn on the tree's own background, not keyed out.
        TColor Back = ButtonMask;
        if (Explorer) {
            Back = Color();
            // The glyph's background follows the main column's own colour unless that column takes
            // the tree's colour.
            if (Header()->IsValidColumn(Header()->MainColumn())) {
                TLeanTreeColumn* Main = Header()->Columns()->Items(Header()->MainColumn());
                if (!Main->Options().Contains(coParentColor)) Back = Main->Color();
            }
        }
        // Each glyph is drawn onto a fill of Back, and Back is then made the transparent colour,
        // so only the glyph reaches the row.
        auto Make = [&](int Part, int State) {
            auto B = std::make_unique<TBitmap>(ThemedSize.cx, ThemedSize.cy);
            B->Canvas()->Brush()->SetColor(Back);
            B->Canvas()->FillRect(Rect(0, 0, ThemedSize.cx, ThemedSize.cy));
            DrawThemeBackground(Theme, B->Canvas(), Part, State, Rect(0, 0, ThemedSize.cx, ThemedSize.cy));
            B->SetTransparentColor(Back);
            B->SetTransparent(true);
            return B;
        };
        FPlusBM = Make(TVP_GLYPH, GLPS_CLOSED);
        FMinusBM = Make(TVP_GLYPH, GLPS_OPENED);
        // Only the explorer look has hot glyphs of its own; otherwise the hot bitmaps are copies,
        // so DrawExpandButton always finds all four.
        if (Explorer) {
            FHotPlusBM = Make(TVP_HOTGLYPH, HGLPS_CLOSED);
            FHotMinusBM = Make(TVP_HOTGLYPH, HGLPS_OPENED);
        } else {
            FHotPlusBM = std::make_unique<TBitmap>();
            FHotPlusBM->Assign(FPlusBM.get());
            FHotMinusBM = std::make_unique<TBitmap>();
            FHotMinusBM->Assign(FMinusBM.get());
        }
    } else if (NeedButtons) {
        // 9 pixels at 96 DPI, grown with the screen and kept odd, so that the plus has a middle;
        // its strokes and margins grow with it.
        const int Size = ScaleFromDesign(9) | 1;
        // The stroke grows one pixel for every nine pixels of button size: 1 at sizes 9 to 17, 2
        // from 18 upward.
        const int Stroke = std::max(1, Size / 9), Margin = ScaleFromDesign(2);
        // Mid is the stroke's first pixel row, chosen so that the stroke straddles the middle:
        // size 9 with stroke 1 gives 4, the middle of 0 to 8; size 19 with stroke 2 gives 8,
        // covering rows 8 and 9.
        const int Mid = Size / 2 - Stroke / 2;
        auto Make = [&](bool Plus) {
            auto B = std::make_unique<TBitmap>(Size, Size);
            TCanvas* C = B->Canvas();
            C->Brush()->SetColor(ButtonMask);
            C->FillRect(Rect(0, 0, Size, Size));
            // The plus and minus strokes take the font's colour.
            const TColor Ink = Font()->Color();
            if (FButtonStyle == bsTriangle) {
                C->Brush()->SetColor(clBlack);
                C->Pen()->SetColor(clBlack);
                // Designed on 9 pixels: points 0 to 8.
                const auto At = [&](int X, int Y) { return TPoint{X * (Size - 1) / 8, Y * (Size - 1) / 8}; };
                // The closed node's triangle points right and the open node's points down.
                if (Plus)
                    C->Polygon(std::vector<TPoint>{At(2, 0), At(6, 4), At(2, 8)});
                else
                    C->Polygon(std::vector<TPoint>{At(0, 2), At(8, 2), At(4, 6)});
            } else {
                // This colour fills only the inside of the box; fmTransparent fills it with the
                // key colour, so the inside shows the row beneath.
                switch (FButtonFillMode) {
                case fmTreeColor:
                    C->Brush()->SetColor(Color());
                    break;
                case fmWindowColor:
                    C->Brush()->SetColor(clWindow);
                    break;
                case fmShaded:
                    C->Brush()->SetColor(clBtnFace);
                    break;
                case fmTransparent:
                    C->Brush()->SetColor(ButtonMask);
                    break;
                }
                // The box's frame uses the tree-line colour, so the button matches the lines that
                // meet it.
                C->Pen()->SetColor(FColors->TreeLineColor());
                C->Rectangle(0, 0, Size, Size);
                C->Brush()->SetColor(Ink);
                // The minus bar; for the plus, the vertical bar of the same stroke crosses it at
                // the middle.
                C->FillRect(Rect(Margin, Mid, Size - Margin, Mid + Stroke));
                if (Plus) C->FillRect(Rect(Mid, Margin, Mid + Stroke, Size - Margin));
            }
            B->SetTransparentColor(ButtonMask);
            B->SetTransparent(true);
            return B;
        };
        FPlusBM = Make(true);
        FMinusBM = Make(false);
        FHotPlusBM = std::make_unique<TBitmap>();
        FHotPlusBM->Assign(FPlusBM.get());
        FHotMinusBM = std::make_unique<TBitmap>();
        FHotMinusBM->Assign(FMinusBM.get());
    }
    if (NeedLines) {
        // 8 rows of pattern bits: a 0 bit takes the line colour, a 1 bit the background.
        Word Rows[8];
        for (int I = 0; I < 8; ++I)
            Rows[I] = FLineStyle == lsSolid ? 0 : (I % 2 == 0 ? 0x55 : 0xAA);
        if (FLineStyle == lsCustomStyle) {
            // The handler gets a pointer to the defaults and may point it at its own eight rows;
            // they are copied only when it does, and a null pointer keeps the defaults.
            const void* Bits = Rows;
            DoGetLineStyle(Bits);
            if (Bits && Bits != Rows) std::copy_n(static_cast<const Word*>(Bits), 8, Rows);
        }
        // An 8 by 8 one-bit bitmap: only the low byte of each Word row is stored, as the first
        // byte of its scan line.
        FDottedBrush = std::make_unique<TBitmap>(8, 8);
        FDottedBrush->SetPixelFormat(pf1bit);
        for (int Y = 0; Y < 8; ++Y) {
            auto* Line = static_cast<Byte*>(FDottedBrush->ScanLine(Y));
            Line[0] = static_cast<Byte>(Rows[Y] & 0xFF);
        }
        // The rows are cached as plain bytes, which LinePatternRows returns while painting.
        for (int Y = 0; Y < 8; ++Y)
            FDottedRows[Y] = *static_cast<const Byte*>(FDottedBrush->ScanLine(Y));
    }
}

// ---- Geometry of a row ----------------------------------------------------------------------------

void TBaseLeanTree::ComputeNodeAlignment(PLeanNode Node, int RowHeight, bool HasImage, bool HasStateImage,
                                         int& VAlign, int& ButtonY) {
    // Before the bitmaps are built, the 9-pixel design size stands in.
    const int ButtonHeight = FPlusBM ? FPlusBM->Height() : 9;
    switch (FNodeAlignment) {
    case naFromBottom:
        // For naFromTop and naFromBottom, Align is a distance in pixels from that edge; for
        // naProportional it is a percentage.
        VAlign = RowHeight - Node->Align;
        break;
    case naFromTop:
        VAlign = Node->Align;
        break;
    case naProportional: {
        int ImageHeight = 0;
        if (HasImage)
            ImageHeight = ImageListExtent(Node).cy;
        else if (HasStateImage && StateImages())
            ImageHeight = StateImages()->Height();
        else if (TreeOptions()->PaintOptions().Contains(toShowButtons))
            ImageHeight = ButtonHeight;
        // Example: a row of 40 with a 16-pixel image and Align 50 gives MulDiv(24, 50, 100) + 8 =
        // 20; without any image, MulDiv(40, 50, 100) = 20. With Align 0, the image's top meets the
        // row's top.
        VAlign = ImageHeight > 0 ? MulDiv(RowHeight - ImageHeight, Node->Align, 100) + ImageHeight / 2
                                 : MulDiv(RowHeight, Node->Align, 100);
        break;
    }
    }
    // Puts the button's middle pixel one row above VAlign, where the horizontal tree line is
    // drawn: VAlign 20 with height 9 gives 15, whose middle pixel is 19.
    ButtonY = VAlign - (ButtonHeight + 1) / 2;
}

void TBaseLeanTree::ShiftByIndent(TCellPaintInfo& PI, int Levels) {
    // Positions shifted past the extent's end stay there.
    const long long Shift = PI.BidiMode != bdLeftToRight ? -IndentOf(Levels) : IndentOf(Levels);
    auto Shifted = [Shift](int& X) {
        X = static_cast<int>(std::clamp<long long>(X + Shift, -MaxExtent, MaxExtent));
    };
    // Only the leading edge moves; the content's far edge stays at the cell's edge.
    Shifted(PI.BidiMode != bdLeftToRight ? PI.ContentRect.Right : PI.ContentRect.Left);
    // The images were already placed from the unshifted edge, so they move by the same amount.
    for (TCellImageInfo& I : PI.ImageInfo)
        Shifted(I.XPos);
}

bool TBaseLeanTree::HasShownLaterSibling(PLeanNode Node) {
    // Hidden siblings are skipped, so the last shown sibling ends its vertical line.
    for (PLeanNode Run = Node->NextSibling; Run; Run = Run->NextSibling)
        if (IsEffectivelyVisible(Run)) return true;
    return false;
}

bool TBaseLeanTree::HasShownEarlierSibling(PLeanNode Node) {
    for (PLeanNode Run = Node->PrevSibling; Run; Run = Run->PrevSibling)
        if (IsEffectivelyVisible(Run)) return true;
    return false;
}

bool TBaseLeanTree::IsFirstShownChild(PLeanNode Parent, PLeanNode Node) {
    // Returns false when no child of Parent is shown.
    for (PLeanNode Run = Parent->FirstChild; Run; Run = Run->NextSibling)
        if (IsEffectivelyVisible(Run)) return Run == Node;
    return false;
}

bool TBaseLeanTree::IsLastShownChild(PLeanNode Parent, PLeanNode Node) {
    for (PLeanNode Run = Parent->LastChild; Run; Run = Run->PrevSibling)
        if (IsEffectivelyVisible(Run)) return Run == Node;
    return false;
}

bool TBaseLeanTree::ShowsTreeLines() const {
    const auto& Paint = TreeOptions()->PaintOptions();
    // toHideTreeLinesIfThemed suppresses the lines only while themes are in use.
    return Paint.Contains(toShowTreeLines) &&
           !(Paint.Contains(toHideTreeLinesIfThemed) && FStates.Contains(tsUseThemes));
}

int TBaseLeanTree::BuildLineImage(PLeanNode Node, TLineImage& LineImage) {
    const auto& Paint = TreeOptions()->PaintOptions();
    // One entry per level: one for each ancestor below the root, plus one for the root column with
    // toShowRoot. Example: a node whose parent is top-level gets 2 entries with toShowRoot and 1
    // without; a top-level node without toShowRoot gets none.
    int X = Paint.Contains(toShowRoot) ? 1 : 0;
    int SelectionLevel = 0;
    for (PLeanNode Run = Node->Parent; Run != RootNode(); Run = Run->Parent) {
        ++X;
        // Counts selected ancestors; the caller adds the node's own selection.
        if (Run->States.Contains(vsSelected)) ++SelectionLevel;
    }
    // The entries exist even when no lines are drawn, because the paint loop takes the indent
    // depth from the size.
    LineImage.assign(static_cast<std::size_t>(X), ltNone);
    if (!ShowsTreeLines() || X == 0) return SelectionLevel;
    FillLineImage(Node, LineImage);
    // The explorer look puts its glyph where a parent's own line would run.
    if (FStates.Contains(tsUseExplorerTheme) && Node->States.Contains(vsHasChildren))
        LineImage.back() = ltNone;
    return SelectionLevel;
}

void TBaseLeanTree::FillLineImage(PLeanNode Node, TLineImage& LineImage) {
    const auto& Paint = TreeOptions()->PaintOptions();
    // Children above their parent reverse the direction of the lines; otherwise the usual layout
    // is built further down.
    const bool TopLevel = Node->Parent == RootNode();
    if (Paint.Contains(toChildrenAbove)) {
        const bool Later = HasShownLaterSibling(Node);
        // The node's own entry branches upward when an earlier sibling is shown, and its vertical
        // part continues downward unless it is a top-level node with no later sibling.
        if (HasShownEarlierSibling(Node))
            LineImage.back() = !TopLevel || Later ? ltTopDownRight : ltTopRight;
        else
            LineImage.back() = !TopLevel || Later ? ltBottomRight : ltRight;
        std::size_t Entry = LineImage.size() - 1;
        // Each outer column carries a through line where that ancestor has an earlier shown
        // sibling; Entry > 0 keeps the index in range.
        for (PLeanNode Run = Node->Parent; Run != RootNode() && Entry > 0; Run = Run->Parent)
            LineImage[--Entry] = HasShownEarlierSibling(Run) ? ltTopDown : ltNone;
        return;
    }
    std::size_t Entry = LineImage.size() - 1;
    if (!TopLevel) {
        // The node's own column is a tee while shown siblings follow, and a corner when it is the
        // last.
        LineImage[Entry] = HasShownLaterSibling(Node) ? ltTopDownRight : ltTopRight;
        // The loop stops at the top-level ancestor, whose column is entry 0 and is set by the
        // toShowRoot block; outer columns carry a through line while that ancestor's later
        // siblings are still to come.
        for (PLeanNode Run = Node->Parent; Run->Parent != RootNode() && Entry > 0; Run = Run->Parent)
            LineImage[--Entry] = HasShownLaterSibling(Run) ? ltTopDown : ltNone;
    }
    if (Paint.Contains(toShowRoot)) {
        PLeanNode Top = Node;
        while (Top->Parent != RootNode())
            Top = Top->Parent;
        if (Top == Node) {
            const bool First = IsFirstShownChild(RootNode(), Node), Last = IsLastShownChild(RootNode(), Node);
            // A sole top-level node gets only a stub, the last one a corner from above, the first
            // one a corner going down, and any other a tee.
            LineImage[0] = First && Last ? ltRight
                           : Last        ? ltTopRight
                           : First       ? ltBottomRight
                                         : ltTopDownRight;
        } else {
            // Below a top-level ancestor, the root column continues while a later top-level
            // sibling is shown.
            LineImage[0] = HasShownLaterSibling(Top) ? ltTopDown : ltNone;
        }
    }
}

// ---- Lines ----------------------------------------------------------------------------------------

const Byte* TBaseLeanTree::LinePatternRows() const {
    // Used before the pattern is built; the solid style needs no bitmap at all.
    static const Byte Dotted[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, Solid[8] = {};
    if (FLineStyle == lsSolid) return Solid;
    return FDottedBrush ? FDottedRows : Dotted;
}

// The pattern is anchored to the tree, so that the dots join across rows and cells.
void TBaseLeanTree::DrawHorzLinePixels(TCellPaintInfo& PI, int Left, int Top, int Right) {
    // The endpoints are inclusive and may come in either order.
    if (Left > Right) std::swap(Left, Right);
    TCanvas* C = PI.Canvas;
    // The horizontal pattern phase starts at 0 and the vertical phase at the row's tree position;
    // the pixels take the font's colour, which callers set to the line or grid colour first.
    C->SetPatternPixels(TRect{Left, Top, Right + 1, Top + 1}, LinePatternRows(), TPoint{0, PI.BrushOrigin.Y},
                        C->Font()->Color());
}

void TBaseLeanTree::DrawVertLinePixels(TCellPaintInfo& PI, int Top, int Left, int Bottom) {
    if (Top > Bottom) std::swap(Top, Bottom);
    TCanvas* C = PI.Canvas;
    C->SetPatternPixels(TRect{Left, Top, Left + 1, Bottom + 1}, LinePatternRows(),
                        TPoint{0, PI.BrushOrigin.Y}, C->Font()->Color());
}

void TBaseLeanTree::DrawTreeLineSegment(TCellPaintInfo& PI, int X, int Y, int H, int VAlign,
                                        TLTLineType Style) {
    // X is the level's left edge, Y the row's top, H the height the lines span, and VAlign the
    // horizontal line's offset in the row.
    const int IndentPx = static_cast<int>(Indent());
    // An odd indent has no middle: the vertical line stands Half pixels from the level's left
    // edge as shown, read from either side.
    const int Rounded = static_cast<int>(Round(IndentPx / 2.0));
    const int Half = PI.Canvas->Mirrored() ? IndentPx - Rounded : Rounded;
    // The horizontal part runs from the vertical line through X + Indent inclusive, the next
    // level's first pixel, so it meets the button or the next level's line.
    const int HStart = X + Half, HEnd = X + IndentPx;
    const int Mid = Y + VAlign;
    const int Bottom = Y + H - 1;
    switch (Style) {
    case ltBottomRight:
        // ltBottomRight starts the vertical line at the horizontal one and runs it down to the
        // row's last pixel row.
        DrawVertLinePixels(PI, Mid, X + Half, Bottom);
        DrawHorzLinePixels(PI, HStart, Mid, HEnd);
        break;
    case ltTopDown:
        DrawVertLinePixels(PI, Y, X + Half, Bottom);
        break;
    case ltTopDownRight:
        DrawVertLinePixels(PI, Y, X + Half, Bottom);
        DrawHorzLinePixels(PI, HStart, Mid, HEnd);
        break;
    case ltRight:
        DrawHorzLinePixels(PI, HStart, Mid, HEnd);
        break;
    case ltTopRight:
        // A corner: the vertical line comes down only as far as the horizontal one.
        DrawVertLinePixels(PI, Y, X + Half, Mid);
        DrawHorzLinePixels(PI, HStart, Mid, HEnd);
        break;
    case ltLeft:
        // ltLeft and ltLeftBottom are the band edges: a line at the level's own left edge, with
        // ltLeftBottom also closing the band along the row's last pixel row.
        DrawVertLinePixels(PI, Y, X, Bottom);
        break;
    case ltLeftBottom:
        DrawVertLinePixels(PI, Y, X, Bottom);
        DrawHorzLinePixels(PI, X, Bottom, X + IndentPx);
        break;
    case ltNone:
        break;
    }
}

void TBaseLeanTree::DrawNodeLines(TCellPaintInfo& PI, int VAlignment, int IndentSize,
                                  const TLineImage& LineImage) {
    const int IndentPx = static_cast<int>(Indent());
    // Read from the right, the lines are those read from the left on the cell mirrored. A
    // level's lines take its pixels and the next level's first: the span mirrored is the cell
    // and one pixel past its right edge.
    const bool RTL = PI.BidiMode != bdLeftToRight;
    const int Across = PI.CellRect.Left + PI.CellRect.Right + 1;
    const TMirroredUpright Mirrored(PI.Canvas, RTL, Across);
    // The levels of a deep row reach past any coordinate: X stops at the extent's end.
    long long X = PI.CellRect.Left;
    auto LevelX = [&X] { return static_cast<int>(std::clamp<long long>(X, -MaxExtent, MaxExtent)); };
    // The event is told where the level starts as shown, and may move it.
    auto BeforeLine = [&](int Level) {
        int PosX = LevelX();
        if (RTL) PosX = MirroredX(PosX + IndentPx, Across);
        DoBeforeDrawTreeLine(PI.Node, Level, PosX);
        return RTL ? MirroredX(PosX, Across) - IndentPx : PosX;
    };
    const bool ShowRoot = TreeOptions()->PaintOptions().Contains(toShowRoot);
    // Levels may be smaller than the line image; with toFixedIndent only the first entry is drawn.
    const int Count = std::min<int>(IndentSize, static_cast<int>(LineImage.size()));
    if (FLineMode == lmNormal) {
        PI.Canvas->Font()->SetColor(FColors->TreeLineColor());
        for (int I = 0; I < Count; ++I) {
            // Levels are numbered from 0 with toShowRoot and from 1 without it, so a level keeps
            // its number whichever way the root column is set.
            const int PosX = BeforeLine(I + (ShowRoot ? 0 : 1));
            // The horizontal line goes one pixel above VAlignment, through the button's middle
            // pixel.
            DrawTreeLineSegment(PI, PosX, PI.CellRect.Top, PI.Node->NodeHeight, VAlignment - 1,
                                LineImage[static_cast<std::size_t>(I)]);
            // The next level starts where this one ends as the event placed it, so a move also
            // shifts every deeper level.
            X = static_cast<long long>(PosX) + IndentPx;
        }
        return;
    }
    // Bands are drawn only in passes that paint grid lines.
    if (!PI.PaintOptions.Contains(poGridLines)) return;
    TLineImage Bands(LineImage.size(), ltNone);
    // An open node's bands stay open down into its children.
    const bool Open = PI.Node->States.Contains(vsExpanded) &&
                      !PI.Node->States.Contains(vsAllChildrenHidden) && PI.Node->ChildCount > 0;
    // Walked from the deepest level outward, so each column can look at the band chosen for the
    // level inside it.
    for (int I = static_cast<int>(LineImage.size()) - 1; I >= 0; --I) {
        const auto U = static_cast<std::size_t>(I);
        if (Open) {
            Bands[U] = ltLeft;
            continue;
        }
        const TLTLineType Next = U + 1 < LineImage.size() ? LineImage[U + 1] : ltNone;
        switch (LineImage[U]) {
        case ltNone:
        case ltTopDown:
            // An outer column closes with the inner band when the inner entry is empty or a
            // corner. Example: [ltNone, ltTopRight] closes both columns with ltLeftBottom, while
            // [ltTopDown, ltTopDownRight] leaves the outer one open with ltLeft.
            Bands[U] = (Next == ltNone || Next == ltTopRight) && U + 1 < Bands.size() ? Bands[U + 1] : ltLeft;
            break;
        case ltLeft:
        case ltLeftBottom:
            Bands[U] = ltNone;
            break;
        default:
            // A column where the node branches off closes its band under this row.
            Bands[U] = ltLeftBottom;
            break;
        }
    }
    PI.Canvas->Font()->SetColor(FColors->GridLineColor());
    for (int I = 0; I < Count; ++I) {
        const int PosX = BeforeLine(I + (ShowRoot ? 0 : 1));
        // One pixel shorter than the row, so a band's bottom edge stays above the row's last pixel
        // row, which the horizontal grid line takes.
        DrawTreeLineSegment(PI, PosX, PI.CellRect.Top, PI.Node->NodeHeight - 1, VAlignment - 1,
                            Bands[static_cast<std::size_t>(I)]);
        X = static_cast<long long>(PosX) + IndentPx;
    }
}

void TBaseLeanTree::DrawExpandButton(TCanvas* Canvas, PLeanNode Node, TColumnIndex, const TRect& R,
                                     int ButtonX, int ButtonY, TBiDiMode BidiMode) {
    // A button shows hot only with hot tracking on, when this is the hot node and the mouse is
    // over its button.
    const bool Hot =
        TreeOptions()->PaintOptions().Contains(toHotTrack) && Node == FCurrentHotNode && FHotNodeButtonHit;
    TBitmap* Bitmap = Node->States.Contains(vsExpanded) ? (Hot ? FHotMinusBM.get() : FMinusBM.get())
                                                        : (Hot ? FHotPlusBM.get() : FPlusBM.get());
    // Without built bitmaps no button is drawn.
    if (!Bitmap) return;
    // Read from the right, the button stands as far from the cell's right edge, upright.
    const TMirroredUpright Mirrored(Canvas, BidiMode != bdLeftToRight, R.Left + R.Right);
    Canvas->Draw(R.Left + ButtonX, R.Top + ButtonY, Bitmap);
}

// ---- Images ---------------------------------------------------------------------------------------

void TBaseLeanTree::PlaceImageAtLeadingEdge(TCustomImageList* Images, TBiDiMode BidiMode, int VAlign,
                                            TRect& R, TCellImageInfo& ImageInfo) {
    // The image goes at the leading edge, and the content's edge moves past it with a 2-pixel gap.
    // Example: left to right with Left 20 and a 16-pixel list, XPos becomes 20 and Left becomes
    // 38.
    const TSize S = ImagesSize(Images);
    if (BidiMode != bdLeftToRight) {
        ImageInfo.XPos = R.Right - S.cx;
        R.Right -= S.cx + 2;
    } else {
        ImageInfo.XPos = R.Left;
        R.Left += S.cx + 2;
    }
    // Centres the image on VAlign: VAlign 20 with a 16-pixel image gives R.Top + 12.
    ImageInfo.YPos = R.Top + VAlign - S.cy / 2;
}

void TBaseLeanTree::FetchCellImage(TCellPaintInfo& PI, TLTImageKind Kind, int InfoIndex,
                                   TCustomImageList* DefaultImages) {
    TCellImageInfo& Info = PI.ImageInfo[InfoIndex];
    // Reset first, so a handler that sets nothing leaves no image.
    Info.Index = -1;
    Info.Ghosted = false;
    TCustomImageList* Custom = DoGetImageIndex(PI.Node, Kind, PI.Column, Info.Ghosted, Info.Index);
    Info.Images = Custom ? Custom : DefaultImages;
    // With no list at all the index is forced to -1, which DrawNodeImage and the placement code
    // read as no image.
    if (!Info.Images) Info.Index = -1;
}

TSize TBaseLeanTree::ImageListExtent(PLeanNode) {
    // The node is not consulted here; the size is that of the tree's Images list.
    return ImagesSize(Images());
}

int TBaseLeanTree::CheckImageIndexFor(PLeanNode Node, TCheckType CheckType, TCheckState CheckState,
                                      bool Enabled) {
    bool Hot = false;
    // A given node overrides all three arguments with its own state.
    if (Node) {
        CheckType = Node->CheckType;
        CheckState = Node->CheckState;
        Enabled = !Node->States.Contains(vsDisabled) && this->Enabled();
        Hot = Node == FCurrentHotNode;
    }
    if (CheckType == ctNone) return -1;
    // A tri-state box shares the check box images.
    if (CheckType == ctTriStateCheckBox) CheckType = ctCheckBox;
    const bool Mixed = CheckState == csMixedNormal || CheckState == csMixedPressed;
    const bool Checked = CheckState == csCheckedNormal || CheckState == csCheckedPressed;
    const bool Pressed =
        CheckState == csUncheckedPressed || CheckState == csCheckedPressed || CheckState == csMixedPressed;
    int Base = 0;
    switch (CheckType) {
    case ctCheckBox:
        // Each kind and state has a base index, and the offset picks normal 0, hot 1, pressed 2 or
        // disabled 3, with disabled taking precedence over pressed and pressed over hot. Example:
        // an enabled, pressed, checked box gives 13 + 2 = 15, and a disabled, unchecked radio
        // button gives 1 + 3 = 4.
        Base = Mixed ? 17 : Checked ? 13 : 9;
        break;
    case ctRadioButton:
        Base = Mixed ? 17 : Checked ? 5 : 1;
        break;
    default:
        // Any other type uses 21 onward, except in the mixed state, which is 17 for every type.
        Base = Mixed ? 17 : 21;
        break;
    }
    return Base + (!Enabled ? 3 : Pressed ? 2 : Hot ? 1 : 0);
}

void TBaseLeanTree::DrawCheckImage(TCanvas* Canvas, const TCellImageInfo& ImageInfo, bool) {
    TCustomImageList* List = ImageInfo.Images ? ImageInfo.Images : CheckImages();
    // Drawn with the theme, the system's own check images are the theme's buttons.
    if (FStates.Contains(tsUseThemes) && FCheckImageKind == ckSystemDefault && List == CheckImages() &&
        ImageInfo.Index >= 1 && ImageInfo.Index <= 24) {
        if (const HTHEME Theme = OpenThemeData(HandleAllocated() ? Handle() : 0, u"BUTTON")) {
            TScopeExit Close([&] { CloseThemeData(Theme); });
            // Indexes 1 to 8 map to radio-button states, 9 to 20 to check-box states minus 8, and
            // 21 to 24 to push-button states. Example: 15 gives check-box state 7, and 22 gives
            // PBS_NORMAL + 1.
            const int I = ImageInfo.Index, Kind = (I - 1) % 4;
            const int Part = I <= 8 ? BP_RADIOBUTTON : I <= 20 ? BP_CHECKBOX : BP_PUSHBUTTON;
            const int State = I <= 8 ? I : I <= 20 ? I - 8 : PBS_NORMAL + Kind;
            // The themed part is drawn in a fixed box beside XPos and YPos, whatever the list's
            // image size.
            const TRect R(ImageInfo.XPos - 1, ImageInfo.YPos + 1, ImageInfo.XPos + 16, ImageInfo.YPos + 16);
            // If the theme fails to draw, the code falls through to the list's own image.
            if (DrawThemeBackground(Theme, Canvas, Part, State, R)) {
                // A push button carries the glyph of the shared check images.
                if (Part == BP_PUSHBUTTON && List)
                    List->Draw(Canvas, ImageInfo.XPos - 1, ImageInfo.YPos, 4, dsTransparent, itImage, true);
                return;
            }
        }
    }
    if (List)
        List->Draw(Canvas, ImageInfo.XPos, ImageInfo.YPos, ImageInfo.Index, dsTransparent, itImage, true);
}

void TBaseLeanTree::DrawNodeImage(TCellPaintInfo& PI, int InfoIndex, bool DoOverlay) {
    TCellImageInfo& Info = PI.ImageInfo[InfoIndex];
    // Both the index and the list are needed; FetchCellImage leaves the index at -1 without a
    // list.
    if (Info.Index < 0 || !Info.Images) return;
    const auto& Paint = TreeOptions()->PaintOptions();
    TCellImageInfo& Overlay = PI.ImageInfo[iiOverlay];
    // Reset on every call, so only the normal image, fetched with DoOverlay, gets an overlay; the
    // state image never does.
    Overlay.Index = -1;
    if (DoOverlay) FetchCellImage(PI, ikOverlay, iiOverlay, Images());
    const bool CutNode = PI.Node->States.Contains(vsCutOrCopy) && FStates.Contains(tsCutPending);
    const bool PaintFocused = HasFocusWithHosted() || Paint.Contains(toGhostedIfUnfocused);
    const bool Selected = PI.Node->States.Contains(vsSelected);
    const bool DrawEnabled = !PI.Node->States.Contains(vsDisabled) && Enabled();
    // Blending applies only to enabled nodes in a focused tree (or with toGhostedIfUnfocused), and
    // only for ghosted or cut images or selected ones whose row is not highlighted as a whole.
    const bool Blended = DrawEnabled && PaintFocused && Paint.Contains(toUseBlendedImages) &&
                         (Info.Ghosted || CutNode ||
                          (Selected && !TreeOptions()->SelectionOptions().Contains(toFullRowSelect) &&
                           !TreeOptions()->MiscOptions().Contains(toGridExtensions)));
    // A selected image blends with the highlight; a ghosted or cut one fades into the tree.
    const TColor BlendWith = Selected && !Info.Ghosted ? clDefault : Color();
    if (Blended)
        Info.Images->DrawBlended(PI.Canvas, Info.XPos, Info.YPos, Info.Index, BlendWith);
    else
        Info.Images->Draw(PI.Canvas, Info.XPos, Info.YPos, Info.Index, dsTransparent, itImage, DrawEnabled);
    if (Overlay.Index < 0) return;
    // Overlays 0 to 14 are overlay numbers, merged by the image's own list whichever list the
    // handler named; higher numbers are plain images of the overlay's list drawn on top.
    TCustomImageList* OverList = Overlay.Index < 15 ? Info.Images : Overlay.Images;
    // A negative mapping, meaning an overlay number with no image, draws nothing.
    const int OverImage = Overlay.Index < 15 ? Info.Images->OverlayImage(Overlay.Index) : Overlay.Index;
    if (!OverList || OverImage < 0) return;
    if (Blended)
        OverList->DrawBlended(PI.Canvas, Info.XPos, Info.YPos, OverImage, BlendWith);
    else
        OverList->Draw(PI.Canvas, Info.XPos, Info.YPos, OverImage, dsTransparent, itImage, DrawEnabled);
}

// ---- Backgrounds, selection, focus ----------------------------------------------------------------

void TBaseLeanTree::EraseNodeArea(TCellPaintInfo& PI, bool UseBackground, TRect R, bool IntoBuffer) {
    TPoint Offset{0, 0};
    if (IntoBuffer) {
        // R comes in tree rows; the buffer holds one row starting at its top.
        Offset = TPoint{-FEffectiveOffsetX, R.Top};
        OffsetRect(R, 0, -R.Top);
    }
    TColor Colour = Color();
    TItemEraseAction Action = eaDefault;
    // The handler may change the colour and the action; eaColor only fills, eaDefault also paints
    // the picture or the full-row selection, and any other action leaves the area to the handler.
    DoBeforeItemErase(PI.Canvas, PI.Node, R, Colour, Action);
    TCanvas* C = PI.Canvas;
    if (Action == eaColor) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Colour);
        C->FillRect(R);
    } else if (Action == eaDefault) {
        const auto& Sel = TreeOptions()->SelectionOptions();
        const auto& Paint = TreeOptions()->PaintOptions();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Colour);
        C->FillRect(R);
        if (UseBackground) {
            PaintBackgroundPicture(C, R, Offset);
        } else if (PI.Node->States.Contains(vsSelected) && PI.PaintOptions.Contains(poDrawSelection) &&
                   Sel.Contains(toFullRowSelect) && !Paint.Contains(toUseBlendedSelection)) {
            const bool Active = HasFocusWithHosted() || Paint.Contains(toPopupMode);
            TRect Row = R;
            // The row's last pixel row is left for the horizontal grid line.
            if (Paint.Contains(toShowHorzGridLines)) --Row.Bottom;
            C->Brush()->SetColor(Active ? FColors->FocusedSelectionColor()
                                        : FColors->UnfocusedSelectionColor());
            C->Pen()->SetColor(Active ? FColors->FocusedSelectionBorderColor()
                                      : FColors->UnfocusedSelectionBorderColor());
            C->Pen()->SetStyle(psSolid);
            const int Radius = static_cast<int>(FSelectionCurveRadius);
            // A positive curve radius rounds the corners; 0 gives a plain rectangle.
            if (Radius > 0)
                C->RoundRect(Row, Radius, Radius);
            else
                C->Rectangle(Row);
        }
    }
    // Called whichever action was chosen.
    DoAfterItemErase(PI.Canvas, PI.Node, R);
}

void TBaseLeanTree::PaintCellBackground(TCellPaintInfo& PI, int, int) {
    TCanvas* C = PI.Canvas;
    const auto& Sel = TreeOptions()->SelectionOptions();
    const auto& Paint = TreeOptions()->PaintOptions();
    const bool GridExtensions = TreeOptions()->MiscOptions().Contains(toGridExtensions);
    const bool FullRow = Sel.Contains(toFullRowSelect);
    // Column colour fills the whole cell before the selection; PaintTree has already removed
    // poColumnColor where it must not show.
    if (PI.PaintOptions.Contains(poColumnColor) && Header()->IsValidColumn(PI.Column)) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Header()->Columns()->Items(PI.Column)->Color());
        C->FillRect(PI.CellRect);
    }
    DoBeforeCellPaint(C, PI.Node, PI.Column, cpmPaint, PI.CellRect, PI.ContentRect);

    TRect Inner = PI.ContentRect;
    if (!GridExtensions) {
        // Without grid extensions, the selection covers only the content's width, aligned like the
        // text. Example, centred: a content area 100 wide with NodeWidth 40 gives Left + 30 to
        // Left + 70; content wider than the area leaves it unchanged.
        switch (PI.Alignment) {
        case taLeftJustify:
            Inner.Right = std::min(Inner.Right, Inner.Left + PI.NodeWidth);
            break;
        case taRightJustify:
            Inner.Left = std::max(Inner.Left, Inner.Right - PI.NodeWidth);
            break;
        case taCenter:
            if (PI.NodeWidth < Inner.Width()) {
                const int Start =
                    Inner.Left + static_cast<int>(std::floor((Inner.Width() - PI.NodeWidth) / 2.0));
                Inner.Left = Start;
                Inner.Right = Start + PI.NodeWidth;
            }
            break;
        }
    }
    // Without columns the single cell always counts as the focused column.
    const bool FocusedColumn = PI.Column == FFocusedColumn || !Header()->UseColumns();
    const bool Active = HasFocusWithHosted() || Paint.Contains(toPopupMode);
    if ((FocusedColumn || FullRow) && PI.PaintOptions.Contains(poDrawSelection)) {
        bool Draw = false;
        // The drop target takes precedence over the selection colours.
        if (PI.Node == FDropTargetNode) {
            C->Brush()->SetColor(FColors->DropTargetColor());
            C->Pen()->SetColor(FColors->DropTargetBorderColor());
            // A node the drop would land on shows as the target whether or not it is selected.
            Draw = FLastDropMode == dmOnNode || PI.Node->States.Contains(vsSelected);
            if (!Draw) C->Brush()->SetStyle(bsClear);
        } else if (PI.Node->States.Contains(vsSelected)) {
            C->Brush()->SetColor(Active ? FColors->FocusedSelectionColor()
                                        : FColors->UnfocusedSelectionColor());
            C->Pen()->SetColor(Active ? FColors->FocusedSelectionBorderColor()
                                      : FColors->UnfocusedSelectionBorderColor());
            Draw = true;
        }
        if (Draw) {
            // Full-row selection and grid extensions fill the whole cell instead of the content's
            // width.
            if (GridExtensions || FullRow) Inner = PI.CellRect;
            if (!Inner.IsEmpty()) {
                C->Brush()->SetStyle(bsSolid);
                C->Pen()->SetStyle(psSolid);
                const int Radius = static_cast<int>(FSelectionCurveRadius);
                // The blended selection mixes the brush colour just chosen into the cell with
                // FSelectionBlendFactor.
                if (Paint.Contains(toUseBlendedSelection))
                    AlphaBlendRect(C, Inner, C->Brush()->Color(), FSelectionBlendFactor);
                else if (Radius > 0)
                    C->RoundRect(Inner, Radius, Radius);
                else
                    C->Rectangle(Inner);
            }
        }
    }
    // The focus rectangle is drawn only in the focused column, even with full-row selection, and
    // only while the tree is active.
    if ((FocusedColumn || FullRow) && PI.PaintOptions.Contains(poDrawFocusRect) && Active &&
        PI.Node == FFocusedNode && FocusedColumn) {
        const TRect Focus = GridExtensions ? PI.CellRect : Inner;
        if (!Focus.IsEmpty()) {
            C->Brush()->SetColor(clBlack);
            C->Font()->SetColor(clWhite);
            C->DrawFocusRect(Focus);
        }
    }
}

void TBaseLeanTree::PaintDropMarker(TCanvas* Canvas, PLeanNode, const TRect& R) {
    // Only drops above or below a node show a marker; a drop onto it is shown by
    // PaintCellBackground's target colours.
    if (FLastDropMode != dmAbove && FLastDropMode != dmBelow) return;
    const TPenStyle OldPen = Canvas->Pen()->Style();
    const TColor OldBrush = Canvas->Brush()->Color();
    const TBrushStyle OldBrushStyle = Canvas->Brush()->Style();
    // Pen and brush are restored on exit, so the calling paint loop keeps its settings.
    TScopeExit Restore([&] {
        Canvas->Pen()->SetStyle(OldPen);
        Canvas->Brush()->SetColor(OldBrush);
        Canvas->Brush()->SetStyle(OldBrushStyle);
    });
    Canvas->Pen()->SetStyle(psClear);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FColors->DropMarkColor());
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // Above: a 2-pixel bar along the row's top edge whose ends drop to 6 pixels, pointing into the
    // gap above the row; below: the same shape mirrored at the bottom, reaching up 8 pixels.
    if (FLastDropMode == dmAbove)
        Canvas->Polygon(
            {{L + 2, T}, {Rt - 2, T}, {Rt - 2, T + 6}, {Rt - 6, T + 2}, {L + 6, T + 2}, {L + 2, T + 6}});
    else
        Canvas->Polygon({{L + 2, B - 1},
                         {Rt - 2, B - 1},
                         {Rt - 2, B - 8},
                         {Rt - 7, B - 3},
                         {L + 7, B - 3},
                         {L + 2, B - 8}});
}

void TBaseLeanTree::DrawRubberBand(TCanvas* Canvas, int WindowOrgX, const TRect& SelectionRect,
                                   const TRect& TargetRect) {
    // The blended look is used when asked for or when themes are in use.
    if (FDrawSelectionMode == smBlendedRectangle || FStates.Contains(tsUseThemes)) {
        TRect Shifted = SelectionRect;
        OffsetRect(Shifted, WindowOrgX, 0);
        TRect Blend;
        // Only the part of the band inside SelectionRect is tinted; WindowOrgX shifts into that
        // rectangle's space and back, and callers here pass 0.
        if (IntersectRect(Blend, Shifted, NormalizeRect(TargetRect))) {
            OffsetRect(Blend, -WindowOrgX, 0);
            AlphaBlendRect(Canvas, Blend, FColors->SelectionRectangleBlendColor(), FSelectionBlendFactor);
        }
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(FColors->SelectionRectangleBorderColor());
        // The frame is drawn around the whole band; the canvas's clip keeps it within the area
        // being painted.
        Canvas->FrameRect(TargetRect);
    } else {
        // The classic look is a dotted focus rectangle; the font and brush colours it needs are
        // put back afterwards.
        const TColor OldText = Canvas->Font()->Color();
        const TColor OldBack = Canvas->Brush()->Color();
        Canvas->Font()->SetColor(clWhite);
        Canvas->Brush()->SetColor(clBlack);
        Canvas->DrawFocusRect(TargetRect);
        Canvas->Font()->SetColor(OldText);
        Canvas->Brush()->SetColor(OldBack);
    }
}

// Draws nothing in this class; PaintTree calls it for every cell that is not being edited.
void TBaseLeanTree::PaintNodeContent(TCellPaintInfo&) {}

TColumnIndex TBaseLeanTree::NextPaintColumn(TCellPaintInfo& PI) {
    // PaintTree continues its cell loop with the column this returns.
    return Header()->Columns()->GetNextVisibleColumn(PI.Column);
}

// ---- The paint pass -------------------------------------------------------------------------------

void TBaseLeanTree::Paint() {
    // The clip rectangle is the area the system asked to be painted; an empty one means nothing to
    // do.
    FUpdateRect = Canvas()->ClipRect();
    if (FUpdateRect.IsEmpty()) return;
    // The window's canvas draws into the window's back buffer, which the screen is shown from:
    // the rows go straight there, not through a row buffer and a second copy.
    const TLTInternalPaintOptions Options{poBackground,   poColumnColor, poDrawFocusRect, poDrawSelection,
                                          poDrawDropMark, poGridLines,   poUnbuffered};
    // Width of the visible fixed columns, which stay put while the rest of the row scrolls.
    const int Fixed = Header()->UseColumns() ? Header()->Columns()->GetVisibleFixedWidth() : 0;
    const TRect Client = ClientRect();
    // Right to left, narrow columns end at the window's right edge. Shifted so, they are all
    // in view and nothing scrolls: the fixed ones need no pass of their own.
    const int RightToLeft = RightToLeftOffset();
    // Example: fixed columns 100 wide in a client area 400 wide give one pass over client x 0 to
    // 100 at tree x 0 to 100, and a second over 100 to 400 shifted by the horizontal scroll. Both
    // passes cover the full client height, not only the update area.
    if (Fixed > 0 && RightToLeft == 0) {
        // Fixed columns stay in place while the rest scrolls.
        TRect Window{Client.Left, Client.Top, std::min(Fixed, Client.Right), Client.Bottom};
        const TPoint Target{Window.Left, Window.Top};
        // Shifting by -FOffsetY turns client rows into tree rows.
        OffsetRect(Window, 0, -FOffsetY);
        PaintTree(Canvas(), Window, Target, Options);
        if (Client.Width() > Fixed) {
            TRect Rest{Fixed, Client.Top, Client.Right, Client.Bottom};
            OffsetRect(Rest, FEffectiveOffsetX, -FOffsetY);
            PaintTree(Canvas(), Rest, TPoint{Fixed, Client.Top}, Options);
        }
        return;
    }
    TRect Window = FUpdateRect;
    // The update area is moved into tree coordinates, horizontally by the scroll offset less the
    // right-to-left offset.
    OffsetRect(Window, FEffectiveOffsetX - RightToLeft, -FOffsetY);
    PaintTree(Canvas(), Window, TPoint{FUpdateRect.Left, FUpdateRect.Top}, Options);
}

void TBaseLeanTree::PaintTree(TCanvas* TargetCanvas, TRect Window, TPoint Target,
                              TLTInternalPaintOptions Options, TPixelFormat) {
    // A handler that causes a paint during a pass returns at once; the flag is cleared on every
    // exit.
    if (FStates.Contains(tsPainting)) return;
    DoStateChange({tsPainting});
    TScopeExit Leave([this] { DoStateChange({}, {tsPainting}); });
    DoBeforePaint(TargetCanvas);
    // The bitmaps are built on first use, so a tree never painted before still gets buttons and
    // lines.
    if (!FPlusBM || !FDottedBrush) BuildButtonAndLineImages(true, true);

    const auto& Paint = TreeOptions()->PaintOptions();
    const auto& Misc = TreeOptions()->MiscOptions();
    const auto& Sel = TreeOptions()->SelectionOptions();
    TLeanTreeColumns* Columns = Header()->Columns();
    const bool UseColumns = Header()->UseColumns();
    const TColumnIndex MainColumn = Header()->MainColumn();
    // Without check support no check images are placed at all.
    TCustomImageList* CheckList = Misc.Contains(toCheckSupport) ? CheckImages() : nullptr;
    const bool UseBackground =
        Paint.Contains(toShowBackground) && Options.Contains(poBackground) && BackgroundBitmap();

    // Hiding the selection removes it from this pass only, not from the nodes.
    if (Paint.Contains(toAlwaysHideSelection) || (!HasFocusWithHosted() && Paint.Contains(toHideSelection)))
        Options.Exclude(poDrawSelection);
    if (Paint.Contains(toHideFocusRect)) Options.Exclude(poDrawFocusRect);

    // The row bitmap covers the window's part of the row, and its origin lies at the window's
    // left edge, so that cells are painted in tree coordinates however far the view is scrolled
    // (a row nested deep lies millions of pixels to the right); it is copied to the target.
    const int WindowWidth = Window.Width();
    // R spans from tree x 0 to the window's right edge, so cells are placed by their columns' tree
    // positions.
    const int RowWidth = std::max(Window.Right, 1);
    const int BitmapWidth = std::max(WindowWidth, 1);
    // Unbuffered, the cells are drawn straight onto the target through its window origin.
    const bool Unbuffered = Options.Contains(poUnbuffered);
    TBitmap RowBitmap;
    // Starts one pixel high; each row resizes it to its own height.
    if (!Unbuffered) RowBitmap.SetSize(BitmapWidth, 1);
    TCellPaintInfo PI;
    PI.Canvas = Unbuffered ? TargetCanvas : RowBitmap.Canvas();
    // The target's origin is saved, so each row's origin can be set relative to it and put back at
    // the end.
    const TPoint SavedOrg = Unbuffered ? TargetCanvas->WindowOrg() : TPoint{0, 0};
    TScopeExit RestoreTarget([&] {
        if (!Unbuffered) return;
        TargetCanvas->SetWindowOrg(SavedOrg);
        TargetCanvas->SelectClipRect(nullptr);
    });
    TRect RowClip;
    TargetCanvas->Font()->Assign(Font());
    // The rubber band, in tree coordinates, only while the left button draws it.
    const TRect Band = NormalizeRect(FNewSelRect);
    // A negative GetKeyState means the left button is down.
    const bool DrawBand = FStates.Contains(tsDrawSelecting) && !Band.IsEmpty() && GetKeyState(VK_LBUTTON) < 0;

    int NodeTop = 0;
    // A handler painting inside a full expand or collapse sees the heights whole.
    SettleHeights();
    // With the position cache in use the row index answers in a step or two; else the walk
    // down the subtrees' heights.
    PLeanNode Node = Paint.Contains(toChildrenAbove) || FStates.Contains(tsUseCache)
                         ? GetNodeAt(0, Window.Top, false, NodeTop)
                         : NodeAtPosition(*this, std::max(Window.Top, 0), NodeTop);
    // Without a node, the rows loop does nothing and the area fill below covers the whole window.
    if (!Node) NodeTop = Window.Top;
    // A row that starts above the window gets a target top above the target. Example: window top
    // 105 and row top 100 put the row at Target.Y - 5, so its first 5 pixel rows fall outside.
    int TargetY = Target.Y + NodeTop - Window.Top;
    const int MaxY = Target.Y + Window.Height();
    const int ButtonWidth = FPlusBM ? FPlusBM->Width() : 9;
    // Centres the button in the indent. Example: indent 19 with a 9-pixel button gives Round(5.0)
    // + 1 = 6.
    const int ButtonX = static_cast<int>(Round((static_cast<int>(Indent()) - ButtonWidth) / 2.0)) + 1;

    while (Node && TargetY < MaxY) {
        TLineImage LineImage;
        int SelectionLevel = BuildLineImage(Node, LineImage);
        InitIfNeeded(Node);
        // With children above, the node's own selection is not counted.
        if (Node->States.Contains(vsSelected) && !Paint.Contains(toChildrenAbove)) ++SelectionLevel;
        // Measuring may change NodeHeight, so H is read after it.
        MeasureItemHeight(PI.Canvas, Node);
        const int H = Node->NodeHeight;
        // Only the y phase is used: it anchors the line pattern to the tree row.
        PI.BrushOrigin = {Window.Left % 8, NodeTop % 8};
        const int RowTop = NodeTop;
        // NodeTop advances before painting, so rows that are skipped still move the next row down.
        NodeTop += H;

        // Zero-height rows draw nothing; poSelectedOnly paints only rows that are selected or lie
        // under a selected ancestor.
        if (H > 0 && (SelectionLevel > 0 || !Options.Contains(poSelectedOnly))) {
            if (Unbuffered) {
                // Maps tree x Window.Left onto Target.X and row y 0 onto TargetY. Example: saved
                // origin 0,0, Window.Left 300, Target.X 0 and TargetY 40 give origin 300,-40; the
                // row's clip stops at MaxY.
                PI.Canvas->SetWindowOrg(TPoint{SavedOrg.X + Window.Left - Target.X, SavedOrg.Y - TargetY});
                RowClip = TRect{Window.Left, 0, Window.Right, std::min(H, MaxY - TargetY)};
                PI.Canvas->SelectClipRect(&RowClip);
            } else if (RowBitmap.Height() != H) {
                RowBitmap.SetHeight(0);
                RowBitmap.SetSize(BitmapWidth, H);
            }
            // Buffered, the bitmap's x 0 shows tree x Window.Left, which is the part that is
            // copied out.
            if (!Unbuffered) PI.Canvas->SetWindowOrg(TPoint{Window.Left, 0});
            PI.Canvas->Font()->Assign(Font());
            PI.Node = Node;
            const TRect R{0, 0, RowWidth, H};
            int VAlign = 0, ButtonY = 0;
            // The row's alignment asks about the main column's images, whatever cell came last.
            PI.Column = UseColumns ? Header()->MainColumn() : ColumnNone;
            FetchCellImage(PI, ikNormal, iiNormal, Images());
            FetchCellImage(PI, ikState, iiState, StateImages());
            // ComputeNodeAlignment is asked only whether each image exists; both are fetched again
            // per cell.
            ComputeNodeAlignment(Node, H, PI.ImageInfo[iiNormal].Index >= 0, PI.ImageInfo[iiState].Index >= 0,
                                 VAlign, ButtonY);
            // A true result means the handler painted the row itself: erase and cells are skipped,
            // but the band and the copy still happen.
            if (!DoBeforeItemPaint(PI.Canvas, Node, R)) {
                PI.PaintOptions = Options;
                // The area is given in tree rows; IntoBuffer moves it to the row's own top at 0.
                EraseNodeArea(PI, UseBackground, TRect{Window.Left, RowTop, Window.Right, RowTop + H}, true);
                PI.CellRect = R;
                // Without columns the single cell is R, the whole row.
                TColumnIndex Column = ColumnNone;
                if (UseColumns) {
                    // With columns and none visible, the cell loop does not run.
                    Column = Columns->GetFirstVisibleColumn();
                    if (Column >= 0) {
                        const TLeanTreeColumn* C = Columns->Items(Column);
                        PI.CellRect.Left = C->FLeft;
                        PI.CellRect.Right = C->FLeft + C->Width();
                        PI.Position = static_cast<int>(C->Position());
                    }
                }
                while ((Column >= 0 || !UseColumns) && PI.CellRect.Left < Window.Right) {
                    TLeanTreeColumn* Col = UseColumns ? Columns->Items(Column) : nullptr;
                    PI.Column = UseColumns ? Column : ColumnNone;
                    PI.BidiMode = Col ? Col->BiDiMode() : BiDiMode();
                    PI.Alignment = Col ? Col->Alignment() : FAlignment;
                    // Right-to-left reading starts the text at the cell's right edge.
                    if (PI.BidiMode != bdLeftToRight) PI.Alignment = Mirrored(PI.Alignment);
                    TLTInternalPaintOptions CellOptions = Options;
                    // The edited cell shows no selection under its editor.
                    if (FStates.Contains(tsEditing) && Node == FFocusedNode &&
                        (Column == FEditColumn || !UseColumns))
                        CellOptions.Exclude(poDrawSelection);
                    // Column colour is left out without columns, under a full-row selection, and
                    // in columns that take the tree's colour.
                    if (!UseColumns ||
                        (Node->States.Contains(vsSelected) && Sel.Contains(toFullRowSelect) &&
                         CellOptions.Contains(poDrawSelection)) ||
                        (Col && Col->Options().Contains(coParentColor)))
                        CellOptions.Exclude(poColumnColor);
                    PI.PaintOptions = CellOptions;
                    const bool IsMain = !UseColumns || Column == MainColumn;
                    TColumnIndex Next = ColumnNotFound;
                    // Hidden columns and, with poMainOnly, every column but the main one are
                    // passed over without painting.
                    if ((Col && !Col->Options().Contains(coVisible)) ||
                        (Options.Contains(poMainOnly) && !IsMain)) {
                        Next = UseColumns ? Columns->GetNextVisibleColumn(Column) : ColumnNotFound;
                    } else {
                        Next = UseColumns ? NextPaintColumn(PI) : ColumnNotFound;
                        // Cells lying wholly left of the window are not painted.
                        if (PI.CellRect.Right > Window.Left) {
                            PI.NodeWidth = QueryNodeContentWidth(Node, PI.Column, PI.Canvas);
                            PI.ContentRect = PI.CellRect;
                            // The margin goes on the leading side.
                            if (PI.BidiMode != bdLeftToRight)
                                PI.ContentRect.Right -= Margin();
                            else
                                PI.ContentRect.Left += Margin();
                            TCellImageInfo& Check = PI.ImageInfo[iiCheck];
                            // Reset for every cell, so a check image never carries over from
                            // another column.
                            Check = TCellImageInfo{};
                            if (IsMain && CheckList) {
                                // With a node given, CheckImageIndexFor reads the node's own type
                                // and state.
                                Check.Index = CheckImageIndexFor(Node, ctNone, csUncheckedNormal, true);
                                if (Check.Index >= 0) {
                                    Check.Images = CheckList;
                                    PlaceImageAtLeadingEdge(CheckList, PI.BidiMode, VAlign, PI.ContentRect,
                                                            Check);
                                }
                            }
                            // Fetched again for this cell's column; a selected node asks for its
                            // selected image. Placement runs inward from the leading edge: check
                            // box, then state image, then normal image.
                            FetchCellImage(PI, ikState, iiState, StateImages());
                            if (PI.ImageInfo[iiState].Index >= 0)
                                PlaceImageAtLeadingEdge(PI.ImageInfo[iiState].Images, PI.BidiMode, VAlign,
                                                        PI.ContentRect, PI.ImageInfo[iiState]);
                            FetchCellImage(PI, Node->States.Contains(vsSelected) ? ikSelected : ikNormal,
                                           iiNormal, Images());
                            if (PI.ImageInfo[iiNormal].Index >= 0)
                                PlaceImageAtLeadingEdge(PI.ImageInfo[iiNormal].Images, PI.BidiMode, VAlign,
                                                        PI.ContentRect, PI.ImageInfo[iiNormal]);
                            const int Levels =
                                Paint.Contains(toFixedIndent) ? 1 : static_cast<int>(LineImage.size());
                            // Only the main column is indented.
                            if (IsMain) ShiftByIndent(PI, Levels);
                            if (UseColumns) {
                                // Each cell is clipped to itself, so its content cannot spill into
                                // its neighbours; unbuffered, also to the row.
                                TRect CellClip = PI.CellRect;
                                if (Unbuffered) IntersectRect(CellClip, CellClip, RowClip);
                                PI.Canvas->SelectClipRect(&CellClip);
                            }
                            if (Options.Contains(poGridLines) && Paint.Contains(toShowHorzGridLines)) {
                                PI.Canvas->Font()->SetColor(FColors->GridLineColor());
                                int Start = PI.CellRect.Left;
                                int End = PI.CellRect.Right - 1;
                                // The bands leave the indentation free, on the side it is on.
                                if (IsMain && FLineMode == lmBands) {
                                    if (PI.BidiMode != bdLeftToRight)
                                        End -= IndentOf(Levels);
                                    else
                                        Start += IndentOf(Levels);
                                }
                                DrawHorzLinePixels(PI, Start, PI.CellRect.Bottom - 1, End);
                                // Shrinking the rectangles keeps the background and content off
                                // the grid line just drawn.
                                --PI.CellRect.Bottom;
                                --PI.ContentRect.Bottom;
                            }
                            if (UseColumns && Options.Contains(poGridLines) &&
                                Paint.Contains(toShowVertGridLines)) {
                                const bool LastAutoSized = Header()->Options().Contains(hoAutoResize) &&
                                                           Column == Columns->GetLastVisibleColumn();
                                // Read from the right, an empty cell spans into its neighbour:
                                // no line between them.
                                const bool EmptyFromTheRight =
                                    PI.BidiMode != bdLeftToRight && DoGetCellIsEmpty(Node, Column);
                                // The last column of an auto-sized header ends at the window's
                                // edge and gets no line.
                                if (!LastAutoSized && !EmptyFromTheRight) {
                                    PI.Canvas->Font()->SetColor(FColors->GridLineColor());
                                    DrawVertLinePixels(PI, PI.CellRect.Top, PI.CellRect.Right - 1,
                                                       PI.CellRect.Bottom - 1);
                                }
                                // The cell shrinks whether or not the line was drawn, so every
                                // cell keeps the same content width.
                                --PI.CellRect.Right;
                                --PI.ContentRect.Right;
                            }
                            PaintCellBackground(PI, Window.Left, WindowWidth);
                            if (IsMain) {
                                if (ShowsTreeLines()) DrawNodeLines(PI, VAlign, Levels, LineImage);
                                if (Paint.Contains(toShowButtons) && Node->States.Contains(vsHasChildren) &&
                                    !(Node->States.Contains(vsAllChildrenHidden) &&
                                      TreeOptions()->AutoOptions().Contains(toAutoHideButtons))) {
                                    // The button stands in the deepest level; with toFixedIndent
                                    // it stays in the first.
                                    const int Shift =
                                        Paint.Contains(toFixedIndent) ? 0 : IndentOf(Levels - 1);
                                    // A node with no level, such as a top-level node without
                                    // toShowRoot, has no room for a button.
                                    if (Levels > 0)
                                        DrawExpandButton(PI.Canvas, Node, PI.Column, PI.CellRect,
                                                         ButtonX + Shift, ButtonY, PI.BidiMode);
                                }
                                if (Check.Index >= 0)
                                    DrawCheckImage(PI.Canvas, Check, Node->States.Contains(vsSelected));
                            }
                            // The state image never gets an overlay; the normal image may.
                            DrawNodeImage(PI, iiState, false);
                            DrawNodeImage(PI, iiNormal, true);
                            // The edited cell's content is left to its editor.
                            if (!(FStates.Contains(tsEditing) && Node == FFocusedNode &&
                                  (Column == FEditColumn || !UseColumns)))
                                PaintNodeContent(PI);
                            DoAfterCellPaint(PI.Canvas, Node, PI.Column, PI.CellRect);
                        }
                    }
                    if (!UseColumns) break;
                    // Between cells the clip goes back to the row (unbuffered) or is removed.
                    PI.Canvas->SelectClipRect(Unbuffered ? &RowClip : nullptr);
                    if (PI.CellRect.Left >= Window.Right || Next < 0) break;
                    Column = Next;
                    const TLeanTreeColumn* C = Columns->Items(Column);
                    PI.Position = static_cast<int>(C->Position());
                    // The next cell takes its column's tree position, at the full row height.
                    PI.CellRect = TRect{C->FLeft, 0, C->FLeft + C->Width(), H};
                }
                DoAfterItemPaint(PI.Canvas, Node, R);
                if (Node == FDropTargetNode && Paint.Contains(toShowDropmark) &&
                    Options.Contains(poDrawDropMark))
                    PaintDropMarker(PI.Canvas, Node, R);
            }
            // The band is in tree coordinates; moving it by the row's top brings it into the row's
            // space.
            if (DrawBand) {
                if (Unbuffered) PI.Canvas->SelectClipRect(&RowClip);
                TRect RowBand = Band;
                OffsetRect(RowBand, 0, -RowTop);
                DrawRubberBand(PI.Canvas, 0, TRect{Window.Left, 0, Window.Right, H}, RowBand);
            }
            // Copies only the part of the row inside the window, to the row's place on the target.
            if (!Unbuffered)
                TargetCanvas->CopyRect(TRect{Target.X, TargetY, Target.X + WindowWidth, TargetY + H},
                                       PI.Canvas, TRect{Window.Left, 0, Window.Right, H});
        }
        TargetY += H;
        Node = GetNextVisible(Node, true);
    }

    // Restored here so that the area below the rows is painted in the target's own coordinates.
    if (Unbuffered) {
        TargetCanvas->SetWindowOrg(SavedOrg);
        TargetCanvas->SelectClipRect(nullptr);
    }
    if (TargetY < MaxY) {
        const TRect Area{Target.X, TargetY, Target.X + WindowWidth, MaxY};
        // A true result means the handler painted the area.
        if (!DoPaintBackground(TargetCanvas, Area)) {
            TCanvas* C = TargetCanvas;
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Color());
            C->FillRect(Area);
            if (UseBackground) {
                // Picture space continues the rows' above.
                PaintBackgroundPicture(
                    C, Area, TPoint{Window.Left - Target.X - FEffectiveOffsetX, Window.Top - Target.Y});
            } else if (UseColumns) {
                // Each column keeps its colour down to the bottom of the window.
                for (TLeanTreeColumn* Col : Columns->GetVisibleColumns()) {
                    // Column positions are in tree coordinates; this moves them into target
                    // coordinates.
                    const int Left = Target.X + Col->FLeft - Window.Left;
                    const int Right = Left + Col->Width();
                    if (Right <= Area.Left || Left >= Area.Right) continue;
                    C->Brush()->SetColor(Col->Options().Contains(coParentColor) ? Color() : Col->Color());
                    C->FillRect(
                        TRect{std::max(Left, Area.Left), Area.Top, std::min(Right, Area.Right), Area.Bottom});
                    // The last column of an auto-sized header ends at the window's edge: no line.
                    const bool LastAutoSized = Header()->Options().Contains(hoAutoResize) &&
                                               Col->Index() == Columns->GetLastVisibleColumn();
                    if (Options.Contains(poGridLines) && Paint.Contains(toFullVertGridLines) &&
                        Paint.Contains(toShowVertGridLines) && !LastAutoSized) {
                        // A bare paint info with only the canvas set, used to draw the grid line.
                        TCellPaintInfo Grid;
                        Grid.Canvas = C;
                        C->Font()->SetColor(FColors->GridLineColor());
                        DrawVertLinePixels(Grid, Area.Top, Right - 1, Area.Bottom - 1);
                    }
                }
            }
        }
    }

    if (DrawBand && TargetY < MaxY) {
        // The band goes on below the last row.
        const TRect Area{Target.X, TargetY, Target.X + WindowWidth, MaxY};
        TRect AreaBand = Band;
        // Moves the band from tree coordinates into target coordinates.
        OffsetRect(AreaBand, Target.X - Window.Left, Target.Y - Window.Top);
        TargetCanvas->SelectClipRect(&Area);
        DrawRubberBand(TargetCanvas, 0, Area, AreaBand);
        TargetCanvas->SelectClipRect(nullptr);
    }

    // The message is shown only when the root has no children at all, over the area just filled.
    if (RootNode()->ChildCount == 0 && !FEmptyListMessage.empty()) {
        TCanvas* C = TargetCanvas;
        C->Font()->Assign(Font());
        C->Font()->SetColor(clGrayText);
        C->Brush()->SetStyle(bsClear);
        // Placed 2 pixels in from the top and the sides, and wrapped to the client width.
        TRect Message{FOffsetX + 2, 2, FOffsetX + ClientWidth(), ClientHeight() - 2};
        DrawText(C, FEmptyListMessage, Message, DT_LEFT | DT_NOCLIP | DT_WORDBREAK | DT_NOPREFIX);
        // Puts back the solid brush used elsewhere in painting.
        C->Brush()->SetStyle(bsSolid);
    }
    DoAfterPaint(TargetCanvas);
}
