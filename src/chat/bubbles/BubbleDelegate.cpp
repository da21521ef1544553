/*
 * Measures, paints and hit-tests chat rows, taking the notice, video, picture or text route by the
 * kind of message. A size request first looks under the row's stamp, which needs no message. On a
 * miss the message is read: a streaming one goes through a short-lived hint, while others go
 * through a cache found by message id and checked by content key. Sizes that computeSize works out
 * are stored on the way back, so these stores are mutable members filled from const methods.
 * invalidateSizeHint drops one row from them and clearSizeCache empties them.
 */
#include "chat/bubbles/BubbleDelegate.h"

#include "chat/bubbles/BubbleMessage.h"
#include "chat/bubbles/IBubbleHost.h"
#include "chat/bubbles/ImageBubbleRenderer.h"
#include "chat/bubbles/TextBubblePainter.h"
#include "chat/bubbles/VideoBubbleRenderer.h"
#include "core/log/Log.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/style/FontManager.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QUrlQuery>

#include <map>
#include <optional>
#include <utility>

namespace lumiaro {
namespace {

using namespace bubble;

constexpr int kDefaultFigmaWidth = 470;
constexpr int kNoticeHeight = 52;
constexpr int kNoticeFontSize = 12;
constexpr int kNoticeGlowRadius = 2;
constexpr int kFontPixelSize = 14;
constexpr double kScale = 1.0;
// Room kept beside a picture, 14 on either side. bubbleRect places pictures with the same 14, so
// the two have to change together.
constexpr int kRowMargins = 28;
// Twice kGapAbove: a picture starts 6 below the top of its row, which leaves another 6 under it.
constexpr int kPictureRowExtra = 12;
constexpr int kGapAbove = 6;
constexpr int kTagWidth = 46;
constexpr int kTagHeight = 13;
// Measurements are logged from 5.001 ms on, so the elapsedUs printed is at least 5001.
constexpr qint64 kSlowCallNs = 5001000;
constexpr int kStreamingReuseMaxGrowth = 16;
constexpr qint64 kStreamingReuseMs = 33;
constexpr const char* kTag = "BubbleDelegate";

std::optional<ChatMessage> copiedMessage(const QModelIndex& index)
{
    const QVariant value = index.data(ChatMessageRole);
    if (!value.isValid())
        return std::nullopt;
    return chatMessageFromVariant(value);
}

/// A row's message for one measurement: lent by the model where it lends one, which spares a copy
/// for each row of every layout, else a copy held here. Measuring never writes to the model;
/// painting may (a picture that failed to load), so it takes a copy of its own.
class RowMessage {
public:
    explicit RowMessage(const QModelIndex& index)
    {
        // The role carries the address of a ChatMessage as an integer, so model and delegate must
        // agree on that type. The pointer is borrowed: it must not be used after the model
        // changes. A lent 0 counts as no message.
        if (const QVariant lent = index.data(ChatMessageViewRole); lent.isValid()) {
            m_message = reinterpret_cast<const ChatMessage*>(lent.value<quintptr>());
            return;
        }
        if (const QVariant value = index.data(ChatMessageRole); value.isValid()) {
            m_copy = chatMessageFromVariant(value);
            m_message = &*m_copy;
        }
    }
    // m_message may point into this object's own m_copy, so a copied RowMessage would still point
    // into the one it was copied from.
    RowMessage(const RowMessage&) = delete;
    RowMessage& operator=(const RowMessage&) = delete;

