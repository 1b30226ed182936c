// The editor control's position rules: caret moves by columns and rows with their effect on the
// selection, the smart Home and End keys, words and their boundaries, the matching bracket, the
// highlighter's token at a position, and keeping the marks in step with inserted and deleted lines.

#include "editor/CodeEdit.h"

#include "editor/CodeEditTextHelpers.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"

#include <algorithm>

namespace {

// Each opening bracket sits just before its closing partner, so an index XOR 1 gives the partner
// and an odd index marks a closing bracket; GetMatchingBracketEx depends on this order.
constexpr Char Brackets[] = {u'(', u')', u'[', u']', u'{', u'}', u'<', u'>'};

// The sets answer only for codes below 256, so any wider character counts as not in the set.
bool InSet(const TCodeCharSet& Set, Char C) {
    return C < 256 && Set.test(C);
}

} // namespace

// ---- Moving the caret -----------------------------------------------------------------------

void TCustomCodeEdit::MoveCaretWithSelection(const TBufferCoord& ptBefore, const TBufferCoord& ptAfter,
                                             bool SelectionCommand) {
    // A move ends the typing group: the next keystroke starts a new undo step.
    if (FOptions.Contains(eoGroupUndo) && FUndoList->CanUndo()) FUndoList->AddGroupBreak();
    // The paint lock makes the block and caret changes repaint once, and the scope guard releases
    // it on every way out.
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // With a selection command the anchor is set to ptBefore only when nothing is selected yet, so
    // an existing selection keeps its anchor and only its end follows the caret.
    if (SelectionCommand) {
        if (!SelAvail()) SetBlockBegin(ptBefore);
        SetBlockEnd(ptAfter);
    } else {
        // Without a selection command only the block begin is set, to the destination.
        SetBlockBegin(ptAfter);
    }
    SetCaretInternal(ptAfter);
}

// DX is a signed count of characters. Under word wrap one buffer position can show at two places:
// for 'abcdef' wrapped after 'abc', char 4 is both the end of row 1 and column 1 of row 2, and
// FCaretAtEOL picks the end of the upper row.
void TCustomCodeEdit::MoveCaretByColumns(int DX, bool SelectionCommand) {
    if (WordWrap()) {
        // Between two rows of one line the caret first changes sides: the end of the upper row
        // and the start of the lower one are the same buffer position.
        if (DX <= 0 && !FCaretAtEOL && FCaretX > 1 && DisplayX() == 1) {
            FCaretAtEOL = true;
            FLastCaretX = DisplayX();
            const TDisplayCoord D = DisplayXY();
            // A row end that lies past the window's width is shown at column FCharsInWindow + 1.
            if (D.Column > FCharsInWindow + 1)
                SetCaretFromDisplay({FCharsInWindow + 1, D.Row});
            else
                UpdateCaret();
            return;
        }
        if (DX > 0 && FCaretAtEOL) {
            // The caret shows at the start of the next row; the column kept for Up and Down stays.
            FCaretAtEOL = false;
            UpdateCaret();
            return;
        }
    }
    // The block begin is handed over as the anchor, which MoveCaretWithSelection uses only when
    // nothing is selected yet.
    const TBufferCoord Anchor = FBlockBegin;
    TBufferCoord Dest = CaretXY();
    const int Count = FLines->Count();
    // L is the caret line's length, or 0 when the caret line is outside the lines, for example in
    // an empty buffer.
    const int L = FCaretY >= 1 && FCaretY <= Count ? FLines->LineCharLength(FCaretY - 1) : 0;
    const bool PastEol = FOptions.Contains(eoScrollPastEol);
    // Without scrolling past the line end, Left at column 1 goes to the end of the previous line:
    // after a previous line 'abc' the destination is char 4 of that line.
    if (!PastEol && DX == -1 && FCaretX == 1 && FCaretY > 1) {
        Dest = {FLines->LineCharLength(FCaretY - 2) + 1, FCaretY - 1};
    } else if (!PastEol && DX == 1 && FCaretX > L && FCaretY < Count) {
        Dest = {1, FCaretY + 1};
    } else {
        // The column never drops below 1: caret at 3 with DX -5 gives 1.
        Dest.Char = std::max(1, FCaretX + DX);
        // Rightward moves stop one past the line's end: with L = 5, caret 4 and DX 3, 7 is cut to
        // 6.
        if (!PastEol && DX > 0) Dest.Char = std::min(Dest.Char, L + 1);
        // A surrogate pair is passed as the one character it is.
        Dest = OffPairMiddle(Dest, DX > 0);
    }
    MoveCaretWithSelection(Anchor, Dest, SelectionCommand);
    // After a right move under word wrap, a caret that lands at column 1 of a continuation row is
    // shown at the end of the upper row, so the next Right press only switches sides.
    if (WordWrap() && DX > 0 && FCaretX <= static_cast<int>(LineText().size())) {
        const TDisplayCoord D = BufferToDisplayPos(CaretXY());
        if (D.Column == 1 && D.Row != LineToRow(FCaretY)) {
            FCaretAtEOL = true;
            FLastCaretX = DisplayX();
            UpdateCaret();
        } else if (D.Column > FCharsInWindow + 1) {
            // A position past the window's width is shown at the start of the following row
            // instead.
            SetCaretInternal(DisplayToBufferPos({1, D.Row + 1}));
        }
    }
}

