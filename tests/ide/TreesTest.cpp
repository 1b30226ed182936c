// The sketch, example and library trees of the main window: filled from a sketchbook in the
// test's own folder and from Debian's Arduino folder (read only), sketch folders marked, what a
// double click opens, and a source file that cannot be read while the folders are marked.

#include "ide/Main.h"
#include "ide/Options.h"
#include "ide/Trees.h"
#include "ReadAheadSupport.h"

#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Questions.h"

#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests the main window's sketch, example and library trees by building real folders and reading
// back what the window did. Each test writes files under a temporary sketchbook with Put, then
// calls Start to create the data module, a recording main window and the options form, and points
// the options at the sketchbook and the Arduino folder. It then fills a tree and checks node
// types, images, paint colours, double clicks and actions. TRecordingMain replaces opening,
// project-config editing and project info with recorders. The globals frmDM, frmMain and
// frmOptions point at the fixture's objects from Start until TearDown clears them.
const char* const ArduinoFolder = "/usr/share/arduino";
// WithLoop has a loop function and WithoutLoop has only setup, so files written with them are
// expected as ntFileSrc and ntFileSrcWithoutLoop.
const char* const WithLoop = "void setup() {}\nvoid loop() {}\n";
const char* const WithoutLoop = "void setup() {}\n";

// A main window whose later operations record how they were called.
class TRecordingMain : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    // One record per OpenFileInTab call, kept in call order, so a folder double click can be
    // checked file by file.
    struct TOpened {
        String FileName;
        tNodeType NodeType;
        tTabKind TabKind;
    };
    // These recorders only grow; the tests clear them between cases themselves.
    std::vector<TOpened> Opened;
    std::vector<String> Configs;
    std::vector<String> Infos;
    // One editor per opened file; each keeps the file list it was given.
    struct TEditor : TfrmEditor {
        using TfrmEditor::TfrmEditor;
        // Filled in parallel by FillFileList, so Names[I] and Paths[I] describe the same file.
        std::vector<String> Names, Paths;
        bool Collapsed = false;
        // Appends rather than replaces, so a second call would add to the earlier list; P is read
        // up to N's count and must hold at least as many strings.
        void FillFileList(TStrings* N, TStrings* P) override {
            for (int I = 0; I < N->Count(); ++I) {
                Names.push_back(N->Strings(I));
                Paths.push_back(P->Strings(I));
            }
        }
        // Records only that the list was collapsed, so a test can tell a collapsed editor from one
        // given a list.
        void CollapseFileList() override { Collapsed = true; }
    };
    // Owns every editor handed out by OpenFileInTab; the returned pointers stay valid until a test
    // clears this vector.
    std::vector<std::unique_ptr<TEditor>> Editors;

    // Records the call and returns a fresh ownerless TEditor instead of opening a tab; the
    // trailing bool is ignored.
    TfrmEditor* OpenFileInTab(const String& FileName, tNodeType NodeType, tTabKind TabKind, bool) override {
        Opened.push_back({FileName, NodeType, TabKind});
        Editors.push_back(std::make_unique<TEditor>(nullptr));
        return Editors.back().get();
    }
    void EditProjectConfig(tTreeClass* Item) override { Configs.push_back(Item->FullPath()); }
    // A null item is recorded as "(none)", which lets the focus test see the update made when the
    // focus is cleared.
    void ShowProjectInfo(PLeanNode, tTreeClass* Item) override {
        Infos.push_back(Item ? Item->Caption() : String(u"(none)"));
    }
};

// Members are built in declaration order, so Temp exists before Program takes its path, and the
// read-ahead serving is in place before any form.
struct TreesTest : ::testing::Test {
    TReadAheadServesLong Serving;
    TTempFolder Temp;
    TTestProgramFolder Program{Temp.Path()};
    std::unique_ptr<TfrmDM> DM;
    std::unique_ptr<TRecordingMain> Main;
    std::unique_ptr<TfrmOptions> Options;

