/*
 * Exercises the way from a game's tile to a started launcher: building the launch configuration,
 * offering installed launchers, remembering the choice, falling back to a manual pick and
 * reporting the result. The fixture gives each test a prefix directory with small shell scripts as
 * launchers, and a script's record file proves that it really ran. Games enter through the shared
 * list, which the card, the dialog and the flow all read, so a test fills that list before it
 * builds any of them. The other tests cover the card's and the dialogs' layout, scaling, shortened
 * names and clicks.
 */
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/desktop/DesktopShot.h"
#include "support/desktop/RealPointer.h"
#include "support/game/FakeGame.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/games/GameLaunchFlow.h"
#include "chat/mainpage/games/LauncherSelectDialog.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/MoreGamesDialog.h"
#include "chat/mainpage/games/PageGames.h"
#include "core/config/UserConfig.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "platform/Registry.h"
#include "proto/e_common.pb.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace {

using namespace lumiaro;
using game::GameCardData;
using game::GameLauncherEntry;

// The display name is the id in capitals, so a test can tell which of the two a button shows:
// "steam" gives "STEAM".
GameLauncherEntry launcher(const QString& id, const QString& processName = {},
                           const QString& relativePath = {})
{
    GameLauncherEntry entry;
    entry.id = id;
    entry.displayName = id.toUpper();
    entry.processName = processName;
    entry.relativePath = relativePath;
    return entry;
}

// The data is the game's JSON configuration with its process names and launchers. An empty string
// makes a game that can be listed and clicked but brings no launcher of its own.
nexo::qz::common::GameInfo gameInfo(int id, const std::string& name, const std::string& data)
{
    nexo::qz::common::GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(id));
    info.set_game_name(name);
    info.set_operate_data(data);
    return info;
}

