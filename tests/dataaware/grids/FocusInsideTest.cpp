// A host has the focus while a control it hosts has it: each road that asks whether a host has the
// focus behaves with the focus in the hosted control as with the focus in the host itself, and
// otherwise as with the focus elsewhere. Real toolkit keys.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "dataaware/grids/daTreeView.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Grids.h"
#include "platform/gui/SynthInput.h"
#include "platform/gui/TreeView.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "tree/LeanStringTree.h"
#include "tree/LeanTreeEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A form with one host and an edit beside it to take the focus elsewhere.
struct TFocusForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TEdit* Other = new TEdit(&Form);
    TWinControl* Host = nullptr;
    // Puts the focus in a control the host holds; returns it.
    std::function<TWinControl*()> FocusHosted;
    // Runs the road and answers what it shows, to be compared across where the focus is.
    std::function<std::string()> Road;

    TFocusForm() {
        Form.SetBounds(0, 0, 560, 320);
        Other->SetParent(&Form);
        Other->SetBounds(10, 270, 100, 22);
    }
};

// A client point of the control as it paints now, as a colour's name.
std::string ClientPixel(TWinControl* Control, int X, int Y) {
    auto B = GrabControl(Control);
    const TPoint Origin = Control->ClientOrigin();
    const TPoint Screen = Control->Parent()->ClientToScreen(TPoint{Control->Left(), Control->Top()});
    return "colour " + std::to_string(RgbOf(*B, X + Origin.X - Screen.X, Y + Origin.Y - Screen.Y));
}

// Whether the highlight colour shows inside a rectangle of the grid's client area as it paints now,
// the controls over it included.
std::string HighlightIn(TWinControl* Grid, const TRect& R) {
    auto B = GrabControl(Grid);
    const TPoint Origin = Grid->ClientOrigin();
    const TPoint Screen = Grid->Parent()->ClientToScreen(TPoint{Grid->Left(), Grid->Top()});
    const TColorRef Highlight = ColorToRGB(clHighlight);
    int Count = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (RgbOf(*B, X + Origin.X - Screen.X, Y + Origin.Y - Screen.Y) == Highlight) ++Count;
    return Count > 0 ? "highlight" : "no highlight";
}

TMemDataSet* FocusDataSet(TComponent* Owner) {
    auto* DS = new TMemDataSet(Owner);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->FieldDefs().Add(u"BORN", ftDate);
    DS->FieldDefs().Add(u"DOC", ftBlob);
    DS->Open();
    for (int I = 1; I <= 3; ++I) {
        const std::string Doc =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0 doc " + std::to_string(I) + "\\par}";
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
        DS->FieldByName(u"BORN")->SetAsDateTime(EncodeDate(2020, 1, I));
        static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Doc.begin(), Doc.end()));
        DS->Post();
    }
    DS->First();
    return DS;
}

// A bound control of the form shown by a data grid over its current cell (in the column of the
// field named first in ControlType) while the grid has the focus, unfocused itself; the grid's
// search editor, which the grid hosts, takes the focus. The control shows itself as the cell of a
// focused grid: highlighted.
void CellControlOfAGridFocusedElsewhere(TFocusForm& F, TWinControl* Cell, const String& ControlType) {
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(FocusDataSet(&F.Form));
    auto* Grid = new TdaDBGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 0, 520, 200);
    Grid->SetShowSearchRow(true);
    Grid->ControlType()->Add(ControlType);
    const String FieldName = ControlType.substr(0, ControlType.find(u';'));
    F.Host = Grid;
    F.Form.Show();
    Grid->SetDataSource(Source);
    F.FocusHosted = [Grid, Cell, FieldName]() -> TWinControl* {
        Grid->SetFocus();
        Grid->SetActiveField(FieldName);
        ProcessMessages();
        if (!WaitUntil([&] { return Cell->Visible() && Cell->Parent() == Grid; })) return nullptr;
        Grid->ShowSearchEditor(Grid->Col() - Grid->IndicatorOffset());
        ProcessMessages();
        return Cell->Visible() ? Grid->SearchEditor() : nullptr;
    };
    F.Road = [Grid] { return HighlightIn(Grid, Grid->CellRect(Grid->Col(), Grid->Row())); };
}

void EditOverACell(TFocusForm& F) {
    auto* Edit = new TdaDBEdit(&F.Form);
    Edit->SetName(u"NameEdit");
    CellControlOfAGridFocusedElsewhere(F, Edit, u"NAME;CustomEdit;NameEdit");
}

