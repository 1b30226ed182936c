/*
 * Implements a custom-drawn month calendar control with a colour set and year-menu options that
 * feed it. The calendar holds a value (FDateTime, date and time), a selected day range (FStartDate
 * to FEndDate) and optional whole-day limits (FMinDate and FMaxDate, where 0 means no limit), and
 * shows one or more month blocks starting at FFirstVisible. Metrics derives every size from the
 * font; Columns, Rows and BlockRect lay out the blocks; HitTest and PaintBlock both follow that
 * layout, so a point and its painted part always agree. Mouse and key handlers turn hits into
 * SelectDay, SetDate or range changes and then call Change to fire OnChange. Clicks on a block
 * title open the month or year popup menu, and the menu items come back through ChooseMonth,
 * ChooseYear or ChooseEditYear.
 */
#include "dataaware/edits/daMonthCal.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/Questions.h"

#include <cmath>

namespace {

// A TDateTime keeps whole days in its integer part and the time of day in its fraction, so
// truncating the value leaves midnight of the same day.
TDateTime DayOf(TDateTime V) {
    return std::trunc(V);
}

// Decodes the value and encodes it again with day 1, which also drops the time of day.
TDateTime FirstOfMonth(TDateTime V) {
    Word Y, M, D;
    DecodeDate(V, Y, M, D);
    return EncodeDate(Y, M, 1);
}

// Returns only the year of the decoded value.
int YearOf(TDateTime V) {
    Word Y, M, D;
    DecodeDate(V, Y, M, D);
    return Y;
}

// Year, month and day with the day lowered to the month's length.
TDateTime ClampedDate(int Y, int M, int D) {
    // For example, February of a common year with D of 31 gives day 28. This keeps "same day in
    // another month or year" moves from failing in EncodeDate.
    return EncodeDate(Y, M, std::min(D, DaysInMonth(Y, M)));
}

} // namespace

// ---- Colours ----------------------------------------------------------------------------------

TdaDateTimeColors::TdaDateTimeColors(TComponent* AOwner)
    : FOwner(AOwner), FColors{clWindow, clWindowText, clActiveCaption,
                              clWhite,  clWhite,      clInactiveCaptionText} {}

// Does nothing when the colour is unchanged. Otherwise it stores the colour and repaints the
// owner, but only when that owner is a month calendar. Index is used as given, without a range
// check.
void TdaDateTimeColors::SetColor(int Index, TColor Value) {
    if (FColors[Index] == Value) return;
    FColors[Index] = Value;
    if (auto* Cal = dynamic_cast<TdaMonthCalendar*>(FOwner)) Cal->Invalidate();
}

// A source that is not a colour set, or is null, raises EConvertError naming both classes, with
// "nil" for null. Only entries 1 to 5 are copied; entry 0 keeps its current value.
void TdaDateTimeColors::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaDateTimeColors*>(Source);
    if (!Other)
        throw EConvertError(Format(u"Cannot assign a %s to a %s",
                                   {Source ? Source->ClassName() : String(u"nil"), ClassName()}));
    for (int I = 1; I < 6; ++I)
        FColors[I] = Other->FColors[I];
    if (auto* Cal = dynamic_cast<TdaMonthCalendar*>(FOwner)) Cal->Invalidate();
}

// Publishes entries 1 to 5 under their names. Each default matches the value the constructor puts
// in the same entry, so untouched colours are not stored.
void TdaDateTimeColors::Published(TPublisher<TdaDateTimeColors>& P) {
    P.Property(u"TextColor", &TdaDateTimeColors::TextColor, &TdaDateTimeColors::SetTextColor)
        .As(ColorTypeInfo())
        .Default(clWindowText);
    P.Property(u"TitleBackColor", &TdaDateTimeColors::TitleBackColor, &TdaDateTimeColors::SetTitleBackColor)
        .As(ColorTypeInfo())
        .Default(clActiveCaption);
    P.Property(u"TitleTextColor", &TdaDateTimeColors::TitleTextColor, &TdaDateTimeColors::SetTitleTextColor)
        .As(ColorTypeInfo())
        .Default(clWhite);
    P.Property(u"MonthBackColor", &TdaDateTimeColors::MonthBackColor, &TdaDateTimeColors::SetMonthBackColor)
        .As(ColorTypeInfo())
        .Default(clWhite);
    P.Property(u"TrailingTextColor", &TdaDateTimeColors::TrailingTextColor,
               &TdaDateTimeColors::SetTrailingTextColor)
        .As(ColorTypeInfo())
        .Default(clInactiveCaptionText);
}

// StartYear's default of 2000 doubles as "not set", which EffectiveStartYear replaces with the
// global start year.
void TdaPopupYearOptions::Published(TPublisher<TdaPopupYearOptions>& P) {
    P.Property(u"YearsPerColumn", &TdaPopupYearOptions::YearsPerColumn).Default(10);
    P.Property(u"NumberColumns", &TdaPopupYearOptions::NumberColumns).Default(2);
    P.Property(u"StartYear", &TdaPopupYearOptions::StartYear).Default(2000);
    P.Property(u"ShowEditYear", &TdaPopupYearOptions::ShowEditYear).Default(false);
}

// A source that is not a year-options object goes to the base Assign. Copying EffectiveStartYear
// instead of StartYear fixes the global start year into the copy when the source was left at 2000.
void TdaPopupYearOptions::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaPopupYearOptions*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    YearsPerColumn = Other->YearsPerColumn;
    NumberColumns = Other->NumberColumns;
    StartYear = Other->EffectiveStartYear();
    ShowEditYear = Other->ShowEditYear;
}

// 2000 is treated as unset and replaced by daPopupYearStart. That function itself gives 2000 when
// no daGlobalIntl exists.
int TdaPopupYearOptions::EffectiveStartYear() const {
    return StartYear == 2000 ? daPopupYearStart() : StartYear;
}

void TCalendarPopupMenu::Popup(int X, int Y) {
    // The menu is shown and returns at once; a choice or the owner clears the flag.
    FPoppedUp = true;
    TPopupMenu::Popup(X, Y);
}

// ---- The calendar -----------------------------------------------------------------------------

TdaMonthCalendar::TdaMonthCalendar(TComponent* AOwner)
    : TCustomControl(AOwner), FCalColors(std::make_unique<TdaDateTimeColors>(this)),
      FPopupYearOptions(std::make_unique<TdaPopupYearOptions>()) {
    // The calendar starts on now. The selection is the single current day, and the first shown
    // month is the current month.
    FDateTime = Now();
    FStartDate = FEndDate = DayOf(FDateTime);
    FFirstVisible = FirstOfMonth(FDateTime);
    TControlStyle Style = ControlStyle();
    Style.Include(csClickEvents);
    Style.Include(csDoubleClicks);
    Style.Include(csOpaque);
    SetControlStyle(Style);
    SetTabStop(true);
    SetColor(clWindow);
    SetWidth(155);
    // The month menu is built once with twelve items. Each item captures its month number (1 to
    // 12) for ChooseMonth. With AutoPopup off, the menu appears only through ShowMonthMenu.
    FMonthMenu = new TCalendarPopupMenu(this);
    FMonthMenu->SetAutoPopup(false);
    FMonthMenu->SetAlignment(paRight);
    for (int M = 1; M <= 12; ++M) {
        auto* Item = new TMenuItem(FMonthMenu);
        Item->SetCaption(FormatSettings.LongMonthNames[M - 1]);
        Item->OnClick = [this, M](TObject*) { ChooseMonth(M); };
        FMonthMenu->Items()->Add(Item);
    }
    // Grows the control to the font-based minimum. The width of 155 set above stays only if it is
    // already larger.
    const TSize Min = MinimumSize();
    SetBounds(Left(), Top(), std::max(Width(), int(Min.cx)), std::max(Height(), int(Min.cy)));
}

