/*
 * Looks up the chat page's session by fixing the page id to BotChatPage.
 */
#include "chat/mainpage/common/PageSession.h"

#include "sdk/pharox/EventIds.h"
#include "ui/window/IHostWindow.h"

namespace lumiaro::chatpage {

std::string chatPageSession(const QWidget* shownIn)
{
    return IHostWindow::pageSessionIn(shownIn, static_cast<int>(PageId::BotChatPage));
}

}
