/*
 * Finds the rectangle of the system tray and the name of the window under a point by asking the X
 * server directly. Both public functions open a connection of their own and close it on return,
 * and work in the root window's pixels. Whatever fails on the way, from a missing server to a
 * window that has just closed, ends in an empty or less detailed answer.
 */
#include "platform/desktop/TrayArea.h"

#include "platform/desktop/linux/Xcb.h"

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace platform {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

/// A tree has no more levels than this; a loop in a broken one ends here.
constexpr int kDeepestLevel = 64;

// A failed connection is an object too, which the deleter releases here, so callers need only test
// for null. The number that comes back is the display's default screen, needed for screenOf() and
// for the tray's selection name.
Connection connect(int& screenNumber)
{
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return {};
    return connection;
}

xcb_screen_t* screenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Counts the number down while stepping: for 1, the first screen is passed and the second is
    // met at 0. The result points into the connection's own data and is valid only while that is
    // open.
    for (; screens.rem; --number, xcb_screen_next(&screens))
        if (number == 0)
            return screens.data;
    return nullptr;
}

QString classInstance(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, false, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (!reply || reply->format != 8 || xcb_get_property_value_length(reply.get()) == 0)
        return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // The property holds the instance name, a zero, the class name and a zero. Of the 12 bytes
    // "panel\0Panel\0" this keeps "panel"; the length bounds the search if no zero is there.
    return QString::fromUtf8(
        text, qsizetype(strnlen(text, size_t(xcb_get_property_value_length(reply.get())))));
}

// A view into the reply, not a copy: the reply has to outlive it, which is why dockWindow() keeps
// each one in a variable. A null reply or another item size gives an empty view.
std::span<const std::uint32_t> words(const xcb::Reply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, size_t(xcb_get_property_value_length(reply.get())) / 4};
}

xcb::Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                              xcb_atom_t name, xcb_atom_t type)
{
    return xcb::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, name, type, 0, 1024), nullptr));
}

/// The first panel of the desktop, or none.
xcb_window_t dockWindow(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t type = xcb::atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = xcb::atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto clients =
        property(connection, root, xcb::atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    for (const std::uint32_t window : words(clients)) {
        const auto kinds = property(connection, window, type, XCB_ATOM_ATOM);
        // A window may list several types, and a dock among them is enough, whatever its place.
        for (const std::uint32_t kind : words(kinds))
            if (kind == dock)
                return window;
    }
    return XCB_WINDOW_NONE;
}

QRect rootRect(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // Asks where the window's own corner lies on the root, since the geometry gives a position
    // relative to the parent only.
    const xcb::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

}

QRect trayAreaPhysical()
{
    int number = 0;
    const Connection connection = connect(number);
    if (!connection)
        return {};
    const xcb_screen_t* screen = screenOf(connection.get(), number);
    if (!screen)
        return {};
    // Each screen has its own tray selection; for screen 0 it is "_NET_SYSTEM_TRAY_S0".
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(number);
    const xcb_atom_t atom = xcb::atom(connection.get(), selection);
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), atom), nullptr));
    // Without an owner no tray is running, and the answer is empty even if there is a panel.
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    // The owner of the selection is often a window of its own off screen; the icons are shown by
    // the panel that the tray docks in.
    const xcb_window_t panel = dockWindow(connection.get(), screen->root);
    // XCB_WINDOW_NONE is 0, so without a panel the owner's own rectangle is used.
    return rootRect(connection.get(), screen->root, panel ? panel : owner->owner);
}

QString elementNameAt(QPoint physical)
{
    int number = 0;
    const Connection connection = connect(number);
    if (!connection)
        return {};
    const xcb_screen_t* screen = screenOf(connection.get(), number);
    if (!screen)
        return {};
    xcb_window_t window = screen->root;
    QString name;
    // Each round goes one level down, from the root towards the innermost window at the point.
    for (int level = 0; level < kDeepestLevel; ++level) {
        // The request also names the child of the given window that contains the point. The point
        // is always given relative to the root, so it needs no conversion from level to level.
        const xcb::Reply<xcb_translate_coordinates_reply_t> below(xcb_translate_coordinates_reply(
            connection.get(),
            xcb_translate_coordinates(connection.get(), screen->root, window,
                                      std::int16_t(physical.x()), std::int16_t(physical.y())),
            nullptr));
        if (!below || below->child == XCB_WINDOW_NONE)
            break;
        window = below->child;
        const QString found = classInstance(connection.get(), window);
        // The deepest window with a name wins: an unnamed one inside "panel" leaves "panel" as the
        // answer.
        if (!found.isEmpty())
            name = found;
    }
    return name;
}

}
