#include "ui/animation/WaveformWidget.h"

#include "ui/animation/FrameTicker.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr auto kFrameInterval = 16ms;
constexpr int kHillWidth = 7;
constexpr int kStepsToPeak = 3;
constexpr double kBreathSpeed = 1.5;
constexpr double kBreathDepth = 0.15;
/// How much of the way to its target a bar goes in one frame.
const double kApproach = 1 - std::exp(-0.2);

}

WaveformWidget::ThemeConfig WaveformWidget::whiteTheme()
{
    return {.barCount = 6, .barWidth = 10, .barSpacing = 9, .minHeight = 10, .maxHeight = 60};
}

WaveformWidget::ThemeConfig WaveformWidget::orangeTheme()
{
    const auto sunset = [](double, const QRectF& bar) {
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        gradient.setStops({{0.0, Palette::kWaveTop}, {1.0, Palette::kWaveBottom}});
        return QBrush(gradient);
    };
    return {.barCount = 6,
            .barWidth = 9,
            .barSpacing = 7,
            .minHeight = 9,
            .maxHeight = 46,
            .brush = sunset};
}

WaveformWidget::ThemeConfig WaveformWidget::CallWhiteTheme()
{
    return {.barCount = 40, .barWidth = 8, .barSpacing = 6, .minHeight = 10, .maxHeight = 36};
}

std::vector<double> WaveformWidget::barTargets(const ThemeConfig& theme, double peak, int rotation)
{
    const int count = std::max(0, theme.barCount);
    const double step = (peak - theme.minHeight) / kStepsToPeak;
    std::vector<double> targets(count);
    for (int bar = 0; bar < count; ++bar) {
        const int hillStart = bar - bar % kHillWidth;
        const int summit = hillStart + std::min(kHillWidth, count - hillStart) / 2;
        targets[(bar + rotation) % count] =
            std::max(theme.minHeight, peak - std::abs(bar - summit) * step);
    }
    return targets;
}

WaveformWidget::WaveformWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setTheme(whiteTheme());
    connect(new FrameTicker(this, kFrameInterval), &FrameTicker::tick, this,
            &WaveformWidget::onAnimationTimer);
}

void WaveformWidget::setTheme(ThemeConfig theme)
{
    m_theme = std::move(theme);
    m_heights.assign(std::max(0, m_theme.barCount), m_theme.minHeight);
    updateGeometry();
    update();
}

void WaveformWidget::setLevel(double level)
{
    m_level = level > 0 ? std::min(level, 1.0) : 0.0;
    if (level >= 0)
        startLive();
}

void WaveformWidget::setMode(Mode mode)
{
    if (mode == Mode::Live)
        startLive();
    else
        resetToIdle();
}

void WaveformWidget::startLive()
{
    m_idle = false;
}

void WaveformWidget::resetToIdle()
{
    m_idle = true;
    m_level = 0;
}

void WaveformWidget::onAnimationTimer()
{
    double level = m_level;
    if (m_idle) {
        m_idleSeconds += std::chrono::duration<double>(kFrameInterval).count();
        level = (std::sin(m_idleSeconds * kBreathSpeed) + 1) / 2 * kBreathDepth;
    }
    const double peak = std::lerp(m_theme.minHeight, m_theme.maxHeight, level);
    const auto targets = barTargets(m_theme, peak, QRandomGenerator::global()->bounded(kHillWidth));
    for (std::size_t bar = 0; bar < m_heights.size(); ++bar)
        m_heights[bar] = std::lerp(m_heights[bar], targets[bar], kApproach);
    update();
    emit animationFrameChanged();
}

void WaveformWidget::paintEvent(QPaintEvent*)
{
    const QSizeF natural = m_theme.size().expandedTo({1, 1});
    const double fit = std::min({height() / natural.height(), width() / natural.width(), 1.0});
    const double lowest = fit * m_theme.minHeight;
    const double range = std::max(fit * m_theme.maxHeight - lowest, 1.0);
    const double barWidth = fit * m_theme.barWidth;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = (width() - fit * natural.width()) / 2;
    for (const double naturalHeight : m_heights) {
        const double barHeight = fit * naturalHeight;
        const QRectF bar(x, (height() - barHeight) / 2, barWidth, barHeight);
        painter.setBrush(m_theme.brush ? m_theme.brush((barHeight - lowest) / range, bar)
                                       : QBrush(Palette::kWhite));
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + fit * m_theme.barSpacing;
    }
}
