// Tab controls and page controls: a tab bar of our own, drawn in the classic look.
#include "platform/gui/ComCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

#include <algorithm>

namespace {

// Room at the start and end of a row for the selected tab, which is drawn larger.
constexpr int RowMargin = 2;
// Padding left and right of a caption inside its tab.
constexpr int TabPadding = 6;
// The gap between an image and the caption.
constexpr int ImageGap = 3;
// Space between buttons (tsButtons, tsFlatButtons) and between their rows and the pages.
constexpr int ButtonGap = 3;
// The inset of the display area within the tab frame.
constexpr int FrameInset = 4;
// One scroll arrow of a row that does not fit.
constexpr int ArrowSize = 16;

// Does nothing for a rectangle with no width or height, so callers may pass rectangles that came
// out empty or inverted. Otherwise it fills with a solid brush of the given colour.
void FillRect(TCanvas* C, const TRect& R, TColor Colour) {
    if (R.Width() <= 0 || R.Height() <= 0) return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Colour);
    C->FillRect(R);
}

// A one-pixel line from (X1, Y1) to (X2, Y2) inclusive, horizontal or vertical.
void Line(TCanvas* C, int X1, int Y1, int X2, int Y2, TColor Colour) {
    // Both end points are inclusive, so one is added to the larger coordinates. For example,
    // Line(C, 3, 5, 3, 5, X) fills the one-pixel rectangle (3, 5, 4, 6).
    FillRect(C, Rect(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2) + 1, std::max(Y1, Y2) + 1), Colour);
}

} // namespace

// ---- TCustomTabControl ------------------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()) {
    // The caption length in Layout grows by the image width, and images are drawn from the list,
    // so any change to the image list invalidates the layout.
    FImageChangeLink->OnChange = [this](TObject*) { Changed(); };
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    // Default size of a new control. SetTabStop and SetColor follow so that TabStop's published
    // default of true holds.
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TCustomTabControl::~TCustomTabControl() {
    // Unregisters the change link before the link (owned by this control) goes away, so the list
    // keeps no pointer to it.
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
}

void TCustomTabControl::Published(TPublisher<TCustomTabControl>& P) {
    // Only TabStop is published at this level; the .Default(true) matches the value the
    // constructor sets.
    P.Property(u"TabStop", &TCustomTabControl::TabStop, &TCustomTabControl::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    (void)P;            // the descendants publish what they show
}

void TCustomTabControl::SetImages(TCustomImageList* Value) {
    // Setting the same list again neither registers twice nor triggers a re-layout.
    if (FImages == Value) return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        // The old list is detached from both the change link and the free notification, so neither
        // of them refers back to this control any more.
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        // The free notification makes Notification run when the new list is destroyed, so FImages
        // is cleared before it dangles.
        FImages->FreeNotification(this);
    }
    Changed();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Going through SetImages also unregisters the change link and re-lays out the tabs without
    // images.
    if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TCustomTabControl::SetHotTrack(bool Value) {
    if (FHotTrack == Value) return;
    FHotTrack = Value;
    // Hot tracking only changes caption colours, not sizes, so a repaint is enough.
    Invalidate();
}

void TCustomTabControl::SetMultiLine(bool Value) {
    if (FMultiLine == Value) return;
    FMultiLine = Value;
    // The scroll position is restarted because the other layout has no first-tab offset or counts
    // it from scratch.
    FFirstTab = 0;
    Changed();
}

void TCustomTabControl::SetRaggedRight(bool Value) {
    if (FRaggedRight == Value) return;
    FRaggedRight = Value;
    Changed();
}

void TCustomTabControl::SetOwnerDraw(bool Value) {
    if (FOwnerDraw == Value) return;
    FOwnerDraw = Value;
    Invalidate();
}

void TCustomTabControl::SetTabPosition(TTabPosition Value) {
    if (FTabPosition == Value) return;
    FTabPosition = Value;
    // Moving the strip to another side changes which extent (width or height) the tabs run along,
    // so the scroll position is reset.
    FFirstTab = 0;
    Changed();
}

void TCustomTabControl::SetStyle(TTabStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

void TCustomTabControl::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    // Zero stays zero under MulDiv, so a measured (automatic) size stays automatic. For example,
    // TabHeight 20 with M = 144 and D = 96 becomes 30.
    SetTabHeight(MulDiv(FTabHeight, M, D));
    SetTabWidth(MulDiv(FTabWidth, M, D));
}

void TCustomTabControl::SetTabHeight(int Value) {
    // Negative sizes are clamped to 0, which Layout treats as "measure the content".
    Value = std::max(Value, 0);
    if (FTabHeight == Value) return;
    FTabHeight = Value;
    Changed();
}

void TCustomTabControl::SetTabWidth(int Value) {
    Value = std::max(Value, 0);
    if (FTabWidth == Value) return;
    FTabWidth = Value;
    Changed();
}

void TCustomTabControl::Changed() {
    // The layout is only marked stale here and rebuilt lazily by the next Layout call. Realign
    // follows so that the display rectangle, which depends on the strip size, is applied to the
    // children.
    FLayoutValid = false;
    Realign();
    Invalidate();
}

void TCustomTabControl::TabsChanged() {
    Changed();
}

int TCustomTabControl::GetImageIndex(int TabIndex) {
    int Index = TabIndex;
    // Without a handler, the image index is the tab index itself; the handler may replace it
    // through the reference.
    if (OnGetImageIndex) OnGetImageIndex(this, TabIndex, Index);
    return Index;
}

void TCustomTabControl::SetTabIndexValue(int Index) {
    // Any index outside 0..count-1 becomes -1, meaning no tab is selected. With 3 tabs, an index
    // of 5 gives -1.
    if (Index < -1 || Index >= GetTabCount()) Index = -1;
    if (FTabIndex == Index) return;
    FTabIndex = Index;
    // Scrolling happens before Changed, so the repaint already shows the newly selected tab inside
    // the strip.
    MakeTabVisible(Index);
    Changed();
}

void TCustomTabControl::SetTabIndex(int Index) {
    SetTabIndexValue(Index);
}

bool TCustomTabControl::SelectTab(int Index) {
    // Returns false without firing events for an index that is out of range or already selected.
    // OnChanging may still veto the change; OnChange fires only after the index has been stored.
    if (Index < 0 || Index >= GetTabCount() || Index == FTabIndex) return false;
    if (!CanChange()) return false;
    SetTabIndexValue(Index);
    Change();
    return true;
}

bool TCustomTabControl::CanChange() {
    bool Allow = true;
    if (OnChanging) OnChanging(this, Allow);
    return Allow;
}

void TCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

void TCustomTabControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
    if (OnDrawTab) OnDrawTab(this, TabIndex, Rect, Active);
}

