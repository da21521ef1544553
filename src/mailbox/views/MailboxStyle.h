#pragma once

#include <QString>

/// Style sheets of the mailbox's views, one builder for each control's sheet.
namespace MailboxStyle {

/// A reward's pictures (the section title, a tile's icon, its badge and clock): a clear ground.
QString rewardPicture();

}