TdaMonthCalendar::~TdaMonthCalendar() = default;

// The border is a window style, read when the window is created. That is why SetBorderStyle
// recreates the window instead of just repainting.
void TdaMonthCalendar::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == Controls::bsSingle) Params.Style |= WS_BORDER;
}

void TdaMonthCalendar::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

// Options can add the week-number column or remove the today line, which changes the minimum size.
// The bounds are grown again before repainting.
void TdaMonthCalendar::SetOptions(TdaMonthOptions Value) {
    if (FOptions == Value) return;
    FOptions = Value;
    const TSize Min = MinimumSize();
    SetBounds(Left(), Top(), std::max(Width(), int(Min.cx)), std::max(Height(), int(Min.cy)));
    Invalidate();
}

void TdaMonthCalendar::SetFirstDayOfWeek(TdaCalDayOfWeek Value) {
    FFirstDayOfWeek = Value;
    Invalidate();
}

// The result uses the DayOfWeek numbering, where 1 is Sunday and 7 is Saturday. The locale setting
// is taken modulo 7 so it lands in the same 0-to-6, Monday-first range as the enum.
int TdaMonthCalendar::FirstWeekday() const {
    const int Monday0 =
        FFirstDayOfWeek == dadowLocaleDefault ? FormatSettings.FirstDayOfWeek % 7 : int(FFirstDayOfWeek);
    return (Monday0 + 1) % 7 + 1; // 0 Monday -> 2 ... 6 Sunday -> 1
}

// A range always covers at least one day, which the "A + FMaxSelectCount - 1" bounds in the mouse
// handlers rely on.
void TdaMonthCalendar::SetMaxSelectCount(int Value) {
    FMaxSelectCount = std::max(1, Value);
}

String TdaMonthCalendar::LimitText(TDateTime Limit) const {
    return DateToStr(Limit);
}

// Compares only the day part, so any time on the maximum day is still in range. A limit of 0 is
// ignored.
bool TdaMonthCalendar::InRange(TDateTime Day) const {
    Day = DayOf(Day);
    if (FMinDate != 0 && Day < FMinDate) return false;
    if (FMaxDate != 0 && Day > FMaxDate) return false;
    return true;
}

// Unlike SetDate, this clamps instead of throwing. A value past a limit becomes that limit's
// midnight, so its time of day is lost.
void TdaMonthCalendar::SetDateTime(TDateTime Value) {
    if (FMaxDate != 0 && DayOf(Value) > FMaxDate) Value = FMaxDate;
    if (FMinDate != 0 && DayOf(Value) < FMinDate) Value = FMinDate;
    // Days before the first day of the calendar's count (30 December 1899) are taken up to the day
    // after it.
    if (FMinDate == 0 && DayOf(Value) < 0) Value = 1;
    // A new value is a one-day selection, also with range selection.
    FStartDate = FEndDate = DayOf(Value);
    FDateTime = Value;
    MakeVisible(Value);
    Invalidate();
}

// Keeps the current time of day on the new day. For example, a value of 10.25 with an argument of
// 20.9 gives 20.25. A result of exactly 0 only repaints. Out-of-range days throw here instead of
// being clamped.
void TdaMonthCalendar::SetDate(TDateTime Value) {
    if (DayOf(Value) == DayOf(FDateTime)) return;
    const TDateTime New = DayOf(Value) + (FDateTime - DayOf(FDateTime));
    if (New == 0) return Invalidate();
    if (FMaxDate != 0 && DayOf(New) > FMaxDate)
        throw EDateTimeError(Format(u"Date exceeds maximum of %s", {LimitText(FMaxDate)}));
    if (FMinDate != 0 && DayOf(New) < FMinDate)
        throw EDateTimeError(Format(u"Date is less than minimum of %s", {LimitText(FMinDate)}));
    SetDateTime(New);
}

// Swaps only the fraction and keeps the day. For example, a value of 10.25 with an argument of
// 3.75 gives 10.75.
void TdaMonthCalendar::SetTime(TDateTime Value) {
    const TDateTime T = Value - DayOf(Value);
    if (T == FDateTime - DayOf(FDateTime)) return;
    const TDateTime New = DayOf(FDateTime) + T;
    if (New == 0) return Invalidate();
    SetDateTime(New);
}

// Stores a whole day, with 0 clearing the limit. A maximum below an existing minimum is rejected
// before anything changes.
void TdaMonthCalendar::SetMaxDate(TDateTime Value) {
    Value = DayOf(Value);
    if (Value != 0 && FMinDate != 0 && Value < FMinDate)
        throw EDateTimeError(Format(u"Date is less than minimum of %s", {LimitText(FMinDate)}));
    if (Value == FMaxDate) return;
    FMaxDate = Value;
    Invalidate();
}

void TdaMonthCalendar::SetMinDate(TDateTime Value) {
    Value = DayOf(Value);
    if (Value != 0 && FMaxDate != 0 && Value > FMaxDate)
        throw EDateTimeError(Format(u"Date exceeds maximum of %s", {LimitText(FMaxDate)}));
    if (Value == FMinDate) return;
    FMinDate = Value;
    Invalidate();
}

// An out-of-range day still moves FStartDate to the limit it crossed before the exception leaves.
// With multi-select, the swap keeps start no later than end.
void TdaMonthCalendar::SetStartDate(TDateTime Value) {
    Value = DayOf(Value);
    if (Value == 0) return Invalidate();
    if (FMaxDate != 0 && Value > FMaxDate) {
        FStartDate = FMaxDate;
        throw EDateTimeError(Format(u"Date exceeds maximum of %s", {LimitText(FMaxDate)}));
    }
    if (FMinDate != 0 && Value < FMinDate) {
        FStartDate = FMinDate;
        throw EDateTimeError(Format(u"Date is less than minimum of %s", {LimitText(FMinDate)}));
    }
    FStartDate = Value;
    if (FOptions.Contains(mdoMultiSelect) && FEndDate != 0 && FEndDate < FStartDate)
        std::swap(FStartDate, FEndDate);
    Invalidate();
}

void TdaMonthCalendar::SetEndDate(TDateTime Value) {
    Value = DayOf(Value);
    if (Value == 0) return Invalidate();
    if (FMaxDate != 0 && Value > FMaxDate) {
        FEndDate = FMaxDate;
        throw EDateTimeError(Format(u"Date exceeds maximum of %s", {LimitText(FMaxDate)}));
    }
    if (FMinDate != 0 && Value < FMinDate) {
        FEndDate = FMinDate;
        throw EDateTimeError(Format(u"Date is less than minimum of %s", {LimitText(FMinDate)}));
    }
    FEndDate = Value;
    if (FOptions.Contains(mdoMultiSelect) && FStartDate != 0 && FEndDate < FStartDate)
        std::swap(FStartDate, FEndDate);
    Invalidate();
}

