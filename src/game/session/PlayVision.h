#pragma once

#include "platform/desktop/WindowHandle.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace lumiaro::buddy {

/// The answer to the question whether the game's window may be recorded.
enum class PermissionStatus { NotDetermined = 0, Granted = 1, Denied = 2 };

/// One waiting piece of a clip around the user's speech, as the next audio frame carries it.
struct SpeechVideoChunk {
    enum Event : int { None = 0, Begin = 1, End = 2 };

    /// One encoded H.264 frame, start codes included; empty in the end marker.
    QByteArray h264;
    /// The newest frame's picture, on that frame's chunk only.
    QByteArray jpeg;
    qint64 wallTimeMs = 0;
    int event = None;
    /// When the speech began; 0 when unknown.
    qint64 captureTimeMs = 0;
};

/// What the play session asks of the game vision: the permission to record, the capture of the
/// game's window, the detection loop and the clips around speech. The vision implements it and
/// the application hands it to `BuddyPlayStatus`; every call comes on the GUI thread.
class PlayVision {
public:
    virtual ~PlayVision() = default;

    /// Calls `done` once, at once with a decided status or later with the user's answer;
    /// never after `context` is gone.
    virtual void requestPermission(const QString& gameId, QObject* context,
                                   std::function<void(PermissionStatus)> done) = 0;

    /// The best window of the game, or none.
    virtual platform::WindowHandle findGameWindow(int gameId) = 0;
    /// 0 when capture runs on `window`; else the capturer's result code.
    virtual int startCapture(platform::WindowHandle window) = 0;
    virtual void stopCapture() = 0;
    virtual bool captureRunning() const = 0;

    /// Starts the detection loop, or logs that it already runs.
    virtual void startDetect(int gameId, const QString& commonBundlePath,
                             const QString& gameBundlePath, const QString& bundleKey,
                             const QString& bundleVersion) = 0;
    /// Safe when the loop does not run.
    virtual void stopDetect() = 0;

    /// Drops the frames waiting for a clip and starts a new generation.
    virtual void resetSpeechVideo() = 0;
    /// Encodes the newest frames of `gameId`'s window into a clip around the speech.
    virtual void onSpeechStart(const QString& gameId) = 0;
    /// The chunks of the clips waiting to be sent, in order; they are then gone.
    virtual std::vector<SpeechVideoChunk> takeSpeechVideo() = 0;
};

}
