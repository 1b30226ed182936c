// Dataset search, index choice and field checks on both dataset kinds; parameter buffers; the
// cursor and the bound controls come back after a failing dataset call.
#include "dataaware/foundation/daDataSetUtils.h"

#include "DataSetFixture.h"
#include "platform/base/Idle.h"
#include "platform/gui/Forms.h"
#include "support/QuestionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Tables as the incremental search meets them: classes named as a table kind.
namespace mem {
// A memory dataset under the class name TTable, so the incremental search treats it as a table;
// MakeTable and most memory-kind tests build on it, and a plain TMemDataSet gets no such
// treatment.
class TTable : public TMemDataSet {
    DECLARE_CLASS(TTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
};
} // namespace mem
namespace lite {
// The SQLite counterpart of mem::TTable, used by MakeTable when the kind is dkSQLite.
class TTable : public TSQLiteDataSet {
    DECLARE_CLASS(TTable, TSQLiteDataSet)
public:
    using TSQLiteDataSet::TSQLiteDataSet;
};
} // namespace lite

// A library table that narrows its search by range, through a range call that fails.
class TdaTable : public mem::TTable {
    DECLARE_CLASS(TdaTable, mem::TTable)
public:
    using mem::TTable::TTable;
    // Sets Value to true only for NarrowSearch and leaves it unchanged for any other name, which
    // sends the search down the range road that the two methods below then make fail.
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"NarrowSearch") Value = true;
    }
    // Both range entry points throw, so the test can check that the cursor and the dataset's
    // controls are put back after a range call fails.
    void GetVariableWithParams2(const String&, const TVariantArray&, Variant&, const TVariantArray&) {
        throw EDatabaseError(u"range refused");
    }
    void SetVariable(const String&, const Variant&) { throw EDatabaseError(u"range refused"); }

private:
    // Registers the three methods under their names; the search utilities reach them through this
    // registration, not through the C++ type.
    static void Published(TPublisher<TdaTable>& P) {
        P.Method(u"GetVariable", &TdaTable::GetVariable);
        P.Method(u"GetVariableWithParams2", &TdaTable::GetVariableWithParams2);
        P.Method(u"SetVariable", &TdaTable::SetVariable);
    }
};

// A library table that narrows its search by range and records the range calls it gets.
namespace narrow {
class TdaTable : public mem::TTable {
    DECLARE_CLASS(TdaTable, mem::TTable)
public:
    using mem::TTable::TTable;
    // Each range call in the order received, as "Name From..To" or "Name Value"; it stays empty
    // while no range call was made.
    std::vector<String> Calls;
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"NarrowSearch") Value = true;
    }
    void GetVariableWithParams2(const String& Name, const TVariantArray& From, Variant&,
                                const TVariantArray& To) {
        // Only the first value of each bound is recorded; at() throws if a bound array is empty.
        Calls.push_back(Name + u" " + From.at(0).AsString() + u".." + To.at(0).AsString());
    }
    void SetVariable(const String& Name, const Variant& Value) {
        Calls.push_back(Name + u" " + Value.AsString());
    }

private:
    static void Published(TPublisher<TdaTable>& P) {
        P.Method(u"GetVariable", &TdaTable::GetVariable);
        P.Method(u"GetVariableWithParams2", &TdaTable::GetVariableWithParams2);
        P.Method(u"SetVariable", &TdaTable::SetVariable);
    }
};
} // namespace narrow

// The four index defs are added before Open, and none of them is active afterwards until a test
// sets IndexName or IndexFieldNames.
TDataSet* MakeTable(TDataSetKind Kind, TComponent* Owner) {
    TDataSet* DS = MakeFixtureDataSet<mem::TTable, lite::TTable>(Kind, Owner);
    DS->IndexDefs().Add(u"ByName", u"NAME", ixCaseInsensitive);
    DS->IndexDefs().Add(u"ByPrice", u"PRICE", 0);
    DS->IndexDefs().Add(u"ByNameDown", u"NAME", ixDescending | ixCaseInsensitive);
    DS->IndexDefs().Add(u"ByNameId", u"NAME;ID", ixCaseInsensitive);
    DS->Open();
    return DS;
}

String Name(TDataSet* DS) {
    return DS->FieldByName(u"NAME")->AsString();
}

// Parameterised by dataset kind and instantiated below for Memory and SQLite.
class Search : public testing::TestWithParam<TDataSetKind> {};

} // namespace

