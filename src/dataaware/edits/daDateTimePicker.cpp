/*
 * Shows a date, a time or both as formatted text and lets the user change it one part at a time
 * with digits, letters, arrow keys, Home and End, the mouse or a drop-down month calendar; the
 * value goes to a bound field or stays in the picker. DataChange reads the field into FDateTime
 * and the text. Key handling decodes FDateTime into a TWork, changes one part, and ApplyParts and
 * WriteDateTime store it back; UpdateData later hands it to the field. FPos is the 1-based index
 * of the selected part and is shared by selection, stepping and digit entry. FInDigitEdit marks a
 * half-typed part, which CommitDigitEntry must finish before another part or the calendar is used.
 * DropDown creates the calendar once and sets a global mouse hook that closes it on outside
 * presses; CloseUp removes the hook.
 */
#include "dataaware/edits/daDateTimePicker.h"

#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/CharTypes.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Keyboard.h"

#include <cmath>
#include <utility>

namespace {

// Posted by a picker to itself when it lost the focus: the calendar goes unless the focus came
// back first.
const UINT WM_DADESTROYCALENDAR = RegisterWindowMessage(u"OVELDATEPICKERDESTROYCALENDAR");

// One mouse hook serves all pickers: only the active control's calendar can be open.
HHOOK GPickerMouseHook = 0;

// A press outside the open calendar and its picker closes the calendar; the press goes on.
LRESULT PickerMouseHookProc(int Code, WPARAM Msg, LPARAM Data) {
    // The next hook is called first and its result is returned unchanged, so the press reaches its
    // window whatever happens here; the close is only posted and runs after the press has been
    // delivered.
    const LRESULT Result = CallNextHookEx(GPickerMouseHook, Code, Msg, Data);
    // Only left presses in a client or non-client area count, and only while the screen object
    // exists; the hook serves whichever picker is the screen's active control, so one hook is
    // enough for all pickers.
    if (Code == HC_ACTION && (Msg == WM_LBUTTONDOWN || Msg == WM_NCLBUTTONDOWN) && Screen) {
        const auto* Info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(Data);
        auto* P = dynamic_cast<TdaDBCustomDateTimePicker*>(Screen->ActiveControl());
        // While its month or year menu is open the calendar handles the press itself.
        if (P && P->DroppedDown() && P->HandleAllocated() && !P->Calendar()->IsPopupYearMonthShowing()) {
            // Both rectangles and the hook's point are in screen coordinates, so a press on the
            // picker itself, its button included, leaves the calendar open.
            TRect Calendar, Picker;
            GetWindowRect(P->Calendar()->Handle(), Calendar);
            GetWindowRect(P->Handle(), Picker);
            // The posted CM_CANCELMODE carries LParam 0, so WndProc finds no sender and calls
            // CloseUp(true): a press elsewhere keeps the day chosen in the calendar.
            if (!PtInRect(Calendar, Info->pt) && !PtInRect(Picker, Info->pt))
                PostMessage(P->Handle(), CM_CANCELMODE, 0, 0);
        }
    }
    return Result;
}

// Does nothing when no hook is set, and resets the handle to 0 so the next DropDown installs a
// fresh hook; CloseUp and the destructor both call it.
void RemovePickerMouseHook() {
    if (!GPickerMouseHook) return;
    UnhookWindowsHookEx(GPickerMouseHook);
    GPickerMouseHook = 0;
}

// Truncation goes toward zero, so a date before the zero day keeps its sign: DayOf(-1.25) is -1
// and TimeOf(-1.25) is 0.25, the same fraction as for 1.25. ApplyParts subtracts the time for
// negative days to match.
TDateTime DayOf(TDateTime V) {
    return std::trunc(V);
}

TDateTime TimeOf(TDateTime V) {
    return std::fabs(V - std::trunc(V));
}

// Both the top-row digit keys and the numeric-keypad digits count; VK_NUMPAD0 + 9 is the keypad's
// 9.
bool IsDigitKey(Word Key) {
    return (Key >= '0' && Key <= '9') || (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9);
}

// Only single digits get the leading zero: 7 gives "07", 42 gives "42", and 123 stays "123".
String Pad2(int V) {
    return V < 10 ? u"0" + IntToStr(V) : IntToStr(V);
}

// Folds ASCII capitals only; format letters are ASCII, and any other character comes back
// unchanged.
Char LowerOf(Char C) {
    return C >= u'A' && C <= u'Z' ? Char(C + 32) : C;
}

// The default width of the drop-down button, at least 15 pixels. Right and centre placement of the
// calendar also leave this width for the button.
int ScrollBarButtonWidth() {
    return std::max(GetSystemMetrics(SM_CXVSCROLL), 15);
}

} // namespace

// ---- Options ----------------------------------------------------------------------------------

void TdaDTInterval::Assign(TPersistent* Source) {
    // A source of another class goes to the base Assign. The interval is copied through its
    // setter, so any check that the setter makes runs here too.
    auto* Other = dynamic_cast<TdaDTInterval*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    SetMinutesInterval(Other->MinutesInterval());
    RoundMinutes = Other->RoundMinutes;
}

TdaCalendarOptions::TdaCalendarOptions()
    : FColors(std::make_unique<TdaDateTimeColors>()), FFont(std::make_unique<TFont>()),
      FPopupYearOptions(std::make_unique<TdaPopupYearOptions>()) {}

TdaCalendarOptions::~TdaCalendarOptions() = default;

// Colours, font and year-menu options are copied into this object's own instances through their
// Assign, so each object keeps its own.
void TdaCalendarOptions::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaCalendarOptions*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    Alignment = Other->Alignment;
    FColors->Assign(Other->Colors());
    FFont->Assign(Other->Font());
    Width = Other->Width;
    Height = Other->Height;
    Options = Other->Options;
    FPopupYearOptions->Assign(Other->PopupYearOptions());
    FirstDayOfWeek = Other->FirstDayOfWeek;
}

// Values equal to these defaults are not stored.
void TdaDTInterval::Published(TPublisher<TdaDTInterval>& P) {
    P.Property(u"MinutesInterval", &TdaDTInterval::MinutesInterval, &TdaDTInterval::SetMinutesInterval)
        .Default(1);
    P.Property(u"RoundMinutes", &TdaDTInterval::RoundMinutes).Default(false);
}

void TdaCalendarOptions::Published(TPublisher<TdaCalendarOptions>& P) {
    P.Property(u"Alignment", &TdaCalendarOptions::Alignment).Default(dadtaLeft);
    P.Property(u"Colors", &TdaCalendarOptions::Colors, &TdaCalendarOptions::SetColors);
    P.Property(u"Font", &TdaCalendarOptions::Font, &TdaCalendarOptions::SetFont);
    P.Property(u"Options", &TdaCalendarOptions::Options).Default(TdaMonthOptions{mdoDayState});
    P.Property(u"PopupYearOptions", &TdaCalendarOptions::PopupYearOptions,
               &TdaCalendarOptions::SetPopupYearOptions);
    P.Property(u"FirstDayOfWeek", &TdaCalendarOptions::FirstDayOfWeek).Default(dadowLocaleDefault);
}

// Returns the calendar's top-left screen point. Example: left alignment, DropPoint (900, 700),
// picker top 680 and width 121, calendar 200 by 180, screen 1024 wide, work area ending at 860.
// 700 + 180 passes 860 and 680 - 180 = 500 is above 0, so Y = 500. 900 + 200 reaches 1024, so X =
// 900 + 121 - 200 - 1 = 820, and the calendar's right edge meets the picker's.
TPoint daPlacePopupCalendar(TdaDTCalAlignment Alignment, TPoint DropPoint, int PickerTop, int PickerWidth,
                            int CalendarWidth, int CalendarHeight, int ScreenWidth, int WorkAreaBottom) {
    TPoint P = DropPoint;
    // Above the picker when there is no room below and there is room above.
    if (DropPoint.Y + CalendarHeight > WorkAreaBottom && PickerTop - CalendarHeight > 0)
        P.Y = PickerTop - CalendarHeight;
    // W is kept free at the right for the picker's button: while the calendar fits on the screen,
    // right alignment puts its right edge W + 1 pixels inside the picker's right edge.
    const int W = ScrollBarButtonWidth();
    const int X = DropPoint.X;
    switch (Alignment) {
    case dadtaLeft:
        P.X = X + CalendarWidth >= ScreenWidth ? X + PickerWidth - CalendarWidth - 1 : X;
        break;
    case dadtaRight:
        P.X = X + CalendarWidth < ScreenWidth ? X + PickerWidth - W - CalendarWidth - 1
                                              : X + PickerWidth - CalendarWidth - 1;
        break;
    // Centres the calendar on the picker's width less the button. Example with X 100, picker 121,
    // calendar 200 and W 17: (121 - 200 - 17 - 1) / 2 is -48 by integer division, so X = 52.
    case dadtaCenter:
        P.X = X + CalendarWidth < ScreenWidth ? (PickerWidth - CalendarWidth - W - 1) / 2 + X
                                              : X + PickerWidth - CalendarWidth - 1;
        break;
    }
    // Only right and centre placement are pulled back to the screen's left edge.
    if (Alignment != dadtaLeft && P.X < 0) P.X = 0;
    return P;
}

// ---- The button -------------------------------------------------------------------------------

TdaDateBtnWinControl::TdaDateBtnWinControl(TComponent* AOwner) : TWinControl(AOwner) {
    // Null when the owner is not a picker; each handler below then falls back to the plain window
    // behaviour.
    EditControl = dynamic_cast<TdaDBCustomDateTimePicker*>(AOwner);
}

// Answering 1 tells the system the background is erased, so nothing is filled behind the button.
// FSkipUpdate is raised while the parent repaints below, and it makes the nested erase return at
// once instead of repainting the parent again.
void TdaDateBtnWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    TdaDBCustomDateTimePicker* P = EditControl;
    if (!P) return TWinControl::WMEraseBkgnd(Message);
    if (P->FSkipUpdate) {
        Message.Result = 1;
        return;
    }
    // In a grid's paint copy the grid has already drawn the cell, so nothing is erased.
    const bool GridCopy = daIsGridPaintCopy(P);
    if (!GridCopy && !P->IsTransparentEffective()) return TWinControl::WMEraseBkgnd(Message);
    // A see-through button shows the picker's parent: it is painted first, behind the button.
    TdaDateComboButton* B = P->FButton;
    // Only a flat or transparent button held down shows the parent through its face. The button's
    // bounds are relative to the picker, so they are moved by the picker's position into the
    // parent's client coordinates before the parent is invalidated and updated at once.
    if (!GridCopy && B && (P->FButtonEffects->Flat() || P->FButtonEffects->Transparent()) &&
        B->ControlState().Contains(csLButtonDown) && P->Parent()) {
        TRect R = BoundsRect();
        OffsetRect(R, P->Left(), P->Top());
        InvalidateRect(P->Parent()->Handle(), &R, true);
        TFlagScope Skip(P->FSkipUpdate);
        P->Parent()->Update();
    }
    Message.Result = 1;
}

// On an unfocused see-through picker with a flat button, removes the hot look by repainting what
// lies behind; in any other case it does nothing more than the base. With a single border the
// rectangle moves 2 pixels before it is mapped into the parent.
void TdaDateBtnWinControl::CMMouseLeave(TMessage& Message) {
    TWinControl::CMMouseLeave(Message);
    TdaDBCustomDateTimePicker* P = EditControl;
    if (!P || !P->FButtonEffects->Flat() || P->Focused() || !P->IsTransparentEffective()) return;
    TRect R = BoundsRect();
    if (P->BorderStyle() == Controls::bsSingle) OffsetRect(R, 2, 2);
    if (daIsParentTransparent(this)) {
        daInvalidateTransparentControl(this, false);
    } else if (P->Parent()) {
        OffsetRect(R, P->Left(), P->Top());
        InvalidateRect(P->Parent()->Handle(), &R, true);
    }
    Invalidate();
}

// FPicker is null when the owner is not a picker, and each Owner query below then answers false.
TdaDateComboButton::TdaDateComboButton(TComponent* AOwner)
    : TdaComboButton(AOwner), FPicker(dynamic_cast<TdaDBCustomDateTimePicker*>(AOwner)) {}

// Themed drawing is left to the base only when themes are active, daIsVistaOrLater holds, the
// button is more than a bare arrow, and the frame is disabled or opaque. In that case Paint skips
// its own face and edges.
bool TdaDateComboButton::OwnerThemed() {
    if (!FPicker) return false;
    return daThemesActive(this) && daIsVistaOrLater() && !ArrowOnly() &&
           (!FPicker->Frame()->Enabled() || !FPicker->Frame()->Transparent());
}

// The hot look follows the hover over the whole picker (FMouseInControl), not over the button
// alone.
bool TdaDateComboButton::OwnerHot() {
    return FPicker && FPicker->FMouseInControl;
}

bool TdaDateComboButton::OwnerDroppedDown() {
    return FPicker && FPicker->DroppedDown();
}

