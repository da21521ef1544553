/*
 * Connects the pointer's signals to the window, the hover watch and the stored place. Grab and
 * release are a pair: the cursor and the hover watch changed by the first are restored by the
 * second, for clicks as well as drags.
 */
#include "float/ball/BallDragAnswer.h"

#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallHoverWatch.h"
#include "float/ball/BallPointer.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallModel.h"

#include <QWidget>

#include <utility>

namespace lumiaro {

BallDragAnswer::BallDragAnswer(Parts parts, Links links)
    : parts_(parts)
    , links_(std::move(links))
{
}

void BallDragAnswer::answer(BallPointer& pointer)
{
    QWidget* window = &parts_.window;
    QObject::connect(&pointer, &BallPointer::grabbed, window, [this] { grab(); });
    QObject::connect(&pointer, &BallPointer::followed, window,
                     [this](QPoint topLeft) { follow(topLeft); });
    QObject::connect(&pointer, &BallPointer::released, window,
                     [this](bool dragged) { release(dragged); });
}

void BallDragAnswer::grab()
{
    parts_.window.setCursor(Qt::ClosedHandCursor);
    parts_.hover.pauseForDrag();
}

void BallDragAnswer::follow(QPoint topLeft)
{
    parts_.window.move(links_.keepingVisible(topLeft));
}

void BallDragAnswer::release(bool dragged)
{
    QWidget& window = parts_.window;
    window.setCursor(Qt::ArrowCursor);
    parts_.hover.resumeAfterDrag(window.isVisible());
    parts_.presence.raise();
    // The form is read before the click callback runs, and the panel follows the screen even when
    // the press was only a click.
    const bool open = !parts_.model.minimized();
    if (open)
        links_.followScreen();
    if (!dragged) {
        links_.clicked();
        return;
    }
    if (!open)
        return;
    // Only a drag of the open ball gets here, and the place is stored before `moved` is told.
    parts_.place.storeDragged(links_.agentId());
    links_.moved();
}

}
