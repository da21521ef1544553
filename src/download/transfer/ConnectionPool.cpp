/*
 * Keeps open sockets in one list per origin, the newest at the back. `put` files a socket together
 * with a timer and signal handlers that end it through `discard`; `take` strips both off again and
 * gives the socket away. Sockets that go unused are torn down by `close`. An origin whose list
 * runs empty loses its map entry, so the map does not grow with every host visited.
 */
#include "download/transfer/ConnectionPool.h"

#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 kHttpPort = 80;
constexpr quint16 kHttpsPort = 443;

// Unread bytes would be taken for the start of the next response, so a socket that holds some does
// not qualify even while it is connected.
bool isUsable(const QSslSocket& socket, bool encrypted)
{
    return socket.state() == QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0
           && socket.isEncrypted() == encrypted;
}

}

QString ConnectionPool::originOf(const QUrl& url)
{
    // The port is always spelled out, so an https address without one and the same address with
    // 443 share one list.
    const bool https = url.scheme() == "https"_L1;
    const QString host = url.host(QUrl::FullyEncoded);
    // The certificate is checked against the host of the address, so that is its peer name.
    return u"%1://%2:%3 %4"_s.arg(url.scheme(), host)
        .arg(url.port(https ? kHttpsPort : kHttpPort))
        .arg(https ? host : QString());
}

ConnectionPool::~ConnectionPool()
{
    for (const auto& [origin, idle] : m_idle)
        std::ranges::for_each(idle, &ConnectionPool::close);
}

QSslSocket* ConnectionPool::take(const QString& origin)
{
    const auto found = m_idle.find(origin);
    if (found == m_idle.end())
        return nullptr;
    std::vector<Idle>& idle = found->second;
    const bool encrypted = origin.startsWith("https:"_L1);
    QSslSocket* socket = nullptr;
    // The newest first: it is the least likely to have been closed by the server meanwhile.
    while (!idle.empty() && !socket) {
        // A copy, because `pop_back` destroys the element while `close` still needs both pointers.
        const Idle last = idle.back();
        idle.pop_back();
        if (!isUsable(*last.socket, encrypted)) {
            close(last);
            continue;
        }
        delete last.expiry;
        // Removes just the pool's own handlers. Clearing the parent next makes the caller the
        // owner; otherwise the pool would still delete the socket along with itself.
        last.socket->disconnect(this);
        last.socket->setParent(nullptr);
        socket = last.socket;
    }
    // `idle` refers into this entry and must not be used after the erase.
    if (idle.empty())
        m_idle.erase(found);
    return socket;
}

void ConnectionPool::put(const QString& origin, QSslSocket* socket)
{
    // Creates the entry when the origin is new, so a refused socket has to take an empty one out
    // again. With six already idle the newcomer is closed, not the oldest.
    std::vector<Idle>& idle = m_idle[origin];
    if (int(idle.size()) >= kIdlePerOrigin || !isUsable(*socket, origin.startsWith("https:"_L1))) {
        close({socket, nullptr});
        if (idle.empty())
            m_idle.erase(origin);
        return;
    }
    socket->setParent(this);
    // Nothing may arrive on an idle connection: whatever does, or a close, ends it.
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { discard(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { discard(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] { discard(socket); });
    auto* expiry = new QTimer(this);
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, this, [this, socket] { discard(socket); });
    expiry->start(kIdleLifetime);
    idle.push_back({socket, expiry});
}

int ConnectionPool::idleCount(const QString& origin) const
{
    const auto found = m_idle.find(origin);
    return found == m_idle.end() ? 0 : int(found->second.size());
}

void ConnectionPool::discard(QSslSocket* socket)
{
    // The handlers know the socket but not its origin, hence the search through the lists.
    for (auto entry = m_idle.begin(); entry != m_idle.end(); ++entry) {
        std::vector<Idle>& idle = entry->second;
        const auto found = std::ranges::find(idle, socket, &Idle::socket);
        if (found == idle.end())
            continue;
        const Idle gone = *found;
        idle.erase(found);
        if (idle.empty())
            m_idle.erase(entry);
        close(gone);
        return;
    }
}

void ConnectionPool::close(const Idle& idle)
{
    delete idle.expiry;
    // Handlers go before `abort`, whose `disconnected` would otherwise lead back into `discard`.
    // Deletion is deferred because the socket may be emitting right now.
    idle.socket->disconnect();
    idle.socket->abort();
    idle.socket->deleteLater();
}
