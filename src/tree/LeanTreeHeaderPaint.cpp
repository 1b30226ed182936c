// Painting the header strip: each column's cell laid out (header glyph, caption, sort glyph,
// inside its margins) and drawn with the classic edges or the theme's header items, or handed
// to the owner-draw events.

#include "platform/base/ScopeGuard.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>

namespace {

// The caption's alignment as shown: a caption read from the right is mirrored.
TAlignment CaptionAlignmentShown(const TLeanTreeColumn* Column) {
    const TAlignment A = Column->EffectiveCaptionAlignment();
    return Column->UseRightToLeftReading() ? Mirrored(A) : A;
}

// The theme that draws the header's items: none unless the tree follows the theme and the
// theme has header items. The caller closes it.
HTHEME OpenHeaderTheme(TBaseLeanTree* Tree) {
    if (!Tree || !Tree->TreeStates().Contains(tsUseThemes)) return 0;
    return OpenThemeData(Tree->HandleAllocated() ? Tree->Handle() : 0, u"HEADER");
}

} // namespace

// Paints the header strip by splitting it into a fixed part and a scrolled part. Each part goes to
// the column painter as a rectangle in the columns' own coordinates, together with the canvas
// point where that rectangle's left edge lands. Right to left there is one call for the whole
// width and no fixed split.
void TLTHeader::PaintHeader(TCanvas* Canvas, const TRect& R, int HOffset) {
    // An empty strip paints nothing at all, not even the background.
    if (R.IsEmpty()) return;
    const int Fixed = Columns()->GetVisibleFixedWidth();
    const int Height = R.Height();
    // Each column lies over its cells: the strip spans the vertical scroll bar's column too,
    // which is left of the client area when the bar is on the left; and right to left, narrow
    // columns end at the window's right edge. Shifted so, nothing scrolls.
    const int RightToLeft = FOwner ? FOwner->RightToLeftOffset() : 0;
    const int Shift = FOwner ? FOwner->NonClientMargins().Left - FOwner->HeaderRect().Left + RightToLeft : 0;
    if (RightToLeft > 0) {
        Columns()->PaintHeader(Canvas, TRect{0, 0, R.Width(), Height}, TPoint{R.Left, R.Top}, Shift);
        return;
    }
    // Fixed columns first, where they always are; then the scrolled ones beside them.
    const int Start = Fixed > 0 ? std::min(R.Width(), Fixed + Shift) : 0;
    if (Fixed > 0) Columns()->PaintHeader(Canvas, TRect{0, 0, Start, Height}, TPoint{R.Left, R.Top}, Shift);
    Columns()->PaintHeader(Canvas, TRect{Start + HOffset, 0, R.Width() + HOffset, Height},
                           TPoint{R.Left + Start, R.Top}, Shift);
}

