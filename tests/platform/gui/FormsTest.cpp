// Forms, the application and messages between threads: building a form, focus and tab order,
// closing, modal runs through the question service, exceptions in handlers, posted and sent
// messages from worker threads.
#include "StdCtrlsTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/ThreadTestSupport.h"

#include "platform/base/Lists.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/qt/MenusQt.h"
#include "platform/gui/Questions.h"
#include "platform/gui/SynthInput.h"
#include "platform/base/ScopeGuard.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A component that notes what it saw while its form was built.
class TProbe : public TComponent {
public:
    explicit TProbe(TComponent* AOwner, std::vector<std::string>& ALog) : TComponent(AOwner), Log(ALog) {}
    void SetValue(int) { Log.push_back(ComponentState().Contains(csLoading) ? "set while loading" : "set"); }
    void Loaded() override {
        TComponent::Loaded();
        Log.push_back("loaded " + StringToUtf8(Name()));
    }
    std::vector<std::string>& Log;
};

class TBuiltForm : public TForm {
public:
    TBuiltForm(TComponent* AOwner, std::vector<std::string>& Log) : TForm(AOwner) {
        BuildForm([&] {
            auto* A = new TProbe(this, Log);
            A->SetName(u"A");
            A->SetValue(1);
            Panel = new TTestPanel(this, this);
            Panel->SetAlign(alTop);
            auto* B = new TProbe(this, Log);
            B->SetName(u"B");
            OnCreate = [&Log, this](TObject*) {
                Log.push_back(Panel->ComponentState().Contains(csLoading) ? "create, panel loading"
                                                                          : "create");
                throw Exception(u"create failed");
            };
        });
    }
    TTestPanel* Panel = nullptr;
};

// Waits, handling messages, until Done or a few seconds passed.
template <class F> bool WaitUntil(F Done) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done() && std::chrono::steady_clock::now() < End) {
        Application->ProcessMessages();
        Sleep(1);
    }
    return Done();
}

} // namespace

TEST(Forms, BuildFormLoadsEveryComponentThenFiresOnCreate) {
    TExceptionCatcher Catcher;
    std::vector<std::string> Log;
    auto* Form = new TBuiltForm(nullptr, Log);
    EXPECT_EQ(Log, (std::vector<std::string>{"set while loading", "loaded A", "loaded B", "create"}));
    // The creation handler's exception went to the application, and the form stays.
    EXPECT_EQ(Catcher.Messages, std::vector<String>{u"create failed"});
    EXPECT_FALSE(Form->ComponentState().Contains(csLoading));
    EXPECT_EQ(Form->Panel->Width(), Form->ClientWidth()); // aligned after loading
    delete Form;
}

TEST(Forms, OnDestroyRunsWhileTheFormIsWhole) {
    std::string Seen;
    struct TMyForm : TForm {
        explicit TMyForm(std::string& S) : TForm(nullptr), Seen(S) {
            Edit = new TTestEdit(this, this);
            SetTag(5);
            OnDestroy = [this](TObject*) {
                Seen = Edit->Parent() == this && Edit->HandleAllocated() ? "whole" : "gone";
            };
        }
        std::string& Seen;
        TTestEdit* Edit;
    };
    auto* F = new TMyForm(Seen);
    F->Show();
    delete F;
    EXPECT_EQ(Seen, "whole");
}

TEST_F(TFormFixture, FocusFollowsTabOrderWithEnterAndExit) {
    auto* E1 = new TTestEdit(Form, Form);
    auto* E2 = new TTestEdit(Form, Form);
    auto* E3 = new TTestEdit(Form, Form);
    auto* Off = new TTestEdit(Form, Form);
    Off->SetTabStop(false);
    E1->DlgCode = E2->DlgCode = E3->DlgCode = DLGC_WANTCHARS; // Tab is a dialog key here
    std::vector<std::string> Log;
    for (auto [E, N] : {std::pair{E1, "1"}, {E2, "2"}, {E3, "3"}}) {
        std::string Name = N;
        E->OnEnter = [&Log, Name](TObject*) { Log.push_back("enter " + Name); };
        E->OnExit = [&Log, Name](TObject*) { Log.push_back("exit " + Name); };
    }
    Form->Show();
    // The first control in tab order takes the focus when the form is shown.
    EXPECT_TRUE(E1->Focused());
    EXPECT_EQ(Form->ActiveControl(), E1);
    SendKey(E1, Qt::Key_Tab);
    EXPECT_TRUE(E2->Focused());
    SendKey(E2, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(E1->Focused());
    // Tab order [E3, E1, E2, Off]: from E2 the walk wraps to E3, skipping the control without a tab stop.
    E3->SetTabOrder(0);
    E2->SetFocus();
    SendKey(E2, Qt::Key_Tab);
    EXPECT_TRUE(E3->Focused());
    EXPECT_EQ(Screen->ActiveControl(), E3);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 1", "exit 1", "enter 2", "exit 2", "enter 1", "exit 1",
                                             "enter 2", "exit 2", "enter 3"}));
    // A hidden control cannot take the focus.
    E1->Hide();
    EXPECT_THROW(E1->SetFocus(), EInvalidOperation);
}

namespace {

enum TNextHow { nhPerformNext, nhPerformPrevious, nhPosted, nhOnParentPanel, nhByHandle };

struct TNextCase {
    const char* Name;
    TNextHow How;
    int From, To; // 0 and 1 in a panel, 2 on the form
};

const TNextCase NextCases[] = {
    {"PerformedNext", nhPerformNext, 0, 1},
    {"PerformedPrevious", nhPerformPrevious, 1, 0},
    {"Posted", nhPosted, 0, 1},
    {"PerformedOnAParentPanel", nhOnParentPanel, 1, 2},
    {"ByHandle", nhByHandle, 0, 2},
};

class NextDialogControl : public ::testing::TestWithParam<TNextCase> {};

} // namespace

