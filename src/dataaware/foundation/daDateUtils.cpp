/*
 * Parses dates and times typed in the user's locale into serial date values, checks such text,
 * finds and selects the date or time part an edit caret is in, and reads back numbers shown with a
 * display format. The scanners share one cursor: a 1-based Pos passed by reference and moved past
 * what they consume. The date and time scanners also skip the blanks after them, so daScanDate and
 * daScanTime can run one after the other on the same text. Date order, separators, month names and
 * AM/PM markers are read from the global FormatSettings on every call. daIsValidDate,
 * daIsValidTime and daIsValidDateTime succeed only when the scan reaches past the last character,
 * while the Def converters fall back to 0.
 */
#include "dataaware/foundation/daDateUtils.h"

#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/gui/StdCtrls.h"

#include <cmath>
#include <vector>

namespace {

// Days per month: the first row is for common years and the second for leap years, indexed by
// daIsLeapYear's bool.
const int DaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

int DaysOf(int Year, int Month) {
    // Month must be 1 to 12, and nothing here checks it; daEncodeDate tests the range before
    // reaching this.
    return DaysInMonth[daIsLeapYear(Year)][Month - 1];
}

// 1-based positions of every C in S.
std::vector<int> Positions(const String& S, Char C, int From = 1) {
    std::vector<int> R;
    // A From below 1 starts at the first character, and matches before From are not reported.
    for (int I = std::max(From, 1); I <= Length(S); ++I)
        if (S[I - 1] == C) R.push_back(I);
    return R;
}

} // namespace

void daScanBlanks(const String& S, int& Pos) {
    // A Pos below 1 or past the end is left unchanged.
    while (Pos >= 1 && Pos <= Length(S) && S[Pos - 1] == u' ')
        ++Pos;
}

bool daScanNumber(const String& S, int& Pos, Word& Number) {
    daScanBlanks(S, Pos);
    if (Pos < 1) return false;
    int I = Pos;
    unsigned N = 0;
    // Reading stops once N reaches 1000, so N stays within a Word: '12345' reads 1234 and leaves
    // Pos on the '5'. Leading zeros keep N at 0 and do not count toward the limit.
    while (I <= Length(S) && S[I - 1] >= u'0' && S[I - 1] <= u'9' && N < 1000) {
        N = N * 10 + (S[I - 1] - u'0');
        ++I;
    }
    if (I > Pos) {
        Number = static_cast<Word>(N);
        Pos = I;
        return true;
    }
    // With no digit, three letters equal (ignoring case) to a locale short month name give that
    // month's number, e.g. a match with ShortMonthNames[0] gives 1.
    const String Three = Copy(S, Pos, 3);
    if (Length(Three) < 3) return false;
    for (int M = 0; M < 12; ++M)
        if (AnsiSameText(Three, FormatSettings.ShortMonthNames[M])) {
            Number = static_cast<Word>(M + 1);
            Pos += 3;
            return true;
        }
    return false;
}

bool daScanText(const String& S, int& Pos, const String& Symbol) {
    // An empty symbol never matches, so an empty AM or PM string in the locale consumes nothing.
    if (Symbol.empty()) return false;
    daScanBlanks(S, Pos);
    if (Pos < 1) return false;
    if (!AnsiSameText(Copy(S, Pos, Length(Symbol)), Symbol)) return false;
    Pos += Length(Symbol);
    return true;
}

bool daScanChar(const String& S, int& Pos, Char Ch) {
    daScanBlanks(S, Pos);
    if (Pos < 1 || Pos > Length(S) || S[Pos - 1] != Ch) return false;
    ++Pos;
    return true;
}

int daGetDateOrder(const String& DateFormat) {
    // The first D, Y or M letter decides: 'dd/mm/yyyy' gives doDMY and 'yyyy-mm-dd' gives doYMD. A
    // format with none of them gives doMDY.
    for (Char C : DateFormat) {
        switch (C) {
        case u'D':
        case u'd':
            return doDMY;
        case u'Y':
        case u'y':
            return doYMD;
        case u'M':
        case u'm':
            return doMDY;
        default:
            break;
        }
    }
    return doMDY;
}

