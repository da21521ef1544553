#pragma once

#include <QString>

/// Style sheets of the guides, one builder for each control's sheet.
namespace GuideStyle {

/// The tutorial's close button: only its icon, in every state.
QString tutorialClose();

}
