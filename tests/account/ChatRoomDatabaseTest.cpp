/*
 * Drives the chat room database against real SQLite files in the cache folder and checks what is
 * left in them, then does the same for the per-user manager. Most cases open the database under
 * test, change or inspect the same file through a second connection (RawFile), and compare query
 * results or captured log lines. Each of these cases uses file names of its own, so they do not
 * meet in one file. The last two tests run on a fixture with a signed-in user, because the manager
 * picks the file by user.
 */
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "proto/e_common.pb.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

using nexo::qz::common::ChatRoomInfo;

// Builds a room whose name is derived from its id, so "r1" gives "房间 r1". The picture is empty
// unless given, and an empty id makes a room that the database is expected to refuse.
ChatRoomInfo room(const std::string& id, const std::string& agent, const std::string& bg = {})
{
    ChatRoomInfo info;
    info.set_chat_room_id(id);
    info.set_agent_id(agent);
    info.set_name("房间 " + id);
    info.set_bg_img(bg);
    info.set_update_time(1700000000000);
    return info;
}

/// Runs statements on the file through a connection of its own.
class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        // The connection name is fixed, and addDatabase replaces an open connection of the same
        // name. Two RawFile objects must therefore not be alive at once; the tests keep them in
        // separate scopes.
        m_db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        m_db.setDatabaseName(path);
        m_db.open();
    }
    ~RawFile()
    {
        m_db.close();
        // The member is itself a handle on the connection. It has to be let go before
        // removeDatabase, or Qt warns that the connection is still in use.
        m_db = {};
        QSqlDatabase::removeDatabase("raw");
    }
    void exec(const QString& statement)
    {
        // A statement that fails marks the test as failed but does not stop it.
        EXPECT_TRUE(QSqlQuery(m_db).exec(statement)) << statement.toStdString();
    }
    QVariant value(const QString& statement)
    {
        // Gives the first column of the first row. A failed statement and an empty result both
        // give an invalid QVariant, which toInt() reads as 0.
        QSqlQuery query(m_db);
        return query.exec(statement) && query.next() ? query.value(0) : QVariant();
    }
    QStringList columns()
    {
        QStringList names;
        QSqlQuery query(m_db);
        // SQLite lists the columns in table order with the name in field 1. A column added later
        // by ALTER TABLE comes last, which lets the tests tell an upgraded table from a newly
        // created one.
        query.exec("PRAGMA table_info(ChatRoomInfo)");
        while (query.next())
            names << query.value(1).toString();
        return names;
    }

private:
    QSqlDatabase m_db;
};

QString databasePath(const char* name)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/rooms";
    // SQLite creates a missing file but not a missing folder, so the folder has to be there before
    // the first open.
    QDir().mkpath(folder);
    return folder + "/" + name;
}

// The version 1 layout has no bgImg column, the one that the upgrade to version 2 is expected to
// add.
const char* kVersion1Table =
    "CREATE TABLE ChatRoomInfo(chatRoomId TEXT PRIMARY KEY, agentId TEXT, name TEXT, "
    "unreadCount INTEGER DEFAULT 0, roomType INTEGER DEFAULT 0, updateTime INTEGER DEFAULT 0, "
    "protobuf_data BLOB)";

}

