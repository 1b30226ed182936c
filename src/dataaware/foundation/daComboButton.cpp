/*
 * Draws and manages small glyph buttons: combo drop-down and ellipsis buttons, and spin arrows.
 * Glyph images are cut from a strip bitmap of up to four square images. They are built lazily for
 * each button state and stored in image lists that a global cache shares among all glyphs of the
 * same size. TdaComboButtonGlyph owns the strip, builds the per-state images, lays out the glyph
 * and caption, and draws both. TdaComboButton is a graphic control that keeps group and down
 * state, follows an action, tracks the mouse, and paints either classically or with the theme;
 * TdaSpinControlButton paints a themed scroll arrow. The cache and the counts of live glyph
 * objects and buttons are file-wide state.
 */
#include "dataaware/foundation/daComboButton.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Themes.h"

#include <algorithm>

// ---- Glyph lists and cache -------------------------------------------------------------------

TGlyphList::TGlyphList(int AWidth, int AHeight) : TImageList(nullptr) {
    // Every image in the list has this size, and TGlyphCache::GetList matches lists by it.
    SetSize(AWidth, AHeight);
}

// A slot freed by Delete is reused before the list grows. With Used = {true, false, true}, index 1
// is refilled. When every slot is used, a blank image reserves a new slot, Used grows to cover it,
// and ReplaceMasked then writes the real image with its mask.
int TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
    auto Free = std::find(Used.begin(), Used.end(), false);
    int Index;
    if (Free == Used.end()) {
        TBitmap Blank(Width(), Height());
        Index = TImageList::AddMasked(&Blank, clNone);
        Used.resize(Index + 1, false);
    } else {
        Index = int(Free - Used.begin());
    }
    ReplaceMasked(Index, Image, MaskColor);
    Used[Index] = true;
    ++FCount;
    return Index;
}

// Only marks the slot free; the image stays in the list until a later AddMasked overwrites it. An
// out-of-range or already free index is ignored, so FCount never drops twice for one slot.
void TGlyphList::Delete(int Index) {
    if (Index < 0 || Index >= int(Used.size()) || !Used[Index]) return;
    Used[Index] = false;
    --FCount;
}

// The cache owns its lists and frees any still held.
TGlyphCache::~TGlyphCache() {
    for (TGlyphList* L : GlyphLists)
        delete L;
}

// Lists are searched newest first and shared by every glyph of the same width and height; a new
// list is made only on a miss. The cache keeps ownership, so a list goes back through ReturnList
// rather than being deleted.
TGlyphList* TGlyphCache::GetList(int AWidth, int AHeight) {
    for (auto It = GlyphLists.rbegin(); It != GlyphLists.rend(); ++It)
        if ((*It)->Width() == AWidth && (*It)->Height() == AHeight) return *It;
    GlyphLists.push_back(new TGlyphList(AWidth, AHeight));
    return GlyphLists.back();
}

void TGlyphCache::ReturnList(TGlyphList* List) {
    // A list is freed only once none of its slots is in use, so images other glyphs still hold
    // survive. A pointer the cache does not hold is ignored.
    if (!List || List->UsedCount() != 0) return;
    auto It = std::find(GlyphLists.begin(), GlyphLists.end(), List);
    if (It == GlyphLists.end()) return;
    GlyphLists.erase(It);
    delete List;
}

namespace {

// The one cache, made with the first glyph object and freed with the last once it is empty.
TGlyphCache* GlyphCache = nullptr;
// GlyphObjects counts live TdaComboButtonGlyph objects; LivingButtons is kept by the
// TdaComboButton constructor and destructor and reported by LivingCount.
int GlyphObjects = 0;
int LivingButtons = 0;

// ColorToRGB turns system colours such as clBtnFace into plain RGB, so they can be compared with
// colours read back from pixels.
TColor SolidOf(TColor C) {
    return TColor(ColorToRGB(C));
}

// Copies part Index of a strip of NumGlyphs images into Part.
void CopyPart(TBitmap* Strip, int Index, int W, int H, TBitmap& Part) {
    // The source rectangle is column Index of the strip: with W = 16 and Index = 2 it spans x 32
    // to 48.
    Part.SetSize(W, H);
    Part.Canvas()->CopyRect(TRect(0, 0, W, H), Strip->Canvas(), TRect(Index * W, 0, Index * W + W, H));
}

} // namespace

// ---- TdaComboButtonGlyph ---------------------------------------------------------------------

TdaComboButtonGlyph::TdaComboButtonGlyph(TdaComboButton* AComboButton)
    : FComboButton(AComboButton), FOriginal(std::make_unique<TBitmap>()) {
    // An edit made directly on the bitmap, not through SetGlyph, still drops the built images and
    // notifies the owner.
    FOriginal->OnChange = [this](TObject* S) { GlyphChanged(S); };
    if (!GlyphCache) GlyphCache = new TGlyphCache;
    ++GlyphObjects;
}

