#pragma once

#include "chat/mainpage/PageRoomInfo.h"
#include "proto/e_common.pb.h"

#include <QString>

#include <functional>

class AgentInfoManager;
class QWidget;

namespace lumiaro {

class ChatRoomViewModel;

namespace chatpage {

/// The chat page's room from the page's side: the copy it was given, the room's chat started as
/// the page shows unless it runs already, the room taken as it becomes ready, and the start of the
/// first room of a run timed once.
class RoomStart {
public:
    /// Logs and keeps `given`, the room the page was made for. `room` and `agents` outlive this.
    RoomStart(ChatRoomViewModel& room, AgentInfoManager& agents,
              const nexo::qz::common::ChatRoomInfo& given);

    const nexo::qz::common::ChatRoomInfo& info() const { return m_info.info(); }
    /// The character of the room the page was given.
    const QString& agentId() const { return m_agentId; }
    void adoptBackground(const QString& picture);

    /// The page is shown: the room's chat starts unless the room has one already. `beforeStart`
    /// runs once the start is logged and before the room is asked.
    void start(const std::function<void()>& beforeStart);
    /// The room became ready as `ready`: the copy takes it, `taken` runs, and the character is
    /// asked for again. A page whose `window` is no host window says that it watches no game.
    void ready(const nexo::qz::common::ChatRoomInfo& ready, const QWidget* window,
               const std::function<void()>& taken);

    /// Times the start for the server, unless a page of this run has already.
    void reportFirstStart() const;
    /// The next page times the start again, as the first of a new run does.
    static void resetStartTiming();

private:
    ChatRoomViewModel& m_room;
    AgentInfoManager& m_agents;
    PageRoomInfo m_info;
    QString m_agentId;
};

}
}
