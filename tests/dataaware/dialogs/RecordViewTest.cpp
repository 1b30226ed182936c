// The record view dialog opened from the navigator on both datasets: its fields, edits posted
// and read back with sqlite3, cancel and its confirmation, read-only lines.
#include "DialogFixture.h"

#include "support/GraphicsTestSupport.h"
#include "support/MaskKeepingTable.h"
#include "support/PublishedTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daRecordView.h"
#include "dataaware/edits/DBImage.h"
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/foundation/TypedDataSet.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBox.h"

#include <map>

namespace {

// Runs the sqlite3 command-line program on File with the given SQL and returns whatever it
// printed. sqlite3 prints each row as its columns joined by '|' and ended by a newline, so one row
// reads like "Zündkerze|42\n".
std::string Sqlite3(const std::string& File, const std::string& Sql) {
    const TChildRun Run = RunProgram({"sqlite3", File, Sql});
    // A failed run is recorded as a test failure, with the program's output attached, but the
    // output is still returned so the caller's own comparison also reports it.
    EXPECT_TRUE(Run.Succeeded) << Run.Output;
    return Run.Output;
}

// Each test of this fixture runs once for every dataset kind listed at the instantiation below:
// the memory table and the SQLite table.
class RecordView : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    // Declared first, so it is destroyed after the form and the parts data that are built with it;
    // screenshots and the SQLite file are written into it.
    TTempFolder Folder;
    // Owner of the data source and the navigator made in SetUp, so both go with the form.
    TForm Form{nullptr};
    std::unique_ptr<TPartsData> Data;
    TDataSource* Source = nullptr;
    TdaDBNavigator* Nav = nullptr;

    void SetUp() override {
        // Built here rather than in the member list because GetParam is only available once the
        // test is running.
        Data = std::make_unique<TPartsData>(GetParam(), &Form, Folder);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Data->DS);
        Form.SetBounds(0, 0, 520, 80);
        Nav = new TdaDBNavigator(&Form);
        Nav->SetParent(&Form);
        Nav->SetBounds(8, 8, 1, 25);
        Nav->SetDataSource(Source);
        // The tests rely on this adding a button whose style is nbsRecordViewDialog, since they
        // click ViewButton() without checking it for null.
        Nav->Buttons()->AddOrvelleDialogs();
        // Showing the form and pumping messages before any test clicks lets the navigator and its
        // buttons get their windows first.
        Form.Show();
        ProcessMessages();
    }
    // Linear scan of the navigator's buttons; the first one with the record-view style wins, and
    // nullptr comes back if there is none.
    TdaNavButton* ViewButton() {
        for (int I = 0; I < Nav->Buttons()->Count(); ++I)
            if (Nav->Buttons()->Buttons(I)->Style() == nbsRecordViewDialog) return Nav->Buttons()->Buttons(I);
        return nullptr;
    }
    // True for every kind but the memory table, that is, whenever there is a file that sqlite3 can
    // read back.
    bool Sqlite() const { return GetParam() != dkMemoryTable; }
    std::string Kind() { return DlgKindName(GetParam()); }
    static TdaRecordViewDialog* Component(TdaRecordViewForm* F) { return F->DlgComponent; }
    // Only edits and date-time pickers bound to Field match; any other kind of field control, or
    // an unknown field, yields nullptr.
    static TControl* ControlOf(TdaRecordViewForm* F, const char16_t* Field) {
        for (TControl* C : Component(F)->FieldControls()) {
            if (auto* E = dynamic_cast<TdaDBCustomEdit*>(C); E && E->DataField() == Field) return C;
            if (auto* P = dynamic_cast<TdaDBCustomDateTimePicker*>(C); P && P->DataField() == Field) return C;
        }
        return nullptr;
    }
    // Replaces the whole text of Field's edit: the focus and SelectAll come first, so the typed
    // characters overwrite the selection instead of being inserted at the caret. If the field has
    // no edit, ASSERT_NE returns from Type alone and the calling test carries on.
    static void Type(TdaRecordViewForm* F, const char16_t* Field, const String& Text) {
        auto* E = dynamic_cast<TdaDBCustomEdit*>(ControlOf(F, Field));
        ASSERT_NE(E, nullptr);
        E->SetFocus();
        ProcessMessages();
        E->SelectAll();
        CharMessages(E, Text);
        ProcessMessages();
    }
};

// A view of one record "Uno" with the given notes, a raw binary field between them where asked.
TdaRecordViewDialog* ViewOfOneRecord(TForm& Owner, const String& Notes, bool Raw) {
    // The dataset, its source and the dialog are all owned by Owner. The single record is posted,
    // so the dataset is left browsing "Uno". The dialog is not executed here.
    auto* DS = new TMemDataSet(&Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    // When Raw is set, the blob field sits between NAME and NOTES, so the fields appear as NAME,
    // RAW, NOTES.
    if (Raw) DS->FieldDefs().Add(u"RAW", ftBlob, 0);
    DS->FieldDefs().Add(u"NOTES", ftMemo, 0);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"Uno");
    DS->FieldByName(u"NOTES")->SetAsString(Notes);
    DS->Post();
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    return View;
}

} // namespace