TdaComboButtonGlyph::~TdaComboButtonGlyph() {
    // The handler is detached first so that nothing done during teardown calls back into the dying
    // object.
    FOriginal->OnChange = nullptr;
    Invalidate();
    // The cache is freed only when the last glyph object goes and no lists remain in it; otherwise
    // it stays until a later glyph's destructor finds it empty.
    if (--GlyphObjects == 0 && GlyphCache && GlyphCache->Empty()) {
        delete GlyphCache;
        GlyphCache = nullptr;
    }
}

// FIndexs holds one list index per button state, with -1 meaning not built. Each built slot is
// freed and the list is handed back; the cache deletes it only if no other glyph still uses it.
void TdaComboButtonGlyph::Invalidate() {
    for (int& I : FIndexs) {
        if (I != -1 && FGlyphList) FGlyphList->Delete(I);
        I = -1;
    }
    if (FGlyphList && GlyphCache) GlyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TdaComboButtonGlyph::GlyphChanged(TObject*) {
    Invalidate();
    if (OnChange) OnChange(FComboButton);
}

// The handler is off during Assign so the assignment does not fire GlyphChanged, which would send
// OnChange a second time.
void TdaComboButtonGlyph::SetGlyph(TBitmap* Value) {
    Invalidate();
    FOriginal->OnChange = nullptr;
    FOriginal->Assign(Value);
    FOriginal->OnChange = [this](TObject* S) { GlyphChanged(S); };
    // A strip of square images tells how many it holds.
    if (Value && !FOriginal->Empty() && FOriginal->Height() > 0 &&
        FOriginal->Width() % FOriginal->Height() == 0) {
        // A 64 by 16 strip gives N = 4 and four glyphs; an 80 by 16 strip gives N = 5, which
        // counts as one glyph. A null value or a width that is not a multiple of the height keeps
        // the previous count.
        const int N = FOriginal->Width() / FOriginal->Height();
        FNumGlyphs = N <= 4 ? N : 1;
    }
    if (OnChange) OnChange(FComboButton);
}

void TdaComboButtonGlyph::SetNumGlyphs(int Value) {
    // Out-of-range counts are pulled into 1 to 4: 0 becomes 1 and 7 becomes 4.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    Invalidate();
    FNumGlyphs = Value;
    if (OnChange) OnChange(FComboButton);
}

int TdaComboButtonGlyph::CreateButtonGlyph(TButtonState State) {
    // A strip without a third image has no down image, so a pressed button uses the up image and
    // its slot; the result is cached in FIndexs by state.
    if (State == bsDown && FNumGlyphs < 3) State = bsUp;
    if (FIndexs[State] != -1) return FIndexs[State];
    if (FOriginal->Empty() || FOriginal->Width() == 0 || FOriginal->Height() == 0) return -1;
    // A 48 by 16 strip with three glyphs gives W = 16. W reaches 0 only when the bitmap is
    // narrower than the glyph count.
    const int W = FOriginal->Width() / FNumGlyphs, H = FOriginal->Height();
    if (W <= 0) return -1;
    if (!FGlyphList) {
        if (!GlyphCache) GlyphCache = new TGlyphCache;
        FGlyphList = GlyphCache->GetList(W, H);
    }
    // The strip holds one image per state in the order of int(State); a state beyond the strip's
    // count uses image 0.
    const int Part = int(State) < FNumGlyphs ? int(State) : 0;
    TBitmap Image(W, H);
    const TColor AutoColor = FOriginal->TransparentColor();
    if (State != bsDisabled) {
        CopyPart(FOriginal.get(), Part, W, H, Image);
        // A fixed transparent mode uses this object's TransparentColor; otherwise the bitmap's
        // automatic colour masks the image.
        const TColor Mask = FOriginal->TransparentMode() == tmFixed ? TransparentColor : AutoColor;
        FIndexs[State] = FGlyphList->AddMasked(&Image, Mask);
    } else if (FNumGlyphs > 1) {
        // The glyph's own disabled image, recoloured to the system's button colours.
        CopyPart(FOriginal.get(), Part, W, H, Image);
        // The bottom-left pixel is taken as background and repainted in clBtnFace, which is then
        // the mask colour. White becomes highlight and gray becomes shadow, so the image follows
        // the system colours.
        const TColor Key = SolidOf(Image.Canvas()->Pixels(0, H - 1));
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const TColor C = SolidOf(Image.Canvas()->Pixels(X, Y));
                if (C == clWhite)
                    Image.Canvas()->SetPixels(X, Y, clBtnHighlight);
                else if (C == clGray)
                    Image.Canvas()->SetPixels(X, Y, clBtnShadow);
                else if (C == Key)
                    Image.Canvas()->SetPixels(X, Y, clBtnFace);
            }
        FIndexs[State] = FGlyphList->AddMasked(&Image, SolidOf(clBtnFace));
    } else {
        // Embossed: the glyph's shape once in the highlight colour offset by (1, 1), once in
        // the shadow colour in place, on the button face.
        TBitmap Source;
        // A one-image strip has no disabled image, so the shape is taken from image 0.
        CopyPart(FOriginal.get(), 0, W, H, Source);
        const TColor Key = SolidOf(Source.Canvas()->Pixels(0, H - 1));
        Image.Canvas()->Brush()->SetColor(clBtnFace);
        Image.Canvas()->FillRect(TRect(0, 0, W, H));
        for (int Pass = 0; Pass < 2; ++Pass) {
            const int D = Pass == 0 ? 1 : 0;
            const TColor Paint = Pass == 0 ? clBtnHighlight : clBtnShadow;
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) {
                    const TColor C = SolidOf(Source.Canvas()->Pixels(X, Y));
                    // Monochrome: light pixels and the key are background, the rest is shape.
                    const bool Shape = C != Key && (GetRValue(C) + GetGValue(C) + GetBValue(C)) < 3 * 192;
                    if (Shape && X + D < W && Y + D < H) Image.Canvas()->SetPixels(X + D, Y + D, Paint);
                }
        }
        // Face-coloured pixels are masked, so only the two painted colours show.
        FIndexs[State] = FGlyphList->AddMasked(&Image, SolidOf(clBtnFace));
    }
    return FIndexs[State];
}

void TdaComboButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& GlyphPos, TButtonState State,
                                          bool Transparent) {
    if (FOriginal->Empty()) return;
    // The image is built on first use for the state and reused after.
    const int Index = CreateButtonGlyph(State);
    if (Index < 0) return;
    // Under a theme the list draws the image dimmed for disabled. Otherwise, transparent and
    // exclusive buttons keep their background, and exclusive buttons keep their checked pattern.
    // Other buttons get the face colour as background, which is restored afterwards because the
    // list is shared with other glyphs.
    if (daThemesActive(FComboButton)) {
        FGlyphList->Draw(Canvas, GlyphPos.X, GlyphPos.Y, Index, State != bsDisabled);
        return;
    }
    if (Transparent || State == bsExclusive) {
        FGlyphList->Draw(Canvas, GlyphPos.X, GlyphPos.Y, Index, dsTransparent, itImage);
    } else {
        const TColor Old = FGlyphList->BkColor();
        FGlyphList->SetBkColor(SolidOf(clBtnFace));
        FGlyphList->Draw(Canvas, GlyphPos.X, GlyphPos.Y, Index, dsNormal, itImage);
        FGlyphList->SetBkColor(Old);
    }
}

void TdaComboButtonGlyph::DrawButtonText(TCanvas* Canvas, const String& Caption, TRect TextBounds,
                                         TButtonState State, Cardinal BiDiFlags) {
    if (Caption.empty()) return;
    Canvas->Brush()->SetStyle(bsClear);
    const Cardinal Flags = BiDiFlags | DT_CENTER | DT_VCENTER;
    // Disabled text is embossed like the disabled glyph: a highlight copy offset by (1, 1), then a
    // shadow copy in place.
    if (State == bsDisabled) {
        TRect R = TextBounds;
        OffsetRect(R, 1, 1);
        Canvas->Font()->SetColor(clBtnHighlight);
        DrawText(Canvas, Caption, R, Flags);
        R = TextBounds;
        Canvas->Font()->SetColor(clBtnShadow);
        DrawText(Canvas, Caption, R, Flags);
    } else {
        DrawText(Canvas, Caption, TextBounds, Flags);
    }
}

void TdaComboButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                           const String& Caption, TButtonLayout Layout, int Margin,
                                           int Spacing, TPoint& GlyphPos, TRect& TextBounds,
                                           Cardinal BiDiFlags) {
    // Right-to-left reading mirrors left and right layouts; top and bottom stay.
    if (BiDiFlags & DT_RTLREADING) {
        if (Layout == blGlyphLeft)
            Layout = blGlyphRight;
        else if (Layout == blGlyphRight)
            Layout = blGlyphLeft;
    }
    const TPoint ClientSize{Client.Width(), Client.Height()};
    TPoint GlyphSize{0, 0};
    if (!FOriginal->Empty()) GlyphSize = {FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
    TPoint TextSize{0, 0};
    if (!Caption.empty()) {
        // DT_CALCRECT only measures: word-wrapped to the client width, the text's width and height
        // come back in TextBounds.
        TextBounds = TRect(0, 0, Client.Width(), 0);
        DrawText(Canvas, Caption, TextBounds, DT_CALCRECT | BiDiFlags | DT_WORDBREAK);
        TextSize = {TextBounds.Width(), TextBounds.Height()};
    } else {
        TextBounds = TRect();
    }
    const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    if (Horizontal) {
        // The cross axis is centred, rounding up: a client height of 23 and a glyph of 16 give (23
        // - 16 + 1) / 2 = 4.
        GlyphPos.Y = (ClientSize.Y - GlyphSize.Y + 1) / 2;
        TextBounds.Top = (ClientSize.Y - TextSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (ClientSize.X - GlyphSize.X + 1) / 2;
        TextBounds.Left = (ClientSize.X - TextSize.X + 1) / 2;
    }
    // Spacing applies only between a glyph and a text; with just one of them it is 0.
    if (TextSize.X == 0 || GlyphSize.X == 0) Spacing = 0;
    const int Extent = Horizontal ? ClientSize.X : ClientSize.Y;
    const int G = Horizontal ? GlyphSize.X : GlyphSize.Y;
    const int T = Horizontal ? TextSize.X : TextSize.Y;
    // -1 means computed. With both at -1 over an extent of 100, a glyph of 16 and text of 40, the
    // leftover 44 splits into thirds: margin and spacing are 14 each. With spacing 4, the margin
    // centres the pair: (100 - 16 - 4 - 40 + 1) / 2 = 20. With margin 4, the spacing is half the
    // remainder: (100 - 4 - 16 - 40) / 2 = 20.
    if (Margin == -1) {
        if (Spacing == -1) {
            Margin = (Extent - G - T) / 3;
            Spacing = Margin;
        } else {
            Margin = (Extent - G - Spacing - T + 1) / 2;
        }
    } else if (Spacing == -1) {
        Spacing = (Extent - Margin - G - T) / 2;
    }
    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        TextBounds.Left = GlyphPos.X + GlyphSize.X + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = ClientSize.X - Margin - GlyphSize.X;
        TextBounds.Left = GlyphPos.X - Spacing - TextSize.X;
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        TextBounds.Top = GlyphPos.Y + GlyphSize.Y + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = ClientSize.Y - Margin - GlyphSize.Y;
        TextBounds.Top = GlyphPos.Y - Spacing - TextSize.Y;
        break;
    }
    TextBounds.Right = TextBounds.Left + TextSize.X;
    TextBounds.Bottom = TextBounds.Top + TextSize.Y;
    // Positions so far are client-relative; both are moved to the client origin. The glyph always
    // takes the press offset, but themed text does not.
    GlyphPos.X += Client.Left + Offset.X;
    GlyphPos.Y += Client.Top + Offset.Y;
    const bool Themed = daThemesActive(FComboButton);
    OffsetRect(TextBounds, Client.Left + (Themed ? 0 : Offset.X), Client.Top + (Themed ? 0 : Offset.Y));
}

TRect TdaComboButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                const String& Caption, TButtonLayout Layout, int Margin, int Spacing,
                                TButtonState State, bool Transparent, Cardinal BiDiFlags) {
    TPoint GlyphPos;
    TRect TextBounds;
    // Returns where the caption went.
    CalcButtonLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, GlyphPos, TextBounds,
                     BiDiFlags);
    DrawButtonGlyph(Canvas, GlyphPos, State, Transparent);
    DrawButtonText(Canvas, Caption, TextBounds, State, BiDiFlags);
    return TextBounds;
}

// ---- TdaComboButton --------------------------------------------------------------------------

// The button's link also keeps a grouped button's group and down state with the action's.
class TdaComboButtonActionLink : public TControlActionLink {
    DECLARE_CLASS(TdaComboButtonActionLink, TControlActionLink)
public:
    explicit TdaComboButtonActionLink(TdaComboButton* AClient = nullptr)
        : TControlActionLink(AClient), FButton(AClient) {}

    // Checked state is linked only for a grouped button that allows all up and whose down state
    // already matches the action.
    bool IsCheckedLinked() const override {
        return TActionLink::IsCheckedLinked() && FButton->GroupIndex() != 0 && FButton->AllowAllUp() &&
               FButton->Down() == Custom()->Checked();
    }
    bool IsGroupIndexLinked() const override {
        return TActionLink::IsGroupIndexLinked() && FButton->GroupIndex() == Custom()->GroupIndex();
    }
    // Changes from the action reach the button only while the matching link test holds.
    void SetChecked(bool Value) override {
        if (IsCheckedLinked()) FButton->SetDown(Value);
    }
    void SetGroupIndex(int Value) override {
        if (IsGroupIndexLinked()) FButton->SetGroupIndex(Value);
    }

private:
    TdaComboButton* FButton;
};

TdaComboButton::TdaComboButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TdaComboButtonGlyph>(this)) {
    // Any glyph change repaints the button.
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(0, 0, 22, 23);
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
    SetParentFont(true);
    SetColor(clBtnFace);
    ++LivingButtons;
}

TdaComboButton::~TdaComboButton() {
    --LivingButtons;
}

int TdaComboButton::LivingCount() {
    return LivingButtons;
}

