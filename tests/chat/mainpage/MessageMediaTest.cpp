/*
 * Drives MessageMedia over a real list view, bubble delegate and message model. MediaFixture
 * builds the page; a test fills the model, calls show() so that the rows get geometry, and clicks
 * at points worked out by bubbleOf(). Results are read from the signal, the toast, the preview
 * dialog, the clipboard, the analytics journal and the pixmap cache. The cache and the installed
 * FilePicker are shared by the whole process, so the cached pictures have addresses of their own
 * and the picker is taken out again when its object goes.
 */
#include "TestMessages.h"
#include "float/AnalyticsJournal.h"

#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/MessageMedia.h"
#include "chat/model/MessageListModel.h"
#include "core/config/UserConfig.h"
#include "support/AtScale.h"
#include "support/session/SignedIn.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/dialogs/ImagePreviewDialog.h"
#include "ui/files/FilePicker.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using chatpage_test::TestMessages;
using lumiaro::ChatMessage;
using lumiaro::MenuAction;
using lumiaro::PendingImage;
using lumiaro::chatpage::MessageMedia;

namespace {

// Values for ChatMessage::msgType. The builders start from an empty text message and overwrite its
// type with one of these.
constexpr qint32 kImage = 3;
constexpr qint32 kEmoticon = 4;
constexpr qint32 kVideo = 32;

// The type makes the message a video and video_url holds its address. An empty url gives a video
// without an address, which must end in a toast and not in a preview.
ChatMessage video(qint64 id, const QString& url)
{
    ChatMessage message = TestMessages::text(id, {});
    message.msgType = kVideo;
    message.video.set_video_url(url.toStdString());
    return message;
}

// Audit status, generation result and the load-failed flag keep their defaults; a test that wants
// a picture held back sets them on the returned message.
ChatMessage image(qint64 id, const QString& url)
{
    ChatMessage message = TestMessages::text(id, {});
    message.msgType = kImage;
    message.image.set_image_url(url.toStdString());
    return message;
}

/// The host window the page is shown in, as the page sees it.
class HostPage : public QWidget, public IHostWindow {
    Q_OBJECT
    Q_INTERFACES(IHostWindow)

public:
    // The argument is ignored. The fixed answer is what the analytics check expects as
    // page_session on both clicks.
    std::string pageSessionId(int) const override { return "host-session"; }
    // Left empty, since no test here looks at tracked overlays.
    void trackOverlay(QWidget*) override {}
};

/// A real list with the bubble delegate over the message model, and the media of its rows.
struct MediaFixture {
    MediaFixture()
    {
        page.resize(1920, 1080);
        view = new lumiaro::ChatMessageListView(&page);
        // The list lies wholly inside the page: it reaches x 1840 of 1920 and y 775 of 1080, so
        // its rows can be clicked.
        view->setGeometry(1240, 135, 600, 640);
        view->setModel(&messages);
        delegate = new lumiaro::BubbleDelegate(&page);
        view->setItemDelegate(delegate);
        // The index mapping is the identity because this view shows the message model directly,
        // with no filter model between them.
        media = new MessageMedia(
            &page, view, delegate, &messages, [](const QModelIndex& index) { return index; },
            agents);
    }

    // Call it after adding rows and before bubbleOf(). The view lays out its items lazily, so
    // doItemsLayout() forces the row rectangles to exist now. Tests that ask nothing about
    // geometry leave this call out.
    void show()
    {
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        view->doItemsLayout();
    }

    /// The bubble of `row` as the list draws it, in viewport coordinates.
    QRect bubbleOf(int row) const
    {
        // Only the widget and the rectangle are filled in, the rest of the option keeps its
        // defaults. The rectangle is that of the whole row, and the delegate works out the bubble
        // within it.
        QStyleOptionViewItem option;
        option.widget = view->viewport();
        const QModelIndex index = messages.index(row, 0);
        option.rect = view->visualRect(index);
        return delegate->bubbleRect(option, index);
    }

