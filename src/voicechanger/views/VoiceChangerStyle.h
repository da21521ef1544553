#pragma once

#include <QColor>
#include <QString>

/// Style sheets of the voice changer's preview and its success dialog, one builder for each
/// control's sheet.
namespace VoiceChangerStyle {

/// The horizontal gradients of the action button in each of its states.
struct ActionGradients {
    QColor from, to, hoverFrom, hoverTo, pressedFrom, pressedTo;
};

/// The preview's action button: white text over its gradients, rounded by `radiusPixels`.
QString actionButton(int radiusPixels, const ActionGradients& gradients);
/// A voice's card: its picture and its radius.
QString voiceCard(const QString& picture, int radiusPixels);
/// The preview's tab of the voices.
QString tab();
/// The preview's volume slider: the groove's height, the handle's side.
QString volumeSlider(int groovePixels, int handlePixels);
/// The success dialog's confirm button: its radius and the padding that balances its letter
/// spacing.
QString successConfirm(int radiusPixels, int paddingLeft);
/// The success dialog's muted body text of `fontPixels`.
QString successBody(int fontPixels);
/// The preview's voice grid: a clear scroll area with a thin handle.
QString previewGrid();

}