TEST_P(RecordView, ShowsEveryFieldAndPostsEditsOnOK) {
    Data->DS->First();
    // The test expects the second record's NAME to be "ärgerlich" and edits that record.
    Data->DS->Next(); // record 2
    TQuestionScript Script;
    // The script answers the record view form, when it is shown, by running this lambda on it.
    // Asked() records each question or form that is answered.
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        EXPECT_EQ(U8(F->Caption()), "Record View");
        TdaRecordViewDialog* D = Component(F);
        // One control per field of the parts table, in field order: ID, NAME, QTY, PRICE, MADE.
        ASSERT_EQ(D->FieldControls().size(), 5u);
        std::vector<std::string> Labels;
        for (TLabel* L : D->FieldLabels())
            Labels.push_back(U8(L->Caption()));
        EXPECT_EQ(Labels, (std::vector<std::string>{"ID", "NAME", "QTY", "PRICE", "MADE"}));
        // The date field gets a date-time picker, not an edit.
        EXPECT_NE(dynamic_cast<TdaDBCustomDateTimePicker*>(ControlOf(F, u"MADE")), nullptr);
        auto* Name = dynamic_cast<TdaDBCustomEdit*>(ControlOf(F, u"NAME"));
        ASSERT_NE(Name, nullptr);
        EXPECT_EQ(U8(Name->Text()), "ärgerlich");
        EXPECT_EQ(Name->MaxLength(), 30);
        // Every control lies inside the scroll box, right of its label.
        for (size_t I = 0; I < D->FieldControls().size(); ++I) {
            TControl* C = D->FieldControls()[I];
            EXPECT_EQ(C->Parent(), F->ScrollBox);
            // The control must start at or past the label's right edge, that is, at least Left +
            // Width of the label.
            EXPECT_GT(C->Left(), D->FieldLabels()[I]->Left() + D->FieldLabels()[I]->Width() - 1);
        }
        Type(F, u"NAME", u"Zündkerze");
        Type(F, u"QTY", u"42");
        // The screenshot is named after the dataset kind, so the two runs leave separate pictures.
        auto Picture = GrabControl(F);
        GrabToPng(Picture.get(), Folder, "record-view-" + Kind() + ".png");
        // OK posts the typed values; the modal form then closes and the navigator's click returns.
        D->OKBtn->Click();
    }));
    ViewButton()->Click();
    // Only the form itself was answered: OK posts without asking a question.
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Data->DS->State(), dsBrowse);
    EXPECT_EQ(U8(Data->DS->FieldByName(u"NAME")->AsString()), "Zündkerze");
    EXPECT_EQ(Data->DS->FieldByName(u"QTY")->AsInteger(), 42);
    // The navigator keeps the dialog component after the click; only the form built for the run is
    // released, which shows as RecordViewForm being null again.
    auto* View = dynamic_cast<TdaRecordViewDialog*>(ViewButton()->Dialog());
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->RecordViewForm, nullptr);
    if (Sqlite()) {
        // Reading the row straight from the file shows that the post reached the database and not
        // just the dataset's buffer.
        EXPECT_EQ(Sqlite3(Data->File, "SELECT NAME, QTY FROM parts WHERE ID = 2;"), "Zündkerze|42\n");
    }
}

// A view read from a form definition lays its fields out by the margins, spacing and width that
// the definition holds.
TEST_P(RecordView, AViewFromAFormDefinitionLaysOutByItsMarginsSpacingAndWidth) {
    // The written dialog is destroyed at the end of the block, so only the stored property text
    // carries its margins and spacing into the loop.
    std::string Stored;
    {
        TdaRecordViewDialog Written(nullptr);
        Written.Margin.LeftOffset = 30;
        Written.Margin.TopOffset = 20;
        Written.EditSpacing.VerticalView.BetweenLabelEdit = 15;
        Written.EditSpacing.VerticalView.BetweenRow = 12;
        Written.FormPosition.Width = 480;
        Stored = WrittenProperties(&Written);
    }
    // The margins and spacings are given for 96 DPI and grow with the screen's.
    for (const int Dpi : {96, 144}) {
        SCOPED_TRACE(Dpi);
        // S turns a 96-DPI value into one for the DPI set here; the expectations compare against S
        // of the stored numbers.
        const TScreenDpi S(Dpi);
        auto* View = new TdaRecordViewDialog(&Form);
        ReadProperties(Stored, View);
        View->SetDataSource(Source);
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
            TdaRecordViewDialog* D = Component(F);
            ASSERT_GE(D->FieldControls().size(), 2u);
            TLabel* First = D->FieldLabels()[0];
            TControl* A = D->FieldControls()[0];
            TControl* B = D->FieldControls()[1];
            EXPECT_EQ(First->Left(), S(30));
            EXPECT_EQ(A->Top(), S(20));
            EXPECT_EQ(A->Left(), First->Left() + First->Width() + S(15));
            EXPECT_EQ(B->Top(), A->Top() + A->Height() + S(12));
            // The form width is compared unscaled, as stored.
            EXPECT_EQ(F->Width(), 480);
            D->OKBtn->Click();
        }));
        // Execute returns true when the form is closed with OK.
        EXPECT_TRUE(View->Execute());
        EXPECT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(View->Margin.LeftOffset, 30) << "the dialog keeps what it was given";
        // Each DPI gets a fresh dialog read from the same stored text.
        delete View;
    }
}

