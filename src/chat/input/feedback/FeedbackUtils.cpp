#include "chat/input/feedback/FeedbackUtils.h"

#include "core/Version.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "platform/Machine.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"
#include "ui/web/WebView2Widget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QOperatingSystemVersion>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

namespace lumiaro {

namespace {

constexpr const char* kTag = "FeedbackUtils";
constexpr int kToastMs = 3000;
constexpr int kWindows11Build = 22000;
constexpr double kDesignWidth = 1920.0;
constexpr int kDialogWidth = 1300;
constexpr int kDialogHeight = 800;

const char* const kSiteSetting = "feedback/site";
const char* const kAppIdSetting = "feedback/app_id";
const char* const kPagePath = "/pc/fendo/submit";
const char* const kFixedQuery = "&mode=0&darkMode=0&questionFirst=0&locale=zh-hans&scale=1&"
                                "feedbackLevelSelectDropdownHeight=180&pcHomeType=0&data=";

QString setting(const char* path)
{
    return QString::fromStdString(ServiceSettings::current()->text(path));
}

int majorOf(const QString& version)
{
    bool ok = false;
    const int major = version.section(u'.', 0, 0).toInt(&ok);
    return ok ? major : -1;
}

/// Where the dialog's middle goes; nothing when the screen it needs is not there.
std::optional<QPoint> dialogCentre(QWidget* anchor)
{
    if (anchor && anchor->isVisible())
        return anchor->frameGeometry().center();
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry().center();
}

}

QString FeedbackContext::text() const
{
    QStringList pairs{QStringLiteral("userid=") + userId, QStringLiteral("version=") + version};
    const std::pair<const char*, const QString*> optional[] = {
        {"hardware=", &hardware}, {"os=", &os}, {"deviceId=", &deviceId}, {"brand=", &brand}};
    for (const auto& [key, value] : optional) {
        if (!value->isEmpty())
            pairs.append(QString::fromLatin1(key) + *value);
    }
    pairs.append(QStringLiteral("t=") + QString::number(timeMs));
    return pairs.join(u'&');
}

QString FeedbackUtils::osName(bool windows, int majorVersion, int microVersion)
{
    if (majorVersion < 0)
        return {};
    if (windows && majorVersion == 10 && microVersion >= kWindows11Build)
        return QStringLiteral("11");
    return QString::number(majorVersion);
}

FeedbackContext FeedbackUtils::currentContext()
{
    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    const bool windows = system.type() == QOperatingSystemVersion::Windows;
    // Systems that Qt does not name still tell their release.
    const int major =
        system.majorVersion() >= 0 ? system.majorVersion() : majorOf(QSysInfo::productVersion());

    FeedbackContext context;
    context.userId = UserSession::instance().userId();
    context.version =
        QStringLiteral("%1.%2").arg(QLatin1String(kAppVersion), QLatin1String(kBuildNumber));
    context.hardware = QString::fromStdString(platform::machineModel()).trimmed();
    context.os = osName(windows, major, system.microVersion());
    context.deviceId = UserSession::instance().tamsel36();
    context.brand = QString::fromStdString(platform::machineMaker()).trimmed();
    return context;
}

QString FeedbackUtils::buildContext()
{
    FeedbackContext context = currentContext();
    context.timeMs = QDateTime::currentMSecsSinceEpoch();
    return context.text();
}

QUrl FeedbackUtils::pageAddress(const QString& encrypted)
{
    const QString site = setting(kSiteSetting);
    if (site.isEmpty())
        return {};
    QString text = site;
    while (text.endsWith(u'/'))
        text.chop(1);
    text += QLatin1String(kPagePath) + QStringLiteral("?appid=") + setting(kAppIdSetting)
            + QLatin1String(kFixedQuery) + encrypted;
    return QUrl(text, QUrl::TolerantMode);
}

void FeedbackUtils::openFeedbackPage(QWidget* anchor)
{
    const QPointer<QWidget> guardedAnchor(anchor);
    // Without an anchor the overlay would be a stray dimmed window of its own.
    const QPointer<LoadingWidget> loading(
        anchor ? LoadingWidget::showOn(anchor, QStringLiteral("加载中...")) : nullptr);
    auto closeLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    // The page carries the asker's identity: once they have signed out it is nobody's to see.
    const QString asker = UserSession::instance().userId();
    requestEncrypt(
        buildContext(),
        [guardedAnchor, closeLoading, asker](const QString& encrypted) {
            closeLoading();
            if (UserSession::instance().userId() != asker) {
                writeLog(LogWarning, kTag, "反馈页数据返回时用户已退出登录，不再打开反馈页");
                return;
            }
            const QUrl address = pageAddress(encrypted);
            if (address.isEmpty()) {
                writeLog(LogWarning, kTag, "%s",
                         ServiceSettings::current()->whatIsMissing({kSiteSetting}).c_str());
                if (guardedAnchor)
                    ToastWidget::show(guardedAnchor, QStringLiteral("获取数据失败，请稍后再试"),
                                      kToastMs, false);
                return;
            }
            // The encrypted context identifies the user, so it stays out of the log.
            writeLog(LogInfo, kTag, "打开反馈页, url=%s",
                     address.toString(QUrl::RemoveQuery).toUtf8().constData());
            showFeedbackDialog(address, guardedAnchor ? guardedAnchor->window() : nullptr);
        },
        [guardedAnchor, closeLoading] {
            closeLoading();
            if (guardedAnchor)
                ToastWidget::show(guardedAnchor, QStringLiteral("获取数据失败，请稍后再试"),
                                  kToastMs, false);
        });
}

void FeedbackUtils::requestEncrypt(const QString& data, std::function<void(const QString&)> success,
                                   std::function<void()> failure)
{
    // One request object for this one call; it goes when its answer has come, or with the
    // application when none does.
    auto* request = new NyoPbRequest(QCoreApplication::instance());
    request->getFendoEncryptData(
        data,
        [request, success, failure](const nexo::qz::e_connect_server::Reply& reply) {
            request->deleteLater();
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kTag, "GetFendoEncryptData 业务失败 fun_ret=%d",
                         reply.fun_ret());
                failure();
                return;
            }
            nexo::qz::e_proxy::GetFendoEncryptDataRsp response;
            if (!response.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kTag, "GetFendoEncryptDataRsp 解析失败");
                failure();
                return;
            }
            const QString encrypted = QString::fromStdString(response.data());
            if (encrypted.isEmpty()) {
                writeLog(LogWarning, kTag, "GetFendoEncryptData 返回的加密串为空");
                failure();
                return;
            }
            writeLog(LogInfo, kTag, "GetFendoEncryptData 成功, encryptedData length=%d",
                     int(encrypted.size()));
            success(encrypted);
        },
        [request, failure](int code, const QString& message) {
            request->deleteLater();
            writeLog(LogWarning, kTag, "GetFendoEncryptData 请求失败: code=%d msg=%s", code,
                     message.toLocal8Bit().constData());
            failure();
        });
}

void FeedbackUtils::showFeedbackDialog(const QUrl& address, QWidget* anchor)
{
    auto* dialog =
        new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(QStringLiteral("问题反馈"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const double a = anchor ? anchor->width() / kDesignWidth : 1.0;
    dialog->setFixedSize(DesignScale::roundAway(kDialogWidth * a),
                         DesignScale::roundAway(kDialogHeight * a));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new WebView2Widget(dialog);
    layout->addWidget(view);
    if (const auto centre = dialogCentre(anchor))
        dialog->move(*centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    view->navigate(address);
    // The page is the signed-in user's; it does not stay over the next session.
    QObject::connect(&UserSession::instance(), &UserSession::aboutToLogout, dialog,
                     &QDialog::close);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}
