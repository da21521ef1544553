/*
 * Shows a vertical slider above an anchor and turns pointer positions into volumes from 0 to 100.
 * A left press opens a drag, moves change the volume and arm a one-shot preview timer, and the
 * release sends what is outstanding and commits. Hiding the popup in mid-drag cancels the drag
 * instead. A second timer delays hiding, so the pointer can cross the gap between anchor and
 * popup. Signal handlers may hide the popup, so the drag flag is checked again after signals that
 * are followed by more drag work.
 */
#include "ui/controls/VolumeSliderPopup.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <exception>

namespace lumiaro {
namespace {

constexpr const char* kTag = "VolumeSlider";
constexpr int kMaxVolume = 100;
constexpr double kGapAboveAnchor = 6;
constexpr int kRightScreenMargin = 3;
constexpr int kScreenMargin = 4;

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

}

VolumeSliderPopup::VolumeSliderPopup(const Style& style, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::NoDropShadowWindowHint)
    , m_style(style)
    , m_hideTimer(new QTimer(this))
    , m_previewTimer(new QTimer(this))
{
    // Popping up must not take keyboard focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    applySize();

    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &VolumeSliderPopup::hideIfIdle);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setTimerType(Qt::PreciseTimer);
    m_previewTimer->setInterval(kPreviewIntervalMs);
    connect(m_previewTimer, &QTimer::timeout, this, &VolumeSliderPopup::emitPreviewIfChanged);
}

void VolumeSliderPopup::applySize()
{
    setFixedSize(rounded(m_style.width * m_scale), rounded(m_style.height * m_scale));
}

void VolumeSliderPopup::setScale(double scale)
{
    // Written as a negation so that NaN is refused too; `scale <= 0` would let it through.
    if (!(scale > 0) || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    applySize();
    update();
}

void VolumeSliderPopup::setVolume(int volume)
{
    volume = std::clamp(volume, 0, kMaxVolume);
    if (volume == m_volume)
        return;
    m_volume = volume;
    update();
}

VolumeSliderPopup::Track VolumeSliderPopup::track() const
{
    const double s = m_scale > 0 ? m_scale : 1.0;
    const double top = m_style.trackTop * s;
    return {top, top + m_style.trackLength * s, m_style.handleInset * s};
}

double VolumeSliderPopup::handleY(int volume) const
{
    const Track t = track();
    const double travel = (t.bottom - t.top) - 2 * t.inset;
    // The top of the travel is volume 100. With the default style at scale 1 the track runs from 5
    // to 95 and the travel is 90 - 2 * 4.5 = 81, so volume 100 sits at 9.5, 80 at 25.7 and 0 at
    // 90.5.
    return t.inset + t.top + (kMaxVolume - volume) * travel / kMaxVolume;
}

int VolumeSliderPopup::volumeAtY(int y) const
{
    const Track t = track();
    const double travel = (t.bottom - t.top) - 2 * t.inset;
    // The inverse of handleY: y = 50 gives (50 - 9.5) / 81 = 0.5, so volume 50. Clamping lets a
    // drag run past either end, even outside the popup, and stay at 100 or 0.
    const double along = std::clamp((y - (t.inset + t.top)) / travel, 0.0, 1.0);
    return rounded(kMaxVolume - kMaxVolume * along);
}

void VolumeSliderPopup::showAt(const QRect& anchor)
{
    guarded(kTag, "showAt: 异常", [&] {
        if (anchor.isNull() || m_dragging)
            return;
        const int w = rounded(m_style.width * m_scale);
        // Centred over the anchor with a gap above it: at scale 1 and the default height, an
        // anchor whose top is 500 puts the popup at 500 - 6 - 100 = 394.
        int x = anchor.center().x() - w / 2;
        int y =
            anchor.top() - rounded(kGapAboveAnchor * m_scale) - rounded(m_style.height * m_scale);

        // The anchor's centre chooses the screen. If it lies on none, the primary screen sets the
        // limits, and without any screen the position is used unclamped.
        const QScreen* screen = QGuiApplication::screenAt(anchor.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            if (x > area.right() - w - kRightScreenMargin)
                x = area.right() - w - kRightScreenMargin;
            else if (x < area.left() + kScreenMargin)
                x = area.left() + kScreenMargin;
            y = std::max(y, area.top() + kScreenMargin);
        }
        // A hide still pending from an earlier leave would otherwise close the popup just after it
        // is shown.
        m_hideTimer->stop();
        move(x, y);
        show();
        raise();
        update();
    });
}

void VolumeSliderPopup::hideWithDelay()
{
    guarded(kTag, "hideWithDelay: 异常", [&] {
        // A running timer is left alone, so repeated calls do not keep postponing the hide.
        if (!m_hideTimer->isActive())
            m_hideTimer->start(kHideDelayMs);
    });
}

void VolumeSliderPopup::hideIfIdle()
{
    // The timer can be started by an owner during a drag; its timeout must not end that drag.
    if (!m_dragging)
        hide();
}

void VolumeSliderPopup::emitPreviewIfChanged()
{
    // Comparing with the last value sent drops a preview when the pointer has returned to that
    // volume before the timer fired.
    if (m_dragging && m_volume != m_lastEmitted) {
        m_lastEmitted = m_volume;
        emit volumePreviewed(m_volume);
    }
}

bool VolumeSliderPopup::setVolumeFromY(int y)
{
    // Changes the volume without a signal and reports whether it moved; the mouse handlers decide
    // when to send it.
    const int volume = volumeAtY(y);
    if (volume == m_volume)
        return false;
    m_volume = volume;
    update();
    return true;
}

void VolumeSliderPopup::paintEvent(QPaintEvent*)
{
    guarded(kTag, "paintEvent: 异常", [&] {
        const double s = m_scale > 0 ? m_scale : 1.0;
        const double w = m_style.width * s;
        const double h = m_style.height * s;
        const Track t = track();
        const double g = m_style.trackWidth * s;
        const double x = (w - g) / 2;
        const double y = handleY(m_volume);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.backgroundColor);
        painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), w / 2, w / 2);
        painter.setBrush(m_style.trackColor);
        painter.drawRoundedRect(QRectF(x, t.top, g, t.bottom - t.top), g / 2, g / 2);
        painter.setBrush(m_style.fillColor);
        // The fill runs from the handle down to the track's end. It is kept at least as tall as it
        // is wide, so its round ends hold their shape near volume 0.
        painter.drawRoundedRect(QRectF(x, y, g, std::max(g, t.bottom - y)), g / 2, g / 2);
        painter.setBrush(m_style.handleColor);
        const double radius = m_style.handleDiameter * s / 2;
        painter.drawEllipse(QPointF(w / 2, y), radius, radius);
    });
}