    // The sketchbook's folder name below Temp; the unreadable-source test changes it on each pass
    // so that every pass starts from a fresh folder.
    std::string Book = "sketchbook";
    String Sketches() const { return Temp / Book; }
    // Writes Text byte for byte, with no encoding, after creating any missing parent folders, and
    // returns the full path; Put("Blink/Blink.ino", ...) writes Temp/sketchbook/Blink/Blink.ino.
    String Put(const std::string& RelPath, const std::string& Text) {
        const String File = Temp / (Book + "/" + RelPath);
        ForceDirectories(ExtractFileDir(File));
        WriteBytes(StringToUtf8(File), Text);
        return File;
    }
    // Files may be put before Start; Start only creates the sketchbook folder if it is missing and
    // never clears it.
    void Start() {
        // Every editor frame reads the templates beside the program.
        WriteBytes(StringToUtf8(Program / "test_ide.templates"), "[x]\n");
        // The data module is created and published before the main window, the same order TearDown
        // reverses.
        DM = std::make_unique<TfrmDM>(nullptr);
        frmDM = DM.get();
        Main = std::make_unique<TRecordingMain>(nullptr);
        Options = std::make_unique<TfrmOptions>(nullptr);
        frmMain = Main.get();
        frmOptions = Options.get();
        ForceDirectories(Sketches());
        // Each fill reads the two paths from these edits, so a test can change them after Start,
        // as the missing-folder test does.
        Options->edPathToProjects->SetText(Sketches());
        Options->edPathToArduino->SetText(Utf8ToString(ArduinoFolder));
    }
    // Resetting an empty unique_ptr does nothing, so the unreadable-source test can call this at
    // the top of each pass and gtest can call it again at the end.
    void TearDown() override {
        Options.reset();
        Main.reset();
        DM.reset();
        frmMain = nullptr;
        frmOptions = nullptr;
        frmDM = nullptr;
    }
    // A linear walk over every node in GetFirst/GetNext order, comparing full paths exactly; a
    // path with a trailing slash or different case finds nothing.
    static PLeanNode NodeOf(TBaseLeanTree* Tree, const String& FullPath) {
        for (PLeanNode Node = Tree->GetFirst(); Node; Node = Tree->GetNext(Node))
            if (TreeRecord(Tree, Node)->FullPath() == FullPath) return Node;
        return nullptr;
    }
    struct TMark {
        const char* Path; // below the sketchbook
        tNodeType Type;
    };
    // Each node of Marks is in the tree with its type.
    void ExpectMarks(TBaseLeanTree* Tree, std::initializer_list<TMark> Marks) const {
        // An ASSERT inside this void helper returns only from the helper, so a missing node skips
        // the remaining marks while the test goes on.
        for (const TMark& M : Marks) {
            PLeanNode Node = NodeOf(Tree, Sketches() + u"/" + Utf8ToString(M.Path));
            ASSERT_NE(Node, nullptr) << M.Path;
            EXPECT_EQ(TreeRecord(Tree, Node)->NodeType(), M.Type) << M.Path;
        }
    }
    // Only the root's direct children, in sibling order, which is what the sorting checks compare.
    static std::vector<std::string> TopCaptions(TBaseLeanTree* Tree) {
        std::vector<std::string> Captions;
        for (PLeanNode Node = Tree->GetFirstChild(nullptr); Node; Node = Tree->GetNextSibling(Node))
            Captions.push_back(U8(TreeRecord(Tree, Node)->Caption()));
        return Captions;
    }
    // Calls the tree's image handler directly with ikNormal and column 0; Index starts at -1, so a
    // node the handler leaves alone reads -1, as the text files expect.
    static int ImageOf(TBaseLeanTree* Tree, PLeanNode Node) {
        bool Ghosted = false;
        int Index = -1;
        Tree->OnGetImageIndex(Tree, Node, ikNormal, 0, Ghosted, Index);
        return Index;
    }
    // Every node carries its record and no update is left open.
    static void ExpectConsistent(TBaseLeanTree* Tree) {
        // A count of zero means every BeginUpdate during the fill was matched by an EndUpdate.
        EXPECT_EQ(Tree->UpdateCount(), 0u);
        for (PLeanNode Node = Tree->GetFirst(); Node; Node = Tree->GetNext(Node))
            EXPECT_NE(TreeRecord(Tree, Node), nullptr);
    }
    // Expands every ancestor so the node has a display rect, scrolls to it and lets the layout
    // settle, then double clicks the centre of its text rect.
    void DoubleClick(TLeanStringTree* Tree, PLeanNode Node) {
        for (PLeanNode P = Node->Parent; P && P != Tree->RootNode(); P = P->Parent)
            Tree->SetExpanded(P, true);
        Tree->ScrollIntoView(Node, false);
        ProcessMessages();
        const TRect R = Tree->GetDisplayRect(Node, ColumnNone, true);
        DoubleClickMessages(Tree, TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
        ProcessMessages();
    }
};

} // namespace

