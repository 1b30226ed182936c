// The tree view paints every item itself: tree lines in its own colour, its own expand buttons,
// check boxes and radio buttons with a greyed state, link nodes, its own selection colours;
// and shows its own hint for node texts that do not fit.
#include "daTreeView.h"

#include "dataaware/foundation/daDrawUtils.h"
#include "platform/gui/Themes.h"

#include <algorithm>

namespace {
constexpr int HintTicks = 17;      // about 4.25 seconds of 250 ms ticks
constexpr int LinkBlue = 0xFF0000; // clBlue as 0x00BBGGRR
} // namespace

// At pre-paint, asks for a call per item and one after painting. Every item that maps to a node is
// painted whole by PaintNode, and the window's own drawing is skipped with CDRF_SKIPDEFAULT; an
// item with no node is left to the window.
Cardinal TdaCustomTreeView::CustomDraw(TTVCustomDraw& CD) {
    switch (CD.DrawStage) {
    case CDDS_PREPAINT:
        // Read once per pass, so the lines and buttons of every row use the same indent.
        FPaintIndent = Indent();
        BeginCustomPaint();
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT: {
        TdaTreeNode* N = NodeOf(CD.Item);
        if (!N) return CDRF_DODEFAULT;
        // Each item starts again from the control's font and colour, so what one item's handlers
        // set does not carry over to the next.
        CD.Canvas->Font()->Assign(Font());
        CD.Canvas->Brush()->SetColor(Color());
        // The mask keeps the low nine bits, one for each of the nine TdaItemState members in
        // declaration order.
        const auto State = TdaItemStates::FromInt(CD.ItemState & 0x1FF);
        // From here on, Rect is the text-only display rectangle; PaintNode uses it for the text
        // and its background.
        CD.Rect = N->DisplayRect(true);
        BeforePaintNode(N, CD.Rect, State);
        PaintNode(N, CD.Rect, State);
        AfterPaintNode(N);
        return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT:
        EndCustomPaint();
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

// LinePos is the x of this level's vertical line and Mid is the row's middle. With FPaintIndent 19
// and LinePos 15, the horizontal stub runs to x 28, or to 26 when the node has a check box or
// multi-select is on.
int TdaCustomTreeView::DrawLinesAndButton(TCanvas* C, TdaTreeNode* Node, const TRect& Row, int LinePos,
                                          int Mid) {
    const bool Root = FOptions.Contains(datvoShowRoot);
    int Right = Row.Left;
    if (FOptions.Contains(datvoShowLines)) {
        C->Pen()->SetColor(FLineColor);
        const bool TopLevel = !Node->Parent();
        if (!TopLevel || Root) {
            // The tree's very first node has nothing above it, so its vertical line starts at the
            // middle; a node with no next sibling ends its line just below the middle, which makes
            // the corner of an L.
            const bool VeryFirst = Node == FItems->GetFirstNode();
            daDrawDottedLine(C, {LinePos, VeryFirst ? Mid : Row.Top},
                             {LinePos, Node->GetNextSibling() ? Row.Bottom : Mid + 1});
            const bool Short = Node->CheckboxType() != datvctNone || FMultiSelectAttributes->Enabled();
            const int End = LinePos + FPaintIndent - 6 - (Short ? 2 : 0);
            daDrawDottedLine(C, {LinePos, Mid}, {End, Mid});
            Right = std::max({Right, LinePos + 1, End + 1});
        }
        // Ancestor lines: X moves one indent to the left per level, and a full-height line is
        // drawn for each ancestor that still has a later sibling, except for top-level ancestors
        // when ShowRoot is off.
        int X = LinePos - FPaintIndent;
        for (TdaTreeNode* P = Node->Parent(); P; P = P->Parent(), X -= FPaintIndent)
            if (P->GetNextSibling() && (P->Parent() || Root)) {
                daDrawDottedLine(C, {X, Row.Top}, {X, Row.Bottom});
                Right = std::max(Right, X + 1);
            }
    }
    // No button is drawn when ShowButtons is off, for a node without children, or for a top-level
    // node when root lines are off.
    if (!FOptions.Contains(datvoShowButtons) || !Node->HasChildren() || (!Node->Parent() && !Root))
        return Right;
    // The button side S is half the row height, but at least 8. For a row 18 high, S is 9, and B
    // spans LinePos - 4 to LinePos + 6 across and Mid - 4 to Mid + 6 down.
    const int S = std::max(Row.Height() / 2, 8);
    const TRect B(LinePos - S / 2, Mid - S / 2, LinePos - S / 2 + S + 1, Mid - S / 2 + S + 1);
    const bool Pressed = FButtonDown && FButtonNode == Node;
    const bool Themed = !FDisableThemes && IsThemeActive();
    Right = std::max(Right, B.Right + 1);
    bool Sign = true;
    int Shift = 0;
    if (FOptions.Contains(datvoExpandButtons3D)) {
        // On a pure white background, the 3-D button gets an extra button-face edge on its top and
        // left, one pixel outside B.
        if (ColorToRGB(Color()) == 0xFFFFFF) {
            C->Brush()->SetColor(clBtnFace);
            C->FillRect(TRect(B.Left - 1, B.Top - 1, B.Right, B.Top));
            C->FillRect(TRect(B.Left - 1, B.Top - 1, B.Left, B.Bottom));
        }
        C->Brush()->SetColor(clBtnFace);
        TRect R = B;
        DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
        // A pressed 3-D button moves its sign one pixel right and one pixel down.
        if (Pressed) Shift = 1;
    } else if (Themed) {
        // The themed glyph shows expanded or collapsed by itself, so no sign is drawn over it.
        const HTHEME T = OpenThemeData(WindowHandle(), u"TREEVIEW");
        DrawThemeBackground(T, C, TVP_GLYPH, Node->Expanded() ? GLPS_OPENED : GLPS_CLOSED, B);
        CloseThemeData(T);
        Sign = false;
    } else {
        C->Brush()->SetColor(clWhite);
        C->FillRect(B);
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(B);
    }
    if (!Sign) return Right;
    C->Brush()->SetColor(clBlack);
    // Q insets the sign from the box. For S 9, Q is 2 and the minus runs from B.Left + 2 to
    // B.Right - 2 on the middle row; a collapsed node adds the vertical bar on LinePos, which
    // turns it into a plus.
    const int Q = S / 4;
    C->FillRect(TRect(B.Left + Q + Shift, Mid + Shift, B.Right - Q + Shift, Mid + 1 + Shift));
    if (!Node->Expanded())
        C->FillRect(TRect(LinePos + Shift, B.Top + Q + Shift, LinePos + 1 + Shift, B.Bottom - Q + Shift));
    return Right;
}

// Draws a node's check box or radio button in Box: themed when themes are active and not disabled,
// otherwise with the classic frame control.
void TdaCustomTreeView::DrawCheck(TCanvas* C, TdaTreeNode* Node, const TRect& Box) {
    const bool Radio = Node->IsRadioGroup();
    const bool Themed = !FDisableThemes && IsThemeActive();
    const bool Hot = FHotNode == Node && FHotTests.Contains(dahtOnStateIcon);
    if (Themed) {
        const HTHEME T = OpenThemeData(WindowHandle(), u"BUTTON");
        // The theme numbers each part's looks in fours (normal, hot, pressed, disabled), first
        // unchecked and then checked; adding 3 picks the disabled look and adding 1 the hot one.
        int State = Node->Checked() ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
        // The style's disabled look is a check box's greyed state; a radio button takes it only
        // from a disabled tree.
        if (!Enabled() || (!Radio && Node->Grayed()))
            State += 3;
        else if (Hot)
            State += 1;
        DrawThemeBackground(T, C, Radio ? BP_RADIOBUTTON : BP_CHECKBOX, State, Box);
        CloseThemeData(T);
        return;
    }
    // Classic drawing has no hot look, and greyed shows as the inactive style for both kinds.
    Cardinal Flags = Radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (FOptions.Contains(datvoFlatCheckBoxes)) Flags |= DFCS_FLAT;
    if (Node->Grayed()) Flags |= DFCS_INACTIVE;
    if (Node->Checked()) Flags |= DFCS_CHECKED;
    TRect R = Box;
    DrawFrameControl(C, R, DFC_BUTTON, Flags);
}

// Paints one row in place of the window, in this order: lines and button, background, image, check
// box or state image, then the text and the focus rectangle.
void TdaCustomTreeView::PaintNode(TdaTreeNode* Node, TRect Rect, TdaItemStates State) {
    TCanvas* C = Canvas();
    // Puts the node's state number back on the window item when the two have drifted apart, with
    // -1 counting as 0.
    if (Node->GetStateIndex() != std::max(Node->StateIndex(), 0)) Node->SetStateIndex(Node->StateIndex());
    // The multi-select check box uses state slot 1, so ShowsState below reserves the state slot's
    // width for the box.
    if (MultiSelectCheckboxNeeded(Node) && Node->StateIndex() != 1) Node->SetStateIndex(1);
    // Where the parts go: the indent slot holds the lines and the button, then the state
    // image (the check box), then the image, then the text.
    TRect Row, Text;
    GetItemRect(Node->ItemId(), Row, false);
    GetItemRect(Node->ItemId(), Text, true);
    const bool HasImage = Images() != nullptr;
    const bool ShowsState = Node->GetStateIndex() > 0;
    const int StateW = ShowsState ? StateImageList()->Width() : 0;
    // X0 is the left edge of the state slot, counted back from the text's left edge. With the text
    // at 60, state images 16 wide and images 16 wide: X0 = 60 - 16 - 17 = 27.
    const int X0 = Text.Left - StateW - (HasImage ? Images()->Width() + 1 : 0);
    // D scales the check box and the line offset with the row height: a row 18 high gives 4 + 2 =
    // 6, which is also the cap, and a row 12 high gives 5. With X0 27, indent 19 and D 6, LinePos
    // is 15.
    const int D = std::min(Row.Height() / 4 + 2, 6);
    const int Mid = (Row.Top + Row.Bottom) / 2;
    const int LinePos = X0 - FPaintIndent + 1 + D;
    const int LinesRight = DrawLinesAndButton(C, Node, Row, LinePos, Mid);

    // Colours.
    const bool Focus = HasFocusWithHosted();
    // A node counts as selected through the draw state or through the window item's own flag.
    const bool Sel = State.Contains(daisSelected) || Node->Selected();
    const bool Multi = FMultiSelectAttributes->Enabled();
    TdaTreeNode* Drop = NodeOf(GetDropHilight());
    C->Font()->Assign(Font());
    C->Brush()->SetColor(Color());
    if (Sel && !FOptions.Contains(datvoHideSelection)) C->Brush()->SetColor(clBtnFace);
    // With single selection, the selected node (unless another node is the drop target) and the
    // drop target get the highlight while the tree is focused or dropping. Unfocused, they get the
    // inactive colour unless HideSelection is on, and an inactive colour equal to the background
    // turns gray. With multi-select, only MultiSelected nodes are highlighted.
    if (!Multi && ((Sel && (!Drop || Drop == Node)) || Drop == Node)) {
        if (Focus || Drop == Node) {
            C->Brush()->SetColor(clHighlight);
            C->Font()->SetColor(clHighlightText);
        } else if (!FOptions.Contains(datvoHideSelection)) {
            C->Brush()->SetColor(FInactiveFocusColor == Color() ? clGray : FInactiveFocusColor);
        } else {
            C->Brush()->SetColor(Color());
        }
    } else if (Multi && Node->MultiSelected()) {
        C->Brush()->SetColor(clHighlight);
        C->Font()->SetColor(clHighlightText);
    } else {
        C->Brush()->SetColor(Color());
    }
    // Hot nodes, and with AutoURL nodes with StringData, are drawn as links; a selected node in a
    // focused tree keeps the highlight text colour.
    if (State.Contains(daisHot) || (FOptions.Contains(datvoAutoURL) && !Node->StringData.empty())) {
        C->Font()->SetStyle(TFontStyles{fsUnderline});
        if (!(Sel && Focus)) C->Font()->SetColor(static_cast<TColor>(LinkBlue));
    }
    DoCalcNodeAttributes(Node, State);
    // Bold or italic text is wider or narrower than what the window measured, so the text
    // rectangle is set to the measured width plus 4.
    if (C->Font()->Style().Contains(fsBold) || C->Font()->Style().Contains(fsItalic))
        Rect.Right = Rect.Left + C->TextWidth(GetNodeDisplayText(Node)) + 4;

    // The background.
    TRect B = Rect;
    // With row selection, the band runs to 4 short of the client width and reaches left over the
    // image slot, the state slot and a 4-pixel gap; without multi-select it also grows one pixel
    // down.
    if (IsRowSelect()) {
        B.Right = ClientWidth() - 4;
        if (HasImage || ShowsState) B.Left -= (HasImage ? Images()->Width() : 0) + StateW + 4;
        if (!Multi) B.Bottom += 1;
    }
    const bool Editing = FEditNode == Node;
    // The view filled its client area with its own colour just before its rows: a text area of
    // that colour is filled again only where the lines above reach into it. A row-wide band is
    // filled as before.
    const TBrush* Fill = C->Brush();
    const bool OnBackground = !IsRowSelect() && Fill->Style() == bsSolid && !Fill->Bitmap() &&
                              ColorToRGB(Fill->Color()) == ColorToRGB(Color());
    // No fill is drawn for the selected node while it is edited, for a brush of clNone, or for a
    // node outside the multi-selection while multi-select is on. The focused single selection is
    // drawn as a rectangle outlined in the background colour, and the other fills leave out the
    // bottom pixel row.
    if ((!Editing || !Sel) && C->Brush()->Color() != clNone && (!Multi || Node->MultiSelected())) {
        if (Sel && Focus && !Multi) {
            C->Pen()->SetColor(Color());
            C->Rectangle(B);
        } else if (!OnBackground) {
            C->FillRect(TRect(B.Left, B.Top, B.Right, B.Bottom - 1));
        } else if (LinesRight > B.Left) {
            C->FillRect(TRect(B.Left, B.Top, std::min(B.Right, LinesRight), B.Bottom - 1));
        }
    }

    // The image and the check box or state image.
    if (HasImage && Node->ImageIndex() >= 0 && Node->ImageIndex() < Images()->Count()) {
        // The selected image is used only when it is a valid list index; otherwise the normal
        // image shows.
        const int I = Sel && Node->SelectedIndex() >= 0 && Node->SelectedIndex() < Images()->Count()
                          ? Node->SelectedIndex()
                          : Node->ImageIndex();
        const int Y = Row.Top + (Row.Height() - Images()->Height()) / 2;
        const TColor Blend = Images()->BlendColor();
        // Outside row selection, selected and drop-target images blend with the list's blend
        // colour; cut nodes blend with white.
        if (((Sel && !Drop) || Drop == Node) && Blend != clNone && !IsRowSelect())
            Images()->DrawBlended(C, X0 + StateW, Y, I, Blend);
        else if (Node->Cut())
            Images()->DrawBlended(C, X0 + StateW, Y, I, clWhite);
        else
            Images()->Draw(C, X0 + StateW, Y, I);
        if (Node->OverlayIndex() >= 0) Images()->Draw(C, X0 + StateW, Y, Node->OverlayIndex());
    }
    const bool Check = Node->CheckboxType() != datvctNone || MultiSelectCheckboxNeeded(Node);
    if (Check) {
        // The box is a square of side 2D + 1, centred on Mid and starting one pixel into the state
        // slot: 13 pixels for D 6.
        const int S = 2 * D + 1;
        DrawCheck(C, Node, TRect(X0 + 1, Mid - S / 2, X0 + 1 + S, Mid - S / 2 + S));
    } else if (FStateImages && Node->StateIndex() > 0 && Node->StateIndex() < FStateImages->Count()) {
        FStateImages->Draw(C, X0, Row.Top + (Row.Height() - FStateImages->Height()) / 2, Node->StateIndex());
    }

    // The text.
    TRect T(Rect.Left + 2, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    // While the selected node is edited, its text is left to the edit control.
    if (!Editing || !Sel) {
        bool Default = true;
        DoDrawText(Node, T, State, Default);
        if (Default) {
            C->Brush()->SetStyle(bsClear);
            DrawText(C, GetNodeDisplayText(Node), T,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            C->Brush()->SetStyle(bsSolid);
        }
        // The focus rectangle covers the background band; with row selection it is drawn only when
        // multi-select is on.
        if (Node->Selected() && Focus && (!IsRowSelect() || Multi)) {
            C->Brush()->SetColor(Color());
            C->DrawFocusRect(B);
        }
    }
}

// ---- The node hint --------------------------------------------------------------------------------

void TdaCustomTreeView::UpdateNodeHint(int X, int Y) {
    TdaTreeNode* N = GetNodeAt(X, Y);
    if (!N || N == FEditNode || N == FHintNode) return;
    HideNodeHint();
    const TRect T = N->DisplayRect(true);
    Canvas()->Font()->Assign(Font());
    const int W = Canvas()->TextWidth(N->Text());
    if (T.Left + W <= ClientWidth() - 4) {
        // A node whose text fits clears FHintNode, so the node the mouse left can show its hint
        // again.
        FHintNode = nullptr;
        return;
    }
    if (!FHintTimer) {
        // Made once, with the control as its component owner, and ticking every 250 ms.
        FHintTimer = new TTimer(this);
        FHintTimer->SetInterval(250);
        FHintTimer->OnTimer = [this](TObject*) { HintTimerTick(); };
    }
    FHintTimer->SetEnabled(true);
    FHintNode = N;
    CreateNodeHintWindow(N);
    // Placed 1 pixel left of and 2 pixels above the text rectangle, and made 6 pixels wider and 2
    // pixels taller than the text.
    const TPoint P = ClientToScreen({T.Left - 1, T.Top - 2});
    const int H = Canvas()->TextHeight(N->Text());
    FHintWindow->ActivateHint(TRect(P.X, P.Y, P.X + W + 6, P.Y + H + 2), N->Text());
}

// A new window for each hint, with the control as its component owner; HideNodeHint deletes it.
void TdaCustomTreeView::CreateNodeHintWindow(TdaTreeNode* Node) {
    FHintWindow = new TdaTreeHintWindow(this);
    FHintWindow->Node = Node;
    FHintWindow->SetColor(clInfoBk);
    FHintWindow->Canvas()->Font()->Assign(Font());
    FHintWindow->Canvas()->Font()->SetColor(clInfoText);
    FHintWindow->Canvas()->Pen()->SetColor(clBlack);
}

// Each tick checks the cursor. Outside the client area the hint goes and FHintNode is cleared, so
// the same node can show it again. Inside, the hint goes on the HintTicks-th tick but FHintNode
// stays set, so the hint does not come back over that node.
void TdaCustomTreeView::HintTimerTick() {
    if (!FHintWindow) return;
    TPoint P;
    GetCursorPos(P);
    P = ScreenToClient(P);
    if (!ClientRect().Contains(P)) {
        HideNodeHint();
        FHintNode = nullptr;
        return;
    }
    if (++FHintTicks >= HintTicks) HideNodeHint();
}

// FHintWindow is cleared before the delete, so nothing that runs during the window's destruction
// finds it still set.
void TdaCustomTreeView::HideNodeHint() {
    if (FHintWindow) {
        TdaTreeHintWindow* W = FHintWindow;
        FHintWindow = nullptr;
        delete W;
    }
    // The timer stays (it may be the caller): it only stops.
    if (FHintTimer) FHintTimer->SetEnabled(false);
    FHintTicks = 0;
}

// Draws the caption 2 pixels in from the painted background, in the tree's font; a link node's
// hint is blue and underlined, like the node itself.
void TdaTreeHintWindow::Paint() {
    TCanvas* C = Canvas();
    TRect R = PaintBackground();
    R.Left += 2;
    R.Top += 2;
    auto* Tree = dynamic_cast<TdaCustomTreeView*>(Owner());
    const bool Link = Node && Tree && !Node->StringData.empty() && Tree->Options().Contains(datvoAutoURL);
    if (Tree) C->Font()->Assign(Tree->Font());
    C->Font()->SetColor(Link ? static_cast<TColor>(LinkBlue) : clInfoText);
    if (Link) C->Font()->SetStyle(TFontStyles{fsUnderline});
    C->Brush()->SetStyle(bsClear);
    DrawText(C, Caption(), R, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
}