void TdaComboButton::Published(TPublisher<TdaComboButton>& P) {
    using C = TdaComboButton;
    P.Property(u"Action", &C::Action, &C::SetAction);
    P.Property(u"AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp).Default(false);
    // BiDiMode is stored only when the button does not take its parent's.
    P.Property(u"BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Stored([](C* Self) {
        return !Self->ParentBiDiMode();
    });
    P.Property(u"GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(0);
    P.Property(u"Down", &C::Down, &C::SetDown).Default(false);
    P.Property(u"Flat", &C::Flat, &C::SetFlat).Default(false);
    P.Property(u"Glyph", &C::Glyph, &C::SetGlyph);
    P.Property(u"Layout", &C::Layout, &C::SetLayout).Default(blGlyphLeft);
    P.Property(u"Margin", &C::Margin, &C::SetMargin).Default(-1);
    P.Property(u"NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs).Default(1);
    P.Property(u"ParentBiDiMode", &C::ParentBiDiMode, &C::SetParentBiDiMode).Default(true);
    P.Property(u"PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
    P.Property(u"Spacing", &C::Spacing, &C::SetSpacing).Default(4);
    P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(true);
}

TBasicAction* TdaComboButton::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TdaComboButton::SetAction(TBasicAction* Value) {
    // The callback applies the action's properties; while loading it checks defaults, so stored
    // values are kept.
    LinkClientToAction(this, FActionLink, Value,
                       [this](TBasicAction* A) { ActionChange(A, ComponentState().Contains(csLoading)); });
}

void TdaComboButton::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    ControlActionChange(this, A, CheckDefaults);
    // The group comes from the action unless loading gives the button a group of its own. Down
    // follows the action's Checked only for a grouped button that allows all up, and while loading
    // only if the button is not already down.
    if (!CheckDefaults || FGroupIndex == 0) SetGroupIndex(A->GroupIndex());
    if (FGroupIndex != 0 && FAllowAllUp && (!CheckDefaults || !FDown)) SetDown(A->Checked());
    // A button without a glyph shows the action's image, on the colour a glyph takes as transparent.
    TCustomImageList* Images = A->ActionList() ? A->ActionList()->Images() : nullptr;
    // Only an image index inside the action list's images is copied. The image is drawn over a
    // filled bitmap of its own size, which SetGlyph then counts as one glyph when square.
    const bool NoGlyph = !Glyph() || Glyph()->Empty();
    if (NoGlyph && Images && A->ImageIndex() >= 0 && A->ImageIndex() < Images->Count()) {
        TBitmap Image;
        Image.SetSize(Images->Width(), Images->Height());
        Image.Canvas()->Brush()->SetColor(clFuchsia);
        Image.Canvas()->FillRect(TRect(0, 0, Images->Width(), Images->Height()));
        Images->Draw(Image.Canvas(), 0, 0, A->ImageIndex());
        SetGlyph(&Image);
    }
}

void TdaComboButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // Clears the link when the action is freed, so Action() never returns a removed object.
    if (Operation == opRemove && AComponent == Action()) SetAction(nullptr);
}

void TdaComboButton::SetGlyph(TBitmap* Value) {
    FGlyph->SetGlyph(Value);
    Invalidate();
}

void TdaComboButton::SetNumGlyphs(int Value) {
    // Counts above 4 are capped here; counts below 1 are clamped by the glyph.
    if (Value > 4) Value = 4;
    if (Value == FGlyph->NumGlyphs()) return;
    FGlyph->SetNumGlyphs(Value);
    Invalidate();
}

void TdaComboButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

void TdaComboButton::SetLayout(TButtonLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

void TdaComboButton::SetSpacing(int Value) {
    if (Value == FSpacing) return;
    FSpacing = Value;
    Invalidate();
}

void TdaComboButton::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    daSetTransparentStyle(this, Value);
    Invalidate();
}

void TdaComboButton::SetMargin(int Value) {
    // Values below -1 are refused; -1 lets CalcButtonLayout compute the margin.
    if (Value == FMargin || Value < -1) return;
    FMargin = Value;
    Invalidate();
}

void TdaComboButton::SetEllipsis(bool Value) {
    if (Value == FEllipsis) return;
    FEllipsis = Value;
    Invalidate();
}

void TdaComboButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    UpdateExclusive();
}

void TdaComboButton::SetAllowAllUp(bool Value) {
    if (Value == FAllowAllUp) return;
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TdaComboButton::SetDown(bool Value) {
    // An ungrouped button can never be down. A grouped button that does not allow all up cannot be
    // raised here; only another button of its group pressing down raises it, through
    // ButtonPressed. Going down broadcasts, so the rest of the group can raise.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value) {
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Repaint();
    }
    if (Value) UpdateExclusive();
}

void TdaComboButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !Parent()) return;
    // WParam carries the group and LParam the sender. The broadcast reaches every control of the
    // parent, this one included, which ButtonPressed ignores.
    TMessage M{};
    M.Msg = CM_BUTTONPRESSED;
    M.WParam = WPARAM(FGroupIndex);
    M.LParam = LPARAM(this);
    Parent()->Broadcast(M);
}

void TdaComboButton::ButtonPressed(int Group, TdaComboButton* Sender) {
    // A same-group button going down raises this one directly, bypassing SetDown and its all-up
    // rule, and unchecks this button's action. The sender's AllowAllUp is copied, so the group
    // shares one setting.
    if (Group != FGroupIndex || Sender == this) return;
    if (Sender->Down() && FDown) {
        FDown = false;
        FState = bsUp;
        if (auto* A = dynamic_cast<TCustomAction*>(Action())) A->SetChecked(false);
        Invalidate();
    }
    FAllowAllUp = Sender->AllowAllUp();
}

void TdaComboButton::Click() {
    // Without a handler of its own the button runs its action.
    if (OnClick || !Action()) return TGraphicControl::Click();
    FActionLink->Execute(this);
}

void TdaComboButton::Loaded() {
    TGraphicControl::Loaded();
    // Loading applies the action with defaults checked, then builds the glyph for the current
    // enabled state in advance.
    if (TBasicAction* A = Action()) ActionChange(A, true);
    FGlyph->CreateButtonGlyph(Enabled() ? bsUp : bsDisabled);
}

void TdaComboButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The tracking begins before the press's event, so that a question it asks ends it.
    if (Button == mbLeft && Enabled()) BeginButtonTracking(*this, FDragging, FState, FDown);
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TdaComboButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (FDragging) {
        // While dragging, the look follows the pointer: bsDown inside and bsUp outside, while a
        // down button stays bsExclusive. It repaints only on a change.
        const bool Inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
        TButtonState New = Inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
        if (New != FState) {
            FState = New;
            Invalidate();
        }
    } else if (!FMouseInControl) {
        // Outside a drag, a move over a button not yet marked as hovered checks whether the
        // pointer is now over it.
        UpdateTracking();
    }
}

void TdaComboButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Only a press that began on this button is finished here.
    if (!FDragging) return;
    FDragging = false;
    const bool Inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
    // An ungrouped button goes back up. Inside, a grouped button toggles, though SetDown may
    // refuse to raise it. Outside, a down button gets its exclusive look back. Click fires only
    // for a release inside.
    if (FGroupIndex == 0) {
        FState = bsUp;
        FMouseInControl = false;
        if (Inside) Invalidate();
    } else if (Inside) {
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        if (FDown) FState = bsExclusive;
        Repaint();
    }
    if (Inside) Click();
    UpdateTracking();
}

void TdaComboButton::UpdateTracking() {
    // Only flat, enabled buttons track hover. An enter or leave message is sent when the pointer's
    // position over the button no longer matches FMouseInControl, for example after a release
    // outside.
    if (!FFlat || !Enabled()) return;
    TPoint P;
    GetCursorPos(P);
    const bool Over = FindDragTarget(P, true) == this;
    if (Over != FMouseInControl) Perform(Over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, LPARAM(this));
}

void TdaComboButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_BUTTONPRESSED:
        // The sender pointer comes back from LParam.
        ButtonPressed(int(Message.WParam), reinterpret_cast<TdaComboButton*>(Message.LParam));
        return;
    case CM_DIALOGCHAR: {
        auto& K = static_cast<TCMDialogChar&>(Message);
        // The caption's accelerator clicks the button only when it and its parent are usable;
        // Result = 1 marks the key handled.
        if (IsAccel(K.CharCode(), Caption()) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
            Click();
            Message.Result = 1;
        }
        return;
    }
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case CM_SYSCOLORCHANGE:
        // The built images carry system colours, so they are dropped, and the current state's
        // image is rebuilt.
        FGlyph->Invalidate();
        FGlyph->CreateButtonGlyph(FState);
        break;
    case WM_LBUTTONDBLCLK:
        TGraphicControl::Dispatch(Message);
        // A double click raises DblClick only while the button is down.
        if (FDown) DblClick();
        return;
    default:
        break;
    }
    TGraphicControl::Dispatch(Message);
}

void TdaComboButton::CMEnabledChanged(TMessage& Message) {
    TGraphicControl::CMEnabledChanged(Message);
    // Enabling or disabling builds the glyph of the new state ahead of the repaint.
    FGlyph->CreateButtonGlyph(Enabled() ? bsUp : bsDisabled);
    UpdateTracking();
    Repaint();
}

void TdaComboButton::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    if (ComponentState().Contains(csDesigning)) return;
    const bool Themed = daThemesActive(this);
    // A flat button becomes hovered only when it is enabled, not dragged automatically, and
    // nothing holds the mouse capture; under a theme it always does.
    if ((FFlat && !FMouseInControl && Enabled() && DragMode() != dmAutomatic && GetCapture() == 0) ||
        Themed) {
        FMouseInControl = true;
        if (Enabled()) Repaint();
    }
}