// -- Layout --

TSize TCustomTabControl::MeasureText(const String& Text) {
    try {
        // If font measurement throws, the fallback guesses 7 pixels per character and a height of
        // 13. For example, "Wg" is guessed as 14×13.
        return FontTextSize(Font(), Text);
    } catch (const Exception&) {
        // No fonts without the GUI application: an estimate keeps the model usable.
        return {int(Text.size()) * 7, 13};
    }
}

void TCustomTabControl::Layout() {
    // Layout runs once per invalidation. Every query (TabRect, BodyRect, RowCount, IndexOfTabAt)
    // calls it first, so all of them see positions from the current state.
    if (FLayoutValid) return;
    FLayoutValid = true;
    const int Count = GetTabCount();
    FPlaces.assign(static_cast<std::size_t>(Count), TTabPlace{});
    const int ImgW = FImages ? FImages->Width() : 0, ImgH = FImages ? FImages->Height() : 0;
    // With TabHeight 0, a row is as tall as the larger of the text height and the image height,
    // plus 6. For example, text 13 and images 16 give rows of 22.
    FRowSize = FTabHeight > 0 ? FTabHeight : std::max(MeasureText(u"Wg").cy, ImgH) + 6;
    // Tab-style tabs touch each other and the body. Button styles are separated by ButtonGap, both
    // along a row and between rows.
    const int Gap = FStyle == tsTabs ? 0 : ButtonGap;
    const int Total = Horizontal() ? Width() : Height();
    // RowMargin is kept free at both ends of the row so the raised selected tab (2 pixels wider on
    // each side in ActiveRect) stays inside the control.
    const int Available = std::max(Total - 2 * RowMargin, 0);
    for (int I = 0; I < Count; ++I) {
        TTabPlace& P = FPlaces[static_cast<std::size_t>(I)];
        if (FTabWidth > 0) {
            P.Length = FTabWidth;
        } else {
            // The hotkey marker is stripped before measuring, since it is not drawn as a
            // character. The padding adds 12 pixels in all.
            P.Length = MeasureText(StripHotkey(GetTabCaption(I))).cx + 2 * TabPadding;
            if (FImages && GetImageIndex(I) >= 0) P.Length += ImgW + ImageGap;
        }
    }
    FScrolling = false;
    if (Wraps()) {
        FFirstTab = 0;
        int Row = 0, Pos = 0;
        bool RowEmpty = true;
        for (TTabPlace& P : FPlaces) {
            // A tab wraps only when the row already holds one, so a tab longer than the whole row
            // gets a row of its own instead of leaving an empty row before it.
            if (!RowEmpty && Pos + P.Length > Available) {
                ++Row;
                Pos = 0;
            }
            P.Row = Row;
            P.Offset = Pos;
            Pos += P.Length + Gap;
            RowEmpty = false;
        }
        FRows = Row + 1;
        // Stretched rows fill the width, the extra pixels shared out among their tabs.
        if (!FRaggedRight && FRows > 1) {
            for (int R = 0; R < FRows; ++R) {
                std::vector<TTabPlace*> InRow;
                int Used = 0;
                for (TTabPlace& P : FPlaces)
                    if (P.Row == R) {
                        InRow.push_back(&P);
                        Used += P.Length;
                    }
                if (InRow.empty()) continue;
                Used += Gap * int(InRow.size() - 1);
                const int Extra = Available - Used;
                // A row that already fills or overfills the available length is left as it is.
                if (Extra <= 0) continue;
                int Pos2 = 0;
                const int N = int(InRow.size());
                for (int K = 0; K < N; ++K) {
                    InRow[K]->Offset = Pos2;
                    // Each tab gets Extra / N more pixels, and the last Extra % N tabs get one
                    // more. For example, Extra 10 and N 3 add 3, 3 and 4. Offsets are rebuilt as
                    // the lengths grow.
                    InRow[K]->Length += Extra / N + (K >= N - Extra % N ? 1 : 0);
                    Pos2 += InRow[K]->Length + Gap;
                }
            }
        }
    } else {
        FRows = 1;
        int Sum = 0;
        for (const TTabPlace& P : FPlaces)
            Sum += P.Length + Gap;
        // The trailing gap is taken off the sum. Scrolling needs at least two tabs, so a single
        // over-long tab is simply clipped.
        FScrolling = Count > 1 && Sum - Gap > Available;
        if (!FScrolling) FFirstTab = 0;
        // A stale first tab, left over from fewer tabs, is clamped into 0..count-1 (to 0 when
        // there are none).
        FFirstTab = std::clamp(FFirstTab, 0, std::max(Count - 1, 0));
        int Pos = 0;
        // When scrolling, the two arrows take 2 × 16 pixels from the room the tabs have.
        const int Visible = Available - (FScrolling ? 2 * ArrowSize : 0);
        for (int I = 0; I < Count; ++I) {
            TTabPlace& P = FPlaces[static_cast<std::size_t>(I)];
            // Tabs before the first shown tab are hidden; their offsets are not used because
            // TabRect returns empty for them.
            if (I < FFirstTab) {
                P.Shown = false;
                continue;
            }
            P.Offset = Pos;
            // A tab counts as shown when its start lies within the visible length. Its end may run
            // past it, and Paint clips that part.
            P.Shown = Pos < Visible;
            Pos += P.Length + Gap;
        }
    }
    const int Pitch = FRowSize + Gap;
    // Strip size is rows × pitch, plus 2 in tab style for the raised selected tab. For example, 2
    // rows of 22 with no gap give 46.
    FStripSize = FRows * Pitch + (FStyle == tsTabs ? 2 : 0);
}

