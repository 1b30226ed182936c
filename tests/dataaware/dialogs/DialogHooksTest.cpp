// The data dialogs' roads that depend on what the dataset is: a derived filter dialog's own field
// list, a dataset without SQL text under the SQL method, a library dataset's own filtering switch,
// and two library tables that move to each other's record by their own means.
#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daFilterForm.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/dialogs/daLookupDlg.h"
#include "platform/gui/Buttons.h"

namespace DlgHooks {

TMemDataSet* NamesTable(TMemDataSet* DS) {
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->Open();
    int Id = 0;
    for (const char16_t* N : {u"alpha", u"beta", u"almond", u"gamma"}) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(++Id);
        DS->FieldByName(u"NAME")->SetAsString(N);
        DS->Post();
    }
    DS->First();
    return DS;
}

std::vector<std::string> Names(TDataSet* DS) {
    std::vector<std::string> Result;
    for (DS->First(); !DS->Eof(); DS->Next())
        Result.push_back(U8(DS->FieldByName(u"NAME")->AsString()));
    return Result;
}

// A filter dialog whose field list offers one more field than the dataset has.
class TOwnFieldsFilter : public TdaFilterDialog {
public:
    using TdaFilterDialog::TdaFilterDialog;
    int Calls = 0;
    void InitFields() override {
        ++Calls;
        TdaFilterDialog::InitFields();
    }
};

} // namespace DlgHooks

TEST(FilterDialogHooks, ApplyFilterBuildsTheFieldListThroughADerivedDialogsInitFields) {
    TComponent Owner(nullptr);
    auto* DS = DlgHooks::NamesTable(new TMemDataSet(&Owner));
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* F = new DlgHooks::TOwnFieldsFilter(&Owner);
    F->SetDataSource(Source);
    TdaFieldInfo* I = F->AddFieldInfo();
    I->FieldName = I->DisplayLabel = u"NAME";
    I->FilterValue = u"al";
    F->ApplyFilter();
    EXPECT_GE(F->Calls, 1);
    EXPECT_EQ(DlgHooks::Names(DS), (std::vector<std::string>{"alpha", "almond"}));
}

// The SQL method was chosen before the dataset was known; the dataset holds no SQL text, so the
// criteria filter it on the client instead of reopening it unfiltered.
TEST(FilterDialogHooks, ADatasetWithoutSqlTextIsFilteredOnTheClientUnderTheSqlMethod) {
    TComponent Owner(nullptr);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetFilterMethod(fdByQueryModify);
    ASSERT_EQ(F->FilterMethod(), fdByQueryModify);
    auto* DS = DlgHooks::NamesTable(new TMemDataSet(&Owner));
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    F->SetDataSource(Source);
    TdaFieldInfo* I = F->AddFieldInfo();
    I->FieldName = I->DisplayLabel = u"NAME";
    I->FilterValue = u"al";
    F->ApplyFilter();
    EXPECT_TRUE(DS->Active());
    EXPECT_EQ(DlgHooks::Names(DS), (std::vector<std::string>{"alpha", "almond"}));
}