bool daIsLeapYear(int Year) {
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int daNextDayInMonth(int Year, int Month, int Day) {
    // Wraps to 1 after the month's last day: day 28 of February 2023 gives 1, and in 2024 it gives
    // 29.
    return Day >= DaysOf(Year, Month) ? 1 : Day + 1;
}

int daPriorDayInMonth(int Year, int Month, int Day) {
    return Day <= 1 ? DaysOf(Year, Month) : Day - 1;
}

bool daEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
    // Out-of-range parts are rejected before DaysOf is called, so Month is valid there.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysOf(Year, Month))
        return false;
    int Before = 0;
    for (int M = 1; M < Month; ++M)
        Before += DaysOf(Year, M);
    const int Y = Year - 1;
    // Counts days from the start of year 1 by the Gregorian leap rules, then shifts them. Traced
    // for 1 Jan 1900: Y=1899 gives 693135 + 474 - 18 + 4 + 0 + 1 - 693594 = 2.
    Date = Y * 365 + Y / 4 - Y / 100 + Y / 400 + Before + Day - 693594;
    return true;
}

bool daEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
    if (Hour < 0 || Min < 0 || Sec < 0 || MSec < 0 || Hour > 23 || Min > 59 || Sec > 59 || MSec > 999)
        return false;
    // A fraction of a day: 12:00:00 gives 43200000 / 86400000 = 0.5.
    Time = ((Hour * 60.0 + Min) * 60000.0 + Sec * 1000.0 + MSec) / 86400000.0;
    return true;
}

int daCurrentYear() {
    Word Y, M, D;
    DecodeDate(Now(), Y, M, D);
    return Y;
}

bool daScanDate(const String& S, int& Pos, TDateTime& Date, int Epoch) {
    const int Order = daGetDateOrder(FormatSettings.ShortDateFormat);
    const Char Sep = FormatSettings.DateSeparator;
    Word N1, N2, N3;
    // Two numbers with a separator between them are required, so a single number fails.
    if (!(daScanNumber(S, Pos, N1) && daScanChar(S, Pos, Sep) && daScanNumber(S, Pos, N2))) return false;
    int Y, M, D;
    // A third part makes a full date in locale order. With two parts, the text is day and month in
    // the current year, and year-first locales read it as month then day.
    if (daScanChar(S, Pos, Sep)) {
        if (!daScanNumber(S, Pos, N3)) return false;
        switch (Order) {
        case doMDY:
            Y = N3, M = N1, D = N2;
            break;
        case doDMY:
            Y = N3, M = N2, D = N1;
            break;
        default:
            Y = N1, M = N2, D = N3;
            break;
        }
        // Two-digit years go into the hundred years starting at Epoch: with 1950, 49 becomes 2049
        // and 50 stays 1950. Years of three or more digits are kept as typed.
        if (Y < 100) {
            Y += (Epoch / 100) * 100;
            if (Y < Epoch) Y += 100;
        }
    } else {
        Y = daCurrentYear();
        if (Order == doDMY)
            D = N1, M = N2;
        else
            M = N1, D = N2;
    }
    // This leaves Pos on the first character of a following time, which daScanTime and TimeStartOf
    // rely on.
    daScanBlanks(S, Pos);
    // Impossible days, such as the 31st of February, fail here.
    return daEncodeDate(Y, M, D, Date);
}

bool daScanDate1950(const String& S, int& Pos, TDateTime& Date) {
    return daScanDate(S, Pos, Date, 1950);
}

