/*
 * Checks at which step of the login the daily skin manager learns its character. The case calls
 * triggerLogin() three times and meets a further condition before each repeat: at first the
 * first-run pages are unseen, then the room is missing, and at last the room is in the database.
 * The agent id stays empty after the first two calls, although the configuration names the agent
 * from the start.
 */
#include "app/links/SkinLink.h"
#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "pet/skin/DailySkinManager.h"
#include "proto/e_common.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/session/ServerFixture.h"

#include <gtest/gtest.h>

namespace {

using SkinLink = WithServer;

constexpr char kAgent[] = "Af1d04e04a3c44a1c390424542794072c";

TEST_F(SkinLink, TheDailySkinFollowsTheCharacterOnlyOnceItsRoomIsNext)
{
    lumiaro::MainWindowManager windows;
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    signIn();
    ASSERT_TRUE(UserConfig::setCurrentAgentId(QString::fromLatin1(kAgent)));
    lumiaro::botskin::DailySkinManager skins;
    QObject owner;
    lumiaro::linkSkins(owner, windows, skins, login);

    // The first-run pages come before any room.
    login.triggerLogin();
    EXPECT_TRUE(skins.agentId().isEmpty());

    // The pages seen, the character's room is missing here: the character selection comes next.
    ASSERT_TRUE(UserConfig::setTutorialCarouselShown());
    ASSERT_TRUE(UserConfig::setPassportShown());
    login.triggerLogin();
    EXPECT_TRUE(skins.agentId().isEmpty());

    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(kAgent);
    room.set_chat_room_id("room-1");
    ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(database->updateRow(room));
    // The stored room carries the same agent id as the configuration, so this call gets past the
    // character selection.
    login.triggerLogin();
    EXPECT_EQ(skins.userId(), userId());
    EXPECT_EQ(skins.agentId(), QLatin1String(kAgent));
    windows.shutdown();
}

}
