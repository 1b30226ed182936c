// The month calendar: its value and limits, keys, the month and year pop-ups, the mouse, bold
// days, and how it looks.
#include "dataaware/edits/daMonthCal.h"

#include "dataaware/foundation/daIntl.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Format.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Questions.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/ToolkitProbes.h"

#include <gtest/gtest.h>

namespace {

// Whole days come from EncodeDate and the time adds a fraction of a day, so D(2024, 3, 10, 15, 30)
// is the serial of 10 March plus 15.5 / 24, about 0.646.
TDateTime D(int Y, int M, int Day, int H = 0, int Mi = 0) {
    return EncodeDate(Y, M, Day) + EncodeTime(H, Mi, 0, 0);
}

// Values are compared as text to the minute, so a failure prints a readable date and any seconds
// are ignored.
std::string Text(TDateTime V) {
    return U8(FormatDateTime(u"yyyy-mm-dd hh:nn", V));
}

// A calendar on a shown form, with today fixed at 2026-06-15.
class MonthCalendar : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixing now keeps whatever the calendar takes from today the same on every run; TearDown
        // clears the override with an empty function.
        SetNowOverride([] { return EncodeDate(2026, 6, 15) + EncodeTime(10, 0, 0, 0); });
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 600, 400);
        // The form is passed as the calendar's owner, which is why Cal is a plain pointer and
        // TearDown only resets Form.
        Cal = new TdaMonthCalendar(Form.get());
        Cal->SetParent(Form.get());
        // YearPatchSeen is or-ed, so once any change event has seen Patch[1] set it stays true,
        // even when later changes come without it.
        Cal->OnChange = [this](TObject*) {
            ++Changes;
            YearPatchSeen = YearPatchSeen || Cal->Patch[1];
        };
        // The form is shown so that SetFocus and the key and mouse messages sent by the tests
        // reach a visible control.
        Form->Show();
    }
    void TearDown() override {
        // The form, and with it the calendar, goes first, while the fixed today is still in force.
        Form.reset();
        SetNowOverride({});
    }
    // A client point of the calendar where HitTest answers Hit (the first one found).
    TPoint PointOf(TdaCalHit Hit, TDateTime Day = 0) {
        // Rows are scanned top to bottom and each row left to right, so the point returned is the
        // topmost, then leftmost, pixel with that hit. A Day of 0 means any date, so the day
        // 1899-12-30 itself cannot be asked for.
        for (int Y = 0; Y < Cal->ClientHeight(); ++Y)
            for (int X = 0; X < Cal->ClientWidth(); ++X) {
                const TdaCalHitInfo I = Cal->HitTest(X, Y);
                if (I.Hit == Hit && (Day == 0 || I.Date == Day)) return {X, Y};
            }
        // This is a non-fatal failure, so the test goes on with the origin as its point.
        ADD_FAILURE() << "no point with hit " << int(Hit);
        return {0, 0};
    }
    std::unique_ptr<TForm> Form;
    TdaMonthCalendar* Cal = nullptr;
    // Counts every OnChange call since SetUp.
    int Changes = 0;
    // True once an OnChange call has found Patch[1] set.
    bool YearPatchSeen = false;
};

} // namespace

