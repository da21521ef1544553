#include "RenderFixture.h"

#include "../model/QtLogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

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

// The case's body, in a copy of this program with no shader folder beside it.
void giveUpWithoutShaders()
{
    pet_test::QtLogCapture log;
    Live2DWidget widget;
    QSignalSpy failed(&widget, &Live2DWidget::renderFailed);
    widget.resize(270, 540);
    widget.show();
    EXPECT_TRUE(widget.isRenderUnavailable());
    EXPECT_EQ(log.count("render unavailable (delegate initialize)"), 1);
    bool answered = false;
    bool result = true;
    widget.addInitModelAsync(pet_test::characterModel(), [&](bool ok) {
        answered = true;
        result = ok;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
    ASSERT_TRUE(pet_test::waitFor([&] { return failed.size() > 0; }, 2000));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(widget.isTimerRunning());
}

/// Runs one case of this program again in a process of its own, from `program`, and expects it to
/// pass.
void runChild(const QString& program, const char* filter, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {QStringLiteral("--gtest_filter=") + QLatin1StringView(filter)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}

TEST(Live2DWidgetWithoutShaders, GivesUpSoThatTheHostShowsItsPicture)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        giveUpWithoutShaders();
        return;
    }
    // The renderer reads its shaders beside the program, so a copy of it stands elsewhere.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("pet_render_tests"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    runChild(copy, "Live2DWidgetWithoutShaders.GivesUpSoThatTheHostShowsItsPicture", environment);
}

TEST(Live2DWidgetWithoutGl, GivesUpOnceAndRefusesLaterLoads)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        giveUpWithoutGl();
        return;
    }
    // GL is chosen when the application starts, so the case runs again in a process of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    environment.insert(kChildVariable, "1");
    runChild(QCoreApplication::applicationFilePath(),
             "Live2DWidgetWithoutGl.GivesUpOnceAndRefusesLaterLoads", environment);
}
