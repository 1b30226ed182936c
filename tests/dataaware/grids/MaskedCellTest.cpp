// Typing into a grid's cell whose field has an edit mask, on a browsed record of a dataset in
// memory or in an SQLite file: every character reaches the cell and the record stores it.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"

namespace {

class MaskedCell : public testing::TestWithParam<TDataSetKind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, MaskedCell, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(MaskedCell, TypedDigitsAreStored) {
    for (const TMaskedCase& C : MaskedCases) {
        SCOPED_TRACE(StringToUtf8(String(C.FieldName) + u" " + C.Mask));
        TEditLocale Locale;
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 460, 200);
        TDataSet* DS = MakeEditDataSet(&Form, GetParam());
        DS->FieldByName(C.FieldName)->SetEditMask(C.Mask);
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        auto* Grid = new TdaDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 160);
        Grid->SetDataSource(Source);
        Form.Show();
        Grid->SetFocus();
        Grid->SetSelectedField(DS->FieldByName(C.FieldName));
        ProcessMessages();
        ASSERT_EQ(DS->State(), dsBrowse);
        TReportedErrors Errors;
        for (Char Ch : String(C.Typed)) {
            TWinControl* Target = Grid;
            if (Grid->InplaceEditor() && Grid->InplaceEditor()->Focused()) Target = Grid->InplaceEditor();
            CharMessages(Target, String(1, Ch));
        }
        ASSERT_TRUE(Grid->InplaceEditor());
        EXPECT_EQ(Grid->InplaceEditor()->Text(), C.Stored);
        KeyMessages(Grid->InplaceEditor(), VK_RETURN);
        ProcessMessages();
        EXPECT_TRUE(Errors.Messages.empty());
        if (DS->State() != dsBrowse) DS->Post();
        EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored);
        DS->Close();
        DS->Open();
        EXPECT_EQ(DS->FieldByName(C.FieldName)->AsString(), C.Stored) << "read back from the store";
    }
}
