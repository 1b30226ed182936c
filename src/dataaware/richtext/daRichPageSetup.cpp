// The page setup of the rich text control.
#include "dataaware/richtext/daRichPageSetup.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/base/Strings.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Placing.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The order here is the order of the combo's items. Execute maps between item indexes and paper
// codes through this table alone.
const TdaPaperSize daPaperSizes[6] = {{1, u"Letter"}, {5, u"Legal"}, {7, u"Executive"},
                                      {8, u"A3"},     {9, u"A4"},    {11, u"A5"}};

namespace {

TLabel* MakeLabel(TWinControl* Parent, TComponent* Owner, const char16_t* Caption, int L, int Tp,
                  TWinControl* Focus) {
    // Labels are created unnamed. FocusControl makes each label's accelerator key move to its edit
    // or combo.
    auto* Lb = MakeControl<TLabel>(Owner, Parent, u"", L, Tp, 60, 13);
    Lb->SetCaption(Caption);
    Lb->SetFocusControl(Focus);
    return Lb;
}

// Margins pass through thousandths of the unit, as the system's dialog takes them.
double Thousandths(double Value) {
    // Truncates toward zero, so 1.23456 gives 1.234 and 0.9999 gives 0.999.
    return std::trunc(Value * 1000) / 1000;
}

} // namespace

TdaPageSetupForm::TdaPageSetupForm(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daPageSetupForm");
        SetCaption(u"Page Setup");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        Font()->SetName(u"Tahoma");
        Font()->SetHeight(-11);
        SetClientWidth(330);
        SetClientHeight(206);

        auto* PaperBox = MakeControl<TGroupBox>(this, this, u"PaperBox", 8, 6, 314, 52);
        PaperBox->SetCaption(u"Paper");
        PaperCombo = MakeControl<TComboBox>(this, PaperBox, u"PaperCombo", 60, 20, 150, 21);
        PaperCombo->SetStyle(csDropDownList);
        for (const TdaPaperSize& P : daPaperSizes)
            PaperCombo->Items()->Add(P.Name);
        MakeLabel(PaperBox, this, u"&Size:", 10, 24, PaperCombo);

        auto* OrientationBox = MakeControl<TGroupBox>(this, this, u"OrientationBox", 8, 64, 100, 98);
        OrientationBox->SetCaption(u"Orientation");
        PortraitRadio = MakeControl<TRadioButton>(this, OrientationBox, u"PortraitRadio", 10, 24, 84, 17);
        PortraitRadio->SetCaption(u"P&ortrait");
        LandscapeRadio = MakeControl<TRadioButton>(this, OrientationBox, u"LandscapeRadio", 10, 52, 84, 17);
        LandscapeRadio->SetCaption(u"L&andscape");

        auto* MarginsBox = MakeControl<TGroupBox>(this, this, u"MarginsBox", 116, 64, 206, 98);
        MarginsBox->SetCaption(u"Margins");
        LeftEdit = MakeControl<TEdit>(this, MarginsBox, u"LeftEdit", 48, 20, 44, 21);
        RightEdit = MakeControl<TEdit>(this, MarginsBox, u"RightEdit", 150, 20, 44, 21);
        TopEdit = MakeControl<TEdit>(this, MarginsBox, u"TopEdit", 48, 56, 44, 21);
        BottomEdit = MakeControl<TEdit>(this, MarginsBox, u"BottomEdit", 150, 56, 44, 21);
        MakeLabel(MarginsBox, this, u"&Left:", 10, 24, LeftEdit);
        MakeLabel(MarginsBox, this, u"&Right:", 106, 24, RightEdit);
        MakeLabel(MarginsBox, this, u"&Top:", 10, 60, TopEdit);
        MakeLabel(MarginsBox, this, u"&Bottom:", 106, 60, BottomEdit);

        daCreateOKCancelButtons(this, 172, OKBtn, CancelBtn);
    });
}

bool TdaPageSetupDialog::Execute() {
    // Without a control nothing is shown and false is returned.
    if (!RichEdit1) return false;
    TPrinter* P = Printer();
    std::unique_ptr<TdaPageSetupForm> F(new TdaPageSetupForm(this));
    TdaPrintMargins* M = RichEdit1->PrintMargins();
    const auto Show = [](double V) { return FloatToStr(Thousandths(V)); };
    F->LeftEdit->SetText(Show(M->Left()));
    F->RightEdit->SetText(Show(M->Right()));
    F->TopEdit->SetText(Show(M->Top()));
    F->BottomEdit->SetText(Show(M->Bottom()));
    // At the printer's width the control's own page size is shown. Otherwise the printer's paper
    // is shown, with the control's size only when the printer reports none.
    const int Paper = RichEdit1->EditWidth() == rewPrinterSize ? RichEdit1->PrintPageSize()
                      : P->PaperSize() > 0                     ? P->PaperSize()
                                                               : RichEdit1->PrintPageSize();
    for (int I = 0; I < static_cast<int>(std::size(daPaperSizes)); ++I)
        if (daPaperSizes[I].Code == Paper) F->PaperCombo->SetItemIndex(I);
    if (F->PaperCombo->ItemIndex() < 0) F->PaperCombo->SetItemIndex(0);
    (P->Orientation() == poLandscape ? F->LandscapeRadio : F->PortraitRadio)->SetChecked(true);
    // The paper is chosen here only while the text is laid out at the printer's width; otherwise
    // it stays the printer's.
    const bool PaperChoice = RichEdit1->EditWidth() == rewPrinterSize;
    F->PaperCombo->SetEnabled(PaperChoice);
    // Centred across the screen, a third of the way down.
    if (Screen) {
        F->SetPosition(poDesigned);
        F->SetLeft((Screen->Width() - F->Width()) / 2);
        // A third of the free height goes above the form. A form taller than the screen is pinned
        // to the top.
        F->SetTop(std::max(0, (Screen->Height() - F->Height()) / 3));
    }
    if (F->ShowModal() != mrOk) return false;
    const auto Read = [](TEdit* E, double Old) {
        double V;
        // Surrounding blanks are trimmed first. "abc" or "-1" keeps the old margin, and "0.12345"
        // is stored as 0.123.
        return TryStrToFloat(Trim(E->Text()), V) && V >= 0 ? Thousandths(V) : Old;
    };
    M->SetLeft(Read(F->LeftEdit, M->Left()));
    M->SetRight(Read(F->RightEdit, M->Right()));
    M->SetTop(Read(F->TopEdit, M->Top()));
    M->SetBottom(Read(F->BottomEdit, M->Bottom()));
    // With the combo disabled the paper found above is kept. max(0, …) guards against no
    // selection.
    const int Chosen = PaperChoice ? daPaperSizes[std::max(0, F->PaperCombo->ItemIndex())].Code : Paper;
    // Orientation is set before the paper size, and both are set before the control takes the page
    // size.
    P->SetOrientation(F->LandscapeRadio->Checked() ? poLandscape : poPortrait);
    P->SetPaperSize(Chosen);
    // SetPrintPageSize updates the printer itself only when parented and with an effective width.
    // The explicit UpdatePrinter after it covers the other cases.
    RichEdit1->SetPrintPageSize(Chosen);
    RichEdit1->UpdatePrinter();
    return true;
}
