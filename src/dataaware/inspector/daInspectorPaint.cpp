// The inspector's painting: everything goes into an off-screen bitmap first (backgrounds, cells,
// row and column lines, expand buttons, check boxes, the active-row frame) and reaches the window
// in one copy.
#include "dataaware/inspector/daInspector.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/grids/daDBGrid.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Themes.h"

#include <algorithm>

namespace {
// Used for the inner lower edge of the active-row frame, the right inner edge of the sunken record
// column, and the no-lines style's marks above and below the current cell.
constexpr TColor Silver = static_cast<TColor>(0xC0C0C0);
// Maps clNone (no colour set) to clWindow, so a brush always gets a real colour; any other colour
// passes through unchanged.
TColor Solid(TColor C) {
    return C == clNone ? clWindow : C;
}
} // namespace

// While Paint runs, drawing code that asks for the control's canvas gets the off-screen bitmap's
// canvas, so inherited drawing also lands in the buffer. A paint copy (csPaintCopy) always gets
// the real canvas.
TCanvas* TdaDataInspector::Canvas() const {
    if (FUseTempCanvas && !ControlState().Contains(csPaintCopy)) return FPaintBitmap->Canvas();
    return TCustomGrid::Canvas();
}

// Counts the data columns that get lines and edges. Example: ColCount 5 gives 4 data columns; with
// an active link, FDataColumns 3 and 2 records loaded, the result is min(4, 2) = 2. With an
// inactive link or at most one data column, every data column counts.
int TdaDataInspector::RecordColumnCount() const {
    const int Cols = ColCount() - 1;
    if (!FDataLink->Active() || FDataColumns <= 1) return Cols;
    return std::min(Cols, FDataLink->RecordCount());
}

// Leaves the pen set to Color, so later pen drawing must set its own colour.
void TdaDataInspector::DrawHorzLine(TCanvas* C, TColor Color, int X1, int X2, int Y) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y);
    C->LineTo(X2, Y);
}

void TdaDataInspector::DrawVertLine(TCanvas* C, TColor Color, int X, int Y1, int Y2) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X, Y1);
    C->LineTo(X, Y2);
}

