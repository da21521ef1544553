/*
 * Plays a broken file in a page background and reads the report that the crash agent leaves in its
 * folder. The agent has to run before the video fails, and the log line of the failure is the sign
 * that the report can be read.
 */
#include "Clips.h"
#include "support/BuildFolders.h"
#include "support/CrashAgent.h"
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

TEST(BackgroundVideoCrashReport, AVideoThatCannotPlayIsReportedToTheCrashAgent)
{
    const auto folder = testing_support::privateRoot() / "crash-reports";
    ASSERT_TRUE(testing_support::startCrashAgent(folder));
    testing_support::LogCapture log;
    const QTemporaryDir media;
    const QString broken = clips::brokenFile(media);
    lumiaro::VideoPageBackground background(nullptr);
    background.resize(480, 270);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    background.setBackgroundVideo(broken);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("video background playback failed") > 0; }));

    const std::vector<std::string> reports = testing_support::errorReports(folder);
    // Exactly one report: a single failure must not be reported twice. It is read as soon as the
    // log line is seen, so it has to be written by then.
    ASSERT_EQ(reports.size(), 1u);
    // The line break in the pattern makes it match the value to its end.
    EXPECT_NE(reports[0].find("type: BgVideoPlaybackFailed\n"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("location: BackgroundVideoController::handlePlaybackError\n"),
              std::string::npos);
    EXPECT_NE(reports[0].find("message: video background playback failed: source='"
                              + broken.toStdString() + "'"),
              std::string::npos);
    EXPECT_NE(reports[0].find("thread: main\n"), std::string::npos);
}
