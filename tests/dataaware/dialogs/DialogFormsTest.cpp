// The dialogs' forms driven by scripted answers: the navigator's Locate and Filter buttons on
// both datasets, the filter form's checks and summary, and the input prompts.
#include "DialogFixture.h"

#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daFilterForm.h"
#include "dataaware/dialogs/daInputDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "platform/gui/Grids.h"

namespace {

// What the user does in a shown form, as a scripted answer to its modal run.
// OK pressed: the form closes only when its close query allows it.
bool PressOK(TForm* Dlg) {
    // ModalResult is set before CloseQuery so the query sees an OK close. On refusal it goes back
    // to mrNone, or the modal run would still end as if OK had been accepted.
    Dlg->SetModalResult(mrOk);
    if (Dlg->CloseQuery()) return true;
    Dlg->SetModalResult(mrNone);
    return false;
}

// Writes a picture of the control as a PNG named Name into the test's temporary folder.
void Grab(TWinControl* C, const TTempFolder& Folder, const std::string& Name) {
    auto Picture = GrabControl(C);
    GrabToPng(Picture.get(), Folder, Name);
}

// IndexOf gives -1 for a label not in the list, so SetItemIndex with it clears the selection
// rather than picking another field.
int ListIndex(TListBox* L, const String& Label) {
    return L->Items()->IndexOf(Label);
}

// Runs each test once per dataset kind (memory copy, SQLite table, SQLite query), each with its
// own folder, form, rows and navigator.
class NavigatorDialogs : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    TTempFolder Folder;
    TForm Form{nullptr};
    std::unique_ptr<TPartsData> Data;
    TDataSource* Source = nullptr;
    TdaDBNavigator* Nav = nullptr;

    // The data and source come before the navigator so it binds to an open dataset. Show and
    // ProcessMessages make the windows exist before any button is clicked.
    void SetUp() override {
        Data = std::make_unique<TPartsData>(GetParam(), &Form, Folder);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Data->DS);
        Form.SetBounds(0, 0, 520, 80);
        Nav = new TdaDBNavigator(&Form);
        Nav->SetParent(&Form);
        Nav->SetBounds(8, 8, 1, 25);
        Nav->SetDataSource(Source);
        Nav->Buttons()->AddOrvelleDialogs();
        Form.Show();
        ProcessMessages();
    }
    // Returns the first navigator button with that style, or nullptr if none has it.
    TdaNavButton* Button(TdaNavButtonStyle Style) {
        for (int I = 0; I < Nav->Buttons()->Count(); ++I)
            if (Nav->Buttons()->Buttons(I)->Style() == Style) return Nav->Buttons()->Buttons(I);
        return nullptr;
    }
    // ID of the dataset's current record, used to see where Locate moved.
    int Id() { return Data->DS->FieldByName(u"ID")->AsInteger(); }
    std::string Kind() { return DlgKindName(GetParam()); }
};

} // namespace

