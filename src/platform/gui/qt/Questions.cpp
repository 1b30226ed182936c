/*
 * Routes questions (message boxes, message dialogs, input queries and question records built
 * elsewhere) either to a test script or to the real Qt dialog. AskQuestion is the single door.
 * While a TQuestionScript exists, the newest one records the question and answers it from its
 * queue or its fallback handler. That answer starts from the question's own values and is then
 * checked against what the real dialog could return. Without a script, a scripted run fails loudly
 * and an ordinary run shows the dialog on the GUI thread. The process-wide hooks for the title,
 * the owner window and unscripted failures share one lock and are copied out before they are
 * called.
 */
#include "platform/gui/Questions.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/qt/QuestionsQt.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>

// ---- Hooks ------------------------------------------------------------------------------------

namespace {

// One lock guards the three hooks below: each is set under it and read through Copy, so one thread
// can replace a hook while another is about to call it.
std::mutex HookLock;
std::function<String()> TitleSource;
std::function<QWidget*(std::uintptr_t)> ParentResolver;
std::function<void(const String&)> UnscriptedHandler;

// Returns a copy taken under HookLock; callers invoke the copy after the lock is released, so a
// hook that sets a hook itself does not block on the non-recursive mutex.
template <class T> T Copy(const T& Hook) {
    std::lock_guard<std::mutex> Guard(HookLock);
    return Hook;
}

} // namespace

void SetUnscriptedQuestionHandler(std::function<void(const String& Message)> Handler) {
    std::lock_guard<std::mutex> Guard(HookLock);
    UnscriptedHandler = std::move(Handler);
}

void SetQuestionTitleSource(std::function<String()> Source) {
    std::lock_guard<std::mutex> Guard(HookLock);
    TitleSource = std::move(Source);
}

// The title source wins when set; otherwise the program file's name without folder or extension,
// so a program file editor.bin gives "editor".
String QuestionApplicationTitle() {
    if (auto Source = Copy(TitleSource)) return Source();
    return ChangeFileExt(ExtractFileName(ProgramFile()), u"");
}

void SetQuestionParentResolver(std::function<QWidget*(std::uintptr_t Handle)> Resolver) {
    std::lock_guard<std::mutex> Guard(HookLock);
    ParentResolver = std::move(Resolver);
}

// Tries the resolver for the handle, then the active modal widget, then the active window; all
// three may fail, and the dialog then gets a null parent.
QWidget* QuestionParent(std::uintptr_t Handle) {
    QWidget* Parent = nullptr;
    if (auto Resolver = Copy(ParentResolver)) Parent = Resolver(Handle);
    if (!Parent) Parent = QApplication::activeModalWidget();
    if (!Parent) Parent = QApplication::activeWindow();
    return Parent;
}

// ---- The record -------------------------------------------------------------------------------

String TQuestion::ButtonCaption(int Result) const {
    // The first button with that result wins; an empty string means no button has it, which
    // MessageBox uses to test for a Cancel button.
    for (const TQuestionButton& B : Buttons)
        if (B.Result == Result) return B.Caption;
    return String();
}

// ---- Scripts ----------------------------------------------------------------------------------

struct TQuestionScript::TState {
    // Queue holds answers from Answer, used one per question in order; Handler answers whatever
    // comes once the queue is empty; Asked records each question put to this script, answered or
    // not.
    std::deque<TQuestionHandler> Queue;
    TQuestionHandler Handler;
    std::vector<TQuestion> Asked;
};