// R is given in the columns' coordinates and Target is where R.Left lands on Canvas. The
// background is filled first. Then each visible column is painted, starting from the one under
// R.Left, each clipped to the area.
void TLeanTreeColumns::PaintHeader(TCanvas* Canvas, TRect R, TPoint Target, int RTLOffset) {
    if (R.IsEmpty() || !FHeader) return;
    Canvas->Font()->Assign(FHeader->Font());
    // The background of the strip, also right of the last column: the owner may draw it, asked
    // once for the whole strip (no column).
    TBaseLeanTree* Tree = FHeader->Treeview();
    const TRect Strip{Target.X, Target.Y, Target.X + R.Width(), Target.Y + FHeader->Height()};
    // The advanced owner draw is used only with hoOwnerDraw set and both events assigned; only
    // then is the owner asked which elements it takes.
    const bool Advanced = FHeader->Options().Contains(hoOwnerDraw) && Tree && Tree->OnAdvancedHeaderDraw &&
                          Tree->OnHeaderDrawQueryElements;
    THeaderPaintInfo Whole;
    Whole.TargetCanvas = Canvas;
    Whole.PaintRectangle = Strip;
    THeaderPaintElements Elements;
    if (Advanced) Tree->DoHeaderDrawQueryElements(Whole, Elements);
    // No theme is opened when the owner takes the background. The scope guard closes it on every
    // return path, including the early returns further down.
    const HTHEME Theme = Elements.Contains(hpeBackground) ? 0 : OpenHeaderTheme(Tree);
    TScopeExit CloseTheme([&] {
        if (Theme) CloseThemeData(Theme);
    });
    if (Elements.Contains(hpeBackground)) {
        Tree->DoAdvancedHeaderDraw(Whole, {hpeBackground});
    } else if (!Theme || !DrawThemeBackground(Theme, Canvas, HP_HEADERITEM, HIS_NORMAL, Strip)) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(FHeader->Background());
        Canvas->FillRect(Strip);
    }
    // The columns lie RTLOffset right of where R puts them: the area shows their strip from
    // that far left, and an area that starts left of the first column starts it further in.
    const int AreaLeft = Target.X, AreaRight = Target.X + R.Width();
    // For example, if R.Left is -20 after the shift, Target.X moves 20 right and R.Left becomes 0.
    // Painting then starts 20 pixels further into the area.
    OffsetRect(R, -RTLOffset, 0);
    if (R.Left < 0) {
        Target.X -= R.Left;
        R.Left = 0;
    }
    // Past the last column or below the header only the background already filled shows.
    R.Right = std::min(R.Right, TotalWidth());
    R.Bottom = std::min(R.Bottom, FHeader->Height());
    if (R.IsEmpty()) return;
    int FirstLeft = 0, FirstRight = 0;
    const TColumnIndex First = ColumnAndEdgesFrom(TPoint{R.Left, 0}, 0, FirstLeft, FirstRight);
    // A negative index means no column lies under R.Left, so no cell is painted.
    if (First < 0) return;
    // In a bevelled tree an auto-sized header's last column runs into the bevel: it has no
    // right border of its own, unless thick buttons draw every border.
    TBaseLeanTree* T = FHeader->Treeview();
    const bool LastBorderless = FHeader->Style() != hsThickButtons &&
                                FHeader->Options().Contains(hoAutoResize) && T && T->BevelKind() != bkNone;
    // Visible columns are walked in display order until there are none left or one starts past the
    // area's right edge.
    for (TColumnIndex Index = First; Index >= 0; Index = GetNextVisibleColumn(Index)) {
        TLeanTreeColumn* C = Items(Index);
        // This is the column's canvas x. For example, FLeft 150, R.Left 100 and Target.X 10 give
        // 60.
        const int Left = Target.X + C->FLeft - R.Left;
        if (Left >= AreaRight) break;
        const TRect Cell{Left, Target.Y, Left + C->Width(), Target.Y + FHeader->Height()};
        // The clip is the cell's overlap with the area, so a column cut by the area's edge does
        // not spill over it. The clip is cleared after each cell.
        TRect Clip{std::max(Cell.Left, AreaLeft), Cell.Top, std::min(Cell.Right, AreaRight), Cell.Bottom};
        Canvas->SelectClipRect(&Clip);
        // The borderless case applies only to the column whose index is Count() - 1.
        PaintColumnHeader(Canvas, C, Cell, LastBorderless && Index == Count() - 1);
        Canvas->SelectClipRect(nullptr);
    }
}

