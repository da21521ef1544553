#include "Rows.h"

#include "chat/bubbles/MessageHoverMenu.h"
#include "support/server/LogCapture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;
using namespace test;
using Sender = ChatMessageSender;

namespace {

/// A page at the design's width, so that the menu's scale is 1.
struct Page {
    QWidget window;
    MessageHoverMenu* menu;

    Page()
    {
        window.resize(1920, 1080);
        menu = new MessageHoverMenu(&window);
    }
    QList<QWidget*> rows() const
    {
        QList<QWidget*> found;
        for (QWidget* child : menu->findChildren<QWidget*>("hoverMenuItem"))
            if (child->parent() && !child->property("_menuAction").isNull())
                found.append(child);
        std::sort(found.begin(), found.end(),
                  [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    }
    QWidget* rowOf(MenuAction action) const
    {
        for (QWidget* row : rows())
            if (row->property("_menuAction").toInt() == int(action))
                return row;
        return nullptr;
    }
};

QString iconKeyOf(QWidget* row)
{
    auto* button = row->findChild<QPushButton*>();
    return button ? QString::number(button->icon().cacheKey()) : QString();
}

}

TEST(MessageHoverMenu, SizesItsPanelForItsRows)
{
    Page page;
    page.menu->setActions(
        {MenuAction::Like, MenuAction::Dislike, MenuAction::Copy, MenuAction::Delete});
    EXPECT_EQ(page.menu->size(), QSize(170, 170));
    EXPECT_EQ(page.menu->actions(), QList<MenuAction>({MenuAction::Like, MenuAction::Dislike,
                                                       MenuAction::Copy, MenuAction::Delete}));
    for (QWidget* row : page.rows())
        EXPECT_EQ(row->size(), QSize(134, 32));

    startLogging();
    page.menu->setActions({MenuAction(3)});
    EXPECT_EQ(page.menu->size(), QSize(170, 12 + 24));
    EXPECT_TRUE(page.menu->actions().isEmpty());
    EXPECT_NE(logText().find("unknown MenuAction=3, skip"), std::string::npos);

    page.window.resize(960, 540);
    page.menu->setActions({MenuAction::Copy, MenuAction::SaveAs});
    EXPECT_EQ(page.menu->size(), QSize(73 + 12, 2 * 16 + 1 + 6 + 12)) << "half the design";
}

TEST(MessageHoverMenu, ReportsTheActionAndTheMessagesElementIdOnPress)
{
    Page page;
    RowModel model;
    model.append(textMessage(Sender::User, "第一条", 101));
    model.append(voiceReply("第二条", 1000, 202));
    QList<std::pair<MenuAction, qint64>> reported;
    page.menu->setActionHandler(
        [&](MenuAction action, qint64 elementMsgId) { reported.append({action, elementMsgId}); });
    page.menu->setActions({MenuAction::Like, MenuAction::Copy, MenuAction::Delete});
    page.menu->popupAt(model.index(1, 0), 1, QPoint(400, 300));
    EXPECT_TRUE(page.menu->isVisible());
    EXPECT_EQ(page.menu->row(), 1);

    // An older page of history arrives while the menu is open: row 1 is someone else now.
    model.insertRow(0);
    model.setData(model.index(0, 0), QVariant::fromValue(textMessage(Sender::Bot, "更早", 7)),
                  ChatMessageRole);
    QTest::mousePress(page.rowOf(MenuAction::Delete), Qt::LeftButton);
    QTest::mousePress(page.rowOf(MenuAction::Like), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0], std::make_pair(MenuAction::Delete, qint64(202)));
    EXPECT_EQ(reported[1], std::make_pair(MenuAction::Like, qint64(202)));
    EXPECT_EQ(page.menu->target().row(), 2) << "the message itself, wherever it went";
    EXPECT_TRUE(page.menu->isVisible()) << "the owner decides when the menu hides";

    page.menu->popupAt(QModelIndex(), 0, QPoint(400, 300));
    QTest::mousePress(page.rowOf(MenuAction::Copy), Qt::LeftButton);
    EXPECT_EQ(reported.last(), std::make_pair(MenuAction::Copy, qint64(0)));

