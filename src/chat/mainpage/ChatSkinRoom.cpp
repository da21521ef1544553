/*
 * Runs the wardrobe that opens over the chat page: it lists the agent's skins, previews them on
 * the page's own background, buys and applies them, and gives the page back on closing. Opening
 * fills the cards from the skin manager's cache and then asks for a fresh list, which arrives by
 * signal. A preview changes the background but stores nothing; a successful apply stores the skin,
 * and closing reloads the background from what is stored. The preview's id, busy flag and
 * generation are shared by the list, preview and close paths, and the generation tells a delayed
 * reset whether a newer preview has taken over. Orders and applies answer later through callbacks,
 * which hold guarded pointers because the page may be gone by then.
 */
#include "chat/mainpage/ChatSkinRoom.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/mainpage/FadeEffect.h"
#include "chat/skin/SkinBuyButton.h"
#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemListView.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinPageWindow.h"
#include "chat/skin/SkinPurchaseButton.h"
#include "commerce/CommerceService.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "pet/skin/CurrentSkin.h"
#include "proto/privilege_common.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/video/VideoPageBackground.h"
#include "ui/window/IHostWindow.h"

#include <QDateTime>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace lumiaro::chatpage {

namespace {

using botskin::DailySkinManager;
using botskin::SkinItem;
using botskin::SkinPageWindow;
using botskin::SkinPlaceholderKind;

constexpr const char* kTag = "MainWindowSkin";
constexpr const char* kInspirationSkipped =
    "一期不开放灵感皮肤与前往订阅卡片, fetchInspirationForAgent 函数直接跳过";
// An order that fails with this code closes the loading window without the failure toast; see
// buySkin.
constexpr int kPaymentClosed = -9001;
constexpr int kWardrobeScene = 6;
constexpr const char* kSkinOrderScene = "6";
// The wardrobe's entry at the top left, under the home button and clear of the messages (design
// pixels).
constexpr int kCardFadeHeight = 16;

/// The common part of a purchase's report: the wardrobe's commerce parameters and the two
/// switches of the page.
ReportParams skinOrderReportParams(const CommerceService& commerce)
{
    ReportParams params = commerce.buildCommerceReportParams(kWardrobeScene, kWardrobeScene, {});
    params["change_btn_staus"] = UserConfig::isRandomSkinEnabled() ? "1" : "2";
    params["wallpaper_status_btn"] = UserConfig::isSkinDesktopSyncEnabled() ? "on" : "off";
    return params;
}

// One flag for the whole process, so that a chat page built later does not repeat the launch sync.
// It is handed out by reference for std::exchange to read and set in one step.
bool& launchSyncDone()
{
    static bool done = false;
    return done;
}

// The gradient of the cards that the program makes itself (the retry card and the wallpaper's),
// as the colour texts a skin item carries.
QString placeholderGradientStart()
{
    return StyleSheet::colour(Palette::kSkinPlaceholderStart);
}

QString placeholderGradientEnd()
{
    return StyleSheet::colour(Palette::kSkinPlaceholderEnd);
}

}

// Makes just the hidden container; the skin page inside it waits for the first opening. Joining
// the skin manager is a separate call, registerWithDailySkins, which the destructor undoes.
ChatSkinRoom::ChatSkinRoom(QWidget* page, DailySkinManager& skins, AgentInfoManager& agents,
                           CommerceService& commerce, SkinRoomHost host)
    : QObject(page)
    , page_(page)
    , skins_(&skins)
    , agents_(&agents)
    , commerce_(commerce)
    , host_(std::move(host))
{
    container_ = new QWidget(page_);
    container_->setObjectName(QStringLiteral("skinContainer"));
    container_->setAttribute(Qt::WA_TranslucentBackground);
    container_->hide();
    relayout();
}

void ChatSkinRoom::registerWithDailySkins()
{
    if (skins_)
        skins_->registerMainWindow(this);
}

ChatSkinRoom::~ChatSkinRoom()
{
    if (skins_)
        skins_->unregisterMainWindow(this);
}

void ChatSkinRoom::relayout()
{
    // The skin page needs no geometry of its own, as it fills the container through a layout
    // without margins.
    container_->setGeometry(page_->rect());
}

