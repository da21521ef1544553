/*
 * Pins down the agent list's file format and how AgentInfoStorage behaves when reading or saving
 * goes wrong. The helpers build the expected bytes independently of the storage: a version and a
 * count, then each agent as a length followed by its protobuf message, with all numbers as four
 * little-endian bytes. Tests compare these bytes with the saved file or write damaged ones for the
 * storage to load. Others cover a folder that cannot be created, a write cut short, the file's
 * name and the user ids that are refused.
 */
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "support/LogCapture.h"

#include "account/AgentInfoStorage.h"
#include "account/UserFolders.h"
#include "proto/e_common.pb.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using nexo::qz::common::AgentInfo;

AgentInfo agent(const std::string& id, const std::string& name = "名字")
{
    AgentInfo info;
    info.set_agent_id(id);
    info.set_name(name);
    info.set_nick_name(name + "昵称");
    return info;
}

// Writes the low byte first whatever the machine's own order: 1000 becomes e8 03 00 00.
QByteArray int32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray record(const AgentInfo& info)
{
    const std::string bytes = info.SerializeAsString();
    return int32(quint32(bytes.size())) + QByteArray::fromStdString(bytes);
}

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
// on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that is missing or cannot be opened gives the same empty result as an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// While it lives, no file of this process grows beyond `bytes`, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // fails with an error that the storage can report.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one keeps its value, since a process without
        // privileges could not raise it again in the destructor.
        const rlimit limit{bytes, m_before.rlim_max};
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so no write can meet the small limit with
        // the default action in force.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool active() const { return m_active; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_active = false;
};

std::vector<std::string> ids(const std::vector<AgentInfo>& agents)
{
    std::vector<std::string> found;
    for (const AgentInfo& info : agents)
        found.push_back(info.agent_id());
    return found;
}

}

