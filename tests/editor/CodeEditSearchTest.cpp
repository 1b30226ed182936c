// Search and replace in the editor control, with the plain and the regular-expression engine:
// direction, range, whole words, case, groups, questions per hit, and replace-all as one step.

#include "CodeEditSupport.h"

#include "editor/EditRegexSearch.h"
#include "editor/EditSearch.h"

#include "platform/base/Encoding.h"
#include "platform/gui/Questions.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

// Builds an option set from a brace list; Opts({}) is the empty set, and the tables below expect
// it to search forward from the caret with case ignored.
TCodeSearchOptions Opts(std::initializer_list<TCodeSearchOption> List) {
    TCodeSearchOptions O;
    for (TCodeSearchOption Item : List)
        O.Include(Item);
    return O;
}

// One match as a 1-based position and a length; for example 'A' at index 1 of "xAyaa" is (2,1).
// The defaulted == lets EXPECT_EQ compare whole vectors of hits.
struct THit {
    int Position, Length;
    bool operator==(const THit&) const = default;
};

// Runs FindAll over the line and then reads each stored result by index; the count FindAll returns
// bounds the loop, so the result getters are never asked for an index out of range.
std::vector<THit> AllHits(TCodeEditSearchCustom& S, const String& Line) {
    std::vector<THit> Hits;
    const int N = S.FindAll(Line);
    for (int I = 0; I < N; ++I)
        Hits.push_back({S.ResultPosition(I), S.ResultLength(I)});
    return Hits;
}

// Lets gtest print a hit as "(position,length)" in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& Out, const THit& H) {
    return Out << "(" << H.Position << "," << H.Length << ")";
}

} // namespace

// ---- The regular-expression engine on its own -----------------------------------------------------

TEST(EditRegexSearch, FindsEveryMatchOfALine) {
    // Each case gives a pattern, whether case counts, a line and the hits expected; "x*" in "ab"
    // shows that empty matches count at every position, the one after the last character included,
    // so a two-character line gives three hits.
    const struct {
        const char16_t* Pattern;
        bool MatchCase;
        const char16_t* Line;
        std::vector<THit> Hits;
    } Cases[] = {
        {u"a+", false, u"xAyaa", {{2, 1}, {4, 2}}},
        {u"a+", true, u"xAyaa", {{4, 2}}},
        {u"x*", true, u"ab", {{1, 0}, {2, 0}, {3, 0}}},
        {u"(\\w+)=(\\d+)", true, u"a=1, bc=22", {{1, 3}, {6, 5}}},
        {u"z", true, u"abc", {}},
    };
    // One engine serves every case, so each case sets both the options and the pattern before its
    // search.
    TCodeEditRegexSearch S(nullptr);
    for (const auto& C : Cases) {
        S.SetOptions(C.MatchCase ? Opts({ssoMatchCase}) : Opts({}));
        S.SetPattern(C.Pattern);
        EXPECT_EQ(AllHits(S, C.Line), C.Hits) << U8(C.Pattern) << " in " << U8(C.Line);
        // The count is read after the results, and it must still equal the number of hits FindAll
        // returned.
        EXPECT_EQ(S.ResultCount(), static_cast<int>(C.Hits.size()));
    }
    // After the loop the pattern is the last case's "z", which found nothing in "abc", so index 0
    // and index -1 are both out of range; the message carries the index asked for.
    EXPECT_EQ(U8(S.Pattern()), "z");
    EXPECT_EQ(U8(ThrownMessage<EListError>([&] { S.ResultPosition(0); })), "List index out of bounds (0)");
    EXPECT_EQ(U8(ThrownMessage<EListError>([&] { S.ResultLength(-1); })), "List index out of bounds (-1)");
}

// A pattern that fails to compile must also drop the results of the search before it.
TEST(EditRegexSearch, AMalformedExpressionRaisesAndLeavesNoResults) {
    TCodeEditRegexSearch S(nullptr);
    S.SetPattern(u"a");
    // Two results stored here, so the zero count at the end proves the failed FindAll cleared them
    // rather than leaving them in place.
    ASSERT_EQ(S.FindAll(u"aa"), 2);
    S.SetPattern(u"(a");
    EXPECT_THROW(S.FindAll(u"aa"), ERegexEngine);
    EXPECT_EQ(S.ResultCount(), 0);
}

TEST(EditRegexSearch, AReplacementTakesTheGroupsOfItsOwnHit) {
    TCodeEditRegexSearch S(nullptr);
    S.SetPattern(u"([a-z]+)(\\d+)");
    // A text that was no hit: its one match, groups and all.
    EXPECT_EQ(U8(S.Replace(u"foo123", u"$2$1")), "123foo");
    // The hits of "ab12 cd34" are "ab12" at index 0 and "cd34" at index 1; ReplaceResult(1, ...)
    // fills $2, $1 and $& from hit 1's own groups, giving "34", "cd" and "cd34".
    ASSERT_EQ(S.FindAll(u"ab12 cd34"), 2);
    EXPECT_EQ(U8(S.ReplaceResult(1, u"cd34", u"<$2|$1|$&>")), "<34|cd|cd34>");
    // Replace on a text that was hit 0 still uses that text's own groups, so "ab12" becomes
    // "12ab".
    EXPECT_EQ(U8(S.Replace(u"ab12", u"$2$1")), "12ab");
    // Groups that only match with the rest of the line around them.
    S.SetPattern(u"\\B(\\w)");
    // "\B(\w)" in "abc" skips 'a', which sits at a word boundary, and matches 'b' and 'c'; the
    // text "b" on its own would not match, so the group must come from the hit found in the whole
    // line.
    ASSERT_EQ(S.FindAll(u"abc"), 2);
    EXPECT_EQ(U8(S.ReplaceResult(0, u"b", u"[$1]")), "[b]");
    // A text that is no hit of the last line: every match within it, each with its own groups.
    S.SetPattern(u"a");
    // With no stored hit to match, Replace searches the text it is given, and each match in it is
    // replaced.
    ASSERT_EQ(S.FindAll(u"xyz"), 0);
    EXPECT_EQ(U8(S.Replace(u"a-a", u"b")), "b-b");
    S.SetPattern(u"([a-z])(\\d)");
    EXPECT_EQ(U8(S.Replace(u"a1 b2,c3", u"$2$1")), "1a 2b,3c");
    // A text with no match comes back unchanged.
    EXPECT_EQ(U8(S.Replace(u"none", u"$2$1")), "none");
    // One replacement per hit, even where the expression matches again inside the hit's text.
    S.SetPattern(u"x*");
    // "x*" in "axx" gives an empty hit at 1, "xx" at 2 and an empty hit at 4; hit 1 is "xx", and
    // it yields a single "-" even though "x*" would match again inside "xx".
    ASSERT_EQ(S.FindAll(u"axx"), 3);
    EXPECT_EQ(U8(S.ReplaceResult(1, u"xx", u"-")), "-");
}

