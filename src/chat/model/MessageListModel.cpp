/*
 * Keeps chat messages as list rows and finds a row by its element id without a scan. Rows lie in a
 * deque, and each bears a place number that rises from top to bottom; the index maps an id to the
 * place of its last row and the number of rows bearing it, and a binary search turns that place
 * into a row number. Appends count places upwards and prepends count them downwards, so existing
 * rows keep theirs, while bulk removals and resets renumber through rebuildIndex. A changed
 * message gets a new stamp before dataChanged goes out, and m_updating refuses nested upserts,
 * edits and prepends.
 */
#include "chat/model/MessageListModel.h"

#include "core/log/Log.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace lumiaro {

namespace {

constexpr const char* kTag = "MessageListModel";

/// Stamps are counted for the whole process, so that no two rows of any two models share one.
quint64 nextStamp()
{
    // Raised before it is returned, so the first stamp is 1 and the 0 a Row starts with is never
    // handed out. A plain counter without a lock, for one thread only.
    static quint64 last = 0;
    return ++last;
}

/// Sets a flag for the life of a scope and clears it on every way out.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Writes false, not the former value, so two guards on one flag must not nest; the methods
    // here test m_updating before they make one.
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

MessageListModel::MessageListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    // Known by these names too, so that rows travel through queued signals named in text.
    qRegisterMetaType<ChatMessage>("ChatMessage");
    qRegisterMetaType<QList<ChatMessage>>("QList<ChatMessage>");
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool MessageListModel::isValidRow(const QModelIndex& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!isValidRow(index))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    const ChatMessage& message = *row.message;
    if (role == ChatMessageRole)
        return QVariant::fromValue(message);
    // Hands out the address of the stored message instead of a copy. The address holds while the
    // row moves or its message is overwritten, because the message has a heap block of its own,
    // and it ends with the row.
    if (role == ChatMessageViewRole)
        return QVariant::fromValue(reinterpret_cast<quintptr>(&message));
    if (role == ChatRowStampRole)
        return QVariant(qulonglong(row.stamp)); // asked for every row at every layout
    if (role == ElementMsgIdRole)
        return QVariant::fromValue<qint64>(message.elementMsgId);
    return {};
}

bool MessageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != ChatMessageRole || !isValidRow(index))
        return false;
    *m_rows[std::size_t(index.row())].message =
        value.canConvert<ChatMessage>() ? chatMessageFromVariant(value) : ChatMessage{};
    restamp(index.row());
    emit dataChanged(index, index, {ChatMessageRole});
    return true;
}

void MessageListModel::appendRow(const ChatMessage& message)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // Takes the next free place at the end: with places 0 to 4 in use the new row gets 5 and
    // m_endPlace becomes 6. The index entry is then pointed at this row even if the id was there
    // before, since the newest row is now the last with that id.
    const qint64 place = m_endPlace++;
    m_rows.push_back({std::make_unique<ChatMessage>(message), nextStamp(), place});
    if (message.elementMsgId != 0) {
        IndexEntry& entry = m_index[message.elementMsgId];
        entry.place = place;
        ++entry.rows;
    }
    endInsertRows();
}

MessageListModel::UpsertResult MessageListModel::upsertMessage(const ChatMessage& message)
{
    if (m_updating) {
        writeLog(LogWarning, kTag, "MessageListModel::upsertMessage: reentrant call ignored");
        return UpsertResult::Ignored;
    }
    // Held until the method returns, so it also covers the slots that run on the insert and change
    // signals below.
    FlagGuard guard(m_updating);

    const auto found =
        message.elementMsgId == 0 ? m_index.cend() : m_index.constFind(message.elementMsgId);
    if (found == m_index.cend()) {
        appendRow(message);
        return UpsertResult::Appended;
    }

    // An entry whose place holds no row counts as a miss, and the message is appended.
    const int row = rowAtPlace(found->place);
    if (row < 0) {
        appendRow(message);
        return UpsertResult::Appended;
    }
    ChatMessage& stored = *m_rows[std::size_t(row)].message;
    // Built in full before the stored message is overwritten, because the old reqId is still
    // needed. The element id is the one just looked up, so the index entry stays right without an
    // update.
    ChatMessage copy = message;
    if (copy.reqId.isEmpty() && !stored.reqId.isEmpty())
        copy.reqId = stored.reqId;
    stored = std::move(copy);
    restamp(row);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {});
    return UpsertResult::Replaced;
}

