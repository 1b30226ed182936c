#pragma once
// Internal to the GUI layer (included by its .cpp files only): the Qt widget behind a window
// handle, its back buffer, and the translation of Qt's events into messages.
//
// Each TWinControl with a handle owns one TQtWindow through TWindowPrivate. The widget covers the
// whole window (non-client frame included); its back buffer (a QImage as large as the window)
// holds the window's picture. Canvases draw into the buffer at any time; WM_PAINT repaints the
// invalid area into it; Qt's paint event only shows the buffer (and the caret over it).
//
// A window with no widget over it (an editor shown alone, a leaf control whose siblings do not
// overlap it, a form or panel whose windows inside paint their places whole) keeps no picture of
// its own: its buffer is its part of the picture the toolkit shows for the top-level window (the
// backing store), so canvases and WM_PAINT draw straight into what is shown and the paint event
// copies nothing. It never draws where the windows inside it are, and paints what they uncover.
// The caret is XORed into that picture and taken out again before anything draws or reads it.
// Whatever breaks the conditions (a widget put in or over it, a move, the top-level's picture made
// anew) ends the sharing at the next check: the window takes a copy of its pixels, or is painted
// whole.
//
// Only what is on screen holds a picture: a window hidden after it was shown (a page of a page
// control that another page covers, a closed form, the children of either) gives its buffer up,
// its canvases draw on nothing, as a hidden window's do on the system the forms come from, and
// it is painted whole when it shows again. A window that the windows inside it cover whole (a
// form filled by its editor) holds none either. So the memory of pictures follows the screen, not
// the number of windows open.

#include "platform/gui/Binding.h"
#include "platform/gui/Controls.h"
#include "platform/base/Threads.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class TQtWindow;
class QInputMethodEvent;
class QKeyEvent;

inline QString ToQt(const String& S) {
    return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size()));
}
inline String FromQt(const QString& S) {
    return String(reinterpret_cast<const char16_t*>(S.utf16()), static_cast<std::size_t>(S.size()));
}
inline QRect ToQt(const TRect& R) {
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}
inline TRect FromQt(const QRect& R) {
    return Bounds(R.x(), R.y(), R.width(), R.height());
}

struct TWindowPrivate {
    explicit TWindowPrivate(TWinControl* AControl) : Control(AControl) {}

    TWinControl* Control;
    QPointer<TQtWindow> Widget;
    QImage Buffer;                              // the window's picture, window coordinates
    QRegion Invalid;                            // window coordinates, waiting for WM_PAINT
    bool EraseNeeded = false;                   // WM_ERASEBKGND before the next WM_PAINT
    bool Painting = false;                      // inside a paint cycle
    QRegion PaintRegion;                        // the area being painted (window coordinates)
    std::vector<TControlCanvas*> BoundCanvases; // canvases drawing into Buffer now
    TRect Margins;                              // non-client thickness: Left, Top, Right, Bottom
    Cardinal Style = 0;                         // WS_* of CreateParams, then SetWindowLong
    Cardinal ExStyle = 0;                       // WS_EX_* likewise
    Cardinal ClassStyle = 0;                    // CS_* of CreateParams
    // A child window with WS_EX_TRANSPARENT: its picture starts clear at every paint, so the
    // parent shows wherever the window paints nothing.
    bool SeeThrough = false;
    bool UpdatingFromWidget = false;
    // Hidden after it was shown: no buffer until it shows again (or a grab makes one for itself).
    bool PictureDropped = false;
    // WM_SETREDRAW turned it off: nothing paints it, and what is invalidated waits for it to be on.
    bool RedrawOff = false;
    QImage NoPicture; // what the canvases of a window without a picture draw on, and lose
    // Buffer is a view of the top-level window's shown picture (On): at Offset in Image, whose
    // bits were at Pixels (to notice the image made anew) and whose size was Size. A cache of
    // where the window's pixels are shown: StoreViewValid checks it before each use, LeaveStore
    // and DropPicture end it (Drop).
    struct TStoreView {
        bool On = false;
        const QImage* Image = nullptr;
        const uchar* Pixels = nullptr;
        QSize Size;
        QPoint Offset;
        void Drop() {
            On = false;
            Image = nullptr;
            Pixels = nullptr;
        }
    } StoreView;
    // A top-level window: the pixels of the toolkit's shown picture that were last readied for
    // writing (a picture made anew, at the first show or a resize, is readied at its first paint).
    const uchar* ShownReadied = nullptr;
    // A top-level window whose picture was made at its showing (ReadyShownPictureAhead) and that
    // no window of it has painted in yet: until then the windows inside keep pictures of their
    // own, as where the picture is made by the first paint.
    bool PictureAheadOfPaint = false;
    QRegion CaretShown; // the caret's pixels XORed into the shared picture (window coordinates)
    // Shared: where the windows inside it lay at the last look (window coordinates). The shown
    // picture there holds their pixels, not this window's: what they uncover is painted anew.
    QRegion Under;
    // Its windows inside cover it whole: no picture, its canvases draw on nothing.
    bool Covered = false;
    TPoint MinPosition{-1, -1}; // of the window placement; kept, the window manager places icons
    TPoint MaxPosition{-1, -1};
    // A top-level window's bounds while it was last neither minimised nor maximised.
    TRect NormalBounds;
    bool HasNormalBounds = false;
    bool DefaultPlaced = false; // a form of default position has taken its place on the screen
    QPointer<QWidget> MenuBar;  // a form's menu bar, at the top of the non-client area
    // The window's own scroll bars (ScrollBars.cpp); made with the first use.
    std::shared_ptr<struct TWindowScrollBars> ScrollBars;

