/*
 * Decides whether the ball is shown and docked, from the stored switch, the stored form and
 * whether play runs. The switch enters at applySwitch, sign-in at afterLogin and the minimize
 * button at toggleMinimized; all act through the Ball callbacks, with UserConfig as the lasting
 * state. stateType reads the result back as a number for analytics. Building can leave no ball, so
 * exists is asked again before the ball is touched.
 */
#include "float/FloatShownState.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"

#include <QTimer>

#include <exception>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

const char* form(bool minimized)
{
    return minimized ? "最小化" : "正常";
}

}

FloatShownState::FloatShownState(Ball ball, Links links, QObject* parent)
    : QObject(parent)
    , ball_(std::move(ball))
    , links_(std::move(links))
{
}

bool FloatShownState::known() const
{
    return ball_.exists() || ball_.pending();
}

void FloatShownState::applySwitch(bool visible, const QString& reason)
{
    writeLog(LogInfo, kTag, "applyFloatWindowVisible: %s", onOff(visible));
    // Stored before the show is scheduled, because the delayed callback reads the switch back from
    // UserConfig.
    UserConfig::setFloatWindowVisible(visible);
    if (links_.switchStored)
        links_.switchStored(visible);
    // The switch turned on needs the ball; one still to be built is hidden already.
    if (visible)
        ball_.build();
    if (known()) {
        if (visible) {
            // A count rather than a flag, since shows can overlap: on, off and on again within 300
            // ms leaves two timers waiting, and showPending holds until both have fired. Each
            // takes itself off the count before its check, so a show that is called off is
            // released too.
            ++shows_pending_;
            QTimer::singleShot(show_delay_, this, [this, reason] {
                --shows_pending_;
                // The switch may have gone off again in the meantime.
                if (ball_.exists() && UserConfig::isFloatWindowVisible())
                    applyVisible(true, reason);
            });
        } else {
            // Hides without a pause. A show still waiting is not cancelled; it finds the switch
            // off and does nothing.
            applyVisible(false, reason);
        }
    }
    emit switchChanged(visible);
}

void FloatShownState::applyVisible(bool visible, const QString& reason)
{
    if (visible)
        ball_.build();
    if (!known())
        return;
    writeLog(LogInfo, kTag, "applyPopupBallVisible: visible=%d [%s]", int(visible),
             qUtf8Printable(reason));
    // A ball still to be built passes the known check but has nothing to hide, so a hide ends here
    // without building it.
    if (ball_.exists())
        ball_.show(visible);
}

void FloatShownState::afterLogin()
{
    const bool floatSwitch = UserConfig::isFloatWindowVisible();
    const bool playing = links_.playing();
    // A ball that is to show is built now; a hidden one may wait for its time.
    if (floatSwitch || playing)
        ball_.build();
    if (!known()) {
        writeLog(LogWarning, kTag, "showFloatWindowAfterLogin: popupBall 未创建");
        return;
    }
    writeLog(LogInfo, kTag, "登录成功, floatSwitch=%s, gameRunning=%s", onOff(floatSwitch),
             playing ? "YES" : "NO");
    const QString agent = UserConfig::getCurrentAgentId();
    writeLog(LogInfo, kTag,
             "ShowFloatWindowAfterLogin: trigger desktop bg refresh, current_agent_id='%s'",
             qUtf8Printable(agent));
    // Runs for a hidden ball too, so the character is in place before the ball is shown or follows
    // play.
    links_.characterShown(agent);
    if (!playing && floatSwitch)
        applyVisible(true, QStringLiteral("loginSuccess"));
    if (!known())
        return;
    // Play wins over the switch and the stored form: even with the switch off, the ball follows
    // play and the preference is left alone.
    if (playing) {
        links_.followPlay();
        return;
    }
    if (!floatSwitch) {
        writeLog(LogInfo, kTag, "enforcePlayModeFollow: not in play mode & floatSwitch=OFF, skip");
        return;
    }
    if (!ball_.exists())
        return;
    const bool preference = UserConfig::isFloatWindowMinimized();
    writeLog(LogInfo, kTag, "enforcePlayModeFollow: not in play mode, restore preference (%s)",
             form(preference));
    // The transient setter is used since the preference was just read from storage and need not be
    // written back.
    if (preference != ball_.minimized())
        ball_.setMinimizedTransient(preference);
}

void FloatShownState::toggleMinimized()
{
    ball_.build();
    if (!ball_.exists())
        return;
    const bool old = ball_.minimized();
    const bool next = !old;
    // Told the target form before the ball changes, so the link still runs with the old form on
    // show.
    links_.minimizeClicked(next);
    writeLog(LogInfo, kTag, "最小化按钮点击: %s → %s", form(old), form(next));
    writeLog(LogInfo, kTag, "setMinimized: %s → %s", form(old), form(next));
    ball_.setMinimized(next);
    // The setter says that it was stored.
    if (!UserConfig::userId().isEmpty())
        UserConfig::setFloatWindowMinimized(next);
    if (ball_.hasMenuBar()) {
        writeLog(LogInfo, kTag, "setMinimized: sync embedded_mini_menu_ float_minimized_=%d",
                 int(next));
        ball_.setMenuBarMinimized(next);
    } else {
        writeLog(LogWarning, kTag,
                 "setMinimized: embedded_mini_menu_ is null, cannot sync float_minimized_");
    }
    ball_.announceMinimized(next);
}

int FloatShownState::stateType() const
{
    // The order of the checks ranks the states: a hidden ball gives 0 even when minimized, and a
    // visible minimized one gives 3 whether it shows the pet or the picture.
    if (!ball_.exists() || !ball_.visible())
        return 0;
    if (ball_.minimized())
        return 3;
    return ball_.showsPet() ? 1 : 2;
}

void FloatShownState::syncStateType(const QString& reason)
{
    try {
        links_.stateReported(stateType(), reason);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "SyncFloatStateType exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "SyncFloatStateType unknown exception");
    }
}

}
