/*
 * A dialog that edits one keystroke binding: a command chosen in a combo box and up to two hot
 * keys. The combo lists command identifiers, or display names when FExtended is set, and each item
 * carries its command value in its object slot. Typing completes against the list, leaving the box
 * settles on a listed item, and reading the command falls back from the item to an identifier to a
 * plain number. Showing refills the list and keeps the command; OK closes with mrOk only once a
 * command and the first keystroke are set.
 */
#include "editor/CodeEditKeyCmdEditor.h"

#include "platform/base/Strings.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"

#include <cstdint>

namespace {

// The command value travels in the pointer slot of a string list item; ObjectCommand casts it back
// unchanged.
TObject* CommandObject(TCodeEditorCommand Value) {
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value));
}

TCodeEditorCommand ObjectCommand(TObject* Object) {
    return static_cast<TCodeEditorCommand>(reinterpret_cast<std::intptr_t>(Object));
}

} // namespace

void FillCommandList(TStrings* Items, bool Extended) {
    Items->BeginUpdate();
    Items->Clear();
    int Position = 0;
    // Values are paired with names by visiting order, so the Nth name gets CommandValueAt(N).
    auto Add = [&](const String& Text) { Items->AddObject(Text, CommandObject(CommandValueAt(Position++))); };
    if (Extended)
        ForEachCommandDisplayName(Add);
    else
        ForEachCommandIdent(Add);
    Items->EndUpdate();
}

TCodeEditorCommand ComboCommand(const TComboBox* Combo) {
    // The command is resolved in three steps: a listed item's stored value, then an identifier,
    // then the text as an integer with 0 on failure. For example, "42" that is neither listed nor
    // an identifier gives 42.
    const int I = Combo->Items()->IndexOf(Combo->Text());
    if (I >= 0) return ObjectCommand(Combo->Items()->Objects(I));
    int Value = 0;
    if (CommandIdentToValue(Combo->Text(), Value)) return static_cast<TCodeEditorCommand>(Value);
    return static_cast<TCodeEditorCommand>(StrToIntDef(Combo->Text(), 0));
}

void CompleteCommandKey(TComboBox* Combo, Char& Key) {
    // Control characters such as Backspace pass through without completion.
    if (Key < u' ') return;
    const int Caret = Combo->SelStart();
    // For example, with "ec" before the caret (Caret 2) and 'U' typed, "ecU" matches "ecUndo". The
    // selection then starts at 3 with length 6 - 2 - 1 = 3, covering "ndo".
    const String Typed = Copy(Combo->Text(), 1, Caret) + String(1, Key);
    TStrings* Items = Combo->Items();
    for (int I = 0; I < Items->Count(); ++I) {
        if (!StartsText(Typed, Items->Strings(I))) continue;
        Combo->SetItemIndex(I);
        Combo->SetSelStart(Caret + 1);
        Combo->SetSelLength(static_cast<int>(Items->Strings(I).size()) - Caret - 1);
        // Cleared because the matched item already holds the typed character.
        Key = 0;
        return;
    }
}

void SelectTypedCommand(TComboBox* Combo, bool Extended) {
    const int I = Combo->Items()->IndexOf(Combo->Text());
    if (I >= 0) {
        Combo->SetItemIndex(I);
        return;
    }
    // Text that matches no item falls back to the ecNone entry, looked up under the same naming
    // the list uses.
    const String None = Extended ? CommandIdentToDisplayName(u"ecNone") : String(u"ecNone");
    Combo->SetItemIndex(Combo->Items()->IndexOf(None));
}

