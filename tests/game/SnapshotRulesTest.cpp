/*
 * Checks which game-data snapshots PbzValidateSnapshot accepts. Each case takes one valid
 * snapshot, changes or removes a single value and validates the result, so a failure points to one
 * rule. Limits are mostly tested from both sides, with the last accepted value in one table and
 * the first refused one in the other. Unknown keys are ignored in most objects, but not in
 * `equipment`.
 */
#include "game/pbz/PbzSnapshotRules.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using lumiaro::PbzValidateSnapshot;

// The baseline has to pass, or the refusals below would prove nothing. It already sits on several
// limits, such as an interval of 200, zero skipped, an empty map and slot, and a current weapon of
// -1. It also carries the unknown keys `extra`, `note` and `more`.
QJsonObject validSnapshot()
{
    return QJsonDocument::fromJson(R"({
        "protocol": "pbz.game-data", "version": 1, "type": "snapshot", "game_id": "5",
        "stream_id": "s", "seq": 1, "sampled_at_s": 1700000000, "interval_ms": 200,
        "skipped": 0, "source": "ue4ss", "error": null, "state": "ok", "extra": [1, 2],
        "data": {
            "map": "", "pawn": "P", "loc": [1, 2, 3], "rot": [0, 0, 0], "vel": [0.5, 0, 0],
            "ctrl_rot": [0, 0, 0], "unsheathed": true, "stats": {"Health": 10.5},
            "weapons": [{"cls": "Sword", "slot": "", "index": 0, "note": 1}],
            "speed_cm_s": 0, "horizontal_speed_cm_s": 1.5, "movement_mode": 0,
            "attributes": {"Health": {"cur": 1, "base": 2}}, "flags": {"InCombat": false},
            "equipment": {"CurrentWeapon": -1, "CurrentWeapon_ShaQi": -1,
                          "MaxWeaponSlotNum": 0, "MaxShaQiWeaponSlotNum": 3},
            "weapons_truncated": false, "unavailable": ["a", "b"], "more": {}
        }
    })")
        .object();
}

/// `snapshot` with the value at `path` ("data.loc" for a key inside "data") replaced, or removed
/// when `value` is undefined.
QJsonObject with(QJsonObject snapshot, const QString& path, const QJsonValue& value)
{
    // Handles one or two keys; anything after a second dot would be ignored.
    const QStringList keys = path.split('.');
    if (keys.size() == 1) {
        // remove() returns nothing and insert() an iterator, so the cast gives both branches the
        // same type.
        value.isUndefined() ? snapshot.remove(path) : void(snapshot.insert(path, value));
        return snapshot;
    }
    QJsonObject inner = snapshot.value(keys[0]).toObject();
    value.isUndefined() ? inner.remove(keys[1]) : void(inner.insert(keys[1], value));
    // `inner` is a copy, so the change counts only once it is put back into the snapshot.
    snapshot.insert(keys[0], inner);
    return snapshot;
}

// A JSON document must be an array or an object, so the text is wrapped in brackets and the first
// element taken. Malformed text gives an undefined value, which with() would treat as a removal,
// so the literals must be valid JSON.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(PbzSnapshotRules, AcceptsEveryKeyInItsRangeAndIgnoresUnknownOnes)
{
    EXPECT_TRUE(PbzValidateSnapshot(validSnapshot()));
    const QJsonValue absent = QJsonValue::Undefined;
    // Longest texts and largest numbers that still pass. 9007199254740991 is 2^53 - 1, the last
    // integer before doubles start to skip some. 1.0 passes as version because JSON numbers carry
    // no separate integer type.
    const struct {
        const char* path;
        QJsonValue value;
    } accepted[] = {
        {"data", absent},
        {"version", 1.0},
        {"source", "simulation"},
        {"error", QString(4096, 'e')},
        {"interval_ms", absent},
        {"seq", 9007199254740991.0},
        {"stream_id", QString(128, 's')},
        {"data.map", QString(1024, 'm')},
        {"data.equipment", json("{}")},
        {"data.unavailable", json("[]")},
        {"state", "unknown_loading"},
    };
    for (const auto& [path, value] : accepted)
        EXPECT_TRUE(PbzValidateSnapshot(with(validSnapshot(), path, value))) << path;
}

