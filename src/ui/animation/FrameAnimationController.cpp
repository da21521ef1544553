#include "ui/animation/FrameAnimationController.h"

#include <algorithm>
#include <cmath>

namespace lumiaro {
namespace {

constexpr int kSteadyMs = 150;
constexpr int kSilentMs = 280;
constexpr int kLoudSpeedUpMs = 200;

}

FrameAnimationController::FrameAnimationController(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &FrameAnimationController::advanceFrame);
}

void FrameAnimationController::setFrameFiles(const QStringList& paths)
{
    m_frames.clear();
    m_index = 0;
    for (const QString& path : paths) {
        if (const QPixmap frame(path); !frame.isNull())
            m_frames.append(frame);
    }
}

void FrameAnimationController::setFrames(QList<QPixmap> frames)
{
    frames.removeIf([](const QPixmap& frame) { return frame.isNull(); });
    if (frames.isEmpty())
        return;
    m_frames = std::move(frames);
    m_index = isRunning() ? m_index % m_frames.size() : 0;
}

void FrameAnimationController::setSpeaking(bool speaking)
{
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    m_timer.setInterval(frameInterval());
}

void FrameAnimationController::start()
{
    if (m_frames.isEmpty())
        return;
    m_index = 0;
    m_timer.start(frameInterval());
}

void FrameAnimationController::stop()
{
    m_timer.stop();
    m_index = 0;
}

int FrameAnimationController::frameInterval() const
{
    if (!m_speaking)
        return kSteadyMs;
    const double amplitude = m_amplitude > 0 ? std::min(m_amplitude, 1.0) : 0.0;
    return static_cast<int>(kSilentMs - std::sqrt(amplitude) * kLoudSpeedUpMs);
}

void FrameAnimationController::advanceFrame()
{
    if (m_frames.isEmpty()) {
        stop();
        return;
    }
    m_index = (m_index + 1) % m_frames.size();
    emit frameChanged();
    m_timer.setInterval(frameInterval());
}

}