// Moves by display rows, so under word wrap Up and Down step through the rows of one line. Down
// past the text stops at the last display row, and Up stops at row 1.
void TCustomCodeEdit::MoveCaretByRows(int DY, bool SelectionCommand) {
    const int SavedLastCaretX = FLastCaretX;
    const TDisplayCoord D = DisplayXY();
    int Row = D.Row + DY;
    if (DY >= 0) {
        if (RowToLine(Row) > FLines->Count()) Row = std::max(1, DisplayLineCount());
    } else if (Row < 1) {
        Row = 1;
    }
    int Column = D.Column;
    // eoKeepCaretX aims at the remembered column rather than the current one, and only when the
    // row really changes.
    if (FOptions.Contains(eoKeepCaretX) && Row != D.Row) Column = FLastCaretX;
    // DisplayToBufferPos turns the aimed column into a buffer position, which on a shorter row may
    // not keep that column.
    const TBufferCoord Dest = DisplayToBufferPos({Column, Row});
    MoveCaretWithSelection(FBlockBegin, Dest, SelectionCommand);
    // Aiming past a row's end lands on the start of the next row: shown at the aimed row's end.
    if (WordWrap()) {
        const TDisplayCoord Landed = BufferToDisplayPos(CaretXY());
        if (Landed.Column == 1 && Landed.Row != Row) {
            FCaretAtEOL = true;
            UpdateCaret();
        }
    }
    // Repeated vertical moves keep aiming at the column they started from.
    FLastCaretX = SavedLastCaretX;
}

// With eoEnhanceHomeKey, Home switches between the first non-blank character and column 1: on '
// foo', caret 9 goes to 5, caret 5 goes to 1, caret 1 goes to 5, and caret 3, inside the indent,
// goes to 1.
void TCustomCodeEdit::SmartLineStart(bool Selection) {
    TBufferCoord Dest{1, FCaretY};
    const TDisplayCoord D = DisplayXY();
    const bool FirstRow = !WordWrap() || D.Row == LineToRow(FCaretY);
    if (!FirstRow) {
        // A continuation row starts within the line.
        Dest = DisplayToBufferPos({1, D.Row});
    } else if (FOptions.Contains(eoEnhanceHomeKey)) {
        const String S = LineText();
        // Limit keeps the indent scan within the caret's row, so under word wrap a first row made
        // only of blanks ends the scan at its own end.
        int Limit = static_cast<int>(S.size());
        // With word wrap only the caret's row counts.
        if (WordWrap())
            Limit = std::min(Limit, DisplayToBufferPos({WrapRowLength(D.Row) + 1, D.Row}).Char - 1);
        int N = 0;
        while (N < Limit && (S[static_cast<size_t>(N)] == u' ' || S[static_cast<size_t>(N)] == u'\t'))
            ++N;
        if (N < FCaretX - 1 || FCaretX == 1) Dest.Char = N + 1;
    }
    // The caret's current position is the anchor when nothing is selected yet.
    MoveCaretWithSelection(CaretXY(), Dest, Selection);
}