// The three clicks each run one scripted form in order. NAME partial "äR" matches Ärger Motor (ID
// 1), then ärgerlich (ID 2), then nothing more.
TEST_P(NavigatorDialogs, LocateButtonFindsFirstAndNext) {
    TQuestionScript Script;
    Script
        .Answer(User<TdaLocateDlg>([&](TdaLocateDlg* Dlg) {
            EXPECT_EQ(U8(Dlg->Caption()), "Locate Field Value");
            EXPECT_EQ(U8(Dlg->CancelBtn->Caption()), "Cancel");
            TComboBox* Fields = Dlg->FieldNameComboBox;
            // ID, NAME, QTY, PRICE and MADE, listed by sorted label, so ID comes first.
            EXPECT_EQ(Fields->Items()->Count(), 5); // sorted labels
            EXPECT_EQ(U8(Fields->Items()->Strings(0)), "ID");
            Fields->SetItemIndex(Fields->Items()->IndexOf(u"NAME"));
            Dlg->SearchValue->SetText(u"äR");
            Dlg->PartialMatchAnyBtn->SetChecked(true);
            Grab(Dlg, Folder, "locate-dialog-" + Kind() + ".png");
            Dlg->FirstButton->Click(); // finds and closes
            EXPECT_EQ(Dlg->ModalResult(), mrOk);
        }))
        .Answer(User<TdaLocateDlg>([&](TdaLocateDlg* Dlg) {
            // The stored search shows again; Next goes on from the record found.
            EXPECT_EQ(U8(Dlg->SearchValue->Text()), "äR");
            EXPECT_EQ(U8(Dlg->FieldNameComboBox->Text()), "NAME");
            EXPECT_TRUE(Dlg->PartialMatchAnyBtn->Checked());
            Dlg->NextButton->Click();
            EXPECT_EQ(Dlg->ModalResult(), mrOk);
        }))
        .Answer(User<TdaLocateDlg>([&](TdaLocateDlg* Dlg) {
            Dlg->NextButton->Click(); // nothing more: the message, and the form stays
            EXPECT_EQ(Dlg->ModalResult(), mrNone);
            Dlg->CancelBtn->Click();
        }))
        .Answer(mrOk); // "No more matches found"
    // The record stays on 2 after the third click, because a failed Next and Cancel leave the
    // position alone.
    Button(nbsLocateDialog)->Click();
    EXPECT_EQ(Id(), 1);
    Button(nbsLocateDialog)->Click();
    EXPECT_EQ(Id(), 2);
    Button(nbsLocateDialog)->Click();
    EXPECT_EQ(Id(), 2);
    // Three locate forms plus the one message make four questions.
    ASSERT_EQ(Script.Asked().size(), 4u);
    EXPECT_EQ(U8(Script.Asked()[3].Text), "No more matches found");
    auto* Locate = dynamic_cast<TdaLocateDialog*>(Button(nbsLocateDialog)->Dialog());
    ASSERT_NE(Locate, nullptr);
    EXPECT_EQ(Locate->GetPrimaryDataSet(), Data->DS);
    // FindFirst with the stored settings and no form: ä matches Ärger from the first record.
    EXPECT_TRUE(Locate->FindFirst());
    EXPECT_EQ(Id(), 1);
}

