#include "platform/gui/Forms.h"

#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Lists.h"
#include "platform/base/Math.h"
#include "platform/base/Idle.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Barrier.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/qt/MenusQt.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/Questions.h"
#include "platform/gui/qt/QuestionsQt.h"
#include "platform/gui/TitleBar.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {

// The application window's own timers: the pause before a hint shows, the time it stays, and the
// quiet after a burst of the toolkit's settings changes.
constexpr UINT_PTR HintTimerId = 0x4801;
constexpr UINT_PTR HintHideTimerId = 0x4802;
constexpr UINT_PTR SettingsBurstTimerId = 0x4803;

std::vector<TCustomForm::TShortCutHook>& ShortCutHooks() {
    static std::vector<TCustomForm::TShortCutHook> Hooks;
    return Hooks;
}

std::function<void(TCustomForm*)>& FormMenuHook() {
    static std::function<void(TCustomForm*)> Hook;
    return Hook;
}

} // namespace

void SetFormMenuHook(std::function<void(TCustomForm* Form)> Hook) {
    FormMenuHook() = std::move(Hook);
}

void SetFormMenuBar(TCustomForm* Form, QWidget* MenuBar) {
    TWindowPrivate* W = Form->WindowPrivate();
    if (!W || !W->Widget) return;
    if (W->MenuBar && W->MenuBar != MenuBar) W->MenuBar->hide();
    W->MenuBar = MenuBar;
    if (MenuBar) {
        MenuBar->setParent(W->Widget);
        MenuBar->show();
    }
    W->MenuBarChanged();
}

// Brings a top-level window up and asks for activation (the offscreen platform has no stacking
// of its own and says so for every raise).
static void RaiseWindow(QWidget* W) {
    if (QGuiApplication::platformName() != u"offscreen") W->raise();
    W->activateWindow();
}

// ---- Parent forms ---------------------------------------------------------------------------------

TCustomForm* GetParentForm(TControl* Control, bool TopForm) {
    if (!Control) return nullptr;
    TControl* C = Control;
    if (TopForm) {
        while (C->Parent())
            C = C->Parent();
        return dynamic_cast<TCustomForm*>(C);
    }
    for (; C; C = C->Parent())
        if (auto* F = dynamic_cast<TCustomForm*>(C)) return F;
    return nullptr;
}

TCustomForm* ValidParentForm(TControl* Control, bool TopForm) {
    TCustomForm* F = GetParentForm(Control, TopForm);
    if (!F) throw EInvalidOperation(u"Control '" + Control->Name() + u"' has no parent window");
    return F;
}

// ---- TCustomForm ------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    SetVisible(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    // A form has no parent to follow: it reads the program's reading order.
    if (Application && ParentBiDiMode()) Perform(CM_PARENTBIDIMODECHANGED);
    if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    if (Screen) Screen->RemoveForm(this);
    // The application's list lets go of its forms without telling it.
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TCustomForm::BeforeDestruction() {
    if (Visible()) GuiBarrier(this, [this] { Hide(); });
    if (FFormState.Contains(fsCreating) == false) DoDestroy();
    TWinControl::BeforeDestruction();
}

void TCustomForm::BuildForm(const std::function<void()>& Build) {
    FFormState.Include(fsCreating);
    SetComponentState(ComponentState() + TComponentState{csLoading});
    {
        TScopeExit Created([this] { FFormState.Exclude(fsCreating); });
        const bool Scale = FScaled && FPixelsPerInch != ScreenPixelsPerInch;
        // The form's own font was made before building, in the screen's pixels: it joins the
        // design's pixels like everything Build sets, so that it is scaled once.
        if (Scale) Font()->SetHeight(MulDiv(Font()->Height(), FPixelsPerInch, ScreenPixelsPerInch));
        {
            ++FBuilding;
            const int OuterDesign = SetFontDesignPixelsPerInch(Scale ? FPixelsPerInch : 0);
            TScopeExit Built([this, OuterDesign] {
                --FBuilding;
                SetFontDesignPixelsPerInch(OuterDesign);
            });
            Build();
        }
        // Before Loaded: anchors, placement and the components' own Loaded see screen pixels.
        if (Scale) ScaleBy(ScreenPixelsPerInch, FPixelsPerInch);
        FPixelsPerInch = ScreenPixelsPerInch;
        std::vector<TComponent*> Loading{this};
        for (int I = 0; I < ComponentCount(); ++I)
            if (Components(I)->ComponentState().Contains(csLoading)) Loading.push_back(Components(I));
        for (TComponent* C : Loading)
            C->Loaded();
    }
    DoCreate();
}

void TCustomForm::SetPixelsPerInch(int Value) {
    if (Value > 0) FPixelsPerInch = Value;
}

void TCustomForm::ChangeScale(int M, int D) {
    const int W = ClientWidth(), H = ClientHeight();
    TWinControl::ChangeScale(M, D);
    SetClientWidth(MulDiv(W, M, D));
    SetClientHeight(MulDiv(H, M, D));
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opInsert && FBuilding > 0 && AComponent->Owner() == this)
        AComponent->SetComponentState(AComponent->ComponentState() + TComponentState{csLoading});
    if (Operation == opRemove) {
        if (AComponent == FActiveControl) FActiveControl = nullptr;
        if (AComponent == FFocusedControl) FFocusedControl = nullptr;
        // A freed main menu takes its bar with it.
        if (AComponent == reinterpret_cast<TComponent*>(FMenu)) SetMenu(nullptr);
    }
    TWinControl::Notification(AComponent, Operation);
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    if (FActiveControl && !FActiveControl->CanFocus() && Visible()) FActiveControl = nullptr;
}

void TCustomForm::DoCreate() {
    if (OnCreate) GuiBarrier(this, [this] { OnCreate(this); });
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) GuiBarrier(this, [this] { OnDestroy(this); });
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

