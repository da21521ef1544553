/*
 * Places the program's own windows on an X11 desktop beneath the windows that hold its icons, and
 * reads back from the server what became of them. desktopTree supplies the two handles the rest
 * builds on: the root window, which is the one host makePartOfDesktop accepts, and the icon window
 * that placeBelowIcons stacks under. embeddedWindowState, isStackedBelow and inputRegion then
 * report the result. Window state is asked of the server afresh at each call over the GUI
 * connection; without that connection these functions answer with an empty value or false.
 */
#include "platform/desktop/DesktopLayer.h"

#include "platform/desktop/linux/Xcb.h"

#include <xcb/shape.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <array>

namespace platform {
namespace {

constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;

// X window ids have 32 bits, so narrowing the 64-bit handle loses nothing for a handle that came
// from handleOf.
xcb_window_t xid(WindowHandle handle)
{
    return static_cast<xcb_window_t>(handle);
}

WindowHandle handleOf(xcb_window_t window)
{
    return static_cast<WindowHandle>(window);
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    // The iterator starts at the connection's first screen, and the root of that one is used
    // throughout.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : kNoWindow;
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* connection, xcb_window_t window,
                                xcb_atom_t property)
{
    // The length counts 32-bit units, so at most 64 atoms are read and further ones are cut off.
    const auto cookie = xcb_get_property(connection, false, window, property, XCB_ATOM_ATOM, 0, 64);
    const xcb::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    // A window that is gone gives no reply, and a property that is not set comes back with format
    // 0; both count as an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, 4 to an atom: 12 bytes make 3 atoms. The values lie inside the
    // reply, so they are copied out before it is freed on return.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool hasDesktopType(xcb_connection_t* connection, xcb_window_t window)
{
    // Atoms stay the same while the X server runs, so both are looked up once and kept, although
    // this check runs for many windows in one walk of the tree.
    static const xcb_atom_t type = xcb::atom(connection, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t desktop = xcb::atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    for (const xcb_atom_t atom : atomsOf(connection, window, type)) {
        if (atom == desktop)
            return true;
    }
    return false;
}

/// The children of `parent`, lowest in the stacking order first.
std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t parent)
{
    const xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    // A window can vanish between being listed and being asked; it then simply counts as having no
    // children.
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

/// The client window inside a frame of the window manager, or the window itself: the one that
/// carries the window type.
xcb_window_t clientIn(xcb_connection_t* connection, xcb_window_t window, int depth = 0)
{
    // The search ends three levels below the window it began with: a window at depth 3 is still
    // tested for the type, but its children are not visited.
    if (hasDesktopType(connection, window) || depth > 2)
        return window;
    for (const xcb_window_t child : childrenOf(connection, window)) {
        // The recursive call returns its own starting window when it finds nothing, so the type
        // has to be tested again before the result counts as a match.
        if (const xcb_window_t client = clientIn(connection, child, depth + 1);
            hasDesktopType(connection, client))
            return client;
    }
    return window;
}

/// The child of the root that holds `window`: the window itself or its frame.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_window_t root = rootWindow(connection);
    xcb_window_t current = window;
    // Climbs one parent at a time. The limit of 16 steps bounds the number of round trips; a
    // deeper window, like one that vanishes on the way, answers none.
    for (int guard = 0; guard < 16 && current != XCB_WINDOW_NONE; ++guard) {
        const xcb::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        // Only the root has no parent, so the root passed in comes back as itself.
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Mapped and viewable differ for a window inside an unmapped ancestor: it is mapped, yet cannot be
// seen. All three stay false for a window that is gone.
struct Attributes {
    bool exists = false;
    bool mapped = false;
    bool viewable = false;
};

Attributes attributesOf(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!reply)
        return {};
    return {true, reply->map_state != XCB_MAP_STATE_UNMAPPED,
            reply->map_state == XCB_MAP_STATE_VIEWABLE};
}

QRect geometryOf(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return {};
    // The position in the geometry reply is relative to the parent, which for a framed window is
    // the frame. Translating the window's own corner (0, 0) to the root gives its place on the
    // desktop.
    const xcb::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, rootWindow(connection), 0, 0),
        nullptr));
    const QPoint topLeft = origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint();
    return {topLeft, QSize(geometry->width, geometry->height)};
}

void setAtoms(xcb_connection_t* connection, xcb_window_t window, const char* property,
              std::initializer_list<const char*> names)
{
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(xcb::atom(connection, name));
    // Replace mode discards the atoms that the property held before, so callers pass the complete
    // list.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, xcb::atom(connection, property),
                        XCB_ATOM_ATOM, 32, atoms.size(), atoms.data());
}

