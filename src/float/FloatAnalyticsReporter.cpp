#include "float/FloatAnalyticsReporter.h"

#include "account/AgentInfoManager.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/TimingReport.h"
#include "proto/commerce_common.pb.h"
#include "proto/push_common.pb.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"

#include <QUuid>

#include <algorithm>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatReport";
constexpr int kMaxVolume = 100;

std::string key(ReportParamKey param)
{
    return paramKeyName(param);
}

ReportParams agentParams(AgentInfoManager& agents)
{
    ReportParams params;
    const QString agent = UserConfig::getCurrentAgentId();
    if (agent.isEmpty())
        return params;
    params[key(ReportParamKey::BotId)] = agent.toStdString();
    const QString name = agents.getDisplayName(agent);
    if (!name.isEmpty())
        params[key(ReportParamKey::BotName)] = name.toStdString();
    return params;
}

}

FloatAnalyticsReporter::FloatAnalyticsReporter(const buddy::BuddyPlayStatus& play,
                                               AgentInfoManager& agents, QObject* parent)
    : QObject(parent)
    , play_(play)
    , agents_(agents)
{
}

QString FloatAnalyticsReporter::playSessionId() const
{
    return play_.gameSessionId();
}

QString FloatAnalyticsReporter::description() const
{
    return QStringLiteral("type=%1 session=%2")
        .arg(float_state_)
        .arg(page_session_.isEmpty() ? QStringLiteral("-") : page_session_);
}

void FloatAnalyticsReporter::setFloatState(int state, const QString& reason)
{
    const QByteArray why = reason.toUtf8();
    if (state == float_state_) {
        writeLog(LogDebug, kTag, "floatState unchanged: %s [%s]", qUtf8Printable(description()),
                 why.constData());
        return;
    }
    const auto pageParams = [this] {
        ReportParams params = agentParams(agents_);
        params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
        return params;
    };
    if (!page_session_.isEmpty()) {
        writeLog(LogInfo, kTag, "pageOut floating_state [%s] type=%d session=%s", why.constData(),
                 float_state_, qUtf8Printable(page_session_));
        reportPageOut(PageId::FloatingState, page_session_.toStdString(), pageParams());
        page_session_.clear();
    }
    float_state_ = state;
    if (state != 0 && page_session_.isEmpty()) {
        page_session_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const std::string session = page_session_.toStdString();
        writeLog(LogInfo, kTag, "pageIn floating_state [%s] type=%d session=%s", why.constData(),
                 state, session.c_str());
        reportPageIn(PageId::FloatingState, session, pageParams());
        writeLog(LogInfo, kTag, "expose floating_state [%s] type=%d session=%s", why.constData(),
                 state, session.c_str());
        reportExpose(ElementId::None, PageId::FloatingState, session, pageParams());
    }
    if (state == 0)
        writeLog(LogInfo, kTag, "floatState closed [%s] %s", why.constData(),
                 qUtf8Printable(description()));
}

void FloatAnalyticsReporter::exposeToolCard()
{
    writeLog(LogInfo, kTag, "expose tool_card [moreIcon] page=floating_state %s",
             qUtf8Printable(description()));
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    reportExpose(ElementId::ToolCard, PageId::FloatingState, page_session_.toStdString(),
                 std::move(params));
}

void FloatAnalyticsReporter::clickCardItem(int item)
{
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    params[key(ReportParamKey::ItemId)] = std::to_string(item);
    writeLog(LogInfo, kTag, "click card_item item_id=%d, page=floating_state %s", item,
             qUtf8Printable(description()));
    reportClick(ElementId::CardItem, PageId::FloatingState, page_session_.toStdString(),
                std::move(params));
}

void FloatAnalyticsReporter::clickVolume(int target)
{
    const int volume = std::clamp(target, 0, kMaxVolume);
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    params["target_voice"] = std::to_string(volume);
    writeLog(LogInfo, kTag, "click voice_btn [volume] target_voice=%d, page=floating_state %s",
             volume, qUtf8Printable(description()));
    reportClick(ElementId::VoiceBtn, PageId::FloatingState, page_session_.toStdString(),
                std::move(params));
}

void FloatAnalyticsReporter::clickShortcut(int item)
{
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    params[key(ReportParamKey::ItemId)] = std::to_string(item);
    writeLog(LogInfo, kTag, "click shortcuts_btn item_id=%d, page=floating_state %s", item,
             qUtf8Printable(description()));
    reportClick(ElementId::ShortcutsBtn, PageId::FloatingState, page_session_.toStdString(),
                std::move(params));
}

void FloatAnalyticsReporter::reportBallMoved()
{
    writeLog(LogInfo, "FloatWindowCoordinator", "move floating_ball page=floating_state %s",
             page_session_.isEmpty() ? "-" : qUtf8Printable(page_session_));
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    if (!page_session_.isEmpty())
        params[key(ReportParamKey::PageSession)] = page_session_.toStdString();
    reportPharoxEvent("move", pageName(PageId::FloatingState), elementName(ElementId::FloatingBall),
                      std::move(params));
}

void FloatAnalyticsReporter::exposeButtonPanel()
{
    writeLog(LogInfo, "FloatWindowCoordinator",
             "expose skill_card [buttonPanel] page=floating_state %s",
             page_session_.isEmpty() ? "-" : qUtf8Printable(page_session_));
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::DesktopPetId)] = std::to_string(float_state_);
    reportExpose(ElementId::SkillCard, PageId::FloatingState, page_session_.toStdString(),
                 std::move(params));
}

