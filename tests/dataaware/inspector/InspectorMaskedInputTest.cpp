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
    for (const TMaskedCase& C : MaskedCases) {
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