    // The client area inside the window.
    QRect ClientArea() const;
    void EnsureBuffer();
    // The window left the screen: its buffer goes, and with it what waits to be painted.
    void DropPicture();
    // The window is on the screen again: it is painted whole.
    void PictureShown();
    // Follows WS_EX_TRANSPARENT of ExStyle (at creation and on SetWindowLong).
    void UpdateSeeThrough();
    // Whether the opaque windows inside it leave nothing of it to show.
    bool CoveredWhole() const;
    // The shown picture of the top-level window this window may draw into, and where (null when it
    // must keep a picture of its own; then Covered, if given, gathers what covers it, in window
    // coordinates). Widgets inside it may be windows that paint themselves whole over it (it never
    // draws where they are) and the form's menu bar (above the client area).
    QImage* SharedPicture(QPoint& Offset, QRegion* Covered = nullptr) const;
    // Where the widgets inside it lie (window coordinates).
    QRegion ChildPart() const;
    // Where it may draw now (window coordinates): all of it with a picture of its own; sharing the
    // shown picture, not where the widgets inside it are (the menu bar only in a paint of its part,
    // which the bar paints over afterwards).
    QRegion OwnPart() const;
    // Whether Buffer still is the view it was made as; if not, the window keeps a picture of its
    // own again (with its pixels, when only something over or inside it ended the sharing).
    bool StoreViewValid();
    // Resized where it stands: its view of the shown picture takes the new size and keeps its
    // pixels (the resize marked what it uncovers). False when anything else changed.
    bool ResizedInStore();
    // Buffer becomes a view of Store at Offset, with the pixels of the buffer it had (if any).
    void EnterStore(QImage* Store, const QPoint& Offset);
    // The window keeps a picture of its own again: a copy of its pixels (or none, to paint whole).
    void LeaveStore(bool KeepPixels);
    // The caret's pixels leave the shared picture (Flush: and that part is shown again).
    void TakeOutCaret(bool Flush);
    // In the paint event, over a shared picture: the caret XORed in where it is now.
    void PutInCaret(const QRegion& Painted);
    // Ends every canvas painting into the buffer (before it is shown, resized or freed).
    void ReleaseCanvases();
    void Invalidate(const QRegion& Region, bool Erase);
    // Asks the toolkit to show Region (window coordinates) again: the request waits in
    // UpdateRequested for the message loop's next round, which paints what it finds at once
    // (see FlushUpdateRequests).
    void RequestUpdate(const QRegion& Region);
    QRegion UpdateRequested;
    // What the requests handed to the toolkit asked to show, until its paint comes: a paint of
    // anything else is the toolkit's own (a window over this one hidden or moved away).
    QRegion UpdateHandedOver;
    // Runs WM_NCPAINT, WM_ERASEBKGND and WM_PAINT for the invalid area, into the buffer.
    void PaintInvalid();
    // Moves buffer pixels of Area (window coordinates) by (DX, DY) within Clip; with Invalidate
    // what they uncovered is invalidated (and erased first with Erase).
    void Scroll(int DX, int DY, const QRect& Area, const QRect& Clip, bool Invalidate, bool Erase);
    void LayoutMenuBar();
    // The menu bar came or went: the client area starts below it, children move with it.
    void MenuBarChanged();
    // A scroll bar was shown or hidden: the client area is measured again, the frame repainted,
    // the children realigned, and the window gets WM_SIZE.
    void ScrollBarsChanged();
};

class TQtWindow : public QWidget {
public:
    TQtWindow(TWindowPrivate* AOwner, QWidget* AParent, Qt::WindowFlags Flags);
    ~TQtWindow() override;