// The face is drawn in layers: first the picker's own face through DrawButtonFace, then the base's
// glyph if the picker did not handle it, then a raised or sunken edge.
void TdaDateComboButton::Paint() {
    TdaDBCustomDateTimePicker* P = FPicker;
    if (!P) return TdaComboButton::Paint();
    // Suppressed while the see-through erase updates the parent, so that nested update paints no
    // face.
    if (P->FSkipUpdate) return;
    // Outside the designer, a grid's paint copy shows no button.
    if (daIsGridPaintCopy(P) && !daIsDesigning(P)) return;
    // Stored for DrawButtonFace, which keeps an ellipsis button flat only while the mouse is off
    // it.
    P->FMouseInButtonControl = MouseInControl();
    const bool Themed = OwnerThemed();
    // The button looks hot while hovered, while the picker is focused, and inside a TdaDBGrid.
    const bool Hot = MouseInControl() || P->FFocused || daIsKindOf(HostGridOf(P), u"TdaDBGrid");
    bool Handled = false;
    // The picker draws the face when there is no glyph or when the button is hot. A transparent
    // down-arrow is left to its generated glyph, and a themed button is left to the base.
    if ((Glyph()->Empty() || Hot) && !(P->FButtonEffects->Transparent() && P->FButtonStyle == cbsDownArrow) &&
        !Themed) {
        UpdateStateForPaint();
        P->DrawButtonFace(Canvas(), ClientRect(), FState, P->ControlState(), Handled);
    }
    // cbsCustom leaves Handled false, so the base paints the user's glyph; the ellipsis flag is
    // set on each paint because the style can change.
    if (!Handled) {
        SetEllipsis(P->FButtonStyle == cbsEllipsis);
        TdaComboButton::Paint();
    }
    // The edge is sunken while pressed (bsDown or bsExclusive) and raised otherwise; a flat button
    // shows it only when hot.
    if ((Hot || !P->FButtonEffects->Flat()) && !Themed) {
        TRect R = ClientRect();
        DrawEdge(Canvas(), R, FState == bsDown || FState == bsExclusive ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
}

// ---- The picker: value and kinds --------------------------------------------------------------

TdaDBCustomDateTimePicker::TdaDBCustomDateTimePicker(TComponent* AOwner)
    : TCustomEdit(AOwner), FCalendarOptions(std::make_unique<TdaCalendarOptions>()),
      FInterval(std::make_unique<TdaDTInterval>()) {
    // The data link reports field changes to DataChange and asks UpdateData to write; the
    // destructor unhooks both before detaching the source.
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
    // csReplicatable lets a grid or inspector paint copies of the control; the picker, the button
    // window and the button each get it, so copies include the button.
    SetAutoSelect(false);
    TControlStyle Style = ControlStyle();
    Style.Include(csReplicatable);
    SetControlStyle(Style);
    // Without the global settings object the epoch keeps its initial value; ExpandTwoDigitYear and
    // the year checks read it.
    if (daGlobalIntl) FEpoch = daGlobalIntl->DefaultEpochYear;
    // The button sits in its own child window, which WS_CLIPCHILDREN keeps the edit from painting
    // over. These sizes hold only until PositionButton runs from CreateWnd and WMSize.
    FBtnControl = new TdaDateBtnWinControl(this);
    Style = FBtnControl->ControlStyle();
    Style.Include(csReplicatable);
    FBtnControl->SetControlStyle(Style);
    FBtnControl->SetBounds(0, 0, std::max(GetSystemMetrics(SM_CXVSCROLL) + 4, 17), 17);
    FBtnControl->SetParent(this);
    // The button fills the window's height and is ScrollBarButtonWidth wide until SetButtonWidth
    // changes it.
    FButton = new TdaDateComboButton(this);
    Style = FButton->ControlStyle();
    Style.Include(csReplicatable);
    FButton->SetControlStyle(Style);
    FButton->SetBounds(0, 0, FBtnControl->Width(), FBtnControl->Height());
    FButton->SetWidth(ScrollBarButtonWidth());
    FButton->SetParent(FBtnControl);
    // The area behind a flat or transparent button is repainted first; ButtonClick then opens or
    // closes the calendar.
    FButton->OnClick = [this](TObject*) {
        RepaintButtonArea();
        ButtonClick();
    };
    FFrame = std::make_unique<TdaEditFrame>(this);
    // The effects object is given the button it styles.
    FButtonEffects = std::make_unique<TdaComboButtonEffects>(this, FButton);
    // A flat or transparent button takes the matching glyph.
    FButtonEffects->OnRefresh = [this] { LoadDropDownGlyph(); };
    // 121 pixels is the picker's starting width.
    SetWidth(121);
    SetAutoSize(true);         // the frame's height rule needs the frame
    SetTextWidgetShown(false); // no focus yet: the picker paints its text
}

// Removes the mouse hook in case this picker's calendar is open and unregisters from the
// controller. The link's callbacks are cleared before the source is detached, so a notification
// raised by the detach finds no handler of this object.
TdaDBCustomDateTimePicker::~TdaDBCustomDateTimePicker() {
    RemovePickerMouseHook();
    daSetController(FController, nullptr, this);
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.SetDataSource(nullptr);
}

// A field's own type decides when there is one; only without a field does FUnboundDataType count.
// ftTimeStamp counts as a date-time.
bool TdaDBCustomDateTimePicker::IsDateTimeType() const {
    if (TField* F = Field()) return F->DataType() == ftDateTime || F->DataType() == ftTimeStamp;
    return FUnboundDataType == daDTEdtDateTime;
}

bool TdaDBCustomDateTimePicker::IsDateOnly() const {
    if (TField* F = Field()) return F->DataType() == ftDate;
    return FUnboundDataType == daDTEdtDate;
}

namespace {

// The format reader: one token at Pos (1-based) whose character is Letter; Pos is left on the
// token's last character. An empty token is no part.
String ReadFormatToken(Char Letter, const String& F, int& Pos) {
    // For 'a' the three AM/PM spellings are tried in this order, letters without regard to case
    // and the slash literally. Example "h:nn am/pm" with Pos on the 'a': "a/p" fails on the 'm',
    // "am/pm" matches, and Pos moves 4 to its last 'm'.
    const Char L = LowerOf(Letter);
    if (L == u'a') {
        auto Try = [&](const char16_t* Form) {
            const int N = int(std::char_traits<char16_t>::length(Form));
            if (Pos + N - 1 > Length(F)) return false;
            for (int I = 0; I < N; ++I) {
                const Char C = F[Pos - 1 + I];
                if (Form[I] == u'/' ? C != u'/' : LowerOf(C) != Form[I]) return false;
            }
            return true;
        };
        for (const char16_t* Form : {u"a/p", u"am/pm", u"ampm"})
            if (Try(Form)) {
                const int N = int(std::char_traits<char16_t>::length(Form));
                const String Token = Copy(F, Pos, N);
                Pos += N - 1;
                return Token;
            }
        // A lone 'a' that starts none of the forms is no part; callers treat it as a literal
        // letter.
        return {};
    }
    // Because Pos is 1-based, F[Pos] is the character after the current one; the loop extends the
    // run of the same letter, in either case.
    const int Start = Pos;
    while (Pos < Length(F) && LowerOf(F[Pos]) == L)
        ++Pos;
    const int N = Pos - Start + 1;
    // A run of one or two m's that starts two characters after an 'h' is minutes. In "hh:mm" the
    // run starts at 4 and F[1] is 'h', so it returns "nn"; in "mm/dd" it stays a month.
    if (L == u'm' && N <= 2 && Start >= 3 && (F[Start - 3] == u'h' || F[Start - 3] == u'H'))
        return N == 1 ? u"n" : u"nn";
    // Any other run comes back as the lower-case letter repeated, e.g. "MMM" gives "mmm";
    // TokenText picks the rendering by its length.
    return String(size_t(N), L);
}

bool IsPartLetter(Char C) {
    const Char L = LowerOf(C);
    return L == u'd' || L == u'm' || L == u'n' || L == u's' || L == u'h' || L == u'y' || L == u'a';
}

// ReadFormatToken has already renamed minutes to n, so an m that reaches here is a month.
bool IsDateToken(const String& T) {
    return !T.empty() && (T[0] == u'd' || T[0] == u'm' || T[0] == u'y');
}

bool IsAmPmToken(const String& T) {
    const String U = UpperCase(T);
    return U == u"AM/PM" || U == u"A/P" || U == u"AMPM";
}

// Named formats become the locale's patterns. "c" goes first, "dddddd" before the "ddddd" it
// contains, and "tt" before "t", so a shorter name cannot split a longer one.
String ExpandFormat(String F) {
    const TFormatSettings& FS = FormatSettings;
    F = StringReplace(F, u"c", FS.ShortDateFormat + u" " + FS.LongTimeFormat, {rfReplaceAll});
    F = StringReplace(F, u"dddddd", FS.LongDateFormat, {rfReplaceAll});
    F = StringReplace(F, u"ddddd", FS.ShortDateFormat, {rfReplaceAll});
    F = StringReplace(F, u"tt", FS.LongTimeFormat, {rfReplaceAll});
    F = StringReplace(F, u"t", FS.ShortTimeFormat, {rfReplaceAll});
    return F;
}

bool FormatHasDatePart(const String& Format) {
    const String F = ExpandFormat(Format);
    if (F.empty()) return true;
    for (int I = 1; I <= Length(F); ++I) {
        if (!IsPartLetter(F[I - 1])) continue;
        const String T = ReadFormatToken(F[I - 1], F, I);
        if (IsDateToken(T)) return true;
    }
    return false;
}

// Scans the unexpanded format letter by letter, without case: h, n and s are time fields, and t
// and c name formats that include a time. An empty format counts as showing a time.
bool FormatHasTimePart(const String& Format) {
    if (Format.empty()) return true;
    const String U = UpperCase(Format);
    for (Char C : U)
        if (C == u'H' || C == u'N' || C == u'S' || C == u'T' || C == u'C') return true;
    return false;
}

} // namespace

// A date-time field counts as time-only when its effective format has no date part, e.g. a display
// format "hh:nn"; such a picker hides its button and ignores WriteDate.
bool TdaDBCustomDateTimePicker::IsTimeOnly() const {
    if (TField* F = Field()) {
        if (F->DataType() == ftTime) return true;
        return (F->DataType() == ftDateTime || F->DataType() == ftTimeStamp) &&
               !FormatHasDatePart(GetEffectiveFormat(true));
    }
    return FUnboundDataType == daDTEdtTime;
}

// The mirror of IsTimeOnly: a date-time field whose format has no time part behaves as a date, and
// UpdateData then keeps the field's time.
bool TdaDBCustomDateTimePicker::HasNoTimePart() const {
    if (TField* F = Field()) {
        if (F->DataType() == ftDate) return true;
        return (F->DataType() == ftDateTime || F->DataType() == ftTimeStamp) &&
               !FormatHasTimePart(GetEffectiveFormat(true));
    }
    return FUnboundDataType == daDTEdtDate;
}

// Precedence runs from the picker's DisplayFormat to the field's, then, with WithDefault only, to
// a locale format chosen by kind and FDateFormat. The short date-time default is the name "c",
// expanded later by ExpandFormat; without WithDefault the result tells whether an explicit format
// exists.
String TdaDBCustomDateTimePicker::GetEffectiveFormat(bool WithDefault) const {
    if (!FDisplayFormat.empty()) return FDisplayFormat;
    if (TField* F = Field(); F && !F->DisplayFormat().empty()) return F->DisplayFormat();
    if (!WithDefault) return {};
    const TFormatSettings& FS = FormatSettings;
    const TField* F = Field();
    const bool Time = F ? F->DataType() == ftTime : FUnboundDataType == daDTEdtTime;
    const bool DateOnly = F ? F->DataType() == ftDate : FUnboundDataType == daDTEdtDate;
    if (Time) return FDateFormat == dfLong ? FS.LongTimeFormat : FS.ShortTimeFormat;
    if (DateOnly) return FDateFormat == dfLong ? FS.LongDateFormat : FS.ShortDateFormat;
    return FDateFormat == dfLong ? FS.LongDateFormat + u" " + FS.LongTimeFormat : String(u"c");
}

String TdaDBCustomDateTimePicker::GetExpandedFormat() const {
    return ExpandFormat(GetEffectiveFormat(true));
}

// A limit whose day is 0 counts as unset, and the effective range then runs from 1899-12-31 to
// 9999-12-31; a set limit keeps its time of day.
TDateTime TdaDBCustomDateTimePicker::EffectiveMinDate() const {
    return DayOf(FMinDate) != 0 ? FMinDate : EncodeDate(1899, 12, 31);
}

TDateTime TdaDBCustomDateTimePicker::EffectiveMaxDate() const {
    return DayOf(FMaxDate) != 0 ? FMaxDate : EncodeDate(9999, 12, 31);
}

// Two-digit years fall into the hundred years that start at FEpoch. With FEpoch 1950, 75 gives
// 1975, while 49 gives 1949 and, being below 50, moves on to 2049. Values outside 0..99 pass
// unchanged.
int TdaDBCustomDateTimePicker::ExpandTwoDigitYear(int Year) const {
    if (Year < 0 || Year > 99) return Year;
    int Y = Year + (FEpoch / 100) * 100;
    if (Year < FEpoch % 100) Y += 100;
    return Y;
}

// Only a time-only picker shows a value whose day is 0; any other kind gives empty text. The long
// default drops the time of a midnight value: with dfLong and no explicit format, 45000.0 is
// written with the long date alone, while 45000.5 uses the full date-and-time default.
String TdaDBCustomDateTimePicker::FormatValue(TDateTime X) const {
    if (MeantToBeBound()) return {};
    if (DayOf(X) != 0 || IsTimeOnly()) {
        if (!GetEffectiveFormat(false).empty() || FDateFormat != dfLong || TimeOf(X) != 0)
            return FormatDateTime(GetEffectiveFormat(true), X);
        return FormatDateTime(FormatSettings.LongDateFormat, X);
    }
    return {};
}

String TdaDBCustomDateTimePicker::GetDisplayText(TDateTime X) const {
    if (MeantToBeBound()) return {};
    // A null field shows nothing, except while the calendar is visible and a day is being picked.
    if (TField* F = Field(); F && F->IsNull() && (!FCalendar || !FCalendar->Visible())) return {};
    // An unbound picker that the user cleared shows nothing rather than day 0.
    if (!IsBound() && X == 0 && FIsCleared) return {};
    return FormatValue(X);
}

// A modified value is formatted as it stands. Otherwise only a bound picker or a nonzero unbound
// value shows text, and in every other case the text becomes empty. The repaint is needed because
// the picker draws its own text when unfocused.
void TdaDBCustomDateTimePicker::RefreshText() {
    String T;
    if (Modified())
        T = FormatValue(FDateTime);
    else if (IsBound() || (FDateTime != 0 && !MeantToBeBound()))
        T = GetDisplayText(FDateTime);
    if (Text() != T) SetText(T);
    Invalidate();
}

// Stores X and shows it; a day outside the limits is refused by throwing EDateTimeError before
// anything changes. The Modified state from entry is put back at the end, because SetText runs
// Change, which can mark it.
void TdaDBCustomDateTimePicker::WriteDateTime(TDateTime X) {
    const bool WasModified = Modified();
    // Writing the same nonzero value does nothing; writing 0 to an unbound picker goes on, so the
    // clearing below runs again.
    if (IsBound() || X != 0) {
        if (X == FDateTime && FDateTime != 0) return;
    }
    // For an unbound picker, 0 resets FIsCleared; callers that clear on purpose, such as
    // ClearDateTime, set it again afterwards.
    if (!IsBound() && X == 0) FIsCleared = false;
    if (X == 0) {
        FDateTime = 0;
        // A time-only picker goes on and shows 0 as midnight; any other kind shows empty text and
        // stops here.
        if (!IsTimeOnly()) {
            if (!Text().empty()) SetText(u"");
            return;
        }
    }
    // A day outside the limits is refused before it is stored or shown.
    const TField* F = Field();
    // The check is skipped for a time-only value on day 0 and for a null bound field. The minimum
    // is compared by its day only, so a minimum with a time of day still admits that whole day;
    // the maximum compares days on both sides.
    if (X != 0 && (DayOf(X) != 0 || !IsTimeOnly()) && (!F || !F->IsNull() || !IsBound())) {
        if (FMaxDate != 0 && DayOf(X) > DayOf(FMaxDate))
            throw EDateTimeError(Format(u"Date exceeds maximum of %s", {DateToStr(FMaxDate)}));
        if (FMinDate != 0 && X < DayOf(FMinDate))
            throw EDateTimeError(Format(u"Date is less than minimum of %s", {DateToStr(FMinDate)}));
    }
    FDateTime = X;
    const String T = FormatValue(X);
    if (Text() != T) SetText(T);
    // SetText drops the selection, so a focused picker selects its current part again.
    if (FFocused) SelectCurrentPart(X);
    SetModified(WasModified);
}

// Replaces the day and keeps the time of day; a time-only picker ignores it. A range error is
// caught here, and the old value is shown again instead of passing the exception on.
void TdaDBCustomDateTimePicker::WriteDate(TDateTime X) {
    if (IsTimeOnly()) return;
    if (!IsBound() && X == 0) {
        FIsCleared = false;
        WriteDateTime(0);
        return;
    }
    if (DayOf(X) == DayOf(FDateTime)) return;
    // Example with a maximum of 45000.25 (06:00) and a current time of 18:00: the new day 45000
    // gives V 45000.75. That is past the maximum but on its day, so the time is dropped to give
    // 45000.0 rather than refused.
    TDateTime V = DayOf(X) + TimeOf(FDateTime);
    if (V == 0) {
        WriteDateTime(0);
        Invalidate();
        return;
    }
    try {
        if (FMaxDate != 0 && V > FMaxDate) {
            if (DayOf(V) > DayOf(FMaxDate))
                throw EDateTimeError(Format(u"Date exceeds maximum of %s", {DateToStr(FMaxDate)}));
            V = DayOf(V);
        }
        // Unlike WriteDateTime, this check compares the minimum's full value, time of day
        // included.
        if (FMinDate != 0 && V < FMinDate)
            throw EDateTimeError(Format(u"Date is less than minimum of %s", {DateToStr(FMinDate)}));
        WriteDateTime(V);
    } catch (const Exception&) {
        // An out-of-range day is refused quietly; the old value is shown again.
        const String T = FormatValue(FDateTime);
        if (Text() != T && (FDateTime != 0 || IsBound())) SetText(T);
    }
}

// Replaces the time of day and keeps the day; a date-only picker ignores it. A range error from
// WriteDateTime is not caught here.
void TdaDBCustomDateTimePicker::WriteTime(TDateTime X) {
    if (IsDateOnly()) return;
    if (!IsBound() && X == 0) {
        FIsCleared = false;
        WriteDateTime(0);
        return;
    }
    // An unchanged time is skipped, except in an empty time-only picker, where writing midnight
    // must still show it.
    if (TimeOf(X) == TimeOf(FDateTime) && !(IsTimeOnly() && Text().empty())) return;
    const TDateTime V = DayOf(FDateTime) + TimeOf(X);
    WriteDateTime(V);
    if (V == 0) Invalidate();
}

// Pending digits are committed first, so the returned day includes a part still being typed; a
// time-only picker answers 0.
TDateTime TdaDBCustomDateTimePicker::Date() {
    CommitDigitEntry();
    return IsTimeOnly() ? 0 : DayOf(FDateTime);
}

TDateTime TdaDBCustomDateTimePicker::Time() {
    CommitDigitEntry();
    return IsDateOnly() ? 0 : TimeOf(FDateTime);
}

// EditCanModify asks the dataset into edit before CanModify is tested, so a source with AutoEdit
// can still be cleared. The value becomes 0, FIsCleared is set after WriteDateTime has reset it,
// and the first part becomes current.
void TdaDBCustomDateTimePicker::ClearDateTime() {
    EditCanModify();
    if (!CanModify()) return;
    WriteDateTime(0);
    FIsCleared = true;
    if (!Text().empty()) SetText(u"");
    Update();
    // Nothing is selected in an empty text: the caret shows where typing goes.
    ShowTextCaret();
    FPos = 1;
    SetModifiedState(true);
}

// Beyond the read-only flags, a data source without AutoEdit allows changes only while its dataset
// is already in edit or insert state.
bool TdaDBCustomDateTimePicker::CanModify() const {
    if (FReadOnly) return false;
    if (IsBound()) {
        if (!FDataLink.CanModify()) return false;
        if (TDataSource* DS = DataSource(); DS && !DS->AutoEdit)
            return DS->State() == dsEdit || DS->State() == dsInsert;
    }
    return true;
}

// An unbound picker needs no preparation; a bound one asks the link to put the dataset into edit.
// Most callers ignore the result and test CanModify afterwards.
bool TdaDBCustomDateTimePicker::EditCanModify() {
    if (!IsBound()) return true;
    return FDataLink.Edit();
}

// A calculated or lookup field counts as editable even in browse state, as long as it and its
// dataset can be modified; CloseUp writes a picked day only when this holds.
bool TdaDBCustomDateTimePicker::IsDataSetEditing() const {
    if (!IsBound()) return true;
    const TDataSetState S = DataSource()->State();
    if (S == dsEdit || S == dsInsert) return true;
    TField* F = Field();
    return !FReadOnly && (F->Calculated() || F->Lookup()) && !F->ReadOnly() && F->DataSet() &&
           F->DataSet()->CanModify();
}

// A read-only bound field cannot be marked modified; when Value is true, the link is told before
// the control's own flag is set.
void TdaDBCustomDateTimePicker::SetModifiedState(bool Value) {
    if (Value && IsBound() && Field()->ReadOnly()) return;
    // The link hands the change to the record at any post, also one made while focused.
    if (Value) FDataLink.Modified();
    SetModified(Value);
}

// The undo for Escape: a bound picker reads its field again, and an unbound one goes back to
// FOldDateTime, taken at CMEnter. An old value now outside the limits is left as it is.
void TdaDBCustomDateTimePicker::ResetValue() {
    if (IsBound())
        DataChange(); // the field's value comes back
    else {
        try {
            WriteDateTime(FOldDateTime);
        } catch (const EDateTimeError&) {
        }
    }
    SetModifiedState(false);
    FPos = 1;
}

// ---- Setters ----------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::SetDisplayFormat(const String& Value) {
    // Each of these setters shows the text again, since the format or the kind changes what is
    // shown.
    if (FDisplayFormat == Value) return;
    FDisplayFormat = Value;
    RefreshText();
}

void TdaDBCustomDateTimePicker::SetDateFormat(TDTDateFormat Value) {
    if (FDateFormat == Value) return;
    FDateFormat = Value;
    RefreshText();
}

void TdaDBCustomDateTimePicker::SetUnboundDataType(TdaDTEditDataType Value) {
    if (FUnboundDataType == Value) return;
    FUnboundDataType = Value;
    RefreshText();
}

// A zero limit is accepted at any time and means no limit; a nonzero maximum below the minimum is
// refused, with the minimum in the message.
void TdaDBCustomDateTimePicker::SetMaxDate(TDateTime Value) {
    if (Value != 0 && FMinDate != 0 && Value < FMinDate)
        throw EDateTimeError(Format(u"Date is less than minimum of %s", {DateToStr(FMinDate)}));
    FMaxDate = Value;
}

void TdaDBCustomDateTimePicker::SetMinDate(TDateTime Value) {
    if (Value != 0 && FMaxDate != 0 && Value > FMaxDate)
        throw EDateTimeError(Format(u"Date exceeds maximum of %s", {DateToStr(FMaxDate)}));
    FMinDate = Value;
}

// Without a field name the unbound kind goes back to date-time.
void TdaDBCustomDateTimePicker::SetDataField(const String& Value) {
    FDataLink.SetFieldName(Value);
    if (Value.empty()) FUnboundDataType = daDTEdtDateTime;
}

// DataChange then shows the new source's value at once.
void TdaDBCustomDateTimePicker::SetDataSource(TDataSource* Value) {
    FDataLink.SetDataSource(Value);
    if (!Value) FUnboundDataType = daDTEdtDateTime;
    DataChange();
}

// The flag is kept in three places: the picker's own, read by CanModify; the link's; and the
// edit's, which blocks native typing.
void TdaDBCustomDateTimePicker::SetReadOnly(bool Value) {
    FReadOnly = Value;
    FDataLink.SetReadOnly(Value);
    TCustomEdit::SetReadOnly(Value);
}

// A time-only picker keeps its button hidden whatever this setting says.
void TdaDBCustomDateTimePicker::WriteShowButton(bool Value) {
    if (FShowButton == Value) return;
    FShowButton = Value;
    FBtnControl->SetVisible(Value && !IsTimeOnly());
    if (HandleAllocated()) {
        SetEditRect();
        Invalidate();
    }
}

// ---- Layout -----------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::PositionButton() {
    // Example with a single border, no frame, width 121 and button 17: the button window goes to x
    // = 121 - 17 - 4 = 100, top 0, full client height. Without the 3D border but with a frame, F =
    // 2 gives x = 102, y 2 and height ClientHeight - 4. A mirrored layout puts it at x 0 or 1.
    if (!FBtnControl || !FButton) return;
    const int F = FFrame->IsFrameEffective() ? 2 : 0;
    const bool ThreeD = BorderStyle() == Controls::bsSingle;
    const int W = FButton->Width();
    // A mirrored layout keeps the button at the left edge.
    const bool Mirrored = UseRightToLeftAlignment();
    if (ThreeD)
        FBtnControl->SetBounds(Mirrored ? 0 : Width() - W - 4, F, W, ClientHeight() - F);
    else
        FBtnControl->SetBounds(Mirrored ? 1 : Width() - W - F, F, W, ClientHeight() - 2 * F);
    // Without a border the button starts one pixel above its window and is one pixel taller.
    if (BorderStyle() == Controls::bsNone)
        FButton->SetBounds(0, -1, W, FBtnControl->Height() + 1);
    else
        FButton->SetBounds(0, 0, W, FBtnControl->Height());
    FBtnControl->SetVisible(FShowButton && !IsTimeOnly());
    // The text's formatting rectangle follows the button, so it is set after the button has moved.
    SetEditRect();
}

