#pragma once

#include "net/WireFwd.h"

#include <QKeySequence>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

/// How the user's local settings correspond to the server's `UserSettingInfo`.
namespace SyncedSettings {

using UserSettingInfo = nexo::qz::common::UserSettingInfo;

inline constexpr const char* kLogTag = "SettingsSync";
/// The number of `Hotkeys` in `UserSettingInfo`.
inline constexpr int kHotkeysTop = 7;
/// The text of an unbound key on the wire.
inline constexpr const char* kNoHotkey = "<none>";

/// A synchronised field: the number of its group in `UserSettingInfo`, and its own.
using FieldId = std::pair<int, int>;
/// Every synchronised field, in the order they are applied.
const std::vector<FieldId>& syncedFields();

/// Whether a field of the local settings stays as it is.
using KeepLocal = std::function<bool(int top, int sub)>;
/// Writes every group that `info` holds into the local settings; an unset field of such a group
/// is written as its default, and a field that `keepLocal` names is left alone. True when it
/// stored a new volume of the character's voice.
bool applySettingInfo(const UserSettingInfo& info, qint64 requestId,
                      const KeepLocal& keepLocal = {});
/// Writes the one field `top`.`sub` of `info`, when its group is there; true as above.
bool applyField(const UserSettingInfo& info, qint64 requestId, int top, int sub);
/// When the server last changed the field, in milliseconds since the epoch; 0 when it does not
/// say.
qint64 serverChangedAtMs(const UserSettingInfo& info, int top, int sub);

/// True for the `HotkeyId`s whose keys are synchronised.
bool isSyncedHotkey(int actionId);
/// Sets the key of `actionId`, one of those, in `info` and marks the field as sent.
void setHotkey(UserSettingInfo& info, int actionId, const QKeySequence& sequence);
std::string encodeHotkey(const QKeySequence& sequence);

/// The ids of the games the program knows, in the game list's order.
using GameIdSource = std::function<QStringList()>;
/// Installed by the program once the game list exists.
void setGameIdSource(GameIdSource source);
/// Puts the open-mic keys of every known game that has some into `info`. False, with nothing
/// put, while no game list is installed: a partial map would erase the others on the server.
bool buildMicKeyFromLocal(UserSettingInfo& info);

}
