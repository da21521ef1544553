/*
 * Shows a chat's source rows without the messages that draw nothing and the time dividers that do
 * not stand over a drawing message. m_rows holds the kind and visibility of every source row, and
 * m_shown lists the source rows on show in rising order, each stored less the common offset
 * m_base. Source signals first bring these two in line with the new numbering; settle then works
 * out visibility around the change and sends the insert and remove notices, while resets and
 * layout changes go through rebuildAll. visibleMessagesChanged follows later from the event loop,
 * once for a burst of changes.
 */
#include "chat/model/RecentMessageProxyModel.h"

#include "chat/model/MessageListModel.h"

#include <algorithm>
#include <utility>

namespace lumiaro {

namespace {

constexpr int kTextType = 1;

bool drawsSomething(const ChatMessage& message)
{
    // System and Reminder rows show even with an empty text. Of the rest, only a text message
    // whose text is empty draws nothing; a single blank already counts as text.
    switch (message.sender) {
    case ChatMessageSender::System:
    case ChatMessageSender::Reminder:
        return true;
    default:
        return message.msgType != kTextType || !message.text.text().empty();
    }
}

} // namespace

RecentMessageProxyModel::RecentMessageProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

RecentMessageProxyModel::~RecentMessageProxyModel() = default;

void RecentMessageProxyModel::setSourceModel(QAbstractItemModel* source)
{
    if (source == sourceModel())
        return;
    beginResetModel();
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    // Null for any other kind of source; classify and data then read through the source's roles.
    m_list = dynamic_cast<const MessageListModel*>(source);
    m_source = source;
    m_removal = {};
    m_layoutIndexes.clear();
    m_layoutSources.clear();
    m_refreshQueued = false;
    // Has to come before rebuildAll, which reads the rows through sourceModel().
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        using Self = RecentMessageProxyModel;
        // Row moves are handled as layout changes: everything is classified afresh and persistent
        // indexes are carried over, since a move can alter which divider stands over which
        // message.
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::rowsInserted, this, &Self::onRowsInserted),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    &Self::onRowsAboutToBeRemoved),
            connect(source, &QAbstractItemModel::rowsRemoved, this, &Self::onRowsRemoved),
            connect(source, &QAbstractItemModel::dataChanged, this, &Self::onDataChanged),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                    &Self::onAboutToBeReset),
            connect(source, &QAbstractItemModel::modelReset, this, &Self::onReset),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                    &Self::onLayoutAboutToBeChanged),
            connect(source, &QAbstractItemModel::layoutChanged, this, &Self::onLayoutChanged),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
                    &Self::onLayoutAboutToBeChanged),
            connect(source, &QAbstractItemModel::rowsMoved, this, &Self::onLayoutChanged),
            connect(source, &QObject::destroyed, this, &Self::onSourceDestroyed),
        };
    }
    rebuildAll();
    endResetModel();
    if (source)
        queueRefresh();
}

QModelIndex RecentMessageProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    // Asked twice for every row at every layout of the list: the base's source is a bindable
    // property, slower to read than the whole rest of this.
    if (parent.isValid() || row < 0 || std::size_t(row) >= m_shown.size() || column < 0 || !m_source
        || column >= m_source->columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex RecentMessageProxyModel::parent(const QModelIndex&) const
{
    return {};
}

QModelIndex RecentMessageProxyModel::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

int RecentMessageProxyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int RecentMessageProxyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

bool RecentMessageProxyModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_shown.empty();
}

QModelIndex RecentMessageProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !m_source
        || std::size_t(proxyIndex.row()) >= m_shown.size())
        return {};
    return m_source->index(sourceRowOf(proxyIndex.row()), proxyIndex.column());
}

QModelIndex RecentMessageProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_source || sourceIndex.model() != m_source
        || sourceIndex.parent().isValid())
        return {};
    // Gives the first shown row at or below the source row, so a hidden row lands on a neighbour.
    // With source rows 0, 2 and 3 shown, source row 1 leads to position 1, which stands for 2, and
    // the result is invalid.
    const int row = firstShownFrom(sourceIndex.row());
    if (row >= rowCount() || sourceRowOf(row) != sourceIndex.row())
        return {};
    return index(row, sourceIndex.column());
}

