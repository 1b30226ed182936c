/*
 * Checks that each dataset made by a DataSetConformance factory behaves as the suite expects:
 * opening and states, navigation, editing and key checks, bookmarks, Locate and Lookup, text and
 * event filters, indexes, blobs, lent text views, and agreement with a plain list under random
 * steps. TFixture makes one dataset per test from a row list and opens it, and its Ids reads the
 * visible IDs without moving the current record. ExpectRefused wraps an action that must throw
 * EDatabaseError, then checks that the records and the current record are unchanged. Most expected
 * orders and matches are worked out from the five rows in Rows.
 */
#include "platform/base/Idle.h"
#include "platform/base/Strings.h"
#include "platform/data/Conformance.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace {

// Names mix upper and lower case and prices are not in ID order, so case-sensitive,
// case-insensitive and price orders all differ from ID order. By code units, Alpha, Echo, bravo,
// charlie, delta gives IDs 2, 5, 4, 3, 1; ignoring case it gives 2, 4, 3, 1, 5.
const std::vector<TConformanceRow> Rows = {
    {1, u"delta", 4.5}, {2, u"Alpha", 1.25}, {3, u"charlie", 3}, {4, u"bravo", 2}, {5, u"Echo", 5},
};

// One opened dataset per test, made by the factory under test from R, which is Rows unless a test
// gives its own.
struct TFixture {
    // Declared before DS so that it is built first, because the initialiser of DS passes
    // Owner.get() to the factory.
    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
    TDataSet* DS;
    // Opens at once, so tests start in dsBrowse on the first record, or at both ends when R is
    // empty.
    explicit TFixture(const TDataSetFactory& F, const std::vector<TConformanceRow>& R = Rows)
        : DS(F.Make(Owner.get(), R)) {
        DS->Open();
    }
    // Lists the IDs in the order the dataset shows them, under any filter or index, then returns
    // to the record that was current, so callers can check the order without losing their place.
    std::vector<int> Ids() {
        std::vector<int> Result;
        // Taken before First moves away. When the dataset was empty or the record is gone, the
        // bookmark is empty or invalid, and the dataset is left at its end.
        TBookmark Here = DS->GetBookmark();
        for (DS->First(); !DS->Eof(); DS->Next())
            Result.push_back(DS->FieldByName(u"ID")->AsInteger());
        if (!Here.IsEmpty() && DS->BookmarkValid(Here)) DS->GotoBookmark(Here);
        return Result;
    }
    // ExpectRefused calls this only when the dataset is not empty.
    int CurrentId() { return DS->FieldByName(u"ID")->AsInteger(); }
};

// Runs Action, which must raise EDatabaseError naming Expected, and checks that the records
// and the current record are as before.
template <class F> void ExpectRefused(TFixture& Fx, F Action, const String& Expected) {
    // The state to compare against afterwards; -1 marks that there was no current record to check.
    std::vector<int> Before = Fx.Ids();
    int Current = Fx.DS->IsEmpty() ? -1 : Fx.CurrentId();
    // ADD_FAILURE records the failure without leaving the function, so the checks after the catch
    // still run when no error came.
    try {
        Action();
        ADD_FAILURE() << "no error; expected " << StringToUtf8(Expected);
    } catch (const EDatabaseError& E) {
        // Only a substring is checked, so stores may word the rest of the message their own way;
        // the key tests pass just "ey" to match either "Key" or "key".
        EXPECT_NE(E.Message().find(Expected), String::npos) << E.what();
    }
    // A failed action may leave the dataset in dsEdit or dsInsert. Ids moves with First, and
    // moving posts a pending edit, so without this Cancel the check itself could write the refused
    // change.
    if (Fx.DS->State() == dsEdit || Fx.DS->State() == dsInsert) Fx.DS->Cancel();
    EXPECT_EQ(Fx.Ids(), Before);
    if (Current >= 0) {
        EXPECT_EQ(Fx.CurrentId(), Current);
    }
}

} // namespace

TEST_P(DataSetConformance, OpenCloseAndStates) {
    TFixture Fx(GetParam());
    EXPECT_TRUE(Fx.DS->Active());
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
    EXPECT_TRUE(Fx.DS->IsSequenced());
    EXPECT_EQ(Fx.DS->FieldCount(), 5);
    // Field lookups ignore case: the same fields are PRICE and NOTES elsewhere.
    EXPECT_EQ(Fx.DS->FieldByName(u"price")->DataType(), ftFloat);
    EXPECT_EQ(Fx.DS->FieldByName(u"NOTES")->DataType(), ftMemo);
    EXPECT_EQ(Fx.DS->FindField(u"nope"), nullptr);
    Fx.DS->Close();
    EXPECT_EQ(Fx.DS->State(), dsInactive);
    // A closed dataset has no records to count, so it throws rather than returning 0.
    EXPECT_THROW(Fx.DS->RecordCount(), EDatabaseError);
    // SetActive(true) reopens just as Open does, with all five records.
    Fx.DS->SetActive(true);
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
}