// First a bad QTY value must hold the user on QTY and refuse OK. Then QTY >= 3 and NAME containing
// R are kept, and the result is checked against sqlite3.
TEST_P(NavigatorDialogs, FilterButtonChecksValuesAppliesAndSummarises) {
    TQuestionScript Script;
    Script
        .Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) {
            TListBox* L = Dlg->FieldsListBox;
            ASSERT_EQ(L->Items()->Count(), 5);
            // A non-number for QTY: moving on keeps QTY selected, its value page shown.
            L->SetItemIndex(ListIndex(L, u"QTY"));
            Dlg->FieldsListBoxClick(nullptr);
            EXPECT_EQ(Dlg->SelectNotebook->ActivePage(), Dlg->TabSheet2); // numbers open by range
            Dlg->SelectNotebook->SetActivePage(Dlg->TabSheet1);
            Dlg->FilterValueEdit->SetText(u"lots");
            L->SetItemIndex(ListIndex(L, u"NAME"));
            Dlg->FieldsListBoxClick(nullptr);
            // "lots" is no number, so moving to NAME is refused and QTY stays selected with its
            // value page.
            EXPECT_EQ(U8(L->Items()->Strings(L->ItemIndex())), "QTY");
            EXPECT_EQ(Dlg->SelectNotebook->ActivePage(), Dlg->TabSheet1);
            EXPECT_FALSE(PressOK(Dlg));
            // Mended: a range on QTY, then "r" anywhere in NAME.
            Dlg->FilterValueEdit->SetText(String());
            Dlg->SelectNotebook->SetActivePage(Dlg->TabSheet2);
            Dlg->MinValueEdit->SetText(u"3");
            L->SetItemIndex(ListIndex(L, u"NAME"));
            Dlg->FieldsListBoxClick(nullptr);
            EXPECT_EQ(U8(Dlg->FieldCriteria->Caption()), "NAME");
            Dlg->FilterValueEdit->SetText(u"R");
            // Item 2 is the partial-anywhere match, as the summary's "Partial Match Anywhere" row
            // confirms.
            Dlg->MatchTypeGroup->SetItemIndex(2);
            EXPECT_TRUE(Dlg->OKBtn->Enabled());
            Grab(Dlg, Folder, "filter-dialog-" + Kind() + ".png");
            // The summary form opens here as the script's second question, while this form is
            // still open.
            Dlg->ViewButton->Click(); // the summary, answered below
            EXPECT_TRUE(PressOK(Dlg));
        }))
        .Answer(User<TdaFilterDialogView>([&](TdaFilterDialogView* V) {
            TStringGrid* G = V->StringGrid1;
            EXPECT_EQ(U8(V->Caption()), "Show Search Summary");
            EXPECT_EQ(U8(G->Cells(0, 0)), "Field");
            // Row 1 holds the first criterion: field, match kind, then the value text, here ">=3"
            // for a range with only a minimum.
            EXPECT_EQ(U8(G->Cells(0, 1) + u"|" + G->Cells(1, 1) + u"|" + G->Cells(2, 1)), "QTY|By Range|>=3");
            EXPECT_EQ(U8(G->Cells(0, 2) + u"|" + G->Cells(1, 2) + u"|" + G->Cells(2, 2)),
                      "NAME|Partial Match Anywhere|R");
            Grab(V, Folder, "filter-summary-" + Kind() + ".png");
            // The current data cell reads as plain text on white, not as a selection.
            const TRect Cell = G->CellRect(G->Col(), G->Row());
            ASSERT_GE(G->Row(), 1);
            // The pixel is taken 3 in from the cell's lower-right corner, away from the text and
            // grid lines, and must be white.
            EXPECT_EQ(RgbOf(*GrabControl(G), Cell.Right - 3, Cell.Bottom - 3), ColorToRGB(clWhite));
            V->SetModalResult(mrOk);
        }));
    Button(nbsFilterDialog)->Click();
    ASSERT_EQ(Script.Asked().size(), 2u);
    // With case_sensitive_like on, the two LIKEs spell out a case-insensitive "r". Of the rows
    // with QTY >= 3 (1, 2, 5, 8), only Ärger Motor and ärgerlich contain an r.
    EXPECT_EQ(Data->Ids(),
              Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE (NAME LIKE '%r%' OR NAME LIKE '%R%') "
                                     "AND QTY >= 3 ORDER BY ID;"));
    EXPECT_EQ(Data->Ids(), (std::vector<int>{1, 2}));
    auto* Filter = dynamic_cast<TdaFilterDialog*>(Button(nbsFilterDialog)->Dialog());
    ASSERT_NE(Filter, nullptr);
    // The dialog keeps one stored criterion per searched field, here QTY and NAME.
    ASSERT_EQ(Filter->FieldInfo->Count(), 2);

    // Again: the searched fields first; "New Search" and OK clear the filter.
    TQuestionScript Again;
    Again.Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) {
        // With stored criteria, the form opens on the searched-fields tab listing only those two
        // fields.
        EXPECT_EQ(Dlg->FieldTabSet->ActivePage(), Dlg->SearchedFieldsTab);
        EXPECT_EQ(Dlg->FieldsListBox->Items()->Count(), 2);
        EXPECT_TRUE(Dlg->ClearSearchButton->Enabled());
        Dlg->ClearSearchButton->Click();
        EXPECT_EQ(Dlg->FieldTabSet->ActivePage(), Dlg->AllFieldsTab);
        EXPECT_TRUE(PressOK(Dlg));
    }));
    Button(nbsFilterDialog)->Click();
    // Clearing and OK leave no criteria and lift the filter, so all eight rows show again.
    EXPECT_EQ(Filter->FieldInfo->Count(), 0);
    EXPECT_EQ(Data->Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The third argument names each instance by its kind, for example
// NavigatorDialogs/LocateButtonFindsFirstAndNext/SQLiteQuery.
INSTANTIATE_TEST_SUITE_P(Kinds, NavigatorDialogs,
                         testing::Values(dkMemoryTable, dkSQLiteTable, dkSQLiteQuery),
                         [](const auto& Info) { return DlgKindName(Info.param); });

// A dataset filtered by its own text keeps that filter when the form closes with OK and no
// criterion was changed.
TEST(FilterForm, OKWithoutAChangeKeepsTheDatasetsOwnFilter) {
    TTempFolder Folder;
    TForm Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    // QTY > 2 keeps IDs 1, 2, 5 and 8 (quantities 3, 10, 7, 4). Row 4's null QTY fails the
    // comparison.
    Data.DS->SetFilter(u"QTY > 2");
    Data.DS->SetFiltered(true);
    const std::vector<int> Expected =
        Sqlite3Ids(Data.File, "SELECT ID FROM parts WHERE QTY > 2 ORDER BY ID;");
    ASSERT_EQ(Data.Ids(), Expected);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    TQuestionScript Script;
    Script.Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) { EXPECT_TRUE(PressOK(Dlg)); }));
    // Execute returns true because the form closed with OK.
    EXPECT_TRUE(F->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_TRUE(Data.DS->Filtered());
    EXPECT_EQ(Data.Ids(), Expected);
}

