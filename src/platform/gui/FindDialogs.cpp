// The find and replace dialogs.
#include "platform/gui/FindDialogs.h"

#include "platform/gui/StdCtrls.h"

TFindDialog::TFindDialog(TComponent* AOwner) : TComponent(AOwner) {}

TFindDialog::~TFindDialog() = default;

// Also updates the edit once the window exists, so a later TakeWindow reads back the new text
// instead of overwriting it with the old one.
void TFindDialog::SetFindText(const String& Value) {
    FFindText = Value;
    if (FFindEdit) FFindEdit->SetText(Value);
}

void TReplaceDialog::SetReplaceText(const String& Value) {
    FReplaceText = Value;
    if (FReplaceEdit) FReplaceEdit->SetText(Value);
}

// Lays out the window once; every control is owned by the form, and FForm is owned by this
// component. The find layout is 100 pixels high. The replace layout is 150 pixels high because of
// its extra edit row at 40, which pushes the check boxes from 40 down to 70.
void TFindDialog::Build() {
    FForm = std::make_unique<TForm>(nullptr);
    TForm* F = FForm.get();
    F->SetCaption(IsReplace() ? u"Replace" : u"Find");
    F->SetBorderStyle(Forms::bsDialog);
    F->SetClientWidth(370);
    F->SetClientHeight(IsReplace() ? 150 : 100);
    auto AddLabel = [&](const String& Caption, int Top) {
        auto* L = new TLabel(F);
        L->SetParent(F);
        L->SetCaption(Caption);
        L->SetBounds(8, Top + 3, 80, 16);
    };
    auto AddEdit = [&](int Top) {
        auto* E = new TEdit(F);
        E->SetParent(F);
        E->SetBounds(90, Top, 175, 22);
        return E;
    };
    auto AddCheck = [&](const String& Caption, int Top, bool Shown) {
        auto* C = new TCheckBox(F);
        C->SetParent(F);
        C->SetCaption(Caption);
        C->SetBounds(8, Top, 170, 20);
        C->SetVisible(Shown);
        return C;
    };
    auto AddButton = [&](const String& Caption, int Top, std::function<void()> Click) {
        auto* B = new TButton(F);
        B->SetParent(F);
        B->SetCaption(Caption);
        B->SetBounds(275, Top, 88, 25);
        B->OnClick = [Click](TObject*) { Click(); };
        return B;
    };
    AddLabel(u"Fi&nd what:", 10);
    FFindEdit = AddEdit(10);
    int Top = 40;
    if (IsReplace()) {
        AddLabel(u"Re&place with:", 40);
        FReplaceEdit = AddEdit(40);
        Top = 70;
    }
    FWholeWord = AddCheck(u"Match &whole word only", Top, !FOptions.Contains(frHideWholeWord));
    FMatchCase = AddCheck(u"Match &case", Top + 24, !FOptions.Contains(frHideMatchCase));
    // The direction box is hidden in the replace dialog, so there frDown stays as set in Options.
    FDown = AddCheck(u"Search &down", Top + 48, !FOptions.Contains(frHideUpDown) && !IsReplace());
    AddButton(u"&Find Next", 8, [this] { Find(); })->SetDefault(true);
    if (auto* R = dynamic_cast<TReplaceDialog*>(this)) {
        AddButton(u"&Replace", 38, [R] { R->Replace(false); });
        AddButton(u"Replace &All", 68, [R] { R->Replace(true); });
    }
    // Cancel sits below the buttons above it: at 98 after Replace All at 68, or at 38 after Find
    // Next at 8.
    AddButton(u"Cancel", IsReplace() ? 98 : 38, [this] { CloseDialog(); })->SetCancel(true);
}

// Each call copies the stored texts and options into the window, so values set while it was hidden
// show up. It always returns true, since the window is modeless.
bool TFindDialog::Execute() {
    if (!FForm) Build();
    FFindEdit->SetText(FFindText);
    if (auto* R = dynamic_cast<TReplaceDialog*>(this)) FReplaceEdit->SetText(R->ReplaceText());
    ShowOptions();
    if (OnShow) OnShow(this);
    FForm->Show();
    return true;
}

void TFindDialog::SetOptions(const TFindOptions& Value) {
    FOptions = Value;
    if (FForm) ShowOptions();
}

// Needs Build to have run, because the check box pointers are null before that; SetOptions guards
// this with FForm.
void TFindDialog::ShowOptions() {
    FWholeWord->SetChecked(FOptions.Contains(frWholeWord));
    FMatchCase->SetChecked(FOptions.Contains(frMatchCase));
    FDown->SetChecked(FOptions.Contains(frDown));
    FWholeWord->SetEnabled(!FOptions.Contains(frDisableWholeWord));
    FMatchCase->SetEnabled(!FOptions.Contains(frDisableMatchCase));
    FDown->SetEnabled(!FOptions.Contains(frDisableUpDown));
}

// OnClose fires even if the window was never built.
void TFindDialog::CloseDialog() {
    if (FForm) FForm->Hide();
    if (OnClose) OnClose(this);
}

// Reads the window only while it is shown, so calling Find from code with no window open keeps the
// FindText and Options set by the caller. FReplaceEdit exists only in a replace dialog, which is
// what makes the cast valid.
void TFindDialog::TakeWindow() {
    if (!FForm || !FForm->Visible()) return;
    FFindText = FFindEdit->Text();
    auto Put = [&](TFindOption O, bool On) {
        if (On)
            FOptions.Include(O);
        else
            FOptions.Exclude(O);
    };
    Put(frWholeWord, FWholeWord->Checked());
    Put(frMatchCase, FMatchCase->Checked());
    if (FDown->Visible()) Put(frDown, FDown->Checked());
    if (FReplaceEdit) static_cast<TReplaceDialog*>(this)->SetReplaceText(FReplaceEdit->Text());
}

// Sets frFindNext and clears both replace flags, so a handler shared with OnReplace can tell which
// button was pressed.
void TFindDialog::Find() {
    TakeWindow();
    FOptions.Include(frFindNext);
    FOptions.Exclude(frReplace);
    FOptions.Exclude(frReplaceAll);
    if (OnFind) OnFind(this);
}

// Sets exactly one of frReplace or frReplaceAll and clears frFindNext; for example, Replace(true)
// leaves only frReplaceAll set.
void TReplaceDialog::Replace(bool All) {
    TakeWindow();
    FOptions.Exclude(frFindNext);
    FOptions.Include(All ? frReplaceAll : frReplace);
    FOptions.Exclude(All ? frReplace : frReplaceAll);
    if (OnReplace) OnReplace(this);
}

void TFindDialog::Published(TPublisher<TFindDialog>& P) {
    P.Property(u"FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
}

void RegisterFindDialogClasses() {
    for (TClass C : {TFindDialog::StaticClass(), TReplaceDialog::StaticClass()})
        RegisterClass(C);
}