// True while either title menu is marked as shown. The flag is set in Popup and cleared only by
// ClearPopupFlags.
bool TdaMonthCalendar::IsPopupYearMonthShowing() const {
    return (FYearMenu && FYearMenu->isPoppedUp()) || (FMonthMenu && FMonthMenu->isPoppedUp());
}

void TdaMonthCalendar::FocusCalendar() {
    if (Visible() && CanFocus()) SetFocus();
}

void TdaMonthCalendar::Change() {
    if (OnChange) OnChange(this);
}

// ---- Layout -----------------------------------------------------------------------------------

TdaMonthCalendar::TMetrics TdaMonthCalendar::Metrics() {
    // All sizes come from the font. For example, a text height of 13 gives cells 15 high, a title
    // of 23 and a header of 17, so a block is 23 + 17 + 6 * 15 + 6 = 136 high. The 12 extra width
    // is a 6-pixel margin on each side of the day grid.
    TMetrics M{};
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    const int TH = std::max(C->TextHeight(u"0"), 8);
    M.CellW = std::max(C->TextWidth(u"88"), C->TextWidth(u"Wed") / 2 + 6) + 8;
    M.CellH = TH + 2;
    M.TitleH = TH + 10;
    M.HeaderH = TH + 4;
    M.WeekW = FOptions.Contains(mdoWeekNumbers) ? M.CellW : 0;
    M.BlockW = M.WeekW + 7 * M.CellW + 12;
    M.BlockH = M.TitleH + M.HeaderH + 6 * M.CellH + 6;
    M.TodayH = FOptions.Contains(mdoNoToday) ? 0 : M.CellH + 4;
    return M;
}

// One month block plus the today line, plus 2 pixels when a single border is drawn.
TSize TdaMonthCalendar::MinimumSize() {
    const TMetrics M = Metrics();
    const int Border = FBorderStyle == Controls::bsSingle ? 2 : 0;
    return {M.BlockW + Border, M.BlockH + M.TodayH + Border};
}

// Raises any requested size to the minimum, so the control never gets too small for one block.
bool TdaMonthCalendar::CanResize(int& NewWidth, int& NewHeight) {
    const TSize Min = MinimumSize();
    NewWidth = std::max(NewWidth, int(Min.cx));
    NewHeight = std::max(NewHeight, int(Min.cy));
    return TCustomControl::CanResize(NewWidth, NewHeight);
}

void TdaMonthCalendar::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    const TSize Min = MinimumSize();
    SetBounds(Left(), Top(), std::max(Width(), int(Min.cx)), std::max(Height(), int(Min.cy)));
    Invalidate();
}

// Counts how many whole blocks fit side by side. It is at least 1, even when the client area is
// narrower than a block.
int TdaMonthCalendar::Columns() {
    const TMetrics M = Metrics();
    return std::max(1, ClientWidth() / M.BlockW);
}

// Leaves out the today line at the bottom before counting whole block rows. It is at least 1.
int TdaMonthCalendar::Rows() {
    const TMetrics M = Metrics();
    return std::max(1, (ClientHeight() - M.TodayH) / M.BlockH);
}

int TdaMonthCalendar::VisibleMonthCount() {
    return Columns() * Rows();
}

// Blocks go left to right, then top to bottom, and the row is centred. For example, with a client
// width of 400, BlockW of 180 and 2 columns, X0 is 20, and block 3 sits at X 200 in the second
// row.
TRect TdaMonthCalendar::BlockRect(int Block) {
    const TMetrics M = Metrics();
    const int Cols = Columns();
    const int X0 = (ClientWidth() - Cols * M.BlockW) / 2;
    const int X = X0 + (Block % Cols) * M.BlockW, Y = (Block / Cols) * M.BlockH;
    return Rect(X, Y, X + M.BlockW, Y + M.BlockH);
}

// Block N shows the month N months after FFirstVisible.
TDateTime TdaMonthCalendar::BlockMonth(int Block) const {
    return IncMonth(FFirstVisible, Block);
}

// Steps back to the first grid weekday. For example, a month starting on a Wednesday with Sunday
// first gives a Back of (4 - 1 + 7) % 7 = 3.
TDateTime TdaMonthCalendar::GridStart(TDateTime MonthStart) const {
    int Back = (DayOfWeek(MonthStart) - FirstWeekday() + 7) % 7;
    if (Back == 0) Back = 7; // a full week of the previous month leads, as the grid always does
    return MonthStart - Back;
}

// Scrolls as little as possible. With three blocks showing months 1 to 3 and a value in month 5,
// the first shown month becomes month 3. Before the window exists and while the width is 0, only
// one block is assumed.
void TdaMonthCalendar::MakeVisible(TDateTime Value) {
    const TDateTime Month = FirstOfMonth(Value);
    const int Count = HandleAllocated() || Width() > 0 ? VisibleMonthCount() : 1;
    if (Month < FFirstVisible)
        FFirstVisible = Month;
    else if (Month > IncMonth(FFirstVisible, Count - 1))
        FFirstVisible = IncMonth(Month, -(Count - 1));
}

// Refuses to scroll when the first shown month, or the month after the last shown one, would leave
// years 1 to 9999.
void TdaMonthCalendar::ScrollMonths(int Months) {
    const TDateTime Next = IncMonth(FFirstVisible, Months);
    if (YearOf(Next) < 1 || YearOf(IncMonth(Next, VisibleMonthCount())) > 9999) return;
    FFirstVisible = Next;
    Invalidate();
}

