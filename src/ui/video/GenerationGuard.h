#pragma once

#include <QObject>
#include <QPointer>

namespace lumiaro::media {

/// Lets a multi-step operation notice that a slot it triggered deleted its object or began a newer
/// request, so that it stops before touching either again.
class GenerationGuard {
public:
    GenerationGuard(QObject* owner, const quint64& generation)
        : m_owner(owner)
        , m_generation(&generation)
        , m_noted(generation)
    {
    }

    /// The owner lives and no newer request has begun. The counter is read only while the owner
    /// lives, since it is one of its fields.
    bool holds() const { return m_owner && *m_generation == m_noted; }
    explicit operator bool() const { return holds(); }

    quint64 noted() const { return m_noted; }

private:
    QPointer<QObject> m_owner;
    const quint64* m_generation;
    quint64 m_noted;
};

}
