/*
 * Runs the page where a user browses skins, looks at one full screen, applies or buys it, and
 * switches the random and wallpaper modes. A click in the card list announces the item by signal,
 * then the buttons and the summary are rebuilt from the list's current item. Applying, buying,
 * refreshing and retrying leave the page as signals. Modes are stored in UserConfig and read back
 * when the page redraws or reports. A timer that runs while the page is shown measures how long
 * cards stay in view, so that a skin is reported as seen once until the tracking is reset.
 */
#include "chat/skin/SkinPageWindow.h"

#include "account/AgentInfoManager.h"
#include "chat/skin/PosterOverlayWidget.h"
#include "chat/skin/SkinBuyButton.h"
#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemListView.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinPurchaseButton.h"
#include "chat/skin/SkinSyncCard.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"
#include "pet/views/RoundedCornerLabel.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumiaro::botskin {

namespace {

using nexo::qz::common::SKIN_STATE_LOCKED;
using nexo::qz::common::SKIN_STATE_TIMED_UNLOCKED;
using nexo::qz::common::SKIN_STATE_UNLOCKED;
using nexo::qz::common::SKIN_TYPE_INSPIRATION;

constexpr const char* kTag = "SkinPageWindow";
constexpr const char* kApplyText = "定格此刻";
constexpr const char* kSubscribeText = "前往订阅";
constexpr const char* kRandomHint = "每日随机更换";
constexpr const char* kFixedHint = "固定当前时刻";
constexpr const char* kPreviewOn = ":/Lumiaro/resources/skin_preview_on.png";
constexpr const char* kPreviewOff = ":/Lumiaro/resources/skin_preview_off.png";
constexpr int kReportSceneId = 6; // the wardrobe, as scene and as source
constexpr int kCoverAndCrop = 2;
constexpr QSize kFallbackPosterSize{550, 947};

// The page's geometry, in design pixels.
constexpr int kPanelWidth = 600;
constexpr QRect kCardListRect{30, 196, 535, 736};
constexpr QRect kTitleRect{30, 40, 153, 62};
constexpr int kBackX = 575;
constexpr int kBackIcon = 50;
constexpr int kPurchaseX = 310;
constexpr int kPurchaseBottom = 30;
constexpr QSize kPurchaseSize{240, 82};
constexpr int kBuyRight = 35;
constexpr int kBuyBottom = 53;
constexpr QPoint kLoadStateCentre{300, 495};
constexpr int kPreviewSide = 60;
constexpr int kPreviewGap = 6;
constexpr int kPreviewXInPreview = 30;
// The card ends at 126 + 70 = 196, exactly where the card list begins, so a change of height here
// has to move kCardListRect as well.
constexpr QRect kSyncRect{30, 126, 535, 70};
constexpr QRect kRandomRect{405, 54, 150, 46};
constexpr int kSummaryRight = 24;
constexpr int kSummaryTop = 116;
constexpr QSize kSummarySize{520, 200};
// Relative to the summary container, not the page. Insets of 34 on the left and 14 on the right
// leave a width of 472 out of 520, and 75 + 120 = 195 stays within the height of 200.
constexpr QRect kSummaryTextRect{34, 75, 520 - 14 - 34, 120};
constexpr int kSummaryFontPx = 18;
constexpr int kHintMaxWidth = 264;

// The limit guide is left out on purpose of this test: it has no skin either, but its purchase
// button works, so the button code treats it as a case of its own.
bool isPlaceholderCard(const SkinItem& item)
{
    return item.kind() == SkinPlaceholderKind::InspirationLoading
           || item.kind() == SkinPlaceholderKind::InspirationRetry;
}

// An inspiration skin that is unlocked for a time. It can be applied in random mode and can still
// be bought, so both buttons may show for it.
bool isTrial(const SkinItem& item)
{
    return item.material.skin_type() == SKIN_TYPE_INSPIRATION
           && item.material.state() == SKIN_STATE_TIMED_UNLOCKED;
}

// A steady clock, because the value is used for measuring how long a card stays in view. A change
// of the system time must not shorten or stretch that span.
qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The report gets six decimals, so a price of 12 becomes "12.000000".
std::string starcoins(float price)
{
    return QString::asprintf("%f", static_cast<double>(price)).toStdString();
}

}