TEST_P(DataSetConformance, NavigationMovesAndReportsTheEnds) {
    TFixture Fx(GetParam());
    // Cases run in order, each from where the last one left. MoveBy(10) from record 3 moves only 2
    // and sets Eof on 5, and MoveBy(1) there moves 0. MoveBy(-3) reaches 2 and clears Eof, and
    // MoveBy(-5) moves only -1 to record 1 with Bof set. Last sets Eof too, and Prior from it
    // clears it.
    struct {
        std::function<int(TDataSet*)> Move;
        int Moved, RecNo;
        bool Bof, Eof;
    } Cases[] = {
        {[](TDataSet* D) {
             D->First();
             return 0;
         },
         0, 1, true, false},
        {[](TDataSet* D) { return D->MoveBy(2); }, 2, 3, false, false},
        {[](TDataSet* D) { return D->MoveBy(10); }, 2, 5, false, true},
        {[](TDataSet* D) { return D->MoveBy(1); }, 0, 5, false, true},
        {[](TDataSet* D) { return D->MoveBy(-3); }, -3, 2, false, false},
        {[](TDataSet* D) { return D->MoveBy(-5); }, -1, 1, true, false},
        {[](TDataSet* D) {
             D->Last();
             return 0;
         },
         0, 5, false, true},
        {[](TDataSet* D) {
             D->Prior();
             return 0;
         },
         0, 4, false, false},
        {[](TDataSet* D) {
             D->SetRecNo(2);
             return 0;
         },
         0, 2, false, false},
    };
    for (auto& C : Cases) {
        EXPECT_EQ(C.Move(Fx.DS), C.Moved);
        EXPECT_EQ(Fx.DS->RecNo(), C.RecNo);
        EXPECT_EQ(Fx.DS->Bof(), C.Bof);
        EXPECT_EQ(Fx.DS->Eof(), C.Eof);
    }
    // With no index the order is ID order, so record number 2 holds ID 2.
    EXPECT_EQ(Fx.CurrentId(), 2);
}

TEST_P(DataSetConformance, AnEmptyDatasetIsAtBothEnds) {
    // An empty row list: the dataset opens with no current record.
    TFixture Fx(GetParam(), {});
    EXPECT_TRUE(Fx.DS->Bof());
    EXPECT_TRUE(Fx.DS->Eof());
    EXPECT_TRUE(Fx.DS->IsEmpty());
    // There is nothing to move over, so MoveBy reports 0 moved rather than 3.
    EXPECT_EQ(Fx.DS->MoveBy(3), 0);
    // With no record, a field reads as null rather than throwing.
    EXPECT_TRUE(Fx.DS->FieldByName(u"NAME")->IsNull());
    // Deleting from an empty dataset is an error, not a no-op.
    EXPECT_THROW(Fx.DS->Delete(), EDatabaseError);
}

TEST_P(DataSetConformance, EditPostAndCancel) {
    TFixture Fx(GetParam());
    Fx.DS->First();
    Fx.DS->Edit();
    EXPECT_EQ(Fx.DS->State(), dsEdit);
    Fx.DS->FieldByName(u"NAME")->SetAsString(u"changed");
    // Cancel drops the edit and restores the value held before Edit.
    Fx.DS->Cancel();
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"delta");

    Fx.DS->Edit();
    Fx.DS->FieldByName(u"NAME")->SetAsString(u"changed");
    // SetText parses the text as input to the field, so "7.5" becomes the float 7.5.
    Fx.DS->FieldByName(u"PRICE")->SetText(u"7.5");
    Fx.DS->Post();
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    // Closing and reopening rereads the store, so the checks below show that Post wrote to the
    // store and not just to a buffer.
    Fx.DS->Close();
    Fx.DS->Open();
    // Locate finds the edited record by its key, whichever record reopening made current.
    ASSERT_TRUE(Fx.DS->Locate(u"ID", 1, 0));
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"changed");
    EXPECT_DOUBLE_EQ(Fx.DS->FieldByName(u"PRICE")->AsFloat(), 7.5);
}

TEST_P(DataSetConformance, InsertAppendAndDelete) {
    TFixture Fx(GetParam());
    Fx.DS->Append();
    EXPECT_EQ(Fx.DS->State(), dsInsert);
    // A record being inserted has no record number yet, so RecNo is -1.
    EXPECT_EQ(Fx.DS->RecNo(), -1);
    Fx.DS->FieldByName(u"ID")->SetAsInteger(6);
    Fx.DS->FieldByName(u"NAME")->SetAsString(u"foxtrot");
    Fx.DS->Post();
    // The appended record stays current after Post.
    EXPECT_EQ(Fx.CurrentId(), 6);
    EXPECT_EQ(Fx.DS->RecordCount(), 6);

    Fx.DS->Insert();
    Fx.DS->FieldByName(u"ID")->SetAsInteger(7);
    // Cancel drops an insert altogether, so the count stays 6.
    Fx.DS->Cancel();
    EXPECT_EQ(Fx.DS->RecordCount(), 6);

    ASSERT_TRUE(Fx.DS->Locate(u"ID", 3, 0));
    Fx.DS->Delete();
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
    EXPECT_EQ(Fx.CurrentId(), 4); // the next record becomes current
    EXPECT_EQ(Fx.Ids(), (std::vector<int>{1, 2, 4, 5, 6}));
    Fx.DS->Last();
    Fx.DS->Delete();
    // Record 6 was last and has no next record, so the one before it, ID 5, becomes current.
    EXPECT_EQ(Fx.CurrentId(), 5);
}

TEST_P(DataSetConformance, CheckBrowseModePostsAPendingEdit) {
    TFixture Fx(GetParam());
    Fx.DS->Edit();
    Fx.DS->FieldByName(u"NAME")->SetAsString(u"kept");
    Fx.DS->Next(); // moving posts
    Fx.DS->First();
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"kept");
    Fx.DS->Edit();
    Fx.DS->FieldByName(u"NAME")->SetAsString(u"again");
    // CheckBrowseMode posts rather than cancels: the new name stays and the state returns to
    // dsBrowse.
    Fx.DS->CheckBrowseMode();
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    EXPECT_EQ(Fx.DS->FieldByName(u"NAME")->AsString(), u"again");
    Fx.DS->Insert(); // untouched: moving away drops it
    Fx.DS->Next();
    // The inserted record was never added, so the count is still 5.
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
}

