// Drags of data objects on Qt's QDrag, and drop targets on Qt's drag events.
#include "platform/gui/DragDrop.h"

#include "platform/gui/Barrier.h"
#include "platform/gui/qt/ClipboardQt.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstring>

IDropTarget::~IDropTarget() = default;
IDropSource::~IDropSource() = default;

namespace {

constexpr int RepeatInterval = 50; // ms between the repeated DragOver calls of a resting drag
// How long a drag that another program took waits for that program to read the data.
constexpr int ForeignDropWait = 15000;

int KeyStateOf(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
    int Keys = 0;
    if (Buttons & Qt::LeftButton) Keys |= MK_LBUTTON;
    if (Buttons & Qt::RightButton) Keys |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton) Keys |= MK_MBUTTON;
    if (Modifiers & Qt::ShiftModifier) Keys |= MK_SHIFT;
    if (Modifiers & Qt::ControlModifier) Keys |= MK_CONTROL;
    if (Modifiers & Qt::AltModifier) Keys |= MK_ALT;
    return Keys;
}

// The one action a target's effect stands for: a move before a copy before a link.
Qt::DropAction ActionOf(int Effect) {
    if (Effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (Effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (Effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

int EffectsOf(Qt::DropActions Actions) {
    return int(Actions & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
}

// Watches the widget of a window that is a drop target and turns Qt's drag events into the
// target's calls.
class TDropTargetFilter : public QObject {
public:
    TDropTargetFilter(HWND AWnd, QWidget* Widget, TDropTargetRef ATarget)
        : QObject(Widget), FWnd(AWnd), FWidget(Widget), FTarget(std::move(ATarget)) {
        FRepeat.setInterval(RepeatInterval);
        QObject::connect(&FRepeat, &QTimer::timeout, this, [this] { Repeat(); });
    }
    ~TDropTargetFilter() override { Leave(); }
    HWND Wnd() const { return FWnd; }
    const TDropTargetRef& Target() const { return FTarget; }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        GuiBarrier([Wnd = FWnd] { return FindControl(Wnd); }, [&] { Handle(Event); });
        return true;
    }

private:
    HWND FWnd;
    QPointer<QWidget> FWidget;
    TDropTargetRef FTarget;
    QTimer FRepeat;
    bool FInside = false;
    int FKeys = 0;
    TPoint FPoint;
    int FOffered = 0;
    int FAnswer = DROPEFFECT_NONE;

    void Answer(QDropEvent* D) {
        const Qt::DropAction Action = ActionOf(FAnswer & ~DROPEFFECT_SCROLL);
        if (Action == Qt::IgnoreAction) {
            D->setDropAction(Qt::IgnoreAction);
            D->ignore();
        } else {
            D->setDropAction(Action);
            D->accept();
        }
    }

    void Handle(QEvent* Event) {
        if (Event->type() == QEvent::DragLeave) {
            Leave();
            return;
        }
        auto* D = static_cast<QDropEvent*>(Event);
        FKeys = KeyStateOf(D->buttons(), D->modifiers());
        FPoint = FromQtPoint(FWidget->mapToGlobal(D->position().toPoint()));
        FOffered = EffectsOf(D->possibleActions());
        int Effect = FOffered;
        if (Event->type() == QEvent::DragEnter) {
            const QMimeData* Mime = D->mimeData();
            FData = DataObjectOfMime([Mime] { return Mime; });
            FInside = true;
            FTarget->DragEnter(FData, FKeys, FPoint, Effect);
            FAnswer = Effect;
            FRepeat.start();
            // Taken whatever the answer: the moves that follow must come here all the same.
            Answer(D);
            D->accept();
        } else if (Event->type() == QEvent::DragMove) {
            if (!FInside) return;
            FTarget->DragOver(FKeys, FPoint, Effect);
            FAnswer = Effect;
            Answer(D);
        } else if (Event->type() == QEvent::Drop) {
            if (!FInside) return;
            FRepeat.stop();
            FInside = false;
            TDataObjectRef Data = std::move(FData);
            FTarget->Drop(Data, FKeys, FPoint, Effect);
            FAnswer = Effect;
            Answer(D);
        }
    }

    void Repeat() {
        if (!FInside) return;
        GuiBarrier([Wnd = FWnd] { return FindControl(Wnd); },
                   [&] {
                       int Effect = FOffered;
                       FTarget->DragOver(FKeys, FPoint, Effect);
                       FAnswer = Effect;
                   });
    }

    void Leave() {
        FRepeat.stop();
        if (!FInside) return;
        FInside = false;
        FData.reset();
        FTarget->DragLeave();
    }

    TDataObjectRef FData;
    static TPoint FromQtPoint(const QPoint& P) { return {P.x(), P.y()}; }
};

QWidget* DropWidgetOf(HWND Wnd) {
    TWinControl* Control = FindControl(Wnd);
    return Control ? WindowOf(Control) : nullptr;
}

TDropTargetFilter* FilterOf(QWidget* W, HWND Wnd) {
    if (!W) return nullptr;
    for (QObject* Child : W->children())
        if (auto* F = dynamic_cast<TDropTargetFilter*>(Child); F && F->Wnd() == Wnd) return F;
    return nullptr;
}

// Notes whether a drop reaches any window of this program while a drag runs.
class TLocalDropWatch : public QObject {
public:
    TLocalDropWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~TLocalDropWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Drop) FSeen = true;
        return false;
    }

private:
    bool FSeen = false;
};

// A drop on another program's window returns from QDrag::exec when the drop is sent, before
// that program has asked for the data; it asks the drag's MIME data afterwards, and the window
// system lets the drag go once the program says it has finished. Until then the drag and its
// data object stay and this program answers, as a drag does that returns after the drop.
void AwaitForeignDrop(const QPointer<QDrag>& Drag) {
    QElapsedTimer Elapsed;
    Elapsed.start();
    QTimer Wake; // the wait below returns at least this often
    Wake.start(20);
    // Windows asked to be shown again meanwhile are painted by these passes.
    const TToolkitPasses Passes;
    while (Drag && Elapsed.elapsed() < ForeignDropWait) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The window system lets go by deleteLater at this level, which only a call made here
        // carries out.
        if (Drag) QCoreApplication::sendPostedEvents(Drag, QEvent::DeferredDelete);
    }
}

// Asks the drop source of a running drag whether it goes on, at every change of the keys and
// buttons. It watches the application's events ahead of the drag's own handling of them, so it is
// put in place once the drag runs.
class TDropSourceWatch : public QObject {
public:
    explicit TDropSourceWatch(IDropSource* ASource) : FSource(ASource) {}
    ~TDropSourceWatch() override {
        if (FInstalled) QCoreApplication::instance()->removeEventFilter(this);
    }
    void Install() {
        if (FInstalled) return;
        QCoreApplication::instance()->installEventFilter(this);
        FInstalled = true;
    }
    void Feedback(Qt::DropAction Action) {
        GuiBarrier(nullptr, [&] { FSource->GiveFeedback(EffectsOf(Action)); });
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        bool Escape = false;
        Qt::MouseButtons Buttons = QGuiApplication::mouseButtons();
        Qt::KeyboardModifiers Modifiers = QGuiApplication::keyboardModifiers();
        switch (Event->type()) {
        case QEvent::KeyPress: {
            auto* K = static_cast<QKeyEvent*>(Event);
            Escape = K->key() == Qt::Key_Escape;
            Modifiers = K->modifiers();
            break;
        }
        case QEvent::KeyRelease:
            Modifiers = static_cast<QKeyEvent*>(Event)->modifiers();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            Buttons = static_cast<QMouseEvent*>(Event)->buttons();
            Modifiers = static_cast<QMouseEvent*>(Event)->modifiers();
            break;
        default:
            return false;
        }
        HRESULT Answer = S_OK;
        GuiBarrier(nullptr,
                   [&] { Answer = FSource->QueryContinueDrag(Escape, KeyStateOf(Buttons, Modifiers)); });
        if (Answer == DRAGDROP_S_CANCEL) {
            QDrag::cancel();
            return true;
        }
        // The drag drops on a button's release; while the source goes on, a release is not one.
        if (Answer == S_OK) return Event->type() == QEvent::MouseButtonRelease || Escape;
        return false;
    }

private:
    IDropSource* FSource;
    bool FInstalled = false;
};

} // namespace