TEST_F(MonthCalendar, DateAndTimeKeepTheOtherHalfAndTheLimitsRefuseDays) {
    Cal->SetDateTime(D(2024, 3, 10, 15, 30));
    // SetDate replaces only the day, and SetTime only the time, so each keeps the other half of
    // the value.
    Cal->SetDate(D(2024, 3, 20));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-20 15:30");
    Cal->SetTime(EncodeTime(8, 5, 0, 0));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-20 08:05");

    Cal->SetMinDate(D(2024, 3, 1));
    Cal->SetMaxDate(D(2024, 3, 31));
    // A refused day throws with the limit formatted by DateToStr in its message and, as checked
    // below, leaves the value as it was.
    EXPECT_EQ(U8(ThrownMessage<EDateTimeError>([&] { Cal->SetDate(D(2024, 4, 2)); })),
              "Date exceeds maximum of " + U8(DateToStr(D(2024, 3, 31))));
    EXPECT_EQ(U8(ThrownMessage<EDateTimeError>([&] { Cal->SetDate(D(2024, 2, 2)); })),
              "Date is less than minimum of " + U8(DateToStr(D(2024, 3, 1))));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-20 08:05");
    // A maximum before the minimum fails and leaves both limits.
    EXPECT_THROW(Cal->SetMaxDate(D(2024, 2, 1)), EDateTimeError);
    EXPECT_EQ(Cal->MaxDate(), D(2024, 3, 31));
    EXPECT_EQ(Cal->MinDate(), D(2024, 3, 1));
    // The whole value is limited rather than refused.
    Cal->SetDateTime(D(2025, 1, 1, 9));
    // The value is limited to the maximum's midnight, so the 09:00 is lost along with the day.
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-31 00:00");
}

TEST_F(MonthCalendar, TheFirstDayOfTheCountIsAValueAndEarlierDaysBecomeTheDayAfterIt) {
    struct Case {
        TDateTime Set;
        const char* Kept;
    } Cases[] = {
        {0, "1899-12-30 00:00"},
        {EncodeTime(6, 0, 0, 0), "1899-12-30 06:00"},
        {-1, "1899-12-31 00:00"},
        {D(1850, 7, 1), "1899-12-31 00:00"},
    };
    // Each case starts from a 2024 value, so its result cannot be the previous case's value left
    // in place.
    for (const Case& C : Cases) {
        Cal->SetDateTime(D(2024, 3, 10));
        Cal->SetDateTime(C.Set);
        // Zero and a bare time are kept on day zero (1899-12-30), while -1 and 1850 are both
        // earlier days and all become 1899-12-31 at midnight.
        EXPECT_EQ(Text(Cal->DateTime()), C.Kept) << Text(C.Set);
    }
}

TEST_F(MonthCalendar, KeysMoveTheDayWithinTheLimits) {
    struct Case {
        const char* Name;
        TDateTime From, Min, Max;
        Word Key;
        TDateTime To;
    } Cases[] = {
        {"PageUpKeepsTheDay", D(2024, 3, 15), 0, 0, VK_PRIOR, D(2024, 2, 15)},
        {"PageUpLowersTheDay", D(2024, 3, 31), 0, 0, VK_PRIOR, D(2024, 2, 29)},
        {"PageUpFromJanuary", D(2024, 1, 10), 0, 0, VK_PRIOR, D(2023, 12, 10)},
        {"PageUpStopsAtTheMinimum", D(2024, 3, 15), D(2024, 2, 20), 0, VK_PRIOR, D(2024, 2, 20)},
        {"PageDownIntoNextYear", D(2024, 12, 31), 0, 0, VK_NEXT, D(2025, 1, 31)},
        {"PageDownStopsAtTheMaximum", D(2024, 3, 15), 0, D(2024, 4, 1), VK_NEXT, D(2024, 4, 1)},
        {"Left", D(2024, 3, 1), 0, 0, VK_LEFT, D(2024, 2, 29)},
        {"LeftNotPastTheMinimum", D(2024, 3, 1), D(2024, 3, 1), 0, VK_LEFT, D(2024, 3, 1)},
        {"Right", D(2024, 2, 29), 0, 0, VK_RIGHT, D(2024, 3, 1)},
        {"RightNotPastTheMaximum", D(2024, 3, 9), 0, D(2024, 3, 9), VK_RIGHT, D(2024, 3, 9)},
        {"UpAWeek", D(2024, 3, 9), 0, 0, VK_UP, D(2024, 3, 2)},
        {"UpRefusedBelowTheMinimum", D(2024, 3, 9), D(2024, 3, 5), 0, VK_UP, D(2024, 3, 9)},
        {"DownAWeek", D(2024, 3, 27), 0, 0, VK_DOWN, D(2024, 4, 3)},
        {"DownRefusedAboveTheMaximum", D(2024, 3, 27), 0, D(2024, 4, 1), VK_DOWN, D(2024, 3, 27)},
    };
    // Min and Max of 0 mean no limit. PageUp and PageDown stop at a limit, while Up and Down are
    // refused and leave the day where it was.
    for (const Case& C : Cases) {
        // The limits are cleared before the value is set, so the previous case's limits cannot
        // refuse From. They are set again afterwards, when From already lies within them.
        Cal->SetMinDate(0);
        Cal->SetMaxDate(0);
        Cal->SetDateTime(C.From);
        Cal->SetMinDate(C.Min);
        Cal->SetMaxDate(C.Max);
        Cal->SetFocus();
        KeyMessages(Cal, C.Key);
        EXPECT_EQ(Text(Cal->DateTime()), Text(C.To)) << C.Name;
    }
}

