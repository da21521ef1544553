/*
 * Mounts a real ChatMainPage in a shown window and checks where its parts lie, how play, calls and
 * red dots reach it, what coming back from a sub view changes, how streamed replies keep the list
 * at its end, and when the background video runs. PageFixture owns the services, the view model
 * and the window, so a test drives the page by emitting a child's signal, sending a Qt event or
 * feeding the message model. Results are read from widgets, signal spies, the analytics journal or
 * the log. Effects due within the call are checked at once, while scrolling, layout and the start
 * of a video come through the event loop and are waited for. The layout calculation is also
 * checked alone, without a window.
 */
#include "TestMessages.h"
#include "float/AnalyticsJournal.h"
#include "support/BuildFolders.h"
#include "support/desktop/DesktopShot.h"

#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/server/Wait.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/bubbles/BubbleDelegate.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/SpeakerAttachGroup.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "mailbox/RedDotService.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/toast/ToastWidget.h"
#include "ui/video/BackgroundVideoController.h"
#include "ui/video/VideoPageBackground.h"
#include "ui/video/VideoPreviewDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using chatpage_test::TestMessages;
using lumiaro::ChatMainPage;
using lumiaro::ChatMessageSender;
using lumiaro::chatpage::chatPageGeometry;

namespace {

/// Where the message list lies in a window of 1280 by 720.
constexpr QRect kListAt1280{827, 90, 400, 427};

/// The page in a window of the given size, as the host window mounts it.
struct PageFixture {
    // Returns once the window is exposed, so tests read geometry from a page that is really on the
    // screen. The zero margins let the page fill the window, which is why window sizes serve as
    // page sizes in the tests.
    explicit PageFixture(QSize windowSize = {1920, 1080})
    {
        window.resize(windowSize);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id("agent-test");
        // Handed over before the page is built on the view model, so the service is already in
        // place while the page's constructor runs.
        viewModel.setRedDots(&redDots);
        page = new ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The order of these members matters. The view model is built from the three services above
    // it, and members are destroyed from the last to the first: the window goes first and takes
    // the page with it, while the view model and the services still exist.
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget window;
    // Owned by the window as its child. A test may delete it earlier, since a destroyed widget
    // leaves its parent and the window then has nothing left to delete.
    ChatMainPage* page;
};

/// The list has laid its rows out, scrolled to its end, and shows its newest row.
bool newestRowInSight(const ChatMainPage& page)
{
    // Looks at the model the view shows, so the row number fits the view's own rows. An empty list
    // counts as not in sight. A row without a valid rectangle fails too, so a caller can poll this
    // until the layout has been done.
    const QListView* list = page.messageList();
    const QAbstractItemModel* shown = list->model();
    if (!shown || shown->rowCount() == 0 || !page.isAtBottom())
        return false;
    const QRect last = list->visualRect(shown->index(shown->rowCount() - 1, 0));
    return last.isValid() && list->viewport()->rect().intersects(last);
}

// Creates the folder with its parents when needed and accepts one that already exists, so the
// tests that save pictures can run in any order.
QString screenshotFolder()
{
    const QString folder =
        QString::fromStdString((test::buildFolder() / "screenshots/chat_mainpage").string());
    QDir().mkpath(folder);
    return folder;
}

}

TEST(ChatMainPageLayout, PlacesTheListAndTheInputByTheDesign)
{
    // The list's numbers are the design numbers times the scale, rounded: at 1280 wide, 1240 * 2/3
    // = 826.67 gives 827 and 640 * 2/3 = 426.67 gives 427. The input's left edge is different. At
    // 2560 wide, 575 * 4/3 = 766.67 would round to 767, but 766 is expected, which fits centring
    // the rounded width: (2560 - 1027) / 2 = 766.5, with the half dropped.
    const struct {
        QSize page;
        double scale;
        QRect list;
        QRect input;
    } cases[] = {
        {{1920, 1080}, 1.0, {1240, 135, 600, 640}, {575, 695, 770, 291}},
        {{1280, 720}, 1280 / 1920.0, {827, 90, 400, 427}, {383, 463, 513, 194}},
        {{2560, 1440}, 2560 / 1920.0, {1653, 180, 800, 853}, {766, 927, 1027, 388}},
    };
    for (const auto& c : cases) {
        const auto geometry = chatPageGeometry(c.page, c.scale);
        EXPECT_EQ(geometry.messageList, c.list) << c.page.width();
        EXPECT_EQ(geometry.input, c.input) << c.page.width();
        // The notice sits centred under the input.
        EXPECT_EQ(geometry.aiTag.center().x(), geometry.input.center().x());
        // QRect::bottom() is the last pixel row inside the rectangle (top + height - 1), so a
        // greater top means that the two share no row.
        EXPECT_GT(geometry.aiTag.top(), geometry.input.bottom());
    }
}

TEST(ChatMainPageLayout, TheRealPageAtTheDesignSize)
{
    // The default window is 1920 by 1080, so the scale is 1 and the rectangles are the unscaled
    // design numbers, the same as in the first case of the test above.
    PageFixture f;
    EXPECT_EQ(f.page->messageList()->geometry(), QRect(1240, 135, 600, 640));
    EXPECT_EQ(f.page->chatInput()->geometry(), QRect(575, 695, 770, 291));
    EXPECT_EQ(f.page->chatInput()->objectName(), "mainChatInput");
    EXPECT_EQ(f.page->topBar()->windowButtons()->geometry(), QRect(1712, 13, 190, 62));
    EXPECT_EQ(f.page->topBar()->homeButton()->geometry(), QRect(26, 14, 120, 60));
    EXPECT_EQ(f.page->background()->geometry(), f.page->rect());

    // Resizing the window re-places everything at the new scale.
    f.window.resize(1280, 720);
    // The result of the wait is not checked here. If the page never gets there, the comparison
    // below fails and prints the rectangle it did reach, which tells more than a timeout.
    test::waitUntil([&] { return f.page->messageList()->geometry() == kListAt1280; });
    EXPECT_EQ(f.page->messageList()->geometry(), QRect(827, 90, 400, 427));
    EXPECT_EQ(f.page->chatInput()->geometry(), QRect(383, 463, 513, 194));
}

TEST(ChatMainPageLayout, ThePlayAreaIsTheGamesCardsTopStripAndNothingOverlapsTheCard)
{
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        PageFixture f(size);
        // At 1280 wide the scale is 2/3. The play area becomes 267 by 51, and the card 267 by 180
        // with its top at 720 - 63 - 180 = 477. Each length is rounded on its own before it is
        // subtracted, so the expected values must be built the same way.
        const double s = size.width() / 1920.0;
        lumiaro::MainGamesCard* card = f.page->games()->card();
        lumiaro::GamePlayAreaView* area = f.page->playArea();
        // The area's rectangle is relative to its parent. With the card as parent, a position of
        // (0, 0) means the card's own top left corner, so this has to hold before the next check
        // says anything.
        ASSERT_EQ(area->parentWidget(), card);
        EXPECT_EQ(area->geometry(), QRect(0, 0, qRound(400 * s), qRound(76 * s))) << size.width();
        EXPECT_EQ(card->geometry(),
                  QRect(qRound(45 * s), size.height() - qRound(94 * s) - qRound(270 * s),
                        qRound(400 * s), qRound(270 * s)))
            << size.width();
        // geometry() is relative to a widget's parent, so these rectangles can be compared with
        // the card's only while they share its coordinates. A widget added to this list needs the
        // same.
        const QWidget* others[] = {f.page->messageList(), f.page->chatInput(),
                                   f.page->botPanels()->nameContainer(),
                                   f.page->botPanels()->abilityColumn()};
        for (const QWidget* other : others) {
            EXPECT_FALSE(card->geometry().intersects(other->geometry()))
                << size.width() << " " << other->objectName().toStdString();
        }
    }
}

