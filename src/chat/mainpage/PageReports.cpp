/*
 * Builds the chat page's analytics events around the same character parameters and the page's
 * session. Exposures go out when the page asks for them, while speaker clicks follow the volume
 * service's signal once it has been connected.
 */
#include "chat/mainpage/PageReports.h"

#include "account/AgentInfoManager.h"
#include "audio/playback/AudioCueService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/common/PageSession.h"
#include "game/detect/ProcessConfig.h"

#include <QWidget>

#include <utility>

namespace lumiaro::chatpage {
namespace {

constexpr int kFunctionButtons = 3;

}

PageReports::PageReports(QWidget* page, AgentInfoManager& agents, const QString& agentId,
                         CueServiceMaker makeCues)
    : QObject(page)
    , m_page(page)
    , m_agents(agents)
    , m_agentId(agentId)
    , m_makeCues(std::move(makeCues))
{
    // The default is filled in here, so later code can call the maker without testing it.
    if (!m_makeCues)
        m_makeCues = [](QWidget* owner) { return new QtAudioCueService(owner); };
}

void PageReports::followSpeakerSwitch(GlobalVolumeService& volume)
{
    connect(&volume, &GlobalVolumeService::enabledChanged, this, &PageReports::speakerSwitched);
}

ReportParams PageReports::params() const
{
    return {{"bot_id", m_agentId.toStdString()},
            {"bot_name", m_agents.getDisplayName(m_agentId).toStdString()}};
}

void PageReports::exposePage() const
{
    const ReportParams shown = params();
    reportExpose(ElementId{}, PageId::BotChatPage, chatPageSession(m_page), shown);
    // Item ids run from 1 to 3. Each event extends a fresh copy of the shared parameters, so no
    // item_id carries over into the next event or into those of the games.
    for (int item = 1; item <= kFunctionButtons; ++item) {
        ReportParams withItem = shown;
        withItem["item_id"] = std::to_string(item);
        reportExpose(ElementId::FunctionBtn, PageId::BotChatPage, chatPageSession(m_page),
                     withItem);
    }
    for (const game::ProcessGameInfo& known : game::GetGameInfoList()) {
        ReportParams withGame = shown;
        withGame["game_id"] = std::to_string(known.gameId);
        reportExpose(ElementId::GameBtn, PageId::BotChatPage, chatPageSession(m_page), withGame);
    }
}

void PageReports::speakerSwitched(bool enabled)
{
    reportClick(ElementId::VoiceBtn, PageId::BotChatPage, chatPageSession(m_page),
                {{"bot_id", m_agentId.toStdString()},
                 {"bot_name", m_agents.getDisplayName(m_agentId).toStdString()},
                 {"btn_status", enabled ? "on" : "off"}});
    // The service is made on the first turn of the switch and then reused. If the maker gives
    // null, no cue sounds and the next turn asks again.
    if (!m_cues)
        m_cues = m_makeCues(m_page);
    if (m_cues)
        m_cues->play(enabled ? QStringLiteral("voice_open") : QStringLiteral("voice_close"));
}

}
