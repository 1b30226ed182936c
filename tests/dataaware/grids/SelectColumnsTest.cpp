// The grid's select-columns dialog on a grid over a dataset: it lists the hidden fields, the
// ticked ones become columns before or after the current one, categories add all their fields,
// and Cancel leaves the grid as it was.
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daSelectColumns.h"

#include "dataaware/grids/GridTestSupport.h"
#include "platform/data/MemDataSet.h"
#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct TColumnsFixture {
    TTempFolder Folder;
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    // Without UseTFields the columns are the grid's Selected lines, in their order; with it they
    // are the dataset's visible fields.
    explicit TColumnsFixture(bool UseTFields = false) {
        Grid->SetUseTFields(UseTFields);
        const char16_t* Names[] = {u"ID", u"NAME", u"CITY", u"PHONE", u"EMAIL"};
        for (const char16_t* N : Names)
            DS->FieldDefs().Add(N, ftString, 20);
        DS->Open();
        DS->FieldByName(u"CITY")->SetDisplayLabel(u"City");
        DS->FieldByName(u"PHONE")->SetDisplayLabel(u"Phone");
        DS->FieldByName(u"EMAIL")->SetDisplayLabel(u"E-mail");
        for (int I = 1; I <= 3; ++I) {
            DS->Append();
            for (const char16_t* N : Names)
                DS->FieldByName(N)->SetAsString(String(N) + IntToStr(I));
            DS->Post();
        }
        DS->First();
        Form.SetBounds(0, 0, 460, 200);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 160);
        Source->SetDataSet(DS);
        Grid->Selected()->SetText(u"ID\t5\tNumber\nNAME\t10\tName\n");
        Form.Show();
        Grid->HandleNeeded();
        Grid->SetDataSource(Source);
        ProcessMessages();
    }
    // The grid's visible columns, in order.
    std::string Columns() const {
        std::string S;
        for (TdaColumn* C : Grid->ColItems())
            S += (S.empty() ? "" : ",") + U8(C->FieldName());
        return S;
    }
};

// The top-level texts of the tree, children in brackets.
std::string Listed(TdaSelectColumnsTreeView* Tree) {
    std::string S;
    for (TdaTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNextSibling()) {
        S += (S.empty() ? "" : ",") + U8(N->Text());
        if (N->HasChildren()) {
            S += "[";
            for (TdaTreeNode* K = N->GetFirstChild(); K; K = K->GetNextSibling())
                S += U8(K->Text()) + (K->GetNextSibling() ? "," : "");
            S += "]";
        }
    }
    return S;
}

TdaTreeNode* NodeOf(TdaSelectColumnsTreeView* Tree, const char16_t* Text) {
    TdaTreeNode* N = Tree->Items()->FindNode(Text, false);
    EXPECT_NE(N, nullptr) << U8(String(Text));
    return N;
}

// Ticks a node as the user does, with a click on its check box.
void Tick(TdaSelectColumnsTreeView* Tree, const char16_t* Text) {
    TdaTreeNode* N = NodeOf(Tree, Text);
    if (!N) return;
    const TRect R = N->DisplayRect(true);
    ClickMessages(Tree, {R.Left - 8, (R.Top + R.Bottom) / 2});
    EXPECT_TRUE(N->Checked()) << U8(String(Text));
}

void Press(TButton* B) {
    ClickMessages(B, {B->Width() / 2, B->Height() / 2});
}

// What the user does in the shown dialog, as the answer to its modal run.
} // namespace

