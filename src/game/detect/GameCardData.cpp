/*
 * Builds a game card from a protobuf GameInfo whose operate_data holds JSON, and turns a card into
 * the ProcessGameInfo form. The id and name of the message are set first and the JSON is laid over
 * them, so a card with empty or broken JSON still carries both. The small readers answer missing
 * or wrongly typed members with empty values instead of failing. Launchers that cannot be
 * identified or found are dropped one by one, and the launcher list stays on the card when it is
 * converted.
 */
#include "game/detect/GameCardData.h"

#include "core/log/Log.h"
#include "game/detect/ProcessConfig.h"
#include "proto/e_common.pb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "GameListManager";

QString text(const QJsonObject& object, const char* key)
{
    // A missing key and a value that is not a string both give an empty text.
    return object.value(QLatin1String(key)).toString();
}

bool has(const QJsonObject& object, const char* key)
{
    // Tells an absent key from an empty value, which text() cannot.
    return object.contains(QLatin1String(key));
}

/// Names, paths and ids: what is not a non-empty text is left out.
QStringList names(const QJsonObject& object, const char* key)
{
    QStringList list;
    // A missing key or a value that is not an array gives an empty array, so the list stays empty.
    // For ["a", 5, ""] only "a" is kept.
    for (const QJsonValue& element : object.value(QLatin1String(key)).toArray()) {
        QString value = element.toString();
        if (!value.isEmpty())
            list.append(std::move(value));
    }
    return list;
}

/// Arguments keep their places: what is not a text becomes an empty argument.
QStringList arguments(const QJsonObject& object, const char* key)
{
    QStringList list;
    for (const QJsonValue& element : object.value(QLatin1String(key)).toArray())
        list.append(element.toString());
    return list;
}

// Writes `field` only for a whole number that fits; otherwise the caller's default stays.
void readWholeNumber(const QJsonObject& object, const char* key, qint32& field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // 60.0 passes, 59.94 has a fraction and 3000000000 is above 2147483647, so both are left out.
    // The range must be checked before the cast, as converting a double that does not fit is
    // undefined. Negative numbers pass.
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return;
    field = qint32(number);
}

GameVideoSettings readVideo(const QJsonObject& video)
{
    GameVideoSettings settings;
    if (video.isEmpty())
        return settings;
    readWholeNumber(video, "target_width", settings.targetWidth);
    readWholeNumber(video, "target_height", settings.targetHeight);
    readWholeNumber(video, "target_fps", settings.targetFps);
    readWholeNumber(video, "sample_interval_ms", settings.sampleIntervalMs);
    readWholeNumber(video, "begin_ms", settings.beginMs);
    readWholeNumber(video, "end_ms", settings.endMs);
    return settings;
}

QList<GameLauncherExecutable> readExecutables(const QJsonArray& array)
{
    QList<GameLauncherExecutable> executables;
    for (const QJsonValue& element : array) {
        // An element that is not an object becomes an empty one and falls out at the relative path
        // check below.
        const QJsonObject object = element.toObject();
        GameLauncherExecutable executable{
            .registryPath = text(object, "registry_path"),
            .registryValue = text(object, "registry_value"),
            .relativePath = text(object, "relative_path"),
            .processName = text(object, "process_name"),
            .fallbackPaths = names(object, "fallback_paths"),
            .arguments = arguments(object, "arguments"),
        };
        if (!executable.relativePath.isEmpty())
            executables.append(std::move(executable));
    }
    return executables;
}

QList<GameLauncherEntrance> readEntrances(const QJsonArray& array)
{
    QList<GameLauncherEntrance> entrances;
    for (const QJsonValue& element : array) {
        GameLauncherEntrance entrance;
        // Two shapes are accepted: a plain string is the executable's name with no entrance list,
        // an object may give both. Anything else leaves the name empty and is not added.
        if (element.isString()) {
            entrance.executableName = element.toString();
        } else if (element.isObject()) {
            const QJsonObject object = element.toObject();
            entrance.executableName = text(object, "executable_name");
            entrance.entranceList = names(object, "entrance_list");
        }
        if (!entrance.executableName.isEmpty())
            entrances.append(std::move(entrance));
    }
    return entrances;
}

// One of three ways is enough: the complete registry triple, a process name alone, or fallback
// paths with a relative path. Fallback paths without a relative path do not count, nor does a
// registry path whose value name is missing.
bool canBeFound(const GameLauncherEntry& entry)
{
    const bool byRegistry = !entry.registryPath.isEmpty() && !entry.registryValue.isEmpty()
                            && !entry.relativePath.isEmpty();
    const bool byFallback = !entry.fallbackPaths.isEmpty() && !entry.relativePath.isEmpty();
    return byRegistry || !entry.processName.isEmpty() || byFallback;
}

/// Empty when the entry has no id or no way to be found on disk.
std::optional<GameLauncherEntry> readLauncher(const QJsonObject& object)
{
    GameLauncherEntry entry{
        .id = text(object, "id"),
        .displayName = text(object, "display_name"),
        .iconPath = text(object, "icon_path"),
        .iconPathSelected = text(object, "icon_path_selected"),
        .iconPathHover = text(object, "icon_path_hover"),
        .registryPath = text(object, "registry_path"),
        .registryValue = text(object, "registry_value"),
        .relativePath = text(object, "relative_path"),
        .processName = text(object, "process_name"),
        .fallbackPaths = names(object, "fallback_paths"),
        .arguments = arguments(object, "arguments"),
        .companionLauncherIds = names(object, "companion_launcher_ids"),
        .additionalExecutables =
            readExecutables(object.value(QLatin1String("additional_executables")).toArray()),
    };
    const QJsonValue links = object.value(QLatin1String("link_launchers"));
    // Assigned only for an array, so an absent key leaves the field at its default while an empty
    // array sets an empty list.
    if (links.isArray())
        entry.linkLaunchers = readEntrances(links.toArray());
    // Additional executables and link launchers do not help here: the entry must be findable by
    // its own fields.
    if (entry.id.isEmpty() || !canBeFound(entry))
        return std::nullopt;
    return entry;
}