QVariant RecentMessageProxyModel::data(const QModelIndex& index, int role) const
{
    // Asked of every row at every layout of the list: read straight from the message list.
    if (!index.isValid() || index.model() != this || std::size_t(index.row()) >= m_shown.size()
        || !m_source)
        return {};
    // Has to give the same value and type as the list's own data() does for this role.
    if (role == ChatRowStampRole && m_list)
        return QVariant(qulonglong(m_list->stampAt(sourceRowOf(index.row()))));
    return m_source->data(m_source->index(sourceRowOf(index.row()), index.column()), role);
}

void RecentMessageProxyModel::onSourceChanged()
{
    if (!sourceModel())
        return;
    // With another row count the kept states can no longer be matched to rows, so all is reset.
    // With the same count each row is classified again and settle reports just the rows that come
    // or go, which lets views keep their state.
    if (std::size_t(sourceModel()->rowCount()) != m_rows.size()) {
        beginResetModel();
        rebuildAll();
        endResetModel();
    } else {
        for (int row = 0; row < int(m_rows.size()); ++row)
            m_rows[std::size_t(row)].kind = classify(row);
        settle(0, int(m_rows.size()) - 1);
    }
    queueRefresh();
}

RecentMessageProxyModel::Kind RecentMessageProxyModel::classify(int row) const
{
    // The message list hands out its rows without a copy; other sources go through the role.
    ChatMessage copy;
    // Points either into the list or at `copy`, which is declared outside the branch so that it
    // outlives it.
    const ChatMessage* message = nullptr;
    if (m_list) {
        message = &m_list->messageAt(row);
    } else {
        const QVariant value = sourceModel()->data(sourceModel()->index(row, 0), ChatMessageRole);
        // A row that yields no message is hidden, and dividers above it are hidden with it.
        if (!value.canConvert<ChatMessage>())
            return Kind::HiddenMessage;
        copy = chatMessageFromVariant(value);
        message = &copy;
    }
    if (message->sender == ChatMessageSender::TimeDivider)
        return Kind::Divider;
    return drawsSomething(*message) ? Kind::VisibleMessage : Kind::HiddenMessage;
}

int RecentMessageProxyModel::firstShownFrom(int sourceRow) const
{
    // m_shown holds source rows less m_base, so the number sought is brought to the same footing
    // before the search. The result equals the size of m_shown when nothing at or below the row is
    // shown.
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), qint64(sourceRow) - m_base);
    return int(found - m_shown.begin());
}

void RecentMessageProxyModel::shiftSourceRows(int row, qint64 delta)
{
    const auto from = m_shown.begin() + row;
    // Moves the source numbers of the shown rows from `row` on by `delta`, touching the shorter
    // side only. When the front is shorter, m_base takes the shift and the rows before `row` are
    // corrected back. For 20 source rows put in front of 100 shown ones, m_base grows by 20 and no
    // entry is written; for rows added at the end the second loop is empty.
    if (std::size_t(row) < m_shown.size() - std::size_t(row)) {
        m_base += delta;
        for (auto before = m_shown.begin(); before != from; ++before)
            *before -= delta;
    } else {
        for (auto after = from; after != m_shown.end(); ++after)
            *after += delta;
    }
}

bool RecentMessageProxyModel::visibleBelow(int row) const
{
    // Only the nearest row that is not a divider decides: a divider over a hidden message stays
    // hidden even if a visible one follows. Past the end the answer is false, so a divider at the
    // bottom does not show.
    for (std::size_t next = std::size_t(row); next < m_rows.size(); ++next) {
        if (m_rows[next].kind != Kind::Divider)
            return m_rows[next].kind == Kind::VisibleMessage;
    }
    return false;
}

