/*
 * Asks the X11 window manager to mark a window as demanding attention, or to take the mark away.
 * The request is one client message to the root window; without an X11 connection, a window id or
 * the needed atoms nothing is sent. No answer is awaited, so the caller does not learn whether the
 * window manager complied.
 */
#include "platform/desktop/WindowAttention.h"

#include "platform/desktop/linux/Xcb.h"

#include <xcb/xcb.h>

namespace platform {

namespace {

constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;

}

void requestWindowAttention(quint64 windowId, bool wanted)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || windowId == 0)
        return;
    const xcb_atom_t state = xcb::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t attention = xcb::atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (state == XCB_ATOM_NONE || attention == XCB_ATOM_NONE)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // The window manager owns _NET_WM_STATE of a mapped window: ask it through the root window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(windowId);
    message.type = state;
    // The braces above zeroed the message, so data32[2], a second property to change, stays 0 and
    // one state changes.
    message.data.data32[0] = wanted ? kStateAdd : kStateRemove;
    message.data.data32[1] = attention;
    message.data.data32[3] = 1; // from an ordinary application
    xcb_send_event(connection, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}