void TCustomCodeEdit::SmartLineEnd(bool Selection) {
    const String S = LineText();
    const int L = static_cast<int>(S.size());
    int NewX = L + 1;
    const TDisplayCoord D = DisplayXY();
    // The caret is on its line's last row when there is no wrapping, when the next row belongs to
    // another line, or when this is the last display row.
    const bool LastRow = !WordWrap() || RowToLine(D.Row + 1) != FCaretY || D.Row >= DisplayLineCount();
    if (!LastRow) {
        // The end of the caret's row, which is also the start of the next one.
        const int Column = std::min(WrapRowLength(D.Row) + 1, FCharsInWindow + 1);
        MoveCaretWithSelection(CaretXY(), DisplayToBufferPos({Column, D.Row}), Selection);
        // Setting the caret from the display position marks it as shown at the row's end and not
        // at the start of the next row.
        SetCaretFromDisplay({Column, D.Row});
        return;
    }
    if (FOptions.Contains(eoEnhanceEndKey)) {
        // E is the end of the text without trailing blanks; End switches between it and the true
        // end: on 'foo  ', caret 2 goes to 4 and caret 4 goes to 6.
        int E = L;
        while (E > 0 && (S[static_cast<size_t>(E - 1)] == u' ' || S[static_cast<size_t>(E - 1)] == u'\t'))
            --E;
        // Under word wrap E never falls before the start of the caret's row, so blanks on earlier
        // rows are not skipped back into.
        if (WordWrap()) E = std::max(E, DisplayToBufferPos({1, D.Row}).Char - 1);
        NewX = FCaretX == E + 1 ? L + 1 : E + 1;
    }
    MoveCaretWithSelection(CaretXY(), {NewX, FCaretY}, Selection);
    // Recomputing from the display position brings FCaretAtEOL and FLastCaretX in line with where
    // the caret ends up.
    if (WordWrap()) SetCaretFromDisplay(BufferToDisplayPos(CaretXY()));
}

void TCustomCodeEdit::SetCaretFromDisplay(const TDisplayCoord& aPos) {
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    SetCaretInternal(DisplayToBufferPos(aPos));
    // The caret counts as shown at a row's end when the aimed column lay past that row's length
    // and the buffer position landed on another row.
    FCaretAtEOL = WordWrap() && aPos.Row >= 1 && aPos.Row <= DisplayLineCount() &&
                  aPos.Column > WrapRowLength(aPos.Row) && BufferToDisplayPos(CaretXY()).Row != aPos.Row;
    FLastCaretX = DisplayX();
}

// ---- Character classes and words ------------------------------------------------------------

bool TCustomCodeEdit::IsWordBreakChar(Char AChar) const {
    bool Result;
    if (FHighlighter) {
        Result = FHighlighter->IsWordBreakChar(AChar);
    } else {
        // Without a highlighter the breaks are ASCII controls, space and punctuation (digits,
        // letters and the underscore, 95, are not), plus the codes 167, 176 and 180.
        Result = AChar <= 47 || (AChar >= 58 && AChar <= 64) || (AChar >= 91 && AChar <= 94) || AChar == 96 ||
                 (AChar >= 123 && AChar <= 126) || AChar == 167 || AChar == 176 || AChar == 180;
    }
    const TCodeCharSet& Breaks =
        FHighlighter ? FHighlighter->AdditionalWordBreakChars() : FAdditionalWordBreakChars;
    const TCodeCharSet& Idents = FHighlighter ? FHighlighter->AdditionalIdentChars() : FAdditionalIdentChars;
    Result = Result || InSet(Breaks, AChar);
    // The additional ident set has the last word: a character in both sets is not a break.
    return Result && !InSet(Idents, AChar);
}

