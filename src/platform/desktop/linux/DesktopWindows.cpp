#include "platform/desktop/DesktopWindows.h"

#include "platform/Processes.h"
#include "platform/desktop/linux/Xcb.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t name, xcb_atom_t type)
{
    return xcb_get_property(connection, false, window, name, type, 0, kLongestProperty / 4);
}

xcb::Reply<xcb_get_property_reply_t> answer(xcb_connection_t* connection,
                                            xcb_get_property_cookie_t asked)
{
    return xcb::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, asked, nullptr));
}

xcb::Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                              xcb_atom_t name, xcb_atom_t type)
{
    return answer(connection, askProperty(connection, window, name, type));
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

/// Interned together: every request goes out before the first answer is awaited, so that the
/// names cost one round trip to the server rather than one each.
struct Atoms {
    explicit Atoms(xcb_connection_t* c)
    {
        static constexpr std::string_view names[] = {"_NET_CLIENT_LIST",
                                                     "_NET_WM_NAME",
                                                     "UTF8_STRING",
                                                     "_NET_WM_PID",
                                                     "_NET_WM_STATE",
                                                     "_NET_WM_STATE_HIDDEN",
                                                     "_NET_WM_STATE_SKIP_TASKBAR",
                                                     "_NET_WM_WINDOW_TYPE",
                                                     "_NET_WM_WINDOW_TYPE_UTILITY",
                                                     "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                                     "WM_STATE"};
        xcb_atom_t* const fields[] = {&clientList,  &name, &utf8,    &pid,     &state,  &hidden,
                                      &skipTaskbar, &type, &utility, &toolbar, &wmState};
        static_assert(std::size(names) == std::size(fields));
        xcb_intern_atom_cookie_t asked[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            asked[i] = xcb_intern_atom(c, false, std::uint16_t(names[i].size()), names[i].data());
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const xcb::Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(c, asked[i], nullptr));
            *fields[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }
    xcb_atom_t clientList, name, utf8, pid, state, hidden, skipTaskbar, type, utility, toolbar,
        wmState;
};

/// `state` and `wmState` are the window's _NET_WM_STATE and WM_STATE.
bool minimisedBy(const xcb::Reply<xcb_get_property_reply_t>& state,
                 const xcb::Reply<xcb_get_property_reply_t>& wmState, const Atoms& atoms)
{
    if (holds(words(state), atoms.hidden))
        return true;
    const auto iconic = words(wmState);
    return !iconic.empty() && iconic[0] == kIconicState;
}

bool minimisedOn(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    const auto state = askProperty(connection, window, atoms.state, XCB_ATOM_ATOM);
    const auto wmState = askProperty(connection, window, atoms.wmState, atoms.wmState);
    return minimisedBy(answer(connection, state), answer(connection, wmState), atoms);
}

/// Asks every question about the window before it waits for the first answer: one round trip
/// to the server for the window rather than one for each property.
OtherWindow describe(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    const auto netName = askProperty(connection, window, atoms.name, atoms.utf8);
    const auto wmName = askProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    const auto wmClass = askProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto pidAsked = askProperty(connection, window, atoms.pid, XCB_ATOM_CARDINAL);
    const auto geometryAsked = xcb_get_geometry(connection, window);
    const auto attributesAsked = xcb_get_window_attributes(connection, window);
    const auto stateAsked = askProperty(connection, window, atoms.state, XCB_ATOM_ATOM);
    const auto wmStateAsked = askProperty(connection, window, atoms.wmState, atoms.wmState);
    const auto typeAsked = askProperty(connection, window, atoms.type, XCB_ATOM_ATOM);

    OtherWindow info;
    info.handle = WindowHandle(window);
    info.title = text(answer(connection, netName));
    const auto fallbackTitle = answer(connection, wmName);
    if (info.title.empty())
        info.title = text(fallbackTitle);
    // WM_CLASS holds the instance and the class, each ended by a zero byte.
    const std::string classes = text(answer(connection, wmClass));
    const size_t split = classes.find('\0');
    if (split != std::string::npos)
        info.className = std::string(classes.c_str() + split + 1);
    const auto pid = words(answer(connection, pidAsked));
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryAsked, nullptr));
    if (geometry) {
        info.width = geometry->width;
        info.height = geometry->height;
    }
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesAsked, nullptr));
    info.visible = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto state = answer(connection, stateAsked);
    info.minimised = minimisedBy(state, answer(connection, wmStateAsked), atoms);
    const auto types = words(answer(connection, typeAsked));
    const auto states = words(state);
    info.toolWindow = holds(types, atoms.utility) || holds(types, atoms.toolbar)
                      || holds(states, atoms.skipTaskbar);
    info.exeName = pid.empty() || pid[0] == 0 ? std::string() : processes::imageName(pid[0]);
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
    if (!connection || window == WindowHandle::none)
        return false;
    // Whether the window exists is asked on the same connection, with the names beside it.
    const auto existsAsked = xcb_get_window_attributes(connection.get(), xcb_window_t(window));
    const Atoms atoms(connection.get());
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection.get(), existsAsked, nullptr));
    if (!attributes)
        return false;
    return minimisedOn(connection.get(), atoms, xcb_window_t(window));
}

}
