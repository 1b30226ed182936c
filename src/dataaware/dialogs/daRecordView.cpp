// The record view dialog, its generated form and its small controls.
#include "dataaware/dialogs/daRecordView.h"

#include "dataaware/edits/DBImage.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Questions.h"

#include <algorithm>

namespace {

// Always returns at least one piece, and each delimiter starts a new one, so empty pieces keep
// their place. For example, "a;;b" gives "a", "" and "b", and an empty line gives one empty
// string. ShownFields depends on this, because it reads the Selected columns by position.
std::vector<String> Split(const String& Line, Char Delimiter) {
    std::vector<String> R(1);
    for (Char C : Line)
        if (C == Delimiter)
            R.emplace_back();
        else
            R.back() += C;
    return R;
}

// Splits one Selected line into its tab-separated columns: name, width, label and read-only flag.
std::vector<String> Tabbed(const String& Line) {
    return Split(Line, u'\t');
}

// A field is locked when the dialog's entry marks it read-only, when the field itself is
// read-only, or when it is a calculated or lookup field, since neither holds typed values.
bool IsReadOnlyOrCalculated(TField* F, bool ReadOnly) {
    return ReadOnly || F->ReadOnly() || F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup;
}

// Only these three control kinds report a modified flag. Any other control, such as an image or a
// borrowed control of another kind, reports false, so it never holds back Escape or triggers the
// cancel question.
bool ControlModified(TControl* C) {
    if (auto* E = dynamic_cast<TCustomEdit*>(C)) return E->Modified();
    if (auto* R = dynamic_cast<TCustomRichEdit*>(C)) return R->Modified();
    if (auto* B = dynamic_cast<TdaDBCheckBox*>(C)) return B->Modified();
    return false;
}

// Execute calls this after layout, so a control counts as modified only when it changes after the
// form is built.
void ClearModified(TControl* C) {
    if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SetModified(false);
    if (auto* R = dynamic_cast<TCustomRichEdit*>(C)) R->SetModified(false);
}

// Measures the pixel height of "0" on a scratch 1x1 bitmap. This gives the line height for
// multi-line control heights and for the label rows of the horizontal layout.
int TextHeightOf(TFont* Font) {
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font);
    return B.Canvas()->TextHeight(u"0");
}

// Tells whether setting ModalResult is enough to close the form, or whether Close must be called
// as well.
bool IsModalForm(TCustomForm* F) {
    return F->FormState().Contains(fsModal);
}

} // namespace

// ---- Small controls -----------------------------------------------------------------------------

void TdaLabel::Paint() {
    // After normal painting, draws a dotted grey rectangle around the label while its focus
    // control has focus. Check boxes are built with empty captions, so this label is where their
    // focus shows.
    TLabel::Paint();
    TWinControl* Focus = FocusControl();
    if (!Focus || !Focus->Focused()) return;
    TCanvas* C = Canvas();
    C->Pen()->SetColor(RGB(128, 128, 128));
    C->Pen()->SetStyle(psDot);
    C->Brush()->SetStyle(bsClear);
    const TRect R = ClientRect();
    C->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
}

// The data link's callbacks carry field changes into the box (DataChange) and the box's state back
// into the field (UpdateData).
TdaDBCheckBox::TdaDBCheckBox(TComponent* AOwner) : TCheckBox(AOwner), FDataLink(new TFieldDataLink) {
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnUpdateData = [this] { UpdateData(); };
}

TdaDBCheckBox::~TdaDBCheckBox() = default;

// FLoading is set while the field's value is applied, so Toggle does not report it as a user
// change. The box is checked only for a non-null field whose text matches ValueChecked, ignoring
// case. Null or any other text leaves it unchecked.
void TdaDBCheckBox::DataChange() {
    FLoading = true;
    TField* F = Field();
    SetChecked(F && !F->IsNull() && daSameText(F->AsString(), ValueChecked));
    FLoading = false;
}

// Stores ValueChecked or ValueUnchecked as the field's text; with no field, nothing is written.
void TdaDBCheckBox::UpdateData() {
    if (TField* F = Field()) F->SetAsString(Checked() ? ValueChecked : ValueUnchecked);
}

// A click does nothing unless the dataset may be modified and can enter edit mode. Outside
// loading, the link is marked modified so that CMExit writes the value.
void TdaDBCheckBox::Toggle() {
    if (!FDataLink->CanModify() || !FDataLink->Edit()) return;
    TCheckBox::Toggle();
    if (!FLoading) FDataLink->Modified();
}

// Repaints the companion label so its focus rectangle appears.
void TdaDBCheckBox::CMEnter(TMessage& Message) {
    TCheckBox::CMEnter(Message);
    if (LabelControl) LabelControl->Invalidate();
}

// A pending change is written to the record before focus leaves; the label is repainted so its
// focus rectangle disappears.
void TdaDBCheckBox::CMExit(TMessage& Message) {
    if (FDataLink->IsModified()) FDataLink->UpdateRecord();
    TCheckBox::CMExit(Message);
    if (LabelControl) LabelControl->Invalidate();
}

// A multi-line variant of the data edit. It wraps text and accepts Enter, and it neither resizes
// itself nor selects all on entry.
TdaDBEditMemo::TdaDBEditMemo(TComponent* AOwner) : TdaDBEdit(AOwner) {
    SetAutoSize(false);
    SetAutoSelect(false);
    SetWordWrap(true);
    SetWantReturns(true);
}

// F2 opens the memo window over the same field; without a bound field the key passes on unchanged.
void TdaDBEditMemo::KeyDown(Word& Key, TShiftState Shift) {
    TdaDBEdit::KeyDown(Key, Shift);
    if (Key != VK_F2 || !Field()) return;
    TdaMemoDialogPopup Popup(this);
    Popup.SetDataSource(DataSource());
    Popup.SetDataField(DataField());
    Popup.SetCaption(Field()->FieldName());
    // A table opened read-only refuses edits of every field, so the memo window only shows.
    TDataSet* DS = Field()->DataSet();
    if (Field()->ReadOnly() || ReadOnly() || (DS && daIsKindOf(DS, u"TTable") && daGetReadOnly(DS))) {
        TdaMemoAttributes A = Popup.MemoAttributes();
        A.Include(mViewOnly);
        Popup.SetMemoAttributes(A);
    }
    // Pending typing goes to the record first, so the memo window starts from it.
    if (Modified()) UpdateRecord();
    // Key is zeroed after the window closes, so F2 goes no further.
    Popup.Execute();
    Key = 0;
}

void TdaMemoDialogPopup::DoInitDialog() {
    // Only when the owner is a memo edit and the form exists: the popup takes that edit's font and
    // caret position, and the field's display label as its caption, before the base initialisation
    // runs.
    if (auto* Edit = dynamic_cast<TdaDBEditMemo*>(Owner()); Edit && Form) {
        Form->Memo->Font()->Assign(Edit->Font());
        Form->Memo->SetSelStart(Edit->SelStart());
        if (Edit->Field()) Form->SetCaption(Edit->Field()->DisplayLabel());
    }
    TdaMemoDialog::DoInitDialog();
}

// ---- The form -----------------------------------------------------------------------------------

TdaRecordViewForm::TdaRecordViewForm(TComponent* AOwner) : TForm(AOwner) {
    // Builds only the fixed parts; Execute later parents RecordPanel to the form and ScrollBox to
    // RecordPanel. KeyPreview lets the form's KeyDown see keys before the focused control does.
    BuildForm([&] {
        SetCaption(u"daRecordViewForm");
        SetClientWidth(334);
        SetClientHeight(328);
        Font()->SetName(u"MS Sans Serif");
        Font()->SetHeight(-11);
        SetKeyPreview(true);
        RecordPanel = new TPanel(this);
        RecordPanel->SetName(u"RecordPanel");
        RecordPanel->SetCaption(String());
        RecordPanel->SetBevelInner(bvLowered);
        RecordPanel->SetBorderWidth(4);
        ScrollBox = new TScrollBox(this);
        ScrollBox->SetBorderStyle(Controls::bsNone);
    });
}

