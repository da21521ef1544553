#include "game/pbz/PbzModInstaller.h"
#include "game/BuddyPlayStatus.h"
#include "game/pbz/PbzGameDataReceiver.h"
#include "game/pbz/PbzGameDataSession.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lumiaro;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// A game folder whose executable lies in a sub-folder, as the installed-game lookup finds it.
class GameFolder : public testing::Test {
protected:
    GameFolder()
    {
        const QString exe = root.filePath("Binaries/Win64/PBZ-Win64-Shipping.exe");
        writeFile(exe, "game");
        pluginDir = QFileInfo(exe).absolutePath();
        setPbzGameLocator(
            [root = root.path(), exe] { return std::optional<PbzGameLocation>({root, exe}); });
    }
    ~GameFolder() override { setPbzGameLocator({}); }

    QString installed(const QString& relative) const { return QDir(pluginDir).filePath(relative); }

    QTemporaryDir root;
    QString pluginDir;
};

}

TEST(PbzPayload, IsCompleteBesideTheProgramAndOnlyEnabledMayBeEmpty)
{
    EXPECT_EQ(missingPayloadFiles(pbzPayloadDir()), QStringList());

    QTemporaryDir copy;
    for (const QString& entry : pbzPluginManifest())
        writeFile(copy.filePath(entry), entry.endsWith("enabled.txt") ? "" : "x");
    EXPECT_EQ(missingPayloadFiles(copy.path()), QStringList());
    writeFile(copy.filePath("ue4ss/UE4SS-settings.ini"), "");
    EXPECT_EQ(missingPayloadFiles(copy.path()), QStringList{"ue4ss/UE4SS-settings.ini"});
    EXPECT_EQ(missingPayloadFiles(copy.filePath("absent")), pbzPluginManifest());
}

TEST_F(GameFolder, InstallsIntoTheExecutableFolderAndIsCurrentDespiteExtraFiles)
{
    EXPECT_EQ(resolvePbzInstallTarget().pluginDir, QDir::toNativeSeparators(pluginDir));
    EXPECT_FALSE(isPbzPluginCurrent({}));

    QString error;
    ASSERT_TRUE(GameSkillsLauncher::installPlugin(pluginDir, &error)) << error.toStdString();
    EXPECT_TRUE(isPbzPluginCurrent({}));
    writeFile(installed("ue4ss/UE4SS.log"), "a log of the host");
    writeFile(installed("ue4ss/Mods/OtherMod/Scripts/main.lua"), "print(1)");
    EXPECT_TRUE(isPbzPluginCurrent({}));

    writeFile(installed("ue4ss/UE4SS-settings.ini"), "changed");
    EXPECT_EQ(differingPluginFiles(pluginDir, pbzPayloadDir()),
              QStringList{"ue4ss/UE4SS-settings.ini"});
    ASSERT_TRUE(GameSkillsLauncher::installPlugin(pluginDir, &error));
    EXPECT_TRUE(isPbzPluginCurrent(pluginDir));
}

TEST_F(GameFolder, UninstallsTheModAloneAndToleratesItsAbsence)
{
    ASSERT_TRUE(GameSkillsLauncher::installPlugin(pluginDir));
    QString error;
    ASSERT_TRUE(GameSkillsLauncher::uninstallMod(pluginDir, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed("ue4ss/Mods/PBZGameDataCollector")));
    for (const char* kept :
         {"dwmapi.dll", "ue4ss/UE4SS.dll", "ue4ss/Mods/shared/UEHelpers/UEHelpers.lua"})
        EXPECT_TRUE(QFileInfo(installed(kept)).isFile()) << kept;
    EXPECT_FALSE(isPbzPluginCurrent({}));
    EXPECT_TRUE(GameSkillsLauncher::uninstallMod(pluginDir, &error));
}

