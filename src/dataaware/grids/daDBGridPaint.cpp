// Painting of the data grid: the frame in order (background, cells, the pad area right of the last
// column, grid lines, focus rectangle, footer), and each cell: titles with their group bands,
// indicator glyphs, data text, check boxes and URL links.

#include "dataaware/grids/daDBGrid.h"

#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

// Resolves the colour to RGB before comparing, so a system colour counts as white only when it
// currently resolves to pure white; any off-white shade gives false.
bool IsWhite(TColor C) {
    return ColorToRGB(C) == 0xFFFFFF;
}

// Fills Area but for the cells at the crossings of the column spans Xs and the row spans Ys
// (each in order, apart): round the block they make, and the gaps between them.
void FillAroundCells(TCanvas* C, const TRect& Area, const std::vector<std::pair<int, int>>& Xs,
                     const std::vector<std::pair<int, int>>& Ys) {
    // With no column spans or no row spans there is no block of cells to spare, so the whole area
    // is filled.
    if (Xs.empty() || Ys.empty()) {
        C->FillRect(Area);
        return;
    }
    // The spans are in order, so the first and last of each list give the outer bounds of the
    // block of cells.
    const int Left = Xs.front().first, Right = Xs.back().second;
    const int Top = Ys.front().first, Bottom = Ys.back().second;
    // Four strips round the block: above and below it across the whole area, then left and right
    // of it between Top and Bottom only, so no corner is filled twice. Example: Area 0..100 by
    // 0..60, Xs {(10,30),(32,50)}, Ys {(5,20),(21,40)}: fills y<5, y>=40, then x<10 and x>=50 for
    // y in 5..40.
    C->FillRect(TRect(Area.Left, Area.Top, Area.Right, Top));
    C->FillRect(TRect(Area.Left, Bottom, Area.Right, Area.Bottom));
    C->FillRect(TRect(Area.Left, Top, Left, Bottom));
    C->FillRect(TRect(Right, Top, Area.Right, Bottom));
    // The gap between neighbouring column spans, within the block's rows only; in the example
    // above this is the strip x 30..32, y 5..40.
    for (size_t I = 1; I < Xs.size(); ++I)
        C->FillRect(TRect(Xs[I - 1].second, Top, Xs[I].first, Bottom));
    // The gap between neighbouring row spans, within the block's columns only; where a row gap
    // crosses a column gap, both loops fill that spot.
    for (size_t I = 1; I < Ys.size(); ++I)
        C->FillRect(TRect(Left, Ys[I - 1].second, Right, Ys[I].first));
}

} // namespace

// Builds, on the first call, an image list of two 9 by 9 arrow glyphs (right-pointing first, then
// left-pointing) and returns that same list on every later call; the list lives in a
// function-level static for the rest of the program.
TCustomImageList* daGridArrowGlyphs() {
    static std::unique_ptr<TCustomImageList> List;
    if (List) return List.get();
    constexpr int Size = 9;
    List = std::make_unique<TCustomImageList>(Size, Size);
    // A white background, transparent drawing and white as the mask colour in AddMasked together
    // leave only the black arrow pixels visible.
    List->SetBkColor(clWhite);
    List->SetDrawingStyle(dsTransparent);
    // The loop runs the right-pointing arrow first, so it is added to the list before the
    // left-pointing one.
    for (const bool Right : {true, false}) {
        TBitmap B;
        B.SetSize(Size, Size);
        TCanvas* C = B.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(TRect(0, 0, Size, Size));
        C->Brush()->SetColor(clBlack);
        // A shaft and a head whose tip touches the side the arrow points to.
        auto Column = [&](int X, int Top, int Bottom) {
            // For the left-pointing arrow each column index X is mirrored to Size - 1 - X, so the
            // shaft ends on the right and the tip lands in column 0.
            const int At = Right ? X : Size - 1 - X;
            C->FillRect(TRect(At, Top, At + 1, Bottom));
        };
        // The shaft covers columns 0 to 3 and rows 3 to 5 (Bottom is exclusive), three pixels tall
        // around the middle row 4.
        for (int X = 0; X < 4; ++X)
            Column(X, 3, 6);
        for (int I = 0; I < 5; ++I)
            Column(4 + I, I, Size - I);
        List->AddMasked(&B, clWhite);
    }
    return List.get();
}

// Draws a one-pixel-high line as a FillRect from X1 inclusive to X2 exclusive. An empty or
// reversed range draws nothing. The brush colour is left set to Color, so a caller that fills
// afterwards must set its own colour again.
void TdaCustomDBGrid::HLine(int X1, int X2, int Y, TColor Color) {
    if (X2 <= X1) return;
    TCanvas* C = GridCanvas();
    C->Brush()->SetColor(Color);
    C->FillRect(TRect(X1, Y, X2, Y + 1));
}

// The vertical counterpart of HLine: Y1 inclusive to Y2 exclusive, and it leaves the brush colour
// set as well.
void TdaCustomDBGrid::VLine(int X, int Y1, int Y2, TColor Color) {
    if (Y2 <= Y1) return;
    TCanvas* C = GridCanvas();
    C->Brush()->SetColor(Color);
    C->FillRect(TRect(X, Y1, X + 1, Y2));
}

// True once any column has a flags vector allocated. DrawCell allocates one only while a group
// field or OnBeforeDrawCell is set.
bool TdaCustomDBGrid::HaveColumnFlags() const {
    return std::any_of(FColItems.begin(), FColItems.end(),
                       [](const auto& C) { return !C->ColumnFlags.empty(); });
}

// Turns grid coordinates into data coordinates by taking off the indicator and title offsets. A
// cell outside the data columns, above the data rows, or past the allocated flags reads 0, meaning
// both default lines. Bit 1 means the bottom line is turned off and bit 2 the top line, as
// DrawCell stores them.
Byte TdaCustomDBGrid::ColumnFlagsOf(int ACol, int ARow) const {
    const int DataCol = ACol - FIndicatorOffset, DataRow = ARow - FTitleOffset;
    if (DataCol < 0 || DataCol >= int(FColItems.size()) || DataRow < 0) return 0;
    const auto& Flags = FColItems[size_t(DataCol)]->ColumnFlags;
    return DataRow < int(Flags.size()) ? Flags[size_t(DataRow)] : 0;
}

bool TdaCustomDBGrid::IsWhiteGrid() const {
    return IsWhite(Color());
}

// The active record colour when one is set, otherwise the system highlight colour.
TColor TdaCustomDBGrid::GetHighlightColor() const {
    const TColor C = FPaintOptions->ActiveRecordColor();
    return C != clNone ? C : clHighlight;
}

// Repaints only when the value actually changes.
void TdaCustomDBGrid::SetDisableThemesInTitle(bool Value) {
    if (Value == FDisableThemesInTitle) return;
    FDisableThemesInTitle = Value;
    Invalidate();
}

// While PaintFrame runs, FPaintCycle.TitlesThemed holds 1 or 0 so every cell and line pass agrees
// on one answer. A negative value means no paint is under way, and the answer is worked out live.
// A title picture (Row1Bitmap) turns theming off so that the picture shows.
bool TdaCustomDBGrid::TitlesThemed() const {
    if (FPaintCycle.TitlesThemed >= 0) return FPaintCycle.TitlesThemed != 0;
    return daThemesActive(const_cast<TdaCustomDBGrid*>(this)) && !FDisableThemesInTitle &&
           !FPaintOptions->Row1Bitmap;
}

// Paints a title or band background in one of three ways: as a themed header item with its pressed
// or hot state; from the title picture at the same client position; or as a fill with the brush
// colour the caller set.
void TdaCustomDBGrid::DrawTitleBackground(const TRect& Rect, int ACol, bool GroupBand) {
    TCanvas* C = GridCanvas();
    if (TitlesThemed()) {
        // A group band is pressed or hot with any column of its group.
        auto SameGroup = [&](int Other) {
            if (Other == ACol) return true;
            if (!GroupBand || Other < FIndicatorOffset || ACol < FIndicatorOffset || Other >= ColCount())
                return false;
            const String G = ColumnOfDataCol(ACol - FIndicatorOffset)->GroupName();
            return !G.empty() && ColumnOfDataCol(Other - FIndicatorOffset)->GroupName() == G;
        };
        // Pressed needs the clicked column to match and the click to have been on the same kind of
        // title (band or own title, per TitleClickGroupTitle). Hot needs titleLastMouseY to be 0
        // and titleLastMouseX to be a matching column, with the mouse over the matching kind of
        // title. The indicator column stays normal.
        int State = HIS_NORMAL;
        if (ACol >= FIndicatorOffset && FTitleClickColumn >= 0 && TitleClickGroupTitle == GroupBand &&
            SameGroup(FTitleClickColumn))
            State = HIS_PRESSED;
        else if (ACol >= FIndicatorOffset && titleLastMouseY == 0 && titleLastMouseX >= 0 &&
                 (GroupBand ? MouseOverGroupTitle : MouseOverGroupChild) && SameGroup(titleLastMouseX))
            State = HIS_HOT;
        // The theme handle is opened for this one drawing and closed right after; without a window
        // handle yet, 0 is passed as the window.
        const HTHEME Theme = OpenThemeData(HandleAllocated() ? WindowHandle() : 0, u"HEADER");
        DrawThemeBackground(Theme, C, HP_HEADERITEM, State, Rect);
        CloseThemeData(Theme);
        return;
    }
    // ChangedBrushColor comes from DoCalcTitleAttributes: a colour chosen by a handler wins over
    // the title picture. The picture is copied from the same rectangle, so it is laid out in
    // client coordinates.
    if (!ChangedBrushColor)
        if (TdaBitmap* B = FPaintOptions->Row1Bitmap.get()) {
            C->CopyRect(Rect, B->Canvas(), Rect);
            return;
        }
    C->FillRect(Rect);
}

// Fills the part of the current cell that the in-place editor leaves uncovered with the row's own
// background. The order of preference is: the alternating colour (or its picture) when the active
// row alternates in this region, then the background picture, then the active record colour, then
// the grid colour. Pictures are taken from the current cell's top-left corner with ARect's size.
void TdaCustomDBGrid::PaintActiveRowBackground(TCanvas* ACanvas, const TRect& ARect) {
    const TRect Cell = CellRect(Col(), Row());
    const bool Fixed = Col() < FixedCols();
    const TdaAlternatingRowRegions Regions = FPaintOptions->AlternatingRowRegions();
    if (FPaintOptions->AlternatingRowColor() != clNone && IsActiveRowAlternatingColor() &&
        Regions.Contains(Fixed ? arrFixedColumns : arrDataColumns)) {
        if (TdaBitmap* B = FPaintOptions->AlternatingColorBitmap.get()) {
            ACanvas->CopyRect(
                ARect, B->Canvas(),
                TRect(Cell.Left, Cell.Top, Cell.Left + ARect.Width(), Cell.Top + ARect.Height()));
            return;
        }
        ACanvas->Brush()->SetColor(FPaintOptions->AlternatingRowColor());
    } else if (FPaintOptions->HaveBackgroundForDataCells()) {
        ACanvas->CopyRect(ARect, FPaintOptions->OrigBitmap->Canvas(),
                          TRect(Cell.Left, Cell.Top, Cell.Left + ARect.Width(), Cell.Top + ARect.Height()));
        return;
    } else if (FPaintOptions->ActiveRecordColor() != clNone) {
        ACanvas->Brush()->SetColor(FPaintOptions->ActiveRecordColor());
    } else {
        ACanvas->Brush()->SetColor(Color());
    }
    // The colour branches only set the brush; the fill for all of them happens here, and the
    // picture branches return before it.
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->FillRect(ARect);
}