// Builds the widgets as children of the page, which Qt deletes together with it. The order matters
// at the end: relayout touches the poster's neighbours, the hint, the buttons and the summary
// without null checks, so it can run only after they have been created.
SkinPageWindow::SkinPageWindow(DailySkinManager& skins, AgentInfoManager& agents,
                               const CommerceService& commerce, QWidget* parent)
    : QWidget(parent)
    , m_commerce(commerce)
    , skins_(skins)
    , agents_(agents)
{
    registerSkinItemMetaTypes();
    setAttribute(Qt::WA_TranslucentBackground);
    background_ = new RoundedCornerLabel(this);
    background_->setObjectName(QStringLiteral("skinPageBg"));
    background_->setLeftRadius(8);
    background_->setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/skin_page_bg.png")));
    background_->setAttribute(Qt::WA_TranslucentBackground);
    background_->lower();
    // The filter swallows mouse clicks on the panel's background, which would otherwise travel up
    // to the page and close it.
    background_->installEventFilter(this);
    titleIcon_ = new QLabel(this);
    titleIcon_->setObjectName(QStringLiteral("skinTitleIcon"));
    titleIcon_->setScaledContents(true);
    titleIcon_->setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/skin_icon_title.png")));
    titleIcon_->setAttribute(Qt::WA_TranslucentBackground);
    cardList_ = new SkinItemListView(this);
    cardList_->setAttribute(Qt::WA_TranslucentBackground);
    // Kept as a member so that onSkinSyncToggled can tell a real change from a repeated one.
    isSkinSyncEnabled_ = UserConfig::isSkinDesktopSyncEnabled();

    // Only set up here. showEvent starts the timer and hideEvent stops it, so a hidden page
    // gathers no viewing time.
    exposureTimer_ = new QTimer(this);
    exposureTimer_->setInterval(kExposureTickMs);
    connect(exposureTimer_, &QTimer::timeout, this, &SkinPageWindow::checkSkinExposure);

    backStrip_ = new WindowBackWidget(this);
    backStrip_->setBackIcon(QStringLiteral(":/Lumiaro/resources/main_back_icon.png"));
    backStrip_->setBackHoverIcon(QStringLiteral(":/Lumiaro/resources/main_back_icon_hover.png"));
    backStrip_->setHoverBackground(false);
    backStrip_->setBackIconSize(kBackIcon);
    connect(backStrip_, &WindowBackWidget::backClicked, this, &SkinPageWindow::skinPageClosed);

    previewButton_ = new QPushButton(this);
    previewButton_->setObjectName(QStringLiteral("skinPreviewButton"));
    previewButton_->setAccessibleName(QStringLiteral("全屏预览"));
    previewButton_->setCursor(Qt::PointingHandCursor);
    previewButton_->setFlat(true);
    previewButton_->setAttribute(Qt::WA_TranslucentBackground);
    previewButton_->setAutoFillBackground(false);
    previewButton_->setStyleSheet(StyleSheet::frameless("QPushButton#skinPreviewButton"));
    previewButton_->setIcon(QIcon(QString::fromLatin1(kPreviewOn)));
    previewButton_->setIconSize({kPreviewSide, kPreviewSide});
    // One button serves both directions, and previewMode_ decides which way it goes.
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        if (previewMode_)
            exitPreview();
        else
            enterPreview();
    });

    connect(cardList_, &SkinItemListView::itemClicked, this, &SkinPageWindow::onItemClicked);
    connect(cardList_, &SkinItemListView::retryClicked, this, &SkinPageWindow::onInspirationRetry);

    purchaseButton_ = new SkinPurchaseButton(this);
    connect(purchaseButton_, &SkinPurchaseButton::actionConfirmed, this,
            &SkinPageWindow::onPurchaseConfirmed);
    buyButton_ = new SkinBuyButton(this);
    connect(buyButton_, &SkinBuyButton::actionConfirmed, this, &SkinPageWindow::onBuyConfirmed);
    loadState_ = new LoadStateWidget(this);
    connect(loadState_, &LoadStateWidget::retryClicked, this, [this] {
        // Loading is set before the signal, so that a listener that answers at once can still put
        // its own state in place without having it overwritten.
        loadState_->setState(LoadStateWidget::State::Loading);
        emit refreshClicked();
    });

    syncCard_ = new SkinSyncCard(this);
    syncCard_->setObjectName(QStringLiteral("skinSyncCard"));
    connect(syncCard_, &SkinSyncCard::skinSyncToggled, this, &SkinPageWindow::onSkinSyncToggled);
    // This shows the stored setting. Going through onSkinSyncToggled instead would report a click
    // and, with the setting on, show a toast, although the user has done nothing.
    syncCard_->syncToggle->setCheckedSilently(isSkinSyncEnabled_);

    randomToggle_ = new QPushButton(this);
    randomToggle_->setObjectName(QStringLiteral("randomSkinToggleButton"));
    randomToggle_->setAccessibleName(QStringLiteral("随机皮肤开关"));
    randomToggle_->setCursor(Qt::PointingHandCursor);
    randomToggle_->setFlat(true);
    randomToggle_->setAttribute(Qt::WA_TranslucentBackground);
    randomToggle_->setAutoFillBackground(false);
    randomToggle_->setStyleSheet(StyleSheet::frameless("QPushButton#randomSkinToggleButton"));
    connect(randomToggle_, &QPushButton::clicked, this, &SkinPageWindow::onRandomToggleClicked);
    updateRandomToggleIcon();

    hoverHint_ = new HoverHintBubble(this);
    hoverHint_->attach(
        randomToggle_,
        QString::fromUtf8(UserConfig::isRandomSkinEnabled() ? kRandomHint : kFixedHint), {}, true,
        HoverHintBubble::Alignment::TopLeft);
    hoverOnRandomHalf_ = true;
    // Hover events let eventFilter tell which half of the button the pointer is on.
    randomToggle_->setAttribute(Qt::WA_Hover);
    randomToggle_->installEventFilter(this);

    summaryContainer_ = new QWidget(this);
    summaryContainer_->setObjectName(QStringLiteral("skinSummaryContainer"));
    // The note lies over the page but takes no clicks, so a press on it is handled as a press on
    // the page beneath.
    summaryContainer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    summaryContainer_->hide();
    summaryBackground_ = new QLabel(summaryContainer_);
    summaryBackground_->setObjectName(QStringLiteral("skinSummaryBg"));
    summaryBackground_->setScaledContents(true);
    summaryBackground_->setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/skin_note.png")));
    summaryText_ = new QLabel(summaryContainer_);
    summaryText_->setObjectName(QStringLiteral("skinSummaryText"));
    summaryText_->setWordWrap(true);
    // The summary comes from the server: shown as it is, never as markup.
    summaryText_->setTextFormat(Qt::PlainText);
    summaryText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summaryText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    summaryText_->setText(summary_);

    poster_ = new PosterOverlayWidget(this);
    poster_->setAttribute(Qt::WA_TransparentForMouseEvents);
    poster_->hide();
    // As the last child created, the poster would lie on top of the others. It goes to the bottom
    // here, and relayout then lowers the background beneath it.
    poster_->lower();
    // The property is found by its string name at run time, so renaming it would compile and yet
    // stop the animation.
    posterAnimation_ = new QPropertyAnimation(this, "posterScale", this);
    posterAnimation_->setDuration(kPosterAnimationMs);
    posterAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    relayout();
}

SkinPageWindow::~SkinPageWindow()
{
    // A load still under way must not deliver its picture to a page that is being destroyed.
    posterLoad_.cancel();
}

QLabel* SkinPageWindow::backgroundLabel() const
{
    return background_;
}

