// F9 on Blink: from the key press to the result shown in the error list, beside the builder alone:
// the batch file Morvane wrote, run by /bin/sh as a user would run it from a shell. Both sides start
// the shell the same way (a child process of this program, with the same environment, the same
// cores and the same build folder, warmed by one build before the first round) and run in the same
// rounds, interleaved: each round runs both, and which one goes first alternates. Each round checks
// that both sides did the same work (the files the builder compiled and the ones it reused).
//
// Ours is split where the builder starts and ends: before it (the key to the child started), the
// wait (the child started to the child ended) and after it (to the list shown). A thread of the
// benchmark watches for the child and for its end, sleeping meanwhile; it is not counted as
// Morvane's. Per round Morvane's own CPU (user and system, all its threads) is printed from the
// key to the list and for the wait alone, with the wake-ups of its GUI thread during the wait (the
// times it went to sleep there, the builder's end included) and of its other threads: an idle
// wait is one wake-up and no CPU. The end prints medians with their quartiles (for the ratio also
// the interval that holds its median with 95% confidence: more rounds narrow it), and what
// Morvane painted from the key to the list (paint events and pixels, through the toolkit's paint
// path).
//
// The builder runs only in a private network namespace. The benchmark pins itself to two cores
// of those it may use (the last two; taskset chooses which):
//   taskset -c 2,3 tests/support/netless build/bench/bench_build
// MORVANE_BUILD_BENCH_ROUNDS sets the number of rounds (16 by default).

#include "ide/Editor.h"
#include "ide/Main.h"
#include "ide/Options.h"

#include "platform/base/Files.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Questions.h"
#include "platform/os/ChildProcess.h"

#include "support/ArduinoBuilderHome.h"
#include "support/TestDriver.h"

#include "BenchPaintCount.h"
#include "BenchTimes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

std::string Root;
pid_t GuiThread = 0;

