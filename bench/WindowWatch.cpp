// For the start-up bench: reports, as they happen, when each top-level window of the display is
// mapped and when a program first draws into it, one line per event on standard output, after a
// first line "ready" once the watch is on:
//     map <window> <seconds>
//     drawn <window> <seconds>
// in seconds of the monotonic clock (the clock of Python's time.monotonic()). A window is watched
// for drawing from its creation on, so a program that draws at once after its map is not missed.
// The server draws no background into a window without one, so the first drawing reported is the
// program's own first picture: what its user first sees of it. Runs until the server goes away.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace {

double Now() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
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
                xcb_flush(C);
            }
        } else if (Type == XCB_MAP_NOTIFY) {
            const auto* Mapped = reinterpret_cast<xcb_map_notify_event_t*>(E);
            if (!Mapped->override_redirect) std::printf("map 0x%x %.6f\n", Mapped->window, T);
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
