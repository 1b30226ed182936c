/*
 * Builds the datasheet window and drives it from the index file. ReadIndex turns each index line
 * into a tDocTreeClass node, nested by its count of leading "+" characters. A double click goes
 * OpenFocusedItem, then OpenItem or OpenDocGroup, then OpenDocNodes, and finally OpenDocument for
 * each file. OpenDocument starts the viewer that the options name for the file's extension, waits
 * for that viewer's window and moves it into a tab that DocumentTab finds or makes. The embedded
 * windows' handles, kept as decimal text in slExternalProgramHandles, are resized with the form
 * and closed by the destructor. The started processes stay in FViewers.
 */
#include "ide/HelpArduinos.h"

#include "ide/DMImages.h"
#include "ide/Main.h"
#include "ide/Options.h"
#include "ide/Trees.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/ForeignWindows.h"
#include "platform/os/ShellOpen.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

tDocTreeClass::tDocTreeClass(const String& ACaption, tNodeCategory ANodeCategory, const String& APath)
    : tTreeClass(ACaption, APath, ntUnknown), fNodeCategory(ANodeCategory) {}

// NodeLevel is the count of leading "+" characters, not the node's depth in the tree. Copy from
// position 4 drops the three "+" of a group line, so "+++IMG" gives icImage and "+++ params" gives
// icText. Document lines come in as level 4 and get icUnknown.
tNodeCategory tDocTreeClass::GetNodeCategoryFromFileName(int NodeLevel, const String& aText) {
    switch (NodeLevel) {
    case 1:
        return icCategory;
    case 2:
        return icItemName;
    case 3: {
        const String Group = Trim(Copy(aText, 4, Length(aText)));
        return SameText(Group, u"IMG") ? icImage : SameText(Group, u"PARAMS") ? icText : icUnknown;
    }
    default:
        return icUnknown;
    }
}

namespace {

// Wraps S in double quotes as it stands. Both the viewer program and the document path go through
// it.
String Quoted(const String& S) {
    return u"\"" + S + u"\"";
}

// Index lines written on other systems name sub-folders with backslashes.
String LocalPath(String Path) {
    // With '/' as PathDelim, "Uno\pinout.png" becomes "Uno/pinout.png".
    for (Char& C : Path)
        if (C == u'\\') C = PathDelim;
    return Path;
}

} // namespace

