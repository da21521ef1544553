/*
 * Feeds made-up window lists and game rules to chooseGameWindow and checks the handle it picks and
 * the reasons it logs. No real window is needed: the window and rule helpers build plain records,
 * and LogCapture counts the messages.
 */
#include "vision/capture/FindGameWindow.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using lumiaro::vision::chooseGameWindow;
using lumiaro::vision::GameWindowRule;
using platform::OtherWindow;
using platform::WindowHandle;

namespace {

// The defaults describe a visible window of ample size, so a test changes only the property it is
// about.
OtherWindow window(std::uint64_t id, std::string exe, std::string title = "Game",
                   std::string cls = "GameClass", int width = 1280, int height = 720)
{
    OtherWindow other;
    other.handle = WindowHandle(id);
    other.exeName = std::move(exe);
    other.title = std::move(title);
    other.className = std::move(cls);
    other.width = width;
    other.height = height;
    other.visible = true;
    return other;
}

GameWindowRule rule(int gameId, QList<QByteArray> processes, QList<QByteArray> titles = {},
                    QList<QByteArray> classes = {})
{
    GameWindowRule found;
    found.name = "game" + QByteArray::number(gameId);
    found.gameId = gameId;
    found.processNames = std::move(processes);
    found.windowTitles = std::move(titles);
    found.windowClasses = std::move(classes);
    return found;
}

}

TEST(FindGameWindow, PicksTheLongestTitleKeywordAndOtherwiseTheFirstWindow)
{
    // Window 1 contains only "counter", 7 characters; windows 2 and 3 contain "counter-strike 2",
    // 16 characters, and the earlier of the two wins. Letter case does not matter.
    const QList<GameWindowRule> rules{rule(3, {"cs2.exe"}, {"counter", "counter-strike 2"})};
    const std::vector<OtherWindow> windows{window(1, "cs2", "Counter launcher"),
                                           window(2, "cs2", "Counter-Strike 2"),
                                           window(3, "cs2", "Counter-Strike 2 again")};
    EXPECT_EQ(chooseGameWindow(windows, rules, 3), WindowHandle(2));
    // No title contains a keyword, but the process still matches, so the first window is taken.
    const std::vector<OtherWindow> untitled{window(7, "cs2", "a"), window(8, "cs2", "b")};
    EXPECT_EQ(chooseGameWindow(untitled, rules, 3), WindowHandle(7));
}

TEST(FindGameWindow, MatchesByTheStemOfTheProcessNameAndTheClassWhenOneIsGiven)
{
    // "Game.Client.exe" is cut at its first dot, and "Game" matches "gamelauncher" regardless of
    // case. ".exe" leaves an empty stem, which must match nothing although every name contains it.
    // A given class must match as well as the process.
    const struct {
        GameWindowRule rule;
        OtherWindow window;
        bool found;
    } cases[] = {
        {rule(1, {"Game.Client.exe"}), window(1, "gamelauncher"), true},
        {rule(1, {"Game.Client.exe"}), window(1, "other"), false},
        {rule(1, {"korv.exe"}, {}, {"unityWnd"}), window(1, "korv", "K", "UnityWndClass"), true},
        {rule(1, {"korv.exe"}, {}, {"unityWnd"}), window(1, "korv", "K", "Qt"), false},
        {rule(1, {".exe"}), window(1, "anything"), false},
    };
    for (const auto& [gameRule, candidate, found] : cases)
        EXPECT_EQ(chooseGameWindow({candidate}, {gameRule}, 1) != WindowHandle::none, found)
            << candidate.exeName << " " << candidate.className;
}

TEST(FindGameWindow, LeavesOutSmallToolHiddenAndOtherGamesWindows)
{
    testing_support::LogCapture log;
    const QList<GameWindowRule> rules{rule(1, {"game.exe"}), rule(2, {"other.exe"})};
    OtherWindow tool = window(2, "game");
    tool.toolWindow = true;
    const std::vector<OtherWindow> windows{window(1, "game", "Launcher", "L", 600, 800), tool,
                                           window(3, "other")};
    // For game 1 the first window is too small, the second is a tool window and the third belongs
    // to game 2.
    EXPECT_EQ(chooseGameWindow(windows, rules, 1), WindowHandle::none);
    EXPECT_EQ(log.count("FindGameWindow 候选窗口尺寸过小: 600x800"), 1);
    // Game id 0 searches by the rules of every game, so the window of game 2 now qualifies.
    EXPECT_EQ(chooseGameWindow(windows, rules, 0), WindowHandle(3));
}

TEST(FindGameWindow, SaysWhyNothingQualified)
{
    const QList<GameWindowRule> rules{rule(1, {"game.exe"})};
    OtherWindow minimised = window(1, "game", "Mini");
    minimised.minimised = true;
    OtherWindow hidden = window(2, "game", "Hidden");
    hidden.visible = false;
    // One minimised window decides the reason even beside a hidden one: the count of 2 covers
    // both, and the minimised one is the sample.
    const struct {
        std::vector<OtherWindow> windows;
        std::string reason;
    } cases[] = {
        {{minimised, hidden}, "发现 2 个匹配窗口但处于最小化状态（sample: title=\"Mini\""},
        {{hidden}, "发现 1 个匹配窗口但不可见"},
        {{}, "未发现任何匹配窗口"},
    };
    for (const auto& [windows, reason] : cases) {
        // A new capture for each case keeps messages of the previous one out of the count.
        testing_support::LogCapture log;
        EXPECT_EQ(chooseGameWindow(windows, rules, 1), WindowHandle::none);
        EXPECT_EQ(log.count(reason), 1) << reason;
    }
}

TEST(FindGameWindow, WarnsOfAClassWithoutItsProcessOnlyWhenThePairChanges)
{
    const QList<GameWindowRule> rules{rule(1, {"game.exe"}, {}, {"GameClass"})};
    const OtherWindow stray = window(1, "renamed", "Game", "GameClass");
    testing_support::LogCapture log;
    // Three searches meet the same window and class, so only the first of them warns.
    for (int search = 0; search < 3; ++search)
        chooseGameWindow({stray}, rules, 1);
    EXPECT_EQ(log.count("类名命中但进程名未命中"), 1);
    const OtherWindow second = window(2, "renamed2", "Game", "GameClass");
    chooseGameWindow({stray, second}, rules, 1);
    chooseGameWindow({stray, second}, rules, 1);
    // Only the last pair is remembered. After the first warning, the next search skips "renamed"
    // and warns of "renamed2"; the one after finds "renamed2" remembered and warns of both in
    // turn: 1 + 1 + 2 = 4.
    EXPECT_EQ(log.count("类名命中但进程名未命中"), 4);
}