bool TCustomCodeEdit::IsIdentChar(Char AChar) const {
    // Without a highlighter every code from 33 up is an ident character unless it is a break, so
    // additional ident characters end up ident because IsWordBreakChar excludes them.
    bool Result = FHighlighter ? FHighlighter->IsIdentChar(AChar) : AChar >= 33;
    const TCodeCharSet& Idents = FHighlighter ? FHighlighter->AdditionalIdentChars() : FAdditionalIdentChars;
    Result = Result || InSet(Idents, AChar);
    return Result && !IsWordBreakChar(AChar);
}

bool TCustomCodeEdit::IsWhiteChar(Char AChar) const {
    if (FHighlighter) return FHighlighter->IsWhiteChar(AChar);
    if (AChar <= 32) return true;
    // Without a highlighter a code above 32 is never white: IsIdentChar returns true for any such
    // code that is not a break, so being neither ident nor break cannot happen.
    return !IsIdentChar(AChar) && !IsWordBreakChar(AChar);
}

// From a caret before the last character, it skips the rest of the current word and then the
// breaks, to the next ident character, or to L + 1 when there is none. From the end of a line it
// goes to the first ident character of the next line, or to its column 1. On the last line's end
// the position stays.
TBufferCoord TCustomCodeEdit::NextWordPosEx(const TBufferCoord& XY) const {
    const int Count = FLines->Count();
    if (XY.Line < 1 || XY.Line > Count) return XY;
    const String& S = FLines->Strings(XY.Line - 1);
    const int L = static_cast<int>(S.size());
    int X = XY.Char;
    if (X < L) {
        if (IsIdentChar(S[static_cast<size_t>(X - 1 < 0 ? 0 : X - 1)]))
            X = ScanForCategory(S, X, [this](Char C) { return IsWordBreakChar(C); });
        if (X > 0) X = ScanForCategory(S, X, [this](Char C) { return IsIdentChar(C); });
        if (X <= 0) X = L + 1;
        return {X, XY.Line};
    }
    if (XY.Line < Count) {
        const String& Next = FLines->Strings(XY.Line);
        const int P = ScanForCategory(Next, 1, [this](Char C) { return IsIdentChar(C); });
        return {P > 0 ? P : 1, XY.Line + 1};
    }
    return XY;
}

TBufferCoord TCustomCodeEdit::PrevWordPosEx(const TBufferCoord& XY) const {
    const int Count = FLines->Count();
    if (XY.Line < 1 || XY.Line > Count) return XY;
    const String& S = FLines->Strings(XY.Line - 1);
    const int L = static_cast<int>(S.size());
    // A caret past the line's end is handled as if it were just after the last character.
    int X = std::min(XY.Char, L + 1);
    auto EndOfPrevious = [&]() -> TBufferCoord {
        if (XY.Line > 1) return {FLines->LineCharLength(XY.Line - 2) + 1, XY.Line - 1};
        return {1, 1};
    };
    if (X <= 1) return XY.Line > 1 ? EndOfPrevious() : TBufferCoord{X, 1};
    if (IsWordBreakChar(S[static_cast<size_t>(X - 2)]))
        X = ScanBackForCategory(S, X - 1, [this](Char C) { return IsIdentChar(C); });
    if (X > 0) X = ScanBackForCategory(S, X - 1, [this](Char C) { return IsWordBreakChar(C); }) + 1;
    if (X <= 0) return EndOfPrevious();
    return {X, XY.Line};
}