// The value check splits a typed value at the Or word only, a longer word only between blanks:
// "3 and 10" reads as no number, so the user is kept on the value.
TEST(FilterForm, TheValueCheckSplitsAtTheOrWordOnly) {
    TTempFolder Folder;
    TForm Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    // Each pair is a typed QTY value and whether leaving the field accepts it. "or" splits into
    // two numbers, and "null" counts as a value. "3or10" has no blanks to split at, so it is one
    // non-number, and surrounding blanks are dropped.
    const std::pair<const char16_t*, bool> Cases[] = {
        {u"3 and 10", false},  {u"3 AND 10", false}, {u"3 or 10", true}, {u"3 OR null", true},
        {u"3 or lots", false}, {u"3or10", false},    {u" 3 ", true},
    };
    TQuestionScript Script;
    Script.Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) {
        TListBox* L = Dlg->FieldsListBox;
        for (const auto& [Text, Valid] : Cases) {
            // Every case starts again from QTY's value page, because an accepted case leaves NAME
            // selected.
            L->SetItemIndex(ListIndex(L, u"QTY"));
            Dlg->FieldsListBoxClick(nullptr);
            Dlg->SelectNotebook->SetActivePage(Dlg->TabSheet1);
            Dlg->FilterValueEdit->SetText(Text);
            L->SetItemIndex(ListIndex(L, u"NAME"));
            Dlg->FieldsListBoxClick(nullptr);
            EXPECT_EQ(U8(L->Items()->Strings(L->ItemIndex())), Valid ? "NAME" : "QTY") << U8(Text);
            if (!Valid) {
                EXPECT_EQ(Dlg->SelectNotebook->ActivePage(), Dlg->TabSheet1) << U8(Text);
                EXPECT_EQ(Dlg->FilterValueEdit->Text(), Text);
                // A refused value is emptied so the next case can leave QTY.
                Dlg->FilterValueEdit->SetText(String());
            }
        }
        // Cancel ends the run without applying anything built up by the cases.
        Dlg->SetModalResult(mrCancel);
    }));
    F->Execute();
    EXPECT_EQ(Script.Asked().size(), 1u);
}

