// The memo dialog: a memo field of an in-memory and of an SQLite dataset edited in the window,
// the confirmation asked when edited text is cancelled, read-only runs, and the component's Lines.
#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include "dataaware/foundation/IntlTestSupport.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"

#include <gtest/gtest.h>

namespace {

struct TDataSetKind {
    std::string Name;
    std::function<TDataSet*(TComponent* Owner, const TTempFolder& Folder)> Make;
};

// Builds the in-memory kind: an ID integer and a NOTES memo field, one appended record posted, so
// the dataset is open in browse state when the fixture binds it; the folder is not needed here.
TDataSet* MakeMem(TComponent* Owner, const TTempFolder&) {
    auto* DS = new TMemDataSet(Owner);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NOTES", ftMemo);
    DS->Open();
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(1);
    // The CR LF pair is part of the stored text, and every test compares the memo and field
    // against exactly this two-line value.
    DS->FieldByName(u"NOTES")->SetAsString(u"Blink the LED\r\nevery second");
    DS->Post();
    return DS;
}

// Builds the SQLite kind by running the sqlite3 program on a file in the temporary folder, so the
// table holds the same record as the in-memory kind, with char(13) || char(10) putting the same CR
// LF into the text.
TDataSet* MakeSQLite(TComponent* Owner, const TTempFolder& Folder) {
    const std::string File = Folder.Sys("sketches.sqlite");
    const TChildRun Run = RunProgram(
        {"sqlite3", File,
         "CREATE TABLE sketches (ID INTEGER NOT NULL UNIQUE, NOTES TEXT);"
         "INSERT INTO sketches VALUES (1, 'Blink the LED' || char(13) || char(10) || 'every second');"});
    // A failed sqlite3 run throws with the program's output, so SetUp stops there instead of
    // opening a missing or empty table.
    if (!Run.Succeeded) throw std::runtime_error("sqlite3: " + Run.Output);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"sketches");
    DS->Open();
    return DS;
}

// Each test runs once per dataset kind. Folder is declared before Owner, so it is destroyed after
// Owner and after the dataset, source and dialog Owner holds.
class MemoDialog : public ::testing::TestWithParam<TDataSetKind> {
protected:
    TTempFolder Folder;
    TComponent Owner{nullptr};
    TDataSet* DS = nullptr;
    TDataSource* Source = nullptr;
    TdaMemoDialog* Dialog = nullptr;

    // The dataset is made first so the source can point at it, then the dialog is bound to the
    // source and the NOTES field; the caption set here is the one the first test checks.
    void SetUp() override {
        DS = GetParam().Make(&Owner, Folder);
        Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        Dialog = new TdaMemoDialog(&Owner);
        Dialog->SetDataSource(Source);
        Dialog->SetDataField(u"NOTES");
        Dialog->SetCaption(u"Sketch notes");
    }
};

// What the user does in the shown window, as a scripted answer to its modal run.
// The modal loop's closing step: the window closes only when its close query allows it.
bool Closes(TdaMemoDlg* Dlg) {
    // A refused close, such as a No to the cancel question, resets the modal result to mrNone so
    // the window stays open, which the following steps rely on.
    if (Dlg->CloseQuery()) return true;
    Dlg->SetModalResult(mrNone);
    return false;
}

// The user types into the memo and presses Escape, which closes the window once the question
// (answered Yes) allows it.
auto ScribbleAndEscape() {
    // Typing first makes the text edited, so Escape both sets mrCancel and makes CloseQuery ask
    // the question; each caller scripts mrYes as the next answer, which lets the window close.
    return User<TdaMemoDlg>([](TdaMemoDlg* Dlg) {
        CharMessages(Dlg->Memo, u"scribble ");
        KeyMessages(Dlg->Memo, VK_ESCAPE);
        EXPECT_TRUE(Closes(Dlg));
        EXPECT_EQ(Dlg->ModalResult(), mrCancel);
    });
}

} // namespace