TEST_P(DataSetConformance, FailedPostsAndBadInputLeaveTheDatasetAsItWas) {
    TFixture Fx(GetParam());
    // From here on the current record is ID 2, which ExpectRefused checks after each refused
    // action.
    Fx.DS->SetRecNo(2);
    ExpectRefused(
        Fx, [&] { Fx.DS->FieldByName(u"NoSuchField"); }, u"Field 'NoSuchField' not found");
    ExpectRefused(
        Fx,
        [&] {
            // Of two fields one is unknown, so the whole Locate fails and names that field.
            Fx.DS->Locate(u"ID;Nope", TVariantArray{1, 2}, 0);
        },
        u"Nope");
    // Two fields are named but only a single value is given instead of an array of two.
    ExpectRefused(
        Fx, [&] { Fx.DS->Locate(u"ID;NAME", 1, 0); }, u"key values");
    // Setting a field in dsBrowse is refused; nothing starts an edit implicitly.
    ExpectRefused(
        Fx, [&] { Fx.DS->FieldByName(u"NAME")->SetAsString(u"x"); }, u"not in edit or insert mode");
    ExpectRefused(
        Fx,
        [&] {
            Fx.DS->Edit();
            Fx.DS->FieldByName(u"ID")->SetAsInteger(1); // a key another record has
            Fx.DS->Post();
        },
        u"ey");
    ExpectRefused(
        Fx,
        [&] {
            Fx.DS->Edit();
            // SetText refuses text the field cannot parse as soon as it is set, before any Post.
            Fx.DS->FieldByName(u"PRICE")->SetText(u"cheap");
        },
        u"'cheap' is not a valid value for field 'PRICE'");
    ExpectRefused(
        Fx,
        [&] {
            Fx.DS->Append();
            // An appended record given ID 5, which record 5 already has.
            Fx.DS->FieldByName(u"ID")->SetAsInteger(5);
            Fx.DS->Post();
        },
        u"ey");
    // A comparison with nothing after its operator; the text is checked when it is set.
    ExpectRefused(
        Fx, [&] { Fx.DS->SetFilter(u"PRICE > "); }, u"Filter expression incorrect");
    // An index name that was never added to IndexDefs.
    ExpectRefused(
        Fx, [&] { Fx.DS->SetIndexName(u"Missing"); }, u"Index 'Missing' not found");
    ExpectRefused(
        Fx, [&] { Fx.DS->SetIndexFieldNames(u"NAME;Missing"); }, u"Missing");

    // A second dataset from the same factory. Its bookmarks belong to another dataset even though
    // its records are alike, so here they are neither valid nor usable for moving or comparing.
    TFixture Other(GetParam());
    TBookmark Foreign = Other.DS->GetBookmark();
    EXPECT_FALSE(Fx.DS->BookmarkValid(Foreign));
    ExpectRefused(
        Fx, [&] { Fx.DS->GotoBookmark(Foreign); }, u"another dataset");
    ExpectRefused(
        Fx, [&] { Fx.DS->CompareBookmarks(Foreign, Fx.DS->GetBookmark()); }, u"another dataset");

    // A failed post keeps the edit so that the user can mend it.
    Fx.DS->Edit();
    // ID 1 is held by record 1, so the Post below fails.
    Fx.DS->FieldByName(u"ID")->SetAsInteger(1);
    EXPECT_THROW(Fx.DS->Post(), EDatabaseError);
    // The refused Post leaves the dataset in dsEdit with the entered values, so the field can be
    // changed and posted again.
    EXPECT_EQ(Fx.DS->State(), dsEdit);
    Fx.DS->FieldByName(u"ID")->SetAsInteger(20);
    Fx.DS->Post();
    // The record that was ID 2 is now ID 20 and stays current.
    EXPECT_EQ(Fx.CurrentId(), 20);
}

TEST_P(DataSetConformance, Bookmarks) {
    TFixture Fx(GetParam());
    // B marks ID 4 and A marks ID 1, so A comes before B in the dataset's order.
    Fx.DS->SetRecNo(4);
    TBookmark B = Fx.DS->GetBookmark();
    Fx.DS->First();
    TBookmark A = Fx.DS->GetBookmark();
    EXPECT_TRUE(Fx.DS->BookmarkValid(B));
    // Only the sign of the result is checked, so any negative or positive value is accepted.
    EXPECT_LT(Fx.DS->CompareBookmarks(A, B), 0);
    EXPECT_GT(Fx.DS->CompareBookmarks(B, A), 0);
    EXPECT_EQ(Fx.DS->CompareBookmarks(B, B), 0);
    Fx.DS->GotoBookmark(B);
    EXPECT_EQ(Fx.CurrentId(), 4);
    Fx.DS->Delete();
    // Deleting the marked record makes its bookmark invalid, and moving to it then throws.
    EXPECT_FALSE(Fx.DS->BookmarkValid(B));
    EXPECT_THROW(Fx.DS->GotoBookmark(B), EDatabaseError);
    // FreeBookmark empties the bookmark it is given.
    Fx.DS->FreeBookmark(A);
    EXPECT_TRUE(A.IsEmpty());
}

