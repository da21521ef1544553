/*
 * Holds the mailbox's style sheet text, a constant rule per builder.
 */
#include "mailbox/views/MailboxStyle.h"

namespace MailboxStyle {

QString rewardPicture()
{
    return QStringLiteral("background:transparent;");
}

}
