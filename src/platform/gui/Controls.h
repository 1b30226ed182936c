#pragma once
// Controls: TControl (bounds, alignment, anchors, colour and font, mouse, the message model),
// TWinControl (a window with a handle, children, focus, keys), TGraphicControl (no window of
// its own: it paints on its parent's picture), TCustomControl (a window that paints itself on
// its canvas), and TControlCanvas.
//
// Messages: every message a control receives goes through WindowProc (replaceable, by default
// WndProc). WndProc does the common work (mouse routing, dragging, hints) and calls Dispatch,
// which hands each message to its handler (WMPaint, CMEnabledChanged…) or to DefaultHandler.
// A descendant handles a message by overriding its handler (and calling the inherited one for
// the default behaviour), by overriding Dispatch with a switch of its own, or by overriding
// WndProc.
//
// Windows: a TWinControl's window (a Qt widget of the layer) is created lazily, when its handle
// is first needed, so that a control can be built, laid out and measured without a window and
// without a GUI application object. Bounds, client area and alignment never depend on whether a
// window exists.

#include "platform/base/Component.h"
#include "platform/base/Geometry.h"
#include "platform/base/Set.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TDragDockObject;
class TControlCanvas;
class TBasicAction;
struct TWindowPrivate;

DECLARE_EXCEPTION(EInvalidControlOperation, EInvalidOperation)

// ---- Enumerations and sets --------------------------------------------------------------------

