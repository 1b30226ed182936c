#include "platform/base/Threads.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/os/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the event loop until Done says so or a generous deadline passes.
bool RunUntil(const std::function<bool()>& Done) {
    QDeadlineTimer Deadline(10000);
    while (!Done() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return Done();
}

} // namespace

TEST(Timer, FiresInTheEventLoopUntilDisabled) {
    TTimer Timer(nullptr);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000u);
    int Ticks = 0;
    Timer.SetInterval(1); // runs at 16 ms
    Timer.OnTimer = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Timer);
        if (++Ticks == 3) Timer.SetEnabled(false);
    };
    ASSERT_TRUE(RunUntil([&] { return Ticks >= 3; }));
    // Disabled, it stays quiet while other work goes on.
    TTimer Probe(nullptr);
    Probe.SetInterval(20);
    int ProbeTicks = 0;
    Probe.OnTimer = [&](TObject*) { ++ProbeTicks; };
    ASSERT_TRUE(RunUntil([&] { return ProbeTicks >= 5; }));
    EXPECT_EQ(Ticks, 3);
    // Interval 0 keeps it stopped too.
    Timer.SetInterval(0);
    Timer.SetEnabled(true);
    ProbeTicks = 0;
    ASSERT_TRUE(RunUntil([&] { return ProbeTicks >= 5; }));
    EXPECT_EQ(Ticks, 3);
}

TEST(Timer, AnExceptionGoesToTheHandlerAndTheTimerGoesOn) {
    std::vector<String> Handled;
    TTimer Timer(nullptr);
    Application->OnException = [&](TObject* Sender, Exception* E) {
        Handled.push_back(E->Message());
        EXPECT_EQ(Sender, &Timer);
    };
    Timer.SetInterval(16);
    int Ticks = 0;
    Timer.OnTimer = [&](TObject*) {
        if (++Ticks == 1) throw Exception(u"port vanished");
    };
    const bool Done = RunUntil([&] { return Ticks >= 3; });
    Application->OnException = nullptr;
    ASSERT_TRUE(Done);
    EXPECT_EQ(Handled, std::vector<String>{u"port vanished"});
}

TEST(Timer, TicksAreWindowTimerMessagesThatTheApplicationSeesFirst) {
    TTimer Timer(nullptr);
    Timer.SetInterval(16);
    int Ticks = 0, Seen = 0;
    std::vector<HWND> Windows;
    Timer.OnTimer = [&](TObject*) { ++Ticks; };
    Application->OnMessage = [&](TMsg& M, bool& Handled) {
        if (M.message != WM_TIMER) return;
        Windows.push_back(M.hwnd);
        Handled = ++Seen > 2; // from the third tick on, the application keeps them
    };
    const bool Done = RunUntil([&] { return Seen >= 5; });
    Application->OnMessage = nullptr;
    ASSERT_TRUE(Done);
    EXPECT_EQ(Ticks, 2);
    // A hidden window of the timer's own.
    ASSERT_FALSE(Windows.empty());
    EXPECT_TRUE(IsWindow(Windows[0]));
    EXPECT_EQ(FindControl(Windows[0]), nullptr);
    EXPECT_EQ(std::count(Windows.begin(), Windows.end(), Windows[0]), std::ptrdiff_t(Windows.size()));
}

TEST(Timer, ATimerMayFreeItselfInItsHandler) {
    TComponent Owner(nullptr);
    auto* Timer = new TTimer(&Owner);
    Timer->SetInterval(16);
    bool Fired = false;
    Timer->OnTimer = [&](TObject* Sender) {
        Fired = true;
        delete static_cast<TTimer*>(Sender);
    };
    ASSERT_TRUE(RunUntil([&] { return Fired; }));
    EXPECT_EQ(Owner.ComponentCount(), 0);
    // Nothing fires afterwards.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

namespace {

// One piece of a flood: busy for a couple of milliseconds of the clock, so that the pieces
// between two ticks count the time between them (fewer when the machine holds the thread
// back, never more).
void PieceOfWork() {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < End) {
    }
}

// Work that never lets the GUI thread's queue run empty: each piece asks for the next as it
// runs, the way received bytes are handed over one hand-off after the other.
struct TFlood {
    virtual ~TFlood() = default;
    UInt64 Handled = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// Posted messages: each one posts the next.
struct TPostedFlood : TFlood {
    bool Going = true;
    HWND Wnd = AllocateHWnd([this](TMessage& M) {
        if (M.Msg != WM_APP + 7) return;
        ++Handled;
        PieceOfWork();
        if (Going) PostMessage(Wnd, WM_APP + 7);
    });
    ~TPostedFlood() override { DeallocateHWnd(Wnd); }
    void Start() override { PostMessage(Wnd, WM_APP + 7); }
    void Stop() override { Going = false; }
};

// Calls that another thread queues for the GUI thread, the next as soon as the last has run.
struct TQueuedFlood : TFlood {
    std::mutex Lock;
    std::condition_variable Ran;
    bool Waiting = false, Going = true;
    std::thread Worker;
    void Start() override {
        Worker = std::thread([this] {
            std::unique_lock<std::mutex> Guard(Lock);
            while (Going) {
                Waiting = true;
                TThread::Queue(nullptr, [this] {
                    ++Handled;
                    PieceOfWork();
                    {
                        std::lock_guard<std::mutex> G(Lock);
                        Waiting = false;
                    }
                    Ran.notify_all();
                });
                Ran.wait(Guard, [this] { return !Waiting || !Going; });
            }
        });
    }
    void Stop() override {
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Going = false;
        }
        Ran.notify_all();
        if (Worker.joinable()) Worker.join();
        CheckSynchronize(); // what it queued last runs here, while this object lives
    }
    ~TQueuedFlood() override { Stop(); }
};

} // namespace

