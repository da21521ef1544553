#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace nexo::qz::common {
class ChatRoomInfo;
}

/// One user's chat rooms in SQLite, so that a room can be opened without asking the server.
/// Use it on the thread that opened it.
class ChatRoomInfoDatabase {
public:
    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;

    ChatRoomInfoDatabase();
    ~ChatRoomInfoDatabase();

    /// Creates the file or brings its schema up to date.
    bool open(const QString& path);
    void close();

    std::optional<ChatRoomInfo> queryByAgentId(const QString& agentId) const;
    /// Adds the room, or replaces the one with its id.
    bool updateRow(const ChatRoomInfo& room);
    /// Writes the rooms in one transaction; answers how many were committed.
    int insertOrUpdateBatch(const std::vector<ChatRoomInfo>& rooms);

private:
    bool migrate();
    bool createTable();
    bool ensureColumns();
    bool insertOrReplaceRow(const ChatRoomInfo& room);
    void releaseConnection();

    std::unique_ptr<QSqlDatabase> m_db; // Null unless open.
};
