// Inspector items: lookups by tag, caption and field over the whole tree, mapped pick lists,
// check values, names, walks, and the stream that carries a whole item tree.
#include "InspectorTestSupport.h"

#include "platform/base/Streams.h"
#include "platform/gui/StdCtrls.h"

namespace {

struct TTree {
    TComponent Owner{nullptr};
    TdaDataInspector* Insp = new TdaDataInspector(&Owner);
    TTree() { Insp->SetName(u"insp"); }
    TdaInspectorItem* Add(TdaInspectorCollection* C, const char16_t* Caption, const char16_t* Tag = u"") {
        TdaInspectorItem* It = C->Add();
        It->SetCaption(Caption);
        It->TagString = Tag;
        return It;
    }
};

} // namespace

TEST(InspectorItems, LookupsWalkTheWholeTreeIgnoringCaseAndVisibility) {
    TTree T;
    AddIdeItems(T.Insp);
    EXPECT_EQ(T.Insp->GetItemByTagString(u"baudrate")->Caption(), u"Baud rate");
    EXPECT_EQ(T.Insp->GetItemByTagString(u"CREATED")->Caption(), u"Project created"); // hidden
    EXPECT_EQ(T.Insp->GetItemByCaption(u"cpu")->TagString, u"CPU");
    EXPECT_EQ(T.Insp->GetItemByTagString(u"Port"), nullptr);

    // A child of a collapsed item is found; a parent comes before its children, and those
    // before the parent's next sibling.
    TdaInspectorItem* Parent = (*T.Insp->Items())[2];
    T.Add(Parent->Items(), u"child", u"Dup");
    T.Add(T.Insp->Items(), u"later", u"Dup");
    ASSERT_FALSE(Parent->Expanded());
    EXPECT_EQ(T.Insp->GetItemByTagString(u"dup")->Caption(), u"child");
    Parent->TagString = u"DUP";
    EXPECT_EQ(T.Insp->GetItemByTagString(u"dup"), Parent);

    TTree Empty;
    EXPECT_EQ(Empty.Insp->GetItemByTagString(u"x"), nullptr);
}

TEST(InspectorItems, DisplayTextMapsThroughThePickList) {
    TTree T;
    TdaInspectorItem* It = T.Add(T.Insp->Items(), u"Speed");
    int Changes = 0;
    String Last;
    T.Insp->OnItemChanged = [&](TObject*, TdaInspectorItem*, const String& V) {
        ++Changes;
        Last = V;
    };

    // Unbound, no list: the text is the value; the same text again sends nothing.
    It->SetDisplayText(u"COM3");
    EXPECT_EQ(It->EditText(), u"COM3");
    EXPECT_EQ(It->DisplayText(), u"COM3");
    It->SetDisplayText(u"COM3");
    EXPECT_EQ(Changes, 1);

    It->PickList()->Items()->Add(u"Slow\t9600");
    It->PickList()->Items()->Add(u"Fast\t115200");
    It->PickList()->MapList = true;
    It->SetDisplayText(u"fast"); // display texts match without regard to case
    EXPECT_EQ(It->EditText(), u"115200");
    EXPECT_EQ(Last, u"115200");
    It->SetEditText(u"9600");
    EXPECT_EQ(It->DisplayText(), u"Slow");
    It->SetEditText(u"57600");
    EXPECT_EQ(It->DisplayText(), u"");
    Changes = 0;
    It->SetDisplayText(u"Medium"); // no such line: nothing changes, nothing is sent
    EXPECT_EQ(It->EditText(), u"57600");
    EXPECT_EQ(Changes, 0);
}

TEST(InspectorItems, CheckedReadsLineZeroAndWritesOnlyWithTwoLines) {
    TTree T;
    TdaInspectorItem* It = T.Add(T.Insp->Items(), u"On");
    It->PickList()->Items()->Add(u"Yes");
    It->SetEditText(u"Yes");
    EXPECT_TRUE(It->Checked());
    It->SetChecked(false); // one line only: nothing happens
    EXPECT_EQ(It->EditText(), u"Yes");
    It->PickList()->Items()->Add(u"No");
    It->SetChecked(false);
    EXPECT_EQ(It->EditText(), u"No");
    EXPECT_FALSE(It->Checked());
    It->SetEditText(u"yes"); // compared with regard to case
    EXPECT_FALSE(It->Checked());
}

