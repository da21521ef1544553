/*
 * Connects the desktop notifier to the windows, the login session and the pushes that end up as
 * cards. linkDesktopNotifications keeps the notifier's host window current, passes its activation
 * on to the application, withdraws the card at logout and follows chat rooms for renewal
 * reminders. linkPopupPushes builds a card from each popup push and reports its exposure and click
 * URLs. The notifier is the context of every connection, so none of them fires after it is
 * destroyed.
 */
#include "app/links/NotifyLink.h"

#include "app/links/OpenNavUrl.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/InnerPushService.h"
#include "commerce/StatUrlReporter.h"
#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"
#include "float/notify/DesktopNotifier.h"
#include "mainwindow/MainWindowManager.h"
#include "net/PushRouter.h"
#include "net/UserSession.h"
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
    // A push without an entry for the key gives an empty list, so callers need no check of their
    // own.
    QList<QString> urls;
    const auto found = popup.stat_infos().find(key);
    if (found == popup.stat_infos().end())
        return urls;
    for (const std::string& url : found->second.stat_urls())
        urls.append(QString::fromStdString(url));
    return urls;
}

void showRenewReminder(DesktopNotifier& notifier, const QString& text)
{
    DesktopNotificationData data;
    data.title = QString::fromUtf8("续费提醒");
    data.text = text;
    data.imagePath = QString::fromLatin1(kRenewIcon);
    data.pushMsgType = DesktopNotificationData::kRenewalReminder;
    data.confirmText = QString::fromUtf8("打开澜屿境");
    // The system toast comes first; the program's own card is shown only when the toast is
    // refused, so the reminder does not appear twice.
    if (notifier.submitToast(data))
        return;
    writeLog(LogInfo, "DesktopNotifier", "system toast unavailable (%s), fallback to custom card",
             "sync-reject");
    notifier.showCard(data, DesktopNotifier::kFallbackCardMs);
}

/// The room of each character on show tells its renewal reminders once.
void followRoom(DesktopNotifier& notifier, ChatRoomViewModel* room)
{
    // Remembers the room connected last, because the signal that leads here can come again with
    // the same room, and a second connection would show each reminder twice. The guarded pointer
    // clears itself when the room is deleted, so a new room that happens to get the same address
    // is still followed.
    static QPointer<ChatRoomViewModel> followed;
    if (!room || room == followed)
        return;
    followed = room;
    QObject::connect(room, &ChatRoomViewModel::renewReminderArrived, &notifier,
                     [&notifier](const QString& text) { showRenewReminder(notifier, text); });
}

}

void linkDesktopNotifications(DesktopNotifier& notifier, MainWindowManager& windows,
                              std::function<void(int trigger)> activateMainWindow)
{
    notifier.registerIdentity();
    QObject::connect(&notifier, &DesktopNotifier::activated, &notifier,
                     [activate = std::move(activateMainWindow)] {
                         // The callback may be empty; the activation is then ignored.
                         if (activate)
                             activate(int(HotLaunchTrigger::PushCard));
                     });
    // A card belongs to the user who was signed in when it came: the next one must not answer it.
    QObject::connect(&UserSession::instance(), &UserSession::aboutToLogout, &notifier,
                     [&notifier] { notifier.withdrawCard(); });
    QObject::connect(&windows, &MainWindowManager::hostWindowCreated, &notifier,
                     [&notifier](QWidget* host) { notifier.setHostWindow(host); });
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &notifier,
                     [&notifier, &windows](QWidget*) {
                         // The host window is set here as well as on its own creation signal, read
                         // from the navigator because the signal's widget is not used. The chat
                         // room may still be null, which followRoom skips.
                         notifier.setHostWindow(windows.hostWindow());
                         followRoom(notifier, windows.chatRoom());
                     });
}

void linkPopupPushes(DesktopNotifier& notifier, commerce::InnerPushService& pushes)
{
    QObject::connect(&pushes, &commerce::InnerPushService::bottomRightPopupArrived, &notifier,
                     [&notifier](const nexo::qz::common::BottomRightPopInnerPushMsg& popup) {
                         DesktopNotificationData data;
                         data.text = QString::fromStdString(popup.content());
                         data.imagePath = QString::fromStdString(popup.icon_url());
                         data.pushMsgType = DesktopNotificationData::kPopupPush;
                         data.cancelText = QString::fromStdString(popup.left_btn_text());
                         data.confirmText = QString::fromStdString(popup.right_btn_text());
                         const QString jumpUrl = QString::fromStdString(popup.jump_url());
                         // Without a jump URL the confirm button keeps its text but gets no
                         // action, so no click is reported for it either.
                         if (!jumpUrl.isEmpty()) {
                             const QList<QString> clicks = statUrls(popup, kClickStats);
                             // The link and URLs are captured by value, since the button may be
                             // pressed long after the signal's popup reference has ended.
                             data.onConfirm = [jumpUrl, clicks] {
                                 commerce::StatUrlReporter::reportUrls(clicks);
                                 // The card's own click is the push-card trigger; its link
                                 // comes with no trigger of its own.
                                 openNavUrl(jumpUrl, 0);
                                 writeLog(LogInfo, PushRouter::kLogTag,
                                          "内 Push 确认按钮点击: jump_url=%s",
                                          qUtf8Printable(loggableUrl(QUrl(jumpUrl))));
                             };
                         }
                         // The time is brought into the range of int before the cast below: -5
                         // becomes 0, and 3000000000 becomes 2147483647 instead of overflowing.
                         // Zero is also the value the consent cards pass for a card that stays
                         // until it is answered.
                         const qint64 shown = std::clamp<qint64>(popup.show_milli_seconds(), 0,
                                                                 std::numeric_limits<int>::max());
                         notifier.showCard(data, int(shown));
                         // Exposure is reported once the card has been handed to the notifier,
                         // whether or not the user reacts to it.
                         commerce::StatUrlReporter::reportUrls(statUrls(popup, kExposureStats));
                     });
}

}
