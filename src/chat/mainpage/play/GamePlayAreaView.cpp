/*
 * Runs a strip with a pill, game icon, countdown, small buttons and one button that starts or ends
 * play. Signals from play status, game list, downloads, the clock and an optional session reach
 * handlers that update members and mostly end in refreshState. It works out the state anew and
 * passes it to applyState, which lays out the pill, the children and then the button image, each
 * step reading what the one before set. A separate pending flag locks the button between a click
 * and its answer, under a timeout. The button itself only emits playToggleRequested; the answer
 * returns through the handlers.
 */
#include "chat/mainpage/play/GamePlayAreaView.h"

#include "chat/mainpage/play/PlayAreaMicSource.h"
#include "chat/mainpage/play/PlayStyle.h"
#include "ui/hint/HoverHintBubble.h"

#include "audio/volume/CallModeVolumeService.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/PlaySession.h"
#include "game/PlayTimer.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessMonitor.h"
#include "game/detect/ProcessSnapshot.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "main_play_area";

/// Runs a handler of the view so that nothing it throws reaches the event loop; the view keeps
/// its last state, and `failure` is logged.
template <typename Body>
void ignoringFailure(const char* failure, Body&& body)
{
    try {
        body();
    } catch (...) {
        writeLog(LogWarning, kLogTag, "%s", failure);
    }
}

/// Design pixels of the strip.
namespace px {
constexpr int kWidth = 400;
constexpr int kHeight = 76;
// Other offsets are centred in this height: a 26 high button leaves 12, so kButtonTop is 6; a 22
// high row leaves 16, so kRowTop is 8. The 30 high icon at offset 4 and the divider in paintEvent,
// 9 + 20 + 9, depend on it too, so a new height needs them adjusted as well.
constexpr int kPillHeight = 38;
constexpr int kRunningPill = 149;
constexpr int kIdleButtonWidth = 83;
constexpr int kIdleButtonHeight = 30;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 26;
constexpr int kButtonTop = 6;
constexpr int kIcon = 30;
constexpr int kDot = 6;
constexpr int kSmall = 25;
constexpr int kRowTop = 8;
constexpr int kRowHeight = 22;
constexpr int kInfoTop = 32;
constexpr int kInfoWidth = 82;
constexpr int kInfoHeight = 34;
// Wider than kInfoWidth from the same left edge, so the option icon, right-aligned at 104 - 24 =
// 80, begins about where the 82 wide caption picture ends.
constexpr int kOptionWidth = 104;
constexpr int kOptionIcon = 24;
constexpr int kHintMaxWidth = 280;
constexpr int kHintOffset = 40;
}

QString resource(const char* name)
{
    return QStringLiteral(":/Lumiaro/resources/") + QLatin1String(name);
}

}

// The view holds references, so play, games and callVolume must outlive it. The order of the calls
// matters: buildUi makes the widgets the handlers touch, and the scan fills m_runningGameIds
// before the first refreshState reads it. The size is set first so that width() is right when the
// pill is laid out.
GamePlayAreaView::GamePlayAreaView(const buddy::BuddyPlayStatus& play, game::GameListManager& games,
                                   CallModeVolumeService& callVolume, QWidget* parent)
    : QWidget(parent)
    , m_play(play)
    , m_games(games)
    , m_callVolume(callVolume)
{
    setObjectName(QStringLiteral("gamePlayAreaView"));
    resize(dp(px::kWidth), dp(px::kHeight));
    buildUi();
    connectSources();
    rescanRunningGames();
    refreshState("init");
}

// A positive m_scaleOverride wins over the scale DesignScale finds for this widget. Each call
// rounds on its own, so sums can drift: at scale 1.25, dp(6) + dp(6) is 8 + 8 = 16 while dp(12) is
// 15. Where edges have to meet, layout and painting should add up the same parts.
int GamePlayAreaView::dp(double value) const
{
    const double s = m_scaleOverride > 0 ? m_scaleOverride : DesignScale::scale(this);
    return DesignScale::roundAway(value * s);
}

// The view stays the owner of the widgets this and the next two accessors return. Their visibility
// and position are rewritten by layoutChildren, so changes made from outside last only until the
// next refresh.
QWidget* GamePlayAreaView::gameIcon() const
{
    return m_gameIcon;
}

QWidget* GamePlayAreaView::runningDot() const
{
    return m_runningDot;
}

QWidget* GamePlayAreaView::strategyButton() const
{
    return m_strategyBtn;
}

