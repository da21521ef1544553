#pragma once

#include <QColor>
#include <QString>

/// Style sheets of the shop's dialogs and widgets, one builder for each control's sheet.
namespace ShopStyle {

/// A line of the coin bubble: clear under its text.
QString coinBubbleItem();

/// The coin purchase's content, title and card container: clear over the panel.
QString coinPurchaseContent();
QString coinPurchaseTitle();
QString coinPurchaseCards();
/// The coin purchase's notice bar and its cream text of `fontPixels`.
QString coinNoticeBar();
QString coinNoticeLabel(int fontPixels);
/// The coin purchase's cards scroll: a dark handle of the width, radius and least height.
QString coinPurchaseScrollArea(int barWidth, int handleRadius, int handleMinHeight);

/// The records dialog's tab bar, the line under the chosen tab and the divider under the bar.
QString recordTabBar();
QString recordTabIndicator();
QString recordDivider();
/// The records dialog's panel with its rounded corners.
QString recordPanel(int radiusPixels);
/// The records dialog's notice in muted text of `fontPixels`.
QString recordNotice(int fontPixels);
/// A records tab's header bar, its list and its scroll area.
QString recordHeaderBar();
QString recordList();
QString recordScrollArea(int barWidth, int handleRadius, int handleMinHeight);
/// A records tab's column heading.
QString recordColumnHeading();
/// A consumption's muted cells and its amount, frameless.
QString recordConsumeCell();
QString recordConsumeAmount();
/// A charge's row with its rule, and its frameless cells in `text`.
QString recordChargeRow();
QString recordChargeCell(const QColor& text);
/// The frameless clear box around a consumption's amount.
QString recordAmountBox();

/// A quick amount the balance cannot pay for.
QString energyQuickUnaffordable();
/// The energy rules' parts and the line between two rules.
QString energyRulePart();
QString energyRuleSeparator();
/// Clear text of the energy exchange.
QString energyClearLabel();
/// Cream and gold text of `fontPixels` over a clear ground.
QString energyCreamText(int fontPixels);
QString energyGoldText(int fontPixels);
/// The energy exchange's description bar and its cream text of `fontPixels`.
QString energyDescriptionBar();
QString energyDescriptionLabel(int fontPixels);
/// The rules' items, the amount's placeholder and the quick amounts' title, of `fontPixels`.
QString energyRuleItem(int fontPixels);
QString energyAmountPlaceholder(int fontPixels);
QString energyQuickTitle(int fontPixels);
/// A quick amount button: its picture, radius, chosen or plain text and `fontPixels`.
QString energyQuickButton(const QString& picture, int radiusPixels, bool chosen, int fontPixels);
/// The bar of the exchange button with its rounded corners.
QString energyConfirmBar(int radiusPixels);
/// The amount's editor: its text of `fontPixels` lowered by `topPadding`.
QString energyAmountEdit(int fontPixels, int topPadding);

/// The energy-limit prompt's clear ground, its capsule's picture, its bare labels, its white text
/// and its recharge button's pictures.
QString energyLimitPopup();
QString energyLimitCapsule(const QString& picture);
QString energyLimitBareLabel();
QString energyLimitText();
QString energyLimitRechargeButton(const QString& picture, const QString& hoverPicture);

/// A coin card's buy button, bare until its price is laid out, then in the price's `text`.
QString coinCardBuy();
QString coinCardBuyPrice(const QColor& text);
/// The records entry of the balance row, a bare picture button.
QString consumeRecordButton();

/// The balance chip's amount and its plus icon.
QString assetChipAmount();
QString assetChipAddIcon();

/// The token bubble's column headers and its cells.
QString tokenBubbleHeader();
QString tokenBubbleCell();

/// The token detail's content, its scroll area, its column headers, its panel and its bar.
QString tokenDetailContent();
QString tokenDetailScrollArea();
QString tokenDetailHeader();
QString tokenDetailPanel(int radiusPixels);
QString tokenDetailScrollBar(int barWidth, int handleRadius);
/// A token detail row and the line under it.
QString tokenDetailRow();
QString tokenDetailRowDivider();

}