// ---- The control ------------------------------------------------------------------------------------

class CodeEditSearch : public TCodeEditFixture {
protected:
    // Both engines are created with the fixture's form as owner; the plain one is the default, and
    // cases that need expressions switch to Regex per case.
    void SetUp() override {
        TCodeEditFixture::SetUp();
        Plain = new TCodeEditSearch(Form.get());
        Regex = new TCodeEditRegexSearch(Form.get());
        Edit->SetSearchEngine(Plain);
    }
    // The selection as (begin char, begin line, end char, end line) and the caret.
    std::vector<int> SelAndCaret() const {
        // Flattens block begin, block end and caret into six ints, so a case can write its whole
        // expectation as one brace list.
        const TBufferCoord B = Edit->BlockBegin(), E = Edit->BlockEnd();
        return {B.Char, B.Line, E.Char, E.Line, Edit->CaretX(), Edit->CaretY()};
    }
    // The change numbers of the undo items.
    std::set<int> ChangeNumbers() const {
        // The undo list offers no way to walk its items, so they are popped, read and pushed back.
        // The set counts distinct change numbers: a replace-all recorded as one step gives a size
        // of 1 however many items it holds.
        std::set<int> Numbers;
        TCodeEditUndoList* List = Edit->UndoList();
        std::vector<std::unique_ptr<TCodeEditUndoItem>> Items;
        // Popping leaves Items ordered newest first.
        while (List->CanUndo())
            Items.push_back(List->PopItem());
        for (auto& Item : Items)
            Numbers.insert(Item->ChangeNumber());
        // Pushing back from the oldest restores the list's original order, so later undos behave
        // as if nothing had been read.
        for (auto It = Items.rbegin(); It != Items.rend(); ++It)
            List->PushItem(std::move(*It));
        return Numbers;
    }

    // The engines are created with the form as owner, and the tests never delete them.
    TCodeEditSearch* Plain = nullptr;
    TCodeEditRegexSearch* Regex = nullptr;
};

TEST_F(CodeEditSearch, FindsAndSelectsTheFirstHitInSearchOrder) {
    const struct {
        const char* Name;
        TCodeSearchOptions Options;
        TBufferCoord Caret, SelBegin, SelEnd; // a selection when SelBegin != SelEnd
        const char16_t* Search;
        int Result;
        std::vector<int> After; // selection begin, end and caret; for no hit, as before
    } Cases[] = {
        {"forward from a hit's start", {}, {4, 1}, {}, {}, u"ab", 1, {4, 1, 6, 1, 6, 1}},
        {"forward past a hit's start", {}, {5, 1}, {}, {}, u"ab", 1, {7, 1, 9, 1, 9, 1}},
        {"forward to the next line", {}, {8, 1}, {}, {}, u"ab", 1, {1, 2, 3, 2, 3, 2}},
        {"backward to a hit's end", Opts({ssoBackwards}), {6, 1}, {}, {}, u"ab", 1, {4, 1, 6, 1, 4, 1}},
        {"backward before a hit's end", Opts({ssoBackwards}), {5, 1}, {}, {}, u"ab", 1, {1, 1, 3, 1, 1, 1}},
        {"backward to the line above", Opts({ssoBackwards}), {2, 2}, {}, {}, u"ab", 1, {7, 1, 9, 1, 7, 1}},
        {"entire scope from the end", Opts({ssoEntireScope}), {4, 3}, {}, {}, u"ab", 1, {1, 1, 3, 1, 3, 1}},
        {"entire scope backwards",
         Opts({ssoEntireScope, ssoBackwards}),
         {1, 1},
         {},
         {},
         u"ab",
         1,
         {1, 3, 3, 3, 1, 3}},
        {"in the selection", Opts({ssoSelectedOnly}), {1, 1}, {2, 1}, {7, 1}, u"ab", 1, {4, 1, 6, 1, 6, 1}},
        {"selection only without a selection",
         Opts({ssoSelectedOnly}),
         {2, 1},
         {},
         {},
         u"ab",
         1,
         {4, 1, 6, 1, 6, 1}},
        {"case ignored", {}, {1, 1}, {}, {}, u"AB", 1, {1, 1, 3, 1, 3, 1}},
        {"case counts", Opts({ssoMatchCase}), {1, 1}, {}, {}, u"AB", 1, {1, 3, 3, 3, 3, 3}},
        {"whole words", Opts({ssoWholeWord}), {1, 1}, {}, {}, u"foo", 1, {8, 2, 11, 2, 11, 2}},
        {"parts of words", {}, {1, 1}, {}, {}, u"foo", 1, {4, 2, 7, 2, 7, 2}},
        {"nothing found", {}, {3, 2}, {}, {}, u"zz", 0, {3, 2, 3, 2, 3, 2}},
        {"nothing found keeps the selection", {}, {1, 1}, {2, 1}, {5, 1}, u"zz", 0, {2, 1, 5, 1, 5, 1}},
        {"an empty pattern", {}, {3, 2}, {}, {}, u"", 0, {3, 2, 3, 2, 3, 2}},
    };
    // The text is set anew for each case, since a case can leave a selection behind.
    for (const auto& C : Cases) {
        Edit->SetText(u"ab ab ab\r\nab_foo foo\r\nAB x");
        // A selection is made only when its ends differ; otherwise just the caret is placed.
        if (C.SelBegin != C.SelEnd)
            Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        else
            Edit->SetCaretXY(C.Caret);
        // An empty replacement with no replace option only selects the hit, which is why the text
        // is checked unchanged afterwards.
        EXPECT_EQ(Edit->SearchReplace(C.Search, u"", C.Options), C.Result) << C.Name;
        EXPECT_EQ(SelAndCaret(), C.After) << C.Name;
        EXPECT_EQ(U8(Edit->Text()), "ab ab ab\r\nab_foo foo\r\nAB x") << C.Name;
    }
}