// Returns the part of the calendar under a client point, with the day for day hits or the block's
// month for other block hits. The checks follow the same geometry as Paint and PaintBlock.
TdaCalHitInfo TdaMonthCalendar::HitTest(int X, int Y) {
    TdaCalHitInfo Info;
    X = ClientMirroredX(X); // the layout below runs from the left
    const TMetrics M = Metrics();
    const int Count = VisibleMonthCount();
    // The today line spans the full width below the last row of blocks.
    if (M.TodayH && Y >= Rows() * M.BlockH && Y < Rows() * M.BlockH + M.TodayH) {
        Info.Hit = dchToday;
        Info.Date = ::Date();
        return Info;
    }
    for (int B = 0; B < Count; ++B) {
        const TRect R = BlockRect(B);
        if (!R.Contains(TPoint{X, Y})) continue;
        Info.Block = B;
        const TDateTime Month = BlockMonth(B);
        Info.Date = Month;
        const int LX = X - R.Left, LY = Y - R.Top;
        if (LY < M.TitleH) {
            // The back arrow exists only on block 0, and the forward arrow only on the last block
            // of the first row. Each takes 24 pixels at its edge of the title.
            Info.Hit = dchTitleBack;
            if (B == 0 && LX < 24)
                Info.Hit = dchPrevButton;
            else if (B == Columns() - 1 && LX >= M.BlockW - 24)
                Info.Hit = dchNextButton;
            else {
                TRect MonthText, YearText;
                TitleTexts(B, MonthText, YearText);
                if (X >= MonthText.Left && X < MonthText.Right)
                    Info.Hit = dchTitleMonth;
                else if (X >= YearText.Left && X < YearText.Right)
                    Info.Hit = dchTitleYear;
            }
            return Info;
        }
        // GX and GY are relative to the day grid's top-left corner. GX is negative inside the
        // week-number column.
        const int GX = LX - 6 - M.WeekW, GY = LY - M.TitleH - M.HeaderH;
        if (LY < M.TitleH + M.HeaderH) {
            Info.Hit = dchDayHeader;
            return Info;
        }
        if (GX < 0 && GX >= -M.WeekW && GY >= 0 && GY < 6 * M.CellH) {
            Info.Hit = dchWeekNumber;
            return Info;
        }
        // Below the weekday names the block is the days' area: where it shows no day, its background.
        Info.Hit = dchCalendarBack;
        if (GX < 0 || GX >= 7 * M.CellW || GY < 0 || GY >= 6 * M.CellH) return Info;
        // The row is GY / CellH and the column is GX / CellW. With 25 by 15 cells, GX 60 and GY 35
        // give row 2, column 2, which is GridStart + 16.
        const TDateTime Day = GridStart(Month) + (GY / M.CellH) * 7 + GX / M.CellW;
        const bool Own = FirstOfMonth(Day) == Month;
        if (!Own && FOptions.Contains(mdoNoTrailingDates)) return Info;
        // Days of the previous month count only in block 0, and days of the next month only in the
        // last block. Between blocks, each day is shown and hit once. PaintBlock skips the same
        // days.
        if (!Own && ((Day < Month && B != 0) || (Day > Month && B != Count - 1))) return Info;
        Info.Hit = Own ? dchDate : dchTrailingDate;
        Info.Date = Day;
        return Info;
    }
    return Info;
}

// Repeats PaintBlock's title layout, including the bold font, so that hits on the month and year
// text match what is drawn. It leaves the canvas font bold.
void TdaMonthCalendar::TitleTexts(int Block, TRect& MonthText, TRect& YearText) {
    const TMetrics M = Metrics();
    const TRect R = BlockRect(Block);
    Word Yr, Mo, D;
    DecodeDate(BlockMonth(Block), Yr, Mo, D);
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    C->Font()->SetStyle({fsBold});
    const int MW = C->TextWidth(FormatSettings.LongMonthNames[Mo - 1]), YW = C->TextWidth(IntToStr(Yr));
    const int Gap = C->TextWidth(u" "), TH = C->TextHeight(u"0");
    const int TX = R.Left + (M.BlockW - (MW + Gap + YW)) / 2, TY = R.Top + (M.TitleH - TH) / 2;
    MonthText = Rect(TX, TY, TX + MW, TY + TH);
    YearText = Rect(TX + MW + Gap, TY, TX + MW + Gap + YW, TY + TH);
}

// ---- Painting ---------------------------------------------------------------------------------

void TdaMonthCalendar::Paint() {
    // The whole client area is painted first, then each block, then the today line.
    TCanvas* C = Canvas();
    // A right-to-left calendar is drawn as a left-to-right one on a canvas mirrored across it.
    const bool Mirror = UseRightToLeftAlignment();
    if (Mirror) C->SetMirrorWidth(ClientWidth());
    TScopeExit Unmirror([C, Mirror] {
        if (Mirror) C->SetMirrorWidth(0);
    });
    C->Brush()->SetColor(FCalColors->BackColor());
    C->FillRect(ClientRect());
    const TDateTime Today = ::Date();
    for (int B = 0, N = VisibleMonthCount(); B < N; ++B)
        PaintBlock(B, Today);
    const TMetrics M = Metrics();
    if (M.TodayH) {
        C->Font()->Assign(Font());
        C->Font()->SetColor(FCalColors->TextColor());
        C->Font()->SetStyle({fsBold});
        C->Brush()->SetStyle(bsClear);
        // The today line sits 2 pixels below the last block row and starts 8 pixels inside the
        // first block. The red frame takes 22 pixels before the text.
        const int Y = Rows() * M.BlockH + 2;
        int X = BlockRect(0).Left + 8;
        if (!FOptions.Contains(mdoNoTodayCircle)) {
            C->Pen()->SetColor(clRed);
            C->Brush()->SetStyle(bsClear);
            C->Rectangle(X, Y + 1, X + 18, Y + M.CellH - 1);
            X += 22;
        }
        C->TextOut(X, Y, u"Today: " + DateToStr(Today));
    }
}