TEST_P(DataSetConformance, LocateAndLookup) {
    TFixture Fx(GetParam());
    struct {
        String Fields;
        Variant Values;
        TLocateOptions Options;
        int Found; // ID, or 0 for none
    } Cases[] = {
        {u"NAME", u"charlie", 0, 3},
        {u"NAME", u"CHARLIE", 0, 0},
        {u"NAME", u"CHARLIE", loCaseInsensitive, 3},
        {u"NAME", u"ch", loPartialKey, 3},
        {u"NAME", u"AL", loPartialKey, 0},
        {u"NAME", u"AL", loPartialKey | loCaseInsensitive, 2},
        {u"ID;NAME", TVariantArray{4, u"bravo"}, 0, 4},
        {u"ID;NAME", TVariantArray{4, u"delta"}, 0, 0},
        {u"PRICE", 3, 0, 3},
        {u"ID", TVariantArray{5}, 0, 5},
        // A null value is the empty text (no record has notes).
        {u"ID;NOTES", TVariantArray{3, u""}, 0, 3},
        {u"NOTES", u"x", 0, 0},
        {u"NAME", Variant::Null(), 0, 0},
        {u"NAME", u"", 0, 0},
    };
    // Each case starts from record 1, so a miss must leave ID 1 current and a hit must move to the
    // found ID. "CHARLIE" needs loCaseInsensitive. Partial "AL" misses Alpha, whose "Al" differs
    // in case, but matches it with both options. An integer 3 matches the float price 3, a
    // one-element array acts as the bare value, and neither "" nor null matches any name.
    for (auto& C : Cases) {
        Fx.DS->SetRecNo(1);
        EXPECT_EQ(Fx.DS->Locate(C.Fields, C.Values, C.Options), C.Found != 0) << StringToUtf8(C.Fields);
        EXPECT_EQ(Fx.CurrentId(), C.Found ? C.Found : 1);
    }
    Fx.DS->First();
    // Lookup reads NAME of the record with ID 5 without moving, so ID 1 stays current. An ID that
    // no record has gives null.
    EXPECT_EQ(Fx.DS->Lookup(u"ID", 5, u"NAME").AsString(), u"Echo");
    EXPECT_TRUE(Fx.DS->Lookup(u"ID", 99, u"NAME").IsNull());
    EXPECT_EQ(Fx.CurrentId(), 1);
}

TEST_P(DataSetConformance, FiltersByTextAndByEvent) {
    TFixture Fx(GetParam());
    struct {
        String Filter;
        std::vector<int> Ids;
    } Cases[] = {
        {u"PRICE > 2", {1, 3, 5}},
        {u"PRICE >= 2 and PRICE <= 4.5", {1, 3, 4}},
        {u"NAME = 'Echo' or ID = 2", {2, 5}},
        {u"not (ID < 4)", {4, 5}},
        {u"NOTES = null", {1, 2, 3, 4, 5}},
        {u"[NAME] <> 'delta'", {2, 3, 4, 5}},
    };
    // With Filtered on, each filter text replaces the last. Prices by ID are 4.5, 1.25, 3, 2, 5,
    // so PRICE > 2 keeps IDs 1, 3 and 5, and the inclusive range from 2 to 4.5 keeps 1, 3 and 4.
    // NOTES is empty in every row and equals null in all five.
    Fx.DS->SetFiltered(true);
    for (auto& C : Cases) {
        Fx.DS->SetFilter(C.Filter);
        EXPECT_EQ(Fx.Ids(), C.Ids) << StringToUtf8(C.Filter);
    }
    // The filter text is empty and an OnFilterRecord event is set, so the event alone decides,
    // keeping the even IDs.
    Fx.DS->SetFilter(u"");
    Fx.DS->SetOnFilterRecord(
        [](TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"ID")->AsInteger() % 2 == 0; });
    EXPECT_EQ(Fx.Ids(), (std::vector<int>{2, 4}));
    Fx.DS->SetFiltered(false);
    // With Filtered off, all records show again despite the event.
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
    Fx.DS->SetFiltered(true);
    // An unknown field makes SetFilter throw and leaves the old filter text in place. The event
    // still filters, so IDs 2 and 4 remain.
    EXPECT_THROW(Fx.DS->SetFilter(u"Missing = 1"), EDatabaseError);
    EXPECT_EQ(Fx.DS->Filter(), u"");
    EXPECT_EQ(Fx.Ids(), (std::vector<int>{2, 4}));
}

// What the filter dialogs write: LIKE with its wildcards, UPPER, null tests, partial keys.
TEST_P(DataSetConformance, FilterTextKnowsLikeUpperNullAndPartialKeys) {
    TFixture Fx(GetParam());
    struct {
        String Filter;
        std::vector<int> Ids;
    } Cases[] = {
        {u"NAME like 'ch%'", {3}},
        {u"[NAME] like '%a'", {1, 2}},
        {u"NAME like 'alpha'", {}}, // letters compare exactly
        {u"UPPER([NAME]) like '%HA%'", {2, 3}},
        {u"Upper(NAME) like UPPER('alpha')", {2}},
        {u"NAME not like '%a%'", {5}},
        {u"NAME like '_ravo'", {4}},
        {u"NAME like '%\\%' escape '\\'", {}}, // a plain '%' is in no name
        {u"NAME like 'b\\_%' escape '\\' or NAME like '%h_'", {2, 5}},
        {u"NOTES is null and ID > 3", {4, 5}},
        {u"NOTES is not null", {}},
        {u"NAME = 'br*'", {4}},
        {u"UPPER(NAME) = 'E*'", {5}},
        {u"NAME <> 'd*' and (PRICE < 2 or NAME like 'c%')", {2, 3}},
    };
    Fx.DS->SetFiltered(true);
    // LIKE compares case exactly, so 'alpha' misses Alpha, and '%a' keeps delta and Alpha. UPPER
    // on both sides of '%HA%' gives ALPHA and CHARLIE, and only Echo lacks a lowercase a. With a
    // backslash escape, '_' and '%' are literal, and '%h_' keeps names with h second to last
    // (Alpha, Echo). In = and <>, a trailing '*' makes a partial key, so 'br*' matches bravo.
    for (auto& C : Cases) {
        Fx.DS->SetFilter(C.Filter);
        EXPECT_EQ(Fx.Ids(), C.Ids) << StringToUtf8(C.Filter);
    }
    // Each bad text is refused with the same message and changes nothing, so Filter keeps the last
    // good text, the final case's.
    for (const char16_t* Bad :
         {u"NAME like", u"NAME not 3", u"NOTES is 3", u"UPPER(NAME like 'a'", u"NAME like 'a' escape 'xy'"})
        ExpectRefused(
            Fx, [&] { Fx.DS->SetFilter(Bad); }, u"Filter expression incorrect");
    EXPECT_EQ(Fx.DS->Filter(), u"NAME <> 'd*' and (PRICE < 2 or NAME like 'c%')");
}