void ChatSkinRoom::toast(const QString& text) const
{
    ToastWidget::show(page_, text, kToastMs);
}

// Builds the skin page on first use and wires it up. The early return also keeps the connections
// below single, since they are made together with the page they belong to.
void ChatSkinRoom::ensureSkinPage()
{
    if (skinPage_)
        return;
    skinPage_ = new SkinPageWindow(*skins_, *agents_, commerce_, container_);
    skinPage_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The balance is read from the commerce service at each call, so a purchase shows without the
    // page being told. The service must outlive the skin page, as the lambda holds a plain pointer
    // to it.
    skinPage_->setCoinBalanceSource(
        [commerce = &commerce_] { return double(commerce->privilegeInfos().coinBalance); });
    // A widget takes one layout, so a layout that the container already has is used again.
    if (!container_->layout()) {
        auto* layout = new QVBoxLayout(container_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    container_->layout()->addWidget(skinPage_);
    // The cards melt into the panel at the list's bottom edge.
    QWidget* cards = skinPage_->cardList()->cardView()->viewport();
    auto* fade = new FadeEffect(cards);
    fade->setEdges(FadeEffect::Bottom);
    fade->setFadeHeight(DesignScale::Scaler(skinPage_)(kCardFadeHeight));
    // The effect sits on the viewport and not on the view, which leaves the scroll bars out of the
    // fade. The widget takes ownership of it.
    cards->setGraphicsEffect(fade);
    connect(skinPage_, &SkinPageWindow::itemPreview, this, &ChatSkinRoom::onSkinItemPreview);
    connect(skinPage_, &SkinPageWindow::buySkin, this, &ChatSkinRoom::onSkinBuy);
    connect(skinPage_, &SkinPageWindow::applySkin, this, &ChatSkinRoom::onSkinApply);
    connect(skinPage_, &SkinPageWindow::skinPageClosed, this, &ChatSkinRoom::onSkinPageClosed);
    connect(skinPage_, &SkinPageWindow::previewEntered, this, [this] { setChromeVisible(false); });
    connect(skinPage_, &SkinPageWindow::previewExited, this, [this] { setChromeVisible(true); });
    connect(skinPage_, &SkinPageWindow::refreshClicked, this,
            [this] { skins_->fetchForAgent(host_.agentId()); });
    connect(skinPage_, &SkinPageWindow::retryInspiration, this, [this] {
        writeLog(LogInfo, kTag, "灵感占位卡点击重试，重新拉取灵感皮肤");
        if (skins_->subscribedNow())
            writeLog(LogWarning, "DailySkinManager", "%s", kInspirationSkipped);
    });
    // A background video that becomes ready ends the preview's wait at once, ahead of the timer
    // set in onSkinItemPreview. With no background at this moment nothing is connected, and the
    // timer alone ends it.
    if (VideoPageBackground* background = host_.background()) {
        connect(background, &VideoPageBackground::backgroundVideoReady, this, [this] {
            previewBusy_ = false;
            clearPoster();
        });
    }
}

// The connections stay when the wardrobe closes, so the handlers can run while it is hidden. Each
// of them therefore copes with a missing skin page.
void ChatSkinRoom::connectDailySkinSignals()
{
    // Once for the life of the page: each opening connecting again would run every handler once
    // more for each earlier opening.
    if (std::exchange(dailySignalsConnected_, true))
        return;
    DailySkinManager& manager = *skins_;
    connect(&manager, &DailySkinManager::skinListReady, this, &ChatSkinRoom::onSkinListReady);
    connect(&manager, &DailySkinManager::skinListFailed, this, &ChatSkinRoom::onSkinListFailed);
    connect(&manager, &DailySkinManager::inspirationSkinReady, this, [this](const SkinItem& item) {
        writeLog(LogInfo, kTag,
                 "[TRACE] inspirationSkinReady received skinId=%s bgPic=%s windowValid=%d",
                 item.material.id().c_str(), qUtf8Printable(botskin::skinImageOf(item)),
                 skinPage_ != nullptr);
        if (skinPage_)
            skinPage_->setInspirationItem(item);
    });
    // A failed fetch shows subscribers a retry card in the inspiration slot. For other users
    // nothing is put there, in line with openSkinPage, which removes that card for them.
    connect(&manager, &DailySkinManager::inspirationSkinFailed, this, [this](const QString&) {
        if (!skinPage_ || !skins_->subscribedNow())
            return;
        SkinItem retry;
        retry.material.set_state(nexo::qz::common::SKIN_STATE_DEFAULT);
        retry.image = QStringLiteral(":/Lumiaro/resources/skin_inspiration_retry.png");
        retry.gradientStart = placeholderGradientStart();
        retry.gradientEnd = placeholderGradientEnd();
        // The kind marks the card as a placeholder. The item gets no skin id, and
        // onSkinItemPreview leaves the background alone for a card that is not Real.
        retry.placeholderKind = static_cast<int>(SkinPlaceholderKind::InspirationRetry);
        skinPage_->setInspirationItem(retry);
    });
    connect(&manager, &DailySkinManager::inspirationSkinHidden, this, [this] {
        if (skinPage_)
            skinPage_->removeInspirationItem();
    });
}

// Shows the wardrobe over the page. The skin page must exist before its signals and contents are
// touched, and the preview state is cleared before the list is filled, because showSkinList
// decides by it what to preview. onSkinPageClosed undoes the changes made here to the page.
void ChatSkinRoom::openSkinPage()
{
    ensureSkinPage();
    IHostWindow::trackOverlayIn(skinPage_);
    connectDailySkinSignals();
    // Cleared before fillSkinPageFromCache, which already checks the exposure of the cards for
    // this opening.
    skinPage_->resetExposureTracking();
    const bool member = skins_->subscribedNow();
    if (!member) {
        // The slot may still hold a card from an earlier opening, when the user was subscribed.
        skinPage_->removeInspirationItem();
        writeLog(LogInfo, kTag, "一期不开放灵感皮肤与前往订阅卡片, 隐藏非订阅用户 row 0 引导卡");
    }
    // While this is set, a skin put on the main background also becomes the previewed one; see
    // applySkinToMainBackground.
    open_ = true;
    setPanelVisible(false);
    container_->setGeometry(page_->rect());
    container_->show();
    // The container covers the entire page, so the top bar has to be raised after it to stay
    // visible and clickable.
    container_->raise();
    if (ChatTopBar* bar = host_.topBar())
        bar->raise();
    previewBusy_ = false;
    previewSkinId_.clear();
    // Zero means that the user has not previewed a skin in this visit. showSkinList may then take
    // the applied skin as the preview.
    previewGeneration_ = 0;
    writeLog(LogInfo, kTag,
             "[TRACE] openSkinPage reset: skin_preview_current_id_=\"%s\" gen=%llu busy=%d",
             qUtf8Printable(previewSkinId_), static_cast<unsigned long long>(previewGeneration_),
             previewBusy_);
    const QString agent = host_.agentId();
    // The cached list goes up first so that the cards need not wait for the server; the answer to
    // the fetch then replaces it through onSkinListReady.
    fillSkinPageFromCache(agent);
    skins_->fetchForAgent(agent);
    if (member)
        writeLog(LogWarning, "DailySkinManager", "%s", kInspirationSkipped);
    if (ChatTopBar* bar = host_.topBar()) {
        bar->homeButton()->hide();
        bar->setChipsReportContext(true);
    }
    skinPage_->setFocus();
    writeLog(LogInfo, "SkinPageWindow", "进入衣橱");
}

// The inspiration skin has a slot of its own in the card model, so leaving it in the ordinary list
// would show it twice. With items A, B, C and inspiration B the answer is A, C. Without a
// subscription or an inspiration skin the list comes back unchanged.
QList<SkinItem> ChatSkinRoom::withoutInspiration(const QList<SkinItem>& items) const
{
    const SkinItem current = skins_->inspirationSkinForAgent(host_.agentId());
    const QString inspirationId = skins_->subscribedNow() ? current.id() : QString();
    if (inspirationId.isEmpty())
        return items;
    QList<SkinItem> list;
    std::copy_if(items.begin(), items.end(), std::back_inserter(list),
                 [&](const SkinItem& item) { return item.id() != inspirationId; });
    return list;
}

void ChatSkinRoom::fillSkinPageFromCache(const QString& agentId)
{
    DailySkinManager& manager = *skins_;
    const QList<SkinItem> items = manager.skinsForAgent(agentId);
    const QString applied = manager.appliedSkinIdForAgent(agentId);
    const SkinItem current = manager.inspirationSkinForAgent(agentId);
    const bool member = manager.subscribedNow();
    const QString inspirationId = member ? current.id() : QString();
    // An empty cache leaves the cards as they are until the fetch answers.
    if (!skinPage_ || items.isEmpty())
        return;
    const QList<SkinItem> list = withoutInspiration(items);
    skinPage_->appliedSkinId = applied;
    skinPage_->cardList()->setItems(list, applied, false);
    skinPage_->refreshSelectedSkinPanel();
    skinPage_->checkSkinExposure();
    skinPage_->reportBuyExposure();
    writeLog(LogInfo, kTag,
             "[TRACE] openSkinPage cache setSkinItems: cachedApplied=\"%s\" firstItemId=\"%s\" "
             "inspirationId=\"%s\" current_id=\"%s\"",
             qUtf8Printable(applied), list.isEmpty() ? "" : list.first().material.id().c_str(),
             qUtf8Printable(inspirationId), qUtf8Printable(previewSkinId_));
    // The skin that withoutInspiration took out of the list goes into its own slot, after setItems
    // has put in the ordinary ones.
    if (!current.id().isEmpty() && member)
        skinPage_->cardList()->model()->setInspirationItem(current);
}

void ChatSkinRoom::onSkinListReady(const QList<SkinItem>& items, const QString& appliedSkinId)
{
    // No exception may leave a handler of the manager's signal for Qt's event loop.
    try {
        showSkinList(items, appliedSkinId);
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "onSkinListReady exception ignored");
    }
}

void ChatSkinRoom::showSkinList(const QList<SkinItem>& items, const QString& appliedSkinId)
{
    if (skinPage_) {
        skinPage_->appliedSkinId = appliedSkinId;
        skinPage_->cardList()->setItems(withoutInspiration(items), appliedSkinId, true);
        skinPage_->refreshSelectedSkinPanel();
        skinPage_->checkSkinExposure();
        skinPage_->reportBuyExposure();
        // This and the next call undo showSkinListFailed, so a fetch that succeeds after a failed
        // one brings the cards back.
        skinPage_->loadState()->setState(LoadStateWidget::State::Hidden);
        skinPage_->setPartShown(skinPage_->cardList(), true);
        skinPage_->refreshSelectedSkinPanel();
    }
    // The list's default preview is the applied skin; once the user has previewed a skin of their
    // own, the background shows that one (or the skin of the day put up since), and so must the
    // preview's id, for a click on the applied card to bring it back.
    const bool userPreviewed = previewGeneration_ != 0;
    // Taking the applied skin as the preview makes a click on its card a repeat, which
    // onSkinItemPreview ignores: the background shows that skin already.
    if (!userPreviewed)
        previewSkinId_ = appliedSkinId;
    writeLog(LogInfo, kTag,
             "普通皮肤列表准备就绪: 当前实际应用皮肤(列表创建时默认选中进行预览的皮肤)=\"%s\"",
             qUtf8Printable(appliedSkinId));
    // An applied skin gets a poster here just when the user has picked nothing yet; otherwise the
    // poster belongs to the user's preview.
    if (!skinPage_ || appliedSkinId.isEmpty() || userPreviewed)
        return;
    const auto found = std::find_if(items.begin(), items.end(), [&](const SkinItem& item) {
        return item.id() == appliedSkinId;
    });
    // The pair is video first, picture second. A skin with a video gets no poster from here, nor
    // does an applied id that is not in the list.
    if (found == items.end() || !botskin::skinBackgroundMedia(*found).first.isEmpty())
        return;
    const QString image = botskin::skinBackgroundMedia(*found).second;
    if (!image.isEmpty())
        skinPage_->showPoster(image, false, skinPage_->thumbnailForSkinId(appliedSkinId));
    // A preview picked meanwhile owns the poster from then on.
    QTimer::singleShot(kListPosterMs, skinPage_, [this, generation = previewGeneration_] {
        // The captured generation is 0 here, since a user's preview returned earlier. A click
        // during the wait makes it 1, and this timer then leaves the new poster alone.
        if (previewGeneration_ == generation)
            clearPoster();
    });
}

void ChatSkinRoom::onSkinListFailed(const QString&)
{
    try {
        showSkinListFailed();
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "onSkinListFailed exception ignored");
    }
}

