/*
 * Checks the base layer's free string routines against fixed tables and against reference
 * versions: UTF-8 conversion, one-based Pos, Copy, Delete and Insert with their clamping,
 * trimming, quoting, replacing, letter-case mapping and comparison, integer, float and boolean
 * text, currency layouts and markup escaping. Table tests loop over Case arrays and print the
 * input on failure. The random tests use fixed std::mt19937 seeds so every run sees the same
 * inputs, and compare with Qt's QString case functions or with byte-at-a-time UTF-8 readers
 * defined here. ConvertErrorOf turns an expected EConvertError into its message, so a table can
 * state "no error" as an empty string.
 */
#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"

#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Runs F and returns the message of the EConvertError it raises ("" when none).
template <typename F> String ConvertErrorOf(F&& Fn) {
    // Only EConvertError is caught; any other exception passes on to the test.
    try {
        Fn();
    } catch (const EConvertError& E) {
        return E.Message();
    }
    return String();
}

const String Emoji = u"\U0001F600"; // one code point, two Chars

} // namespace

// Malformed input becomes U+FFFD. A byte that cannot start a sequence gives one, and a sequence
// cut short gives one. An overlong form, an encoded surrogate or a value past U+10FFFF gives one
// per byte.
TEST(Strings, Utf8ConversionReplacesMalformedSequences) {
    struct Case {
        std::string Utf8;
        String Text;
    } Cases[] = {
        {"Größe", u"Größe"},
        {"\xF0\x9F\x98\x80", Emoji},                       // four bytes: a surrogate pair
        {std::string("a\xFF") + "b", u"a\uFFFDb"},         // not a lead byte
        {"\xC3", u"\uFFFD"},                               // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Utf8ToString(C.Utf8), C.Text) << C.Utf8;
    EXPECT_EQ(StringToUtf8(u"Größe" + Emoji), "Größe\xF0\x9F\x98\x80");
    // A lone surrogate has no UTF-8 form and is written as the replacement character.
    EXPECT_EQ(StringToUtf8(String(1, Char(0xD800)) + u"x"), "\xEF\xBF\xBDx"); // a lone surrogate
    String Out = u"ab";
    // AppendUtf8 decodes onto the end of existing text.
    AppendUtf8(Out, "cß");
    EXPECT_EQ(Out, u"abcß");
}

TEST(Strings, PosAndPosExAreOneBasedAndZeroWhenAbsent) {
    struct Case {
        String Sub, S;
        // Pos and PosEx return a one-based Char index, or 0. An empty Sub or text is never found.
        // PosEx returns 0 when Offset is below 1 or past the last Char, and Offset equal to the
        // last position still finds "c". The emoji is two Chars, so "x" after it is at 3.
        int Offset, Pos, PosEx;
    } Cases[] = {
        {u"b", u"abcb", 1, 2, 2},      {u"b", u"abcb", 3, 2, 4}, {u"abcb", u"abcb", 1, 1, 1},
        {u"x", u"abc", 1, 0, 0},       {u"", u"abc", 1, 0, 0},  // an empty text is never found
        {u"a", u"", 1, 0, 0},          {u"b", u"abc", 0, 2, 0}, // Offset < 1
        {u"c", u"abc", 3, 3, 3},                                // the last position
        {u"c", u"abc", 4, 3, 0},                                // beyond
        {u"abcd", u"abc", 1, 0, 0},                             // longer than the text
        {u"x", Emoji + u"x", 1, 3, 3},                          // a surrogate pair counts as two Chars
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Sub) + " in " + StringToUtf8(C.S));
        EXPECT_EQ(Pos(C.Sub, C.S), C.Pos);
        EXPECT_EQ(AnsiPos(C.Sub, C.S), C.Pos);
        EXPECT_EQ(PosEx(C.Sub, C.S, C.Offset), C.PosEx);
    }
}

TEST(Strings, CopyClampsIndexAndCount) {
    struct Case {
        String S;
        int Index, Count;
        String Expected;
    } Cases[] = {
        {u"abcdef", 2, 3, u"bcd"},
        {u"abcdef", 5, 10, u"ef"},
        {u"abcdef", 0, 2, u"ab"},
        {u"abcdef", -5, 2, u"ab"},
        {u"abcdef", 7, 1, u""},
        {u"abcdef", 6, 1, u"f"},
        {u"abcdef", 2, 0, u""},
        {u"abcdef", 2, -1, u""},
        {u"", 1, 1, u""},
        {u"abcdef", 1, std::numeric_limits<int>::max(), u"abcdef"},
        {Emoji + u"x", 2, 2, Emoji.substr(1) + u"x"}, // half a pair is a Char like any other
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Copy(C.S, C.Index, C.Count), C.Expected) << C.Index << "," << C.Count;
}

TEST(Strings, DeleteIgnoresOutOfRangeIndexesAndClampsCount) {
    struct Case {
        int Index, Count;
        String Expected;
    } Cases[] = {
        {2, 2, u"adef"},   {5, 10, u"abcd"},  {1, 6, u""},        {0, 2, u"abcdef"},
        {7, 1, u"abcdef"}, {3, 0, u"abcdef"}, {3, -2, u"abcdef"}, {6, 1, u"abcde"},
    };
    for (const Case& C : Cases) {
        String S = u"abcdef";
        Delete(S, C.Index, C.Count);
        EXPECT_EQ(S, C.Expected) << C.Index << "," << C.Count;
    }
}