/// Asks the window manager, which owns the stacking of managed windows, to restack `window`
/// relative to `sibling`, and restacks it directly as well for a desktop without one.
void restack(xcb_connection_t* connection, xcb_window_t window, xcb_window_t sibling,
             std::uint32_t mode)
{
    const xcb_window_t root = rootWindow(connection);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = xcb::atom(connection, "_NET_RESTACK_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = sibling;
    message.data.data32[2] = mode;
    // A request to the window manager is sent to the root under these two event masks, not to the
    // window it concerns; the window is named inside the message.
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // X restacks a window only against a sibling with the same parent. Both windows may sit in
    // frames, so the direct request names the children of the root that hold them.
    const xcb_window_t frame = topLevelOf(connection, window);
    const xcb_window_t siblingFrame =
        sibling == kNoWindow ? kNoWindow : topLevelOf(connection, sibling);
    if (siblingFrame != XCB_WINDOW_NONE) {
        // The values must follow the order of the mask bits, sibling before stack mode.
        const std::array<std::uint32_t, 2> values = {siblingFrame, mode};
        xcb_configure_window(connection, frame,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             values.data());
    } else {
        // With no sibling the mode applies to the whole stack: below then means the very bottom.
        const std::uint32_t value = mode;
        xcb_configure_window(connection, frame, XCB_CONFIG_WINDOW_STACK_MODE, &value);
    }
}

bool isOurs(xcb_window_t window)
{
    for (const QWindow* ours : QGuiApplication::allWindows()) {
        // The handle is tested first because winId would create a native window for a QWindow that
        // has none yet.
        if (ours->handle() && static_cast<xcb_window_t>(ours->winId()) == window)
            return true;
    }
    return false;
}

void setEmptyInputShape(xcb_connection_t* connection, xcb_window_t window)
{
    // Setting a list of zero rectangles leaves no area that takes pointer input, so clicks pass
    // through. Only the input shape changes; what the window shows is unaffected.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
}

}

DesktopTree desktopTree()
{
    DesktopTree tree;
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection)
        return tree;
    const xcb_window_t root = rootWindow(connection);
    tree.desktop = handleOf(root);
    // Qt gives the size in logical pixels; the ratio turns it into physical ones, for example 1280
    // × 720 at 1.5 into 1920 × 1080.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        tree.primaryMonitor = screen->geometry().size() * screen->devicePixelRatio();
    for (const xcb_window_t top : childrenOf(connection, root)) {
        const xcb_window_t client = clientIn(connection, top);
        // clientIn hands back the top window itself when nothing inside carries the desktop type,
        // so ordinary program windows are dropped here.
        if (!hasDesktopType(connection, client))
            continue;
        // Our own desktop windows are what is being placed, never a place to put them.
        if (isOurs(client))
            continue;
        // The children come lowest first and the first match is kept, so of several viewable
        // desktop windows the lowest becomes the icon view.
        if (attributesOf(connection, client).viewable && tree.iconView == WindowHandle::none)
            tree.iconView = handleOf(client);
    }
    // The desktop's own background, below everything, is the layer that holds no icons.
    DesktopLayerWindow background;
    background.handle = tree.desktop;
    background.geometry = geometryOf(connection, root);
    background.viewable = true;
    tree.layers.push_back(background);
    return tree;
}

WindowHandle windowHandle(const QWindow& window)
{
    return window.handle() ? handleOf(static_cast<xcb_window_t>(window.winId()))
                           : WindowHandle::none;
}

