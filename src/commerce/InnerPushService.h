#pragma once

#include <QObject>
#include <QString>

#include <functional>

class PushRouter;

namespace nexo::qz::common {
class BottomRightPopInnerPushMsg;
class CommonInnerPushNotifyMsg;
class InnerPushMsg;
}

namespace lumiaro::buddy {
class BuddyPlayStatus;
}

namespace commerce {

/// The in-app pushes of the operating content: notifications for the tray's preview and cards for
/// the corner of the screen, with the pings of their arrival. A notification that names another
/// character than the one the user is busy with, in a game or a call, is held back. GUI thread.
class InnerPushService : public QObject {
    Q_OBJECT

public:
    /// Whether a voice call runs in the current room.
    using CallProbe = std::function<bool()>;

    /// A push suppressed for naming another agent is logged again only after this long.
    static constexpr qint64 kSuppressionMemoryMs = 300000;

    /// Hears `router`'s inner pushes while it lives; the user is in a game while `play` plays,
    /// which must outlive it.
    InnerPushService(PushRouter& router, const lumiaro::buddy::BuddyPlayStatus& play,
                     CallProbe inVoiceCall, QObject* parent = nullptr);

    /// True when an inner push that leads to `jumpUrl` names another agent than the one the user
    /// is busy with, in a game or a call.
    bool shouldSuppressPushForBotMismatch(const QString& jumpUrl);

signals:
    /// A common notification for the tray's preview; its arrival ping is the preview's to send.
    void commonNotifyArrived(const nexo::qz::common::CommonInnerPushNotifyMsg& notify);
    /// A card for the corner of the screen, its arrival already pinged; its exposure ping is the
    /// card's to send once shown.
    void bottomRightPopupArrived(const nexo::qz::common::BottomRightPopInnerPushMsg& popup);

private:
    void handleInnerPushMsg(const nexo::qz::common::InnerPushMsg& push);
    void handleCommonNotify(const nexo::qz::common::CommonInnerPushNotifyMsg& notify);
    void handleBottomRightPopup(const nexo::qz::common::BottomRightPopInnerPushMsg& popup);

    const lumiaro::buddy::BuddyPlayStatus& m_play;
    const CallProbe m_inVoiceCall;
    QString m_lastSuppressedBotId;
    qint64 m_lastSuppressedAt = 0;
};

}