void TdaRecordViewForm::KeyDown(Word& Key, TShiftState Shift) {
    TForm::KeyDown(Key, Shift);
    // Forms without a dialog component, and Alt combinations, get only the default handling.
    if (!DlgComponent || Shift.Contains(ssAlt)) return;
    TdaRecordViewDialog* D = DlgComponent;
    TWinControl* Active = ActiveControl();
    // Ctrl+Enter confirms only in a modal form and only when Enter is not used to move between
    // fields.
    if (Key == VK_RETURN && Shift.Contains(ssCtrl) && IsModalForm(this) &&
        !D->Options.Contains(rvoEnterToTab)) {
        Key = 0;
        D->OKBtnClick(this);
    } else if (Key == VK_ESCAPE) {
        // A control with changes takes Escape itself (it drops them), and so does one whose
        // list is open (it closes it); then Escape cancels.
        if (Active && ControlModified(Active)) return;
        if (auto* E = dynamic_cast<TdaDBCustomEdit*>(Active); E && E->ReadDroppedDown()) return;
        Key = 0;
        D->CancelBtnClick(this);
    } else if ((Key == VK_RETURN && D->Options.Contains(rvoEnterToTab) &&
                !(Active && Active->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS)) ||
               (Key == VK_TAB && !(Active && Active->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB))) {
        Key = 0;
        // Posted rather than handled at once, so focus moves after the key is fully processed. A
        // wParam of 1 (with Shift) moves to the previous control, 0 to the next.
        PostMessage(Handle(), WM_NEXTDLGCTL, Shift.Contains(ssShift) ? 1 : 0, 0);
    }
}

// ---- Spacing and margins ------------------------------------------------------------------------

void TdaVerticalSpacing::Assign(TPersistent* Source) {
    // Copies only from another vertical spacing; any other source goes to the base Assign.
    if (auto* S = dynamic_cast<TdaVerticalSpacing*>(Source)) {
        BetweenLabelEdit = S->BetweenLabelEdit;
        BetweenRow = S->BetweenRow;
    } else {
        TPersistent::Assign(Source);
    }
}

// The defaults are pixels at 96 DPI; Execute scales them to the screen.
void TdaVerticalSpacing::Published(TPublisher<TdaVerticalSpacing>& P) {
    P.Property(u"BetweenLabelEdit", &TdaVerticalSpacing::BetweenLabelEdit).Default(5);
    P.Property(u"BetweenRow", &TdaVerticalSpacing::BetweenRow).Default(2);
}

// Copies all four horizontal values from a source of the same type; other sources go to the base
// Assign.
void TdaHorizontalSpacing::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaHorizontalSpacing*>(Source)) {
        BetweenLabelEdit = S->BetweenLabelEdit;
        BetweenEditsInRow = S->BetweenEditsInRow;
        BetweenRow = S->BetweenRow;
        LabelIndent = S->LabelIndent;
    } else {
        TPersistent::Assign(Source);
    }
}

// Defaults in pixels at 96 DPI. LabelIndent shifts each label right of its control's left edge in
// the horizontal layout.
void TdaHorizontalSpacing::Published(TPublisher<TdaHorizontalSpacing>& P) {
    P.Property(u"BetweenLabelEdit", &TdaHorizontalSpacing::BetweenLabelEdit).Default(1);
    P.Property(u"BetweenEditsInRow", &TdaHorizontalSpacing::BetweenEditsInRow).Default(5);
    P.Property(u"BetweenRow", &TdaHorizontalSpacing::BetweenRow).Default(2);
    P.Property(u"LabelIndent", &TdaHorizontalSpacing::LabelIndent).Default(1);
}

// A deep copy: each nested spacing object copies itself through its own Assign.
void TdaEditSpacing::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaEditSpacing*>(Source)) {
        VerticalView.Assign(&S->VerticalView);
        HorizontalView.Assign(&S->HorizontalView);
    } else {
        TPersistent::Assign(Source);
    }
}

// The nested objects are published by getter only; their own properties are streamed through the
// returned pointer.
void TdaEditSpacing::Published(TPublisher<TdaEditSpacing>& P) {
    P.Property(u"VerticalView", [](TdaEditSpacing* Self) { return &Self->VerticalView; });
    P.Property(u"HorizontalView", [](TdaEditSpacing* Self) { return &Self->HorizontalView; });
}

// Copies the four offsets from a source of the same type; other sources go to the base Assign.
void TdaMargin::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaMargin*>(Source)) {
        LeftOffset = S->LeftOffset;
        RightOffset = S->RightOffset;
        TopOffset = S->TopOffset;
        BottomOffset = S->BottomOffset;
    } else {
        TPersistent::Assign(Source);
    }
}

// Each side defaults to 5 pixels at 96 DPI, scaled in Execute.
void TdaMargin::Published(TPublisher<TdaMargin>& P) {
    P.Property(u"LeftOffset", &TdaMargin::LeftOffset).Default(5);
    P.Property(u"RightOffset", &TdaMargin::RightOffset).Default(5);
    P.Property(u"TopOffset", &TdaMargin::TopOffset).Default(5);
    P.Property(u"BottomOffset", &TdaMargin::BottomOffset).Default(5);
}

// ---- The component ------------------------------------------------------------------------------

TdaRecordViewDialog::TdaRecordViewDialog(TComponent* AOwner)
    : TdaCustomDialog(AOwner), FDataLink(new TDataLink), FSelected(new TStringList),
      FControlType(new TStringList), FPictureMasks(new TStringList), FFont(new TFont), FLabelFont(new TFont),
      FEditFrame(new TdaEditFrame(nullptr)) {
    // Every style from nbsFirst to nbsRestoreBookmark starts enabled, the same set the published
    // default builds.
    for (int S = nbsFirst; S <= nbsRestoreBookmark; ++S)
        NavigatorButtons.Include(static_cast<TdaNavButtonStyle>(S));
    // Patch starts with one false value; CreateFieldControl reads only its first element.
    Patch = {Variant(false)};
}

// If the form is still open, DlgComponent is cleared first, so the form's key handling no longer
// calls back into this object. The navigator and the borrowed controls then return to their homes
// before the form that parents them is deleted.
TdaRecordViewDialog::~TdaRecordViewDialog() {
    if (RecordViewForm) {
        RecordViewForm->DlgComponent = nullptr;
        GiveNavigatorBack();
        ReturnBorrowedControls();
        delete RecordViewForm;
    }
    SetController(nullptr);
}

// The free notification lets Notification clear FMenu if the menu is destroyed first.
void TdaRecordViewDialog::SetMenu(TMainMenu* Value) {
    if (FMenu) FMenu->RemoveFreeNotification(this);
    FMenu = Value;
    if (FMenu) FMenu->FreeNotification(this);
}

void TdaRecordViewDialog::SetController(TComponent* Value) {
    // A component other than a TdaController is silently ignored; null detaches.
    if (Value && !dynamic_cast<TdaController*>(Value)) return;
    daSetController(FController, Value, this);
    // The controller's frame settings are copied into FEditFrame, so every control built
    // afterwards takes them in DoSetControlEffects.
    if (auto* C = dynamic_cast<TdaController*>(FController)) FEditFrame->Assign(C->Frame());
}

// Moves the free notification from the old source to the new one, so Notification can unbind the
// link when a source is destroyed.
void TdaRecordViewDialog::SetDataSource(TDataSource* Value) {
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaRecordViewDialog::SetNavigator(TdaDBNavigator* Value) {
    if (FNavigator) FNavigator->RemoveFreeNotification(this);
    FNavigator = Value;
    if (FNavigator) {
        FNavigator->FreeNotification(this);
        // At run time an assigned navigator stays hidden in its home; Execute shows it inside the
        // form, and GiveNavigatorBack hides it again.
        if (!ComponentState().Contains(csDesigning)) FNavigator->SetVisible(false);
    }
}

void TdaRecordViewDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomDialog::Notification(AComponent, Operation);
    // Only removals matter: every stored pointer to the departing component is cleared so nothing
    // points at a freed object.
    if (Operation != opRemove) return;
    if (AComponent == DataSource()) FDataLink->SetDataSource(nullptr);
    if (AComponent == FNavigator) FNavigator = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == FController) FController = nullptr;
    if (AComponent == RecordViewForm) RecordViewForm = nullptr;
    for (auto I = FBorrowed.begin(); I != FBorrowed.end();) {
        if (I->Control == AComponent) {
            // erase returns the next element, so the loop stays valid after a removal.
            I = FBorrowed.erase(I);
            continue;
        }
        // A control whose home is gone goes back to the dialog's owner instead.
        if (I->Parent == AComponent) I->Parent = dynamic_cast<TWinControl*>(Owner());
        ++I;
    }
}