    explicit operator bool() const { return m_message != nullptr; }
    const ChatMessage& operator*() const { return *m_message; }
    const ChatMessage* operator->() const { return m_message; }

private:
    std::optional<ChatMessage> m_copy;
    const ChatMessage* m_message = nullptr;
};

/// The row's stamp where its model stamps rows, else 0.
quint64 rowStamp(const QModelIndex& index)
{
    const QVariant stamp = index.data(ChatRowStampRole);
    return stamp.isValid() ? stamp.value<quint64>() : 0;
}

// The parent seen as a host, or null when there is no parent or it does not implement the
// interface. Callers must handle null.
const IBubbleHost* hostOf(const QObject* delegate)
{
    return qobject_cast<const IBubbleHost*>(static_cast<const QObject*>(delegate->parent()));
}

/// The picture's own size while known: from the loaded picture, else from its address.
QSize naturalPictureSize(const QString& address)
{
    {
        // The entry belongs to the cache and may be evicted once the mutex is free, so its size is
        // copied out under the lock. The braces end the lock before the fallback to the address.
        BubblePixmapCache& cache = BubblePixmapCache::instance();
        const QMutexLocker lock(&cache.mutex());
        if (const BubblePixmapEntry* entry = cache.cache().object(address);
            entry && entry->loadedSize.width() > 0 && entry->loadedSize.height() > 0)
            return entry->loadedSize;
    }
    return ImageBubbleRenderer::sizeFromUrl(address);
}

// Gives 2 for a failed load, 1 for a picture in the cache and 0 for none or one not there yet. A
// failure wins even if the address is cached. Being part of the content key, a change of state
// makes the row be measured again.
int imageLoadState(const ChatMessage& message)
{
    if (message.imageLoadFailed)
        return 2;
    // Every row's key asks this; only a row with a picture need take the cache's lock.
    if (message.image.image_url().empty())
        return 0;
    return BubblePixmapCache::instance().contains(imageAddress(message)) ? 1 : 0;
}

/// A fitted display size narrowed to the row, as both the size and the rectangle use it.
QSize narrowed(QSize display, int available)
{
    // The height is scaled first because it needs the old width. A 342 x 192 display in a row 300
    // wide has 272 available: the height becomes 192 * 272 / 342 = 152.7, rounded to 153, and the
    // width 272. A row with no room left after its margins keeps the display as it is.
    if (available > 0 && available < display.width()) {
        display.setHeight(R(double(display.height()) * available / display.width()));
        display.setWidth(available);
    }
    return display;
}

// The size before narrowing to the row. A picture still being generated, or one whose source size
// is unknown, takes a 128 x 128 square. sizeHint and bubbleRect both start from here, which keeps
// a row's height and its bubble in step.
QSize pictureDisplaySize(const ChatMessage& message)
{
    QSize display(128, 128);
    if (genStatus(message) != kGenStatusGenerating) {
        const QSize source = ImageBubbleRenderer::sourceSize(imageAddress(message));
        if (source.width() > 0 && source.height() > 0) {
            const QSize fitted = fitImageDisplaySize(source, kLandscapeBox, kPortraitBox, kScale);
            if (fitted.width() > 0 && fitted.height() > 0)
                display = fitted;
        }
    }
    return display;
}

/// True for the first occurrence of `key` in the process.
bool firstTime(const QString& key)
{
    // The set is shared by every delegate and has no lock, so this relies on being called from the
    // GUI thread.
    static QSet<QString> seen;
    if (seen.contains(key))
        return false;
    seen.insert(key);
    return true;
}

/// The bot replies whose voice tag can be clicked: text with words, or anything that is neither
/// a picture nor a video. Videos open their preview on a click instead.
bool hasClickableVoiceTag(const ChatMessage& m)
{
    // hasVoice is already false for user messages; the bot check also shuts out the notice
    // senders, for which it can be true.
    if (!isBot(m) || !hasVoice(m) || isVideo(m))
        return false;
    if (m.msgType == kMsgTypeText)
        return !m.text.text().empty();
    // An emoticon without a picture of its own passes here, while one with a picture is drawn as
    // an image bubble and has no tag to click.
    return m.msgType != kMsgTypeImage && !isImageBubble(m);
}

}

BubbleDelegate::BubbleDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// The function must not be empty: streamingSizeHint calls it without a check. Tests of the reuse
// window can pass a clock of their own.
void BubbleDelegate::setClock(std::function<qint64()> nowMs)
{
    m_nowMs = std::move(nowMs);
}

int BubbleDelegate::figmaWidth() const
{
    const IBubbleHost* host = hostOf(this);
    return host ? host->bubbleFigmaWidth() : kDefaultFigmaWidth;
}

BubbleDelegate::Stats BubbleDelegate::stats() const
{
    return m_stats;
}

void BubbleDelegate::logDispatch() const
{
    const int width = figmaWidth();
    QObject* owner = parent();
    if (width == kDefaultFigmaWidth) {
        const QString ownerClass =
            owner ? QString::fromLatin1(owner->metaObject()->className()) : QStringLiteral("null");
        // Paint calls this for every bubble, so the usual width is logged once for each class of
        // parent.
        if (firstTime(QStringLiteral("%1|%2").arg(ownerClass).arg(width)))
            writeLog(LogInfo, "BubbleDebug",
                     "dispatch figmaW=%d parentClass=%s parentNull=%d delegateThis=%p", width,
                     ownerClass.toUtf8().constData(), int(owner == nullptr),
                     static_cast<const void*>(this));
    } else {
        writeLog(LogWarning, "BubbleDebug", "BAD figmaW=%d parent=%p delegateThis=%p", width,
                 static_cast<void*>(owner), static_cast<const void*>(this));
    }
}

void BubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    // Uses a copy rather than the model's lent message, because a renderer may write to the model
    // while the message is still in use.
    const std::optional<ChatMessage> message = copiedMessage(index);
    if (!painter || !message || isEmpty(*message))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Notices are finished here, with their own restore to balance the save above. Any further
    // early return needs the same.
    if (isNotice(*message)) {
        drawShadowedText(painter, option.rect, QString::fromStdString(message->text.text()),
                         FontManager::font(FontManager::Regular, kNoticeFontSize),
                         kNoticeGlowRadius);
        painter->restore();
        return;
    }
    logDispatch();
    if (isVideo(*message))
        VideoBubbleRenderer::paint(painter, option.rect, *message, kLandscapeBox, kPortraitBox,
                                   kScale);
    else if (isImageBubble(*message))
        ImageBubbleRenderer::paint(painter, option.rect, *message, kLandscapeBox, kPortraitBox,
                                   kScale);
    else
        paintTextBubble(painter, option.rect, *message, option, figmaWidth(), m_waves.data());
    painter->restore();
}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A stamp hit answers without reading the message, so it counts itself here; a miss is counted
    // in measuredSize. Either way one request adds one to totalCount.
    const quint64 stamp = rowStamp(index);
    if (const QSize* kept = stampedSize(stamp, option.rect.width())) {
        ++m_stats.totalCount;
        ++m_stats.hitCount;
        return *kept;
    }
    return measuredSize(option, index, stamp);
}

