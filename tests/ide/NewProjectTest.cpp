// The new-project dialog on a real projects folder: the folder tree without sketch folders, the
// folder-name rules, the templates beside the program, the written sketch, the copied sketch, and
// the main window's actions that open what the dialog made.

#include "EditorFixture.h"

#include "ide/NewProject.h"
#include "ide/Trees.h"

#include "platform/base/Files.h"
#include "platform/gui/ActnList.h"

#include <filesystem>

namespace {

// Runs the dialog against a started editor whose options point the projects path at a temporary
// "projects" folder, so every tree built here is rooted there.
struct NewProjectTest : TEditorFixture {
    TQuestionScript Script;
    std::unique_ptr<TfrmNewProject> Dialog;

    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
        std::filesystem::create_directories(Temp.Sys("projects"));
        Options->edPathToProjects->SetText(Temp / "projects");
    }
    void TearDown() override {
        // The dialog is destroyed before the base fixture tears down what it set up.
        Dialog.reset();
        TEditorFixture::TearDown();
    }
    void Make() { Dialog = std::make_unique<TfrmNewProject>(nullptr); }
    // The captions of the tree, each indented by its level.
    std::vector<std::string> TreeLines() {
        std::vector<std::string> Lines;
        TLeanStringTree* Tree = Dialog->vstDirs;
        for (PLeanNode Node = Tree->GetFirst(); Node; Node = Tree->GetNext(Node))
            Lines.push_back(std::string(2 * Tree->GetNodeLevel(Node), ' ') + U8(Tree->NodeText(Node, 0)));
        return Lines;
    }
    void Focus(const std::string& RelPath) {
        PLeanNode Node =
            Dialog->FindFolderNode(ExtractFileName(Utf8ToString(RelPath)), Temp / ("projects/" + RelPath));
        ASSERT_NE(Node, nullptr) << RelPath;
        Dialog->vstDirs->SetFocusedNode(Node);
    }
    // The user names a new project or folder; the message shown, if any.
    std::string Create(bool Project, const std::string& Name) {
        const size_t Before = Script.Asked().size();
        Script.Answer(mrOk, Utf8ToString(Name));
        std::string Message;
        Script.SetHandler([&Message](const TQuestion& Q, TAnswer&) { Message = U8(Q.Text); });
        Dialog->CreateFolder(Project);
        Script.SetHandler(nullptr);
        // At least the name prompt must have been asked, so a CreateFolder that returned without
        // asking fails here.
        EXPECT_GE(Script.Asked().size(), Before + 1);
        return Message;
    }
};

} // namespace

// Blink holds Blink.ino and Old holds Old.PDE, a sketch file whose extension differs only in case,
// so both are hidden with everything under them; lib stays because of sub, and the empty Apps
// stays too.
TEST_F(NewProjectTest, TheTreeShowsFoldersButNoSketchFolders) {
    Sketch("projects/Blink/Blink.ino", "void loop(){}\n");
    Sketch("projects/Blink/data/readme.txt", "x");
    Sketch("projects/lib/Old/Old.PDE", "x");
    std::filesystem::create_directories(Temp.Sys("projects/lib/sub/deeper"));
    std::filesystem::create_directories(Temp.Sys("projects/Apps"));
    Make();
    EXPECT_EQ(TreeLines(),
              (std::vector<std::string>{"Arduino projects", "  Apps", "  lib", "    sub", "      deeper"}));
    // The root is focused and both creating actions are on.
    EXPECT_EQ(Dialog->vstDirs->FocusedNode(), Dialog->vstDirs->GetFirst());
    EXPECT_TRUE(Dialog->actNewFolder->Enabled());
    EXPECT_TRUE(Dialog->actAddNewProject->Enabled());
    // The status bar's first panel shows the system path of the focused root.
    EXPECT_EQ(U8(Dialog->statInfo->Panels()->Items(0)->Text()), Temp.Sys("projects"));
}

