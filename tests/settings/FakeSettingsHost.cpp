/*
 * Fills the hooks of the settings host with lambdas over the fake's own public fields: a case
 * presets what they answer and reads back what they were asked.
 */
#include "FakeSettingsHost.h"

FakeSettingsHost::FakeSettingsHost()
{
    setHooks({
        .hotkeyBinding = [this](lumiaro::HotkeyId id) { return bindings.value(id); },
        .setHotkeyBinding =
            [this](lumiaro::HotkeyId id, const QKeySequence& sequence) {
                // A refusal leaves the earlier binding in place, and the page learns of it from
                // the false alone.
                if (heldElsewhere.contains(sequence))
                    return false;
                bindings[id] = sequence;
                return true;
            },
        .suspendHotkeys = [this] { ++suspended; },
        .resumeHotkeys = [this] { ++resumed; },
        .watchedMicKeyGame = [this] { return watchedGame; },
        .watchMicKeys =
            [this](const QString& gameId, const QList<lumiaro::GameMicKey>& keys) {
                watchCalls.append({gameId, keys});
            },
        .applyFloatWindowVisible = [this](bool visible,
                                          const QString&) { floatWindowCalls.append(visible); },
        .autoGameModeChanged = [this](bool enabled) { autoGameModeCalls.append(enabled); },
        .pageSessionId = [](int) { return std::string("0123456789abcdef0123456789abcdef"); },
        .logout = {},
        .games = nullptr,
        .sync = &sync,
        .screenRecord = &screenRecord,
    });
}

FakeSettingsHost::~FakeSettingsHost()
{
    // The hooks hold this pointer, and the fields are destroyed before the base class, so the
    // hooks are emptied while the fields still exist.
    setHooks({});
}
