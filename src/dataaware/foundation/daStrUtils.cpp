/*
 * String helpers for the data-aware controls: file names, token readers, splitting, trimming and
 * character replacement. Positions are 1-based, as with Pos and Copy. The token readers move a
 * position that the caller holds. daNextToken sets it to -1 once the text is used up, and
 * daReadToken and daNextSQLToken move it past the end, so a caller loops until the position leaves
 * the range 1..Length.
 */
#include "dataaware/foundation/daStrUtils.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"

namespace {

// Only space and tab count as blanks. A line break or other control character is not skipped here,
// but it does stop a daReadToken run.
bool IsBlank(Char C) {
    return C == u' ' || C == u'\t';
}

} // namespace

// Takes the name up to the first dot, so "a.tar.gz" gives "a". A file name with no dot gives an
// empty Name, not the whole name.
void daFileNameNoExt(const String& Path, String& Name) {
    const String File = ExtractFileName(Path);
    const int Dot = Pos(u".", File);
    Name = Dot > 0 ? Copy(File, 1, Dot - 1) : String();
}

// A Pos of 0 or below means the text is used up and yields an empty token. A one-character
// delimiter is matched literally. A longer one is matched as a word with one space on each side,
// in ASCII upper case. Example: Text "a AND b", Delimiter "and", Pos 1: the word " AND " is found
// at 2, Token is "a", and Pos becomes 1 + 1 + 5 = 7, which points at "b".
void daNextToken(const String& Text, const String& Delimiter, int& Pos, String& Token) {
    Token.clear();
    if (Pos <= 0) return;
    if (Pos > Length(Text)) {
        Pos = -1;
        return;
    }
    const String Rest = Copy(Text, Pos, Length(Text));
    int P;
    int DelimLength;
    if (Length(Delimiter) == 1) {
        P = ::Pos(Delimiter, Rest);
        DelimLength = 1;
    } else {
        const String Word = u" " + AsciiUpperCase(Delimiter) + u" ";
        P = ::Pos(Word, AsciiUpperCase(Rest));
        DelimLength = Length(Word);
    }
    if (P > 0) {
        Token = Copy(Rest, 1, P - 1);
        Pos += P - 1 + DelimLength;
    } else {
        // With no delimiter left, the rest is the last token, and the -1 makes the next call
        // return empty.
        Token = Rest;
        Pos = -1;
    }
}

// Always adds at least one item: "" gives one empty item, and "a,,b" gives "a", "", "b". A
// trailing delimiter adds a trailing empty item.
void daSplitToList(const String& Text, Char Delimiter, TStrings* List) {
    List->Clear();
    size_t Start = 0;
    for (;;) {
        const size_t At = Text.find(Delimiter, Start);
        if (At == String::npos) break;
        List->Add(Text.substr(Start, At - Start));
        Start = At + 1;
    }
    List->Add(Text.substr(Start));
}

void daTrimLeadingChars(String& Text, const String& CharSet) {
    // CharSet is a set of single characters, not a substring. If every character is in the set,
    // Text becomes empty.
    const size_t First = Text.find_first_not_of(CharSet);
    Text = First == String::npos ? String() : Text.substr(First);
}

void daTrimTrailingChars(String& Text, const String& CharSet) {
    const size_t Last = Text.find_last_not_of(CharSet);
    Text = Last == String::npos ? String() : Text.substr(0, Last + 1);
}

void daTrimBlanks(String& Text) {
    daTrimLeadingChars(Text, u" \t");
    daTrimTrailingChars(Text, u" \t");
}

void daRemoveChar(const String& Text, Char C, String& Result) {
    String R;
    for (Char Ch : Text)
        if (Ch != C) R += Ch;
    Result = std::move(R);
}

void daReplaceChar(const String& Text, Char From, Char To, String& Result) {
    String R = Text;
    for (Char& Ch : R)
        if (Ch == From) Ch = To;
    Result = std::move(R);
}

void daReplaceCharWithText(const String& Text, Char C, const String& Replacement, String& Result) {
    String R;
    for (Char Ch : Text)
        if (Ch == C)
            R += Replacement;
        else
            R += Ch;
    Result = std::move(R);
}

