/*
 * Runs a payment in a web view inside a dialog that stays hidden until the cashier page reports a
 * size. `startKassoPay` wires the caller's callbacks and calls `buyGoods`, which builds the
 * dialog; from there signals drive the steps: view ready, page written and mapped to a host,
 * script injected, `bridgeReady` received, order posted. A single watchdog covers the wait and is
 * restarted at the slow steps. Outcomes from the page or the watchdog go through `teardown` before
 * their signal is emitted, and a shared payment record makes sure that a caller replaced or logged
 * out is told as well. The page is served from a temporary folder with a lock file beside it, by
 * which a later run recognises leftovers.
 */
#include "commerce/views/pay/KassoPayBridge.h"

#include "commerce/views/MinorPayment.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "net/Gateway.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/web/WebView2Widget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

constexpr char kTag[] = "KassoPayBridge";
constexpr char kServiceTag[] = "Commerce";
// Passed to `onFailure` when the user closes the dialog, when the page asks to close, when a new
// payment replaces this one and when `endPayment` is called, so the code alone does not tell these
// apart.
constexpr int kUserCancelled = -9001;
constexpr char kUserCancelledText[] = "用户取消支付";

// Settings of the pay service's hosts, which the page script is given in place of its markers.
constexpr char kCashierHostsSetting[] = "pay/cashier_hosts";
constexpr char kReportHostSetting[] = "pay/report_host";
// The quotes belong to the marker: the script holds a valid string literal before the replacement,
// and the whole literal, quotes included, gives way to JSON.
constexpr char kCashierHostsMarker[] = "\"%KASSO_CASHIER_HOSTS%\"";
constexpr char kReportHostMarker[] = "\"%KASSO_REPORT_HOST%\"";

// Shared by `bridgeFolder`, which makes the folders, and `removeStaleFolders`, which finds them by
// this prefix. The two must agree or leftovers are never found.
constexpr char kFolderPrefix[] = "KassoPayBridge-";
// Appended to the folder's path, so the lock lies beside the folder and not in it:
// `KassoPayBridge-abc` goes with `KassoPayBridge-abc.lock`. Removing the folder therefore leaves
// the held lock alone.
constexpr char kLockSuffix[] = ".lock";
/// A folder that has no lock yet may be one that another instance has just made.
constexpr qint64 kUnlockedGraceSeconds = 60;

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

/// The keys alone: the values are the payment's credentials.
QString keysOf(const QJsonObject& object)
{
    return object.keys().join(QLatin1Char(','));
}

// A missing member or one of another type gives an empty string, so a numeric `type` matches no
// message.
QString stringMember(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

// Takes whole numbers only: 420 and 420.0 give 420, while 420.5, the string "420" and a missing
// member give 0. `onPayResize` reads 0 as no size given.
int integerMember(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const int whole = static_cast<int>(number);
    return number == whole ? whole : 0;
}

// Splits the setting at commas, drops empty pieces and trims the rest: "a, b,,c" gives
// ["a","b","c"], and an empty setting gives an empty array.
QJsonArray cashierHosts()
{
    const std::string text = lumiaro::ServiceSettings::current()->text(kCashierHostsSetting);
    QJsonArray hosts;
    for (const QString& host :
         QString::fromStdString(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        hosts.append(host.trimmed());
    return hosts;
}

}

KassoPayBridge::KassoPayBridge(QObject* parent)
    : QObject(parent)
{
}

// Ends the dialog and its web view while the application object still exists. The bridge then
// deletes itself, so one on which this is called has to be allocated with `new`.
void KassoPayBridge::goWithTheApplicationQuit()
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        teardown();
        deleteLater();
    });
}

// Closes a dialog still open without emitting `payClosed`.
KassoPayBridge::~KassoPayBridge()
{
    teardown();
}

// The mapping, the navigation and, through `m_mappedHost`, the origin check all rest on this one
// name, so the page runs under the host of the client URL.
QString KassoPayBridge::virtualHostName()
{
    return gateway::clientUrl().host(QUrl::FullyDecoded);
}

