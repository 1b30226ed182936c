/*
 * Shows the tree's hints and tooltips in its own window. CMHintShowPause times the pause on a tree
 * timer, and HintPauseEnded asks the application to show the hint. CMHintShow decides whether and
 * where a hint shows, fills the tree's FHintData and passes a pointer to it as the hint data.
 * CalcHintRect copies that data, picks the font and text and sizes the window. ActivateHint places
 * the window, grabs the screen beneath it and runs the fade or slide through Tree->Animate, whose
 * steps repaint through InternalPaint. One module-wide flag lets a running animation see that a
 * hint window was destroyed.
 */
#include "tree/LeanTreeHint.h"

#include "platform/gui/Themes.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Messages.h"
#include "tree/LeanStringTree.h"
#include "tree/LeanTreeShared.h"

#include <algorithm>

namespace {

// A hint window went away; an animation step that still runs for it stops.
bool GHintWindowDestroyed = false;

} // namespace

// ---- The window -------------------------------------------------------------------------------

TLeanTreeHintWindow::TLeanTreeHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), FDrawBuffer(std::make_unique<TBitmap>(1, 1)),
      FBackground(std::make_unique<TBitmap>(1, 1)), FTarget(std::make_unique<TBitmap>(1, 1)) {
    // All three bitmaps are 32-bit and stay 1 by 1 until ActivateHint sizes them to the hint.
    for (TBitmap* B : {FDrawBuffer.get(), FBackground.get(), FTarget.get()})
        B->SetPixelFormat(pf32bit);
    GHintWindowDestroyed = false;
}

TLeanTreeHintWindow::~TLeanTreeHintWindow() {
    GHintWindowDestroyed = true;
}

bool TLeanTreeHintWindow::HintWindowDestroyed() {
    return GHintWindowDestroyed;
}

void TLeanTreeHintWindow::NoteHintWindowDestroyed() {
    GHintWindowDestroyed = true;
}

bool TLeanTreeHintWindow::IsHintMsg(TMsg& Msg) {
    // Returns false for key messages and WM_NCMOUSEMOVE even when the base class would return
    // true, and false whenever the window is hidden or has no handle.
    if (!HandleAllocated() || !Visible() || !THintWindow::IsHintMsg(Msg)) return false;
    const bool Key = Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST;
    return !Key && Msg.message != WM_NCMOUSEMOVE;
}

void TLeanTreeHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    // The base class's style is replaced with a plain popup and the client edge is removed. The
    // frame comes from the window's own painting.
    Params.Style = WS_POPUP;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TLeanTreeHintWindow::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    Message.Result = 1; // the buffer covers every pixel
}

void TLeanTreeHintWindow::WMNCPaint(TMessage& Message) {
    Message.Result = 0;
}

void TLeanTreeHintWindow::CMVisibleChanged(TMessage& Message) {
    THintWindow::CMVisibleChanged(Message);
    // Hiding forgets the hint's data and clears the destroyed flag for the next hint.
    if (!Visible()) {
        FHintData = TLTHintData{};
        GHintWindowDestroyed = false;
    }
}

bool TLeanTreeHintWindow::IsTooltip() const {
    return FHintData.Node && FHintData.Tree && FHintData.Tree->HintMode() == hmTooltip;
}

THintAnimationType TLeanTreeHintWindow::Animation() const {
    return FHintData.Tree ? FHintData.Tree->ResolveHintAnimation() : hatNone;
}

