#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <vector>

class QSslSocket;
class QTimer;
class QUrl;

/// The idle connections of the transport thread, kept for the next request to the same origin.
/// Lives on the transport thread and is used only there.
class ConnectionPool : public QObject {
    Q_OBJECT

public:
    /// As many idle connections to one origin as Qt's network stack keeps open.
    static constexpr int kIdlePerOrigin = 6;
    /// How long an idle connection waits for a request before it is closed.
    static constexpr std::chrono::seconds kIdleLifetime{30};

    /// Scheme, host, port and the name the peer's certificate is checked against.
    static QString originOf(const QUrl& url);

    using QObject::QObject;
    ~ConnectionPool() override;

    /// An open connection to `origin` that is no longer the pool's, or null when there is none.
    QSslSocket* take(const QString& origin);
    /// Keeps `socket`, open and with nothing unread, for `origin`; it closes it when the origin
    /// has enough idle connections already, and whenever the server sends or closes meanwhile.
    void put(const QString& origin, QSslSocket* socket);

    int idleCount(const QString& origin) const;

private:
    struct Idle {
        QSslSocket* socket;
        QTimer* expiry;
    };

    void discard(QSslSocket* socket);
    static void close(const Idle& idle);

    std::map<QString, std::vector<Idle>> m_idle;
};