TEST_P(RecordView, ARightToLeftViewShowsItsFieldsTextsAtTheRightOfTheirEdits) {
    Data->DS->First();
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        // The mode is switched on the form as it is shown, before anything is grabbed.
        F->SetBiDiMode(bdRightToLeft);
        TdaRecordViewDialog* D = Component(F);
        // The focus is moved to OK, so the NAME edit being measured is drawn without the focus.
        D->OKBtn->SetFocus();
        ProcessMessages();
        auto* Name = dynamic_cast<TdaDBCustomEdit*>(ControlOf(F, u"NAME"));
        ASSERT_NE(Name, nullptr);
        EXPECT_TRUE(Name->UseRightToLeftAlignment());
        auto Picture = GrabControl(F);
        GrabToPng(Picture.get(), Folder, "record-view-right-to-left-" + Kind() + ".png");
        auto Edit = GrabControl(Name);
        const TRect Ink =
            InkBox(Edit->Canvas(), Rect(3, 3, Name->Width() - 3, Name->Height() - 3), Name->Color());
        EXPECT_GT(Ink.Left, Name->Width() / 2);
        D->OKBtn->Click();
    }));
    ViewButton()->Click();
    ASSERT_EQ(Script.Asked().size(), 1u);
}

TEST_P(RecordView, CancelLeavesTheRecordAfterTheConfirmation) {
    Data->DS->First();
    TQuestionScript Script;
    // The answers are used in order: the form, Cancel to the first confirmation, No to the second,
    // and then the form of the second opening.
    Script
        .Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
            Type(F, u"NAME", u"Changed");
            // Changes made: Cancel asks; the answer Cancel keeps the form open.
            Component(F)->CancelBtn->Click();
            // Answering Cancel to the confirmation keeps the form open with the typed change still
            // in place.
            EXPECT_TRUE(F->Visible());
            Component(F)->CancelBtn->Click(); // asked again: No drops the change
            EXPECT_EQ(F->ModalResult(), mrCancel);
        }))
        .Answer(mrCancel)
        .Answer(mrNo)
        .Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
            // Nothing typed: the close box cancels without a question.
            F->Close();
            EXPECT_EQ(F->ModalResult(), mrCancel);
        }));
    ViewButton()->Click();
    // The form plus two confirmations; the close box on the second opening adds no question.
    ASSERT_EQ(Script.Asked().size(), 3u);
    EXPECT_EQ(U8(Script.Asked()[1].Text), "Changes have been made!  Do you wish to save your changes?");
    EXPECT_EQ(Data->DS->State(), dsBrowse);
    // The record keeps its original name, "Ärger Motor", because No dropped the typed "Changed".
    EXPECT_EQ(U8(Data->DS->FieldByName(u"NAME")->AsString()), "Ärger Motor");
    ViewButton()->Click();
    // The second opening adds only its form to Asked, four in all.
    EXPECT_EQ(Script.Asked().size(), 4u);
    if (Sqlite()) {
        EXPECT_EQ(Sqlite3(Data->File, "SELECT NAME FROM parts WHERE ID = 1;"), "Ärger Motor\n");
    }
}

// With the Enter-to-Tab option, Enter in a control that takes no returns moves to the next
// control, Shift+Enter to the previous one.
TEST_P(RecordView, EnterWithEnterToTabMovesToTheNextControl) {
    Data->DS->First();
    TQuestionScript Script;
    // The option is the dialog's, read as its form is made: the first run makes the dialog.
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) { F->Close(); }));
    ViewButton()->Click();
    auto* View = dynamic_cast<TdaRecordViewDialog*>(ViewButton()->Dialog());
    ASSERT_NE(View, nullptr);
    // Set between runs, so the next form is built with Enter-to-Tab on.
    View->Options.Include(rvoEnterToTab);
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        auto* Name = dynamic_cast<TWinControl*>(ControlOf(F, u"NAME"));
        auto* Qty = dynamic_cast<TWinControl*>(ControlOf(F, u"QTY"));
        ASSERT_TRUE(Name && Qty);
        Name->SetFocus();
        ProcessMessages();
        SynthKey(Name, VK_RETURN);
        // The focus move arrives through the message queue, hence the wait rather than an
        // immediate check.
        EXPECT_TRUE(WaitUntil([&] { return Qty->Focused(); }));
        EXPECT_EQ(F->ActiveControl(), Qty);
        SynthKey(Qty, VK_RETURN, {ssShift});
        EXPECT_TRUE(WaitUntil([&] { return Name->Focused(); }));
        // Enter moved the focus instead of closing the form, so no modal result is set.
        EXPECT_EQ(F->ModalResult(), mrNone);
        F->Close();
    }));
    ViewButton()->Click();
    // Two runs of the form, and no confirmation, because nothing was typed.
    EXPECT_EQ(Script.Asked().size(), 2u);
}

// The test names carry the kind name, such as the SQLite one, instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordView, testing::Values(dkMemoryTable, dkSQLiteTable),
                         [](const auto& Info) { return DlgKindName(Info.param); });