TEST_P(NextDialogControl, MovesTheFocusAsAnOrdinaryFocusChange) {
    const TNextCase& C = GetParam();
    TForm Form(nullptr);
    Form.SetBounds(10, 10, 400, 300);
    auto* Panel = new TTestPanel(&Form, &Form);
    Panel->SetBounds(0, 0, 200, 100);
    TTestEdit* const Edits[] = {new TTestEdit(&Form, Panel), new TTestEdit(&Form, Panel),
                                new TTestEdit(&Form, &Form)};
    Edits[1]->SetTop(30);
    Edits[2]->SetTop(150);
    std::vector<std::string> Log;
    for (int I = 0; I < 3; ++I) {
        Edits[I]->OnEnter = [&Log, I](TObject*) { Log.push_back("enter " + std::to_string(I)); };
        Edits[I]->OnExit = [&Log, I](TObject*) { Log.push_back("exit " + std::to_string(I)); };
    }
    Form.Show();
    Edits[C.From]->SetFocus();
    ASSERT_TRUE(Edits[C.From]->Focused());
    Log.clear();
    switch (C.How) {
    case nhPerformNext:
        Form.Perform(WM_NEXTDLGCTL, 0, 0);
        break;
    case nhPerformPrevious:
        Form.Perform(WM_NEXTDLGCTL, 1, 0);
        break;
    case nhPosted:
        PostMessage(Form.Handle(), WM_NEXTDLGCTL, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return Edits[C.To]->Focused(); }));
        break;
    case nhOnParentPanel:
        Panel->Perform(WM_NEXTDLGCTL, 0, 0);
        break;
    case nhByHandle:
        Form.Perform(WM_NEXTDLGCTL, Edits[C.To]->Handle(), 1);
        break;
    }
    EXPECT_TRUE(Edits[C.To]->Focused());
    EXPECT_EQ(Form.ActiveControl(), Edits[C.To]);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"exit " + std::to_string(C.From), "enter " + std::to_string(C.To)}));
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, NextDialogControl, ::testing::ValuesIn(NextCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

enum TModalKind { mkMessageBox, mkInputQuery, mkFileDialog, mkPopupMenu };

struct TModalCase {
    const char* Name;
    TModalKind Kind;
};

const TModalCase ModalCases[] = {
    {"MessageBox", mkMessageBox},
    {"InputQuery", mkInputQuery},
    {"FileDialog", mkFileDialog},
    {"PopupMenu", mkPopupMenu},
};

class ModalRun : public ::testing::TestWithParam<TModalCase> {};

// A form with a panel whose press the test handles, and another panel that counts its presses:
// the next click elsewhere.
struct TPressForm {
    TForm Form{nullptr};
    TTestPanel* Held = new TTestPanel(&Form, &Form);
    TTestPanel* Other = new TTestPanel(&Form, &Form);
    int OtherDowns = 0;
    TPressForm() {
        Form.SetBounds(10, 10, 400, 300);
        Held->SetBounds(10, 10, 100, 100);
        Other->SetBounds(200, 10, 100, 100);
        Other->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++OtherDowns; };
    }
};

} // namespace

TEST_P(ModalRun, InADoubleClickHandlerEndsTheCapture) {
    const TModalCase& C = GetParam();
    TPressForm P;
    TForm& Form = P.Form;
    TTestPanel* const Held = P.Held;
    auto* Menu = new TPopupMenu(&Form);
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption(u"Open");
    Menu->Items()->Add(Item);
    auto* Open = new TOpenDialog(&Form);
    TQuestionScript Script;
    Script.SetHandler(
        [](const TQuestion& Q, TAnswer& A) { A.Result = Q.Kind == qkMessageBox ? IDOK : mrCancel; });
    Held->OnDblClick = [&](TObject*) {
        String Value;
        switch (C.Kind) {
        case mkMessageBox:
            ApplicationMessageBox(u"Not a UTF-8 file", u"Question", MB_OK);
            break;
        case mkInputQuery:
            InputQuery(u"Name", u"Name:", Value);
            break;
        case mkFileDialog:
            Open->Execute();
            break;
        case mkPopupMenu:
            Menu->Popup(50, 50);
            break;
        }
    };
    Form.Show();
    TMessageLog Log(Held);
    TScopeExit Up([] { SetKeyState(VK_LBUTTON, false); });

    // The modal run takes the double click's release: the panel never sees it.
    SynthMouse(Held, smDown, {20, 20});
    SynthMouse(Held, smUp, {20, 20});
    SynthMouse(Held, smDoubleClick, {20, 20});
    if (QMenu* Shown = PopupMenuWidget(Menu)) Shown->hide();
    SetKeyState(VK_LBUTTON, false);

    // Once as the run starts (the capture), once as the press's handling ends (its own state).
    EXPECT_EQ(Log.Of(WM_CANCELMODE).size(), 2u);
    EXPECT_EQ(GetCapture(), HWND(0));
    SynthClick(P.Other, {20, 20});
    EXPECT_EQ(P.OtherDowns, 1);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, ModalRun, ::testing::ValuesIn(ModalCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

struct TLetGoCase {
    const char* Name;
    bool Double; // the handler acts on a double click's press, else on a plain press
    bool Drag;   // it asks for a drag that waits for its threshold, else for the capture
};

const TLetGoCase LetGoCases[] = {
    {"PressCapture", false, false},
    {"PressDrag", false, true},
    {"DoubleClickCapture", true, false},
    {"DoubleClickDrag", true, true},
};

class PressLetGo : public ::testing::TestWithParam<TLetGoCase> {};

} // namespace

// A press handler that lets the messages run until its button is up (the toolkit's release
// arrives meanwhile) and only then asks for the mouse: the press takes neither the capture nor a
// drag that waits for its threshold, and the next click elsewhere arrives where it falls.
TEST_P(PressLetGo, AfterItsButtonIsUpThePressTakesNoCaptureAndNoWaitingDrag) {
    const TLetGoCase& C = GetParam();
    TPressForm P;
    TTestPanel* const Held = P.Held;
    bool Asked = false, LetGo = false;
    Held->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) {
        if (Shift.Contains(ssDouble) != C.Double) return;
        QTimer::singleShot(0, [&] { SynthMouse(Held, smUp, {20, 20}); });
        LetGo = WaitUntil([] { return GetKeyState(VK_LBUTTON) >= 0; });
        if (C.Drag)
            Held->BeginDrag(false);
        else
            Held->SetMouseCapture(true);
        Asked = true;
    };
    P.Form.Show();
    TScopeExit Up([&] {
        SetKeyState(VK_LBUTTON, false);
        if (Held->Dragging()) Held->EndDrag(false);
        ReleaseCapture();
    });

    if (C.Double) {
        SynthMouse(Held, smDown, {20, 20});
        SynthMouse(Held, smUp, {20, 20});
        SynthMouse(Held, smDoubleClick, {20, 20});
    } else {
        SynthMouse(Held, smDown, {20, 20});
    }
    ASSERT_TRUE(Asked);
    EXPECT_TRUE(LetGo);
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_FALSE(Held->Dragging());
    SynthClick(P.Other, {20, 20});
    EXPECT_EQ(P.OtherDowns, 1);
    EXPECT_FALSE(Held->Dragging());
    P.Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, PressLetGo, ::testing::ValuesIn(LetGoCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Three edits, a log of their enters and exits, and the three ways a user or a program moves the
// focus from the first to the second.
struct TFocusRefusal : TFormFixture {
    TEdit* E1 = nullptr;
    TEdit* E2 = nullptr;
    TEdit* E3 = nullptr;
    std::vector<std::string> Log;
    enum TMove { mvCode, mvClick, mvTab };

    void SetUp() override {
        TFormFixture::SetUp();
        int Top = 0;
        for (auto [E, N] : {std::pair{&E1, "1"}, {&E2, "2"}, {&E3, "3"}}) {
            *E = new TEdit(Form);
            (*E)->SetParent(Form);
            (*E)->SetTop(Top += 30);
            std::string Name = N;
            (*E)->OnEnter = [this, Name](TObject*) { Log.push_back("enter " + Name); };
        }
        Form->Show();
        E1->SetFocus();
        Pump();
        Log.clear();
    }
    void Move(TMove How) {
        switch (How) {
        case mvCode:
            E2->SetFocus();
            break;
        case mvClick:
            SynthSystemClick(E2, {5, 5});
            break;
        case mvTab:
            SynthKey(E1, VK_TAB);
            break;
        }
        Pump();
    }
    // Where the focus is, for the layer and for the toolkit alike.
    void ExpectFocusOn(TEdit* E) {
        EXPECT_TRUE(E->Focused());
        EXPECT_EQ(Form->ActiveControl(), E);
        EXPECT_EQ(Screen->ActiveControl(), E);
        EXPECT_EQ(QApplication::focusWidget(), KeyWidget(E));
    }
};

TEST_F(TFocusRefusal, AnExitThatTakesTheFocusBackKeepsItOnce) {
    E1->OnExit = [this](TObject*) {
        Log.push_back("exit 1");
        E1->SelectAll();
        // A road that ran the exit again and again ends here rather than in a stack overflow.
        if (Log.size() < 50) E1->SetFocus();
    };
    E1->SetText(u"kept");
    for (TMove How : {mvCode, mvClick, mvTab}) {
        SCOPED_TRACE(How);
        Log.clear();
        Move(How);
        ExpectFocusOn(E1);
        EXPECT_EQ(Log, std::vector<std::string>{"exit 1"}) << "one exit, and no enter of the target";
        EXPECT_EQ(E1->SelLength(), 4) << "the text the exit selected stays selected";
    }
}

TEST_F(TFocusRefusal, AnExitThatRaisesKeepsTheFocusAndTheErrorReachesWhoMovedIt) {
    TExceptionCatcher Catcher;
    E1->OnExit = [this](TObject*) {
        Log.push_back("exit 1");
        throw Exception(u"not yet");
    };
    EXPECT_THROW(E2->SetFocus(), Exception) << "a program's SetFocus hears of it";
    Pump();
    ExpectFocusOn(E1);
    EXPECT_TRUE(Catcher.Messages.empty());
    for (TMove How : {mvClick, mvTab}) {
        SCOPED_TRACE(How);
        Catcher.Messages.clear();
        Move(How);
        ExpectFocusOn(E1);
        EXPECT_EQ(Catcher.Messages, std::vector<String>{u"not yet"}) << "a user's move reports it once";
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"exit 1", "exit 1", "exit 1"}));
}

