#pragma once

#include "ui/web/WebView2Widget.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QLockFile;
class QTemporaryDir;
class QTimer;
class QWidget;

/// What the cashier is told besides the order's own parameters.
struct KassoPayOptions {
    QString title;
    bool hideHeader = true;
    bool sandbox = false;
    QString disable_channels;
    QString channel;
};

/// Hosts the pay service's cashier in a dialog of its own: a local bridge page under the server's
/// host name, the pay-page script injected into it, and the page's answers turned into signals.
/// One payment at a time; a new one silently replaces the one on screen. GUI thread.
class KassoPayBridge : public QObject {
    Q_OBJECT

public:
    static constexpr int kWatchdogMs = 15000;
    /// How long the web view may take to start before the payment is given up.
    static constexpr int kEngineStartMs = 60000;
    static constexpr int kInitialWidth = 800;
    static constexpr int kInitialHeight = 600;
    static constexpr int kHiddenPosition = -10000;
    static constexpr const char* kScriptResource = ":/pay/kasso-bundle.js";
    static constexpr const char* kBridgePage =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"X-UA-Compatible\" "
        "content=\"IE=Edge,chrome=1\"><title>Kasso WebPay "
        "Bridge</title></head><body></body></html>";

    /// The application makes the program's one and hands it down; a test builds its own.
    explicit KassoPayBridge(QObject* parent = nullptr);
    ~KassoPayBridge() override;

    /// For the program's one: as the application is about to quit, the dialog of the payment
    /// under way goes, and then the bridge itself.
    void goWithTheApplicationQuit();

    /// The window the shown dialog centres on; the primary screen when it gives none or a hidden
    /// one.
    void setAnchorSource(std::function<QWidget*()> source) { m_anchorSource = std::move(source); }

    /// The host of the current environment's server, which the bridge page is served under.
    static QString virtualHostName();
    /// Removes the bridge folders in `tempFolder` that a process killed during a payment has left:
    /// those whose lock no living process holds, or that have none and were last changed a
    /// minute ago or earlier. Any thread; the number removed.
    static int removeStaleFolders(const QString& tempFolder);

    void buyGoods(const std::map<std::string, std::string>& params, const KassoPayOptions& options);
    void sendBuyGoodsToJs();
    /// For sign-out: the payment under way is told it was closed (-9001), and its cashier goes
    /// without a signal, so that the next user neither sees it nor hears from its page.
    void endPayment();

    /// The dialog of the payment under way; null when none.
    QDialog* payDialog() const { return m_payDialog; }
    WebView2Widget* webView() const { return m_webView; }
    bool isUiShown() const { return m_isUiShown; }
    const QJsonObject& optJson() const { return m_optJson; }
    const QJsonObject& paramsJson() const { return m_paramsJson; }

    /// The watchdog's patience; for tests, which do not wait 15 seconds for it.
    void setWatchdogIntervalForTests(int ms) { m_watchdogMs = ms; }

signals:
    void bridgeReady();
    void paySuccess();
    void payError(QString errorCode, QString errorMsg);
    void payClosed();
    void payResized(int height);
    void openWindowRequested(QString url);

public slots:
    void onWebMessageReceived(const QString& message, const QUrl& origin);
    void onWebViewReady();
    void onNavigationCompleted(bool success);

private:
    void createPayDialog();
    void onUserClosed();
    void onPayResize(int width, int height);
    void startWatchdog(int ms);
    void stopWatchdog();
    void onWatchdogExpired();
    void finishWithError(const QString& code, const QString& message);
    void teardown();
    QString bridgeFolder();
    QString scriptText() const;
    long long elapsedMs() const { return static_cast<long long>(m_payTimer.elapsed()); }

    QPointer<QDialog> m_payDialog;
    QPointer<WebView2Widget> m_webView;
    QTimer* m_watchdog = nullptr;
    QElapsedTimer m_payTimer;
    QJsonObject m_optJson;
    QJsonObject m_paramsJson;
    bool m_isBridgeReady = false;
    bool m_isScriptInjected = false;
    bool m_isUiShown = false;
    bool m_isFinished = false;
    int m_watchdogMs = kWatchdogMs;
    /// Private to this process, so that no other user can plant or read the bridge page.
    std::unique_ptr<QTemporaryDir> m_folder;
    /// Beside the folder, held while the folder is in use.
    std::unique_ptr<QLockFile> m_folderLock;
    QString m_mappedHost;
    std::function<QWidget*()> m_anchorSource;
};

/// The web payment of a cash order: refuses minors, then opens the cashier of `bridge` with the
/// order's parameters. Exactly one of the callbacks runs, on `context`'s thread, unless `context`
/// goes first; a payment that a later one replaces fails with -9001.
void startKassoPay(KassoPayBridge& bridge, QObject* context,
                   const std::map<std::string, std::string>& params,
                   std::function<void()> onSuccess,
                   std::function<void(int code, const QString& message)> onFailure);
/// `startKassoPay` over `bridge`, as a commerce service starts a cash payment; nothing starts once
/// the bridge is gone.
std::function<void(QObject* context, const std::map<std::string, std::string>& params,
                   std::function<void()> onSuccess,
                   std::function<void(int code, const QString& message)> onFailure)>
kassoPayStarter(KassoPayBridge& bridge);
