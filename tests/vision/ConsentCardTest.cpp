#include "vision/consent/ConsentCard.h"

#include "support/server/Wait.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using lumiaro::vision::ConsentCardData;
using lumiaro::vision::ConsentCardsOnScreen;

namespace {

ConsentCardData card(std::vector<std::string>& events)
{
    ConsentCardData data{QStringLiteral("画面共享授权"),
                         QStringLiteral("想看你打游戏啦！\n开启屏幕共享权限，可以使用陪玩功能~\n"
                                        "系统只会识别游戏画面，请放心授权"),
                         QStringLiteral("阻止"),
                         [&] { events.push_back("first"); },
                         QStringLiteral("允许"),
                         [&] { events.push_back("second"); },
                         [&](bool byUser) { events.push_back(byUser ? "closed" : "replaced"); }};
    return data;
}

/// How many clearly different colours the area shows on the desktop.
int coloursIn(const QRect& area)
{
    const QImage picture = QGuiApplication::primaryScreen()
                               ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                               .toImage();
    if (const QByteArray out = qgetenv("LUMIARO_TOUR_OUT"); !out.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/consent-card.png");
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y) & 0xF0F0F0);
    return int(colours.size());
}

}

TEST(ConsentCard, ShowsOnTheDesktopAndAnswersBeforeItCloses)
{
    std::vector<std::string> events;
    ConsentCardsOnScreen cards;
    cards.show(card(events));
    ASSERT_TRUE(cards.current());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cards.current()));
    // Judged where the window manager and the compositor have settled the card, which under load
    // can be a while after it is exposed.
    EXPECT_TRUE(test::waitUntil([&] { return coloursIn(cards.current()->frameGeometry()) > 8; },
                                std::chrono::seconds(5)))
        << coloursIn(cards.current()->frameGeometry());
    const QRect area = cards.current()->frameGeometry();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(area));

    auto* allow = cards.current()->findChild<QPushButton*>("consentSecond");
    ASSERT_TRUE(allow);
    QTest::mouseClick(allow, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"second", "closed"}));
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}

TEST(ConsentCard, ANewCardReplacesTheOneShown)
{
    std::vector<std::string> events;
    ConsentCardsOnScreen cards;
    cards.show(card(events));
    cards.show(card(events));
    EXPECT_EQ(events, std::vector<std::string>{"replaced"});
    cards.current()->close();
    EXPECT_EQ(events, (std::vector<std::string>{"replaced", "closed"}));
}

TEST(ConsentCard, ItsCloseButtonTakesTheCardAwayAsTheUsersRefusal)
{
    std::vector<std::string> events;
    ConsentCardsOnScreen cards;
    cards.show(card(events));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cards.current()));
    auto* close = cards.current()->findChild<QPushButton*>("consentClose");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}
