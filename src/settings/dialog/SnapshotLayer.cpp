#include "settings/dialog/SnapshotLayer.h"

#include <QPainter>

#include <algorithm>

namespace lumiaro {

namespace {

constexpr double kVisibleOpacity = 0.01;

}

SnapshotLayer::SnapshotLayer(const QPixmap& pixmap, QWidget* parent)
    : QWidget(parent)
    , m_pixmap(pixmap)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SnapshotLayer::setOpacity(double opacity)
{
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    setVisible(m_opacity > kVisibleOpacity);
    update();
}

void SnapshotLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), m_pixmap);
}

}