TEST_F(MonthCalendar, CtrlArrowsAreTheFormsUnlessTheCalendarSitsInAGrid) {
    auto* Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(400, 10, 80, 21);
    Cal->SetDateTime(D(2024, 3, 9));
    Cal->SetFocus();
    // With the calendar straight on the form, Ctrl+Right is the form's key and moves the focus to
    // the edit, leaving the day untouched.
    KeyMessages(Cal, VK_RIGHT, {ssCtrl});
    EXPECT_TRUE(Other->Focused()) << "the form's arrow keys move the focus";
    EXPECT_EQ(Text(Cal->DateTime()), Text(D(2024, 3, 9)));

    auto* Grid = new TStringGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 400, 300);
    // Inside a grid the same Ctrl+Right goes to the calendar and moves the day by one, from the
    // 9th to the 10th.
    Cal->SetParent(Grid);
    Cal->SetDateTime(D(2024, 3, 9));
    Cal->SetFocus();
    KeyMessages(Cal, VK_RIGHT, {ssCtrl});
    EXPECT_TRUE(Cal->Focused());
    EXPECT_EQ(Text(Cal->DateTime()), Text(D(2024, 3, 10)));
}

TEST_F(MonthCalendar, MonthTitleMenuMovesToTheChosenMonthKeepingTheDay) {
    Cal->SetDateTime(D(2024, 3, 31, 12));
    // A press and a release on the month text open the month pop-up.
    MouseDownMessage(Cal, PointOf(dchTitleMonth));
    MouseUpMessage(Cal, PointOf(dchTitleMonth));
    ASSERT_TRUE(Cal->IsPopupYearMonthShowing());
    TMenuItem* Items = Cal->MonthMenu()->Items();
    ASSERT_EQ(Items->Count(), 12);
    EXPECT_EQ(U8(Items->Items(0)->Caption()), "January");
    // The current month, March, is item 2 and is the checked one.
    EXPECT_TRUE(Items->Items(2)->Checked());
    Items->Items(1)->Click(); // February: the 31st becomes the 29th
    EXPECT_EQ(Text(Cal->DateTime()), "2024-02-29 12:00");
    EXPECT_EQ(Cal->FirstVisibleMonth(), D(2024, 2, 1));
    EXPECT_FALSE(Cal->IsPopupYearMonthShowing());
    // Choosing a month raises exactly one change event.
    EXPECT_EQ(Changes, 1);
    // Months that the limits exclude are disabled.
    Cal->SetMaxDate(D(2024, 5, 10));
    // The menu is opened again after the maximum changed, and the Items read earlier show the new
    // enabled states.
    MouseDownMessage(Cal, PointOf(dchTitleMonth));
    MouseUpMessage(Cal, PointOf(dchTitleMonth));
    EXPECT_TRUE(Items->Items(3)->Enabled());  // 29 April
    EXPECT_FALSE(Items->Items(4)->Enabled()); // 29 May is after the maximum
}

