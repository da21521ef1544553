#pragma once

#include "chat/model/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumiaro::chatpage {

/// One press of send: what the user wrote, as the input gave it, and the uploaded addresses of the
/// pictures waiting to go with it, in their order.
struct OutgoingDraft {
    QString text;
    QStringList imageUrls;
};

/// The draft the user is writing: the chat input as sending sees it.
class SendDraft {
public:
    virtual ~SendDraft() = default;
    virtual QString draftText() const = 0;
    /// Empties the text and the picture thumbnails, and gives the edit the focus.
    virtual void clearDraft() = 0;
    /// Empties the text alone, and gives the edit the focus.
    virtual void clearText() = 0;
    virtual void setSendEnabled(bool enabled) = 0;
    /// Says on the send button that the chat is offline, or takes that back.
    virtual void showOffline(bool offline) = 0;
};

/// Where a message goes: the chat room as sending sees it.
class SendTarget {
public:
    virtual ~SendTarget() = default;
    /// Whether the chat connection is up now.
    virtual bool isConnected() const = 0;
    /// The uploaded addresses of the pictures waiting to be sent, in their order.
    virtual QStringList pendingImageUrls() const = 0;
    /// Sends within a send that found the connection `connected` when it began; the room asks
    /// no more. Without a connection the room drops the message and tells the user in the list.
    virtual void sendMessage(const QList<ChatMessage>& elements, bool connected) = 0;
    virtual void clearPendingImages() = 0;
};

/// Turns the draft into one message and keeps the send button honest: it is enabled only while
/// there is something to send and a connection to send it on, and says so while offline. A draft
/// that cannot be sent stays where it is, and the room tells the user that it did not go. GUI
/// thread.
class SendController : public QObject {
    Q_OBJECT

public:
    /// The chat page as the send source.
    static constexpr qint32 kSendSourceChatPage = 1;
    /// The send button's tooltip while offline: the room's own notice.
    static constexpr const char* kOfflineNotice = "未连接，无法发送消息";

    SendController(SendDraft* draft, SendTarget* target, QObject* parent);

    /// Re-evaluates the button over the draft's text; call it on picture changes and connection
    /// changes.
    void updateSendButtonState();
    /// The same for a change of the text to `text`, as the input tells it.
    void updateSendButtonState(const QString& text);
    /// True when a message went out. Without a connection nothing is sent or cleared, and the
    /// room shows its offline notice. Text of blanks alone, with no picture, is cleared. The
    /// connection is asked once, and every step of the send goes by that answer: the room's,
    /// and the button's as the draft is cleared.
    bool send(const OutgoingDraft& draft);

    /// The elements of one message: the trimmed text, then one picture per non-empty address.
    static QList<ChatMessage> buildOutgoing(const QString& trimmedText,
                                            const QStringList& imageUrls, qint64 nowMs);

private:
    bool hasSomethingToSend(const QString& trimmedText) const;
    void showButtonState(bool connected, bool somethingToSend);

    /// Whether the connection is up, asked now or, while a send runs, as that send found it.
    bool connectionUp() const;

    SendDraft* m_draft;
    SendTarget* m_target;
    /// The answer of the send under way; empty between sends.
    std::optional<bool> m_sendConnected;
};

}
