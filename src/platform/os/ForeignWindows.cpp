#include "platform/os/ForeignWindows.h"

#include "platform/base/Modules.h"
#include "platform/base/Strings.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class T> using TReply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> TReply<T> Reply(T* R) {
    return TReply<T>(R, &std::free);
}

// One connection per display name, made on first use and made again when $DISPLAY changes or
// the connection broke (a server that went away).
struct TDisplay {
    std::string Name;
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
    xcb_keycode_t MinKeyCode = 0;
    int KeySymsPerCode = 0;
    std::vector<xcb_keysym_t> KeySyms;
    bool KeyMapLoaded = false;
    bool TestChecked = false;
    bool TestPresent = false;

    ~TDisplay() { Close(); }
    void Close() {
        if (Connection) xcb_disconnect(Connection);
        Connection = nullptr;
        KeyMapLoaded = false;
        TestChecked = false;
        KeySyms.clear();
    }
};

std::mutex DisplayLock;
TDisplay TheDisplay;

// The two extensions' libraries are loaded when first needed, not with the program: few runs
// ask another program's process or send it keys, and every library loaded with a program
// lengthens its start. A library that cannot be loaded counts as an extension the server lacks.
struct TResourceCalls {
    xcb_extension_t* Id = nullptr;
    decltype(&xcb_res_query_client_ids) Query = nullptr;
    decltype(&xcb_res_query_client_ids_reply) QueryReply = nullptr;
    decltype(&xcb_res_query_client_ids_ids_iterator) Ids = nullptr;
    decltype(&xcb_res_client_id_value_next) Next = nullptr;
    decltype(&xcb_res_client_id_value_value) Value = nullptr;
};

struct TTestCalls {
    xcb_extension_t* Id = nullptr;
    decltype(&xcb_test_fake_input) FakeInput = nullptr;
};

// Null when the library or one of its calls is missing. DisplayLock held.
const TResourceCalls* ResourceCalls() {
    static const std::unique_ptr<TResourceCalls> Calls = [] {
        auto C = std::make_unique<TResourceCalls>();
        const HMODULE Library = LoadLibrary(u"libxcb-res.so.0");
        const bool Bound = Library && BindProcAddress(Library, "xcb_res_id", C->Id) &&
                           BindProcAddress(Library, "xcb_res_query_client_ids", C->Query) &&
                           BindProcAddress(Library, "xcb_res_query_client_ids_reply", C->QueryReply) &&
                           BindProcAddress(Library, "xcb_res_query_client_ids_ids_iterator", C->Ids) &&
                           BindProcAddress(Library, "xcb_res_client_id_value_next", C->Next) &&
                           BindProcAddress(Library, "xcb_res_client_id_value_value", C->Value);
        return Bound ? std::move(C) : nullptr;
    }();
    return Calls.get();
}

const TTestCalls* TestCalls() {
    static const std::unique_ptr<TTestCalls> Calls = [] {
        auto C = std::make_unique<TTestCalls>();
        const HMODULE Library = LoadLibrary(u"libxcb-xtest.so.0");
        const bool Bound = Library && BindProcAddress(Library, "xcb_test_id", C->Id) &&
                           BindProcAddress(Library, "xcb_test_fake_input", C->FakeInput);
        return Bound ? std::move(C) : nullptr;
    }();
    return Calls.get();
}

// The connection to $DISPLAY, or none.
TDisplay* Display() {
    const char* Env = std::getenv("DISPLAY");
    if (!Env || !*Env) return nullptr;
    if (TheDisplay.Connection && (TheDisplay.Name != Env || xcb_connection_has_error(TheDisplay.Connection)))
        TheDisplay.Close();
    // A server that went away (and one that took its number since) shows only on the next
    // request: one round trip tells before the caller's requests fail.
    if (TheDisplay.Connection) {
        xcb_connection_t* C = TheDisplay.Connection;
        std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
        if (xcb_connection_has_error(C)) TheDisplay.Close();
    }
    if (!TheDisplay.Connection) {
        xcb_connection_t* C = xcb_connect(Env, nullptr);
        if (xcb_connection_has_error(C)) {
            xcb_disconnect(C);
            return nullptr;
        }
        TheDisplay.Connection = C;
        TheDisplay.Name = Env;
        TheDisplay.Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    }
    return &TheDisplay;
}

xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
    auto R = Reply(xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, std::strlen(Name), Name), nullptr));
    return R ? R->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's bytes (8-bit or 32-bit items), empty when it is not there.
std::string Property(xcb_connection_t* C, xcb_window_t W, xcb_atom_t Name, xcb_atom_t Type) {
    auto R = Reply(xcb_get_property_reply(C, xcb_get_property(C, 0, W, Name, Type, 0, 4096), nullptr));
    if (!R || R->type == XCB_ATOM_NONE) return std::string();
    const int Length = xcb_get_property_value_length(R.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(R.get())), size_t(Length));
}

bool Exists(xcb_connection_t* C, xcb_window_t W) {
    if (!W) return false;
    auto R = Reply(xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, W), nullptr));
    return bool(R);
}

std::vector<xcb_window_t> Children(xcb_connection_t* C, xcb_window_t W) {
    auto R = Reply(xcb_query_tree_reply(C, xcb_query_tree(C, W), nullptr));
    if (!R) return {};
    const xcb_window_t* First = xcb_query_tree_children(R.get());
    return std::vector<xcb_window_t>(First, First + xcb_query_tree_children_length(R.get()));
}

bool Matches(xcb_connection_t* C, xcb_window_t W, const std::string& Class, const std::string& Caption,
             bool& HasClass) {
    const std::string Classes = Property(C, W, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    HasClass = !Classes.empty();
    if (!HasClass) return false;
    if (!Class.empty()) {
        // WM_CLASS holds the instance name and the class name, each ended by a NUL.
        const size_t Break = Classes.find('\0');
        const std::string Instance = Classes.substr(0, Break);
        const std::string ClassName =
            Break == std::string::npos ? std::string() : std::string(Classes.c_str() + Break + 1);
        if (Instance != Class && ClassName != Class) return false;
    }
    if (!Caption.empty()) {
        std::string Title = Property(C, W, Atom(C, "_NET_WM_NAME"), Atom(C, "UTF8_STRING"));
        if (Title.empty()) Title = Property(C, W, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (Title != Caption) return false;
    }
    return true;
}

void LoadKeyMap(TDisplay& D) {
    if (D.KeyMapLoaded) return;
    D.KeyMapLoaded = true;
    const xcb_setup_t* Setup = xcb_get_setup(D.Connection);
    D.MinKeyCode = Setup->min_keycode;
    const int Count = Setup->max_keycode - Setup->min_keycode + 1;
    auto R = Reply(xcb_get_keyboard_mapping_reply(
        D.Connection, xcb_get_keyboard_mapping(D.Connection, Setup->min_keycode, Byte(Count)), nullptr));
    if (!R) return;
    D.KeySymsPerCode = R->keysyms_per_keycode;
    const xcb_keysym_t* Syms = xcb_get_keyboard_mapping_keysyms(R.get());
    D.KeySyms.assign(Syms, Syms + xcb_get_keyboard_mapping_keysyms_length(R.get()));
}

// The key symbol that a virtual-key code names on a US keyboard; 0 for none.
xcb_keysym_t KeySymOf(Word Vk) {
    if (Vk >= 'A' && Vk <= 'Z') return xcb_keysym_t(Vk - 'A' + 'a');
    if (Vk >= '0' && Vk <= '9') return Vk;
    if (Vk >= 96 && Vk <= 105) return 0xffb0 + (Vk - 96);   // the number pad's digits
    if (Vk >= 112 && Vk <= 135) return 0xffbe + (Vk - 112); // F1 .. F24
    switch (Vk) {
    case 3:
        return 0xff6b; // Break
    case 8:
        return 0xff08; // BackSpace
    case 9:
        return 0xff09; // Tab
    case 12:
        return 0xff0b; // Clear
    case 13:
        return 0xff0d; // Return
    case 16:
    case 160:
        return 0xffe1; // Shift
    case 161:
        return 0xffe2;
    case 17:
    case 162:
        return 0xffe3; // Control
    case 163:
        return 0xffe4;
    case 18:
    case 164:
        return 0xffe9; // Alt
    case 165:
        return 0xffea;
    case 19:
        return 0xff13; // Pause
    case 20:
        return 0xffe5; // Caps_Lock
    case 27:
        return 0xff1b; // Escape
    case 32:
        return 0x20;
    case 33:
        return 0xff55; // Prior
    case 34:
        return 0xff56; // Next
    case 35:
        return 0xff57; // End
    case 36:
        return 0xff50; // Home
    case 37:
        return 0xff51; // Left
    case 38:
        return 0xff52; // Up
    case 39:
        return 0xff53; // Right
    case 40:
        return 0xff54; // Down
    case 41:
        return 0xff60; // Select
    case 42:
    case 44:
        return 0xff61; // Print
    case 43:
        return 0xff62; // Execute
    case 45:
        return 0xff63; // Insert
    case 46:
        return 0xffff; // Delete
    case 47:
        return 0xff6a; // Help
    case 91:
        return 0xffeb; // Super_L
    case 92:
        return 0xffec;
    case 93:
        return 0xff67; // Menu
    case 106:
        return 0xffaa; // the number pad's operators
    case 107:
        return 0xffab;
    case 108:
        return 0xffac;
    case 109:
        return 0xffad;
    case 110:
        return 0xffae;
    case 111:
        return 0xffaf;
    case 144:
        return 0xff7f; // Num_Lock
    case 145:
        return 0xff14; // Scroll_Lock
    case 186:
        return ';';
    case 187:
        return '=';
    case 188:
        return ',';
    case 189:
        return '-';
    case 190:
        return '.';
    case 191:
        return '/';
    case 192:
        return '`';
    case 219:
        return '[';
    case 220:
        return '\\';
    case 221:
        return ']';
    case 222:
        return '\'';
    default:
        return 0;
    }
}

xcb_keycode_t KeyCodeOf(TDisplay& D, Word Vk) {
    const xcb_keysym_t Sym = KeySymOf(Vk);
    if (!Sym) return 0;
    LoadKeyMap(D);
    if (D.KeySymsPerCode <= 0) return 0;
    // The key whose first symbol it is, else one that types it with a modifier.
    for (int Column = 0; Column < D.KeySymsPerCode; ++Column)
        for (size_t I = size_t(Column); I < D.KeySyms.size(); I += size_t(D.KeySymsPerCode))
            if (D.KeySyms[I] == Sym) return xcb_keycode_t(D.MinKeyCode + I / size_t(D.KeySymsPerCode));
    return 0;
}

} // namespace

bool ForeignDisplayAvailable() {
    std::lock_guard Guard(DisplayLock);
    return Display() != nullptr;
}

TForeignWindow FindForeignWindow(const String& ClassName, const String& Caption) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D) return 0;
    const std::string Class = StringToUtf8(ClassName);
    const std::string Title = StringToUtf8(Caption);
    std::vector<xcb_window_t> Found;
    for (xcb_window_t Top : Children(D->Connection, D->Root)) {
        bool HasClass = false;
        if (Matches(D->Connection, Top, Class, Title, HasClass)) Found.push_back(Top);
        if (HasClass) continue;
        // A window manager's frame: the program's own window is inside it.
        for (xcb_window_t Client : Children(D->Connection, Top))
            if (Matches(D->Connection, Client, Class, Title, HasClass)) Found.push_back(Client);
    }
    // A program's hidden helper windows (a group leader, say) share its class: the window on
    // show is its main window.
    for (xcb_window_t W : Found) {
        auto A = Reply(xcb_get_window_attributes_reply(D->Connection,
                                                       xcb_get_window_attributes(D->Connection, W), nullptr));
        if (A && A->map_state == XCB_MAP_STATE_VIEWABLE) return W;
    }
    return Found.empty() ? 0 : Found.front();
}

