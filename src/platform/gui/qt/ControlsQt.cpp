#include "platform/gui/qt/ControlsQt.h"

#include "platform/base/Files.h"
#include "platform/base/Pages.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/ScrollBarsPrivate.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBackingStore>
#include <QPixmap>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGesture>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>
#include <atomic>
#include <unistd.h>

// ---- Window picture -----------------------------------------------------------------------------

QRect TWindowPrivate::ClientArea() const {
    const int W = Control->Width() - Margins.Left - Margins.Right;
    const int H = Control->Height() - Margins.Top - Margins.Bottom;
    return QRect(Margins.Left, Margins.Top, std::max(W, 0), std::max(H, 0));
}

void TWindowPrivate::EnsureBuffer() {
    const QSize Size(std::max(Control->Width(), 0), std::max(Control->Height(), 0));
    if (StoreView.On && Buffer.size() == Size && StoreViewValid()) {
        TakeOutCaret(true);
        return;
    }
    if (StoreView.On && Buffer.size() != Size && ResizedInStore()) return;
    LeaveStore(false);
    if (!PictureDropped && CoveredWhole()) {
        // Nothing of it shows: like a window off the screen, it draws on nothing.
        if (!Buffer.isNull()) {
            ReleaseCanvases();
            Buffer = QImage();
        }
        Covered = true;
        return;
    }
    // Uncovered again: its picture is made anew and painted whole.
    if (Covered && !PictureDropped) {
        Covered = false;
        Invalidate(QRegion(QRect(0, 0, Control->Width(), Control->Height())), true);
    }
    if (Buffer.size() == Size && !Buffer.isNull()) return;
    ReleaseCanvases();
    if (Size.isEmpty() || PictureDropped) {
        Buffer = QImage();
        return;
    }
    QPoint Offset;
    if (QImage* Store = SharedPicture(Offset); Store && Buffer.isNull()) {
        EnterStore(Store, Offset);
        return;
    }
    QImage New(Size, SeeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (SeeThrough)
        New.fill(Qt::transparent);
    else
        New.fill(QtColor(Control->Color()));
    if (!Buffer.isNull()) {
        QPainter P(&New);
        P.drawImage(0, 0, Buffer);
    }
    Buffer = std::move(New);
}

namespace {

// One of our windows that paints all of its place itself: opaque and unshaped.
bool PaintsItsPlaceWhole(const QObject* O) {
    const auto* W = dynamic_cast<const TQtWindow*>(O);
    return W && W->testAttribute(Qt::WA_OpaquePaintEvent) && W->mask().isEmpty();
}

} // namespace

bool TWindowPrivate::CoveredWhole() const {
    if (!Widget) return false;
    QRegion Open(QRect(0, 0, Control->Width(), Control->Height()));
    bool Any = false;
    for (const QObject* O : Widget->children()) {
        if (!PaintsItsPlaceWhole(O) || !static_cast<const QWidget*>(O)->isVisibleTo(Widget)) continue;
        Open -= static_cast<const QWidget*>(O)->geometry();
        Any = true;
    }
    return Any && Open.isEmpty();
}

namespace {

// Whether the window's shown picture holds opaque 32-bit pixels that a window may write as its own
// (0xFFRRGGBB). An X server's opaque window is shown from a picture with an alpha channel that
// nothing reads: the toolkit picks that format to blend faster, and every pixel in it is opaque.
bool OpaqueStore(const QWidget* Top, const QImage& Store) {
    if (Store.format() == QImage::Format_RGB32) return true;
    if (Store.format() != QImage::Format_ARGB32_Premultiplied) return false;
    const QWindow* const Window = Top->windowHandle();
    return Window && !Window->format().hasAlpha() && !Top->testAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

QImage* TWindowPrivate::SharedPicture(QPoint& Offset, QRegion* Covered) const {
    QWidget* const W = Widget;
    if (!W || SeeThrough || PictureDropped || !W->isVisible() ||
        W->size() != QSize(Control->Width(), Control->Height()))
        return nullptr;
    // Qt paints a widget inside over it, after it. A window of ours that covers its place (opaque,
    // unshaped, inside the client area) paints all of it itself, so this window only stays out of
    // there; the form's menu bar lies above the client area, where only the frame is drawn. Any
    // other widget assumes the window's pixels under it.
    bool Free = true;
    const QRect Client = ClientArea();
    for (const QObject* O : W->children()) {
        if (!O->isWidgetType()) continue;
        const auto* C = static_cast<const QWidget*>(O);
        if (C->isWindow() || !C->isVisibleTo(W)) continue;
        if (PaintsItsPlaceWhole(C) && Client.contains(C->geometry())) continue;
        if (C == MenuBar && !C->geometry().intersects(Client)) continue;
        if (!Covered) return nullptr;
        *Covered += C->geometry();
        Free = false;
    }
    // Wholly inside each window round it, and under nothing: the pixels of its place are its own.
    QPoint Within; // from C to W
    for (const QWidget* C = W; !C->isWindow(); C = C->parentWidget()) {
        if (!C->mask().isEmpty() || C->testAttribute(Qt::WA_NativeWindow)) return nullptr;
        const QWidget* P = C->parentWidget();
        const QRect Place = C->geometry();
        Within += C->pos();
        if (!P->rect().contains(Place)) {
            if (!Covered) return nullptr;
            *Covered += (QRegion(Place) - P->rect()).translated(-Within);
            Free = false;
        }
        bool Above = false;
        for (const QObject* O : P->children()) {
            if (O == C) {
                Above = true;
                continue;
            }
            if (!Above || !O->isWidgetType()) continue;
            const auto* S = static_cast<const QWidget*>(O);
            if (!S->isWindow() && S->isVisibleTo(P) && S->geometry().intersects(Place)) {
                if (!Covered) return nullptr;
                *Covered += S->geometry().intersected(Place).translated(-Within);
                Free = false;
            }
        }
    }
    if (!Free) return nullptr;
    QWidget* const Top = W->window();
    if (const auto* TopWindow = dynamic_cast<const TQtWindow*>(Top);
        TopWindow && TopWindow->Owner() && TopWindow->Owner()->PictureAheadOfPaint)
        return nullptr;
    QBackingStore* const Shown = Top->backingStore();
    QPaintDevice* const Device = Shown ? Shown->paintDevice() : nullptr;
    if (!Device || Device->devType() != QInternal::Image || !Top->mask().isEmpty()) return nullptr;
    auto* const Store = static_cast<QImage*>(Device);
    if (!OpaqueStore(Top, *Store) || Store->devicePixelRatio() != 1.0) return nullptr;
    Offset = W->mapTo(Top, QPoint(0, 0));
    if (!Store->rect().contains(QRect(Offset, W->size()))) return nullptr;
    return Store;
}

QRegion TWindowPrivate::ChildPart() const {
    QRegion Part;
    if (!Widget) return Part;
    for (const QObject* O : Widget->children())
        if (O->isWidgetType()) {
            const auto* C = static_cast<const QWidget*>(O);
            if (!C->isWindow() && C->isVisibleTo(Widget)) Part += C->geometry();
        }
    return Part;
}

QRegion TWindowPrivate::OwnPart() const {
    QRegion Own(QRect(0, 0, Control->Width(), Control->Height()));
    if (!StoreView.On) return Own;
    Own -= ChildPart();
    if (Painting && MenuBar && MenuBar->isVisibleTo(Widget))
        Own += PaintRegion.intersected(MenuBar->geometry());
    return Own;
}

bool TWindowPrivate::StoreViewValid() {
    if (!StoreView.On) return false;
    QPoint Offset;
    QRegion Covered;
    QImage* const Store = SharedPicture(Offset, &Covered);
    if (Store == StoreView.Image && Offset == StoreView.Offset && Store->constBits() == StoreView.Pixels &&
        Store->size() == StoreView.Size && Buffer.size() == Widget->size()) {
        // Where a window inside was and is no more (hidden, moved, made smaller) the shown picture
        // still holds its pixels: painted anew.
        const QRegion Now = ChildPart();
        const QRegion Uncovered = Under - Now;
        Under = Now;
        if (!Uncovered.isEmpty()) {
            TakeOutCaret(true);
            Invalidate(Uncovered, true);
        }
        return true;
    }
    // Something came inside it or over it: its pixels stay its own, but those of what covers it.
    if (!Store && !Covered.isEmpty() && Widget && StoreView.Image && Widget->window()->backingStore() &&
        Widget->window()->backingStore()->paintDevice() == StoreView.Image &&
        StoreView.Image->constBits() == StoreView.Pixels && StoreView.Image->size() == StoreView.Size &&
        Widget->mapTo(Widget->window(), QPoint(0, 0)) == StoreView.Offset &&
        Buffer.size() == Widget->size()) {
        LeaveStore(true);
        Invalidate(Covered, true);
        return false;
    }
    LeaveStore(false);
    return false;
}

bool TWindowPrivate::ResizedInStore() {
    QPoint Offset;
    QImage* const Store = SharedPicture(Offset);
    if (!Store || Store != StoreView.Image || Offset != StoreView.Offset ||
        Store->constBits() != StoreView.Pixels || Store->size() != StoreView.Size ||
        Widget->size() != QSize(Control->Width(), Control->Height()))
        return false;
    TakeOutCaret(true);
    ReleaseCanvases();
    Buffer = QImage(); // the old view: its pixels are already where the new one looks
    EnterStore(Store, Offset);
    return true;
}

void TWindowPrivate::EnterStore(QImage* Store, const QPoint& Offset) {
    ReleaseCanvases();
    const QSize Size = Widget->size();
    uchar* const Bits = Store->bits();
    const qsizetype Stride = Store->bytesPerLine();
    // Seen as opaque pixels whatever the store's format: what is drawn through the view stays
    // opaque.
    QImage View(Bits + Offset.y() * Stride + Offset.x() * 4, Size.width(), Size.height(), Stride,
                QImage::Format_RGB32);
    Under = ChildPart();
    if (!Buffer.isNull()) {
        // The picture it had goes where it is shown, but where the windows inside it are: they
        // assume their pixels are where they left them.
        const QImage Own =
            Buffer.format() == QImage::Format_RGB32 ? Buffer : Buffer.convertToFormat(QImage::Format_RGB32);
        const QRegion Part =
            QRegion(QRect(0, 0, std::min(Own.width(), Size.width()), std::min(Own.height(), Size.height()))) -
            Under;
        for (const QRect& R : Part) {
            const std::size_t Bytes = std::size_t(R.width()) * 4;
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                std::memcpy(View.scanLine(Y) + R.left() * 4, Own.constScanLine(Y) + R.left() * 4, Bytes);
        }
    }
    Buffer = std::move(View);
    StoreView.On = true;
    StoreView.Image = Store;
    StoreView.Pixels = Store->constBits();
    StoreView.Size = Store->size();
    StoreView.Offset = Offset;
    CaretShown = QRegion();
}

void TWindowPrivate::LeaveStore(bool KeepPixels) {
    if (!StoreView.On) return;
    ReleaseCanvases();
    if (KeepPixels) TakeOutCaret(false);
    StoreView.Drop();
    CaretShown = QRegion();
    Buffer = KeepPixels ? Buffer.copy() : QImage();
    // The copy holds the pixels of the windows inside it where they were: its own are painted there.
    const QRegion Theirs = std::exchange(Under, QRegion());
    if (!KeepPixels)
        Invalidate(QRegion(QRect(0, 0, Control->Width(), Control->Height())), true);
    else if (!Theirs.isEmpty())
        Invalidate(Theirs, true);
}

namespace {

// The caret's XOR on 32-bit pixels: the colour inverted, the alpha byte kept; twice is none.
void InvertPixels(QImage& Picture, const QRegion& Area) {
    for (const QRect& Part : Area) {
        const QRect R = Part.intersected(Picture.rect());
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
            for (int X = R.left(); X <= R.right(); ++X)
                Line[X] ^= 0x00FFFFFFu;
        }
    }
}

} // namespace

void TWindowPrivate::TakeOutCaret(bool Flush) {
    if (CaretShown.isEmpty()) return;
    const QRegion Was = std::exchange(CaretShown, QRegion());
    // A window inside that came over the caret has painted there since.
    if (StoreView.On && !Buffer.isNull()) InvertPixels(Buffer, Was - ChildPart());
    if (Flush) RequestUpdate(Was);
}

void TWindowPrivate::PutInCaret(const QRegion& Painted) {
    QRegion Want;
    TRect Caret;
    if (CaretRect(Control->WindowHandle(), Caret))
        Want =
            QRegion(ToQt(Caret).translated(ClientArea().topLeft()).intersected(ClientArea())) - ChildPart();
    if (Want == CaretShown) return;
    // What changes outside this paint is shown by the next one.
    const QRegion Was = CaretShown;
    TakeOutCaret(false);
    if (!Was.isEmpty() && !(Was - Painted).isEmpty()) RequestUpdate(Was);
    if (Want.isEmpty()) return;
    InvertPixels(Buffer, Want);
    CaretShown = Want;
    if (!(Want - Painted).isEmpty()) RequestUpdate(Want);
}

void TWindowPrivate::DropPicture() {
    if (PictureDropped) return;
    ReleaseCanvases();
    PictureDropped = true;
    Covered = false;
    Buffer = QImage();
    StoreView.Drop();
    CaretShown = QRegion();
    Under = QRegion();
    Invalid = QRegion();
    EraseNeeded = false;
}

void TWindowPrivate::PictureShown() {
    if (!PictureDropped) return;
    ReleaseCanvases(); // they drew on nothing
    PictureDropped = false;
    Invalidate(QRegion(QRect(0, 0, Control->Width(), Control->Height())), true);
}

void TWindowPrivate::UpdateSeeThrough() {
    const bool Want = (ExStyle & WS_EX_TRANSPARENT) && Widget && Widget->parentWidget();
    if (Want == SeeThrough) return;
    LeaveStore(true);
    ReleaseCanvases();
    SeeThrough = Want;
    // Qt paints the parent under a child that does not claim to cover itself.
    Widget->setAttribute(Qt::WA_OpaquePaintEvent, !Want);
    if (!Buffer.isNull())
        Buffer = Buffer.convertToFormat(Want ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    Invalidate(QRegion(QRect(0, 0, Control->Width(), Control->Height())), true);
}

void TWindowPrivate::ReleaseCanvases() {
    for (TControlCanvas* C : std::vector<TControlCanvas*>(BoundCanvases))
        C->FreeHandle();
    BoundCanvases.clear();
}

void TWindowPrivate::Invalidate(const QRegion& Region, bool Erase) {
    const QRegion Area = Region.intersected(QRect(0, 0, Control->Width(), Control->Height()));
    if (Area.isEmpty()) return;
    Invalid += Area;
    EraseNeeded = EraseNeeded || Erase;
    RequestUpdate(Area);
}

namespace {

// The windows whose update requests wait (see FlushUpdateRequests).
std::vector<QPointer<TQtWindow>>& WaitingUpdates() {
    static std::vector<QPointer<TQtWindow>> Windows;
    return Windows;
}

// Paints of the layer's windows in progress: a window is not painted at once inside one.
int GPaintDepth = 0;

// The toolkit's loop level at which a round of the message loop hands the toolkit its events
// (-1: none). The round's next one paints what waits, so the toolkit is not asked for it there:
// it would paint the window a second time in the same round.
int GRoundLoopLevel = -1;

// The toolkit's own loops hand the waiting requests over before they look for events.
void HandOverUpdateRequests() {
    if (QThread::currentThread()->loopLevel() != GRoundLoopLevel) FlushUpdateRequests(false);
}

} // namespace

TRoundEvents::TRoundEvents() : FWas(std::exchange(GRoundLoopLevel, QThread::currentThread()->loopLevel())) {}

TRoundEvents::~TRoundEvents() {
    GRoundLoopLevel = FWas;
}

TToolkitPasses::TToolkitPasses() : FWas(std::exchange(GRoundLoopLevel, -1)) {}

TToolkitPasses::~TToolkitPasses() {
    GRoundLoopLevel = FWas;
}

void TWindowPrivate::RequestUpdate(const QRegion& Region) {
    if (!Widget || Region.isEmpty()) return;
    if (UpdateRequested.isEmpty()) {
        WaitingUpdates().push_back(Widget);
        // The toolkit's own loops hand the requests over before they look for events; ours
        // does at the start of each round.
        static QPointer<QAbstractEventDispatcher> Watched;
        QAbstractEventDispatcher* D = QAbstractEventDispatcher::instance();
        if (D && D != Watched) {
            Watched = D;
            QObject::connect(D, &QAbstractEventDispatcher::awake, HandOverUpdateRequests);
            QObject::connect(D, &QAbstractEventDispatcher::aboutToBlock, HandOverUpdateRequests);
        }
    }
    UpdateRequested += Region;
}

bool UpdateRequestsWaiting() {
    return !WaitingUpdates().empty();
}

void FlushUpdateRequests(bool Now) {
    if (WaitingUpdates().empty()) return;
    std::vector<QPointer<TQtWindow>> Batch;
    Batch.swap(WaitingUpdates());
    // A top-level window with more than one of them is painted once, by the toolkit's request.
    std::vector<QWidget*> Tops;
    for (const QPointer<TQtWindow>& W : Batch)
        if (W) Tops.push_back(W->window());
    for (const QPointer<TQtWindow>& W : Batch) {
        if (!W) continue;
        TWindowPrivate* Owner = W->Owner();
        if (!Owner) continue;
        const QRegion Area = std::exchange(Owner->UpdateRequested, QRegion());
        if (Area.isEmpty()) continue;
        Owner->UpdateHandedOver += Area;
        const bool Alone = std::count(Tops.begin(), Tops.end(), W->window()) == 1;
        if (Now && Alone && GPaintDepth == 0)
            W->repaint(Area);
        else
            W->update(Area);
    }
}

void TWindowPrivate::PaintInvalid() {
    // A window off the screen is painted when it shows.
    if (Invalid.isEmpty() || Painting || PictureDropped || RedrawOff) return;
    EnsureBuffer();
    if (Buffer.isNull() && !Covered) {
        Invalid = QRegion();
        return;
    }
    ReleaseCanvases();
    Painting = true;
    PaintRegion = Invalid;
    Invalid = QRegion();
    const bool Erase = EraseNeeded;
    EraseNeeded = false;
    if (SeeThrough && !Buffer.isNull()) {
        // What the window does not paint again shows the parent, not the window's old pixels.
        QPainter Clear(&Buffer);
        Clear.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRect& R : PaintRegion)
            Clear.fillRect(R, Qt::transparent);
    }
    TWinControl* C = Control;
    const HWND Wnd = C->WindowHandle();
    // A handler may destroy the control and with it this record.
    TScopeExit Done([&] {
        if (!IsWindow(Wnd)) return;
        Painting = false;
        PaintRegion = QRegion();
        ReleaseCanvases();
        // What was invalidated meanwhile and asked for while the window was painting (a handler
        // that ran the message loop) is asked for again: that paint left it.
        if (!Invalid.isEmpty()) RequestUpdate(Invalid);
    });
    // The client canvases clip to one rectangle round the area being painted: what lies inside
    // that rectangle but outside the area keeps its pixels.
    const QRegion ClientPart = PaintRegion.intersected(ClientArea());
    const QRect Box = ClientPart.boundingRect();
    // Only what is kept is copied, not the part painted again (most of the box).
    const QRegion KeptPart = ClientPart.rectCount() > 1 ? (QRegion(Box) - ClientPart) & OwnPart() : QRegion();
    std::vector<std::pair<QRect, QImage>> Kept;
    for (const QRect& R : KeptPart)
        Kept.emplace_back(R, Buffer.copy(R));
    GuiBarrier([Wnd] { return FindControl(Wnd); },
               [&] {
                   if (!ClientArea().contains(PaintRegion.boundingRect())) C->Perform(WM_NCPAINT);
                   if (Erase && IsWindow(Wnd)) C->Perform(WM_ERASEBKGND);
                   if (IsWindow(Wnd)) C->Perform(WM_PAINT);
               });
    if (!Kept.empty() && IsWindow(Wnd) && Buffer.rect().contains(Box)) {
        ReleaseCanvases();
        QPainter Restore(&Buffer);
        Restore.setCompositionMode(QPainter::CompositionMode_Source);
        for (const auto& [R, Pixels] : Kept)
            Restore.drawImage(R.topLeft(), Pixels);
    }
}

void TWindowPrivate::Scroll(int DX, int DY, const QRect& Area, const QRect& Clip, bool InvalidateUncovered,
                            bool Erase) {
    EnsureBuffer();
    if (Buffer.isNull()) return;
    // The shown picture holds the pixels of the windows inside it too: it scrolls its own picture
    // and shares again at the next paint.
    if (StoreView.On && ChildPart().intersects(Clip)) LeaveStore(true);
    ReleaseCanvases();
    const QRect Source = Area.intersected(Clip);
    const QRect Dest = Source.translated(DX, DY).intersected(Clip);
    if (!Dest.isEmpty()) {
        // The buffer's pixels are 32-bit: each row moves in place, rows taken in the order that
        // reads every source row before it is written over.
        uchar* Bits = Buffer.bits();
        const qsizetype Stride = Buffer.bytesPerLine();
        const std::size_t Bytes = std::size_t(Dest.width()) * 4;
        const int First = DY > 0 ? Dest.bottom() : Dest.top(), Step = DY > 0 ? -1 : 1;
        for (int I = 0, Y = First; I < Dest.height(); ++I, Y += Step)
            std::memmove(Bits + Y * Stride + Dest.left() * 4,
                         Bits + (Y - DY) * Stride + (Dest.left() - DX) * 4, Bytes);
    }
    // Pending invalid parts move with the pixels; what was uncovered is invalid now.
    const QRegion Moving = Invalid.intersected(Source);
    Invalid = (Invalid - Moving) + Moving.translated(DX, DY).intersected(Clip);
    if (InvalidateUncovered) Invalidate(QRegion(Source) - QRegion(Dest), Erase);
    RequestUpdate(QRegion(Clip));
}

void TWindowPrivate::LayoutMenuBar() {
    if (!MenuBar || !Widget) return;
    MenuBar->setGeometry(0, 0, Control->Width(), MenuBar->sizeHint().height());
}

void TWindowPrivate::MenuBarChanged() {
    LayoutMenuBar();
    Control->NonClientChanged();
}

// ---- Lookups ------------------------------------------------------------------------------------

QWidget* WidgetOfHandle(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    return C && C->WindowPrivate() ? C->WindowPrivate()->Widget.data() : nullptr;
}

bool IsLayerWidget(QWidget* Widget) {
    for (QWidget* W = Widget; W; W = W->parentWidget())
        if (dynamic_cast<TQtWindow*>(W)) return true;
    return false;
}

void EchoToolkitFocus(HWND Wnd, QEvent* Event) {
    if (!Wnd || FocusChangeRunning()) return;
    if (Event->type() == QEvent::FocusIn) {
        if (GetFocus() != Wnd) ::SetFocus(Wnd);
        return;
    }
    auto* F = static_cast<QFocusEvent*>(Event);
    if (GetFocus() == Wnd && F->reason() != Qt::PopupFocusReason &&
        !IsLayerWidget(QApplication::focusWidget()))
        ::SetFocus(0);
}

TQtWindow* WindowOf(const TWinControl* Control) {
    return Control && Control->WindowPrivate() ? Control->WindowPrivate()->Widget.data() : nullptr;
}

// ---- Keys -----------------------------------------------------------------------------------------

Word VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers) {
    const bool Keypad = Modifiers & Qt::KeypadModifier;
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<Word>(QtKey);
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<Word>(Keypad ? VK_NUMPAD0 + (QtKey - Qt::Key_0) : QtKey);
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (QtKey - Qt::Key_F1));
    if (Keypad) {
        switch (QtKey) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    switch (QtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Select:
        return VK_SELECT;
    case Qt::Key_Printer:
        return VK_PRINT;
    case Qt::Key_Execute:
        return VK_EXECUTE;
    case Qt::Key_Print:
    case Qt::Key_SysReq:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return VK_LWIN;
    case Qt::Key_Super_R:
        return VK_RWIN;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Cancel:
        return VK_CANCEL;
    // Symbols: the key that types them on a US keyboard.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        return 0;
    }
}

// ---- Cursors --------------------------------------------------------------------------------------

Qt::CursorShape ShapeOfCursor(TCursor Cursor) {
    if (Screen) Cursor = static_cast<TCursor>(Screen->Cursors(Cursor)); // aliases in the table
    switch (Cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSize:
    case crSizeAll:
        return Qt::SizeAllCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

namespace {

struct TBitmapCursor {
    QImage Image;
    QPoint HotSpot;
};

std::map<HCURSOR, TBitmapCursor>& BitmapCursors() {
    static std::map<HCURSOR, TBitmapCursor> Cursors;
    return Cursors;
}

// Above every TCursor value, so that the two kinds never meet.
HCURSOR GNextBitmapCursor = 0x10000;

} // namespace

HCURSOR CreateBitmapCursor(const TBitmap* Image, const TPoint& HotSpot) {
    if (!Image || Image->Empty()) throw EInvalidGraphic(u"Invalid image");
    // The picture as it is drawn: the transparent colour already cleared.
    QImage Picture = BitmapToQImage(const_cast<TBitmap*>(Image)).convertToFormat(QImage::Format_ARGB32);
    const HCURSOR Handle = GNextBitmapCursor++;
    BitmapCursors()[Handle] = {std::move(Picture), QPoint(HotSpot.X, HotSpot.Y)};
    return Handle;
}

bool DestroyCursor(HCURSOR Cursor) {
    return BitmapCursors().erase(Cursor) > 0;
}

bool GetBitmapCursor(HCURSOR Cursor, TBitmap* Image, TPoint& HotSpot) {
    const auto It = BitmapCursors().find(Cursor);
    if (It == BitmapCursors().end()) return false;
    if (Image) BitmapFromQImage(Image, It->second.Image);
    HotSpot = {It->second.HotSpot.x(), It->second.HotSpot.y()};
    return true;
}

QCursor QtCursorOf(HCURSOR Cursor) {
    if (Screen && Cursor >= INT16_MIN && Cursor <= INT16_MAX)
        Cursor = Screen->Cursors(static_cast<int>(Cursor));
    if (const auto It = BitmapCursors().find(Cursor); It != BitmapCursors().end())
        return QCursor(QPixmap::fromImage(It->second.Image), It->second.HotSpot.x(), It->second.HotSpot.y());
    return QCursor(ShapeOfCursor(static_cast<TCursor>(Cursor)));
}

TCursor CursorOfShape(Qt::CursorShape Shape) {
    for (TCursor C = 0; C >= -22; --C)
        if (ShapeOfCursor(C) == Shape) return C;
    return crDefault;
}

// ---- The widget -----------------------------------------------------------------------------------

namespace {

bool GAppStateHooked = false;

void HookApplicationState() {
    if (GAppStateHooked || !qApp) return;
    GAppStateHooked = true;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState State) {
        GuiBarrier(nullptr, [&] { ApplicationActiveChanged(State == Qt::ApplicationActive); });
    });
}

int MouseKeysOf(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
    int Keys = 0;
    if (Buttons & Qt::LeftButton) Keys |= MK_LBUTTON;
    if (Buttons & Qt::RightButton) Keys |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton) Keys |= MK_MBUTTON;
    if (Modifiers & Qt::ShiftModifier) Keys |= MK_SHIFT;
    if (Modifiers & Qt::ControlModifier) Keys |= MK_CONTROL;
    return Keys;
}

TWinControl* TopLevelOf(TWinControl* C) {
    while (C && C->Parent())
        C = C->Parent();
    return C;
}

} // namespace