TEST(RecordViewLines, SelectedLinesChooseLabelsAndReadOnlyFields) {
    TTempFolder Folder;
    TForm Owner{nullptr};
    // Only the SQLite kind is used here; the lines name fields of the parts table.
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    // Each line holds a field name, a width, a label and a flag, separated by tabs. ID's line ends
    // in T and the others in F, and ID is the one the test expects disabled, in the read-only
    // colour, and left out under rvoHideReadOnly.
    View->Selected()->Add(u"ID\t5\tNumber\tT");
    // A field the dataset lacks produces neither a label nor a control.
    View->Selected()->Add(u"MISSING\t5\tGone\tF");
    // The tilde shows as a space: "Part~name" is labelled "Part name".
    View->Selected()->Add(u"NAME\t20\tPart~name\tF");
    struct TCase {
        bool HideReadOnly;
        std::vector<std::string> Labels;
    };
    // The cases run in this order and the option is never removed, so only the second run has
    // rvoHideReadOnly set.
    for (const TCase& C : {TCase{false, {"Number", "Part name"}}, TCase{true, {"Part name"}}}) {
        if (C.HideReadOnly) View->Options.Include(rvoHideReadOnly);
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
            std::vector<std::string> Labels;
            for (TLabel* L : View->FieldLabels())
                Labels.push_back(U8(L->Caption()));
            EXPECT_EQ(Labels, C.Labels);
            if (!C.HideReadOnly) {
                // With ID shown, it comes first, following the order of the selected lines.
                TControl* Id = View->FieldControls()[0];
                EXPECT_FALSE(Id->Enabled());
                EXPECT_EQ(Id->Color(), View->ReadOnlyColor);
            }
            View->OKBtn->Click();
        }));
        EXPECT_TRUE(View->Execute());
    }
}

// Raw bytes have no text to edit: the view leaves such a field out, label and all, while a memo
// beside it keeps its control.
TEST(RecordViewLines, ARawBinaryFieldGetsNoControl) {
    TForm Owner{nullptr};
    // The raw blob field sits between NAME and NOTES in this dataset.
    auto* View = ViewOfOneRecord(Owner, u"Blink the LED", true);
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
        std::vector<std::string> Labels;
        for (TLabel* L : View->FieldLabels())
            Labels.push_back(U8(L->Caption()));
        EXPECT_EQ(Labels, (std::vector<std::string>{"NAME", "NOTES"}));
        EXPECT_EQ(View->FieldControls().size(), 2u);
        // The labels and controls are read from the dialog itself, not from the form handed to the
        // lambda.
        View->OKBtn->Click();
    }));
    EXPECT_TRUE(View->Execute());
    EXPECT_EQ(Script.Asked().size(), 1u);
}

// The view's memo wants returns, real keys: Enter there starts a new line and leaves the view
// open; Escape first resets the typed memo, then, with nothing left to reset, cancels the view.
TEST(RecordViewLines, EnterInTheMemoIsANewLineAndEscapeResetsItBeforeItCancels) {
    TForm Owner{nullptr};
    // A single record whose NOTES holds "Blink", with no blob field.
    auto* View = ViewOfOneRecord(Owner, u"Blink", false);
    TDataSet* DS = View->DataSource()->DataSet();
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        TdaDBEditMemo* Memo = nullptr;
        for (TControl* C : View->FieldControls())
            if (auto* M = dynamic_cast<TdaDBEditMemo*>(C)) Memo = M;
        ASSERT_NE(Memo, nullptr);
        Memo->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return Memo->Focused(); }));
        // The memo must start unmodified, so that the later checks measure only what the keys did.
        ASSERT_FALSE(Memo->Modified());
        // "Blink" is five characters, so the caret sits at the end and Enter appends "\r\n",
        // giving "Blink\r\n".
        Memo->SetSelStart(5);
        SynthKey(Memo, VK_RETURN);
        ProcessMessages();
        EXPECT_EQ(F->ModalResult(), mrNone);
        EXPECT_TRUE(Memo->Modified());
        EXPECT_EQ(U8(Memo->Text()), "Blink\r\n");
        // The first Escape only restores the memo's text and clears Modified; the form stays open.
        SynthKey(Memo, VK_ESCAPE);
        ProcessMessages();
        EXPECT_EQ(F->ModalResult(), mrNone);
        EXPECT_EQ(U8(Memo->Text()), "Blink");
        EXPECT_FALSE(Memo->Modified());
        // The record went into editing with the Enter: the view asks before it drops it.
        SynthKey(Memo, VK_ESCAPE);
        // The cancel closes through the confirmation that is answered with No below, so the wait
        // is for the modal result.
        EXPECT_TRUE(WaitUntil([&] { return F->ModalResult() == mrCancel; }));
    }));
    Script.Answer(mrNo);
    // Execute is false after a cancel, and the two entries in Asked are the form and the
    // confirmation.
    EXPECT_FALSE(View->Execute());
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(U8(Script.Asked()[1].Text), "Changes have been made!  Do you wish to save your changes?");
    EXPECT_EQ(DS->State(), dsBrowse);
    // No dropped the edit, so the stored notes stay "Blink".
    EXPECT_EQ(U8(DS->FieldByName(u"NOTES")->AsString()), "Blink");
}

TEST(RecordViewLines, NoActiveDataSetIsAWarning) {
    TForm Owner{nullptr};
    auto* View = new TdaRecordViewDialog(&Owner);
    auto* Mem = new TMemDataSet(&Owner);
    auto* Source = new TDataSource(&Owner);
    TQuestionScript Script;
    // One OK for each of the two warnings that follow.
    Script.Answer(mrOk).Answer(mrOk);
    // The first warning comes with no data source set at all.
    EXPECT_FALSE(View->Execute());
    Source->SetDataSet(Mem);
    View->SetDataSource(Source);
    // The second comes with a source whose memory dataset was never opened.
    EXPECT_FALSE(View->Execute());
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(U8(Script.Asked()[0].Text), "DataSource or DataSource.DataSet not defined.");
    EXPECT_EQ(U8(Script.Asked()[1].Text), "DataSet must be active.");
}