DECLARE_ENUM(TAlign, Byte, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
using TAlignSet = TSet<TAlign>;
DECLARE_ENUM(TAnchorKind, Byte, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;

DECLARE_ENUM(TControlStyleItem, Byte, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents,
             csFramed, csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
             csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents,
             csNeedsBorderPaint, csParentBackground)
using TControlStyle = TSet<TControlStyleItem>;

DECLARE_ENUM(TControlStateItem, Byte, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded,
             csFocusing, csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking,
             csDesignerHide, csPanning, csRecreating, csAligning)
using TControlState = TSet<TControlStateItem>;

// How a control's text sits between its left and right edges.
DECLARE_ENUM(TAlignment, Byte, taLeftJustify, taRightJustify, taCenter)
// Which way a control reads and lays out: bdRightToLeft mirrors the layout (text aligned to the
// right, buttons and columns from the right edge) and reads right to left; bdRightToLeftNoAlign
// reads right to left with the scroll bar on the left; bdRightToLeftReadingOnly only reads right
// to left.
DECLARE_ENUM(TBiDiMode, Byte, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)

DECLARE_ENUM(TDragMode, Byte, dmManual, dmAutomatic)
// What a drag of the control does: dkDrag drags it onto a target (OnDragOver, OnDragDrop); dkDock
// takes the control itself to a dock site, or out of its parent to float in a window of its own.
DECLARE_ENUM(TDragKind, Byte, dkDrag, dkDock)
DECLARE_ENUM(TDragState, Byte, dsDragEnter, dsDragLeave, dsDragMove)
DECLARE_ENUM(TDragMessage, Byte, dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget)

// Controls' own border (a window with a single-line edge); the form's border styles live in
// Forms.h.
namespace Controls {
DECLARE_ENUM(TBorderStyle, Byte, bsNone, bsSingle)
}
using Controls::TBorderStyle;

// A window's bevel: a 3-D edge in its frame, outside the client area. The kind chooses the
// look (bkNone: no bevel and no room for one), the cuts the inner and outer rings (bvSpace
// takes the room and draws nothing), the edges which sides carry it.
DECLARE_ENUM(TBevelCut, Byte, bvNone, bvLowered, bvRaised, bvSpace)
DECLARE_ENUM(TBevelEdge, Byte, beLeft, beTop, beRight, beBottom)
using TBevelEdges = TSet<TBevelEdge>;
DECLARE_ENUM(TBevelKind, Byte, bkNone, bkTile, bkSoft, bkFlat)

DECLARE_ENUM(TImeMode, Byte, imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata,
             imKata, imChinese, imSHanguel, imHanguel)

// ---- Cursors ----------------------------------------------------------------------------------

using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSize = -5;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Cursors of the program's own pictures. A pixel of the image's transparent colour (when the
// bitmap is transparent) or with alpha 0 lets what lies below show; HotSpot is the pixel that
// points. The answer is a handle of its own for SetCursor and TScreen::Cursors, valid until
// DestroyCursor frees it (which answers false for a handle it does not know).
HCURSOR CreateBitmapCursor(const TBitmap* Image, const TPoint& HotSpot);
bool DestroyCursor(HCURSOR Cursor);
// The picture and hot spot of a cursor made by CreateBitmapCursor (false for any other).
bool GetBitmapCursor(HCURSOR Cursor, TBitmap* Image, TPoint& HotSpot);
// The cursor SetCursor showed last.
HCURSOR GetCursor();

// ---- Window creation parameters ---------------------------------------------------------------

enum : Cardinal {
    WS_OVERLAPPED = 0x00000000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_GROUP = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_HSCROLL = 0x00100000,
    WS_VSCROLL = 0x00200000,
    WS_DLGFRAME = 0x00400000,
    WS_BORDER = 0x00800000,
    WS_CAPTION = 0x00C00000,
    WS_MAXIMIZE = 0x01000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_DISABLED = 0x08000000,
    WS_VISIBLE = 0x10000000,
    WS_MINIMIZE = 0x20000000,
    WS_CHILD = 0x40000000,
    WS_POPUP = 0x80000000,
    WS_EX_DLGMODALFRAME = 0x00000001,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_ACCEPTFILES = 0x00000010,
    WS_EX_TRANSPARENT = 0x00000020,
    WS_EX_TOOLWINDOW = 0x00000080,
    WS_EX_WINDOWEDGE = 0x00000100,
    WS_EX_CLIENTEDGE = 0x00000200,
    WS_EX_RIGHT = 0x00001000,
    WS_EX_RTLREADING = 0x00002000,
    WS_EX_LEFTSCROLLBAR = 0x00004000,
    WS_EX_CONTROLPARENT = 0x00010000,
    WS_EX_APPWINDOW = 0x00040000,
    // A window that mirrors its client picture (TCanvas::SetMirrorWidth) has its horizontal
    // scroll bar run mirrored as well: the start at the right.
    WS_EX_LAYOUTRTL = 0x00400000,
};

// Window class styles: a change of the window's width (CS_HREDRAW) or height (CS_VREDRAW) paints
// the whole window again; without it, only the frame and what the new size uncovers.
enum : Cardinal { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };

struct TCreateParams {
    String Caption;
    Cardinal Style = 0;
    Cardinal ExStyle = 0;
    // The windows here repaint whole on a size change unless a control takes these away.
    Cardinal ClassStyle = CS_HREDRAW | CS_VREDRAW;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = 0;
    String WinClassName;
};

// The style bits a window was created with (its CreateParams), as GetWindowLong reads them;
// SetWindowLong replaces them and answers the old ones (0 for an unknown window or index). The
// bits are the window's record of itself: changing them does not change how Qt shows it.
enum : int { GWL_EXSTYLE = -20, GWL_STYLE = -16 };
LONG_PTR GetWindowLong(HWND Wnd, int Index);
LONG_PTR SetWindowLong(HWND Wnd, int Index, LONG_PTR Value);

// ---- Events -----------------------------------------------------------------------------------

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent = std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDockDropEvent = std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y)>;
using TUnDockEvent =
    std::function<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;

// ---- Touch gestures ---------------------------------------------------------------------------

// The gestures a control may ask for (TTouchManager::InteractiveGestures): a pan of two fingers
// moved together, a zoom and a rotation of two fingers moved apart or turned (one pinch), a swipe
// of three fingers, a finger pressed and held.
DECLARE_ENUM(TInteractiveGesture, Byte, igZoom, igPan, igRotate, igSwipe, igPressAndHold)
using TInteractiveGestures = TSet<TInteractiveGesture>;
// Where a gesture is in its course: its first event, and its last.
DECLARE_ENUM(TInteractiveGestureFlag, Byte, gfBegin, gfEnd)
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag>;

// The gesture an OnGesture event reports.
using TGestureID = int;
constexpr TGestureID igiZoom = 1;
constexpr TGestureID igiPan = 2;
constexpr TGestureID igiRotate = 3;
constexpr TGestureID igiSwipe = 4;
constexpr TGestureID igiPressAndHold = 5;

struct TGestureEventInfo {
    TGestureID GestureID = 0;
    TInteractiveGestureFlags Flags;
    // Where it happens, in the client coordinates of the control told: a pan's fingers now, a
    // pinch's centre, where a swipe or a press started.
    TPoint Location;
    // A pan: how far the fingers moved since it began.
    TPoint Offset;
    // A zoom: the fingers' distance against their distance at the start.
    double Scale = 1.0;
    // A rotation: the degrees turned since the start; a swipe: its direction (0 to the right,
    // 90 up).
    double Angle = 0.0;
};
using TGestureEvent = std::function<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;

// A control's touch settings: the gestures its window takes from a touch screen. A window that
// asks for any takes the touch points itself, so that they come as gestures (OnGesture) and not
// as the mouse clicks a touch screen's touches otherwise give.
class TTouchManager : public TPersistent {
    DECLARE_CLASS(TTouchManager, TPersistent)
public:
    explicit TTouchManager(TControl* AControl = nullptr) : FControl(AControl) {}
    void Assign(TPersistent* Source) override;
    TControl* Control() const { return FControl; }
    TInteractiveGestures InteractiveGestures() const { return FInteractiveGestures; }
    void SetInteractiveGestures(TInteractiveGestures Value);

protected:
    TPersistent* GetOwner() const override;

private:
    TControl* FControl;
    TInteractiveGestures FInteractiveGestures;

    static void Published(TPublisher<TTouchManager>& P);
};

// ---- Size constraints -------------------------------------------------------------------------

// Minimum and maximum width and height of a control; 0 means no limit.
class TSizeConstraints : public TPersistent {
    DECLARE_CLASS(TSizeConstraints, TPersistent)
public:
    explicit TSizeConstraints(TControl* AControl = nullptr) : FControl(AControl) {}
    void Assign(TPersistent* Source) override;

    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value);
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    TPersistent* GetOwner() const override;

private:
    TControl* FControl;
    int FMinWidth = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMaxHeight = 0;

    static void Published(TPublisher<TSizeConstraints>& P);
};

// ---- Drag objects -----------------------------------------------------------------------------

// What is being dragged inside the program. A control's OnStartDrag may hand out one of its
// own; otherwise the control itself is dragged (TDragControlObject) and is the Source that
// OnDragOver and OnDragDrop see.
class TDragObject : public TObject {
    DECLARE_CLASS(TDragObject, TObject)
public:
    // The cursor over a target: the source's DragCursor when accepted, crNoDrop otherwise.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The object that drag events get as Source.
    virtual TObject* DragSource() { return this; }
    TPoint DragPos() const { return FDragPos; }
    bool Cancelling() const { return FCancelling; }
    bool Dropped() const { return FDropped; }

private:
    friend struct TDragManager;
    TPoint FDragPos;
    bool FCancelling = false;
    bool FDropped = false;
};

class TDragControlObject : public TDragObject {
    DECLARE_CLASS(TDragControlObject, TDragObject)
public:
    explicit TDragControlObject(TControl* AControl = nullptr) : FControl(AControl) {}
    TControl* Control() const { return FControl; }
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    TObject* DragSource() override;

private:
    TControl* FControl;
};

// A dock drag: the control and where it would go, on the screen. CM_DRAG messages of a dock drag
// go to dock sites only (TWinControl::DockSite), with this object as their Source.
class TDragDockObject : public TDragControlObject {
    DECLARE_CLASS(TDragDockObject, TDragControlObject)
public:
    explicit TDragDockObject(TControl* AControl = nullptr) : TDragControlObject(AControl) {}
    // The pointer shows no refusal: where no site takes the control, it floats.
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    // Where the control lands: its size, held where the pointer holds it (screen).
    TRect DockRect() const { return FDockRect; }
    void SetDockRect(const TRect& Value) { FDockRect = Value; }
    // Whether letting go here floats it (no site under the pointer takes it).
    bool Floating() const { return FFloating; }
    // The site it is over that takes it (null: none).
    TWinControl* DragTarget() const { return FDragTarget; }

private:
    friend struct TDragManager;
    TRect FDockRect;
    bool FFloating = true;
    TWinControl* FDragTarget = nullptr;
};

// CM_DRAG: WParam is the TDragMessage, LParam a TDragRec*. dmFindTarget goes to the window under
// the pointer, which answers the control (a TControl*) that the drag is over.
struct TDragRec {
    TPoint Pos; // screen
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
};

// The program's mouse settings for drags inside it: whether a control's automatic drag starts on
// the press or once the pointer has moved DragThreshold pixels (also the threshold of a
// BeginDrag that names none).
class TMouse {
public:
    bool DragImmediate() const { return FDragImmediate; }
    void SetDragImmediate(bool Value) { FDragImmediate = Value; }
    int DragThreshold() const { return FDragThreshold; }
    void SetDragThreshold(int Value) { FDragThreshold = Value; }

private:
    bool FDragImmediate = true;
    int FDragThreshold = 5;
};
// The one mouse object; it lives as long as the program.
extern TMouse* const Mouse;

// The hint about to be shown (CM_HINTSHOW, TApplication::OnShowHint).
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;       // screen
    int HintMaxWidth = 0; // pixels
    TColor HintColor = clInfoBk;
    TRect CursorRect;      // in HintControl's client coordinates: the hint stays while the pointer is inside
    TPoint CursorPos;      // in HintControl's client coordinates
    int ReshowTimeout = 0; // ms; 0 never
    int HideTimeout = 0;   // ms; 0 the application's HintHidePause
    String HintStr;
    void* HintData = nullptr;
    TClass HintWindowClass = nullptr; // a THintWindow class; null: THintWindow
};