TQtWindow::TQtWindow(TWindowPrivate* AOwner, QWidget* AParent, Qt::WindowFlags Flags)
    : QWidget(AParent, Flags), FOwner(AOwner) {
    EnsureAccessibilityFactory();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Every window has an input context, as its text may come composed.
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    HookApplicationState();
}

TQtWindow::~TQtWindow() {
    // Qt deletes child widgets with their parent: a control whose widget goes that way only
    // forgets it (its QPointer turns null).
    FPictureReadier.reset();
}

void TQtWindow::ReadyShownPictureAhead() {
    QBackingStore* const Store = isWindow() && FOwner ? backingStore() : nullptr;
    if (!Store || FPictureReadier || !windowHandle() || size().isEmpty()) return;
    if (Store->size() != size()) Store->resize(size());
    QPaintDevice* const Device = Store->paintDevice();
    if (!Device || Device->devType() != QInternal::Image) return;
    auto* const Picture = static_cast<QImage*>(Device);
    const uchar* const Pixels = Picture->constBits();
    const auto Bytes = std::size_t(Picture->sizeInBytes());
    if (!Pixels || Bytes == 0 || Pixels == FOwner->ShownReadied) return;
    FOwner->ShownReadied = Pixels;
    FOwner->PictureAheadOfPaint = true;
    FPictureReadier = StartThreadBeside([Pixels, Bytes] {
        PrepareForWriting(const_cast<uchar*>(Pixels), Bytes);
        // A read of a byte of each page is its first touch.
        const auto Page = std::size_t(sysconf(_SC_PAGESIZE));
        unsigned Sum = 0;
        for (std::size_t At = 0; At < Bytes; At += Page)
            Sum += __atomic_load_n(Pixels + At, __ATOMIC_RELAXED);
        static std::atomic<unsigned> Sink;
        Sink.store(Sum, std::memory_order_relaxed);
    });
}

