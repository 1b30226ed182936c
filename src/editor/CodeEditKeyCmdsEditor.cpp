/*
 * Runs a resizable dialog that lists the editor's key bindings in two columns, command and keys,
 * with buttons to add, edit, delete, clear and reset them. The form works on its own binding
 * collection, made on first use by Keystrokes(). SetKeystrokes brings bindings in and rebuilds the
 * list. Each list row keeps a pointer to its binding in its Data, so Edit and Delete act on the
 * collection entry itself. Add and Edit open TCodeEditKeystrokeEditorForm modally in a loop: when
 * the collection rejects keys already in use, the user can try again or give up.
 */
#include "editor/CodeEditKeyCmdsEditor.h"

#include "editor/CodeEditKeyCmdEditor.h"

#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"

TCodeEditKeystrokesEditorForm::TCodeEditKeystrokesEditorForm(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"CodeEditKeystrokesEditorForm");
        SetCaption(u"Keystroke Editor");
        SetBorderStyle(Forms::bsSizeable);
        SetBorderIcons({biSystemMenu, biMaximize});
        SetPosition(poScreenCenter);
        SetClientWidth(382);
        SetClientHeight(319);
        Constraints()->SetMinWidth(300);
        Constraints()->SetMinHeight(225);
        pnlBottom = MakeControl<TPanel>(this, this, u"pnlBottom", 9, 4, 366, 308);
        pnlBottom->SetBevelOuter(bvNone);
        pnlBottom->SetCaption(u"");
        pnlCommands = MakeControl<TPanel>(this, pnlBottom, u"pnlCommands", 0, 0, 246, 244);
        pnlCommands->SetBevelOuter(bvNone);
        pnlCommands->SetCaption(u"");
        // The list fills the commands panel, so resizing that panel in Resize() is enough to
        // resize the list.
        KeyCmdList = MakeControl<TListView>(this, pnlCommands, u"KeyCmdList", 0, 0, 246, 244);
        KeyCmdList->SetAlign(alClient);
        KeyCmdList->SetHideSelection(false);
        KeyCmdList->SetRowSelect(true);
        for (auto [Caption, Width] : {std::pair{u"Command", 117}, std::pair{u"Keystroke", 125}}) {
            TListColumn* C = KeyCmdList->Columns()->Add();
            C->SetCaption(Caption);
            C->SetWidth(Width);
        }
        // Both click and selection changes refresh the buttons, so a row picked with the keyboard
        // enables Edit and Delete too.
        KeyCmdList->OnClick = [this](TObject*) { ListClick(); };
        KeyCmdList->OnSelectItem = [this](TObject*, TListItem*, bool) { ListClick(); };
        KeyCmdList->OnDblClick = [this](TObject*) { EditClick(); };
        struct TButtonSpec {
            TButton** Field;
            const char16_t* Name;
            const char16_t* Caption;
            void (TCodeEditKeystrokesEditorForm::*Click)();
        };
        const TButtonSpec Specs[] = {
            {&btnAdd, u"btnAdd", u"&Add", &TCodeEditKeystrokesEditorForm::AddClick},
            {&btnEdit, u"btnEdit", u"&Edit", &TCodeEditKeystrokesEditorForm::EditClick},
            {&btnDelete, u"btnDelete", u"&Delete", &TCodeEditKeystrokesEditorForm::DeleteClick},
            {&btnClear, u"btnClear", u"C&lear List", &TCodeEditKeystrokesEditorForm::ClearClick},
            {&btnReset, u"btnReset", u"&Reset List", &TCodeEditKeystrokesEditorForm::ResetClick},
        };
        // Buttons stack 32 pixels apart at left 260: Add at 0, Edit 32, Delete 64, Clear 96, Reset
        // 128.
        int Top = 0;
        for (const TButtonSpec& S : Specs) {
            *S.Field = MakeControl<TButton>(this, pnlBottom, S.Name, 260, Top, 75, 25);
            (*S.Field)->SetCaption(S.Caption);
            // The member pointer is copied into the lambda because S refers into Specs, a local
            // array gone once the build lambda returns.
            auto Click = S.Click;
            (*S.Field)->OnClick = [this, Click](TObject*) { (this->*Click)(); };
            Top += 32;
        }
        // Edit and Delete wait for a selected row; ListClick turns them on.
        btnEdit->SetEnabled(false);
        btnDelete->SetEnabled(false);
        btnOK = MakeControl<TButton>(this, pnlBottom, u"btnOK", 260, 225, 75, 25);
        btnOK->SetCaption(u"&OK");
        btnOK->SetDefault(true);
        btnOK->SetModalResult(mrOk);
        btnCancel = MakeControl<TButton>(this, pnlBottom, u"btnCancel", 260, 257, 75, 25);
        btnCancel->SetCaption(u"&Cancel");
        btnCancel->SetCancel(true);
        btnCancel->SetModalResult(mrCancel);
        Label1 = MakeControl<TLabel>(this, pnlBottom, u"Label1", 0, 255, 240, 13);
        Label1->SetCaption(u"NOTE: To have multiple keystrokes do the same");
        Label2 = MakeControl<TLabel>(this, pnlBottom, u"Label2", 0, 271, 240, 13);
        Label2->SetCaption(u"command, assign the command multiple times.");
    });
    // Lays the controls out once for the initial client size.
    Resize();
}

