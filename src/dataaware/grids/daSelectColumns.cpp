// The grid's select-columns dialog and the column insertions it makes.
#include "daSelectColumns.h"

#include "daDBGrid.h"

#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Strings.h"

#include <memory>
#include <vector>

namespace {

// A field has no visible column when it has none at all or its column is hidden.
bool ColumnHidden(TdaCustomDBGrid* Grid, const String& FieldName) {
    TdaColumn* C = Grid->ColumnByName(FieldName);
    // The grid's dummy column stands for a field with no column. That case, like an invisible
    // column, counts as hidden.
    return C == Grid->DummyColumn() || !C->Visible();
}

TDataSet* GridDataSet(TdaCustomDBGrid* Grid) {
    return Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

} // namespace

// ---- Columns ----------------------------------------------------------------------------------

void TdaColumn::InsertBeforeColumn(const String& AFieldName) {
    // Inserting at the column's own index pushes the column one place to the right.
    FGrid->AddField(AFieldName, Index(), true);
}

void TdaColumn::InsertAfterColumn(const String& AFieldName) {
    FGrid->AddField(AFieldName, Index() + 1, true);
}

// ---- The tree -----------------------------------------------------------------------------------

TdaTreeNode* TdaSelectColumnsTreeView::CreateNode() {
    // Every node the tree makes is of the select-columns type, so the static casts elsewhere in
    // this file hold. Listeners are told of each new node with an empty value.
    auto* N = new TdaSelectColumnsTreeNode(Items());
    if (OnItemChange) OnItemChange(this, N, icaAdd, Variant());
    return N;
}

TdaSelectColumnsTreeNode* TdaSelectColumnsTreeView::CategoryNode(const String& NodeGroups, bool Create) {
    // Only top-level nodes are searched, matching by text and ignoring case.
    for (TdaTreeNode* N = Items()->GetFirstNode(); N; N = N->GetNextSibling())
        if (daSameText(N->Text(), NodeGroups)) return static_cast<TdaSelectColumnsTreeNode*>(N);
    if (!Create) return nullptr;
    // A new category goes at the root with a checkbox and no state image.
    auto* Category = static_cast<TdaSelectColumnsTreeNode*>(Items()->Add(nullptr, NodeGroups));
    Category->SetIsCategory(true);
    Category->SetStateIndex(-1);
    Category->SetCheckboxType(datvctCheckbox);
    return Category;
}

TdaSelectColumnsTreeNode* TdaSelectColumnsTreeView::AddFieldNode(TdaSelectColumnsTreeNode* Category,
                                                                 const String& Label,
                                                                 const String& FieldName) {
    // With no category, the field becomes a top-level node.
    auto* N = static_cast<TdaSelectColumnsTreeNode*>(Category ? Items()->AddChild(Category, Label)
                                                              : Items()->Add(nullptr, Label));
    N->SetFieldName(FieldName);
    N->SetCheckboxType(datvctCheckbox);
    // Root lines are turned on once any field sits under a category, so the categories show their
    // expand buttons.
    if (Category) SetOptions(Options() + TdaTreeViewOptions{datvoShowRoot});
    return N;
}

void TdaSelectColumnsTreeView::AddField(const String& NodeGroups, const String& FieldName) {
    auto* G = dynamic_cast<TdaCustomDBGrid*>(FGrid);
    TDataSet* DS = GridDataSet(G);
    if (!DS) return;
    // A name the dataset lacks would only add a column that shows nothing.
    TField* Field = DS->FindField(FieldName);
    if (!Field) return;
    // A field already listed as a top-level node is not added again.
    for (TdaTreeNode* N = Items()->GetFirstNode(); N; N = N->GetNextSibling()) {
        auto* S = static_cast<TdaSelectColumnsTreeNode*>(N);
        if (!S->IsCategory() && daSameText(S->FieldName(), FieldName)) return;
    }
    // Only fields without a visible column are offered.
    if (!ColumnHidden(G, FieldName)) return;
    TdaColumn* C = G->ColumnByName(FieldName);
    // The column's own label is preferred, then the field's label.
    String Label = C != G->DummyColumn() ? C->DisplayLabel() : String();
    if (Label.empty()) Label = Field->DisplayLabel();
    TdaSelectColumnsTreeNode* Category = NodeGroups.empty() ? nullptr : CategoryNode(NodeGroups, true);
    AddFieldNode(Category, Label, FieldName);
}

// ---- The form -----------------------------------------------------------------------------------

TdaGridSelectColumnsForm::TdaGridSelectColumnsForm(TComponent* AOwner)
    : TForm(AOwner), FGrid(dynamic_cast<TCustomGrid*>(AOwner)) {
    BuildForm([&] {
        SetName(u"daGridSelectColumnsForm");
        SetCaption(u"Add Selected Columns");
        Font()->SetName(u"Tahoma");
        Font()->SetHeight(-11);
        SetClientWidth(246);
        SetClientHeight(281);
        const TAnchors All{akLeft, akTop, akRight, akBottom};
        CheckListBox1 = new TCheckListBox(this);
        CheckListBox1->SetName(u"CheckListBox1");
        CheckListBox1->SetParent(this);
        // The check list box is the layout reference. FormResize puts the buttons under its bottom
        // edge, and its anchors keep that edge with the form.
        CheckListBox1->SetBounds(3, 4, 22, 237);
        CheckListBox1->SetAnchors(All);
        TreeView1 = new TdaSelectColumnsTreeView(this);
        TreeView1->SetName(u"TreeView1");
        TreeView1->SetParent(this);
        TreeView1->SetBounds(0, 0, 245, 241);
        TreeView1->SetAnchors(All);
        TreeView1->SetIndent(19);
        TreeView1->SetOptions(TdaTreeViewOptions{datvoExpandOnDblClk, datvoHideSelection, datvoShowButtons,
                                                 datvoShowLines, datvoToolTips});
        TreeView1->SetSortType(datstText);
        OKBtn = daCreateDialogButton(this, 1);
        OKBtn->SetTabOrder(1);
        // OK only sets the flag. Closing the form is left to the button itself.
        OKBtn->OnClick = [this](TObject*) { OKBtnpressed = true; };
        CancelBtn = daCreateDialogButton(this, 2);
        CancelBtn->SetTabOrder(2);
        // The check list box lies under the tree and shows nothing: the keys go to the tree.
        CheckListBox1->SetTabStop(false);
        SetActiveControl(TreeView1);
        OnResize = [this](TObject* S) { FormResize(S); };
        OnShow = [this](TObject* S) { FormShow(S); };
    });
}

void TdaGridSelectColumnsForm::FormShow(TObject*) {
    const String& C = daGlobalIntl->GridTitleMenu()->SelectColumnsDialogCaption;
    // A translated caption replaces the built-in one only when it is non-empty.
    if (!C.empty()) SetCaption(C);
    // The size was set before the buttons existed.
    FormResize(this);
}

void TdaGridSelectColumnsForm::FormResize(TObject*) {
    const int Gap = ScaleFromDesign(8);
    // The gap is 8 design pixels scaled to the form. Cancel sits rightmost and OK to its left; at
    // a client width of 246 with 75-pixel buttons and a gap of 8, Cancel's left is 163 and OK's is
    // 80.
    const int Top = CheckListBox1->Top() + CheckListBox1->Height() + Gap;
    CancelBtn->SetTop(Top);
    OKBtn->SetTop(Top);
    CancelBtn->SetLeft(ClientWidth() - CancelBtn->Width() - Gap);
    OKBtn->SetLeft(CancelBtn->Left() - OKBtn->Width() - Gap);
    OKBtn->SetVisible(true);
    CancelBtn->SetVisible(true);
}

// ---- The grid's side ----------------------------------------------------------------------------

void TdaCustomDBGrid::DoInitSelectColumnsDialog(TdaGridSelectColumnsForm* Form) {
    TdaSelectColumnsTreeView* Tree = Form->TreeView1;
    Tree->SetGrid(this);
    bool DoDefault = true;
    // The handler may fill the tree itself and clear DoDefault to skip the listing below.
    if (OnInitSelectColumnsDialog) OnInitSelectColumnsDialog(Form, Tree, DoDefault);
    TDataSet* DS = GridDataSet(this);
    if (DoDefault && DS) {
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField* F = DS->Fields()[I];
            if (!ColumnHidden(this, F->FieldName())) continue;
            String NodeGroups;
            bool CanAdd = true;
            // Each hidden field is offered to the add-column hook, which can pick its group or
            // drop it.
            DoOnAddSelectColumn(F, NodeGroups, CanAdd);
            if (!CanAdd) continue;
            TdaSelectColumnsTreeNode* Category =
                NodeGroups.empty() ? nullptr : Tree->CategoryNode(NodeGroups, true);
            Tree->AddFieldNode(Category, F->DisplayLabel(), F->FieldName());
        }
    }
    const TdaSortType S = Tree->SortType();
    // The tree is sorted once it is filled. With data sorting, this happens only when a compare
    // handler exists.
    if (S == datstText || S == datstBoth || (S == datstData && Tree->OnCompare)) Tree->AlphaSort();
}

