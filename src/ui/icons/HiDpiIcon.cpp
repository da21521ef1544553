/*
 * Loads icon and picture files, scales them to device pixels and puts them on buttons or widgets.
 * Prefetching starts a worker read whose future stays in `prefetched`; `LoadPixmap` and `Picture`
 * look there first and otherwise read the file themselves. Workers handle only `QImage`, and the
 * conversion to `QPixmap` happens in the calling GUI thread. The static maps have no lock, so they
 * rely on being used from that thread alone.
 */
#include "ui/icons/HiDpiIcon.h"

#include "core/log/Log.h"
#include "ui/icons/HoverIconFilter.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DpiUtils.h"
#include "ui/style/StyleSheet.h"

#include <QAbstractButton>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtConcurrentRun>

#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace HiDpiIcon {
namespace {

constexpr const char* kTag = "HiDpiIcon";
// The button carries its current hover filter under this property, so that a later `Apply` can
// find and replace it.
constexpr const char* kFilterProperty = "qz_hover_icon_filter";

/// Path, physical width and height, and the ratio in thousandths.
using IconKey = std::tuple<QString, int, int, int>;

/// What a file gave: `triple` when it was the "@3x" one.
struct Source {
    // An image and not a pixmap, because it is filled on a worker thread.
    QImage image;
    bool triple = false;
};

/// Any thread.
Source readSource(const QString& path, bool preferTriple)
{
    if (preferTriple) {
        if (QImage triple = lumiaro::readImageFile(with3xSuffix(path)); !triple.isNull())
            return {std::move(triple), true};
    }
    return {lumiaro::readImageFile(path), false};
}

/// The path and whether the "@3x" file is preferred.
using SourceKey = std::pair<QString, bool>;

std::map<SourceKey, QFuture<Source>>& prefetched()
{
    static std::map<SourceKey, QFuture<Source>> sources;
    return sources;
}

void prefetch(const QString& path, bool preferTriple)
{
    auto& sources = prefetched();
    // Entries stay for good, so a second prefetch of the same path starts nothing, even when the
    // first read failed.
    if (!path.isEmpty() && !sources.contains({path, preferTriple}))
        sources[{path, preferTriple}] =
            QtConcurrent::run([path, preferTriple] { return readSource(path, preferTriple); });
}

std::optional<Source> takePrefetched(const QString& path, bool preferTriple)
{
    const auto& sources = prefetched();
    const auto found = sources.find({path, preferTriple});
    if (found == sources.end())
        return std::nullopt;
    // Blocks until the worker is done. The result stays in the future, so later calls get it
    // again.
    return found->second.result();
}

void removeHoverFilter(QAbstractButton& button)
{
    if (auto* filter = button.property(kFilterProperty).value<QObject*>()) {
        button.removeEventFilter(filter);
        // Deletion waits for the event loop, so a filter that is just handling an event is not
        // destroyed under its own feet.
        filter->deleteLater();
    }
    // Setting an invalid value removes a dynamic property.
    button.setProperty(kFilterProperty, QVariant());
}

}

QString with3xSuffix(const QString& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    // A path without a dot comes back unchanged, so both attempts then name the same file.
    return dot > 0 ? QString(path).insert(dot, "@3x") : path;
}

