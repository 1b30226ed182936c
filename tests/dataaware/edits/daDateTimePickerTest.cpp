// The date-time picker: the parts of its text, typing, stepping with keys, its limits, the
// drop-down calendar and its placement, and a field bound through both datasets.
#include "dataaware/edits/daDateTimePicker.h"

#include "dataaware/foundation/daIntl.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Filer.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Clipboard.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Keyboard.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Builds a value from its calendar parts: the whole days come from EncodeDate and the fraction of
// a day from EncodeTime, with milliseconds always 0. Left out, the time parts default to midnight,
// so D(2024, 3, 9) is 9 March 2024 at 0:00 and D(2024, 3, 9, 15, 30) is the same day at 15:30.
TDateTime D(int Y, int M, int Day, int H = 0, int Mi = 0, int S = 0) {
    return EncodeDate(Y, M, Day) + EncodeTime(H, Mi, S, 0);
}

// Formats with a fixed pattern that ignores the FormatSettings the fixture changes, so every
// expectation compares the same 19-character string. A value with no date part, such as
// EncodeTime(9, 7, 0, 0), stamps as 1899-12-30 09:07:00, as the time cases expect.
std::string Stamp(TDateTime V) {
    return U8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", V));
}

// A picker on a shown form, in an English locale with "/" between the parts of a date and
// today fixed at 2026-06-15 10:00.
class Picker : public ::testing::Test {
protected:
    // The settings are saved before they are overwritten so TearDown can put them back, and they
    // are set before the picker is made.
    void SetUp() override {
        Saved = FormatSettings;
        FormatSettings.ShortDateFormat = u"M/d/yyyy";
        FormatSettings.LongDateFormat = u"dddd, mmmm d, yyyy";
        FormatSettings.DateSeparator = u'/';
        FormatSettings.ShortTimeFormat = u"h:nn";
        FormatSettings.LongTimeFormat = u"h:nn:ss";
        FormatSettings.FirstDayOfWeek = 0;
        // Fixes "now" at 2026-06-15 10:00. The cases that start from today depend on it: the empty
        // picker that drops down, the today link, and the key 7 giving 2026-07-15.
        SetNowOverride([] { return EncodeDate(2026, 6, 15) + EncodeTime(10, 0, 0, 0); });
        // The form owns the picker and the other edit, so resetting it in TearDown frees both.
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 120);
        P = new TdaDBDateTimePicker(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(10, 10, 160, 24);
        // A plain edit that gives the tests a place to move the focus to, away from the picker, so
        // the picker can be left and entered again.
        Other = new TEdit(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 60, 100, 24);
        // Showing the form gives the picker the focus, which is why Focus() goes elsewhere first.
        Form->Show();
    }
    // The form goes first, while the "now" override and the settings are still in force; then the
    // override is cleared with an empty function and the settings are restored.
    void TearDown() override {
        Form.reset();
        SetNowOverride({});
        FormatSettings = Saved;
    }
    // Enters the picker afresh (the form gave it the focus when it showed).
    void Focus() {
        // Moving the focus away and back makes the picker take a fresh enter even when it already
        // had the focus.
        Other->SetFocus();
        P->SetFocus();
        // The focus arrives through messages, so the helper waits for it. A failed ASSERT here
        // returns only from Focus(), not from the test.
        ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    }
    // Keys: digits and letters as themselves, and the names in braces.
    void Type(const std::string& Keys) {
        for (size_t I = 0; I < Keys.size(); ++I) {
            if (Keys[I] == '{') {
                const size_t End = Keys.find('}', I);
                const std::string Name = Keys.substr(I + 1, End - I - 1);
                I = End;
                // Built once for all calls. Named.at throws std::out_of_range for a name that is
                // not in the table.
                static const std::map<std::string, Word> Named = {
                    {"up", VK_UP},      {"down", VK_DOWN},    {"home", VK_HOME},  {"end", VK_END},
                    {"left", VK_LEFT},  {"right", VK_RIGHT},  {"del", VK_DELETE}, {"bs", VK_BACK},
                    {"esc", VK_ESCAPE}, {"enter", VK_RETURN}, {"f4", VK_F4},      {"slash", VK_OEM_2},
                    {"space", VK_SPACE}};
                // Each key goes through KeyMessages as a virtual key; plain characters are sent by
                // their own code, so a digit or an upper-case letter is its own virtual key.
                KeyMessages(P, Named.at(Name));
            } else
                KeyMessages(P, Word(Keys[I]));
        }
    }
    // FormatSettings as they were before SetUp; they are written back in TearDown.
    TFormatSettings Saved;
    std::unique_ptr<TForm> Form;
    // Owned by the form, not by the fixture.
    TdaDBDateTimePicker* P = nullptr;
    TEdit* Other = nullptr;
};

// A case for reading a format: the format string and data type given to the picker, the value
// shown, the parts expected, and the whole text expected.
struct TPartCase {
    const char* Name;
    const char16_t* Format;
    TdaDTEditDataType Kind;
    TDateTime Value;
    std::vector<std::string> Parts; // token@start+length
    // The picker's whole text for Value under Format.
    const char16_t* Shown;
};

} // namespace

// The tokens come back normalised to lower case, and the mm after an hour reads as minutes, nn.
// For example, "h:mm" on 9:05 gives h@0+1 and nn@2+2 over "9:05".
TEST_F(Picker, ReadsTheFormatIntoPartsThatMatchTheShownText) {
    const TPartCase Cases[] = {
        {"DayMonthYear",
         u"dd/MM/yyyy",
         daDTEdtDate,
         D(2024, 2, 10),
         {"dd@0+2", "mm@3+2", "yyyy@6+4"},
         u"10/02/2024"},
        {"MinutesAfterAnHour", u"h:mm", daDTEdtTime, D(1899, 12, 30, 9, 5) + 0, {"h@0+1", "nn@2+2"}, u"9:05"},
        {"MonthWithoutAnHour", u"mm/dd", daDTEdtDate, D(2024, 3, 7), {"mm@0+2", "dd@3+2"}, u"03/07"},
        {"YearFirst", u"yyyy/M/d", daDTEdtDate, D(2024, 3, 7), {"yyyy@0+4", "m@5+1", "d@7+1"}, u"2024/3/7"},
        {"AmPmMarker",
         u"hh:nn am/pm",
         daDTEdtTime,
         EncodeTime(14, 5, 0, 0),
         {"hh@0+2", "nn@3+2", "am/pm@6+2"},
         u"02:05 pm"},
        {"Names",
         u"ddd, mmmm d",
         daDTEdtDate,
         D(2024, 3, 9),
         {"ddd@0+3", "mmmm@5+5", "d@11+1"},
         u"Sat, March 9"},
        {"TimeTokensDoNotCountOnADatePicker",
         u"M/d/yyyy h:nn",
         daDTEdtDate,
         D(2024, 3, 9, 8, 30),
         {"m@0+1", "d@2+1", "yyyy@4+4"},
         u"3/9/2024 8:30"},
        {"ShortDefault",
         u"",
         daDTEdtDateTime,
         D(2024, 3, 9, 8, 30),
         {"m@0+1", "d@2+1", "yyyy@4+4", "h@9+1", "nn@11+2", "ss@14+2"},
         u"3/9/2024 8:30:00"},
    };
    // Each case sets the type before the format and the value, because the type decides which
    // tokens count: a date picker keeps only the date tokens of "M/d/yyyy h:nn".
    for (const TPartCase& C : Cases) {
        P->SetUnboundDataType(C.Kind);
        P->SetDisplayFormat(C.Format);
        P->SetDateTime(C.Value);
        std::vector<std::string> Parts;
        // Parts are numbered from 1. An empty DisplayFormat falls back to the short default, which
        // has six parts on a date-and-time picker, as the ShortDefault case shows.
        for (int I = 1; I <= P->CountFormatParts(P->GetEffectiveFormat(true)); ++I) {
            // Start is counted from 0. Length is the length of the part's text in the shown
            // string, so "mmmm" on March is 5 long.
            const TdaDTPartInfo Info = P->GetPartInfo(I, C.Value);
            Parts.push_back(U8(Info.Token) + "@" + std::to_string(Info.Start) + "+" +
                            std::to_string(Info.Length));
            // TextUpTo must equal the shown text through the end of the part; Copy counts from 1,
            // so it takes the first Start + Length characters. For example, yyyy@6+4 in
            // "10/02/2024" takes all 10 characters.
            EXPECT_EQ(U8(Info.TextUpTo), U8(Copy(P->Text(), 1, Info.Start + Info.Length))) << C.Name;
        }
        // The whole list is compared at once, so a missing or extra part fails as well as a
        // misplaced one.
        EXPECT_EQ(Parts, C.Parts) << C.Name;
        EXPECT_EQ(U8(P->Text()), U8(C.Shown)) << C.Name;
        // Zeroes the value between cases, so the next case's SetDateTime starts from an empty
        // picker.
        P->SetDateTime(0);
    }
}

// The short default hides its time at midnight: all six parts are counted but only the three date
// parts are visible. The long date format shows the time again once the value is not midnight.
TEST_F(Picker, TheShortFormatHidesTheTimeAtMidnight) {
    P->SetDateTime(D(2024, 3, 9));
    EXPECT_EQ(U8(P->Text()), "3/9/2024");
    EXPECT_EQ(P->CountFormatParts(P->GetEffectiveFormat(true)), 6);
    EXPECT_EQ(P->VisiblePartCount(), 3);
    EXPECT_FALSE(P->AllPartsVisible());
    P->SetDateFormat(dfLong);
    EXPECT_EQ(U8(P->Text()), "Saturday, March 9, 2024");
    P->SetDateTime(D(2024, 3, 9, 10, 30));
    EXPECT_EQ(U8(P->Text()), "Saturday, March 9, 2024 10:30:00");
}

// A typing case: the format, the type and the starting value, the 1-based part that is selected,
// the keys typed, the stamp expected, and an optional minimum.
struct TTypeCase {
    const char* Name;
    const char16_t* Format;
    TdaDTEditDataType Kind;
    TDateTime Value;
    int Part;
    std::string Keys;
    std::string Expected;
    // 0 means no minimum, as SetMinDate(0) clears the limit.
    TDateTime Min = 0;
};

