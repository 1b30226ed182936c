#pragma once
// Windows of other programs for tests of what our programs do to other programs' windows: a
// plain X client of its own connection, with a class, a title and the close protocol, which
// records the keys and the close request it receives; one laid out and painted as a toolkit
// does; the pixels a window shows. And $DISPLAY for the length of a scope.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// $DISPLAY for the length of a scope.
class TDisplayVariable {
public:
    explicit TDisplayVariable(const std::string& Value) {
        if (const char* Old = std::getenv("DISPLAY")) FOld = Old;
        if (Value.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", Value.c_str(), 1);
    }
    ~TDisplayVariable() {
        if (FOld)
            setenv("DISPLAY", FOld->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    TDisplayVariable(const TDisplayVariable&) = delete;
    TDisplayVariable& operator=(const TDisplayVariable&) = delete;

private:
    std::optional<std::string> FOld;
};

// Another program's window: a client of its own connection with a class, a title and the close
// protocol, which records the events it receives.
class TXProbeWindow {
public:
    TXProbeWindow(const std::string& Display, const std::string& Instance, const std::string& Class,
                  const std::string& Title)
        : FC(xcb_connect(Display.c_str(), nullptr)) {
        if (xcb_connection_has_error(FC)) throw std::runtime_error("no connection");
        xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FC)).data;
        FWindow = xcb_generate_id(FC);
        const uint32_t Mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                              XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FWindow, Screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_EVENT_MASK, &Mask);
        const std::string Classes = Instance + '\0' + Class + '\0';
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FWindow, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(Classes.size()), Classes.data());
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(Title.size()), Title.data());
        FProtocols = Atom("WM_PROTOCOLS");
        FDelete = Atom("WM_DELETE_WINDOW");
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FWindow, FProtocols, XCB_ATOM_ATOM, 32, 1, &FDelete);
        xcb_map_window(FC, FWindow);
        xcb_flush(FC);
        WaitFor([this] { return Mapped; });
    }
    ~TXProbeWindow() { xcb_disconnect(FC); }
    TXProbeWindow(const TXProbeWindow&) = delete;
    TXProbeWindow& operator=(const TXProbeWindow&) = delete;

    xcb_window_t Window() const { return FWindow; }
    xcb_connection_t* Connection() const { return FC; }
    xcb_atom_t Atom(const char* Name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> R(
            xcb_intern_atom_reply(FC, xcb_intern_atom(FC, 0, std::strlen(Name), Name), nullptr), &free);
        return R->atom;
    }

    struct TKey {
        bool Down;
        int Code;
        int State;
    };
    std::vector<TKey> Keys;
    bool Mapped = false;
    bool CloseAsked = false;

    // Reads events until Condition holds; false when it does not come within the deadline.
    bool WaitFor(const std::function<bool()>& Condition) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Condition()) {
            while (xcb_generic_event_t* E = xcb_poll_for_event(FC)) {
                Handle(E);
                free(E);
            }
            if (Condition()) return true;
            if (std::chrono::steady_clock::now() > Deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    xcb_connection_t* FC;
    xcb_window_t FWindow = 0;
    xcb_atom_t FProtocols = 0;
    xcb_atom_t FDelete = 0;

    void Handle(xcb_generic_event_t* E) {
        switch (E->response_type & 0x7F) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* K = reinterpret_cast<xcb_key_press_event_t*>(E);
            Keys.push_back({(E->response_type & 0x7F) == XCB_KEY_PRESS, K->detail, K->state});
            break;
        }
        case XCB_MAP_NOTIFY:
            Mapped = true;
            break;
        case XCB_CLIENT_MESSAGE: {
            auto* M = reinterpret_cast<xcb_client_message_event_t*>(E);
            if (M->type == FProtocols && M->data.data32[0] == FDelete) CloseAsked = true;
            break;
        }
        default:
            break;
        }
    }
};

// Another program's window as a toolkit makes it: a frame with a content window inside, which
// takes the frame's size only while the frame is on show (a size given while it is hidden goes
// by unnoticed) and paints only what the display exposes, in one colour. Its events are handled
// by Run, until it is asked to close, the display goes, or Stop says so.
class TXLayoutWindow {
public:
    static constexpr uint32_t Paint = 0x3060C0;

