// Application events for many listeners: the newest component first, Chained, CancelDispatch and
// each event's own end rule; the application's and the screen's handlers come back when the
// last component goes.

#include "settings/KitAppEvents.h"
#include "settings/KitWndHook.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Questions.h"
#include "platform/gui/StdCtrls.h"

#include "support/PublishedTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/ToolkitProbes.h"

#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// Every handler that Make installs writes into the shared Log, and each helper clears Log before
// it fires an event, so one check sees exactly one dispatch in the order the components were
// called.
struct TAppEventsTest : ::testing::Test {
    TLog Log;
    // Components owns every component, and each is made with no owner, so clearing this vector
    // destroys them; the test at 120 relies on that destruction to hand the application's and the
    // screen's handlers back.
    std::vector<std::unique_ptr<TKitAppEvents>> Components;

    // Components "1", "2", … in creation order; each logs its name for OnShowHint, OnMessage,
    // OnHelp and OnActiveFormChange.
    TKitAppEvents* Make(const std::string& Name) {
        auto* E = Components.emplace_back(std::make_unique<TKitAppEvents>(nullptr)).get();
        E->OnShowHint = [this, Name](String&, bool&, THintInfo&) { Log.push_back(Name); };
        E->OnMessage = [this, Name](TMsg& Msg, bool& Handled) {
            Log.push_back(Name);
            // Only the message WM_USER plus the component's own number counts as handled: with
            // "1", "2" and "3", WM_USER+2 is logged by "3", then stopped by "2". std::stoi needs
            // every name given to Make to be a number.
            if (Msg.message == WM_USER + static_cast<UINT>(std::stoi(Name))) Handled = true;
        };
        E->OnHelp = [this, Name](Word, std::intptr_t, bool&) {
            Log.push_back(Name);
            // Only "1" answers true, and as the oldest it is called last, so HelpCommand's result
            // shows which handler's answer was kept.
            return Name == "1";
        };
        return E;
    }
    // Calls the application's OnShowHint directly; the components have put their own chain in its
    // place, so the log lists the handlers in the order they ran.
    TLog ShowHint() {
        Log.clear();
        String Hint;
        bool CanShow = true;
        THintInfo Info;
        Application->OnShowHint(Hint, CanShow, Info);
        return Log;
    }
    // Sends a bare message with only its number set through the application's PreDispatch, which
    // is where the OnMessage chain runs.
    TLog Message(UINT Msg) {
        Log.clear();
        TMsg M;
        M.message = Msg;
        Application->PreDispatch(M);
        return Log;
    }
};

} // namespace

// Three components with their default handlers; the newest runs first and each event decides
// whether the older ones still run.
TEST_F(TAppEventsTest, ChainsEndAsEachEventSays) {
    Make("1");
    TKitAppEvents* Two = Make("2");
    Make("3");
    EXPECT_EQ(ShowHint(), (TLog{"3", "2", "1"})); // the newest first
    // Unchained, "2" still runs but ends the chain after itself, so "1" is skipped; chaining is
    // restored before the message checks.
    Two->SetChained(false);
    EXPECT_EQ(ShowHint(), (TLog{"3", "2"}));
    Two->SetChained(true);
    // A message handled by the newest reaches no older one, chained or not.
    EXPECT_EQ(Message(WM_USER + 3), TLog{"3"});
    // WM_USER+2 passes "3", which does not handle it, and stops at "2"; WM_USER+9 matches no name,
    // so all three run.
    EXPECT_EQ(Message(WM_USER + 2), (TLog{"3", "2"}));
    EXPECT_EQ(Message(WM_USER + 9), (TLog{"3", "2", "1"}));
    // Help answers what the last handler called said.
    Log.clear();
    // "3" and "2" answer false, yet the chain goes on to "1", whose true becomes the result.
    EXPECT_TRUE(Application->HelpCommand(1, 0));
    EXPECT_EQ(Log, (TLog{"3", "2", "1"}));
}