TEST(ChatMainPagePlay, ThePlayAreaButtonRunsThePlayToggleAndReportsTheStateItLeft)
{
    PageFixture f;
    float_tests::AnalyticsJournal journal;
    lumiaro::MainGamesCard* card = f.page->games()->card();
    auto& play = f.play;
    // The toggle starts play on the first click and ends it on the second.
    QObject::connect(card, &lumiaro::MainGamesCard::playToggleRequested, card, [&play] {
        if (play.playing()) {
            play.StopPlaying();
            return;
        }
        play.beginSession("3");
        play.SetPlaying(true);
    });
    emit f.page->playArea()->playToggleRequested();
    EXPECT_TRUE(play.playing());
    emit f.page->playArea()->playToggleRequested();
    EXPECT_FALSE(play.playing());

    std::vector<std::string> statuses;
    // The journal may hold other events as well, so they are filtered by code. Play is off before
    // the first click, so the first status "on" shows that the state is read after the toggle has
    // run; reading it before would give "off", "on".
    for (const auto& event : journal.events()) {
        if (event.code == "click#bot_chat_page#with_game_btn")
            statuses.push_back(event.param("btn_status"));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"on", "off"}));
}

TEST(ChatMainPagePlay, ThePlayAreaAndTheInputShareTheRoomsCallSwitch)
{
    PageFixture f;
    lumiaro::CallModeVolumeService& call = f.viewModel.callVolume();
    // The call has to be running before the speaker's state is read. The assertion of 1 below
    // fixes the starting point, so that the later 0 is known to come from the click.
    call.setInCall(true);
    const lumiaro::SpeakerAttachGroup* speaker = f.page->chatInput()->frame()->speakerAttachGroup();
    ASSERT_EQ(speaker->shownState(), 1);

    // Looked up by object name, so renaming the button makes this null and stops the test at the
    // assertion.
    auto* volume = f.page->playArea()->findChild<QPushButton*>("playAreaVolumeBtn");
    ASSERT_NE(volume, nullptr);
    volume->click();
    // Nothing is waited for between the click and these checks: the switch and the input's picture
    // of it must both have changed by the time click() returns.
    EXPECT_FALSE(call.isEnabled());
    EXPECT_EQ(speaker->shownState(), 0) << "the input shows the switch the play area turned";
    volume->click();
    EXPECT_TRUE(call.isEnabled());
    EXPECT_EQ(speaker->shownState(), 1);
    call.setInCall(false);
}