int TdaDBCustomDateTimePicker::ButtonAreaWidth() const {
    return FBtnControl ? FBtnControl->Width() : 0;
}

// The text stops one pixel left of the button window; without a button window the whole client
// width is free.
int TdaDBCustomDateTimePicker::TextRightEdge() const {
    return FBtnControl ? FBtnControl->Left() - 1 : ClientWidth();
}

namespace {

// A library grid draws its row lines with dgRowLines, or with dgRowLinesDisableFixed cleared (its
// options are read by name: the edits do not link the grids).
bool RowLinesDrawn(TControl* Grid) {
    // Only a TdaDBGrid with a published Options set counts. The set is read as a comma-separated
    // list wrapped in commas, so ",dgRowLines," cannot match inside "dgRowLinesDisableFixed".
    if (!Grid || !daIsKindOf(Grid, u"TdaDBGrid") || !IsPublishedProp(Grid, u"Options")) return false;
    const String Options = u"," + GetSetProp(Grid, u"Options", false) + u",";
    const auto Has = [&](const char16_t* Name) { return Pos(u"," + String(Name) + u",", Options) > 0; };
    // Row lines are drawn when dgRowLines is set, or when dgRowLinesDisableFixed is absent.
    return Has(u"dgRowLines") || !Has(u"dgRowLinesDisableFixed");
}

} // namespace

// EM_SETRECTNP sets the formatting rectangle without repainting. Its right edge stops before a
// shown button, or 2 pixels short of the client width. Its top-left depends on the host: 1,1 in an
// inspector; 2,2 in a grid when borderless, or 2,1 when the grid is a TdaDBGrid without row lines;
// the frame's own rectangle; 0,0 with a single border; otherwise 1,1.
void TdaDBCustomDateTimePicker::SetEditRect() {
    if (!HandleAllocated()) return;
    TRect Loc;
    Loc.Bottom = ClientHeight() + 1;
    // Mirrored, the text runs to the right edge; the button covers its left end.
    Loc.Right = UseRightToLeftAlignment() ? ClientWidth() : FShowButton ? TextRightEdge() : ClientWidth() - 2;
    if (daParentIsInspector(this)) {
        Loc.Left = 1;
        Loc.Top = 1;
    } else if (BorderStyle() == Controls::bsNone && daParentIsGrid(this)) {
        Loc.Left = 2;
        Loc.Top = daIsKindOf(HostGridOf(this), u"TdaDBGrid") && !RowLinesDrawn(HostGridOf(this)) ? 1 : 2;
    } else if (FFrame->IsFrameEffective()) {
        FFrame->GetEditRectForFrame(Loc);
    } else if (BorderStyle() == Controls::bsSingle) {
        Loc.Left = 0;
        Loc.Top = 0;
    } else {
        Loc.Left = 1;
        Loc.Top = 1;
    }
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

// The client rectangle, less the button at the left in a mirrored layout (plus one pixel with the
// frame enabled); PaintText and the highlight's focus rectangle use it.
TRect TdaDBCustomDateTimePicker::GetEditRect() const {
    TRect R = ClientRect();
    if (ButtonAreaWidth() != 0 && FShowButton && UseRightToLeftAlignment())
        R.Left += ButtonAreaWidth() + (FFrame->Enabled() ? 1 : 0);
    return R;
}

bool TdaDBCustomDateTimePicker::IsTransparentEffective() const {
    return FFrame->Transparent() && FFrame->IsFrameEffective();
}

bool TdaDBCustomDateTimePicker::IsInFocusedGrid() const {
    return IsBound() && daIsKindOf(FocusedHostGridOf(this), u"TdaDBGrid");
}

// The native edit draws only for a focused picker that wants native painting, outside a focused
// grid and outside a paint copy. In every other case PaintText draws, and UpdateTextPainting hides
// the native text to match.
bool TdaDBCustomDateTimePicker::PaintsItsOwnText() const {
    return !FFocused || !UseNativePaintWhenFocused() || IsInFocusedGrid() ||
           ControlState().Contains(csPaintCopy);
}

void TdaDBCustomDateTimePicker::UpdateTextPainting() {
    SetTextWidgetShown(!PaintsItsOwnText());
}

// WS_CLIPCHILDREN keeps the edit from painting over the button window. WS_EX_TRANSPARENT is
// requested only when the frame's CreateTransparent is set; DoMouseLeave sets it and recreates the
// window.
void TdaDBCustomDateTimePicker::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN;
    if (IsTransparentEffective() && FFrame->CreateTransparent) Params.ExStyle |= WS_EX_TRANSPARENT;
}

int TdaDBCustomDateTimePicker::AutoSizeHeight() {
    return FFrame->AutoSizeHeight();
}

void TdaDBCustomDateTimePicker::CreateWnd() {
    TCustomEdit::CreateWnd();
    // A height set in code before the window was made gives way to the font's and border's.
    if (BorderStyle() != Controls::bsNone) {
        if (!HostGridOf(this)) AdjustHeight();
    } else if (AutoSize() && !HostGridOf(this))
        FFrame->AdjustHeight();
    PositionButton(); // places the button, then the text beside it
    // A see-through picker needs the parent to paint beneath it, so the parent's clip-children
    // style is cleared.
    if (IsTransparentEffective() && Parent()) daClearClipChildren(Parent());
}

// ---- Styles of the button ---------------------------------------------------------------------

void TdaDBCustomDateTimePicker::SetButtonStyle(TdaComboButtonStyle Value) {
    // A new style may need the generated down-arrow glyph.
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    LoadDropDownGlyph();
    FButton->Invalidate();
}

void TdaDBCustomDateTimePicker::SetButtonGlyph(TBitmap* Value) {
    FButton->SetGlyph(Value);
    FButton->Invalidate();
}

void TdaDBCustomDateTimePicker::SetButtonWidth(int Value) {
    if (FButtonWidth == Value) return;
    FButtonWidth = Value;
    // A width of 0 means the scroll bar's button width.
    FButton->SetWidth(Value != 0 ? Value : ScrollBarButtonWidth());
    PositionButton();
}

// cbsCustom keeps the user's glyph, and a down arrow under the flat or transparent effect takes a
// generated one; every other case leaves the glyph as it is.
void TdaDBCustomDateTimePicker::LoadDropDownGlyph() {
    if (FButtonStyle == cbsCustom) return;
    if (FButtonStyle == cbsDownArrow && (FButtonEffects->Flat() || FButtonEffects->Transparent())) {
        TBitmap Glyph;
        daMakeDropDownGlyph(&Glyph);
        FButton->SetGlyph(&Glyph);
    }
}

// A flat or transparent button shows the parent through it. The parent's pixels under it are
// invalidated first and, unless the parent is itself transparent, painted at once.
void TdaDBCustomDateTimePicker::RepaintButtonArea() {
    if ((FButtonEffects->Flat() || FButtonEffects->Transparent()) && Parent() &&
        Parent()->HandleAllocated()) {
        TRect R = FBtnControl->BoundsRect();
        OffsetRect(R, Left(), Top());
        InvalidateRect(Parent()->Handle(), &R, false);
        if (!daIsParentTransparent(this)) Parent()->Update();
    }
    FButton->Invalidate();
}

// cbsCustom leaves Handled false, so the base paints the glyph. An ellipsis button looks flat only
// when the flat effect is on and it is neither hovered nor focused.
void TdaDBCustomDateTimePicker::DrawButtonFace(TCanvas* Canvas, const TRect& ARect, TButtonState State,
                                               TControlState ControlState, bool& Handled) {
    if (FButtonStyle == cbsCustom) return;
    Handled = true;
    if (FButtonStyle == cbsDownArrow) {
        daDrawComboButton(Canvas, ARect, State, ControlState, Enabled());
    } else {
        const bool Flat = FButtonEffects->Flat() && !FMouseInButtonControl && !FFocused;
        daDrawEllipsisButton(Canvas, ARect, State, ControlState, FButtonEffects->Transparent(), Flat);
    }
}

// ---- Painting ---------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::PaintFrame(TCanvas* Canvas) {
    daDrawEditFrameEdges(this, FFrame.get(), Canvas, FFocused);
}

// The button's visibility is corrected on each paint, because a change of field or format can make
// the picker time-only. The canvas is made once, and its device context is released after every
// paint.
void TdaDBCustomDateTimePicker::WMPaint(TWMPaint& Message) {
    if (FBtnControl->Visible()) FButton->Invalidate();
    if (IsTimeOnly())
        FBtnControl->SetVisible(false);
    else if (UseRightToLeftAlignment() || FShowButton != FBtnControl->Visible())
        FBtnControl->SetVisible(FShowButton);
    if (!FCanvas) {
        FCanvas = std::make_unique<TControlCanvas>();
        FCanvas->SetControl(this);
    }
    // With native painting the edit draws itself, and the frame is drawn over it.
    if (!PaintsItsOwnText()) {
        TCustomEdit::WMPaint(Message);
        if (FFrame->IsFrameEffective()) PaintFrame(FCanvas.get());
        FCanvas->FreeHandle();
        return;
    }
    PaintText(FCanvas.get());
    FCanvas->FreeHandle();
    // With its own painting the picker draws the text first, then the child controls, the button
    // among them, onto the message's device context.
    PaintControls(Message.DC(), nullptr);
}

// The steps run in order, and each later step may override a colour set by an earlier one.
void TdaDBCustomDateTimePicker::PaintText(TCanvas* C) {
    const bool PaintCopy = ControlState().Contains(csPaintCopy);
    const bool GridCopy = daIsGridPaintCopy(this);
    auto* Grid = HostGridOf(this);
    // 1. The font.
    C->Font()->Assign(Font());
    // A disabled picker draws in clGrayText unless its own colour is already that; in a grid the
    // grid's font colour is used.
    if (!Enabled() && Color() != clGrayText)
        C->Font()->SetColor(clGrayText);
    else if (Grid)
        C->Font()->SetColor(Grid->Font()->Color());
    // 2. The background.
    if (!IsTransparentEffective() && !GridCopy) {
        TColor Back = Color();
        // When unfocused with the frame enabled, the frame's NonFocusColor, if set, replaces the
        // background.
        if (FFrame->Enabled() && !FFocused && FFrame->NonFocusColor != clNone) Back = FFrame->NonFocusColor;
        C->Brush()->SetColor(Back);
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(ClientRect());
    }
    // 3. The text rectangle.
    TRect R = FShowButton && !GridCopy ? GetEditRect() : ClientRect();
    InflateRect(R, -1, -1);
    // 4. The text.
    String T;
    // A paint copy shows the field's value, i.e. the grid row being drawn. An unbound or modified
    // picker shows its own value. Otherwise the field's value is shown, null as empty, and
    // FormatValue(0) is used when the field has a value but FDateTime is 0.
    TField* F = Field();
    if (PaintCopy && F)
        T = GetDisplayText(F->AsDateTime());
    else if (!F || Modified())
        T = GetDisplayText(FDateTime);
    else
        T = F->IsNull() || FDateTime != 0 ? GetDisplayText(F->IsNull() ? 0 : F->AsDateTime())
                                          : FormatValue(0);
    // 5. The highlight.
    const bool Highlight = !PaintCopy && (IsInFocusedGrid() || (FFocused && !UseNativePaintWhenFocused()));
    // The highlight paints the text in selection colours. In a focused grid, the grid's
    // OnCalcCellColors handler, looked up by name, may still change the font and brush.
    if (Highlight) {
        C->Brush()->SetColor(clHighlight);
        C->Font()->SetColor(clHighlightText);
        if (IsInFocusedGrid()) {
            TMethod Event;
            daGetOnCalcCellColors(Grid, Event);
            using TCalc = std::function<void(TObject*, TField*, TGridDrawState, bool, TFont*, TBrush*)>;
            // An empty function object means the grid has no handler set.
            if (const TCalc Calc = Event.As<TCalc>())
                Calc(Grid, F, TGridDrawState(), true, C->Font(), C->Brush());
        }
    }
    // 6. Margins.
    int TopMargin = Grid && !daParentIsInspector(this) && RowLinesDrawn(Grid) ? 2 : 1;
    int LeftMargin;
    // Left margin: 2 in a grid, the frame's text position when a frame is in effect (which also
    // sets the top), otherwise the same as the top margin.
    if (Grid)
        LeftMargin = 2;
    else if (FFrame->IsFrameEffective())
        FFrame->GetFrameTextPosition(LeftMargin, TopMargin, FFocused);
    else
        LeftMargin = TopMargin;
    // 7. The alignment (the field's, where it has one).
    const auto Alignment = TAlignment(F ? daGetOrdPropByName(F, u"Alignment") : 0);
    // Alignment comes from the field's Alignment property by name; an unbound picker reads 0, left
    // justification.
    const bool Mirrored = UseRightToLeftAlignment();
    const int TextWidth = C->TextWidth(T);
    if (Alignment == taRightJustify && !Mirrored) {
        // Example: TextRightEdge 99, text 60 wide, top margin 1 and R.Left 1 give LeftMargin 99 -
        // 60 - 1 - 1 = 37, so the text ends just before the button.
        LeftMargin = (FShowButton ? TextRightEdge() : R.Right) - TextWidth - TopMargin - R.Left;
        if (FFrame->IsFrameEffective()) LeftMargin -= FFrame->NonFocusTextOffsetX;
    } else if (Alignment == taCenter) {
        // Mirrored, the text rectangle already starts after the button.
        const int Button = FShowButton && !Mirrored ? ButtonAreaWidth() : 0;
        // Centre example: R from 1 to 119, text 60 wide, button 17: (1 + 119 - 60 - 17) / 2 - 1 =
        // 20.
        LeftMargin = (R.Left + R.Right - TextWidth - Button) / 2 - R.Left;
    }
    // A right-aligned field in a mirrored layout shows on the left, beside the button (the
    // button's left edge, which right alignment measures from, lies at the picker's left edge).
    // 8. A copy is drawn one pixel further left, except directly in a grid.
    if (PaintCopy && !(Grid && !daParentIsInspector(this))) --LeftMargin;
    // 9. and 10. Filling and the colour without the focus.
    const int Flags = GridCopy || (IsTransparentEffective() && !FFocused) ? dctNoFill : 0;
    // Without focus or highlight, the see-through font colour wins over the frame's non-focus font
    // colour; a colour left at clNone is not used.
    if (!FFocused && !Highlight) {
        if (IsTransparentEffective() && FFrame->NonFocusTransparentFontColor != clNone)
            C->Font()->SetColor(FFrame->NonFocusTransparentFontColor);
        else if (FFrame->Enabled() && FFrame->NonFocusFontColor != clNone)
            C->Font()->SetColor(FFrame->NonFocusFontColor);
    }
    // 11. The text itself.
    if (Mirrored && Alignment == taLeftJustify) {
        // Mirrored left justification is drawn right-justified, with the rectangle widened by 2
        // pixels on the right.
        R.Right += 2;
        daDrawCellText(C, R, 1, Flags, taRightJustify, T, TopMargin - 1);
    } else {
        daDrawCellText(C, R, LeftMargin - 1, Flags, taLeftJustify, T, TopMargin - 1);
    }
    // 12. The focus rectangle of the highlight.
    if (Highlight) {
        TRect FR = GetEditRect();
        // With a single border the focus rectangle moves in by one pixel at the top, bottom and
        // left.
        if (BorderStyle() == Controls::bsSingle) {
            ++FR.Top;
            --FR.Bottom;
            ++FR.Left;
        }
        C->DrawFocusRect(FR);
    }
    // 13. The frame.
    if (FFrame->IsFrameEffective()) PaintFrame(C);
}

