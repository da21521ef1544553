/*
 * Turns design lengths into pixels and builds the labels and column outlines the panel is drawn
 * with. The builders create child widgets without a place; `placeHeader` later gives the header
 * and its badge their geometry on every pass, but touches fonts, style sheets and the badge
 * picture only while `stylePass` is set. The other helpers are static and depend on no scale.
 */
#include "commerce/views/EnergyExchangeLook.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

int EnergyExchangeLook::r(double value) const
{
    // At scale 0.75, 42 design pixels make 31.5 and come out as 32.
    return DesignScale::roundAway(value * scale);
}

QLabel* EnergyExchangeLook::clearLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(ShopStyle::energyClearLabel());
    return label;
}

QLabel* EnergyExchangeLook::pictureLabel(const QString& path, QWidget* parent)
{
    auto* label = clearLabel({}, parent);
    label->setPixmap(uiutils::LegacyImageLoader::loadLocalCached(path));
    label->setScaledContents(true);
    return label;
}

EnergyExchangeLook::ColumnOutline EnergyExchangeLook::columnOutline(QWidget* section,
                                                                    const QString& title,
                                                                    const QStringList& trailing,
                                                                    const QString& boxPicture)
{
    ColumnOutline outline;
    outline.header = new QWidget(section);
    outline.header->setAttribute(Qt::WA_TranslucentBackground);
    outline.headerLayout = new QHBoxLayout(outline.header);
    outline.headerLayout->setContentsMargins(0, 0, 0, 0);
    outline.headerLayout->setSpacing(0);
    outline.title = clearLabel(title, outline.header);
    outline.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const QString& text : trailing)
        outline.trailing << clearLabel(text, outline.header);
    outline.headerLayout->addWidget(outline.title);
    outline.headerLayout->addStretch();
    for (QLabel* label : std::as_const(outline.trailing))
        outline.headerLayout->addWidget(label);
    // The badge is a child of the header but not of its row layout, so `placeHeader` can set its
    // geometry by hand.
    outline.headerBadge = clearLabel({}, outline.header);
    outline.box = pictureLabel(boxPicture, section);
    return outline;
}

int EnergyExchangeLook::ColumnOutline::placeHeader(const EnergyExchangeLook& look, int left,
                                                   int top, const QPixmap& badge,
                                                   const QList<QLabel*>& creamLabels) const
{
    header->setGeometry(left, top, look.r(498), look.r(36));
    // The left margin keeps the title clear of the badge: at scale 1 the badge spans 2 to 34 and
    // the title starts at 42.
    headerLayout->setContentsMargins(look.r(42), 0, 0, 0);
    headerLayout->setSpacing(look.r(8));
    const int side = look.r(32);
    headerBadge->setGeometry(look.r(2), (look.r(36) - side) / 2, side, side);
    // Small panels keep a readable font: at scale 0.4, 19 scales to 8 and is raised to 10. The
    // size is worked out on every pass, so the caller gets it even when no style is applied.
    const int px = std::max(look.r(19), 10);
    if (look.stylePass) {
        setScaledPixmap(headerBadge, badge, side);
        for (QLabel* label : creamLabels) {
            label->setFont(FontManager::font(FontManager::Medium, px));
            label->setStyleSheet(ShopStyle::energyCreamText(px));
        }
    }
    return px;
}

QPixmap EnergyExchangeLook::badge(const QString& token)
{
    const QMap<QString, QString> icons = membershipBadgeIcons();
    // An unknown token gives a null picture without asking the loader; `setScaledPixmap` then
    // leaves the label's present picture in place.
    return icons.contains(token) ? uiutils::LegacyImageLoader::loadLocalCached(icons.value(token))
                                 : QPixmap();
}

void EnergyExchangeLook::setScaledPixmap(QLabel* label, const QPixmap& pixmap, int side)
{
    if (!label || pixmap.isNull() || side <= 0)
        return;
    // Scaling goes to physical pixels and the ratio is then set on the result, so a side of 32 at
    // ratio 1.25 is drawn from 40 pixels yet still takes up 32 in the layout. Rounding up avoids a
    // picture one pixel short at fractional sizes.
    const double ratio = label->devicePixelRatioF();
    const int physical = int(std::ceil(side * ratio));
    QPixmap scaled =
        pixmap.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    label->setPixmap(scaled);
}
