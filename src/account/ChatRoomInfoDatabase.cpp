/*
 * Keeps chat rooms in one SQLite table, where each row holds the whole room as a serialized
 * message beside a few plain columns. `open` builds or upgrades the table and has to succeed
 * first: until then a query answers nothing and a write false or 0. The public methods that touch
 * the database take the mutex and their helpers do not, because a `std::mutex` cannot be locked
 * twice by one thread. `m_damaged` carries the reason for a failed open from the helpers back to
 * `open`, which decides by it whether to delete the file and try once more.
 */
#include "account/ChatRoomInfoDatabase.h"

#include "core/log/Log.h"
#include "proto/e_common.pb.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr const char* kLogTag = "ChatRoomInfoDB";
constexpr const char* kTable = "ChatRoomInfo";

// Fills in the table name, which SQL does not let a statement bind. Values go through `?` instead,
// so no text of a room becomes part of the SQL.
QString statement(const char* pattern)
{
    return QString::fromLatin1(pattern).arg(QLatin1StringView(kTable));
}

/// The room from its stored message, with the column's picture where the message has none.
std::optional<ChatRoomInfoDatabase::ChatRoomInfo> parseFromRecord(const QByteArray& bytes,
                                                                  const QString& bgImg)
{
    ChatRoomInfoDatabase::ChatRoomInfo room;
    if (!room.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        writeLog(LogWarning, kLogTag, "parseFromRecord: 反序列化失败");
        return std::nullopt;
    }
    if (room.bg_img().empty() && !bgImg.isEmpty())
        room.set_bg_img(bgImg.toStdString());
    return room;
}

/// SQLite's answer for a file that is no database, or one whose pages do not hold together.
bool saysDamaged(const QSqlError& error)
{
    constexpr int kCorrupt = 11;
    constexpr int kNotADatabase = 26;
    bool number = false;
    // An extended SQLite code keeps the primary one in its low byte: 267 is 256 + 11, and `267 &
    // 0xff` gives 11, which counts as damage. When the error has no numeric code, `number` is
    // false and the answer is no.
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    return number && (code == kCorrupt || code == kNotADatabase);
}

}

// The object's address in the name keeps two living objects from sharing one connection in Qt's
// registry, which is common to the whole process.
ChatRoomInfoDatabase::ChatRoomInfoDatabase()
    : m_connectionName(QStringLiteral("ChatRoomInfoDB_%1").arg(quintptr(this)))
{
}

ChatRoomInfoDatabase::~ChatRoomInfoDatabase()
{
    close();
}

bool ChatRoomInfoDatabase::open(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Answers true whatever `path` is: the connection stays on the file opened first, so `close`
    // has to come before a change of file.
    if (m_opened) {
        writeLog(LogWarning, kLogTag, "数据库已打开，请勿重复打开");
        return true;
    }
    m_damaged = false;
    // Only damage leads on to the rebuild. A file that is merely locked or may not be accessed
    // fails with `m_damaged` false and stays on disk.
    if (openLocked(path) || !m_damaged)
        return m_opened;
    // The rooms are the server's, which gives them again; a file that SQLite cannot read would
    // fail every later open too, and the user could never switch characters again.
    writeLog(LogWarning, kLogTag, "数据库文件已损坏，已删除并重建: %s", qUtf8Printable(path));
    // The side files go too, because SQLite could apply a left-over journal to the new file.
    // `openLocked` has closed the connection before it failed, without which Windows would refuse
    // the deletion.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1StringView(suffix));
    return openLocked(path);
}

