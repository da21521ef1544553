/*
 * Checks that signals of the room turn into toasts over the page, and that a change of the energy
 * balance triggers a new request for the privileges. The notices connect on construction, so a
 * test only has to raise the room's signals and read the current toast or the log.
 */
#include "chat/mainpage/RoomNotices.h"

#include "chat/mainpage/EnergyPrompts.h"
#include "support/LogCapture.h"
#include "support/chat/ShownRoomPage.h"
#include "ui/toast/ToastWidget.h"

#include <gtest/gtest.h>

using lumiaro::chatpage::RoomNotices;

TEST(ChatPageRoomNotices, EachFailureAndHintOfTheRoomIsAToastOverThePageUntilThePageLetsGo)
{
    test::ShownRoomPage shown;
    auto* notices = new RoomNotices(&shown.page, &shown.room);
    ASSERT_NE(notices->energy(), nullptr);
    EXPECT_EQ(notices->energy()->parent(), &shown.page);

    lumiaro::ChatRoomViewModel& room = shown.room;
    const struct {
        void (lumiaro::ChatRoomViewModel::*raise)(const QString&);
        QString text;
    } cases[] = {
        {&lumiaro::ChatRoomViewModel::sendFailed, QStringLiteral("消息未发出")},
        {&lumiaro::ChatRoomViewModel::lowVolumeHintRequested, QStringLiteral("音量偏低")},
        {&lumiaro::ChatRoomViewModel::voicePlaybackFailed, QStringLiteral("语音无法播放")},
    };
    // Signals are public member functions, so they can be raised through a pointer. The order
    // matters: the text of the last case is the one expected after the loop.
    for (const auto& [raise, text] : cases) {
        (room.*raise)(text);
        ASSERT_NE(ToastWidget::current(), nullptr) << text.toStdString();
        EXPECT_EQ(ToastWidget::current()->text(), text);
    }

    // A page that lets go of the room hears none of its notices, though they live on.
    QObject::disconnect(&room, nullptr, &shown.page, nullptr);
    const ToastWidget* last = ToastWidget::current();
    emit room.sendFailed(QStringLiteral("不应出现"));
    EXPECT_EQ(ToastWidget::current(), last);
    // The same pointer could also mean a toast reused with new text, so the text is compared too.
    EXPECT_EQ(last->text(), QStringLiteral("语音无法播放"));
}

TEST(ChatPageRoomNotices, EachBalanceChangeAsksForThePrivilegesAgainAndSaysSo)
{
    test::ShownRoomPage shown;
    new RoomNotices(&shown.page, &shown.room);
    testing_support::LogCapture log;
    emit shown.room.energyBalanceRefreshRequested();
    emit shown.room.energyBalanceRefreshRequested();
    // Two signals in a row give two requests; they are not merged into one.
    EXPECT_EQ(log.count("能量余额刷新: 触发权益数据重拉"), 2);
    EXPECT_EQ(log.count("onEnergyBalanceRefreshRequested 异常，已忽略"), 0);
}