void readLaunchers(const QJsonArray& array, GameCardData& card)
{
    card.launchers.reserve(array.size());
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        // A refused launcher costs only itself: it is logged and the loop goes on. An element that
        // is not an object ends up here too, logged with an empty id.
        if (auto entry = readLauncher(object)) {
            card.launchers.append(std::move(*entry));
        } else {
            writeLog(LogWarning, kLogTag, "fromGameInfo: 丢弃无可用探测源的 launcher, id=%s",
                     qUtf8Printable(text(object, "id")));
        }
    }
    // Counts what was kept: three elements with one refused log 2.
    if (!card.launchers.isEmpty()) {
        writeLog(LogInfo, kLogTag, "fromGameInfo: gameId=%s 解析到 %d 个启动器",
                 qUtf8Printable(card.gameId), int(card.launchers.size()));
    }
}

}

GameCardData GameCardData::fromGameInfo(const nexo::qz::common::GameInfo& info)
{
    GameCardData card;
    // Kept as decimal text; toProcessGameInfo() parses it back into a number.
    card.gameId = QString::number(info.game_id());
    card.displayName = QString::fromStdString(info.game_name());
    if (info.operate_data().empty())
        return card;

    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(info.operate_data()), &error);
    // Well-formed JSON whose root is an array is turned down as well, since the fields are read by
    // key. The card goes back with its id and name only.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        writeLog(LogWarning, kLogTag, "GameCardData: operate_data JSON 解析失败: %s",
                 qUtf8Printable(error.errorString()));
        return card;
    }
    const QJsonObject data = document.object();

    card.name = text(data, "name");
    // The key's presence decides, not its content: an empty display_name replaces the name from
    // the message, an absent one keeps it.
    if (has(data, "display_name"))
        card.displayName = text(data, "display_name");
    card.iconPath = text(data, "icon_path");
    card.iconPathHover = text(data, "icon_path_hover");
    card.permissionIcon = text(data, "permission_icon");
    // Only a JSON true counts; 1 or "true" reads as false.
    card.isAntiCheat = data.value(QLatin1String("is_anti_cheat")).toBool();
    card.processNames = names(data, "process_names");
    card.windowTitles = names(data, "window_titles");
    card.windowClasses = names(data, "window_classes");

    // Without the group its fields keep their defaults; a group that is not an object reads as
    // empty texts and lists.
    if (has(data, "launcher_config")) {
        const QJsonObject config = data.value(QLatin1String("launcher_config")).toObject();
        card.executableName = text(config, "executable_name");
        card.entranceList = names(config, "entrance_list");
    }
    if (has(data, "login_launcher")) {
        const QJsonObject login = data.value(QLatin1String("login_launcher")).toObject();
        card.loginLauncherRegistryPath = text(login, "registry_path");
        card.loginLauncherRegistryValue = text(login, "registry_value");
        card.loginLauncherRelativePath = text(login, "relative_path");
        card.loginLauncherProcessName = text(login, "process_name");
        card.loginLauncherArguments = arguments(login, "arguments");
    }
    // Needs card.gameId, set above, for its log line.
    readLaunchers(data.value(QLatin1String("launchers")).toArray(), card);
    // A missing "video" reads as an empty object and yields the default settings.
    card.video = readVideo(data.value(QLatin1String("video")).toObject());
    return card;
}

ProcessGameInfo GameCardData::toProcessGameInfo() const
{
    const auto utf8 = [](const QStringList& list) {
        QList<QByteArray> converted;
        converted.reserve(list.size());
        for (const QString& each : list)
            converted.append(each.toUtf8());
        return converted;
    };
    bool numeric = false;
    // toInt() reports failure for text that is no number or exceeds int, such as "3000000000"; the
    // id then becomes 0.
    const int id = gameId.toInt(&numeric);
    ProcessGameInfo info;
    info.name = name.toUtf8();
    info.displayName = displayName;
    info.gameId = numeric ? id : 0;
    info.processNames = utf8(processNames);
    info.windowTitles = utf8(windowTitles);
    info.windowClasses = utf8(windowClasses);
    info.isAntiCheat = isAntiCheat;
    info.iconPath = iconPath;
    info.iconPathHover = iconPathHover;
    info.permissionIcon = permissionIcon;
    info.video = video;
    info.executableName = executableName;
    info.entranceList = entranceList;
    info.loginLauncherRegistryPath = loginLauncherRegistryPath;
    info.loginLauncherRegistryValue = loginLauncherRegistryValue;
    info.loginLauncherRelativePath = loginLauncherRelativePath;
    info.loginLauncherProcessName = loginLauncherProcessName;
    // Empty arguments are converted like the others, so the positions kept by arguments() still
    // hold.
    info.loginLauncherArguments = utf8(loginLauncherArguments);
    return info;
}

}
