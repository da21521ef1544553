#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;

namespace lumiaro::chatpage {

/// Keeps the chat list where the reader wants it: pinned to the newest message while replies
/// stream in, at the same message while older history is put in front, and asks for more
/// history when the reader reaches the top.
///
/// It follows the signals of the message model itself, whose rows it translates to the view's
/// (the view may show the model through a filter). GUI thread.
class MessageScrollAnchor : public QObject {
    Q_OBJECT

public:
    static constexpr int kScrollMergeMs = 16;
    static constexpr int kHistoryIntervalMs = 1000;
    /// Design pixels from the top at which older history is asked for.
    static constexpr int kHistoryTriggerDistance = 80;
    /// How close to the end still counts as the end, in pixels.
    static constexpr int kBottomTolerance = 2;
    static constexpr quint64 kMergeLogEvery = 200;

    using Clock = std::function<qint64()>;

    MessageScrollAnchor(QListView* view, QAbstractItemModel* messages, QObject* parent);

    /// For tests: milliseconds since the epoch.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    /// True without a view or a scroll bar, with nothing to scroll, or within the tolerance of
    /// the end.
    bool isAtBottom() const;
    void scrollToBottom();
    /// Now, and once more after the event loop has turned.
    void scrollToBottomDeferred();
    /// Forgets the anchor and lets the next arrival at the top load history at once.
    void reset();
    /// Follows the rows whose height `delegate` changes without a change of the model (a
    /// picture that has loaded): a reader at the end stays at the end.
    void followRowHeights(QAbstractItemDelegate* delegate);

    quint64 scrollRequests() const { return m_scrollRequests; }
    quint64 scrollRuns() const { return m_scrollRuns; }
    /// No merged scroll waits for its frame and no step waits for the event loop to turn: the
    /// anchor will not move the list again until the model or the reader does.
    bool isIdle() const { return !m_scrollPending && m_deferredSteps == 0; }

signals:
    /// The reader reached the top; the page asks for the previous page of history.
    void olderHistoryWanted();
    /// Rows of the message model whose pictures should be loaded now.
    void rowsNeedMedia(int first, int last);
    /// Rows of the message model that changed in place, before any scrolling.
    void rowsChanged(int first, int last);

private:
    void onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onModelReset();
    void onScrollValueChanged(int value);
    void onRowHeightChanged();

    void captureTopAnchor();
    void restoreAnchorAfterPrepend(qint64 anchorId, const QPersistentModelIndex& anchor,
                                   const char* phase);
    bool anyRowShown(int first, int last) const;
    /// Runs `work` after the posted work already queued, and the work that it queues, has run.
    void afterEventLoopTurn(std::function<void()> work);
    void requestMergedScroll();
    qint64 now() const;

    QPointer<QListView> m_view;
    QPointer<QAbstractItemModel> m_messages;
    Clock m_clock;

    bool m_scrollPending = false;
    int m_deferredSteps = 0;
    quint64 m_scrollRequests = 0;
    quint64 m_scrollRuns = 0;
    qint64 m_lastHistoryLoadMs = -1;

    QPersistentModelIndex m_anchorIndex;
    qint64 m_anchorId = 0;
};

}