TfrmHelpArduinos::TfrmHelpArduinos(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmHelpArduinos");
        SetCaption(u"Help Arduinos");
        SetClientWidth(683);
        SetClientHeight(375);

        tlb1 = MakeControl<TToolBar>(this, this, u"tlb1", alTop);
        tlb1->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
        tlb1->SetShowHint(true);
        btn1 = new TToolButton(this);
        btn1->SetName(u"btn1");
        btn1->SetHint(u"Refresh DOC LIST");
        btn1->SetImageIndex(mgFunctionList);
        btn1->SetParent(tlb1);
        chkHideDetails = new TCheckBox(this);
        chkHideDetails->SetName(u"chkHideDetails");
        chkHideDetails->SetCaption(u"Hide Details");
        chkHideDetails->SetWidth(90);
        chkHideDetails->SetChecked(true);
        chkHideDetails->SetParent(tlb1);
        btn4 = new TToolButton(this);
        btn4->SetName(u"btn4");
        btn4->SetHint(u"Show help definition file");
        btn4->SetImageIndex(mgNormalLog);
        btn4->SetParent(tlb1);

        pnlInfo = MakeControl<TPanel>(this, this, u"pnlInfo", alBottom);
        pnlInfo->SetHeight(22);
        pnlInfo->SetBevelOuter(bvLowered);
        pnlInfo->SetAlignment(taLeftJustify);
        pnlInfo->SetCaption(u"");
        pnlLeft = MakeControl<TPanel>(this, this, u"pnlLeft", alLeft);
        pnlLeft->SetWidth(185);
        pnlLeft->SetCaption(u"");
        vtreeDatasheets = MakeControl<TLeanStringTree>(this, pnlLeft, u"vtreeDatasheets", alClient);
        vtreeDatasheets->Header()->Columns()->Add()->SetWidth(180);
        vtreeDatasheets->SetButtonStyle(bsTriangle);
        if (frmDM) vtreeDatasheets->SetImages(frmDM->imglstTree);
        // Each node's data holds one owning tTreeClass pointer, which OnFreeNode deletes.
        vtreeDatasheets->SetNodeDataSize(int(sizeof(tTreeClass*)));
        // A double click opens an item and leaves its node as it is.
        vtreeDatasheets->TreeOptions()->SetMiscOptions(vtreeDatasheets->TreeOptions()->MiscOptions() -
                                                       TLTMiscOptions{toToggleOnDblClick});
        spl1 = new TSplitter(this);
        spl1->SetName(u"spl1");
        spl1->SetParent(this);
        spl1->SetLeft(186);
        spl1->SetAlign(alLeft);
        pnlRight = MakeControl<TPanel>(this, this, u"pnlRight", alClient);
        pnlRight->SetCaption(u"");
        pgcHelp = MakeControl<TPageControl>(this, pnlRight, u"pgcHelp", alClient);
        pgcHelp->SetShowHint(true);
        // Until the first document opens, the pane says how to open one instead of staying blank.
        pgcHelp->SetVisible(false);
        lblNoDocuments = MakeControl<TLabel>(this, pnlRight, u"lblNoDocuments", alClient);
        lblNoDocuments->SetWordWrap(true);
        lblNoDocuments->SetAlignment(taCenter);
        lblNoDocuments->SetLayout(tlCenter);
        lblNoDocuments->SetCaption(
            u"Double-click a board or shield in the tree to open its pictures and documents here, each in a "
            u"tab of its own.\r\rWith \"Hide Details\" off the tree lists them too: a double click on one "
            u"opens it alone.");
        lstDefinitionFile = MakeControl<TListBox>(this, pnlRight, u"lstDefinitionFile", alNone);
        lstDefinitionFile->SetVisible(false);

        vtreeDatasheets->OnGetText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex Column, TVSTTextType,
                                            String& CellText) {
            // Column -1 (no columns) and column 0 show the caption.
            if (tDocTreeClass* Item = NodeRecord(Node); Item && Column <= 0) CellText = Item->Caption();
        };
        vtreeDatasheets->OnGetImageIndex = [this](TBaseLeanTree*, PLeanNode Node, TLTImageKind Kind,
                                                  TColumnIndex, bool&, int& ImageIndex) {
            if (Kind != ikNormal && Kind != ikSelected) return;
            // The five categories take consecutive images, starting at index 33 of the tree's
            // image list.
            if (tDocTreeClass* Item = NodeRecord(Node)) ImageIndex = 33 + int(Item->NodeCategory());
        };
        vtreeDatasheets->OnFreeNode = [](TBaseLeanTree* Sender, PLeanNode Node) {
            tTreeClass*& Item = *static_cast<tTreeClass**>(Sender->GetNodeData(Node));
            // The node owns its record. The slot is nulled so that nothing can delete the record
            // twice.
            delete Item;
            Item = nullptr;
        };
        vtreeDatasheets->OnDblClick = [this](TObject*) { OpenFocusedItem(); };
        btn1->OnClick = [this](TObject*) { ReadIndex(); };
        btn4->OnClick = [this](TObject*) {
            lstDefinitionFile->SetVisible(!lstDefinitionFile->Visible());
            if (lstDefinitionFile->Visible()) lstDefinitionFile->BringToFront();
        };
        chkHideDetails->OnClick = [this](TObject*) {
            // Reads the whole index again, so the detail nodes' visibility follows the box.
            if (!(ComponentState().Contains(csLoading))) ReadIndex();
        };
        pgcHelp->OnChange = [this](TObject*) { ShowTabInfo(); };
        pgcHelp->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) {
            const int Tab = pgcHelp->IndexOfTabAt(X, Y);
            // The hint changes only when the mouse reaches another tab. CancelHint then drops the
            // old bubble, so that the new path shows.
            if (Tab == FHintTab) return;
            FHintTab = Tab;
            pgcHelp->SetHint(Tab >= 0 ? pgcHelp->Pages(Tab)->Hint() : String());
            Application->CancelHint();
        };
        OnResize = [this](TObject*) { ResizeEmbedded(); };
        OnCreate = [this](TObject*) {
            // ResizeEmbedded and the destructor both test this list for null, because they can run
            // before OnCreate.
            slExternalProgramHandles = std::make_unique<TStringList>();
            // Anchored to every side, the definition list covers the whole right pane whenever
            // btn4 shows it.
            lstDefinitionFile->SetBounds(0, 0, pnlRight->ClientWidth(), pnlRight->ClientHeight());
            lstDefinitionFile->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
        };
    });
}

