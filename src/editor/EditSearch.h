#pragma once
// Search engines of the editor. The control talks to the abstract engine one line at a time;
// TCodeEditSearch is the plain-text one: a single pattern, optionally without regard to case and
// optionally only as a whole word, found by scanning for its first and last units together.

#include "editor/CodeEditTypes.h"

#include "platform/base/Component.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCodeEditStringList;

namespace EditSearchDetail {
struct TScanLine;
}

// A hit of a search over many lines: its 0-based line, 1-based start in that line and length.
struct TCodeEditHit {
    int Line;
    int Char;
    int Length;
};

class TCodeEditSearchCustom : public TComponent {
    DECLARE_CLASS(TCodeEditSearchCustom, TComponent)

public:
    explicit TCodeEditSearchCustom(TComponent* AOwner) : TComponent(AOwner) {}

    virtual String Pattern() const = 0;
    virtual void SetPattern(const String& Value) = 0;
    // Length and 1-based start of match Index of the last FindAll.
    virtual int ResultLength(int Index) const = 0;
    virtual int ResultPosition(int Index) const = 0;
    virtual int ResultCount() const = 0;
    virtual void SetOptions(const TCodeSearchOptions& Value) = 0;
    // Finds every match in one line of text; returns their number. The line is read during the
    // call only: the control hands over its lines where they lie, without a copy.
    virtual int FindAll(std::u16string_view NewText) = 0;
    // The next line from Line to Last (0-based) that can hold a hit, Last + 1 when none can: a
    // caller walking forward hands the engine only those lines. The default rules out none.
    virtual int NextLineWithHit(const TCodeEditStringList& Lines, int Line, int Last) {
        (void)Lines;
        (void)Last;
        return Line;
    }
    // Every hit in lines Line..Last (0-based) in order into Hits, for a caller that visits them all
    // and builds each replacement with Replace: true when the engine found them so (in one pass
    // over the text where it can), false when the caller walks the lines with FindAll instead.
    virtual bool FindInLines(const TCodeEditStringList& Lines, int Line, int Last,
                             std::vector<TCodeEditHit>& Hits) {
        (void)Lines;
        (void)Line;
        (void)Last;
        Hits.clear();
        return false;
    }
    // The text that replaces one found occurrence.
    virtual String Replace(const String& aOccurrence, const String& aReplacement) = 0;
    // The text that replaces hit Index of the last FindAll, whose text is aOccurrence. An engine
    // whose replacement depends on how the hit was matched builds it from that hit as it was
    // found in its line; the control replaces through this one.
    virtual String ReplaceResult(int Index, const String& aOccurrence, const String& aReplacement) {
        (void)Index;
        return Replace(aOccurrence, aReplacement);
    }
};

class TCodeEditSearch : public TCodeEditSearchCustom {
    DECLARE_CLASS(TCodeEditSearch, TCodeEditSearchCustom)

public:
    explicit TCodeEditSearch(TComponent* AOwner);

    String Pattern() const override { return FCasedPat; }
    // Count starts again from 0.
    void SetPattern(const String& Value) override;
    // The pattern's length, for any index.
    int ResultLength(int Index) const override;
    // 0 for an index outside the results.
    int ResultPosition(int Index) const override;
    int ResultCount() const override { return static_cast<int>(FResults.size()); }
    // Takes ssoMatchCase and ssoWholeWord; the other options are the control's business.
    void SetOptions(const TCodeSearchOptions& Value) override;
    // Matches do not overlap. An empty pattern raises ECodeError "Pattern is empty" and leaves
    // the results as they were. Right after NextLineWithHit named a line, that line's view takes
    // the hits the scan found there instead of being searched again.
    int FindAll(std::u16string_view NewText) override;
    String Replace(const String& aOccurrence, const String& aReplacement) override;
    // Scans a loaded file's lines in one piece for the pattern (with case kept in the piece's
    // bytes, for its first and last units in either case when case is ignored), and the lines one
    // by one once the file was edited.
    int NextLineWithHit(const TCodeEditStringList& Lines, int Line, int Last) override;
    // With case kept, the loaded lines' text in one pass from piece to piece, whatever was edited
    // between them, and each changed line by itself; always true.
    bool FindInLines(const TCodeEditStringList& Lines, int Line, int Last,
                     std::vector<TCodeEditHit>& Hits) override;

    // The first match in NewText as a 1-based position, 0 when none.
    int FindFirst(const String& NewText);
    // The next match after the previous one, 0 when none.
    int Next();
    // For a caller that changed the line's length after position First: moves every later result by -Delta.
    void FixResults(int First, int Delta);

