#pragma once

#include <QString>

/// Style sheets of the ball's mini menu and its speech bubble, one builder for each control's
/// sheet.
namespace MenuStyle {

/// The mini character's speech, in white over a clear ground.
QString speech();
/// The button that starts the play, a gradient that brightens under the pointer.
QString playButton();
/// The badge that shows the play's hotkey, framed in its text's colour.
QString hotkeyBadge();

}
