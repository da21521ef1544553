#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QBuffer;
class QMovie;

/// Plays each animated picture once for every view that shows it, and repaints those views at
/// most once a tick, only after a frame has changed. While none of its views is shown, the
/// animations rest where they stand; a view that paints wakes them. GUI thread only.
class MovieFrameCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 32;

    struct Frame {
        QPixmap pixmap;
        QSize naturalSize;
    };

    static MovieFrameCache& instance();

    ~MovieFrameCache() override;

    /// Starts playing `bytes` under `key` unless it plays already; the oldest animation makes room
    /// beyond 32. An invalid `scaledSize` keeps the natural size. False for a still picture, which
    /// the caller draws as it is.
    bool ensure(const QString& key, const QByteArray& bytes, const QSize& scaledSize = {});
    void remove(const QString& key);

    /// The frame on show and the picture's own size.
    std::optional<Frame> frame(const QString& key) const;

    /// `view` is repainted while frames change, until it is destroyed. Views call this as they
    /// paint, which also wakes resting animations.
    void registerView(QWidget* view);

    int size() const { return int(m_entries.size()); }
    bool isTicking() const { return m_timer.isActive(); }
    /// The movie of `key` moves on; false for an unknown key.
    bool isPlaying(const QString& key) const;

private:
    struct Entry {
        QByteArray bytes;
        QBuffer* buffer = nullptr;
        QMovie* movie = nullptr;
        QPixmap frame;
        QSize naturalSize;
    };

    MovieFrameCache();

    void onFrameChanged(const QString& key);
    void onTick();
    bool anyViewShown();
    void rest();
    void wake();

    QHash<QString, Entry> m_entries;
    QStringList m_order;
    QList<QPointer<QWidget>> m_views;
    QTimer m_timer{this};
    bool m_dirty = false;
    /// The movies are paused and the clock stopped, since no view showed them.
    bool m_resting = false;
};