// Collects the order and opens the dialog, but sends nothing yet: the JSON waits in `m_optJson`
// and `m_paramsJson` until the page reports `bridgeReady`. The options are inserted after the
// caller's map, so a non-empty `options.channel` replaces a "channel" entry in `params`; options
// left empty or false add no key.
void KassoPayBridge::buyGoods(const std::map<std::string, std::string>& params,
                              const KassoPayOptions& options)
{
    QJsonObject opt;
    opt.insert(QStringLiteral("hideHeader"), options.hideHeader);
    if (!options.title.isEmpty())
        opt.insert(QStringLiteral("title"), options.title);
    QJsonObject paramsJson;
    for (const auto& [key, value] : params)
        paramsJson.insert(QString::fromStdString(key), QString::fromStdString(value));
    if (options.sandbox)
        paramsJson.insert(QStringLiteral("sandbox"), 1);
    if (!options.disable_channels.isEmpty())
        paramsJson.insert(QStringLiteral("disable_channels"), options.disable_channels);
    if (!options.channel.isEmpty())
        paramsJson.insert(QStringLiteral("channel"), options.channel);

    // Started before the dialog is built, so the logged timings include its creation.
    m_payTimer.start();
    writeLog(LogInfo, kTag, "[PayTiming] buyGoods 起点, 开始创建支付弹窗");
    // Has to come before the watchdog is started below, since it begins with `teardown`, which
    // stops any watchdog.
    createPayDialog();
    m_optJson = opt;
    m_paramsJson = paramsJson;
    m_isBridgeReady = false;
    m_isScriptInjected = false;
    m_isUiShown = false;
    m_isFinished = false;
    writeLog(LogInfo, kTag, "Triggering buyGoods, params=%s", qUtf8Printable(keysOf(paramsJson)));
    // From the start: a view that never starts, a page that never loads or never answers ends
    // the payment as surely as a cashier that stays mute. The engine's first start is slow.
    startWatchdog(kEngineStartMs);
}

// Replaces any dialog still open. The old one goes without a signal, so telling its caller is left
// to `startKassoPay`.
void KassoPayBridge::createPayDialog()
{
    teardown();
    auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog->setWindowTitle(QStringLiteral("支付"));
    dialog->resize(kInitialWidth, kInitialHeight);
    // The dialog has no parent to delete it, so closing it has to.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins({});
    auto* view = new WebView2Widget(dialog);
    layout->addWidget(view);
    m_payDialog = dialog;
    m_webView = view;

    // Connected before `show()`, so nothing the view reports while starting is missed.
    connect(view, &WebView2Widget::webViewReady, this, &KassoPayBridge::onWebViewReady);
    connect(view, &WebView2Widget::navigationCompleted, this,
            &KassoPayBridge::onNavigationCompleted);
    connect(view, &WebView2Widget::webMessageReceived, this, &KassoPayBridge::onWebMessageReceived);
    connect(dialog, &QDialog::finished, this, &KassoPayBridge::onUserClosed);

    // Shown off-screen so that the view starts; on X11 a window manager may pull it back into
    // view, so it is also fully transparent until the cashier has a size.
    dialog->setWindowOpacity(0.0);
    dialog->move(kHiddenPosition, kHiddenPosition);
    dialog->show();
    writeLog(LogInfo, kTag, "Payment dialog created, waiting for content resize");
}

