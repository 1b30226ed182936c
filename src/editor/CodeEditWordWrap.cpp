/*
 * Keeps the display rows of the editor's lines under word wrap. Each buffer line is cut into rows
 * no wider than the window, and FRowLengths holds the row lengths of all lines one after another.
 * FLineOffsets holds each line's running row count, up to and including that line. Reset builds
 * both tables from scratch, and the Lines* notifications patch them through ReWrapLine, returning
 * how many rows changed. The two position conversions walk these tables between 1-based buffer
 * lines and display rows.
 */
#include "editor/CodeEditWordWrap.h"

#include "editor/CodeEdit.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Strings.h"

#include <algorithm>

TCodeWordWrapPlugin::TCodeWordWrapPlugin(TCustomCodeEdit* AOwner) : FEditor(AOwner) {
    if (!AOwner) throw Exception(u"Owner of TCodeWordWrapPlugin must be a TCustomCodeEdit");
    Reset();
}

// Appends to Rows the lengths of the rows S is cut into. A row ends just before a word-break
// character, searched backwards from End only while the row would stay longer than FMinRowLength;
// otherwise it ends at FMaxRowLength. E.g. with maximum 10 and minimum 7 and a break character at
// index 8, the first row is 8 long and the break character starts the next row.
void TCodeWordWrapPlugin::WrapLine(const String& S, std::vector<std::uint16_t>& Rows) const {
    const int L = static_cast<int>(S.size());
    int Begin = 0;
    int End = FMaxRowLength;
    while (End < L) {
        int RowEnd = End;
        for (int P = End; P - Begin > FMinRowLength; --P) {
            if (FEditor->IsWordBreakChar(S[static_cast<size_t>(P)])) {
                RowEnd = P;
                break;
            }
        }
        // A surrogate pair stays on one row, and a wide glyph with the fillers before it.
        if (RowEnd - 1 > Begin && SurrogatePairAt(S, static_cast<size_t>(RowEnd - 1))) --RowEnd;
        while (RowEnd - 1 > Begin && S[static_cast<size_t>(RowEnd - 1)] == CodeEditWideFiller)
            --RowEnd;
        Rows.push_back(static_cast<std::uint16_t>(RowEnd - Begin));
        Begin = RowEnd;
        End = Begin + FMaxRowLength;
    }
    // An empty line still gets one row, of length 0, so every line owns at least one row.
    if (Begin < L || L == 0) Rows.push_back(static_cast<std::uint16_t>(L - Begin));
}

void TCodeWordWrapPlugin::Reset() {
    // The width is clamped to 65535 because row lengths are stored as 16-bit values. The minimum
    // row is the width less a third of it, never below 1: e.g. 80 gives 80 - 26 = 54.
    const int Chars = std::clamp(FEditor->CharsInWindow(), 0, 65535);
    FMaxRowLength = static_cast<std::uint16_t>(Chars);
    const int Min = Chars - Chars / 3;
    FMinRowLength = static_cast<std::uint16_t>(Min > 0 ? Min : 1);
    FLineOffsets.clear();
    FRowLengths.clear();
    FLineCount = 0;
    const int Count = FEditor->Buffer()->Count();
    // With no lines or no room for a character, the tables stay empty and FLineCount stays 0, and
    // the edit notifications then return 0 without touching them.
    if (Count == 0 || FMaxRowLength == 0) {
        FLineOffsets.shrink_to_fit();
        FRowLengths.shrink_to_fit();
        return;
    }
    FLineOffsets.reserve(static_cast<size_t>(Count));
    FRowLengths.reserve(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
        WrapLine(FEditor->ExpandAtWideGlyphs(FEditor->Buffer()->ExpandedLine(I)), FRowLengths);
        FLineOffsets.push_back(static_cast<std::int32_t>(FRowLengths.size()));
    }
    FLineCount = Count;
}

void TCodeWordWrapPlugin::DisplayChanged() {
    if (FEditor->CharsInWindow() != FMaxRowLength) Reset();
}

int TCodeWordWrapPlugin::GetRowLength(int aRow) const {
    if (aRow < 1 || aRow > RowCount())
        throw EListError(u"List index out of bounds (" + IntToStr(aRow) + u")");
    return FRowLengths[static_cast<size_t>(aRow - 1)];
}

int TCodeWordWrapPlugin::ReWrapLine(int Index) {
    std::vector<std::uint16_t> Rows;
    WrapLine(FEditor->ExpandAtWideGlyphs(FEditor->Buffer()->ExpandedLine(Index)), Rows);
    // This line's rows run from RowsBefore(Index) up to its running count. D is how many rows the
    // new wrap adds, negative when it drops some.
    const int Start = RowsBefore(Index);
    const int Old = FLineOffsets[static_cast<size_t>(Index)] - Start;
    const int D = static_cast<int>(Rows.size()) - Old;
    auto At = FRowLengths.begin() + Start;
    if (D < 0) FRowLengths.erase(At, At + (-D));
    // The slice is resized to the new row count first and then overwritten, so the later lines'
    // row lengths only shift.
    if (D > 0) FRowLengths.insert(At, static_cast<size_t>(D), 0);
    std::copy(Rows.begin(), Rows.end(), FRowLengths.begin() + Start);
    if (D != 0)
        for (int J = Index; J < FLineCount; ++J)
            FLineOffsets[static_cast<size_t>(J)] += D;
    return D;
}

