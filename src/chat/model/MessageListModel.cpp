#include "chat/model/MessageListModel.h"

#include "core/log/Log.h"

#include <algorithm>

namespace lumiaro {

namespace {

constexpr const char* kTag = "MessageListModel";

/// Stamps are counted for the whole process, so that no two rows of any two models share one.
quint64 nextStamp()
{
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
    return index.isValid() && index.row() >= 0 && index.row() < m_rows.size();
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!isValidRow(index))
        return {};
    const ChatMessage& message = m_rows.at(index.row());
    if (role == ChatMessageRole)
        return QVariant::fromValue(message);
    if (role == ChatMessageViewRole)
        return QVariant::fromValue(reinterpret_cast<quintptr>(&message));
    if (role == ChatRowStampRole)
        return QVariant::fromValue<quint64>(m_stamps.at(index.row()));
    if (role == ElementMsgIdRole)
        return QVariant::fromValue<qint64>(message.elementMsgId);
    return {};
}

bool MessageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != ChatMessageRole || !isValidRow(index))
        return false;
    m_rows[index.row()] =
        value.canConvert<ChatMessage>() ? chatMessageFromVariant(value) : ChatMessage{};
    restamp(index.row());
    emit dataChanged(index, index, {ChatMessageRole});
    return true;
}

void MessageListModel::appendRow(const ChatMessage& message)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(message);
    m_stamps.append(nextStamp());
    if (message.elementMsgId != 0)
        m_index.insert(message.elementMsgId, row);
    endInsertRows();
}

MessageListModel::UpsertResult MessageListModel::upsertMessage(const ChatMessage& message)
{
    if (m_updating) {
        writeLog(LogWarning, kTag, "MessageListModel::upsertMessage: reentrant call ignored");
        return UpsertResult::Ignored;
    }
    FlagGuard guard(m_updating);

    const auto found =
        message.elementMsgId == 0 ? m_index.cend() : m_index.constFind(message.elementMsgId);
    if (found == m_index.cend()) {
        appendRow(message);
        return UpsertResult::Appended;
    }

    const int row = found.value();
    ChatMessage copy = message;
    if (copy.reqId.isEmpty() && !m_rows.at(row).reqId.isEmpty())
        copy.reqId = m_rows.at(row).reqId;
    m_rows[row] = std::move(copy);
    restamp(row);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {});
    return UpsertResult::Replaced;
}

bool MessageListModel::editMessage(qint64 elementMsgId,
                                   const std::function<void(ChatMessage&)>& edit)
{
    const auto found = elementMsgId == 0 ? m_index.cend() : m_index.constFind(elementMsgId);
    if (m_updating || found == m_index.cend())
        return false;
    {
        FlagGuard guard(m_updating);
        edit(m_rows[found.value()]);
    }
    restamp(found.value());
    const QModelIndex changed = index(found.value());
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

    beginInsertRows({}, 0, int(older.size()) - 1);
    // In place, and the index shifted rather than rebuilt: a long conversation is neither
    // copied nor hashed again for each page of history.
    m_rows.insert(0, older.size(), ChatMessage{});
    std::copy(older.cbegin(), older.cend(), m_rows.begin());
    m_stamps.insert(0, older.size(), 0);
    std::generate_n(m_stamps.begin(), older.size(), nextStamp);
    const int shift = int(older.size());
    for (auto entry = m_index.begin(); entry != m_index.end(); ++entry)
        entry.value() += shift;
    // As a rebuild would have it: of rows with the same id, the last one is found.
    for (int row = shift - 1; row >= 0; --row) {
        if (const qint64 id = m_rows.at(row).elementMsgId; id != 0 && !m_index.contains(id))
            m_index.insert(id, row);
    }
    endInsertRows();
}

void MessageListModel::appendSystemMessage(const QString& text)
{
    ChatMessage notice;
    notice.sender = ChatMessageSender::System;
    notice.msgType = 1;
    notice.text.set_text(text.toStdString());
    upsertMessage(notice);
}

void MessageListModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_stamps.clear();
    m_index.clear();
    endResetModel();
}

void MessageListModel::resetMessages(const QList<ChatMessage>& messages)
{
    beginResetModel();
    m_rows = messages;
    m_stamps.resize(m_rows.size());
    std::generate(m_stamps.begin(), m_stamps.end(), nextStamp);
    rebuildIndex();
    endResetModel();
}

void MessageListModel::restamp(int row)
{
    m_stamps[row] = nextStamp();
}

int MessageListModel::rowForElementId(qint64 elementMsgId) const
{
    return m_index.value(elementMsgId, -1);
}

void MessageListModel::removeByElementIds(const QSet<qint64>& elementMsgIds)
{
    QList<int> doomed;
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        const qint64 id = m_rows.at(row).elementMsgId;
        if (id != 0 && elementMsgIds.contains(id))
            doomed.append(row);
    }
    if (doomed.isEmpty())
        return;
    beginResetModel();
    for (int row : doomed) {
        m_rows.removeAt(row);
        m_stamps.removeAt(row);
    }
    rebuildIndex();
    endResetModel();
}

void MessageListModel::removeOrphanedTimeDividers(const QList<int>& deletedRows)
{
    if (m_rows.isEmpty() || deletedRows.isEmpty())
        return;
    const QSet<int> deleted(deletedRows.cbegin(), deletedRows.cend());
    QList<int> candidates;
    for (int row : deletedRows) {
        const int above = row - 1;
        if (above >= 0 && !deleted.contains(above) && !candidates.contains(above))
            candidates.append(above);
    }

    const auto isDivider = [this](int row) {
        return m_rows.at(row).sender == ChatMessageSender::TimeDivider;
    };
    const auto isOrphaned = [&](int divider) {
        int next = divider + 1;
        while (next < m_rows.size() && deleted.contains(next))
            ++next;
        return next >= m_rows.size() || isDivider(next);
    };

    beginResetModel();
    QList<int> condemned;
    for (int candidate : candidates) {
        if (candidate < m_rows.size() && isDivider(candidate) && isOrphaned(candidate))
            condemned.append(candidate);
    }
    std::sort(condemned.begin(), condemned.end(), std::greater<>());
    for (int row : condemned) {
        m_rows.removeAt(row);
        m_stamps.removeAt(row);
    }
    rebuildIndex();
    endResetModel();
}

bool MessageListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_stamps.removeAt(row);
    rebuildIndex();
    endRemoveRows();
    return true;
}

void MessageListModel::rebuildIndex()
{
    m_index.clear();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (const qint64 id = m_rows.at(row).elementMsgId; id != 0)
            m_index.insert(id, row);
    }
}

} // namespace lumiaro