namespace DlgHooks {

DECLARE_ENUM(THookFilterOption, Byte, hfoEnabled, hfoCaseInsensitive)
using THookFilterOptions = TSet<THookFilterOption>;

// A dataset that keeps its own filtering switch, as the first of its "OnFilterOptions".
class TSwitchedDataSet : public TMemDataSet {
    DECLARE_CLASS(TSwitchedDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    THookFilterOptions FilterOptions;

private:
    static void Published(TPublisher<TSwitchedDataSet>& P) {
        P.Property(u"OnFilterOptions", &TSwitchedDataSet::FilterOptions);
    }
};

} // namespace DlgHooks

// The application turned the dataset's own switch off: the dataset is not filtered now, so OK
// applies the criteria again even though the form changed none of them.
TEST(FilterDialogHooks, OkWithoutChangeAppliesWhenTheDatasetsOwnSwitchIsOff) {
    TComponent Owner(nullptr);
    auto* DS = new DlgHooks::TSwitchedDataSet(&Owner);
    DlgHooks::NamesTable(DS);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    TdaFieldInfo* I = F->AddFieldInfo();
    I->FieldName = I->DisplayLabel = u"NAME";
    I->FilterValue = u"al";
    F->ApplyFilter();
    ASSERT_TRUE(DS->FilterOptions.Contains(DlgHooks::hfoEnabled));
    DS->FilterOptions.Exclude(DlgHooks::hfoEnabled);
    {
        TQuestionScript Script;
        Script.Answer(User<TdaFilterDlg>([](TdaFilterDlg* Dlg) { Dlg->SetModalResult(mrOk); }));
        EXPECT_TRUE(F->Execute());
        ASSERT_EQ(Script.Asked().size(), 1u);
    }
    EXPECT_TRUE(DS->FilterOptions.Contains(DlgHooks::hfoEnabled));
    // Switched on, it is filtered: OK without change applies nothing and leaves the switch alone.
    DS->FilterOptions.Include(DlgHooks::hfoCaseInsensitive);
    const TdaFieldInfo* Before = static_cast<TdaFieldInfo*>(F->FieldInfo->Items(0));
    {
        TQuestionScript Script;
        Script.Answer(User<TdaFilterDlg>([](TdaFilterDlg* Dlg) { Dlg->SetModalResult(mrOk); }));
        EXPECT_TRUE(F->Execute());
    }
    EXPECT_EQ(F->FieldInfo->Items(0), Before);
}

namespace DlgHooks {

// A table of the library's own kind: it moves to another table's record by its own means and
// records each move.
class TdaTable : public TMemDataSet {
    DECLARE_CLASS(TdaTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    std::vector<TDataSet*> MovedTo;
    std::vector<std::string> Keys; // the values its key search was asked for
    void GotoCurrent(TDataSet* Other) {
        MovedTo.push_back(Other);
        Locate(u"ID", Other->FieldByName(u"ID")->AsInteger(), 0);
    }
    void GetVariableWithParams2(const String& Name, const TVariantArray& From, Variant& Value,
                                const TVariantArray&) {
        if (Name != u"daFindKey") return;
        Keys.push_back(U8(From.at(0).AsString()));
        Value = Locate(u"NAME", From.at(0), loCaseInsensitive);
    }

private:
    static void Published(TPublisher<TdaTable>& P) {
        P.Method(u"GotoCurrent", &TdaTable::GotoCurrent);
        P.Method(u"GetVariableWithParams2", &TdaTable::GetVariableWithParams2);
    }
};

} // namespace DlgHooks

TEST(SearchDialogHooks, TwoLibraryTablesMoveToEachOthersRecordByTheirOwnMeans) {
    TForm Form(nullptr);
    auto* Search = new DlgHooks::TdaTable(&Form);
    auto* Shadow = new DlgHooks::TdaTable(&Form);
    DlgHooks::NamesTable(Search);
    DlgHooks::NamesTable(Shadow);
    Search->Locate(u"ID", 3, 0);
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(Search);
    Dlg->SetShadowSearchTable(Shadow);
    int Synced = 0;
    Dlg->OnSyncDataSets = [&](TObject*, TDataSet*, TDataSet*) { ++Synced; };
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        // The shadow started on the search table's record; the user moves on to another one.
        EXPECT_EQ(Shadow->FieldByName(u"ID")->AsInteger(), 3);
        Shadow->Locate(u"ID", 4, 0);
        L->SetModalResult(mrOk);
    }));
    EXPECT_TRUE(Dlg->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Shadow->MovedTo, std::vector<TDataSet*>{Search});
    EXPECT_EQ(Search->MovedTo, std::vector<TDataSet*>{Shadow});
    EXPECT_EQ(Search->FieldByName(u"ID")->AsInteger(), 4);
    EXPECT_EQ(Synced, 0);
}

