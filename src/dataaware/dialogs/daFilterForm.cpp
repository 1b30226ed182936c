// The filter dialog's form and its summary view.
#include "dataaware/dialogs/daFilterForm.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/DateTime.h"
#include "platform/base/Strings.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Questions.h"
#include "platform/gui/Placing.h"

namespace {

// Removes every '&' so an accelerator-marked caption reads as plain text, e.g. "Alpha&betic"
// becomes "Alphabetic"; a doubled "&&" loses both characters.
String NoAmpersand(const String& S) {
    String R;
    for (Char C : S)
        if (C != u'&') R += C;
    return R;
}

// Makes a panel with no caption or outer bevel. Size is the height for a top or bottom panel and
// the width for a left or right one; any other alignment ignores it, so callers pass 0 for
// alClient.
TPanel* MakePanel(TComponent* Owner, TWinControl* Parent, const char16_t* Name, TAlign Align, int Size) {
    auto* P = new TPanel(Owner);
    P->SetName(Name);
    P->SetParent(Parent);
    P->SetCaption(String());
    P->SetBevelOuter(bvNone);
    P->SetAlign(Align);
    if (Align == alTop || Align == alBottom)
        P->SetHeight(Size);
    else if (Align == alLeft || Align == alRight)
        P->SetWidth(Size);
    return P;
}

// The pieces of a typed value at its Or word (a one-character word where it stands, a longer one
// as a word between blanks, either ignoring case), each trimmed. Only Or splits here: "3 and 10"
// stays one piece, which no number reads.
std::vector<String> PiecesAtOr(const String& Text, const String& OrW) {
    // Trace with OrW "or": "1 or 5" matches at I=2, because Text[1] and Text[4] are blanks, and
    // gives "1" and "5". An Or word at the very start or end is never split, since a blank is
    // needed on both sides. A one-character Or word such as "|" splits anywhere, so "1|5" also
    // gives "1" and "5". An empty Or word skips the scan.
    std::vector<String> Pieces;
    const size_t N = OrW.size();
    size_t Start = 0;
    if (N > 0)
        for (size_t I = 0; I + N <= Text.size();) {
            // A one-character Or word needs no blanks around it; a longer one must stand between
            // blanks so it is not found inside another word.
            const bool One = N == 1;
            const bool Between =
                One || (I > 0 && Text[I - 1] == u' ' && I + N < Text.size() && Text[I + N] == u' ');
            if (Between && daSameText(Text.substr(I, N), OrW)) {
                Pieces.push_back(Trim(Text.substr(Start, I - Start)));
                // Scanning resumes after the Or word, so its own letters never start a second
                // match.
                I += N;
                Start = I;
            } else {
                ++I;
            }
        }
    // The tail is always pushed, so the result is never empty; an empty Text yields one empty
    // piece.
    Pieces.push_back(Trim(Text.substr(Start)));
    return Pieces;
}

} // namespace

// ---- The form ---------------------------------------------------------------------------------------

