/*
 * Turns a draft into message elements, passes them to the target and derives the send button's
 * state from the connection and the content. A button update normally asks the target whether it
 * is connected, but while send() runs it reads the answer stored in m_sendConnected. Draft and
 * target are plain pointers that are tested for null and not deleted here.
 */
#include "chat/mainpage/SendController.h"

#include "core/log/Log.h"

#include <QDateTime>
#include <QScopeGuard>

namespace lumiaro::chatpage {
namespace {

constexpr qint32 kMsgTypeText = 1;
constexpr qint32 kMsgTypeImage = 3;

ChatMessage outgoing(qint32 type, qint64 nowMs)
{
    ChatMessage message;
    message.sender = ChatMessageSender::User;
    message.msgType = type;
    message.sendTime = nowMs;
    message.inputSource = SendController::kSendSourceChatPage;
    message.fromSpeech = 0;
    return message;
}

}

SendController::SendController(SendDraft* draft, SendTarget* target, QObject* parent)
    : QObject(parent)
    , m_draft(draft)
    , m_target(target)
{
}

void SendController::updateSendButtonState()
{
    if (m_draft)
        updateSendButtonState(m_draft->draftText());
}

void SendController::updateSendButtonState(const QString& text)
{
    if (!m_draft)
        return;
    // Blanks alone do not enable the button: "  " trims to empty, so it then depends on waiting
    // pictures.
    showButtonState(connectionUp(), hasSomethingToSend(text.trimmed()));
}

bool SendController::connectionUp() const
{
    // The optional is tested for holding a value, not for being true, so a stored false also
    // counts as the answer.
    if (m_sendConnected)
        return *m_sendConnected;
    return m_target && m_target->isConnected();
}

void SendController::showButtonState(bool connected, bool somethingToSend)
{
    m_draft->setSendEnabled(connected && somethingToSend);
    m_draft->showOffline(!connected);
}

bool SendController::send(const OutgoingDraft& draft)
{
    if (!m_draft || !m_target)
        return false;
    const QString text = draft.text.trimmed();
    // Pictures without text are enough to go on; only when both are missing is the text cleared,
    // which removes leftover blanks.
    if (text.isEmpty() && draft.imageUrls.isEmpty()) {
        m_draft->clearText();
        return false;
    }
    const QList<ChatMessage> elements =
        buildOutgoing(text, draft.imageUrls, QDateTime::currentMSecsSinceEpoch());
    // Reached when there is no text and the picture addresses are all empty strings: the list
    // passes the test above but yields no element.
    if (elements.isEmpty())
        return false;
    const bool connected = m_target->isConnected();
    // What the send's own steps set off on the way (the cleared draft, the pictures gone) goes by
    // this answer, not by another question.
    m_sendConnected = connected;
    // Resets the stored answer on both returns below; if it stayed, later button updates would
    // keep using an outdated connection state.
    const auto answered = qScopeGuard([this] { m_sendConnected.reset(); });
    if (!connected) {
        // Enter reaches here with the button disabled. The room drops the message and says so in
        // the list; what the user wrote stays for when the connection is back.
        writeLog(LogWarning, "ChatMainPage", "onSendClicked: 聊天连接未就绪，保留草稿");
        m_target->sendMessage(elements, false);
        // The draft was kept, so there is still something to send; the button is disabled by the
        // missing connection alone.
        showButtonState(false, true);
        return false;
    }
    m_target->sendMessage(elements, true);
    // The elements already hold their own copies of the addresses, so clearing the room's pictures
    // cannot affect the message.
    m_target->clearPendingImages();
    m_draft->clearDraft();
    // The draft and the pictures are gone: nothing is left to send.
    showButtonState(true, false);
    return true;
}

// For example, "hi" with the addresses "a", "" and "b" gives three elements: the text, picture a
// and picture b, all with the same `nowMs`.
QList<ChatMessage> SendController::buildOutgoing(const QString& trimmedText,
                                                 const QStringList& imageUrls, qint64 nowMs)
{
    QList<ChatMessage> elements;
    if (!trimmedText.isEmpty()) {
        ChatMessage text = outgoing(kMsgTypeText, nowMs);
        text.text.set_text(trimmedText.toStdString());
        elements.append(text);
    }
    for (const QString& url : imageUrls) {
        if (url.isEmpty())
            continue;
        ChatMessage image = outgoing(kMsgTypeImage, nowMs);
        // Pictures take source and speech flag from the first element, which is the text or,
        // without text, the first picture, so the whole message agrees on them.
        if (!elements.isEmpty()) {
            image.inputSource = elements.first().inputSource;
            image.fromSpeech = elements.first().fromSpeech;
        }
        image.image.set_image_url(url.toStdString());
        image.image.set_audit_status(nexo::qz::common::AUDIT_STATUS_AUDITING);
        elements.append(image);
    }
    return elements;
}

bool SendController::hasSomethingToSend(const QString& trimmedText) const
{
    return !trimmedText.isEmpty() || (m_target && !m_target->pendingImageUrls().isEmpty());
}

}