bool TQtWindow::event(QEvent* Event) {
    // The first paint in a window whose picture was made ahead: the windows inside may draw there.
    if (Event->type() == QEvent::Paint)
        if (auto* Top = dynamic_cast<TQtWindow*>(window());
            Top && Top->FOwner && Top->FOwner->PictureAheadOfPaint) {
            Top->FPictureReadier.reset();
            Top->FOwner->PictureAheadOfPaint = false;
        }
    // The picture the thread touches is made anew or dropped after these.
    if (FPictureReadier) switch (Event->type()) {
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WinIdChange:
            FPictureReadier.reset();
            break;
        default:
            break;
        }
    if (!FOwner) return QWidget::event(Event);
    // A failed handler counts as handled: the toolkit does not act on the event as well.
    if (GuiBarrier(
            FOwner->Control, [&] { return HandleEvent(Event); }, true))
        return true;
    return QWidget::event(Event);
}

QVariant TQtWindow::inputMethodQuery(Qt::InputMethodQuery Query) const {
    if (!FOwner) return QWidget::inputMethodQuery(Query);
    TWinControl* Control = FOwner->Control;
    switch (Query) {
    case Qt::ImEnabled:
        return Control->Enabled() && Control->ImeMode() != imDisable;
    case Qt::ImFont: {
        const TFont* Composing = InputMethodFont(Control->WindowHandle());
        return QtFont(Composing ? Composing : Control->Font());
    }
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        TRect R;
        if (!InputMethodCursorRect(Control->WindowHandle(), R)) break;
        return ToQt(R).translated(FOwner->ClientArea().topLeft());
    }
    default:
        break;
    }
    return QWidget::inputMethodQuery(Query);
}