TEST(Strings, InsertClampsIndex) {
    struct Case {
        String S;
        int Index;
        String Expected;
    } Cases[] = {
        {u"abc", 1, u"XYabc"}, {u"abc", 2, u"aXYbc"},  {u"abc", 4, u"abcXY"}, {u"abc", 99, u"abcXY"},
        {u"abc", 0, u"XYabc"}, {u"abc", -3, u"XYabc"}, {u"", 5, u"XY"},
    };
    for (const Case& C : Cases) {
        String S = C.S;
        Insert(u"XY", S, C.Index);
        EXPECT_EQ(S, C.Expected) << C.Index;
    }
}

TEST(Strings, LengthPaddingAndRepetition) {
    EXPECT_EQ(Length(u""), 0);
    // Length counts Chars, so the single emoji code point is 2.
    EXPECT_EQ(Length(Emoji), 2);
    String S = u"abc";
    // Growing pads with zero Chars, so the expected string is built with an explicit length to
    // keep its NULs.
    SetLength(S, 5);
    EXPECT_EQ(S, String(u"abc\0\0", 5));
    SetLength(S, 1);
    EXPECT_EQ(S, u"a");
    // A negative length empties the text instead of raising.
    SetLength(S, -1);
    EXPECT_EQ(S, u"");
    EXPECT_EQ(StringOfChar(u'-', 3), u"---");
    EXPECT_EQ(StringOfChar(u'-', -1), u"");
    EXPECT_EQ(DupeString(u"ab", 3), u"ababab");
    EXPECT_EQ(DupeString(u"ab", 0), u"");
}

TEST(Strings, TrimRemovesBlanksAndControlCharactersOnly) {
    struct Case {
        String S, Both, Left, Right;
    } Cases[] = {
        {u" \t\r\na b\x01 ", u"a b", u"a b\x01 ", u" \t\r\na b"},
        {u"", u"", u"", u""},
        {u"   ", u"", u"", u""},
        {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"}, // not <= ' '
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Trim(C.S), C.Both);
        EXPECT_EQ(TrimLeft(C.S), C.Left);
        EXPECT_EQ(TrimRight(C.S), C.Right);
    }
}

TEST(Strings, DelimitersByPosition) {
    // LastDelimiter gives the one-based position of the last Char from the set: '.' at 9 beats '/'
    // at 4. It gives 0 when none is present or the text is empty.
    EXPECT_EQ(LastDelimiter(u"/.", u"dir/file.ext"), 9);
    EXPECT_EQ(LastDelimiter(u"/", u"dir/file.ext"), 4);
    EXPECT_EQ(LastDelimiter(u"\\", u"dir/file.ext"), 0);
    EXPECT_EQ(LastDelimiter(u"/", u""), 0);
    // IsDelimiter takes a one-based index, and 0 or one past the end is false.
    EXPECT_TRUE(IsDelimiter(u"/.", u"a.b", 2));
    EXPECT_FALSE(IsDelimiter(u"/.", u"a.b", 1));
    EXPECT_FALSE(IsDelimiter(u"/.", u"a.b", 0));
    EXPECT_FALSE(IsDelimiter(u"/.", u"a.b", 4));
}