bool MessageListModel::editMessage(qint64 elementMsgId,
                                   const std::function<void(ChatMessage&)>& edit)
{
    // Element id 0 gives -1 here, so unindexed rows cannot be edited this way.
    const int row = rowForElementId(elementMsgId);
    if (m_updating || row < 0)
        return false;
    {
        // Covers the callback only: an upsert or edit made from inside `edit` is refused, while a
        // slot of the dataChanged below may change the model again.
        FlagGuard guard(m_updating);
        edit(*m_rows[std::size_t(row)].message);
    }
    restamp(row);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {});
    return true;
}

void MessageListModel::prependMessages(const QList<ChatMessage>& older)
{
    if (older.isEmpty())
        return;
    if (m_updating) {
        writeLog(LogWarning, kTag, "MessageListModel::prependMessages: reentrant call ignored");
        return;
    }
    FlagGuard guard(m_updating);

    const int count = int(older.size());
    beginInsertRows({}, 0, count - 1);
    // The rows below keep their places, so neither they nor their index entries are touched.
    std::vector<Row> front;
    front.reserve(std::size_t(count));
    // New places run up to just below the present first one. With m_firstPlace 0 and three older
    // messages they get -3, -2 and -1, and m_firstPlace becomes -3.
    qint64 place = m_firstPlace - count;
    for (const ChatMessage& message : older)
        front.push_back({std::make_unique<ChatMessage>(message), nextStamp(), place++});
    m_firstPlace -= count;
    // As a rebuild would have it: of rows with the same id, the last one is found.
    for (auto row = front.crbegin(); row != front.crend(); ++row) {
        // Walking from the bottom up, only the first row met for an id sets the place. If the list
        // below already holds the id, its entry has a count above 0 and keeps pointing at that
        // lower row; just the count grows.
        if (const qint64 id = row->message->elementMsgId; id != 0) {
            IndexEntry& entry = m_index[id];
            if (entry.rows++ == 0)
                entry.place = row->place;
        }
    }
    m_rows.insert(m_rows.begin(), std::make_move_iterator(front.begin()),
                  std::make_move_iterator(front.end()));
    endInsertRows();
}

void MessageListModel::appendSystemMessage(const QString& text)
{
    ChatMessage notice;
    notice.sender = ChatMessageSender::System;
    notice.msgType = 1;
    notice.text.set_text(text.toStdString());
    // Takes the common path, so a notice raised while an upsert is under way is refused too.
    upsertMessage(notice);
}

void MessageListModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    renumberPlaces();
    endResetModel();
}

void MessageListModel::resetMessages(const QList<ChatMessage>& messages)
{
    beginResetModel();
    m_rows.clear();
    // Place 0 is only a filler; rebuildIndex numbers the rows before it indexes them.
    for (const ChatMessage& message : messages)
        m_rows.push_back({std::make_unique<ChatMessage>(message), nextStamp(), 0});
    rebuildIndex();
    endResetModel();
}

void MessageListModel::restamp(int row)
{
    m_rows[std::size_t(row)].stamp = nextStamp();
}

int MessageListModel::rowAtPlace(qint64 place) const
{
    // Works because places rise strictly along the deque. Removals leave gaps, as in 0, 2, 3, so
    // the row found must be compared with the place asked for.
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), place,
                                        [](const Row& row, qint64 at) { return row.place < at; });
    return found != m_rows.cend() && found->place == place ? int(found - m_rows.cbegin()) : -1;
}

int MessageListModel::rowForElementId(qint64 elementMsgId) const
{
    const auto found = elementMsgId == 0 ? m_index.cend() : m_index.constFind(elementMsgId);
    return found == m_index.cend() ? -1 : rowAtPlace(found->place);
}

