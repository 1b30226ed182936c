#include "platform/base/Threads.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Termination.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <chrono>
#include <deque>
#include <memory>
#include <system_error>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<TThreadID>& MainId() {
    static std::atomic<TThreadID> Id{static_cast<TThreadID>(gettid())};
    return Id;
}

// Taken during static initialisation, which runs on the thread that loaded the program.
[[maybe_unused]] const bool MainIdTaken = (MainId(), true);

struct TSyncEntry {
    std::function<void()> Method;
    TThread* Thread = nullptr;
    bool Synchronous = false;
    bool Done = false; // synchronous calls: ran (guarded by the queue's lock)
    std::exception_ptr Error;
};

// One lock and one condition for the main-thread queue and for threads' start and end.
struct TSync {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::shared_ptr<TSyncEntry>> Queue;
    std::mutex WakeLock;
    std::function<void()> Wake;
};

TSync& Sync() {
    static TSync S;
    return S;
}

void WakeMainThread() {
    std::function<void()> Wake;
    {
        std::lock_guard<std::mutex> Guard(Sync().WakeLock);
        Wake = Sync().Wake;
    }
    if (Wake) Wake();
}

void Enqueue(const std::shared_ptr<TSyncEntry>& Entry) {
    {
        std::lock_guard<std::mutex> Guard(Sync().Lock);
        Sync().Queue.push_back(Entry);
    }
    Sync().Changed.notify_all();
    WakeMainThread();
}

// Calls queued by a thread that is going; their captures may point into it.
void RemoveQueuedEvents(TThread* AThread) {
    std::lock_guard<std::mutex> Guard(Sync().Lock);
    std::erase_if(Sync().Queue, [&](const auto& E) { return !E->Synchronous && E->Thread == AThread; });
}

bool OnMainThread() {
    return GetCurrentThreadId() == MainThreadID();
}

UInt64 MonotonicMs() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return UInt64(T.tv_sec) * 1000 + UInt64(T.tv_nsec) / 1000000;
}

thread_local const TThreadStartGate* GTopGate = nullptr;

// The calling thread's id, asked of the kernel once per thread: the event loop asks it every
// round, and a system call each time costs more than the round's other checks together.
thread_local TThreadID GOwnId = 0;
// A forked child is a new thread under the id the parent's thread had cached.
[[maybe_unused]] const bool ForkForgetsId = (pthread_atfork(nullptr, nullptr, [] { GOwnId = 0; }), true);

} // namespace

TThreadID GetCurrentThreadId() {
    if (GOwnId == 0) GOwnId = static_cast<TThreadID>(gettid());
    return GOwnId;
}
TThreadID MainThreadID() {
    return MainId();
}
void SetMainThreadID(TThreadID ID) {
    MainId() = ID;
}

namespace {

class TWorkThread : public TThread {
public:
    explicit TWorkThread(std::function<void()> Work) : TThread(true), FWork(std::move(Work)) {}

protected:
    void Execute() override { FWork(); }

private:
    std::function<void()> FWork;
};

} // namespace

std::unique_ptr<TThread> StartThread(std::function<void()> Work) {
    std::unique_ptr<TThread> Thread(new TWorkThread(std::move(Work)));
    Thread->Start();
    return Thread;
}

std::unique_ptr<TThread> StartThreadBeside(std::function<void()> Work) {
    cpu_set_t Allowed, Others;
    const int Here = sched_getcpu();
    const bool Move = Here >= 0 && sched_getaffinity(0, sizeof Allowed, &Allowed) == 0 &&
                      CPU_COUNT(&Allowed) > 1 && CPU_ISSET(Here, &Allowed);
    if (Move) {
        Others = Allowed;
        CPU_CLR(Here, &Others);
    }
    return StartThread([Work = std::move(Work), Move, Allowed, Others] {
        // Leaving the caller's core, then allowing every core again: a thread that runs is not
        // moved by a wider mask, and the threads it starts get the process's own.
        if (Move && sched_setaffinity(0, sizeof Others, &Others) == 0)
            sched_setaffinity(0, sizeof Allowed, &Allowed);
        Work();
    });
}