TEST_F(GameFolder, RefusesLinksAndMisplacedModFilesBeforeTouchingAnything)
{
    QTemporaryDir elsewhere;
    QDir(pluginDir).mkpath("ue4ss");
    ASSERT_TRUE(QFile::link(elsewhere.path(), installed("ue4ss/Mods")));
    QString error;
    EXPECT_FALSE(GameSkillsLauncher::installPlugin(pluginDir, &error));
    EXPECT_EQ(error, "游戏目录无法写入，请检查游戏安装位置后重试");
    EXPECT_FALSE(QFileInfo::exists(installed("dwmapi.dll")));
    QFile::remove(installed("ue4ss/Mods"));

    ASSERT_TRUE(GameSkillsLauncher::installPlugin(pluginDir));
    const QString script = installed("ue4ss/Mods/PBZGameDataCollector/Scripts/main.lua");
    QFile::remove(script);
    QDir().mkpath(script);
    EXPECT_FALSE(GameSkillsLauncher::uninstallMod(pluginDir, &error));
    EXPECT_EQ(error, "插件文件位置异常，未执行卸载，请联系客服处理");
    EXPECT_TRUE(QFileInfo::exists(installed("ue4ss/Mods/PBZGameDataCollector/enabled.txt")));

    EXPECT_FALSE(GameSkillsLauncher::installPlugin(QString(), &error));
    EXPECT_EQ(error, "未找到游戏安装目录");
}

TEST_F(GameFolder, ATargetThatIsAFileIsNoGameFolder)
{
    const QString file = installed("PBZ-Win64-Shipping.exe");
    QString error;
    EXPECT_FALSE(GameSkillsLauncher::installPlugin(file, &error));
    EXPECT_EQ(error, "未找到游戏安装目录");
    EXPECT_FALSE(GameSkillsLauncher::uninstallMod(file, &error));
    EXPECT_EQ(error, "未找到游戏安装目录");
    EXPECT_FALSE(removePbzModFiles(file, nullptr)) << "the text for the user is optional";
    EXPECT_EQ(QFileInfo(file).size(), 4) << "the game itself is untouched";
}

TEST(PbzInstallTarget, FallsBackToTheRootWithoutAnExecutableAndIsEmptyWithoutTheGame)
{
    testing_support::LogCapture log;
    setPbzGameLocator([] { return std::optional<PbzGameLocation>({"/games/PBZ", ""}); });
    EXPECT_EQ(resolvePbzInstallTarget().pluginDir, "/games/PBZ");
    EXPECT_EQ(log.count("未取得游戏 exe 路径，安装目标退回游戏根目录: /games/PBZ"), 1);
    setPbzGameLocator({});
    EXPECT_EQ(resolvePbzInstallTarget().pluginDir, "");
    EXPECT_EQ(log.count("未找到 PBZ 安装目录"), 1);
}

TEST_F(GameFolder, ServesGameDataOnlyWhileTheGameIsPlayedWithTheCurrentMod)
{
    PbzGameDataReceiver receiver;
    PbzGameDataSession session(&receiver);

    session.onPlayStatusChanged(true, "5");
    EXPECT_FALSE(receiver.isRunning());
    ASSERT_TRUE(GameSkillsLauncher::installPlugin(pluginDir));
    session.onPlayStatusChanged(true, " 5");
    EXPECT_FALSE(receiver.isRunning());
    session.onPlayStatusChanged(true, "5");
    EXPECT_TRUE(receiver.isRunning());
    session.onPlayStatusChanged(true, "5");
    EXPECT_TRUE(session.active());
    session.onPlayStatusChanged(true, "3");
    EXPECT_FALSE(receiver.isRunning());

    session.onPlayStatusChanged(true, "5");
    EXPECT_TRUE(receiver.isRunning());
    session.stop();
    EXPECT_FALSE(receiver.isRunning());
    session.onPlayStatusChanged(true, "3");
    session.onPlayStatusChanged(true, "5");
    EXPECT_FALSE(receiver.isRunning());
}