TEST_F(CodeEditSearch, ReplacesHitsAsTheOptionsSay) {
    const struct {
        const char* Name;
        bool UseRegex;
        TCodeSearchOptions Options;
        TBufferCoord SelBegin, SelEnd; // the caret when equal
        TCodeSelectionMode Mode;
        const char16_t *Text, *Search, *Replace;
        int Result;
        const char* After;
    } Cases[] = {
        {"one letter by two",
         false,
         Opts({ssoReplaceAll, ssoEntireScope}),
         {1, 1},
         {1, 1},
         smNormal,
         u"a a a",
         u"a",
         u"bb",
         3,
         "bb bb bb"},
        {"shorter, over lines",
         false,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"abcabc\r\nxabc",
         u"abc",
         u"-",
         3,
         "--\r\nx-"},
        {"backwards from the caret",
         false,
         Opts({ssoReplaceAll, ssoBackwards}),
         {4, 2},
         {4, 2},
         smNormal,
         u"ab ab\r\nab ab",
         u"ab",
         u"XYZ",
         3,
         "XYZ XYZ\r\nXYZ ab"},
        {"from the caret on",
         false,
         Opts({ssoReplaceAll}),
         {3, 1},
         {3, 1},
         smNormal,
         u"aaaa",
         u"a",
         u"bb",
         2,
         "aabbbb"},
        {"only the first",
         false,
         Opts({ssoReplace}),
         {1, 1},
         {1, 1},
         smNormal,
         u"a a a",
         u"a",
         u"b",
         1,
         "b a a"},
        {"in the selection",
         false,
         Opts({ssoReplaceAll, ssoSelectedOnly}),
         {2, 1},
         {7, 2},
         smNormal,
         u"ab ab\r\nab ab ab",
         u"ab",
         u"<>",
         3,
         "ab <>\r\n<> <> ab"},
        {"in a line selection",
         false,
         Opts({ssoReplaceAll, ssoSelectedOnly}),
         {3, 2},
         {2, 3},
         smLine,
         u"ab\r\nab ab\r\nab\r\nab",
         u"ab",
         u"c",
         3,
         "ab\r\nc c\r\nc\r\nab"},
        {"in a column selection",
         false,
         Opts({ssoReplaceAll, ssoSelectedOnly}),
         {3, 1},
         {6, 3},
         smColumn,
         u"abab ab\r\nxabx\r\nabab",
         u"ab",
         u"Q",
         2,
         "abQ ab\r\nxabx\r\nabQ"},
        {"whole words",
         false,
         Opts({ssoReplaceAll, ssoWholeWord}),
         {1, 1},
         {1, 1},
         smNormal,
         u"foo food (foo) foo_",
         u"foo",
         u"bar",
         2,
         "bar food (bar) foo_"},
        {"with case",
         false,
         Opts({ssoReplaceAll, ssoMatchCase}),
         {1, 1},
         {1, 1},
         smNormal,
         u"Ab ab AB",
         u"ab",
         u"x",
         1,
         "Ab x AB"},
        {"without case",
         false,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"Ab ab AB",
         u"ab",
         u"x",
         3,
         "x x x"},
        {"a hit in line mode replaces the hit only",
         false,
         Opts({ssoReplace}),
         {1, 1},
         {1, 1},
         smLine,
         u"ab cd",
         u"cd",
         u"X",
         1,
         "ab X"},
        {"groups swapped",
         true,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"ab12 cd34\r\nx9",
         u"([a-z]+)(\\d+)",
         u"$2$1",
         3,
         "12ab 34cd\r\n9x"},
        {"groups backwards",
         true,
         Opts({ssoReplaceAll, ssoBackwards, ssoEntireScope}),
         {1, 1},
         {1, 1},
         smNormal,
         u"k=1; long=22",
         u"(\\w+)=(\\d+)",
         u"$2:=$1",
         2,
         "1:=k; 22:=long"},
        {"a group that needs its line",
         true,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"abc",
         u"\\B(\\w)",
         u"[$1]",
         2,
         "a[b][c]"},
        {"a boundary inside the line",
         true,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"foo",
         u"\\Bo",
         u"0",
         2,
         "f00"},
        {"one replacement per hit",
         true,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"axxb",
         u"x*",
         u"-",
         4,
         "-a--b-"},
        {"empty hits", true, Opts({ssoReplaceAll}), {1, 1}, {1, 1}, smNormal, u"ab", u"x*", u"-", 3, "-a-b-"},
        {"case of an expression",
         true,
         Opts({ssoReplaceAll}),
         {1, 1},
         {1, 1},
         smNormal,
         u"Ab aB",
         u"a(b)",
         u"<$1>",
         2,
         "<b> <B>"},
        {"an expression with case",
         true,
         Opts({ssoReplaceAll, ssoMatchCase}),
         {1, 1},
         {1, 1},
         smNormal,
         u"Ab ab",
         u"a(b)",
         u"<$1>",
         1,
         "Ab <b>"},
    };
    for (const auto& C : Cases) {
        // The cast gives both arms of the conditional a common type, since the two engine classes
        // differ.
        Edit->SetSearchEngine(C.UseRegex ? static_cast<TCodeEditSearchCustom*>(Regex) : Plain);
        Edit->SetSelectionMode(C.Mode);
        Edit->SetText(C.Text);
        if (C.SelBegin != C.SelEnd)
            Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        else
            Edit->SetCaretXY(C.SelBegin);
        // The undo list is cleared so that ChangeNumbers sees only what this replace recorded.
        Edit->UndoList()->Clear();
        EXPECT_EQ(Edit->SearchReplace(C.Search, C.Replace, C.Options), C.Result) << C.Name;
        const String Text = Edit->Text();
        EXPECT_EQ(U8(Text), C.After) << C.Name;
        // However many hits were replaced: one undo step.
        EXPECT_EQ(ChangeNumbers().size(), 1u) << C.Name;
        // Line and column modes would otherwise carry over into the next case's selection.
        Edit->SetSelectionMode(smNormal);
    }
}

