#pragma once

#include "audio/capture/AecEndpointStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class AudioCapture;
}
struct CommCaptureSession;

/// The call microphone as a communications stream of 16 kHz mono 16-bit PCM, captured on a thread
/// of its own and handed to the GUI thread in whole 10 ms blocks, with at most 5 s waiting. It
/// reports what the system's echo cancellation does for the stream and keeps its echo reference
/// on the output the caller names.
class WasapiCommCapture : public QObject {
    Q_OBJECT
public:
    explicit WasapiCommCapture(QObject* parent = nullptr);
    ~WasapiCommCapture() override;

    /// Opens the microphone `captureId` (empty: the default) with its echo reference on the
    /// output `referenceId` (empty: the default). Blocks until the stream runs or has failed; on
    /// failure `lastError` says why. True at once while a stream runs.
    bool start(const QString& captureId, const QString& referenceId);
    /// Stops and joins the thread and drops what was not delivered. Safe when not running.
    void stop();

    AecEndpointStatus aecStatus() const;
    /// Points the echo reference at `renderId` (empty: the default output). Blocks until the
    /// capture thread has done it; whether the system's echo cancellation is usable afterwards.
    /// False at once when no stream runs.
    bool rebindAecReference(const QString& renderId);
    QString lastError() const;

    /// Delivers what waits now, on the calling (GUI) thread.
    void deliverPending();

signals:
    void dataReady(QByteArray pcm);
    void failed(QString reason);

private:
    void captureThreadMain(std::shared_ptr<std::promise<bool>> opened);
    bool openCommunicationsStream(CommCaptureSession& session);
    void bindAecReference(CommCaptureSession& session, const QString& wantedId);
    void runCaptureLoop(CommCaptureSession& session);
    bool readCapturePackets(CommCaptureSession& session);
    void moveBlocks(CommCaptureSession& session);
    void applyReferenceRebind(CommCaptureSession& session);
    void reportFailure(const QString& text);
    void scheduleDelivery();
    void logRunSummary(const CommCaptureSession& session, qint64 droppedBytes);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_deliveryQueued{false};
    /// The stream of the current run, to wake its thread; guarded by m_lock.
    platform::AudioCapture* m_stream = nullptr;

    QString m_captureDeviceId;
    QString m_referenceDeviceId;
    QString m_lastError;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    AecEndpointStatus m_status;
    bool m_ready = false;
    bool m_rebindRequested = false;
    QString m_requestedReferenceId;
    QByteArray m_pending;
    QString m_failureText;
    bool m_failurePending = false;
    qint64 m_droppedBytes = 0;
};
