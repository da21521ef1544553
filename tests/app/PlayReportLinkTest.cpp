/*
 * Checks that the start and the end of a play session reach the server with the right session and
 * room. The start needs only the change of the shared play status after linkPlayReports, while for
 * the end the case also calls reportGameEnd. The requests are first read as they came in, then
 * compared with what the server keeps for the user.
 */
#include "app/links/PlayReportLink.h"
#include "game/BuddyPlayStatus.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_proxy.pb.h"
#include "support/session/ServerFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::buddy::BuddyPlayStatus;

using PlayReports = WithServer;

TEST_F(PlayReports, TheServerHearsAPlaySessionStartAndEndWithItsRoom)
{
    signIn();
    QObject owner;
    lumiaro::linkPlayReports(&owner, [] { return lumiaro::PlayReportRoom{"agent-3", "room-3"}; });
    auto& status = BuddyPlayStatus::instance();
    status.beginSession("3");
    // Taken while the session is open, so that both the start and the end report can be held
    // against the same id.
    const QString session = status.gameSessionId();
    status.SetPlaying(true);
    // Waiting for the start's requests before play stops fixes the order: actions[0] below is the
    // start and actions[1] the end.
    const auto start = server.waitFor("ActionReport");
    const auto scene = server.waitFor("TimingReport");
    status.StopPlaying();
    lumiaro::reportGameEnd({"agent-3", "room-3"}, "3");
    const auto actions = server.waitFor("ActionReport", 2);
    // Only the arrival matters here: the server is asked for its kept reports further down, and
    // the second timing report must be among them.
    server.waitFor("TimingReport", 2);

    const auto began = actions[0].as<nexo::qz::e_commerce_proxy::ActionReportReq>();
    EXPECT_EQ(began.action(), nexo::qz::common::CART_KELVO_START);
    EXPECT_EQ(QString::fromStdString(began.session_id()), session);
    EXPECT_EQ(began.agent_id(), "agent-3");
    const auto ended = actions[1].as<nexo::qz::e_commerce_proxy::ActionReportReq>();
    EXPECT_EQ(ended.action(), nexo::qz::common::CART_KELVO_END);
    EXPECT_EQ(QString::fromStdString(ended.session_id()), session);
    const auto gameStart = scene[0].as<nexo::qz::e_proxy::TimingReportReq>();
    EXPECT_EQ(gameStart.scene(), nexo::qz::common::REPORT_SCENE_GAME_START);
    ASSERT_EQ(gameStart.events_size(), 1);
    EXPECT_EQ(gameStart.events(0).content(), "GAME_START");
    EXPECT_EQ(gameStart.events(0).event_type(), nexo::qz::common::REPORT_EVENT_ACTION);

    // The server keeps them for the user, each signed request among them.
    const QJsonArray kept =
        server.control("play_reports", {{"user", userId()}})["reports"].toArray();
    QStringList kinds;
    for (const auto& entry : kept) {
        const QJsonObject each = entry.toObject();
        kinds << each["kind"].toString() + ":" + QString::number(each["scene"].toInt());
    }
    // Sorting makes the comparison independent of the order in which action and timing reports
    // arrived.
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"end:0", "scene:2", "scene:8", "start:0"}));
    // Scene reports are checked by their room, start and end reports by their session id.
    for (const auto& entry : kept) {
        const QJsonObject each = entry.toObject();
        if (each["kind"].toString() != "scene")
            EXPECT_EQ(each["session"].toString(), session);
        else
            EXPECT_EQ(each["room"].toString(), "room-3");
    }
}

}
