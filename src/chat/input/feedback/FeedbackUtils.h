#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace lumiaro {

/// What the context of a feedback report is made of; empty values of the optional pairs drop them.
struct FeedbackContext {
    QString userId;
    QString version;
    QString hardware;
    QString os;
    QString deviceId;
    QString brand;
    qint64 timeMs = 0;

    /// "userid=…&version=…[&hardware=…][&os=…][&deviceId=…][&brand=…]&t=…", values as they are.
    QString text() const;
};

/// The feedback service's page, shown in an embedded browser. The page learns who reports only
/// through a context that the program's own server has encrypted. GUI thread only.
class FeedbackUtils {
public:
    /// Shows a busy overlay on `anchor`, has the context encrypted and opens the page, or shows a
    /// toast on `anchor` when that fails. `anchor` may be null, and may die meanwhile.
    static void openFeedbackPage(QWidget* anchor);

    static QString buildContext();
    /// This computer's context, without the time.
    static FeedbackContext currentContext();
    /// "11" for Windows 10 from build 22000, else the major version; empty when it is unknown.
    static QString osName(bool windows, int majorVersion, int microVersion);
    /// The page's address for `encrypted`, which is appended exactly as it came; empty when the
    /// settings name no page.
    static QUrl pageAddress(const QString& encrypted);

    static void showFeedbackDialog(const QUrl& address, QWidget* anchor);

private:
    static void requestEncrypt(const QString& data, std::function<void(const QString&)> success,
                               std::function<void()> failure);
};

}
