#pragma once
// The grid's select-columns dialog: a check-box tree of the dataset's hidden fields, optionally
// gathered under categories, from which the ticked fields become columns of the grid.

#include "daTreeView.h"

#include "platform/gui/CheckLst.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/StdCtrls.h"

// A node of the select-columns tree: a field, or a category that groups fields and has none.
class TdaSelectColumnsTreeNode : public TdaTreeNode {
    DECLARE_CLASS(TdaSelectColumnsTreeNode, TdaTreeNode)
public:
    using TdaTreeNode::TdaTreeNode;
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value) { FFieldName = Value; }
    bool IsCategory() const { return FIsCategory; }
    void SetIsCategory(bool Value) { FIsCategory = Value; }

private:
    String FFieldName;
    bool FIsCategory = false;
};

class TdaSelectColumnsTreeView : public TdaTreeView {
    DECLARE_CLASS(TdaSelectColumnsTreeView, TdaTreeView)
public:
    explicit TdaSelectColumnsTreeView(TComponent* AOwner) : TdaTreeView(AOwner) {}
    TCustomGrid* Grid() const { return FGrid; }
    void SetGrid(TCustomGrid* Value) { FGrid = Value; }

    // Adds a node for a hidden field of the grid's dataset, under the category NodeGroups when
    // that is not empty; nothing for a field already listed, shown in the grid, or unknown.
    void AddField(const String& NodeGroups, const String& FieldName);
    // The top-level category of that text (ignoring case), made when missing.
    TdaSelectColumnsTreeNode* CategoryNode(const String& NodeGroups, bool Create);
    // A node with a check box for a field.
    TdaSelectColumnsTreeNode* AddFieldNode(TdaSelectColumnsTreeNode* Category, const String& Label,
                                           const String& FieldName);

protected:
    TdaTreeNode* CreateNode() override;

private:
    TCustomGrid* FGrid = nullptr; // not owned
};

class TdaGridSelectColumnsForm : public TForm {
    DECLARE_CLASS(TdaGridSelectColumnsForm, TForm)
public:
    explicit TdaGridSelectColumnsForm(TComponent* AOwner);
    TCheckListBox* CheckListBox1;
    TdaSelectColumnsTreeView* TreeView1;
    bool OKBtnpressed = false;
    TButton* OKBtn;
    TButton* CancelBtn;
    TCustomGrid* Grid() const { return FGrid; }

    void FormResize(TObject* Sender);
    void FormShow(TObject* Sender);

private:
    TCustomGrid* FGrid;
};
