#pragma once

#include "sdk/pharox/Events.h"

#include <QObject>

#include <string>

class AgentInfoManager;

namespace lumiaro {
class MainWindowManager;
}

namespace lumiaro::roomscene {

/// The exposures and clicks of the room scene, the home page. Each carries the page and its
/// current session, and is sent only while the page's report session is open and not closed; the
/// page opens and closes it. Page-in and page-out are the page tracker's. GUI thread.
class RoomSceneAnalyticsReporter : public QObject {
    Q_OBJECT
public:
    /// The hover buttons of the scene: switch role, continue chat (and the monitor picture), the
    /// member-center entry and badge, the user card.
    enum HoverButton { SwitchRole = 1, ContinueChat = 2, MemberCenter = 4, UserCard = 5 };

    /// The reports name the page session of the home page in `windows` and the character from
    /// `agents`; both outlive the reporter.
    RoomSceneAnalyticsReporter(const MainWindowManager& windows, AgentInfoManager& agents,
                               QObject* parent = nullptr);

    bool sessionOpen() const { return m_sessionOpen; }
    bool sessionClosed() const { return m_sessionClosed; }
    /// Opens a new session: false, with a warning, while the last one is still open.
    bool openSession();
    /// Closes an open session; nothing otherwise.
    void closeSession();

    void reportPageExpose();
    void reportSettingBtnExpose();
    void reportFeedbackBtnExpose();
    void reportHoverButtonExpose(int buttonId);
    void reportHoverButtonClick(int buttonId);
    void reportSettingBtnClick();
    void reportFeedbackBtnClick();
    void reportBotChangeBtnClick();
    void reportEmailBtnClick();

    /// "bot_id" and "bot_name" of the signed-in user's current character, each when known.
    ReportParams buildHomePageArgs() const;

private:
    bool reporting() const { return m_sessionOpen && !m_sessionClosed; }
    std::string session() const;
    void sendHover(bool click, int buttonId);

    const MainWindowManager& m_windows;
    AgentInfoManager& m_agents;
    bool m_sessionOpen = false;
    bool m_sessionClosed = false;
};

}
