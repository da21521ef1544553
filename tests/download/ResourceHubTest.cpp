/*
 * Runs the resource hub end to end: a test publishes a package with the Python script, asks the
 * hub for the manifest or the newest version, and checks the answer and the folder it names. The
 * fixture turns callbacks into returned values, so that a test reads from top to bottom. The
 * server's state folder is shared ground: the publisher's key is read from it, and tests overwrite
 * the hosted packages in it. The last two tests use no server: one asks a hub before `initialize`,
 * the other hands crafted archives straight to the unpacker.
 */
#include "Files.h"
#include "download/remote/DeliverySettings.h"
#include "download/remote/StowbyResources.h"
#include "sdk/dispra/Package.h"
#include "sdk/services/AppFolders.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gmock/gmock.h>

using namespace testing;
using namespace test;

namespace {

const QString kPayload = "kelvo-install-payload";

struct Answer {
    bool ok = false;
    int version = 0;
    QString path;
    QJsonObject fileExtra;
};

class ResourceHub : public Test {
protected:
    ResourceHub() { hub.initialize("device", "0.1.8.513"); }

    void publish(const QString& version, const QStringList& options = {})
    {
        const QDir binaries = scratchDir();
        // The version is the content of both programs, so a test can tell by reading one which
        // version was unpacked.
        for (const char* program : {"Lumiaro", "LumiaroLauncher"}) {
            putFile(binaries.filePath(program), version.toUtf8());
            QFile::setPermissions(binaries.filePath(program), QFile::ReadOwner | QFile::ExeOwner);
        }
        putFile(binaries.filePath("data/.hidden"), noise(600'000));
        const QStringList arguments{
            "-B",         (sourceFolder() / "tools/publish.py").c_str(),
            "--binaries", binaries.path(),
            "--services", (lumiaro::appConfigFolder() / "services.json").c_str(),
            "--key",      (server.stateFolder() / "publisher.pem").c_str(),
            version};
        // A fatal assertion leaves this function and not the calling test, which runs on after a
        // failed publish and fails at its own checks.
        ASSERT_EQ(QProcess::execute("python3", arguments + options), 0);
    }

    // Takes a reference because the callback fills the caller's variable while this waits. If no
    // answer comes in time, `value()` throws and so ends the test.
    static Answer await(const std::optional<Answer>& answer)
    {
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value();
    }

    Answer fetchConfig()
    {
        std::optional<Answer> answer;
        hub.fetchResConfigWithId(kPayload, [&](bool ok, int version, const QJsonObject& extra) {
            answer = {ok, version, {}, extra};
        });
        return await(answer);
    }

    /// What the updater does on every check.
    Answer check()
    {
        // The answer is dropped on purpose: the load goes ahead even when the manifest could not
        // be had, which is how a local version is found with the server gone.
        fetchConfig();
        std::optional<Answer> answer;
        hub.loadLatestWithId(
            kPayload, [this](float fraction) { progress.push_back(fraction); },
            [&](bool ok, const QString& path, const QJsonObject& extra) {
                answer = {ok, 0, path, extra};
            });
        return await(answer);
    }

    QString hostedPackage(int version) const
    {
        // The number is the counter that goes up with a publish, not the dotted version: after the
        // first one the file is `kelvo-install-payload-1.zip`.
        return QDir(server.stateFolder())
            .filePath(QString("files/resources/%1-%2.zip").arg(kPayload).arg(version));
    }

    LocalServer server;
    StowbyResources hub;
    std::vector<float> progress;
};

/// A zip file of one harmless entry followed by `name` with the Unix `mode`.
QString zipWith(const QString& name, const QString& mode)
{
    const QString archive = scratchDir().filePath("package.zip");
    // The mode is read as octal and shifted into the upper 16 bits, where a zip entry keeps its
    // Unix mode. With 120777 the entry is a symbolic link, and its body `..` is the link's target.
    const QString script = "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    z.writestr('fine', 'x')\n"
                           "    entry = zipfile.ZipInfo(sys.argv[2])\n"
                           "    entry.external_attr = int(sys.argv[3], 8) << 16\n"
                           "    z.writestr(entry, '..')\n";
    EXPECT_EQ(QProcess::execute("python3", {"-c", script, archive, name, mode}), 0);
    return archive;
}

}

TEST_F(ResourceHub, APublishedVersionArrivesUnpackedAndReplacesTheOneBefore)
{
    EXPECT_FALSE(check().ok);

    publish("0.1.9.600");
    const Answer first = check();
    ASSERT_TRUE(first.ok);
    const QDir root(first.path);
    EXPECT_THAT(namesIn(root), ElementsAre("0.1.9.600", "LumiaroLauncher"));
    EXPECT_TRUE(QFileInfo(root.filePath("0.1.9.600/Lumiaro")).isExecutable());
    EXPECT_FALSE(QFileInfo(root.filePath("0.1.9.600/data/.hidden")).isExecutable());
    // Compared inside `EXPECT_TRUE` so that a failure does not print 600,000 bytes. It relies on
    // `noise` giving the same bytes for the same size.
    EXPECT_TRUE(contentsOf(root.filePath("0.1.9.600/data/.hidden")) == noise(600'000));
    EXPECT_EQ(first.fileExtra["force_update"], false);
    EXPECT_EQ(progress.back(), 1.0F);

    publish("0.2.0.700", {"--force-update"});
    EXPECT_EQ(fetchConfig().version, 2);
    const Answer second = check();
    EXPECT_EQ(contentsOf(second.path + "/0.2.0.700/Lumiaro"), "0.2.0.700");
    EXPECT_EQ(second.fileExtra["force_update"], true);
    // The folder of version 1 is gone once version 2 is in place.
    EXPECT_THAT(namesIn(deliveryFolder("resource/" + kPayload)), ElementsAre("2"));
}

TEST_F(ResourceHub, ALocalVersionIsFoundInTheNextRunWithoutTheServer)
{
    publish("0.1.9.600", {"--force-update"});
    const Answer downloaded = check();
    server.kill();

    // A new hub has nothing in memory from the download, so the answer below can come from the
    // disk alone.
    hub = {};
    hub.initialize("device", "0.1.8.513");
    const Answer cached = check();
    EXPECT_TRUE(cached.ok);
    EXPECT_EQ(cached.path, downloaded.path);
    EXPECT_EQ(cached.fileExtra["force_update"], true);
}

TEST_F(ResourceHub, ATamperedPackageIsRefusedAndFetchedAgainOnceItIsSound)
{
    publish("0.1.9.600");
    const QByteArray genuine = contentsOf(hostedPackage(1));
    // The replacement is a readable zip with an executable in it, so it cannot be refused merely
    // for being a broken archive.
    putFile(hostedPackage(1), contentsOf(zipWith("9.9/Lumiaro", "100755")));
    EXPECT_FALSE(check().ok);
    EXPECT_THAT(namesIn(deliveryFolder("resource/" + kPayload)), Not(Contains("1")));

    putFile(hostedPackage(1), genuine);
    EXPECT_TRUE(check().ok);
}

TEST_F(ResourceHub, EveryMemberOfTheManifestIsCoveredByTheSignature)
{
    const QJsonObject forgeries[] = {
        {{"sha256", QString(64, '0')}},
        {{"file_extra", R"({"force_update": true})"}},
        {{"signature", ""}},
        {{"version", 99}},
    };
    for (QJsonObject forgery : forgeries) {
        // Publishes anew on each pass, then alters one member of the manifest and leaves the
        // others as they were signed.
        publish("0.1.9.600");
        forgery["resource"] = kPayload;
        server.control("alter_manifest", forgery);
        EXPECT_FALSE(fetchConfig().ok);
        EXPECT_FALSE(check().ok);
    }
    // No pass got as far as reporting progress.
    EXPECT_THAT(progress, IsEmpty());
}

TEST(ResourceHubAlone, AnswersAtOnceBeforeItIsInitialised)
{
    StowbyResources hub;
    std::vector<bool> answers;
    hub.fetchResConfigWithId(kPayload, [&](bool ok, auto&&...) { answers.push_back(ok); });
    hub.loadLatestWithId(kPayload, {}, [&](bool ok, auto&&...) { answers.push_back(ok); });
    // Checked without running an event loop, so both callbacks must have run inside the calls
    // themselves.
    EXPECT_THAT(answers, ElementsAre(false, false));
}

TEST(Package, AnEntryThatLeavesTheFolderRefusesThePackageEvenWhenSigned)
{
    const QDir parent = scratchDir();
    const std::pair<QString, QString> entries[] = {
        {"../outside", "100644"},
        {"a/../../outside", "100644"},
        {parent.filePath("outside"), "100644"},
        {"..\\outside", "100644"},
        {"C:outside", "100644"},
        {"link", "120777"},
    };
    for (const auto& [name, mode] : entries) {
        const QString archive = zipWith(name, mode);
        // The digest is taken from the crafted archive itself, so it matches and the refusal has
        // to come from the entry's name or mode.
        const QByteArray sha256 =
            QCryptographicHash::hash(contentsOf(archive), QCryptographicHash::Sha256).toHex();
        const dispra::Error error = dispra::unpackPackage(archive, sha256, parent.filePath("1"));
        EXPECT_EQ(error.message, "the package has an unsafe entry: " + name);
        // The good entry `fine` comes first in the archive, yet neither it nor the target folder
        // `1` may be left behind.
        EXPECT_THAT(namesIn(parent), IsEmpty());
    }
}