// ---- TControl ---------------------------------------------------------------------------------

class TControl : public TComponent {
    DECLARE_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    // Leaves the parent; a windowed control destroys its window and child controls first.
    ~TControl() override;

    // -- Position and size (the parent's client coordinates) --
    int Left() const { return FLeft; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Applies the constraints and OnCanResize; the control is told (WM_MOVE, WM_SIZE, Resize)
    // and its parent realigns.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }

    // The client area in the control's own coordinates: (0, 0, ClientWidth, ClientHeight).
    TRect ClientRect() const { return GetClientRect(); }
    int ClientWidth() const { return ClientRect().Width(); }
    void SetClientWidth(int Value);
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientHeight(int Value);
    // The screen position of the client area's top-left corner.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(const TPoint& Point) const;
    TPoint ScreenToClient(const TPoint& Point) const;
    TPoint ClientToParent(const TPoint& Point, TWinControl* AParent = nullptr) const;
    TPoint ParentToClient(const TPoint& Point, TWinControl* AParent = nullptr) const;

    // -- Layout --
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(const TAnchors& Value);
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    // Sizes an auto-sized control to its contents (CanAutoSize).
    virtual void AdjustSize();

    // -- Look --
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show();
    void Hide();
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    // Caption and Text are one text (CM_TEXTCHANGED when it changes).
    String Caption() const { return GetText(); }
    void SetCaption(const String& Value) { SetText(Value); }
    String Text() const { return GetText(); }
    void SetText(const String& Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }
    // What the control's help is found by; programs also use them to tag controls.
    const String& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const String& Value) { FHelpKeyword = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // The reading order and layout (CM_BIDIMODECHANGED when it changes). ParentBiDiMode follows
    // the parent's; setting BiDiMode clears it.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    // Mirrored layout: bdRightToLeft.
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
    // Right-to-left reading: every mode but bdLeftToRight.
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    // The vertical scroll bar on the left: bdRightToLeft and bdRightToLeftNoAlign.
    bool UseRightToLeftScrollBar() const {
        return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign;
    }
    bool IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
    // An alignment as a mirrored layout shows it: left and right swap, centre stays.
    TAlignment UseRightToLeftAlignmentFor(TAlignment Value) const;
    // Where the mirrored layout shows a client rectangle or a client pixel column (drawn on a
    // canvas mirrored across the client width, TCanvas::SetMirrorWidth), and back: itself
    // without it.
    TRect ClientMirrored(const TRect& R) const;
    int ClientMirroredX(int X) const { return UseRightToLeftAlignment() ? MirroredX(X, ClientWidth()) : X; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    // The gestures the control asks for.
    TTouchManager* Touch() const { return FTouch.get(); }
    void SetTouch(TTouchManager* Value) { FTouch->Assign(Value); }

    // -- Parent and z-order --
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const { return FParent != nullptr; }
    void BringToFront();
    void SendToBack();

    // -- Painting --
    // Marks the control for painting at the next paint cycle (nothing without a window).
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // -- Messages --
    TWndMethod WindowProc() const { return FWindowProc; }
    // Replaces the message procedure; an empty one restores WndProc.
    void SetWindowProc(TWndMethod Value);
    // Sends a message straight to WindowProc, on the calling thread; answers its Result.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    LRESULT Perform(TMessage& Message);
    // An action offered to the control: true when it was handled. By default the action's own
    // work on the control, when it has one (HandlesTarget).
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);
    virtual void WndProc(TMessage& Message);
    // Hands a message to its handler; what no handler takes goes to DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(const TControlStyle& Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(const TControlState& Value) { FControlState = Value; }

    // -- Mouse --
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);
    // -- Dragging inside the program --
    // Starts at once, or once the mouse moved Threshold pixels (negative: the mouse object's).
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void DragDrop(TObject* Source, int X, int Y);

