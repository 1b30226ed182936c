/*
 * Checks a text against a picture mask by recursive descent over the mask, normalising the text as
 * it goes. Picture runs Check, then checks again a text that Check changed. Check validates the
 * mask and drives MatchAlternatives, which pushes a level onto ProcessArray and tries each ','
 * alternative through MatchSequence. MatchSequence calls MatchGroup and MatchRepetition for nested
 * elements. All matching shares the cursors I (mask) and J (text), both counted from 1, so every
 * routine that backtracks must restore them. When the text runs out, RestIsOptional and the Skip
 * helpers walk the unmatched mask to decide whether the rest may be left out.
 */
#include "dataaware/foundation/daPictureValidator.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

namespace {

bool IsComplete(TdaPicResult R) {
    return R == prComplete || R == prAmbiguous;
}
bool IsIncomplete(TdaPicResult R) {
    return R == prIncomplete || R == prIncompNoFill;
}
bool IsDigit(Char C) {
    return C >= u'0' && C <= u'9';
}
// What auto-fill stops at: the mask's own characters (the end of the mask counts as one too).
bool IsMaskChar(Char C) {
    return String(u"#?&~!@*{}[],").find(C) != String::npos;
}
// Folds only ASCII a-z, by the 32 between the cases, so literal matching ignores case just for
// those letters.
Char FoldAZ(Char C) {
    return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C;
}
Char ToUpper(Char C) {
    // Goes through AnsiUpperCase so letters beyond ASCII change too; a result that is not one
    // character keeps the original, since Accept writes a single position.
    const String S = AnsiUpperCase(String(1, C));
    return S.size() == 1 ? S[0] : C;
}
Char ToLower(Char C) {
    const String S = AnsiLowerCase(String(1, C));
    return S.size() == 1 ? S[0] : C;
}

} // namespace

bool daIsPictureLetter(Char C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C > 128;
}

TdaPictureValidator::TdaPictureValidator(const String& APic, bool AutoFill) : Pic(APic) {
    Options = 4;
    if (AutoFill) Options |= poAutoFill;
    String Empty;
    // Check gives anything but prEmpty for an empty text only when CheckSyntax fails, so Status 1
    // marks a malformed mask, as isSyntaxError reads it.
    if (Picture(Empty, false) != prEmpty) Status = 1;
}

bool TdaPictureValidator::IsValidInput(String& S, bool SuppressFill) {
    // An empty mask accepts any text unchanged. Otherwise only prError makes this false, so
    // incomplete and empty texts pass, and S takes the normalised or filled text.
    if (Pic.empty()) return true;
    return Picture(S, (Options & poAutoFill) != 0 && !SuppressFill) != prError;
}

bool TdaPictureValidator::IsValid(const String& S) {
    if (Pic.empty()) return true;
    String Copy = S;
    const TdaPicResult R = Picture(Copy, false);
    return R == prComplete || R == prEmpty;
}

// Malformed: empty, ending in an escape or an unescaped '*', brackets that do not balance.
// A closing bracket before its opening one, and nesting deeper than the level stack, are
// refused here as well, so that matching never has to leave the mask to find a bracket.
bool TdaPictureValidator::CheckSyntax() const {
    const int N = PicLen();
    if (N == 0) return false;
    if (Pic[N - 1] == u';') return false;
    if (Pic[N - 1] == u'*' && (N < 2 || Pic[N - 2] != u';')) return false;
    int Square = 0, Curly = 0;
    for (int P = 0; P < N; ++P) {
        switch (Pic[P]) {
        // An escape consumes the next character, so an escaped bracket is not counted.
        case u';':
            ++P;
            break;
        case u'[':
            ++Square;
            break;
        case u']':
            --Square;
            break;
        case u'{':
            ++Curly;
            break;
        case u'}':
            --Curly;
            break;
        default:
            break;
        }
        if (Square < 0 || Curly < 0) return false;
        // Keeps the open depth at most 253, so the top level plus every group level fits the
        // MaxLevels entries of ProcessArray.
        if (Square + Curly >= MaxLevels - 1) return false;
    }
    return Square == 0 && Curly == 0;
}

TdaPicResult TdaPictureValidator::Picture(String& AInput, bool AutoFill) {
    const String Original = AInput;
    TdaPicResult R = Check(AInput, AutoFill);
    // A text the check completed by changing it (a literal put for a typed blank, literals
    // filled in) must be complete as it now stands: a repetition that takes the literal's
    // character takes it when the text is checked again, and that answer holds for both.
    if (R == prComplete && AInput != Original) {
        // The copy is checked without auto-fill; an incomplete or error answer replaces
        // prComplete, and an empty or syntax answer is reported as incomplete.
        String Again = AInput;
        const TdaPicResult Second = Check(Again, false);
        if (Second != prComplete) R = Second == prEmpty || Second == prSyntax ? prIncomplete : Second;
        // The second check left its own text in Input; this puts back the text returned to the
        // caller.
        Input = AInput;
    }
    return R;
}

