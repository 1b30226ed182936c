/*
 * Implements the editor's text helpers. Tab expansion chooses a converter by width, and the
 * power-of-two and general converters share ExpandToStops. Column counts walk the characters and
 * add TabCells for each TAB, in Int64, and clamp the result back to int. Scans use 1-based
 * indexes. Case, code-page, canvas and clipboard routines pass their work to platform calls.
 * Nothing here keeps state between calls.
 */
#include "editor/CodeEditTextHelpers.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "editor/CodeEditTypes.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Graphics.h"

#include <algorithm>
#include <climits>

namespace {

constexpr Char TabChar = 9;

// The width of a TAB that starts at Column (0-based).
Int64 TabCells(Int64 Column, int TabWidth) {
    // Needs TabWidth of at least 1, which callers ensure. Column 5 at width 4 gives 4 - 1 = 3
    // cells, ending at column 8; column 8 gives a full 4.
    return TabWidth - Column % TabWidth;
}

int ClampToInt(Int64 Value) {
    // Negative values pass through unchanged; only an overlong count is capped.
    return Value > INT_MAX ? INT_MAX : static_cast<int>(Value);
}

// Every TAB becomes as many TAB characters as reach the next multiple of TabWidth. Two passes:
// the first measures, the second fills; the text between TABs is copied in runs.
String ExpandToStops(const String& Line, int TabWidth, bool& HasTabs) {
    size_t FirstTab = Line.find(TabChar);
    HasTabs = FirstTab != String::npos;
    // A line without TAB skips both passes and comes back as it is.
    if (!HasTabs) return Line;
    if (TabWidth < 1) TabWidth = 1;

    // This first pass uses the same formula as the fill, so the reserve is exactly the final size.
    Int64 Length = 0;
    for (Char C : Line)
        Length += C == TabChar ? TabCells(Length, TabWidth) : 1;

    String Result;
    Result.reserve(static_cast<size_t>(Length));
    size_t Start = 0;
    // Each turn copies the run between TABs, then the filled cells, and searches again from just
    // past the TAB.
    for (size_t Tab = FirstTab; Tab != String::npos; Tab = Line.find(TabChar, Start)) {
        Result.append(Line, Start, Tab - Start);
        // Each output character fills one column, so Result.size() is the current column. For
        // "ab", TAB, "c" at width 4, Result is "ab" (size 2), so 2 TABs follow, giving 5
        // characters.
        Result.append(static_cast<size_t>(TabCells(Int64(Result.size()), TabWidth)), TabChar);
        Start = Tab + 1;
    }
    // Copies the text after the last TAB.
    Result.append(Line, Start, String::npos);
    return Result;
}

} // namespace

// ---- Tab expansion ----

bool FindFirstTab(const Char* Text, int& CharsBefore) {
    // Set before the null check so that no text still reports 0.
    CharsBefore = 0;
    if (!Text) return false;
    for (; *Text; ++Text, ++CharsBefore)
        if (*Text == TabChar) return true;
    return false;
}

// The width is ignored; the parameter only matches TExpandTabsWithFlagFunc.
String ExpandTabsWidth1(const String& Line, int, bool& HasTabs) {
    HasTabs = Line.find(TabChar) != String::npos;
    if (!HasTabs) return Line;
    // Replacing in place keeps the length, so each TAB takes one column.
    String Result = Line;
    for (Char& C : Result)
        if (C == TabChar) C = u' ';
    return Result;
}

String ExpandTabsWidth1(const String& Line, int TabWidth) {
    bool HasTabs;
    return ExpandTabsWidth1(Line, TabWidth, HasTabs);
}

String ExpandTabsPow2(const String& Line, int TabWidth, bool& HasTabs) {
    // The stops of a power of two and of any other width are the same multiples; one routine
    // serves both, so a width that is not a power of two cannot give a wrong layout here.
    return ExpandToStops(Line, TabWidth, HasTabs);
}

String ExpandTabsPow2(const String& Line, int TabWidth) {
    bool HasTabs;
    return ExpandTabsPow2(Line, TabWidth, HasTabs);
}

String ExpandTabsAny(const String& Line, int TabWidth, bool& HasTabs) {
    return ExpandToStops(Line, TabWidth, HasTabs);
}

String ExpandTabsAny(const String& Line, int TabWidth) {
    bool HasTabs;
    return ExpandTabsAny(Line, TabWidth, HasTabs);
}

