/*
 * Answers questions about a model's JSON settings by walking the parsed tree anew on each call.
 * File names, expressions and motions are looked up through files(), while groups, hit areas and
 * the layout come straight from the root. Absent or wrongly typed entries fall back to Qt's
 * defaults, so queries yield empty text or a count of 0 instead of failing.
 */
#include "pet/model/ModelSetting.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

namespace lumiaro::puppet {

namespace {

std::string text(const QJsonValue& v)
{
    return v.toString().toStdString();
}

}

ModelSetting::ModelSetting(const char* bytes, std::size_t size)
{
    // Text that does not parse, or whose top level is not an object, leaves an empty root.
    if (bytes && size > 0)
        m_root = QJsonDocument::fromJson(QByteArray(bytes, qsizetype(size))).object();
}

std::string ModelSetting::modelFileName() const
{
    return text(files()["Moc"]);
}

int ModelSetting::textureCount() const
{
    return int(files()["Textures"].toArray().size());
}

std::string ModelSetting::textureFileName(int index) const
{
    // QJsonArray::at gives an undefined value for an index out of range, which text() turns into
    // an empty string. The expression, motion and hit area lookups rely on the same behaviour.
    return text(files()["Textures"].toArray().at(index));
}

std::string ModelSetting::physicsFileName() const
{
    return text(files()["Physics"]);
}

std::string ModelSetting::poseFileName() const
{
    return text(files()["Pose"]);
}

std::string ModelSetting::userDataFileName() const
{
    return text(files()["UserData"]);
}

int ModelSetting::expressionCount() const
{
    return int(files()["Expressions"].toArray().size());
}

std::string ModelSetting::expressionName(int index) const
{
    return text(files()["Expressions"].toArray().at(index).toObject()["Name"]);
}

std::string ModelSetting::expressionFileName(int index) const
{
    return text(files()["Expressions"].toArray().at(index).toObject()["File"]);
}

int ModelSetting::motionGroupCount() const
{
    return int(files()["Motions"].toObject().size());
}

std::string ModelSetting::motionGroupName(int index) const
{
    // Qt returns the keys sorted, so the index follows the names and not the order in the file.
    const QStringList keys = files()["Motions"].toObject().keys();
    // Unlike QJsonArray::at, indexing a QStringList out of range is not allowed, hence the check.
    return index >= 0 && index < keys.size() ? keys[index].toStdString() : std::string();
}

int ModelSetting::motionCount(const std::string& group) const
{
    return int(files()["Motions"].toObject()[QString::fromStdString(group)].toArray().size());
}

// Every step of the chain tolerates a missing entry, so an unknown group or index gives an empty
// object.
QJsonObject ModelSetting::motion(const std::string& group, int index) const
{
    return files()["Motions"]
        .toObject()[QString::fromStdString(group)]
        .toArray()
        .at(index)
        .toObject();
}

std::string ModelSetting::motionFileName(const std::string& group, int index) const
{
    return text(motion(group, index)["File"]);
}

float ModelSetting::motionFadeInTime(const std::string& group, int index) const
{
    const QJsonValue v = motion(group, index)["FadeInTime"];
    // −1 tells a missing time from a fade of 0 seconds written in the file.
    return v.isDouble() ? float(v.toDouble()) : -1.0f;
}

float ModelSetting::motionFadeOutTime(const std::string& group, int index) const
{
    const QJsonValue v = motion(group, index)["FadeOutTime"];
    return v.isDouble() ? float(v.toDouble()) : -1.0f;
}

std::vector<PuppetId> ModelSetting::groupIds(const char* name) const
{
    std::vector<PuppetId> ids;
    for (const QJsonValue& g : m_root["Groups"].toArray()) {
        const QJsonObject group = g.toObject();
        // The loop goes on after a match, so several groups of the same name add their ids
        // together, in file order and with repeats kept.
        if (group["Name"].toString() != QLatin1StringView(name))
            continue;
        for (const QJsonValue& id : group["Ids"].toArray())
            ids.push_back(internId(text(id)));
    }
    return ids;
}

int ModelSetting::hitAreaCount() const
{
    return int(m_root["HitAreas"].toArray().size());
}

PuppetId ModelSetting::hitAreaId(int index) const
{
    return internId(text(m_root["HitAreas"].toArray().at(index).toObject()["Id"]));
}

std::string ModelSetting::hitAreaName(int index) const
{
    return text(m_root["HitAreas"].toArray().at(index).toObject()["Name"]);
}

std::array<float, 10> ModelSetting::layout(unsigned* present) const
{
    // The order must match the key enum in ModelMatrix::setupFromLayout, since the position serves
    // both as array index and as bit number. A layout with only Height and CenterY sets bits 1 and
    // 5, a mask of 34.
    static const char* const kKeys[10] = {"Width",   "Height", "X",      "Y",    "CenterX",
                                          "CenterY", "Top",    "Bottom", "Left", "Right"};
    std::array<float, 10> values{};
    unsigned mask = 0;
    const QJsonObject layout = m_root["Layout"].toObject();
    for (int i = 0; i < 10; ++i) {
        const QJsonValue v = layout[QLatin1StringView(kKeys[i])];
        // Keys without a number keep the value 0 and a clear bit, so only the mask tells them from
        // a real 0.
        if (v.isDouble()) {
            values[i] = float(v.toDouble());
            mask |= 1u << i;
        }
    }
    if (present)
        *present = mask;
    return values;
}

}