QPixmap LoadPixmap(const QString& path, int logicalWidth, int logicalHeight, double dpr)
{
    static std::map<IconKey, QPixmap> cache;

    if (path.isEmpty() || logicalWidth < 1 || logicalHeight < 1)
        return {};
    dpr = DpiUtils::usableRatio(dpr);
    const QSize physical = DpiUtils::physicalSize({logicalWidth, logicalHeight}, dpr);
    // The ratio is part of the key because 32x32 at ratio 1 and 16x16 at ratio 2 cover the same
    // pixels but differ in logical size. As an integer, 1.5 becomes 1500, and tiny floating-point
    // differences do not split entries.
    const IconKey key{path, physical.width(), physical.height(), qRound(dpr * 1000)};
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;

    const QString triplePath = with3xSuffix(path);
    QPixmap source;
    bool isTriple = false;
    // A prefetched answer is final: when it is null, the files are not tried again here.
    if (const std::optional<Source> read = takePrefetched(path, true)) {
        source = QPixmap::fromImage(read->image);
        isTriple = read->triple;
    } else if (source = lumiaro::readPixmapFile(triplePath); !(isTriple = !source.isNull())) {
        source = lumiaro::readPixmapFile(path);
    }
    if (source.isNull()) {
        writeLog(LogWarning, kTag, "LoadPixmap miss: tried @3x=%s + @1x=%s, both null",
                 qUtf8Printable(triplePath), qUtf8Printable(path));
        // A failure is not put into `cache`, so the next call looks for the picture again.
        return {};
    }
    writeLog(LogInfo, kTag,
             "LoadPixmap: path=%s spec=%s srcSize=%dx%d logical=%dx%d dpr=%.3f physical=%dx%d",
             qUtf8Printable(isTriple ? triplePath : path), isTriple ? "@3x" : "@1x-fallback",
             source.width(), source.height(), logicalWidth, logicalHeight, dpr, physical.width(),
             physical.height());
    return cache[key] = scaledToPhysical(source, physical, dpr);
}

void Prefetch(const QString& path)
{
    // Serves `Picture` only; `LoadPixmap` looks under the other preference and would not find this
    // entry.
    prefetch(path, false);
}

void PrefetchIcon(const QString& path)
{
    prefetch(path, true);
}

QPixmap Picture(const QString& path)
{
    if (const std::optional<Source> read = takePrefetched(path, false))
        return QPixmap::fromImage(read->image);
    return lumiaro::readPixmapFile(path);
}

QPixmap ScaleToLogical(const QPixmap& source, int logicalWidth, int logicalHeight, double dpr)
{
    if (logicalWidth < 1 || logicalHeight < 1)
        return {};
    return scaledToPhysical(source, DpiUtils::physicalSize({logicalWidth, logicalHeight}, dpr),
                            dpr);
}

void Apply(QAbstractButton* button, const QString& normalPath, const QString& hoverPath,
           int logicalWidth, int logicalHeight, double dpr)
{
    if (!button)
        return;
    const QIcon normal(LoadPixmap(normalPath, logicalWidth, logicalHeight, dpr));
    button->setIcon(normal);
    button->setIconSize({logicalWidth, logicalHeight});
    button->setStyleSheet(StyleSheet::flushPictureButton());

    // Done before the hover path is checked, so applying without one also ends an earlier swap.
    removeHoverFilter(*button);
    if (hoverPath.isEmpty())
        return;
    const QIcon hover(LoadPixmap(hoverPath, logicalWidth, logicalHeight, dpr));
    // The filter installs itself and is a child of the button, which deletes it at the latest.
    QObject* filter = new HoverIconFilter(button, normal, hover);
    // Stored as a plain `QObject*`, the very type that `removeHoverFilter` asks for.
    button->setProperty(kFilterProperty, QVariant::fromValue(filter));
}

void ApplyAutoSized(QAbstractButton* button, const QString& normalPath, const QString& hoverPath)
{
    if (!button)
        return;
    // A button that has not been laid out may have no size yet, and the icon's size is taken from
    // it.
    if (button->size().isEmpty()) {
        writeLog(LogWarning, kTag, "ApplyAutoSized called on zero-sized button, skip");
        return;
    }
    Apply(button, normalPath, hoverPath, button->width(), button->height(),
          button->devicePixelRatioF());
}

void PaintOver(QWidget* widget, const QPixmap& source)
{
    if (source.isNull())
        return;
    QPainter painter(widget);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The scaling runs on each paint, as its result is not kept.
    painter.drawPixmap(
        0, 0,
        ScaleToLogical(source, widget->width(), widget->height(), widget->devicePixelRatioF()));
}

}