void PickerOverACell(TFocusForm& F) {
    auto* Picker = new TdaDBDateTimePicker(&F.Form);
    Picker->SetName(u"BornPicker");
    CellControlOfAGridFocusedElsewhere(F, Picker, u"BORN;CustomEdit;BornPicker");
}

void RichEditOverACell(TFocusForm& F) {
    auto* Rich = new TdaDBRichEdit(&F.Form);
    Rich->SetName(u"DocEdit");
    CellControlOfAGridFocusedElsewhere(F, Rich, u"DOC;RichEdit;DocEdit");
}

void LookupComboOverACell(TFocusForm& F) {
    auto* People = new TMemDataSet(&F.Form);
    People->FieldDefs().Add(u"ID", ftInteger);
    People->FieldDefs().Add(u"LAST", ftString, 20);
    People->Open();
    for (int I = 1; I <= 3; ++I) {
        People->Append();
        People->FieldByName(u"ID")->SetAsInteger(I);
        People->FieldByName(u"LAST")->SetAsString(u"last" + IntToStr(I));
        People->Post();
    }
    auto* Lookup = new TdaDBLookupCombo(&F.Form);
    Lookup->SetName(u"PersonLookup");
    Lookup->SetLookupTable(People);
    Lookup->SetLookupField(u"ID");
    TStringList Shown;
    Shown.Add(u"LAST\t20\tLast");
    Lookup->SetSelected(&Shown);
    CellControlOfAGridFocusedElsewhere(F, Lookup, u"ID;CustomEdit;PersonLookup");
}

// The state the layer's grid paints its current cell in, with its editor open.
void LayerGridPaint(TFocusForm& F) {
    auto* Grid = new TStringGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    auto State = std::make_shared<std::string>();
    Grid->OnDrawCell = [Grid, State](TObject*, int ACol, int ARow, TRect, TGridDrawState S) {
        if (ACol != Grid->Col() || ARow != Grid->Row()) return;
        *State = std::string(S.Contains(gdFocused) ? "focused" : "not focused") +
                 (S.Contains(gdSelected) ? ", selected" : "");
    };
    F.Host = Grid;
    F.Form.Show();
    F.FocusHosted = [Grid]() -> TWinControl* {
        Grid->SetFocus();
        ProcessMessages();
        SynthKey(Grid, VK_F2);
        return Grid->InplaceEditor();
    };
    F.Road = [Grid, State] {
        State->clear();
        Grid->Invalidate();
        Grid->Update();
        return *State;
    };
}

// The state the tree view paints its selected item in, with its label edit open.
struct TStateTree : TTreeView {
    using TTreeView::TTreeView;
    UINT SelectedState = 0;
    Cardinal CustomDraw(TTVCustomDraw& CD) override {
        if (CD.DrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (CD.DrawStage == CDDS_ITEMPREPAINT && CD.Item == GetSelection()) SelectedState = CD.ItemState;
        return CDRF_DODEFAULT;
    }
};

void TreeViewPaint(TFocusForm& F) {
    auto* Tree = new TStateTree(&F.Form);
    Tree->SetParent(&F.Form);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetTreeStyleBits(TVS_EDITLABELS, true);
    HTREEITEM First = Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Alpha", 1);
    Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Beta", 2);
    F.Host = Tree;
    F.Form.Show();
    F.FocusHosted = [Tree, First]() -> TWinControl* {
        Tree->SetFocus();
        Tree->SelectItem(First);
        return Tree->EditLabel(First);
    };
    F.Road = [Tree] {
        Tree->SelectedState = 0;
        Tree->Invalidate();
        Tree->Update();
        return std::string((Tree->SelectedState & CDIS_SELECTED) ? "selected" : "not selected") +
               ((Tree->SelectedState & CDIS_FOCUS) ? ", focused" : "");
    };
}

// The current row's colour in a cell beside the one whose control is focused, repainted.
void DataGridRepaint(TFocusForm& F) {
    auto* DS = new TMemDataSet(&F.Form);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->Open();
    for (int I = 1; I <= 3; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
        DS->Post();
    }
    DS->First();
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 0, 520, 200);
    Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgEditing});
    Grid->PaintOptions()->SetActiveRecordColor(clYellow);
    auto* Edit = new TdaDBEdit(&F.Form);
    Edit->SetName(u"NameEdit");
    Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
    F.Host = Grid;
    F.Form.Show();
    Grid->SetDataSource(Source);
    F.FocusHosted = [Grid, Edit]() -> TWinControl* {
        Grid->SetFocus();
        Grid->SetActiveField(u"NAME");
        ProcessMessages();
        SynthKey(Grid, VK_F2);
        return Edit;
    };
    F.Road = [Grid] {
        const TRect Cell = Grid->CellRect(Grid->IndicatorOffset(), Grid->Row());
        return ClientPixel(Grid, Cell.Left + 3, Cell.Top + 2);
    };
}

