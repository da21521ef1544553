#pragma once

#include <QList>
#include <QPixmap>
#include <QTimer>

namespace lumiaro {

/// Steps through the frames of a speaking avatar, faster as the voice gets louder. Its owner stops
/// it while the avatar is hidden.
class FrameAnimationController : public QObject {
    Q_OBJECT
public:
    explicit FrameAnimationController(QObject* parent = nullptr);

    /// Files that do not load are left out.
    void setFrameFiles(const QStringList& paths);
    /// Null pixmaps are left out; with nothing else, the old frames stay.
    void setFrames(QList<QPixmap> frames);

    /// While not speaking the pace is steady.
    void setSpeaking(bool speaking);
    /// 0..1; takes effect from the next frame.
    void setAmplitude(double amplitude) { m_amplitude = amplitude; }

    /// Starts from the first frame; nothing without frames.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    /// Null without frames.
    QPixmap currentFrame() const { return m_frames.value(m_index); }

    /// In milliseconds.
    int frameInterval() const;

signals:
    void frameChanged();

private:
    void advanceFrame();

    QList<QPixmap> m_frames;
    qsizetype m_index = 0;
    double m_amplitude = 0;
    bool m_speaking = true;
    QTimer m_timer{this};
};

}
