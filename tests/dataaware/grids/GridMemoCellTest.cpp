// Memo cells: "(Memo)" unless the grid shows memos; F2 and a double click open the memo dialog
// on the cell's field, between OnMemoOpen and OnMemoClose; a read-only grid opens it to view.
// Over a dataset in memory and one in SQLite.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/grids/GridTestSupport.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Questions.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds a dataset owned by Owner with one record, ID 1 and NOTES "Blink the LED"; false gives one
// in memory filled by Append and Post, true a table in a SQLite file in Folder.
TDataSet* MakeNotes(TComponent* Owner, const TTempFolder& Folder, bool SQLite) {
    if (!SQLite) {
        auto* DS = new TMemDataSet(Owner);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NOTES", ftMemo);
        DS->Open();
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(1);
        DS->FieldByName(u"NOTES")->SetAsString(u"Blink the LED");
        DS->Post();
        return DS;
    }
    const std::string File = Folder.Sys("notes.sqlite");
    // The sqlite3 program makes and fills the table before the dataset opens it; if sqlite3 fails,
    // its output goes into the exception thrown.
    const TChildRun Run = RunProgram({"sqlite3", File,
                                      "CREATE TABLE notes (ID INTEGER NOT NULL UNIQUE, NOTES TEXT);"
                                      "INSERT INTO notes VALUES (1, 'Blink the LED');"});
    if (!Run.Succeeded) throw std::runtime_error("sqlite3: " + Run.Output);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"notes");
    DS->Open();
    return DS;
}

// The parameter picks the dataset: false in memory, true in SQLite.
class GridMemoCell : public ::testing::TestWithParam<bool> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridMemoCell, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "SQLite" : "Memory"; });

TEST_P(GridMemoCell, F2OpensTheMemoDialogThatEditsTheField) {
    TTempFolder Temp;
    TForm Form(nullptr);
    TDataSet* DS = MakeNotes(&Form, Temp, GetParam());
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 400, 200);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 180);
    Grid->SetDataSource(Source);
    Form.Show();
    Grid->SetFocus();
    // Index 1 is the NOTES column, the second of the two fields.
    Grid->SetSelectedIndex(1);
    ProcessMessages();
    // Without mGridShow the memo cell shows only "(Memo)", not its text.
    EXPECT_EQ(U8(Grid->GetFieldValue(1)), "(Memo)");

    std::vector<std::string> Events;
    // Each event is logged as a string, so one vector comparison checks both the order and the
    // view-only flag.
    Grid->OnMemoOpen = [&](TdaDBGrid*, TdaMemoDialog* D) {
        Events.push_back("open " + U8(D->Caption()) +
                         (D->MemoAttributes().Contains(mViewOnly) ? " view" : ""));
    };
    Grid->OnMemoClose = [&](TdaDBGrid*, bool Cancel) { Events.push_back(Cancel ? "cancel" : "ok"); };
    TQuestionScript Script;
    // The scripted answer plays the user in the dialog: Ctrl+End goes to the end of the text, "
    // twice" is typed, and Ctrl+Enter closes it; the dialog's ModalResult becomes the answer.
    Script.Answer([&](const TQuestion& Q, TAnswer& A) {
        auto* Dlg = dynamic_cast<TdaMemoDlg*>(Q.Form);
        ASSERT_NE(Dlg, nullptr);
        Dlg->Show();
        Dlg->Memo->SetFocus();
        KeyMessages(Dlg->Memo, VK_END, TShiftState{ssCtrl});
        CharMessages(Dlg->Memo, u" twice");
        KeyMessages(Dlg->Memo, VK_RETURN, TShiftState{ssCtrl});
        A.Result = Dlg->ModalResult();
    });
    KeyMessages(Grid, VK_F2);
    ProcessMessages();
    EXPECT_EQ(Events, (std::vector<std::string>{"open NOTES", "ok"}));
    // The record is posted if the dialog left it in edit, and closing and reopening reads the text
    // back from the store, for SQLite from the file.
    if (DS->State() == dsEdit) DS->Post();
    DS->Close();
    DS->Open();
    EXPECT_EQ(U8(DS->FieldByName(u"NOTES")->AsString()), "Blink the LED twice");

    // Shown memos, and a read-only grid opens the dialog to view on a double click
    Grid->SetMemoAttributes(Grid->MemoAttributes() + TdaMemoAttributes{mGridShow});
    // With mGridShow the cell shows the memo's own text.
    EXPECT_EQ(U8(Grid->GetFieldValue(1)), "Blink the LED twice");
    Grid->SetReadOnly(true);
    Grid->SetSelectedIndex(1);
    Events.clear();
    // Cancel closes the dialog, so OnMemoClose reports a cancel.
    Script.Answer(mrCancel);
    // The double click lands in the middle of the current cell, sent as a message straight to the
    // grid.
    const TRect R = Grid->CellRect(Grid->Col(), Grid->Row());
    Grid->Perform(WM_LBUTTONDBLCLK, 0, MAKELPARAM((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    ProcessMessages();
    EXPECT_EQ(Events, (std::vector<std::string>{"open NOTES view", "cancel"}));
}

TEST_P(GridMemoCell, AShownMemoHoldingRichTextShowsItsPlainText) {
    TTempFolder Temp;
    TForm Form(nullptr);
    TDataSet* DS = MakeNotes(&Form, Temp, GetParam());
    DS->Edit();
    // The memo holds RTF in which "Bl" is bold; the grid should show "Blink the LED", with no
    // control words or braces.
    DS->FieldByName(u"NOTES")->SetAsString(u"{\\rtf1\\ansi {\\b Bl}ink the LED\\par}");
    DS->Post();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 180);
    Grid->SetDataSource(Source);
    Grid->SetMemoAttributes(Grid->MemoAttributes() + TdaMemoAttributes{mGridShow});
    Form.SetBounds(0, 0, 400, 200);
    Form.Show();
    ProcessMessages();
    // The cell's text, which its hint shows too.
    EXPECT_EQ(U8(Grid->GetFieldValue(1)), "Blink the LED");
}

// A column the layout marks read-only opens its memo to view, as it takes no typing either.
TEST_P(GridMemoCell, AReadOnlyColumnOpensItsMemoToView) {
    TTempFolder Temp;
    TForm Form(nullptr);
    TDataSet* DS = MakeNotes(&Form, Temp, GetParam());
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 400, 200);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 180);
    // The layout comes from the Selected list, not the fields: tab-separated name, width and
    // label, and a trailing T marks NOTES read-only, as the assertion below checks.
    Grid->SetUseTFields(false);
    Grid->Selected()->Add(u"ID\t5\tID");
    Grid->Selected()->Add(u"NOTES\t20\tNotes\tT");
    Grid->SetDataSource(Source);
    Form.Show();
    Grid->SetFocus();
    Grid->SetSelectedIndex(1);
    ProcessMessages();
    ASSERT_TRUE(Grid->ColumnByName(u"NOTES")->ReadOnly());
    bool ViewOnly = false;
    Grid->OnMemoOpen = [&](TdaDBGrid*, TdaMemoDialog* D) {
        ViewOnly = D->MemoAttributes().Contains(mViewOnly);
    };
    TQuestionScript Script;
    Script.Answer(mrCancel);
    KeyMessages(Grid, VK_F2);
    ProcessMessages();
    // Exactly one dialog is opened, so ViewOnly comes from that single OnMemoOpen call.
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_TRUE(ViewOnly);
}
