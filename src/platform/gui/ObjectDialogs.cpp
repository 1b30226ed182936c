/*
 * Builds two dialog forms in code. The first asks for a file to insert as an object, with link and
 * icon choices. The second shows an embedded object's type, size and location and, when the object
 * has a link, lets the user choose how it updates and where it comes from. Each constructor lays
 * out its controls inside BuildForm, using helpers that give both dialogs the same look and an OK
 * and Cancel pair at the bottom right. The link buttons and radios act on the link as soon as they
 * are clicked; OK and Cancel close the form with mrOk or mrCancel.
 */
#include "platform/gui/ObjectDialogs.h"

#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Placing.h"

namespace {

void DialogLook(TForm* Form, const String& Name, const String& Caption, int Width, int Height) {
    Form->SetName(Name);
    Form->SetCaption(Caption);
    Form->SetBorderStyle(Forms::bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->Font()->SetName(u"Tahoma");
    Form->Font()->SetHeight(-11);
    Form->SetClientWidth(Width);
    Form->SetClientHeight(Height);
}

TButton* MakeButton(TForm* Form, TWinControl* Parent, const String& Name, const String& Caption, int Left,
                    int Top, int Width = 75) {
    auto* B = MakeControl<TButton>(Form, Parent, Name, Left, Top, Width, 25);
    B->SetCaption(Caption);
    return B;
}

// Right-aligns two 75-wide buttons: OK spans W-168 to W-93 and Cancel W-85 to W-10, leaving an
// 8-pixel gap and a 10-pixel margin. For the 380-wide insert dialog, OK starts at 212 and Cancel
// at 295.
void OkCancel(TForm* Form, TButton*& OK, TButton*& Cancel, int Top) {
    const int W = Form->ClientWidth();
    OK = MakeButton(Form, Form, u"OKBtn", u"OK", W - 168, Top);
    OK->SetModalResult(mrOk);
    // Default and Cancel let Enter and Escape press these buttons.
    OK->SetDefault(true);
    Cancel = MakeButton(Form, Form, u"CancelBtn", u"Cancel", W - 85, Top);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
}

} // namespace

TInsertObjectDialog::TInsertObjectDialog(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        DialogLook(this, u"InsertObjectDialog", u"Insert Object", 380, 130);
        FileLabel = MakeControl<TLabel>(this, this, u"FileLabel", 12, 12, 356, 16);
        FileLabel->SetCaption(u"&File:");
        FileEdit = MakeControl<TEdit>(this, this, u"FileEdit", 12, 30, 270, 21);
        // The label's &F accelerator moves the focus to the edit.
        FileLabel->SetFocusControl(FileEdit);
        BrowseBtn = MakeButton(this, this, u"BrowseBtn", u"&Browse...", 293, 28);
        BrowseBtn->OnClick = [this](TObject*) {
            // The open dialog has no owner and lives on the stack for this click. It starts from
            // the edit's current text, and a cancelled browse leaves that text unchanged.
            TOpenDialog Dialog(nullptr);
            Dialog.SetTitle(u"Browse");
            Dialog.SetFilter(u"All files (*)|*");
            Dialog.SetFileName(FileEdit->Text());
            if (Dialog.Execute()) FileEdit->SetText(Dialog.FileName());
        };
        LinkCheck = MakeControl<TCheckBox>(this, this, u"LinkCheck", 12, 60, 170, 20);
        LinkCheck->SetCaption(u"&Link");
        IconCheck = MakeControl<TCheckBox>(this, this, u"IconCheck", 190, 60, 178, 20);
        IconCheck->SetCaption(u"Display As &Icon");
        IconCheck->SetChecked(true);
        OkCancel(this, OKBtn, CancelBtn, 94);
    });
}

