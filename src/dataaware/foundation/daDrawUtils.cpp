/*
 * Shared helpers for the library's controls: cell text and button painting, theme and
 * common-controls decisions, walks up owner and parent chains, synthesised key and mouse messages,
 * and typing into picture-masked edits. Painting routines save the canvas brush, pen and font
 * values they change and restore them afterwards, so callers keep their canvas settings. The
 * picture-mask routines share one process-wide checker. daPictureTyped and daPictureMaskKeyPress
 * go through daCheckPicture, which uses the installed checker or else builds the library's
 * validator. daPaintControlCopy sets csPaintCopy while a control paints itself, and the button
 * painters read that flag to draw an unpressed look.
 */
#include "dataaware/foundation/daDrawUtils.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daPictureValidator.h"
#include "platform/base/Encoding.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Rtf.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>
#include <cstdlib>

// ---- Painting ---------------------------------------------------------------------------------

bool daTextFillsRect(TCanvas* Canvas, const TRect& Rect, Cardinal Flags) {
    // Measures a single space at the rectangle's width, so R's height becomes the height of one
    // line. Two vertical border widths plus 3 are added before comparing that height with the
    // rectangle's height.
    TRect R(0, 0, daRectWidth(Rect), 0);
    DrawText(Canvas, u" ", R, Flags | DT_CALCRECT);
    return R.Bottom - R.Top + 2 * GetSystemMetrics(SM_CYBORDER) + 3 >= daRectHeight(Rect);
}

void daDrawCellText(TCanvas* Canvas, const TRect& ARect, int LeftMargin, int Flags, TAlignment Alignment,
                    const String& Text, int TopMargin) {
    // The text rectangle is relative to ARect until the offset below. Right-justified text keeps 2
    // pixels free on the right. Centred text starts at 0 when LeftMargin is under 4 and at 2
    // otherwise. The bottom pixel row is always left out.
    const int W = daRectWidth(ARect), H = daRectHeight(ARect);
    TRect T;
    switch (Alignment) {
    case taRightJustify:
        T = TRect(LeftMargin, TopMargin, W - 2, H - 1);
        break;
    case taCenter:
        T = TRect(LeftMargin < 4 ? 0 : 2, TopMargin, W, H - 1);
        break;
    default:
        T = TRect(LeftMargin, TopMargin, W, H - 1);
        break;
    }
    OffsetRect(T, ARect.Left, ARect.Top);

    const TBrushStyle OldStyle = Canvas->Brush()->Style();
    // The brush style is restored on every exit, including when DrawText throws.
    TScopeExit RestoreBrush([&] { Canvas->Brush()->SetStyle(OldStyle); });
    Canvas->Refresh();
    // The fill uses a solid brush. The brush is then cleared so that DrawText does not paint a
    // background behind the glyphs.
    Canvas->Brush()->SetStyle(bsSolid);
    if (!(Flags & dctNoFill)) Canvas->FillRect(ARect);
    Canvas->Brush()->SetStyle(bsClear);

    // The base format depends only on the alignment. dctAccelerator clears DT_NOPREFIX from it so
    // that "&" marks an accelerator.
    Cardinal Format = Alignment == taRightJustify ? 0x842 : Alignment == taCenter ? 0x841 : 0x840;
    if (Flags & dctAccelerator) Format &= ~DT_NOPREFIX;
    if (Flags & dctWordBreak) Format |= DT_WORDBREAK;
    if (Flags & dctSingleLine) Format |= DT_SINGLELINE | DT_VCENTER;
    // Word break is dropped when an ellipsis is asked for, or when the text rectangle holds only
    // one line, as measured by daTextFillsRect.
    if ((Format & DT_WORDBREAK) && ((Flags & dctEllipsis) || daTextFillsRect(Canvas, T, Format)))
        Format &= ~DT_WORDBREAK;
    if (Flags & dctEllipsis) Format |= DT_END_ELLIPSIS;
    DrawText(Canvas, Text, T, Format);
}