// Swaps the cards for the failure state, also when the cache had already filled them. The purchase
// button stays in view but is inactive and disabled, so there is no skin to buy or apply until a
// list arrives.
void ChatSkinRoom::showSkinListFailed()
{
    writeLog(LogInfo, kTag, "普通皮肤列表获取失败");
    if (!skinPage_)
        return;
    skinPage_->loadState()->setState(LoadStateWidget::State::Failed);
    skinPage_->setPartShown(skinPage_->loadState(), true);
    skinPage_->setPartShown(skinPage_->cardList(), false);
    skinPage_->setPartShown(skinPage_->buyButton(), false);
    botskin::SkinPurchaseButton* purchase = skinPage_->purchaseButton();
    purchase->setActive(false);
    purchase->setActionEnabled(false);
    purchase->setText(QStringLiteral("定格此刻"));
    skinPage_->setPartShown(purchase, true);
}

// Shows a skin on the page's real background without applying it. Nothing is stored, so
// refreshMainBackground can bring the former background back when the wardrobe closes.
void ChatSkinRoom::onSkinItemPreview(const SkinItem& item)
{
    if (item.kind() != SkinPlaceholderKind::Real) {
        writeLog(LogInfo, kTag, "灵感占位卡（加载中/订阅引导）不切换预览背景");
        // With the id empty, the next click on a real card counts as a new preview, even on the
        // card previewed before.
        previewSkinId_.clear();
        return;
    }
    // A second click on the previewed card would otherwise load the same background again and put
    // the poster back over it.
    if (item.id() == previewSkinId_) {
        writeLog(LogInfo, kTag, "onSkinItemPreview ignored (same skin) skinId=%s",
                 qUtf8Printable(item.id()));
        return;
    }
    // Each preview takes a new number. If A is clicked as 1 and B as 2 before A settles, the timer
    // of A finds 2, not 1, and leaves the poster and busy flag of B alone.
    const quint64 generation = ++previewGeneration_;
    previewBusy_ = true;
    previewSkinId_ = item.id();
    const auto [video, image] = botskin::skinBackgroundMedia(item);
    const QPixmap thumbnail = skinPage_ ? skinPage_->thumbnailForSkinId(item.id()) : QPixmap();
    // The poster goes up before the background is changed, so that the change happens behind it.
    if (skinPage_)
        skinPage_->showPoster(image, true, thumbnail);
    if (VideoPageBackground* background = host_.background()) {
        background->setBackgroundImage(image, thumbnail);
        background->setBackgroundVideo(video);
    }
    // A picture has no ready signal here, so this timer is what takes its poster down. For a video
    // it is the limit on the wait, in case backgroundVideoReady does not come first.
    QTimer::singleShot(video.isEmpty() ? kPreviewSettleMs : kVideoPreviewSettleMs, this,
                       [this, generation] {
                           if (previewGeneration_ != generation)
                               return;
                           previewBusy_ = false;
                           clearPoster();
                       });
}