TEST_F(TFocusRefusal, AnExitThatSendsTheFocusElsewhereMovesItOnce) {
    E1->OnExit = [this](TObject*) {
        Log.push_back("exit 1");
        E3->SetFocus();
    };
    E3->OnExit = [this](TObject*) { Log.push_back("exit 3"); };
    for (TMove How : {mvCode, mvClick, mvTab}) {
        SCOPED_TRACE(How);
        E1->SetFocus();
        Pump();
        Log.clear();
        Move(How);
        ExpectFocusOn(E3);
        EXPECT_EQ(Log, (std::vector<std::string>{"exit 1", "enter 3"}));
    }
}

// A dialog that an exit shows moves the focus among its own controls; afterwards the form's
// active control is the focused one.
TEST_F(TFocusRefusal, ADialogThatAnExitShowsHasAFocusOfItsOwn) {
    TForm Dialog(nullptr);
    Dialog.SetBounds(50, 50, 200, 100);
    auto* First = new TEdit(&Dialog);
    First->SetParent(&Dialog);
    auto* Inner = new TEdit(&Dialog);
    Inner->SetParent(&Dialog);
    Inner->SetTop(30);
    bool InnerFocused = false;
    // The form's own modal loop (no script answers for the user here).
    const char* Scripted = std::getenv("MORVANE_SCRIPTED_QUESTIONS");
    const std::string Saved = Scripted ? Scripted : "";
    unsetenv("MORVANE_SCRIPTED_QUESTIONS");
    TScopeExit Restore([&] {
        if (Scripted) setenv("MORVANE_SCRIPTED_QUESTIONS", Saved.c_str(), 1);
    });
    Dialog.OnShow = [&](TObject*) {
        QTimer::singleShot(0, [&] {
            Inner->SetFocus();
            InnerFocused = Inner->Focused();
            Dialog.SetModalResult(mrOk);
        });
    };
    bool Shown = false;
    E1->OnExit = [&](TObject*) {
        if (!std::exchange(Shown, true)) Dialog.ShowModal();
    };
    E2->SetFocus();
    Pump();
    EXPECT_TRUE(InnerFocused);
    EXPECT_EQ(Form->ActiveControl(), FindControl(GetFocus()));
}

TEST_F(TFormFixture, CloseAsksOnCloseQueryAndFollowsTheCloseAction) {
    Form->Show();
    bool Allow = false;
    TCloseAction Action = caHide;
    std::vector<std::string> Log;
    Form->OnCloseQuery = [&](TObject*, bool& CanClose) {
        Log.push_back("query");
        CanClose = Allow;
    };
    Form->OnClose = [&](TObject*, TCloseAction& A) {
        Log.push_back("close");
        A = Action;
    };
    Form->OnHide = [&](TObject*) { Log.push_back("hide"); };
    Form->Close();
    EXPECT_TRUE(Form->Visible());
    Allow = true;
    Action = caNone;
    Form->Close();
    EXPECT_TRUE(Form->Visible());
    Action = caHide;
    SendMessage(Form->Handle(), WM_CLOSE); // as the window's close button does
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(Log, (std::vector<std::string>{"query", "query", "close", "query", "close", "hide"}));
}