TEST_F(TAppEventsTest, CancelDispatchStopsTheCurrentEventOnly) {
    Make("1");
    TKitAppEvents* Two = Make("2");
    bool Cancel = true;
    // This replaces the handler that Make installed. It cancels only the first dispatch, so the
    // second call runs "2" and then reaches "1" again.
    Two->OnShowHint = [&](String&, bool&, THintInfo&) {
        Log.push_back("2");
        if (Cancel) Two->CancelDispatch();
        Cancel = false;
    };
    EXPECT_EQ(ShowHint(), TLog{"2"});
    EXPECT_EQ(ShowHint(), (TLog{"2", "1"}));
}

// "1" has no OnException handler, so the application reports the error as a question. The script
// answers it with IDOK, and the test counts the questions asked.
TEST_F(TAppEventsTest, ExceptionsWithoutAHandlerAreShownButAnAbortIsNot) {
    Make("1");
    TQuestionScript Script;
    Script.Answer(IDOK);
    Exception Error(u"broken");
    Application->OnException(nullptr, &Error);
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_NE(U8(Script.Last().Text).find("broken"), std::string::npos);
    EAbort Abort(u"quiet");
    // An EAbort goes through the same call but asks nothing: the count stays at 1.
    Application->OnException(nullptr, &Abort);
    EXPECT_EQ(Script.Asked().size(), 1u);

    String Seen;
    // Once a component handles exceptions, the same error goes to it and no question is asked.
    Components[0]->OnException = [&](TObject*, Exception* E) { Seen = E->Message(); };
    Application->OnException(nullptr, &Error);
    EXPECT_EQ(U8(Seen), "broken");
    EXPECT_EQ(Script.Asked().size(), 1u); // a handler took it
}

TEST_F(TAppEventsTest, TheScreensOwnHandlerRunsOnlyWhenTheChainRanToItsEnd) {
    int OwnCalls = 0;
    // The screen's own handler is set before any component exists, so the components find it
    // already there and keep it to call at the end of their chain.
    Screen->OnActiveFormChange = [&](TObject*) { ++OwnCalls; };
    Make("1");
    TKitAppEvents* Two = Make("2");
    Screen->OnActiveFormChange(Screen);
    EXPECT_EQ(OwnCalls, 1);
    // With "2" unchained the chain stops before its end, so the screen's own handler is not called
    // and the count stays 1.
    Two->SetChained(false);
    Screen->OnActiveFormChange(Screen);
    EXPECT_EQ(OwnCalls, 1);
    // The last component gone, the screen and the application have their own handlers back.
    Components.clear();
    Screen->OnActiveFormChange(Screen);
    EXPECT_EQ(OwnCalls, 2);
    // The application had no OnShowHint of its own, so after the last component goes it has none.
    EXPECT_FALSE(Application->OnShowHint);
    // Cleared because the handler captures OwnCalls, a local that is gone once this test ends.
    Screen->OnActiveFormChange = nullptr;
}

TEST_F(TAppEventsTest, SettingChangesReachEveryComponentThroughTheApplicationWindow) {
    int Changes = 0;
    for (const char* N : {"1", "2"})
        Make(N)->OnSettingsChanged = [&](TObject*) { ++Changes; };
    // WM_WININICHANGE is sent to the application window, and each component's OnSettingsChanged
    // runs once: two components, two changes.
    SendMessage(Application->Handle(), WM_WININICHANGE);
    EXPECT_EQ(Changes, 2);
}

namespace {

// A form with a button and a tool button, both following the action "Save" on Ctrl+S.
struct TSaveForm {
    TForm Form{nullptr};
    // Members are initialised in the order they are declared, so Form exists before the members
    // below take its address.
    TActionList* Actions = new TActionList(&Form);
    TAction* Save = new TAction(&Form);
    TButton* Button = new TButton(&Form);
    TToolBar* Bar = new TToolBar(&Form);
    TToolButton* Tool = new TToolButton(&Form);