TdaFilterDlg::TdaFilterDlg(TComponent* AOwner, TdaFilterDialog* ADlgComponent)
    : TForm(AOwner), DlgComponent(ADlgComponent), DlgDataSet(ADlgComponent->GetPrimaryDataSet()),
      FieldInfo(new TList) {
    // The two right-aligned panels are 88 and 207 wide; the field list panel takes whatever width
    // remains.
    BuildForm([&] {
        SetName(u"daFilterDlg");
        SetCaption(u"Search");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        Font()->SetName(u"MS Sans Serif");
        Font()->SetHeight(-11);
        Font()->SetStyle(TFontStyles{fsBold});
        SetClientWidth(460);
        SetClientHeight(274);
        SetKeyPreview(true);

        OKCancelPanel = MakePanel(this, this, u"OKCancelPanel", alRight, 88);
        FieldCriteriaPanel = MakePanel(this, this, u"FieldCriteriaPanel", alRight, 207);
        FieldListPanel = MakePanel(this, this, u"FieldListPanel", alClient, 0);
        FieldsLabelPanel = MakePanel(this, FieldListPanel, u"FieldsLabelPanel", alTop, 22);
        FieldsLbl = MakeControl<TLabel>(this, FieldsLabelPanel, u"FieldsLbl", 8, 5, 100, 13);
        FieldsLbl->SetCaption(u"Fields");
        FieldOrderPanel = MakePanel(this, FieldListPanel, u"FieldOrderPanel", alBottom, 46);
        FieldOrder = MakeControl<TRadioGroup>(this, FieldOrderPanel, u"FieldOrder", 6, 2, 152, 40);
        FieldOrder->SetCaption(u"Field Order");
        FieldOrder->SetColumns(2);
        FieldOrder->Items()->Add(u"Alpha&betic");
        FieldOrder->Items()->Add(u"&Logical");
        // Item 0 is alphabetic and item 1 is logical order; RefreshFieldList sorts only on item 0,
        // and FormShow resets this from SortBy.
        FieldOrder->SetItemIndex(1);
        FieldTabSet = new TPageControl(this);
        FieldTabSet->SetName(u"FieldTabSet");
        FieldTabSet->SetParent(FieldListPanel);
        FieldTabSet->SetAlign(alClient);
        FieldTabSet->SetTabPosition(tpBottom);
        AllFieldsTab = new TTabSheet(this);
        AllFieldsTab->SetPageControl(FieldTabSet);
        AllFieldsTab->SetCaption(u"&All");
        SearchedFieldsTab = new TTabSheet(this);
        SearchedFieldsTab->SetPageControl(FieldTabSet);
        SearchedFieldsTab->SetCaption(u"&Searched");
        FieldTabSet->SetActivePage(AllFieldsTab);
        FieldsListBox = new TListBox(this);
        FieldsListBox->SetName(u"FieldsListBox");
        FieldsListBox->SetParent(AllFieldsTab);
        FieldsListBox->SetAlign(alClient);

        CriteriaLabelPanel = MakePanel(this, FieldCriteriaPanel, u"CriteriaLabelPanel", alTop, 22);
        FieldCriteria = MakeControl<TLabel>(this, CriteriaLabelPanel, u"FieldCriteria", 6, 5, 190, 13);
        ButtonPanel = MakePanel(this, FieldCriteriaPanel, u"ButtonPanel", alBottom, 34);
        ViewButton = MakeControl<TButton>(this, ButtonPanel, u"ViewButton", 2, 4, 100, 25);
        ViewButton->SetCaption(u"View Su&mmary");
        ClearSearchButton = MakeControl<TButton>(this, ButtonPanel, u"ClearSearchButton", 104, 4, 98, 25);
        ClearSearchButton->SetCaption(u"&New Search");
        // It stays disabled until a criterion exists or a value is typed; ValueChange and
        // SelectField enable it.
        ClearSearchButton->SetEnabled(false);
        SelectNotebook = new TPageControl(this);
        SelectNotebook->SetName(u"SelectNotebook");
        SelectNotebook->SetParent(FieldCriteriaPanel);
        SelectNotebook->SetBounds(2, 24, 203, 212);
        SelectNotebook->SetTabPosition(tpBottom);
        TabSheet1 = new TTabSheet(this);
        TabSheet1->SetName(u"TabSheet1");
        TabSheet1->SetPageControl(SelectNotebook);
        TabSheet1->SetCaption(u"By &Value");
        TabSheet2 = new TTabSheet(this);
        TabSheet2->SetName(u"TabSheet2");
        TabSheet2->SetPageControl(SelectNotebook);
        TabSheet2->SetCaption(u"By &Range");

        FieldValueLbl = MakeControl<TLabel>(this, TabSheet1, u"FieldValueLbl", 6, 4, 120, 13);
        FieldValueLbl->SetCaption(u"Field &Value");
        FilterValueEdit = MakeControl<TdaDBEdit>(this, TabSheet1, u"FilterValueEdit", 6, 19, 183, 21);
        // The combo has the same bounds as the edit and starts hidden. ChooseValueControl shows
        // only one of the two and records it in FilterValueEditControl.
        FilterValueCombo = MakeControl<TdaDBComboBox>(this, TabSheet1, u"FilterValueCombo", 6, 19, 183, 21);
        FilterValueCombo->SetVisible(false);
        FilterValueClearButton =
            MakeControl<TButton>(this, TabSheet1, u"FilterValueClearButton", 139, 0, 50, 18);
        FilterValueClearButton->SetCaption(u"&Clear");
        FilterValueClearButton->SetEnabled(false);
        MatchTypeGroup = MakeControl<TRadioGroup>(this, TabSheet1, u"MatchTypeGroup", 6, 44, 183, 76);
        MatchTypeGroup->SetCaption(u"Search Type");
        MatchTypeGroup->Items()->Add(u"&Exact Match");
        MatchTypeGroup->Items()->Add(u"&Partial Match at Beginning");
        MatchTypeGroup->Items()->Add(u"Partial Match Any&where");
        // The item order is exact, start, anywhere. It must match the Types table in SelectField,
        // the index mapping used when loading a criterion, and FormShow's removal of item 2.
        MatchTypeGroup->SetItemIndex(1);
        Panel1 = MakeControl<TPanel>(this, TabSheet1, u"Panel1", 6, 124, 183, 41);
        Panel1->SetCaption(String());
        Panel1->SetBevelOuter(bvNone);
        CaseSensitive = MakeControl<TCheckBox>(this, Panel1, u"CaseSensitive", 2, 2, 178, 17);
        CaseSensitive->SetCaption(u"Case Sensi&tive");
        Nonmatching = MakeControl<TCheckBox>(this, Panel1, u"Nonmatching", 2, 21, 178, 17);
        Nonmatching->SetCaption(u"N&on-matching records");

        StartingRangeLbl = MakeControl<TLabel>(this, TabSheet2, u"StartingRangeLbl", 6, 8, 110, 13);
        StartingRangeLbl->SetCaption(u"&Starting Range");
        MinValueEdit = MakeControl<TdaDBEdit>(this, TabSheet2, u"MinValueEdit", 6, 24, 183, 21);
        // Each date picker overlaps the text edit of the same bound; SelectField makes one of each
        // pair visible according to the field type.
        MinDateEdit = MakeControl<TdaDBDateTimePicker>(this, TabSheet2, u"MinDateEdit", 6, 24, 183, 21);
        MinValueClearButton = MakeControl<TButton>(this, TabSheet2, u"MinValueClearButton", 139, 4, 50, 18);
        MinValueClearButton->SetCaption(u"&Clear");
        MinValueClearButton->SetEnabled(false);
        EndingRangeLbl = MakeControl<TLabel>(this, TabSheet2, u"EndingRangeLbl", 6, 56, 110, 13);
        EndingRangeLbl->SetCaption(u"En&ding Range");
        MaxValueEdit = MakeControl<TdaDBEdit>(this, TabSheet2, u"MaxValueEdit", 6, 72, 183, 21);
        MaxDateEdit = MakeControl<TdaDBDateTimePicker>(this, TabSheet2, u"MaxDateEdit", 6, 72, 183, 21);
        MaxValueClearButton = MakeControl<TButton>(this, TabSheet2, u"MaxValueClearButton", 139, 52, 50, 18);
        MaxValueClearButton->SetCaption(u"Cl&ear");
        MaxValueClearButton->SetEnabled(false);
        for (auto* P : {MinDateEdit, MaxDateEdit}) {
            P->SetEpoch(1950);
            P->SetVisible(false);
        }
        // These pointers name the control that currently holds each entry. All reads and writes of
        // the entries go through them, so the edit/picker and edit/combo swaps stay transparent.
        MinValueEditControl = MinValueEdit;
        MaxValueEditControl = MaxValueEdit;
        FilterValueEditControl = FilterValueEdit;

        // CreateDlg: the dialog's criteria copied, its field list built, OK and Cancel.
        CopyList(DlgComponent->FieldInfo.get(), FieldInfo.get());
        DlgComponent->InitFields();
        OKBtn = daCreateDialogButton(this, 1);
        OKBtn->SetParent(OKCancelPanel);
        OKBtn->SetTabOrder(2);
        OKBtn->SetBounds(7, 22, 75, 25);
        OKBtn->SetDefault(true);
        // OK starts disabled; any value change or a new search enables it.
        OKBtn->SetEnabled(false);
        OKBtn->SetModalResult(mrOk);
        OKBtn->SetVisible(true);
        CancelBtn = daCreateDialogButton(this, 2);
        CancelBtn->SetParent(OKCancelPanel);
        CancelBtn->SetTabOrder(3);
        CancelBtn->SetBounds(7, 62, 75, 25);
        CancelBtn->SetModalResult(mrCancel);
        CancelBtn->SetCancel(true);
        CancelBtn->SetVisible(true);

        OnShow = [this](TObject* S) { FormShow(S); };
        FieldCriteriaPanel->OnResize = [this](TObject*) { FitCriteriaPages(); };
        OnActivate = [this](TObject*) { FormActivated = true; };
        OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
        OnKeyDown = [this](TObject* S, Word& Key, TShiftState Shift) { FormKeyDown(S, Key, Shift); };
        FieldsListBox->OnClick = [this](TObject* S) { FieldsListBoxClick(S); };
        FieldOrder->OnClick = [this](TObject* S) { FieldOrderClick(S); };
        // Switching between the All and Searched tabs first stores the current entries; an invalid
        // entry vetoes the switch.
        FieldTabSet->OnChanging = [this](TObject*, bool& Allow) { Allow = SelectField(false); };
        FieldTabSet->OnChange = [this](TObject* S) { FieldTabSetChange(S); };
        MatchTypeGroup->OnClick = [this](TObject* S) { MatchTypeGroupClick(S); };
        for (TdaDBEdit* E : {FilterValueEdit, MinValueEdit, MaxValueEdit})
            E->OnChange = [this](TObject* S) { ValueChange(S); };
        FilterValueCombo->OnChange = [this](TObject* S) { ValueChange(S); };
        for (TdaDBDateTimePicker* P : {MinDateEdit, MaxDateEdit})
            P->OnChange = [this](TObject* S) { ValueChange(S); };
        FilterValueClearButton->OnClick = [this](TObject*) {
            SetControlText(FilterValueEditControl, String());
        };
        MinValueClearButton->OnClick = [this](TObject*) { SetControlText(MinValueEditControl, String()); };
        MaxValueClearButton->OnClick = [this](TObject*) { SetControlText(MaxValueEditControl, String()); };
        ClearSearchButton->OnClick = [this](TObject* S) { ClearSearchButtonClick(S); };
        ViewButton->OnClick = [this](TObject* S) { ViewButtonClick(S); };
    });
}

