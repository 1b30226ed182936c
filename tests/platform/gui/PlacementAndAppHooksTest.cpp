// Window placement records, tracking sizes asked with WM_GETMINMAXINFO, the application window's
// hooks and the application events that forms, actions and keys raise.

#include "platform/gui/ActnList.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Questions.h"

#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QToolTip>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TForm> ShownForm(int L, int T, int W, int H) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(L, T, W, H);
    Form->Show();
    Pump();
    return Form;
}

} // namespace

// The first read is taken before the form is ever shown, and showCmd already reads SW_SHOWNORMAL.
// rcNormalPosition matches SetBounds' left, top, width and height.
TEST(WindowPlacement, GetAndSetRoundTripTheNormalRectangleAndState) {
    TForm Form(nullptr);
    Form.SetBounds(30, 40, 300, 200);
    TWindowPlacement P;
    ASSERT_TRUE(GetWindowPlacement(Form.Handle(), &P));
    EXPECT_EQ(P.showCmd, UINT(SW_SHOWNORMAL)); // the state, hidden or not
    EXPECT_EQ(P.rcNormalPosition, Bounds(30, 40, 300, 200));

    // A show command shows the window where the record says.
    P.rcNormalPosition = Bounds(70, 80, 320, 240);
    // The maximised position is stored now so that the read-back after the state change can show
    // it is kept.
    P.ptMaxPosition = {-4, -4};
    // P still carries the SW_SHOWNORMAL it was read with, so this one call both moves and shows
    // the hidden form. Pump lets the show take effect before Visible is checked.
    ASSERT_TRUE(SetWindowPlacement(Form.Handle(), &P));
    Pump();
    EXPECT_TRUE(Form.Visible());
    EXPECT_EQ(Form.BoundsRect(), Bounds(70, 80, 320, 240));
    // Left and Top place the window's frame.
    QWidget* W = WidgetOfHandle(Form.Handle());
    EXPECT_EQ(QRect(W->pos(), W->size()), QRect(70, 80, 320, 240));
    auto* F = &Form;
    P.showCmd = SW_SHOWMAXIMIZED;
    SetWindowPlacement(F->Handle(), &P);
    Pump();
    // IsZoomed reports the maximised state only after Pump has let the event loop apply the
    // command.
    EXPECT_TRUE(IsZoomed(F->Handle()));
    TWindowPlacement Back;
    GetWindowPlacement(F->Handle(), &Back);
    EXPECT_EQ(Back.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(Back.rcNormalPosition, Bounds(70, 80, 320, 240)); // the restored bounds, not the maximised
    EXPECT_EQ(Back.ptMaxPosition, (TPoint{-4, -4}));
    // A null handle makes GetWindowPlacement report failure instead of filling Back.
    EXPECT_FALSE(GetWindowPlacement(0, &Back));
}

TEST(WindowPlacement, HideCommandMovesAHiddenFormWithoutShowingIt) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    TWindowPlacement P;
    GetWindowPlacement(Form.Handle(), &P);
    // With SW_HIDE the record only moves and resizes the form. The checks below show it stays
    // hidden at the new bounds.
    P.showCmd = SW_HIDE;
    P.rcNormalPosition = Bounds(15, 25, 210, 110);
    SetWindowPlacement(Form.Handle(), &P);
    EXPECT_FALSE(Form.Visible());
    EXPECT_EQ(Form.BoundsRect(), Bounds(15, 25, 210, 110));
}

