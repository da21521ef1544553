/*
 * Runs the development server as a child process and steers it from a test. `start` launches it,
 * reads the addresses it prints as one line of JSON, and makes this process trust its certificate
 * authority. After that each command goes through `control`, which posts JSON to the server and
 * blocks for the answer, while `poll` repeats a question and runs the event loop in between, so
 * that the client under test can proceed. Failures are thrown as exceptions by `fail`. Servers of
 * one process share one authority, kept in a static and copied into each new state folder.
 */
#include "support/server/LocalServer.h"

#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>

#include <filesystem>

namespace test {
namespace {

// The limit for a single blocking wait on a socket or on the process, not for a whole operation: a
// start that waits twice may take up to two minutes.
constexpr int kPatienceMs = 60'000;
constexpr std::chrono::milliseconds kPollInterval{15};

// Throws rather than recording a test failure, so the calling method stops there and no half-read
// answer is returned.
[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error("local server: " + what.toStdString());
}

QString base64(const std::string& bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
}

// The reverse of `base64`, since JSON cannot carry raw bytes. A missing or non-text value gives an
// empty array.
QByteArray bytesOf(const QJsonValue& base64)
{
    return QByteArray::fromBase64(base64.toString().toLatin1());
}

// Values that are not text become empty strings; their keys stay.
QMap<QString, QString> mapOf(const QJsonObject& object)
{
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

Arrival arrivalOf(const QJsonValue& entry)
{
    // Kept as an optional, so that a recorded 0 can be told from an entry with no `fun_ret`. Other
    // missing fields fall back to empty text or 0.
    const QJsonValue funRet = entry["fun_ret"];
    return {
        .name = entry["name"].toString(),
        .timeMs = entry["time_ms"].toInteger(),
        .user = entry["user"].toString(),
        .socket = entry["socket"].toString(),
        .funRet = funRet.isDouble() ? std::optional(funRet.toInt()) : std::nullopt,
        .body = bytesOf(entry["body"]),
        .ext = mapOf(entry["ext"].toObject()),
        .headers = mapOf(entry["headers"].toObject()),
    };
}

/// Blocks without running the event loop, so that steering the server never advances the client.
QByteArray post(const QUrl& server, const QString& path, const QByteArray& body)
{
    QTcpSocket socket;
    socket.connectToHost(server.host(), static_cast<quint16>(server.port()));
    if (!socket.waitForConnected(kPatienceMs))
        fail(path + ": " + socket.errorString());
    // HTTP/1.0 without keep-alive: the server closes the connection after its answer, so the
    // disconnect marks the answer's end and no length has to be read.
    socket.write("POST /" + path.toUtf8() + " HTTP/1.0\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The result is not looked at, because it is also false when the connection has already
    // closed. The check of the status line decides.
    socket.waitForDisconnected(kPatienceMs);

    const QByteArray answer = socket.readAll();
    const QByteArrayView endOfHeaders = "\r\n\r\n";
    // Skips the headers and the blank line. In "HTTP/1.0 200 OK", blank line, "{}", the separator
    // is found at 15 and the content begins at 15 + 4 = 19. On another status this content becomes
    // the text of the error.
    const QByteArray content = answer.mid(answer.indexOf(endOfHeaders) + endOfHeaders.size());
    if (!answer.startsWith("HTTP/1.0 200"))
        fail(path + ": " + QString::fromUtf8(content));
    return content;
}

/// The process trusts the server's own authority, as services.json tells the program to.
void trustAuthority(const QString& caFile)
{
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        fail("no certificate authority in " + caFile);
    // Extends the current default instead of replacing it. Connections that take up the default
    // configuration from now on are affected, not those already set up.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

/// The authority of the process's first server and its certificate. Each later server presents
/// the same ones: what the process trusts once (the web engine reads its extra authority when it
/// starts and never again) must vouch for every server of its cases.
struct Authority {
    QByteArray ca;
    QByteArray server;
};

// Empty until the first server has started and `shareAuthority` has read its files.
Authority& processAuthority()
{
    static Authority authority;
    return authority;
}

void putAuthorityFile(const std::filesystem::path& file, const QByteArray& contents)
{
    QFile out(QString::fromStdString(file.string()));
    // A short write counts as a failure too, as the server would otherwise find a cut-off
    // certificate.
    if (!out.open(QIODevice::WriteOnly) || out.write(contents) != contents.size())
        fail("cannot write " + out.fileName());
}

/// Gives a new state folder the process's authority, or takes it from the first one.
void shareAuthority(const std::filesystem::path& stateFolder)
{
    Authority& authority = processAuthority();
    const std::filesystem::path folder = stateFolder / "tls";
    const std::filesystem::path ca = folder / "ca.pem";
    const std::filesystem::path server = folder / "server.pem";
    // `start` calls this before and after the launch. For the first server, the call before finds
    // no files and changes nothing, and the call after reads what the server made. For a second
    // one, the call before writes the kept pair and the call after finds it there.
    if (authority.ca.isEmpty()) {
        QFile caFile(QString::fromStdString(ca.string()));
        QFile serverFile(QString::fromStdString(server.string()));
        // Both files or neither: with only one readable, the authority stays empty and a later
        // call tries again.
        if (caFile.open(QIODevice::ReadOnly) && serverFile.open(QIODevice::ReadOnly))
            authority = {caFile.readAll(), serverFile.readAll()};
        return;
    }
    // A folder that already has an authority keeps it, as when a server is started again on its
    // old state.
    if (std::filesystem::exists(ca))
        return;
    std::filesystem::create_directories(folder);
    // The authority's file is written last, because its presence is what the check above takes as
    // the sign of a complete pair.
    putAuthorityFile(server, authority.server);
    putAuthorityFile(ca, authority.ca);
}

// Tests the condition first and runs events for 15 ms only when it is not met. This is where the
// client gets to work while a test waits; `post` alone never lets it.
void poll(const QString& what, const std::function<bool()>& condition)
{
    const bool met = waitUntil([&] {
        if (condition())
            return true;
        runEventsFor(kPollInterval);
        return false;
    });
    if (!met)
        fail("gave up waiting for " + what);
}

}

LocalServer::LocalServer()
    : m_stateFolder(scratchFolder())
{
    start();
}

LocalServer::~LocalServer()
{
    kill();
}

// Ends the process at once, giving it no chance to tidy up, and waits until it is gone. The state
// folder stays, so `start` can follow and go on with the same state.
void LocalServer::kill()
{
    m_process.kill();
    m_process.waitForFinished(kPatienceMs);
}

void LocalServer::start()
{
    const auto text = [](const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    };
    const std::filesystem::path settings = lumiaro::appConfigFolder() / "services.json";
    // Must come before the launch, so that the server finds the shared certificate instead of
    // making its own.
    shareAuthority(m_stateFolder);
    // The server's error output goes to the test's own, while its standard output stays piped for
    // the line of addresses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        text(buildFolder() / "devserver/run"),
        {"--state", text(m_stateFolder), "--services", text(settings), "--record", "--until-eof"});
    // Data may arrive in pieces, so one wait is not enough; the loop goes on until a whole line is
    // there. A server that ends early makes the wait fail.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kPatienceMs))
            fail("did not start: " + m_process.errorString());
    }
    const QJsonDocument addresses = QJsonDocument::fromJson(m_process.readLine());
    m_gateway = addresses["gateway"].toString();
    m_site = addresses["site"].toString();
    m_caFile = addresses["ca"].toString();
    m_control = QUrl(addresses["control"].toString());
    shareAuthority(m_stateFolder);
    trustAuthority(m_caFile);
    // Only now, with the server's addresses known and its authority trusted, does the program read
    // its settings again.
    lumiaro::ServiceSettings::reload();
}

void LocalServer::setVouchedFor(bool vouched)
{
    // Done for either value: it drops what `trustAuthority` added, so that beyond the system's
    // authorities only the entry in services.json can vouch for the server.
    QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    systemOnly.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QSslConfiguration::setDefaultConfiguration(systemOnly);

    QFile file(QString::fromStdString(
        (lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName).string()));
    if (!file.open(QIODevice::ReadOnly))
        fail("no services.json to change");
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    // The same object is opened again for writing below, which fails on a file that is still open.
    file.close();
    if (vouched)
        settings.insert("extra_ca_file", m_caFile);
    else
        settings.remove("extra_ca_file");
    // Truncated, since the text gets shorter when the entry is removed and the old end would
    // remain behind it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(settings).toJson()) < 0)
        fail("cannot write services.json");
    // Closing writes out what is buffered, so the reload reads the complete file.
    file.close();
    lumiaro::ServiceSettings::reload();
}

// Joins the two texts as they are; no slash is added or taken away between them.
QUrl LocalServer::gatewayUrl(const QString& path) const
{
    return QUrl(m_gateway + path);
}

QUrl LocalServer::siteUrl(const QString& path) const
{
    return QUrl(m_site + path);
}

nexo::qz::e_proxy::AuthRsp LocalServer::signIn(const QString& user, const SignInOptions& options)
{
    const QJsonObject answer =
        control("sign_in", {{"user", user},
                            {"device", options.device},
                            {"access_ms", qint64(options.accessLifetime.count())},
                            {"refresh_ms", qint64(options.refreshLifetime.count())}});
    // Wraps the bytes in an `Arrival` only to use its `as`, which turns a body into a message.
    return Arrival{.body = bytesOf(answer["auth_rsp"])}.as<nexo::qz::e_proxy::AuthRsp>();
}

QString LocalServer::signInCode(const QString& user, const QString& messenger)
{
    return control("sign_in_code", {{"user", user}, {"messenger", messenger}})["code"].toString();
}

void LocalServer::expireAccessTokens(const QString& user)
{
    control("expire_tokens", {{"user", user}});
}

// Sends every field, also those left at their defaults. An unset `buffer` goes out as null and one
// that is set but empty as an empty text, so the two remain distinct. `name` is the target that
// `release` takes as well.
void LocalServer::fault(const QString& name, const Fault& fault)
{
    control("fault", {{"target", name},
                      {"times", fault.times},
                      {"hold", fault.hold},
                      {"delay_ms", qint64(fault.delay.count())},
                      {"drop", fault.drop},
                      {"http_status", fault.httpStatus},
                      {"garbage", fault.garbage},
                      {"ret", fault.ret},
                      {"fun_ret", fault.funRet},
                      {"err_msg", fault.errMsg},
                      {"buffer", fault.buffer ? QJsonValue(base64(*fault.buffer)) : QJsonValue()}});
}

void LocalServer::release(const QString& name)
{
    control("release", {{"target", name}});
}

void LocalServer::clearFaults()
{
    control("clear_faults");
}

QList<Arrival> LocalServer::record(const QString& name)
{
    const QJsonArray entries = control("record", {{"name", name}}).value("entries").toArray();
    QList<Arrival> arrivals;
    for (const QJsonValue& entry : entries)
        arrivals.append(arrivalOf(entry));
    return arrivals;
}

// Asks for the whole record each time and returns all of it, which may be more than `count`:
// waiting for 2 when 3 have arrived gives 3. Nothing is used up, so earlier arrivals count again
// unless `clearRecord` was called.
QList<Arrival> LocalServer::waitFor(const QString& name, int count)
{
    QList<Arrival> arrivals;
    poll(name, [&] { return (arrivals = record(name)).size() >= count; });
    return arrivals;
}

void LocalServer::clearRecord()
{
    control("clear_record");
}

int LocalServer::socketCount(const QString& socket)
{
    return control("sockets", {{"kind", socket}})["count"].toInt();
}

void LocalServer::waitForSocket(const QString& socket)
{
    poll("the " + socket + " socket", [&] { return socketCount(socket) > 0; });
}

void LocalServer::push(int type, const google::protobuf::MessageLite& body, const QString& socket)
{
    // Packs the body in three layers: its bytes go into the notification data of a `PushMsg`,
    // those bytes into the buffer of a `Reply`, and that into a frame. The client unpacks them in
    // the reverse order.
    nexo::qz::common::PushMsg push;
    push.set_msg_type(static_cast<nexo::qz::common::EPushMsgType>(type));
    push.mutable_notification_data()->set_msg_buff(body.SerializeAsString());
    nexo::qz::e_connect_server::Reply reply;
    reply.set_buffer(push.SerializeAsString());
    sendFrame(QByteArray::fromStdString(reply.SerializeAsString()), socket);
}

void LocalServer::sendFrame(const QByteArray& frame, const QString& socket)
{
    const QJsonObject arguments{{"frame", base64(frame.toStdString())}, {"kind", socket}};
    // A frame that reached no socket is an error here, so a test should call `waitForSocket`
    // first. The call returns without running events; the client handles the frame once the event
    // loop runs.
    if (control("send_frame", arguments)["count"].toInt() == 0)
        fail("no " + socket + " socket is open");
}

// Unlike `sendFrame`, does not look at how many sockets were concerned, so having none open is no
// failure here.
void LocalServer::dropSockets(const QString& socket)
{
    control("drop_sockets", {{"kind", socket}});
}

void LocalServer::muteSockets(const QString& socket)
{
    control("mute_sockets", {{"kind", socket}});
}

// The command becomes the path of the request and the arguments its body, "{}" when there are
// none. An answer that is not a JSON object yields an empty one, whose fields then read as 0 or
// empty text; in `sendFrame` that counts as no open socket.
QJsonObject LocalServer::control(const QString& command, const QJsonObject& arguments)
{
    const QByteArray body = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(post(m_control, command, body)).object();
}

}