TfrmHelpArduinos::~TfrmHelpArduinos() {
    if (slExternalProgramHandles)
        for (int I = 0; I < slExternalProgramHandles->Count(); ++I) {
            // Text that is not a number gives 0. Windows that have already gone are skipped.
            const auto Window = TForeignWindow(StrToIntDef(slExternalProgramHandles->Strings(I), 0));
            if (ForeignWindowExists(Window)) CloseForeignWindow(Window);
        }
    // Asked to close, the viewers end by themselves; nothing the user has open in one is cut off.
    for (const auto& Viewer : FViewers)
        Viewer->Detach();
}

tDocTreeClass* TfrmHelpArduinos::NodeRecord(PLeanNode Node) const {
    // Null when the node has no record, or when its record is not a tDocTreeClass.
    return dynamic_cast<tDocTreeClass*>(TreeRecord(vtreeDatasheets, Node));
}

String TfrmHelpArduinos::IndexFileName() {
    return ChangeFileExt(ProgramFile(), u".Datasheets");
}

void TfrmHelpArduinos::ReadIndex() {
    const String Path = IndexFileName();
    // Tab numbering starts again at 1 with each new tree.
    FTabNumber = 1;
    const String Found = FindFileNoCase(ProgramFolder(), ExtractFileName(Path));
    // The index is looked up in the program folder ignoring case. The exception comes before
    // anything is cleared, so a missing index leaves the tree and the list as they were.
    if (Found.empty() || !FileExists(Found))
        throw Exception(u"Datasheet description file " + Path + u" not found!");
    TStringList Lines;
    TfrmMain::LoadTextLines(Found, &Lines);
    lstDefinitionFile->Items()->Clear();
    vtreeDatasheets->Clear();
    vtreeDatasheets->SetNodeDataSize(int(sizeof(tTreeClass*)));
    // Once the nodes are all there and expanded (the update ended), the tree takes their width.
    TScopeExit Fit([this] { FitTreeToEntries(); });
    TUpdateBracket<TLeanStringTree> Update(*vtreeDatasheets);
    // Scope guards end in reverse order: the expansion happens while the update is still open,
    // then the update ends, then Fit measures.
    TScopeExit Expand([this] { vtreeDatasheets->FullExpand(nullptr); });
    const bool HideDetails = chkHideDetails->Checked();
    bool Reading = true;
    PLeanNode Last = nullptr;
    for (int I = 0; I < Lines.Count(); ++I) {
        const String Line = Trim(Lines.Strings(I));
        if (Line.empty()) continue;
        int Level = 0;
        // Counts the leading "+" characters: "++Uno" gives 2.
        while (Level < Length(Line) && Line[size_t(Level)] == u'+')
            ++Level;
        if (Level == 1) Reading = true;
        // A line starting with '#' switches reading off until the next one-"+" line. For example,
        // "#old", then "++Mega" (skipped), then "+Shields" (read again).
        if (Line[0] == u'#') Reading = false;
        if (!Reading) continue;
        // A line without "+" is a document, one level below a group.
        if (Level == 0) Level = 4;
        PLeanNode Parent = nullptr;
        if (Level > 1) {
            // A deeper line before any node has no place in the tree.
            if (!Last) continue;
            Parent = Last;
            // Climbs from the last added node to the first node whose depth (0 at the top) is
            // below Level-1. After a document at depth 3, "++Mega" climbs to the category at depth
            // 0. A line more than one level below Last hangs under Last itself.
            while (Parent && int(vtreeDatasheets->GetNodeLevel(Parent)) >= Level - 1)
                Parent = Parent->Parent;
            // A climb that ends at the tree's root adds the node at the top.
            if (Parent == vtreeDatasheets->RootNode()) Parent = nullptr;
        }
        // The definition list shows every line that was read, with its "+" characters, in index
        // order.
        lstDefinitionFile->Items()->Add(Line);
        String Text = Line;
        while (!Text.empty() && Text[0] == u'+')
            Text.erase(0, 1);
        // The text without its "+" is both the caption and the path. The category is taken from
        // the raw line and its "+" count.
        Last = AddRecordNode(vtreeDatasheets, Parent,
                             std::make_unique<tDocTreeClass>(
                                 Text, tDocTreeClass::GetNodeCategoryFromFileName(Level, Line), Text));
        // Groups and documents are still added, only hidden.
        if (HideDetails && Level >= 3) vtreeDatasheets->SetNodeVisible(Last, false);
    }
}

