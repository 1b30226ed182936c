/*
 * A modal dialog that lets the user pick a parent folder under the projects folder and make either
 * a plain folder or a project folder holding one sketch. The sketch is written from a chosen
 * template or a built-in skeleton, or copied from an existing sketch's folder. On creation the
 * dialog scans the projects folder into a tree, leaving out every folder that holds a sketch and
 * all folders under it, and lists the templates found in the program folder. Creating a project
 * stores the new folder path and sketch file name. After the dialog returns mrOk, the main window
 * reads them to reload its sketch tree and open the sketch in a tab. SetSourceProjectName must be
 * called before ShowModal to switch to copy mode, which hides the template choice.
 */
#include "ide/NewProject.h"

#include "ide/DMImages.h"
#include "ide/Main.h"
#include "ide/Options.h"
#include "ide/Trees.h"

#include "platform/base/DateTime.h"
#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"
#include "platform/gui/ShellApi.h"

namespace {

// Used as the root record's caption and as the text of any node that has no record.
const char16_t* const RootCaption = u"Arduino projects";
const char16_t* const NewProjectCaption = u"MORVANE - New project";

// Control characters, the space and the punctuation Windows forbids in names are refused, so "my
// sketch" fails because of its space.
bool IsForbiddenChar(Char C) {
    return C < 0x20 || String(u" \"*/:<>?\\|").find(C) != String::npos;
}

// Looks only at the folder's direct entries and stops at the first file, not directory, whose
// extension is .ino or .pde in any case.
bool HoldsSketch(const String& Folder) {
    TSearchRec SR;
    bool Found = FindFirst(IncludeTrailingPathDelimiter(Folder) + u"*", faAnyFile, SR) == 0;
    bool Sketch = false;
    while (Found && !Sketch) {
        const String Ext = ExtractFileExt(SR.Name);
        Sketch = !(SR.Attr & faDirectory) && (SameText(Ext, u".INO") || SameText(Ext, u".PDE"));
        Found = FindNext(SR) == 0;
    }
    FindClose(SR);
    return Sketch;
}

} // namespace