// The month menu stands below the month text and ends where the text ends; the year menu
// stands below the year text from its left edge.
TEST_F(MonthCalendar, TitleMenusStandBelowTheirTexts) {
    // The form is moved in from the screen's corner, as in the next test, so that there is room
    // around the pop-ups.
    Form->SetBounds(250, 100, 400, 300);
    Cal->SetDateTime(D(2024, 3, 9));
    // Span runs right along the text while the hit stays the same, then down while the point is
    // still in the title (month, year or back). It returns a rectangle whose Right and Bottom are
    // one past the last pixel.
    const auto Span = [&](TdaCalHit Hit) {
        TPoint First = PointOf(Hit), Last = First;
        while (Cal->HitTest(Last.X + 1, Last.Y).Hit == Hit)
            ++Last.X;
        int Bottom = First.Y;
        while (Cal->HitTest(First.X, Bottom + 1).Hit == dchTitleMonth ||
               Cal->HitTest(First.X, Bottom + 1).Hit == dchTitleYear ||
               Cal->HitTest(First.X, Bottom + 1).Hit == dchTitleBack)
            ++Bottom;
        return Rect(First.X, First.Y, Last.X + 1, Bottom + 1);
    };
    const TRect Month = Span(dchTitleMonth);
    // The click falls at the middle of the month text on its top row.
    SynthClick(Cal, TPoint{(Month.Left + Month.Right) / 2, Month.Top});
    TShownMenu Months(Cal->MonthMenu());
    ASSERT_TRUE(Months.Visible());
    const TPoint MonthEnd = Cal->ClientToScreen(TPoint{Month.Right, 0});
    // Month.Right is one past the text, so the menu's right edge lies exactly where the text ends
    // on the screen.
    EXPECT_EQ(Months.BoundsRect().Right, MonthEnd.X);
    // Below the text, within the title.
    EXPECT_GT(Months.BoundsRect().Top, Cal->ClientToScreen(Month.TopLeft()).Y);
    EXPECT_LE(Months.BoundsRect().Top, Cal->ClientToScreen(TPoint{0, Month.Bottom}).Y);
    Months.Key(VK_ESCAPE);
    // The popped-up state is cleared before the year text is clicked.
    Cal->MonthMenu()->SetPoppedUp(false);
    const TRect Year = Span(dchTitleYear);
    // The year text is clicked at its last column, yet the menu is expected at the text's left
    // edge: it follows the text, not the click.
    SynthClick(Cal, TPoint{Year.Right - 1, Year.Top});
    TShownMenu Years(Cal->YearMenu());
    ASSERT_TRUE(Years.Visible());
    EXPECT_EQ(Years.Left(), Cal->ClientToScreen(Year.TopLeft()).X);
    EXPECT_GT(Years.BoundsRect().Top, Cal->ClientToScreen(Year.TopLeft()).Y);
    EXPECT_LE(Years.BoundsRect().Top, Cal->ClientToScreen(TPoint{0, Year.Bottom}).Y);
    Years.Key(VK_ESCAPE);
}

TEST_F(MonthCalendar, YearTitleMenuListsTheLibraryYearsAndTakesAYear) {
    Cal->SetDateTime(D(2024, 2, 29));
    Cal->SetMaxDate(D(2015, 1, 1) + 3650); // 2024-12-29
    // Ten years in each of three columns make the thirty items counted below.
    Cal->PopupYearOptions()->YearsPerColumn = 10;
    Cal->PopupYearOptions()->NumberColumns = 3;
    MouseDownMessage(Cal, PointOf(dchTitleYear));
    MouseUpMessage(Cal, PointOf(dchTitleYear));
    TMenuItem* Items = Cal->YearMenu()->Items();
    ASSERT_EQ(Items->Count(), 30);
    EXPECT_EQ(Items->Items(0)->Caption(), IntToStr(daPopupYearStart()));
    const int Idx2024 = 2024 - daPopupYearStart(), Idx2023 = 2023 - daPopupYearStart();
    EXPECT_TRUE(Items->Items(Idx2024)->Checked());
    EXPECT_TRUE(Items->Items(Idx2023)->Enabled());
    EXPECT_FALSE(Items->Items(Idx2024 + 1)->Enabled()); // after MaxDate
    Items->Items(Idx2023)->Click();
    // 29 February does not exist in 2023, so the day becomes the 28th.
    EXPECT_EQ(Text(Cal->DateTime()), "2023-02-28 00:00");
    EXPECT_TRUE(YearPatchSeen); // OnChange knew the year came from the pop-up
    // The year flag is set only while the change is reported and is clear again afterwards.
    EXPECT_FALSE(Cal->Patch[1]);
}

