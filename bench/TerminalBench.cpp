// The terminal window fed with channel-command traffic through a pseudo-terminal pair: lines of
// text with three value commands each ("t=17 [*A17][*B34][*C51]" CR LF), with command
// interpretation on, "New line on LF" on, the log on and the graph page shown; and, in the same
// run, the serial port component alone taking the same traffic at full speed. The GUI thread runs
// the program's own message loop (the turns TApplication::Run takes). Reports the received bytes
// per second, lines shown, lines and commands lost, the longest turn of the message loop (by the
// clock up to where it began to wait, and by the GUI thread's own CPU time, which a loaded
// machine does not lengthen), the longest gap between two ticks of a 16 ms timer (what the user
// feels as a stall), the most memory the process took and how much it grew after its first
// seconds. For the window it also reports the GUI thread's CPU time per megabyte received and as
// a share of one core.
//   BM_TerminalChannelTraffic: a flood (blocks of 64 lines as fast as the line takes them).
//   BM_TerminalBoardRate: what a board sends at 115200 baud (11,520 bytes a second), arriving in
//   the blocks of a few bytes that a USB serial bridge hands over each millisecond.
// BM_TerminalEndlessLine feeds the window 4 MB that never break a line (command interpretation
// on) and reports the CPU time and memory of each megabyte.
//
// The peer of the window's figures is the same benchmark built from an earlier tree: named by
// MORVANE_TERM_BENCH_PEER, it runs as a child process between our rounds (ours and the peer
// alternating, MORVANE_TERM_BENCH_ROUNDS rounds each, 3 by default), and the ratios are printed
// at the end.
//
//   build/bench/bench_terminal                        (30 seconds each)
//   MORVANE_TERM_BENCH_SECONDS=5 build/bench/bench_terminal
//   MORVANE_TERM_BENCH_PNG=/tmp/term ...              (also saves the window's three pages as they
//                                                      look at the end: /tmp/term-Terminal.png ...)
//   MORVANE_TERM_BENCH_PACE=11520 ...                  (the board rate's bytes per second)
//   MORVANE_TERM_BENCH_BLOCK=12 ...                    (the board rate's bytes per block)
//   MORVANE_TERM_BENCH_PEER=/tmp/bench_terminal.old MORVANE_TERM_BENCH_SECONDS=10 ...
//                                                     (the window beside an earlier build's)

#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"
#include "serial/TermQz.h"
#include "support/PtyPair.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

// The program's own message loop, one turn at a time as TApplication::Run turns it, with the
// longest turn kept while measuring: by the clock up to where the turn found nothing to do and
// began to wait, and by the thread's CPU time (waiting takes none).
struct TLoopTurns {
    bool Measuring = false;
    double LongestMs = 0, LongestCpuMs = 0;
    TClock::time_point LongestAt; // when the longest turn by the clock began
    bool Idled = false;
    TClock::time_point IdleAt;
    TLoopTurns() {
        Application->OnIdle = [this](TObject*, bool&) {
            Idled = true;
            IdleAt = TClock::now();
        };
    }
    ~TLoopTurns() { Application->OnIdle = nullptr; }
    void Turn() {
        Idled = false;
        const auto T0 = TClock::now();
        const double C0 = ThreadCpuMs();
        Application->HandleMessage();
        if (!Measuring) return;
        LongestCpuMs = std::max(LongestCpuMs, ThreadCpuMs() - C0);
        const double Ms =
            std::chrono::duration<double, std::milli>((Idled ? IdleAt : TClock::now()) - T0).count();
        if (Ms > LongestMs) {
            LongestMs = Ms;
            LongestAt = T0;
        }
    }
};

TLoopTurns* GLoop = nullptr;

// One turn of the loop; a timer of the caller's wakes a turn that waits.
void Pump() {
    GLoop->Turn();
}

std::string LineOf(UInt64 K) {
    const std::string N = std::to_string(K);
    return "t=" + N + " [*A" + std::to_string(K % 1024) + "][*B" + std::to_string((K * 7) % 1024) + "][*C" +
           std::to_string((K * 13) % 4096) + "]\r\n";
}

int Seconds() {
    const char* S = std::getenv("MORVANE_TERM_BENCH_SECONDS");
    return S && std::atoi(S) > 0 ? std::atoi(S) : 30;
}

