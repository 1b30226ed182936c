// A sketch's project configuration: "Morvane.prj" in the sketch's folder, or the default one
// beside the program, read as key=value lines.
#include "ide/Main.h"

#include "ide/EditConfiguration.h"
#include "ide/Trees.h"

#include "dataaware/inspector/daInspector.h"

#include "platform/base/Encoding.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"

#include <cerrno>
#include <cstring>

namespace {

// The sketch's own configuration file, looked for in the sketch folder without regard to case; its
// tree node carries this caption.
const char16_t* const ProjectConfigName = u"Morvane.prj";
// What the inspector shows for a sketch that has no configuration file of its own.
const char16_t* const DefaultConfigText = u"Morvane default";

// Used when no configuration file exists, and written as the default file by ReadProjectInfo;
// ApplyConfigLines reads neither the Created nor the LastEdited line.
const char16_t* const DefaultConfigLines[] = {
    u"; Default configuration", u"ArduinoType = uno", u"CPU = atmega328",     u"ComPort=10",
    u"BaudRate=57600",          u"Created=1.1.2016",  u"LastEdited=1.1.2016",
};

// The keys of Lines in order; a later line overrides an earlier one. Only the board keys when
// BoardOnly.
void ApplyConfigLines(TStrings* Lines, tProjectInfoRec& Info, bool BoardOnly) {
    // Keys not present in Lines leave the matching fields of Info as the caller set them.
    for (int I = 0; I < Lines->Count(); ++I) {
        const String Line = Lines->Strings(I);
        // Lines starting with ';' are comments; the empty check comes first so that Line[0] is
        // never read from an empty line.
        if (Line.empty() || Line[0] == u';') continue;
        String Value;
        // The board keys are tried before the BoardOnly check, so with BoardOnly only ArduinoType
        // and CPU are taken. A value that is not a number falls back: "ComPort=" gives 1 and
        // "BaudRate=abc" gives 9600.
        if (TfrmMain::ParseConfigLine(Line, u"ArduinoType", Value))
            Info.ArduinoInternalName = Value;
        else if (TfrmMain::ParseConfigLine(Line, u"CPU", Value))
            Info.CPU = Value;
        else if (BoardOnly)
            continue;
        else if (TfrmMain::ParseConfigLine(Line, u"ComPort", Value))
            Info.ComNr = StrToIntDef(Value, 1);
        else if (TfrmMain::ParseConfigLine(Line, u"BaudRate", Value))
            Info.BaudRate = StrToIntDef(Value, 9600);
    }
}

// A file the program looks for is found without regard to case, an exact match first.
String FindInFolder(const String& Folder, const String& Name) {
    // When nothing matches, the plain joined path is returned, which may not exist; callers check
    // FileExists themselves.
    const String Found = FindFileNoCase(Folder, Name);
    return Found.empty() ? IncludeTrailingPathDelimiter(Folder) + Name : Found;
}

} // namespace

void TfrmMain::LoadTextLines(const String& FileName, TStrings* Lines) {
    // Read by the one rule of bytes with no encoding named, which refuses no bytes; a failure to
    // read names the file.
    TEncoding* Detected = nullptr;
    String Text;
    try {
        Text = LoadTextFile(FileName, Detected, TEncoding::ANSI());
    } catch (const Exception& E) {
        // A message that already holds the file name is passed on unchanged, so the name appears
        // once and never twice.
        if (Pos(FileName, E.Message()) > 0) throw;
        throw EFOpenError(Format(u"Cannot read file \"%s\". %s", {FileName, E.Message()}));
    }
    Lines->SetText(Text);
}

// The program's file name with its extension changed to ".prj", found in the program folder
// without regard to case.
String TfrmMain::DefaultConfigName() {
    return FindInFolder(ProgramFolder(), ChangeFileExt(ExtractFileName(ProgramFile()), u".prj"));
}

// The key is matched as a case-insensitive prefix, and the value is the trimmed text after the
// first '=': "ArduinoType = uno" gives "uno". Value is cleared even when the line does not match.
bool TfrmMain::ParseConfigLine(const String& Line, const String& Key, String& Value) {
    Value.clear();
    if (!StartsText(Key, Line) || Pos(u"=", Line) == 0) return false;
    Value = Trim(Copy(Line, Pos(u"=", Line) + 1, Length(Line)));
    return true;
}

