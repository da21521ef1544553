/*
 * Drives the panels of the chat page (name plate, ability entries, pet panel, update tip and skill
 * card) with mouse and hover events and direct calls, then reads back geometry, visibility,
 * signals and room data. Most tests go through PanelsFixture, which shows a whole ChatMainPage and
 * takes the BotPanels from it; two build a MainSkillCard alone on a plain window. Effects that
 * come later, such as the card's delayed hide, the loading of its pictures and the deletion of the
 * tip, are waited for with waitUntil.
 */
#include "chat/mainpage/BotPanels.h"
#include "account/AgentInfoManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/MainSkillCard.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "pet/views/MainPetPanel.h"
#include "support/BuildFolders.h"
#include "support/desktop/DesktopShot.h"
#include "support/server/Wait.h"
#include "ui/text/DuotoneTextLabel.h"
#include "ui/toast/ToastWidget.h"

#include <QDir>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumiaro::ChatMainPage;
using lumiaro::chatpage::BotPanels;

/// The page in a window of the design's width: one design pixel is one pixel.
struct PanelsFixture {
    PanelsFixture()
    {
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        // Default layout margins would shift and shrink the page, and the rectangles expected
        // below would no longer hold.
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id("agent-test");
        viewModel.setAgents(&agents);
        page = new ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
        window.show();
        // ASSERT_TRUE cannot be used in a constructor, so a window that is not exposed counts as a
        // failure but the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        panels = page->botPanels();
    }

    // Order matters: the view model takes the services above it by reference, and the window owns
    // the page that uses the view model. Destruction runs in reverse, so the page goes first and
    // the services last.
    AgentInfoManager agents;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    // The first argument is null where the server tests pass a MainConnection, so these tests run
    // without a server.
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget window;
    ChatMainPage* page = nullptr;
    BotPanels* panels = nullptr;
};

TEST(BotPanels, NamePlateChangesOnlyForANewNameAndKeepsTheFriendButtonInside)
{
    PanelsFixture fixture;
    ASSERT_NE(fixture.panels, nullptr);
    QSignalSpy changed(fixture.page, &ChatMainPage::botNameChanged);
    fixture.panels->setBotName(QStringLiteral("澜屿"));
    fixture.panels->setBotName(QStringLiteral("澜屿"));
    fixture.panels->setBotName(QString());
    // Three calls, one signal: the repeated name and the empty one are both ignored, and the empty
    // one does not clear the name.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(fixture.panels->botName(), QStringLiteral("澜屿"));

    fixture.panels->setBotName(QStringLiteral("一个非常非常非常非常非常非常长的角色名字"));
    QWidget* container = fixture.panels->nameContainer();
    // The long name must not widen the plate; it keeps its fixed rectangle.
    EXPECT_EQ(container->geometry(), QRect(22, 110, 235, 60));
    const QRect friendButton = fixture.panels->friendButton()->geometry();
    // QRect::right() is left + width - 1, so in a plate 235 wide the last allowed column is 234. A
    // button 46 wide may therefore start at 189 at most.
    EXPECT_LE(friendButton.right(), container->width() - 1);
    EXPECT_EQ(friendButton.size(), QSize(46, 46));
}

TEST(BotPanels, AbilityEntriesStandInTheirColumn)
{
    PanelsFixture fixture;
    EXPECT_EQ(fixture.panels->abilityColumn()->geometry(), QRect(46, 280, 78, 306));
    // The entries stack without gaps: each is 102 high, so the tops are 0, 102 and 204, and three
    // of them fill the column's 306. A width of 68 centred in 78 leaves 5 on the left.
    const struct {
        BotPanels::Ability ability;
        const char* name;
        int top;
    } cases[] = {
        {BotPanels::Moments, "时刻", 0},
        {BotPanels::DesktopPet, "桌宠", 102},
        {BotPanels::Skills, "技能", 204},
    };
    for (const auto& [ability, name, top] : cases) {
        const QPushButton* entry = fixture.panels->abilityEntry(ability);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->objectName(), QString::fromUtf8(name));
        EXPECT_EQ(entry->geometry(), QRect(5, top, 68, 102)) << name;
        EXPECT_EQ(entry->property("abilityId").toInt(), int(ability));
    }
}

