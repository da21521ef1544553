#include "RenderFixture.h"

#include "../model/QtLogCapture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::Live2DWidget;

namespace {

constexpr const char* kChildVariable = "PET_TEST_WITHOUT_GL";

// The case's body, in a process whose windowing has no GL at all.
void giveUpWithoutGl()
{
    Live2DWidget widget;
    QSignalSpy failed(&widget, &Live2DWidget::renderFailed);
    widget.resize(270, 540);
    widget.show();
    ASSERT_TRUE(widget.isRenderUnavailable());
    pet_test::QtLogCapture log;
    int answers = 0;
    bool result = true;
    widget.addInitModelAsync(pet_test::characterModel(), [&](bool ok) {
        ++answers;
        result = ok;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(log.count("[Live2DWidget] addInitModelAsync rejected: render unavailable"), 1);
    widget.renderNow(true);
    widget.hide();
    widget.show();
    ASSERT_TRUE(pet_test::waitFor([&] { return failed.size() > 0; }, 2000));
    pet_test::waitFor([] { return false; }, 200);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(widget.isTimerRunning());
}

}

TEST(Live2DWidgetWithoutGl, GivesUpOnceAndRefusesLaterLoads)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        giveUpWithoutGl();
        return;
    }
    // GL is chosen when the application starts, so the case runs again in a process of its own.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Live2DWidgetWithoutGl.GivesUpOnceAndRefusesLaterLoads"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