void ParallelFor(std::size_t Count, const std::function<void(std::size_t)>& Work) {
    std::atomic<std::size_t> Next{0};
    const auto Share = [&] {
        for (std::size_t I; (I = Next++) < Count;)
            Work(I);
    };
    // The cores this process may run on, not all the machine's: helpers beyond them only wait.
    cpu_set_t Allowed;
    const unsigned Cores = sched_getaffinity(0, sizeof Allowed, &Allowed) == 0
                               ? unsigned(CPU_COUNT(&Allowed))
                               : std::thread::hardware_concurrency();
    const std::size_t Helpers =
        std::min<std::size_t>({Cores > 1 ? Cores - 1 : 0, 3, Count > 0 ? Count - 1 : 0});
    std::vector<std::unique_ptr<TThread>> Threads;
    Threads.reserve(Helpers);
    // Without a thread to spare, the calling thread does it all.
    try {
        for (std::size_t I = 0; I < Helpers; ++I)
            Threads.push_back(StartThread(Share));
    } catch (const std::system_error&) {
    }
    Share();
    for (const std::unique_ptr<TThread>& T : Threads)
        T->WaitFor();
}

namespace {

// The calls of one thread's end: its thread-local objects are destroyed before the objects of
// static storage, also when the thread is the main one and the program ends.
struct TThreadExitCalls {
    std::vector<std::function<void()>> Calls;
    ~TThreadExitCalls() {
        while (!Calls.empty()) {
            const std::function<void()> Call = std::move(Calls.back());
            Calls.pop_back();
            Call();
        }
    }
};

} // namespace

void AtThreadExit(std::function<void()> Call) {
    thread_local TThreadExitCalls ExitCalls;
    ExitCalls.Calls.push_back(std::move(Call));
}