    TWindowPrivate* Owner() const { return FOwner; }
    void Detach() { FOwner = nullptr; }
    // A top-level window just shown: the toolkit's picture of it is made now, not at its first
    // paint, and its pages are first touched on another thread while the program goes on to
    // that paint (a first touch of each page costs several microseconds, even of a page readied
    // for writing). The thread is waited for before the window paints, and before the picture
    // can be made anew or dropped: before the window is resized or hidden, and before it goes.
    void ReadyShownPictureAhead();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    // The input method asks where the composition goes (ImCursorRectangle), in which font, and
    // whether the window takes composed text.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

private:
    TWindowPrivate* FOwner;
    std::unique_ptr<TThread> FPictureReadier;
    // A pinch's scale is the fingers' distance against their distance where they pressed. The
    // toolkit's pinch measures from the first move of two fingers instead, so the ratio of the
    // two start distances is kept to correct it; 0 until two fingers moved.
    double FPinchStartRatio = 0;
    bool FPinchNewSequence = true;
    void NoteTouch(QEvent* Event);
    bool HandleEvent(QEvent* Event);
    void MouseEvent(QEvent* Event);
    void KeyEvent(QEvent* Event);
};

// Hands the windows' waiting update requests to the toolkit. With Now, a window alone in its
// top-level window among them is painted at once (the toolkit paints it and shows it without a
// posted request, which would wake the loop); the others get a request the loop paints. Called at
// the start of each round of the message loop (Now), and by the toolkit's own loops before they
// look for events (modal dialogs, menus, a drag), so that no request waits for long.
void FlushUpdateRequests(bool Now);
// Whether any window's update request waits.
bool UpdateRequestsWaiting();
// While it lives, a round of the message loop hands the toolkit its events: the waiting update
// requests are left for the round's next one (at the start of which it paints them), so that a
// window is painted once a round. A loop of the toolkit's own begun meanwhile hands them over.
class TRoundEvents {
public:
    TRoundEvents();
    ~TRoundEvents();
    TRoundEvents(const TRoundEvents&) = delete;
    TRoundEvents& operator=(const TRoundEvents&) = delete;

private:
    int FWas;
};
// While it lives, the toolkit's passes that the layer runs itself inside a round (a wait on the
// toolkit's events, at the round's loop level) hand the waiting requests over, as the toolkit's own
// loops do: nothing that waits is left unpainted for as long as the wait lasts.
class TToolkitPasses {
public:
    TToolkitPasses();
    ~TToolkitPasses();
    TToolkitPasses(const TToolkitPasses&) = delete;
    TToolkitPasses& operator=(const TToolkitPasses&) = delete;

private:
    int FWas;
};

// Whether a widget is one of the layer's: a window, or a widget inside one (the native text
// widgets of edits).
bool IsLayerWidget(QWidget* Widget);

// The toolkit's focus event at a window's widget (or at the native widget inside it), echoed into
// the layer's focus: a focus-in gives the window the focus, a focus-out to no widget of the layer
// takes it away. While a focus change runs, the toolkit's focus only echoes it.
void EchoToolkitFocus(HWND Wnd, QEvent* Event);

// The toolkit's accessibility asks the layer's windows (WM_GETOBJECT) what to tell the tools;
// called as a window is made.
void EnsureAccessibilityFactory();

// The widget of a handle (null for an unknown handle or a hidden window).
QWidget* WidgetOfHandle(HWND Wnd);
TQtWindow* WindowOf(const TWinControl* Control);

// Virtual-key code of a Qt key, by our own table (US layout for shifted symbols): for keys off
// the typing block, and for key events that carry no key place.
Word VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers);
// The virtual-key code of a key event: a typing key's by its place on the active layout, never by
// Shift (Keyboard.cpp); a release has its press's code.
Word KeyCodeOfEvent(const QKeyEvent* Event);
TCursor CursorOfShape(Qt::CursorShape Shape);
Qt::CursorShape ShapeOfCursor(TCursor Cursor);
// The toolkit cursor of a cursor handle: a standard cursor (through the screen's table) or one
// made by CreateBitmapCursor.
QCursor QtCursorOf(HCURSOR Cursor);

// Menus: the menu unit learns of a form's Menu (and of its window being made) through the hook,
// and puts its menu bar widget in with SetFormMenuBar (null removes it); the bar's height is
// taken from the client area, as a menu bar is non-client area on the system the forms come from.
void SetFormMenuHook(std::function<void(TCustomForm* Form)> Hook);
void SetFormMenuBar(TCustomForm* Form, QWidget* MenuBar);

// The Qt application became active or inactive.
void ApplicationActiveChanged(bool Active);

// The key and mouse-button state table behind GetKeyState.
void SetKeyDown(int VirtualKey, bool Down);
void SyncModifierKeys(Qt::KeyboardModifiers Modifiers);
void SyncMouseButtons(Qt::MouseButtons Buttons);

// A window's input method events as its WM_IME_* messages (Imm.h).
void DeliverInputMethodEvent(HWND Wnd, QInputMethodEvent* Event);
