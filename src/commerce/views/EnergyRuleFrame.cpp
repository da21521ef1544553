/*
 * Builds one horizontal row of consumption rules over a stretched background picture. setRules
 * throws the old labels away and creates new ones without giving them a size or place; relayout
 * then measures and places them from left to right. So relayout has to follow each setRules, with
 * a style pass if the new labels are to get their font, and has to run again when the scale
 * changes. The two share m_items, whose labels are children of the frame, and the icon label's
 * "_hasIcon" property.
 */
#include "commerce/views/EnergyRuleFrame.h"

#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/EnergyExchangeTexts.h"
#include "commerce/views/ShopStyle.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/FontManager.h"

#include <QPointer>

namespace {

const QString kFrameBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_rule_frame_bg.png");
const QString kTitleIcon =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_rule_title_icon.png");

}

EnergyRuleFrame::EnergyRuleFrame(QWidget* parent)
    : QLabel(parent)
    , m_titleImage(uiutils::LegacyImageLoader::loadLocalCached(kTitleIcon))
{
    setStyleSheet(ShopStyle::energyClearLabel());
    setPixmap(uiutils::LegacyImageLoader::loadLocalCached(kFrameBg));
    // The picture stretches to whatever size the frame is given.
    setScaledContents(true);
    setObjectName(QStringLiteral("ruleFrame"));
    m_titleIcon = EnergyExchangeLook::clearLabel({}, this);
    m_title = EnergyExchangeLook::clearLabel(QStringLiteral("能量消耗规则"), this);
}

void EnergyRuleFrame::setRules(const std::vector<commerce::ConsumeRatiosInfos>& rules)
{
    // The labels are deleted here because dropping an Item from the list frees nothing: it holds
    // plain pointers. A null separator is fine to delete.
    for (const Item& item : std::as_const(m_items)) {
        delete item.icon;
        delete item.name;
        delete item.value;
        delete item.separator;
    }
    m_items.clear();

    for (std::size_t i = 0; i < rules.size(); ++i) {
        const commerce::ConsumeRatiosInfos& ratio = rules[i];
        Item item;
        item.icon = new QLabel(this);
        if (!ratio.sceneIcon.isEmpty()) {
            // Says that a picture was asked for, not that it has come. relayout keeps room for the
            // icon on this mark, so the row does not shift when the picture arrives.
            item.icon->setProperty("_hasIcon", true);
            // A later setRules may delete the label before its picture arrives; the pointer is
            // then null and the picture is dropped.
            QPointer<QLabel> icon(item.icon);
            loadPixmap(ImageRequest::fromSource(ratio.sceneIcon), item.icon,
                       [icon](const QPixmap& pixmap, const ImageResult&) {
                           if (icon && !pixmap.isNull())
                               icon->setPixmap(pixmap);
                       });
        }
        item.name = new QLabel(ratio.sceneName, this);
        item.value = new QLabel(EnergyExchangeTexts::ruleValue(ratio), this);
        // Lines stand between rules only: three rules get two, and the last item's separator stays
        // null.
        if (i + 1 < rules.size()) {
            item.separator = new QWidget(this);
            item.separator->setAttribute(Qt::WA_StyledBackground);
            item.separator->setStyleSheet(ShopStyle::energyRuleSeparator());
        }
        for (QWidget* part : {static_cast<QWidget*>(item.icon), static_cast<QWidget*>(item.name),
                              static_cast<QWidget*>(item.value), item.separator}) {
            if (!part)
                continue;
            // The separator has its own style sheet from above, which this one would replace.
            if (part != item.separator)
                part->setStyleSheet(ShopStyle::energyRulePart());
            // Qt leaves a child hidden when it is added to a parent that is already visible, so
            // each part is shown explicitly.
            part->show();
        }
        m_items.append(item);
    }
}

void EnergyRuleFrame::relayout(const EnergyExchangeLook& look)
{
    const auto r = [&look](double value) { return look.r(value); };
    // The lower bounds keep text and icons legible at small scales: if r(20) comes to 10, the font
    // is still 12.
    const int font = std::max(r(20), 12);
    const int titleIcon = std::max(r(32), 14);
    const int gap = std::max(r(4), 2);
    const int itemIcon = std::max(r(24), 14);
    const int rowTop = r(82);
    const int rowHeight = r(46);
    const int separatorWidth = std::max(r(1), 1);
    const int separatorHeight = r(36);
    const int separatorMargin = r(20);

    m_titleIcon->setFixedSize(titleIcon, titleIcon);
    m_titleIcon->move(r(40), r(34));
    // Fonts, style sheets and the scaled title picture are renewed on a style pass only. Sizes and
    // positions are worked out on each call, from the font the labels have by then.
    if (look.stylePass) {
        EnergyExchangeLook::setScaledPixmap(m_titleIcon, m_titleImage, titleIcon);
        m_title->setFont(FontManager::font(FontManager::Medium, font));
        m_title->setStyleSheet(ShopStyle::energyCreamText(font));
    }
    m_title->adjustSize();
    m_title->move(r(40) + titleIcon + gap, r(34) + (titleIcon - m_title->height()) / 2);

    const QString itemStyle = ShopStyle::energyRuleItem(font);
    int x = r(50);
    for (const Item& item : std::as_const(m_items)) {
        // An empty rule is hidden along with its line and leaves x alone, so the next rule takes
        // its place.
        if (item.name->text().isEmpty() && item.value->text().isEmpty()) {
            for (QWidget* part :
                 {static_cast<QWidget*>(item.icon), static_cast<QWidget*>(item.name),
                  static_cast<QWidget*>(item.value), item.separator}) {
                if (part)
                    part->hide();
            }
            continue;
        }
        int cursor = x;
        if (item.icon->property("_hasIcon").toBool()) {
            item.icon->setFixedSize(itemIcon, itemIcon);
            item.icon->setScaledContents(true);
            item.icon->move(x, rowTop + (rowHeight - itemIcon) / 2);
            item.icon->show();
            cursor = x + itemIcon + gap;
        } else {
            item.icon->hide();
        }
        // Fonts come before adjustSize, and both before the moves below, because the name's width
        // decides where the value starts.
        for (QLabel* label : {item.name, item.value}) {
            if (look.stylePass) {
                label->setFont(FontManager::font(FontManager::Medium, font));
                label->setStyleSheet(itemStyle);
            }
            label->adjustSize();
        }
        item.name->move(cursor, rowTop + (rowHeight - item.name->height()) / 2);
        // The space after the name is added only if a value follows; without a name the value
        // starts right after the icon.
        if (!item.name->text().isEmpty()) {
            cursor += item.name->width();
            if (!item.value->text().isEmpty())
                cursor += r(30);
        }
        item.value->move(cursor, rowTop + (rowHeight - item.value->height()) / 2);
        // With r returning its input, x = 50, an icon, a name 60 wide and a value 40 wide: the
        // name starts at 78, the value at 168, the line at 228, and the next rule at 249.
        if (item.separator) {
            const int next = cursor + item.value->width() + separatorMargin;
            item.separator->setGeometry(next, rowTop + (rowHeight - separatorHeight) / 2,
                                        separatorWidth, separatorHeight);
            x = next + separatorWidth + separatorMargin;
        }
    }
}