TEST(Strings, QuotingRoundTripsAndDequotingLeavesUnquotedTextAlone) {
    // QuotedStr wraps the text in single quotes and doubles the quotes inside, so empty text
    // becomes two quotes.
    EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
    EXPECT_EQ(QuotedStr(u""), u"''");
    EXPECT_EQ(AnsiQuotedStr(u"say \"hi\"", u'"'), u"\"say \"\"hi\"\"\"");
    struct Case {
        String S, Expected;
    } Cases[] = {
        {u"'it''s'", u"it's"}, {u"''", u""},    {u"'abc'def", u"abc"}, // text after the closing quote
        {u"abc", u"abc"},      {u"", u""},      {u"'abc", u"'abc"},    // unterminated
        {u"'a''", u"'a''"},    {u"''''", u"'"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(AnsiDequotedStr(C.S, u'\''), C.Expected) << StringToUtf8(C.S);
    // Dequoting what QuotedStr made must restore the text, including quotes inside it and empty
    // text.
    for (const String& S : {String(u"x"), String(u"'q'"), String(u"a''b"), String(u"")})
        EXPECT_EQ(AnsiDequotedStr(QuotedStr(S), u'\''), S);
}

TEST(Strings, StringReplaceFlags) {
    struct Case {
        String S, Old, New;
        TReplaceFlags Flags;
        String Expected;
    } Cases[] = {
        {u"aXbxc", u"x", u"--", TReplaceFlags{}, u"aXb--c"},
        {u"aXbxc", u"x", u"--", rfReplaceAll, u"aXb--c"},
        {u"aXbxc", u"x", u"--", rfIgnoreCase, u"a--bxc"},
        {u"aXbxc", u"x", u"--", rfReplaceAll | rfIgnoreCase, u"a--b--c"},
        {u"ÄäÖ", u"ä", u"ae", rfReplaceAll | rfIgnoreCase, u"aeaeÖ"}, // beyond ASCII
        {u"aaaa", u"aa", u"a", rfReplaceAll, u"aa"},                  // no re-scan of the result
        {u"abc", u"", u"x", rfReplaceAll, u"abc"},
        {u"abc", u"b", u"", rfReplaceAll, u"ac"},
        {u"", u"b", u"x", rfReplaceAll, u""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(StringReplace(C.S, C.Old, C.New, C.Flags), C.Expected) << StringToUtf8(C.S);
}

TEST(Strings, StartsEndsContains) {
    struct Case {
        String Sub, Text;
        bool Starts, StartsT, Ends, EndsT, Contains, ContainsT;
    } Cases[] = {
        {u"ab", u"abcAB", true, true, false, true, true, true},
        {u"AB", u"abcab", false, true, false, true, false, true},
        {u"cab", u"abcab", false, false, true, true, true, true},
        {u"x", u"abc", false, false, false, false, false, false},
        {u"abcd", u"abc", false, false, false, false, false, false},
        {u"", u"abc", true, true, true, true, false, false},
        {u"ÄB", u"äbc", false, true, false, false, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Sub) + " / " + StringToUtf8(C.Text));
        EXPECT_EQ(StartsStr(C.Sub, C.Text), C.Starts);
        EXPECT_EQ(StartsText(C.Sub, C.Text), C.StartsT);
        EXPECT_EQ(EndsStr(C.Sub, C.Text), C.Ends);
        EXPECT_EQ(EndsText(C.Sub, C.Text), C.EndsT);
        EXPECT_EQ(ContainsStr(C.Text, C.Sub), C.Contains);
        EXPECT_EQ(ContainsText(C.Text, C.Sub), C.ContainsT);
    }
}

// One fold for "without regard to letter case"; A-Z only where asked for by name.
TEST(Strings, CaseRoutinesFoldEveryLetterAndTheAsciiOnesAToZOnly) {
    // UpperCase and LowerCase map letters beyond ASCII and outside the basic plane, where the
    // letter is a surrogate pair.
    EXPECT_EQ(UpperCase(u"abc-äö-ǆ-𐐨"), u"ABC-ÄÖ-Ǆ-𐐀");
    EXPECT_EQ(LowerCase(u"ABC-ÄÖ-𐐀"), u"abc-äö-𐐨");
    EXPECT_EQ(UpperCase(u"straße"), u"STRAßE"); // one-to-one: the text keeps its length
    EXPECT_EQ(AnsiUpperCase(u"abc-äö"), u"ABC-ÄÖ");
    EXPECT_EQ(AnsiLowerCase(u"ABC-ÄÖ"), u"abc-äö");
    // The Ascii routines change only A to Z and a to z.
    EXPECT_EQ(AsciiUpperCase(u"abc-äö"), u"ABC-äö");
    EXPECT_EQ(AsciiLowerCase(u"ABC-ÄÖ"), u"abc-ÄÖ");
    struct Case {
        const char16_t *A, *B;
        int Compare;    // CompareText's sign
        bool AsciiSame; // AsciiSameText
    };
    // CompareText returns exactly -1, 0 or 1, and swapping the arguments negates it. Case mapping
    // is one letter to one letter, so "ß" and "SS" differ, as do dotless "ı" and "I". The Kelvin
    // sign equals "k", and the final sigma matches the capital. AsciiSameText only accepts
    // differences within A to Z.
    const Case Cases[] = {
        {u"abc", u"ABC", 0, true},   {u"abc", u"ABD", -1, false}, {u"b", u"A", 1, false},
        {u"ab", u"abc", -1, false},  {u"ä", u"Ä", 0, false},      {u"Über", u"üBER", 0, false},
        {u"aä", u"AÖ", -1, false},   {u"𐐨x", u"𐐀X", 0, false},    {u"Σίσυφος", u"ΣΊΣΥΦΟΣ", 0, false},
        {u"ß", u"SS", 1, false},     {u"", u"", 0, true},         {u"ı", u"I", 1, false},
        {u"\u212a", u"k", 0, false}, {u"_", u"a", 1, false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CompareText(C.A, C.B), C.Compare) << StringToUtf8(C.A) << " " << StringToUtf8(C.B);
        EXPECT_EQ(CompareText(C.B, C.A), -C.Compare) << StringToUtf8(C.A) << " " << StringToUtf8(C.B);
        EXPECT_EQ(SameText(C.A, C.B), C.Compare == 0) << StringToUtf8(C.A) << " " << StringToUtf8(C.B);
        EXPECT_EQ(AnsiSameText(C.A, C.B), C.Compare == 0) << StringToUtf8(C.A) << " " << StringToUtf8(C.B);
        EXPECT_EQ(AsciiSameText(C.A, C.B), C.AsciiSame) << StringToUtf8(C.A) << " " << StringToUtf8(C.B);
    }
    // Ignoring case only for A to Z leaves "ä" and "Ä" unequal, with "ä" ranking after.
    EXPECT_GT(AsciiCompareText(u"ä", u"Ä"), 0);
    // AnsiCompareStr is case-sensitive but orders by letter first: "a" comes before "A", and "A"
    // before "b". CompareStr compares Chars directly.
    EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);
    EXPECT_LT(AnsiCompareStr(u"A", u"b"), 0);
    EXPECT_GT(CompareStr(u"b", u"a"), 0);
}

// A position found in an upper-cased copy is the same position in the text: letters whose full
// upper case takes more characters ("ß" -> "SS") keep their one character, as the routines the
// layer stands for keep a text's length.
TEST(Strings, AnsiCaseRoutinesKeepATextsLengthAndItsPositions) {
    struct Case {
        String Text, Upper, Lower;
    };
    const Case Cases[] = {
        {u"// Straße", u"// STRAßE", u"// straße"},
        {u"\ufb01le", u"\ufb01LE", u"\ufb01le"},                                     // the ligature fi
        {u"\u0149a", u"\u0149A", u"\u0149a"},                                        // n after an apostrophe
        {u"\u0390x", u"\u0390X", u"\u0390x"},                                        // iota, two accents
        {u"\u0130I", u"\u0130I", u"\u0130i"},                                        // dotted capital I
        {u"\U00010428\U00010400", u"\U00010400\U00010400", u"\U00010428\U00010428"}, // a pair
        {u"a\xd800"
         u"b",
         u"A\xd800"
         u"B",
         u"a\xd800"
         u"b"}, // a lone surrogate
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(AnsiUpperCase(C.Text), C.Upper) << StringToUtf8(C.Text);
        EXPECT_EQ(AnsiLowerCase(C.Text), C.Lower) << StringToUtf8(C.Text);
    }
    const String Sketch = u"// Straße \ufb01x\r\nvoid setup() {}";
    // Because the upper-cased copy keeps every Char in place, the position found in it is the
    // position in the original text.
    EXPECT_EQ(Pos(u"VOID SETUP()", AnsiUpperCase(Sketch)), Pos(u"void setup()", Sketch));
}

// The case routines take a quick way over ASCII text; over any text they answer as the toolkit's
// own Unicode rules do for the whole strings.
TEST(Strings, AnsiCaseRoutinesAnswerAsTheToolkitsRulesOverRandomText) {
    const std::u16string Alphabet =
        u"aAbBzZ09_-~ @[`{\u00e4\u00c4\u00df\u03a3\u03c3\u03c2\u0130\u0131\u00ff\u0178";
    const std::u16string Pair = u"\U00010400\U00010428"; // a letter outside the basic plane, both cases
    // A fixed seed makes a failing round repeat on every run.
    std::mt19937 Random(20261215);
    // Builds 0 to 6 pieces. Each piece is, one time in eight, a whole surrogate pair in either
    // case, and otherwise one Alphabet Char.
    auto Make = [&] {
        String S;
        const int Len = int(Random() % 7);
        for (int I = 0; I < Len; ++I) {
            if (Random() % 8 == 0)
                S += Pair.substr((Random() % 2) * 2, 2);
            else
                S += Alphabet[Random() % Alphabet.size()];
        }
        return S;
    };
    // Q and FromQ move text between String and QString unit for unit, with no UTF-8 step between.
    auto Q = [](const String& S) { return QString::fromUtf16(S.data(), qsizetype(S.size())); };
    auto FromQ = [](const QString& S) {
        return String(reinterpret_cast<const Char*>(S.utf16()), size_t(S.size()));
    };
    // QString::compare may return any magnitude, so only its sign is compared.
    auto Sign = [](int V) { return (V > 0) - (V < 0); };
    // The toolkit's mapping of each code point on its own: a text keeps its length.
    auto Simple = [&](const String& S, bool Upper) {
        String R;
        for (size_t I = 0; I < S.size(); ++I) {
            char32_t C = S[I];
            // Joins a well-formed pair into one code point so QChar maps the letter, not its
            // halves. A lone surrogate is mapped as itself.
            if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF)
                C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
            const char32_t M = Upper ? QChar::toUpper(C) : QChar::toLower(C);
            R += FromQ(QString::fromUcs4(&M, 1));
        }
        return R;
    };
    for (int Round = 0; Round < 20000; ++Round) {
        String A = Make(), B = Make();
        // One round in three makes B depend on A, its upper case or A with a suffix, so equal and
        // prefix-ordered pairs come up often and not only unrelated ones.
        if (Random() % 3 == 0) B = Random() % 2 ? FromQ(Q(A).toUpper()) : A + B;
        const int Want = Sign(QString::compare(Q(A), Q(B), Qt::CaseInsensitive));
        ASSERT_EQ(AnsiCompareText(A, B), Want) << StringToUtf8(A) << " / " << StringToUtf8(B);
        ASSERT_EQ(AnsiSameText(A, B), Want == 0) << StringToUtf8(A) << " / " << StringToUtf8(B);
        ASSERT_EQ(SameText(A, B), Want == 0) << StringToUtf8(A) << " / " << StringToUtf8(B);
        if (!B.empty()) {
            // B's case-folded form appended to A must be found case-blind.
            ASSERT_TRUE(ContainsText(A + FromQ(Q(B).toCaseFolded()), B)) << StringToUtf8(B);
        }
        // ASSERT stops at the first round that differs, so the message names one pair.
        ASSERT_EQ(AnsiUpperCase(A), Simple(A, true)) << StringToUtf8(A);
        ASSERT_EQ(AnsiLowerCase(A), Simple(A, false)) << StringToUtf8(A);
    }
}

TEST(Strings, IntegersToText) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-42), u"-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), u"-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), u"-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::max()), u"9223372036854775807");
    EXPECT_EQ(UIntToStr(std::numeric_limits<UInt64>::max()), u"18446744073709551615");
    EXPECT_EQ(UIntToStr(0xFFFFFFFFu), u"4294967295");
    EXPECT_EQ(IntToHex(255, 4), u"00FF");
    // Digits is a minimum width; longer values are never cut.
    EXPECT_EQ(IntToHex(0x12345, 2), u"12345"); // Digits is a minimum
    EXPECT_EQ(IntToHex(0, 0), u"0");
    // -1 prints as the 32-bit pattern of an int, and Int64 uses 64 bits. A Word gives the four
    // digits "ABCD".
    EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF"); // an int is 32 bits wide
    EXPECT_EQ(IntToHex(Int64(-2), 4), u"FFFFFFFFFFFFFFFE");
    EXPECT_EQ(IntToHex(Word(0xABCD), 2), u"ABCD");
    EXPECT_EQ(IntToHex(UInt64(0x1234567890ABCDEFull), 20), u"00001234567890ABCDEF");
}