TEST_F(MonthCalendar, YearMenuStandsInColumnsBelowTheYearAndTakesAYearByMouseOrKeys) {
    // Room on the left for the edit entry's column, and on the right for four columns.
    Form->SetBounds(250, 100, 400, 300);
    Cal->SetDateTime(D(2024, 2, 29));
    TdaPopupYearOptions* O = Cal->PopupYearOptions();
    // With these settings the menu holds 2020 to 2031, filled column by column: 2020–2023, then
    // 2024–2027, then 2028–2031.
    O->StartYear = 2020;
    O->YearsPerColumn = 4;
    O->NumberColumns = 3;
    // Pressed in the middle of the year text, the menu starts at the text's left edge.
    TPoint First, Middle;
    // A failing ASSERT_GT inside the lambda leaves only the lambda, and the test goes on.
    const auto FindYear = [&] {
        First = PointOf(dchTitleYear);
        int Right = First.X;
        while (Cal->HitTest(Right + 1, First.Y).Hit == dchTitleYear)
            ++Right;
        Middle = {(First.X + Right) / 2, First.Y};
        ASSERT_GT(Middle.X, First.X);
    };
    FindYear();
    SynthClick(Cal, Middle);
    TShownMenu W(Cal->YearMenu());
    ASSERT_TRUE(W.Exists());
    ASSERT_TRUE(W.Visible());
    EXPECT_EQ(W.Left(), Cal->ClientToScreen(First).X);
    // Four years a column, three columns side by side.
    EXPECT_EQ(W.ItemCount(), 12);
    // 2024 and 2028 head the second and third columns, so they share 2020's top and stand to its
    // right.
    for (const char16_t* Top : {u"2024", u"2028"}) {
        EXPECT_EQ(W.ItemRect(Top).Top, W.ItemRect(u"2020").Top) << U8(Top);
        EXPECT_GT(W.ItemRect(Top).Left, W.ItemRect(u"2020").Left) << U8(Top);
    }
    EXPECT_EQ(W.ItemRect(u"2027").Left, W.ItemRect(u"2024").Left);
    EXPECT_GT(W.ItemRect(u"2027").Top, W.ItemRect(u"2024").Top);
    // The mouse takes a year of the second column.
    const TPoint At = W.ItemCenter(u"2026");
    W.Mouse(smMove, At);
    W.Mouse(smDown, At);
    W.Mouse(smUp, At);
    // The 29 February value has no day 29 in 2026, so it becomes the 28th.
    EXPECT_EQ(Text(Cal->DateTime()), "2026-02-28 00:00");
    EXPECT_TRUE(YearPatchSeen);
    EXPECT_FALSE(W.Visible());

    // With the edit entry the years move to columns of their own and the menu moves left by
    // the entry's width, so that the years still start below the title.
    O->ShowEditYear = true;
    FindYear(); // the title shows another year now
    SynthClick(Cal, Middle);
    TShownMenu WithEdit(Cal->YearMenu());
    ASSERT_TRUE(WithEdit.Exists());
    // The edit entry is found by its caption, the library's year label.
    const TRect Edit = WithEdit.ItemRect(daPopupYearLabel());
    // The first year column starts on the entry's row, to its right.
    EXPECT_EQ(WithEdit.ItemRect(u"2020").Top, Edit.Top);
    EXPECT_GT(WithEdit.ItemRect(u"2020").Left, Edit.Left);
    EXPECT_GT(WithEdit.ItemRect(u"2024").Left, WithEdit.ItemRect(u"2020").Left);
    // A picture of the menu is saved only when this environment variable names a folder.
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        WithEdit.SavePicture(std::string(Dir) + "/year-menu-columns.png");
    // A 1×1 bitmap's canvas measures the label in its default font. The menu's left edge is
    // expected that width plus a further 45 pixels left of the year text.
    TBitmap Probe;
    Probe.SetSize(1, 1);
    EXPECT_EQ(WithEdit.Left(),
              Cal->ClientToScreen(First).X - Probe.Canvas()->TextWidth(daPopupYearLabel()) - 45);
    // Keys: down to the edit entry, right into the years, across and down, Enter.
    for (const Word Key : {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN})
        WithEdit.Key(Key);
    EXPECT_EQ(Text(Cal->DateTime()), "2025-02-28 00:00");
    EXPECT_FALSE(WithEdit.Visible());
}

