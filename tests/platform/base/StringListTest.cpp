/*
 * Exercises TStringList and its TStrings base through GoogleTest cases: index errors, sorted order
 * under the case and duplicate rules, Find's insertion index, plain, comma and delimited text,
 * name=value lines, change events, owned objects, copying, and loading and saving files and
 * streams with encodings. LinesOf and SetLines move a whole list to and from a std::vector, so one
 * comparison checks every line and its order. TVectorStrings backs the same base with a vector,
 * showing the shared behaviour rests only on the overridden primitives. Each test builds its own
 * lists, so no state passes between tests.
 */
#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/base/Streams.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<String>;

// Copies the lines in index order through Strings(I), so comparing with a Lines literal checks
// content and order together; objects are not copied.
Lines LinesOf(const TStrings& L) {
    Lines R;
    for (int I = 0; I < L.Count(); ++I)
        R.push_back(L.Strings(I));
    return R;
}

// Clears first, then adds each item through Add. On a sorted list Add places every item by the
// list's own rules, so the result can come out in another order than Items, as with {"b", "c",
// "a"} giving a, b, c.
void SetLines(TStrings& L, const Lines& Items) {
    L.Clear();
    for (const String& S : Items)
        L.Add(S);
}

// A UTF-8 encoding with an empty preamble, so saving through it writes the UTF-8 bytes with no
// byte-order mark in front.
class TUTF8NoBOM : public TUTF8Encoding {
public:
    TBytes GetPreamble() const override { return {}; }
};

// Another storage under the same base, as line stores of their own are built.
class TVectorStrings : public TStrings {
public:
    void Clear() override { FItems.clear(); }
    void Delete(int Index) override { FItems.erase(FItems.begin() + Index); }
    void Insert(int Index, const String& S) override { FItems.insert(FItems.begin() + Index, S); }
    // Log of SetUpdateState calls: '[' when updating starts, ']' when it ends. "[]" after one
    // SetText shows the base wraps the whole replacement in a single update.
    std::string States;

protected:
    // at() raises std::out_of_range on a bad index, not the EStringListError that TStringList
    // raises.
    String Get(int Index) const override { return FItems.at(size_t(Index)); }
    int GetCount() const override { return int(FItems.size()); }
    void SetUpdateState(bool Updating) override { States += Updating ? '[' : ']'; }

private:
    // The only storage; Count, order and contents all come from this vector.
    Lines FItems;
};

} // namespace