namespace {

// The toolkit's gestures behind each gesture a control may ask for.
constexpr std::pair<TInteractiveGesture, Qt::GestureType> GestureTypes[] = {
    {igZoom, Qt::PinchGesture},
    {igRotate, Qt::PinchGesture},
    {igPan, Qt::PanGesture},
    {igSwipe, Qt::SwipeGesture},
    {igPressAndHold, Qt::TapAndHoldGesture}};

TInteractiveGestureFlags FlagsOf(const QGesture* G) {
    TInteractiveGestureFlags Flags;
    if (G->state() == Qt::GestureStarted) Flags.Include(gfBegin);
    if (G->state() == Qt::GestureFinished || G->state() == Qt::GestureCanceled) Flags.Include(gfEnd);
    return Flags;
}

TPoint ScreenPoint(const QPointF& P) {
    return {qRound(P.x()), qRound(P.y())};
}

// The gestures of a toolkit gesture that the control asked for, each in its client coordinates.
std::vector<TGestureEventInfo> GestureInfos(TWinControl* Control, QGesture* G, double PinchStartRatio) {
    const TInteractiveGestures Wanted = Control->Touch()->InteractiveGestures();
    std::vector<TGestureEventInfo> Infos;
    auto Add = [&](TGestureID ID, const QPointF& Screen) {
        TGestureEventInfo Info;
        Info.GestureID = ID;
        Info.Flags = FlagsOf(G);
        Info.Location = Control->ScreenToClient(ScreenPoint(Screen));
        Infos.push_back(Info);
        return &Infos.back();
    };
    switch (G->gestureType()) {
    case Qt::PanGesture:
        if (Wanted.Contains(igPan)) {
            auto* Pan = static_cast<QPanGesture*>(G);
            const QPointF Moved = Pan->offset();
            Add(igiPan, Pan->hotSpot() + Moved)->Offset = ScreenPoint(Moved);
        }
        break;
    case Qt::PinchGesture: {
        // Two fingers make a pinch whatever they do: a zoom or a rotation is told from the event
        // where the fingers first moved apart or turned, which is its beginning, to the end.
        auto* Pinch = static_cast<QPinchGesture*>(G);
        auto Part = [&](TInteractiveGesture Kind, const char* Shown, bool Changed) -> TGestureEventInfo* {
            if (!Wanted.Contains(Kind)) return nullptr;
            const bool Before = G->property(Shown).toBool();
            if (!Before && !Changed) return nullptr;
            G->setProperty(Shown, !FlagsOf(G).Contains(gfEnd));
            TGestureEventInfo* Info = Add(Kind == igZoom ? igiZoom : igiRotate, Pinch->centerPoint());
            if (!Before) Info->Flags.Include(gfBegin);
            return Info;
        };
        if (TGestureEventInfo* Zoom =
                Part(igZoom, "ZoomShown", !qFuzzyCompare(Pinch->totalScaleFactor(), 1.0)))
            Zoom->Scale = Pinch->totalScaleFactor() * (PinchStartRatio > 0 ? PinchStartRatio : 1.0);
        if (TGestureEventInfo* Turn =
                Part(igRotate, "RotationShown", !qFuzzyIsNull(Pinch->totalRotationAngle())))
            Turn->Angle = Pinch->totalRotationAngle();
        break;
    }
    case Qt::SwipeGesture:
        if (Wanted.Contains(igSwipe))
            Add(igiSwipe, G->hotSpot())->Angle = static_cast<QSwipeGesture*>(G)->swipeAngle();
        break;
    case Qt::TapAndHoldGesture:
        if (Wanted.Contains(igPressAndHold))
            Add(igiPressAndHold, static_cast<QTapAndHoldGesture*>(G)->position());
        break;
    default:
        break;
    }
    return Infos;
}

} // namespace

void UpdateWindowGestures(TWinControl* Control) {
    TWindowPrivate* Priv = Control->WindowPrivate();
    QWidget* W = Priv ? Priv->Widget.data() : nullptr;
    if (!W) return;
    const TInteractiveGestures Wanted = Control->Touch()->InteractiveGestures();
    for (Qt::GestureType Type : {Qt::PinchGesture, Qt::PanGesture, Qt::SwipeGesture, Qt::TapAndHoldGesture}) {
        bool Grab = false;
        for (const auto& [Gesture, QtType] : GestureTypes)
            if (QtType == Type && Wanted.Contains(Gesture)) Grab = true;
        if (Grab)
            W->grabGesture(Type);
        else
            W->ungrabGesture(Type);
    }
    // The touch points come to the window, which takes them: no mouse events are made of them.
    W->setAttribute(Qt::WA_AcceptTouchEvents, !Wanted.Empty());
}

void TQtWindow::NoteTouch(QEvent* Event) {
    // The toolkit's pinch starts its measure at the first update with exactly two fingers after
    // they pressed or after another count of fingers; its gesture comes before the window sees
    // that update, and its first report is always 1, so the ratio is known by its second.
    const auto& Points = static_cast<QTouchEvent*>(Event)->points();
    if (Event->type() == QEvent::TouchBegin) {
        FPinchNewSequence = true;
        FPinchStartRatio = 0;
        return;
    }
    if (Event->type() != QEvent::TouchUpdate) return;
    if (Points.size() != 2) {
        FPinchNewSequence = true;
        return;
    }
    if (!FPinchNewSequence) return;
    FPinchNewSequence = false;
    const double Pressed = QLineF(Points[0].globalPressPosition(), Points[1].globalPressPosition()).length();
    const double Moved = QLineF(Points[0].globalPosition(), Points[1].globalPosition()).length();
    FPinchStartRatio = Pressed > 0 ? Moved / Pressed : 0;
}