TEST_F(CodeEditSearch, WithoutAnEngineItRaisesAndChangesNothing) {
    Edit->SetText(u"abc");
    Edit->SetSearchEngine(nullptr);
    // With no engine assigned, SearchReplace raises ECodeEditError, and the text is checked to be
    // untouched afterwards.
    EXPECT_EQ(
        U8(ThrownMessage<ECodeEditError>([&] { Edit->SearchReplace(u"b", u"x", Opts({ssoReplaceAll})); })),
        "No search engine has been assigned");
    EXPECT_EQ(U8(Edit->Text()), "abc");
    // An engine that goes is forgotten.
    auto* Gone = new TCodeEditSearch(nullptr);
    // Assigning and then freeing the engine checks that the editor stops naming it once it is
    // gone, so it is left with no dangling pointer.
    Edit->SetSearchEngine(Gone);
    delete Gone;
    EXPECT_EQ(Edit->SearchEngine(), nullptr);
}

// The owner's question per hit goes through the question service, as the IDE's replace dialog does.
class CodeEditPromptedReplace : public CodeEditSearch {
protected:
    // The handler records where each hit is and asks a Yes/No/Cancel/All question: Yes replaces,
    // No skips, All replaces this hit and the rest without asking, and any other result, Cancel
    // included, stops.
    void SetUp() override {
        CodeEditSearch::SetUp();
        Edit->OnReplaceText = [this](TObject*, const String& ASearch, const String& AReplace, int Line,
                                     int Column, TCodeReplaceAction& Action) {
            // Stored as {Column, Line} to match TBufferCoord's order, character before line.
            Places.push_back({Column, Line});
            switch (MessageDlg(Format(u"Replace this occurrence of '%s' by '%s'?", {ASearch, AReplace}),
                               mtConfirmation, {mbYes, mbNo, mbCancel, mbAll}, 0)) {
            case mrYes:
                Action = raReplace;
                break;
            case mrNo:
                Action = raSkip;
                break;
            case mrAll:
                Action = raReplaceAll;
                break;
            // Also catches any result the script gives that is not one of the three above.
            default:
                Action = raCancel;
            }
        };
    }
    std::vector<TBufferCoord> Places;
};

TEST_F(CodeEditPromptedReplace, AnswersDecideHitByHit) {
    // "a a a\r\na a" holds five hits of "a". "skip, replace, then all": No on hit 1, Yes on hit 2,
    // and All takes hits 3 to 5 unasked, so 4 are replaced after 3 questions. Without
    // ssoReplaceAll only the first hit is asked about, unless All is the answer.
    const struct {
        const char* Name;
        TCodeSearchOptions Options;
        std::vector<int> Answers;
        int Result;
        const char* After;
        size_t Asked;
    } Cases[] = {
        {"skip, replace, then all",
         Opts({ssoReplace, ssoReplaceAll, ssoPrompt}),
         {mrNo, mrYes, mrAll},
         4,
         "a X X\r\nX X",
         3},
        {"replace, then cancel",
         Opts({ssoReplace, ssoReplaceAll, ssoPrompt}),
         {mrYes, mrCancel},
         2,
         "X a a\r\na a",
         2},
        {"skip everything",
         Opts({ssoReplace, ssoReplaceAll, ssoPrompt}),
         {mrNo, mrNo, mrNo, mrNo, mrNo},
         0,
         "a a a\r\na a",
         5},
        {"without replace-all only the first hit",
         Opts({ssoReplace, ssoPrompt}),
         {mrNo},
         0,
         "a a a\r\na a",
         1},
        {"without replace-all, all takes the rest",
         Opts({ssoReplace, ssoPrompt}),
         {mrAll},
         5,
         "X X X\r\nX X",
         1},
        {"all at the first question",
         Opts({ssoReplace, ssoPrompt, ssoReplaceAll}),
         {mrAll},
         5,
         "X X X\r\nX X",
         1},
    };
    for (const auto& C : Cases) {
        Edit->SetText(u"a a a\r\na a");
        Edit->SetCaretXY({1, 1});
        // Cleared so that a replace makes at most one change number; a case that replaces nothing
        // makes none, which is why 1164 uses LE.
        Edit->UndoList()->Clear();
        Places.clear();
        // The script's answers go to the questions in the order they are asked; PendingAnswers at
        // 0 shows that every scripted answer was used.
        TQuestionScript Script;
        for (int Answer : C.Answers)
            Script.Answer(Answer);
        EXPECT_EQ(Edit->SearchReplace(u"a", u"X", C.Options), C.Result) << C.Name;
        const String Text = Edit->Text();
        EXPECT_EQ(U8(Text), C.After) << C.Name;
        ASSERT_EQ(Script.Asked().size(), C.Asked) << C.Name;
        // The first question shows that Format filled in both the search text and the replacement.
        EXPECT_EQ(U8(Script.Asked()[0].Text), "Replace this occurrence of 'a' by 'X'?") << C.Name;
        EXPECT_EQ(Script.PendingAnswers(), 0) << C.Name;
        EXPECT_LE(ChangeNumbers().size(), 1u) << C.Name;
    }
    // Each question names the hit's place in the text as it is then.
    Edit->SetText(u"a a a\r\na a");
    Edit->SetCaretXY({1, 1});
    Places.clear();
    TQuestionScript Script;
    for (int I = 0; I < 5; ++I)
        Script.Answer(I % 2 == 0 ? mrYes : mrNo);
    EXPECT_EQ(Edit->SearchReplace(u"a", u"XY", Opts({ssoReplace, ssoReplaceAll, ssoPrompt})), 3);
    EXPECT_EQ(U8(Edit->Text()), "XY a XY\r\na XY");
    // A skipped hit shifts nothing after it.
    const std::vector<TBufferCoord> Expected{{1, 1}, {4, 1}, {6, 1}, {1, 2}, {3, 2}};
    EXPECT_EQ(Places, Expected);
}

