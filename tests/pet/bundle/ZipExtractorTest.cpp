/*
 * Runs ZipExtractor::extractVerified on zips written into a temporary directory and looks at what
 * it leaves on disk. The fixture holds the zip path, the final directory and the pet's limits.
 * Cases about refusal first install a good model, then try a bad zip over it and check that the
 * old model still stands and the staging folder is empty. Other cases pin the ready marker, the
 * choice of model file, the clearing of leftovers and two installs at once.
 */
#include "pet/bundle/ZipExtractor.h"
#include "TestZip.h"
#include "pet/bundle/Live2DCache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

using lumiaro::ExtractOptions;
using lumiaro::ExtractResult;
using lumiaro::ZipExtractor;

constexpr int kMaxEntries = 4096;

// The byte limits are 512 MiB and 256 MiB, far above what these zips hold, so with them unchanged
// just the entry count can be exceeded.
ExtractOptions petLimits()
{
    ExtractOptions options;
    options.limits = {kMaxEntries, 536870912, 268435456};
    return options;
}

// A file that cannot be opened reads as empty, so comparing with non-empty content also fails when
// the file is missing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ModelInstall : public ::testing::Test {
protected:
    QString zipPath(const QString& name = QStringLiteral("model.zip")) const
    {
        return root.filePath(name);
    }
    QString finalDir() const { return root.filePath(QStringLiteral("cache/pet/live2d_abc")); }

    // Writes over the zip of the previous call at the same path, so a case can install several
    // times. The check on writeZip is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    ExtractResult install(const std::vector<ZipEntry>& entries,
                          const ExtractOptions& options = petLimits())
    {
        EXPECT_TRUE(writeZip(zipPath(), entries));
        return ZipExtractor::extractVerified(zipPath(), finalDir(), options);
    }

    /// A model already installed in the final directory, that a failed install must leave alone.
    void preinstall()
    {
        ASSERT_EQ(install(modelEntries()).error, 0);
        ASSERT_EQ(lumiaro::readReadyMarker(finalDir()), QStringLiteral("hiyori.model3.json"));
    }

    void expectPreinstalledKeptAndStagingEmpty() const
    {
        EXPECT_EQ(lumiaro::readReadyMarker(finalDir()), QStringLiteral("hiyori.model3.json"));
        EXPECT_TRUE(QFileInfo::exists(finalDir() + QStringLiteral("/hiyori.moc3")));
        // Hidden entries are asked for as well, since a leftover such as the marker starts with a
        // dot and would otherwise go unseen.
        EXPECT_TRUE(QDir(finalDir() + QStringLiteral(".staging"))
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    QTemporaryDir temp;
    // Built from `temp`, so it must stay declared after it.
    QDir root{temp.path()};
};

TEST_F(ModelInstall, InstallsWithReadyMarkerCountingDirectoriesAndFiles)
{
    const ExtractResult result = install(modelEntries());
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.entries, 4);
    // The directory adds nothing to the byte count: the total is the JSON's own length plus 3000
    // for the moc and 20000 for the texture.
    EXPECT_EQ(result.bytes, readFile(finalDir() + "/hiyori.model3.json").size() + 3000 + 20000);
    EXPECT_EQ(result.modelPath, QStringLiteral("hiyori.model3.json"));
    // The marker is compared whole, which fixes the order of its lines and the absence of a
    // newline at the end.
    EXPECT_EQ(readFile(finalDir() + "/.live2d_ready"),
              QStringLiteral("schema_version=1\nentry_count=4\ntotal_bytes=%1\nmodel3="
                             "hiyori.model3.json")
                  .arg(result.bytes)
                  .toUtf8());
    EXPECT_EQ(readFile(finalDir() + "/tex/t0.png"), QByteArray(20000, 'p'));
    EXPECT_FALSE(QFileInfo::exists(finalDir() + ".staging/hiyori.moc3"));
}

