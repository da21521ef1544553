#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QThreadPool;

namespace lumiaro::buddy {

/// One PCM source that is dumped while it is switched on. The file is touched only by the
/// writing thread; the flag by the callers.
struct BuddyPlayPcmDump {
    std::unique_ptr<QFile> file;
    std::atomic<bool> recording = false;
};

/// Keeps what a play session sent and received for later inspection, one folder to a session,
/// written on one background thread so that no caller waits for the disk.
namespace BuddyPlayFileSaveHelper {

/// The current dump folder and the start of its session; empty until the first play session.
struct SessionState {
    std::mutex mutex;
    QString folder;
    qint64 beginTimeMs = 0;
};
SessionState& sessionState();

/// One thread; tasks run one at a time in queue order.
QThreadPool& threadPool();

/// The folder of a session starting now, with "-" + `suffix` when one is given. Creates nothing.
QString sessionDirPath(const QString& suffix);
bool ensureDir(const QString& folder);

/// The character's speech and the raw microphone.
BuddyPlayPcmDump& speechDump();
BuddyPlayPcmDump& microphoneDump();

void startPcmFile(BuddyPlayPcmDump& dump, bool on, const QString& label, const QString& prefix);
void writePcm(BuddyPlayPcmDump& dump, const QByteArray& chunk);
void finishPcmFile(BuddyPlayPcmDump& dump, int sampleRate, qint16 channels, qint16 bitsPerSample);

/// A batch of H.264 sent with a voice request and its preview; only when the remote
/// configuration asks for it.
void saveVideoUplink(QList<QByteArray> chunks, const QString& requestId, std::size_t frameCount,
                     const QByteArray& previewJpeg, qint64 captureTimeMs);
/// One uploaded frame, named by its capture time in the session; only when the remote
/// configuration asks for it.
void saveJpg(const QByteArray& jpg, qint64 captureTimeMs);

QString uniqueFilePath(const QString& folder, const QString& baseName, QString extension);

}

}