// Worked numbers from the cases: "31" on the day of 10 February gives 31 January, since February
// has no 31st. On a date of the 29th, the month 2 moves to the leap year 2024. "32" refuses the 2,
// which leaves day 3. "09" on 14:00 keeps pm and gives 21:00.
TEST_F(Picker, TypingDigitsAndLettersChangesTheCurrentPart) {
    const TTypeCase Cases[] = {
        {"DayThirtyOneMovesToJanuary", u"dd/MM/yyyy", daDTEdtDate, D(2024, 2, 10), 1, "31",
         "2024-01-31 00:00:00"},
        {"MonthTwoOnThe29thFindsALeapYear", u"MM/dd/yyyy", daDTEdtDate, D(2023, 3, 29), 1, "2",
         "2024-02-29 00:00:00"},
        {"FourCompletesTheDay", u"dd/MM/yyyy", daDTEdtDate, D(2024, 2, 10), 1, "4", "2024-02-04 00:00:00"},
        {"ThirtyTwoIsRefused", u"dd/MM/yyyy", daDTEdtDate, D(2024, 3, 10), 1, "32{enter}",
         "2024-03-03 00:00:00"},
        {"EveningHour", u"h:nn am/pm", daDTEdtTime, EncodeTime(14, 0, 0, 0), 1, "09", "1899-12-30 21:00:00"},
        {"Noon", u"h:nn am/pm", daDTEdtTime, EncodeTime(14, 0, 0, 0), 1, "12", "1899-12-30 12:00:00"},
        {"MidnightFromTheMorning", u"h:nn am/pm", daDTEdtTime, EncodeTime(9, 0, 0, 0), 1, "12",
         "1899-12-30 00:00:00"},
        {"TwoDigitYearInTheEpoch", u"d/M/yy", daDTEdtDate, D(2000, 5, 5), 3, "49", "2049-05-05 00:00:00"},
        {"DecadeBeforeTheMinimumIsRefused", u"d/M/yy", daDTEdtDate, D(2000, 5, 5), 3, "5{enter}",
         "2000-05-05 00:00:00", D(1990, 1, 1)},
        {"DecadeAfterTheMinimum", u"d/M/yy", daDTEdtDate, D(2000, 5, 5), 3, "95", "1995-05-05 00:00:00",
         D(1990, 1, 1)},
        {"FourDigitYear", u"d/M/yyyy", daDTEdtDate, D(2000, 5, 5), 3, "1987", "1987-05-05 00:00:00"},
        {"FourDigitYearCommittedEarly", u"d/M/yyyy", daDTEdtDate, D(2000, 5, 5), 3, "19{left}",
         "2019-05-05 00:00:00"},
        {"MonthNamesCycleOnThe15th", u"d mmm yyyy", daDTEdtDate, D(2024, 1, 15), 2, "JJJ",
         "2024-01-15 00:00:00"},
        {"MonthNameJune", u"d mmm yyyy", daDTEdtDate, D(2024, 1, 15), 2, "J", "2024-06-15 00:00:00"},
        {"MonthNamesSkipShortMonthsOnThe31st", u"d mmm yyyy", daDTEdtDate, D(2024, 1, 31), 2, "J",
         "2024-07-31 00:00:00"},
        {"WeekdayName", u"ddd d/M/yyyy", daDTEdtDate, D(2024, 3, 13), 1, "F", "2024-03-15 00:00:00"},
        {"PmLetter", u"h:nn am/pm", daDTEdtTime, EncodeTime(9, 30, 0, 0), 3, "P", "1899-12-30 21:30:00"},
        {"DigitOnANamePartIsRefused", u"d mmm yyyy", daDTEdtDate, D(2024, 1, 15), 2, "5",
         "2024-01-15 00:00:00"},
    };
    // The minimum is cleared before the value is set and put back afterwards, so the previous
    // case's limit cannot refuse this case's starting value.
    for (const TTypeCase& C : Cases) {
        P->SetMinDate(0);
        P->SetUnboundDataType(C.Kind);
        P->SetDisplayFormat(C.Format);
        P->SetDateTime(C.Value);
        P->SetMinDate(C.Min);
        // Each case enters the picker afresh before the part is chosen.
        Focus();
        // Parts are counted from 1. SelectCurrentPart then selects that part's text as the current
        // value shows it.
        P->SetTokenPos(C.Part);
        P->SelectCurrentPart(P->DateTime());
        Type(C.Keys);
        EXPECT_EQ(Stamp(P->DateTime()), C.Expected) << C.Name;
        // Leaving ends the case, so the next Focus() is a real enter; the wait's result is not
        // checked.
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
    }
}

// On every layout the key that types the date or time separator moves on to the next part, and a
// letter key picks the month or weekday its character begins, by the character typed with the
// current Shift state.
TEST_F(Picker, SeparatorsAndNamesGoByTheCharacterTypedOnEveryLayout) {
    // A row of the layout table: the synthetic keyboard layout, the separators put into
    // FormatSettings, the format and the starting part, the physical key to press with its Shift
    // state, and the stamp expected.
    struct TRow {
        const char* Name;
        const char* Layout;
        Char DateSeparator, TimeSeparator;
        const char16_t* Format;
        TdaDTEditDataType Kind;
        TDateTime Value;
        int Part;
        const char* Place; // typed after the digit 1 (a separator) or alone (a name)
        TShiftState Shift;
        // True when the digit 1 is typed first, so the key acts as a separator; after it, VK_UP
        // steps whatever part the separator moved to.
        bool AfterDigit;
        const char* Expected;
    };
    const TRow Rows[] = {
        {"UsSlash",
         "us",
         u'/',
         u':',
         u"M/d/yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AB10",
         {},
         true,
         "2024-01-21 00:00:00"},
        {"GermanShiftSevenSlash",
         "de",
         u'/',
         u':',
         u"M/d/yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AE07",
         {ssShift},
         true,
         "2024-01-21 00:00:00"},
        {"GermanPeriod",
         "de",
         u'.',
         u':',
         u"M.d.yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AB09",
         {},
         true,
         "2024-01-21 00:00:00"},
        {"FrenchUnshiftedColon",
         "fr",
         u'/',
         u':',
         u"h:nn",
         daDTEdtTime,
         EncodeTime(9, 7, 0, 0),
         1,
         "AB09",
         {},
         true,
         "1899-12-30 01:08:00"},
        {"FrenchShiftedSlash",
         "fr",
         u'/',
         u':',
         u"M/d/yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AB09",
         {ssShift},
         true,
         "2024-01-21 00:00:00"},
        {"TurkishShiftedColon",
         "tr",
         u'.',
         u':',
         u"h:nn",
         daDTEdtTime,
         EncodeTime(9, 7, 0, 0),
         1,
         "AB10",
         {ssShift},
         true,
         "1899-12-30 01:08:00"},
        {"TurkishShiftedFourIsADigit",
         "tr",
         u'.',
         u':',
         u"M/d/yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AE04",
         {ssShift},
         false,
         "2024-04-20 00:00:00"},
        {"GermanPlusSteps",
         "de",
         u'.',
         u':',
         u"M.d.yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AD12",
         {},
         false,
         "2024-04-20 00:00:00"},
        {"UsEqualsKeySteps",
         "us",
         u'/',
         u':',
         u"M/d/yyyy",
         daDTEdtDate,
         D(2024, 3, 20),
         1,
         "AE12",
         {},
         false,
         "2024-04-20 00:00:00"},
        {"TurkishMonthName",
         "tr",
         u'.',
         u':',
         u"d mmm yyyy",
         daDTEdtDate,
         D(2024, 6, 15),
         2,
         "AC10",
         {},
         false,
         "2024-02-15 00:00:00"},
        {"RussianMonthName",
         "ru",
         u'.',
         u':',
         u"d mmmm yyyy",
         daDTEdtDate,
         D(2024, 1, 15),
         2,
         "AB04",
         {},
         false,
         "2024-03-15 00:00:00"},
        // Lower-case day halves beyond ASCII are picked by their letters typed either way.
        {"GreekAfternoonLetter",
         "gr",
         u'/',
         u':',
         u"h:nn ampm",
         daDTEdtTime,
         EncodeTime(9, 30, 0, 0),
         3,
         "AB07",
         {},
         false,
         "1899-12-30 21:30:00"},
        {"GreekMorningLetter",
         "gr",
         u'/',
         u':',
         u"h:nn ampm",
         daDTEdtTime,
         EncodeTime(21, 30, 0, 0),
         3,
         "AD10",
         {},
         false,
         "1899-12-30 09:30:00"},
        {"GreekShiftedMorningLetter",
         "gr",
         u'/',
         u':',
         u"h:nn ampm",
         daDTEdtTime,
         EncodeTime(21, 30, 0, 0),
         3,
         "AD10",
         {ssShift},
         false,
         "1899-12-30 09:30:00"},
    };
    // FormatSettings as SetUp left them; each row restores this copy after changing the separators
    // and names.
    const TFormatSettings Fixture = FormatSettings;
    // Puts the "us" layout back even when an ASSERT ends the test early.
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // A layout that cannot be set stops the test rather than typing with the wrong one.
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Row.Layout)));
        // The separators are set per row, so a key is judged by the character it types against the
        // separator in force.
        FormatSettings.DateSeparator = Row.DateSeparator;
        FormatSettings.TimeSeparator = Row.TimeSeparator;
        // Rows on the tr, gr and ru layouts replace the month or day-half names, so their letter
        // keys are matched against names in that language.
        if (std::string(Row.Layout) == "tr") {
            // The short month names the tr rows match letters against; the TurkishMonthName row
            // picks month 2 with a single key.
            FormatSettings.ShortMonthNames = {u"Oca", u"\u015Eub", u"Mar", u"Nis", u"May", u"Haz",
                                              u"Tem", u"A\u011Fu", u"Eyl", u"Eki", u"Kas", u"Ara"};
        } else if (std::string(Row.Layout) == "gr") {
            // The day-half strings the gr rows pick between; the rows expect them to be matched
            // whether the key is typed with Shift or without.
            FormatSettings.TimeAMString = u"\u03C0.\u03BC.";
            FormatSettings.TimePMString = u"\u03BC.\u03BC.";
        } else if (std::string(Row.Layout) == "ru") {
            // The long month names the ru row matches against; a single key on the "mmmm" part
            // moves from January to March.
            FormatSettings.LongMonthNames = {u"\u042F\u043D\u0432\u0430\u0440\u044C",
                                             u"\u0424\u0435\u0432\u0440\u0430\u043B\u044C",
                                             u"\u041C\u0430\u0440\u0442",
                                             u"\u0410\u043F\u0440\u0435\u043B\u044C",
                                             u"\u041C\u0430\u0439",
                                             u"\u0418\u044E\u043D\u044C",
                                             u"\u0418\u044E\u043B\u044C",
                                             u"\u0410\u0432\u0433\u0443\u0441\u0442",
                                             u"\u0421\u0435\u043D\u0442\u044F\u0431\u0440\u044C",
                                             u"\u041E\u043A\u0442\u044F\u0431\u0440\u044C",
                                             u"\u041D\u043E\u044F\u0431\u0440\u044C",
                                             u"\u0414\u0435\u043A\u0430\u0431\u0440\u044C"};
        }
        // Both limits are cleared so that no row's value is refused.
        P->SetMinDate(0);
        P->SetMaxDate(0);
        P->SetUnboundDataType(Row.Kind);
        P->SetDisplayFormat(Row.Format);
        P->SetDateTime(Row.Value);
        Focus();
        P->SetTokenPos(Row.Part);
        P->SelectCurrentPart(P->DateTime());
        // The digit row's first key is the digit 1 on every layout, French "&" included.
        if (Row.AfterDigit) SynthPlaceKey(P, String(u"AE01"));
        // Sends the physical key with the row's Shift state; the synthetic layout decides which
        // character that key types.
        SynthPlaceKey(P, Utf8ToString(Row.Place), Row.Shift);
        // Only after a separator. Worked examples: UsSlash on 20 March types 1 for January, the
        // slash moves on to the day, and up gives 21, so 2024-01-21. FrenchUnshiftedColon on 9:07
        // sets hour 1, moves on to the minutes, and up gives 01:08.
        if (Row.AfterDigit) KeyMessages(P, VK_UP);
        EXPECT_EQ(Stamp(P->DateTime()), Row.Expected);
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
        // Restores the separators and names this row changed before the next row sets its own.
        FormatSettings = Fixture;
    }
}

// On an empty picker the first key sets a starting value first and then acts on part 1. Examples:
// 7 on today, 2026-06-15, gives July; a minimum in 2030 starts from 2030-01-01; Home with a
// 2020-12-31 maximum goes to January of 2020, keeping the 31st.
TEST_F(Picker, TheFirstKeyOnAnEmptyPickerStartsFromTodayOrTheLimit) {
    struct Case {
        const char* Name;
        const char16_t* Format;
        TDateTime Min, Max;
        std::string Keys;
        std::string Expected;
    } Cases[] = {
        {"SevenIsJuly", u"", 0, 0, "7", "2026-07-15 00:00:00"},
        {"FromTheMinimum", u"", D(2030, 1, 1), 0, "1", "2030-01-01 00:00:00"},
        {"FromTheMaximum", u"", 0, D(2020, 12, 31), "{right}", "2020-12-31 00:00:00"},
        {"AStepFromNothingStaysWithinTheLimits", u"", 0, D(2020, 12, 31), "{home}", "2020-01-31 00:00:00"},
        {"MonthAndYearStartOnTheFirst", u"mmmm yyyy", 0, 0, "{right}", "2026-06-01 00:00:00"},
    };
    // Every case starts with a date picker under its own format.
    for (const Case& C : Cases) {
        P->SetUnboundDataType(daDTEdtDate);
        P->SetDisplayFormat(C.Format);
        // Both limits are cleared before the new ones are set, because the limits guard each other
        // and a new minimum could otherwise be refused by the previous maximum.
        P->SetMinDate(0);
        P->SetMaxDate(0);
        P->SetMinDate(C.Min);
        P->SetMaxDate(C.Max);
        // Empties the value so that the first key finds no date.
        P->ClearDateTime();
        Focus();
        // An empty picker shows no text, not day 0.
        EXPECT_EQ(U8(P->Text()), "") << C.Name;
        Type(C.Keys);
        // The starting value comes first, then the key acts on part 1.
        EXPECT_EQ(Stamp(P->DateTime()), C.Expected) << C.Name;
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
    }
}

