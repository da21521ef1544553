/*
 * Shows real consent cards on the desktop and checks both what the screen displays and which
 * callbacks run in which order. The card helper builds a card whose callbacks append words to one
 * event list, so a test compares that list with the expected sequence. The first test finds the
 * card by comparing desktop grabs from before and after it is shown; the others cover replacement
 * and the close button.
 */
#include "vision/views/ConsentCard.h"

#include "support/server/Wait.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using lumiaro::vision::ConsentCardData;
using lumiaro::vision::ConsentCardsOnScreen;

namespace {

// The callbacks refer to the caller's vector, so it must outlive the card. The tests declare
// `events` before `cards`, which destroys the cards first.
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

/// The whole desktop as the compositor shows it.
QImage desktop()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

/// The bounding box of the pixels that differ between two grabs of the desktop.
QRect changedArea(const QImage& before, const QImage& after)
{
    // Grabs of different sizes cannot be compared pixel by pixel; the empty result makes the
    // waiting caller try again.
    if (before.size() != after.size())
        return {};
    // The box starts inside out, so the first differing pixel sets all four edges, and a `right`
    // still at -1 means no change. If only (3,5) and (7,6) differ, the result spans both corners:
    // 5 wide, 2 high.
    int left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            if (was[x] == now[x])
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

/// How many clearly different colours the area shows on the desktop.
int coloursIn(const QRect& area)
{
    const QImage picture = QGuiApplication::primaryScreen()
                               ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                               .toImage();
    if (const QByteArray out = qgetenv("LUMIARO_TOUR_OUT"); !out.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/consent-card.png");
    // Every fourth pixel in both directions is sampled, and the mask keeps the upper four bits of
    // each channel. 0x12 and 0x1F both become 0x10, so slight shading does not count as another
    // colour.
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
    // This grab has to come before show(), as it is the background that the card is measured
    // against.
    const QImage before = desktop();
    ConsentCardsOnScreen cards;
    cards.show(card(events));
    ASSERT_TRUE(cards.current());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cards.current()));
    // Found where the desktop shows it: what changed on the screen. Qt's own idea of the place of
    // a new window can lag behind the window manager's for a while.
    const QSize size = cards.current()->frameGeometry().size();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The size may be off by 4 pixels either way. More than 8 colours means the content is
            // painted and not just a blank window; that grab is taken only once the size fits.
            shown = changedArea(before, desktop());
            return qAbs(shown.width() - size.width()) <= 4
                   && qAbs(shown.height() - size.height()) <= 4 && coloursIn(shown) > 8;
        },
        std::chrono::seconds(10)))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(shown));

    auto* allow = cards.current()->findChild<QPushButton*>("consentSecond");
    ASSERT_TRUE(allow);
    QTest::mouseClick(allow, Qt::LeftButton);
    // The answer comes before the close, and both have arrived when the click returns. The card
    // itself disappears later, hence the wait below.
    EXPECT_EQ(events, (std::vector<std::string>{"second", "closed"}));
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}

TEST(ConsentCard, ANewCardReplacesTheOneShown)
{
    std::vector<std::string> events;
    ConsentCardsOnScreen cards;
    cards.show(card(events));
    cards.show(card(events));
    // The first card reports that it was replaced, not that the user closed it, and neither of its
    // answers runs.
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
    // Only the close callback runs, with byUser true; the refusing button's own action is not
    // called.
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}
