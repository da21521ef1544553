#pragma once

#include <QString>

/// Style sheets of the linking dialog and its cards, one builder for each control's sheet.
namespace LinkingStyle {

/// Muted text of `fontPixels` over a clear ground: a card's status, failure and overlay.
QString statusText(int fontPixels);
/// The dialog's hint under the cards, of `fontPixels`.
QString dialogHint(int fontPixels);
/// A step card: its ground, rim and rounded corners.
QString stepCard(int radiusPixels);
/// The line that joins a step's header to the next, without a frame.
QString stepLine();
/// The QR code's white ground with its rim.
QString qrImage();
/// The identity card's lines that fade towards both ends.
QString identityLine();
/// The identity card's button that asks for a code: its rim of the width and its radius.
QString identityCodeButton(int rimPixels, int radiusPixels);
/// The identity card's strip behind the code.
QString identityCodeStrip();

}
