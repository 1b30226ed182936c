#include "editor/EditSearch.h"

#include "editor/CodeEditTextHelpers.h"
#include "editor/EditSearchScan.h"
#include "editor/EditStringList.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace EditSearchDetail;

namespace {

// Characters that end a word; letters, digits, '_', DEL and every other unit belong to words.
bool IsWordDelimiter(Char C) {
    return C <= 47 || (C >= 58 && C <= 64) || (C >= 91 && C <= 94) || C == 96 || (C >= 123 && C <= 126) ||
           C == 167 || C == 176 || C == 180;
}

} // namespace

bool TScanLine::MatchesAt(int Start) const {
    // A candidate has the pattern's first and last units already.
    if (PatLen > 2 && std::memcmp(Text + Start + 1, Pat + 1, size_t(PatLen - 2) * sizeof(Char)) != 0)
        return false;
    if (!Whole) return true;
    const int After = Start + PatLen;
    return (Start == Origin || IsWordDelimiter(Text[Start - 1])) &&
           (After >= End || IsWordDelimiter(Text[After]));
}

namespace {

// The first full match among the candidates of Mask from Base on, -1 when there is none.
int FirstOf(const TScanLine& Line, unsigned Mask, int Base) {
    for (; Mask != 0; Mask &= Mask - 1, Mask &= Mask - 1)
        if (const int At = Base + std::countr_zero(Mask) / 2; Line.MatchesAt(At)) return At;
    return -1;
}

// After a block of candidates without a match the search goes on past its last one.
int PastBlock(unsigned Mask, int Base) {
    return Base + (31 - std::countl_zero(Mask)) / 2 + 1;
}

// Every match of the line from the first block of candidates on, Mask from Base on, 1-based
// into Results; the number found. Kept out of FindAll, so that the many lines without a
// candidate do not pay for the registers this needs.
[[gnu::noinline]] int CollectMatches(const TScanLine& Line, TCandidates Candidates, unsigned Mask, int Base,
                                     std::vector<int>& Results) {
    int At = FirstOf(Line, Mask, Base);
    if (At < 0) At = FirstMatch(Line, Candidates, PastBlock(Mask, Base));
    for (; At >= 0; At = FirstMatch(Line, Candidates, At + Line.PatLen))
        Results.push_back(At + 1);
    return static_cast<int>(Results.size());
}

} // namespace

int EditSearchDetail::FirstMatch(const TScanLine& Line, TCandidates Candidates, int Start) {
    for (;;) {
        int Base = Start;
        const unsigned Mask = Candidates(Line, Start, Base);
        if (Mask == 0) return -1;
        if (const int At = FirstOf(Line, Mask, Base); At >= 0) return At;
        Start = PastBlock(Mask, Base);
    }
}

namespace {

// One start at a time: the first candidate alone.
unsigned CandidatesPlain(const TScanLine& L, int Start, int& Base) {
    const Char First = L.Pat[0];
    const int Tail = L.PatLen - 1;
    const Char Last = L.Pat[Tail];
    for (int At = Start; At + Tail < L.End; ++At)
        if (L.Text[At] == First && L.Text[At + Tail] == Last) {
            Base = At;
            return 3;
        }
    return 0;
}

#if defined(__x86_64__)

// The starts from At on whose unit is the first and whose unit Tail further on is the last, as
// a mask of two bits a start.
inline unsigned Candidates8(const Char* At, int Tail, __m128i First, __m128i Last) {
    const __m128i Heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    const __m128i Tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + Tail));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(Heads, First), _mm_cmpeq_epi16(Tails, Last))));
}

__attribute__((target("avx2"), always_inline)) inline unsigned Candidates16(const Char* At, int Tail,
                                                                            __m256i First, __m256i Last) {
    const __m256i Heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At));
    const __m256i Tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At + Tail));
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi16(Heads, First), _mm256_cmpeq_epi16(Tails, Last))));
}

// Eight starts at a time: the units there beside the units a pattern length further on.
inline unsigned CandidatesFrom8(const TScanLine& L, int Start, int& Base) {
    const Char* Text = L.Text;
    const int Tail = L.PatLen - 1;
    int Starts = L.End - Tail - Start;
    // A text shorter than a block, or nothing left to find.
    if (L.End - Start < 8 || Starts <= 0) return CandidatesPlain(L, Start, Base);
    const __m128i First = _mm_set1_epi16(static_cast<short>(L.Pat[0]));
    const __m128i Last = _mm_set1_epi16(static_cast<short>(L.Pat[Tail]));
    if (Starts > 8) {
        for (; Starts > 8; Start += 8, Starts -= 8)
            if (const unsigned Mask = Candidates8(Text + Start, Tail, First, Last); Mask != 0) {
                Base = Start;
                return Mask;
            }
        // The last starts, eight at most: one more block that ends where the text does, its
        // lanes before Start dropped.
        Base = Start + Starts - 8;
        return Candidates8(Text + Base, Tail, First, Last) & (~0u << (2 * (Start - Base)));
    }
    // Eight starts at most (short lines are most lines): the heads from Start beside the eight
    // units that end the text, where the tails of those starts stand from lane 8 - Starts on.
    const __m128i Heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Start));
    const __m128i Tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + L.End - 8));
    Base = Start;
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(Heads, First))) &
           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(Tails, Last))) >> (2 * (8 - Starts));
}

