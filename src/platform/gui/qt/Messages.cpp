#include "platform/gui/Messages.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include "platform/base/Threads.h"
#include "platform/gui/Controls.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/PressEnd.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// ---- Handles ------------------------------------------------------------------------------------

namespace {

struct TWindowEntry {
    TWinControl* Control = nullptr;
    std::shared_ptr<TWndMethod> Method; // hidden windows
};

struct TRegistry {
    std::mutex Lock;
    std::unordered_map<HWND, TWindowEntry> Windows;
    HWND Next = 0x10010;
};

TRegistry& Registry() {
    static TRegistry R;
    return R;
}

HWND NewHandle(TWindowEntry Entry) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    const HWND Wnd = R.Next;
    R.Next += 2;
    R.Windows.emplace(Wnd, std::move(Entry));
    return Wnd;
}

bool OnGuiThread() {
    return GetCurrentThreadId() == MainThreadID();
}

} // namespace

HWND RegisterControlWindow(TWinControl* Control) {
    return NewHandle({Control, nullptr});
}

void UnregisterWindow(HWND Wnd) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Windows.erase(Wnd);
}

HWND AllocateHWnd(TWndMethod Method) {
    return NewHandle({nullptr, std::make_shared<TWndMethod>(std::move(Method))});
}

TWndMethod SubclassWindow(HWND Wnd, TWndMethod NewMethod) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.Windows.find(Wnd);
    if (It == R.Windows.end() || It->second.Control || !It->second.Method) return {};
    // A new method object: a delivery running now keeps the old one alive until it returns.
    TWndMethod Old = *It->second.Method;
    It->second.Method = std::make_shared<TWndMethod>(std::move(NewMethod));
    return Old;
}

void DeallocateHWnd(HWND Wnd) {
    KillWindowTimers(Wnd);
    UnregisterWindow(Wnd);
}

bool IsWindow(HWND Wnd) {
    if (!Wnd) return false;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return R.Windows.count(Wnd) != 0;
}

TWinControl* FindControl(HWND Wnd) {
    if (!Wnd) return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.Windows.find(Wnd);
    return It == R.Windows.end() ? nullptr : It->second.Control;
}

namespace {
// The messages being handled, innermost last: a press (a button's down or double click) holds
// its button until the release, or until a modal run inside its handling takes the mouse; any
// other message is handled in its own right.
struct TPressFrame {
    bool Press;
    Word Button; // the press's button
    bool Held;   // the button was down when the press came
    bool Ended;  // a modal run ended the press's hold
};
thread_local std::vector<TPressFrame> GPresses;

// The button of a press, on the client area or on the frame (a header is the frame's).
Word PressButtonOf(UINT Msg) {
    switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

// The button a release lets go of, on the client area or on the frame.
Word ReleaseButtonOf(UINT Msg) {
    switch (Msg) {
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        return VK_LBUTTON;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        return VK_RBUTTON;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

// The ends armed by the presses' own states: the control, the press's button (0: armed outside a
// press, ended by any release), what ends the state, and whether it is the layer's own (which a
// focus loss leaves to the release).
struct TArmedPress {
    TControl* Control;
    Word Button;
    std::function<void()> End;
    bool Layer;
};
thread_local std::vector<TArmedPress> GArmed;

// Runs, once, the ends of the armed states that Which picks.
template <class F> void RunArmedEnds(F Which) {
    if (GArmed.empty()) return;
    std::vector<TArmedPress> Due;
    for (auto It = GArmed.begin(); It != GArmed.end();)
        if (Which(*It)) {
            Due.push_back(std::move(*It));
            It = GArmed.erase(It);
        } else {
            ++It;
        }
    for (TArmedPress& A : Due)
        A.End();
}
} // namespace

namespace {
thread_local TPressEndRecord* GPressEndRecord = nullptr;

void ArmEnd(TControl* Control, std::function<void()> End, bool Layer) {
    if (!Control || !End) return;
    Word Button = 0;
    for (auto It = GPresses.rbegin(); It != GPresses.rend(); ++It)
        if (It->Press) {
            Button = It->Button;
            break;
        }
    GArmed.push_back({Control, Button, std::move(End), Layer});
}
} // namespace

TPressEndRecord::TPressEndRecord() : FOuter(GPressEndRecord) {
    GPressEndRecord = this;
}

TPressEndRecord::~TPressEndRecord() {
    GPressEndRecord = FOuter;
}

void ArmPressEnd(TControl* Control, std::function<void()> End) {
    if (!Control || !End) return;
    for (TPressEndRecord* R = GPressEndRecord; R; R = R->FOuter)
        if (std::find(R->FClasses.begin(), R->FClasses.end(), Control->ClassType()) == R->FClasses.end())
            R->FClasses.push_back(Control->ClassType());
    ArmEnd(Control, std::move(End), false);
}

void ArmLayerPressEnd(TControl* Control, std::function<void()> End) {
    ArmEnd(Control, std::move(End), true);
}

void EndArmedPresses(TControl* Control, bool FocusLoss) {
    RunArmedEnds([Control, FocusLoss](const TArmedPress& A) {
        return (!FocusLoss || !A.Layer) &&
               (!Control || A.Control == Control ||
                (A.Control->Parent() == Control && !dynamic_cast<TWinControl*>(A.Control)));
    });
}

void ForgetArmedPresses(TControl* Control) {
    if (GArmed.empty()) return;
    std::erase_if(GArmed, [Control](const TArmedPress& A) { return A.Control == Control; });
}

void EndPressHolds() {
    for (TPressFrame& F : GPresses)
        F.Ended = true;
}

bool PressHoldEnded() {
    if (GPresses.empty()) return false;
    const TPressFrame& F = GPresses.back();
    return F.Press && (F.Ended || (F.Held && GetKeyState(F.Button) >= 0));
}

namespace {
// One message to its window's control or procedure.
LRESULT HandleWindowMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWindowEntry Entry;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        auto It = R.Windows.find(Wnd);
        if (It == R.Windows.end()) return 0;
        Entry = It->second;
    }
    // As the system's window procedure does: a handler's exception goes to the application's
    // exception handling, never back to the sender.
    TMessage M{Msg, WParam, LParam, 0};
    GuiBarrier([Wnd] { return FindControl(Wnd); },
               [&] {
                   if (Entry.Control)
                       Entry.Control->Perform(M);
                   else if (Entry.Method && *Entry.Method)
                       (*Entry.Method)(M);
               });
    return M.Result;
}
} // namespace

// A press whose hold ended before its handling was over (a modal run took the mouse, or its
// button went up meanwhile) gets no release: its window hears WM_CANCELMODE once the handling is
// over, so that every state the press began ends, the control's own (a selection that follows the
// pointer, a pushed look) with the capture.
LRESULT DeliverMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    const Word Button = PressButtonOf(Msg);
    GPresses.push_back({Button != 0, Button, Button != 0 && GetKeyState(Button) < 0, false});
    bool LetGo = false;
    LRESULT Result = 0;
    {
        TScopeExit Handled([&LetGo] {
            LetGo = PressHoldEnded();
            GPresses.pop_back();
        });
        Result = HandleWindowMessage(Wnd, Msg, WParam, LParam);
    }
    if (LetGo) {
        if (IsWindow(Wnd)) DeliverMessage(Wnd, WM_CANCELMODE, 0, 0);
        EndArmedPresses();
    } else if (const Word Released = ReleaseButtonOf(Msg); Released && !GArmed.empty()) {
        // The release acted: what its press armed and the release left ends now.
        RunArmedEnds([Released](const TArmedPress& A) { return !A.Button || A.Button == Released; });
    }
    return Result;
}