// The result points into m_stampedSizes and is valid until that hash changes, so sizeHint copies
// it at once. The message is not compared here: a stamp must change with the row's content, or the
// row must be invalidated.
const QSize* BubbleDelegate::stampedSize(quint64 stamp, int viewWidth) const
{
    if (stamp == 0)
        return nullptr;
    const auto found = m_stampedSizes.constFind(stamp);
    if (found == m_stampedSizes.cend())
        return nullptr;
    for (const MeasuredWidth& measured : found->widths) {
        if (measured.viewWidth == viewWidth)
            return &measured.size;
    }
    return nullptr;
}

// Stores the size under the stamp where that is allowed, and returns it unchanged so that callers
// can end with it. Streaming text is left out because its size would be outdated by the next
// piece.
QSize BubbleDelegate::keepStamped(quint64 stamp, const ChatMessage& message, int viewWidth,
                                  QSize size) const
{
    // A picture's size also hangs on what has loaded, which no stamp follows.
    if (stamp == 0 || message.streaming || isVideo(message) || isImageBubble(message)
        || !message.image.image_url().empty())
        return size;
    StampedSizes& sizes = m_stampedSizes[stamp];
    // The three slots are used in a ring, starting with 1, then 2, then 0; a fourth width replaces
    // the oldest. sizeHint comes here after stampedSize failed to find the width, so a width is
    // not stored twice.
    sizes.newest = (sizes.newest + 1) % int(sizes.widths.size());
    sizes.widths[std::size_t(sizes.newest)] = {viewWidth, size};
    return size;
}