TEST(SelectColumns, DialogListsHiddenFieldsAndOkInsertsTheTickedOnes) {
    struct TCase {
        const char16_t* CurField;
        bool Before;
        bool UseTFields;
        const char* Columns;
    };
    // Several fields after a column come out in reverse order, before it in the tree's order;
    // fields shown as such keep the dataset's order.
    for (const TCase& Case :
         {TCase{u"ID", false, false, "ID,PHONE,CITY,NAME"}, TCase{u"NAME", true, false, "ID,CITY,PHONE,NAME"},
          TCase{u"NAME", false, false, "ID,NAME,PHONE,CITY"},
          TCase{u"ID", true, true, "ID,NAME,CITY,PHONE"}}) {
        SCOPED_TRACE(U8(String(Case.CurField)) + (Case.Before ? " before" : " after") +
                     (Case.UseTFields ? " fields" : ""));
        TColumnsFixture Fx(Case.UseTFields);
        ASSERT_EQ(Fx.Columns(), "ID,NAME");
        TQuestionScript Script;
        Script.Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
            EXPECT_EQ(U8(F->Caption()), "Add Selected Columns");
            EXPECT_EQ(F->TreeView1->Grid(), Fx.Grid);
            EXPECT_EQ(Listed(F->TreeView1), "City,E-mail,Phone");
            EXPECT_EQ(
                U8(static_cast<TdaSelectColumnsTreeNode*>(NodeOf(F->TreeView1, u"E-mail"))->FieldName()),
                "EMAIL");
            Tick(F->TreeView1, u"City");
            Tick(F->TreeView1, u"Phone");
            // The buttons sit under the tree, Cancel at the right.
            EXPECT_TRUE(F->OKBtn->Visible());
            EXPECT_EQ(F->OKBtn->Top(), 249);
            EXPECT_EQ(F->CancelBtn->Left() + F->CancelBtn->Width(), F->ClientWidth() - 8);
            EXPECT_EQ(F->OKBtn->Left() + F->OKBtn->Width(), F->CancelBtn->Left() - 8);
            if (Case.Before && !Case.UseTFields) {
                auto Picture = GrabControl(F);
                GrabToPng(Picture.get(), Fx.Folder, "select-columns.png");
            }
            Press(F->OKBtn);
            EXPECT_TRUE(F->OKBtnpressed);
        }));
        EXPECT_TRUE(Fx.Grid->ExecuteSelectGridColumnsDialog(Case.CurField, Case.Before));
        EXPECT_EQ(Fx.Columns(), Case.Columns);
        EXPECT_EQ(U8(Fx.Grid->ColumnByName(u"PHONE")->DisplayLabel()), "Phone");
        // The dialog went with its run.
        for (int I = 0; I < Fx.Grid->ComponentCount(); ++I)
            EXPECT_EQ(dynamic_cast<TdaGridSelectColumnsForm*>(Fx.Grid->Components(I)), nullptr);
    }
}

TEST(SelectColumns, CancelChangesNothing) {
    TColumnsFixture Fx;
    const String Before = Fx.Grid->Selected()->Text();
    TQuestionScript Script;
    Script.Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
        Tick(F->TreeView1, u"City");
        Press(F->CancelBtn);
        EXPECT_FALSE(F->OKBtnpressed);
    }));
    EXPECT_FALSE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"ID", false));
    EXPECT_EQ(Fx.Columns(), "ID,NAME");
    EXPECT_EQ(Fx.Grid->Selected()->Text(), Before);
}

TEST(SelectColumns, TickedCategoryAddsAllItsFieldsAndAnUntickedOneNone) {
    TColumnsFixture Fx;
    // Contact details go into a category; the e-mail is not offered at all.
    Fx.Grid->OnAddSelectColumn = [](TObject*, TField* F, String& Groups, bool& CanAdd) {
        if (F->FieldName() == u"EMAIL")
            CanAdd = false;
        else if (F->FieldName() == u"PHONE")
            Groups = u"Contact";
    };
    TQuestionScript Script;
    Script
        .Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
            EXPECT_EQ(Listed(F->TreeView1), "City,Contact[Phone]");
            auto* Contact = static_cast<TdaSelectColumnsTreeNode*>(NodeOf(F->TreeView1, u"Contact"));
            EXPECT_TRUE(Contact->IsCategory());
            EXPECT_TRUE(F->TreeView1->Options().Contains(datvoShowRoot));
            Tick(F->TreeView1, u"City");
            auto Picture = GrabControl(F);
            GrabToPng(Picture.get(), Fx.Folder, "select-columns-category.png");
            Press(F->OKBtn);
        }))
        .Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
            EXPECT_EQ(Listed(F->TreeView1), "Contact[Phone]");
            Tick(F->TreeView1, u"Contact");
            Press(F->OKBtn);
        }));
    EXPECT_TRUE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"NAME", false));
    EXPECT_EQ(Fx.Columns(), "ID,NAME,CITY");
    // The category's field comes though only the category was ticked.
    EXPECT_TRUE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"NAME", false));
    EXPECT_EQ(Fx.Columns(), "ID,NAME,PHONE,CITY");
}

