// The input prompts of a custom filter.
#include "dataaware/dialogs/daInputDlg.h"

#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "platform/base/DateTime.h"
#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"
#include "platform/gui/Placing.h"

namespace {

// Gives each prompt the same dialog look; only the height differs (86 for one value, 119 for two),
// and the width of 278 is replaced by Arrange once the form is shown.
void SetupForm(TForm* F, int ClientHeight) {
    F->SetCaption(u"Custom Filter");
    F->SetBorderStyle(Forms::bsDialog);
    F->SetPosition(poScreenCenter);
    F->Font()->SetName(u"Tahoma");
    F->Font()->SetHeight(-11);
    F->SetClientWidth(278);
    F->SetClientHeight(ClientHeight);
}

// The OK button's tab order follows the edits, so it is 1 after a single edit at 0 and 2 after two
// edits at 0 and 1. Pressed is captured by reference, so it must be a field that lives as long as
// the form.
void MakeButtons(TForm* F, TButton*& OK, TButton*& Cancel, int OKOrder, bool& Pressed) {
    OK = daCreateDialogButton(F, 1);
    OK->SetTabOrder(OKOrder);
    OK->SetModalResult(mrOk);
    OK->SetDefault(true);
    Cancel = daCreateDialogButton(F, 2);
    Cancel->SetTabOrder(OKOrder + 1);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    // The flag is set only by a click on OK; the modal result of mrOk is what closes the form.
    OK->OnClick = [&Pressed](TObject*) { Pressed = true; };
}

// The between caption replaces "Custom Filter" only when the localized text is non-empty, and it
// does so for the single-value prompt too.
void ShowBetweenCaption(TForm* F) {
    const String& C = daGlobalIntl->GridTitleMenu()->BetweenDialogCaption;
    if (!C.empty()) F->SetCaption(C);
}

// Places the controls in use right of the label, sizes the form, and puts OK and Cancel under
// the last control.
void Arrange(TForm* F, TLabel* Label, const std::vector<TWinControl*>& Controls, TButton* OK,
             TButton* Cancel) {
    // Design pixels are scaled to the current screen, so every gap below follows the display
    // scaling.
    const auto S = [](int V) { return ScaleFromDesign(V); };
    // With the label at 10 and 50 wide, the controls start at 10 + 50 + 8 = 68 at unscaled size.
    const int Left = Label->Left() + Label->Width() + S(8);
    for (TWinControl* C : Controls)
        C->SetLeft(Left);
    // The width comes from the first control only; every control is built 205 wide. Controls must
    // not be empty, because front and back are read.
    F->SetClientWidth(Left + Controls.front()->Width() + S(6));
    // At unscaled size the single edit sits at 21 and is 21 high, so the buttons go to 21 + 21 +
    // 12 = 54.
    const int Top = Controls.back()->Top() + Controls.back()->Height() + S(12);
    Cancel->SetTop(Top);
    OK->SetTop(Top);
    Cancel->SetLeft(F->ClientWidth() - Cancel->Width() - S(8));
    // OK sits left of Cancel with a gap of 8, measured from Cancel's left edge.
    OK->SetLeft(Cancel->Left() - OK->ClientWidth() - S(8));
    OK->SetVisible(true);
    Cancel->SetVisible(true);
    // The height only grows: a design height that is already tall enough is kept.
    F->SetClientHeight(std::max(F->ClientHeight(), Top + OK->Height() + S(8)));
}

// On OK every text in use must convert for the field's type; the conversion error is shown and
// the prompt stays open.
bool TextsConvert(TField* Field, const std::vector<String>& Texts) {
    // Without a field there is no type to check, so any text is accepted.
    if (!Field) return true;
    try {
        for (const String& T : Texts) {
            // A blank text is skipped, so an empty value or bound passes.
            if (Trim(T).empty()) continue;
            // A large integer is an integer too, of its own width.
            if (Field->DataType() == ftLargeint)
                StrToInt64(Trim(T));
            else
                daCheckTextForType(Field->DataType(), Trim(T));
        }
    } catch (const EConvertError& E) {
        // The error is shown here and false is returned; the caller turns that into CanClose, so
        // the prompt stays open for a correction.
        MessageDlg(E.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    return true;
}

// The picker takes the edit's bounds and the edit is hidden, so the value is read from the picker.
// ftDate gets a date-only picker; ftDateTime and ftTimeStamp get date and time.
void SetupPicker(TdaDBDateTimePicker* P, TdaDBEdit* Edit, TField* Field) {
    P->SetBounds(Edit->Left(), Edit->Top(), Edit->Width(), Edit->Height());
    P->SetUnboundDataType(Field->DataType() == ftDate ? daDTEdtDate : daDTEdtDateTime);
    P->SetVisible(true);
    Edit->SetVisible(false);
}

// A date text with a time is read as a date-time, else as a date; bad text raises the
// conversion error before the prompt opens.
void SetPicker(TdaDBDateTimePicker* P, const String& Value) {
    // An empty value leaves the picker at its own starting date.
    if (Value.empty()) return;
    TDateTime D;
    // The text counts as a date-time only when it parses and contains the time separator. Anything
    // else goes to StrToDate, which raises on text that is not a date.
    if (TryStrToDateTime(Value, D) && Value.find(FormatSettings.TimeSeparator) != String::npos)
        P->SetDateTime(D);
    else
        P->SetDateTime(StrToDate(Value));
}

} // namespace

// This test picks picker or edit in every step, from layout to the returned text. A null field
// counts as not a date.
bool daInputIsDateField(const TField* Field) {
    if (!Field) return false;
    const TFieldType T = Field->DataType();
    return T == ftDate || T == ftDateTime || T == ftTimeStamp;
}

TdaInputStringForm::TdaInputStringForm(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daInputStringForm");
        SetupForm(this, 86);
        // The label autosizes to its caption, and Arrange lines the controls up after its width.
        FilterLabel = MakeControl<TLabel>(this, this, u"FilterLabel", 10, 24, 50, 13);
        FilterLabel->SetAutoSize(true);
        filtervalue = MakeControl<TdaDBEdit>(this, this, u"filtervalue", 65, 21, 205, 21);
        filtervalue->SetTabOrder(0);
        // The picker sits on the edit's place and stays hidden until SetupPicker swaps it in for a
        // date field.
        FilterDateEdit = MakeControl<TdaDBDateTimePicker>(this, this, u"FilterDateEdit", 65, 21, 205, 21);
        FilterDateEdit->SetEpoch(1950);
        FilterDateEdit->SetVisible(false);
        MakeButtons(this, OKBtn, CancelBtn, 1, OKBtnpressed);
        // The handlers are bound here; showing the form lays it out too, not only a resize.
        OnShow = [this](TObject* S) { FormShow(S); };
        OnResize = [this](TObject* S) { FormResize(S); };
        OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
    });
}

