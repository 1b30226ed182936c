// The library's tree view: its nodes and their stream (checked against a reader written with
// Python's struct from the format's tables), check boxes, radio groups, the greyed state,
// multi-selection, what it paints, the hint of a node too wide to show, the picture of a dragged
// node with the drop target under the pointer, and the native tooltip.
#include "dataaware/grids/daTreeView.h"

#include "dataaware/grids/GridTestSupport.h"
#include "platform/base/Filer.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"
#include "platform/gui/Themes.h"
#include "support/ToolkitProbes.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace {

std::string Reader() {
    return MORVANE_SOURCE_DIR "/tests/dataaware/grids/data/tree_nodes.py";
}

struct TTreeForm {
    TForm* Form;
    TdaTreeView* Tree;
    TTreeForm() {
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 320, 260);
        Tree = new TdaTreeView(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(4, 4, 300, 240);
    }
    ~TTreeForm() { delete Form; }
    TPoint LabelPoint(TdaTreeNode* N) const {
        const TRect R = N->DisplayRect(true);
        return {R.Left + 4, (R.Top + R.Bottom) / 2};
    }
    TPoint BoxPoint(TdaTreeNode* N) const {
        const TRect R = N->DisplayRect(true);
        return {R.Left - 8, (R.Top + R.Bottom) / 2};
    }
};

// A client point of a control in its grab, which holds the control's border too.
TPoint InGrab(TWinControl* C, TPoint Client) {
    const TPoint Origin = C->ClientToScreen({0, 0});
    const TPoint Window = C->Parent()->ClientToScreen({C->Left(), C->Top()});
    return {Client.X + Origin.X - Window.X, Client.Y + Origin.Y - Window.Y};
}

// A tree with both strings, images, check boxes, radio nodes and depth.
void FillSample(TdaTreeView* T) {
    TdaTreeNodes* I = T->Items();
    TdaTreeNode* F = I->Add(nullptr, u"Fields");
    F->SetImageIndex(2);
    F->SetSelectedIndex(3);
    TdaTreeNode* A = I->AddChild(F, u"Größe");
    A->SetCheckboxType(datvctCheckbox);
    A->SetChecked(true);
    A->SetData(7);
    A->StringData = u"SIZE";
    TdaTreeNode* B = I->AddChild(F, u"Colour");
    B->SetCheckboxType(datvctCheckbox);
    B->SetChecked(true);
    B->SetGrayed(true);
    B->StringData2 = u"colour key";
    F->Expand(false);
    TdaTreeNode* R = I->Add(nullptr, u"Radio");
    TdaTreeNode* On = I->AddChild(R, u"on");
    On->SetCheckboxType(datvctRadioGroup);
    TdaTreeNode* Off = I->AddChild(R, u"off");
    Off->SetCheckboxType(datvctRadioGroup);
    On->SetChecked(true);
    TdaTreeNode* Long = I->Add(nullptr, String(300, u'x'));
    Long->SetOverlayIndex(0);
    Long->SetData(-5);
}

const char* SampleDump = "Fields|2|3|-1|-1|0|0|1|0||\n"
                         "  Größe|0|0|1|-1|1|1|0|7|SIZE|\n"
                         "  Colour|0|0|1|-1|1|3|0|0||colour key\n"
                         "Radio|0|0|-1|-1|0|0|0|0||\n"
                         "  on|0|0|1|-1|2|1|0|0||\n"
                         "  off|0|0|1|-1|2|0|0|0||\n";

std::string Dump(TdaTreeView* T) {
    std::string S;
    for (TdaTreeNode* N = T->Items()->GetFirstNode(); N; N = N->GetNext())
        S += std::string(2 * N->Level(), ' ') + StringToUtf8(N->Text()) + "|" +
             std::to_string(N->ImageIndex()) + "|" + std::to_string(N->SelectedIndex()) + "|" +
             std::to_string(N->StateIndex()) + "|" + std::to_string(N->CheckboxType()) + "|" +
             (N->Checked() ? "C" : "") + (N->Grayed() ? "G" : "") + "|" + std::to_string(N->Data()) + "|" +
             StringToUtf8(N->StringData) + "|" + StringToUtf8(N->StringData2) + "\n";
    return S;
}

} // namespace

TEST(TreeNodes, OurStreamDecodesWithTheStructReaderAndItsStreamsLoadBack) {
    TTempFolder Temp;
    TTreeForm F;
    FillSample(F.Tree);
    const std::string Mine = Temp.Sys("mine.nodes");
    F.Tree->SaveToFile(Temp / "mine.nodes");
    const TChildRun Run = RunProgram({"python3", Reader(), "dump", Mine});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    // The long text is cut to 255 bytes.
    EXPECT_EQ(Run.Output, std::string(SampleDump) + std::string(255, 'x') + "|0|0|-1|0|0|0|0|-5||\n");
    EXPECT_EQ(F.Tree->StreamVersion(), 1);
    // What we write reads back the same, expansion only when asked for.
    TTreeForm G;
    G.Tree->LoadFromFile(Temp / "mine.nodes");
    EXPECT_EQ(Dump(G.Tree),
              Dump(F.Tree).replace(Dump(F.Tree).rfind('x') + 1 - 300, 300, std::string(255, 'x')));
    EXPECT_FALSE(G.Tree->Items()->GetFirstNode()->Expanded());
    G.Tree->SetStreamExpandedNode(true);
    G.Tree->LoadFromFile(Temp / "mine.nodes");
    EXPECT_TRUE(G.Tree->Items()->GetFirstNode()->Expanded());

    // The reader's own stream loads.
    const std::string Theirs = Temp.Sys("theirs.nodes");
    ASSERT_TRUE(RunProgram({"python3", Reader(), "write", Theirs}).Succeeded);
    TTreeForm H;
    H.Tree->SetStreamExpandedNode(true);
    H.Tree->LoadFromFile(Temp / "theirs.nodes");
    EXPECT_EQ(H.Tree->Items()->Count(), 7);
    TdaTreeNode* Size = H.Tree->Items()->FindNodeInfo(u"size", false, sdStoreData1);
    ASSERT_NE(Size, nullptr);
    EXPECT_EQ(Size->Text(), u"Größe");
    EXPECT_EQ(Size->Data(), 7);
    EXPECT_TRUE(Size->Checked());
    EXPECT_TRUE(Size->Parent()->Expanded());
    TdaTreeNode* Colour = H.Tree->Items()->FindNodeInfo(u"COLOUR KEY", false, sdStoreData2);
    ASSERT_NE(Colour, nullptr);
    EXPECT_TRUE(Colour->Grayed());
    EXPECT_EQ(H.Tree->Items()->FindNode(u"ON", false)->Checked(), true);
    EXPECT_EQ(H.Tree->Items()->FindNode(u"OF", false), nullptr);
    // And written again it is the same bytes.
    H.Tree->SaveToFile(Temp / "again.nodes");
    EXPECT_EQ(ReadBytes(Temp.Sys("again.nodes")), ReadBytes(Theirs));
}

