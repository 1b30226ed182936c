// Typing into a grid's cell whose field has an edit mask, on a browsed record of a dataset in
// memory or in an SQLite file: every character reaches the cell and the record stores it.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "support/MaskKeepingTable.h"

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

namespace masked {

struct TTableGrid {
    TForm Form{nullptr};
    TdaTable* Table = new TdaTable(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    TTableGrid() {
        Form.SetBounds(0, 0, 460, 200);
        Table->FieldDefs().Add(u"NAME", ftString, 20);
        Table->FieldDefs().Add(u"CODE", ftString, 10);
        Table->Open();
        Table->Append();
        Table->FieldByName(u"NAME")->SetAsString(u"abc");
        Table->Post();
        Source->SetDataSet(Table);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 160);
        Grid->SetDataSource(Source);
        Form.Show();
        Grid->SetFocus();
        ProcessMessages();
    }
    // The cell editor's mask once it opens on Field.
    String EditorMask(const char16_t* Field) {
        Grid->SetSelectedField(Table->FieldByName(Field));
        KeyMessages(Grid, VK_F2);
        ProcessMessages();
        TdaInplaceEdit* E = Grid->Editor();
        if (!E || !E->Shown()) return u"<no editor>";
        const String Mask = E->HavePictureMask() ? E->Picture().PictureMask() : String();
        KeyMessages(E, VK_ESCAPE);
        return Mask;
    }
};

} // namespace masked

// The grid's mask setters write into the list its editor reads: the dataset's own list when the
// grid takes its masks from the dataset, else its own.
TEST(GridMasks, TheSettersWriteIntoTheListTheEditorReads) {
    masked::TTableGrid Fx;
    Fx.Grid->SetPictureMask(u"NAME", u"&&&");
    Fx.Grid->SetPictureAutoFill(u"NAME", false);
    ASSERT_EQ(Fx.Table->Masks.Count(), 1);
    EXPECT_EQ(Fx.Table->Masks.Strings(0), u"NAME\t&&&\tF\tT");
    EXPECT_EQ(Fx.Grid->PictureMasks()->Count(), 0);
    EXPECT_EQ(Fx.EditorMask(u"NAME"), u"&&&");
    Fx.Grid->SetPictureMaskFromDataSet(false);
    Fx.Grid->SetPictureMask(u"NAME", u"###");
    ASSERT_EQ(Fx.Grid->PictureMasks()->Count(), 1);
    EXPECT_EQ(Fx.Grid->PictureMasks()->Strings(0), u"NAME\t###\tT\tT");
    EXPECT_EQ(Fx.EditorMask(u"NAME"), u"###");
}

// An auto-fill flag set before its field has a mask keeps a line of its own, which the mask set
// later joins; an empty mask leaves the field's flags in place.
TEST(GridMasks, AnAutoFillFlagSetBeforeItsMaskIsKept) {
    masked::TTableGrid Fx;
    Fx.Grid->SetPictureMaskFromDataSet(false);
    Fx.Grid->SetPictureAutoFill(u"NAME", false);
    ASSERT_EQ(Fx.Grid->PictureMasks()->Count(), 1);
    EXPECT_EQ(Fx.Grid->PictureMasks()->Strings(0), u"NAME\t\tF\tT");
    Fx.Grid->SetPictureMask(u"NAME", u"###");
    ASSERT_EQ(Fx.Grid->PictureMasks()->Count(), 1);
    EXPECT_EQ(Fx.Grid->PictureMasks()->Strings(0), u"NAME\t###\tF\tT");
    Fx.Grid->SetSelectedField(Fx.Table->FieldByName(u"NAME"));
    KeyMessages(Fx.Grid, VK_F2);
    ProcessMessages();
    TdaInplaceEdit* E = Fx.Grid->Editor();
    ASSERT_TRUE(E && E->Shown());
    EXPECT_EQ(E->Picture().PictureMask(), u"###");
    EXPECT_FALSE(E->Picture().AutoFill()) << "the editor takes the flag set before the mask";
    KeyMessages(E, VK_ESCAPE);
    Fx.Grid->SetPictureMask(u"NAME", u"");
    ASSERT_EQ(Fx.Grid->PictureMasks()->Count(), 1);
    EXPECT_EQ(Fx.Grid->PictureMasks()->Strings(0), u"NAME\t\tF\tT");
}

// A field's picture that the dataset defines itself reaches the cell editor, as it reaches an edit.
TEST(GridMasks, TheCellEditorTakesThePictureTheDatasetDefines) {
    masked::TTableGrid Fx;
    EXPECT_EQ(Fx.EditorMask(u"CODE"), u"##-##");
    EXPECT_EQ(Fx.EditorMask(u"NAME"), u"");
}
