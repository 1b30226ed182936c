/*
 * Checks that message boxes, message dialogs, input queries, modal runs and the exception box each
 * become a TQuestion record carrying buttons in order, their results, and default and cancel
 * results. A TQuestionScript answers these records in order or through a handler; scripts nest,
 * the newest answering, and they also answer questions from another thread. A question nobody
 * scripted throws EUnscriptedQuestion and is counted by TExpectUnscripted, even when the exception
 * is caught on the way. The second half uses RealDialogs to clear the scripting environment
 * variable, so the toolkit's own message box, input dialog and print dialog show. A timer acts on
 * the first modal widget that appears and then closes it.
 */
#include "support/QuestionTestSupport.h"
#include "platform/gui/Questions.h"
#include "platform/gui/TitleBar.h"
#include "platform/gui/qt/QuestionsQt.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "support/PdfTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// Flattens the button captions in order so a whole row can be compared at once.
std::vector<String> Captions(const TQuestion& Q) {
    std::vector<String> Result;
    for (const TQuestionButton& B : Q.Buttons)
        Result.push_back(B.Caption);
    return Result;
}

std::vector<int> Results(const TQuestion& Q) {
    std::vector<int> Result;
    for (const TQuestionButton& B : Q.Buttons)
        Result.push_back(B.Result);
    return Result;
}

} // namespace

TEST(Questions, MessageBoxButtonsIconsAndDefaults) {
    // Cancel 0 means no button answers Escape, as with Abort/Retry/Ignore and Yes/No. Icon is
    // mtCustom when the flags name no icon.
    struct Case {
        unsigned Flags;
        std::vector<String> Captions;
        std::vector<int> Results;
        int Default, Cancel;
        TMsgDlgType Icon;
    };
    const Case Cases[] = {
        {MB_OK, {u"OK"}, {IDOK}, IDOK, IDOK, mtCustom},
        {MB_OKCANCEL | MB_ICONQUESTION, {u"OK", u"Cancel"}, {IDOK, IDCANCEL}, IDOK, IDCANCEL, mtConfirmation},
        {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2,
         {u"&Abort", u"&Retry", u"&Ignore"},
         {IDABORT, IDRETRY, IDIGNORE},
         IDRETRY,
         0,
         mtError},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
         {u"&Yes", u"&No", u"Cancel"},
         {IDYES, IDNO, IDCANCEL},
         IDCANCEL,
         IDCANCEL,
         mtWarning},
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
         {u"&Yes", u"&No"},
         {IDYES, IDNO},
         IDNO,
         0,
         mtInformation},
        // A default button beyond those shown falls back to the first.
        {MB_RETRYCANCEL | MB_DEFBUTTON4 | MB_TASKMODAL,
         {u"&Retry", u"Cancel"},
         {IDRETRY, IDCANCEL},
         IDRETRY,
         IDCANCEL,
         mtCustom},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Flags);
        TQuestionScript Script;
        // The handler always presses the last button, so MessageBox returns the last result of
        // each case.
        Script.SetHandler([](const TQuestion& Q, TAnswer& A) { A.Result = Q.Buttons.back().Result; });
        EXPECT_EQ(MessageBox(42, u"Text", u"Title", C.Flags), C.Results.back());
        const TQuestion& Q = Script.Last();
        EXPECT_EQ(Q.Kind, qkMessageBox);
        EXPECT_EQ(Q.Caption, u"Title");
        EXPECT_EQ(Q.Text, u"Text");
        EXPECT_EQ(Q.OwnerHandle, 42u);
        EXPECT_EQ(Q.Flags, C.Flags);
        EXPECT_EQ(Captions(Q), C.Captions);
        EXPECT_EQ(Results(Q), C.Results);
        EXPECT_EQ(Q.DefaultResult, C.Default);
        EXPECT_EQ(Q.CancelResult, C.Cancel);
        EXPECT_EQ(Q.Icon, C.Icon);
    }
}