// The source is asked at the moment of a purchase, not stored as a number, so the balance is as
// fresh as the source makes it. Without a source the balance counts as 0.
void SkinPageWindow::setCoinBalanceSource(std::function<double()> balance)
{
    coinBalance_ = std::move(balance);
}

// Converts the design geometry to the current scale and places the children. It also derives the
// background's visibility and the preview button's place from previewMode_, so callers that switch
// the preview must set that flag first. The poster is not placed here; resizeEvent and showPoster
// give it the full page. The worked numbers below assume a scale of 1.
void SkinPageWindow::relayout()
{
    const DesignScale::Scaler px(this);
    const double s = DesignScale::scale(this);
    const int W = width();
    const int H = height();
    auto place = [&px](QWidget* child, const QRect& design) {
        child->setGeometry(px(design.x()), px(design.y()), px(design.width()), px(design.height()));
    };
    hoverHint_->setMaxWidth(px(kHintMaxWidth));
    place(cardList_, kCardListRect);
    cardList_->applyScale(s);
    background_->setGeometry(0, 0, px(kPanelWidth), H);
    background_->setVisible(!previewMode_);
    background_->lower();
    place(titleIcon_, kTitleRect);
    backStrip_->setScale(s);
    backStrip_->updateLayout();
    // The back strip may not offer a valid size hint, in which case 50 by 60 design pixels stand
    // in. It is centred on the page's height.
    const QSize back =
        backStrip_->sizeHint().isValid() ? backStrip_->sizeHint() : QSize(px(50), px(60));
    backStrip_->setGeometry(px(kBackX), (H - back.height()) / 2, back.width(), back.height());
    purchaseButton_->applyScale(s);
    // Measured from the bottom edge, so the button stays there when the page grows. A height of
    // 1000 gives a top of 1000 - 30 - 82 = 888.
    const int purchaseTop = H - px(kPurchaseBottom) - px(kPurchaseSize.height());
    purchaseButton_->setGeometry(px(kPurchaseX), purchaseTop, px(kPurchaseSize.width()),
                                 px(kPurchaseSize.height()));
    buyButton_->applyScale(s);
    // Tied to the right and bottom edges of the page, unlike the panel's parts, which are placed
    // from the left.
    buyButton_->move(W - px(kBuyRight) - px(SkinBuyButton::kSide),
                     H - px(kBuyBottom) - px(SkinBuyButton::kSide));
    // The widget is centred on a fixed point. A hint of 200 by 100 puts its corner at 300 - 100 =
    // 200 and 495 - 50 = 445.
    const QSize load = loadState_->sizeHint();
    loadState_->setGeometry(px(kLoadStateCentre.x()) - load.width() / 2,
                            px(kLoadStateCentre.y()) - load.height() / 2, load.width(),
                            load.height());
    previewButton_->setIconSize({px(kPreviewSide), px(kPreviewSide)});
    // Outside the preview the button sits left of the purchase button, at 310 - 6 - 60 = 244; in
    // the preview it moves to 30. In both cases it is centred on the purchase button's height, (82
    // - 60) / 2 = 11 below its top, even while that button is hidden.
    previewButton_->setGeometry(previewMode_ ? px(kPreviewXInPreview)
                                             : px(kPurchaseX) - px(kPreviewGap) - px(kPreviewSide),
                                purchaseTop + (px(kPurchaseSize.height()) - px(kPreviewSide)) / 2,
                                px(kPreviewSide), px(kPreviewSide));
    place(syncCard_, kSyncRect);
    syncCard_->applyScale(s);
    place(randomToggle_, kRandomRect);
    // The icon fills the whole button, since the artwork is all there is to see of it.
    randomToggle_->setIconSize(randomToggle_->size());
    // Placed from the right edge: a page 1200 wide gives 1200 - 24 - 520 = 656.
    summaryContainer_->setGeometry(W - px(kSummaryRight) - px(kSummarySize.width()),
                                   px(kSummaryTop), px(kSummarySize.width()),
                                   px(kSummarySize.height()));
    summaryBackground_->setGeometry(0, 0, px(kSummarySize.width()), px(kSummarySize.height()));
    // The font size is written into the style sheet, so the sheet has to be rebuilt whenever the
    // scale may have changed.
    summaryText_->setStyleSheet(StyleSheet::label(Palette::kCreamText, px(kSummaryFontPx)));
    place(summaryText_, kSummaryTextRect);
}

void SkinPageWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    poster_->setGeometry(rect());
    // Applies the scale last set, so a resize in the middle of the animation does not make the
    // poster jump.
    poster_->setScale(posterScale_);
    poster_->update();
}

// Remembers the value besides passing it on, because resizeEvent needs it again. showPoster calls
// this directly to set a starting scale or the final one.
void SkinPageWindow::setPosterScale(double scale)
{
    posterScale_ = scale;
    poster_->setScale(scale);
    poster_->update();
}

// The signal goes out before the panel is refreshed. Both later steps ask the list for its current
// item again, so what a directly connected listener has changed by then is already taken into
// account.
void SkinPageWindow::onItemClicked()
{
    const SkinItem item = cardList_->currentItem();
    writeLog(LogInfo, kTag,
             "[TRACE] itemClicked -> itemPreview: currentItem.skinId=\"%s\" placeholder=%d type=%d",
             qUtf8Printable(item.id()), item.placeholderKind,
             static_cast<int>(item.material.skin_type()));
    emit itemPreview(item);
    // A click is reported as a skin when the item has an id and as the guide card when it is one.
    // Other cards without an id are not reported.
    if (!item.id().isEmpty())
        report(ElementId::Skin, skinReportParams(*this, item));
    else if (item.kind() == SkinPlaceholderKind::LimitGuide)
        report(ElementId::LimitGuideCard, analyticsParams());
    refreshSelectedSkinPanel();
    updateSummary();
}