void ChatSkinRoom::onSkinBuy(const SkinItem& item)
{
    writeLog(LogInfo, kTag, "购买/解锁皮肤 onSkinBuy: agentId=%s, skinId=%s, state=%d",
             qUtf8Printable(host_.agentId()), item.material.id().c_str(),
             static_cast<int>(item.material.state()));
    buySkin(host_.agentId(), item);
}

// Orders one skin for coins and unlocks its card on success. The purchase does not apply the skin;
// that takes a separate onSkinApply.
void ChatSkinRoom::buySkin(const QString& agentId, const SkinItem& item)
{
    writeLog(LogInfo, kTag, "buySkin: agentId=%s, skinId=%s", qUtf8Printable(agentId),
             item.material.id().c_str());
    // The loading window belongs to the host window rather than to this object, and may go before
    // the order is answered, hence the guarded pointer.
    const QPointer<LoadingWidget> loading =
        LoadingWidget::showOn(page_->window(), QStringLiteral("购买中..."));
    // The same text goes out as the report's trace id and with the order, so that the two can be
    // matched.
    const std::string attach = CommerceService::buildOrderAttach();
    ReportParams params = skinOrderReportParams(commerce_);
    params["trace_id"] = attach;
    params["skin_id"] = item.material.id();
    // The price is sent with six decimals: 30 becomes "30.000000".
    params["starcoin_num"] = QString::asprintf("%f", double(item.material.price())).toStdString();
    // Sent before the order is made, so the report counts attempts, including those that fail or
    // are given up.
    reportPharoxEvent("starcoin_cost", pageName(PageId::WardrobePage), "", std::move(params));
    const auto closeLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    const QPointer<ChatSkinRoom> self(this);
    const QString skinId = item.id();
    commerce_.createOrder(
        skinId, 1, nexo::qz::common::GOODS_TYPE_SKIN, nexo::qz::common::PAY_TYPE_COIN,
        kSkinOrderScene, attach,
        [self, skinId, closeLoading] {
            // Closed before the test of self, so that the loading window does not stay on the host
            // window when the page has gone in the meantime.
            closeLoading();
            if (!self)
                return;
            self->toast(QStringLiteral("购买成功"));
            if (!self->skinPage_)
                return;
            botskin::SkinItemModel* model = self->skinPage_->cardList()->model();
            // The card is looked up again by id because the list may have been replaced while the
            // order ran. If the skin is no longer in it, there is no card to update.
            if (const QModelIndex index = model->indexForSkinId(skinId); index.isValid())
                model->setData(index, nexo::qz::common::SKIN_STATE_UNLOCKED,
                               botskin::SkinItemModel::StateRole);
            self->skinPage_->refreshSelectedSkinPanel();
        },
        [self, closeLoading](int code, const QString&) {
            closeLoading();
            if (self && code != kPaymentClosed)
                self->toast(QStringLiteral("购买失败，请稍后再试"));
        });
}