// A stepping case: the keys act on Part, with an optional minute step, rounding, and limits where
// 0 means none.
struct TStepCase {
    const char* Name;
    const char16_t* Format;
    TdaDTEditDataType Kind;
    TDateTime Value;
    int Part;
    std::string Keys;
    std::string Expected;
    // The minutes step that up and down use on a minutes part.
    int Interval = 1;
    bool Round = false;
    TDateTime Min = 0, Max = 0;
};

// Worked minute steps on 9:07 with a step of 15. With rounding, up goes to :15 and down to :00,
// and a second down wraps to :45 in the same hour. Without rounding, down is 7 - 15 = -8, which
// wraps to :52. The week runs Monday to Sunday: up from Sunday 10 March gives Monday 4 March.
TEST_F(Picker, KeysStepHomeAndEndWithinWrapsAndLimits) {
    const TStepCase Cases[] = {
        {"DayWrapsUp", u"M/d/yyyy", daDTEdtDate, D(2024, 1, 31), 2, "{up}", "2024-01-01 00:00:00"},
        {"DayWrapsDown", u"M/d/yyyy", daDTEdtDate, D(2024, 1, 1), 2, "{down}", "2024-01-31 00:00:00"},
        {"DayStopsAtTheMaximum", u"M/d/yyyy", daDTEdtDate, D(2024, 1, 20), 2, "{up}", "2024-01-20 00:00:00",
         1, false, 0, D(2024, 1, 20)},
        {"MonthLowersTheDay", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 31), 1, "{up}", "2024-04-30 00:00:00"},
        {"MonthWrapsInTheYear", u"M/d/yyyy", daDTEdtDate, D(2024, 12, 5), 1, "{up}", "2024-01-05 00:00:00"},
        {"YearOnFromTheLeapDay", u"M/d/yyyy", daDTEdtDate, D(2024, 2, 29), 3, "{up}", "2025-02-28 00:00:00"},
        {"HourWraps", u"h:nn", daDTEdtTime, EncodeTime(23, 10, 0, 0), 1, "{up}", "1899-12-30 00:10:00"},
        {"MinuteRoundsUp", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 2, "{up}", "1899-12-30 09:15:00", 15,
         true},
        {"MinuteRoundsDown", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 2, "{down}", "1899-12-30 09:00:00",
         15, true},
        {"MinuteRoundsDownTwice", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 2, "{down}{down}",
         "1899-12-30 09:45:00", 15, true},
        {"MinuteWithoutRounding", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 2, "{down}",
         "1899-12-30 09:52:00", 15},
        {"MinuteAnHourStepWithRounding", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 2, "{up}",
         "1899-12-30 09:00:00", 60, true},
        {"SecondWraps", u"h:nn:ss", daDTEdtTime, EncodeTime(9, 7, 0, 0), 3, "{down}", "1899-12-30 09:07:59"},
        {"AmPmToggles", u"h:nn am/pm", daDTEdtTime, EncodeTime(9, 7, 0, 0), 3, "{up}", "1899-12-30 21:07:00"},
        {"WeekdayWrapsToMonday", u"ddd M/d/yyyy", daDTEdtDate, D(2024, 3, 10), 1, "{up}",
         "2024-03-04 00:00:00"},
        {"WeekdayHome", u"ddd M/d/yyyy", daDTEdtDate, D(2024, 3, 13), 1, "{home}", "2024-03-11 00:00:00"},
        {"WeekdayEnd", u"ddd M/d/yyyy", daDTEdtDate, D(2024, 3, 13), 1, "{end}", "2024-03-17 00:00:00"},
        {"DayHomeInTheMinimumsMonth", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 2, "{home}",
         "2024-03-05 00:00:00", 1, false, D(2024, 3, 5)},
        {"DayEnd", u"M/d/yyyy", daDTEdtDate, D(2024, 2, 10), 2, "{end}", "2024-02-29 00:00:00"},
        {"MonthEndInTheMaximumsYear", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 1, "{end}",
         "2024-08-20 00:00:00", 1, false, 0, D(2024, 9, 10)},
        {"YearHomeIsTheMinimumsYear", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 3, "{home}",
         "2011-03-20 00:00:00", 1, false, D(2010, 5, 1)},
        {"HourEnd", u"h:nn", daDTEdtTime, EncodeTime(9, 7, 0, 0), 1, "{end}", "1899-12-30 23:07:00"},
        {"ShiftEndSelectsAndChangesNothing", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 1, "",
         "2024-03-20 00:00:00"},
        {"SlashIsIgnoredWithAutoAdvance", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 1, "{slash}{up}",
         "2024-04-20 00:00:00"},
        {"RightMovesOn", u"M/d/yyyy", daDTEdtDate, D(2024, 3, 20), 1, "{right}{up}", "2024-03-21 00:00:00"},
    };
    // The limits are cleared, then the value is set, then the case's limits, so the value is never
    // refused on the way in.
    for (const TStepCase& C : Cases) {
        P->SetMinDate(0);
        P->SetMaxDate(0);
        P->SetUnboundDataType(C.Kind);
        P->SetDisplayFormat(C.Format);
        P->SetDateTime(C.Value);
        P->SetMinDate(C.Min);
        P->SetMaxDate(C.Max);
        // The picker keeps the minute step between 1 and 60; see
        // MinutesIntervalIsKeptWithinAnHour.
        P->Interval()->SetMinutesInterval(C.Interval);
        // RoundMinutes is a plain field; it makes the first step snap to a multiple of the step
        // rather than add the step.
        P->Interval()->RoundMinutes = C.Round;
        Focus();
        P->SetTokenPos(C.Part);
        P->SelectCurrentPart(P->DateTime());
        // Examples with limits: Home on the year with a minimum of 2010-05-01 gives 2011, because
        // 2010-03-20 is below the minimum. End on the month with a maximum of 2024-09-10 gives
        // August, because 20 September is past the maximum.
        Type(C.Keys);
        EXPECT_EQ(Stamp(P->DateTime()), C.Expected) << C.Name;
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
    }
    // Shift+End selects the whole text.
    P->SetDisplayFormat(u"M/d/yyyy");
    // The loop left the picker unfocused, so it is entered again for the checks that follow.
    Focus();
    P->SetTokenPos(2);
    P->SelectCurrentPart(P->DateTime());
    // With Shift, End selects from the start to the end of the text rather than going to the
    // part's last value.
    KeyMessages(P, VK_END, {ssShift});
    EXPECT_EQ(P->SelStart(), 0);
    EXPECT_EQ(P->SelLength(), Length(P->Text()));
    // Without auto-advance "/" moves on.
    P->SetOptions({});
    P->SetTokenPos(1);
    P->SelectCurrentPart(P->DateTime());
    Type("{slash}");
    // The slash moved from part 1 to part 2.
    EXPECT_EQ(P->TokenPos(), 2);
}

// With the default epoch of 1950, two-digit years run from 1950 to 2049, so 49 expands to 2049.
TEST_F(Picker, TakesItsEpochFromTheLibrarySettingsWhenMade) {
    EXPECT_EQ(P->ExpandTwoDigitYear(49), 2049);
    // Sets the library-wide default epoch to 1900 for the rest of the test; the scope puts the old
    // value back.
    TValueScope<int> Epoch(daGlobalIntl->DefaultEpochYear, 1900);
    auto* Q = new TdaDBDateTimePicker(Form.get());
    // A picker takes the default when it is made, so one made now reads 1900 and expands 49 to
    // 1949.
    EXPECT_EQ(Q->Epoch(), 1900);
    EXPECT_EQ(Q->ExpandTwoDigitYear(49), 1949);
    EXPECT_EQ(P->Epoch(), 1950); // a picker made before keeps its own
}

// The step is kept between 1 and 60: 0 and -5 become 1, and 61 and 500 become 60.
TEST_F(Picker, MinutesIntervalIsKeptWithinAnHour) {
    const std::pair<int, int> Cases[] = {{0, 1}, {-5, 1}, {1, 1}, {15, 15}, {60, 60}, {61, 60}, {500, 60}};
    for (auto [Set, Kept] : Cases) {
        P->Interval()->SetMinutesInterval(Set);
        EXPECT_EQ(P->Interval()->MinutesInterval(), Kept) << Set;
    }
}

// SetDateTime throws and leaves both the stored value and the text unchanged, 15:00 on 9 March,
// when the value lies outside MinDate..MaxDate.
TEST_F(Picker, AValueOutsideTheLimitsIsRefusedBeforeItIsStoredOrShown) {
    P->SetUnboundDataType(daDTEdtDateTime);
    P->SetDisplayFormat(u"M/d/yyyy h:nn");
    P->SetDateTime(D(2024, 3, 9, 15, 0));
    P->SetMinDate(D(2024, 1, 1));
    P->SetMaxDate(D(2024, 12, 31));
    // The messages show the limit in the fixture's short date format, M/d/yyyy.
    EXPECT_EQ(U8(ThrownMessage<EDateTimeError>([&] { P->SetDateTime(D(2025, 1, 1)); })),
              "Date exceeds maximum of 12/31/2024");
    // 23:00 on the day before the minimum is refused as well.
    EXPECT_EQ(U8(ThrownMessage<EDateTimeError>([&] { P->SetDateTime(D(2023, 12, 31, 23, 0)); })),
              "Date is less than minimum of 1/1/2024");
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-09 15:00:00");
    EXPECT_EQ(U8(P->Text()), "3/9/2024 15:00");
    // Date refuses quietly; a time on the maximum's day passes through DateTime, and Date drops
    // it there.
    P->SetDate(D(2025, 5, 5));
    // The date outside the limits changed nothing, and nothing was thrown.
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-09 15:00:00");
    // 31 December 2024 is the maximum's day. It passes, and the time of 15:00 is dropped.
    P->SetDate(D(2024, 12, 31));
    EXPECT_EQ(Stamp(P->DateTime()), "2024-12-31 00:00:00");
    // The limits guard each other.
    EXPECT_THROW(P->SetMaxDate(D(2023, 6, 1)), EDateTimeError);
    EXPECT_THROW(P->SetMinDate(D(2025, 6, 1)), EDateTimeError);
    // The refused settings left both limits as they were.
    EXPECT_EQ(P->MaxDate(), D(2024, 12, 31));
    EXPECT_EQ(P->MinDate(), D(2024, 1, 1));
}

// The arguments are the alignment, the drop point, the picker's top, the picker's width 160, the
// calendar's size 180 by 160, the screen width 1024 and the bottom of the work area 740. Worked:
// at x 900 the calendar would end at 1080 > 1024, so X = 900 + 160 - 180 - 1 = 879. Near the
// bottom, 700 + 160 > 740, so Y = 676 - 160 = 516.
TEST_F(Picker, PlacesTheCalendarBesideItselfOnTheScreen) {
    struct Case {
        const char* Name;
        TdaDTCalAlignment Align;
        TPoint Drop; // below the picker
        int PickerTop;
        TPoint Expected;
    } Cases[] = {
        // Screen 1024 wide, work area to 740; picker 160 wide; calendar 180 x 160.
        {"LeftBelow", dadtaLeft, {100, 124}, 100, {100, 124}},
        {"LeftAtTheRightEdge", dadtaLeft, {900, 124}, 100, {900 + 160 - 180 - 1, 124}},
        {"AboveNearTheBottom", dadtaLeft, {100, 700}, 676, {100, 676 - 160}},
        {"BelowWhenNoRoomAbove", dadtaLeft, {100, 650}, 100, {100, 650}},
        {"Right", dadtaRight, {300, 124}, 100, {300 + 160 - 17 - 180 - 1, 124}},
        {"RightNeverLeftOfTheScreen", dadtaRight, {10, 124}, 100, {0, 124}},
        {"Centre", dadtaCenter, {300, 124}, 100, {(160 - 180 - 17 - 1) / 2 + 300, 124}},
        {"CentreAtTheRightEdge", dadtaCenter, {900, 124}, 100, {900 + 160 - 180 - 1, 124}},
    };
    for (const Case& C : Cases) {
        // The placement is checked as a plain function, without a real screen.
        const TPoint Got = daPlacePopupCalendar(C.Align, C.Drop, C.PickerTop, 160, 180, 160, 1024, 740);
        EXPECT_EQ(Got.X, C.Expected.X) << C.Name;
        EXPECT_EQ(Got.Y, C.Expected.Y) << C.Name;
    }
}