TEST_P(Search, ActiveIndexFromTheNameOrTheFieldNames) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeTable(GetParam(), &Owner);
    TIndexDef D;
    // With neither an index name nor index field names set, no index def is active and the field
    // count is 0.
    EXPECT_FALSE(daGetActiveIndexDef(DS, D));
    EXPECT_EQ(daGetIndexFieldCount(DS), 0);
    DS->SetIndexName(u"ByNameId");
    ASSERT_TRUE(daGetActiveIndexDef(DS, D));
    EXPECT_EQ(D.Name, u"ByNameId");
    EXPECT_EQ(daGetIndexFieldCount(DS), 2);
    // Index fields are numbered from 0: in "NAME;ID" field 1 is ID, and 2 lies past the end,
    // giving nullptr.
    EXPECT_EQ(daGetIndexField(DS, 1), DS->FieldByName(u"ID"));
    EXPECT_EQ(daGetIndexField(DS, 2), nullptr);
    EXPECT_FALSE(daIsIndexCaseSensitive(DS));
    DS->SetIndexName(u"ByNameDown");
    EXPECT_TRUE(daIsIndexDescending(DS));
    DS->SetIndexName(u"");
    // Clearing IndexName and setting the field names still finds a def: PRICE is matched to
    // ByPrice, whose options 0 make it case-sensitive and ascending.
    DS->SetIndexFieldNames(u"PRICE");
    ASSERT_TRUE(daGetActiveIndexDef(DS, D));
    EXPECT_EQ(D.Name, u"ByPrice");
    EXPECT_TRUE(daIsIndexCaseSensitive(DS));
    EXPECT_FALSE(daIsIndexDescending(DS));
    String First;
    daGetFirstIndexField(DS, First);
    EXPECT_EQ(First, u"PRICE");
}

TEST_P(Search, IndexChoiceForFieldsAndSorting) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeTable(GetParam(), &Owner);
    // Field names match whatever their case. PRICE gives nullptr under the same flags although
    // ByPrice exists; ByPrice differs from ByName only in being case-sensitive.
    const TIndexDef* D = daFindIndexDefForFields(DS, u"name", true, true);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->Name, u"ByName");
    D = daFindIndexDefForFields(DS, u"NAME", false, false);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->Name, u"ByNameDown");
    EXPECT_EQ(daFindIndexDefForFields(DS, u"PRICE", true, true), nullptr);
    daSetIndexForFields(DS, u"name;id");
    EXPECT_EQ(DS->IndexName(), u"ByNameId");

    // The third argument picks the direction. Ascending and case-insensitive, the order is alpha,
    // Alpine, bravo, Charlie, Delta; descending, Delta comes first.
    daSortByField(DS, u"NAME", false, false);
    EXPECT_EQ(DS->IndexName(), u"ByName");
    DS->First();
    EXPECT_EQ(Name(DS), u"alpha");
    daSortByField(DS, u"NAME", true, false);
    DS->First();
    EXPECT_EQ(Name(DS), u"Delta");
    // Descending on a field without such an index: one is made once, then reused.
    daSortByField(DS, u"PRICE", true, true);
    EXPECT_EQ(DS->IndexName(), u"z2uPRICE");
    // The def count is taken after z2uPRICE exists. Sorting by ID and then by PRICE again must
    // reuse it rather than add a second def.
    const int Count = DS->IndexDefs().Count();
    daSortByField(DS, u"ID", false, false);
    daSortByField(DS, u"PRICE", true, true);
    EXPECT_EQ(DS->IndexName(), u"z2uPRICE");
    EXPECT_EQ(DS->IndexDefs().Count(), Count);
    DS->First();
    // Alpine has the highest price, 5, so it leads the descending price order.
    EXPECT_EQ(Name(DS), u"Alpine");
    // Ascending without an index: the field names order the records.
    DS->SetIndexName(u"");
    daSortByField(DS, u"ID", false, false);
    EXPECT_EQ(DS->IndexFieldNames(), u"ID");
    // NOTES is a memo field; asking to sort by it leaves the previous ID ordering in place.
    daSortByField(DS, u"NOTES", true, true);
    EXPECT_EQ(DS->IndexFieldNames(), u"ID");
}