    TSaveForm() {
        Form.SetBounds(0, 0, 300, 200);
        Save->SetActionList(Actions);
        Save->SetCaption(u"Save");
        Save->SetHint(u"Save");
        // This shortcut is what the hint later shows in brackets as "(Ctrl+S)".
        Save->SetShortCut(TextToShortCut(u"Ctrl+S"));
        Form.SetShowHint(true);
        Bar->SetParent(&Form);
        // The tool button sits inside the bar, so its Left and Top are in the bar's coordinates;
        // that is why HintOver aims the mouse at Bar.
        Tool->SetParent(Bar);
        Tool->SetAction(Save);
        Button->SetBounds(10, 100, 80, 25);
        Button->SetParent(&Form);
        Button->SetAction(Save);
        Form.Show();
        // Showing the form and then processing messages gives the controls their windows and
        // layout before any synthetic mouse input arrives.
        ProcessMessages();
    }
    // The hint the pointer brings up over the button (Tool false) or the tool button.
    String HintOver(bool Tool) {
        // Any earlier hint is cancelled first; otherwise WaitUntil could find the old hint window
        // still visible and return its caption.
        Application->CancelHint();
        // The cast gives both branches one type; for the tool button the move lands 5 pixels
        // inside it, in the bar's coordinates.
        TWinControl* Target = Tool ? static_cast<TWinControl*>(Bar) : Button;
        const TPoint At = Tool ? TPoint{this->Tool->Left() + 5, this->Tool->Top() + 5} : TPoint{5, 5};
        SynthMouse(Target, smMove, At);
        if (!WaitUntil([] { return Application->HintWindow() && Application->HintWindow()->Visible(); }))
            return u"(no hint)";
        return Application->HintWindow()->Caption();
    }
};

// Hints show at once while a test runs; the defaults come back after.
struct THintsAtOnce {
    // With a pause of 0 the hint appears on the first move. The destructor puts back 500, the
    // value that Loaded writes and that later tests expect.
    THintsAtOnce() { Application->SetHintPause(0); }
    ~THintsAtOnce() {
        // Cancelled so that no visible hint window is left over for the next test.
        Application->CancelHint();
        Application->SetHintPause(500);
    }
};

} // namespace

TEST_F(TAppEventsTest, AControlFollowingAnActionWithAShortCutShowsItInItsHint) {
    THintsAtOnce AtOnce;
    TSaveForm F;
    TKitAppEvents* E = Make("1");
    String Seen;
    // Seen receives HintStr after the shortcut has been added, which shows the text is built
    // before the program's handler runs.
    E->OnShowHint = [&](String& HintStr, bool&, THintInfo&) { Seen = HintStr; };
    for (bool Tool : {false, true}) {
        SCOPED_TRACE(Tool ? "tool button" : "button");
        EXPECT_EQ(F.HintOver(Tool), u"Save (Ctrl+S)");
        EXPECT_EQ(Seen, u"Save (Ctrl+S)"); // the program's handler sees it too
    }
    // The component writes this setting through to the application, which is checked on the next
    // line.
    E->SetHintShortCuts(false);
    EXPECT_FALSE(Application->HintShortCuts());
    for (bool Tool : {false, true})
        EXPECT_EQ(F.HintOver(Tool), u"Save");
    E->SetHintShortCuts(true);
    // No shortcut, no brackets.
    F.Save->SetShortCut(0);
    EXPECT_EQ(F.HintOver(false), u"Save");
}

