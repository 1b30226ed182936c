#include "platform/base/Strings.h"
#include "support/TestSupport.h"
#include "platform/base/ThreadPriority.h"
#include "platform/base/Threads.h"
#include "platform/base/ScopeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <vector>
#include <thread>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A thread whose work is a function of the test.
class TWorker : public TThread {
public:
    TWorker(bool CreateSuspended, std::function<void(TWorker&)> AWork)
        : TThread(CreateSuspended), FWork(std::move(AWork)) {}
    ~TWorker() override {
        if (Freed) *Freed = true;
    }
    using TThread::SetReturnValue;
    std::atomic<bool>* Freed = nullptr;

protected:
    void Execute() override { FWork(*this); }

private:
    std::function<void(TWorker&)> FWork;
};

// Runs the main-thread queue until Done holds; gives up after ten seconds so that a fault
// fails the test instead of hanging it.
template <class Pred> bool ServeUntil(Pred Done) {
    for (int I = 0; I < 1000 && !Done(); ++I)
        CheckSynchronize(10);
    return Done();
}

} // namespace

TEST(ParallelFor, DoesEveryIndexOnceAndReturnsWhenAllAreDone) {
    for (std::size_t Count : {0, 1, 2, 1000}) {
        std::vector<std::atomic<int>> Done(Count);
        std::atomic<bool> Caller{false};
        const auto Me = std::this_thread::get_id();
        ParallelFor(Count, [&](std::size_t I) {
            if (std::this_thread::get_id() == Me) Caller = true;
            std::this_thread::sleep_for(std::chrono::microseconds(I % 7 == 0 ? 200 : 0));
            ++Done[I];
        });
        for (std::size_t I = 0; I < Count; ++I)
            ASSERT_EQ(Done[I].load(), 1) << Count << " " << I;
        if (Count == 1) {
            EXPECT_TRUE(Caller.load()); // one call: no thread is started for it
        }
    }
}

