/*
 * Checks the editor's free text helpers against tables of cases: expanding TABs with the converter
 * chosen for a width, mapping character indexes to caret columns, scanning for TABs, line ends and
 * character categories, escaping slashes, naming highlighters, converting case and 8-bit text,
 * drawing on a canvas and using the clipboard. The tables write each TAB as "»", and T turns it
 * back into a real TAB before each call, while Show turns text into UTF-8 for failure messages.
 * Where several functions should agree, such as the three TAB converters or the string, in-place
 * and buffer case converters, each case is checked through all of them.
 */
#include "editor/CodeEditTextHelpers.h"
#include "platform/gui/Graphics.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// TABs shown as "»" in the tables.
String T(const char16_t* S) {
    // Works on a copy, replacing each » unit with a TAB (9) and leaving every other unit as it is.
    String R = S;
    for (Char& C : R)
        if (C == u'»') C = 9;
    return R;
}

std::string Show(const String& S) {
    return StringToUtf8(S);
}

} // namespace

TEST(TextHelpers, TabExpansion) {
    struct Case {
        const char16_t* Line;
        int Width;
        const char16_t* Expanded;
    };
    // Outside the width-1 cases, an expanded TAB stays a run of TABs that reaches the next stop,
    // not blanks. In "ab»" at width 4, a and b take columns 1 and 2, so the TAB fills 3 and 4 and
    // becomes "»»". In "x»y" at width 6 the TAB fills columns 2 to 6, giving five TABs.
    const Case Cases[] = {
        {u"»", 4, u"»»»»"},
        {u"ab»", 4, u"ab»»"},
        {u"ab»", 3, u"ab»"}, // the general converter
        {u"a»b»c", 8, u"a»»»»»»»b»»»»»»»c"},
        {u"x»y", 6, u"x»»»»»y"},
        {u"»»", 2, u"»»»»"},
        {u"abcd»", 4, u"abcd»»»»"}, // a TAB on a stop takes a whole width
        {u"abc", 4, u"abc"},
        {u"", 4, u""},
        {u"a»b", 1, u"a b"}, // width 1 and below: one blank per TAB
        {u"»»", 0, u"  "},
        {u"»»", -3, u"  "},
    };
    for (const Case& C : Cases) {
        const String Line = T(C.Line);
        SCOPED_TRACE(Show(C.Line) + " width " + std::to_string(C.Width));
        // HasTabs starts opposite to the right answer, so the check after the call shows that the
        // function wrote it.
        const bool Tabbed = Line.find(u'\t') != String::npos;
        bool HasTabs = !Tabbed;
        EXPECT_EQ(TabExpanderWithFlagFor(C.Width)(Line, C.Width, HasTabs), T(C.Expanded));
        EXPECT_EQ(HasTabs, Tabbed);
        EXPECT_EQ(TabExpanderFor(C.Width)(Line, C.Width), T(C.Expanded));
        // ExpandedLength is checked only from width 1, and the two dividing converters only from
        // width 2, since narrower widths belong to the blank-per-TAB converter.
        if (C.Width >= 1) {
            EXPECT_EQ(ExpandedLength(Line, C.Width), Length(T(C.Expanded)));
        }
        if (C.Width >= 2) {
            EXPECT_EQ(ExpandTabsAny(Line, C.Width), T(C.Expanded));
            EXPECT_EQ(ExpandTabsPow2(Line, C.Width), T(C.Expanded)); // also for other widths
        }
    }
    // Widths the general converter cannot divide by count as 1.
    EXPECT_EQ(ExpandTabsAny(T(u"a»b"), 0), T(u"a»b"));
    EXPECT_EQ(ExpandedLength(T(u"a»b"), 0), 3);
    // At width 8, a takes column 1, the TAB fills columns 2 to 8, seven in all, and b makes 9.
    EXPECT_EQ(ExpandedLength(T(u"a»b"), 8), 9);
    EXPECT_EQ(ExpandedLength(u"", 8), 0);
}