// The script's answers are used in order: the first plays the window's modal run, the second
// answers the cancel question, and Asked() records both, so the question is entry 1.
TEST_P(MemoDialog, EditsTheFieldAndAsksBeforeEditedTextIsCancelled) {
    TQuestionScript Script;
    Script
        .Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            EXPECT_EQ(U8(Dlg->Caption()), "Sketch notes");
            EXPECT_EQ(U8(Dlg->Memo->Text()), "Blink the LED\r\nevery second");
            EXPECT_FALSE(Dlg->OKBtn->Enabled()); // until the text changes
            EXPECT_TRUE(Dlg->CancelBtn->Visible());
            Dlg->Memo->SetFocus();
            // Ctrl+End puts the caret after "second", so the typed text becomes "...every second
            // twice".
            KeyMessages(Dlg->Memo, VK_END, TShiftState{ssCtrl});
            CharMessages(Dlg->Memo, u" twice");
            EXPECT_TRUE(Dlg->OKBtn->Enabled());
            auto Picture = GrabControl(Dlg);
            GrabToPng(Picture.get(), Folder, "memo-dialog-" + GetParam().Name + ".png");
            // Escape: the question comes, No keeps the window and the text.
            KeyMessages(Dlg->Memo, VK_ESCAPE);
            // Escape on edited text sets mrCancel, but the scripted No makes CloseQuery refuse, so
            // the window and its text survive.
            EXPECT_EQ(Dlg->ModalResult(), mrCancel);
            EXPECT_FALSE(Closes(Dlg));
            EXPECT_EQ(U8(Dlg->Memo->Text()), "Blink the LED\r\nevery second twice");
            // Ctrl+Enter closes with OK, and OK asks nothing.
            KeyMessages(Dlg->Memo, VK_RETURN, TShiftState{ssCtrl});
            // Ctrl+Enter gives mrOk and Closes succeeds without a further question, which is why
            // Asked() stays at two entries.
            EXPECT_EQ(Dlg->ModalResult(), mrOk);
            EXPECT_TRUE(Closes(Dlg));
        }))
        .Answer(mrNo);
    EXPECT_TRUE(Dialog->Execute());
    ASSERT_EQ(Script.Asked().size(), 2u);
    const TQuestion& Q = Script.Asked()[1];
    EXPECT_EQ(Q.Kind, qkMessageDlg);
    EXPECT_EQ(U8(Q.Text), "Changes have been made!  Are you sure you wish to cancel?");
    EXPECT_EQ(Q.DlgType, mtConfirmation);
    EXPECT_EQ(Q.DlgButtons, (TMsgDlgButtons{mbYes, mbNo}));
    // The dataset was put into edit mode and holds the text; posted, it is stored.
    ASSERT_EQ(DS->State(), dsEdit);
    DS->Post();
    DS->Close();
    DS->Open();
    EXPECT_EQ(U8(DS->FieldByName(u"NOTES")->AsString()), "Blink the LED\r\nevery second twice");
}

// Ctrl+Enter and F2 close with OK only when OK can be pressed: an unchanged text leaves the
// window open and the record out of editing, as the disabled OK button does.
TEST_P(MemoDialog, CtrlEnterAndF2WaitForAChangeAsTheOKButtonDoes) {
    // Focus leaves the caret at the start, so "!" lands before "Blink"; only after that change
    // does F2 give mrOk, and the field then reads "!Blink the LED...".
    TQuestionScript Script;
    Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
        Dlg->Memo->SetFocus();
        KeyMessages(Dlg->Memo, VK_RETURN, TShiftState{ssCtrl});
        KeyMessages(Dlg->Memo, VK_F2);
        EXPECT_EQ(Dlg->ModalResult(), mrNone);
        CharMessages(Dlg->Memo, u"!");
        KeyMessages(Dlg->Memo, VK_F2);
        EXPECT_EQ(Dlg->ModalResult(), mrOk);
    }));
    EXPECT_TRUE(Dialog->Execute());
    // The record stays in dsEdit, so the field value checked below is the unposted edit.
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(U8(DS->FieldByName(u"NOTES")->AsString()), "!Blink the LED\r\nevery second");
}

TEST_P(MemoDialog, YesToTheQuestionCancelsAndLeavesTheFieldAlone) {
    TQuestionScript Script;
    Script.Answer(ScribbleAndEscape()).Answer(mrYes);
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Script.Asked().size(), 2u);
    // Answering Yes cancels: Execute returns false, the record is never put into edit mode and the
    // text is unchanged.
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(U8(DS->FieldByName(u"NOTES")->AsString()), "Blink the LED\r\nevery second");
}