// The order of the checks matters: empty texts and notices have fixed heights and skip the caches,
// and a streaming reply must branch off before its changing text is hashed. Those early answers
// raise totalCount but neither hitCount nor missCount, so the counters need not add up.
QSize BubbleDelegate::measuredSize(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   quint64 stamp) const
{
    QElapsedTimer timer;
    timer.start();
    const RowMessage message(index);
    ++m_stats.totalCount;
    if (!message)
        return QStyledItemDelegate::sizeHint(option, index);
    const int w = option.rect.width();
    if (isEmpty(*message))
        return {w, 0};
    if (isNotice(*message))
        return {w, kNoticeHeight};

    if (message->streaming) {
        const QSize size = streamingSizeHint(index, option, *message);
        if (timer.nsecsElapsed() >= kSlowCallNs)
            writeLog(LogInfo, kTag,
                     "sizeHint 慢调用(streaming): row=%d, elapsedUs=%lld, textLen=%zu", index.row(),
                     static_cast<long long>(timer.nsecsElapsed() / 1000),
                     message->text.text().size());
        return size;
    }

    const quint64 key = bubbleContentKey(*message);
    // A persistent index costs a lookup here and bookkeeping at every insertion: only a reply
    // that streamed has one to drop.
    if (!m_streamingHint.isEmpty())
        m_streamingHint.remove(QPersistentModelIndex(index));
    // Inserts a blank entry if the row has none. The reference is lost when m_sizeCache grows, so
    // nothing called before the entry is filled may measure another row.
    SizeCacheEntry& entry = m_sizeCache[rowKey(*message, key)];
    const bool sameContent = entry.contentKey == key && qFuzzyCompare(entry.scale, kScale)
                             && entry.fontPixelSize == kFontPixelSize;
    if (sameContent) {
        for (const MeasuredWidth& measured : entry.widths) {
            if (measured.viewWidth == w) {
                ++m_stats.hitCount;
                return keepStamped(stamp, *message, w, measured.size);
            }
        }
    }
    ++m_stats.missCount;
    const QSize size = computeSize(option, *message);
    // With unchanged content the older of the two widths is replaced: after 400 and 380, a request
    // for 360 overwrites 400 and keeps 380. Changed content makes both sizes stale, so the entry
    // starts over with slot 0.
    if (sameContent) {
        entry.newest = 1 - entry.newest;
    } else {
        entry = {key, kScale, kFontPixelSize, {}, 0};
    }
    entry.widths[std::size_t(entry.newest)] = {w, size};
    if (timer.nsecsElapsed() >= kSlowCallNs)
        writeLog(LogInfo, kTag,
                 "sizeHint 慢调用(miss): row=%d, elapsedUs=%lld, textLen=%zu, viewWidth=%d, "
                 "msgType=%d",
                 index.row(), static_cast<long long>(timer.nsecsElapsed() / 1000),
                 message->text.text().size(), w, message->msgType);
    return keepStamped(stamp, *message, w, size);
}

// Spares a full text layout for every few characters that arrive. Only a fresh computation writes
// the entry, so growth and age count from the last real measurement and small appends cannot
// prolong an old size for ever.
QSize BubbleDelegate::streamingSizeHint(const QModelIndex& index,
                                        const QStyleOptionViewItem& option,
                                        const ChatMessage& message) const
{
    const QPersistentModelIndex persistent(index);
    const int w = option.rect.width();
    const qint64 now = m_nowMs();
    const QString text = QString::fromStdString(message.text.text());
    const bool voice = hasVoice(message);

    if (const auto found = m_streamingHint.constFind(persistent); found != m_streamingHint.cend()) {
        const StreamingHintEntry& entry = *found;
        const qsizetype grown = text.size() - entry.text.size();
        const bool sameLayout = entry.viewWidth == w && qFuzzyCompare(entry.scale, kScale)
                                && entry.fontPixelSize == kFontPixelSize;
        // Reuse needs the old text as an unchanged beginning, at most 16 new characters and no new
        // line break, which would surely add height. A text of 40 measured at 1000 ms and asked
        // again with 50 at 1020 ms keeps its size; at 1033 ms it is measured anew.
        const bool smallAppend =
            grown >= 0 && grown <= kStreamingReuseMaxGrowth && text.startsWith(entry.text)
            && (grown == 0 || text.indexOf(QChar('\n'), entry.text.size()) < 0);
        // Voice is compared too, since it can arrive while the text stays the same.
        if (sameLayout && smallAppend && now - entry.computedAtMs < kStreamingReuseMs
            && voice == entry.hasVoice) {
            ++m_stats.streamingReuseCount;
            return entry.size;
        }
    }
    ++m_stats.streamingRecomputeCount;
    const QSize size = computeSize(option, message);
    m_streamingHint.insert(persistent, {text, size, w, kScale, kFontPixelSize, now, voice});
    return size;
}

