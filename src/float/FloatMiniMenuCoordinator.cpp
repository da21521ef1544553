/*
 * Runs the standalone mini menu bar that stands in for the ball while it is minimized. One view
 * model, made in the constructor, is shared by the ball's embedded bar and the standalone one,
 * which ensureMiniMenu builds when first needed. wire() then joins the bar, the view model, the
 * ball and the keys: clicks leave as signals of the ball or of this coordinator, and the ball's
 * state comes back into the view model. A change of dialog mode also reaches the bound page's call
 * through page_call_.
 */
#include "float/FloatMiniMenuCoordinator.h"

#include "chat/mainpage/play/GamePlayAreaView.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/StrategyMediaEntry.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "ui/style/DpiUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

constexpr const char* kTag = "FloatMiniMenu";
/// Card items of the microphone switch, muting and unmuting.
constexpr int kMicMutedItem = 9;
constexpr int kMicUnmutedItem = 10;

}

FloatMiniMenuCoordinator::FloatMiniMenuCoordinator(VyrPopupBall* ball,
                                                   const lumiaro::buddy::BuddyPlayStatus& play,
                                                   lumiaro::game::GameListManager& games,
                                                   lumiaro::HotkeyManager& keys,
                                                   lumiaro::CallModeVolumeService& callVolume,
                                                   QObject* parent)
    : QObject(parent)
    , ball_(ball)
    , play_(play)
    , games_(games)
    , keys_(keys)
    , call_volume_(callVolume)
{
    // Without a ball the view model and the strategy entry are still made, but forceCheck and both
    // change handlers return at once.
    if (ball) {
        connect(ball, &VyrPopupBall::minimizedChanged, this,
                [this](bool minimized) { onMinimizedChanged(minimized); });
        connect(ball, &VyrPopupBall::visibleChanged, this,
                [this](bool visible) { onVisibleChanged(visible); });
    }
    if (!view_model_)
        view_model_ = new FloatMiniMenuViewModel(this);
    // Uses the view model without a check, so it has to come after its creation above.
    refreshKeyTexts();
    connect(&keys_, &lumiaro::HotkeyManager::bindingChanged, this, [this] { refreshKeyTexts(); });
    if (ball && view_model_)
        ball->setFloatMiniMenuViewModel(view_model_, games_, call_volume_);
    // setProcessStateSource uses strategy_ without a check and relies on it being made here.
    strategy_ = new StrategyMediaEntry(this, play_);
    if (PopupMiniMenuBar* embedded = ball ? ball->embeddedMiniMenu() : nullptr)
        connect(embedded, &PopupMiniMenuBar::strategyIconClicked, strategy_,
                &StrategyMediaEntry::onStrategyIconClicked);
    // Waits for the event loop, so that a caller who sets analytics, the session, the page's call
    // and the backlog right after construction has done so before the first bar is built.
    QTimer::singleShot(0, this, [this] { forceCheck(); });
}

FloatMiniMenuCoordinator::~FloatMiniMenuCoordinator()
{
    // The bar is created without a parent, so nothing else here deletes it. deleteLater lets a
    // signal of the bar that is still being handled finish first.
    if (mini_menu_)
        mini_menu_->deleteLater();
}

PopupMiniMenuBar* FloatMiniMenuCoordinator::miniMenu() const
{
    return mini_menu_;
}

void FloatMiniMenuCoordinator::hideStandaloneBar()
{
    if (mini_menu_)
        mini_menu_->hide();
}