TfrmNewProject::TfrmNewProject(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmNewProject");
        SetCaption(u"Create new project");
        SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
        SetKeyPreview(true);
        SetPosition(poMainFormCenter);
        SetClientWidth(372);
        SetClientHeight(270);
        Constraints()->SetMinWidth(380);
        Constraints()->SetMaxWidth(600);
        Constraints()->SetMinHeight(280);

        actlst1 = new TActionList(this);
        actlst1->SetName(u"actlst1");
        actlst1->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
        auto MakeAction = [this](const String& Name, const String& Caption, int Image) {
            TAction* A = new TAction(this);
            A->SetName(Name);
            A->SetCaption(Caption);
            A->SetHint(Caption);
            A->SetImageIndex(Image);
            A->SetActionList(actlst1);
            return A;
        };
        actNewFolder = MakeAction(u"actNewFolder", u"Add new Folder", mgOpenFile);
        actNewFolder->SetShortCut(TextToShortCut(u"F7"));
        // Both actions stay disabled until a tree node gets focus, because CreateFolder builds the
        // new path from the focused node's record.
        actNewFolder->SetEnabled(false);
        actAddNewProject = MakeAction(u"actAddNewProject", u"Create New Project", mgNewProject);
        actAddNewProject->SetEnabled(false);
        actExit = MakeAction(u"actExit", u"Close without creating new project", mgExit);
        // Both create actions go through CreateFolder, and the flag chooses between a plain folder
        // and a project.
        actNewFolder->OnExecute = [this](TObject*) { CreateFolder(false); };
        actAddNewProject->OnExecute = [this](TObject*) { CreateFolder(true); };
        actExit->OnExecute = [this](TObject*) { SetModalResult(mrCancel); };

        lbl1 = MakeControl<TLabel>(this, this, u"lbl1", alTop);
        lbl1->SetCaption(u"   Select parent folder:");
        tlb1 = MakeControl<TToolBar>(this, this, u"tlb1", alTop);
        tlb1->SetTop(lbl1->Height());
        tlb1->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
        tlb1->SetButtonWidth(30);
        tlb1->SetButtonHeight(30);
        tlb1->SetHeight(34);
        tlb1->SetShowHint(true);
        auto AddButton = [this](const String& Name, TAction* Action) {
            auto* B = new TToolButton(this);
            if (!Name.empty()) B->SetName(Name);
            if (Action)
                B->SetAction(Action);
            else
                B->SetStyle(tbsSeparator);
            B->SetShowHint(true);
            B->SetParent(tlb1);
            return B;
        };
        btnNewFolder = AddButton(u"btnNewFolder", actNewFolder);
        // An empty name and no action make this button a separator.
        AddButton(u"", nullptr);
        btnAddDir = AddButton(u"btnAddDir", actAddNewProject);
        lblTemplate = new TLabel(this);
        lblTemplate->SetName(u"lblTemplate");
        lblTemplate->SetCaption(u"  Template:  ");
        lblTemplate->SetLayout(tlCenter);
        lblTemplate->SetParent(tlb1);
        cbbProjectTemplate = new TComboBox(this);
        cbbProjectTemplate->SetName(u"cbbProjectTemplate");
        cbbProjectTemplate->SetWidth(140);
        cbbProjectTemplate->SetStyle(csDropDownList);
        cbbProjectTemplate->SetText(u"Project Templates");
        cbbProjectTemplate->SetParent(tlb1);
        AddButton(u"", nullptr);
        btnExit = AddButton(u"btnExit", actExit);

        statInfo = MakeControl<TStatusBar>(this, this, u"statInfo", alBottom);
        statInfo->Panels()->Add()->SetWidth(400);

        vstDirs = MakeControl<TLeanStringTree>(this, this, u"vstDirs", alClient);
        vstDirs->SetColor(RGB(249, 252, 209));
        // Each node's data holds only a pointer to its tTreeClass record, which AddRecordNode
        // attaches and FreeTreeRecord handles when the node is freed.
        vstDirs->SetNodeDataSize(int(sizeof(tTreeClass*)));
        if (frmDM) vstDirs->SetImages(frmDM->imglstTree);
        vstDirs->SetIncrementalSearch(isVisibleOnly);
        vstDirs->SetIncrementalSearchStart(ssAlwaysStartOver);
        TCustomLeanTreeOptions* Options = vstDirs->TreeOptions();
        Options->SetPaintOptions(Options->PaintOptions() +
                                 TLTPaintOptions{toHotTrack, toShowTreeLines, toShowButtons});
        // With auto sort off, nodes stay in the order they were added while the scan runs;
        // LoadFolderTree sorts once at the end.
        Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
        vstDirs->OnGetText = [](TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex Column, TVSTTextType,
                                String& CellText) {
            // A node without a record shows the root caption. Column -1, used when the tree has no
            // header columns, and column 0 show the caption, and column 1 shows the full path.
            tTreeClass* Item = TreeRecord(Sender, Node);
            if (!Item)
                CellText = RootCaption;
            else if (Column <= 0)
                CellText = Item->Caption();
            else if (Column == 1)
                CellText = Item->FullPath();
        };
        vstDirs->OnGetImageIndex = [](TBaseLeanTree* Sender, PLeanNode Node, TLTImageKind Kind, TColumnIndex,
                                      bool&, int& ImageIndex) {
            // Only normal and selected images are set; other image kinds keep the tree's default.
            if (Kind != ikNormal && Kind != ikSelected) return;
            if (tTreeClass* Item = TreeRecord(Sender, Node))
                ImageIndex = Item->NodeType() == ntRoot ? tiSketchFolder : tiFolder;
        };
        vstDirs->OnFreeNode = FreeTreeRecord;
        vstDirs->OnCompareNodes = CompareTreeRecords;
        // Gaining focus is what first enables the two create actions.
        vstDirs->OnFocusChanged = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex) {
            ShowNodePath(Node);
            actNewFolder->SetEnabled(true);
            actAddNewProject->SetEnabled(true);
        };
        vstDirs->OnNodeClick = [this](TBaseLeanTree*, const THitInfo& Hit) { ShowNodePath(Hit.HitNode); };
        // Hot tracking shows the path of the node under the mouse; leaving all nodes (NewNode
        // null) keeps the last path shown.
        vstDirs->OnHotChange = [this](TBaseLeanTree*, PLeanNode, PLeanNode NewNode) {
            if (NewNode) ShowNodePath(NewNode);
        };

        diriterSketches = new tDirIterator(this);
        diriterSketches->SetName(u"diriterSketches");
        diriterSketches->OnDirFoundExt = [this](const String& Path, const String& RelPath, int Level, bool&) {
            AddFolder(Path, RelPath, Level);
        };
        diriterTemplates = new tDirIterator(this);
        diriterTemplates->SetName(u"diriterTemplates");
        diriterTemplates->SetScanSubdirs(false);
        diriterCopy = new tDirIterator(this);
        diriterCopy->SetName(u"diriterCopy");
        diriterCopy->SetScanSubdirs(false);

        // Escape cancels the dialog unless the active control is a combo box with its list dropped
        // down, where Escape only closes the list. Clearing Key stops any further handling.
        OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            auto* Combo = dynamic_cast<TCustomComboBox*>(ActiveControl());
            if (Key == VK_ESCAPE && !(Combo && Combo->DroppedDown())) {
                Key = 0;
                SetModalResult(mrCancel);
            }
        };
        // The tree is loaded before the templates. The root is then focused and selected, so a
        // parent folder is chosen from the start.
        OnCreate = [this](TObject*) {
            LoadFolderTree();
            LoadTemplates();
            if (RootNode) {
                vstDirs->SetFocusedNode(RootNode);
                vstDirs->SetNodeSelected(RootNode, true);
            }
        };
    });
}