// The cell is highlighted when it is selected, or, with an active record colour set, when it lies
// anywhere in the current grid row. Without focus, and without dgAlwaysShowSelection, nothing is
// highlighted. Under dgMultiSelect the highlight of a non-fixed cell follows only the record's
// selection, whatever the focus, so an unfocused grid still shows its picked records.
bool TdaCustomDBGrid::IsCellHighlighted(int /*DataCol*/, int DataRow, TGridDrawState State, const String&) {
    const bool Focus = FFocused || HasFocusWithHosted();
    // The current row is the grid's, not the link's active record: that is the painted row now.
    bool Result = State.Contains(gdSelected) ||
                  (FPaintOptions->ActiveRecordColor() != clNone && DataRow == Row() - FTitleOffset);
    if (!FOptions.Contains(dgAlwaysShowSelection) && !Focus) Result = false;
    if (FOptions.Contains(dgMultiSelect) && !State.Contains(gdFixed))
        Result = IsBufferRecordSelected(DataRow);
    return Result;
}

// Records whether the handler changed the brush colour. Callers set the brush to the title colour
// first, so any difference comes from the handler; DrawTitleBackground then reads
// ChangedBrushColor to let that colour beat the title picture.
void TdaCustomDBGrid::DoCalcTitleAttributes(const String& AFieldName, TFont* AFont,
                                            TAlignment& ATitleAlignment, TBrush* ABrush) {
    const TColor Old = ABrush->Color();
    if (OnCalcTitleAttributes) OnCalcTitleAttributes(this, AFieldName, AFont, ABrush, ATitleAlignment);
    ChangedBrushColor = ABrush->Color() != Old;
}

void TdaCustomDBGrid::DoCalcCellColors(TField* Field, TGridDrawState State, TBrush* ABrush, TFont* AFont,
                                       bool Highlight) {
    if (OnCalcCellColors) OnCalcCellColors(this, Field, State, Highlight, AFont, ABrush);
}

// Compares against the brush as the caller prepared it (highlight included), so ChangedBrushColor
// is true only when OnCalcCellColors picked a different colour. The cell's fill then keeps that
// colour instead of the alternating colour or picture. IsWhiteBackground records whether the final
// brush is pure white.
void TdaCustomDBGrid::DoCalcCellColorsDetect(TField* Field, TGridDrawState State, TBrush* ABrush,
                                             TFont* AFont, bool Highlight) {
    const TColor Old = ABrush->Color();
    DoCalcCellColors(Field, State, ABrush, AFont, Highlight);
    IsWhiteBackground = IsWhite(ABrush->Color());
    ChangedBrushColor = ABrush->Color() != Old;
}

// DefaultDrawing is passed in and out: a handler that clears it stops the grid from writing the
// title text.
void TdaCustomDBGrid::DoDrawTitleCell(TCanvas* ACanvas, TField* Field, bool& DefaultDrawing,
                                      const TRect& Rect) {
    if (OnDrawTitleCell) OnDrawTitleCell(this, ACanvas, Field, Rect, DefaultDrawing);
}

// As for titles, a handler that clears DefaultDrawing keeps the band's name from being written.
void TdaCustomDBGrid::DoDrawGroupHeaderCell(TCanvas* ACanvas, const String& Name, bool& DefaultDrawing,
                                            const TRect& Rect) {
    if (OnDrawGroupHeaderCell) OnDrawGroupHeaderCell(this, ACanvas, Name, Rect, DefaultDrawing);
}

// Returns at once when there is neither a handler nor a group field. For a record row of an open
// link, the link's active record is moved to the cell's row so that field reads and
// GetNextRecordText refer to it. The grouping-colour line at the cell's bottom is drawn where the
// next record's text for the group field equals this record's.
void TdaCustomDBGrid::DoAfterDrawCell(TdaCustomDrawGridCellInfo& Info) {
    if (!OnAfterDrawCell && FGroupFieldName.empty()) return;
    if (Info.DataRow >= 0 && Info.DataRow < FDataLink->RecordCount() && FDataLink->Active()) {
        TActiveRecordScope Scope(*FDataLink, Info.DataRow + FRowOffset);
        String Here, Next;
        TField* G = FDataLink->DataSet()->FindField(FGroupFieldName);
        if (G && GetNextRecordText(FGroupFieldName, Next) && Next == G->AsString())
            HLine(Info.Rect.Left, Info.Rect.Right, Info.Rect.Bottom, FLineColors->GroupingColor());
        if (OnAfterDrawCell) OnAfterDrawCell(this, Info);
        return;
    }
    // Title rows, indicator-only rows past the records and a closed link still reach the handler,
    // but without the record move or a group line.
    if (OnAfterDrawCell) OnAfterDrawCell(this, Info);
}

// Joins equal neighbouring values in columns other than the group field, for data rows only: equal
// to the next record drops the bottom line, and equal to the prior one drops the top line and the
// contents. Example: a column reading A, A, B gives row 0 no bottom line, row 1 no top line and no
// text, and row 2 normal lines. The caller must already have moved the active record to the row.
void TdaCustomDBGrid::PrepareGroupCellLines(const String& Text, TdaCustomDrawGridCellInfo& Info) {
    if (FGroupFieldName.empty() || !Info.Field || Info.DataRow < 0 ||
        daSameText(Info.Field->FieldName(), FGroupFieldName))
        return;
    String Other;
    if (GetNextRecordText(Info.Field->FieldName(), Other) && Other == Text)
        Info.DefaultDrawHorzBottomLine = false;
    if (GetPriorRecordText(Info.Field->FieldName(), Other) && Other == Text) {
        Info.DefaultDrawHorzTopLine = false;
        Info.DefaultDrawContents = false;
    }
}

// Writes Text into ARect with margins measured inside the cell; flag bits are 1 (allow &
// prefixes), 2 (end ellipsis, no wrapping), 4 (wrap when two lines fit) and 16 (leave the
// background unfilled). Example: ARect (100,20)-(180,40), left-aligned, margins 2 and 2 gives R =
// (2,2,80,19), offset to (102,22)-(180,39). Right alignment keeps 2 pixels clear on the right, and
// the bottom always stops 1 pixel short.
void TdaCustomDBGrid::WriteCellText(TCanvas* ACanvas, const TRect& ARect, int Flags, TAlignment Alignment,
                                    const String& Text, int TopMargin, int LeftMargin) {
    TRect R;
    const int W = ARect.Width(), H = ARect.Height();
    switch (Alignment) {
    case taRightJustify:
        R = TRect(LeftMargin, TopMargin, W - 2, H - 1);
        break;
    case taCenter:
        // Centred text ignores a margin below 3 and starts at 0; any larger margin is cut to 2.
        R = TRect(LeftMargin < 3 ? 0 : 2, TopMargin, W, H - 1);
        break;
    default:
        R = TRect(LeftMargin, TopMargin, W, H - 1);
        break;
    }
    OffsetRect(R, ARect.Left, ARect.Top);
    ACanvas->Brush()->SetStyle(bsSolid);
    // Without bit 16 the cell is filled with the current brush first; callers that have already
    // painted a background or picture set bit 16.
    if (!(Flags & 16)) ACanvas->FillRect(ARect);
    Cardinal DT = (Alignment == taRightJustify ? DT_RIGHT
                   : Alignment == taCenter     ? DT_CENTER
                                               : DT_LEFT) |
                  DT_EXPANDTABS | DT_NOPREFIX;
    if (Flags & 1) DT &= ~DT_NOPREFIX;
    if (Flags & 4) {
        DT |= DT_WORDBREAK;
        // Wrapping is dropped when an ellipsis is asked for, or when two lines of "W" would not
        // fit. Example: text height 13 and R height 18 give 26 > 18, so there is no wrap.
        if ((Flags & 2) || ACanvas->TextHeight(u"W") * 2 > R.Height()) DT &= ~DT_WORDBREAK;
    }
    if (Flags & 2) DT |= DT_END_ELLIPSIS;
    // A single-line draw is used only without wrapping and without '\n'; multi-line titles depend
    // on this, since DrawTitleCell turns '~' into newlines.
    if (!(DT & DT_WORDBREAK) && Text.find(u'\n') == String::npos) DT |= DT_SINGLELINE;
    // A clear brush while drawing keeps the text from painting its own background over what was
    // filled or copied beneath it; the solid style is restored afterwards for later fills.
    ACanvas->Brush()->SetStyle(bsClear);
    DrawText(ACanvas, Text, R, DT);
    ACanvas->Brush()->SetStyle(bsSolid);
}

void TdaCustomDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState) {
    if (!Field) return;
    WriteCellText(GridCanvas(), Rect, 0, FieldAlignment(Field), Field->DisplayText(), 2, 2);
}

// Draws a box checked or unchecked at Rect. It is shown inactive when either the column or its
// field is read-only, and the indicator column never counts as read-only. The style comes from the
// global settings and defaults to automatic, which picks the check-mark look when themed common
// controls are present.
void TdaCustomDBGrid::DrawCheckBox(const TRect& Rect, int ACol, bool Checked, int) {
    TCanvas* C = GridCanvas();
    // A read-only column (or field) shows its boxes inactive: they cannot be ticked.
    bool ReadOnly = false;
    if (ACol >= FIndicatorOffset) {
        ReadOnly = ColumnOfDataCol(ACol - FIndicatorOffset)->ReadOnly();
        if (TField* F = FDataLink->Fields(ACol - FIndicatorOffset); F && F->ReadOnly()) ReadOnly = true;
    }
    const TdaCheckBoxInGridStyle Style = daGlobalIntl ? daGlobalIntl->CheckBoxInGridStyle() : cbStyleAuto;
    const bool CheckMark = Style == cbStyleCheckmark || Style == cbStyleCheckmarkFlat ||
                           (Style == cbStyleAuto && daHasThemedComCtl());
    TRect R = Rect;
    if (CheckMark) {
        if (daThemesActive(this)) {
            const HTHEME Theme = OpenThemeData(HandleAllocated() ? WindowHandle() : 0, u"BUTTON");
            const int State = ReadOnly ? (Checked ? CBS_CHECKEDDISABLED : CBS_UNCHECKEDDISABLED)
                                       : (Checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL);
            // The themed box is drawn one pixel bigger at the top and left and two at the bottom
            // and right. If theme drawing reports failure, the classic frame control below is used
            // instead.
            const bool Drawn = DrawThemeBackground(Theme, C, BP_CHECKBOX, State,
                                                   TRect(R.Left - 1, R.Top - 1, R.Right + 2, R.Bottom + 2));
            CloseThemeData(Theme);
            if (Drawn) return;
        }
        Cardinal State = DFCS_BUTTONCHECK | (Checked ? DFCS_CHECKED : 0);
        if (Style == cbStyleCheckmarkFlat) State |= DFCS_FLAT;
        if (ReadOnly) State |= DFCS_INACTIVE;
        DrawFrameControl(C, R, DFC_BUTTON, State);
        return;
    }
    // The X mark: an empty box with a cross three pixels thick from corner to corner.
    DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONCHECK | (ReadOnly ? DFCS_INACTIVE : 0));
    if (!Checked) return;
    const TColor OldPen = C->Pen()->Color();
    C->Pen()->SetColor(clBlack);
    // Three passes, shifted by -1, 0 and +1 pixels horizontally, thicken both diagonals to three
    // pixels. The pen colour is restored afterwards for the grid's later line drawing.
    for (int D = -1; D <= 1; ++D) {
        C->MoveTo(Rect.Left + 2 + D, Rect.Top + 2);
        C->LineTo(Rect.Right - 2 + D, Rect.Bottom - 2);
        C->MoveTo(Rect.Right - 3 + D, Rect.Top + 2);
        C->LineTo(Rect.Left + 1 + D, Rect.Bottom - 2);
    }
    C->Pen()->SetColor(OldPen);
}

// ---- The frame --------------------------------------------------------------------------------------

void TdaCustomDBGrid::SetImageList(TCustomImageList* Value) {
    // Moves the free notification from the old list to the new one, so the grid hears when the
    // list it holds is destroyed.
    if (Value == FImageList) return;
    if (FImageList) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (Value) Value->FreeNotification(this);
    Invalidate();
}

void TdaCustomDBGrid::FillAlternatingRow(const TRect& Rect) {
    FPaintOptions->PaintAlternatingRow(GridCanvas(), Rect);
}

