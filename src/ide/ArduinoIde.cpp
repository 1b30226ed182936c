// The "Arduino" page of the editor area: the logo that wanders over the black page, the tool bar
// that starts the Arduino IDE and opens its language reference, and the IDE's own window taken
// into the page.

#include "ide/DMImages.h"
#include "ide/Main.h"
#include "ide/Options.h"
#include "ide/SndKey32.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/Placing.h"
#include "platform/gui/Questions.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/ForeignWindows.h"
#include "platform/os/ShellOpen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The product's name on a band with a row of pins: the logo drawn here at its natural size, the
// image's own (the designed 403 x 73 pixels, scaled with the form to the screen).
void DrawLogo(TImage* Image) {
    const int W = Image->Width(), H = Image->Height();
    const auto X = [W](int V) { return MulDiv(V, W, 403); };
    const auto Y = [H](int V) { return MulDiv(V, H, 73); };
    TBitmap* B = Image->Picture()->Bitmap();
    B->SetSize(W, H);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clBlack);
    C->FillRect(TRect(0, 0, W, H));
    C->Brush()->SetColor(RGB(0, 151, 157));
    C->Pen()->SetColor(RGB(0, 151, 157));
    C->RoundRect(X(2), Y(10), X(401), Y(63), X(18), Y(18));
    C->Brush()->SetColor(RGB(224, 248, 246));
    for (int P = 22; P < 390; P += 24)
        C->FillRect(TRect(X(P), Y(2), X(P + 10), Y(10)));
    for (int P = 22; P < 390; P += 24)
        C->FillRect(TRect(X(P), Y(63), X(P + 10), Y(71)));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-Y(40));
    C->Font()->SetStyle(TFontStyles{fsBold});
    C->Font()->SetColor(clWhite);
    const String Name = u"MORVANE";
    const TSize Size = C->TextExtent(Name);
    C->TextOut((W - Size.cx) / 2, (H - Size.cy) / 2, Name);
}

} // namespace

void TfrmMain::SetUpArduinoPage() {
    tlb2 = MakeControl<TToolBar>(this, tsArduino, u"tlb2", alTop);
    tlb2->SetImages(frmDM ? frmDM->imglstMenu : nullptr);
    tlb2->SetButtonWidth(31);
    tlb2->SetButtonHeight(30);
    tlb2->SetHeight(34);
    tlb2->SetShowHint(true);
    FillToolBar(tlb2, {u"actArduinoIdeOpen", u"actArduinoHelp", u"-"});
    pbMeter = new TProgressBar(this);
    pbMeter->SetName(u"pbMeter");
    pbMeter->SetWidth(362);
    pbMeter->SetVisible(false);
    pbMeter->SetParent(tlb2);

    shp1 = MakeControl<TShape>(this, tsArduino, u"shp1", alClient);
    shp1->Brush()->SetColor(clBlack);
    shp1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
        tmrLogoMover->SetEnabled(!tmrLogoMover->Enabled());
    };
    imgLogo = MakeControl<TImage>(this, tsArduino, u"imgLogo", 118, 48, 403, 73);
    // Clicks on the logo count as clicks on the black page.
    imgLogo->OnMouseUp = shp1->OnMouseUp;
    tmrLogoMover->OnTimer = [this](TObject*) { LogoTick(); };
    // The page settles its size after the window's own resize: the logo and the embedded IDE
    // follow the page.
    tsArduino->OnResize = [this](TObject*) {
        FitEmbeddedIde();
        PlaceLogo();
    };
    // Shown again, the embedded IDE lays itself out and paints anew: what was sized or exposed
    // while the page was hidden may not have reached it.
    tsArduino->OnShow = [this](TObject*) {
        if (FExternalArduinoHandle) RefreshForeignWindow(FExternalArduinoHandle);
        if (FLogoParked) tmrLogoMover->SetEnabled(true);
        FLogoParked = false;
    };
    // Behind another page the logo stays where it is: its timer would wake the program 200 times
    // a second for nothing (a build's wait among it).
    tsArduino->OnHide = [this](TObject*) {
        FLogoParked = tmrLogoMover->Enabled();
        tmrLogoMover->SetEnabled(false);
    };
    // An IDE sizes its window itself for a while after it shows it: the page's size is given
    // back to it until its window goes.
    tmrEmbeddedIdeFit = new TTimer(this);
    tmrEmbeddedIdeFit->SetName(u"tmrEmbeddedIdeFit");
    tmrEmbeddedIdeFit->SetEnabled(false);
    tmrEmbeddedIdeFit->SetInterval(500);
    tmrEmbeddedIdeFit->OnTimer = [this](TObject*) {
        FitEmbeddedIde();
        if (FIdeRefreshTicks <= 0 || !FExternalArduinoHandle) return;
        --FIdeRefreshTicks;
        RefreshForeignWindow(FExternalArduinoHandle);
    };
}