TDataSet* TdaRecordViewDialog::GetPrimaryDataSet() {
    // Null when no source or no dataset is set; Execute refuses to open in that case.
    return DataSource() ? DataSource()->DataSet() : nullptr;
}

bool TdaRecordViewDialog::IsSingleLineEdit(TControl* Control) {
    // Plain data edits (not the memo variant) and date/time pickers keep their own height; other
    // kinds get the multi-line height.
    return (dynamic_cast<TdaDBEdit*>(Control) && !dynamic_cast<TdaDBEditMemo*>(Control)) ||
           dynamic_cast<TdaDBCustomDateTimePicker*>(Control);
}

void TdaRecordViewDialog::DoBeforeCreateControl(TField* Field, bool& Accept) {
    // Accept arrives as true; the handler can refuse a field, and the layout then builds neither
    // its label nor its control.
    if (OnBeforeCreateControl) OnBeforeCreateControl(RecordViewForm, Field, Accept);
}

void TdaRecordViewDialog::DoSetControlEffects(TField* Field, TControl* Control) {
    // Any control with a frame or button settings takes them: edits, combos, pickers, rich edits,
    // and a borrowed control of any of those kinds.
    TdaEditFrame* Frame = TdaEditFrame::Get(Control);
    // Either pointer may be null for a control without that kind of settings; the handler receives
    // them as they are.
    TdaButtonEffects* Effects = TdaButtonEffects::Get(Control);
    if (Effects) {
        Effects->SetTransparent(ControlOptions.Contains(rvcTransparentButtons));
        Effects->SetFlat(ControlOptions.Contains(rvcFlatButtons));
    }
    if (Frame) Frame->Assign(FEditFrame.get());
    if (OnSetControlEffects) OnSetControlEffects(RecordViewForm, Field, Control, Frame, Effects);
}

void TdaRecordViewDialog::DoAfterCreateControl(TField* Field, TControl* Control) {
    // Each non-label control adds the current label to FLabels. FControls gains the same control
    // right after CreateFieldControl returns, so entry i of both lists belongs to one field, which
    // the OnShow handler relies on.
    if (!dynamic_cast<TLabel*>(Control)) {
        FLabels.push_back(FCurrentLabel);
        DoSetControlEffects(Field, Control);
    }
    if (OnAfterCreateControl) OnAfterCreateControl(RecordViewForm, Field, Control);
}

void TdaRecordViewDialog::DoInitDialog() {
    // The handler receives the form, which is fully laid out by the time OnShow calls this.
    if (OnInitDialog) OnInitDialog(RecordViewForm);
}

void TdaRecordViewDialog::DoCloseDialog() {
    if (OnCloseDialog) OnCloseDialog(RecordViewForm);
}

// Without a handler, the user is asked Yes/No/Cancel. Yes closes as OK, so the record is posted on
// close. No closes as Cancel. Any other answer keeps the form open.
void TdaRecordViewDialog::DoCancelWarning(bool& CanClose) {
    if (OnCancelWarning) {
        OnCancelWarning(RecordViewForm, CanClose);
        return;
    }
    switch (MessageDlg(daGlobalIntl->UserMessages()->RecordViewExitWarning, mtConfirmation,
                       TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0)) {
    case mrYes:
        RecordViewForm->SetModalResult(mrOk);
        break;
    case mrNo:
        RecordViewForm->SetModalResult(mrCancel);
        break;
    default:
        CanClose = false;
        break;
    }
}

// FCloseAction tells FormCloseQuery to keep mrOk. A modal form closes from the result alone, while
// a non-modal one also needs Close.
void TdaRecordViewDialog::OKBtnClick(TObject*) {
    if (!RecordViewForm) return;
    FCloseAction = rvcOK;
    RecordViewForm->SetModalResult(mrOk);
    if (!IsModalForm(RecordViewForm)) RecordViewForm->Close();
}

// Recording rvcCancel means FormCloseQuery may still ask about unsaved typing before the form
// closes.
void TdaRecordViewDialog::CancelBtnClick(TObject*) {
    if (!RecordViewForm) return;
    FCloseAction = rvcCancel;
    RecordViewForm->SetModalResult(mrCancel);
    if (!IsModalForm(RecordViewForm)) RecordViewForm->Close();
}

TdaDBEdit* TdaRecordViewDialog::CreateEditControl(TComponent* AOwner) {
    // The plain-edit branch of CreateFieldControl obtains its edit here.
    return new TdaDBEdit(AOwner);
}

int TdaRecordViewDialog::CharWidth(TFont* Font, const String& Text) {
    // The pixel width of Text in Font, measured on a scratch bitmap.
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font);
    return B.Canvas()->TextWidth(Text);
}

std::vector<TdaRecordViewDialog::TShownField> TdaRecordViewDialog::ShownFields(TDataSet* DS) {
    // With Selected lines, each line names a field, then an optional width, label and "T"
    // read-only flag, separated by tabs. For example, "City\t20\tTown\tT" shows City 20 characters
    // wide, labelled Town and locked. A blank first column gives a row-break marker with no field.
    // Unknown names are dropped. With no Selected lines, every field of the dataset is shown in
    // order.
    std::vector<TShownField> R;
    auto Add = [&](TField* F, int Width, const String& Label, bool ReadOnly) {
        // The hide options filter both sources of fields, and they also catch fields that are
        // read-only in the dataset itself.
        if (Options.Contains(rvoHideReadOnly) && (ReadOnly || F->ReadOnly())) return;
        if (Options.Contains(rvoHideCalculated) && F->FieldKind() == fkCalculated) return;
        R.push_back({F, Width, Label, ReadOnly, false});
    };
    if (FSelected->Count() > 0) {
        for (int I = 0; I < FSelected->Count(); ++I) {
            const std::vector<String> P = Tabbed(FSelected->Strings(I));
            const String Name = P.empty() ? String() : Trim(P[0]);
            TField* F = Name.empty() ? nullptr : DS->FindField(Name);
            if (!F) {
                if (Name.empty()) R.push_back({nullptr, 0, String(), false, true});
                continue;
            }
            int Width = F->DisplayWidth();
            if (P.size() > 1) TryStrToInt(Trim(P[1]), Width);
            // An empty or missing label column falls back to the field's display label; the label
            // column is not trimmed.
            const String Label = P.size() > 2 && !P[2].empty() ? P[2] : F->DisplayLabel();
            Add(F, Width, Label, P.size() > 3 && Trim(P[3]) == u"T");
        }
    } else {
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField* F = DS->Fields()[I];
            Add(F, F->DisplayWidth(), F->DisplayLabel(), false);
        }
    }
    return R;
}

// The control a field is shown with: the dataset's list when it keeps one and the dialog lets it,
// else the dialog's own.
void TdaRecordViewDialog::FieldControlType(TField* F, String& Type, String& Params) {
    // Without rvoUseCustomControls, Type and Params stay empty, so CreateFieldControl chooses
    // purely by data type.
    if (Options.Contains(rvoUseCustomControls))
        daGetFieldControlType(daGetControlTypeSource(this, F->DataSet()), F->FieldName(), Type, Params);
}