// Works out what the selected item is and leaves each button to its own method. Besides clicks,
// changes of the random mode call this, so it must be able to run repeatedly for the same item.
void SkinPageWindow::refreshSelectedSkinPanel()
{
    const SkinItem item = cardList_->currentItem();
    const QString video = skinVideoOf(item);
    const QString image = skinImageOf(item);
    writeLog(
        LogInfo, kTag, "选中皮肤名字: %s, 类型 %s, 皮肤id: %s, 皮肤状态: %s, 图片: %s, 视频: %s",
        item.material.name().c_str(),
        nexo::qz::common::SkinType_Name(item.material.skin_type()).c_str(),
        item.material.id().c_str(), nexo::qz::common::SkinState_Name(item.material.state()).c_str(),
        qUtf8Printable(image), qUtf8Printable(video));
    // This only leaves a trace in the log; the panel is updated as for other items.
    if (UserConfig::isRandomSkinEnabled() && item.material.skin_type() == SKIN_TYPE_INSPIRATION
        && item.material.state() == SKIN_STATE_UNLOCKED) {
        writeLog(LogWarning, kTag, "随机模式选中已购灵感卡，疑似去重逻辑异常: skinId=%s",
                 item.material.id().c_str());
    }
    const bool placeholder = isPlaceholderCard(item);
    // An empty id means there is nothing to apply or buy. The guide card passes the placeholder
    // test, so it is told apart by its kind further on.
    const bool hasSkin = !item.id().isEmpty() && !placeholder;
    const bool locked = !placeholder && item.material.state() == SKIN_STATE_LOCKED;
    updateBuyButton(item, placeholder, hasSkin, locked);
    // The result says whether the item belongs to the group whose buy button is to be reported;
    // reportBuyExposure then checks state and repetition itself.
    if (updatePurchaseButton(item, placeholder, hasSkin))
        reportBuyExposure();
}

// Offers the purchase in two cases: an inspiration skin on trial, or a locked skin of another
// type. A locked inspiration skin gets no buy button.
void SkinPageWindow::updateBuyButton(const SkinItem& item, bool isPlaceholder, bool hasSkin,
                                     bool isLocked)
{
    // Shown without decimals and not below zero: 12.6 reads "13" and -5 reads "0".
    const QString price = QString::number(std::max(0.0f, item.material.price()), 'f', 0);
    const bool trial = isTrial(item);
    const bool other = item.material.skin_type() != SKIN_TYPE_INSPIRATION
                       && item.kind() != SkinPlaceholderKind::LimitGuide && isLocked;
    if (!isPlaceholder && hasSkin && (trial || other)) {
        buyButton_->setContent(QStringLiteral("解锁时刻"), price);
        setPartShown(buyButton_, true);
    } else {
        setPartShown(buyButton_, false);
    }
}

// Sets the button's text and state for the item, and returns true just for skins that are neither
// an inspiration skin nor the guide card. The order of the cases matters: cards with nothing to
// act on leave first, and the guide card is what remains at the end.
bool SkinPageWindow::updatePurchaseButton(const SkinItem& item, bool isPlaceholder, bool hasSkin)
{
    const bool guide = item.kind() == SkinPlaceholderKind::LimitGuide;
    if (isPlaceholder || (!hasSkin && !guide)) {
        setPartShown(purchaseButton_, false);
        return false;
    }
    if (item.material.skin_type() == SKIN_TYPE_INSPIRATION) {
        // Brings the note up to date even when the panel was refreshed by something other than a
        // click.
        updateSummary();
        purchaseButton_->setText(QString::fromUtf8(kApplyText));
        // The lock state is not asked for here: an inspiration skin can be applied unless it is
        // the one in use. Whether a trial also needs random mode is settled later, in
        // onPurchaseConfirmed.
        const bool on = item.id() != appliedSkinId;
        purchaseButton_->setActive(on);
        purchaseButton_->setActionEnabled(on);
        setPartShown(purchaseButton_, true);
        return false;
    }
    if (!guide) {
        purchaseButton_->setText(QString::fromUtf8(kApplyText));
        // Skins of other types must be unlocked for good. A locked one keeps the button in view
        // but disabled, next to the buy button.
        const bool on = item.material.state() == SKIN_STATE_UNLOCKED && item.id() != appliedSkinId;
        purchaseButton_->setActive(on);
        purchaseButton_->setActionEnabled(on);
        setPartShown(purchaseButton_, true);
        return true;
    }
    purchaseButton_->setActive(true);
    purchaseButton_->setActionEnabled(true);
    purchaseButton_->setText(QString::fromUtf8(kSubscribeText));
    setPartShown(purchaseButton_, true);
    // std::exchange sets the flag and hands back its old value, so the exposure is reported the
    // first time and skipped on later selections.
    if (!std::exchange(subscribeButtonExposed_, true))
        report(ElementId::ToSubscriptionBtn, analyticsParams(), true);
    writeLog(LogInfo, kTag, "非订阅用户选中的灵感卡片占位Item");
    return false;
}

void SkinPageWindow::setPartShown(QWidget* part, bool shown)
{
    // The full-screen preview shows the skin alone: what the panel gains meanwhile, as an answer
    // to an apply or a purchase, waits for the preview to end.
    if (!previewMode_) {
        part->setVisible(shown);
        return;
    }
    // In the preview this list holds what exitPreview will show again. Taking the part out first
    // prevents a double entry when it is shown twice, and is all that is needed when it should
    // stay hidden.
    hiddenForPreview_.removeAll(part);
    if (shown)
        hiddenForPreview_.append(part);
    part->hide();
}

// Reads the list's current item itself, so it can be called without arguments after a selection or
// a refresh. An item without a summary hides the note rather than leaving the previous skin's text
// on view.
void SkinPageWindow::updateSummary()
{
    const SkinItem item = cardList_->currentItem();
    writeLog(LogInfo, kTag, "选中皮肤总结: %s ", item.material.summary().c_str());
    const QString text = QString::fromStdString(item.material.summary());
    if (text.isEmpty()) {
        setPartShown(summaryContainer_, false);
        return;
    }
    summary_ = text;
    summaryText_->setText(text);
    setPartShown(summaryContainer_, true);
}