// Draws one month block: the title with its scroll arrows, the weekday header, optional week
// numbers, and six rows of days.
void TdaMonthCalendar::PaintBlock(int Block, TDateTime Today) {
    TCanvas* C = Canvas();
    const TMetrics M = Metrics();
    const TRect R = BlockRect(Block);
    const TDateTime Month = BlockMonth(Block);
    Word Yr, Mo, Dy;
    DecodeDate(Month, Yr, Mo, Dy);
    const int Count = VisibleMonthCount();

    // Month background and title.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FCalColors->MonthBackColor());
    C->FillRect(Rect(R.Left, R.Top + M.TitleH, R.Right, R.Bottom));
    C->Brush()->SetColor(FCalColors->TitleBackColor());
    C->FillRect(Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Top + M.TitleH - 2));
    C->Font()->Assign(Font());
    C->Font()->SetColor(FCalColors->TitleTextColor());
    C->Font()->SetStyle({fsBold});
    // The month and the year where the hit test finds them (mirrored: the month on the right).
    const String MonthText = FormatSettings.LongMonthNames[Mo - 1], YearText = IntToStr(Yr);
    const int MW = C->TextWidth(MonthText), YW = C->TextWidth(YearText), Gap = C->TextWidth(u" ");
    const int TH = C->TextHeight(MonthText);
    const int TX = R.Left + (M.BlockW - (MW + Gap + YW)) / 2, TY = R.Top + (M.TitleH - TH) / 2;
    C->Brush()->SetStyle(bsClear);
    C->TextOut(TX, TY, MonthText);
    C->TextOut(TX + MW + Gap, TY, YearText);
    // The scroll arrows on the outer blocks.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FCalColors->TitleTextColor());
    C->Pen()->SetColor(FCalColors->TitleTextColor());
    // Triangles pointing out of the control. A left arrow is drawn on block 0 and a right arrow on
    // the block that ends the first row, matching the hit test.
    const int AY = R.Top + M.TitleH / 2;
    if (Block == 0) {
        const TPoint P[3] = {{R.Left + 9, AY}, {R.Left + 14, AY - 5}, {R.Left + 14, AY + 5}};
        C->Polygon(P, 3);
    }
    if (Block == Columns() - 1) {
        const TPoint P[3] = {{R.Right - 9, AY}, {R.Right - 14, AY - 5}, {R.Right - 14, AY + 5}};
        C->Polygon(P, 3);
    }

    // Weekday header.
    const int GX = R.Left + 6 + M.WeekW, GY = R.Top + M.TitleH + M.HeaderH;
    C->Font()->Assign(Font());
    C->Font()->SetColor(FCalColors->TitleBackColor());
    C->Brush()->SetStyle(bsClear);
    for (int I = 0; I < 7; ++I) {
        // FirstWeekday - 1 turns the 1-based DayOfWeek number into a zero-based index into the day
        // names. For example, with Monday first (2), column 0 gets name index 1.
        const int WD = (FirstWeekday() - 1 + I) % 7;
        String Name = FormatSettings.ShortDayNames[WD];
        if (FOptions.Contains(mdoShortDaysOfWeek)) Name = Copy(Name, 1, 1);
        const int W = C->TextWidth(Name);
        C->TextOut(GX + I * M.CellW + (M.CellW - W) / 2, R.Top + M.TitleH + 1, Name);
    }
    C->Pen()->SetColor(FCalColors->TrailingTextColor());
    // A line under the weekday names, drawn in the trailing colour.
    C->MoveTo(GX, GY - 2);
    C->LineTo(GX + 7 * M.CellW, GY - 2);

    // Days.
    const TDateTime Start = GridStart(Month);
    for (int Row = 0; Row < 6; ++Row) {
        if (M.WeekW) {
            // ISO week of the row's Thursday.
            const TDateTime Thu = Start + Row * 7 + ((5 - FirstWeekday() + 7) % 7);
            Word TY, TM, TD;
            DecodeDate(Thu, TY, TM, TD);
            // Thursday has DayOfWeek number 5, so the offset above puts Thu on the row's Thursday,
            // whatever the first weekday is. The week is then the whole weeks since the first day
            // of that Thursday's year, plus 1.
            const int Week = int(Thu - EncodeDate(TY, 1, 1)) / 7 + 1;
            C->Font()->SetColor(FCalColors->TrailingTextColor());
            C->Font()->SetStyle({});
            const String S = IntToStr(Week);
            C->TextOut(GX - M.WeekW + (M.WeekW - C->TextWidth(S)) / 2, GY + Row * M.CellH + 1, S);
        }
        for (int Col = 0; Col < 7; ++Col) {
            const TDateTime Day = Start + Row * 7 + Col;
            const bool Own = FirstOfMonth(Day) == Month;
            if (!Own) {
                if (FOptions.Contains(mdoNoTrailingDates)) continue;
                // Skips the same previous-month and next-month days that HitTest ignores.
                if ((Day < Month && Block != 0) || (Day > Month && Block != Count - 1)) continue;
            }
            Word DY, DM, DD;
            DecodeDate(Day, DY, DM, DD);
            const TRect Cell = Rect(GX + Col * M.CellW, GY + Row * M.CellH, GX + (Col + 1) * M.CellW,
                                    GY + (Row + 1) * M.CellH);
            bool Bold = false;
            // A calendar still being loaded asks for no bold days: its handler may not be ready.
            if (Own && FOptions.Contains(mdoDayState) && OnCalcBoldDay &&
                !ComponentState().Contains(csLoading))
                OnCalcBoldDay(this, Day, DM, DD, DY, Bold);
            // Only days of the block's own month are highlighted. A selected day that appears as a
            // trailing day elsewhere is drawn plainly.
            const bool Selected = Own && Day >= FStartDate && Day <= FEndDate;
            C->Font()->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
            if (Selected) {
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(FCalColors->TitleBackColor());
                C->FillRect(Cell);
                C->Font()->SetColor(FCalColors->TitleTextColor());
            } else {
                // Days outside MinDate and MaxDate use the trailing colour, the same as days of
                // other months.
                C->Font()->SetColor(Own && InRange(Day) ? FCalColors->TextColor()
                                                        : FCalColors->TrailingTextColor());
            }
            C->Brush()->SetStyle(bsClear);
            const String S = IntToStr(DD);
            C->TextOut(Cell.Right - 4 - C->TextWidth(S), Cell.Top + 1, S);
            if (Own && Day == Today && !FOptions.Contains(mdoNoTodayCircle)) {
                C->Pen()->SetColor(clRed);
                C->Rectangle(Cell.Left, Cell.Top, Cell.Right, Cell.Bottom);
            }
        }
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

void TdaMonthCalendar::ClearPopupFlags() {
    // Forgets which title menu was open or shown, so that the next title click opens a menu again
    // instead of closing one.
    FYearWasOpen = FMonthWasOpen = FYearShownByTitle = FMonthShownByTitle = false;
    if (FYearMenu) FYearMenu->SetPoppedUp(false);
    if (FMonthMenu) FMonthMenu->SetPoppedUp(false);
}

// A change of visibility drops any remembered popup state.
void TdaMonthCalendar::CMVisibleChanged(TMessage& Message) {
    TCustomControl::CMVisibleChanged(Message);
    ClearPopupFlags();
}

// A day past MaxDate snaps to MaxDate, and any other out-of-range day to MinDate. With
// multi-select, the range shrinks to that one day and FRangeChanged makes MouseUp fire Change.
// Picking the current day again only scrolls it into view.
void TdaMonthCalendar::SelectDay(TDateTime Day) {
    if (!InRange(Day)) Day = FMaxDate != 0 && Day > FMaxDate ? FMaxDate : FMinDate;
    if (FOptions.Contains(mdoMultiSelect)) {
        FStartDate = FEndDate = DayOf(Day);
        FRangeChanged = true;
    }
    if (DayOf(Day) != DayOf(FDateTime)) {
        SetDate(Day);
        Change();
    } else {
        MakeVisible(Day);
        Invalidate();
    }
}

// The right button goes straight to the base handler. For other buttons, the menus' open state is
// read before anything else, because a title click while its menu is open must close the menu
// rather than reopen it.
void TdaMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbRight) return TCustomControl::MouseDown(Button, Shift, X, Y);
    FYearWasOpen = FYearMenu && FYearMenu->isPoppedUp();
    FMonthWasOpen = FMonthMenu && FMonthMenu->isPoppedUp();
    if (!daIsKindOf(Owner(), u"TdaDBCustomDateTimePicker") && CanFocus() && !Focused()) SetFocus();
    const TdaCalHitInfo Info = HitTest(X, Y);
    // Month, day and year stay 0 unless a day was hit, so handlers can tell day clicks from other
    // clicks.
    Word HY = 0, HM = 0, HD = 0;
    if (Info.Hit == dchDate || Info.Hit == dchTrailingDate) DecodeDate(Info.Date, HY, HM, HD);
    // If the user's handler throws, the popup state is reset before the exception passes on.
    try {
        if (OnCalMouseDown) OnCalMouseDown(this, Button, Shift, X, Y, HM, HD, HY);
    } catch (...) {
        ClearPopupFlags();
        throw;
    }
    Word VY, VM, VD;
    DecodeDate(FDateTime, VY, VM, VD);
    switch (Info.Hit) {
    case dchDate:
    case dchTrailingDate:
        if (FOptions.Contains(mdoMultiSelect) && Shift.Contains(ssShift)) {
            // Shift extends the range from the value, up to MaxSelectCount days.
            TDateTime A = DayOf(FDateTime), B = Info.Date;
            // Example: value on day 10, MaxSelectCount 7, click on day 20 gives B = 16 and a range
            // from 10 to 16.
            if (B > A)
                B = std::min(B, A + FMaxSelectCount - 1);
            else
                B = std::max(B, A - FMaxSelectCount + 1);
            // A clipped end that falls outside the limits leaves the range as it was.
            if (!InRange(B)) break;
            FStartDate = std::min(A, B);
            FEndDate = std::max(A, B);
            FRangeChanged = true;
            Invalidate();
        } else {
            SelectDay(Info.Date);
            FSelecting = FOptions.Contains(mdoMultiSelect);
            // Ended otherwise than by its release, the range follows the pointer no more.
            if (FSelecting) ArmPressEnd(this, [this] { FSelecting = false; });
        }
        break;
    case dchPrevButton: {
        // After scrolling back, the value moves to the same day number in the new first shown
        // month, clamped to that month's length. Past MinDate, it beeps and goes to MinDate with
        // its time kept. Change fires in every case.
        ScrollMonths(-1);
        Word FY, FM, FD;
        DecodeDate(FFirstVisible, FY, FM, FD);
        const TDateTime New = ClampedDate(FY, FM, VD);
        if (FMinDate != 0 && New < FMinDate) {
            MessageBeep();
            SetDateTime(FMinDate + (FDateTime - DayOf(FDateTime)));
        } else if (!FOptions.Contains(mdoNoSelChangeOnNav))
            SetDate(New);
        Change();
        break;
    }
    case dchNextButton: {
        ScrollMonths(1);
        Word LY, LM, LD;
        // Forward scrolling takes its month from the last block after the scroll, so with several
        // blocks the value lands in the newest shown month.
        DecodeDate(BlockMonth(VisibleMonthCount() - 1), LY, LM, LD);
        const TDateTime New = ClampedDate(LY, LM, VD);
        if (FMaxDate != 0 && New > FMaxDate) {
            MessageBeep();
            SetDateTime(FMaxDate + (FDateTime - DayOf(FDateTime)));
        } else if (!FOptions.Contains(mdoNoSelChangeOnNav))
            SetDate(New);
        Change();
        break;
    }
    case dchTitleYear:
        // A second click on the same block's year text, while the menu shown from it is still
        // marked, only closes it.
        if (FYearWasOpen || (FYearShownByTitle && FPopupTitleDate == Info.Date)) {
            ClearPopupFlags();
            break;
        }
        ShowYearMenu(Info, X, Y);
        break;
    case dchTitleMonth:
        if (FMonthWasOpen || (FMonthShownByTitle && FPopupTitleDate == Info.Date)) {
            ClearPopupFlags();
            break;
        }
        ShowMonthMenu(Info);
        break;
    case dchToday:
        // The today line selects today through SelectDay, with the same clamping and range reset
        // as a day click.
        SelectDay(::Date());
        break;
    default:
        // Clicks elsewhere end any remembered menu state.
        ClearPopupFlags();
        break;
    }
}