// The calls run on the thread that registered them, when it ends, the last registered first.
TEST(AtThreadExit, RunsAThreadsCallsAtItsEndInReverseOrder) {
    std::vector<int> Order;
    std::thread::id RanOn;
    std::thread T([&] {
        for (int I = 1; I <= 3; ++I)
            AtThreadExit([&Order, &RanOn, I] {
                Order.push_back(I);
                RanOn = std::this_thread::get_id();
            });
        Order.push_back(0);
    });
    const std::thread::id Id = T.get_id();
    T.join();
    EXPECT_EQ(Order, (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(RanOn, Id);
}

TEST(Thread, StartTerminateWait) {
    std::atomic<int> Rounds{0};
    TWorker T(true, [&](TWorker& Self) {
        while (!Self.Terminated()) {
            ++Rounds;
            Sleep(1);
        }
        Self.SetReturnValue(7);
    });
    EXPECT_EQ(T.ThreadID(), 0u);
    EXPECT_EQ(ThrownMessage<EThread>([&] { T.WaitFor(); }),
              u"Cannot wait for a thread that was never started");
    T.Start();
    EXPECT_NE(T.ThreadID(), 0u);
    EXPECT_NE(T.ThreadID(), MainThreadID());
    EXPECT_EQ(ThrownMessage<EThread>([&] { T.Start(); }),
              u"Cannot call Start on a running or suspended thread");
    while (Rounds == 0)
        Sleep(1);
    EXPECT_FALSE(T.Finished());
    T.Terminate();
    EXPECT_EQ(T.WaitFor(), 7u);
    EXPECT_TRUE(T.Finished());
    EXPECT_EQ(T.ReturnValue(), 7);
    EXPECT_FALSE(T.FatalException());
}

TEST(Thread, NamesItselfForDebuggers) {
    struct TCase {
        String Name;
        std::string Kept;
    };
    // The system keeps 15 bytes; a cut never splits a character ("\u00e9" is two bytes).
    const TCase Cases[] = {{u"Serial reader", "Serial reader"},
                           {u"Background.Compiler", "Background.Comp"},
                           {u"Fourteen bytes\u00e9", "Fourteen bytes"}};
    for (const TCase& C : Cases) {
        std::string Seen;
        auto T = StartThread([&] {
            TThread::NameThreadForDebugger(C.Name);
            std::ifstream In("/proc/thread-self/comm");
            std::getline(In, Seen);
        });
        T->WaitFor();
        EXPECT_EQ(Seen, C.Kept);
    }
}

// A helper thread of the start begins on another core than its maker's, then may run on every
// core its maker may: the threads it starts in turn are not held to one core.
TEST(Thread, ABesideThreadBeginsOffItsMakersCoreAndKeepsItsMakersCores) {
    cpu_set_t Process;
    ASSERT_EQ(sched_getaffinity(0, sizeof Process, &Process), 0);
    std::vector<int> Cores;
    for (int C = 0; C < CPU_SETSIZE && Cores.size() < 2; ++C)
        if (CPU_ISSET(C, &Process)) Cores.push_back(C);
    cpu_set_t Two;
    CPU_ZERO(&Two);
    for (const int C : Cores)
        CPU_SET(C, &Two);
    ASSERT_EQ(sched_setaffinity(0, sizeof Two, &Two), 0);
    const TScopeExit Restore([&] { sched_setaffinity(0, sizeof Process, &Process); });
    bool Compared = false;
    // The maker may move between its own look at its core and the start: then it looks again.
    for (int Round = 0; Round < 50 && !Compared; ++Round) {
        int Began = -1;
        cpu_set_t Kept;
        CPU_ZERO(&Kept);
        std::atomic<bool> Looked{false};
        const int Before = sched_getcpu();
        auto T = StartThreadBeside([&] {
            Began = sched_getcpu();
            sched_getaffinity(0, sizeof Kept, &Kept);
            Looked = true;
        });
        // The maker keeps its core busy until the thread has looked where it runs: a maker asleep
        // in the wait would leave its core idle, and a loaded machine may then move the thread
        // there once its cores are widened again.
        while (!Looked)
            std::this_thread::yield();
        const int After = sched_getcpu();
        T->WaitFor();
        EXPECT_TRUE(CPU_EQUAL(&Kept, &Two));
        if (Before != After) continue;
        Compared = true;
        if (Cores.size() > 1)
            EXPECT_NE(Began, Before);
        else
            EXPECT_EQ(Began, Before);
    }
    EXPECT_TRUE(Compared);
}

namespace {

// Builds itself slowly: a thread started before its constructor ended would see 0.
class TSlowBuilt : public TThread {
public:
    TSlowBuilt() : TThread(false) {
        Sleep(30);
        FValue = 42;
    }

protected:
    void Execute() override { SetReturnValue(FValue); }

private:
    int FValue = 0;
};

} // namespace

TEST(Thread, NotSuspendedStartsOnceFullyBuilt) {
    auto T = std::make_unique<TSlowBuilt>();
    EXPECT_EQ(T->WaitFor(), 42u);
    TSlowBuilt* Raw = new TSlowBuilt;
    EXPECT_EQ(Raw->WaitFor(), 42u);
    delete Raw;
    EXPECT_EQ(ThrownMessage<EThread>([] { TSlowBuilt OnStack; }),
              u"A thread that starts at once must be created with new");
}

TEST(Thread, FreeOnTerminateAndOnTerminateOnTheMainThread) {
    std::atomic<bool> Freed{false};
    TThreadID TerminateRanOn = 0;
    auto* T = new TWorker(true, [](TWorker&) {});
    T->Freed = &Freed;
    T->SetFreeOnTerminate(true);
    T->OnTerminate = [&](TObject* Sender) {
        EXPECT_EQ(Sender, T);
        TerminateRanOn = GetCurrentThreadId();
    };
    EXPECT_EQ(ThrownMessage<EThread>([&] {
                  T->Start();
                  T->WaitFor();
              }),
              u"Cannot wait for a thread that frees itself");
    EXPECT_TRUE(ServeUntil([&] { return Freed.load(); }));
    EXPECT_EQ(TerminateRanOn, MainThreadID());
}

TEST(Thread, SynchronizeAndQueueWhileTheMainThreadWaits) {
    std::vector<String> Log; // touched on the main thread only
    String WorkerSaw;
    TWorker T(true, [&](TWorker& Self) {
        Self.Synchronize([&] {
            Log.push_back(GetCurrentThreadId() == MainThreadID() ? u"sync on main" : u"sync elsewhere");
        });
        Self.Queue([&] { Log.push_back(u"queued"); });
        TThread::Synchronize(nullptr, [&] { Log.push_back(u"static sync"); });
        try {
            Self.Synchronize([] { throw EConvertError(u"bad value"); });
        } catch (const EConvertError& E) {
            WorkerSaw = E.Message();
        }
    });
    T.Start();
    T.WaitFor(); // serves the calls meanwhile
    CheckSynchronize();
    EXPECT_EQ(Log, (std::vector<String>{u"sync on main", u"queued", u"static sync"}));
    EXPECT_EQ(WorkerSaw, u"bad value");

    // On the main thread both run at once.
    int Ran = 0;
    TThread::Queue(nullptr, [&] { ++Ran; });
    TThread::Synchronize(nullptr, [&] { ++Ran; });
    EXPECT_EQ(Ran, 2);
}

TEST(Thread, QueuedCallsOfAFreedThreadAreDropped) {
    bool Ran = false;
    auto* T = new TWorker(true, [&](TWorker& Self) { Self.Queue([&] { Ran = true; }); });
    T->Start();
    while (!T->Finished())
        Sleep(1); // not serving the queue: the call stays queued
    delete T;
    CheckSynchronize();
    EXPECT_FALSE(Ran);
}

TEST(Thread, ExceptionInExecuteIsKept) {
    TWorker T(true, [](TWorker&) { throw EConvertError(u"'x' is not a valid integer value"); });
    T.Start();
    T.WaitFor();
    ASSERT_TRUE(T.FatalException());
    try {
        std::rethrow_exception(T.FatalException());
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), u"'x' is not a valid integer value");
    }
}

