/*
 * Hands the red dots to the navigator, then hooks two signals: each created page that is a chat
 * page gets its add-friend button wired, and a cleared login session drops the mailbox's pending
 * reads.
 */
#include "app/links/MailboxLink.h"

#include "chat/linking/BotAddFriendDialog.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "login/LoginCoordinator.h"
#include "mailbox/MailboxService.h"
#include "mainwindow/MainWindowManager.h"

#include <QPointer>

namespace lumiaro {

void linkMailbox(MainWindowManager& windows, MailboxService& mailbox, RedDotService& redDots,
                 LoginCoordinator& login)
{
    windows.setRedDots(redDots);
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &windows, [](QWidget* page) {
        // Pages of other types, and chat pages without bot panels, are left alone.
        auto* chat = qobject_cast<ChatMainPage*>(page);
        chatpage::BotPanels* panels = chat ? chat->botPanels() : nullptr;
        if (!panels)
            return;
        QPointer<ChatMainPage> guard(chat);
        QObject::connect(panels, &chatpage::BotPanels::addFriendRequested, chat,
                         [guard](const QString& name) {
                             // The agents are read at the click, so the dialog gets the list as it
                             // stands then, not as it was when the page was created.
                             if (guard)
                                 BotAddFriendDialog::open(guard, name, guard->agents());
                         });
    });
    // Marks of one user are never carried into the next one's cache.
    QObject::connect(&login, &LoginCoordinator::sessionCleared, &mailbox,
                     &MailboxService::dropPendingReads);
}

}
