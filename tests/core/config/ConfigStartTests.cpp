#include "support/BuildFolders.h"
#include "support/LogCapture.h"

#include "core/config/KeyVault.h"
#include "core/config/QvstConfig.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct PeerRun {
    int exitCode;
    QString output;
    QStringList log;
};

PeerRun runPeer(const QStringList& arguments)
{
    QProcess peer;
    peer.start(
        QString::fromStdString((test::buildFolder() / "tests/core/config/config_peer").string()),
        arguments);
    peer.waitForFinished(30000);
    return {peer.exitCode(), QString::fromUtf8(peer.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(peer.readAllStandardError()).split('\n', Qt::SkipEmptyParts)};
}

int lineOf(const QStringList& log, const QString& part, int from = 0)
{
    for (int i = from; i < log.size(); ++i) {
        if (log[i].contains(part))
            return i;
    }
    return -1;
}

QString configFolder()
{
    return QString::fromStdString((platform::roamingAppDataFolder() / "lumiaro").string());
}

}

TEST(ConfigStart, FirstStartMakesTheKeyAndSecondStartReadsItBack)
{
    const PeerRun first = runPeer({"set", "Probe", "kept"});
    ASSERT_EQ(first.exitCode, 0);
    const int keySaved = lineOf(first.log, "QVST 密钥已生成并保存: ");
    const int globalReady = lineOf(first.log, "QVST 实例就绪: mmapID=lumiaro_global, count=0");
    const int userReady = lineOf(first.log, "QVST 实例就绪: mmapID=lumiaro_user, count=0");
    EXPECT_GE(keySaved, 0);
    EXPECT_GT(globalReady, keySaved);
    EXPECT_GT(userReady, globalReady);
    EXPECT_GE(lineOf(first.log, "QVST 初始化完成: root=" + configFolder() + "/qvst, 加密=AES-256"),
              0);

    const QString keyPath = configFolder() + "/qvst.key";
    ASSERT_TRUE(QFile::exists(keyPath));
    EXPECT_EQ(QFileInfo(keyPath).permissions()
                  & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                      | QFileDevice::WriteUser),
              0);
    EXPECT_TRUE(QFileInfo::exists(configFolder() + "/qvst/lumiaro_global.crc"));

    const PeerRun second = runPeer({"get", "Probe"});
    EXPECT_EQ(second.output, "kept");
    EXPECT_EQ(lineOf(second.log, "QVST 密钥"), -1) << "the key was read back without a word";
    EXPECT_GE(lineOf(second.log, "QVST 实例就绪: mmapID=lumiaro_global, count=1"), 0);
}

