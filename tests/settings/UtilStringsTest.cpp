/*
 * Tests the string helpers on UTF-16 text: pieces by position, affixes, case, searches,
 * replacement and splitting into a list. Positions given and returned are 1-based, and a search
 * that finds nothing returns 0. Lines copies a string list into UTF-8 so that a whole list can be
 * compared in one expectation.
 */
#include "settings/UtilStrings.h"

#include "platform/base/Lists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const TStrings& L) {
    std::vector<std::string> R;
    for (int I = 0; I < L.Count(); ++I)
        R.push_back(U8(L.Strings(I)));
    return R;
}

} // namespace

TEST(UtilStrings, PiecesAndAffixes) {
    // A length past the end is clamped rather than rejected, and a start past the end gives empty
    // text.
    EXPECT_EQ(U8(LeftChars(u"abcdef", 2)), "ab");
    EXPECT_EQ(U8(LeftChars(u"ab", 9)), "ab");
    EXPECT_EQ(U8(MidChars(u"abcdef", 3, 2)), "cd");
    EXPECT_EQ(U8(MidChars(u"abcdef", 5, 9)), "ef");
    EXPECT_EQ(U8(CharsFrom(u"abcdef", 4)), "def");
    EXPECT_EQ(U8(CharsFrom(u"abc", 9)), "");
    // WithSuffix and WithPrefix take the affix first and add it only when it is missing, so a path
    // that already ends in a backslash is left alone.
    EXPECT_EQ(U8(WithSuffix(u"\\", u"C:\\a\\")), "C:\\a\\");
    EXPECT_EQ(U8(WithSuffix(u"\\", u"C:\\a")), "C:\\a\\");
    EXPECT_EQ(U8(WithPrefix(u"\\", u"x")), "\\x");
    EXPECT_EQ(U8(WithPrefix(u"\\", u"\\x")), "\\x");
    EXPECT_EQ(U8(WithoutPrefix(u"ab", u"abc")), "c");
    EXPECT_EQ(U8(WithoutPrefix(u"AB", u"abc")), "abc"); // exact comparison
}

TEST(UtilStrings, CaseAndSearch) {
    EXPECT_EQ(U8(UpperCopy(u"straße ä")), "STRAßE Ä"); // unit by unit: ß has no one-unit upper case
    EXPECT_TRUE(CharIsUpper(u'Ä'));
    EXPECT_TRUE(CharIsLower(u'ä'));
    EXPECT_FALSE(CharIsUpper(u'1'));
    // Case is folded for non-ASCII letters too, so "ÄB" is found in "xxäbyy" at position 3.
    EXPECT_EQ(FindTextNoCase(u"ÄB", u"xxäbyy"), 3);
    EXPECT_EQ(FindTextNoCase(u"q", u"abc"), 0);
    // Starting at position 2 skips the first "a" and finds the next one at 4; an empty pattern or
    // an empty text finds nothing.
    EXPECT_EQ(FindTextFrom(u"a", u"abcabc", 2), 4);
    EXPECT_EQ(FindTextFrom(u"", u"abc", 1), 0);
    EXPECT_EQ(FindTextFrom(u"a", u"", 1), 0);
    EXPECT_EQ(U8(TextBefore(u".", u"1.2.3")), "1");
    EXPECT_EQ(U8(TextBefore(u".", u"123")), "123");
    // The delimiter is matched without regard to case, and text that lacks it comes back whole.
    EXPECT_EQ(U8(TextBefore(u"X", u"axbxc")), "a");
    // The third argument is where the search starts: from 1 the first dot is at 2, from 3 it is at
    // 4, and 0 or a position past the length finds nothing.
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 1), 2);
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 3), 4);
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 0), 0);
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 6), 0);
    // From position 1 the last dot is at 4; from 5 no dot remains.
    EXPECT_EQ(LastCharPos(u"a.b.c", u'.', 1), 4);
    EXPECT_EQ(LastCharPos(u"a.b.c", u'.', 5), 0);
    EXPECT_EQ(U8(ReplaceCharAll(u"a,b,c", u',', u'.')), "a.b.c");
    // The length is given so that the string keeps its embedded NUL, where CutAtNul then cuts it.
    String S(u"ab\0cd", 5);
    CutAtNul(S);
    EXPECT_EQ(U8(S), "ab");
}

TEST(UtilStrings, ReplaceText) {
    struct {
        const char16_t* S;
        const char16_t* Search;
        const char16_t* Replace;
        unsigned Flags;
        const char* Expected;
    } const Cases[] = {
        {u"aXbXc", u"X", u"YY", rtReplaceAll, "aYYbYYc"},
        {u"aXbXc", u"X", u"YY", 0, "aYYbXc"},
        {u"axbXc", u"X", u"-", rtReplaceAll | rtIgnoreCase, "a-b-c"},
        {u"axbXc", u"X", u"-", rtReplaceAll, "axb-c"},
        {u"aXbXc", u"X", u"", rtReplaceAll, "abc"},
        {u"aaa", u"aa", u"b", rtReplaceAll, "ba"},
        {u"abab", u"abc", u"-", rtReplaceAll, "abab"}, // a partial match at the end
        {u"", u"x", u"y", rtReplaceAll, ""},
        {u"", u"", u"new", 0, "new"},
    };
    // Matches are replaced left to right without overlapping, so "aa" in "aaa" gives "ba", and
    // without rtReplaceAll only the first match is replaced. An empty search is allowed only on an
    // empty string, where the replacement becomes the whole result.
    for (const auto& Case : Cases) {
        String S = Case.S;
        ReplaceText(S, Case.Search, Case.Replace, Case.Flags);
        EXPECT_EQ(U8(S), Case.Expected) << U8(Case.S) << " / " << U8(Case.Search);
    }
    String S = u"abc";
    EXPECT_EQ(U8(ThrownMessage<EUtilStringError>([&] { ReplaceText(S, u"", u"x", 0); })),
              "Search string cannot be blank");
}

TEST(UtilStrings, SplitToStrings) {
    TStringList L;
    L.Add(u"old");
    // The list is cleared first, so "old" is gone. With false, empty pieces are dropped; with
    // true, the ones between delimiters are kept, but a trailing delimiter adds no empty last
    // line. A delimiter may be several characters long.
    SplitToStrings(u"a,,b", u",", &L, false);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b"}));
    SplitToStrings(u"a,,b", u",", &L, true);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "", "b"}));
    SplitToStrings(u"a,b,", u",", &L, true);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b"}));
    SplitToStrings(u"a::b", u"::", &L, false);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b"}));
}
