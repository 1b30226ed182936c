// The selected sketch's configuration in the inspector under the Sketches tree: the values of
// its "Morvane.prj", "Morvane default" without one, their colours, and the double click that
// opens the configuration dialog.

#include "EditorFixture.h"

#include "ide/EditConfiguration.h"
#include "ide/Trees.h"

#include "dataaware/inspector/daInspector.h"

#include "support/GraphicsTestSupport.h"

#include <map>

namespace {

struct ProjectInspectorTest : TEditorFixture {
    TQuestionScript Script;

    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
        // Every sketch written below lies under this projects path, and Node looks nodes up under
        // the same Book folder.
        Options->edPathToProjects->SetText(Temp / "Book");
        Sketch("arduino/hardware/arduino/avr/boards.txt", "uno.name=Arduino Uno\n");
        Options->edPathToArduino->SetText(Temp / "arduino");
        // LoadBoards reads from the Arduino path set just above, so boards.txt and that path must
        // both be in place before this call.
        Options->LoadBoards();
        // Another ".prj" of the sketch comes first in the folder; it is no configuration.
        Sketch("Book/Blink/Blink.ino", "void setup() {}\nvoid loop() {}\n");
        // This file's values (mega, 9) differ from Morvane.prj's, so an inspector that read it
        // instead would fail the Blink comparison.
        Sketch("Book/Blink/Blink.prj", "ArduinoType=mega\r\nComPort=9\r\n");
        // Besides the seven shown fields, the file holds a comment line, a key the inspector does
        // not show and a line with an empty key; the Blink comparison expects none of them to
        // disturb the values shown.
        Sketch("Book/Blink/Morvane.prj", "; Blink\r\nArduinoType=nano\r\nCPU=atmega328old\r\nComPort=3\r\n"
                                         "BaudRate=115200\r\nCreated=1.2.2020\r\nLastEdited=2.2.2020\r\n"
                                         "Unknown=1\r\n=x\r\n");
        // Bare has no configuration file at all, so it is the case for the default text.
        Sketch("Book/Bare/Bare.ino", "void setup() {}\nvoid loop() {}\n");
        Sketch("Book/Def/Def.ino", "void setup() {}\nvoid loop() {}\n");
        // The file name's case differs from "Morvane.prj", and the file sets ArduinoType to the
        // literal word "default" and leaves out CPU.
        Sketch("Book/Def/morvane.PRJ", "ArduinoType=default\r\nComPort=5\r\n");
        // The tree is loaded only after every file exists, so it has a node for each of them.
        Main->LoadSketchesTree();
        Main->Show();
        ProcessMessages();
    }
    // The node is found by caption and by full path under Book. EXPECT_NE rather than ASSERT_NE
    // lets the test go on with a null node, and the failure names the path.
    PLeanNode Node(const char16_t* Caption, const std::string& Path) {
        PLeanNode N = Main->FindTreeNode(Main->vstSketches, Caption, Temp / ("Book/" + Path));
        EXPECT_NE(N, nullptr) << Path;
        return N;
    }
    // A missing item reports its tag and yields an empty string, so the comparison that follows
    // fails instead of dereferencing null.
    std::string Text(const char16_t* Tag) {
        TdaInspectorItem* Item = Main->inspProject->GetItemByTagString(Tag);
        EXPECT_NE(Item, nullptr) << U8(Tag);
        return Item ? U8(Item->DisplayText()) : std::string();
    }
    // The seven tags are gathered into one map so that a single EXPECT_EQ checks them all. On a
    // mismatch the failure prints both maps whole.
    std::map<std::string, std::string> Shown() {
        std::map<std::string, std::string> Values;
        for (const char16_t* Tag :
             {u"ProjectName", u"ArduinoType", u"CPU", u"ComPort", u"Baudrate", u"Created", u"LastEdited"})
            Values[U8(Tag)] = Text(Tag);
        return Values;
    }
};

} // namespace

