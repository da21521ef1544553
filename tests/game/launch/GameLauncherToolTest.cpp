#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/game/FakeGame.h"

#include "game/launch/GameLauncherTool.h"
#include "platform/Registry.h"

#include "support/server/Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using lumiaro::game::GameLaunchConfig;
using lumiaro::game::GameLauncherTool;

/// A compatibility layer's prefix of the test's own, whose drive C holds the files written.
class Drives : public testing::Test {
protected:
    Drives()
    {
        ::setenv("WINEPREFIX", m_prefix.toUtf8().constData(), 1);
        QDir().mkpath(driveC());
    }
    ~Drives() override { ::unsetenv("WINEPREFIX"); }

    QString driveC() const { return m_prefix + "/dosdevices/c:"; }

    /// An executable at `windowsRelative` under C:, which writes its arguments to `record`.
    QString program(const QString& windowsRelative, const QString& record = {})
    {
        const QString path = driveC() + "/" + QString(windowsRelative).replace('\\', '/');
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QString target = record.isEmpty() ? "/dev/null" : record;
        file.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(target).toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return QFileInfo(path).absoluteFilePath();
    }

    QString scratch(const QString& name) const { return m_prefix + "/" + name; }

private:
    /// A prefix of each case's own, also where all cases run in one process.
    static QString freshPrefix()
    {
        static int made = 0;
        const std::string name =
            "wine-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        return QString::fromStdString((testing_support::privateRoot() / name).string());
    }

    QString m_prefix = freshPrefix();
};

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

GameLaunchConfig naraka()
{
    GameLaunchConfig config;
    config.gameId = "4";
    config.gameName = "永劫无间";
    config.processName = QStringLiteral("naraka-%1.exe").arg(::getpid());
    config.registryPath = "HKEY_CURRENT_USER\\Software\\Netease\\Naraka";
    config.registryValue = "InstallPath";
    config.relativePath = "bin/NarakaLauncher.exe";
    return config;
}

/// `path` as the quoted first word of a desktop entry's "Exec" line: inside the quotes '"', '`',
/// '$' and '\\' take a backslash, the value's own backslashes are doubled, and so is a '%'.
QString quotedExecWord(const QString& path)
{
    QString word = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == '%')
            word += "%%";
        else if (QStringLiteral("\"`$\\").contains(c))
            word += QStringLiteral("\\\\") + (c == '\\' ? QStringLiteral("\\\\") : QString(c));
        else
            word += c;
    }
    return word + '"';
}

GameLauncherTool::Pickers answering(QStringList files, QString folder = {})
{
    auto answers = std::make_shared<QStringList>(std::move(files));
    return {[answers](const QString&, const QString&, const QString&) {
                return answers->isEmpty() ? QString() : answers->takeFirst();
            },
            [folder](const QString&, const QString&) { return folder; }};
}

}

TEST(LauncherPaths, TakeTheExecutableOutOfARegistryValue)
{
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"  ", ""},
        {R"("C:\Games\Steam\steam.exe" -silent)", R"(C:\Games\Steam\steam.exe)"},
        {R"("C:\Games\open)", R"(C:\Games\open)"},
        {R"(C:\Games\Launcher.EXE --switch)", R"(C:\Games\Launcher.EXE)"},
        {R"( D:\Games\Naraka )", R"(D:\Games\Naraka)"},
    };
    for (const auto& [value, path] : cases)
        EXPECT_EQ(GameLauncherTool::extractExePath(value), path) << value;
}

