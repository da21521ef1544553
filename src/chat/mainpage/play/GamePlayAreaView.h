#pragma once

#include "game/PlayState.h"

#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;
class QTimer;
class HoverHintBubble;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}

class CallModeVolumeService;
class PlaySession;
class PlayAreaMicSource;

enum class PlayAreaState { Idle = 0, GameRunning = 1, ResourceDownloading = 2, Playing = 3 };

/// The strip that shows the state of buddy play: a known game runs, play resources download, or
/// play is on; with the button that asks to start or stop it. It follows the play session, the
/// game processes and the game list, and never starts anything itself. In compact mode it also
/// offers the strategy entry with its red dot and the volume switch.
class GamePlayAreaView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPendingMs = 8000;

    /// Shows the play session of `play` and its game out of `games`, and switches the call's
    /// voice of `callVolume`; all three outlive the view.
    GamePlayAreaView(const buddy::BuddyPlayStatus& play, game::GameListManager& games,
                     CallModeVolumeService& callVolume, QWidget* parent);

    /// The play session that tells this area that a known game started or ended, and whose
    /// state the area shows from then on in place of the record's own signals; the link that
    /// builds the area's screen sets it, and it replaces the one before.
    void setProcessStateSource(PlaySession* source);

    void setAlignBand(int left, int right);
    void setScaleOverride(double scale) { m_scaleOverride = scale; }
    void setCompactMode(bool compact) { m_compact = compact; }
    void setPillCenterY(int y) { m_pillCenterY = y; }
    void setPillBackgroundVisible(bool visible) { m_pillBackgroundVisible = visible; }
    void setMicButtonEnabled(bool enabled);
    /// The mini menu's microphone state for the mic button; null unbinds.
    void setMenuViewModel(PlayAreaMicSource* model);
    HoverHintBubble* hintBubble() const { return m_hintBubble; }
    QWidget* infoOption() const { return m_infoOptionContainer; }
    QPushButton* micMuteButton() const { return m_micMuteBtn; }
    QPushButton* volumeButton() const { return m_volumeBtn; }

    PlayAreaState state() const { return m_state; }
    QString displayGameId() const { return m_displayGameId; }
    bool pending() const { return m_pending; }
    QRect pillRect() const { return m_pillRect; }
    QLabel* countdown() const { return m_countdown; }
    QPushButton* stateButton() const { return m_stateBtn; }
    QWidget* gameIcon() const;
    QWidget* runningDot() const;
    QWidget* strategyButton() const;

    void relayout();
    int desiredWidth() const;

signals:
    void playToggleRequested();
    void playAreaStateChanged(lumiaro::PlayAreaState state);
    void desiredWidthChanged();
    void micMuteButtonToggled(bool muted);
    void volumeButtonClicked();
    void volumeSwitchToggled(bool enabled);
    void strategyIconClicked();
    void infoOptionClicked();

public slots:
    void onPlayingChanged(bool playing);
    void onGameProcessStateChanged(const QString& game_id, bool running);
    void onGameListUpdated();
    void onTimerTicked(qlonglong total_seconds, const QString& text);
    void onResourceDownloadProgress(int gameId, int percent, bool finished);
    void onStateButtonClicked();
    void onPlayLaunchStateChanged(bool launching);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const buddy::BuddyPlayStatus& play() const { return m_play; }
    int dp(double value) const;
    void buildUi();
    /// The sizes, places and pictures of the parts at the current scale and band.
    void placeParts();
    void connectSources();
    /// The session went to `state`: play began or ended, or its launch was announced or ended.
    void onSessionStateChanged(PlayState state);
    void rescanRunningGames();
    void refreshState(const char* reason);
    void applyState();
    void layoutPill();
    void layoutChildren();
    void layoutCompactPlaying(int right, int top);
    void applyButtonImage();
    void applyButtonIcon();
    void updateClickable();
    void enterPending(const char* reason);
    void leavePending(const char* reason);
    void loadDisplayIcon(const QString& gameId, const QString& iconPath);
    void updateCountdownText();
    void checkDesiredWidth();
    void applyCountdownStyle();
    void updateVolumeIcon();
    void updateStrategyIcon();
    void updateMicIcon();
    bool isStrategyShown() const;
    bool hasStrategyMedia() const;

    PlayAreaState m_state = PlayAreaState::Idle;
    const buddy::BuddyPlayStatus& m_play;
    game::GameListManager& m_games;
    CallModeVolumeService& m_callVolume;
    bool m_compact = false;
    int m_pillCenterY = 50;
    bool m_pillBackgroundVisible = true;
    QString m_displayGameId;
    QSet<QString> m_runningGameIds;
    bool m_stateButtonHovered = false;
    bool m_pending = false;
    QTimer* m_pendingTimer = nullptr;
    QRect m_pillRect;
    QPixmap m_normalImage;
    QPixmap m_hoverImage;
    QString m_lastIconGameId;
    QLabel* m_infoLabel = nullptr;
    QWidget* m_infoOptionContainer = nullptr;
    QLabel* m_infoOptionIcon = nullptr;
    HoverHintBubble* m_hintBubble = nullptr;
    QLabel* m_gameIcon = nullptr;
    QLabel* m_runningDot = nullptr;
    QLabel* m_countdown = nullptr;
    bool m_downloading = false;
    QString m_downloadText;
    QPushButton* m_stateBtn = nullptr;
    QPushButton* m_micMuteBtn = nullptr;
    QPushButton* m_volumeBtn = nullptr;
    QPushButton* m_strategyBtn = nullptr;
    bool m_strategyHovered = false;
    int m_lastDesiredWidth = 0;
    QPointer<PlayAreaMicSource> m_menuViewModel;
    QList<QMetaObject::Connection> m_menuConnections;
    QMetaObject::Connection m_processStateConnection;
    QMetaObject::Connection m_sessionStateConnection;
    QMetaObject::Connection m_playingConnection;
    QMetaObject::Connection m_launchConnection;
    PlayState m_sessionState = PlayState::Idle;
    bool m_micButtonEnabled = false;
    QGraphicsDropShadowEffect* m_countdownShadow = nullptr;
    int m_alignLeft = 40;
    int m_alignRight = 48;
    double m_scaleOverride = 0;
};

}

Q_DECLARE_METATYPE(lumiaro::PlayAreaState)