TEST(TreeNodes, DamagedStreamsAreRefusedWholeWithTheTreeUnchanged) {
    TTreeForm F;
    FillSample(F.Tree);
    TMemoryStream Good;
    F.Tree->SaveToStream(&Good);
    const std::string Bytes(reinterpret_cast<const char*>(Good.Memory()), size_t(Good.Size()));
    auto Int = [](std::int32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
    struct Case {
        const char* Name;
        std::string Stream;
    };
    const Case Cases[] = {
        {"empty", ""},
        {"cut in the count", Bytes.substr(0, 2)},
        {"cut in a record", Bytes.substr(0, 30)},
        {"cut before the last child", Bytes.substr(0, Bytes.size() - 3)},
        {"negative count", Int(-1)},
        {"a count beyond the stream", Int(1000000) + Bytes.substr(4)},
        {"a record size below the fixed part", Bytes.substr(0, 4) + Int(10) + Bytes.substr(8)},
        {"a child count beyond the stream",
         [&] {
             std::string S = Bytes;
             S.replace(4 + 4 + 34, 4, Int(999));
             return S;
         }()},
        {"a string length beyond the stream",
         [&] {
             std::string S = Bytes;
             S.replace(4 + 4 + 26, 4, Int(1 << 30));
             return S;
         }()},
        {"an overlay index the item cannot hold",
         [&] {
             std::string S = Bytes;
             S.replace(4 + 4 + 12, 4, Int(0x7fffffff));
             return S;
         }()},
        {"a state index the item cannot hold",
         [&] {
             std::string S = Bytes;
             S.replace(4 + 4 + 8, 4, Int(16));
             return S;
         }()},
        {"a negative overlay index below none",
         [&] {
             std::string S = Bytes;
             S.replace(4 + 4 + 12, 4, Int(-2));
             return S;
         }()},
        {"a child's overlay index of the largest int (found by fuzzing)",
         ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/grids/data/tvstream-overlay-index-overflow.bin")},
    };
    const std::string Before = Dump(F.Tree);
    for (const Case& C : Cases) {
        TMemoryStream M;
        if (!C.Stream.empty()) M.WriteBuffer(C.Stream.data(), Int64(C.Stream.size()));
        EXPECT_THROW(F.Tree->LoadFromStream(&M), EReadError) << C.Name;
        EXPECT_EQ(Dump(F.Tree), Before) << C.Name;
    }
    // A stream positioned at its end still reads from the start.
    Good.SetPosition(Good.Size());
    TTreeForm G;
    G.Tree->LoadFromStream(&Good);
    EXPECT_EQ(G.Tree->Items()->Count(), F.Tree->Items()->Count());
    // The last overlay the item holds still loads.
    std::string Last = Bytes;
    Last.replace(4 + 4 + 12, 4, Int(14));
    TMemoryStream M;
    M.WriteBuffer(Last.data(), Int64(Last.size()));
    M.SetPosition(0);
    G.Tree->LoadFromStream(&M);
    EXPECT_EQ(G.Tree->Items()->GetFirstNode()->OverlayIndex(), 14);
}

// A stream nested as deep as the reader allows loads, is written again the same, and the tree
// goes away, all on a stack of 1 MB (a call per level took more than that, and more than 8 MB
// under the address sanitizer); one level deeper is refused.
TEST(TreeNodes, AStreamNestedToTheDeepestLevelLoads) {
    rlimit Stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &Stack), 0);
    const rlimit Small{std::min<rlim_t>(Stack.rlim_cur, 1 << 20), Stack.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &Small), 0);
    TScopeExit Restore([&] { setrlimit(RLIMIT_STACK, &Stack); });
    auto Chain = [](int Nodes) { // each node the only child of the one before
        auto Int = [](std::int32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
        std::string S = Int(1);
        for (int I = 0; I < Nodes; ++I) {
            std::string Fixed(39, '\0');
            Fixed.replace(8, 4, Int(-1)); // no state image
            Fixed.replace(34, 4, Int(I + 1 < Nodes ? 1 : 0));
            S += Int(39) + Fixed;
        }
        return S;
    };
    const int Levels = 10000;
    TTreeForm F;
    TMemoryStream M;
    const std::string Bytes = Chain(Levels);
    M.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    M.SetPosition(0);
    F.Tree->LoadFromStream(&M);
    EXPECT_EQ(F.Tree->Items()->Count(), Levels);
    TdaTreeNode* N = F.Tree->Items()->GetFirstNode();
    while (N->GetFirstChild())
        N = N->GetFirstChild();
    EXPECT_EQ(N->Level(), Levels - 1);
    TMemoryStream Again;
    F.Tree->SaveToStream(&Again);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(Again.Memory()), size_t(Again.Size())) == Bytes);
    F.Tree->Items()->Clear();
    EXPECT_EQ(F.Tree->Items()->Count(), 0);

    const std::string Deeper = Chain(Levels + 1);
    TMemoryStream D;
    D.WriteBuffer(Deeper.data(), Int64(Deeper.size()));
    D.SetPosition(0);
    EXPECT_THROW(F.Tree->LoadFromStream(&D), EReadError);
}

TEST(TreeNodes, NodeRulesAsTheyStand) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* A = I->Add(nullptr, u"ABC");
    TdaTreeNode* B = I->Add(nullptr, u"ABCD");
    TdaTreeNode* C = I->AddChild(A, u"child");
    // A check box node takes no state image 2.
    B->SetCheckboxType(datvctCheckbox);
    B->SetStateIndex(2);
    EXPECT_EQ(B->StateIndex(), 1);
    EXPECT_EQ(I->FindNode(u"abc", false), A);
    // Moving a node onto its own child changes nothing.
    int Changes = 0;
    F.Tree->OnChange = [&](TObject*, TdaTreeNode*) { ++Changes; };
    A->MoveTo(C, danaAddChild);
    EXPECT_EQ(C->Parent(), A);
    EXPECT_EQ(Changes, 0);
    // Moving B under A keeps its object and text; A stays expanded with its children.
    B->MoveTo(A, danaAddChildFirst);
    EXPECT_EQ(A->GetFirstChild(), B);
    EXPECT_EQ(B->Text(), u"ABCD");
    EXPECT_EQ(A->Count(), 2);
    EXPECT_EQ(I->Item(1), B);
    EXPECT_EQ(I->Item(2), C);
    EXPECT_EQ(C->AbsoluteIndex(), 2);
    EXPECT_THROW(I->Item(3), ETreeViewError);
    EXPECT_THROW(A->Item(5), ETreeViewError);
    // Deleting the last children leaves the parent without an expand button.
    delete B;
    delete C;
    EXPECT_FALSE(A->HasChildren());
    EXPECT_EQ(I->Count(), 1);
}

TEST(TreeNodes, ANodeDeletedInCodeIsReportedOnceWhateverRoadItGoes) {
    // Declared first: the tree tells about its nodes as it goes.
    std::vector<std::string> Seen;
    TTreeForm F;
    F.Tree->OnItemChange = [&](TObject*, TdaTreeNode* N, TdaItemChangeAction Action, const Variant&) {
        if (Action == icaDelete) Seen.push_back("change " + StringToUtf8(N->Text()));
    };
    F.Tree->OnDeletion = [&](TObject*, TdaTreeNode* N) {
        Seen.push_back("deletion " + StringToUtf8(N->Text()));
    };
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* A = I->Add(nullptr, u"A");
    I->AddChild(A, u"A1");
    TdaTreeNode* B = I->Add(nullptr, u"B");
    TdaTreeNode* C = I->Add(nullptr, u"C");
    I->Delete(A);
    B->Delete();
    delete C;
    EXPECT_EQ(Seen, (std::vector<std::string>{"deletion A1", "change A1", "deletion A", "change A",
                                              "deletion B", "change B", "deletion C", "change C"}));
    EXPECT_EQ(I->Count(), 0);
}

TEST(TreeNodes, ItemChangeTellsEachAddTextAndImageOnceBeforeTheChange) {
    // Declared first: the tree tells about its nodes as it goes.
    std::vector<std::string> Seen;
    TTreeForm F;
    F.Tree->OnItemChange = [&](TObject*, TdaTreeNode* N, TdaItemChangeAction Action, const Variant& V) {
        static const char* Names[] = {"add", "delete", "text", "image"};
        Seen.push_back(std::string(Names[Action]) + "|" + StringToUtf8(N->Text()) + "|" +
                       (V.IsEmpty() ? "empty" : StringToUtf8(V.AsString())));
    };
    TdaTreeNode* N = F.Tree->Items()->Add(nullptr, u"Motors");
    N->SetText(u"Servos");
    N->SetText(u"");
    N->SetImageIndex(3);
    EXPECT_EQ(Seen, (std::vector<std::string>{"add||empty", "text|Motors|Servos", "text|Servos|empty",
                                              "image||3"}));
}

