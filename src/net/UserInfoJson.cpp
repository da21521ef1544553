#include "net/UserInfoJson.h"

#include "proto/e_common.pb.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using nexo::qz::common::UserInfo;

QJsonObject toObject(const UserInfo& user)
{
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    QJsonObject object;
    object.insert("userId", text(user.user_id()));
    object.insert("avatar", text(user.avatar()));
    object.insert("name", text(user.name()));
    object.insert("desc", text(user.desc()));
    object.insert("gender", int(user.gender()));
    object.insert("userIdType", int(user.user_id_type()));
    object.insert("tamsel36", text(user.tamsel36()));
    object.insert("qua", text(user.qua()));
    object.insert("pxName", text(user.px_name()));
    object.insert("phoneNum", text(user.phone_num()));
    object.insert("age", user.age());
    object.insert("createTime", double(user.create_time()));
    object.insert("updateTime", double(user.update_time()));
    object.insert("businessId", int(user.business_id()));
    object.insert("hasAuth", user.has_auth());
    object.insert("isTeenager", user.is_teenager());
    return object;
}

/// Calls `set` with the value of `key` when it is present and within [low, high].
template <typename Setter>
void readRanged(const QJsonObject& object, const char* key, int low, int high, Setter set)
{
    if (!object.contains(QLatin1StringView(key)))
        return;
    const int value = object.value(QLatin1StringView(key)).toInt();
    if (value >= low && value <= high)
        set(value);
}

}

QString userInfoToJson(const UserInfo& user)
{
    return QString::fromUtf8(QJsonDocument(toObject(user)).toJson(QJsonDocument::Compact));
}

bool userInfoFromJson(const QString& json, UserInfo& user)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const auto has = [&](const char* key) { return object.contains(QLatin1StringView(key)); };
    const auto text = [&](const char* key) {
        return object.value(QLatin1StringView(key)).toString().toStdString();
    };
    if (has("userId"))
        user.set_user_id(text("userId"));
    if (has("avatar"))
        user.set_avatar(text("avatar"));
    if (has("name"))
        user.set_name(text("name"));
    if (has("desc"))
        user.set_desc(text("desc"));
    readRanged(object, "gender", 0, 4, [&](int value) {
        user.set_gender(static_cast<nexo::qz::common::GenderType>(value));
    });
    readRanged(object, "userIdType", 0, 9, [&](int value) {
        user.set_user_id_type(static_cast<nexo::qz::common::UserIdType>(value));
    });
    if (has("pxName"))
        user.set_px_name(text("pxName"));
    if (has("phoneNum"))
        user.set_phone_num(text("phoneNum"));
    if (has("age"))
        user.set_age(object.value("age").toInt());
    if (has("createTime"))
        user.set_create_time(static_cast<qint64>(object.value("createTime").toDouble()));
    if (has("updateTime"))
        user.set_update_time(static_cast<qint64>(object.value("updateTime").toDouble()));
    readRanged(object, "businessId", 0, 5, [&](int value) {
        user.set_business_id(static_cast<nexo::qz::common::BusinessID>(value));
    });
    if (has("hasAuth"))
        user.set_has_auth(object.value("hasAuth").toBool());
    if (has("isTeenager"))
        user.set_is_teenager(object.value("isTeenager").toBool());
    return true;
}

QByteArray loggableUserInfo(const UserInfo& user)
{
    QJsonObject object = toObject(user);
    if (!user.phone_num().empty())
        object.insert("phoneNum", QStringLiteral("***"));
    // A sign-in by phone uses the number as the user id.
    if (user.user_id_type() == nexo::qz::common::USER_ID_TYPE_PHONE && !user.user_id().empty())
        object.insert("userId", QStringLiteral("***"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