TEST(Strings, TextToIntegers) {
    struct Case {
        String S;
        bool IntOk;
        int Int;
        bool Int64Ok;
        Int64 Int64V;
    } Cases[] = {
        {u"123", true, 123, true, 123},
        {u"  -7", true, -7, true, -7},
        {u"+7", true, 7, true, 7},
        {u"$1F", true, 31, true, 31},
        {u"0x1f", true, 31, true, 31},
        {u"X10", true, 16, true, 16},
        {u"-$10", true, -16, true, -16},
        {u"$FFFFFFFF", true, -1, true, 0xFFFFFFFF}, // hexadecimal fills all bits
        {u"2147483647", true, 2147483647, true, 2147483647},
        {u"-2147483648", true, std::numeric_limits<int>::min(), true, -2147483648LL},
        {u"2147483648", false, 0, true, 2147483648LL},
        {u"$100000000", false, 0, true, 0x100000000LL},
        {u"9223372036854775807", false, 0, true, std::numeric_limits<Int64>::max()},
        {u"-9223372036854775808", false, 0, true, std::numeric_limits<Int64>::min()},
        {u"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
        {u"9223372036854775808", false, 0, false, 0},
        {u"$10000000000000000", false, 0, false, 0},
        {u"00000000000000000000042", true, 42, true, 42},
        {u"", false, 0, false, 0},
        {u" ", false, 0, false, 0},
        {u"-", false, 0, false, 0},
        {u"$", false, 0, false, 0},
        {u"0x", false, 0, false, 0},
        {u"12 ", false, 0, false, 0},  // no trailing blanks
        {u"\t12", false, 0, false, 0}, // leading blanks are spaces only
        {u"1.5", false, 0, false, 0},
        {u"12a", false, 0, false, 0},
        {u"$1G", false, 0, false, 0},
        {u"--1", false, 0, false, 0},
        {u"\uFF11", false, 0, false, 0}, // a full-width digit is not a digit here
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.S));
        // Starting values are marked, though what the Try routines leave on failure is not
        // checked.
        int I = -99;
        Int64 L = -99;
        EXPECT_EQ(TryStrToInt(C.S, I), C.IntOk);
        EXPECT_EQ(TryStrToInt64(C.S, L), C.Int64Ok);
        EXPECT_EQ(StrToIntDef(C.S, -99), C.IntOk ? C.Int : -99);
        EXPECT_EQ(StrToInt64Def(C.S, -99), C.Int64Ok ? C.Int64V : -99);
        // The error text quotes the input inside single quotes.
        const String Expected = C.IntOk ? u"" : u"'" + C.S + u"' is not a valid integer value";
        // The inner EXPECT_EQ only runs when StrToInt returns, that is when the text is valid.
        EXPECT_EQ(ConvertErrorOf([&] { EXPECT_EQ(StrToInt(C.S), C.Int); }), Expected);
        const String Expected64 = C.Int64Ok ? u"" : u"'" + C.S + u"' is not a valid integer value";
        EXPECT_EQ(ConvertErrorOf([&] { EXPECT_EQ(StrToInt64(C.S), C.Int64V); }), Expected64);
    }
}