    TXLayoutWindow(const std::string& Display, const std::string& Class)
        : FC(xcb_connect(Display.c_str(), nullptr)) {
        if (xcb_connection_has_error(FC)) throw std::runtime_error("no connection");
        xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FC)).data;
        FFrame = xcb_generate_id(FC);
        FContent = xcb_generate_id(FC);
        const uint32_t FrameValues[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                                  XCB_EVENT_MASK_KEY_PRESS |
                                                                  XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FFrame, Screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, FrameValues);
        const uint32_t ContentValues[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE |
                                                                    XCB_EVENT_MASK_KEY_PRESS |
                                                                    XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FContent, FFrame, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, ContentValues);
        FGc = xcb_generate_id(FC);
        xcb_create_gc(FC, FGc, FContent, XCB_GC_FOREGROUND, &Paint);
        const std::string Classes = Class + '\0' + Class + '\0';
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FFrame, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(Classes.size()), Classes.data());
        FProtocols = Atom("WM_PROTOCOLS");
        FDelete = Atom("WM_DELETE_WINDOW");
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FFrame, FProtocols, XCB_ATOM_ATOM, 32, 1, &FDelete);
        xcb_map_window(FC, FContent);
        xcb_map_window(FC, FFrame);
        xcb_flush(FC);
    }
    ~TXLayoutWindow() { xcb_disconnect(FC); }
    TXLayoutWindow(const TXLayoutWindow&) = delete;
    TXLayoutWindow& operator=(const TXLayoutWindow&) = delete;

    xcb_window_t Window() const { return FFrame; }
    // How many times the frame was put on show, and the content's size (read them while Run
    // runs on another thread: they are atomic).
    std::atomic<int> Shows{0};
    std::atomic<int> ContentWidth{200};
    std::atomic<int> ContentHeight{100};
    // Told of each key that reaches the window (its press or release and its key code).
    std::function<void(bool Down, int Code)> OnKey;

    void Run(const std::function<bool()>& Stop = {}) {
        while (!FClosed && !xcb_connection_has_error(FC) && !(Stop && Stop())) {
            xcb_generic_event_t* E = xcb_poll_for_event(FC);
            if (!E) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            Handle(E);
            free(E);
        }
    }

private:
    xcb_connection_t* FC;
    xcb_window_t FFrame = 0, FContent = 0;
    xcb_gcontext_t FGc = 0;
    xcb_atom_t FProtocols = 0, FDelete = 0;
    bool FShown = false, FClosed = false;

    xcb_atom_t Atom(const char* Name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> R(
            xcb_intern_atom_reply(FC, xcb_intern_atom(FC, 0, std::strlen(Name), Name), nullptr), &free);
        return R->atom;
    }
    void Handle(xcb_generic_event_t* E) {
        switch (E->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<xcb_map_notify_event_t*>(E)->window != FFrame) break;
            FShown = true;
            ++Shows;
            break;
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<xcb_unmap_notify_event_t*>(E)->window == FFrame) FShown = false;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* C = reinterpret_cast<xcb_configure_notify_event_t*>(E);
            if (C->window != FFrame || !FShown) break;
            const uint32_t Size[] = {C->width, C->height};
            xcb_configure_window(FC, FContent, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, Size);
            xcb_flush(FC);
            ContentWidth = C->width;
            ContentHeight = C->height;
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            if (OnKey)
                OnKey((E->response_type & 0x7F) == XCB_KEY_PRESS,
                      reinterpret_cast<xcb_key_press_event_t*>(E)->detail);
            break;
        case XCB_EXPOSE: {
            auto* X = reinterpret_cast<xcb_expose_event_t*>(E);
            const xcb_rectangle_t R{int16_t(X->x), int16_t(X->y), X->width, X->height};
            xcb_poly_fill_rectangle(FC, FContent, FGc, 1, &R);
            xcb_flush(FC);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            auto* M = reinterpret_cast<xcb_client_message_event_t*>(E);
            if (M->type == FProtocols && M->data.data32[0] == FDelete) FClosed = true;
            break;
        }
        default:
            break;
        }
    }
};

// The pixels of a window as the display shows them (0x00RRGGBB, row by row); empty when it
// cannot be read.
inline std::vector<uint32_t> XWindowPixels(const std::string& Display, xcb_window_t Window, int& Width,
                                           int& Height) {
    std::vector<uint32_t> Pixels;
    xcb_connection_t* C = xcb_connect(Display.c_str(), nullptr);
    if (!xcb_connection_has_error(C)) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> G(
            xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr), &free);
        if (G) {
            Width = G->width;
            Height = G->height;
            std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> I(
                xcb_get_image_reply(
                    C, xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, 0, 0, G->width, G->height, ~0u),
                    nullptr),
                &free);
            if (I && xcb_get_image_data_length(I.get()) >= Width * Height * 4) {
                const auto* Data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(I.get()));
                for (int K = 0; K < Width * Height; ++K)
                    Pixels.push_back(Data[K] & 0xFFFFFF);
            }
        }
    }
    xcb_disconnect(C);
    return Pixels;
}
