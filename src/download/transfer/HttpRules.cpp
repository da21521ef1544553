/*
 * Holds the stateless rules by which a transfer judges a response: which statuses redirect, which
 * statuses and network errors merit another try, how long to wait first, and what a Content-Range
 * header says. Header values pass through `headerText` and then `toNumber`, a pattern or the date
 * parser. Input that cannot be read gives null or -1, never an error.
 */
#include "download/transfer/HttpRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace http {
namespace {

constexpr int kTooManyRequests = 429;
constexpr int kServiceUnavailable = 503;
constexpr std::array kRetryableStatuses{408, 425, kTooManyRequests, 500, 502, kServiceUnavailable,
                                        504};
constexpr std::array kRedirectStatuses{301, 302, 303, 305, 307, 308};
constexpr std::chrono::seconds kLongestRetryAfter = 60s;

// Empty or overflowing text gives null. A minus sign is accepted, so callers that need a
// non-negative number must check.
std::optional<qint64> toNumber(QStringView text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QString headerText(const QByteArray& header)
{
    return QString::fromLatin1(header).trimmed();
}

// Takes its text by value because the replacement edits it in place. Text in another form gives an
// invalid date, which the caller has to test.
QDateTime parseHttpDate(QString text)
{
    // HTTP dates end in "GMT", which Qt's RFC 2822 reader knows only as a number.
    return QDateTime::fromString(text.replace(" GMT"_L1, " +0000"_L1), Qt::RFC2822Date);
}

}

bool isRedirectStatus(int status)
{
    return std::ranges::find(kRedirectStatuses, status) != kRedirectStatuses.end();
}

bool isRetryableStatus(int status)
{
    return std::ranges::find(kRetryableStatuses, status) != kRetryableStatuses.end();
}

// Errors not listed, a cancellation among them, count as final. `DownloadTransfer` therefore turns
// its expired timeouts from cancellations into TimeoutError before asking.
bool isRetryableError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

std::optional<std::chrono::milliseconds> retryAfterMs(int status, const QByteArray& header,
                                                      const QDateTime& now)
{
    if (status != kTooManyRequests && status != kServiceUnavailable)
        return std::nullopt;
    const QString text = headerText(header);
    // The cap is applied while still in seconds, so a huge value cannot overflow in the conversion
    // to milliseconds: "120" gives 60 s. A negative number falls through to the date parser.
    if (const auto seconds = toNumber(text); seconds && *seconds >= 0)
        return std::min(std::chrono::seconds(*seconds), kLongestRetryAfter);
    const QDateTime date = parseHttpDate(text);
    if (!date.isValid())
        return std::nullopt;
    // A date already past gives 0, a retry without delay; one five minutes ahead gives 60 s.
    return std::clamp<std::chrono::milliseconds>(date - now, 0ms, kLongestRetryAfter);
}

std::optional<ContentRange> parseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(uR"(^bytes\s+(\d+)-(\d+)/(\d+|\*)$)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(headerText(header));
    const auto start = toNumber(match.capturedView(1));
    const auto total = match.capturedView(3) == u"*" ? -1 : toNumber(match.capturedView(3));
    if (!start || !total)
        return std::nullopt;
    return ContentRange{*start, *total};
}

qint64 parseUnsatisfiedRange(const QByteArray& header)
{
    static const QRegularExpression pattern(uR"(^bytes\s+\*/(\d+)$)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return toNumber(pattern.match(headerText(header)).captured(1)).value_or(-1);
}

}