TEST(ChatMainPagePlay, ThePlayAreaInfoOptionAsksForTheBuddyPlaySettings)
{
    PageFixture f;
    QSignalSpy requested(f.page, &ChatMainPage::settingsRequested);
    emit f.page->playArea()->infoOptionClicked();
    // Asserted rather than expected, because the next line reads the first recorded signal and
    // there would be none to read if the count were 0.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 1);
}

TEST(ChatMainPageTopBar, TheMailBadgeFollowsTheHomeRedDot)
{
    PageFixture f;
    QLabel* badge = f.page->topBar()->mailBadge();
    f.redDots.clear();
    // Refreshed by hand to get a known start without a dot. No refresh is called after applyRedDot
    // below, so there the badge has to follow the service by itself.
    f.page->topBar()->refreshHomeButton();
    EXPECT_FALSE(badge->isVisible());

    QSignalSpy changed(f.page, &ChatMainPage::homeMsgRedDotChanged);
    f.redDots.applyRedDot(nexo::qz::common::RED_POS_HOME_MSG, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    // isVisible() is true only when the parents are visible too, so this check relies on the
    // fixture having shown the window.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->geometry(), QRect(50, 0, 70, 28));
    EXPECT_FALSE(badge->pixmap().isNull());

    // The mailbox's own dot leaves the page alone.
    f.redDots.applyRedDot(nexo::qz::common::RED_POS_SITE_MSG, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(badge->isVisible());
}

TEST(ChatMainPageTopBar, HomeAsksForTheRoomScene)
{
    PageFixture f;
    QSignalSpy requested(f.page, &ChatMainPage::roomSceneRequested);
    QTest::mouseClick(f.page->topBar()->homeButton(), Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);
}

TEST(ChatMainPageStructure, TheChatOverlayNeverTakesAClickMeantForWhatLiesUnderIt)
{
    PageFixture f;
    auto* overlay = f.page->findChild<QWidget*>("chatOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), f.page) << "the page is its own main area";
    EXPECT_EQ(overlay->styleSheet(), "QWidget#chatOverlay { background: transparent; }");
    EXPECT_TRUE(overlay->children().isEmpty());

    // Over the whole page and above everything on it, as far as it ever reaches.
    overlay->setGeometry(f.page->rect());
    overlay->show();
    overlay->raise();
    QSignalSpy home(f.page, &ChatMainPage::roomSceneRequested);
    QPushButton* homeButton = f.page->topBar()->homeButton();
    // Sent to the native window at a position in window coordinates, so Qt itself finds the widget
    // under the point. A click sent straight to the button would skip that search and pass even
    // with an overlay that swallows the mouse.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {},
                      homeButton->mapTo(&f.window, homeButton->rect().center()));
    EXPECT_EQ(home.count(), 1) << "the click went to the home button under the overlay";
}

TEST(ChatMainPageList, BackFromASubViewShowsItsLatestRoundOnlyInAListWithoutAConversation)
{
    using Sender = ChatMessageSender;
    const lumiaro::ChatMessage notice = TestMessages::text(0, "正在连接...", Sender::System);
    const lumiaro::ChatMessage divider = TestMessages::text(0, "12:00", Sender::TimeDivider);
    // One question and forty answers: long enough that showing the newest row takes a scroll to
    // the end, which the last check of this test waits for.
    QList<lumiaro::ChatMessage> round{TestMessages::text(0, "在吗？", Sender::User)};
    for (int i = 1; i <= 40; ++i)
        round.append(TestMessages::text(700 + i, QString("第 %1 句回答").arg(i)));
    // The round replaces the list when two things hold: the round has rows, and the list has no
    // message from the user or a bot. Notices and time dividers do not count as conversation. The
    // last case guards the other condition, since an empty round would otherwise wipe out the
    // notice.
    const struct {
        const char* what;
        QList<lumiaro::ChatMessage> list;
        QList<lumiaro::ChatMessage> round;
        bool replaced;
    } cases[] = {
        {"a user's message", {notice, TestMessages::text(0, "你好", Sender::User)}, round, false},
        {"a bot's message", {divider, TestMessages::text(11, "你好呀")}, round, false},
        {"only notices", {notice, divider}, round, true},
        {"nothing", {}, round, true},
        {"an empty round", {notice}, {}, false},
    };
    using Row = std::tuple<Sender, qint64, std::string>;
    // Reduces a message to its sender, element id and text, a tuple that can be compared directly.
    // Differences in other fields, such as the time, go unnoticed here.
    const auto rowsOf = [](const QList<lumiaro::ChatMessage>& messages) {
        std::vector<Row> rows;
        for (const lumiaro::ChatMessage& message : messages)
            rows.emplace_back(message.sender, message.elementMsgId, message.text.text());
        return rows;
    };
    for (const auto& c : cases) {
        // A new page for each case, so neither rows nor the button's state carry over from the
        // case before.
        PageFixture f;
        lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
        messages->resetMessages(c.list);
        const auto modelRows = [&] {
            QList<lumiaro::ChatMessage> rows;
            for (int row = 0; row < messages->rowCount(); ++row)
                rows.append(messages->messageAt(row));
            return rowsOf(rows);
        };
        // A button left stale by what happened in the sub view: the room is not connected.
        QPushButton* send = f.page->chatInput()->frame()->sendButton();
        send->setEnabled(true);
        // Created after the list was filled, because resetMessages may reset the model too and
        // that must not be counted.
        QSignalSpy resets(messages, &QAbstractItemModel::modelReset);

        // Called by name through Qt's meta-object system, so the compiler checks neither the name
        // nor the argument type. A mismatch makes invokeMethod return false, which stops the test
        // here. Page and test share a thread, so the slot has finished when the call returns.
        ASSERT_TRUE(QMetaObject::invokeMethod(f.page, "onChatSubViewBack",
                                              Q_ARG(QList<lumiaro::ChatMessage>, c.round)))
            << c.what;

        EXPECT_EQ(modelRows(), rowsOf(c.replaced ? c.round : c.list)) << c.what;
        // A replacement must arrive as exactly one model reset. In the other cases no reset may
        // happen at all, even one that puts the same rows back, which the comparison of rows alone
        // would miss.
        EXPECT_EQ(resets.count(), c.replaced ? 1 : 0) << c.what;
        // Checked before the cases part ways: the button must be brought up to date whether or not
        // the list was replaced.
        EXPECT_FALSE(send->isEnabled()) << c.what << ": the send button follows the connection";
        if (!c.replaced)
            continue;
        // The question is row 0 and answer i, with id 700 + i, is row i, so id 740 belongs to row
        // 40. This shows that the lookup by id was rebuilt along with the rows.
        EXPECT_EQ(messages->rowForElementId(740), 40) << c.what << ": the round's rows are found";
        EXPECT_TRUE(test::waitUntil([&] { return newestRowInSight(*f.page); })) << c.what;
    }
}

TEST(ChatMainPageTopBar, BackFromASubViewHidesTheBackStripAndBringsTheControlsToTheFront)
{
    PageFixture f;
    lumiaro::chatpage::ChatTopBar* bar = f.page->topBar();
    bar->backStrip()->show();
    const QList<QWidget*> controls{bar->windowButtons(), bar->coinChip(), bar->tokenChip(),
                                   bar->homeButton()};
    // Something the sub view left over the bar.
    QWidget cover(f.page);
    // A child created last lies above its siblings, so the cover hides the whole bar. It is
    // declared after the fixture and therefore destroyed first, which takes it out of the page
    // before the page deletes its children.
    cover.setGeometry(f.page->rect());
    cover.show();
    // Makes sure that the cover really is on top of all four controls. Without this the checks at
    // the end could pass although nothing had been raised.
    for (QWidget* control : controls)
        ASSERT_EQ(f.page->childAt(control->geometry().center()), &cover);

    // An empty round leaves the message list as it is, so this call is about the bar alone.
    ASSERT_TRUE(QMetaObject::invokeMethod(f.page, "onChatSubViewBack",
                                          Q_ARG(QList<lumiaro::ChatMessage>, {})));

    EXPECT_FALSE(bar->backStrip()->isVisible());
    for (QWidget* control : controls) {
        // childAt() returns the deepest child at the point, which may be a part inside the
        // control, so a descendant is accepted as well as the control itself.
        QWidget* shown = f.page->childAt(control->geometry().center());
        EXPECT_TRUE(shown == control || control->isAncestorOf(shown))
            << control->metaObject()->className();
    }
}

TEST(ChatMainPageSending, OfflineEnterKeepsTheDraftAndTheRoomSaysItDidNotGo)
{
    PageFixture f;
    QTextEdit* edit = f.page->chatInput()->frame()->textEdit();
    QPushButton* send = f.page->chatInput()->frame()->sendButton();
    edit->setFocus();
    // Typed as an input method commits it.
    QInputMethodEvent typed;
    typed.setCommitString("晚上一起开黑吗");
    QCoreApplication::sendEvent(edit, &typed);
    // The draft must have arrived before Enter is pressed; otherwise the checks that it is kept
    // would compare against text that was never there.
    ASSERT_EQ(edit->toPlainText(), QString("晚上一起开黑吗"));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), "未连接，无法发送消息");

    lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
    // Counts the system rows with exactly this text, reading the model anew on each call. The
    // condition adds 1 or 0 per row.
    const auto notices = [&] {
        int found = 0;
        for (int row = 0; row < messages->rowCount(); ++row) {
            const lumiaro::ChatMessage& message = messages->messageAt(row);
            found += message.sender == ChatMessageSender::System
                     && message.text.text() == "未连接，无法发送消息";
        }
        return found;
    };
    // The second attempt shows that the first one neither used up the draft nor silenced the
    // notice: the count has to go from 1 to 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->toPlainText(), QString("晚上一起开黑吗"));
        EXPECT_EQ(notices(), attempt) << "each attempt is answered in the list";
    }
    const lumiaro::ChatMessage& last = messages->messageAt(messages->rowCount() - 1);
    EXPECT_EQ(last.sender, ChatMessageSender::System) << "the notice is the newest row";
    EXPECT_TRUE(test::waitUntil([&] { return f.page->isAtBottom(); })) << "the notice is in view";

    // The disabled button looks disabled: its picture differs from the enabled one.
    const QImage off = send->grab().toImage();
    // Enabled by hand just to get the second picture. It is disabled again before the desktop
    // shot, so that the saved picture shows the offline state.
    send->setEnabled(true);
    EXPECT_NE(send->grab().toImage(), off);
    send->setEnabled(false);
    test::saveDesktopShot("chat_offline.png");
}