TEST(RecordViewLines, BorrowsTheOwnersControlTakesMenuAndControllerAndGivesThemBack) {
    TTempFolder Folder;
    TForm Owner{nullptr};
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    Data.DS->First();
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* Home = new TPanel(&Owner);
    Home->SetParent(&Owner);
    Home->SetBounds(0, 0, 200, 60);
    auto* NameEdit = new TdaDBEdit(&Owner);
    NameEdit->SetName(u"NameEdit");
    NameEdit->SetParent(Home);
    // A left of 3, a top of 4, a width of 50 and a height of 21 make the bounds (3, 4, 53, 25)
    // that the test expects back after the run.
    NameEdit->SetBounds(3, 4, 50, 21);
    // The edit is hidden at home; during the run the test expects it to be visible inside the
    // view.
    NameEdit->SetVisible(false);
    auto* Menu = new TMainMenu(&Owner);
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption(u"&Record");
    Menu->Items()->Add(Item);
    auto* Controller = new TdaController(&Owner);
    // The controller's frame is enabled before it is given to the dialog.
    Controller->Frame()->SetEnabled(true);

    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    // The line names the field, the kind and an existing component by name, so the dialog borrows
    // NameEdit for NAME instead of making an edit.
    View->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
    View->SetMenu(Menu);
    View->SetController(Controller);
    // The test expects the dialog's edit frame to be enabled once the controller is set, matching
    // the controller's own frame.
    EXPECT_TRUE(View->EditFrame()->Enabled());
    // The dialog is expected to be listed in the controller's control list after SetController.
    EXPECT_GE(Controller->ControlList()->IndexOf(static_cast<TObject*>(View)), 0);

    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        EXPECT_EQ(NameEdit->Parent(), F->ScrollBox);
        EXPECT_TRUE(NameEdit->Visible());
        // The borrowed edit is bound to the dialog's data source for the run and shows the first
        // record's name.
        EXPECT_EQ(NameEdit->DataSource(), Source);
        EXPECT_EQ(U8(NameEdit->Text()), "Ärger Motor");
        EXPECT_NE(std::find(View->FieldControls().begin(), View->FieldControls().end(), NameEdit),
                  View->FieldControls().end());
        EXPECT_EQ(F->Menu(), Menu);
        View->OKBtn->Click();
    }));
    EXPECT_TRUE(View->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
    // After the run, the edit's parent, visibility and bounds are all back to what they were at
    // home.
    EXPECT_EQ(NameEdit->Parent(), Home);
    EXPECT_FALSE(NameEdit->Visible());
    EXPECT_EQ(NameEdit->BoundsRect(), Rect(3, 4, 53, 25));

    // Components that go away leave no dangling reference behind.
    delete Menu;
    delete Controller;
    EXPECT_EQ(View->Menu(), nullptr);
    EXPECT_EQ(View->Controller(), nullptr);
}

// The frame and the button settings reach every control that has them, a borrowed combo and a
// rich edit alike, and the effects event is handed both.
TEST(RecordViewLines, FrameAndButtonSettingsReachEveryControlThatHasThem) {
    TTempFolder Folder;
    TForm Owner{nullptr};
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* Combo = new TdaDBComboBox(&Owner);
    Combo->SetName(u"NameCombo");
    Combo->SetParent(&Owner);
    Combo->SetVisible(false);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    // The dialog's ControlType lines below are used here, with rvoUseCustomControls set.
    View->Options.Include(rvoUseCustomControls);
    View->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    // A line with no component name: the dialog makes a rich edit for QTY itself.
    View->ControlType()->Add(u"QTY;RichEdit");
    View->ControlOptions = {rvcFlatButtons, rvcTransparentButtons};
    View->EditFrame()->SetEnabled(true);
    std::map<std::u16string, std::pair<TdaEditFrame*, TdaButtonEffects*>> Handed;
    // The handler records, by field name, the frame and the effects that the dialog hands over for
    // each control.
    View->OnSetControlEffects = [&](TdaRecordViewForm*, TField* Field, TControl*, TdaEditFrame* Frame,
                                    TdaButtonEffects* Effects) {
        // The map's operator[] also gives null for a field that was never handed over, so a
        // missing call shows up as a mismatch against the real frame.
        Handed[Field->FieldName()] = {Frame, Effects};
    };
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
        TdaDBRichEdit* Rich = nullptr;
        for (TControl* C : View->FieldControls())
            if (auto* R = dynamic_cast<TdaDBRichEdit*>(C)) Rich = R;
        ASSERT_NE(Rich, nullptr);
        ASSERT_NE(TdaEditFrame::Get(Rich), nullptr);
        EXPECT_TRUE(TdaEditFrame::Get(Rich)->Enabled());
        EXPECT_EQ(Handed[u"QTY"].first, TdaEditFrame::Get(Rich));
        // The borrowed combo is expected to have button effects with the flat and transparent
        // settings from ControlOptions.
        TdaButtonEffects* Effects = TdaButtonEffects::Get(Combo);
        ASSERT_NE(Effects, nullptr);
        EXPECT_TRUE(Effects->Flat());
        EXPECT_TRUE(Effects->Transparent());
        EXPECT_TRUE(TdaEditFrame::Get(Combo)->Enabled());
        EXPECT_EQ(Handed[u"NAME"].first, TdaEditFrame::Get(Combo));
        EXPECT_EQ(Handed[u"NAME"].second, Effects);
        View->OKBtn->Click();
    }));
    EXPECT_TRUE(View->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
}