void TfrmMain::FitEmbeddedIde() {
    if (!FExternalArduinoHandle) return;
    if (!ForeignWindowExists(FExternalArduinoHandle)) {
        if (tmrEmbeddedIdeFit) tmrEmbeddedIdeFit->SetEnabled(false);
        return;
    }
    const TRect Page(0, 0, tsArduino->ClientWidth(), tsArduino->ClientHeight());
    TRect Now;
    if (ForeignWindowBounds(FExternalArduinoHandle, Now) && Now == Page) return;
    MoveForeignWindow(FExternalArduinoHandle, Page.Left, Page.Top, Page.Width(), Page.Height());
    RefreshForeignWindow(FExternalArduinoHandle);
}

void TfrmMain::PlaceLogo() {
    if (!imgLogo) return;
    if (LogoWidth == 0 || LogoHeight == 0) {
        // The first placing: the form has its size on this screen, and the logo is drawn at it.
        LogoWidth = imgLogo->Width();
        LogoHeight = imgLogo->Height();
        DrawLogo(imgLogo);
    }
    const int W = tsArduino->Width();
    const int H = tsArduino->Height();
    if (LogoWidth < W && LogoHeight < H) {
        imgLogo->SetStretch(false);
        imgLogo->SetBounds((W - LogoWidth) / 2, (H - LogoHeight) / 2, LogoWidth, LogoHeight);
    } else {
        // A page smaller than the logo shows it smaller, in its own proportions, in the middle.
        imgLogo->SetStretch(true);
        const bool ByWidth = Int64(W) * LogoHeight <= Int64(H) * LogoWidth;
        const int Width = std::max(1, ByWidth ? W : int(Int64(LogoWidth) * H / LogoHeight));
        const int Height = std::max(1, ByWidth ? int(Int64(LogoHeight) * W / LogoWidth) : H);
        imgLogo->SetBounds((W - Width) / 2, (H - Height) / 2, Width, Height);
    }
}

void TfrmMain::LogoTick() {
    if (pgEdit->ActivePageIndex() != 0) return;
    const int W = tsArduino->Width();
    const int H = tsArduino->Height();
    if (LogoXDirection > 0 && imgLogo->Left() + imgLogo->Width() > W) {
        // Squeezed against the right edge down to half its width, then back.
        if (imgLogo->Width() > LogoWidth / 2) {
            imgLogo->SetStretch(true);
            imgLogo->SetWidth(imgLogo->Width() - 1);
        } else {
            LogoXDirection = -1;
        }
    } else if (LogoXDirection < 0) {
        if (imgLogo->Width() < LogoWidth)
            imgLogo->SetWidth(imgLogo->Width() + 1);
        else
            imgLogo->SetStretch(false);
        if (imgLogo->Left() <= 0) LogoXDirection = 1;
    }
    if (LogoYDirection > 0 && imgLogo->Top() + imgLogo->Height() > H)
        LogoYDirection = -1;
    else if (LogoYDirection < 0 && imgLogo->Top() < tlb2->Height())
        LogoYDirection = 1;
    imgLogo->SetBounds(imgLogo->Left() + LogoXDirection, imgLogo->Top() + LogoYDirection, imgLogo->Width(),
                       imgLogo->Height());
}

namespace {

// Whether a window of the program's processes is on show at the top of the display (its own
// window, or a question it asks before it closes).
bool HasWindowOnShow(TChildProcess& Program) {
    const std::vector<int> Processes = Program.GroupProcesses();
    for (TForeignWindow W : ForeignTopLevelWindows()) {
        const int Pid = ForeignWindowProcess(W);
        if (Pid && std::find(Processes.begin(), Processes.end(), Pid) != Processes.end()) return true;
    }
    return false;
}

} // namespace