bool daScanTime(const String& S, int& Pos, TDateTime& Time) {
    const Char Sep = FormatSettings.TimeSeparator;
    Word H, M, Sec = 0;
    if (!(daScanNumber(S, Pos, H) && daScanChar(S, Pos, Sep) && daScanNumber(S, Pos, M))) return false;
    // A second separator commits to seconds, so '10:30:' fails instead of reading as 10:30.
    if (daScanChar(S, Pos, Sep) && !daScanNumber(S, Pos, Sec)) return false;
    int Base = -1;
    if (daScanText(S, Pos, FormatSettings.TimeAMString) || daScanText(S, Pos, u"AM"))
        Base = 0;
    else if (daScanText(S, Pos, FormatSettings.TimePMString) || daScanText(S, Pos, u"PM"))
        Base = 12;
    int Hour = H;
    if (Base >= 0) {
        // With a marker the hour must be 1 to 12 and is turned into 24-hour form: 12 AM gives 0,
        // 12 PM gives 12 and 3 PM gives 15. Without a marker, daEncodeTime limits the hour to
        // 0-23.
        if (Hour < 1 || Hour > 12) return false;
        if (Hour == 12) Hour = 0;
        Hour += Base;
    }
    daScanBlanks(S, Pos);
    return daEncodeTime(Hour, M, Sec, 0, Time);
}

bool daStrToDate(const String& S, TDateTime& Date) {
    int Pos = 1;
    // Text after the date is not checked here.
    return daScanDate1950(S, Pos, Date);
}

bool daStrToDateEpoch(const String& S, TDateTime& Date, int Epoch) {
    int Pos = 1;
    return daScanDate(S, Pos, Date, Epoch);
}

bool daTypedDateValue(const String& S, int Epoch, TDateTime& Value) {
    TDateTime D;
    if (!daStrToDateEpoch(S, D, Epoch)) return false;
    TDateTime Full;
    // The date comes from daStrToDateEpoch, and the time of day from the runtime's own parse of
    // the whole text. When that parse fails, no time is added.
    const double T = TryStrToDateTime(S, Full) ? std::fabs(Full - std::trunc(Full)) : 0;
    // For a date below zero, the time moves the value further from zero: -1 with 06:00 gives
    // -1.25.
    Value = D + (D < 0 ? -T : T);
    return true;
}

bool daIsValidDate(const String& S) {
    int Pos = 1;
    TDateTime D;
    return daScanDate1950(S, Pos, D) && Pos > Length(S);
}

bool daIsValidTime(const String& S) {
    int Pos = 1;
    TDateTime T;
    return daScanTime(S, Pos, T) && Pos > Length(S);
}

bool daIsValidDateTime(const String& S) {
    int Pos = 1;
    TDateTime D, T;
    return daScanDate1950(S, Pos, D) && daScanTime(S, Pos, T) && Pos > Length(S);
}

TDateTime daStrToDateTimeDef(const String& S) {
    int Pos = 1;
    TDateTime D, T;
    if (daScanDate1950(S, Pos, D) && daScanTime(S, Pos, T) && Pos > Length(S)) return D + (D < 0 ? -T : T);
    return 0;
}

TDateTime daStrToDateDef(const String& S) {
    TDateTime D;
    // Unlike the other Def converters, this one ignores text after the date.
    return daStrToDate(S, D) ? D : 0;
}

TDateTime daStrToTimeDef(const String& S) {
    int Pos = 1;
    TDateTime T;
    return daScanTime(S, Pos, T) && Pos > Length(S) ? T : 0;
}

bool daIsValidFloat(const String& S) {
    double V;
    // No field holds an infinity or a NaN, and no filter or SQL reads one back.
    return S.empty() || (TryStrToFloat(S, V) && std::isfinite(V));
}

bool daIsValidInteger(const String& S) {
    for (int I = 0; I < static_cast<int>(S.size()); ++I) {
        if (S[I] >= u'0' && S[I] <= u'9') continue;
        // A leading minus counts only when something follows it, so '-' alone fails. The empty
        // string passes because the loop never runs.
        if (I == 0 && S[I] == u'-' && S.size() > 1) continue;
        return false;
    }
    return true;
}

