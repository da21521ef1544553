#include "Clips.h"
#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/server/Wait.h"

#include "sdk/trovik/TrovikAgent.h"
#include "ui/video/VideoPageBackground.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

/// The crash agent as the program starts it, filing its reports into `folder`.
bool startCrashAgent(const std::filesystem::path& folder)
{
    Trovik::TrovikAgent* agent = Trovik::loadTrovikAgent(test::buildFolder() / "bin");
    if (!agent)
        return false;
    const std::wstring reports = folder.wstring();
    Trovik::TrovikAgentConfig config;
    config.databaseFolder = reports.c_str();
    config.metricsFolder = reports.c_str();
    config.appId = L"a1b2c3d4e5";
    config.appKey = L"0f8c1a52-93d4-4b6e-a1f7-5c2e8d90b3a4";
    config.productName = L"Lumiaro";
    return agent->init(&config) == 0;
}

std::vector<std::string> errorReports(const std::filesystem::path& folder)
{
    std::vector<std::string> texts;
    if (!std::filesystem::exists(folder))
        return texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("error-"))
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return texts;
}

}

TEST(BackgroundVideoCrashReport, AVideoThatCannotPlayIsReportedToTheCrashAgent)
{
    const auto folder = testing_support::privateRoot() / "crash-reports";
    ASSERT_TRUE(startCrashAgent(folder));
    testing_support::LogCapture log;
    const QTemporaryDir media;
    const QString broken = clips::brokenFile(media);
    lumiaro::VideoPageBackground background(nullptr);
    background.resize(480, 270);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    background.setBackgroundVideo(broken);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("video background playback failed") > 0; }));

    const std::vector<std::string> reports = errorReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("type: BgVideoPlaybackFailed\n"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("location: BackgroundVideoController::handlePlaybackError\n"),
              std::string::npos);
    EXPECT_NE(reports[0].find("message: video background playback failed: source='"
                              + broken.toStdString() + "'"),
              std::string::npos);
    EXPECT_NE(reports[0].find("thread: main\n"), std::string::npos);
}