TdaFilterDlg::~TdaFilterDlg() {
    // The form owns the criteria in its list and frees them here; the unique_ptr then frees the
    // list itself.
    TdaFilterDialog::FreeCriteria(FieldInfo.get());
}

String TdaFilterDlg::ControlText(TWinControl* C) const {
    // A date picker is tested first, so it reports its own text. Any control that is neither a
    // picker nor an edit reads as empty.
    if (auto* P = dynamic_cast<TdaDBDateTimePicker*>(C)) return P->Text();
    if (auto* E = dynamic_cast<TCustomEdit*>(C)) return E->Text();
    return String();
}

void TdaFilterDlg::SetControlText(TWinControl* C, const String& Text) {
    if (auto* P = dynamic_cast<TdaDBDateTimePicker*>(C)) {
        TDateTime D;
        // An empty text clears the picker. Other text is parsed as a date-time first, then as a
        // date alone; text that parses as neither leaves the picker unchanged.
        if (Text.empty())
            P->SetText(String());
        else if (TryStrToDateTime(Text, D) || TryStrToDate(Text, D))
            P->SetDateTime(D);
        return;
    }
    if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SetText(Text);
}

// The label is first turned into a field name. The dataset's live field wins over the field list,
// and a name found in neither gives ftUnknown, which ValidFor does not check.
TFieldType TdaFilterDlg::FieldTypeOfLabel(const String& Label) {
    const String Name = FieldNameOfLabel(Label);
    if (TField* F = DlgDataSet ? DlgDataSet->FindField(Name) : nullptr) return F->DataType();
    if (TdaDBFieldInfo* I = DlgComponent->GetDBInfoForField(Name)) return I->FieldType;
    return ftUnknown;
}

// SelectedFields lines take the form "Name;Label", and a line without ';' is skipped. The label is
// compared after daShownLabel, so "Customer &No" on a line matches the shown "Customer No". If no
// line or field-list entry matches, the label itself serves as the field name.
String TdaFilterDlg::FieldNameOfLabel(const String& Label) {
    for (int I = 0; I < DlgComponent->SelectedFields()->Count(); ++I) {
        const String Line = DlgComponent->SelectedFields()->Strings(I);
        const size_t Semi = Line.find(u';');
        if (Semi != String::npos && daSameText(daShownLabel(Line.substr(Semi + 1)), Label))
            return Line.substr(0, Semi);
    }
    for (int I = 0; I < DlgComponent->DBFieldCount(); ++I)
        if (daSameText(daShownLabel(DlgComponent->DBField(I)->DisplayLabel), Label))
            return DlgComponent->DBField(I)->LogicalFieldName;
    return Label;
}

void TdaFilterDlg::CopyList(TList* FromList, TList* ToList) {
    // The target list is emptied and freed first, so copying into a list that already holds
    // criteria does not leak them.
    TdaFilterDialog::FreeCriteria(ToList);
    for (int I = 0; I < FromList->Count(); ++I) {
        auto* S = static_cast<TdaFieldInfo*>(FromList->Items(I));
        // A criterion without a label gets its field name as the label. This also changes the
        // source criterion, not just the copy.
        if (S->DisplayLabel.empty()) S->DisplayLabel = S->FieldName;
        auto* D = new TdaFieldInfo;
        D->DisplayLabel = S->DisplayLabel;
        D->MatchType = S->MatchType;
        D->FilterValue = S->FilterValue;
        D->MinValue = S->MinValue;
        D->MaxValue = S->MaxValue;
        D->CaseSensitive = S->CaseSensitive;
        D->NonMatching = S->NonMatching;
        D->Tag = S->Tag;
        D->FieldName = S->FieldName;
        // The field name is re-resolved from the first dataset field whose shown label matches.
        // Without a dataset, or when no field matches, the stored FieldName is kept. TagString is
        // not copied.
        if (DlgDataSet)
            for (int F = 0; F < DlgDataSet->FieldCount(); ++F)
                if (daSameText(daShownLabel(DlgDataSet->Fields()[F]->DisplayLabel()),
                               daShownLabel(D->DisplayLabel))) {
                    D->FieldName = DlgDataSet->Fields()[F]->FieldName();
                    break;
                }
        ToList->Add(D);
    }
}

// Finds the first criterion whose shown label matches. On a miss it returns false and sets FldInfo
// to null, never leaving it unset.
bool TdaFilterDlg::GetFilterField(const String& ADisplayLabel, TdaFieldInfo*& FldInfo) {
    for (int I = 0; I < FieldInfo->Count(); ++I) {
        auto* F = static_cast<TdaFieldInfo*>(FieldInfo->Items(I));
        if (daSameText(daShownLabel(F->DisplayLabel), daShownLabel(ADisplayLabel))) {
            FldInfo = F;
            return true;
        }
    }
    FldInfo = nullptr;
    return false;
}

// ShowAll false lists only fields that have a criterion (the Searched tab). A label already listed
// is skipped, so two fields sharing a label appear once.
void TdaFilterDlg::RefreshFieldList(bool ShowAll) {
    TStrings* Items = FieldsListBox->Items();
    Items->BeginUpdate();
    Items->Clear();
    auto AddLabel = [&](const String& L) {
        const String Shown = daShownLabel(L);
        TdaFieldInfo* Dummy;
        if ((ShowAll || GetFilterField(Shown, Dummy)) && Items->IndexOf(Shown) < 0) Items->Add(Shown);
    };
    // With SelectedFields set, only those names are offered, in that order; a name missing from
    // the field list is dropped. A non-empty label on the line overwrites the field info's
    // DisplayLabel, so later lookups through the field list see the same label.
    if (DlgComponent->SelectedFields()->Count() > 0) {
        for (int I = 0; I < DlgComponent->SelectedFields()->Count(); ++I) {
            const String Line = DlgComponent->SelectedFields()->Strings(I);
            const size_t Semi = Line.find(u';');
            const String Name = Line.substr(0, Semi);
            TdaDBFieldInfo* Info = DlgComponent->GetDBInfoForField(Name);
            if (!Info) continue;
            const String Label = Semi == String::npos ? String() : Line.substr(Semi + 1);
            if (!Label.empty()) Info->DisplayLabel = Label;
            AddLabel(Info->DisplayLabel);
        }
    } else {
        for (int I = 0; I < DlgComponent->DBFieldCount(); ++I) {
            TdaDBFieldInfo* Info = DlgComponent->DBField(I);
            const TFieldType T = Info->FieldType;
            // Without SelectedFields, every field in the list is offered except raw byte, blob and
            // graphic types.
            if (T == ftBytes || T == ftVarBytes || T == ftBlob || T == ftGraphic) continue;
            AddLabel(Info->DisplayLabel);
        }
    }
    // Alphabetic order rebuilds the items from a sorted copy compared with AnsiCompareText;
    // logical order keeps the order in which the fields were added.
    if (FieldOrder->ItemIndex() == 0) {
        auto* L = dynamic_cast<TStringList*>(Items);
        std::vector<String> Sorted;
        for (int I = 0; I < Items->Count(); ++I)
            Sorted.push_back(Items->Strings(I));
        std::sort(Sorted.begin(), Sorted.end(),
                  [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; });
        Items->Clear();
        for (auto& S : Sorted)
            Items->Add(S);
        (void)L;
    }
    Items->EndUpdate();
}

