#include "ui/animation/LoadingSpinner.h"
#include "ui/animation/WaveformWidget.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the timer events that reach anything below `root`.
class TimerCounter : public QObject {
public:
    explicit TimerCounter(QObject* root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~TimerCounter() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            for (QObject* object = watched; object; object = object->parent()) {
                if (object == m_root) {
                    ++count;
                    break;
                }
            }
        }
        return false;
    }

private:
    QObject* m_root;
};

// A widget that keeps a spinner turning while it is painted.
class SpinnerHost : public QWidget {
public:
    explicit SpinnerHost(QWidget* parent)
        : QWidget(parent)
        , m_spinner(":/Lumiaro/resources/icon_play_loading.png", this)
    {
        resize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_spinner.paint(&painter, rect(), 1.0, this);
    }

private:
    lumiaro::LoadingSpinner m_spinner;
};

}

TEST(AnimatedWidgets, TickWhileShownAndNeverWhileHidden)
{
    QWidget host;
    host.resize(300, 200);
    auto* waveform = new WaveformWidget(&host);
    waveform->setMode(WaveformWidget::Mode::Live);
    waveform->setLevel(0.8);
    auto* spinner = new SpinnerHost(&host);
    spinner->move(200, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    {
        TimerCounter shown(&host);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count > 0; }, 5000));
        EXPECT_GT(shown.count, 0) << "the animations do not run at all";
    }

    host.hide();
    QTest::qWait(100); // A tick already under way when hiding may still arrive: not counted.
    TimerCounter hidden(&host);
    QTest::qWait(500); // Time for a tick of a hidden animation, which must not come.
    EXPECT_EQ(hidden.count, 0);
}
