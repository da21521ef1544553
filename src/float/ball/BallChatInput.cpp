#include "float/ball/BallChatInput.h"

#include "float/ball/PopupBallModel.h"
#include "ui/imagekit/ImageFile.h"

#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>

namespace lumiaro {
namespace {

constexpr int kDisplayMs = 3000;
const QString kSendEnabledIcon = QStringLiteral(":/Lumiaro/resources/float_send_enable.png");
const QString kSendDisabledIcon = QStringLiteral(":/Lumiaro/resources/float_send_disable.png");

}

BallChatInput::BallChatInput(QTextEdit* input, QPushButton* send, PopupBallModel* model,
                             QObject* parent)
    : QObject(parent)
    , input_(input)
    , send_(send)
    , model_(model)
{
    display_.setSingleShot(true);
    connect(&display_, &QTimer::timeout, this, &BallChatInput::endShownLine);
}

QString BallChatInput::sendable() const
{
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
    if (model_->callActive())
        return;
    const bool enabled = !input_->toPlainText().trimmed().isEmpty();
    send_->setEnabled(enabled);
    send_->setIcon(readIconFile(enabled ? kSendEnabledIcon : kSendDisabledIcon));
}

void BallChatInput::onTextChanged()
{
    if (model_->botInitiatedDisplay() && model_->callActive())
        return;
    updateSendButton();
}

void BallChatInput::holdForLine()
{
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
    document->setParent(input_);
    input_->setDocument(document);
    if (previous && previous != document && previous->parent() == input_)
        previous->deleteLater();
    model_->setChatTextSilently(document->toPlainText());
    input_->moveCursor(QTextCursor::End);
    disableSend();
    display_.start(kDisplayMs);
}

void BallChatInput::showText(const QString& text)
{
    holdForLine();
    input_->setPlainText(text);
    input_->moveCursor(QTextCursor::End);
    disableSend();
    display_.start(kDisplayMs);
}

void BallChatInput::endShownLine()
{
    if (!model_->botInitiatedDisplay())
        return;
    model_->setBotInitiatedDisplay(false);
    giveBack();
}

void BallChatInput::backToEditing()
{
    model_->setBotInitiatedDisplay(false);
    display_.stop();
    giveBack();
}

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
    display_.stop();
    input_->setReadOnly(false);
    input_->clear();
    input_->setEnabled(true);
    draft_.clear();
    disableSend();
}

}
