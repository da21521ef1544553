#include "app/links/NotifyLink.h"

#include "app/links/OpenNavUrl.h"
#include "chat/model/ChatRoomViewModel.h"
#include "commerce/InnerPushService.h"
#include "commerce/StatUrlReporter.h"
#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"
#include "float/notify/DesktopNotifier.h"
#include "mainwindow/MainWindowManager.h"
#include "net/PushRouter.h"
#include "proto/push_common.pb.h"
#include "sdk/pharox/EventIds.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace lumiaro {
namespace {

constexpr char kRenewIcon[] = ":/Lumiaro/resources/renew_reminder_icon.png";

/// Keys of a push's `stat_infos`.
enum StatKey : int { kExposureStats = 2, kClickStats = 3 };

QList<QString> statUrls(const nexo::qz::common::BottomRightPopInnerPushMsg& popup, int key)
{
    QList<QString> urls;
    const auto found = popup.stat_infos().find(key);
    if (found == popup.stat_infos().end())
        return urls;
    for (const std::string& url : found->second.stat_urls())
        urls.append(QString::fromStdString(url));
    return urls;
}

void showRenewReminder(const QString& text)
{
    DesktopNotificationData data;
    data.title = QString::fromUtf8("续费提醒");
    data.text = text;
    data.imagePath = QString::fromLatin1(kRenewIcon);
    data.pushMsgType = DesktopNotificationData::kRenewalReminder;
    data.confirmText = QString::fromUtf8("打开澜屿境");
    DesktopNotifier& notifier = DesktopNotifier::instance();
    if (notifier.submitToast(data))
        return;
    writeLog(LogInfo, "DesktopNotifier", "system toast unavailable (%s), fallback to custom card",
             "sync-reject");
    notifier.showCard(data, DesktopNotifier::kFallbackCardMs);
}

/// The room of each character on show tells its renewal reminders once.
void followRoom(ChatRoomViewModel* room)
{
    static QPointer<ChatRoomViewModel> followed;
    if (!room || room == followed)
        return;
    followed = room;
    QObject::connect(room, &ChatRoomViewModel::renewReminderArrived, &DesktopNotifier::instance(),
                     &showRenewReminder);
}

}

void linkDesktopNotifications(MainWindowManager& windows,
                              std::function<void(int trigger)> activateMainWindow)
{
    DesktopNotifier& notifier = DesktopNotifier::instance();
    notifier.registerIdentity();
    QObject::connect(&notifier, &DesktopNotifier::activated, &notifier,
                     [activate = std::move(activateMainWindow)] {
                         if (activate)
                             activate(int(HotLaunchTrigger::PushCard));
                     });
    QObject::connect(&windows, &MainWindowManager::hostWindowCreated, &notifier,
                     [](QWidget* host) { DesktopNotifier::instance().setHostWindow(host); });
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &notifier,
                     [&windows](QWidget*) {
                         DesktopNotifier::instance().setHostWindow(windows.hostWindow());
                         followRoom(windows.chatRoom());
                     });
}

void linkPopupPushes(commerce::InnerPushService& pushes)
{
    QObject::connect(
        &pushes, &commerce::InnerPushService::bottomRightPopupArrived, &DesktopNotifier::instance(),
        [](const nexo::qz::common::BottomRightPopInnerPushMsg& popup) {
            DesktopNotificationData data;
            data.text = QString::fromStdString(popup.content());
            data.imagePath = QString::fromStdString(popup.icon_url());
            data.pushMsgType = DesktopNotificationData::kPopupPush;
            data.cancelText = QString::fromStdString(popup.left_btn_text());
            data.confirmText = QString::fromStdString(popup.right_btn_text());
            const QString jumpUrl = QString::fromStdString(popup.jump_url());
            if (!jumpUrl.isEmpty()) {
                const QList<QString> clicks = statUrls(popup, kClickStats);
                data.onConfirm = [jumpUrl, clicks] {
                    commerce::StatUrlReporter::reportUrls(clicks);
                    openNavUrl(jumpUrl, int(HotLaunchTrigger::PushCard));
                    writeLog(LogInfo, PushRouter::kLogTag, "内 Push 确认按钮点击: jump_url=%s",
                             qUtf8Printable(loggableUrl(QUrl(jumpUrl))));
                };
            }
            const qint64 shown =
                std::clamp<qint64>(popup.show_milli_seconds(), 0, std::numeric_limits<int>::max());
            DesktopNotifier::instance().showCard(data, int(shown));
            commerce::StatUrlReporter::reportUrls(statUrls(popup, kExposureStats));
        });
}

}
