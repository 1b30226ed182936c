// The editor control's painting: the gutter and the text area, limited to the rows and
// columns inside the area being painted, so that its cost does not grow with the text.

#include "editor/CodeEdit.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/ImgList.h"

#include <algorithm>
#include <vector>

namespace {

constexpr Char BlankGlyph = 0x2219;
constexpr Char TabGlyph = 0x2192;
constexpr Char LineEndGlyph = 0x00B6;

} // namespace

TColor TCustomCodeEdit::EditorBackground(int Line) const {
    if (FActiveLineColor != clNone && Line == FCaretY) return FActiveLineColor;
    if (FHighlighter) {
        const TCodeHighlighterAttributes* Blank = FHighlighter->WhitespaceAttribute();
        if (Blank && Blank->Background() != clNone) return Blank->Background();
    }
    return Color();
}

// Turns the clip rectangle into the rows and columns to paint. Columns count from the text start
// at GutterWidth()+2. The first column rounds down and the last rounds up, so partly covered cells
// are painted. Example: gutter 40, CharWidth 8, clip 100..200: FirstCol = FLeftChar+(100-42)/8 =
// FLeftChar+7 and LastCol = FLeftChar+(200-42+7)/8 = FLeftChar+20.
void TCustomCodeEdit::Paint() {
    const TRect Clip = Canvas()->ClipRect();
    // The width and height are floored at 1 because the divisions below would fail on zero
    // metrics.
    const int W = std::max(CharWidth(), 1);
    const int H = std::max(LineHeight(), 1);
    int FirstCol = FLeftChar;
    if (Clip.Left > GutterWidth() + 2) FirstCol += (Clip.Left - GutterWidth() - 2) / W;
    const int LastCol = FLeftChar + (Clip.Right - GutterWidth() - 2 + W - 1) / W;
    // With LineHeight 16, clip top 40 and FTopLine 10, FirstRow is 12. The max keeps a negative
    // clip top from reaching above the top line.
    const int FirstRow = std::max(FTopLine + Clip.Top / H, FTopLine);
    // The bottom is rounded up and capped at the display row count. That count is at least 1, so
    // an empty text still has one row.
    const int LastRow = std::min(FTopLine + (Clip.Bottom + H - 1) / H, std::max(DisplayLineCount(), 1));
    // The caret is hidden during painting, and the scope guard places it again on every way out,
    // thrown exceptions included.
    HideCaretNow();
    TScopeExit PlaceAgain([this] { UpdateCaret(); });
    // Each part gets the clip trimmed to its own side of GutterWidth(). A part the clip does not
    // reach is skipped entirely.
    if (Clip.Left < GutterWidth()) {
        TRect G = Clip;
        G.Right = std::min(G.Right, GutterWidth());
        PaintGutter(G, FirstRow, LastRow);
    }
    if (Clip.Right > GutterWidth()) {
        TRect T = Clip;
        T.Left = std::max(T.Left, GutterWidth());
        PaintTextLines(T, FirstRow, LastRow, FirstCol, LastCol);
    }
    // The paint events fire only after both the gutter and the text are drawn.
    FirePaint();
    FirePaintTransient(ttAfter);
}

// ---- Gutter ---------------------------------------------------------------------------------

