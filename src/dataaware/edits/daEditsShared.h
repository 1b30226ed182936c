#pragma once
// What the edits take from the library's global settings: the validation error road and the
// validation colours; the button effects of the combo-style edits.

#include "dataaware/foundation/daEditFrame.h"
#include "platform/base/Component.h"
#include "platform/data/DB.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

// Reports a mask validation error of an edit: the bell and EInvalidOperation with the message
// (an empty one becomes the library's default text), unless the global handler suppresses it.
void daEditValidationError(TComponent* Sender, TField* Field, const String& Message);
TColor daEditErrorForeColor();
TColor daEditErrorBackColor();
// Shows an edit's validity in the library's error colours and back: the control's own colours
// are kept in OrigForeColor and OrigBackColor (clNone while they are shown).
void daApplyValidationColors(TControl* Control, bool Valid, TColor& OrigForeColor, TColor& OrigBackColor);

// An action that works on the dataset of a data-aware control's link (it handles the link's
// data source as its target) runs or is updated there; false when it does not.
bool daDataLinkExecuteAction(TDataLink& Link, TBasicAction* Action);
bool daDataLinkUpdateAction(TDataLink& Link, TBasicAction* Action);

// ---- Keys of an edit inside a grid (a grid's in-cell control or search-row editor, or an
// inspector's editor) ----
// Whether the control's parent is a library data grid whose Options hold the named option (read
// by name: the edits do not link the grids).
bool daParentGridHasOption(const TControl* Control, const char16_t* Option);
// Whether a grid hosts the control's keys (its key host is a grid) and the control is not being
// designed: the grid then takes the keys of the control's table and hears of the others.
bool daGridHostsKeys(const TWinControl* Control);
// Tells the parent grid of a key: its OnKeyDown fires (with the grid as Sender), except for Enter
// and Tab while the control is not the screen's active control.
void daTellGridKeyDown(TControl* Control, Word& Key, TShiftState Shift);

// The mouse left a flat button of a see-through edit: what lies under the button's place shows
// through again (in the edit's parent, moved past the edit's border when it has one).
void daInvalidateUnderEditButton(TWinControl* Button, TWinControl* Edit, bool Bordered);

// The flat and transparent looks of a combo-style edit's button: after every change the edit
// refreshes its button (its glyph, its clipping) through OnRefresh.
class TdaComboButtonEffects : public TdaButtonEffects {
    DECLARE_CLASS(TdaComboButtonEffects, TdaButtonEffects)
public:
    using TdaButtonEffects::TdaButtonEffects;
    std::function<void()> OnRefresh;
    void RefreshButton() override {
        if (OnRefresh) OnRefresh();
    }
};
