// The paragraph and tab dialogs of the rich text control.
#include "dataaware/richtext/daRichParaDlg.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/base/Strings.h"
#include "platform/gui/Placing.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The text without the unit marks typed or shown after the number.
String StripUnits(const String& Text) {
    String S = Text;
    // Strips trailing characters from the set apostrophe, space, c, m, C, M. "2.5 cm" becomes
    // "2.5", but "cm2" is left whole because only the end is trimmed.
    while (!S.empty() && String(u"' cmCM").find(S.back()) != String::npos)
        S.pop_back();
    return S;
}

bool IsNumber(const String& Text, double& Value) {
    return TryStrToFloat(StripUnits(Text), Value);
}

// Empty text counts as a position (zero).
bool ValidPosition(const TdaCustomRichEdit* R, const String& Text) {
    // Blank text, or text that is only unit marks, passes, because the caller converts it as zero.
    if (StripUnits(Text).empty()) return true;
    double V;
    if (!IsNumber(Text, V)) return false;
    // Converted from the unstripped text, so the unit mark still counts. The result must lie
    // within ±daRichMaxPosition twips.
    const int Twips = R->UnitStrToTwips(Text);
    return Twips >= -daRichMaxPosition && Twips <= daRichMaxPosition;
}

TLabel* MakeLabel(TWinControl* Parent, TComponent* Owner, const char16_t* Name, int L, int Tp,
                  TWinControl* Focus) {
    auto* Lb = MakeControl<TLabel>(Owner, Parent, Name, L, Tp, 60, 13);
    // No caption is set here: daRichParagraphDialogExecute fills the captions from the
    // translations. AutoSize fits each label to its text.
    Lb->SetAutoSize(true);
    Lb->SetFocusControl(Focus);
    return Lb;
}

void FocusBack(TWinControl* Control) {
    // A control that cannot take focus yet is made the form's active control, so it receives focus
    // when the form can give it.
    if (Control->CanFocus())
        Control->SetFocus();
    else if (TCustomForm* F = GetParentForm(Control))
        F->SetActiveControl(Control);
}

String OrDefault(const String& Text, const char16_t* Default) {
    // An empty translation falls back to the built-in English text.
    return Text.empty() ? String(Default) : Text;
}

} // namespace

// ---- Paragraph dialog -------------------------------------------------------------------------