// Meant to run once, from the constructor; a second call would add a second set of children and
// connections. Positions given here are provisional, since placeParts and layoutChildren set them
// again.
void GamePlayAreaView::buildUi()
{
    auto label = [this](const char* name) {
        auto* made = new QLabel(this);
        made->setObjectName(QLatin1String(name));
        made->setStyleSheet(PlayStyle::areaLabel());
        // Labels only show text or pictures, so mouse events go past them to the widget beneath
        // and they can overlap other parts without taking hover or clicks.
        made->setAttribute(Qt::WA_TransparentForMouseEvents);
        return made;
    };
    m_infoLabel = label("playAreaInfoLabel");
    m_infoLabel->setGeometry(dp(m_alignLeft), dp(px::kInfoTop), dp(px::kInfoWidth),
                             dp(px::kInfoHeight));
    const QPixmap info = HiDpiIcon::LoadPixmap(resource("main_game_info.png"), m_infoLabel->width(),
                                               m_infoLabel->height(), devicePixelRatioF());
    if (info.isNull())
        writeLog(LogWarning, kLogTag, "文案图加载失败: %s",
                 qUtf8Printable(resource("main_game_info.png")));
    else
        m_infoLabel->setPixmap(info);

    m_infoOptionContainer = new QWidget(this);
    m_infoOptionContainer->setObjectName(QStringLiteral("playAreaInfoOptionContainer"));
    m_infoOptionContainer->setStyleSheet(PlayStyle::areaOption());
    // placeParts sets this geometry again before buildUi returns, so a change of position has to
    // be made there.
    m_infoOptionContainer->setGeometry(dp(m_alignLeft + 6), dp(px::kInfoTop), dp(px::kOptionWidth),
                                       dp(px::kInfoHeight));
    auto* row = new QHBoxLayout(m_infoOptionContainer);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(0);
    m_infoOptionContainer->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal; eventFilter turns a left press on it into
    // infoOptionClicked.
    m_infoOptionContainer->installEventFilter(this);
    m_infoOptionIcon = new QLabel(m_infoOptionContainer);
    m_infoOptionIcon->setObjectName(QStringLiteral("playAreaInfoOptionIcon"));
    m_infoOptionIcon->setStyleSheet(PlayStyle::areaOptionIcon());
    m_infoOptionIcon->setFixedSize(dp(px::kOptionIcon), dp(px::kOptionIcon));
    row->addWidget(m_infoOptionIcon, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_hintBubble = new HoverHintBubble(this);
    m_hintBubble->attach(
        m_infoOptionContainer,
        QStringLiteral(
            "在游戏设置页内开启「全屏窗口模式」，游戏过程中才能看到聊天消息和陪玩控制条"),
        {}, false, HoverHintBubble::Alignment::BottomCenter);
    m_hintBubble->setMaxWidth(dp(px::kHintMaxWidth));
    m_hintBubble->setHorizontalOffset(m_infoOptionContainer, dp(px::kHintOffset));

    m_gameIcon = label("playAreaGameIcon");
    m_gameIcon->setAlignment(Qt::AlignCenter);
    m_runningDot = label("playAreaRunningDot");
    m_countdown = label("playAreaCountdown");
    m_countdown->setStyleSheet(StyleSheet::label(Palette::kWhite));
    m_countdown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label owns the effect once it is set. The pointer is kept because applyCountdownStyle
    // rescales the blur, which is also why the effect has to exist before that call.
    m_countdownShadow = new QGraphicsDropShadowEffect(m_countdown);
    m_countdown->setGraphicsEffect(m_countdownShadow);
    applyCountdownStyle();
    m_countdown->setText(QStringLiteral("00:00:00"));

    auto button = [this](const char* name) {
        auto* made = new QPushButton(this);
        made->setObjectName(QLatin1String(name));
        made->setStyleSheet(PlayStyle::areaButton());
        made->setCursor(Qt::PointingHandCursor);
        made->setFocusPolicy(Qt::NoFocus);
        return made;
    };
    m_stateBtn = button("playAreaStateBtn");
    // The filter sees Enter and Leave, which swap the normal and hover pictures, and stops double
    // clicks.
    m_stateBtn->installEventFilter(this);
    connect(m_stateBtn, &QPushButton::clicked, this, &GamePlayAreaView::onStateButtonClicked);
    // No click handler is connected here: setMenuViewModel does it, as a click needs a model to
    // read the present mute state from.
    m_micMuteBtn = button("playAreaMicMuteBtn");
    m_volumeBtn = button("playAreaVolumeBtn");
    connect(m_volumeBtn, &QPushButton::clicked, this, [this] {
        ignoringFailure("音量按钮点击: 异常", [this] {
            CallModeVolumeService& volume = m_callVolume;
            // The value is read back after the call, so the log and the signal tell what the
            // service holds rather than what was asked for. The icon follows enabledChanged
            // through updateVolumeIcon and needs no update here.
            volume.setEnabled(!volume.isEnabled());
            writeLog(LogInfo, kLogTag, "音量按钮点击: enabled=%d", volume.isEnabled() ? 1 : 0);
            emit volumeSwitchToggled(volume.isEnabled());
            emit volumeButtonClicked();
        });
    });
    connect(&m_callVolume, &CallModeVolumeService::enabledChanged, this,
            &GamePlayAreaView::updateVolumeIcon);
    m_strategyBtn = button("playAreaStrategyBtn");
    m_strategyBtn->installEventFilter(this);
    connect(m_strategyBtn, &QPushButton::clicked, this, [this] {
        ignoringFailure("攻略入口图标点击: 异常", [this] {
            // The mark goes first, so a slot connected to strategyIconClicked runs when the media
            // has already been marked as consumed.
            if (m_play.media().hasNew())
                m_play.media().markConsumed();
            writeLog(LogInfo, kLogTag, "攻略入口图标点击: 红点已消除");
            emit strategyIconClicked();
        });
    });
    // A full refresh rather than a new icon alone: media that appears or goes away shows or hides
    // the strategy button, which shifts its neighbours and changes the desired width in the
    // compact layout.
    connect(&m_play.media(), &PlayMediaUrlService::stateChanged, this,
            [this] { refreshState("media_url"); });
    // Sends the same signal as a click but skips markConsumed, so this path leaves the new mark
    // alone. Listeners can't tell the two apart by the signal.
    connect(&m_play.media(), &PlayMediaUrlService::autoInvokeRequested, this, [this] {
        ignoringFailure("攻略入口图标自动唤起: 异常", [this] {
            writeLog(LogInfo, kLogTag, "攻略入口图标自动唤起触发");
            emit strategyIconClicked();
        });
    });
    for (QPushButton* small : {m_micMuteBtn, m_volumeBtn, m_strategyBtn}) {
        small->setFixedSize(dp(px::kSmall), dp(px::kSmall));
        small->setIconSize(small->size());
        small->hide();
    }
    // The default look until a menu's view model tells the microphone's state.
    const QString micIcon = resource("float_keypress_call_off.png");
    if (const QPixmap mic = HiDpiIcon::LoadPixmap(micIcon, dp(px::kSmall), dp(px::kSmall),
                                                  m_micMuteBtn->devicePixelRatioF());
        !mic.isNull())
        m_micMuteBtn->setIcon(QIcon(mic));
    else
        writeLog(LogWarning, kLogTag, "麦克风静音按钮默认图标加载失败: %s",
                 qUtf8Printable(micIcon));
    updateVolumeIcon();
    updateStrategyIcon();

    m_pendingTimer = new QTimer(this);
    // The launch signal races the timeout; a coarse timer would free the button early.
    m_pendingTimer->setTimerType(Qt::PreciseTimer);
    m_pendingTimer->setSingleShot(true);
    // Only the pending flag is dropped. The state is not worked out again, so the button goes back
    // to the picture that belongs to the current m_state.
    connect(m_pendingTimer, &QTimer::timeout, this, [this] {
        writeLog(LogWarning, kLogTag, "陪玩中间态超时(%dms)，恢复按钮图与原态可点", kPendingMs);
        leavePending("timeout");
    });
    // The casts give the braced list one element type; a mix of QLabel*, QPushButton* and QWidget*
    // would not compile.
    for (QWidget* hidden : {static_cast<QWidget*>(m_infoLabel), m_infoOptionContainer,
                            static_cast<QWidget*>(m_gameIcon), static_cast<QWidget*>(m_runningDot),
                            static_cast<QWidget*>(m_countdown), static_cast<QWidget*>(m_stateBtn)})
        hidden->hide();
    // The state is first worked out once the sources are connected and the games scanned.
    placeParts();
}

// Moves the view from the raw play signals to those of a session, dropping any earlier session
// first. With null before any session was set, the connections made in connectSources stay and
// keep driving the view.
void GamePlayAreaView::setProcessStateSource(PlaySession* source)
{
    disconnect(m_processStateConnection);
    disconnect(m_sessionStateConnection);
    if (!source) {
        writeLog(LogWarning, kLogTag, "VyrApp 不可用，游戏进程启停将无法感知");
        return;
    }
    m_processStateConnection = connect(source, &PlaySession::gameProcessStateChanged, this,
                                       &GamePlayAreaView::onGameProcessStateChanged);
    // The session hears the record first and says what the area needs when the record said it.
    disconnect(m_playingConnection);
    disconnect(m_launchConnection);
    // Takes the present state as the starting point without acting on it; onSessionStateChanged
    // then reacts only to later steps.
    m_sessionState = source->state();
    m_sessionStateConnection =
        connect(source, &PlaySession::stateChanged, this, &GamePlayAreaView::onSessionStateChanged);
}

// Translates session states into the two events the view already handles, playing changed and
// launch changed. The checks against the previous state keep a repeated Playing or Starting from
// being handled twice.
void GamePlayAreaView::onSessionStateChanged(PlayState state)
{
    // Stored for every state, even those that return without action below, because the Idle case
    // depends on the step just before it.
    const PlayState was = std::exchange(m_sessionState, state);
    switch (state) {
    case PlayState::Playing:
        if (was != PlayState::Playing)
            onPlayingChanged(true);
        return;
    case PlayState::Starting:
        if (was != PlayState::Starting)
            onPlayLaunchStateChanged(true);
        return;
    // The previous state tells an ended session from a failed launch. Playing, Stopping, Idle
    // arrives here with Stopping and counts as the end of play, with a new process scan; Starting,
    // Preparing, Idle arrives with Preparing and merely leaves the pending state.
    case PlayState::Idle:
        if (was == PlayState::Playing || was == PlayState::Stopping)
            onPlayingChanged(false);
        else
            onPlayLaunchStateChanged(false);
        return;
    case PlayState::WaitingForAudio:
    case PlayState::Preparing:
    case PlayState::Stopping:
        return;
    }
}

void GamePlayAreaView::connectSources()
{
    // These two connections are kept in members because setProcessStateSource cuts them when a
    // session takes over. The ones below stay for the life of the view.
    m_playingConnection = connect(&play(), &buddy::BuddyPlayStatus::playingChanged, this,
                                  &GamePlayAreaView::onPlayingChanged);
    m_launchConnection = connect(&play(), &buddy::BuddyPlayStatus::playLaunchStateChanged, this,
                                 &GamePlayAreaView::onPlayLaunchStateChanged);
    connect(&m_games, &game::GameListManager::gameListUpdated, this,
            &GamePlayAreaView::onGameListUpdated);
    connect(&m_play.clock(), &PlayTimer::ticked, this, &GamePlayAreaView::onTimerTicked,
            Qt::UniqueConnection);
    connect(&play(), &buddy::BuddyPlayStatus::resourceDownloadProgress, this,
            &GamePlayAreaView::onResourceDownloadProgress);
}

// Rebuilds the set of running games from the process names on the game cards. It only fills
// m_runningGameIds; callers follow with refreshState to make the result visible.
void GamePlayAreaView::rescanRunningGames()
{
    m_runningGameIds.clear();
    const QList<game::GameCardData> cards = m_games.getAllCardData();
    QStringList names;
    for (const game::GameCardData& card : cards)
        names << card.processNames;
    names.removeDuplicates();
    // One snapshot object serves every lookup of this scan. The joint lookup over the merged names
    // comes first, so when no listed game runs the method ends with an empty set and skips the
    // per-card loop.
    game::ProcessSnapshot processes = game::ProcessSnapshot::throughStartReading();
    if (names.isEmpty() || game::ProcessMonitor::findRunningProcesses(names, processes).isEmpty())
        return;
    for (const game::GameCardData& card : cards) {
        if (!card.processNames.isEmpty()
            && !game::ProcessMonitor::findRunningProcesses(card.processNames, processes).isEmpty())
            m_runningGameIds.insert(card.gameId);
    }
}

// Derives the state and the shown game from the sources each time, so it can be called after any
// change, in any order. The reason is only logged.
void GamePlayAreaView::refreshState(const char* reason)
{
    const bool playing = play().playing();
    const QString sessionGame = play().currentGameId();
    const QList<game::GameCardData> cards = m_games.getAllCardData();
    QString display;
    // The session's game counts only if it has a card; otherwise the first card in list order
    // whose game runs is shown. With cards A, B, C, of which B and C run, and no session game, B
    // is shown.
    const bool listed = std::any_of(cards.begin(), cards.end(),
                                    [&](const auto& card) { return card.gameId == sessionGame; });
    if (!sessionGame.isEmpty() && listed) {
        display = sessionGame;
    } else {
        for (const game::GameCardData& card : cards) {
            if (m_runningGameIds.contains(card.gameId)) {
                display = card.gameId;
                break;
            }
        }
    }
    // Order of precedence: playing beats a download, and a download beats a game that is merely
    // shown. A download during play therefore keeps Playing and only changes the countdown text. A
    // listed session game is enough for GameRunning even when the process scan found nothing.
    const PlayAreaState next = playing              ? PlayAreaState::Playing
                               : m_downloading      ? PlayAreaState::ResourceDownloading
                               : !display.isEmpty() ? PlayAreaState::GameRunning
                                                    : PlayAreaState::Idle;
    const bool changed = next != m_state;
    if (changed || display != m_displayGameId)
        writeLog(LogInfo, kLogTag, "state %d -> %d, display=%s, playing=%d, running=%d, reason=%s",
                 int(m_state), int(next), qUtf8Printable(display), playing ? 1 : 0,
                 int(m_runningGameIds.size()), reason);
    m_state = next;
    m_displayGameId = display;
    // Applied even when the state is the same, since a resize, a new scale or new media also come
    // through here. The signal follows only a real change, and after the layout, so its listeners
    // find the widgets in place.
    applyState();
    if (changed)
        emit playAreaStateChanged(m_state);
}

// The order is fixed: children are placed relative to m_pillRect, and the button pictures are
// loaded at the size layoutChildren gives the button.
void GamePlayAreaView::applyState()
{
    layoutPill();
    layoutChildren();
    applyButtonImage();
    updateClickable();
    if (m_state != PlayAreaState::Idle && !m_displayGameId.isEmpty()) {
        // Set before the load starts, as the callback in loadDisplayIcon compares against it to
        // drop a picture for a game no longer shown. The old picture is cleared at once, so a game
        // without an icon doesn't keep its predecessor's.
        m_lastIconGameId = m_displayGameId;
        m_gameIcon->clear();
        const auto card = m_games.getCardData(m_displayGameId);
        if (card && !card->iconPath.isEmpty())
            loadDisplayIcon(m_displayGameId, card->iconPath);
    }
    if (m_state == PlayAreaState::Playing || m_state == PlayAreaState::ResourceDownloading) {
        // The text has to be set before the width check, because desiredWidth measures it.
        updateCountdownText();
        checkDesiredWidth();
    }
}

// The pill fills the width between the margins, except for GameRunning outside the compact layout,
// where it is at most 149 wide and sits at the right. At scale 1, 400 wide with zero margins, it
// starts at 400 - 149 = 251; in Playing it starts at 0 and is 400 wide.
void GamePlayAreaView::layoutPill()
{
    const int h = dp(m_alignLeft);
    const int l = std::max(1, width() - h - dp(m_alignRight));
    // A null rectangle means no pill: paintEvent then draws none, and layoutChildren places the
    // button without it.
    if (m_state == PlayAreaState::Idle) {
        m_pillRect = QRect();
        update();
        return;
    }
    const int o =
        m_state == PlayAreaState::GameRunning && !m_compact ? std::min(dp(px::kRunningPill), l) : l;
    const int x = h + l - o > 0 ? h + l - o : 0;
    m_pillRect = QRect(x, dp(m_pillCenterY) - dp(px::kPillHeight) / 2, o, dp(px::kPillHeight));
    update();
}

// Sets visibility first and positions second. isStrategyShown reads the strategy button's hidden
// flag, so that flag must be up to date before the compact layout asks for it.
void GamePlayAreaView::layoutChildren()
{
    const bool idleOrRunning =
        m_state == PlayAreaState::Idle || m_state == PlayAreaState::GameRunning;
    const bool playing = m_state == PlayAreaState::Playing;
    const bool timed = playing || m_state == PlayAreaState::ResourceDownloading;
    m_infoLabel->setVisible(!m_compact && idleOrRunning);
    m_infoOptionContainer->setVisible(!m_compact && idleOrRunning);
    // The compact playing row gives the icon's place to the small buttons, so the game picture is
    // left out there.
    const bool showGame =
        m_state != PlayAreaState::Idle && !m_displayGameId.isEmpty() && !(m_compact && playing);
    m_gameIcon->setVisible(showGame);
    m_runningDot->setVisible(showGame);
    m_countdown->setVisible(timed);
    m_volumeBtn->setVisible(m_compact && playing);
    m_strategyBtn->setVisible(m_compact && playing && hasStrategyMedia());
    m_micMuteBtn->setVisible(m_micButtonEnabled && playing);
    m_stateBtn->setVisible(true);

    const int h = dp(m_alignLeft);
    const int l = std::max(1, width() - h - dp(m_alignRight));
    if (m_state == PlayAreaState::Idle) {
        // Without a pill the button is larger, 83 by 30, right-aligned and centred on
        // m_pillCenterY. The left edge is held at 0 on a strip narrower than the button.
        m_stateBtn->setGeometry(std::max(0, h + l - dp(px::kIdleButtonWidth)),
                                dp(m_pillCenterY) - dp(px::kIdleButtonHeight) / 2,
                                dp(px::kIdleButtonWidth), dp(px::kIdleButtonHeight));
        return;
    }
    if (m_pillRect.isNull())
        return;
    // The compact timed layout leaves 9 at the right of the button instead of 6; the sums in
    // desiredWidth count on that 9.
    const int e = m_compact && timed ? dp(9) : dp(6);
    const int right = m_pillRect.x() + m_pillRect.width();
    m_stateBtn->setGeometry(right - e - dp(px::kButtonWidth), m_pillRect.y() + dp(px::kButtonTop),
                            dp(px::kButtonWidth), dp(px::kButtonHeight));
    if (!m_displayGameId.isEmpty()) {
        m_gameIcon->setGeometry(m_pillRect.x() + dp(8), m_pillRect.y() + dp(4), dp(px::kIcon),
                                dp(px::kIcon));
        // Puts the dot in the icon's lower right corner: 23 + 6 = 29 and 22 + 6 = 28, both within
        // the 30 of the icon.
        m_runningDot->setGeometry(m_gameIcon->x() + dp(23), m_gameIcon->y() + dp(22), dp(px::kDot),
                                  dp(px::kDot));
    }
    if (!timed)
        return;
    const int t = m_pillRect.y() + dp(px::kRowTop);
    const int a = m_stateBtn->x();
    if (m_compact && playing) {
        layoutCompactPlaying(a, t);
        return;
    }
    // The countdown starts 8 after the icon, 8 + 30 + 8 = 46, and ends 24 before the button, which
    // leaves room for the divider. With a 400 wide pill at 0 the button is at 318 and the text may
    // reach 294, so it gets 294 - 46 = 248.
    const int d = m_pillRect.x() + dp(46);
    int g = a - dp(16) - dp(8);
    if (playing && m_micButtonEnabled) {
        m_micMuteBtn->setFixedSize(dp(px::kSmall), dp(px::kSmall));
        m_micMuteBtn->show();
        // The microphone takes 25 plus a gap of 6 from the text's right end: 294 becomes 263, the
        // button sits at 269 and ends at 294, and the text keeps 217.
        g = g - dp(px::kSmall) - dp(6);
        m_micMuteBtn->move(g + dp(6), t + (dp(px::kRowHeight) - dp(px::kSmall)) / 2);
        m_micMuteBtn->raise();
        updateMicIcon();
    }
    const int w = g - d;
    // A strip too narrow for the text gives width 0, not a negative one.
    m_countdown->setGeometry(d, t, w < 1 ? 0 : w, dp(px::kRowHeight));
}

// Here `right` is the left edge of the state button and `top` the top of the text row. Small
// buttons stand 35 apart, 25 for the button and 10 between: 10, 45 and 80 with the strategy
// button, 10 and 45 without it.
void GamePlayAreaView::layoutCompactPlaying(int right, int top)
{
    const int y25 = m_pillRect.y() + (dp(px::kPillHeight) - dp(px::kSmall)) / 2;
    const bool strategy = isStrategyShown();
    const int x = m_pillRect.x();
    if (strategy) {
        m_strategyBtn->setFixedSize(dp(px::kSmall), dp(px::kSmall));
        m_strategyBtn->move(x + dp(10), y25);
        m_strategyBtn->raise();
        updateStrategyIcon();
    }
    m_volumeBtn->setFixedSize(dp(px::kSmall), dp(px::kSmall));
    m_volumeBtn->move(strategy ? x + dp(45) : x + dp(10), y25);
    if (m_micButtonEnabled) {
        m_micMuteBtn->setFixedSize(dp(px::kSmall), dp(px::kSmall));
        m_micMuteBtn->move(strategy ? x + dp(80) : x + dp(45), y25);
        m_micMuteBtn->raise();
        updateMicIcon();
    }
    // Keeps the microphone's place even when that button is off, so the text starts at 126 or 91
    // in either case. The divider in paintEvent, at 115 or 80, falls between the last button and
    // the text; move these numbers together.
    const int cx = strategy ? x + dp(126) : x + dp(91);
    const int w = right - dp(16) - cx;
    m_countdown->setGeometry(cx, top, w > 0 ? w : 0, dp(px::kRowHeight));
}

// Either a video or an image is enough for the strategy button to be offered.
bool GamePlayAreaView::hasStrategyMedia() const
{
    const PlayMediaUrlService& media = m_play.media();
    return !media.videoUrl().isEmpty() || !media.imageUrl().isEmpty();
}

// Asks isHidden, not isVisible: the latter is also false while a parent is hidden, and the layout
// and width would then come out wrong before the strip is first shown.
bool GamePlayAreaView::isStrategyShown() const
{
    return m_compact && !m_strategyBtn->isHidden() && hasStrategyMedia();
}

// Pictures are loaded at the button's present size, so this must run after the button got its
// geometry: 83 by 30 in Idle, 76 by 26 otherwise.
void GamePlayAreaView::applyButtonImage()
{
    const char* normal = "btn_play_start.png";
    const char* hover = "btn_play_start_hover.png";
    // Pending comes before the state, so a refresh during a launch can't bring back a clickable
    // look. Normal and hover are the same picture here, which makes hovering have no effect.
    if (m_pending || m_state == PlayAreaState::ResourceDownloading) {
        normal = hover = "btn_play_ing.png";
    } else if (m_state == PlayAreaState::GameRunning) {
        normal = "btn_play_start_process_in.png";
        hover = "btn_play_start_process_in_hover.png";
    } else if (m_state == PlayAreaState::Playing) {
        normal = "btn_play_end.png";
        hover = "btn_play_end_hover.png";
    }
    const QSize size = m_stateBtn->size();
    const double ratio = m_stateBtn->devicePixelRatioF();
    m_normalImage = HiDpiIcon::LoadPixmap(resource(normal), size.width(), size.height(), ratio);
    m_hoverImage = HiDpiIcon::LoadPixmap(resource(hover), size.width(), size.height(), ratio);
    if (m_hoverImage.isNull())
        m_hoverImage = m_normalImage;
    applyButtonIcon();
}

void GamePlayAreaView::applyButtonIcon()
{
    m_stateBtn->setIconSize(m_stateBtn->size());
    const QPixmap& shown = m_stateButtonHovered ? m_hoverImage : m_normalImage;
    if (shown.isNull()) {
        m_stateBtn->setIcon(QIcon());
        writeLog(LogWarning, kLogTag, "按钮图加载失败，当前态=%d", int(m_state));
        return;
    }
    m_stateBtn->setIcon(QIcon(shown));
}

// Does its work only when the enabled flag really has to change, so calling it on each refresh
// neither repeats the log line nor touches the icon.
void GamePlayAreaView::updateClickable()
{
    if (m_stateBtn->isEnabled() == !m_pending)
        return;
    m_stateBtn->setEnabled(!m_pending);
    if (m_pending)
        m_stateButtonHovered = false;
    // The cursor follows the flag, and the icon is set again because the hover mark may just have
    // been dropped.
    m_stateBtn->setCursor(m_pending ? Qt::ArrowCursor : Qt::PointingHandCursor);
    applyButtonIcon();
    writeLog(LogInfo, kLogTag, "三态按钮可点性=%d (state=%d pending=%d)", m_pending ? 0 : 1,
             int(m_state), m_pending ? 1 : 0);
}

// Locks the state button and starts the timeout; starting again while pending would restart the
// count, so callers check m_pending first.
void GamePlayAreaView::enterPending(const char* reason)
{
    m_pending = true;
    m_stateButtonHovered = false;
    applyButtonImage();
    updateClickable();
    m_pendingTimer->start(kPendingMs);
    writeLog(LogInfo, kLogTag, "进入陪玩中间态（kBtnIng + 不可点，超时=%dms，reason=%s）",
             kPendingMs, reason);
}

// Does nothing when not pending, so each way out, play started, play stopped, launch aborted or
// timeout, may call it and the first one wins. Stopping the timer keeps an old timeout from ending
// a later pending phase.
void GamePlayAreaView::leavePending(const char* reason)
{
    if (!m_pending)
        return;
    m_pending = false;
    m_pendingTimer->stop();
    applyButtonImage();
    updateClickable();
    writeLog(LogInfo, kLogTag, "退出陪玩中间态（reason=%s）", reason);
}

void GamePlayAreaView::loadDisplayIcon(const QString& gameId, const QString& iconPath)
{
    QPointer<QLabel> icon = m_gameIcon;
    uiutils::LegacyImageLoader::loadPixmap(
        m_gameIcon, iconPath, [this, icon, gameId](const QPixmap& picture) {
            // The label is tested first because it is destroyed along with the view; only while it
            // exists may m_lastIconGameId be read through `this`. The game check drops a picture
            // that comes after another game was chosen.
            if (!icon || picture.isNull() || m_lastIconGameId != gameId)
                return;
            const double ratio = icon->devicePixelRatioF();
            // Compares in physical pixels: a 30 wide icon at a ratio of 1.5 needs a 45 wide
            // source. A smaller picture is logged but still shown.
            const QSize physical(DesignScale::roundAway(icon->width() * ratio),
                                 DesignScale::roundAway(icon->height() * ratio));
            if (picture.width() < physical.width() || picture.height() < physical.height())
                writeLog(LogWarning, kLogTag,
                         "游戏 icon 源图 %dx%d 小于目标物理尺寸 %dx%d（game=%s），放大渲染可能模糊",
                         picture.width(), picture.height(), physical.width(), physical.height(),
                         qUtf8Printable(gameId));
            icon->setPixmap(
                HiDpiIcon::ScaleToLogical(picture, icon->width(), icon->height(), ratio));
        });
}

// Download text goes first, also during play; onTimerTicked stands back while a download runs so
// that it doesn't overwrite it.
void GamePlayAreaView::updateCountdownText()
{
    m_countdown->setText(m_downloading ? m_downloadText
                                       : formatPlayDuration(m_play.clock().totalSeconds()));
}

void GamePlayAreaView::checkDesiredWidth()
{
    const int wanted = desiredWidth();
    if (wanted == m_lastDesiredWidth)
        return;
    // Stored before the signal goes out. A host that answers by resizing the strip brings control
    // back here through resizeEvent and refreshState, and the equal value then ends the round.
    m_lastDesiredWidth = wanted;
    emit desiredWidthChanged();
}

// The two compact timed cases depend on the text now in the countdown label, the others are fixed
// numbers. For the download, 157 covers the parts around the text: 46 before it, 24 after it, 76
// for the button and 9 at the edge make 155, with 2 to spare.
int GamePlayAreaView::desiredWidth() const
{
    const QFontMetrics metrics(m_countdown->font());
    if (m_compact && m_state == PlayAreaState::ResourceDownloading)
        return metrics.horizontalAdvance(m_countdown->text()) + dp(m_alignLeft) + dp(m_alignRight)
               + dp(157);
    // With the strategy button the parts around the text are 126 + 16 + 76 + 9 = 227, without it
    // 91 + 16 + 76 + 9 = 192; each constant adds 1. The width of 00:00:00 is the lower limit, so
    // narrower digits don't make the strip jitter, while longer text still widens it.
    if (m_compact && m_state == PlayAreaState::Playing)
        return std::max(metrics.horizontalAdvance(m_countdown->text()),
                        metrics.horizontalAdvance(QStringLiteral("00:00:00")))
               + (isStrategyShown() ? dp(228) : dp(193)) + dp(m_alignRight) + dp(m_alignLeft);
    switch (m_state) {
    case PlayAreaState::Idle:
        return dp(0);
    case PlayAreaState::GameRunning:
        return dp(150);
    default:
        return dp(268);
    }
}

// Font, height and blur depend on the scale, so placeParts calls this again on each relayout. The
// width is left free because layoutChildren sets it, down to 0.
void GamePlayAreaView::applyCountdownStyle()
{
    m_countdown->setFont(FontManager::font(FontManager::DisplaySemiBold, dp(16)));
    m_countdown->setFixedHeight(dp(px::kRowHeight));
    m_countdown->setMinimumWidth(0);
    m_countdown->setMaximumWidth(QWIDGETSIZE_MAX);
    m_countdownShadow->setOffset(0, 0);
    m_countdownShadow->setBlurRadius(dp(4));
    m_countdownShadow->setColor(Palette::kPlayCountdownShadow);
}

// To be called after the scale or the margins changed. placeParts goes first, since it sets the
// countdown font that refreshState then measures and the icon sizes it lays out.
void GamePlayAreaView::relayout()
{
    placeParts();
    refreshState("relayout");
}

// Places and reloads what depends on scale and margins but not on the play state. Pictures are
// loaded anew rather than stretched, so they match the new size and pixel ratio; one that fails to
// load leaves the previous picture in place.
void GamePlayAreaView::placeParts()
{
    m_infoLabel->setGeometry(dp(m_alignLeft), dp(px::kInfoTop), dp(px::kInfoWidth),
                             dp(px::kInfoHeight));
    m_infoOptionContainer->setGeometry(dp(m_alignLeft), dp(px::kInfoTop), dp(px::kOptionWidth),
                                       dp(px::kInfoHeight));
    // The container overlaps the caption label, so it is brought to the front to stay on top of
    // it.
    m_infoOptionContainer->raise();
    // The hosts give their scale after construction, so the bubble's sizes follow each layout.
    m_hintBubble->setMaxWidth(dp(px::kHintMaxWidth));
    m_hintBubble->setHorizontalOffset(m_infoOptionContainer, dp(px::kHintOffset));
    m_infoOptionIcon->setFixedSize(dp(px::kOptionIcon), dp(px::kOptionIcon));
    const double ratio = devicePixelRatioF();
    if (const QPixmap set = HiDpiIcon::LoadPixmap(resource("main_game_info_set.png"),
                                                  dp(px::kOptionIcon), dp(px::kOptionIcon), ratio);
        !set.isNull())
        m_infoOptionIcon->setPixmap(set);
    else
        writeLog(LogWarning, kLogTag, "装饰Icon加载失败: %s",
                 qUtf8Printable(resource("main_game_info_set.png")));
    if (const QPixmap info = HiDpiIcon::LoadPixmap(
            resource("main_game_info.png"), m_infoLabel->width(), m_infoLabel->height(), ratio);
        !info.isNull())
        m_infoLabel->setPixmap(info);
    if (const QPixmap dot = HiDpiIcon::LoadPixmap(resource("icon_play_game_start.png"),
                                                  dp(px::kDot), dp(px::kDot), ratio);
        !dot.isNull())
        m_runningDot->setPixmap(dot);
    else
        writeLog(LogWarning, kLogTag, "绿点图加载失败: %s",
                 qUtf8Printable(resource("icon_play_game_start.png")));
    applyCountdownStyle();
    for (QPushButton* small : {m_micMuteBtn, m_volumeBtn, m_strategyBtn}) {
        small->setFixedSize(dp(px::kSmall), dp(px::kSmall));
        small->setIconSize(small->size());
    }
    updateVolumeIcon();
    updateStrategyIcon();
    if (m_micButtonEnabled)
        updateMicIcon();
}

// Only stores the margins, in design pixels. The caption and option container move in placeParts,
// so relayout() is what makes the whole change visible.
void GamePlayAreaView::setAlignBand(int left, int right)
{
    if (left == m_alignLeft && right == m_alignRight)
        return;
    m_alignLeft = left;
    m_alignRight = right;
    writeLog(LogDebug, kLogTag, "setAlignBand: left=%d, right=%d (dp)", left, right);
}

// Switches the button's visibility at once, but its position and the room it takes from the
// countdown are worked out by layoutChildren on the next refresh.
void GamePlayAreaView::setMicButtonEnabled(bool enabled)
{
    if (enabled == m_micButtonEnabled)
        return;
    m_micButtonEnabled = enabled;
    m_micMuteBtn->setFixedSize(dp(px::kSmall), dp(px::kSmall));
    m_micMuteBtn->setIconSize(m_micMuteBtn->size());
    if (enabled && m_state == PlayAreaState::Playing) {
        m_micMuteBtn->show();
        m_micMuteBtn->raise();
        updateMicIcon();
    } else {
        m_micMuteBtn->hide();
    }
}

// Also the slot for enabledChanged, so a change made elsewhere shows up here too. If the picture
// can't be loaded, the button keeps its former icon.
void GamePlayAreaView::updateVolumeIcon()
{
    const bool enabled = m_callVolume.isEnabled();
    const char* name = enabled ? "float_mini_volume.png" : "float_mini_volume_mute.png";
    const QPixmap icon = HiDpiIcon::LoadPixmap(resource(name), dp(px::kSmall), dp(px::kSmall),
                                               m_volumeBtn->devicePixelRatioF());
    if (icon.isNull()) {
        writeLog(LogWarning, kLogTag, "音量按钮图标加载失败: %s (muted=%d)", name, enabled ? 0 : 1);
        return;
    }
    m_volumeBtn->setIcon(QIcon(icon));
    m_volumeBtn->update();
}

// Picks one of four pictures from two flags, new media and hover. Both are read at call time, so
// it must run again whenever either changes.
void GamePlayAreaView::updateStrategyIcon()
{
    const bool red = m_play.media().hasNew();
    const char* name =
        m_strategyHovered
            ? (red ? "float_mini_strategy_red_hover.png" : "float_mini_strategy_hover.png")
            : (red ? "float_mini_strategy_red.png" : "float_mini_strategy.png");
    const QPixmap icon = HiDpiIcon::LoadPixmap(resource(name), dp(px::kSmall), dp(px::kSmall),
                                               m_strategyBtn->devicePixelRatioF());
    if (icon.isNull()) {
        writeLog(LogWarning, kLogTag, "攻略入口图标加载失败: %s (red=%d, hovered=%d)", name,
                 red ? 1 : 0, m_strategyHovered ? 1 : 0);
        return;
    }
    m_strategyBtn->setIcon(QIcon(icon));
    m_strategyBtn->update();
}

// Replaces the model behind the microphone button. With null the old connections go, a click does
// nothing and updateMicIcon falls back to the default picture.
void GamePlayAreaView::setMenuViewModel(PlayAreaMicSource* model)
{
    // One of these connections starts at the button, not at the model, so it would outlive the old
    // model. Left in place, it would make a single click emit once for each model ever set.
    for (const auto& connection : std::as_const(m_menuConnections))
        disconnect(connection);
    m_menuConnections.clear();
    m_menuViewModel = model;
    if (model) {
        // The click only asks for the opposite of the present mute state. The view changes nothing
        // itself; the icon follows when the model reports micMutedChanged.
        m_menuConnections << connect(model, &PlayAreaMicSource::userSpeakingChanged, this,
                                     &GamePlayAreaView::updateMicIcon)
                          << connect(model, &PlayAreaMicSource::micMutedChanged, this,
                                     &GamePlayAreaView::updateMicIcon)
                          << connect(m_micMuteBtn, &QPushButton::clicked, this, [this] {
                                 try {
                                     if (m_menuViewModel)
                                         emit micMuteButtonToggled(!m_menuViewModel->micMuted());
                                 } catch (...) {
                                     writeLog(LogWarning, kLogTag, "micMuteButtonToggled: 异常");
                                 }
                             });
    }
    updateMicIcon();
}

// Muted comes before speaking, so a muted user is shown as muted even while the model reports
// speech. Without a model the default picture is used.
void GamePlayAreaView::updateMicIcon()
{
    const char* name = "float_keypress_call_off.png";
    if (m_menuViewModel && m_menuViewModel->micMuted())
        name = "float_keypress_call_dislink.png";
    else if (m_menuViewModel && m_menuViewModel->userSpeaking())
        name = "float_keypress_call_on.png";
    const QPixmap icon = HiDpiIcon::LoadPixmap(resource(name), dp(px::kSmall), dp(px::kSmall),
                                               m_micMuteBtn->devicePixelRatioF());
    if (icon.isNull()) {
        writeLog(LogWarning, kLogTag, "麦克风静音按钮图标加载失败: %s (w=%d h=%d dpr=%.2f)", name,
                 dp(px::kSmall), dp(px::kSmall), m_micMuteBtn->devicePixelRatioF());
        return;
    }
    m_micMuteBtn->setIconSize(QSize(dp(px::kSmall), dp(px::kSmall)));
    m_micMuteBtn->setIcon(QIcon(icon));
    m_micMuteBtn->update();
}

void GamePlayAreaView::onPlayingChanged(bool playing)
{
    ignoringFailure("onPlayingChanged 异常，已忽略", [&] {
        // After play the set of running games decides between GameRunning and Idle, so it is
        // rebuilt before refreshState reads it. At the start of play the state is Playing whatever
        // the set holds.
        if (!playing)
            rescanRunningGames();
        // Pending ends before the refresh, so refreshState already loads the normal pictures of
        // the new state.
        leavePending(playing ? "playing_started" : "playing_stopped");
        refreshState("playing_changed");
    });
}

// The game id is not used: every card is scanned again, and `running` only picks the logged
// reason.
void GamePlayAreaView::onGameProcessStateChanged(const QString&, bool running)
{
    ignoringFailure("onGameProcessStateChanged 异常，已忽略", [&] {
        rescanRunningGames();
        refreshState(running ? "process_started" : "process_stopped");
    });
}

void GamePlayAreaView::onGameListUpdated()
{
    ignoringFailure("onGameListUpdated 异常，已忽略", [&] {
        rescanRunningGames();
        refreshState("game_list_updated");
    });
}

// Ticks change the text and nothing else of the layout. They are ignored outside Playing and
// during a download, when the label shows progress; a width that changes with the text is still
// reported.
void GamePlayAreaView::onTimerTicked(qlonglong total_seconds, const QString&)
{
    ignoringFailure("onTimerTicked 异常，已忽略", [&] {
        if (m_state != PlayAreaState::Playing || m_downloading)
            return;
        m_countdown->setText(formatPlayDuration(total_seconds));
        checkDesiredWidth();
    });
}

void GamePlayAreaView::onResourceDownloadProgress(int gameId, int percent, bool finished)
{
    ignoringFailure("onResourceDownloadProgress 异常，已忽略", [&] {
        writeLog(LogInfo, kLogTag, "onResourceDownloadProgress: gameId=%d percent=%d finished=%d",
                 gameId, percent, finished ? 1 : 0);
        const bool was = m_downloading;
        m_downloading = !finished;
        m_downloadText = finished ? QString() : QStringLiteral("陪玩资源下载中...%1%").arg(percent);
        // Only the start and the end of a download need the full refresh. Reports in between
        // change just the text and perhaps the width, which spares reloading pictures for each
        // percent.
        if (was != m_downloading) {
            refreshState("resource_download");
            return;
        }
        if (m_state == PlayAreaState::ResourceDownloading || m_state == PlayAreaState::Playing) {
            updateCountdownText();
            checkDesiredWidth();
        }
    });
}

void GamePlayAreaView::onStateButtonClicked()
{
    ignoringFailure("onStateButtonClicked 异常，已忽略", [&] {
        // Pending is entered before the signal, so a slot that starts or aborts play right away
        // finds the flag set and leavePending can clear it. Ending play needs no pending phase.
        if (m_state != PlayAreaState::Playing && !m_pending)
            enterPending("button_click");
        emit playToggleRequested();
    });
}

void GamePlayAreaView::onPlayLaunchStateChanged(bool launching)
{
    ignoringFailure("onPlayLaunchStateChanged 异常，已忽略", [&] {
        if (launching) {
            // After a click the view is already pending; the launch signal must not start the
            // timer again, so the timeout counts from the click.
            if (!m_pending)
                enterPending("launch_signal");
        } else {
            leavePending("launch_aborted");
        }
    });
}

// Watches the state button, the strategy button and the option container. Apart from the double
// click, events are only observed and passed on, so the widgets still handle them as usual.
bool GamePlayAreaView::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the state button is one click: its second press would start play again
    // right after the first one ended it.
    if (watched == m_stateBtn && event->type() == QEvent::MouseButtonDblClick)
        return true;
    ignoringFailure("eventFilter 异常，已忽略", [&] {
        const bool enter = event->type() == QEvent::Enter;
        const bool leave = event->type() == QEvent::Leave;
        if (watched == m_stateBtn && (enter || leave)) {
            // The event is either Enter or Leave here, so `enter` alone gives the new hover flag.
            m_stateButtonHovered = enter;
            applyButtonIcon();
        } else if (watched == m_strategyBtn && (enter || leave)) {
            m_strategyHovered = enter;
            updateStrategyIcon();
        } else if (watched == m_infoOptionContainer && event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton
                && m_infoOptionContainer->rect().contains(mouse->position().toPoint()))
                emit infoOptionClicked();
        }
    });
    return QWidget::eventFilter(watched, event);
}