TEST(InspectorItems, NamesLevelsAndWalks) {
    TTree T;
    for (int K = 0; K < 4; ++K)
        T.Add(T.Insp->Items(), u"top");
    TdaInspectorItem* Fourth = (*T.Insp->Items())[3];
    T.Add(Fourth->Items(), u"a");
    TdaInspectorItem* B = T.Add(Fourth->Items(), u"b");
    TdaInspectorItem* Deep = T.Add(B->Items(), u"");
    EXPECT_EQ(B->GetNamePath(), u"insp.Items[3]Items[1]");
    EXPECT_EQ(B->Level(), 1);
    EXPECT_EQ(Deep->Level(), 2);
    EXPECT_EQ(Deep->DisplayName(), u"0 - <InspectorItem>");
    EXPECT_EQ(B->DisplayName(), u"1 - b");

    // Pre-order, with and without the expanded filter.
    EXPECT_EQ(Fourth->GetNext(false, false)->Caption(), u"a");
    EXPECT_EQ(Fourth->GetNext(false, true), nullptr);
    EXPECT_EQ(Deep->GetNext(false, false), nullptr);
    EXPECT_EQ(B->GetPrior(false, false)->Caption(), u"a");
    EXPECT_EQ(Fourth->GetPrior(false, false)->Caption(), u"top");
    EXPECT_EQ(B->GetPrior(false, false)->GetPrior(false, false), Fourth);

    // IterateItems with ExpandedOnly skips the children of collapsed items and stops on request.
    std::vector<String> Seen;
    T.Insp->IterateItems(true, nullptr,
                         [&](TdaInspectorItem* It, void*, bool&) { Seen.push_back(It->Caption()); });
    EXPECT_EQ(Seen.size(), 4u);
    Seen.clear();
    T.Insp->IterateItems(false, nullptr, [&](TdaInspectorItem* It, void*, bool& Go) {
        Seen.push_back(It->Caption());
        Go = It != B;
    });
    EXPECT_EQ(Seen.size(), 6u);
}

TEST(InspectorItems, AStreamCarriesTheWholeTreeAndADamagedOneChangesNothing) {
    TTempFolder Dir;
    TTree T;
    AddIdeItems(T.Insp);
    TdaInspectorItem* Cpu = T.Insp->GetItemByTagString(u"CPU");
    Cpu->PickList()->Items()->Add(u"Mega\tatmega2560	x");
    Cpu->PickList()->MapList = true;
    Cpu->SetEditText(u"line one\nline two");
    TdaInspectorItem* Child = Cpu->Items()->Add();
    Child->SetCaption(u"child = with equals");
    Child->SetCellHeight(30);
    // Saving through a child collection writes the whole tree.
    Cpu->Items()->SaveToFile(Dir / "items.txt");

    TTree Back;
    Back.Add(Back.Insp->Items(), u"old");
    Back.Insp->Items()->LoadFromFile(Dir / "items.txt");
    ASSERT_EQ(Back.Insp->Items()->Count(), 7);
    for (int K = 0; K < 7; ++K) {
        EXPECT_EQ((*Back.Insp->Items())[K]->Caption(), IdeItems[K].Caption);
        EXPECT_EQ((*Back.Insp->Items())[K]->Visible(), IdeItems[K].Visible);
        EXPECT_EQ((*Back.Insp->Items())[K]->DisableDefaultEditor, IdeItems[K].NoEditor);
    }
    TdaInspectorItem* C2 = Back.Insp->GetItemByTagString(u"cpu");
    EXPECT_EQ(C2->EditText(), Cpu->EditText());
    EXPECT_TRUE(C2->PickList()->MapList);
    EXPECT_EQ(C2->PickList()->Items()->Strings(0), Cpu->PickList()->Items()->Strings(0));
    ASSERT_EQ(C2->Items()->Count(), 1);
    EXPECT_EQ((*C2->Items())[0]->Caption(), u"child = with equals");
    EXPECT_EQ((*C2->Items())[0]->CellHeight(), 30);

    TStringStream Bad(u"object TdaCollectionStreamComponent\n  item\n    no equals sign\n");
    EXPECT_THROW(Back.Insp->Items()->LoadFromStream(&Bad), EReadError);
    EXPECT_EQ(Back.Insp->Items()->Count(), 7);

    // A collection of another owner cannot save.
    TdaCollectionStreamComponent Loose(nullptr);
    TMemoryStream M;
    EXPECT_THROW(Loose.Items()->SaveToStream(&M), EInvalidCast);
}

// The picture's flags and the pick list's glyph differ from their defaults and come back as
// they were saved.
TEST(InspectorItems, AStreamCarriesThePictureFlagsAndTheGlyph) {
    TTree T;
    TdaInspectorItem* It = T.Add(T.Insp->Items(), u"Port");
    It->Picture()->SetPictureMaskFromDataSet(false);
    It->Picture()->SetPictureMask(u"###");
    It->Picture()->SetAutoFill(false);
    It->Picture()->SetAllowInvalidExit(true);
    TBitmap Glyph(6, 5);
    Glyph.Canvas()->Brush()->SetColor(clRed);
    Glyph.Canvas()->FillRect(TRect(0, 0, 6, 5));
    Glyph.Canvas()->SetPixels(2, 3, clBlue);
    It->PickList()->SetButtonGlyph(&Glyph);
    TMemoryStream M;
    T.Insp->Items()->SaveToStream(&M);

    TTree Back;
    M.Seek(0, soFromBeginning);
    Back.Insp->Items()->LoadFromStream(&M);
    ASSERT_EQ(Back.Insp->Items()->Count(), 1);
    TdaInspectorItem* B = (*Back.Insp->Items())[0];
    EXPECT_FALSE(B->Picture()->PictureMaskFromDataSet());
    EXPECT_EQ(B->Picture()->PictureMask(), u"###");
    EXPECT_FALSE(B->Picture()->AutoFill());
    EXPECT_TRUE(B->Picture()->AllowInvalidExit());
    TBitmap* G = B->PickList()->ButtonGlyph();
    ASSERT_EQ(G->Width(), 6);
    ASSERT_EQ(G->Height(), 5);
    EXPECT_EQ(RgbOf(*G, 0, 0), ColorToRGB(clRed));
    EXPECT_EQ(RgbOf(*G, 2, 3), ColorToRGB(clBlue));
}