int TCustomTabControl::RowCount() {
    Layout();
    return FRows;
}

// Row 0 of the display lies next to the pages: the row of the selected tab goes there and
// the others keep their cyclic order behind it.
int TCustomTabControl::DisplayRow(int Row) const {
    if (FRows <= 1) return 0;
    int Selected = 0;
    if (FTabIndex >= 0 && FTabIndex < int(FPlaces.size())) Selected = FPlaces[std::size_t(FTabIndex)].Row;
    return (Row - Selected + FRows) % FRows;
}

// The body is the control minus the tab strip, on the side given by TabPosition; the ClientRect
// fallback covers values outside the four cases.
TRect TCustomTabControl::BodyRect() {
    Layout();
    const int W = Width(), H = Height();
    switch (FTabPosition) {
    case tpTop:
        return Rect(0, FStripSize, W, H);
    case tpBottom:
        return Rect(0, 0, W, H - FStripSize);
    case tpLeft:
        return Rect(FStripSize, 0, W, H);
    case tpRight:
        return Rect(0, 0, W - FStripSize, H);
    }
    return ClientRect();
}

TRect TCustomTabControl::DisplayRect() {
    TRect R = BodyRect();
    // The display area is inset 4 pixels only in tab style, to clear the frame drawn around the
    // body. The clamps below keep a control smaller than the inset from getting negative sizes.
    if (FStyle == tsTabs) InflateRect(R, -FrameInset, -FrameInset);
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
}

void TCustomTabControl::AdjustClientRect(TRect& Rect) {
    // Children are aligned into the display area, not the whole control.
    Rect = DisplayRect();
}

// Maps a place's row and offset to control coordinates. Display row 0 sits next to the body, and
// later rows move outward. For example, tpTop with strip 46 and pitch 22 puts display row 0 at Top
// 24 and row 1 at Top 2.
TRect TCustomTabControl::PlaceRect(const TTabPlace& Place) {
    const int Gap = FStyle == tsTabs ? 0 : ButtonGap;
    const int Pitch = FRowSize + Gap;
    const int P = DisplayRow(Place.Row);
    const int Along = RowMargin + Place.Offset;
    const int W = Width(), H = Height();
    switch (FTabPosition) {
    case tpTop: {
        const int Top = FStripSize - (P + 1) * Pitch;
        return Rect(Along, Top, Along + Place.Length, Top + FRowSize);
    }
    case tpBottom: {
        // At the bottom the rows start one gap below the body and grow downward. With buttons,
        // this leaves ButtonGap between the body and the first row, as the gap above each row does
        // for tpTop.
        const int Top = H - FStripSize + Gap + P * Pitch;
        return Rect(Along, Top, Along + Place.Length, Top + FRowSize);
    }
    case tpLeft: {
        const int Left = FStripSize - (P + 1) * Pitch;
        return Rect(Left, Along, Left + FRowSize, Along + Place.Length);
    }
    case tpRight: {
        const int Left = W - FStripSize + Gap + P * Pitch;
        return Rect(Left, Along, Left + FRowSize, Along + Place.Length);
    }
    }
    return {};
}

TRect TCustomTabControl::TabRect(int Index) {
    Layout();
    // An index out of range, or a tab scrolled out of view, gives an empty rectangle. Hit tests
    // and painting skip empty rectangles.
    if (Index < 0 || Index >= int(FPlaces.size())) return {};
    const TTabPlace& P = FPlaces[std::size_t(Index)];
    if (!P.Shown) return {};
    return PlaceRect(P);
}

// The rectangle a tab is drawn in: the selected tab of the tab style stands out by 2 pixels
// and covers the frame's edge.
TRect TCustomTabControl::ActiveRect(int Index) {
    TRect R = TabRect(Index);
    // Only the selected tab in tab style grows: 2 pixels on its three outer sides and 1 pixel into
    // the body, over the body's frame edge.
    if (Index != FTabIndex || FStyle != tsTabs || R.IsEmpty()) return R;
    switch (FTabPosition) {
    case tpTop:
        return Rect(R.Left - 2, R.Top - 2, R.Right + 2, R.Bottom + 1);
    case tpBottom:
        return Rect(R.Left - 2, R.Top - 1, R.Right + 2, R.Bottom + 2);
    case tpLeft:
        return Rect(R.Left - 2, R.Top - 2, R.Right + 1, R.Bottom + 2);
    case tpRight:
        return Rect(R.Left - 1, R.Top - 2, R.Right + 2, R.Bottom + 2);
    }
    return R;
}

TRect TCustomTabControl::ScrollButtonRect(bool Forward) {
    Layout();
    if (!FScrolling) return {};
    // Both arrows sit at the right end of the control: back 32 pixels from the edge, forward 16.
    const int Left = Width() - (Forward ? 1 : 2) * ArrowSize;
    // A dummy place with offset 0 in row 0 gives the row's cross position. The arrow is 16 pixels
    // high, or the row height if the row is lower.
    const TRect Row = PlaceRect(TTabPlace{0, 0, 1, true});
    return Rect(Left, Row.Top, Left + ArrowSize, std::min(Row.Top + ArrowSize, Row.Bottom));
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) {
    Layout();
    const TPoint P{X, Y};
    // Points over the arrow area never hit a tab, even where a clipped tab lies beneath the
    // arrows.
    if (FScrolling && P.X >= Width() - 2 * ArrowSize) return -1;
    // The selected tab is tested first because its enlarged rectangle overlaps its neighbours, and
    // it is painted on top of them.
    if (FTabIndex >= 0 && PtInRect(ActiveRect(FTabIndex), P)) return FTabIndex;
    for (int I = 0; I < int(FPlaces.size()); ++I)
        if (PtInRect(TabRect(I), P)) return I;
    return -1;
}

void TCustomTabControl::ScrollTabs(int Delta) {
    const int Count = GetTabCount();
    // Clamped to 0..count-1. With 5 tabs, scrolling by -1 from 0 or by +1 from 4 changes nothing.
    const int New = std::clamp(FFirstTab + Delta, 0, std::max(Count - 1, 0));
    if (New == FFirstTab) return;
    FFirstTab = New;
    // Only the layout is marked stale here, with no Realign. While scrolling there is one row, so
    // the strip size does not depend on the first tab.
    FLayoutValid = false;
    Invalidate();
}