namespace {

// The part of the time that starts at TimeStart, for a caret after CaretPos characters.
int TimePartAt(int CaretPos, const String& S, int TimeStart) {
    // Counts time separators in the first CaretPos characters from TimeStart: none means hour, one
    // minute, two second, unless the caret is over two characters past the second separator. For
    // '10:30:15 PM', caret 8 is in the seconds (8-6=2) and caret 10 in the marker.
    const std::vector<int> Seps =
        Positions(Copy(S, 1, std::max(CaretPos, 0)), FormatSettings.TimeSeparator, TimeStart);
    if (Seps.empty()) return dtpHour;
    if (Seps.size() == 1) return dtpMinute;
    return CaretPos - Seps[1] > 2 ? dtpAmPm : dtpSecond;
}

// Where the time of S starts: after a date scanned from 1 (0 when there is none and the text
// is not a time alone).
int TimeStartOf(const String& S, bool TimeOnly) {
    if (TimeOnly) return 1;
    int Pos = 1;
    TDateTime D;
    // Pos ends after the date and its blanks: on the time's first character, or past the end for a
    // date alone.
    return daScanDate1950(S, Pos, D) ? Pos : 0;
}

} // namespace

int daGetDateTimePartAt(int CaretPos, const String& S, bool TimeOnly) {
    const int TimeStart = TimeStartOf(S, TimeOnly);
    // A date alone has no time to be in, even with the caret at its end.
    const bool HasTime = TimeOnly || (TimeStart > 0 && TimeStart <= Length(S));
    // The time begins one character before TimeStart. For '01/02/2020 10:30' (TimeStart 12), caret
    // 11 counts as time, and so does caret 10, just before the blank.
    if (HasTime &&
        (TimeOnly || CaretPos >= TimeStart - 1 || (CaretPos == TimeStart - 2 && S[TimeStart - 2] == u' ')))
        return TimePartAt(CaretPos, S, TimeStart);
    const int Order = daGetDateOrder(FormatSettings.ShortDateFormat);
    // The number of date separators before the caret gives the part's place. More than two are
    // read as the day.
    const int Before =
        static_cast<int>(Positions(Copy(S, 1, std::max(CaretPos, 0)), FormatSettings.DateSeparator).size());
    // Columns are taken by Order in the sequence month-day-year, day-month-year, year-month-day.
    // With a day-first locale, a caret after one separator is in the month.
    static const int Parts[3][3] = {{dtpMonth, dtpDay, dtpYear},  // first part by order
                                    {dtpDay, dtpMonth, dtpMonth}, // second
                                    {dtpYear, dtpYear, dtpDay}};  // third
    return Before <= 2 ? Parts[Before][Order] : dtpDay;
}

int daGetTimePartAt(int CaretPos, const String& S) {
    if (CaretPos <= 0) return dtpHour;
    return TimePartAt(CaretPos, S, 1);
}

void daSelectDateTimePart(int Part, TCustomEdit* Edit, bool TimeOnly) {
    const String S = Edit->Text();
    int Start = 0, Len = 0;
    // The tokens between Sep characters from From on: 1-based start and length.
    auto Tokens = [&](Char Sep, int From) {
        std::vector<std::pair<int, int>> R;
        int TokenStart = From;
        for (int I = From; I <= Length(S) + 1; ++I)
            if (I > Length(S) || S[I - 1] == Sep) {
                R.push_back({TokenStart, I - TokenStart});
                TokenStart = I + 1;
            }
        return R;
    };
    // Cuts a token at its first blank, dropping a marker or time that follows: (7,5) '15 PM'
    // becomes (7,2).
    auto CutAtBlank = [&](std::pair<int, int> T) {
        const int Blank = Pos(u" ", Copy(S, T.first, T.second));
        if (Blank > 0) T.second = Blank - 1;
        return T;
    };
    if (Part >= dtpHour) {
        const int TimeStart = TimeStartOf(S, TimeOnly);
        if (TimeStart > 0 && TimeStart <= Length(S)) {
            const auto T = Tokens(FormatSettings.TimeSeparator, TimeStart);
            std::pair<int, int> Tok{0, 0};
            if (Part == dtpHour || Part == dtpMinute) {
                // Part - dtpHour is the token index, so the hour is the first token and the minute
                // the second.
                if (static_cast<int>(T.size()) > Part - dtpHour) Tok = CutAtBlank(T[Part - dtpHour]);
            } else if (Part == dtpSecond) {
                if (T.size() > 2) Tok = CutAtBlank(T[2]);
            } else {
                // The marker follows the blank in the last token ("12:30:00 PM", "12:30 PM").
                const auto Last = T.back();
                const int Blank = Pos(u" ", Copy(S, Last.first, Last.second));
                // For '12:30 PM', the last token is (4,5) with its blank at 3, giving (7,2), the
                // 'PM'. A single token has no marker.
                if (T.size() > 1 && Blank > 0) Tok = {Last.first + Blank, Last.second - Blank};
            }
            // Tokens are 1-based and the selection is 0-based. If no token matched, an empty
            // selection is placed at the start.
            if (Tok.first > 0) Start = Tok.first - 1, Len = Tok.second;
        }
    } else {
        const int Order = daGetDateOrder(FormatSettings.ShortDateFormat);
        // Rows follow Part as day, month, year, and columns follow the same order sequence as in
        // daGetDateTimePartAt.
        static const int Index[3][3] = {{1, 0, 2},  // day by order
                                        {0, 1, 1},  // month
                                        {2, 2, 0}}; // year
        const auto T = Tokens(FormatSettings.DateSeparator, 1);
        const int I = Index[Part][Order];
        if (I < static_cast<int>(T.size())) {
            // The last date token also holds any time, which the cut at the blank removes.
            const auto Tok = CutAtBlank(T[I]);
            Start = Tok.first - 1, Len = Tok.second;
        }
    }
    Edit->SetSelStart(Start);
    Edit->SetSelLength(Len);
}