void TdaInputStringForm::FormShow(TObject*) {
    ShowBetweenCaption(this);
    FormResize(this);
}

// Field is set by daInputString after construction and before ShowModal, so the layout sees the
// final type.
void TdaInputStringForm::FormResize(TObject*) {
    Arrange(this, FilterLabel,
            {daInputIsDateField(Field) ? static_cast<TWinControl*>(FilterDateEdit) : filtervalue}, OKBtn,
            CancelBtn);
}

// Only OK is checked; Cancel or closing the window always closes the form.
void TdaInputStringForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (ModalResult() != mrOk) return;
    CanClose =
        TextsConvert(Field, {daInputIsDateField(Field) ? FilterDateEdit->Text() : filtervalue->Text()});
}

TdaInputTwoStringForm::TdaInputTwoStringForm(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daInputTwoStringForm");
        SetupForm(this, 119);
        // The top label shows the prompt's caption, and the two labels under it name the bounds.
        FieldLabel = MakeControl<TLabel>(this, this, u"FieldLabel", 10, 5, 200, 13);
        FieldLabel->SetAutoSize(true);
        FilterLabel = MakeControl<TLabel>(this, this, u"FilterLabel", 10, 28, 50, 13);
        FilterLabel->SetAutoSize(true);
        FilterLabel2 = MakeControl<TLabel>(this, this, u"FilterLabel2", 10, 55, 50, 13);
        FilterLabel2->SetAutoSize(true);
        filtervalue = MakeControl<TdaDBEdit>(this, this, u"filtervalue", 65, 25, 205, 21);
        filtervalue->SetTabOrder(0);
        filterValue2 = MakeControl<TdaDBEdit>(this, this, u"filterValue2", 65, 52, 205, 21);
        filterValue2->SetTabOrder(1);
        FilterDateEdit = MakeControl<TdaDBDateTimePicker>(this, this, u"FilterDateEdit", 65, 25, 205, 21);
        FilterDateEdit2 = MakeControl<TdaDBDateTimePicker>(this, this, u"FilterDateEdit2", 65, 52, 205, 21);
        for (auto* P : {FilterDateEdit, FilterDateEdit2}) {
            P->SetEpoch(1950);
            P->SetVisible(false);
        }
        MakeButtons(this, OKBtn, CancelBtn, 2, OKBtnpressed);
        OnShow = [this](TObject* S) { FormShow(S); };
        OnResize = [this](TObject* S) { FormResize(S); };
        OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
    });
}