// The same sixteen starts at a time, where the processor has 256-bit vectors.
__attribute__((target("avx2"))) unsigned CandidatesFrom16(const TScanLine& L, int Start, int& Base) {
    const Char* Text = L.Text;
    const int Tail = L.PatLen - 1;
    int Starts = L.End - Tail - Start;
    if (L.End - Start < 16 || Starts <= 0) return CandidatesFrom8(L, Start, Base);
    const __m256i First = _mm256_set1_epi16(static_cast<short>(L.Pat[0]));
    const __m256i Last = _mm256_set1_epi16(static_cast<short>(L.Pat[Tail]));
    if (Starts > 16) {
        for (; Starts > 16; Start += 16, Starts -= 16)
            if (const unsigned Mask = Candidates16(Text + Start, Tail, First, Last); Mask != 0) {
                Base = Start;
                return Mask;
            }
        Base = Start + Starts - 16;
        return Candidates16(Text + Base, Tail, First, Last) & (~0u << (2 * (Start - Base)));
    }
    const __m256i Heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
    const __m256i Tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + L.End - 16));
    Base = Start;
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Heads, First))) &
           static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Tails, Last))) >>
               (2 * (16 - Starts));
}

#endif

int FoldedCandidatePlain(const Char* Text, int Start, int End, int Tail, const Char* First,
                         const Char* Last) {
    auto AnyOf = [](Char C, const Char* Units) {
        return C == Units[0] || C == Units[1] || C == Units[2] || C == Units[3];
    };
    for (int At = Start; At + Tail < End; ++At)
        if (AnyOf(Text[At], First) && AnyOf(Text[At + Tail], Last)) return At;
    return -1;
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) inline __m256i EqualsAny(__m256i Units, const __m256i* Four) {
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi16(Units, Four[0]), _mm256_cmpeq_epi16(Units, Four[1])),
        _mm256_or_si256(_mm256_cmpeq_epi16(Units, Four[2]), _mm256_cmpeq_epi16(Units, Four[3])));
}

// Sixteen starts at a time; what is left after the last whole block goes one at a time.
__attribute__((target("avx2"))) int FoldedCandidate16(const Char* Text, int Start, int End, int Tail,
                                                      const Char* First, const Char* Last) {
    __m256i F[4], L[4];
    for (int I = 0; I < 4; ++I) {
        F[I] = _mm256_set1_epi16(static_cast<short>(First[I]));
        L[I] = _mm256_set1_epi16(static_cast<short>(Last[I]));
    }
    for (; Start + Tail + 16 <= End; Start += 16) {
        const __m256i Heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
        const __m256i Tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start + Tail));
        if (const unsigned Mask = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_and_si256(EqualsAny(Heads, F), EqualsAny(Tails, L)))))
            return Start + std::countr_zero(Mask) / 2;
    }
    return FoldedCandidatePlain(Text, Start, End, Tail, First, Last);
}

#endif

// Whether the bytes of a pattern whose first and last bytes stand at P stand there in full.
inline bool BytesMatchAt(const char* P, const char* Pat, size_t PatLen) {
    return PatLen <= 2 || std::memcmp(P + 1, Pat + 1, PatLen - 2) == 0;
}

size_t FindBytesPlain(const char* Text, size_t Len, size_t Start, const char* Pat, size_t PatLen, char Break,
                      size_t& Breaks) {
    if (PatLen > Len) return Len;
    const size_t Tail = PatLen - 1;
    for (size_t At = Start, Found = 0; At + Tail < Len; ++At) {
        if (Text[At] == Pat[0] && Text[At + Tail] == Pat[Tail] && BytesMatchAt(Text + At, Pat, PatLen)) {
            Breaks += Found;
            return At;
        }
        Found += Text[At] == Break;
    }
    return Len;
}

#if defined(__x86_64__)

// Among the candidate starts of the block at Block (a bit each in Mask), the first where the whole
// pattern stands: true with At set, and the breaks before it (Found, and a bit each in Ends for
// the block's own) added to Breaks.
[[gnu::always_inline]] inline bool MatchInBlock(const char* Text, size_t Block, unsigned Mask, unsigned Ends,
                                                const char* Pat, size_t PatLen, size_t Found, size_t& Breaks,
                                                size_t& At) {
    for (; Mask != 0; Mask &= Mask - 1) {
        const unsigned Lane = unsigned(std::countr_zero(Mask));
        if (BytesMatchAt(Text + Block + Lane, Pat, PatLen)) {
            Breaks += Found + size_t(std::popcount(Ends & ((1u << Lane) - 1)));
            At = Block + Lane;
            return true;
        }
    }
    return false;
}

