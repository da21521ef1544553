#include "../AnalyticsJournal.h"
#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"
#include "platform/desktop/SystemNotifications.h"
#include "support/server/Wait.h"

#include <QFont>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 5000;
constexpr double kScale = 1.0;

QPushButton* button(DesktopNotification& card, const char* name)
{
    return card.findChild<QPushButton*>(QLatin1String(name));
}

std::vector<std::string> codes(const std::vector<float_tests::AnalyticsJournal::Event>& events)
{
    std::vector<std::string> found;
    for (const auto& event : events)
        found.push_back(event.code);
    return found;
}

TEST(NotificationCardText, KeepsFourLinesAndEndsACutTextWithAnEllipsis)
{
    QFont font;
    font.setPixelSize(18);
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"),
         QStringLiteral("one\ntwo\nthree\nfour…")},
        {QStringLiteral("one\ntwo\nthree\nfour"), QStringLiteral("one\ntwo\nthree\nfour")},
        {QStringLiteral("one\n\n\nfour\nfive"), QStringLiteral("one\n\n\nfour…")},
        {QString(), QString()},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(DesktopNotification::fitText(text, font, 316, 4), shown) << text.toStdString();

    const QString longLine = QString(QStringLiteral("很长的通知文字")).repeated(40);
    const QString cut = DesktopNotification::fitText(longLine, font, 316, 4);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LT(cut.size(), longLine.size());
    // One character more would have needed a fifth line.
    EXPECT_EQ(DesktopNotification::fitText(cut.chopped(1), font, 316, 4), cut.chopped(1));
}

TEST(NotificationCard, LaysOutItsButtonsByTheirTextsAndShowsServerTextAsIs)
{
    const struct {
        QString cancel;
        QString confirm;
        QRect cancelRect;
        QRect confirmRect;
    } cases[] = {
        {QString(), QStringLiteral("  "), {}, {}},
        {QString(), QStringLiteral("确认"), {}, {35, 217, 430, 48}},
        {QStringLiteral("取消"), QString(), {35, 217, 430, 48}, {}},
        {QStringLiteral("取消"), QStringLiteral("确认"), {35, 217, 200, 48}, {265, 217, 200, 48}},
    };
    for (const auto& [cancel, confirm, cancelRect, confirmRect] : cases) {
        auto* card = new DesktopNotification(kScale);
        card->setData({.text = QStringLiteral("<b>html</b> &amp; more"),
                       .cancelText = cancel,
                       .confirmText = confirm});
        card->present(0);
        QPushButton* left = button(*card, "desktopNotificationCancel");
        QPushButton* right = button(*card, "desktopNotificationConfirm");
        EXPECT_EQ(left->isVisible(), !cancelRect.isNull());
        EXPECT_EQ(right->isVisible(), !confirmRect.isNull());
        if (!cancelRect.isNull()) {
            EXPECT_EQ(left->geometry(), cancelRect);
        }
        if (!confirmRect.isNull()) {
            EXPECT_EQ(right->geometry(), confirmRect);
        }
        EXPECT_EQ(card->shownText(), QStringLiteral("<b>html</b> &amp; more"));
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == card->shownText()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        delete card;
    }
}

TEST(NotificationCard, ANonPositiveScaleIsTheDefault)
{
    for (const double scale : {0.0, -1.0}) {
        DesktopNotification card(scale);
        EXPECT_EQ(card.size(), QSize(300, 180));
    }
}

