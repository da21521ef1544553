#include "chat/linking/BotStepCard.h"

#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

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
    setStyleSheet(StyleSheet::withColours("QWidget#botStepCard {  background: @back;  "
                                          "border-radius: %1px;  border: 1px solid @rim;}",
                                          {{"back", Palette::kLinkingStepCardBg},
                                           {"rim", Palette::kLinkingStepCardRim}})
                      .arg(radius));
}

int linkStatusTextTop(int width, int height)
{
    using DesignScale::roundAway;
    return roundAway(0.5463 * width) + roundAway(0.093 * height) + roundAway(0.1651 * height);
}