void ChatSkinRoom::onSkinApply(const SkinItem& item)
{
    writeLog(LogInfo, kTag, "onSkinApply: agentId=%s, skinId=%s, state=%d",
             qUtf8Printable(host_.agentId()), item.material.id().c_str(),
             static_cast<int>(item.material.state()));
    // The guide card stands for no skin, so there is nothing to apply and a toast is the whole
    // answer.
    if (item.kind() == SkinPlaceholderKind::LimitGuide) {
        writeLog(LogInfo, kTag, "前往订阅按钮被点击 ");
        toast(QStringLiteral("内部测试中，暂不开放充值功能"));
        return;
    }
    writeLog(LogInfo, kTag, "应用皮肤按钮被点击: skinId=%s", item.material.id().c_str());
    applyUnlockedSkin(host_.agentId(), item);
}

// Asks the manager to apply the skin and changes the page when it reports success; on failure the
// background stays as it is. The agent and the item are captured by value, so a later click cannot
// alter what the callback works on.
void ChatSkinRoom::applyUnlockedSkin(const QString& agentId, const SkinItem& item)
{
    const auto [video, image] = botskin::skinBackgroundMedia(item);
    writeLog(LogInfo, kTag, "设置皮肤: skinId=%s, skinVideo=%s, skinPic=%s",
             item.material.id().c_str(), qUtf8Printable(video), qUtf8Printable(image));
    const QPointer<ChatSkinRoom> self(this);
    skins_->applySkin(agentId, item.id(), [self, agentId, item, video, image](bool ok) {
        const QByteArray skinId = QByteArray::fromStdString(item.material.id());
        if (!self) {
            writeLog(LogInfo, kTag, "换肤回调到达时 ChatMainPage 已销毁，忽略: skinId=%s",
                     skinId.constData());
            return;
        }
        if (!ok) {
            writeLog(LogWarning, kTag, "换肤失败: agentId=%s, skinId=%s, skinVideo=%s, skinPic=%s",
                     qUtf8Printable(agentId), skinId.constData(), qUtf8Printable(video),
                     qUtf8Printable(image));
            self->toast(QStringLiteral("换肤失败，请重试"));
            return;
        }
        writeLog(LogInfo, kTag, "applySkin skinId=%s success", skinId.constData());
        // The background and the manager's notice come before the test for the skin page, so they
        // take effect even if that page no longer exists.
        self->applySkinToMainBackground(item, false);
        self->skins_->notifyUserAppliedSkin(item);
        SkinPageWindow* skinPage = self->skinPage_;
        // The switch is read when the answer arrives, so a change made during the request counts.
        // Without a skin page there is no wallpaper sync.
        const bool sync = skinPage && skinPage->isSkinSyncEnabled();
        writeLog(LogInfo, kTag,
                 "换肤成功后台同步闸门: skin_page_window_=%p, isSkinSyncEnabled=%s, "
                 "UserConfig.isSkinDesktopSyncEnabled=%s, 是否进入 applyDesktopSkin=%s",
                 static_cast<void*>(skinPage),
                 skinPage && skinPage->isSkinSyncEnabled() ? "true" : "false",
                 UserConfig::isSkinDesktopSyncEnabled() ? "true" : "false", sync ? "YES" : "NO");
        if (sync)
            self->applyDesktopSkin(item);
        if (!skinPage)
            return;
        // The page and the card model each keep the applied id. Both must be set before the panel
        // is refreshed, for it to show this skin as the applied one.
        skinPage->appliedSkinId = item.id();
        skinPage->cardList()->model()->setAppliedSkinId(item.id());
        skinPage->refreshSelectedSkinPanel();
    });
}