// A projects folder that is also the builder's sketchbook: its cores, libraries and tools stay
// listed but closed, so the dialog opens on the user's own folders.
TEST_F(NewProjectTest, TheBuildersFoldersStayClosedAndTheDialogOpensOnTheProjects) {
    for (const char* Folder : {"atmega", "bt", "caterina", "optiboot", "stk500v2"})
        std::filesystem::create_directories(
            Temp.Sys(std::string("projects/hardware/arduino/avr/bootloaders/") + Folder));
    std::filesystem::create_directories(Temp.Sys("projects/libraries/Servo/src"));
    std::filesystem::create_directories(Temp.Sys("projects/tools/avrdude"));
    std::filesystem::create_directories(Temp.Sys("projects/Apps/Robots"));
    std::filesystem::create_directories(Temp.Sys("projects/Zeta"));
    Make();
    // Shown and its messages handled, so that any expansion and scrolling done on showing has run
    // before the view is read.
    Dialog->Show();
    ProcessMessages();
    TLeanStringTree* Tree = Dialog->vstDirs;
    std::vector<std::string> Shown;
    // Walks only nodes the user can see, so the children of closed folders are left out.
    for (PLeanNode Node = Tree->GetFirstVisible(nullptr, true); Node; Node = Tree->GetNextVisible(Node, true))
        Shown.push_back(std::string(2 * Tree->GetNodeLevel(Node), ' ') + U8(Tree->NodeText(Node, 0)));
    // Zeta after tools shows that the order ignores case, since a byte order would put "Z" before
    // any lowercase letter.
    EXPECT_EQ(Shown, (std::vector<std::string>{"Arduino projects", "  Apps", "    Robots", "  hardware",
                                               "  libraries", "  tools", "  Zeta"}));
    // The view starts at the projects folder, which is focused.
    EXPECT_EQ(Tree->TopNode(), Tree->GetFirst());
    EXPECT_EQ(Tree->FocusedNode(), Tree->GetFirst());
    // Opened by hand, they are all there.
    Tree->FullExpand(nullptr);
    // Eighteen counts the root; Apps and Robots; hardware, arduino, avr, bootloaders and its five
    // folders; libraries, Servo and src; tools and avrdude; and Zeta.
    EXPECT_EQ(TreeLines().size(), 18u);
    Dialog->Hide();
}

TEST_F(NewProjectTest, FolderNamesFollowTheRules) {
    Make();
    struct Case {
        const char* Name;
        bool Valid;
    } const Cases[] = {{"con", false},       {"Com3", false},   {"my sketch", false}, {"a:b", false},
                       {"sketch.", false},   {"x?", false},     {"lpt9", false},      {"a/b", false},
                       {"tab\there", false}, {"Blink_2", true}, {"COM0", true},       {"COM10", true},
                       {"Console", true},    {"Größe", true}};
    for (const Case& C : Cases) {
        EXPECT_EQ(TfrmNewProject::IsValidFolderName(Utf8ToString(C.Name)), C.Valid) << C.Name;
        if (C.Valid) continue;
        // Refused with its name, nothing made, the dialog still open.
        EXPECT_EQ(Create(true, C.Name), std::string("Invalid folder name: ") + C.Name);
        EXPECT_FALSE(std::filesystem::exists(Temp.Sys("projects/") + C.Name)) << C.Name;
        EXPECT_EQ(Dialog->ModalResult(), mrNone);
    }
    // An existing folder is named; an empty answer does nothing at all.
    std::filesystem::create_directories(Temp.Sys("projects/There"));
    // The message carries the full system path of the existing folder.
    EXPECT_EQ(Create(true, "There"), "Folder " + Temp.Sys("projects/There") + " already exists");
    EXPECT_EQ(Create(true, ""), "");
    EXPECT_EQ(Dialog->ModalResult(), mrNone);
}

// A sketch name starts with an ASCII letter or digit, goes on with letters, digits, '-', '_' or
// '.', and holds at most 63 characters: 63 a's pass, 64 fail, and "9lives" passes.
TEST_F(NewProjectTest, ProjectNamesAreTheOnesTheBuilderTakes) {
    Make();
    struct Case {
        std::string Name;
        bool Valid;
    } const Cases[] = {{"Мигалка", false},
                       {"Größe", false},
                       {"_blink", false},
                       {"-blink", false},
                       {".blink", false},
                       {"blink+", false},
                       {std::string(64, 'a'), false},
                       {std::string(63, 'a'), true},
                       {"Blink-2.v_1", true},
                       {"9lives", true}};
    for (const Case& C : Cases) {
        EXPECT_EQ(TfrmNewProject::IsValidSketchName(Utf8ToString(C.Name)), C.Valid) << C.Name;
        if (C.Valid) continue;
        // Refused at once as a name with a space is, nothing made, the dialog still open.
        EXPECT_EQ(Create(true, C.Name), "Invalid folder name: " + C.Name);
        EXPECT_FALSE(std::filesystem::exists(Temp.Sys("projects/") + C.Name)) << C.Name;
        EXPECT_EQ(Dialog->ModalResult(), mrNone);
    }
    // A plain folder holds no sketch of that name: it may have one.
    Create(false, "Größe");
    EXPECT_TRUE(std::filesystem::is_directory(Temp.Sys("projects/Größe")));
}

