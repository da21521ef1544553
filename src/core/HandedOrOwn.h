#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>

/// How long the object handed to a `HandedOrOwn` lives beside its holder.
enum class Handed {
    /// The giver promises that it outlives the holder: a plain pointer.
    Outlives,
    /// The giver may go first: a `QPointer`, so that the holder falls back to its own.
    MayGoFirst,
};

/// A service that whoever builds an object hands down to it, or, until one is handed, one of the
/// object's own, made on first use by a factory and destroyed with the holder. The own one is made
/// at most once; a later hand-down takes its place without destroying it.
template <typename T, Handed giver = Handed::Outlives>
class HandedOrOwn {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    /// The own one is made by `T`'s default constructor.
    HandedOrOwn()
        : m_make([] { return std::make_unique<T>(); })
    {
    }
    explicit HandedOrOwn(Factory make)
        : m_make(std::move(make))
    {
    }
    HandedOrOwn(const HandedOrOwn&) = delete;
    HandedOrOwn& operator=(const HandedOrOwn&) = delete;

    /// `service` in place of any handed before; null hands nothing.
    void hand(T* service) { m_handed = service; }
    /// The one handed down and still alive, else null.
    T* handed() const { return m_handed; }
    /// The one handed down, else the own one, made now if it is not yet.
    T& get() const
    {
        if (T* service = handed())
            return *service;
        if (!m_own)
            m_own = m_make();
        return *m_own;
    }

private:
    using Pointer = std::conditional_t<giver == Handed::MayGoFirst, QPointer<T>, T*>;

    Pointer m_handed = nullptr;
    Factory m_make;
    mutable std::unique_ptr<T> m_own;
};
