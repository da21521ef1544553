#pragma once

#include <QString>

/// Style sheets of the chat page's own controls, one builder for each control's sheet.
namespace MainPageStyle {

/// The bare containers of the character's name and of the ability column.
QString nameContainer();
QString abilityColumn();

/// An entry of the ability column: the bare button named `objectName`, its icon and its caption.
QString entryButton(const QString& objectName);
QString entryIcon();
QString entryCaption();

/// The update tip's text, its later button and its install button, with text of `fontPixels`.
QString updateTipText(int fontPixels);
QString updateTipLater(int fontPixels);
QString updateTipInstall(int fontPixels, int radiusPixels);

/// A card's picture icon over its button.
QString cardIcon();
/// The pet panel's bare back button.
QString petCloseButton();

/// A skill card's bare button and its caption.
QString skillButton();
QString skillCaption();

/// The message list: clear and frameless, its items unmarked when chosen, hovered or focused.
QString messageList();
/// The message list's scroll bar: a faint white handle while shown, a clear one while hidden.
QString messageBarShown();
QString messageBarHidden();

}