void daMakeDropDownGlyph(TBitmap* Bitmap) {
    // Seven pixels wide, four high; the olive corner pixel names the transparent colour.
    Bitmap->SetSize(7, 4);
    TCanvas* C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clOlive);
    C->FillRect(Rect(0, 0, 7, 4));
    C->Brush()->SetColor(clBlack);
    // Each row is one pixel shorter at both ends than the row above. The black runs span x 0..7,
    // 1..6, 2..5 and 3..4, which gives a downward triangle.
    for (int Row = 0; Row < 4; ++Row)
        C->FillRect(Rect(Row, Row, 7 - Row, Row + 1));
    Bitmap->SetTransparentColor(clOlive);
    Bitmap->SetTransparent(true);
}

void daDrawEllipsisButton(TCanvas* Canvas, const TRect& ARect, TButtonState State, TControlState ControlState,
                          bool Transparent, bool NoEdge) {
    TRect R = ARect;
    if (!NoEdge) {
        Cardinal Flags = BF_RECT;
        if (!Transparent) Flags |= BF_MIDDLE;
        // A copy (csPaintCopy) always gets the raised edge, even when State is down.
        if (State == bsDown && !ControlState.Contains(csPaintCopy)) Flags |= BF_FLAT;
        DrawEdge(Canvas, R, EDGE_RAISED, Flags);
    }
    const int Width = daRectWidth(ARect), Height = daRectHeight(ARect);
    // Worked example for a 16×16 rect in the up state. W = max(1, 17/8) = 2. X = Left+8-1 and Y =
    // Top+8-1. The three 2×2 dots start at Left+2, Left+6 and Left+10, from Top+6. A pressed
    // button moves the dots one pixel right and down.
    const int W = std::max(1, (Width + 1) / 8);
    int X = ARect.Left + Width / 2, Y = ARect.Top + (Height + 1) / 2;
    if (State != bsDown) {
        --X;
        --Y;
    }
    const TBrushStyle OldStyle = Canvas->Brush()->Style();
    const TColor OldColor = Canvas->Brush()->Color();
    Canvas->Brush()->SetColor(clBlack);
    for (int Dot = -1; Dot <= 1; ++Dot) {
        const int Left = X + Dot * 2 * W - W / 2;
        Canvas->FillRect(TRect(Left, Y - W / 2, Left + W, Y - W / 2 + W));
    }
    Canvas->Brush()->SetColor(OldColor);
    Canvas->Brush()->SetStyle(OldStyle);
}

void daDrawComboButton(TCanvas* Canvas, const TRect& ARect, TButtonState State, TControlState ControlState,
                       bool Enabled) {
    TRect R = ARect;
    Cardinal Flags = DFCS_SCROLLCOMBOBOX;
    // A disabled button takes precedence over any state. An enabled button looks pushed only when
    // it is not up and is not being painted as a copy.
    if (!Enabled)
        Flags |= DFCS_INACTIVE;
    else if (!(State == bsUp || ControlState.Contains(csPaintCopy)))
        Flags |= DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(Canvas, R, DFC_SCROLL, Flags);
}

void daDrawThemedButton(bool Pressed, bool Hot, const TRect& ARect, TCanvas* Canvas) {
    TRect R = ARect;
    InflateRect(R, 3, 3);
    Cardinal Flags = DFCS_BUTTONPUSH;
    // Pressed wins over Hot when both are true.
    if (Pressed)
        Flags |= DFCS_PUSHED;
    else if (Hot)
        Flags |= DFCS_HOT;
    DrawFrameControl(Canvas, R, DFC_BUTTON, Flags);
}

void daDrawHighlightFocusRect(TCanvas* Canvas, const TRect& ARect) {
    const TBrushStyle OldStyle = Canvas->Brush()->Style();
    const TColor OldPen = Canvas->Pen()->Color();
    const TColor OldText = Canvas->Font()->Color();
    // Pen colour, font colour and brush style are restored on every exit.
    TScopeExit Restore([&] {
        Canvas->Brush()->SetStyle(OldStyle);
        Canvas->Pen()->SetColor(OldPen);
        Canvas->Font()->SetColor(OldText);
    });
    Canvas->Pen()->SetColor(clHighlight);
    // With a clear brush, Rectangle draws only the highlight-coloured outline and leaves the
    // inside unpainted.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(ARect);
    Canvas->Font()->SetColor(clHighlightText);
    Canvas->DrawFocusRect(ARect);
}

