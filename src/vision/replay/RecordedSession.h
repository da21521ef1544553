#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace nexo::qz::common {
class MsgInfo;
}

namespace lumiaro::vision {

/// A clip of the game recorded with a session, and the picture taken with it.
struct QaClip {
    qint64 offsetMs = 0;
    QString h264Path;
    QString jpgPath;
};

/// A single game picture recorded with a session.
struct AqImage {
    qint64 offsetMs = 0;
    QString path;
};

/// The clips of a recorded session's folder ("OFFSET_N_QA.h264"), by offset, then name.
QList<QaClip> loadQaVideoClips(const QString& folder);
/// Its pictures ("OFFSET_AQ.jpg", "OFFSET_AQ_N.jpg"), by offset, then name.
QList<AqImage> loadAqImages(const QString& folder);

/// The access units of an H.264 byte stream: each picture with the headers sent before it.
QList<QByteArray> splitAnnexBFrames(const QByteArray& stream);

/// Appends every clip from `next` on whose offset lies before `frameEndMs` to `info`'s payload,
/// each from begin to end, and moves `next` past them.
void attachPendingVideoPayload(const QList<QaClip>& clips, int& next, qint64 frameEndMs,
                               nexo::qz::common::MsgInfo& info);

}
