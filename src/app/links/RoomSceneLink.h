#pragma once

class AgentInfoManager;
class MailboxService;
class RedDotService;

namespace lumiaro {

/// Lets the navigator build the room scene, the lobby the chat page's 大厅 button opens, over
/// the program's `redDots` and `agents`, and answers the page's asks for the settings and the
/// mailbox of `mailbox`. All outlive the pages.
void linkRoomScene(MailboxService& mailbox, RedDotService& redDots, AgentInfoManager& agents);

}
