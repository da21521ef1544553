/*
 * Stacks a square picture label over an optional caption and swaps that picture between a normal
 * and a hover version. The pixmaps are kept as they were loaded, in dynamic properties of the
 * button, and each display scales afresh from them to the label's current size. Hover changes and
 * resizes therefore need no new load, but they show something only once a loader callback has
 * filled the property.
 */
#include "chat/mainpage/common/CardButton.h"

#include "chat/mainpage/common/MainPageStyle.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumiaro {

namespace {

/// `pixmap` scaled to the label's size at its pixel ratio; a null picture leaves the label as is.
void showScaled(QLabel* label, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    label->setPixmap(HiDpiIcon::ScaleToLogical(pixmap, label->width(), label->height(),
                                               label->devicePixelRatioF()));
}

}

CardButton::CardButton(int iconSide, int spacing, QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("iconLabel"));
    m_icon->setFixedSize(iconSide, iconSide);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setStyleSheet(MainPageStyle::cardIcon());
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
}

void CardButton::setCaption(QLabel* caption)
{
    m_caption = caption;
    m_column->addWidget(caption, 0, Qt::AlignHCenter);
}

void CardButton::loadPictures(const QString& normal, const QString& hover)
{
    if (!normal.isEmpty()) {
        uiutils::LegacyImageLoader::loadPixmap(this, normal, [this](const QPixmap& pixmap) {
            if (pixmap.isNull())
                return;
            setProperty("normalIcon", pixmap);
            showScaled(m_icon, pixmap);
        });
    }
    // With the same path for both, "hoverIcon" stays unset, and hovering then leaves the normal
    // picture in place.
    if (!hover.isEmpty() && hover != normal) {
        uiutils::LegacyImageLoader::loadPixmap(this, hover, [this](const QPixmap& pixmap) {
            if (!pixmap.isNull())
                setProperty("hoverIcon", pixmap);
        });
    }
}

void CardButton::showPicture(bool hovered)
{
    // An unset property gives a null pixmap, which showScaled skips.
    showScaled(m_icon, property(hovered ? "hoverIcon" : "normalIcon").value<QPixmap>());
}

void CardButton::resizeIcon(int iconSide)
{
    // The size comes first because showScaled reads the label's width and height.
    m_icon->setFixedSize(iconSide, iconSide);
    showPicture(underMouse());
}

void CardButton::rescale(int spacing, bool invalidate)
{
    m_column->setSpacing(spacing);
    m_column->setGeometry(rect());
    if (invalidate)
        m_column->invalidate();
    m_column->activate();
}

}