void TdaComboButton::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    if ((FFlat && FMouseInControl && Enabled() && !FDragging) || daThemesActive(this)) {
        FMouseInControl = false;
        Invalidate();
    }
}

void TdaComboButton::UpdateStateForPaint() {
    // The state is derived from Enabled at each paint. A re-enabled button returns to exclusive if
    // it is down in a group, and to up otherwise.
    if (!Enabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
}

void TdaComboButton::PaintClassic() {
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    TRect R = ClientRect();
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    const bool Designing = ComponentState().Contains(csDesigning);
    // A flat button shows an edge only when pressed, hovered or in design, sunken or raised;
    // BF_MIDDLE fills it unless transparent. The content rectangle shrinks by 1. A non-flat frame
    // control shrinks R itself through DFCS_ADJUSTRECT.
    if (FFlat) {
        if (Pressed || (FMouseInControl && FState != bsDisabled) || Designing) {
            TRect E = R;
            Cardinal Edge = Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
            DrawEdge(C, E, Edge, BF_RECT | (FTransparent ? 0 : BF_MIDDLE));
        } else if (!FTransparent) {
            C->Brush()->SetColor(Color());
            C->Brush()->SetStyle(bsSolid);
            C->FillRect(R);
        }
        InflateRect(R, -1, -1);
    } else {
        Cardinal Flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (Pressed) Flags |= DFCS_PUSHED;
        DrawFrameControl(C, R, DFC_BUTTON, Flags);
    }
    TPoint Offset{0, 0};
    if (Pressed) {
        // A hovered flat button shows no checked pattern.
        if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
            // The checked pattern of a button held down in its group.
            for (int Y = R.Top; Y < R.Bottom; ++Y)
                for (int X = R.Left; X < R.Right; ++X)
                    C->SetPixels(X, Y, ((X + Y) & 1) ? clBtnHighlight : clBtnFace);
        }
        // Pressed content shifts by (1, 1).
        Offset = {1, 1};
    }
    FGlyph->Draw(C, R, Offset, Caption(), FLayout, FMargin, FSpacing, FState, FTransparent, ReadingFlags());
}