TObjectPropertiesDialog::TObjectPropertiesDialog(TComponent* AOwner, const TEmbeddedObject& Object,
                                                 Int64 Size, const String& Location, IObjectLinkInfo* Link,
                                                 bool DisableCancelLink)
    : TForm(AOwner), FLink(Link && Link->GetNextLink(0) ? Link : nullptr) {
    BuildForm([&] {
        DialogLook(this, u"ObjectPropertiesDialog", Object.FullUserType() + u" Properties", 340,
                   FLink ? 290 : 150);
        TypeLabel = MakeControl<TLabel>(this, this, u"TypeLabel", 12, 12, 316, 16);
        TypeLabel->SetCaption(u"Type: " + Object.FullUserType());
        SizeLabel = MakeControl<TLabel>(this, this, u"SizeLabel", 12, 34, 316, 16);
        // A negative size is shown as unknown.
        SizeLabel->SetCaption(Size < 0 ? String(u"Size: Unknown") : u"Size: " + IntToStr(Size) + u" bytes");
        LocationLabel = MakeControl<TLabel>(this, this, u"LocationLabel", 12, 56, 316, 16);
        LocationLabel->SetCaption(u"Location: " + Location);
        IconCheck = MakeControl<TCheckBox>(this, this, u"IconCheck", 12, 80, 316, 20);
        IconCheck->SetCaption(u"&Display as icon");
        IconCheck->SetChecked(Object.Aspect() == DVASPECT_ICON);
        if (FLink) {
            LinkGroup = MakeControl<TGroupBox>(this, this, u"LinkGroup", 12, 108, 316, 134);
            LinkGroup->SetCaption(u"Link");
            SourceLabel = MakeControl<TLabel>(this, LinkGroup, u"SourceLabel", 10, 20, 296, 16);
            AutomaticRadio = MakeControl<TRadioButton>(this, LinkGroup, u"AutomaticRadio", 10, 42, 140, 20);
            AutomaticRadio->SetCaption(u"&Automatic update");
            ManualRadio = MakeControl<TRadioButton>(this, LinkGroup, u"ManualRadio", 160, 42, 140, 20);
            ManualRadio->SetCaption(u"&Manual update");
            // Any update option other than OLEUPDATE_ALWAYS checks the Manual radio.
            const bool Automatic = FLink->GetLinkUpdateOptions() == OLEUPDATE_ALWAYS;
            AutomaticRadio->SetChecked(Automatic);
            ManualRadio->SetChecked(!Automatic);
            AutomaticRadio->OnClick = [this](TObject*) { FLink->SetLinkUpdateOptions(OLEUPDATE_ALWAYS); };
            ManualRadio->OnClick = [this](TObject*) { FLink->SetLinkUpdateOptions(OLEUPDATE_ONCALL); };
            OpenSourceBtn = MakeButton(this, LinkGroup, u"OpenSourceBtn", u"&Open Source", 10, 70, 140);
            OpenSourceBtn->OnClick = [this](TObject*) { FLink->OpenLinkSource(); };
            UpdateNowBtn = MakeButton(this, LinkGroup, u"UpdateNowBtn", u"&Update Now", 160, 70, 140);
            UpdateNowBtn->OnClick = [this](TObject*) { FLink->UpdateLink(); };
            ChangeSourceBtn =
                MakeButton(this, LinkGroup, u"ChangeSourceBtn", u"&Change Source...", 10, 100, 140);
            ChangeSourceBtn->OnClick = [this](TObject*) {
                String Name;
                int Length = 0;
                String Full, Short;
                // Only Name is used, to seed the open dialog; Length, Full and Short are fetched
                // and dropped.
                FLink->GetLinkSource(Name, Length, Full, Short);
                TOpenDialog Dialog(nullptr);
                Dialog.SetTitle(u"Change Source");
                Dialog.SetFilter(u"All files (*)|*");
                Dialog.SetFileName(Name);
                if (!Dialog.Execute()) return;
                int Eaten = 0;
                // The third argument says whether the chosen path names an existing file.
                // ShowSource then refreshes the label from the link.
                FLink->SetLinkSource(Dialog.FileName(), Eaten, FileExists(Dialog.FileName()));
                ShowSource();
            };
            BreakLinkBtn = MakeButton(this, LinkGroup, u"BreakLinkBtn", u"&Break Link", 160, 100, 140);
            BreakLinkBtn->SetEnabled(!DisableCancelLink);
            BreakLinkBtn->OnClick = [this](TObject*) { FLink->CancelLink(); };
            ShowSource();
        }
        // The buttons sit 36 above the bottom edge. With a link that is 254, just below the group,
        // which ends at 242.
        OkCancel(this, OKBtn, CancelBtn, ClientHeight() - 36);
    });
}

// Needs FLink and SourceLabel, so it is called only from the link branch and its handlers.
void TObjectPropertiesDialog::ShowSource() {
    String Name, Full, Short;
    int Length = 0;
    FLink->GetLinkSource(Name, Length, Full, Short);
    SourceLabel->SetCaption(u"Source: " + Name);
}