bool RecentMessageProxyModel::settle(int first, int last)
{
    // Dividers right above the range depend on what lies in it, so the range grows upwards over
    // them. Nothing above the next message can change.
    int top = first;
    while (top > 0 && m_rows[std::size_t(top - 1)].kind == Kind::Divider)
        --top;
    // True for an empty range with no divider above it, as after a removal under a message.
    if (last < top)
        return false;
    // A row shows when it is a message that draws, or a divider over one.
    std::vector<bool> wanted(std::size_t(last - top + 1));
    // Filled from the bottom up, so each divider already knows the message under it. For divider,
    // divider, drawing message all three are wanted; for divider, hidden message, drawing message
    // only the last is.
    bool belowVisible = visibleBelow(last + 1);
    for (int row = last; row >= top; --row) {
        const Kind kind = m_rows[std::size_t(row)].kind;
        if (kind != Kind::Divider)
            belowVisible = kind == Kind::VisibleMessage;
        wanted[std::size_t(row - top)] = belowVisible;
    }
    const auto changes = [&](int row, bool show) {
        // The bound is tested first, since `end` may run one past `last`, where `wanted` has no
        // entry.
        return row <= last && wanted[std::size_t(row - top)] == show
               && m_rows[std::size_t(row)].visible != show;
    };

    bool changed = false;
    // The position among the shown rows at which `row` stands or would stand. It moves on past
    // rows that show and stays put after a removal, when the next shown row takes the place of
    // those gone.
    int shownRow = firstShownFrom(top);
    for (int row = top; row <= last;) {
        const bool show = wanted[std::size_t(row - top)];
        if (!changes(row, show)) {
            shownRow += show ? 1 : 0;
            ++row;
            continue;
        }
        // Neighbouring rows with the same change go into one notice.
        int end = row + 1;
        while (changes(end, show))
            ++end;
        const int count = end - row;
        if (show) {
            beginInsertRows({}, shownRow, shownRow + count - 1);
            m_shown.insert(m_shown.begin() + shownRow, std::size_t(count), 0);
            for (int offset = 0; offset < count; ++offset) {
                m_shown[std::size_t(shownRow + offset)] = row + offset - m_base;
                m_rows[std::size_t(row + offset)].visible = true;
            }
            endInsertRows();
            shownRow += count;
        } else {
            beginRemoveRows({}, shownRow, shownRow + count - 1);
            m_shown.erase(m_shown.begin() + shownRow, m_shown.begin() + shownRow + count);
            for (int offset = 0; offset < count; ++offset)
                m_rows[std::size_t(row + offset)].visible = false;
            endRemoveRows();
        }
        changed = true;
        row = end;
    }
    return changed;
}

void RecentMessageProxyModel::rebuildAll()
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_rows.assign(std::size_t(rows), SourceRow{});
    m_shown.clear();
    m_base = 0;
    bool belowVisible = false;
    // Goes upwards so that one pass is enough, and push_front then leaves m_shown in rising order.
    // Sends no signals, so callers wrap it in a reset or a layout change. For divider, message,
    // divider, hidden message, m_shown becomes 0, 1.
    for (int row = rows - 1; row >= 0; --row) {
        SourceRow& state = m_rows[std::size_t(row)];
        state.kind = classify(row);
        if (state.kind != Kind::Divider)
            belowVisible = state.kind == Kind::VisibleMessage;
        state.visible = belowVisible;
        if (belowVisible)
            m_shown.push_front(row);
    }
}

void RecentMessageProxyModel::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_resetting)
        return;
    const int count = last - first + 1;
    // Still uses the old numbering: the shown rows from `first` on move down by `count`, which
    // leaves a gap in the numbers for the new rows. Only then can classify and settle work with
    // the source's present row numbers.
    shiftSourceRows(firstShownFrom(first), count);
    m_rows.insert(m_rows.begin() + first, std::size_t(count), SourceRow{});
    for (int row = first; row <= last; ++row)
        m_rows[std::size_t(row)].kind = classify(row);
    settle(first, last);
    queueRefresh();
}

void RecentMessageProxyModel::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_resetting)
        return;
    // The shown rows to go, found while the old numbering still holds; the end is one past the
    // last. If source rows 4 to 6 go and 5 is hidden, the two positions differ by 2. If they are
    // equal, no removal is announced to the views.
    m_removal = {first, last, firstShownFrom(first), firstShownFrom(last + 1)};
    if (m_removal.last > m_removal.first)
        beginRemoveRows({}, m_removal.first, m_removal.last - 1);
}

void RecentMessageProxyModel::onRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_resetting)
        return;
    const PendingRemoval removal = std::exchange(m_removal, {});
    if (removal.sourceFirst != first || removal.sourceLast != last) {
        // Rows left without being announced: nothing kept can be trusted.
        beginResetModel();
        rebuildAll();
        endResetModel();
        queueRefresh();
        return;
    }
    // Erased before the shift, so that `removal.first` names the first shown row under the gap and
    // the shift reaches only rows that remain.
    m_shown.erase(m_shown.begin() + removal.first, m_shown.begin() + removal.last);
    shiftSourceRows(removal.first, -qint64(last - first + 1));
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // The announced removal is closed before settle, which may open notices of its own; Qt does
    // not allow these to nest.
    if (removal.last > removal.first)
        endRemoveRows();
    // Nothing of the change is left to look at: only the dividers above it can change.
    settle(first, first - 1);
    queueRefresh();
}