TEST_F(ModelInstall, ZipDownloadedIntoTheModelDirectoryIsThereAgainAfterTheInstall)
{
    QDir().mkpath(finalDir());
    // The zip lies within the very directory that the install fills, so the install must neither
    // lose it nor leave the ".zip.hold" file beside that directory.
    const QString zip = finalDir() + "/bundle.zip";
    ASSERT_TRUE(writeZip(zip, modelEntries()));
    const ExtractResult result = ZipExtractor::extractVerified(zip, finalDir(), petLimits());
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(QFileInfo::exists(zip));
    EXPECT_TRUE(QFileInfo::exists(finalDir() + "/.live2d_ready"));
    EXPECT_FALSE(QFileInfo::exists(finalDir() + ".zip.hold"));
}

TEST_F(ModelInstall, RefusesEntriesThatLeaveTheDirectoryAndKeepsTheInstalledModel)
{
    preinstall();
    // Two names climb with "..", one of them after first entering "tex"; one is absolute; the last
    // stays inside but is 1024 bytes long. They share one error code.
    for (const QByteArray& name : {QByteArray("../x"), QByteArray("/tmp/x"),
                                   QByteArray("tex/../../x"), QByteArray(1024, 'n')}) {
        auto entries = modelEntries();
        entries.push_back({name, "evil"});
        EXPECT_EQ(install(entries).error, ZipExtractor::UnsafeEntry) << name.left(20).data();
        expectPreinstalledKeptAndStagingEmpty();
        // From the final directory or from its sibling staging folder, "../x" and "tex/../../x"
        // would both land here.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("cache/pet/x")));
    }
}

TEST_F(ModelInstall, BadChecksumGivesErrorFive)
{
    preinstall();
    auto entries = modelEntries();
    // Spoils the moc, which comes after a good entry, so one file has already passed when the
    // error arises.
    entries[1].wrongCrc = true;
    EXPECT_EQ(install(entries).error, ZipExtractor::Checksum);
    expectPreinstalledKeptAndStagingEmpty();
}

TEST_F(ModelInstall, MoreEntriesThanTheLimitGiveErrorSixWhetherFilesOrDirectories)
{
    preinstall();
    for (const bool directories : {false, true}) {
        auto entries = modelEntries();
        // Counting starts at the four model entries, so the list ends at 4097, one over the limit.
        // The added entries hold one byte or none, which keeps the byte limits out of play.
        for (int i = static_cast<int>(entries.size()); i < kMaxEntries + 1; ++i) {
            const QByteArray name = "f/" + QByteArray::number(i);
            entries.push_back(directories ? ZipEntry{name + "/", {}} : ZipEntry{name, "x"});
        }
        ASSERT_EQ(entries.size(), kMaxEntries + 1);
        EXPECT_EQ(install(entries).error, ZipExtractor::Limits) << directories;
        expectPreinstalledKeptAndStagingEmpty();
    }
    // Exactly 4096 entries must still install: the limit itself is allowed.
    auto exact = modelEntries();
    for (int i = static_cast<int>(exact.size()); i < kMaxEntries; ++i)
        exact.push_back({"f/" + QByteArray::number(i) + "/", {}});
    EXPECT_EQ(install(exact).error, 0);
}

TEST_F(ModelInstall, ByteLimitsStopAnEntryThatInflatesPastThem)
{
    // The texture's 20000 bytes are one over 19999 and exactly at 20000, which passes. With a
    // total of 22000 no single entry is too large, but moc and texture together already make
    // 23000.
    const struct {
        qint64 total;
        qint64 perEntry;
        int error;
    } cases[] = {
        {1 << 20, 19999, ZipExtractor::Limits},
        {22000, 1 << 20, ZipExtractor::Limits},
        {1 << 20, 20000, 0},
    };
    for (const auto& [total, perEntry, error] : cases) {
        ExtractOptions options = petLimits();
        options.limits.maxTotalBytes = total;
        options.limits.maxEntryBytes = perEntry;
        EXPECT_EQ(install(modelEntries(), options).error, error) << total << " " << perEntry;
    }
}

TEST_F(ModelInstall, ChoosesTheShallowestModelFileThenTheSmallestName)
{
    // By name alone "a/b/deep" would come before "top", so this shows that depth is compared
    // first.
    std::vector<ZipEntry> entries = {{"a/b/deep.model3.json", "{}"}, {"top.model3.json", "{}"}};
    EXPECT_EQ(install(entries).modelPath, QStringLiteral("top.model3.json"));
    // Names compare by character code: "B" (0x42) sorts before "a" (0x61). A comparison that
    // ignored case would choose "a.model3.json".
    entries = {{"b.model3.json", "{}"}, {"B.model3.json", "{}"}, {"a.model3.json", "{}"}};
    EXPECT_EQ(install(entries).modelPath, QStringLiteral("B.model3.json"));
}