TEST(BotPanels, DesktopPetEntryTogglesThePanelAndAPressElsewhereClosesIt)
{
    PanelsFixture fixture;
    QPushButton* entry = fixture.panels->abilityEntry(BotPanels::DesktopPet);
    lumiaro::MainPetPanel* panel = fixture.panels->petPanel();
    // Looked up by object name, so a rename of the widget has to be made here too.
    QWidget* close = fixture.page->findChild<QWidget*>(QStringLiteral("petCloseWidget"));
    ASSERT_NE(close, nullptr);

    test::saveDesktopShot("chat_bot_panels.png");
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    test::saveDesktopShot("chat_pet_panel.png");
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(fixture.panels->nameContainer()->isVisible());
    EXPECT_FALSE(fixture.panels->abilityColumn()->isVisible());

    // The entry is hidden with its column while the panel is open: a press elsewhere closes it.
    QTest::mouseClick(fixture.page, Qt::LeftButton, {}, QPoint(1500, 500));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(fixture.panels->nameContainer()->isVisible());
    EXPECT_TRUE(fixture.panels->abilityColumn()->isVisible());

    fixture.panels->openPetPanel();
    // The point is in the panel's own coordinates. The same left click on the page closed the
    // panel above, so the two places have to be told apart.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(200, 600));
    EXPECT_TRUE(panel->isVisible()) << "a press inside the panel closed it";
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_FALSE(panel->isVisible());
}

TEST(BotPanels, UpdateTipKeepsTheActionsItWasBuiltWith)
{
    PanelsFixture fixture;
    int later = 0;
    int install = 0;
    int laterAgain = 0;
    fixture.panels->showUpdateTip([&] { ++later; }, [&] { ++install; });
    QWidget* tip = fixture.panels->updateTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->geometry(), QRect(1920 - 506, 50, 324, 47));
    // While a tip is up, a second call keeps the widget and drops the new actions, even the empty
    // one for installing: the clicks below still reach the first pair.
    fixture.panels->showUpdateTip([&] { ++laterAgain; }, {});
    EXPECT_EQ(fixture.panels->updateTip(), tip);

    auto* laterButton = tip->findChild<QPushButton*>(QStringLiteral("updateTipLaterBtn"));
    auto* installButton = tip->findChild<QPushButton*>(QStringLiteral("updateTipInstallBtn"));
    ASSERT_NE(laterButton, nullptr);
    ASSERT_NE(installButton, nullptr);
    EXPECT_EQ(laterButton->text(), QStringLiteral("稍后"));
    EXPECT_EQ(installButton->text(), QStringLiteral("立即安装"));
    // Both buttons of one tip are clicked in turn, so running the first action must not destroy
    // the second button.
    QTest::mouseClick(laterButton, Qt::LeftButton);
    QTest::mouseClick(installButton, Qt::LeftButton);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(install, 1);
    EXPECT_EQ(laterAgain, 0);

    fixture.panels->hideUpdateTip();
    EXPECT_EQ(fixture.panels->updateTip(), nullptr);
    // updateTip() is null at once, but the widgets may live until the event loop deletes them, so
    // their end is waited for.
    EXPECT_TRUE(test::waitUntil([&] {
        return !fixture.page->findChild<QPushButton*>(QStringLiteral("updateTipLaterBtn"));
    }));
}

}

namespace {

// Delivers the event directly and synchronously, without moving the real pointer. Enter needs its
// own class because QWidget hands it to enterEvent as a QEnterEvent; a plain QEvent of that type
// would be cast to something it is not. Leave has no such class.
void sendHover(QObject* target, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent event({1, 1}, {1, 1}, {1, 1});
        QCoreApplication::sendEvent(target, &event);
        return;
    }
    QEvent event(type);
    QCoreApplication::sendEvent(target, &event);
}

}

TEST(BotPanels, TheSkillCardStaysWhileThePointerCrossesFromTheEntryToTheCard)
{
    PanelsFixture fixture;
    lumiaro::MainSkillCard* card = fixture.panels->skillCard();
    QPushButton* entry = fixture.panels->abilityEntry(BotPanels::Skills);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());

    sendHover(entry, QEvent::Enter);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->geometry(), QRect(126, 440, 68, 160));
    EXPECT_EQ(card->skillButton(0)->geometry(), QRect(11, 14, 48, 60));
    // The second button starts below the first with a gap of 8: 14 + 60 + 8 = 82.
    EXPECT_EQ(card->skillButton(1)->geometry(), QRect(11, 82, 48, 60));
    const QString folder =
        QString::fromStdString((test::buildFolder() / "screenshots/chat_mainpage").string());
    // Saving a picture does not create missing folders; mkpath also succeeds when the folder is
    // already there.
    QDir().mkpath(folder);
    EXPECT_TRUE(test::grabDesktop().save(QDir(folder).filePath("chat_page_skill_card.png")));

    // From the entry onto the card: the pending hide is called off.
    sendHover(entry, QEvent::Leave);
    sendHover(card, QEvent::Enter);
    // Until no hide waits for its delay, after which it must not come.
    ASSERT_TRUE(test::waitUntil([&] { return !fixture.panels->skillCardHidePending(); }));
    EXPECT_TRUE(card->isVisible());

    sendHover(card, QEvent::Leave);
    // Checked before any event is processed: leaving the card only starts the delay, and the hide
    // itself comes later.
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return !card->isVisible(); }));
}