// Does the measuring itself and touches no cache. The returned width is the full row width;
// narrowing affects pictures and videos through their height. Text receives the full width,
// without the margins taken off.
QSize BubbleDelegate::computeSize(const QStyleOptionViewItem& option,
                                  const ChatMessage& message) const
{
    const int w = option.rect.width();
    const int available = w - kRowMargins;
    if (isVideo(message)) {
        // The cover's size comes first, then the video's own. A pair counts when both numbers are
        // positive; with neither, the landscape box stands in, so the row still has a height.
        const QSize natural = [&] {
            const auto& video = message.video;
            if (video.cover_width() > 0 && video.cover_height() > 0)
                return QSize(video.cover_width(), video.cover_height());
            if (video.width() > 0 && video.height() > 0)
                return QSize(video.width(), video.height());
            return kLandscapeBox;
        }();
        const QSize display =
            narrowed(fitImageDisplaySize(natural, kLandscapeBox, kPortraitBox, kScale), available);
        return {w, display.height() + kPictureRowExtra};
    }
    if (isImageBubble(message))
        return {w, narrowed(pictureDisplaySize(message), available).height() + kPictureRowExtra};
    return textBubbleSize(message, w, kScale, figmaWidth());
}

QRect BubbleDelegate::bubbleRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const RowMessage message(index);
    if (!message || isNotice(*message))
        return {};
    if (isVideo(*message))
        return VideoBubbleRenderer::bubbleRect(option.rect, *message, kLandscapeBox, kPortraitBox,
                                               kScale);
    if (isImageBubble(*message)) {
        const int width = option.rect.width();
        const QSize display = narrowed(pictureDisplaySize(*message), width - kRowMargins);
        // User pictures sit at the right, others at the left. In a row 400 wide, a user's picture
        // 108 wide starts at 400 - 108 - 14 = 278.
        const int left = isUser(*message) ? width - display.width() - 14 : 14;
        return {left, option.rect.top() + kGapAbove, display.width(), display.height()};
    }
    return textBubbleRect(option.rect, *message, kScale, figmaWidth());
}