void TdaFilterDlg::SetFilterfield(const String& Label, TdaFilterMatchType MatchType, const String& Value,
                                  const String& Min, const String& Max, bool Case, bool NonMatch) {
    // Stores one field's entries as a criterion and sets FilterChanged only when something
    // actually changes.
    TdaFieldInfo* F;
    const bool Range = MatchType == fdMatchRange;
    if (GetFilterField(Label, F)) {
        // Emptying an existing criterion removes it. For the value page that means an empty value;
        // for a range it means both bounds are empty.
        if ((!Range && Value.empty()) || (Range && Min.empty() && Max.empty())) {
            FieldInfo->Remove(F);
            delete F;
            FilterChanged = true;
            return;
        }
        // Changing the match type alone counts as a change. Only the active page's fields are
        // overwritten; the other page's fields keep their old contents.
        bool Diff = F->MatchType != MatchType;
        F->MatchType = MatchType;
        if (Range) {
            Diff = Diff || F->MinValue != Min || F->MaxValue != Max;
            F->MinValue = Min;
            F->MaxValue = Max;
        } else {
            Diff = Diff || F->FilterValue != Value || F->CaseSensitive != Case || F->NonMatching != NonMatch;
            F->FilterValue = Value;
            F->CaseSensitive = Case;
            F->NonMatching = NonMatch;
        }
        if (Diff) FilterChanged = true;
        return;
    }
    // A new criterion is skipped only when the value and both bounds are all empty.
    if (Value.empty() && Min.empty() && Max.empty()) return;
    F = new TdaFieldInfo;
    F->DisplayLabel = Label;
    F->FieldName = FieldNameOfLabel(Label);
    F->MatchType = MatchType;
    if (Range) {
        F->MinValue = Min;
        F->MaxValue = Max;
    } else {
        F->FilterValue = Value;
        F->CaseSensitive = Case;
        F->NonMatching = NonMatch;
    }
    FieldInfo->Add(F);
    FilterChanged = true;
}

// Control characters are refused for every type. Only numbers, Booleans, dates, date-times,
// timestamps and, under an SQL rewrite, times are checked further; any other type accepts any
// text.
bool TdaFilterDlg::ValidFor(TFieldType T, const String& Text, bool Words) const {
    if (daFilterHasControlChars(Text)) return false;
    const bool Checked = daFilterIsNumericType(T) || T == ftDate || T == ftDateTime || T == ftTimeStamp ||
                         (T == ftTime && DlgComponent->FilterMethod() == fdByQueryModify);
    if (!Checked) return true;
    // A value is split at the Or word, and each piece, or the whole bound, must fit the type. The
    // Null word is always allowed. With Or "or", "3 or 10" passes for an integer field, while "3
    // and 10" stays one piece and fails.
    const std::vector<String> Pieces =
        Words ? PiecesAtOr(Text, DlgComponent->FieldOperators()->OrChar()) : std::vector<String>{Text};
    // Each piece of a value, or the one bound, as the component checks them.
    for (const String& P : Pieces)
        if (!daSameText(Trim(P), DlgComponent->FieldOperators()->NullChar()) &&
            !daFilterWordFitsType(T, P, !Words))
            return false;
    return true;
}