bool daStrToFloatDisplay(const String& S, double& Value, const String& DisplayFormat) {
    Value = 0;
    // Empty text means zero and counts as valid.
    if (S.empty()) return true;
    const Char Dec = FormatSettings.DecimalSeparator;
    const Char Thou = FormatSettings.ThousandSeparator;
    const Char Curr = FormatSettings.CurrencyString.empty() ? Char(0) : FormatSettings.CurrencyString[0];
    auto IsStart = [&](Char C, bool WithMinus) {
        return (C >= u'0' && C <= u'9') || C == u'(' || C == Dec || (WithMinus && C == u'-');
    };
    size_t I = 0;
    // Leading text, such as a currency symbol, is skipped up to a digit, '(', the decimal
    // separator or a minus.
    while (I < S.size() && !IsStart(S[I], true))
        ++I;
    bool Negative = false;
    // A leading minus is remembered and put back in front of the collected text.
    if (I < S.size() && S[I] == u'-') {
        Negative = true;
        while (I < S.size() && !IsStart(S[I], false))
            ++I;
    }
    String Collected;
    bool Exponent = false;
    for (size_t J = I; J < S.size(); ++J) {
        const Char C = S[J];
        const bool Digit = C >= u'0' && C <= u'9';
        if (Digit || C == Dec) {
            Collected += C;
        } else if (C == u'(') {
            // A shown parenthesis negative becomes a minus in place: '(12.5)' collects '-12.5'.
            Collected += u'-';
        } else if (C == u')' || C == Thou || (Curr && C == Curr)) {
            // shown, not part of the number
        } else if (Exponent && (C == u'+' || C == u'-') && !Collected.empty() &&
                   (Collected.back() == u'E' || Collected.back() == u'e')) {
            // A sign is kept only right after an exponent letter.
            Collected += C;
        } else if ((C == u'E' || C == u'e') && J + 1 < S.size() &&
                   ((S[J + 1] >= u'0' && S[J + 1] <= u'9') || S[J + 1] == u'+' || S[J + 1] == u'-' ||
                    S[J + 1] == u' ')) {
            // E starts an exponent only when a digit, sign or blank follows it.
            Exponent = true;
            Collected += C;
        }
    }
    if (Negative) Collected = u"-" + Collected;
    TFormatSettings FS = FormatSettings;
    double V;
    if (!TryStrToFloat(Collected, V, FS)) return false;
    // This recovers a sign the format shows without a minus or parentheses. For example,
    // '1,234.50-' under a format whose negative section adds a trailing minus collects 1234.50.
    // Formatting -V reproduces the text, so the value is negated.
    if (V > 0 && !DisplayFormat.empty() && FormatFloat(DisplayFormat, V) != S &&
        FormatFloat(DisplayFormat, -V) == S)
        V = -V;
    Value = V;
    return true;
}