// Falls back to the default file's path when the sketch has no file of its own; that default path
// may not exist either.
String TfrmMain::ProjectConfigFileOf(const String& FileName) {
    const String ProjectFile =
        FindInFolder(ExcludeTrailingPathDelimiter(ExtractFilePath(FileName)), ProjectConfigName);
    return FileExists(ProjectFile) ? ProjectFile : DefaultConfigName();
}

// Unlike ReadProjectInfo, this shows no message and writes no file when the default file is
// missing; it uses the built-in lines directly.
void TfrmMain::ReadDefaultProjectInfo(tProjectInfoRec& Info) {
    TStringList Lines;
    if (const String DefaultFile = DefaultConfigName(); FileExists(DefaultFile))
        LoadTextLines(DefaultFile, &Lines);
    else
        for (const char16_t* Line : DefaultConfigLines)
            Lines.Add(Line);
    ApplyConfigLines(&Lines, Info, false);
}

// ConfigFile is missing only when neither the sketch's file nor the default file exists, since
// ProjectConfigFileOf already falls back to the default.
void TfrmMain::ReadProjectInfo(const String& FileName, tProjectInfoRec& Info) {
    const String ConfigFile = ProjectConfigFileOf(FileName);
    const String DefaultFile = DefaultConfigName();
    TStringList Lines;
    if (FileExists(ConfigFile)) {
        LoadTextLines(ConfigFile, &Lines);
    } else {
        MessageBox(
            Handle(),
            u"Neither Project nor default configuration has been found.\rDefault configuration will be used "
            u"and \rdefault configuration file (" +
                DefaultFile + u") will be created",
            u"MORVANE - Project configuration not found", MB_ICONWARNING | MB_OK | MB_TOPMOST);
        for (const char16_t* Line : DefaultConfigLines)
            Lines.Add(Line);
        // The CRLF breaks must be set before Text() is taken, because Text() is what gets saved.
        Lines.SetLineBreak(u"\r\n");
        // Whole or not at all: a default file cut short would hide the message for good.
        const TBytes Bytes = TEncoding::Default()->GetBytes(Lines.Text());
        SaveFileSafe(DefaultFile,
                     std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    }
    ApplyConfigLines(&Lines, Info, false);
    // ArduinoType "default" (any case) takes the board and CPU from the default file, and leaves
    // the port and baud rate from the sketch's own file. A failure to read the default file here
    // propagates as LoadTextLines' error.
    if (SameText(Info.ArduinoInternalName, u"DEFAULT")) {
        TStringList Defaults;
        LoadTextLines(DefaultFile, &Defaults);
        ApplyConfigLines(&Defaults, Info, true);
    }
}

// -- The configuration dialog from the main window --

tTreeClass* TfrmMain::FindConfigChild(PLeanNode Node) {
    // A null node has no children to search, so it yields no configuration.
    if (!Node) return nullptr;
    // The one the builds and terminals read: another ".prj" file of the sketch is no
    // configuration of it.
    for (PLeanNode Child = vstSketches->GetFirstChild(Node); Child;
         Child = vstSketches->GetNextSibling(Child)) {
        // Nodes without a record are skipped.
        tTreeClass* Item = TreeRecord(vstSketches, Child);
        if (Item && Item->NodeType() == ntProjectConfig && SameText(Item->Caption(), u"MORVANE.PRJ"))
            return Item;
    }
    return nullptr;
}

void TfrmMain::EditProjectConfig(tTreeClass* Item) {
    if (!Item) return;
    const String Folder = ExtractFilePath(Item->FullPath());
    const String Bare = ExcludeTrailingPathDelimiter(Folder);
    const size_t Slash = Bare.find_last_of(PathDelim);
    const String Name = Slash == String::npos || Slash < 1 ? String(u"?????") : Bare.substr(Slash + 1);
    // The dialog has no owner; the unique_ptr frees it when this method returns.
    auto Dialog = std::make_unique<TfrmEditConfiguration>(nullptr);
    Dialog->OpenConfigFile(Folder, Name);
    Dialog->ShowModal();
    // A file the dialog has just made gets its own tree node, so that FindConfigChild finds it
    // from now on.
    if (Dialog->NewConfigFile()) AddProjectConfigNode(Folder, Name);
    // The focused node is shown again, because the edited file may have changed what the inspector
    // shows.
    PLeanNode Focused = vstSketches->FocusedNode();
    if (tTreeClass* FocusedItem = TreeRecord(vstSketches, Focused)) ShowProjectInfo(Focused, FocusedItem);
}

void TfrmMain::AddProjectConfigNode(const String& FolderPath, const String& FolderName) {
    PLeanNode Folder = FindTreeNode(vstSketches, FolderName, ExcludeTrailingPathDelimiter(FolderPath));
    // Without a record the folder is not a sketch node this code can hang a configuration under.
    if (!Folder || !TreeRecord(vstSketches, Folder)) return;
    // A node left from before (the file was removed and made again) is not doubled.
    if (FindConfigChild(Folder)) return;
    AddRecordNode(vstSketches, Folder,
                  std::make_unique<tTreeClass>(ProjectConfigName,
                                               IncludeTrailingPathDelimiter(FolderPath) + ProjectConfigName,
                                               ntProjectConfig));
}

void TfrmMain::EditFocusedProjectConfig() {
    PLeanNode Node = vstSketches->FocusedNode();
    tTreeClass* Item = TreeRecord(vstSketches, Node);
    if (!Item) return;
    // Source files and the configuration file all lie in the sketch folder, which
    // EditProjectConfig takes from the item's file path.
    auto Editable = [](tNodeType Type) {
        return Type == ntFileSrc || Type == ntFileSrcWithoutLoop || Type == ntProjectConfig;
    };
    // A sketch root is edited through its first editable child in tree order; with no such child,
    // nothing happens.
    if (Item->NodeType() == ntRoot) {
        for (PLeanNode Child = vstSketches->GetFirstChild(Node); Child;
             Child = vstSketches->GetNextSibling(Child)) {
            tTreeClass* ChildItem = TreeRecord(vstSketches, Child);
            if (ChildItem && Editable(ChildItem->NodeType())) {
                EditProjectConfig(ChildItem);
                return;
            }
        }
    } else if (Editable(Item->NodeType())) {
        EditProjectConfig(Item);
    }
}

void TfrmMain::SetUpProjectConfig() {
    TAction* A = Action(u"actProjectEdit");
    A->OnExecute = [this](TObject*) { EditFocusedProjectConfig(); };

    // Docked at the bottom of the sketches sheet, under the tree.
    inspProject = MakeControl<TdaDataInspector>(this, tsSketches, u"inspProject", alBottom);
    inspProject->SetHeight(92);
    // Shown once a sketch is chosen.
    inspProject->SetVisible(false);
    inspProject->SetCaptionWidth(136);
    inspProject->CaptionFont()->SetName(u"Tahoma");
    inspProject->SetOptions(inspProject->Options() +
                            TdaDataInspectorOptions{ovColumnResize, ovRowResize, ovEnterToTab,
                                                    ovHighlightActiveRow, ovCenterCaptionVert});
    struct TItemRow {
        const char16_t* Caption;
        const char16_t* Tag;
        bool Visible;
        bool NoEditor;
    };
    // Each Tag must equal a key of the configuration file, because ShowProjectInfo fills rows by
    // key name. Project Name and Arduino get no default editor, and the two dates are hidden.
    for (const TItemRow& Row :
         {TItemRow{u"Project Name", u"ProjectName", true, true},
          TItemRow{u"Arduino", u"ArduinoType", true, true}, TItemRow{u"CPU", u"CPU", true, false},
          TItemRow{u"ComNr", u"ComPort", true, false}, TItemRow{u"Baud rate", u"Baudrate", true, false},
          TItemRow{u"Project created", u"Created", false, false},
          TItemRow{u"Project last modified", u"LastEdited", false, false}}) {
        TdaInspectorItem* Item = inspProject->Items()->Add();
        Item->SetCaption(Row.Caption);
        Item->TagString = Row.Tag;
        Item->SetVisible(Row.Visible);
        Item->DisableDefaultEditor = Row.NoEditor;
        Item->WordWrap = false;
    }
    // The checks are tried in order, so the name row keeps its own style even if its text equals
    // the default marker.
    inspProject->OnDrawDataCell = [this](TObject*, TdaInspectorItem* Item, bool, TRect, bool&) {
        TFont* Font = inspProject->Canvas()->Font();
        const String Text = Item->DisplayText();
        if (Item->TagString == u"ProjectName") {
            Font->SetColor(TColor(0x008000));
            Font->SetStyle(TFontStyles{fsBold});
        } else if (Text == DefaultConfigText) {
            Font->SetColor(TColor(0x808080));
            Font->SetStyle(TFontStyles{fsItalic});
        } else if (Item->TagString == u"ArduinoType" && SameText(Text, u"DEFAULT")) {
            Font->SetColor(TColor(0x808080));
        }
    };
    // A double click does the same as the edit action: it edits the focused sketch's
    // configuration.
    inspProject->OnDblClick = [this](TObject*) { Action(u"actProjectEdit")->Execute(); };
    // The inspector is as high as the user drags it; the splitter shows with it.
    splSketches = MakeControl<TSplitter>(this, tsSketches, u"splSketches", alBottom);
    splSketches->SetHeight(3);
    splSketches->SetVisible(false);
}

// -- The sketch's configuration in the inspector --

void TfrmMain::SetInspectorText(const String& TagString, const String& Text) {
    // A tag with no row, such as a key the inspector does not list, is ignored.
    if (TdaInspectorItem* Item = inspProject->GetItemByTagString(TagString)) Item->SetDisplayText(Text);
}

// All cells are cleared first, so a node that is no sketch shows an empty inspector.
void TfrmMain::ShowProjectInfo(PLeanNode Node, tTreeClass* Item) {
    if (!inspProject) return;
    for (int I = 0; I < inspProject->Items()->Count(); ++I)
        inspProject->Items()->ReadItems(I)->SetDisplayText(u"");
    // A file or configuration node stands for its sketch, so its parent root is shown instead.
    if (Item && (Item->NodeType() == ntFileSrc || Item->NodeType() == ntFileSrcWithoutLoop ||
                 Item->NodeType() == ntProjectConfig)) {
        Node = Node ? Node->Parent : nullptr;
        Item = TreeRecord(vstSketches, Node);
    }
    if (Item && Item->NodeType() == ntRoot) {
        inspProject->SetVisible(true);
        if (!splSketches->Visible()) {
            // Just above the inspector, so that it sizes the inspector against the tree.
            splSketches->SetTop(inspProject->Top() - splSketches->Height());
            splSketches->SetVisible(true);
        }
        SetInspectorText(u"ProjectName", Item->Caption());
        tTreeClass* Config = FindConfigChild(Node);
        // Without its file the sketch builds with the default configuration, so it says so.
        if (Config && FileExists(Config->FullPath())) {
            TStringList Lines;
            try {
                LoadTextLines(Config->FullPath(), &Lines);
            } catch (const Exception&) {
                // What could be read stays; the builds report the file's fault themselves.
            }
            // Each key=value line goes to the row with that tag: "CPU = atmega328" sets the CPU
            // row to "atmega328". At most 255 characters of a value are taken.
            for (int I = 0; I < Lines.Count(); ++I) {
                const String Line = Lines.Strings(I);
                const int Eq = Pos(u"=", Line);
                if (Line.empty() || Line[0] == u';' || Eq < 1) continue;
                SetInspectorText(Trim(Copy(Line, 1, Eq - 1)), Trim(Copy(Line, Eq + 1, 255)));
            }
        } else {
            // These rows show the default marker, which the draw handler styles differently from
            // read values.
            for (const char16_t* Tag : {u"ArduinoType", u"CPU", u"ComPort", u"BaudRate"})
                SetInspectorText(Tag, DefaultConfigText);
        }
    }
    // Repaints the cells so that the draw handler applies the styles to the new texts.
    inspProject->Invalidate();
}
