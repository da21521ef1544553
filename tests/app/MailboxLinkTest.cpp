#include "app/links/MailboxLink.h"
#include "ChatPageInWindow.h"
#include "account/AgentInfoManager.h"
#include "chat/linking/BotAddFriendDialog.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "login/LoginCoordinator.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/session/ServerFixture.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using MailboxLink = WithServer;

TEST_F(MailboxLink, TheFriendButtonOpensOneLinkingDialogAndALogoutDropsTheReadMarks)
{
    lumiaro::MainWindowManager windows;
    MailboxService mailbox;
    RedDotService redDots;
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    lumiaro::linkMailbox(windows, mailbox, redDots, login);
    signIn();
    ChatPageInWindow shown("agent-link");
    ASSERT_TRUE(shown.show());
    lumiaro::ChatMainPage* page = shown.page;
    emit windows.mainWindowCreated(page);

    QPushButton* friendButton = page->botPanels()->friendButton();
    QTest::mouseClick(friendButton, Qt::LeftButton);
    QTest::mouseClick(friendButton, Qt::LeftButton);
    const auto dialogs = page->findChildren<BotAddFriendDialog*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.front()->isVisible());

    mailbox.markSiteMsgRead(1001);
    ASSERT_EQ(mailbox.pendingReadCount(), 1u);
    emit login.sessionCleared();
    EXPECT_EQ(mailbox.pendingReadCount(), 0u);
    delete page;
}

}