void TCustomTabControl::MakeTabVisible(int Index) {
    // Negative indices, and layouts that wrap instead of scrolling, need no scrolling.
    if (Wraps() || Index < 0) return;
    Layout();
    if (!FScrolling) return;
    // A tab before the first shown one becomes the first shown tab.
    if (Index < FFirstTab) {
        FFirstTab = Index;
        FLayoutValid = false;
        return;
    }
    // Scroll forward until the tab's end is in view.
    const int Visible = Width() - 2 * RowMargin - 2 * ArrowSize;
    // Each step shows one tab fewer at the front and lays out again. The loop stops at the latest
    // when Index is the first tab, so it always ends.
    while (FFirstTab < Index) {
        const TTabPlace& P = FPlaces[std::size_t(Index)];
        if (P.Shown && P.Offset + P.Length <= Visible) break;
        ++FFirstTab;
        FLayoutValid = false;
        Layout();
    }
}

void TCustomTabControl::InvalidateTab(int Index) {
    // Nothing is invalidated without a window handle or for index -1, such as no hot tab or no
    // selection.
    if (Index < 0 || !HandleAllocated()) return;
    TRect R = ActiveRect(Index);
    // Inflated by 2 so the repaint also covers the frame pixels and the body edge around the tab.
    InflateRect(R, 2, 2);
    InvalidateRect(WindowHandle(), &R, false);
}

// -- Painting --

TRect TCustomTabControl::InsideRect(int, const TRect& R, bool) {
    // Button styles inset their content 2 pixels all round. Tab style insets only the three outer
    // sides, so content reaches the edge that joins the body.
    if (FStyle != tsTabs) {
        TRect I = R;
        InflateRect(I, -2, -2);
        return I;
    }
    switch (FTabPosition) {
    case tpTop:
        return Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom);
    case tpBottom:
        return Rect(R.Left + 2, R.Top, R.Right - 2, R.Bottom - 2);
    case tpLeft:
        return Rect(R.Left + 2, R.Top + 2, R.Right, R.Bottom - 2);
    case tpRight:
        return Rect(R.Left, R.Top + 2, R.Right - 2, R.Bottom - 2);
    }
    return R;
}

void TCustomTabControl::DrawTabFrame(const TRect& R, bool Active, bool Highlighted) {
    TCanvas* C = Canvas();
    const TColor Face = Highlighted ? clHighlight : Color();
    if (FStyle == tsButtons) {
        TRect B = R;
        // Buttons get the system push-button frame, drawn pushed when active. A highlighted button
        // then has its inside filled with the highlight colour.
        DrawFrameControl(C, B, DFC_BUTTON, DFCS_BUTTONPUSH | (Active ? DFCS_PUSHED : 0));
        if (Highlighted) {
            InflateRect(B, -2, -2);
            FillRect(C, B, Face);
        }
        return;
    }
    if (FStyle == tsFlatButtons) {
        FillRect(C, R, Face);
        if (Active) {
            TRect B = R;
            // A flat button shows a frame only when it is active, as a sunken outer edge.
            DrawEdge(C, B, BDR_SUNKENOUTER, BF_RECT);
        }
        return;
    }
    // Rt and B are the last pixel column and row inside R, because Line takes inclusive ends.
    const int L = R.Left, T = R.Top, Rt = R.Right - 1, B = R.Bottom - 1;
    switch (FTabPosition) {
    case tpTop:
        // For tpTop, the face fills down to the bottom row, with no bottom line drawn, so the tab
        // opens into the body. The lone pixels at (L+1, T+1) and (Rt-1, T+1) round the top
        // corners.
        FillRect(C, Rect(L + 1, T + 1, Rt - 1, B + 1), Face);
        Line(C, L, T + 2, L, B, clBtnHighlight);
        Line(C, L + 1, T + 1, L + 1, T + 1, clBtnHighlight);
        Line(C, L + 2, T, Rt - 2, T, clBtnHighlight);
        Line(C, Rt - 1, T + 2, Rt - 1, B, clBtnShadow);
        Line(C, Rt, T + 2, Rt, B, cl3DDkShadow);
        Line(C, Rt - 1, T + 1, Rt - 1, T + 1, cl3DDkShadow);
        break;
    case tpBottom:
        // tpBottom mirrors tpTop: the top stays open toward the body, and the dark lines and
        // rounded corners move to the bottom edge.
        FillRect(C, Rect(L + 1, T, Rt - 1, B), Face);
        Line(C, L, T, L, B - 2, clBtnHighlight);
        Line(C, L + 1, B - 1, L + 1, B - 1, cl3DDkShadow);
        Line(C, L + 2, B, Rt - 2, B, cl3DDkShadow);
        Line(C, L + 2, B - 1, Rt - 2, B - 1, clBtnShadow);
        Line(C, Rt - 1, T, Rt - 1, B - 2, clBtnShadow);
        Line(C, Rt, T, Rt, B - 2, cl3DDkShadow);
        Line(C, Rt - 1, B - 1, Rt - 1, B - 1, cl3DDkShadow);
        break;
    case tpLeft:
        // tpLeft leaves the right side open toward the body; the highlight runs along the top and
        // left edges and the shadow along the bottom.
        FillRect(C, Rect(L + 1, T + 1, Rt + 1, B - 1), Face);
        Line(C, L + 2, T, Rt, T, clBtnHighlight);
        Line(C, L + 1, T + 1, L + 1, T + 1, clBtnHighlight);
        Line(C, L, T + 2, L, B - 2, clBtnHighlight);
        Line(C, L + 2, B - 1, Rt, B - 1, clBtnShadow);
        Line(C, L + 2, B, Rt, B, cl3DDkShadow);
        Line(C, L + 1, B - 1, L + 1, B - 1, cl3DDkShadow);
        break;
    case tpRight:
        // tpRight leaves the left side open; the dark shadow lines run down the right edge and
        // along the bottom.
        FillRect(C, Rect(L, T + 1, Rt - 1, B - 1), Face);
        Line(C, L, T, Rt - 2, T, clBtnHighlight);
        Line(C, Rt - 1, T + 1, Rt - 1, T + 1, cl3DDkShadow);
        Line(C, Rt - 1, T + 2, Rt - 1, B - 2, clBtnShadow);
        Line(C, Rt, T + 2, Rt, B - 2, cl3DDkShadow);
        Line(C, L, B - 1, Rt - 2, B - 1, clBtnShadow);
        Line(C, L, B, Rt - 2, B, cl3DDkShadow);
        Line(C, Rt - 1, B - 1, Rt - 1, B - 1, cl3DDkShadow);
        break;
    }
    (void)Active;
}

