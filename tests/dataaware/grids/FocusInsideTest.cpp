// A host has the focus while a control it hosts has it: each road that asks whether a host has the
// focus behaves with the focus in the hosted control as with the focus in the host itself, and
// otherwise as with the focus elsewhere. Real toolkit keys.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/edits/daDBEdit.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/SynthInput.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "tree/LeanStringTree.h"
#include "tree/LeanTreeEditor.h"

#include <gtest/gtest.h>

#include <functional>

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
    std::function<TColorRef()> Road;

    TFocusForm() {
        Form.SetBounds(0, 0, 560, 320);
        Other->SetParent(&Form);
        Other->SetBounds(10, 270, 100, 22);
    }
};

// A client point of the control as it paints now.
TColorRef ClientPixel(TWinControl* Control, int X, int Y) {
    auto B = GrabControl(Control);
    const TPoint Origin = Control->ClientOrigin();
    const TPoint Screen = Control->Parent()->ClientToScreen(TPoint{Control->Left(), Control->Top()});
    return RgbOf(*B, X + Origin.X - Screen.X, Y + Origin.Y - Screen.Y);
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

} // namespace

// Rows: the roads that ask whether a host has the focus (the inspector's record move is held by
// InspectorBound.ARecordMoveKeepsTheFocusedPickListRowsCombo). Each road's answer with the focus
// in the hosted control is its answer with the focus in the host, and not the one it gives with the
// focus elsewhere.
TEST(FocusInside, EachRoadTakesTheFocusInAHostedControlAsTheHosts) {
    const std::pair<const char*, std::function<void(TFocusForm&)>> Roads[] = {
        {"data grid repaint, cell control focused", DataGridRepaint},
        {"string tree repaint, node editor focused", StringTreeRepaint},
    };
    for (const auto& [Name, Make] : Roads) {
        SCOPED_TRACE(Name);
        TFocusForm F;
        Make(F);
        TWinControl* C = F.FocusHosted();
        ASSERT_NE(C, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return C->Focused(); }));
        ASSERT_EQ(C->KeyHost(), F.Host);
        const TColorRef InHosted = F.Road();
        ASSERT_TRUE(C->Focused());
        C->SetVisible(false);
        ASSERT_TRUE(WaitUntil([&] { return F.Host->Focused(); }));
        const TColorRef InHost = F.Road();
        F.Other->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return F.Other->Focused(); }));
        const TColorRef Elsewhere = F.Road();
        EXPECT_NE(InHost, Elsewhere) << "the road tells the host's focus";
        EXPECT_EQ(InHosted, InHost);
    }
}
