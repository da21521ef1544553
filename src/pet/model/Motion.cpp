/*
 * Reads motion and expression JSON and writes their values into a Puppet. Motion::create flattens
 * the curves into shared point and segment arrays, which curves address by index, and evaluate
 * samples one curve from them. Motion::apply samples the model-wide curves first, then mixes
 * parameter curves into the puppet by weight, sets part opacities and fires the events passed
 * since the previous time. Expression has no time curve: its entries are fixed values whose
 * strength follows the weight it is given.
 */
#include "pet/model/Motion.h"

#include "pet/model/Puppet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace lumiaro::puppet {

namespace {

// Missing, empty or malformed input gives an empty object, which the create methods turn into
// null. The bytes are wrapped without copying, so they must stay alive until parsing ends.
QJsonObject parseObject(const char* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromRawData(bytes, qsizetype(size))).object();
}

// Only a JSON number counts; a missing key or a number written as a string gives the fallback.
float numberOr(const QJsonValue& v, float fallback)
{
    return v.isDouble() ? float(v.toDouble()) : fallback;
}

}

std::unique_ptr<Motion> Motion::create(const char* bytes, std::size_t size)
{
    const QJsonObject root = parseObject(bytes, size);
    const QJsonObject meta = root["Meta"].toObject();
    const QJsonArray curves = root["Curves"].toArray();
    if (meta.isEmpty() || !root["Curves"].isArray())
        return nullptr;
    std::unique_ptr<Motion> m(new Motion);
    m->m_duration = numberOr(meta["Duration"], 0);
    m->m_loop = meta["Loop"].toBool();
    // -1 records that the file names no fade time. The setters below are then skipped, so the fade
    // keeps the default from MotionBase.
    m->m_fileFadeIn = numberOr(meta["FadeInTime"], -1);
    m->m_fileFadeOut = numberOr(meta["FadeOutTime"], -1);
    if (m->m_fileFadeIn >= 0)
        m->setFadeInTime(m->m_fileFadeIn);
    if (m->m_fileFadeOut >= 0)
        m->setFadeOutTime(m->m_fileFadeOut);
    for (const QJsonValue& value : curves) {
        const QJsonObject c = value.toObject();
        const QString target = c["Target"].toString();
        Curve curve;
        // A target that is neither Model nor PartOpacity is taken as a parameter.
        curve.target = target == u"Model"         ? Target::Model
                       : target == u"PartOpacity" ? Target::PartOpacity
                                                  : Target::Parameter;
        curve.id = internId(c["Id"].toString().toStdString());
        curve.fadeIn = numberOr(c["FadeInTime"], -1);
        curve.fadeOut = numberOr(c["FadeOutTime"], -1);
        curve.firstSegment = int(m->m_segments.size());
        const QJsonArray s = c["Segments"].toArray();
        // Without a first point there is nothing to evaluate, so the curve is dropped and the
        // others still load.
        if (s.size() < 2)
            continue;
        curve.firstPoint = int(m->m_points.size());
        m->m_points.push_back({float(s[0].toDouble()), float(s[1].toDouble())});
        // Segments starts with one time and value pair, followed by a kind and its points for each
        // segment. Kind 1 takes three points, the others one. For [0,0, 0,1,10, 2,3,5], a linear
        // segment runs to value 10 at time 1, then a stepped one to value 5 at time 3.
        qsizetype at = 2;
        while (at < s.size()) {
            const int kind = s[at].toInt();
            const int pointsInSegment = kind == 1 ? 3 : 1;
            // An unknown kind or a segment cut short rejects the whole motion, since the place of
            // whatever follows can no longer be known.
            if (kind < 0 || kind > 3 || at + 1 + pointsInSegment * 2 > s.size())
                return nullptr;
            // A segment starts at the last point of the one before it, so that point is stored
            // once and shared.
            m->m_segments.push_back({SegmentKind(kind), int(m->m_points.size()) - 1});
            for (int p = 0; p < pointsInSegment; ++p)
                m->m_points.push_back(
                    {float(s[at + 1 + p * 2].toDouble()), float(s[at + 2 + p * 2].toDouble())});
            at += 1 + pointsInSegment * 2;
        }
        curve.segmentCount = int(m->m_segments.size()) - curve.firstSegment;
        m->m_curves.push_back(curve);
    }
    for (const QJsonValue& value : root["UserData"].toArray()) {
        const QJsonObject e = value.toObject();
        m->m_events.push_back({float(e["Time"].toDouble()), e["Value"].toString().toStdString()});
    }
    return m;
}

// Finds the first segment whose end is not before the time, or the last one, and interpolates in
// it. Times before the curve give its first value and times after it the final value; a curve
// without segments is constant.
float Motion::evaluate(const Curve& curve, float time) const
{
    if (curve.segmentCount == 0)
        return m_points[curve.firstPoint].value;
    int index = curve.firstSegment;
    const int last = curve.firstSegment + curve.segmentCount - 1;
    const auto endOf = [this](const Segment& s) {
        return m_points[s.firstPoint + (s.kind == SegmentKind::Bezier ? 3 : 1)].time;
    };
    while (index < last && endOf(m_segments[index]) < time)
        ++index;
    const Segment& s = m_segments[index];
    const Point* p = &m_points[s.firstPoint];
    if (time <= p[0].time)
        return p[0].value;
    switch (s.kind) {
    case SegmentKind::Linear: {
        if (time >= p[1].time)
            return p[1].value;
        // The two returns before this leave only times strictly between the end points, so the
        // divisor cannot be zero even when both points share a time.
        const float t = (time - p[0].time) / (p[1].time - p[0].time);
        return p[0].value + (p[1].value - p[0].value) * t;
    }
    case SegmentKind::Bezier: {
        if (time >= p[3].time)
            return p[3].value;
        // The fraction is linear in time, and the two inner points lend only their values. With
        // values 0, 0, 1, 1 a quarter of the way through, the result is 0.140625 + 0.015625 =
        // 0.15625.
        const float t = (time - p[0].time) / (p[3].time - p[0].time);
        const float u = 1 - t;
        return u * u * u * p[0].value + 3 * u * u * t * p[1].value + 3 * u * t * t * p[2].value
               + t * t * t * p[3].value;
    }
    // Holds the start value until the end time is reached, whereas the inverse kind takes the end
    // value as soon as the start is passed.
    case SegmentKind::Stepped:
        return time >= p[1].time ? p[1].value : p[0].value;
    case SegmentKind::InverseStepped:
        return p[1].value;
    }
    return p[0].value;
}