// A stream reads back what it wrote: a text's own blanks at either end stay, in every text the
// stream carries, also from a file whose lines end with CR LF.
TEST(InspectorItems, AStreamKeepsTheBlanksOfEveryText) {
    for (const char16_t* Text : {u"COM3 ", u"  ", u" lead", u"\t mid \t"}) {
        SCOPED_TRACE(U8(Text));
        TTree T;
        TdaInspectorItem* It = T.Add(T.Insp->Items(), u"");
        It->SetCaption(Text);
        It->SetEditText(Text);
        It->TagString = Text;
        It->PickList()->Items()->Add(Text);
        It->Picture()->SetPictureMaskFromDataSet(false);
        It->Picture()->SetPictureMask(Text);
        TMemoryStream M;
        T.Insp->Items()->SaveToStream(&M);
        const std::string Lf(reinterpret_cast<const char*>(M.Memory()), size_t(M.Size()));
        std::string CrLf;
        for (char C : Lf)
            CrLf += C == '\n' ? std::string("\r\n") : std::string(1, C);
        for (const std::string& Bytes : {Lf, CrLf}) {
            TMemoryStream In;
            In.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
            In.Seek(0, soFromBeginning);
            TTree Back;
            Back.Insp->Items()->LoadFromStream(&In);
            ASSERT_EQ(Back.Insp->Items()->Count(), 1);
            TdaInspectorItem* B = (*Back.Insp->Items())[0];
            EXPECT_EQ(B->Caption(), Text);
            EXPECT_EQ(B->EditText(), Text);
            EXPECT_EQ(B->TagString, Text);
            ASSERT_EQ(B->PickList()->Items()->Count(), 1);
            EXPECT_EQ(B->PickList()->Items()->Strings(0), Text);
            EXPECT_EQ(B->Picture()->PictureMask(), Text);
        }
    }
}

// An item's control goes into the stream by its name and comes back from the inspector's owner;
// an owner without a control of that name leaves the item without one.
TEST(InspectorItems, AStreamCarriesAnItemsControlByItsName) {
    TTree T;
    TdaInspectorItem* Port = T.Add(T.Insp->Items(), u"Port");
    TdaInspectorItem* Child = T.Add(Port->Items(), u"Speed");
    auto* PortEdit = new TEdit(&T.Owner);
    PortEdit->SetName(u"portEdit");
    auto* SpeedBox = new TComboBox(&T.Owner);
    SpeedBox->SetName(u"speedBox");
    Port->SetCustomControl(PortEdit);
    Child->SetCustomControl(SpeedBox);
    TMemoryStream M;
    T.Insp->Items()->SaveToStream(&M);

    M.Seek(0, soFromBeginning);
    T.Insp->Items()->LoadFromStream(&M);
    ASSERT_EQ(T.Insp->Items()->Count(), 1);
    TdaInspectorItem* P2 = (*T.Insp->Items())[0];
    EXPECT_EQ(P2->CustomControl(), PortEdit);
    ASSERT_EQ(P2->Items()->Count(), 1);
    EXPECT_EQ((*P2->Items())[0]->CustomControl(), SpeedBox);

    TTree Elsewhere;
    M.Seek(0, soFromBeginning);
    Elsewhere.Insp->Items()->LoadFromStream(&M);
    ASSERT_EQ(Elsewhere.Insp->Items()->Count(), 1);
    EXPECT_EQ((*Elsewhere.Insp->Items())[0]->CustomControl(), nullptr);
    EXPECT_EQ((*Elsewhere.Insp->Items())[0]->Caption(), u"Port");
}

// A row's control shows through the inspector's cell only: it is marked so whenever the item takes
// it and whenever the rows are built, and loses the mark when the item lets it go.
TEST(InspectorItems, ACustomControlIsMarkedAsShownOnlyThroughItsCell) {
    TTree T;
    TdaInspectorItem* It = T.Add(T.Insp->Items(), u"Port");
    auto* Edit = new TEdit(&T.Owner);
    auto Marked = [&] { return Edit->ControlStyle().Contains(csNoDesignVisible); };
    ASSERT_FALSE(Marked());
    It->SetCustomControl(Edit);
    EXPECT_TRUE(Marked());
    Edit->SetControlStyle(Edit->ControlStyle().Exclude(csNoDesignVisible));
    T.Insp->ApplySettings();
    EXPECT_TRUE(Marked());
    It->SetCustomControl(nullptr);
    EXPECT_FALSE(Marked());
}