void FloatAnalyticsReporter::reportGameStart(const QString& gameId, bool screenAuthorized)
{
    const char* authorized = screenAuthorized ? "on" : "off";
    writeLog(LogInfo, kTag, "gameStart game_id=%s, is_screen_authorized=%s", qUtf8Printable(gameId),
             authorized);
    ::reportGameStart(playSessionId().toStdString(),
                      {{key(ReportParamKey::GameId), gameId.toStdString()},
                       {key(ReportParamKey::IsScreenAuthorized), authorized}});
}

void FloatAnalyticsReporter::reportGameIn(const QString& gameId)
{
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::GameId)] = gameId.toStdString();
    writeLog(LogInfo, "PlayFlow", "game=%s phase=game_in ", qUtf8Printable(gameId));
    ::reportGameIn(playSessionId().toStdString(), std::move(params));
}

void FloatAnalyticsReporter::reportGameOut(const QString& gameId)
{
    ReportParams params = agentParams(agents_);
    params[key(ReportParamKey::GameId)] = gameId.toStdString();
    writeLog(LogInfo, kTag, "gameOut game_id=%s", qUtf8Printable(gameId));
    ::reportGameOut(playSessionId().toStdString(), std::move(params));
}

std::optional<FloatAnalyticsReporter::Skip> FloatAnalyticsReporter::oncePerPlaySkip(bool sent) const
{
    if (!play_.playing())
        return Skip::NotPlaying;
    if (sent)
        return Skip::AlreadySent;
    return std::nullopt;
}

std::optional<FloatAnalyticsReporter::Room>
FloatAnalyticsReporter::sendTimingReport(const char* event, int scene, const QString& gameId)
{
    std::optional<Room> room = room_source_ ? room_source_() : std::nullopt;
    if (!room)
        return std::nullopt;
    nexo::qz::common::ReportEvent report;
    report.set_content(event);
    report.set_event_type(nexo::qz::common::REPORT_EVENT_ACTION);
    TimingReport::report(room->agentId, room->chatRoomId, nexo::qz::common::ReportScene(scene),
                         {report}, gameId);
    return room;
}

void FloatAnalyticsReporter::reportGameStartEvent()
{
    if (const std::optional<Skip> skip = oncePerPlaySkip(game_start_sent_)) {
        if (*skip == Skip::NotPlaying)
            writeLog(LogInfo, kTag, "skip GAME_START report: not playing");
        else
            writeLog(LogInfo, kTag, "skip GAME_START report: already sent this session");
        return;
    }
    const std::optional<Room> room =
        sendTimingReport("GAME_START", nexo::qz::common::REPORT_SCENE_GAME_START, {});
    if (!room) {
        writeLog(LogWarning, kTag, "skip GAME_START report: mainWindow unavailable");
        return;
    }
    game_start_sent_ = true;
    writeLog(LogInfo, kTag, "GAME_START report sent: agent_id=%s, chat_room_id=%s",
             qUtf8Printable(room->agentId), qUtf8Printable(room->chatRoomId));
}

void FloatAnalyticsReporter::reportGameFullScreenEvent()
{
    if (const std::optional<Skip> skip = oncePerPlaySkip(full_screen_sent_)) {
        if (*skip == Skip::NotPlaying)
            writeLog(LogInfo, kTag, "skip GAME_FULL_SCREEN report: not playing");
        else
            writeLog(LogInfo, kTag, "skip GAME_FULL_SCREEN report: already sent this session");
        return;
    }
    const std::optional<Room> room =
        sendTimingReport("GAME_FULL_SCREEN", nexo::qz::common::REPORT_SCENE_GAME_START, {});
    if (!room) {
        writeLog(LogWarning, kTag, "skip GAME_FULL_SCREEN report: mainWindow unavailable");
        return;
    }
    full_screen_sent_ = true;
    writeLog(LogInfo, kTag, "GAME_FULL_SCREEN report sent: agent_id=%s, chat_room_id=%s",
             qUtf8Printable(room->agentId), qUtf8Printable(room->chatRoomId));
}

void FloatAnalyticsReporter::reportGameEndEvent(const QString& gameId)
{
    const std::optional<Room> room =
        sendTimingReport("GAME_END", nexo::qz::common::REPORT_SCENE_GAME_END, gameId);
    if (!room) {
        writeLog(LogWarning, kTag, "skip GAME_END report: mainWindow unavailable");
        return;
    }
    writeLog(LogInfo, kTag, "GAME_END report sent: agent_id=%s, chat_room_id=%s, game_id=%s",
             qUtf8Printable(room->agentId), qUtf8Printable(room->chatRoomId),
             qUtf8Printable(gameId));
}

void FloatAnalyticsReporter::reportBuddyPlayEnd()
{
    const std::optional<Room> room = room_source_ ? room_source_() : std::nullopt;
    if (!room) {
        writeLog(LogWarning, kTag, "skip CART_KELVO_END: ChatMainPage 不可用");
        return;
    }
    QString session = play_.gameSessionId();
    if (session.isEmpty())
        session = play_.lastGameSessionId();
    if (room->commerce)
        room->commerce->reportAction(nexo::qz::common::CART_KELVO_END, session, room->agentId, {},
                                     {});
}

void FloatAnalyticsReporter::resetGameReports()
{
    game_start_sent_ = false;
    full_screen_sent_ = false;
}

}