// The order matters: backgrounds, then OnBeforePaint and a pending row-count fix, then every
// visible cell through DrawCell, then row lines, column lines and frames on top, and finally one
// copy of the buffer to the window.
void TdaDataInspector::Paint() {
    if (FUpdateCount > 0) {
        // Redrawing is off inside an update bracket; the bracket's end paints again.
        FInvalidateOnEndUpdate = true;
        return;
    }
    if (!HasFocusWithHosted() && InplaceEditor() && InplaceEditor()->Shown() && !InplaceEditor()->Focused()) {
        // Another control is active: the value shows as painted text, not in the editor. Its text
        // was written when the focus left; gaining the focus again shows the editor.
        InplaceEditor()->Hide();
    }
    // Copy marks a paint into another canvas, as when a host grid paints this control into its
    // cell. Focus marks, the editor gap and the space below the rows are left out then.
    const bool Copy = ControlState().Contains(csPaintCopy);
    const bool InGrid = daParentIsGrid(this);
    // DBGrid stays set only for a host grid of kind TdaDBGrid. For any other host it is null, and
    // the grid-background steps below are skipped.
    auto* DBGrid = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this));
    if (DBGrid && !daIsKindOf(DBGrid, u"TdaDBGrid")) DBGrid = nullptr;
    const bool OwnColors = FOptions.Contains(ovUseOwnBackgroundColors);
    // A grid's copy of this control lands on the cell: the cell's colours stand behind and
    // for the texts.
    TCanvas* Behind = daIsGridPaintCopy(this) ? HostGridOf(this)->Canvas() : nullptr;
    // clNone here means there is no cell text colour to follow; DrawCell checks for that before it
    // overrides font colours.
    FPaintCopyTextColor = Behind ? Behind->Font()->Color() : clNone;
    FUseTempCanvas = true;
    // The guard clears FUseTempCanvas if Paint is left by an exception, so Canvas() stops handing
    // out the buffer.
    TScopeExit EndTemp([&] { FUseTempCanvas = false; });
    const TRect Client = ClientRect();
    // The tinted copies of the background picture are made in the buffer, before it is sized.
    FPaintOptions->InitBlendBitmaps(false);
    // The bitmap is resized only when the client size changes, and never below 1x1, so a client of
    // zero width or height still has a usable bitmap.
    if (FPaintBitmap->Width() != Client.Width() || FPaintBitmap->Height() != Client.Height())
        FPaintBitmap->SetSize(std::max(Client.Width(), 1), std::max(Client.Height(), 1));
    TCanvas* C = FPaintBitmap->Canvas();
    // A right-to-left inspector lays out and draws as a left-to-right one on a buffer mirrored
    // across it; the copy to the window is made unmirrored.
    const bool Mirror = UseRightToLeftAlignment();
    if (Mirror) C->SetMirrorWidth(Client.Width());
    // Undoes the mirroring on an early exit; on the normal path it is undone by hand and the guard
    // is released before the copy.
    TScopeExit Unmirror([C, Mirror] {
        if (Mirror) C->SetMirrorWidth(0);
    });
    TGridDrawInfo D;
    // D gives GridBoundary, the bottom edge of the drawn rows. The fills below the rows and the
    // column line lengths are measured from it.
    CalcDrawInfo(D);
    const int CaptionW = ColWidths(0);

    // Backgrounds: the data area, the space below the last row, the caption strip.
    C->Brush()->SetStyle(bsSolid);
    // In a grid's copy the data area takes the cell's brush colour, unless
    // ovUseOwnBackgroundColors keeps the inspector's own Color.
    C->Brush()->SetColor(Behind && !OwnColors ? Behind->Brush()->Color() : Solid(Color()));
    C->FillRect(TRect(CaptionW, 0, Client.Right, Client.Bottom));
    // Filled from a picture of the paint options where there is one, else in Colour.
    auto Fill = [&](const TRect& R, TdaBitmap* Picture, TColor Colour) {
        // The picture is copied at the same coordinates, so it lines up with the client area
        // rather than with each rectangle.
        if (Picture) {
            C->CopyRect(R, Picture->Canvas(), R);
        } else {
            C->Brush()->SetColor(Solid(Colour));
            C->FillRect(R);
        }
    };
    TdaBitmap* DataPicture =
        FPaintOptions->HaveBackgroundForDataCells() ? FPaintOptions->OrigBitmap.get() : nullptr;
    // The strip below the last row is skipped in a paint copy. With ovFillNonCellArea it spans the
    // full width in the caption's picture or colour. Otherwise only the data part is filled here
    // and the caption part is filled with the caption strip below.
    if (D.Vert.GridBoundary < Client.Bottom && !Copy) {
        const TRect Below(0, D.Vert.GridBoundary, Client.Right, Client.Bottom);
        if (FOptions.Contains(ovFillNonCellArea))
            Fill(Below, FPaintOptions->Column1Bitmap.get(), CaptionColor());
        else
            Fill(TRect(CaptionW, Below.Top, Below.Right, Below.Bottom), DataPicture, Color());
    }
    // Inside a data grid the grid's own background stands behind the rows.
    const bool GridBehind = DBGrid && !OwnColors && !Copy;
    // The grid's background is drawn before the caption strip and the cells, so both can cover it.
    if (GridBehind) DBGrid->PaintActiveRowBackground(C, Client);
    // A caption without a colour lets that background, or the cell of a grid's copy, show.
    if (CaptionColor() == clNone && !FPaintOptions->Column1Bitmap && (GridBehind || Behind)) {
        if (Behind) {
            C->Brush()->SetColor(Behind->Brush()->Color());
            C->FillRect(TRect(0, 0, CaptionW, Client.Bottom));
        }
    } else {
        // Otherwise the caption strip is filled down to the last row, or to the client bottom with
        // ovFillNonCellArea. The part below the rows then gets the same picture or colour
        // separately.
        Fill(
            TRect(0, 0, CaptionW, FOptions.Contains(ovFillNonCellArea) ? Client.Bottom : D.Vert.GridBoundary),
            FPaintOptions->Column1Bitmap.get(), CaptionColor());
        if (!FOptions.Contains(ovFillNonCellArea) && D.Vert.GridBoundary < Client.Bottom)
            Fill(TRect(0, D.Vert.GridBoundary, CaptionW, Client.Bottom), FPaintOptions->Column1Bitmap.get(),
                 CaptionColor());
    }
    // OnBeforePaint runs after the backgrounds and before any cell, so the cells draw over
    // whatever the handler paints.
    if (OnBeforePaint) OnBeforePaint(this);
    BeforeRowCountCheck();
    // The pending row-count check runs once and not while loading. When the rows needed
    // (ActiveRows) differ from RowCount, the grid is resized. Fixed rows are dropped first if they
    // would take every row; for example, 3 fixed rows and N = 2 gives 0 fixed rows and RowCount 2.
    // D is recalculated for the new rows.
    if (FCheckRowCount && !ComponentState().Contains(csLoading)) {
        FCheckRowCount = false;
        const int N = ActiveRows();
        if (N > 0 && N != RowCount()) {
            if (FixedRows() >= N) SetFixedRows(0);
            SetRowCount(N);
            CalcDrawInfo(D);
        }
    }

    // The cells.
    const bool HasFocus = FFocused && !Copy;
    // Fixed rows come first, then the scrolled rows from TopRow. The loop stops at the first row
    // that starts at or below the client bottom.
    std::vector<int> Rows;
    for (int R = 0; R < FixedRows(); ++R)
        Rows.push_back(R);
    for (int R = TopRow(); R < RowCount(); ++R)
        Rows.push_back(R);
    int Y = 0;
    for (int R : Rows) {
        const int H = RowHeights(R);
        if (Y >= Client.Bottom) break;
        int X = 0;
        // Cells are laid out left to right from x 0 by column width. A column of zero width draws
        // nothing.
        for (int Cl = 0; Cl < ColCount(); ++Cl) {
            const int W = ColWidths(Cl);
            const TRect Cell(X, Y, X + W, Y + H);
            X += W;
            if (W <= 0) continue;
            TGridDrawState State;
            if (R < FixedRows()) State.Include(gdFixed);
            if (HasFocus && R == Row()) State.Include(gdFocused);
            if (Cl == Col() && R == Row()) State.Include(gdSelected);
            // The editor covers the current cell.
            const bool Covered = Cl == Col() && R == Row() && EditorMode() && InplaceEditor() &&
                                 InplaceEditor()->Shown() && UsesDefaultEditor() && !Copy;
            if (!Covered) DrawCell(Cl, R, Cell, State);
        }
        Y += H;
    }
    // Row lines are drawn after the cells so that no cell covers them.
    DrawRowLines(C, D);

    // Vertical lines of the data columns, and the right edge.
    const int Top = FOptions.Contains(ovHideVertFixedLines) && FIndicatorRow->Enabled() ? RowHeights(0) : 0;
    const int Bottom = D.Vert.GridBoundary - 1;
    const bool NoVert = FOptions.Contains(ovHideVertFixedLines) && FOptions.Contains(ovHideVertDataLines);
    int X = CaptionW;
    for (int Cl = 1; Cl < ColCount(); ++Cl) {
        // This is the line on column Cl's left edge. It runs the full height when the column shows
        // a record and data lines are shown, and always after column 1 when several records are
        // shown. Otherwise it stops at the indicator row's bottom, or is not drawn when there is
        // no indicator row (Y2 = -1 is not above Top).
        const bool Full = (Cl == 1 && FDataColumns > 1) ||
                          (!FOptions.Contains(ovHideVertDataLines) && Cl <= RecordColumnCount());
        const int Y2 = Full ? Bottom : (FIndicatorRow->Enabled() ? RowHeights(0) - 1 : -1);
        if (!NoVert && Y2 > Top) {
            // Inside a grid with dotted data lines the line is dotted in FDottedLineColor.
            // Otherwise it is solid: shadow inside a grid, black outside.
            if (InGrid && FLineStyleData == ovDottedLine) {
                C->Pen()->SetColor(FDottedLineColor);
                daDrawDottedLine(C, TPoint(X - 1, Top), TPoint(X - 1, Y2));
            } else {
                DrawVertLine(C, InGrid ? clBtnShadow : clBlack, X - 1, Top, Y2);
            }
            // Every style except the button line adds a highlight line one pixel to the right,
            // which gives the line a raised look.
            if (FLineStyleData != ovButtonLine) DrawVertLine(C, clBtnHighlight, X, Top, Y2);
        }
        X += ColWidths(Cl);
    }
    // The grid draws its own cell edges.
    if (!InGrid) {
        // X has reached the right edge of the last column. A shadow then a highlight line close
        // the inspector there.
        DrawVertLine(C, clBtnShadow, X - 1, 0, Client.Bottom);
        DrawVertLine(C, clBtnHighlight, X, 0, Client.Bottom);
    }

    // For an item whose custom control asks for highlight, the current cell is framed in the
    // window-frame colour. The frame is widened by one pixel to cover the column line.
    if (TdaInspectorItem* A = ActiveItem(); A && A->CustomControlHighlight) {
        TRect R = CellRect(Col(), Row());
        R.Right += 1;
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(R);
    }

    // The indicator row's lines; the columns that show a record keep a pixel for their edge.
    bool IndicatorLinesDrawn = false;
    // This runs once, either under the active row's frame or at the end. The highlight lines at
    // the top and bottom of the indicator row stop one pixel short in columns that show a record,
    // unless fixed lines are hidden. A black line across all columns sits two pixels above the
    // indicator row's bottom.
    auto DrawIndicatorLines = [&] {
        IndicatorLinesDrawn = true;
        if (!FIndicatorRow->Enabled() || RowCount() <= 0) return;
        const int IH = RowHeights(0);
        const int Records = RecordColumnCount();
        int XX = 0;
        for (int Cl = 0; Cl < ColCount(); ++Cl) {
            const int W = ColWidths(Cl);
            const int End = FOptions.Contains(ovHideVertFixedLines) || Cl > Records ? XX + W : XX + W - 1;
            DrawHorzLine(C, clBtnHighlight, XX, End, 0);
            DrawHorzLine(C, clBtnHighlight, XX, End, IH - 1);
            XX += W;
        }
        DrawHorzLine(C, clBlack, 0, XX, IH - 2);
    };
    // The active row's frame.
    if (HasFocus && Row() >= FixedRows()) {
        const TRect RR = CellRect(1, Row());
        if (!RR.IsEmpty()) {
            const int T = RR.Top, B = RR.Bottom, Right = X;
            if (FOptions.Contains(ovHighlightActiveRow)) {
                // Under the frame, so that the frame of the first row stands on the indicator.
                DrawIndicatorLines();
                DrawHorzLine(C, clBtnShadow, 0, Right, T - 2);
                DrawHorzLine(C, clBlack, 0, Right, T - 1);
                DrawHorzLine(C, Silver, 0, Right - 1, B - 1);
                DrawHorzLine(C, clBtnHighlight, 0, Right, B);
            } else if (Row() != TopRow()) {
                const TRect Cur = CellRect(Col(), Row());
                DrawHorzLine(C, clBtnShadow, Cur.Left, Cur.Right, T - 1);
            }
        }
    }
    // ovActiveRecord3DLines gives the current column sunken edges from below the indicator row
    // down to the last row. When the current row is fixed, the first scrolled row supplies the
    // column's horizontal extent.
    if (FOptions.Contains(ovActiveRecord3DLines)) {
        const TRect Cur = CellRect(Col(), std::max(Row(), FixedRows()));
        if (!Cur.IsEmpty()) {
            const int T0 = FIndicatorRow->Enabled() ? RowHeights(0) : 0;
            // The highlighted active row is left out: its frame runs across the column.
            const TRect Active = HasFocus && FOptions.Contains(ovHighlightActiveRow) && Row() >= FixedRows()
                                     ? CellRect(Col(), Row())
                                     : TRect();
            auto Edges = [&](int Y1, int Y2) {
                // An empty or inverted span draws nothing, for example when the highlighted active
                // row sits directly under the indicator row.
                if (Y2 <= Y1) return;
                DrawVertLine(C, clBtnShadow, Cur.Left - 1, Y1, Y2);
                DrawVertLine(C, clBlack, Cur.Left, Y1, Y2);
                DrawVertLine(C, Silver, Cur.Right - 1, Y1, Y2);
                DrawVertLine(C, clWhite, Cur.Right, Y1, Y2);
            };
            if (Active.IsEmpty()) {
                Edges(T0, Bottom);
            } else {
                Edges(T0, Active.Top);
                Edges(Active.Bottom, Bottom);
            }
        }
    }
    if (!IndicatorLinesDrawn) DrawIndicatorLines();

    // The mirror is undone before the copy so the window receives the buffer unmirrored. The
    // guards are released so they do not run a second time.
    if (Mirror) C->SetMirrorWidth(0);
    Unmirror.Release();
    TCustomGrid::Canvas()->CopyRect(Client, C, Client);
    EndTemp.Release();
    FUseTempCanvas = false;
    // OnAfterSelectCell fires only after the copy, and only when the active item differs from the
    // one seen at the last paint, so it reports each change of item once.
    if (TdaInspectorItem* A = ActiveItem(); A != FLastActiveItem) {
        FLastActiveItem = A;
        if (OnAfterSelectCell) OnAfterSelectCell(this, A);
    }
}

