#pragma once
// Drag and drop of data between windows and between programs: a system drag that carries a data
// object (rendered only when a target reads it) with a picture under the pointer, and drop
// targets that any window registers to be told when a drag enters, moves over, leaves or drops
// on it. The library's own drag of controls inside the program (TControl::BeginDrag) is another
// road and stays as it is.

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

// Runs a drag of the data object until the user drops it (DRAGDROP_S_DROP) or cancels it with
// Escape or the drop lands nowhere (DRAGDROP_S_CANCEL); Effect is what the target did, one of
// OKEffects, or DROPEFFECT_NONE. Source is the window the drag starts from.
HRESULT DoDragDrop(const TDataObjectRef& DataObject, int OKEffects, int& Effect,
                   TWinControl* Source = nullptr, const TDragPicture* Picture = nullptr);