float Motion::curveValue(PuppetId id, float time) const
{
    for (const Curve& c : m_curves)
        if (c.target == Target::Parameter && c.id == id)
            return evaluate(c, time);
    return std::numeric_limits<float>::quiet_NaN();
}

void Motion::apply(Puppet& puppet, float time, float previousTime, float weight)
{
    // Wraps both times into one run: at 5 seconds a 2 second loop is sampled at 1. A duration of
    // zero is left out because fmod by zero gives NaN.
    if (m_loop && m_duration > 0) {
        time = std::fmod(time, m_duration);
        previousTime = std::fmod(previousTime, m_duration);
    }
    static const PuppetId kEyeBlink = internId("EyeBlink");
    static const PuppetId kLipSync = internId("LipSync");
    static const PuppetId kOpacity = internId("Opacity");
    // NaN marks an absent curve, since 0 is a valid value for either effect.
    float eyeBlink = std::numeric_limits<float>::quiet_NaN();
    float lipSync = std::numeric_limits<float>::quiet_NaN();
    // The model-wide curves get a pass of their own, because a parameter curve may come before
    // them in the file and needs their values.
    for (const Curve& c : m_curves) {
        if (c.target != Target::Model)
            continue;
        if (c.id == kEyeBlink)
            eyeBlink = evaluate(c, time);
        else if (c.id == kLipSync)
            lipSync = evaluate(c, time);
        else if (c.id == kOpacity)
            (void)evaluate(c, time); // the model's opacity belongs to its owner here
    }
    const auto contains = [](const std::vector<PuppetId>& ids, PuppetId id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const Curve& c : m_curves) {
        if (c.target == Target::PartOpacity) {
            const int part = puppet.partIndex(c.id);
            if (part >= 0)
                puppet.setPartOpacity(part, evaluate(c, time));
            continue;
        }
        if (c.target != Target::Parameter)
            continue;
        const int index = puppet.parameterIndex(c.id);
        if (index < 0)
            continue;
        float value = evaluate(c, time);
        // Blinking scales the curve while lip movement is added to it: an eye value of 0.8 with a
        // blink of 0.5 becomes 0.4.
        if (!std::isnan(eyeBlink) && contains(m_eyeBlinkIds, c.id))
            value *= eyeBlink;
        if (!std::isnan(lipSync) && contains(m_lipSyncIds, c.id))
            value += lipSync;
        float w = weight;
        if (c.fadeIn >= 0 || c.fadeOut >= 0) {
            const float in = c.fadeIn <= 0 ? 1 : easeSine(time / c.fadeIn);
            const float out =
                (c.fadeOut <= 0 || m_duration <= 0) ? 1 : easeSine((m_duration - time) / c.fadeOut);
            // A curve with a fade of its own replaces the weight passed in, so the motion-wide
            // fade does not act on it.
            w = m_weight * in * out;
        }
        const float source = puppet.value(index);
        // Moves from the puppet's present value toward the curve: from 10 to a target of 30 at
        // weight 0.25 gives 15.
        puppet.setValue(index, source + (value - source) * w);
    }
    for (const Event& e : m_events)
        if (e.time > previousTime && e.time <= time)
            fireEvent(e.value);
}

std::unique_ptr<Expression> Expression::create(const char* bytes, std::size_t size)
{
    const QJsonObject root = parseObject(bytes, size);
    if (!root["Parameters"].isArray())
        return nullptr;
    std::unique_ptr<Expression> e(new Expression);
    e->setFadeInTime(numberOr(root["FadeInTime"], 1));
    e->setFadeOutTime(numberOr(root["FadeOutTime"], 1));
    for (const QJsonValue& value : root["Parameters"].toArray()) {
        const QJsonObject p = value.toObject();
        const QString blend = p["Blend"].toString();
        // An unknown or missing blend falls back to Add.
        e->m_entries.push_back({internId(p["Id"].toString().toStdString()), numberOr(p["Value"], 0),
                                blend == u"Multiply"    ? Blend::Multiply
                                : blend == u"Overwrite" ? Blend::Overwrite
                                                        : Blend::Add});
    }
    return e;
}

void Expression::apply(Puppet& puppet, float, float, float weight)
{
    for (const Entry& e : m_entries) {
        switch (e.blend) {
        case Blend::Add:
            puppet.addValue(e.id, e.value, weight);
            break;
        case Blend::Multiply:
            puppet.multiplyValue(e.id, e.value, weight);
            break;
        case Blend::Overwrite:
            puppet.setValue(e.id, e.value, weight);
            break;
        }
    }
}

}