TEST_F(NewProjectTest, WithNoFolderFocusedNothingIsMadeAndTheWarningStaysOnTop) {
    Make();
    Dialog->vstDirs->SetFocusedNode(nullptr);
    // With no node focused there is no parent, so the warning comes and nothing is created.
    EXPECT_EQ(Create(true, "Orphan"), "No parent folder selected.");
    EXPECT_EQ(U8(Script.Last().Caption), "MORVANE - New project");
    // The warning carries the dialog's caption and the topmost flag.
    EXPECT_TRUE(Script.Last().Flags & MB_TOPMOST);
    EXPECT_FALSE(std::filesystem::exists(Temp.Sys("projects/Orphan")));
}

TEST_F(NewProjectTest, ANewProjectGetsTheSkeletonOrItsTemplate) {
    WriteBeside(".junk", "");
    WriteBytes(StringToUtf8(Program / "Basic.NewSketch"), "// basic\n");
    WriteBytes(StringToUtf8(Program / "Servo.NewSketch"),
               "#include <Servo.h>\nvoid setup() {}\nvoid loop() {}\n");
    // The offered name is the part before the first dot, so this file is offered as "My", yet no
    // "My.NewSketch" exists for that choice.
    WriteBytes(StringToUtf8(Program / "My.Template.NewSketch"), "// never found\n");
    // The options remember "servo" in lower case; the dialog preselects "Servo", so the match
    // ignores case.
    Options->cbbProjectTemplate->Items()->Add(u"servo");
    Options->cbbProjectTemplate->SetItemIndex(0);
    Make();
    std::vector<std::string> Items;
    for (int I = 0; I < Dialog->cbbProjectTemplate->Items()->Count(); ++I)
        Items.push_back(U8(Dialog->cbbProjectTemplate->Items()->Strings(I)));
    std::sort(Items.begin(), Items.end());
    EXPECT_EQ(Items, (std::vector<std::string>{"Basic", "My", "Servo"}));
    EXPECT_EQ(U8(Dialog->cbbProjectTemplate->Text()), "Servo");

    EXPECT_EQ(Create(true, "Arm"), "");
    EXPECT_EQ(Dialog->ModalResult(), mrOk);
    // The folder path ends in a separator, and the project file is named after the folder with
    // ".ino".
    EXPECT_EQ(U8(Dialog->NewFolderPath()), Temp.Sys("projects/Arm/"));
    EXPECT_EQ(U8(Dialog->NewProjectName()), "Arm.ino");
    // The template's LF line ends are written as CR LF.
    EXPECT_EQ(ReadBytes(Temp.Sys("projects/Arm/Arm.ino")),
              "#include <Servo.h>\r\nvoid setup() {}\r\nvoid loop() {}\r\n");

    // "My" names no file of its own: the skeleton is written.
    Make();
    // Choosing "My" finds no template file, so the built-in skeleton is written instead.
    Dialog->cbbProjectTemplate->SetItemIndex(Dialog->cbbProjectTemplate->Items()->IndexOf(u"My"));
    EXPECT_EQ(Create(true, "Blink-2.v_1"), "");
    const std::string Text = ReadBytes(Temp.Sys("projects/Blink-2.v_1/Blink-2.v_1.ino"));
    const std::string Stars(60, '*');
    const std::string Start = "/* Project Blink-2.v_1 */\r\n/*  */\r\n/* created ";
    ASSERT_EQ(Text.substr(0, Start.size()), Start);
    const std::string Rest = Text.substr(Text.find(" */\r\n\r\n\r\n") + 9);
    EXPECT_EQ(Rest, "/" + Stars + "/\r\n/******************** SETUP *********************************/\r\n/" +
                        Stars + "/\r\nvoid setup()\r\n{\r\n\r\n}\r\n\r\n/" + Stars +
                        "/\r\n/*********************** LOOP *******************************/\r\n/" + Stars +
                        "/\r\nvoid loop()\r\n{\r\n\r\n}\r\n");
    TStringList Lines;
    TfrmNewProject::WriteSkeleton(&Lines, u"x");
    // Twenty lines: three header lines, two blank ones, then a banner of three lines, setup's four
    // lines and a blank, another banner, and loop's four lines.
    EXPECT_EQ(Lines.Count(), 20);
    // Banner lines are "/", sixty stars and "/", which makes 62 characters.
    for (int I : {5, 6, 7, 13, 14, 15})
        EXPECT_EQ(Length(Lines.Strings(I)), 62) << I;
}

