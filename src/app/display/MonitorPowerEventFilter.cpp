#include "app/display/MonitorPowerEventFilter.h"

#include "core/log/Log.h"
#include "platform/desktop/PowerEvents.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumiaro {
namespace {

constexpr char kTag[] = "MonitorPower";

}

MonitorPowerEventFilter::MonitorPowerEventFilter(QObject* parent)
    : QObject(parent)
    , m_power(new platform::PowerEvents(this))
{
    connect(m_power, &platform::PowerEvents::suspending, this, [this] { onPrepareForSleep(true); });
    connect(m_power, &platform::PowerEvents::resumed, this, [this] { onPrepareForSleep(false); });
    connect(m_power, &platform::PowerEvents::sessionUnlocked, this,
            &MonitorPowerEventFilter::onSessionUnlocked);
    connect(m_power, &platform::PowerEvents::monitorPowerChanged, this,
            &MonitorPowerEventFilter::onMonitorPowerChanged);
    m_redrawTimer.setSingleShot(true);
    m_redrawTimer.setInterval(kRedrawDelayMs);
    connect(&m_redrawTimer, &QTimer::timeout, this, &forceRedrawAllWindows);
    // A change of the display arrangement may leave windows stale.
    auto followScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this,
                &MonitorPowerEventFilter::onDisplayChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        followScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, followScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            &MonitorPowerEventFilter::onDisplayChanged);
}

void MonitorPowerEventFilter::tryRegister()
{
    if (m_registered)
        return;
    using Outcome = platform::PowerEvents::Following::Outcome;
    const platform::PowerEvents::Following following = m_power->follow();
    if (following.monitorFollowed)
        writeLog(LogInfo, kTag, "monitor power followed through the screen saver");
    else
        writeLog(LogWarning, kTag, "screen saver not available: monitor power is not followed");
    if (following.outcome == Outcome::Unavailable) {
        writeLog(LogWarning, kTag, "login manager not available: power events are not followed");
        return;
    }
    if (following.outcome == Outcome::Failed) {
        writeLog(LogWarning, kTag, "PrepareForSleep subscription failed: %s",
                 qUtf8Printable(following.detail));
        return;
    }
    m_registered = true;
    writeLog(LogInfo, kTag, "MonitorPower notification registered on bus '%s'",
             qUtf8Printable(following.detail));
    if (!following.sessionFollowed) {
        writeLog(LogWarning, kTag, "session notification registration failed, session='%s'",
                 qUtf8Printable(following.session));
    }
}

void MonitorPowerEventFilter::onPrepareForSleep(bool start)
{
    if (start) {
        writeLog(LogInfo, kTag, "WM_POWERBROADCAST: system suspend (PBT_APMSUSPEND)");
        emit systemSuspended();
        return;
    }
    writeLog(LogInfo, kTag, "WM_POWERBROADCAST: system resume (PBT_APMRESUME*)");
    emit systemResumed();
}

void MonitorPowerEventFilter::onSessionUnlocked()
{
    scheduleRedraw("WM_WTSSESSION_CHANGE");
}

void MonitorPowerEventFilter::onDisplayChanged()
{
    scheduleRedraw("WM_DISPLAYCHANGE");
}

void MonitorPowerEventFilter::onMonitorPowerChanged(bool on)
{
    writeLog(LogInfo, kTag, "WM_POWERBROADCAST: monitor power state=%u", on ? 1u : 0u);
    if (!on) {
        emit displayOff();
        return;
    }
    emit displayOn();
    scheduleRedraw("MONITOR_POWER_ON");
}

void MonitorPowerEventFilter::scheduleRedraw(const char* reason)
{
    writeLog(LogInfo, kTag, "scheduleRedraw: reason=%s", reason);
    m_redrawTimer.start();
}

void forceRedrawAllWindows()
{
    int redrawn = 0;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window || !window->isVisible())
            continue;
        window->update();
        window->repaint();
        const QList<QWidget*> children = window->findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (child->isVisible())
                child->update();
        }
        ++redrawn;
    }
    writeLog(LogInfo, kTag, "forceRedrawAllWindows: redrawn %d top-level widgets", redrawn);
}

}