TEST_F(ProjectInspectorTest, TheSketchsOwnFileIsShownForTheFolderAndItsFiles) {
    // Before any node is focused, the inspector stays hidden.
    EXPECT_FALSE(Main->inspProject->Visible());
    const std::map<std::string, std::string> Blink = {
        {"ProjectName", "Blink"}, {"ArduinoType", "nano"}, {"CPU", "atmega328old"},   {"ComPort", "3"},
        {"Baudrate", "115200"},   {"Created", "1.2.2020"}, {"LastEdited", "2.2.2020"}};
    // The sketch's folder, its .ino file and its other .prj file all show the values of
    // Morvane.prj, never the mega/9 of Blink.prj.
    for (auto [Caption, Path] : {std::pair{u"Blink", "Blink"}, std::pair{u"Blink.ino", "Blink/Blink.ino"},
                                 std::pair{u"Blink.prj", "Blink/Blink.prj"}}) {
        Main->vstSketches->SetFocusedNode(Node(Caption, Path));
        EXPECT_TRUE(Main->inspProject->Visible());
        EXPECT_EQ(Shown(), Blink) << Path;
    }
    // The Created item exists and holds its date, as Shown read it above, yet the inspector does
    // not show it.
    EXPECT_NE(Main->inspProject->GetItemByTagString(u"Created"), nullptr);
    EXPECT_FALSE(Main->inspProject->GetItemByTagString(u"Created")->Visible());

    // A sketch without a file of its own builds with the default one, and says so.
    Main->vstSketches->SetFocusedNode(Node(u"Bare", "Bare"));
    // With no file, every configuration field reads "Morvane default", while the two dates stay
    // empty instead of taking the default text.
    const std::map<std::string, std::string> Bare = {{"ProjectName", "Bare"},
                                                     {"ArduinoType", "Morvane default"},
                                                     {"CPU", "Morvane default"},
                                                     {"ComPort", "Morvane default"},
                                                     {"Baudrate", "Morvane default"},
                                                     {"Created", ""},
                                                     {"LastEdited", ""}};
    EXPECT_EQ(Shown(), Bare);

    // The file's name is found without regard to case, as the builds find it.
    Main->vstSketches->SetFocusedNode(Node(u"Def", "Def"));
    // morvane.PRJ is found, and its value "default" is shown as written. CPU, which the file
    // leaves out, is empty rather than "Morvane default": the default text appears only when there
    // is no file at all.
    EXPECT_EQ(Text(u"ArduinoType"), "default");
    EXPECT_EQ(Text(u"ComPort"), "5");
    EXPECT_EQ(Text(u"CPU"), "");

    // A node that is no sketch leaves the values empty.
    Main->vstSketches->SetFocusedNode(nullptr);
    EXPECT_EQ(Text(u"ProjectName"), "");
    EXPECT_EQ(Text(u"ArduinoType"), "");
}

TEST_F(ProjectInspectorTest, DefaultsAreGreyItalicAndTheNameGreenBold) {
    // TLook records what the inspector's painting left on the canvas font for one cell.
    struct TLook {
        TColor Color;
        bool Bold;
        bool Italic;
    };
    std::map<std::string, TLook> Looks;
    // The inspector's own handler is kept and wrapped. The wrapper resets the font to black, plain
    // before each call, so a cell the handler leaves untouched reads black and plain instead of
    // keeping the previous cell's look.
    auto Paint = Main->inspProject->OnDrawDataCell;
    Main->inspProject->OnDrawDataCell = [&](TObject* Sender, TdaInspectorItem* Item, bool Selected, TRect R,
                                            bool& Default) {
        Main->inspProject->Canvas()->Font()->SetColor(clBlack);
        Main->inspProject->Canvas()->Font()->SetStyle({});
        Paint(Sender, Item, Selected, R, Default);
        TFont* F = Main->inspProject->Canvas()->Font();
        Looks[U8(Item->TagString)] = {F->Color(), F->Style().Contains(fsBold), F->Style().Contains(fsItalic)};
    };
    // Each case names a sketch node, a tag and the look expected for it. Def's ArduinoType is grey
    // but not italic: there the value comes from its file, not from the default text.
    struct Case {
        const char16_t* Caption;
        const char* Path;
        const char* Tag;
        TColor Color;
        bool Bold;
        bool Italic;
    } const Cases[] = {
        {u"Bare", "Bare", "ProjectName", TColor(0x008000), true, false},
        {u"Bare", "Bare", "ArduinoType", TColor(0x808080), false, true},
        {u"Bare", "Bare", "Baudrate", TColor(0x808080), false, true},
        {u"Def", "Def", "ArduinoType", TColor(0x808080), false, false},
        {u"Def", "Def", "ComPort", clBlack, false, false},
        {u"Blink", "Blink", "ArduinoType", clBlack, false, false},
    };
    for (const Case& C : Cases) {
        Main->vstSketches->SetFocusedNode(Node(C.Caption, C.Path));
        // Looks is cleared so that a cell painted for the previous sketch cannot satisfy this
        // case.
        Looks.clear();
        // Invalidating and then grabbing the control makes it paint, which runs the wrapper above;
        // the picture is also kept in Temp as a PNG.
        Main->inspProject->Invalidate();
        auto Picture = GrabControl(Main->inspProject);
        GrabToPng(Picture.get(), Temp, "inspector-" + U8(C.Caption) + ".png");
        // ASSERT rather than EXPECT ends the test if the tag was never painted, so the lookups
        // below never read a default-constructed look.
        ASSERT_TRUE(Looks.count(C.Tag)) << C.Path << " " << C.Tag;
        EXPECT_EQ(Looks[C.Tag].Color, C.Color) << C.Path << " " << C.Tag;
        EXPECT_EQ(Looks[C.Tag].Bold, C.Bold) << C.Path << " " << C.Tag;
        EXPECT_EQ(Looks[C.Tag].Italic, C.Italic) << C.Path << " " << C.Tag;
    }
}

