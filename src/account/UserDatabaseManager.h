#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ChatRoomInfoDatabase;

/// Opens the signed-in user's databases on first use, and closes them at logout and at exit.
/// GUI thread, since a database connection belongs to the thread that opened it.
class UserDatabaseManager : public QObject {
public:
    static UserDatabaseManager& instance();

    /// The user's folder, created when missing; empty on failure.
    static QString ensureUserDbDir();

    /// Valid until the next `close()`. Null without a user or when the file cannot be opened; the
    /// next call tries again.
    ChatRoomInfoDatabase* chatRoomInfoDb();

    void close();
    /// Closes everything and deletes the folders of all users.
    void removeAllUserDatabases();

private:
    UserDatabaseManager();
    ~UserDatabaseManager() override;

    std::unique_ptr<ChatRoomInfoDatabase> m_chatRoomInfoDb;
};