// Returns the folder the page is served from, making it on first use and keeping it for later
// payments; an empty string means that none could be made. A failed lock is only logged and the
// folder is used all the same.
QString KassoPayBridge::bridgeFolder()
{
    if (!m_folder || !m_folder->isValid()) {
        // The old lock names the old folder, so it is released before the folder is replaced.
        m_folderLock.reset();
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/')
                                                   + QLatin1StringView(kFolderPrefix)
                                                   + QStringLiteral("XXXXXX"));
        if (m_folder->isValid()) {
            // A process killed during a payment leaves the folder; its lock tells the next start.
            m_folderLock =
                std::make_unique<QLockFile>(m_folder->path() + QLatin1StringView(kLockSuffix));
            // Zero turns off expiry by age, so a long-running process keeps its claim on the
            // folder.
            m_folderLock->setStaleLockTime(0);
            if (!m_folderLock->tryLock(0))
                writeLog(LogWarning, kTag, "bridge folder lock not taken: %d",
                         int(m_folderLock->error()));
        }
    }
    return m_folder->isValid() ? m_folder->path() : QString();
}

// Removes bridge folders whose process has gone and returns how many were fully removed. A folder
// in use, this process's own included, is passed over because its lock cannot be taken.
int KassoPayBridge::removeStaleFolders(const QString& tempFolder)
{
    int removed = 0;
    const QDateTime graceStart = QDateTime::currentDateTime().addSecs(-kUnlockedGraceSeconds);
    // Symbolic links are left out, so a link that bears the prefix does not lead the removal to
    // another place.
    QDirIterator folders(tempFolder, {QLatin1StringView(kFolderPrefix) + QLatin1Char('*')},
                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    while (folders.hasNext()) {
        const QFileInfo folder = folders.nextFileInfo();
        const QString lockPath = folder.absoluteFilePath() + QLatin1StringView(kLockSuffix);
        // `bridgeFolder` makes the folder first and its lock a moment later. A folder without a
        // lock changed 20 seconds ago is therefore skipped, while one unchanged for five minutes
        // goes on to be removed.
        if (!QFileInfo::exists(lockPath) && folder.lastModified() > graceStart)
            continue;
        // Taken only when the process that held it has gone: time alone never makes it stale.
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        // Zero means no waiting: a lock held elsewhere skips this folder at once. For a folder
        // that had no lock file this call creates one.
        if (!lock.tryLock(0))
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
        // Released only after the removal, so the folder stays claimed while its files go;
        // unlocking also deletes the lock file.
        lock.unlock();
    }
    if (removed > 0)
        writeLog(LogInfo, kTag, "removed %d bridge folders left by an earlier run", removed);
    return removed;
}

// Writes the bridge page, maps the host name to the folder and navigates there. If there is no
// folder, no view or no mapping, the payment ends with `payError` at once and does not wait for
// the watchdog.
void KassoPayBridge::onWebViewReady()
{
    writeLog(LogInfo, kTag, "[PayTiming] WebView2 环境就绪, 耗时=%lld ms", elapsedMs());
    writeLog(LogInfo, kTag, "WebView2 ready, setting up virtual host and navigating");
    const QString folder = bridgeFolder();
    if (!folder.isEmpty() && QDir(folder).mkpath(QStringLiteral("pay"))) {
        // The file is closed at the end of this block, which puts its content on disk before the
        // navigation below asks for it. It is rewritten for each payment because the folder is
        // reused.
        QFile page(folder + QStringLiteral("/pay/bridge.html"));
        if (page.open(QIODevice::WriteOnly | QIODevice::Truncate))
            page.write(kBridgePage);
    }
    const QString host = virtualHostName();
    if (!m_webView || folder.isEmpty() || !m_webView->setVirtualHostMapping(host, folder)) {
        writeLog(LogWarning, kTag, "虚拟主机映射失败，中止支付（hostName=%s）",
                 qUtf8Printable(host));
        finishWithError(QStringLiteral("virtual_host_mapping_failed"),
                        QStringLiteral("Failed to map virtual host: %1").arg(host));
        return;
    }
    // Set before navigating, since messages are refused while this is empty.
    m_mappedHost = host;
    // The engine is up, so its long allowance is swapped for the ordinary one, counted afresh from
    // here.
    startWatchdog(m_watchdogMs);
    m_webView->navigate(QUrl(QStringLiteral("https://%1/pay/bridge.html").arg(host)));
}

// Reads the bundled script and puts the configured hosts in place of its markers. An empty result
// means that the resource could not be opened.
QString KassoPayBridge::scriptText() const
{
    QFile resource(QString::fromLatin1(kScriptResource));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(resource.readAll());
    // Written as JSON, so quotes and backslashes in the setting are escaped and the script
    // receives an array literal; an empty setting becomes [].
    const QString hosts =
        QString::fromUtf8(QJsonDocument(cashierHosts()).toJson(QJsonDocument::Compact));
    // `QJsonDocument` takes an array or an object but no bare string, so the value is wrapped in
    // an array to be escaped. `mid` then cuts the brackets: ["x"] has 5 characters, and the 3 from
    // index 1 are "x" with its quotes.
    const QString report = QString::fromUtf8(
        QJsonDocument(QJsonArray{QString::fromStdString(
                          lumiaro::ServiceSettings::current()->text(kReportHostSetting))})
            .toJson(QJsonDocument::Compact));
    text.replace(QLatin1String(kCashierHostsMarker), hosts);
    // The one element of the array, as a JSON string.
    text.replace(QLatin1String(kReportHostMarker), report.mid(1, report.size() - 2));
    return text;
}

void KassoPayBridge::onNavigationCompleted(bool success)
{
    // Further navigations in the same view do not load the script a second time. The flag is set
    // before the script is read, so a failed read is not tried again; the payment then ends
    // through the watchdog.
    if (m_isScriptInjected)
        return;
    m_isScriptInjected = true;
    writeLog(LogInfo, kTag, "[PayTiming] 导航完成, 耗时=%lld ms", elapsedMs());
    writeLog(LogInfo, kTag, "Navigation completed (success=%d), injecting Kasso SDK", int(success));
    const QString script = scriptText();
    if (script.isEmpty()) {
        writeLog(LogWarning, kTag, "Failed to read kasso-bundle.js resource");
        return;
    }
    if (m_webView && m_webView->isReady())
        m_webView->executeScript(script);
}

// Checks the sender, parses the message and acts on its `type`; unknown types are passed over. The
// three outcomes share one order: mark finished, tear down, then emit. Emitting first would let
// `teardown` close the dialog of a new payment that a handler had just started.
void KassoPayBridge::onWebMessageReceived(const QString& message, const QUrl& origin)
{
    // Only the bridge page itself speaks for the payment; the script it loads runs under the
    // same origin.
    if (m_mappedHost.isEmpty() || origin.scheme() != QLatin1String("https")
        || origin.host() != m_mappedHost || (origin.port() != -1 && origin.port() != 443)) {
        writeLog(LogWarning, kTag, "Ignored JS message from origin %s",
                 qUtf8Printable(origin.toString()));
        return;
    }
    writeLog(LogInfo, kTag, "Received JS message: %s", qUtf8Printable(message));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        writeLog(LogWarning, kTag, "Failed to parse JS message: %s",
                 qUtf8Printable(error.errorString()));
        return;
    }
    const QJsonObject object = document.object();
    const QString type = stringMember(object, "type");
    if (type == QLatin1String("jsDebug")) {
        const QString level = stringMember(object, "level");
        writeLog(level == QLatin1String("error") ? LogWarning : LogInfo, kTag, "[JS:%s] %s",
                 qUtf8Printable(level), qUtf8Printable(stringMember(object, "message")));
    } else if (type == QLatin1String("bridgeReady")) {
        writeLog(LogInfo, kTag, "[PayTiming] 收到 bridgeReady, 耗时=%lld ms", elapsedMs());
        writeLog(LogInfo, kTag, "JS Bridge ready, Kasso SDK initialized");
        m_isBridgeReady = true;
        emit bridgeReady();
        // The first moment at which the page can take the order that `buyGoods` stored.
        sendBuyGoodsToJs();
    } else if (type == QLatin1String("paySuccess")) {
        writeLog(LogInfo, kTag, "[PayTiming] 支付成功, 总耗时=%lld ms", elapsedMs());
        writeLog(LogInfo, kTag, "Payment success");
        m_isFinished = true;
        teardown();
        emit paySuccess();
    } else if (type == QLatin1String("payError")) {
        const QString code = stringMember(object, "errorCode");
        const QString text = stringMember(object, "errorMsg");
        writeLog(LogInfo, kTag, "[PayTiming] 支付失败, 总耗时=%lld ms", elapsedMs());
        writeLog(LogInfo, kTag, "Payment error: [%s] %s", qUtf8Printable(code),
                 qUtf8Printable(text));
        m_isFinished = true;
        teardown();
        emit payError(code, text);
    } else if (type == QLatin1String("payClose")) {
        writeLog(LogInfo, kTag, "[PayTiming] 支付关闭, 总耗时=%lld ms", elapsedMs());
        writeLog(LogInfo, kTag, "Payment dialog closed by JS");
        m_isFinished = true;
        teardown();
        emit payClosed();
    } else if (type == QLatin1String("payResize")) {
        onPayResize(integerMember(object, "width"), integerMember(object, "height"));
    } else if (type == QLatin1String("openWindow")) {
        const QString url = stringMember(object, "url");
        writeLog(LogInfo, kTag, "Open window requested: %s", qUtf8Printable(url));
        emit openWindowRequested(url);
    }
}

