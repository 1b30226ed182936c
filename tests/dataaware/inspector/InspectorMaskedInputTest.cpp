// Typing into a bound inspector's row whose field has an edit mask, on a browsed record of a
// dataset in memory or in an SQLite file: every character reaches the row and the record stores it.
#include "InspectorTestSupport.h"

#include "dataaware/edits/EditTestSupport.h"

namespace {

class InspectorMaskedInput : public testing::TestWithParam<TDataSetKind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, InspectorMaskedInput, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(InspectorMaskedInput, TypedDigitsAreStored) {
    struct TCase {
        const char16_t* FieldName;
        const char16_t* Mask;
        const char16_t* Typed;
        const char16_t* Stored;
    };
    for (const TCase& C :
         {TCase{u"NAME", u"000;0;_", u"123", u"123"}, TCase{u"NAME", u">LL-00;1;_", u"ab12", u"AB-12"},
          TCase{u"COUNT", u"00;0;_", u"42", u"42"}}) {
        SCOPED_TRACE(StringToUtf8(String(C.FieldName) + u" " + C.Mask));
        TEditLocale Locale;
        TInspectorForm F(false);
        TDataSet* DS = MakeEditDataSet(&F.Form, GetParam());
        DS->FieldByName(C.FieldName)->SetEditMask(C.Mask);
        auto* Source = new TDataSource(&F.Form);
        Source->SetDataSet(DS);
        F.Insp->SetDataSource(Source);
        ProcessMessages();
        F.Insp->SetActiveItem(F.Insp->GetItemByFieldName(C.FieldName));
        F.Insp->SetFocus();
        ProcessMessages();
        ASSERT_EQ(DS->State(), dsBrowse);
        TReportedErrors Errors;
        F.Type(C.Typed);
        ASSERT_TRUE(F.Insp->InplaceEditor());
        EXPECT_EQ(F.Insp->InplaceEditor()->Text(), C.Stored);
        F.Key(VK_RETURN);
        F.Other->SetFocus();
        ProcessMessages();
        EXPECT_TRUE(Errors.Messages.empty());
        if (DS->State() != dsBrowse) DS->Post();
        EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored);
        DS->Close();
        DS->Open();
        EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored) << "read back from the store";
    }
}