bool BubbleDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A double click arrives as press, release, double click, release. The first release emits the
    // signal, the double click sets m_tagSecondPress and the last release clears it silently. A
    // plain press resets the flag, in case that last release fell outside the tag.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress)
        m_tagSecondPress = false;
    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const std::optional<ChatMessage> message = copiedMessage(index);
        if (mouse->button() == Qt::LeftButton && message && hasClickableVoiceTag(*message)) {
            const QRect bubbleArea = textBubbleRect(option.rect, *message, kScale, figmaWidth());
            // The tag's rectangle is rebuilt from the bubble's left edge and the row's top, so it
            // must match where the tag is painted.
            const QRect tag(bubbleArea.left(), option.rect.top() + kGapAbove, kTagWidth,
                            kTagHeight);
            if (tag.contains(mouse->position().toPoint())) {
                if (type == QEvent::MouseButtonDblClick)
                    m_tagSecondPress = true;
                else if (!std::exchange(m_tagSecondPress, false))
                    emit voiceTagClicked(message->elementMsgId);
                // Handled here, so the base class does not see the event. Clicks outside the tag
                // and other buttons go on to it.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void BubbleDelegate::invalidateSizeHint(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Callers pass an index of their own model, which the host maps to the one the view shows. The
    // caches hold view indexes, so the mapping has to come first; a row the view does not show
    // ends here.
    const IBubbleHost* host = hostOf(this);
    const QModelIndex viewIndex = host ? host->toViewIndex(index) : index;
    if (!viewIndex.isValid())
        return;
    if (const RowMessage message(viewIndex); message)
        m_sizeCache.remove(rowKey(*message, bubbleContentKey(*message)));
    m_streamingHint.remove(QPersistentModelIndex(viewIndex));
    // A row without a stamp gives 0, under which nothing is stored, so the removal does nothing.
    m_stampedSizes.remove(rowStamp(viewIndex));
    // Emitted last, because a view may ask for the size during the signal and would otherwise get
    // the old one.
    emit sizeHintChanged(viewIndex);
}

void BubbleDelegate::clearSizeCache()
{
    // The counts are taken before the stores are emptied, for the log line below. The statistics
    // carry on.
    const qsizetype sizes = m_sizeCache.size();
    const qsizetype hints = m_streamingHint.size();
    m_sizeCache = {};
    m_streamingHint = {};
    m_stampedSizes = {};
    writeLog(LogInfo, kTag,
             "clearSizeCache: sizeCache=%d, streamingHint=%d, stats(hit=%llu, miss=%llu, "
             "sReuse=%llu, sRecompute=%llu, total=%llu)",
             int(sizes), int(hints), static_cast<unsigned long long>(m_stats.hitCount),
             static_cast<unsigned long long>(m_stats.missCount),
             static_cast<unsigned long long>(m_stats.streamingReuseCount),
             static_cast<unsigned long long>(m_stats.streamingRecomputeCount),
             static_cast<unsigned long long>(m_stats.totalCount));
}

BubbleDelegate::RowKey BubbleDelegate::rowKey(const ChatMessage& message, quint64 contentKey)
{
    // With an id the content is left out, so an edited message overwrites its entry instead of
    // adding one. Id 7 gives {7, 0}; a message without an id gives {0, contentKey}.
    return {message.elementMsgId, message.elementMsgId != 0 ? 0 : contentKey};
}

// Folds the fields into one running hash, so their order is part of the result. Whatever starts to
// influence a row's height must be added here, or measuredSize will return the old size. The row
// width is left out because entries store sizes by width.
quint64 BubbleDelegate::bubbleContentKey(const ChatMessage& message)
{
    QtPrivate::QHashCombine combine;
    size_t seed = 0;
    const auto add = [&](const auto& value) { seed = combine(seed, value); };

    const QString address = imageAddress(message);
    // The texts are hashed as their bytes: a key is made for every row of every layout.
    add(QByteArrayView(message.text.text()));
    add(message.msgType);
    add(roleOf(message));
    add(address);
    add(QByteArrayView(message.emoticon.icon_url()));
    add(QByteArrayView(message.emoticon.emoji()));
    add(imageLoadState(message));
    add(message.feedbackRating);
    add(message.elementMsgId);
    add(int(message.text.emoticon_map().size()));
    add(hasVoice(message));
    add(genStatus(message));
    // Protobuf maps have no order of their own; placeholder order keeps the key stable.
    const std::map<std::string, std::string> emoticons = [&] {
        std::map<std::string, std::string> sorted;
        for (const auto& [placeholder, emoticon] : message.text.emoticon_map())
            sorted.emplace(placeholder, emoticon.icon_url());
        return sorted;
    }();
    for (const auto& [placeholder, url] : emoticons) {
        add(QByteArrayView(placeholder));
        add(QByteArrayView(url));
    }
    // A picture's size may become known after the row was first measured; adding it then changes
    // the key and forces a new measurement.
    if (isImageBubble(message)) {
        const QSize natural = naturalPictureSize(address);
        if (natural.width() > 0 && natural.height() > 0) {
            add(natural.width());
            add(natural.height());
        }
    }
    // Covers both pairs of dimensions that computeSize may choose from.
    if (isVideo(message)) {
        add(coverAddress(message));
        add(message.video.cover_width());
        add(message.video.cover_height());
        add(message.video.width());
        add(message.video.height());
    }
    return quint64(seed);
}

} // namespace lumiaro