// Each case prepares a file by hand, opens it through the database, writes one row and then reads
// back version and columns. A new file gets bgImg after name, while an upgraded version 1 file
// gets it at the end. A version 1 file that already has BGIMG keeps its table, because SQLite
// compares column names without regard to case and would refuse a second one. A version 3 file
// keeps its number and its extra column.
TEST(ChatRoomDatabase, BringsEveryVersionOfTheFileToTheCurrentSchema)
{
    const struct {
        const char* file;
        // Statements that bring the file into its starting state. CREATE TABLE fails on a table
        // that exists, so the file must not be left over from an earlier run.
        std::vector<QString> setUp;
        int version;
        QStringList columns;
    } cases[] = {
        {"new.db",
         {},
         2,
         {"chatRoomId", "agentId", "name", "bgImg", "unreadCount", "roomType", "updateTime",
          "protobuf_data"}},
        {"v1.db",
         {kVersion1Table, "PRAGMA user_version = 1"},
         2,
         {"chatRoomId", "agentId", "name", "unreadCount", "roomType", "updateTime", "protobuf_data",
          "bgImg"}},
        {"v1-upper.db",
         {"CREATE TABLE ChatRoomInfo(chatRoomId TEXT PRIMARY KEY, agentId TEXT, name TEXT, "
          "BGIMG TEXT, unreadCount INTEGER, roomType INTEGER, updateTime INTEGER, "
          "protobuf_data BLOB)",
          "PRAGMA user_version = 1"},
         2,
         {"chatRoomId", "agentId", "name", "BGIMG", "unreadCount", "roomType", "updateTime",
          "protobuf_data"}},
        {"v3.db",
         {"CREATE TABLE ChatRoomInfo(chatRoomId TEXT PRIMARY KEY, agentId TEXT, name TEXT, "
          "bgImg TEXT, unreadCount INTEGER, roomType INTEGER, updateTime INTEGER, "
          "protobuf_data BLOB, extra TEXT)",
          "PRAGMA user_version = 3"},
         3,
         {"chatRoomId", "agentId", "name", "bgImg", "unreadCount", "roomType", "updateTime",
          "protobuf_data", "extra"}},
    };
    for (const auto& [file, setUp, version, columns] : cases) {
        SCOPED_TRACE(file);
        const QString path = databasePath(file);
        {
            // The scope closes the raw connection before the database opens the file, and frees
            // its name for the RawFile below.
            RawFile raw(path);
            for (const QString& statement : setUp)
                raw.exec(statement);
        }
        ChatRoomInfoDatabase database;
        ASSERT_TRUE(database.open(path));
        // The write shows that the schema is usable as well as correctly numbered, also for the
        // newer version 3 table with its unknown column.
        EXPECT_TRUE(database.updateRow(room("r1", "a1")));
        database.close();

        RawFile raw(path);
        EXPECT_EQ(raw.value("PRAGMA user_version").toInt(), version);
        EXPECT_EQ(raw.columns(), columns);
    }
}

// Damage and a failed upgrade both get in the way of opening, but they must end differently: a
// damaged file is deleted and rebuilt, a sound one with a strange schema is kept and open()
// reports failure.
TEST(ChatRoomDatabase, ADamagedFileIsMadeAnewAndASoundOneIsLeftAlone)
{
    // What a power loss can leave of the cache: a file of zeros, or a file whose header is
    // right but whose pages are not.
    const QString zeros = databasePath("zeros.db");
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An SQLite file starts with a fixed text, so a file of zeros is not recognised as a
        // database at all.
        file.write(QByteArray(8192, '\0'));
    }
    const QString torn = databasePath("torn.db");
    {
        {
            // The raw connection has to be closed before the bytes are overwritten below, so that
            // the whole table is on disk.
            RawFile raw(torn);
            raw.exec(kVersion1Table);
            raw.exec("PRAGMA user_version = 1");
        }
        QFile file(torn);
        // WriteOnly alone would truncate the file; ReadWrite keeps the header that this case needs
        // intact.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The SQLite header takes the first 100 bytes and also holds user_version, so the file
        // still claims version 1. Everything after it is overwritten: of 12288 bytes, for example,
        // 12188.
        ASSERT_TRUE(file.seek(100));
        file.write(QByteArray(int(file.size()) - 100, '\x5a'));
    }
    for (const QString& path : {zeros, torn}) {
        SCOPED_TRACE(path.toStdString());
        // A new capture for each path, so the expected count of 1 belongs to this file alone.
        testing_support::LogCapture log;
        ChatRoomInfoDatabase database;
        ASSERT_TRUE(database.open(path));
        EXPECT_EQ(log.count("数据库文件已损坏，已删除并重建"), 1);
        // Writing and finding a row proves that the rebuilt file has a working table.
        EXPECT_TRUE(database.updateRow(room("r1", "a1")));
        EXPECT_TRUE(database.queryByAgentId("a1"));
    }

    // A sound file that this version cannot bring up to date is not damaged: it stays.
    const QString foreign = databasePath("foreign.db");
    {
        RawFile raw(foreign);
        raw.exec("CREATE TABLE rooms(id TEXT)");
        // SQLite cannot add a column to a view, so the step from version 1 to 2 fails although the
        // file itself is in order.
        raw.exec("CREATE VIEW ChatRoomInfo AS SELECT id AS chatRoomId FROM rooms");
        raw.exec("PRAGMA user_version = 1");
    }
    {
        testing_support::LogCapture log;
        ChatRoomInfoDatabase database;
        EXPECT_FALSE(database.open(foreign));
        EXPECT_EQ(log.count("数据库文件已损坏，已删除并重建"), 0);
    }
    RawFile raw(foreign);
    // The old version number shows that the file was neither replaced nor marked as upgraded.
    EXPECT_EQ(raw.value("PRAGMA user_version").toInt(), 1);
}