/// A signed-in user, a page, and a compatibility layer's prefix whose drive C holds launchers.
class Launching : public test::SignedIn {
protected:
    // The prefix string is a member with an initialiser, so it is ready here although it is
    // declared last. The page is shown at 1280 wide, two thirds of the 1920 design width, which
    // the size checks below rely on.
    Launching()
    {
        ::setenv("WINEPREFIX", m_prefix.toUtf8().constData(), 1);
        page.resize(1280, 720);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    // Both the environment variable and the game list set here belong to the process and outlive
    // the fixture, so they are reset for the tests that follow.
    ~Launching() override
    {
        ::unsetenv("WINEPREFIX");
        game::SetGameList({});
    }

    /// An installed launcher at C:\<relative>, which writes a line to `record` when started.
    QString install(const QString& relative, const QString& record)
    {
        // Drive C is the directory "dosdevices/c:" of the prefix, so "Steam/steam.exe" is found as
        // C:\Steam\steam.exe.
        const QString path = m_prefix + "/dosdevices/c:/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(record).toUtf8());
        file.close();
        // Without the execute permission the script would exist, and so count as installed, but
        // could not be started.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QString scratch(const QString& name) const { return m_prefix + "/" + name; }

    /// The known games that the page's card, dialog and flow read.
    game::GameListManager gameList;
    /// What the card and the flow name the character by.
    AgentInfoManager agents;
    QWidget page;

private:
    /// A prefix of each case's own, also where all cases run in one process.
    static QString freshPrefix()
    {
        // The process id separates test processes running side by side and the counter separates
        // fixtures within one process, giving names such as "wine-<pid>-1" and "wine-<pid>-2".
        static int made = 0;
        const std::string name =
            "wine-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        return QString::fromStdString((testing_support::privateRoot() / name).string());
    }

    QString m_prefix = freshPrefix();
};

}

// Builds the configuration twice from one card, first without a launcher and then with one, to
// show which fields the choice replaces.
TEST(LaunchConfig, TakesTheChosenLauncherAndItsInstalledCompanions)
{
    GameCardData card;
    card.gameId = "4";
    card.displayName = "星弧战域";
    card.loginLauncherRegistryPath = "HKCU\\Software\\Login";
    card.loginLauncherArguments = {"--login"};
    GameLauncherEntry chosen = launcher("steam", "steam.exe");
    // Three kinds of id are listed: the chosen launcher itself, one the card knows, and one it
    // does not. The links below add a known process name in other letter case and an unlisted one.
    chosen.companionLauncherIds = {"steam", "overlay", "absent"};
    chosen.linkLaunchers = {{"OVERLAY.EXE", {}}, {"unlisted.exe", {}}};
    chosen.arguments = {"-applaunch", "1"};
    // The process id in the name keeps any program that happens to run on the machine from
    // matching the overlay.
    GameLauncherEntry overlay =
        launcher("overlay", QStringLiteral("overlay-%1.exe").arg(::getpid()));
    card.launchers = {chosen, overlay};

    // With no launcher chosen, the process name falls back to the display name plus ".exe", and
    // the registry path and arguments come from the card's login launcher.
    const auto withoutChoice = GameLaunchFlow::buildGameLaunchConfig(card, {});
    EXPECT_EQ(withoutChoice.processName, "星弧战域.exe");
    EXPECT_EQ(withoutChoice.registryPath, "HKCU\\Software\\Login");
    EXPECT_EQ(withoutChoice.arguments, (QStringList{"--login"}));
    EXPECT_TRUE(withoutChoice.companions.isEmpty());

    // A listed process name takes precedence over the one made from the display name. The chosen
    // launcher has no registry path, and the result stays empty instead of keeping the login
    // launcher's.
    card.processNames = {"Aster Dominion.exe"};
    const auto config = GameLaunchFlow::buildGameLaunchConfig(card, chosen);
    EXPECT_EQ(config.processName, "Aster Dominion.exe");
    EXPECT_EQ(config.registryPath, "");
    EXPECT_EQ(config.launcherProcessName, "steam.exe");
    EXPECT_EQ(config.arguments, (QStringList{"-applaunch", "1"}));
    // Neither the overlay, which is not installed, nor an unknown id becomes a companion.
    EXPECT_TRUE(config.companions.isEmpty());
}

TEST_F(Launching, TwoInstalledLaunchersAreOfferedAndTheChoiceIsRememberedPerUser)
{
    const QString steamRecord = scratch("steam-started");
    const QString vexoraRecord = scratch("vexora-started");
    install("Steam/steam.exe", steamRecord);
    install("Vexora/Vexora.exe", vexoraRecord);
    // Each launcher is located in two steps: the registry value gives its folder and the
    // configuration's relative path the file in it, so "C:\Steam" and "steam.exe" lead to the
    // first script.
    platform::registry::write("Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    platform::registry::write("Software\\Corvane\\Vexora", "InstallPath", "C:\\Vexora");
    // The raw string keeps its double backslashes, which JSON then reads as single ones. The
    // process id in the game's process name keeps a game of a parallel test from looking like this
    // one already running.
    const std::string data = R"({"process_names": ["aster-)" + std::to_string(::getpid()) +
                             R"(.exe"], "launchers": [
        {"id": "steam", "display_name": "Steam", "registry_path": "HKCU\\Software\\Valve\\Steam",
         "registry_value": "SteamPath", "relative_path": "steam.exe"},
        {"id": "vexora", "display_name": "Vexora",
         "registry_path": "HKCU\\Software\\Corvane\\Vexora", "registry_value": "InstallPath",
         "relative_path": "Vexora.exe"},
        {"id": "absent", "process_name": "absent.exe"}]})";
    gameList.updateCache({gameInfo(4, "星弧战域", data)});

    GameLaunchFlow flow(gameList, agents, &page);
    QStringList noted;
    flow.setHooks({.noteLaunchIntent = [&noted](const QString& id) { noted << id; }});
    flow.handleGameLaunch("4", "星弧战域");
    LauncherSelectDialog* dialog = flow.launcherDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The configuration lists three launchers, but the absent one has no file and gets no button.
    // With no earlier choice the first is preselected.
    EXPECT_EQ(dialog->slotButtons().size(), 2);
    EXPECT_EQ(dialog->selectedIndex(), 0);
    EXPECT_EQ(dialog->titleText(), "选择星弧战域的游戏启动器");
    test::saveDesktopShot("launcher_choice.png");

    testing_support::LogCapture log;
    // A second request while the dialog is open must neither replace it nor start anything; the
    // flow keeps the dialog and logs that it ignored the repeat.
    flow.handleGameLaunch("4", "星弧战域");
    EXPECT_EQ(flow.launcherDialog(), dialog);
    EXPECT_EQ(log.count("启动器选择弹窗已展示，忽略重复触发: gameId=4"), 1);

    // The spy is set up before the clicks because the flow reports the result during the
    // confirming click, with no event loop run in between.
    QSignalSpy finished(&flow, &GameLaunchFlow::launchFinished);
    QTest::mouseClick(dialog->slotButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).value<game::GameLauncherTool::LaunchResult>().success);
    // A successful result says only that the process was started. Its script writes the record
    // some time later, so the file has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(vexoraRecord); }));
    EXPECT_FALSE(QFile::exists(steamRecord));
    EXPECT_EQ(UserConfig::getLastLauncherId("4"), "vexora");
    EXPECT_EQ(flow.launchIntentGameId(), "4");
    // The play flow hears of the launch only once the launcher was chosen and started.
    EXPECT_EQ(noted, QStringList{"4"});

    // The next launch preselects what this user chose.
    ASSERT_TRUE(test::waitUntil([&] { return flow.launcherDialog() == nullptr; }));
    // The wait above is needed: the old dialog outlives the confirmation for a moment, and a
    // launch during that time would be ignored as a repeat. Index 1 is Vexora, the launcher stored
    // for game 4.
    flow.handleGameLaunch("4", "星弧战域");
    ASSERT_NE(flow.launcherDialog(), nullptr);
    EXPECT_EQ(flow.launcherDialog()->selectedIndex(), 1);
}