void HandleGuiException(TObject* Sender) noexcept {
    try {
        if (Application) return Application->HandleException(Sender);
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& E) {
        std::fprintf(stderr, "%s: %s\n", E.ClassName(), E.what());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "exception: %s\n", E.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

// ---- Sending and posting --------------------------------------------------------------------

namespace {

struct TSendCall {
    enum TState { Waiting, Running, Done, Withdrawn };
    std::mutex Lock;
    std::condition_variable Finished;
    TState State = Waiting;
    LRESULT Result = 0;
};

// Returns whether the call ran within Timeout (INFINITE: waits for ever).
bool SendFromOtherThread(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT Timeout, LRESULT& Result) {
    auto Call = std::make_shared<TSendCall>();
    TThread::Queue(nullptr, [Call, Wnd, Msg, WParam, LParam] {
        {
            std::lock_guard<std::mutex> Guard(Call->Lock);
            if (Call->State == TSendCall::Withdrawn) return;
            Call->State = TSendCall::Running;
        }
        const LRESULT R = GuiBarrier([Wnd] { return FindControl(Wnd); },
                                     [&] { return DeliverMessage(Wnd, Msg, WParam, LParam); }, LRESULT(0));
        {
            std::lock_guard<std::mutex> Guard(Call->Lock);
            Call->Result = R;
            Call->State = TSendCall::Done;
        }
        Call->Finished.notify_all();
    });
    std::unique_lock<std::mutex> Guard(Call->Lock);
    auto IsDone = [&] { return Call->State == TSendCall::Done; };
    if (Timeout == INFINITE)
        Call->Finished.wait(Guard, IsDone);
    else
        Call->Finished.wait_for(Guard, std::chrono::milliseconds(Timeout), IsDone);
    if (Call->State == TSendCall::Done) {
        Result = Call->Result;
        return true;
    }
    // Not started yet: withdrawn, it never runs. Running already: it finishes on its own.
    if (Call->State == TSendCall::Waiting) Call->State = TSendCall::Withdrawn;
    return false;
}

struct TPosted {
    HWND Wnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

struct TPostQueue {
    std::mutex Lock;
    std::deque<TPosted> Queue;
};

TPostQueue& PostQueue() {
    static TPostQueue Q;
    return Q;
}

// The turn of the program's message loop that runs now (see BeginMessageTurn).
UInt64 GMessageTurn = 0;

// Work that a wake of the GUI thread runs: posted messages, or calls from other threads.
struct TWake {
    void (*Run)();
    UInt64 Turn = UINT64_MAX; // the turn in which a wake last ran it
    QPointer<QTimer> Later;
};

// The toolkit delivers an event posted while it delivers posted events in the same pass, so work
// that asks for more as it runs (a stream handed over block by block, each hand-off asking for
// the next) would keep one turn of the loop going for as long as it lasts, with paints, timers
// and input waiting. A wake that comes again within one turn is put off to a zero timer, which
// the toolkit runs in its next pass; the turn's own rounds deliver what waits meanwhile.
void RunWoken(TWake& W) {
    if (W.Turn != GMessageTurn) {
        W.Turn = GMessageTurn;
        W.Run();
        return;
    }
    if (!W.Later) {
        W.Later = new QTimer();
        W.Later->setSingleShot(true);
        W.Later->setInterval(0);
        QObject::connect(W.Later.data(), &QTimer::timeout, [&W] {
            W.Turn = GMessageTurn;
            W.Run();
        });
    }
    if (!W.Later->isActive()) W.Later->start();
}

TWake GPostedWake{[] { DeliverPostedMessages(); }, UINT64_MAX, {}};
TWake GCallsWake{[] { RunMainThreadCalls(); }, UINT64_MAX, {}};

// False when there is no loop to wake.
bool WakeGuiThread(TWake& W) {
    QCoreApplication* App = QCoreApplication::instance();
    return App && QMetaObject::invokeMethod(
                      App, [&W] { RunWoken(W); }, Qt::QueuedConnection);
}

} // namespace

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (OnGuiThread()) return DeliverMessage(Wnd, Msg, WParam, LParam);
    if (!IsWindow(Wnd)) return 0;
    LRESULT Result = 0;
    SendFromOtherThread(Wnd, Msg, WParam, LParam, INFINITE, Result);
    return Result;
}

LRESULT SendMessageTimeout(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT Flags, UINT Timeout,
                           LRESULT* Result) {
    (void)Flags;
    LRESULT R = 0;
    if (Result) *Result = 0;
    if (!IsWindow(Wnd)) return 0;
    if (OnGuiThread()) {
        R = DeliverMessage(Wnd, Msg, WParam, LParam);
    } else if (!SendFromOtherThread(Wnd, Msg, WParam, LParam, Timeout, R)) {
        return 0;
    }
    if (Result) *Result = R;
    return 1;
}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Wnd && !IsWindow(Wnd)) return false;
    bool WasEmpty;
    {
        std::lock_guard<std::mutex> Guard(PostQueue().Lock);
        WasEmpty = PostQueue().Queue.empty();
        PostQueue().Queue.push_back({Wnd, Msg, WParam, LParam});
    }
    if (WasEmpty) WakeGuiThread(GPostedWake);
    return true;
}

