/*
 * Drives a memory dataset of ten integer records through a data source and checks what the links
 * attached to it are told. A recording link logs each notification as a word, so whole sequences
 * of scrolling, editing, posting and closing can be compared at once. Other cases check how
 * DisableControls nests, how a link's buffered window moves and centres, how a scope borrows and
 * restores the active row, and how a field link edits and hands its change over. Two cases check
 * parameter lists, and the last checks the characters integer, float and string fields accept.
 */
#include "platform/data/DB.h"
#include "platform/data/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Logs notifications in arrival order. The active and editing entries read the link's state during
// the call, so each word shows the state after the change.
class TRecordingLink : public TDataLink {
public:
    std::vector<std::string> Events;

protected:
    void ActiveChanged() override { Events.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { Events.push_back("changed"); }
    void DataSetScrolled(int) override { Events.push_back("scrolled"); }
    void EditingChanged() override { Events.push_back(Editing() ? "editing" : "browsing"); }
    void RecordChanged(TField*) override { Events.push_back("record"); }
    void UpdateData() override { Events.push_back("update"); }
};

// Fills ten records with N = 1..10 and leaves the dataset on the first. Only then does it attach
// the source, so a link set afterwards starts on record 1 and has missed none of the filling.
// Owner is declared first because member initialisers run in declaration order and both pointers
// are created with it.
struct TLinkFixture {
    TComponent Owner{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Owner);
    TDataSource* Source = new TDataSource(&Owner);
    TLinkFixture() {
        DS->FieldDefs().Add(u"N", ftInteger);
        DS->Open();
        for (int I = 1; I <= 10; ++I) {
            DS->Append();
            DS->FieldByName(u"N")->SetAsInteger(I);
            DS->Post();
        }
        DS->First();
        Source->SetDataSet(DS);
    }
};

} // namespace

// Next gives a scroll and Edit switches to editing. Two record changes arrive before Post asks for
// update data, goes back to browsing and reports a change. Close then turns the link inactive.
TEST(DataLink, ToldOfStateScrollAndEdits) {
    TLinkFixture Fx;
    TRecordingLink Link;
    Link.SetDataSource(Fx.Source);
    EXPECT_EQ(Link.Events, (std::vector<std::string>{"active"}));
    Link.Events.clear();
    Fx.DS->Next();
    Fx.DS->Edit();
    Fx.DS->FieldByName(u"N")->SetAsInteger(20);
    Fx.DS->Post();
    Fx.DS->Close();
    EXPECT_EQ(Link.Events, (std::vector<std::string>{"scrolled", "editing", "record", "record", "update",
                                                     "browsing", "changed", "inactive"}));
}

// DisableControls nests, so two calls need two EnableControls. The Next and Last made meanwhile
// are told as a single change once the count drops to zero. A third EnableControls with nothing
// disabled leaves the dataset enabled.
TEST(DataLink, DisabledControlsHearOnceWhenEnabledAgain) {
    TLinkFixture Fx;
    TRecordingLink Link;
    Link.SetDataSource(Fx.Source);
    Link.Events.clear();
    Fx.DS->DisableControls();
    Fx.DS->DisableControls();
    Fx.DS->Next();
    Fx.DS->Last();
    Fx.DS->EnableControls();
    EXPECT_TRUE(Link.Events.empty());
    EXPECT_TRUE(Fx.DS->ControlsDisabled());
    Fx.DS->EnableControls();
    EXPECT_EQ(Link.Events, (std::vector<std::string>{"changed"}));
    Fx.DS->EnableControls(); // unbalanced: nothing happens
    EXPECT_FALSE(Fx.DS->ControlsDisabled());
}