TdaRichParagraphDialog::TdaRichParagraphDialog(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daRichParagraphDialog");
        SetCaption(u"Paragraph");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        Font()->SetName(u"Tahoma");
        Font()->SetHeight(-11);
        SetClientWidth(331);
        SetClientHeight(229);

        GroupBox1 = MakeControl<TGroupBox>(this, this, u"GroupBox1", 8, 6, 154, 108);
        GroupBox1->SetCaption(u"Indentation");
        LeftEdit = MakeControl<TEdit>(this, GroupBox1, u"LeftEdit", 80, 20, 64, 21);
        RightEdit = MakeControl<TEdit>(this, GroupBox1, u"RightEdit", 80, 48, 64, 21);
        FirstLineEdit = MakeControl<TEdit>(this, GroupBox1, u"FirstLineEdit", 80, 76, 64, 21);
        Label1 = MakeLabel(GroupBox1, this, u"Label1", 10, 24, LeftEdit);
        Label2 = MakeLabel(GroupBox1, this, u"Label2", 10, 52, RightEdit);
        Label3 = MakeLabel(GroupBox1, this, u"Label3", 10, 80, FirstLineEdit);

        AlignmentCombo = MakeControl<TdaDBComboBox>(this, this, u"AlignmentCombo", 80, 126, 82, 21);
        AlignmentCombo->SetStyle(csDropDownList);
        Label4 = MakeLabel(this, this, u"Label4", 18, 130, AlignmentCombo);
        Bevel2 = MakeControl<TBevel>(this, this, u"Bevel2", 8, 160, 154, 2);
        Bevel2->SetShape(bsTopLine);

        SpacingGroup = MakeControl<TGroupBox>(this, this, u"SpacingGroup", 170, 6, 153, 156);
        SpacingGroup->SetCaption(u"Spacing");
        BeforeParagraphEdit = MakeControl<TEdit>(this, SpacingGroup, u"BeforeParagraphEdit", 80, 20, 64, 21);
        AfterParagraphEdit = MakeControl<TEdit>(this, SpacingGroup, u"AfterParagraphEdit", 80, 48, 64, 21);
        LineSpacingComboBox =
            MakeControl<TComboBox>(this, SpacingGroup, u"LineSpacingComboBox", 10, 96, 80, 21);
        LineSpacingComboBox->SetStyle(csDropDownList);
        WithinParagraphEdit = MakeControl<TEdit>(this, SpacingGroup, u"WithinParagraphEdit", 96, 96, 48, 21);
        BeforeParagraphLabel =
            MakeLabel(SpacingGroup, this, u"BeforeParagraphLabel", 10, 24, BeforeParagraphEdit);
        AfterParagraphLabel =
            MakeLabel(SpacingGroup, this, u"AfterParagraphLabel", 10, 52, AfterParagraphEdit);
        WithinParagraphLabel =
            MakeLabel(SpacingGroup, this, u"WithinParagraphLabel", 10, 78, LineSpacingComboBox);
        WithinParagraphAt = MakeLabel(SpacingGroup, this, u"WithinParagraphAt", 96, 78, WithinParagraphEdit);

        Bevel1 = MakeControl<TBevel>(this, this, u"Bevel1", 8, 180, 315, 2);
        Bevel1->SetShape(bsTopLine);
        daCreateOKCancelButtons(this, 190, OKBtn, CancelBtn);

        int Order = 0;
        // Only the top-level controls get tab positions; controls inside each group box keep the
        // order they were created in.
        for (TWinControl* C :
             std::initializer_list<TWinControl*>{GroupBox1, AlignmentCombo, SpacingGroup, OKBtn, CancelBtn})
            C->SetTabOrder(Order++);

        OKBtn->OnClick = [this](TObject* S) { OKClick(S); };
        LineSpacingComboBox->OnClick = [this](TObject* S) { LineSpacingComboBoxClick(S); };
        LineSpacingComboBox->OnChange = [this](TObject* S) { LineSpacingComboBoxChange(S); };
        WithinParagraphEdit->OnKeyPress = [this](TObject* S, Char& K) { WithinParagraphEditKeyPress(S, K); };
        // A value that comes by another road than typing (a paste, the edit's menu) makes the rule
        // a multiple as typing does, or the rule would go on ignoring it.
        WithinParagraphEdit->OnChange = [this](TObject*) {
            // Rule indexes 0 to 2 take no value. Clearing the text in LineSpacingComboBoxClick
            // leaves the rule alone, and rules 3 and 4 fill the text without being switched
            // because their index is above 2.
            if (!WithinParagraphEdit->Text().empty() && LineSpacingComboBox->ItemIndex() <= 2)
                LineSpacingComboBox->SetItemIndex(5);
        };
    });
}

void TdaRichParagraphDialog::OKClick(TObject*) {
    // Checked in this order, and the first invalid edit gets focus. Empty fields pass because
    // ValidPosition accepts blank text.
    std::vector<TEdit*> Checked{LeftEdit, FirstLineEdit, RightEdit, BeforeParagraphEdit, AfterParagraphEdit};
    // The line-spacing value is checked only when present. For the multiple rule a number such as
    // "1.5" is also checked as a position.
    if (!WithinParagraphEdit->Text().empty()) Checked.push_back(WithinParagraphEdit);
    for (TEdit* E : Checked)
        if (!ValidPosition(RichEdit, E->Text())) {
            // mrNone cancels the OK button's result and keeps the dialog open, so the user can
            // correct the field.
            SetModalResult(mrNone);
            FocusBack(E);
            return;
        }
}

void TdaRichParagraphDialog::LineSpacingComboBoxClick(TObject*) {
    // Any click on the rule list empties the value first. The change handler that follows refills
    // it for rules 3 to 5.
    WithinParagraphEdit->SetText(String());
}

