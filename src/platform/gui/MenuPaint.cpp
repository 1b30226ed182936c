// The default painting and measuring of owner-drawn menu items, themed and classic, in either
// reading direction. Everything is laid out left to right; a right-to-left item is drawn on the
// canvas mirrored across the item's rectangle, its images, check marks and theme parts upright.
#include "platform/base/ScopeGuard.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Themes.h"

#include <algorithm>

namespace {

constexpr int SeparatorHeight = 9;
constexpr int ArrowSpace = 20;    // the sub-menu arrow's column at the far end
constexpr int ShortCutGap = 24;   // between the caption and the shortcut text
constexpr int TopLevelMargin = 3; // around a bar item's image
constexpr int TopLevelGap = 3;    // between a bar item's image area and its caption

TCustomImageList* ItemImages(const TMenuItem* Item) {
    const TMenu* Menu = Item->GetParentMenu();
    TCustomImageList* Images = Menu ? Menu->Images() : nullptr;
    return Images && Item->ImageIndex() >= 0 && Item->ImageIndex() < Images->Count() ? Images : nullptr;
}

// The width of the image column of a pop-up item: the menu's images, at least 16 pixels.
int GlyphColumn(const TMenuItem* Item) {
    const TMenu* Menu = Item->GetParentMenu();
    const int W = Menu && Menu->Images() ? std::max(16, Menu->Images()->Width()) : 16;
    return W + 8;
}

// A filled arrow pointing away from the caption.
void SubMenuArrow(TCanvas* C, const TRect& Area, TColor Color) {
    const int CX = (Area.Left + Area.Right) / 2, CY = (Area.Top + Area.Bottom) / 2;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    for (int I = 0; I < 4; ++I) {
        const int X = CX - 2 + I;
        C->FillRect(TRect(X, CY - 3 + I, X + 1, CY + 4 - I));
    }
}

void Text(TCanvas* C, const String& S, TRect R, Cardinal Flags, TColor Color) {
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(Color);
    DrawText(C, S, R, Flags | DT_SINGLELINE | DT_VCENTER);
}

} // namespace

TMenuItemLook DefaultMenuItemLook(const TMenuItem* Item) {
    TMenuItemLook Look;
    if (const HTHEME Theme = OpenThemeData(0, u"MENU")) {
        Look.Themed = true;
        CloseThemeData(Theme);
    }
    const TMenu* Menu = Item->GetParentMenu();
    Look.RightToLeft = !Menu || Menu->IsRightToLeft();
    return Look;
}

void MeasureMenuItem(TMenuItem* Item, TCanvas* ACanvas, int& Width, int& Height, bool TopLevel) {
    TCustomImageList* Images = ItemImages(Item);
    if (Item->IsLine()) {
        Width = 2 * GlyphColumn(Item);
        Height = SeparatorHeight;
        return;
    }
    const TFontStyles Saved = ACanvas->Font()->Style();
    if (Item->Default()) ACanvas->Font()->SetStyle(Saved + TFontStyles{fsBold});
    const TSize Caption = ACanvas->TextExtent(StripHotkey(Item->Caption()));
    ACanvas->Font()->SetStyle(Saved);
    if (TopLevel) {
        const int Image = Images ? Images->Width() + TopLevelMargin : 0;
        Width = TopLevelMargin + Image + TopLevelGap + Caption.cx + 2 * TopLevelMargin;
        Height = std::max(Caption.cy, Images ? Images->Height() : 0) + 6;
        return;
    }
    const String Key = ShortCutToText(Item->ShortCut());
    Width = GlyphColumn(Item) + 8 + Caption.cx + ArrowSpace;
    if (!Key.empty() && Item->Count() == 0) Width += ShortCutGap + ACanvas->TextWidth(Key);
    const TMenu* Menu = Item->GetParentMenu();
    const int ImageHeight = Menu && Menu->Images() ? Menu->Images()->Height() : 16;
    Height = std::max(Caption.cy + 8, ImageHeight + 6);
}