TControl* TdaRecordViewDialog::CreateFieldControl(TdaRecordViewForm* Form, const TShownField& S, int& Width,
                                                  int& Height) {
    TField* F = S.Field;
    const bool Locked = IsReadOnlyOrCalculated(F, S.ReadOnly);
    String Type, Params;
    FieldControlType(F, Type, Params);
    const int Room = Width; // passed in: the room right of the labels
    const int Zero = CharWidth(FFont.get(), u"0");
    // The estimate is one zero-digit width per display character plus one, plus 3. With "0" 7
    // pixels wide and DisplayWidth 10, it is 7 × 11 + 3 = 80.
    Width = Zero * (S.DisplayWidth + 1) + 3;
    TWinControl* C = nullptr;
    // Binds the new control to the dialog's source and the field's name. It reports whether the
    // control found the field; a control that did not is deleted below.
    auto Bind = [&](auto* Ctl) {
        Ctl->SetDataSource(DataSource());
        Ctl->SetDataField(F->FieldName());
        return Ctl->Field() != nullptr;
    };
    bool Bound = false;
    // If no component can be borrowed, the normal choice below still builds a control.
    if (Options.Contains(rvoUseCustomControls) && daIsEmbeddedEditType(Type))
        if (TWinControl* B = BorrowCustomControl(Form, S, Type, Params, Room, Width, Height)) return B;
    if (SameText(Type, u"CheckBox")) {
        auto* B = new TdaDBCheckBox(Form);
        // Params "Y;N" makes "Y" the checked value and "N" the unchecked one; missing parts keep
        // the box's defaults.
        const std::vector<String> P = Split(Params, u';');
        if (!P.empty()) B->ValueChecked = P[0];
        if (P.size() > 1) B->ValueUnchecked = P[1];
        B->SetCaption(String());
        B->SetParent(Form->ScrollBox);
        B->LabelControl = dynamic_cast<TdaLabel*>(FCurrentLabel);
        Bound = Bind(B);
        // A check box without caption needs only the box's width.
        Width = 17;
        C = B;
    } else if (Options.Contains(rvoUseDateTimePicker) &&
               (F->DataType() == ftDate || F->DataType() == ftDateTime || F->DataType() == ftTime)) {
        auto* P = new TdaDBDateTimePicker(Form);
        // Time-only fields get no drop-down button.
        if (F->DataType() == ftTime) P->SetShowButton(false);
        P->SetParent(Form->ScrollBox);
        Bound = Bind(P);
        C = P;
    } else if (SameText(Type, u"RichEdit") || daIsRichTextField(F, true)) {
        auto* R = new TdaDBRichEdit(Form);
        R->SetParent(Form->ScrollBox);
        Bound = Bind(R);
        C = R;
    } else if (F->DataType() == ftMemo || F->DataType() == ftWideMemo || F->DataType() == ftFmtMemo) {
        auto* M = new TdaDBEditMemo(Form);
        M->SetParent(Form->ScrollBox);
        Bound = Bind(M);
        // With EnterToTab, Enter moves to the next field instead of adding a line.
        if (Options.Contains(rvoEnterToTab)) M->SetWantReturns(false);
        C = M;
    } else if (F->DataType() == ftGraphic) {
        auto* I = new TDBImage(Form);
        I->SetParent(Form->ScrollBox);
        Bound = Bind(I);
        C = I;
    } else if (F->DataType() == ftBlob) {
        // Raw bytes have no text to edit here: the field is left without control.
        return nullptr;
    } else {
        TdaDBEdit* E = CreateEditControl(Form);
        E->SetParent(Form->ScrollBox);
        Bound = Bind(E);
        // Length is limited only for text fields without an edit mask.
        if ((F->DataType() == ftString || F->DataType() == ftWideString) && F->EditMask().empty())
            E->SetMaxLength(F->Size());
        C = E;
    }
    if (!Bound) {
        delete C;
        return nullptr;
    }
    // Lets the label's accelerator key focus the control.
    if (FCurrentLabel) FCurrentLabel->SetFocusControl(C);
    // Locked controls take ReadOnlyColor, leave the Tab order and refuse input.
    if (Locked) {
        C->SetColor(ReadOnlyColor);
        C->SetTabStop(false);
        C->SetEnabled(false);
    }
    if (auto* E = dynamic_cast<TdaDBCustomEdit*>(C)) {
        bool UseMask = false, AutoFill = false;
        String Mask;
        // The list the dialog's setting chooses, as for the control types: the edit reads no
        // other one.
        daGetPictureMask(daGetPictureMaskSource(this, F->DataSet()), F->FieldName(), PictureMaskFromDataSet,
                         UseMask, AutoFill, Mask);
        E->Picture()->SetPictureMaskFromDataSet(false);
        // An empty mask leaves the edit's picture settings as they are; with a mask, the edit
        // cannot be left holding invalid text.
        if (!Mask.empty()) {
            E->Picture()->SetPictureMask(Mask);
            E->Picture()->SetAutoFill(AutoFill);
            E->Picture()->SetAllowInvalidExit(false);
        }
    }
    // A check box is treated like a single-line edit for its height.
    const bool SingleLine = IsSingleLineEdit(C) || dynamic_cast<TdaDBCheckBox*>(C);
    // Multi-line controls fill the whole room with rvoMaximizeMemoWidth, or in the vertical style
    // when Patch's first value is true.
    if (!SingleLine && (Options.Contains(rvoMaximizeMemoWidth) ||
                        (Style == rvsVertical && !Patch.empty() && Patch[0].AsBoolean())))
        Width = Room;
    // Pickers get room for their button, 17 pixels when the picker reports none.
    if (auto* P = dynamic_cast<TdaDBCustomDateTimePicker*>(C))
        Width += P->ButtonWidth() > 0 ? P->ButtonWidth() : 17;
    // Check boxes keep their width. Otherwise rvoShortenEditBox caps the width at the room, and in
    // the vertical style rvoConsistentEditWidth sets it to the room.
    auto Limit = [&] {
        if (dynamic_cast<TdaDBCheckBox*>(C)) return;
        if (Options.Contains(rvoShortenEditBox) && Width > Room) Width = Room;
        if (Options.Contains(rvoConsistentEditWidth) && Style == rvsVertical) Width = Room;
    };
    Limit();
    // Multi-line height is the line height × LinesPerMemoControl + 8. For example, 13 pixels × 2
    // lines + 8 = 34.
    Height = SingleLine ? C->Height() : TextHeightOf(FFont.get()) * LinesPerMemoControl + 8;
    C->SetWidth(Width);
    C->SetHeight(Height);
    // Before lets a width change made by the after-create or effects handlers be detected and
    // passed through the same limits. Height is read back afterwards, so a handler's height change
    // stands.
    const int Before = C->Width();
    DoAfterCreateControl(F, C);
    if (C->Width() != Before) {
        Width = C->Width();
        Limit();
        C->SetWidth(Width);
    }
    Height = C->Height();
    return C;
}

// The first part of Params, before any ';', names a component on the dialog's owning form or
// frame. Null is returned when there is no such root, no name, no window control by that name, the
// form itself, or a control already in this form's scroll box. The caller then builds its own
// control.
TWinControl* TdaRecordViewDialog::BorrowCustomControl(TdaRecordViewForm* Form, const TShownField& S,
                                                      const String& Type, const String& Params, int Room,
                                                      int& Width, int& Height) {
    TComponent* Root = daGetOwnerFormOrFrame(this);
    if (!Root) return nullptr;
    String Name = Params;
    if (const size_t P = Name.find(u';'); P != String::npos) Name.resize(P);
    auto* C = dynamic_cast<TWinControl*>(Name.empty() ? nullptr : Root->FindComponent(Trim(Name)));
    if (!C || C == Form || C->Parent() == Form->ScrollBox) return nullptr;
    TField* F = S.Field;
    TdaButtonEffects* Effects = TdaButtonEffects::Get(C);
    // The home parent, bounds, visibility and flat/transparent button flags are saved so
    // ReturnBorrowedControls can restore them.
    FBorrowed.push_back({C, C->Parent(), C->Left(), C->Top(), C->Width(), C->Height(), C->Visible(),
                         Effects && Effects->Flat(), Effects && Effects->Transparent()});
    // Free notifications on the control and its home parent let Notification drop the entry or
    // re-home it if either is destroyed while the form is open.
    C->FreeNotification(this);
    if (C->Parent()) C->Parent()->FreeNotification(this);
    C->SetParent(Form->ScrollBox);
    C->SetVisible(true);
    daSetDataSource(C, DataSource());
    daSetDataField(C, F->FieldName());
    // A lookup combo bound to a field redisplays its text for the new binding.
    if (auto* L = dynamic_cast<TdaDBCustomLookupCombo*>(C); L && !L->DataField().empty())
        L->HandleDataChange();
    // Borrowed controls get a 3D look, and a border unless an enabled edit frame draws one;
    // grid-hosted controls get this undone on return.
    daSetOrdPropByName(C, u"Ctl3D", 1);
    TdaEditFrame* Frame = TdaEditFrame::Get(C);
    if (!Frame || !Frame->Enabled()) daSetBorderStyle(C, true);
    if (FCurrentLabel) FCurrentLabel->SetFocusControl(C);
    // Borrowed controls keep their own height; only the width follows the layout.
    const bool Rich = daIsKindOf(C, u"TdaCustomRichEdit");
    const int Zero = CharWidth(FFont.get(), u"0");
    const int Estimate = Zero * (S.DisplayWidth + 1) + 3;
    // The caption width plus 1, used by rvoSetControlMinWidth so a control is at least as wide as
    // its label.
    const int LabelWidth = FCurrentLabel ? CharWidth(Form->Font(), FCurrentLabel->Caption()) + 1 : 0;
    (void)Type;
    // In the vertical style a rich edit fills the room and other controls take the estimate. In
    // the horizontal style a rich edit with rvoMaximizeMemoWidth takes the larger of the estimate
    // and the room.
    if (Style == rvsVertical) {
        Width = Rich ? Room : Estimate;
        if (!Rich && Options.Contains(rvoSetControlMinWidth)) Width = std::max(Width, LabelWidth);
    } else {
        Width = Rich && Options.Contains(rvoMaximizeMemoWidth) ? std::max(Estimate, Room) : Estimate;
        if (!Rich && Options.Contains(rvoSetControlMinWidth)) Width = std::max(Width, LabelWidth);
    }
    auto Limit = [&] {
        if (Options.Contains(rvoShortenEditBox) && Width > Room) Width = Room;
        if (Style == rvsVertical && Options.Contains(rvoConsistentEditWidth)) Width = Room;
    };
    Limit();
    C->SetWidth(Width);
    const int Before = C->Width();
    DoAfterCreateControl(F, C);
    // In the vertical style a handler's width change is still limited. In the horizontal style the
    // width after the handlers is taken as it stands.
    if (Style == rvsVertical) {
        if (C->Width() != Before) Width = C->Width();
        Limit();
        C->SetWidth(Width);
    } else {
        Width = C->Width();
    }
    Height = C->Height();
    return C;
}