TEST(LauncherPaths, ReadTheRegistryUnderItsTwoRootsOnly)
{
    testing_support::LogCapture log;
    platform::registry::write("Software\\A", "Path", "C:\\A");
    platform::registry::write("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\B", "", "C:\\B");
    ::setenv("LUMIARO_TEST_GAMES", "D:\\Games", 1);
    platform::registry::write("Software\\C", "Path", "%LUMIARO_TEST_GAMES%\\C");

    EXPECT_EQ(GameLauncherTool::readRegistryString("hkey_current_user\\Software\\A", "path"),
              "C:\\A");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKCU\\Software\\A", "Path"), "C:\\A");
    EXPECT_EQ(GameLauncherTool::readRegistryString("hklm\\Software\\B", ""), "C:\\B");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKCU\\Software\\C", "Path"), "D:\\Games\\C");
    // An expansion too long for a path keeps the value as written.
    ::setenv("LUMIARO_TEST_LONG", ("D:\\" + std::string(300, 'x')).c_str(), 1);
    platform::registry::write("Software\\D", "Path", "%LUMIARO_TEST_LONG%\\D");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKCU\\Software\\D", "Path"),
              "%LUMIARO_TEST_LONG%\\D");
    // The room counts the character that ends the text: 258 characters fit, 259 do not.
    for (const auto& [length, fits] : {std::pair{258, true}, std::pair{259, false}}) {
        const std::string expanded = "D:\\" + std::string(length - 3, 'x');
        ::setenv("LUMIARO_TEST_LONG", expanded.c_str(), 1);
        platform::registry::write("Software\\D", "Path", "%LUMIARO_TEST_LONG%");
        EXPECT_EQ(GameLauncherTool::readRegistryString("HKCU\\Software\\D", "Path").toStdString(),
                  fits ? expanded : "%LUMIARO_TEST_LONG%")
            << length;
    }
    ::unsetenv("LUMIARO_TEST_LONG");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKLM\\Software\\A", "Path"), "");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKEY_CLASSES_ROOT\\Software\\A", "Path"), "");
    EXPECT_EQ(log.count("不支持的注册表根键: HKEY_CLASSES_ROOT"), 1);

    // The 64-bit view's key, once it opens, is the one read, with or without the value.
    platform::registry::write("HKEY_LOCAL_MACHINE\\Software\\E", "Other", "x");
    platform::registry::write("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\E", "Path", "C:\\E");
    EXPECT_EQ(GameLauncherTool::readRegistryString("HKLM\\Software\\E", "Path"), "");
    EXPECT_EQ(log.count("无法打开注册表键（64/32 位视图均未命中）: HKLM\\Software\\E"), 0);
    EXPECT_EQ(log.count("无法打开注册表键（64/32 位视图均未命中）: HKLM\\Software\\A"), 1);
}

TEST_F(Drives, ALauncherIsFoundBesideTheRegisteredProgramOrAsIt)
{
    const QString steam = program("Games\\Steam\\steam.exe");
    platform::registry::write("Software\\Valve\\Steam", "Command",
                              R"("C:\Games\Steam\steam.exe" -silent)");
    const QString key = "HKCU\\Software\\Valve\\Steam";
    EXPECT_EQ(GameLauncherTool::resolveLauncherPath(key, "Command", "steam.exe", {}, {}), steam);

    const QString beside = program("Games\\Steam\\bin/helper.exe");
    EXPECT_EQ(GameLauncherTool::resolveLauncherPath(key, "Command", "bin/helper.exe", {}, {}),
              beside);
    EXPECT_EQ(GameLauncherTool::resolveLauncherPath(key, "Command", "missing.exe", {}, {}), steam);

    const QString fallback = program("Program Files\\Naraka\\NarakaLauncher.exe");
    EXPECT_EQ(
        GameLauncherTool::resolveLauncherPath("HKCU\\Software\\None", "Path", "NarakaLauncher.exe",
                                              {}, {"", "C:\\Nowhere", "C:\\Program Files\\Naraka"}),
        fallback);
    EXPECT_EQ(GameLauncherTool::resolveLauncherPath({}, {}, "x.exe", {}, {}), "");
}

TEST(LauncherPaths, AProcessIsFoundRunningInAnyLetterCase)
{
    const std::string name = "lol-" + std::to_string(::getpid()) + ".exe";
    test::FakeGame game({.windowsPath = "C:\\Riot\\" + name, .window = false});
    EXPECT_TRUE(GameLauncherTool::isProcessRunning(QString::fromStdString(name).toUpper()));
    EXPECT_FALSE(GameLauncherTool::isProcessRunning(""));
    game.end();
    EXPECT_FALSE(GameLauncherTool::isProcessRunning(QString::fromStdString(name)));
}

