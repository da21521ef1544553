#include "chat/model/RecentMessageProxyModel.h"

#include "chat/model/MessageListModel.h"

#include <algorithm>
#include <utility>

namespace lumiaro {

namespace {

constexpr int kTextType = 1;

bool drawsSomething(const ChatMessage& message)
{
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
    : QSortFilterProxyModel(parent)
{
    // Upserts signal every role and the bubbles signal the message role: both re-filter the row.
    setFilterRole(ChatMessageRole);
}

RecentMessageProxyModel::~RecentMessageProxyModel() = default;

void RecentMessageProxyModel::setSourceModel(QAbstractItemModel* source)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_list = dynamic_cast<const MessageListModel*>(source);
    m_kinds.clear();
    m_visible.clear();
    m_hasVisibleRows = false;
    m_refreshQueued = false;
    m_refilterNeeded = false;

    // Connected before the base connects its own, so that the visible rows are current when the
    // base asks about the rows of a change.
    if (source) {
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::rowsInserted, this,
                    &RecentMessageProxyModel::onRowsInserted),
            connect(source, &QAbstractItemModel::rowsRemoved, this,
                    &RecentMessageProxyModel::onRowsRemoved),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    &RecentMessageProxyModel::onDataChanged),
            connect(source, &QAbstractItemModel::modelReset, this,
                    &RecentMessageProxyModel::onStructureReplaced),
            connect(source, &QAbstractItemModel::layoutChanged, this,
                    &RecentMessageProxyModel::onStructureReplaced),
            connect(source, &QAbstractItemModel::rowsMoved, this,
                    &RecentMessageProxyModel::onStructureReplaced),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source)
        onSourceChanged();
}

QVariant RecentMessageProxyModel::data(const QModelIndex& index, int role) const
{
    // Asked of every row at every layout of the list: read straight from the message list.
    if (role == ChatRowStampRole && m_list) {
        const int row = mapToSource(index).row();
        return row < 0 ? QVariant() : QVariant(qulonglong(m_list->stampAt(row)));
    }
    return QSortFilterProxyModel::data(index, role);
}

void RecentMessageProxyModel::onSourceChanged()
{
    rebuildAll();
    queueRefresh(true);
}

bool RecentMessageProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!sourceModel() || sourceRow < 0 || sourceRow >= sourceModel()->rowCount()
        || !m_hasVisibleRows)
        return false;
    return std::size_t(sourceRow) < m_visible.size() && m_visible[std::size_t(sourceRow)];
}

RecentMessageProxyModel::Kind RecentMessageProxyModel::classify(int row) const
{
    // The message list hands out its rows without a copy; other sources go through the role.
    ChatMessage copy;
    const ChatMessage* message = nullptr;
    if (m_list) {
        message = &m_list->messageAt(row);
    } else {
        const QVariant value = sourceModel()->data(sourceModel()->index(row, 0), ChatMessageRole);
        if (!value.canConvert<ChatMessage>())
            return Kind::HiddenMessage;
        copy = chatMessageFromVariant(value);
        message = &copy;
    }
    if (message->sender == ChatMessageSender::TimeDivider)
        return Kind::Divider;
    return drawsSomething(*message) ? Kind::VisibleMessage : Kind::HiddenMessage;
}

bool RecentMessageProxyModel::visibleBelow(int row) const
{
    for (std::size_t next = std::size_t(row); next < m_kinds.size(); ++next) {
        if (m_kinds[next] != Kind::Divider)
            return m_kinds[next] == Kind::VisibleMessage;
    }
    return false;
}

void RecentMessageProxyModel::rebuildAll()
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_kinds.assign(std::size_t(rows), Kind::HiddenMessage);
    m_visible.assign(std::size_t(rows), false);
    bool belowVisible = false;
    for (int row = rows - 1; row >= 0; --row) {
        const Kind kind = classify(row);
        m_kinds[std::size_t(row)] = kind;
        if (kind != Kind::Divider)
            belowVisible = kind == Kind::VisibleMessage;
        m_visible[std::size_t(row)] = belowVisible;
    }
    m_hasVisibleRows = sourceModel() != nullptr;
}

bool RecentMessageProxyModel::settleDividers(int first, int last)
{
    bool outsideChanged = false;
    const auto settle = [&](int row, bool value) {
        auto slot = m_visible.begin() + row;
        if (*slot == value)
            return;
        *slot = value;
        outsideChanged = outsideChanged || row < first || row > last;
    };
    bool belowVisible = visibleBelow(last + 1);
    for (int row = last; row >= first; --row) {
        const Kind kind = m_kinds[std::size_t(row)];
        if (kind != Kind::Divider)
            belowVisible = kind == Kind::VisibleMessage;
        settle(row, belowVisible);
    }
    for (int row = first - 1; row >= 0 && m_kinds[std::size_t(row)] == Kind::Divider; --row)
        settle(row, belowVisible);
    return outsideChanged;
}

void RecentMessageProxyModel::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const std::size_t count = std::size_t(last - first + 1);
    m_kinds.insert(m_kinds.begin() + first, count, Kind::HiddenMessage);
    m_visible.insert(m_visible.begin() + first, count, false);
    for (int row = first; row <= last; ++row)
        m_kinds[std::size_t(row)] = classify(row);
    queueRefresh(settleDividers(first, last));
}

void RecentMessageProxyModel::onRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    m_kinds.erase(m_kinds.begin() + first, m_kinds.begin() + last + 1);
    m_visible.erase(m_visible.begin() + first, m_visible.begin() + last + 1);
    // Nothing of the change is left to look at: only the dividers above it can change.
    queueRefresh(settleDividers(first, first - 1));
}

void RecentMessageProxyModel::onDataChanged(const QModelIndex& topLeft,
                                            const QModelIndex& bottomRight)
{
    if (topLeft.parent().isValid() || m_kinds.empty())
        return;
    const int first = std::max(topLeft.row(), 0);
    const int last = std::min(bottomRight.row(), int(m_kinds.size()) - 1);
    if (first > last)
        return;
    std::vector<bool> before(m_visible.begin() + first, m_visible.begin() + last + 1);
    for (int row = first; row <= last; ++row)
        m_kinds[std::size_t(row)] = classify(row);
    const bool outsideChanged = settleDividers(first, last);
    const bool insideChanged = !std::equal(before.begin(), before.end(), m_visible.begin() + first);
    if (outsideChanged || insideChanged)
        queueRefresh(outsideChanged);
}

void RecentMessageProxyModel::onStructureReplaced()
{
    rebuildAll();
    queueRefresh(false);
}

void RecentMessageProxyModel::queueRefresh(bool rowsOutsideTheChangeMoved)
{
    m_refilterNeeded = m_refilterNeeded || rowsOutsideTheChangeMoved;
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &RecentMessageProxyModel::refresh, Qt::QueuedConnection);
}

void RecentMessageProxyModel::refresh()
{
    m_refreshQueued = false;
    if (m_refilterNeeded) {
        m_refilterNeeded = false;
        invalidateRowsFilter();
    }
    emit visibleMessagesChanged();
}

} // namespace lumiaro
