// The matcher of TRegexEngine: the search, the backtracking machine, substitution, replace and
// split.
//
// The machine backtracks with a stack of its own instead of recursing, so that long lines cannot
// overflow the thread's stack: every choice (an alternative, a repetition count, one more pass of a
// loop) and every change to undo (group positions, loop counters) is an entry. The stack is kept
// between attempts, so a search allocates nothing per position it tries.

#include "regex/RegexEngine.h"
#include "regex/RegexPrivate.h"

#include "platform/base/Lists.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace RegexDetail;

namespace {

#if defined(__x86_64__)
// The same scan with 256-bit vectors, where the processor has them: sixteen code units at a time,
// with as many comparisons as the tests have characters or ranges.
struct TWideTest {
    // Per test place, Lo holds the lower bound broadcast to all sixteen lanes, and Width holds the
    // range's Hi minus Lo. For a plain character test only Lo is filled.
    __m256i Lo[4], Width[4];
};

// Only the places that the test of Count places reads; a third place repeats the first, so that
// "four" tests three exactly.
template <int Count, bool Ranges>
__attribute__((target("avx2"), always_inline)) inline void MakeWideTest(const TVecTest& T, TWideTest& W) {
    // A place past T.Count copies place 0, so OR-ing it in changes nothing. For example, with
    // T.Count 3 and Count 4, place 3 repeats place 0.
    for (int I = 0; I < Count; ++I) {
        const int K = I < T.Count ? I : 0;
        W.Lo[I] = _mm256_set1_epi16(short(T.Lo[K]));
        // The width is taken in Char, so Hi equal to Lo gives 0, and WideIn then accepts exactly
        // Lo.
        if constexpr (Ranges) W.Width[I] = _mm256_set1_epi16(short(Char(T.Hi[K] - T.Lo[K])));
    }
}

// Each helper below must be compiled for AVX2 and inlined into an AVX2 caller, because a call from
// code without that target could not pass __m256i values.
#define REGEX_WIDE __attribute__((target("avx2"), always_inline)) inline

// Subtracting first makes any X below Lo wrap to a large unsigned value, so one unsigned minimum
// covers both ends of the range. With Lo 'a' and Width 25, 'c' gives D 2, which is kept. 'A' gives
// D 0xFFE0, and the minimum 25 differs from D, so it is rejected.
REGEX_WIDE __m256i WideIn(__m256i X, __m256i Lo, __m256i Width) { // X - Lo <= Hi - Lo, unsigned
    const __m256i D = _mm256_sub_epi16(X, Lo);
    return _mm256_cmpeq_epi16(_mm256_min_epu16(D, Width), D);
}

// The result is all ones in each lane whose unit passes any of the Count tests. Count is 1, 2 or
// 4, and a three-entry test reaches 4 through the repeated place.
template <int Count, bool Ranges> REGEX_WIDE __m256i WideMatch(__m256i X, const TWideTest& T) {
    __m256i M;
    if constexpr (Ranges) {
        M = WideIn(X, T.Lo[0], T.Width[0]);
        if constexpr (Count > 1) M = _mm256_or_si256(M, WideIn(X, T.Lo[1], T.Width[1]));
        if constexpr (Count > 2)
            M = _mm256_or_si256(
                M, _mm256_or_si256(WideIn(X, T.Lo[2], T.Width[2]), WideIn(X, T.Lo[3], T.Width[3])));
    } else {
        M = _mm256_cmpeq_epi16(X, T.Lo[0]);
        if constexpr (Count > 1) M = _mm256_or_si256(M, _mm256_cmpeq_epi16(X, T.Lo[1]));
        if constexpr (Count > 2)
            M = _mm256_or_si256(
                M, _mm256_or_si256(_mm256_cmpeq_epi16(X, T.Lo[2]), _mm256_cmpeq_epi16(X, T.Lo[3])));
    }
    return M;
}

// The load is unaligned, so it can start at any unit. The caller must leave at least 16 units from
// Q.
REGEX_WIDE __m256i WideLoad(const Char* Q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q));
}

// Returns the first unit in [P, E) that passes TestA and, when CountB is nonzero, whose next unit
// passes TestB. movemask gives two bits per 16-bit unit, so countr_zero shifted right by one is
// the unit's index. A hit at unit 5 sets bits 10 and 11, and 10 >> 1 is 5.
template <int CountA, bool RangesA, int CountB, bool RangesB>
__attribute__((target("avx2"))) const Char* WideScan(const Char* P, const Char* E, const TVecTest& TestA,
                                                     const TVecTest& TestB) {
    TWideTest A, B;
    MakeWideTest<CountA, RangesA>(TestA, A);
    if constexpr (CountB > 0) MakeWideTest<CountB, RangesB>(TestB, B);
    if constexpr (CountB == 0) {
        // Two vectors per pass, 32 units, halve the loop overhead on long lines with no hit. M0
        // comes first, so the earlier hit wins.
        while (E - P >= 32) {
            const unsigned M0 = unsigned(_mm256_movemask_epi8(WideMatch<CountA, RangesA>(WideLoad(P), A)));
            const unsigned M1 =
                unsigned(_mm256_movemask_epi8(WideMatch<CountA, RangesA>(WideLoad(P + 16), A)));
            if (M0 | M1) return M0 ? P + (std::countr_zero(M0) >> 1) : P + 16 + (std::countr_zero(M1) >> 1);
            P += 32;
        }
        // A remaining stretch of 16 to 31 units still gets one vector pass before the scalar tail.
        while (E - P >= 16) {
            const unsigned M = unsigned(_mm256_movemask_epi8(WideMatch<CountA, RangesA>(WideLoad(P), A)));
            if (M) return P + (std::countr_zero(M) >> 1);
            P += 16;
        }
    } else
        while (E - P >= 17) {
            // The second load starts at P + 1 and reads up to P + 16, which is why the loop needs
            // 17 units. Each pair is judged by its first unit's lane.
            const __m256i M = _mm256_and_si256(WideMatch<CountA, RangesA>(WideLoad(P), A),
                                               WideMatch<CountB, RangesB>(WideLoad(P + 1), B));
            const unsigned Bits = unsigned(_mm256_movemask_epi8(M));
            if (Bits) return P + (std::countr_zero(Bits) >> 1);
            P += 16;
        }
    // Units left after the vector passes are tested one at a time. For a pair, the next unit must
    // still lie before E, so a first unit at E - 1 never matches.
    for (; P < E; ++P)
        if (TestA.Has(*P) && (CountB == 0 || (P + 1 < E && TestB.Has(P[1])))) return P;
    return E;
}

// Gives one bit per unit for the 32 units from P, with bit K for P[K]. The caller must leave 32
// readable units.
template <int Count, bool Ranges>
__attribute__((target("avx2"))) std::uint32_t WideMask(const Char* P, const TVecTest& Test) {
    TWideTest T;
    MakeWideTest<Count, Ranges>(Test, T);
    const __m256i A = WideMatch<Count, Ranges>(WideLoad(P), T);
    const __m256i B = WideMatch<Count, Ranges>(WideLoad(P + 16), T);
    // A byte a unit, in order: the pack interleaves the halves of A and B.
    return unsigned(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(A, B), 0xD8)));
}

// Finds the first place where kFoldedUnits consecutive units each equal Value once their Bit is
// OR-ed in. This matches a literal in either case where the two cases differ in a single bit.
__attribute__((target("avx2"))) const Char* WideUnits(const Char* P, const Char* E,
                                                      const TFoldedChar* Units) {
    constexpr int Count = kFoldedUnits;
    __m256i Value[Count], Bit[Count];
    for (int K = 0; K < Count; ++K) {
        Value[K] = _mm256_set1_epi16(short(Units[K].Value));
        Bit[K] = _mm256_set1_epi16(short(Units[K].Bit));
    }
    // The last load starts at P + Count - 1 and reads 16 units, so the loop needs 16 + Count - 1
    // units. Each of the 16 lanes tests one candidate start.
    while (E - P >= 16 + Count - 1) {
        __m256i M = _mm256_cmpeq_epi16(_mm256_or_si256(WideLoad(P), Bit[0]), Value[0]);
        for (int K = 1; K < Count; ++K)
            M = _mm256_and_si256(M, _mm256_cmpeq_epi16(_mm256_or_si256(WideLoad(P + K), Bit[K]), Value[K]));
        if (const unsigned Bits = unsigned(_mm256_movemask_epi8(M))) return P + (std::countr_zero(Bits) >> 1);
        P += 16;
    }
    // The scalar tail checks every start that still has Count units. Units[K].Has applies the same
    // OR-and-compare test to one unit.
    for (; E - P >= Count; ++P) {
        int K = 0;
        while (K < Count && Units[K].Has(P[K]))
            ++K;
        if (K == Count) return P;
    }
    return E; // fewer units than the literal's are left
}

// One of four counts of characters or ranges as 1, 2 or 4 (a third repeats the first).
template <int CountA, bool RangesA> TWideScan PickSecond(const TVecTest* B) {
    // With no second test, the scan is instantiated with CountB 0, which never builds or reads
    // TestB.
    if (!B) return &WideScan<CountA, RangesA, 0, false>;
    // Counts are rounded up to an instantiated width: 0 or 1 becomes 1, 2 stays 2, and 3 or 4
    // becomes 4. The repeated place keeps 3 exact.
    const int N = B->Count <= 1 ? 1 : B->Count == 2 ? 2 : 4;
    if (B->Ranges)
        return N == 1   ? &WideScan<CountA, RangesA, 1, true>
               : N == 2 ? &WideScan<CountA, RangesA, 2, true>
                        : &WideScan<CountA, RangesA, 4, true>;
    return N == 1   ? &WideScan<CountA, RangesA, 1, false>
           : N == 2 ? &WideScan<CountA, RangesA, 2, false>
                    : &WideScan<CountA, RangesA, 4, false>;
}

} // namespace

// The AVX2 scan is chosen once per prepared program. Null means the processor lacks AVX2, and
// ScanVector then uses its SSE2 or scalar path.
TWideScan RegexDetail::PickWideScan(const TVecTest& A, const TVecTest* B) {
    // The processor check runs once per process and is cached in a function-local static.
    static const bool HasWideVectors = __builtin_cpu_supports("avx2");
    if (!HasWideVectors) return nullptr;
    const int N = A.Count <= 1 ? 1 : A.Count == 2 ? 2 : 4;
    if (A.Ranges)
        return N == 1 ? PickSecond<1, true>(B) : N == 2 ? PickSecond<2, true>(B) : PickSecond<4, true>(B);
    return N == 1 ? PickSecond<1, false>(B) : N == 2 ? PickSecond<2, false>(B) : PickSecond<4, false>(B);
}

// Same choice for the 32-unit mask that Mask32 uses on the leading-run path.
TWideMask RegexDetail::PickWideMask(const TVecTest& T) {
    static const bool HasWideVectors = __builtin_cpu_supports("avx2");
    if (!HasWideVectors) return nullptr;
    const int N = T.Count <= 1 ? 1 : T.Count == 2 ? 2 : 4;
    if (T.Ranges) return N == 1 ? &WideMask<1, true> : N == 2 ? &WideMask<2, true> : &WideMask<4, true>;
    return N == 1 ? &WideMask<1, false> : N == 2 ? &WideMask<2, false> : &WideMask<4, false>;
}

// Only one folded-literal scan exists, so only the processor check decides.
TWideUnits RegexDetail::PickWideUnits() {
    static const bool HasWideVectors = __builtin_cpu_supports("avx2");
    return HasWideVectors ? &WideUnits : nullptr;
}

#undef REGEX_WIDE

namespace {
#else
} // namespace

// Off x86-64 there are no 256-bit scans. Null sends every caller to its SSE2 or scalar code.
TWideScan RegexDetail::PickWideScan(const TVecTest&, const TVecTest*) {
    return nullptr;
}

TWideMask RegexDetail::PickWideMask(const TVecTest&) {
    return nullptr;
}

TWideUnits RegexDetail::PickWideUnits() {
    return nullptr;
}

namespace {
#endif

// The first position in [P, E) whose code unit passes First and, with Second, whose next code
// unit (inside [P, E)) passes Second; E when there is none.
inline const Char* ScanVector(const Char* P, const Char* E, const TVecLanes& First, const TVecLanes* Second) {
#if defined(__x86_64__)
    // A scan picked without a second test is instantiated to ignore TestB, so First's own test
    // here only fills the parameter.
    if (First.Wide) {
        return First.Wide(P, E, *First.Test, Second ? *Second->Test : *First.Test);
    }
#endif
#if defined(__SSE2__)
    // Unaligned 8-unit loads, so P needs no alignment.
    auto Load = [](const Char* Q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Q)); };
    // Plain tests of at most two characters compare directly against the broadcast Lo vectors.
    // MakeVecTest repeats Lo[0] in unused places, so a one-character test compares twice against
    // the same value.
    if (!First.Ranges && First.Count <= 2 && (!Second || (!Second->Ranges && Second->Count <= 2))) {
        // A character (either case), or a pair of neighbours: the common search for a literal.
        const __m128i A0 = First.Lo[0], A1 = First.Lo[1];
        // A lane is all ones when its unit equals either candidate character.
        auto IsA = [&](__m128i X) { return _mm_or_si128(_mm_cmpeq_epi16(X, A0), _mm_cmpeq_epi16(X, A1)); };
        if (Second) {
            const __m128i B0 = Second->Lo[0], B1 = Second->Lo[1];
            auto IsB = [&](__m128i X) {
                return _mm_or_si128(_mm_cmpeq_epi16(X, B0), _mm_cmpeq_epi16(X, B1));
            };
            // The second test's load at P + 9 reads up to P + 16, so each pass needs 17 units and
            // covers 16 starts.
            while (E - P >= 17) {
                const __m128i M0 = _mm_and_si128(IsA(Load(P)), IsB(Load(P + 1)));
                const __m128i M1 = _mm_and_si128(IsA(Load(P + 8)), IsB(Load(P + 9)));
                // Two 8-unit masks are joined into 32 bits, with two bits per unit. countr_zero
                // shifted right by one is then the offset from P, from 0 to 15.
                const unsigned M = unsigned(_mm_movemask_epi8(M0)) | (unsigned(_mm_movemask_epi8(M1)) << 16);
                if (M) return P + (std::countr_zero(M) >> 1);
                P += 16;
            }
        } else
            while (E - P >= 16) {
                const unsigned M = unsigned(_mm_movemask_epi8(IsA(Load(P)))) |
                                   (unsigned(_mm_movemask_epi8(IsA(Load(P + 8)))) << 16);
                if (M) return P + (std::countr_zero(M) >> 1);
                P += 16;
            }
    } else if (Second) {
        // Ranges or more than two characters go through the lanes' own test operator, 8 units per
        // pass. The second load at P + 1 needs 9 units.
        while (E - P >= 9) {
            const __m128i A = First(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
            const __m128i B = (*Second)(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 1)));
            const int M = _mm_movemask_epi8(_mm_and_si128(A, B));
            if (M) return P + (std::countr_zero(unsigned(M)) >> 1);
            P += 8;
        }
    } else
        while (E - P >= 8) {
            // A single general test at 8 units per pass. Its 16-bit mask uses the same
            // two-bits-per-unit rule.
            const int M = _mm_movemask_epi8(First(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))));
            if (M) return P + (std::countr_zero(unsigned(M)) >> 1);
            P += 8;
        }