void daDrawDottedLine(TCanvas* Canvas, const TPoint& From, const TPoint& To) {
    const int DX = To.X - From.X, DY = To.Y - From.Y;
    // N is the longer axis distance. A dot is placed every two pixels along it. Example: From
    // (0,0) to (10,0) gives N = 10, Steps = 5, StepX = 2 and five dots at x = 0, 2, 4, 6, 8. A
    // diagonal from (0,0) to (6,6) gives dots at (0,0), (2,2) and (4,4).
    const int N = std::max(std::abs(DX), std::abs(DY));
    const int Steps = std::max(1, N / 2);
    const int StepX = DX / Steps, StepY = DY / Steps;
    const TColor C = Canvas->Pen()->Color();
    // A level or upright line of every other pixel (a tree's lines) is one run of a pattern.
    const int Count = (N + 1) / 2;
    // The pattern path requires at least two dots. When N ≤ 2, Count is 1 and the pixel loop draws
    // the single dot.
    if (Count > 1 && ((DY == 0 && std::abs(StepX) == 2) || (DX == 0 && std::abs(StepY) == 2))) {
        // Drawn where a bit is clear: every other column, or every other row, from From on.
        static constexpr Byte Across[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
        static constexpr Byte Down[8] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
        // Last is the final dot, so Run covers From..Last inclusive. For the (10,0) example, Last
        // is (8,0) and Run is (0,0,9,1).
        const TPoint Last{From.X + (Count - 1) * StepX, From.Y + (Count - 1) * StepY};
        const TRect Run(std::min(From.X, Last.X), std::min(From.Y, Last.Y), std::max(From.X, Last.X) + 1,
                        std::max(From.Y, Last.Y) + 1);
        Canvas->SetPatternPixels(Run, DY == 0 ? Across : Down, From, C);
        return;
    }
    TPoint P = From;
    for (int I = 0; I < N; I += 2) {
        Canvas->SetPixels(P.X, P.Y, C);
        P.X += StepX;
        P.Y += StepY;
    }
}

// ---- Theme and system version -----------------------------------------------------------------

void daPaintControlCopy(TWinControl* Control, TCanvas* Canvas, int X, int Y) {
    // csPaintCopy is set only for the duration of PaintTo. The scope exit clears it and
    // invalidates the control so that its next normal paint replaces the copy look.
    TControlState State = Control->ControlState();
    State.Include(csPaintCopy);
    Control->SetControlState(State);
    TScopeExit Back([&] {
        TControlState S = Control->ControlState();
        S.Exclude(csPaintCopy);
        Control->SetControlState(S);
        Control->Invalidate();
    });
    Control->Invalidate();
    Control->PaintTo(Canvas, X, Y);
}

bool daThemesActive(TControl* Control) {
    const bool Active = IsThemeActive();
    TControl* Level = Control;
    // Checks at most three levels: the control, its parent and its grandparent. The first level
    // with a readable "DisableThemes" property decides. If no level has one, the system theme
    // state is returned.
    for (int Depth = 0; Depth < 3 && Level; ++Depth) {
        if (const TPropInfo* P = GetPropInfo(Level, u"DisableThemes"); P && P->Reader)
            return GetOrdProp(Level, P) ? false : Active;
        Level = Level->Parent();
    }
    return Active;
}

// The layer's windows stand for the systems with the new common controls (6.0).
bool daIsVistaOrLater() {
    return true;
}

Cardinal daGetComCtl32Version() {
    static const Cardinal Version = 0x00060000;
    return Version;
}

bool daHasThemedComCtlOf(bool VistaOrLater, Cardinal ComCtlVersion) {
    if (!VistaOrLater) return false;
    // Example: the 0x00060000 returned above gives Major 6, so the answer is true. Version 5.81
    // gives false and 5.82 gives true. When VistaOrLater is false, the answer is false whatever
    // the version.
    const Cardinal Major = ComCtlVersion >> 16, Minor = ComCtlVersion & 0xFFFF;
    return Major > 5 || (Major == 5 && Minor >= 82);
}

bool daHasThemedComCtl() {
    return daHasThemedComCtlOf(daIsVistaOrLater(), daGetComCtl32Version());
}

// ---- Owners, parents, windows -----------------------------------------------------------------

TCustomForm* daGetOwnerForm(TComponent* Component) {
    // The walk starts with the component itself, so a form passed in is returned unchanged. It
    // returns nullptr when no owner in the chain is a form.
    for (TComponent* C = Component; C; C = C->Owner())
        if (auto* F = dynamic_cast<TCustomForm*>(C)) return F;
    return nullptr;
}

TComponent* daGetOwnerFormOrFrame(TComponent* Component) {
    // At each level the form test comes before the frame test. Frames are recognised only by class
    // name through daIsKindOf.
    for (TComponent* C = Component; C; C = C->Owner()) {
        if (dynamic_cast<TCustomForm*>(C)) return C;
        if (daIsKindOf(C, u"TCustomFrame")) return C;
    }
    return nullptr;
}

void daNotifyDesignerModified(TComponent*) {}

bool daIsDesigning(TControl* Control) {
    if (!Control) return false;
    TCustomForm* Form = GetParentForm(Control, true);
    // The parent form's design state decides when there is a parent form. Otherwise the control's
    // own state decides.
    const TComponent* Subject = Form ? static_cast<TComponent*>(Form) : Control;
    return Subject->ComponentState().Contains(csDesigning);
}

void daClearClipChildren(TWinControl* Control) {
    if (!Control || !Control->HandleAllocated()) return;
    const HWND Wnd = Control->WindowHandle();
    // Clearing WS_CLIPCHILDREN stops the window's own painting from being clipped out of its child
    // windows' areas. Without a window handle nothing changes.
    SetWindowLong(Wnd, GWL_STYLE, GetWindowLong(Wnd, GWL_STYLE) & ~LONG_PTR(WS_CLIPCHILDREN));
}

bool daHasChildOutsideClient(TWinControl* Control) {
    if (!Control) return false;
    const TRect Client = Control->ClientRect();
    for (int I = 0; I < Control->ControlCount(); ++I) {
        auto* W = dynamic_cast<TWinControl*>(Control->Controls(I));
        // Only visible windowed children are tested, and only by their top-left corner against the
        // client rectangle.
        if (W && W->Visible() && !Client.Contains(TPoint{W->Left(), W->Top()})) return true;
    }
    return false;
}

void daGetWorkArea(TRect& Rect) {
    // When no Screen object exists, a fixed 1024×768 area is returned.
    Rect = Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1024, 768);
}