void TdaDBCustomDateTimePicker::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    // Nothing is erased for an inspector's paint copy or for an unfocused see-through picker;
    // PaintText then draws over what is already there.
    if (daIsInspectorPaintCopy(this) || (IsTransparentEffective() && !FFocused)) {
        Message.Result = 1;
        return;
    }
    TCustomEdit::WMEraseBkgnd(Message);
}

void TdaDBCustomDateTimePicker::CMTextChanged(TMessage& Message) {
    // Nothing erases behind a see-through picker: the old text is painted over first.
    if (IsTransparentEffective() && !FFocused) FFrame->RefreshTransparentText(false, true, false);
    TCustomEdit::CMTextChanged(Message);
}

// ---- Hovering ---------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::CMMouseEnter(TMessage& Message) {
    TCustomEdit::CMMouseEnter(Message);
    DoMouseEnter();
}

void TdaDBCustomDateTimePicker::CMMouseLeave(TMessage& Message) {
    // Onto the button, which lies inside: the mouse is still over the picker.
    TPoint Cursor;
    // The cursor is tested in client coordinates; while it is inside the client rectangle, the
    // hover state and OnMouseLeave are kept.
    if (HandleAllocated() && GetCursorPos(Cursor) && PtInRect(ClientRect(), ScreenToClient(Cursor))) return;
    TCustomEdit::CMMouseLeave(Message);
    DoMouseLeave();
}

// On an unfocused picker whose effective frame treats hover as focus, the focused frame is drawn
// directly and FMouseInControl is left as it was. Otherwise the hover flag is set, and the picker
// is repainted if RepaintOnHover asks.
void TdaDBCustomDateTimePicker::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
    if (FFrame->IsFrameEffective() && !FFocused && FFrame->MouseEnterSameAsFocus) {
        if (!FCanvas) {
            FCanvas = std::make_unique<TControlCanvas>();
            FCanvas->SetControl(this);
        }
        daDrawEditFrameEdges(this, FFrame.get(), FCanvas.get(), true);
        FCanvas->FreeHandle();
        return;
    }
    FMouseInControl = true;
    if (RepaintOnHover()) Invalidate();
}

void TdaDBCustomDateTimePicker::DoMouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
    if (FFrame->IsFrameEffective() && !FFocused && FFrame->MouseEnterSameAsFocus) {
        if (!FCanvas) {
            FCanvas = std::make_unique<TControlCanvas>();
            FCanvas->SetControl(this);
        }
        daDrawEditFrameEdges(this, FFrame.get(), FCanvas.get(), false);
        FCanvas->FreeHandle();
        // A see-through picker is recreated with CreateTransparent set, so that CreateParams adds
        // WS_EX_TRANSPARENT.
        if (IsTransparentEffective()) {
            FFrame->CreateTransparent = true;
            RecreateWnd();
        }
        return;
    }
    FMouseInControl = false;
    if (RepaintOnHover()) Invalidate();
}

void TdaDBCustomDateTimePicker::WMSize(TWMSize& Message) {
    // On every resize the button is placed again, and the text rectangle with it.
    TCustomEdit::WMSize(Message);
    PositionButton();
}

// ---- Data link --------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::DataChange() {
    // Bound: a null field gives the value 0, empty text and a visible caret, while a non-null one
    // is read and shown. The first part becomes current in browse state, and for null also in
    // insert, but the part is kept while editing. Modified is cleared because the text now matches
    // the field.
    if (IsBound()) {
        TField* F = Field();
        const TDataSetState S = DataSource()->State();
        if (F->IsNull()) {
            FDateTime = 0;
            if (!Text().empty()) SetText(u"");
            ShowTextCaret();
            if (S == dsBrowse || S == dsInsert) FPos = 1;
        } else {
            FDateTime = F->AsDateTime();
            const String T = GetDisplayText(FDateTime);
            if (Text() != T) SetText(T);
            if (S == dsBrowse) FPos = 1;
            Invalidate();
            if (Text().empty()) ShowTextCaret();
        }
        SetModified(false);
        if (FFocused && !Text().empty()) SelectCurrentPart(FDateTime);
        return;
    }
    // An unbound picker that is meant to be bound shows nothing, and RefreshText empties its text.
    if (MeantToBeBound()) {
        RefreshText();
        if (FFocused) ShowTextCaret();
    }
}

// Runs when the link writes the record. Nothing happens without a field, when read-only or
// unmodified, or when the dataset is not editing, unless the field is calculated or a lookup.
void TdaDBCustomDateTimePicker::UpdateData() {
    TField* F = Field();
    if (!F || FReadOnly || !Modified()) return;
    if (!FDataLink.Editing() && !F->Calculated() && !F->Lookup()) return;
    // A part still half typed holds its value in CurrentDigitEditDateTime, so that value is taken
    // first.
    if (CurrentDigitEditDateTime != 0) {
        FDateTime = CurrentDigitEditDateTime;
        CurrentDigitEditDateTime = 0;
    }
    if (HasNoTimePart()) {
        // A date field keeps the time of day it holds.
        FDateTime = DayOf(FDateTime) + (F->IsNull() ? 0 : TimeOf(F->AsDateTime()));
        if (FDateTime == 0) FIsCleared = true;
    } else if (IsTimeOnly()) {
        // A time field keeps its date.
        FDateTime = (F->IsNull() ? 0 : DayOf(F->AsDateTime())) + TimeOf(FDateTime);
        // Example: a field on day 45000 and a picker time of 0.75 give 45000.75; a zero result
        // with empty text clears the field.
        if (FDateTime == 0 && Text().empty())
            F->Clear();
        else
            F->SetAsDateTime(FDateTime);
        return;
    }
    // A zero value clears the field only when it was cleared on purpose or is shown empty;
    // otherwise the field is left as it is.
    if (FDateTime != 0)
        F->SetAsDateTime(FDateTime);
    else if (FIsCleared || Text().empty())
        F->Clear();
}

// Writes the record now. If that throws, the scope guard selects the part again, focuses the
// picker and restores Modified, so the input can be corrected; on success, Release cancels the
// guard.
void TdaDBCustomDateTimePicker::UpdateRecord() {
    const bool WasModified = Modified();
    TScopeExit Restore([&] {
        SelectCurrentPart(FDateTime);
        if (CanFocus()) SetFocus();
        SetModified(WasModified);
    });
    // The link hands over only a change the control told it of.
    if (WasModified) FDataLink.Modified();
    FDataLink.UpdateRecord();
    Restore.Release();
}

void TdaDBCustomDateTimePicker::Change() {
    // The pop-up calendar raises SetModifiedInChangeEvent while it writes a day, so its changes
    // count as the user's.
    if (SetModifiedInChangeEvent) SetModified(true);
    TCustomEdit::Change();
    FDataLink.Modified();
    // Emptied text drops only the half the picker shows: a time-only picker keeps the day, and
    // other kinds keep the time.
    if (Text().empty()) {
        if (IsTimeOnly())
            FDateTime = DayOf(FDateTime);
        else
            FDateTime = TimeOf(FDateTime);
    }
}

// ---- Focus ------------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::ShowTextCaret() {
    if (HandleAllocated()) ShowCaret(Handle());
}

void TdaDBCustomDateTimePicker::HideTextCaret() {
    if (HandleAllocated()) HideCaret(Handle());
}

void TdaDBCustomDateTimePicker::SetFocused(bool Value) {
    // PaintText, the highlight and SelectCurrentPart all read FFocused, and the painting mode is
    // switched at once.
    if (FFocused == Value) return;
    FFocused = Value;
    UpdateTextPainting();
    // A bound picker shows the field's own value on entering and leaving: what was typed and
    // not taken by the field goes.
    if (IsBound()) FDataLink.Reset();
}

// Order matters: the rectangle and the focus state come first, then the text and selection, then
// the base CMEnter. FOldDateTime is the value Escape restores on an unbound picker.
void TdaDBCustomDateTimePicker::CMEnter(TMessage& Message) {
    SetEditRect();
    SetFocused(true);
    // A grid's editor starts each cell at its first part.
    if (HostGridOf(this)) FPos = 1;
    if (IsBound() && Field()->IsNull()) {
        if (!Text().empty()) SetText(u"");
    } else {
        FOldDateTime = FDateTime;
        const String T = GetDisplayText(FDateTime);
        if (Text() != T) SetText(T);
        SelectCurrentPart(FDateTime);
    }
    TCustomEdit::CMEnter(Message);
    // SelectAll is skipped while ButtonClick gives the focus (SkipDrawSetFocus), so a click on the
    // button keeps the part selection.
    if (FDateTime != 0 && !Text().empty() && !SkipDrawSetFocus) SelectAll();
    // An unbound picker starts each visit unmodified.
    if (!IsBound()) SetModified(false);
}

void TdaDBCustomDateTimePicker::CMExit(TMessage& Message) {
    // Half-typed digits are committed first so the record gets them; a bound, modified picker
    // writes its record before losing the focus.
    CommitDigitEntry();
    if (Modified() && IsBound()) UpdateRecord();
    TCustomEdit::CMExit(Message);
    SetFocused(false);
    // SetFocused(false) resets a bound picker to its field's value, and the pending digit value is
    // dropped.
    CurrentDigitEditDateTime = 0;
}

void TdaDBCustomDateTimePicker::DoExit() {
    TCustomEdit::DoExit();
    // Posted rather than done here: WndProc deletes the calendar only if the picker is still
    // unfocused when the message arrives.
    if (HandleAllocated()) PostMessage(Handle(), WM_DADESTROYCALENDAR, 0, 0);
}

void TdaDBCustomDateTimePicker::WMLButtonUp(TWMMouse& Message) {
    // The press above took the mouse itself.
    if (GetCapture() == Handle()) ReleaseCapture();
    TCustomEdit::WMLButtonUp(Message);
}

void TdaDBCustomDateTimePicker::CMEnabledChanged(TMessage& Message) {
    TCustomEdit::CMEnabledChanged(Message);
    // The button follows the picker's enabled state.
    if (FButton) FButton->SetEnabled(Enabled());
}

void TdaDBCustomDateTimePicker::WMSetFocus(TWMSetFocus& Message) {
    TCustomEdit::WMSetFocus(Message);
    // A shown value is worked on part by part, each part selected: no caret between them.
    if (UseNativePaintWhenFocused() && daParentIsGrid(this)) return;
    // The caret stays visible in an empty picker and while digits are being typed.
    if ((!IsBound() || !Field()->IsNull()) && !Text().empty() && !FInDigitEdit) HideTextCaret();
}

void TdaDBCustomDateTimePicker::WMKillFocus(TWMKillFocus& Message) {
    TCustomEdit::WMKillFocus(Message);
    // Losing the focus closes the calendar and keeps its day.
    CloseUp(true);
}

void TdaDBCustomDateTimePicker::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Enter and Escape close the open calendar.
    Message.Result = EditDialogCode(GetDroppedDown(), false);
}

void TdaDBCustomDateTimePicker::WndProc(TMessage& Message) {
    // The deferred delete: a picker that has the focus again keeps its calendar.
    if (Message.Msg == WM_DADESTROYCALENDAR) {
        if (!FFocused && FCalendar) {
            delete FCalendar;
            FCalendar = nullptr;
        }
        return;
    }
    if (Message.Msg == CM_CANCELMODE) {
        // The calendar and the button cancel nothing of their own drop-down.
        auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
        // LParam names the control that cancels. The calendar and the button only commit
        // half-typed digits; anything else closes the calendar and keeps its day. The message then
        // goes on to the base.
        if (Sender && (Sender == FCalendar || Sender == FButton))
            CommitDigitEntry();
        else
            CloseUp(true);
    }
    if (Message.Msg == CM_GETDATALINK) {
        // Hands out the address of the link that the picker holds.
        Message.Result = reinterpret_cast<LRESULT>(&FDataLink);
        return;
    }
    if (Message.Msg == WM_CUT) {
        // The base cuts the text to the clipboard. Since a part cannot be cut out of a date, the
        // whole value is then cleared when the picker can be changed.
        EditCanModify();
        TCustomEdit::WndProc(Message);
        if (CanModify()) ClearDateTime();
        return;
    }
    if (Message.Msg == WM_PASTE) {
        // Pasting replaces the whole text. A time-only picker takes a parsed time on its current
        // day; the other kinds try a date-time, then a date alone. A result whose day is 0 counts
        // as unparsed and leaves the value as it was, and RefreshText shows it again.
        if (!CanModify()) return;
        const String Before = Text();
        EditCanModify();
        SelectAll();
        TCustomEdit::WndProc(Message);
        const String Pasted = Text();
        try {
            if (IsTimeOnly()) {
                const TDateTime T = daStrToTimeDef(Pasted);
                if (T != 0) WriteDateTime(DayOf(FDateTime) + T);
            } else {
                TDateTime V = daStrToDateTimeDef(Pasted);
                if (DayOf(V) == 0) V = daStrToDateDef(Pasted);
                if (DayOf(V) != 0) WriteDateTime(V);
            }
        } catch (const EDateTimeError&) {
            // A pasted day outside the limits: the text from before comes back, quietly.
            SetText(Before);
        }
        // Modified is set on the control, and SetModifiedState then reports it to the link.
        SetModified(true);
        RefreshText();
        SelectCurrentPart(FDateTime);
        SetModifiedState(true);
        return;
    }
    // With the calendar open, F4, Alt with an arrow, Enter and Escape act first. Other keys move
    // the calendar, and its day is written into the picker at once if the picker can be changed. A
    // key set to 0 stops here.
    if (Message.Msg == WM_KEYDOWN && GetDroppedDown()) {
        Word Key = Word(Message.WParam);
        HandleDropDownKey(Key, KeyDataToShiftState(int(Message.LParam)));
        if (Key != 0 && FCalendar && FCalendar->Visible()) {
            FCalendar->CalendarKey(Key, KeyDataToShiftState(int(Message.LParam)));
            if (CanModify()) {
                EditCanModify();
                SetModifiedState(true);
                WriteDate(FCalendar->Date());
            }
        }
        Message.WParam = Key;
        if (Key == 0) return;
    }
    TCustomEdit::WndProc(Message);
}

// ---- Parts ------------------------------------------------------------------------------------

bool TdaDBCustomDateTimePicker::FormatHasAmPm() const {
    // True when the expanded format has any AM/PM token; hours are then shown and typed on a
    // 12-hour clock.
    const String F = GetExpandedFormat();
    for (int I = 1; I <= Length(F); ++I)
        if (LowerOf(F[I - 1]) == u'a' && !ReadFormatToken(F[I - 1], F, I).empty()) return true;
    return false;
}

// Renders one token as shown text. "ampm" uses the locale's strings; "am/pm" and "a/p" take the
// side of the slash in the token's own case, e.g. "AM/PM" at 15:00 gives "PM". Name lists are
// indexed from Sunday, DayOfWeek 1.
String TdaDBCustomDateTimePicker::TokenText(const String& T, TDateTime Value, bool AmPm) const {
    Word Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, MS = 0;
    DecodeDateTime(Value, Y, M, D, H, N, S, MS);
    const TFormatSettings& FS = FormatSettings;
    const Char L = LowerOf(T[0]);
    if (L == u'a') {
        const String U = UpperCase(T);
        if (U == u"AMPM") return H < 12 ? FS.TimeAMString : FS.TimePMString;
        const int Slash = Pos(u"/", T);
        return H < 12 ? Copy(T, 1, Slash - 1) : Copy(T, Slash + 1, Length(T));
    }
    const int Len = Length(T);
    switch (L) {
    case u'd':
        if (Len == 3) return FS.ShortDayNames[DayOfWeek(Value) - 1];
        if (Len >= 4) return FS.LongDayNames[DayOfWeek(Value) - 1];
        return Len == 2 ? Pad2(D) : IntToStr(D);
    case u'm':
        if (Len == 3) return FS.ShortMonthNames[M - 1];
        if (Len >= 4) return FS.LongMonthNames[M - 1];
        return Len == 2 ? Pad2(M) : IntToStr(M);
    case u'n':
        return Len == 2 ? Pad2(N) : IntToStr(N);
    case u's':
        return Len == 2 ? Pad2(S) : IntToStr(S);
    case u'h': {
        int Hour = H;
        // On a 12-hour clock, hour 0 shows 12 and 13 shows 1.
        if (AmPm) Hour = H % 12 == 0 ? 12 : H % 12;
        return Len == 2 ? Pad2(Hour) : IntToStr(Hour);
    }
    case u'y':
        // One or two y's show two digits (2024 as "24"); more show the full year.
        return Len <= 2 ? Pad2(Y % 100) : IntToStr(Y);
    }
    return {};
}

