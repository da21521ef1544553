// The test main arranges the shared graphics context as the program does: made on first need.
#include "platform/desktop/GraphicsSharing.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

/// Notes, as it first draws, whether its context shares with the program's shared one.
class SharingProbe : public QOpenGLWidget {
public:
    using QOpenGLWidget::QOpenGLWidget;

    bool initialised = false;
    bool sharing = false;

protected:
    void initializeGL() override
    {
        initialised = true;
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        sharing = shared && QOpenGLContext::areSharing(context(), shared);
    }
};

/// A raster window that notes its first paint.
class PaintedWindow : public QWidget {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted = true;
        QWidget::paintEvent(event);
    }
};

}

TEST(GraphicsSharing, RasterWindowsLeaveItUnmadeAndTheFirstGlWidgetSharesWithIt)
{
    PaintedWindow window;
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paint, which must not make the shared context.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.painted; }));
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);

    // A GL widget joins the window that is already on the screen.
    auto* probe = new SharingProbe(&window);
    probe->setGeometry(10, 10, 100, 80);
    probe->show();
    ASSERT_TRUE(QTest::qWaitFor([probe] { return probe->initialised; }));
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isValid());
    EXPECT_TRUE(probe->sharing);

    // Asked again, the same context answers.
    EXPECT_TRUE(platform::shareGraphicsContextNow());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), shared);
}
