/*
 * Draws a button from one of two pictures, picked by a hover flag that the enter and leave events
 * keep. The widget's size is fixed in applyScale(), while the picture is scaled anew in each
 * paint, so applyScale() has to run again whenever the window's scale changes.
 */
#include "commerce/views/MembershipConsumeRecordButton.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"

#include <QPainter>

MembershipConsumeRecordButton::MembershipConsumeRecordButton(QWidget* parent)
    : QPushButton(parent)
    , m_normal(ImagePixmapCache::loadLocal(QString::fromLatin1(kNormal)))
    , m_hover(ImagePixmapCache::loadLocal(QString::fromLatin1(kHover)))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(ShopStyle::consumeRecordButton());
    applyScale();
}

void MembershipConsumeRecordButton::applyScale()
{
    // At scale 1 the box is 144 by 50 and the picture 134 by 40, which leaves a margin of 5 on
    // each side.
    const DesignScale::Scaler px(this);
    setFixedSize(px(144), px(50));
}

void MembershipConsumeRecordButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    m_isHovered = true;
    update();
}

void MembershipConsumeRecordButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_isHovered = false;
    update();
}

// The base class is not called, so a text or icon set on the button would not appear. With a null
// picture nothing is drawn, yet the button keeps its size and its clicks.
void MembershipConsumeRecordButton::paintEvent(QPaintEvent*)
{
    const QPixmap& picture = m_isHovered ? m_hover : m_normal;
    if (picture.isNull())
        return;
    const DesignScale::Scaler px(this);
    const double dpr = devicePixelRatioF();
    // Scaled to device pixels and then marked with the ratio, so it stays sharp: 134 by 40 at
    // ratio 1.5 becomes 201 by 60 pixels, still drawn as 134 by 40.
    QPixmap scaled =
        picture.scaled(DesignScale::roundAway(px(134) * dpr), DesignScale::roundAway(px(40) * dpr),
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap((width() - px(134)) / 2, (height() - px(40)) / 2, scaled);
}