// Counts only the parts this kind shows: "dd/mm/yyyy hh:nn" gives 5 on a date-time, 3 on a
// date-only and 2 on a time-only picker.
int TdaDBCustomDateTimePicker::CountFormatParts(const String& Format) const {
    const String F = ExpandFormat(Format);
    const bool Dates = IsDateTimeType() || IsDateOnly(), Times = IsDateTimeType() || IsTimeOnly();
    int Count = 0;
    for (int I = 1; I <= Length(F); ++I) {
        if (!IsPartLetter(F[I - 1])) continue;
        const String T = ReadFormatToken(F[I - 1], F, I);
        if (T.empty()) continue;
        if (IsDateToken(T) ? Dates : Times) ++Count;
    }
    return Count;
}

// Rebuilds the shown text token by token, with '/' and ':' replaced by the locale's separators, up
// to the Index-th counted part. Example: "dd/mm/yyyy" for 5 March 2024 with separator '/' gives
// part 2 Start 3, Length 2 and TextUpTo "05/03". An index past the last part returns an empty
// Token.
TdaDTPartInfo TdaDBCustomDateTimePicker::GetPartInfo(int Index, TDateTime Value) const {
    TdaDTPartInfo Info;
    const String F = GetExpandedFormat();
    const bool Dates = IsDateTimeType() || IsDateOnly(), Times = IsDateTimeType() || IsTimeOnly();
    const bool AmPm = FormatHasAmPm();
    String Shown;
    int Count = 0;
    for (int I = 1; I <= Length(F); ++I) {
        const Char C = F[I - 1];
        String Token, Piece;
        if (IsPartLetter(C)) {
            Token = ReadFormatToken(C, F, I);
            if (!Token.empty())
                Piece = TokenText(Token, Value, AmPm);
            else
                Piece = String(1, C);
        } else {
            Piece = C == u'/'   ? String(1, FormatSettings.DateSeparator)
                    : C == u':' ? String(1, FormatSettings.TimeSeparator)
                                : String(1, C);
        }
        const int Start = Length(Shown);
        Shown += Piece;
        if (!Token.empty() && (IsDateToken(Token) ? Dates : Times) && ++Count == Index) {
            Info.Start = Start;
            Info.Length = Length(Piece);
            Info.Token = Token;
            Info.TextUpTo = Shown;
            return Info;
        }
    }
    return Info;
}

// True for the short date-time form "c", or for an empty format standing for it, whose text can
// leave out the time at midnight; the number of shown parts then depends on the value.
bool TdaDBCustomDateTimePicker::IsShortDateTimeFormat() const {
    if (IsBound()) {
        const String FF = Field()->DisplayFormat();
        return (IsDateTimeType() && FDisplayFormat.empty() && FF.empty()) ||
               (FDisplayFormat.empty() && FF == u"c");
    }
    return IsDateTimeType() && (FDisplayFormat == u"c" || (FDisplayFormat.empty() && FDateFormat == dfShort));
}

int TdaDBCustomDateTimePicker::VisiblePartCount() const {
    const int Count = CountFormatParts(GetEffectiveFormat(true));
    // Example: "c" as "dd/mm/yyyy hh:nn:ss" with a midnight value shows "05/03/2024", 10
    // characters; part 3's TextUpTo reaches 10, so 3 of the 6 parts are visible.
    if (!IsShortDateTimeFormat()) return Count;
    const int TextLen = Length(Text());
    for (int I = 1; I <= Count; ++I)
        if (Length(GetPartInfo(I, FDateTime).TextUpTo) >= TextLen) return I;
    return Count;
}

bool TdaDBCustomDateTimePicker::AllPartsVisible() const {
    if (!IsShortDateTimeFormat()) return true;
    const int Count = CountFormatParts(GetEffectiveFormat(true));
    return Length(Text()) >= Length(GetPartInfo(Count, FDateTime).TextUpTo);
}

void TdaDBCustomDateTimePicker::SelectCurrentPart(TDateTime Value) {
    // A picker that cannot be changed selects everything; with the calendar open nothing is
    // selected.
    if (!CanModify()) {
        SelectAll();
        return;
    }
    if (GetDroppedDown()) {
        SetSelStart(0);
        SetSelLength(0);
        return;
    }
    const TdaDTPartInfo P = GetPartInfo(FPos, Value);
    SetSelStart(P.Start);
    SetSelLength(P.Length);
}

// D counts Monday as 0; First and Last use DayOfWeek numbering, with Sunday as 1. Monday (0) gives
// First 2 and Last 1; Sunday (6) gives First 1 and Last 7.
void TdaDBCustomDateTimePicker::GetWeekBounds(int& First, int& Last) const {
    const TdaCalDayOfWeek D = FCalendarOptions->FirstDayOfWeek;
    const int Monday0 = D == dadowLocaleDefault ? FormatSettings.FirstDayOfWeek % 7 : int(D);
    First = (Monday0 + 1) % 7 + 1;
    Last = First == 1 ? 7 : First - 1;
}

// Months are added to a running count of Y * 12 + (M - 1). Example: 31 January 2024 plus 1 gives
// February 2024 with day min(31, 29) = 29, time kept. Below year 1, Ok turns false; above 9999 the
// value comes back unchanged with Ok still true.
TDateTime TdaDBCustomDateTimePicker::IncMonthKeepTime(int Months, TDateTime Value, bool& Ok) const {
    Ok = true;
    Word Y, M, D;
    DecodeDate(Value, Y, M, D);
    const int Total = int(Y) * 12 + (M - 1) + Months;
    const int NY = Total / 12, NM = Total % 12 + 1;
    if (NY < 1) {
        Ok = false;
        return Value;
    }
    if (NY > 9999) return Value;
    return EncodeDate(NY, NM, std::min<int>(D, DaysInMonth(NY, NM))) + TimeOf(Value);
}

// The working copy that key handling edits: the value's fields, the effective limits' fields and
// the current part. ApplyParts writes it back.
void TdaDBCustomDateTimePicker::DecodeWork(TWork& W, TDateTime Value) const {
    Word Y, M, D, H, N, S, MS;
    DecodeDateTime(Value, Y, M, D, H, N, S, MS);
    W.Year = Y, W.Month = M, W.Day = D, W.Hour = H, W.Min = N, W.Sec = S, W.MSec = MS;
    DecodeDate(EffectiveMinDate(), Y, M, D);
    W.MinYear = Y, W.MinMonth = M, W.MinDay = D;
    DecodeDate(EffectiveMaxDate(), Y, M, D);
    W.MaxYear = Y, W.MaxMonth = M, W.MaxDay = D;
    W.Part = GetPartInfo(FPos, Value);
}

// A time-only picker writes the time alone. Otherwise the day is first cut to the month's length,
// e.g. 31 in April gives 30. A value that cannot be encoded, or whose day falls outside the
// limits, is refused, and RefreshText shows the old value again.
bool TdaDBCustomDateTimePicker::ApplyParts(const TWork& W) {
    if (IsTimeOnly()) {
        TDateTime T;
        if (!TryEncodeTime(W.Hour, W.Min, W.Sec, W.MSec, T)) return false;
        WriteTime(T);
        return true;
    }
    const int Day = std::min(W.Day, DaysInMonth(W.Year, W.Month));
    TDateTime D, T;
    if (!TryEncodeDate(W.Year, W.Month, Day, D) || !TryEncodeTime(W.Hour, W.Min, W.Sec, W.MSec, T)) {
        RefreshText();
        return false;
    }
    // For days before the zero day the time counts away from zero, matching DayOf and TimeOf.
    const TDateTime V = D >= 0 ? D + T : D - T;
    if (DayOf(V) >= DayOf(EffectiveMinDate()) && DayOf(V) <= DayOf(EffectiveMaxDate())) {
        WriteDateTime(V);
        return true;
    }
    RefreshText();
    return false;
}

// On a 12-hour clock a typed hour keeps the current half of the day: 12 typed in the morning gives
// 0, 3 typed at 15:00 gives 15, and 12 typed at 15:00 stays 12.
int TdaDBCustomDateTimePicker::AdjustHourForAmPm(int CurrentHour, int Figure) const {
    if (!FormatHasAmPm()) return Figure;
    if (Figure == 12 && CurrentHour < 12) return 0;
    if (Figure < 12 && CurrentHour >= 12) return Figure + 12;
    return Figure;
}

// A first digit that cannot start a valid two-digit value finishes the part at once: day 4 to 9,
// month 2 to 9, minutes and seconds 6 to 9, and hours 2 to 9 on a 12-hour clock or 3 to 9
// otherwise. A single digit does not finish a year.
bool TdaDBCustomDateTimePicker::FirstDigitCompletesPart(const String& Token, int Digit) const {
    switch (Token[0]) {
    case u'd':
        return Digit > 3;
    case u'h':
        return FormatHasAmPm() ? Digit > 1 : Digit > 2;
    case u'm':
        return Digit > 1;
    case u'n':
    case u's':
        return Digit > 5;
    }
    return false;
}

namespace {
// The next multiple of 4 after Y, passing over century years not divisible by 400: 2023 gives
// 2024, 2024 gives 2028, 2097 gives 2104.
int NextLeapYear(int Y) {
    int N = (Y / 4 + 1) * 4;
    if (N % 100 == 0 && N % 400 != 0) N += 4;
    return N;
}
} // namespace

// Checks a typed value for the current part and may move other parts of W so that it fits; the
// date checks also require the result to fall within the effective limits.
bool TdaDBCustomDateTimePicker::IsValidPartValue(TWork& W, int V) const {
    const String& T = W.Part.Token;
    const String F = GetExpandedFormat();
    const String U = UpperCase(F);
    auto WithinBounds = [&](int Y, int M, int D) {
        TDateTime Date;
        if (!daEncodeDate(Y, M, D, Date)) return false;
        return Date >= DayOf(EffectiveMinDate()) && Date <= DayOf(EffectiveMaxDate());
    };
    switch (T[0]) {
    case u'd': {
        if (V < 1 || V > 31) return false;
        const int FirstD = Pos(u"d", F), FirstM = Pos(u"M", U);
        // Where the day comes before the month in the format, a day too big for the current month
        // moves the month to the first one that has it: 31 typed in April moves the month to
        // January.
        if (FirstD > 0 && FirstD < FirstM && DaysInMonth(W.Year, W.Month) < V)
            for (int M = 1; M <= 12; ++M)
                if (DaysInMonth(W.Year, M) >= V) {
                    W.Month = M;
                    break;
                }
        // 29 typed as a day in February of a non-leap year, with the day before the year in the
        // format, moves the year on to the next leap year; the month check does the same when the
        // month comes before the year.
        if (V == 29 && W.Month == 2 && !IsLeapYear(W.Year) && FirstD > 0 && FirstD < Pos(u"Y", U))
            W.Year = NextLeapYear(W.Year);
        if (DaysInMonth(W.Year, W.Month) < V) return false;
        return WithinBounds(W.Year, W.Month, V);
    }
    case u'm':
        if (V < 1 || V > 12) return false;
        if (W.Day == 29 && V == 2 && !IsLeapYear(W.Year) && Pos(u"M", U) < Pos(u"Y", U))
            W.Year = NextLeapYear(W.Year);
        // The day is cut to the new month's length: day 31 with month 4 typed becomes 30.
        W.Day = std::min(W.Day, DaysInMonth(W.Year, V));
        return WithinBounds(W.Year, V, W.Day);
    // Hours run 0 to 12 on a 12-hour clock and 0 to 23 otherwise; minutes and seconds run 0 to 59.
    case u'h':
        return FormatHasAmPm() ? V <= 12 : V < 24;
    case u'n':
    case u's':
        return V < 60;
    case u'y':
        if (T == u"yy") return WithinBounds(ExpandTwoDigitYear(V), W.Month, W.Day);
        // A four-digit year must be nonzero and not before the minimum; the maximum applies only
        // when one is set.
        if (T == u"yyyy") {
            TDateTime Date;
            if (V == 0 || !daEncodeDate(V, W.Month, W.Day, Date)) return false;
            if (Date < DayOf(EffectiveMinDate())) return false;
            return FMaxDate == 0 || Date <= DayOf(FMaxDate);
        }
        return false;
    }
    return false;
}

// The decade a first yy digit starts, placed by the epoch. With FEpoch 1950, digit 2 gives 2020
// because 20 is below 50, and digit 7 gives 1970. A decade that ends before the minimum date
// refuses the digit.
bool TdaDBCustomDateTimePicker::DecadeReachesMinDate(int Digit) const {
    const int Decade = (FEpoch / 100 + (Digit * 10 < FEpoch % 100 ? 1 : 0)) * 100 + Digit * 10;
    return FMinDate == 0 || EncodeDate(Decade + 9, 12, 31) >= DayOf(FMinDate);
}

// While a part is half typed, the would-be value is kept in CurrentDigitEditDateTime, not in
// FDateTime, for UpdateData and mouse clicks; a time-only picker updates FDateTime directly.
// Values that are incomplete or outside the limits are not kept.
void TdaDBCustomDateTimePicker::SetDigitEntryValue(const TWork& W) {
    if (!FInDigitEdit) return;
    if (IsTimeOnly()) {
        TDateTime T;
        if (TryEncodeTime(W.Hour, W.Min, W.Sec, W.MSec, T)) FDateTime = DayOf(FDateTime) + T;
        return;
    }
    const int Year = W.Year <= 99 ? ExpandTwoDigitYear(W.Year) : W.Year;
    TDateTime D, T;
    if (W.Month != 0 && W.Day != 0 && daEncodeDate(Year, W.Month, W.Day, D) &&
        TryEncodeTime(W.Hour, W.Min, W.Sec, W.MSec, T)) {
        const TDateTime V = D + T;
        if (DayOf(V) >= DayOf(EffectiveMinDate()) && DayOf(V) <= DayOf(EffectiveMaxDate()))
            CurrentDigitEditDateTime = V;
    }
}

// Types one digit into the current numeric part. Returns false to refuse it, and the caller beeps;
// Completed says whether the part is finished, and Figure is its value so far. Name parts are
// refused.
bool TdaDBCustomDateTimePicker::EnterDigit(TWork& W, int Digit, bool& Completed, int& Figure) {
    const String& T = W.Part.Token;
    Completed = false;
    static const String Digits[] = {u"d", u"dd", u"m", u"mm", u"h",  u"hh",
                                    u"n", u"nn", u"s", u"ss", u"yy", u"yyyy"};
    if (std::find(std::begin(Digits), std::end(Digits), T) == std::end(Digits)) return false;
    const bool WasInDigitEdit = FInDigitEdit;
    const int Start = W.Part.Start;
    const String Shown = Text();
    const int Caret = SelStart();
    if (T == u"yyyy") {
        // The year digits typed so far lie between the part's start and the caret. Typing 2, 0, 2,
        // 4 shows "2", "20" and "202", and the fourth digit completes 2024 after the check.
        const String Typed = WasInDigitEdit ? Copy(Shown, Start + 1, Caret - Start) : String();
        const int Value = (Typed.empty() ? 0 : StrToIntDef(Typed, 0)) * 10 + Digit;
        if (Length(Typed) == 3) {
            int Year = Value;
            // Four zeros give year 0, which falls back to the old value's year.
            if (Year == 0) {
                Word Y, M, D;
                DecodeDate(FOldDateTime != 0 ? FOldDateTime : FDateTime, Y, M, D);
                Year = Y;
            } else if (!IsValidPartValue(W, Year))
                return false;
            Figure = Year;
            Completed = true;
            return true;
        }
        String Show = IntToStr(Value);
        // Leading zeros keep the typed count: 0 then 5 shows "05".
        while (Length(Show) < Length(Typed) + 1)
            Show = u"0" + Show;
        SetSelStart(Start);
        SetSelLength(WasInDigitEdit ? Caret - Start : W.Part.Length);
        SetSelText(Show);
        SetSelStart(Start + Length(Show));
        SetSelLength(0);
        FInDigitEdit = true;
        Figure = Value;
        return true;
    }
    // For the second digit the caret sits right after the first, and the two form the value. With
    // "mm", typing 1 shows "1" and waits; then 2 makes 12 and completes the part.
    if (WasInDigitEdit && Caret == Start + 1) {
        const int First = Shown[Start] - u'0';
        const int V = First * 10 + Digit;
        if (!IsValidPartValue(W, V)) return false;
        Figure = T == u"yy" ? ExpandTwoDigitYear(V) : V;
        Completed = true;
        return true;
    }
    // A first digit that finishes the part is padded for two-letter tokens (3 on "mm" shows "03")
    // and then selected.
    if (FirstDigitCompletesPart(T, Digit)) {
        if (!IsValidPartValue(W, Digit)) return false;
        SetSelStart(Start);
        SetSelLength(W.Part.Length);
        SetSelText(Length(T) == 2 ? u"0" + IntToStr(Digit) : IntToStr(Digit));
        SetSelStart(Start);
        SetSelLength(Length(T) == 2 ? 2 : 1);
        Figure = Digit;
        Completed = true;
        return true;
    }
    if (T == u"yy" && !DecadeReachesMinDate(Digit)) return false;
    SetSelStart(Start);
    SetSelLength(W.Part.Length);
    SetSelText(IntToStr(Digit));
    SetSelStart(Start + 1);
    SetSelLength(0);
    FInDigitEdit = true;
    Figure = T == u"yy" ? ExpandTwoDigitYear(Digit) : Digit;
    return true;
}