namespace {

// ScriptLock guards the script stack and every script's queue, handler and record; only the newest
// script, the back of the vector, answers.
std::mutex ScriptLock;
std::vector<TQuestionScript*> Scripts; // the newest last

// A non-empty value of this environment variable turns any question that would reach the real
// dialogs into a failure, so an unattended run does not wait on a window.
bool InScriptedRun() {
    const char* Value = std::getenv("MORVANE_SCRIPTED_QUESTIONS");
    return Value && *Value;
}

// Names a question for failure messages: the kind's enum name without its qk prefix, the caption
// in quotes, then the text if any, for example OpenDialog "Open".
String Describe(const TQuestion& Q) {
    String Kind = GetEnumName(TypeInfo<TQuestionKind>(), Q.Kind);
    if (StartsStr(u"qk", Kind)) Kind.erase(0, 2);
    String S = Kind + u" \"" + Q.Caption + u"\"";
    if (!Q.Text.empty()) S += u": " + Q.Text;
    return S;
}

// The message reaches stderr and is flushed before the handler runs or the exception is thrown, so
// it is on record whatever the handler or the catcher does next.
[[noreturn]] void Fail(const String& Message) {
    std::fprintf(stderr, "%s\n", StringToUtf8(Message).c_str());
    std::fflush(stderr);
    if (auto Handler = Copy(UnscriptedHandler)) Handler(Message);
    throw EUnscriptedQuestion(Message);
}

// Starts a scripted answer as if the user accepted the question: message boxes and dialogs take
// their default result, every other kind OK. Every value the question carries comes back
// unchanged, so a handler sets only what it means to change; a file name also becomes the sole
// entry of Files.
TAnswer Prefilled(const TQuestion& Q) {
    TAnswer A;
    A.Result = (Q.Kind == qkMessageBox || Q.Kind == qkMessageDlg) ? Q.DefaultResult : mrOk;
    A.Value = Q.Value;
    A.FileName = Q.FileName;
    if (!Q.FileName.empty()) A.Files = {Q.FileName};
    A.FilterIndex = Q.FilterIndex;
    A.Directory = Q.Directory;
    A.Color = Q.Color;
    A.CustomColors = Q.CustomColors;
    A.Font = Q.Font;
    A.Print = Q.Print;
    return A;
}

// A scripted answer must be one the real dialog could give.
void CheckAnswer(const TQuestion& Q, const TAnswer& A) {
    // Message boxes accept their cancel result when it is non-zero, or any button's result but
    // mrNone, so a Help button cannot be scripted. Fail never returns, so no case runs on into the
    // next. A modal form takes any result; every other kind also meets the OK-or-Cancel check at
    // the end.
    switch (Q.Kind) {
    case qkMessageBox:
    case qkMessageDlg:
        if (A.Result != 0 && A.Result == Q.CancelResult) return;
        for (const TQuestionButton& B : Q.Buttons)
            if (B.Result != mrNone && B.Result == A.Result) return;
        Fail(u"Scripted answer " + IntToStr(A.Result) + u" is not one of the buttons of " + Describe(Q));
    case qkShowModal:
        return;
    case qkOpenDialog:
    case qkSaveDialog:
        // An OK from a file dialog needs a name in FileName or Files; Answer(Result, Text) fills
        // both.
        if (A.Result == mrOk && A.FileName.empty() && A.Files.empty())
            Fail(u"Scripted OK without a file name for " + Describe(Q));
        break;
    case qkSelectDirectory:
        if (A.Result == mrOk && A.Directory.empty()) Fail(u"Scripted OK without a folder for " + Describe(Q));
        break;
    default:
        break;
    }
    if (A.Result != mrOk && A.Result != mrCancel)
        Fail(u"Scripted answer " + IntToStr(A.Result) + u" is neither mrOk nor mrCancel for " + Describe(Q));
}

TAnswer AskOnGuiThread(const TQuestion& Q) {
    // Without a QApplication instance, either no application at all or one with no widgets, the
    // question is refused with an exception before any widget is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EInvalidOperation(u"No window system to ask: " + Describe(Q));
    if (GetCurrentThreadId() == MainThreadID()) return ShowRealQuestion(Q);
    // A question from another thread is shown by the GUI thread while this one waits; through
    // the main-thread queue, which a GUI thread waiting for this thread keeps running too.
    TAnswer A;
    // Synchronize makes this thread wait until the lambda has run on the GUI thread, so A and Q,
    // captured by reference, outlive their use.
    TThread::Synchronize(nullptr, [&] { A = ShowRealQuestion(Q); });
    return A;
}

} // namespace