// Draws the line above each scrolled row and one closing the last row, with separate styles for
// the caption column and the data columns. Y is the top of row R, so each line sits at Y - 1 (the
// button style also uses Y - 2).
void TdaDataInspector::DrawRowLines(TCanvas* C, const TGridDrawInfo& D) {
    const bool Highlight =
        FOptions.Contains(ovHighlightActiveRow) && FFocused && !ControlState().Contains(csPaintCopy);
    const int CaptionW = ColWidths(0);
    // Several records side by side: the columns past the last record get no lines.
    const int LineCols = RecordColumnCount();
    // DataRight ends at the last column that shows a record. For example, a caption 80 wide, data
    // columns 100 wide and 2 records give 280.
    int DataRight = CaptionW;
    for (int Cl = 1; Cl <= LineCols; ++Cl)
        DataRight += ColWidths(Cl);
    // The current record's column at the top of the rows, where its sunken edge begins.
    const TRect CurCol = FOptions.Contains(ovActiveRecord3DLines) && FDataColumns != 1 && Col() >= 1
                             ? CellRect(Col(), std::max(Row(), FixedRows()))
                             : TRect();
    // Y starts below the indicator row when that row is shown.
    int Y = FIndicatorRow->Enabled() ? RowHeights(0) : 0;
    const int Last = RowCount();
    const bool InGrid = daParentIsGrid(this);
    // R runs one past the last row so that a line closes the bottom of the last row.
    for (int R = TopRow(); R <= Last; ++R) {
        const bool BelowLast = R == Last;
        // Inside a grid the grid's own line closes the last row.
        if (BelowLast && InGrid) break;
        const bool CurrentTop = Highlight && R == Row();
        const bool IndicatorTop = FIndicatorRow->Enabled() && R == TopRow();
        auto Lines = [&](TdaDataInspectorLineStyle Style, int X1, int X2, bool Caption) {
            // Above the highlighted current row only the button style draws its three lines; every
            // other non-dotted style leaves that place to Paint's frame.
            if (CurrentTop && Style != ovDottedLine) {
                if (Style == ovButtonLine) {
                    DrawHorzLine(C, clBtnShadow, X1, X2, Y - 2);
                    DrawHorzLine(C, clBlack, X1, X2, Y - 1);
                    DrawHorzLine(C, clBtnShadow, X1, X2, Y);
                }
                return;
            }
            // On the row under the indicator, the 3D and button styles draw nothing in the caption
            // column. In the data columns they draw one highlight line, with a shadow piece over
            // the current record column.
            if (IndicatorTop && Style >= ovLight3DLine) {
                if (!Caption) {
                    DrawHorzLine(C, clBtnHighlight, X1, X2, Y - 1);
                    if (!CurCol.IsEmpty()) DrawHorzLine(C, clBtnShadow, CurCol.Left, CurCol.Right, Y - 1);
                }
                return;
            }
            switch (Style) {
            case ovNoLines:
                // Without lines, only the closing line under the last row is drawn, plus silver
                // lines above and below the current cell. The caption's shadow line stops one
                // pixel short of its right edge.
                if (BelowLast) {
                    DrawHorzLine(C, clBtnShadow, X1, X2 - (Caption ? 1 : 0), Y - 1);
                    DrawHorzLine(C, clBtnHighlight, X1, X2, Y);
                } else if (!Caption && (R == Row() || R == Row() + 1)) {
                    const TRect Cur = CellRect(Col(), Row());
                    if (!Cur.IsEmpty()) DrawHorzLine(C, Silver, Cur.Left, Cur.Right, Y - 1);
                }
                break;
            case ovDottedLine: {
                // With the highlight frame, the dotted line under the current row is left to the
                // frame.
                if (Highlight && R == Row() + 1) break;
                C->Pen()->SetColor(FDottedLineColor);
                // While focused the current value cell stays open below, as the focus shows there.
                const TRect Open = !Caption && FFocused && R == Row() + 1 ? CellRect(Col(), Row()) : TRect();
                if (Open.IsEmpty()) {
                    daDrawDottedLine(C, TPoint(X1, Y - 1), TPoint(X2, Y - 1));
                    break;
                }
                if (Open.Left > X1) daDrawDottedLine(C, TPoint(X1, Y - 1), TPoint(Open.Left - 1, Y - 1));
                if (Open.Right < X2) daDrawDottedLine(C, TPoint(Open.Right, Y - 1), TPoint(X2, Y - 1));
                break;
            }
            case ovLight3DLine:
                // In the caption column the shadow line is one pixel shorter than the highlight
                // line under it.
                DrawHorzLine(C, clBtnShadow, X1, X2 - (Caption ? 1 : 0), Y - 1);
                DrawHorzLine(C, clBtnHighlight, X1, X2, Y);
                break;
            case ovDark3DLine:
                DrawHorzLine(C, clBlack, X1, X2 - (Caption ? 1 : 0), Y - 1);
                DrawHorzLine(C, clBtnHighlight, X1, X2, Y);
                break;
            case ovButtonLine:
                DrawHorzLine(C, clBtnShadow, X1, X2, Y - 2);
                DrawHorzLine(C, clBlack, X1, X2, Y - 1);
                DrawHorzLine(C, clBtnHighlight, X1, X2, Y);
                break;
            }
        };
        if (CaptionW > 0) Lines(FLineStyleCaption, 0, CaptionW, true);
        Lines(FLineStyleData, CaptionW, DataRight, false);
        // RowHeights is never read for the index one past the last row; Y stays on the last row's
        // bottom.
        if (R < Last) Y += RowHeights(R);
        // The loop ends at the first line that would lie below the drawn rows.
        if (Y > D.Vert.GridBoundary) break;
    }
}

