/*
 * Shows notifications through the desktop's D-Bus service and reports clicks, closings and
 * refusals under ids of its own. show() hands out such an id at once and sends the call without
 * waiting. When the answer arrives, m_ours links the service's id to ours, and the slots for the
 * service's signals look it up there. Ids not found are ignored, as they may belong to other
 * programs, and a closed notification leaves the table.
 */
#include "platform/desktop/SystemNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

// The freedesktop notification service of the session bus. Its ids are the service's; ours are
// handed out before the service answered, so that a refusal can name the bubble it refused.
namespace platform {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kDefaultAction[] = "default";
/// The service's own default display time.
constexpr int kServerTimeout = -1;

/// Reasons of NotificationClosed: 1 expired, 2 dismissed by the user, 3 closed by a call.
SystemNotifications::CloseReason closeReason(quint32 reason)
{
    switch (reason) {
    case 1:
        return SystemNotifications::CloseReason::TimedOut;
    case 2:
        return SystemNotifications::CloseReason::UserCanceled;
    case 3:
        return SystemNotifications::CloseReason::ApplicationHidden;
    default:
        return SystemNotifications::CloseReason::Unknown;
    }
}

/// The body may carry markup where the service reads it; the caller's text stays plain.
QString escapeMarkup(const QString& text)
{
    // "a < b" is sent as "a &lt; b", so the service shows the sign instead of reading a tag.
    return text.toHtmlEscaped();
}

}

SystemNotifications::SystemNotifications(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

// The first call waits for the service's answer and later ones reuse it. An error counts as having
// no capabilities and is kept as well, so bodies then go out unescaped.
bool SystemNotifications::markupBody()
{
    if (!m_capabilitiesRead) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        const QStringList capabilities =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().front().toStringList()
                : QStringList();
        m_markupBody = capabilities.contains(QStringLiteral("body-markup"));
        m_capabilitiesRead = true;
    }
    return m_markupBody;
}

void SystemNotifications::onActionInvoked(uint serverId, const QString& action)
{
    const auto found = m_ours.constFind(serverId);
    // The "default" action is the one show() registers, invoked by a click on the notification
    // itself.
    if (found == m_ours.constEnd() || action != QLatin1String(kDefaultAction))
        return;
    emit activated(found.value());
}

void SystemNotifications::onClosed(uint serverId, uint reason)
{
    const auto found = m_ours.constFind(serverId);
    if (found == m_ours.constEnd())
        return;
    // Copied before the erase, which makes the iterator invalid.
    const quint64 id = found.value();
    m_ours.erase(found);
    emit dismissed(id, closeReason(reason));
}

void SystemNotifications::setIdentity(const QString& displayName, const QString& iconPath)
{
    m_displayName = displayName;
    m_iconPath = iconPath;
}

// Asks whether the service is running now; one that the bus could start on demand but has not does
// not count.
bool SystemNotifications::available() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

quint64 SystemNotifications::show(const QString& title, const QString& body)
{
    // A result of 0 means that nothing was sent and no signal will follow.
    if (!available())
        return 0;
    const quint64 id = m_nextId++;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // Actions go in pairs of key and label: here the key is "default" and the label is the title.
    const QStringList actions{QString::fromLatin1(kDefaultAction), title};
    // The order and the exact integer types form the signature of Notify, hence the casts. The 0
    // is the id to replace, meaning a new notification. Only the body is escaped, as the title is
    // not read as markup.
    call << m_displayName << quint32(0) << m_iconPath << title
         << (markupBody() ? escapeMarkup(body) : body) << actions << QVariantMap()
         << qint32(kServerTimeout);
    // Being a child of this object, the watcher dies with it, and a late answer then calls
    // nothing.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, watcher] {
        // Deletion waits for the event loop, so the watcher can still be read below.
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        // The caller already holds the id by now, so a refusal can only be told through a signal.
        if (reply.isError()) {
            emit failed(id, quint32(reply.error().type()), reply.error().message());
            return;
        }
        m_ours.insert(reply.value(), id);
    });
    return id;
}

}