TEST(ChatMainPageScreens, AConversationAtTheDesignSize)
{
    PageFixture f;
    lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
    messages->upsertMessage(
        TestMessages::text(0, "今天打了三把排位，全输了……", ChatMessageSender::User));
    messages->upsertMessage(TestMessages::text(
        101, "别灰心！连败的时候先歇一会儿，喝口水，我陪你复盘一下最后那把好不好？"));
    messages->upsertMessage(
        TestMessages::text(0, "好呀，最后那把我们前期就崩了", ChatMessageSender::User));
    messages->upsertMessage(TestMessages::text(102, "那我们从开局的分路说起吧。"));
    // Rows are laid out and scrolled through the event loop, so a picture taken right after the
    // inserts could show a list that is not yet at its end.
    ASSERT_TRUE(test::waitUntil([&] { return newestRowInSight(*f.page); }));
    const QImage shot = f.window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(screenshotFolder()).filePath("chat_page_1920x1080.png")));
    // As the user sees it through the compositor, with the games card and its play area.
    EXPECT_TRUE(test::grabDesktop().save(
        QDir(screenshotFolder()).filePath("chat_page_root_1920x1080.png")));
    EXPECT_TRUE(f.page->isAtBottom());

    // The window takes its new size when the window manager has granted it, in its own time.
    f.window.resize(1280, 720);
    ASSERT_TRUE(test::waitUntil([&] { return f.window.size() == QSize(1280, 720); }));
    // The input lays its own children out after it is placed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(f.window.grab().toImage().save(
        QDir(screenshotFolder()).filePath("chat_page_1280x720.png")));
    // The list shrinks from 640 to 427 pixels in height here, and rows may wrap anew at the
    // smaller width. It must still be at its end after that.
    EXPECT_TRUE(f.page->isAtBottom());
}

