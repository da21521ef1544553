/*
 * Carries a page's room from the copy it was given to a running chat. The constructor takes the
 * copy, start() hands it to the room if that has no chat room id yet, and ready() refreshes it and
 * has the agent fetched again. The first-start flag is shared by all pages of the process, not
 * kept per object.
 */
#include "chat/mainpage/RoomStart.h"

#include "account/AgentInfoManager.h"
#include "chat/model/MessageDescriptions.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/log/Log.h"
#include "net/TimingReport.h"
#include "proto/push_common.pb.h"
#include "ui/window/IHostWindow.h"

#include <QWidget>

#include <utility>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";

/// Whether a page of this run has timed the start.
bool& startTimingReported()
{
    static bool reported = false;
    return reported;
}

}

RoomStart::RoomStart(ChatRoomViewModel& room, AgentInfoManager& agents,
                     const nexo::qz::common::ChatRoomInfo& given)
    : m_room(room)
    , m_agents(agents)
{
    writeLog(LogInfo, kTag, "Receive ChatRoomInfo: %s", describeChatRoomInfo(given).c_str());
    m_info.assign(given);
    m_agentId = QString::fromStdString(m_info.info().agent_id());
}

void RoomStart::adoptBackground(const QString& picture)
{
    m_info.adoptBackground(picture);
}

void RoomStart::start(const std::function<void()>& beforeStart)
{
    const QString current = QString::fromStdString(m_room.roomInfo().chat_room_id());
    writeLog(LogInfo, kTag, "startChatSession: agentId=%s, chatRoomId=%s, currentChatRoomId=%s",
             info().agent_id().c_str(), info().chat_room_id().c_str(), qUtf8Printable(current));
    // This runs even when the chat is already running. The room's id was read before it, so
    // nothing the callback changes there affects the choice below.
    beforeStart();
    if (!current.isEmpty())
        writeLog(LogInfo, kTag, "startChatSession: 会话已启动，跳过重复启动");
    else
        m_room.startChat(info());
}

void RoomStart::ready(const nexo::qz::common::ChatRoomInfo& ready, const QWidget* window,
                      const std::function<void()>& taken)
{
    m_info.ready(ready, m_agentId);
    // The copy has already been handed the ready room, so the callback can work from info().
    taken();
    // The cast also gives null for a null `window`; either way there is just a warning, and the
    // fetch below still runs.
    if (!qobject_cast<const IHostWindow*>(window)) {
        writeLog(LogWarning, kTag,
                 "initProcessMonitor: host window is not MainWindow, process monitor not started");
    }
    m_agents.fetchAndUpdate(QString::fromStdString(ready.agent_id()));
}

// The exchange sets the flag and returns its old value: the first call gets false and reports, a
// second gets true and does nothing until resetStartTiming().
void RoomStart::reportFirstStart() const
{
    // The start of the first room of a run is timed once, whatever rooms follow.
    if (!std::exchange(startTimingReported(), true)) {
        TimingReport::report(m_agentId, QString::fromStdString(info().chat_room_id()),
                             nexo::qz::common::REPORT_SCENE_APP_START, {});
    }
}

void RoomStart::resetStartTiming()
{
    startTimingReported() = false;
}

}
