#pragma once
// Drag and drop of data between windows and between programs: a system drag that carries a data
// object (rendered only when a target reads it) with a picture under the pointer, and drop
// targets that any window registers to be told when a drag enters, moves over, leaves or drops
// on it. The library's own drag of controls inside the program (TControl::BeginDrag) is another
// road; a program that draws the picture of such a drag itself shows it in a picture window.

#include "platform/base/Types.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Messages.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TWinControl;

// Results of the drop calls and of a drag.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

// What a drop does with the data: bits that a source allows and a target answers.
enum : int { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };
// Added by a target that scrolled during the move.
constexpr int DROPEFFECT_SCROLL = int(0x80000000u);
// The Alt key in a drop call's key state (beside the MK_* flags of mouse messages).
constexpr int MK_ALT = 0x0020;

// A window's side of drags. Points are screen points; KeyState holds MK_* flags. Effect comes
// in as the effects the source allows and goes out as what a drop here would do.
class IDropTarget {
public:
    virtual ~IDropTarget();
    virtual HRESULT DragEnter(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) = 0;
    virtual HRESULT DragOver(int KeyState, TPoint Pt, int& Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) = 0;
};
using TDropTargetRef = std::shared_ptr<IDropTarget>;

// Makes Target the window's drop target (in place of one before), also for a hidden window; it
// goes with the window. While a drag rests over the window, DragOver comes again every 50 ms,
// so that a target can scroll at its edges.
void RegisterDragDrop(HWND Wnd, TDropTargetRef Target);
void RevokeDragDrop(HWND Wnd);
// The window's drop target, or null.
TDropTargetRef RegisteredDropTarget(HWND Wnd);

// The picture under the pointer during a drag: a bitmap whose pixels' alpha says how much of
// them shows (pf32bit with afDefined), and the point of it that the pointer holds.
struct TDragPicture {
    TBitmap* Picture = nullptr;
    TPoint HotSpot;
};

// The source's side of a drag: whether it goes on, and the cursor over a target.
class IDropSource {
public:
    virtual ~IDropSource();
    // Asked whenever a key or a mouse button changes during the drag: S_OK goes on,
    // DRAGDROP_S_DROP drops where the pointer is, DRAGDROP_S_CANCEL ends it without a drop.
    // KeyState holds the MK_* flags of the buttons and keys held.
    virtual HRESULT QueryContinueDrag(bool EscapePressed, int KeyState) = 0;
    // Told the effect a target answered whenever it changes; DRAGDROP_S_USEDEFAULTCURSORS lets
    // the system show its cursor for it.
    virtual HRESULT GiveFeedback(int Effect) = 0;
};

// Runs a drag of the data object until the user drops it (DRAGDROP_S_DROP) or cancels it with
// Escape or the drop lands nowhere (DRAGDROP_S_CANCEL); Effect is what the target did, one of
// OKEffects, or DROPEFFECT_NONE. Source is the window the drag starts from. With a drop source,
// the drag asks it whether to go on at every change of the keys and buttons (without one, the
// release drops and Escape cancels).
HRESULT DoDragDrop(const TDataObjectRef& DataObject, int OKEffects, int& Effect,
                   TWinControl* Source = nullptr, const TDragPicture* Picture = nullptr,
                   IDropSource* DropSource = nullptr);

// A picture above every window, at a screen position, that the mouse goes through: the picture
// of a drag that the program draws itself (a tree's, an image list's drag image). It shows the
// bitmap's colours as they are (opaque), a translucent look composed into the bitmap from what
// lies beneath (GrabScreen); or see-through: cut to the bitmap's visible pixels and a little
// translucent where the desktop allows it.
class TDragPictureWindow {
public:
    TDragPictureWindow();
    ~TDragPictureWindow();
    TDragPictureWindow(const TDragPictureWindow&) = delete;
    TDragPictureWindow& operator=(const TDragPictureWindow&) = delete;
    // Shows a copy of the picture with its top left corner at the screen point (in place of the
    // one before).
    void Show(TBitmap* Picture, TPoint TopLeft, bool SeeThrough = false);
    // Moves the picture that was last shown (hidden or not).
    void MoveTo(TPoint TopLeft);
    // Shows the last picture again after Hide.
    void ShowAgain();
    void Hide();
    bool Visible() const;
    // Where it shows, in screen coordinates; empty while hidden.
    TRect BoundsRect() const;

private:
    struct TWindow;
    std::unique_ptr<TWindow> FWindow;
};

// What the screen shows in R (screen coordinates), as a 32-bit bitmap of R's size; false (and the
// bitmap unchanged) when there is no screen to read.
bool GrabScreen(const TRect& R, TBitmap* Into);
