/*
 * Looks up the session id that the main window manager holds for the chat page.
 */
#include "chat/mainpage/PageSession.h"

#include "mainwindow/MainWindowManager.h"
#include "sdk/pharox/EventIds.h"

namespace lumiaro::chatpage {

std::string chatPageSession()
{
    return MainWindowManager::instance().pageSessionId(static_cast<int>(PageId::BotChatPage));
}

}