bool TQtWindow::HandleEvent(QEvent* Event) {
    TWinControl* Control = FOwner->Control;
    const HWND Wnd = Control->WindowHandle();
    switch (Event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (testAttribute(Qt::WA_AcceptTouchEvents)) NoteTouch(Event);
        // Asked for only by a window that wants gestures: they are made of these points.
        Event->setAccepted(testAttribute(Qt::WA_AcceptTouchEvents));
        return Event->isAccepted();
    case QEvent::Gesture: {
        auto* E = static_cast<QGestureEvent*>(Event);
        for (QGesture* G : E->gestures()) {
            // Taken here whatever the answer: one the control leaves goes on to its parent
            // control, not to the toolkit's parent widget.
            E->accept(G);
            for (const TGestureEventInfo& Info : GestureInfos(Control, G, FPinchStartRatio)) {
                if (!IsWindow(Wnd)) return true;
                SendMessage(Wnd, CM_GESTURE, 0, reinterpret_cast<LPARAM>(&Info));
            }
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        MouseEvent(Event);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        KeyEvent(Event);
        return true;
    case QEvent::InputMethod:
        DeliverInputMethodEvent(Wnd, static_cast<QInputMethodEvent*>(Event));
        return true;
    case QEvent::ShortcutOverride:
        // Shortcuts are ours (IsShortCut): the key comes here as a key press.
        Event->accept();
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        EchoToolkitFocus(Wnd, Event);
        return true;
    case QEvent::Leave:
        // The pointer left the window (the moves of a button held come on: WndProc follows them).
        if (TControl* M = GetMouseControl(); M && (M == Control || M->Parent() == Control))
            SetMouseControl(nullptr);
        return true;
    case QEvent::Close:
        Event->ignore();
        SendMessage(Wnd, WM_CLOSE);
        return true;
    case QEvent::Resize:
    case QEvent::Move:
        if (isWindow() && !FOwner->UpdatingFromWidget) {
            // A window's Left and Top are its frame's corner.
            const QRect G(pos(), size());
            if (G != QRect(Control->Left(), Control->Top(), Control->Width(), Control->Height())) {
                FOwner->UpdatingFromWidget = true;
                TScopeExit Updated([this] {
                    if (FOwner) FOwner->UpdatingFromWidget = false;
                });
                Control->SetBounds(G.x(), G.y(), G.width(), G.height());
            }
            auto* Form = dynamic_cast<TCustomForm*>(Control);
            if (FOwner && Form && Form->WindowState() == wsNormal &&
                !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
                FOwner->NormalBounds = Control->BoundsRect();
                FOwner->HasNormalBounds = true;
            }
        }
        if (FOwner) FOwner->LayoutMenuBar();
        return false;
    case QEvent::WindowActivate:
        if (isWindow() && GetActiveWindow() != Wnd && !testAttribute(Qt::WA_ShowWithoutActivating))
            SetActiveWindowHandle(Wnd);
        return true;
    case QEvent::WindowDeactivate:
        return true;
    case QEvent::Hide:
        FOwner->DropPicture();
        return false;
    case QEvent::Show:
        // Shown, it paints again: a redraw turned off while it was hidden would keep it blank.
        FOwner->RedrawOff = false;
        FOwner->PictureShown();
        return false;
    case QEvent::ContextMenu: {
        auto* C = static_cast<QContextMenuEvent*>(Event);
        // A mouse's context menu comes from the right button's release (WM_RBUTTONUP).
        if (C->reason() == QContextMenuEvent::Keyboard)
            SendMessage(GetFocus() ? GetFocus() : Wnd, WM_CONTEXTMENU, Wnd, MAKELPARAM(-1, -1));
        return true;
    }
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    case QEvent::StyleChange:
        // The toolkit's style changed, or the desktop's theme (which reaches a window as a style
        // change as well): the control draws anew in it.
        SendMessage(Wnd, WM_THEMECHANGED);
        return false;
    case QEvent::WindowStateChange:
        if (auto* Form = dynamic_cast<TCustomForm*>(Control)) {
            const Qt::WindowStates S = windowState();
            const TWindowState State = (S & Qt::WindowMinimized)   ? wsMinimized
                                       : (S & Qt::WindowMaximized) ? wsMaximized
                                                                   : wsNormal;
            if (Form->WindowState() != State) Form->SetWindowState(State);
        }
        return false;
    default:
        return false;
    }
}

void TQtWindow::paintEvent(QPaintEvent* Event) {
    if (!FOwner) return;
    ++GPaintDepth;
    const TScopeExit Painted([] { --GPaintDepth; });
    const QRegion& Region = Event->region();
    // Whether this paint goes to the picture the toolkit shows (not a grab's). The toolkit
    // redirects the widget to the device it paints into: a painter opened only to ask costs
    // more than the paint of a typed character.
    QPoint RedirectOffset;
    const QPaintDevice* Device = redirected(&RedirectOffset);
    if (!Device) {
        QPainter Probe(this);
        if (Probe.paintEngine()) Device = Probe.paintEngine()->paintDevice();
    }
    QBackingStore* const Shown = window()->backingStore();
    const bool IntoShown = Shown && Device && Device == Shown->paintDevice();
    // A shown picture made anew is painted whole, page by page: its pages are readied for
    // writing in one call first, where a fault for each page would cost several times as much.
    if (IntoShown && isWindow() && Device->devType() == QInternal::Image) {
        const auto* const Picture = static_cast<const QImage*>(Device);
        if (Picture->constBits() != FOwner->ShownReadied) {
            FOwner->ShownReadied = Picture->constBits();
            // Through the pixels' address as they are: nothing is written, and the toolkit's
            // picture must not be copied off its shared memory.
            PrepareForWriting(const_cast<uchar*>(Picture->constBits()), std::size_t(Picture->sizeInBytes()));
        }
    }
    QPoint Offset;
    QImage* const Store = FOwner->SharedPicture(Offset);
    // What this paint shows of the window's own requests; the rest the toolkit asks for itself.
    const QRegion Asked = IntoShown ? std::exchange(FOwner->UpdateHandedOver, QRegion()) : QRegion();
    if (FOwner->StoreView.On) {
        FOwner->StoreViewValid();
        // The shown picture holds the window's pixels where it drew them, but not where a window
        // over it (a sibling, or one over a parent) painted and has gone since: a paint there
        // that the window did not ask for is painted anew.
        if (const QRegion Foreign = Region - Asked; IntoShown && FOwner->StoreView.On && !Foreign.isEmpty()) {
            FOwner->Invalid += Foreign;
            FOwner->EraseNeeded = true;
        }
    } else if (!FOwner->StoreView.On && Store && IntoShown && !FOwner->Buffer.isNull() &&
               !FOwner->PictureDropped) {
        FOwner->EnterStore(Store, Offset);
        FOwner->RequestUpdate(QRegion(rect()) - FOwner->Under - Region);
    }
    // The toolkit paints the menu bar over what the form paints under it: the frame there is
    // painted again first, as the bar assumes (made invalid without asking for another paint).
    if (FOwner->StoreView.On && IntoShown && FOwner->MenuBar && FOwner->MenuBar->isVisibleTo(this))
        FOwner->Invalid += Region.intersected(FOwner->MenuBar->geometry());
    if (FOwner->StoreView.On && (QRegion(FOwner->CaretShown) - Region).isEmpty()) FOwner->TakeOutCaret(false);
    // Painted, so something of it shows again.
    if (FOwner->Covered) FOwner->EnsureBuffer();
    FOwner->PaintInvalid();
    if (!FOwner) return;
    FOwner->ReleaseCanvases();
    if (FOwner->StoreView.On) {
        // The window drew where it is shown: only the caret is left to put in.
        if (IntoShown) {
            FOwner->PutInCaret(Region);
            return;
        }
        FOwner->TakeOutCaret(true);
    }
    QPainter P(this);
    if (FOwner->Buffer.isNull()) {
        P.fillRect(Event->rect(), QtColor(FOwner->Control->Color()));
        return;
    }
    // Each part clipped to itself: under a clip of several rectangles the toolkit blends the
    // picture span by span, handing large parts to other threads, where one rectangle is a copy.
    for (const QRect& R : Region) {
        if (Region.rectCount() > 1) P.setClipRect(R);
        P.drawImage(R.topLeft(), FOwner->Buffer, R);
    }
    TRect Caret;
    if (CaretRect(FOwner->Control->WindowHandle(), Caret)) {
        const QRect C =
            ToQt(Caret).translated(FOwner->ClientArea().topLeft()).intersected(FOwner->ClientArea());
        P.setClipRect(FOwner->ClientArea());
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.fillRect(C, Qt::white);
    }
}

void TQtWindow::MouseEvent(QEvent* Event) {
    auto* M = static_cast<QSinglePointEvent*>(Event);
    const QPoint Global = M->globalPosition().toPoint();
    const TPoint Screen{Global.x(), Global.y()};
    NoteCursorPos(Screen);
    SyncModifierKeys(M->modifiers());
    SyncMouseButtons(M->buttons());
    const int Keys = MouseKeysOf(M->buttons(), M->modifiers());

    // The window holding the capture gets the mouse, wherever the pointer is.
    TWinControl* Target = FOwner->Control;
    // A window that stopped showing while it held the mouse (a list whose double click turned
    // to another page) gets nothing more from the toolkit, not even its button's release: its
    // capture ends here, or it would swallow the next click wherever it falls.
    if (HWND Cap = GetCapture(); Cap && Cap != Target->WindowHandle()) {
        if (TWinControl* C = FindControl(Cap); C && !C->Showing())
            ReleaseCapture();
        else if (C)
            Target = C;
    }
    const HWND Wnd = Target->WindowHandle();
    // Every mouse message passes the application's filter (OnMessage) after the hooks and before
    // its window, as every queued message does: true when the filter took it or the window went.
    const auto Filtered = [&](UINT Msg, WPARAM WParam, LPARAM LParam) {
        if (!Application || !Application->OnMessage) return false;
        TMsg M{Wnd, Msg, WParam, LParam, 0, Screen};
        return Application->PreDispatch(M) || !IsWindow(Wnd);
    };

    if (Event->type() == QEvent::Wheel) {
        auto* W = static_cast<QWheelEvent*>(Event);
        const QPoint Delta = W->angleDelta();
        const MOUSEHOOKSTRUCT Info{Screen, Wnd, HTCLIENT, 0};
        const auto Turn = [&](UINT Msg, int By) {
            const WPARAM WParam = MAKEWPARAM(Keys, By);
            if (By != 0 && !CallMouseHooks(Msg, Info) && IsWindow(Wnd) &&
                !Filtered(Msg, WParam, PointToLParam(Screen)))
                SendMessage(Wnd, Msg, WParam, PointToLParam(Screen));
        };
        Turn(WM_MOUSEWHEEL, Delta.y());
        Turn(WM_MOUSEHWHEEL, Delta.x());
        return;
    }

    // A window scroll bar held down follows the mouse until the button's release.
    if (WindowScrollBarTracking() && Event->type() != QEvent::MouseButtonPress &&
        Event->type() != QEvent::MouseButtonDblClick &&
        WindowScrollBarMouse(Event->type() == QEvent::MouseMove ? 0 : 1, Screen))
        return;

    if (DragInProgress()) {
        if (Event->type() == QEvent::MouseMove)
            DragMouseMove(Screen);
        else if (Event->type() == QEvent::MouseButtonRelease)
            DragMouseUp();
        return;
    }

    const TPoint Client = Target->ScreenToClient(Screen);
    const bool Captured = GetCapture() == Wnd;
    if (!Captured) {
        // The frame outside the client area: the non-client messages.
        const LRESULT Hit = SendMessage(Wnd, WM_NCHITTEST, 0, PointToLParam(Screen));
        if (!IsWindow(Wnd)) return;
        if (Hit != HTCLIENT) {
            UINT Msg = WM_NCMOUSEMOVE;
            auto* B = static_cast<QMouseEvent*>(Event);
            const bool Right = B->button() == Qt::RightButton, Middle = B->button() == Qt::MiddleButton;
            if (Event->type() == QEvent::MouseButtonPress)
                Msg = Right ? WM_NCRBUTTONDOWN : Middle ? WM_NCMBUTTONDOWN : WM_NCLBUTTONDOWN;
            else if (Event->type() == QEvent::MouseButtonRelease)
                Msg = Right ? WM_NCRBUTTONUP : Middle ? WM_NCMBUTTONUP : WM_NCLBUTTONUP;
            else if (Event->type() == QEvent::MouseButtonDblClick)
                Msg = Right ? WM_NCRBUTTONDBLCLK : Middle ? WM_NCMBUTTONDBLCLK : WM_NCLBUTTONDBLCLK;
            // The thread's mouse hooks see the message first.
            if (CallMouseHooks(Msg, MOUSEHOOKSTRUCT{Screen, Wnd, static_cast<UINT>(Hit), 0}) ||
                !IsWindow(Wnd))
                return;
            if (Filtered(Msg, static_cast<WPARAM>(Hit), PointToLParam(Screen))) return;
            TMsg M{Wnd, Msg, static_cast<WPARAM>(Hit), PointToLParam(Screen), 0, Screen};
            if (Application) Application->CancelHintFor(M);
            // As over the client area, the window chooses the cursor for the part of its frame
            // under the pointer (a strip it draws there may want its own).
            if (Event->type() == QEvent::MouseMove && IsWindow(Wnd))
                SendMessage(Wnd, WM_SETCURSOR, Wnd, MAKELPARAM(Hit, WM_MOUSEMOVE));
            if (IsWindow(Wnd)) SendMessage(Wnd, Msg, static_cast<WPARAM>(Hit), PointToLParam(Screen));
            return;
        }
        if (Event->type() == QEvent::MouseMove) {
            SendMessage(Wnd, WM_SETCURSOR, Wnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            if (!IsWindow(Wnd)) return;
        }
    }

    UINT Msg = WM_MOUSEMOVE;
    if (Event->type() != QEvent::MouseMove) {
        auto* B = static_cast<QMouseEvent*>(Event);
        const Qt::MouseButton Button = B->button();
        const int Index = Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0;
        static const UINT Down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT Up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static const UINT Dbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        if (Event->type() == QEvent::MouseButtonPress)
            Msg = Down[Index];
        else if (Event->type() == QEvent::MouseButtonRelease)
            Msg = Up[Index];
        else
            Msg = Target->ControlStyle().Contains(csDoubleClicks) ? Dbl[Index] : Down[Index];
    }
    if (CallMouseHooks(Msg, MOUSEHOOKSTRUCT{Screen, Wnd, HTCLIENT, 0}) || !IsWindow(Wnd)) return;
    if (Filtered(Msg, static_cast<WPARAM>(Keys), PointToLParam(Client))) return;
    if (Msg != WM_MOUSEMOVE && Application) {
        // A press ends the hint the window shows or is about to show.
        TMsg M{Wnd, Msg, static_cast<WPARAM>(Keys), PointToLParam(Client), 0, Screen};
        Application->CancelHintFor(M);
        if (!IsWindow(Wnd)) return;
    }
    SendMessage(Wnd, Msg, static_cast<WPARAM>(Keys), PointToLParam(Client));
}

namespace {

// The characters a press types: with Ctrl and without Alt, what the one table of Ctrl's
// characters (CtrlChar) says, whatever control text the toolkit brings; AltGr is no Ctrl here.
String TypedText(const String& Text, Word VK, bool Ctrl, bool Alt, bool Shift) {
    if (!Ctrl || Alt) return Text;
    const std::optional<Char> Typed = CtrlChar(VK, Shift ? TShiftState{ssShift} : TShiftState{});
    return Typed ? String(1, *Typed) : String();
}

} // namespace

// The key road. Every keyboard WM_CHAR and WM_SYSCHAR follows a key-down of the same press to the
// same window: controls keep per-key state from one key-down to the characters it types (a
// command's key types nothing), and a character that came alone would meet the state of the key
// before it. A typing key's code is its place's on the active layout (Keyboard.cpp); an input
// method's result comes as VK_PROCESSKEY (Imm.cpp, Edits.cpp).
void TQtWindow::KeyEvent(QEvent* Event) {
    auto* K = static_cast<QKeyEvent*>(Event);
    const bool Press = Event->type() == QEvent::KeyPress;
    const Word VK = KeyCodeOfEvent(K);
    // The modifiers before this key; the key itself counts from its press to its release.
    SyncModifierKeys(K->modifiers());
    SetKeyDown(VK, Press);

    // Keys go to the focus window when it is in this top-level window, else to this one.
    TWinControl* Target = FOwner->Control;
    if (TWinControl* F = FindControl(GetFocus()); F && TopLevelOf(F) == TopLevelOf(Target)) Target = F;

    if (Press && VK == VK_ESCAPE && DragInProgress()) {
        DragCancel();
        return;
    }

    const bool Alt = GetKeyState(VK_MENU) < 0;
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0;
    int KeyData = 1 | ((static_cast<int>(K->nativeScanCode()) & 0xFF) << 16);
    if (Alt) KeyData |= KF_ALTDOWN_BIT;
    if (Press && K->isAutoRepeat()) KeyData |= KF_REPEAT_BIT;
    if (!Press) KeyData |= static_cast<int>(KF_UP_BIT | KF_REPEAT_BIT);
    const bool Sys = (Alt && !Ctrl) || VK == VK_F10;

    if (!Press) {
        SendKeyRoad(Target, Sys ? WM_SYSKEYUP : WM_KEYUP, VK, KeyData);
        return;
    }
    String Text = TypedText(FromQt(K->text()), VK, Ctrl, Alt, GetKeyState(VK_SHIFT) < 0);
    // The Delete key's DEL is no character to type.
    if (VK == VK_DELETE) Text.erase(std::remove(Text.begin(), Text.end(), Char(0x7F)), Text.end());
    SendPressRoad(Target, VK, KeyData, Sys, Text);
}

// ---- The window of a control ----------------------------------------------------------------------

// The control and its window: here, where the window's private part is known.
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    FControlStyle.Include(csAcceptsControls);
}

TWinControl::~TWinControl() {
    // Children go first (the last first), then the window.
    while (!FControls.empty()) {
        TControl* C = FControls.back();
        Remove(C);
        delete C;
    }
    if (FParent) FParent->RemoveControl(this);
    DestroyHandle();
    ForgetKeyDowns();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    auto Priv = std::make_unique<TWindowPrivate>(this);
    QWidget* ParentWidget = FParent && FParent->FWindow ? FParent->FWindow->Widget.data() : nullptr;
    // A top-level pop-up tool window (drop-down lists and calendars) floats above its form
    // without a frame and never takes the activation, as the hint window does.
    const bool ToolPopup = !ParentWidget && (Params.Style & WS_POPUP) && (Params.ExStyle & WS_EX_TOOLWINDOW);
    Priv->Widget = new TQtWindow(Priv.get(), ParentWidget,
                                 ParentWidget ? Qt::Widget
                                 : ToolPopup  ? Qt::ToolTip | Qt::FramelessWindowHint
                                              : Qt::Window);
    TQtWindow* W = Priv->Widget;
    // A window made after its later siblings' (a child that was hidden when its parent's window
    // was made) lies under them, where it would lie had it been made in its turn.
    if (ParentWidget) {
        const auto& Siblings = FParent->FControls;
        for (auto It = std::find(Siblings.begin(), Siblings.end(), this); It != Siblings.end(); ++It)
            if (auto* S = dynamic_cast<TWinControl*>(*It);
                S && S != this && S->FWindow && S->FWindow->Widget &&
                S->FWindow->Widget->parentWidget() == ParentWidget) {
                W->stackUnder(S->FWindow->Widget);
                break;
            }
    }
    if (ToolPopup) W->setAttribute(Qt::WA_ShowWithoutActivating);
    // Hidden until UpdateShowing says otherwise: a child widget that was never hidden
    // explicitly would show with its parent even while the control is invisible.
    W->hide();
    FMarginsKnown = false;
    Priv->Margins = Margins();
    W->setGeometry(ToQt(WidgetBounds()));
    W->setEnabled(FEnabled);
    W->setAttribute(Qt::WA_InputMethodEnabled, FImeMode != imDisable);
    W->setWindowTitle(ToQt(Params.Caption));
    W->setCursor(QtCursorOf(Cursor()));
    Priv->Style = Params.Style;
    Priv->ExStyle = Params.ExStyle;
    Priv->ClassStyle = Params.ClassStyle;
    Priv->UpdateSeeThrough();
    FWindow = std::move(Priv);
    UpdateWindowGestures(this);
    FHandle = RegisterControlWindow(this);
    FWindow->Invalidate(QRegion(QRect(0, 0, FWidth, FHeight)), true);
}

void TWinControl::DestroyWnd() {
    if (!FHandle) return;
    FControlState.Include(csDestroyingHandle);
    const HWND Old = FHandle;
    GuiBarrier(this, [this] { Perform(WM_DESTROY); });
    if (FEraseCanvas) FEraseCanvas->FreeHandle();
    if (FWindow) {
        FWindow->ReleaseCanvases();
        if (TQtWindow* W = FWindow->Widget) {
            W->Detach();
            W->hide();
            delete W;
        }
        FWindow.reset();
    }
    UnregisterWindow(Old);
    ForgetWindow(Old);
    FHandle = 0;
    FShowing = false;
    FControlState.Exclude(csDestroyingHandle);
}

namespace {

// The layer's own pop-ups (drop-down lists, calendars, hints) are top-level windows, and while a
// modal form runs the toolkit gives the mouse only to that form's windows: a pop-up that shows
// then belongs to the modal form, so that its list takes hover and clicks.
void TieToolPopupToModalForm(QWidget* W) {
    if (!W->isWindow() || W->windowType() != Qt::ToolTip) return;
    QWindow* Modal = QGuiApplication::modalWindow();
    if (!Modal && !W->windowHandle()) return;
    W->winId();
    if (QWindow* Own = W->windowHandle(); Own && Own != Modal && Own->transientParent() != Modal)
        Own->setTransientParent(Modal);
}

} // namespace

void TWinControl::CMShowingChanged(TMessage&) {
    if (!FWindow || !FWindow->Widget) return;
    if (FShowing) TieToolPopupToModalForm(FWindow->Widget);
    FWindow->Widget->setVisible(FShowing);
}

TRect TWinControl::WidgetBounds() const {
    TRect R = BoundsRect();
    if (FParent && FParent->FWindow && !(FWindow && FWindow->Widget && FWindow->Widget->isWindow())) {
        const TRect& M = FParent->FWindow->Margins;
        R = Bounds(R.Left + M.Left, R.Top + M.Top, R.Width(), R.Height());
    }
    return R;
}

void TWinControl::PlaceChildWindows() {
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FWindow && W->FWindow->Widget)
            if (QWidget* Widget = W->FWindow->Widget; !Widget->isWindow()) {
                const QRect G = ToQt(W->WidgetBounds());
                if (Widget->geometry() != G) Widget->setGeometry(G);
            }
}

TPoint TWinControl::ClientOrigin() const {
    const TRect& M = FWindow ? FWindow->Margins : Margins();
    if (!FParent) {
        if (FWindow && FWindow->Widget) {
            const QPoint P = FWindow->Widget->mapToGlobal(QPoint(M.Left, M.Top));
            return {P.x(), P.y()};
        }
        return {FLeft + M.Left, FTop + M.Top};
    }
    const TPoint P = FParent->ClientOrigin();
    return {P.X + FLeft + M.Left, P.Y + FTop + M.Top};
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const int OldW = FWidth, OldH = FHeight;
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FWindow && FWindow->Widget && !FWindow->UpdatingFromWidget) {
        QWidget* W = FWindow->Widget;
        const QRect G = ToQt(WidgetBounds());
        if (W->isWindow()) {
            if (W->pos() != G.topLeft()) W->move(G.topLeft());
            if (W->size() != G.size()) W->resize(G.size());
        } else if (W->geometry() != G) {
            W->setGeometry(G);
        }
    }
    if (FWindow && (FWidth != OldW || FHeight != OldH)) {
        const QRect All(0, 0, FWidth, FHeight);
        const Cardinal Class = FWindow->ClassStyle;
        if ((FWidth != OldW && (Class & CS_HREDRAW)) || (FHeight != OldH && (Class & CS_VREDRAW))) {
            FWindow->Invalidate(QRegion(All), true);
        } else {
            // The frame moved with the edges; of the client area, what the new size uncovers.
            const TRect& M = FWindow->Margins;
            const QRect Client = FWindow->ClientArea();
            const QRect Old(M.Left, M.Top, std::max(OldW - M.Left - M.Right, 0),
                            std::max(OldH - M.Top - M.Bottom, 0));
            FWindow->Invalidate((QRegion(All) - QRegion(Client)) + (QRegion(Client) - QRegion(Old)), true);
        }
    }
}