void TdaComboButton::Paint() {
    UpdateStateForPaint();
    if (!daThemesActive(this)) {
        PaintClassic();
        return;
    }
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    const bool HasGlyph = !Glyph()->Empty();
    // A button drawn for a themed owner is filled with its parent's colour first.
    if (OwnerThemed() && Parent()) {
        C->Brush()->SetColor(Parent()->Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(Client);
    }
    // Ellipsis buttons and glyph buttons get a themed push button inset by 3. Without a glyph,
    // three dots are drawn: a width of 16 gives a dot size S = 2 at x 3, 7 and 11.
    if (FEllipsis || HasGlyph) {
        TRect R = Client;
        InflateRect(R, -3, -3);
        daDrawThemedButton(Pressed, FMouseInControl || (OwnerThemed() && OwnerHot()), R, C);
        if (!HasGlyph) {
            const int W = Client.Width(), H = Client.Height();
            const int S = W >= 8 ? W / 8 : 1;
            const int X = Client.Left + (W >> 1) - 1, Y = Client.Top + (H >> 1) - 1;
            C->Brush()->SetColor(clBlack);
            C->Brush()->SetStyle(bsSolid);
            for (int Dot = -1; Dot <= 1; ++Dot)
                C->FillRect(TRect(X + Dot * 2 * S, Y, X + Dot * 2 * S + S, Y + S));
            return;
        }
    }
    // An ellipsis button with a glyph shows the glyph on its push button only.
    if (FEllipsis && HasGlyph) {
        TRect R = Client;
        InflateRect(R, -2, -2);
        FGlyph->Draw(C, R, TPoint{0, 0}, Caption(), FLayout, FMargin, FSpacing, FState, true, ReadingFlags());
        return;
    }
    // Only a button that is not an ellipsis gets this far, so it gets the themed drop-down part,
    // with its glyph if it has one.
    if (!FEllipsis || HasGlyph) PaintThemedDropDown(Pressed, HasGlyph);
}

TRect TdaComboButton::ThemedDropDownRect(TRect& Clip, int& Part) {
    TRect R(0, 0, Width(), Height());
    // The part's own edges would stand beside the owner's frame; they are pushed out of sight.
    // Inside a grid's editor (or without an owner on a form) only the bottom and left move.
    const TWinControl* Outer = Parent() ? Parent()->Parent() : nullptr;
    // Outer is the grandparent. With no grandparent, a grandparent without a parent, or a grid
    // host, only the bottom grows, plus the left on Vista or later. Otherwise every side moves by
    // 1: top up, bottom down, right out, and left in, which becomes out by 1 on Vista or later.
    if (!Outer || !Outer->Parent() || HostGridOf(Outer)) {
        R.Bottom += 1;
        if (daIsVistaOrLater()) R.Left -= 1;
    } else {
        R.Top -= 1;
        R.Bottom += 1;
        R.Right += 1;
        R.Left += 1;
        if (daIsVistaOrLater()) R.Left -= 2;
    }
    Part = CP_DROPDOWNBUTTON;
    Clip = R;
    // A glyphless button on Vista or later grows 1 on each side and 4 more to the right; ArrowOnly
    // grows it once more and uses the right-hand part. R becomes the clip and D the drawing box.
    if (Glyph()->Empty() && daIsVistaOrLater()) {
        InflateRect(R, 1, 1);
        R.Right += 4;
        if (ArrowOnly()) {
            InflateRect(R, 1, 1);
            Part = CP_DROPDOWNBUTTONRIGHT;
        }
        TRect D = R;
        const bool Rtl = UseRightToLeftReading();
        // For a themed owner, clip and drawing box are the same; right to left, they shift 4 to
        // the left.
        if (OwnerThemed()) {
            if (Rtl) {
                R.Left = -4;
                R.Right -= 4;
            }
            Clip = R;
            return R;
        }
        // The part stands in a box wider than the button, clipped to it, so that its left edge
        // (its right edge, right to left) stays out of sight.
        if (Rtl) {
            const int FormerRight = R.Right;
            R.Left = -4;
            R.Right -= 5;
            D.Right = FormerRight - 7;
        } else {
            D.Left += 5;
        }
        Clip = R;
        return D;
    }
    Clip = R;
    return R;
}

void TdaComboButton::PaintThemedDropDown(bool Pressed, bool HasGlyph) {
    TCanvas* C = Canvas();
    // Disabled wins over pressed (including an owner dropped down), which wins over hot, which
    // wins over normal.
    int State = CBXS_NORMAL;
    if (FState == bsDisabled)
        State = CBXS_DISABLED;
    else if (Pressed || (OwnerThemed() && OwnerDroppedDown()))
        State = CBXS_PRESSED;
    else if (FMouseInControl || (OwnerThemed() && OwnerHot()))
        State = CBXS_HOT;
    TRect Clip;
    int Part = CP_DROPDOWNBUTTON;
    const TRect R = ThemedDropDownRect(Clip, Part);
    // The theme is opened and closed on each paint; when it cannot be opened, no background is
    // drawn.
    if (const HTHEME Theme = OpenThemeData(0, u"COMBOBOX")) {
        DrawThemeBackground(Theme, C, Part, State, R, &Clip);
        CloseThemeData(Theme);
    }
    if (HasGlyph) {
        // The part's content: inside its frame.
        TRect Content = R;
        // The glyph goes 2 pixels inside the part, drawn transparent.
        InflateRect(Content, -2, -2);
        FGlyph->Draw(C, Content, TPoint{0, 0}, Caption(), FLayout, FMargin, FSpacing, FState, true,
                     ReadingFlags());
    }
}

// ---- TdaSpinControlButton --------------------------------------------------------------------

void TdaSpinControlButton::SetScrollDirection(TdaSpinButtonDirection Value) {
    if (Value == FScrollDirection) return;
    FScrollDirection = Value;
    Invalidate();
}

void TdaSpinControlButton::Paint() {
    UpdateStateForPaint();
    if (!daThemesActive(this)) {
        PaintClassic();
        return;
    }
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // The parent's colour fills behind the arrow, which is drawn larger than the client area.
    if (Parent()) {
        C->Brush()->SetColor(Parent()->Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    }
    const bool InGrid = daParentIsGrid(Parent());
    const bool OnForm = Parent() && dynamic_cast<TCustomForm*>(Parent()->Parent());
    // An up arrow moves up 1. A down arrow in a grid or directly on a form grows 1 at the bottom.
    // The frame reaches 1 past the left edge and 1 past the right edge (2 outside a grid), so its
    // edges fall outside the client.
    if (FScrollDirection == dasdUp)
        OffsetRect(R, 0, -1);
    else if (InGrid || OnForm)
        R.Bottom += 1;
    R.Left -= 1;
    R.Right += InGrid ? 1 : 2;
    // A pressed arrow is drawn flat and sunk; hover applies only when it is neither disabled nor
    // pressed.
    Cardinal Flags = FScrollDirection == dasdUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
    if (FState == bsDisabled)
        Flags |= DFCS_INACTIVE;
    else if (FState == bsDown || FState == bsExclusive)
        Flags |= DFCS_PUSHED | DFCS_FLAT;
    else if (FMouseInControl)
        Flags |= DFCS_HOT;
    DrawFrameControl(C, R, DFC_SCROLL, Flags);
}
