#include "game/PlayModelFetch.h"

#include "net/NyoPbRequest.h"
#include "proto/e_proxy.pb.h"

#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace testing;
using lumiaro::buddy::PlayModelFetch;
namespace proxy = nexo::qz::e_proxy;

namespace {

/// A fetch whose server steps answer at once with `common` and `game` as the bundle addresses,
/// and whose downloads are held until the test answers them.
class BundleGate : public Test {
protected:
    /// The server's steps answer at once; the download is the fetch's own.
    PlayModelFetch::Steps serverSteps()
    {
        PlayModelFetch::Steps steps;
        steps.modelVersion = [](int, PlayModelFetch::VersionDone done) {
            proxy::ModelResourceVersion entry;
            entry.set_version("2.0");
            done(true, entry);
        };
        steps.modelConfig = [this](int, const std::string& version,
                                   PlayModelFetch::ConfigDone done) {
            proxy::PullModelConfigRsp item;
            item.set_version(version);
            if (!common.empty())
                (*item.mutable_config())["common_file_url"] = common;
            if (!game.empty())
                (*item.mutable_config())["game_zip_url"] = game;
            done(true, item);
        };
        steps.decryInfo = [](int, const QString&, PlayModelFetch::KeyDone done) {
            done(true, "key");
        };
        steps.bundles = [this](int gameId, const QString& commonUrl, const QString& gameUrl,
                               PlayModelFetch::BundlesDone done) {
            fetch.downloadEncryptedBundles(gameId, commonUrl, gameUrl, std::move(done));
        };
        return steps;
    }

    /// Answers the oldest held download: every address a bundle on disk unless `failing`, and
    /// `page` a gateway's error page in the bundle's place.
    void answer(const QString& failing = {}, const QString& page = {})
    {
        ASSERT_FALSE(held.empty());
        auto [urls, done] = std::move(held.front());
        held.erase(held.begin());
        VyrDownloadBatchResult batch;
        for (const QUrl& url : urls) {
            VyrDownloadResult result;
            result.url = url;
            result.path = folder.filePath(url.fileName());
            if (url.toString() == failing) {
                result.error = VyrDownloadError::Network;
                if (batch.ok())
                    batch.error = result.error;
            } else {
                QFile file(result.path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(url.toString() == page
                               ? QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>")
                               : QByteArray("GRSD\x01").append(44, '\x5a'));
            }
            batch.results << result;
        }
        done(batch);
    }

    std::optional<bool> fetchModel(int gameId)
    {
        std::optional<bool> outcome;
        fetch.fetchModel(gameId, [&outcome](bool ok) { outcome = ok; });
        return outcome;
    }

    QTemporaryDir folder;
    std::string common = "https://cdn.test/common.bin";
    std::string game = "https://cdn.test/game.zip";
    std::vector<std::pair<QList<QUrl>, DownloadBatchCallback>> held;
    std::vector<std::tuple<int, int, bool>> progress;
    QHash<int, QStringList> records;
    NyoPbRequest request;
    PlayModelFetch fetch{
        request,
        {[this] { return folder.path(); },
         [this](const QList<QUrl>& urls, const QString& into, DownloadProgressCallback,
                DownloadBatchCallback done) {
             EXPECT_EQ(into, folder.filePath("recognize_comm"));
             held.emplace_back(urls, std::move(done));
         },
         [this](int gameId, int percent, bool finished) {
             progress.emplace_back(gameId, percent, finished);
         },
         [this] { return records; },
         [this](int gameId, const QStringList& paths) { records.insert(gameId, paths); }},
        serverSteps()};
};

}

TEST_F(BundleGate, KeepsTheBundlesOnlyWhenBothAddressesGaveAFile)
{
    struct Case {
        const char* name;
        std::string common;
        std::string game;
        QString failing;
        int downloads;
        bool ready;
    };
    const Case cases[] = {
        {"both", "https://cdn.test/c.bin", "https://cdn.test/g.zip", {}, 2, true},
        {"common only", "https://cdn.test/c.bin", "", {}, 1, false},
        {"one address for both",
         "https://cdn.test/same.bin",
         "https://cdn.test/same.bin",
         {},
         1,
         true},
        {"a failed download", "https://cdn.test/c.bin", "https://cdn.test/g.zip",
         "https://cdn.test/g.zip", 2, false},
    };
    int gameId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common = c.common;
        game = c.game;
        progress.clear();
        ++gameId;
        std::optional<bool> outcome;
        fetch.fetchModel(gameId, [&outcome](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::nullopt);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held.front().first.size(), c.downloads);
        const bool hadBundles = fetch.bundles().has_value();
        answer(c.failing);
        EXPECT_EQ(outcome, c.ready);
        EXPECT_THAT(progress, ElementsAre(std::tuple(gameId, 100, true)));
        if (!c.ready) {
            EXPECT_EQ(fetch.bundles().has_value(), hadBundles);
            EXPECT_NE(fetch.bundles() ? fetch.bundles()->gameId : 0, gameId);
            continue;
        }
        ASSERT_TRUE(fetch.bundles());
        EXPECT_EQ(fetch.bundles()->gameId, gameId);
        EXPECT_EQ(fetch.bundles()->key, "key");
        EXPECT_EQ(fetch.bundles()->version, "2.0");
        EXPECT_EQ(fetch.bundles()->commonPath,
                  folder.filePath(QUrl(QString::fromStdString(c.common)).fileName()));
        EXPECT_EQ(fetch.bundles()->gamePath,
                  folder.filePath(QUrl(QString::fromStdString(c.game)).fileName()));
        EXPECT_EQ(fetchModel(gameId), true) << "the same game's bundles are kept";
        EXPECT_TRUE(held.empty());
    }
}

