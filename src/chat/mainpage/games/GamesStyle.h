#pragma once

#include <QString>

/// Style sheets of the games card, the launcher choice and the list of more games, one builder
/// for each control's sheet.
namespace GamesStyle {

/// The launcher choice's bare close and slot buttons, its slot row, its cancel and confirm
/// pictures, and a slot that shows its launcher's name for want of an icon.
QString launcherPlainButton();
QString launcherSlotRow();
QString launcherCancel();
QString launcherConfirm();
QString launcherSlotName();

/// The games card's button container, its bare game buttons, its retry button, the more-games
/// button's content, caption and icon, and a game's name.
QString cardButtons();
QString cardGameButton();
QString cardRetry();
QString cardMoreContent();
QString cardMoreCaption();
QString cardMoreIcon();
QString cardGameName();

/// The list of more games: its panel when its picture is missing, its scroll area, viewport and
/// grid, its title and footer, and an item with its icon.
QString morePanelFallback();
QString moreScrollArea();
QString moreViewport();
QString moreGrid();
QString moreTitle();
QString moreFooter();
QString moreItem();
QString moreItemIcon();

}
