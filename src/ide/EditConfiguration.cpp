/*
 * A dialog that edits one sketch's project file, the file named in FPath: board, CPU, COM port and
 * baud rate, with the created and last-edited stamps. The constructor builds the controls and
 * fills the board list. OpenConfigFile must run before the dialog is used, since it sets FPath and
 * loads the file, or defaults when there is none. Every edit goes through SetConfigModified, which
 * enables Save and tints the dialog. Every way of closing passes FormCloseQuery, which offers
 * SaveConfiguration. FKeptBoard and FKeptCPU hold a board the list cannot show, so that a save
 * writes it back unchanged.
 */
#include "ide/EditConfiguration.h"

#include "ide/DMImages.h"
#include "ide/Main.h"
#include "ide/Options.h"

#include "serial/ComScan.h"
#include "serial/SerBaudRates.h"

#include "platform/base/DateTime.h"
#include "platform/base/Encoding.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"

#include <cerrno>
#include <cstring>

namespace {

const char16_t* const ConfigCaption = u"MORVANE - Project configuration";

// The colour of a dialog holding unsaved changes.
constexpr TColor ModifiedColor = TColor(13821680);

// Every label made here is 100 by 16; only its name, text and position differ.
TLabel* MakeLabel(TfrmEditConfiguration* Form, const String& Name, const String& Text, int Left, int Top) {
    TLabel* L = MakeControl<TLabel>(Form, Form, Name, Left, Top, 100, 16);
    L->SetCaption(Text);
    return L;
}

} // namespace

