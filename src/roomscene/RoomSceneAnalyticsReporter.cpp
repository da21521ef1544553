/*
 * Sends the home page's exposure and click reports. The owning page calls `openSession` on entry
 * and `closeSession` on leaving; a report asked for outside that span is dropped without an error.
 * Each report runs inside `guarded`, so a failure in gathering or sending it is logged and does
 * not reach the caller. The character's parameters and the page session id are read afresh for
 * each report and are not kept here.
 */
#include "roomscene/RoomSceneAnalyticsReporter.h"

#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "mainwindow/MainWindowManager.h"
#include "roomscene/Guard.h"

namespace lumiaro::roomscene {
namespace {

constexpr char kTag[] = "RoomSceneReport";
constexpr PageId kPage = PageId::HomePage;

bool isHoverButton(int id)
{
    using B = RoomSceneAnalyticsReporter::HoverButton;
    // The accepted ids are 1, 2, 4 and 5; 3 is not a button and is rejected.
    return id == B::SwitchRole || id == B::ContinueChat || id == B::MemberCenter
           || id == B::UserCard;
}

}

RoomSceneAnalyticsReporter::RoomSceneAnalyticsReporter(const MainWindowManager& windows,
                                                       AgentInfoManager& agents, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_agents(agents)
{
}

std::string RoomSceneAnalyticsReporter::session() const
{
    return m_windows.pageSessionId(int(kPage));
}

bool RoomSceneAnalyticsReporter::openSession()
{
    // Refusing leaves the earlier session open and running. The caller uses the false result to
    // skip its exposures, so one visit is not counted twice.
    if (reporting()) {
        writeLog(LogWarning, kTag, "notifyPageEntered: 上一轮未闭合，按重复进页处理，跳过本轮上报");
        return false;
    }
    // Both flags are needed: neither is set before the first entry, only the first while open, and
    // both after closing. A new session must therefore clear the second.
    m_sessionOpen = true;
    m_sessionClosed = false;
    return true;
}

void RoomSceneAnalyticsReporter::closeSession()
{
    // Makes a second close harmless. The page closes on its exit request and again when it is
    // hidden.
    if (!reporting())
        return;
    writeLog(LogInfo, kTag, "home_page session closed (pageIn/pageOut 由 PageTracker 上报)");
    m_sessionClosed = true;
}

ReportParams RoomSceneAnalyticsReporter::buildHomePageArgs() const
{
    // Declared outside the guarded work, so a failure while looking up the name still returns the
    // id already stored.
    ReportParams params;
    guarded(kTag, "buildHomePageArgs failed", [&] {
        const QString agentId = UserConfig::getCurrentAgentId();
        // Without a current character both keys are left out, and the report is still sent.
        if (agentId.isEmpty())
            return;
        params["bot_id"] = agentId.toStdString();
        const QString name = m_agents.getDisplayName(agentId);
        // An unknown name is omitted and not sent as an empty string.
        if (!name.isEmpty())
            params["bot_name"] = name.toStdString();
    });
    return params;
}

void RoomSceneAnalyticsReporter::reportPageExpose()
{
    guarded(kTag, "expose home_page failed", [this] {
        // Tested first, so nothing is logged or looked up for a report that will not be sent.
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "expose home_page [enter]");
        // `ElementId::None` stands for the page itself; the other exposures name a button.
        reportExpose(ElementId::None, kPage, session(), buildHomePageArgs());
    });
}

void RoomSceneAnalyticsReporter::reportSettingBtnExpose()
{
    guarded(kTag, "expose setting_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "expose setting_btn pgid=home_page");
        reportExpose(ElementId::SettingBtn, kPage, session(), buildHomePageArgs());
    });
}

void RoomSceneAnalyticsReporter::reportFeedbackBtnExpose()
{
    guarded(kTag, "expose feedback_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "expose feedback_btn pgid=home_page");
        reportExpose(ElementId::FeedbackBtn, kPage, session(), buildHomePageArgs());
    });
}

// Shared path of the hover buttons' exposures and clicks, which differ only in the wording of the
// log and in the final call.
void RoomSceneAnalyticsReporter::sendHover(bool click, int buttonId)
{
    const char* event = click ? "click" : "expose";
    // `guarded` receives a raw pointer to this text, so it must be a named variable that outlives
    // the call.
    const QByteArray what =
        QByteArray(event) + " hover_buttontn failed, button_id=" + QByteArray::number(buttonId);
    guarded(kTag, what.constData(), [&] {
        if (!reporting())
            return;
        // The id arrives as a plain int, so it is checked before it can reach a report. An id of 3
        // is logged as rejected and nothing is sent.
        if (!isHoverButton(buttonId)) {
            writeLog(LogWarning, kTag, "%s hover_buttontn rejected, button_id=%d", event, buttonId);
            return;
        }
        ReportParams params = buildHomePageArgs();
        // Sent as text: button 2 becomes "2".
        params["button_id"] = std::to_string(buttonId);
        writeLog(LogInfo, kTag, "%s hover_buttontn button_id=%d pgid=home_page", event, buttonId);
        if (click)
            reportClick(ElementId::HoverBtn, kPage, session(), std::move(params));
        else
            reportExpose(ElementId::HoverBtn, kPage, session(), std::move(params));
    });
}

void RoomSceneAnalyticsReporter::reportHoverButtonExpose(int buttonId)
{
    sendHover(false, buttonId);
}

void RoomSceneAnalyticsReporter::reportHoverButtonClick(int buttonId)
{
    sendHover(true, buttonId);
}

void RoomSceneAnalyticsReporter::reportSettingBtnClick()
{
    guarded(kTag, "click setting_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "click setting_btn pgid=home_page");
        reportClick(ElementId::SettingBtn, kPage, session(), buildHomePageArgs());
    });
}

void RoomSceneAnalyticsReporter::reportFeedbackBtnClick()
{
    guarded(kTag, "click feedback_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "click feedback_btn pgid=home_page");
        reportClick(ElementId::FeedbackBtn, kPage, session(), buildHomePageArgs());
    });
}

void RoomSceneAnalyticsReporter::reportBotChangeBtnClick()
{
    guarded(kTag, "click bot_change_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "click bot_change_btn pgid=home_page");
        // The page calls this when a role switch is requested; hover-button clicks go through
        // `sendHover` separately.
        reportClick(ElementId::BotChangeBtn, kPage, session(), buildHomePageArgs());
    });
}

void RoomSceneAnalyticsReporter::reportEmailBtnClick()
{
    guarded(kTag, "click email_btn failed", [this] {
        if (!reporting())
            return;
        writeLog(LogInfo, kTag, "click email_btn pgid=home_page");
        // Unlike the other clicks, this one carries no character parameters.
        reportClick(ElementId::EmailBtn, kPage, session(), {});
    });
}

}
