#pragma once

#include <QString>

/// Style sheets of the shared dialogs, one builder for each control's sheet.
namespace DialogStyle {

/// The notice dialog's pictured panel, its figure and its picture button.
QString basePanel();
QString basePicture();
QString baseButton();

/// The confirmation's translucent cream panel with corners of `radiusPixels`.
QString confirmPanel(int radiusPixels);
/// The confirmation's pictured cancel and confirm captions, each brightening or dimming on hover.
QString confirmCancel();
QString confirmAccept();

}