// Finishes a half-typed part from the text, applies it, shows the text again and marks the change;
// with the calendar open nothing happens.
void TdaDBCustomDateTimePicker::CommitDigitEntry() {
    if (GetDroppedDown() || !FInDigitEdit) return;
    FInDigitEdit = false;
    TWork W;
    DecodeWork(W, FDateTime);
    const String& T = W.Part.Token;
    static const String Digits[] = {u"dd", u"d", u"mm", u"m", u"hh", u"h",
                                    u"nn", u"n", u"ss", u"s", u"yy", u"yyyy"};
    if (std::find(std::begin(Digits), std::end(Digits), T) == std::end(Digits)) return;
    const int Start = W.Part.Start, N = SelStart() - Start;
    const String Shown = Text();
    bool Apply = true;
    // A single digit becomes the part's value. A 0 day or month is ignored, an hour on a 12-hour
    // clock keeps its half of the day, and a year is placed by the epoch.
    if (T != u"yyyy" && N == 1) {
        const int Digit = Shown[Start] - u'0';
        switch (T[0]) {
        case u'd':
            if (Digit != 0) W.Day = Digit;
            break;
        case u'm':
            if (Digit != 0) W.Month = Digit;
            break;
        case u'h':
            W.Hour = AdjustHourForAmPm(W.Hour, Digit);
            break;
        case u'n':
            W.Min = Digit;
            break;
        case u's':
            W.Sec = Digit;
            break;
        case u'y':
            W.Year = ExpandTwoDigitYear(Digit);
            break;
        }
    } else {
        // For a four-digit year, one or two typed digits are placed by the epoch (7 with FEpoch
        // 1950 gives 2007), three are taken as they stand unless they are 0, and more are not
        // applied. With nothing typed, the year is placed from 0 and minutes or seconds become 0.
        int Figure = N > 0 ? StrToIntDef(Copy(Shown, Start + 1, N), 0) : 0;
        if (N == 1 || N == 2) Figure = ExpandTwoDigitYear(Figure);
        if (N > 3 || (N == 3 && Figure == 0))
            Apply = false;
        else if (N == 0) {
            if (T[0] == u'y')
                W.Year = ExpandTwoDigitYear(0);
            else if (T[0] == u'n')
                W.Min = 0;
            else if (T[0] == u's')
                W.Sec = 0;
        } else if (T[0] == u'y')
            W.Year = Figure;
    }
    if (Apply) ApplyParts(W);
    RefreshText();
    SelectCurrentPart(FDateTime);
    SetModifiedState(true);
}

// Searches the months after the current one, wrapping, for a name starting with the typed letter:
// from January, 'J' gives June, then July, then January. With DayTest, months too short for the
// current day are passed over; the caller retries without it.
bool TdaDBCustomDateTimePicker::TypeMonthName(TWork& W, Char Key, bool DayTest) {
    const bool Short = W.Part.Token == u"mmm";
    const auto& Names = Short ? FormatSettings.ShortMonthNames : FormatSettings.LongMonthNames;
    for (int I = 1; I <= 12; ++I) {
        const int M = (W.Month - 1 + I) % 12 + 1;
        if (M == W.Month) break;
        if (Names[M - 1].empty() || CharUpper(Names[M - 1][0]) != Key) continue;
        if (DayTest && DaysInMonth(W.Year, M) < W.Day) continue;
        bool Ok;
        // After wrapping the month difference is negative, so the year stays; a move past the
        // limits is refused.
        const TDateTime V = IncMonthKeepTime(M - W.Month, FDateTime, Ok);
        if (!Ok) return false;
        if ((M > W.Month && V > EffectiveMaxDate() + 1) ||
            (M < W.Month && DayOf(V) < DayOf(EffectiveMinDate())))
            return false;
        Word Y, Mo, D;
        DecodeDate(V, Y, Mo, D);
        W.Year = Y, W.Month = Mo, W.Day = D;
        return true;
    }
    return false;
}

// Searches the rest of the current week first, then its earlier days, so the date stays inside the
// week set by GetWeekBounds. Later days are checked against the maximum only, earlier ones against
// both limits.
bool TdaDBCustomDateTimePicker::TypeWeekdayName(TWork& W, Char Key) {
    const bool Short = W.Part.Token == u"ddd";
    const auto& Names = Short ? FormatSettings.ShortDayNames : FormatSettings.LongDayNames;
    int First, Last;
    GetWeekBounds(First, Last);
    const TDateTime Day = DayOf(FDateTime);
    const int Offset = (DayOfWeek(Day) - First + 7) % 7; // days since the week's first day
    auto Take = [&](TDateTime D, bool Before) {
        if (D > DayOf(EffectiveMaxDate())) return false;
        if (Before && D < DayOf(EffectiveMinDate())) return false;
        Word Y, M, Dd;
        DecodeDate(D, Y, M, Dd);
        W.Year = Y, W.Month = M, W.Day = Dd;
        return true;
    };
    for (int I = Offset + 1; I < 7; ++I) {
        const TDateTime D = Day + (I - Offset);
        if (!Names[DayOfWeek(D) - 1].empty() && CharUpper(Names[DayOfWeek(D) - 1][0]) == Key)
            return Take(D, false);
    }
    for (int I = 0; I < Offset; ++I) {
        const TDateTime D = Day - (Offset - I);
        if (!Names[DayOfWeek(D) - 1].empty() && CharUpper(Names[DayOfWeek(D) - 1][0]) == Key)
            return Take(D, true);
    }
    return false;
}

// For "ampm" the typed letter is compared with the first letters of the locale's AM and PM
// strings; when these two letters are the same, any letter switches the half. The other forms
// compare with 'A' and 'P'. The key counts as handled even when nothing changes.
bool TdaDBCustomDateTimePicker::TypeAmPm(TWork& W, Char Key) {
    const String U = UpperCase(W.Part.Token);
    if (U == u"AMPM") {
        const String& Am = FormatSettings.TimeAMString;
        const String& Pm = FormatSettings.TimePMString;
        // Folded as the typed letter is, beyond ASCII too.
        const Char A = Am.empty() ? 0 : CharUpper(Am[0]);
        const Char P = Pm.empty() ? 0 : CharUpper(Pm[0]);
        if (A == P)
            W.Hour = (W.Hour + 12) % 24;
        else if (Key == P && W.Hour < 12)
            W.Hour += 12;
        else if (Key == A && W.Hour >= 12)
            W.Hour -= 12;
        return true;
    }
    if (Key == u'P' && W.Hour < 12)
        W.Hour += 12;
    else if (Key == u'A' && W.Hour >= 12)
        W.Hour -= 12;
    return true;
}

// Up or Down on the current part, wrapping within the part and held to the limits; an AM/PM part
// switches half whatever the direction.
void TdaDBCustomDateTimePicker::StepPart(TWork& W, int Delta) {
    const String& T = W.Part.Token;
    if (T.empty()) return;
    const TDateTime Day = DayOf(EncodeDate(W.Year, W.Month, std::min(W.Day, DaysInMonth(W.Year, W.Month))));
    const TDateTime Lo = DayOf(EffectiveMinDate()), Hi = DayOf(EffectiveMaxDate());
    auto SetDay = [&](TDateTime D) {
        Word Y, M, Dd;
        DecodeDate(D, Y, M, Dd);
        W.Year = Y, W.Month = M, W.Day = Dd;
    };
    const int Interval = FInterval->MinutesInterval();
    if (IsAmPmToken(T)) {
        W.Hour = (W.Hour + 12) % 24;
        return;
    }
    switch (T[0]) {
    case u'd':
        // Days wrap within the month, so 31 March stepped up gives 1 March. Up does nothing when
        // the next day would pass the maximum; down below the minimum moves to the minimum.
        if (Length(T) <= 2) {
            if (Delta > 0) {
                if (Day + 1 > Hi) return;
                W.Day = W.Day >= DaysInMonth(W.Year, W.Month) ? 1 : W.Day + 1;
            } else {
                const int NewDay = W.Day <= 1 ? DaysInMonth(W.Year, W.Month) : W.Day - 1;
                if (EncodeDate(W.Year, W.Month, NewDay) < Lo) return SetDay(Lo);
                W.Day = NewDay;
            }
        } else {
            // A weekday part moves within the current week, the last day wrapping to the first
            // (Day - 6) and back.
            int First, Last;
            GetWeekBounds(First, Last);
            TDateTime D;
            if (Delta > 0)
                D = DayOfWeek(Day) == Last ? Day - 6 : Day + 1;
            else
                D = DayOfWeek(Day) == First ? Day + 6 : Day - 1;
            SetDay(std::clamp(D, Lo, Hi));
        }
        return;
    case u'm': {
        // Months wrap from December to January within the same year, with the day cut to the new
        // month; past a limit, the limit's day is taken.
        const int M = Delta > 0 ? (W.Month == 12 ? 1 : W.Month + 1) : (W.Month == 1 ? 12 : W.Month - 1);
        const TDateTime D = EncodeDate(W.Year, M, std::min(W.Day, DaysInMonth(W.Year, M)));
        if (D > Hi) return SetDay(Hi);
        if (D < Lo) return SetDay(Lo);
        SetDay(D);
        return;
    }
    case u'y': {
        bool Ok;
        const TDateTime D = IncMonthKeepTime(12 * Delta, Day, Ok);
        if (!Ok) return;
        SetDay(std::clamp(DayOf(D), Lo, Hi));
        return;
    }
    case u'h':
        // Hours wrap over 24.
        W.Hour = (W.Hour + Delta + 24) % 24;
        return;
    case u'n':
        // Minutes step by the interval. With interval 15 and rounding, 07 up gives 22, rounded
        // down to 15; 07 down rounds to 00; 15 down gives 00. Without rounding, 50 up gives 05.
        if (Delta > 0) {
            W.Min = (W.Min + Interval) % 60;
            if (FInterval->RoundMinutes) W.Min -= W.Min % Interval;
        } else if (FInterval->RoundMinutes && W.Min % Interval != 0)
            W.Min -= W.Min % Interval;
        else
            W.Min = (W.Min - Interval + 60) % 60;
        return;
    case u's':
        W.Sec = (W.Sec + Delta + 60) % 60;
        return;
    }
}

// Home and End set the current part to its lowest or highest value within the limits.
void TdaDBCustomDateTimePicker::HomeEnd(TWork& W, bool End) {
    const String& T = W.Part.Token;
    if (T.empty()) return;
    if (IsAmPmToken(T)) {
        if (!End && W.Hour >= 12) W.Hour -= 12;
        if (End && W.Hour < 12) W.Hour += 12;
        return;
    }
    switch (T[0]) {
    case u'd':
        if (Length(T) <= 2) {
            // Home gives day 1, or the minimum's day in the minimum's month; End gives the month's
            // last day, or the maximum's day in the maximum's month.
            if (!End)
                W.Day = (W.Year == W.MinYear && W.Month == W.MinMonth) ? W.MinDay : 1;
            else
                W.Day =
                    (W.Year == W.MaxYear && W.Month == W.MaxMonth) ? W.MaxDay : DaysInMonth(W.Year, W.Month);
        } else {
            int First, Last;
            GetWeekBounds(First, Last);
            // A weekday part goes to the first or last day of the week, counted from today when
            // the picker is empty.
            const TDateTime Day = DayOf(FDateTime != 0 ? FDateTime : ::Date());
            TDateTime D =
                End ? Day + (Last - DayOfWeek(Day) + 7) % 7 : Day - (DayOfWeek(Day) - First + 7) % 7;
            D = std::clamp(D, DayOf(EffectiveMinDate()), DayOf(EffectiveMaxDate()));
            Word Y, M, Dd;
            DecodeDate(D, Y, M, Dd);
            W.Year = Y, W.Month = M, W.Day = Dd;
        }
        return;
    case u'h':
        W.Hour = End ? 23 : 0;
        return;
    case u'm':
        // In the minimum's year the month becomes the minimum's, or the next one when the day
        // falls before the minimum's day; End mirrors this in the maximum's year.
        if (!End) {
            W.Month = 1;
            if (W.Year == W.MinYear) W.Month = W.Day < W.MinDay ? W.MinMonth + 1 : W.MinMonth;
        } else {
            W.Month = 12;
            if (W.Year == W.MaxYear) W.Month = W.Day > W.MaxDay ? W.MaxMonth - 1 : W.MaxMonth;
        }
        W.Month = std::clamp(W.Month, 1, 12);
        return;
    case u'n':
        W.Min = End ? 59 : 0;
        return;
    case u's':
        W.Sec = End ? 59 : 0;
        return;
    case u'y':
        // Example with a minimum of 15 March 2000 and a value on 10 February: Home gives 2001,
        // because February 2000 lies before the minimum.
        if (!End)
            W.Year =
                W.MinYear + ((W.Month < W.MinMonth || (W.Month == W.MinMonth && W.Day < W.MinDay)) ? 1 : 0);
        else
            W.Year =
                W.MaxYear - ((W.Month > W.MaxMonth || (W.Month == W.MaxMonth && W.Day > W.MaxDay)) ? 1 : 0);
        return;
    }
}

// Hours, minutes, seconds and AM/PM count as time, and so does an m part whose previous part is an
// hour.
bool TdaDBCustomDateTimePicker::IsTimePortionPart(const String& Token, int Index) const {
    if (Token.empty()) return false;
    if (Token[0] == u'h' || Token[0] == u'n' || Token[0] == u's' || IsAmPmToken(Token)) return true;
    if (Token[0] == u'm' && Index > 1) return GetPartInfo(Index - 1, FDateTime).Token[0] == u'h';
    return false;
}

// Moves to the next part after committing digits. In the short form, a next part beyond the shown
// text means the time was hidden at midnight: the current time of day is written, so "05/03/2024"
// gains a time and its hour becomes current.
void TdaDBCustomDateTimePicker::NextPart() {
    const int Count = CountFormatParts(GetEffectiveFormat(true));
    if (FPos < Count) {
        CommitDigitEntry();
        if (IsShortDateTimeFormat() && VisiblePartCount() >= FPos &&
            Length(Text()) < Length(GetPartInfo(FPos + 1, FDateTime).TextUpTo)) {
            // The time was hidden at midnight: going on into it shows the current time.
            EditCanModify();
            const TDateTime Day = DayOf(FDateTime) != 0 ? DayOf(FDateTime) : ::Date();
            WriteDateTime(Day + TimeOf(Now()));
            SetModifiedState(true);
        }
        FPos = std::min(FPos + 1, VisiblePartCount());
        SelectCurrentPart(FDateTime);
    } else {
        // On the last part, only the digits are committed and the part is selected again.
        CommitDigitEntry();
        SelectCurrentPart(FDateTime);
    }
}

// Backspace while typing digits removes the last typed digit, never going before the part's start.
// Otherwise what is cleared depends on the kind, and FIsCleared tells UpdateData to clear the
// field.
void TdaDBCustomDateTimePicker::Clearing(Word Key) {
    const TdaDTPartInfo P = GetPartInfo(FPos, FDateTime);
    if (Key == VK_BACK && FInDigitEdit) {
        const int Caret = SelStart();
        if (Caret > P.Start) {
            SetSelStart(Caret - 1);
            SetSelLength(1);
            SetSelText(u"");
        }
        return;
    }
    // A time-only view of a date-time field drops only the time and keeps the day.
    if (IsTimeOnly() && IsBound() && Field()->DataType() == ftDateTime) {
        FDateTime = DayOf(FDateTime);
        SetText(u"");
        FPos = 1;
        FIsCleared = true;
        return;
    }
    if (HasNoTimePart()) {
        WriteDate(0);
        if (!IsBound()) FIsCleared = true;
        FPos = 1;
        return;
    }
    // In the short form with every part shown, clearing a time part drops the time to midnight and
    // moves to the last part still visible.
    if (IsShortDateTimeFormat() && AllPartsVisible() && IsTimePortionPart(P.Token, FPos)) {
        WriteDateTime(DayOf(FDateTime));
        FPos = VisiblePartCount();
        SelectCurrentPart(FDateTime);
        return;
    }
    // In every other case the whole value is cleared.
    WriteDateTime(0);
    if (!Text().empty()) SetText(u"");
    FPos = 1;
    FIsCleared = true;
}

// The first key into an empty picker makes a value to edit. A time-only picker starts at midnight
// for a digit and at the current time for any other key. A date starts today, is pulled to a limit
// (with the limit's time) when outside, becomes now with AutoFillDateAndTime unless only a date
// shows, or the first of the month when the format has no day.
void TdaDBCustomDateTimePicker::MakeStartingValue(Word Key) {
    EditCanModify();
    if (IsTimeOnly()) {
        if (IsDigitKey(Key)) {
            FDateTime = 0;
            SetText(FormatValue(0));
        } else {
            FDateTime = TimeOf(Now());
            SetText(FormatValue(FDateTime));
        }
    } else {
        const TDateTime Today = ::Date();
        TDateTime V;
        if (FMinDate != 0 && Today < DayOf(FMinDate))
            V = FMinDate;
        else if (FMaxDate != 0 && Today > DayOf(FMaxDate))
            V = FMaxDate;
        else if (FAutoFillDateAndTime)
            V = HasNoTimePart() || IsShortDateTimeFormat() ? Today : Now();
        else if (Pos(u"d", GetExpandedFormat()) == 0) {
            Word Y, M, D;
            DecodeDate(Today, Y, M, D);
            V = EncodeDate(Y, M, 1);
        } else
            V = Today;
        FDateTime = V;
        SetText(FormatValue(V));
    }
    FIsCleared = false;
    SetModifiedState(true);
    FPos = 1;
    SelectCurrentPart(FDateTime);
}

