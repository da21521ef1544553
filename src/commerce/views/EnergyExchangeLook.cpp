#include "commerce/views/EnergyExchangeLook.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"

#include <QLabel>

#include <cmath>

int EnergyExchangeLook::r(double value) const
{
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

QPixmap EnergyExchangeLook::badge(const QString& token)
{
    const QMap<QString, QString> icons = membershipBadgeIcons();
    return icons.contains(token) ? uiutils::LegacyImageLoader::loadLocalCached(icons.value(token))
                                 : QPixmap();
}

void EnergyExchangeLook::setScaledPixmap(QLabel* label, const QPixmap& pixmap, int side)
{
    if (!label || pixmap.isNull() || side <= 0)
        return;
    const double ratio = label->devicePixelRatioF();
    const int physical = int(std::ceil(side * ratio));
    QPixmap scaled =
        pixmap.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    label->setPixmap(scaled);
}
