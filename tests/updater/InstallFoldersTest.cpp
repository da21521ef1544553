/*
 * Runs the folder work of an update on real scratch folders: finding the version folder and
 * launcher in a package, copying a tree, installing a version, replacing one file, raising the
 * registry version and removing older versions. makeVersionFolder builds the input, and namesIn
 * then compares whole folder listings, so that a stray staging or leftover folder fails a test.
 * plantObstacle makes a removal stop partway. The registry values do not live in a scratch folder,
 * so the registry test resets them before each case.
 */
#include "download/update/InstallFolders.h"

#include "download/Files.h"
#include "launcher/VersionFolders.h"
#include "platform/Registry.h"
#include "support/LogCapture.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

using namespace testing;
using namespace test;
using namespace appupdate;

namespace {

/// Every entry, hidden ones included.
QStringList namesIn(const QString& folder)
{
    // Staging and leftover folders have names that start with a dot; without the Hidden flag the
    // listings below would pass even when such a folder stayed behind.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

/// A version folder as a package brings it: the program, a hidden file and a nested folder.
void makeVersionFolder(const QString& folder, const QByteArray& program = "program")
{
    putFile(folder + "/" + programFileName(), program);
    // The execute bit lets the copy tests tell a copy that keeps permissions from one that carries
    // only the bytes.
    QFile::setPermissions(folder + "/" + programFileName(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    putFile(folder + "/.hidden", "hidden");
    putFile(folder + "/data/.config/settings", "nested");
}

/// A file in `folder` whose name is not UTF-8: Qt cannot spell it back to remove it, so a
/// removal of the folder stops short of it, as a kill would stop it anywhere. Its path.
std::filesystem::path plantObstacle(const QString& folder)
{
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The path is joined as a
    // std::filesystem::path because a QString could not carry them unchanged.
    const std::filesystem::path obstacle = std::filesystem::path(folder.toStdString()) / "\xff\xfe";
    // The parent may not exist yet, as with a leftover folder that a test invents just to hold the
    // obstacle.
    std::filesystem::create_directories(obstacle.parent_path());
    std::ofstream(obstacle) << "held";
    return obstacle;
}

}

TEST(PackageContents, TheNewestVersionFolderWithTheProgramIsThePackage)
{
    const QDir root = scratchDir();
    makeVersionFolder(root.filePath("0.1.9.600"));
    root.mkpath("0.2.0.1");
    root.mkpath("temp");
    QString folder;
    EXPECT_EQ(findNewestVersionFolder(root.path(), folder), "0.1.9.600");
    EXPECT_EQ(folder, root.filePath("0.1.9.600"));

    // Here the searched folder is itself a version folder and must be returned as it is, with its
    // own name as the version.
    const QString ownRoot = root.filePath("0.2.0.10");
    makeVersionFolder(ownRoot);
    EXPECT_EQ(findNewestVersionFolder(ownRoot, folder), "0.2.0.10");
    EXPECT_EQ(folder, ownRoot);

    // `folder` still holds the previous result at this point, so the next check proves that a
    // search without a match clears it.
    EXPECT_EQ(findNewestVersionFolder(root.filePath("temp"), folder), "");
    EXPECT_EQ(folder, "");
}

TEST(PackageContents, TheLauncherBesideTheVersionsComesBeforeTheOneInside)
{
    const QDir root = scratchDir();
    const QString package = root.filePath("1.0");
    makeVersionFolder(package);
    // The three lookups build on each other: no launcher, one inside the version folder, then one
    // in both places, where the outer one wins.
    EXPECT_EQ(findPackageLauncher(root.path(), package), "");
    putFile(package + "/" + launcherFileName(), "inside");
    EXPECT_EQ(findPackageLauncher(root.path(), package), package + "/" + launcherFileName());
    putFile(root.filePath(launcherFileName()), "beside");
    EXPECT_EQ(findPackageLauncher(root.path(), package), root.filePath(launcherFileName()));
}

TEST(CopyTree, CopiesHiddenFilesAndKeepsProgramsExecutable)
{
    const QDir scratch = scratchDir();
    makeVersionFolder(scratch.filePath("from"));
    // The target already holds a file of this name, which plain QFile::copy would refuse to
    // overwrite; copyTree has to replace it.
    putFile(scratch.filePath("to/.hidden"), "stale");
    ASSERT_TRUE(copyTree(scratch.filePath("from"), scratch.filePath("to")));
    EXPECT_EQ(contentsOf(scratch.filePath("to/.hidden")), "hidden");
    EXPECT_EQ(contentsOf(scratch.filePath("to/data/.config/settings")), "nested");
    EXPECT_TRUE(QFileInfo(scratch.filePath("to/" + programFileName())).isExecutable());

    // A missing source is a failure, not an empty tree copied with success.
    EXPECT_FALSE(copyTree(scratch.filePath("missing"), scratch.filePath("else")));
}

TEST(CopyTree, AFileThatCannotBeReadFailsTheCopy)
{
    const QDir scratch = scratchDir();
    makeVersionFolder(scratch.filePath("from"));
    // A link to a missing target cannot be opened by any user, whereas a file without read
    // permission could still be read when the tests run as root.
    ASSERT_TRUE(QFile::link(scratch.filePath("gone"), scratch.filePath("from/data/unreadable")));
    EXPECT_FALSE(copyTree(scratch.filePath("from"), scratch.filePath("to")));
}

TEST(CopyPackage, TheVersionFolderAppearsWholeAndTheLauncherIsReplaced)
{
    const QDir scratch = scratchDir();
    const QString package = scratch.filePath("package/0.1.9.600");
    makeVersionFolder(package, "new program");
    putFile(scratch.filePath("package/" + launcherFileName()), "new launcher");
    const QDir root(scratch.filePath("install"));
    makeVersionFolder(root.filePath("0.1.8.513"));
    putFile(root.filePath(launcherFileName()), "old launcher");
    // What an earlier copy left: a partial folder under the final name, a killed staging folder.
    putFile(root.filePath("0.1.9.600/leftover"), "partial");
    putFile(root.filePath(".0.1.9.600.incoming/junk"), "killed");

    ASSERT_TRUE(copyPackage(package, root.filePath("0.1.9.600"),
                            scratch.filePath("package/" + launcherFileName()),
                            root.filePath(launcherFileName())));
    // The exact listing shows three things at once: the older version stays, the killed staging
    // folder is gone, and the new copy left no staging folder of its own.
    EXPECT_THAT(namesIn(root.path()),
                UnorderedElementsAre("0.1.8.513", "0.1.9.600", launcherFileName()));
    // "leftover" must not be here: the partial folder is replaced, not merged with the new files.
    EXPECT_THAT(namesIn(root.filePath("0.1.9.600")),
                UnorderedElementsAre(".hidden", "data", programFileName()));
    EXPECT_EQ(contentsOf(root.filePath("0.1.9.600/" + programFileName())), "new program");
    EXPECT_EQ(contentsOf(root.filePath(launcherFileName())), "new launcher");
}

TEST(CopyPackage, RefusesTheRunningFolderBeforeTouchingIt)
{
    const QDir scratch = scratchDir();
    makeVersionFolder(scratch.filePath("package"));
    // The test program runs from this folder, so copyPackage must see it as the running one.
    const QString running = QCoreApplication::applicationDirPath();
    const QStringList before = namesIn(running);
    // Empty launcher paths stand for a package without a launcher, so the refusal can come only
    // from the folders.
    EXPECT_FALSE(copyPackage(scratch.filePath("package"), running, {}, {}));
    EXPECT_EQ(namesIn(running), before);
}

TEST(CopyPackage, AFailedCopyLeavesNothingUnderTheVersionName)
{
    const QDir scratch = scratchDir();
    makeVersionFolder(scratch.filePath("package"));
    ASSERT_TRUE(QFile::link(scratch.filePath("gone"), scratch.filePath("package/data/unreadable")));
    EXPECT_FALSE(copyPackage(scratch.filePath("package"), scratch.filePath("install/2.0"), {}, {}));
    // The rule checked is that no version can be found under "install", not that the folder is
    // empty.
    EXPECT_EQ(lumiaro::install::newestVersionFolder(scratch.filePath("install").toStdString()), "");
}

TEST(ReplaceFile, TheTargetHoldsTheOldFileOrTheNewOneAndNeverNothing)
{
    const QDir scratch = scratchDir();
    putFile(scratch.filePath("new"), "new");
    putFile(scratch.filePath("target"), "old");
    putFile(scratch.filePath("target.new"), "stale");
    // Only the source gets the execute bit, so an executable target later on shows that
    // permissions travel with the new file.
    QFile::setPermissions(scratch.filePath("new"), QFile::ReadOwner | QFile::ExeOwner);

    // A running program keeps its open file; the new one takes the name.
    QFile running(scratch.filePath("target"));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    ASSERT_TRUE(replaceFile(scratch.filePath("new"), scratch.filePath("target")));
    // The handle was opened before the replacement and is read after it. Old content here means
    // that the name moved to another file; writing into the existing file would have shown "new".
    EXPECT_EQ(running.readAll(), "old");
    EXPECT_EQ(contentsOf(scratch.filePath("target")), "new");
    EXPECT_TRUE(QFileInfo(scratch.filePath("target")).isExecutable());
    // The stale "target.new" must neither block the replacement nor survive it.
    EXPECT_THAT(namesIn(scratch.path()), UnorderedElementsAre("new", "target"));

    // Replacing a file with itself succeeds and must not empty or delete it.
    EXPECT_TRUE(replaceFile(scratch.filePath("target"), scratch.filePath("target")));
    // A missing source fails before the target is harmed, and the listing below shows that no
    // temporary file stays.
    EXPECT_FALSE(replaceFile(scratch.filePath("missing"), scratch.filePath("target")));
    EXPECT_EQ(contentsOf(scratch.filePath("target")), "new");
    EXPECT_THAT(namesIn(scratch.path()), UnorderedElementsAre("new", "target"));
}

TEST(RegistryVersion, IsRaisedToTheRunningVersionAndNeverLowered)
{
    const struct {
        std::optional<std::string> stored;
        std::string expected;
    } cases[] = {
        {std::nullopt, "0.1.8.513"}, {"garbage", "0.1.8.513"},   {"0.1.8", "0.1.8.513"},
        {"0.2.0.1", "0.2.0.1"},      {"0.1.8.513", "0.1.8.513"},
    };
    const QString folder = scratchDir().filePath("0.1.8.513");
    for (const auto& [stored, expected] : cases) {
        for (const char* key : {kVersionKey, kUninstallKey}) {
            // Both value names are cleared under both keys, so nothing from the previous case
            // remains and the case without a stored value really starts empty.
            platform::registry::remove(key, "Version");
            platform::registry::remove(key, "DisplayVersion");
            if (stored) {
                platform::registry::write(key, "Version", *stored);
                platform::registry::write(key, "DisplayVersion", *stored);
            }
        }
        syncRegistryVersion(folder, "0.1.8.513");
        EXPECT_EQ(platform::registry::read(kVersionKey, "Version"), expected);
        EXPECT_EQ(platform::registry::read(kUninstallKey, "DisplayVersion"), expected);
    }

    platform::registry::remove(kVersionKey, "Version");
    // The folder is not named after a version, so the registry must stay untouched even though the
    // version passed in is a proper one.
    syncRegistryVersion(scratchDir().filePath("Debug"), "0.1.8.513");
    EXPECT_EQ(platform::registry::read(kVersionKey, "Version"), std::nullopt);
}

TEST(Cleanup, RemovesOlderVersionsAndTheirLeftoversButNeverTheRunningFolder)
{
    const QDir root = scratchDir();
    for (const char* version : {"0.1.7", "0.1.8.513", "0.1.8.0513", "0.1.9.600", "0.2"})
        makeVersionFolder(root.filePath(version));
    root.mkpath("0.0.1"); // no program: not a version folder
    root.mkpath(".0.1.8.1.incoming"); // a killed copy of an older version
    root.mkpath(".0.1.9.700.incoming"); // may be a copy in flight
    root.mkpath(".0.1.8.1.retired"); // a killed removal or replacement of an older version
    root.mkpath(".0.1.9.700.retired"); // may be what a copy in flight replaces
    putFile(root.filePath(launcherFileName()), "launcher");

    cleanupOldVersions(root.path(), root.filePath("0.1.8.513"), "0.1.8.513");
    EXPECT_THAT(namesIn(root.path()),
                UnorderedElementsAre("0.0.1", "0.1.8.513", "0.1.8.0513", "0.1.9.600", "0.2",
                                     ".0.1.9.700.incoming", ".0.1.9.700.retired",
                                     launcherFileName()));

    // Every version here is below 9.9, yet nothing may be removed, since the running folder
    // "Debug" is not a version folder.
    cleanupOldVersions(root.path(), root.filePath("Debug"), "9.9");
    EXPECT_THAT(namesIn(root.path()), Contains("0.1.8.513"));
}

TEST(Cleanup, AnOldVersionWhoseRemovalStoppedHalfwayGoesAtTheNextStart)
{
    const QDir root = scratchDir();
    makeVersionFolder(root.filePath("0.1.7"));
    makeVersionFolder(root.filePath("0.1.8.513"));
    // The removal stops short of the obstacle; by the next start it is gone.
    const std::filesystem::path obstacle = plantObstacle(root.filePath("0.1.7/data"));

    cleanupOldVersions(root.path(), root.filePath("0.1.8.513"), "0.1.8.513");
    std::error_code error;
    // The obstacle is looked up by file name through the whole root, because the cleanup may have
    // renamed a folder above it and made the planted path stale.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(root.path().toStdString()))
        if (entry.path().filename() == obstacle.filename())
            std::filesystem::remove(entry.path(), error);
    ASSERT_FALSE(error);
    // Something besides the running version must be left here; otherwise the first cleanup had
    // already finished and the second would prove nothing.
    ASSERT_THAT(namesIn(root.path()), Contains(Not("0.1.8.513")));

    cleanupOldVersions(root.path(), root.filePath("0.1.8.513"), "0.1.8.513");
    EXPECT_THAT(namesIn(root.path()), ElementsAre("0.1.8.513"));
}

TEST(Cleanup, AnOldVersionThatCannotLeaveItsNameStaysWholeAndIsTriedAgain)
{
    const QDir root = scratchDir();
    makeVersionFolder(root.filePath("0.1.7"));
    makeVersionFolder(root.filePath("0.1.8.513"));
    // What an earlier removal left under the leftover name and cannot be removed yet.
    const std::filesystem::path obstacle = plantObstacle(root.filePath(".0.1.7.retired"));

    const testing_support::LogCapture log;
    cleanupOldVersions(root.path(), root.filePath("0.1.8.513"), "0.1.8.513");
    // All entries must still be there: when the folder cannot be moved aside, the removal must not
    // start deleting inside it.
    EXPECT_THAT(namesIn(root.filePath("0.1.7")),
                UnorderedElementsAre(".hidden", "data", programFileName()));
    EXPECT_EQ(log.count("cleanup: failed to remove old version dir "
                        + root.filePath("0.1.7").toStdString() + " (will retry next launch)"),
              1);
    // This is the beginning of the success message, so a count of 0 rules it out whatever
    // comparison follows the path.
    const std::string removed =
        "cleanup: removed old version dir " + root.filePath("0.1.7").toStdString();
    EXPECT_EQ(log.count(removed), 0);

    // remove() returns true only for a file that existed, so this also confirms that the first
    // cleanup did not get past the obstacle.
    ASSERT_TRUE(std::filesystem::remove(obstacle));
    cleanupOldVersions(root.path(), root.filePath("0.1.8.513"), "0.1.8.513");
    EXPECT_THAT(namesIn(root.path()), ElementsAre("0.1.8.513"));
    // The capture spans both cleanups, so a count of 1 means success was logged by the second one
    // alone.
    EXPECT_EQ(log.count(removed + " (0.1.7 < 0.1.8.513)"), 1);
}
