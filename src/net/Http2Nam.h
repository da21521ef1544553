#pragma once

#include <QNetworkAccessManager>

/// What `sharedNetworkAccessManager` hands out.
class Http2Nam : public QNetworkAccessManager {
public:
    explicit Http2Nam(QObject* parent);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

/// "HTTP/2", "HTTP/1.1" or "unknown", for log lines.
const char* replyProtocolName(const QNetworkReply& reply);

/// 0 when no answer arrived.
int httpStatus(const QNetworkReply& reply);
