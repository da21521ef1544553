#pragma once

class MailboxService;
class RedDotService;

namespace lumiaro {

class LoginCoordinator;
class MainWindowManager;

/// The program's red dots, made by the application, go to the rooms of the navigator `windows`,
/// which outlives the links, and a logout
/// of `login` drops the marks of its `mailbox`. The chat page's add-friend button
/// opens the character linking dialog over the page. The mailbox itself is opened over a page
/// with `MailboxDialog::open`.
void linkMailbox(MainWindowManager& windows, MailboxService& mailbox, RedDotService& redDots,
                 LoginCoordinator& login);

}