TEST(DataLink, ActiveRecordReadsOtherBufferedRecordsAndIsRestored) {
    TLinkFixture Fx;
    TRecordingLink Link;
    // Set before the source is attached, and the dataset then reports four buffers.
    Link.SetBufferCount(4);
    Link.SetDataSource(Fx.Source);
    EXPECT_EQ(Fx.DS->BufferCount(), 4);
    Fx.DS->SetRecNo(6);
    EXPECT_EQ(Link.RecordCount(), 4);
    int Active = Link.ActiveRecord();
    EXPECT_EQ(Active, 3); // scrolled down: the current record is the last buffered one
    TField* N = Fx.DS->FieldByName(u"N");
    std::vector<int> Seen;
    const TBookmark Current = Fx.DS->GetBookmark();
    EXPECT_EQ(Fx.DS->ActiveBookmark(), Current);
    TBookmark Second;
    try {
        for (int I = 0; I < Link.RecordCount(); ++I) {
            TActiveRecordScope Scope(Link, I);
            Seen.push_back(N->AsInteger());
            // The active row's own bookmark leads back to the record it shows.
            const TBookmark B = Fx.DS->ActiveBookmark();
            EXPECT_FALSE(B.IsEmpty());
            EXPECT_EQ(Fx.DS->CompareBookmarks(B, Current), -1);
            if (I == 1) Second = B;
            if (I == 2) throw EDatabaseError(u"stop");
        }
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(Seen, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Link.ActiveRecord(), Active);
    EXPECT_EQ(N->AsInteger(), 6);
    Fx.DS->GotoBookmark(Second);
    EXPECT_EQ(N->AsInteger(), 4);
    Fx.DS->First();
    EXPECT_EQ(Link.ActiveRecord(), 0);
}

// The window starts as records 1..4. Record 2 lies inside it (0). Record 5 needs window 2..5 (1),
// and record 10 needs 7..10 (5). Record 8 lies inside 7..10 (0). Record 1 needs 1..4, six rows up
// from 7 (-6).
TEST(DataLink, ScrollTellsHowFarTheBufferedWindowMoved) {
    TLinkFixture Fx;
    struct TDistanceLink : TDataLink {
        std::vector<int> Distances;
        void DataSetScrolled(int Distance) override { Distances.push_back(Distance); }
    } Link;
    Link.SetBufferCount(4);
    Link.SetDataSource(Fx.Source);
    Fx.DS->Next();     // 2: within the window
    Fx.DS->MoveBy(3);  // 5: the window moves down by one
    Fx.DS->MoveBy(5);  // 10: by five more
    Fx.DS->MoveBy(-2); // 8: within
    Fx.DS->MoveBy(-7); // 1: up by six
    EXPECT_EQ(Link.Distances, (std::vector<int>{0, 1, 5, 0, -6}));
}

// Resync(true) centres the record in five buffers. Record 6 shows in window 4..8 at row 2. Record
// 9 has only one record after it, so window 6..10 puts it at row 3, and record 10 sits at row 4.
// Records 1 and 2 have fewer than two records before them, so they stay at rows 0 and 1.
TEST(DataLink, ACentredResyncPutsTheRecordInTheMiddleOfTheWindow) {
    TLinkFixture Fx;
    TRecordingLink Link;
    Link.SetBufferCount(5);
    Link.SetDataSource(Fx.Source);
    // Record, then where it stands in the five buffered records once centred: two before it
    // where there are records enough, fewer near the ends.
    const std::pair<int, int> Cases[] = {{6, 2}, {9, 3}, {10, 4}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& [Record, Row] : Cases) {
        Fx.DS->First();
        Fx.DS->MoveBy(Record - 1);
        Fx.DS->Resync(true);
        EXPECT_EQ(Fx.DS->FieldByName(u"N")->AsInteger(), Record);
        EXPECT_EQ(Link.ActiveRecord(), Row) << Record;
    }
    // A plain resync keeps the window.
    Fx.DS->First();
    // After First and five steps down, record 6 sits at the bottom of window 2..6, row 4, and a
    // plain Resync leaves it there.
    Fx.DS->MoveBy(5);
    ASSERT_EQ(Link.ActiveRecord(), 4);
    Fx.DS->Resync();
    EXPECT_EQ(Link.ActiveRecord(), 4);
}

// The field link finds N once it has both a name and a source. It loses the field on Close and
// finds none after an unknown name is given. SetReadOnly on the link turns CanModify off although
// the field itself is still modifiable.
TEST(DataLink, FieldLinkFollowsItsField) {
    TLinkFixture Fx;
    TFieldDataLink Link;
    int Changes = 0;
    Link.OnDataChange = [&] { ++Changes; };
    Link.SetFieldName(u"N");
    Link.SetDataSource(Fx.Source);
    ASSERT_NE(Link.Field(), nullptr);
    EXPECT_TRUE(Link.CanModify());
    int Before = Changes;
    Fx.DS->Next();
    EXPECT_GT(Changes, Before);
    EXPECT_TRUE(Link.Edit());
    EXPECT_EQ(Fx.DS->State(), dsEdit);
    Fx.DS->Cancel();
    Link.SetReadOnly(true);
    EXPECT_FALSE(Link.CanModify());
    Fx.DS->Close();
    EXPECT_EQ(Link.Field(), nullptr);
    Link.SetFieldName(u"Missing");
    Fx.DS->Open();
    EXPECT_EQ(Link.Field(), nullptr);
}

// A field link edits only a field that can be modified: a read-only field neither puts the record
// in edit nor counts as editing while another control edits the record; another field named while
// the record edits is told at once.
TEST(DataLink, FieldLinkEditsOnlyAFieldThatCanBeModified) {
    TLinkFixture Fx;
    // Closed around adding M, so the reopened dataset has fields for both N and M.
    Fx.DS->Close();
    Fx.DS->FieldDefs().Add(u"M", ftInteger);
    Fx.DS->Open();
    Fx.DS->FieldByName(u"N")->SetReadOnly(true);
    TFieldDataLink Link;
    std::vector<bool> Told;
    Link.OnEditingChange = [&] { Told.push_back(Link.Editing()); };
    Link.SetFieldName(u"N");
    Link.SetDataSource(Fx.Source);
    EXPECT_FALSE(Link.CanModify());
    EXPECT_FALSE(Link.Edit());
    EXPECT_EQ(Fx.DS->State(), dsBrowse);
    Fx.DS->Edit();
    EXPECT_FALSE(Link.Editing());
    EXPECT_TRUE(Told.empty());
    // Naming the modifiable M while the dataset is already in edit makes the link editing at once
    // and fires OnEditingChange. Cancel then fires it again with false.
    Link.SetFieldName(u"M");
    EXPECT_TRUE(Link.Editing());
    EXPECT_EQ(Told, std::vector<bool>{true});
    Fx.DS->Cancel();
    EXPECT_EQ(Told, (std::vector<bool>{true, false}));
}

// Names match regardless of case, so Id is found as ID. FindParam returns null for an unknown name
// where ParamByName throws, and indexing past the two params throws EListError.
TEST(Params, ByNameAndErrors) {
    TParams P;
    P.CreateParam(ftInteger, u"Id", ptInput).SetAsInteger(5);
    P.CreateParam(ftString, u"Name", ptInput).SetAsString(u"x");
    EXPECT_EQ(P.ParamByName(u"ID").AsInteger(), 5);
    EXPECT_EQ(P.FindParam(u"none"), nullptr);
    EXPECT_THROW(P.ParamByName(u"none"), EDatabaseError);
    P[1].Clear();
    EXPECT_TRUE(P[1].IsNull());
    EXPECT_THROW(P[2], EListError);
}

// Assign replaces To's list, so Old is gone. The copy holds its own value: changing From
// afterwards leaves To at 5.
TEST(Params, AssignCopiesNamesTypesAndValues) {
    TParams From, To;
    From.CreateParam(ftInteger, u"Id", ptInput).SetAsInteger(5);
    To.CreateParam(ftString, u"Old", ptInput);
    To.Assign(&From);
    ASSERT_EQ(To.Count(), 1);
    EXPECT_EQ(To[0].Name, u"Id");
    EXPECT_EQ(To[0].DataType, ftInteger);
    From[0].SetAsInteger(6);
    EXPECT_EQ(To[0].AsInteger(), 5); // a copy, not shared
}

// OnUpdateData runs on Post only after Modified was called. A throw from it makes Post fail but
// keeps the modified flag. The next Post therefore calls it a second time and writes 42. Reset
// drops the flag and shows the field again through OnDataChange, so the last Post makes no update
// call.
TEST(DataLink, FieldLinkHandsOverOnlyAReportedChange) {
    TLinkFixture Fx;
    TFieldDataLink Link;
    int Updates = 0, Changes = 0;
    bool Refuse = false;
    Link.OnDataChange = [&] { ++Changes; };
    Link.OnUpdateData = [&] {
        ++Updates;
        if (Refuse) throw Exception(u"refused");
        Link.Field()->SetAsInteger(42);
    };
    Link.SetFieldName(u"N");
    Link.SetDataSource(Fx.Source);
    ASSERT_TRUE(Link.Edit());
    Fx.DS->Post();
    EXPECT_EQ(Updates, 0) << "nothing was reported as modified";

    ASSERT_TRUE(Link.Edit());
    Link.Modified();
    Refuse = true;
    EXPECT_THROW(Fx.DS->Post(), Exception);
    EXPECT_TRUE(Link.IsModified()) << "a refused change stays for the next attempt";
    Refuse = false;
    Fx.DS->Post();
    EXPECT_EQ(Updates, 2);
    EXPECT_FALSE(Link.IsModified());
    EXPECT_EQ(Fx.DS->FieldByName(u"N")->AsInteger(), 42);

    ASSERT_TRUE(Link.Edit());
    Link.Modified();
    const int Before = Changes;
    Link.Reset();
    EXPECT_FALSE(Link.IsModified());
    EXPECT_EQ(Changes, Before + 1) << "the field's value is shown again";
    Fx.DS->Post();
    EXPECT_EQ(Updates, 2);
}

// Integer fields take digits and signs only, and float fields add the point and exponent letters.
// A string field takes a letter that both numeric kinds refuse.
TEST(Field, ValidCharsFollowTheKind) {
    TLinkFixture Fx;
    TField* N = Fx.DS->FieldByName(u"N");
    for (Char C : String(u"0123456789+-"))
        EXPECT_TRUE(N->IsValidChar(C));
    for (Char C : String(u".eEa "))
        EXPECT_FALSE(N->IsValidChar(C));
    TMemDataSet Other(nullptr);
    Other.FieldDefs().Add(u"F", ftFloat);
    Other.FieldDefs().Add(u"S", ftString, 10);
    Other.Open();
    for (Char C : String(u"09+-.eE"))
        EXPECT_TRUE(Other.FieldByName(u"F")->IsValidChar(C));
    EXPECT_FALSE(Other.FieldByName(u"F")->IsValidChar(u'x'));
    EXPECT_TRUE(Other.FieldByName(u"S")->IsValidChar(u'x'));
}
