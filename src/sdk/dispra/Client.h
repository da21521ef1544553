#pragma once

#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

/// The delivery kit: remote configuration (Tidewire) and versioned resources (Stowby).
/// Its objects live on one thread with an event loop and call back there, never inside a call.
/// The protocol and the files are described in docs/delivery.md.
namespace dispra {

enum class LogLevel { Info = 2, Warning = 3, Error = 4 };
using LogSink = std::function<void(LogLevel, const QString& text)>;

enum class ErrorCode {
    None = 0,
    Network = 1,
    Refused = 2, ///< The server answered with an error status.
    BadAnswer = 3,
    BadSignature = 4,
    Download = 5,
    BadPackage = 6,
    Disk = 7,
};

struct Error {
    ErrorCode code = ErrorCode::None;
    QString message;

    explicit operator bool() const { return code != ErrorCode::None; }
};

/// Where the delivery server is and who is asking.
struct ClientConfig {
    QNetworkAccessManager* network = nullptr; ///< The host's, which knows whom to trust.
    QUrl baseUrl;
    QString appId;
    QByteArray appKey;
    QJsonObject identity; ///< Device, versions and the like, by which the server may target.
    std::chrono::seconds timeout{15};
    /// Runs a call's `send` once the network can take it without holding up this thread (the
    /// host's trust may still be read at start-up), or at once; nothing runs if `context` is gone
    /// by then. Calls leave in the order made. Empty: at once.
    std::function<void(QObject* context, std::function<void()> send)> whenReady;

    bool isComplete() const;
};

/// Makes signed JSON calls to the delivery server.
class Client : public QObject {
public:
    using Answer = std::function<void(const Error&, const QJsonObject&)>;

    explicit Client(ClientConfig config);

    /// `answer` runs exactly once, unless this client is destroyed first.
    void call(const QString& method, QJsonObject arguments, Answer answer);

private:
    const ClientConfig m_config;
};

}
