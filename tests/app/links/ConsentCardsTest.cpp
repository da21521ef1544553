/*
 * Exercises consent cards shown through the desktop notifier: how they look on the screen, which
 * callbacks run for a button, the close button or a replacement, and what a permission request
 * makes of it. Consent cards and other notifications share one current card, so showing either
 * pushes the other away. Callbacks and the removal of cards are waited for, hence the polling of
 * event lists, card pointers and visible windows. The last two cases put
 * ScreenRecordPermissionManager on top and check that a card pushed away answers Denied but leaves
 * nothing stored.
 */
#include "app/links/NotifierConsentCards.h"
#include "app/links/NotifyLink.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "platform/desktop/SystemNotifications.h"
#include "support/server/Wait.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using lumiaro::NotifierConsentCards;
using lumiaro::buddy::PermissionStatus;
using lumiaro::vision::ConsentCardData;

namespace {

const QString kText = QStringLiteral(
    "想看你打游戏啦！\n开启屏幕共享权限，可以使用陪玩功能~\n系统只会识别游戏画面，请放心授权");

// The callbacks keep a reference to the caller's vector, so it has to outlive the card; the cases
// declare it before the notifier. The left button records "first" and the right one "second".
// Closing records "closed" when the user did it and "replaced" otherwise.
ConsentCardData card(std::vector<std::string>& events)
{
    ConsentCardData data{QStringLiteral("画面共享授权"),
                         kText,
                         QStringLiteral("阻止"),
                         [&] { events.push_back("first"); },
                         QStringLiteral("允许"),
                         [&] { events.push_back("second"); },
                         [&](bool byUser) { events.push_back(byUser ? "closed" : "replaced"); }};
    return data;
}

/// The desktop's bubbles and cards, as the program has them.
struct Notifier {
    platform::SystemNotifications bubbles;
    // Declared after the bubbles because it is built on them; in this order it is also destroyed
    // before them.
    DesktopNotifier notifier{bubbles};
};

/// The notifier's cards that show, sliding out ones included.
int cardsShown()
{
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<DesktopNotification*>(window) && window->isVisible())
            ++shown;
    return shown;
}

bool eventsAre(const std::vector<std::string>& events, const std::vector<std::string>& expected)
{
    // Compares the whole list in order, so a missing, extra or swapped event keeps this waiting
    // for five seconds and then returns false.
    return test::waitUntil([&] { return events == expected; }, std::chrono::seconds(5));
}

/// The whole desktop as the compositor shows it.
QImage desktop()
{
    // Window id 0 stands for the whole screen rather than one window.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

/// The bounding box of the pixels that differ between two grabs of the desktop.
QRect changedArea(const QImage& before, const QImage& after)
{
    // Grabs of different sizes cannot be compared pixel by pixel; the null rectangle reads as no
    // change found.
    if (before.size() != after.size())
        return {};
    // The limits start inverted, so the first differing pixel sets all four, and right stays at -1
    // when nothing differs. Pixels (3,5) and (7,6) give left 3, top 5, right 7 and bottom 6, a
    // rectangle of 5 by 2 because QRect counts both corners in.
    int left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        // Each row is read as 32-bit pixels, so both grabs have to be in a 32-bit format.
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
    // With the variable set, each call also saves the whole desktop there, over the previous
    // picture. The count is not affected.
    if (const QByteArray out = qgetenv("LUMIARO_TOUR_OUT"); !out.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/consent-card.png");
    std::set<QRgb> colours;
    // Looks at every fourth pixel of every fourth row. The mask drops alpha and the low four bits
    // of each channel, so 0x12 and 0x1F both become 0x10 and count as one shade; slight gradients
    // add few colours.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y) & 0xF0F0F0);
    return int(colours.size());
}

}

TEST(ConsentCard, ShowsOnTheDesktopAndAnswersBeforeItCloses)
{
    std::vector<std::string> events;
    // Named with an underscore because this case also calls the function desktop(), which a
    // variable of that name would hide.
    Notifier desktop_;
    // Has to be taken before the card is shown, as the card is later found by what differs from
    // this picture.
    const QImage before = desktop();
    NotifierConsentCards cards(desktop_.notifier);
    cards.show(card(events));
    ASSERT_TRUE(cards.current());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cards.current()));
    // Found where the desktop shows it: what changed on the screen, once it has slid in. Qt's own
    // idea of the place of a new window can lag behind the window manager's for a while.
    const QSize size = cards.current()->frameGeometry().size();
    QRect shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = changedArea(before, desktop());
            // Up to 4 pixels of difference are allowed each way, so a frame 360 wide passes from
            // 356 to 364. More than 8 colours means that the card's content is painted, not just
            // an empty surface.
            return qAbs(shown.width() - size.width()) <= 4
                   && qAbs(shown.height() - size.height()) <= 4 && coloursIn(shown) > 8;
        },
        std::chrono::seconds(10)))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(shown));
    // The three lines whole, the refusal on the left and the consent on the right.
    EXPECT_EQ(cards.current()->shownText(), kText);
    auto* refuse = cards.current()->findChild<QPushButton*>("desktopNotificationCancel");
    auto* allow = cards.current()->findChild<QPushButton*>("desktopNotificationConfirm");
    ASSERT_TRUE(refuse && allow);
    EXPECT_EQ(refuse->text(), "阻止");
    EXPECT_EQ(allow->text(), "允许");
    EXPECT_LT(refuse->geometry().right(), allow->geometry().left());

    QTest::mouseClick(allow, Qt::LeftButton);
    // The answer comes before the closing, and the click on a button counts as closed by the user.
    EXPECT_TRUE(eventsAre(events, {"second", "closed"}));
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}

