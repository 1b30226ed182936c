#pragma once
// Ours and the peer measured in one run, in turns: each iteration does one step of ours and one
// of the peer's, timed by the same clock, so that whatever else loads the machine weighs on both
// alike. The order swaps every iteration, so that neither always runs right after the other.
// The iteration's time is the sum of both; the counters give each side's time and painted area
// per step, and the ratio ours / peer. PrintInterleaved() repeats the ratios after the table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct TInterleavedResult {
    std::string Name;
    std::string Peer;
    double OursSeconds = 0, PeerSeconds = 0; // per step
    double OursPixels = 0, PeerPixels = 0;   // painted per step
};

inline std::vector<TInterleavedResult>& InterleavedResults() {
    static std::vector<TInterleavedResult> Results;
    return Results;
}

// Name is what the printout calls the run; Painted reads the running count of painted pixels
// (none: area not counted); Prepare runs untimed before each iteration (puts both sides back to
// where a step starts). Register the benchmark with UseManualTime().
template <class TOurs, class TPeer>
void RunInterleaved(benchmark::State& State, const std::string& Name, const char* PeerName, TOurs&& Ours,
                    TPeer&& Peer, const std::function<long long()>& Painted = {},
                    const std::function<void()>& Prepare = {}) {
    using Clock = std::chrono::steady_clock;
    double OursTime = 0, PeerTime = 0;
    long long OursPixels = 0, PeerPixels = 0;
    auto Step = [&](auto& Work, double& Time, long long& Pixels) {
        const long long Before = Painted ? Painted() : 0;
        const auto Start = Clock::now();
        Work();
        const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
        Time += Seconds;
        if (Painted) Pixels += Painted() - Before;
        return Seconds;
    };
    bool OursFirst = true;
    for (auto _ : State) {
        if (Prepare) Prepare();
        double Seconds = 0;
        if (OursFirst) {
            Seconds += Step(Ours, OursTime, OursPixels);
            Seconds += Step(Peer, PeerTime, PeerPixels);
        } else {
            Seconds += Step(Peer, PeerTime, PeerPixels);
            Seconds += Step(Ours, OursTime, OursPixels);
        }
        State.SetIterationTime(Seconds);
        OursFirst = !OursFirst;
    }
    const double N = static_cast<double>(State.iterations());
    if (N <= 0) return;
    State.counters["ours_us"] = OursTime / N * 1e6;
    State.counters["peer_us"] = PeerTime / N * 1e6;
    State.counters["ratio"] = PeerTime > 0 ? OursTime / PeerTime : 0;
    if (Painted) {
        State.counters["ours_px"] = static_cast<double>(OursPixels) / N;
        State.counters["peer_px"] = static_cast<double>(PeerPixels) / N;
    }
    // Google Benchmark may run a function several times to settle its iteration count: the
    // last run of a name stands.
    auto& Results = InterleavedResults();
    std::erase_if(Results, [&](const TInterleavedResult& R) { return R.Name == Name; });
    Results.push_back({Name, PeerName, OursTime / N, PeerTime / N, static_cast<double>(OursPixels) / N,
                       static_cast<double>(PeerPixels) / N});
}

// One line per interleaved run: each side's time and painted area per step, and ours / peer.
inline void PrintInterleaved() {
    for (const TInterleavedResult& R : InterleavedResults())
        std::printf("%s: ours %.1f us (%.0f px), %s %.1f us (%.0f px), ours / %s = %.2f\n", R.Name.c_str(),
                    R.OursSeconds * 1e6, R.OursPixels, R.Peer.c_str(), R.PeerSeconds * 1e6, R.PeerPixels,
                    R.Peer.c_str(), R.PeerSeconds > 0 ? R.OursSeconds / R.PeerSeconds : 0.0);
}