void TdaRichParagraphDialog::LineSpacingComboBoxChange(TObject*) {
    const int Rule = LineSpacingComboBox->ItemIndex();
    if (Rule >= 0 && Rule <= 2) {
        WithinParagraphEdit->SetText(String());
    } else if (Rule == 3 || Rule == 4) {
        // A sixth of an inch, the height of a usual line.
        double V = 1.0 / 6;
        // For rules 3 and 4 the value starts at a sixth of an inch. 0.1666 truncates to 0.16, and
        // in centimetres 0.1666 × 2.537 = 0.4228 truncates to 0.42.
        if (RichEdit->MeasurementUnits() == muCentimeters) V *= 2.537;
        WithinParagraphEdit->SetText(RichEdit->FormatUnitStr(std::trunc(V * 100) / 100));
    } else if (Rule == 5) {
        // The multiple rule starts at a factor of 1.
        WithinParagraphEdit->SetText(u"1");
    }
}

void TdaRichParagraphDialog::WithinParagraphEditKeyPress(TObject*, Char&) {
    // Any key typed into the value while a fixed rule is chosen switches the rule to multiple, so
    // the typed value is used.
    if (LineSpacingComboBox->ItemIndex() <= 2) LineSpacingComboBox->SetItemIndex(5);
}

bool daRichParagraphDialogExecute(TdaCustomRichEdit* R) {
    const TdaRichEditParagraphDlg* T = daGlobalIntl->RichEdit()->ParagraphDialog();
    // The form is owned by Application but deleted by the unique_ptr when this function returns.
    std::unique_ptr<TdaRichParagraphDialog> D(new TdaRichParagraphDialog(Application));
    D->RichEdit = R;
    D->SetHelpContext(T->HelpContext);
    D->SetCaption(T->ParagraphDlgCaption);
    D->GroupBox1->SetCaption(T->IndentationGroupBoxCaption);
    D->Label1->SetCaption(T->LeftEditCaption);
    D->Label2->SetCaption(T->RightEditCaption);
    D->Label3->SetCaption(T->FirstLineEditCaption);
    D->Label4->SetCaption(T->AlignmentCaption);
    D->SpacingGroup->SetCaption(T->SpacingGroupCaption);
    D->BeforeParagraphLabel->SetCaption(T->BeforeParagraphCaption);
    D->AfterParagraphLabel->SetCaption(T->AfterParagraphCaption);
    D->WithinParagraphLabel->SetCaption(T->WithinParagraphCaption);
    D->WithinParagraphAt->SetCaption(T->WithinParagraphAtCaption);
    const TdaRichEditOptions Options = R->EditorOptions();
    // Hints are set only for the indentation edits and the alignment list, and only when the
    // control's options ask for hints.
    if (Options.Contains(reoShowHints)) {
        const std::pair<TControl*, String> Hints[] = {{D->LeftEdit, T->LeftEditHint},
                                                      {D->RightEdit, T->RightEditHint},
                                                      {D->FirstLineEdit, T->FirstLineEditHint},
                                                      {D->AlignmentCombo, T->AlignmentHint}};
        for (const auto& [C, H] : Hints) {
            C->SetHint(H);
            C->SetShowHint(true);
        }
    }
    TStrings* Align = D->AlignmentCombo->Items();
    Align->Add(T->AlignLeft);
    Align->Add(T->AlignCenter);
    Align->Add(T->AlignRight);
    // Justify is offered only with that option. This changes which alignment texts the list
    // accepts after the dialog closes.
    if (Options.Contains(reoShowJustifyButton)) Align->Add(T->AlignJustify);
    TStrings* Rules = D->LineSpacingComboBox->Items();
    Rules->Add(OrDefault(T->SpacingSingle, u"Single"));
    Rules->Add(OrDefault(T->Spacing1_5, u"1.5 Lines"));
    Rules->Add(OrDefault(T->SpacingDouble, u"Double"));
    Rules->Add(OrDefault(T->SpacingAtLeast, u"At least"));
    Rules->Add(OrDefault(T->SpacingExactly, u"Exactly"));
    Rules->Add(OrDefault(T->SpacingMultiple, u"Multiple"));

    int Offset, Right, Start;
    // Left is shown as Start + Offset and the first line as -Offset. With Start 720 and Offset
    // -360, both show 360 twips in the control's unit.
    R->GetParaIndent(Offset, Right, Start);
    D->LeftEdit->SetText(R->RoundedFormatUnitStr(0, R->TwipsToUnits(Start + Offset)));
    D->FirstLineEdit->SetText(R->RoundedFormatUnitStr(0, R->TwipsToUnits(-Offset)));
    D->RightEdit->SetText(R->RoundedFormatUnitStr(0, R->TwipsToUnits(Right)));
    const TRtfParaFormat F = R->Paragraph()->Format();
    // Spacing is read only for RichEditVersion above 1. For older versions the spacing controls
    // are disabled and show zero with the first rule.
    if (R->RichEditVersion() > 1) {
        D->BeforeParagraphEdit->SetText(R->RoundedFormatUnitStr(100, R->TwipsToUnits(F.SpaceBefore)));
        D->AfterParagraphEdit->SetText(R->RoundedFormatUnitStr(100, R->TwipsToUnits(F.SpaceAfter)));
        // Clamped so an out-of-range rule from the paragraph still selects a valid item.
        const int Rule = std::clamp(static_cast<int>(F.LineSpacingRule), 0, 5);
        D->LineSpacingComboBox->SetItemIndex(Rule);
        if (Rule == 5)
            D->WithinParagraphEdit->SetText(FloatToStr(F.LineSpacing / 20.0));
        else if (Rule >= 3)
            D->WithinParagraphEdit->SetText(R->RoundedFormatUnitStr(100, R->TwipsToUnits(F.LineSpacing)));
    } else {
        for (TWinControl* C :
             std::initializer_list<TWinControl*>{D->BeforeParagraphEdit, D->AfterParagraphEdit,
                                                 D->WithinParagraphEdit, D->LineSpacingComboBox})
            C->SetEnabled(false);
        D->BeforeParagraphEdit->SetText(u"0");
        D->AfterParagraphEdit->SetText(u"0");
        D->LineSpacingComboBox->SetItemIndex(0);
    }
    // Justify takes precedence over Alignment. Any alignment other than left or right shows as
    // centred.
    const String Current = F.Justify                       ? T->AlignJustify
                           : F.Alignment == taLeftJustify  ? T->AlignLeft
                           : F.Alignment == taRightJustify ? T->AlignRight
                                                           : T->AlignCenter;
    D->AlignmentCombo->SetText(Current);

    if (D->ShowModal() != mrOk) return false;

    const int LeftTw = R->UnitStrToTwips(D->LeftEdit->Text());
    const int FirstTw = R->UnitStrToTwips(D->FirstLineEdit->Text());
    // The inverse of the mapping above: Left 360 and First 360 give Offset -360 and Start 720
    // again. Offset is capped at the left indent, so Left 0 and First -360 give Offset 0 and Start
    // -360.
    const int NewOffset = std::min(-FirstTw, LeftTw);
    const int NewStart = FirstTw + LeftTw;
    // With no rule selected, rule 0 is sent.
    const int Rule = std::max(0, D->LineSpacingComboBox->ItemIndex());
    const String Value = D->WithinParagraphEdit->Text();
    int Spacing = 0;
    if (Rule == 5) {
        double V;
        // "1.5" becomes 30 twentieths. Text that is not a number becomes 20, a factor of 1.
        Spacing = IsNumber(Value, V) ? static_cast<int>(std::trunc(V * 20)) : 20;
    } else if (!Value.empty()) {
        // For the other rules an empty value sends 0, and any other text is converted to twips.
        Spacing = R->UnitStrToTwips(Value);
    }
    // A justified paragraph keeps its alignment when the list does not offer it.
    String Alignment = D->AlignmentCombo->Text();
    // When the shown text is not one of the list's items, the alignment read from the paragraph is
    // sent back instead.
    if (Align->IndexOf(Alignment) < 0) Alignment = Current;
    // All seven parts are set together, including the spacing fields that were disabled for older
    // versions.
    R->SetParaFormat({rpoAlignment, rpoLeftIndent, rpoRightIndent, rpoFirstLineIndent, rpoSpaceBefore,
                      rpoSpaceAfter, rpoLineSpacing},
                     Alignment, false, NewOffset, R->UnitStrToTwips(D->RightEdit->Text()), NewStart, 0,
                     nullptr, R->UnitStrToTwips(D->BeforeParagraphEdit->Text()),
                     R->UnitStrToTwips(D->AfterParagraphEdit->Text()), Spacing, Rule);
    return true;
}

