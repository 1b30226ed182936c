// F9 on Blink: from the key press to the result shown in the error list, beside the builder's own
// command line (the batch file Morvane wrote) run straight from the shell. Both run in the same
// rounds, interleaved (each round runs both, which one goes first alternates), on the same sketch
// and build folder; each round's figures, their medians and the ratio are printed at the end.
// Where the rest of ours goes is told per round from the files' times: before the builder (key
// press to the batch file written, just before the builder starts) and after it (its logs' last
// write to the list shown, beside the same span of the shell's run: the builder's own ending). The builder
// runs only in a private network namespace:
//   tests/support/netless build/bench/bench_build [--benchmark_min_time=12x]
// MORVANE_BUILD_BENCH_ROUNDS sets the number of rounds (12 by default). Each round also tells
// Morvane's own CPU time from the key to the list (its threads', not the builder's), which the
// wait for the builder should not add to. Pinned to two cores as a user's small machine:
//   taskset -c 2,3 tests/support/netless build/bench/bench_build

#include "ide/Editor.h"
#include "ide/Main.h"
#include "ide/Options.h"

#include "platform/base/Files.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Questions.h"

#include "support/ArduinoBuilderHome.h"
#include "support/TestDriver.h"

#include "BenchTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <time.h>

namespace {

std::string Root;
std::vector<double> OursSeconds, ShellSeconds, BeforeSeconds, AfterSeconds, ShellAfterSeconds, OursCpuSeconds;

// CPU time of this process's own threads (the builder, a child, counts apart), in seconds.
double ProcessCpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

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
}

// The wall clock, as file times are kept.
double WallNow() {
    timespec T{};
    clock_gettime(CLOCK_REALTIME, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

double WrittenAt(const String& File) {
    struct stat S {};
    if (stat(StringToUtf8(File).c_str(), &S) != 0) return 0;
    return double(S.st_mtim.tv_sec) + double(S.st_mtim.tv_nsec) * 1e-9;
}

double Since(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The key press to the list shown: F9 goes to the editor as the message loop hands it over, and
// the clock stops once the list says "Compilation OK" and everything waiting (its painting among
// it) has been handled.
bool Ours(benchmark::State& State) {
    TWinControl* Editor = frmMain->ActiveEditorForm()->codeedt;
    const double Pressed = WallNow();
    const auto Start = std::chrono::steady_clock::now();
    const double Cpu0 = ProcessCpuSeconds();
    KeyMessages(Editor, VK_F9);
    ProcessMessages();
    OursSeconds.push_back(Since(Start));
    OursCpuSeconds.push_back(ProcessCpuSeconds() - Cpu0);
    const double Shown = WallNow();
    const double Ended = std::max(WrittenAt(frmMain->NormalLogName()), WrittenAt(frmMain->ErrorLogName()));
    BeforeSeconds.push_back(WrittenAt(frmMain->BatchFileName()) - Pressed);
    AfterSeconds.push_back(Shown - Ended);
    if (frmMain->ActiveErrorList()->Items()->Strings(0) == u"Compilation OK") return true;
    State.SkipWithError("not OK");
    return false;
}

bool Shell(benchmark::State& State) {
    const std::string Command = "/bin/sh '" + StringToUtf8(frmMain->BatchFileName()) + "'";
    const auto Start = std::chrono::steady_clock::now();
    const int Code = std::system(Command.c_str());
    ShellSeconds.push_back(Since(Start));
    ShellAfterSeconds.push_back(
        WallNow() - std::max(WrittenAt(frmMain->NormalLogName()), WrittenAt(frmMain->ErrorLogName())));
    if (Code == 0) return true;
    State.SkipWithError("builder failed");
    return false;
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

void BM_VerifyKeyToListAndShell(benchmark::State& State) {
    int Round = 0;
    for (auto _ : State) {
        const bool OursFirst = Round++ % 2 == 0;
        if (!(OursFirst ? Ours(State) && Shell(State) : Shell(State) && Ours(State))) break;
    }
}

int Rounds() {
    const char* Env = std::getenv("MORVANE_BUILD_BENCH_ROUNDS");
    const int N = Env ? std::atoi(Env) : 0;
    return N > 0 ? N : 12;
}

} // namespace

int main(int argc, char** argv) {
    if (!InPrivateNetwork()) {
        std::fprintf(stderr, "run it in a private network namespace: tests/support/netless %s\n", argv[0]);
        return 2;
    }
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
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_VerifyKeyToListAndShell", BM_VerifyKeyToListAndShell)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Rounds())
        ->UseRealTime();
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const size_t N = std::min(OursSeconds.size(), ShellSeconds.size());
    for (size_t I = 0; I < N; ++I)
        std::printf("round %2zu: key to list %.0f ms (before the builder %.0f ms, after it %.0f ms, "
                    "Morvane's own CPU "
                    "%.0f ms), the builder from the shell %.0f ms, ratio %.3f\n",
                    I + 1, OursSeconds[I] * 1e3, BeforeSeconds[I] * 1e3, AfterSeconds[I] * 1e3,
                    OursCpuSeconds[I] * 1e3, ShellSeconds[I] * 1e3, OursSeconds[I] / ShellSeconds[I]);
    if (N > 0) {
        double SumOurs = 0, SumShell = 0;
        std::vector<double> Ratios;
        for (size_t I = 0; I < N; ++I) {
            SumOurs += OursSeconds[I];
            SumShell += ShellSeconds[I];
            Ratios.push_back(OursSeconds[I] / ShellSeconds[I]);
        }
        std::printf(
            "verify, %zu rounds: key to list median %.0f ms, the builder from the shell median %.0f ms; "
            "ratio of the sums %.3f, median of the rounds' ratios %.3f (lowest %.3f, highest %.3f)\n",
            N, Median(OursSeconds) * 1e3, Median(ShellSeconds) * 1e3, SumOurs / SumShell, Median(Ratios),
            *std::min_element(Ratios.begin(), Ratios.end()), *std::max_element(Ratios.begin(), Ratios.end()));
        // The builder's own end (its runtime shutting down after its last log line) is in both.
        std::printf(
            "ours besides the builder, medians: %.0f ms before it, %.0f ms after its last log line; the "
            "shell's run after its last log line %.0f ms; Morvane's own CPU from the key to the list %.0f "
            "ms\n",
            Median(BeforeSeconds) * 1e3, Median(AfterSeconds) * 1e3, Median(ShellAfterSeconds) * 1e3,
            Median(OursCpuSeconds) * 1e3);
    }
    benchmark::Shutdown();
    delete frmOptions;
    delete frmMain;
    delete frmDM;
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
    return 0;
}