TEST_P(MemoDialog, AViewOnlyRunOrAReadOnlyFieldShowsTheTextAndNeverWritesIt) {
    // The first pass makes the run view-only through the attributes; the second keeps the
    // attributes sizeable and makes the field itself read-only, and both must give a read-only
    // memo, no Cancel button and an OK button that works without a change.
    for (bool ViewOnly : {true, false}) {
        if (ViewOnly)
            Dialog->SetMemoAttributes(TdaMemoAttributes{mViewOnly, mWordWrap});
        else
            DS->FieldByName(u"NOTES")->SetReadOnly(true);
        TQuestionScript Script;
        Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            EXPECT_TRUE(Dlg->Memo->ReadOnly());
            EXPECT_FALSE(Dlg->CancelBtn->Visible());
            EXPECT_TRUE(Dlg->OKBtn->Enabled());
            // The border follows the attributes: view-only gives a dialog border, while the
            // read-only-field pass still has the sizeable attributes restored below.
            EXPECT_EQ(Dlg->BorderStyle(), ViewOnly ? Forms::bsDialog : Forms::bsSizeable);
            CharMessages(Dlg->Memo, u"typed");
            EXPECT_EQ(U8(Dlg->Memo->Text()), "Blink the LED\r\nevery second");
            Dlg->OKBtn->Click();
            EXPECT_TRUE(Closes(Dlg)); // nothing changed: nothing is asked
        }));
        EXPECT_TRUE(Dialog->Execute()) << ViewOnly;
        // Only the modal run itself is recorded: with nothing changed, OK asks no question.
        EXPECT_EQ(Script.Asked().size(), 1u) << ViewOnly;
        EXPECT_EQ(DS->State(), dsBrowse) << ViewOnly;
        // Restoring the sizeable attributes makes the second pass test the read-only field alone.
        Dialog->SetMemoAttributes(TdaMemoAttributes{mSizeable, mWordWrap});
    }
}

// Any read-only field, not only a blob, makes the run view-only: an editable window would take
// the typing and then fail to write it.
TEST_P(MemoDialog, AReadOnlyFieldThatIsNoBlobIsShownViewOnlyToo) {
    // ID is an integer field, so the memo shows it as the text "1".
    Dialog->SetDataField(u"ID");
    DS->FieldByName(u"ID")->SetReadOnly(true);
    TQuestionScript Script;
    Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
        EXPECT_EQ(U8(Dlg->Memo->Text()), "1");
        EXPECT_TRUE(Dlg->Memo->ReadOnly());
        EXPECT_FALSE(Dlg->CancelBtn->Visible());
        Dlg->OKBtn->Click();
    }));
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 1);
}

// Each MemoDialog test runs once per kind, and the Name becomes the test name suffix and part of
// the picture file name.
INSTANTIATE_TEST_SUITE_P(DataSets, MemoDialog,
                         ::testing::Values(TDataSetKind{"Memory", MakeMem},
                                           TDataSetKind{"SQLite", MakeSQLite}),
                         [](const auto& Info) { return Info.param.Name; });