bool daSameText(const String& A, const String& B) {
    return SameText(A, B);
}

int daCountChar(const String& Text, Char C) {
    int N = 0;
    for (Char Ch : Text)
        N += Ch == C;
    return N;
}

// In quoted mode the token keeps its quotes, up to the closing double quote, or to the end of the
// text when none follows. rtStripQuotes then drops one leading and one trailing quote of either
// kind. Otherwise the run stops at a StopChars character or at a character below Lowest.
void daReadToken(const String& Text, int& Pos, int Flags, String& Token, const String& StopChars) {
    Token.clear();
    const int Len = Length(Text);
    if (Pos <= 0 || Pos > Len) return;
    if (Flags & rtSkipBlanks) {
        while (Pos <= Len && IsBlank(Text[Pos - 1]))
            ++Pos;
        if (Pos > Len) return;
    }
    int I = Pos;
    if ((Flags & rtQuoted) && Text[I - 1] == u'"') {
        ++I;
        while (I <= Len && Text[I - 1] != u'"')
            ++I;
        if (I <= Len) {
            Token = Copy(Text, Pos, I - Pos + 1);
            Pos = I + 1;
        } else {
            Token = Copy(Text, Pos, Len - Pos + 1);
            Pos = Len + 1;
        }
        if (Flags & rtStripQuotes) {
            if (!Token.empty() && (Token.front() == u'"' || Token.front() == u'\'')) Token.erase(0, 1);
            if (!Token.empty() && (Token.back() == u'"' || Token.back() == u'\'')) Token.pop_back();
        }
        return;
    }
    const Char Lowest = (Flags & rtBlanksInToken) ? u' ' : Char(0x21);
    while (I <= Len && StopChars.find(Text[I - 1]) == String::npos && Text[I - 1] >= Lowest)
        ++I;
    // At least one character is taken, so a stop character at Pos becomes a token of its own. A
    // token of two or more characters leaves Pos on the character that stopped it.
    Token = Copy(Text, Pos, std::max(I - Pos, 1));
    Pos = Length(Token) < 2 ? I + 1 : I;
}

void daTextAfterChar(const String& Text, Char C, String& Rest) {
    const size_t At = Text.find(C);
    Rest = At == String::npos ? String() : Text.substr(At + 1);
}

void daTextBeforeChar(const String& Text, Char C, String& Head) {
    const size_t At = Text.find(C);
    Head = At == String::npos ? String() : Text.substr(0, At);
}

bool daCharInText(Char C, const String& Text) {
    return Text.find(C) != String::npos;
}

// Leading blanks are skipped. A literal opened by either quote runs to the same quote and keeps
// both quotes.
void daNextSQLToken(const String& Sql, int& Pos, String& Token) {
    Token.clear();
    const int Len = Length(Sql);
    if (Pos <= 0 || Pos > Len) return;
    while (Pos <= Len && IsBlank(Sql[Pos - 1]))
        ++Pos;
    if (Pos > Len) return;
    const Char First = Sql[Pos - 1];
    if (First == u'"' || First == u'\'') {
        int I = Pos + 1;
        while (I <= Len && Sql[I - 1] != First)
            ++I;
        // A literal that is never closed is the rest of the text, so that the next call ends.
        const int End = std::min(I, Len);
        Token = Copy(Sql, Pos, End - Pos + 1);
        Pos = End + 1;
        return;
    }
    // Only upper-case ASCII letters, digits, '$', '.' and '_' join a run, so "TBL.COL=1" reads
    // "TBL.COL", then "=", then "1".
    auto InRun = [](Char C) {
        return (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'$' || C == u'.' || C == u'_';
    };
    int I = Pos;
    while (I <= Len && InRun(Sql[I - 1]))
        ++I;
    // A one-character token moves one past itself: the character after it (the comma of
    // "A,B") is a token of its own, never skipped.
    Token = Copy(Sql, Pos, std::max(I - Pos, 1));
    Pos += Length(Token);
}
