#pragma once

#include "chat/model/ChatMessage.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>

namespace lumiaro {

/// The messages of one chat room, oldest first, with an index from element id to row.
/// Rows with element id 0 (notices, dividers, what the user sends) are never indexed.
/// When two rows carry the same element id the later one is the indexed one. GUI thread.
///
/// However long the conversation, putting rows in front or at the end and removing the first or
/// the last row touch only those rows: a row elsewhere moves the rows on its shorter side by a
/// pointer each, and the index, which knows each row by a place that never changes, is not
/// touched beyond the rows themselves. Finding the row of an element id is a binary search.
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
    const ChatMessage& messageAt(int row) const { return *m_rows[std::size_t(row)].message; }
    /// The row's `ChatRowStampRole`; the row must lie inside the list.
    quint64 stampAt(int row) const { return m_rows[std::size_t(row)].stamp; }

private:
    /// A row's message lies on the heap of its own, so that rows move as pointers.
    struct Row {
        std::unique_ptr<ChatMessage> message;
        /// See `ChatRowStampRole`.
        quint64 stamp = 0;
        /// Grows from the first row to the last and stays the row's while it lives.
        qint64 place = 0;
    };
    /// The rows that carry one element id: how many, and the place of the last of them.
    struct IndexEntry {
        qint64 place = 0;
        int rows = 0;
    };

    bool isValidRow(const QModelIndex& index) const;
    void appendRow(const ChatMessage& message);
    /// Gives the row a new stamp after its message changed.
    void restamp(int row);
    /// -1 when no row lies at `place`.
    int rowAtPlace(qint64 place) const;
    /// Takes the row out of the index before it is removed: the last of the other rows with its
    /// id becomes the indexed one.
    void unindexRow(int row);
    /// Places counted afresh from 0, as after a reset.
    void renumberPlaces();

    std::deque<Row> m_rows;
    QHash<qint64, IndexEntry> m_index;
    /// The place of the first row and the one after the last.
    qint64 m_firstPlace = 0;
    qint64 m_endPlace = 0;
    bool m_updating = false;
};

} // namespace lumiaro
