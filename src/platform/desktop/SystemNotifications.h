#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace platform {

/// The desktop's own notifications: bubbles of the session's notification service, outside the
/// program's windows. The application object makes the program's one and hands it to whoever
/// shows bubbles; each follows only the bubbles it showed. GUI thread. Every bubble has an id of
/// ours, never 0, that its events carry.
class SystemNotifications : public QObject {
    Q_OBJECT

public:
    /// Why a bubble went away.
    enum class CloseReason { UserCanceled = 0, ApplicationHidden = 1, TimedOut = 2, Unknown = 3 };

    explicit SystemNotifications(QObject* parent = nullptr);

    /// The name the bubbles are shown under and the picture beside them (a local file; empty for
    /// none).
    void setIdentity(const QString& displayName, const QString& iconPath);
    /// Whether a notification service runs in the session now.
    bool available() const;
    /// Hands a bubble of `title` and `body` (plain text, both) to the service; a click on it is
    /// `activated`. Answers our id, or 0 when no service runs. The service's own refusal arrives
    /// later as `failed`.
    quint64 show(const QString& title, const QString& body);

signals:
    void activated(quint64 id);
    void dismissed(quint64 id, platform::SystemNotifications::CloseReason reason);
    /// The service refused the bubble; `code` is its error, for the log.
    void failed(quint64 id, quint32 code, const QString& message);

private slots:
    void onActionInvoked(uint serverId, const QString& action);
    void onClosed(uint serverId, uint reason);

private:
    bool markupBody();

    /// Our ids by the service's, from its answer to its closing of the bubble.
    QHash<quint32, quint64> m_ours;
    bool m_capabilitiesRead = false;
    bool m_markupBody = false;
    QString m_displayName;
    QString m_iconPath;
    quint64 m_nextId = 1;
};

}