void daSetController(TComponent*& ControllerField, TComponent* NewController, TComponent* Control) {
    // The free notification is requested before the equality test, so it is requested again even
    // when the controller does not change.
    if (NewController && Control) NewController->FreeNotification(Control);
    if (NewController == ControllerField) return;
    TComponent* Old = ControllerField;
    ControllerField = NewController;
    // A control moved straight to another controller leaves the first one's list too; a
    // stale entry there would go on styling a control that controller no longer owns.
    if (Old)
        if (auto* List = dynamic_cast<TList*>(daGetControllerList(Old)))
            List->Remove(static_cast<TObject*>(Control));
    // A controller whose list is not a TList is skipped, and the field is still updated.
    if (NewController)
        if (auto* List = dynamic_cast<TList*>(daGetControllerList(NewController)))
            List->Add(static_cast<TObject*>(Control));
}

bool daShownWithoutRoom(const TWinControl* Control, const TControl* Box) {
    return Control->Showing() && Box && Box->Align() != alNone && (Box->Width() == 0 || Box->Height() == 0);
}

// ---- Input ------------------------------------------------------------------------------------

bool daIsEditingKey(Word Key) {
    // Backspace, Space and Delete, plus two fixed virtual-key ranges, count as editing keys. Every
    // other key does not.
    return Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE || (Key >= 0x30 && Key <= 0x6F) ||
           Key > 0x91;
}

