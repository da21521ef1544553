/*
 * Lends one text input to two writers, the user and lines shown for a short time. The model's
 * bot-initiated flag tells who holds it: `showText` and `showDocument` set it and start the timer,
 * and the timer, a click or the focus clears it and brings the draft back through `giveBack`.
 * Sending is refused while the flag is set. The event filter works from construction on, but the
 * send button and the typed words are followed only after `listen`.
 */
#include "float/ball/BallChatInput.h"

#include "core/log/Guarded.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallStyle.h"
#include "float/ball/PopupBallModel.h"
#include "float/hotkeys/HotkeyManager.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/FontManager.h"
#include "ui/text/Composition.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <utility>

namespace lumiaro {
namespace {

// The input's lines are the ball's.
constexpr char kTag[] = "VyrPopupBall";
constexpr int kDisplayMs = 3000;
const QString kSendEnabledIcon = QStringLiteral(":/Lumiaro/resources/float_send_enable.png");
const QString kSendDisabledIcon = QStringLiteral(":/Lumiaro/resources/float_send_disable.png");
constexpr int kLineHeight = 18;
constexpr int kFontSize = 14;
constexpr int kInputMaxBase = 32;
constexpr int kInputRadius = 4;
constexpr int kInputPadding = 4;
constexpr int kInputBottomPadding = 24;
constexpr int kSendHoverRadius = 12;
constexpr int kFirstSendIconSize = 24;

// Rounds to the nearest pixel: 18 at scale 1.25 is 22.5 and becomes 23.
int scaled(double design, double scale)
{
    return int(std::lround(design * scale));
}

// The height is a format of the blocks the document holds now, so it is set again after the text
// was cleared. Merging leaves the blocks' other properties as they are.
void setFixedLineHeight(QTextEdit* input, int height)
{
    QTextCursor cursor(input->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(height, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
}

}

BallChatInput::BallChatInput(QTextEdit* input, QPushButton* send, PopupBallModel* model,
                             QObject* parent)
    : QObject(parent)
    , input_(input)
    , viewport_(input->viewport())
    , send_(send)
    , model_(model)
{
    display_.setSingleShot(true);
    connect(&display_, &QTimer::timeout, this, &BallChatInput::endShownLine);
    input_->installEventFilter(this);
    // A click into the input arrives at its viewport.
    viewport_->installEventFilter(this);
}

// May be called more than once; the flag also makes `eventFilter` pass on whatever still arrives.
void BallChatInput::stopWatching()
{
    if (!watching_)
        return;
    watching_ = false;
    input_->removeEventFilter(this);
    viewport_->removeEventFilter(this);
}

void BallChatInput::listen()
{
    send_->setIcon(readIconFile(kSendDisabledIcon));
    send_->setIconSize(QSize(kFirstSendIconSize, kFirstSendIconSize));
    send_->setEnabled(false);
    connect(send_, &QPushButton::clicked, this, &BallChatInput::send);
    connect(input_, &QTextEdit::textChanged, this, &BallChatInput::onTextChanged);
}

void BallChatInput::askFocusOf(BallDesktopPresence& presence)
{
    // With the presence as context, the connection ends when either object goes, so the captured
    // reference is not used after it.
    connect(this, &BallChatInput::focusWanted, &presence,
            [&presence] { presence.wantFocus(true); });
    connect(this, &BallChatInput::focusLeftWindow, &presence,
            [&presence] { presence.wantFocus(false); });
}

void BallChatInput::send()
{
    guarded(kTag, "send: 异常", [&] {
        const QString text = sendable();
        if (text.isEmpty())
            return;
        // Receivers run while the input still holds the words. If one throws, the lines below are
        // skipped and the words stay in the input.
        emit sending(text);
        clearAfterSend();
        emit sent();
    });
}

QTextDocument* BallChatInput::documentOf(const QString& text) const
{
    auto* document = new QTextDocument(input_);
    document->setDefaultFont(input_->font());
    document->setPlainText(text);
    return document;
}

QString BallChatInput::sendable() const
{
    // The input's text is the shown line now, not the user's words, and must not be sent as
    // theirs.
    if (model_->botInitiatedDisplay())
        return {};
    return input_->toPlainText().trimmed();
}

void BallChatInput::clearAfterSend()
{
    input_->clear();
    draft_.clear();
}

void BallChatInput::updateSendButton()
{
    // `followCall` hides the button for the call and calls this again after it.
    if (model_->callActive())
        return;
    const bool enabled = !input_->toPlainText().trimmed().isEmpty();
    send_->setEnabled(enabled);
    send_->setIcon(readIconFile(enabled ? kSendEnabledIcon : kSendDisabledIcon));
}

void BallChatInput::onTextChanged()
{
    guarded(kTag, "onTextChanged: 异常", [&] {
        if (model_->botInitiatedDisplay() && model_->callActive())
            return;
        updateSendButton();
    });
}

void BallChatInput::holdForLine()
{
    // Only the first line saves the draft. If a second arrives while one is shown, the input holds
    // the first line, and saving that would lose the user's words.
    if (!model_->botInitiatedDisplay())
        draft_ = input_->toPlainText();
    model_->setBotInitiatedDisplay(true);
    input_->setReadOnly(model_->callActive());
}

void BallChatInput::disableSend()
{
    send_->setEnabled(false);
    send_->setIcon(readIconFile(kSendDisabledIcon));
}

void BallChatInput::showDocument(QTextDocument* document)
{
    holdForLine();
    // The input deletes a document of its own when another takes its place.
    const QPointer<QTextDocument> previous = input_->document();
    // The new document belongs to the input before it is set, wherever it came from. The guarded
    // pointer tells whether `setDocument` has already deleted the previous one, and showing the
    // same document twice must not delete it.
    document->setParent(input_);
    input_->setDocument(document);
    if (previous && previous != document && previous->parent() == input_)
        previous->deleteLater();
    model_->setChatTextSilently(document->toPlainText());
    input_->moveCursor(QTextCursor::End);
    disableSend();
    // Starting a running timer begins again: a line that arrives 2 s after another still gets its
    // full 3 s.
    display_.start(kDisplayMs);
}

void BallChatInput::showText(const QString& text)
{
    holdForLine();
    input_->setPlainText(text);
    input_->moveCursor(QTextCursor::End);
    // Must follow the text change: outside a call, `onTextChanged` finds text in the input and
    // turns the button on.
    disableSend();
    display_.start(kDisplayMs);
}

void BallChatInput::endShownLine()
{
    guarded(kTag, "endShownLine: 异常", [&] {
        // Nothing is given back if the line was already ended, as the draft would then replace
        // words typed since.
        if (!model_->botInitiatedDisplay())
            return;
        model_->setBotInitiatedDisplay(false);
        giveBack();
    });
}

void BallChatInput::backToEditing()
{
    model_->setBotInitiatedDisplay(false);
    // Otherwise the old timeout could cut short a line shown soon afterwards.
    display_.stop();
    giveBack();
}

// Both callers clear the model's flag first, so receivers of `shownLineGone` find the input in the
// user's hands. The draft is emptied as it is handed back and cannot return twice.
void BallChatInput::giveBack()
{
    input_->setReadOnly(false);
    input_->setPlainText(std::exchange(draft_, QString()));
    input_->moveCursor(QTextCursor::End);
    emit shownLineGone();
    updateSendButton();
}

void BallChatInput::reset()
{
    // A timer left running could end a line later and put the empty draft over newly typed words.
    display_.stop();
    input_->setReadOnly(false);
    input_->clear();
    input_->setEnabled(true);
    draft_.clear();
    // Comes last because clearing the input may run `onTextChanged`, which also sets the button.
    disableSend();
}

void BallChatInput::layOut(const QRect& input, const QRect& send, double scale, bool callMode)
{
    const auto S = [scale](double design) { return scaled(design, scale); };
    input_->setGeometry(input);
    // A very small scale would round the size to 0, which is no valid font size.
    const QFont font = ::AlibabaPuHuiTi3Family(std::max(1, S(kFontSize)));
    input_->setFont(font);
    setFixedLineHeight(input_, S(kLineHeight));
    // Room for three lines of text above the scaled base, but no more than the given rectangle: at
    // scale 1 with a line spacing of 20 that is 32 + 60 = 92, or the rectangle's height if
    // smaller.
    input_->setMaximumHeight(
        std::min(S(kInputMaxBase) + 3 * QFontMetrics(font).lineSpacing(), input.height()));
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    input_->setStyleSheet(BallStyle::chatInput(S(kInputRadius), S(kFontSize), S(kInputPadding),
                                               S(kInputBottomPadding)));
    setFixedLineHeight(input_, S(kLineHeight));
    updatePlaceholder(callMode);
    send_->setGeometry(send);
    send_->setIconSize(send.size());
    send_->setStyleSheet(BallStyle::sendButton(kSendHoverRadius));
    // Keeps the button above the input where the two rectangles overlap, so that it gets the
    // clicks.
    send_->raise();
}

void BallChatInput::updatePlaceholder(bool callMode)
{
    // Outside call mode the input is in press-to-talk mode; in call mode it names the key that
    // ends the call.
    const QString text =
        callMode
            ? formatHotkeyText(HotkeyId::VoiceCall, QString::fromUtf8("点击话筒/快捷键%1结束通话"),
                               QString::fromUtf8("点击话筒结束通话"))
            : formatHotkeyText(HotkeyId::PressVoice,
                               QString::fromUtf8("鼠标长按麦克风/快捷键%1开始对话"),
                               QString::fromUtf8("鼠标长按麦克风开始对话"));
    input_->setPlaceholderText(text);
}

void BallChatInput::followBinding(HotkeyId id, bool callMode)
{
    // Either key leads to a refresh whatever the mode; `updatePlaceholder` picks the one to name.
    if (id == HotkeyId::PressVoice || id == HotkeyId::VoiceCall)
        updatePlaceholder(callMode);
}

void BallChatInput::followCall(bool active, double scale)
{
    input_->setEnabled(!active);
    if (!active) {
        input_->clear();
        setFixedLineHeight(input_, scaled(kLineHeight, scale));
    }
    send_->setVisible(!active);
    // The model must already report the call as over, or `updateSendButton` returns and the button
    // keeps its state from before.
    if (!active)
        updateSendButton();
}

bool BallChatInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!watching_ || (watched != input_ && watched != viewport_))
        return QObject::eventFilter(watched, event);
    // An event whose handling fails goes on to the input as if it had not been looked at.
    bool handled = false;
    guarded(kTag, "eventFilter: 异常", [&] { handled = handleEvent(event); });
    return handled;
}

// Called for the input and its viewport alike. Returning false lets the event go on, so a click
// still places the cursor and Return with Shift still breaks the line.
bool BallChatInput::handleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter confirms an input method's composition; the words are not finished yet.
        if (enter && Composition::isComposing(input_))
            return true;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            // Going through the button keeps one path for sending. Return is used up even with the
            // button off, so it adds no empty line.
            if (send_->isEnabled())
                send_->click();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (model_->botInitiatedDisplay())
            backToEditing();
        return false;
    case QEvent::MouseButtonPress:
        // The line goes first, so the cursor is placed in the user's own words. The window is then
        // allowed the focus before the input asks for it.
        if (model_->botInitiatedDisplay())
            backToEditing();
        emit focusWanted();
        input_->setFocus(Qt::MouseFocusReason);
        return false;
    case QEvent::FocusOut: {
        const QWidget* focus = QApplication::focusWidget();
        QWidget* window = input_->window();
        // No focus widget at all, as when another application becomes active, does not count as
        // leaving. The window is compared separately because a widget is not its own ancestor.
        if (focus && !window->isAncestorOf(focus) && focus != window)
            emit focusLeftWindow();
        return false;
    }
    default:
        return false;
    }
}

}