// AData must point to hint data prepared by CMHintShow. Without it, or without a tree, the
// rectangle is empty and no hint shows. An owner-drawn node's preset size is returned as it is.
TRect TLeanTreeHintWindow::CalcHintRect(int MaxWidth, const String& /*AHint*/, void* AData) {
    if (!AData) return TRect{};
    // The window itself stays left to right: the hint's own direction is in its data.
    SetBiDiMode(bdLeftToRight);
    FHintData = *static_cast<const TLTHintData*>(AData);
    TBaseLeanTree* Tree = FHintData.Tree;
    if (!Tree) return TRect{};
    if (FHintData.Node && !IsRectEmpty(FHintData.HintRect)) return FHintData.HintRect;

    TLTHeader* Header = Tree->Header();
    const bool HasColumn = FHintData.Column > ColumnNone && Header->IsValidColumn(FHintData.Column);
    // A column reads in its own direction, which need not be the tree's.
    if (HasColumn) {
        const TLeanTreeColumn* Column = Header->Columns()->Items(FHintData.Column);
        FHintData.BidiMode = Column->BiDiMode();
        FHintData.Alignment = Column->Alignment();
    } else {
        FHintData.BidiMode = Tree->BiDiMode();
        FHintData.Alignment = Tree->Alignment();
    }
    // Any reading other than left to right mirrors the alignment.
    if (FHintData.BidiMode != bdLeftToRight) FHintData.Alignment = Mirrored(FHintData.Alignment);

    TCanvas* C = Canvas();
    // A tooltip uses the tree's font, and a string tree's OnPaintText may change it just as it
    // does when painting the cell. Any other hint uses the screen's hint font.
    if (IsTooltip()) {
        C->Font()->Assign(Tree->Font());
        if (auto* StringTree = dynamic_cast<TCustomLeanStringTree*>(Tree);
            StringTree && StringTree->OnPaintText)
            StringTree->OnPaintText(Tree, C, FHintData.Node, FHintData.Column, ttNormal);
    } else if (Screen) {
        C->Font()->Assign(Screen->HintFont());
    }
    FTextHeight = C->TextHeight(u"Tg");
    FHintData.LineBreakStyle = hlbDefault;

    // A preset default hint wins, then the node's tooltip in tooltip mode, then the node's hint.
    // Empty text gives an empty rectangle, so no hint shows.
    if (!FHintData.DefaultHint.empty())
        FHintData.HintText = FHintData.DefaultHint;
    else if (IsTooltip())
        FHintData.HintText =
            Tree->QueryNodeTooltip(FHintData.Node, FHintData.Column, FHintData.LineBreakStyle);
    else
        FHintData.HintText = Tree->QueryNodeHint(FHintData.Node, FHintData.Column, FHintData.LineBreakStyle);
    if (FHintData.HintText.empty()) return TRect{};

    TRect Result;
    if (FHintData.Node && Tree->HintMode() == hmTooltip) {
        // When left open, the line-break style follows whether the node is multi-line.
        if (FHintData.LineBreakStyle == hlbDefault)
            FHintData.LineBreakStyle =
                FHintData.Node->States.Contains(vsMultiline) ? hlbForceMultiLine : hlbForceSingleLine;
        if (FHintData.LineBreakStyle == hlbForceMultiLine) {
            // Starts from the cell's display rectangle and measures the word-wrapped text inside
            // it to find the height.
            Result = Tree->GetDisplayRect(FHintData.Node, FHintData.Column, true, false, true);
            TRect Measured = Result;
            DrawText(C, FHintData.HintText, Measured, DT_CALCRECT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
            // The text margin goes on the side the text reads from.
            if (FHintData.BidiMode == bdLeftToRight) {
                Result.Right = Measured.Right + Tree->TextMargin();
            } else {
                Result.Left = Measured.Left - Tree->TextMargin() + 1;
                Result.Right = Measured.Right;
            }
            Result.Bottom = Measured.Bottom;
            ++Result.Right;
            // A text that fits its cell anyway needs no tooltip.
            if (Header->UseColumns() && HasColumn &&
                Tree->NodeHeight(FHintData.Node) + 2 >= Result.Height() &&
                Header->Columns()->Items(FHintData.Column)->Width() + 2 >= Result.Width() &&
                Result.Left >= 0 && Result.Top >= 0 && Tree->ClientWidth() + 3 >= Result.Right &&
                Tree->ClientHeight() + 3 >= Result.Bottom)
                return TRect{};
        } else {
            Result = Tree->LastHintRect();
            if (Tree->TreeOptions()->PaintOptions().Contains(toShowHorzGridLines)) --Result.Bottom;
        }
        InflateRect(Result, 1, 1);
        // One pixel of border is added and the window's origin is moved to -1, -1. For example,
        // {10,20,110,38} becomes {-1,-1,101,19}, which is 102 by 20.
        OffsetRect(Result, -1 - Result.Left, -1 - Result.Top);
    } else {
        // A plain hint wraps within MaxWidth and gets 6 extra pixels of height and a text margin
        // plus one line height of width.
        Result = Rect(0, 0, MaxWidth, FTextHeight);
        DrawText(C, FHintData.HintText, Result, DT_CALCRECT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        Result.Bottom += 6;
        Result.Right += Tree->TextMargin() + FTextHeight;
    }
    return Result;
}

void TLeanTreeHintWindow::ActivateHint(TRect Rect, const String& AHint) {
    TBaseLeanTree* Tree = FHintData.Tree;
    // An empty rectangle or a missing tree cancels the hint instead of showing it.
    if (IsRectEmpty(Rect) || !Tree) {
        if (Application) Application->CancelHint();
        return;
    }
    // A running animation ends before the new hint starts.
    // The new one runs in the old one's step; leaving the state lets it start, and the cancel
    // set once it is done stops the old loop.
    const bool WasAnimating = Tree->TreeStates().Contains(tsInAnimation);
    if (WasAnimating) Tree->DoStateChange({}, {tsInAnimation});

    // Keep the whole hint on the desktop.
    const TRect Desktop{0, 0, Screen ? Screen->DesktopWidth() : 1024, Screen ? Screen->DesktopHeight() : 768};
    // Bottom and right are clamped first, then top and left. A hint larger than the desktop
    // therefore keeps its top-left corner on screen.
    if (Rect.Bottom > Desktop.Bottom) OffsetRect(Rect, 0, Desktop.Bottom - Rect.Bottom);
    if (Rect.Right > Desktop.Right) OffsetRect(Rect, Desktop.Right - Rect.Right, 0);
    if (Rect.Top < Desktop.Top) OffsetRect(Rect, 0, Desktop.Top - Rect.Top);
    if (Rect.Left < Desktop.Left) OffsetRect(Rect, Desktop.Left - Rect.Left, 0);
    SetCaption(AHint);
    SetBoundsRect(Rect);
    for (TBitmap* B : {FDrawBuffer.get(), FBackground.get(), FTarget.get()})
        B->SetSize(Rect.Width(), Rect.Height());
    // A fade starts from what the screen shows there and a slide uncovers it: taken before the
    // hint shows, with the tree's own picture up to date.
    Tree->Update();
    // If the screen cannot be grabbed, the background is a plain info colour.
    if (!GrabScreen(Rect, FBackground.get())) {
        FBackground->Canvas()->Brush()->SetColor(clInfoBk);
        FBackground->Canvas()->FillRect(::Rect(0, 0, Rect.Width(), Rect.Height()));
    }
    // A fade begins with what lies beneath: the hint must not show whole first.
    FStep = 0;
    // A fade's first paint, with step 0 and a step size of 1, blends with zero opacity and shows
    // only the background.
    FStepSize = Animation() == hatFade ? 1 : 0;
    SetVisible(true);
    switch (Animation()) {
    case hatFade:
        // A fade runs 255 steps over twice the animation duration. A slide runs one step per row
        // over the duration.
        Tree->Animate(
            255, 2 * Tree->AnimationDuration(),
            [this](int Step, int StepSize, void*) { return AnimationStep(Step, StepSize); }, nullptr);
        break;
    case hatSlide:
        Tree->Animate(
            static_cast<Cardinal>(Rect.Height()), Tree->AnimationDuration(),
            [this](int Step, int StepSize, void*) { return AnimationStep(Step, StepSize); }, nullptr);
        break;
    default:
        Invalidate();
        break;
    }
    // This sets the cancel state so that the interrupted animation's next AnimationStep returns
    // false and its loop stops.
    if (WasAnimating && !GHintWindowDestroyed) Tree->DoStateChange({tsCancelHintAnimation});
}

bool TLeanTreeHintWindow::AnimationStep(int Step, int StepSize) {
    // Returning false stops the animation: when a window was destroyed, the handle is gone, the
    // window is hidden, there is no tree, or the tree cancelled it. Otherwise it repaints at once
    // and pumps messages.
    if (GHintWindowDestroyed || !HandleAllocated() || !Visible() || !FHintData.Tree ||
        FHintData.Tree->TreeStates().Contains(tsCancelHintAnimation))
        return false;
    // The window's paint shows the step, so that whatever paints it shows where the animation is.
    FStep = Step;
    FStepSize = StepSize;
    Invalidate();
    Update();
    if (Application) Application->ProcessMessages();
    return true;
}

void TLeanTreeHintWindow::Paint() {
    InternalPaint(FStep, FStepSize);
}

bool TLeanTreeHintWindow::PaintThemedBackground(TCanvas* Canvas, const TRect& R) {
    // A tree that follows the theme shows its hints as the theme draws a tooltip.
    TBaseLeanTree* Tree = FHintData.Tree;
    // Returns false when themes are off, the tree follows neither theme option, or no tooltip
    // theme opens. The caller then draws a plain rectangle.
    if (!Tree || !StyleServices::Enabled()) return false;
    const auto& Paint = Tree->TreeOptions()->PaintOptions();
    const bool Explorer = Paint.Contains(toUseExplorerTheme);
    if (!Explorer && !Paint.Contains(toThemeAware)) return false;
    const HTHEME Theme = OpenThemeData(HandleAllocated() ? Handle() : 0, u"TOOLTIP");
    if (!Theme) return false;
    TScopeExit Close([Theme] { CloseThemeData(Theme); });
    if (Explorer) return DrawThemeBackground(Theme, Canvas, TTP_STANDARD, TTSS_NORMAL, R);
    // The face alone, without the part's own frame; the window's edge frames it.
    TRect Face = R;
    // The part is drawn 4 pixels larger and clipped to R, so its own frame falls outside the
    // window.
    InflateRect(Face, 4, 4);
    if (!DrawThemeBackground(Theme, Canvas, TTP_STANDARD, TTSS_NORMAL, Face, &R)) return false;
    TRect Edge = R;
    DrawEdge(Canvas, Edge, BDR_RAISEDOUTER, BF_RECT);
    return true;
}

// Only step 0 renders the content into the buffer, and later steps reuse it. Each call then
// composes the buffer onto the window for the current step.
void TLeanTreeHintWindow::InternalPaint(int Step, int StepSize) {
    TBaseLeanTree* Tree = FHintData.Tree;
    const int W = Width(), H = Height();
    if (W <= 0 || H <= 0) return;
    if (FDrawBuffer->Width() != W || FDrawBuffer->Height() != H) FDrawBuffer->SetSize(W, H);
    TCanvas* B = FDrawBuffer->Canvas();
    if (Step == 0) {
        TRect R = Rect(0, 0, W, H);
        int TextTop = 2;
        int TextLeft = 3;
        if (Tree && IsTooltip()) {
            TRect TextInfo;
            String Unused;
            B->Font()->Assign(Tree->Font());
            Tree->GetTextInfo(FHintData.Node, FHintData.Column, B->Font(), TextInfo, Unused);
            if (FHintData.LineBreakStyle == hlbForceMultiLine) {
                TextTop = 1;
            } else {
                // The window's origin in the tree: its text goes exactly where the cell shows it.
                const TRect Cell = Tree->LastHintRect();
                // For example, a text top of 23 in a cell whose top is 20 gives TextTop 4, which
                // lines the tooltip's text up with the cell's.
                TextTop = TextInfo.Top - (Cell.Top - 1);
                TextLeft = Tree->TextMargin();
            }
        } else if (Screen) {
            B->Font()->Assign(Screen->HintFont());
        }
        if (Tree && FHintData.Node && Tree->DoGetHintKind(FHintData.Node, FHintData.Column) == vhkOwnerDraw) {
            // An owner-drawn hint has the whole buffer painted by the tree's OnDrawHint.
            Tree->DoDrawHint(B, FHintData.Node, R, FHintData.Column);
        } else {
            B->Font()->SetColor(clInfoText);
            B->Pen()->SetColor(clBlack);
            B->Brush()->SetColor(clInfoBk);
            B->Brush()->SetStyle(bsSolid);
            if (!PaintThemedBackground(B, R)) B->Rectangle(R);
            InflateRect(R, -1, -1);
            B->Brush()->SetStyle(bsClear);
            R.Top += TextTop - 1;
            R.Left += TextLeft;
            Cardinal Format = DT_TOP | DT_NOPREFIX;
            // Only a node tooltip forced to multi-line wraps. Centring applies only to a node's
            // hint, while right alignment applies to any hint.
            if (FHintData.Node && FHintData.LineBreakStyle == hlbForceMultiLine) Format |= DT_WORDBREAK;
            if (FHintData.Alignment == taRightJustify)
                Format |= DT_RIGHT;
            else if (FHintData.Alignment == taCenter && FHintData.Node)
                Format |= DT_CENTER;
            // FTextRect records where the text was drawn.
            FTextRect = R;
            DrawText(B, FHintData.HintText, R, Format);
        }
    }
    TCanvas* C = Canvas();
    const THintAnimationType Kind = Animation();
    if (StepSize < 1 || Kind == hatNone) {
        C->Draw(0, 0, FDrawBuffer.get());
    } else if (Kind == hatSlide) {
        // The bottom Step rows of the picture slide down into the top of the window; below them
        // the screen still shows what was there.
        const int Rows = std::clamp(Step, 0, H);
        C->CopyRect(Rect(0, 0, W, Rows), B, Rect(0, H - Rows, W, H));
        if (FBackground->Width() == W && FBackground->Height() == H)
            C->CopyRect(Rect(0, Rows, W, H), FBackground->Canvas(), Rect(0, Rows, W, H));
    } else {
        // The hint over what lay beneath it, more opaque at each step.
        if (FBackground->Width() == W && FBackground->Height() == H)
            FTarget->Assign(FBackground.get());
        else
            FTarget->SetSize(W, H);
        FTarget->SetPixelFormat(pf32bit);
        // Step 0..255 scales to 0..256, so the last step reaches full opacity. A background of the
        // wrong size is not used.
        BlendRectangle(FDrawBuffer.get(), FTarget.get(), Rect(0, 0, W, H), TPoint{0, 0}, 0,
                       MulDiv(std::clamp(Step, 0, 255), 256, 255), 0);
        C->Draw(0, 0, FTarget.get());
    }
}

// ---- The tree's side --------------------------------------------------------------------------

TClass TBaseLeanTree::ChooseHintWindowClass() {
    return TLeanTreeHintWindow::StaticClass();
}

THintAnimationType TBaseLeanTree::ResolveHintAnimation() const {
    // The desktop's own tooltip effects decide; the blending a fade needs is always at hand.
    if (FHintAnimation != hatSystemDefault) return FHintAnimation;
    if (!GetTooltipAnimation()) return hatNone;
    return GetTooltipFade() ? hatFade : hatSlide;
}

void TBaseLeanTree::DoGetHintSize(PLeanNode Node, TColumnIndex Column, TRect& R) {
    if (OnGetHintSize) OnGetHintSize(this, Node, Column, R);
}

void TBaseLeanTree::DoDrawHint(TCanvas* Canvas, PLeanNode Node, TRect R, TColumnIndex Column) {
    if (OnDrawHint) OnDrawHint(this, Canvas, Node, R, Column);
}

void TBaseLeanTree::CMHintShowPause(TCMHintShowPause& Message) {
    int& Pause = *Message.Pause();
    TPoint Cursor;
    const bool OverHeader = Header()->UseColumns() && Header()->Options().Contains(hoShowHint) &&
                            GetCursorPos(Cursor) && ScreenToClient(Cursor).Y < 0;
    // Tooltip mode, or the header after a hint window went away, shows with no pause.
    if (FHintMode == hmTooltip || (TLeanTreeHintWindow::HintWindowDestroyed() && OverHeader)) Pause = 0;
    // The pause runs on the tree's timers, so that it follows the tree's clock.
    KillTreeTimer(HintTimer);
    // The pause is at least 1 ms. Result becomes 1 only when the tree's timer started, and
    // HintPauseEnded then shows the hint if the tree is still the hint control.
    if (!StartTimer(HintTimer, static_cast<Cardinal>(std::max(Pause, 1)))) return;
    Message.Result = 1;
}

void TBaseLeanTree::HintPauseEnded() {
    KillTreeTimer(HintTimer);
    if (Application && Application->HintControl() == this) Application->ActivateHint(this);
}

void TBaseLeanTree::CMHintShow(TCMHintShow& Message) {
    THintInfo& Info = *Message.HintInfo();
    Message.Result = 1;
    // While the pointer stays inside the last hint's rectangle, nothing changes.
    if (PtInRect(FLastHintRect, Info.CursorPos)) return;

    THitInfo Hit;
    GetHitTestInfoAt(Info.CursorPos.X, Info.CursorPos.Y, true, Hit);
    bool Permission;
    // While editing, hints show only away from the edited node. Otherwise the tree must be
    // focused, or its form or the application must be active.
    if (FStates.Contains(tsEditing)) {
        Permission = Hit.HitNode != FFocusedNode;
    } else {
        Permission = Focused();
        if (!Permission)
            if (TCustomForm* Form = GetParentForm(this))
                Permission = Form->Active() || (Application && Application->Active());
    }
    bool ShowOwn = false;
    TRect CursorRect;
    if (!MouseCapture() && ShowHint() && !Dragging() && !IsMouseSelecting() &&
        !FStates.Contains(tsScrolling) && Header()->States().Empty() && Permission) {
        Message.Result = 0;
        const bool OwnWindow = ChooseHintWindowClass()->InheritsFrom(TLeanTreeHintWindow::StaticClass());
        const bool InHeader =
            Header()->UseColumns() && Header()->Options().Contains(hoShowHint) && Info.CursorPos.Y < 0;
        if (OwnWindow) {
            // A non-empty placeholder stands in, since this window takes its text from the hint
            // data.
            Info.HintStr = String(1, u' '); // the window draws its own text
        } else {
            // Another window class shows the text it is given: the column's, the control's or
            // the node's.
            const TColumnIndex Column =
                InHeader ? Header()->ColumnFromPosition(Info.CursorPos.X) : ColumnNone;
            TLTTooltipLineBreakStyle LineBreak = hlbDefault;
            if (InHeader && Header()->IsValidColumn(Column) && GetKeyState(VK_LBUTTON) >= 0 &&
                !Header()->Columns()->Items(Column)->Hint().empty())
                Info.HintStr = Header()->Columns()->Items(Column)->Hint();
            else if (FHintMode == hmDefault)
                Info.HintStr = GetShortHint(Hint());
            else if (Hit.HitNode && Hit.HitColumn > ColumnNotFound)
                Info.HintStr = FHintMode == hmTooltip
                                   ? QueryNodeTooltip(Hit.HitNode, Hit.HitColumn, LineBreak)
                                   : QueryNodeHint(Hit.HitNode, Hit.HitColumn, LineBreak);
        }
        if (InHeader) {
            const TColumnIndex Column = Header()->ColumnFromPosition(Info.CursorPos.X);
            int Left = 0, Right = 0;
            // In the header, there is no hint with no column under the pointer, with the left
            // button down or without the column's bounds. The cursor rectangle is the column's
            // header cell, above client y 0.
            if (Column < 0 || GetKeyState(VK_LBUTTON) < 0 || !Header()->ColumnBounds(Column, Left, Right)) {
                Message.Result = 1;
            } else {
                CursorRect = Rect(Left, -Header()->Height(), Right, 0);
                Info.HintPos.Y = std::max(Info.HintPos.Y, ClientToScreen(TPoint{0, 0}).Y);
                FHintData.DefaultHint = Header()->Columns()->Items(Column)->Hint();
                ShowOwn = !FHintData.DefaultHint.empty();
                if (!ShowOwn) Message.Result = 1;
                // Clearing the node makes CalcHintRect use the column's direction and its default
                // hint.
                Hit.HitNode = nullptr;
                Hit.HitColumn = Column;
            }
        } else if (FHintMode == hmDefault) {
            Info.HintStr = GetShortHint(Hint());
        } else if (Hit.HitNode && Hit.HitColumn > ColumnNotFound) {
            PLeanNode Node = Hit.HitNode;
            const TColumnIndex Column = Hit.HitColumn;
            FHintData.HintRect = TRect{};
            const TLTHintKind Kind = DoGetHintKind(Node, Column);
            bool Go = true;
            if (Kind == vhkOwnerDraw) {
                // An owner-drawn hint needs a size from OnGetHintSize, and an empty size means no
                // hint.
                DoGetHintSize(Node, Column, FHintData.HintRect);
                Go = !IsRectEmpty(FHintData.HintRect);
            }
            if (!Go) {
                Message.Result = 1;
            } else {
                int CellLeft = 0, CellRight = ClientWidth();
                if (Header()->IsValidColumn(Column)) {
                    Header()->ColumnBounds(Column, CellLeft, CellRight);
                    if (TreeOptions()->AutoOptions().Contains(toAutoSpanColumns)) {
                        auto* Columns = Header()->Columns();
                        // For example, if column 1 ends at 200 and columns 2 and 3 are empty and
                        // end at 300 and 400, CellRight becomes 400. The walk stops at the first
                        // column that is not empty.
                        for (TColumnIndex Next = Columns->GetNextVisibleColumn(Column);
                             Next > ColumnNone && DoGetCellIsEmpty(Node, Next);
                             Next = Columns->GetNextVisibleColumn(Next)) {
                            int L = 0, R = 0;
                            if (Header()->ColumnBounds(Next, L, R)) CellRight = R;
                        }
                    }
                }
                FHintData.DefaultHint.clear();
                if (FHintMode == hmTooltip) {
                    TRect R;
                    bool Show;
                    if (!Node->States.Contains(vsMultiline)) {
                        R = GetDisplayRect(Node, Column, true, true, true);
                        const TPoint M = QueryCellContentMargin(Node, Column, 2, Canvas());
                        // A single-line tooltip shows only with the pointer over the text inside
                        // the cell, and only when the text is cut off: past the visible right plus
                        // its margin, left of the cell, or off the top or bottom.
                        Show =
                            PtInRect(R, Info.CursorPos) && Info.CursorPos.X >= CellLeft &&
                            Info.CursorPos.X <= CellRight &&
                            (std::min(ClientWidth(), CellRight - 1) < R.Right + M.X ||
                             std::max(CellLeft, 0) > R.Left || ClientHeight() < R.Bottom + M.Y || R.Top < 0);
                    } else {
                        Show = Hit.HitPositions.Contains(hiOnItemLabel);
                        R = GetDisplayRect(Node, Column, true, false, false);
                    }
                    if (Show) {
                        // Exactly over the text.
                        Info.HintPos = ClientToScreen(R.TopLeft());
                        CursorRect = R;
                        ShowOwn = true;
                    } else {
                        Message.Result = 1;
                    }
                } else {
                    // A hint's cursor area is the node's rectangle held to the cell, and the hint
                    // goes at least 2 pixels below the node.
                    CursorRect = GetDisplayRect(Node, Column, false, false, false);
                    CursorRect.Left = std::max(CursorRect.Left, CellLeft);
                    CursorRect.Right = std::min(CursorRect.Right, CellRight);
                    Info.HintPos.Y =
                        std::max(Info.HintPos.Y, ClientToScreen(TPoint{0, CursorRect.Bottom}).Y) + 2;
                    ShowOwn = true;
                }
            }
        } else if (FHintMode == hmHintAndDefault) {
            // Outside nodes, hmHintAndDefault shows the control's own hint over the whole client
            // area.
            FHintData.DefaultHint = GetShortHint(Hint());
            ShowOwn = !FHintData.DefaultHint.empty();
            if (!ShowOwn) Message.Result = 1;
            CursorRect = ClientRect();
        } else {
            Message.Result = 1;
        }
    }
    // On success, the window gets a pointer to the tree's FHintData, and FLastHintRect keeps the
    // area checked at the start.
    if (Message.Result == 0 && ShowOwn) {
        Info.HintWindowClass = ChooseHintWindowClass();
        FHintData.Tree = this;
        FHintData.Column = Hit.HitColumn;
        FHintData.Node = Hit.HitNode;
        FLastHintRect = CursorRect;
        Info.CursorRect = CursorRect;
        Info.HintData = &FHintData;
    } else {
        FLastHintRect = TRect{};
        // Nothing of the tree's own: ask again as soon as the pointer moves on.
        if (Message.Result != 0) Info.CursorRect = TRect{};
    }
    // The tree's tsHint state follows whether a hint is being shown.
    if (Message.Result == 0)
        DoStateChange({tsHint});
    else if (FStates.Contains(tsHint))
        DoStateChange({}, {tsHint});
}