namespace {
// A message from the thread's queue (posted, or a timer's): the application's filter first, then
// the window, unless the window went meanwhile.
void DispatchQueued(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, DWORD Time) {
    GuiBarrier([Wnd] { return FindControl(Wnd); },
               [&] {
                   TMsg M{Wnd, Msg, WParam, LParam, Time, {}};
                   if (Application && Application->PreDispatch(M)) return;
                   if (Wnd) DeliverMessage(Wnd, Msg, WParam, LParam);
               });
}
} // namespace

bool DeliverPostedMessages() {
    std::unique_lock<std::mutex> Guard(PostQueue().Lock);
    // Most turns find nothing posted: they make no batch (a queue allocates as it is made).
    if (PostQueue().Queue.empty()) return false;
    std::deque<TPosted> Batch;
    Batch.swap(PostQueue().Queue);
    Guard.unlock();
    for (const TPosted& P : Batch) {
        // A flood of posted messages does not keep a due timer waiting.
        DeliverDueTimers();
        DispatchQueued(P.Wnd, P.Msg, P.WParam, P.LParam, 0);
    }
    return true;
}

bool MsgWaitForHandle(int Fd, Cardinal Timeout, const std::function<bool()>& Done) {
    if (!Application) return false;
    bool Ready = false, Expired = false;
    std::unique_ptr<QSocketNotifier> Watch;
    if (Fd >= 0) {
        Watch = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
        QObject::connect(Watch.get(), &QSocketNotifier::activated, [&] {
            Ready = true;
            Watch->setEnabled(false); // a descriptor that stays readable would wake the loop for ever
        });
    }
    QTimer Deadline;
    if (Timeout != INFINITE) {
        Deadline.setSingleShot(true);
        Deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Deadline, &QTimer::timeout, [&] { Expired = true; });
        Deadline.start(static_cast<int>(std::min<Cardinal>(Timeout, 0x7FFFFFFF)));
    }
    while (!Ready && !Expired && !(Done && Done()) && !Application->Terminated())
        Application->HandleMessage();
    return Ready;
}

void BeginMessageTurn() {
    ++GMessageTurn;
}

UInt64 MessageTurn() {
    return GMessageTurn;
}

bool HasPostedMessages() {
    std::lock_guard<std::mutex> Guard(PostQueue().Lock);
    return !PostQueue().Queue.empty();
}

namespace {
// One wake of the toolkit's loop waits for the main-thread calls at a time: a thread that
// queues call after call costs the GUI thread one toolkit event per round, not one per call.
std::atomic<bool> GMainThreadWakePending{false};
} // namespace

void RunMainThreadCalls() {
    // One round: the calls queued so far. A call queued from here on brings a wake of its own,
    // so a thread that calls without pause cannot keep timers, input and paints waiting. A
    // call that raised leaves the rest of its round queued: go on with them.
    GMainThreadWakePending.store(false, std::memory_order_seq_cst);
    while (!GuiBarrier(
        nullptr,
        [] {
            CheckSynchronize();
            return true;
        },
        false)) {
    }
}

void InstallMainThreadWaker() {
    SetWakeMainThread([] {
        if (!GMainThreadWakePending.exchange(true) && !WakeGuiThread(GCallsWake))
            GMainThreadWakePending = false;
    });
}

// ---- Keys and shift states ------------------------------------------------------------------

namespace {
std::array<Byte, 256>& KeyTable() {
    static std::array<Byte, 256> Keys{};
    return Keys;
}
} // namespace

void SetKeyDown(int VirtualKey, bool Down) {
    if (VirtualKey <= 0 || VirtualKey > 255) return;
    Byte& K = KeyTable()[static_cast<std::size_t>(VirtualKey)];
    if (Down) {
        if (!(K & 0x80)) K ^= 0x01;
        K |= 0x80;
    } else {
        K &= static_cast<Byte>(~0x80);
    }
}

bool GetKeyboardState(Byte* KeyState) {
    if (!KeyState) return false;
    std::copy(KeyTable().begin(), KeyTable().end(), KeyState);
    return true;
}

bool SetKeyboardState(const Byte* KeyState) {
    if (!KeyState) return false;
    std::copy(KeyState, KeyState + 256, KeyTable().begin());
    return true;
}

namespace {
std::atomic<bool> ThemeActive{false};
}

bool IsThemeActive() {
    return ThemeActive;
}

void SetThemeActive(bool Value) {
    ThemeActive = Value;
}

void FollowToolkitStyleChoice() {
    // The layer's own controls keep their classic look: the themed elements come with a style
    // the user picked, so that they appear in the same windows as that style's own widgets.
    const char* Choice = std::getenv("QT_STYLE_OVERRIDE");
    const QString Name = QString::fromLocal8Bit(Choice ? Choice : "").trimmed();
    SetThemeActive(!Name.isEmpty() && Name.compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0 &&
                   QStyleFactory::keys().contains(Name, Qt::CaseInsensitive));
}

void MessageBeep() {
    QApplication::beep();
}

namespace {
// The hooks of each kind, oldest first. A handle carries its kind in its low bits and grows with
// every hook, so "installed before" is "smaller handle of the same kind" even for a hook that
// has gone meanwhile.
struct THookEntry {
    HHOOK Handle;
    HOOKPROC Proc;
};
constexpr HHOOK HookKindBits = 0xF;
std::vector<THookEntry>& HookList(int Kind) {
    static std::vector<THookEntry> Keyboard, Mouse;
    return Kind == WH_MOUSE ? Mouse : Keyboard;
}
HHOOK LastHookNumber = 0;

int KindOf(HHOOK Hook) {
    return static_cast<int>(Hook & HookKindBits);
}

// The answer of the newest hook of the kind installed before Below (all of them for Below 0).
LRESULT RunHooksBelow(int Kind, HHOOK Below, int Code, WPARAM WParam, LPARAM LParam) {
    const auto& Hooks = HookList(Kind);
    for (auto It = Hooks.rbegin(); It != Hooks.rend(); ++It) {
        if (Below && It->Handle >= Below) continue;
        // A copy: the procedure may remove its own hook while it runs.
        const HOOKPROC Proc = It->Proc;
        return Proc(Code, WParam, LParam);
    }
    return 0;
}
} // namespace

HHOOK SetWindowsHookEx(int IdHook, HOOKPROC Proc) {
    if ((IdHook != WH_KEYBOARD && IdHook != WH_MOUSE) || !Proc || !OnGuiThread()) return 0;
    const HHOOK Handle = (++LastHookNumber << 4) | static_cast<HHOOK>(IdHook);
    HookList(IdHook).push_back({Handle, std::move(Proc)});
    return Handle;
}