// Old is a copy of the form's own method, and the new method always runs it first so the form
// fills in its answer. The lambda then records that answer in Asked and overrides the minimum
// width, and the whole maximum size when Max.X is nonzero. Min and Max are captured by reference,
// so changing them changes the next answer.
TEST(WindowPlacement, TrackingSizesLimitTheWindowAndSizesSetInCode) {
    auto Form = ShownForm(0, 0, 400, 300);
    TMinMaxInfo Asked{};
    TWndMethod Old = Form->WindowProc();
    TPoint Min{300, 0}, Max{0, 0};
    Form->SetWindowProc([&](TMessage& M) {
        Old(M);
        if (M.Msg != WM_GETMINMAXINFO) return;
        auto* Info = reinterpret_cast<TMinMaxInfo*>(M.LParam);
        Asked = *Info;
        if (Min.X) Info->ptMinTrackSize.X = Min.X;
        if (Max.X) Info->ptMaxTrackSize = Max;
    });
    // A frame change with no move, size or z-order change makes the form ask WM_GETMINMAXINFO
    // again. Its minimum of 300 then becomes the widget's minimum width.
    SetWindowPos(Form->Handle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    QWidget* W = WidgetOfHandle(Form->Handle());
    EXPECT_EQ(W->minimumWidth(), 300);
    EXPECT_EQ(Asked.ptMinTrackSize, (TPoint{0, 0})); // no limit of the system's own
    // A width set in code below the tracking minimum is raised to it: 200 is asked for, 300 is
    // kept.
    Form->SetWidth(200);
    EXPECT_EQ(Form->Width(), 300);

    // A zero Min.X leaves the form's own minimum in place, while Max is applied whole.
    Min = {0, 0};
    Max = {500, 350};
    // UpdateTrackingSize asks again without a frame change, and the widget's maximum follows the
    // new answer.
    Form->UpdateTrackingSize();
    EXPECT_EQ(W->maximumSize(), QSize(500, 350));
    // 800 x 600 is cut down to the 500 x 350 maximum.
    Form->SetBounds(0, 0, 800, 600);
    EXPECT_EQ(Form->Width(), 500);
    EXPECT_EQ(Form->Height(), 350);
    // Form was declared first, so it is destroyed last, after Min, Max and Asked. Putting Old back
    // keeps messages sent during that destruction away from a lambda whose captured locals are
    // gone.
    Form->SetWindowProc(Old);
}

TEST(WindowPlacement, FixedBorderFormsAskNothing) {
    TForm Form(nullptr);
    Form.SetBorderStyle(Forms::bsDialog);
    // The log is attached before SetBounds and Show, so every message of sizing and showing would
    // be recorded.
    TMessageLog Log(&Form);
    Form.SetBounds(0, 0, 200, 100);
    Form.Show();
    Pump();
    EXPECT_TRUE(Log.Of(WM_GETMINMAXINFO).empty());
}

// ---- The application window and its events ----------------------------------------------------

namespace {

// Reacts only to WM_USER + 7. It appends Name to the borrowed Log, runs During if set, and returns
// Take; true means later hooks do not see the message.
struct THookProbe {
    std::vector<std::string>* Log;
    std::string Name;
    bool Take = false;
    std::function<void()> During;
    bool Hook(TMessage& M) {
        if (M.Msg != WM_USER + 7) return false;
        Log->push_back(Name);
        if (During) During();
        return Take;
    }
    // Pairs this object with its member function. Unhooking below builds the same pair again to
    // name the hook to remove.
    TWindowHook AsHook() { return {this, &THookProbe::Hook}; }
};

} // namespace

TEST(ApplicationWindow, HooksRunNewestFirstAndSurviveRemovalWhileRunning) {
    std::vector<std::string> Log;
    THookProbe A{&Log, "A", false, {}}, B{&Log, "B", false, {}}, C{&Log, "C", false, {}};
    // Hooked in the order A, B, C, so newest-first means C runs first.
    Application->HookMainWindow(A.AsHook());
    Application->HookMainWindow(B.AsHook());
    Application->HookMainWindow(C.AsHook());
    // C removes B (still to come) and itself: A alone runs after it.
    C.During = [&] {
        Application->UnhookMainWindow(B.AsHook());
        Application->UnhookMainWindow(C.AsHook());
    };
    SendMessage(Application->Handle(), WM_USER + 7);
    // B was removed before its turn and is not called. A still runs, so a removal during the walk
    // neither ends it early nor calls a removed hook.
    EXPECT_EQ(Log, (std::vector<std::string>{"C", "A"}));

    Log.clear();
    // B is hooked again and is now the newest, ahead of A, which has stayed hooked since the
    // start.
    Application->HookMainWindow(B.AsHook());
    B.Take = true;
    SendMessage(Application->Handle(), WM_USER + 7);
    EXPECT_EQ(Log, (std::vector<std::string>{"B"})); // taken: A does not see it
    // The probes are locals, so both are unhooked before the application could call them after the
    // test.
    Application->UnhookMainWindow(A.AsHook());
    Application->UnhookMainWindow(B.AsHook());
}

TEST(ApplicationWindow, TheToolkitsFontAndPaletteChangesBecomeOneSettingsMessage) {
    int Changes = 0;
    auto Count = [&](TMessage& M) {
        if (M.Msg == WM_WININICHANGE) ++Changes;
        return false;
    };
    // Wraps the lambda so it can be hooked as object and member. The lambda always returns false,
    // so other hooks still see every message.
    struct TCounter {
        std::function<bool(TMessage&)> F;
        bool Hook(TMessage& M) { return F(M); }
    } Counter{Count};
    Application->HookMainWindow({&Counter, &TCounter::Hook});
    // The hint font follows the toolkit's on the message: the next tests get this one back.
    TFont OldHintFont;
    OldHintFont.Assign(Screen->HintFont());
    // Restores the hint font on any exit from the test's scope.
    TScopeExit HintFontBack([&] { Screen->HintFont()->Assign(&OldHintFont); });
    const QFont OldFont = QApplication::font();
    const QPalette OldPalette = QApplication::palette();
    QFont Bigger = OldFont;
    Bigger.setPointSize(OldFont.pointSize() + 3);
    // Font and palette are changed back to back, forming one burst.
    QApplication::setFont(Bigger);
    QPalette Dark = OldPalette;
    Dark.setColor(QPalette::Window, Qt::darkGray);
    QApplication::setPalette(Dark);
    // WaitUntil runs the loop until the first settings message. ProcessMessagesFor(50) then gives
    // a second message time to arrive, so a count of exactly 1 shows the two changes were merged.
    EXPECT_TRUE(WaitUntil([&] { return Changes > 0; }));
    ProcessMessagesFor(50);
    EXPECT_EQ(Changes, 1) << "one message for the burst";

    // The next change is told again.
    QApplication::setFont(OldFont);
    QApplication::setPalette(OldPalette);
    EXPECT_TRUE(WaitUntil([&] { return Changes == 2; }));
    // Counter is a local, so it is unhooked before it goes away.
    Application->UnhookMainWindow({&Counter, &TCounter::Hook});
}

namespace {

// A panel that counts the system colour changes it hears of.
class TColourListener : public TPanel {
public:
    using TPanel::TPanel;
    // Counts CM_SYSCOLORCHANGE before passing the message on to TPanel, so the panel's own
    // handling is kept.
    int Heard = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_SYSCOLORCHANGE) ++Heard;
        TPanel::WndProc(Message);
    }
};

} // namespace