void FloatMiniMenuCoordinator::forceCheck()
{
    if (!ball_)
        return;
    guarded(kTag, "forceCheck: 异常", [&] {
        // Read once, before the calls below, which change the bar but not the ball.
        const bool minimized = ball_->model()->minimized();
        if (mini_menu_) {
            // With a bar already there, only an expanded ball needs work: its visibility is
            // applied again, which puts the bar away.
            if (!minimized)
                onVisibleChanged(ball_->isVisible());
            return;
        }
        // Passes true whatever the ball's state is, because that path is the one that builds the
        // bar. A minimized ball is then done. For an expanded, visible ball the bar is hidden
        // again and onVisibleChanged leads to onMinimizedChanged(false), which also takes back the
        // minimized flag set here.
        onMinimizedChanged(true);
        if (minimized)
            return;
        if (mini_menu_)
            mini_menu_->hide();
        onVisibleChanged(ball_->isVisible());
    });
}

void FloatMiniMenuCoordinator::onMinimizedChanged(bool minimized)
{
    if (!ball_)
        return;
    guarded(kTag, "onMinimizedChanged: 异常", [&] {
        if (minimized) {
            ensureMiniMenu();
            if (!mini_menu_)
                return;
            writeLog(LogInfo, kTag, "onMinimizedChanged: sync float_minimized_=1");
            mini_menu_->setFloatMinimized(true);
            // Moved before it is shown, so it does not flash at its old place. The stored place is
            // read anew each time, so a change of character counts from the next minimizing on.
            mini_menu_->move(placement(*mini_menu_));
            mini_menu_->show();
            mini_menu_->raise();
        } else if (mini_menu_) {
            // Expanding does not build a bar; without one there is nothing to put away.
            mini_menu_->hidePopups();
            mini_menu_->setFloatMinimized(false);
            mini_menu_->hide();
        }
    });
}

void FloatMiniMenuCoordinator::onVisibleChanged(bool visible)
{
    if (!ball_)
        return;
    guarded(kTag, "onVisibleChanged: 异常", [&] {
        if (visible) {
            // A ball that becomes visible again may be minimized or expanded, so its state decides
            // whether the bar comes back with it.
            onMinimizedChanged(ball_->model()->minimized());
        } else if (mini_menu_) {
            // The bar is only hidden: it stays built and wired for the next time.
            mini_menu_->hide();
            writeLog(LogInfo, kTag, "onVisibleChanged: popup hidden → hide mini_menu_");
        }
    });
}

void FloatMiniMenuCoordinator::setAnalytics(lumiaro::FloatAnalyticsReporter* reporter)
{
    analytics_ = reporter;
}

void FloatMiniMenuCoordinator::setProcessStateSource(lumiaro::PlaySession* session)
{
    // Kept for a bar that ensureMiniMenu builds later; the loop below serves the bars that exist
    // now. Either entry may be null, and a bar may have no play area.
    process_state_source_ = session;
    strategy_->setPlaySession(session);
    for (PopupMiniMenuBar* bar : {ball_ ? ball_->embeddedMiniMenu() : nullptr, mini_menu_.data()})
        if (bar && bar->playArea())
            bar->playArea()->setProcessStateSource(session);
}

void FloatMiniMenuCoordinator::ensureMiniMenu()
{
    if (mini_menu_)
        return;
    if (!view_model_)
        view_model_ = new FloatMiniMenuViewModel(this);
    // Without a parent the bar is a window of its own, not clipped by the ball; the destructor has
    // to delete it.
    auto* bar = new PopupMiniMenuBar(view_model_, play_, games_, call_volume_, nullptr);
    // Stored before wire(), which reads the bar from this member.
    mini_menu_ = bar;
    if (process_state_source_ && bar->playArea())
        bar->playArea()->setProcessStateSource(process_state_source_);
    bar->setFloatScale(DpiUtils::scale());
    // The microphone is left as the shared state holds it: a new state starts unmuted, and the
    // float window hands over a mute made before the ball was built before this first bar comes.
    view_model_->onInPlayModeChanged(play_.playing());
    // Comes before wire(): dialogModeChanged is not yet connected to followDialogMode, so taking
    // over the mode of a running call here does not ask the page for anything.
    if (ball_ && ball_->model()->callActive())
        view_model_->onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
    wire();
    bar->setFloatMinimized(true);
    // A launch announced before this bar was made holds the ball's bar already: this one holds
    // its play button too, until the launch ends or times out.
    if (const PopupMiniMenuBar* embedded = ball_ ? ball_->embeddedMiniMenu() : nullptr;
        embedded && embedded->playButtonPending())
        bar->setPlayButtonPending(true, "launch_signal");
}