TdaPicResult TdaPictureValidator::Check(String& AInput, bool AutoFill) {
    const String Original = AInput;
    Input = AInput;
    // A malformed mask or an empty text returns before AInput is written, so AInput is left as it
    // was.
    if (!CheckSyntax()) return prSyntax;
    ProcessLevel = -1;
    // Every level's slot is reset, so no TermCh or SkipAutoFill from an earlier check carries
    // over.
    ProcessArray.assign(MaxLevels, TdaProcessData());
    if (Input.empty()) return prEmpty;

    FCallsLeft = CallBudget();
    I = 1;
    J = 1;
    // The top level ends one past the mask's last position, as positions count from 1.
    TdaPicResult R = MatchAlternatives(PicLen() + 1);
    if (R == prSyntax) return prSyntax;
    // Text left over after the mask has been matched makes the whole text wrong.
    if (R != prError && J <= InputLen()) R = prError;

    // Appends mask literals from where matching stopped, up to the next mask character or the
    // mask's end; an escaped character goes in without its ';'. For mask "###-####" and text
    // "555", matching stops at I = 4, "-" is appended, and "555-" is matched again.
    if (R == prIncomplete && AutoFill) {
        bool Appended = false;
        while (I <= PicLen() && !IsMaskChar(PicAt(I))) {
            if (PicAt(I) == u';') ++I;
            Input += PicAt(I);
            ++I;
            Appended = true;
        }
        I = 1;
        J = 1;
        FCallsLeft = CallBudget();
        if (Appended) {
            R = MatchAlternatives(PicLen() + 1);
            if (R == prSyntax) return prSyntax;
            // If the extended text no longer matches, the fill is dropped and the typed text is
            // kept as incomplete.
            if (R == prError) {
                Input = Original;
                R = prIncomplete;
            }
        }
    }

    if (R == prAmbiguous)
        R = prComplete;
    else if (R == prIncompNoFill)
        R = prIncomplete;
    // AInput takes the normalised text for incomplete and error results as well.
    AInput = Input;
    return R;
}

// Ordinary masks take a few level calls per mask and text character; a mask whose nesting would
// take far more is refused as malformed rather than checked for ever.
Int64 TdaPictureValidator::CallBudget() const {
    // For an 8-character mask and a 4-character text this is 1,000,000 + 1024 × 9 × 5 = 1,046,080
    // calls.
    return 1000000 + 1024 * (static_cast<Int64>(PicLen()) + 1) * (static_cast<Int64>(InputLen()) + 1);
}

void TdaPictureValidator::Accept(Char C) {
    // FChanges counts only real changes, so a repetition can tell a pass that rewrote text from
    // one that did nothing.
    if (Input[J - 1] != C) ++FChanges;
    Input[J - 1] = C;
    ++J;
    ++I;
}

TdaPicResult TdaPictureValidator::MatchAlternatives(int E) {
    // Deeper nesting than the stack holds counts as a malformed mask, and so does one that
    // takes more work than any ordinary mask.
    if (ProcessLevel + 1 >= MaxLevels) return prSyntax;
    if (--FCallsLeft < 0) return prSyntax;
    ++ProcessLevel;
    // The guard pops the level on every return, the early ones included.
    TScopeExit CloseLevel([this] { --ProcessLevel; });
    ProcessArray[ProcessLevel].TermCh = static_cast<std::uint16_t>(E);
    ProcessArray[ProcessLevel].SkipAutoFill = false;

    int AltStart = I;
    const int LevelStartJ = J;
    // Noted holds the cursors of the first alternative that ended incomplete, so that a later
    // complete alternative which stopped earlier in the text does not hide it.
    bool Noted = false;
    int NotedI = 0, NotedJ = 0;
    for (;;) {
        TdaPicResult R = MatchSequence();
        if (R == prSyntax) return R;
        // For "{Yes,Y}" with "Ye", the first alternative stops incomplete at J = 3 and the second
        // completes at J = 2, so the level reports incomplete at J = 3.
        if (IsComplete(R) && Noted && NotedJ > J) {
            R = prIncomplete;
            J = static_cast<std::uint16_t>(NotedJ);
        }
        if (R == prError || R == prIncomplete) {
            const TdaPicResult LevelResult = R;
            if (R == prIncomplete && !Noted) {
                Noted = true;
                NotedI = I;
                NotedJ = J;
            }
            // Each alternative starts again from the level's first text position, so a failed
            // attempt leaves no trace in J.
            I = static_cast<std::uint16_t>(AltStart);
            J = static_cast<std::uint16_t>(LevelStartJ);
            if (!NextAlternative()) {
                if (Noted) {
                    // The cursors return to the noted alternative, so auto-fill continues with its
                    // literals.
                    I = static_cast<std::uint16_t>(NotedI);
                    J = static_cast<std::uint16_t>(NotedJ);
                    return prIncomplete;
                }
                return LevelResult;
            }
            AltStart = I;
            continue;
        }
        // A complete match, where another alternative could have taken more, is ambiguous, which
        // lets an enclosing sequence keep prIncompNoFill.
        return R == prComplete && Noted ? prAmbiguous : R;
    }
}