// ---- Keys -------------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::HandleDropDownKey(Word& Key, TShiftState Shift) {
    const bool Alt = Shift.Contains(ssAlt);
    // F4, and Alt with Up or Down, toggle the calendar. Enter and Escape close an open calendar,
    // Enter keeping its day; Escape also sets SkipEscapeReset so that KeyPress does not reset the
    // value for the same key.
    if (Key == VK_F4 && !Alt) {
        if (GetDroppedDown())
            CloseUp(true);
        else
            DropDown();
        Key = 0;
    } else if ((Key == VK_UP || Key == VK_DOWN) && Alt) {
        if (GetDroppedDown())
            CloseUp(true);
        else
            DropDown();
        Key = 0;
    } else if ((Key == VK_RETURN || Key == VK_ESCAPE) && GetDroppedDown() && !Alt) {
        CloseUp(Key == VK_RETURN);
        if (Key == VK_ESCAPE) SkipEscapeReset = true;
        Key = 0;
    }
}

// Decides whether a hosting grid or inspector takes the key instead of the picker.
bool TdaDBCustomDateTimePicker::HostSeesKey(Word Key, TShiftState Shift) {
    // The open calendar keeps every key.
    if (!daGridHostsKeys(this) || GetDroppedDown()) return false;
    // Enter and Tab are decided by HostMovesWithKey.
    if (Key == VK_RETURN || Key == VK_TAB) return HostMovesWithKey(Key);
    // The Alt key's live state is added, since Shift may not carry it.
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    const bool Ctrl = Shift.Contains(ssCtrl), Alt = Shift.Contains(ssAlt);
    const bool Inspector = daParentIsInspector(this);
    const int Len = Length(Text()), Start = SelStart(), End = Start + SelLength();
    // Whole holds when all the text is selected, including an empty text.
    const bool Whole = Start == 0 && End == Len;
    const bool Always = daParentGridHasOption(this, u"dgAlwaysShowEditor");
    // A picker that cannot be changed has no part to move to.
    const bool NoPart = !CanModify();
    switch (Key) {
    case VK_ESCAPE:
        // Escape reaches the host only when nothing is modified, so the first Escape undoes the
        // picker's own change.
        return !Modified();
    // An inspector's keyboard hook hands the page and arrow keys to it already, and lets them
    // through only in its custom-control key mode (F2), where they belong to the picker.
    case VK_PRIOR:
    case VK_NEXT:
        return !Alt && !Inspector;
    case VK_UP:
    case VK_DOWN:
        // Alt with them opens the calendar.
        return !Alt && (Ctrl || Whole) && !Inspector;
    case VK_HOME:
    case VK_END:
        // Home and End go to the host when the picker cannot be changed, or with
        // dgAlwaysShowEditor when Ctrl is held or the whole text is selected. Left and Right go
        // when the picker cannot be changed, or in an inspector or with dgAlwaysShowEditor when
        // Ctrl is held or the selection already touches that edge.
        return NoPart || (Always && (Ctrl || Whole));
    case VK_LEFT:
    case VK_RIGHT:
        return NoPart || ((Inspector || Always) && (Ctrl || (Key == VK_LEFT ? Start == 0 : End == Len)));
    case VK_INSERT:
        return !Shift.Contains(ssShift);
    case VK_DELETE:
        return Ctrl;
    default:
        return false;
    }
}

// Passes the key to the grid and returns true when the grid took it by setting it to 0. An F2 that
// the grid leaves alone selects the first part.
bool TdaDBCustomDateTimePicker::TellGridOfKey(Word& Key, TShiftState Shift) {
    if (Key == 0 || !daGridHostsKeys(this)) return false;
    const bool F2 = Key == VK_F2;
    daTellGridKeyDown(this, Key, Shift);
    if (!F2 || Key != VK_F2) return Key == 0;
    // F2 goes to the first part.
    if (UseNativePaintWhenFocused()) SetSelLength(0);
    FPos = 1;
    SelectCurrentPart(FDateTime);
    Key = 0;
    return true;
}

// The main key handling. The steps run inside a lambda, so every early return still reaches the
// final check.
void TdaDBCustomDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    // The picker's own steps act at the key-down and leave the key's characters to KeyPress,
    // which reads Enter, Escape and Space and consumes the rest (a grid around hears them first);
    // a key that the grid's or the picker's OnKeyDown takes types nothing.
    HandleDropDownKey(Key, Shift);
    // A drop-down key was handled.
    if (Key == 0) {
        LeaveKeyCharacters(Key);
        return;
    }
    if (TellGridOfKey(Key, Shift)) return;
    if (Key == 0) return;
    TCustomEdit::KeyDown(Key, Shift);
    if (Key == 0) return;
    [&] {
        const bool WholeSelected = SelStart() == 0 && SelLength() == Length(Text()) && !Text().empty();
        // Backspace without the whole text selected moves to the previous part instead of
        // clearing.
        if (Key == VK_BACK && !WholeSelected) Key = VK_LEFT;
        if (MeantToBeBound()) return;
        // On a required field, Delete and Backspace are swallowed unless they drop the time of a
        // short-form value while a time part is current.
        if ((Key == VK_BACK || Key == VK_DELETE) && IsBound() && Field()->Required()) {
            const TdaDTPartInfo P = GetPartInfo(FPos, FDateTime);
            if (WholeSelected || !IsShortDateTimeFormat() || !AllPartsVisible() ||
                !IsTimePortionPart(P.Token, FPos)) {
                Key = 0;
                return;
            }
        }
        // Shift+Right on the first part selects all the text.
        if (Key == VK_RIGHT && Shift.Contains(ssShift) && FPos == 1) {
            SelectAll();
            Key = 0;
            return;
        }
        // The native edit is made read-only as well, so nothing can be typed into a picker that
        // cannot be changed.
        if (!CanModify()) {
            TCustomEdit::SetReadOnly(true);
            Key = 0;
            return;
        }
        TCustomEdit::SetReadOnly(false);
        // Ctrl combinations are left to the edit and the form.
        if (Shift.Contains(ssCtrl)) return;
        const Char Typed = KeyChar(Key, Shift);
        const bool Dropped = GetDroppedDown();
        if (!Dropped) {
            // Starting keys.
            const bool Starting = Key == VK_BACK || Key == VK_SPACE || Key == VK_RIGHT || Key == VK_DELETE ||
                                  (Key >= 0x30 && Key <= 0x6F) || Key > 0x91;
            // The starting keys are Backspace, Space, Right, Delete, the digit, letter and keypad
            // codes, and codes above 0x91. An empty picker gets a starting value; a wholly
            // selected text moves to the first part.
            if (Starting && !Shift.Contains(ssAlt)) {
                const bool EmptyValue =
                    FDateTime == 0 || (IsTimeOnly() ? TimeOf(FDateTime) == 0 : DayOf(FDateTime) == 0);
                if (Text().empty() && EmptyValue)
                    MakeStartingValue(Key);
                else if (!Text().empty() && WholeSelected) {
                    FPos = 1;
                    SelectCurrentPart(FDateTime);
                }
            }
            if (Shift.Contains(ssAlt)) return;
            // Translation, by the characters the key types on the active layout: the key of "+" or "-"
            // (not a digit's or a letter's) steps whatever the Shift state, and the key that types a
            // separator with this Shift state moves on.
            const bool SeparatorMovesOn = !FOptions.Contains(daDTOAutoAdvance) || FInDigitEdit;
            // With AutoAdvance a finished part moves on by itself, so a separator moves on only
            // while a part is half typed and is swallowed otherwise.
            const bool Keypad = Key >= VK_NUMPAD0 && Key <= VK_DIVIDE;
            // A key counts as '+' or '-' when it is off the keypad, outside the digit and letter
            // codes, and types that character with or without Shift.
            auto KeyOf = [&](Char C) {
                return !Keypad && (Key < '0' || Key > 'Z') &&
                       (KeyChar(Key, {}) == C || KeyChar(Key, {ssShift}) == C);
            };
            // Keypad and layout '+' and '-' become Up and Down. Keypad digits become top-row digit
            // codes, so Key - '0' below gives the digit.
            if (Key == VK_ADD || KeyOf(u'+'))
                Key = VK_UP;
            else if (Key == VK_SUBTRACT || KeyOf(u'-'))
                Key = VK_DOWN;
            else if (Key == VK_DIVIDE) {
                // The keypad's divide key moves on only when the date separator is '/'.
                if (FormatSettings.DateSeparator == u'/') Key = SeparatorMovesOn ? Word(VK_RIGHT) : Word(0);
            } else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9)
                Key = Word('0' + (Key - VK_NUMPAD0));
            else if (!Keypad && Typed != 0 &&
                     (Typed == FormatSettings.DateSeparator || Typed == FormatSettings.TimeSeparator))
                Key = SeparatorMovesOn ? Word(VK_RIGHT) : Word(0);
            if (Key == 0) return;
        }
        // A letter key types a letter of the layout's alphabet (a month's, a weekday's, AM's or PM's
        // first), told by its character; a digit key types its digit on every layout.
        const bool IsLetter = !(Key >= '0' && Key <= '9') && Typed != 0 && (GetCharType(Typed) & C1_ALPHA);
        const bool IsDigit = Key >= '0' && Key <= '9';
        const bool Editing = Key == VK_DELETE || Key == VK_BACK || Key == VK_UP || Key == VK_DOWN ||
                             Key == VK_HOME || Key == VK_END || IsLetter || IsDigit;
        // With the calendar open, the navigation keys have already moved it in WndProc, so they
        // are swallowed here.
        if (Dropped) {
            if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME ||
                Key == VK_END)
                Key = 0;
            return;
        }
        bool DigitEntryPending = false;
        const TDateTime Before = FDateTime;
        TWork W;
        if (Editing) {
            FIsCleared = false;
            if ((Key == VK_HOME || Key == VK_END) && Shift.Contains(ssShift)) {
                SelectAll();
                Key = 0;
                return;
            }
            if (Key == VK_DELETE && FInDigitEdit) {
                Key = 0;
                return;
            }
            const bool SavedDigitEdit = FInDigitEdit;
            // A step, Home or End on an empty date starts from today, pulled into the limits.
            if (FDateTime == 0 && (Key == VK_HOME || Key == VK_END || Key == VK_UP || Key == VK_DOWN) &&
                !IsTimeOnly()) {
                // Today, kept within the limits: a step from nothing must not leave them.
                FDateTime = std::clamp(::Date(), DayOf(EffectiveMinDate()), DayOf(EffectiveMaxDate()));
                SetText(FormatValue(FDateTime));
            }
            // Stepping first finishes half-typed digits, so it acts on a complete part.
            if ((Key == VK_UP || Key == VK_DOWN || Key == VK_HOME || Key == VK_END) && FInDigitEdit)
                CommitDigitEntry();
            DecodeWork(W, FDateTime);
            EditCanModify();
            if (IsDigit) {
                bool Completed = false;
                int Figure = 0;
                FInDigitEdit = SavedDigitEdit;
                // A refused digit beeps and changes nothing.
                const bool Accepted = EnterDigit(W, Key - '0', Completed, Figure);
                if (!Accepted) {
                    MessageBeep();
                    FInDigitEdit = SavedDigitEdit;
                    Key = 0;
                    return;
                }
                if (Completed) FInDigitEdit = false;
                switch (W.Part.Token[0]) {
                case u'd':
                    W.Day = Figure;
                    break;
                case u'h':
                    W.Hour = AdjustHourForAmPm(W.Hour, Figure);
                    break;
                case u'm':
                    W.Month = Figure;
                    break;
                case u'n':
                    W.Min = Figure;
                    break;
                case u's':
                    W.Sec = Figure;
                    break;
                case u'y':
                    W.Year = Figure;
                    break;
                }
                // A half-typed part only records its would-be value. A finished one, with
                // AutoAdvance and a later visible part, is applied and the next part becomes
                // current; W is decoded again, so the apply below rewrites the new part unchanged.
                DigitEntryPending = FInDigitEdit;
                if (DigitEntryPending)
                    SetDigitEntryValue(W);
                else if (FOptions.Contains(daDTOAutoAdvance) && FPos < VisiblePartCount()) {
                    ApplyParts(W);
                    ++FPos;
                    DecodeWork(W, FDateTime);
                }
            } else if (IsLetter) {
                const Char C = CharUpper(Typed);
                const String& T = W.Part.Token;
                bool Changed = false;
                // The first pass prefers a month long enough for the current day.
                if (T == u"mmm" || T == u"mmmm") {
                    Changed = TypeMonthName(W, C, true);
                    if (!Changed) Changed = TypeMonthName(W, C, false);
                } else if (T == u"ddd" || T == u"dddd")
                    Changed = TypeWeekdayName(W, C);
                else if (IsAmPmToken(T))
                    Changed = TypeAmPm(W, C);
                if (!Changed) {
                    FInDigitEdit = SavedDigitEdit;
                    Key = 0;
                    return;
                }
            } else if (Key == VK_BACK || Key == VK_DELETE) {
                Clearing(Key);
            } else if (Key == VK_UP || Key == VK_DOWN) {
                StepPart(W, Key == VK_UP ? 1 : -1);
            } else if (Key == VK_HOME || Key == VK_END) {
                HomeEnd(W, Key == VK_END);
            }
        } else if (Key == VK_SPACE || Key == VK_RIGHT) {
            NextPart();
        } else if (Key == VK_LEFT) {
            CommitDigitEntry();
            FPos = std::max(1, FPos - 1);
            FPos = std::min(FPos, std::max(1, VisiblePartCount()));
            SelectCurrentPart(FDateTime);
        } else if (Key == VK_F2) {
            SelectCurrentPart(FDateTime);
        }
        if (Editing && !DigitEntryPending) {
            // Delete and Backspace have already written their result in Clearing.
            if (Key != VK_DELETE && Key != VK_BACK) ApplyParts(W);
            // Example: in the short form, 05/03/2024 01:00:00 with the hour current; Down gives
            // midnight, so the time vanishes from the text and the current part moves to the last
            // visible one, the year.
            if (IsDateTimeType() && IsShortDateTimeFormat() && TimeOf(Before) != 0 && W.Hour == 0 &&
                W.Min == 0 && W.Sec == 0)
                FPos = std::max(1, VisiblePartCount());
            if (!Text().empty()) SelectCurrentPart(FDateTime);
            CurrentDigitEditDateTime = 0;
            SetModifiedState(true);
        }
        // Handled keys are zeroed so the edit neither types nor moves the caret; Delete and
        // Backspace pass through while digits are half typed.
        if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME ||
            Key == VK_END || Key == VK_SPACE || ((Key == VK_DELETE || Key == VK_BACK) && !FInDigitEdit) ||
            IsDigit || IsLetter)
            Key = 0;
    }();
    if (Key == 0) LeaveKeyCharacters(Key);
}

// KeyDown has already acted on the key, so most characters are consumed here.
void TdaDBCustomDateTimePicker::KeyPress(Char& Key) {
    TCustomGrid* Grid = HostGridOf(this);
    const bool InGrid = Grid;
    // A picker that cannot be changed drops printable characters and Backspace.
    if (!(Key < 32 && Key != VK_BACK) && !CanModify()) {
        Key = 0;
        return;
    }
    TCustomEdit::KeyPress(Key);
    // A character consumed by the edit or its OnKeyPress marks the picker modified.
    if (Key == 0) {
        SetModifiedState(true);
        return;
    }
    // Space in an empty picker fills in the current date and time.
    if (Key == u' ' && Text().empty()) {
        if (!MeantToBeBound()) {
            EditCanModify();
            WriteDateTime(Now());
            SetModifiedState(true);
            SelectCurrentPart(FDateTime);
        }
        Key = 0;
        return;
    }
    // Printable characters, Backspace, character 24 and, inside a grid, Tab are consumed here,
    // since the key-down already handled them.
    if (Key >= 32 || Key == VK_BACK || Key == 24 || (Key == u'\t' && InGrid)) {
        Key = 0;
        return;
    }
    // Enter commits half-typed digits, and the focus stays.
    if (Key == VK_RETURN) {
        Key = 0;
        CommitDigitEntry();
        SelectCurrentPart(FDateTime);
        return;
    }
    if (Key == VK_ESCAPE) {
        Key = 0;
        // The Escape that closed the calendar resets nothing.
        if (SkipEscapeReset) {
            SkipEscapeReset = false;
            return;
        }
        // Escape undoes the change and ends digit typing; in a grid, but not in an inspector, the
        // focus goes back to the grid.
        ResetValue();
        const String T = GetDisplayText(FDateTime);
        if (Text() != T) SetText(T);
        FInDigitEdit = false;
        if (!Text().empty()) FIsCleared = false;
        // A grid's cell editor gives the focus back to the grid.
        if (Grid && !daParentIsInspector(this) && Grid->CanFocus())
            Grid->SetFocus();
        else
            SelectAll();
    }
}

void TdaDBCustomDateTimePicker::CNKeyDown(TWMKeyDown& Message) {
    // At design time the edit's own handling applies.
    if (ComponentState().Contains(csDesigning)) return TCustomEdit::CNKeyDown(Message);
    const Word Key = Message.CharCode();
    // Straight to the key-down, past the form's shortcuts: the Delete that a required field
    // refuses.
    if (Key == VK_DELETE && IsBound() && Field()->Required()) {
        Message.Result = 0;
        return;
    }
    // Tab closes the calendar and keeps its day before the focus moves.
    if (Key == VK_TAB && GetDroppedDown()) CloseUp(true);
    TCustomEdit::CNKeyDown(Message);
}

// ---- Mouse ------------------------------------------------------------------------------------