TfrmEditConfiguration::TfrmEditConfiguration(TComponent* AOwner) : TForm(AOwner) {
    BuildForm([this] {
        SetName(u"frmEditConfiguration");
        SetCaption(u"Edit Configuration");
        SetBorderStyle(Forms::bsDialog);
        SetBorderIcons(TBorderIcons{});
        SetPosition(poMainFormCenter);
        SetKeyPreview(true);
        SetClientWidth(384);
        SetClientHeight(236);

        actlst1 = new TActionList(this);
        actlst1->SetName(u"actlst1");
        // Without the data module, the actions and tool bar show no images, but the actions still
        // keep their indexes.
        actlst1->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
        auto MakeAction = [this](const String& Name, const String& Caption, const String& Hint, int Image) {
            TAction* A = new TAction(this);
            A->SetName(Name);
            A->SetCaption(Caption);
            A->SetHint(Hint);
            A->SetImageIndex(Image);
            A->SetActionList(actlst1);
            return A;
        };
        actClose = MakeAction(u"actClose", u"Close", u"Close configuration window", mgClose);
        actSave = MakeAction(u"actSave", u"Save", u"Save changes to configuration", mgSave);
        // Save stays disabled until SetConfigModified(true) enables it.
        actSave->SetEnabled(false);
        actClose->OnExecute = [this](TObject*) { CloseConfiguration(); };
        actSave->OnExecute = [this](TObject*) { SaveConfiguration(); };

        tlb1 = MakeControl<TToolBar>(this, this, u"tlb1", alTop);
        tlb1->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
        tlb1->SetButtonWidth(31);
        tlb1->SetButtonHeight(30);
        tlb1->SetHeight(34);
        tlb1->SetShowHint(true);
        btnClose = new TToolButton(this);
        btnClose->SetName(u"btnClose");
        btnClose->SetAction(actClose);
        btnClose->SetShowHint(true);
        btnClose->SetParent(tlb1);
        btnSave = new TToolButton(this);
        btnSave->SetName(u"btnSave");
        btnSave->SetAction(actSave);
        btnSave->SetShowHint(true);
        btnSave->SetParent(tlb1);

        lblProjectName = MakeControl<TLabel>(this, this, u"lblProjectName", 12, 42, 336, 26);
        lblProjectName->SetCaption(u"");
        lblProjectName->Font()->SetName(u"Tahoma");
        lblProjectName->Font()->SetHeight(-21);
        lblProjectName->Font()->SetStyle(TFontStyles{fsBold});
        lblProjectName->Font()->SetColor(clMaroon);

        // The board combo shows the longest board name whole ("Arduino Duemilanove or Diecimila").
        lblArduino = MakeLabel(this, u"lblArduino", u"Arduino type:", 12, 82);
        cbbArduino = MakeControl<TComboBox>(this, this, u"cbbArduino", 88, 78, 200, 22);
        cbbArduino->SetStyle(csDropDownList);
        cbbArduino->SetDropDownCount(20);
        // Room for the caption also where the scaled font grows a little more than the box.
        chkOnlySelected = MakeControl<TCheckBox>(this, this, u"chkOnlySelected", 292, 80, 92, 20);
        chkOnlySelected->SetCaption(u"Only selected");
        chkOnlySelected->SetHint(u"Show only items selected on the Setup page");
        chkOnlySelected->SetShowHint(true);

        lblCpu = MakeLabel(this, u"lblCpu", u"CPU", 12, 112);
        cbbCpu = MakeControl<TComboBox>(this, this, u"cbbCpu", 88, 108, 200, 22);
        cbbCpu->SetStyle(csDropDownList);
        // The CPU row stays hidden until LoadCpuList finds processors for the chosen board.
        ShowCpu(false);

        lblComNr = MakeLabel(this, u"lblComNr", u"ComNr", 12, 142);
        seComNr = MakeControl<TSpinEdit>(this, this, u"seComNr", 88, 138, 70, 22);
        seComNr->SetValue(1);
        btnScanComPorts = MakeControl<TButton>(this, this, u"btnScanComPorts", 164, 137, 84, 24);
        btnScanComPorts->SetCaption(u"Scan ports");
        btnScanComPorts->SetHint(u"Find available COM ports");
        btnScanComPorts->SetShowHint(true);

        lblBaudrate = MakeLabel(this, u"lblBaudrate", u"Baud rate", 12, 172);
        cbbBaudrate = MakeControl<TComboBox>(this, this, u"cbbBaudrate", 88, 168, 160, 22);
        cbbBaudrate->SetStyle(csDropDownList);
        for (const String& Rate : SerBaudRateTexts(blProject))
            cbbBaudrate->Items()->Add(Rate);
        // When the list lacks "57600", IndexOf gives -1 and no rate is selected.
        cbbBaudrate->SetItemIndex(cbbBaudrate->Items()->IndexOf(u"57600"));

        lblCreated = MakeControl<TLabel>(this, this, u"lblCreated", 12, 196, 336, 16);
        lblCreated->SetVisible(false);
        lblLastEdited = MakeControl<TLabel>(this, this, u"lblLastEdited", 180, 196, 168, 16);
        lblLastEdited->SetVisible(false);

        statInfo = MakeControl<TStatusBar>(this, this, u"statInfo", alBottom);
        // OpenConfigFile writes FPath into this single panel, index 0.
        statInfo->Panels()->Add();

        cbbArduino->OnChange = [this](TObject*) { cbbArduinoChange(); };
        cbbCpu->OnChange = [this](TObject*) { cbbCpuChange(); };
        seComNr->OnChange = [this](TObject*) { SetConfigModified(true); };
        cbbBaudrate->OnChange = [this](TObject*) { SetConfigModified(true); };
        // Toggling the box does not mark the configuration modified, because FillBoardList keeps
        // the board in force.
        chkOnlySelected->OnClick = [this](TObject*) { FillBoardList(chkOnlySelected->Checked()); };
        btnScanComPorts->OnClick = [this](TObject*) { ScanComPorts(); };
        // KeyPreview lets the form see the key before the focused control; setting Key to 0 stops
        // the control from getting it.
        OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
            // Escape in a list that is down only closes the list.
            auto* Combo = dynamic_cast<TCustomComboBox*>(ActiveControl());
            if (Key == VK_ESCAPE && !(Combo && Combo->DroppedDown())) {
                Key = 0;
                CloseConfiguration();
            }
        };
        OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    });
    // A scaled font's text grows a little more than the lengths scaled with it: the check box at
    // the right edge widens the dialog so that its caption keeps its gap to the edge.
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(chkOnlySelected->Font());
    // Need is the caption's width plus 21 design pixels for the box and its two gaps. For example,
    // a caption measuring 75 at scale 1 gives 96, which is over 92, so the dialog and the box both
    // grow by 4.
    const int Need = Measure.Canvas()->TextWidth(chkOnlySelected->Caption()) + ScaleFromDesign(13 + 4 + 4);
    if (Need > chkOnlySelected->Width()) {
        SetClientWidth(ClientWidth() + Need - chkOnlySelected->Width());
        chkOnlySelected->SetWidth(Need);
    }
    // The first fill lists every board, since the check box starts unchecked.
    slConfiguration = std::make_unique<TStringList>();
    FillBoardList(chkOnlySelected->Checked());
}

TfrmEditConfiguration::~TfrmEditConfiguration() = default;