// Draws the pill and its divider under the child widgets, from the rectangle layoutPill stored; it
// computes no layout of its own.
void GamePlayAreaView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    ignoringFailure("paintEvent 异常，已忽略", [&] {
        if (m_pillRect.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect pill = m_pillRect;
        if (m_pillBackgroundVisible) {
            // Half a pixel in on each side puts the 1 wide rim inside the pill: a pill from 251 to
            // 400 gives a shape from 251.5 to 399.5, and the pen covers exactly 251 to 400. A pill
            // 1 wide leaves a width of 0 and is not drawn.
            const QRectF shape = QRectF(pill).translated(0.5, 0.5).adjusted(0, 0, -1, -1);
            if (shape.width() > 0 && shape.height() > 0) {
                painter.setPen(QPen(Palette::kPlayAreaChosenRim, dp(1)));
                painter.setBrush(Palette::kPlayAreaChosenFill);
                painter.drawRoundedRect(shape, dp(6), dp(6));
            }
        }
        // Finds the divider's place for each state, using the same offsets as the layout. In the
        // wide timed layout it stands 16 before the button: for a 400 wide pill at 0, 400 - 6 - 76
        // - 16 = 302, between the microphone's end at 294 and the button at 318.
        int x = 0;
        if (m_state == PlayAreaState::GameRunning)
            x = pill.x() + dp(51);
        else if (m_state == PlayAreaState::Playing && m_compact)
            x = pill.x() + (isStrategyShown() ? dp(115) : dp(80));
        else if (m_state == PlayAreaState::Playing || m_state == PlayAreaState::ResourceDownloading)
            x = pill.x() + pill.width() - dp(6) - dp(76) - dp(16);
        // On a pill too narrow the computed place falls at or left of its edge, and the line is
        // left out.
        if (pill.x() + dp(1) < x) {
            painter.setPen(QPen(Palette::kPlayAreaRim, dp(1)));
            painter.drawLine(x, pill.y() + dp(9), x, pill.y() + dp(9) + dp(20));
        }
    });
}

void GamePlayAreaView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ignoringFailure("resizeEvent 异常，已忽略", [&] {
        // The pill and children depend on width(), so each resize needs a refresh. The test keeps
        // a resize from reaching refreshState before buildUi has made the button.
        if (m_stateBtn)
            refreshState("resize");
    });
}

}
