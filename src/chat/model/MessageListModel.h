#pragma once

#include "chat/model/ChatMessage.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

namespace lumiaro {

/// The messages of one chat room, oldest first, with an index from element id to row.
/// Rows with element id 0 (notices, dividers, what the user sends) are never indexed.
/// When two rows carry the same element id the later one is the indexed one. GUI thread.
class MessageListModel : public QAbstractListModel {
public:
    enum class UpsertResult : int { Appended = 0, Replaced = 1, Ignored = 2 };

    explicit MessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    /// Only ChatMessageRole on a valid row; the index is left as it is, so callers change display
    /// state only this way.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    /// Appends a message, or replaces the row holding its element id. A replacement with an empty
    /// reqId keeps the stored one; every other field comes from `message`. A call made from a slot
    /// of this model's own signals is refused and the message is lost.
    UpsertResult upsertMessage(const ChatMessage& message);
    /// Changes the row of `elementMsgId` where it lies, so that a growing field such as
    /// `voiceAudio` is not copied; false when no row holds the id or the call is reentrant.
    bool editMessage(qint64 elementMsgId, const std::function<void(ChatMessage&)>& edit);
    /// Puts older messages in front, in their order. Duplicates are not checked.
    void prependMessages(const QList<ChatMessage>& older);
    void appendSystemMessage(const QString& text);
    void clear();
    /// Replaces every row inside one model reset.
    void resetMessages(const QList<ChatMessage>& messages);

    /// -1 when no row holds the id.
    int rowForElementId(qint64 elementMsgId) const;
    void removeByElementIds(const QSet<qint64>& elementMsgIds);
    /// Removes the time dividers that deleting `deletedRows` would leave with no message under
    /// them. Called before those rows are removed.
    void removeOrphanedTimeDividers(const QList<int>& deletedRows);
    /// Removes one row with a remove notification; false outside the list.
    bool removeRowAt(int row);
    void rebuildIndex();

    /// The stored message of a row; the row must lie inside the list.
    const ChatMessage& messageAt(int row) const { return m_rows.at(row); }

private:
    bool isValidRow(const QModelIndex& index) const;
    void appendRow(const ChatMessage& message);
    /// Gives the row a new stamp after its message changed.
    void restamp(int row);

    QList<ChatMessage> m_rows;
    /// One stamp for each row, beside it (see `ChatRowStampRole`).
    QList<quint64> m_stamps;
    QHash<qint64, int> m_index;
    bool m_updating = false;
};

} // namespace lumiaro