// The expected top order ignores case ("mixed" between "Lib" and "Proj") and mixes files with
// folders ("top.txt" before "Wide").
TEST_F(TreesTest, SketchbookFillsSortedWithSketchFoldersMarked) {
    Put("Blink/Blink.ino", WithLoop);
    Put("Docs/notes.txt", "notes\n");
    Put("mixed/a.ino", WithoutLoop); // the first source file decides; b.ino is not read
    Put("mixed/b.ino", "VOID LOOP(){}\n");
    // Leading blanks, mixed case and the .pde extension still count as a source file with a loop.
    Put("Cased/Cased.pde", "  VoId LoOp() {}\n");
    // The non-UTF-8 bytes sit on a comment line; the loop on the following line must still be
    // found.
    Put("Latin/Latin.ino", "// Gr\xfc\xdf aus M\xfcnchen\nvoid loop() {}\n"); // not UTF-8: read as it is
    Put("Wide/Wide.ino",
        std::string("\xFF\xFEv\0o\0i\0d\0 \0L\0O\0O\0P\0(\0)\0", 22)); // read as its mark says
    // Neither a loop split across lines nor one with two blanks after void counts, so the table
    // expects ntFileSrcWithoutLoop.
    Put("Split/Split.ino", "void\nloop() {}\nvoid  loop() {}\n");
    // Lib itself stays a plain folder, while its examples/Demo and src subfolders are expected as
    // sketch folders.
    Put("Lib/examples/Demo/Demo.ino", WithLoop);
    Put("Lib/keywords.txt", "k\n");
    Put("Lib/src/Lib.cpp", "int x;\n");
    // A folder holding a .prj file is expected as a plain folder, with the .prj as ntProjectConfig
    // painted in italics.
    Put("Proj/Proj.prj", "[x]\n");
    Put("Proj/manual.pdf", "%PDF\n");
    Put("Proj/lib.h", "\n");
    Put("Proj/old.dll", "");
    Put("Proj/out.hex", "");
    Put("top.txt", "top\n");
    Start();
    Main->LoadSketchesTree();
    TLeanStringTree* Tree = Main->vstSketches;
    ExpectConsistent(Tree);
    // A fresh fill leaves LastSketchNode empty.
    EXPECT_EQ(Main->LastSketchNode, nullptr);
    EXPECT_EQ(TopCaptions(Tree), (std::vector<std::string>{"Blink", "Cased", "Docs", "Latin", "Lib", "mixed",
                                                           "Proj", "Split", "top.txt", "Wide"}));

    // Each row gives the node type, the parent's caption, the image index (-1 for none) and the
    // font colour that OnPaintText must set.
    struct TCase {
        const char* Path;
        tNodeType Type;
        const char* Parent; // caption of the parent node, "" for the top level
        int Image;
        TColor Color;
    } const Cases[] = {
        {"Blink", ntRoot, "", tiSketchFolder, TColor(0x008000)},
        {"Blink/Blink.ino", ntFileSrc, "Blink", tiSource, TColor(0x0037B7)},
        {"Docs", ntDir, "", tiFolder, TColor(0x01AEE0)},
        {"Docs/notes.txt", ntFileTxt, "Docs", -1, clWindowText},
        {"mixed", ntRoot, "", tiSketchFolder, TColor(0x008000)},
        {"mixed/a.ino", ntFileSrcWithoutLoop, "mixed", tiSourceWithoutLoop, TColor(0x0037B7)},
        {"mixed/b.ino", ntFileSrc, "mixed", tiSource, TColor(0x0037B7)},
        {"Cased/Cased.pde", ntFileSrc, "Cased", tiSource, TColor(0x0037B7)},
        {"Latin/Latin.ino", ntFileSrc, "Latin", tiSource, TColor(0x0037B7)},
        {"Wide/Wide.ino", ntFileSrc, "Wide", tiSource, TColor(0x0037B7)},
        {"Split/Split.ino", ntFileSrcWithoutLoop, "Split", tiSourceWithoutLoop, TColor(0x0037B7)},
        {"Lib", ntDir, "", tiFolder, TColor(0x01AEE0)},
        {"Lib/examples", ntDir, "Lib", tiFolder, TColor(0x01AEE0)},
        {"Lib/examples/Demo", ntRoot, "examples", tiSketchFolder, TColor(0x008000)},
        {"Lib/keywords.txt", ntFileTxt, "Lib", -1, clWindowText},
        {"Lib/src", ntRoot, "Lib", tiSketchFolder, TColor(0x008000)},
        {"Lib/src/Lib.cpp", ntFileSrcWithoutLoop, "src", tiSourceWithoutLoop, TColor(0x0037B7)},
        {"Proj", ntDir, "", tiFolder, TColor(0x01AEE0)},
        {"Proj/Proj.prj", ntProjectConfig, "Proj", tiProjectConfig, TColor(0xC0C0C0)},
        {"Proj/manual.pdf", ntFileDoc, "Proj", tiDocument, clWindowText},
        {"Proj/lib.h", ntFileHeader, "Proj", tiHeader, clWindowText},
        {"Proj/old.dll", ntFileDll, "Proj", tiDll, clWindowText},
        {"Proj/out.hex", ntUnknown, "Proj", -1, clWindowText},
        {"top.txt", ntFileTxt, "", -1, clWindowText},
    };
    // The bitmap only supplies a canvas whose font OnPaintText sets; no pixel of it is read.
    TBitmap Cell;
    Cell.SetSize(8, 8);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Path);
        PLeanNode Node = NodeOf(Tree, Sketches() + u"/" + Utf8ToString(C.Path));
        ASSERT_NE(Node, nullptr);
        tTreeClass* Item = TreeRecord(Tree, Node);
        EXPECT_EQ(Item->NodeType(), C.Type);
        EXPECT_EQ(U8(Item->Caption()), U8(ExtractFileName(Utf8ToString(C.Path))));
        EXPECT_EQ(U8(Tree->NodeText(Node, 0)), U8(Item->Caption()));
        PLeanNode Parent = Node->Parent == Tree->RootNode() ? nullptr : Node->Parent;
        EXPECT_EQ(Parent ? U8(TreeRecord(Tree, Parent)->Caption()) : "", C.Parent);
        EXPECT_EQ(ImageOf(Tree, Node), C.Image);
        // The font is reset before each paint so that a colour or italic left by the previous row
        // cannot pass the check.
        Cell.Canvas()->Font()->SetColor(clWindowText);
        Cell.Canvas()->Font()->SetStyle({});
        Tree->OnPaintText(Tree, Cell.Canvas(), Node, 0, ttNormal);
        EXPECT_EQ(Cell.Canvas()->Font()->Color(), C.Color);
        EXPECT_EQ(Cell.Canvas()->Font()->Style().Contains(fsItalic), C.Type == ntProjectConfig);
    }
    // A folder path with a trailing slash still finds the folder, but a caption that differs in
    // case finds nothing.
    EXPECT_EQ(Main->FindTreeNode(Tree, u"Blink.ino", Sketches() + u"/Blink/Blink.ino"),
              NodeOf(Tree, Sketches() + u"/Blink/Blink.ino"));
    EXPECT_EQ(Main->FindTreeNode(Tree, u"Blink", Sketches() + u"/Blink/"),
              NodeOf(Tree, Sketches() + u"/Blink"));
    EXPECT_EQ(Main->FindTreeNode(Tree, u"blink", Sketches() + u"/Blink"), nullptr);

    // A refill starts from an empty tree: nothing twice, every old record freed.
    Put("Zeta/Zeta.ino", WithLoop);
    // The refill must add exactly the Zeta folder and Zeta.ino, so Before + 2; any node kept from
    // the old fill would raise the count.
    const Cardinal Before = Tree->TotalCount();
    Main->LoadSketchesTree();
    EXPECT_EQ(Tree->TotalCount(), Before + 2);
    ExpectConsistent(Tree);

    // The selection of the sketches is white; a selected plain file keeps dark, readable text.
    Main->Show();
    ProcessMessages();
    Tree->SetFocus();
    PLeanNode Top = NodeOf(Tree, Sketches() + u"/top.txt");
    Tree->SetFocusedNode(Top);
    Tree->SetNodeSelected(Top, true);
    ProcessMessages();
    ASSERT_TRUE(Tree->Focused());
    auto Picture = GrabControl(Tree);
    // Inside the dotted focus frame, only the caption's own pixels can be dark.
    const TRect Text = Tree->GetDisplayRect(Top, 0, true);
    int Dark = 0;
    for (int Y = Text.Top + 2; Y < Text.Bottom - 2; ++Y)
        for (int X = Text.Left + 2; X < Text.Right - 2; ++X) {
            const TColor P = Picture->Canvas()->Pixels(X, Y);
            // A pixel counts as dark when its channels sum below 300, a mean under 100: black
            // (0,0,0) counts, white (255,255,255) at 765 does not.
            if (GetRValue(P) + GetGValue(P) + GetBValue(P) < 3 * 100) ++Dark;
        }
    EXPECT_GT(Dark, 10) << "the selected caption is not drawn in a dark colour";
    // The picture is saved beside the test files for a person to look at.
    GrabToPng(Picture.get(), Temp, "sketches-selected.png");
}

