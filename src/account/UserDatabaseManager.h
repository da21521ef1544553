#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <set>

class ChatRoomInfoDatabase;
class IDatabase;

/// Opens the signed-in user's databases on first use, and closes them at logout and at exit.
/// GUI thread, since a database connection belongs to the thread that opened it.
class UserDatabaseManager {
public:
    static UserDatabaseManager& instance();

    /// The user's folder, created when missing; empty on failure, also when the user id, which
    /// comes from the server, cannot name a folder.
    static QString ensureUserDbDir();

    /// Valid until the next `close()`. Null without a user or when the file cannot be opened; the
    /// next call tries again.
    ChatRoomInfoDatabase* chatRoomInfoDb();

    void close();
    /// Closes everything and deletes the folders of all users.
    void removeAllUserDatabases();

private:
    UserDatabaseManager();
    ~UserDatabaseManager();

    std::mutex m_mutex;
    std::unique_ptr<ChatRoomInfoDatabase> m_chatRoomInfoDb;
    std::set<IDatabase*> m_openDatabases;
};