TBufferCoord TCustomCodeEdit::WordStartEx(const TBufferCoord& XY) const {
    if (XY.Line < 1 || XY.Line > FLines->Count()) return XY;
    const String& S = FLines->Strings(XY.Line - 1);
    int X = std::min(XY.Char, static_cast<int>(S.size()) + 1);
    // When the character before the caret is part of a word, the start moves to just after the
    // preceding break; when it is a break, the caret is already at a start.
    if (X > 1 && !IsWordBreakChar(S[static_cast<size_t>(X - 2)]))
        X = ScanBackForCategory(S, X - 1, [this](Char C) { return IsWordBreakChar(C); }) + 1;
    return {X, XY.Line};
}

TBufferCoord TCustomCodeEdit::WordEndEx(const TBufferCoord& XY) const {
    if (XY.Line < 1 || XY.Line > FLines->Count()) return XY;
    const String& S = FLines->Strings(XY.Line - 1);
    // The end is the next break at or after the caret, or L + 1 when the line has none.
    int X = ScanForCategory(S, XY.Char, [this](Char C) { return IsWordBreakChar(C); });
    if (X <= 0) X = static_cast<int>(S.size()) + 1;
    return {X, XY.Line};
}

// Returns the run of ident characters around the position, or empty text when the character there
// is not an ident one. Without a highlighter, on 'a foo(b' at char 4 B goes back to 3 and E
// forward to 5, giving 'foo'.
String TCustomCodeEdit::GetWordAtRowCol(const TBufferCoord& XY) const {
    if (XY.Line < 1 || XY.Line > FLines->Count()) return {};
    const String& S = FLines->Strings(XY.Line - 1);
    const int L = static_cast<int>(S.size());
    if (L == 0 || XY.Char < 1 || XY.Char > L) return {};
    if (!IsIdentChar(S[static_cast<size_t>(XY.Char - 1)])) return {};
    int B = XY.Char;
    while (B > 1 && IsIdentChar(S[static_cast<size_t>(B - 2)]))
        --B;
    int E = XY.Char;
    while (E < L && IsIdentChar(S[static_cast<size_t>(E)]))
        ++E;
    return S.substr(static_cast<size_t>(B - 1), static_cast<size_t>(E - B + 1));
}

// Returns false, leaving aPos as it was, without a window handle, when the pointer position cannot
// be read, or when the pointer is outside the client area; the right and bottom edges still count
// as inside.
bool TCustomCodeEdit::GetPositionOfMouse(TBufferCoord& aPos) const {
    if (!HandleAllocated()) return false;
    TPoint P;
    if (!GetCursorPos(P)) return false;
    P = ScreenToClient(P);
    if (P.X < 0 || P.Y < 0 || P.X > Width() || P.Y > Height()) return false;
    aPos = DisplayToBufferPos(PixelsToRowColumn(P.X, P.Y));
    return true;
}

String TCustomCodeEdit::WordAtMouse() const {
    TBufferCoord P;
    return GetPositionOfMouse(P) ? GetWordAtRowCol(P) : String();
}

bool TCustomCodeEdit::IsPointInSelection(const TBufferCoord& Value) const {
    const TBufferCoord B = BlockBegin();
    const TBufferCoord E = BlockEnd();
    // An empty selection, or a line outside the block's lines, is never inside.
    if (Value.Line < B.Line || Value.Line > E.Line || B == E) return false;
    switch (FActiveSelectionMode) {
    case smLine:
        return true;
    case smColumn: {
        const int Lo = std::min(B.Char, E.Char);
        const int Hi = std::max(B.Char, E.Char);
        // A column block covers columns Lo up to but not including Hi on every one of its lines.
        return Lo != Hi && Value.Char >= Lo && Value.Char < Hi;
    }
    default:
        // A normal selection runs from B up to, but not including, E: with B {3,2} and E {5,4},
        // {1,3} is inside while {2,2} and {5,4} are not.
        if (Value.Line == B.Line && Value.Char < B.Char) return false;
        if (Value.Line < E.Line) return true;
        return Value.Char < E.Char;
    }
}

// ---- Brackets and tokens --------------------------------------------------------------------

