#pragma once
// What assistive tools read of a window. A window that has more to tell than its kind hands out
// an accessible object when it is sent WM_GETOBJECT with OBJID_CLIENT: it answers
// LresultFromObject(Object), and the layer gives the tools the object's name, value, description
// and role for the window. NotifyWinEvent tells the tools that something of a window changed.

#include "platform/base/Types.h"
#include "platform/gui/Messages.h"

#include <cstdint>
#include <functional>

// The object ids of WM_GETOBJECT's LParam and of NotifyWinEvent; the child id of the object itself.
constexpr LPARAM OBJID_CLIENT = -4;
constexpr int CHILDID_SELF = 0;

// The events NotifyWinEvent announces.
enum : DWORD {
    EVENT_OBJECT_FOCUS = 0x8005,
    EVENT_OBJECT_SELECTION = 0x8006,
    EVENT_OBJECT_STATECHANGE = 0x800A,
    EVENT_OBJECT_LOCATIONCHANGE = 0x800B,
    EVENT_OBJECT_NAMECHANGE = 0x800C,
    EVENT_OBJECT_VALUECHANGE = 0x800E,
};

// The roles an accessible object may have.
enum : int {
    ROLE_SYSTEM_CLIENT = 0x0A,
    ROLE_SYSTEM_OUTLINE = 0x23,
    ROLE_SYSTEM_OUTLINEITEM = 0x24,
};

// An accessible object: what the tools read of a window or of an item in it.
class IAccessible {
public:
    virtual ~IAccessible() = default;
    virtual String Name() = 0;
    virtual String Value() { return {}; }
    virtual String Description() { return {}; }
    virtual int Role() { return ROLE_SYSTEM_CLIENT; }
};

// The answer to WM_GETOBJECT that hands out Object (which the window keeps alive); 0 for none.
LRESULT LresultFromObject(IAccessible* Object);
// The object a WM_GETOBJECT answer hands out, or null.
IAccessible* ObjectFromLresult(LRESULT Result);

// Tells the tools of a change: Event of the object IdObject (OBJID_CLIENT) of the window, or of
// its child IdChild. The hooks of this process hear it; the toolkit hands it to the tools while
// one listens.
void NotifyWinEvent(DWORD Event, HWND Wnd, LPARAM IdObject, int IdChild);

// A listener in this process to the changes NotifyWinEvent announces, until unhooked.
using HWINEVENTHOOK = std::uintptr_t;
using TWinEventProc = std::function<void(DWORD Event, HWND Wnd, LPARAM IdObject, int IdChild)>;
HWINEVENTHOOK SetWinEventHook(TWinEventProc Proc);
bool UnhookWinEvent(HWINEVENTHOOK Hook);