// With edits as wide as the room, the horizontal bar's range is the widest control's estimate
// alone: a narrow view shows no bar into empty space.
TEST(RecordViewLines, ConsistentEditWidthScrollsOnlyAsFarAsTheWidestControl) {
    TTempFolder Folder;
    TForm Owner{nullptr};
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    // A narrow form, so the scroll box's horizontal range matters. NAME's display width is kept
    // small as well.
    View->FormPosition.Width = 160;
    Data.DS->FieldByName(u"NAME")->SetDisplayWidth(10);
    int Without = 0, Start = 0;
    // The first pass runs without the option and records the range and the first control's left
    // edge; the second pass, with the option added, checks against them.
    for (bool Consistent : {false, true}) {
        SCOPED_TRACE(Consistent);
        if (Consistent) View->Options.Include(rvoConsistentEditWidth);
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
            TControlScrollBar* Bar = F->ScrollBox->HorzScrollBar();
            if (!Consistent) {
                Without = Bar->Range();
                Start = View->FieldControls()[0]->Left();
            } else {
                // The range without the option less the label column and the right margin.
                EXPECT_EQ(Bar->Range(), Without - Start - View->Margin.RightOffset);
                // With the range no wider than the client area, the bar has nothing to scroll and
                // stays hidden.
                EXPECT_LE(Bar->Range(), F->ScrollBox->ClientWidth());
                EXPECT_FALSE(Bar->IsScrollBarVisible());
            }
            View->OKBtn->Click();
        }));
        EXPECT_TRUE(View->Execute());
        ASSERT_EQ(Script.Asked().size(), 1u);
    }
}

// Escape closes a focused combo's open list and leaves the view open; the next Escape cancels.
TEST(RecordViewLines, EscapeClosesAnOpenListBeforeItCancelsTheView) {
    TTempFolder Folder;
    TForm Owner{nullptr};
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* Combo = new TdaDBComboBox(&Owner);
    Combo->SetName(u"NameCombo");
    Combo->SetParent(&Owner);
    // Two items, so the list has something to drop down.
    Combo->Items()->Add(u"bravo");
    Combo->Items()->Add(u"Straße 100%");
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    // The dialog's ControlType line puts the borrowed combo on NAME.
    View->Options.Include(rvoUseCustomControls);
    View->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        Combo->SetFocus();
        ProcessMessages();
        Combo->DropDown();
        ASSERT_TRUE(Combo->ReadDroppedDown());
        // The first Escape only closes the open list; the view stays open.
        KeyMessages(Combo, VK_ESCAPE);
        EXPECT_FALSE(Combo->ReadDroppedDown());
        EXPECT_EQ(F->ModalResult(), mrNone);
        // With no list open and nothing typed, Escape cancels with no confirmation, so Asked holds
        // only the form.
        KeyMessages(Combo, VK_ESCAPE);
        EXPECT_EQ(F->ModalResult(), mrCancel);
    }));
    EXPECT_FALSE(View->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
}

TEST(RecordViewLines, TheDataSetsControlInfoChoosesTheControlsWhenAllowed) {
    TForm Owner{nullptr};
    auto* DS = new TTypedDataSet(&Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->FieldDefs().Add(u"DONE", ftString, 1);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"Servo");
    DS->FieldByName(u"DONE")->SetAsString(u"Y");
    DS->Post();
    // The dataset's line names the field, the kind, and the checked and unchecked values: DONE
    // becomes a check box that is ticked for "Y" and cleared for "N".
    DS->Types.Add(u"DONE;CheckBox;Y;N");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    View->Options.Include(rvoUseCustomControls);
    // NAME holds "Servo", the checked value of this line, so when the dialog's own list is used,
    // NAME's box is expected to be ticked.
    View->ControlType()->Add(u"NAME;CheckBox;Servo;Stepper"); // the dialog's own list
    for (bool FromDataSet : {true, false}) {
        // The setting chooses between the dataset's list and the dialog's own; both runs use the
        // same dialog and record.
        View->ControlInfoInDataset = FromDataSet;
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
            ASSERT_EQ(View->FieldControls().size(), 2u);
            auto* Name = dynamic_cast<TdaDBCheckBox*>(View->FieldControls()[0]);
            auto* Done = dynamic_cast<TdaDBCheckBox*>(View->FieldControls()[1]);
            // The dataset's list, when used, stands alone: the dialog's own line is not mixed in.
            EXPECT_EQ(Name == nullptr, FromDataSet);
            EXPECT_EQ(Done != nullptr, FromDataSet);
            if (Done) {
                EXPECT_EQ(Done->ValueChecked, u"Y");
                EXPECT_EQ(Done->ValueUnchecked, u"N");
                // The record's DONE is "Y", the checked value.
                EXPECT_TRUE(Done->Checked());
            }
            if (Name) {
                EXPECT_TRUE(Name->Checked());
            }
            View->OKBtn->Click();
        }));
        EXPECT_TRUE(View->Execute()) << FromDataSet;
    }
}