TBufferCoord TCustomCodeEdit::GetMatchingBracketEx(const TBufferCoord& APoint) const {
    const int Count = FLines->Count();
    // {0, 0} means no bracket at the position, or no partner for it.
    if (APoint.Line < 1 || APoint.Line > Count) return {0, 0};
    const String& Line = FLines->Strings(APoint.Line - 1);
    if (APoint.Char < 1 || APoint.Char > static_cast<int>(Line.size())) return {0, 0};
    const Char* Found =
        std::find(std::begin(Brackets), std::end(Brackets), Line[static_cast<size_t>(APoint.Char - 1)]);
    if (Found == std::end(Brackets)) return {0, 0};
    const int Index = static_cast<int>(Found - std::begin(Brackets));
    // Inc is the starting bracket's own kind, which deepens the nesting; Dec is its partner.
    const Char Inc = Brackets[Index];
    const Char Dec = Brackets[Index ^ 1];
    // Depth counts the starting bracket. For '(a(b)c)' from char 1, the '(' at 3 gives 2, the ')'
    // at 5 gives 1 and the ')' at 7 gives 0, which is the match.
    int Depth = 1;
    // A bracket inside a string or a comment does not count.
    auto Counts = [this](int X, int Y) {
        String Token;
        TCodeHighlighterAttributes* Attri = nullptr;
        if (FHighlighter && GetHighlighterAttriAtRowCol({X, Y}, Token, Attri) &&
            (Attri == FHighlighter->StringAttribute() || Attri == FHighlighter->CommentAttribute()))
            return false;
        return true;
    };
    auto Visit = [&](const String& S, int X, int Y) {
        const Char C = S[static_cast<size_t>(X - 1)];
        if ((C != Inc && C != Dec) || !Counts(X, Y)) return false;
        Depth += C == Inc ? 1 : -1;
        return Depth == 0;
    };
    // A closing bracket searches backwards from the character before it; an opening one searches
    // forwards from the character after it.
    if (Index % 2 == 1) {
        for (int Y = APoint.Line, X = APoint.Char - 1; Y >= 1; --Y) {
            const String& S = FLines->Strings(Y - 1);
            // Earlier lines are scanned from their last character.
            if (Y != APoint.Line) X = static_cast<int>(S.size());
            for (; X >= 1; --X)
                if (Visit(S, X, Y)) return {X, Y};
        }
    } else {
        for (int Y = APoint.Line, X = APoint.Char + 1; Y <= Count; ++Y) {
            const String& S = FLines->Strings(Y - 1);
            if (Y != APoint.Line) X = 1;
            for (; X <= static_cast<int>(S.size()); ++X)
                if (Visit(S, X, Y)) return {X, Y};
        }
    }
    return {0, 0};
}

void TCustomCodeEdit::FindMatchingBracket() {
    // Without a partner the caret stays: jumping to the text's start would lose the place.
    const TBufferCoord P = GetMatchingBracket();
    if (P.Char > 0 && P.Line > 0) SetCaretInternal(P);
}

bool TCustomCodeEdit::GetHighlighterAttriAtRowColEx(const TBufferCoord& XY, String& Token, int& TokenType,
                                                    int& Start, TCodeHighlighterAttributes*& Attri) const {
    // Token and Attri are cleared before every other step; TokenType and Start are written only on
    // success.
    Token.clear();
    Attri = nullptr;
    if (!FHighlighter || XY.Line < 1 || XY.Line > FLines->Count()) return false;
    // The highlighter starts from the state stored for the previous line, so a construct opened on
    // earlier lines, such as a comment, is known on this one.
    if (XY.Line == 1)
        FHighlighter->ResetRange();
    else
        FHighlighter->SetRange(FLines->LineRange(XY.Line - 2));
    const String& S = FLines->Strings(XY.Line - 1);
    // The shared highlighter is moved to this line and range even when the column check below
    // fails.
    FHighlighter->SetLine(S, XY.Line - 1);
    if (XY.Char < 1 || XY.Char > static_cast<int>(S.size())) return false;
    while (!FHighlighter->GetEol()) {
        // GetTokenPos counts from 0, so 1 is added to compare in buffer columns; a token covers
        // TokenStart up to TokenStart plus its length.
        const int TokenStart = FHighlighter->GetTokenPos() + 1;
        const String T = FHighlighter->GetToken();
        if (XY.Char >= TokenStart && XY.Char < TokenStart + static_cast<int>(T.size())) {
            Token = T;
            TokenType = FHighlighter->GetTokenKind();
            Start = TokenStart;
            Attri = FHighlighter->GetTokenAttribute();
            return true;
        }
        FHighlighter->Next();
    }
    return false;
}