TEST(PbzSnapshotRules, RejectsTheWholeLineForAnyBrokenRule)
{
    const QJsonValue absent = QJsonValue::Undefined;
    // Every row breaks the baseline in one place. Many are one step past an accepted value: 129
    // characters against 128, 199 against 200, 2^53 against 2^53 - 1. Others have the right value
    // in the wrong type, such as "1" for the version. An empty `equipment` is accepted, so the row
    // with `Other` is refused for its unknown key, not for what it lacks.
    const struct {
        const char* path;
        QJsonValue value;
    } rejected[] = {
        {"protocol", "pbz.game-data2"},
        {"version", 2},
        {"version", "1"},
        {"type", absent},
        {"game_id", 5},
        {"game_id", " 5"},
        {"stream_id", ""},
        {"stream_id", QString(129, 's')},
        {"seq", 0},
        {"seq", 1.5},
        {"seq", 9007199254740992.0},
        {"sampled_at_s", absent},
        {"interval_ms", 199},
        {"skipped", -1},
        {"source", "game"},
        {"error", 0},
        {"error", QString(4097, 'e')},
        {"state", "OK"},
        {"data", json("[]")},
        {"data.map", QString(1025, 'm')},
        {"data.loc", json("[1, 2, 3, 4]")},
        {"data.rot", json("[1, 2, \"3\"]")},
        {"data.unsheathed", 1},
        {"data.stats", json("{\"\": 1}")},
        {"data.stats", json("{\"a\": true}")},
        {"data.weapons", json("[{\"slot\": \"a\"}]")},
        {"data.weapons", json("[{\"cls\": \"\"}]")},
        {"data.speed_cm_s", -0.5},
        {"data.movement_mode", 1.5},
        {"data.attributes", json("{\"Health\": {\"cur\": 1, \"max\": 2}}")},
        {"data.attributes", json("{\"Health\": {\"base\": 2}}")},
        {"data.flags", json("{\"a\": 1}")},
        {"data.equipment", json("{\"Other\": 1}")},
        {"data.equipment", json("{\"CurrentWeapon\": -2}")},
        {"data.equipment", json("{\"MaxWeaponSlotNum\": -1}")},
        {"data.weapons_truncated", "no"},
        {"data.unavailable", json("[\"a\", \"a\"]")},
        {"data.unavailable", json("[\"\"]")},
    };
    for (const auto& [path, value] : rejected) {
        // Wrapped in an array for printing, since a document cannot hold a bare value.
        EXPECT_FALSE(PbzValidateSnapshot(with(validSnapshot(), path, value)))
            << path << " = " << QJsonDocument(QJsonArray{value}).toJson().toStdString();
    }
}

TEST(PbzSnapshotRules, CountsEntriesOfListsAndMaps)
{
    QJsonObject stats;
    QJsonArray weapons;
    QJsonArray unavailable;
    // Gives 33 entries, one more than `stats` may hold. The names are all different because a
    // repeated one in `unavailable` is refused for that reason alone.
    for (int i = 0; i < 33; ++i) {
        stats.insert(QString::number(i), i);
        weapons.append(QJsonObject{{"cls", "W"}});
        unavailable.append(QString::number(i));
    }
    QJsonArray longUnavailable = unavailable;
    // Adds 33 to 64, which makes 65 entries, one past the limit of 64.
    for (int i = 33; i < 65; ++i)
        longUnavailable.append(QString::number(i));
    EXPECT_FALSE(PbzValidateSnapshot(with(validSnapshot(), "data.stats", stats)));
    // Down to 32 entries, which is accepted.
    stats.remove("0");
    EXPECT_TRUE(PbzValidateSnapshot(with(validSnapshot(), "data.stats", stats)));
    EXPECT_FALSE(PbzValidateSnapshot(with(validSnapshot(), "data.weapons", weapons)));
    // Sixteen weapons pass, while the 33 before were refused.
    while (weapons.size() > 16)
        weapons.removeLast();
    EXPECT_TRUE(PbzValidateSnapshot(with(validSnapshot(), "data.weapons", weapons)));
    EXPECT_FALSE(PbzValidateSnapshot(with(validSnapshot(), "data.unavailable", longUnavailable)));
    longUnavailable.removeLast();
    EXPECT_TRUE(PbzValidateSnapshot(with(validSnapshot(), "data.unavailable", longUnavailable)));
}

}