TEST_P(DataSetConformance, LongFiltersAreReadWithoutRecursionAndDeepOnesRefused) {
    TFixture Fx(GetParam());
    Fx.DS->SetFiltered(true);
    // 30,000 alternatives in a row: a chain, however long, is as deep as one of its terms.
    String Chain = u"ID = 0";
    for (int I = 0; I < 30000; ++I)
        Chain += I % 2 ? u" or ID = 2" : u" or ID = 4 and PRICE > 0";
    Fx.DS->SetFilter(Chain);
    EXPECT_EQ(Fx.Ids(), (std::vector<int>{2, 4}));
    // Parentheses, NOT and UPPER as deep as the text is long are refused with the reason.
    for (const String& Deep :
         {String(100000, u'(') + u"ID = 1" + String(100000, u')'), DupeString(u"not ", 100000) + u"ID = 1",
          DupeString(u"UPPER(", 100000) + u"NAME"})
        ExpectRefused(
            Fx, [&] { Fx.DS->SetFilter(Deep); }, u"nested too deep");
}

TEST_P(DataSetConformance, IndexesOrderTheRecords) {
    TFixture Fx(GetParam());
    // Three indexes on the same data: NAME with case, NAME ignoring case, and PRICE descending.
    Fx.DS->IndexDefs().Add(u"ByName", u"NAME", 0);
    Fx.DS->IndexDefs().Add(u"ByNameCI", u"NAME", ixCaseInsensitive);
    Fx.DS->IndexDefs().Add(u"ByPriceDesc", u"PRICE", ixDescending);
    struct {
        String IndexName, IndexFieldNames;
        std::vector<int> Ids;
    } Cases[] = {
        {u"ByName", u"", {2, 5, 4, 3, 1}},
        {u"ByNameCI", u"", {2, 4, 3, 1, 5}},
        {u"ByPriceDesc", u"", {5, 1, 3, 4, 2}},
        {u"", u"PRICE", {2, 4, 3, 1, 5}},
        {u"", u"", {1, 2, 3, 4, 5}},
    };
    // IndexFieldNames is set when the case gives field names, otherwise IndexName. The last case's
    // empty IndexName with no field names returns to ID order.
    for (auto& C : Cases) {
        if (!C.IndexFieldNames.empty())
            Fx.DS->SetIndexFieldNames(C.IndexFieldNames);
        else
            Fx.DS->SetIndexName(C.IndexName);
        EXPECT_EQ(Fx.Ids(), C.Ids) << StringToUtf8(C.IndexName + C.IndexFieldNames);
    }
    // A posted record takes its place in the order and stays current.
    Fx.DS->SetIndexName(u"ByPriceDesc");
    // Under ByPriceDesc, a price of 2.5 falls between 3 and 2: 5, 4.5, 3, 2.5, 2, 1.25. It is
    // fourth, so RecNo is 4 and is not the end an append would give.
    Fx.DS->Append();
    Fx.DS->FieldByName(u"ID")->SetAsInteger(9);
    Fx.DS->FieldByName(u"PRICE")->SetAsFloat(2.5);
    Fx.DS->Post();
    EXPECT_EQ(Fx.DS->RecNo(), 4);
    EXPECT_EQ(Fx.Ids(), (std::vector<int>{5, 1, 3, 9, 4, 2}));
}

TEST_P(DataSetConformance, BlobsAndMemosThroughStreams) {
    TFixture Fx(GetParam());
    Fx.DS->Edit();
    {
        // The stream lives only within the braces, so it is gone before NOTES is set and before
        // Post.
        auto S = Fx.DS->CreateBlobStream(Fx.DS->FieldByName(u"DATA"), bmWrite);
        // The bytes include 0 and 255, so any handling of the data as text would show in the
        // result.
        const Byte Bytes[] = {0, 1, 2, 255, 0, 7};
        S->WriteBuffer(Bytes, sizeof Bytes);
    }
    Fx.DS->FieldByName(u"NOTES")->SetAsString(u"ünïcode\nlines");
    Fx.DS->Post();
    Fx.DS->Close();
    // Reopening shows what the store kept for both fields.
    Fx.DS->Open();
    auto* Blob = static_cast<TBlobField*>(Fx.DS->FieldByName(u"DATA"));
    EXPECT_EQ(Blob->AsBytes(), (TBytes{0, 1, 2, 255, 0, 7}));
    EXPECT_EQ(Fx.DS->FieldByName(u"NOTES")->AsString(), u"ünïcode\nlines");
    // A memo's display text is "(MEMO)", while AsString gives its content.
    EXPECT_EQ(Fx.DS->FieldByName(u"NOTES")->DisplayText(), u"(MEMO)");
    auto R = Fx.DS->CreateBlobStream(Blob, bmRead);
    EXPECT_EQ(R->Size(), 6);
    EXPECT_THROW(Fx.DS->CreateBlobStream(Blob, bmWrite), EDatabaseError); // not editing
    // NAME is not a blob field, so even a read stream is refused.
    EXPECT_THROW(Fx.DS->CreateBlobStream(Fx.DS->FieldByName(u"NAME"), bmRead), EDatabaseError);
}