namespace {

class TLooper : public TThread {
public:
    explicit TLooper(std::atomic<int>* AState) : TThread(true), FState(AState) {}
    // Execute must be over before this destructor runs.
    ~TLooper() override { *FState = *FState == 2 ? 3 : -1; }

protected:
    void Execute() override {
        *FState = 1;
        while (!Terminated())
            Sleep(1);
        *FState = 2;
    }

private:
    std::atomic<int>* FState;
};

} // namespace

TEST(Thread, DeletingARunningThreadTerminatesAndWaits) {
    std::atomic<int> State{0};
    auto* T = new TLooper(&State);
    T->Start();
    while (State == 0)
        Sleep(1);
    delete T;
    EXPECT_EQ(State, 3);
}

TEST(Thread, MainThreadQueueRules) {
    std::atomic<int> Woken{0};
    SetWakeMainThread([&] { ++Woken; });
    String FromWorker;
    TWorker T(true, [&](TWorker& Self) {
        try {
            CheckSynchronize();
        } catch (const EThread& E) {
            FromWorker = E.Message();
        }
        Self.Queue([] {});
    });
    T.Start();
    T.WaitFor();
    SetWakeMainThread(nullptr);
    EXPECT_EQ(Woken, 1);
    EXPECT_TRUE(FromWorker.starts_with(u"CheckSynchronize called from thread "));
    EXPECT_TRUE(FromWorker.ends_with(u", which is NOT the main thread"));
    CheckSynchronize(); // the queued call, unless it already ran inside WaitFor
    EXPECT_FALSE(CheckSynchronize());
}