// Builds the paint info for one cell. A classic owner-draw column is handed over whole. Otherwise
// this draws the background and edge, lays out the content, then draws the glyph, caption, sort
// glyph and drop mark, skipping each element the advanced owner draw claimed. At the end the owner
// gets one call for the elements it claimed.
void TLeanTreeColumns::PaintColumnHeader(TCanvas* Canvas, TLeanTreeColumn* Column, const TRect& R,
                                         bool NoRightBorder) {
    TBaseLeanTree* T = FHeader->Treeview();
    const TLTHeaderOptions HO = FHeader->Options();
    const TLTColumnOptions CO = Column->Options();
    const TColumnIndex Index = Column->Index();
    THeaderPaintInfo PI;
    PI.TargetCanvas = Canvas;
    PI.Column = Column;
    PI.PaintRectangle = R;
    // Hover counts only with hot tracking and an enabled column. While a check box is hit, the
    // cell is not shown pressed.
    PI.IsHoverIndex = Index == FHoverIndex && HO.Contains(hoHotTrack) && CO.Contains(coEnabled);
    PI.IsDownIndex = Index == FDownIndex && !FCheckBoxHit;
    PI.IsEnabled = CO.Contains(coEnabled) && (!T || T->Enabled());
    // A glyph shows for an image index with an image list, or for a check-box column, which takes
    // its image from the tree's check images.
    PI.ShowHeaderGlyph =
        HO.Contains(hoShowImages) && ((FHeader->Images() && Column->ImageIndex() > -1) || Column->CheckBox());
    PI.ShowSortGlyph = Index == FHeader->SortColumn() && HO.Contains(hoShowSortGlyphs);
    PI.ShowRightBorder = !NoRightBorder;
    // A drop mark shows only on the drop target, and only when that is not the column being
    // dragged. FDropBefore picks its side.
    if (CO.Contains(coShowDropMark) && Index == FDropTarget && Index != FDragIndex)
        PI.DropMark = FDropBefore ? dmmLeft : dmmRight;

    const bool OwnerDraw = HO.Contains(hoOwnerDraw) && T;
    const bool Advanced = OwnerDraw && T->OnAdvancedHeaderDraw && T->OnHeaderDrawQueryElements;
    // The classic event is used only when the advanced pair is not available and the column's
    // style is vsOwnerDraw. The event then paints the whole cell.
    if (OwnerDraw && !Advanced && T->OnHeaderDraw && Column->Style() == vsOwnerDraw) {
        T->DoHeaderDraw(Canvas, Column, R, PI.IsHoverIndex, PI.IsDownIndex, PI.DropMark);
        return;
    }
    THeaderPaintElements Elements;
    if (Advanced) T->DoHeaderDrawQueryElements(PI, Elements);

    // The cell's edge by the header's style.
    Cardinal RaisedEdge = 5, RaisedFlags = 0x380B, PressedEdge = 5, PressedFlags = 0x780F, HotEdge = 4,
             HotFlags = 0x280B;
    // The defaults serve hsThickButtons and the switch overrides them for the other two styles.
    // The hot edge is used only for plates.
    switch (FHeader->Style()) {
    case hsThickButtons:
        break;
    case hsFlatButtons:
        RaisedEdge = 4;
        RaisedFlags = 0x280B;
        PressedEdge = 2;
        PressedFlags = 0x280F;
        break;
    case hsPlates:
        RaisedEdge = 4;
        RaisedFlags = 0x380F;
        PressedEdge = 2;
        PressedFlags = 0x280F;
        break;
    }
    const HTHEME Theme = OpenHeaderTheme(T);
    TScopeExit CloseTheme([&] {
        if (Theme) CloseThemeData(Theme);
    });
    // Pressed wins over hot, and hot wins over normal.
    const int ThemeState = PI.IsDownIndex ? HIS_PRESSED : PI.IsHoverIndex ? HIS_HOT : HIS_NORMAL;
    if (Advanced && Elements.Contains(hpeBackground)) {
        T->DoAdvancedHeaderDraw(PI, {hpeBackground});
    } else if (!Theme || !DrawThemeBackground(Theme, Canvas, HP_HEADERITEM, ThemeState, R)) {
        Canvas->Brush()->SetColor(FHeader->Background());
        Canvas->FillRect(R);
        TRect Edge = R;
        Cardinal E = RaisedEdge, F = RaisedFlags;
        if (PI.IsDownIndex) {
            E = PressedEdge;
            F = PressedFlags;
        } else if (FHeader->Style() == hsPlates && PI.IsHoverIndex && CO.Contains(coAllowClick)) {
            E = HotEdge;
            F = HotFlags;
        }
        // The right border follows ShowRightBorder whatever the style's flags say. BF_MIDDLE is
        // cleared because the face is already filled just above.
        if (PI.ShowRightBorder)
            F |= BF_RIGHT;
        else
            F &= ~BF_RIGHT;
        F &= ~BF_MIDDLE;
        DrawEdge(Canvas, Edge, E, F);
    }

    TRect Client = R;
    // The content sits 2 pixels inside each side of the cell.
    InflateRect(Client, -2, -2);
    const TAlignment Align = CaptionAlignmentShown(Column);
    Cardinal DrawFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    // Alignment comes from the shown, possibly mirrored, alignment, so a right-to-left caption
    // aligned left draws on the right.
    DrawFormat |= Align == taLeftJustify ? DT_LEFT : Align == taRightJustify ? DT_RIGHT : DT_CENTER;
    if (Column->UseRightToLeftReading()) DrawFormat |= DT_RTLREADING;
    TPoint GlyphPos, SortGlyphPos;
    TSize SortGlyphSize;
    TRect TextBounds;
    LayOutHeaderCell(Canvas, Column, Client, PI.ShowHeaderGlyph, PI.ShowSortGlyph, GlyphPos, SortGlyphPos,
                     SortGlyphSize, TextBounds);
    // The shift comes after layout, so the positions handed to the owner in PI already include it.
    if (PI.IsDownIndex) {
        // A pressed cell's content moves one pixel right and down.
        GlyphPos.X += 1;
        GlyphPos.Y += 1;
        SortGlyphPos.X += 1;
        SortGlyphPos.Y += 1;
        OffsetRect(TextBounds, 1, 1);
    }
    PI.GlyphPos = GlyphPos;
    PI.SortGlyphPos = SortGlyphPos;
    PI.TextRectangle = TextBounds;

    // FHasImage is reset on every paint and set again only when the glyph is actually drawn;
    // FImageRect then records where it went.
    Column->FHasImage = false;
    if (PI.ShowHeaderGlyph && !Elements.Contains(hpeHeaderGlyph)) {
        TCustomImageList* List = Column->CheckBox() && T ? T->CheckImages() : FHeader->Images();
        const int GlyphWidth = List ? List->Width() : 0;
        // Left to right with a sort glyph, the header glyph is drawn only if the sort glyph starts
        // at or past its right edge. For example, a glyph at 10 that is 16 wide is skipped when
        // the sort glyph sits at 20.
        if (List && (!PI.ShowSortGlyph || Column->UseRightToLeftReading() ||
                     SortGlyphPos.X >= GlyphPos.X + GlyphWidth)) {
            int Image = Column->ImageIndex();
            // A check-box column shows the tree's image for its check type, check state and
            // enabled state instead of its image index.
            if (Column->CheckBox() && T)
                Image =
                    T->CheckImageIndexFor(nullptr, Column->CheckType(), Column->CheckState(), PI.IsEnabled);
            List->Draw(Canvas, GlyphPos.X, GlyphPos.Y, Image, dsTransparent, itImage, PI.IsEnabled);
            Column->FHasImage = true;
            Column->FImageRect =
                TRect{GlyphPos.X, GlyphPos.Y, GlyphPos.X + List->Width(), GlyphPos.Y + List->Height()};
        }
    }
    if (!Elements.Contains(hpeText) && !Column->Text().empty()) {
        // A themed item shows the hover itself: the caption keeps its colour.
        const bool Hot = PI.IsHoverIndex && HO.Contains(hoHotTrack) && !Theme;
        const bool Wrap = CO.Contains(coWrapCaption);
        // A wrapped caption draws the text LayOutHeaderCell wrapped to the final text bounds.
        DrawCaptionText(Canvas, Wrap ? Column->FCaptionText : Column->Text(), TextBounds, PI.IsEnabled, Hot,
                        DrawFormat, Wrap);
    }
    if (PI.ShowSortGlyph && !Elements.Contains(hpeSortGlyph)) {
        const int Image = FHeader->SortDirection() == sdAscending ? 3 : 2;
        UtilityImages()->Draw(Canvas, SortGlyphPos.X, SortGlyphPos.Y, Image, dsTransparent, itImage, true);
    }
    if (PI.DropMark != dmmNone && !Elements.Contains(hpeDropMark)) {
        // The 16-pixel drop mark is centred vertically, at the cell's left edge or flush with its
        // right edge.
        const int Y = R.Top + (R.Height() - 16) / 2;
        if (PI.DropMark == dmmLeft)
            UtilityImages()->Draw(Canvas, R.Left, Y, 0, dsTransparent, itImage, true);
        else
            UtilityImages()->Draw(Canvas, R.Right - 16, Y, 1, dsTransparent, itImage, true);
    }
    // Every claimed element except the background, which was handled earlier, goes to the owner in
    // one call after the built-in drawing.
    const THeaderPaintElements Owned =
        Elements * THeaderPaintElements{hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText};
    if (Advanced && !Owned.Empty()) T->DoAdvancedHeaderDraw(PI, Owned);
}