void TdaDBCustomDateTimePicker::WMLButtonDown(TWMMouse& Message) {
    // An empty picker places the caret as a plain edit does. Otherwise the base handler is
    // replaced: the usual mouse steps run, and the part under the click is then selected instead
    // of placing a caret.
    if (Text().empty()) return TCustomEdit::WMLButtonDown(Message);
    SendMessage(Handle(), WM_CANCELMODE, 0, 0);
    if (ControlStyle().Contains(csCaptureMouse)) SetCapture(Handle());
    if (ControlStyle().Contains(csClickEvents)) Click();
    MouseDown(mbLeft, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
    if (!Focused() && CanFocus()) SetFocus();
    // A half-typed part's value is taken before measuring.
    if (CurrentDigitEditDateTime != 0) {
        FDateTime = CurrentDigitEditDateTime;
        CurrentDigitEditDateTime = 0;
        RefreshText();
        FInDigitEdit = false;
    }
    CommitDigitEntry();
    // With the calendar open, the parts are measured against the calendar's value.
    const TDateTime Ref = GetDroppedDown() ? FCalendar->DateTime() : FDateTime;
    // A 1-by-1 bitmap gives a canvas for measuring text widths in the picker's font.
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(Font());
    // Counted from where the text begins, 2 pixels inside the edit: right to left the text stands
    // against the edit rectangle's right edge.
    int Origin = 2;
    if (UseRightToLeftAlignment()) {
        TRect R;
        Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
        Origin = R.Right - 2 - Measure.Canvas()->TextWidth(Text());
    }
    const int X = Message.XPos() - Origin;
    const int TextLen = Length(Text());
    int Chosen = 1;
    // Takes the first part whose text ends to the right of the click, or the last part. With
    // "05/03/2024", where "05" is 14 and "05/03" is 35 pixels wide, a click at 20 selects part 2.
    // A part that reaches the end of the text also ends the search.
    for (int I = 1;; ++I) {
        const TdaDTPartInfo P = GetPartInfo(I, Ref);
        if (P.Token.empty()) break;
        Chosen = I;
        if (P.Start + P.Length >= TextLen || X < Measure.Canvas()->TextWidth(P.TextUpTo) ||
            (IsShortDateTimeFormat() && Length(P.TextUpTo) >= TextLen))
            break;
    }
    FPos = Chosen;
    SelectCurrentPart(Ref);
}

// A double click selects the whole text after the usual mouse steps.
void TdaDBCustomDateTimePicker::WMLButtonDblClk(TWMMouse& Message) {
    SendMessage(Handle(), WM_CANCELMODE, 0, 0);
    // As any control: the press is held until its release, and OnMouseDown sees the double click.
    if (ControlStyle().Contains(csCaptureMouse)) SetCapture(Handle());
    DblClick();
    if (!ControlStyle().Contains(csNoStdEvents))
        MouseDown(mbLeft, KeysToShiftState(Message.Keys()) + TShiftState{ssDouble}, Message.XPos(),
                  Message.YPos());
    SelectAll();
}

// ---- Drop-down --------------------------------------------------------------------------------

bool TdaDBCustomDateTimePicker::GetDroppedDown() const {
    // The calendar is kept hidden between drops, so its visibility, not its existence, tells
    // whether it is open.
    return FCalendar && FCalendar->Visible();
}

void TdaDBCustomDateTimePicker::DropDown() {
    // A time-only or meant-to-be-bound picker has no calendar; one that cannot be changed only
    // becomes read-only.
    if (GetDroppedDown() || MeantToBeBound() || IsTimeOnly()) return;
    if (!CanModify()) {
        HideTextCaret();
        TCustomEdit::SetReadOnly(true);
        return;
    }
    TCustomEdit::SetReadOnly(false);
    // Kept so that CloseUp(false) can restore it.
    DateTimeBeforeDropDown = FDateTime;
    CommitDigitEntry();
    FInDigitEdit = false;
    // The day is picked in the calendar: no caret in the text meanwhile.
    HideTextCaret();
    const TPoint Drop = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : TPoint{Left(), Top()};
    // The calendar is made once and reused; it is set up from the options on every drop.
    if (!FCalendar) {
        FCalendar = new TdaPopupCalendar(this);
        FCalendar->FCombo = this;
        FCalendar->SetVisible(false);
    }
    TdaCalendarOptions& O = *FCalendarOptions;
    FCalendar->SetBorderStyle(Controls::bsSingle);
    FCalendar->CalColors()->Assign(O.Colors());
    FCalendar->OnCalcBoldDay = OnCalcBoldDay;
    FCalendar->SetOptions(O.Options);
    // The minimum is cleared first, then the maximum and minimum are set, so the new range is
    // applied from no minimum at all.
    FCalendar->SetMinDate(0);
    FCalendar->SetMaxDate(DayOf(EffectiveMaxDate()));
    FCalendar->SetMinDate(DayOf(EffectiveMinDate()));
    FCalendar->Font()->Assign(O.Font());
    FCalendar->PopupYearOptions()->Assign(O.PopupYearOptions());
    FCalendar->SetFirstDayOfWeek(O.FirstDayOfWeek);
    const TSize Min = FCalendar->MinimumSize();
    // An empty picker is marked modified and given today, pulled into the limits, or now with
    // AutoFillDateAndTime where a time shows.
    if (Text().empty() || FDateTime == 0) {
        EditCanModify();
        SetModifiedState(true);
        if (Text().empty()) {
            const TDateTime Today = ::Date();
            TDateTime V = Today;
            if (Today > DayOf(EffectiveMaxDate()))
                V = DayOf(EffectiveMaxDate());
            else if (Today < DayOf(EffectiveMinDate()))
                V = DayOf(EffectiveMinDate());
            else if (FAutoFillDateAndTime && !HasNoTimePart() && !IsShortDateTimeFormat())
                V = Now();
            WriteDateTime(V);
        }
    }
    const String T = FormatValue(FDateTime);
    if (Text() != T) SetText(T);
    FCalendar->SetDateTime(FDateTime);
    SetSelStart(0);
    SetSelLength(0);
    if (OnDropDown) OnDropDown(this);
    OldShowHint = ShowHint();
    SetShowHint(false);
    // The options' size is used only when it is set and at least the calendar's minimum.
    const int H = O.Height != 0 && O.Height >= Min.cy ? O.Height : int(Min.cy);
    const int Wd = O.Width != 0 && O.Width >= Min.cx ? O.Width : int(Min.cx);
    // A bordered picker's calendar covers its bottom edge; a borderless one starts below it.
    const TPoint Below{Drop.X, Drop.Y + Height() - (BorderStyle() == Controls::bsNone ? 0 : 1)};
    const TPoint P = daPlacePopupCalendar(O.Alignment, Below, Drop.Y, Width(), Wd, H, Screen->Width(),
                                          Screen->WorkAreaRect().Bottom);
    FCalendar->SetBounds(P.X + 1, P.Y, Wd, H);
    FCalendar->SetVisible(true);
    FCalendar->BringToFront();
    // One hook serves all pickers, so it is set only if none exists.
    if (!GPickerMouseHook) GPickerMouseHook = SetWindowsHookEx(WH_MOUSE, PickerMouseHookProc);
}

// Closes the calendar: with Accept true its day is taken, and with Accept false the value from
// before the drop comes back.
void TdaDBCustomDateTimePicker::CloseUp(bool Accept) {
    // A call made while closing returns at once.
    if (FInCloseUp) return;
    TFlagScope InCloseUp(FInCloseUp);
    // The hook is removed on every return, even when the calendar was not open.
    TScopeExit Unhook([] { RemovePickerMouseHook(); });
    if (!FCalendar || !FCalendar->Visible()) return;
    // A press still held in the calendar ends with it.
    if (HWND Captured = GetCapture()) SendMessage(Captured, WM_CANCELMODE, 0, 0);
    const TDateTime Picked = Accept ? FCalendar->DateTime() : 0;
    const String PickedText = Accept ? GetDisplayText(Picked) : String();
    FCalendar->SetVisible(false);
    // Bound: the day is written only if its shown text differs from the field's and the dataset is
    // editing. Unbound: the calendar's Change has already written each day as it was picked.
    if (Accept && IsBound()) {
        const String FieldText = Field()->IsNull() ? String() : GetDisplayText(Field()->AsDateTime());
        if (PickedText != FieldText && IsDataSetEditing()) {
            if (!PickedText.empty())
                WriteDate(Picked);
            else
                SetText(u"");
            SetModifiedState(true);
        }
    } else if (!Accept) {
        // Cancelling restores the value from before the drop; if that value is now outside the
        // limits, the current value is left as it is.
        try {
            WriteDateTime(DateTimeBeforeDropDown);
        } catch (const EDateTimeError&) {
        }
    }
    if (OnCloseUp) OnCloseUp(this);
    SetShowHint(OldShowHint);
    // Drawn anew where it was, and hidden again.
    ShowTextCaret();
    HideTextCaret();
    Invalidate();
    SelectCurrentPart(FDateTime);
    // The whole text ends up selected.
    SelectAll();
}

// The button toggles the calendar; before opening, the picker takes the focus.
void TdaDBCustomDateTimePicker::ButtonClick() {
    if (GetDroppedDown()) {
        CloseUp(true);
        return;
    }
    TFlagScope NoSelectAll(SkipDrawSetFocus);
    if (CanFocus() && !Focused()) SetFocus();
    // An MDI child that is not the active one gets the focus only later: being its active
    // control is enough there.
    auto* Form = dynamic_cast<TCustomForm*>(GetParentForm(this, false));
    if (Focused() || (Form && Form->FormStyle() == fsMDIChild && Form->ActiveControl() == this)) DropDown();
}

// ---- Actions ----------------------------------------------------------------------------------

bool TdaDBCustomDateTimePicker::ExecuteAction(TBasicAction* Action) {
    // Delete goes through KeyDown, so the required-field and part rules apply to the action too;
    // actions the edit does not take go to the data link.
    if (TCustomEdit::ExecuteAction(Action)) return true;
    // The standard edit actions work as the picker's own keys and clipboard messages do.
    if (dynamic_cast<TEditAction*>(Action) && Focused()) {
        if (dynamic_cast<TEditCut*>(Action))
            Perform(WM_CUT, 0, 0);
        else if (dynamic_cast<TEditCopy*>(Action))
            Perform(WM_COPY, 0, 0);
        else if (dynamic_cast<TEditPaste*>(Action))
            Perform(WM_PASTE, 0, 0);
        else if (dynamic_cast<TEditSelectAll*>(Action))
            SelectAll();
        else if (dynamic_cast<TEditDelete*>(Action)) {
            Word Key = VK_DELETE;
            KeyDown(Key, TShiftState());
        } else
            return false;
        return true;
    }
    return daDataLinkExecuteAction(FDataLink, Action);
}

bool TdaDBCustomDateTimePicker::UpdateAction(TBasicAction* Action) {
    if (TCustomEdit::UpdateAction(Action)) return true;
    // Cut and Delete need a selection and a changeable picker; Paste needs a changeable picker and
    // text on the clipboard.
    if (auto* Edit = dynamic_cast<TEditAction*>(Action); Edit && Focused()) {
        const bool Selected = SelLength() > 0;
        if (dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditDelete*>(Action))
            Edit->SetEnabled(Selected && CanModify());
        else if (dynamic_cast<TEditCopy*>(Action))
            Edit->SetEnabled(Selected);
        else if (dynamic_cast<TEditPaste*>(Action))
            Edit->SetEnabled(CanModify() && Clipboard()->HasFormat(CF_TEXT));
        else if (dynamic_cast<TEditSelectAll*>(Action))
            Edit->SetEnabled(!Text().empty());
        else
            return false;
        return true;
    }
    return daDataLinkUpdateAction(FDataLink, Action);
}

// ---- The pop-up calendar ----------------------------------------------------------------------

TdaPopupCalendar::TdaPopupCalendar(TComponent* AOwner) : TdaMonthCalendar(AOwner) {
    // The calendar takes no tab stop.
    FCombo = dynamic_cast<TdaDBCustomDateTimePicker*>(AOwner);
    SetTabStop(false);
}

void TdaPopupCalendar::CreateParams(TCreateParams& Params) {
    TdaMonthCalendar::CreateParams(Params);
    // A top-level pop-up with a border and no parent window, so it can extend beyond the form; the
    // tool-window style keeps it off the taskbar.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WndParent = 0;
}

void TdaPopupCalendar::Change() {
    TdaMonthCalendar::Change();
    // Writes each day into the picker as it is picked, when the picker can be changed and the
    // calendar is visible or its Patch[1] is set.
    if (!FCombo || !FCombo->CanModify() || !(Visible() || Patch[1])) return;
    FCombo->EditCanModify();
    FCombo->SetModifiedState(true);
    // Raised while writing, so the picker's Change marks it modified.
    TFlagScope MarkModified(FCombo->SetModifiedInChangeEvent);
    FCombo->WriteDate(Date());
}

void TdaPopupCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaMonthCalendar::MouseUp(Button, Shift, X, Y);
    // Every hit on the calendar's days' area closes it taking the day, its background and the
    // today link included; the titles, the weekday names and the week numbers do not.
    const TdaCalHit Hit = HitTest(X, Y).Hit;
    if ((Hit == dchDate || Hit == dchTrailingDate || Hit == dchToday || Hit == dchCalendarBack) && FCombo)
        FCombo->CloseUp(true);
}

// The controller's frame becomes the picker's, and the window is made again with it.
void TdaDBCustomDateTimePicker::SetController(TComponent* Value) {
    if (Value == FController) return;
    daSetController(FController, Value, this);
    if (TdaEditFrame* Shared = FController ? TdaEditFrame::Get(FController) : nullptr) FFrame->Assign(Shared);
    if (HandleAllocated()) RecreateWnd();
}

void TdaDBCustomDateTimePicker::SetDisableThemes(bool Value) {
    if (FDisableThemes == Value) return;
    FDisableThemes = Value;
    Invalidate();
}

void TdaDBCustomDateTimePicker::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    // A controller that is being freed is forgotten.
    if (Operation == opRemove && AComponent == FController) FController = nullptr;
}

void TdaDBDateTimePicker::Published(TPublisher<TdaDBDateTimePicker>& P) {
    using T = TdaDBDateTimePicker;
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"DataField", &T::DataField, &T::SetDataField);
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    // The kind of value and its limits come before the value that they check.
    P.Property(u"UnboundDataType", &T::UnboundDataType, &T::SetUnboundDataType).Default(daDTEdtDateTime);
    P.Property(u"DateFormat", &T::DateFormat, &T::SetDateFormat).Default(dfShort);
    P.Property(u"DisplayFormat", &T::DisplayFormat, &T::SetDisplayFormat);
    P.Property(u"Epoch", &T::Epoch, &T::SetEpoch);
    P.Property(u"MinDate", &T::MinDate, &T::SetMinDate).As(DateTimeTypeInfo());
    P.Property(u"MaxDate", &T::MaxDate, &T::SetMaxDate).As(DateTimeTypeInfo());
    // A value is kept only for a picker of its own (a bound one shows its field's). A zero part
    // is left out: setting a part to zero clears an unbound picker's whole value, and an empty
    // picker stays empty rather than becoming day 0.
    auto OwnValue = [](T* Self) { return !Self->Field() && Self->DataField().empty(); };
    P.Property(u"Date", &T::Date, &T::SetDate).As(DateTimeTypeInfo()).Stored([OwnValue](T* Self) {
        return OwnValue(Self) && Self->Date() != 0;
    });
    P.Property(u"Time", &T::Time, &T::SetTime).As(DateTimeTypeInfo()).Stored([OwnValue](T* Self) {
        return OwnValue(Self) && Self->Time() != 0;
    });
    P.Property(u"AutoFillDateAndTime", &T::AutoFillDateAndTime, &T::SetAutoFillDateAndTime).Default(false);
    P.Property(u"ButtonEffects", &T::ButtonEffects, &T::SetButtonEffects);
    P.Property(u"ButtonStyle", &T::ButtonStyle, &T::SetButtonStyle).Default(cbsDownArrow);
    // The glyph is stored only for the custom style; the other styles draw their face or use a
    // generated glyph.
    P.Property(u"ButtonGlyph", &T::ButtonGlyph, &T::SetButtonGlyph).Stored([](T* Self) {
        return Self->ButtonStyle() == cbsCustom;
    });
    P.Property(u"ButtonWidth", &T::ButtonWidth, &T::SetButtonWidth).Default(0);
    P.Property(u"CalendarAttributes", &T::CalendarAttributes, &T::SetCalendarAttributes);
    P.Property(u"Controller", &T::Controller, &T::SetController);
    P.Property(u"DisableThemes", &T::DisableThemes, &T::SetDisableThemes).Default(false);
    P.Property(u"Frame", &T::Frame, &T::SetFrame);
    P.Property(u"Interval", &T::Interval, &T::SetInterval);
    P.Property(u"ShowButton", &T::ShowButton, &T::SetShowButton).Default(true);
    P.Property(u"OnCalcBoldDay", &T::OnCalcBoldDay);
    P.Property(u"OnCloseUp", &T::OnCloseUp);
    P.Property(u"OnDropDown", &T::OnDropDown);
    P.Property(u"OnMouseEnter", &T::OnMouseEnter);
    P.Property(u"OnMouseLeave", &T::OnMouseLeave);
    P.Property(u"OnGesture", &T::OnGesture);
    // The control's own settings that the edit class leaves unpublished.
    P.Property(u"BiDiMode", &T::BiDiMode, &T::SetBiDiMode).Stored([](T* Self) {
        return !Self->ParentBiDiMode();
    });
    P.Property(u"AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
    P.Property(u"ParentBiDiMode", &T::ParentBiDiMode, &T::SetParentBiDiMode).Default(true);
    P.Property(u"PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    // The edit's settings that the picker starts with otherwise than the edit class declares.
    P.Property(u"TabStop", &T::TabStop, &T::SetTabStop).Default(true);
    P.Property(u"AutoSelect", &T::AutoSelect, &T::SetAutoSelect).Default(false);
    P.Property(u"Touch", &T::Touch, &T::SetTouch);
}