double Seconds(clockid_t Clock) {
    timespec T{};
    clock_gettime(Clock, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

double Now() {
    return Seconds(CLOCK_MONOTONIC);
}

std::string ReadSmall(const std::string& Path) {
    char Buffer[4096];
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return {};
    const ssize_t N = read(Fd, Buffer, sizeof Buffer - 1);
    close(Fd);
    return N > 0 ? std::string(Buffer, size_t(N)) : std::string();
}

// The times a thread went to sleep by itself: each is a wake-up later.
long VoluntarySwitches(pid_t Thread) {
    const std::string Status = ReadSmall("/proc/self/task/" + std::to_string(Thread) + "/status");
    const size_t At = Status.find("voluntary_ctxt_switches:");
    return At == std::string::npos ? 0 : std::atol(Status.c_str() + At + 24);
}

// What Morvane's threads have done so far: their CPU (user and system, the threads of the
// benchmark's own watcher left out) and their sleeps, the GUI thread's apart.
struct TMorvaneStats {
    double Cpu = 0;
    long GuiSleeps = 0, OtherSleeps = 0;
    TMorvaneStats operator-(const TMorvaneStats& O) const {
        return {Cpu - O.Cpu, GuiSleeps - O.GuiSleeps, OtherSleeps - O.OtherSleeps};
    }
};

// Left out: the thread Skip (the watcher, which reads its own CPU apart).
TMorvaneStats ReadStats(pid_t Skip, double SkipCpu) {
    TMorvaneStats S;
    S.Cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - SkipCpu;
    if (DIR* Tasks = opendir("/proc/self/task")) {
        while (dirent* E = readdir(Tasks)) {
            const pid_t Tid = std::atoi(E->d_name);
            if (Tid <= 0 || Tid == Skip) continue;
            (Tid == GuiThread ? S.GuiSleeps : S.OtherSleeps) += VoluntarySwitches(Tid);
        }
        closedir(Tasks);
    }
    return S;
}

// Watches one round of ours from another thread: sees the builder's shell start (a child of the
// GUI thread), then sleeps on the child's end, and takes Morvane's figures at both moments.
class TWaitWatch {
public:
    TWaitWatch() : FThread([this] { Run(); }) {
        // It wakes ahead of everything else on the cores, so that the moments it takes are the
        // child's own (a real-time priority needs root; without one it runs as any thread).
        sched_param Priority{};
        Priority.sched_priority = 1;
        pthread_setschedparam(FThread.native_handle(), SCHED_FIFO, &Priority);
    }
    ~TWaitWatch() { Finish(); }
    // Waits for the watcher to take the child's end (the child has ended: it is read at once),
    // or stops it when it saw no child.
    void Finish() {
        if (!FThread.joinable()) return;
        if (!FSawChild) FStop = true;
        FThread.join();
    }
    double Started = 0, Ended = 0;
    TMorvaneStats AtStart, AtEnd;
    std::atomic<pid_t> Id{0};
    // The watcher's own CPU so far, to be taken off the process's figures.
    double Cpu() {
        clockid_t Clock;
        return pthread_getcpuclockid(FThread.native_handle(), &Clock) == 0 ? Seconds(Clock) : 0;
    }
    bool Saw() const { return Ended > 0; }

private:
    std::atomic<bool> FStop{false}, FSawChild{false};
    std::thread FThread;

    void Run() {
        Id = pid_t(syscall(SYS_gettid));
        Watch(Id);
    }

    void Watch(pid_t Self) {
        const std::string Children = "/proc/self/task/" + std::to_string(GuiThread) + "/children";
        int Child = 0;
        while (!FStop && Child == 0) {
            Child = std::atoi(ReadSmall(Children).c_str());
            if (Child == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (Child == 0) return;
        FSawChild = true;
        const int Fd = int(syscall(SYS_pidfd_open, Child, 0));
        Started = Now();
        AtStart = ReadStats(Self, Seconds(CLOCK_THREAD_CPUTIME_ID));
        if (Fd < 0) return;
        pollfd P{Fd, POLLIN, 0};
        while (!FStop && poll(&P, 1, 100) == 0) {
        }
        close(Fd);
        if (FStop) return;
        Ended = Now();
        AtEnd = ReadStats(Self, Seconds(CLOCK_THREAD_CPUTIME_ID));
    }
};

// The work a run of the builder did, from its log: the files it compiled and those it reused.
struct TWork {
    int Compiled = 0, Reused = 0;
    bool operator==(const TWork&) const = default;
};

TWork WorkOfLastRun() {
    TWork W;
    std::ifstream Log(StringToUtf8(frmMain->NormalLogName()));
    for (std::string L; std::getline(Log, L);) {
        if (L.starts_with("Using previously compiled file")) ++W.Reused;
        if (L.starts_with("\"") && L.find(" -c ") != std::string::npos && L.find(" -E ") == std::string::npos)
            ++W.Compiled;
    }
    return W;
}

struct TOursRound {
    double Total = 0, Before = 0, Wait = 0, After = 0;
    TMorvaneStats All, During;
    long long PaintEvents = 0, Painted = 0; // key to list
    TWork Work;
};
struct TAloneRound {
    double Total = 0;
    TWork Work;
};
std::vector<TOursRound> OursRounds;
std::vector<TAloneRound> AloneRounds;

void SetUpMorvane() {
    char Pattern[] = "/tmp/morvane-build-bench-XXXXXX";
    Root = mkdtemp(Pattern);
    std::filesystem::create_directories(Root + "/home");
    std::filesystem::create_directories(Root + "/bin/Temp");
    setenv("HOME", (Root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root + "/home/.config").c_str(), 1);
    SetProgramFileOverride(Utf8ToString(Root + "/bin/Morvane"));
    // The editor tabs read the templates beside the program.
    std::FILE* Templates = std::fopen((Root + "/bin/Morvane.templates").c_str(), "w");
    std::fclose(Templates);
    MakeBuilderHome(Root + "/sketchbook");
    std::filesystem::create_directories(Root + "/sketchbook/Blink");
    std::filesystem::copy_file(ArduinoFolder + "/examples/01.Basics/Blink/Blink.ino",
                               Root + "/sketchbook/Blink/Blink.ino");
    std::FILE* Config = std::fopen((Root + "/sketchbook/Blink/Morvane.prj").c_str(), "w");
    std::fputs("ArduinoType=uno\r\nComPort=7\r\n", Config);
    std::fclose(Config);
    frmDM = new TfrmDM(nullptr);
    frmMain = new TfrmMain(nullptr);
    frmOptions = new TfrmOptions(nullptr);
    frmOptions->edPathToArduino->SetText(Utf8ToString(ArduinoFolder));
    frmOptions->edPathToProjects->SetText(Utf8ToString(Root + "/sketchbook"));
    frmMain->Show();
    frmMain->OpenFileInTab(Utf8ToString(Root + "/sketchbook/Blink/Blink.ino"), ntFileSrc, tkSketches, false);
    // The first build compiles the core; the timed ones find it in the build folder.
    frmMain->ArduinoVerify();
    ProcessMessages();
}

// The key press to the list shown: F9 goes to the editor as the message loop hands it over, and
// the clock stops once the list says "Compilation OK" and everything waiting (its painting among
// it) has been handled.
bool Ours(benchmark::State& State) {
    TWinControl* Editor = frmMain->ActiveEditorForm()->codeedt;
    TOursRound R;
    {
        TWaitWatch Watch;
        while (Watch.Id == 0)
            std::this_thread::yield();
        const TMorvaneStats Pressed = ReadStats(Watch.Id, Watch.Cpu());
        const long long Events0 = TPaintCounter::Events(), Pixels0 = TPaintCounter::Pixels();
        const double Start = Now();
        KeyMessages(Editor, VK_F9);
        ProcessMessages();
        const double Shown = Now();
        R.PaintEvents = TPaintCounter::Events() - Events0;
        R.Painted = TPaintCounter::Pixels() - Pixels0;
        R.All = ReadStats(Watch.Id, Watch.Cpu()) - Pressed;
        R.Total = Shown - Start;
        Watch.Finish();
        if (Watch.Saw()) {
            R.Before = Watch.Started - Start;
            R.Wait = Watch.Ended - Watch.Started;
            R.After = Shown - Watch.Ended;
            R.During = Watch.AtEnd - Watch.AtStart;
        }
    }
    R.Work = WorkOfLastRun();
    OursRounds.push_back(R);
    if (frmMain->ActiveErrorList()->Items()->Strings(0) == u"Compilation OK") return true;
    State.SkipWithError("not OK");
    return false;
}

// The builder alone: the same batch file, run by /bin/sh as Morvane starts it, waited for without
// anything else going on.
bool Alone(benchmark::State& State) {
    TChildProcess Shell;
    const double Start = Now();
    if (!Shell.Start({u"/bin/sh", frmMain->BatchFileName()})) {
        State.SkipWithError("the shell did not start");
        return false;
    }
    Shell.WaitFor(-1);
    AloneRounds.push_back({Now() - Start, WorkOfLastRun()});
    if (Shell.ExitCode() == 0) return true;
    State.SkipWithError("builder failed");
    return false;
}

void BM_VerifyKeyToListAndBuilderAlone(benchmark::State& State) {
    int Round = 0;
    for (auto _ : State) {
        const bool OursFirst = Round++ % 2 == 0;
        if (!(OursFirst ? Ours(State) && Alone(State) : Alone(State) && Ours(State))) break;
    }
}

int Rounds() {
    const char* Env = std::getenv("MORVANE_BUILD_BENCH_ROUNDS");
    const int N = Env ? std::atoi(Env) : 0;
    return N > 0 ? N : 16;
}

// The two last cores of those this process may use; false when it may use fewer than two.
bool PinToTwoCores(int& First, int& Second) {
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof Set, &Set) != 0) return false;
    std::vector<int> Cores;
    for (int C = 0; C < CPU_SETSIZE; ++C)
        if (CPU_ISSET(C, &Set)) Cores.push_back(C);
    if (Cores.size() < 2) return false;
    First = Cores[Cores.size() - 2];
    Second = Cores.back();
    CPU_ZERO(&Set);
    CPU_SET(First, &Set);
    CPU_SET(Second, &Set);
    return sched_setaffinity(0, sizeof Set, &Set) == 0;
}

struct TQuartiles {
    double Low = 0, Median = 0, High = 0;
    // The median's own spread: the order statistics that hold the true median with at least 95%
    // chance, whatever the distribution of the rounds (with fewer than six rounds not even the
    // lowest and the highest reach that: then they are given).
    double MedianFrom = 0, MedianTo = 0;
};

template <class F> TQuartiles QuartilesOf(size_t N, F Value) {
    std::vector<double> V;
    for (size_t I = 0; I < N; ++I)
        V.push_back(Value(I));
    std::sort(V.begin(), V.end());
    if (V.empty()) return {};
    const auto At = [&](double P) {
        const double X = P * double(V.size() - 1);
        const size_t I = size_t(X);
        return I + 1 < V.size() ? V[I] + (V[I + 1] - V[I]) * (X - double(I)) : V[I];
    };
    // The largest K with P(Binomial(n, 1/2) < K) <= 2.5%: then the K-th lowest and the K-th highest
    // round bound the median.
    const size_t Count = V.size();
    double Term = std::pow(0.5, double(Count)), AtMost = Term; // P(X = J), P(X <= J)
    size_t K = 1;
    for (size_t J = 1; J <= Count / 2; ++J) {
        Term = Term * double(Count - J + 1) / double(J);
        AtMost += Term;
        if (AtMost > 0.025) break;
        K = J + 1;
    }
    K = std::min(K, (Count + 1) / 2);
    return {At(0.25), At(0.5), At(0.75), V[K - 1], V[Count - K]};
}

void PrintQuartiles(const char* What, const TQuartiles& Q, double Scale, const char* Unit, int Digits,
                    bool Spread = false) {
    std::printf("  %-52s median %.*f%s (quartiles %.*f-%.*f", What, Digits, Q.Median * Scale, Unit, Digits,
                Q.Low * Scale, Digits, Q.High * Scale);
    if (Spread)
        std::printf("; the median lies in %.*f-%.*f with 95%% confidence", Digits, Q.MedianFrom * Scale,
                    Digits, Q.MedianTo * Scale);
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!InPrivateNetwork()) {
        std::fprintf(stderr, "run it in a private network namespace: tests/support/netless %s\n", argv[0]);
        return 2;
    }
    int First = -1, Second = -1;
    if (!PinToTwoCores(First, Second)) {
        std::fprintf(stderr, "two cores are needed\n");
        return 2;
    }
    GuiThread = pid_t(syscall(SYS_gettid));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    RegisterPlatformGuiClasses();
    // Nobody is there to answer a question: one ends the run.
    TQuestionScript Script;
    Script.SetHandler([](const TQuestion& Q, TAnswer&) {
        std::fprintf(stderr, "unexpected question: %s\n", StringToUtf8(Q.Text).c_str());
        std::exit(3);
    });
    SetUpMorvane();
    TPaintCounter Counter;
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_VerifyKeyToListAndBuilderAlone", BM_VerifyKeyToListAndBuilderAlone)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Rounds())
        ->UseRealTime();
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const size_t N = std::min(OursRounds.size(), AloneRounds.size());
    int Unequal = 0;
    for (size_t I = 0; I < N; ++I) {
        const TOursRound& O = OursRounds[I];
        const TAloneRound& A = AloneRounds[I];
        const bool Same = O.Work == A.Work;
        Unequal += !Same;
        std::printf(
            "round %2zu (%s first): key to list %.0f ms (before the builder %.1f, its wait %.0f, after it "
            "%.1f), Morvane's CPU %.1f ms (in the wait %.2f ms), GUI thread wake-ups in the wait %ld "
            "(other threads %ld); the builder alone %.0f ms; ratio %.3f%s\n",
            I + 1, I % 2 == 0 ? "ours" : "alone", O.Total * 1e3, O.Before * 1e3, O.Wait * 1e3, O.After * 1e3,
            O.All.Cpu * 1e3, O.During.Cpu * 1e3, O.During.GuiSleeps, O.During.OtherSleeps, A.Total * 1e3,
            O.Total / A.Total, Same ? "" : "; the builder's work differed");
    }
    if (N > 0) {
        const TWork& W = AloneRounds[0].Work;
        std::printf(
            "\nverify, %zu rounds interleaved on cores %d and %d; the builder compiled %d files and reused "
            "%d in each run%s:\n",
            N, First, Second, W.Compiled, W.Reused,
            Unequal ? " (its work differed between the sides in some rounds: see above)" : "");
        PrintQuartiles("ours / the builder alone, per round:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].Total / AloneRounds[I].Total; }), 1,
                       "", 3, true);
        PrintQuartiles("key to list:", QuartilesOf(N, [](size_t I) { return OursRounds[I].Total; }), 1e3,
                       " ms", 0);
        PrintQuartiles("the builder alone:", QuartilesOf(N, [](size_t I) { return AloneRounds[I].Total; }),
                       1e3, " ms", 0);
        PrintQuartiles("ours: before the builder:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].Before; }), 1e3, " ms", 1);
        PrintQuartiles("ours: the wait for the builder:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].Wait; }), 1e3, " ms", 0);
        PrintQuartiles("ours: after the builder:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].After; }), 1e3, " ms", 1);
        PrintQuartiles("Morvane's CPU, key to list:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].All.Cpu; }), 1e3, " ms", 1);
        PrintQuartiles("Morvane's CPU in the wait:",
                       QuartilesOf(N, [](size_t I) { return OursRounds[I].During.Cpu; }), 1e3, " ms", 2);
        PrintQuartiles("GUI thread wake-ups in the wait:",
                       QuartilesOf(N, [](size_t I) { return double(OursRounds[I].During.GuiSleeps); }), 1, "",
                       0);
        PrintQuartiles("other threads' wake-ups in the wait:",
                       QuartilesOf(N, [](size_t I) { return double(OursRounds[I].During.OtherSleeps); }), 1,
                       "", 0);
        PrintQuartiles("paint events, key to list:",
                       QuartilesOf(N, [](size_t I) { return double(OursRounds[I].PaintEvents); }), 1, "", 0);
        PrintQuartiles("pixels painted, key to list:",
                       QuartilesOf(N, [](size_t I) { return double(OursRounds[I].Painted); }), 1e-3, " kpx",
                       0);
        PrintQuartiles("GUI thread wake-ups, key to list:",
                       QuartilesOf(N, [](size_t I) { return double(OursRounds[I].All.GuiSleeps); }), 1, "",
                       0);
    }
    benchmark::Shutdown();
    delete frmOptions;
    delete frmMain;
    delete frmDM;
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
    return 0;
}