TCodeEditKeystrokeEditorForm::TCodeEditKeystrokeEditorForm(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"CodeEditKeystrokeEditorForm");
        SetCaption(u"Edit Keystroke");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(269);
        SetClientHeight(129);
        pnlAlign = MakeControl<TPanel>(this, this, u"pnlAlign", 0, 0, 269, 94);
        pnlAlign->SetBevelOuter(bvRaised);
        pnlAlign->SetCaption(u"");
        Label1 = MakeControl<TLabel>(this, pnlAlign, u"Label1", 9, 14, 50, 13);
        Label1->SetCaption(u"Command:");
        Label2 = MakeControl<TLabel>(this, pnlAlign, u"Label2", 9, 41, 50, 13);
        Label2->SetCaption(u"Keystroke:");
        Label4 = MakeControl<TLabel>(this, pnlAlign, u"Label4", 9, 65, 50, 13);
        Label4->SetCaption(u"Keystroke:");
        cmbCommand = MakeControl<TComboBox>(this, pnlAlign, u"cmbCommand", 65, 10, 186, 21);
        cmbCommand->SetTabOrder(0);
        cmbCommand->OnKeyPress = [this](TObject*, Char& Key) { CompleteCommandKey(cmbCommand, Key); };
        cmbCommand->OnExit = [this](TObject*) { SelectTypedCommand(cmbCommand, FExtended); };
        int Order = 1;
        // The two hot key fields take tab orders 1 and 2, after the combo box's 0.
        for (auto [Field, Name, Top] :
             {std::tuple{&hkKeystroke, u"hkKeystroke", 38}, std::tuple{&hkKeystroke2, u"hkKeystroke2", 62}}) {
            *Field = MakeControl<TCodeHotKey>(this, pnlAlign, Name, 65, Top, 186, 19);
            (*Field)->SetInvalidKeys({});
            (*Field)->SetModifiers({});
            (*Field)->SetHotKey(0); // after the rules, or an empty key would become Alt
            (*Field)->SetTabOrder(Order++);
        }
        bntClearKey = MakeControl<TButton>(this, this, u"bntClearKey", 7, 100, 75, 23);
        bntClearKey->SetCaption(u"Clear Key");
        bntClearKey->OnClick = [this](TObject*) {
            hkKeystroke->SetHotKey(0);
            hkKeystroke2->SetHotKey(0);
        };
        btnOK = MakeControl<TButton>(this, this, u"btnOK", 107, 100, 75, 23);
        btnOK->SetCaption(u"OK");
        btnOK->SetDefault(true);
        btnOK->OnClick = [this](TObject*) { OKClick(); };
        btnCancel = MakeControl<TButton>(this, this, u"btnCancel", 188, 100, 75, 23);
        btnCancel->SetCaption(u"Cancel");
        btnCancel->SetCancel(true);
        btnCancel->SetModalResult(mrCancel);
    });
}

void TCodeEditKeystrokeEditorForm::FillCommands() {
    FillCommandList(cmbCommand->Items(), FExtended);
    // Sorted display names keep the values they were added with.
    if (FExtended) cmbCommand->SetSorted(true);
}

void TCodeEditKeystrokeEditorForm::DoShow() {
    // The command set before showing survives the refill.
    const TCodeEditorCommand Current = Command();
    const String Text = cmbCommand->Text();
    FillCommands();
    // A blank combo whose command reads 0 stays blank instead of showing the ecNone entry.
    if (!Text.empty() || Current != 0) SetCommand(Current);
    TForm::DoShow();
}

TCodeEditorCommand TCodeEditKeystrokeEditorForm::Command() const {
    return ComboCommand(cmbCommand);
}

void TCodeEditKeystrokeEditorForm::SetCommand(TCodeEditorCommand Value) {
    // Filled first so the lookup below has items to match.
    if (cmbCommand->Items()->Count() == 0) FillCommands();
    String Text = CommandToText(Value);
    if (FExtended) Text = CommandIdentToDisplayName(Text);
    const int I = cmbCommand->Items()->IndexOf(Text);
    if (I >= 0)
        cmbCommand->SetItemIndex(I);
    else
        cmbCommand->SetText(Text);
}

void TCodeEditKeystrokeEditorForm::OKClick() {
    // A value of 0 means no usable command: the text matched nothing and did not parse as a
    // number.
    if (Command() == 0) {
        MessageDlg(u"You must first select a command.", mtError, {mbOK}, 0);
        cmbCommand->SetFocus();
        cmbCommand->SelectAll();
        return;
    }
    // Only the first keystroke is required; the second may stay empty.
    if (hkKeystroke->HotKey() == 0) {
        MessageDlg(u"The command \"" + cmbCommand->Text() +
                       u"\" needs to have at least one keystroke assigned to it.",
                   mtError, {mbOK}, 0);
        hkKeystroke->SetFocus();
        return;
    }
    SetModalResult(mrOk);
}