// The list is swapped out first, so FBorrowed is empty from the start and no entry is returned
// twice.
void TdaRecordViewDialog::ReturnBorrowedControls() {
    std::vector<TBorrowed> List;
    List.swap(FBorrowed);
    for (const TBorrowed& B : List) {
        TWinControl* C = B.Control;
        // While a form exists, only controls still in its scroll box go back. With no form, every
        // entry is returned.
        if (RecordViewForm && C->Parent() != RecordViewForm->ScrollBox) continue;
        C->SetVisible(false);
        C->SetParent(B.Parent);
        C->SetBounds(B.Left, B.Top, B.Width, B.Height);
        C->SetVisible(B.Visible);
        // Controls that live in a grid's cells are drawn flat there.
        if (daIsKindOf(HostGridOf(C), u"TdaDBGrid") && !ComponentState().Contains(csDesigning)) {
            daSetOrdPropByName(C, u"Ctl3D", 0);
            daSetBorderStyle(C, false);
            if (TdaButtonEffects* E = TdaButtonEffects::Get(C)) {
                E->SetFlat(B.Flat);
                E->SetTransparent(B.Transparent);
            }
        }
        // Stops the notifications registered when the control was borrowed.
        C->RemoveFreeNotification(this);
    }
}

// Works in two passes. The first measures the widest label and the widest estimate. The second
// builds a right-aligned label column and one control per row starting at EditStartOffset. For
// example, left margin 5, widest label 60 and spacing 5 give EditStartOffset 70.
void TdaRecordViewDialog::LayoutVertical(TdaRecordViewForm* Form, TDataSet* DS) {
    const std::vector<TShownField> Fields = ShownFields(DS);
    int Y = FLaidMargin.TopOffset, LabelWidth = 0, Widest = 0;
    const int Zero = CharWidth(FFont.get(), u"0");
    for (const TShownField& S : Fields) {
        if (!S.Field) continue;
        LabelWidth = std::max(LabelWidth, CharWidth(FLabelFont.get(), daShownLabel(S.Label)));
        Widest = std::max(Widest, Zero * (S.DisplayWidth + 1) + 3);
    }
    EditStartOffset = FLaidMargin.LeftOffset + LabelWidth + FLaidSpacing.VerticalView.BetweenLabelEdit;
    const TRect Work = Screen->WorkAreaRect();
    // Unless FormPosition.Width is set, the width fits the widest control but not more than the
    // work area. For example, 70 + 80 + 20 + 5 + 12 = 187 pixels.
    FFormWidth = FormPosition.Width >= 1
                     ? FormPosition.Width
                     : std::min(EditStartOffset + Widest + FFixedWidth + FLaidMargin.RightOffset + 12,
                                Work.Width() - FFixedWidth - FLaidMargin.RightOffset + 6);
    // The room for controls is what remains after the frame allowance, right margin and label
    // column.
    const int Room = FFormWidth - FFixedWidth - FLaidMargin.RightOffset - EditStartOffset;
    int LastHeight = 0;
    for (const TShownField& S : Fields) {
        // Row-break markers mean nothing in a single column and are skipped.
        if (!S.Field) continue;
        bool Accept = true;
        DoBeforeCreateControl(S.Field, Accept);
        if (!Accept) continue;
        String Type, Params;
        FieldControlType(S.Field, Type, Params);
        const bool Box = SameText(Type, u"CheckBox");
        TLabel* L = Box ? new TdaLabel(Form) : new TLabel(Form);
        L->SetParent(Form->ScrollBox);
        L->Font()->Assign(FLabelFont.get());
        L->SetAutoSize(false);
        L->SetAlignment(taRightJustify);
        L->SetCaption(daShownLabel(S.Label));
        L->SetTransparent(ControlOptions.Contains(rvcTransparentLabels));
        // The label sits 1 pixel down next to a check box and 4 pixels down next to an edit, to
        // line up with their text.
        L->SetBounds(FLaidMargin.LeftOffset, Y + (Box ? 1 : 4), LabelWidth, L->Height());
        FCurrentLabel = L;
        DoAfterCreateControl(S.Field, L);
        int Width = Room, Height = 0;
        TControl* C = CreateFieldControl(Form, S, Width, Height);
        // A field without a control loses its label and takes no vertical space.
        if (!C) {
            delete L;
            continue;
        }
        FControls.push_back(C);
        C->SetLeft(EditStartOffset);
        C->SetTop(Y);
        // LastHeight sets the scroll increment in FinishLayout.
        Y += C->Height() + FLaidSpacing.VerticalView.BetweenRow;
        LastHeight = C->Height();
    }
    // The needed width covers the panel and scroll-box offsets, the label column, the widest
    // control, the frame allowance and the right margin.
    FinishLayout(Form, Y,
                 Form->RecordPanel->Left() + Form->ScrollBox->Left() + EditStartOffset + Widest +
                     FFixedWidth + FLaidMargin.RightOffset - 6,
                 LastHeight, FLaidSpacing.VerticalView.BetweenRow, Widest);
}