// Sixteen starts at a time, the pattern's first byte beside its last, the breaks counted on the
// way; the starts after the last whole block go one at a time.
size_t FindBytes16(const char* Text, size_t Len, size_t Start, const char* Pat, size_t PatLen, char Break,
                   size_t& Breaks) {
    if (PatLen > Len) return Len;
    const size_t Tail = PatLen - 1, Stop = Len - Tail;
    const __m128i First = _mm_set1_epi8(Pat[0]), Last = _mm_set1_epi8(Pat[Tail]),
                  Breaking = _mm_set1_epi8(Break);
    size_t Found = 0;
    for (; Start + 16 <= Stop; Start += 16) {
        const __m128i Heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Start));
        const __m128i Tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Start + Tail));
        const unsigned Ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(Heads, Breaking)));
        const unsigned Mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(Heads, First), _mm_cmpeq_epi8(Tails, Last))));
        if (size_t At; MatchInBlock(Text, Start, Mask, Ends, Pat, PatLen, Found, Breaks, At)) return At;
        Found += size_t(std::popcount(Ends));
    }
    const size_t At = FindBytesPlain(Text, Len, Start, Pat, PatLen, Break, Breaks);
    if (At < Len) Breaks += Found;
    return At;
}

// The same thirty-two starts at a time, where the processor has 256-bit vectors.
__attribute__((target("avx2,popcnt"))) size_t FindBytes32(const char* Text, size_t Len, size_t Start,
                                                          const char* Pat, size_t PatLen, char Break,
                                                          size_t& Breaks) {
    if (PatLen > Len) return Len;
    const size_t Tail = PatLen - 1, Stop = Len - Tail;
    const __m256i First = _mm256_set1_epi8(Pat[0]), Last = _mm256_set1_epi8(Pat[Tail]);
    const __m256i Breaking = _mm256_set1_epi8(Break);
    size_t Found = 0;
    // A single byte is the commonest rare pattern: its blocks go without the tails, two at a time,
    // each byte lane counting the breaks it sees (two a pair of blocks, so at most 127 pairs go
    // before the lanes are summed).
    if (Tail == 0) {
        const __m256i Zero = _mm256_setzero_si256();
        while (Start + 64 <= Stop) {
            __m256i Counts = Zero;
            const size_t Until = Start + std::min<size_t>((Stop - Start) / 64, 127) * 64;
            bool Hit = false;
            for (; Start < Until; Start += 64) {
                const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
                const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start + 32));
                const __m256i Any = _mm256_or_si256(_mm256_cmpeq_epi8(A, First), _mm256_cmpeq_epi8(B, First));
                if (!_mm256_testz_si256(Any, Any)) {
                    Hit = true;
                    break;
                }
                Counts = _mm256_sub_epi8(Counts, _mm256_cmpeq_epi8(A, Breaking));
                Counts = _mm256_sub_epi8(Counts, _mm256_cmpeq_epi8(B, Breaking));
            }
            const __m256i Sums = _mm256_sad_epu8(Counts, Zero);
            Found += size_t(_mm256_extract_epi64(Sums, 0)) + size_t(_mm256_extract_epi64(Sums, 1)) +
                     size_t(_mm256_extract_epi64(Sums, 2)) + size_t(_mm256_extract_epi64(Sums, 3));
            if (Hit) {
                const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
                const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start + 32));
                const uint64_t Mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(A, First))) |
                                      uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(B, First))))
                                          << 32;
                const uint64_t Ends = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(A, Breaking))) |
                                      uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(B, Breaking))))
                                          << 32;
                Breaks += Found + size_t(std::popcount(Ends & (Mask - 1) & ~Mask));
                return Start + size_t(std::countr_zero(Mask));
            }
        }
        for (; Start + 32 <= Stop; Start += 32) {
            const __m256i Heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
            const unsigned Ends = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Heads, Breaking)));
            if (const unsigned Mask = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Heads, First)))) {
                Breaks += Found + size_t(std::popcount(Ends & (Mask - 1) & ~Mask));
                return Start + unsigned(std::countr_zero(Mask));
            }
            Found += size_t(std::popcount(Ends));
        }
    }
    for (; Start + 32 <= Stop; Start += 32) {
        const __m256i Heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start));
        const __m256i Tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + Start + Tail));
        const unsigned Ends = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Heads, Breaking)));
        const unsigned Mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(Heads, First), _mm256_cmpeq_epi8(Tails, Last))));
        if (size_t At; MatchInBlock(Text, Start, Mask, Ends, Pat, PatLen, Found, Breaks, At)) return At;
        Found += size_t(std::popcount(Ends));
    }
    const size_t At = FindBytes16(Text, Len, Start, Pat, PatLen, Break, Breaks);
    if (At < Len) Breaks += Found;
    return At;
}

