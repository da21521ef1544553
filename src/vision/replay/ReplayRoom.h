#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class NyoPbRequest;
class NyoWebSocketClient;

namespace lumiaro::vision {

/// The chat room that the replay tool sends into, as the chat page that opened it has it.
struct ReplayRoom {
    /// False when the tool was not opened from a room, or the room has gone.
    bool open = false;
    QString roomId;
    QString agentId;
    /// The room's own request object; its answers come on the GUI thread.
    QPointer<NyoPbRequest> request;
    /// The main connection that the room's chat stream runs on, and the room's current round.
    QPointer<NyoWebSocketClient> mainWs;
    QString reqId;
};

/// Read at each upload; empty when the room is gone.
using ReplayRoomSource = std::function<ReplayRoom()>;

}
