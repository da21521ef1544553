#pragma once

#include <QString>

#include <functional>

namespace nexo::qz::common {
class ChatRoomInfo;
}

/// Finds the chat room of a character the user has chosen, and makes that character current.
class BotSelectionHelper {
public:
    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;
    using Callback = std::function<void(bool ok, const ChatRoomInfo& room)>;

    BotSelectionHelper() = delete;

    /// Answers from the user's chat room database, or else asks the server to create the room and
    /// stores it. `callback` (which may be empty) runs once: at once on a database hit, later
    /// otherwise. On success `currentAgentId` is already `agentId` when it runs; on failure
    /// nothing is stored and the room is empty. A room without an id is a failure, and so is an
    /// answer that arrives after the user who asked has signed out.
    static void getChatRoomInfoWithAgentId(const QString& agentId, Callback callback);
};