TEST_F(BundleGate, RefusesASecondBatchWhileOneIsInFlightAndTheFirstStillCompletes)
{
    testing_support::LogCapture log;
    std::optional<bool> first;
    fetch.fetchModel(5, [&first](bool ok) { first = ok; });
    EXPECT_EQ(fetchModel(6), false);
    EXPECT_EQ(log.count("downloadEncryptedBundles: 已有下载进行中，忽略本次请求 gameId=6"), 1);
    ASSERT_EQ(held.size(), 1u);
    answer();
    EXPECT_EQ(first, true);
    ASSERT_TRUE(fetch.bundles());
    EXPECT_EQ(fetch.bundles()->gameId, 5);
}

TEST_F(BundleGate, ABundleThatIsAPageInsteadIsRemovedAndFetchedAgainAtTheNextPlay)
{
    testing_support::LogCapture log;
    common = "https://cdn.test/c.bin";
    game = "https://cdn.test/g.zip";
    std::optional<bool> first;
    fetch.fetchModel(7, [&first](bool ok) { first = ok; });
    answer({}, QString::fromStdString(game));
    EXPECT_EQ(first, false);
    EXPECT_FALSE(fetch.bundles());
    EXPECT_FALSE(QFile::exists(folder.filePath("g.zip")));
    EXPECT_TRUE(QFile::exists(folder.filePath("c.bin"))) << "the sound bundle stays";
    EXPECT_EQ(log.count("downloadEncryptedBundles: 不是识别包，已删除 https://cdn.test/g.zip"), 1);

    std::optional<bool> again;
    fetch.fetchModel(7, [&again](bool ok) { again = ok; });
    ASSERT_EQ(held.size(), 1u) << "the next play downloads again";
    answer();
    EXPECT_EQ(again, true);
}

TEST_F(BundleGate, AModelUpdateRemovesTheGamesEarlierBundlesButNotOnesAnotherGameStillUses)
{
    testing_support::LogCapture log;
    const auto play = [this](int gameId, const char* commonName, const char* gameName,
                             const QString& failing = {}) {
        common = std::string("https://cdn.test/") + commonName;
        game = std::string("https://cdn.test/") + gameName;
        std::optional<bool> outcome;
        fetch.fetchModel(gameId, [&outcome](bool ok) { outcome = ok; });
        answer(failing.isEmpty() ? QString() : "https://cdn.test/" + failing);
        return outcome;
    };
    const auto onDisk = [this](const char* name) { return QFile::exists(folder.filePath(name)); };

    ASSERT_EQ(play(5, "common-2.0.bin", "game-5-2.0.bin"), true);
    ASSERT_EQ(play(6, "common-2.0.bin", "game-6-2.0.bin"), true);
    ASSERT_EQ(play(5, "common-2.1.bin", "game-5-2.1.bin", "game-5-2.1.bin"), false);
    EXPECT_TRUE(onDisk("game-5-2.0.bin")) << "a failed update keeps the bundles in use";

    ASSERT_EQ(play(5, "common-2.1.bin", "game-5-2.1.bin"), true);
    EXPECT_FALSE(onDisk("game-5-2.0.bin"));
    EXPECT_TRUE(onDisk("common-2.0.bin")) << "the other game still uses it";
    EXPECT_TRUE(onDisk("game-6-2.0.bin"));
    EXPECT_TRUE(onDisk("common-2.1.bin"));
    EXPECT_TRUE(onDisk("game-5-2.1.bin"));

    ASSERT_EQ(play(6, "common-2.1.bin", "game-6-2.1.bin"), true);
    EXPECT_FALSE(onDisk("common-2.0.bin"));
    EXPECT_FALSE(onDisk("game-6-2.0.bin"));
    EXPECT_TRUE(onDisk("common-2.1.bin"));
    EXPECT_TRUE(onDisk("game-5-2.1.bin"));
    EXPECT_EQ(log.count("downloadEncryptedBundles: 已删除旧版本识别包"), 3);

    ASSERT_EQ(play(5, "common-2.1.bin", "game-5-2.1.bin"), true)
        << "the same bundles again, after another game";
    EXPECT_TRUE(onDisk("common-2.1.bin"));
    EXPECT_TRUE(onDisk("game-5-2.1.bin"));
}