// -- Window --

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(const TBorderIcons& Value) {
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (FWindowState == Value) return;
    if (FWindowState == wsNormal && WindowPrivate()) {
        WindowPrivate()->NormalBounds = BoundsRect();
        WindowPrivate()->HasNormalBounds = true;
    }
    FWindowState = Value;
    if (!Showing()) return;
    if (TQtWindow* W = WindowOf(this)) {
        if (Value == wsMinimized)
            W->showMinimized();
        else if (Value == wsMaximized)
            W->showMaximized();
        else
            W->showNormal();
    }
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    FMenu = Value;
    if (FormMenuHook()) FormMenuHook()(this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    if (FBorderStyle != Forms::bsNone) Params.Style |= WS_CAPTION;
    if (FBorderStyle == Forms::bsSizeable || FBorderStyle == Forms::bsSizeToolWin)
        Params.Style |= WS_THICKFRAME;
    if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
    if (FBorderStyle == Forms::bsToolWindow || FBorderStyle == Forms::bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    Params.WndParent = 0;
}

TRect TCustomForm::NonClientMargins() const {
    // The window manager draws the frame and caption outside the widget; only a menu bar and
    // the border width take room inside.
    const int B = BorderWidth();
    int MenuHeight = 0;
    if (TWindowPrivate* W = WindowPrivate(); W && W->MenuBar) MenuHeight = W->MenuBar->sizeHint().height();
    return {B, B + MenuHeight, B, B};
}

int CaptionFitClientWidth(const String& Caption) {
    // Window managers' themes draw titles in the desktop's general font, in bold, or in a
    // smaller one (never in a form's own font, nor in the toolkit's title font, which is the one
    // it draws its own frames with, far larger); each button and the icon take about a square of
    // the caption's height, their gaps and the label's margins about two more.
    QFont Title = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Title.setBold(true);
    const int Squares = 6;
    return QFontMetrics(Title).horizontalAdvance(ToQt(Caption)) + Squares * GetSystemMetrics(SM_CYCAPTION);
}

int TCustomForm::CaptionFitWidth() const {
    return CaptionFitClientWidth(Caption());
}

void TCustomForm::CreateWindowHandle(const TCreateParams& Params) {
    TWinControl::CreateWindowHandle(Params);
    ApplyWindowFlags();
    if (FormMenuHook()) FormMenuHook()(this);
}

namespace {

// Only these frames let the user drag the window's size; every other style keeps the size the
// program gives it (a frameless window too, which a window manager could still resize).
bool Sizeable(Forms::TFormBorderStyle Style) {
    return Style == Forms::bsSizeable || Style == Forms::bsSizeToolWin;
}

} // namespace

void TCustomForm::ApplyWindowFlags() {
    TQtWindow* W = WindowOf(this);
    if (!W) return;
    const bool WasVisible = W->isVisible();
    if (Parent()) {
        // A form inside another window (a frame in a tab, say) is a child like any control:
        // window flags would make it a window of its own on the desktop.
        if (W->windowFlags() & Qt::Window) W->setWindowFlags(Qt::Widget);
        if (WasVisible && !W->isVisible()) W->show();
        return;
    }
    Qt::WindowFlags Flags;
    using enum Forms::TFormBorderStyle;
    switch (FBorderStyle) {
    case bsNone:
        Flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        Flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        Flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    default:
        Flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // The minimise and maximise buttons live beside the system menu: without it the
        // caption has no buttons at all.
        if (FBorderIcons.Contains(biSystemMenu) && FBorderIcons.Contains(biMinimize))
            Flags |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biSystemMenu) && FBorderIcons.Contains(biMaximize))
            Flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (FBorderIcons.Contains(biSystemMenu) && FBorderStyle != bsNone)
        Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FFormStyle == fsStayOnTop) Flags |= Qt::WindowStaysOnTopHint;
    if (W->windowFlags() != Flags) W->setWindowFlags(Flags);
    if (!Sizeable(FBorderStyle))
        W->setFixedSize(Width(), Height());
    else
        UpdateTrackingSize();
    if (WasVisible && !W->isVisible()) W->show();
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TQtWindow* W = !Sizeable(FBorderStyle) && !Parent() ? WindowOf(this) : nullptr;
    // Without this the window would clamp the new size back to the one it was fixed at.
    if (W) W->setFixedSize(std::max(0, AWidth), std::max(0, AHeight));
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (W && W->size() != QSize(Width(), Height())) W->setFixedSize(Width(), Height());
}

bool TCustomForm::QueryTrackingSize(TMinMaxInfo& Info) {
    using enum Forms::TFormBorderStyle;
    if (!HandleAllocated() || (FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin)) return false;
    const TRect Work = Screen->WorkAreaRect();
    Info = TMinMaxInfo{};
    Info.ptMaxSize = {Work.Width(), Work.Height()};
    Info.ptMaxPosition = {0, 0};
    Info.ptMinTrackSize = {0, 0};
    Info.ptMaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    return true;
}

void TCustomForm::UpdateTrackingSize() {
    TQtWindow* W = WindowOf(this);
    TMinMaxInfo Info;
    if (!W || !QueryTrackingSize(Info)) return;
    auto Limit = [](int V, int Floor, int Ceiling) { return std::clamp(V, Floor, Ceiling); };
    W->setMinimumSize(Limit(Info.ptMinTrackSize.X, 0, QWIDGETSIZE_MAX),
                      Limit(Info.ptMinTrackSize.Y, 0, QWIDGETSIZE_MAX));
    W->setMaximumSize(Limit(Info.ptMaxTrackSize.X, 0, QWIDGETSIZE_MAX),
                      Limit(Info.ptMaxTrackSize.Y, 0, QWIDGETSIZE_MAX));
}

void TCustomForm::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
    TMinMaxInfo Info;
    if (!QueryTrackingSize(Info)) return;
    auto Tighten = [](int& Min, int& Max, int TrackMin, int TrackMax) {
        if (TrackMin > 0) Min = std::max(Min, TrackMin);
        if (TrackMax > 0 && TrackMax < QWIDGETSIZE_MAX) Max = Max > 0 ? std::min(Max, TrackMax) : TrackMax;
    };
    Tighten(MinWidth, MaxWidth, Info.ptMinTrackSize.X, Info.ptMaxTrackSize.X);
    Tighten(MinHeight, MaxHeight, Info.ptMinTrackSize.Y, Info.ptMaxTrackSize.Y);
}

namespace {

// Where the next window of default position goes: each a caption's step down and to the right
// of the one before, as the system cascades them.
TPoint NextDefaultPlace;
bool HaveDefaultPlace = false;
constexpr int CascadeStep = 24;

// The placement counts the frame the window manager draws by an estimate; the frame's real size
// is known once the window manager has taken the window, at its first exposure. A window that the
// system placed in the work area, and whose real frame then reaches past it (a window manager
// whose caption grows with the screen's DPI more than the estimate's), is made smaller and moved
// so that the whole window, frame included, lies in the work area.
class TFrameFit : public QObject {
public:
    TFrameFit(QWidget* Window, const TRect& WorkArea)
        : QObject(Window), FWindow(Window), FWork(ToQt(WorkArea)) {
        Window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Expose && FWindow->windowHandle()->isExposed()) {
            Fit();
            deleteLater();
        }
        return false;
    }

private:
    void Fit() {
        if (FWindow->windowState() != Qt::WindowNoState) return;
        const QMargins M = FWindow->windowHandle()->frameMargins();
        const QRect Frame(FWindow->pos(), FWindow->size().grownBy(M));
        if (M.isNull() || FWork.contains(Frame)) return;
        const int Width = std::max(1, std::min(FWindow->width(), FWork.width() - M.left() - M.right()));
        const int Height = std::max(1, std::min(FWindow->height(), FWork.height() - M.top() - M.bottom()));
        const int FrameWidth = Width + M.left() + M.right(), FrameHeight = Height + M.top() + M.bottom();
        FWindow->resize(Width, Height);
        FWindow->move(std::max(FWork.left(), std::min(Frame.left(), FWork.right() + 1 - FrameWidth)),
                      std::max(FWork.top(), std::min(Frame.top(), FWork.bottom() + 1 - FrameHeight)));
    }

    QWidget* FWindow;
    QRect FWork;
};

} // namespace

