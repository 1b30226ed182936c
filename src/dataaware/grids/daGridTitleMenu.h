#pragma once
// What the grid's title row needs of its drop-down menu and its search row: the menu item that
// paints itself with the library's look, the form that holds the title menu (made by class name
// "TdaFormGridFilterTypes", which the data dialogs register), and the search row's editor.

#include "dataaware/grids/daDBGrid.h"
#include "platform/gui/Menus.h"

// A menu item painted as the system paints it, except with visual styles: top-level items flat
// in the menu colours without the caption gap, and a checked item's image on a light amber
// square.
class TdaMenuItem : public TMenuItem {
    DECLARE_CLASS(TdaMenuItem, TMenuItem)
public:
    using TMenuItem::TMenuItem;
    void AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State,
                          bool TopLevel) override;
};

// The light amber behind a checked item's image.
constexpr TColor daCheckedImageColor = static_cast<TColor>(0x0069D6FF);

// The invisible form of a grid's title drop-down menu.
class TdaGridTitleMenuForm : public TForm {
    DECLARE_CLASS(TdaGridTitleMenuForm, TForm)
public:
    using TForm::TForm;
    TdaCustomDBGrid* Grid = nullptr;
    TdaColumn* Column = nullptr;
    virtual TPopupMenu* TitleMenu() const = 0;
    // Whether the menu's filters hold a criterion for the field.
    virtual bool IsFieldFiltered(const String& FieldName) const = 0;
};

// The search row's editor: an edit without border over the column's search cell.
class TdaGridSearchEditor : public TdaDBEdit {
    DECLARE_CLASS(TdaGridSearchEditor, TdaDBEdit)
public:
    explicit TdaGridSearchEditor(TComponent* AOwner);
    String FieldName;
    int Column = -1;

protected:
    void Change() override;
    void DoExit() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    // A plain Enter or Escape ends the search itself (KeyDown): it does not go to the grid.
    bool HostSeesKey(Word Key, TShiftState Shift) override {
        return !((Key == VK_RETURN || Key == VK_ESCAPE) && Shift.Empty()) &&
               TdaDBEdit::HostSeesKey(Key, Shift);
    }
};
