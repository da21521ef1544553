/*
 * Finds the X11 connection that Qt runs on and turns names into atoms with a round trip to the
 * server.
 */
#include "platform/desktop/linux/Xcb.h"

#include <QGuiApplication>

namespace platform::xcb {

xcb_connection_t* guiConnection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    // `false` lets the server create a name it does not know yet.
    const auto request = xcb_intern_atom(connection, false, name.size(), name.data());
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, request, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}