// Each new script pushes itself on the stack and, being newest, answers every question until it is
// destroyed or a newer one is made.
TQuestionScript::TQuestionScript() : FState(std::make_unique<TState>()) {
    std::lock_guard<std::mutex> Guard(ScriptLock);
    Scripts.push_back(this);
}

// Removes this script wherever it sits, so scripts need not end in reverse order of creation; the
// next newest then answers.
TQuestionScript::~TQuestionScript() {
    std::lock_guard<std::mutex> Guard(ScriptLock);
    std::erase(Scripts, this);
}

TQuestionScript& TQuestionScript::Answer(int Result) {
    return Answer([Result](const TQuestion&, TAnswer& A) { A.Result = Result; });
}

TQuestionScript& TQuestionScript::Answer(int Result, const String& Text) {
    // Text goes where the kind reads it: file name and sole file for file dialogs, folder for a
    // folder dialog, the value for anything else, such as an input query.
    return Answer([Result, Text](const TQuestion& Q, TAnswer& A) {
        A.Result = Result;
        switch (Q.Kind) {
        case qkOpenDialog:
        case qkSaveDialog:
            A.FileName = Text;
            A.Files = {Text};
            break;
        case qkSelectDirectory:
            A.Directory = Text;
            break;
        default:
            A.Value = Text;
        }
    });
}

TQuestionScript& TQuestionScript::Answer(TQuestionHandler Handler) {
    std::lock_guard<std::mutex> Guard(ScriptLock);
    FState->Queue.push_back(std::move(Handler));
    return *this;
}

void TQuestionScript::SetHandler(TQuestionHandler Handler) {
    std::lock_guard<std::mutex> Guard(ScriptLock);
    FState->Handler = std::move(Handler);
}

const std::vector<TQuestion>& TQuestionScript::Asked() const {
    return FState->Asked;
}

const TQuestion& TQuestionScript::Last() const {
    // With no question asked yet there is nothing to return a reference to, so this throws.
    if (FState->Asked.empty()) throw EUnscriptedQuestion(u"No question was asked");
    return FState->Asked.back();
}

// Answers queued but not used yet; a test can expect zero to know each scripted answer was asked
// for.
int TQuestionScript::PendingAnswers() const {
    std::lock_guard<std::mutex> Guard(ScriptLock);
    return static_cast<int>(FState->Queue.size());
}

// ---- Asking -----------------------------------------------------------------------------------

TAnswer AskQuestion(const TQuestion& Q) {
    // Asked or scripted alike, a question is a modal run.
    EndModesForModalRun();
    TQuestionHandler Handler;
    bool Scripted = false;
    {
        // Choosing the script, recording the question and taking its answer happen under one lock,
        // so two threads asking at once never get the same queued answer.
        std::lock_guard<std::mutex> Guard(ScriptLock);
        if (!Scripts.empty()) {
            Scripted = true;
            TQuestionScript::TState& S = *Scripts.back()->FState;
            // Recorded before the answer is looked up, so the question shows in Asked even when no
            // answer is left and the call fails.
            S.Asked.push_back(Q);
            if (!S.Queue.empty()) {
                Handler = std::move(S.Queue.front());
                S.Queue.pop_front();
            } else {
                // The fallback handler is copied, not moved, so it serves every later question as
                // well; if empty, the check below fails the call.
                Handler = S.Handler;
            }
        }
    }
    if (Scripted) {
        // The handler runs without the lock: it may ask questions of its own.
        if (!Handler) Fail(u"No scripted answer left for " + Describe(Q));
        TAnswer A = Prefilled(Q);
        Handler(Q, A);
        // Checked after the handler has run, so a handler that picks a result the real dialog
        // could not give fails here with the question's description.
        CheckAnswer(Q, A);
        return A;
    }
    if (InScriptedRun()) Fail(u"Unscripted question: " + Describe(Q));
    return AskOnGuiThread(Q);
}

TModalResult AskShowModal(TComponent* Form, const String& Caption,
                          const std::function<TModalResult()>& RunModal) {
    bool Scripted;
    {
        std::lock_guard<std::mutex> Guard(ScriptLock);
        Scripted = !Scripts.empty();
    }
    // Without a script the form runs its own modal loop.
    if (!Scripted && !InScriptedRun()) return RunModal();
    TQuestion Q;
    Q.Kind = qkShowModal;
    Q.Caption = Caption;
    Q.Form = Form;
    return AskQuestion(Q).Result;
}