#endif
    // Finishes what the vector loops left, and does the whole scan where SSE2 is absent. A pair
    // whose second unit would lie at E is never reported.
    for (; P < E; ++P)
        if (First.Test->Has(*P) && (!Second || (P + 1 < E && Second->Test->Has(P[1])))) return P;
    return E;
}

// Bit K set where P[K] passes the test, for the 32 units from P.
inline std::uint32_t Mask32(const Char* P, const TVecLanes& Lanes) {
#if defined(__x86_64__)
    // The AVX2 mask exists only where PrepareExec picked one for a vector scan.
    if (Lanes.WideMask) return Lanes.WideMask(P, *Lanes.Test);
#endif
#if defined(__SSE2__)
    // Saturating packs turn each 16-bit all-ones lane into one 0xFF byte and 0 into 0. For 128-bit
    // vectors the pack keeps the units in order, so no permute is needed.
    auto Sixteen = [&](const Char* Q) {
        const __m128i A = Lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Q)));
        const __m128i B = Lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Q + 8)));
        return std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(A, B)));
    };
    // The second 16 units fill bits 16 to 31, so the caller must leave 32 readable units.
    return Sixteen(P) | (Sixteen(P + 16) << 16);
#else
    // The scalar fallback sets the same bits one unit at a time.
    std::uint32_t M = 0;
    for (int K = 0; K < 32; ++K)
        if (Lanes.Test->Has(P[K])) M |= std::uint32_t(1) << K;
    return M;
#endif
}

// Up to four characters or ranges that hold exactly the members of a set; false when it takes more.
bool MakeVecTest(const TCharBits& S, TVecTest& T) {
    // Ranges collects the set's runs of consecutive members in rising order, and Members counts
    // all of their units.
    std::vector<std::pair<Char, Char>> Ranges;
    int Members = 0;
    constexpr int Words = int(std::tuple_size_v<decltype(S.Bits)>);
    // The first unit from C on that is in the set (Want) or not in it, 0x10000 when none is:
    // a word of 64 at a time, as a set is made once and tried on every line.
    auto NextFrom = [&](int C, bool Want) {
        // Bits below C in its word are cleared. Later words are taken whole, negated when looking
        // for non-members.
        int W = C >> 6;
        std::uint64_t Word =
            (Want ? S.Bits[std::size_t(W)] : ~S.Bits[std::size_t(W)]) & (~std::uint64_t(0) << (C & 63));
        while (!Word && ++W < Words)
            Word = Want ? S.Bits[std::size_t(W)] : ~S.Bits[std::size_t(W)];
        // Returning 0x10000 when nothing is found lets callers treat "none" like a unit past the
        // end of the range.
        return W >= Words ? 0x10000 : W * 64 + std::countr_zero(Word);
    };
    // Each pass records one maximal run from C to D. For example, the set 0-9 plus a-z gives the
    // runs 0..9 and a..z.
    for (int C = NextFrom(0, true); C < 0x10000; C = NextFrom(C, true)) {
        // The first non-member after C ends the run, so D is the run's last member. A run reaching
        // 0xFFFF ends at 0x10000 - 1.
        const int D = NextFrom(C, false) - 1;
        Members += D - C + 1;
        Ranges.push_back({Char(C), Char(D)});
        // More than four runs cannot be tested by the four places, and the caller then keeps its
        // scalar filter.
        if (Ranges.size() > 4) return false;
        C = D + 1;
        // A run ending at the last unit stops the walk here, because NextFrom is only ever given a
        // C below 0x10000.
        if (C >= 0x10000) break;
    }
    // An empty set gives no test, so the caller keeps a slower path instead of a scan that finds
    // nothing.
    if (Ranges.empty()) return false;
    // Four or fewer members are tested as single characters, which is cheaper than ranges. The set
    // {'\r', '\n'} becomes Count 2 with Ranges false.
    if (Members <= 4) {
        T.Ranges = false;
        T.Count = Members;
        int K = 0;
        for (auto [Lo, Hi] : Ranges)
            for (int C = Lo; C <= Hi; ++C)
                T.Lo[K++] = Char(C);
        // Unused places repeat the first member, so comparing against them matches nothing new.
        for (; K < 4; ++K)
            T.Lo[K] = T.Lo[0];
        return true;
    }
    T.Ranges = true;
    T.Count = int(Ranges.size());
    // More than four members are kept as up to four ranges. Missing places repeat range 0, so the
    // digits-plus-lowercase set gives Count 2, and places 2 and 3 hold 0..9 again.
    for (int K = 0; K < 4; ++K) {
        const auto R = Ranges[std::size_t(K) < Ranges.size() ? std::size_t(K) : 0];
        T.Lo[K] = R.first;
        T.Hi[K] = R.second;
    }
    return true;
}

// A test of one of the kinds that need no neighbours: any, one or two characters, a set.
bool IsSimpleTest(const TCharTest& T) {
    // These kinds test one unit by itself. ctAnyML also looks at the next unit for a paired
    // separator, and back-references compare spans, so neither counts.
    return T.Kind == ctAny || T.Kind == ctChar || T.Kind == ctChar2 || T.Kind == ctBits;
}

// Only the simple kinds reach this function. Any kind other than the first three is read as a bit
// set, so T.Set must be valid.
__attribute__((always_inline)) inline bool InSimpleSet(const TCharTest& T, Char C) {
    switch (T.Kind) {
    case ctAny:
        return true;
    case ctChar:
        return C == T.C1;
    case ctChar2:
        return C == T.C1 || C == T.C2;
    default:
        return T.Set->Has(C);
    }
}

// Words 0 to 3 hold units 0 to 255. A bit in any later word means the set has a member above 255.
bool HasHigh(const TCharBits& S) {
    for (std::size_t I = 4; I < S.Bits.size(); ++I)
        if (S.Bits[I]) return true;
    return false;
}

// The first-character filter then passes every unit, including those above 255 through its High
// flag.
void AddAll(TFirstFilter& F) {
    for (auto& W : F.Low)
        W = ~std::uint64_t(0);
    F.High = true;
}

} // namespace

// ---- Input and results --------------------------------------------------------------------------

void TRegexEngine::ClearMatch() {
    // -1 marks a group with no match. The reading functions check both ends for it.
    for (int I = 0; I < NSUBEXP; ++I) {
        FGroupStart[I] = -1;
        FGroupEnd[I] = -1;
    }
}

// Reading the input before any was assigned raises error 1008 and returns an empty string.
String TRegexEngine::InputString() {
    if (!FInputAssigned) {
        RaiseError(1008);
        return String();
    }
    return FInput;
}

// A new input makes the spans of the old match meaningless, so they are cleared first.
void TRegexEngine::SetInputString(const String& Value) {
    ClearMatch();
    FInput = Value;
    FInputAssigned = true;
}

// Offsets are stored 0-based and reported 1-based. A group starting at index 4 gives 5, and an
// unset group or index gives -1.
int TRegexEngine::MatchStart(int Idx) const {
    if (Idx < 0 || Idx >= NSUBEXP || !FInputAssigned || FGroupStart[Idx] < 0 || FGroupEnd[Idx] < 0) return -1;
    return FGroupStart[Idx] + 1;
}

// The length is end minus start in code units. An empty group gives 0, and an unset one gives -1.
int TRegexEngine::MatchLength(int Idx) const {
    if (Idx < 0 || Idx >= NSUBEXP || !FInputAssigned || FGroupStart[Idx] < 0 || FGroupEnd[Idx] < 0) return -1;
    return FGroupEnd[Idx] - FGroupStart[Idx];
}

// Gives the highest group index that took part in the match, not how many groups did. It returns 0
// when only the whole match is set, and -1 without an input.
int TRegexEngine::SubExprMatchCount() const {
    if (!FInputAssigned) return -1;
    for (int I = NSUBEXP - 1; I > 0; --I)
        if (FGroupStart[I] >= 0 && FGroupEnd[I] >= 0) return I;
    return 0;
}

// ---- Searching ----------------------------------------------------------------------------------

bool TRegexEngine::Exec(const String& AInputString) {
    // Assigning the input clears the previous match, and the search starts at the first unit,
    // which is offset 1.
    SetInputString(AInputString);
    return ExecPrim(1);
}

bool TRegexEngine::Exec() {
    return ExecPrim(1);
}

// AOffset is 1-based, as in ExecPrim.
bool TRegexEngine::Exec(int AOffset) {
    return ExecPrim(AOffset);
}

bool TRegexEngine::ExecPos(int AOffset) {
    return ExecPrim(AOffset);
}

// Continues after the last match, so a match must exist. Without one it raises error 1007.
bool TRegexEngine::ExecNext() {
    if (FGroupStart[0] < 0 || FGroupEnd[0] < 0) {
        RaiseError(1007);
        return false;
    }
    // FGroupEnd is 0-based, so adding 1 gives the 1-based offset of the unit right after the
    // match.
    int Offset = FGroupEnd[0] + 1;
    // An empty match would be found again at the same place. Starting one unit later moves on: an
    // empty match at index 3 gives offset 5, which is index 4.
    if (FGroupStart[0] == FGroupEnd[0]) ++Offset;
    return ExecPrim(Offset);
}

Char TRegexEngine::Invert(Char Ch) const {
    // The default inversion function is used unless the engine was given its own.
    return FInvertCaseDefault ? InvertCaseFunction(Ch) : FInvertCase(Ch);
}

void TRegexEngine::InvalidateExec() {
    // The next ExecPrim rebuilds the working form, so settings read at preparation take effect.
    if (FExec) FExec->Valid = false;
}