TEST_F(CodeEditSearch, TheHitComesIntoViewOnceAReplaceAllEnds) {
    SizeTo(40, 10);
    String Text;
    for (int I = 1; I <= 300; ++I)
        Text += (I > 1 ? u"\r\n" : u"") + String(I % 100 == 0 ? u"x hit" : u"x");
    // The first answer, All, turns the rest of the run silent, which is the second pass's path.
    Edit->OnReplaceText = [](TObject*, const String&, const String&, int, int, TCodeReplaceAction& Action) {
        Action =
            MessageDlg(u"Replace?", mtConfirmation, {mbYes, mbAll}, 0) == mrAll ? raReplaceAll : raReplace;
    };
    // Silent, and made silent by the answer to the first question.
    for (bool Prompt : {false, true}) {
        Edit->SetText(Text);
        Edit->SetCaretXY({1, 1});
        ASSERT_EQ(Edit->TopLine(), 1);
        TQuestionScript Script;
        if (Prompt) Script.Answer(mrAll);
        TCodeSearchOptions Options = Opts({ssoReplaceAll});
        if (Prompt) Options.Include(ssoPrompt);
        EXPECT_EQ(Edit->SearchReplace(u"hit", u"done", Options), 3) << Prompt;
        // The prompted pass asks exactly once; the silent pass asks nothing.
        EXPECT_EQ(Script.Asked().size(), Prompt ? 1u : 0u);
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(7, 300)) << Prompt;
        EXPECT_TRUE(Edit->CaretInView()) << Prompt;
        // A paint lock taken during the replace must have been released by the time it returns.
        EXPECT_EQ(Edit->PaintLock(), 0) << Prompt;
    }
}

// A silent replace-all that finds nothing changes nothing, the selection and the buffer's
// listeners included; one that replaces tells them once and leaves the selection its last
// replacement made.
TEST_F(CodeEditSearch, ASilentReplaceAllKeepsTheSelectionItLeaves) {
    Edit->SetText(u"hello world");
    Edit->SetCaretAndSelection({6, 1}, {1, 1}, {6, 1});
    int Changes = 0;
    // The buffer's earlier handler is kept and still called, so the editor's own reaction to
    // changes goes on while each notification is counted.
    Edit->Buffer()->OnChange = [&, Old = Edit->Buffer()->OnChange](TObject* Sender) {
        ++Changes;
        if (Old) Old(Sender);
    };
    // "xyz" is not in the text: no hit, so the selected "hello" stays and no change is reported.
    EXPECT_EQ(Edit->SearchReplace(u"xyz", u"abc", {ssoReplace, ssoReplaceAll, ssoSelectedOnly}), 0);
    EXPECT_EQ(U8(Edit->SelText()), "hello");
    EXPECT_EQ(Changes, 0);
    Edit->SetText(u"a x");
    Changes = 0;
    Edit->SetCaretXY({1, 1});
    // One replacement must be reported to the buffer's listeners once.
    EXPECT_EQ(Edit->SearchReplace(u"a", u"bb", {ssoReplace, ssoReplaceAll, ssoEntireScope}), 1);
    EXPECT_EQ(U8(Edit->Text()), "bb x");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(SelAndCaret(), (std::vector<int>{3, 1, 5, 1, 3, 1}));
}

// A silent replace-all over a text set whole, as loaded, then with a line changed and the change
// undone, replaces each hit a plain replacement of the text replaces, with case kept and not.
TEST_F(CodeEditSearch, AReplaceAllOverALoadedTextReplacesEveryHitInEveryState) {
    // Every 7th line holds three Q's and every other 3rd line one, so 72 times 3 plus 143 gives
    // 359 Q's in the 500 lines.
    String Text;
    for (int I = 0; I < 500; ++I)
        Text += (I > 0 ? u"\r\n" : u"") + String(I % 7 == 0 ? u"Q x QQ q" : I % 3 == 0 ? u"a Q" : u"none");
    // A plain left-to-right replacement that also counts its hits, used as the expected result.
    auto Replaced = [](String S, const String& Pattern, const String& By) {
        int Count = 0;
        // The search goes on after the inserted text, since "<Q>" itself holds a Q that would
        // otherwise be found again without end.
        for (size_t At = S.find(Pattern); At != String::npos; At = S.find(Pattern, At + By.size()), ++Count)
            S.replace(At, Pattern.size(), By);
        return std::make_pair(S, Count);
    };
    for (const int State : {0, 1, 2}) {
        Edit->SetText(Text);
        if (State > 0) {
            Edit->SetCaretXY({1, 250});
            Edit->SetSelText(u"Q ");
        }
        if (State > 1) Edit->Undo();
        const String Before = Edit->Text();
        const auto [After, Count] = Replaced(Before, u"Q", u"<Q>");
        Edit->SetCaretXY({1, 1});
        // With case kept, only capital Q's are hits.
        EXPECT_EQ(Edit->SearchReplace(u"Q", u"<Q>", Opts({ssoReplaceAll, ssoMatchCase})), Count) << State;
        EXPECT_EQ(U8(Edit->Text()), U8(After)) << State;
        Edit->SetText(Before);
        Edit->SetCaretXY({1, 1});
        // With case ignored, "q" hits both Q and q; both patterns are a single character, so the
        // two plain counts add up to the expected total.
        EXPECT_EQ(Edit->SearchReplace(u"q", u"-", Opts({ssoReplaceAll})),
                  Replaced(Before, u"Q", u"-").second + Replaced(Before, u"q", u"-").second)
            << State;
    }
    // Ensures the text really has many hits spread over many lines (359 by the count above).
    EXPECT_GT(Replaced(Text, u"Q", u"").second, 300);
}

