#pragma once

class AgentInfoManager;
class CommerceService;
class MailboxService;
class RedDotService;

namespace lumiaro {

class MainWindowManager;

/// Lets the navigator `windows` build the room scene, the lobby the chat page's 大厅 button
/// opens, over the program's `redDots` and `agents`, and answers the page's asks for its settings
/// and the mailbox of `mailbox`; its balance chips show `commerce`. All five outlive the pages.
void linkRoomScene(MainWindowManager& windows, MailboxService& mailbox, RedDotService& redDots,
                   AgentInfoManager& agents, CommerceService& commerce);

}
