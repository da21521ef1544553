#pragma once

#include "game/PlaySession.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LoadingWidget;
class QWidget;

namespace lumiaro {

class ChatRoomViewModel;

/// The chat page's share of buddy play: it follows the play session's automatic start, showing
/// the loading overlay while the session's start loads and the session's toasts for the page in
/// its own window, tells the session what it knows of itself (is it the page shown, is its window
/// visible), and ends play as the page goes. It also shows the skills plug-in when the session
/// says the game-data game's start offers it, and hands the play session's energy prompts to the
/// room. The start, its wait for the first audio probe and its rules are the session's. GUI
/// thread.
class PlayFlow : public QObject {
    Q_OBJECT

public:
    static constexpr int kLoadingMs = PlaySession::kLoadingMs;
    static constexpr qint64 kLaunchIntentMs = PlaySession::kLaunchIntentMs;
    static constexpr int kToastMs = 3000;

    /// What the flow asks of the rest of the program; the link that builds the page sets it.
    struct Environment {
        /// `page` is the chat page that the host window shows.
        std::function<bool(const QWidget* page)> isCurrentPage;
        /// A process of the game runs.
        std::function<bool(const QString& gameId)> isGameRunning;
        /// The play session the flow follows; without one the flow starts nothing.
        PlaySession* session = nullptr;
    };
    /// The energy prompts asked for before follow the new session.
    void setEnvironment(Environment environment);

    /// The flow of `page`, whose window shows the overlay and the skills popup.
    explicit PlayFlow(QWidget* page);
    /// Ends as `endWithPage` does, unless that ran already.
    ~PlayFlow() override;

    /// The page goes: the wait it follows ends, and so does play, unless nothing plays. The page
    /// calls it while it is still whole, since what hears play end may still ask things of it.
    void endWithPage();

    /// The session's automatic start (`PlaySession::requestAutoPlay`).
    void requestAutoPlay(const QString& gameId, bool fromPage);
    void endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading);
    /// The start of `gameId` was answered (`PlaySession::endPlayLoading`).
    void endPlayLoading(const QString& gameId, bool started);
    /// True when the caller must not start play now: a skills popup is open or was just shown.
    bool maybeShowSkillsGuideOnGameStart(const QString& gameId);
    /// The page started `gameId` itself, now.
    void noteLaunchIntent(const QString& gameId);
    /// The skills plug-in may be offered again at the next start.
    void clearSkillsGuideDone() { m_skillsGuideDone = false; }
    /// The page's own launch showed (or withdrew) the skills popup for this start.
    void setSkillsGuideDone(bool done) { m_skillsGuideDone = done; }
    bool skillsGuideDone() const { return m_skillsGuideDone; }
    /// The energy prompts of the play session go to `room` from now on, also those of a session
    /// given later.
    void connectEnergyPrompts(ChatRoomViewModel* room);

    /// What the session's automatic start stands at; false without a session.
    bool waitingForAudio() const { return session() && session()->waitingForAudio(); }
    bool launchRequested() const { return session() && session()->launchRequested(); }
    bool loadingActive() const { return session() && session()->loadingActive(); }

private:
    void followLoading(bool active);
    void showNotice(const PlayNotice& notice) const;

    QWidget* window() const;
    bool pageIsCurrent() const;
    bool isGameRunning(const QString& gameId) const;
    PlaySession* session() const { return m_session.data(); }

    QWidget* m_page;
    Environment m_environment;
    /// The environment's session, while it lives.
    QPointer<PlaySession> m_session;
    QList<QMetaObject::Connection> m_sessionConnections;
    QPointer<LoadingWidget> m_loadingOverlay;
    bool m_skillsGuideDone = false;
    QMetaObject::Connection m_energyConnection;
    QPointer<ChatRoomViewModel> m_energyRoom;
};

}
