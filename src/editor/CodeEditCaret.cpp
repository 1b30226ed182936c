// The editor control's caret, selection and view: the caret primitive and its shapes, the
// selection ends and the selected text in three modes, the top line and left column, the scroll
// bars with their 16-bit scaling, the wheel and the scroll hint.

#include "editor/CodeEdit.h"
#include "editor/ScrollHint.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Imm.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Division that rounds towards minus infinity: a point left of the text is in column 0 or before.
int FloorDiv(int A, int B) {
    // Rounds towards minus infinity for a positive B, which every caller guarantees. For example,
    // A = -1 and B = 8 give -((1 + 7) / 8) = -1, and A = -9 gives -2, where plain division would
    // give 0 and -1.
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

bool CoordLess(const TBufferCoord& A, const TBufferCoord& B) {
    // Orders by line first and only then by character. This is the order BlockBegin and BlockEnd
    // use to tell which end comes first.
    return A.Line < B.Line || (A.Line == B.Line && A.Char < B.Char);
}

} // namespace

String ScrollHintText(TScrollHintFormat HintFormat, int TopBufferLine, int BottomBufferLine) {
    // Only shfTopToBottom shows both ends. Any other format shows the top line alone.
    if (HintFormat == shfTopToBottom) return Format(u"%d - %d", {TopBufferLine, BottomBufferLine});
    return Format(u"Top Line: %d", {TopBufferLine});
}

// ---- Pixels and positions -------------------------------------------------------------------

TDisplayCoord TCustomCodeEdit::PixelsToRowColumn(int X, int Y) const {
    // Width and height are at least 1, so a font that is not measured yet cannot divide by zero.
    const int W = std::max(CharWidth(), 1);
    const int H = std::max(LineHeight(), 1);
    // The text starts GutterWidth() + 2 pixels from the left. With W = 8, a point 17 pixels into
    // the text floors to 2 and lands in column FLeftChar + 2. Both results are kept at 1 or more,
    // so points over the gutter or above the text still give a valid cell.
    return {std::max(1, FloorDiv(X - GutterWidth() - 2, W) + FLeftChar),
            std::max(1, FloorDiv(Y, H) + FTopLine)};
}

TDisplayCoord TCustomCodeEdit::PixelsToNearestRowColumn(int X, int Y) const {
    const int W = std::max(CharWidth(), 1);
    const int H = std::max(LineHeight(), 1);
    // Y is pulled into the visible rows, so a point above or below the window maps to the first or
    // last visible row.
    Y = std::max(0, std::min(Y, FLinesInWindow * H - 1));
    // Rounds to the nearest boundary between characters, not to the cell under the point. With W =
    // 8, an X 13 pixels into the text gives 1.625, which rounds to FLeftChar + 2.
    const int Column = FLeftChar + static_cast<int>(Round(double(X - GutterWidth() - 2) / W));
    return {std::max(1, Column), std::max(1, FloorDiv(Y, H) + FTopLine)};
}

TPoint TCustomCodeEdit::RowColumnToPixels(const TDisplayCoord& RowCol) const {
    // The column is not reduced by FLeftChar here. The horizontal scroll lives in TextOffset(),
    // which SetLeftChar and SetGutterWidth refresh through TakeTextOffset().
    return {(RowCol.Column - 1) * CharWidth() + TextOffset(), (RowCol.Row - FTopLine) * LineHeight()};
}

// ---- Caret ----------------------------------------------------------------------------------

void TCustomCodeEdit::PlaceCaret(TBufferCoord Value, bool EnsureVisible) {
    // Any placement drops the end-of-row display choice that DisplayXY uses. The transient paints
    // bracket the move when a window exists.
    FCaretAtEOL = false;
    if (HandleAllocated()) FirePaintTransient(ttBefore);
    const int Count = FLines->Count();
    // A line longer than MaxScrollWidth stays reachable to its end.
    int MaxCol = FMaxScrollWidth + 1;
    // Clamps the line to the buffer. With an empty buffer, Count is 0, so the line becomes 0 and
    // then 1 below.
    if (Value.Line > Count) Value.Line = Count;
    if (Value.Line < 1) {
        Value.Line = 1;
        if (!FOptions.Contains(eoScrollPastEol)) MaxCol = 1;
    } else {
        const int Len = FLines->LineCharLength(Value.Line - 1);
        // Without eoScrollPastEol, the caret stops one past the last character: "abc" gives MaxCol
        // 4. With word wrap and eoScrollPastEol, there is no upper limit.
        if (!FOptions.Contains(eoScrollPastEol))
            MaxCol = Len + 1;
        else
            MaxCol = WordWrap() ? INT_MAX : std::max(FMaxScrollWidth, Len) + 1;
    }
    // With both eoScrollPastEol and eoAutoSizeMaxScrollWidth, no upper limit applies at all.
    const bool KeepBeyond = FOptions.Contains(eoScrollPastEol) && FOptions.Contains(eoAutoSizeMaxScrollWidth);
    if (Value.Char > MaxCol && !KeepBeyond) Value.Char = MaxCol;
    if (Value.Char < 1) Value.Char = 1;
    // What is typed at the caret never splits a surrogate pair.
    Value = OffPairMiddle(Value);

    // An unchanged position only refreshes FLastCaretX from DisplayX(). No status change or scroll
    // follows.
    if (Value.Char == FCaretX && Value.Line == FCaretY) {
        FLastCaretX = DisplayX();
    } else {
        // The paint lock is held until the scope ends, exceptions included. Invalidations, caret
        // and scroll bar updates inside it are deferred until the lock is released.
        IncPaintLock();
        TScopeExit Unlock([this] { DecPaintLock(); });
        if (Value.Char != FCaretX) {
            FCaretX = Value.Char;
            AddStatusChanges({scCaretX});
        }
        if (Value.Line != FCaretY) {
            // With an active line colour, both the new and the old line are repainted, so the
            // highlight moves. This must happen before FCaretY takes the new line.
            if (FActiveLineColor != clNone) {
                InvalidateLine(Value.Line);
                InvalidateLine(FCaretY);
            }
            FCaretY = Value.Line;
            AddStatusChanges({scCaretY});
        }
        FLastCaretX = DisplayX();
        if (EnsureVisible) EnsureCursorPosVisible();
        // Marks the caret and the scroll bars as needing an update. UpdateCaret and
        // UpdateScrollBars set these same flags when they cannot run yet.
        FStateFlags += TCodeStateFlags{sfCaretChanged, sfScrollbarChanged};
    }
    if (HandleAllocated()) FirePaintTransient(ttAfter);
}

