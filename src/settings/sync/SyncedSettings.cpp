/*
 * Carries the synchronised fields between the server's message and `UserConfig`. `subFieldTable`
 * has a row for each field, with its group `top`, its number `sub` and the code that applies and
 * prints it; applying a download, applying one field and listing the fields all walk this table.
 * `serverChangedAtMs` reads the times by which a caller decides which side is newer. In the other
 * direction `setHotkey` and `buildMicKeyFromLocal` write local values into a message for upload.
 * The microphone keys need a source of game ids, set through `setGameIdSource` before they are
 * uploaded.
 */
#include "settings/sync/SyncedSettings.h"

#include "core/config/HotkeyId.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "proto/e_common.pb.h"

#include <algorithm>
#include <vector>

namespace SyncedSettings {
namespace {

using nexo::qz::common::Hotkeys;

/// Times below this (March 1973 in milliseconds, the year 5138 in seconds) count in seconds.
constexpr qint64 kFirstTimeInMilliseconds = 100'000'000'000;

struct HotkeyDesc {
    int sub;
    const char* name;
    std::string* (*field)(Hotkeys&);
    const std::string& (*get)(const Hotkeys&);
};

struct SubFieldDesc {
    int top;
    int sub;
    const char* name;
    std::function<QString(const UserSettingInfo&)> valueText;
    /// True when it stored a new voice volume.
    std::function<bool(const UserSettingInfo&)> apply;
};

const std::vector<HotkeyDesc>& hotkeyDescs()
{
    static const std::vector<HotkeyDesc> descs = {
        {int(lumiaro::HotkeyId::EndPlay), "Hotkeys.end_kelvo",
         [](Hotkeys& keys) { return keys.mutable_end_kelvo(); },
         [](const Hotkeys& keys) -> const std::string& { return keys.end_kelvo(); }},
        {int(lumiaro::HotkeyId::PressVoice), "Hotkeys.enable_mic_talk",
         [](Hotkeys& keys) { return keys.mutable_enable_mic_talk(); },
         [](const Hotkeys& keys) -> const std::string& { return keys.enable_mic_talk(); }},
        {int(lumiaro::HotkeyId::VoiceCall), "Hotkeys.voice_call",
         [](Hotkeys& keys) { return keys.mutable_voice_call(); },
         [](const Hotkeys& keys) -> const std::string& { return keys.voice_call(); }},
    };
    return descs;
}

const HotkeyDesc* hotkeyDesc(int actionId)
{
    const auto& descs = hotkeyDescs();
    const auto found = std::ranges::find_if(
        descs, [actionId](const HotkeyDesc& desc) { return desc.sub == actionId; });
    // The pointer stays valid because the list is static and does not change after it is built.
    return found == descs.end() ? nullptr : &*found;
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Brings the server's number into 0 to 100 and stores it only when that differs from the stored
// volume: with 100 stored, 130 becomes 100 and nothing happens. The result tells the caller
// whether to announce a new volume.
bool applyVolume(int wire)
{
    const int volume = std::clamp(wire, 0, 100);
    if (volume == UserConfig::getBotVoiceVolume())
        return false;
    writeLog(LogInfo, "GlobalVol", "应用服务器下发的全局音量: %d", volume);
    return UserConfig::setBotVoiceVolume(volume);
}

// An empty text, `kNoHotkey` and a text that does not parse all store an empty sequence; only the
// last is logged as a warning.
void applyHotkey(const HotkeyDesc& desc, const Hotkeys& hotkeys)
{
    const QString text = QString::fromStdString(desc.get(hotkeys));
    QKeySequence sequence;
    if (!text.isEmpty() && text != QLatin1StringView(kNoHotkey)) {
        sequence = lumiaro::parseKeySequence(text);
        if (sequence.isEmpty())
            writeLog(LogWarning, kLogTag,
                     "apply: field=hotkey result=fallback reason=invalid_key_sequence value=%s",
                     qUtf8Printable(text));
    }
    UserConfig::setShortcut(lumiaro::HotkeyId(desc.sub), sequence);
}

void applyMicKeys(const UserSettingInfo& info)
{
    // A map's order on the wire means nothing; sorting keeps the log readable.
    const auto& keys = info.active_companion().game_mic_shortcut_key();
    std::vector<std::pair<int, std::string>> entries(keys.begin(), keys.end());
    std::ranges::sort(entries);
    // Only the games in the message are written; this loop does not touch the keys of other games.
    for (const auto& [game, value] : entries) {
        const QString gameId = QString::number(game);
        writeLog(LogInfo, kLogTag,
                 "apply: field=ActiveCompanionMode.game_mic_shortcut_key game_id=%s value=%s",
                 qUtf8Printable(gameId), value.c_str());
        UserConfig::setMicKeys(gameId, lumiaro::fromSyncedString(value));
    }
}

const std::vector<SubFieldDesc>& subFieldTable()
{
    static const std::vector<SubFieldDesc> table = [] {
        std::vector<SubFieldDesc> rows = {
            {1, 1, "ChatSetting.auto_play_tts",
             [](const UserSettingInfo& info) { return flag(info.chat_setting().auto_play_tts()); },
             [](const UserSettingInfo& info) {
                 UserConfig::setAutoPlayTts(info.chat_setting().auto_play_tts());
                 return false;
             }},
            {4, 1, "VoiceSetting.bot_voice_vol",
             [](const UserSettingInfo& info) {
                 return QString::number(info.voice_setting().bot_voice_vol());
             },
             [](const UserSettingInfo& info) {
                 return applyVolume(info.voice_setting().bot_voice_vol());
             }},
            {5, 1, "FloatingSetting.floating_mode",
             [](const UserSettingInfo& info) {
                 return flag(info.floating_setting().floating_mode());
             },
             [](const UserSettingInfo& info) {
                 UserConfig::setFloatWindowVisible(info.floating_setting().floating_mode());
                 return false;
             }},
            {8, 1, "ActiveCompanionMode.auto_active_launch_game",
             [](const UserSettingInfo& info) {
                 return flag(info.active_companion().auto_active_launch_game());
             },
             [](const UserSettingInfo& info) {
                 UserConfig::setAutoGameModeEnabled(
                     info.active_companion().auto_active_launch_game());
                 return false;
             }},
            {8, 2, "ActiveCompanionMode.game_mic_shortcut_key",
             [](const UserSettingInfo& info) {
                 return QStringLiteral("count=%1")
                     .arg(info.active_companion().game_mic_shortcut_key_size());
             },
             [](const UserSettingInfo& info) {
                 applyMicKeys(info);
                 return false;
             }},
        };
        // `desc` is captured by reference, which holds because `hotkeyDescs` returns a static
        // list; with a local copy of the list the lambdas would be left dangling.
        for (const HotkeyDesc& desc : hotkeyDescs()) {
            rows.push_back({kHotkeysTop, desc.sub, desc.name,
                            [&desc](const UserSettingInfo& info) {
                                return QString::fromStdString(desc.get(info.hotkeys()));
                            },
                            [&desc](const UserSettingInfo& info) {
                                applyHotkey(desc, info.hotkeys());
                                return false;
                            }});
        }
        return rows;
    }();
    return table;
}

bool hasTop(const UserSettingInfo& info, int top)
{
    switch (top) {
    case 1:
        return info.has_chat_setting();
    case 2:
        return info.has_basic_setting();
    case 4:
        return info.has_voice_setting();
    case 5:
        return info.has_floating_setting();
    case 7:
        return info.has_hotkeys();
    case 8:
        return info.has_active_companion();
    default:
        return false;
    }
}

/// Writes one row when its group is present; true when it stored a new voice volume.
bool applyRow(const SubFieldDesc& row, const UserSettingInfo& info, qint64 requestId)
{
    // An absent group reads as false, 0 and empty texts in protobuf. Without this check a message
    // with no voice group would set the volume to 0, and one with no chat group would switch
    // automatic playback off.
    if (!hasTop(info, row.top)) {
        writeLog(LogInfo, kLogTag,
                 "apply: request_id=%lld top=%d sub=%d field=%s result=skipped reason=top_absent",
                 static_cast<long long>(requestId), row.top, row.sub, row.name);
        return false;
    }
    const bool volumeStored = row.apply(info);
    // The value comes from the message, so a volume of 130 is logged as 130 though 100 was stored.
    writeLog(LogInfo, kLogTag,
             "apply: request_id=%lld top=%d sub=%d field=%s value=%s result=applied",
             static_cast<long long>(requestId), row.top, row.sub, row.name,
             qUtf8Printable(row.valueText(info)));
    return volumeStored;
}

GameIdSource& gameIdSource()
{
    static GameIdSource source;
    return source;
}

}

bool applySettingInfo(const UserSettingInfo& info, qint64 requestId, const KeepLocal& keepLocal)
{
    bool volumeStored = false;
    for (const SubFieldDesc& row : subFieldTable()) {
        if (keepLocal && keepLocal(row.top, row.sub)) {
            writeLog(LogInfo, kLogTag,
                     "apply: request_id=%lld top=%d sub=%d field=%s result=skipped "
                     "reason=newer_local_change",
                     static_cast<long long>(requestId), row.top, row.sub, row.name);
            continue;
        }
        // `|=` calls `applyRow` in any case; a short-circuiting `||` with the flag first would
        // skip the rows after a stored volume.
        volumeStored |= applyRow(row, info, requestId);
    }
    return volumeStored;
}

// Overwrites the local value without asking about newer changes, so the caller must have decided
// that the server wins. An unknown field gives false.
bool applyField(const UserSettingInfo& info, qint64 requestId, int top, int sub)
{
    for (const SubFieldDesc& row : subFieldTable()) {
        if (row.top == top && row.sub == sub)
            return applyRow(row, info, requestId);
    }
    return false;
}

// Built from the table, so a new row there is also looked up among the unconfirmed changes. If its
// group is new, `hasTop` and `serverChangedAtMs` need a case for it too.
const std::vector<FieldId>& syncedFields()
{
    static const std::vector<FieldId> fields = [] {
        std::vector<FieldId> ids;
        for (const SubFieldDesc& row : subFieldTable())
            ids.emplace_back(row.top, row.sub);
        return ids;
    }();
    return fields;
}

// Gives the server's time of one field in milliseconds, or 0 when the group or the time is
// missing, which lets a local change win. A time of 1'700'000'000 is below the limit and becomes
// 1'700'000'000'000; one already that large is returned as it is.
qint64 serverChangedAtMs(const UserSettingInfo& info, int top, int sub)
{
    if (!hasTop(info, top))
        return 0;
    const auto at = [sub](const google::protobuf::Map<int32_t, int64_t>& times) -> qint64 {
        const auto found = times.find(sub);
        return found == times.end() ? 0 : found->second;
    };
    qint64 time = 0;
    switch (top) {
    case 1:
        time = at(info.chat_setting().modify_times());
        break;
    case 4:
        time = at(info.voice_setting().modify_times());
        break;
    case 5:
        time = at(info.floating_setting().modify_times());
        break;
    case kHotkeysTop:
        time = at(info.hotkeys().modify_times());
        break;
    case 8:
        time = at(info.active_companion().modify_times());
        // This group also carries one time for the whole of it, used when the field has none of
        // its own.
        if (time == 0)
            time = info.active_companion().modify_time();
        break;
    default:
        break;
    }
    // A server that counts in seconds is read in milliseconds too.
    return time > 0 && time < kFirstTimeInMilliseconds ? time * 1000 : time;
}

bool isSyncedHotkey(int actionId)
{
    return hotkeyDesc(actionId) != nullptr;
}

void setHotkey(UserSettingInfo& info, int actionId, const QKeySequence& sequence)
{
    const HotkeyDesc* desc = hotkeyDesc(actionId);
    // Returns before `mutable_hotkeys`, which would create the group even with nothing in it.
    if (!desc)
        return;
    Hotkeys& hotkeys = *info.mutable_hotkeys();
    *desc->field(hotkeys) = encodeHotkey(sequence);
    hotkeys.add_field_ids(actionId);
}

// An unbound key travels as `kNoHotkey`, not as an empty text, though `applyHotkey` reads both as
// unbound. `PortableText` does not depend on the user's language, so another computer can read it:
// Ctrl+K gives "Ctrl+K".
std::string encodeHotkey(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return kNoHotkey;
    return sequence.toString(QKeySequence::PortableText).toStdString();
}

void setGameIdSource(GameIdSource source)
{
    gameIdSource() = std::move(source);
}

// Collects from the store the keys of all games that the source names, not just of the one that
// changed. False means that no source is set, and the message is then untouched.
bool buildMicKeyFromLocal(UserSettingInfo& info)
{
    const GameIdSource& source = gameIdSource();
    if (!source)
        return false;
    auto& companion = *info.mutable_active_companion();
    auto& keys = *companion.mutable_game_mic_shortcut_key();
    for (const QString& gameId : source()) {
        const QList<lumiaro::GameMicKey> stored = UserConfig::getMicKeys(gameId);
        // A game without stored keys is left out of the map rather than sent with an empty value.
        if (stored.isEmpty())
            continue;
        const std::string value = lumiaro::toSyncedString(stored);
        // The map is keyed by number, so the ids must be decimal text: "12" becomes 12.
        keys[gameId.toInt(nullptr, 10)] = value;
        writeLog(LogInfo, kLogTag, "buildMicKeyFromLocal: 本地值 game_id=%s value=%s",
                 qUtf8Printable(gameId), value.c_str());
    }
    writeLog(LogInfo, kLogTag, "buildMicKeyFromLocal: 本地上报键数量=%d", int(keys.size()));
    // Marks field 8.2 even when the map is empty, and the upload goes ahead then too.
    companion.add_field_ids(2);
    return true;
}

}
