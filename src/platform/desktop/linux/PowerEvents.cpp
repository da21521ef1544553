#include "platform/desktop/PowerEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

// The login manager of the system bus announces sleep on its manager object and unlocks on the
// object of each session; the desktop's screen saver announces on the session bus when it takes
// over the screen and when it gives it back.
namespace platform {
namespace {

constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
constexpr char kSessionInterface[] = "org.freedesktop.login1.Session";
constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";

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

PowerEvents::PowerEvents(QObject* parent)
    : QObject(parent)
{
}

PowerEvents::Following PowerEvents::follow()
{
    Following following = followLoginManager();
    following.monitorFollowed = followScreenSaver();
    return following;
}

PowerEvents::Following PowerEvents::followLoginManager()
{
    if (m_following.outcome == Following::Outcome::Following)
        return m_following;
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString service = QString::fromLatin1(kLoginService);
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(service).value())
        return {};
    if (!bus.connect(service, QString::fromLatin1(kLoginPath),
                     QString::fromLatin1(kManagerInterface), QStringLiteral("PrepareForSleep"),
                     this, SLOT(onSleepAnnounced(bool))))
        return {Following::Outcome::Failed, bus.lastError().message()};
    Following following{Following::Outcome::Following, bus.name()};
    following.session = ownSessionPath(bus);
    following.sessionFollowed =
        !following.session.isEmpty()
        && bus.connect(service, following.session, QString::fromLatin1(kSessionInterface),
                       QStringLiteral("Unlock"), this, SLOT(onSessionUnlocked()));
    // The bus takes a subscription in the order of our messages: once it has answered a call
    // sent after it, an unlock announced from now on reaches us.
    if (following.sessionFollowed)
        bus.interface()->isServiceRegistered(service);
    return m_following = following;
}

bool PowerEvents::followScreenSaver()
{
    if (m_monitorFollowed)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(kScreenSaverService);
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(service).value())
        return false;
    // One path only: a screen saver that announces on more than one would otherwise be heard as
    // many times.
    m_monitorFollowed = bus.connect(
        service, QString::fromLatin1(kScreenSaverPath), QString::fromLatin1(kScreenSaverInterface),
        QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
    // As for the unlocks: answered after the subscription, so what is announced from now on
    // reaches us.
    if (m_monitorFollowed)
        bus.interface()->isServiceRegistered(service);
    return m_monitorFollowed;
}

void PowerEvents::onSleepAnnounced(bool starting)
{
    if (starting)
        emit suspending();
    else
        emit resumed();
}

void PowerEvents::onSessionUnlocked()
{
    emit sessionUnlocked();
}

void PowerEvents::onScreenSaverActive(bool active)
{
    emit monitorPowerChanged(!active);
}

}
