#include "support/TestFolders.h"

#include "game/detect/InstalledGames.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using namespace lumiaro::game::installed;

const QString kUninstall =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

/// A compatibility layer's prefix of the test's own, with drives C and D.
class Installed : public testing::Test {
protected:
    Installed()
    {
        ::setenv("WINEPREFIX", m_prefix.toUtf8().constData(), 1);
        QDir().mkpath(drive('c'));
        QDir().mkpath(drive('d'));
    }
    ~Installed() override { ::unsetenv("WINEPREFIX"); }

    QString drive(char letter) const { return m_prefix + "/dosdevices/" + QChar(letter) + ":"; }

    static QString file(const QString& path, const QByteArray& content = "MZ")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }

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

}

TEST(InstallPaths, ReadRegistryTextsAsPaths)
{
    ::setenv("LUMIARO_TEST_ROOT", "/opt/games", 1);
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"  ", ""},
        {R"("/opt/Uninstall/unins000.exe" /SILENT)", "/opt/Uninstall/unins000.exe"},
        {R"(""/opt/x)", "/opt/x"},
        {"/opt/games/pbz.exe,0", "/opt/games/pbz.exe"},
        {"ab,1", "ab,1"},
        {"%LUMIARO_TEST_ROOT%/PBZ/", "/opt/games/PBZ"},
    };
    for (const auto& [text, path] : cases)
        EXPECT_EQ(normalizeInstallPath(text), path) << text;
    // An expansion too long for a path keeps the text as written; the room counts the character
    // that ends the text, so 518 characters fit and 519 do not.
    for (const auto& [length, fits] : {std::pair{518, true}, std::pair{519, false}}) {
        const std::string expanded = "/" + std::string(length - 1, 'x');
        ::setenv("LUMIARO_TEST_LONG", expanded.c_str(), 1);
        EXPECT_EQ(normalizeInstallPath("%LUMIARO_TEST_LONG%").toStdString(),
                  fits ? expanded : "%LUMIARO_TEST_LONG%")
            << length;
    }
    ::unsetenv("LUMIARO_TEST_LONG");
}

TEST_F(Installed, FindsGameFiveInASteamLibraryThroughItsManifest)
{
    const QString steam =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Steam";
    const QString library = drive('d') + "/SteamLibrary";
    file(steam + "/steamapps/libraryfolders.vdf",
         QStringLiteral("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"%1\"\n\t}\n"
                        "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n")
             .arg(steam)
             .toUtf8());
    file(library + "/steamapps/appmanifest_4115450.acf",
         "\"AppState\"\n{\n\t\"appid\"\t\t\"4115450\"\n\t\"installdir\"\t\t\"Phantom Blade Zero "
         "X\"\n}\n");
    const QString game = file(library + "/steamapps/common/Phantom Blade Zero X/PBZ.exe");

    const auto record = detectInstalledGame(5);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->installed);
    EXPECT_EQ(record->source, Source::Libraries);
    EXPECT_EQ(record->gameExePath, game);
    EXPECT_EQ(record->launcherExePath, game);
    EXPECT_EQ(record->installDir, QFileInfo(game).absolutePath());
}

TEST_F(Installed, TakesASteamLibraryPathAsTheFileWritesIt)
{
    const QString steam =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Steam";
    const struct {
        const char* written;
        const char* folder;
    } cases[] = {
        {R"(D:\\Games, Steam)", "/Games, Steam"},
        {R"(D:\\Steam Library 2\\)", "/Steam Library 2"},
        {R"(D:\\Games.exe lib\\Steam)", "/Games.exe lib/Steam"},
    };
    for (const auto& [written, folder] : cases) {
        SCOPED_TRACE(written);
        const QString library = drive('d') + QString::fromUtf8(folder);
        file(steam + "/steamapps/libraryfolders.vdf",
             QByteArray("\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"") + written
                 + "\"\n\t}\n}\n");
        const QString game = file(library + "/steamapps/common/PBZ/PBZ.exe");
        const auto record = detectInstalledGame(5);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->source, Source::Libraries);
        EXPECT_EQ(record->gameExePath, game);
        QDir(drive('d')).removeRecursively();
        QDir().mkpath(drive('d'));
    }
}

