#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LoadingWidget;
class QTimer;
class QWidget;

namespace lumiaro {

class ChatRoomViewModel;
class PlaySession;

/// How a game start reached the play session, as reported with it.
enum class GameInMethod { NotFromPage = 0, LaunchedByPage = 1, DetectedByPage = 3 };

/// The chat page's way into buddy play when a known game starts: while the play session waits
/// for the first audio probe it shows a loading overlay, asks the session again whether the page,
/// the user, the game and the auto mode still allow the start, and then starts the play session
/// or hands over to the float window's continuation. It also shows the skills plug-in when the
/// session says the game-data game's start offers it, and hands the play session's energy prompts
/// to the room. The rules and the wait are the session's; the page gives what it knows of itself
/// and shows the overlay, the popup and the toasts in its own window. GUI thread.
class PlayFlow : public QObject {
    Q_OBJECT

public:
    static constexpr int kLoadingMs = 60000;
    static constexpr qint64 kLaunchIntentMs = 600000;
    static constexpr int kToastMs = 3000;

    /// What the flow asks of the rest of the program; the link that builds the page sets it.
    struct Environment {
        /// `page` is the chat page that the host window shows.
        std::function<bool(const QWidget* page)> isCurrentPage;
        /// A process of the game runs.
        std::function<bool(const QString& gameId)> isGameRunning;
        /// The play session the flow starts; without one the flow starts nothing.
        PlaySession* session = nullptr;
    };
    /// The energy prompts asked for before follow the new session.
    void setEnvironment(Environment environment);

    /// The flow of `page`, whose window shows the overlay and the skills popup.
    explicit PlayFlow(QWidget* page);
    ~PlayFlow() override;

    void requestAutoPlay(const QString& gameId, bool fromPage);
    void beginBuddyPlay(const QString& gameId, std::function<void()> onReady,
                        std::function<void()> onRejected);
    void endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading);
    /// The start of `gameId` was answered: the loading shown for it, or for no game in
    /// particular, ends (when `started`, once play runs for its game); another game's stays.
    void endPlayLoading(const QString& gameId, bool started);
    /// True when the caller must not start play now: a skills popup is open or was just shown.
    bool maybeShowSkillsGuideOnGameStart(const QString& gameId);
    /// The page started `gameId` itself, now.
    void noteLaunchIntent(const QString& gameId);
    /// The game stopped: a wait or loading for it, or for any game when none runs, ends.
    void endWaitForGame(const QString& gameId, bool anyKnownGameRunning);
    /// The skills plug-in may be offered again at the next start.
    void clearSkillsGuideDone() { m_skillsGuideDone = false; }
    /// The page's own launch showed (or withdrew) the skills popup for this start.
    void setSkillsGuideDone(bool done) { m_skillsGuideDone = done; }
    bool skillsGuideDone() const { return m_skillsGuideDone; }
    /// The energy prompts of the play session go to `room` from now on, also those of a session
    /// given later.
    void connectEnergyPrompts(ChatRoomViewModel* room);

    bool waitingForAudio() const { return m_waitingForAudio; }
    bool launchRequested() const { return m_launchRequested; }
    bool loadingActive() const { return m_loadingActive; }
    QString pendingGameId() const { return m_pendingGameId; }
    /// The wait was begun by the float window, whose continuation it holds.
    bool coordinatorFlow() const { return m_coordinatorFlow; }
    bool holdsContinuation() const { return bool(m_onReady); }

signals:
    /// Play began for a game that the page saw start.
    void processStarted(const QString& gameId, int method);
    /// The flow began or ended holding a start until the first audio output probe answers.
    void audioWaitChanged(const QString& gameId, bool waiting);

private:
    void beginAudioWait();
    void onAudioProbeReady();
    void startAutoPlay(const QString& gameId, bool fromPage);
    GameInMethod gameInMethod(const QString& gameId, bool fromPage);
    const char* mode() const;
    void showToast(const QString& text) const;

    QWidget* window() const;
    bool pageIsCurrent() const;
    bool isGameRunning(const QString& gameId) const;
    PlaySession* session() const { return m_environment.session; }
    bool sessionPlaying() const;
    /// What the play session knows of the audio output.
    bool probing() const;
    bool noOutput() const;

    QWidget* m_page;
    Environment m_environment;
    bool m_waitingForAudio = false;
    /// The end of the wait is told once the probe's answer has been acted on.
    bool m_holdWaitEnd = false;
    bool m_launchRequested = false;
    bool m_fromPage = false;
    QString m_pendingGameId;
    QString m_loadingGameId;
    bool m_loadingActive = false;
    bool m_coordinatorFlow = false;
    std::function<void()> m_onReady;
    std::function<void()> m_onRejected;
    QElapsedTimer m_waitClock;
    QTimer* m_loadingTimer = nullptr;
    QPointer<LoadingWidget> m_loadingOverlay;
    QString m_launchIntentGameId;
    qint64 m_launchIntentMs = 0;
    bool m_skillsGuideDone = false;
    QMetaObject::Connection m_energyConnection;
    QPointer<ChatRoomViewModel> m_energyRoom;
};

}