// ---- Tab dialog -------------------------------------------------------------------------------

TdaRichTabDialog::TdaRichTabDialog(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([&] {
        SetName(u"daRichTabDialog");
        SetCaption(u"Tabs");
        SetBorderStyle(Forms::bsDialog);
        SetPosition(poScreenCenter);
        Font()->SetName(u"Tahoma");
        Font()->SetHeight(-11);
        SetClientWidth(257);
        SetClientHeight(192);

        GroupBox1 = MakeControl<TGroupBox>(this, this, u"GroupBox1", 8, 6, 150, 178);
        GroupBox1->SetCaption(u"&Tab Stop Position");
        Edit1 = MakeControl<TEdit>(this, GroupBox1, u"Edit1", 10, 20, 130, 21);
        ListBox1 = MakeControl<TListBox>(this, GroupBox1, u"ListBox1", 10, 48, 130, 120);
        ListBox1->SetMultiSelect(true);

        OKButton = daCreateDialogButton(this, 1);
        OKButton->SetName(u"OKButton");
        OKButton->SetModalResult(mrOk);
        OKButton->SetDefault(true);
        Button3 = daCreateDialogButton(this, 2);
        Button3->SetName(u"Button3");
        Button3->SetModalResult(mrCancel);
        Button3->SetCancel(true);
        Button1 = MakeControl<TButton>(this, this, u"Button1", 0, 0, 81, 25);
        Button1->SetCaption(u"&Set");
        Button2 = MakeControl<TButton>(this, this, u"Button2", 0, 0, 81, 25);
        Button2->SetCaption(u"Cl&ear");
        Button4 = MakeControl<TButton>(this, this, u"Button4", 0, 0, 81, 25);
        Button4->SetCaption(u"Clear A&ll");
        // The five buttons share one column filling the space right of the group box, and are
        // stacked top to bottom.
        const int Left = 166, Width = ClientWidth() - Left - 8;
        int Top = 12;
        for (TButton* B : {OKButton, Button3, Button1, Button2, Button4}) {
            B->SetBounds(Left, Top, Width, B->Height());
            B->SetVisible(true);
            // A larger gap after Cancel separates the two closing buttons from the three list
            // buttons.
            Top += B->Height() + (B == Button3 ? 22 : 6);
        }
        int Order = 0;
        for (TWinControl* C :
             std::initializer_list<TWinControl*>{GroupBox1, OKButton, Button3, Button1, Button2, Button4})
            C->SetTabOrder(Order++);

        Button1->OnClick = [this](TObject* S) { SetButtonClick(S); };
        Button2->OnClick = [this](TObject* S) { Button2Click(S); };
        Button4->OnClick = [this](TObject* S) { Button4Click(S); };
        OKButton->OnClick = [this](TObject* S) { OKButtonClick(S); };
        Edit1->OnEnter = [this](TObject* S) { Edit1Enter(S); };
        Edit1->OnExit = [this](TObject* S) { Edit1Exit(S); };
        Edit1->OnKeyPress = [this](TObject* S, Char& K) { Edit1KeyPress(S, K); };
    });
}

