#pragma once

namespace lumiaro {

/// The chat page's add-friend button opens the character linking dialog over the page. The
/// mailbox itself is opened over a page with `MailboxDialog::open`.
void linkMailbox();

}