// After a plain folder is made the dialog stays open with the new folder focused and selected, so
// a project made next goes inside it.
TEST_F(NewProjectTest, APlainFolderIsSelectedSoTheNextProjectGoesIntoIt) {
    std::filesystem::create_directories(Temp.Sys("projects/Apps"));
    Make();
    Focus("Apps");
    EXPECT_EQ(Create(false, "Motors"), "");
    EXPECT_TRUE(std::filesystem::is_directory(Temp.Sys("projects/Apps/Motors")));
    EXPECT_EQ(Dialog->ModalResult(), mrNone);
    // TreeRecord gives the tTreeClass held by the focused node, whose full path names the new
    // folder.
    tTreeClass* Item = TreeRecord(Dialog->vstDirs, Dialog->vstDirs->FocusedNode());
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(U8(Item->FullPath()), Temp.Sys("projects/Apps/Motors"));
    EXPECT_TRUE(Dialog->vstDirs->NodeSelected(Dialog->vstDirs->FocusedNode()));
    EXPECT_EQ(Create(true, "Stepper"), "");
    EXPECT_TRUE(std::filesystem::exists(Temp.Sys("projects/Apps/Motors/Stepper/Stepper.ino")));
}

TEST_F(NewProjectTest, CopyingASketchRenamesItsSketchFilesAndKeepsTheRest) {
    const String Source = Sketch("projects/Blink/Blink.ino", "blink\n");
    Sketch("projects/Blink/notes.txt", "notes\n");
    Sketch("projects/Blink/Extra.ino", "extra\n");
    Sketch("projects/Blink/sub/inner.txt", "not copied\n");
    Make();
    // A source sketch switches the dialog to copying: the caption names the file and the template
    // choice is hidden.
    Dialog->SetSourceProjectName(Source);
    EXPECT_EQ(U8(Dialog->Caption()), "Copy project Blink.ino");
    EXPECT_FALSE(Dialog->cbbProjectTemplate->Visible());
    EXPECT_FALSE(Dialog->lblTemplate->Visible());
    // The second sketch file meets the first one's copy: the replace question, answered yes.
    Script.Answer(mrOk, u"Blink2");
    Script.Answer(IDYES);
    Dialog->CreateFolder(true);
    EXPECT_EQ(Dialog->ModalResult(), mrOk);
    // Exactly two questions: the name prompt and the replace question.
    ASSERT_EQ(Script.Asked().size(), 2u);
    EXPECT_EQ(U8(Script.Asked()[1].Caption), "Confirm File Replace");
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Temp.Sys("projects/Blink2")))
        Names.push_back(E.path().filename());
    std::sort(Names.begin(), Names.end());
    // Only top-level files are copied: no "sub" folder appears, and Extra.ino has become
    // Blink2.ino.
    EXPECT_EQ(Names, (std::vector<std::string>{"Blink2.ino", "notes.txt"}));
    const std::string Main = ReadBytes(Temp.Sys("projects/Blink2/Blink2.ino"));
    // The copy order is not fixed, so either sketch's text may have won the replace.
    EXPECT_TRUE(Main == "blink\n" || Main == "extra\n") << Main;
    EXPECT_EQ(ReadBytes(Temp.Sys("projects/Blink2/notes.txt")), "notes\n");
}

