#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <vector>

namespace lumiaro {

class MessageListModel;

/// Hides the rows of a message list that would draw nothing: user and bot text rows without text,
/// and time dividers with no visible message under them. The visible rows are kept up to date
/// with every change of the source as it happens, in place changes included, so a row that gains
/// its text appears at once; only the rows near a change are looked at again.
class RecentMessageProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit RecentMessageProxyModel(QObject* parent = nullptr);
    ~RecentMessageProxyModel() override;

    void setSourceModel(QAbstractItemModel* sourceModel) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    /// After the visible rows changed, once for all the changes of one event-loop turn.
    void visibleMessagesChanged();

public slots:
    /// Looks at every row of the source again.
    void onSourceChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    enum class Kind : char { HiddenMessage, VisibleMessage, Divider };

    Kind classify(int row) const;
    void rebuildAll();
    /// Visibility of the dividers in `[first, last]` and of the run of dividers directly above
    /// `first`. Returns whether a row outside `[first, last]` changed.
    bool settleDividers(int first, int last);
    bool visibleBelow(int row) const;

    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onStructureReplaced();
    /// Posts one refresh for what changed in this turn.
    void queueRefresh(bool rowsOutsideTheChangeMoved);
    void refresh();

    /// The source when it is a message list, which hands out its rows without a copy.
    QPointer<const MessageListModel> m_list;
    std::vector<Kind> m_kinds;
    std::vector<bool> m_visible;
    bool m_hasVisibleRows = false;
    bool m_refreshQueued = false;
    /// A row changed visibility without the base having looked at it, so the filter is run again.
    bool m_refilterNeeded = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace lumiaro
