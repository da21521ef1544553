#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace nexo::qz::common {
class ChatRoomInfo;
}

namespace lumiaro {

/// The character's room as the navigator sees it: the chat page, or a stand-in that replaces it
/// where the chat page cannot be driven.
class RoomPage {
public:
    virtual ~RoomPage() = default;

    /// The page's widget, a page of the host window.
    virtual QWidget* pageWidget() = 0;
    /// The character whose room this is.
    virtual QString roomAgentId() const = 0;
    /// Ends the room's voice call, if one runs; safe to call at any time.
    virtual void stopVoiceCall() = 0;
    /// Whether a voice call runs in the room's input now.
    virtual bool isCallActive() const = 0;
};

/// How the navigator builds rooms, and the room-wide state it clears.
struct RoomPageKit {
    /// A new room page for `room`, with `host` as its parent.
    std::function<RoomPage*(const nexo::qz::common::ChatRoomInfo& room, QWidget* host)> create;
    /// Stops every voice-wave animation of the rooms' message lists.
    std::function<void()> clearVoiceWaves;
};

}