TEST_F(TAppEventsTest, TheHintFontFollowsTheToolkitsFontOnTheSettingsMessage) {
    THintsAtOnce AtOnce;
    TSaveForm F;
    TKitAppEvents* E = Make("1");
    // A hint must already be showing so that HintWindow exists before it is kept in Hint.
    ASSERT_NE(F.HintOver(false), u"(no hint)");
    THintWindow* Hint = Application->HintWindow();
    const String OldName = Screen->HintFont()->Name();
    const int OldSize = Screen->HintFont()->Size();
    // Back restores the screen's hint font whether the test passes or fails.
    TScopeExit Back([&] {
        Screen->HintFont()->SetName(OldName);
        Screen->HintFont()->SetSize(OldSize);
    });
    // Declared after Back: the toolkit's font goes back before the hint font, as it came.
    TToolkitFontScope ToolkitFont;
    // A change only counts as followed when three things are true: the screen's hint font has the
    // new size, the hint window's font has that size too, and the window's font name is the
    // tooltip family.
    auto FollowedBy = [&](int Points) {
        return Screen->HintFont()->Size() == Points && Hint->Font()->Size() == Points &&
               Hint->Font()->Name() == ToolTipFontFamily();
    };

    // Switched off, the change is told but nothing follows it.
    int Told = 0;
    E->OnSettingsChanged = [&](TObject*) { ++Told; };
    // The settings message still arrives and is counted in Told. WaitUntil is needed because the
    // message is only delivered some time after the point size changes.
    E->SetUpdateMetricSettings(false);
    ToolkitFont.SetPointSize(OldSize + 7);
    ASSERT_TRUE(WaitUntil([&] { return Told == 1; }));
    EXPECT_EQ(Screen->HintFont()->Size(), OldSize);
    EXPECT_EQ(Hint->Font()->Size(), OldSize);

    // On: the screen's hint font and the hint window made before take the toolkit's new font,
    // and the next hint is measured in it.
    E->SetUpdateMetricSettings(true);
    // The width is taken while the window still uses the old font. The new size, +8, differs from
    // the +7 used before, so a font that never changed cannot pass.
    const int SmallWidth = Hint->Width();
    ToolkitFont.SetPointSize(OldSize + 8);
    ASSERT_TRUE(WaitUntil([&] { return FollowedBy(OldSize + 8); }));
    EXPECT_EQ(Told, 2);
    // Through the comma operator, HintOver first brings up a new hint, and only then is Hint's
    // width read. A larger font gives a wider window.
    EXPECT_GT((F.HintOver(false), Hint->Width()), SmallWidth);
}

// A change of the desktop's font reaches the hint font as it arrives, whether or not a form is
// open; switched off, it does not.
TEST_F(TAppEventsTest, TheHintFontFollowsTheDesktopsFontWithAndWithoutAForm) {
    // Each pass uses a fresh component and undoes everything it did. Locals are destroyed in
    // reverse order, so ToolkitFont is undone before Back and F goes last.
    for (const bool WithForm : {false, true}) {
        std::unique_ptr<TSaveForm> F = WithForm ? std::make_unique<TSaveForm>() : nullptr;
        TKitAppEvents* E = Make(WithForm ? "1" : "2");
        const String OldName = Screen->HintFont()->Name();
        const int OldSize = Screen->HintFont()->Size();
        TScopeExit Back([&] {
            Screen->HintFont()->SetName(OldName);
            Screen->HintFont()->SetSize(OldSize);
        });
        TToolkitFontScope ToolkitFont;
        int Told = 0;
        E->OnSettingsChanged = [&](TObject*) { ++Told; };

        E->SetUpdateMetricSettings(false);
        ToolkitFont.SetPointSize(OldSize + 6);
        ASSERT_TRUE(WaitUntil([&] { return Told == 1; })) << WithForm;
        EXPECT_EQ(Screen->HintFont()->Size(), OldSize) << WithForm;

        E->SetUpdateMetricSettings(true);
        ToolkitFont.SetPointSize(OldSize + 9);
        EXPECT_TRUE(WaitUntil([&] { return Screen->HintFont()->Size() == OldSize + 9; })) << WithForm;
        EXPECT_EQ(Told, 2) << WithForm;
        // Clearing the components here means the next pass starts with one component, and the
        // application's handlers are back after the last pass.
        Components.clear();
    }
}