// The application's message loop gives a due timer its turn while the flood goes on: a 20 ms
// timer keeps ticking about every ten pieces of 2 ms, and does not fall further behind with
// every tick.
TEST(Timer, TicksOnTimeWhileTheGuiThreadIsFlooded) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<TFlood>()>>> Cases = {
        {"posted messages", [] { return std::make_unique<TPostedFlood>(); }},
        {"calls from another thread", [] { return std::make_unique<TQueuedFlood>(); }},
    };
    constexpr std::size_t Ticks = 30;
    for (const auto& [Name, Make] : Cases) {
        SCOPED_TRACE(Name);
        std::unique_ptr<TFlood> Flood = Make();
        TTimer Timer(nullptr);
        Timer.SetInterval(20);
        std::vector<UInt64> HandledAtTick;
        Timer.OnTimer = [&](TObject*) { HandledAtTick.push_back(Flood->Handled); };
        Flood->Start();
        QDeadlineTimer Deadline(60000);
        while (HandledAtTick.size() < Ticks && !Deadline.hasExpired())
            Application->HandleMessage();
        Timer.SetEnabled(false);
        Flood->Stop();
        Application->ProcessMessages();
        ASSERT_GE(HandledAtTick.size(), Ticks);
        EXPECT_GT(HandledAtTick.back(), HandledAtTick.front()); // the flood went on meanwhile
        // Pieces between two ticks: about 10 on time; a timer that falls behind a little more
        // at every tick passes 50 long before its thirtieth.
        for (std::size_t I = 1; I < HandledAtTick.size(); ++I)
            EXPECT_LE(HandledAtTick[I] - HandledAtTick[I - 1], 50u) << "before tick " << I;
    }
}

namespace {

// The way a serial port hands received bytes over: another thread queues a hand-off, and the
// hand-off, when the GUI thread has taken part of the bytes, posts the next one itself. Both
// kinds of wake come while the toolkit delivers the other.
struct THandOffFlood : TFlood {
    TQueuedFlood Queued;
    TPostedFlood Posted;
    void Start() override {
        Queued.Start();
        Posted.Start();
    }
    void Stop() override {
        Queued.Stop();
        Posted.Stop();
    }
};

} // namespace

// One turn of the application's message loop takes a few pieces of a flood, never the flood:
// work that asks for more as it runs leaves paints, timers and input their turn between turns.
TEST(Timer, ATurnOfTheLoopTakesAFewPiecesOfAFlood) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<TFlood>()>>> Cases = {
        {"posted messages", [] { return std::make_unique<TPostedFlood>(); }},
        {"calls from another thread", [] { return std::make_unique<TQueuedFlood>(); }},
        {"both at once", [] { return std::make_unique<THandOffFlood>(); }},
    };
    for (const auto& [Name, Make] : Cases) {
        SCOPED_TRACE(Name);
        std::unique_ptr<TFlood> Flood = Make();
        auto Handled = [&] {
            auto* Both = dynamic_cast<THandOffFlood*>(Flood.get());
            return Both ? Both->Queued.Handled + Both->Posted.Handled : Flood->Handled;
        };
        Flood->Start();
        UInt64 Most = 0;
        QDeadlineTimer Deadline(60000);
        for (int Turn = 0; Turn < 100 && !Deadline.hasExpired(); ++Turn) {
            const UInt64 Before = Handled();
            Application->HandleMessage();
            Most = std::max(Most, Handled() - Before);
        }
        Flood->Stop();
        Application->ProcessMessages();
        EXPECT_GT(Handled(), 0u);
        // Each of the turn's rounds (the toolkit's pass, posted messages, calls) takes what waited
        // when it began, and each kind of wake runs once in a turn.
        EXPECT_LE(Most, 8u);
    }
}

// The loop waits on a descriptor without looking at it again and again: it handles messages
// meanwhile and ends when the descriptor becomes readable (a pipe written to, a child that ends);
// the time-out and the caller's own condition end it too.
TEST(MessageLoop, WaitsForADescriptorWhileHandlingMessages) {
    int Handled = 0;
    HWND Wnd = AllocateHWnd([&](TMessage& M) {
        if (M.Msg == WM_APP + 9) ++Handled;
    });
    int Quiet[2], Written[2];
    ASSERT_EQ(pipe(Quiet), 0);
    ASSERT_EQ(pipe(Written), 0);
    std::thread Writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(write(Written[1], "x", 1), 1);
    });
    PostMessage(Wnd, WM_APP + 9);
    EXPECT_TRUE(MsgWaitForHandle(Written[0], 30000));
    Writer.join();
    EXPECT_EQ(Handled, 1);

    EXPECT_FALSE(MsgWaitForHandle(Quiet[0], 50));
    PostMessage(Wnd, WM_APP + 9);
    EXPECT_FALSE(MsgWaitForHandle(Quiet[0], INFINITE, [&] { return Handled == 2; }));
    EXPECT_EQ(Handled, 2);

    TChildProcess Child;
    ASSERT_TRUE(Child.StartCommandLine(u"sleep 0.2"));
    ASSERT_GE(Child.Handle(), 0);
    EXPECT_TRUE(MsgWaitForHandle(Child.Handle(), 30000));
    EXPECT_TRUE(Child.WaitFor(0));
    EXPECT_EQ(Child.ExitCode(), 0);

    for (int Fd : {Quiet[0], Quiet[1], Written[0], Written[1]})
        close(Fd);
    DeallocateHWnd(Wnd);
}