void FloatMiniMenuCoordinator::refreshCallHotkeyText()
{
    // Just one key is shown beside the call button, the one that works in the current mode:
    // press-to-talk's in that mode, else the voice call's.
    const lumiaro::HotkeyId id = view_model_->dialogMode() == lumiaro::DialogMode::kKeypressTalk
                                     ? lumiaro::HotkeyId::PressVoice
                                     : lumiaro::HotkeyId::VoiceCall;
    // PortableText gives the same key names on each platform, unlike the refusal toast, which uses
    // the native ones. An unbound key gives an empty text.
    view_model_->onCallHotkeyTextChanged(keys_.binding(id).toString(QKeySequence::PortableText));
}

void FloatMiniMenuCoordinator::refreshKeyTexts()
{
    const auto text = [this](lumiaro::HotkeyId id) {
        return keys_.binding(id).toString(QKeySequence::PortableText);
    };
    // Both texts are passed whatever the mode, unlike in refreshCallHotkeyText, so a change of
    // mode needs no refresh here.
    view_model_->onKeyTextsChanged(text(lumiaro::HotkeyId::VoiceCall),
                                   text(lumiaro::HotkeyId::PressVoice));
}

void FloatMiniMenuCoordinator::followDialogMode(bool voice_call)
{
    const std::optional<bool> active = page_call_.active ? page_call_.active() : std::nullopt;
    // Asks only for a real change. With the page's call off, voice-call mode requests true and
    // press-to-talk requests nothing; with it on, it is the other way round and false is
    // requested. No bound page, or no callback, means no request.
    if (!active || *active == voice_call || !page_call_.request)
        return;
    page_call_.request(voice_call);
}