void TCustomForm::ApplyPosition() {
    // Left and Top are the frame's corner: the window manager draws the frame around the widget.
    int L = Left(), T = Top();
    const TRect Work = Screen->WorkAreaRect();
    auto CenterOn = [&](const TRect& R) {
        L = R.Left + (R.Width() - Width()) / 2;
        T = R.Top + (R.Height() - Height()) / 2;
    };
    // A sizeable window placed by the system fits the work area, the frame the window manager
    // draws around it included: one designed larger than the screen, or grown past it with the
    // screen's DPI, is made smaller.
    const bool KeptInWorkArea =
        (FBorderStyle == Forms::bsSizeable || FBorderStyle == Forms::bsSizeToolWin) && !Parent();
    const int FrameWidth = 2 * GetSystemMetrics(SM_CXFRAME);
    const int FrameHeight = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    const auto FitWorkArea = [&] {
        if (!KeptInWorkArea) return;
        const int W = std::min(Width(), Work.Width() - FrameWidth),
                  H = std::min(Height(), Work.Height() - FrameHeight);
        if (W != Width() || H != Height()) SetBounds(Left(), Top(), std::max(W, 1), std::max(H, 1));
    };
    TCustomForm* Main = Application ? Application->MainForm() : nullptr;
    if (FPosition != poDesigned) FitWorkArea();
    switch (FPosition) {
    case poDefault:
    case poDefaultPosOnly: {
        // The place is taken once; a window shown again stays where it was.
        TWindowPrivate* W = WindowPrivate();
        if (!W || W->DefaultPlaced) return;
        W->DefaultPlaced = true;
        TPoint P = HaveDefaultPlace ? NextDefaultPlace : TPoint{Work.Left, Work.Top};
        const int FrameRight = KeptInWorkArea ? FrameWidth : 0,
                  FrameBottom = KeptInWorkArea ? FrameHeight : 0;
        if (P.X + Width() + FrameRight > Work.Right || P.Y + Height() + FrameBottom > Work.Bottom)
            P = {Work.Left, Work.Top};
        NextDefaultPlace = {P.X + CascadeStep, P.Y + CascadeStep};
        HaveDefaultPlace = true;
        SetBounds(P.X, P.Y, Width(), Height());
        return;
    }
    case poScreenCenter:
    case poDesktopCenter:
        CenterOn(Screen->WorkAreaRect());
        break;
    case poMainFormCenter:
        if (Main && Main != this && Main->Visible())
            CenterOn(Main->BoundsRect());
        else
            CenterOn(Screen->WorkAreaRect());
        break;
    case poOwnerFormCenter:
        if (auto* O = dynamic_cast<TCustomForm*>(Owner()); O && O->Visible())
            CenterOn(O->BoundsRect());
        else if (Main && Main != this && Main->Visible())
            CenterOn(Main->BoundsRect());
        else
            CenterOn(Screen->WorkAreaRect());
        break;
    default:
        return;
    }
    if (KeptInWorkArea) {
        L = std::min(L, Work.Right - FrameWidth - Width());
        T = std::min(T, Work.Bottom - FrameHeight - Height());
    }
    SetBounds(std::max(L, Work.Left), std::max(T, Work.Top), Width(), Height());
}

// -- Showing --

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

void TCustomForm::SetVisibleInternal(bool Value) {
    SetVisible(Value);
}

void TCustomForm::CMShowingChanged(TMessage&) {
    TQtWindow* W = WindowOf(this);
    if (Showing()) {
        {
            FFormState.Include(fsShowing);
            TScopeExit Shown([this] { FFormState.Exclude(fsShowing); });
            DoShow();
        }
        ApplyPosition();
        if (W) {
            UpdateTrackingSize();
            // A position that includes the frame: the caption stays on the screen.
            W->move(Left(), Top());
            W->resize(Width(), Height());
            if (FFormState.Contains(fsModal)) W->setWindowModality(Qt::ApplicationModal);
            if (FWindowState == wsMaximized)
                W->showMaximized();
            else if (FWindowState == wsMinimized)
                W->showMinimized();
            else
                W->show();
            // At the window's first showing: later ones keep where the user put it.
            if (FWindowState == wsNormal && FPosition != poDesigned && !Parent() &&
                (FBorderStyle == Forms::bsSizeable || FBorderStyle == Forms::bsSizeToolWin) &&
                W->windowHandle() && !W->property("FrameFitAsked").toBool()) {
                W->setProperty("FrameFitAsked", true);
                new TFrameFit(W, Screen->WorkAreaRect());
            }
            RaiseWindow(W);
            W->ReadyShownPictureAhead();
        }
        FFormState.Include(fsVisible);
        // The window is active as soon as it is shown, as the system does it.
        SetActiveWindowHandle(Handle());
    } else {
        FFormState.Exclude(fsVisible);
        if (W) {
            W->hide();
            W->setWindowModality(Qt::NonModal);
        }
        if (GetActiveWindow() == WindowHandle()) {
            // The next visible form becomes active.
            TCustomForm* Next = nullptr;
            for (int I = 0; I < Screen->FormCount(); ++I) {
                TCustomForm* F = Screen->Forms(I);
                if (F != this && F->Showing()) {
                    Next = F;
                    break;
                }
            }
            SetActiveWindowHandle(Next ? Next->Handle() : 0);
        }
        DoHide();
    }
}

