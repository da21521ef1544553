#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace commerce {

/// Requests the statistics addresses that the server attaches to banners and notifications: one
/// GET each, strictly in turn, with the user's identity in the headers. GUI thread.
class StatUrlReporter : public QObject {
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    /// Queues the addresses on the program's one reporter. Only HTTPS ones are requested, nothing
    /// is retried, and the outcome is only logged.
    static void reportUrls(const QStringList& urls);

    explicit StatUrlReporter(std::chrono::milliseconds timeout = kTimeout);

    void enqueue(const QStringList& urls);
    /// Nothing queued and nothing in flight.
    bool isIdle() const { return !m_isSending && m_pendingUrls.isEmpty(); }

private:
    void sendNext();
    void onFinished(QNetworkReply& reply);

    const std::chrono::milliseconds m_timeout;
    QStringList m_pendingUrls;
    bool m_isSending = false;
    QNetworkAccessManager* m_networkManager;
};

}
