#include "ui/controls/BotHoverButton.h"

#include "ui/style/StyleSheet.h"

#include <QPainter>

#include <algorithm>
#include <utility>

BotHoverButton::BotHoverButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(StyleSheet::frameless("QPushButton"));
}

void BotHoverButton::setHoverIconPath(const QString& path)
{
    m_hoverIconPath = path;
    updateHoverIcon();
}

void BotHoverButton::setRotation(double angle)
{
    if (qFuzzyCompare(angle, m_rotation))
        return;
    m_rotation = angle;
    update();
}

void BotHoverButton::updateHoverIcon()
{
    if (m_hovered && !m_hoverIconPath.isEmpty()) {
        if (!m_normalIcon)
            m_normalIcon = icon();
        setIcon(QIcon(m_hoverIconPath));
    } else if (const auto normal = std::exchange(m_normalIcon, std::nullopt)) {
        setIcon(*normal);
    }
}

void BotHoverButton::fill(const QRect& area)
{
    setGeometry(area);
    setIconSize(area.size());
}

void BotHoverButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    updateHoverIcon();
    if (m_scaleOnHover && !m_normalGeometry) {
        m_normalGeometry = geometry();
        QRectF grown(QPointF(), size() * kHoverScale);
        grown.moveCenter(QRectF(geometry()).center());
        fill({grown.topLeft().toPoint(), grown.size().toSize()});
    }
    QPushButton::enterEvent(event);
}

void BotHoverButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    updateHoverIcon();
    if (const auto normal = std::exchange(m_normalGeometry, std::nullopt))
        fill(*normal);
    QPushButton::leaveEvent(event);
}

void BotHoverButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    if (!m_hovered)
        setIconSize(size());
}

void BotHoverButton::paintEvent(QPaintEvent* event)
{
    if (qFuzzyIsNull(m_rotation)) {
        QPushButton::paintEvent(event);
        return;
    }
    const int side = std::min(width(), height());
    const QPixmap picture = icon().pixmap({side, side}, devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_rotation);
    painter.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side), picture, picture.rect());
}