// x is the middle of the item's indent slot. For example, Level 2, FCaptionIndent 16 and R.Left 0
// give 32 + 8 + 1 = 41. y is the row middle for centred captions, at least half the text line;
// otherwise it is half the taller of the text line plus 2 and the glyph. The point is also stored
// in Item->ButtonPoint.
TPoint TdaDataInspector::GetButtonCenter(TdaInspectorItem* Item, const TRect& R) {
    TCanvas* C = FPaintBitmap->Canvas();
    const int X = R.Left + Item->Level() * FCaptionIndent + FCaptionIndent / 2 + 1;
    const int TH = C->TextHeight(u"Y");
    int Y;
    if (FOptions.Contains(ovCenterCaptionVert)) {
        // Example: TH 13 in a 20-pixel row gives max(7, 9) = 9 below the row top.
        Y = R.Top + std::max((TH + 2) / 2, (R.Bottom - R.Top - 2) / 2);
    } else {
        TBitmap* G = Item->Expanded() ? FButtonOptions->CollapseGlyph() : FButtonOptions->ExpandGlyph();
        const int Dd = std::max(TH + 2, G->Empty() ? 0 : G->Height());
        Y = R.Top + Dd / 2;
    }
    Item->ButtonPoint = TPoint(X, Y);
    return Item->ButtonPoint;
}

