/*
 * Builds the style sheet texts of the shop's widgets, with colours from the palette and helpers
 * from StyleSheet. Sizes given as arguments go in as they are, so callers scale them first. Some
 * texts are bare declarations, which Qt also applies to the widget's children; others carry a type
 * or object name and reach just what matches. A selector with an object name has no effect until
 * the widget bears that name.
 */
#include "commerce/views/ShopStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ShopStyle {
namespace {

// Returned by several functions below; QString shares its data, so each return is cheap.
const QString kClear = QStringLiteral("background: transparent;");
const QString kClearTight = QStringLiteral("background:transparent;");

// Filled in two steps: withColours() replaces @text, then arg() puts the font size in place of %1.
QString clearText(const QColor& text, int fontPixels)
{
    return StyleSheet::withColours("color:@text;font-size:%1px;background:transparent;",
                                   {{"text", text}})
        .arg(fontPixels);
}

// Shared by the coin page's notice and the energy page's description, so a change here shows in
// both. The left padding of 4 pixels is not scaled.
QString noticeLabel(int fontPixels)
{
    return StyleSheet::withColours("QLabel{font-size:%1px;color:@text;font-weight:"
                                   "400;background:transparent;padding-left:4px}",
                                   {{"text", Palette::kCreamText}})
        .arg(fontPixels);
}

}

QString coinBubbleItem()
{
    return kClear;
}

QString coinPurchaseContent()
{
    return kClear;
}

QString coinPurchaseTitle()
{
    return kClear;
}

QString coinPurchaseCards()
{
    return kClear;
}

// Reaches only a widget with the object name coinNotifyBar.
QString coinNoticeBar()
{
    return "QWidget#coinNotifyBar{background:" + StyleSheet::colour(Palette::kShopNoticeBarBg)
           + "}";
}

QString coinNoticeLabel(int fontPixels)
{
    return noticeLabel(fontPixels);
}

// Differs from recordScrollArea() only in its handle colours, which are the dark ones. Designated
// initialisers must keep the order in which the struct declares its fields.
QString coinPurchaseScrollArea(int barWidth, int handleRadius, int handleMinHeight)
{
    return StyleSheet::scrollArea({.handle = Palette::kShopDarkScrollHandle,
                                   .width = barWidth,
                                   .handleRadius = handleRadius,
                                   .handleMinHeight = handleMinHeight,
                                   .handleHover = Palette::kShopDarkScrollHandleHover});
}

QString recordTabBar()
{
    return kClearTight;
}

QString recordTabIndicator()
{
    return "background:" + StyleSheet::colour(Palette::kShopRecordHeading) + ";";
}

QString recordDivider()
{
    return "background:" + StyleSheet::colour(Palette::kShopRecordDivider) + ";";
}

// Limited by object name, so the background and round corners don't spread to the widgets inside
// the panel.
QString recordPanel(int radiusPixels)
{
    return StyleSheet::withColours(
               "QWidget#consumeRecordPanel{background:@back;border-radius:%1px;}",
               {{"back", Palette::kShopRecordPanelBg}})
        .arg(radiusPixels);
}

QString recordNotice(int fontPixels)
{
    return StyleSheet::withColours("background:transparent;color:@text;font-size:"
                                   "%1px;font-weight:400;",
                                   {{"text", Palette::kInkMuted}})
        .arg(fontPixels);
}

// The radius of 15 is fixed and doesn't follow the window's scale.
QString recordHeaderBar()
{
    return "background:" + StyleSheet::colour(Palette::kShopRecordHeaderBg)
           + ";border-radius:15px;";
}

QString recordList()
{
    return kClearTight;
}

QString recordScrollArea(int barWidth, int handleRadius, int handleMinHeight)
{
    return StyleSheet::scrollArea({.handle = Palette::kScrollHandle,
                                   .width = barWidth,
                                   .handleRadius = handleRadius,
                                   .handleMinHeight = handleMinHeight,
                                   .handleHover = Palette::kScrollHandleHover});
}

