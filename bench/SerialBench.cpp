// Bytes through a pseudo-terminal pair into a serial port component's receive events at full
// speed, beside a plain termios reader of the same device taking the same bytes (rounds of 5
// seconds, the two taking turns): throughput and its ratio, every byte checked for loss and
// order, the time from a block's write on the far end to the event that delivers its last byte
// (median and 99th percentile), and how much the process grew meanwhile (in all, and after its
// first second).

#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"
#include "serial/SerComPort.h"
#include "support/PtyPair.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The GUI thread's message loop: the toolkit's events (each cross-thread call wakes it with
// one), then a short wait for the next call.
void Pump() {
    Application->ProcessMessages();
    CheckSynchronize(10);
}

// Byte n of the stream: a pattern that a lost, doubled or reordered byte breaks.
Byte PatternAt(UInt64 N) {
    return static_cast<Byte>((N * 31 + N / 251) & 0xFF);
}

// What a reader took, checked against the pattern as it came.
struct TReceived {
    UInt64 Bytes = 0, Wrong = 0;
    void Check(const Byte* Data, int N) {
        for (int I = 0; I < N; ++I)
            Wrong += Data[I] != PatternAt(Bytes + static_cast<UInt64>(I));
        Bytes += static_cast<UInt64>(N);
    }
};

struct TRoundResult {
    UInt64 Sent = 0, Received = 0, Wrong = 0;
    double Elapsed = 0;
    std::vector<double> Latencies;
    long RssGrowth = 0, RssGrowthAfterWarm = 0;
};

constexpr int BlockSize = 4096;
constexpr std::size_t MaxBlocks = 1 << 20;

// Sends the pattern in blocks from a thread of its own for Seconds while the GUI thread runs
// Step (which takes what came into Got); then lets what is on its way arrive. Latency: the time
// from a block's write to the step that saw its last byte.
TRoundResult Flood(TPtyPair& Pair, int Seconds, TReceived& Got, const std::function<void()>& Step) {
    TRoundResult R;
    std::vector<UInt64> Ends(MaxBlocks);
    std::vector<TClock::time_point> Written(MaxBlocks);
    std::atomic<std::size_t> Published{0};
    R.Latencies.reserve(MaxBlocks);
    std::size_t NextBlock = 0;
    auto StepAndTime = [&] {
        Step();
        const auto Now = TClock::now();
        const std::size_t Known = Published.load(std::memory_order_acquire);
        while (NextBlock < Known && Ends[NextBlock] <= Got.Bytes) {
            R.Latencies.push_back(
                std::chrono::duration<double, std::micro>(Now - Written[NextBlock]).count());
            ++NextBlock;
        }
    };
    const long RssBefore = ResidentKiB();
    long RssMax = RssBefore;
    std::atomic<bool> Stop{false}, WriterDone{false};
    std::atomic<UInt64> Sent{0};
    std::thread Writer([&] {
        std::string Block(BlockSize, '\0');
        UInt64 At = 0;
        while (!Stop && Published < MaxBlocks) {
            for (int I = 0; I < BlockSize; ++I)
                Block[static_cast<std::size_t>(I)] =
                    static_cast<char>(PatternAt(At + static_cast<UInt64>(I)));
            Pair.Send(Block);
            const std::size_t K = Published.load(std::memory_order_relaxed);
            At += BlockSize;
            Ends[K] = At;
            Written[K] = TClock::now();
            Published.store(K + 1, std::memory_order_release);
            Sent = At;
        }
        WriterDone = true;
    });
    const auto Start = TClock::now();
    const auto End = Start + std::chrono::seconds(Seconds);
    // After the first second the queues and the allocator have their working size; what
    // grows after it would grow without end.
    const auto Warm = Start + std::chrono::seconds(1);
    long RssWarm = -1, RssWarmMax = 0;
    while (TClock::now() < End) {
        StepAndTime();
        const long Rss = ResidentKiB();
        RssMax = std::max(RssMax, Rss);
        if (RssWarm < 0 && TClock::now() >= Warm) RssWarm = Rss;
        if (RssWarm >= 0) RssWarmMax = std::max(RssWarmMax, Rss);
    }
    Stop = true;
    // The writer may wait for room that only the reader makes.
    while (!WriterDone)
        StepAndTime();
    Writer.join();
    // What is still on its way arrives; then nothing may be missing.
    const auto Drain = TClock::now() + std::chrono::seconds(5);
    while (Got.Bytes < Sent && TClock::now() < Drain)
        StepAndTime();
    R.Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
    R.Sent = Sent;
    R.Received = Got.Bytes;
    R.Wrong = Got.Wrong;
    R.RssGrowth = RssMax - RssBefore;
    R.RssGrowthAfterWarm = RssWarmMax - std::max(RssWarm, 0L);
    return R;
}