void TdaMonthCalendar::MouseMove(TShiftState Shift, int X, int Y) {
    const TdaCalHitInfo Info = HitTest(X, Y);
    Word HY = 0, HM = 0, HD = 0;
    if (Info.Hit == dchDate || Info.Hit == dchTrailingDate) DecodeDate(Info.Date, HY, HM, HD);
    // HD is non-zero only over a day. Dragging works only after a day click started selecting, and
    // only while the left button is held.
    if (FSelecting && Shift.Contains(ssLeft) && HD != 0 && InRange(Info.Date)) {
        // Dragging over the days extends the range, never beyond MaxSelectCount days.
        TDateTime A = DayOf(FDateTime), B = Info.Date;
        if (B > A)
            B = std::min(B, A + FMaxSelectCount - 1);
        else
            B = std::max(B, A - FMaxSelectCount + 1);
        // Repaints only when the range really differs, so moving within one cell does not redraw.
        if (FStartDate != std::min(A, B) || FEndDate != std::max(A, B)) {
            FStartDate = std::min(A, B);
            FEndDate = std::max(A, B);
            FRangeChanged = true;
            Invalidate();
        }
    }
    if (OnCalMouseMove) OnCalMouseMove(this, Shift, X, Y, HM, HD, HY);
}

void TdaMonthCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Ends any drag. A whole drag raises a single Change here, not one per move.
    FSelecting = false;
    const TdaCalHitInfo Info = HitTest(X, Y);
    Word HY = 0, HM = 0, HD = 0;
    if (Info.Hit == dchDate || Info.Hit == dchTrailingDate) DecodeDate(Info.Date, HY, HM, HD);
    if (OnCalMouseUp) OnCalMouseUp(this, Button, Shift, X, Y, HM, HD, HY);
    if (FOptions.Contains(mdoMultiSelect) && FRangeChanged) {
        FRangeChanged = false;
        Change();
    }
}

// Ticks the block's month. Each month is enabled only if the value's day, clamped to that month of
// the block's year, is within the limits. This keeps ChooseMonth's SetDate from throwing.
void TdaMonthCalendar::ShowMonthMenu(const TdaCalHitInfo& Info) {
    FPopupTitleDate = Info.Date;
    Word TY, TM, TD, VY, VM, VD;
    DecodeDate(Info.Date, TY, TM, TD);
    DecodeDate(FDateTime, VY, VM, VD);
    for (int M = 1; M <= 12; ++M) {
        TMenuItem* Item = FMonthMenu->Items()->Items(M - 1);
        Item->SetChecked(M == TM);
        Item->SetEnabled(InRange(ClampedDate(TY, M, VD)));
    }
    FMonthShownByTitle = true;
    FYearShownByTitle = false;
    // Below the month text, ending where the text ends as it shows.
    TRect MonthText, YearText;
    TitleTexts(Info.Block, MonthText, YearText);
    // TitleTexts gives unmirrored coordinates. In a right-to-left calendar, the month text's left
    // edge appears at ClientWidth minus Left, which is where its right end shows.
    const int Right = UseRightToLeftAlignment() ? ClientWidth() - MonthText.Left : MonthText.Right;
    const TPoint P = ClientToScreen(TPoint{Right, MonthText.Bottom});
    FMonthMenu->Popup(P.X, P.Y);
}

