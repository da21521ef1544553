#pragma once

#include <QJsonObject>
#include <QJsonValue>

namespace lumiaro {

/// Whether `snapshot` is one game-data snapshot as the pipe accepts it: the fixed protocol, type
/// and game, a stream with a sequence number and a sampling time, a known state, and well-formed
/// data. Keys the format does not name are ignored.
bool PbzValidateSnapshot(const QJsonObject& snapshot);

/// The checks of the extended values inside "data", from the speeds to the unavailable list.
bool PbzValidateExtended(const QJsonObject& data);

/// The check of "data"."equipment": at most the four slot keys, each an integer in its range.
bool PbzValidateEquipment(const QJsonValue& equipment);

}