// Without a data source the dialog edits its own Lines: Cancel with Yes keeps "first", OK keeps
// the memo's text, and each run fires OnInitDialog with Form set to the shown window and
// OnCloseDialog once, leaving Form null afterwards.
TEST(MemoDialogLines, WithoutAFieldItEditsItsLinesAndCancelLeavesThem) {
    TComponent Owner(nullptr);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->Lines()->Add(u"first");
    int Inits = 0, Closed = 0;
    Dialog->OnInitDialog = [&](TdaMemoDlg* Dlg) {
        ++Inits;
        EXPECT_EQ(Dialog->Form, Dlg);
    };
    Dialog->OnCloseDialog = [&](TdaMemoDlg*) { ++Closed; };
    {
        TQuestionScript Script;
        Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            // With no user button captions set, the user button panel stays hidden.
            EXPECT_FALSE(Dlg->UserButtonPanel->Visible()); // no captions: no user buttons
            KeyMessages(Dlg->Memo, VK_END, TShiftState{ssCtrl});
            CharMessages(Dlg->Memo, u" line");
            Dlg->CancelBtn->Click();
            EXPECT_TRUE(Closes(Dlg));
        }));
        Script.Answer(mrYes);
        EXPECT_FALSE(Dialog->Execute());
    }
    EXPECT_EQ(U8(Dialog->Lines()->Text()), "first\r\n");
    {
        TQuestionScript Script;
        Dialog->SetUserButton1Caption(u"&Template");
        // Setting only the first caption shows the panel and that one button; its handler receives
        // the memo and adds a line, which OK then keeps in Lines.
        Dialog->OnUserButton1Click = [](TdaMemoDlg*, TMemo* Memo) { Memo->Lines()->Add(u"void setup() {}"); };
        Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            EXPECT_TRUE(Dlg->UserButtonPanel->Visible());
            EXPECT_TRUE(Dlg->UserButton1->Visible());
            EXPECT_FALSE(Dlg->UserButton2->Visible());
            Dlg->UserButton1->Click();
            Dlg->OKBtn->Click();
            EXPECT_TRUE(Closes(Dlg));
        }));
        EXPECT_TRUE(Dialog->Execute());
    }
    EXPECT_EQ(U8(Dialog->Lines()->Text()), "first\r\nvoid setup() {}\r\n");
    // Two runs give two init and two close events.
    EXPECT_EQ(Inits, 2);
    EXPECT_EQ(Closed, 2);
    EXPECT_EQ(Dialog->Form, nullptr);
}

TEST(MemoDialogLines, TheCancelQuestionIsTheApplicationsTranslatedText) {
    TGlobalIntlScope Restore;
    TdaIntl Translated(nullptr);
    // The connected translation's warning replaces the English question shown in the dataset test,
    // and Last() is that question.
    Translated.UserMessages()->MemoChangesWarning = u"Teksten er endret!  Vil du virkelig avbryte?";
    Translated.SetConnected(true);
    TComponent Owner(nullptr);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->Lines()->Add(u"first");
    TQuestionScript Script;
    Script.Answer(ScribbleAndEscape()).Answer(mrYes);
    EXPECT_FALSE(Dialog->Execute());
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(U8(Script.Last().Text), "Teksten er endret!  Vil du virkelig avbryte?");
    EXPECT_EQ(U8(Dialog->Lines()->Text()), "first\r\n");
}

TEST(MemoDialogLines, AGivenSizeKeepsTheCentredPlace) {
    TComponent Owner(nullptr);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->SetDlgWidth(400);
    Dialog->SetDlgHeight(300);
    TQuestionScript Script;
    Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
        EXPECT_EQ(Dlg->Width(), 400);
        EXPECT_EQ(Dlg->Height(), 300);
        const TRect Work = Screen->WorkAreaRect();
        // The window's centre must lie within 2 pixels of the work area's centre, with the given
        // 400 by 300 size kept.
        EXPECT_NEAR(Dlg->Left() + Dlg->Width() / 2, (Work.Left + Work.Right) / 2, 2);
        // The memo must end above the buttons, so the given size never lets it cover them.
        EXPECT_LT(Dlg->Memo->Top() + Dlg->Memo->Height(), Dlg->OKBtn->Top());
        Dlg->CancelBtn->Click();
    }));
    EXPECT_FALSE(Dialog->Execute());
}

