#pragma once

#include "net/WireFwd.h"

#include <QByteArray>
#include <QString>

/// The remembered user as it is stored: one compact JSON object.
QString userInfoToJson(const nexo::qz::common::UserInfo& user);

/// Sets the fields that `json` holds, except the device id and the client identity, which belong
/// to the running program. False, and nothing set, when `json` is not an object.
bool userInfoFromJson(const QString& json, nexo::qz::common::UserInfo& user);

/// The same JSON in UTF-8, with the phone number masked, also where it is the user id.
QByteArray loggableUserInfo(const nexo::qz::common::UserInfo& user);