// Posts the stored order to the page. Parameters are logged by key alone, the display options in
// full.
void KassoPayBridge::sendBuyGoodsToJs()
{
    writeLog(LogInfo, kTag, "sendBuyGoodsToJs called, bridgeReady=%d, webView=%p",
             int(m_isBridgeReady), static_cast<void*>(m_webView.data()));
    writeLog(LogInfo, kTag, "[PayTiming] 下发 buyGoods 到 JS, 耗时=%lld ms", elapsedMs());
    if (!m_isBridgeReady) {
        writeLog(LogWarning, kTag, "sendBuyGoodsToJs: JS bridge not ready, skipping");
        return;
    }
    if (!m_webView) {
        writeLog(LogWarning, kTag, "sendBuyGoodsToJs: WebView not available, skipping");
        return;
    }
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("buyGoods")},
                        {QStringLiteral("opt"), m_optJson},
                        {QStringLiteral("params"), m_paramsJson}};
    writeLog(LogInfo, kTag, "sendBuyGoodsToJs: posting message, opt=%s, params=%s",
             qUtf8Printable(compact(m_optJson)), qUtf8Printable(keysOf(m_paramsJson)));
    if (m_webView->isReady())
        m_webView->postWebMessageAsJson(compact(message));
    writeLog(LogInfo, kTag, "sendBuyGoodsToJs: message posted to WebView successfully");
    // Restarted so that the cashier has the full period to appear, whatever the script took to
    // load.
    startWatchdog(m_watchdogMs);
}

