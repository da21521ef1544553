#include "float/notify/DesktopNotifier.h"

#include "core/log/Log.h"
#include "float/notify/DesktopNotification.h"
#include "platform/Registry.h"
#include "platform/desktop/SystemNotifications.h"
#include "ui/style/DesignScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr char kTag[] = "DesktopNotifier";
constexpr char kIconResource[] = ":/Lumiaro/resources/app_icon.png";

/// A switch of the registry: a number of its own where one is stored, else on. The registry keeps
/// text; a switch is stored as its decimal number.
quint32 switchValue(const char* key, const char* name)
{
    const std::optional<std::string> stored = platform::registry::read(key, name);
    if (!stored)
        return 1;
    bool ok = false;
    const quint32 value = QString::fromStdString(*stored).toUInt(&ok);
    return ok ? value : 1;
}

const char* closeReasonName(platform::SystemNotifications::CloseReason reason)
{
    using Reason = platform::SystemNotifications::CloseReason;
    switch (reason) {
    case Reason::UserCanceled:
        return "UserCanceled";
    case Reason::ApplicationHidden:
        return "ApplicationHidden";
    case Reason::TimedOut:
        return "TimedOut";
    default:
        return "Unknown";
    }
}

}

DesktopNotifier::DesktopNotifier(platform::SystemNotifications& system, QObject* parent)
    : QObject(parent)
    , system_(system)
{
    connect(&system, &platform::SystemNotifications::activated, this,
            &DesktopNotifier::onToastActivated);
    connect(&system, &platform::SystemNotifications::dismissed, this,
            [](quint64 id, platform::SystemNotifications::CloseReason reason) {
                writeLog(LogInfo, kTag, "toast dismissed, id=%llu reason=%s",
                         static_cast<unsigned long long>(id), closeReasonName(reason));
            });
    connect(&system, &platform::SystemNotifications::failed, this,
            [this](quint64 id, quint32 code, const QString&) { onToastFailed(id, code); });
}

QString DesktopNotifier::extractToastIcon()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        writeLog(LogWarning, kTag, "AppDataLocation is empty, skip icon extraction");
        return {};
    }
    if (!QDir().mkpath(folder)) {
        writeLog(LogWarning, kTag, "mkpath failed: %s", qUtf8Printable(folder));
        return {};
    }
    const QString target = folder + QLatin1Char('/') + QLatin1String(kIconFileName);
    const QFileInfo resource{QString::fromLatin1(kIconResource)};
    if (!resource.exists()) {
        writeLog(LogWarning, kTag, "app icon resource missing: %s", kIconResource);
        return {};
    }
    const QFileInfo existing(target);
    if (existing.exists() && existing.size() == resource.size())
        return QDir::toNativeSeparators(target);
    if (existing.exists()) {
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(target);
    }
    if (!QFile::copy(resource.filePath(), target)) {
        writeLog(LogWarning, kTag, "extract app icon failed: %s", qUtf8Printable(target));
        return {};
    }
    // A copy of a resource is read-only; the next start may have to replace it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return QDir::toNativeSeparators(target);
}

bool DesktopNotifier::registerAppUserModelId(const QString& iconPath)
{
    // Without the name the identity is not registered, but the icon is still written.
    bool named = true;
    if (!platform::registry::write(kIdentityKey, "DisplayName", kDisplayName)) {
        writeLog(LogWarning, kTag, "RegSetValueExW failed, value=%s status=%ld", "DisplayName", 0L);
        named = false;
    }
    if (!iconPath.isEmpty()
        && !platform::registry::write(kIdentityKey, "IconUri", iconPath.toStdString()))
        writeLog(LogWarning, kTag, "RegSetValueExW failed, value=%s status=%ld", "IconUri", 0L);
    return named;
}