bool UnhookWindowsHookEx(HHOOK Hook) {
    if (!OnGuiThread() || !Hook) return false;
    const int Kind = KindOf(Hook);
    if (Kind != WH_KEYBOARD && Kind != WH_MOUSE) return false;
    auto& Hooks = HookList(Kind);
    const auto It = std::find_if(Hooks.begin(), Hooks.end(), [&](const auto& H) { return H.Handle == Hook; });
    if (It == Hooks.end()) return false;
    Hooks.erase(It);
    return true;
}

LRESULT CallNextHookEx(HHOOK Hook, int Code, WPARAM WParam, LPARAM LParam) {
    const int Kind = KindOf(Hook);
    if (!Hook || (Kind != WH_KEYBOARD && Kind != WH_MOUSE)) return 0;
    return RunHooksBelow(Kind, Hook, Code, WParam, LParam);
}

bool CallKeyboardHooks(WPARAM Key, LPARAM KeyData) {
    if (HookList(WH_KEYBOARD).empty() || !OnGuiThread()) return false;
    return RunHooksBelow(WH_KEYBOARD, 0, HC_ACTION, Key, KeyData) != 0;
}

bool CallMouseHooks(UINT Msg, const MOUSEHOOKSTRUCT& Info) {
    if (HookList(WH_MOUSE).empty() || !OnGuiThread()) return false;
    MOUSEHOOKSTRUCT Copy = Info;
    return RunHooksBelow(WH_MOUSE, 0, HC_ACTION, Msg, reinterpret_cast<LPARAM>(&Copy)) != 0;
}

UINT RegisterWindowMessage(const String& Name) {
    if (Name.empty()) return 0;
    static std::mutex Lock;
    static std::map<String, UINT> Registered;
    const std::lock_guard<std::mutex> Guard(Lock);
    const String Key = FoldedText(Name);
    auto It = Registered.find(Key);
    if (It != Registered.end()) return It->second;
    const UINT Id = 0xC000 + static_cast<UINT>(Registered.size());
    Registered.emplace(Key, Id);
    return Id;
}

std::int16_t GetKeyState(int VirtualKey) {
    if (VirtualKey <= 0 || VirtualKey > 255) return 0;
    const Byte K = KeyTable()[static_cast<std::size_t>(VirtualKey)];
    return static_cast<std::int16_t>(((K & 0x80) ? 0xFF80 : 0) | (K & 0x01));
}

void SyncModifierKeys(Qt::KeyboardModifiers Modifiers) {
    auto Sync = [](int VK, bool Down) {
        if ((GetKeyState(VK) < 0) != Down) SetKeyDown(VK, Down);
    };
    Sync(VK_SHIFT, Modifiers & Qt::ShiftModifier);
    Sync(VK_CONTROL, Modifiers & Qt::ControlModifier);
    Sync(VK_MENU, Modifiers & Qt::AltModifier);
}

void SyncMouseButtons(Qt::MouseButtons Buttons) {
    auto Sync = [](int VK, bool Down) {
        if ((GetKeyState(VK) < 0) != Down) SetKeyDown(VK, Down);
    };
    Sync(VK_LBUTTON, Buttons & Qt::LeftButton);
    Sync(VK_RBUTTON, Buttons & Qt::RightButton);
    Sync(VK_MBUTTON, Buttons & Qt::MiddleButton);
}

TShiftState KeyDataToShiftState(int KeyData) {
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
    if (KeyData & KF_ALTDOWN_BIT) S.Include(ssAlt);
    return S;
}

TShiftState KeysToShiftState(int Keys) {
    TShiftState S;
    if (Keys & MK_SHIFT) S.Include(ssShift);
    if (Keys & MK_CONTROL) S.Include(ssCtrl);
    if (Keys & MK_LBUTTON) S.Include(ssLeft);
    if (Keys & MK_RBUTTON) S.Include(ssRight);
    if (Keys & MK_MBUTTON) S.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
    return S;
}

TShiftState GetShiftState() {
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0) S.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0) S.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0) S.Include(ssMiddle);
    return S;
}

int MouseKeysNow() {
    int Keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) Keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) Keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) Keys |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) Keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) Keys |= MK_CONTROL;
    return Keys;
}

// ---- Painting and window calls ----------------------------------------------------------------

void InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return;
    TWindowPrivate* W = C->WindowPrivate();
    QRect Client = W->ClientArea();
    QRect Area = Rect ? ToQt(*Rect).translated(Client.topLeft()).intersected(Client) : Client;
    W->Invalidate(QRegion(Area), Erase);
}

void ValidateRect(HWND Wnd, const TRect* Rect) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return;
    TWindowPrivate* W = C->WindowPrivate();
    if (!Rect)
        W->Invalid = QRegion();
    else
        W->Invalid -= QRegion(ToQt(*Rect).translated(W->ClientArea().topLeft()));
}

bool RedrawWindow(HWND Wnd, const TRect* Rect, UINT Flags) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return false;
    TWindowPrivate* W = C->WindowPrivate();
    const QRect Client = W->ClientArea();
    const QRect Whole(0, 0, C->Width(), C->Height());
    const QRect Limit = Flags & RDW_FRAME ? Whole : Client;
    const QRect Area = (Rect ? ToQt(*Rect).translated(Client.topLeft()) : Whole).intersected(Limit);
    if (Flags & RDW_INVALIDATE)
        W->Invalidate(QRegion(Area), Flags & RDW_ERASE);
    else if (Flags & RDW_VALIDATE)
        W->Invalid -= QRegion(Area);
    if (Flags & RDW_UPDATENOW) W->PaintInvalid();
    return true;
}

void UpdateWindow(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return;
    C->WindowPrivate()->PaintInvalid();
}

void ScrollWindowEx(HWND Wnd, int DX, int DY, const TRect* Rect, const TRect* Clip, UINT Flags) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return;
    TWindowPrivate* W = C->WindowPrivate();
    const QRect Client = W->ClientArea();
    const QRect Area = Rect ? ToQt(*Rect).translated(Client.topLeft()).intersected(Client) : Client;
    const QRect ClipArea = Clip ? ToQt(*Clip).translated(Client.topLeft()).intersected(Client) : Client;
    W->Scroll(DX, DY, Area, ClipArea, (Flags & SW_INVALIDATE) != 0,
              (Flags & SW_INVALIDATE) && (Flags & SW_ERASE));
    if (Flags & SW_SCROLLCHILDREN) {
        for (int I = 0; I < C->ControlCount(); ++I) {
            TControl* Child = C->Controls(I);
            if (Rect && !PtInRect(*Rect, Child->BoundsRect().TopLeft())) continue;
            Child->SetBounds(Child->Left() + DX, Child->Top() + DY, Child->Width(), Child->Height());
        }
    }
}