void TCustomCodeEdit::PaintGutter(const TRect& AClip, int FirstRow, int LastRow) {
    TCanvas* C = Canvas();
    // Rows are mapped to buffer lines. The last line is capped at the line count, so rows past the
    // end get no number.
    const int FirstLine = RowToLine(FirstRow);
    const int LastLine = std::min(RowToLine(LastRow), FLines->Count());
    // The gradient covers the whole gutter height, not just the clip, so its bands stay aligned
    // across partial repaints.
    if (FGutter->Gradient())
        DrawGradientBands(C, FGutter->GradientStartColor(), FGutter->GradientEndColor(),
                          FGutter->GradientSteps(), TRect{0, 0, GutterWidth(), ClientHeight()}, true);
    C->Brush()->SetColor(FGutter->Color());
    if (FGutter->ShowLineNumbers()) {
        // If the gutter's own font is used, the scope guard below restores the editor font when
        // drawing ends.
        if (FGutter->UseFontStyle())
            TextDrawer()->SetBaseFont(FGutter->Font());
        else
            TextDrawer()->SetStyle({});
        TextDrawer()->BeginDrawing(C);
        TScopeExit EndDrawing([this] {
            TextDrawer()->EndDrawing();
            if (FGutter->UseFontStyle()) TextDrawer()->SetBaseFont(Font());
        });
        TextDrawer()->SetForeColor(FGutter->UseFontStyle() ? FGutter->Font()->Color() : Font()->Color());
        TextDrawer()->SetBackColor(FGutter->Color());
        // Over the gradient the numbers are drawn transparently: no cell of theirs is filled.
        if (FGutter->Gradient()) C->Brush()->SetStyle(bsClear);
        // R spans the gutter horizontally. Its Top and Bottom are set per line, and Bottom
        // starting at 0 lets the first gap fill begin at the window top.
        TRect R{AClip.Left, 0, std::max(AClip.Right, GutterWidth() - 2), 0};
        // tooOpaque fills each number's cell with the back colour, which would cover a gradient,
        // so it is dropped there.
        const TTextOutOptions Options = FGutter->Gradient() ? TTextOutOptions{} : TTextOutOptions{tooOpaque};
        for (int Line = FirstLine; Line <= LastLine; ++Line) {
            // Each line's y comes from its first row. Example: a line starting at row 14 with
            // FTopLine 10 and LineHeight 16 gives Top 64.
            const int Top = (LineToRow(Line) - FTopLine) * LineHeight();
            // The continuation rows of the line before carry no number.
            if (WordWrap() && !FGutter->Gradient() && Top > R.Bottom)
                C->FillRect(TRect{R.Left, R.Bottom, R.Right, Top});
            R.Top = Top;
            R.Bottom = R.Top + LineHeight();
            // The event may replace the formatted number, so the text is measured only after it
            // runs.
            String Text = FGutter->FormatLineNumber(Line);
            if (OnGutterGetText) OnGutterGetText(this, Line, Text);
            const TSize Size = TextDrawer()->TextExtent(Text);
            // Numbers are right-aligned against the border. Example: gutter 40, RightOffset 2,
            // text 14 wide gives X = 40-2-2-14 = 22. The next line centres the text vertically in
            // its row.
            const int X = GutterWidth() - FGutter->RightOffset() - 2 - static_cast<int>(Size.cx);
            TextDrawer()->ExtTextOut(X, R.Top + (LineHeight() - static_cast<int>(Size.cy)) / 2, Options, R,
                                     Text);
        }
        // Below the last numbered line the gutter colour is filled down to the clip bottom,
        // starting no higher than the clip top.
        if (!FGutter->Gradient() && R.Bottom < AClip.Bottom) {
            C->Brush()->SetColor(FGutter->Color());
            C->FillRect(TRect{AClip.Left, std::max(R.Bottom, AClip.Top), AClip.Right, AClip.Bottom});
        }
    } else if (!FGutter->Gradient()) {
        // Without numbers and without a gradient, a plain fill of the clip is all the background
        // needs.
        C->FillRect(AClip);
    }
    // A row is a continuation row when mapping it to its line and back gives a different row, the
    // line's first. Only those rows get the wrap glyph.
    if (WordWrap() && FWordWrapGlyph->Visible()) {
        if (FGutter->Gradient()) C->Brush()->SetStyle(bsClear);
        const int X = GutterWidth() - FGutter->RightOffset() - 2 - FWordWrapGlyph->Width();
        for (int Row = FirstRow; Row <= LastRow; ++Row)
            if (Row != LineToRow(RowToLine(Row)))
                FWordWrapGlyph->Draw(C, X, (Row - FTopLine) * LineHeight(), LineHeight());
        // The brush returns to solid because the gradient case above switched it to bsClear.
        C->Brush()->SetStyle(bsSolid);
    }
    // The border occupies the two columns at GutterWidth()-2 and -1, so it is drawn only when the
    // clip reaches them. gbsMiddle draws the inner column in the border colour and then the outer
    // one in the gutter colour.
    if (FGutter->BorderStyle() != gbsNone && AClip.Right >= GutterWidth() - 2) {
        C->Pen()->SetWidth(1);
        C->Pen()->SetColor(FGutter->BorderColor());
        if (FGutter->BorderStyle() == gbsMiddle) {
            C->MoveTo(GutterWidth() - 2, AClip.Top);
            C->LineTo(GutterWidth() - 2, AClip.Bottom);
            C->Pen()->SetColor(FGutter->Color());
        }
        C->MoveTo(GutterWidth() - 1, AClip.Top);
        C->LineTo(GutterWidth() - 1, AClip.Bottom);
    }
    // Marks are drawn after the numbers and the border, so they lie on top of them.
    PaintMarks(FirstRow, FirstLine, LastLine);
}

