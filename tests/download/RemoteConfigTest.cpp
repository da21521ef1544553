#include "Files.h"
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "download/VyrDownloadManager.h"
#include "download/remote/DeliverySettings.h"
#include "download/remote/ResourcePrefetcher.h"
#include "download/remote/TidewireConfig.h"
#include "net/Gateway.h"
#include "sdk/dispra/Client.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace testing;
using namespace test;

namespace {

constexpr char kDebugPage[] = "show-settings-debug-page";

class RemoteConfig : public Test {
protected:
    void set(const QString& key, const QJsonValue& value, int switchState = 1)
    {
        server.control("set_remote_config",
                       {{"key", key}, {"value", value}, {"switch", switchState}});
    }

    static void initialize(TidewireConfig& config) { config.initialize("device", "0.1.8.513"); }

    static int refresh(TidewireConfig& config, const std::string& key)
    {
        std::optional<int> answer;
        config.requestRemoteDataByKeys({key}, {}, [&](int error) { answer = error; });
        EXPECT_FALSE(answer) << "answered inside the call";
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value();
    }

    void startPrefetch()
    {
        initialize(TidewireConfig::instance());
        ResourcePrefetcher::start({
            [this](const QString& url) { return cache.filePath(QUrl(url).fileName() + ".d"); },
            [this](const QString& url) { return cache.filePath(QUrl(url).fileName() + ".v"); },
            [this](const QStringList& dirs) { warmUps.append(dirs); },
        });
    }

    LocalServer server;
    QDir cache = scratchDir();
    QList<QStringList> warmUps;
};

/// The delivery calls that reached the network, by address.
class RecordingNetwork : public QNetworkAccessManager {
public:
    std::vector<std::string> posted;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* body) override
    {
        posted.push_back(request.url().path().toStdString());
        return QNetworkAccessManager::createRequest(operation, request, body);
    }
};

}

TEST_F(RemoteConfig, OnlyASwitchedOnObjectCountsAndChangesFollow)
{
    const QJsonObject voiceCall{{"saveRawAudio", true}};
    set("voice-call", voiceCall);
    set("off", voiceCall, 2);
    set("array", QJsonArray{1});
    set(kDebugPage, {});
    TidewireConfig& config = TidewireConfig::instance();
    EXPECT_EQ(refresh(config, "voice-call"), TidewireConfig::kNotRequested);

    initialize(config);
    ASSERT_TRUE(waitUntil(isSettingsDebugPageEnabled));
    EXPECT_EQ(remoteConfigJson("voice-call"), voiceCall);
    for (const char* key : {"off", "array", "absent"})
        EXPECT_THAT(remoteConfigJson(key), IsEmpty()) << key;

    set(kDebugPage, {}, 0);
    server.control("remove_remote_config", {{"key", "voice-call"}});
    EXPECT_EQ(refresh(config, "voice-call"), 0);
    EXPECT_FALSE(config.find("voice-call"));
    EXPECT_TRUE(isSettingsDebugPageEnabled());
    EXPECT_EQ(refresh(config, kDebugPage), 0);
    EXPECT_FALSE(isSettingsDebugPageEnabled());
}

TEST_F(RemoteConfig, TheLastValuesOutliveTheRunAndAnUnreachableServer)
{
    set(kDebugPage, {});
    initialize(TidewireConfig::instance());
    ASSERT_TRUE(waitUntil([] { return QDir(deliveryFolder("tidewire")).exists("items.json"); }));
    server.kill();

    static TidewireConfig nextRun;
    initialize(nextRun);
    EXPECT_TRUE(nextRun.find(kDebugPage));
    EXPECT_GT(refresh(nextRun, kDebugPage), 0);
    EXPECT_TRUE(nextRun.find(kDebugPage));
}

TEST_F(RemoteConfig, PrefetchFillsTheCachesAndWarmsUpTheModelsThatArrived)
{
    startLogging();
    const auto hosted = [this](const QString& name) {
        return hostFile(server, name, name.toUtf8()).toString() + "?token=hush";
    };
    const QString first = hosted("a.zip");
    const QJsonArray models{first,
                            " ",
                            7,
                            "https://[broken?token=hush",
                            ' ' + first,
                            server.gatewayUrl("/files/missing.zip").toString(),
                            hosted("b.zip")};
    set("prefetch-app-resources",
        QJsonObject{{"float_live2d", models}, {"home_page_video", QJsonArray{hosted("v.mp4")}}});

    startPrefetch();
    startPrefetch();
    ASSERT_TRUE(
        waitUntil([] { return logText().find("video prefetch done") != std::string::npos; }));

    EXPECT_THAT(warmUps,
                ElementsAre(QStringList{cache.filePath("a.zip.d"), cache.filePath("b.zip.d")}));
    EXPECT_EQ(contentsOf(cache.filePath("b.zip.d/b.zip")), "b.zip");
    EXPECT_EQ(contentsOf(cache.filePath("v.mp4.v/v.mp4")), "v.mp4");
    EXPECT_THAT(logText(), HasSubstr("prefetch start live2d=3 video=1"));
    EXPECT_THAT(logText(), Not(HasSubstr("hush")));
}

