#pragma once

namespace lumiaro {

/// Makes the chat page the character's room: the window manager builds one for every room it
/// opens. Called once at start-up, before the first room opens.
void installChatRoomPages();

}