void TCustomCodeEdit::PaintMarks(int FirstRow, int FirstLine, int LastLine) {
    TCanvas* C = Canvas();
    // Offsets holds one slot per visible line: the x shift already taken by that line's marks. It
    // is empty when the range is empty. OffsetOf indexes relative to FirstLine and is valid only
    // for lines inside the range.
    std::vector<int> Offsets(static_cast<size_t>(std::max(LastLine - FirstLine + 1, 0)), 0);
    auto OffsetOf = [&](int Line) -> int& { return Offsets[static_cast<size_t>(Line - FirstLine)]; };
    if (FBookMarkOpt->GlyphsVisible() && FMarkList->Count() > 0 && LastLine >= FirstLine) {
        TCustomImageList* Images = FBookMarkOpt->BookmarkImages();
        auto DrawMark = [&](TCodeEditMark* Mark, bool FirstKind) {
            // A mark sits in its line's first row: none when that row is scrolled out above.
            const int Row = LineToRow(Mark->Line());
            if (Row < FirstRow) return;
            int& O = OffsetOf(Mark->Line());
            const int Y = (Row - FTopLine) * LineHeight();
            // Image-list marks of the first kind each reset the offset to 0. Second-kind marks
            // start at Xoffset if the line has none yet. Example with Xoffset 12: a bookmark drawn
            // at 0 leaves O at 12, and the next mark draws at 12 and leaves 24.
            if (Images && !Mark->InternalImage()) {
                if (Mark->ImageIndex() < 0 || Mark->ImageIndex() >= Images->Count()) return;
                if (FirstKind)
                    O = 0;
                else if (O == 0)
                    O = FBookMarkOpt->Xoffset();
                Images->Draw(C, FBookMarkOpt->LeftMargin() + O, Y, Mark->ImageIndex());
                O += FBookMarkOpt->Xoffset();
                return;
            }
            // Built-in images accept indexes 0 to 9 and are drawn only while the line's offset is
            // still 0. Later marks only advance the offset. The image set is created the first
            // time it is needed.
            if (Mark->ImageIndex() < 0 || Mark->ImageIndex() > 9) return;
            if (O == 0) {
                if (!FInternalImage)
                    FInternalImage = std::make_unique<TCodeInternalImage>(u"CodeEditInternalImages", 10);
                FInternalImage->Draw(C, Mark->ImageIndex(), FBookMarkOpt->LeftMargin() + O, Y, LineHeight());
            }
            O += FBookMarkOpt->Xoffset();
        };
        // Two passes order the kinds. The first draws the kind chosen by DrawBookmarksFirst; the
        // second runs only if a visible mark of the other kind was seen.
        const bool BookmarksFirst = FBookMarkOpt->DrawBookmarksFirst();
        bool OtherKind = false;
        for (int I = 0; I < FMarkList->Count(); ++I) {
            TCodeEditMark* Mark = FMarkList->Items(I);
            if (!Mark->Visible() || Mark->Line() < FirstLine || Mark->Line() > LastLine) continue;
            if (Mark->IsBookmark() == BookmarksFirst)
                DrawMark(Mark, true);
            else
                OtherKind = true;
        }
        if (OtherKind)
            for (int I = 0; I < FMarkList->Count(); ++I) {
                TCodeEditMark* Mark = FMarkList->Items(I);
                if (!Mark->Visible() || Mark->Line() < FirstLine || Mark->Line() > LastLine) continue;
                if (Mark->IsBookmark() != BookmarksFirst) DrawMark(Mark, false);
            }
    }
    // The handler is called once for each visible line with the offset its marks reached and the y
    // of the line's first row.
    if (OnGutterPaint)
        for (int Line = FirstLine; Line <= LastLine; ++Line)
            OnGutterPaint(this, Line, OffsetOf(Line), (LineToRow(Line) - FTopLine) * LineHeight());
}

// ---- Text -----------------------------------------------------------------------------------

