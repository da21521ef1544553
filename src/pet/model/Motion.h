#pragma once

#include "pet/model/MotionBase.h"

#include <cstddef>
#include <memory>

namespace lumiaro::puppet {

/// A motion file: curves over parameters and part opacities, read from the motion JSON layout
/// (Meta, Curves with flat Segments, UserData events).
class Motion : public MotionBase {
public:
    /// Null when the bytes are not such a file.
    static std::unique_ptr<Motion> create(const char* bytes, std::size_t size);

    float duration() const override { return m_loop ? -1 : m_duration; }
    float length() const { return m_duration; }
    bool loops() const { return m_loop; }
    float fileFadeInTime() const { return m_fileFadeIn; }
    float fileFadeOutTime() const { return m_fileFadeOut; }
    void apply(Puppet& puppet, float time, float previousTime, float weight) override;
    /// The value of a parameter curve at `time`, or NaN when the motion has no curve for it.
    float curveValue(PuppetId id, float time) const;

private:
    enum class Target { Model, Parameter, PartOpacity };
    struct Point {
        float time;
        float value;
    };
    enum class SegmentKind { Linear = 0, Bezier = 1, Stepped = 2, InverseStepped = 3 };
    struct Segment {
        SegmentKind kind;
        int firstPoint;
    };
    struct Curve {
        Target target;
        PuppetId id;
        float fadeIn = -1;
        float fadeOut = -1;
        int firstPoint = 0;
        int firstSegment = 0;
        int segmentCount = 0;
    };
    struct Event {
        float time;
        std::string value;
    };

    float evaluate(const Curve& curve, float time) const;

    float m_duration = 0;
    bool m_loop = false;
    float m_fileFadeIn = -1;
    float m_fileFadeOut = -1;
    std::vector<Curve> m_curves;
    std::vector<Segment> m_segments;
    std::vector<Point> m_points;
    std::vector<Event> m_events;
};

/// An expression: parameters added to, multiplied or overwritten while it plays.
class Expression : public MotionBase {
public:
    static std::unique_ptr<Expression> create(const char* bytes, std::size_t size);
    void apply(Puppet& puppet, float time, float previousTime, float weight) override;

private:
    enum class Blend { Add, Multiply, Overwrite };
    struct Entry {
        PuppetId id;
        float value;
        Blend blend;
    };
    std::vector<Entry> m_entries;
};

}