void TCustomTabControl::DrawTabContent(int Index, const TRect& Inside, bool Active) {
    TCanvas* C = Canvas();
    const String Caption = GetTabCaption(Index);
    const int Image = FImages ? GetImageIndex(Index) : -1;
    // An image is drawn only when the index is inside the list. The handler or a sheet may return
    // any number, including -1 for none.
    const bool HasImage = FImages && Image >= 0 && Image < FImages->Count();
    const int ImgW = HasImage ? FImages->Width() : 0, ImgH = HasImage ? FImages->Height() : 0;
    TRect R = Inside;
    // A pushed button's content moves down and right by one pixel.
    if (FStyle == tsButtons && Active) OffsetRect(R, 1, 1);
    C->Font()->Assign(Font());
    // Caption colour priority: highlighted first, then disabled, then the hot tab when hot
    // tracking. Otherwise the control's font colour stays.
    if (GetTabHighlighted(Index))
        C->Font()->SetColor(clHighlightText);
    else if (!Enabled())
        C->Font()->SetColor(clGrayText);
    else if (FHotTrack && Index == FHotTab)
        C->Font()->SetColor(clHotLight);
    C->Brush()->SetStyle(bsClear);
    if (Horizontal()) {
        const TSize Text = MeasureText(StripHotkey(Caption));
        // Image and caption are centred as one block; the gap is counted only when both are
        // present. For example, image 16, gap 3 and text 40 give Total 59.
        const int Total = ImgW + (HasImage && !Caption.empty() ? ImageGap : 0) + Text.cx;
        int X = R.Left + (R.Width() - Total) / 2;
        if (HasImage) {
            FImages->Draw(C, X, R.Top + (R.Height() - ImgH) / 2, Image, Enabled());
            X += ImgW + ImageGap;
        }
        // The text rectangle is at least as wide as the text, so a caption wider than the tab is
        // not cut by the rectangle.
        TRect T = Rect(X, R.Top, std::max(X + Text.cx, R.Right), R.Bottom);
        DrawText(C, Caption, T, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    } else {
        // Turned captions: upwards on the left, downwards on the right.
        const String Text = StripHotkey(Caption);
        const TSize Size = MeasureText(Text);
        const int Total = ImgH + (HasImage && !Text.empty() ? ImageGap : 0) + Size.cx;
        const bool Up = FTabPosition == tpLeft;
        // Orientation is in tenths of a degree: 900 turns the text to run upward, 2700 to run
        // downward.
        C->Font()->SetOrientation(Up ? 900 : 2700);
        if (Up) {
            // Upward text starts at its bottom, so the block is placed from its lower end: the
            // image at the bottom, the caption above it.
            const int Bottom = R.Top + (R.Height() + Total) / 2;
            if (HasImage) FImages->Draw(C, R.Left + (R.Width() - ImgW) / 2, Bottom - ImgH, Image, Enabled());
            const int TextBottom = Bottom - (HasImage ? ImgH + ImageGap : 0);
            // Turned text's height runs across the tab, so Size.cy centres it horizontally; the
            // origin is at its left side.
            C->TextOut(R.Left + (R.Width() - Size.cy) / 2, TextBottom, Text);
        } else {
            const int Top = R.Top + (R.Height() - Total) / 2;
            if (HasImage) FImages->Draw(C, R.Left + (R.Width() - ImgW) / 2, Top, Image, Enabled());
            const int TextTop = Top + (HasImage ? ImgH + ImageGap : 0);
            // For downward text, the origin is set half a text height right of centre instead.
            C->TextOut(R.Left + (R.Width() + Size.cy) / 2, TextTop, Text);
        }
        // The orientation is reset so later text on the shared canvas is drawn level.
        C->Font()->SetOrientation(0);
    }
}

void TCustomTabControl::Paint() {
    Layout();
    TCanvas* C = Canvas();
    // The whole client area is cleared, including strip areas without tabs, before the body frame
    // is drawn.
    FillRect(C, ClientRect(), Color());
    if (FStyle == tsTabs) {
        TRect Body = BodyRect();
        DrawEdge(C, Body, EDGE_RAISED, BF_RECT);
    }
    if (FScrolling) {
        TRect Strip = ClientRect();
        Strip.Right = Width() - 2 * ArrowSize;
        // While scrolling, tab drawing is clipped short of the arrows, so a half-shown last tab
        // does not paint under them.
        C->IntersectClipRect(Strip);
    }
    auto DrawOne = [&](int I) {
        const bool Active = I == FTabIndex;
        const TRect R = ActiveRect(I);
        if (R.IsEmpty()) return;
        DrawTabFrame(R, Active, GetTabHighlighted(I));
        const TRect Inside = InsideRect(I, R, Active);
        if (FOwnerDraw) {
            // An owner-draw handler gets a canvas set to the control's font and a solid brush in
            // the control's colour, whatever the previous tab left behind.
            C->Font()->Assign(Font());
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Color());
            DrawTab(I, Inside, Active);
        } else {
            DrawTabContent(I, Inside, Active);
        }
        // The focus rectangle goes on the selected tab only, one pixel inside its content area.
        if (Active && Focused()) {
            TRect F = Inside;
            InflateRect(F, -1, -1);
            C->Brush()->SetStyle(bsSolid);
            C->DrawFocusRect(F);
        }
    };
    for (int I = 0; I < int(FPlaces.size()); ++I)
        if (I != FTabIndex) DrawOne(I);
    if (FTabIndex >= 0 && FTabIndex < int(FPlaces.size())) DrawOne(FTabIndex);
    if (FScrolling) {
        // The clip is removed so the arrows, which lie outside the tab clip, can be drawn.
        C->SelectClipRect(nullptr);
        const int Count = GetTabCount();
        TRect Back = ScrollButtonRect(false), Fwd = ScrollButtonRect(true);
        // The back arrow is inactive at the first tab, the forward arrow at the last.
        DrawFrameControl(C, Back, DFC_SCROLL, DFCS_SCROLLLEFT | (FFirstTab == 0 ? DFCS_INACTIVE : 0));
        DrawFrameControl(C, Fwd, DFC_SCROLL, DFCS_SCROLLRIGHT | (FFirstTab >= Count - 1 ? DFCS_INACTIVE : 0));
    }
}

