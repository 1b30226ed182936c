// Every control a grid, a tree or the inspector places on itself is hosted by it, both ways: the
// host hears each key of what it hosts once, and the host exits exactly when the focus leaves it
// and its controls, never when the focus moves between them. Real toolkit keys.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "dataaware/inspector/daInspector.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/SynthInput.h"
#include "platform/gui/TreeView.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "tree/LeanStringTree.h"
#include "tree/LeanTreeEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// A form with one host, its control focused, and an edit beside it to click.
struct THostForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TEdit* Other = new TEdit(&Form);
    TWinControl* Host = nullptr;
    // The control the host placed, focused by Start.
    std::function<TWinControl*()> Hosted;
    // What the host does on leaving, where it has a work of its own to do (a data grid cancels an
    // untouched new record): true when it is done.
    std::function<bool()> LeftWorkDone;
    std::map<Word, int> HostKeys;
    int Exits = 0, Enters = 0;

    THostForm() {
        Form.SetBounds(0, 0, 560, 320);
        Other->SetParent(&Form);
        Other->SetBounds(10, 270, 100, 22);
    }
    void Watch() {
        Host->OnKeyDown = [this](TObject*, Word& Key, TShiftState) { ++HostKeys[Key]; };
        Host->OnExit = [this](TObject*) { ++Exits; };
        Host->OnEnter = [this](TObject*) { ++Enters; };
    }
    bool FocusInside() const { return Host->HostsFocusOf(GetFocus()); }
};

TDataSet* NewDataSet(TComponent* Owner) {
    auto* DS = new TMemDataSet(Owner);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->FieldDefs().Add(u"BORN", ftDate);
    DS->Open();
    for (int I = 1; I <= 3; ++I) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(I);
        DS->FieldByName(u"NAME")->SetAsString(u"name" + IntToStr(I));
        DS->FieldByName(u"BORN")->SetAsDateTime(EncodeDate(2020, 1, I));
        DS->Post();
    }
    DS->First();
    return DS;
}

enum TGridControl { gcEditor, gcCellControl, gcSearchEditor, gcDatePicker };

// A data grid over three records, a new record inserted before the first (untouched, so that
// leaving the grid cancels it), with one of the controls it places focused.
void MakeGrid(THostForm& F, TGridControl Which) {
    TDataSet* DS = NewDataSet(&F.Form);
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 0, 520, 200);
    Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgEditing, dgCancelOnExit});
    auto* Edit = Which == gcCellControl ? new TdaDBEdit(&F.Form) : nullptr;
    if (Edit) {
        Edit->SetName(u"NameEdit");
        Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
    }
    if (Which == gcSearchEditor) Grid->SetShowSearchRow(true);
    F.Host = Grid;
    F.Form.Show();
    Grid->SetDataSource(Source);
    Grid->SetFocus();
    Grid->SetActiveField(Which == gcDatePicker ? u"BORN" : u"NAME");
    ProcessMessages();
    DS->Insert();
    ProcessMessages();
    F.LeftWorkDone = [Grid, DS] {
        return DS->State() == dsBrowse && DS->RecordCount() == 3 && !Grid->HasFocus();
    };
    F.Hosted = [Grid, Which, Edit]() -> TWinControl* {
        switch (Which) {
        case gcEditor:
            SynthKey(Grid, VK_F2);
            return Grid->InplaceEditor();
        case gcCellControl:
            SynthKey(Grid, VK_F2);
            return Edit;
        case gcSearchEditor:
            Grid->ShowSearchEditor(1);
            ProcessMessages();
            return Grid->SearchEditor();
        case gcDatePicker:
            SynthKey(Grid, VK_F2);
            return Grid->DateTimePicker();
        }
        return nullptr;
    };
}

void MakeTreeView(THostForm& F) {
    auto* Tree = new TTreeView(&F.Form);
    Tree->SetParent(&F.Form);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetTreeStyleBits(TVS_EDITLABELS, true);
    HTREEITEM First = Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Alpha", 1);
    Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Beta", 2);
    F.Host = Tree;
    F.Form.Show();
    F.Hosted = [Tree, First]() -> TWinControl* {
        Tree->SetFocus();
        Tree->SelectItem(First);
        return Tree->EditLabel(First);
    };
}