// Needs an Arduino installation at ArduinoFolder with its examples and libraries present.
TEST_F(TreesTest, ExamplesAndLibrariesFillFromTheArduinoFolderOnce) {
    Start();
    Main->Show();
    ProcessMessages();
    Main->pgLeftPane->SetActivePage(Main->tsExamples);
    // pgLeftPaneChange is called by hand after each SetActivePage, and the tree for that page is
    // filled there.
    Main->pgLeftPaneChange(Main.get());
    TLeanStringTree* Examples = Main->vstExamples;
    ExpectConsistent(Examples);
    // Eleven example folders in the order of their number prefixes.
    EXPECT_EQ(TopCaptions(Examples),
              (std::vector<std::string>{"01.Basics", "02.Digital", "03.Analog", "04.Communication",
                                        "05.Control", "06.Sensors", "07.Display", "08.Strings", "09.USB",
                                        "10.StarterKit_BasicKit", "11.ArduinoISP"}));
    const String Basics = Utf8ToString(ArduinoFolder) + u"/examples/01.Basics";
    // Each row gives the tree, the full path, the expected node type and the expected image index.
    struct TCase {
        TLeanStringTree* Tree;
        String Path;
        tNodeType Type;
        int Image;
    } const Cases[] = {
        {Examples, Basics, ntRoot, tiExamplesRoot},
        // These trees are not marked: a sketch folder stays a plain folder.
        {Examples, Basics + u"/Blink", ntDir, tiFolder},
        {Examples, Basics + u"/Blink/Blink.ino", ntFileSrc, tiSource},
    };
    for (const TCase& C : Cases) {
        PLeanNode Node = NodeOf(C.Tree, C.Path);
        ASSERT_NE(Node, nullptr) << U8(C.Path);
        EXPECT_EQ(TreeRecord(C.Tree, Node)->NodeType(), C.Type) << U8(C.Path);
        EXPECT_EQ(ImageOf(C.Tree, Node), C.Image) << U8(C.Path);
    }

    Main->pgLeftPane->SetActivePage(Main->tsLibraries);
    Main->pgLeftPaneChange(Main.get());
    TLeanStringTree* Libraries = Main->vtreeLibraries;
    ExpectConsistent(Libraries);
    const std::vector<std::string> Libs = TopCaptions(Libraries);
    ASSERT_FALSE(Libs.empty());
    // EEPROM is one library that must be present among the top captions.
    EXPECT_NE(std::find(Libs.begin(), Libs.end(), "EEPROM"), Libs.end());
    // keywords.txt follows the examples folder in the listing, yet belongs to the library.
    PLeanNode EEPROM = Main->FindTreeNode(Libraries, u"EEPROM", Main->LibrariesFolder() + u"/EEPROM");
    ASSERT_NE(EEPROM, nullptr);
    EXPECT_EQ(ImageOf(Libraries, EEPROM), tiLibrariesRoot);
    PLeanNode Keywords =
        Main->FindTreeNode(Libraries, u"keywords.txt", Main->LibrariesFolder() + u"/EEPROM/keywords.txt");
    ASSERT_NE(Keywords, nullptr);
    EXPECT_EQ(Keywords->Parent, EEPROM);

    // Shown again, neither tree fills a second time.
    const Cardinal ExampleCount = Examples->TotalCount();
    const Cardinal LibraryCount = Libraries->TotalCount();
    for (TTabSheet* Tab : {Main->tsExamples, Main->tsSketches, Main->tsLibraries}) {
        Main->pgLeftPane->SetActivePage(Tab);
        Main->pgLeftPaneChange(Main.get());
    }
    EXPECT_EQ(Examples->TotalCount(), ExampleCount);
    EXPECT_EQ(Libraries->TotalCount(), LibraryCount);

    // Fully expanded trees are captured into PNG files for a person to look at.
    Main->pgLeftPane->SetActivePage(Main->tsExamples);
    Main->vstExamples->FullExpand(nullptr);
    Main->pgLeftPane->SetActivePage(Main->tsLibraries);
    Main->vtreeLibraries->FullExpand(Main->vtreeLibraries->GetFirst());
    ProcessMessages();
    auto Picture = GrabControl(Main.get());
    GrabToPng(Picture.get(), Temp, "main-libraries.png");
    Main->pgLeftPane->SetActivePage(Main->tsExamples);
    ProcessMessages();
    GrabToPng(GrabControl(Main.get()).get(), Temp, "main-examples.png");
}