#endif

} // namespace

std::vector<TByteFind> EditSearchDetail::AvailableByteFinds() {
    std::vector<TByteFind> Found{FindBytesPlain};
#if defined(__x86_64__)
    Found.push_back(FindBytes16);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) Found.push_back(FindBytes32);
#endif
    return Found;
}

std::vector<TFoldedCandidate> EditSearchDetail::AvailableFoldedCandidates() {
    std::vector<TFoldedCandidate> Found{FoldedCandidatePlain};
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) Found.push_back(FoldedCandidate16);
#endif
    return Found;
}

std::vector<TCandidates> EditSearchDetail::AvailableCandidates() {
    std::vector<TCandidates> Found{CandidatesPlain};
#if defined(__x86_64__)
    Found.push_back(CandidatesFrom8);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) Found.push_back(CandidatesFrom16);
#endif
    return Found;
}

TCandidates EditSearchDetail::PickedCandidates() {
    static const TCandidates Picked = AvailableCandidates().back();
    return Picked;
}

TCodeEditSearch::TCodeEditSearch(TComponent* AOwner) : TCodeEditSearchCustom(AOwner) {}

void TCodeEditSearch::SetPattern(const String& Value) {
    // Compared with the pattern as given: with case ignored, "abc" after "ABC" is a new pattern
    // too, which matters once case counts again.
    if (Value != FCasedPat) {
        FCasedPat = Value;
        FPat = FCaseSensitive ? Value : FoldedText(Value);
        FPatReady = false;
    }
    FCount = 0;
}

void TCodeEditSearch::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    FPat = FCaseSensitive ? FCasedPat : FoldedText(FCasedPat);
    FPatReady = false;
}

void TCodeEditSearch::SetOptions(const TCodeSearchOptions& Value) {
    SetCaseSensitive(Value.Contains(ssoMatchCase));
    SetWhole(Value.Contains(ssoWholeWord));
}

int TCodeEditSearch::ResultLength(int) const {
    return static_cast<int>(FPat.size());
}

int TCodeEditSearch::ResultPosition(int Index) const {
    if (Index < 0 || Index >= ResultCount()) return 0;
    return FResults[Index];
}

String TCodeEditSearch::Replace(const String&, const String& aReplacement) {
    return aReplacement;
}

bool TCodeEditSearch::Finished() const {
    return FRun >= FTheEnd || FPatLen >= FTextLen;
}

void TCodeEditSearch::PreparePattern() {
    if (FPat.empty()) throw ECodeError(u"Pattern is empty");
    FPatLen = static_cast<int>(FPat.size());
    FCandidates = PickedCandidates();
    FPatHasBreak = FPat.find_first_of(u"\r\n\u2028") != String::npos;
    FPatBytes.resize(FPat.size());
    std::transform(FPat.begin(), FPat.end(), FPatBytes.begin(), LoadedByteOf);
    FPatAscii = std::all_of(FPat.begin(), FPat.end(), [](Char C) { return C < 0x80; });
    FFoldedEnds = false;
    if (!FCaseSensitive) {
        // The text is folded a unit at a time, so a unit of the text can stand for a unit of the
        // pattern exactly when it folds to it.
        const Char First = FPat.front(), Last = FPat.back();
        int NFirst = 0, NLast = 0;
        for (char32_t U = 0; U <= 0xFFFF; ++U) {
            const Char Folded = FoldedChar(Char(U));
            if (Folded == First && NFirst++ < 4) FFoldedFirst[NFirst - 1] = Char(U);
            if (Folded == Last && NLast++ < 4) FFoldedLast[NLast - 1] = Char(U);
        }
        FFoldedEnds = NFirst >= 1 && NFirst <= 4 && NLast >= 1 && NLast <= 4;
        for (int I = NFirst; I < 4 && FFoldedEnds; ++I)
            FFoldedFirst[I] = FFoldedFirst[0];
        for (int I = NLast; I < 4 && FFoldedEnds; ++I)
            FFoldedLast[I] = FFoldedLast[0];
    }
    FAheadList = nullptr;
    FLineText = nullptr;
    FPatReady = true;
}

bool TCodeEditSearch::FoldedMatchAt(const Char* P) const {
    for (int I = 0; I < FPatLen; ++I) {
        const Char C = P[I];
        // The fold takes an ASCII letter to its upper case.
        const Char Folded = C < 0x80 ? Char(C ^ (Char(Char(C - u'a') < 26) << 5)) : FoldedChar(C);
        if (Folded != FPat[size_t(I)]) return false;
    }
    return true;
}