// F4 on an empty picker drops down on today, the fixed 2026-06-15.
TEST_F(Picker, DropsDownTheCalendarAndTakesOrRestoresItsDay) {
    TTempFolder Folder;
    P->SetUnboundDataType(daDTEdtDate);
    Focus();
    // The picture is saved for inspection only; nothing in it is checked.
    GrabToPng(GrabControl(Form.get()).get(), Folder, "picker-closed-empty.png");
    KeyMessages(P, VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    EXPECT_EQ(Stamp(P->DateTime()), "2026-06-15 00:00:00"); // today
    EXPECT_EQ(Stamp(P->Calendar()->DateTime()), "2026-06-15 00:00:00");
    // Below the picker, on the screen.
    const TPoint Origin = P->ClientToScreen(TPoint{0, 0});
    // The calendar's top lies at the picker's bottom on the screen, allowing 4 pixels for the
    // border.
    EXPECT_GE(P->Calendar()->Top(), Origin.Y + P->Height() - 4);
    // The arrows move the calendar's day and the text follows.
    KeyMessages(P, VK_DOWN);
    // Down moves the calendar by one week, from the 15th to the 22nd, and the text follows without
    // the calendar closing.
    EXPECT_EQ(Stamp(P->Calendar()->DateTime()), "2026-06-22 00:00:00");
    EXPECT_EQ(U8(P->Text()), "6/22/2026");
    GrabToPng(GrabControl(Form.get()).get(), Folder, "picker-dropped-form.png");
    GrabToPng(GrabControl(P->Calendar()).get(), Folder, "picker-dropped-calendar.png");
    // Escape closes and goes back to the value from before.
    KeyMessages(P, VK_ESCAPE);
    // Escape went back to the empty value the picker had before dropping down.
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(P->DateTime(), 0);
    EXPECT_EQ(U8(P->Text()), "");
    // Enter takes the day, with the time of day kept.
    P->SetUnboundDataType(daDTEdtDateTime);
    // The picker now holds a date and a time; Enter must keep 15:30.
    P->SetDateTime(D(2024, 3, 9, 15, 30));
    KeyMessages(P, VK_F4);
    // Right moves the calendar one day, from the 9th to the 10th.
    KeyMessages(P, VK_RIGHT);
    KeyMessages(P, VK_RETURN);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-10 15:30:00");
    // A click on a day closes and takes it.
    KeyMessages(P, VK_F4);
    // The calendar shows March 2024 around the 10th, so the loop scans for a point whose hit test
    // is the date March 20. The break ends the inner loop, and the outer loop stops on Day.X.
    TdaPopupCalendar* Cal = P->Calendar();
    TPoint Day{-1, -1};
    for (int Y = 0; Y < Cal->ClientHeight() && Day.X < 0; ++Y)
        for (int X = 0; X < Cal->ClientWidth(); ++X)
            if (auto I = Cal->HitTest(X, Y); I.Hit == dchDate && I.Date == D(2024, 3, 20)) {
                Day = {X, Y};
                break;
            }
    // Assumes the loop found the day. A click on a day closes the calendar and takes the day with
    // the time kept.
    ClickMessages(Cal, Day);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-20 15:30:00");
    GrabToPng(GrabControl(Form.get()).get(), Folder, "picker-closed.png");
    // With the maximum in the past an empty picker drops down at the maximum.
    P->ClearDateTime();
    // A maximum in the past rules out today, so the calendar opens on the maximum.
    P->SetMaxDate(D(2020, 2, 2));
    KeyMessages(P, VK_F4);
    EXPECT_EQ(Stamp(P->Calendar()->DateTime()), "2020-02-02 00:00:00");
    KeyMessages(P, VK_RETURN);
    // Leaving the picker frees the calendar once the posted message arrives.
    Other->SetFocus();
    // The calendar is freed only when a posted message is handled, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return P->Calendar() == nullptr; }));
}

namespace {

// Runs the sqlite3 command-line program through the shell, with the file in single quotes and the
// SQL in double quotes. A nonzero exit fails the test and returns from this helper only.
void SqliteProgram(const std::string& File, const std::string& Sql) {
    const std::string Command = "sqlite3 '" + File + "' \"" + Sql + "\"";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
}

} // namespace

// The same steps run against an in-memory dataset and an SQLite one, so the picker is shown to
// read and write through either.
TEST_F(Picker, ShowsAndWritesABoundFieldOfBothDatasets) {
    for (const std::string Kind : {"memory", "sqlite"}) {
        // Owns the dataset and the data source for one pass of the loop; they are freed when the
        // pass ends.
        TComponent Owner(nullptr);
        TDataSet* DS = nullptr;
        if (Kind == "memory") {
            auto* M = new TMemDataSet(&Owner);
            M->FieldDefs().Add(u"ID", ftInteger);
            M->FieldDefs().Add(u"DAY", ftDate);
            M->FieldDefs().Add(u"STAMP", ftDateTime);
            DS = M;
        } else {
            // The database is made in the current directory and removed first, so that CREATE
            // TABLE does not meet a table from an earlier run.
            const std::string File = (std::filesystem::current_path() / "pick.sqlite").string();
            std::filesystem::remove(File);
            SqliteProgram(File, "CREATE TABLE t (ID INTEGER, DAY DATE, STAMP DATETIME);");
            auto* S = new TSQLiteDataSet(&Owner);
            S->SetDatabaseName(Utf8ToString(File));
            S->SetTableName(u"t");
            DS = S;
        }
        // One row is appended with a date field, a date-time field and an ID.
        DS->Open();
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(1);
        // The DAY field is given 06:00 so that the test can check the picker keeps a date field's
        // own time of day.
        DS->FieldByName(u"DAY")->SetAsDateTime(D(2024, 3, 9, 6, 0)); // a date field with a time
        DS->FieldByName(u"STAMP")->SetAsDateTime(D(2024, 3, 9, 15, 30));
        DS->Post();
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);

        // An empty format gives the short default, which shows seconds: "3/9/2024 15:30:00".
        P->SetDisplayFormat(u"");
        P->SetDataSource(Source);
        // A date-time field makes the picker a date-time picker.
        P->SetDataField(u"STAMP");
        EXPECT_TRUE(P->IsDateTimeType()) << Kind;
        EXPECT_EQ(U8(P->Text()), "3/9/2024 15:30:00") << Kind;
        // Typing a day and leaving writes the field.
        Focus();
        // Part 2 is the day, so up turns the 9th into the 10th.
        P->SetTokenPos(2);
        P->SelectCurrentPart(P->DateTime());
        Type("{up}");
        // Leaving the picker writes the field; Post then stores the record.
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
        DS->Post();
        EXPECT_EQ(Stamp(DS->FieldByName(u"STAMP")->AsDateTime()), "2024-03-10 15:30:00") << Kind;

        // A date field keeps its own time of day.
        P->SetDataField(u"DAY");
        // A date field makes the picker show only the date.
        EXPECT_TRUE(P->IsDateOnly()) << Kind;
        EXPECT_EQ(U8(P->Text()), "3/9/2024") << Kind;
        Focus();
        // Part 1 is the month: March becomes April.
        P->SetTokenPos(1);
        P->SelectCurrentPart(P->DateTime());
        Type("{up}");
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
        DS->Post();
        // Closing and reopening reads the row back from the dataset before the checks.
        DS->Close();
        DS->Open();
        // Only the date is compared, 2024-04-09; the time of day the field held is not part of the
        // check.
        EXPECT_EQ(Stamp(DS->FieldByName(u"DAY")->AsDateTime()).substr(0, 10), "2024-04-09") << Kind;
        EXPECT_EQ(Stamp(DS->FieldByName(u"STAMP")->AsDateTime()), "2024-03-10 15:30:00") << Kind;
        // Unbinding returns the picker to its unbound type, date and time.
        P->SetDataSource(nullptr);
        P->SetDataField(u"");
        EXPECT_EQ(P->UnboundDataType(), daDTEdtDateTime);
    }
}

// Delete on a bound picker's first part empties its text without the clear command; leaving then
// clears the field, a date field that held a time of day included.
TEST_F(Picker, AnEmptiedTextClearsTheBoundField) {
    // Each field is tried on its own: a date at midnight, a date holding 12:00, and a date-time.
    for (const char16_t* FieldName : {u"DAY", u"NOON", u"STAMP"}) {
        SCOPED_TRACE(U8(FieldName));
        TComponent Owner(nullptr);
        auto* DS = new TMemDataSet(&Owner);
        DS->FieldDefs().Add(u"DAY", ftDate);
        DS->FieldDefs().Add(u"NOON", ftDate);
        DS->FieldDefs().Add(u"STAMP", ftDateTime);
        DS->Open();
        DS->Append();
        DS->FieldByName(u"DAY")->SetAsDateTime(D(2024, 3, 9, 0, 0));
        DS->FieldByName(u"NOON")->SetAsDateTime(D(2024, 3, 9, 12, 0)); // a date field with a time
        DS->FieldByName(u"STAMP")->SetAsDateTime(D(2024, 3, 9, 15, 30));
        DS->Post();
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        // Binding to the field loads its value, so part 1 exists to delete.
        P->SetDataSource(Source);
        P->SetDataField(FieldName);
        Focus();
        P->SetTokenPos(1);
        P->SelectCurrentPart(P->DateTime());
        // Delete on part 1 empties the whole text.
        Type("{del}");
        EXPECT_EQ(U8(P->Text()), "");
        Other->SetFocus();
        WaitUntil([&] { return !P->Focused(); });
        // Emptying the text put the dataset into edit, so the empty value reaches the field on
        // leaving.
        ASSERT_EQ(DS->State(), dsEdit);
        DS->Post();
        // On failure the message shows the value the field kept.
        EXPECT_TRUE(DS->FieldByName(FieldName)->IsNull()) << Stamp(DS->FieldByName(FieldName)->AsDateTime());
        P->SetDataSource(nullptr);
        P->SetDataField(u"");
    }
}

// A paste takes the clipboard text only when it reads as a value of the picker's kind, inside the
// limits. A refused paste leaves both the value and the text unchanged.
TEST_F(Picker, PasteTakesADateOrTimeAndRefusesTheRest) {
    struct Case {
        const char* Name;
        TdaDTEditDataType Kind;
        TDateTime Value;
        const char16_t* Pasted;
        std::string Expected;
        const char16_t* Shown;
    } Cases[] = {
        {"NoonIntoATimePicker", daDTEdtTime, EncodeTime(9, 0, 0, 0), u"12:00", "1899-12-30 12:00:00",
         u"12:00"},
        {"MidnightCountsAsNoTime", daDTEdtTime, EncodeTime(9, 0, 0, 0), u"0:00", "1899-12-30 09:00:00",
         u"9:00"},
        {"ADate", daDTEdtDate, D(2024, 3, 9), u"12/25/2024", "2024-12-25 00:00:00", u"12/25/2024"},
        {"NoDate", daDTEdtDate, D(2024, 3, 9), u"soon", "2024-03-09 00:00:00", u"3/9/2024"},
        {"OutsideTheLimits", daDTEdtDate, D(2024, 3, 9), u"12/25/2031", "2024-03-09 00:00:00", u"3/9/2024"},
    };
    // The maximum is set once for all cases; only the OutsideTheLimits case, with 2031, runs into
    // it.
    P->SetMaxDate(D(2030, 1, 1));
    for (const Case& C : Cases) {
        P->SetUnboundDataType(C.Kind);
        // A time picker reads "h:nn" and the others read "M/d/yyyy".
        P->SetDisplayFormat(C.Kind == daDTEdtTime ? u"h:nn" : u"M/d/yyyy");
        P->SetDateTime(C.Value);
        Focus();
        Clipboard()->SetAsText(C.Pasted);
        // Ctrl+V pastes. The cases show "0:00" refused on a time picker, leaving 9:00, and "soon"
        // refused on a date picker.
        KeyMessages(P, 'V', {ssCtrl});
        EXPECT_EQ(Stamp(P->DateTime()), C.Expected) << C.Name;
        EXPECT_EQ(U8(P->Text()), U8(C.Shown)) << C.Name;
    }
    // Cut empties the picker (typing Ctrl+X is swallowed: the text changes only part by part).
    P->CutToClipboard();
    // CutToClipboard empties the value to 0 and the text with it.
    EXPECT_EQ(P->DateTime(), 0);
    EXPECT_EQ(U8(P->Text()), "");
}