// The wait for the started IDE (its wait for idle input, then the search for its window). A program that runs
// and has shown no window yet is still starting (Debian's IDE checks its permissions and starts Java for
// about half a minute): its window is looked for, the meter running and starting over when full, for as long
// as it runs, up to ArduinoStartLimit. Once a window of the program is on show (it is idle for input), its
// main window has 50 rounds of 200 ms to come. A program that ended stops the search. While one
// start waits, "Open Arduino IDE " is disabled and starts nothing: a second IDE is never started while the
// first is still starting.
void TfrmMain::EmbedArduinoIde() {
    if (FIdeStarting) return;
    if (!CheckArduinoPath()) return;
    FIdeStarting = true;
    TAction* const Open = Action(u"actArduinoIdeOpen");
    if (Open) Open->SetEnabled(false);
    TScopeExit Waited([this, Open] {
        FIdeStarting = false;
        if (Open) Open->SetEnabled(true);
    });
    const String Program = BuilderProgram();
    const String Path = u"\"" + Program + u"\"";
    auto Ide = std::make_shared<TChildProcess>();
    const bool Started = Ide->Start({Program});
    if (Started) FArduinoIdes.push_back(Ide);
    pbMeter->SetMax(50);
    pbMeter->SetPosition(1);
    pbMeter->SetVisible(true);
    FExternalArduinoHandle = 0;
    const auto Limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ArduinoStartLimit);
    int Rounds = 0;
    while (Started) {
        FExternalArduinoHandle = FindForeignWindow(ArduinoIdeWindowClass);
        if (FExternalArduinoHandle) break;
        // Nothing more can come from an IDE that ended before it showed its window.
        if (!Ide->GroupRunning()) break;
        if (HasWindowOnShow(*Ide) ? ++Rounds > ArduinoSearchRounds : std::chrono::steady_clock::now() > Limit)
            break;
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ArduinoSearchPause);
        while (std::chrono::steady_clock::now() < Until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pbMeter->Position() >= pbMeter->Max())
            pbMeter->SetPosition(1);
        else
            pbMeter->StepBy(1);
        pbMeter->Repaint();
    }
    // Found, but our page has no window of the display's to take it into: as good as not found.
    const unsigned Host = FExternalArduinoHandle ? NativeWindowOf(tsArduino) : 0;
    if (FExternalArduinoHandle && Host && ReparentForeignWindow(FExternalArduinoHandle, Host)) {
        pgEdit->SetActivePage(tsArduino);
        // Sized to the page as it is taken in, so that it paints itself at its real size at once.
        // Taking it in hid it for a moment, and an IDE does not follow the size it is given
        // while it is not on show: once on show again it is told its size anew and painted.
        FitEmbeddedIde();
        ShowForeignWindow(FExternalArduinoHandle, true);
        RefreshForeignWindow(FExternalArduinoHandle);
        FIdeRefreshTicks = 10;
        tmrEmbeddedIdeFit->SetEnabled(true);
    } else {
        FExternalArduinoHandle = 0;
        MessageBox(Handle(), u"Could not open the Arduino IDE\r\rPath:" + Path, u"Morvane",
                   MB_ICONWARNING | MB_OK);
    }
    pbMeter->SetVisible(false);
    tmrLogoMover->SetEnabled(false);
    FLogoParked = false;
}

void TfrmMain::CloseEmbeddedIde() {
    if (tmrEmbeddedIdeFit) tmrEmbeddedIdeFit->SetEnabled(false);
    if (FExternalArduinoHandle && ForeignWindowExists(FExternalArduinoHandle))
        CloseForeignWindow(FExternalArduinoHandle);
    // The IDEs close themselves, asking about the user's unsaved sketches first. One that still
    // runs after the grace period with no window left (its window went with ours) would run on
    // unseen for ever: it is ended. One that still shows a window is left to the user.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ArduinoCloseGrace);
    auto AnyRunning = [this] {
        return std::any_of(FArduinoIdes.begin(), FArduinoIdes.end(),
                           [](const auto& Ide) { return Ide->GroupRunning(); });
    };
    while (AnyRunning() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& Ide : FArduinoIdes) {
        if (Ide->GroupRunning() && !HasWindowOnShow(*Ide))
            Ide->Terminate();
        else
            Ide->Detach();
    }
    FArduinoIdes.clear();
}

void TfrmMain::OpenArduinoReference() {
    if (ShellOpen(ArduinoReferenceAddress)) return;
    const String Reason = Utf8ToString(std::strerror(errno));
    MessageBox(Handle(),
               u"Cannot open \"" + ArduinoReferenceAddress + u"\" in the browser.\rxdg-open: " + Reason,
               u"Morvane", MB_ICONWARNING | MB_OK);
}

// "Test": the IDE's window comes to the front, takes the focus and gets Ctrl+R. The
// rule: the key goes only while the focus is in the IDE, and the IDE holds the focus when it goes.
// The IDE is on show with its page alone: its page comes to the front first. The road that ran the
// action gives the focus back to our window as it ends: the toolkit's menu, closing before its
// item is clicked, gives the focus back to the widget it came from and asks the display and the
// window manager to activate our window (a request the window manager carries out a moment later,
// after the IDE took the focus). So the key is sent from a message posted to the form, once that
// road is over, and only after the IDE, activated again whenever the focus left it, has held the
// focus for a tenth of a second; the key sender sends nothing where the focus is not in the IDE,
// and a Ctrl+R whose R could not go (the focus left meanwhile) is tried again, twice at most.
void TfrmMain::TestEmbeddedIde() {
    if (!FExternalArduinoHandle || !ForeignWindowExists(FExternalArduinoHandle)) return;
    pgEdit->SetActivePage(tsArduino);
    PostMessage(Handle(), WM_TEST_IDE);
}

void TfrmMain::SendTestKeyToIde() {
    const TForeignWindow Ide = FExternalArduinoHandle;
    using Clock = std::chrono::steady_clock;
    for (int Try = 0; Try < 3; ++Try) {
        if (!Ide || !ForeignWindowExists(Ide) || pgEdit->ActivePage() != tsArduino) return;
        const auto Deadline = Clock::now() + std::chrono::milliseconds(3000);
        auto HeldSince = Clock::now();
        bool Held = false;
        while (Clock::now() < Deadline) {
            if (!ForeignFocusWithin(Ide)) {
                ActivateWindow(Ide);
                HeldSince = Clock::now();
            } else if (Clock::now() - HeldSince >= std::chrono::milliseconds(100)) {
                Held = true;
                break;
            }
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Held || SendKeyString(u"^r", true, Ide)) return;
    }
}
