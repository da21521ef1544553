/*
 * Scales one picture into a child label and turns a left press and release inside the widget into
 * `clicked`. The public `state`, `hovered` and `clickable` are plain fields, so writing them
 * repaints nothing until `refreshImage` runs. Enter, leave and resize call it themselves.
 */
#include "mailbox/views/MailboxActionButtonWidget.h"

#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

MailboxActionButtonWidget::MailboxActionButtonWidget(QWidget* parent)
    : QWidget(parent)
    , m_image(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_image->setStyleSheet(StyleSheet::clear());
    m_image->setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

// Only Claim has a hover picture. A value outside the enum drops through to an empty path, for
// which `refreshImage` clears the label.
QString MailboxActionButtonWidget::imagePath() const
{
    switch (state) {
    case ActionState::Claim:
        return hovered ? QStringLiteral(":/Lumiaro/resources/icon_mailbox_btn_claim_hover.png")
                       : QStringLiteral(":/Lumiaro/resources/icon_mailbox_btn_claim.png");
    case ActionState::Claimed:
        return QStringLiteral(":/Lumiaro/resources/icon_mailbox_btn_claimed.png");
    case ActionState::Goto:
        return QStringLiteral(":/Lumiaro/resources/icon_mailbox_btn_goto.png");
    }
    return {};
}

void MailboxActionButtonWidget::refreshImage()
{
    m_image->setGeometry(rect());
    const QPixmap source(imagePath());
    if (source.isNull() || width() <= 0 || height() <= 0) {
        m_image->clear();
        return;
    }
    const double ratio = devicePixelRatioF();
    // Scaled to device pixels and then tagged with the ratio: at ratio 1.5 a 470x78 widget gets a
    // 705x117 pixmap that still covers 470x78.
    QPixmap scaled = source.scaled(QSize(width(), height()) * ratio, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    m_image->setPixmap(scaled);
}

void MailboxActionButtonWidget::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release of every press comes here and not to whatever lies beneath.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void MailboxActionButtonWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, wherever the pointer is by then, so
    // sliding off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && clickable)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void MailboxActionButtonWidget::enterEvent(QEnterEvent* event)
{
    if (clickable && state == ActionState::Claim) {
        hovered = true;
        refreshImage();
    }
    QWidget::enterEvent(event);
}

void MailboxActionButtonWidget::leaveEvent(QEvent* event)
{
    // Looks at `hovered` alone, so the hover picture goes even if `clickable` was switched off
    // under the pointer.
    if (hovered) {
        hovered = false;
        refreshImage();
    }
    QWidget::leaveEvent(event);
}

void MailboxActionButtonWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshImage();
}