TEST(ApplicationWindow, APaletteChangeReachesEveryControlOfEveryFormOnceAndAFontChangeDoesNot) {
    TForm First(nullptr), Second(nullptr);
    // Outer sits on First, Inner is nested inside Outer, and Other sits on Second, which is never
    // shown. A delivery that only reached shown windows would miss Inner and Other.
    auto* Outer = new TColourListener(&First);
    Outer->SetParent(&First);
    auto* Inner = new TColourListener(&First); // windowless until shown: told all the same
    Inner->SetParent(Outer);
    auto* Other = new TColourListener(&Second);
    Other->SetParent(&Second);
    First.Show();
    Pump();

    const QPalette OldPalette = QApplication::palette();
    const QFont OldFont = QApplication::font();
    // Puts palette and font back on any exit, including the ASSERTs below.
    TScopeExit Back([&] {
        QApplication::setPalette(OldPalette);
        QApplication::setFont(OldFont);
    });
    QPalette Dark = OldPalette;
    Dark.setColor(QPalette::Window, Qt::darkGray);
    QApplication::setPalette(Dark);
    // ASSERT stops the test if a control never hears the change. The 150 ms afterwards lets any
    // duplicates arrive, so each count of exactly 1 means once per control.
    ASSERT_TRUE(WaitUntil([&] { return Outer->Heard > 0 && Inner->Heard > 0 && Other->Heard > 0; }));
    ProcessMessagesFor(150);
    EXPECT_EQ(Outer->Heard, 1);
    EXPECT_EQ(Inner->Heard, 1);
    EXPECT_EQ(Other->Heard, 1);

    // The settings message of a font change's burst comes after the colours would have gone.
    int Settings = 0;
    // Counts the settings message of the font burst. Unhook removes it on any exit.
    struct TCounter {
        int* Count;
        bool Hook(TMessage& M) {
            if (M.Msg == WM_WININICHANGE) ++*Count;
            return false;
        }
    } Counter{&Settings};
    Application->HookMainWindow({&Counter, &TCounter::Hook});
    TScopeExit Unhook([&] { Application->UnhookMainWindow({&Counter, &TCounter::Hook}); });
    QFont Bigger = OldFont;
    Bigger.setPointSize(OldFont.pointSize() + 2);
    // Only the font changes here; the dark palette set above stays.
    QApplication::setFont(Bigger);
    ASSERT_TRUE(WaitUntil([&] { return Settings > 0; }));
    EXPECT_EQ(Outer->Heard, 1) << "a font is no colour";
}