TEST(Forms, ReleaseFreesTheFormAfterTheCurrentMessage) {
    auto* Form = new TForm(nullptr);
    bool Destroyed = false;
    Form->OnDestroy = [&](TObject*) { Destroyed = true; };
    Form->Show();
    Form->OnClose = [](TObject*, TCloseAction& A) { A = caFree; };
    Form->Close();
    EXPECT_FALSE(Destroyed);
    EXPECT_TRUE(WaitUntil([&] { return Destroyed; }));
}

TEST(Forms, ShowModalPassesThroughTheQuestionService) {
    TForm Form(nullptr);
    Form.SetCaption(u"Port setup");
    {
        TQuestionScript Script;
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            EXPECT_EQ(Q.Kind, qkShowModal);
            EXPECT_EQ(Q.Form, &Form);
            A.Result = mrYes;
        });
        EXPECT_EQ(Form.ShowModal(), mrYes);
        EXPECT_EQ(Form.ModalResult(), mrYes);
        EXPECT_EQ(Script.Last().Caption, u"Port setup");
    }
    // Without a script the form runs its own modal loop until ModalResult is set; a refusing
    // OnCloseQuery keeps it open.
    const char* Saved = std::getenv("MORVANE_SCRIPTED_QUESTIONS");
    unsetenv("MORVANE_SCRIPTED_QUESTIONS");
    int Queries = 0;
    // The second answer comes only after the first was refused, however slowly the loop runs.
    Form.OnCloseQuery = [&](TObject*, bool& CanClose) {
        CanClose = ++Queries > 1;
        if (!CanClose) QTimer::singleShot(0, [&] { Form.SetModalResult(mrRetry); });
    };
    Form.OnShow = [&](TObject*) { QTimer::singleShot(0, [&] { Form.SetModalResult(mrOk); }); };
    const int Result = Form.ShowModal();
    if (Saved) setenv("MORVANE_SCRIPTED_QUESTIONS", Saved, 1);
    EXPECT_EQ(Result, mrRetry);
    EXPECT_EQ(Queries, 2);
    EXPECT_FALSE(Form.Visible());
    // A visible form cannot be made modal.
    Form.OnShow = nullptr;
    Form.Show();
    EXPECT_THROW(Form.ShowModal(), EInvalidOperation);
}

TEST_F(TFormFixture, AnExceptionInAnEventHandlerReachesOnExceptionAndTheProgramGoesOn) {
    TExceptionCatcher Catcher;
    auto* Panel = new TTestPanel(Form, Form);
    int Clicks = 0;
    Panel->OnClick = [&](TObject*) {
        if (++Clicks == 1) throw Exception(u"first click failed");
        if (Clicks == 2) Abort(); // silent
    };
    Form->Show();
    Click(Panel, {5, 5});
    Click(Panel, {5, 5});
    Click(Panel, {5, 5});
    EXPECT_EQ(Clicks, 3);
    EXPECT_EQ(Catcher.Messages, std::vector<String>{u"first click failed"});
}

TEST(Forms, WithoutOnExceptionTheMessageIsShownThroughTheQuestionService) {
    TQuestionScript Script;
    Script.Answer(IDOK);
    Application->SetTitle(u"Morvane");
    try {
        throw Exception(u"Port is busy");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Last().Text, u"Port is busy.");
    EXPECT_EQ(Script.Last().Caption, u"Morvane");
}

TEST(Forms, TheWindowTitleIsTheCaptionWhateverTheApplicationTitle) {
    const String OldTitle = Application->Title();
    Application->SetTitle(u"Morvane - Arduino front-end");
    Application->Initialize();
    TForm Form(nullptr);
    Form.SetCaption(u"Morvane - Editor and IDE for Arduino");
    Form.Show();
    QWidget* W = WidgetOfHandle(Form.Handle());
    ASSERT_NE(W, nullptr);
    ASSERT_NE(W->windowHandle(), nullptr);
    Application->SetTitle(u"Another title");
    Form.SetCaption(u"Serial monitor");
    EXPECT_EQ(W->windowHandle()->title(), QStringLiteral("Serial monitor"));
    // The platform adds the application's display name to every title once it is set: the
    // layer never sets it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    Application->SetTitle(OldTitle);
}

// What the window manager is told of a shown form's frame: its kind, caption buttons and
// whether the user may drag its size.
TEST(Forms, BorderStyleAndIconsGiveTheWindowManagerTheFormsFrame) {
    using enum Forms::TFormBorderStyle;
    const TBorderIcons All{biSystemMenu, biMinimize, biMaximize}, MinMax{biMinimize, biMaximize};
    const Qt::WindowFlags Title = Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                          Close = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                          Both = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    struct TCase {
        Forms::TFormBorderStyle Style;
        TBorderIcons Icons;
        Qt::WindowFlags Flags;
        bool Sizeable;
    };
    const TCase Cases[] = {
        {bsSizeable, All, Qt::Window | Title | Close | Both, true},
        {bsSizeable, TBorderIcons{biSystemMenu, biMaximize},
         Qt::Window | Title | Close | Qt::WindowMaximizeButtonHint, true},
        {bsSizeable, TBorderIcons{biSystemMenu}, Qt::Window | Title | Close, true},
        // Without the system menu the caption has no buttons.
        {bsSizeable, MinMax, Qt::Window | Title, true},
        {bsSingle, All, Qt::Window | Title | Close | Both, false},
        {bsSingle, MinMax, Qt::Window | Title, false},
        {bsSingle, TBorderIcons{}, Qt::Window | Title, false},
        {bsDialog, All, Qt::Dialog | Title | Close, false},
        {bsDialog, TBorderIcons{}, Qt::Dialog | Title, false},
        {bsToolWindow, All, Qt::Tool | Title | Close, false},
        {bsToolWindow, TBorderIcons{}, Qt::Tool | Title, false},
        {bsSizeToolWin, All, Qt::Tool | Title | Close, true},
        {bsNone, All, Qt::Window | Qt::FramelessWindowHint, false},
        {bsNone, TBorderIcons{}, Qt::Window | Qt::FramelessWindowHint, false},
    };
    for (const TCase& C : Cases) {
        TForm Form(nullptr);
        Form.SetBorderStyle(C.Style);
        Form.SetBorderIcons(C.Icons);
        Form.SetBounds(10, 10, 200, 120);
        Form.Show();
        QWidget* W = WidgetOfHandle(Form.Handle());
        ASSERT_NE(W, nullptr);
        const std::string Name = std::to_string(int(C.Style)) + " " + std::to_string(C.Icons.ToInt());
        EXPECT_EQ(W->windowFlags(), C.Flags) << Name;
        EXPECT_EQ(W->minimumSize() != W->maximumSize(), C.Sizeable) << Name;
        // A size the program gives is taken whatever the style.
        Form.SetBounds(10, 10, 240, 150);
        EXPECT_EQ(W->size(), QSize(240, 150)) << Name;
    }
}