// Fits the dialog to the cashier and, on the first real size, brings it into view. Later sizes
// resize and centre it again but do not raise it or take the focus. `payResized` is emitted for a
// height of 0 too.
void KassoPayBridge::onPayResize(int width, int height)
{
    writeLog(LogInfo, kTag, "[PayTiming] 支付 UI 出现(payResize), 耗时=%lld ms", elapsedMs());
    // A size of nothing shows nothing: the watchdog keeps running until the cashier is seen.
    if (height > 0)
        stopWatchdog();
    if (m_payDialog && height > 0) {
        QDialog* dialog = m_payDialog;
        // A page that gives only a height keeps the present width.
        dialog->resize(width > 0 ? width : dialog->width(), height);
        QWidget* anchor = m_anchorSource ? m_anchorSource() : nullptr;
        std::optional<QRect> area;
        if (anchor && anchor->isVisible())
            area = anchor->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area) {
            // `move` places the outer frame, so the frame is measured and not the inner area. With
            // an anchor at x 100 and 1000 wide the centre is 599; a frame 400 wide then goes to
            // 599 - 200 = 399.
            const QRect frame = dialog->frameGeometry();
            dialog->move(area->center().x() - frame.width() / 2,
                         area->center().y() - frame.height() / 2);
        }
        // Reached after the resize and the move, so the dialog turns opaque in its final place.
        if (!m_isUiShown) {
            m_isUiShown = true;
            dialog->setWindowOpacity(1.0);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
    }
    emit payResized(height);
}

