#pragma once

#include "commerce/EnergyLimitPopupData.h"

#include <QObject>
#include <QString>

#include <chrono>

class PushRouter;
class QTimer;

namespace nexo::qz::common {
class PushMsg;
class SystemRemindMsg;
}
namespace nexo::qz::e_chat_server {
class SendMessageRsp;
}

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class MessageListModel;

/// The room's share of the pushes: the chat stream goes back to the room, and the system's
/// reminders into the list, a popup or the end of a call. GUI thread.
///
/// Its state stands for the view model's m_energyHangupPending.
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

    /// `room`, `model` and `play` outlive the dispatcher; it hears `router`'s pushes while it
    /// lives.
    PushDispatcher(Room& room, MessageListModel& model, PushRouter& router,
                   const buddy::BuddyPlayStatus& play, QObject* parent = nullptr,
                   std::chrono::milliseconds energyHangupTimeout = kEnergyHangupTimeout);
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
    /// A membership renewal reminder for the desktop, with its trimmed text.
    void renewReminderArrived(const QString& text);

private:
    void subscribe(PushRouter& router);
    void handleChatStream(const nexo::qz::common::PushMsg& push);
    void handleSystemRemindMsg(const nexo::qz::common::SystemRemindMsg& remind);
    void onVoiceEnergyDepleted(const QString& voiceLine);
    void handleAntiAddictionRemind(const nexo::qz::common::SystemRemindMsg& remind);
    void handleRenewRemind(const nexo::qz::common::SystemRemindMsg& remind);
    void hangUpAfterEnergyLine(const char* logLine, int level);

    Room& m_room;
    MessageListModel& m_model;
    const buddy::BuddyPlayStatus& m_play;
    QTimer* m_energyHangupTimer;
    bool m_energyHangupPending = false;
};

} // namespace lumiaro
