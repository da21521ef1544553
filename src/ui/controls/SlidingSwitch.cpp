/*
 * Keeps an on/off state and a knob position that follows it, either by animation or in one jump. A
 * press flips the state through setChecked, which animates the thumbX property; each step lands in
 * setThumbX and repaints. Track and knob colours switch at once, while the knob is still moving.
 */
#include "ui/controls/SlidingSwitch.h"

#include <QPainter>

namespace {

constexpr int kSlideMs = 200;

}

SlidingSwitch::SlidingSwitch(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_slide.setDuration(kSlideMs);
    m_slide.setEasingCurve(QEasingCurve::InOutCubic);
}

void SlidingSwitch::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_slide.stop();
    // Starts from the knob's present position, so a press in mid-slide turns it round without a
    // jump. The signal below goes out as the slide starts, not when it ends.
    m_slide.setKeyValues({{0.0, m_thumbX}, {1.0, restingX()}});
    m_slide.start();
    emit toggled(checked);
}

void SlidingSwitch::setCheckedSilently(bool checked)
{
    m_checked = checked;
    m_slide.stop();
    setThumbX(restingX());
}

void SlidingSwitch::setMetrics(const Metrics& metrics)
{
    m_metrics = metrics;
    setFixedSize(metrics.track);
    // The resting positions have just changed, so the knob is put in its new place without a slide
    // or a signal.
    setCheckedSilently(m_checked);
}

void SlidingSwitch::setColors(const Colors& colors)
{
    m_colors = colors;
    update();
}

void SlidingSwitch::setThumbX(double x)
{
    m_thumbX = x;
    update();
}

void SlidingSwitch::mousePressEvent(QMouseEvent*)
{
    setChecked(!m_checked);
}

void SlidingSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_checked ? QPen(Qt::NoPen) : QPen(m_colors.offOutline));
    painter.setBrush(m_checked ? QBrush(m_colors.onTrack) : QBrush());
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const int knob = m_metrics.knob;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_checked ? m_colors.onKnob : m_colors.offKnob);
    painter.drawEllipse(static_cast<int>(m_thumbX), (height() - knob) / 2, knob, knob);
}
