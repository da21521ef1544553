#pragma once

namespace lumiaro {

/// Lets the navigator build the room scene, the lobby the chat page's 大厅 button opens.
void linkRoomScene();

}