bool TRegexEngine::ExecPrim(int AOffset) {
    // A failed or refused search leaves every group unset.
    ClearMatch();
    if (!IsProgrammOk()) return false;
    if (!FInputAssigned) {
        RaiseError(1005);
        return false;
    }
    // Offsets are 1-based, and anything below 1 raises error 1006.
    if (AOffset < 1) {
        RaiseError(1006);
        return false;
    }
    const int Len = int(FInput.size());
    // Len + 1 is allowed because it is the place after the last unit, where an empty match can
    // still be found.
    if (AOffset > Len + 1) return false;
    TRegexExec& X = *FExec;
    // The working form is rebuilt lazily, only after InvalidateExec or on first use.
    if (!X.Valid) PrepareExec();

    int P = AOffset - 1;
    const Char* In = FInput.data();
    // A literal that every match must contain is looked for once in the rest of the input. If it
    // is missing, no position is tried.
    if (FRequiredAt >= 0) {
        const StringView Must(FProgram.data() + FRequiredAt, std::size_t(FRequiredLen));
        if (StringView(In + P, std::size_t(Len - P)).find(Must) == StringView::npos) return false;
    }
    // Each attempt starts with no open loops. Touched stays false until an attempt writes a group
    // or loop counter.
    FLoopLevel = 0;
    X.Touched = false; // the groups are clear
    // The backtracking budget grows with the text left to search. Each choice MatchAt takes back
    // costs one step, and running out raises error 1016.
    X.StepsLeft = kStepAllowance + kStepsPerChar * (std::int64_t(Len) - P + 1);
    const Char* const End = In + Len;
    // Whether a try at P can succeed, as far as the first two characters tell.
    // Scanned: Q comes from the scan, which has checked what it could.
    auto Worth = [&](int Q, bool Scanned) __attribute__((always_inline)) {
        // After a scan, only what the scan skipped is checked again. A position reached otherwise
        // is checked in full.
        const bool CheckFirst = Scanned ? X.CheckFirst : X.Scan == skVector || X.Scan == skFilter;
        if (CheckFirst && (Q >= Len || !X.First.Has(In[Q]))) return false;
        // When matches must start a word, a word character just before Q rules Q out.
        if (X.WordStart && Q > 0 && X.Word.Has(In[Q - 1])) return false;
        const bool CheckSecond = Scanned ? X.CheckSecond : X.HasSecond && X.ScanOffset == 0;
        if (CheckSecond && (Q + 1 >= Len || !X.ScanSecond.Has(In[Q + 1]))) return false;
        // Pairs checks the first two units together, which a start at the last unit can never
        // satisfy.
        return !X.HasPairs || (Q + 1 < Len && X.Pairs.Has(In[Q], In[Q + 1]));
    };
    // An attempt at Q: by the prefix where it tells, else by the machine. RunEnd: where the leading
    // run from Q ends, -1 when not measured.
    auto Attempt = [&](int Q, int RunEnd) {
        // PrefixMatch can decide alone when the whole program is prefix, or when the caller has
        // already measured the leading run.
        if (X.PrefixWhole || RunEnd >= 0) {
            const TPrefixResult R = PrefixMatch(Q, RunEnd);
            // Open means the prefix cannot decide, so the full machine runs.
            if (R != TPrefixResult::Open) return R == TPrefixResult::Matched;
        }
        return MatchAt(Q);
    };
    auto IsBreak = [&](Char C) { return X.Breaks.Has(C); };
    const TVecLanes &FirstLanes = X.FirstLanes, &SecondLanes = X.SecondLanes, &BreakLanes = X.BreakLanes;
    // MatchAt throws TAbandon after raising an error such as a full stack or an exhausted step
    // budget. The search then reports no match.
    try {
        // An anchored program is tried only at the starting offset.
        if (X.Scan == skAnchor) return Attempt(P, -1);
        if (X.LineLiteral) {
            // Only the starts of the lines that hold the literal, each once.
            const TExecNode& Lit = *X.LineLiteral;
            // Off is where the literal's rarest pair sits, so the scan looks for that pair and
            // steps back by Off to the literal's start.
            const int Off = X.LiteralOffset;
            const int From = P;
            int Tried = -1;
            for (int Q = P;;) {
                // Once the literal no longer fits after Q, no later line can hold it.
                if (Q + Lit.Len > Len) return false;
                const Char* F = ScanVector(In + Q + Off, End, X.LiteralFirstLanes, &X.LiteralSecondLanes);
                if (F >= End) return false;
                const int At = int(F - In) - Off;
                // The next scan starts one past this candidate, so overlapping occurrences are
                // still seen.
                Q = At + 1;
                // The pair scan only matched two units, so the literal is compared in full here.
                if (At + Lit.Len > Len ||
                    std::memcmp(In + At, Lit.Str, std::size_t(Lit.Len) * sizeof(Char)) != 0)
                    continue;
                // Steps back to the first unit of the line that holds the literal. The machine
                // must start there, because the nodes before the literal match no break.
                int S = At;
                while (S > 0 && !IsBreak(In[S - 1]))
                    --S;
                // Line starts before the search offset are skipped. A line holding the literal
                // twice is tried once, because lines are reached in rising order and Tried holds
                // the last one.
                if (S < From || S <= Tried) continue;
                Tried = S;
                if (Worth(S, false) && Attempt(S, -1)) return true;
            }
        }
        if (X.LineStart) {
            // Only the offset (when it begins a line) and the positions after line breaks.
            bool AtLineStart = P == 0 || IsBreak(In[P - 1]);
            for (;;) {
                // The offset is tried only if it begins a line. After that, each position found
                // below does.
                if (AtLineStart && Worth(P, false) && Attempt(P, -1)) return true;
                AtLineStart = true;
                if (P >= Len) return false;
                // Jumps to the next break by vector scan, or walks unit by unit when the break set
                // did not fit a vector test.
                const Char* B = X.VectorBreaks ? ScanVector(In + P, End, BreakLanes, nullptr) : In + P;
                if (!X.VectorBreaks)
                    while (B < End && !IsBreak(*B))
                        ++B;
                if (B >= End) return false;
                // The unit after a break begins a line, and the loop tries it at the top.
                P = int(B - In) + 1;
            }
        }
        // The program begins with a greedy, disjoint repetition of one simple test, such as [a-z]+
        // followed by something else. Starts inside one run all share the run's end, so each run
        // is found and measured once.
        if (X.LeadRun) {
            const TExecNode& R = *X.LeadRun;
            const TCharTest& T = R.Test;
            auto InRun = [&](Char C) __attribute__((always_inline)) {
                return InSimpleSet(T, C);
            };
            // The run's end must be followed by R.Filter when the next node is a literal, and
            // otherwise by a unit from the follow filter.
            const TFirstFilter* Follow = R.HasFilter ? nullptr : &X.Filters[std::size_t(R.FollowIndex)];
            // The units of the set in blocks of 32, a bit each: the runs come from the bits without
            // a branch a unit. The vector test is the set itself where the scan has one.
            const bool Vector = X.Scan == skVector;
            // Returns bit K set when In[Base + K] is in the run's set. Past the end of the input
            // the bits stay 0.
            auto Block = [&](int Base) -> std::uint64_t {
                // The vector mask reads 32 units, so it is used only where that many remain.
                if (Vector && Len - Base >= 32) return Mask32(In + Base, FirstLanes);
                std::uint64_t M = 0;
                for (int K = 0; K < 32 && Base + K < Len; ++K)
                    if (InRun(In[Base + K])) M |= std::uint64_t(1) << K;
                return M;
            };
            int Base = P;
            std::uint64_t M = Block(Base);
            for (;;) {
                // The shifts drop bits below P, so Rest holds only run starts at or after P in
                // this block.
                std::uint64_t Rest = M >> (P - Base) << (P - Base);
                while (!Rest) {
                    Base += 32;
                    if (Base >= Len) return false;
                    // Long gaps go by the scan.
                    if (Vector && Len - Base >= 64 && !M) {
                        const Char* F = ScanVector(In + Base, End, FirstLanes, nullptr);
                        if (F >= End) return false;
                        Base = int(F - In);
                    }
                    M = Block(Base);
                    Rest = M;
                }
                P = Base + std::countr_zero(Rest);
                // The run ends at the first unit after P outside the set.
                const std::uint64_t Out = ~M >> (P - Base) << (P - Base) & 0xFFFFFFFFu;
                int E;
                if (Out)
                    E = Base + std::countr_zero(Out);
                else {
                    // The run reaches past the block, so the rest of it is measured unit by unit.
                    E = Base + 32;
                    while (E < Len && InRun(In[E]))
                        ++E;
                }
                // Fewer repetitions leave a set member next, which is never a valid follower for a
                // disjoint run. So if the unit at E fails, every start in this run fails too.
                if (E < Len && (Follow ? Follow->Has(In[E]) : In[E] == R.Filter))
                    for (int S = P; E - S >= R.Min; ++S) {
                        if (Worth(S, false) && Attempt(S, E)) return true;
                        // With word starts only, the run is of word characters: none starts further in.
                        if (X.WordStart) break;
                    }
                // The unit at E is not in the set, so the next run begins after it.
                P = E;
                // A run that ended past this block's 32 units needs a fresh block from P.
                // Otherwise the same bits are reused and shifted from P.
                if (P - Base >= 32) {
                    if (P >= Len) return false;
                    Base = P;
                    M = Block(Base);
                }
            }
        }
        for (;;) {
            switch (X.Scan) {
            case skVector: {
                // The scan finds the rarest pair at Off inside the literal, and P is moved back by
                // Off to the literal's start.
                const int Off = X.ScanOffset;
                // The unit at offset Off must exist for P to begin a match.
                if (P + Off >= Len) return false;
                // A case-folded literal scan looks from P itself. It is set only for a
                // case-insensitive literal, whose offset stays 0.
                const Char* F = X.UnitScan ? X.UnitScan(In + P, End, X.Units)
                                           : ScanVector(In + P + Off, End, FirstLanes,
                                                        X.HasSecond ? &SecondLanes : nullptr);
                if (F >= End) return false;
                P = int(F - In) - Off;
                break;
            }
            // Without a vector test, units are checked against the first-character filter one at a
            // time, or the first pair against the pair filter.
            case skFilter:
                if (X.HasPairs) { // the two first characters together rule out more positions
                    while (P + 1 < Len && !X.Pairs.Has(In[P], In[P + 1]))
                        ++P;
                    if (P + 1 >= Len) return false;
                    break;
                }
                while (P < Len && !X.First.Has(In[P]))
                    ++P;
                if (P >= Len) return false;
                break;
            // With no filter, every position is tried up to Len, so an empty match at the end of
            // the input is still found.
            default:
                if (P > Len) return false;
                break;
            }
            if (Worth(P, true) && Attempt(P, -1)) return true;
            // After a failed attempt the next position is tried.
            ++P;
            // Positions inside a word cannot start one, so the rest of it is skipped.
            if (X.WordStart) // no word starts inside this word
                while (P < Len && X.Word.Has(In[P]))
                    ++P;
        }
    } catch (const TAbandon&) {
        // Errors have already been raised inside MatchAt, so the search only reports failure here.
        return false;
    }
}

// Whether the L units of the input at P are those at From.
bool TRegexEngine::SameText(int P, int From, int L, bool CI) const {
    // The caller must ensure that P + L and From + L lie inside the input.
    const Char* In = FInput.data();
    // Most tries differ in their first unit: that one is compared without a call.
    if (!CI)
        return L <= 0 ||
               (In[P] == In[From] && std::memcmp(In + P, In + From, std::size_t(L) * sizeof(Char)) == 0);
    // Ignoring case, units are equal when they match as they are or when the first one's inverted
    // case equals the second.
    for (int K = 0; K < L; ++K) {
        const Char A = In[P + K], B = In[From + K];
        if (A != B && Invert(A) != B) return false;
    }
    return true;
}

// The nodes that every match from Start goes through first, as the machine would take them: they
// hold no choice, so failing them is failing the attempt, found without its setup, and reaching the
// end through them is the match (its groups set as the machine sets them). RunEnd: where the
// leading run from Start ends.
TRegexEngine::TPrefixResult TRegexEngine::PrefixMatch(int Start, int RunEnd) {
    // Groups are written to the engine's spans only when the prefix reaches END. On Failed or Open
    // nothing is changed.
    const TRegexExec& X = *FExec;
    const Char* const In = FInput.data();
    const int Len = int(FInput.size());
    // Only the groups that the prefix opens and closes are read: their places are written first.
    std::int32_t OpenAt[NSUBEXP], GroupStart[NSUBEXP], GroupEnd[NSUBEXP];
    // Pos moves along the input exactly as the machine would through the same nodes.
    int Pos = Start;
    for (const TExecNode* N : X.Prefix) {
        switch (N->Op) {
        case xBOL:
            if (Pos != 0) return TPrefixResult::Failed;
            break;
        case xBOUND:
        case xNOTBOUND: {
            // A boundary holds when exactly one side of Pos is a word unit. The input's edges
            // count as non-word.
            const bool Before = Pos > 0 && X.Word.Has(In[Pos - 1]);
            const bool After = Pos < Len && X.Word.Has(In[Pos]);
            if ((Before != After) != (N->Op == xBOUND)) return TPrefixResult::Failed;
            break;
        }
        case xOPEN:
            // The open position is kept locally until the close, which the prefix only holds after
            // its open.
            OpenAt[N->Group] = Pos;
            break;
        case xCLOSE:
            GroupStart[N->Group] = OpenAt[N->Group];
            GroupEnd[N->Group] = Pos;
            break;
        case xTEST:
            // Only simple tests are taken into the prefix, so checking one unit is enough.
            if (Pos >= Len || !InSimpleSet(N->Test, In[Pos])) return TPrefixResult::Failed;
            ++Pos;
            break;
        case xEXACTLY:
            if (Len - Pos < N->Len || std::memcmp(In + Pos, N->Str, std::size_t(N->Len) * sizeof(Char)) != 0)
                return TPrefixResult::Failed;
            Pos += N->Len;
            break;
        case xEXACTLYCI:
            // Alt holds each unit in its other case, so either form passes.
            if (Len - Pos < N->Len) return TPrefixResult::Failed;
            for (int K = 0; K < N->Len; ++K)
                if (In[Pos + K] != N->Str[K] && In[Pos + K] != N->Alt[K]) return TPrefixResult::Failed;
            Pos += N->Len;
            break;
        case xREPEAT: { // greedy, and what follows never begins with what it repeats, or ends the match
            // The leading run's end was measured by the caller, and a start inside the run shares
            // that end.
            if (N == X.LeadRun && Pos == Start && RunEnd >= 0) { // the caller has measured it
                Pos = RunEnd;
                break;
            }
            // Max may be kInfinite, so the count is also capped by the input left.
            const int Limit = std::min(N->Max, Len - Pos);
            int C = 0;
            if (N->Test.Kind == ctBits) // the common kind, without a switch a unit
                while (C < Limit && N->Test.Set->Has(In[Pos + C]))
                    ++C;
            else
                while (C < Limit && InSimpleSet(N->Test, In[Pos + C]))
                    ++C;
            if (C < N->Min) return TPrefixResult::Failed;
            Pos += C;
            // END comes next, so any count ends the match, and the longest is what the machine
            // takes first.
            if (N->Final) break;
            // A prefix repetition is disjoint unless it is final, so if the longest run is not
            // followed by a valid unit, no shorter one is either.
            if (Pos >= Len ||
                !(N->HasFilter ? In[Pos] == N->Filter : X.Filters[std::size_t(N->FollowIndex)].Has(In[Pos])))
                return TPrefixResult::Failed;
            break;
        }
        case xBREF: { // to a group closed before it
            // The group was closed earlier in this prefix, so its local span is set.
            const int L = GroupEnd[N->Group] - GroupStart[N->Group];
            if (Len - Pos < L || !SameText(Pos, GroupStart[N->Group], L, N->CaseInsensitive))
                return TPrefixResult::Failed;
            Pos += L;
            break;
        }
        case xEND:
            // Groups the prefix did not close are cleared, because an earlier machine attempt may
            // have left values in them. When no group was ever written, the loop is skipped.
            for (int G = 1; G < NSUBEXP && (X.Touched || X.PrefixClosed); ++G) {
                const bool Closed = X.PrefixClosed >> G & 1;
                FGroupStart[G] = Closed ? GroupStart[G] : -1;
                FGroupEnd[G] = Closed ? GroupEnd[G] : -1;
            }
            FGroupStart[0] = Start;
            FGroupEnd[0] = Pos;
            return TPrefixResult::Matched;
        // Any other node holds a choice or needs state that the prefix does not keep.
        default:
            return TPrefixResult::Open;
        }
    }
    // The prefix stopped before END, so the machine must do the rest.
    return TPrefixResult::Open;
}