void TCustomCodeEdit::SetCaretXY(const TBufferCoord& Value) {
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // scSelection is reported even when nothing was selected before.
    FStatusChanges.Include(scSelection);
    PlaceCaret(Value, true);
    // The old highlight is invalidated while the block ends still hold it, and only then are both
    // ends collapsed to the caret.
    if (SelAvail()) InvalidateSelection();
    FBlockBegin = CaretXY();
    FBlockEnd = CaretXY();
}

TDisplayCoord TCustomCodeEdit::DisplayXY() const {
    TDisplayCoord D = BufferToDisplayPos(CaretXY());
    // Under word wrap, one buffer position is both the end of a row and the start of the next.
    // FCaretAtEOL picks the end. For example, row 5 at column 1 with WrapRowLength(4) = 20 becomes
    // {21, 4}. In any other place the flag is stale and is cleared.
    if (WordWrap() && FCaretAtEOL) {
        // The start of a continuation row shown as the end of the row before it.
        if (D.Column == 1 && D.Row > 1)
            D = {WrapRowLength(D.Row - 1) + 1, D.Row - 1};
        else
            FCaretAtEOL = false;
    }
    return D;
}

bool TCustomCodeEdit::CaretInView() const {
    const TDisplayCoord D = DisplayXY();
    // Both bounds are inclusive: column FLeftChar + FCharsInWindow and row FTopLine +
    // FLinesInWindow still count as in view.
    return D.Column >= FLeftChar && D.Column <= FLeftChar + FCharsInWindow && D.Row >= FTopLine &&
           D.Row <= FTopLine + FLinesInWindow;
}

void TCustomCodeEdit::GotoLineAndCenter(int Line) {
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // The caret goes to column 1 without scrolling. The selection collapses there, and a single
    // forced-to-middle scroll follows under the paint lock.
    PlaceCaret({1, Line}, false);
    SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
    EnsureCursorPosVisibleEx(true);
}

void TCustomCodeEdit::InitializeCaret() {
    const TCodeEditCaretType Type = FInserting ? FInsertCaret : FOverwriteCaret;
    // The default shape is a bar 2 pixels wide and LineHeight() - 2 tall, one pixel left of the
    // column.
    int W = 2;
    int H = LineHeight() - 2;
    FCaretOffset = {-1, 0};
    switch (Type) {
    case ctHorizontalLine:
        W = CharWidth();
        H = 2;
        FCaretOffset = {0, LineHeight() - 2};
        break;
    case ctHalfBlock:
        W = CharWidth();
        // The half block covers the lower half. With LineHeight 16, H = 7 and the caret starts 7
        // pixels down.
        H = (LineHeight() - 2) / 2;
        FCaretOffset = {0, H};
        break;
    case ctBlock:
        W = CharWidth();
        FCaretOffset = {0, 0};
        break;
    default:
        break;
    }
    // A caret made by CreateCaret starts hidden, so the visibility flag is reset to match. Without
    // a window, or without focus and FAlwaysShowCaret, no caret is made.
    FStateFlags.Exclude(sfCaretVisible);
    if (!HandleAllocated() || !(Focused() || FAlwaysShowCaret)) return;
    CreateCaret(Handle(), std::max(W, 1), std::max(H, 1));
    UpdateCaret();
}