// Switches CreateFolder from WriteNewSketch to CopySketch; for "C:\P\Blink\Blink.ino" the caption
// becomes "Copy project Blink.ino".
void TfrmNewProject::SetSourceProjectName(const String& Value) {
    FSourceProjectName = Value;
    FCopyMode = true;
    SetCaption(u"Copy project " + ExtractFileName(Value));
    actAddNewProject->SetImageIndex(mgCopyProject);
    actAddNewProject->SetHint(Caption());
    cbbProjectTemplate->SetVisible(false);
    lblTemplate->SetVisible(false);
    vstDirs->SetColor(RGB(251, 249, 210));
}

// Besides forbidden characters, this refuses the Windows device names and a trailing dot. For
// "com3", Upper is "COM3", its length is 4, Copy gives "COM" and Upper[3] (0-based) is '3', so it
// is refused, while "COM0" and "COM10" pass.
bool TfrmNewProject::IsValidFolderName(const String& Name) {
    if (Name.empty()) return false;
    for (Char C : Name)
        if (IsForbiddenChar(C)) return false;
    const String Upper = UpperCase(Name);
    if (Upper == u"CON" || Upper == u"PRN" || Upper == u"AUX" || Upper == u"NUL") return false;
    if (Length(Upper) == 4 && (Copy(Upper, 1, 3) == u"COM" || Copy(Upper, 1, 3) == u"LPT") &&
        Upper[3] >= u'1' && Upper[3] <= u'9')
        return false;
    return Name.back() != u'.';
}

// A valid name has 1 to 63 characters, starts with an ASCII letter or digit, and continues with
// letters, digits, '_', '-' or '.'. So "blink-2" passes and "_blink" fails.
bool TfrmNewProject::IsValidSketchName(const String& Name) {
    auto IsAlnum = [](Char C) {
        return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9');
    };
    if (Name.empty() || Length(Name) > 63 || !IsAlnum(Name[0])) return false;
    for (Char C : Name)
        if (!IsAlnum(C) && C != u'_' && C != u'-' && C != u'.') return false;
    return true;
}