TEST_F(TFormFixture, PostMessageFromAWorkerReachesTheGuiThread) {
    auto* Panel = new TTestPanel(Form, Form);
    std::vector<std::pair<WPARAM, bool>> Received;
    TWndMethod Old = Panel->WindowProc();
    Panel->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_USER + 100) Received.push_back({M.WParam, GetCurrentThreadId() == MainThreadID()});
        Old(M);
    });
    const HWND Wnd = Panel->Handle();
    std::atomic<bool> Posted{false};
    {
        std::unique_ptr<TWorker> W(new TWorker([&] {
            for (WPARAM I = 1; I <= 3; ++I)
                PostMessage(Wnd, WM_USER + 100, I, 0);
            Posted = true;
        }));
        W->WaitFor();
    }
    EXPECT_TRUE(Posted);
    EXPECT_TRUE(Received.empty()); // posted: nothing runs until messages are handled
    EXPECT_TRUE(WaitUntil([&] { return Received.size() == 3; }));
    EXPECT_EQ(Received, (std::vector<std::pair<WPARAM, bool>>{{1, true}, {2, true}, {3, true}}));
    EXPECT_FALSE(PostMessage(0x7FFFFFF1, WM_USER, 0, 0));
    Panel->SetWindowProc(Old);
}

TEST(Forms, SendMessageTimeoutFromAWorkerWaitsAtMostItsTimeOut) {
    std::atomic<int> Ran{0};
    std::atomic<bool> RanOnGuiThread{false};
    const HWND Wnd = AllocateHWnd([&](TMessage& M) {
        if (M.Msg == WM_USER + 1) {
            ++Ran;
            RanOnGuiThread = GetCurrentThreadId() == MainThreadID();
            M.Result = 99;
        }
    });
    // The GUI thread is busy (it waits on an event without handling messages): the send times
    // out, and the withdrawn call never runs later.
    TSimpleEvent Sent;
    std::atomic<LRESULT> Answer{-1};
    std::atomic<UInt64> Took{0};
    std::unique_ptr<TWorker> W(new TWorker([&] {
        const UInt64 Start = GetTickCount64();
        Answer = SendMessageTimeout(Wnd, WM_USER + 1, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 100, nullptr);
        Took = GetTickCount64() - Start;
        Sent.SetEvent();
    }));
    EXPECT_EQ(Sent.WaitFor(5000), wrSignaled);
    EXPECT_EQ(Answer, 0);
    EXPECT_GE(Took, 95u);
    W->WaitFor();
    Application->ProcessMessages();
    CheckSynchronize();
    EXPECT_EQ(Ran, 0);

    // While the GUI thread waits for the worker, sends are delivered and answered.
    LRESULT Result = 0;
    std::atomic<LRESULT> Ok{0};
    W.reset(new TWorker([&] { Ok = SendMessageTimeout(Wnd, WM_USER + 1, 0, 0, SMTO_BLOCK, 2000, &Result); }));
    W->WaitFor();
    EXPECT_EQ(Ok, 1);
    EXPECT_EQ(Result, 99);
    EXPECT_EQ(Ran, 1);
    EXPECT_TRUE(RanOnGuiThread);
    DeallocateHWnd(Wnd);
    EXPECT_FALSE(IsWindow(Wnd));
}

TEST(Forms, SynchronizeFromAWorkerRunsWhileTheEventLoopRuns) {
    std::atomic<bool> Done{false};
    bool OnGui = false;
    std::unique_ptr<TWorker> W(new TWorker([&] {
        TThread::Synchronize(nullptr, [&] { OnGui = GetCurrentThreadId() == MainThreadID(); });
        Done = true;
    }));
    // Only Qt's own event processing runs here: the layer's waker brings the call in.
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done && std::chrono::steady_clock::now() < End)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(Done);
    EXPECT_TRUE(OnGui);
    W->WaitFor();
}

TEST(Forms, WorkersThatSynchronizeWithoutPauseLeaveTimersTheirTurn) {
    // Two workers call again as soon as their last call returns, and each call ends only once
    // the other worker's call waits too: there is always a call waiting. They stop when a timer
    // has ticked, or after 20 seconds.
    std::atomic<bool> Ticked{false};
    std::atomic<int> StoppedByTick{0}, Calls{0}, Calling{0};
    TTimer Tick(nullptr);
    Tick.SetInterval(20);
    Tick.OnTimer = [&](TObject*) { Ticked = true; };
    Tick.SetEnabled(true);
    auto Work = [&] {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < End) {
            ++Calling;
            TThread::Synchronize(nullptr, [&] {
                ++Calls;
                const auto Wait = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (Calling < 2 && std::chrono::steady_clock::now() < Wait)
                    Sleep(1);
                Sleep(1);
            });
            --Calling;
            if (Ticked) {
                ++StoppedByTick;
                return;
            }
        }
    };
    std::unique_ptr<TWorker> A(new TWorker(Work)), B(new TWorker(Work));
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(A->Finished() && B->Finished()) && std::chrono::steady_clock::now() < End)
        Application->ProcessMessages();
    A->WaitFor();
    B->WaitFor();
    EXPECT_EQ(StoppedByTick, 2);
    EXPECT_GT(Calls, 1);
}

