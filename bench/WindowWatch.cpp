// For the start-up bench: reports, as they happen, when each top-level window of the display is
// mapped and when a program first draws into it, one line per event on standard output, after a
// first line "ready" once the watch is on:
//     map <window> <seconds> <title>
//     drawn <window> <seconds>
//     title <window> <seconds> <title>
// in seconds of the monotonic clock (the clock of Python's time.monotonic()); the title (the rest
// of the line, possibly empty) is the window's title when it was mapped, and again whenever its
// program changes it, so that the bench knows which window is whose without asking the server
// itself. A window is watched for drawing from its creation on, so a program that draws at once
// after its map is not missed.
// The server draws no background into a window without one, so the first drawing reported is the
// program's own first picture: what its user first sees of it. Runs until the server goes away.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>

namespace {

double Now() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
    xcb_intern_atom_reply_t* R =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t A = R ? R->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(R);
    return A;
}

// The window's title as its program set it: the UTF-8 one where it set that, else the plain one;
// line breaks become spaces, so that the title stays on its line.
std::string Title(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t NetName, xcb_atom_t Utf8) {
    std::string Text;
    for (const auto& [Property, Type] :
         {std::pair{NetName, Utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_ANY)}}) {
        xcb_get_property_reply_t* R =
            xcb_get_property_reply(C, xcb_get_property(C, 0, Window, Property, Type, 0, 1024), nullptr);
        if (R && R->format == 8 && xcb_get_property_value_length(R) > 0)
            Text.assign(static_cast<const char*>(xcb_get_property_value(R)),
                        std::size_t(xcb_get_property_value_length(R)));
        std::free(R);
        if (!Text.empty()) break;
    }
    for (char& Ch : Text)
        if (Ch == '\n' || Ch == '\r') Ch = ' ';
    return Text;
}

} // namespace

int main() {
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(C)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* Damage = xcb_get_extension_data(C, &xcb_damage_id);
    if (!Damage || !Damage->present) {
        std::fprintf(stderr, "the server has no DAMAGE extension\n");
        return 1;
    }
    xcb_discard_reply(
        C, xcb_damage_query_version(C, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION).sequence);
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    const xcb_atom_t NetName = Atom(C, "_NET_WM_NAME"), Utf8 = Atom(C, "UTF8_STRING");
    const uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(C, Root, XCB_CW_EVENT_MASK, &Mask);
    // Once the server has answered a request sent after that one, the watch is on.
    std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    std::set<xcb_window_t> Drawn;
    while (xcb_generic_event_t* E = xcb_wait_for_event(C)) {
        const double T = Now();
        const uint8_t Type = E->response_type & 0x7f;
        if (Type == XCB_CREATE_NOTIFY) {
            const auto* Created = reinterpret_cast<xcb_create_notify_event_t*>(E);
            if (!Created->override_redirect) {
                // Each damage report is one event: the first one is all this watch needs.
                const xcb_damage_damage_t D = xcb_generate_id(C);
                xcb_damage_create(C, D, Created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                // A title set or changed after the map is reported too.
                const uint32_t Changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(C, Created->window, XCB_CW_EVENT_MASK, &Changes);
                xcb_flush(C);
            }
        } else if (Type == XCB_MAP_NOTIFY) {
            const auto* Mapped = reinterpret_cast<xcb_map_notify_event_t*>(E);
            if (!Mapped->override_redirect)
                std::printf("map 0x%x %.6f %s\n", Mapped->window, T,
                            Title(C, Mapped->window, NetName, Utf8).c_str());
        } else if (Type == XCB_PROPERTY_NOTIFY) {
            const auto* Changed = reinterpret_cast<xcb_property_notify_event_t*>(E);
            if (Changed->atom == NetName || Changed->atom == XCB_ATOM_WM_NAME)
                std::printf("title 0x%x %.6f %s\n", Changed->window, T,
                            Title(C, Changed->window, NetName, Utf8).c_str());
        } else if (Type == Damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* Notify = reinterpret_cast<xcb_damage_notify_event_t*>(E);
            if (Drawn.insert(Notify->drawable).second) std::printf("drawn 0x%x %.6f\n", Notify->drawable, T);
        } else if (Type == XCB_DESTROY_NOTIFY) {
            Drawn.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(E)->window);
        }
        std::fflush(stdout);
        std::free(E);
    }
    return 0;
}
