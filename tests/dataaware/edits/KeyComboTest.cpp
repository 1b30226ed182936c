// The index chooser over people in memory or in an SQLite file: its entries from the dataset's
// indexes or fields, its selection following the dataset's order, and the order it switches to.
#include "dataaware/edits/daKeyCombo.h"
#include "EditTestSupport.h"

#include "platform/base/Idle.h"
#include "platform/base/Streams.h"
#include "support/PublishedTestSupport.h"
#include "support/QuestionTestSupport.h"

namespace {

// LAST mixes case on purpose: a case-sensitive order gives Baker, Miller, Young, adams, while a
// case-insensitive one or AMOUNT descending (50, 40, 20, 10) puts adams first.
const std::vector<TPersonRow> People = {
    {u"Miller", u"Ann", 20}, {u"adams", u"Bob", 50}, {u"Baker", u"Cy", 10}, {u"Young", u"Di", 40}};

// A stand-in for a grid: the chooser reads only its published "Selected" list.
class TSelectedHolder : public TComponent {
    DECLARE_CLASS(TSelectedHolder, TComponent)
public:
    using TComponent::TComponent;
    TStringList List;
    TStrings* Selected() { return &List; }

private:
    // The chooser finds the grid's columns through the published name "Selected", so the property
    // name must stay as it is.
    static void Published(TPublisher<TSelectedHolder>& P) {
        P.Property(u"Selected", &TSelectedHolder::Selected);
    }
};

// Builds the form, dataset, three indexes, source and chooser, and binds the chooser only after
// Form.Show(), so its window already exists; the case without a window has its own test below.
struct TKeyForm {
    TForm Form{nullptr};
    TDataSet* DS;
    TDataSource* Source;
    TdaKeyCombo* Key;
    explicit TKeyForm(TDataSetKind Kind) {
        Form.SetBounds(0, 0, 300, 100);
        DS = MakePeopleDataSet(&Form, Kind, People);
        DS->FieldByName(u"LAST")->SetDisplayLabel(u"LastName");
        // The tilde shows as a space in the list: the expected entry is "First Name".
        DS->FieldByName(u"FIRST")->SetDisplayLabel(u"First~Name");
        DS->FieldByName(u"AMOUNT")->SetDisplayLabel(u"Total");
        DS->IndexDefs().Add(u"byLast", u"LAST", 0);
        // A descending index is listed as its field's label plus " - Desc", here "Total - Desc".
        DS->IndexDefs().Add(u"byAmount", u"AMOUNT", ixDescending);
        // A compound index is listed by its first field only, so "FIRST;LAST" appears as "First
        // Name".
        DS->IndexDefs().Add(u"byFirst", u"FIRST;LAST", 0);
        Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        Key = new TdaKeyCombo(&Form);
        Key->SetParent(&Form);
        Key->SetBounds(8, 8, 150, 22);
        Form.Show();
        Key->SetDataSource(Source);
        // Lets the chooser handle its pending messages so its list is filled before any test reads
        // it.
        ProcessMessages();
    }
    std::vector<String> Entries() {
        std::vector<String> R;
        for (int I = 0; I < Key->Items()->Count(); ++I)
            R.push_back(Key->Items()->Strings(I));
        return R;
    }
    // The user opens the list and picks an entry.
    void Pick(int Index) {
        // Goes through the real drop-down path; CloseUp(true) accepts the pick, and OnCloseUp is
        // then called with true.
        Key->DropDown();
        Key->Listbox()->SetItemIndex(Index);
        Key->CloseUp(true);
    }
    // Moves the dataset's cursor to the first record as a side effect and reports that record's
    // LAST.
    String FirstLast() {
        DS->First();
        return DS->FieldByName(u"LAST")->AsString();
    }
};

class KeyComboBound : public testing::TestWithParam<TDataSetKind> {};

} // namespace