// Fills a data-column rectangle with one of three things: the alternating colour, when it is set,
// covers data columns, the row is a data row (CurRelRow >= 0) and the row's parity differs from
// AlternatingEven (with AlternatingEven false, rows 1, 3, 5 alternate); otherwise the background
// picture at the same position; otherwise a plain fill. FillColor clNone keeps the brush the
// caller set.
void TdaCustomDBGrid::FillWithBlendBitmap(const TRect& Rect, int CurRelRow, TColor FillColor) {
    TCanvas* C = GridCanvas();
    if (FPaintOptions->AlternatingRowColor() != clNone &&
        FPaintOptions->AlternatingRowRegions().Contains(arrDataColumns) && CurRelRow >= 0 &&
        ((CurRelRow & 1) != 0) != AlternatingEven) {
        TRect R = Rect;
        // The alternating fill reaches one pixel left over the column line unless
        // dgColLinesDisableFixed is set, and one pixel down when there are no row lines and the
        // bottom data line is not hidden, so no gap of the grid colour shows between alternating
        // cells.
        if (!FOptions.Contains(dgColLinesDisableFixed)) --R.Left;
        if (!FOptions.Contains(dgRowLines) && !FOptions.Contains(dgHideBottomDataLine)) ++R.Bottom;
        FillAlternatingRow(R);
    } else if (FPaintOptions->HaveBackgroundForDataCells()) {
        C->CopyRect(Rect, FPaintOptions->OrigBitmap->Canvas(), Rect);
    } else if (!OnBeforePaint) {
        if (FillColor != clNone) C->Brush()->SetColor(FillColor);
        C->FillRect(Rect);
    }
}

// The fixed-column counterpart: the alternating colour when fixed columns are in its regions,
// otherwise the fixed-column picture (Column1Bitmap), otherwise a fill with FillColor or the
// current brush.
void TdaCustomDBGrid::FillWithFixedBitmap(const TRect& Rect, int CurRelRow, TColor FillColor) {
    TCanvas* C = GridCanvas();
    if (FPaintOptions->AlternatingRowColor() != clNone &&
        FPaintOptions->AlternatingRowRegions().Contains(arrFixedColumns) && CurRelRow >= 0 &&
        ((CurRelRow & 1) != 0) != AlternatingEven) {
        FillAlternatingRow(Rect);
    } else if (TdaBitmap* B = FPaintOptions->Column1Bitmap.get()) {
        C->CopyRect(Rect, B->Canvas(), Rect);
    } else {
        if (FillColor != clNone) C->Brush()->SetColor(FillColor);
        C->FillRect(Rect);
    }
}

void TdaCustomDBGrid::Paint() {
    // When PaintsDirectly is true the frame is drawn without the off-screen copy step below.
    if (PaintsDirectly()) {
        PaintFrame();
        PaintTitleDrag();
        return;
    }
    // The frame is drawn whole on the off-screen bitmap, and what the window asks for is copied
    // over in one step. The background's blend bitmaps use the same bitmap to render, so they are
    // built first. Child windows (a cell's control, an expanded child grid) keep their own
    // pictures above the window's, so nothing of theirs is copied back first.
    FPaintOptions->InitBlendBitmaps(false);
    TCanvas* Window = TCustomGrid::Canvas();
    // The footer lies below the cells' client area: with it the bitmap covers the whole control.
    const bool Footer = FOptions.Contains(dgShowFooter);
    // max(1, ...) keeps the bitmap at least one pixel in each direction, even for a control of
    // zero size.
    const TRect Covered(0, 0, std::max(1, Footer ? Width() : ClientWidth()),
                        std::max(1, Footer ? Height() : ClientHeight()));
    FPaintBitmap->SetSize(Covered.Width(), Covered.Height());
    TCanvas* B = FPaintBitmap->Canvas();
    // The bitmap canvas keeps whatever pen, brush and font the last paint left, so it is reset
    // here to the window's font and brush and a plain one-pixel black pen before drawing.
    B->Font()->Assign(Window->Font());
    B->Brush()->SetColor(Window->Brush()->Color());
    B->Brush()->SetStyle(bsSolid);
    B->Pen()->SetColor(clBlack);
    B->Pen()->SetStyle(psSolid);
    B->Pen()->SetMode(pmCopy);
    B->Pen()->SetWidth(1);
    PaintFrame();
    PaintTitleDrag();
    const TRect Clip = Window->ClipRect();
    TRect Update;
    // Only the part of the clip region that the bitmap covers is copied. If they do not overlap at
    // all, the clip rectangle itself is copied.
    if (!IntersectRect(Update, Clip, Covered)) Update = Clip;
    Window->CopyRect(Update, B, Update);
}

void TdaCustomDBGrid::PaintFrame() {
    TCanvas* C = GridCanvas();
    // A right-to-left grid lays out and draws as a left-to-right one on a canvas mirrored
    // across it; the mirror ends with the paint.
    const bool Mirror = UseRightToLeftAlignment();
    // The guard turns the mirroring off on every way out of the method, including an exception
    // from a handler.
    if (Mirror) C->SetMirrorWidth(ClientWidth());
    TScopeExit Unmirror([C, Mirror] {
        if (Mirror) C->SetMirrorWidth(0);
    });
    // The title colour becomes the fallback colour of both fixed regions before the blend bitmaps
    // are built from it.
    FPaintOptions->Column1Color = FTitleColor;
    FPaintOptions->Row1Color = FTitleColor;
    FPaintOptions->InitBlendBitmaps(false);
    const TRect Client = ClientRect();
    TGridDrawInfo D;
    CalcDrawInfo(D);
    // The helper methods read the draw info and the theming answer through FPaintCycle instead of
    // computing them again. Both point into this frame, so the guard drops them at exit and no
    // later call sees a pointer into a finished stack frame.
    FPaintCycle.DrawInfo = &D;
    FPaintCycle.TitlesThemed = TitlesThemed() ? 1 : 0;
    TScopeExit Done([this] { FPaintCycle.Drop(); });
    std::vector<int> Cols, Rows;
    // The columns are the fixed ones, then the scrolled ones from LeftCol through one past the
    // last fully visible column, so a partly shown column at the right edge is drawn too; rows are
    // built the same way.
    for (int I = 0; I < FixedCols(); ++I)
        Cols.push_back(I);
    for (int I = LeftCol(); I < ColCount() && I <= D.Horz.LastFullVisibleCell + 1; ++I)
        Cols.push_back(I);
    for (int I = 0; I < FixedRows(); ++I)
        Rows.push_back(I);
    for (int I = TopRow(); I < RowCount() && I <= D.Vert.LastFullVisibleCell + 1; ++I)
        Rows.push_back(I);
    // What no cell covers shows the background picture where data cells show it.
    if (FPaintOptions->HaveBackgroundForDataCells()) {
        const TRect All(0, 0, Width(), Height());
        C->CopyRect(All, FPaintOptions->OrigBitmap->Canvas(), All);
    } else {
        // Data cells paint the whole of their rectangle: on rows that show a record, in columns
        // that no control paints, unless a handler may leave a cell's background to the grid.
        // Only what they leave is filled.
        std::vector<std::pair<int, int>> Xs, Ys;
        const int Records = FDataLink->RecordCount();
        // The fill around the cells is only narrowed when the link is open with records and no
        // handler (OnBeforePaint, OnBeforeDrawCell, OnCalcCellColors) could leave a cell's
        // background for the grid to supply; otherwise the lists stay empty and FillAroundCells
        // fills everything.
        if (FDataLink->Active() && Records > 0 && !OnBeforePaint && !OnBeforeDrawCell && !OnCalcCellColors) {
            const auto FirstData =
                std::find_if(Rows.begin(), Rows.end(), [&](int R) { return R >= FTitleOffset; });
            const auto FirstCol =
                std::find_if(Cols.begin(), Cols.end(), [&](int Cl) { return Cl >= FIndicatorOffset; });
            // The current cell's control may stand in for the cell's picture.
            TWinControl* CellControl = nullptr;
            // The current cell's column is left out when a custom edit control stands in for it,
            // so that its area is filled here.
            const int ControlCol = IsCustomEditCell(Col(), Row(), CellControl) ? Col() : -1;
            if (FirstData != Rows.end() && FirstCol != Cols.end()) {
                for (int Cl : Cols) {
                    if (Cl < FIndicatorOffset || Cl == ControlCol) continue;
                    // Columns with a cached custom control are left out as well: their cells may
                    // not paint their whole rectangle.
                    if (Cl < int(FCacheColInfo.size()) && FCacheColInfo[size_t(Cl)].CustomControl) continue;
                    const TRect Cell = CellRect(Cl, *FirstData);
                    if (!Cell.IsEmpty() && Cell.Width() > 0) Xs.emplace_back(Cell.Left, Cell.Right);
                }
                // Only rows that hold a record give row spans. Example: FTitleOffset 1, 10 records
                // and FRowOffset 0 give grid rows 1 to 10.
                for (auto R = FirstData; R != Rows.end() && *R - FTitleOffset < Records - FRowOffset; ++R) {
                    const TRect Cell = CellRect(*FirstCol, *R);
                    if (!Cell.IsEmpty()) Ys.emplace_back(Cell.Top, Cell.Bottom);
                }
            }
        }
        C->Brush()->SetColor(Color());
        // The pad area right of the last column is painted whole below.
        FillAroundCells(C, TRect(0, 0, std::min(Width(), PadAreaCoverLeft(D)), Height()), Xs, Ys);
    }
    // With a closed link the client area is given the title colour or fixed picture, then the area
    // from the first data cell onward gets the grid colour or blend, so titles and data still look
    // apart.
    if (!FDataLink->Active()) {
        FillWithFixedBitmap(Client, -1, FTitleColor);
        const TRect First = CellRect(LeftCol(), FTitleOffset);
        if (!First.IsEmpty())
            FillWithBlendBitmap(TRect(First.Left, First.Top, Client.Right, Client.Bottom), -1, Color());
    }
    // OnBeforePaint runs after the backgrounds and before any cell, so what it paints lies beneath
    // the cells.
    if (OnBeforePaint) OnBeforePaint(this);
    const bool HasFocus = HasFocusWithHosted();
    // Rows outside what is painted now are not drawn (a title's group band stays in its row),
    // unless a handler or the grouping follows every cell drawn.
    const TRect Painted = C->ClipRect();
    // Skipping cells outside the vertical clip would also skip OnBeforeDrawCell and the group-line
    // flags stored per cell, so with either of those every cell is drawn.
    const bool EveryCell = !FGroupFieldName.empty() || OnBeforeDrawCell;
    // A cell's left and right depend only on its column, its top and bottom only on its row:
    // each is found once per paint.
    std::vector<std::pair<int, int>> ColSpans, RowSpans;
    // The spans are measured once, from the first row and the first column. An empty cell there is
    // stored as (0,0), which the loop below skips as empty.
    const bool Separable = !Rows.empty() && !Cols.empty() && !CellRect(Cols.front(), Rows.front()).IsEmpty();
    if (Separable) {
        for (int Cl : Cols) {
            const TRect Cell = CellRect(Cl, Rows.front());
            ColSpans.emplace_back(Cell.IsEmpty() ? 0 : Cell.Left, Cell.IsEmpty() ? 0 : Cell.Right);
        }
        for (int R : Rows) {
            const TRect Cell = CellRect(Cols.front(), R);
            RowSpans.emplace_back(Cell.IsEmpty() ? 0 : Cell.Top, Cell.IsEmpty() ? 0 : Cell.Bottom);
        }
    }
    for (size_t RI = 0; RI < Rows.size(); ++RI)
        for (size_t CI = 0; CI < Cols.size(); ++CI) {
            const int R = Rows[RI], Cl = Cols[CI];
            const TRect Cell = Separable ? TRect(ColSpans[CI].first, RowSpans[RI].first, ColSpans[CI].second,
                                                 RowSpans[RI].second)
                                         : CellRect(Cl, R);
            if (Cell.IsEmpty() || Cell.Width() <= 0) continue;
            if (!EveryCell && (Cell.Bottom <= Painted.Top || Cell.Top >= Painted.Bottom)) continue;
            TGridDrawState State;
            // Fixed cells never get gdSelected. gdFocused goes only to the current cell while the
            // grid has the focus. Under dgRowSelect every cell of the current row is selected.
            const bool Fixed = Cl < FixedCols() || R < FixedRows();
            if (Fixed) State.Include(gdFixed);
            const bool CurrentRow = R == Row();
            if (Cl == Col() && CurrentRow && HasFocus) State.Include(gdFocused);
            if (!Fixed && CurrentRow && (Cl == Col() || FOptions.Contains(dgRowSelect)))
                State.Include(gdSelected);
            DrawCell(Cl, R, Cell, State);
        }
    // DrawDataCell moves FCalcCellRow to each cell it draws; afterwards it is set back to the
    // current row's data index.
    FCalcCellRow = Row() - FTitleOffset;
    // Pad area, grid lines and the area below the records come after the cells, so their lines lie
    // over the cell backgrounds.
    PaintPadArea(D);
    PaintGridLines();
    PaintBelowRecords(D);
    // The focus rectangle on the current cell when no editor covers it.
    if (!ComponentState().Contains(csDesigning) && HasFocus && FDataLink->Active() &&
        !FOptions.Contains(dgAlwaysShowEditor) && !FOptions.Contains(dgRowSelect) &&
        !(InplaceEditor() && InplaceEditor()->Shown()) &&
        !(FCurrentCustomEdit && FCurrentCustomEdit->Visible()) &&
        (Col() >= FixedCols() || (FOptions.Contains(dgFixedEditable) && Col() >= FIndicatorOffset))) {
        const TRect R = CellRect(Col(), Row());
        // A frame in the highlight colour with the dotted focus rectangle over it: a dotted line
        // alone may vanish over the cell's own colours.
        if (!R.IsEmpty()) daDrawHighlightFocusRect(C, R);
    }
    // The footer comes last; Paint sized the bitmap to the whole control for it.
    if (FOptions.Contains(dgShowFooter)) PaintFooter();
}