TEST(Forms, ScreenKnowsFormsMonitorsAndTheHourglass) {
    TForm A(nullptr), B(nullptr);
    A.Show();
    B.Show();
    EXPECT_EQ(Screen->ActiveForm(), &B);
    A.SetFocus();
    EXPECT_EQ(Screen->ActiveForm(), &A);
    EXPECT_GE(Screen->FormCount(), 2);
    EXPECT_GE(Screen->MonitorCount(), 1);
    EXPECT_TRUE(Screen->Monitors(0)->Primary());
    EXPECT_GT(Screen->Width(), 0);
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_GT(Screen->Fonts()->Count(), 0);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TFormFixture, AFormInsideAnotherWindowIsAChildNotAWindowOfItsOwn) {
    Form->Show();
    for (bool ParentFirst : {true, false}) {
        auto* Inner = new TForm(Form);
        Inner->SetBorderStyle(Forms::bsNone);
        if (ParentFirst) Inner->SetParent(Form);
        Inner->HandleNeeded();
        if (!ParentFirst) Inner->SetParent(Form);
        Inner->SetBounds(5, 5, 100, 50);
        Inner->Show();
        Pump();
        QWidget* W = WindowOf(Inner);
        EXPECT_FALSE(W->isWindow()) << ParentFirst;
        EXPECT_EQ(W->window(), WindowOf(Form)) << ParentFirst;
        // Taken out of its parent, it is a window again.
        Inner->SetParent(nullptr);
        Inner->HandleNeeded();
        ASSERT_NE(WindowOf(Inner), nullptr);
        EXPECT_TRUE(WindowOf(Inner)->isWindow()) << ParentFirst;
        delete Inner;
    }
}

TEST_F(TFormFixture, HintsAskTheControlAndOnShowHint) {
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(0, 0, 100, 100);
    Panel->SetHint(u"Compile|Compiles the sketch");
    Panel->SetShowHint(true);
    Form->Show();
    String Shown;
    Application->OnShowHint = [&](String& HintStr, bool& CanShow, THintInfo& Info) {
        Shown = HintStr;
        CanShow = Info.HintControl == Panel;
        HintStr = u"<" + HintStr + u">";
    };
    Application->SetHintPause(0);
    SendMouse(Panel, QEvent::MouseMove, {20, 20});
    EXPECT_EQ(Application->Hint(), u"Compiles the sketch");
    EXPECT_TRUE(WaitUntil([&] { return Application->HintWindow() && Application->HintWindow()->Visible(); }));
    EXPECT_EQ(Shown, u"Compile");
    EXPECT_EQ(Application->HintWindow()->Caption(), u"<Compile>");
    Application->CancelHint();
    EXPECT_FALSE(Application->HintWindow()->Visible());
    Application->OnShowHint = nullptr;
    Application->SetHintPause(500);
}