// Every case makes one call with a bad index or capacity on a three-line list and checks the
// EStringListError message, which names the offending value. The final check requires that a
// failing call change nothing before it raises.
TEST(StringList, BadIndexesRaiseAndChangeNothing) {
    TStringList L;
    SetLines(L, {u"a", u"b", u"c"});
    struct Case {
        std::function<void()> Action;
        String Message;
    };
    // Reads and writes accept 0..Count-1. Exchange(0, 9) reports 9, the bad index, not the first
    // argument. SetCapacity(2) fails because 2 is below the three lines held.
    const Case Cases[] = {
        {[&] { L.Strings(3); }, u"List index out of bounds (3)"},
        {[&] { L.SetString(-1, u"x"); }, u"List index out of bounds (-1)"},
        {[&] { L.Objects(5); }, u"List index out of bounds (5)"},
        {[&] { L.SetObject(3, nullptr); }, u"List index out of bounds (3)"},
        {[&] { L.Delete(3); }, u"List index out of bounds (3)"},
        {[&] { L.Insert(4, u"x"); }, u"List index out of bounds (4)"},
        {[&] { L.Exchange(0, 9); }, u"List index out of bounds (9)"},
        {[&] { L.Move(-2, 0); }, u"List index out of bounds (-2)"},
        {[&] { L.Names(3); }, u"List index out of bounds (3)"},
        {[&] { L.SetCapacity(2); }, u"List capacity out of bounds (2)"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ThrownMessage<EStringListError>(C.Action), C.Message);
    EXPECT_EQ(LinesOf(L), (Lines{u"a", u"b", u"c"}));
    // Inserting at index 3 of three lines appends "d", giving Count 4.
    L.Insert(3, u"d"); // Count itself is a place to insert
    EXPECT_EQ(L.Count(), 4);
}

// Adds out of order and expects case-blind alphabetical order: "Banana" lands between "apple" and
// "fig" because letter case is ignored by default. The same comparison lets IndexOf("FIG") find
// index 2.
TEST(StringList, SortedListKeepsItsOrder) {
    TStringList L;
    L.SetSorted(true);
    for (const char16_t* S : {u"pear", u"apple", u"fig", u"Banana"})
        L.Add(S);
    EXPECT_EQ(LinesOf(L), (Lines{u"apple", u"Banana", u"fig", u"pear"}));
    EXPECT_EQ(L.IndexOf(u"FIG"), 2);
    EXPECT_EQ(L.IndexOf(u"kiwi"), -1);
    // Insert at a chosen place, SetString and Move could all break the order, so a sorted list
    // refuses each with one message. The check after the loop shows the refused calls left the
    // lines as they were.
    for (auto Action : std::initializer_list<std::function<void()>>{
             [&] { L.Insert(0, u"x"); }, [&] { L.SetString(0, u"x"); }, [&] { L.Move(0, 1); }})
        EXPECT_EQ(ThrownMessage<EStringListError>(Action), u"Operation not allowed on sorted list");
    EXPECT_EQ(LinesOf(L), (Lines{u"apple", u"Banana", u"fig", u"pear"}));
    // Turning sorting on sorts what is there.
    TStringList U;
    SetLines(U, {u"c", u"a", u"b"});
    U.SetSorted(true);
    EXPECT_EQ(LinesOf(U), (Lines{u"a", u"b", u"c"}));
}

// Each case builds a fresh sorted list of a, b, c, then adds "B" under one Duplicates mode. Index
// -1 means the returned index is not checked, and -2 means Add must raise. Duplicates is set after
// SetLines so filling the list is never affected by the mode.
TEST(StringList, DuplicatesInSortedLists) {
    struct Case {
        TDuplicates Mode;
        bool CaseSensitive;
        int Index;
        Lines After;
    };
    const Case Cases[] = {
        {dupIgnore, false, 1, {u"a", u"b", u"c"}},
        {dupAccept, false, -1, {u"a", u"B", u"b", u"c"}},
        {dupError, false, -2, {u"a", u"b", u"c"}},
        {dupError, true, 2, {u"a", u"b", u"B", u"c"}}, // only equal when letter case is ignored
    };
    for (const auto& C : Cases) {
        TStringList L;
        L.SetSorted(true);
        L.SetCaseSensitive(C.CaseSensitive);
        SetLines(L, {u"b", u"c", u"a"});
        // In the last case letter case counts, so "B" is no duplicate of "b" and is stored at 2,
        // after "b".
        L.SetDuplicates(C.Mode);
        if (C.Index == -2) {
            EXPECT_EQ(ThrownMessage<EStringListError>([&] { L.Add(u"B"); }),
                      u"String list does not allow duplicates");
        } else {
            int Index = L.Add(u"B");
            if (C.Index >= 0) {
                EXPECT_EQ(Index, C.Index);
            }
            // With dupIgnore, Add returns the index of the "b" already there, so the lower-case
            // line is read back. Every other mode that returns has stored the new "B".
            EXPECT_EQ(L.Strings(Index), C.Index == 1 ? u"b" : u"B");
        }
        EXPECT_EQ(LinesOf(L), C.After) << int(C.Mode);
    }
    // An unsorted list takes every string.
    TStringList U;
    // Duplicates only applies to sorted lists, so two "x" lines are kept here.
    U.SetDuplicates(dupError);
    U.Add(u"x");
    U.Add(u"x");
    EXPECT_EQ(U.Count(), 2);
}

TEST(StringList, CaseSensitivityDecidesComparisons) {
    TStringList L;
    SetLines(L, {u"B", u"a", u"A", u"b"});
    EXPECT_EQ(L.IndexOf(u"A"), 1); // case-blind by default
    L.SetCaseSensitive(true);
    // With case sensitivity on, "a" no longer matches "A", so IndexOf passes index 1 and finds the
    // exact "A" at 2.
    EXPECT_EQ(L.IndexOf(u"A"), 2);
    L.SetCaseSensitive(false);
    L.SetSorted(true);
    // Case-blind sorting puts both spellings of a letter side by side, and "b" matches the first
    // of its pair, at index 2.
    EXPECT_EQ(L.IndexOf(u"b"), 2);
    // Switching the rule sorts again, so binary search stays right.
    L.SetCaseSensitive(true);
    // Case-sensitive order puts the lower-case spelling of a letter before the upper-case one.
    EXPECT_EQ(LinesOf(L), (Lines{u"a", u"A", u"b", u"B"}));
    // Each line is found at its own index, which only holds if the sort and the binary search use
    // the same comparison.
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(L.IndexOf(L.Strings(I)), I);
    EXPECT_EQ(L.IndexOf(u"c"), -1);
}

// Find returns whether S is present and sets Index to its position, or to the position where S
// would be inserted to keep the order. Comparison is case-blind, so "C" falls between "b" and "d"
// at 1, "D" is found at 1, and "g" goes past the end, at Count (3).
TEST(StringList, FindTellsWhereAStringIsOrWouldGo) {
    TStringList L;
    L.SetSorted(true);
    SetLines(L, {u"b", u"d", u"f"});
    struct Case {
        String S;
        bool Found;
        int Index;
    };
    const Case Cases[] = {{u"a", false, 0}, {u"b", true, 0}, {u"C", false, 1}, {u"D", true, 1},
                          {u"e", false, 2}, {u"f", true, 2}, {u"g", false, 3}};
    for (const auto& C : Cases) {
        int Index = -1;
        EXPECT_EQ(L.Find(C.S, Index), C.Found) << StringToUtf8(C.S);
        EXPECT_EQ(Index, C.Index) << StringToUtf8(C.S);
    }
    // Among equal strings Find names the first.
    L.SetDuplicates(dupAccept);
    for (int I = 0; I < 4; ++I)
        L.Add(u"d");
    L.SetDuplicates(dupIgnore);
    int Index = -1;
    // A binary search may first land on any of the five, but Find must report the first, at 1.
    EXPECT_TRUE(L.Find(u"d", Index));
    EXPECT_EQ(Index, 1);
}

TEST(StringList, SortAndCustomSortCarryTheObjects) {
    TStringList L;
    TObject X, Y, Z;
    L.AddObject(u"cherry", &Z);
    L.AddObject(u"Apple", &X);
    L.AddObject(u"banana", &Y);
    // Sort compares case-blind, so "Apple" comes first, and each object moves with its string.
    L.Sort();
    EXPECT_EQ(LinesOf(L), (Lines{u"Apple", u"banana", u"cherry"}));
    EXPECT_EQ(L.Objects(0), &X);
    EXPECT_EQ(L.Objects(2), &Z);
    // Longest first.
    L.Add(u"fig");
    L.CustomSort([](TStringList* List, int I, int J) {
        return int(List->Strings(J).size()) - int(List->Strings(I).size());
    });
    EXPECT_EQ(L.Strings(3), u"fig");
    EXPECT_EQ(L.Strings(0).size(), 6u);
    // IndexOf is case-blind, so "apple" finds "Apple", whose object is still X after the custom
    // sort.
    EXPECT_EQ(L.Objects(L.IndexOf(u"apple")), &X);
    EXPECT_EQ(L.IndexOfObject(&Y), L.IndexOf(u"banana"));
    // A sorted list is left in its own order.
    L.SetSorted(true);
    L.CustomSort([](TStringList*, int I, int J) { return J - I; });
    EXPECT_EQ(LinesOf(L), (Lines{u"Apple", u"banana", u"cherry", u"fig"}));
}

TEST(StringList, TextJoinsWithTheLineBreak) {
    TStringList L;
    // An empty list gives empty text, not a lone line break.
    EXPECT_EQ(L.Text(), u"");
    SetLines(L, {u"a", u"", u"b"});
    // Every line, the empty one and the last included, is followed by the default "\r\n" while
    // TrailingLineBreak is on.
    EXPECT_EQ(L.Text(), u"a\r\n\r\nb\r\n");
    L.SetTrailingLineBreak(false);
    EXPECT_EQ(L.Text(), u"a\r\n\r\nb");
    L.SetLineBreak(u"\n");
    EXPECT_EQ(L.Text(), u"a\n\nb");
}

TEST(StringList, SettingTextSplitsAtEveryKindOfLineBreak) {
    struct Case {
        String Text;
        Lines Expected;
    };
    // With the default line break, SetText splits at CR LF, a lone LF or a lone CR. A break at the
    // very end adds no empty line, so "a\r\n" is one line, while "a\r\n\r\n" is two and "\n" is
    // one empty line.
    const Case Cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"a\n\rb", {u"a", u"", u"b"}}, // LF CR is two breaks
        {u"\n", {u""}},
        {u"\r\n\n x ", {u"", u"", u" x "}},
    };
    for (const auto& C : Cases) {
        TStringList L;
        L.SetText(C.Text);
        EXPECT_EQ(LinesOf(L), C.Expected) << StringToUtf8(C.Text);
    }
    // Another line break splits only at itself.
    TStringList L;
    L.SetLineBreak(u"|");
    L.SetText(u"a|b\nc||");
    // "c||" gives "c" and then one empty line, because the final "|" is a trailing break. Text
    // then rebuilds the exact input.
    EXPECT_EQ(LinesOf(L), (Lines{u"a", u"b\nc", u""}));
    EXPECT_EQ(L.Text(), u"a|b\nc||");
}

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
    struct Case {
        Lines Items;
        String Text;
    };
    // CommaText quotes an item only when it is empty or holds a space, comma, quote or control
    // character, and a quote inside is doubled. '=' and non-ASCII letters stay bare. Reading each
    // text back must give the same items, with "" giving no items and "\"\"" one empty item.
    const Case Cases[] = {
        {{}, u""},
        {{u""}, u"\"\""},
        {{u"a", u"b"}, u"a,b"},
        {{u"a", u"", u"b"}, u"a,,b"},
        {{u"a b", u"c"}, u"\"a b\",c"},
        {{u"x,y"}, u"\"x,y\""},
        {{u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
        {{u"tab\there"}, u"\"tab\there\""},
        {{u"\u00E4=1", u"k=v"}, u"\u00E4=1,k=v"},
    };
    for (const auto& C : Cases) {
        TStringList L;
        SetLines(L, C.Items);
        EXPECT_EQ(L.CommaText(), C.Text);
        TStringList Back;
        Back.SetCommaText(C.Text);
        EXPECT_EQ(LinesOf(Back), C.Items) << StringToUtf8(C.Text);
    }
}

TEST(StringList, SettingCommaTextSplitsAtDelimitersAndSpaces) {
    struct Case {
        String Text;
        Lines Expected;
    };
    // Outside quotes, spaces delimit as commas do, and blanks around items are dropped. A comma
    // with nothing after it, or only blanks, yields an empty item. An unterminated quote takes the
    // rest of the text, and text right after a closing quote starts a new item.
    const Case Cases[] = {
        {u"a b  c", {u"a", u"b", u"c"}},
        {u"  a , b  ", {u"a", u"b"}},
        {u"a,", {u"a", u""}},
        {u",a", {u"", u"a"}},
        {u"a, ,b", {u"a", u"", u"b"}},
        {u"\"x\"\"y\"", {u"x\"y"}},
        {u"\"open", {u"open"}},
        {u"\"ab\"cd", {u"ab", u"cd"}},
        {u"\"a b\" c", {u"a b", u"c"}},
    };
    for (const auto& C : Cases) {
        TStringList L;
        L.SetCommaText(C.Text);
        EXPECT_EQ(LinesOf(L), C.Expected) << StringToUtf8(C.Text);
    }
}

TEST(StringList, DelimitedTextWithItsOwnCharactersAndStrictness) {
    TStringList L;
    L.SetDelimiter(u';');
    L.SetQuoteChar(u'\'');
    SetLines(L, {u"a b", u"c;d", u"it's", u"e,f"});
    // With ';' and '\'' set, "a b" is quoted for its space, "c;d" for the delimiter, and the quote
    // in "it's" is doubled. "e,f" stays bare because a comma is no longer special.
    EXPECT_EQ(L.DelimitedText(), u"'a b';'c;d';'it''s';e,f");
    EXPECT_EQ(L.CommaText(), u"\"a b\",c;d,it's,\"e,f\""); // CommaText keeps its own characters
    // In strict mode spaces neither split nor force quotes, so "a b" is bare, while items holding
    // the delimiter or the quote are still quoted.
    L.SetStrictDelimiter(true);
    EXPECT_EQ(L.DelimitedText(), u"a b;'c;d';'it''s';e,f");
    // Strict reading splits at every ';' and keeps blanks. The quote after a blank is plain text,
    // so "'c;d'" breaks in two, and the trailing ';' yields an empty last item.
    L.SetDelimitedText(u" a b ; 'c;d';");
    EXPECT_EQ(LinesOf(L), (Lines{u" a b ", u" 'c", u"d'", u""}));
    // A quote at the very start of an item still groups, so "c;d" stays whole and "x y" keeps its
    // space.
    L.SetDelimitedText(u"'c;d';x y");
    EXPECT_EQ(LinesOf(L), (Lines{u"c;d", u"x y"}));
    L.SetStrictDelimiter(false);
    // Out of strict mode the space splits "x y", while the quoted "p q" stays one item.
    L.SetDelimitedText(u"x y;'p q'");
    EXPECT_EQ(LinesOf(L), (Lines{u"x", u"y", u"p q"}));
}

TEST(StringList, NamesAndValues) {
    TStringList L;
    SetLines(L, {u"Port=COM3", u"Baud=9600=fast", u"plain", u"=nameless"});
    // A name is the text before the first '=' and the value everything after it, so
    // "Baud=9600=fast" has the value "9600=fast". A line without '=' has an empty name and value.
    EXPECT_EQ(L.Names(0), u"Port");
    EXPECT_EQ(L.Names(2), u"");
    EXPECT_EQ(L.ValueFromIndex(1), u"9600=fast");
    EXPECT_EQ(L.ValueFromIndex(2), u"");
    EXPECT_EQ(L.Values(u"port"), u"COM3"); // names are case-blind
    EXPECT_EQ(L.Values(u"plain"), u"");
    EXPECT_EQ(L.Values(u"missing"), u"");
    EXPECT_EQ(L.IndexOfName(u"BAUD"), 1);
    // The empty name matches "=nameless", not "plain", which has no separator at all.
    EXPECT_EQ(L.IndexOfName(u""), 3);
    // SetValue rewrites the whole line with the name as passed, so "Port=COM3" becomes
    // "port=COM4".
    L.SetValue(u"port", u"COM4");
    EXPECT_EQ(L.Strings(0), u"port=COM4");
    // An unknown name appends a new line at the end.
    L.SetValue(u"Parity", u"N");
    EXPECT_EQ(L.Strings(4), u"Parity=N");
    // An empty value deletes the line for that name; for an absent name it adds nothing.
    L.SetValue(u"Baud", u"");
    EXPECT_EQ(L.IndexOfName(u"Baud"), -1);
    L.SetValue(u"absent", u"");
    EXPECT_EQ(LinesOf(L), (Lines{u"port=COM4", u"plain", u"=nameless", u"Parity=N"}));

    L.SetNameValueSeparator(u':');
    // With ':' as the separator, "b=2" has no name. SetText also splits at the lone LF.
    L.SetText(u"a:1\nb=2");
    EXPECT_EQ(L.Values(u"a"), u"1");
    EXPECT_EQ(L.Names(1), u"");

    // A sorted list gets changed values in their place.
    TStringList S;
    S.SetSorted(true);
    SetLines(S, {u"b=1", u"c=2"});
    // The "b" line is rewritten, and the new "a=0" goes where the order puts it, first.
    S.SetValue(u"b", u"9");
    S.SetValue(u"a", u"0");
    EXPECT_EQ(LinesOf(S), (Lines{u"a=0", u"b=9", u"c=2"}));
}

TEST(StringList, ChangeEventsFireOutsideUpdatesOnly) {
    TStringList L;
    int Changing = 0, Changed = 0;
    std::vector<int> CountsSeen;
    // Each handler records Count when it runs, so the final check can tell before from after.
    L.OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &L);
        ++Changing;
        CountsSeen.push_back(L.Count());
    };
    L.OnChange = [&](TObject*) {
        ++Changed;
        CountsSeen.push_back(L.Count());
    };
    struct Case {
        const char* What;
        std::function<void()> Action;
        int Events;
    };
    // Counters are zeroed before each action, and the expected count holds for OnChanging and
    // OnChange alike. Whole-list actions such as SetText fire once, not once per line, and Sort
    // fires even though a, b, c is already in order. The nested update fires one pair for all
    // three edits. A raising call and Clear on an empty list fire nothing.
    const Case Cases[] = {
        {"Add", [&] { L.Add(u"x"); }, 1},
        {"Text", [&] { L.SetText(u"a\nb\nc"); }, 1},
        {"Sort", [&] { L.Sort(); }, 1},
        {"Exchange", [&] { L.Exchange(0, 2); }, 1},
        {"Move", [&] { L.Move(0, 2); }, 1},
        {"SetString", [&] { L.SetString(0, u"z"); }, 1},
        {"nested update",
         [&] {
             L.BeginUpdate();
             L.Add(u"d");
             L.BeginUpdate();
             L.Delete(0);
             L.EndUpdate();
             L.Add(u"e");
             L.EndUpdate();
         },
         1},
        {"bad index", [&] { EXPECT_THROW(L.Delete(99), EStringListError); }, 0},
        {"Clear", [&] { L.Clear(); }, 1},
        {"Clear of nothing", [&] { L.Clear(); }, 0},
    };
    for (const auto& C : Cases) {
        Changing = Changed = 0;
        C.Action();
        EXPECT_EQ(Changing, C.Events) << C.What;
        EXPECT_EQ(Changed, C.Events) << C.What;
    }
    // OnChanging comes before the change, OnChange after it.
    CountsSeen.clear();
    L.Add(u"q");
    // OnChanging sees the empty list and OnChange sees one line.
    EXPECT_EQ(CountsSeen, (std::vector<int>{0, 1}));
}