// Replaces any running watchdog, so there is one at a time and each start gives the full interval.
void KassoPayBridge::startWatchdog(int ms)
{
    stopWatchdog();
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(ms);
    connect(m_watchdog, &QTimer::timeout, this, &KassoPayBridge::onWatchdogExpired);
    m_watchdog->start();
}

void KassoPayBridge::stopWatchdog()
{
    if (!m_watchdog)
        return;
    m_watchdog->stop();
    // This can run from the timer's own `timeout` signal, where deleting the sender directly would
    // pull it away while it is still emitting.
    m_watchdog->deleteLater();
    m_watchdog = nullptr;
}

void KassoPayBridge::onWatchdogExpired()
{
    // The UI counts as shown from the first `payResize` with a height above 0; from then on an
    // expiry reports no error.
    if (!m_isUiShown && !m_isFinished) {
        writeLog(LogWarning, kTag,
                 "Timeout: 15s elapsed without payResize, payment UI failed to load");
        finishWithError(QStringLiteral("timeout"),
                        QStringLiteral("Payment UI failed to load within 15 seconds"));
    }
    stopWatchdog();
}

// Ends a payment that fails on this side of the page. The dialog is gone before `payError` is
// emitted, so a handler may start another payment at once.
void KassoPayBridge::finishWithError(const QString& code, const QString& message)
{
    m_isFinished = true;
    teardown();
    emit payError(code, message);
}

// Runs on the dialog's `finished` signal. The dialog is already closing and deletes itself, so
// dropping the pointers is enough, and a later `teardown` finds nothing to close.
void KassoPayBridge::onUserClosed()
{
    writeLog(LogInfo, kTag, "Payment dialog closed by user");
    stopWatchdog();
    m_payDialog = nullptr;
    m_webView = nullptr;
    m_isFinished = true;
    emit payClosed();
}

// Closes the dialog and stops the watchdog without emitting any outcome; callers that have one
// emit it afterwards. With no dialog open it only stops the watchdog, so repeated calls do no
// harm.
void KassoPayBridge::teardown()
{
    stopWatchdog();
    if (!m_payDialog)
        return;
    QDialog* dialog = m_payDialog;
    // Without this, `close()` below would emit `finished`, run `onUserClosed` and report a payment
    // that has already ended as closed by the user.
    dialog->disconnect(this);
    if (m_webView)
        m_webView->disconnect(this);
    m_payDialog = nullptr;
    m_webView = nullptr;
    m_mappedHost.clear();
    dialog->close();
    // Deferred because the call may come from a message signal of the view inside this dialog.
    dialog->deleteLater();
}

namespace {

/// The callbacks of the payment under way, cut from the bridge once it has answered.
struct Payment {
    QMetaObject::Connection success;
    QMetaObject::Connection error;
    QMetaObject::Connection closed;
    // A copy kept here for `startKassoPay` and `endPayment`, which report a cancellation without
    // any signal from the bridge.
    std::function<void(int, const QString&)> onFailure;

    void cut()
    {
        QObject::disconnect(success);
        QObject::disconnect(error);
        QObject::disconnect(closed);
    }
};

// Weak, because the connected handlers own the record. Once they are gone, through `cut()` or the
// end of their context, the record goes too and `lock()` gives null.
std::weak_ptr<Payment>& currentPayment()
{
    static std::weak_ptr<Payment> payment;
    return payment;
}

}