void TCustomCodeEdit::PaintToken(const String& Text, int CharsBefore, int First, int Last, TRect& ARect) {
    // Columns are 1-based row columns, and CharsBefore columns precede Text. In Shown, within
    // First..Last only, tabs become spaces and, in special-character mode, spaces become
    // BlankGlyph; Text keeps the original characters.
    const int Len = static_cast<int>(Text.size());
    String Shown = Text;
    const bool Special = FShowSpecChar;
    // The bounds turn row columns into 1-based token positions, clamped to 1..Len.
    for (int I = std::max(First - CharsBefore, 1); I <= std::min(Last - CharsBefore, Len); ++I) {
        Char& Ch = Shown[static_cast<size_t>(I - 1)];
        if (Ch == u' ' && Special)
            Ch = BlankGlyph;
        else if (Ch == u'\t')
            Ch = u' ';
    }
    // An empty column range or an empty rectangle draws nothing and leaves ARect as it was.
    if (First > Last || ARect.Left >= ARect.Right || ARect.Top >= ARect.Bottom) return;
    auto PairAt = [&](int I) {
        return I >= 1 && SurrogatePairAt(Text, static_cast<size_t>(I - 1));
    }; // 1-based
    // A surrogate pair is drawn whole, from its first half, whichever of its columns the area
    // starts or ends on.
    if (PairAt(First - CharsBefore - 1)) --First;
    // If column Last holds the first half of a pair, Last is extended by one so the second half is
    // included.
    if (PairAt(Last - CharsBefore)) ++Last;
    int X = ColumnX(First);
    const int P = First - CharsBefore; // 1-based in Text
    // A start past the token's end paints only the background of ARect.
    if (P > Len) {
        TextDrawer()->ExtTextOut(X, ARect.Top, {tooOpaque, tooClipped}, ARect, nullptr, 0);
    } else {
        // Traced from the shift below, a wide glyph is preceded by CodeEditWideFiller units. With
        // W 2 and the area starting on the glyph's own unit (Fillers 0), X moves back one column.
        // Starting on the filler before it (Fillers 1), X stays.
        int Fillers = 0;
        while (P + Fillers <= Len && Shown[static_cast<size_t>(P + Fillers - 1)] == CodeEditWideFiller)
            ++Fillers;
        if (P + Fillers <= Len) {
            // A wide glyph that starts left of the area is drawn whole.
            const int W = UnitColumns(Shown, static_cast<size_t>(P + Fillers - 1));
            X -= std::max(W - Fillers - 1, 0) * CharWidth();
        }
        // Count is the number of units from First to Last, but never past the token's end.
        int Count = std::min(Last - First + 1, Len - P + 1);
        // A wrapped row never draws past the window's edge.
        if (WordWrap()) {
            // Units are dropped until the run fits the client width. A surrogate pair is then not
            // split at the new end.
            while (Count > 0 && X + Count * CharWidth() > ClientWidth())
                --Count;
            if (PairAt(P + Count - 1)) --Count;
        }
        String Run;
        Run.reserve(static_cast<size_t>(Count));
        // Fillers are left out of Run because the wide glyph itself covers their columns.
        for (int I = P; I < P + Count; ++I)
            if (Shown[static_cast<size_t>(I - 1)] != CodeEditWideFiller)
                Run.push_back(Shown[static_cast<size_t>(I - 1)]);
        TextDrawer()->ExtTextOut(X, ARect.Top, {tooOpaque, tooClipped}, ARect, Run);
        if (Special) {
            // A tab appears as a run of tab units up to the next tab stop, and one glyph is drawn
            // in the run's middle. Example: tab width 4 and a tab at column 2 give L 3 (columns
            // 2–4), and the glyph is drawn one column right of ColumnX(2).
            for (int I = std::max(P, 1); I <= std::min(Last - CharsBefore, Len);) {
                if (Text[static_cast<size_t>(I - 1)] != u'\t') {
                    ++I;
                    continue;
                }
                int L = 1;
                while ((I + CharsBefore + L - 1) % FTabWidth != 0 && I + L <= Len &&
                       Text[static_cast<size_t>(I + L - 1)] == u'\t')
                    ++L;
                const int GX =
                    ColumnX(CharsBefore + I + L / 2 - 1) + (L % 2 == 0 ? CharWidth() / 2 : CharWidth());
                const String Glyph(1, TabGlyph);
                TextDrawer()->ExtTextOut(GX, ARect.Top, {tooOpaque, tooClipped},
                                         TRect{std::max(GX, ARect.Left), ARect.Top,
                                               std::min(GX + CharWidth(), ARect.Right), ARect.Bottom},
                                         Glyph);
                I += L;
            }
        }
    }
    // Advancing Left to Right lets the caller see the whole rectangle as used; the early return
    // above leaves it untouched.
    ARect.Left = ARect.Right;
}

