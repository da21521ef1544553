#include "support/desktop/RealPointer.h"

#include "support/desktop/DesktopRoundTrip.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

namespace {

/// Beyond the interval, for the clocks' rounding.
constexpr int kMarginMs = 10;

/// Since the last press of a button that any pointer made; invalid before the first.
QElapsedTimer& sinceLastPress()
{
    static QElapsedTimer timer;
    return timer;
}

}

bool RealPointer::available()
{
    return QGuiApplication::platformName() == "xcb"
           && QProcess::execute("xdotool", {"getmouselocation"}) == 0;
}

void RealPointer::returnToStart()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !available())
        return;
    const QRect area = screen->geometry();
    RealPointer().moveTo(area.topLeft() + QPoint(area.width() / 2, area.height() / 2));
    outlastDoubleClick();
}

void RealPointer::outlastDoubleClick()
{
    if (!sinceLastPress().isValid())
        return;
    // The timer starts once the press has arrived, so it runs behind the press itself.
    const qint64 left = QGuiApplication::styleHints()->mouseDoubleClickInterval() + kMarginMs
                        - sinceLastPress().elapsed();
    if (left > 0)
        QTest::qWait(int(left)); // The application's own interval is what is waited out.
}

void RealPointer::run(const QStringList& arguments)
{
    // xdotool closes its display on the way out, which waits for the server to have taken every
    // request: its input is made by the time it ends.
    QProcess::execute("xdotool", arguments);
    desktop::waitForDesktop();
}

void RealPointer::moveTo(QPoint global)
{
    m_position = global;
    // The application's coordinates are logical; the display's are its device pixels.
    const QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint device = origin + ((global - origin) * ratio);
    run({"mousemove", QString::number(device.x()), QString::number(device.y())});
}

void RealPointer::press()
{
    run({"mousedown", "1"});
    sinceLastPress().start();
}

void RealPointer::release()
{
    run({"mouseup", "1"});
}

void RealPointer::dragTo(QPoint global, int steps)
{
    const QPoint from = m_position;
    for (int step = 1; step <= steps; ++step)
        moveTo(from + (global - from) * step / steps);
}

void RealPointer::clickAt(QPoint global)
{
    moveTo(global);
    run({"click", "1"});
    sinceLastPress().start();
}

void RealPointer::doubleClickAt(QPoint global)
{
    moveTo(global);
    // One command for both clicks, so that no start-up of a process comes between them.
    run({"click", "--repeat", "2", "--delay", "50", "1"});
    sinceLastPress().start();
}

bool RealPointer::click(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    clickAt(widget->mapToGlobal(widget->rect().center()));
    return true;
}

void RealPointer::type(const QString& text)
{
    run({"type", "--delay", "30", text});
}