TEST(Strings, FloatToStrGeneralFormat) {
    struct Case {
        double V;
        String Expected;
    } Cases[] = {
        {0.0, u"0"},
        {-0.0, u"0"},
        {0.1, u"0.1"},
        {-2.5, u"-2.5"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {100, u"100"},
        {1e14, u"100000000000000"},
        {1e15, u"1E15"},
        {123456789012345678.0, u"1.23456789012346E17"},
        {999999999999999.9, u"1E15"}, // rounding carries into a new digit
        {0.0001, u"0.0001"},
        {0.00001, u"1E-5"},
        {-1.5e-10, u"-1.5E-10"},
        {1.7976931348623157e308, u"1.79769313486232E308"},
        {5e-324, u"5E-324"}, // the shortest text that reads back as the same double
        {std::numeric_limits<double>::infinity(), u"INF"},
        {-std::numeric_limits<double>::infinity(), u"-INF"},
        {std::nan(""), u"NAN"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FloatToStr(C.V), C.Expected) << C.V;
    TFormatSettings FS;
    FS.DecimalSeparator = u',';
    // The decimal separator comes from the settings, in both fixed and exponent forms.
    EXPECT_EQ(FloatToStr(-1.25, FS), u"-1,25");
    EXPECT_EQ(FloatToStr(1.25e-7, FS), u"1,25E-7");
}

// FloatToStr makes the usual values in a buffer of its own; its text is the general format's
// to the byte, at the edges of fixed and exponent form, of the 15 digits, and for bit patterns
// across the whole range.
TEST(Strings, FloatToStrIsTheGeneralFormatAtFifteenDigits) {
    std::vector<double> Values = {1e-3,
                                  9.99e-4,
                                  1e-4,
                                  0.00012345,
                                  1e-5,
                                  1e14,
                                  999999999999999.0,
                                  1e15,
                                  123456789012345.0,
                                  1234567890123456.0,
                                  0.1 + 0.2,
                                  1.005,
                                  2.675,
                                  12345.25,
                                  -0.000123,
                                  4.9406564584124654e-324,
                                  2.2250738585072014e-308,
                                  1e21,
                                  1e-7,
                                  9007199254740993.0,
                                  100.5,
                                  0.5,
                                  7.0};
    // 1.5 times every power of ten from 1e-30 to 1e30 crosses both switches between fixed and
    // exponent form.
    for (int I = -30; I <= 30; ++I)
        Values.push_back(std::pow(10.0, I) * 1.5);
    // Multiples of 0.25 are exact binary values whose last digit is 0, 25, 5 or 75.
    for (int I = 1; I <= 2000; ++I)
        Values.push_back(I * 0.25);
    // Few decimals, up to where a step between doubles nears the fifth decimal.
    for (int I = 1; I <= 3000; ++I)
        Values.push_back(I * 0.01 + 0.001 * (I % 7));
    for (double V :
         {9.99, 19.95, 0.00009, 0.00015, 0.12345, 0.123456, 12345.67891, 1234567.8, 8589934591.99999,
          8589934591.5, 8589934592.5, 8589934593.0, 4294967296.00001, 123456789.00001, 1e-4 + 1e-5})
        Values.push_back(V);
    UInt64 Bits = 0x9E3779B97F4A7C15ull;
    // A xorshift step scrambles Bits into arbitrary 64-bit patterns, so values can fall anywhere
    // in the range, subnormal or non-finite ones included.
    for (int I = 0; I < 20000; ++I) {
        Bits ^= Bits << 13;
        Bits ^= Bits >> 7;
        Bits ^= Bits << 17;
        double D;
        std::memcpy(&D, &Bits, sizeof D);
        Values.push_back(D);
        Values.push_back(double(float(D))); // fewer digits, like most stored values
    }
    TFormatSettings Comma;
    Comma.DecimalSeparator = u',';
    for (double V : Values)
        for (double S : {V, -V}) {
            ASSERT_EQ(FloatToStr(S), FloatToStrF(S, ffGeneral, 15, 0)) << S;
            ASSERT_EQ(FloatToStr(S, Comma), FloatToStrF(S, ffGeneral, 15, 0, Comma)) << S;
        }
}

TEST(Strings, FloatToStrFFormats) {
    TFormatSettings FS;
    FS.ThousandSeparator = u'.';
    FS.DecimalSeparator = u',';
    FS.CurrencyString = u"EUR";
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 8;
    struct Case {
        double V;
        TFloatFormat F;
        int Precision, Digits;
        String Default, Custom;
    } Cases[] = {
        {1234.5678, ffGeneral, 6, 0, u"1234.57", u"1234,57"},
        {1234.5678, ffGeneral, 3, 0, u"1.23E3", u"1,23E3"},
        {1234.5678, ffGeneral, 3, 4, u"1.23E0003", u"1,23E0003"},
        {1234.5678, ffExponent, 4, 2, u"1.235E+03", u"1,235E+03"},
        {-0.00012, ffExponent, 3, 0, u"-1.20E-4", u"-1,20E-4"},
        {0, ffExponent, 3, 3, u"0.00E+000", u"0,00E+000"},
        {5, ffExponent, 1, 1, u"5E+0", u"5E+0"},
        {1234.5678, ffFixed, 15, 2, u"1234.57", u"1234,57"},
        {1234.5678, ffFixed, 15, 0, u"1235", u"1235"},
        {1.23456789, ffFixed, 3, 5, u"1.23000", u"1,23000"}, // Precision limits the digits
        {0.125, ffFixed, 15, 2, u"0.13", u"0,13"},           // halves away from zero
        {1.005, ffFixed, 15, 2, u"1.01", u"1,01"},
        {-0.125, ffFixed, 15, 2, u"-0.13", u"-0,13"},
        {-0.001, ffFixed, 15, 2, u"0.00", u"0,00"}, // no "-0.00"
        {0.5, ffFixed, 15, 0, u"1", u"1"},
        {9.995, ffFixed, 15, 2, u"10.00", u"10,00"},
        {1234567.891, ffFixed, 4, 2, u"1.235E6", u"1,235E6"}, // too many integer digits
        {1234567.891, ffNumber, 15, 2, u"1,234,567.89", u"1.234.567,89"},
        {-123.4, ffNumber, 15, 1, u"-123.4", u"-123,4"},
        {999.999, ffNumber, 15, 2, u"1,000.00", u"1.000,00"},
        {1234.5, ffCurrency, 15, 2, u"$1,234.50", u"1.234,50 EUR"},
        {-1234.5, ffCurrency, 15, 0, u"($1,235)", u"-1.235 EUR"},
        {std::nan(""), ffFixed, 15, 2, u"NAN", u"NAN"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.V << " format " << C.F << " " << C.Precision << "," << C.Digits);
        EXPECT_EQ(FloatToStrF(C.V, C.F, C.Precision, C.Digits), C.Default);
        EXPECT_EQ(FloatToStrF(C.V, C.F, C.Precision, C.Digits, FS), C.Custom);
    }
}

TEST(Strings, CurrencyPlacements) {
    TFormatSettings FS;
    FS.CurrencyString = u"€";
    // Each CurrencyFormat value from 0 to 3, and each NegCurrFormat value from 0 to 15, maps to
    // one placement of the sign, the symbol and a space. The default decimal separator '.' is used
    // throughout.
    const String Positive[] = {u"€1.50", u"1.50€", u"€ 1.50", u"1.50 €"};
    for (int F = 0; F < 4; ++F) {
        FS.CurrencyFormat = static_cast<Byte>(F);
        EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, FS), Positive[F]);
    }
    const String Negative[] = {u"(€1.50)", u"-€1.50",  u"€-1.50",   u"€1.50-",  u"(1.50€)", u"-1.50€",
                               u"1.50-€",  u"1.50€-",  u"-1.50 €",  u"-€ 1.50", u"1.50 €-", u"€ 1.50-",
                               u"€ -1.50", u"1.50- €", u"(€ 1.50)", u"(1.50 €)"};
    for (int F = 0; F < 16; ++F) {
        FS.NegCurrFormat = static_cast<Byte>(F);
        EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, FS), Negative[F]) << F;
    }
}

