#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::xcb {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

/// Owns what an `xcb_*_reply` call returned.
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

/// The connection that Qt's windows live on; null when Qt does not run on X11.
xcb_connection_t* guiConnection();

/// `XCB_ATOM_NONE` when the connection is broken.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name);

}
