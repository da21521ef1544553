#pragma once

#include "chat/model/ChatMessage.h"
#include "proto/e_common.pb.h"

#include <QObject>

#include <functional>

namespace lumiaro {

class MessageListModel;

namespace buddy {
class BuddyPlayStatus;
}

/// Turns the elements of the reply stream into rows of the message list: a growing element keeps
/// its one row, an image update patches the row it names, and the recognised speech of a call
/// becomes the user's row. Feeds the float window's streaming text. GUI thread.
class StreamElementConverter : public QObject {
    Q_OBJECT

public:
    using MsgInfo = nexo::qz::common::MsgInfo;
    using MsgElement = nexo::qz::common::MsgElement;
    /// Appends a time divider before a new row at this time, when one is due.
    using TimeDividerInserter = std::function<void(qint64 timeMs)>;

    /// Strategy hints go to the pending medium of `play`, which must outlive it.
    StreamElementConverter(MessageListModel* model, const buddy::BuddyPlayStatus& play,
                           QObject* parent = nullptr);

    void setTimeDividerInserter(TimeDividerInserter inserter);

    /// `reqId` tags the row; `roomId` stands in for a response without one.
    void handleMsgElement(const MsgInfo& info, int event, const MsgElement& element,
                          const QString& reqId, const QString& roomId);
    void mergeUpdatedMessage(const ChatMessage& update);
    void handleAudioStreamText(const MsgInfo& info, const QString& reqId);
    void dispatchFloatStreamingText(const nexo::qz::common::TextMsgContent& text, bool fromBot);
    /// Hands a strategy hint's video or image to the play session's strategy window.
    void syncGameStrategyMedia(const MsgElement& element);

    /// The message was sent by the signed-in user.
    static bool isFromCurrentUser(const MsgInfo& info);
    static bool isSupportedMsgType(int msgType);

signals:
    void floatTextUpdated(const nexo::qz::common::TextMsgContent& textContent, bool from_bot);

private:
    void insertTimeDividerIfNeeded(qint64 timeMs);
    /// Keeps what the stored row has and the new one lacks (voice audio, load marks).
    void keepStoredState(ChatMessage& incoming, const ChatMessage& stored) const;

    MessageListModel* m_model;
    const buddy::BuddyPlayStatus& m_play;
    TimeDividerInserter m_insertDivider;
};

} // namespace lumiaro