// The weight is appended to what label() returns. This holds as long as label() gives bare
// declarations ending in a semicolon, not a block with a selector.
QString recordColumnHeading()
{
    return StyleSheet::label(Palette::kShopRecordHeading) + " font-weight:500;";
}

// border:none keeps a bare border rule of a parent widget from being drawn around the cell as
// well. The amount cell below differs only in its text colour.
QString recordConsumeCell()
{
    return StyleSheet::label(Palette::kInkMuted) + " border:none;";
}

QString recordConsumeAmount()
{
    return StyleSheet::label(Palette::kInk) + " border:none;";
}

QString recordChargeRow()
{
    return StyleSheet::ruledRow(Palette::kShopRecordRowRule);
}

// The caller picks the text colour, so cells of one row can differ.
QString recordChargeCell(const QColor& text)
{
    return QStringLiteral("background:transparent;color:%1;border:none;")
        .arg(StyleSheet::colour(text));
}

QString recordAmountBox()
{
    return QStringLiteral("background:transparent;border:none;");
}

QString energyQuickUnaffordable()
{
    return QStringLiteral("opacity: 0.5;");
}

QString energyRulePart()
{
    return kClear;
}

QString energyRuleSeparator()
{
    return "background: " + StyleSheet::colour(Palette::kShopEnergySeparator) + ";";
}

QString energyClearLabel()
{
    return kClear;
}

QString energyCreamText(int fontPixels)
{
    return clearText(Palette::kCreamText, fontPixels);
}

QString energyGoldText(int fontPixels)
{
    return clearText(Palette::kShopGoldText, fontPixels);
}

// Uses the same background as coinNoticeBar() but another object name, coinDescBar.
QString energyDescriptionBar()
{
    return "QWidget#coinDescBar{background:" + StyleSheet::colour(Palette::kShopNoticeBarBg) + "}";
}

QString energyDescriptionLabel(int fontPixels)
{
    return noticeLabel(fontPixels);
}

QString energyRuleItem(int fontPixels)
{
    return clearText(Palette::kWhite, fontPixels);
}

QString energyAmountPlaceholder(int fontPixels)
{
    return clearText(Palette::kShopAmountPlaceholder, fontPixels);
}

QString energyQuickTitle(int fontPixels)
{
    return clearText(Palette::kShopQuickText, fontPixels);
}

// The first arg() call fills picture, radius and colour, the second the font size, which is then
// the only marker left. The chosen button differs in its text colour here; a different picture for
// it has to come from the caller.
QString energyQuickButton(const QString& picture, int radiusPixels, bool chosen, int fontPixels)
{
    return QStringLiteral("\n    QPushButton {\n        border-image: url(%1);\n"
                          "        border: none;\n        border-radius: %2px;\n"
                          "        color: %3;\n        font-size: %4px;\n    }\n")
        .arg(picture, QString::number(radiusPixels),
             StyleSheet::colour(chosen ? Palette::kShopRecordHeading : Palette::kShopQuickText))
        .arg(fontPixels);
}

// Reaches only a widget named confirmBar.
QString energyConfirmBar(int radiusPixels)
{
    return StyleSheet::withColours("QWidget#confirmBar{background:@back;"
                                   "border-radius:%1px;}",
                                   {{"back", Palette::kShopConfirmBarBg}})
        .arg(radiusPixels);
}

// %1 stands twice and a single arg() fills both, so selected text keeps its normal colour and only
// its background changes. The next two calls fill %2 and %3 in that order, so font size and
// padding must not be swapped. The top padding moves the text down inside the edit.
QString energyAmountEdit(int fontPixels, int topPadding)
{
    return StyleSheet::withColours(
               "QTextEdit#payAmountEdit{border:none;background:transparent;color:%1;"
               "font-size:%2px;padding:%3px 0px 0px 0px;selection-color:%1;"
               "selection-background-color:@selection;}",
               {{"selection", Palette::kDarkFieldSelection}})
        .arg(StyleSheet::colour(Palette::kShopAmountText))
        .arg(fontPixels)
        .arg(topPadding);
}

