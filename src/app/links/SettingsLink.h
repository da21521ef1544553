#pragma once

class QObject;

namespace lumiaro {

/// Gives the settings what they change above them: the desktop hotkeys, the float window, the
/// chat page's play flow, the logout; and opens them from the permission guide.
void linkSettings(QObject& app);

}