// ---- Message boxes ----------------------------------------------------------------------------

int MessageBox(std::uintptr_t Handle, const String& Text, const String& Caption, unsigned Flags) {
    // Buttons per MB_ type, indexed by Flags & MB_TYPEMASK: MB_OK, MB_OKCANCEL,
    // MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL; a type past the table returns
    // 0 without asking.
    static const std::vector<int> Layouts[] = {
        {IDOK},        {IDOK, IDCANCEL},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    const unsigned Type = Flags & MB_TYPEMASK;
    if (Type >= std::size(Layouts)) return 0;
    TQuestion Q;
    Q.Kind = qkMessageBox;
    Q.Caption = Caption.empty() ? String(u"Error") : Caption;
    Q.Text = Text;
    Q.OwnerHandle = Handle;
    Q.Flags = Flags;
    // MB_ICONSTOP has the value of MB_ICONHAND, so ShowExceptionBox shows the error icon; flags
    // with no listed icon get mtCustom.
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND:
        Q.Icon = mtError;
        break;
    case MB_ICONQUESTION:
        Q.Icon = mtConfirmation;
        break;
    case MB_ICONEXCLAMATION:
        Q.Icon = mtWarning;
        break;
    case MB_ICONASTERISK:
        Q.Icon = mtInformation;
        break;
    default:
        Q.Icon = mtCustom;
    }
    for (int Id : Layouts[Type]) {
        // Indexed by the button id, IDOK (1) through IDNO (7); index 0 is unused.
        static const char16_t* const Captions[] = {u"",       u"OK",      u"Cancel", u"&Abort",
                                                   u"&Retry", u"&Ignore", u"&Yes",   u"&No"};
        Q.Buttons.push_back({Captions[Id], Id});
    }
    // The MB_DEFBUTTON bits count buttons from 0 in steps of 0x100: MB_YESNOCANCEL | MB_DEFBUTTON2
    // gives 1, so IDNO is the default; a number past the buttons falls back to the first.
    const std::size_t Default = (Flags & MB_DEFMASK) >> 8;
    Q.DefaultResult = Q.Buttons[Default < Q.Buttons.size() ? Default : 0].Result;
    // Escape answers IDCANCEL where there is a Cancel button and IDOK for a plain OK box; other
    // layouts keep the CancelResult the question starts with.
    if (!Q.ButtonCaption(IDCANCEL).empty())
        Q.CancelResult = IDCANCEL;
    else if (Type == MB_OK)
        Q.CancelResult = IDOK;
    return AskQuestion(Q).Result;
}

int ApplicationMessageBox(const String& Text, const String& Caption, unsigned Flags) {
    return MessageBox(0, Text, Caption, Flags);
}

void ShowExceptionBox(const String& Message, const String& Title) {
    String Msg = Message;
    // A period follows a last character above '.' in code order, such as a letter or digit: "Disk
    // full" becomes "Disk full.", while "Done.", "Stop!" and "(see log)" stay as they are.
    if (!Msg.empty() && Msg.back() > u'.') Msg += u'.';
    MessageBox(0, Msg, Title, MB_OK | MB_ICONSTOP);
}

// ---- Message dialogs --------------------------------------------------------------------------

namespace {

struct TButtonInfo {
    const char16_t* Caption;
    TModalResult Result;
};

// Indexed by the TMsgDlgBtn ordinal in CreateMessageDialog; Help carries mrNone, which the real
// box leaves out and CheckAnswer refuses.
constexpr TButtonInfo ButtonInfos[] = {{u"&Yes", mrYes},
                                       {u"&No", mrNo},
                                       {u"OK", mrOk},
                                       {u"Cancel", mrCancel},
                                       {u"&Abort", mrAbort},
                                       {u"&Retry", mrRetry},
                                       {u"&Ignore", mrIgnore},
                                       {u"&All", mrAll},
                                       {u"N&o to All", mrNoToAll},
                                       {u"Yes to &All", mrYesToAll},
                                       {u"&Help", mrNone},
                                       {u"&Close", mrClose}};

// Default for a dialog built without one: OK if present, then Yes, otherwise Retry;
// CreateMessageDialog falls back to the first button when that one is absent.
TMsgDlgBtn StandardDefault(TMsgDlgButtons Buttons) {
    if (Buttons.Contains(mbOK)) return mbOK;
    if (Buttons.Contains(mbYes)) return mbYes;
    return mbRetry;
}

} // namespace

