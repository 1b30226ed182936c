#pragma once
// Inside the plain-text search engine: the scans that find a pattern in one line, the vector ones
// beside the plain one they must agree with.

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

namespace EditSearchDetail {

// One line as the scans see it: its text from Origin to End (no unit before Origin or at or
// after End is read: a line may begin or end where its memory does) and the pattern.
struct TScanLine {
    const Char* Text;
    int Origin;
    int End;
    const Char* Pat;
    int PatLen;
    bool Whole;

    // Whether the pattern stands at Start, a candidate (its first and last units stand there),
    // and as a whole word where one is asked for.
    bool MatchesAt(int Start) const;
};

// A search for candidates, places where the pattern's first and last units both stand: the first
// block of them at or after Start, as a mask of two bits a start from Base on (the vector
// compares give them so); 0 when none is left.
using TCandidates = unsigned (*)(const TScanLine&, int Start, int& Base);

// The 0-based start of the first match at or after Start (Origin or later), -1 when there is
// none: only the candidates are compared in full.
int FirstMatch(const TScanLine& Line, TCandidates Candidates, int Start);

// The first start from Start on (before End - Tail) where one of the four units of First stands
// and, Tail units further on, one of the four of Last; -1 when there is none. A unit may be
// given more than once.
using TFoldedCandidate = int (*)(const Char* Text, int Start, int End, int Tail, const Char* First,
                                 const Char* Last);
std::vector<TFoldedCandidate> AvailableFoldedCandidates();

// The first place at or after Start where the PatLen bytes of Pat stand in the Len bytes of Text
// (none past them is read), Len when there is none; PatLen is at least 1. With a place found, the
// bytes Break from Start up to it are added to Breaks.
using TByteFind = size_t (*)(const char* Text, size_t Len, size_t Start, const char* Pat, size_t PatLen,
                             char Break, size_t& Breaks);
// Every byte search this processor can run, the one a byte at a time first.
std::vector<TByteFind> AvailableByteFinds();

// Every search for candidates this processor can run, the one a unit at a time first.
std::vector<TCandidates> AvailableCandidates();
// The one the engine runs: the widest this processor has.
TCandidates PickedCandidates();

} // namespace EditSearchDetail
