#pragma once

#include "audio/capture/EnergyVad.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

struct ApmBridge;
class CaptureDspLibrary;
class LoopbackCapture;

/// The program's own echo canceller for call capture: a capture processing handle configured for
/// echo cancellation alone, fed with what the default output plays as the echo reference, that
/// cleans captured frames in place and follows its own estimate of the echo delay.
///
/// start, stop, restartReference and processCapture run on the GUI thread; the reference arrives
/// on the loopback thread.
class WebRtcApmCapture : public QObject {
    Q_OBJECT
public:
    /// `format` is the capture's: 16 kHz, mono, 16-bit.
    WebRtcApmCapture(const QAudioFormat& format, QObject* parent = nullptr);
    ~WebRtcApmCapture() override;

    /// True when the path is active: the handle exists and the reference runs. The capture
    /// processing library is loaded with the first start.
    bool start();
    void stop();
    /// Restarts the reference on the current default output; only while active.
    void restartReference();
    /// Cleans every whole 10 ms frame of `pcm` in place; the rest stays as it was.
    void processCapture(QByteArray& pcm);

    bool isActive() const { return m_active; }
    QString errorText() const { return m_errorText; }
    LoopbackCapture* loopback() const { return m_loopback; }
    /// Reference samples that wait for a whole frame; read only while the loopback is stopped.
    std::size_t pendingReferenceSamples() const { return m_reverse.size(); }

    /// Bytes of one sample of `format`: UInt8 1, Int16 2, Int32 and Float 4, anything else 0.
    static int bytesPerSample(QAudioFormat::SampleFormat format);

public slots:
    /// A chunk of the output's mix: interleaved 32-bit float.
    void onLoopbackData(const QByteArray& data, int sampleRate, int channels);

private:
    void resetDelay(const char* line);
    void followDelayEstimate();

    QAudioFormat m_format;
    const CaptureDspLibrary* m_dsp = nullptr;
    ApmBridge* m_bridge = nullptr;
    LoopbackCapture* m_loopback;
    bool m_active = false;
    std::vector<float> m_reverse;
    int m_streamDelayMs = 100;
    int m_framesSinceStats = 0;
    EnergyVad m_detector{"Pre-APM"};
    QString m_errorText;
};
