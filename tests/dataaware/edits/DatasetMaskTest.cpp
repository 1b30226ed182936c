// Picture masks kept by the dataset: an edit bound to a field of a dataset that keeps a
// PictureMasks list reads its mask from the field's line there and writes it back there, unless
// the dataset defines the field's picture itself.
#include "EditTestSupport.h"
#include "support/MaskKeepingTable.h"

#include "dataaware/edits/daDBEdit.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Questions.h"

namespace {

using masked::TdaTable;

struct TMaskFixture {
    TForm Form{nullptr};
    TdaTable* Table = new TdaTable(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBEdit* Edit = new TdaDBEdit(&Form);

    explicit TMaskFixture(const String& Field) {
        Table->FieldDefs().Add(u"NAME", ftString, 20);
        Table->FieldDefs().Add(u"CODE", ftString, 10);
        Table->Open();
        Table->Append();
        Table->FieldByName(u"NAME")->SetAsString(u"abc");
        Table->Post();
        Source->SetDataSet(Table);
        Edit->SetParent(&Form);
        Edit->SetDataSource(Source);
        Edit->SetDataField(Field);
    }
};

} // namespace

TEST(DatasetMask, TheFieldsLineInTheDatasetIsReadAndWritten) {
    TMaskFixture Fx(u"NAME");
    TdaDBPicture* Picture = Fx.Edit->Picture();
    Fx.Table->Masks.Add(u"NAME\t###\tF\tT");
    ASSERT_TRUE(Picture->IsDatasetMask());
    EXPECT_EQ(Picture->PictureMask(), u"###");
    EXPECT_FALSE(Picture->AutoFill()) << "the line's flag";
    Picture->SetAllowInvalidExit(true);
    EXPECT_FALSE(Picture->AllowInvalidExit()) << "never with a dataset mask";

    Picture->SetPictureMask(u"&&&");
    EXPECT_EQ(Fx.Table->Masks.Strings(0), u"NAME\t&&&\tF\tT") << "the mask written, the flags kept";
    Picture->SetAutoFill(true);
    EXPECT_EQ(Fx.Table->Masks.Strings(0), u"NAME\t&&&\tT\tT");

    // Read through the published property, the line becomes the edit's own values.
    Fx.Table->Masks.Clear();
    Fx.Table->Masks.Add(u"NAME\t!!\tF\tT");
    EXPECT_EQ(GetObjectProp(Fx.Edit, u"Picture"), Picture);
    Picture->SetPictureMaskFromDataSet(false);
    EXPECT_FALSE(Picture->IsDatasetMask());
    EXPECT_EQ(Picture->PictureMask(), u"!!");
    EXPECT_FALSE(Picture->AutoFill());

    // Without a line for the field the edit has no mask, and a form keeps none.
    Picture->SetPictureMaskFromDataSet(true);
    Fx.Table->Masks.Clear();
    EXPECT_EQ(Picture->PictureMask(), u"");
    EXPECT_FALSE(IsStoredProp(Fx.Edit, u"Picture"));
    Fx.Table->Masks.Add(u"NAME\t#\tT\tT");
    EXPECT_TRUE(IsStoredProp(Fx.Edit, u"Picture"));
}

TEST(DatasetMask, AnEditWithoutADatasetListKeepsItsOwnMask) {
    for (const bool Bound : {false, true}) {
        TMaskFixture Fx(Bound ? u"NAME" : u"");
        if (Bound) Fx.Source->SetDataSet(nullptr);
        TdaDBPicture* Picture = Fx.Edit->Picture();
        EXPECT_FALSE(Picture->IsDatasetMask());
        Picture->SetPictureMask(u"###");
        Picture->SetAllowInvalidExit(true);
        EXPECT_EQ(Picture->PictureMask(), u"###");
        EXPECT_TRUE(Picture->AllowInvalidExit());
        EXPECT_TRUE(Fx.Table->Masks.Text().empty());
        EXPECT_TRUE(IsStoredProp(Fx.Edit, u"Picture"));
    }
}

TEST(DatasetMask, APictureTheDatasetDefinesItselfIsKeptWithAWarning) {
    TMaskFixture Fx(u"CODE");
    TdaDBPicture* Picture = Fx.Edit->Picture();
    Fx.Table->Masks.Add(u"CODE\t###\tT\tT");
    EXPECT_EQ(Picture->PictureMask(), u"##-##") << "the dataset's own picture comes first";
    const String Line = Fx.Table->Masks.Strings(0);
    TQuestionScript Script;
    Script.Answer(mrOk);
    Picture->SetPictureMask(u"&&&");
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Last().Text, u"Picture mask already defined in Paradox table. ");
    EXPECT_EQ(Script.Last().DlgType, mtWarning);
    EXPECT_EQ(Fx.Table->Masks.Strings(0), Line);
    EXPECT_EQ(Picture->PictureMask(), u"##-##");
}
