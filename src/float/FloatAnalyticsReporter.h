#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AgentInfoManager;
class CommerceService;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// The analytics of the float window: the page "floating_state" with one page session for each
/// visible state, clicks on its controls and hotkeys, the game events, the server's once-per-play
/// timing reports and the end-of-play action report. GUI thread.
class FloatAnalyticsReporter : public QObject {
    Q_OBJECT

public:
    /// The room the reports of a play name: its character and its chat room.
    struct Room {
        QString agentId;
        QString chatRoomId;
        /// The room's commerce service, which hears of the play's end; null for none.
        CommerceService* commerce = nullptr;
    };
    /// The room on show, or nothing when no chat page exists.
    using RoomSource = std::function<std::optional<Room>()>;

    /// Card items of `clickCardItem`.
    enum CardItem {
        EndVoiceChange = 1,
        MouthClose = 2,
        PlayToggleIdle = 3,
        PlayTogglePlaying = 4,
        HideCharacter = 5,
        OpenMainWindow = 6,
        Minimize = 7,
        Expand = 8,
    };

    /// The reports of a play name the session of `play`, and the character is named from
    /// `agents`; both outlive the reporter.
    FloatAnalyticsReporter(const buddy::BuddyPlayStatus& play, AgentInfoManager& agents,
                           QObject* parent = nullptr);

    /// Where the room comes from; without one every report that names a room is skipped.
    void setRoomSource(RoomSource source) { room_source_ = std::move(source); }

    /// Page-out of the old state and page-in of the new one; 0 is closed.
    void setFloatState(int state, const QString& reason);
    void exposeToolCard();
    void clickCardItem(int item);
    void clickVolume(int target);
    void clickShortcut(int item);
    /// The ball was dragged somewhere else.
    void reportBallMoved();
    /// The ball's button panel came up.
    void exposeButtonPanel();
    void reportGameStart(const QString& gameId, bool screenAuthorized);
    void reportGameIn(const QString& gameId);
    void reportGameOut(const QString& gameId);
    /// Once per play and character each.
    void reportGameStartEvent();
    void reportGameFullScreenEvent();
    void reportGameEndEvent(const QString& gameId);
    void reportBuddyPlayEnd();
    void resetGameReports();

    int floatState() const { return float_state_; }
    QString pageSession() const { return page_session_; }
    bool gameStartSent() const { return game_start_sent_; }
    bool fullScreenSent() const { return full_screen_sent_; }

private:
    QString description() const;
    QString playSessionId() const;
    /// Why a once-per-play report is not sent now; empty when it may be.
    enum class Skip { NotPlaying, AlreadySent };
    std::optional<Skip> oncePerPlaySkip(bool sent) const;
    /// Sends the report to the room on show; empty when there is none.
    std::optional<Room> sendTimingReport(const char* event, int scene, const QString& gameId);

    QString page_session_;
    int float_state_ = 0;
    bool game_start_sent_ = false;
    bool full_screen_sent_ = false;
    RoomSource room_source_;
    const buddy::BuddyPlayStatus& play_;
    AgentInfoManager& agents_;
};

}