TEST_P(DataSetConformance, RefreshAndResyncShowTheStore) {
    TFixture Fx(GetParam());
    // Record 3 stays current through both Refresh and Resync, and no record is lost or added.
    Fx.DS->SetRecNo(3);
    Fx.DS->Refresh();
    EXPECT_EQ(Fx.CurrentId(), 3);
    Fx.DS->Resync();
    EXPECT_EQ(Fx.CurrentId(), 3);
    EXPECT_EQ(Fx.DS->RecordCount(), 5);
}

TEST_P(DataSetConformance, TextFieldsLendTheirShownValueWithoutACopy) {
    // Row 2 has an empty name, and row 3's name is cleared to null below.
    TFixture Fx(GetParam(), {{1, u"délta", 4.5}, {2, u"", 1.25}, {3, u"charlie", 3}});
    TField* Name = Fx.DS->FieldByName(u"NAME");
    StringView View;
    // The view is the value the record holds, not a copy of it, and reads as DisplayText does.
    ASSERT_TRUE(Name->DisplayTextView(View));
    EXPECT_EQ(View, u"délta");
    ASSERT_NE(Name->ValueRef().HeldString(), nullptr);
    // The view has the address of the held string, which shows that it is lent and not copied.
    EXPECT_EQ(View.data(), Name->ValueRef().HeldString()->data());
    Fx.DS->Next();
    ASSERT_TRUE(Name->DisplayTextView(View));
    EXPECT_EQ(View, u"");
    EXPECT_EQ(Name->DisplayText(), u"");
    // A NULL value: an empty view.
    Fx.DS->Next();
    Fx.DS->Edit();
    Name->Clear();
    ASSERT_TRUE(Name->DisplayTextView(View));
    EXPECT_EQ(View, u"");
    EXPECT_TRUE(Name->ValueRef().IsNull());
    Name->SetAsString(u"edited");
    ASSERT_TRUE(Name->DisplayTextView(View));
    EXPECT_EQ(View, u"edited"); // the edit buffer's value while editing
    Fx.DS->Post();
    // After Post the view reads the posted text.
    ASSERT_TRUE(Name->DisplayTextView(View));
    EXPECT_EQ(View, u"edited");
    // Text that is made from the value is not lent: numbers, memos, and a field with OnGetText.
    EXPECT_FALSE(Fx.DS->FieldByName(u"PRICE")->DisplayTextView(View));
    EXPECT_FALSE(Fx.DS->FieldByName(u"NOTES")->DisplayTextView(View));
    EXPECT_FALSE(Fx.DS->FieldByName(u"ID")->DisplayTextView(View));
    // The current record is ID 3, whose price is 3.
    EXPECT_DOUBLE_EQ(Fx.DS->FieldByName(u"PRICE")->ValueRef().AsFloat(), 3);
    Name->OnGetText = [](TField*, String& Text, bool) { Text = u"<" + Text + u">"; };
    // With OnGetText set, the event makes the shown text, so no view is lent even for a text
    // field.
    EXPECT_FALSE(Name->DisplayTextView(View));
    EXPECT_EQ(Name->DisplayText(), u"<edited>");
}

TEST_P(DataSetConformance, ScansReadEachRecordsOwnTexts) {
    // Long, empty, short and null texts in turn: no record shows what the one before held.
    TFixture Fx(GetParam(), {{1, u"a longer name, 20 ch", 1}, {2, u"", 2}, {3, u"x", 3}, {4, u"y", 4}});
    // The last name becomes null, so the names run long, empty, short, null.
    Fx.DS->Last();
    Fx.DS->Edit();
    Fx.DS->FieldByName(u"NAME")->Clear();
    Fx.DS->Post();
    TField* Name = Fx.DS->FieldByName(u"NAME");
    auto Shown = [&] { return Name->IsNull() ? String(u"(null)") : Name->AsString(); };
    std::vector<String> Forward, Backward;
    for (Fx.DS->First(); !Fx.DS->Eof(); Fx.DS->Next())
        Forward.push_back(Shown());
    for (Fx.DS->Last(); !Fx.DS->Bof(); Fx.DS->Prior())
        Backward.insert(Backward.begin(), Shown());
    // The second entry is taken from Forward itself, since a store may give the empty name back as
    // empty text or as null; the next check allows either.
    const std::vector<String> Expected = {u"a longer name, 20 ch", Forward[1], u"x", u"(null)"};
    EXPECT_EQ(Forward, Expected);
    EXPECT_TRUE(Forward[1].empty() || Forward[1] == u"(null)") << StringToUtf8(Forward[1]);
    EXPECT_EQ(Backward, Expected);
}

