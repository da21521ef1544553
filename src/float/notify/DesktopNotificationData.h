#pragma once

#include <QString>

#include <functional>

/// What every desktop notification is made from: the system's bubble shows the title and the
/// text, the program's own card the picture, the text and up to two buttons. Copied by whoever
/// shows it.
struct DesktopNotificationData {
    /// Kinds of notification, as the card's analytics name them.
    static constexpr int kScreenShare = 0;
    static constexpr int kRenewalReminder = 1;
    static constexpr int kPopupPush = 2;

    QString title;
    QString text;
    /// A resource, a local path or a web address; empty for the placeholder.
    QString imagePath;
    int pushMsgType = 0;
    /// Empty hides the button.
    QString cancelText;
    std::function<void()> onCancel;
    QString confirmText;
    /// Also run when the system's bubble is clicked.
    std::function<void()> onConfirm;
    /// Run once when the card has finished closing, whatever closed it.
    std::function<void()> onClosed;
};
