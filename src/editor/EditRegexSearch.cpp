/*
 * Wraps one TRegexEngine as the editor's search engine. FindAll runs the expression over a copy of
 * a line and records the start, length and groups of each match. Replace and ReplaceResult fill a
 * replacement template from a recorded match against the line kept in FLine, so they depend on an
 * earlier FindAll. SetPattern and SetOptions only pass settings on to the engine.
 */
#include "editor/EditRegexSearch.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"

TCodeEditRegexSearch::TCodeEditRegexSearch(TComponent* AOwner)
    : TCodeEditSearchCustom(AOwner), FRegex(std::make_unique<TRegexEngine>()) {}

TCodeEditRegexSearch::~TCodeEditRegexSearch() = default;

String TCodeEditRegexSearch::Pattern() const {
    return FRegex->Expression();
}

void TCodeEditRegexSearch::SetPattern(const String& Value) {
    FRegex->SetExpression(Value);
}

void TCodeEditRegexSearch::SetOptions(const TCodeSearchOptions& Value) {
    FRegex->SetModifierI(!Value.Contains(ssoMatchCase));
}

void TCodeEditRegexSearch::CheckIndex(int Index) const {
    if (Index < 0 || Index >= ResultCount())
        throw EListError(Format(u"List index out of bounds (%d)", {Index}));
}

int TCodeEditRegexSearch::ResultLength(int Index) const {
    CheckIndex(Index);
    return FLengths[static_cast<size_t>(Index)];
}

int TCodeEditRegexSearch::ResultPosition(int Index) const {
    CheckIndex(Index);
    return FPositions[static_cast<size_t>(Index)];
}

int TCodeEditRegexSearch::FindAll(std::u16string_view NewText) {
    FPositions.clear();
    FLengths.clear();
    FGroups.clear();
    FLine.assign(NewText);
    if (!FRegex->Exec(FLine)) return 0;
    do {
        FPositions.push_back(FRegex->MatchStart(0));
        FLengths.push_back(FRegex->MatchLength(0));
        FGroups.push_back(FRegex->MatchGroups());
    } while (FRegex->ExecNext());
    return ResultCount();
}

String TCodeEditRegexSearch::Replace(const String& aOccurrence, const String& aReplacement) {
    for (int I = 0; I < ResultCount(); ++I) {
        const size_t Len = static_cast<size_t>(FLengths[static_cast<size_t>(I)]);
        // Positions are 1-based, hence the -1 when a recorded hit's text in FLine is compared with
        // aOccurrence. The first hit with equal length and text is taken.
        if (Len == aOccurrence.size() &&
            FLine.compare(static_cast<size_t>(FPositions[static_cast<size_t>(I)] - 1), Len, aOccurrence) == 0)
            return ReplaceResult(I, aOccurrence, aReplacement);
    }
    // A text that is no hit of the last line: every match within it is replaced. The engine's
    // input stays the line, so that the hits' groups keep their text.
    TRegexEngine Probe;
    // The probe gets the expression, the modifier string, the word and space characters and the
    // line separators, so it matches as FRegex would.
    Probe.SetExpression(FRegex->Expression());
    Probe.SetModifierStr(FRegex->ModifierStr());
    Probe.SetWordChars(FRegex->WordChars());
    Probe.SetSpaceChars(FRegex->SpaceChars());
    Probe.SetLineSeparators(FRegex->LineSeparators());
    return Probe.Replace(aOccurrence, aReplacement, true);
}

String TCodeEditRegexSearch::ReplaceResult(int Index, const String& aOccurrence, const String& aReplacement) {
    (void)aOccurrence;
    CheckIndex(Index);
    // aOccurrence is not used: the template's references are filled from FLine and the groups
    // recorded for Index.
    return TRegexEngine::SubstituteMatch(aReplacement, FLine, FGroups[static_cast<size_t>(Index)]);
}