// -- Input --

void TCustomTabControl::WMLButtonDown(TWMMouse& Message) {
    const TPoint P = Message.Pos();
    if (FScrolling) {
        // A press on an arrow only scrolls; the inherited mouse handling is skipped for it.
        if (PtInRect(ScrollButtonRect(false), P)) return ScrollTabs(-1);
        if (PtInRect(ScrollButtonRect(true), P)) return ScrollTabs(1);
    }
    const int Tab = IndexOfTabAt(P.X, P.Y);
    if (Tab >= 0) {
        SelectTab(Tab);
        // The focus moves only when the control can take it and its parent form exists and is
        // visible. It moves after selection, so a vetoed change still focuses the control.
        if (CanFocus() && !Focused() && GetParentForm(this) && GetParentForm(this)->Visible()) SetFocus();
    }
    TCustomControl::WMLButtonDown(Message);
}

void TCustomTabControl::WMLButtonDblClk(TWMMouse& Message) {
    const int Tab = IndexOfTabAt(Message.XPos(), Message.YPos());
    // A double click selects as well, so the second press of a double click on another tab is not
    // lost.
    if (Tab >= 0) SelectTab(Tab);
    TCustomControl::WMLButtonDblClk(Message);
}

void TCustomTabControl::WMMouseMove(TWMMouse& Message) {
    const int Hot = IndexOfTabAt(Message.XPos(), Message.YPos());
    if (Hot != FHotTab) {
        // The old and new hot tabs are repainted only when hot tracking shows them. FHotTab is
        // tracked either way.
        if (FHotTrack) InvalidateTab(FHotTab);
        FHotTab = Hot;
        if (FHotTrack) InvalidateTab(FHotTab);
    }
    TCustomControl::WMMouseMove(Message);
}

void TCustomTabControl::CMMouseLeave(TMessage& Message) {
    // Leaving the control clears the hot tab, so no caption stays hot.
    if (FHotTab >= 0) {
        if (FHotTrack) InvalidateTab(FHotTab);
        FHotTab = -1;
    }
    TCustomControl::CMMouseLeave(Message);
}

void TCustomTabControl::WMSize(TWMSize& Message) {
    // The layout is marked stale before the inherited handling, so any layout query during it
    // recomputes against the new size.
    FLayoutValid = false;
    TCustomControl::WMSize(Message);
    Invalidate();
}

void TCustomTabControl::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Arrow keys go to the control instead of being used to move the focus between controls.
    Message.Result = DLGC_WANTARROWS;
}

void TCustomTabControl::WMKeyDown(TWMKeyDown& Message) {
    // A key taken by the key-down handling goes no further.
    if (DoKeyDown(Message)) return;
    const int Count = GetTabCount();
    switch (Message.CharCode()) {
    case VK_LEFT:
    case VK_UP:
        // Left/Up and Right/Down stop at the ends and do not wrap around. With no tabs, End asks
        // for -1, which SelectTab rejects.
        if (FTabIndex > 0) SelectTab(FTabIndex - 1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (FTabIndex < Count - 1) SelectTab(FTabIndex + 1);
        break;
    case VK_HOME:
        SelectTab(0);
        break;
    case VK_END:
        SelectTab(Count - 1);
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

void TCustomTabControl::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // The selected tab alone is repainted, to add or remove its focus rectangle.
    InvalidateTab(FTabIndex);
}

void TCustomTabControl::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    InvalidateTab(FTabIndex);
}

void TCustomTabControl::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // Caption widths and the automatic row height come from the font, so the whole layout is
    // redone.
    Changed();
}

void TCustomTabControl::CMEnabledChanged(TMessage& Message) {
    TCustomControl::CMEnabledChanged(Message);
    Invalidate();
}

void TCustomTabControl::CMHintShow(TCMHintShow& Message) {
    TCustomControl::CMHintShow(Message);
    THintInfo* Info = Message.HintInfo();
    if (!Info) return;
    // Over a tab with its own hint, the control's hint is replaced by the tab's short hint.
    const int Tab = IndexOfTabAt(Info->CursorPos.X, Info->CursorPos.Y);
    if (Tab < 0) return;
    const String Hint = GetTabHint(Tab);
    if (Hint.empty()) return;
    Info->HintStr = GetShortHint(Hint);
    // The hint is tied to that tab's rectangle, so moving to another tab asks for the hint again.
    Info->CursorRect = TabRect(Tab);
}

// ---- TTabSheet --------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
    // A sheet starts hidden; the page control shows it only when it becomes the active page.
    // Colour follows the parent.
    SetVisible(false);
    SetColor(clBtnFace);
    SetParentColor(true);
}

TTabSheet::~TTabSheet() {
    // A destroyed sheet leaves the page control's list first, so no entry points to it.
    if (TPageControl* P = PageControl()) P->RemovePage(this);
}