// The only configured launcher is not installed, so no choice is offered and the flow asks for a
// path instead.
TEST_F(Launching, WithNoLauncherFoundTheUserPicksOne)
{
    const QString record = scratch("picked-started");
    const QString picked = install("Picked/launcher.exe", record);
    // A game process of this test's own, so that a fake game of a test beside it is not taken
    // for it.
    const std::string data =
        R"({"process_names": ["picked-)" + std::to_string(::getpid())
        + R"(.exe"], "launchers": [{"id": "absent", "process_name": "absent.exe"}]})";
    gameList.updateCache({gameInfo(3, "CS2", data)});

    GameLaunchFlow flow(gameList, agents, &page);
    // The picker stands in for the file dialog and answers at once, which lets the whole launch
    // finish within one call. Only the first of the two pickers is given.
    flow.setPickers(
        {[picked](const QString&, const QString&, const QString&) { return picked; }, {}});
    QSignalSpy finished(&flow, &GameLaunchFlow::launchFinished);
    flow.handleGameLaunch("3", "CS2");
    EXPECT_EQ(flow.launcherDialog(), nullptr);
    ASSERT_EQ(finished.count(), 1);
    const auto result = finished.at(0).at(0).value<game::GameLauncherTool::LaunchResult>();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "正在启动 CS2...");
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(record); }));
}

TEST_F(Launching, APageGoneWhileTheUserPicksTheLauncherStillStartsTheOnePicked)
{
    const QString record = scratch("picked-after-page-started");
    const QString picked = install("Picked/launcher.exe", record);
    const std::string data =
        R"({"process_names": ["gone-)" + std::to_string(::getpid())
        + R"(.exe"], "launchers": [{"id": "absent", "process_name": "absent.exe"}]})";
    gameList.updateCache({gameInfo(3, "CS2", data)});

    // The page goes while the picker's dialog is open, as when the session ends meanwhile.
    auto* chatPage = new QWidget(&page);
    // The flow belongs to the page and is deleted with it. The guarded pointer turns null then,
    // which lets the test check the deletion without touching freed memory.
    QPointer<GameLaunchFlow> flow = new GameLaunchFlow(gameList, agents, chatPage);
    flow->setPickers({[&chatPage, picked](const QString&, const QString&, const QString&) {
                          // Clearing the variable while deleting leaves no dangling pointer to the
                          // page behind.
                          delete std::exchange(chatPage, nullptr);
                          return picked;
                      },
                      {}});
    testing_support::LogCapture log;
    flow->handleGameLaunch("3", "CS2");
    EXPECT_TRUE(flow.isNull());
    // Both lines are needed to prove the point: the launch went through, and its result was not
    // shown on a page that no longer exists.
    EXPECT_EQ(log.count("用户选择路径启动成功"), 1);
    EXPECT_EQ(log.count("launchWithConfig: 页面已关闭，不再提示启动结果: gameId=3"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(record); }));
}