void TfrmHelpArduinos::OpenFocusedItem() {
    PLeanNode Node = vtreeDatasheets->FocusedNode();
    if (!Node) return;
    const unsigned Depth = vtreeDatasheets->GetNodeLevel(Node);
    // A category or an item goes to OpenItem, which does nothing for categories.
    if (Depth < 2) {
        OpenItem(Node);
        return;
    }
    // A group or a document opens in tabs named after its item, as the item's own would.
    PLeanNode Item = Node;
    // Tree depths are 0 for a category, 1 for an item, 2 for a group and 3 for a document.
    while (vtreeDatasheets->GetNodeLevel(Item) > 1)
        Item = Item->Parent;
    tDocTreeClass* Record = NodeRecord(Item);
    if (!Record || Record->NodeCategory() != icItemName) return;
    // Each double click takes a new tab number.
    if (Depth == 2)
        OpenDocGroup(Node, FTabNumber++, Record->Caption());
    else
        OpenDocNodes({Node}, FTabNumber++, Record->Caption());
}

void TfrmHelpArduinos::OpenItem(PLeanNode Item) {
    tDocTreeClass* Record = NodeRecord(Item);
    if (!Record || Record->NodeCategory() != icItemName) return;
    // The image group is opened before the text group, and each gets its own number. With
    // FTabNumber at 3, the pictures open as "Uno 3" and the parameters as "Uno 4". Only the first
    // group of each kind opens.
    for (tNodeCategory Wanted : {icImage, icText})
        for (PLeanNode Child = vtreeDatasheets->GetFirstChild(Item); Child;
             Child = vtreeDatasheets->GetNextSibling(Child))
            if (tDocTreeClass* Group = NodeRecord(Child); Group && Group->NodeCategory() == Wanted) {
                OpenDocGroup(Child, FTabNumber++, Record->Caption());
                break;
            }
}

void TfrmHelpArduinos::OpenDocGroup(PLeanNode Group, int Number, const String& ItemName) {
    std::vector<PLeanNode> Documents;
    // Every child is taken in tree order, whatever its category.
    for (PLeanNode Child = vtreeDatasheets->GetFirstChild(Group); Child;
         Child = vtreeDatasheets->GetNextSibling(Child))
        Documents.push_back(Child);
    OpenDocNodes(Documents, Number, ItemName);
}

void TfrmHelpArduinos::OpenDocNodes(const std::vector<PLeanNode>& Documents, int Number,
                                    const String& ItemName) {
    String Missing;
    for (PLeanNode Node : Documents) {
        tDocTreeClass* Doc = NodeRecord(Node);
        if (!Doc) continue;
        // With the program in "/opt/m" and FullPath "Uno\pinout.png", the path is
        // "/opt/m/Datasheets/Uno/pinout.png".
        const String Path = IncludeTrailingPathDelimiter(ProgramFolder()) + u"Datasheets" + PathDelim +
                            LocalPath(Doc->FullPath());
        if (FileExists(Path))
            OpenDocument(Path, ItemName, Number);
        else
            Missing += Path + u"\r\n";
    }
    // The documents that exist open first. The missing paths are then told together in one box.
    if (!Missing.empty())
        MessageBox(Handle(), u"Following help file(s) were not found:\r\r" + Missing,
                   u"MORVANE - Arduino help file failed",
                   MB_ICONWARNING | MB_OK | MB_SYSTEMMODAL | MB_TOPMOST);
}