// The application's choice for a field: a picture mask for the value, and a list of values
// (shown by their texts) that turns the value control into a combo with a button; the form,
// made taller, gives the room to its criteria pages.
TEST(FilterForm, TheFieldsMaskAndListShapeTheValueControlInAFormThatFitsItsHeight) {
    TTempFolder Folder;
    TForm Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    // This option is set while the test picks match item 0, so the exact match is the one used
    // below.
    F->Options.Include(fdHidePartialAnywhere);
    // With MapList on, each list entry "text\tvalue" shows its text while the value after the tab
    // is stored.
    F->OnInitDialog = [](TdaFilterDlg* Dlg) { Dlg->FilterValueCombo->SetMapList(true); };
    // SetDlgHeight gives the form the 400 pixels that the layout checks below measure against.
    F->SetDlgHeight(400);
    // Called when a field is shown: QTY gets a three-digit mask, NAME a list of two mapped values,
    // and other fields neither.
    F->OnSelectField = [](TObject*, const String& Field, String& Mask, TStrings* List) {
        if (Field == u"QTY") Mask = u"999";
        if (Field == u"NAME") {
            List->Add(u"The bravo part\tbravo");
            List->Add(u"The motor\tÄrger Motor");
        }
    };
    TQuestionScript Script;
    Script.Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) {
        // The form shows the ordinary cursor, and its criteria pages fill the taller panel down to
        // its buttons.
        EXPECT_EQ(Screen->Cursor(), crDefault);
        TPanel* Panel = Dlg->FieldCriteriaPanel;
        // The criteria pages sit 4 pixels narrower than their panel and end 5 pixels above the
        // button panel.
        EXPECT_EQ(Dlg->SelectNotebook->Width(), Panel->Width() - 4);
        EXPECT_EQ(Dlg->SelectNotebook->Top() + Dlg->SelectNotebook->Height(), Dlg->ButtonPanel->Top() - 5);
        TListBox* L = Dlg->FieldsListBox;
        L->SetItemIndex(ListIndex(L, u"QTY"));
        Dlg->FieldsListBoxClick(nullptr);
        EXPECT_TRUE(Dlg->FilterValueEdit->Visible());
        EXPECT_EQ(Dlg->FilterValueEdit->Picture()->PictureMask(), u"999");
        EXPECT_TRUE(Dlg->FilterValueEdit->UsePictureMask());
        L->SetItemIndex(ListIndex(L, u"NAME"));
        Dlg->FieldsListBoxClick(nullptr);
        ASSERT_TRUE(Dlg->FilterValueCombo->Visible());
        EXPECT_FALSE(Dlg->FilterValueEdit->Visible());
        EXPECT_TRUE(Dlg->FilterValueCombo->ShowButton());
        // The combo for NAME carries no mask, so QTY's "999" has not been left behind.
        EXPECT_EQ(Dlg->FilterValueCombo->Picture()->PictureMask(), u"");
        Dlg->MatchTypeGroup->SetItemIndex(0);
        Dlg->FilterValueCombo->SetText(u"The bravo part");
        // Away and back: the value stored is the mapped one, and its text is shown again.
        L->SetItemIndex(ListIndex(L, u"ID"));
        Dlg->FieldsListBoxClick(nullptr);
        L->SetItemIndex(ListIndex(L, u"NAME"));
        Dlg->FieldsListBoxClick(nullptr);
        TdaFieldInfo* C = nullptr;
        ASSERT_TRUE(Dlg->GetFilterField(u"NAME", C));
        // "The bravo part" was stored as its mapped value "bravo".
        EXPECT_EQ(C->FilterValue, u"bravo");
        EXPECT_EQ(Dlg->FilterValueCombo->Text(), u"The bravo part");
        EXPECT_TRUE(PressOK(Dlg));
    }));
    F->Execute();
    ASSERT_EQ(Script.Asked().size(), 1u);
    // An exact match on "bravo" keeps only row 4.
    EXPECT_EQ(Data.Ids(), (std::vector<int>{4}));
}

// A field with a range shows the default match type and cleared boxes, not those of the field
// shown before it; a value typed next is stored with what shows.
TEST(FilterForm, ARangeCriterionShowsTheDefaultMatchTypeAndClearBoxes) {
    TTempFolder Folder;
    TForm Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    const struct {
        TdaFilterDefaultMatchType Default;
        int Item;
        TdaFilterMatchType Stored;
    } Cases[] = {{fdDefMatchStart, 1, fdMatchStart}, {fdDefMatchAny, 2, fdMatchAny}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Item);
        // A new dialog each round, owned by Owner, so one round's criteria do not reach the next.
        auto* F = new TdaFilterDialog(&Owner);
        F->SetDataSource(Source);
        F->DefaultMatchType = Case.Default;
        // NAME is preset with exact match and both boxes checked, so showing QTY afterward shows
        // whether those carry over.
        TdaFieldInfo* Name = F->AddFieldInfo();
        Name->FieldName = Name->DisplayLabel = u"NAME";
        Name->MatchType = fdMatchExact;
        Name->FilterValue = u"bravo";
        Name->CaseSensitive = Name->NonMatching = true;
        TdaFieldInfo* Qty = F->AddFieldInfo();
        Qty->FieldName = Qty->DisplayLabel = u"QTY";
        Qty->MatchType = fdMatchRange;
        Qty->MinValue = u"1";
        Qty->MaxValue = u"5";
        TQuestionScript Script;
        Script.Answer(User<TdaFilterDlg>([&](TdaFilterDlg* Dlg) {
            TListBox* L = Dlg->FieldsListBox;
            L->SetItemIndex(ListIndex(L, u"NAME"));
            Dlg->FieldsListBoxClick(nullptr);
            ASSERT_EQ(Dlg->MatchTypeGroup->ItemIndex(), 0);
            ASSERT_TRUE(Dlg->CaseSensitive->Checked());
            ASSERT_TRUE(Dlg->Nonmatching->Checked());
            L->SetItemIndex(ListIndex(L, u"QTY"));
            Dlg->FieldsListBoxClick(nullptr);
            EXPECT_EQ(Dlg->SelectNotebook->ActivePage(), Dlg->TabSheet2);
            // For a range criterion, the radio group falls back to the dialog's default rather
            // than NAME's exact match.
            EXPECT_EQ(Dlg->MatchTypeGroup->ItemIndex(), Case.Item);
            EXPECT_FALSE(Dlg->CaseSensitive->Checked());
            EXPECT_FALSE(Dlg->Nonmatching->Checked());
            // A value on the value page instead of the range.
            Dlg->SelectNotebook->SetActivePage(Dlg->TabSheet1);
            Dlg->FilterValueEdit->SetText(u"3");
            L->SetItemIndex(ListIndex(L, u"NAME"));
            Dlg->FieldsListBoxClick(nullptr);
            TdaFieldInfo* C = nullptr;
            ASSERT_TRUE(Dlg->GetFilterField(u"QTY", C));
            // Typing a value on the value page turns QTY's range into the match type showing, with
            // both flags off.
            EXPECT_EQ(C->MatchType, Case.Stored);
            EXPECT_EQ(C->FilterValue, u"3");
            EXPECT_FALSE(C->CaseSensitive);
            EXPECT_FALSE(C->NonMatching);
            Dlg->SetModalResult(mrCancel);
        }));
        // Cancel makes Execute return false.
        EXPECT_FALSE(F->Execute());
        ASSERT_EQ(Script.Asked().size(), 1u);
    }
}

