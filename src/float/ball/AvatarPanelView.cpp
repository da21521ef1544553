/*
 * Shows a picture in a label that fills the panel and works out which part of it is opaque.
 * `setSource` and a resize both lead to `refit`, which scales from the kept source and not from
 * the picture on show, so repeated resizing loses no detail. `opaqueRegion` reads what `refit`
 * last put into the label.
 */
#include "float/ball/AvatarPanelView.h"

#include "float/ball/BallStyle.h"
#include "ui/style/DpiUtils.h"

#include <QBitmap>

#include <cmath>

namespace lumiaro {

AvatarPanelView::AvatarPanelView(QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(this))
{
    label_->setAlignment(Qt::AlignCenter);
    label_->setScaledContents(false);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setAutoFillBackground(false);
    label_->setStyleSheet(BallStyle::avatarLabel());
}

void AvatarPanelView::setSource(const QPixmap& source)
{
    source_ = source;
    refit();
}

void AvatarPanelView::refit()
{
    if (source_.isNull()) {
        label_->clear();
        return;
    }
    const QSize labelSize = label_->size();
    if (labelSize.isEmpty()) {
        label_->setPixmap(QPixmap());
        return;
    }
    const double ratio = DpiUtils::usableRatio(label_->devicePixelRatioF());
    const QSize target = DpiUtils::physicalSize(labelSize, ratio);
    // The width follows from the height: a 600x800 source for a 200x400 target becomes 300x400,
    // and the cut below keeps 200 columns from column 50 on. The lower bound of 1 keeps a very
    // narrow source from rounding to an empty picture.
    const int width =
        std::max(1, int(std::lround(double(target.height()) / source_.height() * source_.width())));
    QPixmap scaled =
        source_.scaled(width, target.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.width() > target.width())
        scaled =
            scaled.copy((scaled.width() - target.width()) / 2, 0, target.width(), scaled.height());
    // The pixels are physical: with the ratio set, 200 of them at ratio 2 take 100 logical units
    // in the label.
    scaled.setDevicePixelRatio(ratio);
    label_->setPixmap(scaled);
}

QRegion AvatarPanelView::opaqueRegion() const
{
    const QPixmap shown = label_->pixmap();
    if (shown.isNull() || !label_->isVisibleTo(this))
        return QRegion(label_->geometry());
    const double ratio = DpiUtils::usableRatio(shown.devicePixelRatio());
    const QSize logical(int(std::lround(shown.width() / ratio)),
                        int(std::lround(shown.height() / ratio)));
    const QPixmap logicalPicture =
        ratio == 1.0 ? shown : shown.scaled(logical, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QRegion opaque(logicalPicture.mask());
    // A picture without an alpha channel has no mask, so its whole rectangle counts; a fully
    // transparent one with alpha stays empty.
    if (opaque.isEmpty() && !logicalPicture.hasAlphaChannel())
        opaque = QRegion(QRect(QPoint(), logical));
    const QPoint origin = label_->geometry().topLeft()
                          + QPoint((label_->width() - logical.width()) / 2,
                                   (label_->height() - logical.height()) / 2);
    return opaque.translated(origin);
}

void AvatarPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // `refit` reads the label's size, so the label is resized first.
    label_->setGeometry(rect());
    refit();
}

}