void TdaRichTabDialog::SetButtonClick(TObject*) {
    const String Text = Edit1->Text();
    double V;
    // Blank or non-numeric text adds nothing and leaves the edit as typed.
    if (Text.empty() || !IsNumber(Text, V)) return;
    const int Twips = richedit->UnitStrToTwips(Text);
    // Tab stops must lie from 0 to daRichMaxPosition twips. A negative or larger value is ignored
    // silently.
    if (Twips < 0 || Twips > daRichMaxPosition) return;
    // The list holds the stripped number re-formatted, so "2 cm" and "2" produce the same entry.
    const String Shown = richedit->FormatUnitStr(V);
    TStrings* Items = ListBox1->Items();
    // A duplicate is found by comparing the shown text, and it is not added again.
    if (Items->IndexOf(Shown) >= 0) return;
    int At = Items->Count();
    // The new entry goes before the first listed value that is larger, so the list stays
    // ascending: with "1" and "3" listed, 2 goes at index 1.
    for (int I = 0; I < Items->Count(); ++I) {
        double Listed;
        if (IsNumber(Items->Strings(I), Listed) && Listed > V) {
            At = I;
            break;
        }
    }
    Items->Insert(At, Shown);
    // The edit is emptied only after a successful add, which tells OKButtonClick nothing is
    // pending.
    Edit1->SetText(String());
}