TEST(TreeNodes, AFormDefinitionKeepsTheNodes) {
    TBytesStream Definition;
    {
        TTreeForm F;
        F.Tree->SetLineColor(clRed);
        TdaTreeNode* Parts = F.Tree->Items()->Add(nullptr, u"Parts");
        F.Tree->Items()->AddChild(Parts, u"Motors");
        TWriter Writer(&Definition);
        Writer.WriteProperties(F.Tree);
    }
    Definition.SetPosition(0);
    TTreeForm G;
    TReader Reader(&Definition);
    Reader.ReadProperties(G.Tree);
    EXPECT_EQ(G.Tree->LineColor(), clRed);
    EXPECT_EQ(G.Tree->StreamVersion(), 1);
    TdaTreeNode* Parts = G.Tree->Items()->GetFirstNode();
    ASSERT_NE(Parts, nullptr);
    EXPECT_EQ(Parts->Text(), u"Parts");
    ASSERT_NE(Parts->GetFirstChild(), nullptr);
    EXPECT_EQ(Parts->GetFirstChild()->Text(), u"Motors");
    EXPECT_EQ(G.Tree->Items()->Count(), 2);
    // A damaged node stream (more top-level nodes than it holds) is refused as the definition's
    // error, the tree left as it was.
    TBytes Bytes(Definition.Bytes().begin(), Definition.Bytes().begin() + Definition.Size());
    const std::string Name = "Items.Data";
    const auto At = std::search(Bytes.begin(), Bytes.end(), Name.begin(), Name.end());
    ASSERT_NE(At, Bytes.end());
    // After the name: the binary value's mark and its 32-bit size, then the node count.
    const std::size_t Count = static_cast<std::size_t>(At - Bytes.begin()) + Name.size() + 1 + 4;
    ASSERT_EQ(Bytes[Count], 1);
    Bytes[Count] = 9;
    TBytesStream Damaged(Bytes);
    TTreeForm H;
    TReader DamagedReader(&Damaged);
    EXPECT_THROW(DamagedReader.ReadProperties(H.Tree), EReadError);
    EXPECT_EQ(H.Tree->Items()->Count(), 0);
}

TEST(TreeView, WithoutAWindowWhatTheWindowHoldsAnswersNoneAndSortingFalse) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* B = I->Add(nullptr, u"b");
    TdaTreeNode* A = I->Add(nullptr, u"a");
    I->AddChild(B, u"y");
    I->AddChild(B, u"x");
    F.Tree->SetSelected(B);
    ASSERT_FALSE(F.Tree->HandleAllocated());
    EXPECT_FALSE(F.Tree->AlphaSort());
    EXPECT_FALSE(F.Tree->CustomSort(nullptr, 0));
    EXPECT_EQ(I->GetFirstNode(), B) << "nothing sorted";
    EXPECT_EQ(F.Tree->TopItem(), nullptr);
    EXPECT_EQ(F.Tree->Selected(), nullptr);
    EXPECT_EQ(F.Tree->DropTarget(), nullptr);
    // A sort type set meanwhile sorts the tree as soon as the window is there.
    F.Tree->SetSortType(datstText);
    EXPECT_EQ(I->GetFirstNode(), B);
    F.Form->Show();
    F.Tree->HandleNeeded();
    ProcessMessages();
    EXPECT_EQ(I->GetFirstNode(), A);
    EXPECT_EQ(B->GetFirstChild()->Text(), u"x");
    EXPECT_EQ(F.Tree->TopItem(), A);
    EXPECT_EQ(F.Tree->Selected(), B) << "selected before the window, shown selected with it";
    EXPECT_TRUE(F.Tree->AlphaSort());
}

TEST(TreeView, ANewWindowKeepsTheNodesTheSelectionAndTheTopNode) {
    // Each of these changes makes a new window.
    const std::vector<std::pair<const char*, std::function<void(TdaTreeView*)>>> Changes = {
        {"border style", [](TdaTreeView* T) { T->SetBorderStyle(Controls::bsNone); }},
        {"colour", [](TdaTreeView* T) { T->SetColor(clYellow); }},
        {"flat border", [](TdaTreeView* T) { T->SetCtl3D(false); }},
    };
    for (const auto& [What, Change] : Changes) {
        SCOPED_TRACE(What);
        int Deletions = 0; // outlives the tree, which tells about its nodes as it goes
        TTreeForm F;
        FillSample(F.Tree);
        for (int I = 0; I < 30; ++I)
            F.Tree->Items()->Add(nullptr, u"row " + IntToStr(I));
        F.Form->Show();
        ProcessMessages();
        TdaTreeNode* Colour = F.Tree->Items()->FindNode(u"Colour", false);
        TdaTreeNode* Top = F.Tree->Items()->FindNode(u"row 3", false);
        F.Tree->SetSelected(Colour);
        F.Tree->SetTopItem(Top);
        const std::string Before = Dump(F.Tree);
        F.Tree->OnDeletion = [&](TObject*, TdaTreeNode*) { ++Deletions; };
        const HWND Old = F.Tree->Handle();
        Change(F.Tree);
        ProcessMessages();
        ASSERT_NE(F.Tree->Handle(), Old) << "a new window";
        EXPECT_EQ(Dump(F.Tree), Before);
        EXPECT_EQ(F.Tree->Selected(), Colour);
        EXPECT_EQ(F.Tree->TopItem(), Top);
        EXPECT_EQ(Deletions, 0);
        F.Tree->OnDeletion = nullptr;
    }
}

TEST(TreeView, ATreeRefusesExpansionWhileItLoads) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* Parts = I->Add(nullptr, u"Parts");
    I->AddChild(Parts, u"Motors");
    int Expanded = 0;
    F.Tree->OnExpanded = [&](TObject*, TdaTreeNode*) { ++Expanded; };
    F.Tree->SetComponentState(F.Tree->ComponentState() + TComponentState{csLoading});
    Parts->Expand(false);
    EXPECT_FALSE(Parts->Expanded());
    EXPECT_EQ(Expanded, 0);
    F.Tree->Loaded();
    Parts->Expand(false);
    EXPECT_TRUE(Parts->Expanded());
    EXPECT_EQ(Expanded, 1);

    // Nodes a loading form reads from its definition keep their stored expansion: the refusal is
    // for expansion asked for meanwhile, and would otherwise drop what was stored. Nothing is
    // reported while the form is half made.
    TMemoryStream Stream;
    F.Tree->SaveToStream(&Stream);
    TTreeForm G;
    G.Tree->SetStreamExpandedNode(true);
    G.Tree->OnExpanded = [&](TObject*, TdaTreeNode*) { ++Expanded; };
    G.Tree->SetComponentState(G.Tree->ComponentState() + TComponentState{csLoading});
    G.Tree->LoadFromStream(&Stream);
    G.Tree->Loaded();
    ASSERT_NE(G.Tree->Items()->GetFirstNode(), nullptr);
    EXPECT_TRUE(G.Tree->Items()->GetFirstNode()->Expanded());
    EXPECT_EQ(Expanded, 1);
}