void EndModesForModalRun() {
    if (GetCurrentThreadId() != MainThreadID()) return;
    EndPressHolds();
    EndArmedPresses();
    if (const HWND Holder = GetCapture()) {
        // A control without a window of its own holds the mouse through its parent's window.
        TControl* C = GetCaptureControl();
        if (C && !dynamic_cast<TWinControl*>(C))
            C->Perform(WM_CANCELMODE, 0, 0);
        else
            SendMessage(Holder, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    if (Application) Application->CancelHint();
}

int TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation(u"Cannot make a visible window modal");
    EndModesForModalRun();
    FModalResult = mrNone;
    Application->ModalStarted();
    TScopeExit EndModal([] { Application->ModalFinished(); });
    // The one place where a form's modal run meets the question service.
    const TModalResult Result = AskShowModal(this, Caption(), [this] { return RunModalLoop(); });
    FModalResult = Result;
    return Result;
}

int TCustomForm::RunModalLoop() {
    TFocusChangeSuspension OwnFocusChanges;
    FFormState.Include(fsModal);
    FModalResult = mrNone;
    TCustomForm* Previous = Screen->ActiveForm();
    TModalResult Result = mrNone;
    {
        TScopeExit NotModal([this] { FFormState.Exclude(fsModal); });
        TScopeExit Hidden([this] { Hide(); }); // before NotModal
        Show();
        do {
            Application->HandleMessage();
            if (Application->Terminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
        } while (FModalResult == mrNone);
        Result = FModalResult;
    }
    if (Previous && Previous != this && Previous->Showing()) SetActiveWindowHandle(Previous->Handle());
    return Result;
}

void TCustomForm::CloseModal() {
    TCloseAction Action = caNone;
    if (CloseQuery()) {
        Action = caHide;
        DoClose(Action);
    }
    if (Action == caNone)
        FModalResult = mrNone;
    else if (Action == caFree)
        Release();
}

bool TCustomForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (Action == caHide)
        Hide();
    else if (Action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

// ---- TFloatingDockForm ---------------------------------------------------------------------------

TFloatingDockForm::TFloatingDockForm(TComponent* AOwner) : TCustomForm(AOwner) {
    SetBorderStyle(Forms::bsSizeToolWin);
}

void TFloatingDockForm::CMControlChange(TCMControlChange& Message) {
    TCustomForm::CMControlChange(Message);
    // Its control left it (docked elsewhere, or freed): the window goes too.
    if (!Message.Inserting() && ControlCount() == 0) Release();
}

void TFloatingDockForm::AlignControls(TControl* AControl, TRect& Rect) {
    TCustomForm::AlignControls(AControl, Rect);
    // The control that floats here fills the window, whatever its own alignment.
    for (int I = 0; I < ControlCount(); ++I)
        if (TControl* C = Controls(I); C->Align() == alNone)
            C->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

void TCustomForm::Release() {
    if (QCoreApplication::instance())
        PostMessage(Handle(), CM_RELEASE);
    else
        delete this;
}

void TCustomForm::CMRelease(TMessage&) {
    delete this;
}

void TCustomForm::WMClose(TWMClose&) {
    Close();
}

void TCustomForm::BringToFront() {
    if (TQtWindow* W = WindowOf(this); W && W->isVisible()) RaiseWindow(W);
}

// -- Activation and focus --

void TCustomForm::WMActivate(TMessage& Message) {
    if (LOWORD(Message.WParam) != WA_INACTIVE) {
        FActive = true;
        FFormState.Include(fsActivated);
        if (!FActiveControl) {
            if (TWinControl* First = FindNextControl(nullptr, true, true, false)) FActiveControl = First;
        }
        SetWindowFocus();
        Screen->SetActiveForm(this);
        Activate();
    } else {
        FActive = false;
        Deactivate();
    }
}

void TCustomForm::SetWindowFocus() {
    if (!HandleAllocated()) return;
    HWND Target = WindowHandle();
    if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->Showing())
        Target = FActiveControl->Handle();
    ::SetFocus(Target);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    // Asked while a focus change runs (from an exit, say), it is a request that the change
    // records: the change's end carries it out, or it refuses the change.
    const bool Recorded =
        FActive && !ComponentState().Contains(csLoading) && HandleAllocated() && FocusChangeRunning();
    if (FActiveControl == Control && !Recorded) return;
    if (Control && (Control == this || GetParentForm(Control) != this ||
                    (!ComponentState().Contains(csLoading) && !Control->CanFocus())))
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    if (Recorded) {
        RecordFocusRequest(Control && Control->Showing() ? Control->Handle() : WindowHandle());
        return;
    }
    FActiveControl = Control;
    if (!ComponentState().Contains(csLoading) && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
    const bool WasActive = FActive;
    SetActiveControl(Control);
    if (!WasActive) SetFocus();
}

void TCustomForm::SetFocus() {
    if (!FActive) {
        if (!Visible() || !Enabled()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
        if (HandleAllocated() && Showing()) {
            SetActiveWindowHandle(WindowHandle());
            if (TQtWindow* W = WindowOf(this)) W->activateWindow();
        }
        return;
    }
    SetWindowFocus();
}

bool TCustomForm::CanFocus() const {
    return Visible() && Enabled();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    Screen->FFocusedForm = this;
    TWinControl* Old = FFocusedControl;
    if (Old == Control) {
        if (Control != this) FActiveControl = Control;
        Screen->SetActiveControl(Control);
        return true;
    }
    const HWND Target = Control->WindowHandle();
    // Whether what a handler asked for during the running change is another window than Target.
    auto AskedElsewhere = [Target](HWND& Asked) { return RecordedFocusRequest(Asked) && Asked != Target; };
    // Exits from the old focus up to the first parent that holds the new one. An exit refuses the
    // change by raising or by asking for the focus back for what is left: the focused and the
    // active control then stay the old one, and the new one is not entered.
    TWinControl* C = Old;
    for (; C && C != this && !C->ContainsControl(Control); C = C->Parent()) {
        try {
            C->Perform(CM_EXIT);
        } catch (...) {
            if (!RefuseFocusChange(std::current_exception())) throw;
            return false;
        }
        HWND Asked;
        if (RecordedFocusRequest(Asked)) {
            TWinControl* Back = FindControl(Asked);
            if (Back && Back->ContainsControl(Old) && RefuseFocusChange(nullptr)) return false;
        }
        // A modal run in the exit put the focus where it left it: the change ends there.
        if (FFocusedControl != Old || GetFocus() != Target) return false;
    }
    // An exit that sent the focus elsewhere: that move follows the change, and what it leaves
    // starts where the exits stopped.
    if (HWND Asked; AskedElsewhere(Asked)) {
        FFocusedControl = C;
        return false;
    }
    FFocusedControl = Control;
    if (Control != this) FActiveControl = Control;
    Screen->SetActiveControl(Control);
    // Enters from the outermost new parent down to the control.
    std::vector<TWinControl*> Chain;
    for (TWinControl* E = Control; E && E != this && !(Old && E->ContainsControl(Old)); E = E->Parent())
        Chain.push_back(E);
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        (*It)->Perform(CM_ENTER);
        if (FFocusedControl != Control) return false;
        if (HWND Asked; AskedElsewhere(Asked)) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
    // A control that goes is no longer the screen's active control either.
    if (Removing && Screen && Control->ContainsControl(Screen->FActiveControl))
        Screen->SetActiveControl(nullptr);
    if (Control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        if (FActive && !Removing && HandleAllocated()) ::SetFocus(WindowHandle());
    }
}

// -- Keys --

void TCustomForm::AddShortCutHook(TShortCutHook Hook) {
    ShortCutHooks().push_back(std::move(Hook));
}

bool TCustomForm::IsShortCut(TWMKey& Message) {
    bool Handled = false;
    if (OnShortCut) OnShortCut(Message, Handled);
    // A hook added while the hooks run is asked too; the one running is a copy of its own.
    const std::vector<TShortCutHook>& Hooks = ShortCutHooks();
    for (size_t I = 0; !Handled && I < Hooks.size(); ++I) {
        const TShortCutHook Hook = Hooks[I];
        Handled = Hook(this, Message);
    }
    return Handled;
}

void TCustomForm::CMDialogKey(TCMDialogKey& Message) {
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.CharCode()) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(
                    FActiveControl, Message.CharCode() == VK_RIGHT || Message.CharCode() == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    TWinControl::CMDialogKey(Message);
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE:
        return Crack(Message, this, &TCustomForm::WMClose);
    case WM_ACTIVATE:
        return WMActivate(Message);
    case CM_RELEASE:
        return CMRelease(Message);
    case WM_SYSCOMMAND:
        // The menu key (Alt with a letter no control took, from the focused control's
        // DefaultHandler): the main menu's top-level item whose caption underlines the letter,
        // enabled and on show, opens its menu (a command item is clicked); answers 1 when one did.
        if ((Message.WParam & 0xFFF0) == SC_KEYMENU) {
            Message.Result = 0;
            TMainMenu* M = Menu();
            TWindowPrivate* W = WindowPrivate();
            if (!M || !W || !W->MenuBar) return;
            TMenuItem* Items = M->Items();
            for (int I = 0; I < Items->Count(); ++I) {
                TMenuItem* Item = Items->Items(I);
                if (!Item->Visible() || !Item->Enabled() || !IsAccel(Word(Message.LParam), Item->Caption()))
                    continue;
                Message.Result = OpenMenuBarItem(W->MenuBar, Item) ? 1 : 0;
                return;
            }
            return;
        }
        return TWinControl::Dispatch(Message);
    case WM_NEXTDLGCTL:
        // With lParam's low word set, wParam names the window to focus; otherwise the next (0) or
        // the previous control in the tab order. An ordinary focus change: an exit may refuse it.
        Message.Result = 0;
        if (LOWORD(static_cast<std::uintptr_t>(Message.LParam)) != 0) {
            TWinControl* C = FindControl(static_cast<HWND>(Message.WParam));
            if (C && C != this && GetParentForm(C) == this && C->CanFocus()) C->SetFocus();
        } else {
            SelectNext(FActiveControl, Message.WParam == 0, true);
        }
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomForm::Published(TPublisher<TCustomForm>& P) {
    // A form starts hidden and with a font of its own.
    P.Property(u"Visible", &TCustomForm::Visible, &TCustomForm::SetVisible).Default(false);
    P.Property(u"ParentFont", &TCustomForm::ParentFont, &TCustomForm::SetParentFont).Default(false);
    P.Property(u"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
        .Default(Forms::bsSizeable);
    P.Property(u"BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    P.Property(u"FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
    P.Property(u"Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
    P.Property(u"WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
    P.Property(u"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
    P.Property(u"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    P.Property(u"ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).Stored(false);
    P.Property(u"ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).Stored(false);
    P.Property(u"OnCreate", &TCustomForm::OnCreate);
    P.Property(u"OnDestroy", &TCustomForm::OnDestroy);
    P.Property(u"OnShow", &TCustomForm::OnShow);
    P.Property(u"OnHide", &TCustomForm::OnHide);
    P.Property(u"OnActivate", &TCustomForm::OnActivate);
    P.Property(u"OnDeactivate", &TCustomForm::OnDeactivate);
    P.Property(u"OnClose", &TCustomForm::OnClose);
    P.Property(u"OnCloseQuery", &TCustomForm::OnCloseQuery);
    P.Property(u"OnShortCut", &TCustomForm::OnShortCut);
}

// ---- THintWindow ------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    SetVisible(false);
    SetColor(clInfoBk);
    SetParentFont(false);
    if (Screen) Font()->Assign(Screen->HintFont());
}

THintWindow::~THintWindow() {
    if (Application && Application->FHintWindow == this) Application->FHintWindow = nullptr;
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WndParent = 0;
}

void THintWindow::CreateWindowHandle(const TCreateParams& Params) {
    TCustomControl::CreateWindowHandle(Params);
    if (TQtWindow* W = WindowOf(this)) {
        W->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        W->setAttribute(Qt::WA_ShowWithoutActivating);
    }
}

TRect THintWindow::CalcHintRect(int MaxWidth, const String& AHint, void*) {
    TRect R = Rect(0, 0, MaxWidth, 0);
    DrawText(Canvas(), AHint, R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    R.Right += 6;
    R.Bottom += 4;
    return R;
}

void THintWindow::ActivateHint(TRect Rect, const String& AHint) {
    SetCaption(AHint);
    const TRect Work = Screen->WorkAreaRect();
    if (Rect.Right > Work.Right) OffsetRect(Rect, Work.Right - Rect.Right, 0);
    if (Rect.Left < Work.Left) OffsetRect(Rect, Work.Left - Rect.Left, 0);
    if (Rect.Bottom > Work.Bottom) OffsetRect(Rect, 0, Work.Bottom - Rect.Bottom);
    SetBoundsRect(Rect);
    SetVisible(true);
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    SetVisible(false);
}

bool THintWindow::CancelsHint(UINT Msg) {
    switch (Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCMOUSEMOVE:
        return true;
    default:
        return false;
    }
}

bool THintWindow::IsHintMsg(TMsg& Msg) {
    return CancelsHint(Msg.message);
}

TRect THintWindow::PaintBackground() {
    TCanvas* C = Canvas();
    const TRect R = ClientRect();
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    return R;
}

void THintWindow::Paint() {
    TCanvas* C = Canvas();
    TRect R = PaintBackground();
    InflateRect(R, -2, -2);
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(clInfoText);
    DrawText(C, Caption(), R, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---- TApplication -----------------------------------------------------------------------------

// Turns the toolkit's theme, font and palette changes into the settings-changed message of the
// application's window: one message for a burst, since such a change reaches every window, each in
// an event of its own. The message goes once the burst's events have all been delivered.
class TSettingsWatch : public QObject {
public:
    explicit TSettingsWatch(TApplication* App) : QObject(QCoreApplication::instance()), FApp(App) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::ApplicationPaletteChange:
            FPaletteChanged = true;
            [[fallthrough]];
        case QEvent::ThemeChange:
        case QEvent::ApplicationFontChange:
            // Set again by each event of the burst: it goes off after the last one.
            SetTimer(FApp->Handle(), SettingsBurstTimerId, 100);
            break;
        default:
            break;
        }
        return false;
    }

public:
    // Whether the burst changed the palette (the system colours); asking forgets it.
    bool TakePaletteChange() { return std::exchange(FPaletteChanged, false); }

private:
    TApplication* FApp;
    bool FPaletteChanged = false;
};

// The thread that asks the desktop for what the first windows need (see Initialize); joined by
// DoneApplication, or at the main thread's end where a program ends without it: it works in the
// toolkit's plug-ins and session bus, which the end of the program destroys.
static TThread* DesktopWarmUp = nullptr;

// Freeing the thread waits until its work has returned.
static void JoinDesktopWarmUp() {
    delete std::exchange(DesktopWarmUp, nullptr);
}

// Whether a session bus may be found where the environment names none: the user's bus at its
// usual place, or, on an X display, the bus launcher, which the bus library starts to find or
// start the display's bus; it looks for the launcher in its own folder first, then on the search
// path (the system's default one where there is none).
static bool SessionBusCanBeFound() {
    struct stat Info {};
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
        Runtime && *Runtime && stat((std::string(Runtime) + "/bus").c_str(), &Info) == 0 &&
        S_ISSOCK(Info.st_mode))
        return true;
    if (const char* Display = std::getenv("DISPLAY"); !Display || !*Display) return false;
    const char* Path = std::getenv("PATH");
    const std::string Folders = std::string("/usr/bin:") + (Path ? Path : "/bin:/usr/bin");
    for (std::size_t Start = 0; Start <= Folders.size();) {
        std::size_t End = Folders.find(':', Start);
        if (End == std::string::npos) End = Folders.size();
        const std::string Folder = End > Start ? Folders.substr(Start, End - Start) : ".";
        if (access((Folder + "/dbus-launch").c_str(), X_OK) == 0) return true;
        Start = End + 1;
    }
    return false;
}

struct TApplicationPrivate {
    QPointer<TSettingsWatch> SettingsWatch;
    std::unique_ptr<QApplication> OwnApp;
    int Argc = 1;
    char* Argv[2] = {nullptr, nullptr};
    std::string Arg0;
    TPoint HintCursor;
    // The area (hint control's client coordinates) that the last hint decision covers; an empty
    // one asks again as soon as the pointer moves.
    bool HintDecided = false;
    TRect HintCursorRect;
};

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FTitle(ChangeFileExt(ExtractFileName(ProgramFile()), u"")),
      FPriv(std::make_unique<TApplicationPrivate>()) {}

TApplication::~TApplication() {
    SetLeftCopyHandler(nullptr);
    CancelHint();
    if (FHandle) DeallocateHWnd(FHandle);
    if (FPriv->SettingsWatch) delete FPriv->SettingsWatch.data();
}

void TApplication::SetBiDiMode(TBiDiMode Value) {
    if (FBiDiMode == Value) return;
    FBiDiMode = Value;
    if (!Screen) return;
    for (int I = 0; I < Screen->FormCount(); ++I)
        if (TCustomForm* Form = Screen->Forms(I); Form->ParentBiDiMode())
            Form->Perform(CM_PARENTBIDIMODECHANGED);
}

void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        FPriv->Arg0 = StringToUtf8(ExeName());
        FPriv->Argv[0] = FPriv->Arg0.data();
        // One pixel is one pixel: the layer scales the forms from the screen's DPI itself, so
        // the toolkit's own scaling stays off.
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        unsetenv("QT_SCALE_FACTOR");
        unsetenv("QT_SCREEN_SCALE_FACTORS");
        // A bus that the environment turns off ("disabled:") is refused at once. Where it names
        // none and none can be found, the first request for it would start a child process that
        // is sure to fail: a copy of this whole process, whose making holds up the other
        // threads' use of memory, and which the main window's menu bar waits for. The bus is
        // turned off instead, as the environment itself may say.
        const char* Bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        bool BusOff = Bus && std::strncmp(Bus, "disabled:", 9) == 0;
        if ((!Bus || !*Bus) && !SessionBusCanBeFound()) {
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
            BusOff = true;
        }
        // The first form measures its texts as soon as it is made, and reading the font
        // configuration takes longer than anything else it needs: it is read on a second thread
        // while the toolkit connects to the display (joined before the toolkit reads it).
        // The environment is not changed after this: the font configuration reads it there,
        // unguarded, and a variable added meanwhile may move the list it reads.
        const std::unique_ptr<TThread> FontConfiguration = StartThreadBeside(PrepareFontConfiguration);
        // A form's menu bar is always drawn in its window, never handed to a desktop's global
        // menu: the bars are made without asking the desktop for one (an answer from the session
        // bus that each first bar would otherwise wait for).
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        FPriv->OwnApp = std::make_unique<QApplication>(FPriv->Argc, FPriv->Argv);
        FontConfiguration->WaitFor();
        // What the first windows wait for of the desktop is asked for beside the making of the
        // forms: the session bus, which the accessibility bridge connects to when the first
        // window shows (where no bus runs, the attempt to start one takes a process), and the
        // image format plug-ins, through which the menu bar reads its icons. The bridge asks
        // for the bus also when it is turned off (the refusal is kept, but the toolkit starts
        // its bus thread for it and waits for that thread's answer). Where no bridge asks (the
        // offscreen platform), a bus turned off is not asked for: that would only start the
        // thread, which the program's end then stops while the process goes down.
        const QString Platform = QGuiApplication::platformName();
        const bool BridgeAsks = Platform == u"xcb" || Platform.startsWith(u"wayland");
        DesktopWarmUp = StartThreadBeside([AskBus = !BusOff || BridgeAsks] {
                            if (AskBus) QDBusConnection::sessionBus();
                            QImageReader::supportedImageFormats();
                        }).release();
        AtThreadExit(JoinDesktopWarmUp);
    }
    // The screen's logical DPI (on X the desktop's Xft.dpi), read once: fonts in points and
    // forms designed at another DPI take their pixels from it.
    if (const QScreen* S = QGuiApplication::primaryScreen()) {
        SetScreenPixelsPerInch(qRound(S->logicalDotsPerInchY()));
        if (Screen) Screen->FollowPixelsPerInch();
    }
    FollowToolkitStyleChoice();
    InstallMainThreadWaker();
    WatchSettings();
    // A copy of a file's old text that a save cut short left beside it is told when the save
    // that found it has ended (in the next round of the message loop), from whatever thread.
    SetLeftCopyHandler([](const String& File, const String& Copy) {
        const String Text = Format(u"A save of \"%s\" was cut short before it ended. The text the file had "
                                   u"before that save is kept in \"%s\".",
                                   {File, Copy});
        QMetaObject::invokeMethod(
            qApp,
            [Text] {
                if (Application)
                    GuiBarrier(Application, [&] {
                        Application->MessageBox(Text, Application->Title(), MB_OK | MB_ICONWARNING);
                    });
            },
            Qt::QueuedConnection);
    });
    // The title is not handed to Qt as its display name: Qt would append it to every window's
    // title, and a form's title is its Caption alone.
}

void TApplication::CreateFormInstance(TCustomForm* Form) {
    if (!FMainForm) FMainForm = Form;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        if (AComponent == FMainForm) FMainForm = nullptr;
        if (AComponent == FHintWindow) FHintWindow = nullptr;
        if (AComponent == FHintControl) FHintControl = nullptr;
    }
    TComponent::Notification(AComponent, Operation);
}

void TApplication::Run() {
    if (FMainForm && FShowMainForm) FMainForm->Show();
    while (!FTerminated)
        GuiBarrier(this, [this] { HandleMessage(); });
}

namespace {

// One round of everything waiting: Qt's events, posted messages, calls from other threads.
bool ProcessMessage() {
    BeginMessageTurn();
    // What waits to be shown again is painted first: what the paint causes is found below, in
    // this round.
    FlushUpdateRequests(true);
    bool Any = false;
    if (QAbstractEventDispatcher* D = QAbstractEventDispatcher::instance()) {
        const TRoundEvents Round;
        Any = D->processEvents(QEventLoop::AllEvents);
    }
    // Due timers get their turn every round, whatever else keeps the toolkit busy.
    Any = DeliverDueTimers() || Any;
    Any = DeliverPostedMessages() || Any;
    RunMainThreadCalls();
    Any = DeliverDueTimers() || Any;
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // What this round caused to be shown again is painted by the next.
    return Any || UpdateRequestsWaiting();
}

} // namespace

void TApplication::ProcessMessages() {
    for (int Round = 0; Round < 1000 && ProcessMessage(); ++Round) {
    }
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle();
}

void TApplication::Idle() {
    bool Done = true;
    GuiBarrier(this, [&] {
        RunIdleHandlers();
        if (OnIdle) OnIdle(this, Done);
        // Actions enable and check themselves while nothing else is to be done.
        if (Done) IdleUpdateActions();
    });
    if (!Done || FTerminated || HasPostedMessages() || TimersDue() || UpdateRequestsWaiting()) return;
    if (QAbstractEventDispatcher* D = QAbstractEventDispatcher::instance())
        D->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int TApplication::MessageBox(const String& Text, const String& Caption, unsigned Flags) {
    return ApplicationMessageBox(Text, Caption, Flags);
}

void TApplication::Terminate() {
    FTerminated = true;
    // A question open now would keep its own loop running until answered.
    TThread::Queue(nullptr, EndRealQuestions);
    if (QAbstractEventDispatcher* D = QAbstractEventDispatcher::instance()) D->wakeUp();
}

void TApplication::SetTitle(const String& Value) {
    FTitle = Value;
}

String TApplication::ExeName() const {
    return ProgramFile();
}

HWND TApplication::Handle() {
    if (!FHandle) FHandle = AllocateHWnd([this](TMessage& M) { WndProc(M); });
    return FHandle;
}

void TApplication::WndProc(TMessage& Message) {
    if (Message.Msg == WM_TIMER && Message.WParam == SettingsBurstTimerId) {
        KillTimer(FHandle, SettingsBurstTimerId);
        PostMessage(FHandle, WM_WININICHANGE, 0, 0);
        if (FPriv->SettingsWatch && FPriv->SettingsWatch->TakePaletteChange()) {
            // Every top-level window hears of new system colours, and passes it on to its controls.
            std::vector<TCustomForm*> Forms;
            for (int I = 0; Screen && I < Screen->FormCount(); ++I)
                Forms.push_back(Screen->Forms(I));
            auto StillThere = [](TCustomForm* Form) {
                for (int I = 0; Screen && I < Screen->FormCount(); ++I)
                    if (Screen->Forms(I) == Form) return true;
                return false;
            };
            GuiBarrier(this, [&] {
                for (TCustomForm* Form : Forms)
                    if (StillThere(Form)) Form->Perform(WM_SYSCOLORCHANGE, 0, 0);
            });
        }
        return;
    }
    if (Message.Msg == WM_TIMER && (Message.WParam == HintTimerId || Message.WParam == HintHideTimerId)) {
        // The hint's timers go once each time they are started.
        KillTimer(FHandle, Message.WParam);
        GuiBarrier(this, [&] {
            if (Message.WParam == HintTimerId)
                HintTimerExpired();
            else if (FHintWindow)
                FHintWindow->ReleaseHandle();
        });
        return;
    }
    // Newest first; a hook removed by an earlier one is skipped, one added now waits for the
    // next message.
    const std::vector<TWindowHook> Hooks(FWindowHooks.rbegin(), FWindowHooks.rend());
    for (const TWindowHook& Hook : Hooks) {
        if (std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook) == FWindowHooks.end()) continue;
        if (Hook(Message)) return;
    }
    if (Message.Msg == WM_WININICHANGE) SettingsChanged();
    if (Message.Msg == WM_SYSCOMMAND) {
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE)
            Minimize();
        else if ((Message.WParam & 0xFFF0) == SC_RESTORE)
            Restore();
    }
}

void TApplication::HookMainWindow(const TWindowHook& Hook) {
    if (!Hook) return;
    FWindowHooks.push_back(Hook);
    WatchSettings();
}

void TApplication::WatchSettings() {
    if (!FPriv->SettingsWatch && QCoreApplication::instance())
        FPriv->SettingsWatch = new TSettingsWatch(this);
}

void TApplication::SettingsChanged() {
    if (!FUpdateMetricSettings || !Screen) return;
    Screen->GetMetricSettings();
    if (FHintWindow) FHintWindow->Font()->Assign(Screen->HintFont());
}

void TApplication::UnhookMainWindow(const TWindowHook& Hook) {
    if (auto It = std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook); It != FWindowHooks.end())
        FWindowHooks.erase(It);
}

bool TApplication::ExecuteAction(TBasicAction* Action) {
    bool Handled = false;
    if (OnActionExecute) OnActionExecute(Action, Handled);
    return Handled;
}

bool TApplication::UpdateAction(TBasicAction* Action) {
    bool Handled = false;
    if (OnActionUpdate) OnActionUpdate(Action, Handled);
    return Handled;
}

bool TApplication::IsShortCut(TWMKey& Message, TCustomForm* ExceptForm) {
    bool Handled = false;
    if (OnShortCut) OnShortCut(Message, Handled);
    if (!Handled && FMainForm && FMainForm != ExceptForm) Handled = FMainForm->IsShortCut(Message);
    return Handled;
}

bool TApplication::HelpCommand(Word Command, std::intptr_t Data) {
    bool CallHelp = true;
    return OnHelp ? OnHelp(Command, Data, CallHelp) : false;
}

void TApplication::ModalStarted() {
    if (OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
    if (OnModalEnd) OnModalEnd(this);
}

bool TApplication::PreDispatch(TMsg& Msg) {
    Msg.time = GetTickCount();
    GetCursorPos(Msg.pt);
    bool Handled = false;
    if (OnMessage) OnMessage(Msg, Handled);
    return Handled;
}

bool TApplication::IsKeyMsg(TWinControl* Target, TMsg& Msg) {
    if (PreDispatch(Msg)) return true;
    CancelHintFor(Msg);
    if (!Target || Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    return Target->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

void TApplication::HandleException(TObject* Sender) {
    HandleException(Sender, std::current_exception());
}

void TApplication::HandleException(TObject* Sender, std::exception_ptr Error) {
    if (!Error) return;
    try {
        try {
            std::rethrow_exception(Error);
        } catch (EAbort&) {
            return;
        } catch (Exception& E) {
            if (OnException)
                OnException(Sender, &E);
            else
                ShowException(&E);
        } catch (std::exception& E) {
            Exception Wrapped(Utf8ToString(E.what()));
            if (OnException)
                OnException(Sender, &Wrapped);
            else
                ShowException(&Wrapped);
        } catch (...) {
            Exception Wrapped(u"Unknown exception");
            if (OnException)
                OnException(Sender, &Wrapped);
            else
                ShowException(&Wrapped);
        }
    } catch (std::exception& E) {
        // The handler itself failed: there is nobody left to tell but the console.
        std::fprintf(stderr, "%s: %s\n", StringToUtf8(FTitle).c_str(), E.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown exception in the exception handler\n",
                     StringToUtf8(FTitle).c_str());
    }
}

void TApplication::ShowException(Exception* E) {
    ShowExceptionBox(E->Message(), FTitle);
}

// -- Hints --

void TApplication::SetHint(const String& Value) {
    if (FHint == Value) return;
    FHint = Value;
    if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    if (!Value) CancelHint();
}

void TApplication::StartHintTimer(int Value) {
    if (!QCoreApplication::instance()) return;
    SetTimer(Handle(), HintTimerId, UINT(std::max(Value, 0)));
}

void TApplication::StopHintTimer() {
    if (FHandle) KillTimer(FHandle, HintTimerId);
}

void TApplication::HintTimerExpired() {
    if (FHintControl) DoShowHint(FHintControl, FPriv->HintCursor);
}

namespace {

TControl* HintControlOf(TControl* Control) {
    TControl* C = Control;
    while (C && !C->ShowHint())
        C = C->Parent();
    return C;
}

} // namespace

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    if (Message.Msg != WM_MOUSEMOVE) return;
    const TPoint Screen = Control->ClientToScreen(TWMMouse(Message).Pos());
    FPriv->HintCursor = Screen;
    // The long hint of the control under the pointer (or of the first parent with one).
    TControl* WithHint = Control;
    while (WithHint && WithHint->Hint().empty())
        WithHint = WithHint->Parent();
    SetHint(WithHint ? GetLongHint(WithHint->Hint()) : String());
    // A control without a hint text may still show hints of its own (CM_HINTSHOW decides).
    TControl* HintCtl = FShowHint ? HintControlOf(Control) : nullptr;
    if (HintCtl == FHintControl) {
        // Inside the area of the last decision the decision stands; outside it, ask again.
        if (!HintCtl || !FPriv->HintDecided) return;
        if (PtInRect(FPriv->HintCursorRect, HintCtl->ScreenToClient(Screen))) return;
    }
    const bool WasActive = FHintActive;
    if (FHintWindow && FHintWindow->Visible()) FHintWindow->ReleaseHandle();
    FHintActive = false;
    FPriv->HintDecided = false;
    FHintControl = HintCtl;
    if (!HintCtl) {
        StopHintTimer();
        return;
    }
    int Pause = WasActive ? FHintShortPause : FHintPause;
    if (HintCtl->Perform(CM_HINTSHOWPAUSE, WasActive, reinterpret_cast<LPARAM>(&Pause)) != 0) {
        StopHintTimer(); // the control runs the pause itself
        return;
    }
    StartHintTimer(Pause);
}

void TApplication::DoShowHint(TControl* Control, const TPoint& CursorPos) {
    THintInfo Info;
    Info.HintControl = Control;
    Info.HintPos = {CursorPos.X, CursorPos.Y + 20};
    Info.HintMaxWidth = Screen->Width();
    Info.HintColor = FHintColor;
    Info.CursorRect = Control->ClientRect();
    Info.CursorPos = Control->ScreenToClient(CursorPos);
    Info.HideTimeout = FHintHidePause;
    Info.HintStr = GetShortHint(Control->Hint());
    bool CanShow = Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)) == 0;
    if (CanShow && OnShowHint) OnShowHint(Info.HintStr, CanShow, Info);
    const TClass WindowClass = Info.HintWindowClass ? Info.HintWindowClass : THintWindow::StaticClass();
    if (CanShow && FHintWindow && FHintWindow->ClassType() != WindowClass) {
        // A control that goes cancels the hint: this one is only being replaced.
        THintWindow* Old = FHintWindow;
        FHintWindow = nullptr;
        delete Old;
        FHintControl = Control;
    }
    FPriv->HintDecided = true;
    FPriv->HintCursorRect = Info.CursorRect;
    FHintActive = CanShow && !Info.HintStr.empty();
    if (!FHintActive) return;
    if (!FHintWindow) FHintWindow = static_cast<THintWindow*>(WindowClass->Create(this));
    FHintWindow->SetColor(Info.HintColor);
    TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr, Info.HintData);
    if (IsRectEmpty(R)) {
        // Nothing to show after all.
        FHintActive = false;
        return;
    }
    OffsetRect(R, Info.HintPos.X, Info.HintPos.Y);
    FHintWindow->ActivateHint(R, Info.HintStr);
    if (!FHintActive) return; // the window gave the hint up
    if (Info.HideTimeout > 0) SetTimer(Handle(), HintHideTimerId, UINT(Info.HideTimeout));
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
    TControl* C = FindDragTarget(CursorPos, false);
    C = C ? HintControlOf(C) : nullptr;
    if (!C || C->Hint().empty()) return;
    FHintControl = C;
    DoShowHint(C, CursorPos);
}

void TApplication::ActivateHint(TControl* Control) {
    if (!Control || !FShowHint) return;
    StopHintTimer();
    FHintControl = Control;
    DoShowHint(Control, FPriv->HintCursor);
}

void TApplication::CancelHintFor(TMsg& Msg) {
    const bool Claimed = FHintWindow ? FHintWindow->IsHintMsg(Msg) : THintWindow::CancelsHint(Msg.message);
    if (Claimed) CancelHint();
}

void TApplication::CancelHint() {
    StopHintTimer();
    if (FHandle) KillTimer(FHandle, HintHideTimerId);
    if (FHintWindow && FHintWindow->Visible()) FHintWindow->ReleaseHandle();
    FHintActive = false;
    FHintControl = nullptr;
    if (FPriv) FPriv->HintDecided = false;
}

// -- Activation --

void TApplication::DoApplicationActiveChange(bool Active) {
    if (FActive == Active) return;
    FActive = Active;
    if (Active) {
        if (OnActivate) OnActivate(this);
    } else {
        CancelHint();
        if (OnDeactivate) OnDeactivate(this);
    }
}

void ApplicationActiveChanged(bool Active) {
    if (Application) Application->DoApplicationActiveChange(Active);
}

void TApplication::BringToFront() {
    if (TCustomForm* F = Screen->ActiveForm() ? Screen->ActiveForm() : FMainForm) F->BringToFront();
}

void TApplication::Minimize() {
    for (int I = 0; I < Screen->FormCount(); ++I)
        if (TQtWindow* W = WindowOf(Screen->Forms(I)); W && W->isVisible()) W->showMinimized();
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    for (int I = 0; I < Screen->FormCount(); ++I)
        if (TQtWindow* W = WindowOf(Screen->Forms(I)); W && W->isMinimized()) W->showNormal();
    if (OnRestore) OnRestore(this);
}

// ---- TScreen ----------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner), FHintFont(std::make_unique<TFont>()) {}

TScreen::~TScreen() = default;

int TScreen::PixelsPerInch() const {
    return ScreenPixelsPerInch;
}

void TScreen::FollowPixelsPerInch() {
    // The hint font was made before the figure was known: the same points at the new figure.
    const int Points = FHintFont->Size();
    FHintFont->SetPixelsPerInch(ScreenPixelsPerInch);
    FHintFont->SetSize(Points);
}

void TScreen::GetMetricSettings() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    AssignQtFont(FHintFont.get(), QToolTip::font());
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    const TCursor Old = FCursor;
    FCursor = Value;
    if (!QCoreApplication::instance()) return;
    if (Value == crDefault) {
        QApplication::restoreOverrideCursor();
    } else if (Old == crDefault) {
        QApplication::setOverrideCursor(QtCursorOf(Value));
    } else {
        QApplication::changeOverrideCursor(QtCursorOf(Value));
    }
}

HCURSOR TScreen::Cursors(int Index) const {
    auto It = FCursorTable.find(Index);
    return It == FCursorTable.end() ? static_cast<HCURSOR>(Index) : It->second;
}

void TScreen::SetCursors(int Index, HCURSOR Handle) {
    if (Handle == static_cast<HCURSOR>(Index))
        FCursorTable.erase(Index);
    else
        FCursorTable[Index] = Handle;
}

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FForms[static_cast<std::size_t>(Index)];
}

void TScreen::AddForm(TCustomForm* Form) {
    FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    std::erase(FForms, Form);
    if (FActiveForm == Form) SetActiveForm(nullptr);
    if (FFocusedForm == Form) FFocusedForm = nullptr;
    if (FActiveControl && GetParentForm(FActiveControl) == Form) FActiveControl = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* Form) {
    if (FActiveForm == Form) return;
    FActiveForm = Form;
    // The active form comes first in the list, as the system's z-order has it.
    if (Form) {
        std::erase(FForms, Form);
        FForms.insert(FForms.begin(), Form);
    }
    if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    FActiveControl = Control;
    if (OnActiveControlChange) OnActiveControlChange(this);
}

int TScreen::Width() const {
    if (!qApp) return 1024;
    QScreen* S = QGuiApplication::primaryScreen();
    return S ? S->geometry().width() : 1024;
}

int TScreen::DesktopWidth() const {
    QScreen* S = qApp ? QGuiApplication::primaryScreen() : nullptr;
    return S ? S->virtualGeometry().width() : Width();
}

int TScreen::DesktopHeight() const {
    QScreen* S = qApp ? QGuiApplication::primaryScreen() : nullptr;
    return S ? S->virtualGeometry().height() : Height();
}

int TScreen::Height() const {
    if (!qApp) return 768;
    QScreen* S = QGuiApplication::primaryScreen();
    return S ? S->geometry().height() : 768;
}

TRect TScreen::WorkAreaRect() const {
    if (!qApp) return Rect(0, 0, 1024, 768);
    QScreen* S = QGuiApplication::primaryScreen();
    return S ? FromQt(S->availableGeometry()) : Rect(0, 0, 1024, 768);
}

void TScreen::UpdateMonitors() const {
    FMonitors.clear();
    const QList<QScreen*> Screens = qApp ? QGuiApplication::screens() : QList<QScreen*>();
    if (Screens.isEmpty()) {
        auto M = std::make_unique<TMonitor>();
        M->FPrimary = true;
        M->FBounds = Rect(0, 0, 1024, 768);
        M->FWorkarea = M->FBounds;
        FMonitors.push_back(std::move(M));
        return;
    }
    for (int I = 0; I < Screens.size(); ++I) {
        auto M = std::make_unique<TMonitor>();
        M->FMonitorNum = I;
        M->FPrimary = Screens[I] == QGuiApplication::primaryScreen();
        M->FBounds = FromQt(Screens[I]->geometry());
        M->FWorkarea = FromQt(Screens[I]->availableGeometry());
        FMonitors.push_back(std::move(M));
    }
}

int TScreen::MonitorCount() const {
    UpdateMonitors();
    return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) const {
    UpdateMonitors();
    if (Index < 0 || Index >= static_cast<int>(FMonitors.size()))
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FMonitors[static_cast<std::size_t>(Index)].get();
}

TMonitor* TScreen::MonitorFromPoint(const TPoint& Point) const {
    UpdateMonitors();
    for (auto& M : FMonitors)
        if (PtInRect(M->BoundsRect(), Point)) return M.get();
    return FMonitors.front().get();
}

TStrings* TScreen::Fonts() const {
    if (!FFonts) {
        auto List = std::make_unique<TStringList>();
        if (qApp)
            for (const QString& Family : QFontDatabase::families())
                List->Add(FromQt(Family));
        List->Sort();
        FFonts = std::move(List);
    }
    return FFonts.get();
}

// ---- Start and end ------------------------------------------------------------------------------

void DoneApplication() {
    JoinDesktopWarmUp();
    if (!Application) return;
    Application->CancelHint();
    Application->DestroyComponents();
    Application->ProcessMessages();
}

void RegisterFormsClasses() {
    RegisterClass(TCustomForm::StaticClass());
    RegisterClass(TForm::StaticClass());
    RegisterClass(THintWindow::StaticClass());
    RegisterClass(TApplication::StaticClass());
    RegisterClass(TScreen::StaticClass());
    InstallMainThreadWaker();
    SetQuestionTitleSource([] { return Application ? Application->Title() : String(); });
    SetQuestionParentResolver([](std::uintptr_t Handle) -> QWidget* {
        if (Handle) return WidgetOfHandle(static_cast<HWND>(Handle));
        TCustomForm* F = Screen ? Screen->ActiveForm() : nullptr;
        return F ? WidgetOfHandle(F->WindowHandle()) : nullptr;
    });
}