TEST_F(TreesTest, MissingArduinoFolderWarnsAndLeavesTheTreesEmpty) {
    Start();
    Options->edPathToArduino->SetText(Temp / "no-arduino");
    TQuestionScript Script;
    // Each load asks two questions: a message whose text is checked, answered with IDOK, then a
    // modal form, answered with mrCancel.
    Script.Answer(IDOK).Answer(mrCancel).Answer(IDOK).Answer(mrCancel);
    Main->LoadExamplesTree();
    Main->LoadLibrariesTree();
    ASSERT_EQ(Script.Asked().size(), 4u);
    EXPECT_EQ(Script.Asked()[0].Text,
              u"Arduino path is not defined or does not exists.\r\rUse Tools | Options to fix this.");
    EXPECT_EQ(Script.Asked()[1].Kind, qkShowModal);
    // Both trees stay empty after the warnings.
    EXPECT_EQ(Main->vstExamples->TotalCount(), 0u);
    EXPECT_EQ(Main->vtreeLibraries->TotalCount(), 0u);
}

// A source file that goes while the walk runs (removed, or replaced by a folder) cannot be read
// when the folders are marked: the error shows once the whole tree is marked and its update is
// closed.
TEST_F(TreesTest, UnreadableSourceWhileMarkingLeavesTheTreeConsistent) {
    // Three ways for Broken.ino to be unreadable when the marking reads it.
    enum TFault { fRemoved, fFolder, fNoPermission };
    std::vector<TFault> Faults{fRemoved, fFolder};
    if (geteuid() != 0) Faults.push_back(fNoPermission); // root reads whatever the mode says
    for (TFault Fault : Faults) {
        SCOPED_TRACE(int(Fault));
        // Clears the previous pass's forms; Book then names a new sketchbook so no files from the
        // last pass remain.
        TearDown();
        Book = "sketchbook" + std::to_string(int(Fault));
        Put("Alpha/Alpha.ino", WithLoop);
        const String Broken = Put("Broken/Broken.ino", WithLoop);
        Put("Omega/Omega.ino", WithoutLoop);
        Put("Plain/readme.txt", "r\n");
        // Mode 0 leaves the file in place with no read permission.
        if (Fault == fNoPermission) chmod(StringToUtf8(Broken).c_str(), 0);
        Start();
        // The original handler runs first, so Broken.ino becomes a node, and only then is the file
        // removed or replaced, after the walk saw it and before the marking reads it.
        auto Walk = Main->diriterSketches->OnFileFoundExt;
        Main->diriterSketches->OnFileFoundExt = [&](const String& Path, const String& FileName,
                                                    const String& Rel, int Size, int Level, TDateTime Time,
                                                    bool& Stop) {
            Walk(Path, FileName, Rel, Size, Level, Time, Stop);
            // The permission case needs no change here; the file was already made unreadable
            // before Start.
            if (FileName != u"Broken.ino" || Fault == fNoPermission) return;
            DeleteFile(Broken);
            if (Fault == fFolder) CreateDir(Broken);
        };
        TQuestionScript Script;
        bool Checked = false;
        // The answer runs while the error is on show, so these checks see the tree exactly as the
        // user sees it then.
        Script.Answer([&](const TQuestion& Q, TAnswer& A) {
            // What the tree holds while the user reads the error.
            TLeanStringTree* Tree = Main->vstSketches;
            EXPECT_NE(Q.Text.find(u"Broken.ino"), String::npos) << U8(Q.Text);
            ExpectConsistent(Tree);
            // The wait cursor must be gone before the error is shown.
            EXPECT_EQ(Screen->Cursor(), crDefault);
            EXPECT_EQ(TopCaptions(Tree), (std::vector<std::string>{"Alpha", "Broken", "Omega", "Plain"}));
            ExpectMarks(Tree, {
                                  {"Alpha", ntRoot},
                                  {"Alpha/Alpha.ino", ntFileSrc},
                                  {"Broken", ntRoot},
                                  {"Broken/Broken.ino", ntFileSrc},
                                  {"Omega", ntRoot},
                                  {"Omega/Omega.ino", ntFileSrcWithoutLoop},
                                  {"Plain", ntDir},
                                  {"Plain/readme.txt", ntFileTxt},
                              });
            Checked = true;
            A.Result = IDOK;
        });
        Main->LoadSketchesTree();
        // Checked proves the single question came with a complete, consistent tree.
        EXPECT_TRUE(Checked);
        EXPECT_EQ(Script.Asked().size(), 1u);
        chmod(StringToUtf8(Broken).c_str(), 0644);
    }
}

// The marking reads each source plainly: one that another stream holds for itself (a save in
// progress elsewhere) is read all the same, rather than ending the fill with an error.
TEST_F(TreesTest, ASourceHeldForItselfByAnotherStreamIsStillMarked) {
    // Held has no loop, so its expected ntFileSrcWithoutLoop shows it was read despite the lock.
    const String Held = Put("Held/Held.ino", WithoutLoop);
    Put("Free/Free.ino", WithLoop);
    Start();
    // Holder lives until the test ends, so the exclusive open covers the whole fill.
    TFileStream Holder(Held, fmOpenReadWrite | fmShareExclusive);
    TQuestionScript Script;
    Main->LoadSketchesTree();
    EXPECT_TRUE(Script.Asked().empty());
    ExpectMarks(Main->vstSketches,
                {{"Held", ntRoot}, {"Held/Held.ino", ntFileSrcWithoutLoop}, {"Free/Free.ino", ntFileSrc}});
}