// Gives the x from which PaintPadArea paints the pad area whole; the background fill stops there,
// and every other case returns the full width. Example: the last column ends at 400 with column
// lines, giving 401, or 400 when all lines are hidden.
int TdaCustomDBGrid::PadAreaCoverLeft(const TGridDrawInfo& D) const {
    // A picture for the fixed cells may be smaller than the pad.
    if (FPadColumnStyle != pcsPadHeaderAndData || FTitleColor == clNone || FPaintOptions->Column1Bitmap ||
        D.Horz.LastFullVisibleCell < ColCount() - 1)
        return Width();
    const TRect Last = CellRect(ColCount() - 1, 0);
    if (Last.IsEmpty()) return Width();
    const int X = Last.Right + (FOptions.Contains(dgColLines) ? 1 : 0);
    return FHideAllLines ? X - 1 : X;
}

// Paints the area right of the last column only when that column is fully visible.
// pcsPadHeaderAndData gives the whole strip the title look; pcsPadHeader gives only the title
// strip that look and shows the picture below it; pcsPlain paints only where a background picture
// exists.
void TdaCustomDBGrid::PaintPadArea(const TGridDrawInfo& D) {
    if (D.Horz.LastFullVisibleCell < ColCount() - 1) return;
    const TRect Last = CellRect(ColCount() - 1, 0);
    if (Last.IsEmpty()) return;
    const int X = Last.Right + (FOptions.Contains(dgColLines) ? 1 : 0);
    const int Bottom = ClientHeight(), Right = ClientWidth();
    const bool Picture = FPaintOptions->HaveBackgroundForDataCells();
    bool EdgeLine = false;
    switch (FPadColumnStyle) {
    case pcsPadHeaderAndData:
        FillWithFixedBitmap(TRect(FHideAllLines ? X - 1 : X, 0, Right, Bottom), -1, FTitleColor);
        if (!FHideAllLines) VLine(X, 0, Bottom, FLineColors->HighlightColor());
        break;
    case pcsPadHeader:
        if (FOptions.Contains(dgTitles)) {
            // The title strip reaches the title row's bottom plus its line, unless all lines are
            // hidden.
            const int TitleBottom = RowHeights(0) + (FHideAllLines ? 0 : 1);
            FillWithFixedBitmap(TRect(FHideAllLines ? X - 1 : X, 0, Right, TitleBottom), -1, FTitleColor);
            if (Picture) FillWithBlendBitmap(TRect(X, TitleBottom, Right, Bottom), -1, Color());
            EdgeLine = true;
        }
        break;
    case pcsPlain:
        if (Picture) {
            FillWithBlendBitmap(TRect(X, 0, Right, Bottom), -1, Color());
            EdgeLine = true;
        }
        break;
    }
    // The edge line runs down to one pixel past the bottom of the last visible row of the last
    // column, or past the title row when no row is found.
    if (EdgeLine && FOptions.Contains(dgColLines) && !FHideAllLines) {
        int RowsBottom = FOptions.Contains(dgTitles) ? RowHeights(0) + 1 : 0;
        for (int R = TopRow(); R < RowCount() && R <= D.Vert.LastFullVisibleCell; ++R)
            if (const TRect Cell = CellRect(ColCount() - 1, R); !Cell.IsEmpty()) RowsBottom = Cell.Bottom + 1;
        VLine(X, 0, RowsBottom + 1, FLineColors->HighlightColor());
    }
}

// Paints the area under the last record or the last whole row: a closing line and, under
// pcsPadHeaderAndData, the title look below it. Nothing is painted with a closed link, nor without
// that pad style and without a picture.
void TdaCustomDBGrid::PaintBelowRecords(const TGridDrawInfo& D) {
    if (!FDataLink->Active()) return;
    const bool Picture = FPaintOptions->HaveBackgroundForDataCells();
    if (FPadColumnStyle != pcsPadHeaderAndData && !Picture) return;
    // The top of the first row without a record, or the edge below the last whole row.
    int Y = D.Vert.FullVisBoundary;
    const int Records = FDataLink->RecordCount() - FRowOffset;
    // When the records run out before the last fully visible row, Y moves up to the first row
    // without a record. Example: FTitleOffset 1, 3 records, FRowOffset 0 and the last full row 10:
    // 4 <= 10, so Y is the top of grid row 4.
    if (FDataLink->DataSet() && FDataLink->DataSet()->Active() &&
        Records + FTitleOffset <= D.Vert.LastFullVisibleCell) {
        const TRect First = CellRect(0, std::max(Records + FTitleOffset, int(FTitleOffset)));
        if (!First.IsEmpty()) Y = First.Top;
    }
    if (Y >= ClientHeight()) return;
    // The line's right end is the edge of the last column when that column is fully shown and the
    // style is not pcsPadHeader; otherwise it is the client width.
    const int R = D.Horz.LastFullVisibleCell >= ColCount() - 1 && FPadColumnStyle != pcsPadHeader
                      ? std::min(D.Horz.FullVisBoundary, ClientWidth())
                      : ClientWidth();
    // The line under the last row is drawn at Y - 1: in the fixed colour under the fixed columns
    // (left to themed titles otherwise), then in the data or shadow colour under the scrolled
    // ones. The highlight lines along the left and at Y follow, and Y then moves past them.
    if (!FHideAllLines) {
        const int FirstScrolled = D.Horz.FixedBoundary;
        if (!TitlesThemed()) HLine(0, FirstScrolled, Y - 1, FLineColors->FixedColor());
        const bool White = IsWhiteGrid() || Picture;
        HLine(FirstScrolled, R, Y - 1, White ? FLineColors->DataColor() : FLineColors->ShadowColor());
        VLine(0, Y, ClientHeight(), FLineColors->HighlightColor());
        HLine(0, R, Y, FLineColors->HighlightColor());
        ++Y;
    }
    if (FPadColumnStyle == pcsPadHeaderAndData)
        FillWithFixedBitmap(TRect(1, Y, ClientWidth(), ClientHeight()), -1, FTitleColor);
}

int TdaCustomDBGrid::RowBottomEdge(const TGridDrawInfo& DrawInfo) const {
    // One pixel below the last fully visible row, measured in the leftmost scrolled column.
    return CellRect(LeftCol(), DrawInfo.Vert.LastFullVisibleCell).Bottom + 1;
}