// Flows labelled controls left to right, each label above its control, and starts a new row when
// the next one does not fit or a row-break marker comes. A computed width is at least 400 pixels.
void TdaRecordViewDialog::LayoutHorizontal(TdaRecordViewForm* Form, TDataSet* DS) {
    const std::vector<TShownField> Fields = ShownFields(DS);
    const TdaHorizontalSpacing& H = FLaidSpacing.HorizontalView;
    int Y = FLaidMargin.TopOffset, X = 0, Widest = 0, RowHeight = 0, NeededWidth = 0;
    EditStartOffset = FLaidMargin.LeftOffset;
    const int Zero = CharWidth(FFont.get(), u"0");
    for (const TShownField& S : Fields)
        if (S.Field) Widest = std::max(Widest, Zero * (S.DisplayWidth + 1) + 3);
    const TRect Work = Screen->WorkAreaRect();
    FFormWidth =
        FormPosition.Width >= 1
            ? FormPosition.Width
            : std::max(400, std::min(EditStartOffset + Widest + FFixedWidth + FLaidMargin.RightOffset + 12,
                                     Work.Width() - FFixedWidth - FLaidMargin.RightOffset + 6));
    // Unlike the vertical layout, the room here also leaves 6 pixels for the scroll-box margin.
    const int Room = FFormWidth - 6 - FFixedWidth - FLaidMargin.RightOffset - EditStartOffset;
    const int LabelHeight = TextHeightOf(FLabelFont.get());
    // The next row starts below the tallest control of this row, a label height and both spacings.
    auto NewRow = [&] {
        X = 0;
        Y += H.BetweenLabelEdit + H.BetweenRow + RowHeight + LabelHeight;
        RowHeight = 0;
    };
    for (const TShownField& S : Fields) {
        if (S.NewRow) {
            // A marker at the start of a row is ignored, so repeated markers make no empty rows.
            if (X > 0) NewRow();
            continue;
        }
        bool Accept = true;
        DoBeforeCreateControl(S.Field, Accept);
        if (!Accept) continue;
        const String Caption = daShownLabel(S.Label);
        const int LabelWidth = CharWidth(FLabelFont.get(), Caption);
        const bool Blob = S.Field->IsBlob();
        const int Estimate =
            Blob && Options.Contains(rvoMaximizeMemoWidth) ? Room : Zero * (S.DisplayWidth + 1) + 3;
        // The first item of a row never wraps. For example, with room 300, X at 250, estimate 80
        // and spacing 5: 300 < 250 + 80 + 5, so a new row starts.
        if (X > 0 && Room < X + std::max(Estimate, LabelWidth + H.LabelIndent) + H.BetweenEditsInRow)
            NewRow();
        String Type, Params;
        FieldControlType(S.Field, Type, Params);
        TLabel* L = SameText(Type, u"CheckBox") ? new TdaLabel(Form) : new TLabel(Form);
        L->SetParent(Form->ScrollBox);
        L->Font()->Assign(FLabelFont.get());
        L->SetCaption(Caption);
        L->SetTransparent(ControlOptions.Contains(rvcTransparentLabels));
        L->SetLeft(FLaidMargin.LeftOffset + X + H.LabelIndent);
        L->SetTop(Y);
        FCurrentLabel = L;
        DoAfterCreateControl(S.Field, L);
        int Width = Room, Height = 0;
        TControl* C = CreateFieldControl(Form, S, Width, Height);
        if (!C) {
            delete L;
            continue;
        }
        FControls.push_back(C);
        const bool Borrowed = IsBorrowed(C);
        // Only memos built here are stretched across the row; borrowed controls keep the width
        // their own path chose.
        const bool Memo = !Borrowed && !IsSingleLineEdit(C) && !dynamic_cast<TdaDBCheckBox*>(C);
        if (Memo && Options.Contains(rvoMaximizeMemoWidth)) {
            C->SetLeft(EditStartOffset);
            C->SetWidth(std::max(Widest, Room));
        } else {
            C->SetLeft(EditStartOffset + X);
        }
        if (!Borrowed && Options.Contains(rvoSetControlMinWidth) && C->Width() < L->Width())
            C->SetWidth(L->Width() + 1);
        C->SetTop(Y + H.BetweenLabelEdit + LabelHeight);
        // With labels beneath, the control takes the label's place and the label moves under it;
        // OnShow repeats this with the final heights.
        if (Options.Contains(rvoLabelsBeneathControl)) {
            C->SetTop(L->Top());
            L->SetTop(C->Top() + C->Height() + H.BetweenLabelEdit - 1);
        }
        RowHeight = std::max(RowHeight, C->Height());
        // X advances by the wider of the control and its indented label, plus the spacing.
        X += std::max(C->Width(), L->Width() + H.LabelIndent) + H.BetweenEditsInRow;
        NeededWidth = std::max(NeededWidth, EditStartOffset + X + FFixedWidth + FLaidMargin.RightOffset);
    }
    Y += H.BetweenLabelEdit + RowHeight + LabelHeight + FLaidMargin.BottomOffset;
    // A computed width grows to fit the widest row if that still fits the work area.
    if (FormPosition.Width < 1 && NeededWidth > FFormWidth && NeededWidth <= Work.Width())
        FFormWidth = NeededWidth;
    // FinishLayout adds the bottom margin and removes BetweenRow again, so the bottom margin is
    // counted once.
    FinishLayout(Form, Y - FLaidMargin.BottomOffset + H.BetweenRow, NeededWidth, RowHeight, H.BetweenRow);
}

// Sets the form size and the scroll ranges. The height counts the caption, the navigator panel,
// the record panel's borders, 10 pixels, the content, the frame allowance and the button panel,
// plus the menu bar unless the border is bsDialog. It is capped by FormPosition.Height and by the
// work area minus 12, and Capped remembers the second cap.
void TdaRecordViewDialog::FinishLayout(TdaRecordViewForm* Form, int Y, int NeededWidth, int LastHeight,
                                       int BetweenRow, int Widest) {
    const bool WithMenu = FMenu && FMenu->Items()->Count() > 0;
    if (WithMenu) Form->SetMenu(FMenu);
    // Y arrives ending with one row spacing, which is replaced by the bottom margin.
    Y += FLaidMargin.BottomOffset - BetweenRow;
    const TRect Work = Screen->WorkAreaRect();
    const int Buttons = Form->ButtonPanel ? Form->ButtonPanel->Height() : 0;
    const int Nav = Form->NavigatorPanel ? Form->NavigatorPanel->Height() : 0;
    int Height = GetSystemMetrics(SM_CYCAPTION) + Nav + Form->RecordPanel->BorderWidth() * 2 + 4 + 6 + Y +
                 FFixedWidth + Buttons;
    if (WithMenu && BorderStyle != Forms::bsDialog) Height += GetSystemMetrics(SM_CYMENU);
    if (FormPosition.Height >= 1) Height = std::min(Height, FormPosition.Height);
    bool Capped = false;
    if (Height > Work.Height() - 12) {
        Height = Work.Height() - 12;
        Capped = true;
    }
    FFormHeight = Height;
    Form->SetWidth(FFormWidth);
    Form->SetHeight(Height);
    TControlScrollBar* V = Form->ScrollBox->VertScrollBar();
    V->SetMargin(6);
    // One scroll step moves by one row: the last control's height (at least 1) plus the row
    // spacing.
    V->SetIncrement(BetweenRow + std::max(LastHeight, 1));
    V->SetRange(Y);
    // When the content is taller than the panel, a vertical scroll bar appears, so the form widens
    // by the thumb width.
    if (Form->RecordPanel->Height() < Y + 12) Form->SetWidth(Form->Width() + GetSystemMetrics(SM_CXHTHUMB));
    if (Form->Width() > Work.Width()) Form->SetWidth(Work.Width());
    // A form narrower than its content gets a horizontal scroll bar, so it grows in height, unless
    // the height is already capped.
    if (Form->Width() < NeededWidth && !Capped)
        Form->SetHeight(Form->Height() + GetSystemMetrics(SM_CYVTHUMB));
    TControlScrollBar* Hz = Form->ScrollBox->HorzScrollBar();
    Hz->SetMargin(6);
    // A column of controls scrolls as far as its widest control reaches (the label column and
    // margin too, unless the controls fill the room); rows of controls as far as the widest row.
    int Range = NeededWidth - FFixedWidth;
    // Only the vertical layout passes Widest.
    if (Widest >= 0) {
        Range = Options.Contains(rvoConsistentEditWidth) ? Widest
                                                         : EditStartOffset + Widest + FLaidMargin.RightOffset;
        if (Capped) Range -= GetSystemMetrics(SM_CXHTHUMB);
    }
    Hz->SetRange(std::max(0, Range));
    PlaceButtons(Form);
}

// On a narrow client both buttons sit at the left. Otherwise they are right-aligned with the frame
// allowance. For example, W 300, 75-pixel buttons and FFixedWidth 20 put OK at 134 and Cancel at
// 222; Cancel's edge plus 8 reaches 305, so both shift left by 5.
void TdaRecordViewDialog::PlaceButtons(TdaRecordViewForm* Form) {
    if (!Form->ButtonPanel || !OKBtn || !CancelBtn) return;
    const int W = Form->ClientWidth();
    if (W < OKBtn->Width() + CancelBtn->Width() + 41) {
        OKBtn->SetLeft(5);
        CancelBtn->SetLeft(OKBtn->Width() + 18);
    } else {
        OKBtn->SetLeft(W - 2 * OKBtn->Width() - 36 + FFixedWidth);
        CancelBtn->SetLeft(W - OKBtn->Width() - 23 + FFixedWidth);
        // Both stay inside the panel whatever the frame allowance.
        const int Overflow = CancelBtn->Left() + CancelBtn->Width() + 8 - W;
        if (Overflow > 0) {
            OKBtn->SetLeft(OKBtn->Left() - Overflow);
            CancelBtn->SetLeft(CancelBtn->Left() - Overflow);
        }
    }
}