TEST_F(MonthCalendar, EditYearAsksUntilTheYearFitsTheLimits) {
    Cal->SetDateTime(D(2024, 6, 20));
    Cal->SetMaxDate(D(2030, 5, 1));
    Cal->PopupYearOptions()->ShowEditYear = true;
    MouseDownMessage(Cal, PointOf(dchTitleYear));
    MouseUpMessage(Cal, PointOf(dchTitleYear));
    // With ShowEditYear the edit entry is item 0, ahead of the years.
    EXPECT_EQ(U8(Cal->YearMenu()->Items()->Items(0)->Caption()), "Edit Year");
    TQuestionScript Script;
    // The first answer is not a number and the second is above the highest year, so the question
    // is asked three times before 2027 is taken.
    Script.Answer(mrOk, u"abc").Answer(mrOk, u"2031").Answer(mrOk, u"2027");
    Cal->YearMenu()->Items()->Items(0)->Click();
    ASSERT_EQ(Script.Asked().size(), 3u);
    // 20 June in 2030 is after the maximum: 2029 is the highest year.
    EXPECT_EQ(U8(Script.Asked()[0].Caption), "Enter Valid Year (<=2029)");
    EXPECT_EQ(U8(Script.Asked()[0].Text), "Enter New Year:");
    // Only the year changed; the 20th of June is kept.
    EXPECT_EQ(Text(Cal->DateTime()), "2027-06-20 00:00");
}

TEST_F(MonthCalendar, PopupTextsAndTheDefaultStartYearComeFromTheLibrarySettings) {
    TdaMonthCalendarIntl* Texts = daGlobalIntl->MonthCalendar();
    // Each TValueScope puts the library setting back when the test ends.
    TValueScope<int> Start(Texts->PopupYearStart, 2010);
    TValueScope<String> Label(Texts->PopupYearLabel, String(u"Other year"));
    TValueScope<String> Prompt(Texts->EnterYearPrompt, String(u"Year wanted"));
    Cal->SetDateTime(D(2012, 3, 4));
    Cal->PopupYearOptions()->ShowEditYear = true;
    MouseDownMessage(Cal, PointOf(dchTitleYear));
    MouseUpMessage(Cal, PointOf(dchTitleYear));
    TMenuItem* Items = Cal->YearMenu()->Items();
    EXPECT_EQ(U8(Items->Items(0)->Caption()), "Other year");
    EXPECT_EQ(U8(Items->Items(2)->Caption()), "2010"); // after the separator
    TQuestionScript Script;
    // Cancelling asks once and leaves the value unchanged.
    Script.Answer(mrCancel, u"");
    Items->Items(0)->Click();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(Script.Asked()[0].Caption), "Year wanted");
    EXPECT_EQ(Text(Cal->DateTime()), "2012-03-04 00:00");
}

