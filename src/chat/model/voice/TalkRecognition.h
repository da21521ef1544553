#pragma once

#include "chat/model/ChatMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <map>

class NyoPbRequest;

namespace lumiaro {

/// How a push-to-talk take is sent once it is recognised.
struct TalkAsrSendOptions {
    qint32 inputSource = 1; ///< copied into the message; 1 the chat page
    bool forwardToFloat = true; ///< the float window shows the text as the user's, too
};

/// Has a push-to-talk take recognised by the server and hands the text on as the user's typed
/// message, marked as spoken. Every failure ends in a notice in the chat, and nothing is sent.
/// Takes are answered in the order they were spoken, however their recognitions return.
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
    /// Keeps what the answer to `take` does until every earlier take has had its answer.
    void settle(quint64 take, std::function<void()> outcome);

    NyoPbRequest* m_request;
    /// The number the next take sent for recognition gets.
    quint64 m_nextTake = 0;
    /// The oldest take whose answer has not been given yet.
    quint64 m_nextToSettle = 0;
    /// Answers that came before those of earlier takes, by take.
    std::map<quint64, std::function<void()>> m_settled;
};

}