void TdaCustomDBGrid::PaintGridLines() {
    if (FHideAllLines) return;
    // A single line in the data colour for glsSingle, or for glsDynamic over a white grid;
    // otherwise a shadow and highlight pair.
    const bool Single = FLineStyle == glsSingle || (FLineStyle == glsDynamic && IsWhiteGrid());
    const int TitleBottom = FOptions.Contains(dgTitles) ? RowHeights(0) : 0;
    int LastRowBottom = TitleBottom;
    if (FDataLink->Active()) {
        // LastRowBottom ends one pixel below the last record row on screen, looking at no more
        // than VisibleRowCount + 1 rows; without records it stays at the title bottom.
        const int Rows = std::min(FDataLink->RecordCount() - FRowOffset, VisibleRowCount() + 1);
        for (int R = 0; R < Rows; ++R) {
            const TRect Cell = CellRect(FixedCols(), R + FTitleOffset);
            if (!Cell.IsEmpty()) LastRowBottom = Cell.Bottom + 1;
        }
    }
    // Column lines of the data columns.
    if (FOptions.Contains(dgColLines) && FDataLink->Active()) {
        for (int Cl = LeftCol(); Cl < ColCount(); ++Cl) {
            // Row 0 is used when a title row exists, otherwise TopRow, only to learn each column's
            // right edge.
            const TRect Cell = CellRect(Cl, 0 < FTitleOffset ? 0 : TopRow());
            if (Cell.IsEmpty()) break;
            const int X = Cell.Right;
            const int Top = FOptions.Contains(dgTitles) ? TitleBottom : 0;
            if (Single) {
                VLine(X, Top, LastRowBottom, FLineColors->DataColor());
            } else {
                // The pair keeps its shadow left of its light on the mirrored canvas too.
                const int Flip = UseRightToLeftAlignment() ? 1 : 0;
                VLine(X + Flip, Top, LastRowBottom, FLineColors->ShadowColor());
                VLine(X + 1 - Flip, Top, LastRowBottom, FLineColors->HighlightColor());
            }
            // Lines stop after the first column that reaches past the client width.
            if (X > ClientWidth()) break;
        }
    }
    // The current cell keeps its bottom line, drawn after the cells: a handler that turned the
    // lines off still leaves it while the grid has the focus. A grouped grid draws its own.
    if (FDataLink->Active() && FOptions.Contains(dgRowLines) && !FOptions.Contains(dgRowSelect) &&
        FGroupFieldName.empty() &&
        (!HaveColumnFlags() || HasFocusWithHosted() || !(ColumnFlagsOf(Col(), Row()) & 1))) {
        const TRect Cell = CellRect(Col(), Row());
        if (!Cell.IsEmpty()) {
            // FCacheColInfo's IsWhiteBackground is recorded by DrawCellRowLines from the first
            // data row's brush; beyond the cache the grid colour decides.
            const bool White = Col() < int(FCacheColInfo.size())
                                   ? FCacheColInfo[size_t(Col())].IsWhiteBackground
                                   : IsWhiteGrid();
            const bool CellSingle = FLineStyle == glsSingle || (FLineStyle == glsDynamic && White);
            HLine(Cell.Left, Cell.Right + 1, Cell.Bottom,
                  CellSingle ? FLineColors->DataColor() : FLineColors->ShadowColor());
        }
    }
    // Fixed columns: a raised look, lines right of each and under every row.
    if (FDataLink->Active() && FixedCols() > 0) {
        const TRect LastFixed = CellRect(FixedCols() - 1, 0 < FTitleOffset ? 0 : TopRow());
        const int Span = LastFixed.IsEmpty() ? 0 : LastFixed.Right + 1;
        // Themed header items bring their own lines.
        const bool Themed = TitlesThemed();
        // With dgRowLinesDisableFixed only the one row numbered like the visible row count is
        // lined, across to LinesRight, as the loop's first test shows.
        const bool Disabled = FOptions.Contains(dgRowLinesDisableFixed);
        const bool Marks = HaveColumnFlags();
        if (!Themed && (!Disabled || FOptions.Contains(dgTitles))) {
            const int Visible = VisibleRowCount();
            // With the fixed row lines turned off one line closes the rows under the last visible
            // one, across to the right end of the grid's lines.
            int LinesRight = Span;
            if (Disabled) {
                TGridDrawInfo D;
                CalcDrawInfo(D);
                // The right end matches the closing line of PaintBelowRecords: the edge of the
                // last column when it is fully shown and the style is not pcsPadHeader, otherwise
                // the client width.
                LinesRight = D.Horz.LastFullVisibleCell >= ColCount() - 1 && FPadColumnStyle != pcsPadHeader
                                 ? std::min(D.Horz.FullVisBoundary, ClientWidth())
                                 : ClientWidth();
            }
            // Grid rows from the title row down to the one numbered like the visible row count.
            for (int R = 0; R <= std::min(Visible, RowCount() - 1); ++R) {
                if (Disabled && R != Visible) continue;
                const TRect Cell = CellRect(0, R);
                if (Cell.IsEmpty()) continue;
                // Lining stops at the first grid row past the last record.
                if (R >= FTitleOffset && R - FTitleOffset >= FDataLink->RecordCount() - FRowOffset) break;
                // The dark line goes under record rows only; without titles the row numbered like
                // the visible row count is the one cut off at the bottom, which gets none.
                const bool Dark = R >= FTitleOffset && !FOptions.Contains(dgHideBottomDataLine) &&
                                  (FOptions.Contains(dgTitles) || R < Visible);
                // The light line lies under every row but the one numbered like the visible row
                // count, except under pcsPadHeaderAndData, where that row gets it too.
                const bool Light = R < Visible || FPadColumnStyle == pcsPadHeaderAndData;
                if (!Marks) {
                    if (Dark) HLine(0, LinesRight, Cell.Bottom, FLineColors->FixedColor());
                    if (Light) HLine(0, LinesRight, Cell.Bottom + 1, FLineColors->HighlightColor());
                    continue;
                }
                // A handler turned some cells' lines off: each fixed column follows its own marks.
                if (R == Visible && FOptions.Contains(dgIndicator) && Dark)
                    HLine(0, LinesRight, Cell.Bottom, FLineColors->FixedColor());
                if (R >= Visible && FPadColumnStyle != pcsPadHeaderAndData) continue;
                for (int Cl = 0; Cl < FixedCols(); ++Cl) {
                    // Bit 1 set means a handler turned this cell's bottom line off, so the fixed
                    // cell is left open below.
                    if (ColumnFlagsOf(Cl, R) & 1) continue;
                    const TRect Own = CellRect(Cl, R);
                    if (Own.IsEmpty()) continue;
                    // The indicator column's lines start at x 0, taking in the pixel left of the
                    // cell.
                    const int Left = Cl < FIndicatorOffset ? 0 : Own.Left;
                    if (Dark) HLine(Left, Own.Right, Cell.Bottom, FLineColors->FixedColor());
                    HLine(Left, Own.Right, Cell.Bottom + 1, FLineColors->HighlightColor());
                }
            }
        }
        if (!FOptions.Contains(dgColLinesDisableFixed)) {
            TGridDrawInfo Own;
            if (!FPaintCycle.DrawInfo) CalcDrawInfo(Own);
            // Down to the last whole row; with row lines they stop short of the line under it.
            const int Bottom = RowBottomEdge(FPaintCycle.DrawInfo ? *FPaintCycle.DrawInfo : Own) -
                               (FOptions.Contains(dgRowLines) ? 1 : 0);
            // Under themed titles the edge is a data line, single over the current column's white.
            const bool White = Col() < int(FCacheColInfo.size())
                                   ? FCacheColInfo[size_t(Col())].IsWhiteBackground
                                   : IsWhiteGrid();
            const bool ThemedSingle = FLineStyle == glsSingle || (FLineStyle == glsDynamic && White);
            for (int Cl = 0; Cl < FixedCols(); ++Cl) {
                const TRect Cell = CellRect(Cl, 0 < FTitleOffset ? 0 : TopRow());
                if (Cell.IsEmpty()) continue;
                // Without column lines the edge moves one pixel left, into the cell, since there
                // is no line gap.
                const int X = FOptions.Contains(dgColLines) ? Cell.Right : Cell.Right - 1;
                const int Top = FOptions.Contains(dgTitles) ? TitleBottom : 0;
                // A raised edge: the dark line with a light one beside it.
                VLine(X, Top, Bottom,
                      !Themed        ? FLineColors->FixedColor()
                      : ThemedSingle ? FLineColors->DataColor()
                                     : FLineColors->ShadowColor());
                VLine(X + 1, Top, Bottom, FLineColors->HighlightColor());
                if (Cl == 0 && FOptions.Contains(dgIndicator))
                    VLine(0, 0, Bottom, FLineColors->HighlightColor());
            }
        }
    }
    // Titles: raised cells, unless they are themed header items.
    if (FOptions.Contains(dgTitles) && !TitlesThemed()) {
        // The bottom edge of a title sits on the cell's bottom when any row lines are drawn, and
        // one pixel higher otherwise.
        const bool AnyRowLines = FOptions.Contains(dgRowLines) || !FOptions.Contains(dgRowLinesDisableFixed);
        TGridDrawInfo Own;
        if (!FPaintCycle.DrawInfo) CalcDrawInfo(Own);
        const int LastWhole = (FPaintCycle.DrawInfo ? *FPaintCycle.DrawInfo : Own).Horz.LastFullVisibleCell;
        // Where the last title drawn ends: the pad area's title strip goes on from there.
        int EndX = -1, EndB = 0, EndTop = 0;
        for (int Cl = 0; Cl < ColCount(); ++Cl) {
            // The titles of scrolled columns left of LeftCol are off screen and skipped.
            if (Cl >= FixedCols() && Cl < LeftCol()) continue;
            const TRect Cell = CellRect(Cl, 0);
            if (Cell.IsEmpty()) continue;
            const int B = AnyRowLines ? Cell.Bottom : Cell.Bottom - 1;
            const int X = FOptions.Contains(dgColLines) ? Cell.Right : Cell.Right - 1;
            // The last title drawn sets where the pad area's title strip begins.
            EndX = X;
            EndB = B;
            EndTop = Cell.Top;
            String Group, NextGroup, PrevGroup;
            if (Cl >= FIndicatorOffset) Group = ColumnOfDataCol(Cl - FIndicatorOffset)->GroupName();
            if (Cl + 1 < ColCount() && Cl + 1 >= FIndicatorOffset)
                NextGroup = ColumnOfDataCol(Cl + 1 - FIndicatorOffset)->GroupName();
            if (Cl - 1 >= FIndicatorOffset)
                PrevGroup = ColumnOfDataCol(Cl - 1 - FIndicatorOffset)->GroupName();
            // Where the column's own title begins under its group band (above the search row).
            TRect Own;
            if (!Group.empty()) TitleCellRect(Cl, 0, Own, false);
            const int H = Group.empty() ? Cell.Top : Own.Top;
            HLine(Cell.Left, Cell.Right, Cell.Top, FLineColors->HighlightColor());
            // When the previous column shares the group, the left highlight starts below the band,
            // so the band runs on unbroken across the group.
            VLine(Cell.Left, !Group.empty() && Group == PrevGroup ? H : Cell.Top, B,
                  FLineColors->HighlightColor());
            if (!Group.empty()) {
                // Extra carries the band's dividing lines one pixel into the next column of the
                // same group, over its dark right edge.
                const int Extra = Group == NextGroup ? 1 : 0;
                HLine(Cell.Left, Cell.Right + Extra, H, FLineColors->HighlightColor());
                HLine(Cell.Left, Cell.Right + Extra, H - 1, FLineColors->FixedColor());
            }
            // Likewise, the dark right edge starts below the band when the next column shares the
            // group.
            const int RightTop = !Group.empty() && Group == NextGroup ? H : Cell.Top;
            VLine(X, RightTop, B + 1, FLineColors->FixedColor());
            HLine(Cell.Left - 1, X + 1, B, FLineColors->FixedColor());
            if (FTitleButtons && Cl >= FIndicatorOffset) {
                HLine(Cell.Left, X, B - 1, FLineColors->ShadowColor());
                // A pressed title sinks them all; the dragged one alone goes flat. A title cut off
                // by the grid's edge shows no right edge of its own.
                if (FTitleClickColumn < 0 && !(FDragging && Cl == FDragCol) &&
                    (Cl < FixedCols() || Cl <= LastWhole))
                    VLine(X - 1, RightTop, B, FLineColors->ShadowColor());
            }
            // A dark line separates the search row from the title above it.
            if (FShowSearchRow)
                HLine(Cell.Left, X, Cell.Bottom - SearchRowHeight() - 1, FLineColors->FixedColor());
        }
        // The pad area's title strip is raised as the titles are.
        if (EndX >= 0 && EndX < ClientWidth()) {
            if (FPadColumnStyle != pcsPlain || FPaintOptions->HaveBackgroundForDataCells())
                HLine(EndX, ClientWidth(), EndTop, FLineColors->HighlightColor());
            if (FPadColumnStyle == pcsPadHeader) HLine(EndX, ClientWidth(), EndB, FLineColors->FixedColor());
        }
    }
    PaintRightOfColumns(LastRowBottom);
    PaintPressedTitle();
}

// Draws the edge right of the last column when row or column lines are off, with an open link and
// visible lines, and only when the last column is fully visible. The title part is always drawn;
// the data part, down to RowsBottom, only for the pad styles.
void TdaCustomDBGrid::PaintRightOfColumns(int RowsBottom) {
    // Where the column or row lines are off, the edge right of the last column is drawn here.
    const bool RowLines = FOptions.Contains(dgRowLines), ColLines = FOptions.Contains(dgColLines);
    if (!FDataLink->Active() || FHideAllLines || (RowLines && ColLines)) return;
    TGridDrawInfo Own;
    if (!FPaintCycle.DrawInfo) CalcDrawInfo(Own);
    const TGridDrawInfo& D = FPaintCycle.DrawInfo ? *FPaintCycle.DrawInfo : Own;
    if (D.Horz.LastFullVisibleCell < ColCount() - 1) return;
    const TRect Last = CellRect(ColCount() - 1, 0 < FTitleOffset ? 0 : TopRow());
    if (Last.IsEmpty()) return;
    // Under pcsPadHeader the edge moves to the client's right end; otherwise it sits on the last
    // column's right edge.
    const int R = FPadColumnStyle != pcsPadHeader ? Last.Right : ClientWidth();
    int TitleBottom = D.Vert.FixedBoundary - 1;
    if (FOptions.Contains(dgTitles)) {
        // With titles, the edge of the title part ends at the title cell's bottom, less the search
        // row when that row is shown.
        TitleBottom = CellRect(0, 0).Bottom;
        if (FShowSearchRow) TitleBottom -= SearchRowHeight();
    }
    VLine(R, 0, TitleBottom, FLineColors->FixedColor());
    if (FPadColumnStyle == pcsPlain) return;
    const bool AnyRowLines = RowLines || !FOptions.Contains(dgRowLinesDisableFixed);
    const bool White = IsWhiteGrid() || FPaintOptions->HaveBackgroundForDataCells();
    // The data part starts one pixel lower when any row lines are drawn, so it does not cross the
    // line under the titles.
    VLine(R, AnyRowLines ? TitleBottom + 1 : TitleBottom, RowsBottom,
          FPadColumnStyle == pcsPadHeaderAndData ? FLineColors->FixedColor()
          : White                                ? FLineColors->DataColor()
                                                 : FLineColors->ShadowColor());
    VLine(R + 1, 0, RowsBottom, FLineColors->HighlightColor());
}

