/*
 * Shows either a QR code with its hint or a failure line, depending on whether the public pixmap
 * is null. The owner assigns the pixmap and then calls `updateState`, since nothing here watches
 * the field. Resizes and changes of scale both end in `relayout`, which places the labels and then
 * draws the code again for its new side.
 */
#include "chat/linking/BotQrCodeCard.h"

#include "chat/linking/LinkingStyle.h"
#include "ui/style/DesignScale.h"

#include <QLabel>

using DesignScale::roundAway;

BotQrCodeCard::BotQrCodeCard(QWidget* parent)
    : BotStepCard(parent)
    , m_image(new QLabel(this))
    , m_hint(new QLabel(QStringLiteral("请使用手机YQ扫码添加好友"), this))
    , m_failure(new QLabel(QStringLiteral("获取二维码失败"), this))
{
    m_image->setObjectName(QStringLiteral("qrCodeImage"));
    m_image->setAttribute(Qt::WA_StyledBackground);
    m_image->setStyleSheet(LinkingStyle::qrImage());
    for (QLabel* label : {m_image, m_hint, m_failure})
        label->setAlignment(Qt::AlignCenter);
    updateState();
    relayout();
}

void BotQrCodeCard::updateState()
{
    const bool shown = !qrPixmap.isNull();
    m_image->setVisible(shown);
    m_hint->setVisible(shown);
    m_failure->setVisible(!shown);
    if (shown)
        renderQr();
    else {
        m_image->clear();
        m_failure->raise();
    }
}

void BotQrCodeCard::resizeEvent(QResizeEvent* event)
{
    BotStepCard::resizeEvent(event);
    relayout();
}

void BotQrCodeCard::relayout()
{
    const double a = layoutScale();
    // The text stays at 10 pixels or more: at scale 0.5 the 18 becomes 9 and is lifted to 10.
    const QString style = LinkingStyle::statusText(std::max(10, roundAway(18 * a)));
    m_hint->setStyleSheet(style);
    m_failure->setStyleSheet(style);
    m_failure->setGeometry(rect());
    // A card 300 wide gives a side of 163.89, rounded to 164, and a left edge of (300 - 164) / 2 =
    // 68.
    const int side = roundAway(0.5463 * width());
    m_image->setGeometry((width() - side) / 2, roundAway(0.1651 * height()), side, side);
    m_hint->setGeometry(0, linkStatusTextTop(width(), height()), width(),
                        m_hint->sizeHint().height());
    if (!qrPixmap.isNull())
        renderQr();
}

void BotQrCodeCard::renderQr()
{
    const int side = m_image->width();
    if (side <= 0)
        return;
    // At the screen's pixels: a code stretched once more by the display comes out blurred.
    const double ratio = m_image->devicePixelRatioF();
    const int physical = roundAway(side * ratio);
    QPixmap code =
        qrPixmap.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without the ratio the label would take physical pixels for logical ones: at ratio 1.5 a side
    // of 164 needs 246 pixels that still cover 164.
    code.setDevicePixelRatio(ratio);
    m_image->setPixmap(code);
}