// Needs the bar and the view model to exist, and runs once for each bar. Each connection made here
// has the bar as its sender or its context, so all of them end with the bar and a later one can be
// wired without doubling them.
void FloatMiniMenuCoordinator::wire()
{
    FloatMiniMenuViewModel* vm = view_model_;
    PopupMiniMenuBar* bar = mini_menu_;
    // The signals below tell only of later changes, so the text for the present mode is set by
    // hand.
    refreshCallHotkeyText();

    connect(bar, &PopupMiniMenuBar::toolCardExposed, bar, [this] {
        // Looked up when the signal comes, not when it is connected, so a reporter set or removed
        // later counts.
        if (!analytics_)
            return;
        try {
            analytics_->exposeToolCard();
        } catch (const std::exception& error) {
            writeLog(LogWarning, kTag, "toolCardExposed report exception: %s", error.what());
        } catch (...) {
            writeLog(LogWarning, kTag, "toolCardExposed report unknown exception");
        }
    });
    connect(bar, &PopupMiniMenuBar::volumeBtnClicked, bar, [this](int target) {
        guarded(kTag, "volumeBtnClicked: 异常", [&] {
            if (analytics_)
                analytics_->clickVolume(target);
        });
    });
    connect(bar, &PopupMiniMenuBar::micMuteToggled, bar, [this](bool muted) {
        guarded(kTag, "micMuteToggled: 异常", [&] {
            if (analytics_)
                analytics_->clickCardItem(muted ? kMicMutedItem : kMicUnmutedItem);
        });
    });

    connect(vm, &FloatMiniMenuViewModel::dialogModeChanged, bar, [this](lumiaro::DialogMode mode) {
        guarded(kTag, "dialogModeChanged bridge: 异常", [&] {
            refreshCallHotkeyText();
            followDialogMode(mode == lumiaro::DialogMode::kVoiceCall);
        });
    });
    // The constructor's own connection refreshes the pair of key texts; this one serves the single
    // text by the call button. In press-to-talk mode a new voice-call key therefore changes
    // nothing here.
    connect(&keys_, &lumiaro::HotkeyManager::bindingChanged, bar, [this](lumiaro::HotkeyId id) {
        const lumiaro::HotkeyId current =
            view_model_->dialogMode() == lumiaro::DialogMode::kKeypressTalk
                ? lumiaro::HotkeyId::PressVoice
                : lumiaro::HotkeyId::VoiceCall;
        if (id == current)
            refreshCallHotkeyText();
    });
    connect(vm, &FloatMiniMenuViewModel::toggleVoiceCall, bar, [this] {
        guarded(kTag, "toggleVoiceCall bridge: 异常", [&] {
            if (!ball_)
                return;
            // Decided before the mode changes: leaving push-to-talk may start the page's call
            // already, and the click must not end it again.
            const bool active = !ball_->model()->callActive();
            // Example: in press-to-talk with no call, active is true; this line may make
            // followDialogMode request the page's call, and the lines below still start a call
            // instead of ending it.
            view_model_->onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
            writeLog(LogInfo, kTag, "FloatMiniMenu call icon click: toggle 通话 → %s",
                     active ? "开启" : "关闭");
            // Same order as for the call hotkey: first the state, then hangupButtonClicked, which
            // is sent for both directions.
            ball_->setCallActive(active);
            emit ball_->hangupButtonClicked();
        });
    });
    connect(vm, &FloatMiniMenuViewModel::togglePlayMode, bar, [this] {
        // Raised as the ball's own signal, so whoever listens to the ball need not know about the
        // bar.
        if (ball_)
            emit ball_->playToggleBtnClicked();
    });
    if (ball_) {
        connect(bar, &PopupMiniMenuBar::minimizeBtnClicked, ball_,
                &VyrPopupBall::minimizeBtnClicked);
        connect(bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked, ball_,
                &VyrPopupBall::hideFloatWindowBtnClicked);
        connect(bar, &PopupMiniMenuBar::openMainWindowBtnClicked, ball_,
                &VyrPopupBall::openMainWindowBtnClicked);
    }
    // Ending goes to whoever holds the voice changer, not through the ball's own end button:
    // that one is counted as a card click, this choice is not.
    connect(vm, &FloatMiniMenuViewModel::endVoiceChangerRequested, bar, [this] {
        guarded(kTag, "endVoiceChangerRequested bridge: 异常",
                [&] { emit endVoiceChangerRequested(); });
    });
    // The voice changer's flag on the ball follows what the voice changer reports, never the
    // request: a refused switch must not show as done.
    connect(vm, &FloatMiniMenuViewModel::startVoiceChangerRequested, bar, [this] {
        guarded(kTag, "startVoiceChangerRequested bridge: 异常", [&] {
            // A start while the voice changer already runs is dropped here and does not reach the
            // listeners.
            if (!ball_ || ball_->model()->voiceChangerActive())
                return;
            writeLog(LogInfo, kTag, "FloatMiniMenu function popup: 开始变声");
            emit startVoiceChangerRequested();
        });
    });
    if (ball_) {
        // The model signals only changes, so a voice changer already running when the bar is built
        // is taken over first.
        vm->onVoiceChangerActiveChanged(ball_->model()->voiceChangerActive());
        connect(ball_->model(), &lumiaro::PopupBallModel::voiceChangerActiveChanged, bar,
                [this](bool active) {
                    guarded(kTag, "voiceChanger bridge: 异常",
                            [&] { view_model_->onVoiceChangerActiveChanged(active); });
                });
    }
    connect(vm, &FloatMiniMenuViewModel::pressTalkPressed, bar, [this] {
        guarded(kTag, "pressTalkPressed bridge: 异常", [&] {
            // Going through the ball lets FloatHotkeyCoordinator see this press too, so it refuses
            // the call key until the release.
            if (ball_)
                emit ball_->pressVoicePressed();
        });
    });
    connect(vm, &FloatMiniMenuViewModel::pressTalkReleased, bar, [this] {
        guarded(kTag, "pressTalkReleased bridge: 异常", [&] {
            if (ball_)
                emit ball_->pressVoiceReleased();
        });
    });
    if (ball_) {
        auto sync_call = [this](bool active) {
            guarded(kTag, "callActive bridge: 异常", [&] {
                view_model_->onCallStateChanged(active ? lumiaro::CallState::Active
                                                       : lumiaro::CallState::Idle);
                // A call that starts brings voice-call mode with it; a call that ends leaves the
                // mode as it was.
                if (active)
                    view_model_->onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
            });
        };
        // Run once by hand for a call that is already on, since the connection below brings only
        // later updates.
        sync_call(ball_->model()->callActive());
        connect(ball_->viewModel(), &lumiaro::PopupBallViewModel::requestUpdateCallActive, bar,
                sync_call);
    }
    connect(vm, &FloatMiniMenuViewModel::endMouthSubstituteRequested, bar, [this] {
        guarded(kTag, "endMouthSubstituteRequested bridge: 异常", [&] {
            if (!ball_)
                return;
            writeLog(LogInfo, kTag, "FloatMiniMenu function popup: 结束嘴替");
            emit ball_->mouthCloseBtnClicked();
        });
    });
    connect(vm, &FloatMiniMenuViewModel::startMouthSubstituteRequested, bar, [this] {
        guarded(kTag, "startMouthSubstituteRequested bridge: 异常", [&] {
            if (!ball_)
                return;
            writeLog(LogInfo, kTag, "FloatMiniMenu function popup: 开始嘴替");
            emit ball_->mouthCloseBtnClicked();
        });
    });
    connect(bar, &PopupMiniMenuBar::volumeSwitchToggled, this,
            &FloatMiniMenuCoordinator::volumeSwitchToggled);
    // Leaves as this coordinator's own signal, while the constructor connects the embedded bar's
    // icon straight to strategy_.
    connect(bar, &PopupMiniMenuBar::strategyIconClicked, this,
            &FloatMiniMenuCoordinator::strategyIconClicked);
}