TEST(StringList, OwnedObjectsLiveAsLongAsTheirLines) {
    int Live = 0;
    {
        // The list owns its objects here. Each TTracked raises Live while it exists, so Live
        // counts the objects not yet freed.
        TStringList L(true);
        for (const char16_t* S : {u"a", u"b", u"c", u"d"})
            L.AddObject(S, new TTracked(Live));
        // Deleting a line frees its object, so four become three.
        L.Delete(0);
        EXPECT_EQ(Live, 3);
        // Move and Exchange reorder lines without freeing their objects.
        L.Move(0, 2);
        L.Exchange(0, 1);
        EXPECT_EQ(Live, 3);
        TTracked Kept(Live);
        TObject* Old = L.Objects(0);
        L.SetObject(0, &Kept); // replacing does not delete the old one
        EXPECT_EQ(Live, 4);
        // The list did not free the replaced object, so the test frees it.
        delete Old;
        // Clearing the slot keeps Clear from deleting Kept, which lives on the stack. After Clear,
        // only Kept remains, so Live is 1.
        L.SetObject(0, nullptr);
        L.Clear();
        EXPECT_EQ(Live, 1);
        L.AddObject(u"e", new TTracked(Live));
        L.AddObject(u"f", new TTracked(Live));
    }
    // The list's destruction freed "e" and "f", and Kept ended with the block.
    EXPECT_EQ(Live, 0);
    TTracked Outside(Live);
    {
        // A list built without ownership frees nothing, so Outside survives Delete and the list's
        // destruction.
        TStringList NotOwning;
        NotOwning.AddObject(u"x", &Outside);
        NotOwning.Delete(0);
    }
    EXPECT_EQ(Live, 1);
}

