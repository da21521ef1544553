#pragma once

#include "commerce/EnergyLimitPopupData.h"

#include <QObject>
#include <QString>

#include <chrono>

class PushRouter;
class QTimer;

namespace nexo::qz::common {
class CommonInnerPushNotifyMsg;
class BottomRightPopInnerPushMsg;
class InnerPushMsg;
class PushMsg;
class SystemRemindMsg;
}
namespace nexo::qz::e_chat_server {
class SendMessageRsp;
}

namespace lumiaro {

class MessageListModel;

/// The room's share of the pushes: the chat stream goes back to the room, reminders into the list
/// or a popup, and the notifications that name a character are held back while the user is busy
/// with another. GUI thread.
///
/// Its state stands for the view model's m_energyHangupPending, m_lastSuppressedBotId and
/// m_lastSuppressedAt.
class PushDispatcher : public QObject {
    Q_OBJECT

public:
    /// What the dispatcher needs of the room it belongs to.
    class Room {
    public:
        virtual ~Room() = default;
        /// A response of the chat stream, with its push type (1 chat, 3 interactive chat).
        virtual void handleSendMessageRsp(const nexo::qz::e_chat_server::SendMessageRsp& response,
                                          int pushType) = 0;
        /// A reply is being generated.
        virtual bool generating() const = 0;
        /// A voice call runs.
        virtual bool inVoiceCall() const = 0;
        virtual void pauseCurrentReply() = 0;
        /// Queues speech to play; the room calls `onTtsQueueFinished` once the queue has run dry.
        virtual void playTtsUrl(const QString& url) = 0;
        virtual void interruptVoiceCall() = 0;
    };

    static constexpr std::chrono::milliseconds kEnergyHangupTimeout{10000};
    /// A push suppressed for naming another agent is logged again only after this long.
    static constexpr qint64 kSuppressionMemoryMs = 300000;

    /// `room` and `model` outlive the dispatcher; it hears `router`'s pushes while it lives.
    PushDispatcher(Room& room, MessageListModel& model, PushRouter& router,
                   QObject* parent = nullptr,
                   std::chrono::milliseconds energyHangupTimeout = kEnergyHangupTimeout);
    /// True when an inner push that leads to `jumpUrl` names another agent than the one the user
    /// is busy with, in a game or a call.
    bool shouldSuppressPushForBotMismatch(const QString& jumpUrl);
    /// The speech queue has run dry: hangs up when the energy line was what it waited for.
    void onTtsQueueFinished();
    /// A queued speech file failed: hangs up at once when the energy line was what it waited for.
    void onTtsQueueFailed();
    /// The call ended by other means: nothing is left to hang up.
    void cancelEnergyHangup();

    bool energyHangupPending() const { return m_energyHangupPending; }

signals:
    void energyLimitPopupRequested(const EnergyLimitPopupData& data);
    void energyBalanceRefreshRequested();

private:
    void subscribe(PushRouter& router);
    void handleChatStream(const nexo::qz::common::PushMsg& push);
    void handleInnerPushMsg(const nexo::qz::common::InnerPushMsg& push);
    void handleCommonNotify(const nexo::qz::common::CommonInnerPushNotifyMsg& notify);
    void handleBottomRightPopup(const nexo::qz::common::BottomRightPopInnerPushMsg& popup);
    void handleSystemRemindMsg(const nexo::qz::common::SystemRemindMsg& remind);
    void onVoiceEnergyDepleted(const QString& voiceLine);
    void handleAntiAddictionRemind(const nexo::qz::common::SystemRemindMsg& remind);
    void handleRenewRemind(const nexo::qz::common::SystemRemindMsg& remind);
    void hangUpAfterEnergyLine(const char* logLine, int level);

    Room& m_room;
    MessageListModel& m_model;
    QTimer* m_energyHangupTimer;
    bool m_energyHangupPending = false;
    QString m_lastSuppressedBotId;
    qint64 m_lastSuppressedAt = 0;
};

} // namespace lumiaro