bool SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int CX, int CY, UINT Flags) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    if (!(Flags & SWP_NOZORDER)) {
        if (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST)
            C->BringToFront();
        else if (InsertAfter == HWND_BOTTOM)
            C->SendToBack();
    }
    const int L = (Flags & SWP_NOMOVE) ? C->Left() : X;
    const int T = (Flags & SWP_NOMOVE) ? C->Top() : Y;
    const int W = (Flags & SWP_NOSIZE) ? C->Width() : CX;
    const int H = (Flags & SWP_NOSIZE) ? C->Height() : CY;
    if (!(Flags & SWP_NOMOVE) || !(Flags & SWP_NOSIZE)) C->SetBounds(L, T, W, H);
    if (Flags & SWP_FRAMECHANGED)
        if (auto* Form = dynamic_cast<TCustomForm*>(C)) Form->UpdateTrackingSize();
    if (Flags & SWP_SHOWWINDOW) ShowWindow(Wnd, SW_SHOWNA);
    if (Flags & SWP_HIDEWINDOW) ShowWindow(Wnd, SW_HIDE);
    return true;
}

bool ShowWindow(HWND Wnd, int CmdShow) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    const bool Was = C->Visible();
    C->SetVisible(CmdShow != SW_HIDE);
    return Was;
}

bool GetWindowPlacement(HWND Wnd, TWindowPlacement* Placement) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !Placement) return false;
    Placement->flags = 0;
    Placement->showCmd = SW_SHOWNORMAL;
    Placement->rcNormalPosition = C->BoundsRect();
    if (auto* Form = dynamic_cast<TCustomForm*>(C); Form && Form->WindowState() != wsNormal) {
        Placement->showCmd = Form->WindowState() == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED;
        if (TWindowPrivate* P = C->WindowPrivate(); P && P->HasNormalBounds)
            Placement->rcNormalPosition = P->NormalBounds;
    }
    if (TWindowPrivate* P = C->WindowPrivate()) {
        Placement->ptMinPosition = P->MinPosition;
        Placement->ptMaxPosition = P->MaxPosition;
    }
    return true;
}

bool SetWindowPlacement(HWND Wnd, const TWindowPlacement* Placement) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !Placement) return false;
    if (TWindowPrivate* P = C->WindowPrivate()) {
        P->MinPosition = Placement->ptMinPosition;
        P->MaxPosition = Placement->ptMaxPosition;
    }
    auto* Form = dynamic_cast<TCustomForm*>(C);
    const UINT Cmd = Placement->showCmd;
    TWindowState State = wsNormal;
    if (Cmd == SW_SHOWMINIMIZED || Cmd == SW_MINIMIZE || Cmd == SW_SHOWMINNOACTIVE)
        State = wsMinimized;
    else if (Cmd == SW_SHOWMAXIMIZED)
        State = wsMaximized;
    // The normal rectangle is the bounds of the restored window: restore first, move, then take
    // the state asked for.
    if (Form && Cmd != SW_HIDE && State == wsNormal) Form->SetWindowState(wsNormal);
    if (!Form || Form->WindowState() == wsNormal) {
        if (C->BoundsRect() != Placement->rcNormalPosition) C->SetBoundsRect(Placement->rcNormalPosition);
    } else if (TWindowPrivate* P = C->WindowPrivate()) {
        P->NormalBounds = Placement->rcNormalPosition; // taken when the window is restored
        P->HasNormalBounds = true;
    }
    if (Cmd == SW_HIDE) return true;
    if (Form) Form->SetWindowState(State);
    if (!C->Visible()) C->SetVisible(true);
    return true;
}

bool IsIconic(HWND Wnd) {
    auto* Form = dynamic_cast<TCustomForm*>(FindControl(Wnd));
    return Form && Form->WindowState() == wsMinimized;
}

bool IsZoomed(HWND Wnd) {
    auto* Form = dynamic_cast<TCustomForm*>(FindControl(Wnd));
    return Form && Form->WindowState() == wsMaximized;
}

// ---- Window regions ----

struct TRegion {
    QRegion Region;
};

HRGN CreateRectRgn(int X1, int Y1, int X2, int Y2) {
    return new TRegion{QRegion(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized())};
}

HRGN CreateRoundRectRgn(int X1, int Y1, int X2, int Y2, int EllipseWidth, int EllipseHeight) {
    const QRect R = QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized();
    const int W = std::clamp(EllipseWidth, 0, R.width());
    const int H = std::clamp(EllipseHeight, 0, R.height());
    if (W < 2 || H < 2) return new TRegion{QRegion(R)};
    // Two crossing bands and an ellipse in each corner.
    QRegion Region = QRegion(R.adjusted(W / 2, 0, -(W / 2), 0)) | QRegion(R.adjusted(0, H / 2, 0, -(H / 2)));
    for (const QPoint& Corner :
         {R.topLeft(), QPoint(R.right() - W + 1, R.top()), QPoint(R.left(), R.bottom() - H + 1),
          QPoint(R.right() - W + 1, R.bottom() - H + 1)})
        Region |= QRegion(QRect(Corner, QSize(W, H)), QRegion::Ellipse);
    return new TRegion{Region};
}

bool PtInRegion(HRGN Rgn, int X, int Y) {
    return Rgn && Rgn->Region.contains(QPoint(X, Y));
}

void DeleteRgn(HRGN Rgn) {
    delete Rgn;
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
    if (!Dest || !Src1 || (Mode != RGN_COPY && !Src2)) return RGN_ERROR;
    QRegion Result;
    switch (Mode) {
    case RGN_AND:
        Result = Src1->Region & Src2->Region;
        break;
    case RGN_OR:
        Result = Src1->Region | Src2->Region;
        break;
    case RGN_XOR:
        Result = Src1->Region ^ Src2->Region;
        break;
    case RGN_DIFF:
        Result = Src1->Region - Src2->Region;
        break;
    case RGN_COPY:
        Result = Src1->Region;
        break;
    default:
        return RGN_ERROR;
    }
    Dest->Region = Result;
    if (Result.isEmpty()) return NULLREGION;
    return Result.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw) {
    std::unique_ptr<TRegion> Owned(Rgn);
    QWidget* Widget = WidgetOfHandle(Wnd);
    if (!Widget) return false;
    if (Owned)
        Widget->setMask(Owned->Region);
    else
        Widget->clearMask();
    if (Redraw) FindControl(Wnd)->WindowPrivate()->RequestUpdate(QRegion(Widget->rect()));
    return true;
}