// Returns a box 17 wide and 13 high, 3 pixels in from the cell's left edge, around the row's
// middle.
TRect TdaDataInspector::GetCheckBoxRect(const TRect& R) const {
    const int Mid = (R.Top + R.Bottom) / 2;
    return TRect(R.Left + 3, Mid - 7, R.Left + 20, Mid + 6);
}

// A glyph from the button options wins. Without one, the theme's tree-view glyph is used; without
// themes, a framed white box with a minus, plus a vertical bar when collapsed. The brush colour is
// restored at the end.
void TdaDataInspector::DrawExpandButton(TCanvas* C, TdaInspectorItem* Item, const TRect& R) {
    const TPoint P = GetButtonCenter(Item, R);
    const int X = P.X, Y = P.Y;
    TBitmap* G = Item->Expanded() ? FButtonOptions->CollapseGlyph() : FButtonOptions->ExpandGlyph();
    const TColor OldBrush = C->Brush()->Color();
    const HTHEME Theme = G->Empty() && ThemesActive() ? OpenThemeData(WindowHandle(), u"TREEVIEW") : 0;
    if (!G->Empty()) {
        G->SetTransparent(FButtonOptions->TransparentGlyphs);
        // With ovCenterCaptionVert the offset uses height - 1, which places an even-height glyph
        // one pixel lower; odd heights come out the same.
        C->Draw(X - G->Width() / 2,
                Y - (FOptions.Contains(ovCenterCaptionVert) ? G->Height() - 1 : G->Height()) / 2, G);
    } else if (Theme) {
        DrawThemeBackground(Theme, C, TVP_GLYPH, Item->Expanded() ? GLPS_OPENED : GLPS_CLOSED,
                            TRect(X - 5, Y - 4, X + 4, Y + 5));
        CloseThemeData(Theme);
    } else {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clWindow);
        C->FillRect(TRect(X - 3, Y - 4, X + 3, Y + 4));
        C->Brush()->SetColor(clBlack);
        C->FrameRect(TRect(X - 5, Y - 4, X + 4, Y + 5));
        DrawHorzLine(C, clBlack, X - 3, X + 2, Y);
        if (!Item->Expanded()) DrawVertLine(C, clBlack, X - 1, Y - 2, Y + 3);
    }
    C->Brush()->SetColor(OldBrush);
}

void TdaDataInspector::DrawTreeLines(TdaInspectorItem* Item, const TRect& R) {
    if (!FOptions.Contains(ovShowTreeLines)) return;
    TCanvas* C = FPaintBitmap->Canvas();
    // Draws a black line with a white companion one pixel to the right for a vertical line, or one
    // pixel lower otherwise, which gives an etched look.
    auto Etched = [&](int X1, int Y1, int X2, int Y2) {
        C->Pen()->SetColor(clBlack);
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
        C->Pen()->SetColor(clWhite);
        if (X1 == X2) {
            C->MoveTo(X1 + 1, Y1);
            C->LineTo(X2 + 1, Y2);
        } else {
            C->MoveTo(X1 + 1, Y1 + 1);
            C->LineTo(X2 + 1, Y2 + 1);
        }
    };
    const int Mid = (R.Top + R.Bottom) / 2;
    // An expanded item with visible children gets a line from just below its button down to the
    // row's bottom, leading to the first child.
    if (Item->Expanded() && Item->HaveVisibleItem()) {
        const TPoint P = GetButtonCenter(Item, R);
        Etched(P.X - 1, P.Y + 7, P.X - 1, R.Bottom);
    }
    // Walks up the ancestors. The item's own parent column gets a line from the top to the middle
    // for a last child, or through the whole row otherwise. Higher ancestor columns get a through
    // line only while that ancestor has a following sibling, so finished branches leave no line.
    for (TdaInspectorItem* A = Item; A && A->ParentItem(); A = A->ParentItem()) {
        const int X = R.Left + A->ParentItem()->Level() * FCaptionIndent + FCaptionIndent / 2 + 1 - 1;
        if (A == Item) {
            const bool LastChild = !A->GetNextSibling(true);
            Etched(X, R.Top, X, LastChild ? Mid : R.Bottom);
        } else if (A->GetNextSibling(true)) {
            Etched(X, R.Top, X, R.Bottom);
        }
    }
    if (Item->ParentItem()) {
        // The connector runs from the parent's column to just left of the item's own button, or,
        // when the item has no button, to the end of its indent slot.
        const int PX = R.Left + Item->ParentItem()->Level() * FCaptionIndent + FCaptionIndent / 2;
        const int OwnX = R.Left + Item->Level() * FCaptionIndent + FCaptionIndent / 2 + 1;
        // It meets the item where its button sits, on the caption's line in a tall row.
        const int LineY = FOptions.Contains(ovCenterCaptionVert) ? Mid : GetButtonCenter(Item, R).Y;
        Etched(PX, LineY,
               Item->HaveVisibleItem() ? OwnX - 7 : R.Left + (Item->Level() + 1) * FCaptionIndent - 1, LineY);
    }
}

