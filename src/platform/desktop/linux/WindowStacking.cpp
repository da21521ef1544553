/*
 * Reads and changes the stacking of Qt windows on X11. The server orders windows among children of
 * one parent, while a window manager may wrap a window in a frame, so stackingOrder() and
 * stackBelow() first trace windows to the root's child that holds them. raiseToTop() instead sends
 * a direct request and then lets Qt ask as well. The lookups wait for the server on Qt's own
 * connection.
 */
#include "platform/desktop/WindowStacking.h"

#include "platform/desktop/linux/Xcb.h"

#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace platform {
namespace {

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

/// The child of the root that holds `window`: the window itself, or the frame put around it.
xcb_window_t topAncestor(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    // With window 30 inside frame 20 on root 1, the first step finds parent 20, the second finds
    // parent 1 and returns 20. The root's own parent is XCB_NONE, which ends the loop when the
    // root itself is passed.
    for (xcb_window_t current = window; current != XCB_NONE;) {
        const xcb::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == root)
            return current;
        current = tree->parent;
    }
    return XCB_NONE;
}

bool mapped(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    // Viewable means that the ancestors are mapped too, so a window inside a hidden frame does not
    // count.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}

// Returns the windows from bottom to top, the order in which the server lists children. Null,
// uncreated and unmapped windows are left out, so the result can be shorter than the input.
// Windows under one ancestor keep the order in which they were passed.
std::vector<QWindow*> stackingOrder(std::span<QWindow* const> windows)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection)
        return {};
    const xcb_window_t root = rootOf(connection);
    std::unordered_map<xcb_window_t, std::vector<QWindow*>> byAncestor;
    for (QWindow* window : windows) {
        if (!window || !window->handle())
            continue;
        const auto id = static_cast<xcb_window_t>(window->winId());
        if (!mapped(connection, id))
            continue;
        if (const xcb_window_t ancestor = topAncestor(connection, id, root); ancestor != XCB_NONE)
            byAncestor[ancestor].push_back(window);
    }
    const xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return {};
    std::vector<QWindow*> order;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (const auto found = byAncestor.find(children[i]); found != byAncestor.end())
            order.insert(order.end(), found->second.begin(), found->second.end());
    }
    return order;
}

int raiseToTop(QWindow& window)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle())
        return 0;
    // A window outside the desktop's management is restacked directly; a managed one asks the
    // window manager, which keeps it within its band.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // The checked form brings an error back here instead of into the event queue that Qt reads.
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_configure_window_checked(connection, static_cast<xcb_window_t>(window.winId()),
                                     XCB_CONFIG_WINDOW_STACK_MODE, &above));
    const int code = error ? error->error_code : 0;
    std::free(error);
    window.raise();
    xcb_flush(connection);
    return code;
}

void stackBelow(QWindow& window, QWindow& sibling)
{
    xcb_connection_t* connection = xcb::guiConnection();
    if (!connection || !window.handle() || !sibling.handle())
        return;
    const xcb_window_t root = rootOf(connection);
    // The server accepts only a true sibling in a restack request. When `sibling` sits in a frame,
    // that frame is the child of the root to stack against.
    const xcb_window_t below =
        topAncestor(connection, static_cast<xcb_window_t>(sibling.winId()), root);
    if (below == XCB_NONE)
        return;
    // xcb takes the values in the order of their mask bits: the sibling first, then the mode.
    const std::uint32_t values[] = {below, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window.winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

}
