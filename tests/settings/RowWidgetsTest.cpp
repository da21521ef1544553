/*
 * Checks the geometry of settings rows and of the scrolling guide page on real widgets, without a
 * dialog around them. The row cases compare sizes and style text at chosen scales and widths; the
 * page case checks where the scroll area lands and how its content is cropped.
 */
#include "settings/widgets/SettingsButtonItem.h"
#include "settings/widgets/SettingsGuidePage.h"
#include "settings/widgets/SettingsLinkItem.h"
#include "settings/widgets/SettingsTipsBubble.h"
#include "settings/widgets/SettingsToggleItem.h"
#include "ui/controls/ToggleSwitch.h"

#include <QLayout>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

const QString kLong =
    QStringLiteral("一段很长很长的说明文字，它会在窄的行里换成好几行，好让行的高度跟着变高，"
                   "而且不会跑到开关的下面去，一直写到足够长为止，再多写一些也无妨。");

}

TEST(SettingsRows, IgnoreScalesThatAreNotPositiveAndKeepTheirMinimums)
{
    lumiaro::SettingsToggleItem row(QStringLiteral("标题"), QStringLiteral("说明"));
    row.applyScale(0.25);
    // The style text at scale 0.25 is kept so that the later calls with 0 and -1 can be seen as
    // ignored: either one taking effect would alter the string.
    const QString tiny = row.styleSheet();
    EXPECT_TRUE(tiny.contains("border-radius: 2px;"));
    EXPECT_EQ(row.layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(row.switchWidget()->size(), QSize(16, 8));
    row.applyScale(0);
    row.applyScale(-1);
    EXPECT_EQ(row.styleSheet(), tiny);
}

TEST(SettingsRows, ALongDescriptionWrapsAndGrowsTheRow)
{
    lumiaro::SettingsToggleItem toggle(QStringLiteral("标题"), kLong);
    lumiaro::SettingsLinkItem link(QStringLiteral("标题"), kLong);
    lumiaro::SettingsButtonItem button(QStringLiteral("标题"), kLong, QStringLiteral("卸载"));
    EXPECT_GT(toggle.preferredHeight(300), toggle.preferredHeight(1200));
    EXPECT_GT(link.preferredHeight(300), link.preferredHeight(1200));
    EXPECT_GT(button.preferredHeight(300), button.preferredHeight(1200));
    // A width of 0 is answered with 0 instead of a wrapped height.
    EXPECT_EQ(toggle.preferredHeight(0), 0);

    toggle.resize(400, toggle.preferredHeight(400));
    toggle.show();
    const QRect switchBox = toggle.switchWidget()->geometry();
    for (QWidget* child : toggle.findChildren<QWidget*>()) {
        if (child != toggle.switchWidget() && child->isVisible()) {
            EXPECT_LE(child->geometry().right(), switchBox.left()) << "text under the switch";
        }
    }
}

TEST(SettingsRows, AGuidePageNarrowerThanItsContentCropsTheWidthAndScrolls)
{
    lumiaro::SettingsGuidePage page(new lumiaro::SettingsTipsBubble);
    page.resize(360, 200);
    page.show();
    const QScrollArea* scroll = page.scrollArea();
    // The viewport comes to 319 by 179 here, from 360 - 24 - 17 and 200 - 4 - 17. The content is
    // 284 high, so it runs past the bottom and has to scroll.
    EXPECT_EQ(scroll->geometry(), QRect(17, 17, 360 - 24 - 17, 200 - 4 - 17));
    EXPECT_EQ(page.content()->width(), scroll->width());
    EXPECT_EQ(page.content()->height(), 284);
}
