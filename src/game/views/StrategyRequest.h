#pragma once

#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace lumiaro {

/// The strategy window's current request. Each medium asked for, and each close, begins a new
/// one; an answer counts only while its request is current. A failed medium is loaded again on
/// the user's retry, until the window closes.
class StrategyRequest {
public:
    enum class Medium { None = 0, Video = 1, Image = 2 };

    /// A new request, which makes every earlier one stale.
    quint64 begin() { return ++m_id; }
    quint64 id() const { return m_id; }
    bool current(quint64 id) const { return id == m_id; }

    /// What the window loads now, and loads again on a retry.
    void load(const QUrl& url, Medium medium);
    /// Nothing to load again (the window closed).
    void forget();

    struct Retry {
        QUrl url;
        Medium medium = Medium::None;
    };
    /// What a retry loads; none when nothing with an address was loaded.
    std::optional<Retry> retry() const;

private:
    quint64 m_id = 0;
    Retry m_loaded;
};

}
