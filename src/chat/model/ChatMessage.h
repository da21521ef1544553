#pragma once

#include "proto/e_common.pb.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace lumiaro {

/// Who a chat row speaks for.
enum class ChatMessageSender : int {
    User = 0,
    Bot = 1,
    System = 2, ///< a local notice
    TimeDivider = 3, ///< a centred time label between messages
    Reminder = 4, ///< a reminder pushed by the server, shown as a notice
};

/// One message element as the chat page shows it: the wire content plus display state.
/// A plain value; it travels in QVariant and through queued signals.
struct ChatMessage {
    qint64 msgId = 0;
    qint64 elementMsgId = 0; ///< 0 for local notices, dividers and what the user sends
    ChatMessageSender sender = ChatMessageSender::System;
    qint32 msgType = 1; ///< MSG_TYPE_TEXT
    nexo::qz::common::TextMsgContent text;
    nexo::qz::common::ImageMsgContent image;
    nexo::qz::common::EmoticonMsgContent emoticon;
    nexo::qz::common::VoiceMsgContent voice;
    nexo::qz::common::UpdatedMsgContent updated;
    nexo::qz::common::LinkMsgContent link;
    nexo::qz::common::VideoMsgContent video;
    qint64 sendTime = 0; ///< ms since the epoch
    QString senderId;
    QString chatRoomId;
    QString reqId;
    bool streaming = false;
    qint32 feedbackRating = 0; ///< 0 none, 4 like, 1 dislike
    QByteArray voiceAudio;
    bool hasVoice = false; ///< stays set after voiceAudio is emptied again
    bool imageLoadFailed = false;
    bool coverLoadFailed = false;
    qint32 inputSource = 0; ///< 1 the chat page, 3 the float ball
    qint32 fromSpeech = 0; ///< 1 when the text came from push-to-talk
};

/// The list model role that carries the whole message.
inline constexpr int ChatMessageRole = Qt::UserRole + 1;
/// The list model role that carries elementMsgId (read only).
inline constexpr int ElementMsgIdRole = Qt::UserRole + 2;
/// The list model role that lends the message itself, as the address of a `const ChatMessage` (a
/// `quintptr`) that holds until the model next changes: for measuring and painting a row without
/// copying it.
inline constexpr int ChatMessageViewRole = Qt::UserRole + 3;
/// The list model role that stamps a row's message (a `quint64`): the stamp changes whenever the
/// message does, and no other row of any model in the process ever carries it. What was worked out
/// from a message can be kept by its stamp without looking at the message again.
inline constexpr int ChatRowStampRole = Qt::UserRole + 4;

/// The one way views take a message out of a model value: a copy when the variant holds one,
/// otherwise a default message that QMetaType::convert fills when a conversion exists.
ChatMessage chatMessageFromVariant(const QVariant& value);

} // namespace lumiaro

Q_DECLARE_METATYPE(lumiaro::ChatMessage)
