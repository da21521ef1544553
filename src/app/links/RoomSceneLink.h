#pragma once

class CommerceService;
class MailboxService;
class RedDotService;

namespace lumiaro {

/// Lets the navigator build the room scene, the lobby the chat page's 大厅 button opens, over
/// the program's `redDots`, and answers the page's asks for the settings and the mailbox of
/// `mailbox`; its balance chips show `commerce`. All three outlive the pages.
void linkRoomScene(MailboxService& mailbox, RedDotService& redDots, CommerceService& commerce);

}