TEST(ConfigStart, AGarbageKeyFileIsReplacedAndTheOldValuesAreGone)
{
    ASSERT_EQ(runPeer({"set", "Probe", "kept"}).exitCode, 0);
    const QString keyPath = configFolder() + "/qvst.key";
    const QByteArray sealed = [&] {
        QFile file(keyPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    const QByteArray damaged[] = {
        QByteArray("not a key at all"),
        QByteArray(sealed).replace(sealed.size() - 1, 1, QByteArray(1, char(sealed.back() ^ 1))),
        QByteArray(),
    };
    for (const QByteArray& garbage : damaged) {
        {
            QFile file(keyPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbage);
        }
        const PeerRun run = runPeer({"get", "Probe"});
        EXPECT_EQ(run.output, "(none)") << garbage.toHex().constData();
        EXPECT_GE(
            lineOf(run.log, "QVST 密钥读取失败，将重新生成（历史加密配置不可读）: " + keyPath), 0);
        EXPECT_GE(lineOf(run.log, "QVST 密钥已生成并保存: " + keyPath), 0);
        ASSERT_EQ(runPeer({"set", "Probe", "kept"}).exitCode, 0);
    }
    EXPECT_EQ(runPeer({"get", "Probe"}).output, "kept") << "the new key works from then on";
}

TEST(ConfigStart, AKeySealedUnderAnotherSecretDoesNotOpen)
{
    ASSERT_EQ(runPeer({"set", "Probe", "kept"}).exitCode, 0);
    const QString secret = QString::fromStdString(
        (platform::localAppDataFolder() / "lumiaro" / "qvst.secret").string());
    ASSERT_TRUE(QFile::exists(secret));
    ASSERT_TRUE(QFile::remove(secret));
    const PeerRun run = runPeer({"get", "Probe"});
    EXPECT_EQ(run.output, "(none)");
    EXPECT_GE(lineOf(run.log, "QVST 密钥读取失败"), 0);
}

// A secret that may not be used is replaced together with the key it no longer opens, else every
// start would make a key for that run only and lose what the run before stored.
TEST(ConfigStart, ARefusedSecretIsReplacedSoTheNextKeyIsKept)
{
    const QString secret = QString::fromStdString(
        (platform::localAppDataFolder() / "lumiaro" / "qvst.secret").string());
    const auto exposed = [&] {
        QFile::setPermissions(secret, QFile::permissions(secret) | QFileDevice::ReadOther);
    };
    const auto cut = [&] {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(7);
    };
    const std::function<void()> damages[] = {exposed, cut};
    for (const auto& damage : damages) {
        ASSERT_EQ(runPeer({"set", "Probe", "kept"}).exitCode, 0);
        ASSERT_TRUE(QFile::exists(secret));
        damage();

        const PeerRun first = runPeer({"set", "Probe", "again"});
        ASSERT_EQ(first.exitCode, 0);
        EXPECT_EQ(lineOf(first.log, "CryptProtectData 失败"), -1);
        EXPECT_GE(lineOf(first.log, "QVST 密钥已生成并保存: "), 0);
        EXPECT_EQ(QFileInfo(secret).permissions()
                      & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                         | QFileDevice::WriteOther),
                  0);

        const PeerRun second = runPeer({"get", "Probe"});
        EXPECT_EQ(second.output, "again");
        EXPECT_EQ(lineOf(second.log, "QVST 密钥"), -1);
    }
}

// Only a secret that was read and found unfit is replaced. One that is there but cannot be opened
// at the moment stays, or a passing failure would lose for good everything sealed under it.
TEST(KeyVault, ASecretThatCannotBeOpenedNowIsLeftInPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("qvst.secret");
    const KeyVault vault(path);
    const auto sealed = vault.seal("kept", "probe");
    ASSERT_TRUE(sealed);
    ASSERT_TRUE(QFile::rename(path, path + ".aside"));

    // Nothing can open a socket as a file, whoever runs the case.
    const int unopenable = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(unopenable, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::copy(native.begin(), native.end(), address.sun_path);
    ASSERT_EQ(::bind(unopenable, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    EXPECT_FALSE(vault.seal("next", "probe"));
    EXPECT_FALSE(QFileInfo(path).isFile());
    ::close(unopenable);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".aside", path));
    EXPECT_EQ(vault.open(*sealed, "probe"), QByteArray("kept"));
}

TEST(ConfigStore, WrappersAnswerDefaultsAndReportRefusals)
{
    testing_support::LogCapture log;
    QvstStore& store = QvstConfig::instance().globalStore();
    ASSERT_TRUE(store.isAvailable());

    EXPECT_EQ(store.getInt64("missing"), 0);
    EXPECT_EQ(store.getString("missing", "fallback"), "fallback");
    ASSERT_TRUE(store.setBytes("empty", QByteArray()));
    EXPECT_EQ(store.getBytes("empty", "fallback"), "fallback");
    EXPECT_EQ(store.dump("empty"), "(空)");

    ASSERT_TRUE(store.setBytes("bytes", QByteArray("\x01\xab", 2)));
    EXPECT_EQ(store.dump("bytes"), "01 AB");
    ASSERT_TRUE(store.setInt("number", 200));
    EXPECT_EQ(store.dump("number"), "(读取失败)");
    EXPECT_EQ(store.dump("missing"), "(读取失败)");

    const int before = log.lines().size();
    EXPECT_TRUE(store.remove("missing"));
    EXPECT_EQ(log.lines().size(), before) << "removing a missing key is silent";

    EXPECT_FALSE(store.setString("", "value"));
    EXPECT_EQ(log.count("配置写入失败: mmapID=lumiaro_global, key="), 1);

    ASSERT_TRUE(store.setDouble("double", 2.5));
    EXPECT_EQ(store.getDouble("double", 0), 2.5);
    ASSERT_TRUE(store.setBool("bool", true));
    EXPECT_TRUE(store.getBool("bool", false));
    EXPECT_TRUE(store.allKeys().contains("bool"));
    EXPECT_EQ(qvstRootDir(), configFolder() + "/qvst");
}