// Each TEST_P runs once on a memory dataset and once on an SQLite one, named by KindName.
INSTANTIATE_TEST_SUITE_P(DataSets, KeyComboBound, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(KeyComboBound, ListsTheIndexesByTheirFirstFieldAndSwitchesToThePickedOne) {
    TKeyForm F(GetParam());
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"LastName", u"Total - Desc", u"First Name"}));
    // The dataset starts with no IndexName, so no entry matches.
    EXPECT_EQ(F.Key->ItemIndex(), -1); // no order yet

    std::vector<bool> CloseUps;
    F.Key->OnCloseUp = [&](TdaKeyCombo*, bool Select) { CloseUps.push_back(Select); };
    F.Pick(1);
    EXPECT_EQ(F.DS->IndexName(), u"byAmount");
    // byAmount is descending, so the largest AMOUNT, 50 (adams), comes first.
    EXPECT_EQ(F.FirstLast(), u"adams");
    EXPECT_EQ(F.Key->Text(), u"Total - Desc");
    EXPECT_EQ(CloseUps, std::vector<bool>{true});
    F.Pick(0);
    EXPECT_EQ(F.DS->IndexName(), u"byLast");
    EXPECT_EQ(F.FirstLast(), u"Baker"); // an index that respects case puts capitals first

    // The selection follows an order set elsewhere.
    F.DS->SetIndexName(u"byFirst");
    EXPECT_EQ(F.Key->Text(), u"First Name");
    // Clearing IndexName and ordering by IndexFieldNames "LAST" still selects the LAST entry.
    F.DS->SetIndexName(u"");
    F.DS->SetIndexFieldNames(u"LAST");
    EXPECT_EQ(F.Key->Text(), u"LastName");
}

TEST_P(KeyComboBound, ACaseInsensitiveIndexWinsAmongIndexesOnOneField) {
    TKeyForm F(GetParam());
    F.DS->IndexDefs().Add(u"byLastNoCase", u"LAST", ixCaseInsensitive);
    // An index added after binding shows only once InitCombo refills the list.
    F.Key->InitCombo();
    // The second LAST index adds no entry: the three entries stay the same.
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"LastName", u"Total - Desc", u"First Name"}));
    F.Pick(0);
    EXPECT_EQ(F.DS->IndexName(), u"byLastNoCase");
    EXPECT_EQ(F.Key->Text(), u"LastName");
}

// Filling its list and choosing the entry that matches the dataset's order leave that order as it
// is, even where the entry stands for another index on the same field; the user's pick switches.
TEST_P(KeyComboBound, ItsOwnFillingAndChoiceLeaveTheIndexAndTheUsersPickSwitchesIt) {
    TKeyForm F(GetParam());
    F.DS->IndexDefs().Add(u"byLastNoCase", u"LAST", ixCaseInsensitive);
    F.DS->SetIndexName(u"byLast");
    F.Key->InitCombo();
    EXPECT_EQ(F.Key->Text(), u"LastName");
    EXPECT_EQ(F.DS->IndexName(), u"byLast");
    // With all indexes shown, entries are index names, so the same order now reads "byLast".
    F.Key->SetShowAllIndexes(true);
    EXPECT_EQ(F.Key->Text(), u"byLast");
    EXPECT_EQ(F.DS->IndexName(), u"byLast");
    F.Key->SetShowAllIndexes(false);
    EXPECT_EQ(F.DS->IndexName(), u"byLast");
    // Neither refill nor reselection switched away from case-sensitive byLast, so Baker is still
    // first.
    EXPECT_EQ(F.FirstLast(), u"Baker");
    F.Pick(0);
    EXPECT_EQ(F.DS->IndexName(), u"byLastNoCase");
    // The pick switched to the case-insensitive index, so lowercase "adams" now sorts first.
    EXPECT_EQ(F.FirstLast(), u"adams");
}

TEST_P(KeyComboBound, ShowAllIndexesListsIndexNamesWithThePrimaryKeyForTheUnnamed) {
    TKeyForm F(GetParam());
    F.DS->IndexDefs().Add(u"", u"ID", ixPrimary);
    F.Key->SetPrimaryKeyName(u"");
    // The test expects an empty primary key name to be replaced by "PrimaryKey".
    EXPECT_EQ(F.Key->PrimaryKeyName(), u"PrimaryKey");
    F.Key->SetShowAllIndexes(true);
    // Entries follow the order in which the indexes were added, with the unnamed one shown under
    // PrimaryKeyName.
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"byLast", u"byAmount", u"byFirst", u"PrimaryKey"}));
    EXPECT_EQ(F.Key->Text(), u"PrimaryKey"); // no index name: the unnamed one
    F.Pick(1);
    EXPECT_EQ(F.DS->IndexName(), u"byAmount");
    F.Pick(3);
    // Picking the unnamed index's entry leaves IndexName empty.
    EXPECT_EQ(F.DS->IndexName(), u"");
}