TEST(TextHelpers, ConverterChoice) {
    struct Case {
        int Width;
        bool PowerOfTwo;
        TExpandTabsFunc Expander;
    };
    const auto Width1 = static_cast<TExpandTabsFunc>(&ExpandTabsWidth1);
    const auto Pow2 = static_cast<TExpandTabsFunc>(&ExpandTabsPow2);
    const auto Any = static_cast<TExpandTabsFunc>(&ExpandTabsAny);
    // Widths of 1 and below, INT_MIN included, go to the width-1 converter, and powers of two from
    // 2 to 65536 go to the power-of-two one. Every other width goes to the general one, including
    // 131072 although it is a power of two.
    const Case Cases[] = {
        {-1, false, Width1},  {0, false, Width1},       {1, false, Width1}, {2, true, Pow2},
        {3, false, Any},      {6, false, Any},          {8, true, Pow2},    {65536, true, Pow2},
        {131072, false, Any}, {INT_MIN, false, Width1},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(IsPowerOfTwoTabWidth(C.Width), C.PowerOfTwo) << C.Width;
        EXPECT_EQ(TabExpanderFor(C.Width), C.Expander) << C.Width;
    }
    // The flag-writing choice picks among the same three converters by the same rule.
    EXPECT_EQ(TabExpanderWithFlagFor(4), static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsPow2));
    EXPECT_EQ(TabExpanderWithFlagFor(5), static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsAny));
    EXPECT_EQ(TabExpanderWithFlagFor(1), static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsWidth1));
}

TEST(TextHelpers, CaretColumns) {
    struct Case {
        const char16_t* Line;
        int Width, Index, Column;
    };
    // Index and column both count from 1. In "a»b" at width 4, index 1 is a at column 1, index 2
    // is the TAB at column 2, index 3 is b at column 5 after the TAB's columns 2 to 4, and index 4
    // is one past the end at 6. At width 3 the TAB in "ab»" sits on the stop at column 3, so it
    // takes one column and index 4 lands on 4. Indexes below 1 give column 1.
    const Case Cases[] = {
        {u"a»b", 4, 3, 5}, {u"a»b", 4, 10, 12}, // beyond the end: one column per character
        {u"a»b", 4, 4, 6}, {u"a»b", 4, 2, 2},   // the TAB itself starts where it stands
        {u"a»b", 4, 1, 1}, {u"a»b", 4, 0, 1},           {u"a»b", 4, -5, 1}, {u"»»x", 4, 3, 9},
        {u"»»x", 4, 2, 5}, {u"ab»", 3, 4, 4},           {u"abc", 4, 7, 7},  {u"a»b", 1, 3, 3},
        {u"a»b", 0, 3, 3}, {u"»", 8, INT_MAX, INT_MAX}, // no overflow
    };
    for (const Case& C : Cases)
        EXPECT_EQ(CharIndexToCaretColumn(C.Index, C.Width, T(C.Line)), C.Column)
            << Show(C.Line) << " width " << C.Width << " index " << C.Index;
}

TEST(TextHelpers, FirstTabAndLineEnd) {
    // Before starts at -1 so the null case shows it is set to 0. It receives the number of
    // characters ahead of the first TAB, or the whole length when there is none, and the return
    // tells whether a TAB was found.
    int Before = -1;
    EXPECT_FALSE(FindFirstTab(nullptr, Before));
    EXPECT_EQ(Before, 0);
    EXPECT_TRUE(FindFirstTab(T(u"ab»c»").c_str(), Before));
    EXPECT_EQ(Before, 2);
    EXPECT_FALSE(FindFirstTab(u"abc", Before));
    EXPECT_EQ(Before, 3);
    EXPECT_FALSE(FindFirstTab(u"", Before));
    EXPECT_EQ(Before, 0);

    EXPECT_EQ(FindLineEnd(nullptr), nullptr);
    struct Case {
        const char16_t* Text;
        int Offset;
    };
    const Case Cases[] = {{u"ab\r\ncd", 2}, {u"ab\ncd", 2}, {u"abc", 3}, {u"\n", 0}, {u"", 0}};
    // FindLineEnd points at the first CR or LF, or at the terminating zero when the text has
    // neither, and a null pointer gives null.
    for (const Case& C : Cases)
        EXPECT_EQ(FindLineEnd(C.Text) - C.Text, C.Offset) << Show(C.Text);
}