void TfrmEditConfiguration::FillBoardList(bool OnlySelected) {
    // The board on show stays chosen when the new list has it; when it does not, it stays in
    // force, so that a save does not lose it.
    const String Shown = cbbArduino->ItemIndex() >= 0 ? cbbArduino->Text() : String();
    // The internal name must be looked up before Clear, because the shown text is gone once the
    // list is refilled.
    const String Internal =
        Shown.empty() || !frmOptions ? String() : frmOptions->GetInternalArduinoName(Shown);
    cbbArduino->Items()->Clear();
    if (frmOptions) cbbArduino->Items()->Assign(frmOptions->GetArduinoList(OnlySelected));
    // When nothing was shown, there is no board to restore.
    if (Shown.empty()) return;
    const int Index = cbbArduino->Items()->IndexOf(Shown);
    cbbArduino->SetItemIndex(Index);
    // A board missing from the new list is kept only when the options knew it. The CPU is kept
    // only if its row was visible, and the row is hidden because it belonged to that board.
    if (Index < 0 && !Internal.empty()) {
        FKeptBoard = Internal;
        FKeptCPU = cbbCpu->Visible() ? cbbCpu->Text() : String();
        ShowCpu(false);
    }
}

void TfrmEditConfiguration::ShowCpu(bool Value) {
    cbbCpu->SetVisible(Value);
    lblCpu->SetVisible(Value);
}

// This is the only place the flag is set; the Save action and the background colour follow it.
void TfrmEditConfiguration::SetConfigModified(bool Value) {
    FConfigModified = Value;
    actSave->SetEnabled(Value);
    SetColor(Value ? ModifiedColor : clBtnFace);
}

void TfrmEditConfiguration::BoardWarning(const String& Name) {
    MessageBox(Handle(),
               u"Selected Arduino board <" + Name + u"> not found in BoardsList in the Options." + u"\r\r" +
                   u"Please check Morvane options,clear list of \"Used Arduinos\" and reselect them",
               u"Error in configuration", MB_ICONWARNING | MB_OK | MB_TOPMOST);
}

// The caption names the sketch, and a window manager cuts a title longer than its bar: the dialog
// widens until its title bar shows the whole caption, as far as the screen allows; it never
// narrows below its design.
void TfrmEditConfiguration::ShowCaption(const String& Text) {
    SetCaption(Text);
    // Room is the work area less the window frame (Width minus ClientWidth). With a 1920 work area
    // and a 16 frame, Room is 1904; a caption needing 500 then widens a 384 client area to 500.
    const int Room = Screen->WorkAreaWidth() - (Width() - ClientWidth());
    const int Need = std::min(CaptionFitWidth(), Room);
    if (Need > ClientWidth()) SetClientWidth(Need);
}