// Draws the clicked title sunk in: black along the top and left, shadow inside them. Nothing is
// drawn while dragging, under themes (the themed pressed state covers it), without title buttons
// or without titles.
void TdaCustomDBGrid::PaintPressedTitle() {
    if (FTitleClickColumn < 0 || !FTitleButtons || !FOptions.Contains(dgTitles) || FDragging ||
        TitlesThemed())
        return;
    TRect R;
    if (TitleClickGroupTitle) {
        int E, S;
        GroupNameCellRect(FTitleClickColumn, 0, R, true, E, S);
        // A band's rectangle is taken one pixel shorter, and a band gets no bottom shadow, since
        // the member titles start right below it.
        R.Bottom -= 1;
    } else {
        TitleCellRect(FTitleClickColumn, 0, R, false);
    }
    if (R.IsEmpty()) return;
    // Without row lines the sunken outline ends two pixels higher.
    if (!FOptions.Contains(dgRowLines)) R.Bottom -= 2;
    HLine(R.Left, R.Right, R.Top, clBlack);
    VLine(R.Left, R.Top, R.Bottom, clBlack);
    VLine(R.Left + 1, R.Top + 1, R.Bottom, clBtnShadow);
    if (!TitleClickGroupTitle) HLine(R.Left + 1, R.Right, R.Bottom - 1, clBtnShadow);
}

void TdaCustomDBGrid::PaintTitleDrag() {
    // The dragged title image goes over the finished frame, then the drop arrows over it; the
    // image's rectangle is mirrored into client coordinates first.
    if (!FDragging || !FDragImage) return;
    TCanvas* C = GridCanvas();
    const TRect At = ClientMirrored(FDragImageRect);
    C->Draw(At.Left, At.Top, FDragImage.get());
    PaintDropMarker(C);
}

void TdaCustomDBGrid::PaintDropMarker(TCanvas* C) {
    // A negative FDragTarget means there is no drop place yet, so nothing is drawn.
    if (FDragTarget < 0) return;
    TCustomImageList* Arrows = daGridArrowGlyphs();
    const int W = Arrows->Width(), H = Arrows->Height();
    TGridDrawInfo D;
    CalcDrawInfo(D);
    // At the top of the title row, or of the member titles while a member is dragged.
    TRect Title;
    // The target rectangle covers the group band when a whole group is dragged, and only the
    // member's own title when a member is dragged.
    TitleCellRect(FDragTarget, 0, Title, !ClickedOnGroupChild);
    const int Top = ClickedOnGroupChild ? Title.Top : 0;
    // Laid out as the cells are: the arrow pointing on lies before the landing edge, the one
    // pointing back after it; mirrored, each takes the other's glyph.
    const bool Mirror = UseRightToLeftAlignment();
    auto Put = [&](int Left, bool PointsOn) {
        const TRect R = ClientMirrored(TRect(Left, Top, Left + W, Top + H));
        // PointsOn selects the right-pointing glyph, flipped when the layout is mirrored, so the
        // arrows still face the landing edge after ClientMirrored moves them.
        Arrows->Draw(C, R.Left, R.Top, PointsOn != Mirror ? daArrowRight : daArrowLeft);
    };
    const int IndicatorRight = FIndicatorOffset > 0 ? CellRect(0, 0).Right : 0;
    const TRect Target = CellRect(FDragTarget, 0);
    // Dropping to the left lands before the target's left edge. Dropping past the last fully
    // visible column, or onto an empty cell, puts a single arrow at the client's right end.
    // Otherwise the drop lands after the target's right edge.
    if (FDragTarget < FDragCol) {
        if (Target.IsEmpty()) return;
        // Never over the indicator: there the arrow pointing back marks the edge alone.
        if (Target.Left - W >= IndicatorRight) Put(Target.Left - W, true);
        Put(Target.Left, false);
    } else if (FDragTarget > D.Horz.LastFullVisibleCell || Target.IsEmpty()) {
        Put(ClientWidth() - W, true);
    } else {
        Put(Target.Right - W, true);
        Put(Target.Right, false);
    }
}

void TdaCustomDBGrid::PaintFooter() {
    TCanvas* C = GridCanvas();
    TRect F = GetFooterRect();
    const TRect Last = CellRect(ColCount() - 1, 0);
    // With a plain pad the footer stops one pixel past the last column instead of spanning the pad
    // area.
    if (FPadColumnStyle == pcsPlain && !Last.IsEmpty()) F.Right = std::min(F.Right, Last.Right + 1);
    C->Brush()->SetColor(FFooterColor);
    C->FillRect(F);
    if (!FHideAllLines) {
        VLine(F.Left, F.Top, F.Bottom, FLineColors->HighlightColor());
        // The outer dark frame is drawn for a plain pad, or for pcsPadHeader with a single border;
        // the bottom dark line is drawn in every case.
        if (FPadColumnStyle == pcsPlain ||
            (FPadColumnStyle == pcsPadHeader && BorderStyle() == Controls::bsSingle)) {
            HLine(F.Left, F.Right, F.Top, clBlack);
            VLine(F.Right - 1, F.Top, F.Bottom, clBlack);
            HLine(F.Left + 1, F.Right - 1, F.Top + 1, FLineColors->HighlightColor());
        }
        HLine(F.Left, F.Right, F.Bottom - 1, clBlack);
    }
    if (!FDataLink->Active()) return;
    for (int Cl = FIndicatorOffset; Cl < ColCount(); ++Cl) {
        if (Cl >= FixedCols() && Cl < LeftCol()) continue;
        const TRect Cell = CellRect(Cl, 0 < FTitleOffset ? 0 : TopRow());
        if (Cell.IsEmpty() || Cell.Width() <= 0) continue;
        TdaColumn* Column = ColumnOfDataCol(Cl - FIndicatorOffset);
        const String Text = Column->FooterValue();
        // Each footer cell is inset two pixels from the footer's top and bottom and reaches one
        // pixel past its column's right edge, over the column line.
        TRect R(Cell.Left, F.Top + 2, Cell.Right + 1, F.Bottom - 2);
        C->Brush()->SetColor(FFooterCellColor);
        C->Font()->Assign(Font());
        bool Default = true;
        TField* Field = FDataLink->Fields(Cl - FIndicatorOffset);
        // The handler may paint the cell and clear Default. An empty footer value also leaves the
        // cell undrawn, so only the footer's plain colour shows there.
        if (OnDrawFooterCell) OnDrawFooterCell(this, C, R, Field, Text, Default);
        if (!Default || Text.empty()) continue;
        C->FillRect(R);
        // A sunken look: shadow along the top and left, highlight along the bottom and right;
        // dgFooter3DCells deepens it with an inner black top and left.
        HLine(R.Left, R.Right, R.Top, clBtnShadow);
        VLine(R.Left, R.Top, R.Bottom, clBtnShadow);
        HLine(R.Left, R.Right, R.Bottom - 1, clBtnHighlight);
        VLine(R.Right - 1, R.Top, R.Bottom, clBtnHighlight);
        if (FOptions.Contains(dgFooter3DCells)) {
            HLine(R.Left + 1, R.Right - 1, R.Top + 1, clBlack);
            VLine(R.Left + 1, R.Top + 1, R.Bottom - 1, clBlack);
        }
        const TAlignment A = FieldAlignment(Field);
        // The text starts five pixels in and ends two pixels short of the column's width, but is
        // never narrower than zero: a column narrower than 7 gives an empty rectangle.
        TRect T(R.Left + 5, R.Top, R.Left + std::max(5, Cell.Width() - 2), R.Bottom);
        C->Brush()->SetStyle(bsClear);
        C->Font()->Assign(Font());
        DrawText(C, Text, T,
                 (A == taRightJustify ? DT_RIGHT
                  : A == taCenter     ? DT_CENTER
                                      : DT_LEFT) |
                     DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        C->Brush()->SetStyle(bsSolid);
    }
}

// ---- Cells ------------------------------------------------------------------------------------------

void TdaCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    // Reuses the paint's draw info when called during PaintFrame; otherwise computes its own, so
    // it can also be called outside a full paint.
    TGridDrawInfo Own;
    if (!FPaintCycle.DrawInfo) CalcDrawInfo(Own);
    const TGridDrawInfo& D = FPaintCycle.DrawInfo ? *FPaintCycle.DrawInfo : Own;
    // Rows more than one past the last fully visible row, and rows past the last record of an open
    // link with records, are not drawn.
    if (ARow > D.Vert.LastFullVisibleCell + 1) return;
    if (ARow >= FTitleOffset && FDataLink->Active() && FDataLink->RecordCount() > 0 &&
        ARow - FTitleOffset >= FDataLink->RecordCount() - FRowOffset)
        return;
    isDrawFocusRect = false;
    SkipLineDrawing = false;
    TCanvas* C = GridCanvas();
    TRect Rect = ARect;
    // The right edge is capped at twice the grid's width, keeping extremely wide columns within
    // bounds for text and fills.
    Rect.Right = std::min(Rect.Right, 2 * Width());
    C->Font()->Assign(AState.Contains(gdFixed) ? FTitleFont.get() : Font());
    // DrawCellInfo is reset for every cell, so defaults turned off by the handler or grouping for
    // one cell never carry over to the next.
    DrawCellInfo = TdaCustomDrawGridCellInfo();
    DrawCellInfo.Rect = Rect;
    DrawCellInfo.State = AState;
    DrawCellInfo.DataRow = ARow - FTitleOffset;
    DrawCellInfo.DataCol = ACol - FIndicatorOffset;
    DrawCellInfo.Field = FDataLink->Fields(DrawCellInfo.DataCol);
    // The program hears of every cell, those of a closed dataset too; only open data has
    // group lines to join.
    if ((!FGroupFieldName.empty() && FDataLink->Active()) || OnBeforeDrawCell) {
        auto Prepare = [&] {
            if (FDataLink->Active()) {
                String Text = DrawCellInfo.Field ? DrawCellInfo.Field->AsString() : String();
                PrepareGroupCellLines(Text, DrawCellInfo);
            }
            if (OnBeforeDrawCell) OnBeforeDrawCell(this, DrawCellInfo);
        };
        if (DrawCellInfo.DataRow >= 0 && DrawCellInfo.DataRow < FDataLink->RecordCount()) {
            TActiveRecordScope Scope(*FDataLink, DrawCellInfo.DataRow + FRowOffset);
            Prepare();
        } else {
            Prepare();
        }
        // Each column's bottom and top line choices are stored for data rows 0 to 255, allocating
        // all 256 bytes on first use. PaintGridLines reads them back through ColumnFlagsOf, and
        // later rows read as 0.
        if (DrawCellInfo.DataRow >= 0 && DrawCellInfo.DataRow < 256 && DrawCellInfo.DataCol >= 0 &&
            DrawCellInfo.DataCol < int(FColItems.size())) {
            auto& Flags = FColItems[size_t(DrawCellInfo.DataCol)]->ColumnFlags;
            if (Flags.empty()) Flags.assign(256, 0);
            Byte& B = Flags[size_t(DrawCellInfo.DataRow)];
            B = Byte((DrawCellInfo.DefaultDrawHorzBottomLine ? 0 : 1) |
                     (DrawCellInfo.DefaultDrawHorzTopLine ? 0 : 2));
        }
    }
    // The default brush: title colour for fixed cells, grid colour for others, before any drawing
    // routine changes it.
    C->Brush()->SetColor(AState.Contains(gdFixed) ? FTitleColor : Color());
    // A column with its own control type (check box, bitmap, image index, custom control) draws
    // the whole cell there; a false result falls through to the plain paths below.
    if (ARow >= FTitleOffset && ACol >= FIndicatorOffset && FDataLink->Active() && DrawCellInfo.Field &&
        DrawControlCell(ACol, ARow, Rect, AState)) {
        DoAfterDrawCell(DrawCellInfo);
        return;
    }
    if (ARow < FTitleOffset && ACol >= FIndicatorOffset) {
        DrawTitleCell(ACol, ARow, Rect, AState);
    } else if (ARow < FTitleOffset) {
        C->Brush()->SetColor(FTitleColor);
        ChangedBrushColor = false;
        DrawTitleBackground(Rect, ACol, false);
    } else if (ACol < FIndicatorOffset) {
        DrawIndicatorCell(ARow, Rect);
    } else {
        DrawDataCell(ACol, ARow, Rect, AState);
    }
    DoAfterDrawCell(DrawCellInfo);
}

