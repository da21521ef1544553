#pragma once

#include "account/IDatabase.h"

#include <QSqlDatabase>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace nexo::qz::common {
class ChatRoomInfo;
}

/// One user's chat rooms in SQLite, so that a room can be opened without asking the server.
/// Each operation is atomic; use it on the thread that opened it.
class ChatRoomInfoDatabase : public IDatabase {
public:
    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;

    static constexpr int kSchemaVersion = 2;

    ChatRoomInfoDatabase();
    ~ChatRoomInfoDatabase() override;

    /// Creates the file or brings its schema up to date; a damaged file is made anew.
    bool open(const QString& path) override;
    void close() override;

    std::optional<ChatRoomInfo> queryByAgentId(const QString& agentId);
    /// Adds the room, or replaces the one with its id.
    bool updateRow(const ChatRoomInfo& room);
    /// Writes the rooms in one transaction; answers how many were committed, 0 when the commit
    /// failed.
    int insertOrUpdateBatch(const std::vector<ChatRoomInfo>& rooms);

private:
    /// The caller holds the mutex.
    bool openLocked(const QString& path);
    bool createTable();
    bool ensureColumns();
    /// The caller holds the mutex.
    bool insertOrReplaceRow(const ChatRoomInfo& room);
    /// The caller holds the mutex.
    void closeLocked();

    QSqlDatabase m_db;
    const QString m_connectionName;
    std::mutex m_mutex;
    bool m_opened = false;
    /// The last open failed on a file that SQLite cannot read.
    bool m_damaged = false;
};
