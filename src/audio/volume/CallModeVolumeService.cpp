/*
 * Keeps the in-call switch and volume in memory and emits a signal only when a value really
 * changes. Entering a call resets both before callModeChanged goes out, so its listeners already
 * read the call's starting values; leaving one resets nothing.
 */
#include "audio/volume/CallModeVolumeService.h"

#include "core/log/Log.h"

#include <algorithm>

namespace lumiaro {

void CallModeVolumeService::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void CallModeVolumeService::setVolume(int volume)
{
    // Clamped before the comparison, so 150 at volume 100 emits nothing.
    volume = std::clamp(volume, 0, 100);
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit volumeChanged(volume);
}

void CallModeVolumeService::setInCall(bool inCall)
{
    if (inCall == m_inCall)
        return;
    m_inCall = inCall;
    if (inCall) {
        if (!m_enabled) {
            m_enabled = true;
            emit enabledChanged(true);
        }
        if (m_volume != kCallVolume) {
            m_volume = kCallVolume;
            emit volumeChanged(kCallVolume);
        }
        writeLog(LogInfo, "CallModeVol", "进入语音通话: 音量重置为默认(开/80)");
    }
    emit callModeChanged(inCall);
}

}