// Opening again is harmless: it answers true and leaves a warning. The capture starts after the
// first open, so the counted line comes from the second.
TEST(ChatRoomDatabase, WarnsOnASecondOpen)
{
    ChatRoomInfoDatabase database;
    ASSERT_TRUE(database.open(databasePath("twice.db")));
    testing_support::LogCapture log;
    EXPECT_TRUE(database.open(databasePath("twice.db")));
    EXPECT_EQ(log.count("数据库已打开，请勿重复打开"), 1);
}

// The picture is stored in a column as well as in the serialised room. When the room carries none,
// the column's value is returned; a later write of the same id with its own picture replaces it.
TEST(ChatRoomDatabase, FindsARoomByAgentAndFillsItsPictureFromTheColumn)
{
    const QString path = databasePath("rooms.db");
    ChatRoomInfoDatabase database;
    ASSERT_TRUE(database.open(path));
    ASSERT_TRUE(database.updateRow(room("r1", "a1")));
    {
        RawFile raw(path);
        // Changes the column alone. The serialised room in protobuf_data still has an empty
        // picture, so the address found below can come from nowhere but the column.
        raw.exec("UPDATE ChatRoomInfo SET bgImg = 'https://bg/1.jpg' WHERE chatRoomId = 'r1'");
    }
    const auto found = database.queryByAgentId("a1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bg_img(), "https://bg/1.jpg");
    EXPECT_EQ(found->name(), "房间 r1");

    ASSERT_TRUE(database.updateRow(room("r1", "a1", "https://bg/own.jpg")));
    EXPECT_EQ(database.queryByAgentId("a1")->bg_img(), "https://bg/own.jpg");
    EXPECT_FALSE(database.queryByAgentId("a2"));
    // An empty agent id finds nothing, and a room without an id is not stored.
    EXPECT_FALSE(database.queryByAgentId(""));
    EXPECT_FALSE(database.updateRow(room("", "a1")));
}

// The row still matches the agent, but its message cannot be read, and the query must then answer
// with nothing instead of a half-filled room.
TEST(ChatRoomDatabase, ReadsADamagedRowAsNoRoom)
{
    const QString path = databasePath("damaged.db");
    ChatRoomInfoDatabase database;
    ASSERT_TRUE(database.open(path));
    ASSERT_TRUE(database.updateRow(room("r1", "a1")));
    {
        RawFile raw(path);
        // Three bytes of 0xff are the start of a protobuf number that goes on past the end of the
        // data, so parsing fails.
        raw.exec("UPDATE ChatRoomInfo SET protobuf_data = x'ffffff'");
    }
    EXPECT_FALSE(database.queryByAgentId("a1"));
}

// One room without an id must not cost the others their place: of three rooms two are written, and
// the return value and the log line both say so.
TEST(ChatRoomDatabase, WritesABatchInOneTransactionAndSkipsRoomsWithoutId)
{
    ChatRoomInfoDatabase database;
    ASSERT_TRUE(database.open(databasePath("batch.db")));
    testing_support::LogCapture log;
    EXPECT_EQ(database.insertOrUpdateBatch({room("r1", "a1"), room("", "a2"), room("r3", "a3")}),
              2);
    EXPECT_EQ(log.count("insertOrUpdateBatch: 成功 2/3 条"), 1);
    EXPECT_TRUE(database.queryByAgentId("a3"));
    EXPECT_FALSE(database.queryByAgentId("a2"));

    database.close();
    // After close() a batch writes nothing and a query finds nothing, even for r1, which was
    // stored a moment ago.
    EXPECT_EQ(database.insertOrUpdateBatch({room("r4", "a4")}), 0);
    EXPECT_FALSE(database.queryByAgentId("a1"));
}

// Rows written inside a transaction count for nothing if the commit fails. The batch must then
// return 0, log the failed commit and no success, and roll back.
TEST(ChatRoomDatabase, ABatchWhoseCommitFailsIsReportedAsWrittenNowhere)
{
    const QString path = databasePath("locked.db");
    ChatRoomInfoDatabase database;
    ASSERT_TRUE(database.open(path));
    // The database's own connection gives up on a lock at once instead of after its timeout.
    const QStringList names = QSqlDatabase::connectionNames().filter("ChatRoomInfoDB_");
    // The connection is looked up by its name prefix, so no other chat room database may be open
    // at this point.
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(QSqlQuery(QSqlDatabase::database(names.first())).exec("PRAGMA busy_timeout = 0"));
    {
        // A reader elsewhere keeps the file shared, so the batch can be written but not committed.
        RawFile raw(path);
        // BEGIN alone takes no lock in SQLite. The SELECT that follows takes the shared lock, and
        // the open transaction holds it until COMMIT.
        raw.exec("BEGIN");
        ASSERT_EQ(raw.value("SELECT count(*) FROM ChatRoomInfo").toInt(), 0);
        testing_support::LogCapture log;
        EXPECT_EQ(database.insertOrUpdateBatch({room("r1", "a1")}), 0);
        EXPECT_EQ(log.count("insertOrUpdateBatch: 提交失败"), 1);
        EXPECT_EQ(log.count("insertOrUpdateBatch: 成功"), 0);
        raw.exec("COMMIT");
    }
    EXPECT_FALSE(database.queryByAgentId("a1")) << "the failed batch was rolled back";
    // The same batch succeeds on the same connection once the reader is gone, so the failure left
    // no transaction open behind it.
    EXPECT_EQ(database.insertOrUpdateBatch({room("r1", "a1")}), 1);
    EXPECT_TRUE(database.queryByAgentId("a1"));
}

class UserDatabases : public WithServer {};

// The manager has no database while nobody is signed in, opens one on demand afterwards and hands
// out the same object on repeated calls. A row stored for the first user must not turn up for the
// second.
TEST_F(UserDatabases, OpenEachUsersOwnFile)
{
    auto& manager = UserDatabaseManager::instance();
    EXPECT_EQ(manager.chatRoomInfoDb(), nullptr);

    signIn();
    ChatRoomInfoDatabase* first = manager.chatRoomInfoDb();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.chatRoomInfoDb(), first);
    first->updateRow(room("r1", "a1"));
    EXPECT_TRUE(QFile::exists(userDbFolder(userId()) + "/chatroom.db"));

    // The first user's database is closed before the session changes; the pointer in first is not
    // used after this.
    manager.close();
    signOut();
    signIn(test::kOtherDemoUser);
    ChatRoomInfoDatabase* second = manager.chatRoomInfoDb();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->queryByAgentId("a1"));
}