TEST(StringList, AssignAddStringsAndEquals) {
    TObject X;
    TStringList Source;
    // Source is sorted, case-sensitive and accepts duplicates, so "b" and "B" are both kept in
    // order a, b, B.
    Source.SetCaseSensitive(true);
    Source.SetSorted(true);
    Source.SetDuplicates(dupAccept);
    Source.SetLineBreak(u"\n");
    Source.SetDelimiter(u';');
    Source.AddObject(u"b", &X);
    Source.Add(u"a");
    Source.Add(u"B");

    TStringList Target;
    Target.SetSorted(true); // case-blind and ignoring duplicates until the copy takes over
    Target.Add(u"old");
    // Assign drops "old" and takes Source's lines, objects and settings; the settings arriving is
    // what lets "b" and "B" both stay.
    Target.Assign(&Source);
    EXPECT_EQ(LinesOf(Target), (Lines{u"a", u"b", u"B"}));
    EXPECT_EQ(Target.Objects(1), &X);
    EXPECT_TRUE(Target.CaseSensitive());
    EXPECT_EQ(Target.Duplicates(), dupAccept);
    EXPECT_EQ(Target.LineBreak(), u"\n");
    EXPECT_EQ(Target.Delimiter(), u';');
    EXPECT_TRUE(Target.Equals(&Source));

    TStringList Other;
    // AddStrings appends, objects included, so adding twice gives six lines, with X again at index
    // 4.
    Other.AddStrings(&Source);
    Other.AddStrings(&Source);
    EXPECT_EQ(LinesOf(Other), (Lines{u"a", u"b", u"B", u"a", u"b", u"B"}));
    EXPECT_EQ(Other.Objects(4), &X);
    // Equals compares the lines, so a differing count fails.
    EXPECT_FALSE(Other.Equals(&Source));
    SetLines(Other, {u"a", u"b", u"b"});
    EXPECT_FALSE(Other.Equals(&Source)); // letter case counts
}