TCodeEditKeystrokesEditorForm::~TCodeEditKeystrokesEditorForm() = default;

// Made on first use and owned by the form.
TCodeEditKeyStrokes* TCodeEditKeystrokesEditorForm::Keystrokes() {
    if (!FKeystrokes) FKeystrokes = std::make_unique<TCodeEditKeyStrokes>(this);
    return FKeystrokes.get();
}

// The rows are rebuilt afterwards, so every row points at an entry of the form's own collection.
void TCodeEditKeystrokesEditorForm::SetKeystrokes(TCodeEditKeyStrokes* Value) {
    Keystrokes()->Assign(Value);
    FillList();
}

void TCodeEditKeystrokesEditorForm::Resize() {
    TForm::Resize();
    // Resize events can come while BuildForm is still setting the client size, before any control
    // exists.
    if (!pnlBottom) return;
    const int W = ClientWidth(), H = ClientHeight();
    // For the initial 382 by 319 client: bottom panel 382+9-25 = 366 wide and 308 high, commands
    // panel 382-136 = 246 by 319-75 = 244. That gives Right = 260 and Bottom = 244, so OK sits at
    // 225, Cancel at 257 and the labels at 255 and 271, the same places the constructor used.
    pnlBottom->SetBounds(pnlBottom->Left(), pnlBottom->Top(), W + pnlBottom->Left() - 25, H - 11);
    pnlCommands->SetBounds(pnlCommands->Left(), pnlCommands->Top(), W - 136, H - 75);
    const int Right = pnlCommands->Left() + pnlCommands->Width() + 14;
    const int Bottom = pnlCommands->Top() + pnlCommands->Height();
    for (TButton* B : {btnAdd, btnEdit, btnDelete, btnClear, btnReset, btnOK})
        B->SetLeft(Right);
    btnCancel->SetLeft(Right);
    btnOK->SetTop(Bottom - 19);
    btnCancel->SetTop(Bottom + 13);
    Label1->SetTop(Bottom + 11);
    Label2->SetTop(Bottom + 27);
}

String TCodeEditKeystrokesEditorForm::CommandText(TCodeEditorCommand Command) const {
    const String Text = CommandToText(Command);
    return FExtended ? CommandIdentToDisplayName(Text) : Text;
}

void TCodeEditKeystrokesEditorForm::ShowRow(TListItem* Item, TCodeEditKeyStroke* Stroke) {
    Item->SetData(Stroke);
    Item->SetCaption(CommandText(Stroke->Command()));
    String Keys = u"<none>";
    if (Stroke->ShortCut() != 0) {
        Keys = ShortCutToText(Stroke->ShortCut());
        if (Stroke->ShortCut2() != 0) Keys += u" " + ShortCutToText(Stroke->ShortCut2());
    }
    // Clearing first means showing an edited row again replaces its keys column instead of adding
    // another.
    Item->SubItems()->Clear();
    Item->SubItems()->Add(Keys);
}

void TCodeEditKeystrokesEditorForm::FillList() {
    TListItems* Items = KeyCmdList->Items();
    Items->BeginUpdate();
    // The guard ends the update even if building a row throws.
    TScopeExit End([Items] { Items->EndUpdate(); });
    Items->Clear();
    for (int I = 0; I < Keystrokes()->Count(); ++I)
        ShowRow(Items->Add(), Keystrokes()->Items(I));
}

void TCodeEditKeystrokesEditorForm::ListClick() {
    btnEdit->SetEnabled(KeyCmdList->Selected() != nullptr);
    // Delete follows Edit: both need a selected row.
    btnDelete->SetEnabled(btnEdit->Enabled());
}

namespace {

// Answers whether the user wants to try again.
bool DuplicateKeystroke(TShortCut Key, const String& Other) {
    // OK means try again and Cancel means give up. Other is empty when no existing binding was
    // found for the keys.
    return MessageDlg(Format(u"The keystroke \"%s\" is already assigned to another editor command. (%s)",
                             {ShortCutToText(Key), Other}),
                      mtError, {mbOK, mbCancel}, 0) == mrOk;
}

} // namespace