// The sources read ahead are gone from the disk by the time the tree is marked: a marking that read
// them itself would fail on them, so only the source nobody can read (a dangling link) is reported.
TEST_F(TreesTest, MarkingTakesTheSourcesReadAheadAndStillReportsAnUnreadableOne) {
    // Long sources: the read ahead may stop at a loop in the first block, not where it is later.
    const std::string Comments = "// " + std::string(40 * 1024, '-') + "\n";
    // Early has its loop before 40 KiB of comments, Late after them, and Long has none; each file
    // is deleted during the walk.
    const std::vector<String> ReadAhead{
        Put("Taken/Taken.ino", WithoutLoop),       Put("Mixed/b.ino", WithLoop),
        Put("Mixed/A.cpp", WithoutLoop),           Put("Early/Early.ino", WithLoop + Comments),
        Put("Late/Late.ino", Comments + WithLoop), Put("Long/Long.ino", Comments + WithoutLoop)};
    Put("Plain/readme.txt", "r\n");
    const String Broken = Sketches() + u"/Broken/Broken.ino";
    ForceDirectories(ExtractFileDir(Broken));
    // A link to a target that does not exist: nothing can read it, ahead or later.
    ASSERT_EQ(symlink("missing.ino", StringToUtf8(Broken).c_str()), 0);
    Start();
    // The read ahead is started and finished before the fill begins.
    ReadSketchbookAhead(Sketches());
    WaitForFolderTreeReadAhead();
    auto Walk = Main->diriterSketches->OnFileFoundExt;
    Main->diriterSketches->OnFileFoundExt = [&](const String& Path, const String& FileName, const String& Rel,
                                                int Size, int Level, TDateTime Time, bool& Stop) {
        Walk(Path, FileName, Rel, Size, Level, Time, Stop);
        const String File = Path + u"/" + FileName;
        // Each read-ahead source is deleted right after the walker adds it, so only what was read
        // ahead can mark it.
        if (std::find(ReadAhead.begin(), ReadAhead.end(), File) != ReadAhead.end()) DeleteFile(File);
    };
    TQuestionScript Script;
    // Two answers are queued: the first fill asks once, and the second answer serves the refill
    // below.
    Script.Answer(IDOK).Answer(IDOK);
    Main->LoadSketchesTree();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_NE(Script.Asked()[0].Text.find(u"Broken.ino"), String::npos) << U8(Script.Asked()[0].Text);
    TLeanStringTree* Tree = Main->vstSketches;
    ExpectConsistent(Tree);
    // Broken and its link are still marked as a sketch folder and a source with a loop, next to
    // the read-ahead files.
    ExpectMarks(Tree, {
                          {"Broken", ntRoot},
                          {"Broken/Broken.ino", ntFileSrc},
                          {"Early/Early.ino", ntFileSrc},
                          {"Late/Late.ino", ntFileSrc},
                          {"Long/Long.ino", ntFileSrcWithoutLoop},
                          {"Mixed", ntRoot},
                          {"Mixed/A.cpp", ntFileSrcWithoutLoop},
                          {"Mixed/b.ino", ntFileSrc},
                          {"Plain", ntDir},
                          {"Taken", ntRoot},
                          {"Taken/Taken.ino", ntFileSrcWithoutLoop},
                      });
    // The answers served that one filling: the next reads the sources as they are now.
    Main->diriterSketches->OnFileFoundExt = Walk;
    // Taken now has a loop; the refill expects ntFileSrc, so the earlier read-ahead content is not
    // used again, and Broken is reported a second time.
    Put("Taken/Taken.ino", WithLoop);
    Main->LoadSketchesTree();
    EXPECT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(TreeRecord(Tree, NodeOf(Tree, Sketches() + u"/Taken/Taken.ino"))->NodeType(), ntFileSrc);
}