bool ForeignWindowExists(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    return D && Exists(D->Connection, Window);
}

TForeignWindow ForeignWindowParent(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return 0;
    auto R = Reply(xcb_query_tree_reply(D->Connection, xcb_query_tree(D->Connection, Window), nullptr));
    return R ? R->parent : 0;
}

String ForeignWindowCaption(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return String();
    std::string Title = Property(D->Connection, Window, Atom(D->Connection, "_NET_WM_NAME"),
                                 Atom(D->Connection, "UTF8_STRING"));
    if (Title.empty()) Title = Property(D->Connection, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return Utf8ToString(Title);
}

String ForeignWindowClassName(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return String();
    const std::string Classes = Property(D->Connection, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const size_t Break = Classes.find('\0');
    return Break == std::string::npos ? String() : Utf8ToString(std::string(Classes.c_str() + Break + 1));
}

bool ForeignWindowBounds(TForeignWindow Window, TRect& Bounds) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return false;
    auto G = Reply(xcb_get_geometry_reply(D->Connection, xcb_get_geometry(D->Connection, Window), nullptr));
    if (!G) return false;
    Bounds = TRect(G->x, G->y, G->x + G->width, G->y + G->height);
    return true;
}

std::vector<TForeignWindow> ForeignTopLevelWindows() {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    std::vector<TForeignWindow> Shown;
    if (!D) return Shown;
    xcb_connection_t* C = D->Connection;
    auto Viewable = [C](xcb_window_t W) {
        auto A = Reply(xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, W), nullptr));
        return A && A->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    for (xcb_window_t Top : Children(C, D->Root)) {
        if (!Viewable(Top)) continue;
        if (!Property(C, Top, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty()) {
            Shown.push_back(Top);
            continue;
        }
        // A window manager's frame: the program's window is inside it. A window with no class
        // and no such client is a program's own window that names no class.
        const size_t Before = Shown.size();
        for (xcb_window_t Client : Children(C, Top))
            if (Viewable(Client) && !Property(C, Client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty())
                Shown.push_back(Client);
        if (Shown.size() == Before) Shown.push_back(Top);
    }
    return Shown;
}

int ForeignWindowProcess(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return 0;
    xcb_connection_t* C = D->Connection;
    // The server knows the process of each of its local clients (the X-Resource extension).
    const TResourceCalls* X = ResourceCalls();
    if (!X) return 0;
    const xcb_query_extension_reply_t* Res = xcb_get_extension_data(C, X->Id);
    if (!Res || !Res->present) return 0;
    xcb_res_client_id_spec_t Spec{Window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto R = Reply(X->QueryReply(C, X->Query(C, 1, &Spec), nullptr));
    if (!R) return 0;
    for (auto It = X->Ids(R.get()); It.rem; X->Next(&It)) {
        const auto& [Asked, Length] = *It.data; // what was asked of the client, and the answer's bytes
        if (!(Asked.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || Length < 4) continue;
        return int(*X->Value(It.data));
    }
    return 0;
}

bool ReparentForeignWindow(TForeignWindow Window, TForeignWindow Parent, int X, int Y) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Exists(D->Connection, Window) || !Exists(D->Connection, Parent)) return false;
    auto Error = Reply(xcb_request_check(
        D->Connection, xcb_reparent_window_checked(D->Connection, Window, Parent, int16_t(X), int16_t(Y))));
    return !Error;
}

bool MoveForeignWindow(TForeignWindow Window, int X, int Y, int Width, int Height) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Exists(D->Connection, Window)) return false;
    const uint32_t Values[] = {uint32_t(X), uint32_t(Y), uint32_t(Width > 0 ? Width : 1),
                               uint32_t(Height > 0 ? Height : 1)};
    xcb_configure_window(D->Connection, Window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         Values);
    xcb_flush(D->Connection);
    return true;
}