void Sleep(Cardinal Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
Cardinal GetTickCount() {
    return static_cast<Cardinal>(MonotonicMs());
}
UInt64 GetTickCount64() {
    return MonotonicMs();
}

void SetWakeMainThread(std::function<void()> Wake) {
    {
        std::lock_guard<std::mutex> Guard(Sync().WakeLock);
        Sync().Wake = std::move(Wake);
    }
    // Calls queued while there was nothing to wake (a request to end the program that came
    // before the toolkit's loop could be woken) would otherwise wait for a call queued after.
    bool Waiting;
    {
        std::lock_guard<std::mutex> Guard(Sync().Lock);
        Waiting = !Sync().Queue.empty();
    }
    if (Waiting) WakeMainThread();
}

bool CheckSynchronize(Cardinal Timeout) {
    const TThreadID Current = GetCurrentThreadId();
    if (Current != MainThreadID())
        throw EThread(u"CheckSynchronize called from thread " + IntToStr(Current) +
                      u", which is NOT the main thread");
    TSync& S = Sync();
    std::unique_lock<std::mutex> Guard(S.Lock);
    auto Arrived = [&] { return !S.Queue.empty(); };
    if (Timeout == INFINITE)
        S.Changed.wait(Guard, Arrived);
    else if (Timeout > 0)
        S.Changed.wait_for(Guard, std::chrono::milliseconds(Timeout), Arrived);
    // A look that finds nothing makes no batch (a queue allocates as it is made).
    if (S.Queue.empty()) return false;
    std::deque<std::shared_ptr<TSyncEntry>> Batch;
    Batch.swap(S.Queue);
    Guard.unlock();
    while (!Batch.empty()) {
        std::shared_ptr<TSyncEntry> E = std::move(Batch.front());
        Batch.pop_front();
        if (E->Synchronous) {
            try {
                E->Method();
            } catch (...) {
                E->Error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> Guard(S.Lock);
                E->Done = true;
            }
            S.Changed.notify_all();
        } else {
            // A call that raises leaves the rest of the batch queued for the next round.
            TScopeExit Requeue([&] {
                std::lock_guard<std::mutex> Guard(S.Lock);
                S.Queue.insert(S.Queue.begin(), Batch.begin(), Batch.end());
            });
            E->Method();
            Requeue.Release();
        }
    }
    return true;
}

// ---- Start gate ---------------------------------------------------------------------------------

TThreadStartGate::~TThreadStartGate() {
    if (!FMemory) return; // the allocation failed before the gate was opened
    GTopGate = FPrevious;
    if (TThread* Thread = FThread) {
        Thread->FGate = nullptr;
        try {
            Thread->Start();
        } catch (...) {
            // No thread could be made: the object reports it as a thread that ended at once.
            Thread->FFatalException = std::current_exception();
            Thread->FFinished = true;
        }
    }
}

// ---- TThread ----------------------------------------------------------------------------------

void* TThread::operator new(std::size_t Size, const TThreadStartGate& Gate) {
    void* Memory = ::operator new(Size);
    Gate.FMemory = Memory;
    Gate.FSize = Size;
    Gate.FPrevious = GTopGate;
    GTopGate = &Gate;
    return Memory;
}

void TThread::operator delete(void* Ptr, const TThreadStartGate&) {
    ::operator delete(Ptr);
}

void TThread::operator delete(void* Ptr) {
    ::operator delete(Ptr);
}

void TThread::operator delete(TThread* Ptr, std::destroying_delete_t) {
    if (!Ptr) return;
    Ptr->StopBeforeDestroy();
    void* Memory = dynamic_cast<void*>(Ptr);
    Ptr->~TThread();
    ::operator delete(Memory);
}

TThread::TThread(bool CreateSuspended) {
    if (CreateSuspended) return;
    const auto* Self = reinterpret_cast<const char*>(this);
    for (const TThreadStartGate* G = GTopGate; G; G = G->FPrevious) {
        const auto* Begin = static_cast<const char*>(G->FMemory);
        if (Self >= Begin && Self < Begin + G->FSize && !G->FThread) {
            G->FThread = this;
            FGate = G;
            return;
        }
    }
    throw EThread(u"A thread that starts at once must be created with new");
}

TThread::~TThread() {
    StopBeforeDestroy();
    if (FGate) FGate->FThread = nullptr; // a constructor threw: nothing to start
}

void TThread::StopBeforeDestroy() {
    const bool OwnThread = GetCurrentThreadId() == FThreadID;
    if (FStarted && !FFinished && !OwnThread) {
        Terminate();
        WaitUntilFinished();
    }
    {
        std::lock_guard<std::mutex> Guard(FJoinLock);
        if (FHandle.joinable()) {
            if (OwnThread)
                FHandle.detach();
            else
                FHandle.join();
        }
    }
    RemoveQueuedEvents(this);
}

void TThread::Start() {
    TSync& S = Sync();
    std::unique_lock<std::mutex> Guard(S.Lock);
    if (FStarted) throw EThread(u"Cannot call Start on a running or suspended thread");
    if (FGate) { // started by hand before the gate did it
        FGate->FThread = nullptr;
        FGate = nullptr;
    }
    FStarted = true;
    try {
        FHandle = std::thread([this] { Run(); });
    } catch (...) {
        // No thread: freeing the object must not wait for one to finish.
        FStarted = false;
        throw;
    }
    // The new thread waits for the lock until Start is done with the object, so that it cannot
    // finish (and free itself) before. Start does not wait for it to be scheduled: under load
    // that takes milliseconds, paid by every thread a program starts on its way to its first
    // window; ThreadID waits for it instead.
    FStartHandshakeDone = true;
    S.Changed.notify_all();
}

TThreadID TThread::ThreadID() const {
    if (const TThreadID Id = FThreadID) return Id;
    TSync& S = Sync();
    std::unique_lock<std::mutex> Guard(S.Lock);
    // Started, the new thread tells its identity as it begins.
    S.Changed.wait(Guard, [this] { return FThreadID != 0 || !FStarted; });
    return FThreadID;
}

void TThread::Run() {
    TSync& S = Sync();
    {
        std::unique_lock<std::mutex> Guard(S.Lock);
        FThreadID = GetCurrentThreadId();
        S.Changed.notify_all();
        S.Changed.wait(Guard, [this] { return FStartHandshakeDone; });
    }
    try {
        if (!Terminated()) Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    const bool FreeThread = FFreeOnTerminate;
    try {
        DoTerminate();
    } catch (...) {
        if (!FFatalException) FFatalException = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> Guard(S.Lock);
        FFinished = true;
    }
    S.Changed.notify_all();
    if (FreeThread) delete this;
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::WaitUntilFinished() {
    TSync& S = Sync();
    if (!OnMainThread()) {
        std::unique_lock<std::mutex> Guard(S.Lock);
        S.Changed.wait(Guard, [this] { return FFinished.load(); });
        return;
    }
    // The thread may be waiting for the main thread in Synchronize: keep serving the queue.
    for (;;) {
        {
            std::unique_lock<std::mutex> Guard(S.Lock);
            S.Changed.wait(Guard, [&] { return FFinished || !S.Queue.empty(); });
            if (FFinished) return;
        }
        CheckSynchronize();
    }
}

Cardinal TThread::WaitFor() {
    if (!FStarted) throw EThread(u"Cannot wait for a thread that was never started");
    if (GetCurrentThreadId() == FThreadID) throw EThread(u"A thread cannot wait for itself");
    if (FFreeOnTerminate) throw EThread(u"Cannot wait for a thread that frees itself");
    WaitUntilFinished();
    {
        std::lock_guard<std::mutex> Guard(FJoinLock);
        if (FHandle.joinable()) FHandle.join();
    }
    return static_cast<Cardinal>(FReturnValue);
}

void TThread::Synchronize(TThread* AThread, std::function<void()> Method) {
    if (OnMainThread()) {
        Method();
        return;
    }
    auto Entry = std::make_shared<TSyncEntry>();
    Entry->Method = std::move(Method);
    Entry->Thread = AThread;
    Entry->Synchronous = true;
    Enqueue(Entry);
    std::exception_ptr Error;
    {
        std::unique_lock<std::mutex> Guard(Sync().Lock);
        Sync().Changed.wait(Guard, [&] { return Entry->Done; });
        Error = std::move(Entry->Error); // this thread alone holds the exception from here on
    }
    if (Error) std::rethrow_exception(Error);
}

void TThread::Queue(TThread* AThread, std::function<void()> Method) {
    if (OnMainThread()) {
        Method();
        return;
    }
    auto Entry = std::make_shared<TSyncEntry>();
    Entry->Method = std::move(Method);
    Entry->Thread = AThread;
    Enqueue(Entry);
}

void TThread::NameThreadForDebugger(const String& Name) {
    AnsiString Bytes = StringToUtf8(Name);
    constexpr std::size_t Longest = 15; // the system's limit, without the terminating zero
    if (Bytes.size() > Longest) {
        std::size_t Cut = Longest;
        while (Cut > 0 && (static_cast<unsigned char>(Bytes[Cut]) & 0xC0) == 0x80) // not inside a character
            --Cut;
        Bytes.resize(Cut);
    }
    // A name is a help to whoever looks at the process: a refusal changes nothing else.
    pthread_setname_np(pthread_self(), Bytes.c_str());
}

// ---- TEvent -----------------------------------------------------------------------------------

TEvent::~TEvent() {
    std::unique_lock<std::mutex> Guard(FLock);
    FAbandoned = true;
    FCond.notify_all();
    FCond.wait(Guard, [this] { return FWaiters == 0; });
}

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FSignaled = true;
    }
    if (FManualReset)
        FCond.notify_all();
    else
        FCond.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> Guard(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
    std::unique_lock<std::mutex> Guard(FLock);
    ++FWaiters;
    auto Ready = [this] { return FSignaled || FAbandoned; };
    if (Timeout == INFINITE)
        FCond.wait(Guard, Ready);
    else
        FCond.wait_for(Guard, std::chrono::milliseconds(Timeout), Ready);
    TWaitResult Result = wrTimeout;
    if (FAbandoned) {
        Result = wrAbandoned;
    } else if (FSignaled) {
        Result = wrSignaled;
        if (!FManualReset) FSignaled = false;
    }
    if (--FWaiters == 0 && FAbandoned) FCond.notify_all();
    return Result;
}

// ---- Termination requests ---------------------------------------------------------------------

namespace {

int TerminationPipe[2] = {-1, -1};
std::mutex TerminationLock;
std::function<void()> TerminationHandler;

// All a signal handler may do: one byte into the pipe, read by the thread below.
void NoteTerminationRequest(int) {
    const int Saved = errno;
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(TerminationPipe[1], &Byte, 1);
    errno = Saved;
}

} // namespace

void OnTerminationRequest(std::function<void()> Handler) {
    std::lock_guard<std::mutex> Guard(TerminationLock);
    TerminationHandler = std::move(Handler);
    if (TerminationPipe[0] >= 0) return;
    if (pipe2(TerminationPipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    // The waiting thread lives as long as the process; it holds nothing that needs an end.
    static TThread* const Watcher = StartThread([] {
                                        for (char Byte;;) {
                                            const ssize_t Read = read(TerminationPipe[0], &Byte, 1);
                                            if (Read < 0 && errno == EINTR) continue;
                                            if (Read <= 0) return;
                                            std::function<void()> Handler;
                                            {
                                                std::lock_guard<std::mutex> Guard(TerminationLock);
                                                Handler = TerminationHandler;
                                            }
                                            if (Handler) TThread::Queue(nullptr, Handler);
                                        }
                                    }).release();
    (void)Watcher;
    struct sigaction Action {};
    Action.sa_handler = NoteTerminationRequest;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (const int Signal : {SIGTERM, SIGHUP})
        sigaction(Signal, &Action, nullptr);
}