bool makePartOfDesktop(QWindow& window, WindowHandle desktop)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || desktop == WindowHandle::none || xid(desktop) != rootWindow(connection))
        return false;
    // There is no test for a handle here, unlike in the functions below: winId creates the native
    // window if need be.
    const auto self = static_cast<xcb_window_t>(window.winId());
    setAtoms(connection, self, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    setAtoms(connection, self, "_NET_WM_STATE",
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
              "_NET_WM_STATE_STICKY"});
    setEmptyInputShape(connection, self);
    // A configure request with an empty mask changes nothing. It is sent for its check, which
    // waits for the server and so shows whether the window exists once the requests before it were
    // handled. Errors of those earlier requests are not part of the answer.
    const xcb_void_cookie_t done = xcb_configure_window_checked(connection, self, 0, nullptr);
    const xcb::Reply<xcb_generic_error_t> error(xcb_request_check(connection, done));
    return !error;
}

bool placeBelowIcons(QWindow& window, WindowHandle iconView)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return false;
    const auto self = static_cast<xcb_window_t>(window.winId());
    // Without an icon view the window goes to the bottom of the whole stack.
    restack(connection, self, iconView == WindowHandle::none ? kNoWindow : xid(iconView),
            XCB_STACK_MODE_BELOW);
    // The last restacking request waits for no reply and could otherwise linger in the output
    // buffer. True means that the requests were sent, not that the window manager obeyed.
    xcb_flush(connection);
    return true;
}

EmbeddedWindowState embeddedWindowState(const QWindow& window, WindowHandle host)
{
    EmbeddedWindowState state;
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return state;
    const auto self = static_cast<xcb_window_t>(window.winId());
    const Attributes attributes = attributesOf(connection, self);
    state.exists = attributes.exists;
    if (!state.exists)
        return state;
    // A window manager may put the window into a frame; what counts is where that frame lies.
    const xcb_window_t top = topLevelOf(connection, self);
    if (top != XCB_WINDOW_NONE)
        state.parent = handleOf(rootWindow(connection));
    state.partOfDesktop = hasDesktopType(connection, self);
    // Asked to be shown is what the program did: with a window manager the window is mapped
    // only once the manager gets to it, which on a busy desktop comes after this question.
    state.shown = attributes.mapped || window.isVisible();
    state.visible = attributes.viewable;
    state.geometry = geometryOf(connection, self);
    // Without a host the host's fields keep their defaults.
    if (host != WindowHandle::none) {
        state.hostVisible = attributesOf(connection, xid(host)).viewable;
        state.hostGeometry = geometryOf(connection, xid(host));
    }
    return state;
}

bool isStackedBelow(WindowHandle window, WindowHandle other)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection)
        return false;
    // The root's children are frames where a window manager adds them, so both windows are first
    // resolved to the child that holds them.
    const xcb_window_t mine = topLevelOf(connection, xid(window));
    const xcb_window_t theirs = topLevelOf(connection, xid(other));
    // Walking from the bottom up, whichever of the two turns up first is the lower one. If neither
    // is found the answer is false.
    for (const xcb_window_t child : childrenOf(connection, rootWindow(connection))) {
        if (child == mine)
            return true;
        if (child == theirs)
            return false;
    }
    return false;
}

QRegion inputRegion(const QWindow& window)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return {};
    const auto self = static_cast<xcb_window_t>(window.winId());
    const xcb::Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, self, XCB_SHAPE_SK_INPUT), nullptr));
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(reply.get());
    const qreal ratio = window.devicePixelRatio();
    for (int i = 0; i < count; ++i) {
        // The server counts in physical pixels, the result in logical ones: at a ratio of 1.5 a
        // rectangle at x 150, 300 wide, becomes x 100, 200 wide. Position and size are rounded
        // separately, so an edge may be off by a pixel at fractional ratios.
        region += QRect(qRound(rects[i].x / ratio), qRound(rects[i].y / ratio),
                        qRound(rects[i].width / ratio), qRound(rects[i].height / ratio));
    }
    return region;
}

}
