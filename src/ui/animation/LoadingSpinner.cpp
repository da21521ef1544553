#include "ui/animation/LoadingSpinner.h"

#include "ui/paint/Pixmaps.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace lumiaro {
namespace {

constexpr int kFrameMs = 33;
constexpr int kStepDegrees = 30;
constexpr int kBaseSize = 28;

}

LoadingSpinner::LoadingSpinner(QString picturePath, QObject* parent)
    : QObject(parent)
    , m_picturePath(std::move(picturePath))
{
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &LoadingSpinner::tick);
}

QPixmap LoadingSpinner::pixmapForSize(int edge)
{
    if (!m_pixmaps.contains(edge))
        m_pixmaps.insert(edge, fittedToLogical(QPixmap(m_picturePath), {edge, edge}, 1.0));
    return m_pixmaps.value(edge);
}

void LoadingSpinner::paint(QPainter* painter, const QRectF& target, double scale, QWidget* widget)
{
    if (!painter)
        return;
    const int edge = std::max(1, qRound(kBaseSize * scale));
    const QPixmap picture = pixmapForSize(qRound(edge * painter->device()->devicePixelRatioF()));
    if (picture.isNull())
        return;

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(target.center());
    painter->rotate(m_angle);
    painter->drawPixmap(QRectF(-edge / 2.0, -edge / 2.0, edge, edge), picture, picture.rect());
    painter->restore();

    if (widget && !m_widgets.contains(widget))
        m_widgets.append(widget);
    m_paintedSinceTick = true;
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

void LoadingSpinner::tick()
{
    if (!std::exchange(m_paintedSinceTick, false)) {
        m_frameTimer.stop();
        m_angle = 0;
        return;
    }
    m_angle = (m_angle + kStepDegrees) % 360;
    m_widgets.removeAll(nullptr);
    for (QWidget* widget : std::as_const(m_widgets))
        widget->update();
}

}
