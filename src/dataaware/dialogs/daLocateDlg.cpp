// The locate engine and the locate dialog.
#include "dataaware/dialogs/daLocateDlg.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Questions.h"

namespace {

bool IsFloatKind(TFieldType T) {
    return T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

bool IsMemo(const TField* F) {
    return F->DataType() == ftMemo || F->DataType() == ftWideMemo || F->DataType() == ftFmtMemo;
}

// The numeric exact match of float fields: 1.50 finds 1.5; a value that is no number finds nothing.
bool FloatMatches(TField* F, const String& Value) {
    double Wanted;
    // Value is trimmed before parsing, so " 1.5 " still parses. A value that does not parse finds
    // no record at all; it does not fall back to comparing text.
    if (!TryStrToFloat(Trim(Value), Wanted)) return false;
    // A null or empty field never matches, not even a wanted value of 0.
    if (F->IsNull() || F->AsString().empty()) return false;
    // Plain double equality. "1.50" and "1.5" parse to the same double and match, but a stored
    // value that is only close to the typed one does not.
    return F->AsFloat() == Wanted;
}

String FirstIndexField(const String& Fields) {
    // Takes the text before the first ';', trimmed: "Name; City" gives "Name". With no ';', find
    // returns npos and substr keeps the whole list.
    return Trim(Fields.substr(0, Fields.find(u';')));
}

// A library table's own key search for an exact value of its first index field: 1 found, 0 not
// found, -1 when the search is not for the key (or the table gives no answer) and the records are
// scanned instead.
int KeySearch(bool FromFirst, TDataSet* DataSet, TField* Field, bool CaseSensitive, const String& Value,
              const String& Wanted) {
    // The key search applies only to a TdaTable that is not a query table, and never to boolean
    // fields. Each check below that fails sends the caller to a record scan by returning -1.
    if (!daIsKindOf(DataSet, u"TdaTable") || daIsQueryTable(DataSet) || Field->DataType() == ftBoolean)
        return -1;
    // Index definitions are refreshed before the active index and the named index are read from
    // them.
    DataSet->IndexDefs().Update();
    TIndexDef Active;
    if (!daGetActiveIndexDef(DataSet, Active) || Active.Fields.empty()) return -1;
    String Name;
    daGetIndexName(DataSet, Name);
    const TIndexDef* Named = nullptr;
    // The loop does not stop at a hit, so if names repeat, the last index with the current name is
    // used. Named points into IndexDefs and is only read before the next call to it.
    for (int I = 0; I < DataSet->IndexDefs().Count(); ++I)
        if (daSameText(DataSet->IndexDefs()[I].Name, Name)) Named = &DataSet->IndexDefs()[I];
    if (!Named || !DataSet->FindField(FirstIndexField(Named->Fields))) return -1;
    // The searched field must be the first field of the active index, or a key lookup would search
    // the wrong column.
    if (!daSameText(FirstIndexField(Active.Fields), Field->FieldName())) return -1;
    // On the value already, a next search goes on to the following record of it.
    if (!FromFirst && daLocateTextMatches(Field->Text(), Wanted, CaseSensitive, mtExactMatch)) return -1;
    const TFieldType T = Field->DataType();
    const bool Text = T == ftString || T == ftFixedChar || T == ftWideString;
    // For text fields the key is used only when the index's case handling agrees with
    // CaseSensitive. Case-sensitive against an ixCaseInsensitive index gives true == true, and the
    // records are scanned instead.
    if (Text && CaseSensitive == ((Active.Options & ixCaseInsensitive) != 0)) return -1;
    Variant Found;
    // The raw Value goes to the key search, not the folded Wanted.
    daGetVariableWithParams2(DataSet, u"daFindKey", TVariantArray{Variant(Value)}, Found, {});
    if (Found.VarType() != varBoolean) return -1;
    return Found.AsBoolean() ? 1 : 0;
}

} // namespace

bool daFoldedTextMatches(StringView Text, const String& Wanted, bool Fold, TdaTextMatch How) {
    // The ASCII check runs only when folding. Any character at 0x80 or above sends the whole text
    // through FoldedText.
    bool Ascii = true;
    if (Fold)
        for (Char C : Text)
            if (C >= 0x80) {
                Ascii = false;
                break;
            }
    // Other letters fold by the one fold, into a copy of the same length.
    if (!Ascii) return daFoldedTextMatches(FoldedText(String(Text)), Wanted, false, How);
    // The one fold takes an ASCII letter to its upper case.
    auto Folded = [Fold](Char C) { return Fold && C >= u'a' && C <= u'z' ? Char(C - 32) : C; };
    // Only the text side is folded here. Wanted is compared as given, so it must already be folded
    // when Fold is set.
    auto At = [&](size_t From) {
        for (size_t I = 0; I < Wanted.size(); ++I)
            if (Folded(Text[From + I]) != Wanted[I]) return false;
        return true;
    };
    // This check keeps every At call inside Text. With an empty Wanted, tmWhole matches only empty
    // text, while start, end and anywhere match any text.
    if (Text.size() < Wanted.size()) return false;
    switch (How) {
    case tmWhole:
        return Text.size() == Wanted.size() && At(0);
    case tmStart:
        return At(0);
    case tmEnd:
        // The comparison starts where the tail begins: Text "abc" with Wanted "bc" compares from
        // index 1.
        return At(Text.size() - Wanted.size());
    case tmAnywhere:
        // Every start position from 0 to Text.size() - Wanted.size() is tried. "xabc" with "ab"
        // tries 0, 1 and 2, and finds the match at 1.
        for (size_t From = 0; From + Wanted.size() <= Text.size(); ++From)
            if (At(From)) return true;
        return false;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

bool daLocateTextMatches(StringView Text, const String& Value, bool CaseSensitive,
                         TdaLocateMatchType MatchType) {
    // Folding is the reverse of CaseSensitive. No locate match type uses tmEnd.
    switch (MatchType) {
    case mtExactMatch:
        return daFoldedTextMatches(Text, Value, !CaseSensitive, tmWhole);
    case mtPartialMatchStart:
        return daFoldedTextMatches(Text, Value, !CaseSensitive, tmStart);
    case mtPartialMatchAny:
        return daFoldedTextMatches(Text, Value, !CaseSensitive, tmAnywhere);
    }
    return false;
}

bool daLocateFieldValue(bool FromFirst, TDataSet* DataSet, const String& FieldName, bool UseLocateMethod,
                        bool CaseSensitive, TdaLocateMatchType MatchType, const String& Value) {
    // Moves the dataset to browse mode before any moving or bookmarking.
    DataSet->CheckBrowseMode();
    TField* Field = DataSet->FindField(FieldName);
    if (!Field) {
        // This warning text is fixed, not taken from daGlobalIntl.
        MessageDlg(u"Field " + FieldName + u" not found.", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // The value is folded once here, so each record compare folds only that record's text.
    const String Wanted = CaseSensitive ? Value : FoldedText(Value);
    const bool Memo = IsMemo(Field);
    // The numeric compare needs an exact match, a non-empty value and a float, currency or BCD
    // field. An empty value is compared as text instead.
    const bool NumericExact = MatchType == mtExactMatch && !Wanted.empty() && IsFloatKind(Field->DataType());
    auto Matches = [&] {
        if (!Memo && NumericExact) return FloatMatches(Field, Value);
        // A memo holding rich text is matched on its plain text, not on its markup.
        if (Memo) return daLocateTextMatches(daFieldPlainText(Field), Wanted, CaseSensitive, MatchType);
        // A text field's text where it lies, rather than a copy for every record.
        if (StringView Text; Field->DisplayTextView(Text))
            return daLocateTextMatches(Text, Wanted, CaseSensitive, MatchType);
        // The text the user sees and types: a field's own OnGetText text is found.
        return daLocateTextMatches(Field->Text(), Wanted, CaseSensitive, MatchType);
    };

    // A key answer of 1 or 0 is final. Only -1 goes on to the First/Locate/NextWhere path below.
    if (MatchType == mtExactMatch && !Memo)
        if (const int Key = KeySearch(FromFirst, DataSet, Field, CaseSensitive, Value, Wanted); Key >= 0)
            return Key == 1;

    // The starting record, to return to when nothing is found.
    const TBookmark Here = DataSet->GetBookmark();
    bool Found = false;
    {
        // Screen may be null, in which case the cursor is neither read nor set.
        const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
        if (Screen) Screen->SetCursor(crHourGlass);
        DataSet->DisableControls();
        // The guard turns controls back on and restores the cursor on every exit from this block,
        // including when a dataset call throws.
        auto Restore = TScopeExit([&] {
            DataSet->EnableControls();
            if (Screen) Screen->SetCursor(OldCursor);
        });
        // From the first record, that record is tested on its own. An empty dataset is Eof at once
        // and finds nothing here.
        if (FromFirst) {
            DataSet->First();
            Found = !DataSet->Eof() && Matches();
        }
        if (!Found) {
            // Locate has no option for matching anywhere and cannot see memo plain text, numeric
            // equality, or calculated and lookup fields. It is used only from the first record,
            // and only when asked for directly or by the global ADO setting on an ADO dataset.
            const bool ByLocate =
                FromFirst && MatchType != mtPartialMatchAny && !Memo && !NumericExact &&
                !daIsCalcOrLookupField(Field) &&
                (UseLocateMethod || (daGlobalIntl && daGlobalIntl->ADO()->UseLocateWhenFindingValue &&
                                     daIsKindOf(DataSet, u"TCustomADODataSet")));
            if (ByLocate) {
                TLocateOptions Opts = 0;
                if (MatchType == mtPartialMatchStart) Opts |= loPartialKey;
                if (!CaseSensitive) Opts |= loCaseInsensitive;
                // Locate gets the raw Value. Case is handled by loCaseInsensitive and a prefix
                // match by loPartialKey.
                Found = DataSet->Locate(FieldName, Value, Opts);
            } else {
                // Otherwise the Matches predicate is applied by NextWhere.
                Found = DataSet->NextWhere(Field, Matches);
            }
        }
        // The found record stands in the middle of the rows that a grid shows, with what lies
        // round it in view.
        if (Found) DataSet->Resync(true);
        // The dataset goes back only to a bookmark that is still valid. Otherwise it stays where
        // the search left it.
        if (!Found && !Here.IsEmpty() && DataSet->BookmarkValid(Here)) DataSet->GotoBookmark(Here);
    }
    return Found;
}

String daLocateFieldOfLabel(TDataSet* DataSet, const String& Label) {
    TField* Derived = nullptr;
    for (int I = 0; I < DataSet->FieldCount(); ++I) {
        TField* F = DataSet->Fields()[I];
        // The label is compared exactly, with case, against the shown form of each DisplayLabel.
        if (daShownLabel(F->DisplayLabel()) != Label) continue;
        // A data field with the label wins at once. Of the calculated and lookup fields, only the
        // first one is kept, as a fallback.
        if (!daIsCalcOrLookupField(F)) return F->FieldName();
        if (!Derived) Derived = F;
    }
    return Derived ? Derived->FieldName() : String();
}

// ---- The form -----------------------------------------------------------------------------------

TdaLocateDlg::TdaLocateDlg(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daLocateDlg");
        SetCaption(u"Locate Value");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(212);
        SetClientHeight(238);
        Font()->SetName(u"MS Sans Serif");
        Font()->SetHeight(-11);
        Font()->SetStyle(TFontStyles{fsBold});
        auto Group = [&](const char16_t* Name, const char16_t* Caption, int Top, int Height) {
            auto* G = new TGroupBox(this);
            G->SetName(Name);
            G->SetParent(this);
            G->SetCaption(Caption);
            G->SetBounds(6, Top, 200, Height);
            return G;
        };
        // The group boxes are stacked at tops 4, 56 and 164, with the buttons at top 212 below
        // them.
        FieldValueGroup = Group(u"FieldValueGroup", u"Field &Value", 4, 48);
        SearchValue = new TEdit(this);
        SearchValue->SetName(u"SearchValue");
        SearchValue->SetParent(FieldValueGroup);
        SearchValue->SetBounds(9, 18, 182, 21);
        SearchValue->SetText(String());
        SearchTypeGroup = Group(u"SearchTypeGroup", u"&Search Type", 56, 104);
        CaseSensitiveCheckBox = new TCheckBox(this);
        CaseSensitiveCheckBox->SetName(u"CaseSensitiveCheckBox");
        CaseSensitiveCheckBox->SetParent(SearchTypeGroup);
        CaseSensitiveCheckBox->SetCaption(u"&Case-sensitive");
        CaseSensitiveCheckBox->SetBounds(9, 16, 180, 17);
        Panel1 = new TPanel(this);
        Panel1->SetName(u"Panel1");
        Panel1->SetParent(SearchTypeGroup);
        Panel1->SetCaption(String());
        Panel1->SetBevelOuter(bvLowered);
        Panel1->SetBounds(9, 38, 182, 2);
        auto Radio = [&](const char16_t* Name, const char16_t* Caption, int Top) {
            auto* R = new TRadioButton(this);
            R->SetName(Name);
            R->SetParent(SearchTypeGroup);
            R->SetCaption(Caption);
            R->SetBounds(9, Top, 186, 17);
            return R;
        };
        ExactMatchBtn = Radio(u"ExactMatchBtn", u"&Exact Match", 44);
        PartialMatchStartBtn = Radio(u"PartialMatchStartBtn", u"&Partial Match at Beginning", 62);
        PartialMatchAnyBtn = Radio(u"PartialMatchAnyBtn", u"Partial Match &Anywhere", 80);
        // Starting at the beginning is the form's default, the same as the component's MatchType
        // default.
        PartialMatchStartBtn->SetChecked(true);
        FieldsGroup = Group(u"FieldsGroup", u"&Fields", 164, 44);
        FieldNameComboBox = new TComboBox(this);
        FieldNameComboBox->SetName(u"FieldNameComboBox");
        FieldNameComboBox->SetParent(FieldsGroup);
        // A drop-down list accepts only its own items, so Text is either a label from the list or
        // empty.
        FieldNameComboBox->SetStyle(csDropDownList);
        // Sorted by default; Execute sets this again from SortFields.
        FieldNameComboBox->SetSorted(true);
        FieldNameComboBox->SetBounds(9, 15, 182, 21);
        auto Button = [&](const char16_t* Name, const char16_t* Caption, int Left) {
            auto* B = new TButton(this);
            B->SetName(Name);
            B->SetParent(this);
            B->SetCaption(Caption);
            B->SetBounds(Left, 212, 60, 23);
            return B;
        };
        FirstButton = Button(u"FirstButton", u"Fi&rst", 6);
        NextButton = Button(u"NextButton", u"&Next", 70);
        NextButton->SetDefault(true);
        CancelBtn = daCreateDialogButton(this, 2);
        CancelBtn->SetTabOrder(5);
        // The button is sized 72x27 at 96 pixels per inch and scaled from there: at 144 it becomes
        // 108x40.
        CancelBtn->SetBounds(0, NextButton->Top(), 72 * LengthsPixelsPerInch() / 96,
                             27 * LengthsPixelsPerInch() / 96);
        // Bottom-aligned with NextButton, even though the two buttons differ in height.
        CancelBtn->SetTop(NextButton->Top() + NextButton->Height() - CancelBtn->Height());
        // The right edge sits one pixel inside the right edge of FieldsGroup.
        CancelBtn->SetLeft(FieldsGroup->Left() + FieldsGroup->Width() - CancelBtn->Width() - 1);
        CancelBtn->SetVisible(true);
        CancelBtn->SetModalResult(mrCancel);
        CancelBtn->SetCancel(true);

        OnShow = [this](TObject* S) { FormShow(S); };
        FirstButton->OnClick = [this](TObject* S) { FirstButtonClick(S); };
        NextButton->OnClick = [this](TObject* S) { NextButtonClick(S); };
        FieldNameComboBox->OnChange = [this](TObject* S) { FieldNameComboBoxChange(S); };
        FieldNameComboBox->OnEnter = [this](TObject*) {
            // While the field list has focus, Enter must not fire Next. Whether Next was the
            // default is saved, because DefaultButton may have made First the default instead.
            FNextWasDefault = NextButton->Default();
            NextButton->SetDefault(false);
        };
        FieldNameComboBox->OnExit = [this](TObject*) {
            // Next becomes the default again only if it was the default on entry.
            if (FNextWasDefault) NextButton->SetDefault(true);
        };
        // Enter in the dropped-down list takes the field and goes on to the value, also when the
        // field stays the same.
        FieldNameComboBox->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            // Only Enter pressed while the list is dropped down sets the flag that OnCloseUp acts
            // on.
            if (Key == VK_RETURN && FieldNameComboBox->DroppedDown()) FEnterInList = true;
        };
        FieldNameComboBox->OnCloseUp = [this](TObject*) {
            if (!FEnterInList) return;
            // The flag is cleared before the focus moves, so a later close-up with the mouse
            // leaves the focus where it is.
            FEnterInList = false;
            if (SearchValue->CanFocus()) SearchValue->SetFocus();
        };
    });
}

TdaLocateMatchType TdaLocateDlg::MatchType() const {
    if (ExactMatchBtn->Checked()) return mtExactMatch;
    if (PartialMatchAnyBtn->Checked()) return mtPartialMatchAny;
    // Partial match at the beginning is the fallback when neither of the other two buttons is
    // checked.
    return mtPartialMatchStart;
}

String TdaLocateDlg::SelectedFieldName() const {
    // Maps the chosen label back to a field name. It is empty without a dataset or without a
    // choice.
    return DataSet ? daLocateFieldOfLabel(DataSet, FieldNameComboBox->Text()) : String();
}

bool TdaLocateDlg::FindMatch(bool FromBeginning) {
    const String Name = SelectedFieldName();
    // No dataset or no chosen field gives false, which the buttons report as no match.
    if (!DataSet || Name.empty()) return false;
    // Without a component, the Locate method is not forced.
    return daLocateFieldValue(FromBeginning, DataSet, Name, DlgComponent && DlgComponent->UseLocateMethod,
                              CaseSensitiveCheckBox->Checked(), MatchType(), SearchValue->Text());
}

void TdaLocateDlg::FormShow(TObject*) {
    // All captions and hints come from daGlobalIntl, which is used here without a null check.
    TdaLocateDialogIntl* T = daGlobalIntl->LocateDialog();
    FieldValueGroup->SetCaption(T->FieldValueLabel);
    SearchTypeGroup->SetCaption(T->SearchTypeLabel);
    CaseSensitiveCheckBox->SetCaption(T->CaseSensitiveLabel);
    ExactMatchBtn->SetCaption(T->MatchExactLabel);
    PartialMatchStartBtn->SetCaption(T->MatchStartLabel);
    PartialMatchAnyBtn->SetCaption(T->MatchAnyLabel);
    FieldsGroup->SetCaption(T->FieldsLabel);
    FirstButton->SetCaption(T->BtnFirst);
    NextButton->SetCaption(T->BtnNext);
    SearchValue->SetHint(T->FieldValueHint);
    CaseSensitiveCheckBox->SetHint(T->CaseSensitiveHint);
    ExactMatchBtn->SetHint(T->MatchExactHint);
    PartialMatchStartBtn->SetHint(T->MatchStartHint);
    PartialMatchAnyBtn->SetHint(T->MatchAnyHint);
    FirstButton->SetHint(T->BtnFirstHint);
    NextButton->SetHint(T->BtnNextHint);
    FieldNameComboBox->SetHint(T->FieldNameHint);
    Font()->SetStyle(daGlobalIntl->DialogFontStyle);
    // Without a component the form closes on a match, the same as the default Options.
    const bool CloseOnMatch = !DlgComponent || DlgComponent->Options.Contains(ldoCloseOnMatch);
    // "Cancel" when a match closes the form. "Close" when the form stays open between searches.
    CancelBtn->SetCaption(CloseOnMatch ? T->BtnCancel : T->BtnClose);
    // The cancel picture does not go with "Close".
    if (auto* B = dynamic_cast<TBitBtn*>(CancelBtn); B && !CloseOnMatch) {
        TBitmap None;
        // Assigning an empty bitmap removes the button's picture.
        B->SetGlyph(&None);
    }
    if (DlgComponent && DlgComponent->Options.Contains(ldoCaseSensitiveBelow)) {
        // Places of the design, scaled as the form was.
        const auto S = [this](int Designed) { return MulDiv(Designed, PixelsPerInch(), 96); };
        ExactMatchBtn->SetTop(S(16));
        PartialMatchStartBtn->SetTop(S(34));
        PartialMatchAnyBtn->SetTop(S(52));
        Panel1->SetTop(S(72));
        CaseSensitiveCheckBox->SetTop(S(75));
    }
    if (DlgComponent) {
        // Form is set before OnInitDialog runs, so the handler can reach it. Execute clears it
        // again when the dialog ends.
        DlgComponent->Form = this;
        DlgComponent->DoInitDialog();
    }
}

void TdaLocateDlg::FirstButtonClick(TObject*) {
    // No match shows a message and keeps the form open. A match closes it with mrOk only when
    // ldoCloseOnMatch is set or there is no component.
    if (!FindMatch(true)) {
        MessageDlg(daGlobalIntl->UserMessages()->LocateNoMatches, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    if (!DlgComponent || DlgComponent->Options.Contains(ldoCloseOnMatch)) SetModalResult(mrOk);
}

void TdaLocateDlg::NextButtonClick(TObject*) {
    // The same as First, but searching on from the record after the current one, with the "no more
    // matches" message.
    if (!FindMatch(false)) {
        MessageDlg(daGlobalIntl->UserMessages()->LocateNoMoreMatches, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    if (!DlgComponent || DlgComponent->Options.Contains(ldoCloseOnMatch)) SetModalResult(mrOk);
}

void TdaLocateDlg::FieldNameComboBoxChange(TObject*) {
    if (!DlgComponent || !DlgComponent->Options.Contains(ldoPreserveSearchText))
        SearchValue->SetText(String());
    // While the list is dropped down, the focus is left alone; OnCloseUp moves it after Enter.
    if (!FieldNameComboBox->DroppedDown() && SearchValue->CanFocus()) SearchValue->SetFocus();
    if (DlgComponent && DlgComponent->OnSelectField)
        DlgComponent->OnSelectField(this, FieldNameComboBox->Text());
}

// ---- The component ------------------------------------------------------------------------------

TdaLocateDialog::TdaLocateDialog(TComponent* AOwner) : TdaCustomDialog(AOwner), FDataLink(new TDataLink) {}

TdaLocateDialog::~TdaLocateDialog() = default;

void TdaLocateDialog::SetDataSource(TDataSource* Value) {
    // The free notification moves from the old source to the new one, so Notification can drop a
    // source that is freed.
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaLocateDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomDialog::Notification(AComponent, Operation);
    // Clears the link when its data source is destroyed, so DataSource() never returns a freed
    // source.
    if (Operation == opRemove && AComponent == DataSource()) FDataLink->SetDataSource(nullptr);
}

TDataSet* TdaLocateDialog::GetPrimaryDataSet() {
    return DataSource() ? DataSource()->DataSet() : nullptr;
}

void TdaLocateDialog::DoInitDialog() {
    if (OnInitDialog) OnInitDialog(Form);
}

bool TdaLocateDialog::Execute() {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS || !DS->Active()) {
        MessageDlg(u"DataSource does not reference an active DataSet", mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // Although Application is the owner, the unique_ptr deletes the form when Execute returns.
    std::unique_ptr<TdaLocateDlg> Dlg(new TdaLocateDlg(Application));
    Dlg->DataSet = DS;
    Dlg->DlgComponent = this;
    // Form is cleared on every return from Execute, so it never points at the deleted form.
    auto Forget = TScopeExit([&] { Form = nullptr; });
    // Unsorted when sorting by field number, so the list keeps the dataset's field order.
    Dlg->FieldNameComboBox->SetSorted(SortFields != fsSortByFieldNo);
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TField* F = DS->Fields()[I];
        const TFieldType T = F->DataType();
        // Blob, graphic and byte fields are left out of the list.
        if (T == ftBlob || T == ftGraphic || T == ftBytes || T == ftVarBytes) continue;
        if (FieldSelection == fsVisibleFields && !F->Visible()) continue;
        // The label is added in the same shown form that daLocateFieldOfLabel compares against.
        Dlg->FieldNameComboBox->Items()->Add(daShownLabel(F->DisplayLabel()));
    }
    Dlg->NextButton->SetDefault(DefaultButton == dbFindNext);
    Dlg->FirstButton->SetDefault(DefaultButton == dbFindFirst);
    if (TField* F = FSearchField.empty() ? nullptr : DS->FindField(FSearchField)) {
        Dlg->SearchValue->SetText(FFieldValue);
        Dlg->FieldNameComboBox->SetItemIndex(
            Dlg->FieldNameComboBox->Items()->IndexOf(daShownLabel(F->DisplayLabel())));
    }
    Dlg->CaseSensitiveCheckBox->SetChecked(CaseSensitive);
    Dlg->ExactMatchBtn->SetChecked(MatchType == mtExactMatch);
    Dlg->PartialMatchStartBtn->SetChecked(MatchType == mtPartialMatchStart);
    Dlg->PartialMatchAnyBtn->SetChecked(MatchType == mtPartialMatchAny);
    Dlg->SetCaption(FCaption);
    const bool Ok = Dlg->ShowModal() == mrOk;
    // The form's choices are copied back whether the dialog ended with OK or with Cancel. A later
    // FindFirst or FindNext reuses them.
    MatchType = Dlg->MatchType();
    CaseSensitive = Dlg->CaseSensitiveCheckBox->Checked();
    FFieldValue = Dlg->SearchValue->Text();
    // This may be empty when no field was chosen. FindFirst and FindNext then pass an empty field
    // name on to the engine.
    FSearchField = Dlg->SelectedFieldName();
    return Ok;
}

bool TdaLocateDialog::FindFirst() {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS || !DS->Active()) {
        MessageDlg(u"DataSource does not refer to an active table!", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // With no value to search for, the dialog opens instead, with First as its default button.
    if (FFieldValue.empty()) {
        DefaultButton = dbFindFirst;
        return Execute();
    }
    const bool Found =
        daLocateFieldValue(true, DS, FSearchField, UseLocateMethod, CaseSensitive, MatchType, FFieldValue);
    if (!Found && ShowMessages)
        MessageDlg(daGlobalIntl->UserMessages()->LocateNoMoreMatches, mtInformation, TMsgDlgButtons{mbOK}, 0);
    return Found;
}

bool TdaLocateDialog::FindNext() {
    TDataSet* DS = GetPrimaryDataSet();
    if (!DS || !DS->Active()) {
        MessageDlg(u"DataSource does not refer to an active table!", mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    // With no value, the dialog opens with Next as its default button.
    if (FFieldValue.empty()) {
        DefaultButton = dbFindNext;
        return Execute();
    }
    const bool Found =
        daLocateFieldValue(false, DS, FSearchField, UseLocateMethod, CaseSensitive, MatchType, FFieldValue);
    if (!Found && ShowMessages)
        MessageDlg(daGlobalIntl->UserMessages()->LocateNoMoreMatches, mtInformation, TMsgDlgButtons{mbOK}, 0);
    return Found;
}

void TdaLocateDialog::Published(TPublisher<TdaLocateDialog>& P) {
    using T = TdaLocateDialog;
    // Each Default here matches the initializer of the same member, so only changed values are
    // stored.
    P.Property(u"Caption", &T::Caption, &T::SetCaption).Default(String(u"Locate Field Value"));
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"SearchField", &T::SearchField, &T::SetSearchField);
    P.Property(u"MatchType", &T::MatchType).Default(mtPartialMatchStart);
    P.Property(u"CaseSensitive", &T::CaseSensitive).Default(false);
    P.Property(u"SortFields", &T::SortFields).Default(fsSortByFieldName);
    P.Property(u"DefaultButton", &T::DefaultButton).Default(dbFindNext);
    P.Property(u"FieldSelection", &T::FieldSelection).Default(fsAllFields);
    P.Property(u"ShowMessages", &T::ShowMessages).Default(true);
    P.Property(u"UseLocateMethod", &T::UseLocateMethod).Default(false);
    P.Property(u"Options", &T::Options).Default(TdaLocateDlgOptions{ldoCloseOnMatch});
    P.Property(u"OnInitDialog", &T::OnInitDialog);
    P.Property(u"OnSelectField", &T::OnSelectField);
}
