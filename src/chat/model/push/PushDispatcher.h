#pragma once

#include "commerce/EnergyLimitPopupData.h"
#include "net/WireFwd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class QTimer;

namespace nexo::qz::common {
class CommonInnerPushNotifyMsg;
class BottomRightPopInnerPushMsg;
class InnerPushMsg;
class PushMsg;
class SystemRemindMsg;
class VideoRecognizeResult;
}
namespace nexo::qz::e_chat_server {
class SendMessageRsp;
}

namespace lumiaro {

class MessageListModel;

/// Takes the frames of the main websocket apart and hands each push to whom it concerns: the chat
/// stream back to the room, reminders into the list or a popup, red dots to their service. GUI
/// thread.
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
        /// The server has ended the session: sign out, and tell the user why.
        virtual void logoutAndToast(const QString& text) = 0;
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

    /// `room` and `model` outlive the dispatcher.
    PushDispatcher(Room& room, MessageListModel& model, QObject* parent = nullptr,
                   std::chrono::milliseconds energyHangupTimeout = kEnergyHangupTimeout);

    /// One binary frame of the main websocket.
    void handleIncomingMessage(const QByteArray& frame);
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
    void dispatchPushMsg(const nexo::qz::common::PushMsg& push);
    void handleVideoRecognizeResult(const nexo::qz::common::VideoRecognizeResult& result);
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