int TCodeEditSearch::NextLineWithHit(const TCodeEditStringList& Lines, int Line, int Last) {
    if (!FPatReady) PreparePattern();
    Last = std::min(Last, Lines.Count() - 1);
    Line = std::max(Line, 0);
    FLineText = nullptr;
    if (Line > Last) return Last + 1;
    if (FPatHasBreak || (!FCaseSensitive && !FFoldedEnds)) return Line;
    // A walk going on through hits found ahead, all in the lines they were taken to be in.
    if (FAheadList == &Lines && Line > FAheadLine && FAheadStamp == Lines.ChangeStamp()) {
        // FindAll took the last ones with their line.
        if (FAheadNext == FAhead.size() && !FAhead.empty() && FAheadTo < FAheadEnd) FindAhead(Lines);
        for (; FAheadNext < FAhead.size(); ++FAheadNext) {
            const TAheadHit& Hit = FAhead[FAheadNext];
            if (!Lines.LoadedLineHolds(Hit.Line, Hit.P, FPatBytes.size())) break;
            if (Hit.Line < Line) continue;
            if (Hit.Line > Last) return PassedOver(Last);
            const int L = Hit.Line;
            const Char* const P = Hit.P;
            if (FAhead.size() - ++FAheadNext < 8) FindAhead(Lines);
            return NameLine(Lines, L, P);
        }
    }
    // Changed lines are taken one by one; the loaded lines before and after them in one piece.
    Last = Lines.LoadedRunLast(Line, Last);
    std::u16string_view Run;
    if (Last < Line || !Lines.LoadedRun(Line, Last, Run) ||
        Run.size() > size_t(std::numeric_limits<int>::max()))
        return Line;
    if (std::string_view Bytes; FCaseSensitive && Lines.LoadedRunBytes(Run, Bytes))
        return NextLineInBytes(Lines, Line, Last, Run, Bytes);
    static const TFoldedCandidate Folded = AvailableFoldedCandidates().back();
    const int Len = static_cast<int>(Run.size());
    const TScanLine Scan{Run.data(), 0, Len, FPat.data(), FPatLen, false};
    for (int Start = 0;;) {
        // Case kept: a whole match; case ignored: both ends in either case, FindAll tells.
        const int At = FCaseSensitive
                           ? FirstMatch(Scan, FCandidates, Start)
                           : Folded(Run.data(), Start, Len, FPatLen - 1, FFoldedFirst, FFoldedLast);
        if (At < 0) return Last + 1;
        // The piece also holds the line breaks and deleted lines' text: a hit must lie in a line.
        const Char* P = Run.data() + At;
        if (!FCaseSensitive && !FoldedMatchAt(P)) {
            Start = At + 1;
            continue;
        }
        if (const int L = Lines.LineOfLoadedRun(Line, Last, P); L >= 0) {
            const std::u16string_view Text = Lines.LineView(L);
            if (P + FPatLen <= Text.data() + Text.size()) return L;
        }
        Start = At + 1;
    }
}

int TCodeEditSearch::NameLine(const TCodeEditStringList& Lines, int L, const Char* P) {
    const std::u16string_view Text = Lines.LineView(L);
    FLineText = Text.data();
    FLineLen = Text.size();
    FLineHit = P;
    return FAheadLine = L;
}

int TCodeEditSearch::HitsOfNamedLine(std::u16string_view NewText) {
    const Char* const Text = NewText.data();
    const int Len = static_cast<int>(NewText.size());
    // The last place a hit of the line can start.
    const Char* const Stop = Text + (Len - FPatLen);
    const TScanLine Line{Text, 0, Len, FPat.data(), FPatLen, FWhole};
    // Matches do not overlap: a hit before Free lies in the last one taken.
    const Char* Free = Text;
    auto Take = [&](const Char* P) {
        if (P < Free || (FWhole && !Line.MatchesAt(static_cast<int>(P - Text)))) return;
        FResults.push_back(static_cast<int>(P - Text) + 1);
        Free = P + FPatLen;
    };
    Take(FLineHit);
    for (; FAheadNext < FAhead.size() && FAhead[FAheadNext].P <= Stop; ++FAheadNext)
        Take(FAhead[FAheadNext].P);
    // Every hit before FAheadTo is among those found; the rest of the line is searched here.
    if (FAheadNext == FAhead.size() && FAheadTo <= Stop)
        for (int At = FirstMatch(Line, FCandidates, static_cast<int>(std::max(Free, FAheadTo) - Text));
             At >= 0; At = FirstMatch(Line, FCandidates, At + FPatLen))
            FResults.push_back(At + 1);
    return static_cast<int>(FResults.size());
}

int TCodeEditSearch::PassedOver(int Last) {
    // The hits passed on the way lie before the range asked for; one that starts earlier again
    // scans again.
    FAheadLine = std::max(FAheadLine, Last + 1);
    return Last + 1;
}