bool ShowForeignWindow(TForeignWindow Window, bool Visible) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Exists(D->Connection, Window)) return false;
    if (Visible)
        xcb_map_window(D->Connection, Window);
    else
        xcb_unmap_window(D->Connection, Window);
    xcb_flush(D->Connection);
    return true;
}

bool RefreshForeignWindow(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Exists(D->Connection, Window)) return false;
    xcb_connection_t* C = D->Connection;
    auto G = Reply(xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr));
    auto Tree = Reply(xcb_query_tree_reply(C, xcb_query_tree(C, Window), nullptr));
    if (!G || !Tree) return false;
    const uint32_t Changed = G->width > 1 ? G->width - 1u : G->width + 1u, Width = G->width;
    xcb_configure_window(C, Window, XCB_CONFIG_WINDOW_WIDTH, &Changed);
    xcb_configure_window(C, Window, XCB_CONFIG_WINDOW_WIDTH, &Width);
    // A window of ours laid over it, that draws nothing and goes again: the display then exposes
    // all that it covered, the program's inner windows too.
    const xcb_window_t Cover = xcb_generate_id(C);
    const uint32_t Values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(C, XCB_COPY_FROM_PARENT, Cover, Tree->parent, G->x, G->y,
                      G->width + 2u * G->border_width, G->height + 2u * G->border_width, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, Values);
    xcb_map_window(C, Cover);
    xcb_destroy_window(C, Cover);
    xcb_flush(C);
    return true;
}