void TdaDataInspector::DrawCheckBox(TCanvas* C, TdaInspectorItem* Item, int ACol, int ARow, const TRect& R) {
    TRect B = GetCheckBoxRect(R);
    if (const HTHEME Theme = ThemesActive() ? OpenThemeData(WindowHandle(), u"BUTTON") : 0) {
        // The state is shifted by the distance between the unchecked normal state and its disabled
        // or hot variant, which keeps the checked or unchecked group. A read-only or disabled item
        // shows as disabled; otherwise the box is hot while the mouse is over this cell of the
        // current column.
        int State = Item->Checked() ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
        if (Item->ReadOnly || !Item->Enabled) {
            State += CBS_UNCHECKEDDISABLED - CBS_UNCHECKEDNORMAL;
        } else if (ACol == Col() && FHotCell.X == ACol && FHotCell.Y == ARow &&
                   !ControlState().Contains(csPaintCopy)) {
            // Lit while the mouse is over the cell of the current column.
            State += CBS_UNCHECKEDHOT - CBS_UNCHECKEDNORMAL;
        }
        DrawThemeBackground(Theme, C, BP_CHECKBOX, State, B);
        CloseThemeData(Theme);
        return;
    }
    // Without themes the classic frame control draws the box, greyed only when Enabled is off.
    Cardinal State = DFCS_BUTTONCHECK;
    if (Item->Checked()) State |= DFCS_CHECKED;
    if (!Item->Enabled) State |= DFCS_INACTIVE;
    DrawFrameControl(C, B, DFC_BUTTON, State);
}

// A handler can take over the cell by clearing Default. The caption column shows the indicator
// caption, indented by FCaptionIndent when left-justified. The column of the link's active record
// (record 0 is column 1) gets the record-state mark.
void TdaDataInspector::DrawIndicatorCell(int ACol, const TRect& R) {
    bool Default = true;
    if (OnDrawIndicatorCell) OnDrawIndicatorCell(this, ACol, R, Default);
    if (!Default) return;
    TCanvas* C = FPaintBitmap->Canvas();
    if (ACol == 0 && !FIndicatorRow->Caption().empty()) {
        TRect T = R;
        if (FIndicatorRow->TextAlignment() == taLeftJustify) T.Left += FCaptionIndent;
        T.Top += 1;
        const Cardinal A = FIndicatorRow->TextAlignment() == taRightJustify ? DT_RIGHT
                           : FIndicatorRow->TextAlignment() == taCenter     ? DT_CENTER
                                                                            : DT_LEFT;
        C->Brush()->SetStyle(bsClear);
        DrawText(C, FIndicatorRow->Caption(), T, A | DT_EXPANDTABS | DT_NOPREFIX);
        C->Brush()->SetStyle(bsSolid);
    }
    if (FDataLink->Active() && ACol == FDataLink->ActiveRecord() + 1) {
        // The record state: a pencil while editing, a star while inserting, an arrow otherwise.
        TDataSet* DS = FDataLink->DataSet();
        // The mark starts 4 pixels left of the cell middle, but never left of the cell's edge.
        const int CX = std::max(R.Left, (R.Left + R.Right) / 2 - 4), CY = (R.Top + R.Bottom) / 2;
        C->Brush()->SetColor(clBlack);
        C->Pen()->SetColor(clBlack);
        if (DS->State() == dsEdit) {
            C->MoveTo(CX, CY + 3);
            C->LineTo(CX + 7, CY - 4);
        } else if (DS->State() == dsInsert) {
            C->TextOut(CX, CY - 6, u"*");
        } else {
            const TPoint P[] = {TPoint(CX, CY - 4), TPoint(CX + 4, CY), TPoint(CX, CY + 4)};
            C->Polygon(P, 3);
        }
    }
}

// These wrappers only forward to the assigned handlers; with none assigned, the flags, rectangles
// and text stay as the caller set them.
void TdaDataInspector::DoDrawDataCell(TdaInspectorItem* Item, bool ASelected, const TRect& R,
                                      bool& DefaultDrawing) {
    if (OnDrawDataCell) OnDrawDataCell(this, Item, ASelected, R, DefaultDrawing);
}

void TdaDataInspector::DoDrawCaptionCell(TdaInspectorItem* Item, bool ASelected, const TRect& R,
                                         TRect& CaptionRect, bool& DefaultTextDrawing) {
    if (OnDrawCaptionCell) OnDrawCaptionCell(this, Item, ASelected, R, CaptionRect, DefaultTextDrawing);
}

void TdaDataInspector::DoCalcDataPaintText(TdaInspectorItem* Item, String& PaintText) {
    if (OnCalcDataPaintText) OnCalcDataPaintText(this, Item, PaintText);
}

