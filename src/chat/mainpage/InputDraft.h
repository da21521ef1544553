#pragma once

#include "chat/mainpage/SendController.h"

#include <QPointer>

namespace lumiaro {

class ChatInputWidget;

namespace chatpage {

/// The page's chat input as sending sees it: its text, its clearing once a message went, its send
/// button, and the picture attached to it. Over an input that is gone, it does nothing.
class InputDraft : public SendDraft {
public:
    explicit InputDraft(ChatInputWidget* input);

    QString draftText() const override;
    void clearDraft() override;
    void clearText() override;
    void setSendEnabled(bool enabled) override;
    void showOffline(bool offline) override;
    /// Shows the picture at `path` in the input as the one to go with the next message. False,
    /// and no picture shown, when the input cannot show that file.
    bool attachPicture(const QString& path);
    /// Takes the picture out of the input, as a sent message does.
    void detachPicture();
    /// The file of the picture the input shows; empty without one.
    QString attachedPicture() const;

private:
    QPointer<ChatInputWidget> m_input;
};

}
}
