#pragma once

class MailboxService;
class RedDotService;

namespace lumiaro {

class LoginCoordinator;

/// The program's red dots, made by the application, go to the navigator's rooms, and a logout
/// of `login` drops the marks of its `mailbox`. The chat page's add-friend button
/// opens the character linking dialog over the page. The mailbox itself is opened over a page
/// with `MailboxDialog::open`.
void linkMailbox(MailboxService& mailbox, RedDotService& redDots, LoginCoordinator& login);

}