TEST_P(Search, AnIndexOverComputedValuesIsNoCandidateForFields) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeFixtureDataSet<mem::TTable, lite::TTable>(GetParam(), &Owner);
    // ByUpperName is added first and names the same field. ByName is still expected for both
    // spellings, so a def with an expression is passed over.
    DS->IndexDefs().Add(u"ByUpperName", u"NAME", ixCaseInsensitive, u"upper(NAME)");
    DS->IndexDefs().Add(u"ByName", u"NAME", ixCaseInsensitive);
    DS->Open();
    for (const char16_t* Names : {u"NAME", u"name"}) {
        const TIndexDef* D = daFindIndexDefForFields(DS, Names, true, true);
        ASSERT_NE(D, nullptr) << StringToUtf8(Names);
        EXPECT_EQ(D->Name, u"ByName") << StringToUtf8(Names);
    }
}

TEST(DataSetUtils, AnIndexMadeInTheFileAfterOpeningIsSelectedForItsFields) {
    TComponent Owner(nullptr);
    auto* DS = static_cast<TSQLiteDataSet*>(MakeFixtureDataSet(dkSQLite, &Owner));
    DS->Open();
    RunIdleHandlers(); // the program goes idle: its read lock on the file is let go
    const std::string Command = "sqlite3 '" + StringToUtf8(DS->DatabaseName()) +
                                "' \"CREATE INDEX ByPriceMadeLater ON items (PRICE);\"";
    // The new index exists only in the file and not among the IndexDefs read at opening, so
    // finding it shows the file's indexes are read again.
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    daSetIndexForFields(DS, u"PRICE");
    EXPECT_EQ(DS->IndexName(), u"ByPriceMadeLater");
    DS->First();
    // alpha has the lowest price, 1.25, so it is first in PRICE order.
    EXPECT_EQ(Name(DS), u"alpha");
}

TEST_P(Search, IncrementalSearchOnAnIndexedTable) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeTable(GetParam(), &Owner);
    DS->SetIndexName(u"ByName");
    // "alp" lands on alpha, the first of alpha and Alpine in ByName order; "ALPI" can only be
    // Alpine, with case ignored.
    EXPECT_TRUE(daFindIncremental(DS, u"alp", 0));
    EXPECT_EQ(Name(DS), u"alpha");
    EXPECT_TRUE(daFindIncremental(DS, u"ALPI", 0));
    EXPECT_EQ(Name(DS), u"Alpine");
    EXPECT_FALSE(daFindIncremental(DS, u"zulu", 0));
    // Empty text counts as found.
    EXPECT_TRUE(daFindIncremental(DS, u"", 0));
    // The second index field after the first one's current value.
    DS->SetIndexName(u"ByNameId");
    // Positions on Charlie, whose ID is 3, so the search on field 1 (ID) runs among the records
    // with that NAME.
    daFindIncremental(DS, u"Charlie", 0);
    EXPECT_TRUE(daFindIncremental(DS, u"3", 1));
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 3);
    // Text that is no number on a number field: no move.
    DS->SetIndexName(u"");
    DS->SetIndexFieldNames(u"PRICE");
    // Positions on bravo, whose price is 2, so the next check can show that a failed search leaves
    // the cursor there.
    daFindIncremental(DS, u"2", 0);
    EXPECT_EQ(Name(DS), u"bravo");
    EXPECT_FALSE(daFindIncremental(DS, u"two", 0));
    EXPECT_EQ(Name(DS), u"bravo");
}

TEST_P(Search, IncrementalSearchNeedsATableWithAnIndex) {
    TComponent Owner(nullptr);
    TDataSet* Plain = MakeFixtureDataSet(GetParam(), &Owner);
    Plain->Open();
    // Moving to the last record makes the unchanged RecNo of 5 show that the failed search did not
    // move the cursor.
    Plain->Last();
    EXPECT_FALSE(daFindIncremental(Plain, u"alpha", 0));
    EXPECT_EQ(Plain->RecNo(), 5);
    // This table has index defs but none is active, so the search fails and reports it as a
    // question naming the component, "Parts".
    TDataSet* Table = MakeTable(GetParam(), &Owner);
    Table->SetName(u"Parts");
    TQuestionScript Questions;
    // The script answers the question with mrOk and records what was asked, so the count and text
    // can be checked.
    Questions.Answer(mrOk);
    EXPECT_FALSE(daFindIncremental(Table, u"alpha", 0));
    ASSERT_EQ(Questions.Asked().size(), 1u);
    EXPECT_EQ(Questions.Asked()[0].Text, u"Table Parts: Table index not found");
}