TEST_F(TFormFixture, KeyAndMousePressesEndAHintAndTheHintWindowDecides) {
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(0, 0, 100, 100);
    Panel->SetHint(u"Compile");
    Panel->SetShowHint(true);
    Form->Show();
    Application->SetHintPause(0);
    auto Visible = [] { return Application->HintWindow() && Application->HintWindow()->Visible(); };
    auto ShowHint = [&] {
        SendMouse(Panel, QEvent::MouseMove,
                  {20 + static_cast<int>(Application->HintWindow() != nullptr), 20});
        return WaitUntil(Visible);
    };
    // Moving the pointer keeps the hint; a key press or a mouse press ends it.
    ASSERT_TRUE(ShowHint());
    SendMouse(Panel, QEvent::MouseMove, {22, 22});
    EXPECT_TRUE(Visible());
    SendKey(Panel, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(Visible());
    SendMouse(Panel, QEvent::MouseMove, {30, 30});
    ASSERT_TRUE(WaitUntil(Visible));
    Click(Panel, {30, 30});
    EXPECT_FALSE(Visible());
    // The rule is the hint window's own: the common one for a plain window, claims for messages.
    TMsg Key{0, WM_KEYDOWN, 'A', 0, 0, {}}, Up{0, WM_KEYUP, 'A', 0, 0, {}},
        Move{0, WM_MOUSEMOVE, 0, 0, 0, {}};
    EXPECT_TRUE(Application->HintWindow()->IsHintMsg(Key));
    EXPECT_FALSE(Application->HintWindow()->IsHintMsg(Up));
    EXPECT_FALSE(Application->HintWindow()->IsHintMsg(Move));
    Application->SetHintPause(500);
}

namespace {

// A form whose constructor takes more than its owner, and tells what its reference held then.
class TArgumentForm : public TForm {
public:
    TArgumentForm(TComponent* AOwner, const String& Text, TArgumentForm* const* Reference) : TForm(AOwner) {
        SetCaption(Text);
        ReferenceWasSet = *Reference == this;
    }
    bool ReferenceWasSet = false;
};

} // namespace

// Run ends the application for good, so it runs in a fresh process of its own: the test
// program started again for the helper below.
TEST(Forms, DISABLED_MainFormRunInItsOwnProcess) {
    TForm* Main = nullptr;
    TForm* Other = nullptr;
    TArgumentForm* Third = nullptr;
    Application->CreateForm(Main);
    Application->CreateForm(Other);
    Application->CreateForm(Third, String(u"third"), &Third);
    EXPECT_EQ(Application->MainForm(), Main);
    EXPECT_TRUE(Third->Caption() == u"third");
    EXPECT_TRUE(Third->ReferenceWasSet);
    EXPECT_EQ(Third->Owner(), Application);
    bool Destroyed = false;
    Other->OnDestroy = [&](TObject*) { Destroyed = true; };
    QTimer::singleShot(10, [&] { PostMessage(Main->Handle(), WM_CLOSE); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    DoneApplication();
    EXPECT_TRUE(Destroyed);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// A variable of a helper test's environment: set to Value, or taken away where it is null.
struct TEnvSetting {
    const char* Name;
    const char* Value;
};

// Starts this test program again in a child that runs only the helper test Test (one of the
// DISABLED_ ones), its environment changed as Env says, in a process group of its own; answers the
// child. The environment is made before the fork: the child of a process with several threads
// calls nothing that allocates (a sanitized allocator's lock may be held by a thread that the
// fork left behind).
static pid_t StartHelperTest(const std::string& Test, const std::vector<TEnvSetting>& Env = {}) {
    const std::string Filter = "--gtest_filter=" + Test;
    std::vector<std::string> Settings;
    for (char** E = environ; *E; ++E) {
        const std::string_view Setting(*E);
        const std::string_view Name = Setting.substr(0, Setting.find('='));
        if (std::none_of(Env.begin(), Env.end(), [&](const TEnvSetting& S) { return Name == S.Name; }))
            Settings.emplace_back(Setting);
    }
    for (const TEnvSetting& E : Env)
        if (E.Value) Settings.push_back(std::string(E.Name) + "=" + E.Value);
    std::vector<char*> Envp;
    for (std::string& S : Settings)
        Envp.push_back(S.data());
    Envp.push_back(nullptr);
    const char* const Argv[] = {"test_platform_gui", Filter.c_str(), "--gtest_also_run_disabled_tests",
                                nullptr};
    const pid_t Child = fork();
    if (Child == 0) {
        setpgid(0, 0);
        execve("/proc/self/exe", const_cast<char* const*>(Argv), Envp.data());
        _exit(127);
    }
    return Child;
}

// Waits for a helper test to end, for at most about Seconds (then ends it), and then ends whatever
// it left running in its process group (a child that a library started and that never ended);
// answers whether it ended by itself, with its status in Status.
static bool WaitForHelperTest(pid_t Child, int& Status, int Seconds = 60) {
    bool Ended = false;
    for (int Waited = 0; Waited < Seconds * 100 && !Ended; ++Waited) {
        Ended = waitpid(Child, &Status, WNOHANG) == Child;
        if (!Ended) Sleep(10);
    }
    if (!Ended) {
        kill(Child, SIGKILL);
        waitpid(Child, &Status, 0);
    }
    kill(-Child, SIGKILL);
    return Ended;
}

TEST(Forms, ClosingTheMainFormEndsRunAndDoneApplicationFreesTheForms) {
    const pid_t Child = StartHelperTest("Forms.DISABLED_MainFormRunInItsOwnProcess");
    ASSERT_GE(Child, 0);
    int Status = 0;
    if (!WaitForHelperTest(Child, Status, 20)) FAIL() << "the program did not end when its main form closed";
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

// A program of the library may end by returning from main without DoneApplication: the end
// runs as std::exit, at once after the start (what the start set going on other threads is
// still at work) and after a form was shown.
TEST(Forms, DISABLED_EndWithoutDoneApplication) {
    if (std::getenv("MORVANE_TEST_SHOW_FORM")) {
        TForm* Form = nullptr;
        Application->CreateForm(Form);
        Form->Show();
        Application->ProcessMessages();
    }
    std::exit(0);
}

TEST(Forms, AProgramThatEndsWithoutDoneApplicationEndsCleanly) {
    for (const bool ShowForm : {false, true})
        for (int Round = 0; Round < 3; ++Round) {
            const pid_t Child =
                StartHelperTest("Forms.DISABLED_EndWithoutDoneApplication",
                                ShowForm ? std::vector<TEnvSetting>{{"MORVANE_TEST_SHOW_FORM", "1"}}
                                         : std::vector<TEnvSetting>{});
            ASSERT_GE(Child, 0);
            int Status = 0;
            ASSERT_TRUE(WaitForHelperTest(Child, Status)) << (ShowForm ? "with a form" : "");
            ASSERT_TRUE(WIFEXITED(Status))
                << "ended by signal " << WTERMSIG(Status) << (ShowForm ? " with a form" : "");
            EXPECT_EQ(WEXITSTATUS(Status), 0);
        }
}

// Told to end while a box asks: the box closes unanswered, and what is asked after it gets the
// answer of a dialog closed unanswered at once, with nobody there to answer.
TEST(Forms, DISABLED_ToldToEndWhileABoxAsks) {
    unsetenv("MORVANE_SCRIPTED_QUESTIONS"); // the real dialogs, as the programs show them
    bool BoxWasOpen = false;
    QTimer::singleShot(0, [&] {
        BoxWasOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        Application->Terminate();
    });
    EXPECT_EQ(MessageBox(0, u"Save the file?", u"Editor", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_TRUE(BoxWasOpen);
    EXPECT_EQ(MessageBox(0, u"Delete it?", u"Editor", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(0, u"Path not defined.", u"Editor", MB_OK | MB_ICONWARNING), IDOK);
    String Value = u"kept";
    EXPECT_FALSE(InputQuery(u"Editor", u"Name:", Value));
    EXPECT_TRUE(Value == u"kept");
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    EXPECT_EQ(Form->ShowModal(), mrCancel);
}

TEST(Forms, AnApplicationToldToEndWaitsForNoAnswer) {
    const pid_t Child = StartHelperTest("Forms.DISABLED_ToldToEndWhileABoxAsks");
    ASSERT_GE(Child, 0);
    int Status = 0;
    ASSERT_TRUE(WaitForHelperTest(Child, Status, 60)) << "a question kept the program waiting";
    ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

// Exits with 3 as soon as the toolkit's bus thread (which names itself) runs, with 0 when the
// start's work on other threads (those threads carry the program's own name) has ended without it,
// with 4 when that work never ended; _exit, so that the end of the process stops nothing. It does
// not wait for the bus's answer: where the bus library starts a launcher, the launcher's end is the
// library's affair.
TEST(Forms, DISABLED_IsTheBusThreadRunningAfterTheStart) {
    const auto NameOf = [](const std::filesystem::path& Task) {
        std::string Name;
        std::getline(std::ifstream(Task / "comm"), Name);
        return Name;
    };
    const std::string Own = NameOf("/proc/self");
    const auto OtherThreads = [&] {
        std::vector<std::string> Names;
        for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
            if (Task.path().filename() != std::to_string(getpid())) Names.push_back(NameOf(Task.path()));
        return Names;
    };
    const auto Runs = [&](const std::string& Name) {
        const std::vector<std::string> Names = OtherThreads();
        return std::find(Names.begin(), Names.end(), Name) != Names.end();
    };
    for (int Round = 0; Runs(Own); ++Round) {
        if (Runs("QDBusConnection")) _exit(3);
        if (Round == 2000) _exit(4);
        Sleep(10);
    }
    _exit(Runs("QDBusConnection") ? 3 : 0);
}

// The start asks for the session bus ahead on another thread, unless there is none to ask for:
// where the environment turns the bus off, or names none and none can be found (none at the
// user's usual place, and, on an X display, no launcher to start one), no bus thread is started,
// and nothing later starts a launcher that is sure to fail.
TEST(Forms, TheStartAsksForTheSessionBusAheadUnlessThereIsNoneToAskFor) {
    TTempFolder Dir;
    const std::string NoBus = "unix:path=" + Dir.Sys("no-bus"), Empty = Dir.Sys("run-empty"),
                      Run = Dir.Sys("run"), Bare = Dir.Sys("bin-empty"), WithLauncher = Dir.Sys("bin");
    for (const std::string& Folder : {Empty, Run, Bare, WithLauncher})
        std::filesystem::create_directory(Folder);
    // A launcher that finds no bus, and the user's bus place taken by a socket that nothing
    // accepts on: either way the bus is asked for and refused at once.
    {
        std::ofstream(WithLauncher + "/dbus-launch") << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(WithLauncher + "/dbus-launch", std::filesystem::perms::owner_all);
        const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(Socket, 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        const std::string Path = Run + "/bus";
        ASSERT_LT(Path.size(), sizeof Address.sun_path);
        std::memcpy(Address.sun_path, Path.c_str(), Path.size());
        ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
        close(Socket);
    }
    // The system's own launcher, where one is installed, is found before the search path.
    const int SystemLauncher = access("/usr/bin/dbus-launch", X_OK) == 0 ? 3 : 0;
    const char* const Bus = "DBUS_SESSION_BUS_ADDRESS";
    const struct {
        const char* What;
        std::vector<TEnvSetting> Env;
        int Code;
    } Cases[] = {
        {"turned off", {{Bus, "disabled:"}}, 0},
        {"named", {{Bus, NoBus.c_str()}}, 3},
        {"none, no launcher",
         {{Bus, nullptr}, {"XDG_RUNTIME_DIR", Empty.c_str()}, {"PATH", Bare.c_str()}, {"DISPLAY", ":99"}},
         SystemLauncher},
        {"none, a launcher",
         {{Bus, nullptr},
          {"XDG_RUNTIME_DIR", Empty.c_str()},
          {"PATH", WithLauncher.c_str()},
          {"DISPLAY", ":99"}},
         3},
        {"none, a launcher but no display",
         {{Bus, nullptr},
          {"XDG_RUNTIME_DIR", Empty.c_str()},
          {"PATH", WithLauncher.c_str()},
          {"DISPLAY", nullptr}},
         0},
        {"the user's bus",
         {{Bus, nullptr}, {"XDG_RUNTIME_DIR", Run.c_str()}, {"PATH", Bare.c_str()}, {"DISPLAY", nullptr}},
         3},
    };
    for (const auto& Case : Cases) {
        std::vector<TEnvSetting> Env = Case.Env;
        Env.push_back({"MORVANE_TEST_OWN_RUNTIME_DIR", "1"});
        const pid_t Child = StartHelperTest("Forms.DISABLED_IsTheBusThreadRunningAfterTheStart", Env);
        ASSERT_GE(Child, 0);
        int Status = 0;
        ASSERT_TRUE(WaitForHelperTest(Child, Status)) << Case.What;
        ASSERT_TRUE(WIFEXITED(Status)) << Case.What;
        EXPECT_EQ(WEXITSTATUS(Status), Case.Code) << Case.What;
    }
}

namespace {

// A hint window of its own class that shows nothing for the text "none".
class TMarkedHintWindow : public THintWindow {
    DECLARE_CLASS(TMarkedHintWindow, THintWindow)
public:
    using THintWindow::THintWindow;
    TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData) override {
        return AHint == u"none" ? TRect{} : THintWindow::CalcHintRect(MaxWidth, AHint, AData);
    }
};

// A control without a hint text that runs its own hint pause and gives each half its own hint.
class TOwnHintPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    std::vector<std::pair<int, bool>> Pauses; // the pause offered, and whether a hint was shown
    String RightText = u"right";

protected:
    void CMHintShowPause(TCMHintShowPause& Message) override {
        Pauses.emplace_back(*Message.Pause(), Message.WasActive());
        Message.Result = 1;
    }
    void CMHintShow(TCMHintShow& Message) override {
        THintInfo& Info = *Message.HintInfo();
        const bool Left = Info.CursorPos.X < 50;
        Info.HintStr = Left ? u"left" : RightText;
        Info.CursorRect = Left ? Rect(0, 0, 50, 100) : Rect(50, 0, 100, 100);
        Info.HintWindowClass = TMarkedHintWindow::StaticClass();
    }
};

} // namespace

TEST_F(TFormFixture, AControlCanRunItsOwnHintPauseAndGiveEachAreaItsOwnHint) {
    auto* Panel = new TOwnHintPanel(Form, Form);
    Panel->SetBounds(0, 0, 100, 100);
    Panel->SetShowHint(true);
    Form->Show();
    auto Shown = [] {
        THintWindow* W = Application->HintWindow();
        return W && W->Visible() ? W->Caption() : String(u"-");
    };

    Application->SetHintPause(0); // the application's own pause would end at once
    TScopeExit Restore([] { Application->SetHintPause(500); });
    SendMouse(Panel, QEvent::MouseMove, {20, 20});
    ASSERT_EQ(Panel->Pauses.size(), 1u);
    EXPECT_EQ(Panel->Pauses[0], std::make_pair(0, false));
    EXPECT_EQ(Application->HintControl(), Panel);
    Application->ProcessMessages(); // the control runs the pause: nothing comes of the application's
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), u"-");

    Application->ActivateHint(Panel);
    EXPECT_EQ(Shown(), u"left");
    EXPECT_TRUE(Application->HintWindow()->InheritsFrom(TMarkedHintWindow::StaticClass()));

    // Inside the area of the shown hint nothing is asked again.
    SendMouse(Panel, QEvent::MouseMove, {30, 40});
    EXPECT_EQ(Panel->Pauses.size(), 1u);
    EXPECT_EQ(Shown(), u"left");

    // Out of it the hint goes and the shorter pause of a hint just shown starts again.
    SendMouse(Panel, QEvent::MouseMove, {70, 40});
    ASSERT_EQ(Panel->Pauses.size(), 2u);
    EXPECT_EQ(Panel->Pauses[1], std::make_pair(Application->HintShortPause(), true));
    EXPECT_EQ(Shown(), u"-");
    Application->ActivateHint(Panel);
    EXPECT_EQ(Shown(), u"right");

    // A window that measures nothing shows nothing.
    Application->CancelHint();
    Panel->RightText = u"none";
    Application->ActivateHint(Panel);
    EXPECT_EQ(Shown(), u"-");
    EXPECT_FALSE(Application->HintActive());
    Application->CancelHint();
}