TEST(TreeView, ClicksAndSpaceToggleRadioGroupsCheckBoxesAndTheGreyedState) {
    TTreeForm F;
    FillSample(F.Tree);
    F.Tree->FullExpand();
    F.Form->Show();
    ProcessMessages();
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* On = I->FindNode(u"on", false);
    TdaTreeNode* Off = I->FindNode(u"off", false);
    ASSERT_TRUE(F.Tree->GetHitTestInfoAt(F.BoxPoint(Off).X, F.BoxPoint(Off).Y).Contains(dahtOnStateIcon));
    ClickMessages(F.Tree, F.BoxPoint(Off));
    EXPECT_TRUE(Off->Checked());
    EXPECT_FALSE(On->Checked());
    ClickMessages(F.Tree, F.BoxPoint(Off));
    EXPECT_TRUE(Off->Checked()) << "a ticked radio node stays ticked";

    // Three states: ticked, ticked and grey, unticked.
    TdaTreeNode* Box = I->Add(nullptr, u"three");
    Box->SetCheckboxType(datvctCheckbox);
    int Toggles = 0;
    F.Tree->OnToggleCheckbox = [&](TObject*, TdaTreeNode*) { ++Toggles; };
    F.Tree->SetOptions(F.Tree->Options() + TdaTreeViewOptions{datvo3StateCheckbox});
    ProcessMessages();
    std::string Seen;
    for (int K = 0; K < 3; ++K) {
        ClickMessages(F.Tree, F.BoxPoint(Box));
        Seen += std::string(Box->Checked() ? "C" : "-") + (Box->Grayed() ? "G" : "-") + " ";
    }
    EXPECT_EQ(Seen, "C- CG -- ");
    EXPECT_EQ(Toggles, 3);
    // Read-only: Space changes nothing and is still consumed.
    F.Tree->SetSelected(Box);
    F.Tree->SetReadOnly(true);
    F.Tree->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(Box->Checked());
    F.Tree->SetReadOnly(false);
    KeyMessages(F.Tree, VK_SPACE);
    EXPECT_TRUE(Box->Checked());
}

TEST(TreeView, SpaceSwallowedByTheKeyHandlerTogglesNothing) {
    TTreeForm F;
    TdaTreeNode* Box = F.Tree->Items()->Add(nullptr, u"box");
    Box->SetCheckboxType(datvctCheckbox);
    F.Form->Show();
    F.Tree->SetSelected(Box);
    ProcessMessages();
    int Toggles = 0;
    F.Tree->OnToggleCheckbox = [&](TObject*, TdaTreeNode*) { ++Toggles; };
    F.Tree->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        if (Key == VK_SPACE) Key = 0;
    };
    KeyMessages(F.Tree, VK_SPACE);
    EXPECT_FALSE(Box->Checked());
    EXPECT_EQ(Toggles, 0);
    F.Tree->OnKeyDown = nullptr;
    KeyMessages(F.Tree, VK_SPACE);
    EXPECT_TRUE(Box->Checked());
    EXPECT_EQ(Toggles, 1);
}

TEST(TreeView, ADoubleClickOnACheckBoxTogglesItOnce) {
    for (const bool Expands : {false, true}) {
        SCOPED_TRACE(Expands ? "expanding" : "not expanding");
        TTreeForm F;
        FillSample(F.Tree);
        TdaTreeViewOptions O = F.Tree->Options();
        if (Expands)
            O.Include(datvoExpandOnDblClk);
        else
            O.Exclude(datvoExpandOnDblClk);
        F.Tree->SetOptions(O);
        TdaTreeNode* Box = F.Tree->Items()->Add(nullptr, u"box");
        Box->SetCheckboxType(datvctCheckbox);
        F.Form->Show();
        ProcessMessages();
        int Toggles = 0;
        F.Tree->OnToggleCheckbox = [&](TObject*, TdaTreeNode*) { ++Toggles; };
        // The first press toggles; the double click's second press is no click of its own.
        DoubleClickMessages(F.Tree, F.BoxPoint(Box));
        EXPECT_TRUE(Box->Checked());
        EXPECT_EQ(Toggles, 1);
    }
}

TEST(TreeView, ALabelEditOfANodeWithoutAnImageStandsOverItsText) {
    struct TCase {
        int ImageIndex;
        bool OverText;
    };
    for (const TCase& C : {TCase{-2, true}, TCase{0, true}}) {
        SCOPED_TRACE(C.ImageIndex);
        TTreeForm F;
        auto Images = std::make_unique<TCustomImageList>(16, 16);
        TBitmap Square(16, 16);
        Images->Add(&Square, nullptr);
        F.Tree->SetImages(Images.get());
        F.Tree->SetReadOnly(false);
        TdaTreeNode* N = F.Tree->Items()->Add(nullptr, u"Motors");
        N->SetImageIndex(C.ImageIndex);
        F.Form->Show();
        ProcessMessages();
        ASSERT_TRUE(N->EditText());
        TCustomEdit* Box = F.Tree->GetEditControl();
        ASSERT_NE(Box, nullptr);
        const TRect Text = N->DisplayRect(true);
        EXPECT_EQ(Box->Left(), std::max(Text.Left, 0));
        // Moved or resized later, it comes back to the text.
        Box->SetBounds(Text.Left + 30, Box->Top(), Box->Width() + 10, Box->Height());
        EXPECT_EQ(Box->Left(), C.ImageIndex == -2 ? std::max(Text.Left, 0) : Text.Left + 30);
        N->EndEdit(true);
        F.Tree->SetImages(nullptr);
    }
}

TEST(TreeView, AClickOnTheShownTextOfASelectedNodeWithoutAnImageEditsItsLabel) {
    // The window takes the text of such a node for its image and starts no edit there itself.
    struct TCase {
        int ImageIndex;
        bool ReadOnly;
        bool Edits;
    };
    for (const TCase& C : {TCase{-2, false, true}, TCase{-2, true, false}, TCase{0, false, true}}) {
        SCOPED_TRACE(testing::Message() << C.ImageIndex << (C.ReadOnly ? " read-only" : ""));
        TTreeForm F;
        auto Images = std::make_unique<TCustomImageList>(16, 16);
        TBitmap Square(16, 16);
        Images->Add(&Square, nullptr);
        F.Tree->SetImages(Images.get());
        F.Tree->SetOptions(F.Tree->Options() + TdaTreeViewOptions{datvoEditText});
        F.Tree->SetReadOnly(C.ReadOnly);
        TdaTreeNode* N = F.Tree->Items()->Add(nullptr, u"Motors");
        N->SetImageIndex(C.ImageIndex);
        F.Form->Show();
        F.Tree->SetSelected(N);
        F.Tree->SetFocus();
        ProcessMessages();
        ClickMessages(F.Tree, F.LabelPoint(N));
        EXPECT_EQ(F.Tree->IsEditing(), C.Edits);
        if (F.Tree->IsEditing()) {
            EXPECT_EQ(F.Tree->GetEditControl()->Text(), u"Motors");
        }
        N->EndEdit(true);
        F.Tree->SetImages(nullptr);
    }
}

// A double click on the label of a node that was not selected selects it and starts no label
// edit, whether the double click expands or not.
TEST(TreeView, ADoubleClickOnALabelStartsNoLabelEdit) {
    for (const bool Expands : {false, true}) {
        SCOPED_TRACE(Expands ? "expanding" : "not expanding");
        TTreeForm F;
        FillSample(F.Tree);
        TdaTreeViewOptions O = F.Tree->Options() + TdaTreeViewOptions{datvoEditText};
        if (Expands)
            O.Include(datvoExpandOnDblClk);
        else
            O.Exclude(datvoExpandOnDblClk);
        F.Tree->SetOptions(O);
        F.Form->Show();
        TdaTreeNode* Second = F.Tree->Items()->GetFirstNode()->GetFirstChild();
        ASSERT_NE(Second, nullptr);
        F.Tree->SetSelected(F.Tree->Items()->GetFirstNode());
        F.Tree->SetFocus();
        ProcessMessages();
        SynthDoubleClick(F.Tree, F.LabelPoint(Second));
        ProcessMessagesFor(GetDoubleClickTime() + 100);
        EXPECT_EQ(F.Tree->Selected(), Second);
        EXPECT_FALSE(F.Tree->IsEditing());
    }
}