    // -- Docking --
    // The dock site the control is docked in (its parent, when that is a dock site or the window
    // it floats in); null otherwise.
    TWinControl* HostDockSite() const;
    // Whether it floats in a tool window of its own.
    bool Floating() const;
    // Docks the control into the site from code, as a dock drag let go there does: the site it
    // leaves may refuse (OnUnDock), the control becomes the site's child at its top-left (at the
    // side ControlSide names, aligned there) and the site's OnDockDrop fires. A null site floats
    // it where it is. False when it stays where it was.
    bool ManualDock(TWinControl* NewDockSite, TAlign ControlSide = alNone);
    // Floats the control in a tool window of its own whose client area is ScreenPos (screen
    // coordinates; the control keeps its size when ScreenPos is empty); one floating already
    // moves there. False when the site it leaves refuses.
    bool ManualFloat(const TRect& ScreenPos);

    // The control's window handle: its own for a windowed control, its parent's otherwise.
    virtual HWND GetHandleForPaint();

    // Events.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    // A dock drag starts (the handler may give a drag object of its own) and ends: Target is the
    // site the control docked into, null when it floats or the drag was cancelled.
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;
    // A gesture the control asked for (Touch); Handled ends it here, otherwise it goes on to the
    // parent.
    TGestureEvent OnGesture;

    void Loaded() override;

protected:
    friend class TWinControl;
    friend struct TDragManager;
    friend struct TControlsPrivate;

    // Hands a message to a handler of its typed record (TWMCommand, TWMKey…) and takes back what
    // the handler wrote into it: Dispatch switches call it as
    //   case CN_COMMAND: return Crack(Message, this, &TMyControl::CNCommand);
    template <class R, class C, class B>
    static void Crack(TMessage& Message, C* Self, void (B::*Handler)(R&)) {
        static_assert(std::is_base_of_v<TMessage, R>, "a handler takes a message record");
        R Record(Message);
        (Self->*Handler)(Record);
        Message = Record;
    }

    virtual TRect GetClientRect() const;
    virtual String GetText() const { return FText; }
    virtual void SetTextValue(const String& Value); // stores the text; no message
    // Constraints and OnCanResize; false keeps the old size.
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    virtual void ConstrainedResize(int& /*MinWidth*/, int& /*MinHeight*/, int& /*MaxWidth*/,
                                   int& /*MaxHeight*/) {}
    virtual void RequestAlign();
    virtual void SetZOrder(bool TopMost);
    // Moves the control to Position among its parent's children (back first); a position
    // past the end, or a negative one, makes it the last.
    void SetZOrderPosition(int Position);
    virtual void VisibleChanging() {}
    virtual void UpdateAnchorRules();
    // Scales the control by M / D: its position within its parent, its size, its constraints and
    // its own font (one that follows the parent's is left to the parent). A control with lengths
    // of its own (columns, rows, buttons) scales them too.
    virtual void ChangeScale(int M, int D);