void TCustomCodeEdit::UpdateCaret() {
    // When the caret cannot be placed now, sfCaretChanged records that placement is still owed.
    if (FPaintLock != 0 || !HandleAllocated() || !(Focused() || FAlwaysShowCaret)) {
        FStateFlags.Include(sfCaretChanged);
        return;
    }
    FStateFlags.Exclude(sfCaretChanged);
    TDisplayCoord D = DisplayXY();
    // Under word wrap, the column is capped one past the window width, so a caret after a full row
    // stays at the right edge.
    if (WordWrap()) D.Column = std::min(D.Column, FCharsInWindow + 1);
    const TPoint P = RowColumnToPixels(D);
    const int X = P.X + FCaretOffset.X;
    const int Y = P.Y + FCaretOffset.Y;
    SetCaretPos(X, Y);
    // The caret is shown only when its corner lies right of the gutter and inside the client area.
    // Otherwise it is hidden while scrolled away.
    if (X >= GutterWidth() && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
        ShowCaretNow();
    else
        HideCaretNow();
    // Text being composed appears where it will be typed.
    const HIMC Imc = ImmGetContext(Handle());
    TCompositionForm Form;
    Form.dwStyle = CFS_POINT;
    Form.ptCurrentPos = {X, Y};
    ImmSetCompositionWindow(Imc, &Form);
    ImmReleaseContext(Handle(), Imc);
}

void TCustomCodeEdit::ShowCaretNow() {
    // sfCaretVisible keeps calls balanced, because the system counts ShowCaret and HideCaret
    // calls. A second show or hide is skipped, and eoNoCaret never shows one.
    if (FOptions.Contains(eoNoCaret) || FStateFlags.Contains(sfCaretVisible) || !HandleAllocated()) return;
    if (ShowCaret(Handle())) FStateFlags.Include(sfCaretVisible);
}

void TCustomCodeEdit::HideCaretNow() {
    if (!FStateFlags.Contains(sfCaretVisible) || !HandleAllocated()) return;
    if (HideCaret(Handle())) FStateFlags.Exclude(sfCaretVisible);
}

// ---- Selection ------------------------------------------------------------------------------

TBufferCoord TCustomCodeEdit::BlockBegin() const {
    // FBlockBegin is the anchor and FBlockEnd the moving end, in either order. With ends {5,3} and
    // {2,3}, BlockBegin returns {2,3} and BlockEnd returns {5,3}.
    return CoordLess(FBlockEnd, FBlockBegin) ? FBlockEnd : FBlockBegin;
}

TBufferCoord TCustomCodeEdit::BlockEnd() const {
    return CoordLess(FBlockEnd, FBlockBegin) ? FBlockBegin : FBlockEnd;
}

bool TCustomCodeEdit::SelAvail() const {
    // In column mode, ends on different lines at the same Char have zero width and select nothing.
    // Begin {4,2} and end {4,5} count as a selection in normal mode but not in column mode.
    return FBlockBegin.Char != FBlockEnd.Char ||
           (FBlockBegin.Line != FBlockEnd.Line && FActiveSelectionMode != smColumn);
}

bool TCustomCodeEdit::SelTabBlock() const {
    return FBlockBegin.Line != FBlockEnd.Line && FActiveSelectionMode != smColumn;
}

bool TCustomCodeEdit::SelTabLine() const {
    if (!SelAvail()) return false;
    // A caret line outside the buffer counts as length 0.
    const int CaretLen = FCaretY >= 1 && FCaretY <= FLines->Count() ? FLines->LineCharLength(FCaretY - 1) : 0;
    // True when the selection starts at the line's first character and ends past the end of the
    // caret's line.
    return BlockBegin().Char <= 1 && BlockEnd().Char > CaretLen;
}

TBufferCoord TCustomCodeEdit::ClampSelectionEnd(TBufferCoord Value, TCodeSelectionMode Mode) const {
    const int Count = FLines->Count();
    // The line is clamped into 1..Count. With an empty buffer, Exists is false and the length is
    // taken as 0.
    Value.Line = ClampInt(Value.Line, 1, Count);
    const bool Exists = Value.Line >= 1 && Value.Line <= Count;
    const int Len = Exists ? FLines->LineCharLength(Value.Line - 1) : 0;
    // With eoScrollPastEol and no wrap, a column may reach max(FMaxScrollWidth, Len) + 1. For
    // "abc" with FMaxScrollWidth 80, 100 becomes 81. Otherwise only the lower bound holds.
    if (FOptions.Contains(eoScrollPastEol) && !WordWrap())
        Value.Char = ClampInt(Value.Char, 1, std::max(FMaxScrollWidth, Len) + 1);
    else
        Value.Char = std::max(Value.Char, 1);
    // Only normal mode stops at the line end, so the 81 above becomes 4. Line and column modes
    // keep positions beyond the text.
    if (Mode == smNormal) Value.Char = std::min(Value.Char, Exists ? Len + 1 : 1);
    return OffPairMiddle(Value);
}

void TCustomCodeEdit::SetBlockBegin(TBufferCoord Value) {
    SetBlockBeginIn(Value, FSelectionMode);
}

void TCustomCodeEdit::SetBlockBeginIn(TBufferCoord Value, TCodeSelectionMode Mode) {
    // The mode becomes the active one before clamping, so later SelAvail and SelText calls see the
    // same mode.
    FActiveSelectionMode = Mode;
    Value = ClampSelectionEnd(Value, Mode);
    if (SelAvail()) {
        // The bounds include the old ends and the new position, so the whole old highlight is
        // repainted before both ends collapse onto Value.
        const int Lo = std::min({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
        const int Hi = std::max({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
        FBlockBegin = Value;
        FBlockEnd = Value;
        InvalidateLines(Lo, Hi);
        AddStatusChanges({scSelection});
    } else {
        // With no visible selection, nothing is repainted. A status change is reported only if an
        // end actually moved.
        const bool Moved = FBlockBegin != Value || FBlockEnd != Value;
        FBlockBegin = Value;
        FBlockEnd = Value;
        if (Moved) AddStatusChanges({scSelection});
    }
}

void TCustomCodeEdit::SetBlockEnd(TBufferCoord Value) {
    SetBlockEndIn(Value, FSelectionMode);
}

void TCustomCodeEdit::SetBlockEndIn(TBufferCoord Value, TCodeSelectionMode Mode) {
    FActiveSelectionMode = Mode;
    // Under eoNoSelection the mode is still recorded, but the end never moves.
    if (FOptions.Contains(eoNoSelection)) return;
    Value = ClampSelectionEnd(Value, Mode);
    if (Value != FBlockEnd) {
        // Changing the column of a column block changes the width of every row. Every line from
        // either end to the new one is repainted.
        if (FActiveSelectionMode == smColumn && Value.Char != FBlockEnd.Char) {
            InvalidateLines(std::min({FBlockBegin.Line, FBlockEnd.Line, Value.Line}),
                            std::max({FBlockBegin.Line, FBlockEnd.Line, Value.Line}));
            FBlockEnd = Value;
        } else {
            const int OldLine = FBlockEnd.Line;
            FBlockEnd = Value;
            // Otherwise only the lines between the old and the new end change. A zero-width column
            // block repaints nothing.
            if (FActiveSelectionMode != smColumn || FBlockBegin.Char != FBlockEnd.Char)
                InvalidateLines(OldLine, FBlockEnd.Line);
        }
    }
    // Reported even when the clamped end did not move.
    AddStatusChanges({scSelection});
}

void TCustomCodeEdit::SetCaretAndSelection(const TBufferCoord& ACaretXY, const TBufferCoord& ABlockBegin,
                                           const TBufferCoord& ABlockEnd) {
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // The ends are set, and limited, in the active selection mode, which stays.
    const TCodeSelectionMode Mode = FActiveSelectionMode;
    // The caret comes first, then SetBlockBeginIn collapses both ends onto the anchor, then
    // SetBlockEndIn extends to the other end.
    SetCaretInternal(ACaretXY);
    SetBlockBeginIn(ABlockBegin, Mode);
    SetBlockEndIn(ABlockEnd, Mode);
}

String TCustomCodeEdit::SelText() const {
    if (!SelAvail()) return {};
    const TBufferCoord B = BlockBegin();
    const TBufferCoord E = BlockEnd();
    const int Count = FLines->Count();
    // Lines outside the buffer read as empty strings.
    auto LineOf = [this, Count](int Line) {
        return Line >= 1 && Line <= Count ? FLines->Strings(Line - 1) : String();
    };
    String Result;
    switch (FActiveSelectionMode) {
    case smNormal:
        if (B.Line == E.Line) return Copy(LineOf(B.Line), B.Char, E.Char - B.Char);
        Result = Copy(LineOf(B.Line), B.Char, INT_MAX);
        for (int L = B.Line + 1; L < E.Line; ++L)
            Result += u"\r\n" + LineOf(L);
        Result += u"\r\n" + Copy(LineOf(E.Line), 1, E.Char - 1);
        return Result;
    case smLine:
        // Whole lines are taken, each followed by CRLF except the buffer's last line. Selecting
        // through the end of the buffer therefore adds no trailing break.
        for (int L = B.Line; L <= E.Line; ++L) {
            Result += LineOf(L);
            if (L < Count) Result += u"\r\n";
        }
        return Result;
    case smColumn: {
        // A block of display columns over display rows (with word wrap, rows of lines); a short
        // row is filled with blanks to the block's width.
        int Width = 0;
        const std::vector<TColumnRow> Rows = ColumnBlockRows(Width);
        for (size_t I = 0; I < Rows.size(); ++I) {
            const TColumnRow& R = Rows[I];
            String Piece = Copy(LineOf(R.Line), R.First, R.Last - R.First);
            // Under eoTrimTrailingSpaces, short rows are left unpadded.
            if (!FOptions.Contains(eoTrimTrailingSpaces) && R.Width < Width)
                Piece.append(static_cast<size_t>(Width - R.Width), u' ');
            if (I > 0) Result += u"\r\n";
            Result += Piece;
        }
        return Result;
    }
    }
    return Result;
}

std::vector<TCustomCodeEdit::TColumnRow> TCustomCodeEdit::ColumnBlockRows(int& Width) const {
    // Width returns the block's width in display columns, which is the distance between the two
    // ends' display columns.
    const TDisplayCoord DB = BufferToDisplayPos(BlockBegin());
    const TDisplayCoord DE = BufferToDisplayPos(BlockEnd());
    const int Left = std::min(DB.Column, DE.Column);
    const int Right = std::max(DB.Column, DE.Column);
    Width = Right - Left;
    std::vector<TColumnRow> Rows;
    // A negative row span reserves nothing.
    Rows.reserve(static_cast<size_t>(std::max(DE.Row - DB.Row + 1, 0)));
    const int Count = FLines->Count();
    for (int Row = DB.Row; Row <= DE.Row; ++Row) {
        // Each display row maps its left and right block columns back to buffer positions. Last is
        // never before First.
        const TBufferCoord First = DisplayToBufferPos({Left, Row});
        const TBufferCoord Last = DisplayToBufferPos({Right, Row});
        TColumnRow R{First.Line, First.Char, std::max(Last.Char, First.Char), 0};
        // The columns of the characters there are: none past the line's end.
        const int Length =
            First.Line >= 1 && First.Line <= Count ? FLines->LineCharLength(First.Line - 1) : 0;
        // Only existing characters count. With Left 5, Right 10 and a 6-character line, where
        // display and buffer columns match, To = min(10, 7) = 7 and Width = 2, so SelText adds 3
        // blanks.
        const int To = std::min(R.Last, Length + 1);
        if (To > R.First)
            R.Width = std::max(
                BufferToDisplayPos({To, R.Line}).Column - BufferToDisplayPos({R.First, R.Line}).Column, 0);
        Rows.push_back(R);
    }
    return Rows;
}

void TCustomCodeEdit::SelectAll() {
    const int Count = FLines->Count();
    // An empty buffer selects from {1,1} to {1,1}. Otherwise the selection runs to just past the
    // last line's last character, and the caret goes there.
    const TBufferCoord End =
        Count > 0 ? TBufferCoord{FLines->LineCharLength(Count - 1) + 1, Count} : TBufferCoord{1, 1};
    SetCaretAndSelection(End, {1, 1}, End);
    AddStatusChanges({scSelection});
}

void TCustomCodeEdit::SetWordBlock(TBufferCoord Value) {
    // Limited as a selection end is by the scrolling options, whatever the selection mode: a
    // position past the line's end selects nothing.
    Value = ClampSelectionEnd(Value, smColumn);
    // The appended NUL keeps S[WordEnd - 1] in range when the click is one past the last
    // character. Len counts it, so "abc" gives Len 4.
    const String S = (Value.Line <= FLines->Count() ? FLines->Strings(Value.Line - 1) : String()) + u'\0';
    const int Len = static_cast<int>(S.size());
    // A click further right puts the caret at the line end and leaves the selection unchanged.
    if (Value.Char > Len) {
        SetCaretInternal({Len, Value.Line});
        return;
    }
    // The control's own rule, so that a double-click takes the word the word moves stop at.
    int WordEnd = Value.Char;
    // The scan runs forward over identifier characters and backward from the character before the
    // click. In "foo bar", a click at 6 selects 5..8, "bar". A click at 4, the space, selects
    // 1..4, "foo".
    while (WordEnd <= Len && IsIdentChar(S[static_cast<size_t>(WordEnd - 1)]))
        ++WordEnd;
    int WordStart = Value.Char;
    while (WordStart > 1 && IsIdentChar(S[static_cast<size_t>(WordStart - 2)]))
        --WordStart;
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // The ends are written directly, bypassing SetBlockBegin and SetBlockEnd, so the active
    // selection mode stays as it was.
    SetCaretInternal({WordEnd, Value.Line});
    FBlockBegin = {WordStart, Value.Line};
    FBlockEnd = {WordEnd, Value.Line};
    InvalidateLine(Value.Line);
    AddStatusChanges({scSelection});
}

// ---- Top line and left column ---------------------------------------------------------------

int TCustomCodeEdit::MaxTopLine() const {
    const int Rows = DisplayLineCount();
    // With eoScrollPastEof, the last row may be the top row. Otherwise the last full page is the
    // limit: 100 rows and 30 visible give 71.
    return std::max(1, FOptions.Contains(eoScrollPastEof) ? Rows : Rows - FLinesInWindow + 1);
}

int TCustomCodeEdit::MaxLeftChar() const {
    // Word wrap never scrolls sideways.
    if (WordWrap()) return 1;
    if (FOptions.Contains(eoScrollPastEol)) {
        // This is practically unlimited, yet FLeftChar + FCharsInWindow, computed in SetLeftChar,
        // still fits in an int.
        if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) return INT_MAX - FCharsInWindow;
        return ScrollWidth() - FCharsInWindow + 1;
    }
    const int Longest = FLines->LengthOfLongestLine();
    // For example, a longest line of 120 with 80 visible columns gives 41.
    return Longest > FCharsInWindow ? Longest - FCharsInWindow + 1 : 1;
}

void TCustomCodeEdit::SetTopLine(int Value) {
    // Values are clamped first, so callers may pass anything, such as FTopLine - Page or a large
    // row number.
    Value = std::max(1, std::min(Value, MaxTopLine()));
    if (Value == FTopLine) return;
    const int Delta = FTopLine - Value;
    FTopLine = Value;
    if (HandleAllocated()) {
        // What a change collected so far lies where the rows were before the move.
        FlushCollectedArea();
        // Only the uncovered strip is painted anew, by the toolkit's next paint together with
        // whatever else the command changes (the caret's lines): one paint per move.
        if (std::abs(Delta) < FLinesInWindow) {
            const TRect Area = ClientRect();
            // A positive Delta moves the view up and the pixels down. Going from top 10 to 13
            // gives Delta -3, which shifts the client area up three rows and exposes the bottom
            // strip.
            ScrollWindow(Handle(), 0, LineHeight() * Delta, &Area, &Area);
        } else {
            // A move of a whole window or more scrolls nothing into view and repaints everything.
            Invalidate();
        }
    }
    UpdateScrollBars();
    AddStatusChanges({scTopLine});
}

void TCustomCodeEdit::SetLeftChar(int Value) {
    // Measured() is called before MaxLeftChar() is read.
    Measured();
    Value = std::max(1, std::min(Value, MaxLeftChar()));
    if (Value == FLeftChar) return;
    const int Delta = FLeftChar - Value;
    FLeftChar = Value;
    TakeTextOffset();
    if (HandleAllocated()) {
        // What a change collected so far lies where the rows were before the move.
        FlushCollectedArea();
        // The scrolled area starts right of the gutter and its 2-pixel margin, so the gutter stays
        // in place.
        const TRect Area{GutterWidth() + 2, 0, ClientWidth(), ClientHeight()};
        if (std::abs(Delta) < FCharsInWindow)
            ScrollWindow(Handle(), Delta * CharWidth(), 0, &Area, &Area);
        else
            InvalidateArea(Area, false);
    }
    // With auto-sized scroll width, the width grows to cover the window's right edge. The else
    // branch calls UpdateScrollBars directly.
    if (FOptions.Contains(eoScrollPastEol) && FOptions.Contains(eoAutoSizeMaxScrollWidth) &&
        FMaxScrollWidth < FLeftChar + FCharsInWindow)
        SetMaxScrollWidth(FLeftChar + FCharsInWindow);
    else
        UpdateScrollBars();
    AddStatusChanges({scLeftChar});
}

void TCustomCodeEdit::SetGutterWidth(int Value) {
    Measured();
    // A negative width becomes 0.
    Value = std::max(Value, 0);
    if (Value == FGutterWidth) return;
    FGutterWidth = Value;
    TakeTextOffset();
    if (!HandleAllocated()) return;
    // The visible columns follow the text area's width. A client width of 660, a gutter of 40, the
    // 2-pixel margin and 8-pixel characters give 618 / 8 = 77.
    if (CharWidth() > 0) FCharsInWindow = std::max(ClientWidth() - GutterWidth() - 2, 0) / CharWidth();
    // Wrapped rows depend on the width, so the wrap plugin is told.
    if (FWordWrapPlugin) FWordWrapPlugin->DisplayChanged();
    UpdateScrollBars();
    Invalidate();
}

void TCustomCodeEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle, bool EvenIfVisible) {
    IncPaintLock();
    TScopeExit Unlock([this] { DecPaintLock(); });
    // HandleNeeded() makes the window exist first, so the window sizes used below are real.
    HandleNeeded();
    const TDisplayCoord D = DisplayXY();
    // The caret's display column is brought into the visible columns by the smallest shift. A
    // column already in view still passes through SetLeftChar, which re-clamps FLeftChar.
    if (D.Column < FLeftChar)
        SetLeftChar(D.Column);
    else if (D.Column >= FLeftChar + FCharsInWindow)
        SetLeftChar(D.Column - FCharsInWindow + 1);
    else
        SetLeftChar(FLeftChar);
    const int Y = D.Row;
    const int H = FLinesInWindow;
    // Centring: with H = 30, caret row 100 and top 10, row 100 > 38, so the top becomes 86 and the
    // caret lands on the window's 15th row.
    if (ForceToMiddle) {
        if (Y < FTopLine - 1)
            SetTopLine(Y - H / 2 < 0 ? 1 : Y - H / 2 + 1);
        else if (Y > FTopLine + H - 2)
            SetTopLine(Y - H + 1 + H / 2);
        else if (EvenIfVisible)
            SetTopLine(Y - H / 2 + 1);
    } else if (Y < FTopLine) {
        SetTopLine(Y);
    } else if (Y > FTopLine + std::max(H, 1) - 1) {
        SetTopLine(Y - H + 1);
    } else {
        SetTopLine(FTopLine);
    }
}

// ---- Scroll bars ----------------------------------------------------------------------------

int TCustomCodeEdit::HorzScrollRange() const {
    // The horizontal range is at least 1 character.
    return FOptions.Contains(eoScrollPastEol) ? ScrollWidth() : std::max(FLines->LengthOfLongestLine(), 1);
}

int TCustomCodeEdit::VertScrollRange() const {
    const int Rows = DisplayLineCount();
    // Past the end of the file, the range grows by one page less a row. With 100 rows and 30
    // visible it is 129, so a 30-row page can reach position 100, matching MaxTopLine.
    return FOptions.Contains(eoScrollPastEof) ? Rows + FLinesInWindow - 1 : Rows;
}

void TCustomCodeEdit::UpdateScrollBars() {
    // When the bars cannot be set now, sfScrollbarChanged records that the update is still owed.
    if (!HandleAllocated() || FPaintLock != 0) {
        FStateFlags.Include(sfScrollbarChanged);
        return;
    }
    FStateFlags.Exclude(sfScrollbarChanged);
    const HWND Wnd = Handle();
    if (FScrollBars == StdCtrls::ssNone) {
        ShowScrollBar(Wnd, SB_BOTH, false);
        return;
    }
    // What the bars and the client area are now: the text is repainted only when they change.
    auto BarsState = [&] {
        // Holds the client width and height, then min, max, page and position of the horizontal
        // bar in slots 2..5 and of the vertical bar in 6..9. A bar whose info cannot be read keeps
        // zeros.
        std::array<int, 10> State{ClientWidth(), ClientHeight()};
        for (int Bar : {SB_HORZ, SB_VERT}) {
            TScrollInfo Old;
            Old.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            const std::size_t At = Bar == SB_HORZ ? 2 : 6;
            if (!GetScrollInfo(Wnd, Bar, Old)) continue;
            State[At] = Old.nMin;
            State[At + 1] = Old.nMax;
            State[At + 2] = static_cast<int>(Old.nPage);
            State[At + 3] = Old.nPos;
        }
        return State;
    };
    const auto Before = BarsState();
    TScrollInfo Info;
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Without eoHideShowScrollbars, SIF_DISABLENOSCROLL keeps an unneeded bar visible but
    // disabled.
    if (!FOptions.Contains(eoHideShowScrollbars)) Info.fMask |= SIF_DISABLENOSCROLL;
    // Sets one bar: range 1..M unscaled, or 0..32767 with page and position scaled.
    auto SetBar = [&](int Bar, int M, int Page, int Pos) {
        // Above CodeEditMaxScrollRange, page and position are rescaled. With M = 100000, the
        // position 50000 becomes half of CodeEditMaxScrollRange, and the page becomes 30 / 100000
        // of it.
        bool Scaled = M > CodeEditMaxScrollRange;
        if (!Scaled) {
            Info.nMin = 1;
            Info.nMax = std::max(M, 1);
            Info.nPage = static_cast<UINT>(std::max(Page, 0));
            Info.nPos = Pos;
        } else {
            Info.nMin = 0;
            Info.nMax = CodeEditMaxScrollRange;
            Info.nPage = static_cast<UINT>(std::max(MulDiv(CodeEditMaxScrollRange, Page, M), 0));
            Info.nPos = MulDiv(CodeEditMaxScrollRange, Pos, M);
        }
        // Under eoHideShowScrollbars, a bar is shown only if it is scaled or its page is smaller
        // than its range.
        const bool Show = !FOptions.Contains(eoHideShowScrollbars) || Scaled || Page < Info.nMax;
        ShowScrollBar(Wnd, Bar, Show);
        SetScrollInfo(Wnd, Bar, Info, true);
    };
    // Under word wrap, the horizontal bar is hidden, matching MaxLeftChar's limit of 1.
    if ((FScrollBars == StdCtrls::ssBoth || FScrollBars == StdCtrls::ssHorizontal) && !WordWrap()) {
        const int M = HorzScrollRange();
        SetBar(SB_HORZ, M, FCharsInWindow, FLeftChar);
        if (FOptions.Contains(eoDisableScrollArrows) || FCharsInWindow >= M) {
            // Each arrow pointing towards an end already reached is disabled. Starting at column 1
            // with 80 of 120 columns visible, both arrows are enabled, then the left one is
            // disabled.
            if (FLeftChar > 1 || FLeftChar + FCharsInWindow - 1 < M) {
                EnableScrollBar(Wnd, SB_HORZ, ESB_ENABLE_BOTH);
                if (FLeftChar <= 1)
                    EnableScrollBar(Wnd, SB_HORZ, ESB_DISABLE_LEFT);
                else if (FLeftChar + FCharsInWindow > M)
                    EnableScrollBar(Wnd, SB_HORZ, ESB_DISABLE_RIGHT);
            } else {
                EnableScrollBar(Wnd, SB_HORZ, ESB_DISABLE_BOTH);
            }
        } else {
            EnableScrollBar(Wnd, SB_HORZ, ESB_ENABLE_BOTH);
        }
    } else {
        ShowScrollBar(Wnd, SB_HORZ, false);
    }
    if (FScrollBars == StdCtrls::ssBoth || FScrollBars == StdCtrls::ssVertical) {
        const int Rows = DisplayLineCount();
        const int M = VertScrollRange();
        SetBar(SB_VERT, M, FLinesInWindow, FTopLine);
        const bool AllFits = FLinesInWindow >= M;
        if (!FOptions.Contains(eoDisableScrollArrows) && !AllFits) {
            EnableScrollBar(Wnd, SB_VERT, ESB_ENABLE_BOTH);
        } else if (FTopLine > 1 || !AllFits) {
            EnableScrollBar(Wnd, SB_VERT, ESB_ENABLE_BOTH);
            // The down arrow is disabled when the last row sits exactly on the window's last row.
            if (FTopLine > 1 && FTopLine + FLinesInWindow == Rows + 1)
                EnableScrollBar(Wnd, SB_VERT, ESB_DISABLE_DOWN);
            else if (FTopLine <= 1)
                EnableScrollBar(Wnd, SB_VERT, ESB_DISABLE_UP);
        } else {
            EnableScrollBar(Wnd, SB_VERT, ESB_DISABLE_BOTH);
        }
    } else {
        ShowScrollBar(Wnd, SB_VERT, false);
    }
    // Bars that stayed as they were leave the text as it is: a typed character repaints its line
    // only.
    if (FPaintLock == 0 && BarsState() != Before) Invalidate();
}

void TCustomCodeEdit::WMHScroll(TWMScroll& Message) {
    Message.Result = 0;
    // With eoScrollByOneLess, a page keeps one column of overlap.
    const int Page = FOptions.Contains(eoScrollByOneLess) ? FCharsInWindow - 1 : FCharsInWindow;
    switch (Message.ScrollCode()) {
    case SB_LINELEFT:
        SetLeftChar(FLeftChar - 1);
        break;
    case SB_LINERIGHT:
        SetLeftChar(FLeftChar + 1);
        break;
    case SB_PAGELEFT:
        SetLeftChar(FLeftChar - Page);
        break;
    case SB_PAGERIGHT:
        SetLeftChar(FLeftChar + Page);
        break;
    case SB_LEFT:
        SetLeftChar(1);
        break;
    case SB_RIGHT:
        // Without eoScrollPastEol, this asks for the longest line's length, which SetLeftChar
        // clamps to MaxLeftChar().
        SetLeftChar(FOptions.Contains(eoScrollPastEol) ? ScrollWidth() - FCharsInWindow + 1
                                                       : FLines->LengthOfLongestLine());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // FIsScrolling stays set from the first thumb message until SB_ENDSCROLL.
        FIsScrolling = true;
        const int M = HorzScrollRange();
        // Only the low 16 bits carry the thumb position. A scaled position is mapped back, so half
        // of CodeEditMaxScrollRange with M = 100000 gives 50000.
        const int Pos = Message.Pos() & 0xFFFF;
        SetLeftChar(M > CodeEditMaxScrollRange ? MulDiv(M, Pos, CodeEditMaxScrollRange) : Pos);
        break;
    }
    case SB_ENDSCROLL:
        FIsScrolling = false;
        break;
    default:
        break;
    }
    if (OnScroll) OnScroll(this, sbHorizontal);
}

void TCustomCodeEdit::WMVScroll(TWMScroll& Message) {
    Message.Result = 0;
    const int Page = FOptions.Contains(eoScrollByOneLess) ? FLinesInWindow - 1 : FLinesInWindow;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        SetTopLine(FTopLine - 1);
        break;
    case SB_LINEDOWN:
        SetTopLine(FTopLine + 1);
        break;
    case SB_PAGEUP:
        SetTopLine(FTopLine - Page);
        break;
    case SB_PAGEDOWN:
        SetTopLine(FTopLine + Page);
        break;
    case SB_TOP:
        SetTopLine(1);
        break;
    case SB_BOTTOM:
        // Asks for the last row. SetTopLine lowers it to MaxTopLine().
        SetTopLine(DisplayLineCount());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        FIsScrolling = true;
        const int Rows = DisplayLineCount();
        const int Pos = Message.Pos() & 0xFFFF;
        // A scaled thumb is mapped back through the row count plus one page less a row.
        SetTopLine(Rows > CodeEditMaxScrollRange
                       ? MulDiv(Rows + FLinesInWindow - 1, Pos, CodeEditMaxScrollRange)
                       : Pos);
        if (FOptions.Contains(eoShowScrollHint)) ShowScrollHint();
        break;
    }
    case SB_ENDSCROLL:
        FIsScrolling = false;
        if (FOptions.Contains(eoShowScrollHint)) HideScrollHint();
        break;
    default:
        break;
    }
    // The pending paint happens at once, so the text follows the thumb while it is dragged.
    if (HandleAllocated()) UpdateWindow(Handle());
    if (OnScroll) OnScroll(this, sbVertical);
}