// A double click on the inspector edits the selected sketch's configuration; what the dialog
// saved shows at once, and the new file gets its node.
TEST_F(ProjectInspectorTest, ADoubleClickEditsTheSketchAndTheValuesFollow) {
    PLeanNode Bare = Node(u"Bare", "Bare");
    Main->vstSketches->SetFocusedNode(Bare);
    // The answer saves COM port 8 through the dialog and then closes it with mrCancel. The values
    // the test expects afterwards can therefore come only from the saved file, not from the
    // dialog's result.
    Script.Answer([](const TQuestion& Q, TAnswer& A) {
        auto* Form = dynamic_cast<TfrmEditConfiguration*>(Q.Form);
        ASSERT_NE(Form, nullptr);
        Form->seComNr->SetValue(8);
        EXPECT_TRUE(Form->SaveConfiguration());
        A.Result = mrCancel;
    });
    // The double click lands in the inspector at 200, 10 in its own coordinates.
    DoubleClickMessages(Main->inspProject, {200, 10});
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Last().Kind, qkShowModal);
    EXPECT_EQ(Text(u"ComPort"), "8");
    // ArduinoType now reads "default" rather than "Morvane default": Bare has a file now, and it
    // holds that value.
    EXPECT_EQ(Text(u"ArduinoType"), "default");
    // The configuration file the dialog created has gained a child node under Bare.
    EXPECT_NE(Main->FindConfigChild(Bare), nullptr);
}

// The inspector sits under the tree with a splitter between them that shows with it: dragging the
// splitter up makes the inspector higher and the tree shorter.
TEST_F(ProjectInspectorTest, ASplitterBetweenTheTreeAndTheInspectorSizesIt) {
    ASSERT_NE(Main->splSketches, nullptr);
    // The splitter is hidden while the inspector is.
    EXPECT_FALSE(Main->splSketches->Visible());
    Main->vstSketches->SetFocusedNode(Node(u"Blink", "Blink"));
    // ProcessMessages lets the layout settle before the positions are compared.
    ProcessMessages();
    ASSERT_TRUE(Main->splSketches->Visible());
    // Tree, splitter and inspector touch edge to edge, in that order from top to bottom.
    EXPECT_EQ(Main->splSketches->Top() + Main->splSketches->Height(), Main->inspProject->Top());
    EXPECT_EQ(Main->vstSketches->Top() + Main->vstSketches->Height(), Main->splSketches->Top());
    const int Inspector = Main->inspProject->Height(), Tree = Main->vstSketches->Height();
    TWinControl* Tab = Main->tsSketches;
    // From lies one pixel below the splitter's top, in the same coordinates as its Left and Top,
    // which the mouse messages to Tab are given in.
    const TPoint From{Main->splSketches->Left() + 20, Main->splSketches->Top() + 1};
    const TPoint To{From.X, From.Y - 40};
    MouseDownMessage(Tab, From);
    // The drag moves up in two steps of 20 pixels, 40 in all. With an inspector 150 high and a
    // tree 300 high, for example, they end at 190 and 260.
    MouseMessage(Tab, WM_MOUSEMOVE, {From.X, From.Y - 20});
    MouseMessage(Tab, WM_MOUSEMOVE, To);
    MouseUpMessage(Tab, To);
    ProcessMessages();
    EXPECT_EQ(Main->inspProject->Height(), Inspector + 40);
    EXPECT_EQ(Main->vstSketches->Height(), Tree - 40);
}