bool ActivateForeignWindow(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D) return false;
    xcb_connection_t* C = D->Connection;
    auto A = Reply(xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, Window), nullptr));
    // Only a window on show can take the focus.
    if (!A || A->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    const uint32_t Above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(C, Window, XCB_CONFIG_WINDOW_STACK_MODE, &Above);
    // A window manager decides about the focus of top-level windows: it is asked as well.
    xcb_client_message_event_t E{};
    E.response_type = XCB_CLIENT_MESSAGE;
    E.format = 32;
    E.window = Window;
    E.type = Atom(C, "_NET_ACTIVE_WINDOW");
    E.data.data32[0] = 2; // from a pager or tool, as the user's own choice
    xcb_send_event(C, 0, D->Root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&E));
    auto Error = Reply(xcb_request_check(
        C, xcb_set_input_focus_checked(C, XCB_INPUT_FOCUS_POINTER_ROOT, Window, XCB_CURRENT_TIME)));
    if (Error) return false;
    auto F = Reply(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    return F && F->focus == Window;
}

TForeignWindow ForeignFocusWindow() {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D) return 0;
    auto F = Reply(xcb_get_input_focus_reply(D->Connection, xcb_get_input_focus(D->Connection), nullptr));
    return F && F->focus > 1 ? F->focus : 0;
}

bool ForeignFocusWithin(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Window) return false;
    xcb_connection_t* C = D->Connection;
    auto F = Reply(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    // None (0) and PointerRoot (1) name no window.
    for (xcb_window_t W = F ? F->focus : 0; W > 1 && W != D->Root;) {
        if (W == Window) return true;
        auto Tree = Reply(xcb_query_tree_reply(C, xcb_query_tree(C, W), nullptr));
        if (!Tree) return false;
        W = Tree->parent;
    }
    return false;
}

bool CloseForeignWindow(TForeignWindow Window) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D || !Exists(D->Connection, Window)) return false;
    xcb_connection_t* C = D->Connection;
    const xcb_atom_t Protocols = Atom(C, "WM_PROTOCOLS");
    const xcb_atom_t Delete = Atom(C, "WM_DELETE_WINDOW");
    const std::string List = Property(C, Window, Protocols, XCB_ATOM_ATOM);
    bool Takes = false;
    for (size_t I = 0; I + sizeof(xcb_atom_t) <= List.size(); I += sizeof(xcb_atom_t)) {
        xcb_atom_t A;
        std::memcpy(&A, List.data() + I, sizeof A);
        Takes = Takes || A == Delete;
    }
    if (Takes) {
        xcb_client_message_event_t E{};
        E.response_type = XCB_CLIENT_MESSAGE;
        E.format = 32;
        E.window = Window;
        E.type = Protocols;
        E.data.data32[0] = Delete;
        E.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(C, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&E));
    } else {
        xcb_kill_client(C, Window);
    }
    xcb_flush(C);
    return true;
}

Byte ForeignKeyCode(Word VirtualKey) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    return D ? KeyCodeOf(*D, VirtualKey) : 0;
}