TEST_P(Search, LocateUnlessCurrent) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeFixtureDataSet(GetParam(), &Owner);
    DS->Open();
    DS->Last();
    // Already there: no move (the current record is the last).
    EXPECT_TRUE(daLocateUnlessCurrent(DS, u"alpine", u"NAME", false, false));
    EXPECT_EQ(DS->RecNo(), 5);
    // The third flag makes case count: "alpine" no longer equals the current Alpine, and no record
    // matches, so false.
    EXPECT_FALSE(daLocateUnlessCurrent(DS, u"alpine", u"NAME", true, false));
    // The fourth flag allows a prefix: "Char" matches Charlie with case kept.
    EXPECT_TRUE(daLocateUnlessCurrent(DS, u"Char", u"NAME", true, true));
    EXPECT_EQ(Name(DS), u"Charlie");
    // The field name is found whatever its case, and the value "BRAVO" matches bravo with both
    // flags off.
    EXPECT_TRUE(daLocateUnlessCurrent(DS, u"BRAVO", u"name", false, false));
    EXPECT_EQ(Name(DS), u"bravo");
    // An unknown field gives false rather than an exception.
    EXPECT_FALSE(daLocateUnlessCurrent(DS, u"x", u"NOFIELD", false, false));
}

TEST_P(Search, FieldTextChecksAndLabels) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeFixtureDataSet(GetParam(), &Owner);
    DS->Open();
    TField* Id = DS->FieldByName(u"ID");
    TField* NameField = DS->FieldByName(u"NAME");
    // Empty text is no valid integer value, yet it is valid for a string field.
    EXPECT_FALSE(daIsValidFieldValue(Id, u""));
    EXPECT_TRUE(daIsValidFieldValue(NameField, u""));
    EXPECT_FALSE(daIsValidFieldText(Id, u"1.5"));
    EXPECT_TRUE(daIsValidFieldText(DS->FieldByName(u"PRICE"), u"1.5"));
    EXPECT_FALSE(daIsValidFieldValue(nullptr, u"1"));
    EXPECT_THROW(daCheckTextForType(ftInteger, u"1z"), EConvertError);
    // Trailing blanks after digits pass, and an all-blank date passes too.
    EXPECT_NO_THROW(daCheckTextForType(ftInteger, u"12   "));
    EXPECT_NO_THROW(daCheckTextForType(ftDate, u"   "));
    EXPECT_TRUE(daDataSetHasField(DS, u"price"));
    EXPECT_FALSE(daDataSetHasField(nullptr, u"price"));
    NameField->SetDisplayLabel(u"Part~Name");
    String Found;
    // The label "Part~Name" is matched by "part name", with case ignored and the ~ read as a
    // space.
    daFieldNameOfLabel(DS, u"part name", Found);
    EXPECT_EQ(Found, u"NAME");
    // Every ~ becomes a space, so "~~" gives two spaces and the outer ones stay.
    EXPECT_EQ(daShownLabel(u"~Part~~Name~"), u" Part  Name ");
    EXPECT_FALSE(daIsNonBinaryFieldType(ftBlob));
    EXPECT_TRUE(daIsNonBinaryFieldType(ftMemo));
    // The value is held between the second and third arguments: 5 rises to 7, and 12 falls to 9.
    EXPECT_EQ(daClamp(5, 7, 9), 7);
    EXPECT_EQ(daClamp(12, 7, 9), 9);
    EXPECT_EQ(daScaleByPPI(77, 144), 115);
}