// Rebuilds the whole tree. It resets the walk state, adds the root record for the projects path
// and runs the iterator, which calls AddFolder for each folder found, and then sorts.
void TfrmNewProject::LoadFolderTree() {
    vstDirs->Clear();
    RootNode = nullptr;
    LastSketchNode = nullptr;
    FSkippedSketch.clear();
    // Without the options form the path is empty, and the iterator is given an empty path.
    const String Projects = frmOptions ? frmOptions->PathToProjects() : String();
    diriterSketches->SetPath(Projects);
    TUpdateBracket<TLeanStringTree> Update(*vstDirs);
    Screen->SetCursor(crHourGlass);
    // Done is declared after Update, so its expanding, collapsing and cursor reset run on every
    // return, before the update bracket ends.
    TScopeExit Done([this] {
        vstDirs->FullExpand(nullptr);
        // The builder's own folders in the projects folder (the cores, the libraries, their
        // tools) hold no projects: shown open, they would fill the dialog's view with the core's
        // folders and push the user's own out of it.
        for (PLeanNode Node = RootNode ? vstDirs->GetFirstChild(RootNode) : nullptr; Node;
             Node = vstDirs->GetNextSibling(Node))
            if (tTreeClass* Item = TreeRecord(vstDirs, Node);
                Item && (Item->Caption() == u"hardware" || Item->Caption() == u"libraries" ||
                         Item->Caption() == u"tools"))
                vstDirs->FullCollapse(Node);
        Screen->SetCursor(crDefault);
    });
    // LastSketchNode starts at the root, so AddFolder's parent search for the first folder starts
    // there.
    RootNode = AddRecordNode(vstDirs, nullptr, std::make_unique<tTreeClass>(RootCaption, Projects, ntRoot));
    LastSketchNode = RootNode;
    diriterSketches->Run();
    vstDirs->SortTree(0, sdAscending, true);
}

// Finds the parent by climbing from the last added node: a folder at Level L sits at tree level
// L+1 and needs a parent at tree level L. For example, if the last node is at tree level 3 and the
// next folder has Level 1, the walk climbs past levels 3 and 2 (2>=1, 1>=1) and stops at level 1
// (0<1).
void TfrmNewProject::AddFolder(const String& Path, const String& RelPath, int Level) {
    // Nothing inside a sketch is offered: a project made there would nest one sketch in another.
    if (!FSkippedSketch.empty() && Copy(Path, 1, Length(FSkippedSketch)) == FSkippedSketch) return;
    // A folder holding a sketch gets no node itself, so no project can be made inside it.
    if (HoldsSketch(Path)) {
        FSkippedSketch = IncludeTrailingPathDelimiter(Path);
        return;
    }
    String Caption = ExtractFileName(RelPath);
    if (Caption.empty()) Caption = RelPath;
    // Captions are cut to at most 1024 characters.
    Caption = Copy(Caption, 1, 1024);
    PLeanNode Parent = RootNode;
    if (Level > 0) {
        Parent = LastSketchNode;
        while (Parent && Parent != RootNode && int(vstDirs->GetNodeLevel(Parent)) - 1 >= Level)
            Parent = Parent->Parent;
    }
    LastSketchNode = AddRecordNode(vstDirs, Parent, std::make_unique<tTreeClass>(Caption, Path, ntDir));
}