TEST(ApplicationWindow, TheScreensHintFontIsTheToolkitsTooltipFont) {
    TFont OldHintFont;
    OldHintFont.Assign(Screen->HintFont());
    const QFont OldTip = QToolTip::font();
    // Restores both the toolkit's tooltip font and the screen's hint font.
    TScopeExit Back([&] {
        QToolTip::setFont(OldTip);
        Screen->HintFont()->Assign(&OldHintFont);
    });
    struct TCase {
        const char* Family;
        int Points, Pixels;
        bool Bold, Italic, Underline, StrikeOut;
        // Whichever of Points or Pixels is nonzero sizes the font. At 96 DPI one point is 96/72
        // pixels: 12 points is 16 pixels, giving -16, 9 points is 12 pixels, giving -12, and 20
        // pixels gives -20.
        int Height; // the font's Height: -pixels of the character height at 96 DPI
    };
    for (const TCase& C : {TCase{"DejaVu Sans", 12, 0, false, false, false, false, -16},
                           TCase{"Liberation Mono", 0, 20, true, true, false, false, -20},
                           TCase{"DejaVu Serif", 9, 0, false, false, true, true, -12}}) {
        SCOPED_TRACE(C.Family);
        QFont F(QString::fromLatin1(C.Family));
        if (C.Points) F.setPointSize(C.Points);
        if (C.Pixels) F.setPixelSize(C.Pixels);
        F.setBold(C.Bold);
        F.setItalic(C.Italic);
        F.setUnderline(C.Underline);
        F.setStrikeOut(C.StrikeOut);
        QToolTip::setFont(F);
        // Re-reads the toolkit's tooltip font into the screen's hint font. Without this call, H
        // would still describe the previous font.
        Screen->GetMetricSettings();
        const TFont* H = Screen->HintFont();
        EXPECT_EQ(U8(H->Name()), C.Family);
        EXPECT_EQ(H->Height(), C.Height);
        EXPECT_EQ(H->Style().Contains(fsBold), C.Bold);
        EXPECT_EQ(H->Style().Contains(fsItalic), C.Italic);
        EXPECT_EQ(H->Style().Contains(fsUnderline), C.Underline);
        EXPECT_EQ(H->Style().Contains(fsStrikeOut), C.StrikeOut);
    }
}