void TCodeEditSearch::FindAhead(const TCodeEditStringList& Lines) {
    static const TByteFind Find = AvailableByteFinds().back();
    // The hits passed go, but for the last, which the next one's line is counted from.
    const size_t Passed = std::min(FAheadNext, FAhead.size() - 1);
    FAhead.erase(FAhead.begin(), FAhead.begin() + std::ptrdiff_t(Passed));
    FAheadNext -= Passed;
    const size_t PatLen = FPatBytes.size(), End = size_t(FAheadEnd - FAheadBase);
    // The line breaks from the last hit on tell the next hit's line.
    size_t Breaks = 0;
    while (FAhead.size() - FAheadNext < 16 && FAheadTo < FAheadEnd) {
        const size_t At = Find(FAheadBytes, End, size_t(FAheadTo - FAheadBase), FPatBytes.data(), PatLen,
                               FAheadBreak, Breaks);
        if (At == End) {
            FAheadTo = FAheadEnd;
            break;
        }
        const Char* P = FAheadBase + At;
        FAheadTo = P + 1;
        // Each unit of a pattern that is not ASCII is compared where the caller reads it anyway.
        if (!FPatAscii && std::memcmp(P, FPat.data(), PatLen * sizeof(Char)) != 0) continue;
        // FindAll takes the hits from here and reads the line's text only around a hit for whole
        // words; the line's record is read in any case.
        if (FWhole) {
            __builtin_prefetch(P - 1);
            __builtin_prefetch(P + PatLen);
        }
        const int Guess = int(std::min<size_t>(size_t(FAhead.back().Line) + Breaks, size_t(INT_MAX)));
        Lines.PrefetchLine(Guess);
        FAhead.push_back({P, Guess});
        Breaks = 0;
    }
}

int TCodeEditSearch::NextLineInBytes(const TCodeEditStringList& Lines, int Line, int Last,
                                     std::u16string_view Run, std::string_view Bytes) {
    const Char* const RunEnd = Run.data() + Run.size();
    const size_t PatLen = FPatBytes.size();
    // The exact line of a hit at P, -1 when it lies in no line from Line to Last (deleted text).
    auto LineOf = [&](const Char* P, int Guess) {
        if (Guess >= Line && Guess <= Last && Lines.LoadedLineHolds(Guess, P, PatLen)) return Guess;
        const int L = Lines.LineOfLoadedRun(Line, Last, P);
        return Lines.LoadedLineHolds(L, P, PatLen) ? L : -1;
    };
    size_t At = 0;
    int Known = -1;
    // The hits found ahead serve while nothing changed and they cover Run's start; the last one
    // whose line is known helps to find the next one's.
    if (FAheadList == &Lines && FAheadStamp == Lines.ChangeStamp() && Line > FAheadLine &&
        FAheadFrom <= Run.data() && Run.data() < FAheadTo) {
        for (; FAheadNext < FAhead.size(); ++FAheadNext) {
            const TAheadHit& Hit = FAhead[FAheadNext];
            if (Hit.P >= RunEnd) return PassedOver(Last);
            if (Hit.P < Run.data()) continue;
            if (const int L = LineOf(Hit.P, Hit.Line); L >= 0) {
                const Char* const P = Hit.P;
                ++FAheadNext;
                FindAhead(Lines);
                return NameLine(Lines, L, P);
            }
        }
        if (FAheadTo >= RunEnd) return PassedOver(Last);
        At = size_t(FAheadTo - Run.data());
        // Counted from just past the last hit, which is where the scan goes on.
        if (!FAhead.empty() && FAhead.back().P + 1 == FAheadTo &&
            Lines.LoadedLineHolds(FAhead.back().Line, FAhead.back().P, PatLen))
            Known = FAhead.back().Line;
    }
    // A new scan from At on for the first hit; a few more are found ahead, and their lines and
    // text fetched from memory meanwhile, while the caller reads the first one's line.
    static const TByteFind Find = AvailableByteFinds().back();
    FAhead.clear();
    FAheadNext = 0;
    FAheadList = &Lines;
    FAheadStamp = Lines.ChangeStamp();
    FAheadFrom = Run.data() + At;
    FAheadBase = Run.data();
    FAheadBytes = Bytes.data();
    FAheadEnd = FAheadTo = RunEnd;
    FAheadBreak = Lines.LoadedBreakByte();
    size_t Breaks = 0;
    for (;; ++At) {
        At = Find(Bytes.data(), Bytes.size(), At, FPatBytes.data(), PatLen, FAheadBreak, Breaks);
        if (At == Bytes.size()) return FAheadLine = Last + 1;
        // The bytes of an ASCII pattern are a match; the others stand for more than one unit.
        const Char* P = Run.data() + At;
        if (!FPatAscii && std::memcmp(P, FPat.data(), PatLen * sizeof(Char)) != 0) continue;
        // The piece also holds the line breaks and deleted lines' text: a hit must lie in a line.
        const int Guess = Known >= 0 ? int(std::min<size_t>(size_t(Known) + Breaks, size_t(INT_MAX))) : -1;
        if (const int L = LineOf(P, Guess); L >= 0) {
            FAhead.push_back({P, L});
            FAheadTo = P + 1;
            FAheadNext = 1;
            FindAhead(Lines);
            return NameLine(Lines, L, P);
        }
    }
}

