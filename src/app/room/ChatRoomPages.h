#pragma once

class MainConnection;

namespace lumiaro {

/// Makes the chat page the character's room: the window manager builds one for every room it
/// opens, listening to `connection`, which outlives the rooms. Called once at start-up, before
/// the first room opens.
void installChatRoomPages(MainConnection& connection);

}
