#pragma once
// Ours beside a peer in one benchmark, interleaved: every iteration runs one round of each, the
// order swapped from one iteration to the next, so that both meet the same machine load and
// neither always finds the caches the other left. A round is timed by the wall clock and by the
// process's CPU clock, every thread's time counted, so that work a side hands to helper threads
// counts as its own (and, given a counter, by the pixels it painted); the iteration's time is the
// sum of both rounds (register with UseManualTime() to take it). The means per round, the medians
// and the ratios ours / peer become the run's counters and a line of the summary that
// PrintInterleaved() prints after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct TInterleavedResult {
    std::string Name;
    std::string Peer;
    double OursSeconds = 0, PeerSeconds = 0; // wall, mean per round
    double OursMedian = 0, PeerMedian = 0;   // wall, median of the rounds
    double OursCpu = 0, PeerCpu = 0;         // the process's CPU (all threads), median of the rounds
    double OursPixels = 0, PeerPixels = 0;   // painted per round
    size_t Rounds = 0;
};

inline std::vector<TInterleavedResult>& InterleavedResults() {
    static std::vector<TInterleavedResult> Results;
    return Results;
}

namespace BenchInterleaveDetail {

inline double ProcessCpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> V) {
    if (V.empty()) return 0;
    std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(V.size() / 2), V.end());
    return V[V.size() / 2];
}

struct TSide {
    std::vector<double> Real, Cpu;
    long long Pixels = 0;
    // Times one round; returns its wall time.
    template <class F> double Time(F& Fn, const std::function<long long()>& Painted) {
        const long long Before = Painted ? Painted() : 0;
        const double Cpu0 = ProcessCpuSeconds();
        const auto Real0 = std::chrono::steady_clock::now();
        Fn();
        const double Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Real0).count();
        Real.push_back(Seconds);
        Cpu.push_back(ProcessCpuSeconds() - Cpu0);
        if (Painted) Pixels += Painted() - Before;
        return Seconds;
    }
    double Mean() const {
        double Sum = 0;
        for (double S : Real)
            Sum += S;
        return Real.empty() ? 0 : Sum / double(Real.size());
    }
};

template <class FOurs, class FPeer, class FOursAfter, class FPeerAfter>
void Run(benchmark::State& State, const std::string& Name, const std::string& PeerName, FOurs& Ours,
         FPeer& Peer, FOursAfter& OursAfter, FPeerAfter& PeerAfter, const std::function<long long()>& Painted,
         const std::function<void()>& Prepare) {
    TSide O, P;
    bool OursFirst = true;
    for (auto _ : State) {
        if (Prepare) Prepare();
        double Seconds = 0;
        if (OursFirst) {
            Seconds += O.Time(Ours, Painted);
            OursAfter();
            Seconds += P.Time(Peer, Painted);
            PeerAfter();
        } else {
            Seconds += P.Time(Peer, Painted);
            PeerAfter();
            Seconds += O.Time(Ours, Painted);
            OursAfter();
        }
        State.SetIterationTime(Seconds);
        OursFirst = !OursFirst;
    }
    const size_t N = O.Real.size();
    if (N == 0) return;
    TInterleavedResult R{Name,
                         PeerName,
                         O.Mean(),
                         P.Mean(),
                         Median(O.Real),
                         Median(P.Real),
                         Median(O.Cpu),
                         Median(P.Cpu),
                         double(O.Pixels) / double(N),
                         double(P.Pixels) / double(N),
                         N};
    State.counters["ours_us"] = R.OursSeconds * 1e6;
    State.counters["peer_us"] = R.PeerSeconds * 1e6;
    State.counters["ratio"] = R.PeerSeconds > 0 ? R.OursSeconds / R.PeerSeconds : 0;
    State.counters["median_ratio"] = R.PeerMedian > 0 ? R.OursMedian / R.PeerMedian : 0;
    State.counters["cpu_ratio"] = R.PeerCpu > 0 ? R.OursCpu / R.PeerCpu : 0;
    if (Painted) {
        State.counters["ours_px"] = R.OursPixels;
        State.counters["peer_px"] = R.PeerPixels;
    }
    // Google Benchmark may run a function several times to settle its iteration count: the
    // last run of a name stands.
    auto& Results = InterleavedResults();
    std::erase_if(Results, [&](const TInterleavedResult& Old) { return Old.Name == Name; });
    Results.push_back(R);
}

} // namespace BenchInterleaveDetail

// PeerName names the peer in the summary; Painted reads the running count of painted pixels
// (none: area not counted); Prepare runs untimed before each iteration (puts both sides back to
// where a step starts).
template <class TOurs, class TPeer>
void RunInterleaved(benchmark::State& State, const std::string& Name, const char* PeerName, TOurs&& Ours,
                    TPeer&& Peer, const std::function<long long()>& Painted = {},
                    const std::function<void()>& Prepare = {}) {
    auto Nothing = [] {};
    BenchInterleaveDetail::Run(State, Name, PeerName, Ours, Peer, Nothing, Nothing, Painted, Prepare);
}

// OursAfter and PeerAfter run after each round of their side, untimed (freeing what the round
// made).
template <class FOurs, class FPeer, class FOursAfter, class FPeerAfter>
requires std::invocable<FOurs&> // else the peer's name comes third: the runner above
void RunInterleaved(benchmark::State& State, const std::string& Name, FOurs&& Ours, FPeer&& Peer,
                    FOursAfter&& OursAfter, FPeerAfter&& PeerAfter) {
    BenchInterleaveDetail::Run(State, Name, "peer", Ours, Peer, OursAfter, PeerAfter, {}, {});
}

template <class FOurs, class FPeer>
requires std::invocable<FOurs&>
void RunInterleaved(benchmark::State& State, const std::string& Name, FOurs&& Ours, FPeer&& Peer) {
    RunInterleaved(
        State, Name, Ours, Peer, [] {}, [] {});
}

// The summary: one line per interleaved run, each side's mean and median wall time per round,
// the CPU medians, painted area, and ours / peer.
inline void PrintInterleaved() {
    std::printf("\nInterleaved (ratio = ours / peer; means and medians of the rounds):\n");
    for (const TInterleavedResult& R : InterleavedResults()) {
        std::printf(
            "%s: %zu rounds; ours %.3f ms (median %.3f, cpu %.3f), %s %.3f ms (median %.3f, cpu %.3f); "
            "ratio %.2f, median %.2f, cpu %.2f",
            R.Name.c_str(), R.Rounds, R.OursSeconds * 1e3, R.OursMedian * 1e3, R.OursCpu * 1e3,
            R.Peer.c_str(), R.PeerSeconds * 1e3, R.PeerMedian * 1e3, R.PeerCpu * 1e3,
            R.PeerSeconds > 0 ? R.OursSeconds / R.PeerSeconds : 0.0,
            R.PeerMedian > 0 ? R.OursMedian / R.PeerMedian : 0.0,
            R.PeerCpu > 0 ? R.OursCpu / R.PeerCpu : 0.0);
        if (R.OursPixels > 0 || R.PeerPixels > 0)
            std::printf("; painted %.0f px against %.0f px", R.OursPixels, R.PeerPixels);
        std::printf("\n");
    }
}
