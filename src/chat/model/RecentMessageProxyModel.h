#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <deque>
#include <vector>

namespace lumiaro {

class MessageListModel;

/// Hides the rows of a message list that would draw nothing: user and bot text rows without text,
/// and time dividers with no visible message under them. The visible rows are kept up to date
/// with every change of the source as it happens, in place changes included, so a row that gains
/// its text appears at once; only the rows near a change are looked at again.
///
/// A flat list over a flat source. Its rows are the source rows it shows, in their order, so that
/// a visible row's source row and its index are arithmetic, finding the visible row of a source
/// row is a binary search, and rows put in front or at the end, or taken from either end, cost
/// only those rows: a change elsewhere moves the rows on its shorter side by one number each.
class RecentMessageProxyModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit RecentMessageProxyModel(QObject* parent = nullptr);
    ~RecentMessageProxyModel() override;

    void setSourceModel(QAbstractItemModel* sourceModel) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    /// After the visible rows changed, once for all the changes of one event-loop turn.
    void visibleMessagesChanged();

public slots:
    /// Looks at every row of the source again.
    void onSourceChanged();

private:
    enum class Kind : char { HiddenMessage, VisibleMessage, Divider };
    struct SourceRow {
        Kind kind = Kind::HiddenMessage;
        bool visible = false;
    };

    Kind classify(int row) const;
    /// The source row of a visible row.
    int sourceRowOf(int row) const { return int(m_shown[std::size_t(row)] + m_base); }
    /// The first visible row whose source row is `sourceRow` or later.
    int firstShownFrom(int sourceRow) const;
    /// Adds `delta` to the source rows of the visible rows from `row` on, as rows come into the
    /// source or leave it there, by moving the base and the rows before `row` when they are fewer.
    void shiftSourceRows(int row, qint64 delta);
    bool visibleBelow(int row) const;
    /// Gives the rows in `[first, last]` and the run of dividers directly above `first` the
    /// visibility their kinds call for, inserting and removing visible rows with notifications.
    /// Returns whether any row changed.
    bool settle(int first, int last);
    /// Every row read and shown afresh, inside a reset of this model that the caller makes.
    void rebuildAll();

    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);
    void onAboutToBeReset();
    void onReset();
    void onLayoutAboutToBeChanged();
    void onLayoutChanged();
    void onSourceDestroyed();
    /// Posts one `visibleMessagesChanged` for what changed in this turn.
    void queueRefresh();
    void refresh();

    /// The source when it is a message list, which hands out its rows without a copy.
    QPointer<const MessageListModel> m_list;
    /// The base's source, or null when there is none.
    QAbstractItemModel* m_source = nullptr;
    /// One for each source row.
    std::deque<SourceRow> m_rows;
    /// One for each visible row: its source row less `m_base`.
    std::deque<qint64> m_shown;
    qint64 m_base = 0;
    /// The visible rows `[first, last)` of a removal the source has announced.
    struct PendingRemoval {
        int sourceFirst = -1;
        int sourceLast = -1;
        int first = 0;
        int last = 0;
    } m_removal;
    /// Across a change of the source's layout: the source rows under this model's persistent
    /// indexes.
    QModelIndexList m_layoutIndexes;
    QList<QPersistentModelIndex> m_layoutSources;
    bool m_resetting = false;
    bool m_refreshQueued = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace lumiaro