// Positions are worked out relative to Client and returned in canvas coordinates. The outputs
// start at Client's top-left and Client itself, and those values stay when there is nothing to
// show.
void TLeanTreeColumns::LayOutHeaderCell(TCanvas* Canvas, TLeanTreeColumn* Column, const TRect& Client,
                                        bool UseHeaderGlyph, bool UseSortGlyph, TPoint& HeaderGlyphPos,
                                        TPoint& SortGlyphPos, TSize& SortGlyphSize, TRect& TextBounds) {
    HeaderGlyphPos = SortGlyphPos = TPoint{Client.Left, Client.Top};
    SortGlyphSize = TSize{0, 0};
    TextBounds = Client;
    const String& Caption = Column->Text();
    // With no caption and no glyph of either kind, the defaults stand.
    if (Caption.empty() && !UseHeaderGlyph && !UseSortGlyph) return;
    TBaseLeanTree* T = FHeader->Treeview();
    TSize Glyph{0, 0};
    if (UseHeaderGlyph) {
        TCustomImageList* List = Column->CheckBox() && T ? T->CheckImages() : FHeader->Images();
        if (List) Glyph = TSize{List->Width(), List->Height()};
    }
    // The sort glyph always takes a fixed 16 by 16.
    if (UseSortGlyph) SortGlyphSize = TSize{16, 16};
    const int Width = Client.Width(), Height = Client.Height();
    const int Margin = Column->Margin(), Spacing = Column->Spacing();
    int TextWidth = 0, TextHeight = 0;
    // A wrapped caption is wrapped to the full client only while the cache is empty. Its measured
    // height is used, and its width counts as the whole client. The text is wrapped again at the
    // end to the final bounds.
    if (Column->Options().Contains(coWrapCaption)) {
        if (Column->FCaptionText.empty())
            Column->FCaptionText =
                WrapTextToWidth(Canvas, Caption, TRect{0, 0, Width, Height}, false, DT_NOPREFIX);
        TRect M{0, 0, Width, 0};
        DrawText(Canvas, Column->FCaptionText, M, DT_CALCRECT | DT_NOPREFIX);
        TextWidth = Width;
        TextHeight = M.Height();
    } else {
        Column->FCaptionText = Caption;
        const TSize Extent = Canvas->TextExtent(Caption);
        // Two pixels are added to the text extent. An empty caption takes no room.
        TextWidth = Caption.empty() ? 0 : Extent.cx + 2;
        TextHeight = Caption.empty() ? 0 : Extent.cy + 2;
    }
    // The spacing between glyph and text applies only when there is a caption.
    const int TextSpacing = Caption.empty() ? 0 : Spacing;
    SortGlyphPos.Y = Client.Top + (Height - SortGlyphSize.cy) / 2;

    // With only a sort glyph, it is centred. For example, width 60 gives 22.
    if (Caption.empty() && !UseHeaderGlyph) {
        SortGlyphPos.X = Client.Left + (Width - SortGlyphSize.cx) / 2;
        return;
    }
    int GlyphTop = (Height - Glyph.cy) / 2;
    // A text taller than the client rises at most 5 pixels above its top. For example, height 16
    // and text 30 give -7, which becomes -5.
    int TextTop = std::max((Height - TextHeight) / 2, -5);
    using enum LeanTreeHeader::TLTHeaderColumnLayout;
    // Without a header glyph, the layout is treated as glyph-left.
    const TLTHeaderColumnLayout Layout = UseHeaderGlyph ? Column->Layout() : blGlyphLeft;
    if (Layout == blGlyphTop) {
        // The glyph and text stack centred. For example, height 40, glyph 16, text 14 and spacing
        // 4 give GlyphTop 3 and TextTop 23.
        GlyphTop = (Height - Glyph.cy - TextHeight - Spacing) / 2;
        TextTop = GlyphTop + Glyph.cy + Spacing;
    } else if (Layout == blGlyphBottom) {
        TextTop = (Height - Glyph.cy - TextHeight - Spacing) / 2;
        GlyphTop = TextTop + TextHeight + Spacing;
    }
    const bool Beside = Layout == blGlyphLeft || Layout == blGlyphRight;
    // For example, side by side with a 16-wide glyph, spacing 4 and text 50, GlyphSpace is 20 and
    // Content is 70.
    const int GlyphSpace = Glyph.cx > 0 ? Glyph.cx + (Beside ? TextSpacing : 0) : 0;
    const int Content = Beside ? GlyphSpace + TextWidth : std::max(Glyph.cx, TextWidth);
    // Read from the right, the sort glyph comes before the content: left of it.
    const bool RightToLeft = Column->UseRightToLeftReading();
    int GlyphLeft = 0, TextLeft = 0, SortLeft = 0;
    switch (CaptionAlignmentShown(Column)) {
    case taLeftJustify: {
        // Left aligned, content starts at the margin, or after the sort glyph when the caption
        // reads from the right.
        int Start = Margin;
        if (RightToLeft && UseSortGlyph) {
            SortLeft = Margin;
            Start = SortLeft + SortGlyphSize.cx + Spacing;
        }
        if (Layout == blGlyphRight) {
            TextLeft = Start;
            GlyphLeft = TextLeft + TextWidth + TextSpacing;
        } else if (Beside) {
            GlyphLeft = Start;
            TextLeft = Start + GlyphSpace;
        } else {
            TextLeft = Start;
            GlyphLeft = std::max(Start, Start + (TextWidth - Glyph.cx) / 2);
        }
        // Continuing the example with margin 4, content 70 and spacing 4, the sort glyph goes at
        // 78.
        if (!RightToLeft) SortLeft = Margin + Content + Spacing;
        break;
    }
    case taCenter: {
        const int Start = (Width - Content) / 2;
        if (Layout == blGlyphRight) {
            TextLeft = Start;
            GlyphLeft = Start + TextWidth + TextSpacing;
        } else if (Beside) {
            GlyphLeft = Start;
            TextLeft = Start + GlyphSpace;
        } else {
            GlyphLeft = (Width - Glyph.cx) / 2;
            // Stacked and centred, the text moves left by half the sort glyph's width to leave
            // room for it.
            TextLeft = (Width - TextWidth) / 2 - SortGlyphSize.cx / 2;
        }
        SortLeft = RightToLeft ? Start - Spacing - SortGlyphSize.cx : Start + Content + Spacing;
        break;
    }
    case taRightJustify: {
        // Right aligned, positions count back from the right margin. Left to right, the sort glyph
        // takes the rightmost place first.
        int Right = Width - Margin;
        if (UseSortGlyph && !RightToLeft) {
            SortLeft = Right - SortGlyphSize.cx;
            Right = SortLeft - Spacing;
        }
        if (RightToLeft) SortLeft = Right - Content - Spacing - SortGlyphSize.cx;
        if (Layout == blGlyphRight) {
            GlyphLeft = Right - Glyph.cx;
            TextLeft = GlyphLeft - TextSpacing - TextWidth;
        } else if (Beside) {
            TextLeft = Right - TextWidth;
            GlyphLeft = TextLeft - TextSpacing - Glyph.cx;
        } else {
            TextLeft = Right - TextWidth;
            GlyphLeft = Right - Glyph.cx;
        }
        break;
    }
    }
    // Everything stays between the margins; the sort glyph keeps its place at the end the
    // content reads towards, and the text keeps clear of it.
    const int LeftBound = Margin, RightBound = Width - Margin;
    int TextRight = TextLeft + TextWidth;
    if (UseSortGlyph) {
        // The sort glyph is held between the margins, and the text is trimmed on the side that
        // faces it.
        SortLeft = std::max(LeftBound, std::min(SortLeft, RightBound - SortGlyphSize.cx));
        if (RightToLeft)
            TextLeft = std::max(TextLeft, SortLeft + SortGlyphSize.cx + Spacing);
        else
            TextRight = std::min(TextRight, SortLeft - Spacing);
    }
    if (Glyph.cx > 0) GlyphLeft = std::max(LeftBound, std::min(GlyphLeft, RightBound - Glyph.cx));
    // This shift comes after the margin clamp, so the glyph can start up to 4 pixels left of the
    // margin.
    if (Column->CheckBox() && T)
        GlyphLeft -= Column->Index() == FHeader->MainColumn()
                         ? (T->TreeOptions()->PaintOptions().Contains(toShowRoot) ? 4 : 2)
                         : 2;
    else if (Column->Index() != FHeader->MainColumn() && Glyph.cx > 0)
        GlyphLeft -= 2;
    TextLeft = std::max(TextLeft, LeftBound);
    TextRight = std::min(TextRight, RightBound);
    HeaderGlyphPos = TPoint{Client.Left + GlyphLeft, Client.Top + GlyphTop};
    SortGlyphPos.X = Client.Left + SortLeft;
    // The right edge never falls below the left, so a squeezed text gets an empty rectangle rather
    // than an inverted one.
    TextBounds = TRect{Client.Left + TextLeft, Client.Top + TextTop,
                       Client.Left + std::max(TextRight, TextLeft), Client.Top + TextTop + TextHeight};
    if (Column->Options().Contains(coWrapCaption))
        Column->FCaptionText = WrapTextToWidth(Canvas, Caption, TextBounds, false, DT_NOPREFIX);
}