TEST_F(Launching, AGameThatAlreadyRunsIsNotStartedAgainAndTheToastSaysWhereToFindIt)
{
    // Without process names of its own the game is known by its name's image, which only the
    // launch itself looks for; a name of this test's own, so that no game beside it matches.
    const std::string name = "running-" + std::to_string(::getpid());
    // The fake game runs without a window, the case in which the toast has to point to the tray or
    // the taskbar. Its image is the game's name plus ".exe", matching the name the launch derives.
    const test::FakeGame game({.windowsPath = "C:\\Games\\" + name + ".exe", .window = false});
    gameList.updateCache({gameInfo(3, name, R"({"launchers": [{"id": "absent"}]})")});

    GameLaunchFlow flow(gameList, agents, &page);
    QSignalSpy finished(&flow, &GameLaunchFlow::launchFinished);
    flow.handleGameLaunch("3", QString::fromStdString(name));
    ASSERT_EQ(finished.count(), 1);
    const auto result = finished.at(0).at(0).value<game::GameLauncherTool::LaunchResult>();
    // Finding the game already running counts as success, so callers must read the message to tell
    // it from a fresh start.
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, QString::fromStdString(name + " 正在运行"));
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(),
              QString::fromStdString(name + " 正在运行，请在系统托盘或任务栏查找"));
}

TEST_F(Launching, RefusesAnIncompleteOrUnknownGame)
{
    testing_support::LogCapture log;
    GameLaunchFlow flow(gameList, agents, &page);
    QSignalSpy finished(&flow, &GameLaunchFlow::launchFinished);
    // Three requests fail on different grounds: no id, no name, and an id the list does not hold.
    // None of them reports a finished launch. The incomplete-configuration line appears once for
    // the first two together.
    flow.onGameSquareCardLaunchClicked("", "CS2");
    flow.handleGameLaunch("3", "");
    flow.handleGameLaunch("77", "未知");
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(log.count("handleGameLaunch: 配置信息不完整"), 1);
    EXPECT_EQ(log.count("handleGameLaunch: 未找到游戏配置 gameId=77"), 1);
}

TEST(LauncherChoice, SelectsTheRememberedLauncherElseTheFirst)
{
    QWidget page;
    page.resize(1280, 720);
    // The order is deliberately not alphabetical: "a" sits at index 1, so finding it there shows a
    // match by id and not by the default of 0.
    const QList<GameLauncherEntry> launchers = {launcher("b"), launcher("a")};
    const struct {
        QString remembered;
        int selected;
    } cases[] = {{"a", 1}, {"", 0}, {"gone", 0}};
    for (const auto& [remembered, selected] : cases) {
        LauncherSelectDialog dialog(&page);
        dialog.setCandidates(launchers, remembered);
        EXPECT_EQ(dialog.selectedIndex(), selected) << remembered.toStdString();
        EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    }
    // An empty list leaves nothing selected, shown by -1, and confirming is disabled because there
    // would be no launcher to start.
    LauncherSelectDialog empty(&page);
    empty.setCandidates({}, {});
    EXPECT_EQ(empty.selectedIndex(), -1);
    EXPECT_FALSE(empty.confirmButton()->isEnabled());
}

TEST(LauncherChoice, NamesALauncherWhoseIconCannotBeHad)
{
    QWidget page;
    page.resize(1280, 720);
    LauncherSelectDialog dialog(&page);
    // A launcher with neither icon nor display name is still told apart by its id.
    GameLauncherEntry nameless = launcher("wegame");
    nameless.displayName.clear();
    dialog.setCandidates({launcher("steam"), nameless}, {});
    EXPECT_EQ(dialog.slotButtons().at(0)->text(), "STEAM");
    EXPECT_EQ(dialog.slotButtons().at(1)->text(), "wegame");
    dialog.setGameName({});
    EXPECT_EQ(dialog.titleText(), "选择该游戏的游戏启动器");
    // Forty wide characters are more than the title can hold, so it must be cut and end in an
    // ellipsis (U+2026).
    dialog.setGameName(QString(40, QChar(u'长')));
    EXPECT_TRUE(dialog.titleText().endsWith(QChar(0x2026)));
}