TEST_F(TAppEventsTest, LoadedWritesTheDefaultsIntoTheApplication) {
    // Every value is first set away from its default, so each check below can only pass if Loaded
    // wrote the default.
    Application->SetHintPause(10);
    Application->SetHintShortPause(1);
    Application->SetHintHidePause(2);
    Application->SetHintColor(clRed);
    Application->SetHintShortCuts(false);
    Application->SetUpdateMetricSettings(false);
    Application->SetUpdateFormatSettings(false);
    TKitAppEvents* E = Make("1");
    // The component is marked as loading, as if it had been read from a stream, so that Loaded
    // treats it as such. Loaded then writes the component's own values, all defaults here, into
    // the application.
    E->SetComponentState(TComponentState{csLoading});
    E->Loaded();
    EXPECT_TRUE(Application->HintShortCuts());
    EXPECT_TRUE(Application->UpdateMetricSettings());
    EXPECT_TRUE(Application->UpdateFormatSettings());
    EXPECT_EQ(Application->HintPause(), 500);
    EXPECT_EQ(Application->HintShortPause(), 50);
    EXPECT_EQ(Application->HintHidePause(), 2500);
    EXPECT_EQ(Application->HintColor(), clInfoBk);
    // After loading, the component's setters write through to the application, and its getters
    // read the application's value back.
    E->SetHintPause(700);
    EXPECT_EQ(Application->HintPause(), 700);
    EXPECT_EQ(E->HintPause(), 700);
    // The hint pause is put back to 500 for the tests that follow.
    Application->SetHintPause(500);
}

