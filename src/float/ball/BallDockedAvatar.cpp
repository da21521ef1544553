/*
 * Shows the middle square of a picture on a child label of the ball's window, and works out how
 * far that window must move to bring the label to its screen position. Each size comes from the
 * scale passed in.
 */
#include "float/ball/BallDockedAvatar.h"

#include "float/ball/BallGeometry.h"
#include "float/ball/BallLayout.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace lumiaro {

BallDockedAvatar::BallDockedAvatar(QWidget& window)
    : QObject(&window)
    , label_(new QLabel(&window))
{
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setScaledContents(false);
    label_->hide();
}

void BallDockedAvatar::place(const QRect& avatar, PanelSide side, double scale)
{
    label_->setGeometry(BallLayout(scale).miniAvatar(avatar, side));
}

void BallDockedAvatar::showPicture(const QPixmap& picture, double scale)
{
    const double ratio = label_->devicePixelRatioF() > 0 ? label_->devicePixelRatioF() : 1.0;
    label_->setPixmap(head(picture, BallLayout(scale).scaled(BallLayout::kMiniAvatar), ratio));
}

QPoint BallDockedAvatar::offsetToPlace(const QRect& available, double scale) const
{
    const BallLayout layout(scale);
    const QPoint target = ballgeometry::miniAvatarTarget(
        available, layout.scaled(BallLayout::kMiniLeft), layout.scaled(BallLayout::kMiniRaise));
    // The label's own top-left on the screen is subtracted, so the label must already be placed in
    // the window.
    return target - label_->mapToGlobal(QPoint());
}

QPixmap BallDockedAvatar::head(const QPixmap& picture, int side, double ratio)
{
    // A 300 by 400 picture gives a crop of 300 taken from (0, 50).
    const int crop = std::min(picture.width(), picture.height());
    const QPixmap middle =
        picture.copy((picture.width() - crop) / 2, (picture.height() - crop) / 2, crop, crop);
    // At ratio 1.5 a side of 40 becomes 60 device pixels, still drawn 40 wide.
    QPixmap scaled =
        middle.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

}
