/*
 * Lets one process per profile hold a lock and gives later starts a local socket to reach it. Lock
 * and socket names carry the same profileTag, so both belong to the same profile. Only the holder
 * of the lock may call listen, because that removes whatever socket file it finds under the name.
 * A later start uses reachRunningCopy, which alternates between sending the activation line and
 * trying the lock; ActivationServer turns that line into activateRequested.
 */
#include "app/instance/SingleInstance.h"

#include "core/log/Log.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/LocalPeer.h"
#include "platform/Sha256.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <optional>
#include <thread>

namespace lumiaro {
namespace {

constexpr char kTag[] = "Main";
constexpr std::size_t kProfileTagLength = 12;
constexpr std::chrono::milliseconds kHandOverPoll{50};

/// The same for every process of one profile, different between profiles.
std::string profileTag()
{
    // Hashing gives a tag of fixed length in plain hex characters, whatever the folder's path
    // contains.
    const std::string folder = platform::roamingAppDataFolder().string();
    return platform::sha256Hex(folder).substr(0, kProfileTagLength);
}

std::optional<platform::InstanceLock>& heldLock()
{
    static std::optional<platform::InstanceLock> lock;
    return lock;
}

}

std::string singleInstanceLockName()
{
    return std::string("Lumiaro-SingleInstance-") + kSingleInstanceGuid + "-" + profileTag();
}

QString activationServerPath()
{
    // The socket's whole path must stay short, so the file is named by the profile alone.
    const std::filesystem::path folder = platform::runtimeFolder();
    if (folder.empty())
        return {};
    const std::filesystem::path file = folder / ("Lumiaro-Activate-" + profileTag());
    return QString::fromStdString(file.string());
}

bool acquireSingleInstanceMutex()
{
    // The former lock goes first; the assignment alone would run tryAcquire while it was still
    // held.
    heldLock().reset();
    heldLock() = platform::InstanceLock::tryAcquire(singleInstanceLockName());
    return heldLock().has_value();
}

void releaseSingleInstanceMutex()
{
    heldLock().reset();
}

bool awaitHandedOverLock(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!acquireSingleInstanceMutex()) {
        // Checked after an attempt, so even a zero timeout tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kHandOverPoll);
    }
    return true;
}

bool sendActivation()
{
    const QString path = activationServerPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(int(kActivationTimeout.count())))
        return false;
    // Checked before anything is written, so a server of another user gets no message.
    if (!platform::localPeerIsThisUser(socket.socketDescriptor()))
        return false;
    // sizeof counts the closing zero: the array has 10 bytes and 9 are sent, ending in the newline
    // that the server's canReadLine waits for.
    socket.write(kActivationMessage, qint64(sizeof kActivationMessage - 1));
    if (!socket.waitForBytesWritten(int(kActivationTimeout.count())))
        return false;
    socket.disconnectFromServer();
    return true;
}

RunningCopy reachRunningCopy(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Both ways are tried in each round, since the other copy may begin to listen or end
        // between rounds. On Ended this process already holds the lock and must not acquire it
        // again.
        if (sendActivation())
            return RunningCopy::Activated;
        if (acquireSingleInstanceMutex())
            return RunningCopy::Ended;
        if (std::chrono::steady_clock::now() >= deadline)
            return RunningCopy::Unreachable;
        std::this_thread::sleep_for(kHandOverPoll);
    }
}

ActivationServer::ActivationServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ActivationServer::onNewConnection);
}

bool ActivationServer::listen(int attempts, std::chrono::milliseconds pause)
{
    const QString path = activationServerPath();
    for (int attempt = 0; attempt < attempts && !path.isEmpty(); ++attempt) {
        // Pauses lie only between attempts: three attempts sleep at most twice. An empty path
        // skips the loop and ends in the warning.
        if (attempt > 0)
            std::this_thread::sleep_for(pause);
        // Whoever holds the profile's lock owns the name: a socket file left by a process that
        // was killed is stale.
        QLocalServer::removeServer(path);
        if (m_server->listen(path))
            return true;
    }
    writeLog(LogWarning, kTag, "SingleInstance activation server listen failed: %d",
             int(m_server->serverError()));
    return false;
}

bool ActivationServer::isListening() const
{
    return m_server->isListening();
}

void ActivationServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!platform::localPeerIsThisUser(socket->socketDescriptor())) {
            writeLog(LogWarning, kTag, "SingleInstance: refused a client of another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket goes once the client hangs up, which sendActivation does right after writing.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // One readyRead may bring several lines or part of one. A partial line stays buffered
            // until its newline comes, and a line with another beginning is skipped without ending
            // the connection.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (!line.startsWith("activate"))
                    continue;
                writeLog(LogInfo, kTag, "second instance launch → activate existing windows");
                emit activateRequested();
            }
        });
    }
}

}
