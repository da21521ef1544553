#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class NyoPbRequest;

namespace lumiaro::vision {

/// The chat room that the replay tool sends into, as the chat page that opened it has it.
struct ReplayRoom {
    /// False when the tool was not opened from a room, or the room has gone.
    bool open = false;
    QString roomId;
    QString agentId;
    /// The room's own request object; its answers come on the GUI thread.
    QPointer<NyoPbRequest> request;
};

/// Read at each upload; empty when the room is gone.
using ReplayRoomSource = std::function<ReplayRoom()>;

}
