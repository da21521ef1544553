/*
 * Runs the daily skin manager against a local server and follows a skin from the fetched list to
 * the page, the settings and the expiry timer. A case makes a manager with start(), which sets the
 * time it sees, and enter() gives it a user and an agent and waits for the list. Replacing the
 * manager plays a restart: what carries over lies in UserConfig, the list cache and the server.
 * The settings and the fixture's clock are shared by the managers of a case, so moving the clock
 * moves the time for those still alive.
 */
#include "ForgetSkins.h"
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "account/UserFolders.h"
#include "core/config/UserConfig.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"

#include "support/server/Wait.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using lumiaro::botskin::DailySkinManager;
using lumiaro::botskin::SkinBackgroundHost;
using lumiaro::botskin::SkinItem;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
const QString kDefaultSkin = QStringLiteral("skin-lin-0");
// The skins the server lets this user apply from the start, three of the six in the list. A random
// pick has to come from these.
const QStringList kUnlocked{"skin-lin-0", "skin-lin-1", "skin-lin-2"};

// The times are built in the local time zone, since a skin's day ends at local midnight.
qint64 localTime(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0)).toMSecsSinceEpoch();
}

// The start of the given day, and so the end of the day before it: a skin picked on the 10th ends
// at localMidnightBefore(11).
qint64 localMidnightBefore(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime(0, 0)).toMSecsSinceEpoch();
}

/// The chat page as the manager sees it.
class PageStandIn : public QObject, public SkinBackgroundHost {
public:
    QObject* skinHostObject() override { return this; }
    // Records the ids in the order they arrive instead of painting, so a case can tell both what
    // was shown and how often.
    void applySkinToMainBackground(const SkinItem& item, bool silent) override
    {
        shown.append(item.id());
        lastSilent = silent;
    }
    QStringList shown;
    bool lastSilent = false;
};

class DailySkin : public WithServer {
protected:
    DailySkin()
    {
        // The user has to be signed in before the clearing, which acts on that user's settings and
        // folder.
        signIn();
        test::forgetSkins(kLin);
    }

    /// A manager as a fresh start makes it, at `now`.
    std::unique_ptr<DailySkinManager> start(qint64 now)
    {
        clock = now;
        auto manager = std::make_unique<DailySkinManager>();
        // The lambda reads the fixture's member at the time of the call, so a later change of
        // clock reaches a manager that already exists.
        manager->setClock([this] { return clock; });
        return manager;
    }

    /// Sets the user and the agent, and waits for the list.
    static void enter(DailySkinManager& manager, const QString& agent = kLin)
    {
        // The spy is set up before the context, so a list that comes quickly is not missed. A
        // failed ASSERT_TRUE leaves this helper alone and does not end the calling test.
        QSignalSpy ready(&manager, &DailySkinManager::skinListReady);
        manager.setContext(userId(), agent);
        ASSERT_TRUE(ready.wait(30'000));
    }

    qint64 clock = 0;
};

}

TEST_F(DailySkin, FirstUseAppliesTheDefaultSkinUntilMidnight)
{
    auto manager = start(localTime(10, 10));
    PageStandIn page;
    // The page is registered before the list arrives, so the pick goes straight to it.
    manager->registerMainWindow(&page);
    enter(*manager);

    EXPECT_EQ(manager->currentSkin().id(), kDefaultSkin);
    EXPECT_EQ(page.shown, QStringList{kDefaultSkin});
    EXPECT_TRUE(page.lastSilent);
    EXPECT_EQ(lumiaro::botskin::loadCurrentSkin(kLin).id(), kDefaultSkin);
    EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), localMidnightBefore(11));
    EXPECT_EQ(UserConfig::getSkinExpireSource(kLin), 1);
    // 14 h to midnight, capped at a day.
    EXPECT_EQ(manager->expireTimerIntervalMs(), 14 * 3'600'000);
    // The pick is not just local: the server is told of it once.
    EXPECT_EQ(server.waitFor("SetAgentSkin").size(), 1);
}