TEST(StringList, OtherStorageUnderTheSameBase) {
    TVectorStrings V;
    // Only the base's code works here: splitting, name lookup, moving and value setting all run
    // through TVectorStrings' primitives.
    V.SetText(u"b=2\r\na=1");
    EXPECT_EQ(V.States, "[]");
    EXPECT_EQ(V.Values(u"A"), u"1");
    // With two lines, Move(0, 1) swaps them and Exchange swaps them back, leaving "b=2" first.
    V.Move(0, 1);
    V.Exchange(0, 1);
    V.SetValue(u"a", u"3");
    EXPECT_EQ(V.Text(), u"b=2\r\na=3\r\n");
    V.BeginUpdate();
    V.SetCommaText(u"x,\"y z\"");
    V.EndUpdate();
    EXPECT_EQ(V.Strings(1), u"y z");
    TStringList L;
    // Assign copies from any TStrings, not only another TStringList.
    L.Assign(&V);
    EXPECT_EQ(LinesOf(L), (Lines{u"x", u"y z"}));
}

TEST(StringListFiles, LoadDetectsAndSaveWritesTheSameBytes) {
    TTempFolder Dir;
    struct Case {
        const char* What;
        TBytes Bytes;
        TEncoding* Given;
        Lines Expected;
        TEncoding* Found;
        bool WriteBOM;
    };
    // Each case writes the bytes, loads them with the given encoding or none, and checks the
    // lines, the encoding found and WriteBOM. Saving again with no encoding must write the same
    // bytes, so the list keeps how it was read. Without a mark and with none given, the list
    // reports TEncoding::Default() yet still reads the UTF-8 bytes. A mark in the file overrides
    // the encoding passed in.
    const Case Cases[] = {
        {"UTF-8 with mark",
         {0xEF, 0xBB, 0xBF, 'a', '\r', '\n', 0xC3, 0xA4, '\r', '\n'},
         nullptr,
         {u"a", u"\u00E4"},
         TEncoding::UTF8(),
         true},
        {"UTF-8 without mark",
         {'a', '\r', '\n', 0xC3, 0xA4, '\r', '\n'},
         nullptr,
         {u"a", u"\u00E4"},
         TEncoding::Default(),
         false},
        {"UTF-16 LE", {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}, nullptr, {u"a"}, TEncoding::Unicode(), true},
        {"UTF-16 BE",
         {0xFE, 0xFF, 0, 0xE4, 0, '\r', 0, '\n'},
         nullptr,
         {u"\u00E4"},
         TEncoding::BigEndianUnicode(),
         true},
        {"code page",
         {0x80, 'x', 0xFC, '\r', '\n'},
         TEncoding::ANSI(),
         {u"\u20ACx\u00FC"},
         TEncoding::ANSI(),
         false},
        {"mark beats the given encoding",
         {0xEF, 0xBB, 0xBF, 0xC3, 0xA4, '\r', '\n'},
         TEncoding::ANSI(),
         {u"\u00E4"},
         TEncoding::UTF8(),
         true},
    };
    for (const auto& C : Cases) {
        const String Name = Dir.File("lines.txt");
        WriteFileBytes(Name, C.Bytes);
        TStringList L;
        L.LoadFromFile(Name, C.Given);
        EXPECT_EQ(LinesOf(L), C.Expected) << C.What;
        EXPECT_EQ(L.Encoding(), C.Found) << C.What;
        EXPECT_EQ(L.WriteBOM(), C.WriteBOM) << C.What;
        const String Copy = Dir.File("copy.txt");
        L.SaveToFile(Copy);
        EXPECT_EQ(ReadFileBytes(Copy), C.Bytes) << C.What;
    }
}