    page.menu->setActionHandler({});
    startLogging();
    QTest::mousePress(page.rowOf(MenuAction::Copy), Qt::LeftButton);
    EXPECT_NE(logText().find("clicked: action=4, row=-1"), std::string::npos);

    page.menu->popupAt(model.index(2, 0), 2, QPoint(400, 300));
    EXPECT_FALSE(page.menu->isVisible());
    EXPECT_EQ(page.menu->row(), -1);
    EXPECT_EQ(page.menu->elementMsgId(), 0);
    page.menu->popupAt(model.index(2, 0), -1, QPoint(400, 300));
    EXPECT_FALSE(page.menu->isVisible()) << "negative kinds count as large";
}

TEST(MessageHoverMenu, StaysOnTheScreen)
{
    Page page;
    page.menu->setActions({MenuAction::Copy, MenuAction::Delete});
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = page.menu->size();
    const struct {
        QPoint at;
        QPoint expected;
    } cases[] = {
        {available.center(), available.center() - QPoint(12, 12)},
        {QPoint(available.right() - 5, available.center().y()),
         QPoint(available.right() - size.width(), available.center().y() - 12)},
        {QPoint(available.center().x(), available.top() - 40),
         QPoint(available.center().x() - 12, available.top())},
        {available.bottomRight(), available.bottomRight() - QPoint(size.width(), size.height())},
        {available.topLeft(), available.topLeft()},
    };
    for (const auto& [at, expected] : cases) {
        page.menu->popupAt(QModelIndex(), 0, at);
        EXPECT_EQ(page.menu->pos(), expected) << at.x() << "," << at.y();
    }
}

TEST(MessageHoverMenu, ShowsTheActiveIconsItIsGiven)
{
    Page page;
    page.menu->setActions({MenuAction::Like, MenuAction::Dislike, MenuAction::Copy});
    const QString like = iconKeyOf(page.rowOf(MenuAction::Like));
    const QString dislike = iconKeyOf(page.rowOf(MenuAction::Dislike));
    page.menu->setActiveActions({MenuAction::Dislike});
    EXPECT_EQ(iconKeyOf(page.rowOf(MenuAction::Like)), like);
    EXPECT_NE(iconKeyOf(page.rowOf(MenuAction::Dislike)), dislike);
    auto* button = page.rowOf(MenuAction::Dislike)->findChild<QPushButton*>();
    const QImage shown = button->icon().pixmap(20, 20).toImage();
    const QImage active =
        QIcon(":/Lumiaro/resources/chat_dislike_active.png").pixmap(20, 20).toImage();
    EXPECT_EQ(shown, active);
    page.menu->setActiveActions({});
    EXPECT_EQ(iconKeyOf(page.rowOf(MenuAction::Dislike)), dislike);
}

TEST(MessageHoverMenu, HighlightsTheRowUnderThePointer)
{
    Page page;
    page.menu->setActions({MenuAction::Like, MenuAction::Dislike, MenuAction::Copy});
    page.menu->popupAt(QModelIndex(), 1, QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.menu));
    const QList<QWidget*> rows = page.rows();
    ASSERT_EQ(rows.size(), 3);
    const auto hovered = [&] {
        QList<bool> states;
        for (QWidget* row : rows)
            states.append(row->property("hovered").toBool());
        return states;
    };
    // The window manager may still place the menu after it shows; point only once it stands
    // where it was asked to, and move only once the pointer is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.menu->pos() == QPoint(288, 288); }));
    const auto pointAt = [&](QWidget* row) {
        const QPoint target = row->mapToGlobal(row->rect().center());
        QCursor::setPos(target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == target; }));
        QTest::mouseMove(row, row->rect().center());
        QCoreApplication::sendPostedEvents();
    };
    // The desktop's own events for the move may come after the test's and settle the state.
    const auto hoverBecomes = [&](const QList<bool>& states) {
        return QTest::qWaitFor([&] { return hovered() == states; });
    };
    pointAt(rows[0]);
    EXPECT_TRUE(hoverBecomes({true, false, false})) << hovered().count(true);
    pointAt(rows[1]);
    EXPECT_TRUE(hoverBecomes({false, true, false})) << "exactly two rows changed";
}