// Ours: the serial port component, its receive events on the GUI thread.
TRoundResult ComponentRound(const std::string& Folder, int Seconds) {
    TPtyPair Pair(Folder, 1, 0);
    auto Port = std::make_unique<TSerComPort>(nullptr);
    Port->SetComNumber(1);
    TReceived Got;
    std::vector<Byte> Buf(1 << 16);
    UInt64 Events = 0;
    Port->OnDataRecived = [&](TObject*, int Count) {
        ++Events;
        while (Count > 0) {
            const int N = std::min<int>(Count, static_cast<int>(Buf.size()));
            Port->ReadData(Buf.data(), N);
            Got.Check(Buf.data(), N);
            Count -= N;
        }
    };
    Port->SetActive(true);
    TRoundResult R = Flood(Pair, Seconds, Got, Pump);
    Port->SetActive(false);
    return R;
}

// The peer: a plain reader of the same device, set raw through termios, reading as soon as
// the device is readable, in the same thread and with the same check.
TRoundResult TermiosRound(const std::string& Folder, int Seconds) {
    TPtyPair Pair(Folder, 1, 0);
    const int Fd = open(Pair.Link(1).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) throw std::runtime_error("cannot open the near end");
    termios T{};
    tcgetattr(Fd, &T);
    cfmakeraw(&T);
    cfsetspeed(&T, B115200);
    tcsetattr(Fd, TCSANOW, &T);
    TReceived Got;
    std::vector<Byte> Buf(1 << 16);
    TRoundResult R = Flood(Pair, Seconds, Got, [&] {
        pollfd P{Fd, POLLIN, 0};
        if (poll(&P, 1, 10) <= 0) return;
        const ssize_t N = read(Fd, Buf.data(), Buf.size());
        if (N > 0) Got.Check(Buf.data(), static_cast<int>(N));
    });
    close(Fd);
    return R;
}

struct TSide {
    UInt64 Sent = 0, Received = 0, Wrong = 0;
    double Elapsed = 0;
    std::vector<double> Latencies;
    long RssGrowth = 0, RssGrowthAfterWarm = 0;
    void Add(TRoundResult R) {
        Sent += R.Sent;
        Received += R.Received;
        Wrong += R.Wrong;
        Elapsed += R.Elapsed;
        Latencies.insert(Latencies.end(), R.Latencies.begin(), R.Latencies.end());
        RssGrowth = std::max(RssGrowth, R.RssGrowth);
        RssGrowthAfterWarm = std::max(RssGrowthAfterWarm, R.RssGrowthAfterWarm);
    }
    double MBs() const { return Elapsed > 0 ? double(Received) / Elapsed / 1e6 : 0; }
    double Percentile(double P) {
        if (Latencies.empty()) return 0.0;
        std::sort(Latencies.begin(), Latencies.end());
        return Latencies[static_cast<std::size_t>(P * double(Latencies.size() - 1))];
    }
};

double GRatio = 0, GOurs = 0, GPeer = 0;

// Rounds of Seconds each, ours and the plain reader taking turns (each going first in every
// other round), on a fresh pair each time.
void BM_ReceiveThroughPtyPair(benchmark::State& State) {
    const int Seconds = static_cast<int>(State.range(0));
    const int Rounds = static_cast<int>(State.range(1));
    const std::string Folder = std::filesystem::temp_directory_path() / "morvane-serial-bench";
    std::filesystem::remove_all(Folder);
    for (auto _ : State) {
        TSide Ours, Peer;
        for (int Round = 0; Round < Rounds; ++Round) {
            if (Round % 2 == 1) Peer.Add(TermiosRound(Folder, Seconds));
            Ours.Add(ComponentRound(Folder, Seconds));
            if (Round % 2 == 0) Peer.Add(TermiosRound(Folder, Seconds));
        }
        GOurs = Ours.MBs();
        GPeer = Peer.MBs();
        GRatio = GPeer > 0 ? GOurs / GPeer : 0;
        State.counters["MB/s"] = GOurs;
        State.counters["peer_MB/s"] = GPeer;
        State.counters["ours/peer"] = GRatio;
        State.counters["bytes"] = double(Ours.Received);
        State.counters["lost"] = double(Ours.Sent - std::min(Ours.Sent, Ours.Received));
        State.counters["wrong"] = double(Ours.Wrong);
        State.counters["peer_lost"] = double(Peer.Sent - std::min(Peer.Sent, Peer.Received));
        State.counters["peer_wrong"] = double(Peer.Wrong);
        State.counters["lat_med_us"] = Ours.Percentile(0.5);
        State.counters["lat_p99_us"] = Ours.Percentile(0.99);
        State.counters["peer_lat_med_us"] = Peer.Percentile(0.5);
        State.counters["peer_lat_p99_us"] = Peer.Percentile(0.99);
        State.counters["rss_growth_KiB"] = double(Ours.RssGrowth);
        State.counters["rss_growth_after_1s_KiB"] = double(Ours.RssGrowthAfterWarm);
    }
    std::filesystem::remove_all(Folder);
}

BENCHMARK(BM_ReceiveThroughPtyPair)->Args({5, 4})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    RegisterPlatformGuiClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (GPeer > 0)
        std::printf("Through a pty: ours %.1f MB/s, plain termios reader %.1f MB/s, ours/peer %.2f\n", GOurs,
                    GPeer, GRatio);
    benchmark::Shutdown();
    DoneApplication();
    return 0;
}
