/*
 * Checks the page of microphone keys per game: how its rows follow from the game list and the
 * stored keys, and how an edited slot reaches UserConfig, the server and the keys the host
 * watches. Edits are made by emitting the signals of a slot. Results are mostly compared in the
 * synced text form, in which a fullwidth question mark parts the slots, so F8？Mouse4 is F8 in slot
 * 0 and Mouse4 in slot 1.
 */
#include "FakeSettingsHost.h"
#include "support/LogCapture.h"

#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "core/config/UserConfig.h"
#include "game/detect/GameListManager.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "settings/pages/SettingsMicKeyContent.h"
#include "settings/pages/SettingsMicKeyRow.h"
#include "settings/sync/SyncedSettings.h"
#include "settings/widgets/SettingsGuidePage.h"
#include "settings/widgets/SettingsShortcutItem.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::GameMicKey;
using lumiaro::SettingsMicKeyContent;
using lumiaro::SettingsShortcutItem;
using lumiaro::game::GameListManager;
using nexo::qz::common::GameInfo;
using nexo::qz::e_proxy::SetUserSettingInfoReq;

GameInfo game(int id, const std::string& name, bool withIcon)
{
    GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(id));
    info.set_game_name(name);
    // The icon travels inside the JSON of the operate data. A game without it stays in the list
    // but gets no row on the page.
    if (withIcon)
        info.set_operate_data(R"({"permission_icon": ":/Lumiaro/resources/setting_more.png"})");
    return info;
}

std::string synced(const char* text)
{
    return QString::fromUtf8(text).toStdString();
}

class MicKeyPage : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        games.updateCache({game(1, "一号", true), game(7, "七号", true), game(9, "九号", false)});
        // SyncedSettings keeps this source outside the fixture, so the destructor takes it out
        // again and later cases do not see these games.
        SyncedSettings::setGameIdSource([] { return QStringList{"1", "7", "9"}; });
    }
    ~MicKeyPage() override { SyncedSettings::setGameIdSource({}); }

    SettingsShortcutItem* slotOf(const SettingsMicKeyContent& content, int row, int slot)
    {
        // The row is a position on the page and not a game id: with the fixture's list, row 0 is
        // game 1 and row 1 is game 7.
        return content.rows().at(row)->slotFields().at(slot);
    }

    FakeSettingsHost host;
    GameListManager games;
};

}

TEST_F(MicKeyPage, ShowsTheGamesWithAnIconAndTwoSlotsForTheFirstGame)
{
    UserConfig::setMicKeys("1", lumiaro::fromSyncedString("F8"));
    SettingsMicKeyContent content{host, &games};
    ASSERT_EQ(content.rows().size(), 2);
    EXPECT_EQ(content.rows()[0]->gameId(), "1");
    EXPECT_EQ(content.rows()[0]->slotFields().size(), 2);
    EXPECT_EQ(content.rows()[1]->slotFields().size(), 1);
    EXPECT_EQ(slotOf(content, 0, 0)->displayText(),
              QKeySequence(Qt::Key_F8).toString(QKeySequence::NativeText));
    EXPECT_EQ(slotOf(content, 0, 1)->displayText(), QStringLiteral("请键入..."));
    // Two rows of 60 with one gap of 13 between them: 133.
    EXPECT_EQ(content.contentSize(1.0), QSize(640, 2 * 60 + 13));
}