TEST_F(ModelInstall, ZipWithoutModelFailsWithErrorThreeAndLeavesStagingEmpty)
{
    preinstall();
    EXPECT_EQ(install({{"readme.txt", "hello"}}).error, ZipExtractor::InputOutput);
    expectPreinstalledKeptAndStagingEmpty();
}

TEST_F(ModelInstall, MissingZipOrEmptyArgumentsGiveErrorOne)
{
    EXPECT_EQ(ZipExtractor::extractVerified(zipPath("none.zip"), finalDir(), petLimits()).error,
              ZipExtractor::CannotOpen);
    // The plain number pins the value of the error code, not just its name.
    EXPECT_EQ(ZipExtractor::extractVerified({}, finalDir(), petLimits()).error, 1);
    EXPECT_EQ(ZipExtractor::extractVerified(zipPath(), {}, petLimits()).error, 1);
}

TEST_F(ModelInstall, CancelEndsWithErrorSevenAndKeepsTheInstalledModel)
{
    preinstall();
    // Set before the call, so the install is cancelled from the start. The options hold a pointer
    // to it, so it must outlive the call.
    std::atomic_bool cancel{true};
    ExtractOptions options = petLimits();
    options.cancel = &cancel;
    EXPECT_EQ(install(modelEntries(), options).error, ZipExtractor::Canceled);
    expectPreinstalledKeptAndStagingEmpty();
}

TEST_F(ModelInstall, StaleBackupsAndZipHoldOfAnInterruptedRunAreCleared)
{
    // The backup holds a subfolder, so clearing it has to be recursive. The hold file is empty,
    // while the real zip already stands at its own path and must be there afterwards.
    QDir().mkpath(finalDir() + ".old.17/x");
    QDir().mkpath(finalDir());
    QFile hold(finalDir() + ".zip.hold");
    ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
    hold.close();
    const QString zip = finalDir() + "/bundle.zip";
    ASSERT_TRUE(writeZip(zip, modelEntries()));
    EXPECT_EQ(ZipExtractor::extractVerified(zip, finalDir(), petLimits()).error, 0);
    EXPECT_FALSE(QFileInfo::exists(finalDir() + ".old.17"));
    EXPECT_FALSE(QFileInfo::exists(finalDir() + ".zip.hold"));
    EXPECT_TRUE(QFileInfo::exists(zip));
}

TEST_F(ModelInstall, TwoInstallsOfOneModelAtOnceBothCommitAndLeaveOneWholeModel)
{
    // The pet and the warm-up install the same downloaded zip, each from its own staging folder.
    QDir().mkpath(finalDir());
    const QString zip = finalDir() + "/bundle.zip";
    ASSERT_TRUE(writeZip(zip, modelEntries()));
    constexpr int kRounds = 25;
    std::atomic_int failures{0};
    auto installer = [&](const QString& suffix) {
        ExtractOptions options = petLimits();
        // Separate staging folders leave the zip and the final directory as what the two threads
        // share.
        options.stagingDir = finalDir() + suffix;
        for (int i = 0; i < kRounds; ++i) {
            // Counted in an atomic because both threads add to it; the check waits until both are
            // joined. Together they make 50 installs, and not one may fail because the other is
            // replacing the directory.
            if (ZipExtractor::extractVerified(zip, finalDir(), options).error != 0)
                ++failures;
        }
    };
    std::thread pet(installer, QStringLiteral(".staging"));
    std::thread warmUp(installer, QStringLiteral(".warmup"));
    pet.join();
    warmUp.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lumiaro::readReadyMarker(finalDir()), QStringLiteral("hiyori.model3.json"));
    EXPECT_TRUE(QFileInfo::exists(zip));
    EXPECT_EQ(QDir(root.filePath("cache/pet")).entryList({"live2d_abc.old.*"}, QDir::Dirs).size(),
              0);
}

}