void DrawMenuItem(TMenuItem* Item, TCanvas* C, const TRect& ARect, TOwnerDrawState State, bool TopLevel,
                  const TMenuItemLook& Look) {
    const HTHEME Theme = Look.Themed ? OpenThemeData(0, u"MENU") : 0;
    const bool Themed = Theme != 0;
    const bool Selected = State.Contains(odSelected) || State.Contains(odHotLight);
    const bool Disabled = State.Contains(odDisabled) || State.Contains(odGrayed) || !Item->Enabled();
    const bool Mirror = Look.RightToLeft;
    const TMirroredUpright Mirrored(C, Mirror, ARect.Left + ARect.Right);
    TCustomImageList* Images = ItemImages(Item);
    const Cardinal Reading = Mirror ? DT_LEFT | DT_RTLREADING : DT_LEFT;
    const Cardinal Prefix = State.Contains(odNoAccel) ? DT_HIDEPREFIX : 0;
    const TFontStyles SavedStyle = C->Font()->Style();
    if (Item->Default()) C->Font()->SetStyle(SavedStyle + TFontStyles{fsBold});

    // The text colour of the caption.
    TColor TextColor = clMenuText;
    if (Themed) {
        const int Part = TopLevel ? MENU_BARITEM : MENU_POPUPITEM;
        const int BarState = Disabled ? MBI_DISABLED : Selected ? MBI_HOT : MBI_NORMAL;
        const int TextState = TopLevel ? BarState : int(Disabled ? MPI_DISABLED : MPI_NORMAL);
        GetThemeColor(Theme, Part, TextState, TMT_TEXTCOLOR, TextColor);
    } else if (Selected) {
        TextColor = Disabled ? clGrayText : clHighlightText;
    }

    if (TopLevel) {
        if (Themed && Look.FlatTopLevel) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Selected ? clMenuHighlight : clMenuBar);
            C->FillRect(ARect);
        } else if (Themed) {
            DrawThemeBackground(Theme, C, MENU_BARITEM,
                                int(Disabled   ? MBI_DISABLED
                                    : Selected ? MBI_HOT
                                               : MBI_NORMAL),
                                ARect);
        } else {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Selected ? clHighlight : clMenu);
            C->FillRect(ARect);
        }
        int X = ARect.Left + TopLevelMargin;
        if (Images) {
            const int Y = ARect.Top + (ARect.Height() - Images->Height()) / 2;
            Images->Draw(C, X, Y, Item->ImageIndex(), !Disabled);
            X += Images->Width() + TopLevelMargin;
        }
        if (Images || !(Themed && Look.TightTopLevelCaption)) X += TopLevelGap;
        Text(C, Item->Caption(), TRect(X, ARect.Top, ARect.Right, ARect.Bottom), Reading | Prefix, TextColor);
        C->Font()->SetStyle(SavedStyle);
        if (Theme) CloseThemeData(Theme);
        return;
    }

    const int Glyph = GlyphColumn(Item);
    const TRect GlyphRect(ARect.Left, ARect.Top, ARect.Left + Glyph, ARect.Bottom);
    // Background, gutter, separator.
    C->Brush()->SetStyle(bsSolid);
    if (Themed) {
        DrawThemeBackground(Theme, C, MENU_POPUPBACKGROUND, 0, ARect);
        DrawThemeBackground(Theme, C, MENU_POPUPGUTTER, 0,
                            TRect(ARect.Left, ARect.Top, ARect.Left + Glyph + 1, ARect.Bottom));
    } else {
        C->Brush()->SetColor(Selected && !Item->IsLine() ? clHighlight : clMenu);
        C->FillRect(ARect);
    }
    if (Item->IsLine()) {
        if (Themed)
            DrawThemeBackground(Theme, C, MENU_POPUPSEPARATOR, 0,
                                TRect(ARect.Left + Glyph + 4, ARect.Top, ARect.Right, ARect.Bottom));
        else {
            TRect Line(ARect.Left + 1, ARect.Top + SeparatorHeight / 2 - 1, ARect.Right - 1, ARect.Bottom);
            DrawEdge(C, Line, EDGE_ETCHED, BF_TOP);
        }
        C->Font()->SetStyle(SavedStyle);
        if (Theme) CloseThemeData(Theme);
        return;
    }
    if (Themed && Selected)
        DrawThemeBackground(Theme, C, MENU_POPUPITEM, Disabled ? MPI_DISABLEDHOT : MPI_HOT,
                            TRect(ARect.Left + 2, ARect.Top, ARect.Right - 2, ARect.Bottom));

    // Check mark or image.
    const int ImageW = Images ? Images->Width() : 16, ImageH = Images ? Images->Height() : 16;
    // Centred; a pixel left over lies on the screen's right, whichever way the item reads.
    const int IX = GlyphRect.Left + (GlyphRect.Width() - ImageW + (Mirror ? 1 : 0)) / 2;
    const int IY = GlyphRect.Top + (GlyphRect.Height() - ImageH) / 2;
    const TRect ImageRect(IX, IY, IX + ImageW, IY + ImageH);
    TRect CheckRect = ImageRect;
    InflateRect(CheckRect, 2, 2);
    if (Themed) {
        if (Item->Checked()) {
            if (Images && Look.CheckedImageColor != clNone) {
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(Look.CheckedImageColor);
                C->FillRect(CheckRect);
            } else {
                DrawThemeBackground(Theme, C, MENU_POPUPCHECKBACKGROUND,
                                    Disabled ? MCB_DISABLED
                                    : Images ? MCB_BITMAP
                                             : MCB_NORMAL,
                                    CheckRect);
            }
            if (!Images)
                DrawThemeBackground(Theme, C, MENU_POPUPCHECK,
                                    Disabled ? MC_CHECKMARKDISABLED : MC_CHECKMARKNORMAL, ImageRect);
        }
    } else if (Item->Checked() && !Images) {
        TRect Check = ImageRect;
        DrawFrameControl(C, Check, DFC_MENU,
                         (Item->RadioItem() ? DFCS_MENUBULLET : DFCS_MENUCHECK) | DFCS_TRANSPARENT);
    } else if (Images && (Item->Checked() || Selected) && !Disabled) {
        TRect Frame = CheckRect;
        DrawEdge(C, Frame, Item->Checked() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    if (Images) Images->Draw(C, IX, IY, Item->ImageIndex(), !Disabled);

    // Caption and shortcut; the classic disabled text is embossed.
    const int Left = ARect.Left + Glyph + (Themed ? 8 : 4);
    const TRect CaptionRect(Left, ARect.Top, ARect.Right - ArrowSpace, ARect.Bottom);
    const String Key = Item->Count() == 0 ? ShortCutToText(Item->ShortCut()) : String();
    const TRect KeyRect(Left, ARect.Top, ARect.Right - ArrowSpace, ARect.Bottom);
    const Cardinal KeyAlign = DT_RIGHT;
    auto Write = [&](int Dx, int Dy, TColor Color) {
        const TRect Moved(CaptionRect.Left + Dx, CaptionRect.Top + Dy, CaptionRect.Right + Dx,
                          CaptionRect.Bottom + Dy);
        Text(C, Item->Caption(), Moved, Reading | Prefix, Color);
        if (!Key.empty()) {
            const TRect K(KeyRect.Left + Dx, KeyRect.Top + Dy, KeyRect.Right + Dx, KeyRect.Bottom + Dy);
            Text(C, Key, K, KeyAlign | DT_NOPREFIX, Color);
        }
    };
    if (!Themed && Disabled && !Selected) {
        // The highlight lies down and right of the shadow on the screen, mirrored or not.
        Write(Mirror ? -1 : 1, 1, clBtnHighlight);
        Write(0, 0, clBtnShadow);
    } else {
        Write(0, 0, TextColor);
    }
    if (Item->Count() > 0)
        SubMenuArrow(C, TRect(ARect.Right - ArrowSpace, ARect.Top, ARect.Right, ARect.Bottom),
                     Themed ? TextColor : (Disabled && !Selected ? clBtnShadow : TextColor));
    C->Brush()->SetStyle(bsSolid);
    C->Font()->SetStyle(SavedStyle);
    if (Theme) CloseThemeData(Theme);
}