TEST(TreeView, MultiSelectionAtOneLevelWithShiftRanges) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    F.Tree->MultiSelectAttributes()->SetEnabled(true);
    F.Tree->MultiSelectAttributes()->SetMultiSelectCheckbox(false);
    F.Tree->MultiSelectAttributes()->SetMultiSelectLevel(1);
    TdaTreeNode* P = I->Add(nullptr, u"P");
    TdaTreeNode* Q = I->Add(nullptr, u"Q");
    std::vector<TdaTreeNode*> Kids;
    for (int K = 0; K < 4; ++K)
        Kids.push_back(I->AddChild(P, u"p" + IntToStr(K)));
    TdaTreeNode* Other = I->AddChild(Q, u"q");
    F.Tree->FullExpand();
    F.Form->Show();
    ProcessMessages();
    ClickMessages(F.Tree, F.LabelPoint(P));
    EXPECT_EQ(F.Tree->Selected(), P);
    EXPECT_EQ(F.Tree->MultiSelectListCount(), 0) << "a top-level node is selected but not multi-selected";
    ClickMessages(F.Tree, F.LabelPoint(Kids[0]));
    ClickMessages(F.Tree, F.LabelPoint(Kids[2]), mbLeft, {ssShift});
    EXPECT_EQ(F.Tree->MultiSelectListCount(), 3);
    EXPECT_TRUE(Kids[1]->MultiSelected());
    EXPECT_FALSE(Kids[3]->MultiSelected());
    // Shift on a child of another parent is a plain click.
    ClickMessages(F.Tree, F.LabelPoint(Other), mbLeft, {ssShift});
    EXPECT_EQ(F.Tree->MultiSelectListCount(), 1);
    EXPECT_TRUE(Other->MultiSelected());
}

TEST(TreeView, ChangeDelayReportsOnceForTheLastNode) {
    TTreeForm F;
    for (const char16_t* T : {u"a", u"b", u"c", u"d"})
        F.Tree->Items()->Add(nullptr, T);
    F.Tree->SetChangeDelay(300);
    std::vector<String> Changed;
    F.Tree->OnChange = [&](TObject*, TdaTreeNode* N) { Changed.push_back(N ? N->Text() : String()); };
    F.Form->Show();
    for (int K = 1; K <= 3; ++K)
        F.Tree->SetSelected(F.Tree->Items()->Item(K));
    EXPECT_TRUE(Changed.empty());
    EXPECT_TRUE(WaitUntil([&] { return !Changed.empty(); }));
    ProcessMessagesFor(400);
    EXPECT_EQ(Changed, std::vector<String>{u"d"});
}

TEST(TreeView, PaintsCheckBoxesRadioButtonsGreyedStateLinesAndSelection) {
    TTreeForm F;
    FillSample(F.Tree);
    F.Tree->FullExpand();
    F.Tree->SetSelected(F.Tree->Items()->FindNode(u"Radio", false));
    F.Form->Show();
    ProcessMessages();
    for (bool Themed : {true, false}) {
        const bool Old = IsThemeActive();
        SetThemeActive(Themed);
        F.Tree->Invalidate();
        auto B = GrabControl(F.Tree);
        // Measured in the look it was painted in: the rows' height follows the look's glyphs.
        const TRect Sel = F.Tree->Selected()->DisplayRect(true);
        SetThemeActive(Old);
        Keep(*B, Themed ? "tree-themed" : "tree-classic");
        TdaTreeNode* Checked = F.Tree->Items()->FindNode(u"Größe", false);
        const TPoint Box = InGrab(F.Tree, F.BoxPoint(Checked));
        // The tick darkens the middle of the ticked box; the unticked radio's middle stays light.
        int Dark = 0;
        for (int Y = Box.Y - 3; Y <= Box.Y + 3; ++Y)
            for (int X = Box.X - 3; X <= Box.X + 3; ++X)
                if (GetRValue(RgbOf(*B, X, Y)) < 100) ++Dark;
        EXPECT_GT(Dark, 3) << Themed;
        const TPoint Off = InGrab(F.Tree, F.BoxPoint(F.Tree->Items()->FindNode(u"off", false)));
        EXPECT_GT(GetRValue(RgbOf(*B, Off.X, Off.Y)), 150) << Themed;
        // The selected node: highlight behind its text while the tree has the focus or not.
        const TPoint Probe = InGrab(F.Tree, {Sel.Right - 2, Sel.Top + 2});
        EXPECT_NE(RgbOf(*B, Probe.X, Probe.Y), ColorToRGB(clWindow)) << Themed;
    }
}

// Under visual styles the greyed state is a check box's disabled look; a radio button takes that
// look only from a disabled tree, its greyed state leaves it as it is.
TEST(TreeView, UnderStylesAGreyedRadioButtonKeepsItsLookAndAGreyedCheckBoxLooksDisabled) {
    const bool Old = IsThemeActive();
    SetThemeActive(true);
    TScopeExit Restore([&] { SetThemeActive(Old); });
    TTreeForm F;
    TdaTreeNode* Group = F.Tree->Items()->Add(nullptr, u"group");
    TdaTreeNode* Radio = F.Tree->Items()->AddChild(Group, u"radio");
    Radio->SetCheckboxType(datvctRadioGroup);
    TdaTreeNode* Box = F.Tree->Items()->AddChild(Group, u"box");
    Box->SetCheckboxType(datvctCheckbox);
    Group->Expand(false);
    F.Form->Show();
    ProcessMessages();
    auto Around = [&](TdaTreeNode* N) {
        const TPoint P = InGrab(F.Tree, F.BoxPoint(N));
        return TRect(P.X - 7, P.Y - 7, P.X + 8, P.Y + 8);
    };
    auto Before = GrabControl(F.Tree);
    Radio->SetGrayed(true);
    Box->SetGrayed(true);
    F.Tree->Invalidate();
    auto Greyed = GrabControl(F.Tree);
    EXPECT_TRUE(SamePicture(*Greyed, *Before, Around(Radio), "radio"));
    EXPECT_TRUE(DifferentPictures(*Greyed, *Before, Around(Box), 4, "check box"));
}