TEST(TextHelpers, ScansForACategory) {
    int Calls = 0;
    const TCategoryMethod IsDigit = [&](Char C) {
        ++Calls;
        return C >= u'0' && C <= u'9';
    };
    struct Case {
        const char16_t* Line;
        int Start, Forward, Backward;
    };
    // Positions count from 1. The forward scan returns the first digit at or after Start, the
    // backward scan the last one at or before it, and both give 0 when there is none. From 4 in
    // "ab1c2" the forward scan finds 5 and the backward scan 3. Start 0 and Start 6, past the five
    // characters, give 0 both ways.
    const Case Cases[] = {
        {u"ab1c2", 1, 3, 0}, {u"ab1c2", 4, 5, 3}, {u"ab1c2", 5, 5, 5}, {u"ab1c2", 3, 3, 3},
        {u"abc", 1, 0, 0},   {u"ab1c2", 0, 0, 0}, {u"ab1c2", 6, 0, 0}, {u"", 1, 0, 0},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ScanForCategory(C.Line, C.Start, IsDigit), C.Forward) << Show(C.Line) << " " << C.Start;
        EXPECT_EQ(ScanBackForCategory(C.Line, C.Start, IsDigit), C.Backward)
            << Show(C.Line) << " " << C.Start;
    }
    // Starts outside the text, 0 forward and 4 back on a three-character line, return 0 without
    // calling the category function at all, and an empty category function also gives 0.
    Calls = 0;
    EXPECT_EQ(ScanForCategory(u"123", 0, IsDigit), 0);
    EXPECT_EQ(ScanBackForCategory(u"123", 4, IsDigit), 0);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(ScanForCategory(u"123", 1, TCategoryMethod()), 0);
}