void TfrmEditConfiguration::OpenConfigFile(const String& ProjectPath, const String& ProjectName) {
    FProjectName = ProjectName;
    // The caption in force at the call is the base that both the new-file caption and the
    // existing-file caption build on.
    FBaseCaption = Caption();
    FPath = ProjectPath + u"Morvane.prj";
    FKeptBoard.clear();
    FKeptCPU.clear();
    if (FileExists(FPath)) {
        TfrmMain::LoadTextLines(FPath, slConfiguration.get());
        String UnknownBoard;
        bool BoardRead = false;
        for (int I = 0; I < slConfiguration->Count(); ++I) {
            const String Line = Trim(slConfiguration->Strings(I));
            // Lines starting with ';' are comments; the save writes the project name as such a
            // line.
            if (Line.empty() || Line[0] == u';') continue;
            const int Eq = Pos(u"=", Line);
            // Lines without '=' are skipped. The key is the text before the first '='; the value
            // is what follows, at most 1024 characters.
            if (Eq == 0) continue;
            // Folded, so that it reads as the upper-case words below whatever its case.
            const String Key = FoldedText(Trim(Copy(Line, 1, Eq - 1)));
            const String Value = Trim(Copy(Line, Eq + 1, 1024));
            if (Key == u"ARDUINOTYPE") {
                BoardRead = true;
                // The file holds the internal board name; the combo lists friendly names, so the
                // value is translated before the lookup.
                const String Friendly = frmOptions ? frmOptions->GetUserFriendlyArduinoName(Value) : String();
                const int Index = Friendly.empty() ? -1 : cbbArduino->Items()->IndexOf(Friendly);
                if (Index >= 0) {
                    cbbArduino->SetItemIndex(Index);
                    LoadCpuList(frmOptions->GetInternalArduinoName(cbbArduino->Text()));
                    FKeptBoard.clear();
                    FKeptCPU.clear();
                    // A later known board line cancels the warning for an earlier unknown one, so
                    // only the outcome of the last ArduinoType line counts.
                    UnknownBoard.clear();
                } else {
                    // A board the list cannot show stays the sketch's board until the user
                    // picks another one.
                    cbbArduino->SetItemIndex(-1);
                    cbbCpu->Items()->Clear();
                    ShowCpu(false);
                    FKeptBoard = Value;
                    FKeptCPU.clear();
                    UnknownBoard = Value;
                }
            } else if (Key == u"CPU") {
                // This branch relies on ArduinoType coming before CPU, which is the order the save
                // writes, since the CPU list is loaded by the board branch. A CPU read first finds
                // an empty list and is dropped.
                if (!FKeptBoard.empty()) FKeptCPU = Value;
                if (cbbCpu->Items()->Count() > 0) {
                    const int Index = cbbCpu->Items()->IndexOf(Value);
                    cbbCpu->SetItemIndex(Index);
                    if (Index >= 0) LastSelectedCPU = Value;
                } else {
                    cbbCpu->SetItemIndex(-1);
                }
            } else if (Key == u"COMPORT") {
                // A non-numeric port falls back to 1.
                seComNr->SetValue(StrToIntDef(Value, 1));
            } else if (Key == u"BAUDRATE") {
                cbbBaudrate->SetItemIndex(cbbBaudrate->Items()->IndexOf(Value));
            } else if (Key == u"CREATED") {
                FCreated = Value;
                lblCreated->SetCaption(Format(u"Created: %s", {Value}));
            } else if (Key == u"LASTEDITED") {
                FLastEdited = Value;
                lblLastEdited->SetCaption(Format(u"Last edited: %s", {Value}));
            }
        }
        ShowCaption(FBaseCaption + u" - " + ProjectName);
        SetConfigModified(false);
        if (BoardRead && !UnknownBoard.empty()) BoardWarning(UnknownBoard);
    } else {
        // Here the file does not exist yet.
        ShowCaption(FBaseCaption + u" - New configuration for " + ProjectName);
        // The port and baud rate that the sketch has used until now: the default configuration's.
        tProjectInfoRec Defaults;
        TfrmMain::ReadDefaultProjectInfo(Defaults);
        if (Defaults.ComNr > 0) seComNr->SetValue(Defaults.ComNr);
        if (const int Baud = cbbBaudrate->Items()->IndexOf(IntToStr(Defaults.BaudRate)); Baud >= 0)
            cbbBaudrate->SetItemIndex(Baud);
        if (cbbArduino->Items()->Count() > 0) {
            // A new configuration starts with the first board in the list.
            cbbArduino->SetItemIndex(0);
            if (frmOptions) {
                const String Internal = frmOptions->GetInternalArduinoName(cbbArduino->Text());
                if (!Internal.empty()) LoadCpuList(Internal);
            }
        }
        // A new configuration counts as modified, so closing without saving asks whether to create
        // the file.
        SetConfigModified(true);
        NewConfig = true;
    }
    lblProjectName->SetCaption(ProjectName);
    statInfo->Panels()->Items(0)->SetText(FPath);
}

void TfrmEditConfiguration::LoadCpuList(const String& InternalName) {
    cbbCpu->Items()->Clear();
    if (frmOptions)
        for (const String& Id : frmOptions->BoardProcessors(InternalName))
            cbbCpu->Items()->Add(Id);
    // A board with no processors hides the CPU row; the save then writes an empty CPU.
    ShowCpu(cbbCpu->Items()->Count() > 0);
}

void TfrmEditConfiguration::cbbArduinoChange() {
    const String Name = cbbArduino->Text();
    const String Internal = frmOptions ? frmOptions->GetInternalArduinoName(Name) : String();
    // Picking a known board drops any kept one. The previous CPU choice is reselected when the new
    // board lists it; otherwise IndexOf gives -1 and nothing is selected.
    if (!Internal.empty()) {
        FKeptBoard.clear();
        FKeptCPU.clear();
        LoadCpuList(Internal);
        cbbCpu->SetItemIndex(cbbCpu->Items()->IndexOf(LastSelectedCPU));
        SetConfigModified(true);
    } else {
        // An unknown name warns and hides the CPU row, but does not mark the configuration
        // modified.
        BoardWarning(Name);
        ShowCpu(false);
    }
}

void TfrmEditConfiguration::cbbCpuChange() {
    LastSelectedCPU = cbbCpu->Text();
    SetConfigModified(true);
}