// Starts a payment and reports its outcome through one of the two callbacks. The handlers are tied
// to `context`: if it is destroyed first, neither callback runs.
void startKassoPay(KassoPayBridge& payBridge, QObject* context,
                   const std::map<std::string, std::string>& params,
                   std::function<void()> onSuccess,
                   std::function<void(int code, const QString& message)> onFailure)
{
    // Checked before anything is touched, so a refused payment leaves one already on screen
    // running.
    if (blockPaymentForMinor(nullptr)) {
        writeLog(LogWarning, kServiceTag, "startKassoPay: 未成年人模式, 拒绝支付");
        if (onFailure)
            onFailure(-1, QStringLiteral("未成年人模式下暂不支持充值付费"));
        return;
    }
    KassoPayBridge* bridge = &payBridge;
    // The payment on screen is replaced by this one: its caller hears that it was closed, and
    // none of this payment's outcome reaches it.
    if (const std::shared_ptr<Payment> earlier = currentPayment().lock()) {
        // The local `earlier` keeps the record alive after the cut drops the handlers that held
        // it, so its `onFailure` can still be called.
        earlier->cut();
        writeLog(LogInfo, kServiceTag, "startKassoPay: 新支付替换未完成的支付");
        if (earlier->onFailure)
            earlier->onFailure(kUserCancelled, QString::fromUtf8(kUserCancelledText));
    }
    auto payment = std::make_shared<Payment>();
    payment->onFailure = onFailure;
    currentPayment() = payment;
    // Each handler holds the payment, so the first to run cuts all three.
    payment->success =
        QObject::connect(bridge, &KassoPayBridge::paySuccess, context, [payment, onSuccess] {
            payment->cut();
            writeLog(LogInfo, kServiceTag, "startKassoPay: paySuccess 支付成功");
            if (onSuccess)
                onSuccess();
        });
    payment->error = QObject::connect(
        bridge, &KassoPayBridge::payError, context,
        [payment, onFailure](const QString& code, const QString& message) {
            payment->cut();
            writeLog(LogWarning, kServiceTag, "startKassoPay: payError code=%s msg=%s",
                     qUtf8Printable(code), qUtf8Printable(message));
            if (onFailure)
                onFailure(code.toInt(), message);
        });
    payment->closed =
        QObject::connect(bridge, &KassoPayBridge::payClosed, context, [payment, onFailure] {
            payment->cut();
            writeLog(LogInfo, kServiceTag, "startKassoPay: 用户关闭支付页面");
            if (onFailure)
                onFailure(kUserCancelled, QString::fromUtf8(kUserCancelledText));
        });
    KassoPayOptions options;
    options.hideHeader = true;
    options.sandbox =
        lumiaro::EnvironmentManager::current() == lumiaro::EnvironmentManager::Environment::Test;
    // Comes last, when the handlers are connected. It also tears down the replaced dialog,
    // silently, as that caller has already been told.
    bridge->buyGoods(params, options);
}

// Ends the payment under way and tells its caller that it was cancelled. The handlers are cut
// first, so no later signal can report a second outcome. With no payment recorded, a dialog still
// open is closed all the same.
void KassoPayBridge::endPayment()
{
    if (const std::shared_ptr<Payment> payment = currentPayment().lock()) {
        payment->cut();
        writeLog(LogInfo, kServiceTag, "startKassoPay: 登出, 结束未完成的支付");
        if (payment->onFailure)
            payment->onFailure(kUserCancelled, QString::fromUtf8(kUserCancelledText));
    }
    m_isFinished = true;
    teardown();
}

std::function<void(QObject* context, const std::map<std::string, std::string>& params,
                   std::function<void()> onSuccess,
                   std::function<void(int code, const QString& message)> onFailure)>
kassoPayStarter(KassoPayBridge& bridge)
{
    // The function may outlive the bridge, so it holds a `QPointer`. Once the bridge is destroyed,
    // a call does nothing and neither callback runs.
    return [bridge = QPointer(&bridge)](
               QObject* context, const std::map<std::string, std::string>& params,
               std::function<void()> onSuccess,
               std::function<void(int code, const QString& message)> onFailure) {
        if (bridge)
            startKassoPay(*bridge, context, params, std::move(onSuccess), std::move(onFailure));
    };
}