// One attempt at Start. On success entry 0 holds the match.
bool TRegexEngine::MatchAt(int Start) {
    // The backtracking stack is kept in the prepared form between attempts and searches. Sp starts
    // at 0 for each attempt.
    TRegexExec& X = *FExec;
    // An earlier attempt wrote group spans or loop counters, which must not leak into this one.
    // Group 0 is written only on success.
    if (X.Touched) {
        for (int I = 1; I < NSUBEXP; ++I) {
            FGroupStart[I] = -1;
            FGroupEnd[I] = -1;
        }
        FLoopLevel = 0;
        X.Touched = false;
    }
    const TExecNode* const Nodes = X.Nodes.data();
    const Char* const In = FInput.data();
    const int Len = int(FInput.size());
    const TFirstFilter* const Filters = X.Filters.data();
    const TLiteralTrie* const Tries = X.Tries.data();
    const TCharBits& Seps = X.Separators;
    const TCharBits& Word = X.Word;
    // With a paired separator, its head followed by its tail counts as one line break in the
    // multi-line tests.
    const bool Pair = X.PairAssigned;
    const Char Head = X.PairHead, TailC = X.PairTail;

    std::size_t Sp = 0;
    // St points into the stack's storage, so it must be refreshed each time the vector is resized.
    TFrame* St = X.Stack.data();
    // A deep attempt may grow the stack a lot; beyond what is kept between searches, it is not
    // kept beyond the attempt.
    auto TrimStack = [&X] {
        // Only the extra frames from a deep attempt are released. The kept size is reused by later
        // attempts.
        if (X.Stack.size() > kKeptFrames) {
            X.Stack.resize(kKeptFrames);
            X.Stack.shrink_to_fit();
        }
    };
    // The guard trims the stack when MatchAt returns or throws. It is created once, on the first
    // growth past kKeptFrames.
    std::optional<TScopeExit<decltype(TrimStack)>> Trim; // made only when the stack grows that far
    // The stack starts at 1024 frames and doubles. Reaching kMaxFrames raises error 1014 and
    // abandons the search.
    auto Push = [&](std::int32_t Kind, std::int32_t Node, std::int32_t Pos, std::int32_t Extra) {
        if (Sp == X.Stack.size()) {
            if (Sp >= kMaxFrames) {
                RaiseError(1014);
                throw TAbandon{};
            }
            const std::size_t Size = std::max<std::size_t>(1024, X.Stack.size() * 2);
            if (Size > kKeptFrames && !Trim) Trim.emplace(TrimStack);
            X.Stack.resize(Size);
            // The resize may move the storage, which would leave St dangling without this refresh.
            St = X.Stack.data();
        }
        St[Sp++] = TFrame{Kind, Node, Pos, Extra};
    };
    // Raises the error and unwinds to ExecPrim, which turns it into a failed search.
    auto Fatal = [&](int Code) {
        RaiseError(Code);
        throw TAbandon{};
    };
    // The caller guarantees P < Len. Kinds other than these single-unit tests always fail.
    auto TestChar = [&](const TCharTest& T, int P) __attribute__((always_inline))->bool { // P < Len
        const Char C = In[P];
        switch (T.Kind) {
        case ctAny:
        case ctChar:
        case ctChar2:
        case ctBits:
            return InSimpleSet(T, C);
        case ctAnyML:
            // A dot that excludes line breaks rejects a separator, and also rejects the head of a
            // head-and-tail pair.
            return !Seps.Has(C) && !(Pair && C == Head && P + 1 < Len && In[P + 1] == TailC);
        default:
            return false;
        }
    };
    // Width of one repetition: 1, or the group's length for a back-reference (-1: group unset).
    auto RepWidth = [&](const TCharTest& T) -> int {
        // A repetition whose repeated test was never filled raises error 1000.
        if (T.Kind == ctNone) Fatal(1000);
        if (T.Kind != ctBref) return 1;
        const int S = FGroupStart[T.Group], E = FGroupEnd[T.Group];
        // An unset or reversed group gives -1, and RepWidth's caller then treats the repetition as
        // unset.
        if (S < 0 || E < 0 || E < S) return -1;
        return E - S;
    };
    auto OneRep = [&](const TCharTest& T, int P, int W) -> bool {
        // A repetition must fit in the input left: a 3-unit group cannot repeat at 2 units from
        // the end.
        if (W > Len - P) return false;
        if (T.Kind == ctBref) return SameText(P, FGroupStart[T.Group], W, T.CaseInsensitive);
        return TestChar(T, P);
    };
    auto CountReps = [&](const TCharTest& T, int P, std::int32_t Max, int W) __attribute__((always_inline))
                         ->int {
        // Room counts whole widths that fit. With 7 units left and width 3, at most 2 repetitions
        // are counted.
        const int Room = (Len - P) / W;
        const int Limit = Max < Room ? Max : Room;
        int C = 0;
        switch (T.Kind) {
        case ctAny:
            // The dot that takes every unit matches as many units as fit, without reading them.
            return Limit;
        case ctChar:
            while (C < Limit && In[P + C] == T.C1)
                ++C;
            return C;
        case ctChar2:
            while (C < Limit && (In[P + C] == T.C1 || In[P + C] == T.C2))
                ++C;
            return C;
        case ctBits:
            while (C < Limit && T.Set->Has(In[P + C]))
                ++C;
            return C;
        case ctAnyML:
            while (C < Limit && TestChar(T, P + C))
                ++C;
            return C;
        // Each copy of the group is compared at its own offset, P + C * W.
        default: // back-reference
            while (C < Limit && SameText(P + C * W, FGroupStart[T.Group], W, T.CaseInsensitive))
                ++C;
            return C;
        }
    };
    // Whether a repetition may end at Q: the character there can begin what follows it.
    auto FollowOk = [&](const TExecNode& R, int Q) {
        // A following literal needs its first unit at Q. With no filter at all, neither condition
        // is used by callers.
        if (R.HasFilter) return Q < Len && In[Q] == R.Filter;
        return Q < Len && Filters[R.FollowIndex].Has(In[Q]);
    };
    auto AltPass = [&](const TExecNode& B, int P) {
        // An alternative whose first units are known is skipped when the unit at P cannot begin
        // it. At the end of the input it is always skipped.
        return !B.HasAltFilter || (P < Len && Filters[B.FirstIndex].Has(In[P]));
    };
    auto NextAlt = [&](int B) {
        // Alternatives are chained through Next. Any other kind of node there ends the chain.
        const int N = Nodes[B].Next;
        return N >= 0 && Nodes[N].Op == xBRANCH ? N : -1;
    };

    int N = X.Start;
    int Pos = Start;
    for (;;) {
        const TExecNode& Node = Nodes[N];
        switch (Node.Op) {
        case xEND:
            FGroupStart[0] = Start;
            FGroupEnd[0] = Pos;
            return true;
        case xBOL:
            // This kind of line start only holds at the very start of the input.
            if (Pos != 0) goto Fail;
            N = Node.Next;
            continue;
        case xEOL:
            if (Pos != Len) goto Fail;
            N = Node.Next;
            continue;
        case xBOLML:
            // Position 0 is always a line start. After a full head-and-tail pair it is one,
            // between the head and tail it is not, and otherwise a separator just before it makes
            // it one.
            if (Pos > 0) {
                const Char Prev = In[Pos - 1];
                bool Ok;
                if (Pair && Prev == TailC && Pos >= 2 && In[Pos - 2] == Head)
                    Ok = true;
                else if (Pair && Prev == Head && Pos < Len && In[Pos] == TailC)
                    Ok = false;
                else
                    Ok = Seps.Has(Prev);
                if (!Ok) goto Fail;
            }
            N = Node.Next;
            continue;
        case xEOLML:
            // The end of the input is always a line end. Before a full pair it is one, on a pair's
            // tail it is not, and otherwise a separator at Pos makes it one.
            if (Pos < Len) {
                const Char Cur = In[Pos];
                bool Ok;
                if (Pair && Cur == Head && Pos + 1 < Len && In[Pos + 1] == TailC)
                    Ok = true;
                else if (Pair && Pos > 0 && In[Pos - 1] == Head && Cur == TailC)
                    Ok = false;
                else
                    Ok = Seps.Has(Cur);
                if (!Ok) goto Fail;
            }
            N = Node.Next;
            continue;
        case xBOUND:
        case xNOTBOUND: {
            const bool Before = Pos > 0 && Word.Has(In[Pos - 1]);
            const bool After = Pos < Len && Word.Has(In[Pos]);
            if ((Before != After) != (Node.Op == xBOUND)) goto Fail;
            N = Node.Next;
            continue;
        }
        case xTEST:
            if (Pos >= Len || !TestChar(Node.Test, Pos)) goto Fail;
            ++Pos;
            N = Node.Next;
            continue;
        // A unit loop compares directly, avoiding a call for the short literals typical here.
        case xEXACTLY: {
            if (Len - Pos < Node.Len) goto Fail;
            const Char* Q = In + Pos;
            for (int K = 0; K < Node.Len; ++K)
                if (Q[K] != Node.Str[K]) goto Fail;
            Pos += Node.Len;
            N = Node.Next;
            continue;
        }
        case xEXACTLYCI: {
            if (Len - Pos < Node.Len) goto Fail;
            for (int K = 0; K < Node.Len; ++K) {
                const Char C = In[Pos + K];
                if (C != Node.Str[K] && C != Node.Alt[K]) goto Fail;
            }
            Pos += Node.Len;
            N = Node.Next;
            continue;
        }
        case xBRANCH: {
            // An alternation of plain literals is matched through its character tree. Find starts
            // with -1 and, on a retry, resumes from the alternative it last returned.
            if (Node.Trie >= 0) {
                int Alt, L;
                bool More;
                if (!Tries[Node.Trie].Find(In, Pos, Len, -1, Alt, L, More)) goto Fail;
                // More says another alternative could still match here, so a frame keeps that
                // chance for backtracking.
                if (More) Push(fkTrie, N, Pos, Alt);
                Pos += L;
                // Every literal of the tree continues at the same node, Join.
                N = Tries[Node.Trie].Join;
                continue;
            }
            // A lone BRANCH is only a group around its operand and holds no choice.
            if (NextAlt(N) < 0) { // a single alternative
                N = Node.Operand;
                continue;
            }
            // Alternatives whose first units rule out Pos are passed over without a frame.
            int A = N;
            while (A >= 0 && !AltPass(Nodes[A], Pos))
                A = NextAlt(A);
            if (A < 0) goto Fail;
            int B = NextAlt(A);
            while (B >= 0 && !AltPass(Nodes[B], Pos))
                B = NextAlt(B);
            // Only the next possible alternative is saved. Resuming at B re-enters this case,
            // which then saves the one after B.
            if (B >= 0) Push(fkBranch, B, Pos, 0);
            N = Nodes[A].Operand;
            continue;
        }
        case xJUMP:
            N = Node.Next;
            continue;
        case xOPEN:
            // With an empty stack there is nothing to backtrack to, and failure ends the attempt,
            // so no undo entry is needed.
            if (Sp) Push(fkUndoOpen, Node.Group, 0, X.OpenAt[Node.Group]);
            X.OpenAt[Node.Group] = Pos;
            N = Node.Next;
            continue;
        case xCLOSE:
            // The undo frame keeps the old end in Pos and the old start in Extra.
            if (Sp) Push(fkUndoClose, Node.Group, FGroupEnd[Node.Group], FGroupStart[Node.Group]);
            FGroupStart[Node.Group] = X.OpenAt[Node.Group];
            FGroupEnd[Node.Group] = Pos;
            // Marks that a later attempt must clear the groups.
            X.Touched = true;
            N = Node.Next;
            continue;
        case xBREF: {
            const int S = FGroupStart[Node.Group], E = FGroupEnd[Node.Group];
            // A reference to an unset group fails instead of matching empty.
            if (S < 0 || E < 0 || E < S || Len - Pos < E - S) goto Fail;
            if (!SameText(Pos, S, E - S, Node.CaseInsensitive)) goto Fail;
            Pos += E - S;
            N = Node.Next;
            continue;
        }
        case xREPEAT: {
            const int W = RepWidth(Node.Test);
            // A width of 0 means the group matched empty and repeats without moving.
            if (W <= 0) {
                // An unset group repeats no time; an empty one repeats without moving.
                if (W < 0 && Node.Min > 0) goto Fail;
                N = Node.Next;
                continue;
            }
            int C;
            if (Node.Greedy) {
                // Greedy takes the most repetitions first, then gives them back one at a time on
                // backtracking.
                C = CountReps(Node.Test, Pos, Node.Max, W);
                if (C < Node.Min) goto Fail;
                // A disjoint repetition cannot end early: the unit after a shorter run is itself
                // repeated, so only the full count is kept.
                if (Node.Disjoint) { // fewer repetitions leave a repeated character next: no use
                    if (!FollowOk(Node, Pos + C * W)) goto Fail;
                } else {
                    if (Node.HasFilter || Node.FollowIndex >= 0) {
                        // The count backs off to the largest one whose next unit can begin what
                        // follows. With counts 3 to 0 and only count 1 followed by the right unit,
                        // C becomes 1.
                        while (C >= Node.Min && !FollowOk(Node, Pos + C * W))
                            --C;
                        if (C < Node.Min) goto Fail;
                    }
                    // The saved frame tries C - 1 and lower on failure. A final repetition needs
                    // none, because END accepts its longest run.
                    if (C > Node.Min && !Node.Final) Push(fkRepeatG, N, Pos, C - 1);
                }
            } else {
                // A lazy repetition takes the minimum first, then grows one step at a time on
                // backtracking.
                C = CountReps(Node.Test, Pos, Node.Min, W);
                if (C < Node.Min) goto Fail;
                if (Node.HasFilter || Node.FollowIndex >= 0)
                    while (!FollowOk(Node, Pos + C * W)) {
                        if (C >= Node.Max || !OneRep(Node.Test, Pos + C * W, W)) goto Fail;
                        ++C;
                    }
                // The saved frame holds the next larger count to try.
                if (C < Node.Max) Push(fkRepeatNG, N, Pos, C + 1);
            }
            Pos += C * W;
            N = Node.Next;
            continue;
        }
        case xLOOPENTRY:
            // More than LoopStackMax nested loops raise error 1014.
            if (FLoopLevel >= LoopStackMax) Fatal(1014);
            if (Sp) Push(fkUndoIdx, 0, 0, FLoopLevel);
            ++FLoopLevel;
            // The new level's counter was left by any earlier use of the level, so its old value
            // is saved before it is reset.
            if (Sp) Push(fkUndoCount, FLoopLevel, 0, FLoopCounters[FLoopLevel]);
            FLoopCounters[FLoopLevel] = 0;
            X.Touched = true;
            N = Node.Next;
            continue;
        case xLOOP: {
            // A loop end without an open loop raises error 1015.
            if (FLoopLevel <= 0) Fatal(1015);
            const int Level = FLoopLevel;
            const std::int32_t Count = FLoopCounters[Level];
            // Until the minimum is reached, another pass is taken with no choice saved.
            if (Count < Node.Min) {
                if (Sp) Push(fkUndoCount, Level, 0, Count);
                FLoopCounters[Level] = Count + 1;
                N = Node.Operand;
                continue;
            }
            if (Node.Greedy && Count < Node.Max) {
                // The exit frame is pushed below the counter's undo frame. On failure the counter
                // is restored first, and then the exit is tried with the count from before this
                // pass.
                Push(fkLoopExit, N, Pos, 0);
                Push(fkUndoCount, Level, 0, Count);
                FLoopCounters[Level] = Count + 1;
                N = Node.Operand;
                continue;
            }
            // A lazy loop leaves first and saves the chance of one more pass.
            if (!Node.Greedy && Count < Node.Max) Push(fkLoopMore, N, Pos, 0);
            // Leaving the loop drops its level, and an undo frame restores it if the attempt backs
            // up past this point.
            if (Sp) Push(fkUndoIdx, 0, 0, FLoopLevel);
            --FLoopLevel;
            N = Node.Next;
            continue;
        }
        case xBAD:
        default:
            // A broken node raises its own error code, such as 1002 for a link that leads to no
            // node.
            Fatal(Node.ErrorCode);
        }

    Fail:
        for (;;) {
            // An empty stack means every choice has been tried, so the attempt fails.
            if (Sp == 0) return false;
            const TFrame F = St[--Sp];
            // Only frames of kinds up to fkLoopMore, which are choices, use up the step budget.
            // Undo entries are free.
            if (F.Kind <= fkLoopMore && --X.StepsLeft < 0) Fatal(1016);
            switch (F.Kind) {
            case fkUndoOpen:
                X.OpenAt[F.Node] = F.Extra;
                // Undo entries restore state and keep popping until a choice is found.
                continue;
            case fkUndoClose:
                FGroupStart[F.Node] = F.Extra;
                FGroupEnd[F.Node] = F.Pos;
                continue;
            case fkUndoCount:
                FLoopCounters[F.Node] = F.Extra;
                continue;
            case fkUndoIdx:
                FLoopLevel = F.Extra;
                continue;
            case fkBranch:
                N = F.Node;
                Pos = F.Pos;
                break;
            case fkTrie: {
                const TLiteralTrie& T = Tries[Nodes[F.Node].Trie];
                int Alt, L;
                bool More;
                // The tree holds no further alternative here, so this choice is exhausted.
                if (!T.Find(In, F.Pos, Len, F.Extra, Alt, L, More)) continue;
                if (More) Push(fkTrie, F.Node, F.Pos, Alt);
                Pos = F.Pos + L;
                N = T.Join;
                break;
            }
            case fkRepeatG: {
                const TExecNode& R = Nodes[F.Node];
                const int W = RepWidth(R.Test);
                // Extra is the next count to try, still checked against the follower.
                int C = F.Extra;
                if (R.HasFilter || R.FollowIndex >= 0)
                    while (C >= R.Min && !FollowOk(R, F.Pos + C * W))
                        --C;
                // No count down to Min can be followed, so the choice is dropped.
                if (C < R.Min) continue;
                if (C > R.Min) Push(fkRepeatG, F.Node, F.Pos, C - 1);
                Pos = F.Pos + C * W;
                N = R.Next;
                break;
            }
            case fkRepeatNG: {
                const TExecNode& R = Nodes[F.Node];
                const int W = RepWidth(R.Test);
                // Extra is the count to try next. The repetition at index C - 1 must still match
                // before that count holds.
                int C = F.Extra;
                if (C > R.Max || !OneRep(R.Test, F.Pos + (C - 1) * W, W)) continue;
                bool Found = true;
                if (R.HasFilter || R.FollowIndex >= 0)
                    while (!FollowOk(R, F.Pos + C * W)) {
                        if (C >= R.Max || !OneRep(R.Test, F.Pos + C * W, W)) {
                            Found = false;
                            break;
                        }
                        ++C;
                    }
                if (!Found) continue;
                if (C < R.Max) Push(fkRepeatNG, F.Node, F.Pos, C + 1);
                Pos = F.Pos + C * W;
                N = R.Next;
                break;
            }
            // The loop is left at the position where its last full pass ended.
            case fkLoopExit:
                Pos = F.Pos;
                if (Sp) Push(fkUndoIdx, 0, 0, FLoopLevel);
                --FLoopLevel;
                N = Nodes[F.Node].Next;
                break;
            case fkLoopMore:
                Pos = F.Pos;
                // One more pass of a lazy loop. Its counter is saved so that this pass can be
                // undone.
                if (Sp) Push(fkUndoCount, FLoopLevel, 0, FLoopCounters[FLoopLevel]);
                ++FLoopCounters[FLoopLevel];
                N = Nodes[F.Node].Operand;
                break;
            default:
                // A frame of unknown kind raises error 1001.
                Fatal(1001);
            }
            // A choice was resumed, so the machine runs again from N and Pos.
            break;
        }
    }
}