    // Matches found since the pattern was last set.
    int Count() const { return FCount; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool Whole() const { return FWhole; }
    void SetWhole(bool Value) { FWhole = Value; }
    bool Finished() const;

private:
    // Checks the pattern (an empty one raises ECodeError) and takes its length.
    void PreparePattern();
    // The 0-based start of the first match at or after From, -1 when there is none.
    int FindFrom(int From) const;
    // NextLineWithHit with case kept, Run and Bytes the loaded piece of Line..Last as units and bytes.
    int NextLineInBytes(const TCodeEditStringList& Lines, int Line, int Last, std::u16string_view Run,
                        std::string_view Bytes);
    // Last + 1, for a range whose lines hold none of the hits found ahead.
    int PassedOver(int Last);
    // Line L, named for its hit at P: kept, so that FindAll on L's view takes the hits found.
    int NameLine(const TCodeEditStringList& Lines, int L, const Char* P);
    // FindAll on the line NextLineWithHit named: its hits from FLineHit on, those found ahead and
    // a search of the rest of the line past what was scanned.
    int HitsOfNamedLine(std::u16string_view NewText);
    // FindInLines over lines Line..Last, which lie in one loaded piece Run (Bytes its bytes).
    void FindInRun(const TCodeEditStringList& Lines, int Line, int Last, std::u16string_view Run,
                   std::string_view Bytes, std::vector<TCodeEditHit>& Hits);
    // Finds hits ahead of the caller from FAheadTo on, a few more than it has left.
    void FindAhead(const TCodeEditStringList& Lines);
    // Whether the PatLen units at P fold to the pattern.
    bool FoldedMatchAt(const Char* P) const;
    // Makes a copy of Text the one searched from its start, folded when case is ignored, for
    // a caller that goes on with Next.
    void StartSearch(std::u16string_view Text);

    // 0-based positions in FText: the last character of the current window, the start and the
    // end of the text.
    int FRun = 0;
    int FOrigin = 0;
    int FTheEnd = 0;
    String FPat;
    String FCasedPat;
    int FCount = 0;
    int FTextLen = 0;
    int FPatLen = 0;
    bool FCaseSensitive = false;
    bool FWhole = false;
    std::vector<int> FResults;
    bool FPatReady = false;
    // The search for candidates this processor runs best, picked with the pattern.
    unsigned (*FCandidates)(const EditSearchDetail::TScanLine&, int, int&) = nullptr;
    // With case ignored: every unit that folds to the pattern's first unit, and to its
    // last, repeated up to four; FFoldedEnds is false where a unit has more, or the pattern
    // holds a line break, and lines are then not skipped.
    Char FFoldedFirst[4] = {};
    Char FFoldedLast[4] = {};
    bool FFoldedEnds = false;
    bool FPatHasBreak = false;
    // The pattern a byte a unit, as the loaded piece's bytes give units, and whether it is ASCII.
    std::string FPatBytes;
    bool FPatAscii = false;
    // Hits of the last loaded piece scanned with case kept, found ahead of the caller: their
    // places and the lines they most likely lie in (-1: not known). Every hit from FAheadFrom up
    // to FAheadTo is among them, as long as the list's stamp stays FAheadStamp. They serve a walk
    // that goes on past FAheadLine, the line last named; a new one scans again.
    struct TAheadHit {
        const Char* P;
        int Line;
    };
    std::vector<TAheadHit> FAhead;
    size_t FAheadNext = 0;
    int FAheadLine = 0;
    const TCodeEditStringList* FAheadList = nullptr;
    std::uint64_t FAheadStamp = 0;
    const Char* FAheadFrom = nullptr;
    const Char* FAheadTo = nullptr;
    // The loaded piece scanned, from FAheadBase to FAheadEnd, and its bytes.
    const Char* FAheadBase = nullptr;
    const Char* FAheadEnd = nullptr;
    const char* FAheadBytes = nullptr;
    char FAheadBreak = '\n';
    // The line NextLineWithHit named last, as LineView gives it, and its first hit; FLineText is
    // null once FindAll took it, or when the line was not named from a scan.
    const Char* FLineText = nullptr;
    size_t FLineLen = 0;
    const Char* FLineHit = nullptr;
    String FTextToSearch;
    // The text Next searches: FTextToSearch, NUL-terminated. FindAll searches the caller's line
    // where it lies, or its folded copy here.
    const Char* FText = FTextToSearch.c_str();
};