namespace {

// Presses or releases a display key code through XTEST. DisplayLock held.
bool FakeKey(TDisplay& D, xcb_keycode_t Code, bool Down) {
    if (!D.TestChecked) {
        D.TestChecked = true;
        const TTestCalls* X = TestCalls();
        const xcb_query_extension_reply_t* Ext = X ? xcb_get_extension_data(D.Connection, X->Id) : nullptr;
        D.TestPresent = Ext && Ext->present;
    }
    if (!D.TestPresent || !Code) return false;
    TestCalls()->FakeInput(D.Connection, Down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, Code, XCB_CURRENT_TIME,
                           XCB_NONE, 0, 0, 0);
    xcb_flush(D.Connection);
    return true;
}

struct TXkbContextDeleter {
    void operator()(xkb_context* C) const { xkb_context_unref(C); }
};
struct TXkbKeymapDeleter {
    void operator()(xkb_keymap* M) const { xkb_keymap_unref(M); }
};
struct TXkbStateDeleter {
    void operator()(xkb_state* S) const { xkb_state_unref(S); }
};

// The keys whose press alone holds exactly the one modifier of Mask, one per modifier, Shift's
// first and the third level's last; false when a modifier has no such key (a locking one).
bool ModifierKeys(xkb_keymap* Map, xkb_mod_mask_t Mask, std::vector<Byte>& Keys) {
    Keys.clear();
    for (xkb_mod_index_t Mod = 0; Mod < 32; ++Mod) {
        const xkb_mod_mask_t Bit = xkb_mod_mask_t(1) << Mod;
        if (!(Mask & Bit)) continue;
        xkb_keycode_t Found = 0;
        for (xkb_keycode_t K = xkb_keymap_min_keycode(Map);
             K <= xkb_keymap_max_keycode(Map) && K < 256 && !Found; ++K) {
            std::unique_ptr<xkb_state, TXkbStateDeleter> S(xkb_state_new(Map));
            xkb_state_update_key(S.get(), K, XKB_KEY_DOWN);
            if (xkb_state_serialize_mods(S.get(), XKB_STATE_MODS_DEPRESSED) == Bit) Found = K;
        }
        if (!Found) return false;
        Keys.push_back(Byte(Found));
    }
    return true;
}

// Whether a key is on the typing block (the digit row, the three letter rows and the keys
// beside them, the space bar): the keys a user types characters with, before the number pad and
// the extra keys a layout gives symbols of their own.
bool TypingBlockKey(xkb_keymap* Map, xkb_keycode_t Key) {
    const char* Name = xkb_keymap_key_get_name(Map, Key);
    if (!Name) return false;
    const std::string N = Name;
    if (N == "TLDE" || N == "BKSL" || N == "LSGT" || N == "SPCE") return true;
    return N.size() == 4 && N[0] == 'A' && (N[1] == 'E' || N[1] == 'D' || N[1] == 'C' || N[1] == 'B') &&
           std::isdigit(static_cast<unsigned char>(N[2])) && std::isdigit(static_cast<unsigned char>(N[3]));
}

} // namespace

bool SendForeignKey(Word VirtualKey, bool Down) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    return D && FakeKey(*D, KeyCodeOf(*D, VirtualKey), Down);
}

bool SendForeignKeyCode(Byte Code, bool Down) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    return D && FakeKey(*D, Code, Down);
}

// The display's keymap and the layout active when it was read.
struct TForeignKeymapHold::TKeymap {
    std::unique_ptr<xkb_context, TXkbContextDeleter> Context;
    std::unique_ptr<xkb_keymap, TXkbKeymapDeleter> Map;
    xkb_layout_index_t Layout = 0;
};