// ---- The working form of the program ------------------------------------------------------------

namespace {

// First characters of a match from a node. Returns whether the end of the program can be
// reached without consuming a character; Unknown when the nodes cannot tell (back-references)
// or the look went too far.
struct TFirstScan {
    // The working nodes after the repeat and loop rewrites, before jumps are threaded.
    const std::vector<TExecNode>& Nodes;
    // Visited holds, per node, the Stamp of the last scan that reached it. A new stamp stands for
    // a cleared array.
    std::vector<int>& Visited;
    int Stamp;
    // Each node visited costs one. When the budget runs out the result is Unknown rather than a
    // partial set.
    int Budget;
    bool Unknown = false;
    // Per group, the first characters of every text it can capture, where the group's body always
    // takes at least one character: what a back-reference to it begins with.
    const std::array<std::optional<TFirstFilter>, TRegexEngine::NSUBEXP>* Groups = nullptr;
    std::function<Char(Char)> Invert = {}; // with Groups, for references that ignore case

    // Members above 255 are kept only as the High flag. Kinds with no fixed set, such as
    // back-references, make the result Unknown.
    void AddTest(TFirstFilter& F, const TCharTest& T) {
        switch (T.Kind) {
        case ctChar:
            F.Add(T.C1);
            break;
        case ctChar2:
            F.Add(T.C1);
            F.Add(T.C2);
            break;
        case ctBits:
            for (int C = 0; C < 256; ++C)
                if (T.Set->Has(Char(C))) F.Add(Char(C));
            if (HasHigh(*T.Set)) F.High = true;
            break;
        case ctAny:
        case ctAnyML:
            AddAll(F);
            break;
        default:
            Unknown = true;
            break;
        }
    }