TEST(AgentListFile, WritesVersionCountAndRecordsInListOrder)
{
    const auto storage = AgentInfoStorage::forUser("10086");
    ASSERT_TRUE(storage);
    const std::vector<AgentInfo> agents = {agent("a1"), agent("a2", "二"), agent("a3")};
    ASSERT_TRUE(storage->save(agents));

    // Compared byte for byte, so a change of field order, number width or version shows up here
    // even if loading still works.
    const QByteArray expected =
        int32(1) + int32(3) + record(agents[0]) + record(agents[1]) + record(agents[2]);
    EXPECT_EQ(readFile(storage->path()), expected);
    EXPECT_EQ(ids(storage->load()), (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST(AgentListFile, ReadsWhatADamagedFileStillHolds)
{
    const QByteArray first = record(agent("a1"));
    const QByteArray second = record(agent("a2"));
    const QByteArray third = record(agent("a3"));
    // The length of 3 is correct but the bytes do not parse as a message, so the reader can step
    // over them to the next record.
    const QByteArray damaged = int32(3) + QByteArray("\xff\xff\xff", 3);
    // A record that does not parse is skipped and the one after it is still read, whereas data
    // that ends too soon stops the reading and keeps what came before. The count does not decide
    // how much is loaded: 0x7fffffff and -5 both give the one agent that is present. A file
    // shorter than the eight header bytes, or with version 2, gives nothing.
    const struct {
        const char* what;
        QByteArray content;
        std::vector<std::string> ids;
        const char* logged;
    } cases[] = {
        {"header only", int32(1) + int32(7), {}, "load: 成功加载 0 条数据"},
        {"too short", int32(1) + QByteArray(3, '\0'), {}, "load: 文件格式无效，大小不足"},
        {"newer version", int32(2) + int32(1) + first, {}, "当前版本 1，文件版本 2"},
        {"cut in the third record",
         int32(1) + int32(3) + first + second + third.left(5),
         {"a1", "a2"},
         "load: 数据不完整，预期"},
        {"a length beyond the end",
         int32(1) + int32(2) + first + int32(1000) + "abc",
         {"a1"},
         "预期 1000 字节，实际 3 字节"},
        {"a damaged record",
         int32(1) + int32(3) + first + damaged + second,
         {"a1", "a2"},
         "load: 反序列化消息失败"},
        {"a count no file can hold",
         int32(1) + int32(0x7fffffff) + first,
         {"a1"},
         "load: 成功加载 1 条数据"},
        {"a negative count",
         int32(1) + int32(quint32(-5)) + first + "\x01",
         {"a1"},
         "load: 成功加载 1 条数据"},
    };
    const auto storage = AgentInfoStorage::forUser("10086");
    ASSERT_TRUE(storage);
    for (const auto& [what, content, expected, logged] : cases) {
        SCOPED_TRACE(what);
        writeFile(storage->path(), content);
        // A new capture for each case, so that an earlier case's lines cannot add to the count of
        // one.
        testing_support::LogCapture log;
        EXPECT_EQ(ids(storage->load()), expected);
        EXPECT_EQ(log.count(logged), 1);
    }
}

TEST(AgentListFile, KeepsTheFileWhenThereIsNothingToSave)
{
    const auto storage = AgentInfoStorage::forUser("10086");
    ASSERT_TRUE(storage->save({agent("a1")}));
    const QByteArray before = readFile(storage->path());

    // Saving an empty list reports false and leaves the file untouched, so it cannot be used to
    // clear the list.
    EXPECT_FALSE(storage->save({}));
    EXPECT_EQ(readFile(storage->path()), before);
}

TEST(AgentListFile, ReportsASaveThatCannotReachTheDisk)
{
    // A file stands where the user's folder should be.
    writeFile(userDbRoot(), "not a folder");
    const auto storage = AgentInfoStorage::forUser("10086");
    testing_support::LogCapture log;
    EXPECT_FALSE(storage->save({agent("a1")}));
    EXPECT_EQ(log.count("save: 创建目录失败"), 1);
    EXPECT_EQ(log.count("save: 成功保存"), 0);
}

TEST(AgentListFile, ASaveThatCannotBeWrittenWholeLeavesTheSavedListIntact)
{
    const auto storage = AgentInfoStorage::forUser("10086");
    ASSERT_TRUE(storage->save({agent("a1"), agent("a2")}));
    const QByteArray before = readFile(storage->path());

    // Declared outside the block so that the result is checked after the limit is lifted; the
    // limit covers the whole process, including any file the test output goes to.
    bool saved = true;
    {
        // The disk fills up after the first few bytes of the new list.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        // Version, count and first length take 12 bytes, so a limit of 16 falls inside the first
        // record, whose name alone has 200 characters.
        saved = storage->save({agent("b1", std::string(200, 'x')), agent("b2")});
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(storage->path()), before);
    EXPECT_EQ(ids(storage->load()), (std::vector<std::string>{"a1", "a2"}));
    const QFileInfo file(storage->path());
    EXPECT_EQ(file.dir().entryList(QDir::Files), QStringList{file.fileName()})
        << "no part of the new list is left beside it";
}

TEST(AgentListFile, IsNamedForTheEnvironment)
{
    const struct {
        int environment;
        const char* name;
    } cases[] = {
        {0, "/db/10086/agent_list_prod.pb"},
        {1, "/db/10086/agent_list_test.pb"},
        {2, "/db/10086/agent_list_prod.pb"},
    };
    for (const auto& [environment, name] : cases) {
        QvstConfig::instance().globalStore().setInt(QString(ConfigKeys::Environment), environment);
        // The value is stored first, because reload() has to run after the change for the next
        // path to follow it. Of the three values just 1 leads to the test file; 0 and 2 share the
        // other name.
        lumiaro::EnvironmentManager::reload();
        EXPECT_TRUE(AgentInfoStorage::forUser("10086")->path().endsWith(name)) << environment;
    }
}

TEST(AgentListFile, RefusesAUserIdThatIsNoFolderName)
{
    // The id becomes a folder name, so anything that could lead elsewhere or is no valid name on
    // Windows is refused on every platform: separators, dots alone, device names even with an
    // extension, a colon, a trailing dot and control characters.
    for (const QString& id : QStringList{"", ".", "..", "../10086", "a/b", "a\\b", "CON", "nul.txt",
                                         "x:y", "ends.", "tab\tin"})
        EXPECT_FALSE(AgentInfoStorage::forUser(id)) << id.toStdString();
    EXPECT_EQ(userDbFolder("../10086"), QString());
    EXPECT_TRUE(userDbFolder("10086").endsWith("/db/10086"));
}