TEST(TreeView, ANodeTooWideShowsItsHintOverItsTextUntilThePointerLeavesOrTimeRunsOut) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* Short = I->Add(nullptr, u"short");
    const String LongText = u"A node whose text runs on well past the right edge of the tree";
    TdaTreeNode* Long = I->Add(nullptr, LongText);
    F.Form->Show();
    ProcessMessages();
    ASSERT_TRUE(F.Tree->Options().Contains(datvoToolTips));
    SynthMouse(F.Tree, smMove, F.LabelPoint(Short));
    EXPECT_EQ(F.Tree->NodeHintWindow(), nullptr) << "a text that fits has no hint";
    SynthMouse(F.Tree, smMove, F.LabelPoint(Long));
    TdaTreeHintWindow* H = F.Tree->NodeHintWindow();
    ASSERT_NE(H, nullptr);
    EXPECT_TRUE(H->Visible());
    EXPECT_EQ(H->Node, Long);
    EXPECT_EQ(H->Caption(), LongText);
    EXPECT_EQ(F.Tree->GetToolTips(), nullptr) << "the window's own tooltips stay off";
    // From 1 pixel left of and 2 above the text, as wide as the text and 6, as tall and 2.
    const TRect T = Long->DisplayRect(true);
    const TPoint At = F.Tree->ClientToScreen({T.Left - 1, T.Top - 2});
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(F.Tree->Font());
    EXPECT_EQ(H->BoundsRect(), Bounds(At.X, At.Y, Measure.Canvas()->TextWidth(LongText) + 6,
                                      Measure.Canvas()->TextHeight(LongText) + 2));
    // Its text in the info colours: dark letters on the info background, in a thin frame.
    auto Picture = GrabControl(H);
    Keep(*Picture, "tree-node-hint");
    int Dark = 0;
    for (int Y = 0; Y < Picture->Height(); ++Y)
        for (int X = 0; X < Picture->Width(); ++X)
            if (GetRValue(RgbOf(*Picture, X, Y)) < 100) ++Dark;
    EXPECT_GT(Dark, 20);
    EXPECT_EQ(RgbOf(*Picture, Picture->Width() - 2, Picture->Height() / 2), ColorToRGB(clInfoBk));
    EXPECT_EQ(RgbOf(*Picture, Picture->Width() - 1, Picture->Height() / 2), ColorToRGB(clWindowFrame));
    EXPECT_EQ(RgbOf(*Picture, 0, 0), ColorToRGB(clWindowFrame));

    // Moving along the node keeps the same hint; another node hides it.
    SynthMouse(F.Tree, smMove, {F.LabelPoint(Long).X + 25, F.LabelPoint(Long).Y});
    EXPECT_EQ(F.Tree->NodeHintWindow(), H);
    SynthMouse(F.Tree, smMove, F.LabelPoint(Short));
    EXPECT_EQ(F.Tree->NodeHintWindow(), nullptr);

    // Leaving the tree hides it at the next tick of its timer. The pointer comes through the
    // system both ways: the system drops a move to where it last saw the pointer, which an
    // earlier test may have left at the very point this one leaves to.
    SynthSystemMouse(F.Tree, smMove, F.LabelPoint(Long));
    ASSERT_NE(F.Tree->NodeHintWindow(), nullptr);
    SynthSystemMouse(F.Form, smMove, {1, F.Form->ClientHeight() - 2});
    EXPECT_TRUE(WaitUntil([&] { return F.Tree->NodeHintWindow() == nullptr; }));

    // Resting on the node, it goes after about four seconds and does not come back while the
    // pointer stays on that node.
    SynthMouse(F.Tree, smMove, F.LabelPoint(Long));
    ASSERT_NE(F.Tree->NodeHintWindow(), nullptr);
    ProcessMessagesFor(1000);
    EXPECT_NE(F.Tree->NodeHintWindow(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return F.Tree->NodeHintWindow() == nullptr; }, 15000));
    SynthMouse(F.Tree, smMove, {F.LabelPoint(Long).X + 10, F.LabelPoint(Long).Y});
    EXPECT_EQ(F.Tree->NodeHintWindow(), nullptr);
}

TEST(TreeView, DraggingANodeShowsItsPictureAndMarksTheNodeUnderThePointerAsDropTarget) {
    TTreeForm F;
    TdaTreeNodes* I = F.Tree->Items();
    TdaTreeNode* A = I->Add(nullptr, u"apples");
    TdaTreeNode* B = I->Add(nullptr, u"bananas");
    TdaTreeNode* C = I->Add(nullptr, u"cherries");
    F.Form->Show();
    ProcessMessages();
    // In manual drag mode a press and a move only select.
    SynthMouse(F.Tree, smDown, F.LabelPoint(A));
    SynthMouse(F.Tree, smMove, F.LabelPoint(C));
    EXPECT_FALSE(F.Tree->Dragging());
    SynthMouse(F.Tree, smUp, F.LabelPoint(C));
    EXPECT_EQ(F.Tree->Selected(), A);

    F.Tree->SetDragMode(dmAutomatic);
    TdaTreeNode* DroppedOn = nullptr;
    F.Tree->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        Accept = Source == F.Tree;
    };
    F.Tree->OnDragDrop = [&](TObject*, TObject*, int, int) { DroppedOn = F.Tree->DropTarget(); };
    const TPoint P = F.LabelPoint(B);
    SynthMouse(F.Tree, smDown, P);
    EXPECT_FALSE(F.Tree->Dragging()) << "a press alone is a click";
    EXPECT_EQ(F.Tree->Selected(), B);
    SynthMouse(F.Tree, smMove, {P.X + 10, P.Y + 3});
    ASSERT_TRUE(F.Tree->Dragging());
    TDragImageList* Images = F.Tree->GetDragImages();
    ASSERT_NE(Images, nullptr);
    EXPECT_EQ(Images->Width(), B->DisplayRect(true).Width());
    EXPECT_EQ(Images->GetHotSpot(), (TPoint{2, 2}));
    const TPoint Over = F.LabelPoint(C);
    SynthMouse(F.Tree, smMove, Over);
    const TPoint Screen = F.Tree->ClientToScreen(Over);
    EXPECT_EQ(Images->DragImageRect(), Bounds(Screen.X - 2, Screen.Y - 2, Images->Width(), Images->Height()));
    EXPECT_EQ(F.Tree->DropTarget(), C);
    EXPECT_TRUE(C->DropTarget());
    EXPECT_FALSE(B->EditText()) << "no label edit while dragging";
    // Leaving the tree keeps naming the last drop target without marking it.
    SynthMouse(F.Tree, smMove, {-40, Over.Y});
    EXPECT_EQ(F.Tree->DropTarget(), C);
    EXPECT_FALSE(C->DropTarget());
    SynthMouse(F.Tree, smMove, Over);
    SynthMouse(F.Tree, smUp, Over);
    EXPECT_EQ(DroppedOn, C);
    EXPECT_FALSE(F.Tree->Dragging());
    EXPECT_EQ(F.Tree->DropTarget(), nullptr);
    EXPECT_EQ(F.Tree->GetDragImages(), nullptr);
    EXPECT_EQ(TDragImageList::ActiveDragImageList(), nullptr);
}

TEST(TreeView, TheNativeTooltipAnswersALongNodeWithItsFirst79Characters) {
    TTreeForm F;
    F.Tree->SetOptions(F.Tree->Options() - TdaTreeViewOptions{datvoToolTips});
    String LongText, MidText = u"A text of some seventy characters that the narrow tree cuts off at the end";
    for (int K = 0; K < 10; ++K)
        LongText += u"word " + IntToStr(K) + u"...";
    ASSERT_GE(Length(LongText), 80);
    ASSERT_LT(Length(MidText), 80);
    TdaTreeNode* Long = F.Tree->Items()->Add(nullptr, LongText);
    TdaTreeNode* Mid = F.Tree->Items()->Add(nullptr, MidText);
    F.Form->Show();
    ProcessMessages();
    F.Tree->SetTreeStyleBits(TVS_NOTOOLTIPS, false);
    SynthMouse(F.Tree, smMove, F.LabelPoint(Long));
    ASSERT_NE(F.Tree->GetToolTips(), nullptr);
    EXPECT_EQ(F.Tree->GetToolTips()->Caption(), Copy(LongText, 1, 79));
    EXPECT_EQ(F.Tree->NodeHintWindow(), nullptr);
    SynthMouse(F.Tree, smMove, F.LabelPoint(Mid));
    ASSERT_NE(F.Tree->GetToolTips(), nullptr);
    EXPECT_EQ(F.Tree->GetToolTips()->Caption(), MidText);
}