bool IsPowerOfTwoTabWidth(int TabWidth) {
    // Doubles from 2 to 65536, so 0, 1, negatives and odd widths all fail.
    for (int Width = 2; Width <= 65536; Width *= 2)
        if (TabWidth == Width) return true;
    return false;
}

TExpandTabsFunc TabExpanderFor(int TabWidth) {
    // The cast picks the matching overload out of the overloaded name.
    if (TabWidth < 2) return static_cast<TExpandTabsFunc>(&ExpandTabsWidth1);
    if (IsPowerOfTwoTabWidth(TabWidth)) return static_cast<TExpandTabsFunc>(&ExpandTabsPow2);
    return static_cast<TExpandTabsFunc>(&ExpandTabsAny);
}

TExpandTabsWithFlagFunc TabExpanderWithFlagFor(int TabWidth) {
    if (TabWidth < 2) return static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsWidth1);
    if (IsPowerOfTwoTabWidth(TabWidth)) return static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsPow2);
    return static_cast<TExpandTabsWithFlagFunc>(&ExpandTabsAny);
}

int ExpandedLength(const String& Text, int TabWidth) {
    // Same walk as ExpandToStops' first pass, without building the string.
    if (TabWidth < 1) TabWidth = 1;
    Int64 Length = 0;
    for (Char C : Text)
        Length += C == TabChar ? TabCells(Length, TabWidth) : 1;
    return ClampToInt(Length);
}

int CharIndexToCaretColumn(int Index, int TabWidth, const String& Line) {
    // Index 0 and negative indexes also land in column 1.
    if (Index < 2) return 1;
    if (TabWidth <= 1) return Index;
    const size_t FirstTab = Line.find(TabChar);
    // With no TAB before Index the column equals the index. For "ab", TAB, "c" at width 4: Index 3
    // returns 3 here, while Index 4 walks a, b and the TAB (2 + 2 cells) and returns 5.
    if (FirstTab == String::npos || Int64(FirstTab) + 1 >= Index) return Index;
    const Int64 Before = Index - 1; // the characters before Index
    // Positions past the line end add one column each through Before - InLine.
    const Int64 InLine = std::min<Int64>(Before, Int64(Line.size()));
    Int64 Column = 0;
    for (Int64 I = 0; I < InLine; ++I)
        Column += Line[size_t(I)] == TabChar ? TabCells(Column, TabWidth) : 1;
    return ClampToInt(Column + (Before - InLine) + 1);
}

// ---- Scanning ----

int ScanForCategory(const String& Line, int Start, const TCategoryMethod& IsOfCategory) {
    // An empty line always gives 0, since any Start of 1 or more exceeds its length.
    if (Start < 1 || Start > Length(Line) || !IsOfCategory) return 0;
    for (int I = Start; I <= Length(Line); ++I)
        if (IsOfCategory(Line[size_t(I - 1)])) return I;
    return 0;
}

int ScanBackForCategory(const String& Line, int Start, const TCategoryMethod& IsOfCategory) {
    if (Start < 1 || Start > Length(Line) || !IsOfCategory) return 0;
    for (int I = Start; I >= 1; --I)
        if (IsOfCategory(Line[size_t(I - 1)])) return I;
    return 0;
}

const Char* FindLineEnd(const Char* Text) {
    if (!Text) return nullptr;
    // Returns the stopping character's address, so the caller reads which terminator it was.
    while (*Text != 0 && *Text != u'\r' && *Text != u'\n')
        ++Text;
    return Text;
}

// ---- Strings ----

String EscapeSlashes(const String& S) {
    String Result;
    Result.reserve(S.size());
    // "a/b" becomes a, backslash, ".", b; the "." cannot be mistaken for the start of another
    // escape.
    for (Char C : S)
        if (C == u'\\')
            Result += u"\\\\";
        else if (C == u'/')
            Result += u"\\.";
        else
            Result += C;
    return Result;
}

String UnescapeSlashes(const String& S) {
    String Result;
    Result.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] != u'\\') {
            Result += S[I];
            continue;
        }
        const bool Backslash = I + 1 < S.size() && S[I + 1] == u'\\';
        Result += Backslash ? u'\\' : u'/';
        ++I; // the character after the backslash is consumed either way
    }
    return Result;
}