QPoint FloatMiniMenuCoordinator::placement(const PopupMiniMenuBar& bar)
{
    const QString agent = UserConfig::getCurrentAgentId();
    QString stored;
    // The place is kept per character and user. Without either one nothing is read, and the empty
    // string leads to the default place at the end.
    if (!agent.isEmpty() && !UserConfig::userId().isEmpty()) {
        const QString key = UserConfig::scopedKey(QStringLiteral("FloatMiniMenuPos/%1").arg(agent));
        if (!key.isEmpty())
            stored = QvstConfig::instance().userStore().getString(key, QString());
    }
    const QStringList parts = stored.split(QLatin1Char('|'));
    // "100|200" gives the point (100, 200). "100", "100|x" and "1|2|3" are not taken and fall
    // through to the default place.
    if (parts.size() == 2) {
        bool x_ok = false;
        bool y_ok = false;
        const int x = parts.at(0).toInt(&x_ok);
        const int y = parts.at(1).toInt(&y_ok);
        if (x_ok && y_ok) {
            const QPoint wanted(x, y);
            // No screen holds the point when, say, its monitor was unplugged; the bar is then
            // clamped into the primary screen. With no screen at all the stored point is used as
            // it is.
            const QScreen* screen = QGuiApplication::screenAt(wanted);
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            return screen ? bar.clampedPosition(wanted, screen->availableGeometry()) : wanted;
        }
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const QRect g = primary->geometry();
    // On a 1920 x 1080 screen at (0, 0) this gives x = 16 and y = (1080 - 33) / 2 - 80 = 523 - 80
    // = 443, with integer division. Adding left and top keeps it on a primary screen that does not
    // start at the origin.
    return {g.left() + 16, g.top() + (g.height() - 33) / 2 - 80};
}