void TCodeEditSearch::StartSearch(std::u16string_view Text) {
    FTextToSearch.assign(Text);
    if (!FCaseSensitive) FoldTextBuffer(FTextToSearch.data(), FTextToSearch.size());
    FText = FTextToSearch.c_str();
    FTextLen = static_cast<int>(Text.size());
    FOrigin = 0;
    FTheEnd = FTextLen;
    // Nothing to find in a shorter text, and nothing left over for Next either.
    FRun = FTextLen < FPatLen ? FTheEnd : FOrigin - 1;
}

int TCodeEditSearch::FindFirst(const String& NewText) {
    if (!FPatReady) PreparePattern();
    StartSearch(NewText);
    return FTextLen < FPatLen ? 0 : Next();
}

int TCodeEditSearch::FindFrom(int From) const {
    const TScanLine Line{FText, FOrigin, FTheEnd, FPat.data(), FPatLen, FWhole};
    return FirstMatch(Line, FCandidates, std::max(From, FOrigin));
}

int TCodeEditSearch::Next() {
    // FRun is the last unit of the previous match: matches do not overlap.
    const int Start = FRun < FTheEnd ? FindFrom(FRun + 1) : -1;
    if (Start < 0) {
        FRun = FTheEnd;
        return 0;
    }
    FRun = Start + FPatLen - 1;
    ++FCount;
    return Start - FOrigin + 1;
}

int TCodeEditSearch::FindAll(std::u16string_view NewText) {
    // An empty pattern fails here, before the results of the last search are gone.
    if (!FPatReady) PreparePattern();
    FResults.clear();
    const int Len = static_cast<int>(NewText.size());
    // Nothing is left over for Next.
    FOrigin = 0;
    FTextLen = FTheEnd = FRun = Len;
    if (Len < FPatLen) return 0;
    // The line NextLineWithHit just named: the hits the scan found there.
    if (FLineText && FCaseSensitive && NewText.data() == FLineText && NewText.size() == FLineLen) {
        FLineText = nullptr;
        const int Found = HitsOfNamedLine(NewText);
        FCount += Found;
        return Found;
    }
    FLineText = nullptr;
    // A line that case keeps is searched where it lies, without a copy; the caller's text is not
    // kept beyond the call.
    const Char* Text = NewText.data();
    if (!FCaseSensitive) {
        // Into the buffer the last line left, so that a search allocates only for a longer line.
        FTextToSearch.assign(NewText);
        FoldTextBuffer(FTextToSearch.data(), FTextToSearch.size());
        Text = FText = FTextToSearch.c_str();
    }
    const TScanLine Line{Text, 0, Len, FPat.data(), FPatLen, FWhole};
    int Base = 0;
    const unsigned Mask = FCandidates(Line, 0, Base);
    // Most lines hold no candidate at all and end here.
    if (Mask == 0) return 0;
    const int Found = CollectMatches(Line, FCandidates, Mask, Base, FResults);
    FCount += Found;
    return Found;
}

void TCodeEditSearch::FixResults(int First, int Delta) {
    if (Delta == 0) return;
    for (int I = ResultCount() - 1; I >= 0 && FResults[I] > First; --I)
        FResults[I] -= Delta;
}

bool TCodeEditSearch::FindInLines(const TCodeEditStringList& Lines, int Line, int Last,
                                  std::vector<TCodeEditHit>& Hits) {
    if (!FPatReady) PreparePattern();
    Hits.clear();
    Last = std::min(Last, Lines.Count() - 1);
    Line = std::max(Line, 0);
    auto TakeResults = [&](int L) {
        for (const int At : FResults)
            Hits.push_back({L, At, FPatLen});
    };
    if (!FCaseSensitive || FPatHasBreak) {
        for (int L = NextLineWithHit(Lines, Line, Last); L <= Last; L = NextLineWithHit(Lines, L + 1, Last))
            if (FindAll(Lines.LineView(L)) > 0) TakeResults(L);
        return true;
    }
    FLineText = nullptr;
    while (Line <= Last) {
        const int RunLast = Lines.LoadedRunLast(Line, Last);
        std::u16string_view Run;
        std::string_view Bytes;
        if (RunLast >= Line && Lines.LoadedRun(Line, RunLast, Run) && Lines.LoadedRunBytes(Run, Bytes)) {
            FindInRun(Lines, Line, RunLast, Run, Bytes, Hits);
            Line = RunLast + 1;
            continue;
        }
        // A changed line, or lines whose piece has no bytes: each by itself.
        for (const int Stop = std::max(RunLast, Line); Line <= Stop; ++Line)
            if (FindAll(Lines.LineView(Line)) > 0) TakeResults(Line);
    }
    return true;
}