// Text that does not wrap and is too wide is shortened to fit. A wrapped caption switches to
// multi-line word breaking. Disabled text is drawn twice, the highlight shifted one pixel right
// and down with the shadow over it. The brush is left solid afterwards.
void TLeanTreeColumns::DrawCaptionText(TCanvas* Canvas, const String& Caption, TRect Bounds, bool Enabled,
                                       bool Hot, Cardinal DrawFormat, bool WrapCaption) {
    String Text = Caption;
    if (!WrapCaption && Canvas->TextWidth(Text) > Bounds.Width())
        Text = ShortenString(Canvas, Text, Bounds.Width());
    if (WrapCaption) DrawFormat = (DrawFormat & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK;
    Canvas->Brush()->SetStyle(bsClear);
    TBaseLeanTree* T = FHeader->Treeview();
    if (Enabled) {
        Canvas->Font()->SetColor(Hot && T ? T->Colors()->HeaderHotColor() : FHeader->Font()->Color());
        DrawText(Canvas, Text, Bounds, DrawFormat);
    } else {
        TRect Shifted = Bounds;
        OffsetRect(Shifted, 1, 1);
        Canvas->Font()->SetColor(clBtnHighlight);
        DrawText(Canvas, Text, Shifted, DrawFormat);
        Canvas->Font()->SetColor(clBtnShadow);
        DrawText(Canvas, Text, Bounds, DrawFormat);
    }
    Canvas->Brush()->SetStyle(bsSolid);
}