// One button has two meanings, and the kind of the item decides which click is reported. The guide
// card leaves through applySkin as well, so a receiver has to look at the kind before it applies
// anything.
void SkinPageWindow::onPurchaseConfirmed()
{
    const SkinItem item = cardList_->currentItem();
    if (item.kind() == SkinPlaceholderKind::LimitGuide) {
        report(ElementId::ToSubscriptionBtn, analyticsParams());
    } else {
        ReportParams params = analyticsParams();
        params["skin_id"] = item.material.id();
        report(ElementId::ActiveBtn, params);
    }
    // A trial skin is usable in random mode only, so in fixed mode the user is asked first and
    // applySkin waits for the answer.
    if (isTrial(item) && !UserConfig::isRandomSkinEnabled())
        showSwitchToRandomConfirm(item);
    else
        emit applySkin(item);
}

void SkinPageWindow::showSwitchToRandomConfirm(const SkinItem& item)
{
    auto* dialog = new ConfirmDialog(window());
    dialog->setTexts(QStringLiteral("模式切换"),
                     QStringLiteral("限时体验皮肤仅支持随机模式下应用，是否切换至随机模式并应用？"),
                     QStringLiteral("确认"), QStringLiteral("取消"));
    // The dialog belongs to the window, not to the page, and may still be open when the page is
    // gone. The item is captured by value, so the skin named at the start is the one applied, even
    // if the selection has moved on.
    const QPointer<SkinPageWindow> self(this);
    dialog->setConfirmHandler([self, item] {
        writeLog(LogInfo, kTag, "用户选择切换模式并应用限时体验皮肤: skinId=%s",
                 item.material.id().c_str());
        if (!self)
            return;
        // The mode must be stored first: the icon and the panel read it back from UserConfig.
        // applySkin comes last, when random mode is already in force.
        UserConfig::setRandomSkinEnabled(true);
        self->updateRandomToggleIcon();
        self->updateRandomToggleHint();
        self->refreshSelectedSkinPanel();
        self->report(ElementId::ChangeTab, self->analyticsParams());
        emit self->applySkin(item);
    });
    dialog->show();
    dialog->raise();
}

// Reports the click, then compares price and balance before asking for confirmation. Nothing is
// bought here: buySkin is emitted from the dialog's confirm handler.
void SkinPageWindow::onBuyConfirmed()
{
    const SkinItem item = cardList_->currentItem();
    ReportParams params = analyticsParams();
    params["skin_id"] = item.material.id();
    params["starcoin_num"] = starcoins(item.material.price());
    report(ElementId::BuyBtn, params);
    // Without a source the balance is 0, so a price above 0 ends in the branch for too little
    // balance.
    const double balance = coinBalance_ ? coinBalance_() : 0.0;
    const bool minor = UserSession::instance().userInfo().is_teenager();
    // Both sides are compared as float. A price of 0.1 held as float is slightly more than 0.1
    // held as double, and without the cast a balance of exactly 0.1 would be too small for it.
    if (static_cast<float>(item.material.price()) > static_cast<float>(balance)) {
        // Both groups stop here; a minor gets just the notice about the balance, without a word on
        // topping up.
        if (minor) {
            writeLog(LogInfo, kTag, "未成年人购买皮肤，余额不足，不打开充值页");
            ToastWidget::show(this, QStringLiteral("余额不足"), kToastMs);
        } else {
            ToastWidget::show(this, QStringLiteral("内部测试中，暂不开放充值功能"), kToastMs);
        }
        return;
    }
    auto* dialog = new ConfirmDialog(window());
    dialog->setTexts(
        QStringLiteral("永久解锁造型"),
        QStringLiteral("将当前造型永久存至衣橱需消耗%1[coin]，解锁后即可应用，并获得同款壁纸。")
            // A negative price from the server is named 0, as on the card.
            .arg(QString::number(std::max(0.0f, item.material.price()), 'g', -1)),
        QStringLiteral("确认解锁"), QStringLiteral("取消"));
    const QPointer<SkinPageWindow> self(this);
    dialog->setConfirmHandler([self] {
        writeLog(LogInfo, kTag, "购买皮肤二次确认");
        if (self)
            emit self->buySkin(self->cardList_->currentItem());
    });
    dialog->show();
    dialog->raise();
}

// Switches between random and fixed mode, unless the skin in use is a trial.
void SkinPageWindow::onRandomToggleClicked()
{
    const bool random = UserConfig::isRandomSkinEnabled();
    const QModelIndex index = cardList_->model()->indexForSkinId(appliedSkinId);
    // The applied skin may be absent from the list. A default item then stands in, and the switch
    // is not held up by it.
    const SkinItem applied = index.isValid() ? cardList_->model()->itemAt(index.row()) : SkinItem();
    // A trial skin cannot stay on in fixed mode, so leaving random mode is refused while one is
    // applied. Going from fixed to random is not blocked by this test.
    if (random && applied.material.state() == SKIN_STATE_TIMED_UNLOCKED) {
        writeLog(LogInfo, kTag, "当前正在应用的皮肤id = %s", applied.material.id().c_str());
        ToastWidget::show(this, QStringLiteral("当前正在体验限时皮肤, 购买后可将其应用为常驻"),
                          kToastMs);
        return;
    }
    // Stored before the updates below, since the icon, the panel and the report parameters read
    // the mode from UserConfig.
    UserConfig::setRandomSkinEnabled(!random);
    updateRandomToggleIcon();
    refreshSelectedSkinPanel();
    updateRandomToggleHint();
    writeLog(LogInfo, kTag, "随机皮肤开关: next=%d", !random);
    // The variable still holds the mode before the click: leaving random mode reports FixedTab,
    // entering it ChangeTab.
    report(random ? ElementId::FixedTab : ElementId::ChangeTab, analyticsParams());
}