TEST(ChatMainPageList, AReplyStreamingIntoTheRealListStaysInSight)
{
    PageFixture f;
    lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
    for (int i = 1; i <= 40; ++i)
        messages->upsertMessage(TestMessages::text(i, QString("第 %1 条回复").arg(i)));
    QScrollBar* bar = f.page->messageList()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    // Puts the view halfway up, away from the newest rows. The assertion after it makes sure that
    // the list is not at its end, so that reaching the end later is the reply's doing.
    bar->setValue(bar->maximum() / 2);
    ASSERT_FALSE(f.page->isAtBottom());

    // The reply's row comes without text, then its text grows in place.
    messages->upsertMessage(TestMessages::text(500, {}));
    // Collects the pieces, because an upsert carries the whole text so far and not just the new
    // part. The id stays 500 throughout, so the same row is updated three times.
    QString text;
    for (const char* piece : {"好呀，", "我们先看看", "你最喜欢的英雄吧！"}) {
        text += QString::fromUtf8(piece);
        messages->upsertMessage(TestMessages::text(500, text));
        QTest::qWait(20); // The pieces of a stream come apart in time: this pacing is the input.
    }
    test::waitUntil([&] { return f.page->isAtBottom(); });
    EXPECT_TRUE(f.page->isAtBottom());
    // The last row is looked up in the model that the view shows, because the row numbers given to
    // visualRect() must belong to that model.
    const QAbstractItemModel* shown = f.page->messageList()->model();
    const QModelIndex last = shown->index(shown->rowCount() - 1, 0);
    EXPECT_EQ(last.data(lumiaro::ElementMsgIdRole).toLongLong(), 500);
    EXPECT_TRUE(f.page->messageList()->viewport()->rect().intersects(
        f.page->messageList()->visualRect(last)));
}