    // Declared before page, so it is destroyed after page and the children page owns; the media
    // object was given a reference to it.
    AgentInfoManager agents;
    HostPage page;
    lumiaro::MessageListModel messages;
    lumiaro::ChatMessageListView* view = nullptr;
    lumiaro::BubbleDelegate* delegate = nullptr;
    MessageMedia* media = nullptr;
};

// Row 0 has an address and row 1 has none. The count of requests tells the story: 0 after a click
// beside the bubble, 1 after a click on it, and still 1 after the click on row 1, which answers
// with a toast.
TEST(MessageMedia, AVideoBubbleAsksForItsPreviewAndOneWithoutAnAddressSaysSo)
{
    MediaFixture f;
    f.messages.upsertMessage(video(21, "https://media.example/clip.mp4"));
    f.messages.upsertMessage(video(22, {}));
    f.show();
    QSignalSpy asked(f.media, &MessageMedia::videoPreviewRequested);

    const QRect playable = f.bubbleOf(0);
    ASSERT_TRUE(playable.isValid());
    // Beside the bubble, on its row, nothing opens.
    const QRect row = f.view->visualRect(f.messages.index(0, 0));
    // The click goes 3 pixels right of the bubble, so it is tried only where the row reaches more
    // than 4 pixels beyond it. On a narrower row the point could leave the row and would prove
    // nothing.
    if (row.right() > playable.right() + 4) {
        f.media->handleClick({playable.right() + 3, playable.center().y()});
        EXPECT_EQ(asked.count(), 0);
    }
    f.media->handleClick(playable.center());
    ASSERT_EQ(asked.count(), 1);
    // The signal carries the message id first and the address second.
    EXPECT_EQ(asked.at(0).at(0).toLongLong(), 21);
    EXPECT_EQ(asked.at(0).at(1).toString(), QString("https://media.example/clip.mp4"));

    f.media->handleClick(f.bubbleOf(1).center());
    EXPECT_EQ(asked.count(), 1);
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), QString("视频地址无效，暂时无法播放"));
}

// Both pictures are in the cache, so being loaded does not tell them apart; the audit status does.
TEST(MessageMedia, ALoadedPictureOpensInThePreviewAndARefusedOneDoesNot)
{
    MediaFixture f;
    const QString shown = "https://media.example/preview-shown.png";
    const QString refused = "https://media.example/preview-refused.png";
    QPixmap picture(300, 200);
    picture.fill(Qt::darkCyan);
    // The cache holds two pixmaps for an address, the original and the one fitted for the bubble.
    // Scaling 300 by 200 to 288 by 192 keeps the ratio of 1.5.
    BubblePixmapCache::instance().insert(shown, picture, picture.scaled(288, 192));
    BubblePixmapCache::instance().insert(refused, picture, picture.scaled(288, 192));
    ChatMessage notPassed = image(32, refused);
    notPassed.image.set_audit_status(nexo::qz::common::AUDIT_STATUS_NOT_PASS);
    // Rows are expected in the order of insertion, not of ids: message 32 becomes row 0 and
    // message 31 row 1.
    f.messages.upsertMessage(notPassed);
    f.messages.upsertMessage(image(31, shown));
    f.show();

    // The refused picture has to be clicked first. After the other one a dialog exists, and
    // finding no dialog would no longer be possible.
    f.media->handleClick(f.bubbleOf(0).center());
    EXPECT_EQ(f.page.findChild<ImagePreviewDialog*>(), nullptr);
    f.media->handleClick(f.bubbleOf(1).center());
    const auto* dialog = f.page.findChild<ImagePreviewDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

/// Writes the picture where the test says, in place of the system's save dialog.
class ChosenFile : public FilePicker {
public:
    explicit ChosenFile(QString path)
        : m_path(std::move(path))
    {
        // The picker takes effect from construction to destruction. The destructor installs null
        // and does not bring back an earlier picker, so two of them must not overlap.
        install(this);
    }
    ~ChosenFile() override { install(nullptr); }

    QString openFile(const Request&) override { return {}; }
    QString chooseFolder(const Request&) override { return {}; }
    QString saveFile(const Request&) override { return m_path; }

private:
    QString m_path;
};

/// Opens the preview's menu with a right click on the picture and presses the row of `action`.
lumiaro::MessageHoverMenu* chooseFromMenu(ImagePreviewDialog* preview, MenuAction action)
{
    // The menu is looked up before the right click, so the preview must own it from the start.
    // Null is returned when it has none, and the caller turns that into a failure.
    auto* menu = preview->findChild<lumiaro::MessageHoverMenu*>();
    if (!menu)
        return nullptr;
    QTest::mouseClick(preview, Qt::RightButton, {}, preview->rect().center());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Checked in the helper, so both the copy and the save run confirm that the preview offers
    // these two rows in this order, with none marked as active.
    EXPECT_EQ(menu->actions(), (QList<MenuAction>{MenuAction::Copy, MenuAction::SaveAs}));
    EXPECT_TRUE(menu->activeActions().isEmpty());
    // An item keeps its action as an int in the _menuAction property. The press is sent to the
    // menu's window with the item's centre mapped to menu coordinates, so it passes through the
    // window first, as a real press does, and not straight to the item.
    for (QWidget* item : menu->findChildren<QWidget*>("hoverMenuItem")) {
        if (item->property("_menuAction").toInt() == int(action))
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                              item->mapTo(menu, item->rect().center()));
    }
    return menu;
}