void RecentMessageProxyModel::onDataChanged(const QModelIndex& topLeft,
                                            const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (topLeft.parent().isValid() || m_rows.empty() || m_resetting)
        return;
    const int first = std::max(topLeft.row(), 0);
    const int last = std::min(bottomRight.row(), int(m_rows.size()) - 1);
    if (first > last)
        return;
    // Visibility is noted before settle changes it, to tell rows changed in place from those that
    // came or went.
    std::vector<bool> before(std::size_t(last - first + 1));
    for (int row = first; row <= last; ++row) {
        before[std::size_t(row - first)] = m_rows[std::size_t(row)].visible;
        m_rows[std::size_t(row)].kind = classify(row);
    }
    const bool changed = settle(first, last);

    // The rows that stayed visible changed in place; the others came or went above.
    const int lastColumn = std::min(bottomRight.column(), columnCount() - 1);
    // The upper bound is held at 0 or more because std::clamp needs its bounds in order, even when
    // there are no columns.
    const int firstColumn = std::clamp(topLeft.column(), 0, std::max(lastColumn, 0));
    int shownRow = firstShownFrom(first);
    for (int row = first; row <= last;) {
        const auto stayed = [&](int at) {
            return before[std::size_t(at - first)] && m_rows[std::size_t(at)].visible;
        };
        if (!stayed(row)) {
            shownRow += m_rows[std::size_t(row)].visible ? 1 : 0;
            ++row;
            continue;
        }
        // Rows visible before and after are reported in runs. If source rows 3 to 5 change and 4
        // has just begun to draw, settle inserts 4, and 3 and 5 each get a dataChanged of their
        // own.
        const int runFirst = shownRow;
        for (; row <= last && stayed(row); ++row)
            ++shownRow;
        emit dataChanged(index(runFirst, firstColumn), index(shownRow - 1, lastColumn), roles);
    }
    if (changed)
        queueRefresh();
}

void RecentMessageProxyModel::onAboutToBeReset()
{
    // Until modelReset arrives, insert, remove and data signals are ignored, since onReset reads
    // everything afresh.
    m_resetting = true;
    beginResetModel();
}

void RecentMessageProxyModel::onReset()
{
    m_resetting = false;
    m_removal = {};
    rebuildAll();
    endResetModel();
    queueRefresh();
}

void RecentMessageProxyModel::onLayoutAboutToBeChanged()
{
    // Sent first, so that persistent indexes a listener makes in answer are part of the list taken
    // next.
    emit layoutAboutToBeChanged();
    m_layoutIndexes = persistentIndexList();
    m_layoutSources.clear();
    m_layoutSources.reserve(m_layoutIndexes.size());
    // Kept as persistent indexes of the source, which the source itself updates through its
    // change.
    for (const QModelIndex& index : std::as_const(m_layoutIndexes))
        m_layoutSources.append(QPersistentModelIndex(mapToSource(index)));
}

void RecentMessageProxyModel::onLayoutChanged()
{
    // Has to precede the mapping back, which searches m_shown. An index whose row is now hidden
    // maps to an invalid one.
    rebuildAll();
    QModelIndexList moved;
    moved.reserve(m_layoutSources.size());
    for (const QPersistentModelIndex& source : std::as_const(m_layoutSources))
        moved.append(mapFromSource(source));
    changePersistentIndexList(std::exchange(m_layoutIndexes, {}), moved);
    m_layoutSources.clear();
    emit layoutChanged();
    queueRefresh();
}

void RecentMessageProxyModel::onSourceDestroyed()
{
    // Whatever the order of the base's own slot, nothing here reads the source again, and the
    // rows go now, with a notice to the views.
    m_source = nullptr;
    m_sourceConnections.clear();
    beginResetModel();
    m_rows.clear();
    m_shown.clear();
    m_base = 0;
    m_resetting = false;
    m_removal = {};
    endResetModel();
}

void RecentMessageProxyModel::queueRefresh()
{
    // Sets the flag and reads its old value at once: while a refresh waits, further calls add
    // none.
    if (std::exchange(m_refreshQueued, true))
        return;
    QMetaObject::invokeMethod(this, &RecentMessageProxyModel::refresh, Qt::QueuedConnection);
}

void RecentMessageProxyModel::refresh()
{
    // Cleared before the signal, so a change made by one of its slots queues another refresh.
    m_refreshQueued = false;
    emit visibleMessagesChanged();
}

} // namespace lumiaro
