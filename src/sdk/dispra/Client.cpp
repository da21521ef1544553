/*
 * Sends a JSON object to the delivery server as a signed POST and turns the reply into either an
 * error or a JSON object. call() prepares the request and its signature at once, then sends it
 * directly or hands the sending to the configured whenReady hook. When the reply finishes,
 * deliver() sorts the outcome and runs the caller's answer.
 */
#include "sdk/dispra/Client.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace dispra {
namespace {

constexpr int kFirstErrorStatus = 400;

void deliver(QNetworkReply& reply, const Client::Answer& answer)
{
    // The status is tested before the reply's error, because Qt reports HTTP error statuses as
    // errors too and they would all come out as Network. Without any HTTP response the attribute
    // is empty and the status reads 0.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= kFirstErrorStatus)
        return answer({ErrorCode::Refused, u"the server answered %1"_s.arg(status)}, {});
    if (reply.error() != QNetworkReply::NoError)
        return answer({ErrorCode::Network, reply.errorString()}, {});
    const QJsonDocument document = QJsonDocument::fromJson(reply.readAll());
    if (!document.isObject())
        return answer({ErrorCode::BadAnswer, u"the answer is not a JSON object"_s}, {});
    answer({}, document.object());
}

}

bool ClientConfig::isComplete() const
{
    return network && baseUrl.scheme() == "https"_L1 && !appId.isEmpty() && !appKey.isEmpty();
}

Client::Client(ClientConfig config)
    : m_config(std::move(config))
{
}

void Client::call(const QString& method, QJsonObject arguments, Answer answer)
{
    arguments["client"] = m_config.identity;
    // Serialised once, so that the signature is computed over exactly the bytes that are posted.
    const QByteArray body = QJsonDocument(arguments).toJson(QJsonDocument::Compact);

    QNetworkRequest request(m_config.baseUrl.toString(QUrl::StripTrailingSlash) + "/dispra/v1/"_L1
                            + method);
    request.setTransferTimeout(m_config.timeout);
    // The reply deletes itself after finished() has been handled, so nobody here has to free it.
    request.setAttribute(QNetworkRequest::AutoDeleteReplyOnFinishAttribute, true);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Dispra-App", m_config.appId.toUtf8());
    request.setRawHeader(
        "X-Dispra-Signature",
        QMessageAuthenticationCode::hash(body, m_config.appKey, QCryptographicHash::Sha256)
            .toHex());

    auto send = [this, request, body, answer = std::move(answer)] {
        QNetworkReply* reply = m_config.network->post(request, body);
        // With this client as context, the connection ends when the client is destroyed and the
        // answer no longer runs.
        connect(reply, &QNetworkReply::finished, this,
                [reply, answer] { deliver(*reply, answer); });
    };
    if (m_config.whenReady)
        m_config.whenReady(this, std::move(send));
    else
        send();
}

}
