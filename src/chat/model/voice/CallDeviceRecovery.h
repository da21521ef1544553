#pragma once

#include "chat/model/voice/VoiceTimings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class RawAudioCapture;
class TtsMarkedAudioPlayer;
class QTimer;

namespace lumiaro {

/// Keeps a voice call's microphone and speaker going while devices come and go: changes of the
/// default devices and failures of either side are merged in a short window into one rebuild of
/// the side concerned. A side that cannot be rebuilt stays unavailable until the call ends.
///
/// Its state stands for the view model's `m_deviceRebuilding`, `m_callCaptureRunning`,
/// `m_inputUnavailable`, `m_outputUnavailable`, `m_pendingInputChange`, `m_pendingOutputChange`,
/// `m_deviceRebuildTimer` and `m_deviceChangeClock`. GUI thread.
class CallDeviceRecovery : public QObject {
    Q_OBJECT

public:
    /// `callSessionId` answers the running call's id, empty when none runs.
    CallDeviceRecovery(RawAudioCapture* capture, TtsMarkedAudioPlayer* player,
                       std::function<QString()> callSessionId, VoiceTimings timings,
                       QObject* parent = nullptr);

    /// A new call: both sides available again.
    void beginCall();
    /// The call is over: every flag cleared, nothing pending.
    void endCall();

    /// A default device changed, or a side broke.
    void scheduleAudioDeviceRebuild(bool inputChanged, bool outputChanged);
    /// The call capture reported an error.
    void onCaptureError(const QString& text);
    /// The reply player lost its output.
    void onOutputDeviceFailed(const QString& reason);

    /// Captured frames are dropped: the input is gone, being rebuilt or about to be.
    bool holdsBackInput() const
    {
        return m_inputUnavailable || m_deviceRebuilding || m_pendingInputChange;
    }
    bool isRebuilding() const { return m_deviceRebuilding; }
    bool isCallCaptureRunning() const { return m_callCaptureRunning; }
    void setCallCaptureRunning(bool running) { m_callCaptureRunning = running; }
    bool isInputUnavailable() const { return m_inputUnavailable; }
    bool isOutputUnavailable() const { return m_outputUnavailable; }
    bool isOutputChangePending() const { return m_pendingOutputChange; }
    /// The speaker cannot be used for the rest of the call.
    void markOutputUnavailable() { m_outputUnavailable = true; }

signals:
    /// A side of the call became unavailable.
    void callAudioDeviceFailed();
    /// A capture error outside a running call capture, passed on.
    void voiceCaptureError(QString errorMessage);

private:
    bool inCall() const { return !m_callSessionId().isEmpty(); }
    void rebuild();
    bool rebuildOutput();
    bool rebuildInput(const QString& sessionId);
    void checkOutputAfterFailure(const QString& sessionId);

    RawAudioCapture* m_capture;
    TtsMarkedAudioPlayer* m_player;
    std::function<QString()> m_callSessionId;
    VoiceTimings m_timings;

    bool m_deviceRebuilding = false;
    bool m_callCaptureRunning = false;
    bool m_inputUnavailable = false;
    bool m_outputUnavailable = false;
    bool m_pendingInputChange = false;
    bool m_pendingOutputChange = false;
    QTimer* m_deviceRebuildTimer;
    QElapsedTimer m_deviceChangeClock;
};

}
