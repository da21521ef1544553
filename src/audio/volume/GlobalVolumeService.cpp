/*
 * Answers the current voice volume from a temporary override or else from the user configuration.
 * Whoever changes either source compares the effective volume before and after, so volumeChanged
 * goes out only when what listeners hear moves.
 */
#include "audio/volume/GlobalVolumeService.h"

#include "core/config/UserConfig.h"

#include <algorithm>

namespace lumiaro {

namespace {

int clampVolume(int volume)
{
    return std::clamp(volume, 0, 100);
}

}

void GlobalVolumeService::setSpeakerEnabled(bool enabled)
{
    if (enabled == UserConfig::isSpeakerEnabled())
        return;
    // Saving logs for itself, and refuses while nobody is signed in; the interface still follows.
    UserConfig::setSpeakerEnabled(enabled);
    emit enabledChanged(enabled);
}

int GlobalVolumeService::volume() const
{
    // The QPointer turns null when the owner is destroyed, and the stored id keeps one user's
    // override from applying to the next.
    if (m_overrideOwner && !m_overrideUserId.isEmpty() && m_overrideUserId == UserConfig::userId())
        return m_overrideVolume;
    return UserConfig::getBotVoiceVolume();
}

void GlobalVolumeService::setVolume(int volume)
{
    const int before = this->volume();
    const int saved = UserConfig::getBotVoiceVolume();
    volume = clampVolume(volume);
    const bool changed = volume != saved;
    if (changed)
        UserConfig::setBotVoiceVolume(volume);
    m_overrideOwner.clear();
    m_overrideUserId.clear();
    const int after = this->volume();
    // `after` is read back from the configuration, so a save that did not take is not uploaded. A
    // slider dragged from a saved 40 to 70 uploads 70 here but emits nothing, as the override
    // already showed 70.
    if (changed && after == volume && m_sync && m_sync->isLoggedIn())
        m_sync->pushBotVoiceVolume(volume);
    if (before != after)
        emit volumeChanged(after);
}

void GlobalVolumeService::setVolumeOverride(QObject* owner, int volume)
{
    const QString userId = UserConfig::userId();
    if (!owner || userId.isEmpty())
        return;
    const int before = this->volume();
    m_overrideOwner = owner;
    m_overrideUserId = userId;
    m_overrideVolume = clampVolume(volume);
    if (m_overrideVolume != before)
        emit volumeChanged(m_overrideVolume);
}

void GlobalVolumeService::releaseVolumeOverride(QObject* owner)
{
    // A late release by an earlier owner must not end the override a newer one has set.
    if (!owner || !m_overrideOwner || m_overrideOwner != owner)
        return;
    const int before = volume();
    m_overrideOwner.clear();
    m_overrideUserId.clear();
    const int after = volume();
    if (before != after)
        emit volumeChanged(after);
}

}
