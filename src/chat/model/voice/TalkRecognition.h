#pragma once

#include "chat/model/ChatMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class NyoPbRequest;

namespace lumiaro {

/// How a push-to-talk take is sent once it is recognised.
struct TalkAsrSendOptions {
    qint32 inputSource = 1; ///< copied into the message; 1 the chat page
    bool forwardToFloat = true; ///< the float window shows the text as the user's, too
};

/// Has a push-to-talk take recognised by the server and hands the text on as the user's typed
/// message, marked as spoken. Every failure ends in a notice in the chat, and nothing is sent.
/// GUI thread.
class TalkRecognition : public QObject {
    Q_OBJECT

public:
    /// Nothing is owned; without a request object every take fails with a notice.
    TalkRecognition(NyoPbRequest* request, QObject* parent = nullptr);

    /// `pcm` is 16 kHz mono 16-bit; empty for a take that was too short.
    void talkReleaseAndSend(const QByteArray& pcm, const TalkAsrSendOptions& options);

signals:
    /// The recognised text, to be sent as the user's message.
    void sendRequested(QList<ChatMessage> messages);
    /// The recognised text, for the float window.
    void floatTextRequested(nexo::qz::common::TextMsgContent textContent, bool fromBot);
    /// A local notice for the chat.
    void noticeRequested(QString text);

private:
    void onRecognised(const QByteArray& buffer, const TalkAsrSendOptions& options);

    NyoPbRequest* m_request;
};

}