// Replace All in the selection walks the block by the block's own mode, whatever mode the user
// has chosen for the next selection: a column block's columns stay for every row, and the end
// of a block of text moves with the replacements on its last line.
TEST_F(CodeEditSearch, EveryRowOfABlockIsReplacedAlikeWhateverTheUsersMode) {
    const struct {
        const char* Name;
        TCodeSelectionMode Block, User;
        TBufferCoord SelBegin, SelEnd;
        const char16_t* Text;
        int Result;
        const char* After;
    } Cases[] = {
        {"a column block, the user's mode normal",
         smColumn,
         smNormal,
         {3, 1},
         {6, 2},
         u"x.b.b.x\r\nx.b.b.x",
         2,
         "x.bb.b.x\r\nx.bb.b.x"},
        {"a column block, the user's mode line",
         smColumn,
         smLine,
         {3, 1},
         {6, 3},
         u"x.b.b.x\r\nx.b.b.x\r\nx.b.b.x",
         3,
         "x.bb.b.x\r\nx.bb.b.x\r\nx.bb.b.x"},
        {"a column block in column mode",
         smColumn,
         smColumn,
         {3, 1},
         {6, 2},
         u"x.b.b.x\r\nx.b.b.x",
         2,
         "x.bb.b.x\r\nx.bb.b.x"},
        {"a block of text, the user's mode column",
         smNormal,
         smColumn,
         {1, 1},
         {4, 2},
         u"b.b\r\nb.b",
         4,
         "bb.bb\r\nbb.bb"},
        {"a block of text in normal mode",
         smNormal,
         smNormal,
         {1, 1},
         {4, 2},
         u"b.b\r\nb.b",
         4,
         "bb.bb\r\nbb.bb"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The user's mode for the next selection is set first, and the block's own mode is then
        // set apart from it.
        Edit->SetSelectionMode(C.User);
        Edit->SetText(C.Text);
        Edit->SetActiveSelectionMode(C.Block);
        Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        // Clearing the history means the single Undo below has to restore the whole original text.
        Edit->ClearUndo();
        EXPECT_EQ(Edit->SearchReplace(u"b", u"bb", Opts({ssoReplaceAll, ssoSelectedOnly})), C.Result);
        EXPECT_EQ(U8(Edit->Text()), C.After);
        Edit->Undo();
        EXPECT_EQ(U8(Edit->Text()), U8(C.Text));
    }
    // Restored so that later tests start in normal mode.
    Edit->SetSelectionMode(smNormal);
}

TEST_F(CodeEditSearch, OneUndoTakesBackAReplaceAllAndOneRedoDoesItAgain) {
    const struct {
        const char* Name;
        bool UseRegex;
        TCodeSearchOptions Options;
        const char16_t *Text, *Search, *Replace, *After;
    } Cases[] = {
        {"longer", false, Opts({ssoReplaceAll}), u"a a\r\na", u"a", u"bbb", u"bbb bbb\r\nbbb"},
        {"shorter, backwards", false, Opts({ssoReplaceAll, ssoBackwards, ssoEntireScope}), u"abcabc\r\nabc",
         u"abc", u"x", u"xx\r\nx"},
        {"by nothing", false, Opts({ssoReplaceAll}), u"a-b-c", u"-", u"", u"abc"},
        {"groups", true, Opts({ssoReplaceAll}), u"k=1\r\nlong=22", u"(\\w+)=(\\d+)", u"$2=$1",
         u"1=k\r\n22=long"},
        {"empty hits", true, Opts({ssoReplaceAll}), u"ab", u"x*", u"-", u"-a-b-"},
    };
    for (const auto& C : Cases) {
        Edit->SetSearchEngine(C.UseRegex ? static_cast<TCodeEditSearchCustom*>(Regex) : Plain);
        Edit->SetText(C.Text);
        Edit->ClearUndo();
        Edit->SetCaretXY({1, 1});
        // The result is not checked here; the text check below covers it.
        Edit->SearchReplace(C.Search, C.Replace, C.Options);
        ASSERT_EQ(U8(Edit->Text()), U8(C.After)) << C.Name;
        Edit->Undo();
        EXPECT_EQ(U8(Edit->Text()), U8(C.Text)) << C.Name;
        // Nothing else is left to undo, so the whole replace-all was a single step.
        EXPECT_FALSE(Edit->CanUndo()) << C.Name;
        Edit->Redo();
        EXPECT_EQ(U8(Edit->Text()), U8(C.After)) << C.Name;
        EXPECT_FALSE(Edit->CanRedo()) << C.Name;
    }
}

TEST_F(CodeEditSearch, TheDialogsBookkeepingIsPublishedAndLeftToThem) {
    // The base control publishes the not-found event itself, so any descendant streams it.
    const TPropInfo* P = GetPropInfo(TCustomCodeEdit::StaticClass(), u"OnSearchNotFound");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->PropType->Kind, tkMethod);
    std::vector<String> NotFound;
    // Setting the handler through the property setter, as streaming does, and then calling it
    // directly shows that the published event is wired up.
    SetMethodProp(Edit, u"OnSearchNotFound",
                  TMethod(TCustomCodeEditSearchNotFoundEvent(
                      [&](TObject*, const String& FindText) { NotFound.push_back(FindText); })));
    ASSERT_TRUE(Edit->OnSearchNotFound);
    Edit->OnSearchNotFound(Edit, u"zz");
    EXPECT_EQ(NotFound, std::vector<String>{u"zz"});

    // A failed search itself tells nobody and leaves the dialogs' numbers alone.
    NotFound.clear();
    int Before = 0;
    // All three before-search events share one counter; SearchReplace must fire none of them.
    Edit->OnFindBeforeSearch = Edit->OnReplaceBeforeSearch =
        Edit->OnCloseBeforeSearch = [&](TObject*) { ++Before; };
    EXPECT_EQ(Edit->SelStartBeforeSearch, 0);
    EXPECT_EQ(Edit->SelLengthBeforeSearch, 0);
    // Values other than the defaults, so that any reset by SearchReplace would show at the end.
    Edit->SelStartBeforeSearch = 4;
    Edit->SelLengthBeforeSearch = 2;
    Edit->SetText(u"ab ab");
    EXPECT_EQ(Edit->SearchReplace(u"zz", u"", Opts({ssoEntireScope})), 0);
    EXPECT_EQ(Edit->SearchReplace(u"ab", u"x", Opts({ssoEntireScope, ssoReplaceAll})), 2);
    EXPECT_TRUE(NotFound.empty());
    EXPECT_EQ(Before, 0);
    EXPECT_EQ(Edit->SelStartBeforeSearch, 4);
    EXPECT_EQ(Edit->SelLengthBeforeSearch, 2);
}

