#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace nexo::qz::e_proxy {
class AuthRsp;
}

namespace test {

inline constexpr const char* kDemoUser = "u1001";
inline constexpr const char* kOtherDemoUser = "u1002";
inline constexpr const char* kUninvitedUser = "u1003";
inline constexpr const char* kInvitationCode = "LUMIARO";

/// How the server misbehaves. It first holds and delays; then it drops, fails or answers as told
/// here, and otherwise answers as usual.
struct Fault {
    int times = 1; ///< 0 lasts until `clearFaults`.
    bool hold = false; ///< Says nothing until `release`.
    std::chrono::milliseconds delay{};
    bool drop = false;
    int httpStatus = 0;
    bool garbage = false; ///< A body that is no `Reply`.
    int ret = 0;
    int funRet = 0;
    QString errMsg;
    std::optional<std::string> buffer; ///< The serialised response to answer with.
};

/// One call, frame, handshake, ping or plain request that reached the server.
struct Arrival {
    QString name;
    qint64 timeMs = 0;
    QString user; ///< Set once the signature has been checked and accepted.
    QString socket;
    std::optional<int> funRet; ///< What the server answered, unless a fault did.
    QByteArray body; ///< The envelope's `buffer`.
    QMap<QString, QString> ext; ///< The envelope's `internal_ext_data`, or a request's query.
    QMap<QString, QString> headers; ///< By lower-case name.

    template <typename Message>
    Message as() const
    {
        Message message;
        if (!message.ParseFromArray(body.constData(), static_cast<int>(body.size())))
            throw std::runtime_error("the body of " + name.toStdString() + " does not parse");
        return message;
    }
};

struct SignInOptions {
    QString device;
    std::chrono::milliseconds accessLifetime = std::chrono::days(7);
    std::chrono::milliseconds refreshLifetime = std::chrono::days(90);
};

/// The local server on a free port and with fresh state, named in the profile's services.json.
///
/// A `name` is a method ("GetAgentList", "HeartBeat"), a handshake ("ws/main") or a path
/// ("/stat/click"); a `socket` is "main", "voice" or "commerce". See docs/local-server.md. Only
/// the `waitFor` functions run the event loop. Everything throws if the server does not comply.
class LocalServer {
public:
    LocalServer();
    ~LocalServer();

    /// Ends the server as a crash would. `start` brings it back with its state and its port.
    void kill();
    void start();

    /// False: from now on the process takes nobody's word for the server's certificate, neither
    /// services.json's extra authority nor the trust that `start` gave every connection. True:
    /// services.json vouches for it again, and nothing else does, as in the program.
    void setVouchedFor(bool vouched);

    QUrl gatewayUrl(const QString& path = {}) const;
    QUrl siteUrl(const QString& path = {}) const;
    QString caFile() const { return m_caFile; }
    const std::filesystem::path& stateFolder() const { return m_stateFolder; }

    /// The user's record and tokens, as if a sign-in had just succeeded.
    nexo::qz::e_proxy::AuthRsp signIn(const QString& user = kDemoUser,
                                      const SignInOptions& options = {});
    /// A one-time code, as the page of `messenger` ("yq" or "parlex") would hand out.
    QString signInCode(const QString& user = kDemoUser, const QString& messenger = "yq");
    /// Expires the user's access tokens on the server, without the client knowing.
    void expireAccessTokens(const QString& user = kDemoUser);

    /// Orders a fault for the next arrivals of `name`; "*" is any call over HTTPS.
    void fault(const QString& name, const Fault& fault);
    /// Lets go of what is being held: everything, or what was ordered for `name`.
    void release(const QString& name = {});
    void clearFaults();

    /// What has arrived, oldest first: everything, or only `name`.
    QList<Arrival> record(const QString& name = {});
    /// The record of `name`, once it has at least `count` entries.
    QList<Arrival> waitFor(const QString& name, int count = 1);
    void clearRecord();

    int socketCount(const QString& socket = {});
    void waitForSocket(const QString& socket = "main");
    /// Pushes `body` under an `EPushMsgType`. At least one such socket must be open.
    void push(int type, const google::protobuf::MessageLite& body, const QString& socket = "main");
    void sendFrame(const QByteArray& frame, const QString& socket = "main");
    void dropSockets(const QString& socket = {});
    /// The sockets open now stay open and recorded, but send nothing, not even pongs.
    void muteSockets(const QString& socket = {});

    /// Any command of the control endpoint, such as those that the services add.
    QJsonObject control(const QString& command, const QJsonObject& arguments = {});

private:
    std::filesystem::path m_stateFolder;
    QProcess m_process;
    QString m_gateway;
    QString m_site;
    QString m_caFile;
    QUrl m_control;
};

}