// Hands the skin to the manager as desktop wallpaper. One toast announces the start, and the
// manager's own message is shown at the end, for success and failure alike.
void ChatSkinRoom::applyDesktopSkin(const SkinItem& item)
{
    const auto [video, image] = botskin::skinBackgroundMedia(item);
    writeLog(LogInfo, kTag,
             "applyDesktopSkin 入口: skinId=%s, 同步开关(QML侧)=%s, this存活=%s, "
             "bgVideo是否为视频=%d, bgVideoIsEmpty=%d, bgPicIsEmpty=%d",
             item.material.id().c_str(), skinPage_ && skinPage_->isSkinSyncEnabled() ? "on" : "off",
             (!page_->isHidden() || page_->isVisible()) ? "yes" : "no",
             !video.isEmpty() && botskin::isVideoBackgroundUrl(video), video.isEmpty(),
             image.isEmpty());
    toast(QStringLiteral("正在设置桌面壁纸..."));
    const QPointer<ChatSkinRoom> self(this);
    skins_->applyDesktopWallpaper(item, [self](bool ok, const QString& message) {
        if (!self) {
            writeLog(LogWarning, kTag,
                     "applyDesktopSkin 回调时 ChatMainPage 已析构, 结果丢弃 ok=%d msg=%s", ok,
                     qUtf8Printable(message));
            return;
        }
        writeLog(LogInfo, kTag, "applyDesktopSkin 结果: ok=%d, msg=%s", ok,
                 qUtf8Printable(message));
        self->toast(message);
    });
}