// Posts in every kind of view: the records shown after appends, inserts and edits are those the
// store gives when read anew, the posted record is current, and bookmarks taken between the posts
// still find their records.
TEST_P(DataSetConformance, PostsKeepTheViewAsTheStoreGivesIt) {
    struct {
        const char16_t* IndexFieldNames;
        const char16_t* Filter;
    } Views[] = {{u"", u""}, {u"NAME", u""}, {u"", u"PRICE > 2"}, {u"PRICE", u"NAME <> 'a*'"}};
    for (auto& V : Views) {
        SCOPED_TRACE(StringToUtf8(String(V.IndexFieldNames) + u" | " + V.Filter));
        TFixture Fx(GetParam());
        Fx.DS->SetIndexFieldNames(V.IndexFieldNames);
        Fx.DS->SetFilter(V.Filter);
        // Filtered is set only when the filter text is not empty, tested by its first character.
        Fx.DS->SetFiltered(*V.Filter != 0);
        std::vector<std::pair<TBookmark, int>> Marks;
        auto Post = [&](bool Append, int Id, const String& Name, double Price) {
            if (Append)
                Fx.DS->Append();
            else
                Fx.DS->Insert();
            Fx.DS->FieldByName(u"ID")->SetAsInteger(Id);
            Fx.DS->FieldByName(u"NAME")->SetAsString(Name);
            Fx.DS->FieldByName(u"PRICE")->SetAsFloat(Price);
            Fx.DS->Post();
            EXPECT_EQ(Fx.CurrentId(), Id); // every posted record passes the filters
            Marks.emplace_back(Fx.DS->GetBookmark(), Id);
        };
        // Appends n9, n8, n7, n6 priced 2.5 to 5.5. Each is above 2 and none starts with a, so all
        // pass the filters, and under NAME order each new record sorts before the earlier ones.
        for (int I = 0; I < 4; ++I)
            Post(true, 10 + I, u"n" + IntToStr(9 - I), 2.5 + I);
        Fx.DS->SetRecNo(2);
        // Inserted at record 2 of the view; after Post the record sits wherever the view's order
        // and filter put it.
        Post(false, 20, u"golf", 7);
        Fx.DS->SetRecNo(1);
        Post(false, 21, u"zulu", 3);
        Fx.DS->First();
        Fx.DS->Edit();
        Fx.DS->FieldByName(u"PRICE")->SetAsFloat(9);
        Fx.DS->Post();
        // Refresh rereads the store, so the view built up by posts must equal the view read anew.
        const std::vector<int> Shown = Fx.Ids();
        Fx.DS->Refresh();
        EXPECT_EQ(Fx.Ids(), Shown);
        // Each bookmark was taken right after its Post, before later posts reordered the view, and
        // must still find its record.
        for (auto& [Mark, Id] : Marks) {
            ASSERT_TRUE(Fx.DS->BookmarkValid(Mark));
            Fx.DS->GotoBookmark(Mark);
            EXPECT_EQ(Fx.CurrentId(), Id);
        }
        EXPECT_EQ(Fx.DS->RecordCount(), int(Shown.size()));
        // The unique key follows appends, edits and deletes: a key in use is refused, a key
        // given up is free again.
        auto SetId = [&](bool Append, int Id) {
            // Every record made here has price 4 and a name starting with "key", so it passes each
            // view's filter.
            if (Append)
                Fx.DS->Append();
            else
                Fx.DS->Edit();
            Fx.DS->FieldByName(u"ID")->SetAsInteger(Id);
            Fx.DS->FieldByName(u"NAME")->SetAsString(u"key" + IntToStr(Id));
            Fx.DS->FieldByName(u"PRICE")->SetAsFloat(4);
            Fx.DS->Post();
        };
        // ID 20 is in use by the record posted as golf.
        ExpectRefused(
            Fx, [&] { SetId(true, 20); }, u"Key violation");
        ASSERT_TRUE(Fx.DS->Locate(u"ID", 21, 0));
        ExpectRefused(
            Fx, [&] { SetId(false, 10); }, u"Key violation");
        // Changing 21 to 30 frees 21 for the append that follows and puts 30 in use.
        SetId(false, 30); // 21 becomes 30
        SetId(true, 21);
        ExpectRefused(
            Fx, [&] { SetId(true, 30); }, u"Key violation");
        ASSERT_TRUE(Fx.DS->Locate(u"ID", 20, 0));
        // Deleting 20 frees its key, so the append of 20 succeeds.
        Fx.DS->Delete();
        SetId(true, 20);
        EXPECT_EQ(Fx.CurrentId(), 20);
    }
}