void TCodeEditSearch::FindInRun(const TCodeEditStringList& Lines, int Line, int Last, std::u16string_view Run,
                                std::string_view Bytes, std::vector<TCodeEditHit>& Hits) {
    static const TByteFind Find = AvailableByteFinds().back();
    const size_t PatLen = FPatBytes.size();
    const char Break = Lines.LoadedBreakByte();
    // The breaks before a hit, counted from the piece's start, tell its line up to a correction
    // that changes only where lines with text were taken out or stood empty before the piece's
    // first text; a search among the lines finds it anew where the line told does not hold the hit.
    std::ptrdiff_t Correction = 0;
    size_t Breaks = 0;
    // Hits come in order: none lies before the line of the last one placed.
    int From = Line;
    // Matches do not overlap: a hit before Free in the line of the last one taken lies in it.
    int TakenLine = -1;
    const Char* Free = nullptr;
    // The hits are placed a batch at a time, so that the lines' records, fetched from memory
    // while the scan goes on, are there when they are read.
    struct TFound {
        const Char* P;
        std::ptrdiff_t Guess;
    };
    constexpr int Batch = 64;
    TFound Found[Batch];
    // Where the breaks tell the lines exactly, a hit's line and place in it come from the bytes
    // alone, without reading the lines' records.
    if (char Exact; !FWhole && Lines.LoadedBreaksCountLines(Exact) && Exact == Break) {
        int First = Line;
        while (First <= Last && Lines.LineView(First).empty())
            ++First;
        for (size_t At = 0, Breaks = 0;; ++At) {
            At = Find(Bytes.data(), Bytes.size(), At, FPatBytes.data(), PatLen, Break, Breaks);
            if (At == Bytes.size()) return;
            const Char* const P = Run.data() + At;
            if (!FPatAscii && std::memcmp(P, FPat.data(), PatLen * sizeof(Char)) != 0) continue;
            const int L = int(std::min<size_t>(size_t(First) + Breaks, size_t(INT_MAX)));
            const char* const Start = static_cast<const char*>(memrchr(Bytes.data(), Break, At));
            const int Pos = static_cast<int>(Start ? Bytes.data() + At - (Start + 1) : std::ptrdiff_t(At));
            if (L == TakenLine && P < Free) continue;
            Hits.push_back({L, Pos + 1, FPatLen});
            TakenLine = L;
            Free = P + FPatLen;
        }
    }
    for (size_t At = 0; At < Bytes.size();) {
        int N = 0;
        for (; N < Batch; ++At) {
            At = Find(Bytes.data(), Bytes.size(), At, FPatBytes.data(), PatLen, Break, Breaks);
            if (At == Bytes.size()) break;
            const Char* const P = Run.data() + At;
            // The bytes of an ASCII pattern are a match; the others stand for more than one unit.
            if (!FPatAscii && std::memcmp(P, FPat.data(), PatLen * sizeof(Char)) != 0) continue;
            const std::ptrdiff_t Guess = std::ptrdiff_t(Line) + std::ptrdiff_t(Breaks);
            Lines.PrefetchLine(int(std::clamp<std::ptrdiff_t>(Guess + Correction, Line, Last)));
            Found[N++] = {P, Guess};
        }
        for (int I = 0; I < N; ++I) {
            const Char* const P = Found[I].P;
            std::ptrdiff_t L = Found[I].Guess + Correction;
            if (L < From || L > Last || !Lines.LoadedLineHolds(int(L), P, PatLen)) {
                // The piece also holds the line breaks and deleted lines' text: a hit must lie in a line.
                const int Real = Lines.LineOfLoadedRun(From, Last, P);
                if (Real < 0 || !Lines.LoadedLineHolds(Real, P, PatLen)) continue;
                L = Real;
                Correction = L - Found[I].Guess;
            }
            From = int(L);
            if (From == TakenLine && P < Free) continue;
            const std::u16string_view Text = Lines.LineView(From);
            const int Pos = static_cast<int>(P - Text.data());
            if (FWhole &&
                !TScanLine{Text.data(), 0, static_cast<int>(Text.size()), FPat.data(), FPatLen, true}
                     .MatchesAt(Pos))
                continue;
            Hits.push_back({From, Pos + 1, FPatLen});
            TakenLine = From;
            Free = P + FPatLen;
        }
    }
}