TEST(InputPrompts, OneValueChecksItsFieldsType) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    TField* Qty = Data.DS->FieldByName(u"QTY");
    String Value = u"5";
    TQuestionScript Script;
    Script
        .Answer(User<TdaInputStringForm>([&](TdaInputStringForm* F) {
            EXPECT_EQ(U8(F->Caption()), "Custom Filter");
            EXPECT_EQ(U8(F->FilterLabel->Caption()), "Quantity is");
            EXPECT_EQ(U8(F->filtervalue->Text()), "5");
            EXPECT_TRUE(F->filtervalue->Visible());
            // The value box starts to the right of the label's end, so the two do not overlap.
            EXPECT_GT(F->filtervalue->Left(), F->FilterLabel->Left() + F->FilterLabel->Width());
            F->filtervalue->SetText(u"five");
            EXPECT_FALSE(PressOK(F)); // the conversion error, answered below
            F->filtervalue->SetText(u"12");
            Grab(F, Folder, "input-string.png");
            EXPECT_TRUE(PressOK(F));
        }))
        .Answer(mrOk)
        .Answer(User<TdaInputStringForm>([&](TdaInputStringForm* F) {
            F->filtervalue->SetText(u"99");
            F->SetModalResult(mrCancel);
        }));
    // OK returns true and writes the typed text back into Value.
    EXPECT_TRUE(daInputString(&Owner, Qty, u"Quantity is", Value));
    EXPECT_EQ(U8(Value), "12");
    EXPECT_EQ(Script.Asked()[1].DlgType, mtError);
    // The error text quotes the refused input.
    EXPECT_NE(U8(Script.Asked()[1].Text).find("five"), std::string::npos);
    // After Cancel the call returns false and Value keeps "12", not the "99" typed.
    EXPECT_FALSE(daInputString(&Owner, Qty, u"Quantity is", Value));
    EXPECT_EQ(U8(Value), "12");
}

TEST(InputPrompts, ALargeIntegerFieldTakesOnlyIntegers) {
    TComponent Owner(nullptr);
    auto* DS = new TMemDataSet(&Owner);
    // 12345678901 is above 2147483647, so it only passes if the check takes 64-bit integers.
    DS->FieldDefs().Add(u"SERIAL", ftLargeint);
    DS->Open();
    String Value = u"1";
    TQuestionScript Script;
    Script
        .Answer(User<TdaInputStringForm>([&](TdaInputStringForm* F) {
            F->filtervalue->SetText(u"ten");
            EXPECT_FALSE(PressOK(F));
            F->filtervalue->SetText(u"12345678901");
            EXPECT_TRUE(PressOK(F));
        }))
        .Answer(mrOk);
    EXPECT_TRUE(daInputString(&Owner, DS->FieldByName(u"SERIAL"), u"Serial is", Value));
    EXPECT_EQ(U8(Value), "12345678901");
    // The form and the one error box for "ten" make two questions.
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(Script.Asked()[1].DlgType, mtError);
}