// The type selector also matches subclasses of QWidget and the popup's descendants, so a part that
// needs a background must set its own.
QString energyLimitPopup()
{
    return QStringLiteral("QWidget { background: transparent; }");
}

// The four zeros cut no border off the picture, so the whole of it is stretched over the capsule.
QString energyLimitCapsule(const QString& picture)
{
    return QStringLiteral("QWidget#energyLimitCapsule { border-image: url(%1) 0 "
                          "0 0 0 stretch stretch; }")
        .arg(picture);
}

QString energyLimitBareLabel()
{
    return QStringLiteral("QLabel { background: transparent; border: none; }");
}

QString energyLimitText()
{
    return StyleSheet::framelessLabel(Palette::kWhite);
}

// Both paths go in with one arg() call, so a percent marker inside the first path can't be
// mistaken for the second's place. The hover picture is switched by the style sheet itself and
// needs no event handling.
QString energyLimitRechargeButton(const QString& picture, const QString& hoverPicture)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; border-image: "
                          "url(%1) 0 0 0 0 stretch stretch; }QPushButton:hover { border-image: "
                          "url(%2) 0 0 0 0 stretch stretch; }")
        .arg(picture, hoverPicture);
}

QString coinCardBuy()
{
    return QStringLiteral("QPushButton { border: none; background: transparent; }");
}

// name() writes #rrggbb and so drops any transparency: red with alpha 128 becomes #ff0000.
QString coinCardBuyPrice(const QColor& text)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
        .arg(text.name());
}

// Clears the button's own look and padding, since MembershipConsumeRecordButton paints its picture
// itself.
QString consumeRecordButton()
{
    return QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }");
}

QString assetChipAmount()
{
    return kClear;
}

QString assetChipAddIcon()
{
    return QStringLiteral("background: transparent; border: none;");
}

QString tokenBubbleHeader()
{
    return QStringLiteral("background: transparent; color: %1;").arg(Palette::kCreamText.name());
}

QString tokenBubbleCell()
{
    return StyleSheet::label(Palette::kCreamText);
}

QString tokenDetailContent()
{
    return kClearTight;
}

// The first rule clears the area; the second clears the content, which is a child of the viewport
// and thus a grandchild of the area.
QString tokenDetailScrollArea()
{
    return QStringLiteral("QScrollArea{background:transparent;}QScrollArea > "
                          "QWidget > QWidget{background:transparent;}");
}

QString tokenDetailHeader()
{
    return "background: transparent; color: " + StyleSheet::rgba(Palette::kShopTokenHeaderText)
           + ";";
}

// The object name is set in the popup's constructor, while this text is built again for each scale
// because of the radius.
QString tokenDetailPanel(int radiusPixels)
{
    return StyleSheet::withColours("QWidget#tokenDetailPanel{background:@back;border-radius:%1px;}",
                                   {{"back", Palette::kShopTokenPanelBg}})
        .arg(radiusPixels);
}

// The popup sets this on the vertical bar itself and styles the area through
// tokenDetailScrollArea(); of the three scroll styles here it is the one that passes area = false.
// The handle's least height of 20 stays unscaled.
QString tokenDetailScrollBar(int barWidth, int handleRadius)
{
    return StyleSheet::scrollArea({.handle = Palette::kScrollHandle,
                                   .width = barWidth,
                                   .handleRadius = handleRadius,
                                   .handleMinHeight = 20,
                                   .handleHover = Palette::kScrollHandleHover,
                                   .area = false});
}

// Set on the row and so inherited by its children; the labels and the divider add sheets of their
// own.
QString tokenDetailRow()
{
    return kClearTight;
}

// Gives only the colour; the line's thickness comes from the geometry set in applyLayout().
QString tokenDetailRowDivider()
{
    return "background:" + StyleSheet::colour(Palette::kShopTokenRowDivider) + ";";
}

}
