/*
 * Lets Qt Quick scenes draw pictures from a `CachedImageSource`: the scene's requests, the bucket
 * choice and the cache key go straight through to it with arguments and results unchanged. The
 * provider adds no caching of its own, and repeats the source's limits and sizes as constants so
 * that its users need not name the source.
 */
#pragma once

#include "ui/imagekit/CachedImageSource.h"

#include <QQuickImageProvider>

namespace uiutils {

/// Remote pictures for Qt Quick scenes as "image://cached/" and the percent-encoded address, from
/// a `CachedImageSource`.
class CachedImageProvider : public QQuickImageProvider {
public:
    static constexpr int kCapacity = CachedImageSource::kCapacity;
    static constexpr int kFetchTimeoutMs = CachedImageSource::kFetchTimeoutMs;
    static constexpr QSize kDefaultLogicalSize = CachedImageSource::kDefaultLogicalSize;
    static constexpr QSize kFetchLogicalSize = CachedImageSource::kFetchLogicalSize;
    static constexpr QSize kLargeLogicalSize = CachedImageSource::kLargeLogicalSize;
    static constexpr int kBucketStep = CachedImageSource::kBucketStep;

    /// `context` is the widget on whose behalf downloads run; it is not owned.
    explicit CachedImageProvider(QWidget* context, std::chrono::milliseconds fetchTimeout =
                                                       std::chrono::milliseconds(kFetchTimeoutMs))
        : QQuickImageProvider(QQuickImageProvider::Pixmap)
        , m_source(context, fetchTimeout)
    {
    }

    // The base class is constructed with the type `Pixmap`, so Qt Quick calls this method and not
    // `requestImage`; another type would need its own override.
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        return m_source.requestPixmap(id, size, requestedSize);
    }

    static QSize bucketFor(const QSize& requestedSize, double dpr)
    {
        return CachedImageSource::bucketFor(requestedSize, dpr);
    }
    static QString cacheKey(const QString& url, const QSize& bucket, double dpr)
    {
        return CachedImageSource::cacheKey(url, bucket, dpr);
    }

private:
    CachedImageSource m_source;
};

}