// A large integer and a wide text take the roads of the narrower integer and text: the text
// checks, the conversion, the parameter buffer and the incremental search. (Kept on purpose beyond
// the narrower kinds the lists name: a non-number must not pass for a large integer.)
TEST(DataSetUtils, LargeIntegersAndWideTextsTakeTheRoadsOfTheirNarrowerKinds) {
    TComponent Owner(nullptr);
    // narrow::TdaTable records its range calls instead of failing, so the incremental search can
    // be watched.
    auto* DS = new narrow::TdaTable(&Owner);
    DS->FieldDefs().Add(u"BIG", ftLargeint);
    DS->FieldDefs().Add(u"WIDE", ftWideString, 6);
    DS->IndexDefs().Add(u"ByBig", u"BIG", 0);
    DS->IndexDefs().Add(u"ByWide", u"WIDE", 0);
    DS->Open();
    DS->Append();
    // 12345678901 is beyond the 32-bit range, so any road through a 32-bit integer would lose it.
    DS->FieldByName(u"BIG")->SetValue(Variant(Int64(12345678901LL)));
    DS->FieldByName(u"WIDE")->SetAsString(u"abc");
    DS->Post();
    TField* Big = DS->FieldByName(u"BIG");
    EXPECT_FALSE(daIsValidFieldText(Big, u"abc"));
    // "-12345678901" passes although it does not fit in 32 bits, so the large-integer check is not
    // the 32-bit one.
    EXPECT_TRUE(daIsValidFieldText(Big, u"-12345678901"));
    EXPECT_FALSE(daIsValidFieldValue(Big, u""));
    EXPECT_THROW(daCheckTextForType(ftLargeint, u"1z"), EConvertError);
    EXPECT_NO_THROW(daCheckTextForType(ftLargeint, u"12345678901"));
    // Eight bytes, exactly the size of the 64-bit value, so it fits with no room to spare.
    Byte Buffer[8] = {};
    TParam P;
    EXPECT_TRUE(daFieldToParamData(Big, P, Buffer, sizeof Buffer));
    std::int64_t Stored = 0;
    std::memcpy(&Stored, Buffer, sizeof Stored);
    EXPECT_EQ(Stored, 12345678901LL);
    EXPECT_EQ(P.DataType, ftLargeint);
    // Text that is no number is refused before the table is asked.
    DS->SetIndexName(u"ByBig");
    EXPECT_FALSE(daFindIncremental(DS, u"12x", 0));
    EXPECT_TRUE(DS->Calls.empty());
    // A wide text narrows by a range up to the text padded to the field's size.
    DS->SetIndexName(u"ByWide");
    daFindIncremental(DS, u"ab", 0);
    // Worked through: "ab" on WIDE (size 6) gives the lower bound "ab" and the upper bound "ab"
    // plus four 'z', six characters in all. Both go in one GetVariableWithParams2 call named
    // SetRange.
    EXPECT_EQ(DS->Calls, std::vector<String>{u"SetRange ab..abzzzz"});
}