TEST_F(MicKeyPage, AKeyRoundTripsThroughThePageAndTheServer)
{
    UserConfig::setMicKeys("1", lumiaro::fromSyncedString("F8"));
    testing_support::LogCapture log;
    {
        SettingsMicKeyContent content{host, &games};
        // Side button 1 is stored as Mouse4 and displayed as 鼠标4, as the checks below show.
        emit slotOf(content, 0, 1)->mouseSideButtonChanged(1);
    }
    // Confirmed, so that the download below is not weighed against a change on its way.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("top=8 sub=2 result=success") == 1; }));
    EXPECT_EQ(lumiaro::toSyncedString(UserConfig::getMicKeys("1")), synced("F8？Mouse4"));
    const auto uploaded = server.waitFor("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    const auto& sent = uploaded.setting_info().active_companion().game_mic_shortcut_key();
    ASSERT_TRUE(sent.contains(1));
    EXPECT_EQ(sent.at(1), synced("F8？Mouse4"));

    // Another machine downloads what this one uploaded.
    UserConfig::setMicKeys("1", {});
    nexo::qz::e_proxy::GetUserSettingInfoRsp reply;
    *reply.mutable_setting_info()->mutable_active_companion() =
        uploaded.setting_info().active_companion();
    // The reply has to be in place before the fetch asks for it.
    answerNext("GetUserSettingInfo", reply);
    // Stays empty until the callback runs, which keeps a failed fetch apart from one that has not
    // answered yet.
    std::optional<bool> fetched;
    host.sync.fetchFromServer([&](bool ok) { fetched = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return fetched.has_value(); }));
    ASSERT_EQ(fetched, true);
    SettingsMicKeyContent content{host, &games};
    EXPECT_EQ(slotOf(content, 0, 0)->keySequence(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(slotOf(content, 0, 1)->displayText(), QStringLiteral("鼠标4"));
}

TEST_F(MicKeyPage, AChangeKeepsTheSlotsNotShownAndClearingLeavesAnEmptySlot)
{
    // Game 7 shows one slot but has three keys stored. Changing the visible one must leave the
    // other two as they are.
    UserConfig::setMicKeys("7", lumiaro::fromSyncedString(synced("B？Mouse5？Ctrl+Q")));
    UserConfig::setMicKeys("1", lumiaro::fromSyncedString(synced("F8？Mouse4")));
    SettingsMicKeyContent content{host, &games};
    emit slotOf(content, 1, 0)->keySequenceChanged(QKeySequence(Qt::Key_T));
    EXPECT_EQ(lumiaro::toSyncedString(UserConfig::getMicKeys("7")), synced("T？Mouse5？Ctrl+Q"));
    emit slotOf(content, 0, 0)->keySequenceCleared();
    // The cleared slot remains as an empty place in front of the separator. Were it removed,
    // Mouse4 would move up into slot 0.
    EXPECT_EQ(lumiaro::toSyncedString(UserConfig::getMicKeys("1")), synced("？Mouse4"));
}

TEST_F(MicKeyPage, ReArmsTheWatchedKeysOnlyForTheRunningGame)
{
    // The fake host answers with this id when asked which game's keys are being watched. Row 1
    // belongs to game 7, so its change is stored without a watch call, while the change in row 0
    // passes on the new keys.
    host.watchedGame = "1";
    SettingsMicKeyContent content{host, &games};
    emit slotOf(content, 1, 0)->keySequenceChanged(QKeySequence(Qt::Key_G));
    EXPECT_TRUE(host.watchCalls.isEmpty());
    emit slotOf(content, 0, 0)->keySequenceChanged(QKeySequence(Qt::Key_H));
    ASSERT_EQ(host.watchCalls.size(), 1);
    EXPECT_EQ(host.watchCalls[0].first, "1");
    EXPECT_EQ(host.watchCalls[0].second.value(0).sequence, QKeySequence(Qt::Key_H));
}

TEST_F(MicKeyPage, RebuildsItsRowsWhenTheGameListChangesAndTheOpenPageMakesRoomForThem)
{
    auto* content = new SettingsMicKeyContent(host, &games);
    lumiaro::SettingsGuidePage page(content);
    page.resize(720, 400);
    page.show();
    ASSERT_EQ(content->rows().size(), 2);
    ASSERT_EQ(content->height(), 2 * 60 + 13);

    // The update replaces the rows, so they are read anew from rows() after it; a row pointer
    // taken earlier must not be used again.
    games.updateCache({game(7, "七号", true)});
    ASSERT_EQ(content->rows().size(), 1);
    EXPECT_EQ(content->rows()[0]->gameId(), "7");
    // A single row has no gap, so the height is 60.
    EXPECT_EQ(content->height(), 60);

    // The list grows while the page is open: every row lies inside what the page shows.
    games.updateCache({game(1, "一号", true), game(7, "七号", true), game(8, "八号", true)});
    ASSERT_EQ(content->rows().size(), 3);
    // Three rows and two gaps: 180 + 26 = 206. The page was sized for fewer rows when it was
    // shown, so the content has to grow while it is open.
    EXPECT_EQ(content->size(), QSize(640, 3 * 60 + 2 * 13));
    for (const lumiaro::SettingsMicKeyRow* row : content->rows())
        EXPECT_TRUE(content->rect().contains(row->geometry())) << row->gameId().toStdString();
}