int GetUpdateRgn(HWND Wnd, HRGN Rgn) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate() || !Rgn) return RGN_ERROR;
    const QRect Client = C->WindowPrivate()->ClientArea();
    Rgn->Region = C->WindowPrivate()->Invalid.intersected(Client).translated(-Client.topLeft());
    if (Rgn->Region.isEmpty()) return NULLREGION;
    return Rgn->Region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::size_t WindowPictureBytes(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return 0;
    return static_cast<std::size_t>(C->WindowPrivate()->Buffer.sizeInBytes());
}

int GetWindowRgn(HWND Wnd, HRGN Rgn) {
    QWidget* Widget = WidgetOfHandle(Wnd);
    if (!Widget || !Rgn || Widget->mask().isEmpty()) return RGN_ERROR;
    Rgn->Region = Widget->mask();
    return Rgn->Region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool IsWindowVisible(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    return C && C->Showing();
}

bool IsWindowEnabled(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    return C && C->Enabled();
}

bool EnableWindow(HWND Wnd, bool Enable) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    const bool WasDisabled = !C->Enabled();
    C->SetEnabled(Enable);
    return WasDisabled;
}

bool GetClientRect(HWND Wnd, TRect& Rect) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    Rect = C->ClientRect();
    return true;
}

bool GetWindowRect(HWND Wnd, TRect& Rect) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    TPoint P =
        C->Parent() ? C->Parent()->ClientToScreen(C->BoundsRect().TopLeft()) : C->BoundsRect().TopLeft();
    Rect = Bounds(P.X, P.Y, C->Width(), C->Height());
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint& Point) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    Point = C->ClientToScreen(Point);
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint& Point) {
    TWinControl* C = FindControl(Wnd);
    if (!C) return false;
    Point = C->ScreenToClient(Point);
    return true;
}

HWND GetParent(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    return C && C->Parent() ? C->Parent()->WindowHandle() : 0;
}

HWND WindowFromPoint(const TPoint& Point) {
    // Our own windows in their stacking order (the active form first), down to the deepest
    // child window under the point.
    if (!Screen) return 0;
    for (int I = 0; I < Screen->FormCount(); ++I) {
        TWinControl* W = Screen->Forms(I);
        if (!W->Showing() || !W->HandleAllocated()) continue;
        const TPoint Origin = W->ClientToScreen({0, 0});
        const TRect M = W->NonClientMargins();
        if (!PtInRect(Bounds(Origin.X - M.Left, Origin.Y - M.Top, W->Width(), W->Height()), Point)) continue;
        for (;;) {
            auto* Child = dynamic_cast<TWinControl*>(W->ControlAtPos(W->ScreenToClient(Point), true, true));
            if (!Child || !Child->Showing() || !Child->HandleAllocated()) break;
            W = Child;
        }
        return W->WindowHandle();
    }
    return 0;
}

namespace {
TPoint GCursorPos;
HCURSOR GCursor = crDefault;
} // namespace

void NoteCursorPos(const TPoint& Screen) {
    GCursorPos = Screen;
}

bool GetCursorPos(TPoint& Point) {
    // The offscreen platform has no pointer of its own: the last position a mouse event
    // carried is the truth there, and it is as good elsewhere.
    Point = GCursorPos;
    return true;
}

bool SetCursorPos(int X, int Y) {
    GCursorPos = {X, Y};
    if (qApp) QCursor::setPos(X, Y);
    return true;
}

HCURSOR SetCursor(HCURSOR Cursor) {
    const HCURSOR Old = GCursor;
    GCursor = Cursor;
    if (TControl* C = GetMouseControl()) {
        TWinControl* W = dynamic_cast<TWinControl*>(C);
        if (!W) W = C->Parent();
        if (TQtWindow* Q = W ? WindowOf(W) : nullptr) {
            // A picture cursor is set again only when it is another one.
            const QVariant Shown = Q->property("morvaneCursor");
            if (!Shown.isValid() || Shown.toLongLong() != static_cast<qlonglong>(Cursor)) {
                Q->setCursor(QtCursorOf(Cursor));
                Q->setProperty("morvaneCursor", static_cast<qlonglong>(Cursor));
            }
        }
    }
    return Old;
}

HCURSOR GetCursor() {
    return GCursor;
}

// ---- Capture, focus, activation ---------------------------------------------------------------

namespace {
HWND GCapture = 0;
HWND GFocus = 0;
HWND GActive = 0;
} // namespace

HWND GetCapture() {
    return GCapture;
}

HWND SetCapture(HWND Wnd) {
    const HWND Old = GCapture;
    if (Old == Wnd) return Old;
    // The capture of a press ends with it: a press whose button is up, or whose hold a modal run
    // ended, takes the mouse no more (it would never see its release, and would keep the next
    // click from where it falls).
    if (Wnd && PressHoldEnded()) return Old;
    GCapture = Wnd;
    if (Old) SendMessage(Old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(Wnd));
    return Old;
}

bool ReleaseCapture() {
    SetCapture(0);
    return true;
}

HWND GetFocus() {
    return GFocus;
}

namespace {
// A focus change is one transaction: what asks for the focus while it runs (an exit, an enter,
// a handler of the focus messages) is recorded and carried out once it has ended, so that an
// exit that takes the focus back refuses the change instead of starting one inside it.
struct TFocusChange {
    int Depth = 0;
    bool Requested = false;
    HWND Request = 0; // the last request wins
    bool Refused = false;
    std::exception_ptr Error;
};
TFocusChange GChange;

// The toolkit follows once, when the change has ended: moving it to and fro on the way would
// run the widgets' own focus handling (a text widget drops its selection on losing it).
void FocusToolkitWidget() {
    if (!GFocus) return;
    if (QWidget* W = WidgetOfHandle(GFocus)) {
        if (!W->hasFocus()) W->setFocus(Qt::OtherFocusReason);
    }
}
} // namespace

bool FocusChangeRunning() {
    return GChange.Depth > 0;
}

void RecordFocusRequest(HWND Wnd) {
    GChange.Requested = true;
    GChange.Request = Wnd;
}

bool RecordedFocusRequest(HWND& Wnd) {
    Wnd = GChange.Request;
    return GChange.Depth > 0 && GChange.Requested;
}