TEST(ConsentCard, ANewCardReplacesTheOneShown)
{
    std::vector<std::string> events;
    Notifier desktop;
    NotifierConsentCards cards(desktop.notifier);
    cards.show(card(events));
    cards.show(card(events));
    // Only the first card reports; the second one is still open and has recorded nothing.
    EXPECT_TRUE(eventsAre(events, {"replaced"}));
    ASSERT_TRUE(cards.current());
    // As its close button does.
    cards.current()->dismiss();
    EXPECT_TRUE(eventsAre(events, {"replaced", "closed"}));
}

TEST(ConsentCard, ItsCloseButtonTakesTheCardAwayAsTheUsersRefusal)
{
    std::vector<std::string> events;
    Notifier desktop;
    NotifierConsentCards cards(desktop.notifier);
    cards.show(card(events));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cards.current()));
    auto* close = cards.current()->findChild<QPushButton*>("desktopNotificationClose");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Neither button's callback runs, so the closing is the only event.
    EXPECT_TRUE(eventsAre(events, {"closed"}));
    EXPECT_TRUE(test::waitUntil([&] { return !cards.current(); }, std::chrono::seconds(5)));
}

TEST(ConsentCard, AndTheNotifiersOtherCardsReplaceEachOther)
{
    std::vector<std::string> events;
    Notifier desktop;
    NotifierConsentCards cards(desktop.notifier);
    cards.show(card(events));
    DesktopNotification* consent = cards.current();
    ASSERT_TRUE(consent);
    EXPECT_EQ(desktop.notifier.currentCard(), consent);

    // Another notification pushes the consent card away: no answer of the user.
    DesktopNotificationData renewal;
    renewal.text = QStringLiteral("会员即将到期");
    renewal.pushMsgType = DesktopNotificationData::kRenewalReminder;
    renewal.confirmText = QStringLiteral("去续费");
    renewal.onClosed = [&] { events.push_back("renewal closed"); };
    desktop.notifier.showCard(renewal, 0);
    // The consent card is no longer current as soon as showCard() returns, but its window may
    // still be sliding out. That is why the number of visible cards is waited for below.
    EXPECT_FALSE(cards.current());
    EXPECT_TRUE(eventsAre(events, {"replaced"}));
    EXPECT_TRUE(test::waitUntil([] { return cardsShown() == 1; }));

    // And a consent card pushes the other one away.
    cards.show(card(events));
    ASSERT_TRUE(cards.current());
    EXPECT_EQ(desktop.notifier.currentCard(), cards.current());
    EXPECT_TRUE(eventsAre(events, {"replaced", "renewal closed"}));
    EXPECT_TRUE(test::waitUntil([] { return cardsShown() == 1; }));
}

