#include "audio/volume/CallModeVolumeService.h"
#include "core/config/UserConfig.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/StrategyMediaEntry.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/views/GameStrategyWidget.h"
#include "platform/desktop/WindowStacking.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using lumiaro::GameStrategyWidget;
using lumiaro::PlayMediaUrlService;

namespace {

/// The play record of the menus built here. A coordinator's stand-alone bar goes on a later turn
/// of the event loop than the case that made it, so the record lives as long as the program; a
/// case that plays ends play before it ends.
lumiaro::buddy::BuddyPlayStatus& menuPlay()
{
    static auto* play = new lumiaro::buddy::BuddyPlayStatus;
    return *play;
}

/// The known games of those menus, for as long as their bars too.
lumiaro::game::GameListManager& menuGames()
{
    static auto* games = new lumiaro::game::GameListManager;
    return *games;
}

constexpr int kWaitMs = 5000;

/// A minimized ball with its standalone mini menu, for a user of the case's own, and pictures
/// to offer as strategy media.
class StrategyEntry : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        UserConfig::setCurrentAgentId(QStringLiteral("agent-3"));
        menuPlay().media().setAutoInvoke(false);
        ball.show();
        ball.setMinimizedTransient(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.miniMenu(); }, kWaitMs));
        entry = coordinator.findChild<StrategyMediaEntry*>();
        ASSERT_TRUE(entry);
    }
    void TearDown() override
    {
        if (entry && entry->window())
            entry->window()->close();
        menuPlay().media().setAutoInvoke(true);
        UserConfig::setUserId({});
    }

    QString picture(const QString& name)
    {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = folder.filePath(name + ".png");
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    }

    GameStrategyWidget* openByClick()
    {
        emit coordinator.strategyIconClicked();
        return QTest::qWaitFor([&] { return entry->window() && entry->window()->isVisible(); },
                               kWaitMs)
                   ? entry->window()
                   : nullptr;
    }

    QTemporaryDir folder;
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager& games = menuGames();
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    lumiaro::HotkeyManager keys;
    lumiaro::CallModeVolumeService callVolume;
    FloatMiniMenuCoordinator coordinator{&ball, play, games, keys, callVolume, nullptr};
    StrategyMediaEntry* entry = nullptr;
};

}

TEST_F(StrategyEntry, OpensWhereAndAsLargeAsTheUserLeftItAndAboveTheMenuBeforeThat)
{
    menuPlay().media().setMediaUrl(false, picture("first"));
    GameStrategyWidget* window = openByClick();
    ASSERT_TRUE(window);
    // Nothing stored yet: above the standalone bar, left-aligned with it, 10 px apart.
    const QRect bar = coordinator.miniMenu()->frameGeometry();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->x() == bar.left() && window->geometry().bottom() + 1 == bar.top() - 10;
        },
        kWaitMs))
        << window->x() << "," << window->y() << " over " << bar.left() << "," << bar.top();

    // The desktop's own placement of a new window is undone until it settled; the user's stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isSettling(); }, kWaitMs));
    window->move(300, 200);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entry->window(); }, kWaitMs));
    bool stored = false;
    EXPECT_EQ(UserConfig::getGameStrategyWidgetPos(&stored), QPoint(300, 200));
    EXPECT_TRUE(stored);
    EXPECT_EQ(UserConfig::getGameStrategyWidgetSize(), QSize(700, 400));

    UserConfig::setGameStrategyWidgetSize({560, 320});
    GameStrategyWidget* again = openByClick();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), QSize(560, 320));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->pos() == QPoint(300, 200); }, kWaitMs))
        << again->x() << "," << again->y();
}

TEST_F(StrategyEntry, NewMediaReplacesWhatTheOpenWindowShowsUnlessItOpensByItself)
{
    PlayMediaUrlService& media = menuPlay().media();
    media.setMediaUrl(false, picture("first"));
    GameStrategyWidget* window = openByClick();
    ASSERT_TRUE(window);
    QSignalSpy loaded(window, &GameStrategyWidget::imageLoaded);

    const QString second = picture("second");
    media.setMediaUrl(false, second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, kWaitMs));
    EXPECT_EQ(loaded.last().at(0).toUrl(), QUrl(second));
    EXPECT_FALSE(media.hasNew());

    // Opening by itself is the service's own way; the entry leaves the window and the dot.
    media.setAutoInvoke(true);
    loaded.clear();
    media.setMediaUrl(false, picture("third"));
    QTest::qWait(300); // Nothing confirms that nothing happened.
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(StrategyEntry, TheMenuThatTheWindowCoversEndsAboveItAgain)
{
    PopupMiniMenuBar* bar = coordinator.miniMenu();
    menuPlay().media().setMediaUrl(false, picture("first"));
    UserConfig::setGameStrategyWidgetPos(bar->pos() - QPoint(20, 10));
    GameStrategyWidget* window = openByClick();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->geometry().intersects(bar->frameGeometry()));
    QWindow* both[] = {bar->windowHandle(), window->windowHandle()};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto order = platform::stackingOrder(both);
            return order.size() == 2 && order.back() == bar->windowHandle();
        },
        kWaitMs));
    window->hide();
    window->show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto order = platform::stackingOrder(both);
            return order.size() == 2 && order.back() == bar->windowHandle();
        },
        kWaitMs));
}

TEST_F(StrategyEntry, FollowingTheSessionTheWindowClosesWhenPlayEndsNotWhenAWaitEnds)
{
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    coordinator.setProcessStateSource(&session);
    menuPlay().media().setMediaUrl(false, picture("first"));
    const QPointer<GameStrategyWidget> window = openByClick();
    ASSERT_TRUE(window);

    // The session is idle again without having played: the record never said play ended.
    session.noteAudioWait(QStringLiteral("7"), true);
    session.noteAudioWait(QStringLiteral("7"), false);
    EXPECT_TRUE(window && window->isVisible());

    play.SetPlaying(true);
    play.SetPlaying(false);
    EXPECT_TRUE(!window || !window->isVisible());
}
