#pragma once

#include "vision/capture/CapturedFrame.h"
#include "vision/encode/PendingVideoFrame.h"

#include <QObject>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace lumiaro::video {

class H264ScreenEncoder;

/// On each start of the user's speech during play: the newest three captured frames as a small
/// H.264 clip, encoded on a video thread of its own, with a JPEG of the newest frame, between a
/// begin and an end marker. The entries wait in `pendingFrames` for the next audio data that the
/// chat room sends. GUI thread, apart from the encoding.
class SpeechVideoWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int kFramesPerClip = 3;

    explicit SpeechVideoWindowController(QObject* parent = nullptr);
    ~SpeechVideoWindowController() override;

    /// The frames captured last, oldest first, shared with the capturer and never changed.
    using Frames = std::vector<std::shared_ptr<const wgc::CapturedFrame>>;

    /// `newest` holds the capture's newest frames at the start of speech; the clip takes the
    /// last `kFramesPerClip` of them.
    void onSpeechStart(const QString& gameId, Frames newest);
    /// Abandons a job that runs and empties the waiting entries. Never from the video thread.
    void resetSession();

    QVector<PendingVideoFrame>& pendingFrames() { return m_pendingFrames; }
    /// The waiting entries, which are then gone.
    QVector<PendingVideoFrame> takePendingFrames();

    /// The clip's target for `gameId`, from the game list or the defaults.
    static VideoSettings videoConfig(int gameId);

    /// Runs on the video thread as a clip's encoding begins; a test holds the thread there. None
    /// removes it.
    static void setEncodeStepForTesting(std::function<void()> step);

private:
    void encodeLatestFrames(qint64 job, VideoSettings config, int gameId, const Frames& frames);
    void storePendingFrames(QVector<PendingVideoFrame> batch, qint64 job, int gameId);
    void appendBatch(const QVector<PendingVideoFrame>& batch, qint64 job);
    bool isGameWindowMinimized(int gameId) const;
    void closeEncoder();
    void stopVideoThread();

    QThread m_videoThread;
    QObject* m_worker = nullptr;
    std::unique_ptr<H264ScreenEncoder> m_encoder;
    QVector<PendingVideoFrame> m_pendingFrames;
    std::atomic<bool> m_encoding = false;
    std::atomic<qint64> m_generation = 0;
    std::atomic<qint64> m_speechStartMs = 0;
};

}
