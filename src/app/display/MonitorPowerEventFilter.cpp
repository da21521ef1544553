#include "app/display/MonitorPowerEventFilter.h"

#include "core/log/Log.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumiaro {
namespace {

constexpr char kTag[] = "MonitorPower";
constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
constexpr char kSessionInterface[] = "org.freedesktop.login1.Session";

/// This process's session object; empty outside a session.
QString ownSessionPath(const QDBusConnection& bus)
{
    QDBusInterface manager(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                           QString::fromLatin1(kManagerInterface), bus);
    const QDBusReply<QDBusObjectPath> reply = manager.call(
        QStringLiteral("GetSessionByPID"), quint32(QCoreApplication::applicationPid()));
    return reply.isValid() ? reply.value().path() : QString();
}

}

MonitorPowerEventFilter::MonitorPowerEventFilter(QObject* parent)
    : QObject(parent)
{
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
    tryRegister(QDBusConnection::systemBus());
}

void MonitorPowerEventFilter::tryRegister(const QDBusConnection& bus)
{
    if (m_registered)
        return;
    const QString service = QString::fromLatin1(kLoginService);
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(service).value()) {
        writeLog(LogWarning, kTag, "login manager not available: power events are not followed");
        return;
    }
    QDBusConnection connection(bus);
    const bool sleep = connection.connect(
        service, QString::fromLatin1(kLoginPath), QString::fromLatin1(kManagerInterface),
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    if (!sleep) {
        writeLog(LogWarning, kTag, "PrepareForSleep subscription failed: %s",
                 qUtf8Printable(connection.lastError().message()));
        return;
    }
    m_registered = true;
    writeLog(LogInfo, kTag, "MonitorPower notification registered on bus '%s'",
             qUtf8Printable(bus.name()));
    const QString session = ownSessionPath(bus);
    if (session.isEmpty()
        || !connection.connect(service, session, QString::fromLatin1(kSessionInterface),
                               QStringLiteral("Unlock"), this, SLOT(onSessionUnlocked()))) {
        writeLog(LogWarning, kTag, "session notification registration failed, session='%s'",
                 qUtf8Printable(session));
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