TEST_F(Installed, FollowsAnUninstallerUpToTheGamesOwnLimit)
{
    platform::registry::write((kUninstall + "\\KORVESSA live").toStdString(), "DisplayName",
                              "KORVESSA");
    platform::registry::write((kUninstall + "\\KORVESSA live").toStdString(), "UninstallString",
                              R"("C:\Games\K\a\b\c\d\e\unins.exe" /S)");
    file(drive('c') + "/Games/K/a/b/c/d/e/unins.exe");
    const QString game =
        file(drive('c') + "/Games/K/ShooterGame/Binaries/Win64/KORVESSA-Win64-Shipping.exe");
    const auto found = detectInstalledGame(1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->source, Source::Registry);
    EXPECT_EQ(found->gameExePath, game);
    EXPECT_TRUE(found->launcherExePath.isEmpty());

    // The same depth is one too many for a game that looks four folders up.
    platform::registry::write((kUninstall + "\\Steam App 730").toStdString(), "DisplayIcon",
                              R"(C:\Games\S\a\b\c\d\e\cs2.exe,0)");
    file(drive('c') + "/Games/S/a/b/c/d/e/cs2.exe");
    file(drive('c') + "/Games/S/game/bin/win64/cs2.exe");
    EXPECT_FALSE(detectInstalledGame(3));

    // A drive's root is the top: what lies above the folder that stands for it is no drive's.
    platform::registry::write((kUninstall + "\\Steam App 4115450").toStdString(), "InstallLocation",
                              R"(D:\)");
    file(drive('d') + "/../PBZ.exe");
    EXPECT_FALSE(detectInstalledGame(5));
    const QString pbz = file(drive('d') + "/PBZ.exe");
    const auto atRoot = detectInstalledGame(5);
    ASSERT_TRUE(atRoot);
    EXPECT_EQ(atRoot->gameExePath, pbz);
    platform::registry::remove((kUninstall + "\\Steam App 4115450").toStdString(),
                               "InstallLocation");
}

TEST_F(Installed, FindsTheClientsLibraryBesideItButNeverAboveADrive)
{
    const std::string client = "SOFTWARE\\Corvane\\Vexora";
    platform::registry::write(client, "InstallPath", R"(D:\Corvane\Vexora)");
    QDir().mkpath(drive('d') + "/Corvane/Vexora");
    const QString beside = file(drive('d') + "/Corvane/VexoraApps/影之刃零/PBZ.exe");
    const auto found = detectInstalledGame(5);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->source, Source::Libraries);
    EXPECT_EQ(found->gameExePath, beside);

    // A client at a drive's root has nothing beside it: the folder above is no drive's.
    QFile::remove(beside);
    platform::registry::write(client, "InstallPath", R"(D:\)");
    file(drive('d') + "/../VexoraApps/影之刃零/PBZ.exe");
    EXPECT_FALSE(detectInstalledGame(5));
    platform::registry::remove(client, "InstallPath");
}

TEST_F(Installed, LooksInTheUsualFoldersOfEveryDrive)
{
    const QString game = file(drive('d') + "/Games/星弧战域/Game/Aster Dominion.exe");
    const QString launcher = file(drive('d') + "/Games/星弧战域/RVNX/Client.exe");
    const auto found = detectInstalledGame(4);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->source, Source::CommonFolders);
    EXPECT_EQ(found->gameExePath, game);
    EXPECT_EQ(found->launcherExePath, launcher);

    const auto all = scanInstalledGames();
    ASSERT_EQ(all.size(), 4u);
    const int ids[] = {1, 3, 4, 5};
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].gameId, ids[index]);
        EXPECT_EQ(all[index].installed, ids[index] == 4);
    }
    EXPECT_EQ(all[0].displayName, "锋线誓约");
    EXPECT_FALSE(detectInstalledGame(2));
    EXPECT_FALSE(knownGame(6));
}

TEST(InstallPaths, NameTheInstalledGamesByIdInScanOrder)
{
    const auto record = [](int id, bool installed) {
        InstalledGameRecord made;
        made.gameId = id;
        made.installed = installed;
        return made;
    };
    const struct {
        std::vector<InstalledGameRecord> records;
        const char* ids;
    } cases[] = {
        {{record(1, false), record(3, false), record(4, false), record(5, false)}, ""},
        {{record(1, true), record(3, false), record(4, false), record(5, true)}, "1,5"},
        {{record(5, true), record(0, true), record(3, true)}, "5,3"},
    };
    for (const auto& [records, ids] : cases)
        EXPECT_EQ(installedGameIds(records), ids);
}