TEST_F(DailySkin, TheSameDayARestartKeepsTheSkinAndANewDayPicksAgain)
{
    {
        auto first = start(localTime(10, 9));
        enter(*first);
        // The user chose another skin by hand that day.
        first->notifyUserAppliedSkin(first->skinsForAgent(kLin).at(2));
    }
    testing_support::LogCapture log;
    auto restarted = start(localTime(10, 22));
    enter(*restarted);
    // Index 2 of the list is skin-lin-2, the one chosen by hand. The captured log starts after the
    // first manager's pick, so a count of 0 means that the restart made none.
    EXPECT_EQ(restarted->currentSkin().id(), QStringLiteral("skin-lin-2"));
    EXPECT_EQ(log.count("当天首次随机"), 0);
    // The stored skin's end is armed again after the restart: 2 h to midnight.
    EXPECT_EQ(restarted->expireTimerIntervalMs(), 2 * 3'600'000);

    // Midnight has passed since the stored skin's end, so this start picks again, and the new skin
    // ends a day later.
    auto nextDay = start(localTime(11, 8));
    enter(*nextDay);
    EXPECT_EQ(log.count("当天首次随机"), 1);
    EXPECT_TRUE(kUnlocked.contains(nextDay->currentSkin().id()));
    EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), localMidnightBefore(12));
}

TEST_F(DailySkin, ADayChosenWhileTheClockRanDaysAheadEndsWhenItIsPutRight)
{
    {
        // This leaves a stored end at midnight before the 21st, which is more than ten days away
        // once the clock reads the 10th.
        auto ahead = start(localTime(20, 9));
        enter(*ahead);
        ASSERT_EQ(UserConfig::getSkinExpireMs(kLin), localMidnightBefore(21));
    }
    testing_support::LogCapture log;
    auto putRight = start(localTime(10, 9));
    // An end that lies further off than a day is not honoured: a new skin is picked and ends at
    // the coming midnight, 24 - 9 = 15 hours on.
    enter(*putRight);
    EXPECT_EQ(log.count("当天首次随机"), 1);
    EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), localMidnightBefore(11));
    EXPECT_EQ(putRight->expireTimerIntervalMs(), 15 * 3'600'000);
}

TEST_F(DailySkin, TheExpiryTickFetchesAndPicksForTheNewDay)
{
    auto manager = start(localTime(10, 23));
    enter(*manager);
    testing_support::LogCapture log;
    // Five milliseconds past midnight the stored end has been reached. The tick is called
    // directly, so the case does not wait for a real timer.
    clock = localTime(11, 0) + 5;
    QSignalSpy ready(manager.get(), &DailySkinManager::skinListReady);
    manager->onExpireTick();
    ASSERT_TRUE(ready.wait(30'000));
    EXPECT_EQ(log.count("当天首次随机"), 1);
    EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), localMidnightBefore(12));
}