TEST(TreeView, ADropTargetShowsTheHighlightAlsoWithoutTheFocus) {
    TTreeForm F;
    FillSample(F.Tree);
    F.Tree->FullExpand();
    auto* Other = new TEdit(F.Form);
    Other->SetParent(F.Form);
    Other->SetBounds(4, 246, 100, 12);
    F.Form->Show();
    Other->SetFocus();
    ProcessMessages();
    ASSERT_FALSE(F.Tree->Focused());
    ASSERT_TRUE(F.Tree->Options().Contains(datvoHideSelection));
    TdaTreeNode* Target = F.Tree->Items()->FindNode(u"Radio", false);
    F.Tree->SetDropTarget(Target);
    auto B = GrabControl(F.Tree);
    const TRect R = Target->DisplayRect(true);
    // A drag from another control leaves the tree unfocused: the node it would drop on is
    // highlighted all the same, where the selection rules would hide it, so that the user sees
    // where the drop goes.
    int Marked = 0;
    for (int X = R.Left; X < R.Right; ++X) {
        const TPoint P = InGrab(F.Tree, {X, R.Top + 1});
        if (RgbOf(*B, P.X, P.Y) == ColorToRGB(clHighlight)) ++Marked;
    }
    EXPECT_GT(Marked, R.Width() / 2);
}

TEST(TreeView, TheSelectedNodesHighlightCoversItsDisplayRect) {
    TTreeForm F;
    FillSample(F.Tree);
    F.Tree->FullExpand();
    F.Tree->SetSelected(F.Tree->Items()->FindNode(u"Radio", false));
    auto* Other = new TEdit(F.Form);
    Other->SetParent(F.Form);
    Other->SetBounds(4, 246, 100, 12);
    F.Form->Show();
    ProcessMessages();
    for (bool Focus : {true, false}) {
        if (Focus) {
            F.Tree->SetFocus();
        } else {
            // Shown without the focus in the inactive colour, unless hidden then.
            F.Tree->SetOptions(F.Tree->Options().Exclude(datvoHideSelection));
            Other->SetFocus();
        }
        ProcessMessages();
        ASSERT_EQ(F.Tree->Focused(), Focus);
        for (bool Themed : {true, false}) {
            const bool Old = IsThemeActive();
            SetThemeActive(Themed);
            F.Tree->Invalidate();
            auto B = GrabControl(F.Tree);
            const TRect R = F.Tree->Selected()->DisplayRect(true);
            SetThemeActive(Old);
            const TColorRef Window = ColorToRGB(F.Tree->Color());
            const TColorRef Mark = ColorToRGB(Focus ? clHighlight : clBtnFace);
            auto At = [&](int X, int Y) {
                const TPoint P = InGrab(F.Tree, {X, Y});
                return RgbOf(*B, P.X, P.Y);
            };
            // The highlight's extent along its top row and down its left column. Focused, a
            // frame of the tree's colour holds the focus rectangle on the rect's edge; else
            // the highlight fills the rect but for the row that parts it from the next node.
            const int Inset = Focus ? 1 : 0;
            const int Row = R.Top + Inset, Column = R.Left + Inset;
            int First = -1, Last = -1, Top = -1, Bottom = -1;
            for (int X = R.Left - 3; X < R.Right + 3; ++X)
                if (At(X, Row) == Mark) {
                    if (First < 0) First = X;
                    Last = X;
                }
            for (int Y = R.Top - 3; Y < R.Bottom + 3; ++Y)
                if (At(Column, Y) == Mark) {
                    if (Top < 0) Top = Y;
                    Bottom = Y;
                }
            EXPECT_EQ(First, R.Left + Inset) << Focus << Themed;
            EXPECT_EQ(Last, R.Right - 1 - Inset) << Focus << Themed;
            EXPECT_EQ(Top, R.Top + Inset) << Focus << Themed;
            EXPECT_EQ(Bottom, R.Bottom - 2) << Focus << Themed;
            // Nothing of it outside the rect.
            for (int X = R.Left; X < R.Right; ++X) {
                EXPECT_NE(At(X, R.Top - 1), Mark) << X << " " << Focus << Themed;
                EXPECT_NE(At(X, R.Bottom), Mark) << X << " " << Focus << Themed;
            }
            if (Focus) {
                // The focus rectangle's dots lie on the rect's edge.
                int Dots = 0;
                for (int X = R.Left; X < R.Right; ++X)
                    Dots += At(X, R.Top) != Window;
                EXPECT_EQ(Dots, (R.Width() + 1) / 2) << Themed;
            }
        }
    }
}

// A parent's dotted line and button stop where its text begins: the text's area starts clean, at
// every indent.
TEST(TreeView, AParentsLineAndButtonStopWhereItsTextBegins) {
    for (int Indent : {6, 19, 40}) {
        TTreeForm F;
        FillSample(F.Tree);
        F.Tree->FullExpand();
        F.Tree->SetIndent(Indent);
        F.Form->Show();
        ProcessMessages();
        auto B = GrabControl(F.Tree);
        const TColorRef Window = ColorToRGB(F.Tree->Color());
        for (const char16_t* Name : {u"Fields", u"Radio"}) {
            const TRect R = F.Tree->Items()->FindNode(Name, false)->DisplayRect(true);
            const int Mid = (R.Top + R.Bottom) / 2;
            const TPoint Start = InGrab(F.Tree, {R.Left, Mid});
            EXPECT_EQ(RgbOf(*B, Start.X, Start.Y), Window) << Indent;
        }
    }
}

// A 3-D expand button acts on its release: a press shows it pressed, a release away from it
// changes nothing, a release over it expands or collapses the node.
TEST(TreeView, AThreeDExpandButtonTogglesOnlyWhenReleasedOverIt) {
    TTreeForm F;
    TdaTreeViewOptions O = F.Tree->Options();
    O.Include(datvoExpandButtons3D);
    F.Tree->SetOptions(O);
    FillSample(F.Tree);
    TdaTreeNode* Fields = F.Tree->Items()->FindNode(u"Fields", false);
    Fields->Collapse(false);
    F.Form->Show();
    ProcessMessages();
    const TRect R = Fields->DisplayRect(true);
    const int Mid = (R.Top + R.Bottom) / 2;
    TPoint Button{-1, Mid};
    for (int X = 0; X < R.Left && Button.X < 0; ++X)
        if (F.Tree->GetHitTestInfoAt(X, Mid).Contains(dahtOnButton)) Button.X = X + 2;
    ASSERT_GE(Button.X, 0);
    ASSERT_TRUE(F.Tree->GetHitTestInfoAt(Button.X, Mid).Contains(dahtOnButton));
    const TPoint Away{R.Right + 20, Mid + 60};

    auto Before = GrabControl(F.Tree);
    MouseDownMessage(F.Tree, Button);
    ProcessMessages();
    EXPECT_FALSE(Fields->Expanded()) << "the press alone toggles nothing";
    auto Pressed = GrabControl(F.Tree);
    EXPECT_FALSE(SamePicture(*Before, *Pressed)) << "the button shows pressed";
    MouseMessage(F.Tree, WM_MOUSEMOVE, Away, {ssLeft});
    ProcessMessages();
    auto Off = GrabControl(F.Tree);
    EXPECT_TRUE(SamePicture(*Before, *Off)) << "away from the button it shows raised";
    MouseUpMessage(F.Tree, Away);
    ProcessMessages();
    EXPECT_FALSE(Fields->Expanded()) << "released away";

    MouseDownMessage(F.Tree, Button);
    MouseMessage(F.Tree, WM_MOUSEMOVE, Away, {ssLeft});
    MouseMessage(F.Tree, WM_MOUSEMOVE, Button, {ssLeft});
    MouseUpMessage(F.Tree, Button);
    ProcessMessages();
    EXPECT_TRUE(Fields->Expanded()) << "released over it";
    MouseDownMessage(F.Tree, Button);
    MouseUpMessage(F.Tree, Button);
    ProcessMessages();
    EXPECT_FALSE(Fields->Expanded());
}