TEST(Strings, TextToFloat) {
    struct Case {
        String S;
        bool Ok;
        double V;
    } Cases[] = {
        {u"1.5", true, 1.5},
        {u"  -1.5  ", true, -1.5},
        {u"+.5", true, 0.5},
        {u"1.", true, 1},
        {u"1e3", true, 1000},
        {u"1.5E-3", true, 0.0015},
        {u"-2e+2", true, -200},
        {u"0", true, 0},
        {u"1e-400", true, 0}, // underflow reads as 0
        {u"1e400", false, 0},
        {u"", false, 0},
        {u".", false, 0},
        {u"-", false, 0},
        {u"1,5", false, 0},
        {u"1.5.", false, 0},
        {u"1e", false, 0},
        {u"1e+", false, 0},
        {u"e5", false, 0},
        {u"1 000", false, 0},
        {u"0x10", false, 0},
        {u"1.5x", false, 0},
        {u"inf", true, std::numeric_limits<double>::infinity()},
        {u"-INF", true, -std::numeric_limits<double>::infinity()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.S));
        double V = -99;
        EXPECT_EQ(TryStrToFloat(C.S, V), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(V, C.V);
        }
        EXPECT_EQ(StrToFloatDef(C.S, -99), C.Ok ? C.V : -99);
        // Failures raise EConvertError with the input quoted in the message.
        const String Expected = C.Ok ? u"" : u"'" + C.S + u"' is not a valid floating point value";
        EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(C.S); }), Expected);
    }
    double V;
    // NaN is checked apart because NaN never compares equal to itself.
    EXPECT_TRUE(TryStrToFloat(u"nan", V));
    EXPECT_TRUE(std::isnan(V));
    TFormatSettings FS;
    FS.DecimalSeparator = u',';
    EXPECT_EQ(StrToFloat(u"-1,25", FS), -1.25);
    // Under a comma separator, "1.25" is no number, so the default 7 is returned.
    EXPECT_EQ(StrToFloatDef(u"1.25", 7, FS), 7);
}