bool RefuseFocusChange(std::exception_ptr Error) {
    if (GChange.Depth == 0) return false;
    GChange.Refused = true;
    if (Error && !GChange.Error) GChange.Error = Error;
    return true;
}

TFocusChangeSuspension::TFocusChangeSuspension()
    : FSaved(std::make_shared<TFocusChange>(std::move(GChange))) {
    GChange = TFocusChange{};
}

TFocusChangeSuspension::~TFocusChangeSuspension() {
    GChange = std::move(*static_cast<TFocusChange*>(FSaved.get()));
}

HWND SetFocus(HWND Wnd) {
    if (Wnd && !IsWindow(Wnd)) return 0;
    const HWND Old = GFocus;
    if (GChange.Depth > 0) {
        RecordFocusRequest(Wnd);
        return Old;
    }
    if (Old == Wnd) return Old;
    GChange = TFocusChange{};
    GChange.Depth = 1;
    TFocusChange Done;
    {
        TScopeExit End([&] {
            Done = std::move(GChange);
            GChange = TFocusChange{};
        });
        GFocus = Wnd;
        if (Old && IsWindow(Old)) SendMessage(Old, WM_KILLFOCUS, Wnd, 0);
        if (Wnd && GFocus == Wnd) SendMessage(Wnd, WM_SETFOCUS, Old, 0);
        if (GChange.Refused) {
            // Back to the window that had it, without a second round of exits and enters: the
            // form's focused control never moved.
            GFocus = Old && IsWindow(Old) ? Old : 0;
            if (Wnd && IsWindow(Wnd)) SendMessage(Wnd, WM_KILLFOCUS, GFocus, 0);
            if (GFocus) SendMessage(GFocus, WM_SETFOCUS, Wnd, 0);
        }
    }
    FocusToolkitWidget();
    // Started by code, the caller hears of a refusing exit's error; started by the user, the
    // barrier that delivered the user's input reports it.
    if (Done.Error) std::rethrow_exception(Done.Error);
    if (!Done.Refused && Done.Requested && Done.Request != GFocus &&
        (!Done.Request || IsWindow(Done.Request)))
        SetFocus(Done.Request);
    return Old;
}

void ForgetWindow(HWND Wnd) {
    if (GCapture == Wnd) GCapture = 0;
    if (GFocus == Wnd) GFocus = 0;
    if (GChange.Requested && GChange.Request == Wnd) GChange.Requested = false;
    if (GActive == Wnd) GActive = 0;
    KillWindowTimers(Wnd);
    if (CaretOwner() == Wnd) DestroyCaret();
    ForgetInputMethod(Wnd);
}

HWND GetActiveWindow() {
    return GActive;
}

void SetActiveWindowHandle(HWND Wnd) {
    const HWND Old = GActive;
    if (Old == Wnd) return;
    GActive = Wnd;
    if (Old && IsWindow(Old)) SendMessage(Old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(Wnd));
    if (Wnd && GActive == Wnd) SendMessage(Wnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(Old));
}

// ---- Timers -----------------------------------------------------------------------------------
// The layer keeps the timers itself, with the time each is next due. The message loop gives
// due timers their turn every round and between posted messages, so that a steady stream of
// posted work never holds a tick back for long; one toolkit timer only wakes an idle loop at
// the soonest due time.

