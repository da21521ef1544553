#pragma once

#include <QByteArray>

namespace lumiaro::video {

/// One entry of a clip around the user's speech, waiting for the next audio data to carry it.
struct PendingVideoFrame {
    enum Event : qint32 { None = 0, Begin = 1, End = 2 };

    /// One encoded frame, start codes included; empty in the end marker.
    QByteArray h264;
    /// The newest frame's canvas, on that frame's entry only.
    QByteArray jpeg;
    qint64 wallTimeMs = 0;
    bool keyFrame = false;
    qint32 event = None;
    qint64 speechStartMs = 0;
};

/// What a clip is encoded at; the game list may say otherwise for a game.
struct VideoSettings {
    qint32 targetWidth = 1280;
    qint32 targetHeight = 720;
    qint32 targetFps = 1;
};

}
