#include "ui/paint/Pixmaps.h"

#include "ui/style/DesignScale.h"
#include "ui/style/DpiUtils.h"

#include <QCache>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace {

/// The largest copy kept, in device pixels, and the room of all kept copies, in KiB.
constexpr qint64 kLargestKeptPixels = 512 * 512;
constexpr int kKeptKiB = 16 * 1024;

struct ScaledKey {
    qint64 source;
    QSize size;
    int mode;
    double dpr;

    bool operator==(const ScaledKey&) const = default;
};

size_t qHash(const ScaledKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.source, key.size.width(), key.size.height(), key.mode, key.dpr);
}

std::mutex g_scaledMutex;
/// Under `g_scaledMutex`.
QCache<ScaledKey, QPixmap> g_scaledCopies(kKeptKiB);
bool g_clearedAtExit = false;

/// Keeps `copy` under `g_scaledMutex`. The copies go with the application object, as pixmaps
/// should; the next one's are kept anew.
void keep(const ScaledKey& key, const QPixmap& copy)
{
    if (!g_clearedAtExit) {
        g_clearedAtExit = true;
        qAddPostRoutine([] {
            const std::lock_guard lock(g_scaledMutex);
            g_scaledCopies.clear();
            g_clearedAtExit = false;
        });
    }
    const qsizetype kib =
        std::max<qsizetype>(1, qsizetype(copy.width()) * copy.height() * copy.depth() / 8 / 1024);
    g_scaledCopies.insert(key, new QPixmap(copy), kib);
}

}

QPixmap smoothlyScaled(const QPixmap& source, QSize physicalSize, Qt::AspectRatioMode mode,
                       double dpr)
{
    if (source.isNull() || physicalSize.isEmpty())
        return {};
    const bool kept = qint64(physicalSize.width()) * physicalSize.height() <= kLargestKeptPixels;
    // A source's key changes whenever its pixels do, so a kept copy is always of what it shows.
    const ScaledKey key{source.cacheKey(), physicalSize, int(mode), dpr};
    if (kept) {
        const std::lock_guard lock(g_scaledMutex);
        if (const QPixmap* copy = g_scaledCopies.object(key))
            return *copy;
    }
    QPixmap scaled = source.scaled(physicalSize, mode, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    if (kept) {
        const std::lock_guard lock(g_scaledMutex);
        keep(key, scaled);
    }
    return scaled;
}

QPixmap scaledToPhysical(const QPixmap& source, QSize physicalSize, double dpr,
                         Qt::AspectRatioMode mode)
{
    return smoothlyScaled(source, physicalSize, mode, DpiUtils::usableRatio(dpr));
}

QPixmap fittedToLogical(const QPixmap& source, QSize logicalSize, double dpr)
{
    if (logicalSize.isEmpty())
        return {};
    return scaledToPhysical(source, DpiUtils::physicalSize(logicalSize, dpr), dpr,
                            Qt::KeepAspectRatio);
}

QPixmap makeCircularPixmap(const QPixmap& source, int size)
{
    if (source.isNull() || size <= 0)
        return {};
    const int side = std::min(source.width(), source.height());
    const QPixmap square =
        source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);

    QPixmap disc(size, size);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A clip path would leave the rim jagged; a brush is antialiased.
    painter.setBrush(scaledToPhysical(square, disc.size(), 1.0));
    painter.drawEllipse(disc.rect());
    painter.end();
    disc.setDevicePixelRatio(source.devicePixelRatio());
    return disc;
}

void paintStretched(QWidget* widget, const QPixmap& source, QPixmap& cache)
{
    if (source.isNull())
        return;
    const double dpr = widget->devicePixelRatioF();
    const QSize device(DesignScale::roundAway(widget->width() * dpr),
                       DesignScale::roundAway(widget->height() * dpr));
    if (cache.size() != device) {
        cache = source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache.setDevicePixelRatio(dpr);
    }
    QPainter(widget).drawPixmap(0, 0, cache);
}