TEST_F(NewProjectTest, TheMainWindowOpensTheNewSketch) {
    // The user creates "Blinky" in the dialog the action shows.
    Script.Answer([this](const TQuestion& Q, TAnswer& A) {
        auto* Form = dynamic_cast<TfrmNewProject*>(Q.Form);
        ASSERT_NE(Form, nullptr);
        Form->CreateFolder(true);
        A.Result = Form->ModalResult();
    });
    Script.Answer(mrOk, u"Blinky");
    Main->Action(u"actFileNew")->Execute();
    // The new sketch becomes the active file and appears in the sketches tree.
    EXPECT_EQ(U8(Main->ActiveFileName()), Temp.Sys("projects/Blinky/Blinky.ino"));
    EXPECT_NE(Main->FindTreeNode(Main->vstSketches, u"Blinky.ino", Temp / "projects/Blinky/Blinky.ino"),
              nullptr);

    // Copying the sketch of the active tab; a cancelled dialog opens nothing.
    Script.Answer(mrCancel);
    Main->CopyProject(Main->ActiveFileName());
    EXPECT_EQ(U8(Main->ActiveFileName()), Temp.Sys("projects/Blinky/Blinky.ino"));
    Script.Answer([this](const TQuestion& Q, TAnswer& A) {
        auto* Form = dynamic_cast<TfrmNewProject*>(Q.Form);
        // CopyProject hands over the active file, so the dialog must be in copy mode.
        ASSERT_TRUE(Form && Form->CopyMode());
        Form->CreateFolder(true);
        A.Result = Form->ModalResult();
    });
    Script.Answer(mrOk, u"Blinky2");
    Main->CopyProject(Main->ActiveFileName());
    EXPECT_EQ(U8(Main->ActiveFileName()), Temp.Sys("projects/Blinky2/Blinky2.ino"));
}

TEST_F(NewProjectTest, TheShippedTemplatesMakeABlankAndASerialSketch) {
    // Copies the shipped templates from the source tree into the test's program folder so the
    // dialog offers only these two.
    for (const char* Name : {"Blank.NewSketch", "Serial.NewSketch"})
        std::filesystem::copy_file(std::string(MORVANE_SOURCE_DIR "/data/") + Name,
                                   StringToUtf8(Program / Name));
    Make();
    std::vector<std::string> Items;
    for (int I = 0; I < Dialog->cbbProjectTemplate->Items()->Count(); ++I)
        Items.push_back(U8(Dialog->cbbProjectTemplate->Items()->Strings(I)));
    std::sort(Items.begin(), Items.end());
    EXPECT_EQ(Items, (std::vector<std::string>{"Blank", "Serial"}));
    for (const char* Name : {"Blank", "Serial"}) {
        SCOPED_TRACE(Name);
        Make();
        Dialog->cbbProjectTemplate->SetItemIndex(
            Dialog->cbbProjectTemplate->Items()->IndexOf(Utf8ToString(Name)));
        EXPECT_EQ(Create(true, std::string("My") + Name), "");
        const std::string Text =
            ReadBytes(Temp.Sys("projects/My" + std::string(Name) + "/My" + Name + ".ino"));
        // The shipped text is written unchanged, and each template must define setup and loop.
        EXPECT_EQ(Text, ReadBytes(std::string(MORVANE_SOURCE_DIR "/data/") + Name + ".NewSketch"));
        EXPECT_NE(Text.find("void setup()"), std::string::npos);
        EXPECT_NE(Text.find("void loop()"), std::string::npos);
    }
}

// A template whose byte-order mark does not match its bytes (a UTF-8 mark before Windows-1252
// text) makes the project: its text read by the one rule, written as UTF-8, and no empty folder
// is left behind that a retry would find taken.
TEST_F(NewProjectTest, ATemplateWhoseMarkDoesNotMatchItsBytesMakesTheProject) {
    // The byte string is split so that the hex escape ends before the "e" that follows.
    WriteBytes(StringToUtf8(Program / "Blank.NewSketch"), "\xef\xbb\xbf// Gr\xfc\xdf"
                                                          "e\n");
    Make();
    Dialog->cbbProjectTemplate->SetItemIndex(Dialog->cbbProjectTemplate->Items()->IndexOf(u"Blank"));
    ASSERT_GE(Dialog->cbbProjectTemplate->ItemIndex(), 0);
    EXPECT_EQ(Create(true, "Arm"), "");
    EXPECT_EQ(Dialog->ModalResult(), mrOk);
    // The written file has no byte-order mark, and its line ends in CR LF.
    EXPECT_EQ(ReadBytes(Temp.Sys("projects/Arm/Arm.ino")), "// Gr\xc3\xbc\xc3\x9f"
                                                           "e\r\n");
}