void MakeStringTree(THostForm& F) {
    auto* Tree = new TLeanStringTree(&F.Form);
    Tree->SetParent(&F.Form);
    Tree->SetBounds(0, 0, 300, 200);
    auto* Options = Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toEditable});
    Tree->OnGetText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, TVSTTextType, String& Text) {
        Text = u"node";
    };
    Tree->SetRootNodeCount(3);
    F.Host = Tree;
    F.Form.Show();
    F.Hosted = [Tree]() -> TWinControl* {
        Tree->SetFocus();
        Tree->SetFocusedNode(Tree->GetFirst());
        SynthKey(Tree, VK_F2);
        auto Link = std::dynamic_pointer_cast<TStringEditLink>(Tree->EditLink());
        return Link ? Link->Edit() : nullptr;
    };
}

void MakeInspector(THostForm& F) {
    auto* Insp = new TdaDataInspector(&F.Form);
    Insp->SetParent(&F.Form);
    Insp->SetBounds(0, 0, 300, 200);
    for (const char16_t* Caption : {u"Pin", u"Mode", u"Baud"}) {
        TdaInspectorItem* It = Insp->Items()->Add();
        It->SetCaption(Caption);
        It->SetEditText(u"text");
    }
    F.Host = Insp;
    F.Form.Show();
    F.Hosted = [Insp]() -> TWinControl* {
        Insp->SetFocus();
        Insp->SetActiveItem(static_cast<TdaInspectorItem*>(Insp->Items()->Items(1)));
        ProcessMessages();
        return Insp->InplaceEditor();
    };
}

enum TLeave { acTab, acEnter, acEscape, acHide, acElsewhere };

const char* ActionName(TLeave A) {
    static const char* const Names[] = {"Tab", "Enter", "Escape", "hide", "click elsewhere"};
    return Names[A];
}

} // namespace

// {grid editor, cell control, search editor, date picker, tree view edit, string tree edit,
// inspector editor} x {Tab, Enter, Escape, hiding it while focused, a click elsewhere}: the host
// hears the key at most once, some control keeps the focus, and the host exits once exactly when
// the focus has left it and its controls (its leaving work done), else not at all; it never
// enters again.
TEST(HostedControls, TheHostHearsEachKeyOnceAndExitsExactlyWhenTheFocusLeavesItAndItsControls) {
    const std::pair<const char*, std::function<void(THostForm&)>> Hosts[] = {
        {"grid editor", [](THostForm& F) { MakeGrid(F, gcEditor); }},
        {"cell control", [](THostForm& F) { MakeGrid(F, gcCellControl); }},
        {"search editor", [](THostForm& F) { MakeGrid(F, gcSearchEditor); }},
        {"date picker", [](THostForm& F) { MakeGrid(F, gcDatePicker); }},
        {"tree view edit", MakeTreeView},
        {"string tree edit", MakeStringTree},
        {"inspector editor", MakeInspector},
    };
    for (const auto& [Name, Make] : Hosts) {
        for (TLeave Action : {acTab, acEnter, acEscape, acHide, acElsewhere}) {
            SCOPED_TRACE(std::string(Name) + ", " + ActionName(Action));
            THostForm F;
            Make(F);
            TWinControl* C = F.Hosted();
            ASSERT_NE(C, nullptr);
            C->SetFocus();
            ASSERT_TRUE(WaitUntil([&] { return C->Focused(); }));
            EXPECT_EQ(C->KeyHost(), F.Host);
            F.Watch();
            Word Key = 0;
            switch (Action) {
            case acTab:
                Key = VK_TAB;
                break;
            case acEnter:
                Key = VK_RETURN;
                break;
            case acEscape:
                Key = VK_ESCAPE;
                break;
            case acHide:
                C->SetVisible(false);
                break;
            case acElsewhere:
                SynthSystemClick(F.Other, {5, 5});
                EXPECT_TRUE(WaitUntil([&] { return F.Other->Focused(); }));
                break;
            }
            if (Key) SynthKey(C, Key);
            ProcessMessages();
            EXPECT_NE(GetFocus(), HWND(0)) << "a control keeps the focus";
            if (Key) {
                EXPECT_LE(F.HostKeys[Key], 1);
            }
            const bool Inside = F.FocusInside();
            if (Action == acElsewhere) {
                EXPECT_FALSE(Inside);
            }
            EXPECT_EQ(F.Exits, Inside ? 0 : 1);
            EXPECT_EQ(F.Enters, 0);
            if (!Inside && F.LeftWorkDone) {
                EXPECT_TRUE(F.LeftWorkDone());
            }
        }
    }
}
