#include "RenderFixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <cmath>

#include <cmath>

#include <gtest/gtest.h>

using lumiaro::Live2DWidget;

namespace {

constexpr const char* kChildVariable = "PET_TEST_SCALED_SCREEN";

// The case's body, on a screen of ratio 1.5.
void drawAtTheScreensRatio()
{
    Live2DWidget widget;
    widget.setWindowFlags(Qt::FramelessWindowHint);
    widget.resize(270, 540);
    widget.show();
    bool loaded = false;
    widget.addInitModelAsync(pet_test::characterModel(), [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(pet_test::waitFor([&] { return loaded; }));
    ASSERT_DOUBLE_EQ(widget.devicePixelRatioF(), 1.5);
    widget.renderNow(true);
    // The window manager may trim a pixel off the width; the height stays as asked.
    const QSize pixels(int(std::lround(widget.width() * 1.5)),
                       int(std::lround(widget.height() * 1.5)));
    EXPECT_EQ(widget.frame().size(), pixels) << widget.width() << "x" << widget.height();
    EXPECT_EQ(widget.frame().height(), 810);
    EXPECT_DOUBLE_EQ(widget.frame().deviceIndependentSize().height(), 540.0);
}

}

TEST(Live2DWidget, DrawsAtTheScreensPixelRatio)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        drawAtTheScreensRatio();
        return;
    }
    // The ratio is chosen when the application starts, so the case runs again in a process of its
    // own.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "1.5");
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Live2DWidget.DrawsAtTheScreensPixelRatio"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
