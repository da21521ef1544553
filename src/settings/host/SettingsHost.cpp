#include "settings/host/SettingsHost.h"

#include "sdk/pharox/EventIds.h"

namespace lumiaro::settings {

QKeySequence SettingsHost::hotkeyBinding(HotkeyId id) const
{
    return m_hooks.hotkeyBinding ? m_hooks.hotkeyBinding(id) : QKeySequence();
}

bool SettingsHost::setHotkeyBinding(HotkeyId id, const QKeySequence& sequence) const
{
    return m_hooks.setHotkeyBinding && m_hooks.setHotkeyBinding(id, sequence);
}

void SettingsHost::suspendHotkeys() const
{
    if (m_hooks.suspendHotkeys)
        m_hooks.suspendHotkeys();
}

void SettingsHost::resumeHotkeys() const
{
    if (m_hooks.resumeHotkeys)
        m_hooks.resumeHotkeys();
}

QString SettingsHost::watchedMicKeyGame() const
{
    return m_hooks.watchedMicKeyGame ? m_hooks.watchedMicKeyGame() : QString();
}

void SettingsHost::watchMicKeys(const QString& gameId, const QList<GameMicKey>& keys) const
{
    if (m_hooks.watchMicKeys)
        m_hooks.watchMicKeys(gameId, keys);
}

void SettingsHost::applyFloatWindowVisible(bool visible, const QString& reason) const
{
    if (m_hooks.applyFloatWindowVisible)
        m_hooks.applyFloatWindowVisible(visible, reason);
}

void SettingsHost::autoGameModeChanged(bool enabled) const
{
    if (m_hooks.autoGameModeChanged)
        m_hooks.autoGameModeChanged(enabled);
}

std::string SettingsHost::settingPageSession() const
{
    return m_hooks.pageSessionId ? m_hooks.pageSessionId(int(PageId::SettingPage)) : std::string();
}

void SettingsHost::logout() const
{
    if (m_hooks.logout)
        m_hooks.logout();
}

}