TEST_F(DailySkin, MembersAndTheFixedModeGetNoRandomSkin)
{
    // Either condition is enough to stop the pick: a member with the random mode on, and a
    // non-member with it off.
    const struct {
        bool member;
        bool random;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& [member, random] : cases) {
        UserConfig::setRandomSkinEnabled(random);
        auto manager = start(localTime(10, 10));
        // The source is set before the context, because whether to pick is decided once the list
        // has been fetched.
        manager->setMembershipSource([member] { return member; });
        QSignalSpy ready(manager.get(), &DailySkinManager::skinListReady);
        manager->setContext(userId(), kLin);
        ASSERT_TRUE(ready.wait(30'000));
        // The list itself still arrives in full; just the pick is left out.
        EXPECT_EQ(ready.at(0).at(0).value<QList<SkinItem>>().size(), 6);
        EXPECT_TRUE(manager->currentSkin().id().isEmpty()) << member << random;
        EXPECT_FALSE(lumiaro::botskin::hasCurrentSkinMedia(kLin));
    }
}

TEST_F(DailySkin, APickBeforeThePageRegisteredShowsWhenItDoes)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    PageStandIn page;
    // Registering hands the page the skin that is already in effect, so a pick made earlier is not
    // lost.
    manager->registerMainWindow(&page);
    EXPECT_EQ(page.shown, QStringList{kDefaultSkin});
    manager->unregisterMainWindow(&page);
    manager->applySelectedSkin(manager->skinsForAgent(kLin).at(1));
    // After unregistering, the page hears nothing of a newly selected skin and its record stays at
    // one entry.
    EXPECT_EQ(page.shown.size(), 1);
}

TEST_F(DailySkin, OnlyTheNewestFetchIsHeard)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    QSignalSpy ready(manager.get(), &DailySkinManager::skinListReady);
    holdNext("GetAgentSkinList");
    manager->fetchForAgent(kLin);
    // The request made by enter() is the first, so waiting for two makes sure the held one has
    // reached the server before the newer fetch is sent.
    server.waitFor("GetAgentSkinList", 2);
    manager->fetchForAgent(kLin);
    ASSERT_TRUE(ready.wait(30'000));
    server.release("GetAgentSkinList");
    // The old answer is let go late and given time to arrive. If it were heard, the spy would hold
    // a second signal.
    test::runEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(ready.size(), 1);
}

TEST_F(DailySkin, ListsOutliveARestartInTheCacheButNotAChangeOfUser)
{
    {
        auto first = start(localTime(10, 10));
        enter(*first);
        EXPECT_TRUE(QFile::exists(first->listCachePath()));
    }
    auto second = start(localTime(10, 11));
    // No events run between this call and the checks, so six skins and the applied id can come
    // from the cache alone.
    second->setContext(userId(), kLin);
    // From the cache, before the server answers.
    EXPECT_EQ(second->skinsForAgent(kLin).size(), 6);
    EXPECT_EQ(second->appliedSkinIdForAgent(kLin), kDefaultSkin);

    // Another user's context clears the lists held in memory, and with them the applied id.
    second->setContext(QStringLiteral("someone-else"), kLin);
    EXPECT_TRUE(second->skinsForAgent(kLin).isEmpty());
    EXPECT_TRUE(second->appliedSkinIdForAgent(kLin).isEmpty());
}

TEST_F(DailySkin, TheExpiryTimerWaitsBetweenASecondAndADay)
{
    auto manager = start(localTime(10, 10));
    // The interval is the time left, kept between 1,000 and 86,400,000 ms. An end 30 s away is
    // used as it is, three days are cut to one, and an end 5 s past waits 1 s.
    const struct {
        qint64 in;
        int interval;
    } cases[] = {{30'000, 30'000}, {3LL * 86'400'000, 86'400'000}, {-5'000, 1'000}};
    for (const auto& [in, interval] : cases) {
        manager->scheduleExpireTimer(clock + in);
        EXPECT_EQ(manager->expireTimerIntervalMs(), interval) << in;
    }
    // The argument is a point in time and not a delay, so 0 lies far in the past and also gives
    // the shortest wait.
    manager->scheduleExpireTimer(0);
    EXPECT_EQ(manager->expireTimerIntervalMs(), 1'000);
}

TEST_F(DailySkin, TheDebugRefreshTakesThirtySecondsOutsideADay)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    // The accepted range runs from above 0 up to and including 86,400 seconds. Both 0 and 86,401
    // fall outside it and are replaced by 30.
    const struct {
        qint64 seconds;
        qint64 used;
    } cases[] = {{0, 30}, {86'401, 30}, {86'400, 86'400}, {5, 5}};
    for (const auto& [seconds, used] : cases) {
        manager->debugRefreshDailyRandom(seconds);
        EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), clock + used * 1000) << seconds;
        // The refresh also drops the current skin, so nothing is in effect until the next pick.
        EXPECT_TRUE(manager->currentSkin().id().isEmpty());
    }
    // A different stored source does not hold the refresh back: the end is still moved to five
    // seconds from now.
    UserConfig::setSkinExpireSource(kLin, 2);
    manager->debugRefreshDailyRandom(5);
    EXPECT_EQ(UserConfig::getSkinExpireMs(kLin), clock + 5'000);
}

TEST_F(DailySkin, ApplyingReportsTheServersAnswer)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    // The pick made on entering has already sent a SetAgentSkin, which must not count below.
    server.clearRecord();
    std::optional<bool> empty;
    manager->applySkin(kLin, {}, [&](bool ok) { empty = ok; });
    // An empty optional does not equal false, so this also shows that the callback ran before
    // applySkin returned, with no request sent.
    EXPECT_EQ(empty, false);
    EXPECT_TRUE(server.record("SetAgentSkin").isEmpty());

    std::optional<bool> locked;
    manager->applySkin(kLin, QStringLiteral("skin-lin-3"), [&](bool ok) { locked = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return locked.has_value(); }));
    // The server refuses a locked skin, and the applied id stays at the one set before.
    EXPECT_FALSE(*locked);
    EXPECT_EQ(manager->appliedSkinIdForAgent(kLin), kDefaultSkin);

    std::optional<bool> owned;
    manager->applySkin(kLin, QStringLiteral("skin-lin-1"), [&](bool ok) { owned = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return owned.has_value(); }));
    EXPECT_TRUE(*owned);
    EXPECT_EQ(manager->appliedSkinIdForAgent(kLin), QStringLiteral("skin-lin-1"));
}

TEST_F(DailySkin, AnAnswerThatComesAfterAChangeOfUserLeavesTheNextUsersListsAlone)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    std::optional<bool> owned;
    manager->applySkin(kLin, QStringLiteral("skin-lin-1"), [&](bool ok) { owned = ok; });
    // The user changes while the request is under way. The caller still gets the server's answer,
    // but it is not written into the lists of the user who came after.
    manager->setContext(QStringLiteral("someone-else"), {});
    ASSERT_TRUE(test::waitUntil([&] { return owned.has_value(); }));
    EXPECT_TRUE(*owned);
    EXPECT_TRUE(manager->appliedSkinIdForAgent(kLin).isEmpty());
}