void TWinControl::PaintControls(HDC, TControl* First) {
    if (!FWindow) return;
    auto It = First ? std::find(FControls.begin(), FControls.end(), First) : FControls.begin();
    const QRect Client = FWindow->ClientArea();
    for (; It != FControls.end(); ++It) {
        TControl* C = *It;
        if (dynamic_cast<TWinControl*>(C) || !C->Visible()) continue;
        const QRect Area = ToQt(C->BoundsRect()).translated(Client.topLeft());
        // The background went over the region's bounding box (the canvases clip to it): every
        // control in that box paints again, not only those in the region itself.
        if (!FWindow->PaintRegion.boundingRect().intersects(Area)) continue;
        C->Perform(WM_PAINT);
    }
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) {
    // On a mirrored canvas the picture keeps its own direction, in the mirrored place.
    if (const int Mirror = Canvas->MirrorWidth(); Mirror > 0) {
        Canvas->SetMirrorWidth(0);
        TScopeExit Again([Canvas, Mirror] { Canvas->SetMirrorWidth(Mirror); });
        PaintTo(Canvas, Mirror - X - Width(), Y);
        return;
    }
    HandleNeeded();
    if (!FWindow || !FWindow->Widget) return;
    // A window off the screen holds no picture: the grab paints one for itself and lets it go.
    TWindowPrivate* const Window = FWindow.get();
    const HWND Wnd = FHandle;
    const bool Borrowed = Window->PictureDropped;
    if (Borrowed) Window->PictureShown();
    TScopeExit GiveBack([&] {
        if (Borrowed && IsWindow(Wnd) && !(Window->Widget && Window->Widget->isVisible()))
            Window->DropPicture();
    });
    // A shared picture checked first: what the windows inside uncovered is painted with the rest.
    FWindow->EnsureBuffer();
    // A copy painted whole covers the places of the windows inside, which a window sharing the
    // shown picture leaves to them: it paints a picture of its own (and shares again when shown).
    const bool OwnCopy = FControlState.Contains(csPaintCopy) && PaintsWholeCopy();
    if (OwnCopy && FWindow->StoreView.On && !FWindow->ChildPart().isEmpty()) FWindow->LeaveStore(true);
    UpdateWindow(FHandle);
    if (!FWindow || !FWindow->Widget) return;
    FWindow->ReleaseCanvases();
    FWindow->TakeOutCaret(true);
    QPainter* P = CanvasPainter(Canvas);
    P->drawImage(QPoint(X, Y), FWindow->Buffer);
    // Native widgets inside the window (the text of edits) paint themselves.
    for (QWidget* Child : FWindow->Widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!OwnCopy && !dynamic_cast<TQtWindow*>(Child) && Child->isVisibleTo(FWindow->Widget))
            Child->render(P, QPoint(X, Y) + Child->pos(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (OwnCopy) return;
    const QPoint Origin = FWindow->ClientArea().topLeft();
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->Visible())
            W->PaintTo(Canvas, X + Origin.x() + W->Left(), Y + Origin.y() + W->Top());
}

bool ApplicationExists() {
    return QCoreApplication::instance() != nullptr;
}

bool GuiApplicationExists() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool WidgetApplicationExists() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool QueueToolkitCall(std::function<void()> Call) {
    auto* App = QCoreApplication::instance();
    return App && QMetaObject::invokeMethod(App, std::move(Call), Qt::QueuedConnection);
}

void RestackWindow(TWindowPrivate* Window, bool TopMost) {
    QWidget* Q = Window->Widget;
    if (!Q) return;
    // Top-level windows on the offscreen platform have no stacking (and say so).
    if (!Q->isWindow() || QGuiApplication::platformName() != u"offscreen") {
        if (TopMost)
            Q->raise();
        else
            Q->lower();
    }
}

void EnableWindowWidget(TWindowPrivate* Window, bool Enabled) {
    if (Window->Widget) Window->Widget->setEnabled(Enabled);
}

void EnableWindowInputMethod(TWindowPrivate* Window, bool Enabled) {
    if (!Window->Widget) return;
    Window->Widget->setAttribute(Qt::WA_InputMethodEnabled, Enabled);
    if (qGuiApp && QGuiApplication::focusObject() == Window->Widget.data())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

const TRect& WindowMargins(const TWindowPrivate* Window) {
    return Window->Margins;
}

void SetWindowMargins(TWindowPrivate* Window, const TRect& Margins) {
    Window->Margins = Margins;
}

void SetWindowRedraw(TWindowPrivate* Window, bool On) {
    if (Window->RedrawOff != On) return;
    Window->RedrawOff = !On;
    // What was invalidated while it was off was asked for then and refused: asked for again.
    if (On && !Window->Invalid.isEmpty()) Window->RequestUpdate(Window->Invalid);
}

void InvalidateWindow(TWindowPrivate* Window, bool Erase) {
    Window->Invalidate(QRegion(QRect(0, 0, Window->Control->Width(), Window->Control->Height())), Erase);
}

void SetWindowTitle(TWindowPrivate* Window, const String& Title) {
    if (Window->Widget && Window->Widget->isWindow()) Window->Widget->setWindowTitle(ToQt(Title));
}

void DrawOnWindowPicture(TWinControl* Control, const std::function<void(TCanvas* Canvas)>& Draw) {
    TWindowPrivate* const W = Control->WindowPrivate();
    if (!W || W->Buffer.isNull()) return;
    TCanvas C;
    BindCanvas(&C, &W->Buffer);
    TScopeExit Release([&] { ReleaseCanvas(&C); });
    Draw(&C);
}

bool PaintWindowFrame(TWinControl* Control, const TCreateParams& Params) {
    TWindowPrivate* const W = Control->WindowPrivate();
    if (W->Buffer.isNull()) return false;
    FlushHeldText();
    BeginCanvasPainters(&W->Buffer);
    const QRect All(0, 0, Control->Width(), Control->Height());
    // Within a paint cycle only the part of the frame being painted is drawn again (a scroll
    // bar's move repaints that bar, not the whole frame).
    QRegion Frame = QRegion(All) - QRegion(W->ClientArea());
    if (!W->PaintRegion.isEmpty()) Frame &= W->PaintRegion;
    if (Frame.isEmpty()) return false;
    // The frame's own rectangles, filled one by one: a painter clipped to the ring round the
    // client area would draw span by span, many times slower. Opaque colours are written where
    // they lie in a 32-bit picture, what the painter's fill writes there (it fills narrow pieces,
    // the edges' lines as tall as the window, row by row, a call for each pixel); a painter is
    // begun only for what else there is.
    QImage& Picture = W->Buffer;
    const bool Direct = Has32BitPixels(Picture);
    std::optional<QPainter> P;
    uchar* const Bits = Direct ? Picture.bits() : nullptr;
    const qsizetype Stride = Picture.bytesPerLine();
    // Narrow pieces (the edges' lines, as tall as the window) are gathered and then written in one
    // pass down the rows, each row's pieces in the order they came: a pass per line would bring
    // every row of the picture in again.
    struct TStrip {
        QRect Piece;
        QRgb Pixel;
    };
    std::array<TStrip, 16> Strips;
    size_t StripCount = 0;
    auto WriteStrips = [&] {
        if (StripCount == 0) return;
        int Top = INT_MAX, Bottom = INT_MIN;
        for (size_t I = 0; I < StripCount; ++I) {
            Top = std::min(Top, Strips[I].Piece.top());
            Bottom = std::max(Bottom, Strips[I].Piece.bottom());
        }
        for (int Y = Top; Y <= Bottom; ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Bits + Y * Stride);
            for (size_t I = 0; I < StripCount; ++I) {
                const QRect& Piece = Strips[I].Piece;
                if (Y < Piece.top() || Y > Piece.bottom()) continue;
                FillRow(Line + Piece.left(), Piece.width(), Strips[I].Pixel);
            }
        }
        StripCount = 0;
    };
    auto Fill = [&](const QRect& Area, const QColor& Color, const QRegion& Within) {
        for (const QRect& Part : Within) {
            const QRect Piece = Part.intersected(Area) & Picture.rect();
            if (Piece.isEmpty()) continue;
            const bool Written = Direct && Color.alpha() == 255;
            if (Written && Piece.width() <= 4) {
                if (StripCount == Strips.size()) WriteStrips();
                Strips[StripCount++] = {Piece, Color.rgba()};
                continue;
            }
            // What this piece covers of the gathered ones is written first.
            for (size_t I = 0; I < StripCount; ++I)
                if (!Written || Strips[I].Piece.intersects(Piece)) {
                    WriteStrips();
                    break;
                }
            if (Written) {
                FillPixels(Picture, Piece, Color.rgba());
            } else {
                if (!P) P.emplace(&Picture);
                P->fillRect(Piece, Color);
            }
        }
    };
    // A line of one pixel from (X1, Y1) to (X2, Y2), both ends included.
    auto Line = [&](int X1, int Y1, int X2, int Y2, TColor Color) {
        Fill(QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2))),
             QtColor(Color), Frame);
    };
    TRect R = Bounds(0, 0, Control->Width(), Control->Height());
    // The edge's lines below cover the ring of its width round the window: the colour goes
    // only where they do not.
    const int Edge = (Params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (Params.Style & WS_BORDER) ? 1 : 0;
    if (Edge > 0 && Control->Width() > 2 * Edge && Control->Height() > 2 * Edge)
        Fill(All, QtColor(Control->Color()), Frame.intersected(All.adjusted(Edge, Edge, -Edge, -Edge)));
    else
        Fill(All, QtColor(Control->Color()), Frame);
    if (Params.ExStyle & WS_EX_CLIENTEDGE) {
        // The sunken edge: shadow and dark shadow on top and left, highlight and light below.
        Line(R.Left, R.Top, R.Right - 2, R.Top, clBtnShadow);
        Line(R.Left, R.Top, R.Left, R.Bottom - 2, clBtnShadow);
        Line(R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1, clBtnHighlight);
        Line(R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1, clBtnHighlight);
        Line(R.Left + 1, R.Top + 1, R.Right - 3, R.Top + 1, cl3DDkShadow);
        Line(R.Left + 1, R.Top + 1, R.Left + 1, R.Bottom - 3, cl3DDkShadow);
        Line(R.Left + 1, R.Bottom - 2, R.Right - 2, R.Bottom - 2, cl3DLight);
        Line(R.Right - 2, R.Top + 1, R.Right - 2, R.Bottom - 2, cl3DLight);
    } else if (Params.Style & WS_BORDER) {
        Line(R.Left, R.Top, R.Right - 1, R.Top, clWindowFrame);
        Line(R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1, clWindowFrame);
        Line(R.Left, R.Top, R.Left, R.Bottom - 1, clWindowFrame);
        Line(R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1, clWindowFrame);
    }
    WriteStrips();
    if (P) P->end();
    return true;
}