// A template's name is its file name up to the first dot, so "Basic.NewSketch" lists "Basic" and
// "my.v2.NewSketch" lists "my". Only the program folder itself is scanned.
void TfrmNewProject::LoadTemplates() {
    TStrings* Items = cbbProjectTemplate->Items();
    Items->Clear();
    diriterTemplates->SetPath(ProgramFolder());
    diriterTemplates->OnFileFound = [Items](const String&, const String& FileName, const String&, int) {
        if (!SameText(ExtractFileExt(FileName), u".NEWSKETCH")) return;
        const int Dot = Pos(u".", FileName);
        Items->Add(Copy(FileName, 1, Dot - 1));
    };
    diriterTemplates->Run();
    // With no templates, no index is set, so ItemIndex stays -1 and WriteNewSketch falls back to
    // the skeleton.
    if (Items->Count() == 0) return;
    const String Default = frmOptions ? frmOptions->DefaultSketchTemplate() : String();
    // The default template is chosen if its name matches case-insensitively; otherwise the first
    // entry is chosen.
    int Index = 0;
    for (int I = 0; I < Items->Count(); ++I)
        if (SameText(Items->Strings(I), Default)) {
            Index = I;
            break;
        }
    cbbProjectTemplate->SetItemIndex(Index);
}

void TfrmNewProject::ShowNodePath(PLeanNode Node) {
    tTreeClass* Item = TreeRecord(vstDirs, Node);
    statInfo->Panels()->Items(0)->SetText(Item ? Item->FullPath() : String());
}

// Needed after a reload because the old nodes were freed. Trailing delimiters are stripped down to
// at least one character. The caption must match exactly, while the path is compared
// case-insensitively.
PLeanNode TfrmNewProject::FindFolderNode(const String& Caption, const String& Path) {
    String Wanted = Path;
    while (Length(Wanted) > 1 && Wanted.back() == PathDelim)
        Wanted.pop_back();
    for (PLeanNode Node = vstDirs->GetFirst(); Node; Node = vstDirs->GetNext(Node)) {
        tTreeClass* Item = TreeRecord(vstDirs, Node);
        if (Item && Item->Caption() == Caption && SameText(Item->FullPath(), Wanted)) return Node;
    }
    return nullptr;
}

// The new folder is named relative to the focused node's path. An existing folder or file of that
// name is reported before the name itself is checked.
void TfrmNewProject::CreateFolder(bool Project) {
    String Name;
    const bool Answered = Project ? InputQuery(u"Create new Arduino project", u"New project name", Name)
                                  : InputQuery(u"Create new folder", u"New folder name", Name);
    if (!Answered || Name.empty()) return;
    PLeanNode Node = vstDirs->FocusedNode();
    if (!Node) {
        MessageBox(Handle(), u"No parent folder selected.", NewProjectCaption,
                   MB_ICONWARNING | MB_OK | MB_SYSTEMMODAL | MB_TOPMOST);
        return;
    }
    tTreeClass* Item = TreeRecord(vstDirs, Node);
    if (!Item) return;
    const String Path = IncludeTrailingPathDelimiter(Item->FullPath()) + Name;
    if (DirectoryExists(Path) || FileExists(Path)) {
        ShowMessage(u"Folder " + Path + u" already exists");
        return;
    }
    // A project's folder names its sketch: a name the builder would refuse is refused now, not
    // at the first build.
    if (!IsValidFolderName(Name) || (Project && !IsValidSketchName(Name))) {
        ShowMessage(u"Invalid folder name: " + Name);
        return;
    }
    if (!CreateDir(Path)) {
        ShowMessage(u"Problem creating new folder: " + Path);
        return;
    }
    if (!Project) {
        // A plain folder reloads the whole tree and then selects and focuses the new folder's
        // node, if it is found.
        LoadFolderTree();
        if (PLeanNode Made = FindFolderNode(Name, Path)) {
            vstDirs->ClearSelection();
            vstDirs->SetNodeSelected(Made, true);
            vstDirs->SetFocusedNode(Made);
        }
        return;
    }
    // Both fields are set before writing because CopySketch and WriteNewSketch read them. For the
    // name "Blink" under "C:\P", they become "C:\P\Blink\" and "Blink.ino".
    FNewFolderPath = Path + PathDelim;
    FNewProjectName = Name + u".ino";
    // A project whose sketch could not be made leaves no empty folder behind: a retry finds the
    // name free.
    TScopeExit Unmade([&] { RemoveDir(Path); });
    if (FCopyMode)
        CopySketch();
    else
        WriteNewSketch();
    Unmade.Release();
    SetModalResult(mrOk);
}

