#pragma once

#include <QtGlobal>

namespace platform {

/// Asks the window manager to mark a top-level window (its native id) as wanting the user's
/// attention, so that its task-bar entry blinks until the window is activated; `false` withdraws
/// the request. Nothing happens for a zero id or off X11.
void requestWindowAttention(quint64 windowId, bool wanted);

}
