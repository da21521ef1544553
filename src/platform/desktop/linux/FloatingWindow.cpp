#include "platform/desktop/FloatingWindow.h"

#include "platform/desktop/linux/Xcb.h"

#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

struct Target {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    explicit operator bool() const { return connection && window; }
};

Target targetOf(QWindow& window)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return {};
    return {connection, static_cast<xcb_window_t>(window.winId())};
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

/// The request to the window manager that adds `state` to the window's states.
xcb_client_message_event_t addStateMessage(const Target& target, xcb_atom_t netWmState,
                                           xcb_atom_t state)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target.window;
    message.type = netWmState;
    message.data.data32[0] = kNetWmStateAdd;
    message.data.data32[1] = state;
    message.data.data32[3] = kSourceApplication;
    return message;
}

/// A managed window that is mapped asks the window manager; the property states it for the next
/// map and for the compositor.
void addStates(const Target& target, const std::vector<xcb_atom_t>& states)
{
    const xcb_atom_t netWmState = xcb::atom(target.connection, "_NET_WM_STATE");
    xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, netWmState,
                        XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    for (const xcb_atom_t state : states) {
        const xcb_client_message_event_t message = addStateMessage(target, netWmState, state);
        xcb_send_event(target.connection, false, rootOf(target.connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
}

void setInputHint(const Target& target, bool takesFocus)
{
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, takesFocus);
    xcb_icccm_set_wm_hints(target.connection, target.window, &hints);
}

}

Qt::WindowFlags floatingWindowFlags()
{
    // A window manager frames the windows it manages, and the frame takes every click that the
    // window's own input region lets through; the window stays unmanaged so that none is added.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
           | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
}

void makeFloating(QWindow& window)
{
    const Target target = targetOf(window);
    if (!target)
        return;
    const auto atom = [&](std::string_view name) { return xcb::atom(target.connection, name); };
    addStates(target, {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STAYS_ON_TOP"),
                       atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")});
    setInputHint(target, false);
    xcb_flush(target.connection);
}

TaskbarHiding hideFromTaskbar(QWindow& window)
{
    const Target target = targetOf(window);
    if (!target)
        return {};
    const auto atom = [&](std::string_view name) { return xcb::atom(target.connection, name); };
    const xcb_atom_t netWmState = atom("_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_generic_error_t* error = nullptr;
    const xcb::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(target.connection,
                               xcb_get_property(target.connection, false, target.window, netWmState,
                                                XCB_ATOM_ATOM, 0, 1024),
                               &error));
    if (error) {
        const int code = error->error_code;
        std::free(error);
        return {.styleError = code};
    }
    std::vector<xcb_atom_t> states;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        states.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::vector<xcb_atom_t> missing;
    for (const xcb_atom_t each : wanted) {
        if (std::find(states.begin(), states.end(), each) == states.end())
            missing.push_back(each);
    }
    if (missing.empty())
        return {};
    if (xcb_generic_error_t* refused = xcb_request_check(
            target.connection,
            xcb_change_property_checked(target.connection, XCB_PROP_MODE_APPEND, target.window,
                                        netWmState, XCB_ATOM_ATOM, 32,
                                        std::uint32_t(missing.size()), missing.data()))) {
        const int code = refused->error_code;
        std::free(refused);
        return {.styleError = code};
    }
    // A desktop that manages the window reads the state only at a map; a mapped window asks it.
    for (const xcb_atom_t state : missing) {
        const xcb_client_message_event_t message = addStateMessage(target, netWmState, state);
        if (xcb_generic_error_t* refused = xcb_request_check(
                target.connection,
                xcb_send_event_checked(target.connection, false, rootOf(target.connection),
                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                                           | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                       reinterpret_cast<const char*>(&message)))) {
            const int code = refused->error_code;
            std::free(refused);
            return {.refreshError = code};
        }
    }
    return {};
}

void setTakesFocus(QWindow& window, bool takesFocus)
{
    const Target target = targetOf(window);
    if (!target)
        return;
    window.setFlag(Qt::WindowDoesNotAcceptFocus, !takesFocus);
    setInputHint(target, takesFocus);
    xcb_flush(target.connection);
}

void setInputRegion(QWindow& window, const QRegion& region)
{
    const Target target = targetOf(window);
    if (!target)
        return;
    const qreal ratio = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1.0;
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        // Edges, not sizes, are rounded: neighbouring rectangles meet in the device's pixels too,
        // with no row or column between them where a click would fall through.
        const QPoint topLeft(qRound(rect.x() * ratio), qRound(rect.y() * ratio));
        const QPoint end(qRound((rect.x() + rect.width()) * ratio),
                         qRound((rect.y() + rect.height()) * ratio));
        const QRect device(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
        rectangles.push_back({std::int16_t(device.x()), std::int16_t(device.y()),
                              std::uint16_t(device.width()), std::uint16_t(device.height())});
    }
    xcb_shape_rectangles(target.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, target.window, 0, 0,
                         std::uint32_t(rectangles.size()), rectangles.data());
    xcb_flush(target.connection);
}

void clearInputRegion(QWindow& window)
{
    const Target target = targetOf(window);
    if (!target)
        return;
    xcb_shape_mask(target.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, target.window, 0, 0,
                   XCB_NONE);
    xcb_flush(target.connection);
}

}