TEST_F(DailySkin, FailuresOfTheListAreNamed)
{
    auto manager = start(localTime(10, 10));
    // One spy collects the failures of all four cases in order, so the index into it grows by one
    // with each of them.
    QSignalSpy failed(manager.get(), &DailySkinManager::skinListFailed);
    // The body does not parse as a list reply, which is reported apart from an empty one.
    answerNextWithBytes("GetAgentSkinList", "\x0a\xff", 0);
    manager->setContext(userId(), kLin);
    ASSERT_TRUE(failed.wait(30'000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("parse_failed"));

    answerNextWithBytes("GetAgentSkinList", {}, -1);
    manager->fetchForAgent(kLin);
    ASSERT_TRUE(failed.wait(30'000));
    EXPECT_EQ(failed.at(1).at(0).toString(), QStringLiteral("empty_or_error"));

    // This reply parses and holds a character, but not the one that was asked for.
    nexo::qz::e_proxy::GetAgentSkinListRsp other;
    (*other.mutable_agent_skin_materials())["Aother"].set_selected("x");
    answerNext("GetAgentSkinList", other);
    manager->fetchForAgent(kLin);
    ASSERT_TRUE(failed.wait(30'000));
    EXPECT_EQ(failed.at(2).at(0).toString(), QStringLiteral("not_found_agent_id"));

    // A list with no character at all (here with a field of a newer server beside it) is a failure
    // too: the wardrobe waiting for the list would go on turning its wheel for good.
    answerNextWithBytes("GetAgentSkinList", std::string("\x10\x01", 2), 0);
    manager->fetchForAgent(kLin);
    ASSERT_TRUE(failed.wait(30'000));
    EXPECT_EQ(failed.at(3).at(0).toString(), QStringLiteral("empty_or_error"));
}

TEST_F(DailySkin, AUserIdThatNamesNoFolderKeepsTheListsInMemory)
{
    auto manager = start(localTime(10, 10));
    QSignalSpy ready(manager.get(), &DailySkinManager::skinListReady);
    // An id that would lead out of the user folders yields no cache path. The fetch still
    // succeeds, so the skins are there without a file being written.
    manager->setContext(QStringLiteral("../outside"), kLin);
    ASSERT_TRUE(ready.wait(30'000));
    EXPECT_TRUE(manager->listCachePath().isEmpty());
    EXPECT_FALSE(QFile::exists(userDbRoot() + QStringLiteral("/../outside/daily_skin_list.pb")));
    EXPECT_EQ(manager->skinsForAgent(kLin).size(), 6);
}

TEST_F(DailySkin, ASkinUnlockedOnTheServerIsListedAsOwnedAndCanBeApplied)
{
    // The unlocking is done before the manager fetches, so the first list already shows it.
    // Without it the server refuses this same skin.
    server.control(
        "skin_unlock",
        {{"user", userId()}, {"agent_id", kLin}, {"skin", QStringLiteral("skin-lin-3")}});
    auto manager = start(localTime(10, 10));
    enter(*manager);
    const QList<SkinItem> skins = manager->skinsForAgent(kLin);
    ASSERT_EQ(skins.size(), 6);
    // The neighbouring skin stays locked, so the unlocking touched just the one named.
    EXPECT_EQ(skins.at(3).material.state(), nexo::qz::common::SKIN_STATE_UNLOCKED);
    EXPECT_EQ(skins.at(4).material.state(), nexo::qz::common::SKIN_STATE_LOCKED);
    std::optional<bool> applied;
    manager->applySkin(kLin, QStringLiteral("skin-lin-3"), [&](bool ok) { applied = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return applied.has_value(); }));
    EXPECT_TRUE(*applied);
}

TEST_F(DailySkin, OnlyAChangeOfMembershipFetchesAgain)
{
    auto manager = start(localTime(10, 10));
    enter(*manager);
    server.clearRecord();
    QSignalSpy ready(manager.get(), &DailySkinManager::skinListReady);
    // The first call matches the state the manager starts with and fetches nothing, the second
    // changes it and fetches, and the third repeats it.
    manager->onPrivilegeInfosUpdated(false);
    manager->onPrivilegeInfosUpdated(true);
    ASSERT_TRUE(ready.wait(30'000));
    manager->onPrivilegeInfosUpdated(true);
    // A fetch wrongly sent by the third call gets time to reach the server and would make the
    // count 2.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.record("GetAgentSkinList").size(), 1);
}
