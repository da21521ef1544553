#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkRequest;
class QWebSocket;

/// Keeps one websocket to the gateway open from `open()` to `destroySocket()`: it pings when the
/// server is silent, and replaces a socket that fails, drops or stops answering. GUI thread.
class NyoWebSocketClient : public QObject {
    Q_OBJECT

public:
    struct Timeouts {
        std::chrono::milliseconds connect{10000};
        std::chrono::milliseconds silence{10000};
        std::chrono::milliseconds pong{3000};
        std::chrono::milliseconds reconnect{3000};
        /// Wake-ups closer together than this count as one.
        std::chrono::milliseconds resumeDebounce{3000};
    };

    struct Options {
        bool mainConnect = false;
        /// Announced in place of `mainConnect`.
        bool commerceConnect = false;
        /// A literal, or another text that outlives the client.
        const char* logTag = "";
        Timeouts timeouts;
    };

    enum class Phase { Connecting, AwaitingHeartbeat, AwaitingPong, AwaitingReconnect, Stopped };

    /// The largest frame and message taken from the server; a larger one closes the socket with
    /// 1009 (too big), and it is replaced. The gateway sends pushes, replies and speech chunks of
    /// a few kilobytes; pictures and videos come by address, never in a frame.
    static constexpr qint64 kLargestIncomingMessage = 4 * 1024 * 1024;

    explicit NyoWebSocketClient(Options options, QObject* parent = nullptr);
    ~NyoWebSocketClient() override;

    /// Does nothing when a socket exists. An expired access token is renewed first, so that no
    /// handshake carries it.
    void open();
    /// Closes the socket and stops reconnecting; `open()` starts again.
    void destroySocket();
    void reopen();
    /// Call when the computer wakes: the socket may have died in its sleep and is replaced.
    void onSystemResume();

    /// True when the frame was handed to a connected socket. Nothing is queued for later.
    bool sendBinaryMessage(const QByteArray& data);
    /// Whether the socket is open now. Virtual so that a stand-in can count who asks; the
    /// client's own guards read the socket itself.
    virtual bool isConnected() const;
    Phase phase() const { return m_phase; }

signals:
    void connected();
    void disconnected();
    void binaryMessageReceived(const QByteArray& message);
    void errorOccurred(QAbstractSocket::SocketError error, const QString& errorString);

private:
    bool socketOpen() const;
    void connectSocketSignals();
    void startHandshake();
    void openSocket(const QUrl& url);
    void applyConnectHeaders(QNetworkRequest& request) const;
    void enterPhase(Phase phase);
    std::chrono::milliseconds durationOf(Phase phase) const;
    void onPhaseTimeout();
    void ping();
    void noteSignOfLife();
    void awaitReconnect();

    void onConnected();
    void onDisconnected();
    void onBinaryMessage(const QByteArray& message);
    void onPong();
    void onError(QAbstractSocket::SocketError error);

    const Options m_options;
    qint64 m_lastResumeMs = -1;
    QWebSocket* m_ws = nullptr;
    QTimer m_phaseTimer;
    Phase m_phase = Phase::Stopped;
    int m_missedPongs = 0;
    /// Moves on with every `destroySocket`, so that a renewal that ends later opens nothing.
    quint64 m_openGeneration = 0;
    bool m_renewing = false;
    /// Between the handshake's start and the moment its socket can be made without waiting for
    /// the system's authorities.
    bool m_awaitingTrust = false;
};