TEST(InputPrompts, TwoValuesTakeDatePickersForDates) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    // The values are day.month.year texts, which the prompt shows and returns in that same form.
    String Low = u"1.3.2024", High = u"2.3.2024";
    TQuestionScript Script;
    Script
        .Answer(User<TdaInputTwoStringForm>([&](TdaInputTwoStringForm* F) {
            EXPECT_EQ(U8(F->FilterLabel->Caption()), "Oldest");
            EXPECT_EQ(U8(F->FilterLabel2->Caption()), "Newest");
            EXPECT_EQ(U8(F->FieldLabel->Caption()), "Made between");
            // A date field shows the date pickers in place of the text boxes.
            EXPECT_TRUE(F->FilterDateEdit->Visible());
            EXPECT_FALSE(F->filtervalue->Visible());
            EXPECT_EQ(U8(F->FilterDateEdit->Text()), "1.3.2024");
            // Setting the upper picker to 9 March makes High come back as "9.3.2024".
            F->FilterDateEdit2->SetDateTime(EncodeDate(2024, 3, 9));
            Grab(F, Folder, "input-two-dates.png");
            EXPECT_TRUE(PressOK(F));
        }))
        .Answer(User<TdaInputTwoStringForm>([&](TdaInputTwoStringForm* F) {
            EXPECT_EQ(U8(F->FilterLabel->Caption()), "Smallest");
            EXPECT_EQ(U8(F->FilterLabel2->Caption()), "Largest");
            EXPECT_TRUE(F->filtervalue->Visible());
            // "1e" is no complete number, so OK is refused. The error box that follows takes the
            // script's final mrOk.
            F->filterValue2->SetText(u"1e");
            EXPECT_FALSE(PressOK(F));
            F->filterValue2->SetText(u"4.75");
            Grab(F, Folder, "input-two-numbers.png");
            EXPECT_TRUE(PressOK(F));
        }))
        .Answer(mrOk);
    EXPECT_TRUE(daInputTwoStrings(&Owner, Data.DS->FieldByName(u"MADE"), u"Made between", Low, High));
    EXPECT_EQ(U8(Low), "1.3.2024");
    EXPECT_EQ(U8(High), "9.3.2024");
    // An empty Max is allowed going in, and the prompt fills it from the second box.
    String Min = u"1", Max;
    EXPECT_TRUE(daInputTwoStrings(&Owner, Data.DS->FieldByName(u"PRICE"), u"Price", Min, Max));
    EXPECT_EQ(U8(Min + u".." + Max), "1..4.75");
}

// A lower bound that is no date leaves the pickers alone and the prompt opens; a lower bound
// with a time asks the upper one to be a date and time as well, before anything opens.
TEST(InputPrompts, TwoDateValuesAreConvertedAsTheLowerBoundSays) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkMemoryTable, &Owner, Folder);
    TField* Made = Data.DS->FieldByName(u"MADE");
    {
        String Low = u"not a date", High = u"2.3.2024";
        int Shown = 0;
        TQuestionScript Script;
        Script.Answer(User<TdaInputTwoStringForm>([&](TdaInputTwoStringForm* F) {
            ++Shown;
            // Although the lower text is no date, the upper text still reaches its picker as 2
            // March 2024.
            EXPECT_EQ(F->FilterDateEdit2->Date(), EncodeDate(2024, 3, 2));
            F->SetModalResult(mrCancel);
        }));
        // Cancel returns false and leaves Low as typed.
        EXPECT_NO_THROW(EXPECT_FALSE(daInputTwoStrings(&Owner, Made, u"Made", Low, High)));
        EXPECT_EQ(Shown, 1);
        EXPECT_EQ(U8(Low), "not a date");
    }
    {
        // Low has a time part, so High must convert as a date and time too. "soon" cannot, and
        // EConvertError is raised before any form opens, which is why the script has no answers.
        String Low = DateTimeToStr(EncodeDate(2024, 3, 1) + EncodeTime(10, 30, 0, 0)), High = u"soon";
        TQuestionScript Script; // no prompt may open
        EXPECT_THROW(daInputTwoStrings(&Owner, Made, u"Made", Low, High), EConvertError);
    }
}