class PicturePreviewMenu : public test::SignedIn {};

// The click parameters are expected from four sources: bot_id from the current agent id,
// chat_room_id from the room row, bot_name from the agent cache and page_session from HostPage.
// The room row and the cached character carry the same agent id, which ties them together.
TEST_F(PicturePreviewMenu, CopiesToTheClipboardAndSavesToTheChosenFileReportingTheRoomAndCharacter)
{
    const QString agent = "agent-preview";
    ASSERT_TRUE(UserConfig::setCurrentAgentId(agent));
    ChatRoomInfoDatabase* rooms = UserDatabaseManager::instance().chatRoomInfoDb();
    ASSERT_NE(rooms, nullptr);
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(agent.toStdString());
    room.set_chat_room_id("room-preview");
    ASSERT_TRUE(rooms->updateRow(room));

    MediaFixture f;
    nexo::qz::common::AgentInfo character;
    character.set_agent_id(agent.toStdString());
    character.set_name("澜屿");
    f.agents.updateCache(character);
    const QString url = "https://media.example/preview-menu.png";
    QPixmap picture(300, 200);
    picture.fill(Qt::darkCyan);
    BubblePixmapCache::instance().insert(url, picture, picture.scaled(288, 192));
    f.messages.upsertMessage(image(41, url));
    f.show();
    // Emptied first, so that a picture found there later can only have come from the menu's copy.
    QApplication::clipboard()->clear();
    float_tests::AnalyticsJournal journal;

    f.media->handleClick(f.bubbleOf(0).center());
    // A guarded pointer, because events run between the steps and the preview could be deleted
    // meanwhile; it is checked again after the save.
    QPointer preview = f.page.findChild<ImagePreviewDialog*>();
    ASSERT_TRUE(preview);
    lumiaro::MessageHoverMenu* menu = chooseFromMenu(preview, MenuAction::Copy);
    ASSERT_TRUE(menu) << "the preview has no menu";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::clipboard()->image().isNull(); }))
        << "copy put nothing on the clipboard";
    const QImage copied = QApplication::clipboard()->image();
    // The original of 300 by 200 must be copied, not the 288 by 192 pixmap made for the bubble.
    // The saved file is held to the same size.
    EXPECT_EQ(copied.size(), QSize(300, 200));
    EXPECT_EQ(copied.pixelColor(150, 100), QColor(Qt::darkCyan));
    EXPECT_FALSE(menu->isVisible());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("saved.png");
    // Must be installed before the menu row is pressed, since the save asks the picker for its
    // path.
    ChosenFile chosen(target);
    chooseFromMenu(preview, MenuAction::SaveAs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); })) << "save wrote nothing";
    EXPECT_EQ(QImage(target).size(), QSize(300, 200));
    ASSERT_TRUE(preview);
    EXPECT_FALSE(menu->isVisible());
    preview->close();

    std::vector<std::string> clicks;
    for (const auto& event : journal.events()) {
        // Other events may be in the journal too. Keeping just the picture clicks lets the final
        // comparison demand exactly one copy followed by one save.
        if (event.code.find("#pic_") == std::string::npos)
            continue;
        clicks.push_back(event.code);
        EXPECT_EQ(event.param("page_session"), "host-session") << event.code;
        EXPECT_EQ(event.param("chat_room_id"), "room-preview") << event.code;
        EXPECT_EQ(event.param("bot_id"), "agent-preview") << event.code;
        EXPECT_EQ(event.param("bot_name"), "澜屿") << event.code;
        EXPECT_EQ(event.param("pic_scene"), "2") << event.code;
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"click#bot_chat_page#pic_copy_btn",
                                                "click#bot_chat_page#pic_save_btn"}));
}