TEST_F(MonthCalendar, ClicksOnDaysAndArrowsStayWithinTheLimits) {
    Cal->SetDateTime(D(2024, 3, 10));
    Cal->SetMinDate(D(2024, 3, 1));
    // A February day in the leading area is before the minimum: the minimum is taken.
    ClickMessages(Cal, PointOf(dchTrailingDate, D(2024, 2, 28)));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-01 00:00");
    ClickMessages(Cal, PointOf(dchDate, D(2024, 3, 21)));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-21 00:00");
    // The next arrow moves a month and keeps the day, from 21 March to 21 April.
    ClickMessages(Cal, PointOf(dchNextButton));
    EXPECT_EQ(Text(Cal->DateTime()), "2024-04-21 00:00");
    // The first back arrow returns to 21 March.
    ClickMessages(Cal, PointOf(dchPrevButton));
    ClickMessages(Cal, PointOf(dchPrevButton)); // February is before the minimum
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-01 00:00");
}

TEST_F(MonthCalendar, WithRangeSelectionTheKeysMoveFromTheSelectedDaysNotFromTheValue) {
    Cal->SetOptions({mdoMultiSelect});
    Cal->SetDateTime(D(2024, 3, 5));
    Cal->SetEndDate(D(2024, 3, 12));
    // The end is set before the start; the value, 5 March, lies outside the range 10 to 12 and is
    // not moved by it.
    Cal->SetStartDate(D(2024, 3, 10));
    ASSERT_EQ(Text(Cal->DateTime()), "2024-03-05 00:00");
    Cal->SetFocus();
    KeyMessages(Cal, VK_NEXT);
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-05 00:00") << "a range of days does not page";
    // Right moves from the range's start, the 10th, to the 11th. The range closes to that single
    // day, and the value follows it.
    KeyMessages(Cal, VK_RIGHT);
    EXPECT_EQ(Text(Cal->DateTime()), "2024-03-11 00:00");
    EXPECT_EQ(Cal->StartDate(), D(2024, 3, 11));
    EXPECT_EQ(Cal->EndDate(), D(2024, 3, 11));
    // Shift with Right widens the range by moving its end one day on.
    KeyMessages(Cal, VK_RIGHT, {ssShift});
    EXPECT_EQ(Cal->StartDate(), D(2024, 3, 11));
    EXPECT_EQ(Cal->EndDate(), D(2024, 3, 12));
}

TEST_F(MonthCalendar, RangeSelectionNeverExceedsMaxSelectCount) {
    Cal->SetOptions({mdoMultiSelect});
    Cal->SetMaxSelectCount(7);
    Cal->SetDateTime(D(2024, 3, 4));
    ClickMessages(Cal, PointOf(dchDate, D(2024, 3, 4)));
    ClickMessages(Cal, PointOf(dchDate, D(2024, 3, 20)), mbLeft, {ssShift});
    EXPECT_EQ(Cal->StartDate(), D(2024, 3, 4));
    // Seven days at most: from the 4th the end can reach the 10th (4 + 6), not the clicked 20th.
    EXPECT_EQ(Cal->EndDate(), D(2024, 3, 10));
}