void TTabSheet::Published(TPublisher<TTabSheet>& P) {
    // The page control shows the active sheet and hides the others.
    P.Property(u"Visible", &TTabSheet::Visible, &TTabSheet::SetVisible).Stored(false);
    P.Property(u"Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted).Default(false);
    P.Property(u"ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(-1);
    // Neither the Visible nor the PageIndex value is written out.
    P.Property(u"PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
    P.Property(u"TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
    P.Property(u"OnShow", &TTabSheet::OnShow);
    P.Property(u"OnHide", &TTabSheet::OnHide);
}

TPageControl* TTabSheet::PageControl() const {
    // A sheet whose parent is not a page control has no page control, so it has no page index and
    // no tab index.
    return dynamic_cast<TPageControl*>(Parent());
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    SetParent(Value);
}

// The page index counts every sheet, while TabIndex skips sheets without a tab. For example, with
// sheets A, B (tab hidden) and C, C has page index 2 and tab index 1.
int TTabSheet::PageIndex() const {
    TPageControl* P = PageControl();
    if (!P) return -1;
    auto It = std::find(P->FPages.begin(), P->FPages.end(), this);
    return It == P->FPages.end() ? -1 : int(It - P->FPages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (TPageControl* P = PageControl()) P->MovePage(this, Value);
}

int TTabSheet::TabIndex() const {
    TPageControl* P = PageControl();
    if (!P || !FTabVisible) return -1;
    int Index = 0;
    for (TTabSheet* S : P->FPages) {
        if (S == this) return Index;
        if (S->FTabVisible) ++Index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible == Value) return;
    FTabVisible = Value;
    // A tab shown or hidden can shift the tab indices and the active page, so the page control
    // re-syncs.
    TabChanged();
}

void TTabSheet::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    TabChanged();
}

void TTabSheet::SetHighlighted(bool Value) {
    if (FHighlighted == Value) return;
    FHighlighted = Value;
    // Highlighting changes only colours, so a repaint is enough.
    if (TPageControl* P = PageControl()) P->Invalidate();
}

void TTabSheet::TabChanged() {
    if (TPageControl* P = PageControl()) P->PageTabChanged(this);
}

void TTabSheet::CMTextChanged(TMessage& Message) {
    TWinControl::CMTextChanged(Message);
    TabChanged();
}

void TTabSheet::CMShowingChanged(TMessage& Message) {
    TWinControl::CMShowingChanged(Message);
    // OnShow and OnHide follow the Showing state, which also depends on the sheet's parents, not
    // only on its own Visible.
    if (Showing())
        DoShow();
    else
        DoHide();
}

void TTabSheet::DoShow() {
    if (OnShow) OnShow(this);
}

void TTabSheet::DoHide() {
    if (OnHide) OnHide(this);
}

// ---- TPageControl -----------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
    // With the list emptied, RemovePage calls from sheets destroyed afterwards find nothing to
    // update.
    FActivePage = nullptr;
    FPages.clear();
}

void TPageControl::Published(TPublisher<TPageControl>& P) {
    P.Property(u"ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
    P.Property(u"HotTrack", &TPageControl::HotTrack, &TPageControl::SetHotTrack).Default(false);
    P.Property(u"Images", &TPageControl::Images, &TPageControl::SetImages);
    P.Property(u"MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine).Default(false);
    P.Property(u"OwnerDraw", &TPageControl::OwnerDraw, &TPageControl::SetOwnerDraw).Default(false);
    P.Property(u"RaggedRight", &TPageControl::RaggedRight, &TPageControl::SetRaggedRight).Default(false);
    P.Property(u"Style", &TPageControl::Style, &TPageControl::SetStyle).Default(tsTabs);
    P.Property(u"TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight).Default(0);
    P.Property(u"TabPosition", &TPageControl::TabPosition, &TPageControl::SetTabPosition).Default(tpTop);
    P.Property(u"TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth).Default(0);
    P.Property(u"OnChange", &TPageControl::OnChange);
    P.Property(u"OnChanging", &TPageControl::OnChanging);
    P.Property(u"OnDrawTab", &TPageControl::OnDrawTab);
    P.Property(u"OnGetImageIndex", &TPageControl::OnGetImageIndex);
}

TTabSheet* TPageControl::Pages(int Index) const {
    // Out-of-range access throws EListError, unlike PageOfTab, which returns null.
    if (Index < 0 || Index >= PageCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FPages[std::size_t(Index)];
}

// Tab index n is the n-th sheet with a visible tab; sheets without tabs are skipped. Negative and
// too large indices give null.
TTabSheet* TPageControl::PageOfTab(int TabIndex) const {
    if (TabIndex < 0) return nullptr;
    int Index = 0;
    for (TTabSheet* S : FPages) {
        if (!S->TabVisible()) continue;
        if (Index == TabIndex) return S;
        ++Index;
    }
    return nullptr;
}

int TPageControl::GetTabCount() const {
    // Only sheets with a visible tab count toward the tabs that Layout places.
    return int(std::count_if(FPages.begin(), FPages.end(), [](TTabSheet* S) { return S->TabVisible(); }));
}

String TPageControl::GetTabCaption(int Index) const {
    TTabSheet* S = PageOfTab(Index);
    return S ? S->Caption() : String();
}

bool TPageControl::GetTabHighlighted(int Index) const {
    TTabSheet* S = PageOfTab(Index);
    return S && S->Highlighted();
}

String TPageControl::GetTabHint(int Index) const {
    TTabSheet* S = PageOfTab(Index);
    return S ? S->Hint() : String();
}

int TPageControl::GetImageIndex(int TabIndex) {
    TTabSheet* S = PageOfTab(TabIndex);
    // Unlike the base class, the default image is the sheet's ImageIndex (-1 when there is no
    // sheet), and the handler may still change it.
    int Index = S ? S->ImageIndex() : -1;
    if (OnGetImageIndex) OnGetImageIndex(this, TabIndex, Index);
    return Index;
}

void TPageControl::SetTabIndexValue(int Index) {
    // Every tab selection goes through the active page, so the shown sheet and the tab index
    // always change together. An unknown tab gives no active page.
    SetActivePage(PageOfTab(Index));
}

int TPageControl::ActivePageIndex() const {
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
    // Out-of-range page indices select no page.
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[std::size_t(Value)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // A sheet that belongs to another page control is ignored.
    if (Page && Page->PageControl() != this) return;
    if (Page == FActivePage) {
        // Selecting the current page again only re-syncs the tab index, which may have moved
        // because tabs elsewhere were shown or hidden.
        TCustomTabControl::SetTabIndexValue(Page ? Page->TabIndex() : -1);
        return;
    }
    // The focus leaves a page that goes out of sight for the page control.
    TCustomForm* Form = GetParentForm(this);
    TWinControl* Focus = Form ? Form->ActiveControl() : nullptr;
    // If the focus is inside the page being left, it first moves to the page control itself, when
    // the control can take it and the form is visible, so it does not stay in a hidden page.
    if (FActivePage && Focus && FActivePage->ContainsControl(Focus) && CanFocus() && Form->Visible())
        SetFocus();
    TTabSheet* Old = FActivePage;
    FActivePage = Page;
    if (Page) {
        // The new page is sized and raised before it is shown, so it appears at once in the
        // display area. The old page is hidden only afterwards.
        Page->SetBoundsRect(DisplayRect());
        Page->BringToFront();
        Page->SetVisible(true);
    }
    if (Old) Old->SetVisible(false);
    TCustomTabControl::SetTabIndexValue(Page ? Page->TabIndex() : -1);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
    const int Count = PageCount();
    if (Count == 0) return nullptr;
    auto It = std::find(FPages.begin(), FPages.end(), CurPage);
    // Without a current page, the search starts from just outside the list. For example, with 3
    // pages, forward begins at 0 and backward at 2.
    int Start = It == FPages.end() ? (GoForward ? Count - 1 : 0) : int(It - FPages.begin());
    for (int Step = 1; Step <= Count; ++Step) {
        // Step runs up to Count, so the current page itself comes last. Callers treat getting it
        // back as "no other page".
        const int I = GoForward ? (Start + Step) % Count : (Start - Step + Count) % Count;
        TTabSheet* P = FPages[std::size_t(I)];
        if (!CheckTabVisible || P->TabVisible()) return P;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
    TTabSheet* Page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
    // Nothing happens when no other page qualifies or OnChanging vetoes. OnChange fires only after
    // the switch.
    if (!Page || Page == FActivePage || !CanChange()) return;
    SetActivePage(Page);
    Change();
}

void TPageControl::InsertPage(TTabSheet* Page) {
    // A sheet already in the list is not added twice.
    if (std::find(FPages.begin(), FPages.end(), Page) != FPages.end()) return;
    FPages.push_back(Page);
    // The first sheet with a visible tab becomes active. Later sheets stay hidden, and the tab
    // index is re-synced.
    if (!FActivePage && Page->TabVisible()) {
        SetActivePage(Page);
    } else {
        Page->SetVisible(false);
        TCustomTabControl::SetTabIndexValue(FActivePage ? FActivePage->TabIndex() : -1);
    }
    TabsChanged();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    auto It = std::find(FPages.begin(), FPages.end(), Page);
    if (It == FPages.end()) return;
    // While the page control is being destroyed, no successor is chosen and no re-layout runs.
    const bool Closing = ComponentState().Contains(csDestroying);
    TTabSheet* Next = nullptr;
    if (Page == FActivePage && !Closing) {
        // The successor is found before erasing, because the search starts from the removed page's
        // position. The page itself coming back means there is none.
        Next = FindNextPage(Page, true, true);
        if (Next == Page) Next = nullptr;
    }
    FPages.erase(It);
    if (Page == FActivePage) {
        FActivePage = nullptr;
        if (Next)
            SetActivePage(Next);
        else
            TCustomTabControl::SetTabIndexValue(-1);
    } else {
        // Removing an inactive page can shift the active page's tab index.
        TCustomTabControl::SetTabIndexValue(FActivePage ? FActivePage->TabIndex() : -1);
    }
    if (!Closing) TabsChanged();
}

void TPageControl::MovePage(TTabSheet* Page, int NewIndex) {
    auto It = std::find(FPages.begin(), FPages.end(), Page);
    if (It == FPages.end()) return;
    // The target is clamped into the list. For example, in [A, B, C, D], moving A to 2 gives [B,
    // C, A, D].
    NewIndex = std::clamp(NewIndex, 0, PageCount() - 1);
    if (int(It - FPages.begin()) == NewIndex) return;
    FPages.erase(It);
    FPages.insert(FPages.begin() + NewIndex, Page);
    PageTabChanged(Page);
}

void TPageControl::PageTabChanged(TTabSheet* Page) {
    // The active page lost its tab: the next page with a tab takes over.
    if (Page == FActivePage && !Page->TabVisible()) {
        TTabSheet* Next = FindNextPage(Page, true, true);
        SetActivePage(Next == Page ? nullptr : Next);
    }
    if (!FActivePage) {
        // Without an active page, the changed page becomes active only if it is the first sheet
        // with a visible tab, as when a hidden tab is shown again.
        if (TTabSheet* First = FindNextPage(nullptr, true, true); First && First == Page)
            SetActivePage(First);
    }
    TCustomTabControl::SetTabIndexValue(FActivePage ? FActivePage->TabIndex() : -1);
    TabsChanged();
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
    const TRect Display = DisplayRect();
    for (TTabSheet* S : FPages)
        S->SetBoundsRect(Display);
    TCustomTabControl::AlignControls(AControl, Rect);
}

void TPageControl::CMControlChange(TCMControlChange& Message) {
    TCustomTabControl::CMControlChange(Message);
    auto* Page = dynamic_cast<TTabSheet*>(Message.Control());
    if (!Page) return;
    // Sheets inserted or removed as children are added to or removed from the page list. Other
    // child controls are not pages.
    if (Message.Inserting())
        InsertPage(Page);
    else
        RemovePage(Page);
}

void TPageControl::CMDialogKey(TCMDialogKey& Message) {
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages while the focus is here or on a page.
    if (Message.CharCode() == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        TWinControl* Focus = FindControl(GetFocus());
        // Only when the focus is this control or inside it; otherwise Ctrl+Tab goes on to the
        // inherited dialog handling.
        if (Focus && ContainsControl(Focus)) {
            // Shift held turns backward. A result of 1 marks the key as used, so it does not move
            // the focus.
            SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
            Message.Result = 1;
            return;
        }
    }
    TCustomTabControl::CMDialogKey(Message);
}