TEST(MessageMedia, OnlyAPictureThatMayLoadMakesARowOfPictures)
{
    using namespace nexo::qz::common;
    // The held-back pictures all have an address, so the false answer must come from the
    // generation status or the failed load and not from a missing address.
    ChatMessage generating = image(1, "https://media.example/a.png");
    generating.image.mutable_gen_result()->set_gen_status(GEN_STATUS_GENERATING);
    ChatMessage genFailed = image(2, "https://media.example/b.png");
    genFailed.image.mutable_gen_result()->set_gen_status(GEN_STATUS_FAILED);
    ChatMessage loadFailed = image(3, "https://media.example/c.png");
    loadFailed.imageLoadFailed = true;
    ChatMessage emoticon = TestMessages::text(4, {});
    emoticon.msgType = kEmoticon;
    emoticon.emoticon.set_icon_url("https://media.example/smile.png");
    const struct {
        const char* what;
        ChatMessage message;
        bool picture;
    } cases[] = {
        {"a text", TestMessages::text(5, "你好"), false},
        {"a picture", image(6, "https://media.example/d.png"), true},
        {"a picture without an address", image(7, {}), false},
        {"a picture being made", generating, false},
        {"a picture that could not be made", genFailed, false},
        {"a picture that failed to load", loadFailed, false},
        {"an emoticon", emoticon, true},
        {"a video", video(8, "https://media.example/v.mp4"), false},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps the rows of the case before out of the model. Row 0 is
        // a text, so a true answer can only come from row 1.
        MediaFixture f;
        f.messages.upsertMessage(TestMessages::text(9, "前一条"));
        f.messages.upsertMessage(c.message);
        // Both ends of the range are included: 0 to 1 covers the tested message, while 0 to 0
        // covers the text alone. With two rows, -3 to 9 must answer the same as 0 to 1.
        EXPECT_EQ(f.media->anyPictureRow(0, 1), c.picture) << c.what;
        EXPECT_FALSE(f.media->anyPictureRow(0, 0)) << c.what;
        // Rows past the end are no rows.
        EXPECT_EQ(f.media->anyPictureRow(-3, 9), c.picture) << c.what;
    }
}

TEST(MessageMedia, AnUploadInWaitingIsCachedFittedUnderItsAddress)
{
    MediaFixture f;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString local = folder.filePath("wide.png");
    QPixmap wide(1200, 600);
    wide.fill(Qt::darkMagenta);
    ASSERT_TRUE(wide.save(local));
    const QString url = "https://media.example/upload-wide.png";
    const QString missing = "https://media.example/upload-missing.png";

    // The file gone.png is never written, so the second entry checks that an unreadable file
    // leaves nothing in the cache under its address.
    f.media->preloadPendingImages({{.url = url, .localPath = local},
                                   {.url = missing, .localPath = folder.filePath("gone.png")}});

    BubblePixmapCache& cache = BubblePixmapCache::instance();
    ASSERT_TRUE(cache.contains(url));
    // find() gives the full pixmap and findDisplay() the fitted one. The fitted one must be
    // narrower than 1200 yet keep the ratio 1200 / 600 = 2; the tolerance of 0.05 leaves room for
    // rounding to whole pixels.
    EXPECT_EQ(cache.find(url).size(), QSize(1200, 600));
    const QSize display = cache.findDisplay(url).size();
    EXPECT_LT(display.width(), 1200);
    EXPECT_NEAR(double(display.width()) / display.height(), 2.0, 0.05);
    EXPECT_FALSE(cache.contains(missing));
}

TEST(MessageMedia, AnUploadInWaitingIsShownAtTheScreensPixels)
{
    // The ratio is the application's, read once as it starts: the check runs in a process of its
    // own at twice the scale.
    EXPECT_TRUE(test::passesAtScale("MessageMedia.DISABLED_UploadAtTwiceTheScale", "2"));
}

/// Started by the case above only.
TEST(MessageMedia, DISABLED_UploadAtTwiceTheScale)
{
    // Stops here if the process was started without the doubled scale, as the sizes compared
    // further down depend on it.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    MediaFixture f;
    QTemporaryDir folder;
    const QString local = folder.filePath("wide.png");
    QPixmap wide(1200, 600);
    wide.fill(Qt::darkMagenta);
    ASSERT_TRUE(wide.save(local));
    const QString url = "https://media.example/upload-wide-scaled.png";

    f.media->preloadPendingImages({{.url = url, .localPath = local}});

    const QPixmap display = BubblePixmapCache::instance().findDisplay(url);
    const QSize shown = fitImageDisplaySize(wide.size(), MessageMedia::kLandscapeBox,
                                            MessageMedia::kPortraitBox, 1.0);
    EXPECT_EQ(display.devicePixelRatio(), 2.0);
    // QPixmap::size() counts device pixels. At a ratio of 2.0 the pixmap needs twice the shown
    // size in both directions, so a picture shown 200 wide needs 400 pixels.
    EXPECT_EQ(display.size(), shown * 2) << "drawn without blur where the bubble shows it";
}

}

#include "MessageMediaTest.moc"