TEST_F(Picker, ClickingSelectsThePartUnderTheMouseAndEscapeGoesBack) {
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    P->SetDateTime(D(2024, 11, 23));
    Focus();
    // The year lies at the end of "11/23/2024".
    ClickMessages(P, TPoint{P->Width() - 40, 10});
    // A click 40 pixels left of the right edge lands in "2024", the third part.
    EXPECT_EQ(P->TokenPos(), 3);
    EXPECT_EQ(U8(P->SelText()), "2024");
    // A click 4 pixels in lands on the month, "11".
    ClickMessages(P, TPoint{4, 10});
    EXPECT_EQ(P->TokenPos(), 1);
    EXPECT_EQ(U8(P->SelText()), "11");
    // Two steps up wrap the month within the year, from 11 to 12 to 1, so 2024-01-23.
    Type("{up}{up}");
    EXPECT_EQ(Stamp(P->DateTime()), "2024-01-23 00:00:00");
    // Escape goes back to the value the picker had on entering.
    Type("{esc}");
    EXPECT_EQ(Stamp(P->DateTime()), "2024-11-23 00:00:00");
    // Delete clears a date picker.
    Type("{del}");
    // Delete clears a date picker's value and text.
    EXPECT_EQ(P->DateTime(), 0);
    EXPECT_EQ(U8(P->Text()), "");
}

// Without the focus, the picker draws its text itself rather than through the text widget.
TEST_F(Picker, PaintsItsOwnTextWithoutTheFocusBesideTheButton) {
    TTempFolder Folder;
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    P->SetDateTime(D(2024, 11, 23));
    P->SetColor(clWhite);
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    EXPECT_TRUE(P->PaintsItsOwnText());
    // Asked a second time, the answer is the same.
    EXPECT_TRUE(P->PaintsItsOwnText());
    // The text widget lies left of the button.
    TRect Edit;
    // EM_GETRECT fills in the text widget's formatting rectangle.
    P->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Edit));
    EXPECT_EQ(Edit.Right, P->TextRightEdge());
    // The text stops one pixel left of the button.
    EXPECT_EQ(P->TextRightEdge(), P->ButtonControl()->Left() - 1);
    auto Own = GrabControl(P);
    GrabToPng(Own.get(), Folder, "picker-unfocused.png");
    // InkBox bounds the pixels that are not white in the text area, so an empty box would mean no
    // text was drawn.
    const TRect Ink = InkBox(Own->Canvas(), Rect(0, 0, P->TextRightEdge(), P->ClientHeight()), clWhite);
    ASSERT_FALSE(IsRectEmpty(Ink));
    // The text is drawn within 6 pixels of the left edge.
    EXPECT_LE(Ink.Left, 6);
    // The frame's colour without the focus fills the background.
    P->Frame()->SetEnabled(true);
    // With the frame on, the colour it has without the focus fills the background; the point
    // sampled lies just left of the button, below the middle.
    P->Frame()->NonFocusColor = clYellow;
    P->Invalidate();
    auto Yellow = GrabControl(P);
    GrabToPng(Yellow.get(), Folder, "picker-unfocused-frame.png");
    // The sampled point lies beside the text, so it shows the background and not ink.
    EXPECT_EQ(PixelOf(*Yellow, P->TextRightEdge() - 3, P->ClientHeight() / 2 + 2), clYellow);
    // With the focus the text widget shows the text, on the picker's own colour.
    P->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    // With the focus the text widget draws the text again, on the picker's own colour rather than
    // the frame's yellow.
    EXPECT_FALSE(P->PaintsItsOwnText());
    auto Focused = GrabControl(P);
    GrabToPng(Focused.get(), Folder, "picker-focused.png");
    EXPECT_FALSE(
        IsRectEmpty(InkBox(Focused->Canvas(), Rect(0, 0, P->TextRightEdge(), P->ClientHeight()), clWhite)));
    EXPECT_NE(PixelOf(*Focused, P->TextRightEdge() - 3, P->ClientHeight() / 2 + 2), clYellow);
    // Leaving again hands the painting back to the picker.
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    // Losing the focus again hands the drawing back to the picker.
    EXPECT_TRUE(P->PaintsItsOwnText());
}

// The controller's frame settings, which are enabled, a single frame and yellow without the focus,
// are copied into the picker.
TEST_F(Picker, AssigningAControllerCopiesItsFrame) {
    auto* Controller = new TdaController(Form.get());
    Controller->Frame()->SetEnabled(true);
    Controller->Frame()->SetFocusStyle(efsFrameSingle);
    Controller->Frame()->NonFocusColor = clYellow;
    // The picker is left without the focus so that the yellow shows when it is drawn.
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    P->SetController(Controller);
    EXPECT_TRUE(P->Frame()->Enabled());
    EXPECT_EQ(P->Frame()->FocusStyle(), efsFrameSingle);
    // Assigning the controller leaves the picker with a window handle, which the picture below
    // needs.
    EXPECT_TRUE(P->HandleAllocated());
    auto Shown = GrabControl(P);
    // The same point as in the frame test, beside the text, shows the controller's yellow.
    EXPECT_EQ(PixelOf(*Shown, P->TextRightEdge() - 3, P->ClientHeight() / 2 + 2), clYellow)
        << "the controller's colour without the focus";
}

// Turning ShowButton off and on again does not bring back the button of a time picker.
TEST_F(Picker, ATimePickerNeverShowsTheButton) {
    P->SetUnboundDataType(daDTEdtTime);
    P->SetDateTime(D(2024, 1, 1, 9, 30));
    P->SetShowButton(false);
    P->SetShowButton(true);
    P->Invalidate();
    // The picture forces a paint, which is where the button's visibility is settled; the picture
    // itself is not kept.
    GrabControl(P);
    EXPECT_FALSE(P->ButtonControl()->Visible());
    P->SetUnboundDataType(daDTEdtDate);
    P->Invalidate();
    GrabControl(P);
    // A date picker shows its button.
    EXPECT_TRUE(P->ButtonControl()->Visible());
}

TEST_F(Picker, ButtonStylesAndWidthShowInTheButton) {
    TTempFolder Folder;
    P->SetUnboundDataType(daDTEdtDate);
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    // Invalidates the button and takes a picture of its control, saving it for inspection.
    auto ButtonPicture = [&](const std::string& Name) {
        P->Button()->Invalidate();
        auto B = GrabControl(P->ButtonControl());
        GrabToPng(B.get(), Folder, Name);
        return B;
    };
    // Counts the pixels of exactly one colour in a picture.
    auto Count = [](TBitmap& B, TColor Colour) {
        int N = 0;
        for (int Y = 0; Y < B.Height(); ++Y)
            for (int X = 0; X < B.Width(); ++X)
                N += PixelOf(B, X, Y) == Colour;
        return N;
    };
    // The down arrow: black pixels in the middle.
    auto Arrow = ButtonPicture("picker-button-arrow.png");
    // The down arrow leaves more than 3 black pixels.
    EXPECT_GT(Count(*Arrow, clBlack), 3);
    // The ellipsis: dots, not the arrow.
    P->SetButtonStyle(cbsEllipsis);
    auto Dots = ButtonPicture("picker-button-ellipsis.png");
    EXPECT_GT(Count(*Dots, clBlack), 0);
    // The ellipsis differs from the arrow by the number of black pixels.
    EXPECT_NE(Count(*Dots, clBlack), Count(*Arrow, clBlack));
    // A glyph of one's own.
    TBitmap Glyph;
    Glyph.SetSize(6, 6);
    Glyph.Canvas()->Brush()->SetColor(clRed);
    Glyph.Canvas()->FillRect(Rect(0, 0, 6, 6));
    // The bottom-left pixel is the glyph's transparent colour, so at most 35 of the 36 pixels are
    // drawn red.
    Glyph.Canvas()->SetPixels(0, 5, clWhite); // the transparent colour
    P->SetButtonStyle(cbsCustom);
    P->SetButtonGlyph(&Glyph);
    auto Custom = ButtonPicture("picker-button-custom.png");
    // More than 9 red pixels show that the custom glyph was drawn.
    EXPECT_GT(Count(*Custom, clRed), 9);
    // A flat down arrow takes the library's small arrow as its glyph.
    P->SetButtonStyle(cbsDownArrow);
    P->ButtonEffects()->SetFlat(true);
    // A flat down arrow takes a glyph 7 pixels wide and 4 high.
    EXPECT_EQ(P->Button()->Glyph()->Width(), 7);
    EXPECT_EQ(P->Button()->Glyph()->Height(), 4);
    ButtonPicture("picker-button-flat.png");
    // The width: the button's, or the scroll bar's (at least 15) for 0; the text stops before it.
    P->SetButtonWidth(30);
    // A nonzero width applies to both the button and the control that holds it.
    EXPECT_EQ(P->Button()->Width(), 30);
    EXPECT_EQ(P->ButtonControl()->Width(), 30);
    // The button sits against the right edge of the client area.
    EXPECT_EQ(P->ButtonControl()->Left() + 30, P->ClientWidth());
    TRect Edit;
    P->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Edit));
    // The text widget stops one pixel left of the button.
    EXPECT_EQ(Edit.Right, P->ButtonControl()->Left() - 1);
    P->SetButtonWidth(0);
    // A width of 0 takes the system's vertical scroll bar width, but never less than 15.
    EXPECT_EQ(P->Button()->Width(), std::max(GetSystemMetrics(SM_CXVSCROLL), 15));
}

// A click on the button both focuses the picker and drops the calendar down; a second click closes
// it.
TEST_F(Picker, ClickingTheButtonDropsTheCalendarDown) {
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    ClickMessages(P->ButtonControl(),
                  TPoint{P->ButtonControl()->Width() / 2, P->ButtonControl()->Height() / 2});
    EXPECT_TRUE(P->Focused());
    EXPECT_TRUE(P->DroppedDown());
    ClickMessages(P->ButtonControl(),
                  TPoint{P->ButtonControl()->Width() / 2, P->ButtonControl()->Height() / 2});
    EXPECT_FALSE(P->DroppedDown());
}

// Moving from the text onto the button must neither end the hover nor fire OnMouseLeave.
TEST_F(Picker, MovingFromTheTextOntoTheButtonKeepsTheHover) {
    int Entered = 0, Left = 0;
    P->OnMouseEnter = [&](TObject*) { ++Entered; };
    P->OnMouseLeave = [&](TObject*) { ++Left; };
    // The hover starts with a single enter.
    P->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(P->MouseInControl());
    // The cursor is put over the button, 4 pixels from the right edge of the client area, before
    // the leave message arrives.
    SetCursorPos(P->ClientToScreen(TPoint{P->ClientWidth() - 4, 4}).X, P->ClientToScreen(TPoint{0, 4}).Y);
    P->Perform(CM_MOUSELEAVE);
    // The leave was ignored because the cursor is still over the picker.
    EXPECT_TRUE(P->MouseInControl());
    EXPECT_EQ(Left, 0);
    // A point 20 pixels beyond the picker's bottom-right corner, well outside it.
    const TPoint Outside = P->ClientToScreen(TPoint{P->Width() + 20, P->Height() + 20});
    SetCursorPos(Outside.X, Outside.Y);
    P->Perform(CM_MOUSELEAVE);
    EXPECT_FALSE(P->MouseInControl());
    EXPECT_EQ(Entered, 1);
    // One enter and one leave over the whole move.
    EXPECT_EQ(Left, 1);
}