void TCustomCodeEdit::ShowScrollHint() {
    // The bottom is the last visible row, or the last row if fewer remain. With top 90, 30 visible
    // and 100 rows, it is 90 + 10 = 100. RowToLine turns both rows into buffer lines.
    const int Bottom = FTopLine + std::min(FLinesInWindow, DisplayLineCount() - FTopLine);
    const String Text = ScrollHintText(FScrollHintFormat, RowToLine(FTopLine), RowToLine(Bottom));
    int Y = 10;
    if (FOptions.Contains(eoScrollHintFollows)) {
        const int H = ScrollHintWindow()->CalcHintRect(200, Text, nullptr).Height();
        TScrollInfo Info;
        Info.fMask = SIF_RANGE | SIF_TRACKPOS;
        GetScrollInfo(Handle(), SB_VERT, Info);
        const int B = GetSystemMetrics(SM_CYVSCROLL);
        const double Track = Info.nMax > 0 ? double(Info.nTrackPos) / Info.nMax : 0.0;
        // A following hint sits at the thumb's share of the range, measured over the height
        // between the two arrow buttons, moved down by one button height and half the hint's
        // height.
        Y = B + static_cast<int>(Round(Track * (ClientHeight() - 2 * B))) + H / 2;
    }
    ActivateScrollHint(this, Text, FScrollHintColor, Y);
}

bool TCustomCodeEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // The inherited handler, which handles mouse wheel events, runs first. If it handles the
    // wheel, nothing scrolls here.
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    int Step = CodeEditWheelRows;
    // With Ctrl held, one notch scrolls a page, or half a page under eoHalfPageScroll.
    if (Shift.Contains(ssCtrl))
        Step = FOptions.Contains(eoHalfPageScroll) ? FLinesInWindow / 2 : FLinesInWindow;
    // Partial deltas from fine-grained wheels are kept until they add up to CodeEditWheelDelta.
    // Division and remainder both round towards zero, so either direction accumulates the same
    // way.
    FMouseWheelAccumulator += WheelDelta;
    const int Notches = FMouseWheelAccumulator / CodeEditWheelDelta;
    FMouseWheelAccumulator %= CodeEditWheelDelta;
    // A positive delta moves the top line up by the notch count times the step.
    if (Notches != 0) SetTopLine(FTopLine - Notches * Step);
    if (HandleAllocated()) UpdateWindow(Handle());
    if (OnScroll) OnScroll(this, sbVertical);
    return true;
}
