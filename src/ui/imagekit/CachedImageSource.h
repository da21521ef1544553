#pragma once

#include <QHash>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace uiutils {

/// What the Qt Quick scenes' "image://cached/" pictures answer, by the percent-encoded address:
/// from a small memory cache, the older loader's disk cache at a few standard sizes, or a download
/// that the asking thread waits for at most 15 s. Sizes on disk are physical pixels.
class CachedImageSource {
public:
    static constexpr int kCapacity = 8;
    static constexpr int kFetchTimeoutMs = 15000;
    static constexpr QSize kDefaultLogicalSize{320, 180};
    static constexpr QSize kFetchLogicalSize{1280, 720};
    static constexpr QSize kLargeLogicalSize{2560, 1440};
    static constexpr int kBucketStep = 64;

    /// `context` is the widget on whose behalf downloads run; it is not owned.
    explicit CachedImageSource(QWidget* context, std::chrono::milliseconds fetchTimeout =
                                                     std::chrono::milliseconds(kFetchTimeoutMs));
    ~CachedImageSource();

    /// Any thread.
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize);

    /// The requested device size as logical pixels, rounded up to multiples of 64.
    static QSize bucketFor(const QSize& requestedSize, double dpr);
    static QString cacheKey(const QString& url, const QSize& bucket, double dpr);

    struct FetchWait;

private:
    QPixmap fromDisk(const QString& url, const QSize& bucket, double dpr) const;
    QPixmap fetch(const QString& url, double dpr);
    void remember(const QString& key, const QPixmap& pixmap);
    void trim();

    struct Entry {
        QPixmap pixmap;
        qint64 stamp = 0;
    };

    const QPointer<QWidget> m_context;
    const bool m_hasContext;
    const std::chrono::milliseconds m_fetchTimeout;
    QMutex m_mutex;
    QHash<QString, Entry> m_cache;
    qint64 m_stamp = 0;
    /// Set when the context or the program goes away: nobody will answer a wait any more.
    std::shared_ptr<std::atomic_bool> m_abandoned = std::make_shared<std::atomic_bool>(false);
};

}