// The check box line reads and writes the value's text: a Boolean whose handler pair shows "Yes"
// and "No" is ticked for True, and a click writes the value it shows.
TEST(RecordViewLines, ACheckBoxLineReadsAndWritesTheValueWhateverTheFieldsHandlers) {
    TForm Owner{nullptr};
    auto* DS = new TTypedDataSet(&Owner);
    DS->FieldDefs().Add(u"ACTIVE", ftBoolean);
    DS->Open();
    for (const bool V : {true, false}) {
        DS->Append();
        DS->FieldByName(u"ACTIVE")->SetAsBoolean(V);
        DS->Post();
    }
    TField* F = DS->FieldByName(u"ACTIVE");
    // The handlers make the field display "Yes" or "No" and read those texts back, while the Types
    // line uses True and False.
    F->OnGetText = [](TField* Sender, String& Text, bool) {
        Text = Sender->IsNull() ? String() : Sender->AsBoolean() ? u"Yes" : u"No";
    };
    F->OnSetText = [](TField* Sender, const String& Text) { Sender->SetAsBoolean(Text == u"Yes"); };
    // True is the checked value and False the unchecked one.
    DS->Types.Add(u"ACTIVE;CheckBox;True;False");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    View->Options.Include(rvoUseCustomControls);
    // The first run edits the True record and the second the False one, so each run starts from a
    // record the earlier run left alone.
    for (const bool Was : {true, false}) {
        SCOPED_TRACE(Was ? "a True record" : "a False record");
        DS->First();
        if (!Was) DS->Next();
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
            ASSERT_EQ(View->FieldControls().size(), 1u);
            auto* Box = dynamic_cast<TdaDBCheckBox*>(View->FieldControls()[0]);
            ASSERT_NE(Box, nullptr);
            EXPECT_EQ(Box->Checked(), Was);
            // The click lands four pixels in from the left at half height, where the box glyph is
            // drawn, and toggles it.
            ClickMessages(Box, {4, Box->Height() / 2});
            EXPECT_EQ(Box->Checked(), !Was);
            View->OKBtn->Click();
        }));
        EXPECT_TRUE(View->Execute());
        // After OK, the field holds the toggled value and not null.
        EXPECT_FALSE(F->IsNull());
        EXPECT_EQ(F->AsBoolean(), !Was);
    }
}

// The edits take their picture masks from the list the dialog's setting chooses, as the control
// types are chosen: the dataset's when it keeps one and the dialog lets it, else the dialog's own,
// and then the dataset's list is not read behind it.
TEST(RecordViewLines, TheListThatTheSettingChoosesGivesTheEditsTheirMasks) {
    TForm Owner{nullptr};
    auto* DS = new masked::TdaTable(&Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 10);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"NAME")->SetAsString(u"123");
    DS->Post();
    // The dataset's mask line for NAME: the field name, the mask "###" and two flags, separated by
    // tabs.
    DS->Masks.Add(u"NAME\t###\tF\tT");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* View = new TdaRecordViewDialog(&Owner);
    View->SetDataSource(Source);
    const struct {
        bool FromDataSet;
        const char16_t* OwnLine;
        const char16_t* Mask;
    } Cases[] = {
        {true, u"NAME\tLLL\tF\tT", u"###"},
        {false, u"NAME\tLLL\tF\tT", u"LLL"},
        {false, nullptr, u""},
    };
    for (const auto& C : Cases) {
        View->PictureMaskFromDataSet = C.FromDataSet;
        // The own list is cleared on every pass, so a line from an earlier case never carries
        // over.
        View->PictureMasks()->Clear();
        if (C.OwnLine) View->PictureMasks()->Add(C.OwnLine);
        TQuestionScript Script;
        Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm*) {
            ASSERT_EQ(View->FieldControls().size(), 1u);
            auto* Edit = dynamic_cast<TdaDBCustomEdit*>(View->FieldControls()[0]);
            ASSERT_NE(Edit, nullptr);
            EXPECT_EQ(Edit->Picture()->PictureMask(), C.Mask) << C.FromDataSet;
            View->CancelBtn->Click();
        }));
        // Cancel with nothing typed asks nothing, so each pass adds only its form; Execute's
        // result is not checked.
        View->Execute();
        EXPECT_EQ(Script.Asked().size(), 1u);
    }
}

