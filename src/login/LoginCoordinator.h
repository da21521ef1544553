#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AgentInfoManager;
class BotSelectionWindow;

namespace nexo::qz::common {
class ChatRoomInfo;
}
class OnboardingWindow;

namespace lumiaro {

class LoginNavigator;
class LoginWindow;
}

class RedDotService;
class SettingsSyncService;

namespace lumiaro {

/// Decides what the host window shows when the program starts, when a user signs in and when
/// the session ends, and runs the logout across the services, always on a later turn of the
/// event loop. Closing the login page instead of finishing it ends the program. The application
/// makes one. GUI thread, except where a member says otherwise.
class LoginCoordinator : public QObject {
    Q_OBJECT
public:
    /// `sync` holds the user's settings that a sign-in downloads before the room opens and a
    /// logout forgets; `agents`, what is known of the characters, is what the character selection
    /// shows and a logout forgets. Both outlive the flow.
    LoginCoordinator(SettingsSyncService& sync, AgentInfoManager& agents,
                     QObject* parent = nullptr);
    ~LoginCoordinator() override;

    /// Where the flow opens its pages; set once at start-up, before the first `triggerLogin`.
    void setNavigator(LoginNavigator* navigator);
    /// The unread markers that a sign-in fetches and a logout clears; set once at start-up, and
    /// outliving the flow. Without them the flow leaves the markers alone.
    void setRedDots(RedDotService* redDots);

    /// At start-up and on resume: the login page without a session, the next page with one.
    void triggerLogin();
    /// Logs out on the next turn of the loop; `relaunchLoginFlow` opens the login page after.
    void triggerLogout(bool relaunchLoginFlow);
    /// Logs out on the next turn of the loop and opens the login page showing `text`, or the
    /// default text when it is empty. Any thread.
    void triggerLogoutAndToast(const QString& text);

    /// The login page on show, if any.
    LoginWindow* loginWindow() const;

signals:
    void sessionEstablished();
    void sessionCleared();
    /// A logout is about to forget the user's credentials and settings: what must still speak for
    /// the user (a goodbye to a server) does it now.
    void aboutToClearSession();
    /// The user picked the character `agentId` on the character selection, and its room is next.
    void agentChosen(const QString& userId, const QString& agentId);
    /// The signed-in user's current character `agentId` has its room here, and that room is
    /// next; a user still to see the first-run pages or to pick a character gets none of this.
    void chatRoomFound(const QString& userId, const QString& agentId);

public slots:
    void onLogin();
    void onOnboardingFinished();
    void onOnboardingUserClosed();

private:
    void triggerLogoutImpl(bool relaunchLoginFlow);
    void openLoginWindow();
    void openOnboardingWindow(bool needTutorial, bool needPassport);
    void openBotSelectionWindow();
    void onBotSelected(BotSelectionWindow* page, const QString& agentId);
    /// Fetches the user's settings once for the session, then shows the room, unless the session
    /// ended meanwhile.
    void openChatRoomAfterSettings(const nexo::qz::common::ChatRoomInfo& room, const char* line);
    void establishSession();
    void clearSession();
    void quitApplication();
    /// The navigator, or null with a warning naming `caller`.
    LoginNavigator* navigator(const char* caller) const;

    LoginNavigator* m_navigator = nullptr;
    QPointer<RedDotService> m_redDots;
    SettingsSyncService& m_sync;
    AgentInfoManager& m_agents;
    QPointer<BotSelectionWindow> m_botSelectionWindow;
    QPointer<LoginWindow> m_loginWindow;
    QPointer<OnboardingWindow> m_onboardingWindow;
    /// The selection page whose choice is being turned into an open room; it lets go when the
    /// page goes with the room's opening or when the room could not be had.
    QPointer<BotSelectionWindow> m_choosingOn;
    QString m_pendingToast;
    /// Moves on with every session that ends, so that work begun for one session does not open
    /// a page in the next, or after a logout.
    quint64 m_sessionEpoch = 0;
};

}