TEST(SelectColumns, InitHandlerFillsTheTreeThroughAddField) {
    TColumnsFixture Fx;
    Fx.Grid->OnInitSelectColumnsDialog = [](TCustomForm*, TdaSelectColumnsTreeView* Tree, bool& DoDefault) {
        DoDefault = false;
        Tree->AddField(u"", u"EMAIL");
        Tree->AddField(u"", u"email");  // listed already
        Tree->AddField(u"", u"NAME");   // shown in the grid
        Tree->AddField(u"", u"NOSUCH"); // not in the dataset
        Tree->AddField(u"Where", u"CITY");
        Tree->AddField(u"where", u"ID"); // shown: the category is not made for it
        Tree->AddField(u"Other", u"ID"); // nor is this one
    };
    TQuestionScript Script;
    Script.Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
        EXPECT_EQ(Listed(F->TreeView1), "E-mail,Where[City]");
        Tick(F->TreeView1, u"E-mail");
        Press(F->OKBtn);
    }));
    EXPECT_TRUE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"ID", true));
    EXPECT_EQ(Fx.Columns(), "EMAIL,ID,NAME");
}

// The dialog is worked from the keyboard alone: the focus starts in the list, arrows and Space
// tick a field (the list box under the tree takes no keys), Tab reaches the buttons, Enter on OK
// inserts and Escape cancels.
TEST(SelectColumns, TheDialogIsWorkedFromTheKeyboard) {
    TColumnsFixture Fx;
    TQuestionScript Script;
    Script
        .Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
            EXPECT_EQ(F->ActiveControl(), F->TreeView1);
            KeyMessages(F->ActiveControl(), VK_DOWN);
            KeyMessages(F->ActiveControl(), VK_SPACE);
            KeyMessages(F->ActiveControl(), VK_DOWN);
            KeyMessages(F->ActiveControl(), VK_DOWN);
            KeyMessages(F->ActiveControl(), VK_SPACE);
            EXPECT_EQ(U8(F->TreeView1->Selected() ? F->TreeView1->Selected()->Text() : String()), "Phone");
            KeyMessages(F->ActiveControl(), VK_TAB);
            EXPECT_EQ(F->ActiveControl(), F->OKBtn);
            KeyMessages(F->ActiveControl(), VK_RETURN);
        }))
        .Answer(User<TdaGridSelectColumnsForm>([&](TdaGridSelectColumnsForm* F) {
            KeyMessages(F->ActiveControl(), VK_DOWN);
            KeyMessages(F->ActiveControl(), VK_SPACE);
            EXPECT_TRUE(NodeOf(F->TreeView1, u"E-mail")->Checked());
            KeyMessages(F->ActiveControl(), VK_ESCAPE);
        }));
    EXPECT_TRUE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"NAME", true));
    EXPECT_EQ(Fx.Columns(), "ID,CITY,PHONE,NAME");
    EXPECT_FALSE(Fx.Grid->ExecuteSelectGridColumnsDialog(u"NAME", true));
    EXPECT_EQ(Fx.Columns(), "ID,CITY,PHONE,NAME");
}
