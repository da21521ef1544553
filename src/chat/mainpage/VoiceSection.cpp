/*
 * Builds the page's call controller, forwards page requests to it and passes its signals on.
 * Controller and room are held through guarded pointers, so requests that arrive after either is
 * gone do nothing. leave() is the last step, cutting the room's connections before it ends the
 * call.
 */
#include "chat/mainpage/VoiceSection.h"

#include "account/AgentInfoManager.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/common/PageSession.h"
#include "chat/mainpage/voice/VoiceCallController.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "core/log/Log.h"

#include <QWidget>

#include <utility>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";

}

VoiceSection::VoiceSection(QWidget* page, ChatRoomViewModel* room, ChatInputWidget* input,
                           AgentInfoManager& agents, QString agentId)
    : QObject(page)
    , m_room(room)
{
    // The controller gets functions rather than values, so session and name are looked up when it
    // asks. `agentId` is captured by value because the parameter ends with this constructor,
    // `agents` by reference.
    m_calls = new VoiceCallController(
        page, room, input,
        {.pageSession = [page] { return chatPageSession(page); },
         .botId = [agentId] { return agentId; },
         .botName = [&agents, agentId] { return agents.getDisplayName(agentId); }});
    connect(m_calls, &VoiceCallController::ttsPlaybackStarted, this,
            &VoiceSection::ttsPlaybackStarted);
    connect(m_calls, &VoiceCallController::ttsPlaybackFinished, this,
            &VoiceSection::ttsPlaybackFinished);
    connect(m_calls, &VoiceCallController::floatWindowVisibilityChangeRequested, this,
            &VoiceSection::floatWindowVisibilityChangeRequested);
    // The guarded pointer turns null if the input is destroyed first; interruptCall() then logs a
    // warning instead of reaching a dead widget.
    connect(room, &ChatRoomViewModel::voiceCallInterruptRequested, this,
            [input = QPointer<ChatInputWidget>(input)] { interruptCall(input); });
}

void VoiceSection::stopVoiceCall()
{
    if (m_calls)
        m_calls->stopVoiceCall();
}

void VoiceSection::startTalkCapture()
{
    if (m_calls)
        m_calls->startTalkCapture();
}

void VoiceSection::stopTalkCapture()
{
    if (m_calls)
        m_calls->stopTalkCapture();
}

void VoiceSection::onFloatWindowToggled(bool checked)
{
    if (m_calls)
        m_calls->onFloatWindowToggled(checked);
}

void VoiceSection::interruptCall(ChatInputWidget* input)
{
    // An absent input is logged with the type -1.
    writeLog(LogInfo, kTag,
             "voiceCallInterruptRequested 收到: requestCallActive(false), has_chatInput=%d "
             "inputType=%d",
             input ? 1 : 0, input ? static_cast<int>(input->inputType()) : -1);
    if (input)
        input->setCallActive(false);
    else
        writeLog(LogWarning, kTag, "requestCallActive: m_boundChatInput 为空，已忽略 active=%d", 0);
}

void VoiceSection::leave()
{
    if (!m_room)
        return;
    // The test matters beyond a missing controller: disconnect() treats a null receiver as a
    // wildcard and would cut the room's signals to all other receivers too.
    if (m_calls)
        disconnect(m_room, nullptr, m_calls, nullptr);
    disconnect(m_room, nullptr, this, nullptr);
    // Ending the call comes after both disconnects, so signals the room raises while ending it
    // reach neither the controller nor this section.
    m_room->voice()->endVoiceCall();
}

}