TEST(Strings, FloatTextRoundTrips) {
    TFormatSettings Comma;
    Comma.DecimalSeparator = u',';
    // Each value has at most 15 significant digits, so its 15-digit text reads back as exactly the
    // same double under either separator.
    for (double V : {0.0, 0.1, -2.5, 1e15, 1e-5, 123456789012345.0, 1.23456789012345e-200, 9.87654321e300,
                     -0.000123456789012345}) {
        EXPECT_EQ(StrToFloat(FloatToStr(V)), V) << V;
        EXPECT_EQ(StrToFloat(FloatToStr(V, Comma), Comma), V) << V;
    }
}

TEST(Strings, Booleans) {
    // Without the second argument, true is "-1" and false "0"; with it, they are "True" and
    // "False".
    EXPECT_EQ(BoolToStr(true), u"-1");
    EXPECT_EQ(BoolToStr(false), u"0");
    EXPECT_EQ(BoolToStr(true, true), u"True");
    EXPECT_EQ(BoolToStr(false, true), u"False");
    struct Case {
        String S;
        bool V;
    } Cases[] = {{u"True", true}, {u"true", true}, {u"FALSE", false}, {u"-1", true},
                 {u"0", false},   {u"2.5", true},  {u"0.0", false}};
    for (const Case& C : Cases)
        EXPECT_EQ(StrToBool(C.S), C.V) << StringToUtf8(C.S);
    EXPECT_EQ(ConvertErrorOf([] { StrToBool(u"yes"); }), u"'yes' is not a valid boolean value");
    EXPECT_EQ(ConvertErrorOf([] { StrToBool(u""); }), u"'' is not a valid boolean value");
}

TEST(Strings, MarkupTextKeepsTextTextAndTheDocumentWellFormed) {
    struct Case {
        String S, Want;
    } Cases[] = {
        {u"a<b>&\"c\"", u"a&lt;b&gt;&amp;&quot;c&quot;"},
        {u"tab\tlf\ncr\r", u"tab\tlf\ncr\r"},
        {String(u"nul\0bel\u0007esc\u001Bus\u001F", 16), u"nulbelescus"},
        {u"\uFFFEx\uFFFF\u00E9\u03A9 ", u"x\u00E9\u03A9 "},
        {u"", u""},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(MarkupText(C.S), C.Want) << StringToUtf8(C.S);
        String Out = u"<";
        // AppendMarkupText writes after the existing "<" and leaves it unescaped.
        AppendMarkupText(Out, C.S);
        EXPECT_EQ(Out, u"<" + C.Want);
    }
}