TEST_P(KeyComboBound, AllFieldsModeListsPlainVisibleFieldsAndSetsTheIndexFieldNames) {
    TKeyForm F(GetParam());
    F.DS->FieldByName(u"ID")->SetVisible(false);
    F.Key->SetShowAllFields(true);
    // Fields are listed in dataset order by label, without " - Desc", and the hidden ID is left
    // out.
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"LastName", u"First Name", u"Total"}));
    F.Pick(2);
    // A field pick sets IndexFieldNames rather than IndexName; ascending AMOUNT puts 10 (Baker)
    // first.
    EXPECT_EQ(F.DS->IndexFieldNames(), u"AMOUNT");
    EXPECT_EQ(F.FirstLast(), u"Baker");
    EXPECT_EQ(F.Key->Text(), u"Total");

    // With a grid, its selected columns decide what counts as visible.
    TSelectedHolder Grid(nullptr);
    // The first tab-separated part of each line is the field name.
    Grid.List.Add(u"ID\t5\tNo\tF");
    Grid.List.Add(u"LAST\t20\tLast\tF");
    F.Key->InitComboWithGrid(&Grid);
    // Only the grid's columns are listed, so the hidden ID appears again (without a label, by its
    // name) and First and Total drop out.
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"ID", u"LastName"}));
}

TEST(KeyCombo, AnOrderChangedBeforeTheWindowExistsIsShownWhenItComes) {
    TForm Form(nullptr);
    TDataSet* DS = MakePeopleDataSet(&Form, dkMemory, People);
    DS->FieldByName(u"AMOUNT")->SetDisplayLabel(u"Total");
    DS->IndexDefs().Add(u"byLast", u"LAST", 0);
    DS->IndexDefs().Add(u"byAmount", u"AMOUNT", ixDescending);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Key = new TdaKeyCombo(&Form);
    Key->SetParent(&Form);
    Key->SetDataSource(Source);
    // Makes sure the order really changes while the chooser has no window yet.
    ASSERT_FALSE(Key->HandleAllocated());
    DS->SetIndexName(u"byAmount");
    Form.Show();
    ProcessMessages();
    EXPECT_EQ(Key->Text(), u"Total - Desc");
}

TEST(KeyCombo, OffersAndSwitchesToAnIndexMadeInTheFileSinceTheOpen) {
    TKeyForm F(dkSQLite);
    const std::string File = StringToUtf8(static_cast<TSQLiteDataSet*>(F.DS)->DatabaseName());
    RunIdleHandlers(); // the reader lets go of the file between two user actions
    // Adds a descending index on ID to table p with the sqlite3 command-line tool; a non-zero
    // result stops the test.
    const std::string Command = "sqlite3 '" + File + "' \"CREATE INDEX byId ON p (ID DESC);\"";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    F.Key->InitCombo();
    // The new index is listed after the three defined ones, as "ID - Desc", because ID has no
    // display label.
    EXPECT_EQ(F.Entries(), (std::vector<String>{u"LastName", u"Total - Desc", u"First Name", u"ID - Desc"}));
    F.Pick(3);
    EXPECT_EQ(F.DS->IndexName(), u"byId");
    // The test expects ID descending to put Young, the last of People, first.
    EXPECT_EQ(F.FirstLast(), u"Young");
}

TEST(KeyCombo, AFormDefinitionGivesBackItsReadOnly) {
    // The chooser is named so that the read definition's "Key" finds the chooser already made on
    // the reading form.
    auto Make = [](TForm& Form) {
        auto* Key = new TdaKeyCombo(&Form);
        Key->SetName(u"Key");
        Key->SetParent(&Form);
        return Key;
    };
    // Each value is written from one form and read back into a fresh one.
    for (const char16_t* Value : {u"False", u"True"}) {
        SCOPED_TRACE(U8(Value));
        std::string Definition;
        {
            TForm Designer(nullptr);
            TdaKeyCombo* Key = Make(Designer);
            EXPECT_EQ(PublishedText(Key, u"ReadOnly"), u"False") << "a new chooser";
            SetPublishedText(Key, u"ReadOnly", Value);
            TBytesStream Out;
            TWriter(&Out).WriteComponent(&Designer);
            // Keeps only the Size() bytes that were written.
            Definition.assign(Out.Bytes().begin(), Out.Bytes().begin() + Out.Size());
        }
        TForm Form(nullptr);
        TdaKeyCombo* Key = Make(Form);
        TBytesStream In(TBytes(Definition.begin(), Definition.end()));
        TReader(&In).ReadComponent(&Form);
        // The test expects reading the definition to set ReadOnly on the already existing Key.
        EXPECT_EQ(PublishedText(Key, u"ReadOnly"), Value);
    }
}