TEST(StringListFiles, SavingWithAnEncoding) {
    TTempFolder Dir;
    const String Name = Dir.File("out.txt");
    TStringList L;
    L.Add(u"\u00E4");
    struct Case {
        TEncoding* Encoding;
        TBytes Bytes;
    };
    TUTF8NoBOM NoBOM;
    // With no encoding the bytes carry no mark. UTF8() writes its preamble first, NoBOM's empty
    // preamble writes none, and Unicode() writes its own mark before two bytes per Char.
    const Case Cases[] = {
        {nullptr, {0xC3, 0xA4, '\r', '\n'}},
        {TEncoding::UTF8(), {0xEF, 0xBB, 0xBF, 0xC3, 0xA4, '\r', '\n'}},
        {&NoBOM, {0xC3, 0xA4, '\r', '\n'}},
        {TEncoding::Unicode(), {0xFF, 0xFE, 0xE4, 0, '\r', 0, '\n', 0}},
        {TEncoding::ANSI(), {0xE4, '\r', '\n'}},
    };
    for (const auto& C : Cases) {
        L.SaveToFile(Name, C.Encoding);
        EXPECT_EQ(ReadFileBytes(Name), C.Bytes);
    }
    // WriteBOM false drops even UTF8()'s preamble.
    L.SetWriteBOM(false);
    L.SaveToFile(Name, TEncoding::UTF8());
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xC3, 0xA4, '\r', '\n'}));
    // A save with no encoding then uses the default set here.
    L.SetDefaultEncoding(TEncoding::ANSI());
    L.SaveToFile(Name);
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xE4, '\r', '\n'}));

    // A line that cannot be encoded leaves the existing file whole.
    L.Add(String(1, Char(0xDC00)));
    EXPECT_THROW(L.SaveToFile(Name, TEncoding::UTF8()), EEncodingError);
    EXPECT_EQ(ReadFileBytes(Name), (TBytes{0xE4, '\r', '\n'}));
}