void TdaInputTwoStringForm::FormShow(TObject*) {
    ShowBetweenCaption(this);
    FormResize(this);
}

void TdaInputTwoStringForm::FormResize(TObject*) {
    // Both bounds start right of the wider of the two labels.
    TLabel* Wider = FilterLabel2->Width() > FilterLabel->Width() ? FilterLabel2 : FilterLabel;
    if (daInputIsDateField(Field))
        Arrange(this, Wider, {FilterDateEdit, FilterDateEdit2}, OKBtn, CancelBtn);
    else
        Arrange(this, Wider, {filtervalue, filterValue2}, OKBtn, CancelBtn);
}

void TdaInputTwoStringForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (ModalResult() != mrOk) return;
    // Both bounds are checked together, and the first failing text is reported.
    CanClose = daInputIsDateField(Field)
                   ? TextsConvert(Field, {FilterDateEdit->Text(), FilterDateEdit2->Text()})
                   : TextsConvert(Field, {filtervalue->Text(), filterValue2->Text()});
}

// Value is both the starting text and the result. On false it is left as it was.
bool daInputString(TComponent* AOwner, TField* Field, const String& Caption, String& Value) {
    std::unique_ptr<TdaInputStringForm> F(new TdaInputStringForm(AOwner));
    F->Field = Field;
    F->filtervalue->SetText(Value);
    F->FilterLabel->SetCaption(Caption);
    // Date is taken once, so the control read after the prompt is the one that was shown.
    const bool Date = daInputIsDateField(Field);
    if (Date) {
        SetupPicker(F->FilterDateEdit, F->filtervalue, Field);
        SetPicker(F->FilterDateEdit, Value);
    }
    // The unique_ptr frees the form on every path, including an exception raised by SetPicker.
    if (F->ShowModal() != mrOk) return false;
    // For a date field the result is the picker's own text, not the text that was passed in.
    Value = Date ? F->FilterDateEdit->Text() : F->filtervalue->Text();
    return true;
}

bool daInputTwoStrings(TComponent* AOwner, TField* Field, const String& Caption, String& Value1,
                       String& Value2) {
    std::unique_ptr<TdaInputTwoStringForm> F(new TdaInputTwoStringForm(AOwner));
    F->Field = Field;
    // Each localized bound label falls back to an English default when its text is empty.
    TdaGridTitleMenuIntl* T = daGlobalIntl->GridTitleMenu();
    F->FilterLabel->SetCaption(T->BetweenDialogSmallestCaption.empty() ? String(u"Smallest")
                                                                       : T->BetweenDialogSmallestCaption);
    F->FilterLabel2->SetCaption(T->BetweenDialogLargestCaption.empty() ? String(u"Largest")
                                                                       : T->BetweenDialogLargestCaption);
    F->FieldLabel->SetCaption(Caption);
    F->filtervalue->SetText(Value1);
    F->filterValue2->SetText(Value2);
    const bool Date = daInputIsDateField(Field);
    if (Date) {
        // For dates the oldest and newest labels replace smallest and largest.
        F->FilterLabel->SetCaption(T->BetweenDialogOldestCaption.empty() ? String(u"Oldest")
                                                                         : T->BetweenDialogOldestCaption);
        F->FilterLabel2->SetCaption(T->BetweenDialogNewestCaption.empty() ? String(u"Newest")
                                                                          : T->BetweenDialogNewestCaption);
        SetupPicker(F->FilterDateEdit, F->filtervalue, Field);
        SetupPicker(F->FilterDateEdit2, F->filterValue2, Field);
        // An empty lower bound leaves both pickers at their starting dates, even when Value2 has
        // text.
        if (!Value1.empty()) {
            // A lower bound with a time asks the same of the upper one; plain dates are taken
            // where they are dates, and a text that is neither leaves its picker as it is.
            if (daIsValidDateTime(Value1)) {
                F->FilterDateEdit->SetDateTime(StrToDateTime(Value1));
                F->FilterDateEdit2->SetDateTime(StrToDateTime(Value2));
            } else {
                if (daIsValidDate(Value1)) F->FilterDateEdit->SetDateTime(StrToDate(Value1));
                if (daIsValidDate(Value2)) F->FilterDateEdit2->SetDateTime(StrToDate(Value2));
            }
        }
    }
    // Both values are written only on OK; a cancel leaves both as they were.
    if (F->ShowModal() != mrOk) return false;
    Value1 = Date ? F->FilterDateEdit->Text() : F->filtervalue->Text();
    Value2 = Date ? F->FilterDateEdit2->Text() : F->filterValue2->Text();
    return true;
}
