#pragma once
// The input prompts of a custom filter: one value, or the two bounds of a "between" filter, for
// a field. Date, date-time and timestamp fields are edited with a date-time picker.

#include "platform/data/DB.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TdaDBEdit;
class TdaDBDateTimePicker;

class TdaInputStringForm : public TForm {
    DECLARE_CLASS(TdaInputStringForm, TForm)
public:
    explicit TdaInputStringForm(TComponent* AOwner);
    TLabel* FilterLabel;
    TdaDBEdit* filtervalue;
    TdaDBDateTimePicker* FilterDateEdit;
    TButton* OKBtn;
    TButton* CancelBtn;
    TField* Field = nullptr;
    bool OKBtnpressed = false;

    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};

class TdaInputTwoStringForm : public TForm {
    DECLARE_CLASS(TdaInputTwoStringForm, TForm)
public:
    explicit TdaInputTwoStringForm(TComponent* AOwner);
    TLabel* FieldLabel;
    TLabel* FilterLabel;
    TLabel* FilterLabel2;
    TdaDBEdit* filtervalue;
    TdaDBEdit* filterValue2;
    TdaDBDateTimePicker* FilterDateEdit;
    TdaDBDateTimePicker* FilterDateEdit2;
    TButton* OKBtn;
    TButton* CancelBtn;
    TField* Field = nullptr;
    bool OKBtnpressed = false;

    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};

// Whether the prompts edit the field with date-time pickers (date, date-time, timestamp).
bool daInputIsDateField(const TField* Field);

// The one-value prompt; true on OK, and then Value holds the entered text.
bool daInputString(TComponent* AOwner, TField* Field, const String& Caption, String& Value);
// The two-value prompt, Value1 the lower and Value2 the upper bound; true on OK.
bool daInputTwoStrings(TComponent* AOwner, TField* Field, const String& Caption, String& Value1,
                       String& Value2);