    // Dispatchers.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void Resize();
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    // A drag of this control ended without a drop: cancelled, refused where it was let go, or
    // let go before the mouse moved far enough to start it. Runs before DoEndDrag.
    virtual void DragCanceled() {}
    virtual void DoStartDock(TDragDockObject*& DragObject);
    virtual void DoEndDock(TObject* Target, int X, int Y);
    // OnGesture; Handled says it went no further.
    virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);
    // The window takes the gestures that Touch asks for (a window control's own).
    virtual void TouchChanged() {}

    // Message handlers.
    virtual void WMLButtonDown(TWMMouse& Message);
    virtual void WMRButtonDown(TWMMouse& Message);
    virtual void WMMButtonDown(TWMMouse& Message);
    virtual void WMLButtonDblClk(TWMMouse& Message);
    virtual void WMRButtonDblClk(TWMMouse& Message);
    virtual void WMMButtonDblClk(TWMMouse& Message);
    virtual void WMLButtonUp(TWMMouse& Message);
    virtual void WMRButtonUp(TWMMouse& Message);
    virtual void WMMButtonUp(TWMMouse& Message);
    virtual void WMMouseMove(TWMMouse& Message);
    virtual void WMMouseWheel(TWMMouseWheel& Message);
    virtual void WMContextMenu(TWMContextMenu& Message);
    // The menu a context-menu request shows: PopupMenu; a control may prepare it first.
    virtual TPopupMenu* GetPopupMenu();
    // A freed PopupMenu is let go.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void WMSize(TWMSize& Message);
    virtual void WMMove(TWMMove& Message);
    virtual void WMCancelMode(TWMCancelMode& Message);
    // The left button went down on the control: csLButtonDown (a button's pushed look and repeat)
    // and the pending click (csClicked) last as long as the press; ended otherwise than by its
    // release, they go without a click. WndProc begins it for every left press; a control whose
    // press bypasses WndProc begins it itself.
    void BeginLeftPress();
    // The left press's release is to click the control (csClicked), however late in the press's
    // handling: ended otherwise than by its release, the click goes.
    void PendClick();
    virtual void CMMouseWheel(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMParentShowHintChanged(TMessage& Message);
    virtual void CMBiDiModeChanged(TMessage& Message);
    virtual void CMParentBiDiModeChanged(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);
    virtual void CMHitTest(TMessage& Message);
    virtual void CMHintShow(TCMHintShow& Message);
    virtual void CMHintShowPause(TCMHintShowPause& Message);
    virtual void CMDrag(TMessage& Message);
    virtual void CMCursorChanged(TMessage& Message);
    // CM_GESTURE: LParam a const TGestureEventInfo* in this control's client coordinates; the
    // answer is 1 when a control handled it.
    virtual void CMGesture(TMessage& Message);

    // Fields a descendant may read.
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;

private:
    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    TPoint FAnchorRules;
    TPoint FOriginalParentSize;
    bool FAnchorMove = false;
    std::unique_ptr<TSizeConstraints> FConstraints;
    bool FAutoSize = false;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FFontChanging = false;
    String FText;
    String FHint;
    String FHelpKeyword;
    int FHelpContext = 0;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TCursor FCursor = crDefault;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    std::unique_ptr<TTouchManager> FTouch;
    TWndMethod FWindowProc;
    int FWheelAccumulator = 0;

    void FontChanged(TObject* Sender);
    void DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TWMMouse& Message, TMouseButton Button);
    void CheckNewSize(int& NewWidth, int& NewHeight);
    void DoConstraintsChange(TObject* Sender);
    // Moves the control into Site with its top-left at the screen point, after the site it
    // leaves agreed; Side other than alNone aligns it there. The site hears of the drop at
    // DropPos (screen).
    bool DockTo(TWinControl* Site, const TPoint& ScreenPos, TAlign Side, TDragDockObject* Object,
                const TPoint& DropPos);

    friend class TTouchManager;
    static void Published(TPublisher<TControl>& P);
};

using TControlClass = TClass;

// ---- TWinControl ------------------------------------------------------------------------------

