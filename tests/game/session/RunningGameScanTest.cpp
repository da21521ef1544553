#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/FakeGame.h"
#include "support/game/OwnGameImages.h"

#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/session/RunningGame.h"
#include "proto/e_common.pb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace lumiaro;

/// As many games as a user who has installed a lot of them.
constexpr int kGames = 60;

/// Counts the readings of the processes taken while it lives.
class CountedReadings {
public:
    CountedReadings()
    {
        game::ProcessSnapshot::setReadStepForTesting([this] { ++count; });
    }
    CountedReadings(const CountedReadings&) = delete;
    CountedReadings& operator=(const CountedReadings&) = delete;
    ~CountedReadings() { game::ProcessSnapshot::setReadStepForTesting({}); }

    int count = 0;
};

/// Games 1 to `kGames`, each with a program of this test's own.
class ManyGames : public testing::Test {
protected:
    ManyGames()
    {
        std::vector<nexo::qz::common::GameInfo> list;
        for (int id = 1; id <= kGames; ++id) {
            nexo::qz::common::GameInfo info;
            info.set_game_id(nexo::qz::common::GameID(id));
            info.set_game_name("游戏 " + std::to_string(id));
            info.set_operate_data(R"({"process_names": [")" + image(id).toStdString() + R"("]})");
            list.push_back(info);
        }
        games.updateCache(list);
    }
    ~ManyGames() override { game::SetGameList({}); }

    static QString image(int id)
    {
        return test::ownGameImage(("game" + std::to_string(id)).c_str());
    }

    game::GameListManager games;
    buddy::BuddyPlayStatus play;
    test::AudioOutputStandIn audio;
    PlaySession session{play, games, audio};
};

}

TEST_F(ManyGames, EachScanForTheRunningGameReadsTheProcessesOnce)
{
    const struct {
        int running;
        QString found;
        int cardsLogged;
    } cases[] = {{0, "", kGames}, {kGames, QString::number(kGames), kGames}, {2, "2", 2}};
    for (const auto& [running, found, cardsLogged] : cases) {
        std::unique_ptr<test::FakeGame> game;
        if (running != 0)
            game = std::make_unique<test::FakeGame>(test::windowlessGame(image(running)));
        {
            testing_support::LogCapture log;
            CountedReadings readings;
            EXPECT_EQ(session.detectRunningGameId(), found) << running;
            EXPECT_EQ(readings.count, 1)
                << "the play toggle's scan, game " << running << " running";
            EXPECT_EQ(log.count("  -> game_id="), cardsLogged) << running;
            EXPECT_EQ(log.count("DetectRunningGameIdRealtime: 全表实时扫描无命中"), found.isEmpty())
                << running;
        }
        {
            CountedReadings readings;
            EXPECT_EQ(buddy::findRunningGameId(games), found) << running;
            EXPECT_EQ(readings.count, 1) << "the start's scan, game " << running << " running";
        }
    }
}