TEST_F(TAppEventsTest, SettingsArePublishedInTheirOrderWithTheReadingOrderAndKeyboards) {
    std::vector<String> Own;
    // Only properties declared by TKitAppEvents itself and not of method kind are kept, in the
    // order the list gives them. This leaves out what TComponent adds and every event.
    for (const TPropInfo* P : GetPropList(TKitAppEvents::StaticClass()))
        if (P->OwnerClass == TKitAppEvents::StaticClass() && P->PropType->Kind != tkMethod)
            Own.push_back(P->Name);
    const std::vector<String> Want = {u"Chained",
                                      u"HintColor",
                                      u"HintPause",
                                      u"ShowHint",
                                      u"UpdateFormatSettings",
                                      u"HintShortPause",
                                      u"HintHidePause",
                                      u"ShowMainForm",
                                      u"HintShortCuts",
                                      u"UpdateMetricSettings",
                                      u"BiDiMode",
                                      u"BiDiKeyboard",
                                      u"NonBiDiKeyboard",
                                      u"MouseDragImmediate",
                                      u"MouseDragThreshold"};
    EXPECT_EQ(Own, Want);

    TKitAppEvents* E = Make("1");
    EXPECT_EQ(GetEnumProp(E, u"BiDiMode"), u"bdLeftToRight");
    const TPropInfo* Mode = GetPropInfo(E, u"BiDiMode");
    ASSERT_TRUE(Mode && Mode->HasDefault());
    EXPECT_EQ(Mode->Default, bdLeftToRight);
    EXPECT_EQ(GetStrProp(E, u"BiDiKeyboard"), u"");
    // The reading order and both keyboards are set through their property names, then read back
    // through the typed getters.
    SetEnumProp(E, u"BiDiMode", u"bdRightToLeft");
    SetStrProp(E, u"BiDiKeyboard", u"00000401");
    SetStrProp(E, u"NonBiDiKeyboard", u"00000409");
    EXPECT_EQ(E->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(E->BiDiKeyboard(), u"00000401");
    EXPECT_EQ(E->NonBiDiKeyboard(), u"00000409");
    // Set back to left-to-right, the default checked above.
    SetEnumProp(E, u"BiDiMode", u"bdLeftToRight");
}

TEST_F(TAppEventsTest, TheReadingOrderReachesTheFormsThatFollowTheProgram) {
    // Follows never sets a reading order, so it takes the program's. Own is given one explicitly
    // and keeps it when the program's changes.
    TForm Follows(nullptr);
    TForm Own(nullptr);
    Own.SetBiDiMode(bdLeftToRight); // a form of its own reading order keeps it
    TKitAppEvents* E = Make("1");
    E->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(Application->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(Follows.BiDiMode(), bdRightToLeft);
    EXPECT_EQ(Own.BiDiMode(), bdLeftToRight);
    // A form made after the change also starts with the program's reading order.
    TForm Later(nullptr);
    EXPECT_EQ(Later.BiDiMode(), bdRightToLeft);
    E->SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(Follows.BiDiMode(), bdLeftToRight);
}

TEST_F(TAppEventsTest, TheDragSettingsGoToTheMouseObject) {
    TKitAppEvents* E = Make("1");
    E->SetMouseDragImmediate(false);
    E->SetMouseDragThreshold(12);
    EXPECT_FALSE(Mouse->DragImmediate());
    EXPECT_EQ(Mouse->DragThreshold(), 12);
    // Set on Mouse directly, the value is read back through the component, so the component reads
    // Mouse rather than keeping a copy of its own.
    Mouse->SetDragThreshold(9);
    EXPECT_EQ(E->MouseDragThreshold(), 9);
    // Loading writes the component's own values, the defaults here.
    TKitAppEvents* Loaded = Make("2");
    Loaded->SetComponentState(TComponentState{csLoading});
    // "2" never had its drag settings changed, so loading it writes the defaults, immediate and 5,
    // over the values that "1" set.
    Loaded->Loaded();
    EXPECT_TRUE(Mouse->DragImmediate());
    EXPECT_EQ(Mouse->DragThreshold(), 5);
}

TEST_F(TAppEventsTest, TheIconIsPaintedOnlyForAnIconicApplicationWindow) {
    int Paints = 0;
    Make("1")->OnPaintIcon = [&](TObject*) { ++Paints; };
    // The desktop draws a minimised window's icon here: the application window is never iconic.
    ASSERT_FALSE(IsIconic(Application->Handle()));
    // The application window is not iconic, so WM_PAINT sent to it raises no OnPaintIcon.
    SendMessage(Application->Handle(), WM_PAINT);
    EXPECT_EQ(Paints, 0);
}

TEST_F(TAppEventsTest, EveryEventIsPublishedAfterTheSettings) {
    TComponent Owner(nullptr);
    // The expected list gives the same fifteen settings in the same order as the test above,
    // followed by every event.
    ExpectPublishedList({TKitAppEvents::StaticClass(),
                         TComponent::StaticClass(),
                         {{u"Chained"},
                          {u"HintColor"},
                          {u"HintPause"},
                          {u"ShowHint"},
                          {u"UpdateFormatSettings"},
                          {u"HintShortPause"},
                          {u"HintHidePause"},
                          {u"ShowMainForm"},
                          {u"HintShortCuts"},
                          {u"UpdateMetricSettings"},
                          {u"BiDiMode"},
                          {u"BiDiKeyboard"},
                          {u"NonBiDiKeyboard"},
                          {u"MouseDragImmediate"},
                          {u"MouseDragThreshold"},
                          {u"OnActionExecute"},
                          {u"OnActionUpdate"},
                          {u"OnShortCut"},
                          {u"OnActivate"},
                          {u"OnDeactivate"},
                          {u"OnException"},
                          {u"OnIdle"},
                          {u"OnHelp"},
                          {u"OnHint"},
                          {u"OnMinimize"},
                          {u"OnPaintIcon"},
                          {u"OnRestore"},
                          {u"OnShowHint"},
                          {u"OnModalBegin"},
                          {u"OnModalEnd"},
                          {u"OnMessage"},
                          {u"OnSettingsChanged"},
                          {u"OnActiveControlChange"},
                          {u"OnActiveFormChange"}},
                         {}},
                        &Owner);
}

// The application's filter sees every mouse message it dispatches (presses, releases, moves, the
// wheel and the frame's), before the window's own hooks; one it marks handled reaches nothing.
TEST_F(TAppEventsTest, OnMessageSeesEveryMouseMessageAndOneItHandlesReachesNoWindow) {
    TForm Form{nullptr};
    Form.SetBounds(0, 0, 300, 200);
    auto* Button = new TButton(&Form);
    Button->SetBounds(10, 10, 80, 25);
    Button->SetParent(&Form);
    int Clicks = 0;
    Button->OnClick = [&](TObject*) { ++Clicks; };
    // A panel whose top five rows answer as a caption: presses there are its frame's.
    auto* Panel = new TPanel(&Form);
    Panel->SetBounds(10, 60, 80, 60);
    Panel->SetParent(&Form);
    // The panel's old window procedure is kept so the new one can pass everything else to it, and
    // so it can be restored at the end.
    const TWndMethod Old = Panel->WindowProc();
    Panel->SetWindowProc([&](TMessage& M) {
        // A hit test in the top five rows answers HTCAPTION, so the press at (30, 2) arrives as
        // WM_NCLBUTTONDOWN and WM_NCLBUTTONUP instead of client messages.
        if (M.Msg == WM_NCHITTEST &&
            Panel->ScreenToClient(TPoint(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam))).Y < 5) {
            M.Result = HTCAPTION;
            return;
        }
        Old(M);
    });
    Form.Show();
    ProcessMessages();

    // The buttons' and the wheel's messages, of the client area and of the frame.
    const auto Counted = [](UINT M) {
        // This counts non-client button messages and client messages above WM_MOUSEMOVE. Mouse
        // moves in both areas are left out, because synthetic clicks may send moves the log cannot
        // predict.
        return (M >= WM_NCLBUTTONDOWN && M <= WM_NCMBUTTONDBLCLK) || (M > WM_MOUSEMOVE && M <= WM_MOUSELAST);
    };
    bool Handle = false;
    TKitAppEvents* E = Make("1");
    E->OnMessage = [&](TMsg& Msg, bool& Handled) {
        // Only messages for the button's and the panel's own windows are logged, so traffic for
        // the form stays out of Log.
        if (Counted(Msg.message) && (Msg.hwnd == Button->Handle() || Msg.hwnd == Panel->Handle())) {
            Log.push_back("filter " + std::to_string(Msg.message));
            Handled = Handle;
        }
    };
    std::vector<std::unique_ptr<TKitWindowHook>> Hooks;
    // One window hook for each control. A hook logs a counted message only when the message
    // reaches it, so the log shows whether the filter came first and whether the message was
    // stopped.
    for (TControl* C : {static_cast<TControl*>(Button), static_cast<TControl*>(Panel)}) {
        auto& H = Hooks.emplace_back(std::make_unique<TKitWindowHook>(nullptr));
        H->SetBeforeMessage([&](TObject*, TMessage& Msg, bool&) {
            if (Counted(Msg.Msg)) Log.push_back("hook " + std::to_string(Msg.Msg));
        });
        H->SetControl(C);
    }
    // This builds the expected log: each message is logged by the filter and then, if it was
    // passed on, by the hook.
    const auto Seen = [](std::initializer_list<UINT> Msgs, bool Hooked) {
        TLog L;
        for (UINT M : Msgs) {
            L.push_back("filter " + std::to_string(M));
            if (Hooked) L.push_back("hook " + std::to_string(M));
        }
        return L;
    };
    for (bool H : {false, true}) {
        SCOPED_TRACE(H ? "handled" : "passed on");
        Handle = H;
        Log.clear();
        SynthClick(Button, TPoint(5, 5));
        SynthWheel(Button, TPoint(5, 5), 120);
        // The press at y = 2 falls in the panel's caption rows, so it produces the two non-client
        // messages in the expected list.
        SynthClick(Panel, TPoint(30, 2));
        ProcessMessages();
        EXPECT_EQ(Log,
                  Seen({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}, !H));
        // The count stays at 1 across both passes: the first click reached the button, and the
        // handled one never did.
        EXPECT_EQ(Clicks, 1); // the handled click never reached the button
    }
    // The panel's own procedure is restored before this test's locals go, since the replacement
    // captures Old and Panel by reference.
    Panel->SetWindowProc(Old);
}
