#pragma once

#include "chat/bubbles/VoiceWaveAnimator.h"
#include "chat/model/ChatMessage.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSize>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace lumiaro {

/// The item delegate of the chat list: paints each row as a notice line, a picture, a video or a
/// text bubble, answers its height, and turns a click on a bot reply's voice tag into
/// `voiceTagClicked`. Heights are cached by row (its element id) and content; a streaming reply
/// reuses its last measured height for a few milliseconds while it grows a little. The parent, when
/// it implements `IBubbleHost`, gives the column's design width and maps indexes. GUI thread only.
class BubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BubbleDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// The row's bubble in view coordinates, for placing things beside it; null for notices and
    /// rows without a message.
    QRect bubbleRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    /// The host's column width, or 470 without a host.
    int figmaWidth() const;

    struct Stats {
        quint64 hitCount = 0;
        quint64 missCount = 0;
        quint64 streamingReuseCount = 0;
        quint64 streamingRecomputeCount = 0;
        quint64 totalCount = 0;
    };
    /// The counters of size requests since construction; never reset.
    Stats stats() const;

    /// The wall clock, in ms since the epoch, by which a streaming reply's size is reused.
    void setClock(std::function<qint64()> nowMs);
    /// What the voice tags show of the replies that play or are fetched. Without it, or once it is
    /// gone, the tags stand still.
    void setVoiceWaves(VoiceWaveAnimator* waves) { m_waves = waves; }

    /// Identifies what a row's height depends on.
    static quint64 bubbleContentKey(const ChatMessage& message);

public slots:
    /// Forgets the sizes of one row and asks the view to lay it out again.
    void invalidateSizeHint(QModelIndex index);
    /// Forgets every size: the host calls it when all rows may change (shown, resized, reset).
    void clearSizeCache();

signals:
    void voiceTagClicked(qlonglong elementMsgId);

private:
    /// A row's message id, or its content when it has no id yet. Unlike an index it needs no
    /// bookkeeping in the model when rows come in above it.
    using RowKey = std::pair<qint64, quint64>;
    struct MeasuredWidth {
        int viewWidth = -1;
        QSize size;
    };
    struct SizeCacheEntry {
        quint64 contentKey = 0;
        double scale = 1.0;
        int fontPixelSize = 14;
        /// The view lays its rows out at one width and places them at another (its layout bounds
        /// and its contents' width), so a row keeps its size at the two it was last measured at.
        std::array<MeasuredWidth, 2> widths;
        int newest = 0;
    };
    struct StreamingHintEntry {
        QString text;
        QSize size;
        int viewWidth = 0;
        double scale = 1.0;
        int fontPixelSize = 14;
        qint64 computedAtMs = 0;
        bool hasVoice = false;
    };

    /// The sizes of a row whose size depends on its message alone, kept by the row's stamp (see
    /// `ChatRowStampRole`) so that a layout of every row finds them without reading a message:
    /// at the widths the view lays out and places rows at, and the empty one it takes its scroll
    /// step from.
    struct StampedSizes {
        std::array<MeasuredWidth, 3> widths;
        int newest = 0;
    };

    const QSize* stampedSize(quint64 stamp, int viewWidth) const;
    QSize keepStamped(quint64 stamp, const ChatMessage& message, int viewWidth, QSize size) const;
    QSize measuredSize(const QStyleOptionViewItem& option, const QModelIndex& index,
                       quint64 stamp) const;
    QSize streamingSizeHint(const QModelIndex& index, const QStyleOptionViewItem& option,
                            const ChatMessage& message) const;
    QSize computeSize(const QStyleOptionViewItem& option, const ChatMessage& message) const;
    void logDispatch() const;

    static RowKey rowKey(const ChatMessage& message, quint64 contentKey);

    mutable QHash<RowKey, SizeCacheEntry> m_sizeCache;
    mutable QHash<QPersistentModelIndex, StreamingHintEntry> m_streamingHint;
    mutable QHash<quint64, StampedSizes> m_stampedSizes;
    mutable Stats m_stats;
    std::function<qint64()> m_nowMs;
    QPointer<VoiceWaveAnimator> m_waves;
    /// The second press of a double click came down on a voice tag: its release is the same
    /// click again, and would stop the playback that the first one started.
    bool m_tagSecondPress = false;
};

} // namespace lumiaro