TEST_F(TreesTest, DoubleClickOpensWhatTheNodeIs) {
    Put("Two/helper.cpp", "int helper;\n");
    Put("Two/One.ino", WithLoop);
    Put("Two/Two.ino", WithLoop);
    Put("Solo/Solo.ino", WithLoop);
    Put("Proj/Proj.prj", "[x]\n");
    Put("Proj/lib.h", "\n");
    Put("Proj/notes.txt", "n\n");
    const String Pdf = Put("Proj/manual.pdf", "%PDF\n");
    // The viewer the options name for PDF files: a script that writes down what it was given.
    const std::string Viewer = Temp.Sys("viewer.sh");
    // The script writes its argument to a .tmp file and then moves it into place, so the waiting
    // test never reads a half-written file.
    WriteBytes(Viewer, "#!/bin/sh\nprintf '%s' \"$1\" > '" + Temp.Sys("viewed") + ".tmp'\n/bin/mv '" +
                           Temp.Sys("viewed") + ".tmp' '" + Temp.Sys("viewed") + "'\n");
    chmod(Viewer.c_str(), 0755);
    Start();
    // Names the viewer script for the pdf extension in the options' external-program list.
    Options->mmoArduinoHelpExternalPrograms->Lines()->SetText(
        u"[PDF]\nExt=pdf\nProgram=\"" + Utf8ToString(Viewer) + u"\"\nWindowName=Viewer\nParameters=\n");
    Main->Show();
    ProcessMessages();
    TLeanStringTree* Tree = Main->vstSketches;
    ASSERT_GT(Tree->TotalCount(), 0u) << "the first activation fills the sketches";

    // Each case lists the files expected to open, in order with their node types, and the project
    // config expected for editing, "" for none.
    struct TCase {
        const char* Path;
        std::vector<std::pair<std::string, tNodeType>> Opened;
        const char* Config;
    } const Cases[] = {
        {"Two/One.ino", {{"Two/One.ino", ntFileSrc}}, ""},
        {"Two/helper.cpp", {{"Two/helper.cpp", ntFileSrcWithoutLoop}}, ""},
        {"Proj/lib.h", {{"Proj/lib.h", ntFileHeader}}, ""},
        {"Proj/notes.txt", {{"Proj/notes.txt", ntFileTxt}}, ""},
        {"Proj/Proj.prj", {}, "Proj/Proj.prj"},
        // Each file with a loop opens; only the last tab gets the list, the main file first.
        {"Two", {{"Two/One.ino", ntFileSrc}, {"Two/Two.ino", ntFileSrc}}, ""},
        {"Solo", {{"Solo/Solo.ino", ntFileSrc}}, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Path);
        // The recorders are cleared so each case sees only its own double click.
        Main->Opened.clear();
        Main->Editors.clear();
        Main->Configs.clear();
        PLeanNode Node = NodeOf(Tree, Sketches() + u"/" + Utf8ToString(C.Path));
        ASSERT_NE(Node, nullptr);
        DoubleClick(Tree, Node);
        // The double click also moves the focus to the clicked node.
        EXPECT_EQ(Tree->FocusedNode(), Node);
        ASSERT_EQ(Main->Opened.size(), C.Opened.size());
        for (size_t I = 0; I < C.Opened.size(); ++I) {
            EXPECT_EQ(U8(Main->Opened[I].FileName), U8(Sketches()) + "/" + C.Opened[I].first);
            EXPECT_EQ(Main->Opened[I].NodeType, C.Opened[I].second);
            EXPECT_EQ(Main->Opened[I].TabKind, tkSketches);
        }
        EXPECT_EQ(Main->Configs.size(), *C.Config ? 1u : 0u);
        if (*C.Config) {
            EXPECT_EQ(U8(Main->Configs[0]), U8(Sketches()) + "/" + C.Config);
        }
    }
    // The folder cases above: the last one's editor has the list or has it collapsed.
    EXPECT_TRUE(Main->Editors.back()->Collapsed);
    Main->Opened.clear();
    Main->Editors.clear();
    // Two opens twice, once per file with a loop; the first editor gets no list and the second
    // gets Two first, then One and helper, helper being listed though not opened.
    DoubleClick(Tree, NodeOf(Tree, Sketches() + u"/Two"));
    ASSERT_EQ(Main->Editors.size(), 2u);
    EXPECT_TRUE(Main->Editors[0]->Names.empty());
    EXPECT_EQ(Main->Editors[1]->Names, (std::vector<String>{u"Two", u"One", u"helper"}));
    EXPECT_EQ(Main->Editors[1]->Paths[0], Sketches() + u"/Two/Two.ino");

    Main->Opened.clear();
    // The PDF goes to the viewer, which writes the full path it was given; no tab opens.
    DoubleClick(Tree, NodeOf(Tree, Pdf));
    EXPECT_TRUE(WaitUntil([&] { return FileExists(Temp / "viewed"); }));
    EXPECT_EQ(ReadBytes(Temp.Sys("viewed")), StringToUtf8(Pdf));
    EXPECT_TRUE(Main->Opened.empty());

    // The examples open read-only.
    Main->pgLeftPane->SetActivePage(Main->tsExamples);
    Main->pgLeftPaneChange(Main.get());
    ProcessMessages();
    // Examples open as tkExamplesRO rather than tkSketches.
    const String Blink = Utf8ToString(ArduinoFolder) + u"/examples/01.Basics/Blink/Blink.ino";
    DoubleClick(Main->vstExamples, NodeOf(Main->vstExamples, Blink));
    ASSERT_EQ(Main->Opened.size(), 1u);
    EXPECT_EQ(Main->Opened[0].FileName, Blink);
    EXPECT_EQ(Main->Opened[0].TabKind, tkExamplesRO);

    Main->pgLeftPane->SetActivePage(Main->tsSketches);
    Tree->FullExpand(nullptr);
    ProcessMessages();
    GrabToPng(GrabControl(Main.get()).get(), Temp, "main-sketches.png");
}

// Another file type opens with the viewer the options name, else with the desktop's program;
// when neither starts, the user is told.
TEST_F(TreesTest, OtherFilesOpenWithTheirProgram) {
    const String Zip = Put("Data/data.zip", "PK");
    const std::string Bin = Temp.Sys("bin-fake");
    ForceDirectories(Utf8ToString(Bin));
    // Writes a fake program under bin-fake that records its first argument in Out, using the same
    // write-then-move as the PDF viewer.
    auto Script = [&](const std::string& Name, const std::string& Out) {
        WriteBytes(Bin + "/" + Name, "#!/bin/sh\nprintf '%s' \"$1\" > '" + Out + ".tmp'\n/bin/mv '" + Out +
                                         ".tmp' '" + Out + "'\n");
        chmod((Bin + "/" + Name).c_str(), 0755);
    };
    Script("viewer", Temp.Sys("by-viewer"));
    Script("xdg-open", Temp.Sys("by-desktop"));
    // The old PATH is restored when the test leaves, also when an ASSERT ends it early.
    const std::string OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    TScopeExit RestorePath([&] { setenv("PATH", OldPath.c_str(), 1); });
    Start();
    Main->LoadSketchesTree();
    TLeanStringTree* Tree = Main->vstSketches;
    Tree->SetFocusedNode(NodeOf(Tree, Zip));

    struct TCase {
        const char* Program;  // named in the options for zip files, "" for none
        const char* Path;     // the search path
        const char* Expected; // the file the program wrote, "" when nothing could start
    } const Cases[] = {
        {"viewer", "bin-fake", "by-viewer"},
        {"", "bin-fake", "by-desktop"},
        {"not-there", "bin-fake", "by-desktop"},
        {"", "empty", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Program);
        DeleteFile(Temp / "by-viewer");
        DeleteFile(Temp / "by-desktop");
        ForceDirectories(Temp / C.Path);
        // PATH holds only the case's folder, so only the fake scripts can be found; "empty" holds
        // none.
        setenv("PATH", Temp.Sys(C.Path).c_str(), 1);
        // Ext=rar,ZIP must match data.zip, so the extension comparison ignores case.
        Options->mmoArduinoHelpExternalPrograms->Lines()->SetText(
            *C.Program
                ? u"[Z]\nExt=rar,ZIP\nProgram=" + Utf8ToString(C.Program) + u"\nWindowName=\nParameters=\n"
                : String());
        TQuestionScript Questions;
        Questions.Answer(IDOK);
        // Called directly, without a mouse; it acts on the focused zip node.
        Main->TreeDblClick(Tree);
        if (*C.Expected) {
            EXPECT_TRUE(WaitUntil([&] { return FileExists(Temp / C.Expected); }));
            EXPECT_EQ(ReadBytes(Temp.Sys(C.Expected)), StringToUtf8(Zip));
            EXPECT_TRUE(Questions.Asked().empty());
        } else {
            ASSERT_EQ(Questions.Asked().size(), 1u);
            EXPECT_NE(Questions.Asked()[0].Text.find(Zip), String::npos);
            // The reason belongs to the opener that could not start, and says so.
            EXPECT_NE(Questions.Asked()[0].Text.find(u"xdg-open: "), String::npos);
        }
    }
}