TdaPicResult TdaPictureValidator::MatchSequence() {
    // R records what the last element left: prEmpty before any element, then prIncomplete, or
    // prIncompNoFill after an element that was complete but could take more.
    TdaPicResult R = prEmpty;
    while (I < LevelEnd() && PicAt(I) != u',') {
        // When the text is used up, RestIsOptional turns an incomplete result into ambiguous if
        // the mask left at this level may be omitted; prEmpty stays prEmpty.
        if (J > InputLen()) return RestIsOptional(R, I, LevelEnd());
        const Char Ch = Input[J - 1];
        switch (PicAt(I)) {
        case u'#':
            if (!IsDigit(Ch)) return prError;
            Accept(Ch);
            break;
        case u'?':
            if (!daIsPictureLetter(Ch)) return prError;
            Accept(Ch);
            break;
        case u'&':
            if (!daIsPictureLetter(Ch)) return prError;
            Accept(ToUpper(Ch));
            break;
        case u'~':
            if (!daIsPictureLetter(Ch)) return prError;
            Accept(ToLower(Ch));
            break;
        case u'!':
            Accept(ToUpper(Ch));
            break;
        case u'@':
            Accept(Ch);
            break;
        case u'*':
            R = MatchRepetition();
            if (!IsComplete(R)) return R;
            break;
        case u'{':
            R = MatchGroup();
            if (!IsComplete(R)) return R;
            break;
        case u'[':
            R = MatchGroup();
            if (IsIncomplete(R) || R == prSyntax) return R;
            if (R == prError) R = prAmbiguous; // the group is left out
            break;
        default: {
            if (PicAt(I) == u';') ++I;
            const Char Lit = PicAt(I);
            const bool Last = J == InputLen();
            if (FoldAZ(Lit) == FoldAZ(Ch)) {
                if (Ch == u' ' && Last) ProcessArray[ProcessLevel].SkipAutoFill = true;
            } else if (ProcessArray[ProcessLevel].SkipAutoFill || Ch != u' ' || !Last) {
                return prError;
            }
            // The mask's form of the literal is written, so "x" typed for "X" becomes "X".
            Accept(Lit);
            break;
        }
        }
        R = R == prAmbiguous ? prIncompNoFill : prIncomplete;
    }
    return R == prIncompNoFill ? prAmbiguous : prComplete;
}

TdaPicResult TdaPictureValidator::MatchGroup() {
    const int E = ElementEnd();
    // The inner level ends at the closing bracket, E - 1.
    const int Close = E - 1;
    ++I;
    const TdaPicResult R = MatchAlternatives(Close);
    if (!IsIncomplete(R)) I = static_cast<std::uint16_t>(E);
    return R;
}

TdaPicResult TdaPictureValidator::MatchRepetition() {
    ++I;
    std::uint16_t N = 0;
    while (I <= PicLen() && IsDigit(PicAt(I))) {
        N = static_cast<std::uint16_t>(N * 10 + (PicAt(I) - u'0'));
        ++I;
    }
    // A count with nothing after it within the level.
    if (I >= LevelEnd()) return prSyntax;
    // K is where the repeated element starts; each pass restarts there.
    const int K = I;
    const int E = ElementEnd();
    TdaPicResult R = prEmpty;
    if (N > 0) {
        for (int Pass = 0; Pass < N; ++Pass) {
            I = static_cast<std::uint16_t>(K);
            const int Before = J;
            const Int64 ChangesBefore = FChanges;
            R = MatchAlternatives(E);
            if (!IsComplete(R)) {
                // The text ran out at the start of a pass. Missing passes of an optional group are
                // allowed; for anything else the repetition is incomplete. For "*3#" with "12",
                // the third pass gets prEmpty and prIncomplete is returned.
                if (R == prEmpty) return PicAt(I) == u'[' ? prComplete : prIncomplete;
                return R;
            }
            // A pass that took no character and changed none leaves the check as it found it:
            // every pass left would repeat it to the same end. (Nested counts multiplied so.)
            if (J == Before && FChanges == ChangesBefore) break;
        }
    } else {
        // Without a count, passes continue while each takes text and completes, so an element that
        // can match nothing cannot repeat for ever.
        int Before;
        do {
            Before = J;
            I = static_cast<std::uint16_t>(K);
            R = MatchAlternatives(E);
        } while (J > Before && IsComplete(R));
        if (R == prSyntax) return R;
        // Zero passes are allowed and more text could always be taken, so a final empty or failed
        // pass makes the repetition ambiguous.
        if (R == prEmpty || R == prError) R = prAmbiguous;
    }
    I = static_cast<std::uint16_t>(E);
    return R;
}