TEST(LocateDialogHooks, EnterInTheDroppedDownFieldListClosesItAndGoesOnToTheValue) {
    TForm Form(nullptr);
    auto* DS = DlgHooks::NamesTable(new TMemDataSet(&Form));
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Locate = new TdaLocateDialog(&Form);
    Locate->SetDataSource(Source);
    Locate->SetSearchField(u"NAME");
    TQuestionScript Script;
    Script.Answer(User<TdaLocateDlg>([&](TdaLocateDlg* Dlg) {
        TComboBox* Fields = Dlg->FieldNameComboBox;
        ASSERT_EQ(U8(Fields->Text()), "NAME");
        // The same field, and then another one: each time the list closes and the value has the
        // focus.
        for (const char16_t* Label : {u"NAME", u"ID"}) {
            SCOPED_TRACE(U8(Label));
            Fields->SetFocus();
            ASSERT_EQ(Dlg->ActiveControl(), Fields);
            Fields->SetDroppedDown(true);
            ASSERT_TRUE(Fields->DroppedDown());
            if (Fields->Text() != Label) KeyMessages(Fields, VK_UP); // the sorted list: ID, NAME
            KeyMessages(Fields, VK_RETURN);
            EXPECT_FALSE(Fields->DroppedDown());
            EXPECT_EQ(U8(Fields->Text()), U8(Label));
            EXPECT_EQ(Dlg->ActiveControl(), Dlg->SearchValue);
            EXPECT_EQ(Dlg->ModalResult(), mrNone);
        }
        Dlg->CancelBtn->Click();
    }));
    EXPECT_FALSE(Locate->Execute());
    ASSERT_EQ(Script.Asked().size(), 1u);
}

// A form that stays open after a match closes with "Close", which shows no cancel picture.
TEST(LocateDialogHooks, TheCloseButtonOfAFormThatStaysOpenHasNoCancelPicture) {
    TForm Form(nullptr);
    auto* DS = DlgHooks::NamesTable(new TMemDataSet(&Form));
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Locate = new TdaLocateDialog(&Form);
    Locate->SetDataSource(Source);
    for (const bool CloseOnMatch : {true, false}) {
        SCOPED_TRACE(CloseOnMatch);
        Locate->Options = CloseOnMatch ? TdaLocateDlgOptions{ldoCloseOnMatch} : TdaLocateDlgOptions{};
        TQuestionScript Script;
        Script.Answer(User<TdaLocateDlg>([&](TdaLocateDlg* Dlg) {
            auto* B = dynamic_cast<TBitBtn*>(Dlg->CancelBtn);
            ASSERT_NE(B, nullptr);
            EXPECT_EQ(U8(B->Caption()), CloseOnMatch ? "Cancel" : "Close");
            EXPECT_EQ(B->Glyph()->Empty(), !CloseOnMatch);
            B->Click();
        }));
        EXPECT_FALSE(Locate->Execute());
        ASSERT_EQ(Script.Asked().size(), 1u);
    }
}

// A library table finds an exact value of the first field of its index by its own key search;
// every other search scans the records.
TEST(LocateDialogHooks, ALibraryTableFindsAnExactKeyByItsOwnKeySearch) {
    TForm Form(nullptr);
    auto* DS = new DlgHooks::TdaTable(&Form);
    DS->IndexDefs().Add(u"ByName", u"NAME", ixCaseInsensitive);
    DlgHooks::NamesTable(DS);
    DS->SetIndexName(u"ByName");
    struct TCase {
        const char* Name;
        bool FromFirst, CaseSensitive;
        TdaLocateMatchType Match;
        const char16_t* Value;
        bool Found;
        std::vector<std::string> Keys;
    } const Cases[] = {
        {"the key", true, false, mtExactMatch, u"ALMOND", true, {"ALMOND"}},
        {"a key the table lacks", true, false, mtExactMatch, u"zeta", false, {"zeta"}},
        {"case that the index ignores", true, true, mtExactMatch, u"almond", true, {}},
        {"the current record's value, going on", false, false, mtExactMatch, u"almond", false, {}},
        {"at the beginning", true, false, mtPartialMatchStart, u"alm", true, {}},
        {"another field", true, false, mtExactMatch, u"2", true, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        DS->Keys.clear();
        DS->Locate(u"NAME", u"almond", 0);
        const String Field = C.Value == std::u16string_view(u"2") ? u"ID" : u"NAME";
        EXPECT_EQ(daLocateFieldValue(C.FromFirst, DS, Field, false, C.CaseSensitive, C.Match, C.Value),
                  C.Found);
        EXPECT_EQ(DS->Keys, C.Keys);
    }
}
