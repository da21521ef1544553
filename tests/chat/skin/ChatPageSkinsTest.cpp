/*
 * Works the chat page and its skin window with clicks and keys against the test server, then
 * compares the page's background, the card model and the server's record. The skin manager fetches
 * the lists and holds the skin in effect, the view model passes the manager to the page, and the
 * page opens the window where cards are previewed and applied. Lists and purchases are answered
 * asynchronously, so the tests wait for a signal or a condition before they check. The fixture's
 * helpers rely on a window that is shown and laid out, since they click at coordinates.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "game/BuddyPlayStatus.h"
#include "pet/skin/ForgetSkins.h"
#include "support/session/ServerFixture.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/skin/PosterOverlayWidget.h"
#include "chat/skin/SkinBuyButton.h"
#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemListView.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinPageWindow.h"
#include "chat/skin/SkinPurchaseButton.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "core/config/UserConfig.h"
#include "net/MainConnection.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/video/VideoPageBackground.h"

#include "support/server/Wait.h"

#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using lumiaro::botskin::DailySkinManager;
using lumiaro::botskin::SkinItem;

/// Whether the preview was still under way each time the poster went.
class PosterHides : public QObject {
public:
    // As an event filter this object sees the hide events of the poster for as long as both exist.
    PosterHides(QWidget* poster, std::function<bool()> busy)
        : busy_(std::move(busy))
    {
        poster->installEventFilter(this);
    }
    QList<bool> busyAtHide;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The state is sampled at the moment of hiding, one entry per hide; read after the test's
        // wait it would already have settled.
        if (event->type() == QEvent::Hide)
            busyAtHide.append(busy_());
        // False passes the event on, so the poster behaves as if it were not watched.
        return false;
    }

private:
    std::function<bool()> busy_;
};
using lumiaro::botskin::SkinPageWindow;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

/// The chat page of the first character in a window of the design size, the user signed in.
class ChatPageSkins : public WithServer {
protected:
    ChatPageSkins()
    {
        // Signing in comes first because the manager's context needs the user id.
        signIn();
        test::forgetSkins(kLin);
        skins.setContext(userId(), kLin);
        // The manager and the agents are handed to the view model before the page is built on it.
        viewModel.setSkins(&skins);
        viewModel.setAgents(&agents);
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id(kLin.toStdString());
        page = new lumiaro::ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
        window.show();
        // isVisible() is false for the children of a window that is not shown, so the visibility
        // checks below depend on this.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~ChatPageSkins() override
    {
        // The page goes before the context is cleared, so it does not react to the empty context.
        // Deleting it also takes it out of the window, which therefore does not delete it again.
        delete page;
        skins.setContext({}, {});
    }

    SkinPageWindow* openWardrobe()
    {
        QTest::mouseClick(page->botPanels()->abilityEntry(lumiaro::chatpage::BotPanels::Moments),
                          Qt::LeftButton);
        SkinPageWindow* wardrobe = page->skins()->skinPage();
        // The server lists six skins for this character. EXPECT is used since ASSERT cannot stand
        // in a method that returns a value; the window is returned even after a timeout.
        EXPECT_TRUE(
            test::waitUntil([&] { return wardrobe->cardList()->model()->rowCount() == 6; }));
        return wardrobe;
    }

    // Selects the card, presses the purchase button and waits until the skin is stored as the
    // current one. A failed ASSERT ends this helper but not the calling test.
    void apply(SkinPageWindow* wardrobe, const QString& skinId)
    {
        click(wardrobe, skinId);
        // The button is disabled for the skin already in effect, so applying the same id twice in
        // a row fails here.
        ASSERT_TRUE(wardrobe->purchaseButton()->button()->isEnabled()) << qPrintable(skinId);
        QTest::mouseClick(wardrobe->purchaseButton()->button(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil(
            [&] { return lumiaro::botskin::loadCurrentSkin(kLin).id() == skinId; }));
    }

    void click(SkinPageWindow* wardrobe, const QString& skinId)
    {
        lumiaro::botskin::SkinCardListView* view = wardrobe->cardList()->cardView();
        const QModelIndex index = wardrobe->cardList()->model()->indexForSkinId(skinId);
        // The card may lie outside the visible part of the list. Its rectangle is in viewport
        // coordinates, so it is read after scrolling, and the click goes to the viewport.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    /// The list the manager fetches now, with every older one retired.
    void refetch()
    {
        // Both spies exist before the request, so no answer is missed. Either outcome ends the
        // wait, which lets a test use this for a list that is meant to fail; the caller checks
        // which one came.
        QSignalSpy answered(&skins, &DailySkinManager::skinListReady);
        QSignalSpy failed(&skins, &DailySkinManager::skinListFailed);
        skins.fetchForAgent(kLin);
        ASSERT_TRUE(test::waitUntil([&] { return !answered.isEmpty() || !failed.isEmpty(); }));
    }

    // Asks the server itself, so the answer does not come from anything the client has cached.
    QString selectedOnServer()
    {
        return server.control("skin_selected", {{"user", userId()}, {"agent_id", kLin}})
            .value("selected")
            .toString();
    }

    // Members are destroyed in reverse order. The view model works with the ones above it, so they
    // must stay declared before it.
    DailySkinManager skins;
    AgentInfoManager agents;
    MainConnection connection;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{&connection, play, callVolume, globalVolume, nullptr};
    QWidget window;
    lumiaro::ChatMainPage* page = nullptr;
};

}

TEST_F(ChatPageSkins, SkinsAThenBThenAOnThePageAndTheServer)
{
    SkinPageWindow* wardrobe = openWardrobe();
    // The open wardrobe takes the place of the message list.
    EXPECT_FALSE(page->messageList()->isVisible());
    const QString video = server.gatewayUrl("/media/lin/skin2.mp4").toString();

    apply(wardrobe, "skin-lin-2");
    EXPECT_EQ(page->background()->backgroundVideo(), video);
    EXPECT_EQ(selectedOnServer(), QStringLiteral("skin-lin-2"));

    apply(wardrobe, "skin-lin-1");
    // The first skin has no video, so an empty path shows that the video of the second one was
    // taken down.
    EXPECT_TRUE(page->background()->backgroundVideo().isEmpty());
    EXPECT_EQ(selectedOnServer(), QStringLiteral("skin-lin-1"));

    // Going back to a skin that was in effect before must work as it did the first time.
    apply(wardrobe, "skin-lin-2");
    EXPECT_EQ(page->background()->backgroundVideo(), video);
    EXPECT_EQ(wardrobe->cardList()->model()->appliedSkinId(), QStringLiteral("skin-lin-2"));
    EXPECT_FALSE(wardrobe->purchaseButton()->button()->isEnabled());

    QTest::keyClick(wardrobe, Qt::Key_Escape);
    EXPECT_FALSE(page->skins()->isOpen());
    EXPECT_TRUE(page->messageList()->isVisible());
    // Escape ends previews, but an applied skin stays on the page.
    EXPECT_EQ(page->background()->backgroundVideo(), video);
}

TEST_F(ChatPageSkins, EachOpeningHandlesAListOnce)
{
    // If an opening left a connection behind, the list fetched below would be handled once for
    // each of them and `inserted` would exceed 1.
    for (int opening = 0; opening < 3; ++opening) {
        SkinPageWindow* wardrobe = openWardrobe();
        QTest::keyClick(wardrobe, Qt::Key_Escape);
    }
    openWardrobe();
    SkinPageWindow* wardrobe = page->skins()->skinPage();
    int inserted = 0;
    // Connected after the last opening, so the rows put in by the openings are not counted. One
    // list has to arrive as a single insertion.
    QObject::connect(wardrobe->cardList()->model(), &QAbstractItemModel::rowsInserted,
                     [&] { ++inserted; });
    QSignalSpy ready(&skins, &DailySkinManager::skinListReady);
    skins.fetchForAgent(kLin);
    ASSERT_TRUE(ready.wait(30'000));
    EXPECT_EQ(inserted, 1);
}

TEST_F(ChatPageSkins, PreviewingShowsTheSkinOnThePageAndClosingRestoresTheOneInEffect)
{
    SkinPageWindow* wardrobe = openWardrobe();
    // Gives the page a known skin without a video to go back to, so the empty video after closing
    // proves the return.
    apply(wardrobe, "skin-lin-1");
    lumiaro::botskin::SkinCardListView* view = wardrobe->cardList()->cardView();
    const QModelIndex moving = wardrobe->cardList()->model()->indexForSkinId("skin-lin-4");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(moving).center());
    // Preview id and background change within the click, so nothing is waited for.
    EXPECT_EQ(page->skins()->previewSkinId(), QStringLiteral("skin-lin-4"));
    EXPECT_EQ(page->background()->backgroundVideo(),
              server.gatewayUrl("/media/lin/skin4.mp4").toString());
    QTest::keyClick(wardrobe, Qt::Key_Escape);
    EXPECT_TRUE(page->background()->backgroundVideo().isEmpty());
    EXPECT_TRUE(page->skins()->previewSkinId().isEmpty());
}

TEST_F(ChatPageSkins, AFailedListOffersARetryAndTheRetryFillsTheWardrobe)
{
    // A list is already on its way from the setup. It must be in before the failing answer is
    // queued, or it could use that answer up in place of the wardrobe's request.
    ASSERT_TRUE(test::waitUntil([&] { return !skins.skinsForAgent(kLin).isEmpty(); }));
    answerNextWithBytes("GetAgentSkinList", {}, -1);
    QSignalSpy failed(&skins, &DailySkinManager::skinListFailed);
    QTest::mouseClick(page->botPanels()->abilityEntry(lumiaro::chatpage::BotPanels::Moments),
                      Qt::LeftButton);
    ASSERT_TRUE(failed.wait(30'000));
    SkinPageWindow* wardrobe = page->skins()->skinPage();
    EXPECT_EQ(wardrobe->loadState()->state(), LoadStateWidget::State::Failed);
    EXPECT_FALSE(wardrobe->cardList()->isVisible());
    // With no list there is no skin to apply, so the button is disabled but keeps its text.
    EXPECT_FALSE(wardrobe->purchaseButton()->button()->isEnabled());
    EXPECT_EQ(wardrobe->purchaseButton()->text(), QStringLiteral("定格此刻"));

    QSignalSpy ready(&skins, &DailySkinManager::skinListReady);
    // The failure display itself takes the click that starts the retry.
    QTest::mouseClick(wardrobe->loadState(), Qt::LeftButton);
    ASSERT_TRUE(ready.wait(30'000));
    EXPECT_EQ(wardrobe->loadState()->state(), LoadStateWidget::State::Hidden);
    EXPECT_TRUE(wardrobe->cardList()->isVisible());
}

TEST_F(ChatPageSkins, BuyingALockedSkinPaysWithCoinsAndUnlocksItOnThePageAndTheServer)
{
    SkinPageWindow* wardrobe = openWardrobe();
    lumiaro::botskin::SkinItemModel* model = wardrobe->cardList()->model();
    // The index is kept across the purchase, so the wait below counts on the skin staying in its
    // row while its state changes.
    const QModelIndex index = model->indexForSkinId("skin-lin-3");
    ASSERT_TRUE(index.isValid());
    ASSERT_EQ(model->itemAt(index.row()).material.state(), nexo::qz::common::SKIN_STATE_LOCKED);

    // Sending the window's signal starts the purchase without a click on its buttons.
    emit wardrobe->buySkin(model->itemAt(index.row()));
    ASSERT_TRUE(test::waitUntil([&] {
        return model->data(index, lumiaro::botskin::SkinItemModel::StateRole).toInt()
               == nexo::qz::common::SKIN_STATE_UNLOCKED;
    }));

    QSignalSpy ready(&skins, &DailySkinManager::skinListReady);
    // The model's new state could be a local change. A fresh list shows that the server holds the
    // skin as unlocked too.
    skins.fetchForAgent(kLin);
    ASSERT_TRUE(ready.wait(30'000));
    const auto listed = ready.takeLast().at(0).value<QList<lumiaro::botskin::SkinItem>>();
    const auto bought = std::find_if(listed.begin(), listed.end(),
                                     [](const auto& item) { return item.id() == "skin-lin-3"; });
    // A missing skin would leave the iterator at the end, where reading it is not allowed.
    ASSERT_NE(bought, listed.end());
    EXPECT_EQ(bought->material.state(), nexo::qz::common::SKIN_STATE_UNLOCKED);
}

TEST_F(ChatPageSkins, ANewHomeVideoOfTheCharacterShowsUnlessASkinOfTodayHoldsThePage)
{
    const std::optional<nexo::qz::common::AgentInfo> before = agents.find(kLin);
    // If the cache does not know the character, this starts from an empty record, which is why the
    // id is set next.
    nexo::qz::common::AgentInfo changed = before.value_or(nexo::qz::common::AgentInfo{});
    changed.set_agent_id(kLin.toStdString());
    const QString video = server.gatewayUrl("/media/lin/skin2.mp4").toString();
    (*(*changed.mutable_materials())["home_page"].mutable_data())["home_page_video"].set_url(
        video.toStdString());

    agents.updateCache(changed);
    EXPECT_EQ(page->background()->backgroundVideo(), video);

    SkinPageWindow* wardrobe = openWardrobe();
    // This skin has no video, so the home video would be noticed at once if it came through.
    apply(wardrobe, "skin-lin-1");
    QTest::keyClick(wardrobe, Qt::Key_Escape);
    EXPECT_TRUE(page->background()->backgroundVideo().isEmpty());
    // The same update that changed the background before must now leave it alone, because the
    // applied skin has precedence.
    agents.updateCache(changed);
    EXPECT_TRUE(page->background()->backgroundVideo().isEmpty());

    nexo::qz::common::AgentInfo restored = before.value_or(nexo::qz::common::AgentInfo{});
    restored.set_agent_id(kLin.toStdString());
    agents.updateCache(restored);
}

TEST_F(ChatPageSkins, APageBuiltWhileTheManagerHoldsTodaysSkinShowsThatSkin)
{
    ASSERT_TRUE(test::waitUntil([&] { return !skins.skinsForAgent(kLin).isEmpty(); }));
    const QList<lumiaro::botskin::SkinItem> listed = skins.skinsForAgent(kLin);
    const auto today = std::find_if(listed.begin(), listed.end(),
                                    [](const auto& item) { return item.id() == "skin-lin-2"; });
    ASSERT_NE(today, listed.end());
    // With no page there to react to the skin being applied, the new page has to find it while it
    // is being built.
    delete page;
    // The fixture's destructor deletes the page; null keeps that harmless if an ASSERT ends the
    // test before the new one exists.
    page = nullptr;
    // Today's skin is held in memory only: nothing stored says until when it lasts.
    skins.applySelectedSkin(*today);
    UserConfig::setSkinExpireMs(kLin, 0);
    const QString video = server.gatewayUrl("/media/lin/skin2.mp4").toString();
    // Makes sure that the stored settings do not lead to this video, so the page below can have it
    // from the manager alone.
    ASSERT_NE(lumiaro::botskin::resolveAgentBackgroundMedia(kLin, agents).first, video);

    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(kLin.toStdString());
    page = new lumiaro::ChatMainPage(room, &viewModel, &window);
    window.layout()->addWidget(page);
    EXPECT_EQ(page->background()->backgroundVideo(), video);
}

TEST_F(ChatPageSkins, TheFullScreenPreviewHidesTheWindowButtonsAndTheBalances)
{
    SkinPageWindow* wardrobe = openWardrobe();
    lumiaro::chatpage::ChatTopBar* bar = page->topBar();
    const QList<QWidget*> chrome{bar->windowButtons(), bar->tokenChip(), bar->coinChip()};
    // Checked first, because widgets that were hidden all along would pass the next loop without
    // proving anything.
    for (QWidget* widget : chrome)
        ASSERT_TRUE(widget->isVisible());
    wardrobe->enterPreview();
    for (QWidget* widget : chrome)
        EXPECT_FALSE(widget->isVisible());
    wardrobe->exitPreview();
    for (QWidget* widget : chrome)
        EXPECT_TRUE(widget->isVisible());
}

TEST_F(ChatPageSkins, AListThatArrivesDuringAPreviewLeavesThePreviewAsItIs)
{
    SkinPageWindow* wardrobe = openWardrobe();
    lumiaro::chatpage::ChatSkinRoom* room = page->skins();
    lumiaro::botskin::SkinItemModel* model = wardrobe->cardList()->model();
    const QString applied = model->appliedSkinId();
    // Looks the row up anew on each call, since a list that arrived in between may have replaced
    // the rows.
    const auto itemOf = [&](const QString& id) {
        return model->itemAt(model->indexForSkinId(id).row());
    };
    // Clicking the applied card would bring that skin back instead of previewing another, so both
    // picks avoid it. With skin-lin-1 applied the picture is skin-lin-3 and the video skin-lin-2;
    // with skin-lin-2 applied they are skin-lin-1 and skin-lin-4.
    const QString withPicture = applied == "skin-lin-1" ? "skin-lin-3" : "skin-lin-1";
    const QString withVideo = applied == "skin-lin-2" ? "skin-lin-4" : "skin-lin-2";
    PosterHides hides(wardrobe->poster(), [room] { return room->previewBusy(); });

    // A skin picked just after the list came keeps its poster until its own preview settles.
    refetch();
    click(wardrobe, withPicture);
    // The preview must be busy straight after the click, otherwise the check of the poster below
    // would have nothing to observe.
    ASSERT_TRUE(room->previewBusy());
    ASSERT_TRUE(test::waitUntil([&] { return !room->previewBusy(); }));
    // True in the list would mean that the poster went while the preview was still loading.
    EXPECT_FALSE(hides.busyAtHide.contains(true));

    // After a list, the applied card still brings the applied skin back; with no skin of the day
    // to put up, the list leaves the background to the preview.
    const bool random = UserConfig::isRandomSkinEnabled();
    UserConfig::setRandomSkinEnabled(false);
    // The guard puts the setting back on every way out, including an ASSERT that ends the test
    // early.
    const auto restoreRandom = qScopeGuard([random] { UserConfig::setRandomSkinEnabled(random); });
    click(wardrobe, withVideo);
    const QString previewed = page->background()->backgroundVideo();
    // The background must show a video here, or the comparison after the refetch could match two
    // empty paths.
    ASSERT_FALSE(previewed.isEmpty());
    refetch();
    EXPECT_EQ(room->previewSkinId(), withVideo);
    EXPECT_EQ(page->background()->backgroundVideo(), previewed);
    click(wardrobe, applied);
    EXPECT_EQ(room->previewSkinId(), applied);
    // The expected path is worked out from the model, as the applied skin may or may not have a
    // video.
    EXPECT_EQ(page->background()->backgroundVideo(),
              lumiaro::botskin::skinBackgroundMedia(itemOf(applied)).first);

    // The full-screen preview shows the skin alone, whatever the list's answer.
    wardrobe->enterPreview();
    refetch();
    EXPECT_FALSE(wardrobe->cardList()->isVisible());
    // The next list fails, so the preview is tried against both outcomes: a list that fills the
    // cards and one that calls for the failure display.
    answerNextWithBytes("GetAgentSkinList", {}, -1);
    refetch();
    for (QWidget* part : std::initializer_list<QWidget*>{
             wardrobe->cardList(), wardrobe->loadState(), wardrobe->purchaseButton()})
        EXPECT_FALSE(part->isVisible()) << qPrintable(part->objectName());
    wardrobe->exitPreview();
    // On leaving the preview the window catches up with the last answer, the failed one: the
    // failure display shows and the cards stay hidden.
    EXPECT_TRUE(wardrobe->loadState()->isVisible());
    EXPECT_TRUE(wardrobe->purchaseButton()->isVisible());
    EXPECT_FALSE(wardrobe->cardList()->isVisible());
    EXPECT_FALSE(wardrobe->buyButton()->isVisible());
}