int Rounds() {
    const char* S = std::getenv("MORVANE_TERM_BENCH_ROUNDS");
    return S && std::atoi(S) > 0 ? std::atoi(S) : 3;
}

// Growth is counted from here: the receive pane and the log fill up first.
constexpr int WarmSeconds = 5;

// A timer as the user's eye: the longest gap between its ticks while measuring.
struct TTickWatch {
    TTimer Tick{nullptr};
    TClock::time_point Last = TClock::now();
    double LongestGapMs = 0;
    bool Measuring = false;
    TTickWatch() {
        Tick.SetInterval(16);
        Tick.OnTimer = [this](TObject*) {
            const auto Now = TClock::now();
            if (Measuring)
                LongestGapMs =
                    std::max(LongestGapMs, std::chrono::duration<double, std::milli>(Now - Last).count());
            Last = Now;
        };
        Tick.SetEnabled(true);
    }
    void Start() {
        Last = TClock::now();
        Measuring = true;
    }
};

// What a flood sent, and the process's memory while it ran.
struct TFlood {
    TClock::time_point Start;
    UInt64 LinesSent = 0, BytesSent = 0;
    long RssWarm = -1, RssMax = 0;
};

// What a board sends at 115200 baud, and the block a USB serial bridge hands over each
// millisecond at that rate.
constexpr double BoardRate = 11520;
std::size_t BoardBlock() {
    const char* S = std::getenv("MORVANE_TERM_BENCH_BLOCK");
    return S && std::atoi(S) > 0 ? std::size_t(std::atoi(S)) : 12;
}