// The conversions take ASCII sixteen bytes (eight units) at a time: over random texts of ASCII
// runs of every length, characters of every length, bytes that are no UTF-8 and lone surrogates,
// at every alignment, they answer as a plain reading a byte or a unit at a time.
TEST(Strings, Utf8ConversionsAnswerAsAPlainReadingOverRandomText) {
    // The plain reading: the well-formed sequence at I, else U+FFFD for the one byte.
    auto PlainDecode = [](const std::string& Bytes) {
        std::u16string Out;
        for (size_t I = 0; I < Bytes.size();) {
            const auto B = static_cast<unsigned char>(Bytes[I]);
            // Past the end At gives 0, which fails every continuation check, so a truncated
            // sequence takes the replacement path.
            auto At = [&](size_t K) {
                return I + K < Bytes.size() ? static_cast<unsigned char>(Bytes[I + K]) : 0;
            };
            auto Cont = [](unsigned char C, unsigned char Lo = 0x80, unsigned char Hi = 0xBF) {
                return C >= Lo && C <= Hi;
            };
            char32_t Cp = 0;
            size_t Len = 0;
            // Lead bytes 0xC2 to 0xDF exclude overlong two-byte forms. A second byte limited to
            // 0xA0 and up after 0xE0, 0x90 and up after 0xF0, at most 0x9F after 0xED and at most
            // 0x8F after 0xF4 excludes overlong forms, surrogates and values past U+10FFFF.
            if (B < 0x80) {
                Cp = B, Len = 1;
            } else if (B >= 0xC2 && B <= 0xDF && Cont(At(1))) {
                Cp = char32_t(B & 0x1F) << 6 | (At(1) & 0x3F), Len = 2;
            } else if (B >= 0xE0 && B <= 0xEF &&
                       Cont(At(1), B == 0xE0 ? 0xA0 : 0x80, B == 0xED ? 0x9F : 0xBF) && Cont(At(2))) {
                Cp = char32_t(B & 0x0F) << 12 | char32_t(At(1) & 0x3F) << 6 | (At(2) & 0x3F), Len = 3;
            } else if (B >= 0xF0 && B <= 0xF4 &&
                       Cont(At(1), B == 0xF0 ? 0x90 : 0x80, B == 0xF4 ? 0x8F : 0xBF) && Cont(At(2)) &&
                       Cont(At(3))) {
                Cp = char32_t(B & 0x07) << 18 | char32_t(At(1) & 0x3F) << 12 | char32_t(At(2) & 0x3F) << 6 |
                     (At(3) & 0x3F);
                Len = 4;
            }
            // A bad start yields one U+FFFD and moves on by a single byte, so the following bytes
            // get their own chance, as "\xC0\xAF" giving two replacements shows.
            if (Len == 0) {
                Out += u'\uFFFD';
                ++I;
                continue;
            }
            // Code points above the basic plane become a high and a low surrogate.
            if (Cp >= 0x10000)
                Out +=
                    {char16_t(0xD800 + ((Cp - 0x10000) >> 10)), char16_t(0xDC00 + ((Cp - 0x10000) & 0x3FF))};
            else
                Out += char16_t(Cp);
            I += Len;
        }
        return Out;
    };
    auto PlainEncode = [](const std::u16string& Text) {
        std::string Out;
        for (size_t I = 0; I < Text.size(); ++I) {
            // A well-formed pair is joined into one code point, and a lone surrogate becomes
            // U+FFFD before encoding.
            char32_t Cp = Text[I];
            if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
                Text[I + 1] <= 0xDFFF)
                Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[++I] - 0xDC00);
            else if (Cp >= 0xD800 && Cp <= 0xDFFF)
                Cp = 0xFFFD;
            if (Cp < 0x80) {
                Out += char(Cp);
            } else if (Cp < 0x800) {
                Out += {char(0xC0 | (Cp >> 6)), char(0x80 | (Cp & 0x3F))};
            } else if (Cp < 0x10000) {
                Out += {char(0xE0 | (Cp >> 12)), char(0x80 | ((Cp >> 6) & 0x3F)), char(0x80 | (Cp & 0x3F))};
            } else {
                Out += {char(0xF0 | (Cp >> 18)), char(0x80 | ((Cp >> 12) & 0x3F)),
                        char(0x80 | ((Cp >> 6) & 0x3F)), char(0x80 | (Cp & 0x3F))};
            }
        }
        return Out;
    };
    // A mix of well-formed sequences of two to four bytes and malformed ones of the kinds the
    // first UTF-8 test names.
    const std::vector<std::string> Pieces = {
        "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\xAF",
        "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
        "\xFF",         "\xC3",         "\xE2\x82",         "\xF0\x9F\x98",
        "\x7F",         "\xEF\xBF\xBF"};
    std::mt19937 Random(1217);
    for (int Round = 0; Round < 20000; ++Round) {
        std::string Bytes;
        std::u16string Units;
        for (int K = int(Random() % 6); K > 0; --K) {
            // ASCII runs around the block lengths.
            const size_t Run = Random() % 3 == 0 ? Random() % 40 : Random() % 4;
            for (size_t I = 0; I < Run; ++I) {
                // Bytes and Units get separate random ASCII, so the decode and encode texts are
                // unrelated.
                Bytes += char(0x20 + Random() % 0x5F);
                Units += char16_t(0x20 + Random() % 0x5F);
            }
            Bytes += Pieces[Random() % Pieces.size()];
            // Surrogates come alone or, by chance, paired.
            const char16_t Odd[] = {0xE9, 0x20AC, 0xD83D, 0xDE00, 0x7FF, 0x80, 0xFFFD};
            Units += Odd[Random() % 7];
        }
        // Every alignment of the text in memory.
        const size_t Shift = Random() % 16;
        const std::string Padded = std::string(Shift, 'p') + Bytes;
        const std::string_view View = std::string_view(Padded).substr(Shift);
        ASSERT_EQ(Utf8ToString(View), PlainDecode(Bytes)) << "round " << Round;
        String Appended = u"x";
        // AppendUtf8 must decode the same way after existing text as Utf8ToString does alone.
        AppendUtf8(Appended, View);
        ASSERT_EQ(Appended, u"x" + PlainDecode(Bytes)) << "round " << Round;
        const std::u16string PaddedUnits = std::u16string(Shift, u'p') + Units;
        // The units are shifted in the same way before encoding, so StringToUtf8 also starts at
        // every offset.
        const AnsiString Encoded = StringToUtf8(StringView(PaddedUnits).substr(Shift));
        ASSERT_EQ(std::string(Encoded), PlainEncode(Units)) << "round " << Round;
    }
}