TQuestion CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    return CreateMessageDialog(Msg, DlgType, Buttons, StandardDefault(Buttons));
}

TQuestion CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                              TMsgDlgBtn DefaultButton) {
    // Indexed by DlgType for the four typed dialogs; mtCustom takes the application title instead.
    static const char16_t* const Captions[] = {u"Warning", u"Error", u"Information", u"Confirm"};
    TQuestion Q;
    Q.Kind = qkMessageDlg;
    Q.Caption = DlgType == mtCustom ? QuestionApplicationTitle() : String(Captions[DlgType]);
    Q.Text = Msg;
    Q.Icon = DlgType;
    Q.DlgType = DlgType;
    Q.DlgButtons = Buttons;
    // Buttons follow the table order, whatever order the set was written in, so a Yes/No/Cancel
    // dialog always lists Yes, No, Cancel.
    for (int B = 0; B < TMsgDlgButtons::Capacity; ++B)
        if (Buttons.Contains(TMsgDlgBtn(B)))
            Q.Buttons.push_back({ButtonInfos[B].Caption, ButtonInfos[B].Result});
    // Enter presses the default button, or the first one, which has the focus.
    if (Buttons.Contains(DefaultButton))
        Q.DefaultResult = ButtonInfos[DefaultButton].Result;
    else if (!Q.Buttons.empty())
        Q.DefaultResult = Q.Buttons.front().Result;
    // Escape picks Cancel, then No, then OK; a dialog with none of them, such as
    // Abort/Retry/Ignore, answers mrCancel when its window is closed, though no button has that
    // result.
    if (Buttons.Contains(mbCancel))
        Q.CancelResult = mrCancel;
    else if (Buttons.Contains(mbNo))
        Q.CancelResult = mrNo;
    else if (Buttons.Contains(mbOK))
        Q.CancelResult = mrOk;
    else
        Q.CancelResult = mrCancel; // closing the window
    return Q;
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        TMsgDlgBtn DefaultButton) {
    TQuestion Q = CreateMessageDialog(Msg, DlgType, Buttons, DefaultButton);
    Q.HelpContext = HelpCtx;
    return AskQuestion(Q).Result;
}

TModalResult MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X,
                           int Y) {
    TQuestion Q = CreateMessageDialog(Msg, DlgType, Buttons);
    Q.HelpContext = HelpCtx;
    Q.X = X;
    Q.Y = Y;
    return AskQuestion(Q).Result;
}

void ShowMessage(const String& Msg) {
    MessageDlg(Msg, mtCustom, {mbOK}, 0);
}

void ShowMessageFmt(const String& Msg, std::initializer_list<TVarRec> Params) {
    ShowMessage(Format(Msg, Params));
}

// Value is written only on OK; on cancel it keeps what the caller passed in.
bool InputQuery(const String& Caption, const String& Prompt, String& Value) {
    TQuestion Q;
    Q.Kind = qkInputQuery;
    Q.Caption = Caption;
    Q.Text = Prompt;
    Q.Value = Value;
    Q.Buttons = {{u"OK", mrOk}, {u"Cancel", mrCancel}};
    Q.DefaultResult = mrOk;
    Q.CancelResult = mrCancel;
    const TAnswer A = AskQuestion(Q);
    if (A.Result != mrOk) return false;
    Value = A.Value;
    return true;
}

// Cancelling gives back Default, because InputQuery leaves Value untouched then.
String InputBox(const String& Caption, const String& Prompt, const String& Default) {
    String Value = Default;
    InputQuery(Caption, Prompt, Value);
    return Value;
}