// Created on first use and rebuilt on each opening from the current year options and limits. Each
// year item captures its year for ChooseYear.
void TdaMonthCalendar::ShowYearMenu(const TdaCalHitInfo& Info, int X, int Y) {
    FPopupTitleDate = Info.Date;
    if (!FYearMenu) {
        FYearMenu = new TCalendarPopupMenu(this);
        FYearMenu->SetAutoPopup(false);
    }
    FYearMenu->Items()->Clear();
    Word TY, TM, TD, VY, VM, VD;
    DecodeDate(Info.Date, TY, TM, TD);
    DecodeDate(FDateTime, VY, VM, VD);
    const TdaPopupYearOptions& O = *FPopupYearOptions;
    // YearsPerColumn below 1 counts as 1. Without the edit entry, a single year per column needs
    // no extra column break.
    const int PerColumn = std::max(1, O.YearsPerColumn);
    // With the edit entry the years start a column of their own to its right.
    const bool EditColumn = O.ShowEditYear && PerColumn != 1;
    if (O.ShowEditYear) {
        auto* Edit = new TMenuItem(FYearMenu);
        Edit->SetCaption(daPopupYearLabel());
        Edit->OnClick = [this](TObject*) { ChooseEditYear(); };
        FYearMenu->Items()->Add(Edit);
        auto* Line = new TMenuItem(FYearMenu);
        Line->SetCaption(u"-");
        FYearMenu->Items()->Add(Line);
    }
    const int Start = O.EffectiveStartYear();
    // For example, 10 years per column, 2 columns and a start of 2000 give 2000 to 2019 in two
    // columns. The loop stops at the first year outside 1 to 9999.
    const int Count = PerColumn * std::max(1, O.NumberColumns);
    for (int I = 0; I < Count; ++I) {
        const int Year = Start + I;
        if (Year < 1 || Year > 9999) break;
        auto* Item = new TMenuItem(FYearMenu);
        Item->SetCaption(IntToStr(Year));
        Item->SetChecked(Year == TY);
        Item->SetEnabled(InRange(ClampedDate(Year, VM, VD)));
        Item->OnClick = [this, Year](TObject*) { ChooseYear(Year); };
        // A new menu column begins every PerColumn years. With the edit entry, the first year also
        // begins a column, so the entry and separator stand alone.
        if ((I > 0 && I % PerColumn == 0) || (I == 0 && EditColumn)) Item->SetBreak(mbBreak);
        FYearMenu->Items()->Add(Item);
    }
    FYearShownByTitle = true;
    FMonthShownByTitle = false;
    // Below the year text, from its left edge; the edit entry's column goes to the left of it
    // so that the years stay under the title.
    int Left = X;
    // Walks left while the point is still on the year text, to find where that text starts in the
    // same coordinates the hit test uses, mirroring included.
    while (Left > 0 && HitTest(Left - 1, Y).Hit == dchTitleYear)
        --Left;
    TRect MonthText, YearText;
    TitleTexts(Info.Block, MonthText, YearText);
    TPoint P = ClientToScreen(TPoint{Left, YearText.Bottom});
    if (EditColumn) {
        // A one-pixel bitmap supplies a canvas to measure the entry's label. The menu is shifted
        // left by that width plus 45 design pixels.
        TBitmap Probe;
        Probe.SetSize(1, 1);
        P.X -= Probe.Canvas()->TextWidth(StripHotkey(daPopupYearLabel())) + ScaleFromDesign(45);
    }
    FYearMenu->Popup(P.X, P.Y);
}

// The month is chosen for the block whose title was clicked. For example, a title in month 3 and a
// choice of month 6 scroll by 3, and a value on day 31 moves to day 30 of month 6.
void TdaMonthCalendar::ChooseMonth(int Month) {
    ClearPopupFlags();
    const TDateTime Title = FPopupTitleDate != 0 ? FPopupTitleDate : FirstOfMonth(FDateTime);
    Word TY, TM, TD, VY, VM, VD;
    DecodeDate(Title, TY, TM, TD);
    DecodeDate(FDateTime, VY, VM, VD);
    if (Month == TM) return;
    ScrollMonths(Month - TM);
    // SetDate throws for a day outside the limits. ShowMonthMenu disables those months beforehand.
    SetDate(ClampedDate(TY, Month, VD));
    Change();
}

// No explicit scroll is needed, because SetDate ends in MakeVisible. Choosing the title's own
// year, or a year whose clamped day is out of range, changes nothing.
void TdaMonthCalendar::ChooseYear(int Year) {
    ClearPopupFlags();
    const TDateTime Title = FPopupTitleDate != 0 ? FPopupTitleDate : FirstOfMonth(FDateTime);
    Word TY, TM, TD, VY, VM, VD;
    DecodeDate(Title, TY, TM, TD);
    DecodeDate(FDateTime, VY, VM, VD);
    if (Year == TY) return;
    const TDateTime New = ClampedDate(Year, VM, VD);
    if (!InRange(New)) return;
    SetDate(New);
    TFlagScope FromYearMenu(Patch[1]);
    Change();
}

// Asks for a year by dialog. The allowed span comes from the limits and the value's month and day.
void TdaMonthCalendar::ChooseEditYear() {
    Word VY, VM, VD, TY, TM, TD;
    DecodeDate(FDateTime, VY, VM, VD);
    DecodeDate(FPopupTitleDate != 0 ? FPopupTitleDate : FDateTime, TY, TM, TD);
    // The allowed years: the value's month and day must fit within the limits.
    int Low = 0, High = 0;
    if (FMinDate != 0) {
        Word MY, MM, MD;
        DecodeDate(FMinDate, MY, MM, MD);
        // If the value's month and day fall before the minimum's, the minimum year itself cannot
        // hold them. For example, a MinDate on the 10th of month 3 of year Y with a value on the
        // 5th of month 3 gives Low = Y + 1. High works the same way in reverse.
        Low = (VM < MM || (VM == MM && VD < MD)) ? MY + 1 : MY;
    }
    if (FMaxDate != 0) {
        Word XY, XM, XD;
        DecodeDate(FMaxDate, XY, XM, XD);
        High = (VM > XM || (VM == XM && VD > XD)) ? XY - 1 : XY;
    }
    // Shows the allowed span in the caption. The prompt text depends on whether one limit, both
    // limits or neither is set.
    String Caption = daEnterYearPrompt(), Prompt = u" ";
    if (Low && High) {
        Caption += u" (" + IntToStr(Low) + u"-" + IntToStr(High) + u")";
        Prompt = u"";
    } else if (Low) {
        Caption += u" (>=" + IntToStr(Low) + u")";
        Prompt = u"Enter New Year:";
    } else if (High) {
        Caption += u" (<=" + IntToStr(High) + u")";
        Prompt = u"Enter New Year:";
    }
    auto Limit = [&](int Y) {
        if (Low) Y = std::max(Y, Low);
        if (High) Y = std::min(Y, High);
        return Y;
    };
    // The dialog starts at the title's year, moved into the allowed span.
    String Answer = IntToStr(Limit(TY));
    for (;;) {
        String Value = Answer;
        if (!InputQuery(Caption, Prompt, Value)) break; // cancelled: the default stands
        int Year = 0;
        // Accepts only an integer from 1 to 9999 whose clamped day with the value's month and day
        // is in range.
        if (TryStrToInt(Trim(Value), Year) && Year >= 1 && Year <= 9999 &&
            InRange(ClampedDate(Year, VM, VD))) {
            Answer = IntToStr(Year);
            break;
        }
        // A number that is rejected is offered again, clamped to 1 to 9999 and the allowed span.
        // Non-numeric input offers the previous answer again.
        if (TryStrToInt(Trim(Value), Year)) Answer = IntToStr(Limit(std::clamp(Year, 1, 9999)));
    }
    // This also runs after a cancel. When the answer is still the title's year, ChooseYear returns
    // without a change.
    ChooseYear(StrToInt(Answer));
}

// ---- Keys -------------------------------------------------------------------------------------

