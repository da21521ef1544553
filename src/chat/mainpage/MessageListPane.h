#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

class QAbstractItemModel;
class QWidget;

namespace lumiaro {
class ChatMessageListView;
}

namespace lumiaro::chatpage {

class FadeEffect;
class MessageListScrolling;
class MessageScrollAnchor;

/// The chat page's message list: the view with its scroll bar, wheel and edge fade, the anchor
/// that keeps the reading position, and the choice of rows whose pictures to load ahead. The
/// page gives it the message model and, after, the filter the view shows it through.
class MessageListPane : public QObject {
    Q_OBJECT

public:
    static constexpr int kPrefetchMergeMs = 48;
    /// Rows loaded beyond the visible ones, and rows loaded from the end when none is visible.
    static constexpr int kPrefetchMargin = 4;
    static constexpr int kPrefetchTail = 16;

    MessageListPane(QWidget* parent, QAbstractItemModel* messages, QObject* owner);

    ChatMessageListView* view() const { return m_view; }
    MessageScrollAnchor* anchor() const { return m_anchor; }
    MessageListScrolling* scrolling() const { return m_scrolling; }
    FadeEffect* fade() const { return m_fade; }
    QAbstractItemModel* messages() const { return m_messages; }

    /// The model the view shows: the message model or a filter over it.
    void setDisplayModel(QAbstractItemModel* model);
    /// Re-places the view; keeps it at the end, or keeps its top row, when the size changes.
    void setGeometry(const QRect& geometry, double scale);

    /// Merges requests into one pass per `kPrefetchMergeMs`.
    void scheduleVisiblePrefetch();
    /// The message model rows to load around the visible ones.
    std::pair<int, int> visiblePrefetchRows() const;
    /// Nothing the list put off waits: neither the anchor's scrolling nor a merged prefetch.
    bool isIdle() const;

signals:
    /// Message model rows whose pictures should be loaded; `first` <= `last`.
    void prefetchRequested(int first, int last);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestPrefetch(int first, int last);

    QPointer<QAbstractItemModel> m_messages;
    ChatMessageListView* m_view;
    MessageScrollAnchor* m_anchor;
    MessageListScrolling* m_scrolling;
    FadeEffect* m_fade;
    bool m_prefetchPending = false;
    double m_layoutScale = -1.0;
};

/// Rows `smallest - margin` to `largest + margin` within a list of `rowCount`, or the last `tail`
/// rows when nothing is visible (`smallest` < 0).
std::pair<int, int> prefetchRowRange(int rowCount, int smallest, int largest, int margin, int tail);

}
