#include "platform/desktop/DesktopWindows.h"

#include "platform/Processes.h"
#include "platform/desktop/linux/Xcb.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

constexpr std::uint32_t kLongestProperty = 4096;
constexpr std::uint32_t kIconicState = 3;

Connection connect()
{
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return {};
    return connection;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb::Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                              xcb_atom_t name, xcb_atom_t type)
{
    return xcb::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, false, window, name, type, 0, kLongestProperty / 4), nullptr));
}

std::string text(const xcb::Reply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 8)
        return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, size_t(xcb_get_property_value_length(reply.get())));
}

/// A copy of the property's 32-bit values, so that it outlives the reply it came in.
std::vector<std::uint32_t> words(const xcb::Reply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + size_t(xcb_get_property_value_length(reply.get())) / 4};
}

bool holds(std::span<const std::uint32_t> values, xcb_atom_t atom)
{
    return atom != XCB_ATOM_NONE && std::ranges::find(values, atom) != values.end();
}

/// The file name of the executable; empty for a process that this one does not see.
std::string exeNameOf(std::uint32_t pid)
{
    return pid == 0 ? std::string() : processes::imagePath(pid).filename().string();
}

struct Atoms {
    explicit Atoms(xcb_connection_t* c)
        : clientList(xcb::atom(c, "_NET_CLIENT_LIST"))
        , name(xcb::atom(c, "_NET_WM_NAME"))
        , utf8(xcb::atom(c, "UTF8_STRING"))
        , pid(xcb::atom(c, "_NET_WM_PID"))
        , state(xcb::atom(c, "_NET_WM_STATE"))
        , hidden(xcb::atom(c, "_NET_WM_STATE_HIDDEN"))
        , skipTaskbar(xcb::atom(c, "_NET_WM_STATE_SKIP_TASKBAR"))
        , type(xcb::atom(c, "_NET_WM_WINDOW_TYPE"))
        , utility(xcb::atom(c, "_NET_WM_WINDOW_TYPE_UTILITY"))
        , toolbar(xcb::atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"))
        , wmState(xcb::atom(c, "WM_STATE"))
    {
    }
    xcb_atom_t clientList, name, utf8, pid, state, hidden, skipTaskbar, type, utility, toolbar,
        wmState;
};

bool minimisedOn(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    if (holds(words(property(connection, window, atoms.state, XCB_ATOM_ATOM)), atoms.hidden))
        return true;
    const auto state = words(property(connection, window, atoms.wmState, atoms.wmState));
    return !state.empty() && state[0] == kIconicState;
}

OtherWindow describe(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    OtherWindow info;
    info.handle = WindowHandle(window);
    info.title = text(property(connection, window, atoms.name, atoms.utf8));
    if (info.title.empty())
        info.title = text(property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY));
    // WM_CLASS holds the instance and the class, each ended by a zero byte.
    const std::string classes =
        text(property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
    const size_t split = classes.find('\0');
    if (split != std::string::npos)
        info.className = std::string(classes.c_str() + split + 1);
    const auto pid = words(property(connection, window, atoms.pid, XCB_ATOM_CARDINAL));
    info.exeName = exeNameOf(pid.empty() ? 0 : pid[0]);
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (geometry) {
        info.width = geometry->width;
        info.height = geometry->height;
    }
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    info.visible = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    info.minimised = minimisedOn(connection, atoms, window);
    const auto types = words(property(connection, window, atoms.type, XCB_ATOM_ATOM));
    const auto states = words(property(connection, window, atoms.state, XCB_ATOM_ATOM));
    info.toolWindow = holds(types, atoms.utility) || holds(types, atoms.toolbar)
                      || holds(states, atoms.skipTaskbar);
    return info;
}

}

std::vector<OtherWindow> topLevelWindows()
{
    const Connection connection = connect();
    if (!connection)
        return {};
    const Atoms atoms(connection.get());
    const auto list =
        property(connection.get(), rootOf(connection.get()), atoms.clientList, XCB_ATOM_WINDOW);
    std::vector<OtherWindow> windows;
    for (const std::uint32_t window : words(list))
        windows.push_back(describe(connection.get(), atoms, window));
    return windows;
}

bool windowExists(WindowHandle window)
{
    const Connection connection = connect();
    if (!connection || window == WindowHandle::none)
        return false;
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection.get(), xcb_get_window_attributes(connection.get(), xcb_window_t(window)),
        nullptr));
    return attributes != nullptr;
}

bool windowMinimised(WindowHandle window)
{
    const Connection connection = connect();
    if (!connection || !windowExists(window))
        return false;
    return minimisedOn(connection.get(), Atoms(connection.get()), xcb_window_t(window));
}

}
