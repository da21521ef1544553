#pragma once

#include <QString>

/// Style sheets of the replay tool and the consent cards, one builder for each control's sheet.
namespace PlaybackStyle {

/// The replay panel's whole sheet, for everything it holds: the radii of the panel, its cards and
/// its buttons, and the width and handle radius of its scroll bar.
QString panel(int panelRadius, int cardRadius, int buttonRadius, int barWidth, int handleRadius);

/// A consent card's answer: the brand's colours when `primary`, else quiet; text of `textPixels`.
QString consentButton(bool primary, int textPixels, int radiusPixels);
/// The card's bold ink title, its faint close cross and its soft text.
QString consentTitle(int fontPixels);
QString consentClose();
QString consentText(int fontPixels);

}