void TdaMonthCalendar::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Ctrl with an arrow is the form's (it moves the focus), except in a grid, whose cell the
    // calendar edits.
    const bool InGrid = HostGridOf(this) != nullptr;
    // GetKeyState is negative while the key is held. Without DLGC_WANTARROWS, the dialog handling
    // takes the arrows, so the calendar never sees them.
    Message.Result = GetKeyState(VK_CONTROL) < 0 && !InGrid ? 0 : DLGC_WANTARROWS;
}

// Keys other than Page Up, Page Down and the four arrows keep the base behaviour only.
void TdaMonthCalendar::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key != VK_PRIOR && Key != VK_NEXT && Key != VK_LEFT && Key != VK_RIGHT && Key != VK_UP &&
        Key != VK_DOWN)
        return;
    const bool Multi = FOptions.Contains(mdoMultiSelect);
    // With a range of more than one day, Page Up and Page Down are swallowed and do nothing.
    if (Multi && (Key == VK_PRIOR || Key == VK_NEXT) && FEndDate > FStartDate) {
        Key = 0;
        return;
    }
    // Mirrored, the days run from the right: Left goes on and Right goes back.
    if (UseRightToLeftAlignment() && (Key == VK_LEFT || Key == VK_RIGHT))
        Key = Key == VK_LEFT ? VK_RIGHT : VK_LEFT;
    // The day to move from is the selected one; a range moves from its start.
    const TDateTime Cur = FStartDate != 0 ? FStartDate : DayOf(FDateTime);
    Word Y, M, D;
    DecodeDate(Cur, Y, M, D);
    if (Multi && Shift.Contains(ssShift) && Key != VK_PRIOR && Key != VK_NEXT) {
        // The value is the range's anchor: the end away from it moves.
        const TDateTime Anchor = DayOf(FDateTime);
        const int Step =
            (Key == VK_LEFT || Key == VK_UP) ? (Key == VK_LEFT ? -1 : -7) : (Key == VK_RIGHT ? 1 : 7);
        // The end opposite the anchor moves. For example, with the anchor on 10 and a range from
        // 10 to 12, Left makes it 10 to 11. From a one-day range, forward steps move the end and
        // backward steps move the start.
        if (Anchor < FEndDate || (Anchor == FEndDate && FStartDate == FEndDate && Step > 0)) {
            const TDateTime End = FEndDate + Step;
            // The moving end may not cross the anchor, leave the limits, or make the span reach
            // MaxSelectCount days. Otherwise the range stays as it was.
            if (InRange(End) && End >= Anchor && End - Anchor < FMaxSelectCount) {
                FStartDate = Anchor;
                FEndDate = End;
            }
        } else {
            const TDateTime Start = FStartDate + Step;
            if (InRange(Start) && Start <= Anchor && Anchor - Start < FMaxSelectCount) {
                FStartDate = Start;
                FEndDate = Anchor;
            }
        }
        Invalidate();
        Change();
        Key = 0;
        return;
    }
    switch (Key) {
    case VK_PRIOR: {
        // Page Up goes to the same day of the previous month, clamped to that month's length. It
        // is also raised to MinDate when it would reach or pass the minimum.
        TDateTime New = ClampedDate(M == 1 ? Y - 1 : Y, M == 1 ? 12 : M - 1, D);
        if (FMinDate != 0 && New <= FMinDate) New = FMinDate;
        SetDate(New);
        break;
    }
    case VK_NEXT: {
        TDateTime New = ClampedDate(M == 12 ? Y + 1 : Y, M == 12 ? 1 : M + 1, D);
        if (FMaxDate != 0 && New >= FMaxDate) New = FMaxDate;
        SetDate(New);
        break;
    }
    case VK_LEFT:
        // Left does nothing on the minimum day. A move to a day outside the limits still throws
        // from SetDate.
        if (Cur != FMinDate) SetDate(Cur - 1);
        break;
    case VK_RIGHT:
        if (Cur != FMaxDate) SetDate(Cur + 1);
        break;
    case VK_UP:
        // A week back is taken only when the minimum allows it; otherwise the key is ignored.
        if (FMinDate == 0 || Cur - 7 >= FMinDate) SetDate(Cur - 7);
        break;
    case VK_DOWN:
        if (FMaxDate == 0 || Cur + 7 <= FMaxDate) SetDate(Cur + 7);
        break;
    }
    // Change fires for any of the six keys, even when nothing moved. Setting Key to 0 stops
    // further handling.
    Change();
    Key = 0;
}

// These three fall back to built-in values when no daGlobalIntl object exists.
int daPopupYearStart() {
    return daGlobalIntl ? daGlobalIntl->MonthCalendar()->PopupYearStart : 2000;
}

String daPopupYearLabel() {
    return daGlobalIntl ? daGlobalIntl->MonthCalendar()->PopupYearLabel : String(u"Edit Year");
}

String daEnterYearPrompt() {
    return daGlobalIntl ? daGlobalIntl->MonthCalendar()->EnterYearPrompt : String(u"Enter Valid Year");
}

void TdaMonthCalendar::Published(TPublisher<TdaMonthCalendar>& P) {
    using T = TdaMonthCalendar;
    // Colour is stored only when it is not taken from the parent.
    P.Property(u"Color", &TControl::Color, &TControl::SetColor)
        .As(ColorTypeInfo())
        .Default(clWindow)
        .Stored([](T* Self) { return !Self->ParentColor(); });
    P.Property(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(false);
    P.Property(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
    P.Property(u"BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(Controls::bsNone);
    P.Property(u"CalColors", &T::CalColors, &T::SetCalColors);
    // Date and Time load through SetDate and SetTime. A stored date is therefore checked against
    // limits already loaded, and an out-of-range date throws.
    P.Property(u"Date", &T::Date, &T::SetDate).As(DateTimeTypeInfo());
    P.Property(u"Time", &T::Time, &T::SetTime).As(DateTimeTypeInfo());
    // mdoDayState is on by default, so OnCalcBoldDay is asked about own-month days as soon as a
    // handler is set.
    P.Property(u"Options", &T::Options, &T::SetOptions).Default(TdaMonthOptions{mdoDayState});
    P.Property(u"PopupYearOptions", &T::PopupYearOptions, &T::SetPopupYearOptions);
    P.Property(u"FirstDayOfWeek", &T::FirstDayOfWeek, &T::SetFirstDayOfWeek).Default(dadowLocaleDefault);
    P.Property(u"MaxSelectCount", &T::MaxSelectCount, &T::SetMaxSelectCount).Default(31);
    P.Property(u"MaxDate", &T::MaxDate, &T::SetMaxDate).As(DateTimeTypeInfo());
    P.Property(u"MinDate", &T::MinDate, &T::SetMinDate).As(DateTimeTypeInfo());
    P.Property(u"OnChange", &T::OnChange);
    P.Property(u"OnCalcBoldDay", &T::OnCalcBoldDay);
    // The mouse events name the day under the mouse.
    P.Property(u"OnMouseDown", &T::OnCalMouseDown);
    P.Property(u"OnMouseUp", &T::OnCalMouseUp);
    P.Property(u"OnMouseMove", &T::OnCalMouseMove);
}