TEST_F(Launching, TheCardShowsAtMostThreeGamesAndTellsTheOneClicked)
{
    gameList.updateCache({gameInfo(1, "锋线誓约", ""), gameInfo(3, "CS2", ""),
                          gameInfo(4, "星弧战域", ""), gameInfo(5, "影之刃零", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    MainGamesCard card(play, gameList, agents, &page);
    card.show();
    // Four games are known but the card has room for three; the fourth is reached through the
    // button for more games. The assertion also guards the indexing below.
    ASSERT_EQ(card.gameButtons().size(), 3);
    EXPECT_TRUE(card.moreGamesButton()->isVisible());
    EXPECT_FALSE(card.retryButton()->isVisible());
    test::saveDesktopShot("games_card.png");
    QSignalSpy clicked(&card, &MainGamesCard::gameButtonClicked);
    QTest::mouseClick(card.gameButtons().at(1), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "3");
    EXPECT_EQ(clicked.at(0).at(1).toString(), "CS2");

    // A failed fetch keeps what is known.
    card.onGameListFetchFailed("[-1] offline");
    // The retry button stays hidden too, since there are still games to click.
    EXPECT_EQ(card.gameButtons().size(), 3);
    EXPECT_FALSE(card.retryButton()->isVisible());
}

TEST_F(Launching, ADoubleClickOnAGameOfTheCardLaunchesItOnce)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    gameList.updateCache({gameInfo(1, "锋线誓约", ""), gameInfo(3, "CS2", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    MainGamesCard card(play, gameList, agents, &page);
    card.show();
    ASSERT_EQ(card.gameButtons().size(), 2);
    // The pointer is moved off first, so that where an earlier test left it has no effect on this
    // one.
    RealPointer::returnToStart();
    QSignalSpy clicked(&card, &MainGamesCard::gameButtonClicked);
    QPushButton* game = card.gameButtons().at(1);
    RealPointer pointer;
    pointer.doubleClickAt(game->mapToGlobal(game->rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return !clicked.isEmpty(); }));
    // The first signal may arrive before the second press has been handled. Running events a
    // little longer gives a wrong second launch time to show up before the count is checked.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(clicked.count(), 1);

    // Without this pause the next click could still be taken as part of the double click and be
    // swallowed.
    RealPointer::outlastDoubleClick();
    ASSERT_TRUE(pointer.click(game));
    EXPECT_TRUE(test::waitUntil([&] { return clicked.count() == 2; })) << "a later click launches";
}

TEST_F(Launching, TheCardsGameButtonsFollowTheWindowsScale)
{
    gameList.updateCache({gameInfo(1, "锋线誓约", ""), gameInfo(3, "CS2", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    MainGamesCard card(play, gameList, agents, &page);
    card.show();
    ASSERT_EQ(card.gameButtons().size(), 2);
    // A tile is 100 by 130 in design units. At two thirds that gives 66.7 by 86.7, rounded to 67
    // by 87; at half, below, it gives 50 by 65.
    EXPECT_EQ(card.gameButtons().at(0)->size(), QSize(67, 87));

    // At half the design's width every size of the buttons halves with the card.
    page.resize(960, 540);
    ASSERT_TRUE(test::waitUntil([&] { return page.width() == 960; }));
    // The test lays the card out itself after the resize, since the sizes checked below depend on
    // it.
    card.relayout();
    EXPECT_EQ(card.size(), QSize(200, 135));
    for (QPushButton* button : card.gameButtons()) {
        EXPECT_EQ(button->size(), QSize(50, 65)) << button->objectName().toStdString();
        EXPECT_EQ(button->findChild<QLabel*>("iconLabel")->size(), QSize(50, 50));
        EXPECT_EQ(button->findChild<QLabel*>("nameLabel")->height(), 8);
    }
    // The distance between neighbours is one tile plus a gap of 10 design units, halved to 5.
    EXPECT_EQ(card.gameButtons().at(1)->x() - card.gameButtons().at(0)->x(), 50 + 5);
}

TEST_F(Launching, TheMoreGamesGridGrowsByRowsOfFour)
{
    const DesignScale::Scaler px(&page);
    const int cell = px(125);
    // The two lengths are scaled separately and then added. Scaling 148 in one go could round to a
    // different pixel and make the expected rows drift.
    const int pitch = px(125) + px(23);
    const struct {
        int games;
        // Height follows the number of rows, the games divided by four and rounded up: 5 games
        // need two rows, so one pitch more than a cell, and 9 need three. The last case returns to
        // a single row after the tallest grid.
        int gridHeight;
    } cases[] = {{4, cell}, {5, cell + pitch}, {9, cell + 2 * pitch}, {1, cell}};
    for (const auto& [games, gridHeight] : cases) {
        std::vector<nexo::qz::common::GameInfo> list;
        for (int id = 1; id <= games; ++id)
            list.push_back(gameInfo(id, "game " + std::to_string(id), ""));
        gameList.updateCache(list);
        MoreGamesDialog dialog(gameList, &page);
        dialog.show();
        const QWidget* grid = dialog.findChild<QScrollArea*>()->widget();
        EXPECT_EQ(grid->size(), QSize(px(550), gridHeight)) << games;
        ASSERT_EQ(dialog.items().size(), games);
        for (int i = 0; i < games; ++i) {
            EXPECT_EQ(dialog.items().at(i)->objectName(), QStringLiteral("moreGameItem_%1").arg(i));
            // The columns lie at 0, 150, 300 and 450 design units, the last leaving 100 up to the
            // grid's width of 550. Item 5 is thus in column 1 of row 1.
            EXPECT_EQ(dialog.items().at(i)->pos(), QPoint(px((i % 4 * 450 + 1) / 3), i / 4 * pitch))
                << games << " " << i;
        }
    }
}

TEST_F(Launching, ALongGameNameEndsInAnEllipsisWithinItsTileAndIsHandedOnWhole)
{
    const QString longName = QStringLiteral("Counter-Strike 2");
    const QString longChinese = QStringLiteral("魔兽世界：巫妖王之怒");
    gameList.updateCache({gameInfo(3, longName.toStdString(), ""),
                          gameInfo(7, longChinese.toStdString(), ""), gameInfo(6, "原神", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    MainGamesCard card(play, gameList, agents, &page);
    card.show();
    MoreGamesDialog dialog(gameList, &page);
    dialog.show();
    QList<QPushButton*> tiles = card.gameButtons();
    tiles.append(dialog.items());
    // The card and the dialog each show all three games, so every name is checked in both.
    ASSERT_EQ(tiles.size(), 6);
    for (QPushButton* tile : tiles) {
        // The two kinds of tile name their label differently, so the dialog's name is tried when
        // the card's is not found.
        auto* name = tile->findChild<QLabel*>(QStringLiteral("nameLabel"));
        if (!name)
            name = tile->findChild<QLabel*>(QStringLiteral("itemName"));
        ASSERT_TRUE(name);
        // The label may sit inside other widgets of the tile, so its rectangle is converted to the
        // tile's coordinates before the edges are compared.
        const QRect inTile(name->mapTo(tile, QPoint(0, 0)), name->size());
        const int drawn = name->fontMetrics().horizontalAdvance(name->text());
        EXPECT_LE(drawn, inTile.width()) << name->text().toStdString();
        EXPECT_TRUE(inTile.left() >= 0 && inTile.right() < tile->width())
            << name->text().toStdString();
        // The short name must stay as it is; an ellipsis there would mean that names are cut even
        // when they fit.
        const bool isShort = name->text() == QStringLiteral("原神");
        EXPECT_EQ(name->text().endsWith(QChar(0x2026)), !isShort) << name->text().toStdString();
    }
    QSignalSpy clicked(&card, &MainGamesCard::gameButtonClicked);
    QTest::mouseClick(card.gameButtons().at(1), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the name from the list, not the label's shortened text, which would
    // otherwise end up in the launch messages.
    EXPECT_EQ(clicked.at(0).at(1).toString(), longChinese);

    // The window's scale changes the font, and the name is shortened again for it.
    page.resize(960, 540);
    ASSERT_TRUE(test::waitUntil([&] { return page.width() == 960; }));
    card.relayout();
    for (QPushButton* tile : card.gameButtons()) {
        auto* name = tile->findChild<QLabel*>(QStringLiteral("nameLabel"));
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
        EXPECT_LE(name->width(), tile->width());
    }
}

TEST_F(Launching, TheMoreGamesDialogsNoteOfAnEmptyListScalesLikeItsOtherTexts)
{
    gameList.updateCache({});
    MoreGamesDialog dialog(gameList, &page);
    dialog.show();
    const DesignScale::Scaler px(&page);
    // If the scale left 16 unchanged, a font that ignores scaling would pass the checks below, so
    // the test insists on a scale that shows the difference.
    ASSERT_NE(px(16), 16) << "the page is not at the design's width";
    // The labels are found by their text, and a null result is caught by the assertion before
    // either is used.
    const auto labelOf = [&](const QString& text) -> QLabel* {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    QLabel* empty = labelOf(QStringLiteral("暂无游戏"));
    QLabel* footer = labelOf(QStringLiteral("更多游戏正在努力支持中..."));
    ASSERT_TRUE(empty && footer);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->font().pixelSize(), px(16));
    EXPECT_EQ(empty->font().pixelSize(), footer->font().pixelSize());
}

TEST_F(Launching, TheMoreGamesDialogListsEveryGameOnceAndHandsOnTheOneClicked)
{
    gameList.updateCache({gameInfo(1, "锋线誓约", ""), gameInfo(3, "CS2", ""),
                          gameInfo(4, "星弧战域", ""), gameInfo(5, "影之刃零", ""),
                          gameInfo(6, "原神", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    PageGames games(&page, play, gameList, agents);
    // The user turns down the manual pick that follows, with no launcher found.
    games.launchFlow()->setPickers(
        {[](const QString&, const QString&, const QString&) { return QString(); },
         [](const QString&, const QString&) { return QString(); }});
    QSignalSpy launched(games.launchFlow(), &GameLaunchFlow::launchFinished);
    QTest::mouseClick(games.card()->moreGamesButton(), Qt::LeftButton);
    MoreGamesDialog* dialog = games.moreGamesDialog();
    ASSERT_NE(dialog, nullptr);
    // Asking again while the dialog is open must return the same one and not stack a second on
    // top.
    games.openMoreGames();
    EXPECT_EQ(games.moreGamesDialog(), dialog);
    ASSERT_EQ(dialog->items().size(), 5);
    EXPECT_TRUE(dialog->items().at(4)->isVisible());
    // The fifth game opens a second row.
    EXPECT_GT(dialog->items().at(4)->y(), dialog->items().at(0)->y());
    // Index 4 is the first item of the second row, so it shares its left edge with index 0.
    EXPECT_EQ(dialog->items().at(4)->x(), dialog->items().at(0)->x());
    test::saveDesktopShot("more_games.png");

    QSignalSpy clicked(dialog, &MoreGamesDialog::gameClicked);
    // The dialog lists the games in the order given, so index 2 is game 4. This click also starts
    // the launch, which ends with "no launcher found" because both pickers return an empty path.
    QTest::mouseClick(dialog->items().at(2), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "4");
    ASSERT_EQ(launched.count(), 1);
    EXPECT_EQ(launched.at(0).at(0).value<game::GameLauncherTool::LaunchResult>().message,
              "未找到游戏登录器");
    // The dialog is still there when the click returns and goes away only as events run, so its
    // end is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return games.moreGamesDialog() == nullptr; }));
}

TEST_F(Launching, MoreGamesAfterTheDialogClosedOpensOneThatShows)
{
    gameList.updateCache({gameInfo(1, "锋线誓约", ""), gameInfo(3, "CS2", "")});
    const lumiaro::buddy::BuddyPlayStatus play;
    PageGames games(&page, play, gameList, agents);
    QTest::mouseClick(games.card()->moreGamesButton(), Qt::LeftButton);
    // The guarded pointer stays valid to read even if the page deletes the closed dialog before
    // the final comparison.
    const QPointer<MoreGamesDialog> first = games.moreGamesDialog();
    ASSERT_TRUE(first && first->isVisible());
    // Closed but still held by the page: a hidden dialog is no dialog to raise.
    first->close();
    // The button has to lead to a visible dialog; raising the hidden one would leave the user with
    // nothing on screen.
    QTest::mouseClick(games.card()->moreGamesButton(), Qt::LeftButton);
    MoreGamesDialog* second = games.moreGamesDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(second, first.data());
}
