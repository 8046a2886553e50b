// titlewatch: prints "<CLOCK_MONOTONIC nanoseconds> <title>" for every title
// that a top-level window of the X display takes on, from the moment it is
// running. bench/run starts it before vemra, so the time from vemra's launch
// to its first "vemra - ... fps" title (written right after frame 0 is shown)
// is the start-up time, and the later fps titles give the frame rate.
//
// It waits on the X connection rather than polling, so a title change is
// stamped within microseconds of the server seeing it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *x, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, (uint16_t)strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : (xcb_atom_t)XCB_ATOM_NONE;
    free(r);
    return a;
}

long long now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000ll + t.tv_nsec;
}

// Printed only when it changes: Qt sets both WM_NAME and _NET_WM_NAME.
void report(xcb_connection_t *x, xcb_window_t w, xcb_atom_t property, std::string &last) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        x, xcb_get_property(x, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (!r) return;
    std::string title((const char *)xcb_get_property_value(r),
                      (size_t)xcb_get_property_value_length(r));
    free(r);
    if (title.empty() || title == last) return;
    last = title;
    printf("%lld %s\n", now(), title.c_str());
    fflush(stdout);
}

void watch(xcb_connection_t *x, xcb_window_t w) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, w, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

int main() {
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "titlewatch: cannot open the display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_atom_t netname = atom(x, "_NET_WM_NAME");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    printf("%lld ready\n", now());
    fflush(stdout);

    std::string last;
    while (xcb_generic_event_t *e = xcb_wait_for_event(x)) {
        switch (e->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            xcb_window_t w = ((xcb_create_notify_event_t *)e)->window;
            watch(x, w);
            report(x, w, XCB_ATOM_WM_NAME, last);
            xcb_flush(x);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto *p = (xcb_property_notify_event_t *)e;
            if (p->state == XCB_PROPERTY_NEW_VALUE &&
                (p->atom == XCB_ATOM_WM_NAME || p->atom == netname))
                report(x, p->window, p->atom, last);
            break;
        }
        }
        free(e);
    }
    xcb_disconnect(x);
    return 0;
}