// Runs in two halves. The first stores the entries of the row shown before (LastItemIndex),
// refusing with focus on the bad control and the old row reselected. The second loads the newly
// selected row's criterion into the controls.
bool TdaFilterDlg::SelectField(bool FieldChanged) {
    if (LastItemIndex >= 0 && LastItemIndex < FieldsListBox->Items()->Count()) {
        const String Label = FieldsListBox->Items()->Strings(LastItemIndex);
        const TFieldType T = FieldTypeOfLabel(Label);
        auto Refuse = [&](TTabSheet* Page, TWinControl* C) {
            SelectNotebook->SetActivePage(Page);
            if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SelectAll();
            if (C->CanFocus()) C->SetFocus();
            FieldsListBox->SetItemIndex(LastItemIndex);
            return false;
        };
        // A combo with a map list stores its mapped Value rather than the shown text, so that text
        // is not type-checked.
        const bool MappedCombo = FilterValueEditControl == FilterValueCombo && FilterValueCombo->MapList();
        const String Value = ControlText(FilterValueEditControl);
        if (!MappedCombo && !ValidFor(T, Value, true)) return Refuse(TabSheet1, FilterValueEditControl);
        const String Min = ControlText(MinValueEditControl), Max = ControlText(MaxValueEditControl);
        if (!ValidFor(T, Min, false)) return Refuse(TabSheet2, MinValueEditControl);
        if (!ValidFor(T, Max, false)) return Refuse(TabSheet2, MaxValueEditControl);
        // Entries are stored only once OnActivate has set FormActivated, so setting up the
        // controls before then creates no criteria.
        if (FormActivated) {
            if (SelectNotebook->ActivePage() == TabSheet1) {
                // Maps the group index to a match type; a missing or out-of-range index falls back
                // to a match at the start.
                static const TdaFilterMatchType Types[] = {fdMatchExact, fdMatchStart, fdMatchAny};
                const int I = MatchTypeGroup->ItemIndex();
                SetFilterfield(Label, I >= 0 && I < 3 ? Types[I] : fdMatchStart,
                               MappedCombo ? FilterValueCombo->Value() : Value, Min, Max,
                               CaseSensitive->Checked(), Nonmatching->Checked());
            } else
                SetFilterfield(Label, fdMatchRange, String(), Min, Max, false, false);
            ClearSearchButton->SetEnabled(FieldInfo->Count() > 0);
        }
    }
    const int Sel = FieldsListBox->ItemIndex();
    // With no row selected, nothing is loaded and the call still succeeds.
    if (Sel < 0) return true;
    LastItemIndex = Sel;
    const String Label = FieldsListBox->Items()->Strings(Sel);
    const TFieldType T = FieldTypeOfLabel(Label);
    // Date, date-time and timestamp fields use the pickers unless fdDisableDateTimePicker is set;
    // time fields always keep the text edits.
    const bool Pickers = !DlgComponent->Options.Contains(fdDisableDateTimePicker) &&
                         (T == ftDate || T == ftDateTime || T == ftTimeStamp);
    MinValueEdit->SetVisible(!Pickers);
    MaxValueEdit->SetVisible(!Pickers);
    MinDateEdit->SetVisible(Pickers);
    MaxDateEdit->SetVisible(Pickers);
    if (Pickers)
        for (auto* P : {MinDateEdit, MaxDateEdit})
            P->SetUnboundDataType(T == ftDate ? daDTEdtDate : daDTEdtDateTime);
    MinValueEditControl = Pickers ? static_cast<TWinControl*>(MinDateEdit) : MinValueEdit;
    MaxValueEditControl = Pickers ? static_cast<TWinControl*>(MaxDateEdit) : MaxValueEdit;
    StartingRangeLbl->SetFocusControl(MinValueEditControl);
    EndingRangeLbl->SetFocusControl(MaxValueEditControl);

    TdaFieldInfo* C;
    const bool Has = GetFilterField(Label, C);
    // The OnSelectField handler runs only on a real field change and may supply a picture mask and
    // a pick list. The combo's items are cleared every time, so a field without a list falls back
    // to the edit in ChooseValueControl.
    if (FieldChanged && DlgComponent->OnSelectField) {
        String Mask;
        TStringList List;
        DlgComponent->DoSelectField(FieldNameOfLabel(Label), Mask, &List);
        FilterValueEdit->Picture()->SetPictureMask(Mask);
        FilterValueCombo->Picture()->SetPictureMask(Mask);
        FilterValueCombo->Items()->Clear();
        if (List.Count() > 0) {
            FilterValueCombo->Items()->Assign(&List);
            FilterValueCombo->SetShowButton(true);
            FilterValueCombo->SetShowMatchText(true);
        }
    }
    // The value control is chosen before any text is loaded, so SetControlText writes into the
    // control that will be visible.
    ChooseValueControl();
    // DefaultMatchType maps to a group index: exact gives 0, anywhere gives 2, and anything else
    // gives 1 (match at the start).
    const int DefaultItem = DlgComponent->DefaultMatchType == fdDefMatchExact ? 0
                            : DlgComponent->DefaultMatchType == fdDefMatchAny ? 2
                                                                              : 1;
    // A field without a criterion starts blank, with the default match type and case sensitivity
    // taken from fdCaseSensitive.
    if (!Has) {
        SetControlText(FilterValueEditControl, String());
        SetControlText(MinValueEditControl, String());
        SetControlText(MaxValueEditControl, String());
        CaseSensitive->SetChecked(DlgComponent->Options.Contains(fdCaseSensitive));
        Nonmatching->SetChecked(false);
        MatchTypeGroup->SetItemIndex(DefaultItem);
    } else if (C->MatchType == fdMatchRange) {
        // The value page shows this field's own settings, not those of the field shown before.
        MatchTypeGroup->SetItemIndex(DefaultItem);
        CaseSensitive->SetChecked(C->CaseSensitive);
        Nonmatching->SetChecked(C->NonMatching);
        SetControlText(MinValueEditControl, C->MinValue);
        SetControlText(MaxValueEditControl, C->MaxValue);
        // Other-page entries are cleared only on a field change. A plain page switch keeps what
        // was typed there.
        if (FieldChanged) SetControlText(FilterValueEditControl, String());
    } else {
        MatchTypeGroup->SetItemIndex(C->MatchType == fdMatchExact ? 0 : C->MatchType == fdMatchAny ? 2 : 1);
        // A mapped combo shows the text that stands for the stored value.
        const bool MappedCombo = FilterValueEditControl == FilterValueCombo && FilterValueCombo->MapList();
        SetControlText(FilterValueEditControl,
                       MappedCombo ? FilterValueCombo->GetComboDisplay(C->FilterValue) : C->FilterValue);
        CaseSensitive->SetChecked(C->CaseSensitive);
        Nonmatching->SetChecked(C->NonMatching);
        if (FieldChanged) {
            SetControlText(MinValueEditControl, String());
            SetControlText(MaxValueEditControl, String());
        }
    }
    FieldCriteria->SetCaption(Label);
    const bool Typed = daFilterIsNumericType(T) || daFilterIsDateType(T);
    // Numbers and dates under an SQL rewrite, or when a filter text is in use, are forced to an
    // exact match with case sensitivity disabled. Memo fields under an SQL rewrite are forced to
    // case-sensitive.
    if (Typed && (DlgComponent->FilterMethod() == fdByQueryModify ||
                  DlgComponent->FilterPropertyOptions()->DatasetFilterType != fdUseOnFilter)) {
        MatchTypeGroup->SetItemIndex(0);
        MatchTypeGroup->SetEnabled(false);
        CaseSensitive->SetEnabled(false);
    } else {
        MatchTypeGroup->SetEnabled(true);
        CaseSensitive->SetEnabled(true);
        if (DlgComponent->FilterMethod() == fdByQueryModify && daFilterIsMemoType(T)) {
            CaseSensitive->SetChecked(true);
            CaseSensitive->SetEnabled(false);
        }
    }
    // The mask follows the match type the field ends up with.
    ChooseValueControl();
    return true;
}

void TdaFilterDlg::ChooseValueControl() {
    // The combo is used only when the "anywhere" item has been removed (fewer than 3 items) and a
    // pick list was supplied; otherwise the plain edit is used.
    const bool Combo = MatchTypeGroup->Items()->Count() < 3 && FilterValueCombo->Items()->Count() > 0;
    TWinControl* Want = Combo ? static_cast<TWinControl*>(FilterValueCombo) : FilterValueEdit;
    if (Want != FilterValueEditControl) {
        // The text typed so far moves to the newly chosen control before the old one is hidden.
        SetControlText(Want, ControlText(FilterValueEditControl));
        FilterValueEditControl->SetVisible(false);
        FilterValueEditControl = Want;
    }
    FilterValueEditControl->SetVisible(true);
    FieldValueLbl->SetFocusControl(FilterValueEditControl);
    // A mask shapes a whole value or its start, not a piece found anywhere.
    const bool Masked = MatchTypeGroup->ItemIndex() != 2;
    FilterValueEdit->SetUsePictureMask(Masked);
    FilterValueCombo->SetUsePictureMask(Masked);
}

// An existing criterion reopens on its own page. Otherwise DefaultFilterBy decides, and the smart
// setting picks By Range for dates and non-Boolean numbers, so an integer field opens on By Range
// and a Boolean on By Value.
void TdaFilterDlg::SelectPage() {
    const int Sel = FieldsListBox->ItemIndex();
    if (Sel < 0) return;
    const String Label = FieldsListBox->Items()->Strings(Sel);
    TdaFieldInfo* C;
    if (GetFilterField(Label, C)) {
        SelectNotebook->SetActivePage(C->MatchType == fdMatchRange ? TabSheet2 : TabSheet1);
        return;
    }
    const TFieldType T = FieldTypeOfLabel(Label);
    bool Range = DlgComponent->DefaultFilterBy == fdFilterByRange;
    if (DlgComponent->DefaultFilterBy == fdSmartFilter)
        Range = (daFilterIsNumericType(T) && T != ftBoolean) || daFilterIsDateType(T);
    SelectNotebook->SetActivePage(Range ? TabSheet2 : TabSheet1);
}

