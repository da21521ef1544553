#pragma once

namespace lumiaro {

/// Lets the navigator build the room scene, the lobby the chat page's 大厅 button opens, and
/// answers the page's asks for the settings and the mailbox.
void linkRoomScene();

}