bool ChatRoomInfoDatabase::openLocked(const QString& path)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        writeLog(LogError, kLogTag, "打开数据库失败: %s", qUtf8Printable(m_db.lastError().text()));
        m_damaged = saysDamaged(m_db.lastError());
        closeLocked();
        return false;
    }

    // SQLite reads the file only when a statement needs it, so `m_db.open()` can succeed on a file
    // that is no database. This first query is where such damage shows.
    int version = 0;
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
        version = query.value(0).toInt();
    else
        m_damaged = saysDamaged(query.lastError());
    query.finish();
    writeLog(LogInfo, kLogTag, "数据库已打开, 当前版本: %d, 目标版本: %d, 路径: %s", version,
             kSchemaVersion, qUtf8Printable(path));

    bool migrated = true;
    // SQLite reports 0 for a new file, and `version` is also 0 when the query failed.
    // `createTable` suits both, as it leaves a table that exists alone and fails on a file that
    // cannot be read.
    if (version == 0) {
        migrated = createTable();
    } else if (version < kSchemaVersion) {
        writeLog(LogInfo, kLogTag, "升级表: %d -> %d", version, kSchemaVersion);
        migrated = ensureColumns();
    }
    // Runs for each version, so a table that was there before in a file of version 0 gets its
    // `bgImg` too. After an upgrade from 1 this is the second run, which finds the column and
    // changes nothing.
    if (!migrated || !ensureColumns()) {
        closeLocked();
        return false;
    }
    // Written last, so that an open which fails halfway finds the old number next time and repeats
    // the step. A file with a higher number keeps it.
    if (version < kSchemaVersion)
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    m_opened = true;
    return true;
}

bool ChatRoomInfoDatabase::createTable()
{
    writeLog(LogInfo, kLogTag, "创建表, 版本: %d", kSchemaVersion);
    QSqlQuery query(m_db);
    // The primary key on `chatRoomId` is what `INSERT OR REPLACE` goes by to find the row it
    // replaces.
    const bool created = query.exec(statement(
        "CREATE TABLE IF NOT EXISTS %1(  chatRoomId TEXT PRIMARY KEY,  agentId TEXT,  name TEXT,  "
        "bgImg TEXT,  unreadCount INTEGER DEFAULT 0,  roomType INTEGER DEFAULT 0,  updateTime "
        "INTEGER DEFAULT 0,  protobuf_data BLOB)"));
    if (!created) {
        writeLog(LogError, kLogTag, "建表失败: %s", qUtf8Printable(query.lastError().text()));
        // Adds to an earlier finding and does not overwrite it: the version query may already have
        // seen the damage.
        m_damaged = m_damaged || saysDamaged(query.lastError());
    }
    return created;
}

bool ChatRoomInfoDatabase::ensureColumns()
{
    QSqlQuery query(m_db);
    if (!query.exec(statement("PRAGMA table_info(%1)"))) {
        writeLog(LogError, kLogTag, "读取表结构失败: %s", qUtf8Printable(query.lastError().text()));
        m_damaged = m_damaged || saysDamaged(query.lastError());
        return false;
    }
    while (query.next()) {
        // Field 1 of `table_info` is the column's name. SQLite ignores case in names, so a column
        // `BGIMG` has to count as present: adding `bgImg` beside it would fail as a duplicate.
        if (query.value(1).toString().compare(QLatin1StringView("bgImg"), Qt::CaseInsensitive) == 0)
            return true;
    }
    query.finish();
    if (!query.exec(statement("ALTER TABLE %1 ADD COLUMN bgImg TEXT"))) {
        writeLog(LogError, kLogTag, "新增 bgImg 列失败: %s",
                 qUtf8Printable(query.lastError().text()));
        m_damaged = m_damaged || saysDamaged(query.lastError());
        return false;
    }
    writeLog(LogInfo, kLogTag, "已新增 bgImg 列");
    return true;
}

void ChatRoomInfoDatabase::close()
{
    std::lock_guard lock(m_mutex);
    if (!m_opened)
        return;
    closeLocked();
    writeLog(LogInfo, kLogTag, "数据库已关闭");
}