String HighlighterNameFromClass(const String& ClassName) {
    String Result = ClassName;
    if (!Result.empty() && (Result[0] == u'T' || Result[0] == u't')) {
        // Copy is 1-based, so this compares the first five characters. "TMyHighlighter" loses only
        // its "T" and then the suffix, leaving "My".
        if (SameText(Copy(Result, 1, 5), u"tcode"))
            Delete(Result, 1, 5);
        else
            Delete(Result, 1, 1);
    }
    const String Suffix = u"highlighter";
    // Compares the last 11 characters case-insensitively; a name shorter than the suffix keeps
    // them.
    if (Length(Result) >= Length(Suffix) &&
        SameText(Copy(Result, Length(Result) - Length(Suffix) + 1, Length(Suffix)), Suffix))
        SetLength(Result, Length(Result) - Length(Suffix));
    return Result;
}

Char UpperCaseChar(Char Ch) {
    return AnsiUpperCaseChar(Ch);
}

Char LowerCaseChar(Char Ch) {
    return AnsiLowerCaseChar(Ch);
}

void UpperCaseChar(String& Text) {
    AnsiUpperCaseBuffer(Text.data(), Text.size());
}

void LowerCaseChar(String& Text) {
    AnsiLowerCaseBuffer(Text.data(), Text.size());
}

int UpperCaseBuffer(Char* P, int Count) {
    // A negative Count converts nothing but is still returned as given.
    AnsiUpperCaseBuffer(P, static_cast<size_t>(std::max(Count, 0)));
    return Count;
}

int LowerCaseBuffer(Char* P, int Count) {
    AnsiLowerCaseBuffer(P, static_cast<size_t>(std::max(Count, 0)));
    return Count;
}

String UpperCaseText(const String& S) {
    return AnsiUpperCase(S);
}

String LowerCaseText(const String& S) {
    return AnsiLowerCase(S);
}

String RepeatChar(Char Ch, int Count) {
    return Count > 0 ? String(size_t(Count), Ch) : String();
}

String TrimBlanks(const String& S) {
    return Trim(S);
}

// ---- 8-bit text ----

Cardinal CodePageOfLocale(Cardinal) {
    // The locale argument is ignored.
    return 1252;
}

String AnsiToWideText(const AnsiString& Bytes, Cardinal CodePage) {
    switch (CodePage) {
    case 0:
        return DecodeText(Bytes);
    case 1252:
        // The bytes pass through the platform's ANSI encoding object.
        return TEncoding::ANSI()->GetString(reinterpret_cast<const Byte*>(Bytes.data()), Bytes.size());
    case 65001:
        return Utf8ToString(Bytes);
    default:
        throw EEncodingError(Format(u"Code page %d is not supported", {CodePage}));
    }
}

bool IsSystemCodePageChar(Char Ch) {
    // Round trip: a character without a byte of its own does not decode back to itself, so the
    // comparison fails.
    const TBytes Bytes = TEncoding::ANSI()->GetBytes(String(1, Ch));
    return TEncoding::ANSI()->GetString(Bytes) == String(1, Ch);
}

// ---- Measuring and drawing on a canvas ----

TSize MeasureText(TCanvas* Canvas, const String& Text, int Count) {
    // Count is clamped to 0 through the text's length, so a negative Count measures the empty
    // text.
    return Canvas->TextExtent(Text.substr(0, static_cast<size_t>(ClampInt(Count, 0, Length(Text)))));
}

TSize MeasureTextOnCanvas(TCanvas* Canvas, const String& Text) {
    return Canvas->TextExtent(Text);
}

int TextWidthOnCanvas(TCanvas* Canvas, const String& Text) {
    return Canvas->TextExtent(Text).cx;
}

int TextHeightOnCanvas(TCanvas* Canvas, const String& Text) {
    return Canvas->TextExtent(Text).cy;
}

void DrawTextAt(TCanvas* Canvas, int X, int Y, const String& Text) {
    Canvas->TextOut(X, Y, Text);
}

void DrawTextInRect(TCanvas* Canvas, const TRect& Rect, int X, int Y, const String& Text) {
    Canvas->TextRect(Rect, X, Y, Text);
}

// ---- Plain text on the clipboard ----

bool ClipboardHasText() {
    // Either the UTF-16 or the 8-bit format counts as text.
    return Clipboard()->HasFormat(CF_UNICODETEXT) || Clipboard()->HasFormat(CF_TEXT);
}

String ReadClipboardText() {
    return ClipboardHasText() ? Clipboard()->AsText() : String();
}

void WriteClipboardText(const String& Text) {
    // An empty text leaves the clipboard's current content untouched.
    if (Text.empty()) return;
    Clipboard()->SetAsText(Text);
}