bool DesktopNotifier::isToastAllowed()
{
    if (switchValue(kToastSwitchKey, "ToastEnabled") == 0) {
        writeLog(LogWarning, kTag, "toast disabled globally (PushNotifications\\ToastEnabled=0)");
        return false;
    }
    if (switchValue(kAppSwitchKey, "Enabled") == 0) {
        writeLog(LogWarning, kTag,
                 "toast disabled for this app (Notifications\\Settings\\%s\\Enabled=0)",
                 kAppUserModelId);
        return false;
    }
    return true;
}

bool DesktopNotifier::registerIdentity()
{
    if (attempted_)
        return registered_;
    attempted_ = true;
    icon_path_ = extractToastIcon();
    system_.setIdentity(QString::fromUtf8(kDisplayName), icon_path_);
    registered_ = registerAppUserModelId(icon_path_);
    writeLog(LogInfo, kTag, "identity registered=%d aumid=%s icon=%s", int(registered_),
             kAppUserModelId, icon_path_.isEmpty() ? "(none)" : qUtf8Printable(icon_path_));
    return registered_;
}

bool DesktopNotifier::submitToast(const DesktopNotificationData& data)
{
    if (!registerIdentity())
        return false;
    if (!system_.available()) {
        writeLog(LogWarning, kTag, "toast unavailable: no notification service in the session");
        return false;
    }
    if (!isToastAllowed())
        return false;
    const quint64 id = system_.show(data.title, data.text);
    if (id == 0) {
        writeLog(LogWarning, kTag, "show toast failed: the notification service went away");
        return false;
    }
    pending_toasts_[id] = data;
    while (pending_toasts_.size() > kPendingToastsKept)
        pending_toasts_.erase(pending_toasts_.begin());
    writeLog(LogInfo, kTag, "toast submitted, id=%llu title=%s",
             static_cast<unsigned long long>(id), qUtf8Printable(data.title));
    return true;
}

void DesktopNotifier::onToastActivated(quint64 id)
{
    writeLog(LogInfo, kTag, "toast activated, id=%llu", static_cast<unsigned long long>(id));
    std::function<void()> confirm;
    if (const auto found = pending_toasts_.find(id); found != pending_toasts_.end()) {
        confirm = found->second.onConfirm;
        pending_toasts_.erase(found);
    }
    if (confirm)
        confirm();
    else
        emit activated();
}

void DesktopNotifier::onToastFailed(quint64 id, quint32 code)
{
    const auto found = pending_toasts_.find(id);
    if (found == pending_toasts_.end()) {
        writeLog(LogWarning, kTag, "toast failed, id=%llu hr=0x%08X (entry already evicted)",
                 static_cast<unsigned long long>(id), code);
        return;
    }
    const DesktopNotificationData data = found->second;
    pending_toasts_.erase(found);
    writeLog(LogWarning, kTag, "toast failed, id=%llu hr=0x%08X, fallback to custom card",
             static_cast<unsigned long long>(id), code);
    writeLog(LogInfo, kTag, "system toast unavailable (%s), fallback to custom card",
             "async-failed");
    showCard(data, kFallbackCardMs);
}

void DesktopNotifier::withdrawCard()
{
    if (DesktopNotification* card = current_card_) {
        current_card_.clear();
        card->dismiss();
    }
}

void DesktopNotifier::showCard(const DesktopNotificationData& data, int displayMs)
{
    withdrawCard();
    auto* card = new DesktopNotification(DesignScale::scale(host_window_.data()));
    DesktopNotificationData copy = data;
    if (!copy.onConfirm) {
        const QPointer<DesktopNotifier> self(this);
        copy.onConfirm = [self] {
            if (self)
                emit self->activated();
        };
    }
    card->setData(copy);
    const QPointer<DesktopNotification> guarded(card);
    connect(card, &DesktopNotification::dismissed, this, [this, guarded] {
        if (current_card_ == guarded)
            current_card_.clear();
    });
    current_card_ = card;
    card->present(displayMs);
}

DesktopNotification* DesktopNotifier::currentCard() const
{
    return current_card_;
}

void DesktopNotifier::setHostWindow(QWidget* window)
{
    host_window_ = window;
}
