/*
 * Keeps a card's frame in step with its scale: a real change restyles the frame first, then lets
 * the subclass lay out its content.
 */
#include "chat/linking/BotStepCard.h"

#include "chat/linking/LinkingStyle.h"
#include "ui/style/DesignScale.h"

BotStepCard::BotStepCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("botStepCard"));
    setAttribute(Qt::WA_StyledBackground);
    applyCardStyle();
}

void BotStepCard::setScale(double scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    applyCardStyle();
    onScaleChanged();
}

void BotStepCard::applyCardStyle()
{
    const int radius = std::max(1, DesignScale::roundAway(10 * layoutScale()));
    setStyleSheet(LinkingStyle::stepCard(radius));
}

int linkStatusTextTop(int width, int height)
{
    using DesignScale::roundAway;
    // Each term is rounded by itself, so the first and last equal the QR image's side and top. A
    // card of 300 by 400 gives 164 + 37 + 66 = 267, which is 37 below the image.
    return roundAway(0.5463 * width) + roundAway(0.093 * height) + roundAway(0.1651 * height);
}
