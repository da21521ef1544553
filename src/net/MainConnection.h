#pragma once

#include "net/NyoWebSocketClient.h"
#include "net/PushRouter.h"

#include <QObject>
#include <QString>

#include <functional>

/// The program's main websocket: the chat's frames go out on it, and the pushes of every feature
/// come in on it and go through its router. The application owns it; rooms borrow it. It also
/// decides which answers of the server end the session. GUI thread.
class MainConnection : public QObject {
    Q_OBJECT

public:
    /// Makes the client with these options under this parent. A test hands a stand-in here.
    using ClientMaker =
        std::function<NyoWebSocketClient*(const NyoWebSocketClient::Options&, QObject* parent)>;

    explicit MainConnection(QObject* parent = nullptr,
                            NyoWebSocketClient::Timeouts timeouts = NyoWebSocketClient::Timeouts(),
                            ClientMaker makeClient = {});
    ~MainConnection() override;

    /// The client, created on first use; null after `shutdown`. It opens when a room asks.
    NyoWebSocketClient* client();
    /// The same without creating it: null until the first `client`.
    NyoWebSocketClient* existingClient() const { return m_client; }
    /// The pushes of this connection, and of the frames that a room hands in from its call.
    PushRouter& pushes() { return m_router; }

    /// Logout: closes the socket. The client stays and can connect again.
    void close();
    /// Before the application object goes: closes the socket and deletes the client for good.
    void shutdown();
    /// The computer woke up: a socket that may have died in its sleep is replaced.
    void onSystemResume();

signals:
    /// The socket has opened, the first time or again after it was lost.
    void connected();
    /// The server no longer accepts this session; `text` tells the user why.
    void sessionEnded(const QString& text);

private:
    void onReplyFailed(int funRet);
    void onSocketError(QAbstractSocket::SocketError code, const QString& message);

    const NyoWebSocketClient::Timeouts m_timeouts;
    const ClientMaker m_makeClient;
    PushRouter m_router;
    NyoWebSocketClient* m_client = nullptr;
    bool m_shutDown = false;
};
