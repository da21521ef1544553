#include "voicechanger/VoiceChangerEngine.h"

#include <span>

namespace lumiaro {

VoiceChangerEngine::VoiceChangerEngine(QObject* parent)
    : QObject(parent)
{
}

void VoiceChangerEngine::process(const QByteArray& pcm)
{
    if (pcm.isEmpty())
        return;
    QByteArray out = pcm;
    m_engine.process(std::as_writable_bytes(std::span(out.data(), std::size_t(out.size()))));
    emit processedDataReady(out);
}

void VoiceChangerEngine::setPreset(const VoicePresetParams* preset, float gain)
{
    if (preset)
        m_engine.setPreset(*preset, gain);
    else
        m_engine.reset();
}

void VoiceChangerEngine::reset()
{
    m_engine.reset();
}

}
