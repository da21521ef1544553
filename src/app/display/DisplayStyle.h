#pragma once

#include <QString>

/// Style sheets of the display's dialogs, one builder for each control's sheet.
namespace DisplayStyle {

/// The resolution change notice's cream card and its ink message.
QString resolutionPanel();
QString resolutionMessage();
/// The notice's quiet white cancel button and its orange restart button.
QString resolutionCancel();
QString resolutionRestart();

}
