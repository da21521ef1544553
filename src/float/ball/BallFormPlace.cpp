#include "float/ball/BallFormPlace.h"

#include "core/log/Log.h"
#include "float/ball/BallDockedAvatar.h"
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
    if (docked)
        parts_.picture.showOnDocked(parts_.window.isVisible(), scale);
    parts_.docked.label()->setVisible(docked);
}

void BallFormPlace::pinDocked()
{
    if (!minimized() || pinning_)
        return;
    pinning_ = true;
    QWidget& window = parts_.window;
    const QScreen* screen = BallWindowPlace::screenAt(window.frameGeometry().center());
    if (screen) {
        const QPoint offset =
            parts_.docked.offsetToPlace(screen->availableGeometry(), links_.scale());
        if (!offset.isNull()) {
            window.move(window.pos() + offset);
            links_.dockedMoved();
        }
    }
    pinning_ = false;
}

}
