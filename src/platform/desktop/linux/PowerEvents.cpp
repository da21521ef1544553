#include "platform/desktop/PowerEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

// The login manager of the system bus announces sleep on its manager object and unlocks on the
// object of each session.
namespace platform {
namespace {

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

PowerEvents::PowerEvents(QObject* parent)
    : QObject(parent)
{
}

PowerEvents::Following PowerEvents::follow()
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

}