namespace {
// A tree of its own way of tracking the 3-D expand buttons: it notes each press and toggles at once.
class TQuickButtonTree : public TdaTreeView {
public:
    using TdaTreeView::TdaTreeView;
    std::vector<TPoint> Tracked;

protected:
    void TrackExpandButton(int X, int Y) override {
        Tracked.push_back({X, Y});
        if (TdaTreeNode* N = GetNodeAt(X, Y)) N->SetExpanded(!N->Expanded());
    }
};
} // namespace

TEST(TreeView, ADerivedTreeTracksTheThreeDExpandButtonsItsOwnWay) {
    TTreeForm F;
    auto* Tree = new TQuickButtonTree(F.Form);
    Tree->SetParent(F.Form);
    Tree->SetBounds(4, 4, 300, 240);
    F.Tree->SetVisible(false);
    TdaTreeViewOptions O = Tree->Options();
    O.Include(datvoExpandButtons3D);
    Tree->SetOptions(O);
    FillSample(Tree);
    TdaTreeNode* Fields = Tree->Items()->FindNode(u"Fields", false);
    Fields->Collapse(false);
    F.Form->Show();
    ProcessMessages();
    const TRect R = Fields->DisplayRect(true);
    const int Mid = (R.Top + R.Bottom) / 2;
    TPoint Button{-1, Mid};
    for (int X = 0; X < R.Left && Button.X < 0; ++X)
        if (Tree->GetHitTestInfoAt(X, Mid).Contains(dahtOnButton)) Button.X = X + 2;
    ASSERT_GE(Button.X, 0);
    MouseDownMessage(Tree, Button);
    ProcessMessages();
    ASSERT_EQ(Tree->Tracked.size(), 1u) << "the press went to the derived tracking";
    EXPECT_EQ(Tree->Tracked[0].X, Button.X);
    EXPECT_EQ(Tree->Tracked[0].Y, Button.Y);
    EXPECT_TRUE(Fields->Expanded()) << "toggled by the press, as the derived tree does it";
    MouseUpMessage(Tree, Button);
    ProcessMessages();
    EXPECT_TRUE(Fields->Expanded()) << "the release adds nothing of its own";
}

// A state list of one image is no list of states: the view draws with its built-in one.
TEST(TreeView, AStateListOfOneImageGivesWayToTheBuiltInOne) {
    TTreeForm F;
    auto* One = new TImageList(F.Form);
    One->SetSize(32, 32);
    auto Picture = NewCanvasBitmap(32, 32, clRed);
    One->Add(Picture.get(), nullptr);
    F.Tree->SetStateImages(One);
    FillSample(F.Tree);
    F.Form->Show();
    ProcessMessages();
    F.Tree->Repaint();
    ASSERT_NE(F.Tree->StateImageList(), nullptr);
    EXPECT_NE(F.Tree->StateImageList(), One);
    EXPECT_EQ(F.Tree->StateImageList()->Width(), 16);
    EXPECT_EQ(One->Count(), 1) << "the application's list is left as it is";
    // Two images are a list of states, and stay.
    One->Add(Picture.get(), nullptr);
    F.Tree->SetStateImages(nullptr);
    F.Tree->SetStateImages(One);
    F.Tree->Repaint();
    EXPECT_EQ(F.Tree->StateImageList(), One);
}

// A repaint of the view paints its rows and frame, not its scroll bars, which paint themselves
// when they change; after every kind of change the picture is the one a whole new paint gives.
TEST(TreeView, EveryChangeLeavesThePictureOfAFullRepaint) {
    TTreeForm F;
    FillSample(F.Tree);
    for (int I = 0; I < 12; ++I)
        F.Tree->Items()->Add(nullptr, u"Sketch " + IntToStr(I));
    F.Tree->FullExpand();
    F.Form->Show();
    ProcessMessages();
    ASSERT_LT(F.Tree->ClientWidth(), 290) << "the vertical bar shows";
    EXPECT_TRUE(RepaintLeavesTheVerticalBar(F.Tree));

    TdaTreeNodes* Items = F.Tree->Items();
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"select", [&] { F.Tree->SetSelected(Items->FindNode(u"Radio", false)); }},
        {"collapse", [&] { Items->FindNode(u"Fields", false)->Collapse(false); }},
        {"scroll down", [&] { F.Tree->SetTopItem(Items->FindNode(u"Sketch 4", false)); }},
        {"disabled", [&] { F.Tree->SetEnabled(false); }},
        {"enabled", [&] { F.Tree->SetEnabled(true); }},
        {"delete", [&] { Items->FindNode(u"Sketch 6", false)->Delete(); }},
        {"scroll back", [&] { F.Tree->SetTopItem(Items->GetFirstNode()); }},
        {"expand", [&] { Items->FindNode(u"Fields", false)->Expand(false); }},
    };
    for (const auto& C : Cases) {
        C.Change();
        EXPECT_TRUE(SameAsAFullRepaint(F.Tree, C.Name)) << C.Name;
    }
}

// A double click that does not expand the node still holds the mouse until the release, as the
// press does, and reaches OnMouseDown as a double click.
TEST(TreeView, ADoubleClickHoldsTheMouseUntilTheReleaseWithOrWithoutExpanding) {
    for (const bool Expands : {false, true}) {
        SCOPED_TRACE(Expands ? "expanding" : "not expanding");
        TTreeForm F;
        FillSample(F.Tree);
        TdaTreeViewOptions O = F.Tree->Options();
        if (Expands)
            O.Include(datvoExpandOnDblClk);
        else
            O.Exclude(datvoExpandOnDblClk);
        F.Tree->SetOptions(O);
        F.Form->Show();
        ProcessMessages();
        std::vector<TShiftState> Downs;
        F.Tree->OnMouseDown = [&](TObject*, TMouseButton, TShiftState S, int, int) { Downs.push_back(S); };
        const TPoint At = F.LabelPoint(F.Tree->Items()->GetFirstNode());
        F.Tree->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, PointToLParam(At));
        EXPECT_EQ(GetCaptureControl(), F.Tree);
        ASSERT_FALSE(Downs.empty());
        EXPECT_TRUE(Downs.back().Contains(ssDouble));
        F.Tree->Perform(WM_LBUTTONUP, 0, PointToLParam(At));
        EXPECT_NE(GetCaptureControl(), F.Tree);
    }
}

// Keys typed into the label's edit box go through the tree's key handling first: its OnKeyDown
// may take a key from the box, and its OnKeyPress sees what is typed there.
TEST(TreeView, KeysTypedIntoTheLabelEditGoThroughTheTreeFirst) {
    TTreeForm F;
    F.Tree->SetOptions(F.Tree->Options() + TdaTreeViewOptions{datvoEditText});
    TdaTreeNode* A = F.Tree->Items()->Add(nullptr, u"Alpha");
    F.Tree->Items()->Add(nullptr, u"Beta");
    F.Form->Show();
    F.Tree->SetSelected(A);
    F.Tree->SetFocus();
    ProcessMessages();
    std::vector<Word> Downs;
    String Typed;
    F.Tree->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Downs.push_back(Key);
        if (Key == VK_END) Key = 0;
    };
    F.Tree->OnKeyPress = [&](TObject*, Char& Key) { Typed += Key; };
    ASSERT_TRUE(A->EditText());
    TCustomEdit* Box = F.Tree->GetEditControl();
    ASSERT_NE(Box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Box->Focused(); }));
    Box->SetSelStart(0);
    SynthKey(Box, VK_END);
    EXPECT_EQ(Box->SelStart(), 0) << "the tree's handler took End";
    SynthKey(Box, 'X');
    EXPECT_EQ(Box->Text(), u"xAlpha");
    EXPECT_EQ(Downs, (std::vector<Word>{VK_END, 'X'}));
    EXPECT_EQ(Typed, u"x");
    EXPECT_EQ(F.Tree->Selected(), A) << "the tree's own keys stay the tree's";
}