bool TdaCustomDBGrid::ExecuteSelectGridColumnsDialog(const String& CurField, bool InsertBefore) {
    std::unique_ptr<TdaGridSelectColumnsForm> Form(new TdaGridSelectColumnsForm(this));
    DoInitSelectColumnsDialog(Form.get());
    // Nothing changes unless the dialog closes with OK.
    if (Form->ShowModal() != mrOk) return false;
    std::vector<String> Names;
    for (TdaTreeNode* N = Form->TreeView1->Items()->GetFirstNode(); N; N = N->GetNextSibling()) {
        auto* S = static_cast<TdaSelectColumnsTreeNode*>(N);
        if (!S->Checked()) continue;
        // A checked category adds all of its children, whatever their own checks. The children of
        // an unchecked category are skipped.
        if (!S->IsCategory())
            Names.push_back(S->FieldName());
        else
            for (TdaTreeNode* K = S->GetFirstChild(); K; K = K->GetNextSibling())
                Names.push_back(static_cast<TdaSelectColumnsTreeNode*>(K)->FieldName());
    }
    // Each insertion lays the columns out anew, so the column is looked up every time.
    for (const String& Name : Names) {
        // Inserting after puts each name right after CurField, so later names land first. After X,
        // the names A and B give X, B, A, while inserting before keeps them in order as A, B, X.
        TdaColumn* C = ColumnByName(CurField);
        if (InsertBefore)
            C->InsertBeforeColumn(Name);
        else
            C->InsertAfterColumn(Name);
    }
    return true;
}