void SkinPageWindow::updateRandomToggleIcon()
{
    randomToggle_->setIcon(
        QIcon(UserConfig::isRandomSkinEnabled()
                  ? QStringLiteral(":/Lumiaro/resources/skin_type_random.png")
                  : QStringLiteral(":/Lumiaro/resources/skin_type_fixation.png")));
    randomToggle_->setText({});
}

// The hint follows the half of the button under the pointer, not the mode in force: the left half
// explains random mode, the right half fixed mode. It is aligned to the matching side and shown at
// once, so calling this also makes the bubble appear.
void SkinPageWindow::updateRandomToggleHint()
{
    hoverHint_->setHintText(randomToggle_,
                            QString::fromUtf8(hoverOnRandomHalf_ ? kRandomHint : kFixedHint), {});
    hoverHint_->setAlignment(randomToggle_, hoverOnRandomHalf_
                                                ? HoverHintBubble::Alignment::TopLeft
                                                : HoverHintBubble::Alignment::TopRight);
    hoverHint_->showFor(randomToggle_);
}

void SkinPageWindow::onSkinSyncToggled(bool checked)
{
    writeLog(LogInfo, kTag, "同步电脑壁纸开关: checked=%d", checked);
    // The member changes before the toggle is set, so a signal sent back by setChecked finds equal
    // values and does not come through here again.
    if (checked != isSkinSyncEnabled_) {
        isSkinSyncEnabled_ = checked;
        syncCard_->syncToggle->setChecked(checked);
        UserConfig::setSkinDesktopSyncEnabled(checked);
    }
    writeLog(LogInfo, kTag,
             "onSkinSyncToggled 后: 内存isSkinSyncEnabled=%s, "
             "持久化UserConfig.isSkinDesktopSyncEnabled=%s",
             isSkinSyncEnabled_ ? "true" : "false",
             UserConfig::isSkinDesktopSyncEnabled() ? "true" : "false");
    ReportParams params = analyticsParams();
    params["btn_status"] = checked ? "on" : "off";
    report(ElementId::WallpaperBtn, params);
    // Switching off ends here: the setting is stored, but this method does nothing to the
    // wallpaper already on the desktop.
    if (!checked)
        return;
    ToastWidget::show(this, QStringLiteral("设置开机自启，壁纸可持续生效"), kToastMs);
    SkinItemModel* model = cardList_->model();
    // The model is asked for the skin in use, not for the selected one. If it is not in the list,
    // the item stays empty and no wallpaper is set.
    const QModelIndex index = model->indexForSkinId(model->appliedSkinId());
    const SkinItem item = index.isValid() ? model->itemAt(index.row()) : SkinItem();
    if (item.id().isEmpty())
        return;
    // The callback captures nothing from the page, so it may run after the page has been closed.
    skins_.applyDesktopWallpaper(item, [](bool ok, const QString& message) {
        if (ok)
            writeLog(LogInfo, kTag, "同步桌面壁纸成功");
        else
            writeLog(LogWarning, kTag, "同步桌面壁纸失败: %s", qUtf8Printable(message));
    });
}

// Hides the visible direct children and records them, so that exitPreview can bring back just
// those.
void SkinPageWindow::enterPreview()
{
    // Set first, because relayout and setPartShown behave differently as soon as the flag is on.
    previewMode_ = true;
    previewButton_->setIcon(QIcon(QString::fromLatin1(kPreviewOff)));
    ReportParams params = analyticsParams();
    params["skin_id"] = cardList_->currentItem().material.id();
    report(ElementId::PreviewBtn, params);
    writeLog(LogInfo, kTag, "进入全屏预览");
    // Starts from an empty list; leftovers from an earlier preview would otherwise be shown on
    // leaving this one.
    hiddenForPreview_.clear();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == previewButton_)
            continue;
        // The background is not recorded, because relayout decides its visibility from
        // previewMode_.
        if (child == background_) {
            child->hide();
            continue;
        }
        // Parts that were already hidden stay off the list, so a button that did not apply to the
        // item does not turn up after the preview.
        if (child->isVisible()) {
            hiddenForPreview_.append(child);
            child->hide();
        }
    }
    emit previewEntered();
    relayout();
}

void SkinPageWindow::exitPreview()
{
    // Cleared before the parts return, so that listeners of previewExited and relayout already see
    // the normal page.
    previewMode_ = false;
    previewButton_->setIcon(QIcon(QString::fromLatin1(kPreviewOn)));
    writeLog(LogInfo, kTag, "退出全屏预览");
    // The entries are guarded pointers, as a child may have been deleted during the preview. The
    // list includes parts that setPartShown added meanwhile.
    for (const QPointer<QWidget>& child : std::as_const(hiddenForPreview_)) {
        if (child)
            child->show();
    }
    hiddenForPreview_.clear();
    emit previewExited();
    // Brings the background back and moves the preview button to its place beside the purchase
    // button.
    relayout();
}

void SkinPageWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape leaves one layer at a time: the preview first, and the page on the next press.
    if (previewMode_)
        exitPreview();
    else
        emit skinPageClosed();
}