TEST_F(Drives, StartsTheRegisteredLauncherWithItsArgumentsAndCompanions)
{
    const QString record = scratch("launcher-arguments");
    const QString companionRecord = scratch("companion-arguments");
    const QString launcher = program("Games\\Naraka\\bin\\NarakaLauncher.exe", record);
    const QString companion = program("Tools\\overlay.exe", companionRecord);
    platform::registry::write("Software\\Netease\\Naraka", "InstallPath", "C:\\Games\\Naraka");

    GameLauncherTool tool;
    GameLaunchConfig config = naraka();
    config.arguments = {"-launch", "naraka"};
    config.companions = {{"overlay", "C:\\Tools\\overlay.exe", {"--quiet"}, {}}};
    tool.setGameConfig(config);
    QSignalSpy finished(&tool, &GameLauncherTool::gameLaunchFinished);
    const auto result = tool.launch();

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "永劫无间 正在启动");
    EXPECT_EQ(result.launcherPath, launcher);
    EXPECT_EQ(result.method, "通过游戏登录器启动（带参数）");
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return readAll(record) == "-launch naraka"; }));
    ASSERT_TRUE(test::waitUntil([&] { return readAll(companionRecord) == "--quiet"; }));
}

TEST_F(Drives, ARunningGameIsNotStartedAgain)
{
    GameLaunchConfig config = naraka();
    test::FakeGame game(
        {.windowsPath = "C:\\Naraka\\" + config.processName.toStdString(), .window = false});
    GameLauncherTool tool;
    tool.setGameConfig(config);
    QSignalSpy finished(&tool, &GameLauncherTool::gameLaunchFinished);
    QSignalSpy running(&tool, &GameLauncherTool::gameAlreadyRunning);
    const auto result = tool.launch();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "永劫无间 正在运行");
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(running.count(), 1);
    EXPECT_EQ(running.at(0).at(0).toString(), "永劫无间 正在运行，请在系统托盘或任务栏查找");
}

TEST_F(Drives, WithoutALauncherTheUsersPickDecides)
{
    const QString record = scratch("picked-arguments");
    const QString picked = program("Picked\\NarakaLauncher.exe", record);
    QFile text(scratch("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    QFile shortcut(scratch("Naraka.desktop"));
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    shortcut.write(QStringLiteral("[Desktop Entry]\nType=Application\nExec=%1 --from-desktop\n")
                       .arg(quotedExecWord(picked))
                       .toUtf8());
    shortcut.close();
    QFile brokenLink(scratch("Broken.LNK"));
    ASSERT_TRUE(brokenLink.open(QIODevice::WriteOnly));
    brokenLink.write("not a link");
    brokenLink.close();

    const struct {
        GameLauncherTool::Pickers pickers;
        bool success;
        const char* message;
        const char* method;
    } cases[] = {
        {answering({}), false, "未找到游戏登录器", "用户取消了选择"},
        {answering({scratch("notes.txt")}), false, "未找到游戏登录器", "用户取消了选择"},
        {answering({scratch("Naraka.desktop")}), true, "正在启动 4...", "通过用户手动选择启动"},
        {answering({scratch("Broken.LNK")}, driveC() + "/Picked"), true, "正在启动 4...",
         "通过用户手动选择启动"},
    };
    for (const auto& [pickers, success, message, method] : cases) {
        GameLauncherTool tool;
        GameLaunchConfig config = naraka();
        config.gameName.clear();
        config.registryPath.clear();
        config.launcherProcessName = "NarakaLauncher.exe";
        tool.setGameConfig(config);
        tool.setPickers(pickers);
        const auto result = tool.launch();
        EXPECT_EQ(result.success, success) << message;
        EXPECT_EQ(result.message, message);
        EXPECT_EQ(result.method, method);
        if (success) {
            EXPECT_EQ(result.launcherPath, picked);
        }
    }
}