// ---- TControlCanvas on a window's picture ---------------------------------------------------------

void TControlCanvas::FreeHandle() {
    if (FBoundWindow) {
        if (TWindowPrivate* W = FBoundWindow->WindowPrivate()) std::erase(W->BoundCanvases, this);
        FBoundWindow = nullptr;
    }
    ReleaseCanvas(this);
}

void TControlCanvas::CreateHandle() {
    if (!FControl) return;
    auto* Win = dynamic_cast<TWinControl*>(FControl);
    TWinControl* Host = Win ? Win : FControl->Parent();
    if (!Host) throw EInvalidOperation(u"Control '" + FControl->Name() + u"' has no parent window");
    Host->HandleNeeded();
    TWindowPrivate* W = Host->WindowPrivate();
    if (!W) return;
    W->EnsureBuffer();
    if (W->Buffer.isNull() && (W->PictureDropped || W->Covered)) {
        // Off the screen: what the canvas draws is lost, the window is painted whole when it shows.
        if (W->NoPicture.isNull()) W->NoPicture = QImage(1, 1, QImage::Format_RGB32);
        const TRect None = Rect(0, 0, 0, 0);
        BindCanvas(this, &W->NoPicture, TPoint{0, 0}, &None);
        FBoundWindow = Host;
        W->BoundCanvases.push_back(this);
        return;
    }
    // Sharing the shown picture, a window never draws where the windows inside it are.
    const QRegion Own = W->OwnPart();
    if (FWholeWindow && Win) {
        TRect Whole = Rect(0, 0, W->Buffer.width(), W->Buffer.height());
        // During a paint cycle only the area being painted may change, the frame as well: a
        // part of it made invalid alone is all that is drawn again.
        if (W->Painting) IntersectRect(Whole, Whole, FromQt(W->PaintRegion.boundingRect()));
        BindCanvas(this, &W->Buffer, TPoint{0, 0}, &Whole, &Own);
        FBoundWindow = Host;
        W->BoundCanvases.push_back(this);
        return;
    }
    const QRect Client = W->ClientArea();
    TPoint Origin{Client.left(), Client.top()};
    TRect Clip = Rect(0, 0, Client.width(), Client.height());
    if (!Win) {
        Origin.X += FControl->Left();
        Origin.Y += FControl->Top();
        TRect Own = Rect(0, 0, FControl->Width(), FControl->Height());
        OffsetRect(Clip, -FControl->Left(), -FControl->Top());
        IntersectRect(Clip, Clip, Own);
    }
    if (W->Painting) {
        // During a paint cycle only the area being painted may change: its part in the client
        // area (a scroll bar painted with it lies outside).
        const QRect Box = W->PaintRegion.intersected(Client).boundingRect().translated(-Origin.X, -Origin.Y);
        IntersectRect(Clip, Clip, FromQt(Box));
    }
    BindCanvas(this, &W->Buffer, Origin, &Clip, &Own);
    if (W->Painting) HoldCanvasText(this);
    FBoundWindow = Host;
    W->BoundCanvases.push_back(this);
}

