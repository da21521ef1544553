#pragma once

#include "voicechanger/engine/VoiceEffectEngine.h"

#include <QByteArray>
#include <QObject>

namespace lumiaro {

/// The voice effect engine for Qt callers: a chunk goes in through `process` and comes back,
/// disguised and of the same byte length, through `processedDataReady` before `process` returns.
/// Presets may change from any thread; chunks are processed in the caller's.
class VoiceChangerEngine : public QObject {
    Q_OBJECT

public:
    explicit VoiceChangerEngine(QObject* parent = nullptr);

    void process(const QByteArray& pcm);
    /// `preset` must not be null; it is only read here.
    void setPreset(const VoicePresetParams* preset, float gain);
    /// Effects off: the microphone passes unchanged.
    void reset();
    bool effectsOn() const { return m_engine.effectsOn(); }

signals:
    void processedDataReady(QByteArray data);

private:
    VoiceEffectEngine m_engine;
};

}
