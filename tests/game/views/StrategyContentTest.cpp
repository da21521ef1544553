#include "game/views/StrategyContent.h"
#include "game/views/StrategyTexts.h"

#include "support/LogCapture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace lumiaro;
using Type = StrategyContent::Type;

namespace {

/// Short enough that the cases wait for it, and still a real timer.
constexpr int kLingerMs = 20;

const QUrl kVideo(QStringLiteral("https://media.example.invalid/guide.mp4"));
const QUrl kPicture(QStringLiteral("https://media.example.invalid/guide.png"));

/// The window's pages, player and bars as what they show, with a player and an image page that
/// answer only when the case tells the content.
struct Pages final : StrategyContent::Pages {
    bool shown() const override { return windowShown; }
    void clear() override
    {
        ++cleared;
        imageRequest = {};
    }
    void showPage(Type type) override
    {
        page = type;
        failure = false;
    }
    void drop() override { imageRequest = {}; }
    void showFailure() override { failure = true; }
    bool play(const QUrl& url, quint64 requestId) override
    {
        played.push_back(url);
        videoRequest = requestId;
        if (whilePlaying)
            whilePlaying();
        return acceptsVideo;
    }
    QString imageKey() const override { return imageRequest.cacheKey(); }
    void loadImage(const ImageRequest& request) override
    {
        imageRequest = request;
        loaded.push_back(request.source);
    }
    void showType(Type type) override { controls = type; }
    void showLoading(bool visible) override { indicator = visible; }
    void loadingEnded(bool busy) override { indicator = busy; }
    void endSurfacePress() override { ++pressesEnded; }

    bool windowShown = true;
    bool acceptsVideo = true;
    std::function<void()> whilePlaying;

    int cleared = 0;
    std::optional<Type> page;
    std::optional<Type> controls;
    bool failure = false;
    bool indicator = false;
    int pressesEnded = 0;
    std::vector<QUrl> played;
    quint64 videoRequest = 0;
    ImageRequest imageRequest;
    std::vector<QUrl> loaded;
};

struct Shown {
    Pages pages;
    StrategyContent content{pages, kLingerMs};
    QSignalSpy types{&content, &StrategyContent::typeChanged};
    QSignalSpy images{&content, &StrategyContent::imageLoaded};
    QSignalSpy failures{&content, &StrategyContent::failed};

    /// The indicator went down after its linger, in the content and in the window.
    bool lingered()
    {
        return QTest::qWaitFor([&] { return !content.loadingShown(); }) && !pages.indicator;
    }
};

}