void TfrmEditConfiguration::ScanComPorts() {
    TfrmSelectComport* Picker = new TfrmSelectComport(this);
    // The unique_ptr frees the picker on every return, also when ShowModal throws.
    std::unique_ptr<TfrmSelectComport> Owned(Picker);
    if (Picker->ShowModal() == mrOk && Picker->SelectedComPortNr() > 0)
        seComNr->SetValue(Picker->SelectedComPortNr());
}

bool TfrmEditConfiguration::SaveConfiguration() {
    // A board is chosen only while the combo has a selection; otherwise the kept board from the
    // file or an earlier list is written.
    const String Chosen = frmOptions && cbbArduino->ItemIndex() >= 0
                              ? frmOptions->GetInternalArduinoName(cbbArduino->Text())
                              : String();
    const String Board = Chosen.empty() ? FKeptBoard : Chosen;
    auto Refuse = [this](const String& Reason, TWinControl* Control) {
        MessageBox(Handle(), u"Couldn't save configuration:\r\r" + Reason, ConfigCaption,
                   MB_ICONWARNING | MB_OK | MB_TOPMOST);
        if (Control && Control->CanFocus()) Control->SetFocus();
        return false;
    };
    // The CPU is required only for a chosen board whose CPU row is visible; a kept board writes
    // its kept CPU as it is.
    if (!Chosen.empty() && cbbCpu->Visible() && cbbCpu->Text().empty())
        return Refuse(u"CPU type is not selected", cbbCpu);
    // Without any board the builds could not use the file.
    if (Board.empty()) return Refuse(u"Arduino type is not selected", cbbArduino);
    // For a chosen board without a CPU row, CPU is written empty.
    const String CPU = !Chosen.empty() ? (cbbCpu->Visible() ? cbbCpu->Text() : String()) : FKeptCPU;
    const String Stamp = DateTimeToStr(Now());
    // The first save of a new file stamps Created and LastEdited with the same time; later saves
    // keep the Created read from the file.
    const String Created = FCreated.empty() ? Stamp : FCreated;

    TStringList Lines;
    Lines.Add(u";" + FProjectName);
    Lines.Add(Format(u"ArduinoType=%s", {Board}));
    Lines.Add(Format(u"CPU=%s", {CPU}));
    Lines.Add(Format(u"ComPort=%d", {seComNr->Value()}));
    Lines.Add(Format(u"BaudRate=%s", {cbbBaudrate->Text()}));
    Lines.Add(Format(u"Created=%s", {Created}));
    Lines.Add(Format(u"LastEdited=%s", {Stamp}));
    Lines.SetLineBreak(u"\r\n");
    // The text is encoded in the default encoding, with CRLF line breaks set just above.
    const TBytes Bytes = TEncoding::Default()->GetBytes(Lines.Text());

    const bool Existed = FileExists(FPath);
    if (!WriteFileSafe(FPath, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()))) {
        // On failure, errno is reported and nothing else changes: the dialog stays modified, and a
        // close query that called this keeps the dialog open.
        ShowFileFailure(true, FPath, errno);
        return false;
    }
    // The file made by this dialog's first save is still new to the sketch tree after a
    // second save.
    if (!Existed) FNewConfigFile = true;
    FCreated = Created;
    FLastEdited = Stamp;
    lblCreated->SetCaption(Format(u"Created: %s", {FCreated}));
    lblLastEdited->SetCaption(Format(u"Last edited: %s", {FLastEdited}));
    // The file exists now: the caption says so as for one that existed at the opening.
    if (NewConfig) ShowCaption(FBaseCaption + u" - " + FProjectName);
    // After the first save, the close question no longer speaks of creating the file.
    NewConfig = false;
    SetConfigModified(false);
    return true;
}

void TfrmEditConfiguration::CloseConfiguration() {
    // The question comes from the close query, so every way of closing asks it.
    Close();
}

// MB_DEFBUTTON3 makes Cancel the default button. Cancel, or closing the box, keeps the dialog
// open; Yes closes it only if the save succeeds; No closes it and discards the changes.
void TfrmEditConfiguration::FormCloseQuery(TObject*, bool& CanClose) {
    if (!FConfigModified) return;
    const String Question = NewConfig ? u"Configuration file does not exist yet. Do you want to create it?"
                                      : u"Configuration has changed. Do you want to save new values ?";
    switch (MessageBox(Handle(), Question, ConfigCaption,
                       MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TOPMOST)) {
    case IDYES:
        CanClose = SaveConfiguration();
        break;
    case IDNO:
        break;
    default:
        CanClose = false;
        break;
    }
}
