#pragma once

#include "chat/model/ChatMessage.h"

#include <functional>
#include <optional>

namespace lumiaro {

/// The rows of the room's message list, as the voice features read and change them.
class VoiceMessageRows {
public:
    virtual ~VoiceMessageRows() = default;
    /// A copy of the row of `elementMsgId`; empty when there is none.
    virtual std::optional<ChatMessage> message(qint64 elementMsgId) const = 0;
    /// Changes the row of `elementMsgId` where it lies and tells its views; false when there is
    /// none. `edit` may grow `voiceAudio` in place, without copying what it holds.
    virtual bool edit(qint64 elementMsgId, const std::function<void(ChatMessage&)>& edit) = 0;
    /// Adds a local notice at the end of the list.
    virtual void appendNotice(const QString& text) = 0;
};

}