TEST(Questions, MessageBoxAnswersAndRefusals) {
    TExpectUnscripted Refusals;
    // The first answer leaves the question unchanged, so Yes/No/Cancel with DEFBUTTON2 gives IDNO.
    // IDNO answers the Yes/No box. IDCANCEL on Yes/No is refused because there is no cancel
    // button, and IDYES on Retry/Cancel is refused because no Yes button is shown.
    TQuestionScript Script;
    // An unchanged answer is the default button.
    Script.Answer([](const TQuestion&, TAnswer&) {}).Answer(IDNO).Answer(IDCANCEL).Answer(IDYES);
    EXPECT_EQ(MessageBox(0, u"Save?", u"", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(Script.Last().Caption, u"Error"); // no caption given
    EXPECT_EQ(MessageBox(0, u"Save?", u"App", MB_YESNO), IDNO);
    // Escape on a Yes/No box is no answer, nor is a button that is not shown.
    EXPECT_THROW(MessageBox(0, u"Save?", u"App", MB_YESNO), EUnscriptedQuestion);
    EXPECT_THROW(MessageBox(0, u"Go on?", u"App", MB_RETRYCANCEL), EUnscriptedQuestion);
    EXPECT_EQ(Refusals.Count(), 2);
    // An invalid button combination asks nothing.
    EXPECT_EQ(MessageBox(0, u"x", u"y", 0x0007), 0);
    // Four questions were asked, counting the two refused ones; the invalid combination was not
    // recorded.
    EXPECT_EQ(Script.Asked().size(), 4u);
    Script.Answer(IDOK);
    // The caption given to ApplicationMessageBox reaches the question unchanged.
    EXPECT_EQ(ApplicationMessageBox(u"Done", u"App"), IDOK);
    EXPECT_EQ(Script.Last().Caption, u"App");
}

TEST(Questions, UnscriptedQuestionsFailLoudly) {
    TExpectUnscripted Unscripted;
    // No script in a test run.
    EXPECT_THROW(ShowMessage(u"hello"), EUnscriptedQuestion);
    String Value = u"kept";
    EXPECT_THROW(InputQuery(u"C", u"P", Value), EUnscriptedQuestion);
    // A refused query leaves Value untouched.
    EXPECT_EQ(Value, u"kept");
    bool Ran = false;
    EXPECT_THROW(AskShowModal(nullptr, u"Form",
                              [&] {
                                  Ran = true;
                                  return mrOk;
                              }),
                 EUnscriptedQuestion);
    EXPECT_FALSE(Ran);
    // A script whose answers ran out.
    TQuestionScript Script;
    Script.Answer(mrOk);
    ShowMessage(u"one");
    try {
        ShowMessage(u"two");
        FAIL() << "the second question was answered";
    } catch (const EUnscriptedQuestion& E) {
        // The error names the question's text, so the failing question can be found.
        EXPECT_NE(E.Message().find(u"two"), String::npos);
    }
    // The refused "two" is recorded as asked too.
    EXPECT_EQ(Script.Asked().size(), 2u);
    // Reported also when the exception is caught on the way.
    try {
        ShowMessage(u"three");
    } catch (...) {
    }
    // Five refusals: ShowMessage, InputQuery, AskShowModal, "two" and "three", the last counted
    // though catch (...) swallowed it.
    EXPECT_EQ(Unscripted.Count(), 5);
}

TEST(Questions, ScriptsNestAndTheNewestAnswers) {
    TQuestionScript Outer;
    Outer.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDCANCEL; });
    {
        TQuestionScript Inner;
        Inner.Answer(IDOK);
        // While Inner lives it answers instead of Outer, and its one answer is used up here.
        EXPECT_EQ(MessageBox(0, u"a", u"b", MB_OKCANCEL), IDOK);
        EXPECT_EQ(Inner.PendingAnswers(), 0);
    }
    // Once Inner is gone, Outer's handler answers, and this is the only question Outer has seen.
    EXPECT_EQ(MessageBox(0, u"a", u"b", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(Outer.Asked().size(), 1u);
}

TEST(Questions, MessageDlgButtonsCaptionsAndResults) {
    // Supplies the caption for mtCustom dialogs and for ShowMessageFmt; it is reset to nullptr at
    // the end.
    SetQuestionTitleSource([] { return String(u"My Program"); });
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        String Caption;
        std::vector<String> Captions;
        int Default, Cancel;
    };
    const Case Cases[] = {
        {mtWarning, {mbOK}, u"Warning", {u"OK"}, mrOk, mrOk},
        {mtError, mbOKCancel, u"Error", {u"OK", u"Cancel"}, mrOk, mrCancel},
        {mtInformation,
         mbAbortRetryIgnore,
         u"Information",
         {u"&Abort", u"&Retry", u"&Ignore"},
         mrRetry,
         mrCancel},
        {mtConfirmation, mbYesNoCancel, u"Confirm", {u"&Yes", u"&No", u"Cancel"}, mrYes, mrCancel},
        {mtConfirmation, mbYesNo, u"Confirm", {u"&Yes", u"&No"}, mrYes, mrNo},
        {mtCustom,
         mbYesAllNoAllCancel + TMsgDlgButtons{mbHelp, mbClose},
         u"My Program",
         {u"&Yes", u"&No", u"Cancel", u"N&o to All", u"Yes to &All", u"&Help", u"&Close"},
         mrYes,
         mrCancel},
        {mtWarning, {mbAll, mbNoToAll}, u"Warning", {u"&All", u"N&o to All"}, mrAll, mrCancel},
    };
    for (const Case& C : Cases) {
        const TQuestion Q = CreateMessageDialog(u"Msg", C.Type, C.Buttons);
        SCOPED_TRACE(StringToUtf8(Q.Caption));
        EXPECT_EQ(Q.Kind, qkMessageDlg);
        EXPECT_EQ(Q.Caption, C.Caption);
        EXPECT_EQ(Q.Icon, C.Type);
        EXPECT_EQ(Q.DefaultResult, C.Default);
        EXPECT_EQ(Q.CancelResult, C.Cancel);
        EXPECT_EQ(Captions(Q), C.Captions);
    }
    // Every button in its order, with its result; Help does not close.
    const TQuestion All = CreateMessageDialog(u"Msg", mtCustom,
                                              mbYesAllNoAllCancel + mbAbortRetryIgnore +
                                                  TMsgDlgButtons{mbOK, mbAll, mbHelp, mbClose});
    EXPECT_EQ(Captions(All),
              (std::vector<String>{u"&Yes", u"&No", u"OK", u"Cancel", u"&Abort", u"&Retry", u"&Ignore",
                                   u"&All", u"N&o to All", u"Yes to &All", u"&Help", u"&Close"}));
    EXPECT_EQ(Results(All), (std::vector<int>{mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll,
                                              mrNoToAll, mrYesToAll, mrNone, mrClose}));

    // In order: mrNo for the first MessageDlg and mrYesToAll for MessageDlgPos. The unchanged
    // answer gives the mbCancel default of the third dialog, mrOk answers ShowMessageFmt, and
    // mrNone, Help's result, is refused because Help does not close.
    TQuestionScript Script;
    Script.Answer(mrNo)
        .Answer(mrYesToAll)
        .Answer([](const TQuestion&, TAnswer&) {})
        .Answer(mrOk)
        .Answer(mrNone);
    EXPECT_EQ(MessageDlg(u"Save changes?", mtConfirmation, mbYesNoCancel, 0), mrNo);
    EXPECT_EQ(MessageDlgPos(u"Replace?", mtConfirmation, mbYesAllNoAllCancel, 7, 10, 20), mrYesToAll);
    // MessageDlgPos stores its X, Y and help context on the question.
    EXPECT_EQ(Script.Last().X, 10);
    EXPECT_EQ(Script.Last().Y, 20);
    EXPECT_EQ(Script.Last().HelpContext, 7);
    EXPECT_EQ(MessageDlg(u"Go?", mtWarning, mbYesNoCancel, 0, mbCancel), mrCancel); // its own default
    // "%d files" with 3 is formatted to "3 files"; the caption comes from the title source.
    ShowMessageFmt(u"%d files", {3});
    EXPECT_EQ(Script.Last().Text, u"3 files");
    EXPECT_EQ(Script.Last().Caption, u"My Program");
    TExpectUnscripted Refusal;
    EXPECT_THROW(MessageDlg(u"Help?", mtWarning, {mbOK, mbHelp}, 0), EUnscriptedQuestion);
    EXPECT_EQ(Refusal.Count(), 1);
    SetQuestionTitleSource(nullptr);
}

TEST(Questions, InputQueryChangesValueOnlyOnOk) {
    TQuestionScript Script;
    // Ok with "new" changes Value. Cancel with "ignored" leaves it. For InputBox, Ok with ""
    // returns the empty string typed, and Cancel returns the default.
    Script.Answer(mrOk, u"new").Answer(mrCancel, u"ignored").Answer(mrOk, u"").Answer(mrCancel);
    String Value = u"old";
    EXPECT_TRUE(InputQuery(u"Rename", u"New name:", Value));
    EXPECT_EQ(Value, u"new");
    EXPECT_EQ(Script.Last().Kind, qkInputQuery);
    EXPECT_EQ(Script.Last().Caption, u"Rename");
    EXPECT_EQ(Script.Last().Text, u"New name:");
    // The question carries Value as it was before the answer.
    EXPECT_EQ(Script.Last().Value, u"old");
    EXPECT_FALSE(InputQuery(u"Rename", u"New name:", Value));
    EXPECT_EQ(Value, u"new");
    EXPECT_EQ(InputBox(u"C", u"P", u"default"), u"");
    EXPECT_EQ(InputBox(u"C", u"P", u"default"), u"default");
}

TEST(Questions, ShowModalAndTheExceptionBox) {
    TQuestionScript Script;
    Script.Answer(mrYes).Answer(IDOK).Answer(IDOK);
    // The pointer is only stored and compared, never dereferenced.
    TComponent* const Form = reinterpret_cast<TComponent*>(0x1234);
    bool Ran = false;
    // Under a script the modal function is not run; the scripted mrYes is returned instead.
    EXPECT_EQ(AskShowModal(Form, u"Options",
                           [&] {
                               Ran = true;
                               return mrOk;
                           }),
              mrYes);
    EXPECT_FALSE(Ran);
    EXPECT_EQ(Script.Last().Kind, qkShowModal);
    EXPECT_EQ(Script.Last().Form, Form);
    EXPECT_EQ(Script.Last().Caption, u"Options");
    // A text without closing punctuation gets a full stop added, and the box is an OK box with the
    // stop icon.
    ShowExceptionBox(u"File not found", u"Morvane");
    EXPECT_EQ(Script.Last().Text, u"File not found.");
    EXPECT_EQ(Script.Last().Caption, u"Morvane");
    EXPECT_EQ(Script.Last().Flags, MB_OK | MB_ICONSTOP);
    ShowExceptionBox(u"Stopped!", u"Morvane");
    EXPECT_EQ(Script.Last().Text, u"Stopped!"); // '!' sorts below '.': no full stop
}

TEST(Questions, AQuestionFromAnotherThreadIsScriptedToo) {
    TQuestionScript Script;
    Script.Answer(IDYES);
    int Result = 0;
    // The script is made on the test thread but answers the worker's question. Result is read only
    // after join.
    std::thread Worker([&] { Result = MessageBox(0, u"From a thread", u"T", MB_YESNO); });
    Worker.join();
    EXPECT_EQ(Result, IDYES);
}

// ---- The real dialogs -------------------------------------------------------------------------

namespace {

// Lets the real dialogs show, and acts on the first modal dialog that appears.
class RealDialogs {
public:
    // Must be constructed before the call that shows a dialog: the first poll fires inside that
    // dialog's modal loop. The deadline is 20 seconds.
    explicit RealDialogs(std::function<void(QWidget*)> Act) {
        unsetenv("MORVANE_SCRIPTED_QUESTIONS");
        Poll(std::move(Act), QDeadlineTimer(20000), FAlive);
    }
    // Alive false stops any queued poll from acting after this object is gone; the scripting
    // variable is then set again.
    ~RealDialogs() {
        *FAlive = false;
        setenv("MORVANE_SCRIPTED_QUESTIONS", "1", 1);
    }

private:
    // Shared with every queued timer lambda, so they can check it after RealDialogs has ended.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    // A dialog that comes after the deadline fails the test and is still closed: it must not
    // leave the test waiting for ever.
    static void Poll(std::function<void(QWidget*)> Act, QDeadlineTimer Deadline, std::shared_ptr<bool> Alive,
                     bool Late = false) {
        // Runs every 10 ms. When a modal widget is found, Act runs unless the dialog is late, the
        // dialog is rejected if still visible, and polling stops. Otherwise a first expiry adds
        // one failure and polling goes on as Late, so a late dialog is closed without being acted
        // on.
        QTimer::singleShot(10, qApp, [Act, Deadline, Alive, Late] {
            if (!*Alive) return;
            if (QWidget* W = QApplication::activeModalWidget()) {
                if (!Late) Act(W);
                // A failed check must not leave the dialog waiting.
                if (auto* D = qobject_cast<QDialog*>(W); D && D->isVisible()) D->reject();
                return;
            }
            if (!Late && Deadline.hasExpired()) ADD_FAILURE() << "no dialog appeared";
            Poll(Act, Deadline, Alive, Late || Deadline.hasExpired());
        });
    }
};

// Matches the whole text, mnemonic ampersand included, and returns the first match or nullptr.
QPushButton* ButtonWithText(QWidget* W, const QString& Text) {
    for (QPushButton* B : W->findChildren<QPushButton*>())
        if (B->text() == Text) return B;
    return nullptr;
}

} // namespace

TEST(Questions, WithoutAScriptTheRealMessageBoxAsks) {
    // Title and Text are copied out so they can be checked after MessageBox returns.
    QString Title, Text;
    RealDialogs Real([&](QWidget* W) {
        auto* Box = qobject_cast<QMessageBox*>(W);
        ASSERT_NE(Box, nullptr);
        Title = Box->windowTitle();
        Text = Box->text();
        EXPECT_EQ(Box->icon(), QMessageBox::Question);
        ASSERT_NE(Box->defaultButton(), nullptr);
        EXPECT_EQ(Box->defaultButton()->text(), QStringLiteral("&No"));
        QPushButton* No = ButtonWithText(Box, QStringLiteral("&No"));
        QPushButton* Cancel = ButtonWithText(Box, QStringLiteral("Cancel"));
        ASSERT_TRUE(No && Cancel);
        EXPECT_EQ(Box->escapeButton(), Cancel);
        // Clicking Cancel ends the box, so MessageBox returns IDCANCEL.
        Cancel->click();
    });
    EXPECT_EQ(MessageBox(0, u"Save the file?", u"Editor", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDCANCEL);
    EXPECT_EQ(Title, QStringLiteral("Editor"));
    EXPECT_EQ(Text, QStringLiteral("Save the file?"));
}

// The first box shows the icon every later one does, whether or not a themed picture was drawn
// before it (which sets up the icon theme).
TEST(Questions, ARealMessageBoxShowsTheSameIconBeforeAndAfterTheFirstThemedPicture) {
    // As at a program's start: no theme looked up yet.
    QIcon::setThemeName(QString());
    QIcon::setFallbackThemeName(QString());
    QImage Icons[2];
    // The first round shows a box before any themed picture has been drawn, the second after
    // LoadThemeIcon has drawn one.
    for (QImage& Icon : Icons) {
        RealDialogs Real([&](QWidget* W) {
            if (auto* Box = qobject_cast<QMessageBox*>(W)) Icon = Box->iconPixmap().toImage();
        });
        MessageBox(0, u"Cannot open file \"x\". Permission denied.", u"Morvane", MB_OK | MB_ICONERROR);
        TBitmap Picture;
        LoadThemeIcon(&Picture, u"text-x-generic", 32);
    }
    ASSERT_FALSE(Icons[0].isNull());
    EXPECT_EQ(Icons[0], Icons[1]);
}

TEST(Questions, ARealMessageBoxAskedToStayOnTopDoesSoAndOthersDoNot) {
    for (const unsigned Flags : {MB_OK | MB_TOPMOST, MB_OK}) {
        // Starts as the opposite of the expected value, so a dialog that never appeared fails the
        // check.
        bool OnTop = !(Flags & MB_TOPMOST);
        RealDialogs Real([&](QWidget* W) {
            OnTop = W->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (auto* D = qobject_cast<QDialog*>(W)) D->reject();
        });
        MessageBox(0, u"Folder missing", u"Morvane", Flags | MB_ICONWARNING);
        EXPECT_EQ(OnTop, bool(Flags & MB_TOPMOST)) << Flags;
    }
}

TEST(Questions, WithoutAScriptTheRealInputDialogAsks) {
    RealDialogs Real([](QWidget* W) {
        auto* D = qobject_cast<QInputDialog*>(W);
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->labelText(), QStringLiteral("Name:"));
        EXPECT_EQ(D->textValue(), QStringLiteral("old"));
        // Accepting with typed text makes InputQuery return true and set Value to it.
        D->setTextValue(QStringLiteral("typed"));
        D->accept();
    });
    String Value = u"old";
    EXPECT_TRUE(InputQuery(u"Rename", u"Name:", Value));
    EXPECT_EQ(Value, u"typed");
}

// A caption longer than the prompt is not cut: the box is as wide as a title bar shows its whole
// caption at, by the measure of every window that widens to its caption.
TEST(Questions, TheRealInputDialogIsAsWideAsItsCaption) {
    int Width = 0;
    // Records the dialog's width, which must reach the client width at which a title bar shows the
    // whole caption.
    RealDialogs Real([&](QWidget* W) { Width = W->width(); });
    String Value;
    InputQuery(u"Create new Arduino project", u"New project name", Value);
    EXPECT_GE(Width, CaptionFitClientWidth(u"Create new Arduino project"));
}

TEST(Questions, WithoutAScriptThePrintDialogOffersAPdfBesideTheDocument) {
    TTempFolder Folder;
    TTestPrinter P;
    std::filesystem::create_directories(Folder.Sys("Blink"));
    // The title is a path to a document in its own folder, and the dialog offers a PDF of the same
    // name beside it.
    P->SetTitle(Folder / "Blink/Blink.ino");
    const String Offered = Folder / "Blink/Blink.pdf";
    QString Shown;
    RealDialogs Real([&](QWidget* W) {
        auto* D = qobject_cast<QDialog*>(W);
        ASSERT_TRUE(D && D->inherits("QPrintDialog"));
        auto* Name = D->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* Printers = D->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(Name && Printers);
        Shown = Name->text();
        Printers->setCurrentIndex(Printers->count() - 1); // "Print to File (PDF)"
        D->accept();
    });
    TPrintDialog Dialog(nullptr);
    Dialog.SetOptions({poPrintToFile, poPageNums});
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Shown.toStdString(), U8(Offered));
    EXPECT_TRUE(Dialog.PrintToFile());
    // Accepting the dialog sets the offered file as the printer's target, so the job below writes
    // one page into it.
    ASSERT_EQ(P->FileName(), Offered);
    P->BeginDoc();
    P->Canvas()->TextOut(100, 100, u"Blink");
    P->EndDoc();
    EXPECT_EQ(PdfInfo(Folder.Sys("Blink/Blink.pdf")).Pages, 1);
}