// Stores the skin as the agent's current one and shows it. The `silent` flag goes into the log
// line and changes nothing else.
void ChatSkinRoom::applySkinToMainBackground(const SkinItem& item, bool silent)
{
    writeLog(LogInfo, kTag, "更新首页背景素材并记入缓存: skinId=%s, video=%s, pic=%s, silent=%d",
             item.material.id().c_str(), qUtf8Printable(botskin::skinVideoOf(item)),
             qUtf8Printable(botskin::skinImageOf(item)), silent);
    // Storing it is what lets refreshMainBackground find this skin again when the wardrobe closes.
    // With no agent id it is shown but not stored.
    if (const QString agent = host_.agentId(); !agent.isEmpty())
        botskin::saveCurrentSkinMaterial(agent, item);
    // In the wardrobe the background is what the preview's id names.
    if (open_)
        previewSkinId_ = item.id();
    const auto [video, image] = botskin::skinBackgroundMedia(item);
    setMainBackgroundMedia(video, image);
}

// Both parts are handed over even when empty, so a picture skin passes an empty video instead of
// leaving the previous skin's in place.
void ChatSkinRoom::setMainBackgroundMedia(const QString& video, const QString& image)
{
    VideoPageBackground* background = host_.background();
    if (!background)
        return;
    background->setBackgroundImage(image, {});
    background->setBackgroundVideo(video);
}