// Gets the presses that no child has taken. In the preview such a press ends the preview;
// otherwise one outside the card list closes the page.
void SkinPageWindow::mousePressEvent(QMouseEvent* event)
{
    if (previewMode_) {
        exitPreview();
        event->accept();
        return;
    }
    // Both the position and the list's geometry are in the page's coordinates, so they can be
    // compared without mapping.
    if (!cardList_->geometry().contains(event->position().toPoint())) {
        emit skinPageClosed();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Watches two children: the background, whose clicks stop here, and the random toggle, whose hover
// position picks the hint.
bool SkinPageWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == background_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // A label ignores mouse presses, and Qt would pass them on to the page, which takes a
            // press outside the list as a wish to close.
            return true;
        default:
            break;
        }
    }
    if (watched == randomToggle_ && event->type() == QEvent::HoverMove) {
        const int x = static_cast<QHoverEvent*>(event)->position().toPoint().x();
        // The position is relative to the button. With a width of 150 the border is at 75, so 74
        // is left and 75 is right.
        const bool left = x < randomToggle_->width() / 2;
        // Acts on crossing the middle only, so the bubble is not set up again on each small
        // movement.
        if (left != hoverOnRandomHalf_) {
            hoverOnRandomHalf_ = left;
            updateRandomToggleHint();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Swaps the card for a loading one before asking for a new attempt, so an answer that arrives
// during the signal replaces the loading card and not the other way round. The model makes a card
// of this kind unselectable.
void SkinPageWindow::onInspirationRetry()
{
    SkinItem item;
    item.material.set_id("");
    item.material.set_name("");
    item.material.set_state(nexo::qz::common::SKIN_STATE_DEFAULT);
    item.image = QStringLiteral(":/Lumiaro/resources/skin_inspiration_loading.png");
    item.placeholderKind = static_cast<int>(SkinPlaceholderKind::InspirationLoading);
    setInspirationItem(item);
    emit retryInspiration();
}

void SkinPageWindow::setInspirationItem(const SkinItem& item)
{
    cardList_->model()->setInspirationItem(item);
    // When a card is replaced the model keeps the old thumbnail in row 0, so the picture has to be
    // loaded anew each time.
    cardList_->loadThumbnailAt(0);
}

void SkinPageWindow::removeInspirationItem()
{
    cardList_->model()->removeInspirationItem();
}

// Gives a null pixmap both for a skin that is not in the list and for one whose thumbnail has not
// been set yet.
QPixmap SkinPageWindow::thumbnailForSkinId(const QString& skinId) const
{
    const QModelIndex index = cardList_->model()->indexForSkinId(skinId);
    return index.isValid() ? index.data(SkinItemModel::ThumbnailRole).value<QPixmap>() : QPixmap();
}

void SkinPageWindow::showPoster(const QString& url, bool animate, const QPixmap& placeholder)
{
    poster_->setGeometry(rect());
    poster_->show();
    // The order counts: the poster goes to the bottom first and the background then goes beneath
    // it, while the other parts stay above both.
    poster_->lower();
    background_->lower();
    // An animation still running would go on changing the scale and spoil the fixed 1.0 set below.
    posterAnimation_->stop();
    if (animate) {
        posterAnimation_->setStartValue(kPosterStartScale);
        posterAnimation_->setEndValue(1.0);
        setPosterScale(kPosterStartScale);
        posterAnimation_->start();
    } else {
        setPosterScale(1.0);
    }
    // The poster shows the skin asked for or nothing: never the picture of the skin before, nor
    // one whose load ends after this call.
    posterLoad_.cancel();
    poster_->setPixmap(placeholder);
    // Without a source the placeholder stays as it is, and no load is started.
    if (url.isEmpty())
        return;
    ImageRequest request = ImageRequest::fromSource(url);
    // Before the page has been laid out its rectangle is empty, so 550 by 947 is requested instead
    // of a picture without area.
    request.targetSize = rect().isEmpty() ? kFallbackPosterSize : size();
    const double ratio = devicePixelRatioF();
    // A ratio that is not positive is replaced by 1.
    request.devicePixelRatio = ratio > 0 ? ratio : 1.0;
    request.aspectRatioMode = kCoverAndCrop;
    const QPointer<SkinPageWindow> self(this);
    // The handle is kept so that the next call, hidePoster or the destructor can cancel the load.
    // A null pixmap leaves the placeholder in view.
    posterLoad_ = loadPixmap(request, this, [self](const QPixmap& pixmap, const ImageResult&) {
        if (self && !pixmap.isNull())
            self->poster_->setPixmap(pixmap);
    });
}

// Also ends the load and the animation, which would otherwise work on for a poster nobody sees.
// The scale may stop halfway; showPoster sets it again.
void SkinPageWindow::hidePoster()
{
    posterLoad_.cancel();
    posterAnimation_->stop();
    poster_->hide();
}

void SkinPageWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    exposureTimer_->start();
    // The first check runs at once, so viewing time counts from the moment the page appears and
    // not from the first tick.
    checkSkinExposure();
}

void SkinPageWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    exposureTimer_->stop();
    // Time gathered before hiding is dropped, so a card needs its full time in view again. Skins
    // already reported stay marked.
    pendingExposure_.clear();
}

std::string SkinPageWindow::pageSession() const
{
    return IHostWindow::pageSessionIn(this, static_cast<int>(PageId::WardrobePage));
}

// Collects the parameters common to this page's reports. The modes are read at the time of the
// call, so a caller that has just switched one gets the new value.
ReportParams SkinPageWindow::analyticsParams() const
{
    ReportParams params = m_commerce.buildCommerceReportParams(kReportSceneId, kReportSceneId, {});
    // A session already supplied by the commerce service is kept, because try_emplace does not
    // overwrite; an empty one is not added.
    if (const std::string session = pageSession(); !session.empty())
        params.try_emplace("page_session", session);
    const QString agent = UserConfig::getCurrentAgentId();
    if (!agent.isEmpty()) {
        params["bot_id"] = agent.toStdString();
        // The name is added only along with an id, and left out when the manager has none to give.
        if (const QString name = agents_.getDisplayName(agent); !name.isEmpty()) {
            params["bot_name"] = name.toStdString();
        }
    }
    // "1" is random mode and "2" fixed mode.
    params["change_btn_staus"] = UserConfig::isRandomSkinEnabled() ? "1" : "2";
    params["wallpaper_status_btn"] = UserConfig::isSkinDesktopSyncEnabled() ? "on" : "off";
    return params;
}

// Adds the skin's data to the page's common parameters twice: as separate text fields, and
// together in skin_info as compact JSON. There type and state are numbers, whereas the separate
// fields carry the same numbers as text.
ReportParams skinReportParams(const SkinPageWindow& page, const SkinItem& item)
{
    ReportParams params = page.analyticsParams();
    const auto& material = item.material;
    params["skin_id"] = material.id();
    params["skin_name"] = material.name();
    params["skin_summary"] = material.summary();
    params["skin_type"] = std::to_string(material.skin_type());
    params["skin_status"] = std::to_string(material.state());
    // QJsonObject keeps its keys sorted, which is the order the report wants.
    const QJsonObject info{{"skin_id", QString::fromStdString(material.id())},
                           {"name", QString::fromStdString(material.name())},
                           {"summary", QString::fromStdString(material.summary())},
                           {"skin_type", material.skin_type()},
                           {"skin_status", material.state()}};
    params["skin_info"] = QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString();
    return params;
}