TEST(ChatMainPageList, AStreamedReplyGrowsInOneBubbleAtTheBottom)
{
    PageFixture f;
    lumiaro::ChatRoomViewModel* room = f.page->viewModel();
    nexo::qz::common::ChatRoomInfo info;
    info.set_chat_room_id("room-page");
    info.set_agent_id("agent-test");
    // The room is set up before any reply comes in, because the replies below carry the room's own
    // request id and agent id.
    room->applyRoomInfoAndConnect(info);
    lumiaro::MessageListModel* messages = room->messageModel();
    for (int i = 1; i <= 30; ++i)
        messages->upsertMessage(TestMessages::text(i, QString("第 %1 条回复").arg(i)));
    QScrollBar* bar = f.page->messageList()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum() / 3);
    // Counted in the shown model, the same one as at the end. The reply may add its bubble and one
    // time label, so at most 2 rows; three events shown as three bubbles would add at least 3 and
    // fail.
    const int rowsBefore = f.page->messageList()->model()->rowCount();

    constexpr int kGenerating = 10;
    constexpr int kFinished = 100;
    // Each event brings the full text up to that point, and the last one is marked as finished.
    // All three use element id 9001, which is what ties them to a single bubble.
    for (const auto& [event, text] : {std::pair{kGenerating, "我在"},
                                      {kGenerating, "我在呢，"},
                                      {kFinished, "我在呢，今天想聊点什么？"}}) {
        nexo::qz::e_chat_server::SendMessageRsp rsp;
        rsp.set_msg_event(static_cast<nexo::qz::common::MsgEvent>(event));
        rsp.set_req_id(room->reqId().toStdString());
        rsp.mutable_msg_info()->set_sender_id("agent-test");
        rsp.mutable_msg_info()->set_msg_time(QDateTime::currentMSecsSinceEpoch());
        auto* element = rsp.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
        element->set_msg_type(nexo::qz::common::MSG_TYPE_TEXT);
        element->set_element_msg_id(9001);
        element->mutable_text()->set_text(text);
        room->handleSendMessageRsp(rsp, 1);
        QTest::qWait(30); // The pieces of a stream come apart in time: this pacing is the input.
    }
    test::waitUntil([&] { return f.page->isAtBottom(); });

    // The id and the text are checked on the last row together: the right id with an earlier text
    // would mean that an update was lost.
    const QAbstractItemModel* shown = f.page->messageList()->model();
    const QModelIndex last = shown->index(shown->rowCount() - 1, 0);
    EXPECT_EQ(last.data(lumiaro::ElementMsgIdRole).toLongLong(), 9001);
    EXPECT_EQ(lumiaro::chatMessageFromVariant(last.data(lumiaro::ChatMessageRole)).text.text(),
              "我在呢，今天想聊点什么？");
    // One bubble for the reply, and perhaps a time label above it.
    EXPECT_LE(shown->rowCount() - rowsBefore, 2);
    EXPECT_TRUE(f.page->isAtBottom());
    EXPECT_TRUE(f.window.grab().toImage().save(
        QDir(screenshotFolder()).filePath("chat_page_streamed_reply.png")));
}