void ChatRoomInfoDatabase::closeLocked()
{
    m_opened = false;
    // Goes by the handle and not by `m_opened`, since `openLocked` also calls this for a
    // connection that never got as far as being marked open.
    if (!m_db.isValid())
        return;
    m_db.close();
    // The registry refuses to forget a connection that a handle still refers to.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::optional<ChatRoomInfoDatabase::ChatRoomInfo>
ChatRoomInfoDatabase::queryByAgentId(const QString& agentId)
{
    std::lock_guard lock(m_mutex);
    if (!m_opened || agentId.isEmpty())
        return std::nullopt;
    QSqlQuery query(m_db);
    query.prepare(statement("SELECT protobuf_data, bgImg FROM %1 WHERE agentId = ?"));
    query.addBindValue(agentId);
    // No row and a failed query look the same to the caller, as does a row that cannot be parsed
    // below.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return parseFromRecord(query.value(0).toByteArray(), query.value(1).toString());
}

// The serialized message is what `queryByAgentId` reads back; the plain columns are copies for
// searching, with `bgImg` as its fallback. A replaced row is removed whole, so nothing of the old
// room is merged into the new one.
bool ChatRoomInfoDatabase::insertOrReplaceRow(const ChatRoomInfo& room)
{
    std::string bytes;
    if (!room.SerializeToString(&bytes)) {
        writeLog(LogError, kLogTag, "序列化 ChatRoomInfo 失败");
        return false;
    }
    QSqlQuery query(m_db);
    query.prepare(statement("INSERT OR REPLACE INTO %1 (chatRoomId, agentId, name, bgImg, "
                            "unreadCount, roomType, updateTime, protobuf_data) VALUES (?, ?, ?, "
                            "?, ?, ?, ?, ?)"));
    // The order of the bindings must follow the column list above, as `?` matches by position
    // only.
    query.addBindValue(QString::fromStdString(room.chat_room_id()));
    query.addBindValue(QString::fromStdString(room.agent_id()));
    query.addBindValue(QString::fromStdString(room.name()));
    query.addBindValue(QString::fromStdString(room.bg_img()));
    query.addBindValue(room.unread_count());
    query.addBindValue(int(room.room_type()));
    query.addBindValue(qint64(room.update_time()));
    query.addBindValue(QByteArray::fromStdString(bytes));
    if (!query.exec()) {
        writeLog(LogError, kLogTag, "insertOrReplaceRow 失败: %s",
                 qUtf8Printable(query.lastError().text()));
        return false;
    }
    return true;
}

bool ChatRoomInfoDatabase::updateRow(const ChatRoomInfo& room)
{
    std::lock_guard lock(m_mutex);
    if (!m_opened)
        return false;
    if (room.chat_room_id().empty()) {
        writeLog(LogWarning, kLogTag, "updateRow: chatRoomId 为空");
        return false;
    }
    return insertOrReplaceRow(room);
}

int ChatRoomInfoDatabase::insertOrUpdateBatch(const std::vector<ChatRoomInfo>& rooms)
{
    std::lock_guard lock(m_mutex);
    if (!m_opened)
        return 0;
    // One transaction makes the list appear as a whole and spares SQLite a sync to disk for each
    // row.
    if (!m_db.transaction()) {
        writeLog(LogError, kLogTag, "insertOrUpdateBatch: 开启事务失败: %s",
                 qUtf8Printable(m_db.lastError().text()));
        return 0;
    }
    int written = 0;
    for (const ChatRoomInfo& room : rooms) {
        if (room.chat_room_id().empty()) {
            writeLog(LogWarning, kLogTag, "insertOrUpdateBatch: chatRoomId 为空，跳过");
            continue;
        }
        // Adds 1 for a stored room and 0 for a failed one, and a failure does not stop the loop:
        // three rooms of which one fails give 2. An id that occurs twice counts twice, though only
        // the later room stays.
        written += insertOrReplaceRow(room);
    }
    if (!m_db.commit()) {
        writeLog(LogError, kLogTag, "insertOrUpdateBatch: 提交失败: %s",
                 qUtf8Printable(m_db.lastError().text()));
        // A commit that fails, for instance on a locked file, can leave the transaction open, and
        // the next `transaction()` would then fail as well.
        m_db.rollback();
        return 0;
    }
    writeLog(LogInfo, kLogTag, "insertOrUpdateBatch: 成功 %d/%d 条", written, int(rooms.size()));
    return written;
}
