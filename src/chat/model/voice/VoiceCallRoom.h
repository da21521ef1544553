#pragma once

#include "net/WireFwd.h"

#include <QString>

class CommerceService;

namespace nexo::qz::e_chat_server {
class SendMessageReq;
class SendMessageRsp;
}

namespace lumiaro {

/// What a voice call needs of the chat room it belongs to.
class VoiceCallRoom {
public:
    virtual ~VoiceCallRoom() = default;
    virtual QString chatRoomId() const = 0;
    virtual QString agentId() const = 0;
    /// The current round's request id.
    virtual QString reqId() const = 0;
    /// A call is a round of its own.
    virtual void startNewRound() = 0;
    /// Scene, game context and the play session's id, as for every chat send.
    virtual void fillSendContext(nexo::qz::e_chat_server::SendMessageReq& request) const = 0;
    /// The commerce service that hears of the call's start and end; it outlives the room.
    virtual CommerceService& commerce() const = 0;
};

}