TEST(NotificationCard, ClosesByItselfAfterItsTimeInTheCornerWithItsPageReports)
{
    float_tests::AnalyticsJournal journal;
    int closed = 0;
    QPointer<DesktopNotification> card = new DesktopNotification(kScale);
    card->setData(
        {.text = QStringLiteral("卡片"), .pushMsgType = 2, .onClosed = [&] { ++closed; }});
    QSignalSpy dismissed(card.data(), &DesktopNotification::dismissed);
    card->present(400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.data()));
    const QString session = card->pageSession();
    EXPECT_EQ(session.size(), 36);
    // In the corner: 10 px from the right and bottom edges of the available area.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return card && card->geometry().right() < card->screen()->availableGeometry().right();
        },
        kWaitMs));
    const QRect area = card->screen()->availableGeometry();
    const auto inTheCorner = [&] {
        return card && area.right() - card->geometry().right() == 10
               && area.bottom() - card->geometry().bottom() == 10;
    };
    ASSERT_TRUE(test::waitUntil(inTheCorner));
    EXPECT_EQ(area.right() - card->geometry().right(), 10);
    EXPECT_EQ(area.bottom() - card->geometry().bottom(), 10);
    EXPECT_FALSE(card->dismissing());
    // What the desktop shows there is the card, not what lies under it, once the compositor
    // shows it, in its own time.
    const QPoint inside = card->geometry().topLeft() + QPoint(60, 150);
    const QPoint beside = card->geometry().topLeft() + QPoint(-60, 150);
    QImage screen;
    EXPECT_TRUE(test::waitUntil([&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixel(inside) != screen.pixel(beside);
    }));
    ASSERT_TRUE(card);
    EXPECT_NE(screen.pixel(inside), screen.pixel(beside))
        << "opacity " << card->graphicsEffect()->property("opacity").toDouble();

    EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, kWaitMs));
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(closed, 1);

    const auto events = journal.events();
    EXPECT_EQ(codes(events),
              (std::vector<std::string>{"pgin#push_page", "expose#push_page", "pgout#push_page"}));
    for (const auto& event : events) {
        EXPECT_EQ(event.param("push_msg_type"), "2");
        EXPECT_EQ(event.param("page_session"), session.toStdString());
    }
}

TEST(NotificationCard, ConfirmReportsItsClickThenClosesAndRunsItsActionOnce)
{
    for (const bool confirm : {true, false}) {
        float_tests::AnalyticsJournal journal;
        int confirmed = 0;
        int cancelled = 0;
        QPointer<DesktopNotification> card = new DesktopNotification(kScale);
        card->setData({.text = QStringLiteral("卡片"),
                       .pushMsgType = 1,
                       .cancelText = QStringLiteral("取消"),
                       .onCancel = [&] { ++cancelled; },
                       .confirmText = QStringLiteral("确认"),
                       .onConfirm = [&] { ++confirmed; }});
        card->present(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card.data()));
        QTest::mouseClick(
            button(*card, confirm ? "desktopNotificationConfirm" : "desktopNotificationClose"),
            Qt::LeftButton);
        EXPECT_TRUE(card->dismissing());
        // The card answers once: the second click of a double click, or the other button,
        // while it slides out does nothing.
        if (confirm) {
            QTest::mouseClick(button(*card, "desktopNotificationConfirm"), Qt::LeftButton);
            QTest::mouseClick(button(*card, "desktopNotificationCancel"), Qt::LeftButton);
        }
        EXPECT_EQ(confirmed, confirm ? 1 : 0);
        EXPECT_EQ(cancelled, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, kWaitMs));
        EXPECT_EQ(confirmed, confirm ? 1 : 0);
        const std::vector<std::string> expected =
            confirm
                ? std::vector<std::string>{"pgin#push_page", "expose#push_page",
                                           "click#push_page#confirm_btn", "pgout#push_page"}
                : std::vector<std::string>{"pgin#push_page", "expose#push_page", "pgout#push_page"};
        EXPECT_EQ(codes(journal.events()), expected) << confirm;
    }
}

TEST(DesktopNotifierCards, ANewCardReplacesTheOneOnScreenAndKeepsItself)
{
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    notifier.showCard({.text = QStringLiteral("第一张")}, 0);
    QPointer<DesktopNotification> first = notifier.currentCard();
    ASSERT_TRUE(first);
    notifier.showCard({.text = QStringLiteral("第二张")}, 0);
    QPointer<DesktopNotification> second = notifier.currentCard();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->dismissing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, kWaitMs));
    EXPECT_EQ(notifier.currentCard(), second);

    // The confirm button of a card without an action of its own brings the program forward.
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    notifier.showCard({.text = QStringLiteral("第三张"), .confirmText = QStringLiteral("打开")}, 0);
    QTest::mouseClick(button(*notifier.currentCard(), "desktopNotificationConfirm"),
                      Qt::LeftButton);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier.currentCard() == nullptr; }, kWaitMs));
}

}