// Sends lines from a thread of its own for Seconds(), in blocks of 64 lines as fast as the line
// takes them, or paced at Pace bytes a second in blocks of BoardBlock bytes, while the GUI thread
// turns the message loop; then waits for the sender to stop at the end of a line. The process's
// memory is sampled by a thread of its own, so that the GUI thread's figures are the program's.
TFlood Flood(TPtyPair& Pair, TTickWatch& Watch, double Pace) {
    std::atomic<bool> Stop{false}, WriterDone{false};
    std::atomic<UInt64> LinesSent{0}, BytesSent{0};
    std::thread Writer([&] {
        std::string Pending;
        UInt64 K = 0;
        const auto WriterStart = TClock::now();
        for (;;) {
            if (Pending.empty()) {
                if (Stop) break;
                for (int I = 0; I < (Pace > 0 ? 1 : 64); ++I)
                    Pending += LineOf(K++);
            }
            const std::size_t N = Pace > 0 ? std::min(BoardBlock(), Pending.size()) : Pending.size();
            if (Pace > 0)
                std::this_thread::sleep_until(WriterStart +
                                              std::chrono::duration<double>(double(BytesSent + N) / Pace));
            Pair.Send(Pending.substr(0, N));
            Pending.erase(0, N);
            BytesSent += N;
            if (Pending.empty()) LinesSent = K;
        }
        WriterDone = true;
    });
    TFlood F;
    F.Start = TClock::now();
    const auto End = F.Start + std::chrono::seconds(Seconds());
    const auto Warm = F.Start + std::chrono::seconds(WarmSeconds);
    std::atomic<long> RssWarm{-1}, RssMax{0};
    std::atomic<bool> SamplerStop{false};
    std::thread Sampler([&] {
        while (!SamplerStop) {
            const long Now = ResidentKiB();
            RssMax = std::max(RssMax.load(), Now);
            if (RssWarm < 0 && TClock::now() >= Warm) RssWarm = Now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Watch.Start();
    GLoop->Measuring = true;
    while (TClock::now() < End)
        Pump();
    Watch.Measuring = false;
    Stop = true;
    while (!WriterDone)
        Pump();
    GLoop->Measuring = false;
    Writer.join();
    SamplerStop = true;
    Sampler.join();
    F.LinesSent = LinesSent;
    F.BytesSent = BytesSent;
    F.RssWarm = RssWarm;
    F.RssMax = RssMax;
    return F;
}

// The serial port component alone: the same lines, read in its receive events and checked.
void BM_SerialComponentAlone(benchmark::State& State) {
    const std::string Folder = std::filesystem::temp_directory_path() / "morvane-terminal-bench";
    std::filesystem::remove_all(Folder);
    for (auto _ : State) {
        TPtyPair Pair(Folder, 1, 0);
        TLoopTurns Loop;
        GLoop = &Loop;
        auto Port = std::make_unique<TSerComPort>(nullptr);
        Port->SetComNumber(1);
        std::string Got, Expected;
        UInt64 Checked = 0, Lost = 0, NextLine = 0;
        double LongestEventMs = 0;
        Port->OnDataRecived = [&](TObject*, int) {
            const auto T0 = TClock::now();
            Got += Port->ReadString();
            // Whole lines are compared with what was sent and dropped: nothing is kept. The
            // block's lines go at once, not one by one from its front.
            std::size_t From = 0, End;
            while ((End = Got.find('\n', From)) != std::string::npos) {
                if (Got.compare(From, End + 1 - From, LineOf(NextLine)) != 0) ++Lost;
                ++NextLine;
                ++Checked;
                From = End + 1;
            }
            Got.erase(0, From);
            LongestEventMs = std::max(LongestEventMs,
                                      std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
        };
        TTickWatch Watch;
        Port->Open();
        const TFlood F = Flood(Pair, Watch, 0);
        const UInt64 LinesSent = F.LinesSent;
        const auto Drain = TClock::now() + std::chrono::seconds(10);
        while (Checked < LinesSent && TClock::now() < Drain)
            Pump();
        const double Elapsed = std::chrono::duration<double>(TClock::now() - F.Start).count();
        Port->Close();
        State.counters["bytes_per_s"] = double(F.BytesSent) / Elapsed;
        State.counters["lines"] = double(LinesSent);
        State.counters["lines_lost"] = double(Lost + (LinesSent - Checked));
        State.counters["longest_event_ms"] = LongestEventMs;
        State.counters["longest_tick_gap_ms"] = Watch.LongestGapMs;
        State.counters["longest_turn_ms"] = GLoop->LongestMs;
        State.counters["longest_turn_cpu_ms"] = GLoop->LongestCpuMs;
        State.counters["rss_peak_KiB"] = double(F.RssMax);
        State.counters["rss_growth_after_warm_KiB"] = double(F.RssMax - std::max(F.RssWarm, 0L));
    }
    std::filesystem::remove_all(Folder);
}

// One round of the window under the flood; what it measured.
struct TTermRound {
    double MB = 0, GuiCpuMs = 0, LongestEventMs = 0, LongestEventCpuMs = 0, LongestTickGapMs = 0, Elapsed = 0;
    double LongestTurnMs = 0, LongestTurnCpuMs = 0, LongestTurnAt = 0;
    UInt64 Lines = 0, Lost = 0, Events = 0;
    bool BoxesRight = false;
    int LogLines = 0, PaneLines = 0;
    long RssMax = 0, RssGrowth = 0; // growth after the warm-up
    double PaneKiB = 0;
};

TTermRound TerminalRound(const std::string& Folder, double Pace) {
    TTermRound R;
    TPtyPair Pair(Folder, 1, 0);
    TLoopTurns Loop;
    GLoop = &Loop;
    auto Term = std::make_unique<TfrmTerm>(nullptr);
    // At its designed size, as a user first sees it.
    Term->SetTermCaption(u"Term bench [0]");
    Term->SetTermParams(1, 115200);
    Term->actInterpretChannelCommands->Execute();
    Term->actNewLineOnLF->SetChecked(true);
    Term->chkLogChannels->SetChecked(true);
    Term->Show();
    Term->pgc1->SetActivePage(Term->tsGraph);
    // Time in each receive event, around the window's own handler: by the clock, and the
    // thread's own CPU time, which a loaded machine does not lengthen.
    auto Handler = Term->ComPort->OnDataRecived;
    Term->ComPort->OnDataRecived = [&](TObject* Sender, int Count) {
        const auto T0 = TClock::now();
        const double C0 = ThreadCpuMs();
        Handler(Sender, Count);
        R.LongestEventCpuMs = std::max(R.LongestEventCpuMs, ThreadCpuMs() - C0);
        R.LongestEventMs =
            std::max(R.LongestEventMs, std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
        ++R.Events;
    };
    TTickWatch Watch;
    Term->OpenTermPort();
    const double Cpu0 = ThreadCpuMs();
    const TFlood F = Flood(Pair, Watch, Pace);
    // What is on its way arrives: the pane's last line is then the last one sent.
    const UInt64 N = F.LinesSent;
    TStrings* Lines = Term->Memo2->Lines();
    const String LastLine = Utf8ToString("t=" + std::to_string(N - 1) + " ");
    const UInt64 Last = N - 1;
    auto BoxesShowLast = [&] {
        return Term->txt[0]->Caption() == IntToStr(int(Last % 1024)) &&
               Term->txt[1]->Caption() == IntToStr(int((Last * 7) % 1024)) &&
               Term->txt[2]->Caption() == IntToStr(int((Last * 13) % 4096));
    };
    const auto Drain = TClock::now() + std::chrono::seconds(10);
    while ((Lines->Count() == 0 || Lines->Strings(Lines->Count() - 1) != LastLine || !BoxesShowLast()) &&
           TClock::now() < Drain)
        Pump();
    R.GuiCpuMs = ThreadCpuMs() - Cpu0;
    R.Elapsed = std::chrono::duration<double>(TClock::now() - F.Start).count();
    R.MB = double(F.BytesSent) / 1e6;
    // The pane keeps the newest lines: each must show its own number, in order, up to the
    // last one sent; the last values must be on the boxes.
    const int Kept = Lines->Count();
    for (int I = 0; I < Kept; ++I)
        if (Lines->Strings(I) != Utf8ToString("t=" + std::to_string(N - UInt64(Kept - I)) + " ")) ++R.Lost;
    R.BoxesRight = BoxesShowLast();
    if (const char* Png = std::getenv("MORVANE_TERM_BENCH_PNG"))
        for (TTabSheet* Page : {Term->tsGraph, Term->tsLogChannels, Term->tsTerminal}) {
            Term->pgc1->SetActivePage(Page);
            for (int I = 0; I < 20; ++I)
                Pump();
            TBitmap Picture(Term->Width(), Term->Height());
            Term->PaintTo(Picture.Canvas(), 0, 0);
            TPngImage Out;
            Out.Assign(&Picture);
            Out.SaveToFile(Utf8ToString(std::string(Png) + "-") + Page->Caption() + u".png");
        }
    Term->CloseTermPort();
    R.Lines = N;
    R.LongestTickGapMs = Watch.LongestGapMs;
    R.LongestTurnMs = Loop.LongestMs;
    R.LongestTurnAt = std::chrono::duration<double>(Loop.LongestAt - F.Start).count();
    R.LongestTurnCpuMs = Loop.LongestCpuMs;
    R.LogLines = Term->lstLogChannels->Items()->Count();
    R.PaneLines = Kept;
    R.RssMax = F.RssMax;
    R.RssGrowth = F.RssMax - std::max(F.RssWarm, 0L);
    R.PaneKiB = double(Term->Memo2->GetTextLen()) * 2 / 1024;
    return R;
}

// What a round of the peer measured, read from its counters.
struct TPeerRound {
    double GuiCpuMs = 0, MB = 0, Elapsed = 0, LongestEventCpuMs = 0, LongestTickGapMs = 0,
           LongestTurnCpuMs = 0;
};

// One round of the peer build, as a child process with a temporary folder of its own; false
// when it did not run.
bool PeerRound(const char* Peer, const std::string& Folder, const std::string& Bench, TPeerRound& R) {
    const std::string Tmp = Folder + "-peer";
    std::filesystem::create_directories(Tmp);
    const std::string Command = "TMPDIR='" + Tmp +
                                "' MORVANE_TERM_BENCH_PEER= MORVANE_TERM_BENCH_ROUNDS=1 '" + Peer +
                                "' --benchmark_filter=" + Bench + " --benchmark_format=json";
    std::string Out;
    if (FILE* P = popen(Command.c_str(), "r")) {
        char Buf[4096];
        std::size_t N;
        while ((N = fread(Buf, 1, sizeof Buf, P)) > 0)
            Out.append(Buf, N);
        pclose(P);
    }
    std::filesystem::remove_all(Tmp);
    auto Counter = [&Out](const std::string& Name) {
        const std::size_t At = Out.find("\"" + Name + "\":");
        return At == std::string::npos ? -1.0 : std::atof(Out.c_str() + At + Name.size() + 3);
    };
    const double PerMB = Counter("gui_cpu_ms_per_MB"), Bytes = Counter("MB"), Rate = Counter("bytes_per_s");
    if (PerMB < 0 || Bytes <= 0 || Rate <= 0) return false;
    R.MB = Bytes;
    R.GuiCpuMs = PerMB * Bytes;
    R.Elapsed = Bytes * 1e6 / Rate;
    R.LongestEventCpuMs = Counter("longest_event_cpu_ms");
    R.LongestTickGapMs = Counter("longest_tick_gap_ms");
    R.LongestTurnCpuMs = Counter("longest_turn_cpu_ms");
    return true;
}

// What each run of the window measured, for the lines printed at the end.
struct TSummary {
    bool Ran = false;
    double OursPerMB = 0, PeerPerMB = 0, OursCorePct = 0, PeerCorePct = 0;
    double OursTurnMs = 0, OursTurnCpuMs = 0, PeerTurnCpuMs = 0, OursTickGapMs = 0;
    UInt64 Lost = 0;
    long RssGrowth = 0;
};
TSummary GFlood, GBoard;

void RunTerminal(benchmark::State& State, const std::string& Bench, double Pace, TSummary& Sum) {
    const std::string Folder = std::filesystem::temp_directory_path() / "morvane-terminal-bench";
    std::filesystem::remove_all(Folder);
    const char* PeerText = std::getenv("MORVANE_TERM_BENCH_PEER");
    const char* Peer = PeerText && *PeerText ? PeerText : nullptr;
    for (auto _ : State) {
        TTermRound All;
        TPeerRound PeerAll;
        int PeerRounds = 0;
        for (int Round = 0; Round < Rounds(); ++Round) {
            // Ours and the peer take turns, each going first in every other round.
            auto RunPeer = [&] {
                TPeerRound P;
                if (Peer && PeerRound(Peer, Folder, Bench, P)) {
                    PeerAll.GuiCpuMs += P.GuiCpuMs;
                    PeerAll.MB += P.MB;
                    PeerAll.Elapsed += P.Elapsed;
                    PeerAll.LongestEventCpuMs = std::max(PeerAll.LongestEventCpuMs, P.LongestEventCpuMs);
                    PeerAll.LongestTickGapMs = std::max(PeerAll.LongestTickGapMs, P.LongestTickGapMs);
                    PeerAll.LongestTurnCpuMs = std::max(PeerAll.LongestTurnCpuMs, P.LongestTurnCpuMs);
                    ++PeerRounds;
                }
            };
            if (Round % 2 == 1) RunPeer();
            const TTermRound R = TerminalRound(Folder, Pace);
            if (Round % 2 == 0) RunPeer();
            All.MB += R.MB;
            All.GuiCpuMs += R.GuiCpuMs;
            All.Elapsed += R.Elapsed;
            All.Lines += R.Lines;
            All.Lost += R.Lost;
            All.Events += R.Events;
            All.BoxesRight = Round == 0 ? R.BoxesRight : All.BoxesRight && R.BoxesRight;
            All.LongestEventMs = std::max(All.LongestEventMs, R.LongestEventMs);
            All.LongestEventCpuMs = std::max(All.LongestEventCpuMs, R.LongestEventCpuMs);
            All.LongestTickGapMs = std::max(All.LongestTickGapMs, R.LongestTickGapMs);
            if (R.LongestTurnMs > All.LongestTurnMs) {
                All.LongestTurnMs = R.LongestTurnMs;
                All.LongestTurnAt = R.LongestTurnAt;
            }
            All.LongestTurnCpuMs = std::max(All.LongestTurnCpuMs, R.LongestTurnCpuMs);
            All.LogLines = R.LogLines;
            All.PaneLines = R.PaneLines;
            All.PaneKiB = R.PaneKiB;
            All.RssMax = std::max(All.RssMax, R.RssMax);
            All.RssGrowth = std::max(All.RssGrowth, R.RssGrowth);
        }
        Sum.Ran = true;
        Sum.OursPerMB = All.GuiCpuMs / std::max(All.MB, 1e-9);
        Sum.OursCorePct = All.GuiCpuMs / (All.Elapsed * 1e3) * 100;
        Sum.OursTurnMs = All.LongestTurnMs;
        Sum.OursTurnCpuMs = All.LongestTurnCpuMs;
        Sum.OursTickGapMs = All.LongestTickGapMs;
        Sum.Lost = All.Lost + (All.BoxesRight ? 0 : 1);
        Sum.RssGrowth = All.RssGrowth;
        if (PeerRounds > 0) {
            Sum.PeerPerMB = PeerAll.GuiCpuMs / std::max(PeerAll.MB, 1e-9);
            Sum.PeerCorePct = PeerAll.GuiCpuMs / (PeerAll.Elapsed * 1e3) * 100;
            Sum.PeerTurnCpuMs = PeerAll.LongestTurnCpuMs;
        }
        State.counters["MB"] = All.MB;
        State.counters["bytes_per_s"] = All.MB * 1e6 / All.Elapsed;
        State.counters["gui_cpu_ms_per_MB"] = Sum.OursPerMB;
        State.counters["gui_cpu_pct_of_core"] = Sum.OursCorePct;
        if (PeerRounds > 0) {
            State.counters["peer_gui_cpu_ms_per_MB"] = Sum.PeerPerMB;
            State.counters["peer_gui_cpu_pct_of_core"] = Sum.PeerCorePct;
            State.counters["peer_longest_event_cpu_ms"] = PeerAll.LongestEventCpuMs;
            State.counters["peer_longest_tick_gap_ms"] = PeerAll.LongestTickGapMs;
            State.counters["peer_longest_turn_cpu_ms"] = PeerAll.LongestTurnCpuMs;
        }
        State.counters["lines"] = double(All.Lines);
        State.counters["lines_lost"] = double(All.Lost);
        State.counters["boxes_right"] = All.BoxesRight ? 1 : 0;
        State.counters["events"] = double(All.Events);
        State.counters["longest_event_ms"] = All.LongestEventMs;
        State.counters["longest_event_cpu_ms"] = All.LongestEventCpuMs;
        State.counters["longest_turn_ms"] = All.LongestTurnMs;
        State.counters["longest_turn_cpu_ms"] = All.LongestTurnCpuMs;
        State.counters["longest_turn_at_s"] = All.LongestTurnAt;
        State.counters["longest_tick_gap_ms"] = All.LongestTickGapMs;
        State.counters["log_lines"] = double(All.LogLines);
        State.counters["pane_lines"] = double(All.PaneLines);
        State.counters["rss_peak_KiB"] = double(All.RssMax);
        State.counters["rss_growth_after_warm_KiB"] = double(All.RssGrowth);
        State.counters["pane_KiB"] = All.PaneKiB;
    }
    std::filesystem::remove_all(Folder);
}

void BM_TerminalChannelTraffic(benchmark::State& State) {
    const char* PaceText = std::getenv("MORVANE_TERM_BENCH_PACE");
    RunTerminal(State, "BM_TerminalChannelTraffic", PaceText ? std::atof(PaceText) : 0, GFlood);
}

void BM_TerminalBoardRate(benchmark::State& State) {
    const char* PaceText = std::getenv("MORVANE_TERM_BENCH_PACE");
    RunTerminal(State, "BM_TerminalBoardRate",
                PaceText && std::atof(PaceText) > 0 ? std::atof(PaceText) : BoardRate, GBoard);
}

// The endless line: with command interpretation on, neither CR nor LF makes a new line, so a
// sketch that prints values and channel commands ("v=17 [*A17][*B17]" CR LF) fills the pane's
// last line without end; with argument 1 the traffic is channel commands alone ("[*A123]"),
// which show nothing. 4 MB go to the window in the blocks a receive event takes, each followed by
// the event loop; reported per megabyte: the GUI thread's CPU time and the process's memory, and
// the ratio of the last megabyte's CPU time to the first's (about 1 when appending costs what
// arrived, not what the line holds).
void BM_TerminalEndlessLine(benchmark::State& State) {
    const bool CommandsOnly = State.range(0) != 0;
    constexpr int MB = 4;
    constexpr std::size_t Block = 4 * 1024;
    std::string Stream;
    for (UInt64 K = 0; Stream.size() < std::size_t(MB) * 1000000; ++K)
        Stream += CommandsOnly ? "[*A" + std::to_string(K % 1024) + "]"
                               : "v=" + std::to_string(K) + " [*A" + std::to_string(K % 1024) + "][*B" +
                                     std::to_string(K % 777) + "]\r\n";
    Stream.resize(std::size_t(MB) * 1000000);
    for (auto _ : State) {
        auto Term = std::make_unique<TfrmTerm>(nullptr);
        Term->SetTermCaption(u"Term bench [0]");
        Term->actInterpretChannelCommands->Execute();
        Term->Show();
        Application->ProcessMessages();
        std::vector<double> CpuMs(MB, 0);
        std::vector<long> RssKiB(MB, 0);
        double Longest = 0;
        for (std::size_t At = 0; At < Stream.size(); At += Block) {
            const int M = int(At / 1000000);
            const double C0 = ThreadCpuMs();
            Term->ReceiveBytes(Stream.substr(At, Block));
            Application->ProcessMessages();
            const double Spent = ThreadCpuMs() - C0;
            CpuMs[std::size_t(M)] += Spent;
            Longest = std::max(Longest, Spent);
            RssKiB[std::size_t(M)] = std::max(RssKiB[std::size_t(M)], ResidentKiB());
        }
        TStrings* Lines = Term->Memo2->Lines();
        int LongestLine = 0;
        for (int I = 0; I < Lines->Count(); ++I)
            LongestLine = std::max(LongestLine, int(Lines->Strings(I).size()));
        for (int M = 0; M < MB; ++M) {
            State.counters["cpu_ms_MB" + std::to_string(M + 1)] = CpuMs[std::size_t(M)];
            State.counters["rss_KiB_MB" + std::to_string(M + 1)] = double(RssKiB[std::size_t(M)]);
        }
        State.counters["cpu_last_over_first"] = CpuMs[MB - 1] / std::max(CpuMs[0], 1e-9);
        State.counters["longest_block_cpu_ms"] = Longest;
        State.counters["pane_lines"] = double(Lines->Count());
        State.counters["longest_line"] = double(LongestLine);
        State.counters["pane_KiB"] = double(Term->Memo2->GetTextLen()) * 2 / 1024;
    }
}

BENCHMARK(BM_SerialComponentAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TerminalChannelTraffic)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TerminalBoardRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TerminalEndlessLine)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    RegisterPlatformGuiClasses();
    RegisterSerialClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (GFlood.Ran) {
        std::printf(
            "flood: the longest turn of the message loop %.1f ms (GUI thread CPU %.1f ms), the longest "
            "tick gap %.1f ms, lines lost %llu, memory grown after the warm-up %ld KiB\n",
            GFlood.OursTurnMs, GFlood.OursTurnCpuMs, GFlood.OursTickGapMs,
            static_cast<unsigned long long>(GFlood.Lost), GFlood.RssGrowth);
        if (GFlood.PeerPerMB > 0)
            std::printf(
                "flood: GUI thread CPU per MB received: ours %.1f ms, peer %.1f ms, ours/peer %.2f; the "
                "longest turn's CPU: ours %.1f ms, peer %.1f ms, ours/peer %.2f\n",
                GFlood.OursPerMB, GFlood.PeerPerMB, GFlood.OursPerMB / GFlood.PeerPerMB, GFlood.OursTurnCpuMs,
                GFlood.PeerTurnCpuMs, GFlood.OursTurnCpuMs / std::max(GFlood.PeerTurnCpuMs, 1e-9));
    }
    if (GBoard.Ran) {
        std::printf(
            "board rate: the GUI thread busy %.2f%% of a core, the longest turn %.1f ms (CPU %.1f ms), "
            "lines lost %llu\n",
            GBoard.OursCorePct, GBoard.OursTurnMs, GBoard.OursTurnCpuMs,
            static_cast<unsigned long long>(GBoard.Lost));
        if (GBoard.PeerCorePct > 0)
            std::printf("board rate: GUI thread share of a core: ours %.2f%%, peer %.2f%%, ours/peer %.2f\n",
                        GBoard.OursCorePct, GBoard.PeerCorePct, GBoard.OursCorePct / GBoard.PeerCorePct);
    }
    benchmark::Shutdown();
    DoneApplication();
    return 0;
}