namespace {

thread_local TForeignKeymapHold* KeymapHold = nullptr;

// Reads the keymap of the display's core keyboard and its active layout. DisplayLock held.
std::unique_ptr<TForeignKeymapHold::TKeymap> ReadKeymap(TDisplay& D) {
    if (!xkb_x11_setup_xkb_extension(D.Connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t Device = xkb_x11_get_core_keyboard_device_id(D.Connection);
    if (Device < 0) return nullptr;
    auto K = std::make_unique<TForeignKeymapHold::TKeymap>();
    K->Context.reset(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    if (!K->Context) return nullptr;
    K->Map.reset(
        xkb_x11_keymap_new_from_device(K->Context.get(), D.Connection, Device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!K->Map) return nullptr;
    std::unique_ptr<xkb_state, TXkbStateDeleter> State(
        xkb_x11_state_new_from_device(K->Map.get(), D.Connection, Device));
    if (!State) return nullptr;
    K->Layout = xkb_state_serialize_layout(State.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    return K;
}

} // namespace

TForeignKeymapHold::TForeignKeymapHold() : FOuter(std::exchange(KeymapHold, this)) {}

TForeignKeymapHold::~TForeignKeymapHold() {
    KeymapHold = FOuter;
}

bool ForeignCharKeys(Char Ch, TForeignCharKeys& Keys) {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D) return false;
    // The keymap and its active layout are read anew for each string sent (the user may switch
    // layouts at any time), once for all its characters.
    std::unique_ptr<TForeignKeymapHold::TKeymap> Own;
    std::unique_ptr<TForeignKeymapHold::TKeymap>* Slot = KeymapHold ? &KeymapHold->FKeymap : &Own;
    if (!*Slot) *Slot = ReadKeymap(*D);
    if (!*Slot) return false;
    xkb_keymap* const Map = (*Slot)->Map.get();
    const xkb_layout_index_t Layout = (*Slot)->Layout;

    xkb_keysym_t Sym = xkb_utf32_to_keysym(Ch);
    xkb_mod_mask_t Extra = 0;
    // The levels of the active layout's keys that type Wanted.
    const auto EachLevel = [&](xkb_keysym_t Wanted, const auto& Visit) {
        for (xkb_level_index_t V = 0; V < 8; ++V)
            for (xkb_keycode_t K = xkb_keymap_min_keycode(Map); K <= xkb_keymap_max_keycode(Map) && K < 256;
                 ++K) {
                const xkb_layout_index_t N = xkb_keymap_num_layouts_for_key(Map, K);
                if (N == 0) continue;
                const xkb_layout_index_t L = Layout % N;
                if (V >= xkb_keymap_num_levels_for_key(Map, K, L)) continue;
                const xkb_keysym_t* Syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(Map, K, L, V, &Syms) == 1 && Syms[0] == Wanted)
                    Visit(K, L, V);
            }
    };
    bool Typed = false;
    EachLevel(Sym, [&](xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t) { Typed = true; });
    // A control character that no key types is Ctrl with its letter.
    if (Ch >= 1 && Ch <= 26 && !Typed) {
        Sym = xkb_keysym_t(XKB_KEY_a + Ch - 1);
        Extra = xkb_mod_mask_t(1) << xkb_keymap_mod_get_index(Map, XKB_MOD_NAME_CTRL);
    }
    // A key of the typing block before any other, then the key and level that need the fewest
    // modifier keys; of those, the lowest level, then the lowest key code.
    bool Found = false, FoundOnBlock = false;
    std::vector<Byte> Modifiers;
    EachLevel(Sym, [&](xkb_keycode_t K, xkb_layout_index_t L, xkb_level_index_t V) {
        const bool OnBlock = TypingBlockKey(Map, K);
        xkb_mod_mask_t Masks[16];
        const size_t Count = xkb_keymap_key_get_mods_for_level(Map, K, L, V, Masks, std::size(Masks));
        for (size_t I = 0; I < Count; ++I)
            if (ModifierKeys(Map, Masks[I] | Extra, Modifiers) &&
                (!Found || (OnBlock && !FoundOnBlock) ||
                 (OnBlock == FoundOnBlock && Modifiers.size() < Keys.Modifiers.size()))) {
                Found = true;
                FoundOnBlock = OnBlock;
                Keys.Key = Byte(K);
                Keys.Modifiers = Modifiers;
            }
    });
    return Found;
}

void SyncForeignDisplay() {
    std::lock_guard Guard(DisplayLock);
    TDisplay* D = Display();
    if (!D) return;
    // Any request with a reply comes back only after everything sent before it was handled.
    std::free(xcb_get_input_focus_reply(D->Connection, xcb_get_input_focus(D->Connection), nullptr));
}