TEST_F(MonthCalendar, BoldDaysComeFromTheEventForEveryVisibleMonthAndTheFirstWeekdayIsChosen) {
    // Twice the minimum width makes room for two months side by side.
    Cal->SetBounds(0, 0, 2 * Cal->MinimumSize().cx, Cal->MinimumSize().cy);
    Cal->SetDateTime(D(2024, 3, 10));
    std::set<int> BoldMonths;
    // The handler accepts one weekday as bold and records which month asked for it.
    Cal->OnCalcBoldDay = [&](TObject*, TDateTime Day, int Month, int, int, bool& Accept) {
        Accept = DayOfWeek(Day) == 1;
        if (Accept) BoldMonths.insert(Month);
    };
    // Painting the calendar is what raises OnCalcBoldDay, once for each visible month.
    auto Shot = GrabControl(Cal);
    EXPECT_EQ(Cal->VisibleMonthCount(), 2);
    EXPECT_EQ(BoldMonths, (std::set<int>{3, 4}));
    Cal->SetFirstDayOfWeek(dadowSunday);
    EXPECT_EQ(Cal->FirstWeekday(), 1);
    Cal->SetFirstDayOfWeek(dadowLocaleDefault);
    EXPECT_EQ(Cal->FirstWeekday(), 2); // the locale's Monday
    // The next arrow moves both months on by one, to April and May.
    ClickMessages(Cal, PointOf(dchNextButton));
    BoldMonths.clear();
    Shot = GrabControl(Cal);
    EXPECT_EQ(BoldMonths, (std::set<int>{4, 5}));
    // A calendar still being loaded does not ask.
    Cal->SetComponentState(TComponentState{csLoading});
    BoldMonths.clear();
    GrabControl(Cal);
    EXPECT_TRUE(BoldMonths.empty());
    Cal->SetComponentState({});
    // The selected day is drawn in the title colours.
    TTempFolder Folder;
    GrabToPng(Shot.get(), Folder, "month-calendar.png");
    // HitTest at the selected day's first point gives the cell's date, and its first point is then
    // the pixel compared with the title colour.
    const TdaCalHitInfo Sel = Cal->HitTest(PointOf(dchDate, std::trunc(Cal->DateTime())).X,
                                           PointOf(dchDate, std::trunc(Cal->DateTime())).Y);
    const TPoint P = PointOf(dchDate, Sel.Date);
    EXPECT_EQ(PixelOf(*Shot, P.X, P.Y), ColorToRGB(clActiveCaption));
}

TEST_F(MonthCalendar, ARightToLeftCalendarRunsItsDaysAndArrowsFromTheRight) {
    // The minimum size shows a single month.
    Cal->SetBounds(0, 0, Cal->MinimumSize().cx, Cal->MinimumSize().cy);
    Cal->SetFirstDayOfWeek(dadowMonday);
    Cal->SetDateTime(D(2024, 3, 13)); // a Wednesday
    const TPoint LeftToRight = PointOf(dchDate, D(2024, 3, 13));
    const TPoint MondayLeftToRight = PointOf(dchDate, D(2024, 3, 11));
    // The calendar is expected to take the form's right-to-left mode, as the assertion below
    // checks.
    Form->SetBiDiMode(bdRightToLeft);
    ASSERT_TRUE(Cal->UseRightToLeftAlignment());
    // The same day lies mirrored across the calendar; the earlier arrow is on the right.
    const TPoint Mirrored{Cal->ClientWidth() - 1 - LeftToRight.X, LeftToRight.Y};
    EXPECT_EQ(Cal->HitTest(Mirrored.X, Mirrored.Y).Date, D(2024, 3, 13));
    EXPECT_GT(PointOf(dchPrevButton).X, Cal->ClientWidth() / 2);
    EXPECT_LT(PointOf(dchNextButton).X, Cal->ClientWidth() / 2);
    // Monday, the week's first day, lies right of Wednesday.
    EXPECT_GT(PointOf(dchDate, D(2024, 3, 11)).X, Mirrored.X);
    // In the left-to-right layout taken earlier, Monday lay left of Wednesday.
    EXPECT_LT(MondayLeftToRight.X, LeftToRight.X);
    // The selected day is painted where the hit test finds it.
    auto Shot = GrabControl(Cal);
    TTempFolder Folder;
    GrabToPng(Shot.get(), Folder, "month-calendar-rtl.png");
    EXPECT_EQ(PixelOf(*Shot, Mirrored.X, Mirrored.Y), ColorToRGB(clActiveCaption));
    // The unmirrored point must not show the selection colour, so the day is painted only on the
    // mirrored side.
    EXPECT_NE(PixelOf(*Shot, LeftToRight.X, LeftToRight.Y), ColorToRGB(clActiveCaption));
    // Left goes on to the next day, Right back to the one before.
    KeyMessages(Cal, VK_LEFT);
    EXPECT_EQ(Text(Cal->DateTime()).substr(0, 10), "2024-03-14");
    KeyMessages(Cal, VK_RIGHT);
    KeyMessages(Cal, VK_RIGHT);
    EXPECT_EQ(Text(Cal->DateTime()).substr(0, 10), "2024-03-12");
}
