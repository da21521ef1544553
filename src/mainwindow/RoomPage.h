#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace nexo::qz::common {
class ChatRoomInfo;
}

namespace lumiaro {

/// The character's room as the window manager sees it. The page itself lives in a library
/// above this one; the application hands the manager a way to build it at start-up.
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

/// How the application builds rooms, and the room-wide state the manager clears.
struct RoomPageKit {
    /// A new room page for `room`, with `host` as its parent.
    std::function<RoomPage*(const nexo::qz::common::ChatRoomInfo& room, QWidget* host)> create;
    /// Stops every voice-wave animation of the rooms' message lists.
    std::function<void()> clearVoiceWaves;
};

}
