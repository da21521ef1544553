/*
 * Opens the signed-in user's database on demand, keeps it for later calls and closes it at logout
 * or at the application's end. The pointer from `chatRoomInfoDb` is good only until `close`, which
 * destroys the object. The next call after that asks `UserSession` again, and so follows a change
 * of user. `m_openDatabases` lists what to close, while `m_chatRoomInfoDb` is the owner.
 */
#include "account/UserDatabaseManager.h"

#include "account/ChatRoomInfoDatabase.h"
#include "account/UserFolders.h"
#include "core/log/Log.h"
#include "net/UserSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

constexpr const char* kLogTag = "UserDatabaseManager";

/// Empties `folder` and keeps it. True when everything in it is gone.
bool emptyFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        writeLog(LogInfo, kLogTag, "removeAllUserDatabases: 目录不存在，无需清理: %s",
                 qUtf8Printable(folder));
        return true;
    }
    bool complete = true;
    // Hidden and system entries are left out unless asked for. `NoDotAndDotDot` is vital: without
    // it the loop would reach the folder itself and its parent, and delete them recursively.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link is removed itself, never what it points to.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively()
                                                                 : QFile::remove(path);
        if (!removed) {
            writeLog(LogWarning, kLogTag, "removeAllUserDatabases: 删除失败: %s",
                     qUtf8Printable(path));
            complete = false;
        }
    }
    return complete;
}

/// The databases close while the application still stands, as the SQL layer needs it to let a
/// connection go; the manager itself outlives the application.
void closeAtApplicationEnd()
{
    // Qt runs a post routine once, as its application goes, so a later application needs its own.
    // The `QPointer` turns null with the old one, which keeps a new application at the same
    // address from being taken for it.
    static QPointer<QCoreApplication> registeredWith;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || registeredWith == application)
        return;
    registeredWith = application;
    qAddPostRoutine([] { UserDatabaseManager::instance().close(); });
}

}

UserDatabaseManager& UserDatabaseManager::instance()
{
    static UserDatabaseManager manager;
    return manager;
}

UserDatabaseManager::UserDatabaseManager() = default;

UserDatabaseManager::~UserDatabaseManager()
{
    close();
}

QString UserDatabaseManager::ensureUserDbDir()
{
    const QString userId = UserSession::instance().userId();
    if (userId.isEmpty()) {
        writeLog(LogWarning, kLogTag, "ensureUserDbDir: userId 为空");
        return {};
    }
    const QString folder = userDbFolder(userId);
    if (folder.isEmpty()) {
        writeLog(LogError, kLogTag, "ensureUserDbDir: userId 不能用作目录名");
        return {};
    }
    // SQLite creates a missing file but not a missing folder. `mkpath` also answers true when the
    // folder is already there.
    if (!QDir().mkpath(folder)) {
        writeLog(LogError, kLogTag, "ensureUserDbDir: 创建目录失败: %s", qUtf8Printable(folder));
        return {};
    }
    return folder;
}

ChatRoomInfoDatabase* UserDatabaseManager::chatRoomInfoDb()
{
    std::lock_guard lock(m_mutex);
    if (m_chatRoomInfoDb)
        return m_chatRoomInfoDb.get();
    const QString folder = ensureUserDbDir();
    if (folder.isEmpty())
        return nullptr;
    const QString path = QStringLiteral("%1/chatroom.db").arg(folder);
    auto database = std::make_unique<ChatRoomInfoDatabase>();
    // On failure nothing has been stored yet, so the next call starts afresh.
    if (!database->open(path)) {
        writeLog(LogError, kLogTag, "chatRoomInfoDb: 打开失败: %s", qUtf8Printable(path));
        return nullptr;
    }
    writeLog(LogInfo, kLogTag, "chatRoomInfoDb: 已打开: %s", qUtf8Printable(path));
    // Has to come before the move, which leaves `database` null.
    m_openDatabases.insert(database.get());
    m_chatRoomInfoDb = std::move(database);
    closeAtApplicationEnd();
    return m_chatRoomInfoDb.get();
}

void UserDatabaseManager::close()
{
    std::lock_guard lock(m_mutex);
    for (IDatabase* database : m_openDatabases)
        database->close();
    // The list is emptied before the owner lets go, so it never holds a pointer to a destroyed
    // object. A repeated call finds nothing to close.
    m_openDatabases.clear();
    m_chatRoomInfoDb.reset();
    writeLog(LogInfo, kLogTag, "close: 所有数据库已关闭");
}

void UserDatabaseManager::removeAllUserDatabases()
{
    // Comes first because Windows does not delete files that are open.
    close();
    // Both results are taken before either is looked at, so a failure in the first folder does not
    // keep the second from being emptied.
    const bool db = emptyFolder(userDbRoot());
    const bool database =
        emptyFolder(QStringLiteral("%1/database")
                        .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    writeLog(LogInfo, kLogTag, "removeAllUserDatabases: 清理完成, db=%s, database=%s",
             db ? "success" : "partial_failure", database ? "success" : "partial_failure");
}