int daShiftStateToKeyFlags(TShiftState Shift) {
    // Shift, Alt and Ctrl set bits 1, 2 and 4 of an index into Table. Example: Shift+Ctrl gives
    // index 5, and Table[5] = 3.
    static const int Table[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    int Bits = 0;
    if (Shift.Contains(ssShift)) Bits |= 1;
    if (Shift.Contains(ssAlt)) Bits |= 2;
    if (Shift.Contains(ssCtrl)) Bits |= 4;
    return Table[Bits];
}

void daPostKeyWithModifier(HWND Wnd, Word Key, Word Modifier) {
    Byte Saved[256], State[256];
    GetKeyboardState(Saved);
    // The current keyboard state is kept in Saved. Only the copy is changed to mark the modifier
    // and the key as pressed.
    std::copy(Saved, Saved + 256, State);
    State[Modifier & 0xFF] = 0x81;
    State[Key & 0xFF] = 0x81;
    SetKeyboardState(State);
    TScopeExit Restore([&] { SetKeyboardState(Saved); });
    // The state is back before the posted key is read; Alt, which a key message carries itself,
    // goes with it, as a key typed with Alt held comes. The release says it is one.
    const bool Alt = (Modifier & 0xFF) == VK_MENU;
    const LPARAM Data = 1 | (Alt ? KF_ALTDOWN_BIT : 0);
    // The key-down message uses a repeat count of 1. The key-up message additionally carries the
    // up and repeat bits.
    PostMessage(Wnd, Alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Key, Data);
    PostMessage(Wnd, Alt ? WM_SYSKEYUP : WM_KEYUP, Key, Data | KF_UP_BIT | KF_REPEAT_BIT);
}

void daPostLButtonUp() {
    TCustomForm* Form = Screen ? Screen->ActiveForm() : nullptr;
    if (!Form || !Form->HandleAllocated()) return;
    // A form that holds the button gets the message itself. Otherwise its windowed descendants are
    // searched depth first, and the first one with a handle that holds the button gets the single
    // message. If no such control is found, nothing is posted.
    if (Form->ControlState().Contains(csLButtonDown)) {
        PostMessage(Form->WindowHandle(), WM_LBUTTONUP, 0, 0);
        return;
    }
    std::vector<TWinControl*> Stack{Form};
    while (!Stack.empty()) {
        TWinControl* W = Stack.back();
        Stack.pop_back();
        for (int I = 0; I < W->ControlCount(); ++I) {
            auto* Child = dynamic_cast<TWinControl*>(W->Controls(I));
            if (!Child) continue;
            if (Child->HandleAllocated() && Child->ControlState().Contains(csLButtonDown)) {
                PostMessage(Child->WindowHandle(), WM_LBUTTONUP, 0, 0);
                return;
            }
            // Children without a handle are still searched, because their own windowed children
            // may hold the button.
            Stack.push_back(Child);
        }
    }
}

namespace {
TdaPictureCheck& PictureCheck() {
    // One checker is shared by the whole process. It is constructed on first use and stays empty
    // until one is set.
    static TdaPictureCheck Check;
    return Check;
}
} // namespace

void daSetPictureCheck(TdaPictureCheck Check) {
    PictureCheck() = std::move(Check);
}

void daInstallPictureValidator() {
    // An installed checker, including a custom one, is never replaced.
    if (PictureCheck()) return;
    daSetPictureCheck([](const String& Mask, String& Text, bool AutoFill) {
        TdaPictureValidator V(Mask, AutoFill);
        return int(V.Picture(Text, AutoFill));
    });
}

int daCheckPicture(const String& Mask, String& Text, bool AutoFill) {
    // The library's own validator unless another checker was installed.
    if (PictureCheck()) return PictureCheck()(Mask, Text, AutoFill);
    // With no checker installed, the answer matches the one daInstallPictureValidator would give.
    TdaPictureValidator V(Mask, AutoFill);
    return int(V.Picture(Text, AutoFill));
}

TdaTypedPicture daPictureTyped(const String& Mask, bool AutoFill, const String& Text, int SelStart,
                               int SelLength, Char Key, bool RetryAfterBlank) {
    const int Length = int(Text.size());
    // Both ends of the selection are clamped into the text. Example: Text "12" with SelStart 5 and
    // SelLength 1 gives Before = After = 2, so the key is appended.
    const int Before = std::clamp(SelStart, 0, Length);
    const int After = std::clamp(SelStart + SelLength, Before, Length);
    auto With = [&](Char C) { return Text.substr(0, Before) + C + Text.substr(After); };
    TdaTypedPicture Typed{0, With(Key)};
    Typed.Result = daCheckPicture(Mask, Typed.Text, AutoFill);
    // The retry keeps its answer only when the blank itself was not refused, even if the key is
    // then refused. If the blank is refused, the first text and answer stand.
    if (AutoFill && RetryAfterBlank && Typed.Result == prError) {
        String Retry = With(u' ');
        if (daCheckPicture(Mask, Retry, AutoFill) != prError) {
            // The key follows the blank text as the checker left it, which may include a literal
            // that auto-fill completed.
            Retry += Key;
            Typed.Result = daCheckPicture(Mask, Retry, AutoFill);
            Typed.Text = Retry;
        }
    }
    return Typed;
}

bool daIsPrintableChar(Char Key) {
    return (Key >= 32 && Key <= 254) || Key > 255;
}

bool daPictureMaskKeyPress(TCustomEdit* Edit, const String& Mask, bool AutoFill, Char& Key) {
    if (!Edit || !daIsPrintableChar(Key)) return false;
    const String Text = Edit->Text();
    const int Length = int(Text.size());
    const int SelStart = Edit->SelStart(), SelLength = Edit->SelLength();
    // Returns false unless the selection reaches the end of the text. Keys typed in the middle are
    // left to the edit.
    if (SelStart < Length - SelLength) return false;
    const bool AllSelected = SelLength > 0 && SelLength >= Length;
    const int Before = std::clamp(SelStart, 0, Length);
    const int After = std::clamp(SelStart + SelLength, Before, Length);
    String Candidate = Text.substr(0, Before) + Key + Text.substr(After);
    const int Result = daCheckPicture(Mask, Candidate, AutoFill);
    const int Growth = int(Candidate.size()) - Length;
    // Only a complete or incomplete answer changes the edit. Any other answer leaves the text
    // unchanged, and the key is still consumed below.
    if (Result == 0 || Result == 1) {
        Edit->SetText(Candidate);
        int Caret;
        // Example: "12" with the caret at 2 and a typed "3", which the checker completes to
        // "12/3", gives Growth 2. With answer 0 the caret goes to 4. With answer 1 and no
        // selection it also goes to 2 + 2 = 4.
        if (AllSelected)
            Caret = int(Candidate.size());
        else if (Result == 0)
            Caret = Growth > 0 ? SelStart + Growth : SelStart + 1;
        else
            Caret = SelLength == 0 ? SelStart + Growth : SelStart + 1;
        Edit->SetSelStart(std::clamp(Caret, 0, int(Candidate.size())));
        Edit->SetSelLength(0);
    } else if (Result == 3 && SelStart + SelLength >= Length) {
        MessageBeep();
    }
    // The key is consumed whether or not the text changed, so a refused character never reaches
    // the edit.
    Key = 0;
    return true;
}

void daSetTransparentStyle(TControl* Control, bool Transparent) {
    TControlStyle S = Control->ControlStyle();
    if (Transparent)
        S.Exclude(csOpaque);
    else
        S.Include(csOpaque);
    Control->SetControlStyle(S);
}

String daRtfToPlainText(const AnsiString& Rtf) {
    // Bytes that do not look like rich text, and rich text that fails to parse, are both decoded
    // as plain text.
    if (!LooksLikeRtf(Rtf)) return DecodeText(Rtf);
    try {
        return ReadRtf(Rtf).Text();
    } catch (const ERtfError&) {
        return DecodeText(Rtf);
    }
}