void TCustomCodeEdit::PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, int FirstCol,
                                     int LastCol) {
    TCanvas* C = Canvas();
    const int FirstLine = RowToLine(FirstRow);
    const int LastLine = std::min(RowToLine(LastRow), FLines->Count());
    TRect Clip = AClip;
    // The right-edge line sits at column FRightEdge from the text offset and is drawn only where
    // it falls inside the clip.
    const int EdgeX = TextOffset() + FRightEdge * CharWidth();
    const bool DrawEdge = FRightEdge > 0 && EdgeX >= Clip.Left && EdgeX <= Clip.Right;
    auto DrawEdgeLine = [&](int Top, int Bottom) {
        if (!DrawEdge) return;
        C->Pen()->SetWidth(1);
        C->Pen()->SetColor(FRightEdgeColor);
        C->MoveTo(EdgeX, Top);
        // Bottom+1 extends the line through Bottom.
        C->LineTo(EdgeX, Bottom + 1);
    };
    // The two-pixel strip between the gutter and the text gets the editor background, and then the
    // text clip starts after it.
    if (Clip.Left < GutterWidth() + 2) {
        C->Brush()->SetColor(EditorBackground(0));
        C->FillRect(TRect{std::max(Clip.Left, GutterWidth()), Clip.Top, GutterWidth() + 2, Clip.Bottom});
        Clip.Left = GutterWidth() + 2;
    }

    // The selection shown.
    bool ShowSel = !(FHideSelection && !Focused()) && FBlockBegin != FBlockEnd;
    TBufferCoord SB = BlockBegin();
    TBufferCoord SE = BlockEnd();
    ShowSel = ShowSel && SB.Line <= LastLine && SE.Line >= FirstLine;
    // With word wrap the selection's ends are rows and columns within them.
    TDisplayCoord DB = BufferToDisplayPos(SB);
    TDisplayCoord DE = BufferToDisplayPos(SE);
    // In column mode the ends are swapped so that DB.Column <= DE.Column, since every row is cut
    // by the same two columns.
    if (FActiveSelectionMode == smColumn && DB.Column > DE.Column) std::swap(DB.Column, DE.Column);

    // RowBottom is the top y of the next row to paint. After the loop, the empty area below is
    // filled from it.
    int RowBottom = (FirstRow - FTopLine) * LineHeight();
    if (LastLine >= FirstLine) {
        TextDrawer()->SetStyle(Font()->Style());
        TextDrawer()->BeginDrawing(C);
        TScopeExit EndDrawing([this] { TextDrawer()->EndDrawing(); });
        const bool Wrap = WordWrap();
        const bool Highlight = FHighlighter && FHighlighter->Enabled();
        for (int Line = FirstLine; Line <= LastLine; ++Line) {
            // Display is the expanded line with its wide-glyph fillers, the form that every column
            // in this function refers to.
            const String Display = ExpandAtWideGlyphs(FLines->ExpandedLine(Line - 1));
            TColor FG = Font()->Color();
            TColor BG = EditorBackground(Line);
            // The special-line event may replace both colours. The selection on such a line is
            // then drawn with the two colours swapped.
            const bool SpecialLine = FireSpecialLineColors(Line, FG, BG);
            const TColor SelFG = SpecialLine ? BG : FSelectedColor->Foreground();
            const TColor SelBG = SpecialLine ? FG : FSelectedColor->Background();
            const int LineFirstRow = LineToRow(Line);
            // Without word wrap, each line has exactly one row.
            const int LineLastRow = Wrap ? LineToRow(Line + 1) - 1 : Line;
            for (int Row = std::max(LineFirstRow, FirstRow); Row <= std::min(LineLastRow, LastRow); ++Row) {
                // The row's stretch of the display form, as 1-based positions.
                int First = FirstCol;
                int Last = LastCol;
                if (Wrap) {
                    // With wrap, First and Last become positions in the line's display form for
                    // this row. Plain painting starts First at the row's own start.
                    First = FWordWrapPlugin->DisplayToBufferPos({Highlight ? FirstCol : 1, Row}).Column;
                    Last = FWordWrapPlugin->DisplayToBufferPos({LastCol, Row}).Column;
                }
                const TRect RowRect{Clip.Left, RowBottom, Clip.Right, RowBottom + LineHeight()};
                RowBottom += LineHeight();
                int SelStart = 0;
                int SelEnd = 0;
                bool Complex = false;
                // By default the selection covers the whole visible span, ending at LastCol+1
                // exclusive. It is cut at DB/DE in column mode on every row, and in normal mode
                // only on the end rows. Example: FirstCol 1, LastCol 80, DB 5 and DE 20 on one row
                // give SelStart 5, SelEnd 20, Complex.
                if (ShowSel && Row >= DB.Row && Row <= DE.Row) {
                    SelStart = FirstCol;
                    SelEnd = LastCol + 1;
                    const bool Column = FActiveSelectionMode == smColumn;
                    if (Column || (FActiveSelectionMode == smNormal && Row == DB.Row)) {
                        if (DB.Column > LastCol) {
                            SelStart = SelEnd = 0;
                        } else if (DB.Column > FirstCol) {
                            SelStart = DB.Column;
                            Complex = true;
                        }
                    }
                    if (SelEnd != 0 && (Column || (FActiveSelectionMode == smNormal && Row == DE.Row))) {
                        if (DE.Column < FirstCol) {
                            SelStart = SelEnd = 0;
                            Complex = false;
                        } else if (DE.Column < LastCol) {
                            SelEnd = DE.Column;
                            Complex = true;
                        }
                    }
                }
                auto UseColors = [&](bool Selected) {
                    const TColor F = Selected ? SelFG : FG;
                    const TColor B = Selected ? SelBG : BG;
                    TextDrawer()->SetForeColor(F);
                    TextDrawer()->SetBackColor(B);
                    C->Brush()->SetColor(B);
                };
                // Highlighted rows are painted elsewhere; only the right edge is added here.
                if (Highlight) {
                    PaintHighlightedRow(Line, Display, RowRect, FirstCol, LastCol, First, Last, SelStart,
                                        SelEnd, Complex, SpecialLine, FG, BG, SelFG, SelBG);
                    DrawEdgeLine(RowRect.Top, RowRect.Bottom);
                    continue;
                }
                const int Size = static_cast<int>(Display.size());
                String Text;
                // Without wrap, Text is the line up to LastCol, because PaintToken counts its
                // columns from 1 with CharsBefore 0. With wrap, it is this row's stretch,
                // Last-First units long.
                if (!Wrap)
                    Text = Display.substr(0, static_cast<size_t>(std::min(LastCol, Size)));
                else if (First <= Size)
                    Text = Display.substr(static_cast<size_t>(First - 1),
                                          static_cast<size_t>(std::min(Last - First, Size - First + 1)));
                // The line-end glyph is added only if the line ends before Last.
                if (FShowSpecChar && Size < Last) Text.push_back(LineEndGlyph);
                // A cut selection is drawn in three pieces: the unselected part to its left, the
                // unselected part to its right, and then the selected middle, each clipped to its
                // own pixel range.
                if (Complex) {
                    TRect R = RowRect;
                    R.Right = std::min(RowRect.Right, ColumnX(SelStart));
                    UseColors(false);
                    if (R.Left < R.Right) PaintToken(Text, 0, FirstCol, SelStart, R);
                    R = RowRect;
                    R.Left = std::max(RowRect.Left, ColumnX(SelEnd));
                    if (R.Left < R.Right) PaintToken(Text, 0, SelEnd, LastCol, R);
                    R = RowRect;
                    R.Left = std::max(RowRect.Left, ColumnX(SelStart));
                    R.Right = std::min(RowRect.Right, ColumnX(SelEnd));
                    UseColors(true);
                    if (R.Left < R.Right) PaintToken(Text, 0, SelStart, SelEnd - 1, R);
                } else {
                    TRect R = RowRect;
                    // When the selection is not cut, the whole row is either selected or not.
                    UseColors(SelStart != 0);
                    PaintToken(Text, 0, FirstCol, LastCol, R);
                }
                DrawEdgeLine(RowRect.Top, RowRect.Bottom);
            }
        }
    }
    // The rest of the clip below the last row gets the editor background, and the right edge is
    // continued through it.
    if (RowBottom < Clip.Bottom) {
        const int Top = std::max(RowBottom, Clip.Top);
        C->Brush()->SetColor(EditorBackground(0));
        C->FillRect(TRect{Clip.Left, Top, Clip.Right, Clip.Bottom});
        DrawEdgeLine(Top, Clip.Bottom);
    }
}