TEST(ChatMainPageList, AVoiceTagPlaysItsMessageButNotDuringACall)
{
    PageFixture f;
    lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
    // Neither audio nor an address: the page asks the server for the element's address.
    messages->upsertMessage(TestMessages::text(77, "听我说"));
    // The click on the voice tag is imitated by emitting the delegate's signal, so the list must
    // be using a BubbleDelegate. With any other delegate the cast gives null and the test stops.
    auto* delegate = qobject_cast<lumiaro::BubbleDelegate*>(f.page->messageList()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The request to the server is recognised by the line it writes to the log, so this text must
    // match the page's wording exactly, including the id 77.
    const std::string asked = "尝试通过 getMsgList 获取 element_msg_id=77";
    // A call needs a microphone, and the devices are first looked at once the page is on the
    // screen: the call starts only when that look has found one.
    ASSERT_TRUE(
        test::waitUntil([] { return AudioDeviceWatcher::instance()->hasUsableInputDevice(); }));

    {
        // Lives only inside this block, so the click during the call and the one after it are
        // counted in separate captures.
        testing_support::LogCapture log;
        f.page->chatInput()->setCallActive(true);
        emit delegate->voiceTagClicked(77);
        EXPECT_EQ(log.count(asked), 0);
        ASSERT_NE(ToastWidget::current(), nullptr);
        EXPECT_EQ(ToastWidget::current()->text(), QString("无法播放/暂停音频，请先结束语音通话"));
        // The call must be over before the tag is clicked again, since the second half expects the
        // same click to get through.
        f.page->chatInput()->setCallActive(false);
    }
    testing_support::LogCapture log;
    emit delegate->voiceTagClicked(77);
    EXPECT_EQ(log.count(asked), 1);
}

TEST(ChatMainPageList, AClickOnAVideoBubbleOpensThePagesOneVideoPreview)
{
    PageFixture f;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // No file is ever written at this address. The test is about which address is asked for and
    // how many dialogs there are, not about playing the clip.
    const QString address = QUrl::fromLocalFile(folder.filePath("clip.mp4")).toString();
    lumiaro::ChatMessage clip = TestMessages::text(88, {});
    clip.msgType = 32;
    clip.video.set_video_url(address.toStdString());
    lumiaro::MessageListModel* messages = f.page->viewModel()->messageModel();
    messages->upsertMessage(clip);
    ASSERT_TRUE(test::waitUntil([&] { return newestRowInSight(*f.page); }));
    QListView* list = f.page->messageList();
    auto* delegate = qobject_cast<lumiaro::BubbleDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex row = list->model()->index(list->model()->rowCount() - 1, 0);
    // The bubble's place is computed from the row's rectangle, so the option gets the values that
    // a view would fill in when painting. The centre is then in viewport coordinates, which is
    // what the click handler is given.
    QStyleOptionViewItem option;
    option.widget = list->viewport();
    option.rect = list->visualRect(row);
    const QPoint inBubble = delegate->bubbleRect(option, row).center();
    QSignalSpy asked(f.page, &ChatMainPage::videoPreviewRequested);

    // Clicked twice on purpose of the count below: both clicks must be announced, but the second
    // has to reuse the dialog of the first, so 2 signals go with 1 dialog.
    f.page->handleMessageListClick(inBubble);
    f.page->handleMessageListClick(inBubble);

    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(0).at(1).toString(), address);
    const auto previews = f.page->findChildren<VideoPreviewDialog*>();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_TRUE(previews.front()->isVisible());
}

TEST(ChatMainPageTopBar, KeysNeverReachTheWindowButtons)
{
    PageFixture f;
    QSignalSpy closing(f.page->topBar(), &lumiaro::chatpage::ChatTopBar::closeRequested);
    f.window.activateWindow();
    // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
    // null, and the keys would go to the window instead of the focused child.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    // A space where the window puts the focus first, as a user's first key in the room.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f.window,
                    Qt::Key_Space);
    // A space presses a QPushButton that has the focus, so a focused close button would have asked
    // to close by now.
    EXPECT_EQ(closing.count(), 0);
    // Nor does Tab ever stop on them.
    auto* controls = f.page->findChild<WindowControlWidget*>();
    ASSERT_TRUE(controls);
    const QList<QPushButton*> buttons = controls->findChildren<QPushButton*>();
    for (int stop = 0; stop < 16; ++stop) {
        // The focus is looked up again on each turn, because the Tab before has moved it. The
        // window is the fallback while nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f.window,
                        Qt::Key_Tab);
        const auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // The message is built only when the check fails, and it can fail only with a non-null
        // pointer, so the name is never read through null.
        EXPECT_FALSE(focused && buttons.contains(focused)) << focused->objectName().toStdString();
    }
}

TEST(ChatMainPageVideo, TheBackgroundVideoPlaysOnlyWhileThePageIsSeenInTheActiveWindow)
{
    PageFixture f;
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    lumiaro::VideoPageBackground* background = f.page->background();
    ASSERT_TRUE(background);
    background->setBackgroundVideo(QStringLiteral(VIDEO_CLIPS "/countdown.mp4"));
    // Asks the controller for its player on every call instead of keeping a pointer, so the answer
    // comes from the player in use at that moment.
    const auto state = [&] { return background->videoController()->player()->playbackState(); };
    const auto playing = [&] { return state() == QMediaPlayer::PlayingState; };
    ASSERT_TRUE(test::waitUntil([&] { return background->videoPlayerReady() && playing(); }));

    // Sent directly rather than by switching windows. sendEvent returns after the handlers have
    // run, so the pause is checked at once, whereas the start of playback is always waited for.
    QEvent deactivated(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&f.window, &deactivated);
    EXPECT_EQ(state(), QMediaPlayer::PausedState) << "the window lost the focus";
    QEvent activated(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f.window, &activated);
    EXPECT_TRUE(test::waitUntil(playing)) << "the window got the focus back";

    f.page->hide();
    EXPECT_EQ(state(), QMediaPlayer::PausedState) << "the page was hidden";
    // Being shown is not enough on its own: playback comes back here because the window is still
    // the active one.
    f.page->show();
    EXPECT_TRUE(test::waitUntil(playing)) << "the page shown again in the active window";

    f.page->onDisplayOff();
    EXPECT_EQ(state(), QMediaPlayer::PausedState) << "the display went dark";
    f.page->onDisplayOn();
    EXPECT_TRUE(test::waitUntil(playing)) << "the display came back for the active window";

    // From here on the focus really moves to another window, unlike the events sent above. The
    // display's return must then leave the video paused.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(state(), QMediaPlayer::PausedState) << "another window took the focus";
    f.page->onDisplayOff();
    f.page->onDisplayOn();
    // There is no event to wait for when nothing should happen. The 200 milliseconds give a
    // wrongly requested start time to show itself before the state is read.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(state(), QMediaPlayer::PausedState) << "the display came back for an idle window";
}