TEST(ApplicationWindow, SystemCommandsMinimiseAndRestoreWithTheirEvents) {
    auto Form = ShownForm(0, 0, 200, 100);
    std::vector<std::string> Log;
    Application->OnMinimize = [&](TObject*) { Log.push_back("minimize"); };
    Application->OnRestore = [&](TObject*) { Log.push_back("restore"); };
    // The minimise is posted and the restore sent. Pump after each lets the form's state change
    // before isMinimized is read.
    PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_TRUE(WidgetOfHandle(Form->Handle())->isMinimized());
    SendMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_FALSE(WidgetOfHandle(Form->Handle())->isMinimized());
    EXPECT_EQ(Log, (std::vector<std::string>{"minimize", "restore"}));
    // The handlers capture Log by reference, so they are cleared before it goes away.
    Application->OnMinimize = nullptr;
    Application->OnRestore = nullptr;
}

TEST(ApplicationEvents, ModalRunsActionsShortcutsAndHelpReachTheApplication) {
    std::vector<std::string> Log;
    Application->OnModalBegin = [&](TObject*) { Log.push_back("modal begin"); };
    Application->OnModalEnd = [&](TObject*) { Log.push_back("modal end"); };
    {
        // The script holds the answer for the modal run. The braces end both Dialog and Script
        // before the log is checked, which shows begin and end fired once each, in order.
        TForm Dialog(nullptr);
        TQuestionScript Script;
        Script.Answer(mrOk);
        Dialog.ShowModal();
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"modal begin", "modal end"}));

    TActionList List(nullptr);
    TAction Action(nullptr);
    Action.SetActionList(&List);
    int Executed = 0;
    Action.OnExecute = [&](TObject*) { ++Executed; };
    // Handled is set only for this action. Handled true keeps the action's own OnExecute from
    // running, which is why Executed stays 0.
    Application->OnActionExecute = [&](TBasicAction* A, bool& Handled) {
        Handled = A == &Action;
        Log.push_back("action");
    };
    Action.Execute();
    EXPECT_EQ(Executed, 0); // the application took it

    // Only F9 counts as handled. IsShortCut returns that flag for a WM_KEYDOWN whose WParam
    // carries the key code that CharCode reads.
    Application->OnShortCut = [&](TWMKey& Msg, bool& Handled) { Handled = Msg.CharCode() == VK_F9; };
    TWMKey Key;
    Key.Msg = WM_KEYDOWN;
    Key.WParam = VK_F9;
    EXPECT_TRUE(Application->IsShortCut(Key));
    Key.WParam = VK_F8;
    EXPECT_FALSE(Application->IsShortCut(Key));

    // With no OnHelp, HelpCommand returns false. Once OnHelp is set, its return value becomes the
    // result: command 3 gives true.
    EXPECT_FALSE(Application->HelpCommand(1, 0));
    Application->OnHelp = [](Word Command, std::intptr_t, bool&) { return Command == 3; };
    EXPECT_TRUE(Application->HelpCommand(3, 0));
    // Every handler is cleared before Log and Action, which they capture by reference, go out of
    // scope.
    Application->OnModalBegin = Application->OnModalEnd = nullptr;
    Application->OnActionExecute = nullptr;
    Application->OnShortCut = nullptr;
    Application->OnHelp = nullptr;
}

namespace {

// A panel that answers the copy action, and logs every action offered to it.
class TCopyingPanel : public TPanel {
public:
    // Log is held by reference, so it must outlive the panel.
    TCopyingPanel(TComponent* AOwner, std::vector<std::string>& Log, const char* Name)
        : TPanel(AOwner), FLog(Log), FName(Name) {}
    bool ExecuteAction(TBasicAction* Action) override {
        FLog.push_back(FName + " execute");
        // Every offer is logged first. It is handled if TPanel handled it or the action is a
        // TEditCopy.
        return TPanel::ExecuteAction(Action) || dynamic_cast<TEditCopy*>(Action);
    }
    bool UpdateAction(TBasicAction* Action) override {
        FLog.push_back(FName + " update");
        // For a copy action it enables the action and claims the update; any other action falls
        // through to TPanel.
        if (auto* Copy = dynamic_cast<TEditCopy*>(Action)) {
            Copy->SetEnabled(true);
            return true;
        }
        return TPanel::UpdateAction(Action);
    }

private:
    std::vector<std::string>& FLog;
    std::string FName;
};

// An action that works on any panel by itself.
class TPanelAction : public TAction {
public:
    using TAction::TAction;
    std::vector<TObject*> Targets;
    // Accepts any TPanel as target and records each one it runs on.
    bool HandlesTarget(TObject* Target) override { return dynamic_cast<TPanel*>(Target); }
    void ExecuteTarget(TObject* Target) override { Targets.push_back(Target); }
};

} // namespace