class TWinControl : public TControl {
    DECLARE_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // -- The window --
    // The handle, creating the window (and its parents' windows) when there is none yet.
    HWND Handle();
    // The handle when the window exists, else 0; never creates it.
    HWND WindowHandle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != 0; }
    void HandleNeeded();
    // Destroys the window (and its children's) and makes it again with fresh CreateParams.
    void RecreateWnd();
    // Visible, and every parent showing; a top-level window: visible.
    bool Showing() const { return FShowing; }

    // -- Children (windowed and graphic, in z-order from back to front) --
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Moves a child control to Order among the children (streaming and ordered collections).
    void SetChildOrder(TComponent* Child, int Order);
    // True for the control itself and every control inside it.
    bool ContainsControl(TControl* Control) const;
    // A dock site takes controls that a dock drag lets go over it (OnDockOver may refuse them).
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool Value) { FDockSite = Value; }
    // The controls docked in it (its children whose HostDockSite it is).
    int DockClientCount() const;
    TControl* DockClients(int Index) const;
    // The topmost visible child at a client point; windowed children only when asked.
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false) const;
    TControl* FindChildControl(const String& ControlName) const;
    // Sends the message to every child control until one answers non-zero.
    void Broadcast(TMessage& Message);

    // -- Layout --
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    // Arranges the children again.
    void Realign();
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    // The bevel in the frame (see TBevelKind); a change measures the client area again.
    TBevelEdges BevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    // At least 1: the width of each ring that is not bvNone.
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    // The room the bevel takes on each side (Left, Top, Right, Bottom; 0 without a bevel).
    TRect BevelMargins() const;
    // Draws the bevel's edge inside Rect (nothing without a bevel) and takes the bevel's room
    // off Rect on the sides that carry it.
    void DrawBevel(TCanvas* Canvas, TRect& Rect) const;
    // The input method: imDisable turns it off for the window (no composition, keys come as
    // typed); the other modes leave it to the user here. ImeName names a keyboard layout to
    // select on entry, which the display, not one window, owns on X: it is kept only.
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    const String& ImeName() const { return FImeName; }
    void SetImeName(const String& Value) { FImeName = Value; }
    // Three-dimensional look: off, bevels are drawn flat in the frame colour. ParentCtl3D
    // follows the parent's Ctl3D; setting Ctl3D clears it.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    // Scales the control and its children by M / D (ChangeScale of each), with alignment held
    // until all are done.
    void ScaleBy(int M, int D);

    // -- Focus and keys --
    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // Visible and enabled with every parent, on a form.
    virtual bool CanFocus() const;
    // Gives the control the focus through its form (EInvalidOperation "Cannot focus a disabled or
    // invisible window" when it cannot take it).
    virtual void SetFocus();
    virtual bool Focused() const;
    // The tab-order walk: children in tab order, each followed by its own children.
    void GetTabOrderList(std::vector<TWinControl*>& List) const;
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent) const;
    void SelectFirst();
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    // -- Painting --
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
    bool ParentBackground() const { return FControlStyle.Contains(csParentBackground); }
    void SetParentBackground(bool Value);
    // Paints the control and its children, as shown, onto a canvas at (X, Y); on a mirrored
    // canvas the picture lands in the mirrored place, unmirrored.
    void PaintTo(TCanvas* Canvas, int X, int Y);
    // A window that paints its whole copy itself while csPaintCopy is set (a grid's picture of
    // another record): PaintTo then leaves out its native widgets, which show the window's own,
    // and its child windows.
    virtual bool PaintsWholeCopy() const { return false; }
    void Invalidate() override;
    void Update() override;
    void Repaint() override;

    TPoint ClientOrigin() const override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;
    void Loaded() override;
    // The window goes while the control is whole, so that WM_DESTROY reaches its handlers.
    void BeforeDestruction() override;
    HWND GetHandleForPaint() override { return Handle(); }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    // A dock drag over the site (Accept starts True), let go over it (after the control docked),
    // and a docked control about to leave it for NewTarget (null: to float; Allow starts True).
    TDockOverEvent OnDockOver;
    TDockDropEvent OnDockDrop;
    TUnDockEvent OnUnDock;

    // The control whose key handling sees this control's keys first: a grid for its cell editor
    // and the controls in its cells, a tree for its label edit. The host outlives what it hosts.
    // Set when the control is placed on a parent that hosts what is placed on it, dropped when it
    // is taken off; SetKeyHost names another.
    virtual TWinControl* KeyHost() const { return FKeyHost; }
    void SetKeyHost(TWinControl* Host) { FKeyHost = Host; }
    // Whether a windowed control placed on this one is one it hosts (a grid, a tree).
    virtual bool HostsWhatIsPlacedOnIt() const { return false; }
    // Whether the window is this control's own or that of a control it hosts (or of one inside
    // such a control): the focus moving there stays with this control and runs none of its
    // exits. Hiding a focused hosted control gives the focus to its host first.
    bool HostsFocusOf(HWND Wnd) const;
    // Whether the focus is in this control with what it hosts (HostsFocusOf the focus window):
    // what "the control has the focus" means for a host, whose hosted editor or cell control
    // holds the focus for it. Focused() is the control's own window alone.
    bool HasFocusWithHosted() const;
    // After this window's kill focus: the host of this control (or of the nearest parent that has
    // one) hears its own kill focus when the focus goes to a window it does not host.
    void LeaveHostFor(HWND To);
    // A key of a control this one hosts, before that control's own handling; Key 0 takes it, and
    // a key taken types nothing. By default the key events of this control; a host may run more
    // of its key handling.
    virtual void HostedKeyDown(TWinControl* Control, Word& Key, TShiftState Shift);
    // For a key-down step that acted on a key whose characters are still to come (a key-press
    // step reads them): Key becomes 0, so no later step and no default handling acts on the
    // key-down, but the key is not taken and the press's characters come. From a host's
    // HostedKeyDown (the host heard the key and keeps the control from acting on it) they come to
    // the control, which hands them to the host alone and types none.
    static void LeaveKeyCharacters(Word& Key);
    virtual void HostedKeyPress(TWinControl* Control, Char& Key);
    virtual void HostedKeyUp(TWinControl* Control, Word& Key, TShiftState Shift);
    // Whether this host moves on with a key typed in a control it hosts (a grid with Enter, and
    // with Tab when it takes Tabs, in the control of a cell): such a key goes to that control's
    // key handling past the form's dialog keys, and from there to the host by the control's table.
    virtual bool MovesWithHostedKey(const TWinControl* /*Control*/, Word /*Key*/) const { return false; }
    // Sends a key message (WM_KEYDOWN, WM_CHAR, WM_KEYUP) to a control this one hosts or drives
    // (a grid's character to its editor, a dialog's arrow to its list): the road knows it as
    // handed on, so neither the form's preview nor the control's host sees it a second time.
    LRESULT SendKeyTo(TWinControl* Control, UINT Msg, WPARAM Key, LPARAM KeyData = 1);
    // While this control's own key handling (KeyDown) runs for a key that SendKeyTo handed it, or
    // that its table handed its host and the host left to it: its host has heard the key already.
    bool HandlingHandedKey() const { return FHandlingHandedKey; }

    // Thickness of the window's frame outside the client area (BorderWidth, a single-line
    // border or a sunken edge from CreateParams, a form's menu bar): Left, Top, Right, Bottom.
    virtual TRect NonClientMargins() const;
    // The layer's window behind the handle (null without one).
    TWindowPrivate* WindowPrivate() const { return FWindow.get(); }