// Draws the title glyph centred vertically (Pressed shifts it one pixel right and down) and
// narrows TextRect to keep the text clear of it. Returns true for a centred glyph, which hides the
// text. Example: a 16-pixel list, Rect 100..180 and right alignment with margin 1 give X 163 and
// TextRect.Right 163.
bool TdaCustomDBGrid::DrawTitleGlyph(const TdaTitleImageAttributes& Image, const TRect& Rect, int Pressed,
                                     TRect& TextRect) {
    TCustomImageList* L = Image.ImageIndex >= 0 ? EffectiveTitleImageList() : nullptr;
    if (!L || Image.ImageIndex >= L->Count()) return false;
    const int Y = Rect.Top + (Rect.Height() - L->Height()) / 2 + Pressed;
    int X;
    bool TextHidden = false;
    switch (Image.Alignment) {
    case taLeftJustify:
        X = Rect.Left + Image.Margin;
        TextRect.Left = X + L->Width();
        break;
    case taCenter:
        X = Rect.Left + (Rect.Width() - L->Width()) / 2;
        TextHidden = true;
        break;
    default:
        X = Rect.Right - L->Width() - Image.Margin;
        TextRect.Right = X;
        break;
    }
    L->Draw(GridCanvas(), X + Pressed, Y, Image.ImageIndex);
    return TextHidden;
}

void TdaCustomDBGrid::DrawTitleCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* C = GridCanvas();
    const int DataCol = ACol - FIndicatorOffset;
    TField* Field = FDataLink->Fields(DataCol);
    // A column without a field while TFields are in use gets only the title background.
    if (!Field && FUseTFields) {
        C->Brush()->SetColor(FTitleColor);
        ChangedBrushColor = false;
        DrawTitleBackground(ARect, ACol, false);
        return;
    }
    String Name = Field ? Field->FieldName() : FieldName(ACol);
    String Text = Field ? Field->DisplayLabel() : String();
    if (!FUseTFields) {
        String T;
        // When TFields are not used, the title text may come from the selected-fields entry for
        // this name; otherwise it is empty.
        if (daReadSelectedEntry(FSelected.get(), Name, 2, T)) Text = T;
    }
    TdaColumn* Column = ColumnOfDataCol(DataCol);
    const String Group = Column->GroupName();
    TRect Rect = ARect;
    // The search row takes its height off the bottom, and the title is laid out above it.
    if (FShowSearchRow) Rect.Bottom -= SearchRowHeight();
    // The group band across the run of columns of one group, then the column's own title below.
    if (!Group.empty()) {
        TRect Band;
        int E, S;
        // The band spans its whole group: scrolled partly out of view, it slides under the fixed
        // columns and is cut at their edge, its name staying centred over the whole group.
        GroupNameCellRect(ACol, ARow, Band, false, E, S);
        // FixedEdge is where scrolled columns begin; a band of a scrolled column that starts left
        // of it is clipped there, so it does not cover the fixed columns.
        const int FixedEdge = ACol >= FixedCols() ? CellRect(LeftCol(), 0).Left : 0;
        // The dragged image shows the whole band.
        const bool Clipped = Band.Left < FixedEdge && !FDrawingDragImage;
        if (Clipped) C->IntersectClipRect(TRect(FixedEdge, Band.Top, Band.Right, Band.Bottom));
        TScopeExit Unclip([&] {
            if (Clipped) C->SelectClipRect(nullptr);
        });
        TAlignment A = taCenter;
        C->Brush()->SetColor(FTitleColor);
        // The band's name is passed to the title attributes handler as the field name, so a
        // handler can colour bands and titles apart.
        DoCalcTitleAttributes(Group, C->Font(), A, C->Brush());
        if (DrawCellInfo.DefaultDrawBackground) DrawTitleBackground(Band, ACol, true);
        // The band may carry a glyph of the program's choosing; the sort and filter glyph stays
        // on the column's own title, as the band stands for several columns.
        TdaTitleImageAttributes BandImage;
        BandImage.IsGroupHeader = true;
        if (Field) DoCalcTitleImage(Field, BandImage);
        TRect BandText = Band;
        const bool BandTextHidden = DrawTitleGlyph(BandImage, Band, 0, BandText);
        bool Default = true;
        DoDrawGroupHeaderCell(C, Group, Default, Band);
        // The band's text is not written while the drag image of a dragged member is drawn, since
        // only the member's own title is dragged then.
        if (Default && !BandTextHidden && !(FDrawingDragImage && ClickedOnGroupChild)) {
            const int Top = std::max(0, (Band.Height() - C->TextHeight(u"W")) / 2);
            WriteCellText(C, BandText, 16 | 2, taCenter, Group, Top, 2);
        }
        // The band's attributes handler may have changed the font, so the title font is restored
        // before the column's own title.
        C->Font()->Assign(FTitleFont.get());
        // The column's own title takes the lower half of the cell, below the band.
        Rect.Top += Rect.Height() / 2;
    }
    TAlignment Alignment = FTitleAlignment;
    C->Brush()->SetColor(FTitleColor);
    DoCalcTitleAttributes(Name, C->Font(), Alignment, C->Brush());
    if (DrawCellInfo.DefaultDrawBackground) DrawTitleBackground(Rect, ACol, false);
    // The title glyph: the sort and filter state while the title menu may drop down, or what
    // OnCalcTitleImage chooses; the text keeps clear of it.
    const int P = FTitleClickColumn == ACol && !TitleClickGroupTitle && FTitleButtons ? 1 : 0;
    TdaTitleImageAttributes Image;
    TRect TextRect = Rect;
    if (Field) {
        if (FTitleMenuAttributes->TitleMenuEnabled() && TitleDropDownAllowed(Field)) {
            Image.ImageIndex = TitleSortFilterGlyph(Field);
            Image.Margin = 1;
        }
        DoCalcTitleImage(Field, Image);
    }
    const bool TextHidden = DrawTitleGlyph(Image, Rect, P, TextRect);
    bool Default = true;
    DoDrawTitleCell(C, Field, Default, Rect);
    if (Default && !TextHidden) {
        // Each '~' in the text starts a new line unless the title is limited to one line; the
        // block of lines is centred vertically. Example: height 40, text height 13 and two lines
        // give a top of 20 - 13 = 7, plus P.
        const int Lines = FTitleLines != 1 ? int(std::count(Text.begin(), Text.end(), u'~')) + 1 : 1;
        const int TextH = C->TextHeight(u"W");
        const int Top = int(std::lround(Rect.Height() / 2.0 - TextH * Lines / 2.0)) + P;
        const String Shown = StringReplace(Text, u"~", u"\n", {rfReplaceAll});
        // Bits 16 | 2: the background is already painted, and a cut-off text ends in an ellipsis.
        // Bit 1 allows & prefixes only when TFields are not used.
        WriteCellText(C, TextRect, 16 | 2 | (FUseTFields ? 0 : 1), Alignment, Shown, std::max(Top, 0), P + 2);
    }
    if (FShowSearchRow) {
        TRect S;
        SearchCellRect(ACol, ARow, S);
        // PaintingSearchCell marks the search cell's painting until the guard clears it on leaving
        // the block.
        PaintingSearchCell = true;
        TScopeExit Done([&] { PaintingSearchCell = false; });
        C->Brush()->SetColor(Color());
        C->FillRect(S);
        WriteCellText(C, S, 16, taLeftJustify, Column->SearchValue(), 1, 2);
    }
    (void)AState;
}

void TdaCustomDBGrid::DrawIndicatorCell(int ARow, const TRect& ARect) {
    TCanvas* C = GridCanvas();
    C->Brush()->SetColor(FTitleColor);
    // Over the lines around it, which are drawn afterwards.
    TRect Back(ARect.Left - 1, ARect.Top - 1, ARect.Right,
               ARect.Bottom + (FOptions.Contains(dgHideBottomDataLine) ? 0 : 1));
    if (TitlesThemed()) {
        const HTHEME Theme = OpenThemeData(HandleAllocated() ? WindowHandle() : 0, u"HEADER");
        DrawThemeBackground(Theme, C, HP_HEADERITEM, HIS_NORMAL, Back);
        CloseThemeData(Theme);
    } else {
        FillWithFixedBitmap(Back, -1, FTitleColor);
    }
    if (!FDataLink->Active()) return;
    const int DataRow = ARow - FTitleOffset;
    const bool Active = DataRow == FDataLink->ActiveRecord();
    const TDataSetState State = FDataLink->DataSet()->State();
    // Glyph 0 is the current row, 1 editing, 2 inserting, 3 another selected row, and 4 the
    // current row while it is also selected under dgMultiSelect.
    int Glyph = -1;
    if (Active && State == dsEdit)
        Glyph = 1;
    else if (Active && State == dsInsert)
        Glyph = 2;
    else if (Active)
        Glyph = FOptions.Contains(dgMultiSelect) && IsBufferRecordSelected(DataRow) ? 4 : 0;
    else if (FOptions.Contains(dgMultiSelect) && IsBufferRecordSelected(DataRow))
        Glyph = 3;
    // FSelRow records the grid row of the link's active record, as the indicator finds it.
    if (Active) FSelRow = ARow;
    if (Glyph < 0) return;
    // The glyph centres horizontally, one pixel right of the middle, and vertically within the
    // default row height, so taller rows keep it near their top.
    const int CX = ARect.Left + ARect.Width() / 2 + 1, CY = ARect.Top + DefaultRowHeight() / 2;
    C->Brush()->SetColor(FIndicatorIconColor);
    C->Pen()->SetColor(FIndicatorIconColor);
    switch (Glyph) {
    case 0: // current row: an arrow pointing right
    case 4:
        C->Polygon({TPoint{CX - 2, CY - 4}, TPoint{CX + 2, CY}, TPoint{CX - 2, CY + 4}});
        if (Glyph == 4) C->FillRect(TRect(CX - 5, CY - 1, CX - 3, CY + 2));
        break;
    case 1: // editing: an I-beam
        C->FillRect(TRect(CX - 3, CY - 5, CX + 2, CY - 4));
        C->FillRect(TRect(CX - 1, CY - 4, CX, CY + 4));
        C->FillRect(TRect(CX - 3, CY + 4, CX + 2, CY + 5));
        break;
    case 2: // inserting: a star
        C->FillRect(TRect(CX - 4, CY, CX + 3, CY + 1));
        C->FillRect(TRect(CX - 1, CY - 3, CX, CY + 4));
        C->FillRect(TRect(CX - 3, CY - 2, CX - 2, CY - 1));
        C->FillRect(TRect(CX + 1, CY - 2, CX + 2, CY - 1));
        C->FillRect(TRect(CX - 3, CY + 2, CX - 2, CY + 3));
        C->FillRect(TRect(CX + 1, CY + 2, CX + 2, CY + 3));
        break;
    case 3: // another selected row: a dot
        C->FillRect(TRect(CX - 2, CY - 2, CX + 2, CY + 2));
        break;
    default:
        break;
    }
}

