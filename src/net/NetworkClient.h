#pragma once

#include "net/ReplyCallbacks.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

/// Posts envelopes to the gateway. Destroying it aborts its calls and drops their callbacks. A
/// call over TLS made while the system's authorities are still being read leaves once they are,
/// without holding up this thread.
class NetworkClient : public QObject {
public:
    explicit NetworkClient(QObject* parent = nullptr);
    ~NetworkClient() override;

    /// One of the callbacks runs later, on this object's thread, and may destroy it. Neither runs
    /// when the envelope serialises to nothing.
    void sendQzProxyRequest(const nexo::qz::e_connect_server::Request& request,
                            ReplyCallback onSuccess, FailureCallback onFailure);

private:
    struct Call;

    void send(const std::shared_ptr<Call>& call, const QNetworkRequest& post,
              const QByteArray& body);
    void onReplyFinished(const Call& call);

    QNetworkAccessManager* accessManager();

    // The shared manager goes with the application, which a long-lived client may outlast.
    QPointer<QNetworkAccessManager> m_accessManager;
    // Guarded, because a service that lives until exit outlasts the manager and its replies.
    QList<QPointer<QNetworkReply>> m_pending;
};
