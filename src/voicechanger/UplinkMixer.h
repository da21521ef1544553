#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>

#include <cstdint>
#include <vector>

namespace lumiaro {

class AudioBridge;

/// 16-bit samples at `sampleRate` as floats at 48 kHz, by linear interpolation; the last sample is
/// held for the outputs beyond it. Empty for no samples.
std::vector<float> resamplePcm16ToFloat48k(const std::int16_t* samples, unsigned count,
                                           unsigned sampleRate);

/// Puts the character's speech and the user's microphone into the virtual cable for the mouth
/// substitute: speech is appended to the cable's queue, the microphone is added onto what the
/// queue still holds. The owner binds the bridge it holds before feeding and stops feeding when it
/// gives the bridge back. GUI thread; the mode and the binding may be read from any.
class UplinkMixer : public QObject {
    Q_OBJECT

public:
    enum MixMode { kSpeechOnly = 0, kMicOnly = 1, kSpeechAndMic = 2 };

    UplinkMixer(AudioBridge* bridge, QObject* parent);

    void setBridge(AudioBridge* bridge);
    void setMixMode(int mode);
    int mixMode() const;

    /// 16-bit mono PCM at 24000 or 48000 Hz.
    void FeedBotTts(const QByteArray& pcm, int sampleRate);
    /// 16-bit mono PCM at 16000 Hz.
    void FeedMicCapture(const QByteArray& pcm);

private:
    bool canFeed(const QByteArray& pcm) const;
    void RouteToBridge(std::vector<float> speech, std::vector<float> microphone);

    mutable QMutex m_lock;
    AudioBridge* m_bridge;
    int m_mode = kSpeechAndMic;
    float m_speechGain = 1.0f;
    float m_micGain = 1.0f;
};

}