TEST(RecordViewPicture, APngInAnSqliteGraphicShowsInItsImageControl) {
    TTempFolder Folder;
    // A 40 x 20 picture: red, with a blue right half.
    TPngImage Png;
    Png.SetSize(40, 20);
    Png.Canvas()->Brush()->SetColor(clRed);
    Png.Canvas()->FillRect(TRect(0, 0, 20, 20));
    Png.Canvas()->Brush()->SetColor(clBlue);
    Png.Canvas()->FillRect(TRect(20, 0, 40, 20));
    TBytesStream Bytes;
    Png.SaveToStream(&Bytes);
    std::string Hex;
    // Each byte becomes two lowercase hex digits, high nibble first, as SQLite's X'...' blob
    // literal needs; the byte 0xA7, for example, becomes "a7".
    for (Byte B : Bytes.Bytes()) {
        static const char Digits[] = "0123456789abcdef";
        Hex += Digits[B >> 4];
        Hex += Digits[B & 15];
    }
    const std::string File = Folder.Sys("boards.sqlite");
    // The column is declared GRAPHIC, and the test requires the SQLite dataset to open it as
    // ftGraphic. The second row has no picture.
    Sqlite3(File, "CREATE TABLE boards (ID INTEGER NOT NULL UNIQUE, NAME VARCHAR(20), PHOTO GRAPHIC);"
                  "INSERT INTO boards VALUES (1, 'Uno', X'" +
                      Hex +
                      "');"
                      "INSERT INTO boards VALUES (2, 'Nano', NULL);");
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"boards");
    DS->Open();
    ASSERT_EQ(DS->FieldByName(u"PHOTO")->DataType(), ftGraphic);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* View = new TdaRecordViewDialog(&Form);
    View->SetDataSource(Source);
    TQuestionScript Script;
    Script.Answer(User<TdaRecordViewForm>([&](TdaRecordViewForm* F) {
        TDBImage* Image = nullptr;
        for (TControl* C : F->DlgComponent->FieldControls())
            if (auto* I = dynamic_cast<TDBImage*>(C)) Image = I;
        ASSERT_NE(Image, nullptr);
        EXPECT_EQ(Image->DataField(), u"PHOTO");
        // The stored picture keeps its 40 by 20 size.
        EXPECT_EQ(Image->Picture()->Width(), 40);
        EXPECT_EQ(Image->Picture()->Height(), 20);
        ProcessMessages();
        const std::unique_ptr<TBitmap> Shot = GrabControl(F);
        GrabToPng(Shot.get(), Folder, "record-view-picture.png");
        // The picture whole in the middle of the control: red left of its centre, blue right.
        const std::unique_ptr<TBitmap> Shown = GrabControl(Image);
        // Five pixels either side of the image's centre fall in the picture's red and blue halves
        // when it is drawn whole in the middle.
        const int X = Image->Width() / 2, Y = Image->Height() / 2;
        EXPECT_EQ(RgbOf(*Shown, X - 5, Y), ColorToRGB(clRed));
        EXPECT_EQ(RgbOf(*Shown, X + 5, Y), ColorToRGB(clBlue));
        // The picture's half width is 20, so 25 pixels left of the centre lies outside it and must
        // show the window colour; this is only checked when the control is at least 60 wide.
        if (Image->Width() >= 60) {
            EXPECT_EQ(RgbOf(*Shown, X - 25, Y), ColorToRGB(clWindow)) << "nothing beyond the picture";
        }
        // The next record has no picture.
        DS->Next();
        ProcessMessages();
        EXPECT_TRUE(Image->Picture()->Empty());
        // The handler is called directly with no sender, rather than clicking the button.
        F->DlgComponent->CancelBtnClick(nullptr);
    }));
    View->Execute();
    EXPECT_EQ(Script.Asked().size(), 1u);
}

namespace memo_popup {
// A memory table that answers to the name of a table kind, so that its "ReadOnly" counts.
class TTable : public TMemDataSet {
    DECLARE_CLASS(TTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
};
} // namespace memo_popup

// F2 in a memo edit opens the memo window at the edit's caret, in its font, captioned with the
// display label; it only shows the text when the field or a read-only table refuses edits.
TEST(RecordViewMemoPopup, OpensAtTheCaretAndOnlyShowsWhatCannotBeEdited) {
    struct TCase {
        const char* Name;
        bool FieldReadOnly, TableReadOnly, PlainDataSet;
        bool ViewOnly;
    } Cases[] = {
        {"editable table", false, false, false, false},
        {"read-only field", true, false, false, true},
        {"read-only table", false, true, false, true},
        // Any dataset that refuses changes shows its text only, table or not.
        {"read-only dataset that is no table", false, true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case has its own form, which takes the dataset, source and edit with it at the end
        // of the pass.
        TForm Form(nullptr);
        // The plain memory dataset is used for the one case whose dataset is not of a table kind.
        TMemDataSet* DS = C.PlainDataSet ? new TMemDataSet(&Form) : new memo_popup::TTable(&Form);
        DS->FieldDefs().Add(u"NOTES", ftMemo, 0);
        DS->Open();
        DS->Append();
        DS->FieldByName(u"NOTES")->SetAsString(u"Blink the LED");
        DS->Post();
        DS->FieldByName(u"NOTES")->SetDisplayLabel(u"Sketch notes");
        // The read-only flags are set only after the record is posted.
        DS->FieldByName(u"NOTES")->SetReadOnly(C.FieldReadOnly);
        DS->SetReadOnly(C.TableReadOnly);
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Edit = new TdaDBEditMemo(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(8, 8, 200, 40);
        Edit->SetDataSource(Source);
        Edit->SetDataField(u"NOTES");
        // The test expects the memo window to open in this font size, 14.
        Edit->Font()->SetSize(14);
        Form.Show();
        ProcessMessages();
        Edit->SetFocus();
        // The caret at 5 is the position the memo window is expected to open at.
        Edit->SetSelStart(5);
        TQuestionScript Script;
        Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            EXPECT_EQ(U8(Dlg->Caption()), "Sketch notes");
            EXPECT_EQ(U8(Dlg->Memo->Text()), "Blink the LED");
            EXPECT_EQ(Dlg->Memo->SelStart(), 5);
            EXPECT_EQ(Dlg->Memo->Font()->Size(), 14);
            EXPECT_EQ(Dlg->Memo->ReadOnly(), C.ViewOnly);
            // In view-only cases the memo refuses edits and the Cancel button is hidden.
            EXPECT_EQ(Dlg->CancelBtn->Visible(), !C.ViewOnly);
            Dlg->SetModalResult(mrCancel);
        }));
        // F2 on the edit opens the memo window, which the script closes with Cancel; exactly one
        // window per case is expected.
        KeyMessages(Edit, VK_F2);
        EXPECT_EQ(Script.Asked().size(), 1u);
    }
}