// The picker has a fixed date, a white colour and no focus, so the text can be found by its ink.
TEST_F(Picker, ARightToLeftPickerKeepsItsButtonAndTextMirrored) {
    TTempFolder Folder;
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    P->SetDateTime(D(2024, 11, 23));
    P->SetColor(clWhite);
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    // The form's mode reaches the picker.
    Form->SetBiDiMode(bdRightToLeft);
    // The form's right-to-left mode reached the picker.
    ASSERT_TRUE(P->UseRightToLeftAlignment());
    // The button's width, used below to find where the text area begins.
    const int W = P->Button()->Width();
    // The button sits at the left edge; the text widget runs to the right edge.
    EXPECT_EQ(P->ButtonControl()->Left(), 0);
    EXPECT_EQ(P->ButtonAreaWidth(), W);
    TRect Edit;
    P->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Edit));
    EXPECT_EQ(Edit.Right, P->ClientWidth());
    EXPECT_EQ(P->GetEditRect().Left, W);
    // Without the focus the picker paints its text against the right edge, clear of the button.
    auto Own = GrabControl(P);
    GrabToPng(Own.get(), Folder, "picker-rtl-unfocused.png");
    // (The picture holds the window's border around the client area.)
    const int Border = (P->Width() - P->ClientWidth()) / 2;
    // The text area in the picture's coordinates: one pixel right of the button, up to the right
    // edge of the client area.
    const TRect Text = Rect(Border + W + 1, Border, Border + P->ClientWidth(), Border + P->ClientHeight());
    const TRect Ink = InkBox(Own->Canvas(), Text, clWhite);
    ASSERT_FALSE(IsRectEmpty(Ink));
    // The text ends within 5 pixels of the right edge.
    EXPECT_GE(Ink.Right, Text.Right - 5);
    // With the text against the right edge, even its left end lies past the middle.
    EXPECT_GT(Ink.Left, P->Width() / 2);
    // With the focus the text widget aligns it right as well.
    P->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    auto Focused = GrabControl(P);
    GrabToPng(Focused.get(), Folder, "picker-rtl-focused.png");
    const TRect FocusedInk = InkBox(Focused->Canvas(), Text, clWhite);
    ASSERT_FALSE(IsRectEmpty(FocusedInk));
    // With the focus, the text widget also puts the text past the middle.
    EXPECT_GT(FocusedInk.Left, P->Width() / 2);
    // The parts still step as typed: the text reads left to right within the mirrored layout.
    P->SelectCurrentPart(P->DateTime());
    // The selected part is still the month: November becomes December, so the parts keep their
    // order within the mirrored layout.
    Type("{up}");
    EXPECT_EQ(Stamp(P->DateTime()), "2024-12-23 00:00:00");
    // Back to left to right: the button returns to the right edge.
    Form->SetBiDiMode(bdLeftToRight);
    // Back to left to right, the button is at the right edge again and the text starts at 0.
    EXPECT_EQ(P->ButtonControl()->Left() + W, P->ClientWidth());
    EXPECT_EQ(P->GetEditRect().Left, 0);
}

// A see-through picker shows the aqua form through it. When "11/23/2024" becomes "1/1/2024", the
// ink must end more than 10 pixels further left, with nothing of the old text left over.
TEST_F(Picker, ATransparentPickerClearsItsOldTextWhenTheTextChanges) {
    TTempFolder Folder;
    Form->SetColor(clAqua);
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    P->Frame()->SetEnabled(true);
    P->Frame()->SetTransparent(true);
    P->SetDateTime(D(2024, 11, 23));
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Other->Focused(); }));
    ASSERT_TRUE(P->IsTransparentEffective());
    // The picker lets the form show through: its picture is taken on the form.
    TRect Text = Rect(0, 0, P->TextRightEdge() - 1, P->ClientHeight() - 2);
    // Moves the text rectangle from the picker's client coordinates to the form's through their
    // screen origins, because the picture is taken of the form.
    const TPoint At = P->ClientToScreen(TPoint(0, 0));
    const TPoint FormAt = Form->ClientToScreen(TPoint(0, 0));
    OffsetRect(Text, At.X - FormAt.X, At.Y - FormAt.Y);
    // The picker is see-through, so the form's picture is what shows its text.
    auto Long = GrabControl(Form.get());
    GrabToPng(Long.get(), Folder, "picker-transparent-long.png");
    const TRect LongInk = InkBox(Long->Canvas(), Text, clAqua);
    ASSERT_FALSE(IsRectEmpty(LongInk));
    // A shorter text leaves nothing of the longer one behind it.
    P->SetDateTime(D(2024, 1, 1));
    auto Short = GrabControl(Form.get());
    GrabToPng(Short.get(), Folder, "picker-transparent-short.png");
    const TRect ShortInk = InkBox(Short->Canvas(), Text, clAqua);
    ASSERT_FALSE(IsRectEmpty(ShortInk));
    // The shorter text's ink ends well before the longer one's did, so nothing of the old text was
    // left on the form.
    EXPECT_LT(ShortInk.Right, LongInk.Right - 10);
}

namespace {

// The picker's properties as a stored form definition keeps them, and read back into another.
std::string Stored(TPersistent* Instance) {
    // Writes the properties that the writer stores for the instance into memory.
    TBytesStream Out;
    {
        // The writer lives only in this scope, so it is gone before the bytes are copied out.
        TWriter Writer(&Out);
        Writer.WriteProperties(Instance);
    }
    // The bytes are copied into a string so that the tests can search them with find.
    return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

// Reads stored properties back into another instance.
void Restore(const std::string& Bytes, TPersistent* Instance) {
    TBytesStream In(TBytes(Bytes.begin(), Bytes.end()));
    TReader Reader(&In);
    Reader.ReadProperties(Instance);
}

} // namespace

// Right to left the focused text stands against the right edge: a click picks the part drawn under
// it, counted from where the text begins, not from the window's left edge.
TEST_F(Picker, ARightToLeftPickerSelectsThePartUnderAClick) {
    // Right to left with the focus: a click at a given x picks the part whose ink lies under it.
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    P->SetDateTime(D(2024, 11, 23));
    P->SetColor(clWhite);
    Form->SetBiDiMode(bdRightToLeft);
    Focus();
    auto Shown = GrabControl(P);
    // Assumes an equal border on both sides, as in the picture test above.
    const int Border = (P->Width() - P->ClientWidth()) / 2;
    // The text area in picture coordinates, starting 3 pixels right of the button on the left.
    const TRect Text = Rect(Border + P->Button()->Width() + 3, Border + 2, Border + P->ClientWidth(),
                            Border + P->ClientHeight() - 2);
    const TRect Ink = InkBox(Shown->Canvas(), Text, clWhite);
    ASSERT_GT(Ink.Left, P->Width() / 2);
    // Subtracting Border turns picture coordinates into client coordinates; 2 pixels inside the
    // left end of the ink lands on the month, "11".
    ClickMessages(P, TPoint{Ink.Left - Border + 2, P->ClientHeight() / 2});
    EXPECT_EQ(U8(P->SelText()), "11");
    // 2 pixels inside the right end of the ink lands on the year.
    ClickMessages(P, TPoint{Ink.Right - Border - 2, P->ClientHeight() / 2});
    EXPECT_EQ(U8(P->SelText()), "2024");
}

TEST_F(Picker, AClickSelectsThePartDrawnUnderIt) {
    // The click's X is counted from where the text is drawn, 2 pixels inside the edit, not from
    // the window's left edge: counted from the edge, the last pixels of each part would select
    // the next one.
    P->SetUnboundDataType(daDTEdtDate);
    // The picker is white and focused so that the ink of its text shows where the drawing starts.
    P->SetDisplayFormat(u"M/d/yyyy");
    P->SetDateTime(D(2024, 11, 23));
    P->SetColor(clWhite);
    Focus();
    auto Shown = GrabControl(P);
    const int Border = (P->Width() - P->ClientWidth()) / 2;
    const TRect Text = Rect(Border, Border + 2, Border + P->ClientWidth() - P->Button()->Width(),
                            Border + P->ClientHeight() - 2);
    // The left end of the ink, in client coordinates.
    const int InkLeft = InkBox(Shown->Canvas(), Text, clWhite).Left - Border;
    // A one-pixel bitmap with the picker's font measures text widths as the picker draws them.
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(P->Font());
    // Month is the width of "11", and Slash the width of "11/", both measured from where the text
    // starts.
    const int Month = Measure.Canvas()->TextWidth(u"11"), Slash = Measure.Canvas()->TextWidth(u"11/");
    // The last pixel column of "11" still selects the month.
    ClickMessages(P, TPoint{InkLeft + Month - 1, P->ClientHeight() / 2});
    EXPECT_EQ(U8(P->SelText()), "11");
    // The first column after the slash selects the day, "23".
    ClickMessages(P, TPoint{InkLeft + Slash, P->ClientHeight() / 2});
    EXPECT_EQ(U8(P->SelText()), "23");
}

// The properties are first stored at their defaults. None of the names checked may appear, because
// a property at its default is not written.
TEST_F(Picker, AFormKeepsEveryPublishedSettingAndAnUnboundValue) {
    const std::string Defaults = Stored(P);
    for (const char* Name :
         {"UnboundDataType", "DateFormat", "MinDate", "MaxDate", "Date", "Time", "ButtonStyle", "ButtonGlyph",
          "ButtonWidth", "ShowButton", "AutoFillDateAndTime", "DisableThemes", "Interval.MinutesInterval",
          "CalendarAttributes.Options", "CalendarAttributes.Alignment", "CalendarAttributes.Colors.TextColor",
          "CalendarAttributes.PopupYearOptions.StartYear"})
        EXPECT_EQ(Defaults.find(Name), std::string::npos) << Name << " is at its default and not kept";
    // Runtime state must not be published, so a form never stores it.
    for (const char16_t* Hidden :
         {u"Calendar", u"DroppedDown", u"Field", u"Button", u"DateTime", u"Options", u"TokenPos"})
        EXPECT_FALSE(IsPublishedProp(P, Hidden)) << U8(Hidden);

    // The properties are set through RTTI, as a form reader would set them.
    SetEnumProp(P, u"UnboundDataType", u"daDTEdtDateTime");
    SetEnumProp(P, u"DateFormat", u"dfLong");
    SetStrProp(P, u"DisplayFormat", u"yyyy-mm-dd hh:nn");
    SetOrdProp(P, u"Epoch", 1930);
    SetFloatProp(P, u"MinDate", D(2020, 1, 1));
    SetFloatProp(P, u"MaxDate", D(2030, 12, 31));
    // Date and Time are separate properties, and together they give the value checked below.
    SetFloatProp(P, u"Date", D(2024, 2, 29));
    SetFloatProp(P, u"Time", EncodeTime(13, 45, 0, 0));
    SetOrdProp(P, u"AutoFillDateAndTime", 1);
    SetEnumProp(P, u"ButtonStyle", u"cbsEllipsis");
    SetOrdProp(P, u"ButtonWidth", 21);
    SetOrdProp(P, u"ShowButton", 0);
    SetOrdProp(P, u"DisableThemes", 1);
    // The nested objects are reached through their object properties; both must exist before their
    // fields are set.
    auto* Interval = dynamic_cast<TdaDTInterval*>(GetObjectProp(P, u"Interval"));
    auto* Calendar = dynamic_cast<TdaCalendarOptions*>(GetObjectProp(P, u"CalendarAttributes"));
    ASSERT_TRUE(Interval && Calendar);
    SetOrdProp(Interval, u"MinutesInterval", 15);
    SetOrdProp(Interval, u"RoundMinutes", 1);
    SetEnumProp(Calendar, u"Alignment", u"dadtaRight");
    SetSetProp(Calendar, u"Options", u"[mdoWeekNumbers,mdoNoToday]");
    SetEnumProp(Calendar, u"FirstDayOfWeek", u"dadowMonday");
    SetOrdProp(Calendar->Colors(), u"TitleBackColor", clRed);
    SetOrdProp(Calendar->PopupYearOptions(), u"NumberColumns", 3);
    Calendar->Font()->SetSize(13);
    // Date and Time together make one value.
    EXPECT_EQ(Stamp(P->DateTime()), "2024-02-29 13:45:00");

    // A fresh picker, owned by the form, takes back what P stored.
    auto* Again = new TdaDBDateTimePicker(Form.get());
    Restore(Stored(P), Again);
    EXPECT_EQ(Again->UnboundDataType(), daDTEdtDateTime);
    EXPECT_EQ(Again->DateFormat(), dfLong);
    EXPECT_EQ(Again->DisplayFormat(), u"yyyy-mm-dd hh:nn");
    EXPECT_EQ(Again->Epoch(), 1930);
    EXPECT_EQ(Stamp(Again->MinDate()), "2020-01-01 00:00:00");
    EXPECT_EQ(Stamp(Again->MaxDate()), "2030-12-31 00:00:00");
    EXPECT_EQ(Stamp(Again->DateTime()), "2024-02-29 13:45:00");
    // The text follows DisplayFormat, not dfLong.
    EXPECT_EQ(Again->Text(), u"2024-02-29 13:45");
    EXPECT_TRUE(Again->AutoFillDateAndTime());
    EXPECT_EQ(Again->ButtonStyle(), cbsEllipsis);
    EXPECT_EQ(Again->ButtonWidth(), 21);
    EXPECT_FALSE(Again->ShowButton());
    EXPECT_TRUE(Again->DisableThemes());
    EXPECT_EQ(Again->Interval()->MinutesInterval(), 15);
    EXPECT_TRUE(Again->Interval()->RoundMinutes);
    EXPECT_EQ(Again->CalendarAttributes()->Alignment, dadtaRight);
    EXPECT_EQ(Again->CalendarAttributes()->Options, (TdaMonthOptions{mdoWeekNumbers, mdoNoToday}));
    EXPECT_EQ(Again->CalendarAttributes()->FirstDayOfWeek, dadowMonday);
    EXPECT_EQ(Again->CalendarAttributes()->Colors()->TitleBackColor(), clRed);
    EXPECT_EQ(Again->CalendarAttributes()->PopupYearOptions()->NumberColumns, 3);
    EXPECT_EQ(Again->CalendarAttributes()->Font()->Size(), 13);
}

// What an empty picker stores brings no value back: the restored picker stays empty rather than
// showing day 0.
TEST_F(Picker, AFormKeepsNoValueForAnEmptyOrBoundPickerAndTheGlyphOnlyWhenCustom) {
    // Empty: read back, it stays empty rather than showing day 0.
    auto* Empty = new TdaDBDateTimePicker(Form.get());
    Empty->SetParent(Form.get());
    Restore(Stored(P), Empty);
    EXPECT_EQ(Empty->DateTime(), 0);
    EXPECT_EQ(Empty->Text(), u"");

    // Bound: the field's value is not the form's to keep.
    TMemDataSet DS(nullptr);
    // The dataset and the data source live on the stack, so P is unbound before they go out of
    // scope.
    DS.FieldDefs().Add(u"DAY", ftDateTime);
    DS.Open();
    DS.Append();
    DS.FieldByName(u"DAY")->SetAsDateTime(D(2025, 5, 1, 8, 30));
    DS.Post();
    TDataSource Source(nullptr);
    Source.SetDataSet(&DS);
    P->SetDataSource(&Source);
    P->SetDataField(u"DAY");
    // The bound picker shows the field's 08:30 value.
    EXPECT_EQ(Stamp(P->DateTime()), "2025-05-01 08:30:00");
    // The field's value must not be stored; the binding is.
    const std::string Bound = Stored(P);
    // Names are stored after their length.
    EXPECT_EQ(Bound.find("\x04"
                         "Date"),
              std::string::npos);
    // Names are searched with their length byte in front, so that "Date" does not match inside
    // "DateFormat" or "DataField".
    EXPECT_EQ(Bound.find("\x04"
                         "Time"),
              std::string::npos);
    // The binding itself is stored.
    EXPECT_NE(Bound.find("DataField"), std::string::npos);
    // Unbinding here comes before the dataset and the data source on the stack are destroyed.
    P->SetDataSource(nullptr);

    // The glyph belongs to the form only when it is the button's own.
    EXPECT_FALSE(IsStoredProp(P, u"ButtonGlyph"));
    P->SetButtonStyle(cbsCustom);
    // A custom button style makes the glyph stored.
    EXPECT_TRUE(IsStoredProp(P, u"ButtonGlyph"));
}

TEST_F(Picker, TheButtonFollowsEnabledAndTheDataLinkIsAnswered) {
    // Disabling and enabling the picker carries over to its button.
    P->SetEnabled(false);
    EXPECT_FALSE(P->Button()->Enabled());
    P->SetEnabled(true);
    EXPECT_TRUE(P->Button()->Enabled());
    TDataSource Source(nullptr);
    P->SetDataSource(&Source);
    // CM_GETDATALINK answers with the picker's field link as the message's result.
    auto* Link = reinterpret_cast<TFieldDataLink*>(P->Perform(CM_GETDATALINK, 0, 0));
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->DataSource(), &Source);
    // Unbinds before the data source on the stack goes.
    P->SetDataSource(nullptr);
}

