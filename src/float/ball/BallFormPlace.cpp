/*
 * Moves the ball's window and shows its docked avatar according to the form the ball is in:
 * followScreen and keepOnScreen act only while it is open, pinDocked only while it is docked, and
 * showDocked serves both. The scale and the character's widget are asked for through the links at
 * each call instead of being kept. The one state held here is the flag that keeps pinDocked from
 * running inside itself. pinDocked measures from where the docked label lies in the window, which
 * showDocked sets.
 */
#include "float/ball/BallFormPlace.h"

#include "core/log/Log.h"
#include "float/ball/BallDockedAvatar.h"
#include "float/ball/BallGeometry.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallShownPicture.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallViewModel.h"

#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallFormPlace::BallFormPlace(Parts parts, Links links)
    : parts_(parts)
    , links_(std::move(links))
{
}

bool BallFormPlace::minimized() const
{
    return parts_.viewModel.model()->minimized();
}

QPoint BallFormPlace::keepingVisible(QPoint proposed) const
{
    return parts_.place.keepingVisible(proposed, links_.content());
}

void BallFormPlace::followScreen()
{
    try {
        const QWidget* content = links_.content();
        if (minimized() || !content)
            return;
        const QRect global(content->mapToGlobal(QPoint()), content->size());
        const QScreen* screen = BallWindowPlace::screenAt(global.center());
        if (!screen)
            return;
        // Rounded as BallLayout::scaled rounds it, so the side is chosen with the gap the layout
        // leaves: at scale 1.5 it is lround(4.5), which is 5.
        const int gap = int(std::lround(BallLayout::kGap * links_.scale()));
        parts_.viewModel.updatePanelSide(global, parts_.panel.width(), gap,
                                         screen->availableGeometry());
        QWidget& window = parts_.window;
        const QPoint clamped = keepingVisible(window.frameGeometry().topLeft());
        if (clamped != window.frameGeometry().topLeft())
            window.move(clamped);
    } catch (...) {
        writeLog(LogWarning, kTag, "refreshPanelSide threw");
    }
}

void BallFormPlace::showDocked()
{
    const bool docked = minimized();
    const double scale = links_.scale();
    parts_.docked.place(parts_.avatar.geometry(), parts_.viewModel.panelSide(), scale);
    // The picture goes onto the label before the label is made visible below; in the open form it
    // is not touched, since the label is hidden.
    if (docked)
        parts_.picture.showOnDocked(parts_.window.isVisible(), scale);
    parts_.docked.label()->setVisible(docked);
}

void BallFormPlace::pinDocked()
{
    if (!minimized() || pinning_)
        return;
    // Moving the window also calls the dockedMoved link, and whatever follows from either may ask
    // for pinning again; the flag makes such a nested call return at once.
    pinning_ = true;
    QWidget& window = parts_.window;
    const QScreen* screen = BallWindowPlace::screenAt(window.frameGeometry().center());
    if (screen) {
        const QRect available = screen->availableGeometry();
        const QPoint offset = parts_.docked.offsetToPlace(available, links_.scale());
        if (!offset.isNull()) {
            // The window system may tell the window's new place only later: where the avatar
            // went is reckoned from where it was, how far the window moved and how far the
            // avatar moved in the window meanwhile.
            const QLabel* avatar = parts_.docked.label();
            const QPoint inWindow = avatar->mapTo(&window, QPoint());
            const QPoint global = avatar->mapToGlobal(QPoint());
            const QPoint placed = window.pos() + offset;
            moveDocked(placed);
            // With the avatar at global x 100 and an offset of -84, it ends at 16; had it also
            // gone from x 200 to 320 inside the window during the move, it would end at 136.
            const QPoint moved = global + offset + avatar->mapTo(&window, QPoint()) - inWindow;
            // The place is chosen for a screen the avatar fits; on a smaller one it is moved
            // back inside once.
            const QPoint back = ballgeometry::shiftInside(QRect(moved, avatar->size()), available);
            // Added to the place asked for, not to window.pos(), which may still report the old
            // one.
            if (!back.isNull())
                moveDocked(placed + back);
        }
    }
    pinning_ = false;
}

void BallFormPlace::keepOnScreen()
{
    if (minimized())
        return;
    QWidget& window = parts_.window;
    const QPoint kept = keepingVisible(window.frameGeometry().topLeft());
    if (kept != window.frameGeometry().topLeft())
        window.move(kept);
}

void BallFormPlace::moveDocked(QPoint topLeft)
{
    parts_.window.move(topLeft);
    links_.dockedMoved();
}

}
