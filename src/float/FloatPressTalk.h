#pragma once

#include <QObject>

#include <chrono>

class QTimer;

namespace lumiaro {

/// The ball's push-to-talk while it is held: the capture ends at the release, or once the user
/// has been quiet for `kSilence`; each loud sample starts the quiet over. GUI thread.
class FloatPressTalk : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSilence{3000};
    /// A sample above this level is speech.
    static constexpr double kSpeechAmplitude = 0.01;

    explicit FloatPressTalk(QObject* parent = nullptr);

    void setSilence(std::chrono::milliseconds silence) { m_silence = silence; }
    /// The talk key went down: the quiet is timed from now.
    void press();
    /// The talk key came up: nothing more is timed.
    void release();
    /// The user's voice level; heard only while the key is held and not yet quiet too long.
    void hear(double level);
    bool timing() const;

signals:
    /// The user was quiet for the whole of the silence while the key was held; once a press.
    void silent();

private:
    QTimer* m_timer = nullptr;
    std::chrono::milliseconds m_silence = kSilence;
};

}