namespace {

struct TWindowTimer {
    UINT Elapse = 0;
    UInt64 Due = 0;    // GetTickCount64 when the next WM_TIMER goes
    UInt64 Serial = 0; // a timer set again is a new one
};

struct TTimerTable {
    std::map<std::pair<HWND, UINT_PTR>, TWindowTimer> Timers;
    UInt64 Earliest = UINT64_MAX; // the soonest Due: the check between messages is one compare
    UInt64 ArmedFor = UINT64_MAX;
    UInt64 NextSerial = 0;
    QPointer<QTimer> Waker;
};

TTimerTable& TimerTable() {
    // Never destroyed: windows freed by other statics at exit still kill their timers here.
    static TTimerTable& T = *new TTimerTable;
    return T;
}

UINT_PTR GNextTimerId = 0x7F00;

void ArmTimerWaker() {
    TTimerTable& T = TimerTable();
    T.Earliest = UINT64_MAX;
    for (const auto& Entry : T.Timers)
        T.Earliest = std::min(T.Earliest, Entry.second.Due);
    if (T.Earliest == UINT64_MAX) {
        if (T.Waker) T.Waker->stop();
        T.ArmedFor = UINT64_MAX;
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (!T.Waker) {
        T.Waker = new QTimer();
        T.Waker->setSingleShot(true);
        T.Waker->setTimerType(Qt::PreciseTimer);
        QObject::connect(T.Waker.data(), &QTimer::timeout, [] {
            TimerTable().ArmedFor = UINT64_MAX;
            DeliverDueTimers();
            ArmTimerWaker(); // also when it woke a little early
        });
    }
    if (T.ArmedFor == T.Earliest && T.Waker->isActive()) return;
    const UInt64 Now = GetTickCount64();
    T.ArmedFor = T.Earliest;
    T.Waker->start(static_cast<int>(T.Earliest > Now ? std::min<UInt64>(T.Earliest - Now, 0x7FFFFFFF) : 0));
}

} // namespace

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse) {
    if (Wnd && !IsWindow(Wnd)) return 0;
    if (!Wnd) IDEvent = ++GNextTimerId;
    TTimerTable& T = TimerTable();
    TWindowTimer& Timer = T.Timers[{Wnd, IDEvent}];
    Timer.Elapse = std::clamp(Elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Timer.Due = GetTickCount64() + Timer.Elapse;
    Timer.Serial = ++T.NextSerial;
    ArmTimerWaker();
    return IDEvent;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent) {
    if (TimerTable().Timers.erase({Wnd, IDEvent}) == 0) return false;
    ArmTimerWaker();
    return true;
}

void KillWindowTimers(HWND Wnd) {
    auto OfWindow = [Wnd](const auto& Entry) { return Entry.first.first == Wnd; };
    if (std::erase_if(TimerTable().Timers, OfWindow) != 0) ArmTimerWaker();
}

bool TimersDue() {
    return TimerTable().Earliest <= GetTickCount64();
}

bool DeliverDueTimers() {
    TTimerTable& T = TimerTable();
    const UInt64 Now = GetTickCount64();
    if (T.Earliest > Now) return false;
    // Each due timer goes once, whatever the delay: ticks that were missed are not made up.
    struct TDue {
        std::pair<HWND, UINT_PTR> Key;
        UInt64 Serial;
    };
    std::vector<TDue> Due;
    for (auto& [Key, Timer] : T.Timers) {
        if (Timer.Due > Now) continue;
        Due.push_back({Key, Timer.Serial});
        Timer.Due += Timer.Elapse;
        if (Timer.Due <= Now) Timer.Due = Now + Timer.Elapse;
    }
    ArmTimerWaker();
    for (const TDue& D : Due) {
        // A handler before may have killed it or set it anew.
        auto It = T.Timers.find(D.Key);
        if (It == T.Timers.end() || It->second.Serial != D.Serial) continue;
        const HWND Wnd = D.Key.first;
        const UINT_PTR Id = D.Key.second;
        if (Wnd && !IsWindow(Wnd)) {
            KillTimer(Wnd, Id);
            continue;
        }
        DispatchQueued(Wnd, WM_TIMER, Id, 0, static_cast<DWORD>(Now));
    }
    return !Due.empty();
}

// ---- Caret --------------------------------------------------------------------------------------

namespace {

struct TCaret {
    HWND Owner = 0;
    int Width = 0;
    int Height = 0;
    TPoint Pos;
    int HideLevel = 1; // shown while 0
    bool Phase = false;
    QPointer<QTimer> Blink;
};

TCaret& Caret() {
    static TCaret C;
    return C;
}

UINT CaretBlinkTime = 530; // each phase's milliseconds; INFINITE: the caret never blinks

void UpdateCaretArea() {
    TCaret& C = Caret();
    TWinControl* Control = FindControl(C.Owner);
    if (!Control || !Control->WindowPrivate() || !Control->WindowPrivate()->Widget) return;
    const QPoint Origin = Control->WindowPrivate()->ClientArea().topLeft();
    Control->WindowPrivate()->RequestUpdate(
        QRegion(QRect(Origin + QPoint(C.Pos.X, C.Pos.Y), QSize(C.Width, C.Height))));
}

void RestartBlink() {
    TCaret& C = Caret();
    C.Phase = true;
    if (CaretBlinkTime == INFINITE) {
        if (C.Blink) C.Blink->stop();
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (!C.Blink) {
        C.Blink = new QTimer();
        QObject::connect(C.Blink.data(), &QTimer::timeout, [] {
            Caret().Phase = !Caret().Phase;
            GuiBarrier(nullptr, [] { UpdateCaretArea(); });
        });
    }
    C.Blink->start(static_cast<int>(GetCaretBlinkTime()));
}

} // namespace

HWND CaretOwner() {
    return Caret().Owner;
}

bool CaretRect(HWND Wnd, TRect& Rect) {
    const TCaret& C = Caret();
    if (C.Owner != Wnd || C.HideLevel > 0 || !C.Phase) return false;
    Rect = Bounds(C.Pos.X, C.Pos.Y, C.Width, C.Height);
    return true;
}

bool CaretBounds(HWND Wnd, TRect& Rect) {
    const TCaret& C = Caret();
    if (!Wnd || C.Owner != Wnd) return false;
    Rect = Bounds(C.Pos.X, C.Pos.Y, C.Width, C.Height);
    return true;
}

bool CreateCaret(HWND Wnd, int Width, int Height) {
    if (!IsWindow(Wnd)) return false;
    DestroyCaret();
    TCaret& C = Caret();
    C.Owner = Wnd;
    C.Width = Width > 0 ? Width : 1;
    C.Height = Height;
    C.HideLevel = 1;
    InputMethodCursorMoved(Wnd);
    return true;
}

bool DestroyCaret() {
    TCaret& C = Caret();
    if (!C.Owner) return false;
    UpdateCaretArea();
    if (C.Blink) C.Blink->stop();
    const HWND Old = C.Owner;
    C.Owner = 0;
    C.HideLevel = 1;
    InputMethodCursorMoved(Old);
    return true;
}

bool SetCaretPos(int X, int Y) {
    TCaret& C = Caret();
    if (!C.Owner) return false;
    UpdateCaretArea();
    C.Pos = {X, Y};
    if (C.HideLevel == 0) RestartBlink();
    UpdateCaretArea();
    InputMethodCursorMoved(C.Owner);
    return true;
}

bool GetCaretPos(TPoint& Point) {
    Point = Caret().Pos;
    return Caret().Owner != 0;
}

bool ShowCaret(HWND Wnd) {
    TCaret& C = Caret();
    if (!C.Owner || (Wnd && Wnd != C.Owner)) return TextWidgetCaret(Wnd ? Wnd : GetFocus(), true);
    if (C.HideLevel == 0) return false;
    if (--C.HideLevel == 0) {
        RestartBlink();
        UpdateCaretArea();
    }
    return true;
}

bool HideCaret(HWND Wnd) {
    TCaret& C = Caret();
    if (!C.Owner || (Wnd && Wnd != C.Owner)) return TextWidgetCaret(Wnd ? Wnd : GetFocus(), false);
    if (C.HideLevel++ == 0) {
        if (C.Blink) C.Blink->stop();
        UpdateCaretArea();
    }
    return true;
}

UINT GetCaretBlinkTime() {
    return CaretBlinkTime;
}

bool SetCaretBlinkTime(UINT MSeconds) {
    if (MSeconds == 0) return false;
    CaretBlinkTime = MSeconds;
    const TCaret& C = Caret();
    if (C.Owner && C.HideLevel == 0) {
        RestartBlink();
        UpdateCaretArea();
    }
    return true;
}

// ---- System values ------------------------------------------------------------------------------

UINT GetDoubleClickTime() {
    return 500;
}

bool GetTooltipAnimation() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
}

bool GetTooltipFade() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
}

UINT GetWheelScrollLines() {
    return 3;
}

int GetSystemMetrics(int Index) {
    // Bars, captions, menus and icons grow with the screen's DPI; lines and edges stay thin, and
    // the pointer is the desktop's.
    switch (Index) {
    case SM_CXSCREEN:
        return Screen ? Screen->Width() : 1024;
    case SM_CYSCREEN:
        return Screen ? Screen->Height() : 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return ScaleFromDesign(17);
    case SM_CYCAPTION:
        return ScaleFromDesign(19);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
        return ScaleFromDesign(32);
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return ScaleFromDesign(16);
    case SM_CYMENU:
        return ScaleFromDesign(19);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CMONITORS:
        return Screen ? Screen->MonitorCount() : 1;
    default:
        return 0;
    }
}