// Paint calls this for each visible cell, and it always draws into the buffer. The indicator row,
// record columns with no record, the caption column and the data cells each take their own path;
// the draw state is not used.
void TdaDataInspector::DrawCell(int ACol, int ARow, const TRect& R, TGridDrawState) {
    TCanvas* C = FPaintBitmap->Canvas();
    // The indicator row uses the caption font and either its tinted picture or the indicator
    // colour, kept one pixel in from each side so the column lines stay visible.
    if (ARow == 0 && FIndicatorRow->Enabled()) {
        C->Font()->Assign(FCaptionFont.get());
        C->Brush()->SetStyle(bsSolid);
        if (TdaBitmap* B = FPaintOptions->Row1Bitmap.get()) {
            // The background picture, tinted for the first row.
            const TRect Area =
                FOptions.Contains(ovHideVertFixedLines) ? R : TRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom);
            C->CopyRect(Area, B->Canvas(), Area);
        } else {
            C->Brush()->SetColor(FIndicatorRow->Color());
            C->FillRect(TRect(R.Left + 1, R.Top - 1, R.Right - 1, R.Bottom));
        }
        DrawIndicatorCell(ACol, R);
        return;
    }
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    // Rows without an item keep the backgrounds Paint drew.
    if (!It) return;
    const bool Multi = FDataLink->Active() && FDataColumns > 1;
    // When several records are shown, columns past the loaded records get only a background.
    if (Multi && ACol >= 1 && ACol - 1 >= FDataLink->RecordCount()) {
        if (FPaintOptions->HaveBackgroundForDataCells()) {
            C->CopyRect(R, FPaintOptions->OrigBitmap->Canvas(), R);
        } else {
            C->Brush()->SetColor(Solid(Color()));
            C->FillRect(R);
        }
        return;
    }
    std::unique_ptr<TActiveRecordScope> Record;
    // For a record column the scope is built on the link with the column's record index (column 1
    // is record 0) and lives until DrawCell returns.
    if (Multi && ACol >= 1) Record = std::make_unique<TActiveRecordScope>(*FDataLink, ACol - 1);
    // In a grid's paint copy with a known cell text colour, the texts take that colour.
    const bool CopyText = ControlState().Contains(csPaintCopy) && FPaintCopyTextColor != clNone;
    if (ACol == 0) {
        C->Font()->Assign(FCaptionFont.get());
        if (CopyText && CaptionColor() == clNone) C->Font()->SetColor(FPaintCopyTextColor);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Solid(CaptionColor()));
        TRect CR = R;
        // The caption text starts after one indent per level plus one for the button. For example,
        // Level 1 with an indent of 16 starts 32 pixels in.
        CR.Left += (It->Level() + 1) * FCaptionIndent;
        CR.Top += 1;
        TRect M = CR;
        // DT_CALCRECT only measures, so M gets the height the text needs and nothing is drawn.
        DrawText(C, It->Caption(), M, DT_CALCRECT | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
        const int H = M.Height();
        // Example: a 24-pixel row with 13-pixel text moves the top down by (24 - 1 - 13 - 2) / 2 =
        // 4.
        if (FOptions.Contains(ovCenterCaptionVert)) CR.Top += (R.Bottom - R.Top - 1 - H - 2) / 2;
        const TRect Back(R.Left, R.Top, R.Right - 1, R.Bottom);
        PaintCaptionBackground(Back, ARow);
        bool Default = true;
        // The handler may change CR, or clear Default to draw the caption text, button and tree
        // lines itself.
        DoDrawCaptionCell(It, ARow == Row(), Back, CR, Default);
        if (Default) {
            C->Brush()->SetStyle(bsClear);
            DrawText(C, It->Caption(), CR, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
            C->Brush()->SetStyle(bsSolid);
            if (It->HaveVisibleItem()) DrawExpandButton(C, It, R);
            DrawTreeLines(It, R);
        }
        return;
    }
    C->Font()->Assign(Font());
    if (CopyText) C->Font()->SetColor(FPaintCopyTextColor);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Solid(Color()));
    TField* F = It->Field();
    // With an open dataset the field's display text is shown; otherwise the item's own edit text.
    String Text = F && F->DataSet() && F->DataSet()->Active() ? F->DisplayText() : It->EditText();
    TRect Fill(R.Left, R.Top, R.Right - 1, R.Bottom);
    // With data lines hidden, the fill also covers the pixel where the line would be.
    if (FOptions.Contains(ovHideVertDataLines)) Fill.Left -= 1;
    const TColor Active = FPaintOptions->ActiveRecordColor();
    const bool Current = ACol == Col();
    // The background is chosen in this order: the alternating colour on odd rows where the region
    // options allow it, then the data picture for other columns (or when there is no active-record
    // colour), then the active-record picture, then a solid fill in the active-record colour or
    // Color.
    if (daIsKindOf(HostGridOf(this), u"TdaDBGrid")) {
        // The cell shows what lies under it: the grid's background or the inspector's own.
    } else if (FPaintOptions->AlternatingRowColor() != clNone && (ARow & 1) &&
               FPaintOptions->AlternatingRowRegions().Contains(Current ? arrActiveDataColumn
                                                                       : arrDataColumns)) {
        PaintAlternatingBackground(Fill);
    } else if ((!Current || Active == clNone) && FPaintOptions->HaveBackgroundForDataCells()) {
        C->CopyRect(Fill, FPaintOptions->OrigBitmap->Canvas(), Fill);
    } else if (Current && Active != clNone && FPaintOptions->ActiveRecordBitmap) {
        C->CopyRect(Fill, FPaintOptions->ActiveRecordBitmap->Canvas(), Fill);
    } else {
        if (Current && Active != clNone) C->Brush()->SetColor(Active);
        C->FillRect(Fill);
    }
    // Each item records whether it was last drawn in the current column.
    It->ActiveRecord = ACol == Col();
    TRect ER = R;
    ER.Bottom -= 1;
    bool Default = true;
    {
        // A handler draws where the cell shows: in a mirrored buffer it gets the cell's place on
        // the screen and an unmirrored canvas.
        const int MirrorW = C->MirrorWidth();
        if (MirrorW > 0) {
            ER = MirroredRect(ER, MirrorW);
            C->SetMirrorWidth(0);
        }
        // The guard restores the mirror even if the handler throws.
        TScopeExit Remirror([C, MirrorW] {
            if (MirrorW > 0) C->SetMirrorWidth(MirrorW);
        });
        DoDrawDataCell(It, ARow == Row(), ER, Default);
    }
    if (!Default) return;
    // A row with an edit button shows its mapped text: the handler gets that, once.
    if (It->HasEditButton()) {
        // With a field, the text is mapped through the pick list when that list maps values;
        // otherwise the field's display text is used.
        if (F)
            Text = It->PickList()->MapList ? It->GetMappedDisplayText(F->Text()) : F->DisplayText();
        else
            Text = It->GetMappedDisplayText(It->EditText());
    }
    DoCalcDataPaintText(It, Text);
    if (TWinControl* CC = It->CustomControl();
        CC && It->CustomControlAlwaysPaints &&
        !(CC == FCustomEdit && FCustomEditCell.X == ACol && FCustomEditCell.Y == ARow)) {
        // A control that is not editing this cell shows its own image there.
        const TRect ER = EditorRect(ACol, ARow);
        if (ER.IsEmpty()) return;
        // A control not yet serving as the custom editor is first bound to this item and placed on
        // the cell (through ClientMirrored), so its image shows this item's value. A control
        // without a field that is an edit box gets the item's edit text.
        if (CC != FCustomEdit) {
            BindEditControl(CC, It);
            const TRect Shown = ClientMirrored(ER);
            CC->SetBounds(Shown.Left, Shown.Top, Shown.Width(), Shown.Height());
            if (!It->Field())
                if (auto* E = dynamic_cast<TCustomEdit*>(CC)) E->SetText(It->EditText());
        }
        PaintCustomControlImage(C, CC, ER);
        return;
    }
    // When several records are shown, the focused current record column is painted as a
    // highlighted cell.
    if (Multi && ACol == Col() && FFocused) {
        C->Brush()->SetColor(clHighlight);
        C->FillRect(TRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom - 1));
        C->Font()->SetColor(clHighlightText);
    }
    // A plain binary blob is not a text: it shows its marker.
    if (daIsMemoTextField(F)) {
        // Memo text wraps when the item asks for word wrap; otherwise it is cut with an ellipsis.
        TRect T(R.Left + 2, R.Top + 1, R.Right, R.Bottom);
        C->Brush()->SetStyle(bsClear);
        DrawText(C, F->AsString(), T, DT_END_ELLIPSIS | DT_NOPREFIX | (It->WordWrap ? DT_WORDBREAK : 0));
        C->Brush()->SetStyle(bsSolid);
        return;
    }
    // A pick list shown as a check box draws only the box, with no text.
    if (It->PickList()->DisplayAsCheckbox && It->PickList()->Items()->Count() > 0) {
        DrawCheckBox(C, It, ACol, ARow, R);
        return;
    }
    TRect T(R.Left + 2, R.Top + 1, R.Right, R.Bottom);
    // Right-aligned text keeps 2 pixels from the right edge, matching the left margin.
    if (It->Alignment == taRightJustify) T.Right -= 2;
    Cardinal Fmt = DT_END_ELLIPSIS | DT_NOPREFIX;
    Fmt |= It->Alignment == taRightJustify ? DT_RIGHT : It->Alignment == taCenter ? DT_CENTER : DT_LEFT;
    Fmt |= It->WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    // A disabled item uses the theme's disabled edit-text colour when a theme is active, and
    // clGrayText otherwise.
    if (!It->Enabled) {
        TColor Grey = clGrayText;
        if (const HTHEME Theme = ThemesActive() ? OpenThemeData(WindowHandle(), u"EDIT") : 0) {
            GetThemeColor(Theme, EP_EDITTEXT, ETS_DISABLED, TMT_TEXTCOLOR, Grey);
            CloseThemeData(Theme);
        }
        C->Font()->SetColor(Grey);
    }
    C->Brush()->SetStyle(bsClear);
    DrawText(C, Text, T, Fmt);
    C->Brush()->SetStyle(bsSolid);
}