// One row of a line in the highlighter's colours: neighbouring tokens that look alike are
// gathered and drawn with one call; the selection is laid over them.
void TCustomCodeEdit::PaintHighlightedRow(int Line, const String& Display, const TRect& RowRect, int FirstCol,
                                          int LastCol, int First, int Last, int SelStart, int SelEnd,
                                          bool Complex, bool SpecialLine, TColor LineFG, TColor LineBG,
                                          TColor SelFG, TColor SelBG) {
    TCanvas* C = Canvas();
    const TColor EditorBG = EditorBackground(Line);
    // WhollySelected means the selection covers every visible column of this row, so no run needs
    // to be split.
    const bool WhollySelected = !Complex && SelStart != 0;
    const bool DefaultFg = FOptions.Contains(eoSpecialLineDefaultFg);
    TColor FG = LineFG;
    TColor BG = LineBG;
    TRect R = RowRect;

    // Accu is the pending run of neighbouring tokens with one look: their text, the columns before
    // them, colours and style. PaintAccu draws it when a token breaks the run and once at the end.
    struct {
        String Text;
        int CharsBefore = 0;
        TColor FG = clNone, BG = clNone;
        TFontStyles Style;
    } Accu;

    auto UseColors = [&](bool Selected) {
        const TColor F = Selected ? SelFG : FG;
        const TColor B = Selected ? SelBG : BG;
        TextDrawer()->SetForeColor(F);
        TextDrawer()->SetBackColor(B);
        C->Brush()->SetColor(B);
    };
    // Fill tiles the row from R.Left up to Right, clamped to the row, and moves R.Left there. It
    // does nothing if R.Left is already past.
    auto Fill = [&](int Right, bool Selected) {
        if (R.Left >= std::min(Right, RowRect.Right)) return;
        UseColors(Selected);
        C->FillRect(TRect{R.Left, R.Top, std::min(Right, RowRect.Right), R.Bottom});
        R.Left = std::min(Right, RowRect.Right);
    };
    // From and To clamp the run to the visible columns. U1, S and U2 say whether it has parts
    // before, inside and after the selection. Example: a run over columns 10–20 with selection
    // 14..17 is drawn in three calls.
    auto PaintAccu = [&](bool FillToEnd) {
        const int Len = static_cast<int>(Accu.Text.size());
        const int From = std::max(FirstCol, Accu.CharsBefore + 1);
        const int To = std::min(LastCol, Accu.CharsBefore + Len + 1);
        bool U1 = false, S = WhollySelected, U2 = false;
        if (Complex) {
            U1 = From < SelStart;
            S = From < SelEnd && To >= SelStart;
            U2 = To >= SelEnd;
        }
        if (Len > 0) {
            // On a special line the line's colours stay, except that eoSpecialLineDefaultFg takes
            // the token's foreground.
            if (!SpecialLine) {
                FG = Accu.FG;
                BG = Accu.BG;
            } else if (DefaultFg) {
                FG = Accu.FG;
            }
            TextDrawer()->SetStyle(Accu.Style);
            auto Draw = [&](int First, int Last, int RightColumn, bool Selected) {
                R.Right = std::min(RowRect.Right, ColumnX(RightColumn));
                UseColors(Selected);
                if (R.Left < R.Right) PaintToken(Accu.Text, Accu.CharsBefore, First, Last, R);
            };
            if (S && (U1 || U2)) {
                if (U1) Draw(From, SelStart, SelStart, false);
                const int SelTo = std::min(SelEnd, To);
                Draw(std::max(SelStart, From), SelTo, SelTo, true);
                if (U2) Draw(SelEnd, To, To, false);
            } else {
                Draw(From, To, To, S);
            }
        }
        if (FillToEnd) {
            R.Right = RowRect.Right;
            // The last glyph of a styled run may lean out of its cells (italics): the fill
            // starts behind its ink instead of painting over it.
            if (Len > 0 && !Accu.Style.Empty()) {
                Char Last[2] = {Accu.Text.back(), 0};
                if (Last[0] == u'\t') Last[0] = u' ';
                // A surrogate pair's ink is its whole glyph's.
                int Units = 1;
                if (Len > 1 && SurrogatePairAt(Accu.Text, size_t(Len - 2))) {
                    Last[1] = Last[0];
                    Last[0] = Accu.Text[size_t(Len - 2)];
                    Units = 2;
                }
                R.Left += TextDrawer()->CharOverhang(Last, Units);
            }
            // After the text, the rest of the row gets the editor background, unless the line's
            // special colours apply. The selection's span is filled in its own colours.
            if (!SpecialLine) BG = EditorBG;
            if (Complex) {
                Fill(ColumnX(SelStart), false);
                Fill(ColumnX(SelEnd), true);
                Fill(RowRect.Right, false);
            } else {
                Fill(RowRect.Right, WhollySelected);
            }
        }
    };
    auto AddToken = [&](const String& Text, int CharsBefore, TColor TokFG, TColor TokBG, TFontStyles Style) {
        // Missing colours fall back to the editor background and font colour. On the active line
        // the background is always EditorBG, so the active-line colour shows through.
        if (TokBG == clNone || (FActiveLineColor != clNone && Line == FCaretY)) TokBG = EditorBG;
        if (TokFG == clNone) TokFG = Font()->Color();
        const bool Blanks = std::all_of(Text.begin(), Text.end(), [](Char Ch) { return Ch == u' '; });
        if (!Accu.Text.empty()) {
            // Blanks have no ink, so they may join a run of another style or foreground. Underline
            // is the exception, because it is drawn under spaces too.
            const bool SameStyle = Accu.Style == Style || (Blanks && !Accu.Style.Contains(fsUnderline) &&
                                                           !Style.Contains(fsUnderline));
            // When the line's or the selection's colours replace every token's, tokens merge
            // freely.
            const bool SameLook = (SpecialLine && !DefaultFg) || WhollySelected ||
                                  (Accu.BG == TokBG && (Accu.FG == TokFG || Blanks));
            if (SameStyle && SameLook) {
                Accu.Text += Text;
                return;
            }
            PaintAccu(false);
        }
        Accu.Text = Text;
        Accu.CharsBefore = CharsBefore;
        Accu.FG = TokFG;
        Accu.BG = TokBG;
        Accu.Style = Style;
    };

    if (Line == 1)
        FHighlighter->ResetRange();
    else
        FHighlighter->SetRange(FLines->LineRange(Line - 2));
    FHighlighter->SetLineExpandedAtWideGlyphs(FLines->ExpandedLine(Line - 1), Display, Line - 1);
    const TCodeHighlighterAttributes* LastAttr = nullptr;
    bool ReachedEnd = true;
    // A wrapped row ends before its last position, a whole line at it.
    const bool Wrap = WordWrap();
    // A wrapped row stops one position earlier, because the position at Last starts the next row.
    const int Stop = Wrap ? Last - 1 : Last;
    // Columns of the row before the display form's position 0.
    const int Shift = FirstCol - First;
    while (!FHighlighter->GetEol()) {
        const int P = FHighlighter->GetExpandedTokenPos();
        String Token = FHighlighter->GetExpandedToken();
        const int N = static_cast<int>(Token.size());
        // Tokens ending before First are skipped, and a token crossing Stop is cut at it. A token
        // starting at Stop or beyond ends the row with ReachedEnd false, so no line-end glyph is
        // added.
        if (P + N >= First) {
            if (P + N > Stop) {
                if (P > Stop || (Wrap && P == Stop)) {
                    ReachedEnd = false;
                    break;
                }
                Token.resize(static_cast<size_t>(Stop - P));
            }
            const TCodeHighlighterAttributes* Attr = FHighlighter->GetTokenAttribute();
            if (Attr)
                AddToken(Token, P + Shift, Attr->Foreground(), Attr->Background(), Attr->Style());
            else
                AddToken(Token, P + Shift, FG, BG, Font()->Style());
            LastAttr = Attr;
        }
        FHighlighter->Next();
    }
    // The line-end glyph takes the comment attribute when the last token drawn was a comment, and
    // the whitespace attribute otherwise.
    if (FShowSpecChar && ReachedEnd) {
        const TCodeHighlighterAttributes* Attr = LastAttr && LastAttr == FHighlighter->CommentAttribute()
                                                     ? FHighlighter->CommentAttribute()
                                                     : FHighlighter->WhitespaceAttribute();
        AddToken(String(1, LineEndGlyph), static_cast<int>(Display.size()) + Shift,
                 Attr ? Attr->Foreground() : clNone, Attr ? Attr->Background() : clNone, {});
    }
    // The final flush draws the last run and fills the rest of the row.
    PaintAccu(true);
}