// Random moves, edits, appends and deletions (with the program going idle now and then, which
// ends a store's reads) against a plain list of the rows: after each step the current record, its
// number and the ends, the count, and every record of a buffered window of five, as a grid's
// link reads them.
TEST_P(DataSetConformance, RandomMovesAndEditsAgreeWithAPlainListInABufferedWindow) {
    // Six seeds give six repeatable runs of 300 steps over 40 rows. Model holds the rows in the
    // order the dataset should show them, and Current is a 0-based index into it.
    for (unsigned Seed = 1; Seed <= 6; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
        std::vector<TConformanceRow> Model;
        for (int I = 1; I <= 40; ++I)
            Model.push_back({I, u"n" + IntToStr(Pick(1000)), double(Pick(50))});
        TFixture Fx(GetParam(), Model);
        TDataSource* Source = new TDataSource(Fx.Owner.get());
        Source->SetDataSet(Fx.DS);
        // A link buffering five records, reading through a data source on the dataset as a grid
        // would.
        TDataLink Link;
        Link.SetBufferCount(5);
        Link.SetDataSource(Source);
        TField* Id = Fx.DS->FieldByName(u"ID");
        TField* Name = Fx.DS->FieldByName(u"NAME");
        TField* Price = Fx.DS->FieldByName(u"PRICE");
        auto Row = [&] {
            return StringToUtf8(IntToStr(Id->AsInteger()) + u" " + Name->AsString() + u" " +
                                FloatToStr(Price->AsFloat()));
        };
        auto RowOf = [](const TConformanceRow& R) {
            return StringToUtf8(IntToStr(R.Id) + u" " + R.Name + u" " + FloatToStr(R.Price));
        };
        // NextId starts at 100, above the 40 starting IDs, so appended keys never collide.
        // Appended is the step of the latest append, or -1 for none.
        int Current = 0, NextId = 100, Appended = -1;
        std::map<int, int> Deleted; // the step at which each deleted record went
        std::vector<std::pair<TBookmark, int>> Marks;
        for (int Step = 0; Step < 300; ++Step) {
            const std::string At = "seed " + std::to_string(Seed) + ", step " + std::to_string(Step);
            const int Count = int(Model.size());
            std::string What;
            // Twelve choices: 0 First, 1 Last, 2 and 3 MoveBy, 4 SetRecNo, 5 bookmarks, 6 and 7
            // edits, 8 append, 9 delete, 10 idle, 11 Locate.
            switch (Pick(12)) {
            case 0:
                What = "first";
                Fx.DS->First();
                Current = 0;
                break;
            case 1:
                What = "last";
                Fx.DS->Last();
                Current = std::max(Count - 1, 0);
                break;
            case 2:
            case 3: {
                // Two times in three a short move from -3 to 3, otherwise a long one from -30 to
                // 29.
                const int By = Pick(3) ? Pick(7) - 3 : Pick(60) - 30;
                What = "move by " + std::to_string(By);
                // The landing place is clamped to the ends. With 40 rows, a move by 5 from index
                // 38 lands on 39, so MoveBy must report 1; on an empty dataset it must report 0.
                const int To = std::clamp(Current + By, 0, std::max(Count - 1, 0));
                ASSERT_EQ(Fx.DS->MoveBy(By), Count ? To - Current : 0) << At << ": " << What;
                Current = To;
                break;
            }
            case 4:
                if (Count == 0) break;
                Current = Pick(Count);
                What = "record number " + std::to_string(Current + 1);
                Fx.DS->SetRecNo(Current + 1);
                break;
            case 5:
                if (Count == 0) break;
                What = "bookmark";
                // Takes a new bookmark half the time, or when none exists, and otherwise checks an
                // old one.
                if (Pick(2) || Marks.empty()) {
                    Marks.emplace_back(Fx.DS->GetBookmark(), Model[size_t(Current)].Id);
                } else {
                    const auto& [Mark, MarkedId] = Marks[size_t(Pick(int(Marks.size())))];
                    const auto Found =
                        std::find_if(Model.begin(), Model.end(),
                                     [&](const TConformanceRow& R) { return R.Id == MarkedId; });
                    // A store that names rows by a number may give a deleted record's number
                    // to a record appended later (SQLite's rowid): its bookmark then names that one.
                    if (Found == Model.end() && Appended > Deleted.at(MarkedId)) break;
                    // A bookmark must be valid exactly when its record is still in Model.
                    ASSERT_EQ(Fx.DS->BookmarkValid(Mark), Found != Model.end()) << At;
                    if (Found == Model.end()) break;
                    Fx.DS->GotoBookmark(Mark);
                    Current = int(Found - Model.begin());
                }
                break;
            case 6:
            case 7:
                if (Count == 0) break;
                What = "edit";
                Fx.DS->Edit();
                if (Pick(2)) {
                    // Half the edits change the name; every edit changes the price.
                    Model[size_t(Current)].Name = u"e" + IntToStr(Pick(1000));
                    Name->SetAsString(Model[size_t(Current)].Name);
                }
                Model[size_t(Current)].Price = double(Pick(50));
                Price->SetAsFloat(Model[size_t(Current)].Price);
                Fx.DS->Post();
                break;
            case 8:
                What = "append";
                Fx.DS->Append();
                Model.push_back({NextId++, u"a" + IntToStr(Pick(1000)), double(Pick(50))});
                Id->SetAsInteger(Model.back().Id);
                Name->SetAsString(Model.back().Name);
                Price->SetAsFloat(Model.back().Price);
                Fx.DS->Post();
                // No index is set, so an appended record is expected last, at the end of Model.
                Current = int(Model.size()) - 1;
                Appended = Step;
                break;
            case 9:
                if (Count == 0) break;
                What = "delete";
                Fx.DS->Delete();
                Deleted[Model[size_t(Current)].Id] = Step;
                Model.erase(Model.begin() + Current);
                // The next record takes the deleted one's index, or the index steps back when the
                // last was deleted. With three rows, deleting index 2 leaves Current at 1.
                Current = std::min(Current, std::max(int(Model.size()) - 1, 0));
                break;
            case 10:
                What = "idle";
                RunIdleHandlers();
                break;
            default:
                if (Count == 0) break;
                What = "locate";
                Current = Pick(Count);
                // Each ID in Model is unique and present, so Locate by ID must succeed.
                ASSERT_TRUE(Fx.DS->Locate(u"ID", Model[size_t(Current)].Id, {})) << At;
                break;
            }
            ASSERT_EQ(Fx.DS->RecordCount(), int(Model.size())) << At << ": " << What;
            ASSERT_EQ(Fx.DS->IsEmpty(), Model.empty()) << At << ": " << What;
            // Once the last record is deleted nothing is current, so only the count and emptiness
            // are checked.
            if (Model.empty()) continue;
            ASSERT_EQ(Row(), RowOf(Model[size_t(Current)])) << At << ": " << What;
            ASSERT_EQ(Fx.DS->RecNo(), Current + 1) << At << ": " << What;
            // The window holds the current record and its neighbours in order.
            const int Active = Link.ActiveRecord();
            // The window fills to five rows, or to the record count when there are fewer records.
            ASSERT_EQ(Link.RecordCount(), std::min(5, int(Model.size()))) << At << ": " << What;
            for (int I = 0; I < Link.RecordCount(); ++I) {
                TActiveRecordScope Scope(Link, I);
                const int Shown = Current - Active + I;
                ASSERT_TRUE(Shown >= 0 && Shown < int(Model.size())) << At << ": " << What;
                ASSERT_EQ(Row(), RowOf(Model[size_t(Shown)])) << At << ": " << What << ", window row " << I;
            }
            // Once the scopes have ended, the fields must show the current record again.
            ASSERT_EQ(Row(), RowOf(Model[size_t(Current)])) << At << ": " << What;
        }
    }
}