TdaPicResult TdaPictureValidator::RestIsOptional(TdaPicResult R, int P, int E) const {
    // Only an incomplete result can become optional; complete, error and empty results pass
    // through.
    if (!IsIncomplete(R)) return R;
    while (P < E) {
        const Char C = PicAt(P);
        if (C == u'[') {
            P = SkipElement(P, E);
        } else if (C == u'*') {
            // A counted repetition may be left out only when its count is one digit followed by an
            // optional group, as in "*2[#]"; other counts are required.
            if (IsDigit(PicAt(P + 1))) {
                const bool SingleDigit = !IsDigit(PicAt(P + 2));
                if (SingleDigit && E > P + 2 && PicAt(P + 2) == u'[')
                    P = SkipElement(P, E);
                else
                    return R;
            } else {
                P = SkipElement(P, E);
            }
        } else if (C == u',') {
            // A ',' means this alternative is satisfied, so the rest of the enclosing group is
            // skipped up to its closing brace.
            P = SkipRestOfGroup(P + 1, E);
        } else if (C == u'{') {
            // A required group may be left out only if one of its alternatives may, as in
            // "{A,[B]}" or "{A,}".
            if (!GroupHasOptionalAlternative(P, E)) return R;
            P = SkipElement(P, E);
        } else {
            return R;
        }
    }
    return prAmbiguous;
}

// Every alternative of the group is examined to its last element, so an alternative ending in
// a required element never counts as one that may be left out.
bool TdaPictureValidator::GroupHasOptionalAlternative(int P, int E) const {
    // Close is the group's closing brace; each alternative runs from Start to the ',' or brace
    // that ends it.
    const int Close = SkipElement(P, E) - 1;
    int Start = P + 1;
    while (Start <= Close) {
        int A = Start;
        while (A < Close && PicAt(A) != u',')
            A = SkipElement(A, Close);
        if (RestIsOptional(prIncomplete, Start, A) == prAmbiguous) return true;
        if (A >= Close) break;
        Start = A + 1;
    }
    return false;
}

int TdaPictureValidator::SkipElement(int P, int E) const {
    // Returns the position just past the element at P, never beyond E. A group runs to its
    // matching bracket with escaped characters skipped, an escape takes two positions, and a
    // repetition takes its count and then its element.
    if (P >= E) return E;
    const Char C = PicAt(P);
    if (C == u'[' || C == u'{') {
        int Square = 0, Curly = 0;
        do {
            const Char D = PicAt(P);
            if (D == u';') {
                P += 2;
                continue;
            }
            if (D == u'[')
                ++Square;
            else if (D == u']')
                --Square;
            else if (D == u'{')
                ++Curly;
            else if (D == u'}')
                --Curly;
            ++P;
        } while (P < E && (Square > 0 || Curly > 0));
    } else if (C == u';') {
        P += 2;
    } else if (C == u'*') {
        ++P;
        while (P < E && IsDigit(PicAt(P)))
            ++P;
        P = SkipElement(P, E);
    } else {
        ++P;
    }
    return P < E ? P : E;
}

int TdaPictureValidator::SkipRestOfGroup(int P, int E) const {
    // The caller is just inside a group, after a ',', so the count starts at one open brace and
    // stops past the brace that closes it.
    int Square = 0, Curly = 1;
    while (P < E) {
        const Char D = PicAt(P);
        if (D == u';') {
            P += 2;
            continue;
        }
        if (D == u'[')
            ++Square;
        else if (D == u']')
            --Square;
        else if (D == u'{')
            ++Curly;
        else if (D == u'}')
            --Curly;
        ++P;
        if (Square == 0 && Curly == 0) break;
    }
    return P < E ? P : E;
}

bool TdaPictureValidator::NextAlternative() {
    const int E = LevelEnd();
    int P = I;
    while (P < E && PicAt(P) != u',')
        P = SkipElement(P, E);
    if (P <= PicLen() && PicAt(P) == u',' && P < E) ++P;
    I = static_cast<std::uint16_t>(P);
    return P < E;
}