TEST(StrategyContent, EachMediumShowsItsPageAndItsLoadingUntilItsAnswerThenLingers)
{
    Shown s;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    EXPECT_EQ(s.content.type(), Type::Video);
    EXPECT_EQ(s.pages.page, Type::Video);
    EXPECT_EQ(s.pages.controls, Type::Video);
    EXPECT_EQ(s.pages.played, std::vector<QUrl>{kVideo});
    EXPECT_TRUE(s.content.busy());
    EXPECT_TRUE(s.pages.indicator);
    EXPECT_TRUE(s.content.followsVideo(s.pages.videoRequest));

    s.content.videoLoading(s.pages.videoRequest, false);
    EXPECT_FALSE(s.content.busy());
    EXPECT_TRUE(s.content.loadingShown()) << "the indicator lingers after the load";
    EXPECT_TRUE(s.lingered());

    ASSERT_TRUE(s.content.showImage(kPicture));
    EXPECT_EQ(s.content.type(), Type::Image);
    EXPECT_EQ(s.pages.page, Type::Image);
    EXPECT_EQ(s.pages.loaded, std::vector<QUrl>{kPicture});
    EXPECT_FALSE(s.content.followsVideo(s.pages.videoRequest));
    EXPECT_TRUE(s.pages.indicator);
    s.content.imageFinished(kPicture, ImageError::None);
    ASSERT_EQ(s.images.count(), 1);
    EXPECT_EQ(s.images.first().at(0).toUrl(), kPicture);
    EXPECT_TRUE(s.lingered());
    // The image page may tell of the picture again as it loads it for a new size: that is no
    // second answer.
    s.content.imageFinished(kPicture, ImageError::DecodeFailed);
    EXPECT_EQ(s.images.count(), 1);
    EXPECT_TRUE(s.failures.isEmpty());

    const std::vector<Type> changes = {Type::Video, Type::Image};
    ASSERT_EQ(s.types.count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(s.types.at(i).at(0).value<Type>(), changes[i]) << i;
}

TEST(StrategyContent, TheSamePictureAskedAgainWhileItLoadsKeepsItsRequest)
{
    testing_support::LogCapture log;
    Shown s;
    ASSERT_TRUE(s.content.showImage(kPicture));
    const int cleared = s.pages.cleared;
    EXPECT_TRUE(s.content.showImage(kPicture));
    EXPECT_EQ(log.count("Image request already loading, reuse request="), 1);
    EXPECT_EQ(s.pages.cleared, cleared);
    EXPECT_EQ(s.pages.loaded.size(), 1u);

    // Once loaded, the same picture is asked for anew.
    s.content.imageFinished(kPicture, ImageError::None);
    EXPECT_TRUE(s.content.showImage(kPicture));
    EXPECT_EQ(s.pages.loaded.size(), 2u);
}

TEST(StrategyContent, TheAnswersOfAnEarlierRequestAreIgnored)
{
    Shown s;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    const quint64 first = s.pages.videoRequest;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    for (const quint64 stale : {first - 1, first}) {
        s.content.videoLoading(stale, false);
        s.content.videoInvalid(stale);
        EXPECT_FALSE(s.content.followsVideo(stale));
    }
    EXPECT_TRUE(s.content.busy()) << "the second video still loads";

    const quint64 video = s.pages.videoRequest;
    ASSERT_TRUE(s.content.showImage(kPicture));
    s.content.videoLoading(video, false);
    s.content.videoInvalid(video);
    EXPECT_TRUE(s.content.busy()) << "the picture still loads";
    EXPECT_EQ(s.content.type(), Type::Image);

    // A picture whose load ends after a video was asked for.
    ASSERT_TRUE(s.content.playVideo(kVideo));
    s.content.imageFinished(kPicture, ImageError::DownloadFailed);
    s.content.imageFinished(kPicture, ImageError::None);
    EXPECT_TRUE(s.failures.isEmpty());
    EXPECT_TRUE(s.images.isEmpty());
    EXPECT_FALSE(s.pages.failure);
    EXPECT_EQ(s.content.type(), Type::Video);
    EXPECT_TRUE(s.content.busy());

    // A request begun while the player takes the address: the video's answer is false.
    s.pages.whilePlaying = [&] {
        s.pages.whilePlaying = nullptr;
        s.content.showImage(kPicture);
    };
    EXPECT_FALSE(s.content.playVideo(kVideo));
    EXPECT_EQ(s.content.type(), Type::Image);
    EXPECT_FALSE(s.pages.failure);
}

TEST(StrategyContent, AFailureShowsTheRetryCoverAndARetryLoadsTheSameMediumAgain)
{
    const struct {
        const char* name;
        std::function<bool(Shown&)> request;
        std::function<void(Shown&)> answer;
        QString message;
        StrategyContent::Type retried;
    } cases[] = {
        {"the player refuses the address",
         [](Shown& s) {
             s.pages.acceptsVideo = false;
             return s.content.playVideo(kVideo);
         },
         [](Shown&) {}, StrategyTexts::videoRefused(), Type::Video},
        {"the player fails before it shows the video",
         [](Shown& s) { return s.content.playVideo(kVideo); },
         [](Shown& s) { s.content.videoFailed(QStringLiteral("decoder gone"), false); },
         QStringLiteral("decoder gone"), Type::Video},
        {"the picture does not load", [](Shown& s) { return s.content.showImage(kPicture); },
         [](Shown& s) { s.content.imageFinished(kPicture, ImageError::DownloadFailed); },
         StrategyTexts::imageFailed(int(ImageError::DownloadFailed)), Type::Image},
    };
    for (const auto& [name, request, answer, message, retried] : cases) {
        testing_support::LogCapture log;
        Shown s;
        request(s);
        answer(s);
        ASSERT_EQ(s.failures.count(), 1) << name;
        EXPECT_EQ(s.failures.first().at(0).toString(), message) << name;
        EXPECT_TRUE(s.pages.failure) << name;
        EXPECT_EQ(s.content.type(), Type::Empty) << name;
        EXPECT_EQ(s.pages.controls, Type::Empty) << name;
        EXPECT_FALSE(s.content.busy()) << name;
        EXPECT_FALSE(s.pages.indicator) << name;

        s.pages.acceptsVideo = true;
        s.content.retry();
        EXPECT_EQ(log.count("重试加载内容: type=" + std::to_string(int(retried)) + " url="), 1)
            << name;
        EXPECT_EQ(s.content.type(), retried) << name;
        EXPECT_FALSE(s.pages.failure) << name;
        const std::vector<QUrl>& loads = retried == Type::Video ? s.pages.played : s.pages.loaded;
        EXPECT_EQ(loads.size(), 2u) << name;
        EXPECT_EQ(loads.back(), retried == Type::Video ? kVideo : kPicture) << name;
    }
}

TEST(StrategyContent, APictureWithoutAnAddressFailsAtOnceAndNothingRetriesAfterAClose)
{
    testing_support::LogCapture log;
    Shown s;
    EXPECT_FALSE(s.content.showImage(QUrl()));
    ASSERT_EQ(s.failures.count(), 1);
    EXPECT_EQ(s.failures.first().at(0).toString(), StrategyTexts::imageAddressInvalid());
    EXPECT_TRUE(s.pages.failure);
    EXPECT_TRUE(s.pages.loaded.empty());
    s.content.retry();
    EXPECT_EQ(log.count("重试加载内容"), 0);

    s.pages.acceptsVideo = false;
    EXPECT_FALSE(s.content.playVideo(kVideo));
    s.content.close();
    EXPECT_EQ(s.pages.page, Type::Empty);
    EXPECT_FALSE(s.pages.failure);
    s.content.retry();
    EXPECT_EQ(log.count("重试加载内容"), 0);
    EXPECT_EQ(s.pages.played.size(), 1u);
}

TEST(StrategyContent, APlayerFailureWhileTheVideoShowsIsOnlyTold)
{
    Shown s;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    s.content.videoFailed(QStringLiteral("network stalled"), true);
    ASSERT_EQ(s.failures.count(), 1);
    EXPECT_EQ(s.failures.first().at(0).toString(), QStringLiteral("network stalled"));
    EXPECT_FALSE(s.pages.failure);
    EXPECT_EQ(s.content.type(), Type::Video);

    // A failure of the player once a picture shows is none of the content's.
    ASSERT_TRUE(s.content.showImage(kPicture));
    s.content.videoFailed(QStringLiteral("late"), false);
    EXPECT_EQ(s.failures.count(), 1);
    EXPECT_EQ(s.content.type(), Type::Image);
}

TEST(StrategyContent, InAWindowThatDoesNotShowTheIndicatorFollowsOnlyTheLoad)
{
    Shown s;
    s.pages.windowShown = false;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    EXPECT_TRUE(s.pages.indicator);
    s.content.videoLoading(s.pages.videoRequest, false);
    EXPECT_FALSE(s.content.loadingShown()) << "no linger in a hidden window";
    EXPECT_FALSE(s.pages.indicator);

    // Shown again while the video loads: the indicator lingers after it.
    s.content.videoLoading(s.pages.videoRequest, true);
    s.pages.windowShown = true;
    s.content.updateLoading();
    s.content.videoLoading(s.pages.videoRequest, false);
    EXPECT_TRUE(s.content.loadingShown());
    EXPECT_TRUE(s.lingered());
}

TEST(StrategyContent, ALoadingVideoEndsAPressOnItsSurfaceAndALoadedOneLeavesItAlone)
{
    Shown s;
    ASSERT_TRUE(s.content.playVideo(kVideo));
    EXPECT_EQ(s.pages.pressesEnded, 1) << "the video begins to load";

    s.content.videoLoading(s.pages.videoRequest, false);
    EXPECT_EQ(s.pages.pressesEnded, 1) << "a load that ended takes no press away";
    EXPECT_TRUE(s.lingered());

    s.content.videoLoading(s.pages.videoRequest, true);
    EXPECT_EQ(s.pages.pressesEnded, 2) << "the video stalls and loads again";
}