// With no focus, expand and collapse act on the whole tree; with a focus, they act on that node
// and all below it.
TEST_F(TreesTest, TreeActionsAndFocusActOnTheActiveTree) {
    Put("A/A.ino", WithLoop);
    Put("A/sub/x.txt", "x\n");
    Put("B/B.ino", WithLoop);
    Put("B/B.prj", "[x]\n");
    Put("Docs/d.txt", "d\n");
    Start();
    Main->Show(); // the first activation fills the sketches
    ProcessMessages();
    TLeanStringTree* Tree = Main->vstSketches;
    PLeanNode A = NodeOf(Tree, Sketches() + u"/A");
    PLeanNode Sub = NodeOf(Tree, Sketches() + u"/A/sub");
    PLeanNode B = NodeOf(Tree, Sketches() + u"/B");
    // Expanded states in the order A, A/sub, B, matching the Steps table.
    auto Expanded = [&] {
        return std::vector<bool>{Tree->Expanded(A), Tree->Expanded(Sub), Tree->Expanded(B)};
    };
    struct TStep {
        const char* Action;
        PLeanNode Focus;
        std::vector<bool> Expanded; // A, A/sub, B
    } const Steps[] = {
        {"actTreeExpandAll", nullptr, {true, true, true}},
        {"actTreeCollapseNode", A, {false, false, true}},
        {"actTreeContractAll", nullptr, {false, false, false}},
        {"actTreeExpandNode", A, {true, true, false}},
        {"actTreeCollapseNode", nullptr, {false, false, false}},
        {"actTreeExpandNode", nullptr, {true, true, true}},
    };
    for (const TStep& S : Steps) {
        Tree->SetFocusedNode(S.Focus);
        EXPECT_TRUE(Main->Action(Utf8ToString(S.Action))->Execute()) << S.Action;
        EXPECT_EQ(Expanded(), S.Expanded) << S.Action;
    }
    // Typing a name finds its node among those on show.
    Tree->SetFocusedNode(nullptr);
    // Typing S and then U moves the focus to "sub", which is on show because the last step
    // expanded everything.
    KeyMessages(Tree, 'S');
    KeyMessages(Tree, 'U');
    EXPECT_EQ(Tree->FocusedNode(), Sub);

    // On a tab without a tree they do nothing.
    Main->pgLeftPane->SetActivePage(Main->tsTemplates);
    Main->Action(u"actTreeContractAll")->Execute();
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true}));

    // Focus enables the project actions by node type, once their work is connected.
    TAction* ProjectEdit = Main->Action(u"actProjectEdit");
    TAction* CopyFromTree = Main->Action(u"actFileCopyFromTree");
    // The window connects both actions itself; taken off, they stay disabled.
    ProjectEdit->OnExecute = nullptr;
    CopyFromTree->OnExecute = nullptr;
    struct TFocus {
        const char* Path;
        bool ProjectEdit;
        bool Copy;
    } const Focuses[] = {
        {"A", true, false},       {"A/A.ino", true, true},
        {"A/sub", false, false},  {"A/sub/x.txt", false, false},
        {"B/B.prj", true, false}, {"Docs", false, false},
    };
    for (const TFocus& F : Focuses) {
        Tree->SetFocusedNode(NodeOf(Tree, Sketches() + u"/" + Utf8ToString(F.Path)));
        // With no OnExecute, both actions stay disabled whatever the focus.
        EXPECT_FALSE(ProjectEdit->Enabled()) << F.Path << ": not connected yet";
        EXPECT_FALSE(CopyFromTree->Enabled()) << F.Path;
    }
    ProjectEdit->OnExecute = [](TObject*) {};
    CopyFromTree->OnExecute = [](TObject*) {};
    Main->Infos.clear();
    for (const TFocus& F : Focuses) {
        Tree->SetFocusedNode(NodeOf(Tree, Sketches() + u"/" + Utf8ToString(F.Path)));
        EXPECT_EQ(ProjectEdit->Enabled(), F.ProjectEdit) << F.Path;
        EXPECT_EQ(CopyFromTree->Enabled(), F.Copy) << F.Path;
        // Each focus change also reports the focused item's caption to ShowProjectInfo.
        EXPECT_EQ(U8(Main->Infos.back()), U8(ExtractFileName(Utf8ToString(F.Path))));
    }
    // Clearing the focus reports a null item, recorded as "(none)".
    Tree->SetFocusedNode(nullptr);
    EXPECT_EQ(U8(Main->Infos.back()), "(none)");
}