    // Adds to F every unit that can begin a match from N. It returns true when END can be reached
    // from N without taking a unit.
    bool Scan(int N, TFirstFilter& F) {
        for (;;) {
            // A missing link, or a look past the budget, marks the scan Unknown. It also returns
            // true so that callers never trust F.
            if (N < 0 || --Budget < 0) {
                Unknown = true;
                return true;
            }
            // A node reached twice in one scan has already added its units. A loop back to it adds
            // nothing and finds no empty path.
            if (Visited[std::size_t(N)] == Stamp) return false;
            Visited[std::size_t(N)] = Stamp;
            const TExecNode& Node = Nodes[std::size_t(N)];
            switch (Node.Op) {
            case xEND:
                return true;
            // Zero-width nodes take no unit, so the first units come from what follows them.
            case xBOL:
            case xEOL:
            case xBOLML:
            case xEOLML:
            case xBOUND:
            case xNOTBOUND:
            case xJUMP:
            case xOPEN:
            case xCLOSE:
            case xLOOPENTRY:
                N = Node.Next;
                continue;
            case xTEST:
                AddTest(F, Node.Test);
                return false;
            // A literal begins with its first unit, and nothing after it matters.
            case xEXACTLY:
                F.Add(Node.Str[0]);
                return false;
            case xEXACTLYCI:
                F.Add(Node.Str[0]);
                F.Add(Node.Alt[0]);
                return false;
            case xBRANCH: {
                const int Next = Node.Next;
                // A lone BRANCH holds no choice and is looked through.
                if (Next < 0 || Nodes[std::size_t(Next)].Op != xBRANCH) {
                    N = Node.Operand;
                    continue;
                }
                // A match can begin in this alternative or in a later one. Either may let an empty
                // match through.
                bool Empty = Scan(Node.Operand, F);
                Empty |= Scan(Next, F);
                return Empty;
            }
            case xREPEAT:
                if (Node.Test.Kind == ctBref || Node.Test.Kind == ctNone) {
                    Unknown = true;
                    return true;
                }
                AddTest(F, Node.Test);
                // A repetition of at least one takes a unit from its own test. With Min 0, what
                // follows may come first.
                if (Node.Min > 0) return false;
                N = Node.Next;
                continue;
            case xLOOP: {
                // A loop can go into its body or leave.
                bool Empty = Scan(Node.Operand, F);
                Empty |= Scan(Node.Next, F);
                return Empty;
            }
            case xBREF: {
                // An unset group fails the reference, so the group's own first characters (either
                // case of them, where case is ignored) are all that the reference can begin with.
                const auto* G = Groups ? &(*Groups)[std::size_t(Node.Group)] : nullptr;
                // A group without known first units, or a reference that ignores case with no way
                // to invert case, makes the result Unknown.
                if (!G || !*G || (Node.CaseInsensitive && !Invert)) {
                    Unknown = true;
                    return true;
                }
                // Ignoring case, a unit whose inverted case begins the group is added as well.
                for (int C = 0; C < 256; ++C)
                    if ((*G)->Has(Char(C)) || (Node.CaseInsensitive && (*G)->Has(Invert(Char(C)))))
                        F.Add(Char(C));
                // Above 255 a character may also be another case of one below.
                if ((*G)->High || Node.CaseInsensitive) F.High = true;
                return false;
            }
            default: // back-references to other groups and broken nodes
                Unknown = true;
                return true;
            }
        }
    }
};

// The literal that every match begins with, along one path of zero-width nodes.
const TExecNode* LeadingLiteral(const std::vector<TExecNode>& Nodes, int N) {
    // Follows the single path from N through zero-width nodes, at most 64 steps. Any choice or
    // other node means there is no leading literal.
    for (int Steps = 0; Steps < 64 && N >= 0; ++Steps) {
        const TExecNode& Node = Nodes[std::size_t(N)];
        switch (Node.Op) {
        case xBOL:
        case xEOL:
        case xBOLML:
        case xEOLML:
        case xBOUND:
        case xNOTBOUND:
        case xJUMP:
        case xOPEN:
        case xCLOSE:
            N = Node.Next;
            continue;
        case xBRANCH:
            // A real alternation has no single literal.
            if (Node.Next >= 0 && Nodes[std::size_t(Node.Next)].Op == xBRANCH) return nullptr;
            N = Node.Operand;
            continue;
        case xEXACTLY:
        case xEXACTLYCI:
            return &Node;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// The pairs of characters that every match begins with, when each way into the program starts
// with a literal of two or more characters; false otherwise.
constexpr std::size_t kMaxPairs = 4096;
// Each alternative must lead to a literal of two or more units, and every pair found goes into
// Out. Depth limits nesting to 16, and kMaxPairs caps Out's size.
bool CollectPairs(const std::vector<TExecNode>& Nodes, int N, std::vector<std::pair<Char, Char>>& Out,
                  int Depth = 0) {
    for (int Steps = 0; Steps < 64 && Depth < 16 && Out.size() <= kMaxPairs; ++Steps) {
        if (N < 0) return false;
        const TExecNode& Node = Nodes[std::size_t(N)];
        switch (Node.Op) {
        case xBOL:
        case xEOL:
        case xBOLML:
        case xEOLML:
        case xBOUND:
        case xNOTBOUND:
        case xJUMP:
        case xOPEN:
        case xCLOSE:
            N = Node.Next;
            continue;
        case xEXACTLY:
            // A one-unit literal cannot give a pair.
            if (Node.Len < 2) return false;
            Out.push_back({Node.Str[0], Node.Str[1]});
            return true;
        case xEXACTLYCI:
            if (Node.Len < 2) return false;
            // Ignoring case gives four pairs: both cases of the first unit with both cases of the
            // second.
            for (Char A : {Node.Str[0], Node.Alt[0]})
                for (Char B : {Node.Str[1], Node.Alt[1]})
                    Out.push_back({A, B});
            return true;
        case xBRANCH: {
            const int Next = Node.Next;
            if (Next < 0 || Nodes[std::size_t(Next)].Op != xBRANCH) {
                N = Node.Operand;
                continue;
            }
            // Every alternative must give pairs, or the match could begin with a pair not in Out.
            for (int A = N; A >= 0 && Nodes[std::size_t(A)].Op == xBRANCH;) {
                if (!CollectPairs(Nodes, Nodes[std::size_t(A)].Operand, Out, Depth + 1)) return false;
                const int B = Nodes[std::size_t(A)].Next;
                A = B >= 0 && Nodes[std::size_t(B)].Op == xBRANCH ? B : -1;
            }
            return Out.size() <= kMaxPairs;
        }
        default:
            return false;
        }
    }
    return false;
}

// Where in a literal the pair of neighbours that text holds least often begins, by a rough idea
// of how common characters are in source text.
int RarestPair(const TExecNode& Lit) {
    // Lower scores mean rarer units. Common lowercase letters and the space score 4, other
    // lowercase letters 3, some punctuation and the tab 2, uppercase letters and digits 1, and all
    // else 0.
    auto Commonness = [](Char C) {
        if (C == u' ' || C == u'e' || C == u't' || C == u'a' || C == u'o' || C == u'i' || C == u'n' ||
            C == u's' || C == u'r')
            return 4;
        if (C >= u'a' && C <= u'z') return 3;
        if (C == u'(' || C == u')' || C == u';' || C == u',' || C == u'.' || C == u'\t') return 2;
        if ((C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')) return 1;
        return 0;
    };
    int Best = 0, BestScore = 1 << 30;
    // Every adjacent pair is scored, and the earliest of equal lows is kept. For "ifx(", the
    // scores are 7, 6 and 5, so the offset is 2.
    for (int K = 0; K + 1 < Lit.Len; ++K) {
        const int Score = Commonness(Lit.Str[K]) + Commonness(Lit.Str[K + 1]);
        if (Score < BestScore) {
            Best = K;
            BestScore = Score;
        }
    }
    return Best;
}

// The literal of two or more characters that every match holds in the line where it begins: the
// nodes before it, along the one way from N, match no line break. Null when there is none.
const TExecNode* LineLiteral(const std::vector<TExecNode>& Nodes, int N, const TCharBits& Breaks) {
    // A test passes when it can never match a break unit. Wider kinds, such as the dot, are
    // refused.
    auto NoBreak = [&](const TCharTest& T) {
        switch (T.Kind) {
        case ctChar:
        case ctChar2:
            return !Breaks.Has(T.C1) && !Breaks.Has(T.C2);
        case ctBits:
            // The two bit sets are intersected word by word.
            for (std::size_t W = 0; W < Breaks.Bits.size(); ++W)
                if (T.Set->Bits[W] & Breaks.Bits[W]) return false;
            return true;
        default:
            return false;
        }
    };
    for (int Steps = 0; Steps < 64 && N >= 0; ++Steps) {
        const TExecNode& Node = Nodes[std::size_t(N)];
        switch (Node.Op) {
        case xBOL:
        case xBOLML:
        case xBOUND:
        case xNOTBOUND:
        case xOPEN:
        case xCLOSE:
        case xJUMP: // a loop back is a BRANCH with a second alternative, refused below
            N = Node.Next;
            continue;
        case xBRANCH:
            if (Node.Next >= 0 && Nodes[std::size_t(Node.Next)].Op == xBRANCH) return nullptr;
            N = Node.Operand;
            continue;
        // A test or repetition that cannot take a break keeps the literal in the same line.
        case xTEST:
        case xREPEAT:
            if (!NoBreak(Node.Test)) return nullptr;
            N = Node.Next;
            continue;
        // A literal holding a break unit could span two lines, so it is refused.
        case xEXACTLY:
            for (int K = 0; K < Node.Len; ++K)
                if (Breaks.Has(Node.Str[K])) return nullptr;
            // A one-unit literal is too short for the pair scan, so the walk goes on past it.
            if (Node.Len >= 2) return &Node;
            N = Node.Next;
            continue;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

void TRegexEngine::PrepareExec() {
    // The nodes are rebuilt from the compiled program on each call. Settings read below come from
    // the engine's current properties.
    TRegexExec& X = *FExec;
    const int Count = int(FNodeStarts.size());
    X.Nodes.assign(std::size_t(Count), TExecNode{});
    X.Sets.clear();
    X.AltStrings.clear();
    X.Filters.clear();
    // Separators and word units are copied into bit sets, so the machine can test a unit with one
    // lookup.
    X.Separators = TCharBits{};
    for (Char C : FLineSeparators)
        X.Separators.Add(C);
    X.PairAssigned = FLinePairedSeparatorAssigned;
    X.PairHead = FLinePairedSeparatorHead;
    X.PairTail = FLinePairedSeparatorTail;
    X.Word = TCharBits{};
    for (Char C : FWordChars)
        X.Word.Add(C);

    // Map turns a program offset into a node index. Offsets that are not node starts stay -1.
    const int Size = int(FProgram.size());
    std::vector<int> Map(std::size_t(Size), -1);
    for (int I = 0; I < Count; ++I)
        Map[std::size_t(FNodeStarts[std::size_t(I)])] = I;
    // An offset outside the program, or inside a node, gives -1.
    auto IndexAt = [&](int Offset) { return Offset >= 0 && Offset < Size ? Map[std::size_t(Offset)] : -1; };

    // Each set is kept through a unique_ptr, so node tests can hold its address while the vector
    // grows.
    auto NewSet = [&]() -> TCharBits& {
        X.Sets.push_back(std::make_unique<TCharBits>());
        return *X.Sets.back();
    };
    // The shared sets of the class escapes, made when first needed.
    const TCharBits* Shared[6] = {};
    // Which is 0 for digits, 2 for word units and 4 for space units. Adding 1 gives the
    // complement.
    auto SharedSet = [&](int Which) -> const TCharBits* { // digit, word, space; odd: complement
        if (!Shared[Which]) {
            TCharBits& S = NewSet();
            const int Base = Which / 2;
            if (Base == 0)
                for (Char C = u'0'; C <= u'9'; ++C)
                    S.Add(C);
            else
                for (Char C : Base == 1 ? FWordChars : FSpaceChars)
                    S.Add(C);
            if (Which & 1) S.Invert();
            Shared[Which] = &S;
        }
        return Shared[Which];
    };
    // A class: the characters from Begin to End, with the case-inverted closure and complement.
    auto ClassSet = [&](int Begin, int End, bool CI, bool Complement) -> const TCharBits* {
        // The class's units lie in the program between Begin and End, one unit each.
        TCharBits& S = NewSet();
        for (int I = Begin; I < End; ++I)
            S.Add(FProgram[std::size_t(I)]);
        // Ignoring case, every unit whose inverted case is in the class is added. All 65536 units
        // are checked, against a copy of the set so that added units do not chain.
        if (CI) {
            const TCharBits Own = S;
            for (int C = 0; C < 0x10000; ++C)
                if (Own.Has(Invert(Char(C)))) S.Add(Char(C));
        }
        if (Complement) S.Invert();
        return &S;
    };
    auto SetTest = [](TExecNode& N, const TCharBits* S) {
        N.Op = xTEST;
        N.Test.Kind = ctBits;
        N.Test.Set = S;
    };

    for (int I = 0; I < Count; ++I) {
        const int S = FNodeStarts[std::size_t(I)];
        // The operand follows the node's fixed header of kNodeSize units.
        const int Opnd = S + kNodeSize;
        TExecNode& N = X.Nodes[std::size_t(I)];
        const Char Op = FProgram[std::size_t(S)];
        // Link is relative to the node's start, and 0 means no next node. A link that lands on no
        // node marks the node broken.
        const std::int32_t Link = ReadInt(S + 1);
        bool BadLink = false;
        if (Link != 0) {
            N.Next = IndexAt(S + Link);
            BadLink = N.Next < 0;
        }
        switch (Op) {
        case opEND:
            N.Op = xEND;
            break;
        case opBOL:
            N.Op = xBOL;
            break;
        case opEOL:
            N.Op = xEOL;
            break;
        case opBOLML:
            N.Op = xBOLML;
            break;
        case opEOLML:
            N.Op = xEOLML;
            break;
        case opBOUND:
            N.Op = xBOUND;
            break;
        case opNOTBOUND:
            N.Op = xNOTBOUND;
            break;
        case opANY:
            N.Op = xTEST;
            N.Test.Kind = ctAny;
            break;
        case opANYML:
            N.Op = xTEST;
            N.Test.Kind = ctAnyML;
            break;
        case opANYOF:
            SetTest(N, ClassSet(Opnd, OperandEnd(S), false, false));
            break;
        case opANYBUT:
            SetTest(N, ClassSet(Opnd, OperandEnd(S), false, true));
            break;
        case opANYOFCI:
            SetTest(N, ClassSet(Opnd, OperandEnd(S), true, false));
            break;
        case opANYBUTCI:
            SetTest(N, ClassSet(Opnd, OperandEnd(S), true, true));
            break;
        case opANYOFTINYSET:
            // A tiny set holds exactly three units at the operand.
            SetTest(N, ClassSet(Opnd, Opnd + 3, false, false));
            break;
        case opANYBUTTINYSET:
            SetTest(N, ClassSet(Opnd, Opnd + 3, false, true));
            break;
        case opANYDIGIT:
            SetTest(N, SharedSet(0));
            break;
        case opNOTDIGIT:
            SetTest(N, SharedSet(1));
            break;
        case opANYLETTER:
            SetTest(N, SharedSet(2));
            break;
        case opNOTLETTER:
            SetTest(N, SharedSet(3));
            break;
        case opANYSPACE:
            SetTest(N, SharedSet(4));
            break;
        case opNOTSPACE:
            SetTest(N, SharedSet(5));
            break;
        case opEXACTLY:
        case opEXACTLYCI:
            N.Op = Op == opEXACTLY ? xEXACTLY : xEXACTLYCI;
            // Str points into the program, which is not changed while the working form is in use.
            N.Str = FProgram.data() + Opnd;
            N.Len = OperandEnd(S) - Opnd;
            if (N.Len <= 0) { // never produced: an empty string would match nothing sensible
                N.Op = xBAD;
                break;
            }
            // Ignoring case, Alt gets the inverted case of each unit. Its pointer is set once the
            // list of strings stops growing.
            if (Op == opEXACTLYCI) {
                String Alt(N.Str, std::size_t(N.Len));
                for (Char& C : Alt)
                    C = Invert(C);
                X.AltStrings.push_back(std::move(Alt));
            }
            // A one-unit literal also gets a single-unit test, so repetitions and first-unit scans
            // can use it. Units that case leaves unchanged become ctChar.
            if (N.Len == 1) {
                N.Test.C1 = N.Str[0];
                N.Test.C2 = Op == opEXACTLY ? N.Str[0] : Invert(N.Str[0]);
                N.Test.Kind = N.Test.C1 == N.Test.C2 ? ctChar : ctChar2;
            }
            break;
        case opBRANCH:
            N.Op = xBRANCH;
            N.Operand = IndexAt(Opnd);
            break;
        case opBACK:
        case opNOTHING:
        case opCOMMENT:
            // These nodes take nothing and only lead on.
            N.Op = xJUMP;
            break;
        case opSTAR:
        case opSTARNG:
        case opPLUS:
        case opPLUSNG:
        case opBRACES:
        case opBRACESNG:
            N.Op = xREPEAT;
            N.Greedy = Op == opSTAR || Op == opPLUS || Op == opBRACES;
            if (Op == opBRACES || Op == opBRACESNG) {
                // Braces hold their minimum and maximum ahead of the operand, which starts
                // kBracesArgs units in.
                N.Min = ReadInt(Opnd);
                N.Max = ReadInt(Opnd + 2);
                N.Operand = IndexAt(Opnd + kBracesArgs);
            } else {
                N.Min = (Op == opPLUS || Op == opPLUSNG) ? 1 : 0;
                N.Max = kInfinite;
                N.Operand = IndexAt(Opnd);
            }
            break;
        case opLOOPENTRY:
            N.Op = xLOOPENTRY;
            break;
        case opLOOP:
        case opLOOPNG:
            N.Op = xLOOP;
            N.Greedy = Op == opLOOP;
            N.Min = ReadInt(Opnd);
            N.Max = ReadInt(Opnd + 2);
            // The loop's body starts a stored distance before the loop node.
            N.Operand = IndexAt(S - ReadInt(Opnd + 4));
            if (N.Operand < 0) BadLink = true;
            break;
        case opBSUBEXP:
        case opBSUBEXPCI:
            N.Op = xBREF;
            // The group number is the operand's first unit. A number beyond NSUBEXP makes the node
            // broken.
            N.Group = FProgram[std::size_t(Opnd)];
            N.CaseInsensitive = Op == opBSUBEXPCI;
            N.Test.Kind = ctBref;
            N.Test.Group = N.Group;
            N.Test.CaseInsensitive = N.CaseInsensitive;
            if (N.Group >= NSUBEXP) N.Op = xBAD;
            break;
        default:
            // Opening and closing nodes carry the group number in their code, counted from opOPEN
            // and opCLOSE. Group 0 is never one of them.
            if (Op > opOPEN && Op < opOPEN + NSUBEXP) {
                N.Op = xOPEN;
                N.Group = Op - opOPEN;
            } else if (Op > opCLOSE && Op < opCLOSE + NSUBEXP) {
                N.Op = xCLOSE;
                N.Group = Op - opCLOSE;
            } else
                N.Op = xBAD;
            break;
        }
        // A link that leads to no node overrides whatever the node was, and running it raises
        // error 1002.
        if (BadLink) {
            N.Op = xBAD;
            N.ErrorCode = 1002;
        }
    }
    // Alternative strings live in a list that no longer moves.
    {
        // The strings were pushed in node order, so the K-th case-insensitive literal gets the
        // K-th string.
        std::size_t K = 0;
        for (TExecNode& N : X.Nodes)
            if (N.Op == xEXACTLYCI) N.Alt = X.AltStrings[K++].data();
    }
    // What each repetition repeats, and the first character of what follows it.
    for (TExecNode& N : X.Nodes)
        if (N.Op == xREPEAT) {
            // A repetition takes its operand's single-unit test, and a literal right after it
            // gives the unit its run must be followed by.
            if (N.Operand >= 0) N.Test = X.Nodes[std::size_t(N.Operand)].Test;
            if (N.Next >= 0 && X.Nodes[std::size_t(N.Next)].Op == xEXACTLY) {
                N.HasFilter = true;
                N.Filter = X.Nodes[std::size_t(N.Next)].Str[0];
            }
        }
    // A greedy "*" or "+" of a one-character atom that is not simple (such as "." with s off) is a
    // loop of BRANCH and BACK nodes; counting the characters gives the same matches without a
    // stack entry per character.
    auto Single = [&](int I) {
        // Only nodes that take exactly one unit qualify. A multi-unit literal keeps ctNone as its
        // test kind and is left out.
        if (I < 0) return false;
        const TExecNode& N = X.Nodes[std::size_t(I)];
        return (N.Op == xTEST || N.Op == xEXACTLY || N.Op == xEXACTLYCI) && N.Test.Kind != ctNone &&
               N.Test.Kind != ctBref;
    };
    auto Is = [&](int I, TExecOp Op) { return I >= 0 && X.Nodes[std::size_t(I)].Op == Op; };
    // The second alternative must be an empty NOTHING that leads on. Otherwise -2 refuses the
    // rewrite.
    auto Exit = [&](int B2) -> int { // B2 BRANCH -> NOTHING: the node after the NOTHING, or -2
        const TExecNode& Two = X.Nodes[std::size_t(B2)];
        if (Two.Next < 0 || Two.Next != Two.Operand) return -2;
        if (FProgram[std::size_t(FNodeStarts[std::size_t(Two.Next)])] != opNOTHING) return -2;
        return X.Nodes[std::size_t(Two.Next)].Next;
    };
    auto IsBack = [&](int I) {
        return I >= 0 && FProgram[std::size_t(FNodeStarts[std::size_t(I)])] == opBACK;
    };
    // The rewritten node becomes a greedy repetition with no upper limit, continuing at Next. The
    // filter is recomputed because Next has changed.
    auto MakeRepeat = [&](TExecNode& N, const TCharTest& T, int Min, int Next) {
        N.Op = xREPEAT;
        N.Test = T;
        N.Min = Min;
        N.Max = kInfinite;
        N.Greedy = true;
        N.Next = Next;
        N.HasFilter = false;
        if (Next >= 0 && X.Nodes[std::size_t(Next)].Op == xEXACTLY) {
            N.HasFilter = true;
            N.Filter = X.Nodes[std::size_t(Next)].Str[0];
        }
    };
    for (int I = 0; I < Count; ++I) {
        TExecNode& N = X.Nodes[std::size_t(I)];
        if (N.Op == xBRANCH && Is(N.Next, xBRANCH) && Single(N.Operand)) {
            // x*: B1(x -> BACK -> B1) B2(NOTHING) -> next
            const TExecNode& Body = X.Nodes[std::size_t(N.Operand)];
            // The body must loop straight back to its BRANCH through a BACK node, or this is not a
            // plain star.
            if (IsBack(Body.Next) && X.Nodes[std::size_t(Body.Next)].Next == I) {
                const int After = Exit(N.Next);
                if (After != -2) MakeRepeat(N, Body.Test, 0, After);
            }
        } else if (Single(I) && Is(N.Next, xBRANCH)) {
            // x+: x B1(BACK -> x) B2(NOTHING) -> next
            const TExecNode& B1 = X.Nodes[std::size_t(N.Next)];
            // After x, the first alternative must be a BACK into x itself, and the second must
            // exit.
            if (IsBack(B1.Operand) && X.Nodes[std::size_t(B1.Operand)].Next == I && Is(B1.Next, xBRANCH)) {
                const int After = Exit(B1.Next);
                // The node keeps its own unit test and becomes a repetition of at least one.
                if (After != -2) MakeRepeat(N, TCharTest(N.Test), 1, After);
            }
        }
    }

    // Alternations of plain literals that all go on at the same node become trees of their
    // characters.
    X.Tries.clear();
    // Later marks the BRANCH nodes that follow another in a chain, so each alternation is built
    // once, from its head.
    std::vector<char> Later(std::size_t(Count), 0);
    for (const TExecNode& N : X.Nodes)
        if (N.Op == xBRANCH && Is(N.Next, xBRANCH)) Later[std::size_t(N.Next)] = 1;
    for (int I = 0; I < Count; ++I) {
        TExecNode& Head = X.Nodes[std::size_t(I)];
        if (Head.Op != xBRANCH || !Is(Head.Next, xBRANCH)) continue;
        if (Later[std::size_t(I)]) continue; // the chain is taken from its first alternative
        std::vector<int> Literals;
        int B = I, Join = -1;
        bool Plain = true;
        // Every alternative must be a plain literal continuing at the same node, or the chain is
        // left as it is.
        for (; B >= 0 && X.Nodes[std::size_t(B)].Op == xBRANCH; B = X.Nodes[std::size_t(B)].Next) {
            const int Lit = X.Nodes[std::size_t(B)].Operand;
            if (!Is(Lit, xEXACTLY)) {
                Plain = false;
                break;
            }
            const int After = X.Nodes[std::size_t(Lit)].Next;
            if (Join < 0) Join = After;
            if (After != Join || After < 0) {
                Plain = false;
                break;
            }
            Literals.push_back(Lit);
        }
        // The chain's last link must also reach the join. An alternation with only one literal
        // gains nothing from a tree.
        if (!Plain || B != Join || Literals.size() < 2) continue;
        TLiteralTrie T;
        T.Join = Join;
        std::vector<std::map<Char, int>> Links(1);
        T.Nodes.resize(1);
        for (std::size_t A = 0; A < Literals.size(); ++A) {
            const TExecNode& L = X.Nodes[std::size_t(Literals[A])];
            int At = 0;
            for (int K = 0; K < L.Len; ++K) {
                // Shared prefixes share tree nodes. For "ab|a", the root leads by 'a' to node 1
                // and then by 'b' to node 2.
                auto [It, New] = Links[std::size_t(At)].try_emplace(L.Str[K], int(T.Nodes.size()));
                if (New) {
                    T.Nodes.emplace_back();
                    Links.emplace_back();
                }
                At = It->second;
            }
            // When two literals end at the same node, the earlier alternative wins, as the machine
            // would have matched it first.
            if (T.Nodes[std::size_t(At)].Alternative < 0) T.Nodes[std::size_t(At)].Alternative = int(A);
        }
        // Children are flattened in std::map order, so each node's keys are sorted.
        for (std::size_t K = 0; K < T.Nodes.size(); ++K) {
            T.Nodes[K].FirstChild = int(T.Keys.size());
            T.Nodes[K].ChildCount = int(Links[K].size());
            for (auto [C, Child] : Links[K]) {
                T.Keys.push_back(C);
                T.Children.push_back(Child);
                // Root children below 256 are also indexed directly by unit in RootLow.
                if (K == 0 && C < 256) T.RootLow[C] = Child;
            }
        }
        Head.Trie = int(X.Tries.size());
        X.Tries.push_back(std::move(T));
    }

    // Groups whose body is one simple node that takes at least one character: every text they
    // capture begins with one of its characters.
    std::array<std::optional<TFirstFilter>, NSUBEXP> GroupFirst;
    {
        // Each group's opens and closes are counted, so groups that appear more than once are left
        // out.
        std::array<int, NSUBEXP> Opens{}, Closes{}, OpenAt{};
        for (int I = 0; I < Count; ++I) {
            const TExecNode& N = X.Nodes[std::size_t(I)];
            if (N.Op == xOPEN) {
                ++Opens[std::size_t(N.Group)];
                OpenAt[std::size_t(N.Group)] = I;
            } else if (N.Op == xCLOSE)
                ++Closes[std::size_t(N.Group)];
        }
        // Skips forward jumps and lone branches, up to 16 steps. BACK nodes are not skipped, since
        // they lead backwards.
        auto Skip = [&](int I) { // past jumps forward and branches of a single alternative
            for (int Steps = 0; I >= 0 && Steps < 16; ++Steps) {
                const TExecNode& N = X.Nodes[std::size_t(I)];
                if (N.Op == xJUMP && !IsBack(I))
                    I = N.Next;
                else if (N.Op == xBRANCH && N.Trie < 0 && !Is(N.Next, xBRANCH))
                    I = N.Operand;
                else
                    break;
            }
            return I;
        };
        for (int G = 1; G < NSUBEXP; ++G) {
            if (Opens[std::size_t(G)] != 1 || Closes[std::size_t(G)] != 1) continue;
            const int B = Skip(X.Nodes[std::size_t(OpenAt[std::size_t(G)])].Next);
            if (B < 0) continue;
            const TExecNode& Body = X.Nodes[std::size_t(B)];
            const int After = Skip(Body.Next);
            // The body must be one node, and the group's close must come right after it.
            if (After < 0 || X.Nodes[std::size_t(After)].Op != xCLOSE ||
                X.Nodes[std::size_t(After)].Group != G)
                continue;
            TFirstFilter F;
            if (Body.Op == xEXACTLY)
                F.Add(Body.Str[0]);
            else if (Body.Op == xEXACTLYCI) {
                F.Add(Body.Str[0]);
                F.Add(Body.Alt[0]);
            } else if ((Body.Op == xTEST || (Body.Op == xREPEAT && Body.Min >= 1)) &&
                       (Body.Test.Kind == ctChar || Body.Test.Kind == ctChar2 || Body.Test.Kind == ctBits)) {
                const TCharTest& T = Body.Test;
                for (int C = 0; C < 256; ++C)
                    if (InSimpleSet(T, Char(C))) F.Add(Char(C));
                // A member above 255 sets High, which the first-unit filter then counts in.
                if (T.Kind == ctBits ? HasHigh(*T.Set) : T.C1 >= 256 || T.C2 >= 256) F.High = true;
            } else
                continue;
            GroupFirst[std::size_t(G)] = F;
        }
    }

    // First characters: where a search tries, and which alternatives a BRANCH may skip.
    std::vector<int> Visited(std::size_t(Count), 0);
    // Each scan takes a fresh stamp instead of clearing Visited.
    int Stamp = 0;
    auto NewScan = [&](int Budget) {
        TFirstScan Scan{X.Nodes, Visited, ++Stamp, Budget};
        Scan.Groups = &GroupFirst;
        Scan.Invert = [this](Char C) { return Invert(C); };
        return Scan;
    };
    // Every BRANCH that has a BRANCH as its link, and every BRANCH linked to from one, is an
    // alternative.
    std::vector<char> Alternative(std::size_t(Count), 0);
    // BRANCH nodes are alternatives when they link to another BRANCH or are linked from one. A
    // lone BRANCH is not.
    for (int I = 0; I < Count; ++I) {
        const TExecNode& N = X.Nodes[std::size_t(I)];
        if (N.Op == xBRANCH && Is(N.Next, xBRANCH)) {
            Alternative[std::size_t(I)] = 1;
            Alternative[std::size_t(N.Next)] = 1;
        }
    }
    for (int I = 0; I < Count; ++I) {
        if (!Alternative[std::size_t(I)]) continue;
        TExecNode& N = X.Nodes[std::size_t(I)];
        TFirstFilter F;
        TFirstScan Scan = NewScan(64);
        const bool Empty = Scan.Scan(N.Operand, F);
        // A filter is kept only when the alternative always takes a unit and its first units are
        // fully known. Otherwise AltPass has to pass it.
        if (!Empty && !Scan.Unknown) {
            N.HasAltFilter = true;
            N.FirstIndex = int(X.Filters.size());
            X.Filters.push_back(F);
        }
    }

    // What may follow a repetition, for the counts it tries.
    for (int I = 0; I < Count; ++I) {
        TExecNode& N = X.Nodes[std::size_t(I)];
        // Repetitions followed by a literal already have their one-unit filter.
        if (N.Op != xREPEAT || N.HasFilter) continue;
        TFirstFilter F;
        TFirstScan Scan = NewScan(64);
        const bool Empty = Scan.Scan(N.Next, F);
        if (!Empty && !Scan.Unknown) {
            N.FollowIndex = int(X.Filters.size());
            X.Filters.push_back(F);
        }
    }
    // A greedy repetition of one character whose next node cannot begin with any character it
    // repeats needs no way back: only its longest run can be followed.
    for (TExecNode& N : X.Nodes) {
        // Disjointness is decided only for greedy repetitions that have a filter or a follow set.
        if (N.Op != xREPEAT || !N.Greedy || (!N.HasFilter && N.FollowIndex < 0)) continue;
        const TCharTest& T = N.Test;
        if (T.Kind != ctChar && T.Kind != ctChar2 && T.Kind != ctBits) continue;
        auto Repeats = [&](Char C) { return T.Kind == ctBits ? T.Set->Has(C) : C == T.C1 || C == T.C2; };
        bool Disjoint = true;
        // With a following literal, the repetition is disjoint when its first unit is not
        // repeated.
        if (N.HasFilter)
            Disjoint = !Repeats(N.Filter);
        else {
            const TFirstFilter& F = X.Filters[std::size_t(N.FollowIndex)];
            for (int C = 0; C < 256 && Disjoint; ++C)
                if (F.Has(Char(C)) && Repeats(Char(C))) Disjoint = false;
            if (Disjoint && F.High) // the filter stands for every character above 255 there
                Disjoint = T.Kind == ctBits ? !HasHigh(*T.Set) : T.C1 < 256 && T.C2 < 256;
        }
        N.Disjoint = Disjoint;
    }

    // The program's first node sits at offset 1.
    X.Start = IndexAt(1);
    X.Scan = skEvery;
    X.LineStart = false;
    X.HasSecond = false;
    X.HasPairs = false;
    X.LineLiteral = nullptr;
    X.UnitScan = nullptr;
    X.Pairs = TPairFilter{};
    if (FAnchored)
        X.Scan = skAnchor;
    else {
        TFirstFilter F;
        // The search-wide scan gets a large budget, because its result decides every position the
        // search tries.
        TFirstScan Scan = NewScan(1 << 20);
        const bool Empty = Scan.Scan(X.Start, F);
        // The first units are used only when every match takes one and all are known. Otherwise
        // every position is tried.
        if (!Empty && !Scan.Unknown) {
            X.First = F;
            TCharBits Low;
            for (int C = 0; C < 256; ++C)
                if (F.Has(Char(C))) Low.Add(Char(C));
            // A vector scan needs every first unit below 256 and the set to fit four tests.
            // Otherwise the scalar filter is used.
            X.Scan = !F.High && MakeVecTest(Low, X.ScanFirst) ? skVector : skFilter;
            // Where every match begins with one of some pairs of literal characters.
            std::vector<std::pair<Char, Char>> Pairs;
            if (CollectPairs(X.Nodes, X.Start, Pairs)) {
                X.HasPairs = true;
                TCharBits Seconds;
                for (auto [A, B] : Pairs) {
                    X.Pairs.Add(A, B);
                    Seconds.Add(B);
                }
                // The second units get a vector test only when their set fits one. The pair filter
                // itself is used either way.
                X.HasSecond = MakeVecTest(Seconds, X.ScanSecond);
            }
            // A literal at the start is found by its rarest pair of neighbours.
            X.ScanOffset = 0;
            const TExecNode* Lit = LeadingLiteral(X.Nodes, X.Start);
            // The folded scan compares kFoldedUnits units at once, so the literal must be that
            // long and the first units must already fit a vector test.
            if (Lit && Lit->Op == xEXACTLYCI && Lit->Len >= kFoldedUnits && X.Scan == skVector) {
                // Ignoring case, no pair is rare enough: the first units go together, each in
                // both cases where they differ in one bit (as letters mostly do).
                bool Folds = true;
                for (int K = 0; K < kFoldedUnits; ++K) {
                    // Bit is the difference between the two cases. 'a' and 'A' differ by 0x20, so
                    // Value is 'a', and 'A' OR 0x20 also gives 'a'.
                    const Char Bit = Char(Lit->Str[K] ^ Lit->Alt[K]);
                    // A unit that case leaves unchanged gives Bit 0 and is compared as it is.
                    if (Bit & (Bit - 1)) Folds = false; // the cases differ in more than one bit
                    X.Units[K] = TFoldedChar{Char(Lit->Str[K] | Bit), Bit};
                }
                if (Folds) X.UnitScan = PickWideUnits();
            }
            // A plain literal of three or more is searched by its rarest pair. This replaces any
            // first-unit scan chosen above.
            if (Lit && Lit->Op == xEXACTLY && Lit->Len >= 3) {
                const int Best = RarestPair(*Lit);
                X.Scan = skVector;
                X.ScanOffset = Best;
                X.ScanFirst = TVecTest{};
                X.ScanFirst.Count = 1;
                for (Char& C : X.ScanFirst.Lo)
                    C = Lit->Str[Best];
                X.ScanSecond = TVecTest{};
                X.ScanSecond.Count = 1;
                for (Char& C : X.ScanSecond.Lo)
                    C = Lit->Str[Best + 1];
                X.HasSecond = true;
            }
        }
        // A single branch that begins with "^" under m: only line starts can match.
        int N = X.Start;
        // Only a program of one alternative qualifies. Groups and forward jumps before the line
        // start are looked through.
        if (N >= 0 && X.Nodes[std::size_t(N)].Op == xBRANCH && !Is(X.Nodes[std::size_t(N)].Next, xBRANCH)) {
            N = X.Nodes[std::size_t(N)].Operand;
            while (N >= 0 && (X.Nodes[std::size_t(N)].Op == xOPEN ||
                              (X.Nodes[std::size_t(N)].Op == xJUMP && !IsBack(N))))
                N = X.Nodes[std::size_t(N)].Next;
            X.LineStart = N >= 0 && X.Nodes[std::size_t(N)].Op == xBOLML;
        }
        // "\b" before what can only begin with a word character: only word starts can match.
        N = X.Start;
        X.WordStart = false;
        // Follows the single path to the first node that takes or tests something, within 16
        // steps.
        for (int Steps = 0; N >= 0 && Steps < 16; ++Steps) {
            const TExecNode& Node = X.Nodes[std::size_t(N)];
            if ((Node.Op == xBRANCH && !Is(Node.Next, xBRANCH)))
                N = Node.Operand;
            else if (Node.Op == xOPEN || (Node.Op == xJUMP && !IsBack(N)))
                N = Node.Next;
            else {
                if (Node.Op == xBOUND) {
                    TFirstFilter After;
                    TFirstScan Scan = NewScan(64);
                    // What follows the boundary must always take a unit, all its first units must
                    // be word units, and none may be above 255.
                    if (!Scan.Scan(Node.Next, After) && !Scan.Unknown && !After.High) {
                        X.WordStart = true;
                        for (int C = 0; C < 256; ++C)
                            if (After.Has(Char(C)) && !X.Word.Has(Char(C))) X.WordStart = false;
                    }
                }
                break;
            }
        }
        if (X.LineStart) {
            // The tail of a paired separator also ends a line, as far as finding line starts goes.
            X.Breaks = X.Separators;
            if (X.PairAssigned) X.Breaks.Add(X.PairTail);
            X.VectorBreaks = MakeVecTest(X.Breaks, X.BreakTest);
            // A literal that every match holds in its own line lets the search jump to lines that
            // contain it.
            X.LineLiteral = LineLiteral(X.Nodes, X.Start, X.Breaks);
            if (X.LineLiteral) {
                // The literal has at least two units, so the pair at the offset lies inside it.
                X.LiteralOffset = RarestPair(*X.LineLiteral);
                X.LiteralFirst = TVecTest{};
                X.LiteralSecond = TVecTest{};
                X.LiteralFirst.Count = X.LiteralSecond.Count = 1;
                for (int K = 0; K < 4; ++K) {
                    X.LiteralFirst.Lo[K] = X.LineLiteral->Str[X.LiteralOffset];
                    X.LiteralSecond.Lo[K] = X.LineLiteral->Str[X.LiteralOffset + 1];
                }
            }
        }
    }
    // What a vector scan has not checked already.
    X.CheckFirst = X.Scan == skFilter || (X.Scan == skVector && X.ScanOffset > 0);
    // A vector scan with no offset has already tested both units. Otherwise the second unit is
    // checked by Worth.
    X.CheckSecond = X.HasSecond && X.ScanOffset == 0 && X.Scan != skVector;
    // Lanes are built for each test, even unused ones. Wide paths are added only where they are
    // chosen.
    X.FirstLanes = TVecLanes(X.ScanFirst);
    X.SecondLanes = TVecLanes(X.ScanSecond);
    X.BreakLanes = TVecLanes(X.BreakTest);
    X.LiteralFirstLanes = TVecLanes(X.LiteralFirst);
    X.LiteralSecondLanes = TVecLanes(X.LiteralSecond);
    if (X.LineLiteral) X.LiteralFirstLanes.Wide = PickWideScan(X.LiteralFirst, &X.LiteralSecond);
    if (X.Scan == skVector) {
        X.FirstLanes.Wide = PickWideScan(X.ScanFirst, X.HasSecond ? &X.ScanSecond : nullptr);
        X.FirstLanes.WideMask = PickWideMask(X.ScanFirst);
    }
    // The break scan gets the wide path only when line starts are searched and the breaks fit a
    // vector test.
    if (X.LineStart && X.VectorBreaks) X.BreakLanes.Wide = PickWideScan(X.BreakTest, nullptr);
    // At run time, jumps and branches of one alternative lead straight to where they go. A BRANCH
    // keeps its own link: it tells the next alternative.
    auto Through = [&](int I) {
        // At most Count steps are taken, so a cycle of jumps ends instead of looping forever.
        for (int Steps = 0; I >= 0 && Steps < Count; ++Steps) {
            const TExecNode& N = X.Nodes[std::size_t(I)];
            int To = -1;
            if (N.Op == xJUMP)
                To = N.Next;
            else if (N.Op == xBRANCH && N.Trie < 0 && !Is(N.Next, xBRANCH))
                To = N.Operand;
            if (To < 0) break;
            I = To;
        }
        return I;
    };
    // The start skips past leading jumps and lone branches too.
    X.Start = Through(X.Start);
    for (TExecNode& N : X.Nodes) {
        // A BRANCH's Next must stay on the next alternative, as NextAlt and the alternative chain
        // depend on it.
        if (N.Op != xBRANCH) N.Next = Through(N.Next);
        if (N.Op == xBRANCH || N.Op == xLOOP) N.Operand = Through(N.Operand);
    }
    for (TLiteralTrie& T : X.Tries)
        T.Join = Through(T.Join);
    // With jumps threaded, END right after a greedy repetition is seen directly.
    for (TExecNode& N : X.Nodes)
        N.Final = N.Op == xREPEAT && N.Greedy && Is(N.Next, xEND);
    X.LeadRun = nullptr;
    // The leading-run search applies only to a plain first-unit scan, with no pairs, no offset and
    // no line-start search.
    if ((X.Scan == skVector || X.Scan == skFilter) && !X.HasPairs && !X.HasSecond && X.ScanOffset == 0 &&
        !X.LineStart) {
        int N = X.Start;
        // Zero-width tests and group marks before the run are passed over, up to 16 steps.
        for (int Steps = 0; N >= 0 && Steps < 16; ++Steps) {
            const TExecOp Op = X.Nodes[std::size_t(N)].Op;
            if (Op != xBOL && Op != xBOLML && Op != xBOUND && Op != xNOTBOUND && Op != xOPEN && Op != xCLOSE)
                break;
            N = X.Nodes[std::size_t(N)].Next;
        }
        const TExecNode* R = N >= 0 ? &X.Nodes[std::size_t(N)] : nullptr;
        // Only a disjoint, greedy, unbounded repetition of at least one simple unit test
        // qualifies. Its runs are then measured once per run.
        if (R && R->Op == xREPEAT && R->Greedy && R->Disjoint && R->Min >= 1 && R->Max == kInfinite &&
            (R->Test.Kind == ctChar || R->Test.Kind == ctChar2 || R->Test.Kind == ctBits))
            X.LeadRun = R;
    }
    X.Prefix.clear();
    X.PrefixClosed = 0;
    {
        // Opened and Closed hold one bit per group number, as the prefix walks forward.
        std::uint32_t Opened = 0, Closed = 0;
        int N = X.Start;
        for (int Steps = 0; N >= 0 && Steps < 16; ++Steps) {
            const TExecNode& Node = X.Nodes[std::size_t(N)];
            const std::uint32_t Group = std::uint32_t(1) << Node.Group;
            bool Take = false;
            switch (Node.Op) {
            case xBOL:
            case xBOUND:
            case xNOTBOUND:
            case xEXACTLY:
            case xEXACTLYCI:
                Take = true;
                break;
            case xOPEN:
                Opened |= Group;
                Take = true;
                break;
            case xCLOSE:
                // A close is taken only if the prefix also opened the group, so PrefixMatch always
                // has its start.
                Take = Opened & Group;
                Closed |= Group;
                break;
            case xTEST:
                Take = IsSimpleTest(Node.Test);
                break;
            case xREPEAT:
                // A repetition is decided by its longest run only when it is disjoint or final.
                Take = Node.Greedy && (Node.Disjoint || Node.Final) && IsSimpleTest(Node.Test);
                break;
            case xBREF:
                // A reference is taken only to a group already closed in the prefix.
                Take = Closed & Group;
                break;
            case xEND:
                Take = true;
                break;
            default:
                break;
            }
            // The prefix stops at the first node it cannot decide without choices.
            if (!Take) break;
            X.Prefix.push_back(&Node);
            if (Node.Op == xEND) break;
            N = Node.Next;
        }
        X.PrefixClosed = Closed;
    }
    // When the prefix reaches END, PrefixMatch decides each attempt alone.
    X.PrefixWhole = !X.Prefix.empty() && X.Prefix.back()->Op == xEND;
    // The stack is kept across preparations. Only a first preparation gives it its starting 1024
    // frames.
    if (X.Stack.empty()) X.Stack.resize(1024);
    X.Valid = true;
}

// ---- Substitution, replace and split ------------------------------------------------------------

String TRegexEngine::Substitute(const String& ATemplate) {
    // Substitution reads the input, so it raises error 1005 if none was assigned.
    if (!FInputAssigned) {
        RaiseError(1005);
        return String();
    }
    return SubstituteMatch(ATemplate, FInput, MatchGroups());
}

// Copies the spans of the last match, with -1 for unset groups.
TRegexMatchGroups TRegexEngine::MatchGroups() const {
    TRegexMatchGroups Groups;
    for (int I = 0; I < NSUBEXP; ++I) {
        Groups.Start[I] = FGroupStart[I];
        Groups.End[I] = FGroupEnd[I];
    }
    return Groups;
}

String TRegexEngine::SubstituteMatch(const String& ATemplate, const String& AInput,
                                     const TRegexMatchGroups& AGroups) {
    // An empty template gives an empty result without reading the groups.
    if (ATemplate.empty()) return String();
    const int Len = int(ATemplate.size());
    const std::int32_t InputLen = std::int32_t(AInput.size());
    // Group numbers outside 0 to NSUBEXP - 1, unset groups and spans outside the input add
    // nothing.
    auto GroupText = [&](std::int64_t N, String& Out) {
        if (N < 0 || N >= NSUBEXP) return;
        const std::int32_t S = AGroups.Start[N], E = AGroups.End[N];
        if (S < 0 || E < S || E > InputLen) return;
        Out.append(AInput, std::size_t(S), std::size_t(E - S));
    };
    String Result;
    Result.reserve(ATemplate.size());
    int I = 0;
    while (I < Len) {
        const Char C = ATemplate[std::size_t(I++)];
        // A backslash copies the next unit as it is. A backslash at the very end is dropped.
        if (C == u'\\') {
            if (I < Len) Result += ATemplate[std::size_t(I++)];
            continue;
        }
        // A "$" at the end of the template stays as it is.
        if (C != u'$' || I >= Len) {
            Result += C;
            continue;
        }
        const Char D = ATemplate[std::size_t(I)];
        // "$&" stands for the whole match.
        if (D == u'&') {
            ++I;
            GroupText(0, Result);
        } else if (D >= u'0' && D <= u'9') {
            // Every following digit is read, and the number is capped at 1000000 so it cannot
            // overflow. "$12" means group 12, and "$1x" means group 1 followed by "x".
            std::int64_t N = 0;
            while (I < Len && ATemplate[std::size_t(I)] >= u'0' && ATemplate[std::size_t(I)] <= u'9') {
                N = std::min<std::int64_t>(N * 10 + (ATemplate[std::size_t(I)] - u'0'), 1000000);
                ++I;
            }
            GroupText(N, Result);
        } else if (D == u'{') {
            // "${&}" is the whole match, and "${N}" is group N, which lets digits follow directly:
            // "${1}0" is group 1, then "0".
            int J = I + 1;
            std::int64_t N = -1;
            if (J < Len && ATemplate[std::size_t(J)] == u'&') {
                N = 0;
                ++J;
            } else
                while (J < Len && ATemplate[std::size_t(J)] >= u'0' && ATemplate[std::size_t(J)] <= u'9') {
                    N = std::min<std::int64_t>(
                        std::max<std::int64_t>(N, 0) * 10 + (ATemplate[std::size_t(J)] - u'0'), 1000000);
                    ++J;
                }
            if (N >= 0 && J < Len && ATemplate[std::size_t(J)] == u'}') {
                I = J + 1;
                GroupText(N, Result);
            } else
                Result += u'$'; // "${" without its "}": the "$" stands, the rest is copied
        } else
            Result += u'$';
    }
    return Result;
}

String TRegexEngine::Replace(const String& AInputStr, const String& AReplaceStr, bool AUseSubstitution) {
    // Without substitution the replacement is inserted as it is, and "$" has no meaning in it.
    return ReplaceEx(AInputStr, [&](TRegexEngine* R) {
        return AUseSubstitution ? R->Substitute(AReplaceStr) : AReplaceStr;
    });
}

String TRegexEngine::Replace(const String& AInputStr, const TRegexEngineReplaceFunction& AReplaceFunc) {
    return ReplaceEx(AInputStr, AReplaceFunc);
}

String TRegexEngine::ReplaceEx(const String& AInputStr, const TRegexEngineReplaceFunction& AReplaceFunc) {
    String Result;
    int Prev = 0;
    // Each match's gap since the end of the previous match is copied, then the match is replaced.
    // ExecNext moves past empty matches, so the loop ends.
    if (Exec(AInputStr)) do {
            Result.append(FInput, std::size_t(Prev), std::size_t(FGroupStart[0] - Prev));
            Result += AReplaceFunc(this);
            Prev = FGroupEnd[0];
        } while (ExecNext());
    // The text after the last match is copied, or the whole input when nothing matched.
    Result.append(FInput, std::size_t(Prev), String::npos);
    return Result;
}

// Pieces are the text between matches. The last piece is always added, so an input with no match
// gives one piece, the whole input.
void TRegexEngine::Split(const String& AInputStr, TStrings* APieces) {
    int Prev = 0;
    if (Exec(AInputStr)) do {
            // An empty match gives a cut with no text removed, and adjacent matches give empty
            // pieces.
            APieces->Add(FInput.substr(std::size_t(Prev), std::size_t(FGroupStart[0] - Prev)));
            Prev = FGroupEnd[0];
        } while (ExecNext());
    APieces->Add(FInput.substr(std::size_t(Prev)));
}