void TfrmNewProject::WriteSkeleton(TStrings* Lines, const String& ProjectName) {
    const String Stars(60, u'*');
    Lines->Clear();
    Lines->Add(u"/* Project " + ProjectName + u" */");
    Lines->Add(u"/*  */");
    Lines->Add(u"/* created " + FormatDateTime(u"ddddd tt", Now()) + u" */");
    Lines->Add(u"");
    Lines->Add(u"");
    Lines->Add(u"/" + Stars + u"/");
    Lines->Add(u"/******************** SETUP *********************************/");
    Lines->Add(u"/" + Stars + u"/");
    Lines->Add(u"void setup()");
    Lines->Add(u"{");
    Lines->Add(u"");
    Lines->Add(u"}");
    Lines->Add(u"");
    Lines->Add(u"/" + Stars + u"/");
    Lines->Add(u"/*********************** LOOP *******************************/");
    Lines->Add(u"/" + Stars + u"/");
    Lines->Add(u"void loop()");
    Lines->Add(u"{");
    Lines->Add(u"");
    Lines->Add(u"}");
}

// The template file is looked up case-insensitively as the chosen name plus ".NewSketch"; if no
// template is chosen or the file is missing, the skeleton is used.
void TfrmNewProject::WriteNewSketch() {
    TStringList Lines;
    const int Index = cbbProjectTemplate->ItemIndex();
    String TemplateFile;
    if (Index >= 0)
        TemplateFile =
            FindFileNoCase(ProgramFolder(), cbbProjectTemplate->Items()->Strings(Index) + u".NewSketch");
    const String Project = ChangeFileExt(FNewProjectName, u"");
    if (!TemplateFile.empty() && FileExists(TemplateFile)) {
        TfrmMain::LoadTextLines(TemplateFile, &Lines);
    } else {
        WriteSkeleton(&Lines, Project);
    }
    // Lines are saved with CRLF breaks, and the encoding's empty preamble makes the file start
    // directly with the sketch's text.
    Lines.SetLineBreak(u"\r\n");
    TUTF8EncodingNoBOM Utf8;
    Lines.SaveToFile(FNewFolderPath + FNewProjectName, &Utf8);
}

// Copies only the files directly in the source sketch's folder. Each .ino or .pde file is copied
// under the new sketch's name, for example "Blink.ino" to "Blink2.ino", while every other file
// keeps its own name.
void TfrmNewProject::CopySketch() {
    diriterCopy->SetPath(ExtractFileDir(FSourceProjectName));
    diriterCopy->OnFileFound = [this](const String& Folder, const String& FileName, const String&, int) {
        const String Ext = ExtractFileExt(FileName);
        const String Target =
            FNewFolderPath + (SameText(Ext, u".INO") || SameText(Ext, u".PDE") ? FNewProjectName : FileName);
        ShellCopyFile(IncludeTrailingPathDelimiter(Folder) + FileName, Target, Handle());
    };
    diriterCopy->Run();
}

// -- The main window's new-project and copy-project actions --

void TfrmMain::NewProject() {
    // A new project is the copy path with no source and copy mode off.
    CopyProject(String(), false);
}

// Returns without showing the dialog when copying with no source or when CheckProjectsPath fails.
// After mrOk it reloads the sketches tree and opens the new sketch as a source file on the
// sketches tab; the dialog is destroyed when the function returns.
void TfrmMain::CopyProject(const String& SourceProjectName, bool Copying) {
    if (Copying && SourceProjectName.empty()) return;
    if (!CheckProjectsPath()) return;
    auto Dialog = std::make_unique<TfrmNewProject>(this);
    if (Copying) Dialog->SetSourceProjectName(SourceProjectName);
    if (Dialog->ShowModal() != mrOk) return;
    LoadSketchesTree();
    OpenFileInTab(Dialog->NewFolderPath() + Dialog->NewProjectName(), ntFileSrc, tkSketches, false);
}
