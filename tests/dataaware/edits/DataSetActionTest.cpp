// Dataset actions reach the focused data-aware control: executed or updated with an edit, a spin
// edit, a combo box, the index chooser or the incremental search focused, they work on that
// control's dataset.
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daIncSearch.h"
#include "dataaware/edits/daKeyCombo.h"
#include "EditTestSupport.h"

#include "platform/gui/ActnList.h"

namespace {

// Next record: it works on any data source.
class TNextRecord : public TAction {
public:
    using TAction::TAction;
    // Accepts any TDataSource as its target, whatever control it was reached through.
    bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target) != nullptr; }
    void ExecuteTarget(TObject* Target) override { static_cast<TDataSource*>(Target)->DataSet()->Next(); }
    // Counts each call so the test can tell the update reached a target, and disables the action
    // once the target's dataset is at its end.
    void UpdateTarget(TObject* Target) override {
        ++Updates;
        SetEnabled(!static_cast<TDataSource*>(Target)->DataSet()->Eof());
    }
    int Updates = 0;
};

class DataSetAction : public testing::TestWithParam<TDataSetKind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, DataSetAction, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(DataSetAction, NextRecordMovesTheFocusedControlsDataset) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 320, 240);
    TDataSet* DS = MakePeopleDataSet(&Form, GetParam(), NumberedPeople(3));
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Edit = new TdaDBEdit(&Form);
    Edit->SetDataField(u"LAST");
    auto* Spin = new TdaDBSpinEdit(&Form);
    Spin->SetDataField(u"AMOUNT");
    auto* Combo = new TdaDBComboBox(&Form);
    Combo->SetDataField(u"FIRST");
    auto* Keys = new TdaKeyCombo(&Form);
    auto* Search = new TdaIncrementalSearch(&Form);
    int Top = 8;
    // Stacks the five controls 30 pixels apart down the form, each 150 by 22.
    auto Place = [&](TWinControl* C) {
        C->SetParent(&Form);
        C->SetBounds(8, Top, 150, 22);
        Top += 30;
    };
    Place(Edit);
    Place(Spin);
    Place(Combo);
    Place(Keys);
    Place(Search);
    Edit->SetDataSource(Source);
    Spin->SetDataSource(Source);
    Combo->SetDataSource(Source);
    Keys->SetDataSource(Source);
    Search->SetDataSource(Source);
    Form.Show();
    // Made with no owner and in no action list; the test calls Update and Execute on it directly.
    TNextRecord Next(nullptr);
    for (TWinControl* C : std::vector<TWinControl*>{Edit, Spin, Combo, Keys, Search}) {
        SCOPED_TRACE(StringToUtf8(C->ClassName()));
        // Each control starts from the first record, so one Next is expected to reach the record
        // with ID 2.
        DS->First();
        C->SetFocus();
        // The test waits until the control reports the focus before updating the action.
        ASSERT_TRUE(WaitUntil([&] { return C->Focused(); }));
        const int Before = Next.Updates;
        Next.Update();
        EXPECT_EQ(Next.Updates, Before + 1) << "updated on the control's dataset";
        EXPECT_TRUE(Next.Enabled());
        EXPECT_TRUE(Next.Execute());
        EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 2);
        // After Last, the update is expected to disable the action, since UpdateTarget reads Eof.
        DS->Last();
        Next.Update();
        EXPECT_FALSE(Next.Enabled()) << "at the end";
    }
}