bool TCustomCodeEdit::GetHighlighterAttriAtRowCol(const TBufferCoord& XY, String& Token,
                                                  TCodeHighlighterAttributes*& Attri) const {
    int TokenType = 0;
    int Start = 0;
    return GetHighlighterAttriAtRowColEx(XY, Token, TokenType, Start, Attri);
}

// ---- Lines and marks ------------------------------------------------------------------------

void TCustomCodeEdit::StoreLine(int Index, const String& Text) {
    FLines->SetString(Index, FOptions.Contains(eoTrimTrailingSpaces) ? TrimTrailingSpaces(Text) : Text);
}

// Marks at or below the first inserted line move down: inserting 2 lines at 5 moves a mark on 5 to
// 7 and leaves one on 4.
void TCustomCodeEdit::NotifyLinesInserted(int FirstLine, int Count) {
    for (int I = 0; I < FMarkList->Count(); ++I) {
        TCodeEditMark* Mark = FMarkList->Items(I);
        if (Mark->Line() >= FirstLine) Mark->SetLine(Mark->Line() + Count);
    }
}

// Marks below the deleted lines move up, marks inside them go to FirstLine, and a mark on
// FirstLine stays: deleting 3 lines from 10 moves 13 to 10 and 11 to 10.
void TCustomCodeEdit::NotifyLinesDeleted(int FirstLine, int Count) {
    for (int I = 0; I < FMarkList->Count(); ++I) {
        TCodeEditMark* Mark = FMarkList->Items(I);
        if (Mark->Line() >= FirstLine + Count)
            Mark->SetLine(Mark->Line() - Count);
        else if (Mark->Line() > FirstLine)
            Mark->SetLine(FirstLine);
    }
}

void TCustomCodeEdit::UpdateMouseCursor() {
    TPoint P;
    if (!GetCursorPos(P)) return;
    P = ScreenToClient(P);
    const TBufferCoord Pos = DisplayToBufferPos(PixelsToRowColumn(P.X, P.Y));
    TCursor Cursor = this->Cursor();
    // The gutter's cursor covers x below the gutter width; the arrow over a selection marks where
    // a drag may start, only while the mouse is not captured.
    if (P.X < GutterWidth())
        Cursor = FGutter->Cursor();
    else if (FOptions.Contains(eoDragDropEditing) && !MouseCapture() && IsPointInSelection(Pos))
        Cursor = crArrow;
    // The owner and the handlers have the last word over the gutter too: a mark's line may
    // want a cursor of its own.
    if (OnMouseCursor) OnMouseCursor(this, Pos, Cursor);
    // The keyboard handler's mouse cursor chain, filled through AddMouseCursorHandler, sees the
    // cursor after the owner's event.
    FKbdHandler->ExecuteMouseCursor(this, Pos, Cursor);
    ::SetCursor(Screen->Cursors(Cursor));
}

void TCustomCodeEdit::WMSetCursor(TWMSetCursor& Message) {
    // Only client-area hits on this control's own window, outside design time, get the editor's
    // cursor; a result of 1 tells the system the cursor is set.
    if (Message.HitTest() == HTCLIENT && Message.CursorWnd() == Handle() &&
        !ComponentState().Contains(csDesigning)) {
        UpdateMouseCursor();
        Message.Result = 1;
        return;
    }
    TCustomControl::WMSetCursor(Message);
}
