#include "game/pbz/PbzSnapshotRules.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <initializer_list>

namespace lumiaro {

namespace {

/// The largest integer a JSON number keeps exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;
constexpr qsizetype kMaxKeyLength = 128;

bool isFiniteNumber(const QJsonValue& value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

bool isFiniteAtLeast(const QJsonValue& value, double least)
{
    return isFiniteNumber(value) && value.toDouble() >= least;
}

bool isIntegerAtLeast(const QJsonValue& value, double least)
{
    if (!isFiniteNumber(value))
        return false;
    const double number = value.toDouble();
    return std::trunc(number) == number && number >= least && number <= kMaxSafeInteger;
}

bool isTextOfLength(const QJsonValue& value, qsizetype least, qsizetype most)
{
    if (!value.isString())
        return false;
    const qsizetype length = value.toString().size();
    return length >= least && length <= most;
}

bool isOneOf(const QJsonValue& value, std::initializer_list<const char*> choices)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    for (const char* choice : choices) {
        if (text == QLatin1StringView(choice))
            return true;
    }
    return false;
}

/// An absent optional key passes; a present one must satisfy `rule`.
template <typename Rule>
bool optional(const QJsonObject& object, const char* key, Rule rule)
{
    const auto found = object.constFind(QLatin1StringView(key));
    return found == object.constEnd() || rule(*found);
}

template <typename Rule>
bool isMapOf(const QJsonValue& value, qsizetype maxEntries, Rule valueRule)
{
    if (!value.isObject())
        return false;
    const QJsonObject map = value.toObject();
    if (map.size() > maxEntries)
        return false;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        if (entry.key().isEmpty() || entry.key().size() > kMaxKeyLength || !valueRule(*entry))
            return false;
    }
    return true;
}

bool isVector3(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray elements = value.toArray();
    if (elements.size() != 3)
        return false;
    for (const QJsonValue& element : elements) {
        if (!isFiniteNumber(element))
            return false;
    }
    return true;
}

bool isWeapon(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject weapon = value.toObject();
    return isTextOfLength(weapon.value(QLatin1StringView("cls")), 1, 1024)
           && optional(weapon, "slot",
                       [](const QJsonValue& v) { return isTextOfLength(v, 0, 1024); })
           && optional(weapon, "index", isFiniteNumber);
}

bool isWeaponList(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray weapons = value.toArray();
    if (weapons.size() > 16)
        return false;
    for (const QJsonValue& weapon : weapons) {
        if (!isWeapon(weapon))
            return false;
    }
    return true;
}

bool isAttribute(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject attribute = value.toObject();
    for (auto entry = attribute.constBegin(); entry != attribute.constEnd(); ++entry) {
        if (entry.key() != QLatin1StringView("cur") && entry.key() != QLatin1StringView("base"))
            return false;
    }
    return isFiniteNumber(attribute.value(QLatin1StringView("cur")))
           && optional(attribute, "base", isFiniteNumber);
}

bool isUnavailableList(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray names = value.toArray();
    if (names.size() > 64)
        return false;
    QSet<QString> seen;
    for (const QJsonValue& name : names) {
        if (!isTextOfLength(name, 1, 256))
            return false;
        if (seen.contains(name.toString()))
            return false;
        seen.insert(name.toString());
    }
    return true;
}

bool isData(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject data = value.toObject();
    const auto text1024 = [](const QJsonValue& v) { return isTextOfLength(v, 0, 1024); };
    for (const char* key : {"map", "pawn"}) {
        if (!optional(data, key, text1024))
            return false;
    }
    for (const char* key : {"loc", "rot", "vel", "ctrl_rot"}) {
        if (!optional(data, key, isVector3))
            return false;
    }
    const auto finite = [](const QJsonValue& v) { return isFiniteNumber(v); };
    return optional(data, "unsheathed", [](const QJsonValue& v) { return v.isBool(); })
           && optional(data, "stats", [&](const QJsonValue& v) { return isMapOf(v, 32, finite); })
           && optional(data, "weapons", isWeaponList) && PbzValidateExtended(data);
}

}

bool PbzValidateEquipment(const QJsonValue& equipment)
{
    if (!equipment.isObject())
        return false;
    const QJsonObject equipped = equipment.toObject();
    if (equipped.size() > 4)
        return false;
    for (auto entry = equipped.constBegin(); entry != equipped.constEnd(); ++entry) {
        const QString& key = entry.key();
        double least = 0;
        if (key == QLatin1StringView("CurrentWeapon")
            || key == QLatin1StringView("CurrentWeapon_ShaQi"))
            least = -1;
        else if (key != QLatin1StringView("MaxWeaponSlotNum")
                 && key != QLatin1StringView("MaxShaQiWeaponSlotNum"))
            return false;
        if (!isIntegerAtLeast(*entry, least))
            return false;
    }
    return true;
}

bool PbzValidateExtended(const QJsonObject& data)
{
    const auto speed = [](const QJsonValue& v) { return isFiniteAtLeast(v, 0); };
    const auto flag = [](const QJsonValue& v) { return v.isBool(); };
    return optional(data, "speed_cm_s", speed) && optional(data, "horizontal_speed_cm_s", speed)
           && optional(data, "movement_mode",
                       [](const QJsonValue& v) { return isIntegerAtLeast(v, 0); })
           && optional(data, "attributes",
                       [](const QJsonValue& v) { return isMapOf(v, 32, isAttribute); })
           && optional(data, "flags", [&](const QJsonValue& v) { return isMapOf(v, 16, flag); })
           && optional(data, "equipment", PbzValidateEquipment)
           && optional(data, "weapons_truncated", flag)
           && optional(data, "unavailable", isUnavailableList);
}

bool PbzValidateSnapshot(const QJsonObject& snapshot)
{
    const auto value = [&](const char* key) { return snapshot.value(QLatin1StringView(key)); };
    const QJsonValue version = value("version");
    return value("protocol") == QLatin1StringView("pbz.game-data") && isIntegerAtLeast(version, 1)
           && version.toDouble() == 1 && value("type") == QLatin1StringView("snapshot")
           && value("game_id") == QLatin1StringView("5")
           && isTextOfLength(value("stream_id"), 1, 128) && isIntegerAtLeast(value("seq"), 1)
           && isIntegerAtLeast(value("sampled_at_s"), 1)
           && optional(snapshot, "interval_ms",
                       [](const QJsonValue& v) { return isIntegerAtLeast(v, 200); })
           && optional(snapshot, "skipped",
                       [](const QJsonValue& v) { return isIntegerAtLeast(v, 0); })
           && optional(snapshot, "source",
                       [](const QJsonValue& v) { return isOneOf(v, {"ue4ss", "simulation"}); })
           && optional(snapshot, "error",
                       [](const QJsonValue& v) { return v.isNull() || isTextOfLength(v, 0, 4096); })
           && isOneOf(value("state"),
                      {"ok", "loading", "no_gi", "unknown_loading", "no_pc", "no_pawn", "error"})
           && optional(snapshot, "data", isData);
}

}