void TdaRecordViewDialog::FormResize() {
    TdaRecordViewForm* Form = RecordViewForm;
    if (!Form) return;
    // Stretches every control except check boxes to the scroll box's current width, at least 10
    // pixels, and keeps the navigator filling its panel.
    if (Options.Contains(rvoConsistentEditWidth) && Style == rvsVertical) {
        const int W = Form->ScrollBox->ClientWidth() - EditStartOffset - FLaidMargin.RightOffset;
        for (TControl* C : FControls)
            if (!dynamic_cast<TdaDBCheckBox*>(C)) C->SetWidth(std::max(10, W));
    }
    PlaceButtons(Form);
    if (Form->Navigator && Form->NavigatorPanel)
        Form->Navigator->SetWidth(Form->NavigatorPanel->Width() - 10);
    if (OnResizeDialog) OnResizeDialog(Form);
}

bool TdaRecordViewDialog::AnyControlModified() {
    return std::any_of(FControls.begin(), FControls.end(), [](TControl* C) { return ControlModified(C); });
}

void TdaRecordViewDialog::FormCloseQuery(bool& CanClose) {
    TdaRecordViewForm* Form = RecordViewForm;
    // FCloseAction starts as rvcControlMenuClose. A close from the system menu or Alt+F4 therefore
    // counts as OK or Cancel according to rvoCloseIsCancel, and an OK click always keeps mrOk.
    if (FCloseAction == rvcOK) Form->SetModalResult(mrOk);
    if (FCloseAction == rvcControlMenuClose)
        Form->SetModalResult(Options.Contains(rvoCloseIsCancel) ? mrCancel : mrOk);
    // Closing as OK never asks anything.
    if (Form->ModalResult() == mrOk) return;
    TDataSet* DS = GetPrimaryDataSet();
    const bool Browsing = !DS || DS->State() == dsBrowse;
    // No question is asked if nothing was typed and the record would not be cancelled in edit
    // mode, or if rvoConfirmCancel is off. For example, typing in an edit and pressing Cancel with
    // confirmation on brings up the question.
    if ((!AnyControlModified() && (!OKCancelOptions.Contains(rvokAutoCancelRec) || Browsing)) ||
        !Options.Contains(rvoConfirmCancel)) {
        Form->SetModalResult(mrCancel);
        return;
    }
    DoCancelWarning(CanClose);
    // The form stays open: the next closing asks again.
    if (!CanClose) FCloseAction = rvcControlMenuClose;
}

void TdaRecordViewDialog::FormClose() {
    TdaRecordViewForm* Form = RecordViewForm;
    // FClosed makes the record handling run once per closing, whichever path closes the form.
    if (!Form || FClosed) return;
    DoCloseDialog();
    FClosed = true;
    TDataSet* DS = GetPrimaryDataSet();
    const bool Ok = Form->ModalResult() == mrOk;
    if (DS && DS->Active()) {
        // Cancelling with rvokAutoCancelRec drops every pending change of the record.
        if (OKCancelOptions.Contains(rvokAutoCancelRec) && !Ok) {
            DS->Cancel();
        } else {
            // The focused control hands its text to the field before the record is posted.
            if (TWinControl* Active = Form->ActiveControl()) Active->Perform(CM_EXIT, 0, 0);
            // Modified edits that have not yet written their text do so here.
            for (TControl* C : FControls)
                if (ControlModified(C))
                    if (auto* E = dynamic_cast<TdaDBCustomEdit*>(C)) E->UpdateRecord();
            // CheckBrowseMode posts an edited or inserted record.
            if (OKCancelOptions.Contains(rvokAutoPostRec) && Ok) DS->CheckBrowseMode();
        }
    }
    // Detaches the dialog's menu so the form no longer refers to it.
    if (Form->Menu() == FMenu) Form->SetMenu(nullptr);
    ReturnBorrowedControls();
}

bool TdaRecordViewDialog::IsBorrowed(TControl* C) const {
    return std::any_of(FBorrowed.begin(), FBorrowed.end(),
                       [C](const TBorrowed& B) { return B.Control == C; });
}

void TdaRecordViewDialog::GiveNavigatorBack() {
    // Acts only when Execute borrowed an external navigator and remembered its home.
    if (!FNavigator || !FNavigatorParent) return;
    FNavigator->SetVisible(false);
    FNavigator->SetParent(FNavigatorParent);
    FNavigatorParent = nullptr;
}