TEST(TextHelpers, EscapedSlashes) {
    struct Case {
        const char16_t* Plain;
        const char16_t* Escaped;
    };
    // Escaping doubles each backslash and turns each slash into a backslash and a dot, so "\/"
    // becomes three pairs; text with neither passes unchanged.
    const Case Cases[] = {
        {u"a/b", u"a\\.b"},   {u"C:\\x", u"C:\\\\x"},
        {u"\\/", u"\\\\\\."}, {u"//", u"\\.\\."},
        {u"", u""},           {u"Page $PAGE$ of $PAGECOUNT$", u"Page $PAGE$ of $PAGECOUNT$"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(EscapeSlashes(C.Plain), C.Escaped) << Show(C.Plain);
        EXPECT_EQ(UnescapeSlashes(C.Escaped), C.Plain) << Show(C.Plain);
    }
    // Any backslash pair but a doubled one is a slash; a backslash at the very end too.
    EXPECT_EQ(UnescapeSlashes(u"a\\xb"), u"a/b");
    EXPECT_EQ(UnescapeSlashes(u"a\\"), u"a/");
    // Unescaping the escaped form gives the text back, for every mix of the special characters.
    const char16_t Parts[] = {u'\\', u'/', u'.', u'x'};
    // Each 2-bit field of Mask picks one of the four parts, so the 256 masks give every
    // 4-character string over them.
    for (int Mask = 0; Mask < 256; ++Mask) {
        String S;
        for (int I = 0; I < 4; ++I)
            S += Parts[(Mask >> (2 * I)) & 3];
        EXPECT_EQ(UnescapeSlashes(EscapeSlashes(S)), S) << Show(S);
    }
}

TEST(TextHelpers, HighlighterNames) {
    struct Case {
        const char16_t* ClassName;
        const char16_t* Name;
    };
    // The prefix "TCode", or failing that "T", and the suffix "Highlighter" are removed without
    // regard to case. A name with neither stays whole, and a name made only of a prefix or the
    // suffix leaves nothing.
    const Case Cases[] = {
        {u"TCodeCppHighlighter", u"Cpp"},
        {u"TCodeArduHighlighter", u"Ardu"},
        {u"tcodeXMLHIGHLIGHTER", u"XML"},
        {u"TPlainHighlighter", u"Plain"},
        {u"TCodeFoo", u"Foo"},
        {u"Highlighter", u""},
        {u"Other", u"Other"},
        {u"T", u""},
        {u"", u""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HighlighterNameFromClass(C.ClassName), C.Name) << Show(C.ClassName);
}

TEST(TextHelpers, CaseConversionKeepsLengths) {
    struct Case {
        const char16_t* Text;
        const char16_t* Upper;
        const char16_t* Lower;
    };
    // Each result is as long as its text. ß has no one-unit capital, so it stays. Dotless ı rises
    // to I, while lower casing leaves ı as it is. A surrogate pair is converted as one code point,
    // and a lone high surrogate is left alone.
    const Case Cases[] = {
        {u"abc XYZ 123", u"ABC XYZ 123", u"abc xyz 123"},
        {u"äöü ÿ", u"ÄÖÜ Ÿ", u"äöü ÿ"},
        {u"straße", u"STRAßE", u"straße"}, // no one-to-one upper case of ß
        {u"ı", u"I", u"ı"},
        {u"Ωμέγα", u"ΩΜΈΓΑ", u"ωμέγα"},
        {u"\U00010428x", u"\U00010400X", u"\U00010428x"}, // a pair mapped as its code point
        {u"\xD801!", u"\xD801!", u"\xD801!"},             // a lone surrogate stays
        // Long enough for whole groups of units: the neighbours of the letters stay, and so do
        // units that share a letter's low byte.
        {u"@AZ[`az{ @AZ[`az{", u"@AZ[`AZ{ @AZ[`AZ{", u"@az[`az{ @az[`az{"},
        {u"digitalWrite(LED_BUILTIN, HIGH);", u"DIGITALWRITE(LED_BUILTIN, HIGH);",
         u"digitalwrite(led_builtin, high);"},
        {u"\u0141\u0161\u8041\uFF5Aabcdefgh", u"\u0141\u0160\u8041\uFF3AABCDEFGH",
         u"\u0142\u0161\u8041\uFF5Aabcdefgh"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(Show(C.Text));
        EXPECT_EQ(UpperCaseText(C.Text), C.Upper);
        EXPECT_EQ(LowerCaseText(C.Text), C.Lower);
        // The in-place overloads change the string itself, and lower casing the upper-cased copy
        // must give the same as lower casing the expected upper case.
        String InPlace = C.Text;
        UpperCaseChar(InPlace);
        EXPECT_EQ(InPlace, C.Upper);
        LowerCaseChar(InPlace);
        EXPECT_EQ(InPlace, LowerCaseText(C.Upper));
    }
    EXPECT_EQ(UpperCaseChar(u'q'), u'Q');
    EXPECT_EQ(LowerCaseChar(u'Ä'), u'ä');
    EXPECT_EQ(UpperCaseChar(Char(0xD801)), Char(0xD801));

    // Buffers: exactly Count characters; a pair cut by Count stays as it is.
    String Buffer = u"abcd";
    // The buffer converters change exactly Count units and return Count. A count of 1 on a
    // surrogate pair leaves the high half unchanged, and a count of 0 changes nothing.
    EXPECT_EQ(UpperCaseBuffer(Buffer.data(), 2), 2);
    EXPECT_EQ(Buffer, u"ABcd");
    String Cut = u"\U00010428";
    UpperCaseBuffer(Cut.data(), 1);
    EXPECT_EQ(Cut, u"\U00010428");
    EXPECT_EQ(LowerCaseBuffer(Buffer.data(), 0), 0);
    EXPECT_EQ(Buffer, u"ABcd");
}

TEST(TextHelpers, RepeatAndTrim) {
    // A count of 0 or below repeats nothing, and TrimBlanks drops TABs, blanks, CR and LF from
    // both ends while keeping the blank inside.
    EXPECT_EQ(RepeatChar(u'x', 3), u"xxx");
    EXPECT_EQ(RepeatChar(u'x', 0), u"");
    EXPECT_EQ(RepeatChar(u'x', -2), u"");
    EXPECT_EQ(TrimBlanks(T(u"» \t »")), u"");
    EXPECT_EQ(TrimBlanks(u" a b\r\n"), u"a b");
    EXPECT_EQ(TrimBlanks(u""), u"");
}

TEST(TextHelpers, EightBitText) {
    EXPECT_EQ(CodePageOfLocale(0x0409), 1252u);
    EXPECT_EQ(CodePageOfLocale(0x0419), 1252u);
    // Code page 0 gives the same text as 1252 here, and 65001 reads the two bytes after a as one
    // UTF-8 character. A code page that is not supported raises EEncodingError naming that page.
    EXPECT_EQ(AnsiToWideText("a\x80\xE9", 1252), u"a€é");
    EXPECT_EQ(AnsiToWideText("a\x80\xE9", 0), u"a€é");
    EXPECT_EQ(AnsiToWideText("a\xC3\xA9", 65001), u"aé");
    EXPECT_EQ(AnsiToWideText("", 1252), u"");
    try {
        AnsiToWideText("x", 1251);
        FAIL() << "no error";
    } catch (const EEncodingError& E) {
        EXPECT_EQ(E.Message(), u"Code page 1251 is not supported");
    }
    // A lone surrogate is not a character of the system code page.
    EXPECT_TRUE(IsSystemCodePageChar(u'a'));
    EXPECT_TRUE(IsSystemCodePageChar(u'€'));
    EXPECT_TRUE(IsSystemCodePageChar(u'?'));
    EXPECT_FALSE(IsSystemCodePageChar(u'Ω'));
    EXPECT_FALSE(IsSystemCodePageChar(Char(0xD800)));
}

TEST(TextHelpers, MeasureAndDrawOnACanvas) {
    TBitmap Bmp;
    Bmp.SetSize(200, 40);
    TCanvas* C = Bmp.Canvas();
    C->Font()->SetName(u"Courier New");
    C->Font()->SetSize(10);
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, 200, 40));
    const int W = TextWidthOnCanvas(C, u"abc");
    // In fixed-pitch Courier New, three characters measure three times one, which the width checks
    // below rely on.
    EXPECT_EQ(W, 3 * TextWidthOnCanvas(C, u"a")); // a monospace font
    // MeasureText measures only the first Count characters, and a Count past the end measures the
    // whole text.
    EXPECT_EQ(MeasureText(C, u"abcdef", 3).cx, W);
    EXPECT_EQ(MeasureText(C, u"ab", 10).cx, TextWidthOnCanvas(C, u"ab")); // Count past the end
    EXPECT_EQ(MeasureTextOnCanvas(C, u"abc").cy, TextHeightOnCanvas(C, u"abc"));

    C->Font()->SetColor(clBlack);
    DrawTextAt(C, 5, 2, u"abc");
    // Drawing leaves the pen at the text's right end, on the same y.
    EXPECT_EQ(C->PenPos(), Point(5 + W, 2));

    // In a rectangle: filled with the brush, nothing drawn outside it.
    C->Brush()->SetColor(clRed);
    // The brush fills the whole rectangle, and the test expects its bottom-right pixel to be red.
    // The long text is clipped at the rectangle's right edge, leaving the pixel at x 121 white.
    DrawTextInRect(C, Rect(100, 0, 120, 20), 100, 0, u"WWWWWW");
    EXPECT_EQ(C->Pixels(119, 19), clRed);
    EXPECT_EQ(C->Pixels(121, 5), clWhite);
}

TEST(TextHelpers, PlainTextOnTheClipboard) {
    WriteClipboardText(u"void setup() {}\n\u00e4");
    // Written text reads back unchanged, line break and non-ASCII letter included.
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(ReadClipboardText(), u"void setup() {}\n\u00e4");
    WriteClipboardText(u""); // does nothing
    EXPECT_EQ(ReadClipboardText(), u"void setup() {}\n\u00e4");
}
