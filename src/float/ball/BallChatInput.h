#pragma once

#include "core/config/HotkeyId.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

class QEvent;
class QPushButton;
class QTextDocument;
class QTextEdit;

namespace lumiaro {

class BallDesktopPresence;
class PopupBallModel;

/// What the ball's chat input holds: the user's words until they are sent, or a line of the
/// room's shown in it for 3 s, with the user's words kept aside until the line goes. The send
/// button is on while there is something to send, and the input is read-only for a line shown
/// during a call. It also keeps the input's look at the ball's scale and its hint, sends on
/// Return, and tells when a click into it wants the keyboard and when the focus left the ball's
/// window. GUI thread.
class BallChatInput : public QObject {
    Q_OBJECT

public:
    BallChatInput(QTextEdit* input, QPushButton* send, PopupBallModel* model, QObject* parent);

    /// From now on a click on the send button sends, and each change of the words typed is
    /// followed; the send button starts off, at its first icon size.
    void listen();
    /// The window takes the keyboard focus when the input wants it and gives it up as it leaves.
    void askFocusOf(BallDesktopPresence& presence);
    /// Sends the words typed, if any: `sending` with them, then the input is empty, then `sent`.
    void send();
    /// A document holding `text` in the input's font, owned by the input until it is shown.
    QTextDocument* documentOf(const QString& text) const;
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

    /// The input takes `input` and its font, line height and style at `scale`; the send button
    /// takes `send`. The hint follows `callMode`.
    void layOut(const QRect& input, const QRect& send, double scale, bool callMode);
    /// The hint names the key that ends the call in `callMode`, else the press-to-talk key.
    void updatePlaceholder(bool callMode);
    /// The hint follows a new binding of `id` where it names that key.
    void followBinding(HotkeyId id, bool callMode);
    /// During a call the input and the send button are off; after it the input is empty again,
    /// at its line height for `scale`.
    void followCall(bool active, double scale);
    /// The input's and its viewport's events: Return without Shift sends, a click or the focus
    /// ends a shown line, a click wants the keyboard. True where the event is used up.
    bool handleEvent(QEvent* event);
    /// Stops watching the input's events; its owner calls it as it goes, before the input does,
    /// since a filter that outlives the start of the input's end would be asked about it.
    void stopWatching();

signals:
    /// The user sends `text`; the input still holds it.
    void sending(const QString& text);
    /// The words sent are gone from the input.
    void sent();
    /// A shown line went and the user's words are back.
    void shownLineGone();
    /// A click into the input: the window is to take the keyboard, which then goes to the input.
    void focusWanted();
    /// The focus went to a widget outside the input's window.
    void focusLeftWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The input shows a line of the room's from now on; what the user typed is kept aside.
    void holdForLine();
    void disableSend();
    void giveBack();

    QTextEdit* input_;
    /// The input's viewport, kept to be compared with: it is not asked of the input as it goes.
    QWidget* viewport_;
    bool watching_ = true;
    QPushButton* send_;
    PopupBallModel* model_;
    /// What the user had typed when a shown line took the input; it comes back afterwards.
    QString draft_;
    QTimer display_;
};

}
