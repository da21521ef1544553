#include "Rows.h"
#include "support/BuildFolders.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/EmoticonPixmapCache.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/bubbles/VoiceWaveAnimator.h"
#include "ui/cache/BubblePixmapCache.h"

#include <QDir>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lumiaro;
using namespace test;
using Sender = ChatMessageSender;

namespace {

QString galleryPath(const QString& name)
{
    const QString folder = QString::fromStdString((test::buildFolder() / "gallery").string());
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}

/// The chat page's column: the scene behind a transparent list.
class Column : public QWidget {
public:
    QListView* list = new QListView(this);

    Column()
    {
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet("QListView { background: transparent; }");
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPixmap scene(":/Lumiaro/resources/chat_bg.jpg");
        painter.drawPixmap(rect(), scene,
                           QRect(scene.width() / 2, 0, scene.width() / 3, scene.height()));
    }
};

/// A picture from the program's own art, made ready for a bubble as a finished load leaves it.
void cachePicture(const QString& address, const QString& resource, QSize display)
{
    const QPixmap loaded(resource);
    BubblePixmapCache::instance().insert(
        address, loaded,
        loaded.scaled(display, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

int colourCount(const QImage& picture, const QRect& area)
{
    QSet<QRgb> colours;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

}

TEST(Gallery, AChatListWithEveryKindOfRow)
{
    const QString picture = "https://gallery.invalid/scene.jpg?w=960&h=540";
    const QString portrait = "https://gallery.invalid/portrait.png?w=200&h=400";
    const QString cover = "https://gallery.invalid/cover.jpg";
    const QString smile = "https://gallery.invalid/smile.png";
    cachePicture(picture, ":/Lumiaro/resources/chat_bg.jpg", {256, 192});
    cachePicture(portrait, ":/Lumiaro/resources/base_dialog_bot.png", {96, 192});
    cachePicture(cover, ":/Lumiaro/resources/chat_bg.jpg", {342, 192});
    EmoticonPixmapCache::instance().insert(smile,
                                           QPixmap(":/Lumiaro/resources/toast_main_icon.png"));

    RowModel model;
    model.append(notice(Sender::TimeDivider, "昨天 21:40"));
    model.append(textMessage(Sender::User, "  你好，今晚一起打副本吗？"));
    ChatMessage reply = voiceReply(
        "好呀！我刚把装备修好了，这次一定能打过最后那个首领。你先去集合点等我 [笑]", 5400, 1001);
    (*reply.text.mutable_emoticon_map())["[笑]"].set_icon_url(smile.toStdString());
    model.append(reply);
    model.append(pictureMessage(Sender::User, picture, 1002));
    model.append(pictureMessage(Sender::Bot, portrait, 1003));
    ChatMessage failed =
        pictureMessage(Sender::Bot, "https://gallery.invalid/gone.png?w=300&h=200");
    failed.imageLoadFailed = true;
    model.append(failed);
    model.append(pictureMessage(Sender::Bot, "https://gallery.invalid/loading.png?w=300&h=200"));
    model.append(videoMessage(Sender::Bot, {1280, 720}, {1280, 720}, cover, 1004));
    model.append(videoMessage(Sender::User, {}, {}, {}, 1005));
    model.append(notice(Sender::Reminder, "你已连续游戏 2 小时，注意休息哦"));
    model.append(textMessage(
        Sender::Bot,
        "一行很长很长的话，看看它会不会在气泡里好好地换行，而不是被截断或者跑到气泡外面去。"));
    model.append(voiceReply("正在为你念这段话", 1200, 1006));

    VoiceWaveAnimator waves;
    waves.downloadingIds.insert(1006);
    waves.updateTimer();

    Column column;
    auto* delegate = new BubbleDelegate(&column);
    delegate->setVoiceWaves(&waves);
    column.list->setModel(&model);
    column.list->setItemDelegate(delegate);
    column.resize(470, 1800);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    QTest::qWait(100); // Pictures only: time for the posted layouts and the first paint.
    const QImage shot = column.grab().toImage();
    ASSERT_TRUE(shot.save(galleryPath("chat_list")));

    // Every row is visible, none overlaps the next, and none is blank.
    for (int row = 0; row + 1 < model.rowCount(); ++row) {
        const QRect here = column.list->visualRect(model.index(row, 0));
        const QRect next = column.list->visualRect(model.index(row + 1, 0));
        EXPECT_LE(here.bottom(), next.top()) << row;
        ASSERT_TRUE(column.rect().contains(here)) << row;
        QStyleOptionViewItem option;
        option.rect = here;
        const QRect bubble = delegate->bubbleRect(option, model.index(row, 0));
        if (bubble.isValid()) {
            EXPECT_TRUE(here.contains(bubble)) << row;
            EXPECT_GT(colourCount(shot, bubble), 8) << "row " << row << " looks blank";
        }
    }
    waves.clearAll();

    // The menu as it opens over the chat page of a 1920 wide window.
    QWidget page;
    page.resize(1920, 1080);
    MessageHoverMenu menu(&page);
    menu.setActions({MenuAction::Like, MenuAction::Dislike, MenuAction::Copy, MenuAction::SaveAs,
                     MenuAction::Delete});
    menu.setActiveActions({MenuAction::Like});
    menu.popupAt(model.index(2, 0), 1, QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(50); // Pictures only: time for the posted layouts and the first paint.
    ASSERT_TRUE(menu.grab().save(galleryPath("message_menu")));
}