void TdaRichTabDialog::Button2Click(TObject*) {
    // Removes every selected entry, since the list allows multi-select.
    ListBox1->DeleteSelected();
}

void TdaRichTabDialog::Button4Click(TObject*) {
    ListBox1->Items()->Clear();
}

void TdaRichTabDialog::Edit1Enter(TObject*) {
    // Enter in the edit sets the position instead of closing the dialog.
    OKButton->SetDefault(false);
}

void TdaRichTabDialog::Edit1Exit(TObject*) {
    // Leaving the edit gives Enter back to the OK button.
    OKButton->SetDefault(true);
}

void TdaRichTabDialog::Edit1KeyPress(TObject*, Char& Key) {
    if (Key != u'\r') return;
    // Setting Key to 0 keeps the Enter from going any further.
    Key = 0;
    // Enter with text adds the position. Enter in an empty edit closes the dialog through OK.
    if (!Edit1->Text().empty())
        SetButtonClick(Edit1);
    else
        OKButton->Click();
}

void TdaRichTabDialog::OKButtonClick(TObject*) {
    // An empty edit leaves nothing pending, so OK closes with the list as it stands.
    if (Edit1->Text().empty()) return;
    if (!ValidPosition(richedit, Edit1->Text())) {
        // A position that cannot be converted, or lies beyond ±daRichMaxPosition, keeps the dialog
        // open with focus on the edit.
        SetModalResult(mrNone);
        FocusBack(Edit1);
        return;
    }
    // Valid pending text is added to the list before the dialog closes.
    SetButtonClick(Edit1);
}

bool daRichTabDialogExecute(TdaCustomRichEdit* R) {
    const TdaRichEditTabDlg* T = daGlobalIntl->RichEdit()->TabDialog();
    std::unique_ptr<TdaRichTabDialog> D(new TdaRichTabDialog(Application));
    D->richedit = R;
    D->SetHelpContext(T->HelpContext);
    D->SetCaption(T->TabDlgCaption);
    D->GroupBox1->SetCaption(T->TabGroupBoxCaption);
    D->Button1->SetCaption(T->SetTabButtonCaption);
    D->Button2->SetCaption(T->ClearTabButtonCaption);
    D->Button4->SetCaption(T->ClearAllButtonCaption);
    if (R->EditorOptions().Contains(reoShowHints)) {
        const std::pair<TControl*, String> Hints[] = {{D->Edit1, T->TabPositionEditHint},
                                                      {D->ListBox1, T->ListBoxHint},
                                                      {D->Button1, T->SetButtonHint},
                                                      {D->Button2, T->ClearButtonHint},
                                                      {D->Button4, T->ClearAllButtonHint}};
        for (const auto& [C, H] : Hints) {
            C->SetHint(H);
            C->SetShowHint(true);
        }
    }
    // The paragraph's existing stops are listed in the control's unit, in the order the format
    // holds them.
    for (int Tab : R->Paragraph()->Format().Tabs)
        D->ListBox1->Items()->Add(R->FormatUnitStr(R->TwipsToUnits(Tab)));

    if (D->ShowModal() != mrOk) return false;

    std::vector<int> Tabs;
    TStrings* Items = D->ListBox1->Items();
    for (int I = 0; I < Items->Count(); ++I)
        Tabs.push_back(R->UnitStrToTwips(StripUnits(Items->Strings(I))));
    // Only the tabs part of the format is set. An empty list sends a count of 0, which clears all
    // stops.
    R->SetParaFormat({rpoTabs}, String(), false, 0, 0, 0, static_cast<int>(Tabs.size()), Tabs.data(), 0, 0, 0,
                     0);
    return true;
}