void TdaFilterDlg::SelectFocus() {
    // Focus goes to the value control on the By Value page and to the starting bound on the By
    // Range page.
    TWinControl* C = SelectNotebook->ActivePage() == TabSheet1 ? FilterValueEditControl : MinValueEditControl;
    if (C->CanFocus()) C->SetFocus();
    if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SelectAll();
}

// One list box is shared by both tabs: it moves to the chosen sheet and is rebuilt. The selected
// label is kept if it is still listed, otherwise the first row is selected.
void TdaFilterDlg::AdjustFieldTabSet(int NewTab) {
    const int Sel = FieldsListBox->ItemIndex();
    const String Label = Sel >= 0 ? FieldsListBox->Items()->Strings(Sel) : String();
    FieldsListBox->SetParent(NewTab == 0 ? AllFieldsTab : SearchedFieldsTab);
    RefreshFieldList(NewTab == 0);
    const int At = FieldsListBox->Items()->IndexOf(Label);
    FieldsListBox->SetItemIndex(At >= 0 ? At : (FieldsListBox->Items()->Count() > 0 ? 0 : -1));
    // After the rebuild the old index points at a different row, so it is reset to keep
    // SelectField from storing entries under the wrong label. Entries were already stored by the
    // tab's OnChanging.
    LastItemIndex = -1;
    SelectPage();
    SelectField(true);
    if (FieldsListBox->CanFocus()) FieldsListBox->SetFocus();
}

void TdaFilterDlg::FormShow(TObject*) {
    TdaFilterDialogIntl* T = daGlobalIntl->FilterDialog();
    TdaFilterDialog* D = DlgComponent;
    // Without OK and Cancel, the buttons are moved out of view and the form narrows by the button
    // width plus a margin.
    if (!D->Options.Contains(fdShowOKCancel)) {
        OKBtn->SetTop(1000);
        CancelBtn->SetTop(1000);
        SetWidth(Width() - OKBtn->Width() - 8);
        OKCancelPanel->SetWidth(10);
    }
    const TdaFilterPropertyOptions* O = D->FilterPropertyOptions();
    // "Partial Match Anywhere" is removed when hidden by option, or when the filter text alone is
    // used without LIKE. The group then shrinks by 10 pixels.
    if (D->Options.Contains(fdHidePartialAnywhere) ||
        (D->FilterMethod() == fdByFilter && !O->UseLikeOperator && O->DatasetFilterType == fdUseFilterProp)) {
        MatchTypeGroup->Items()->Delete(2);
        MatchTypeGroup->SetHeight(MatchTypeGroup->Height() - 10);
    }
    FieldOrderPanel->SetVisible(D->Options.Contains(fdShowFieldOrder));
    if (!D->Options.Contains(fdShowViewSummary)) {
        ViewButton->SetVisible(false);
        ClearSearchButton->SetLeft(ViewButton->Left());
    }
    TabSheet1->SetTabVisible(D->Options.Contains(fdShowValueRangeTab));
    TabSheet2->SetTabVisible(D->Options.Contains(fdShowValueRangeTab));
    // Case sensitivity is hidden for the filter-text road unless that road uses LIKE with an
    // upper-case keyword.
    const bool TextFilter = O->DatasetFilterType != fdUseOnFilter && D->FilterMethod() == fdByFilter;
    CaseSensitive->SetVisible(D->Options.Contains(fdShowCaseSensitive) &&
                              !(TextFilter && (!O->UseLikeOperator || !O->LikeSupportsUpperKeyword)));
    Nonmatching->SetVisible(D->Options.Contains(fdShowNonMatching));
    // Panel1 shrinks to a single row when only one check box is shown, and is hidden entirely when
    // neither is.
    if (!Nonmatching->Visible()) {
        Panel1->SetHeight(ScaleFromDesign(26));
        Panel1->SetVisible(CaseSensitive->Visible());
    } else if (!CaseSensitive->Visible()) {
        Panel1->SetHeight(ScaleFromDesign(26));
        Nonmatching->SetTop(ScaleFromDesign(5));
    }
    // DlgHeight is in 96-dpi pixels, so at 144 dpi the default 267 becomes 267*144/96 = 400 after
    // truncation.
    SetHeight(D->DlgHeight() * ScreenPixelsPerInch / 96);
    FitCriteriaPages();
    FieldOrder->SetItemIndex(D->SortBy == fdSortByFieldName ? 0 : 1);
    RefreshFieldList(true);
    // Without criteria, DefaultField is selected by its dataset field's shown label, or by the
    // name itself when the dataset has no such field; if nothing matches, the first row is
    // selected. With criteria, the form opens on the Searched tab.
    if (FieldInfo->Count() == 0) {
        int At = -1;
        if (!D->DefaultField.empty()) {
            String Label = D->DefaultField;
            if (TField* F = DlgDataSet ? DlgDataSet->FindField(D->DefaultField) : nullptr)
                Label = daShownLabel(F->DisplayLabel());
            for (int I = 0; I < FieldsListBox->Items()->Count() && At < 0; ++I)
                if (daSameText(FieldsListBox->Items()->Strings(I), Label)) At = I;
        }
        FieldsListBox->SetItemIndex(At >= 0 ? At : (FieldsListBox->Items()->Count() > 0 ? 0 : -1));
    } else {
        FieldTabSet->SetActivePage(SearchedFieldsTab);
        FieldsListBox->SetParent(SearchedFieldsTab);
        RefreshFieldList(false);
        FieldsListBox->SetItemIndex(0);
    }
    SelectField(true);
    SelectPage();
    if (D->Options.Contains(fdTabsAtTop)) {
        FieldTabSet->SetTabPosition(tpTop);
        SelectNotebook->SetTabPosition(tpTop);
    }
    SelectFocus();
    ViewButton->SetCaption(T->BtnViewSummary);
    ViewButton->SetHint(T->BtnViewSummaryHint);
    ClearSearchButton->SetCaption(T->BtnNewSearch);
    ClearSearchButton->SetHint(T->BtnNewSearchHint);
    FieldOrder->SetCaption(T->FieldOrderLabel);
    FieldOrder->SetHint(T->FieldOrderHint);
    FieldOrder->Items()->SetString(0, T->AlphabeticLabel);
    FieldOrder->Items()->SetString(1, T->LogicalLabel);
    AllFieldsTab->SetCaption(T->AllFieldsLabel);
    SearchedFieldsTab->SetCaption(T->SearchedFieldsLabel);
    StartingRangeLbl->SetCaption(T->StartingRangeLabel);
    MinValueEdit->SetHint(T->StartingRangeHint);
    MinDateEdit->SetHint(T->StartingRangeHint);
    EndingRangeLbl->SetCaption(T->EndingRangeLabel);
    MaxValueEdit->SetHint(T->EndingRangeHint);
    MaxDateEdit->SetHint(T->EndingRangeHint);
    MinValueClearButton->SetCaption(T->BtnClearMin);
    MinValueClearButton->SetHint(T->BtnClearMinHint);
    MaxValueClearButton->SetCaption(T->BtnClearMax);
    MaxValueClearButton->SetHint(T->BtnClearMaxHint);
    FilterValueClearButton->SetCaption(T->BtnClearFilterValue);
    FilterValueClearButton->SetHint(T->BtnClearFilterValueHint);
    TabSheet1->SetCaption(T->ByValueLabel);
    TabSheet2->SetCaption(T->ByRangeLabel);
    FieldValueLbl->SetCaption(T->FieldValueLabel);
    FilterValueEdit->SetHint(T->FieldValueHint);
    FilterValueCombo->SetHint(T->FieldValueHint);
    MatchTypeGroup->SetCaption(T->SearchTypeLabel);
    MatchTypeGroup->SetHint(T->SearchTypeHint);
    MatchTypeGroup->Items()->SetString(0, T->MatchExactLabel);
    MatchTypeGroup->Items()->SetString(1, T->MatchStartLabel);
    if (MatchTypeGroup->Items()->Count() > 2) MatchTypeGroup->Items()->SetString(2, T->MatchAnyLabel);
    CaseSensitive->SetCaption(T->CaseSensitiveLabel);
    CaseSensitive->SetHint(T->CaseSensitiveHint);
    Nonmatching->SetCaption(T->NonMatchingLabel);
    Nonmatching->SetHint(T->NonMatchingHint);
    // The hourglass of the dialog's preparation is not the form's cursor.
    if (Screen) Screen->SetCursor(crDefault);
    FieldsLbl->SetCaption(NoAmpersand(T->FieldsLabel));
    FieldTabSet->SetHint(T->AllSearchedTabHint);
    Font()->SetStyle(daGlobalIntl->DialogFontStyle);
    // Form is set before the init hook runs, so the handler can reach the form's controls.
    D->Form = this;
    D->DoInitDialog();
    // FilterChanged starts true when there is no dataset or it is closed, even if nothing is
    // edited.
    FilterChanged = !(DlgDataSet && DlgDataSet->Active());
}

