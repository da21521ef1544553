/*
 * Sends look from a repeating timer and tests whether a point is near the character or its panel.
 * The timer is the only state: running, pausing and resuming just start or stop it, and what to do
 * at each look is left to the receiver.
 */
#include "float/ball/BallHoverWatch.h"

#include <QRect>
#include <QWidget>

namespace lumiaro {

namespace {

bool withinMargin(QPoint cursor, const QWidget& widget, int margin)
{
    const QRect global(widget.mapToGlobal(QPoint()), widget.size());
    return global.adjusted(-margin, -margin, margin, margin).contains(cursor);
}

}

BallHoverWatch::BallHoverWatch(QObject* parent)
    : QObject(parent)
{
    timer_.setInterval(kLookMs);
    connect(&timer_, &QTimer::timeout, this, &BallHoverWatch::look);
}

void BallHoverWatch::setRunning(bool running)
{
    if (running)
        timer_.start();
    else
        timer_.stop();
}

void BallHoverWatch::pauseForDrag()
{
    timer_.stop();
}

void BallHoverWatch::resumeAfterDrag(bool shown)
{
    // A timer that already runs is left alone, since starting it again would restart its interval.
    if (!timer_.isActive() && shown)
        timer_.start(kLookMs);
}

bool BallHoverWatch::near(QPoint cursor, const QWidget* content, const QWidget& panel, int margin)
{
    if (content && withinMargin(cursor, *content, margin))
        return true;
    return panel.isVisible() && withinMargin(cursor, panel, margin);
}

}