void TControlCanvas::Changed() {
    TCanvas::Changed();
    // Drawn outside a paint cycle: only the area the canvas may draw on is shown again.
    if (FBoundWindow && FBoundWindow->WindowPrivate() && !FBoundWindow->WindowPrivate()->Painting)
        FBoundWindow->WindowPrivate()->RequestUpdate(QRegion(CanvasDeviceClip(this)));
}

// ---- Window pictures and styles -------------------------------------------------------------------

void SaveControlImage(TWinControl* Control, const String& FileName) {
    Control->HandleNeeded();
    Control->Update();
    TQtWindow* W = WindowOf(Control);
    if (!W) throw EInvalidOperation(u"Control '" + Control->Name() + u"' has no window");
    // Whole through the one writer, as every file is written.
    const QByteArray Png = EncodeImage(W->grab().toImage(), "PNG", -1);
    SaveFileSafe(FileName, std::string_view(Png.constData(), std::size_t(Png.size())));
}

LONG_PTR GetWindowLong(HWND Wnd, int Index) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return 0;
    if (Index == GWL_STYLE) return C->WindowPrivate()->Style;
    if (Index == GWL_EXSTYLE) return C->WindowPrivate()->ExStyle;
    return 0;
}

LONG_PTR SetWindowLong(HWND Wnd, int Index, LONG_PTR Value) {
    TWinControl* C = FindControl(Wnd);
    if (!C || !C->WindowPrivate()) return 0;
    Cardinal* Slot = Index == GWL_STYLE     ? &C->WindowPrivate()->Style
                     : Index == GWL_EXSTYLE ? &C->WindowPrivate()->ExStyle
                                            : nullptr;
    if (!Slot) return 0;
    const LONG_PTR Old = *Slot;
    *Slot = static_cast<Cardinal>(Value);
    if (Index == GWL_EXSTYLE) C->WindowPrivate()->UpdateSeeThrough();
    return Old;
}
