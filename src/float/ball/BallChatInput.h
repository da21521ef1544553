#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QPushButton;
class QTextDocument;
class QTextEdit;

namespace lumiaro {

class PopupBallModel;

/// What the ball's chat input holds: the user's words until they are sent, or a line of the
/// room's shown in it for 3 s, with the user's words kept aside until the line goes. The send
/// button is on while there is something to send, and the input is read-only for a line shown
/// during a call. GUI thread.
class BallChatInput : public QObject {
    Q_OBJECT

public:
    BallChatInput(QTextEdit* input, QPushButton* send, PopupBallModel* model, QObject* parent);

    /// The trimmed words to send; empty when there are none or a shown line holds the input.
    QString sendable() const;
    /// After a send: the input and what was kept aside are empty.
    void clearAfterSend();
    /// Shows `document`, which the input takes over, for 3 s.
    void showDocument(QTextDocument* document);
    /// Shows `text` for 3 s.
    void showText(const QString& text);
    /// The shown line's 3 s are over: the user's words come back.
    void endShownLine();
    /// The user wants to type: a shown line goes at once.
    void backToEditing();
    /// The send button follows the words typed; during a call it is left as it is.
    void updateSendButton();
    /// The words typed changed.
    void onTextChanged();
    /// Empty and editable, as in a ball never used.
    void reset();

signals:
    /// A shown line went and the user's words are back.
    void shownLineGone();

private:
    /// The input shows a line of the room's from now on; what the user typed is kept aside.
    void holdForLine();
    void disableSend();
    void giveBack();

    QTextEdit* input_;
    QPushButton* send_;
    PopupBallModel* model_;
    /// What the user had typed when a shown line took the input; it comes back afterwards.
    QString draft_;
    QTimer display_;
};

}