TEST(ApplicationEvents, AnActionNobodyHandledGoesToTheFocusedControlThenItsForm) {
    std::vector<std::string> Log;
    TForm Form(nullptr);
    auto* Focused = new TCopyingPanel(&Form, Log, "focused");
    Focused->SetParent(&Form);
    Focused->SetBounds(0, 0, 50, 50);
    Focused->SetTabStop(true);
    Form.Show();
    Focused->SetFocus();
    // Actions nobody handled are offered to the active form's focused control, so the test waits
    // until Focused is the ActiveControl of the active form.
    ASSERT_TRUE(
        WaitUntil([&] { return Screen->ActiveCustomForm() == &Form && Form.ActiveControl() == Focused; }));

    TActionList List(nullptr);
    TEditCopy Copy(nullptr);
    Copy.SetActionList(&List);
    // Execute first updates the action on the focused control, then executes it there, as the log
    // order shows.
    EXPECT_TRUE(Copy.Execute());
    EXPECT_EQ(Log, (std::vector<std::string>{"focused update", "focused execute"}));
    Log.clear();
    TEditPaste Paste(nullptr);
    Paste.SetActionList(&List);
    EXPECT_FALSE(Paste.Execute()) << "the form does not answer it either";
    Paste.Update();
    EXPECT_FALSE(Paste.Enabled()) << "an action nobody answers is disabled";

    // An action that works on its target by itself does so on the focused control.
    TPanelAction Own(nullptr);
    Own.SetActionList(&List);
    // Own runs on the focused control by itself, and nothing else is recorded as a target.
    EXPECT_TRUE(Own.Execute());
    EXPECT_EQ(Own.Targets, (std::vector<TObject*>{Focused}));
}

TEST(HiddenWindows, SubclassingReplacesTheMethodAndHandsBackTheOldOne) {
    std::vector<UINT> Seen;
    // The hidden window's method only logs each message and leaves Result at 0.
    const HWND Wnd = AllocateHWnd([&](TMessage& M) { Seen.push_back(M.Msg); });
    // Old is captured by reference inside its own initialiser. It is assigned before any message
    // is sent, and the new method sets Result to 5 before calling it.
    TWndMethod Old = SubclassWindow(Wnd, [&](TMessage& M) {
        M.Result = 5;
        Old(M);
    });
    ASSERT_TRUE(Old);
    EXPECT_EQ(SendMessage(Wnd, WM_USER), 5);
    EXPECT_EQ(Seen, std::vector<UINT>{WM_USER});
    // With the old method back, Result stays at its 0 again.
    SubclassWindow(Wnd, Old);
    EXPECT_EQ(SendMessage(Wnd, WM_USER), 0);
    TForm Form(nullptr);
    EXPECT_FALSE(SubclassWindow(Form.Handle(), [](TMessage&) {})); // a control's window: WindowProc
    DeallocateHWnd(Wnd);
}

