/*
 * Turns chat text with bracketed placeholders into a QTextDocument and fetches the pictures it
 * lacks. applyEmoticons reads only EmoticonPixmapCache and leaves a missing picture as text;
 * ensureMessageEmoticonsLoaded asks for it through ensureEmoticonLoaded, which tries the bubble
 * cache, the disk cache and at last the network. A picture that arrives is shrunk, cached and
 * followed by scheduleRowRefresh, so that the row is laid out again and the next applyEmoticons
 * finds it. Waiting rows, refused addresses and logged misses live in function statics without a
 * lock, so these calls belong on the GUI thread.
 */
#include "chat/bubbles/EmoticonTextUtil.h"

#include "chat/bubbles/EmoticonPixmapCache.h"
#include "core/log/Log.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/LegacyImageDiskCache.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>

#include <algorithm>
#include <map>

namespace lumiaro::EmoticonTextUtil {
namespace {

constexpr const char* kTag = "EmoticonTextUtil";
constexpr int kLargestSide = 128;
constexpr const char* kResourceScheme = "emoticon://";

const QRegularExpression& placeholderPattern()
{
    // The inner class shuts out both brackets, so in "[[smile]" the match is "[smile]"; "[]"
    // matches too and is looked up like the others.
    static const QRegularExpression pattern(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    return pattern;
}

/// Addresses whose miss has been logged, once each for the life of the process.
bool firstMissOf(const QString& url)
{
    static QSet<QString> logged;
    if (logged.contains(url))
        return false;
    logged.insert(url);
    return true;
}

/// The placeholder's picture address, or empty when the text has none for it.
QString iconUrlFor(const nexo::qz::common::TextMsgContent& content, const QString& placeholder)
{
    // Keys carry their brackets, as captured(0) delivers them: "[smile]", not "smile".
    const auto found = content.emoticon_map().find(placeholder.toStdString());
    if (found == content.emoticon_map().end())
        return {};
    return QString::fromStdString(found->second.icon_url());
}

/// The rows waiting for each picture that is on its way. Every row that waits gets its own
/// refresh, so that a second row showing the same emoticon is laid out again too.
QHash<QString, QList<QPersistentModelIndex>>& waitingRows()
{
    static QHash<QString, QList<QPersistentModelIndex>> rows;
    return rows;
}

/// False when the row already waits for the download of `url` that is under way.
bool startWaiting(const QString& url, const QPersistentModelIndex& index)
{
    // Creates the list for a new address. When the loader no longer has the address pending, rows
    // left in it belong to a load that is over and are dropped, so that a retry is not mistaken
    // for a wait.
    QList<QPersistentModelIndex>& rows = waitingRows()[url];
    if (!uiutils::LegacyImageLoader::isPending(url))
        rows.clear();
    else if (rows.contains(index))
        return false;
    rows.append(index);
    return true;
}

// Takes out this row alone, since other rows have callbacks of their own; the entry goes with its
// last row. An unknown address is ignored.
void stopWaiting(const QString& url, const QPersistentModelIndex& index)
{
    auto found = waitingRows().find(url);
    if (found == waitingRows().end())
        return;
    found->removeOne(index);
    if (found->isEmpty())
        waitingRows().erase(found);
}

/// Addresses the loader refused outright (not a web address). They can never load, so they are
/// not asked for again on every paint of their row.
QSet<QString>& refusedAddresses()
{
    static QSet<QString> refused;
    return refused;
}

}

QTextDocument* applyEmoticons(const nexo::qz::common::TextMsgContent& content, const QFont& font,
                              const QColor& color, int textWidth, int emoticonSize, bool* pending)
{
    if (pending)
        *pending = false;
    auto* document = new QTextDocument;
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setTextWidth(textWidth);

    QTextCharFormat format;
    format.setForeground(QBrush(color));
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    QTextCursor cursor(document);
    cursor.setCharFormat(format);

    const QString text = QString::fromStdString(content.text());
    // Without map entries no bracketed text can have a picture, so the search is skipped and the
    // text goes in whole.
    if (content.emoticon_map().empty()) {
        cursor.insertText(text, format);
        document->setTextWidth(textWidth);
        return document;
    }

    // End of the part already inserted. For "Hi [smile]!" the loop inserts "Hi ", handles the
    // match from 3 to 10 and sets 10; the "!" is left for the insert after the loop.
    qsizetype position = 0;
    for (auto it = placeholderPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        cursor.insertText(text.mid(position, match.capturedStart() - position), format);
        const QString placeholder = match.captured(0);
        const QString url = iconUrlFor(content, placeholder);
        const QPixmap picture =
            url.isEmpty() ? QPixmap() : EmoticonPixmapCache::instance().find(url);
        if (!picture.isNull()) {
            insertEmoticonImage(document, cursor, url, picture, emoticonSize);
        } else {
            // Only a placeholder with an address counts as pending. Bracketed text that the map
            // does not know stays text, and there is nothing to load for it.
            if (!url.isEmpty()) {
                if (pending)
                    *pending = true;
                if (firstMissOf(url))
                    writeLog(LogInfo, kTag, "emoticon cache miss: placeholder=%s url=%s",
                             placeholder.toUtf8().constData(), url.toUtf8().constData());
            }
            cursor.insertText(placeholder, format);
        }
        position = match.capturedEnd();
    }
    cursor.insertText(text.mid(position), format);
    document->setTextWidth(textWidth);
    return document;
}

void insertEmoticonImage(QTextDocument* document, QTextCursor& cursor, const QString& url,
                         const QPixmap& pixmap, int size)
{
    // Scaled to physical pixels and then tagged with the ratio, the picture stays sharp: size 20
    // at a ratio of 1.5 gives at most 30 × 30 pixels, shown in a 20 × 20 box.
    const double dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    int px = int(size * dpr);
    // Keeps the target from being zero or negative, which would scale to a null image.
    if (px < 2)
        px = 1;
    QImage image = pixmap.toImage().scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
    const QString name = kResourceScheme + url;
    // This name must equal the one in the format below, or the document finds no picture for the
    // inserted image.
    document->addResource(QTextDocument::ImageResource, QUrl(name, QUrl::TolerantMode), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(size);
    format.setHeight(size);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertImage(format);
}

QPixmap limitEmoticonPixmap(const QPixmap& pixmap)
{
    // Small pictures pass unchanged and are not enlarged; 300 × 150 becomes 128 × 64.
    if (pixmap.isNull() || std::max(pixmap.width(), pixmap.height()) <= kLargestSide)
        return pixmap;
    return pixmap.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ensureEmoticonLoaded(const QString& url, const QPersistentModelIndex& index,
                          QAbstractItemView* view, QObject* receiver)
{
    if (url.isEmpty() || !receiver)
        return;
    EmoticonPixmapCache& cache = EmoticonPixmapCache::instance();
    if (cache.contains(url))
        return;
    // The two local sources answer at once and need no waiting entry. The row is still refreshed,
    // because its document may have been built with the placeholder as text.
    if (const QPixmap known = BubblePixmapCache::instance().find(url); !known.isNull()) {
        cache.insert(url, limitEmoticonPixmap(known));
        scheduleRowRefresh(index, view, receiver);
        return;
    }
    if (QPixmap onDisk; LegacyImageDiskCache::loadPixmap(url, &onDisk) && !onDisk.isNull()) {
        cache.insert(url, limitEmoticonPixmap(onDisk));
        scheduleRowRefresh(index, view, receiver);
        return;
    }
    // The refused check comes first, so that such an address does not enter the waiting table. A
    // row that already waits stops here, which keeps repeated calls from adding a second callback
    // for it.
    if (refusedAddresses().contains(url) || !startWaiting(url, index))
        return;
    const QPointer<QAbstractItemView> guardedView(view);
    const QPointer<QObject> guardedReceiver(receiver);
    const bool started = uiutils::LegacyImageLoader::loadWithResult(
        url, receiver,
        [url, index, guardedView,
         guardedReceiver](const uiutils::LegacyImageLoader::Result& result) {
            // Runs before the checks, so that the row also leaves the table after a failed load
            // and can ask again later.
            stopWaiting(url, index);
            if (!result.ok || result.pixmap.isNull() || !guardedView)
                return;
            EmoticonPixmapCache::instance().insert(url, limitEmoticonPixmap(result.pixmap));
            scheduleRowRefresh(index, guardedView, guardedReceiver);
            writeLog(LogInfo, kTag, "emoticon loaded from network: url=%s",
                     url.toUtf8().constData());
        });
    // Undoes the entry made by startWaiting and remembers the address, so that later calls stop at
    // the refused check.
    if (!started) {
        stopWaiting(url, index);
        refusedAddresses().insert(url);
    }
}

void ensureMessageEmoticonsLoaded(const nexo::qz::common::TextMsgContent& content,
                                  const QPersistentModelIndex& index, QAbstractItemView* view,
                                  QObject* receiver)
{
    if (!receiver || content.emoticon_map().empty())
        return;
    // In placeholder order, so that the same text always asks in the same order.
    const std::map<std::string, std::string> byPlaceholder = [&] {
        std::map<std::string, std::string> sorted;
        for (const auto& [placeholder, emoticon] : content.emoticon_map())
            sorted.emplace(placeholder, emoticon.icon_url());
        return sorted;
    }();
    // Two placeholders may share one address; the second then finds the picture cached, the row
    // already waiting or the address refused, and starts nothing.
    for (const auto& [placeholder, address] : byPlaceholder) {
        const QString url = QString::fromStdString(address);
        // A download already under way is joined rather than skipped: this row must be laid
        // out again when it ends, not only the row that started it.
        if (url.isEmpty() || EmoticonPixmapCache::instance().contains(url))
            continue;
        ensureEmoticonLoaded(url, index, view, receiver);
    }
}

void scheduleRowRefresh(const QPersistentModelIndex& index, QAbstractItemView* view,
                        QObject* receiver)
{
    if (!receiver)
        return;
    const QPointer<QAbstractItemView> guardedView(view);
    // The receiver is the timer's context, so the refresh is dropped if it dies first. The delay
    // of 0 lets the caller finish before dataChanged reaches the view.
    QTimer::singleShot(0, receiver, [index, guardedView] {
        if (!guardedView)
            return;
        if (!index.isValid()) {
            guardedView->viewport()->update();
            return;
        }
        auto* model = const_cast<QAbstractItemModel*>(index.model());
        emit model->dataChanged(index, index, {});
        // Called by name, so the delegate's class need not be known here; queued, it runs after
        // the slots that dataChanged calls directly.
        if (QAbstractItemDelegate* delegate = guardedView->itemDelegate())
            QMetaObject::invokeMethod(delegate, "invalidateSizeHint", Qt::QueuedConnection,
                                      Q_ARG(QModelIndex, QModelIndex(index)));
    });
}

} // namespace lumiaro::EmoticonTextUtil