// Sends an exposure or a click, both under the wardrobe page and its session. The parameters are
// taken by value, so they can be moved on without touching the caller's copy.
void SkinPageWindow::report(ElementId element, ReportParams params, bool expose) const
{
    if (expose)
        reportExpose(element, PageId::WardrobePage, pageSession(), std::move(params));
    else
        reportClick(element, PageId::WardrobePage, pageSession(), std::move(params));
}

// Measures viewing time by sampling at each tick. A skin is noted with its time when first seen
// and reported at the first tick on which the dwell time has passed. If kExposureDwellMs were
// 1000, a card noted at 5000 would still wait at 5900 and be reported at 6000.
void SkinPageWindow::checkSkinExposure()
{
    if (!isVisible()) {
        exposureTimer_->stop();
        pendingExposure_.clear();
        return;
    }
    // The guide card needs no dwell time and is handled apart from the skins.
    reportLimitGuideExposure();
    const QList<SkinItem> items = cardList_->visibleItems(0.5);
    const qint64 now = monotonicMs();
    // Holds the ids on view that are not reported yet; the clean-up below compares the waiting
    // ones with it.
    QSet<QString> visible;
    for (const SkinItem& item : items) {
        const QString id = item.id();
        if (id.isEmpty() || exposedItemIds_.contains(id))
            continue;
        visible.insert(id);
        // 0 means that the skin is not waiting yet.
        const qint64 since = pendingExposure_.value(id, 0);
        if (since != 0 && now - since >= kExposureDwellMs) {
            pendingExposure_.remove(id);
            reportItemExposure(item);
        } else if (since == 0) {
            pendingExposure_.insert(id, now);
            writeLog(LogInfo, kTag, "[SKIN_EXPOSE] item pending: skinId=%s", qUtf8Printable(id));
        }
    }
    // A skin that has left the view loses its time and starts over when it returns. erase yields
    // the next entry, so the iterator advances only in the other branch.
    for (auto pending = pendingExposure_.begin(); pending != pendingExposure_.end();) {
        if (visible.contains(pending.key()))
            ++pending;
        else
            pending = pendingExposure_.erase(pending);
    }
}

// Accepts real skins only and reports each id once. The id is marked here, and checkSkinExposure
// skips marked ids from then on.
void SkinPageWindow::reportItemExposure(const SkinItem& item)
{
    if (item.kind() != SkinPlaceholderKind::Real)
        return;
    const QString id = item.id();
    if (id.isEmpty() || exposedItemIds_.contains(id)) {
        writeLog(LogInfo, kTag,
                 "[SKIN_EXPOSE] item skip (already exposed or empty): skinId=%s placeholder=%d",
                 qUtf8Printable(id), item.placeholderKind);
        return;
    }
    report(ElementId::Skin, skinReportParams(*this, item), true);
    exposedItemIds_.insert(id);
    writeLog(LogInfo, kTag, "[SKIN_EXPOSE] item exposed: skinId=%s totalExposed=%d",
             qUtf8Printable(id), static_cast<int>(exposedItemIds_.size()));
}

// Reports the buy button for the selected skin, once per id, if the skin is locked or on trial. It
// keeps a set of its own, so having reported the card does not suppress this report.
void SkinPageWindow::reportBuyExposure()
{
    const SkinItem item = cardList_->currentItem();
    const auto state = item.material.state();
    if (item.kind() != SkinPlaceholderKind::Real
        || (state != SKIN_STATE_LOCKED && state != SKIN_STATE_TIMED_UNLOCKED)) {
        return;
    }
    const QString id = item.id();
    if (id.isEmpty() || exposedBuySkinIds_.contains(id)) {
        writeLog(LogInfo, kTag,
                 "[SKIN_EXPOSE] buy skip (already exposed or empty): skinId=%s buyable=%d",
                 qUtf8Printable(id), 1);
        return;
    }
    ReportParams params = analyticsParams();
    params["skin_id"] = item.material.id();
    params["starcoin_num"] = starcoins(item.material.price());
    report(ElementId::BuyBtn, params, true);
    exposedBuySkinIds_.insert(id);
    // The cast cuts off decimals in the log only: a price of 12.6 is logged as 12, while the
    // report carries "12.600000".
    writeLog(LogInfo, kTag, "[SKIN_EXPOSE] buy exposed: skinId=%s price=%lld totalExposed=%d",
             qUtf8Printable(id), static_cast<long long>(item.material.price()),
             static_cast<int>(exposedBuySkinIds_.size()));
}

// Goes by the model, not by what the list has in view: the guide card counts as soon as it is
// present when the page is checked.
void SkinPageWindow::reportLimitGuideExposure()
{
    if (limitGuideExposed_)
        return;
    const SkinItemModel* model = cardList_->model();
    if (!model->hasInspiration()
        || model->inspirationItem().kind() != SkinPlaceholderKind::LimitGuide) {
        return;
    }
    report(ElementId::LimitGuideCard, analyticsParams(), true);
    limitGuideExposed_ = true;
    writeLog(LogInfo, kTag, "[SKIN_EXPOSE] limit guide card exposed: placeholder=%d",
             model->inspirationItem().placeholderKind);
}

// Lets skins, buy buttons and the guide card be reported again. Waiting times go too, so cards
// still in view begin a fresh dwell time at the next check.
void SkinPageWindow::resetExposureTracking()
{
    exposedBuySkinIds_.clear();
    exposedItemIds_.clear();
    limitGuideExposed_ = false;
    pendingExposure_.clear();
}

}
