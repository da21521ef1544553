#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>

#include <chrono>
#include <optional>

/// What the downloader makes of statuses, headers and network errors.
namespace http {

constexpr int kOk = 200;
constexpr int kPartialContent = 206;
constexpr int kRangeNotSatisfiable = 416;

struct ContentRange {
    qint64 start = 0;
    qint64 total = -1; ///< -1 when the server does not know it.
};

bool isRedirectStatus(int status);
bool isRetryableStatus(int status);
bool isRetryableError(QNetworkReply::NetworkError error);

/// The wait that a 429 or 503 asks for in its Retry-After header, at most a minute.
std::optional<std::chrono::milliseconds>
retryAfterMs(int status, const QByteArray& header,
             const QDateTime& now = QDateTime::currentDateTimeUtc());

/// Reads the Content-Range of a 206.
std::optional<ContentRange> parseContentRange(const QByteArray& header);

/// The total size in the Content-Range of a 416, or -1.
qint64 parseUnsatisfiedRange(const QByteArray& header);

}