TEST(StringListFiles, BytesThatDoNotDecodeLeaveTheListAlone) {
    TTempFolder Dir;
    const String Name = Dir.File("latin1.txt");
    WriteFileBytes(Name, {'M', 0xFC, 'n', 'z'});
    TStringList L;
    L.Add(u"kept");
    int Changes = 0;
    L.OnChange = [&](TObject*) { ++Changes; };
    // Bytes not in the encoding named raise; with none named they are Windows-1252.
    EXPECT_EQ(ThrownMessage<EEncodingError>([&] { L.LoadFromFile(Name, TEncoding::UTF8()); }),
              u"No mapping for the Unicode character exists in the target multi-byte code page.");
    EXPECT_EQ(LinesOf(L), (Lines{u"kept"}));
    EXPECT_EQ(Changes, 0);
    // With no encoding named the same bytes load, and the list fires one OnChange.
    L.LoadFromFile(Name);
    EXPECT_EQ(LinesOf(L), (Lines{u"M\u00FCnz"}));
    EXPECT_EQ(Changes, 1);
    EXPECT_THROW(L.LoadFromFile(Dir.File("missing.txt")), EFOpenError);
}

TEST(StringListFiles, StreamsFromTheirPosition) {
    TMemoryStream M;
    M.WriteBuffer("HEAD", 4);
    TStringList L;
    SetLines(L, {u"one", u"two"});
    L.SaveToStream(&M, TEncoding::UTF8());
    // SaveToStream writes from the current position: 4 bytes of "HEAD", 3 of the UTF-8 preamble,
    // then 10 for "one\r\ntwo\r\n".
    EXPECT_EQ(M.Size(), 4 + 3 + 10);
    M.SetPosition(4);
    TStringList Back;
    // Loading starts at position 4, so the preamble is seen and the encoding found is UTF8().
    Back.LoadFromStream(&M);
    EXPECT_EQ(LinesOf(Back), (Lines{u"one", u"two"}));
    EXPECT_EQ(Back.Encoding(), TEncoding::UTF8());
}
