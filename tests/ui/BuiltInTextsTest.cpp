#include "ui/text/BuiltInTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// The texts of a menu's entries without their shortcuts; separators left out.
QStringList entries(QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

class BuiltInTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuiltInTexts::install(*QCoreApplication::instance()); }
    // The cases after these ones see Qt's own texts again.
    static void TearDownTestSuite()
    {
        qDeleteAll(
            QCoreApplication::instance()->findChildren<BuiltInTexts*>(Qt::FindDirectChildrenOnly));
    }
};

}

// A right click in a name or feedback field opens Qt's own edit menu; it reads Chinese, with the
// keyboard accelerators still there.
TEST_F(BuiltInTextsTest, TheEditMenuOfEveryKindOfTextFieldIsChinese)
{
    const QStringList expected{
        QStringLiteral("撤销(&U)"), QStringLiteral("重做(&R)"), QStringLiteral("剪切(&T)"),
        QStringLiteral("复制(&C)"), QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
        QStringLiteral("全选(&A)"),
    };
    QLineEdit line;
    QTextEdit rich;
    QPlainTextEdit plain;
    const std::unique_ptr<QMenu> menus[] = {
        std::unique_ptr<QMenu>(line.createStandardContextMenu()),
        std::unique_ptr<QMenu>(rich.createStandardContextMenu()),
        std::unique_ptr<QMenu>(plain.createStandardContextMenu())};
    for (const std::unique_ptr<QMenu>& menu : menus) {
        ASSERT_TRUE(menu);
        EXPECT_EQ(entries(*menu), expected);
    }
}

// The chat's message list keeps its scroll bar shown; a right click on it opens the bar's own menu.
TEST_F(BuiltInTextsTest, TheMenuOfAScrollBarIsChinese)
{
    const struct {
        Qt::Orientation orientation;
        QStringList texts;
    } cases[] = {
        {Qt::Vertical,
         {QStringLiteral("滚动到这里"), QStringLiteral("顶部"), QStringLiteral("底部"),
          QStringLiteral("向上翻页"), QStringLiteral("向下翻页"), QStringLiteral("向上滚动"),
          QStringLiteral("向下滚动")}},
        {Qt::Horizontal,
         {QStringLiteral("滚动到这里"), QStringLiteral("最左侧"), QStringLiteral("最右侧"),
          QStringLiteral("向左翻页"), QStringLiteral("向右翻页"), QStringLiteral("向左滚动"),
          QStringLiteral("向右滚动")}},
    };
    for (const auto& row : cases) {
        QScrollBar bar(row.orientation);
        bar.resize(200, 200);
        bar.show();
        QStringList shown;
        // The menu runs its own loop: read it from inside that loop, then close it.
        QTimer::singleShot(0, &bar, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = entries(*menu);
                menu->close();
            }
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                bar.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&bar, &click);
        EXPECT_EQ(shown, row.texts);
    }
}

// The buttons are named by the desktop's theme, some of them on a GNOME or GTK desktop with a
// mnemonic of their own: Chinese on either.
TEST_F(BuiltInTextsTest, TheButtonsOfAMessageBoxAreChinese)
{
    const struct {
        QMessageBox::StandardButton button;
        QStringList texts;
    } cases[] = {
        {QMessageBox::Ok, {QStringLiteral("确定"), QStringLiteral("确定(&O)")}},
        {QMessageBox::Cancel, {QStringLiteral("取消"), QStringLiteral("取消(&C)")}},
        {QMessageBox::Yes, {QStringLiteral("是(&Y)")}},
        {QMessageBox::No, {QStringLiteral("否(&N)")}},
        {QMessageBox::Close, {QStringLiteral("关闭"), QStringLiteral("关闭(&C)")}},
    };
    for (const auto& row : cases) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("澜屿境"), QStringLiteral("x"),
                        row.button);
        ASSERT_NE(box.button(row.button), nullptr);
        EXPECT_TRUE(row.texts.contains(box.button(row.button)->text()))
            << box.button(row.button)->text().toStdString();
    }
    // A box given no button gets an OK one of its own when shown.
    QMessageBox bare(QMessageBox::Information, QStringLiteral("澜屿境"), QStringLiteral("x"));
    bare.show();
    ASSERT_EQ(bare.buttons().size(), 1);
    EXPECT_TRUE(cases[0].texts.contains(bare.buttons().front()->text()))
        << bare.buttons().front()->text().toStdString();
}

// Only those words change: the program's own texts, Qt's shortcut names and any other of Qt's
// texts stay as they were written.
TEST_F(BuiltInTextsTest, EveryOtherTextPassesThrough)
{
    EXPECT_EQ(QCoreApplication::translate("QShortcut", "Ctrl"), QStringLiteral("Ctrl"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Apply"), QStringLiteral("Apply"));
    EXPECT_EQ(QCoreApplication::translate("ChatInputFrame", "Delete"), QStringLiteral("Delete"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo", "other"), QStringLiteral("&Undo"));
}
