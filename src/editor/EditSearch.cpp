#include "editor/EditSearch.h"

#include "editor/CodeEditTextHelpers.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Characters that end a word; letters, digits, '_', DEL and every other unit belong to words.
bool IsWordDelimiter(Char C) {
    return C <= 47 || (C >= 58 && C <= 64) || (C >= 91 && C <= 94) || C == 96 || (C >= 123 && C <= 126) ||
           C == 167 || C == 176 || C == 180;
}

} // namespace

TCodeEditSearch::TCodeEditSearch(TComponent* AOwner) : TCodeEditSearchCustom(AOwner) {}

void TCodeEditSearch::SetPattern(const String& Value) {
    // Compared with the pattern as given: with case ignored, "abc" after "ABC" is a new pattern
    // too, which matters once case counts again.
    if (Value != FCasedPat) {
        FCasedPat = Value;
        FPat = FCaseSensitive ? Value : LowerCaseText(Value);
        FPatReady = false;
    }
    FCount = 0;
}

void TCodeEditSearch::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    FPat = FCaseSensitive ? FCasedPat : LowerCaseText(FCasedPat);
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
    FPatReady = true;
}

bool TCodeEditSearch::IsWholeWordAt(int Start) const {
    const int After = Start + FPatLen;
    return (Start == FOrigin || IsWordDelimiter(FText[Start - 1])) &&
           (After >= FTheEnd || IsWordDelimiter(FText[After]));
}

void TCodeEditSearch::StartSearch(std::u16string_view Text, bool Keep) {
    if (!FCaseSensitive) {
        // Into the buffer the last line left, so that a search allocates only for a longer line.
        FTextToSearch.assign(Text);
        LowerCaseBuffer(FTextToSearch.data(), static_cast<int>(FTextToSearch.size()));
        FText = FTextToSearch.c_str();
    } else if (Keep) {
        FTextToSearch.assign(Text);
        FText = FTextToSearch.c_str();
    } else {
        FText = Text.data();
    }
    FTextLen = static_cast<int>(Text.size());
    FOrigin = 0;
    FTheEnd = FTextLen;
    // Nothing to find in a shorter text, and nothing left over for Next either.
    FRun = FTextLen < FPatLen ? FTheEnd : FOrigin - 1;
}

int TCodeEditSearch::FindFirst(const String& NewText) {
    if (!FPatReady) PreparePattern();
    StartSearch(NewText, true);
    return FTextLen < FPatLen ? 0 : Next();
}

bool TCodeEditSearch::MatchesAt(int Start) const {
    return std::char_traits<Char>::compare(FText + Start, FPat.data(), size_t(FPatLen)) == 0 &&
           (!FWhole || IsWholeWordAt(Start));
}

int TCodeEditSearch::FindFrom(int From) const {
    // Candidates are places where the pattern's first and last units both stand; only those are
    // compared in full. No unit at or after FTheEnd is read: a line may end where its memory does.
    const Char* Text = FText;
    const Char First = FPat[0];
    const Char Last = FPat[static_cast<size_t>(FPatLen) - 1];
    const int LastStart = FTheEnd - FPatLen;
    int Start = std::max(From, FOrigin);
#if defined(__SSE2__)
    // Eight starts at a time: the units there beside the units a pattern length further on.
    const __m128i FirstUnits = _mm_set1_epi16(static_cast<short>(First));
    const __m128i LastUnits = _mm_set1_epi16(static_cast<short>(Last));
    auto Load = [Text](int At) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + At)); };
    // The first full match among the candidate lanes of Mask (two bits a unit) from Base on.
    auto FirstMatch = [this](unsigned Mask, int Base) {
        while (Mask != 0) {
            const int Bit = __builtin_ctz(Mask);
            if (MatchesAt(Base + Bit / 2)) return Base + Bit / 2;
            Mask &= ~(3u << Bit);
        }
        return -1;
    };
    for (; Start + 7 <= LastStart; Start += 8) {
        const unsigned Mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(Load(Start), FirstUnits),
                                            _mm_cmpeq_epi16(Load(Start + FPatLen - 1), LastUnits))));
        if (const int Found = Mask ? FirstMatch(Mask, Start) : -1; Found >= 0) return Found;
    }
    // The last starts, fewer than eight: short lines are most lines. One more block that ends
    // where the text does, its lanes before Start dropped; in a text too short for the tails'
    // block, the heads alone from the text's start.
    if (Start <= LastStart && FTheEnd - FOrigin >= 8) {
        const int Base = std::max(LastStart - 7, FOrigin);
        __m128i Hits = _mm_cmpeq_epi16(Load(Base), FirstUnits);
        if (Base == LastStart - 7)
            Hits = _mm_and_si128(Hits, _mm_cmpeq_epi16(Load(Base + FPatLen - 1), LastUnits));
        const int Lo = Start - Base, Hi = LastStart - Base;
        const unsigned Lanes = ((1u << (2 * (Hi + 1))) - 1) & ~((1u << (2 * Lo)) - 1);
        const unsigned Mask = static_cast<unsigned>(_mm_movemask_epi8(Hits)) & Lanes;
        return Mask ? FirstMatch(Mask, Base) : -1;
    }
#endif
    for (; Start <= LastStart; ++Start)
        if (Text[Start] == First && Text[Start + FPatLen - 1] == Last && MatchesAt(Start)) return Start;
    return -1;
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
    // A line that case keeps is searched where it lies: no copy, and the loop ends before the
    // caller's text can go.
    StartSearch(NewText, false);
    if (FTextLen >= FPatLen)
        for (int Found = Next(); Found > 0; Found = Next())
            FResults.push_back(Found);
    FText = FTextToSearch.c_str();
    return ResultCount();
}

void TCodeEditSearch::FixResults(int First, int Delta) {
    if (Delta == 0) return;
    for (int I = ResultCount() - 1; I >= 0 && FResults[I] > First; --I)
        FResults[I] -= Delta;
}