TEST_F(RemoteConfig, PrefetchReportsTheVideosInListOrderWhicheverArrivesFirst)
{
    startLogging();
    const QUrl slow = hostFile(server, "slow.mp4", "slow");
    const QUrl quick = hostFile(server, "quick.mp4", "quick");
    server.fault("/files/slow.mp4", {.hold = true});
    set("prefetch-app-resources",
        QJsonObject{{"home_page_video", QJsonArray{slow.toString(), quick.toString()}}});
    const auto doneAt = [](const QUrl& url) {
        return logText().find("video prefetch done url=" + url.toString().toStdString());
    };

    startPrefetch();
    // The page that shows the second video wants it now, and the prefetch's download of it ends
    // with that one, while the first video still waits for the server.
    ASSERT_TRUE(
        waitUntil([] { return logText().find("submit: subscriber=") != std::string::npos; }));
    bool quickHere = false;
    VyrDownloadManager::instance().submit(
        quick, cache.filePath("quick.mp4.v"), {},
        [&](const VyrDownloadResult& result) { quickHere = result.ok(); },
        VyrDownloadPriority::UserInteractive);
    ASSERT_TRUE(waitUntil([&] { return quickHere; }));
    server.release("/files/slow.mp4");
    ASSERT_TRUE(waitUntil(
        [&] { return doneAt(slow) != std::string::npos && doneAt(quick) != std::string::npos; }));
    EXPECT_LT(doneAt(slow), doneAt(quick));
    EXPECT_EQ(contentsOf(cache.filePath("slow.mp4.v/slow.mp4")), "slow");
    EXPECT_LT(logText().find("video prefetch begin url=" + quick.toString().toStdString()),
              logText().find("submit: subscriber="))
        << "every video is announced before the first download starts";
}

TEST_F(RemoteConfig, PrefetchStaysIdleWhileItsSwitchIsOff)
{
    startLogging();
    const QJsonArray videos{hostFile(server, "v.mp4", "video").toString()};
    set("prefetch-app-resources", QJsonObject{{"home_page_video", videos}}, 0);
    startPrefetch();
    ASSERT_TRUE(waitUntil([] { return logText().find("is off") != std::string::npos; }));
    EXPECT_THAT(logText(), Not(HasSubstr("submit")));
}

TEST_F(RemoteConfig, TheClientIntroducesItselfFromTheCurrentEnvironment)
{
    using lumiaro::EnvironmentManager;
    using Environment = EnvironmentManager::Environment;
    const struct {
        Environment environment;
        const char* buildType;
        const char* testMarker;
    } cases[] = {{Environment::Production, "release", ""},
                 {Environment::Test, "debug", "1"},
                 {Environment::Gray, "release", ""}};
    for (const auto& [environment, buildType, testMarker] : cases) {
        QvstConfig::instance().globalStore().setInt(QString(ConfigKeys::Environment),
                                                    int(environment));
        EnvironmentManager::reload();
        const dispra::ClientConfig client = deliveryClientConfig("device", "0.1.8.513");
        EXPECT_EQ(client.baseUrl.toString().toStdString(),
                  EnvironmentManager::serviceSetting("delivery"));
        EXPECT_FALSE(client.baseUrl.isEmpty());
        EXPECT_EQ(client.identity["build_type"].toString(), buildType);
        EXPECT_EQ(client.identity["test_environment"].toString(), testMarker);
    }
    QvstConfig::instance().globalStore().remove(QString(ConfigKeys::Environment));
    EnvironmentManager::reload();
}

TEST_F(RemoteConfig, ACallLeavesWhenTheNetworkCanTakeItAndInTheOrderMade)
{
    using Gate = void (*)(QObject*, std::function<void()>);
    const dispra::ClientConfig delivery = deliveryClientConfig("device", "0.1.8.513");
    ASSERT_TRUE(delivery.whenReady.target<Gate>())
        << "the delivery calls would hold up the start-up while the authorities are read";
    EXPECT_EQ(*delivery.whenReady.target<Gate>(), &gateway::whenTrustReady);

    RecordingNetwork network;
    dispra::ClientConfig config = deliveryClientConfig("device", "0.1.8.513");
    config.network = &network;
    std::vector<std::function<void()>> held;
    QObject* asked = nullptr;
    config.whenReady = [&](QObject* context, std::function<void()> send) {
        asked = context;
        held.push_back(std::move(send));
    };
    dispra::Client client(config);
    QStringList answered;
    for (const QString& method : {u"config"_s, u"resource"_s})
        client.call(method, {}, [&answered, method](const dispra::Error&, const QJsonObject&) {
            answered.append(method);
        });
    EXPECT_THAT(network.posted, IsEmpty());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(asked, &client) << "a call must not outlive its client";

    for (const auto& send : held)
        send();
    EXPECT_THAT(network.posted,
                ElementsAre(EndsWith("/dispra/v1/config"), EndsWith("/dispra/v1/resource")));
    EXPECT_TRUE(waitUntil([&] { return answered.size() == 2; }));
}