void MessageListModel::unindexRow(int row)
{
    const Row& gone = m_rows[std::size_t(row)];
    const qint64 id = gone.message->elementMsgId;
    const auto found = id == 0 ? m_index.end() : m_index.find(id);
    if (found == m_index.end())
        return;
    // If the row removed is not the indexed one, lowering the count is enough. If it is, the
    // others with its id lie above it: with an id in rows 2 and 5, removing row 5 leaves a count
    // of 1 and points the entry at row 2.
    if (--found->rows > 0 && found->place == gone.place) {
        // Another row carries the id; of those left the last is indexed. Only a page of history
        // that repeats a row gets here, so a search from the row upwards is rare.
        for (int above = row - 1; above >= 0; --above) {
            const Row& candidate = m_rows[std::size_t(above)];
            if (candidate.message->elementMsgId == id) {
                found->place = candidate.place;
                return;
            }
        }
        found->rows = 0;
    }
    if (found->rows <= 0)
        m_index.erase(found);
}

void MessageListModel::renumberPlaces()
{
    qint64 place = 0;
    for (Row& row : m_rows)
        row.place = place++;
    m_firstPlace = 0;
    m_endPlace = place;
}

void MessageListModel::removeByElementIds(const QSet<qint64>& elementMsgIds)
{
    const auto doomed = [&](const Row& row) {
        const qint64 id = row.message->elementMsgId;
        // Rows with id 0 stay even when the set contains 0.
        return id != 0 && elementMsgIds.contains(id);
    };
    // Without a match no reset is sent, which would make views drop their state for nothing.
    if (std::none_of(m_rows.cbegin(), m_rows.cend(), doomed))
        return;
    beginResetModel();
    std::erase_if(m_rows, doomed);
    rebuildIndex();
    endResetModel();
}

void MessageListModel::removeOrphanedTimeDividers(const QList<int>& deletedRows)
{
    if (m_rows.empty() || deletedRows.isEmpty())
        return;
    const QSet<int> deleted(deletedRows.cbegin(), deletedRows.cend());
    QList<int> candidates;
    for (int row : deletedRows) {
        // Only a surviving row right above a deleted one can lose its message, so no other divider
        // is looked at.
        const int above = row - 1;
        if (above >= 0 && !deleted.contains(above) && !candidates.contains(above))
            candidates.append(above);
    }

    const auto isDivider = [this](int row) {
        return messageAt(row).sender == ChatMessageSender::TimeDivider;
    };
    const int rows = rowCount();
    // Skips the rows about to go and looks at the first that stays. With divider, message,
    // divider, message and row 1 deleted, the search from row 0 stops at the divider in row 2, so
    // row 0 is condemned.
    const auto isOrphaned = [&](int divider) {
        int next = divider + 1;
        while (next < rows && deleted.contains(next))
            ++next;
        return next >= rows || isDivider(next);
    };

    beginResetModel();
    QList<int> condemned;
    for (int candidate : candidates) {
        if (candidate < rows && isDivider(candidate) && isOrphaned(candidate))
            condemned.append(candidate);
    }
    // Erased from the bottom up, so the row numbers still to be erased stay right. Rows below an
    // erased divider move up, so numbers in `deletedRows` may no longer fit afterwards.
    std::sort(condemned.begin(), condemned.end(), std::greater<>());
    for (int row : condemned)
        m_rows.erase(m_rows.begin() + row);
    rebuildIndex();
    endResetModel();
}

bool MessageListModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    beginRemoveRows({}, row, row);
    // Has to run while the row is still in m_rows, since it reads the row's id and place.
    unindexRow(row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

void MessageListModel::rebuildIndex()
{
    // Comes first because the entries copy the places. The walk goes downwards and overwrites, so
    // the last row of an id ends up indexed.
    renumberPlaces();
    m_index.clear();
    for (const Row& row : m_rows) {
        if (const qint64 id = row.message->elementMsgId; id != 0) {
            IndexEntry& entry = m_index[id];
            entry.place = row.place;
            ++entry.rows;
        }
    }
}

} // namespace lumiaro
