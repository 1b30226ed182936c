#pragma once

// Ours beside a peer in one benchmark, interleaved: every iteration runs one round of each, the
// order swapped from one iteration to the next, so that both meet the same machine load and
// neither always finds the caches the other left. A round is timed by the wall clock and by the
// thread's CPU clock; the medians of the rounds and their ratios (ours / peer) become the run's
// counters and a line of the summary that PrintInterleaved prints after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

struct TInterleaved {
    std::string Name;
    double OursReal = 0, PeerReal = 0; // seconds, medians of the rounds
    double OursCpu = 0, PeerCpu = 0;
    size_t Rounds = 0;
};

inline std::vector<TInterleaved>& InterleavedRuns() {
    static std::vector<TInterleaved> Runs;
    return Runs;
}

namespace BenchInterleaveDetail {

inline double ThreadCpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> V) {
    if (V.empty()) return 0;
    std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(V.size() / 2), V.end());
    return V[V.size() / 2];
}

struct TRoundTimes {
    std::vector<double> Real, Cpu;
    template <class F> void Time(F& Fn) {
        const double Cpu0 = ThreadCpuSeconds();
        const auto Real0 = std::chrono::steady_clock::now();
        Fn();
        Real.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Real0).count());
        Cpu.push_back(ThreadCpuSeconds() - Cpu0);
    }
};

} // namespace BenchInterleaveDetail

// Runs Ours and Peer alternately for every iteration of State; Name heads the summary's line.
// OursAfter and PeerAfter run after each round of their side, untimed (freeing what the round
// made).
template <class FOurs, class FPeer, class FOursAfter, class FPeerAfter>
void RunInterleaved(benchmark::State& State, const std::string& Name, FOurs&& Ours, FPeer&& Peer,
                    FOursAfter&& OursAfter, FPeerAfter&& PeerAfter) {
    using namespace BenchInterleaveDetail;
    TRoundTimes O, P;
    bool OursFirst = true;
    for (auto _ : State) {
        if (OursFirst) {
            O.Time(Ours);
            OursAfter();
            P.Time(Peer);
            PeerAfter();
        } else {
            P.Time(Peer);
            PeerAfter();
            O.Time(Ours);
            OursAfter();
        }
        OursFirst = !OursFirst;
    }
    TInterleaved R{Name, Median(O.Real), Median(P.Real), Median(O.Cpu), Median(P.Cpu), O.Real.size()};
    State.counters["ours_ms"] = R.OursReal * 1e3;
    State.counters["peer_ms"] = R.PeerReal * 1e3;
    State.counters["ratio"] = R.PeerReal > 0 ? R.OursReal / R.PeerReal : 0;
    State.counters["cpu_ratio"] = R.PeerCpu > 0 ? R.OursCpu / R.PeerCpu : 0;
    InterleavedRuns().push_back(R);
}

template <class FOurs, class FPeer>
void RunInterleaved(benchmark::State& State, const std::string& Name, FOurs&& Ours, FPeer&& Peer) {
    RunInterleaved(State, Name, Ours, Peer, [] {}, [] {});
}

// The summary: one line per interleaved run, medians in milliseconds and ours / peer.
inline void PrintInterleaved(const char* PeerName = "peer") {
    std::printf("\nInterleaved, medians of the rounds (ratio = ours / %s):\n", PeerName);
    std::printf("%-44s %6s %11s %11s %7s %11s %11s %7s\n", "run", "rounds", "ours ms", "peer ms", "ratio",
                "ours cpu", "peer cpu", "ratio");
    for (const TInterleaved& R : InterleavedRuns())
        std::printf("%-44s %6zu %11.3f %11.3f %7.2f %11.3f %11.3f %7.2f\n", R.Name.c_str(), R.Rounds,
                    R.OursReal * 1e3, R.PeerReal * 1e3, R.PeerReal > 0 ? R.OursReal / R.PeerReal : 0,
                    R.OursCpu * 1e3, R.PeerCpu * 1e3, R.PeerCpu > 0 ? R.OursCpu / R.PeerCpu : 0);
}