void VolumeSliderPopup::mousePressEvent(QMouseEvent* event)
{
    guarded(kTag, "mousePressEvent: 异常", [&] {
        if (event->button() != Qt::LeftButton)
            return;
        // The flag and the baseline for previews are set before dragStarted, so its handlers see a
        // drag in progress. A handler that hides the popup clears the flag through hideEvent, and
        // the press then stops here without touching the volume.
        m_previewTimer->stop();
        m_lastEmitted = m_volume;
        m_dragging = true;
        m_hideTimer->stop();
        emit dragStarted();
        if (!m_dragging)
            return;
        setVolumeFromY(event->position().toPoint().y());
        // The first preview goes out with the press itself, without waiting for the timer.
        if (m_volume != m_lastEmitted) {
            m_lastEmitted = m_volume;
            emit volumePreviewed(m_volume);
        }
    });
}

void VolumeSliderPopup::mouseMoveEvent(QMouseEvent* event)
{
    guarded(kTag, "mouseMoveEvent: 异常", [&] {
        if (!m_dragging)
            return;
        // The timer is not restarted while it runs. During a steady drag it therefore still fires
        // 33 ms after the move that armed it, with the newest volume, instead of being put off by
        // every move.
        if (setVolumeFromY(event->position().toPoint().y()) && !m_previewTimer->isActive())
            m_previewTimer->start();
    });
}

void VolumeSliderPopup::mouseReleaseEvent(QMouseEvent* event)
{
    guarded(kTag, "mouseReleaseEvent: 异常", [&] {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return;
        // The last position is taken and previewed while the drag flag is still set, since
        // emitPreviewIfChanged needs it. If a preview handler hides the popup, the drag has been
        // cancelled and nothing is committed.
        m_previewTimer->stop();
        setVolumeFromY(event->position().toPoint().y());
        emitPreviewIfChanged();
        if (!m_dragging)
            return;
        // Cleared before the signal, so a handler that hides the popup on commit does not set off
        // dragCancelled as well.
        m_dragging = false;
        emit volumeCommitted(m_volume);
        writeLog(LogInfo, kTag, "音量拖动结束: %d", m_volume);
    });
}

void VolumeSliderPopup::enterEvent(QEnterEvent* event)
{
    m_hideTimer->stop();
    QWidget::enterEvent(event);
}

void VolumeSliderPopup::leaveEvent(QEvent* event)
{
    if (!m_dragging)
        hideWithDelay();
    QWidget::leaveEvent(event);
}

void VolumeSliderPopup::hideEvent(QHideEvent* event)
{
    m_hideTimer->stop();
    m_previewTimer->stop();
    // The flag is cleared before the signal, so handlers already see the drag as over. The volume
    // stays where the drag left it; an owner that wants the earlier one has to set it.
    if (std::exchange(m_dragging, false))
        emit dragCancelled();
    QWidget::hideEvent(event);
}

}