namespace {

// Lines "x", "c", "a" loaded from a file, line 2 then emptied: through the lines, or by deleting
// its "c" in the editor.
void EmptySecondLine(TCodeEdit* Edit, bool InTheEditor) {
    if (!InTheEditor) {
        Edit->Lines()->SetString(1, u"");
        return;
    }
    Edit->SetCaretXY({1, 2});
    Edit->CommandProcessor(ecDeleteChar, u'\0', nullptr);
}

} // namespace

// The replacement goes only where the lines hold the pattern: the text a line held before it was
// emptied is no hit.
TEST_F(CodeEditSearch, AReplaceAllLeavesALineTheUserEmptiedAlone) {
    TTempFolder Dir;
    // The file uses LF breaks and is loaded as UTF-8, so the lines come from a file rather than
    // from SetText.
    WriteBytes(Dir.Sys("sketch.ino"), "x\nc\na\n");
    for (const bool InTheEditor : {false, true})
        for (const bool Prompt : {false, true}) {
            Edit->Lines()->LoadFromFile(Dir.File("sketch.ino"), TEncoding::UTF8());
            EmptySecondLine(Edit, InTheEditor);
            ASSERT_EQ(U8(Edit->Lines()->Strings(1)), "");
            Edit->OnReplaceText = [](TObject*, const String&, const String&, int, int,
                                     TCodeReplaceAction& Action) { Action = raReplace; };
            TCodeSearchOptions Options = Opts({ssoReplaceAll, ssoMatchCase, ssoEntireScope});
            if (Prompt) Options.Include(ssoPrompt);
            // No line holds "c" any longer, so none is replaced, whether or not questions are
            // asked.
            EXPECT_EQ(Edit->SearchReplace(u"c", u"#", Options), 0) << InTheEditor << Prompt;
            EXPECT_EQ(U8(Edit->Lines()->Strings(0)), "x");
            EXPECT_EQ(U8(Edit->Lines()->Strings(1)), "") << InTheEditor << Prompt;
            EXPECT_EQ(U8(Edit->Lines()->Strings(2)), "a");
            // A plain search finds nothing either.
            EXPECT_EQ(Edit->SearchReplace(u"c", u"", Opts({ssoMatchCase, ssoEntireScope})), 0);
        }
}

