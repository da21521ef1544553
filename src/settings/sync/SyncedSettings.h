#pragma once

#include "net/WireFwd.h"

#include <QKeySequence>

#include <string>

namespace nexo::qz::common {
class Hotkeys;
}

/// How the user's local settings correspond to the server's `UserSettingInfo`.
namespace SyncedSettings {

using UserSettingInfo = nexo::qz::common::UserSettingInfo;

inline constexpr const char* kLogTag = "SettingsSync";

/// Writes every group that `info` holds into the local settings; an unset field of such a group
/// is written as its default.
void applySettingInfo(const UserSettingInfo& info, qint64 requestId);

/// The field of the action `actionId`; null for an action that is not synchronised.
std::string* hotkeyField(nexo::qz::common::Hotkeys& hotkeys, int actionId);
std::string encodeHotkey(const QKeySequence& sequence);

/// Puts the open-mic keys of every game that has some into `info`.
void buildMicKeyFromLocal(UserSettingInfo& info);

}