void TdaDataInspector::PaintAlternatingBackground(const TRect& R) {
    FPaintOptions->PaintAlternatingRow(FPaintBitmap->Canvas(), R);
}

// The order is: the alternating colour on odd rows when fixed columns are in the alternating
// regions, then the caption picture. A fill in Column1Color happens only when CaptionColor is set
// and no OnBeforePaint handler is assigned; otherwise the area keeps what Paint's backgrounds
// drew.
void TdaDataInspector::PaintCaptionBackground(const TRect& R, int ARow) {
    TCanvas* C = FPaintBitmap->Canvas();
    if (FPaintOptions->AlternatingRowColor() != clNone && (ARow & 1) &&
        FPaintOptions->AlternatingRowRegions().Contains(arrFixedColumns)) {
        PaintAlternatingBackground(R);
    } else if (TdaBitmap* B = FPaintOptions->Column1Bitmap.get()) {
        C->CopyRect(R, B->Canvas(), R);
    } else if (CaptionColor() != clNone && !OnBeforePaint) {
        // A caption without a colour shows what lies under it (a grid parent's cell).
        const TColor Old = C->Brush()->Color();
        C->Brush()->SetColor(Solid(FPaintOptions->Column1Color));
        C->FillRect(R);
        C->Brush()->SetColor(Old);
    }
}

// Renders the control into a bitmap of its own size over the inspector's colour, then copies what
// fits into the cell from its top-left corner. For example, a 120x22 control in a 100x18 cell
// shows its left 100x18 part.
void TdaDataInspector::PaintCustomControlImage(TCanvas* C, TWinControl* Control, const TRect& R) {
    // Clipped to the cell.
    TBitmap Image(std::max(Control->Width(), 1), std::max(Control->Height(), 1));
    Image.Canvas()->Brush()->SetColor(Solid(Color()));
    Image.Canvas()->FillRect(TRect(0, 0, Image.Width(), Image.Height()));
    daPaintControlCopy(Control, Image.Canvas(), 0, 0);
    const TRect Src(0, 0, std::min(Image.Width(), R.Width()), std::min(Image.Height(), R.Height()));
    // In a mirrored buffer the control's picture takes the cell's mirrored place, its text still
    // reading as the control shows it.
    const bool Upright = C->PicturesUpright();
    C->SetPicturesUpright(true);
    // The guard puts back the canvas's earlier picture setting, whether the copy returns or
    // throws.
    TScopeExit Back([C, Upright] { C->SetPicturesUpright(Upright); });
    C->CopyRect(TRect(R.Left, R.Top, R.Left + Src.Width(), R.Top + Src.Height()), Image.Canvas(), Src);
}

// Fills the hint with the info background, frames it in black and starts the text 2 pixels in from
// the top-left.
void TdaInspectorHintWindow::Paint() {
    TCanvas* C = TCustomControl::Canvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(clInfoBk);
    C->FillRect(R);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clBlack);
    C->FrameRect(R);
    R.Left += 2;
    R.Top += 2;
    C->Font()->SetColor(clInfoText);
    // Drawn as the library draws a cell's text: a wrapped text that one line already fills is
    // not broken at a word, so the hint shows as much of it as the cell does.
    int Flags = dctNoFill;
    // Word wrap takes precedence; single-line mode is requested only when centring vertically
    // without wrap.
    if (WordWrap)
        Flags |= dctWordBreak;
    else if (CenterVertically)
        Flags |= dctSingleLine;
    daDrawCellText(C, R, 0, Flags, Alignment, Caption(), 0);
}
