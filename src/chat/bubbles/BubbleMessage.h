#pragma once

#include "chat/model/ChatMessage.h"

#include <QSize>

/// How the chat list sorts a message into the kinds of rows it paints.
namespace lumiaro::bubble {

inline constexpr int kMsgTypeText = 1;
inline constexpr int kMsgTypeImage = 3;
inline constexpr int kMsgTypeEmoticon = 4;
inline constexpr int kMsgTypeVideo = 32;
inline constexpr int kGenStatusGenerating = 1;
inline constexpr int kGenStatusFailed = 3;
inline constexpr int kAuditNotPassed = 3;

/// The largest picture boxes, landscape (and square) and portrait, in design pixels.
inline constexpr QSize kLandscapeBox{342, 192};
inline constexpr QSize kPortraitBox{108, 192};

inline int roleOf(const ChatMessage& m)
{
    return static_cast<int>(m.sender);
}
inline bool isUser(const ChatMessage& m)
{
    return m.sender == ChatMessageSender::User;
}
inline bool isBot(const ChatMessage& m)
{
    return m.sender == ChatMessageSender::Bot;
}

/// Local notices, time dividers and reminders: a centred line of text.
inline bool isNotice(const ChatMessage& m)
{
    return m.sender == ChatMessageSender::System || m.sender == ChatMessageSender::TimeDivider
           || m.sender == ChatMessageSender::Reminder;
}

/// A user or bot text without any text: a row of no height.
inline bool isEmpty(const ChatMessage& m)
{
    return (isUser(m) || isBot(m)) && m.msgType == kMsgTypeText && m.text.text().empty();
}

/// Pictures, and emoticons that come as a picture of their own.
inline bool isImageBubble(const ChatMessage& m)
{
    return m.msgType == kMsgTypeImage
           || (m.msgType == kMsgTypeEmoticon && !m.image.image_url().empty());
}

inline bool isVideo(const ChatMessage& m)
{
    return m.msgType == kMsgTypeVideo;
}

/// A message of the character that can be listened to.
inline bool hasVoice(const ChatMessage& m)
{
    return !isUser(m) && (!m.voiceAudio.isEmpty() || !m.voice.tts_url().empty() || m.hasVoice);
}

inline QString imageAddress(const ChatMessage& m)
{
    return QString::fromStdString(m.image.image_url());
}
inline QString coverAddress(const ChatMessage& m)
{
    return QString::fromStdString(m.video.cover_url());
}
inline int genStatus(const ChatMessage& m)
{
    return int(m.image.gen_result().gen_status());
}

/// Design pixels at a scale, halves away from zero.
inline int R(double value)
{
    return value >= 0 ? int(value + 0.5) : int(value - 0.5);
}

/// A scale that is not positive counts as 0.6.
inline double sanitizedScale(double s)
{
    return s > 0 ? s : 0.6;
}

} // namespace lumiaro::bubble
