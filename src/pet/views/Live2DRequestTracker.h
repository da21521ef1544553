#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <mutex>

namespace lumiaro {

/// The pet's model requests: ids that are never reused, the current one, and every request that
/// ended. An answer for a request that is no longer current is stale. Thread-safe.
class Live2DRequestTracker {
public:
    enum State : int { None = 0, Requested = 1, Ready = 6, Failed = 7, Canceled = 8 };
    enum FailureKind : int { NoFailure = 0, Download = 1, Extract = 2, Validate = 3, Prepare = 4 };

    struct Request {
        std::uint64_t id = 0;
        QString url;
        QString key;
        int state = None;
        int outcome = NoFailure;
    };

    std::uint64_t begin(const QString& url, const QString& key);
    bool isCurrent(std::uint64_t id) const;
    void finish(std::uint64_t id, bool ok, int kind = NoFailure);
    void cancel(std::uint64_t id);
    /// Whether a request for `url` is running or ended well, so that no new one is needed.
    bool coversUrl(const QString& url) const;
    Request current() const;
    /// The record of an ended request; an empty one for an id that has not ended.
    Request finished(std::uint64_t id) const;

private:
    bool isCurrentLocked(std::uint64_t id) const;

    mutable std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    Request m_current;
    QHash<std::uint64_t, Request> m_finished;
};

}