// Clearing empties both the folder of user databases and the older data folder but leaves the
// folders standing. It also has to report success when it runs before anyone has signed in.
TEST_F(UserDatabases, RemovesEveryUsersFoldersAndKeepsTheFoldersThemselves)
{
    auto& manager = UserDatabaseManager::instance();
    {
        testing_support::LogCapture log;
        manager.removeAllUserDatabases();
        EXPECT_EQ(log.count("removeAllUserDatabases: 清理完成, db=success, database=success"), 1);
    }
    signIn();
    ASSERT_NE(manager.chatRoomInfoDb(), nullptr);
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/database";
    // The folder gets the entries that a simple delete misses: a nested folder, a hidden file and
    // a link to a folder outside.
    QDir().mkpath(data + "/u/nested");
    QFile(data + "/.hidden").open(QIODevice::WriteOnly);
    const QString outside = databasePath("outside");
    QDir().mkpath(outside);
    QFile(outside + "/keep").open(QIODevice::WriteOnly);
    // The link itself must go, but its target must not be followed: the file keep lies behind it
    // and is checked at the end.
    QFile::link(outside, data + "/link");

    manager.removeAllUserDatabases();
    EXPECT_TRUE(QDir(userDbRoot()).exists());
    // Hidden entries have to be asked for, or a leftover such as .hidden would pass as an empty
    // folder.
    EXPECT_TRUE(QDir(userDbRoot()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(
        QDir(data).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside + "/keep"));
}