// The dialog starts with command 0 and no keys.
void TCodeEditKeystrokesEditorForm::AddClick() {
    auto Dialog = std::make_unique<TCodeEditKeystrokeEditorForm>(this);
    Dialog->SetCaption(u"Add Keystroke");
    Dialog->SetExtendedString(FExtended);
    Dialog->SetCommand(0);
    Dialog->SetKeystroke(0);
    Dialog->SetKeystroke2(0);
    // Each pass that ends in OK adds a binding. A key clash either loops back to the same dialog,
    // still holding what the user entered, or ends the method.
    while (Dialog->ShowModal() == mrOk) {
        // The binding joins the collection before its keys are set. If the keys are rejected it is
        // deleted again.
        TCodeEditKeyStroke* Stroke = Keystrokes()->Add();
        Stroke->SetCommand(Dialog->Command());
        // Looked up before the new binding takes the keys, so the match can only be an existing
        // binding and its command can name the clash.
        const int Other = Keystrokes()->FindShortcut2(Dialog->Keystroke(), Dialog->Keystroke2());
        // A clashing key makes the setters throw ECodeKeyError.
        try {
            Stroke->SetShortCut(Dialog->Keystroke());
            Stroke->SetShortCut2(Dialog->Keystroke2());
        } catch (const ECodeKeyError&) {
            const String OtherText =
                Other >= 0 ? CommandText(Keystrokes()->Items(Other)->Command()) : String();
            delete Stroke;
            if (DuplicateKeystroke(Dialog->Keystroke(), OtherText)) continue;
            return;
        }
        // On success the new row is appended, selected and scrolled into view.
        TListItem* Item = KeyCmdList->Items()->Add();
        ShowRow(Item, Stroke);
        KeyCmdList->SetSelected(Item);
        Item->MakeVisible();
        return;
    }
}

void TCodeEditKeystrokesEditorForm::EditClick() {
    TListItem* Item = KeyCmdList->Selected();
    // A double-click on an empty area also lands here.
    if (!Item) {
        MessageBeep();
        return;
    }
    auto* Stroke = static_cast<TCodeEditKeyStroke*>(Item->Data());
    auto Dialog = std::make_unique<TCodeEditKeystrokeEditorForm>(this);
    Dialog->SetCaption(u"Edit Keystroke");
    Dialog->SetExtendedString(FExtended);
    Dialog->SetCommand(Stroke->Command());
    Dialog->SetKeystroke(Stroke->ShortCut());
    Dialog->SetKeystroke2(Stroke->ShortCut2());
    while (Dialog->ShowModal() == mrOk) {
        // Read again on every pass. After a failed pass these are the restored keys.
        const TShortCut Old = Stroke->ShortCut(), Old2 = Stroke->ShortCut2();
        const int Other = Keystrokes()->FindShortcut2(Dialog->Keystroke(), Dialog->Keystroke2());
        try {
            Stroke->SetCommand(Dialog->Command());
            Stroke->SetShortCut(Dialog->Keystroke());
            Stroke->SetShortCut2(Dialog->Keystroke2());
        } catch (const ECodeKeyError&) {
            // The binding keeps its old keys (the command the user chose stays, as typed).
            Word Key, Key2;
            TShiftState Shift, Shift2;
            // The saved shortcuts are split into key and shift parts and written back through the
            // key and shift setters.
            ShortCutToKey(Old, Key, Shift);
            ShortCutToKey(Old2, Key2, Shift2);
            Stroke->SetKey(Key);
            Stroke->SetShift(Shift);
            Stroke->SetKey2(Key2);
            Stroke->SetShift2(Shift2);
            const String OtherText =
                Other >= 0 ? CommandText(Keystrokes()->Items(Other)->Command()) : String();
            if (DuplicateKeystroke(Dialog->Keystroke(), OtherText)) continue;
            // The row is shown again even when giving up, because the command may already have
            // changed.
            ShowRow(Item, Stroke);
            return;
        }
        ShowRow(Item, Stroke);
        return;
    }
}

void TCodeEditKeystrokesEditorForm::DeleteClick() {
    TListItem* Item = KeyCmdList->Selected();
    if (!Item) {
        MessageBeep();
        return;
    }
    // The binding is freed before its row goes, so no row is left pointing at it. ListClick then
    // turns off the buttons if nothing is selected.
    delete static_cast<TCodeEditKeyStroke*>(Item->Data());
    Item->Delete();
    ListClick();
}

void TCodeEditKeystrokesEditorForm::ClearClick() {
    // The collection and the rows are cleared together, because every row points into the
    // collection.
    Keystrokes()->Clear();
    KeyCmdList->Items()->Clear();
    ListClick();
}

void TCodeEditKeystrokesEditorForm::ResetClick() {
    // The rows are rebuilt, since the old ones point at bindings the reset replaced.
    Keystrokes()->ResetDefaults();
    FillList();
    ListClick();
}