void ChatSkinRoom::refreshMainBackground()
{
    const QString agent = host_.agentId();
    const qint64 expireMs = UserConfig::getSkinExpireMs(agent);
    // The stored skin counts only while its expiry lies ahead. An expiry of 0, or one equal to the
    // current time, falls back to the agent's own background.
    const bool stored = botskin::hasCurrentSkinMedia(agent) && expireMs > 0
                        && expireMs > QDateTime::currentMSecsSinceEpoch();
    const auto [video, image] = stored
                                    ? botskin::skinBackgroundMedia(botskin::loadCurrentSkin(agent))
                                    : botskin::resolveAgentBackgroundMedia(agent, *agents_);
    setMainBackgroundMedia(video, image);
}

// Tells whether media are stored, without a look at the expiry. An expired skin therefore still
// answers true, although refreshMainBackground would pass it over.
bool ChatSkinRoom::hasStoredSkinMedia() const
{
    const QString agent = host_.agentId();
    return !agent.isEmpty() && botskin::hasCurrentSkinMedia(agent);
}

void ChatSkinRoom::onSkinPageClosed()
{
    // Drops a skin that was merely previewed: an applied one has been stored by now and is loaded
    // again. It runs while the container still covers the page.
    refreshMainBackground();
    clearPoster();
    open_ = false;
    container_->hide();
    setPanelVisible(true);
    // The wardrobe may be closed out of the full-screen preview, which had hidden the window
    // buttons and balance chips.
    setChromeVisible(true);
    if (ChatTopBar* bar = host_.topBar()) {
        bar->raise();
        bar->homeButton()->show();
        bar->setChipsReportContext(false);
    }
    previewBusy_ = false;
    previewSkinId_.clear();
    writeLog(LogInfo, "SkinPageWindow", "离开衣橱");
}

void ChatSkinRoom::syncDesktopWallpaperOnLaunch()
{
    // The exchange comes first in the condition, so the one chance is used up even when sync is
    // off. Turning sync on later in the same process does not bring the launch sync back.
    if (std::exchange(launchSyncDone(), true) || !UserConfig::isSkinDesktopSyncEnabled())
        return;
    const QPointer<ChatSkinRoom> self(this);
    // The zero delay puts the work off to the event loop, after the caller has finished. The agent
    // is read there and not here, so an id set in between counts.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        const QString agent = self->host_.agentId();
        SkinItem item;
        if (!agent.isEmpty() && botskin::hasCurrentSkinMedia(agent)) {
            item = botskin::loadCurrentSkin(agent);
        } else {
            // With no stored skin the agent's own background is wrapped in an item without an id,
            // because the manager takes its wallpaper as a skin item.
            const auto [video, image] = botskin::resolveAgentBackgroundMedia(agent, *self->agents_);
            item.video = video;
            item.image = image;
            item.gradientStart = placeholderGradientStart();
            item.gradientEnd = placeholderGradientEnd();
        }
        // The result is dropped on purpose: the user asked for nothing at launch, so neither
        // success nor failure raises a toast.
        self->skins_->applyDesktopWallpaper(item, [](bool, const QString&) {});
    });
}

void ChatSkinRoom::clearPoster()
{
    if (skinPage_)
        skinPage_->hidePoster();
}

// Hides or shows the chat's own widgets as a group while the wardrobe takes their place. The host
// gives the list anew at each call, and entries that are null are passed over.
void ChatSkinRoom::setPanelVisible(bool visible)
{
    for (QWidget* widget : host_.mainPanel()) {
        if (widget)
            widget->setVisible(visible);
    }
}

void ChatSkinRoom::setChromeVisible(bool visible)
{
    ChatTopBar* bar = host_.topBar();
    // The host may have no top bar to give, and then there is nothing to hide.
    if (!bar)
        return;
    // The full-screen preview shows the skin alone: no window buttons and no balances over it.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{bar->windowButtons(), bar->tokenChip(), bar->coinChip()}) {
        if (widget)
            widget->setVisible(visible);
    }
}

}