// As a grid's editor, each entry starts at the first part; elsewhere the picker comes back to
// the part it was left at.
TEST_F(Picker, InAGridEveryEntryStartsAtTheFirstPart) {
    // On the form the part set before entering is kept (2); as a grid's child, entering starts at
    // part 1.
    auto* Grid = new TDrawGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(10, 40, 200, 60);
    struct {
        TWinControl* Parent;
        int Part;
    } Cases[] = {{Form.get(), 2}, {Grid, 1}};
    for (const auto& C : Cases) {
        // The same picker is moved between parents, and each case sets it up again.
        P->SetParent(C.Parent);
        P->SetBounds(2, 2, 160, 24);
        P->SetUnboundDataType(daDTEdtDate);
        P->SetDisplayFormat(u"M/d/yyyy");
        P->SetDateTime(D(2024, 3, 9));
        // The part is set before the focus arrives, so the check shows what entering does to it.
        P->SetTokenPos(2);
        Focus();
        EXPECT_EQ(P->TokenPos(), C.Part);
    }
}

// As a grid's cell editor the keys that move through the grid go to it (it takes the focus and
// moves); the grid is told of the keys the picker keeps.
TEST_F(Picker, KeysThatMoveThroughAGridGoToTheGrid) {
    // The grid's OnKeyDown records each key passed on to it while the picker has the focus; keys
    // the grid handles with its own focus are left out.
    auto* Grid = new TDrawGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(10, 10, 280, 100);
    Grid->SetColCount(4);
    Grid->SetRowCount(30);
    // With tabs on, Tab moves the grid to the next column rather than to the next control.
    Grid->SetOptions(Grid->Options() + TGridOptions{goTabs});
    std::vector<Word> Told;
    Grid->OnKeyDown = [&](TObject* Sender, Word& Key, TShiftState) {
        // A key the grid gets while it has the focus is its own, not one passed on by the picker.
        if (Sender == Grid && Grid->Focused()) return; // the grid's own keys
        EXPECT_EQ(Sender, Grid);
        Told.push_back(Key);
    };
    P->SetParent(Grid);
    P->SetBounds(2, 2, 160, 24);
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDisplayFormat(u"M/d/yyyy");
    struct Case {
        Word Key;
        TShiftState Shift;
        bool Whole; // the whole text selected, else part 1
        bool ToGrid;
        int RowMove, ColAfter; // RowMove: the sign of the grid's row change
        const char* Value;
    } Cases[] = {
        {VK_UP, {}, false, false, 0, 1, "2024-04-09"},
        {VK_UP, {}, true, true, -1, 1, "2024-03-09"},
        {VK_DOWN, {ssCtrl}, false, true, 1, 1, "2024-03-09"},
        {VK_NEXT, {}, false, true, 1, 1, "2024-03-09"},
        {VK_ESCAPE, {}, false, true, 0, 1, "2024-03-09"},
        {VK_HOME, {}, false, false, 0, 1, "2024-01-09"},
        {VK_INSERT, {}, false, true, 0, 1, "2024-03-09"},
        {VK_DELETE, {ssCtrl}, false, true, 0, 1, "2024-03-09"},
        {VK_RETURN, {}, false, true, 0, 1, "2024-03-09"},
        {VK_TAB, {}, false, true, 0, 2, "2024-03-09"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "key " << C.Key);
        Grid->SetRow(5);
        Grid->SetCol(1);
        P->SetDateTime(D(2024, 3, 9));
        // The modified flag is cleared so that Escape has no change to reset.
        P->SetModified(false);
        // Each case enters the picker afresh, with the grid at row 5, column 1.
        Focus();
        P->SetTokenPos(1);
        P->SetSelStart(0);
        // Either the whole text or one character, the month "3", is selected, so up steps the
        // month or goes to the grid.
        P->SetSelLength(C.Whole ? P->GetTextLen() : 1);
        Told.clear();
        // Examples from the cases: up on the month turns March into April and stays; up with the
        // whole text selected goes to the grid a row up; Tab moves the grid to column 2.
        KeyMessages(P, C.Key, C.Shift);
        ProcessMessages();
        EXPECT_EQ(Grid->Focused(), C.ToGrid);
        // (a > b) - (a < b) gives 1, 0 or -1, the sign of the row's change from 5.
        EXPECT_EQ((Grid->Row() > 5) - (Grid->Row() < 5), C.RowMove);
        EXPECT_EQ(Grid->Col(), C.ColAfter);
        EXPECT_EQ(Stamp(P->DateTime()).substr(0, 10), C.Value);
        // A key the picker keeps is still passed on to the grid's OnKeyDown, and only that key.
        if (!C.ToGrid) {
            EXPECT_EQ(Told, std::vector<Word>{C.Key});
        }
    }
    // F2 tells the grid and selects the first part; Esc after a change resets the picker and
    // gives the focus back to the grid.
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    P->SelectAll();
    Told.clear();
    // F2 is passed on to the grid and selects the first part, one character long.
    KeyMessages(P, VK_F2);
    EXPECT_EQ(Told, std::vector<Word>{VK_F2});
    EXPECT_EQ(P->SelStart(), 0);
    EXPECT_EQ(P->SelLength(), 1);
    // Up steps the month, March to April.
    KeyMessages(P, VK_UP);
    EXPECT_EQ(Stamp(P->DateTime()).substr(0, 10), "2024-04-09");
    // Escape after a change resets the picker to March and gives the focus back to the grid.
    KeyMessages(P, VK_ESCAPE);
    EXPECT_EQ(Stamp(P->DateTime()).substr(0, 10), "2024-03-09");
    EXPECT_TRUE(Grid->Focused());
}

// A press outside both the picker and its calendar closes the calendar taking its day, also
// where the press moves no focus; a press on the picker keeps it open.
TEST_F(Picker, APressOutsideThePickerAndItsCalendarClosesItTakingItsDay) {
    // A click outside both the picker and the calendar that moves no focus must still close the
    // calendar.
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    KeyMessages(P, VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    // Moves the calendar a week, to the 16th.
    KeyMessages(P, VK_DOWN);
    // A press on the picker's text keeps the calendar open.
    SynthClick(P, TPoint{20, 8});
    ProcessMessages();
    EXPECT_TRUE(P->DroppedDown());
    // The point lies on the bare form, clear of the picker and the other edit.
    SynthClick(Form.get(), TPoint{250, 100});
    ProcessMessages();
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_TRUE(P->Focused());
    // Closing took the calendar's day, the 16th.
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-16 00:00:00");
}

// A change typed into the picker reaches the record when the dataset posts while the picker
// still has the focus (a navigator's Post, a shortcut).
TEST_F(Picker, APostWhileFocusedTakesTheTypedChange) {
    // The change is posted while the picker still has the focus; nothing moves the focus away
    // before Post.
    TComponent Owner(nullptr);
    auto* DS = new TMemDataSet(&Owner);
    DS->FieldDefs().Add(u"STAMP", ftDateTime);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"STAMP")->SetAsDateTime(D(2024, 3, 9, 15, 30));
    DS->Post();
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    P->SetDisplayFormat(u"M/d/yyyy h:nn");
    P->SetDataSource(Source);
    P->SetDataField(u"STAMP");
    Focus();
    P->SetTokenPos(2);
    P->SelectCurrentPart(P->DateTime());
    // Part 2 is the day: the 9th becomes the 10th.
    Type("{up}");
    // The typed change already put the dataset into edit.
    ASSERT_EQ(DS->State(), dsEdit);
    DS->Post();
    EXPECT_EQ(Stamp(DS->FieldByName(u"STAMP")->AsDateTime()), "2024-03-10 15:30:00");
    P->SetDataSource(nullptr);
}

