/*
 * Logs through the program's own logger into real files and reads them back to check format,
 * cutting, Qt messages and threads. The fixture gives each of its tests an empty folder, and
 * reading flushes the logger first. The LogSetup tests check where the files go. The last two of
 * them change XDG_CONFIG_HOME for the whole process and leave it so, hence tests that need a
 * usable folder must run before them.
 */
#include "core/log/Log.h"
#include "core/log/LogSetup.h"
#include "sdk/trovik/TrovikLogger.h"
#include "support/TestFolders.h"

#include <QRegularExpression>
#include <QtLogging>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::filesystem::path logFolder()
{
    return appDataPath(kLogSubdir);
}

// Everything the program's logger wrote so far.
std::vector<std::string> loggedLines()
{
    Trovik::TrovikLoggerProxy::defaultProxy().flushLog(true);
    std::vector<std::string> lines;
    // The iterator gives files in no fixed order, so checks of lines by index rely on there being
    // a single log file.
    for (const auto& entry : std::filesystem::directory_iterator(logFolder())) {
        if (entry.path().extension() != ".ledra")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

/// The program's logger as it starts, with no log file yet.
void freshLogger()
{
    // The reset comes before the removal: a log file still open would go on taking lines after its
    // name is gone, and no reader would find them.
    Trovik::TrovikLoggerProxy::defaultProxy().reset();
    std::filesystem::remove_all(logFolder());
    initTrovikLogger();
}

class WriteLog : public testing::Test {
protected:
    void SetUp() override { freshLogger(); }
};

}

TEST_F(WriteLog, PrefixesTheLocalTimeAndTheTag)
{
    // 1LL << 40 does not fit 32 bits, so a wrongly sized argument would show in the text.
    writeLog(LogInfo, "Main", "version %s, %d windows, %lld bytes", "0.1.8.513", 3, 1LL << 40);
    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The anchored pattern must match the entire line, so extra text before or after it fails too.
    const QRegularExpression shape(QRegularExpression::anchoredPattern(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[Main\] )"
        R"(version 0\.1\.8\.513, 3 windows, 1099511627776 bytes)"));
    EXPECT_TRUE(shape.match(QString::fromStdString(lines[0])).hasMatch()) << lines[0];
}

TEST_F(WriteLog, CutsTagsAndLinesAndStillLogsThem)
{
    // The tag is cut to 1020 characters and keeps its closing bracket. A line is cut to 8191
    // characters with its prefix: the time takes 26 and "[Cut] " 6, which leaves 8159 of the
    // 10000.
    const std::string longTag(1500, 't');
    const std::string longText(10000, 'm');
    writeLog(LogDebug, nullptr, "no tag");
    writeLog(LogWarning, longTag.c_str(), "long tag");
    writeLog(LogError, "Cut", "%s", longText.c_str());
    writeLog(LogInfo, "Empty", "%s", "");

    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("] [] no tag"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] [" + std::string(1020, 't') + "] long tag"), std::string::npos);
    EXPECT_EQ(lines[2].size(), 8191u);
    EXPECT_EQ(lines[2].back(), 'm');
    EXPECT_EQ(lines[3].substr(lines[3].size() - 10), "] [Empty] ");
}

TEST_F(WriteLog, BringsQtMessagesUnderTheTagQt)
{
    installQtMessageBridge();
    qDebug("debug %d", 1);
    qInfo("info 中文");
    qWarning("warning");
    qCritical("critical");
    restoreQtMessageHandler();
    // Sent after the bridge is removed, so a fifth line in the log would mean it is still in
    // place.
    qWarning("after the bridge is gone");

    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), 4u);
    const char* texts[] = {"debug 1", "info 中文", "warning", "critical"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("] [QT] " + std::string(texts[i])), std::string::npos) << lines[i];
}

TEST_F(WriteLog, LogsFromManyThreadsAtOnce)
{
    constexpr int kThreads = 6;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                writeLog(LogInfo, "Worker", "thread=%d line=%d", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = loggedLines();
    // The exact count, 6 * 2000 = 12000, shows lost lines as well as two lines run together.
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    for (const std::string& line : lines)
        EXPECT_NE(line.find("] [Worker] thread="), std::string::npos) << line;
}

TEST(LogSetup, PutsTheLogAndItsConfigurationUnderTheRoamingFolder)
{
    initTrovikLogger();
    const std::filesystem::path roaming = std::getenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(std::filesystem::is_directory(roaming / "lumiaro/logs"));
    EXPECT_TRUE(std::filesystem::is_directory(roaming / "lumiaro/trovik_log_cfg"));
    char folder[260];
    ASSERT_TRUE(Trovik::TrovikLoggerProxy::defaultProxy().getLogDir(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), (roaming / "lumiaro/logs").string());
}

TEST(LogSetup, AppDataPathsJoinOnceAndRefuseWhatDoesNotFit)
{
    const std::string roaming = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(appDataPath(nullptr), roaming);
    EXPECT_EQ(appDataPath(""), roaming);
    EXPECT_EQ(appDataPath("lumiaro/logs"), roaming + "/lumiaro/logs");

    char buffer[kAppDataPathBufferSize];
    // The result is the length of the joined path: "/lumiaro" adds 8 characters.
    EXPECT_EQ(appDataSubdir(buffer, "lumiaro"), int(roaming.size() + 8));
    EXPECT_EQ(std::string(buffer), roaming + "/lumiaro");
    EXPECT_EQ(appDataSubdir(nullptr, "lumiaro"), -1);
    // Leaves room for the root, one slash and the terminating null. A name of this length gives
    // 511 characters; one more is refused with -1 instead of being cut.
    const std::size_t fits = kAppDataPathBufferSize - 1 - roaming.size() - 1;
    EXPECT_EQ(appDataSubdir(buffer, std::string(fits, 'a').c_str()), 511);
    EXPECT_EQ(appDataSubdir(buffer, std::string(fits + 1, 'a').c_str()), -1);

    // A root that already ends in a slash must not get a second one.
    setenv("XDG_CONFIG_HOME", (roaming + "/").c_str(), 1);
    EXPECT_EQ(appDataPath("x"), roaming + "/x");
}

TEST(LogSetup, SaysWhyWhenThereIsNoRoamingFolder)
{
    // A folder whose path does not fit the logger's buffer is as good as none.
    setenv("XDG_CONFIG_HOME", ("/" + std::string(kAppDataPathBufferSize, 'r')).c_str(), 1);
    Trovik::TrovikLoggerProxy::defaultProxy().reset();
    testing::internal::CaptureStderr();
    initTrovikLogger();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "[TrovikLogger] failed to resolve ledra log directory\n");
    char folder[260];
    EXPECT_FALSE(Trovik::TrovikLoggerProxy::defaultProxy().getLogDir(folder, sizeof folder));
    writeLog(LogInfo, "Main", "runs on without a log file");
}