void TdaCustomDBGrid::DrawDataCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* C = GridCanvas();
    // Rows past the records, or a closed link, get a plain fill in the grid colour.
    if (!FDataLink->Active() || ARow - FTitleOffset >= FDataLink->RecordCount()) {
        C->Brush()->SetColor(Color());
        C->FillRect(ARect);
        return;
    }
    const int DataRow = ARow - FTitleOffset, DataCol = ACol - FIndicatorOffset;
    // The row's record is made the link's active one while the cell is drawn; FCalcCellRow and
    // FCalcCellCol tell handlers which cell is being computed.
    TActiveRecordScope Scope(*FDataLink, DataRow + FRowOffset);
    FCalcCellRow = DataRow;
    FCalcCellCol = DataCol;
    TField* Field = FDataLink->Fields(DataCol);
    FieldMappedText = false;
    String Text = GetFieldValueWide(DataCol);
    const bool Highlighted = IsCellHighlighted(DataCol, DataRow, AState, Text);
    // A URL link column shows only the display part of the text, underlined: red for the link
    // under the mouse, blue for the others.
    if (ACol < int(FCacheColInfo.size()) && FCacheColInfo[size_t(ACol)].ControlType == u"URL-Link") {
        String Display, URL;
        GetURLLink(Text, Display, URL);
        Text = Display;
        const bool Hot = URLLinkActiveCol == ACol && URLLinkActiveRow == ARow;
        C->Font()->SetColor(Hot ? clRed : clBlue);
        {
            TFontStyles St = C->Font()->Style();
            St.Include(fsUnderline);
            C->Font()->SetStyle(St);
        }
    }
    // The current cell with its editor shown is left to the editor.
    const bool LeftToEditor = ACol == Col() && ARow == Row() && InplaceEditor() && InplaceEditor()->Shown();
    C->Brush()->SetColor(CellBackColor(ACol));
    if (Highlighted) {
        // The current cell itself gets the system highlight, while the rest of a highlighted row,
        // or every cell under row select, gets the active record colour when one is set.
        C->Brush()->SetColor(ACol == Col() && ARow == Row() && !FOptions.Contains(dgRowSelect)
                                 ? clHighlight
                                 : GetHighlightColor());
        C->Font()->SetColor(clHighlightText);
    }
    DoCalcCellColorsDetect(Field, AState, C->Brush(), C->Font(), Highlighted);
    // A mapped display text (a combo's word for a stored code) reads from the left, whatever
    // the stored field's own alignment.
    const TAlignment Alignment = FieldMappedText ? taLeftJustify : FieldAlignment(Field);
    // Plain cells show the alternating colour or the background picture; highlighted cells and
    // cells whose colour a handler changed keep their own brush.
    // Round the editor, which may be smaller than the cell, the row's own background shows.
    if (LeftToEditor) PaintActiveRowBackground(C, ARect);
    if (DrawCellInfo.DefaultDrawBackground && !LeftToEditor) {
        // Highlighted cells, and cells coloured by a handler, fill with their own brush; plain
        // cells get the alternating colour or the picture of their region, data or fixed.
        if (!Highlighted && !ChangedBrushColor && ACol >= FixedCols())
            FillWithBlendBitmap(ARect, DataRow, clNone);
        else if (!Highlighted && !ChangedBrushColor)
            FillWithFixedBitmap(ARect, DataRow, clNone);
        else
            C->FillRect(ARect);
    }
    if (FDefaultDrawing && !LeftToEditor && DrawCellInfo.DefaultDrawContents) {
        int Flags = 16;
        // An ellipsis only where one line is all the cell holds: a taller cell wraps instead.
        if (FOptions.Contains(dgTrailingEllipsis) && daTextFillsRect(C, ARect, DT_NOPREFIX)) Flags |= 2;
        if (FOptions.Contains(dgWordWrap)) Flags |= 4;
        // The text sits two pixels down with row lines and one without.
        WriteCellText(C, ARect, Flags, Alignment, Text, FOptions.Contains(dgRowLines) ? 2 : 1, 2);
    }
    // An exception from the cell drawing handler is swallowed, so one failing cell does not stop
    // the frame; the row lines are still drawn.
    try {
        DoDrawDataCell(ARect, Field, AState);
    } catch (const Exception&) {
    }
    DrawCellRowLines(ACol, ARow, ARect);
}

bool TdaCustomDBGrid::DrawControlCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    if (ACol >= int(FCacheColInfo.size())) return false;
    const TdaCacheColInfoItem& Info = FCacheColInfo[size_t(ACol)];
    // An empty control type means a plain cell, and false sends it to the default text path.
    if (Info.ControlType.empty()) return false; // a plain cell, the most of them
    if ((Info.ControlType == u"CustomEdit" || Info.ControlType == u"RichEdit") && Info.CustomControl) {
        // Only controls that show every row draw their picture; the others leave the text.
        TWinControl* Control = Info.CustomControl;
        const String& Class = Control->ClassName();
        // Only controls marked AlwaysPaints and the named classes draw a picture in every row; any
        // other control leaves the cell to the plain text path.
        if (!Info.AlwaysPaints && Class != u"TdaExpandButton" && Class != u"TdaRadioGroup" &&
            Class != u"TdaCheckbox" && Class != u"TdaMonthCalendar")
            return false;
        if (ARow - FTitleOffset >= FDataLink->RecordCount()) return false;
        TActiveRecordScope Scope(*FDataLink, ARow - FTitleOffset + FRowOffset);
        // The picture is painted except on the current cell while its control is visible there,
        // since the control shows itself in that cell.
        if (DrawCellInfo.DefaultDrawContents && (!Control->Visible() || ACol != Col() || ARow != Row()))
            PaintCustomControlImage(Control, ACol, ARect, FDataLink->Fields(ACol - FIndicatorOffset), AState);
        DrawCellRowLines(ACol, ARow, ARect);
        return true;
    }
    if (Info.ControlType == u"Bitmap" || Info.ControlType == u"ImageIndex") {
        if (ARow - FTitleOffset >= FDataLink->RecordCount()) return false;
        return Info.ControlType == u"Bitmap"
                   ? DrawBitmapCell(ACol, ARow, ARect, AState, Info.ControlData)
                   : DrawImageIndexCell(ACol, ARow, ARect, AState, Info.ControlData);
    }
    if (Info.ControlType != u"CheckBox") return false;
    if (ARow - FTitleOffset >= FDataLink->RecordCount()) return false;
    TCanvas* C = GridCanvas();
    const int DataRow = ARow - FTitleOffset, DataCol = ACol - FIndicatorOffset;
    TActiveRecordScope Scope(*FDataLink, DataRow + FRowOffset);
    TField* Field = FDataLink->Fields(DataCol);
    // ControlData holds the values separated by ';', with the checked value first and the
    // unchecked one second. Example: "Y;N" gives On "Y".
    const std::vector<String> Params =
        daSplitTabs(StringReplace(Info.ControlData, u";", u"\t", {rfReplaceAll}));
    const String On = Params.size() > 0 ? Params[0] : String();
    // A calculated field named "selected" shows the record's selection instead of stored data: On
    // when selected, otherwise the second parameter or empty.
    const bool Selected = Field->Calculated() && SameText(Field->FieldName(), u"selected");
    const String Text = Selected ? (IsSelected() ? On : (Params.size() > 1 ? Params[1] : String()))
                                 : GetFieldValueWide(DataCol);
    FCalcCellRow = DataRow;
    FCalcCellCol = DataCol;
    const bool Highlighted = IsCellHighlighted(DataCol, DataRow, AState, Text);
    C->Brush()->SetColor(CellBackColor(ACol));
    if (Highlighted) {
        C->Brush()->SetColor(ACol == Col() && ARow == Row() && !FOptions.Contains(dgRowSelect)
                                 ? clHighlight
                                 : GetHighlightColor());
        C->Font()->SetColor(clHighlightText);
    }
    DoCalcCellColorsDetect(Field, AState, C->Brush(), C->Font(), Highlighted);
    // Like text cells: the alternating colour or the background picture, unless highlighted or
    // coloured by a handler.
    if (DrawCellInfo.DefaultDrawBackground) {
        if (Highlighted || ChangedBrushColor) {
            C->FillRect(ARect);
        } else if (ACol < FixedCols()) {
            // A fixed-column check box cell fills one pixel further left, and one pixel higher
            // when fixed row lines are disabled but row lines are on, so no line gap of another
            // colour shows.
            TRect R = ARect;
            --R.Left;
            if (FOptions.Contains(dgRowLinesDisableFixed) && FOptions.Contains(dgRowLines)) --R.Top;
            FillWithFixedBitmap(R, DataRow, FTitleColor);
        } else {
            FillWithBlendBitmap(ARect, DataRow, clNone);
        }
    }
    if (DrawCellInfo.DefaultDrawContents) {
        bool Checked;
        // A Boolean field is checked when it is true and not null; an On value of "false" (in any
        // case) inverts the result. Other fields compare their text to On, ignoring case.
        if (Field->DataType() == ftBoolean && !Selected) {
            Checked = !Field->IsNull() && Field->AsBoolean();
            if (SameText(On, u"false")) Checked = !Checked;
        } else {
            Checked = daSameText(Text, On);
        }
        // The 10 by 10 box is centred in the cell. Example: ARect (100,20)-(140,40) gives L = 230
        // / 2 = 115 and T = 50 / 2 = 25.
        const int L = (ARect.Left + ARect.Right - 10) / 2, T = (ARect.Top + ARect.Bottom - 10) / 2;
        DrawCheckBox(TRect(L, T, L + 10, T + 10), ACol, Checked, ARow);
    }
    DrawCellRowLines(ACol, ARow, ARect);
    return true;
}

void TdaCustomDBGrid::PaintCustomControlImage(TWinControl* Control, int ACol, const TRect& ARect,
                                              TField* Field, TGridDrawState AState) {
    TCanvas* C = GridCanvas();
    int W = ARect.Width(), H = ARect.Height();
    // A column with sizing disabled keeps its control at least its own size, so a smaller cell
    // cannot shrink it.
    if (TdaColumn* Column = ColumnOfDataCol(ACol - FIndicatorOffset); Column && Column->DisableSizing) {
        W = std::max(W, Control->Width());
        H = std::max(H, Control->Height());
    }
    if (Control->Width() != W || Control->Height() != H)
        Control->SetBounds(Control->Left(), Control->Top(), W, H);
    // The row comes from the link's active record, which the caller has moved to this cell's row.
    const int DataCol = ACol - FIndicatorOffset, DataRow = FDataLink->ActiveRecord() - FRowOffset;
    FCalcCellRow = DataRow;
    FCalcCellCol = DataCol;
    const bool Highlighted = IsCellHighlighted(DataCol, DataRow, AState, String());
    C->Brush()->SetColor(CellBackColor(ACol));
    if (Highlighted) {
        C->Brush()->SetColor(GetHighlightColor());
        C->Font()->SetColor(clHighlightText);
    }
    DoCalcCellColorsDetect(Field, AState, C->Brush(), C->Font(), Highlighted);
    // If the cell drawing handler throws, the control's picture is left out for this cell.
    try {
        DoDrawDataCell(ARect, Field, AState);
    } catch (const Exception&) {
        return;
    }
    // A colour chosen by a handler is filled before the control's picture goes over it.
    if (ChangedBrushColor) C->FillRect(ARect);
    // The control paints the row's record (the active one now), and afterwards its own again.
    const int Inset = daHasBorder(Control) ? 1 : 0;
    daPaintControlCopy(Control, C, ARect.Left + Inset, ARect.Top + Inset);
}

void TdaCustomDBGrid::DrawCellRowLines(int ACol, int ARow, const TRect& ARect) {
    // Row lines are skipped while SkipLineDrawing is set, with all lines hidden, on title rows, or
    // without dgRowLines.
    if (SkipLineDrawing || FHideAllLines) return;
    if (ARow < FTitleOffset || !FOptions.Contains(dgRowLines)) return;
    const TColor Brush = GridCanvas()->Brush()->Color();
    // Under glsDynamic the cell's own brush decides: a white cell gets a single line. The first
    // data row caches the answer per column for the lines PaintGridLines draws later.
    const bool White = (FLineStyle == glsDynamic && IsWhite(Brush)) || IsWhiteGrid();
    if (ARow == FTitleOffset && ACol < int(FCacheColInfo.size()))
        FCacheColInfo[size_t(ACol)].IsWhiteBackground = White;
    const bool Single = FLineStyle == glsSingle || (FLineStyle == glsDynamic && White);
    if (Single) {
        if (DrawCellInfo.DefaultDrawHorzBottomLine)
            HLine(ARect.Left, ARect.Right + 1, ARect.Bottom, FLineColors->DataColor());
    } else {
        if (DrawCellInfo.DefaultDrawHorzBottomLine)
            HLine(ARect.Left, ARect.Right + 1, ARect.Bottom, FLineColors->ShadowColor());
        // The highlight top line is left out on the selected current row, so it does not cut into
        // the selection.
        if (DrawCellInfo.DefaultDrawHorzTopLine &&
            !(ARow == Row() && DrawCellInfo.State.Contains(gdSelected)))
            HLine(ARect.Left, ARect.Right, ARect.Top, FLineColors->HighlightColor());
    }
}