// The memo leaves room for the sizing frame of the system the library reports.
TEST(MemoDialogLines, TheMemoLeavesRoomForTheSizingFrame) {
    // The expected sizes below are the ones for a system the library reports as Vista or later.
    ASSERT_TRUE(daIsVistaOrLater());
    TComponent Owner(nullptr);
    auto* Dialog = new TdaMemoDialog(&Owner);
    Dialog->SetDlgWidth(400);
    Dialog->SetDlgHeight(300);
    TQuestionScript Script;
    Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
        // For example, with a dialog frame of 3, a caption of 23, a sizing frame of 4 and a scale
        // of 1, the memo is 300 - (6 + 23 + 53) - 4 = 214 high and the buttons' top is 214 + 17 =
        // 231.
        const int Frame =
            2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + ScaleFromDesign(53);
        EXPECT_EQ(Dlg->Memo->Width(), Dlg->Width() - GetSystemMetrics(SM_CXFRAME) - ScaleFromDesign(20));
        EXPECT_EQ(Dlg->Memo->Height(), Dlg->Height() - Frame - GetSystemMetrics(SM_CYFRAME));
        // The buttons' top is the memo's height and 17.
        EXPECT_EQ(Dlg->OKBtn->Top(), Dlg->Memo->Height() + ScaleFromDesign(17));
        EXPECT_EQ(Dlg->CancelBtn->Top(), Dlg->OKBtn->Top());
        // The user buttons' panel: a raised bevel inside a lowered one.
        EXPECT_EQ(Dlg->UserButtonPanel->BevelInner(), bvRaised);
        EXPECT_EQ(Dlg->UserButtonPanel->BevelOuter(), bvLowered);
        Dlg->CancelBtn->Click();
    }));
    EXPECT_FALSE(Dialog->Execute());
}

TEST(MemoDialogLines, ItsButtonsAndFontStyleAreTheApplicationsTranslatedOnes) {
    TTempFolder Folder;
    // Each pass opens its own intl scope, so the plain pass's translation does not carry over into
    // the glyph pass.
    for (bool Bitmapped : {false, true}) {
        TGlobalIntlScope Restore;
        TdaIntl Translated(nullptr);
        Translated.BtnOKCaption = u"&Lagre";
        Translated.BtnCancelCaption = u"Avbryt";
        Translated.OKCancelBitmapped = Bitmapped;
        Translated.DialogFontStyle = TFontStyles{fsBold};
        Translated.SetConnected(true);
        TComponent Owner(nullptr);
        auto* Dialog = new TdaMemoDialog(&Owner);
        // The italic component font is set so the test can tell the memo's font apart from the
        // bold window style.
        Dialog->Font()->SetStyle(TFontStyles{fsItalic});
        Dialog->Lines()->Add(u"first");
        TQuestionScript Script;
        Script.Answer(User<TdaMemoDlg>([&](TdaMemoDlg* Dlg) {
            EXPECT_EQ(Dlg->OKBtn->Caption(), u"&Lagre");
            EXPECT_EQ(Dlg->CancelBtn->Caption(), u"Avbryt");
            // OKCancelBitmapped decides whether the buttons are created as bitmap buttons, checked
            // by whether the cast succeeds.
            EXPECT_EQ(dynamic_cast<TBitBtn*>(Dlg->OKBtn) != nullptr, Bitmapped);
            EXPECT_EQ(dynamic_cast<TBitBtn*>(Dlg->CancelBtn) != nullptr, Bitmapped);
            EXPECT_TRUE(Dlg->OKBtn->Visible());
            EXPECT_TRUE(Dlg->CancelBtn->Visible());
            EXPECT_TRUE(Dlg->Font()->Style().Contains(fsBold));
            for (TButton* B : {Dlg->OKBtn, Dlg->CancelBtn})
                EXPECT_TRUE(B->Font()->Style().Contains(fsBold));
            // The memo keeps the component's font: the style is the window's, not the text's.
            EXPECT_EQ(Dlg->Memo->Font()->Style(), TFontStyles{fsItalic});
            auto Picture = GrabControl(Dlg);
            GrabToPng(Picture.get(), Folder,
                      std::string("memo-dialog-translated-") + (Bitmapped ? "glyphs" : "plain") + ".png");
            KeyMessages(Dlg->Memo, VK_END, TShiftState{ssCtrl});
            CharMessages(Dlg->Memo, u" line");
            Dlg->OKBtn->Click();
            EXPECT_TRUE(Closes(Dlg));
        }));
        EXPECT_TRUE(Dialog->Execute()) << Bitmapped;
        EXPECT_EQ(Script.Asked().size(), 1u) << Bitmapped;
        // Lines ended with a line break, so Ctrl+End puts the caret on the empty last line and "
        // line" becomes a line of its own, giving "first\r\n line\r\n".
        EXPECT_EQ(U8(Dialog->Lines()->Text()), "first\r\n line\r\n") << Bitmapped;
    }
}