bool TdaRecordViewDialog::Execute() {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS) {
        MessageDlg(u"DataSource or DataSource.DataSet not defined.", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    if (!DS->Active()) {
        MessageDlg(u"DataSet must be active.", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // The frame allowance is two frame widths plus 12, for example 2 × 4 + 12 = 20.
    FFixedWidth = 2 * GetSystemMetrics(SM_CXFRAME) + 12;
    // A second call while a form is open only brings that form forward and reports false.
    if (RecordViewForm) {
        RecordViewForm->BringToFront();
        return false;
    }
    FCloseAction = rvcControlMenuClose;
    FClosed = false;
    FControls.clear();
    FLabels.clear();
    FBorrowed.clear();
    FCurrentLabel = nullptr;
    // The form is owned by Application, and its free notification clears RecordViewForm if it is
    // destroyed elsewhere.
    auto* Form = new TdaRecordViewForm(Application);
    RecordViewForm = Form;
    Form->FreeNotification(this);
    Form->DlgComponent = this;
    Form->SetBorderStyle(BorderStyle);
    Form->SetCaption(Caption);
    Form->Font()->Assign(FFont.get());
    if (Options.Contains(rvoStayOnTopForm)) Form->SetFormStyle(fsStayOnTop);

    // An assigned navigator is moved into the panel, with its home remembered. Otherwise a new
    // navigator is built from NavigatorButtons and NavigatorFlat. A flat navigator shrinks the
    // panel to its height plus 2.
    if (!Options.Contains(rvoHideNavigator)) {
        auto* Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetAlign(alTop);
        Panel->SetCaption(String());
        Panel->SetHeight(41);
        Form->NavigatorPanel = Panel;
        TdaDBNavigator* N = FNavigator;
        if (N) {
            FNavigatorParent = N->Parent();
            N->SetVisible(true);
        } else {
            N = new TdaDBNavigator(Form);
            N->SetAutosizeStyle(asNone);
            N->SetShowHint(true);
            N->SetFlat(NavigatorFlat);
            N->SetVisibleButtons(NavigatorButtons);
        }
        N->SetParent(Panel);
        N->SetBounds(8, 8, N->Width(), 25);
        N->SetTabOrder(0);
        N->SetDataSource(DataSource());
        if (N->Flat()) {
            N->SetTop(1);
            Panel->SetHeight(N->Height() + 2);
        }
        Form->Navigator = N;
    }
    Form->RecordPanel->SetParent(Form);
    Form->RecordPanel->SetAlign(alClient);
    // With no button panel both stay null, and PlaceButtons then does nothing.
    OKBtn = CancelBtn = nullptr;
    if (OKCancelOptions.Contains(rvokShowOKCancel)) {
        auto* Panel = new TPanel(Form);
        Panel->SetName(u"UserPanel");
        Panel->SetCaption(String());
        Panel->SetParent(Form);
        Panel->SetAlign(alBottom);
        Form->ButtonPanel = Panel;
        OKBtn = daCreateDialogButton(Form, 1);
        CancelBtn = daCreateDialogButton(Form, 2);
        const int Top = GetSystemMetrics(SM_CYDLGFRAME) + 5;
        for (TButton* B : {OKBtn, CancelBtn}) {
            B->SetParent(Panel);
            // The buttons stay out of the Tab order, so Tab cycles through the field controls
            // only.
            B->SetTabStop(false);
            B->SetTop(Top);
            B->SetVisible(true);
        }
        // OK is the default button unless Enter moves between fields. Cancel is not the Escape
        // button, so the form's KeyDown decides what Escape does.
        OKBtn->SetDefault(!Options.Contains(rvoEnterToTab));
        CancelBtn->SetCancel(false);
        OKBtn->OnClick = [this](TObject* S) { OKBtnClick(S); };
        CancelBtn->OnClick = [this](TObject* S) { CancelBtnClick(S); };
        Panel->SetHeight(2 * GetSystemMetrics(SM_CYDLGFRAME) + Top + OKBtn->Height() + 10);
        // Placed at the bottom of the client area, so bottom alignment puts it below everything
        // else.
        Panel->SetTop(Form->ClientHeight());
    }
    Form->ScrollBox->SetParent(Form->RecordPanel);
    Form->ScrollBox->SetBounds(6, 6, 100, 100);
    Form->ScrollBox->SetAlign(alClient);
    // The margins and spacings are given for 96 DPI; the view is laid out at the screen's.
    FLaidMargin.Assign(&Margin);
    FLaidSpacing.Assign(&EditSpacing);
    // For example, a 5-pixel margin at 120 DPI becomes MulDiv(5, 120, 96) = 6.
    for (int* V : {&FLaidMargin.LeftOffset, &FLaidMargin.RightOffset, &FLaidMargin.TopOffset,
                   &FLaidMargin.BottomOffset, &FLaidSpacing.VerticalView.BetweenLabelEdit,
                   &FLaidSpacing.VerticalView.BetweenRow, &FLaidSpacing.HorizontalView.BetweenLabelEdit,
                   &FLaidSpacing.HorizontalView.BetweenEditsInRow, &FLaidSpacing.HorizontalView.BetweenRow,
                   &FLaidSpacing.HorizontalView.LabelIndent})
        *V = MulDiv(*V, ScreenPixelsPerInch, 96); // as the form itself scales
    if (Style == rvsHorizontal)
        LayoutHorizontal(Form, DS);
    else
        LayoutVertical(Form, DS);
    for (TControl* C : FControls)
        ClearModified(C);

    const TRect Work = Screen->WorkAreaRect();
    // Only FormPosition values of at least 1 are used; otherwise the form is centred in the work
    // area.
    Form->SetLeft(FormPosition.Left >= 1 ? FormPosition.Left
                                         : Work.Left + (Work.Width() - Form->Width()) / 2);
    Form->SetTop(FormPosition.Top >= 1 ? FormPosition.Top : Work.Top + (Work.Height() - Form->Height()) / 2);
    // A computed width leaves room for every navigator button, so none is cut off.
    if (Form->Navigator && FormPosition.Width < 1) {
        // The width needed for the navigator's buttons, its 8-pixel inset, a 10-pixel allowance
        // and the form's border.
        const int Need = Form->Navigator->ButtonsWidth() + 8 + 10 + Form->Width() - Form->ClientWidth();
        if (Form->Width() < Need && Need <= Work.Width()) {
            Form->SetWidth(Need);
            Form->SetLeft(FormPosition.Left >= 1 ? FormPosition.Left : Work.Left + (Work.Width() - Need) / 2);
            PlaceButtons(Form);
        }
    }
    if (Form->Navigator) Form->Navigator->SetWidth(Form->NavigatorPanel->Width() - 10);
    Form->OnResize = [this](TObject*) { FormResize(); };
    Form->OnShow = [this](TObject*) {
        // Labels beneath controls are placed again from the final control heights, pairing
        // FControls and FLabels by index.
        if (Style == rvsHorizontal && Options.Contains(rvoLabelsBeneathControl))
            for (size_t I = 0; I < FControls.size() && I < FLabels.size(); ++I)
                if (TLabel* L = FLabels[I])
                    L->SetTop(FControls[I]->Top() + FControls[I]->Height() +
                              FLaidSpacing.HorizontalView.BetweenLabelEdit - 1);
        DoInitDialog();
        if (Screen) Screen->SetCursor(crDefault);
    };
    Form->OnCloseQuery = [this](TObject*, bool& CanClose) { FormCloseQuery(CanClose); };
    Form->OnClose = [this](TObject*, TCloseAction& Action) {
        // StayOpen runs only if FormClose throws: the next closing then runs it again, and the
        // form stays open.
        TScopeExit StayOpen([&] {
            // The handler refused: the form stays open.
            FClosed = false;
            Action = caNone;
        });
        FormClose();
        StayOpen.Release();
        // A non-modal form frees itself on close after the navigator goes home.
        if (!Options.Contains(rvoModalForm)) {
            GiveNavigatorBack();
            Action = caFree;
        }
    };

    if (Options.Contains(rvoModalForm)) {
        TModalResult Result = mrCancel;
        // Undo runs if ShowModal or the fallback FormClose throws; it returns what was borrowed
        // and deletes the form.
        TScopeExit Undo([&] {
            GiveNavigatorBack();
            ReturnBorrowedControls();
            RecordViewForm = nullptr;
            delete Form;
        });
        Result = Form->ShowModal();
        // A modal run that ended without the close handler (an answer given for the user)
        // still posts or cancels the record as the form would have.
        if (!FClosed) {
            Form->SetModalResult(Result);
            FormClose();
        }
        Undo.Release();
        GiveNavigatorBack();
        RecordViewForm = nullptr;
        delete Form;
        FControls.clear();
        FLabels.clear();
        // True only when the modal run ended with OK.
        return Result == mrOk;
    }
    Form->Show();
    // A non-modal form starts with mrCancel; the OK button or FormCloseQuery changes it. True here
    // means only that the form is shown.
    Form->SetModalResult(mrCancel);
    return true;
}

// The order of these entries is the published order. Each Default must match the value a new
// dialog starts with, since a value equal to its default is not stored.
void TdaRecordViewDialog::Published(TPublisher<TdaRecordViewDialog>& P) {
    using T = TdaRecordViewDialog;
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"Style", &T::Style).Default(rvsVertical);
    P.Property(u"Options", &T::Options)
        .Default(TdaRecordViewOptions{rvoUseCustomControls, rvoShortenEditBox, rvoModalForm, rvoConfirmCancel,
                                      rvoCloseIsCancel, rvoMaximizeMemoWidth, rvoUseDateTimePicker});
    P.Property(u"ControlOptions", &T::ControlOptions).Default(TdaRecordViewControlOptions{});
    P.Property(u"OKCancelOptions", &T::OKCancelOptions)
        .Default(TdaRecordViewOKCancelOptions{rvokShowOKCancel, rvokAutoPostRec, rvokAutoCancelRec});
    P.Property(u"Caption", &T::Caption).Default(String(u"Record View"));
    P.Property(u"Font", &T::Font, &T::SetFont);
    P.Property(u"LabelFont", &T::LabelFont, &T::SetLabelFont);
    P.Property(u"ReadOnlyColor", &T::ReadOnlyColor).Default(clInactiveCaptionText);
    P.Property(u"BorderStyle", &T::BorderStyle).Default(Forms::bsSizeable);
    P.Property(u"FormPosition", [](T* Self) { return &Self->FormPosition; });
    P.Property(u"EditSpacing", [](T* Self) { return &Self->EditSpacing; });
    P.Property(u"Margin", [](T* Self) { return &Self->Margin; });
    P.Property(u"LinesPerMemoControl", &T::LinesPerMemoControl).Default(2);
    TdaNavButtonNavStylesEx Buttons;
    for (int S = nbsFirst; S <= nbsRestoreBookmark; ++S)
        Buttons.Include(static_cast<TdaNavButtonStyle>(S));
    P.Property(u"NavigatorButtons", &T::NavigatorButtons).Default(Buttons);
    P.Property(u"NavigatorFlat", &T::NavigatorFlat).Default(true);
    P.Property(u"Navigator", &T::Navigator, &T::SetNavigator);
    P.Property(u"Menu", &T::Menu, &T::SetMenu);
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    P.Property(u"ControlType", &T::ControlType, &T::SetControlType);
    P.Property(u"ControlInfoInDataset", &T::ControlInfoInDataset).Default(true);
    P.Property(u"PictureMasks", &T::PictureMasks, &T::SetPictureMasks);
    P.Property(u"PictureMaskFromDataSet", &T::PictureMaskFromDataSet).Default(true);
    P.Property(u"EditFrame", &T::EditFrame, &T::SetEditFrame);
    P.Property(u"Controller", &T::Controller, &T::SetController);
    // Taken and dropped: nothing reads it back, and a form definition never holds it.
    P.Property(
         u"NavigatorVisibleButtons", [](T*) { return TdaNavButtonNavStylesEx{}; },
         &T::SetNavigatorVisibleButtons)
        .Stored(false);
    P.Property(u"OnBeforeCreateControl", &T::OnBeforeCreateControl);
    P.Property(u"OnAfterCreateControl", &T::OnAfterCreateControl);
    P.Property(u"OnSetControlEffects", &T::OnSetControlEffects);
    P.Property(u"OnInitDialog", &T::OnInitDialog);
    P.Property(u"OnCloseDialog", &T::OnCloseDialog);
    P.Property(u"OnResizeDialog", &T::OnResizeDialog);
    P.Property(u"OnCancelWarning", &T::OnCancelWarning);
}