int TCodeWordWrapPlugin::LinesInserted(int aIndex, int aCount) {
    if (FMaxRowLength == 0) return 0;
    ASSERT(aIndex >= 0 && aIndex <= FLineCount && aCount >= 1);
    // Each new line starts with zero rows, its running count equal to the rows before it.
    // FLineCount grows before the rewrap because ReWrapLine shifts counts only up to FLineCount.
    // The sum returned is the number of rows added.
    FLineOffsets.insert(FLineOffsets.begin() + aIndex, static_cast<size_t>(aCount), RowsBefore(aIndex));
    FLineCount += aCount;
    int Sum = 0;
    for (int I = aIndex; I < aIndex + aCount; ++I)
        Sum += ReWrapLine(I);
    return Sum;
}

int TCodeWordWrapPlugin::LinesDeleted(int aIndex, int aCount) {
    if (FMaxRowLength == 0) return 0;
    ASSERT(aIndex >= 0 && aCount >= 1 && aIndex + aCount <= FLineCount);
    const int Before = RowsBefore(aIndex);
    // These are the rows held by the deleted lines: the last deleted line's running count less the
    // rows before the first one.
    const int Removed = FLineOffsets[static_cast<size_t>(aIndex + aCount - 1)] - Before;
    FRowLengths.erase(FRowLengths.begin() + Before, FRowLengths.begin() + Before + Removed);
    FLineOffsets.erase(FLineOffsets.begin() + aIndex, FLineOffsets.begin() + aIndex + aCount);
    FLineCount -= aCount;
    for (int J = aIndex; J < FLineCount; ++J)
        FLineOffsets[static_cast<size_t>(J)] -= Removed;
    return Removed;
}

int TCodeWordWrapPlugin::LinesPutted(int aIndex, int aCount) {
    if (FMaxRowLength == 0) return 0;
    ASSERT(aIndex >= 0 && aCount >= 1 && aIndex + aCount <= FLineCount);
    int Sum = 0;
    for (int I = aIndex; I < aIndex + aCount; ++I)
        Sum += ReWrapLine(I);
    return Sum;
}

TDisplayCoord TCodeWordWrapPlugin::BufferToDisplayPos(const TDisplayCoord& aPos) const {
    ASSERT(aPos.Column >= 1 && aPos.Row >= 1);
    const int Line = aPos.Row;
    if (Line > FLineCount) return {aPos.Column, RowCount() + (Line - FLineCount)};
    const int First = RowsBefore(Line - 1);
    const int Last = FLineOffsets[static_cast<size_t>(Line - 1)] - 1;
    int Sum = 0;
    for (int R = First; R < Last; ++R) {
        const int Len = FRowLengths[static_cast<size_t>(R)];
        // A column at a row's end stays on that row. E.g. with rows of 8 and 8, column 8 gives
        // column 8 of the first row, and column 9 gives column 1 of the second.
        if (Sum + Len >= aPos.Column) return {aPos.Column - Sum, R + 1};
        Sum += Len;
    }
    // The last row takes everything beyond, past its end too.
    return {aPos.Column - Sum, Last + 1};
}

TDisplayCoord TCodeWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& aPos) const {
    ASSERT(aPos.Column >= 1 && aPos.Row >= 1);
    if (aPos.Row > RowCount()) return {aPos.Column, FLineCount + (aPos.Row - RowCount())};
    // The running counts grow with the line: the first line whose count reaches the row.
    const auto End = FLineOffsets.begin() + FLineCount;
    // E.g. with running counts 2, 3, 5 and row 3, the first count not below 3 is at index 1, so
    // the row belongs to the second line.
    const int Line =
        static_cast<int>(std::lower_bound(FLineOffsets.begin(), End, aPos.Row) - FLineOffsets.begin());
    const int First = RowsBefore(Line);
    const int Row = aPos.Row - 1;
    const bool LastRow = Row == FLineOffsets[static_cast<size_t>(Line)] - 1;
    // The column is clamped to one past its row's end, except on a line's last row, which may
    // reach FMaxRowLength + 1. The lengths of the line's earlier rows are then added to give the
    // buffer column.
    const int Limit = LastRow ? FMaxRowLength + 1 : FRowLengths[static_cast<size_t>(Row)] + 1;
    int Column = std::min(aPos.Column, Limit);
    for (int R = First; R < Row; ++R)
        Column += FRowLengths[static_cast<size_t>(R)];
    return {Column, Line + 1};
}
