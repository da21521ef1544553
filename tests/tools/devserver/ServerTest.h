/*
 * Gives the server tests a running server, a signed-in session and the means to call the server by
 * hand. Tests use call for a well-formed request, or put together sign, envelope and send to get
 * one part wrong. responseOf then unpacks the inner message of a reply.
 */
#pragma once

#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "support/server/LocalServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <memory>

namespace common = nexo::qz::common;
namespace proxy = nexo::qz::e_proxy;
using nexo::qz::e_connect_server::Reply;
using nexo::qz::e_connect_server::Request;

/// The server with a bare client that shares no code with the program's, and can get things wrong.
class ServerTest : public testing::Test {
protected:
    // Nothing ties the user to the token, so a test can sign with a pair that does not belong
    // together.
    static common::AuthInfo sign(const std::string& user, const std::string& token);
    static Request envelope(const std::string& method, const google::protobuf::Message& body,
                            const common::AuthInfo& credential);

    /// Signed as the user of `session`.
    common::AuthInfo credential() const;

    std::unique_ptr<QNetworkReply> get(const QUrl& url);
    std::unique_ptr<QNetworkReply> startPost(const Request& request);
    static QByteArray bodyOf(QNetworkReply& reply);
    Reply send(const Request& request);
    Reply call(const std::string& method,
               const google::protobuf::Message& body = proxy::LoginReq());

    // For calls expected to succeed: a fun_ret other than 0 is recorded as a failure together with
    // the server's message.
    template <typename Response>
    static Response responseOf(const Reply& reply)
    {
        EXPECT_EQ(reply.fun_ret(), 0) << reply.err_msg();
        Response response;
        EXPECT_TRUE(response.ParseFromString(reply.buffer()));
        return response;
    }

    /// Null when the server refuses the handshake.
    std::unique_ptr<QWebSocket> openSocket(const QByteArray& header, const QByteArray& value);

    test::LocalServer server;
    // Must stay below `server`, which its initialiser uses: members are initialised in the order
    // they are declared.
    proxy::AuthRsp session = server.signIn(test::kDemoUser, {.device = "d1"});

private:
    QNetworkRequest trusting(const QUrl& url) const;

    QNetworkAccessManager m_network;
};