TEST(ConsentCard, PushedAwayByAnotherNotificationTheRequestHearsNoAndNothingIsStored)
{
    UserConfig::setUserId("u1");
    // The key depends on the user id, so the id has to be set first.
    const QString userKey = UserConfig::scopedKey("permission_screen_record");
    ASSERT_TRUE(QvstConfig::instance().userStore().isAvailable());
    // A value left in the store would count as an earlier answer; without it the status starts out
    // undetermined.
    QvstConfig::instance().userStore().remove(userKey);
    Notifier desktop;
    // Declared outside the block because the callbacks refer to it and it is read again after the
    // manager is gone.
    std::vector<PermissionStatus> answers;
    {
        lumiaro::vision::ScreenRecordPermissionManager permission;
        permission.setCards(std::make_unique<NotifierConsentCards>(desktop.notifier));
        permission.requestPermission("3", [&](PermissionStatus s) { answers.push_back(s); });
        ASSERT_TRUE(desktop.notifier.currentCard());
        EXPECT_EQ(desktop.notifier.currentCard()->data().confirmText, "允许");

        DesktopNotificationData renewal;
        renewal.text = QStringLiteral("会员即将到期");
        desktop.notifier.showCard(renewal, 0);
        EXPECT_TRUE(test::waitUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers, std::vector<PermissionStatus>{PermissionStatus::Denied});
        // Denied was the answer to that one request only. The status stays undetermined, which is
        // what lets the next request show a card again.
        EXPECT_EQ(permission.screenRecordStatus(), PermissionStatus::NotDetermined);

        // The next request asks again, on a card that takes the other one's place.
        permission.requestPermission("3", [&](PermissionStatus s) { answers.push_back(s); });
        ASSERT_TRUE(desktop.notifier.currentCard());
        EXPECT_EQ(desktop.notifier.currentCard()->data().confirmText, "允许");
        EXPECT_TRUE(test::waitUntil([] { return cardsShown() == 1; }));
    }
    // The manager gone, its card goes without answering anybody.
    EXPECT_TRUE(test::waitUntil([] { return cardsShown() == 0; }));
    // Still a single entry: the second request was open when the manager was destroyed and never
    // got an answer.
    EXPECT_EQ(answers, std::vector<PermissionStatus>{PermissionStatus::Denied});
    EXPECT_FALSE(QvstConfig::instance().userStore().contains(userKey));
    // The user id is shared by the whole process, so it is reset for the cases that follow.
    UserConfig::setUserId({});
}

TEST(ConsentCard, AtSignOutTheCardOnScreenGoesAsPushedAwayAndNobodyAnswersIt)
{
    UserConfig::setUserId("u1");
    const QString userKey = UserConfig::scopedKey("permission_screen_record");
    ASSERT_TRUE(QvstConfig::instance().userStore().isAvailable());
    QvstConfig::instance().userStore().remove(userKey);
    Notifier desktop;
    lumiaro::MainWindowManager windows;
    // Without this link the sign-out signal emitted below would not reach the notifier.
    lumiaro::linkDesktopNotifications(desktop.notifier, windows, {});
    std::vector<PermissionStatus> answers;
    lumiaro::vision::ScreenRecordPermissionManager permission;
    permission.setCards(std::make_unique<NotifierConsentCards>(desktop.notifier));
    permission.requestPermission("3", [&](PermissionStatus s) { answers.push_back(s); });
    // A QPointer, since the card is destroyed while the case still looks at it.
    QPointer<DesktopNotification> card = desktop.notifier.currentCard();
    ASSERT_TRUE(card);

    // The session is a shared instance and the signal is emitted directly, with no real sign-out;
    // the slots have run when the next line checks.
    emit UserSession::instance().aboutToLogout();
    EXPECT_EQ(desktop.notifier.currentCard(), nullptr);
    // The notifier has let go of the card, but the object lives on until it has finished
    // dismissing, and only then does the pointer turn null.
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->dismissing());
    EXPECT_TRUE(test::waitUntil([&] { return card.isNull(); }));
    // The request of the user who left hears no; nothing is stored for them.
    EXPECT_EQ(answers, std::vector<PermissionStatus>{PermissionStatus::Denied});
    EXPECT_FALSE(QvstConfig::instance().userStore().contains(userKey));
    UserConfig::setUserId({});
}