void TdaFilterDlg::FitCriteriaPages() {
    // The pages fill the criteria panel between its label and its buttons.
    const int Top = SelectNotebook->Top();
    // For example, a 207-wide panel gives 203-wide pages. The height is the panel minus the pages'
    // top, the button panel and 5 pixels; both sizes are kept from going negative.
    SelectNotebook->SetBounds(SelectNotebook->Left(), Top, std::max(0, FieldCriteriaPanel->Width() - 4),
                              std::max(0, FieldCriteriaPanel->Height() - Top - ButtonPanel->Height() - 5));
}

void TdaFilterDlg::FieldsListBoxClick(TObject*) {
    // The page is reselected only when the previous field's entries were accepted; on refusal,
    // SelectField has already put back the old row.
    if (SelectField(true)) {
        SelectPage();
        if (FieldsListBox->CanFocus()) FieldsListBox->SetFocus();
    }
}

void TdaFilterDlg::FieldOrderClick(TObject*) {
    const int Sel = FieldsListBox->ItemIndex();
    const String Label = Sel >= 0 ? FieldsListBox->Items()->Strings(Sel) : String();
    // Only the order changes. The same label is reselected and LastItemIndex follows it, so the
    // next store still goes to that field; a label that is no longer listed leaves nothing
    // selected.
    RefreshFieldList(FieldTabSet->ActivePage() == AllFieldsTab);
    FieldsListBox->SetItemIndex(FieldsListBox->Items()->IndexOf(Label));
    LastItemIndex = FieldsListBox->ItemIndex();
    if (FieldsListBox->CanFocus()) FieldsListBox->SetFocus();
}

void TdaFilterDlg::FieldTabSetChange(TObject*) {
    // The Searched tab is refused with a message while there are no criteria, and the All tab is
    // shown instead.
    if (FieldTabSet->ActivePage() == SearchedFieldsTab && FieldInfo->Count() == 0) {
        MessageDlg(daGlobalIntl->UserMessages()->FilterDlgNoCriteria, mtInformation, TMsgDlgButtons{mbOK}, 0);
        FieldTabSet->SetActivePage(AllFieldsTab);
    }
    AdjustFieldTabSet(FieldTabSet->ActivePage() == AllFieldsTab ? 0 : 1);
}

void TdaFilterDlg::MatchTypeGroupClick(TObject*) {
    ChooseValueControl();
}

void TdaFilterDlg::ValueChange(TObject*) {
    const String V = ControlText(FilterValueEditControl), Lo = ControlText(MinValueEditControl),
                 Hi = ControlText(MaxValueEditControl);
    // Each Clear button is enabled by its own entry's text. OK is enabled on any change, even one
    // that empties a value.
    FilterValueClearButton->SetEnabled(!V.empty());
    MinValueClearButton->SetEnabled(!Lo.empty());
    MaxValueClearButton->SetEnabled(!Hi.empty());
    ClearSearchButton->SetEnabled(FieldInfo->Count() > 0 || !V.empty() || !Lo.empty() || !Hi.empty());
    OKBtn->SetEnabled(true);
}

void TdaFilterDlg::ClearSearchButtonClick(TObject*) {
    // Frees every criterion in the form's copy and resets all entries, with a match at the start
    // selected, before returning to the All tab.
    TdaFilterDialog::FreeCriteria(FieldInfo.get());
    FilterChanged = true;
    SetControlText(FilterValueEditControl, String());
    SetControlText(MinValueEditControl, String());
    SetControlText(MaxValueEditControl, String());
    ClearSearchButton->SetEnabled(false);
    MatchTypeGroup->SetItemIndex(1);
    FieldTabSet->SetActivePage(AllFieldsTab);
    AdjustFieldTabSet(0);
    OKBtn->SetEnabled(true);
}