TEST(ChatMainPageVideo, ANewVideoWaitsWhileThePageIsHiddenAndThePauseAfterItIsHeard)
{
    PageFixture f;
    QTemporaryDir folder;
    const QString second = folder.filePath(QStringLiteral("second.mp4"));
    // A copy under a second path, so the later change names a different file although the content
    // is the same.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIDEO_CLIPS "/countdown.mp4"), second));
    lumiaro::VideoPageBackground* background = f.page->background();
    ASSERT_TRUE(background);
    const auto player = [&] { return background->videoController()->player(); };
    const auto playing = [&] { return player()->playbackState() == QMediaPlayer::PlayingState; };
    // The player holds the video and has read it: had it been told to play, it would.
    const auto loaded = [&] {
        const QMediaPlayer::MediaStatus status = player()->mediaStatus();
        return background->videoPlayerReady() && status != QMediaPlayer::NoMedia
               && status != QMediaPlayer::LoadingMedia;
    };

    // The page is hidden before it has any video, and its skin changes meanwhile.
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    ASSERT_TRUE(test::waitUntil([&] { return f.page->isActiveWindow(); }));
    f.page->hide();
    background->setBackgroundVideo(QStringLiteral(VIDEO_CLIPS "/countdown.mp4"));
    // Waits for the video to be read first. While it was still loading, "not playing" would be
    // true for the wrong reason.
    ASSERT_TRUE(test::waitUntil(loaded));
    EXPECT_FALSE(playing()) << "a video set while the page is hidden";
    f.page->show();
    EXPECT_TRUE(test::waitUntil(playing)) << "the page shown in the active window";

    // A skin changed while the page is hidden, and its window got the focus meanwhile.
    f.page->hide();
    background->setBackgroundVideo(second);
    // Activation alone must not start playback: the window is active now, but the page in it is
    // hidden. The video may start only after show() below.
    QEvent activated(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f.window, &activated);
    ASSERT_TRUE(test::waitUntil(loaded));
    EXPECT_FALSE(playing()) << "a hidden page's window got the focus";
    f.page->show();
    EXPECT_TRUE(test::waitUntil(playing)) << "the page shown again";

    // A new video while the page is seen plays, and the next pause is heard.
    background->setBackgroundVideo(QStringLiteral(VIDEO_CLIPS "/countdown.mp4"));
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && playing(); }));
    QEvent deactivated(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&f.window, &deactivated);
    // Checked without a wait, so the pause must take effect while the event is being delivered, on
    // the video that was set last.
    EXPECT_FALSE(playing()) << "the window lost the focus after the new video";
}

TEST(ChatMainPagePlay, PlayEndsWithThePageWhileThePageIsStillWhole)
{
    PageFixture f;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    // Holds the play status, the game list and the audio output declared before it, so it is
    // destroyed ahead of them.
    lumiaro::PlaySession session{f.play, games, audioOutput};
    // The page gets a plain pointer to the session. The page is deleted further down, before the
    // session goes out of scope, so the pointer never outlives its target.
    f.page->playFlow()->setEnvironment({.session = &session});
    // The starting origin differs from the one expected at the end, so WindowClosed can only have
    // been set when the page went away.
    session.setPlaying(true, lumiaro::PlayOrigin::DetectedByPage);
    ASSERT_TRUE(f.play.playing());

    // What hears play end may still ask the page for its room and its voice.
    const QPointer<QWidget> page(f.page);
    std::vector<bool> whole;
    // Context object of the connection below. It is destroyed before the vector and the page
    // pointer declared above it, which ends the connection while what the handler uses still
    // exists.
    const QObject heard;
    // The cast to ChatMainPage works until that class's destructor has finished; after that the
    // object is a bare QWidget and the cast gives null. A recorded true therefore means that play
    // ended while the page was still a ChatMainPage.
    QObject::connect(&f.play, &lumiaro::buddy::BuddyPlayStatus::playingChanged, &heard,
                     [&](bool playing) {
                         if (!playing)
                             whole.push_back(qobject_cast<ChatMainPage*>(page.data()) != nullptr);
                     });
    delete f.page;
    EXPECT_FALSE(f.play.playing());
    EXPECT_EQ(session.origin(), lumiaro::PlayOrigin::WindowClosed);
    // Exactly one entry: the end of play was announced once, and the page was still whole at that
    // moment.
    EXPECT_EQ(whole, std::vector<bool>{true});
}