protected:
    friend struct TWindowPrivate;
    friend class TControl;
    friend class TCustomForm;
    friend struct TControlsPrivate;

    virtual void CreateParams(TCreateParams& Params);
    // CreateParams with the caption left empty and the text never asked for: what reads only the
    // styles (the frame's paint, the margins) runs on every paint and size change, and a
    // control's text may be a whole document.
    void StyleParams(TCreateParams& Params) const;
    // While set, CreateParams leaves the caption empty: set by StyleParams, and by a control whose
    // text is no window title (an editor's whole text) around its call of the inherited one.
    bool FUntitledParams = false;
    // Makes the window (through CreateParams) and then its visible children's windows; a hidden
    // child's comes when it shows or is asked for.
    virtual void CreateHandle();
    virtual void CreateWnd();
    virtual void DestroyHandle();
    virtual void DestroyWnd();
    // The window exists now (children's windows too).
    virtual void CreateWindowHandle(const TCreateParams& Params);

    TRect GetClientRect() const override;
    // The area inside the client rectangle that alignment fills (e.g. inside a bevel).
    virtual void AdjustClientRect(TRect& Rect);
    // Arranges the children by Align (alTop, alBottom, alLeft, alRight, alClient, alCustom)
    // and then the unaligned ones by their anchors. AControl, when given, is the child whose
    // own change asks for the arrangement; it keeps its place among equals.
    void ChangeScale(int M, int D) override;
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // Positions an alCustom child.
    virtual void CustomAlignPosition(TControl* /*Control*/, int& /*NewLeft*/, int& /*NewTop*/,
                                     int& /*NewWidth*/, int& /*NewHeight*/, TRect& /*AlignRect*/) {}
    virtual void AlignControl(TControl* AControl);
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

    // Painting: WM_PAINT paints the window (PaintWindow) and then its graphic children.
    virtual void PaintHandler(TWMPaint& Message);
    virtual void PaintWindow(HDC /*DC*/) {}
    void PaintControls(HDC DC, TControl* First);

    // Key dispatchers: the form first when it previews keys, then the key host, then
    // OnKeyDown…; true when the key was taken (cleared).
    bool DoKeyDown(TWMKey& Message);
    bool DoKeyPress(TWMKey& Message);
    bool DoKeyUp(TWMKey& Message);
    // Whether the key host sees this key-down before the control: the control's table of keys
    // for its host, asked once per key-down (a control without an answer of its own keeps its
    // keys). A key-up goes where its key-down went; only a key-up whose key-down this control
    // did not see asks it.
    virtual bool HostSeesKey(Word /*Key*/, TShiftState /*Shift*/) { return false; }
    // Whether the key host sees this typed character before the control; a control without a
    // table of its own keeps its characters.
    virtual bool HostSeesChar(Char /*Key*/) { return false; }
    // Whether the key host moves on with this key typed here (MovesWithHostedKey).
    bool HostMovesWithKey(Word Key) const { return KeyHost() && KeyHost()->MovesWithHostedKey(this, Key); }
    // The hand-over itself: the key host's handling of the key; true when it took (cleared) it.
    // A control may keep a state of its own around its key-down's hand-over (calling this one).
    virtual bool HandKeyDownToHost(Word& Key, TShiftState Shift);
    bool HandKeyPressToHost(Char& Key);
    bool HandKeyUpToHost(Word& Key, TShiftState Shift);
    virtual void KeyDown(Word& Key, TShiftState Shift);
    virtual void KeyPress(Char& Key);
    virtual void KeyUp(Word& Key, TShiftState Shift);
    virtual void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DockDrop(TDragDockObject* Source, int X, int Y);
    // OnUnDock: whether Client may leave for NewTarget.
    virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
    void TouchChanged() override;
    virtual void DoEnter();
    virtual void DoExit();
    // Dialog keys and shortcuts: the pop-up menus of the control and its parents, the form's
    // IsShortCut, the application; true when one of them took the key.
    virtual bool IsMenuKey(TWMKey& Message);

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    virtual void WMPaint(TWMPaint& Message);
    virtual void WMEraseBkgnd(TWMEraseBkgnd& Message);
    virtual void WMNCPaint(TMessage& Message);
    virtual void WMSetFocus(TWMSetFocus& Message);
    virtual void WMKillFocus(TWMKillFocus& Message);
    virtual void WMKeyDown(TWMKeyDown& Message);
    virtual void WMSysKeyDown(TWMKeyDown& Message);
    virtual void WMKeyUp(TWMKeyUp& Message);
    virtual void WMSysKeyUp(TWMKeyUp& Message);
    virtual void WMChar(TWMChar& Message);
    virtual void WMSysChar(TWMChar& Message);
    virtual void WMGetDlgCode(TWMGetDlgCode& Message);
    virtual void WMSetCursor(TWMSetCursor& Message);
    virtual void WMNCHitTest(TWMNCHitTest& Message);
    virtual void WMSize(TWMSize& Message) override;
    virtual void WMContextMenu(TWMContextMenu& Message) override;
    virtual void CNKeyDown(TWMKeyDown& Message);
    virtual void CNKeyUp(TWMKeyUp& Message);
    virtual void CNChar(TWMChar& Message);
    virtual void CNSysChar(TWMChar& Message);
    virtual void CMEnter(TMessage& Message);
    virtual void CMExit(TMessage& Message);
    virtual void CMDialogKey(TCMDialogKey& Message);
    virtual void CMDialogChar(TCMDialogChar& Message);
    virtual void CMChildKey(TCMChildKey& Message);
    virtual void CMFocusChanged(TCMFocusChanged& Message);
    virtual void CMShowingChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message) override;
    virtual void CMEnabledChanged(TMessage& Message) override;
    virtual void CMColorChanged(TMessage& Message) override;
    virtual void CMFontChanged(TMessage& Message) override;
    virtual void CMShowHintChanged(TMessage& Message);
    // The window is made again with its new right-to-left styles; the children that follow the
    // parent's mode take it.
    void CMBiDiModeChanged(TMessage& Message) override;
    virtual void CMRecreateWnd(TMessage& Message);
    virtual void CMCtl3DChanged(TMessage& Message);
    virtual void CMParentCtl3DChanged(TMessage& Message);
    virtual void CMControlChange(TCMControlChange& Message);
    virtual void CMCursorChanged(TMessage& Message) override;

    // Showing follows Visible and the parent; the window is shown or hidden with it.
    void UpdateShowing();
    // A descendant whose NonClientMargins changed (a border style) says so here: the client
    // area is measured again, the frame repainted and the children realigned.
    void NonClientChanged();
    // The text of the window (WM_SETTEXT keeps it in step).
    void SetTextValue(const String& Value) override;