// Every road that finds hits (the engine's walk and its one pass over many lines, a search, a
// replace-all with and without the questions) agrees with a plain reading of the lines, after
// random edits of every kind: lines emptied through the lines and in the editor, typed into, put
// in, deleted, undone and redone, over a text loaded from a file and one set whole. Each replace
// is made on the lines as the same edits left them anew, so that no replacement and its undo
// changes what the next one meets.
TEST_F(CodeEditSearch, EveryRoadAgreesWithAPlainReadingOfTheLinesAfterRandomEdits) {
    // "C" and a non-ASCII capital test case folding; the generator is reseeded for each round in
    // MakeLines.
    const std::vector<String> Pieces = {u"c", u"cc", u" ", u"ab", u"x", u"C", u"\u00D1"};
    std::mt19937 Random;
    auto RandomLine = [&] {
        String Line;
        // Zero to four pieces, so empty lines occur as well.
        for (int K = int(Random() % 5); K > 0; --K)
            Line += Pieces[Random() % Pieces.size()];
        return Line;
    };
    // Returns 0 when N is 0, avoiding a modulo by zero on an empty count.
    auto Below = [&](int N) { return N > 0 ? int(Random() % unsigned(N)) : 0; };
    // One undo takes back one edit, not the deletion before it too.
    SetOption(eoGroupUndo, false);
    // Every question is answered by replacing, so a prompted replace-all should change exactly
    // what a silent one does.
    Edit->OnReplaceText = [](TObject*, const String&, const String&, int, int, TCodeReplaceAction& Action) {
        Action = raReplace;
    };
    TTempFolder Dir;
    auto LinesNow = [&] {
        std::vector<String> Now;
        for (int I = 0; I < Edit->Lines()->Count(); ++I)
            Now.push_back(Edit->Lines()->Strings(I));
        return Now;
    };
    // What a plain reading finds and a replacement makes of the lines, matches not overlapping.
    auto Plainly = [](std::vector<String> Lines, const String& Pattern, const String& By, bool MatchCase) {
        // For each line, non-overlapping matches are found from the left in the line or in its
        // lowercase copy, recorded as (0-based line, 1-based char), and the replaced line is built
        // from the original's pieces, so untouched text keeps its case. For example, "cCx" with
        // case ignored gives hits at 1 and 2 and becomes "##x".
        std::vector<std::pair<int, int>> Hits;
        for (size_t L = 0; L < Lines.size(); ++L) {
            const String Read = MatchCase ? Lines[L] : LowerCase(Lines[L]);
            String Out;
            size_t From = 0;
            for (size_t At = Read.find(Pattern); At != String::npos;
                 At = Read.find(Pattern, At + Pattern.size())) {
                Hits.emplace_back(int(L), int(At) + 1);
                Out += Lines[L].substr(From, At - From) + By;
                From = At + Pattern.size();
            }
            // The text after the last hit is kept as it was.
            Lines[L] = Out + Lines[L].substr(From);
        }
        return std::make_pair(Hits, Lines);
    };
    // The lines of round Round: a text loaded or set, then Edits random edits.
    auto MakeLines = [&](bool FromFile, unsigned Round, int Edits) {
        // Reseeding with 90 + Round gives the same lines and the same edits each time a round is
        // built, which is what lets the prompted pass rebuild its starting lines exactly.
        Random.seed(90 + Round);
        String Text;
        for (int I = 0; I < 30; ++I)
            Text += RandomLine() + u"\n";
        if (FromFile) {
            WriteBytes(Dir.Sys("sketch.ino"), U8(Text));
            Edit->Lines()->LoadFromFile(Dir.File("sketch.ino"), TEncoding::UTF8());
        } else {
            Edit->SetText(Text);
        }
        // The history starts empty, so the Undo and Redo cases touch only edits made in this
        // round.
        Edit->ClearUndo();
        for (int Step = 0; Step < Edits; ++Step) {
            const int Count = Edit->Lines()->Count();
            // A 0-based line index; Below keeps it at 0 if there are no lines.
            const int At = Below(Count);
            // Nine kinds: empty a line through the lines, clear a line's text in the editor,
            // insert a piece, break a line, delete a line, insert or delete a line through the
            // lines, Undo, Redo.
            switch (Random() % 9) {
            case 0:
                // Through the lines: the editor's undo knows nothing of it.
                Edit->Lines()->SetString(At, u"");
                // Cleared so that a later Undo never replays a record made before this change to
                // the lines.
                Edit->ClearUndo();
                break;
            case 1:
                Edit->SetCaretXY({1, At + 1});
                // The block's end is set one past the line's last character, so the empty text is
                // set over the span from the caret at column 1 to the line's end.
                Edit->SetBlockEnd({int(Edit->Lines()->Strings(At).size()) + 1, At + 1});
                Edit->SetSelText(u"");
                break;
            case 2:
                // The column runs from 1 to the line's length plus 1, so a piece can also go at
                // the line's end.
                Edit->SetCaretXY({Below(int(Edit->Lines()->Strings(At).size()) + 1) + 1, At + 1});
                Edit->SetSelText(Pieces[Random() % Pieces.size()]);
                break;
            case 3:
                Edit->SetCaretXY({1, At + 1});
                Edit->CommandProcessor(ecLineBreak, u'\0', nullptr);
                break;
            case 4:
                Edit->SetCaretXY({1, At + 1});
                Edit->CommandProcessor(ecDeleteLine, u'\0', nullptr);
                break;
            case 5:
                Edit->Lines()->Insert(At, RandomLine());
                Edit->ClearUndo();
                break;
            case 6:
                // A line is deleted only when more than one remains.
                if (Count > 1) Edit->Lines()->Delete(At);
                Edit->ClearUndo();
                break;
            case 7:
                Edit->Undo();
                break;
            default:
                Edit->Redo();
                break;
            }
        }
    };
    // Summed over all runs and checked at the end, so the random text must really produce hits.
    size_t Found = 0;
    for (const bool FromFile : {true, false})
        for (unsigned Round = 0; Round < 150; ++Round) {
            // Rounds cycle through 0 to 5 edits, so every sixth round checks the text exactly as
            // loaded or set.
            const int Edits = int(Round % 6);
            const std::string Where = (FromFile ? "loaded, round " : "set, round ") + std::to_string(Round);
            for (const bool MatchCase : {true, false}) {
                const std::string At = Where + (MatchCase ? ", case kept" : ", case ignored");
                // Built anew for each case setting, because the replacements below change the
                // lines.
                MakeLines(FromFile, Round, Edits);
                const std::vector<String> Before = LinesNow();
                const int Last = int(Before.size()) - 1;
                const auto [Hits, After] = Plainly(Before, u"c", u"#", MatchCase);
                Found += Hits.size();
                TCodeSearchOptions Options = Opts({ssoEntireScope});
                if (MatchCase) Options.Include(ssoMatchCase);
                // The plain engine is set up directly for the low-level calls; SearchReplace
                // passes its own options.
                Plain->SetOptions(Options);
                Plain->SetPattern(u"c");
                std::vector<TCodeEditHit> Pass;
                // One pass over every line collects all hits; matching the plain reading means
                // Hit.Line counts from 0 and Hit.Char from 1.
                ASSERT_TRUE(Plain->FindInLines(*Edit->Buffer(), 0, Last, Pass));
                std::vector<std::pair<int, int>> Got;
                for (const TCodeEditHit& Hit : Pass)
                    Got.emplace_back(Hit.Line, Hit.Char);
                ASSERT_EQ(Got, Hits) << At;
                std::vector<int> Walked, Read;
                // Each call names the next line from the given index on that may hold a hit; a
                // value past Last ends the walk.
                for (int L = Plain->NextLineWithHit(*Edit->Buffer(), 0, Last); L <= Last;
                     L = Plain->NextLineWithHit(*Edit->Buffer(), L + 1, Last))
                    Walked.push_back(L);
                // Hits come in line order, so skipping repeats of the previous line gives the
                // distinct lines that hold hits.
                for (const auto& Hit : Hits)
                    if (Read.empty() || Read.back() != Hit.first) Read.push_back(Hit.first);
                // The walk may name a line that holds none, never pass over one that holds one.
                ASSERT_TRUE(std::includes(Walked.begin(), Walked.end(), Read.begin(), Read.end())) << At;
                // A search from the start selects the first hit.
                Edit->SetCaretXY({1, 1});
                ASSERT_EQ(Edit->SearchReplace(u"c", u"", Options), Hits.empty() ? 0 : 1) << At;
                if (!Hits.empty()) {
                    // BlockBegin is (char, line) with both counted from 1, so the hit's pair is
                    // swapped and its line raised by one.
                    ASSERT_EQ(Edit->BlockBegin(), MakeBufferCoord(Hits[0].second, Hits[0].first + 1)) << At;
                }
                for (const bool Prompt : {false, true}) {
                    // The silent pass has replaced and undone, so the lines are rebuilt from the
                    // same seed before the prompted pass.
                    if (Prompt) MakeLines(FromFile, Round, Edits);
                    TCodeSearchOptions All = Options;
                    All.Include(ssoReplaceAll);
                    if (Prompt) All.Include(ssoPrompt);
                    Edit->SetCaretXY({1, 1});
                    // From the start with entire scope, every hit of the plain reading must be
                    // replaced.
                    ASSERT_EQ(Edit->SearchReplace(u"c", u"#", All), int(Hits.size())) << At << Prompt;
                    ASSERT_EQ(LinesNow(), After) << At << Prompt;
                    // One undo takes the replacement back.
                    if (!Hits.empty()) Edit->Undo();
                    ASSERT_EQ(LinesNow(), Before) << At << Prompt;
                }
            }
        }
    // Over 600 runs, more than 5000 hits in all.
    EXPECT_GT(Found, 5000u);
}