// A call queued while nothing can wake the main thread (before the toolkit's loop exists) is
// woken for as soon as a wake is installed, not left for the next call queued after it.
TEST(Thread, ACallQueuedBeforeTheWakeIsWokenForWhenItComes) {
    SetWakeMainThread(nullptr);
    bool Ran = false;
    std::thread([&] { TThread::Queue(nullptr, [&] { Ran = true; }); }).join();
    std::atomic<int> Woken{0};
    SetWakeMainThread([&] { ++Woken; });
    EXPECT_EQ(Woken, 1);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_TRUE(Ran);
    // With nothing queued, installing a wake wakes nothing.
    SetWakeMainThread([&] { ++Woken; });
    EXPECT_EQ(Woken, 1);
    SetWakeMainThread(nullptr);
}

TEST(Thread, EachThreadKnowsItsOwnIdAndAForkedChildItsNewOne) {
    const TThreadID Main = GetCurrentThreadId();
    EXPECT_EQ(Main, TThreadID(gettid()));
    EXPECT_EQ(GetCurrentThreadId(), Main); // asked again: the same
    TThreadID InWorker = 0, Kernel = 0;
    TWorker T(true, [&](TWorker&) {
        InWorker = GetCurrentThreadId();
        Kernel = TThreadID(gettid());
    });
    T.Start();
    T.WaitFor();
    EXPECT_EQ(InWorker, Kernel);
    EXPECT_NE(InWorker, Main);
    // The child of a fork is a thread of its own: its id is its process id, not the parent's
    // thread's.
    const pid_t Child = ForkAlone();
    if (Child == 0) _exit(GetCurrentThreadId() == TThreadID(getpid()) ? 0 : 1);
    ASSERT_GT(Child, 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(GetCurrentThreadId(), Main);
}

// A child forked beside a running thread may wait for ever on a lock that thread held: the test
// fails instead, naming the thread, and nothing is forked.
TEST(Thread, AForkBesideARunningThreadFailsNamingIt) {
    TEvent Named(true, false), Release(true, false);
    TWorker T(true, [&](TWorker&) {
        pthread_setname_np(pthread_self(), "lingering");
        Named.SetEvent();
        Release.WaitFor(INFINITE);
    });
    T.Start();
    ASSERT_EQ(Named.WaitFor(60000), wrSignaled);
    std::string Message;
    try {
        const pid_t Child = ForkAlone(std::chrono::milliseconds(200));
        if (Child == 0) _exit(0);
        waitpid(Child, nullptr, 0);
    } catch (const std::runtime_error& E) {
        Message = E.what();
    }
    Release.SetEvent();
    T.WaitFor();
    EXPECT_NE(Message.find("lingering ("), std::string::npos) << Message;
}

TEST(Event, SignalsResetsAndTimesOut) {
    struct Case {
        bool ManualReset, Initial;
        TWaitResult First, Second;
    };
    const Case Cases[] = {
        {true, true, wrSignaled, wrSignaled},
        {false, true, wrSignaled, wrTimeout},
        {true, false, wrTimeout, wrTimeout},
    };
    for (const Case& C : Cases) {
        TEvent E(C.ManualReset, C.Initial);
        EXPECT_EQ(E.WaitFor(0), C.First);
        EXPECT_EQ(E.WaitFor(5), C.Second);
    }
    TSimpleEvent E;
    E.SetEvent();
    E.ResetEvent();
    EXPECT_EQ(E.WaitFor(0), wrTimeout);
    EXPECT_EQ(GetEnumName(TypeInfo<TWaitResult>(), wrAbandoned), u"wrAbandoned");
}

TEST(Event, AnotherThreadReleasesAWaiter) {
    TEvent Go(false, false), Back(false, false);
    TWorker T(true, [&](TWorker&) {
        if (Go.WaitFor(INFINITE) == wrSignaled) Back.SetEvent();
    });
    T.Start();
    EXPECT_EQ(Back.WaitFor(20), wrTimeout);
    Go.SetEvent();
    EXPECT_EQ(Back.WaitFor(INFINITE), wrSignaled);
    T.WaitFor();
}

TEST(CriticalSection, IsRecursiveAndExcludesOthers) {
    TCriticalSection Section;
    Section.Enter();
    Section.Acquire(); // the same thread again
    bool OtherGotIn = true;
    TWorker Probe(true, [&](TWorker&) {
        OtherGotIn = Section.TryEnter();
        if (OtherGotIn) Section.Leave();
    });
    Probe.Start();
    Probe.WaitFor();
    EXPECT_FALSE(OtherGotIn);
    Section.Release();
    Section.Leave();
    TWorker Again(true, [&](TWorker&) {
        OtherGotIn = Section.TryEnter();
        if (OtherGotIn) Section.Leave();
    });
    Again.Start();
    Again.WaitFor();
    EXPECT_TRUE(OtherGotIn);
}

TEST(Clock, TicksAdvanceAndAgree) {
    const UInt64 Before = GetTickCount64();
    Sleep(20);
    const UInt64 After = GetTickCount64();
    EXPECT_GE(After - Before, 20u);
    const Cardinal Low = GetTickCount();
    EXPECT_LE(Cardinal(Low - Cardinal(After)), 1000u); // the same clock, cut to 32 bits
    EXPECT_EQ(GetCurrentThreadId(), MainThreadID());
}

TEST(ThreadPriority, LoweringAppliesAndARefusedRaiseKeepsTheThreadAsItWas) {
    std::atomic<pid_t> Tid{0};
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
        Tid = gettid();
        while (!Done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (Tid == 0)
        std::this_thread::yield();
    const auto Nice = [&] { return getpriority(PRIO_PROCESS, static_cast<id_t>(Tid.load())); };
    const int Base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const struct {
        TThreadPriority Priority;
        int Offset;
    } Lowering[] = {{tpLower, 5}, {tpLowest, 10}, {tpIdle, 19}};
    // The length of the thread's turn in nanoseconds as the kernel shows it (0 where it shows none).
    const auto Turn = [&] {
        std::ifstream Sched("/proc/self/task/" + std::to_string(Tid.load()) + "/sched");
        for (std::string Line; std::getline(Sched, Line);)
            if (Line.rfind("se.slice", 0) == 0) return std::stoull(Line.substr(Line.find(':') + 1));
        return 0ull;
    };
    const auto DefaultTurn = Turn();
    // Linux lets a thread choose the length of its turn from 6.12 on (and shows it where it shows turns).
    utsname System{};
    int Major = 0, Minor = 0;
    ASSERT_EQ(uname(&System), 0);
    std::sscanf(System.release, "%d.%d", &Major, &Minor);
    const bool Chooses = (Major > 6 || (Major == 6 && Minor >= 12)) && DefaultTurn != 0;
    for (const auto& C : Lowering) {
        EXPECT_TRUE(ApplyThreadPriority(static_cast<Cardinal>(Tid.load()), C.Priority));
        EXPECT_EQ(Nice(), std::min(Base + C.Offset, 19)) << int(C.Priority);
        EXPECT_EQ(Turn(), C.Priority == tpIdle && Chooses ? 100'000ull : DefaultTurn) << int(C.Priority);
    }
    // Back to normal is a raise: a user without the privilege is refused and the thread stays.
    const bool Raised = ApplyThreadPriority(static_cast<Cardinal>(Tid.load()), tpNormal);
    EXPECT_EQ(Nice(), Raised ? Base : std::min(Base + 19, 19));
    if (Raised) {
        EXPECT_EQ(Turn(), DefaultTurn);
    }
    EXPECT_FALSE(ApplyThreadPriority(0, tpLower));
    Done = true;
    Worker.join();
}