private:
    // A child window lies in its parent's client area, which starts inside the parent's frame
    // and menu bar: where its widget goes in the parent's widget.
    TRect WidgetBounds() const;
    // Puts the child windows' widgets back in place after the client area moved.
    void PlaceChildWindows();

    // Forgets the key-downs this control handled (it goes): see DoKeyUp.
    void ForgetKeyDowns() const;

    HWND FHandle = 0;
    TWinControl* FKeyHost = nullptr;
    bool FHandlingHandedKey = false;
    std::unique_ptr<TWindowPrivate> FWindow;
    std::vector<TControl*> FControls;   // z-order: back first
    std::vector<TWinControl*> FTabList; // tab order
    int FAlignLevel = 0;
    int FBorderWidth = 0;
    TBevelEdges FBevelEdges{beLeft, beTop, beRight, beBottom};
    TBevelCut FBevelInner = bvRaised;
    TBevelCut FBevelOuter = bvLowered;
    TBevelKind FBevelKind = bkNone;
    int FBevelWidth = 1;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    TImeMode FImeMode = imDontCare;
    String FImeName;
    bool FTabStop = false;
    bool FShowing = false;
    bool FDoubleBuffered = false;
    bool FCreatingHandle = false;
    bool FDockSite = false;
    mutable bool FMarginsKnown = false;
    mutable TRect FMargins;
    std::unique_ptr<TControlCanvas> FEraseCanvas;

    const TRect& Margins() const;

    void UpdateControlState();
    void DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect);
    void DoPosition(TControl* Control, TAlign AAlign, TRect& Rect);
    void Remove(TControl* AControl);
    void Insert(TControl* AControl);

    static void Published(TPublisher<TWinControl>& P);
};

// The dialog code (WM_GETDLGCODE) of a control that edits text: it takes characters and arrows
// and has a selection; Enter (and Escape with it) when it wants returns, Tab when it wants tabs.
// Every edit-like control answers through it, so a form's default and cancel buttons and its Tab
// walk meet them all alike.
LRESULT EditDialogCode(bool WantReturns, bool WantTabs);

// ---- TGraphicControl, TCustomControl, TControlCanvas ------------------------------------------

// A canvas bound to a control's window picture. For a windowed control (0, 0) is its client
// area's top-left; for a graphic control the canvas draws on its parent's picture with its own
// top-left as (0, 0), clipped to its bounds. Drawing outside a paint cycle shows at the next
// screen refresh; during WM_PAINT the canvas is clipped to the area being painted.
class TControlCanvas : public TCanvas {
    DECLARE_CLASS(TControlCanvas, TCanvas)
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* AControl);
    // Unbinds from the window picture (the next drawing call binds again).
    void FreeHandle();

protected:
    void CreateHandle() override;
    void Changed() override;

protected:
    // The canvas covers the whole window picture, frame included.
    bool FWholeWindow = false;

private:
    friend struct TWindowPrivate;
    TControl* FControl = nullptr;
    TWinControl* FBoundWindow = nullptr;
};

// A canvas on a window's whole picture, frame included: (0, 0) is the window's top-left
// corner. A control paints what it shows in its frame (a header strip) with it.
class TWindowCanvas : public TControlCanvas {
    DECLARE_CLASS(TWindowCanvas, TControlCanvas)
public:
    TWindowCanvas() { FWholeWindow = true; }
};

class TGraphicControl : public TControl {
    DECLARE_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const;

protected:
    virtual void Paint() {}
    void Dispatch(TMessage& Message) override;
    virtual void WMPaint(TWMPaint& Message);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
    DECLARE_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* Canvas() const;

protected:
    // Draws the control on Canvas() (clipped to the area being painted).
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// ---- Helpers ----------------------------------------------------------------------------------

// The control under a screen point (graphic controls too); null when none of ours is there.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TControl* FindVCLWindow(const TPoint& Pos);
// The control the mouse is over now, as the last mouse message told.
TControl* GetMouseControl();
// The control that has the mouse capture (a graphic control through its parent's window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

// The key road of one key message at a window: the keyboard hooks (a swallowed key goes no
// further), the application's key handling (OnMessage, shortcuts, dialog keys), then the window.
// False when the message went no further: swallowed, taken, the window gone, or a key-down whose
// handling took the key (its answer KeyDownTaken). The toolkit's keys and the test driver's both
// take it.
bool SendKeyRoad(TWinControl* Target, UINT Msg, Word VirtualKey, int KeyData);
// Characters typed at the window (WM_CHAR, or WM_SYSCHAR for a system key), each through the
// application's key handling. False when the window went.
bool SendCharsRoad(TWinControl* Target, const String& Text, int KeyData, bool Sys);
// A press: its key-down (WM_KEYDOWN or WM_SYSKEYDOWN) on the key road, then, unless the road
// stopped it there, the characters it types, to the key-down's window. False when the press
// stopped or the window went.
bool SendPressRoad(TWinControl* Target, Word VirtualKey, int KeyData, bool Sys, const String& Text);
// The parts of a hint "short|long" (the whole hint when it has no '|').
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);
// The menu unit shows pop-up menus for the controls (PopupMenu property, WM_CONTEXTMENU) through
// this hook; without one a control's pop-up menu does nothing.
void SetPopupMenuHandler(
    std::function<void(TPopupMenu* Menu, TControl* Control, const TPoint& Screen)> Handler);
// Saves the control's window, as it is shown now, into a PNG file (its window is created and
// painted first). For tests and screenshots.
void SaveControlImage(TWinControl* Control, const String& FileName);

// Registers the classes of this unit (part of RegisterPlatformGuiClasses).
void RegisterControlsClasses();