TEST_P(Search, AFailingRangeCallLeavesNeitherHourglassNorDisabledControls) {
    TComponent Owner(nullptr);
    // The top-level TdaTable, whose range calls throw.
    auto* DS = new TdaTable(&Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->IndexDefs().Add(u"ByName", u"NAME", 0);
    DS->Open();
    DS->SetIndexName(u"ByName");
    // Saved before the search so the cursor can be compared after the exception.
    const TCursor Before = Screen->Cursor();
    EXPECT_THROW(daFindIncremental(DS, u"abc", 0), EDatabaseError);
    // The controls must be enabled again after the exception leaves daFindIncremental.
    EXPECT_FALSE(DS->ControlsDisabled());
    EXPECT_EQ(Screen->Cursor(), Before);
    // Empty text also reaches a failing range call, which throws, and the controls must still come
    // back.
    EXPECT_THROW(daFindIncremental(DS, u"", 0), EDatabaseError);
    EXPECT_FALSE(DS->ControlsDisabled());
}

TEST(DataSetUtils, ParameterBuffersAreNeverOverrun) {
    TMemDataSet DS(nullptr);
    DS.FieldDefs().Add(u"S", ftString, 20);
    DS.FieldDefs().Add(u"I", ftInteger);
    DS.FieldDefs().Add(u"B", ftBoolean);
    DS.FieldDefs().Add(u"F", ftFloat);
    DS.Open();
    DS.Append();
    DS.FieldByName(u"S")->SetAsString(u"Hello");
    DS.FieldByName(u"I")->SetAsInteger(0x01020304);
    DS.FieldByName(u"B")->SetAsBoolean(true);
    DS.FieldByName(u"F")->SetAsFloat(2.5);
    DS.Post();
    Byte Buffer[12];
    // 0xAA marks every byte, so any byte the call writes or leaves alone shows up.
    std::memset(Buffer, 0xAA, sizeof Buffer);
    TParam P;
    // Text is cut to the buffer, with its zero inside it.
    EXPECT_TRUE(daFieldToParamData(DS.FieldByName(u"S"), P, Buffer, 4));
    EXPECT_EQ(std::memcmp(Buffer, "Hel\0", 4), 0);
    EXPECT_EQ(Buffer[4], 0xAA);
    // The parameter gets the same cut text as the buffer.
    EXPECT_EQ(P.AsString(), u"Hel");
    EXPECT_TRUE(daFieldToParamData(DS.FieldByName(u"S"), P, Buffer, sizeof Buffer));
    EXPECT_EQ(std::memcmp(Buffer, "Hello\0", 6), 0);
    // A fixed-size value that does not fit is not written at all.
    std::memset(Buffer, 0xAA, sizeof Buffer);
    // A 4-byte integer against a size of 2 returns false, and the buffer keeps its marks.
    EXPECT_FALSE(daFieldToParamData(DS.FieldByName(u"I"), P, Buffer, 2));
    EXPECT_EQ(Buffer[0], 0xAA);
    EXPECT_TRUE(daFieldToParamData(DS.FieldByName(u"I"), P, Buffer, 4));
    std::int32_t I = 0;
    std::memcpy(&I, Buffer, 4);
    EXPECT_EQ(I, 0x01020304);
    EXPECT_EQ(P.DataType, ftInteger);
    EXPECT_TRUE(daFieldToParamData(DS.FieldByName(u"B"), P, Buffer, sizeof Buffer));
    EXPECT_EQ(Buffer[0], 0xFF);
    EXPECT_EQ(Buffer[1], 0xFF);
    EXPECT_TRUE(daFieldToParamData(DS.FieldByName(u"F"), P, Buffer, sizeof Buffer));
    double F = 0;
    std::memcpy(&F, Buffer, 8);
    EXPECT_EQ(F, 2.5);
    // A size of 0 refuses even a value that fit before.
    EXPECT_FALSE(daFieldToParamData(DS.FieldByName(u"F"), P, Buffer, 0));
}

TEST(DataSetUtils, CurrencyAsBcd) {
    const TdaBcd B = daCurrencyToBcd(-12.5, 32, 4);
    EXPECT_EQ(B.Precision, 32);
    EXPECT_EQ(B.SignSpecialPlaces, 0x84);
    // 125000 right-aligned in 32 nibbles: ... 0x12 0x50 0x00.
    EXPECT_EQ(B.Fraction[13], 0x12);
    EXPECT_EQ(B.Fraction[14], 0x50);
    EXPECT_EQ(B.Fraction[15], 0x00);
    // The byte before the digits is zero: the value sits right-aligned with zero padding in front.
    EXPECT_EQ(B.Fraction[12], 0x00);
}

// Each TEST_P in this file runs under both kinds, including those defined after this line, with
// Memory or SQLite as the name suffix.
INSTANTIATE_TEST_SUITE_P(Kinds, Search, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(Search, LookupFieldPositionsItsLookupDataSet) {
    TComponent Owner(nullptr);
    TDataSet* Parts = MakeFixtureDataSet(GetParam(), &Owner);
    Parts->Open();
    TMemDataSet Orders(nullptr);
    Orders.FieldDefs().Add(u"PART", ftInteger);
    auto* Data = new TIntegerField(&Orders);
    Data->SetFieldName(u"PART");
    Data->SetDataSet(&Orders);
    auto* Lookup = new TStringField(&Orders);
    Lookup->SetFieldName(u"PARTNAME");
    Lookup->SetFieldKind(fkLookup);
    Lookup->SetLookupDataSet(Parts);
    // Orders.PART is matched against Parts.ID, and the result is read from Parts.NAME.
    Lookup->KeyFields = u"PART";
    Lookup->LookupKeyFields = u"ID";
    Lookup->LookupResultField = u"NAME";
    Lookup->SetDataSet(&Orders);
    Orders.Open();
    Orders.Append();
    Orders.FieldByName(u"PART")->SetAsInteger(4);
    Orders.Post();
    // With no parameter source the key comes from the current Orders record: PART 4 is ID 4,
    // bravo.
    TField* Result = daGetLookupResultField(&Orders, Lookup, nullptr);
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->AsString(), u"bravo");
    // Through a parameter source: the parameter's text is the key.
    TParam Key;
    Key.SetAsString(u"2");
    // The source gives Key for PART, so its text "2" is the key, giving ID 2, alpha.
    Result = daGetLookupResultField(&Orders, Lookup,
                                    [&](const String& Name) { return Name == u"PART" ? &Key : nullptr; });
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->AsString(), u"alpha");
    Key.SetAsString(u"99");
    // No part has ID 99, so there is no result field.
    EXPECT_EQ(daGetLookupResultField(&Orders, Lookup, [&](const String&) { return &Key; }), nullptr);
}