TEST(BotPanels, ASkillClickTellsItsSkillAndThatItIsNotReady)
{
    PanelsFixture fixture;
    lumiaro::MainSkillCard* card = fixture.panels->skillCard();
    sendHover(fixture.panels->abilityEntry(BotPanels::Skills), QEvent::Enter);
    QSignalSpy clicked(card, &lumiaro::MainSkillCard::skillClicked);
    QTest::mouseClick(card->skillButton(1), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<lumiaro::MainSkillCard::SkillId>(),
              lumiaro::MainSkillCard::MouthSubstitute);
    // Looked for right after the click with no wait, so the toast has to be put up while the click
    // is being handled.
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), QStringLiteral("功能准备中，敬请期待"));
}

TEST(BotPanels, TheSkillCardKeepsItsProportionsAtASmallerWindow)
{
    QWidget window;
    window.resize(1152, 648);
    AgentInfoManager agents;
    // Declared after the window and the agents, so it is destroyed before both. Were the window to
    // go first, it would delete this stack object as its child.
    lumiaro::MainSkillCard card(agents, &window);
    card.relayout();
    // The scale is 1152 / 1920 = 0.6: 68 by 160 becomes 40.8 by 96, rounded to 41 by 96. The
    // button's left edge goes from 11 to 6.6, rounded to 7.
    EXPECT_EQ(card.size(), QSize(41, 96));
    // Each term of the second button's top is rounded on its own: 8 + 5 + 36.
    EXPECT_EQ(card.skillButton(1)->pos(), QPoint(7, 49));
}

TEST(BotPanels, ASkillButtonShowsItsHoverPictureOnlyWhileThePointerIsOverIt)
{
    QWidget window;
    window.resize(1920, 1080);
    AgentInfoManager agents;
    lumiaro::MainSkillCard card(agents, &window);
    for (int index : {0, 1}) {
        QPushButton* button = card.skillButton(index);
        auto* icon = button->findChild<QLabel*>(QStringLiteral("iconLabel"));
        ASSERT_NE(icon, nullptr);
        // Both pictures have to be there first; otherwise the normal image could be empty and the
        // comparisons below would say nothing about hovering.
        ASSERT_TRUE(test::waitUntil(
            [&] { return button->property("hoverIcon").isValid() && !icon->pixmap().isNull(); }));
        const QImage normal = icon->pixmap().toImage();
        sendHover(button, QEvent::Enter);
        const QImage hovered = icon->pixmap().toImage();
        EXPECT_NE(hovered, normal) << index;
        // Pictures of equal size keep the icon from jumping under the pointer.
        EXPECT_EQ(hovered.size(), normal.size()) << index;
        sendHover(button, QEvent::Leave);
        EXPECT_EQ(icon->pixmap().toImage(), normal) << index;
    }
}

TEST(BotPanels, OpeningThePetPanelHidesTheGamesCardWithItsPlayArea)
{
    PanelsFixture fixture;
    lumiaro::MainGamesCard* card = fixture.page->games()->card();
    // Visible beforehand, so that being hidden afterwards can only be put down to the pet panel.
    ASSERT_TRUE(card->isVisible());
    ASSERT_TRUE(fixture.page->playArea()->isVisible());
    fixture.panels->openPetPanel();
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(fixture.page->playArea()->isVisible());
    fixture.panels->closePetPanel();
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(fixture.page->playArea()->isVisible());
}

TEST(BotPanels, TheAgentsHomePictureBecomesTheBackgroundOfARoomThatNamesNone)
{
    PanelsFixture fixture;
    nexo::qz::common::AgentInfo agent;
    // The same id as the fixture's room, which ties this agent's pictures to the page.
    agent.set_agent_id("agent-test");
    (*(*agent.mutable_materials())["home_page"].mutable_data())["home_page_pic"].set_url(
        "https://cdn.test/home.png");
    fixture.agents.updateCache(agent);
    EXPECT_EQ(fixture.page->roomInfo().bg_img(), "https://cdn.test/home.png");

    // A background the room has is kept.
    (*(*agent.mutable_materials())["home_page"].mutable_data())["home_page_pic"].set_url(
        "https://cdn.test/other.png");
    // The picture taken from the first update now counts as the room's own background, so a later
    // change of the agent's home picture does not replace it.
    fixture.agents.updateCache(agent);
    EXPECT_EQ(fixture.page->roomInfo().bg_img(), "https://cdn.test/home.png");
}