void TfrmHelpArduinos::OpenDocument(const String& Document, const String& ItemName, int Number) {
    String Extension = ExtractFileExt(Document);
    // "a.PDF" gives "PDF", the form in which the options look the extension up.
    if (!Extension.empty()) Extension.erase(0, 1);
    String WindowClass, Params;
    String Program =
        Trim(frmOptions ? frmOptions->ExternalProgramForExtension(Extension, WindowClass, Params) : String());
    String Bare = Program;
    // A quoted program keeps its quotes in Program (used for messages), and Bare loses its first
    // and last characters. An unquoted one gets quoted in Program. An empty program gives an empty
    // Bare, which fails the check below.
    if (!Bare.empty() && Bare[0] == u'"') {
        Bare = Copy(Bare, 2, Length(Bare) - 2);
    } else {
        Program = Quoted(Program);
    }
    const String Advice = u"\r\rUse Options dialog for setting of External viewer files";
    const String QuotedDocument = !Document.empty() && Document[0] == u'"' ? Document : Quoted(Document);
    // The desktop's opener shows the document in a window of the desktop's program, which is
    // not taken into a tab: no window name is needed, and the document's tab says where it is.
    if (ExtractFileName(Bare) == u"xdg-open") {
        TTabSheet* Tab = DocumentTab(QuotedDocument, ItemName, Number);
        // Only a new, empty tab gets the note, so opening the same document again does not stack
        // notes.
        if (Tab->ControlCount() == 0) {
            auto* Note = new TLabel(Tab);
            Note->SetParent(Tab);
            Note->SetAlign(alClient);
            Note->SetWordWrap(true);
            Note->SetCaption(Document + u"\r\rThe desktop's program for \"." + Extension +
                             u"\" files shows this document in a window of its own.");
        }
        if (!ShellOpen(Document, Bare))
            throw Exception(u"External file for extension " + Extension + u" not found:\r" + Program + u"\r" +
                            Utf8ToString(std::strerror(errno)) + Advice);
        return;
    }
    // Both checks run before DocumentTab, so a wrong setting leaves no empty tab behind.
    if (Bare.empty() || !FileExists(Bare))
        throw Exception(u"External file for extension " + Extension + u" not found:\r" + Program + Advice);
    if (Trim(WindowClass).empty())
        throw Exception(u"External file for extension " + Extension + u": missing WindowName\r" + Program +
                        Advice);
    TTabSheet* Tab = DocumentTab(QuotedDocument, ItemName, Number);

    // The viewer gets the document and the extra parameters as the options write them.
    String Command =
        ShellQuote(Bare) + u" " + ShellQuote(Copy(QuotedDocument, 2, Length(QuotedDocument) - 2));
    if (!Trim(Params).empty()) Command += u" " + Params;
    auto Viewer = std::make_unique<TChildProcess>();
    if (!Viewer->StartCommandLine(Command)) return;
    TChildProcess* Started = Viewer.get();
    // The process is kept until the form goes, when the destructor detaches it.
    FViewers.push_back(std::move(Viewer));

    // Without a display there is no window to find.
    if (!ForeignDisplayAvailable()) return;
    TForeignWindow Found = 0;
    // With the defaults, there are up to 10 lookups, each followed by a 1000 ms pause while the
    // window is missing, so about 10 seconds in all. The search stops early once the viewer's
    // process group has ended.
    for (int Try = 0; Try < WindowSearchTries && !Found; ++Try) {
        Found = FindForeignWindow(Trim(WindowClass));
        if (Found || !Started->GroupRunning()) break;
        // The window keeps answering while the viewer comes up.
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WindowSearchPause);
        while (std::chrono::steady_clock::now() < Until) {
            Application->ProcessMessages();
            // Short sleeps keep the wait from spinning while the messages are served.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const unsigned Host = NativeWindowOf(Tab);
    // Without a window, or without a native tab, the viewer stays in its own window.
    if (!Found || !Host) return;
    ReparentForeignWindow(Found, Host);
    // The handle is stored as decimal text, which ResizeEmbedded and the destructor parse back.
    slExternalProgramHandles->Add(IntToStr(int(Found)));
    // Every embedded window takes the form's client size at position 0,0.
    ResizeEmbedded();
    ShowForeignWindow(Found, true);
    ShowTabInfo();
}

TTabSheet* TfrmHelpArduinos::DocumentTab(const String& QuotedDocument, const String& ItemName, int Number) {
    TTabSheet* Tab = nullptr;
    for (int I = 0; I < pgcHelp->PageCount() && !Tab; ++I)
        if (pgcHelp->Pages(I)->Hint() == QuotedDocument) Tab = pgcHelp->Pages(I);
    if (!Tab) {
        Tab = new TTabSheet(pgcHelp);
        Tab->SetPageControl(pgcHelp);
        Tab->SetShowHint(true);
        // Every document of one group shares the same number: "Uno 3", "Uno 3" and so on.
        Tab->SetCaption(Format(u"%s %d", {ItemName, Number}));
        Tab->SetHint(QuotedDocument);
        // The item name is kept in the help keyword, where ShowTabInfo reads it.
        Tab->SetHelpKeyword(ItemName);
        lblNoDocuments->SetVisible(false);
        pgcHelp->SetVisible(true);
    }
    pgcHelp->SetActivePage(Tab);
    ShowTabInfo();
    return Tab;
}

void TfrmHelpArduinos::FitTreeToEntries() {
    TLeanTreeColumn* Column = vtreeDatasheets->Header()->Columns()->Items(0);
    // The column is never narrower than 180. The widest entry gets 4 pixels of room, so 250 gives
    // 254.
    const int Width = std::max(180, vtreeDatasheets->GetMaxColumnWidth(0) + 4);
    Column->SetWidth(Width);
    // The panel's own frame and the tree's borders and scroll bar stay beside the column.
    const int Frame = pnlLeft->Width() - vtreeDatasheets->ClientWidth();
    // With a frame of 5 and a client width of 683, the panel becomes 259 (the cap is 341). With a
    // client width of 300, the cap stays at 185.
    pnlLeft->SetWidth(std::clamp(Width + Frame, 185, std::max(185, ClientWidth() / 2)));
}

void TfrmHelpArduinos::ResizeEmbedded() {
    if (!slExternalProgramHandles) return;
    for (int I = 0; I < slExternalProgramHandles->Count(); ++I) {
        // Text that is not a number gives 0. Windows that are gone are skipped.
        const auto Window = TForeignWindow(StrToIntDef(slExternalProgramHandles->Strings(I), 0));
        if (ForeignWindowExists(Window)) MoveForeignWindow(Window, 0, 0, ClientWidth(), ClientHeight());
    }
}

void TfrmHelpArduinos::ShowTabInfo() {
    TTabSheet* Tab = pgcHelp->ActivePage();
    if (!Tab) return;
    // For example: Uno:  "/opt/m/Datasheets/Uno/pinout.png".
    pnlInfo->SetCaption(Format(u"%s:  %s", {Tab->HelpKeyword(), Tab->Hint()}));
}

// -- The main window's "Boards && shields user documentation" --

void TfrmMain::ShowDatasheets() {
    if (!frmHelpArduinos) {
        // A missing index makes the window fail; the next use tries again.
        auto Window = std::make_unique<TfrmHelpArduinos>(this);
        Window->ReadIndex();
        // The form is handed to frmHelpArduinos only after ReadIndex succeeded. Otherwise the
        // unique_ptr deletes it.
        frmHelpArduinos = Window.release();
    }
    frmHelpArduinos->Show();
}
