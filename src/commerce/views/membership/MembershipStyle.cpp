/*
 * Builds the style sheet strings for the membership widgets from palette colours and the sizes
 * passed in. It keeps no state, so a widget must set its sheet again when a size in it changes.
 */
#include "commerce/views/membership/MembershipStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace MembershipStyle {
namespace {

const QString kClear = QStringLiteral("background: transparent;");

}

QString benefitTitle()
{
    return kClear;
}

QString benefitViewport()
{
    return kClear;
}

QString benefitDivider()
{
    return kClear;
}

QString benefitScrollArea(int barWidth, int handleRadius, int handleMinHeight)
{
    return StyleSheet::scrollArea({.handle = Palette::kMembershipBenefitScrollHandle,
                                   .width = barWidth,
                                   .handleRadius = handleRadius,
                                   .handleMinHeight = handleMinHeight});
}

QString benefitBullet(int diameter)
{
    // Half the diameter as radius turns the square into a circle: 10 gives 5.
    return QStringLiteral("background: %1; border-radius: %2px;")
        .arg(StyleSheet::colour(Palette::kCreamText))
        .arg(diameter / 2);
}

QString userNickname()
{
    return "QLabel { " + StyleSheet::label(Palette::kWhite) + " }";
}

QString userBadge()
{
    return QStringLiteral("QLabel { background: transparent; }");
}

QString userExpiry()
{
    return "QLabel { " + StyleSheet::label(Palette::kMembershipLevelText) + " }";
}

QString vipAgreement(const QColor& link)
{
    // name() gives the colour as #rrggbb, so an alpha in `link` is dropped.
    return QStringLiteral("QLabel { background: transparent; color: %1; }").arg(link.name());
}

QString vipNote(int fontPixels)
{
    // The colour is filled in first through @text; %1 stays in the string for the font size that
    // arg() puts there.
    return StyleSheet::withColours(
               "QLabel { color: @text; font-size: %1px; background: transparent; }",
               {{"text", Palette::kCreamText}})
        .arg(fontPixels);
}

}
