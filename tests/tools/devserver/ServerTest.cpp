/*
 * Implements the bare client: it signs a credential, wraps a request in an envelope, and sends it
 * over TLS as a post or opens a web socket. A call runs through credential, envelope, startPost
 * and bodyOf before the reply is parsed. The credential is built from `session` at the moment of
 * each call, so a test changes who is calling by assigning `session`. Waiting is done by
 * test::waitUntil, and a wait that runs out is recorded as a test failure.
 */
#include "tools/devserver/ServerTest.h"

#include "support/server/Wait.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslConfiguration>

namespace {

// Base64 turns the binary message into plain ASCII, fit for a string map and for an HTTP header.
QByteArray encoded(const common::AuthInfo& credential)
{
    return QByteArray::fromStdString(credential.SerializeAsString()).toBase64();
}

}

// The token goes into the hash but not into the result. For user "u1", timestamp 5 and token "abc"
// the hashed text is "u1d15abc", and the signature is its SHA-256 in hex.
common::AuthInfo ServerTest::sign(const std::string& user, const std::string& token)
{
    common::AuthInfo info;
    info.mutable_user_info()->set_user_id(user);
    // The device must be the same here, in the hashed text and in the sign-in that made `session`.
    info.mutable_user_info()->set_tamsel36("d1");
    info.set_timestamp(QDateTime::currentMSecsSinceEpoch());
    const std::string text = user + "d1" + std::to_string(info.timestamp()) + token;
    info.set_signature(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    return info;
}

Request ServerTest::envelope(const std::string& method, const google::protobuf::Message& body,
                             const common::AuthInfo& credential)
{
    Request request;
    request.set_servant_name("nexo.qz.e_proxy.EProxy");
    request.set_func_name("/nexo.qz.e_proxy.EProxy/" + method);
    request.set_buffer(body.SerializeAsString());
    (*request.mutable_internal_ext_data())["auth_info"] = encoded(credential).toStdString();
    (*request.mutable_internal_ext_data())["channel_id"] = "100100100";
    return request;
}

common::AuthInfo ServerTest::credential() const
{
    return sign(session.user_info().user_id(), session.auth_tokens().access_token().token());
}

QNetworkRequest ServerTest::trusting(const QUrl& url) const
{
    QSslConfiguration tls;
    // Replaces the default authorities, so only certificates issued under the server's own CA file
    // are accepted.
    tls.setCaCertificates(QSslCertificate::fromPath(server.caFile()));
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // A redirect is handed back as it is, which lets a test read its Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

std::unique_ptr<QNetworkReply> ServerTest::get(const QUrl& url)
{
    std::unique_ptr<QNetworkReply> reply(m_network.get(trusting(url)));
    EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    return reply;
}

std::unique_ptr<QNetworkReply> ServerTest::startPost(const Request& request)
{
    QNetworkRequest post = trusting(server.gatewayUrl("/client"));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-protobuf");
    return std::unique_ptr<QNetworkReply>(
        m_network.post(post, QByteArray::fromStdString(request.SerializeAsString())));
}

// Reading empties the reply, so a second call on the same one returns nothing.
QByteArray ServerTest::bodyOf(QNetworkReply& reply)
{
    EXPECT_TRUE(test::waitUntil([&] { return reply.isFinished(); }));
    return reply.readAll();
}

Reply ServerTest::send(const Request& request)
{
    const auto answer = startPost(request);
    Reply reply;
    EXPECT_TRUE(reply.ParseFromString(bodyOf(*answer).toStdString()));
    // An empty body can parse as a message with no fields set, so the network error is checked as
    // well. The fun_ret code is left to the caller.
    EXPECT_EQ(answer->error(), QNetworkReply::NoError);
    return reply;
}

Reply ServerTest::call(const std::string& method, const google::protobuf::Message& body)
{
    return send(envelope(method, body, credential()));
}

std::unique_ptr<QWebSocket> ServerTest::openSocket(const QByteArray& header,
                                                   const QByteArray& value)
{
    QUrl url = server.gatewayUrl("/ws");
    url.setScheme("wss");
    QNetworkRequest request = trusting(url);
    request.setRawHeader("auth_info", encoded(credential()));
    request.setRawHeader("userid", QByteArray::fromStdString(session.user_info().user_id()));
    request.setRawHeader(header, value);

    auto socket = std::make_unique<QWebSocket>();
    socket->setSslConfiguration(request.sslConfiguration());
    bool failed = false;
    // Ends the connection when this function returns. The lambda writes to the local `failed`, and
    // an error on the returned socket later would otherwise write to a variable that is gone.
    const QObject scope;
    QObject::connect(socket.get(), &QWebSocket::errorOccurred, &scope, [&] { failed = true; });
    socket->open(request);
    EXPECT_TRUE(test::waitUntil(
        [&] { return failed || socket->state() == QAbstractSocket::ConnectedState; }));
    return failed ? nullptr : std::move(socket);
}