// The far end of the focused node's row, with the whole row selected, repainted.
void StringTreeRepaint(TFocusForm& F) {
    auto* Tree = new TLeanStringTree(&F.Form);
    Tree->SetParent(&F.Form);
    Tree->SetBounds(0, 0, 300, 200);
    auto* Options = Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toEditable});
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toFullRowSelect});
    Tree->OnGetText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, TVSTTextType, String& Text) {
        Text = u"node";
    };
    Tree->SetRootNodeCount(3);
    F.Host = Tree;
    F.Form.Show();
    F.FocusHosted = [Tree]() -> TWinControl* {
        Tree->SetFocus();
        Tree->SetFocusedNode(Tree->GetFirst());
        Tree->SetNodeSelected(Tree->GetFirst(), true);
        SynthKey(Tree, VK_F2);
        auto Link = std::dynamic_pointer_cast<TStringEditLink>(Tree->EditLink());
        return Link ? Link->Edit() : nullptr;
    };
    F.Road = [Tree] {
        const TRect Row = Tree->GetDisplayRect(Tree->GetFirst(), ColumnNone, false);
        return ClientPixel(Tree, Tree->ClientWidth() - 4, (Row.Top + Row.Bottom) / 2);
    };
}

// The data tree view's selected node, with its label edit open.
void DataTreeViewPaint(TFocusForm& F) {
    auto* Tree = new TdaTreeView(&F.Form);
    Tree->SetParent(&F.Form);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetReadOnly(false);
    TdaTreeNode* Node = Tree->Items()->Add(nullptr, u"Motors");
    F.Host = Tree;
    F.Form.Show();
    F.FocusHosted = [Tree, Node]() -> TWinControl* {
        Tree->SetFocus();
        Node->SetSelected(true);
        ProcessMessages();
        return Node->EditText() ? Tree->GetEditControl() : nullptr;
    };
    F.Road = [Tree] { return HighlightIn(Tree, Tree->ClientRect()); };
}

} // namespace

// Rows: the roads that ask whether a host has the focus (the inspector's record move is held by
// InspectorBound.ARecordMoveKeepsTheFocusedPickListRowsCombo). Each road's answer with the focus
// in the hosted control is its answer with the focus in the host, and not the one it gives with the
// focus elsewhere.
TEST(FocusInside, EachRoadTakesTheFocusInAHostedControlAsTheHosts) {
    const std::pair<const char*, std::function<void(TFocusForm&)>> Roads[] = {
        {"data grid repaint, cell control focused", DataGridRepaint},
        {"string tree repaint, node editor focused", StringTreeRepaint},
        {"bound edit over a cell, search editor focused", EditOverACell},
        {"date picker over a cell, search editor focused", PickerOverACell},
        {"rich edit over a cell, search editor focused", RichEditOverACell},
        {"lookup combo over a cell, search editor focused", LookupComboOverACell},
        {"layer grid's current cell, editor focused", LayerGridPaint},
        {"tree view's selected item, label edit focused", TreeViewPaint},
        {"data tree view's selected node, label edit focused", DataTreeViewPaint},
    };
    for (const auto& [Name, Make] : Roads) {
        SCOPED_TRACE(Name);
        TFocusForm F;
        Make(F);
        TWinControl* C = F.FocusHosted();
        ASSERT_NE(C, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return C->Focused(); }));
        ASSERT_EQ(C->KeyHost(), F.Host);
        const std::string InHosted = F.Road();
        ASSERT_TRUE(C->Focused());
        C->SetVisible(false);
        ASSERT_TRUE(WaitUntil([&] { return F.Host->Focused(); }));
        const std::string InHost = F.Road();
        F.Other->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return F.Other->Focused(); }));
        const std::string Elsewhere = F.Road();
        EXPECT_NE(InHost, Elsewhere) << "the road tells the host's focus";
        EXPECT_EQ(InHosted, InHost);
    }
}