TEST(WindowRegion, ARoundedRectangleShapesTheWindowAndCanBeTakenBack) {
    auto Form = ShownForm(50, 60, 454, 285);
    // 454 × 285 with corners of a 60 × 60 ellipse.
    ASSERT_TRUE(SetWindowRgn(Form->Handle(), CreateRoundRectRgn(0, 0, 454, 285, 60, 60), true));
    // An empty region used as the buffer into which GetWindowRgn copies the window's shape,
    // returning its kind.
    HRGN Shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Shape), COMPLEXREGION);
    struct TCase {
        int X, Y;
        bool Inside;
    } const Cases[] = {
        {0, 0, false},    {5, 5, false},     {15, 15, true},    {227, 0, true},  {0, 142, true},
        {227, 142, true}, {448, 5, false},   {438, 15, true},   {5, 279, false}, {448, 279, false},
        {453, 142, true}, {454, 142, false}, {227, 285, false},
    };
    // The corners are arcs of radius 30 centred at (30, 30) and the like. (5, 5) lies about 35
    // from that centre and is outside, (15, 15) about 21 and is inside. The right and bottom edges
    // are exclusive: 453 is inside, 454 is not.
    for (const TCase& C : Cases) {
        EXPECT_EQ(PtInRegion(Shape, C.X, C.Y), C.Inside) << C.X << "," << C.Y;
        // The window itself carries the same shape.
        EXPECT_EQ(WidgetOfHandle(Form->Handle())->mask().contains(QPoint(C.X, C.Y)), C.Inside)
            << C.X << "," << C.Y;
    }
    // A plain rectangle is one simple region; no region gives the whole window back.
    ASSERT_TRUE(SetWindowRgn(Form->Handle(), CreateRectRgn(10, 10, 20, 30), false));
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Shape), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(Shape, 19, 29));
    EXPECT_FALSE(PtInRegion(Shape, 20, 29));
    // Setting no region takes the shape away. GetWindowRgn then answers RGN_ERROR and the widget's
    // mask is empty.
    ASSERT_TRUE(SetWindowRgn(Form->Handle(), nullptr, true));
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Shape), RGN_ERROR);
    EXPECT_TRUE(WidgetOfHandle(Form->Handle())->mask().isEmpty());
    // An unknown window refuses, and still frees the region it was given.
    EXPECT_FALSE(SetWindowRgn(HWND(0x7FFFFFF0), CreateRectRgn(0, 0, 5, 5), false));
    EXPECT_EQ(GetWindowRgn(HWND(0x7FFFFFF0), Shape), RGN_ERROR);
    // Only Shape is deleted. No region handed to SetWindowRgn is touched again after the call.
    DeleteRgn(Shape);
}

TEST(WindowRegion, RegionsCombineByMode) {
    // Two 10 x 10 squares overlapping in a 5 x 5 corner.
    HRGN A = CreateRectRgn(0, 0, 10, 10);
    HRGN B = CreateRectRgn(5, 5, 15, 15);
    HRGN Out = CreateRectRgn(0, 0, 0, 0);
    struct TCase {
        int Mode, Kind;
        bool AtA, AtBoth, AtB;
    } const Cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false}, {RGN_OR, COMPLEXREGION, true, true, true},
        {RGN_XOR, COMPLEXREGION, true, false, true}, {RGN_DIFF, COMPLEXREGION, true, false, false},
        {RGN_COPY, SIMPLEREGION, true, true, false},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(CombineRgn(Out, A, B, C.Mode), C.Kind) << C.Mode;
        // (2, 2) lies only in A, (7, 7) in both, and (12, 12) only in B. AND leaves the 5 x 5
        // square, a simple region. DIFF leaves an L shape, so it is complex, and COPY takes A
        // alone.
        EXPECT_EQ(PtInRegion(Out, 2, 2), C.AtA) << C.Mode;
        EXPECT_EQ(PtInRegion(Out, 7, 7), C.AtBoth) << C.Mode;
        EXPECT_EQ(PtInRegion(Out, 12, 12), C.AtB) << C.Mode;
    }
    // A source may be the target; nothing left is a null region; bad calls change nothing.
    HRGN Far = CreateRectRgn(50, 50, 60, 60);
    // A is both source and target, and with nothing in common the result is NULLREGION.
    EXPECT_EQ(CombineRgn(A, A, Far, RGN_AND), NULLREGION);
    EXPECT_FALSE(PtInRegion(A, 2, 2));
    // A null second source, or a mode that is none of the five, fails. Out keeps the RGN_COPY
    // result from the loop's last case, so (2, 2) is still inside.
    EXPECT_EQ(CombineRgn(Out, B, nullptr, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(Out, B, Far, 9), RGN_ERROR);
    EXPECT_TRUE(PtInRegion(Out, 2, 2));
    for (HRGN R : {A, B, Out, Far})
        DeleteRgn(R);
}
