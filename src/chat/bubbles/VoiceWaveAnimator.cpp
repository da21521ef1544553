/*
 * Runs the tick behind the voice tags and draws the tags themselves. Once the id sets have
 * changed, `updateTimer` starts or stops the timer; each tick raises a counter and repaints the
 * registered widgets. `paintVoiceTag` turns that counter into a number of bars or a spinner angle
 * and registers the widget it paints on, so a widget joins the repaints by having shown a tag
 * once. `drawVoiceTag` works from plain values and needs no animator.
 */
#include "chat/bubbles/VoiceWaveAnimator.h"

#include "chat/bubbles/BubbleMessage.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace lumiaro {
namespace {

constexpr double kCornerRadius = 8;
constexpr double kTabDepth = 6;
constexpr double kFlareDepth = 15;
constexpr QColor kTagFill = Palette::kBubbleCream;
constexpr double kIconLeft = 9;
constexpr double kIconHeight = 8;
constexpr double kTextLeft = 26;
constexpr int kBarCount = 4;
constexpr int kSpinnerSpan = 270;
constexpr int kDegreesPerTick = 90;

struct Bar {
    double offset;
    double top;
    double bottom;
};
// Offsets and ends at scale 1. Each bar's top and bottom add up to `kIconHeight`, which centres
// the bars on one line.
constexpr std::array<Bar, kBarCount> kBars{{
    {0.75, 2.75, 5.25},
    {4.008, 0, 8},
    {7.268, 1.5, 6.5},
    {10.525, 2.5, 5.5},
}};

// Runs clockwise from the top left; Qt's arc angles grow counter-clockwise, hence the negative
// sweeps. The shape reaches below `tag`: at scale 1 a tag 20 high at y 0 has its lower edge at 26,
// and the flare on the left runs down to 41.
QPainterPath tagOutline(const QRectF& tag, double s)
{
    const double x0 = tag.x(), y0 = tag.y(), w = tag.width();
    const double r = kCornerRadius * s;
    const double bottom = y0 + tag.height() + kTabDepth;
    QPainterPath path;
    path.moveTo(x0 + r, y0);
    path.lineTo(x0 + w - r, y0);
    path.arcTo(QRectF(x0 + w - 2 * r, y0, 2 * r, 2 * r), 90, -90);
    path.lineTo(x0 + w, bottom - r);
    path.arcTo(QRectF(x0 + w - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x0 + 14.31 * s, bottom);
    path.cubicTo(QPointF(x0 + 6.35 * s, bottom + 0.37 * s), QPointF(x0, bottom + 6.94 * s),
                 QPointF(x0, bottom + kFlareDepth * s));
    path.lineTo(x0, y0 + r);
    path.arcTo(QRectF(x0, y0, 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

}

VoiceWaveAnimator::VoiceWaveAnimator(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &VoiceWaveAnimator::onTick);
}

void VoiceWaveAnimator::onTick()
{
    ++m_tick;
    repaintViews();
}

void VoiceWaveAnimator::updateTimer()
{
    if (animatingIds.isEmpty() && downloadingIds.isEmpty()) {
        if (m_timer.isActive())
            m_timer.stop();
        return;
    }
    // A running timer keeps its count, so a second reply does not make the first one's bars jump.
    // A fresh start begins at tick 0, which shows one bar.
    if (!m_timer.isActive()) {
        m_tick = 0;
        m_timer.start();
    }
}

void VoiceWaveAnimator::repaintViews()
{
    // Goes backwards so that removing a destroyed widget's entry does not shift those still to be
    // visited.
    for (qsizetype i = m_views.size() - 1; i >= 0; --i) {
        if (QWidget* view = m_views.at(i))
            view->update();
        else
            m_views.removeAt(i);
    }
}

void VoiceWaveAnimator::clearAll()
{
    animatingIds.clear();
    downloadingIds.clear();
    // The widgets are forgotten without a last repaint, so the caller has to refresh them if they
    // stay on screen.
    m_views.clear();
    updateTimer();
}

void VoiceWaveAnimator::registerView(QWidget* view)
{
    if (!view)
        return;
    for (const QPointer<QWidget>& known : std::as_const(m_views))
        if (known == view)
            return;
    m_views.append(view);
}

int voiceTagSeconds(int durationMs)
{
    // Rounds to the nearest second but shows at least 1: 200 ms gives 1, 1499 gives 1 and 1500
    // gives 2.
    return durationMs <= 0 ? -1 : std::max(1, (durationMs + 500) / 1000);
}

void paintVoiceTag(QPainter* painter, const ChatMessage& message, const QRectF& tagRect,
                   double scale, VoiceWaveAnimator* waves)
{
    if (!painter)
        return;
    const int seconds = voiceTagSeconds(message.voice.duration());
    if (!waves) {
        drawVoiceTag(painter, tagRect, scale, kBarCount, seconds, false, 0);
        return;
    }
    // The device type makes the cast valid; painting into a pixmap registers nothing. This runs at
    // each paint, and `registerView` ignores widgets it already knows.
    if (painter->device() && painter->device()->devType() == QInternal::Widget)
        waves->registerView(static_cast<QWidget*>(painter->device()));
    const qint64 id = message.elementMsgId;
    // Ticks 0 to 3 show 1 to 4 bars, and tick 4 starts again at 1. A reply that is not playing
    // shows the full set.
    const int bars = waves->isAnimating(id) ? waves->tick() % kBarCount + 1 : kBarCount;
    // A quarter turn per tick, so the spinner comes round every four ticks, or once a second.
    const int angle = (waves->tick() * kDegreesPerTick) % 360;
    drawVoiceTag(painter, tagRect, scale, bars, seconds, waves->isDownloading(id), angle);
}

void drawVoiceTag(QPainter* painter, const QRectF& tagRect, double s, int bars, int seconds,
                  bool downloading, int angle)
{
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kTagFill);
    painter->drawPath(tagOutline(tagRect, s));

    const double x0 = tagRect.x();
    const double cy = tagRect.center().y();
    painter->setBrush(Qt::NoBrush);
    // Fetching takes precedence over playing: the spinner replaces the bars and `bars` is ignored.
    if (downloading) {
        painter->save();
        QPen pen(Palette::withAlpha(Palette::kBlack, 128), std::max(1.12 * s, 1.2));
        pen.setCapStyle(Qt::RoundCap);
        // drawArc counts in sixteenths of a degree, hence the factor 16 on both angles.
        painter->setPen(pen);
        painter->drawArc(QRectF(x0 + 11 * s, cy - 4 * s, 8 * s, 8 * s), angle * 16,
                         kSpinnerSpan * 16);
        painter->restore();
    } else {
        QPen pen(Palette::kBlack, 1.5 * s);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        const double top = cy - kIconHeight / 2 * s;
        // Clamped because the loop indexes `kBars` with it.
        const int shown = std::min(std::max(bars, 0), kBarCount);
        for (int i = 0; i < shown; ++i) {
            const Bar& bar = kBars[size_t(i)];
            const double x = x0 + kIconLeft * s + s * bar.offset;
            painter->drawLine(QPointF(x, top + s * bar.top), QPointF(x, top + s * bar.bottom));
        }
    }
    if (seconds >= 0) {
        const QFont font = FontManager::font(FontManager::Medium, bubble::R(10 * s));
        painter->setFont(font);
        painter->setPen(Palette::kBlack);
        // Half the capital height below the centre line puts the digits' middle on it, level with
        // the icon.
        const double baseline = cy + QFontMetricsF(font).capHeight() / 2;
        painter->drawText(QPointF(x0 + kTextLeft * s, baseline), QString::number(seconds) + '"');
    }
    painter->restore();
}

} // namespace lumiaro