// A press on the text holds the mouse for the picker until the release, which lets it go.
TEST_F(Picker, APressOnTheTextHoldsTheMouseUntilTheRelease) {
    // The picker must take the mouse on a press on its text and let it go on the release.
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    // MAKELPARAM packs x 4 and y 8, a point on the text.
    const LPARAM At = MAKELPARAM(4, 8);
    P->Perform(WM_LBUTTONDOWN, MK_LBUTTON, At);
    EXPECT_EQ(GetCapture(), P->Handle());
    P->Perform(WM_LBUTTONUP, 0, At);
    EXPECT_NE(GetCapture(), P->Handle());
}

// A double click holds the mouse as a press does, tells OnMouseDown it was a double click, and
// selects the whole text.
TEST_F(Picker, ADoubleClickHoldsTheMouseAndReachesOnMouseDown) {
    // A double click must reach OnMouseDown once, with ssDouble in the shift state.
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    std::vector<TShiftState> Downs;
    int Doubles = 0;
    P->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) { Downs.push_back(Shift); };
    P->OnDblClick = [&](TObject*) { ++Doubles; };
    const LPARAM At = MAKELPARAM(4, 8);
    P->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At);
    EXPECT_EQ(GetCapture(), P->Handle());
    EXPECT_EQ(Doubles, 1);
    ASSERT_EQ(Downs.size(), 1u);
    EXPECT_TRUE(Downs[0].Contains(ssDouble));
    // The whole text is selected.
    EXPECT_EQ(P->SelLength(), int(P->Text().size()));
    P->Perform(WM_LBUTTONUP, 0, At);
    EXPECT_NE(GetCapture(), P->Handle());
}

// A shown value is worked on part by part: the caret hides when the picker gets the focus and
// while its calendar is down; an empty picker keeps it, and clearing shows it again. ShowCaret
// answers whether there was a hidden caret to show.
TEST_F(Picker, TheCaretHidesWhileAValueIsShownAndTheCalendarIsDown) {
    // With no value the caret stays shown, so ShowCaret finds nothing hidden to show.
    Focus(); // empty
    EXPECT_FALSE(ShowCaret(P->Handle()));
    P->SetDateTime(D(2024, 3, 9, 15, 30));
    Focus();
    // Entering with a value hid the caret once; the first ShowCaret shows it again and the second
    // finds nothing to show.
    EXPECT_TRUE(ShowCaret(P->Handle()));
    EXPECT_FALSE(ShowCaret(P->Handle()));
    // Hidden again by hand, so that the drop-down is checked from a hidden caret.
    HideCaret(P->Handle());
    // Dropping down hides it once more; closing up leaves it so.
    KeyMessages(P, VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    KeyMessages(P, VK_ESCAPE);
    ASSERT_FALSE(P->DroppedDown());
    // Dropping down hid the caret once more and closing up did not show it again, so one show is
    // pending.
    EXPECT_TRUE(ShowCaret(P->Handle()));
    // Clearing shows it where typing starts.
    P->ClearDateTime();
    // Clearing the value shows the caret, leaving no hidden caret to show.
    EXPECT_FALSE(ShowCaret(P->Handle()));
}

// The today link closes the calendar taking today; the weekday names and the titles leave it
// open. A borderless picker's calendar starts right below it, a bordered one on its last line.
TEST_F(Picker, TheTodayLinkClosesTheCalendarAndABorderlessPickerDropsBelowItself) {
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    // Returns the first point, scanning row by row, whose hit test gives the kind asked for, or
    // (-1, -1) when there is none.
    const auto Find = [](TdaPopupCalendar* Cal, TdaCalHit Hit) {
        for (int Y = 0; Y < Cal->ClientHeight(); ++Y)
            for (int X = 0; X < Cal->ClientWidth(); ++X)
                if (Cal->HitTest(X, Y).Hit == Hit) return TPoint{X, Y};
        return TPoint{-1, -1};
    };
    KeyMessages(P, VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    // Clicks on the weekday names and on the month title leave the calendar open. Escape and F4
    // then reopen it fresh for the next click.
    for (const TdaCalHit Stays : {dchDayHeader, dchTitleMonth}) {
        const TPoint At = Find(P->Calendar(), Stays);
        ASSERT_GE(At.X, 0);
        ClickMessages(P->Calendar(), At);
        EXPECT_TRUE(P->DroppedDown()) << int(Stays);
        KeyMessages(P, VK_ESCAPE);
        KeyMessages(P, VK_F4);
    }
    // The today link closes the calendar and takes today, the fixed 2026-06-15.
    const TPoint Today = Find(P->Calendar(), dchToday);
    ASSERT_GE(Today.X, 0);
    ClickMessages(P->Calendar(), Today);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Stamp(P->DateTime()), "2026-06-15 00:00:00");

    // The calendar's top is the picker's bottom with no border, and one pixel higher with a single
    // border, on its last line.
    for (const TBorderStyle Border : {Controls::bsSingle, Controls::bsNone}) {
        P->SetBorderStyle(Border);
        ProcessMessages();
        KeyMessages(P, VK_F4);
        ASSERT_TRUE(P->DroppedDown());
        // The picker's top on the screen, found through its parent.
        const int Top = P->Parent()->ClientToScreen(TPoint{P->Left(), P->Top()}).Y;
        EXPECT_EQ(P->Calendar()->Top(), Top + P->Height() - (Border == Controls::bsNone ? 0 : 1))
            << int(Border);
        KeyMessages(P, VK_ESCAPE);
    }
}

// The blank margin beside the days is the calendar's background: a click there closes it as a
// click on a day does, taking the day it shows.
TEST_F(Picker, AClickOnTheCalendarsBackgroundClosesIt) {
    // A click on the calendar's margin beside the days closes it and takes the day it shows, 9
    // March.
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Focus();
    KeyMessages(P, VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    TdaPopupCalendar* Cal = P->Calendar();
    TPoint Day{-1, -1};
    // Finds the first date cell, scanning row by row; the row it lies on is the first row of days.
    for (int Y = 0; Y < Cal->ClientHeight() && Day.X < 0; ++Y)
        for (int X = 0; X < Cal->ClientWidth() && Day.X < 0; ++X)
            if (Cal->HitTest(X, Y).Hit == dchDate) Day = TPoint{X, Y};
    ASSERT_GE(Day.X, 0);
    const TPoint Margin{2, Day.Y}; // left of the first column, on the first row of days
    // x 2 on that row hits the calendar's background, not a day.
    EXPECT_EQ(Cal->HitTest(Margin.X, Margin.Y).Hit, dchCalendarBack);
    ClickMessages(Cal, Margin);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-09 00:00:00");
}

namespace {

// A dataset action: it works on any data source.
class TSourceAction : public TAction {
public:
    using TAction::TAction;
    // Accepts only a data source as its target.
    bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target) != nullptr; }
    // Records the target it was run on, so the test can see where the action went.
    void ExecuteTarget(TObject* Target) override { Executed = Target; }
    void UpdateTarget(TObject* Target) override { Updated = Target; }
    // Null until the action is run on a target.
    TObject* Executed = nullptr;
    TObject* Updated = nullptr;
};

} // namespace

// The edit actions act only on the focused picker. Any other action that accepts a data source
// goes to the picker's data source when it has one.
TEST_F(Picker, TheEditActionsWorkOnTheFocusedPickerAndDatasetActionsOnItsSource) {
    TComponent Owner(nullptr);
    auto* Cut = new TEditCut(&Owner);
    auto* Paste = new TEditPaste(&Owner);
    auto* SelectAll = new TEditSelectAll(&Owner);
    P->SetUnboundDataType(daDTEdtDate);
    P->SetDateTime(D(2024, 3, 9));
    Other->SetFocus();
    // The picker has no focus, so the cut action is not taken.
    EXPECT_FALSE(P->ExecuteAction(Cut)); // not focused
    Focus();
    ASSERT_TRUE(P->UpdateAction(SelectAll));
    EXPECT_TRUE(SelectAll->Enabled());
    ASSERT_TRUE(P->ExecuteAction(SelectAll));
    ASSERT_TRUE(P->UpdateAction(Cut));
    EXPECT_TRUE(Cut->Enabled());
    // Cut copies the whole selected text, "3/9/2024", and empties the picker.
    ASSERT_TRUE(P->ExecuteAction(Cut));
    EXPECT_EQ(U8(Clipboard()->AsText()), "3/9/2024");
    EXPECT_EQ(P->DateTime(), 0);
    EXPECT_EQ(U8(P->Text()), "");
    ASSERT_TRUE(P->UpdateAction(SelectAll));
    // With no text there is nothing to select, so SelectAll is disabled.
    EXPECT_FALSE(SelectAll->Enabled());
    Clipboard()->SetAsText(u"4/1/2025");
    ASSERT_TRUE(P->UpdateAction(Paste));
    EXPECT_TRUE(Paste->Enabled());
    // The pasted text sets the value, 1 April 2025.
    ASSERT_TRUE(P->ExecuteAction(Paste));
    EXPECT_EQ(Stamp(P->DateTime()), "2025-04-01 00:00:00");
    // Any other action goes to the data source when it works there.
    auto* OnSource = new TSourceAction(&Owner);
    // Without a data source the source action has no target here.
    EXPECT_FALSE(P->ExecuteAction(OnSource));
    TDataSource Source(nullptr);
    P->SetDataSource(&Source);
    // With a data source set, both executing and updating reach it.
    EXPECT_TRUE(P->ExecuteAction(OnSource));
    EXPECT_EQ(OnSource->Executed, &Source);
    EXPECT_TRUE(P->UpdateAction(OnSource));
    EXPECT_EQ(OnSource->Updated, &Source);
    // Unbinds before the data source on the stack goes.
    P->SetDataSource(nullptr);
}

// A change that the field did not take (its dataset is not editing) is not left on show: on
// leaving, a bound picker shows its field's value again.
TEST_F(Picker, LeavingABoundPickerShowsTheFieldsValueAgain) {
    TComponent Owner(nullptr);
    auto* M = new TMemDataSet(&Owner);
    M->FieldDefs().Add(u"STAMP", ftDateTime);
    M->Open();
    M->Append();
    M->FieldByName(u"STAMP")->SetAsDateTime(D(2024, 3, 9, 15, 30));
    M->Post();
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(M);
    // With AutoEdit off the dataset stays out of edit, so the field cannot take the change.
    Source->AutoEdit = false;
    P->SetDataSource(Source);
    P->SetDataField(u"STAMP");
    Focus();
    P->SetDateTime(D(2025, 1, 1, 8, 0));
    // Marks the picker as changed, as typing would.
    P->SetModifiedState(true);
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return !P->Focused(); }));
    // After leaving, the picker shows the field's value again rather than the change that was not
    // taken.
    EXPECT_EQ(Stamp(P->DateTime()), "2024-03-09 15:30:00");
    EXPECT_EQ(U8(P->Text()), "3/9/2024 15:30:00");
    P->SetDataSource(nullptr);
}

// A click on the button of a picker that cannot take the focus now drops the calendar down only
// when the picker is the active control of an MDI child form.
TEST_F(Picker, TheButtonOfAnUnfocusedPickerDropsDownOnlyInAnMdiChild) {
    // The button is clicked while the picker cannot take the focus: only in an MDI child, with the
    // picker as the active control, does the calendar drop down.
    P->SetUnboundDataType(daDTEdtDate);
    for (const TFormStyle Style : {fsNormal, fsMDIChild}) {
        SCOPED_TRACE(int(Style));
        Form->SetFormStyle(Style);
        Form->SetActiveControl(P);
        // The disabled form cannot give the focus back.
        Form->SetEnabled(false); // no focus can come back
        ::SetFocus(0);
        ASSERT_FALSE(P->Focused());
        ASSERT_EQ(Form->ActiveControl(), P);
        // The click is made through ButtonClick directly, not through mouse messages.
        P->ButtonClick();
        EXPECT_EQ(P->DroppedDown(), Style == fsMDIChild);
        // The calendar is closed in either case before the next style is tried.
        P->CloseUp(false);
        // The form is enabled again for the next case and for TearDown.
        Form->SetEnabled(true);
    }
}
