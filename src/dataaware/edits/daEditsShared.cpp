/*
 * Shared helpers for the data-aware edits. They send a mask validation error either to the global
 * settings object or to a beep and an EInvalidOperation, and they read the global error colours
 * and swap a control's own colours in and out. They also pass actions on to a data link's source,
 * and carry keys and repaints between an edit and the grid or parent that hosts it. Everything
 * that reads the colours depends on daGlobalIntl: without it both colours are clNone and
 * daApplyValidationColors leaves the control unchanged.
 */
#include "dataaware/edits/daEditsShared.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/gui/ActnList.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"

void daEditValidationError(TComponent* Sender, TField* Field, const String& Message) {
    // When the global settings exist they own the whole report; no bell or exception comes from
    // this function then.
    if (daGlobalIntl) {
        daGlobalIntl->ValidationErrorUsingMask(Sender, Field, Message);
        return;
    }
    const String Text =
        Message.empty() ? String(u"Invalid input value.  Use escape key to abandon changes") : Message;
    MessageBeep();
    throw EInvalidOperation(Text);
}

TColor daEditErrorForeColor() {
    return daGlobalIntl ? daGlobalIntl->ValidationFeedback()->ErrorForeColor : clNone;
}

TColor daEditErrorBackColor() {
    return daGlobalIntl ? daGlobalIntl->ValidationFeedback()->ErrorBackColor : clNone;
}

// clNone in OrigForeColor or OrigBackColor means the control's own colour is showing. A colour is
// saved only on the first invalid call, so a second invalid call cannot save the error colour as
// the original. Example: an invalid call saves clBlack and shows the error colour, a second
// invalid call does nothing, and a valid call restores clBlack and resets the saved value to
// clNone.
void daApplyValidationColors(TControl* Control, bool Valid, TColor& OrigForeColor, TColor& OrigBackColor) {
    // At design time no colour is touched, so the designer never stores error colours as the
    // control's own.
    if (Control->ComponentState().Contains(csDesigning)) return;
    const TColor ErrorFore = daEditErrorForeColor(), ErrorBack = daEditErrorBackColor();
    if (ErrorFore != clNone) {
        if (Valid && OrigForeColor != clNone) {
            Control->Font()->SetColor(OrigForeColor);
            OrigForeColor = clNone;
        } else if (!Valid && OrigForeColor == clNone) {
            OrigForeColor = Control->Font()->Color();
            Control->Font()->SetColor(ErrorFore);
        }
    }
    if (ErrorBack != clNone) {
        if (Valid && OrigBackColor != clNone) {
            Control->SetColor(OrigBackColor);
            OrigBackColor = clNone;
        } else if (!Valid && OrigBackColor == clNone) {
            OrigBackColor = Control->Color();
            Control->SetColor(ErrorBack);
        }
    }
}

bool daDataLinkExecuteAction(TDataLink& Link, TBasicAction* Action) {
    TDataSource* Source = Link.DataSource();
    // A missing source, or an action that does not take it as a target, returns false so that the
    // caller can try other handlers.
    if (!Source || !Action->HandlesTarget(Source)) return false;
    Action->ExecuteTarget(Source);
    return true;
}

bool daDataLinkUpdateAction(TDataLink& Link, TBasicAction* Action) {
    TDataSource* Source = Link.DataSource();
    if (!Source || !Action->HandlesTarget(Source)) return false;
    Action->UpdateTarget(Source);
    return true;
}

bool daParentGridHasOption(const TControl* Control, const char16_t* Option) {
    TCustomGrid* Grid = HostGridOf(Control);
    // The grid is recognised by class name and by a published property, so the edits need no link
    // to the grid code.
    if (!Grid || !daIsKindOf(Grid, u"TdaDBGrid") || !IsPublishedProp(Grid, u"Options")) return false;
    // The option names are wrapped in commas so that only whole names match. Example:
    // ",dgTitles,dgIndicator," contains ",dgTitles," but not ",dgTitle,".
    const String Options = u"," + GetSetProp(Grid, u"Options", false) + u",";
    return Pos(u"," + String(Option) + u",", Options) > 0;
}

bool daGridHostsKeys(const TWinControl* Control) {
    return HostGridOf(Control) && !Control->ComponentState().Contains(csDesigning);
}

void daTellGridKeyDown(TControl* Control, Word& Key, TShiftState Shift) {
    TCustomGrid* Grid = HostGridOf(Control);
    if (!Grid || !Grid->OnKeyDown) return;
    // A key the grid handed to its control has been through the grid's OnKeyDown.
    if (auto* W = dynamic_cast<TWinControl*>(Control); W && W->HandlingHandedKey()) return;
    if ((Key == VK_RETURN || Key == VK_TAB) && Screen && Screen->ActiveControl() != Control) return;
    Grid->OnKeyDown(Grid, Key, Shift);
}

void daInvalidateUnderEditButton(TWinControl* Button, TWinControl* Edit, bool Bordered) {
    if (daIsParentTransparent(Button)) {
        daInvalidateTransparentControl(Button, false);
    } else if (Edit->Parent() && Edit->Parent()->HandleAllocated()) {
        TRect R = Button->BoundsRect();
        // BoundsRect is in the edit's coordinates; adding the edit's Left and Top moves it into
        // the parent's coordinates, and a bordered edit adds 2 more pixels on each axis.
        OffsetRect(R, Edit->Left(), Edit->Top());
        if (Bordered) OffsetRect(R, 2, 2);
        // Passing true erases the background as well, so the parent repaints what lies behind the
        // button.
        InvalidateRect(Edit->Parent()->WindowHandle(), &R, true);
    }
}