void RegisterDragDrop(HWND Wnd, TDropTargetRef Target) {
    QWidget* W = DropWidgetOf(Wnd);
    if (!W) return;
    delete FilterOf(W, Wnd);
    if (!Target) return;
    W->installEventFilter(new TDropTargetFilter(Wnd, W, std::move(Target)));
    W->setAcceptDrops(true);
}

void RevokeDragDrop(HWND Wnd) {
    QWidget* W = DropWidgetOf(Wnd);
    if (TDropTargetFilter* F = FilterOf(W, Wnd)) {
        delete F;
        W->setAcceptDrops(false);
    }
}

TDropTargetRef RegisteredDropTarget(HWND Wnd) {
    TDropTargetFilter* F = FilterOf(DropWidgetOf(Wnd), Wnd);
    return F ? F->Target() : nullptr;
}

HRESULT DoDragDrop(const TDataObjectRef& DataObject, int OKEffects, int& Effect, TWinControl* Source,
                   const TDragPicture* Picture, IDropSource* DropSource) {
    Effect = DROPEFFECT_NONE;
    QObject* Origin = Source ? static_cast<QObject*>(WindowOf(Source)) : nullptr;
    if (!Origin) Origin = QCoreApplication::instance();
    if (!DataObject || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return E_FAIL;
    QPointer<QDrag> Drag = new QDrag(Origin);
    Drag->setMimeData(new TDataObjectMime(DataObject));
    if (Picture && Picture->Picture) {
        Drag->setPixmap(QPixmap::fromImage(BitmapToQImage(Picture->Picture)));
        Drag->setHotSpot(QPoint(Picture->HotSpot.X, Picture->HotSpot.Y));
    }
    const Qt::DropActions Allowed(OKEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
    EndModesForModalRun();
    Qt::DropAction Done;
    bool DroppedHere;
    {
        TLocalDropWatch Watch;
        std::unique_ptr<TDropSourceWatch> Asking;
        if (DropSource) {
            Asking = std::make_unique<TDropSourceWatch>(DropSource);
            // The drag's loop watches the application's events from its start: the source is
            // asked ahead of it once the loop runs.
            QTimer::singleShot(0, Asking.get(), [W = Asking.get()] { W->Install(); });
            QObject::connect(Drag, &QDrag::actionChanged, Asking.get(),
                             [W = Asking.get()](Qt::DropAction Action) { W->Feedback(Action); });
        }
        Done = Drag->exec(Allowed, ActionOf(OKEffects));
        DroppedHere = Watch.Seen();
    }
    // The drag took the button's release: the state table learns it here.
    SyncMouseButtons(QGuiApplication::mouseButtons());
    SyncModifierKeys(QGuiApplication::queryKeyboardModifiers());
    if (Done != Qt::IgnoreAction && !DroppedHere && Drag) AwaitForeignDrop(Drag);
    if (Drag) Drag->deleteLater();
    Effect = EffectsOf(Done) & OKEffects;
    return Done == Qt::IgnoreAction ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}

// ---- The picture of a drag that the program draws ---------------------------------------------------

namespace {

bool HasClearPixels(const QImage& Image) {
    if (!Image.hasAlphaChannel()) return false;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (qAlpha(Image.pixel(X, Y)) < 255) return true;
    return false;
}

class TPictureWidget : public QWidget {
public:
    TPictureWidget() {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                       Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    void SetPicture(QImage Picture, bool SeeThrough) {
        FPicture = std::move(Picture);
        resize(FPicture.size());
        // See-through: cut to the visible pixels, and a little translucent where the desktop
        // allows it; otherwise every pixel is painted as it is.
        setAttribute(Qt::WA_OpaquePaintEvent, !SeeThrough);
        if (SeeThrough && HasClearPixels(FPicture))
            setMask(QBitmap::fromImage(FPicture.createAlphaMask()));
        else
            clearMask();
        setWindowOpacity(SeeThrough ? 0.75 : 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.drawImage(0, 0, FPicture);
    }

private:
    QImage FPicture;
};

} // namespace

struct TDragPictureWindow::TWindow {
    TPictureWidget Widget;
};

TDragPictureWindow::TDragPictureWindow() = default;

TDragPictureWindow::~TDragPictureWindow() = default;

void TDragPictureWindow::Show(TBitmap* Picture, TPoint TopLeft, bool SeeThrough) {
    if (!Picture || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!FWindow) FWindow = std::make_unique<TWindow>();
    const QImage Image = BitmapToQImage(Picture);
    // An opaque picture has what lies beneath composed into it already.
    FWindow->Widget.SetPicture(SeeThrough ? Image : Image.convertToFormat(QImage::Format_RGB32), SeeThrough);
    MoveTo(TopLeft);
    ShowAgain();
}

void TDragPictureWindow::MoveTo(TPoint TopLeft) {
    if (FWindow) FWindow->Widget.move(TopLeft.X, TopLeft.Y);
}

void TDragPictureWindow::ShowAgain() {
    if (!FWindow) return;
    FWindow->Widget.show();
    FWindow->Widget.raise();
    // Shown at once, as a drag's picture must keep up with the pointer.
    FWindow->Widget.repaint();
}

void TDragPictureWindow::Hide() {
    if (FWindow) FWindow->Widget.hide();
}

bool TDragPictureWindow::Visible() const {
    return FWindow && FWindow->Widget.isVisible();
}

TRect TDragPictureWindow::BoundsRect() const {
    if (!Visible()) return TRect();
    const QRect G = FWindow->Widget.geometry();
    return Bounds(G.x(), G.y(), G.width(), G.height());
}

bool GrabScreen(const TRect& R, TBitmap* Into) {
    if (!Into || R.IsEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QScreen* S = QGuiApplication::primaryScreen();
    if (!S) return false;
    const QImage Image = S->grabWindow(0, R.Left, R.Top, R.Width(), R.Height()).toImage();
    if (Image.isNull()) return false;
    Into->SetPixelFormat(pf32bit);
    Into->SetSize(R.Width(), R.Height());
    const QImage Rgb = Image.convertToFormat(QImage::Format_RGB32).scaled(R.Width(), R.Height());
    for (int Y = 0; Y < R.Height(); ++Y)
        std::memcpy(Into->ScanLine(Y), Rgb.constScanLine(Y), 4 * std::size_t(R.Width()));
    return true;
}
