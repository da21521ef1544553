#pragma once

#include "chat/model/ChatMessage.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include <vector>

namespace chatpage_test {

/// A list of chat messages with the message model's roles, changed the ways a chat changes.
class TestMessages : public QAbstractListModel {
public:
    static lumiaro::ChatMessage
    text(qint64 elementId, const QString& body,
         lumiaro::ChatMessageSender sender = lumiaro::ChatMessageSender::Bot)
    {
        lumiaro::ChatMessage message;
        message.elementMsgId = elementId;
        message.sender = sender;
        message.msgType = 1;
        message.text.set_text(body.toStdString());
        return message;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const lumiaro::ChatMessage& message = m_rows[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(message.text.text());
        case lumiaro::ChatMessageRole:
            return QVariant::fromValue(message);
        case lumiaro::ElementMsgIdRole:
            return message.elementMsgId;
        default:
            return {};
        }
    }

    void append(const lumiaro::ChatMessage& message) { insert(rowCount(), {message}); }

    void insert(int row, const std::vector<lumiaro::ChatMessage>& messages)
    {
        beginInsertRows({}, row, row + static_cast<int>(messages.size()) - 1);
        m_rows.insert(m_rows.begin() + row, messages.begin(), messages.end());
        endInsertRows();
    }

    void setText(int row, const QString& body)
    {
        m_rows[static_cast<size_t>(row)].text.set_text(body.toStdString());
        emit dataChanged(index(row), index(row));
    }

    /// A change that names rows past the end, as a queued notice can after a removal.
    void announceChange(int first, int last) { emit dataChanged(index(first), index(last)); }

private:
    std::vector<lumiaro::ChatMessage> m_rows;
};

/// Hides rows without text, as the page's filter does, and shows them once they have text.
class HideEmptyText : public QSortFilterProxyModel {
protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return !sourceModel()->index(row, 0, parent).data(Qt::DisplayRole).toString().isEmpty();
    }
};

}