void TdaFilterDlg::ViewButtonClick(TObject*) {
    // The shown field's entries are stored first, so the summary includes them; an invalid entry
    // stops the summary.
    if (!SelectField(false)) return;
    if (FieldInfo->Count() == 0) {
        MessageDlg(daGlobalIntl->UserMessages()->FilterDlgNoCriteria, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    DlgComponent->DoDialogSummary(FieldInfo.get());
    SelectFocus();
}

void TdaFilterDlg::FormCloseQuery(TObject*, bool& CanClose) {
    // Only closing with OK validates and stores the shown entries. Cancel closes without checks.
    if (ModalResult() == mrOk && !SelectField(true)) CanClose = false;
}

void TdaFilterDlg::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
    // With KeyPreview set, the form sees keys first. While the list box has focus, only Delete on
    // the Searched tab is handled, and other keys reach the list box unchanged.
    if (FieldsListBox->Focused()) {
        if (Key == VK_DELETE && FieldTabSet->ActivePage() == SearchedFieldsTab) {
            const int Sel = FieldsListBox->ItemIndex();
            TdaFieldInfo* C;
            if (Sel >= 0 && GetFilterField(FieldsListBox->Items()->Strings(Sel), C)) {
                FieldInfo->Remove(C);
                delete C;
                FilterChanged = true;
            }
            RefreshFieldList(false);
            FieldsListBox->SetItemIndex(FieldsListBox->Items()->Count() > 0 ? 0 : -1);
            // The deleted row must not be stored again, so the store half of SelectField is
            // skipped.
            LastItemIndex = -1;
            SelectField(true);
            SelectPage();
            Key = 0;
        }
        return;
    }
    int Move = 0;
    const int Count = FieldsListBox->Items()->Count();
    // A page is the number of whole rows visible, at least 1. With a client height of 160 and an
    // item height of 16 it is 10, so from row 3 of 8, Page Down clamps 13 to row 7.
    const int Page = std::max(1, FieldsListBox->ClientHeight() / std::max(1, FieldsListBox->ItemHeight()));
    if (Key == VK_NEXT)
        Move = Page;
    else if (Key == VK_PRIOR)
        Move = -Page;
    else if (!Shift.Contains(ssAlt) && (Key == VK_DOWN || Key == VK_UP)) {
        // Up and Down go to a date picker that shows text, so it can step its date; Alt+Down is
        // left for drop-downs.
        auto* P = dynamic_cast<TdaDBDateTimePicker*>(ActiveControl());
        if (P && !P->Text().empty()) return;
        Move = Key == VK_DOWN ? 1 : -1;
    }
    if (!Move || Count == 0) return;
    const int Old = FieldsListBox->ItemIndex();
    const int New = std::clamp(Old + Move, 0, Count - 1);
    if (New == Old) return;
    FieldsListBox->SetItemIndex(New);
    if (SelectField(true)) {
        SelectPage();
        SelectFocus();
    }
    // The key is consumed once the selection has moved, even if SelectField refused and restored
    // the old row.
    Key = 0;
}

// ---- The summary view -------------------------------------------------------------------------------

TdaFilterDialogView::TdaFilterDialogView(TComponent* AOwner) : TForm(AOwner) {
    // A three-column grid with one header row. The single OK button also acts as Cancel, so Esc
    // closes the view.
    BuildForm([&] {
        SetName(u"daFilterDialogView");
        SetCaption(u"Show Search Summary");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        Font()->SetName(u"MS Sans Serif");
        Font()->SetHeight(-11);
        Font()->SetStyle(TFontStyles{fsBold});
        StringGrid1 = new TStringGrid(this);
        StringGrid1->SetName(u"StringGrid1");
        StringGrid1->SetParent(this);
        StringGrid1->SetColCount(3);
        StringGrid1->SetFixedCols(0);
        StringGrid1->SetRowCount(2);
        StringGrid1->SetFixedRows(1);
        StringGrid1->SetDefaultRowHeight(18);
        StringGrid1->SetScrollBars(StdCtrls::ssVertical);
        CancelBtn = nullptr;
        OKBtn = daCreateDialogButton(this, 1);
        OKBtn->SetTabOrder(0);
        OKBtn->SetModalResult(mrOk);
        OKBtn->SetCancel(true);
        OKBtn->SetVisible(true);
    });
}

void daShowFilterSummary(TdaFilterDialog* Dialog, TList* Criteria) {
    // The view is owned by Application but freed by the unique_ptr once ShowModal returns.
    std::unique_ptr<TdaFilterDialogView> V(new TdaFilterDialogView(Application));
    TdaFilterDialogIntl* T = daGlobalIntl->FilterDialog();
    const int PPI = ScreenPixelsPerInch;
    // Design sizes are in 96-dpi pixels; at 120 dpi, S(480) is 600.
    auto S = [&](int X) { return X * PPI / 96; };
    TStringGrid* G = V->StringGrid1;
    G->SetBounds(S(8), S(8), S(464), S(160));
    G->SetColWidths(0, S(120));
    G->SetColWidths(1, S(140));
    G->SetColWidths(2, S(197));
    // At least one data row is kept below the fixed header, even with no criteria.
    G->SetRowCount(std::max(2, Criteria->Count() + 1));
    G->SetCells(0, 0, T->SummaryFieldLabel);
    G->SetCells(1, 0, T->SummarySearchLabel);
    G->SetCells(2, 0, T->SummaryValueLabel);
    // Data rows read as plain text on white, whichever cell is current.
    G->OnDrawCell = [G](TObject*, int ACol, int ARow, TRect R, TGridDrawState) {
        if (ARow < G->FixedRows()) return;
        TCanvas* C = G->Canvas();
        C->Brush()->SetColor(clWhite);
        C->Font()->SetColor(clBlack);
        // Data cells are drawn with the same white background and black text whether selected or
        // not, cut to 255 characters.
        C->TextRect(R, R.Left + 2, R.Top + 2, G->Cells(ACol, ARow).substr(0, 255));
    };
    const String Not = T->ViewSummaryNotText;
    for (int I = 0; I < Criteria->Count(); ++I) {
        auto* C = static_cast<TdaFieldInfo*>(Criteria->Items(I));
        const int R = I + 1;
        if (C->MatchType == fdMatchStart || C->MatchType == fdMatchAny || C->MatchType == fdMatchExact) {
            G->SetCells(0, R, C->DisplayLabel);
            G->SetCells(1, R,
                        NoAmpersand(C->MatchType == fdMatchStart ? T->MatchStartLabel
                                    : C->MatchType == fdMatchAny ? T->MatchAnyLabel
                                                                 : T->MatchExactLabel));
            String Value = C->FilterValue;
            // A non-matching value is shown after the Not text, in parentheses when an Or or And
            // word joins its words, e.g. "<Not> (a or b)".
            if (C->NonMatching) {
                std::vector<String> Words;
                int Op;
                Dialog->SplitWords(C->FilterValue, Words, Op);
                Value = Op ? Not + u" (" + C->FilterValue + u")" : Not + u" " + C->FilterValue;
            }
            G->SetCells(2, R, Value);
        } else if (C->MatchType == fdMatchRange) {
            G->SetCells(0, R, C->DisplayLabel);
            G->SetCells(1, R, NoAmpersand(T->ByRangeLabel));
            String Value;
            // Only the bounds that are set are shown, so a maximum alone reads "<=9" and both read
            // ">=1, <=9". Keyword and none criteria leave their rows blank.
            if (!C->MinValue.empty()) Value = u">=" + C->MinValue;
            if (!C->MaxValue.empty()) Value += (Value.empty() ? u"" : u", ") + String(u"<=") + C->MaxValue;
            G->SetCells(2, R, Value);
        }
    }
    if (!T->SummaryCaption.empty()) V->SetCaption(T->SummaryCaption);
    V->Font()->SetStyle(daGlobalIntl->DialogFontStyle);
    V->SetClientWidth(S(480));
    // OK is centred under the grid, and the client height ends 8 scaled pixels below it.
    V->OKBtn->SetBounds((V->ClientWidth() - V->OKBtn->Width()) / 2, G->Top() + G->Height() + S(9),
                        V->OKBtn->Width(), V->OKBtn->Height());
    V->SetClientHeight(V->OKBtn->Top() + V->OKBtn->Height() + S(8));
    V->ShowModal();
}
