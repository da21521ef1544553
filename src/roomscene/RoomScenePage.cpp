/*
 * Hosts the home page's Quick scene together with native widgets laid over it: the top-left bar,
 * window controls, balance chips and passport card. The first `enter` builds everything once,
 * behind a cover that hides the host window's surface change; later entries only refresh state and
 * open a new report session. The view model links scene and page: its signals arrive through
 * `connectViewModel`, and the page pushes state back through it. During a window drag a snapshot
 * stands in for the scene, which is resized once at the end.
 */
#include "roomscene/RoomScenePage.h"

#include "chat/input/feedback/FeedbackUtils.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "proto/e_common.pb.h"
#include "roomscene/Guard.h"
#include "roomscene/RoomSceneAnalyticsReporter.h"
#include "roomscene/RoomSceneViewModel.h"
#include "roomscene/page/RoomTopLeftBar.h"
#include "roomscene/page/SnapshotOverlay.h"
#include "ui/imagekit/CachedImageSource.h"
#include "ui/scene/QuickKit.h"
#include "ui/scene/SharedQuickKit.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowCover.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace lumiaro::roomscene {
namespace {

constexpr char kTag[] = "RoomScenePage";
constexpr char kMemberCenterNotice[] = "内部测试中，暂不开放充值功能";
constexpr int kSettingsGeneralTab = 0;
// The analytics context of the balance chips on this page.
constexpr int kChipScene = 4;
constexpr int kChipFrom = 2;

// The title strip's widgets and the passport card, in design pixels.
constexpr int kControlsWidth = 190;
constexpr int kControlsHeight = 62;
constexpr int kControlsTop = 13;
constexpr int kControlsRight = 18;
constexpr int kChipWidth = 173;
constexpr int kChipHeight = 40;
constexpr int kChipControlsGap = 24;
constexpr int kChipGap = 30;
constexpr int kPassportWidth = 1084;
constexpr int kPassportHeight = 700;

// Each pair maps a face named in the scene to the font style whose family replaces it.
constexpr std::pair<const char*, int> kSceneFaces[] = {
    {"Source Han Serif CN", FontManager::SerifHeavy},
    {"Source Han Sans CN", FontManager::Medium},
};

using RedDotPos = RedDotService::RedDotPos;

/// Whether a scene's view lies in `host`, found by its class's name: only the plug-in links it.
bool hasScene(const QWidget* host)
{
    const QList<QWidget*> children = host->findChildren<QWidget*>();
    return std::ranges::any_of(
        children, [](const QWidget* child) { return child->inherits("QQuickWidget"); });
}

}

RoomScenePage::RoomScenePage(MainWindowManager& windows, RedDotService& redDots,
                             AgentInfoManager& agents, CommerceService& commerce, QWidget* parent)
    : BaseWidget(parent)
    , m_windows(windows)
    , m_redDots(redDots)
    , m_agents(agents)
    , m_commerce(commerce)
    , m_reporter(new RoomSceneAnalyticsReporter(windows, agents, this))
{
    setAutoFillBackground(false);
    // The host's first scene renews its surface: until the scene has drawn, the host keeps
    // showing the page it leaves, built before this page takes its place.
    if (QWidget* host = parent ? parent->window() : nullptr; host && !hasScene(host))
        m_cover = WindowCover::cover(host);
    // The tools switch can change before the first entry, when there is no view model; the slot
    // then does nothing.
    connect(&windows, &MainWindowManager::debugToolsToggleChanged, this,
            &RoomScenePage::setDebugToolsVisible);
}

RoomScenePage::~RoomScenePage()
{
    if (m_overlayHideTimer)
        m_overlayHideTimer->stop();
}

// Null while no card is open, since closing clears the pointer before the widget is really
// deleted.
PassportInfoWidget* RoomScenePage::passportCard() const
{
    return m_passportCard.data();
}

PageId RoomScenePage::pageId() const
{
    return PageId::HomePage;
}

ReportParams RoomScenePage::extraParams() const
{
    // Gives the page's own tracking the same character parameters that the reporter attaches to
    // its events.
    return m_reporter ? m_reporter->buildHomePageArgs() : ReportParams{};
}

void RoomScenePage::setDebugToolsVisible(bool visible)
{
    guarded(kTag, "setDebugToolsVisible failed", [&] {
        if (m_viewModel)
            m_viewModel->setDebugToolsVisible(visible);
    });
}

void RoomScenePage::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    QWidget* top = window();
    // The window's filter delivers activation changes to `eventFilter`. The flag keeps repeated
    // shows from installing it again, and a page that is itself the window needs none.
    if (!m_windowFilterInstalled && top && top != this) {
        top->installEventFilter(this);
        m_windowFilterInstalled = true;
    }
    // Runs on each show, so returning to the page refreshes the character, the background and the
    // user's rights.
    enter(UserConfig::getCurrentAgentId());
}

void RoomScenePage::enter(const QString& agentId)
{
    // The first scene makes the host window renew its surface, which hides and shows the page
    // again: that show is part of this entry.
    if (m_building || waitForCover())
        return;
    guarded(kTag, "enter failed", [&] {
        // Read before the build: chips created below get their report context from their
        // constructors, and only ones left from an earlier entry need it set again.
        const bool chipsBuilt = m_coinChip != nullptr;
        if (!m_quickWidget) {
            // Restores the flag on every way out of this block, including the early return and an
            // exception. A flag left set would block all later entries and make `hideEvent` ignore
            // real hides.
            const QScopedValueRollback building(m_building, true);
            // Must exist before `initQuickWidget`, which hands it to the scene as a context
            // property.
            m_viewModel = new RoomSceneViewModel(this);
            m_viewModel->service()->setCommerce(&m_commerce);
            // On failure `m_quickWidget` stays null, so the next show tries the whole build again
            // with a new view model.
            if (!initQuickWidget()) {
                // The page stays empty; the cover must not hide the window for ever.
                delete std::exchange(m_viewModel, nullptr);
                if (m_cover)
                    m_cover->release();
                return;
            }
            // Drags that begin in the scene are handed to the host window. The signals carry no
            // position, so the global cursor position is read when they arrive.
            connect(m_viewModel, &RoomSceneViewModel::titleBarDragStarted, this, [this] {
                guarded(kTag, "titleBarDragStarted failed", [this] {
                    if (WindowBase* host = WindowBase::of(this))
                        host->beginTitleBarDrag(QCursor::pos());
                });
            });
            connect(m_viewModel, &RoomSceneViewModel::titleBarDragMoved, this, [this] {
                guarded(kTag, "titleBarDragMoved failed", [this] {
                    if (WindowBase* host = WindowBase::of(this))
                        host->moveTitleBarDrag(QCursor::pos());
                });
            });
            connect(m_viewModel, &RoomSceneViewModel::titleBarDragEnded, this, [this] {
                guarded(kTag, "titleBarDragEnded failed", [this] {
                    if (WindowBase* host = WindowBase::of(this))
                        host->endTitleBarDrag();
                });
            });
            connectViewModel();
            // Registered before `loadScene` sets the source, so the first frame cannot come and go
            // unnoticed.
            releaseCoverOnFirstFrame();
            // Lets `eventFilter` see the scene widget's Leave and Paint events.
            m_quickWidget->installEventFilter(this);
            m_quickWidget->setGeometry(rect());
            ensureTopLeftBar();
            ensureTitleBar();
            m_quickWidget->show();
            updateRoundedCorner();
        }
        if (chipsBuilt) {
            // Each entry is a new exposure of the chips.
            m_coinChip->setReportContext(kChipScene, kChipFrom, int(pageId()));
            if (m_tokenChip)
                m_tokenChip->setReportContext(kChipScene, kChipFrom, int(pageId()));
        }
        // State left from the previous visit is cleared before the scene loads or shows again.
        m_viewModel->resetState();
        updateAnimations(window()->isActiveWindow());
        loadScene();
        // Has a guard of its own, so a failed background does not stop the icons, the red dot and
        // the reports below; the outer guard would abandon them.
        guarded(kTag, "refreshBackground failed",
                [&] { m_viewModel->refreshBackground(agentId, m_agents); });
        m_viewModel->refreshIconPaths();
        guarded(kTag, "refreshUserRights failed", [this] { m_viewModel->refreshUserRights(); });

        RedDotService& dots = m_redDots;
        // Shows what the service already knows, with an unknown state counting as no dot. The
        // request below brings a newer value later through `redDotUpdated`.
        setMailboxRedDot(dots.hasState(RedDotPos::RED_POS_SITE_MSG)
                         && dots.hasRedDot(RedDotPos::RED_POS_SITE_MSG));
        dots.fetchRedDotInfo({RedDotPos::RED_POS_SITE_MSG});

        // False means the last session was never closed, and then the three exposures are not
        // repeated.
        if (m_reporter->openSession()) {
            m_reporter->reportPageExpose();
            m_reporter->reportSettingBtnExpose();
            m_reporter->reportFeedbackBtnExpose();
        }
        writeLog(LogInfo, kTag, "场景房间已打开");
    });
}

// Creates the scene widget and gives it its fonts, properties and image provider, but no source;
// `loadScene` does that. False only when no Quick kit is available.
bool RoomScenePage::initQuickWidget()
{
    // The card's texts name their faces as the product's font table does; here they are the
    // system's CJK fonts.
    for (const auto& [scene, style] : kSceneFaces) {
        // A style without a known family gets no substitution, which leaves Qt's usual font
        // matching in place.
        if (const QString family = FontManager::family(style); !family.isEmpty())
            QFont::insertSubstitution(QString::fromLatin1(scene), family);
    }
    QuickKit* kit = sharedQuickKit();
    if (!kit)
        return false;
    m_scene = kit->createScene(contentArea());
    m_quickWidget = m_scene->widget();
    m_quickWidget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_quickWidget->setAttribute(Qt::WA_MouseTracking);
    m_scene->keepGraphicsWhenHidden();
    // Context properties have to be in place before the source is loaded, because the scene's
    // bindings look up `vm` and `colours` as they are created.
    m_scene->setContextProperty(QStringLiteral("vm"), m_viewModel);
    m_scene->setContextProperty(QStringLiteral("colours"), Palette::sceneColours());
    // The lambda holds the image source through a shared pointer, so the source lives as long as
    // the provider keeps the lambda.
    m_scene->addImageProvider(QStringLiteral("cached"),
                              [source = std::make_shared<uiutils::CachedImageSource>(window())](
                                  const QString& id, QSize* size, const QSize& requested) {
                                  return source->requestPixmap(id, size, requested);
                              });
    return true;
}

QQuickWidget* RoomScenePage::quickWidget() const
{
    // `m_quickWidget` doubles as the sign that the scene was built; `m_scene` is set just before
    // it.
    return m_quickWidget ? m_scene->quickWidget() : nullptr;
}

void RoomScenePage::paintEvent(QPaintEvent* event)
{
    // Until the scene exists, the page paints the cover's picture so that it looks like the page
    // being left. Without a cover, or once the scene is there, normal painting applies.
    if (m_quickWidget || !m_cover) {
        BaseWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The picture is aligned with the window, not the page. For a page at (0, 40) in its window it
    // is drawn from (0, -40), so each part stays where it was.
    painter.drawPixmap(-mapTo(window(), QPoint(0, 0)), m_cover->picture());
}

bool RoomScenePage::waitForCover()
{
    // There is something to wait for only before the first build, and only while a cover exists
    // that is not yet on screen.
    if (m_quickWidget || !m_cover || m_cover->isOnScreen())
        return false;
    // The exchange makes the connections once, however many shows arrive during the wait.
    if (!std::exchange(m_waitingForCover, true)) {
        const auto resume = [this] {
            // Both signals can fire for one cover, and clearing the flag lets only the first
            // resume the entry. If the page was hidden meanwhile, its next show enters again.
            if (!std::exchange(m_waitingForCover, false) || !isVisible())
                return;
            enter(UserConfig::getCurrentAgentId());
        };
        connect(m_cover, &WindowCover::onScreen, this, resume);
        connect(m_cover, &QObject::destroyed, this, resume);
    }
    return true;
}

void RoomScenePage::releaseCoverOnFirstFrame()
{
    if (!m_cover || !m_scene)
        return;
    // Releasing any earlier would uncover the window before the scene has drawn something to show.
    m_scene->onFrameRendered(
        this,
        [this] {
            // Checked again here, because the cover may have gone between registration and the
            // first frame.
            if (m_cover)
                m_cover->release();
        },
        true);
}

void RoomScenePage::loadScene()
{
    if (!m_quickWidget)
        return;
    // A loaded scene is kept across entries, while one that failed to load is tried again on the
    // next entry.
    if (m_scene->status() != QuickScene::Status::Ready)
        m_scene->setSource(QUrl(QString::fromLatin1(kSceneUrl)));
    if (m_scene->status() == QuickScene::Status::Error) {
        const QStringList errors = m_scene->errors();
        const QString text =
            errors.isEmpty() ? QStringLiteral("unknown qml error") : errors.first();
        writeLog(LogWarning, kTag, "RoomScene.qml load failed: %s", qUtf8Printable(text));
        return;
    }
    // The corner values were worked out during the build, before there was a root object to
    // receive them, so they are applied again now.
    applyRoundedCorner();
    // Set only if the native bar was really created, since its construction is guarded and can
    // fail.
    if (m_topLeftBar && m_scene->rootObject())
        m_scene->rootObject()->setProperty("nativeTopBar", true);
}

void RoomScenePage::updateRoundedCorner()
{
    const QWidget* top = window();
    // A maximised or full-screen window reaches the screen's edges, so its corners stay square.
    m_roundedEnabled = top && !top->isMaximized() && !top->isFullScreen();
    m_cornerRadius = 8.0;
    applyRoundedCorner();
}

void RoomScenePage::applyRoundedCorner()
{
    QObject* root = m_scene ? m_scene->rootObject() : nullptr;
    // Without a loaded root the values just stay in the members, and `loadScene` applies them
    // later.
    if (!root)
        return;
    root->setProperty("roundedEnabled", m_roundedEnabled);
    root->setProperty("cornerRadius", m_cornerRadius);
}

void RoomScenePage::onHostWindowStateChanged()
{
    // Corners, the maximise button and the strip's layout all depend on the window state and are
    // refreshed together.
    updateRoundedCorner();
    if (m_windowControls)
        m_windowControls->setMaximizedState(window()->isMaximized());
    layoutTitleBar();
}

void RoomScenePage::onHostGeometrySettled()
{
    // Also the slot of the resize timer. Calling it when nothing is frozen has no effect.
    endResizeFreeze();
}

void RoomScenePage::connectViewModel()
{
    RoomSceneViewModel* vm = m_viewModel;
    // Connects a view-model signal to a handler run inside `guarded`, so an exception is logged
    // under `what` and does not escape into Qt's signal delivery. The handler is captured by value
    // because this function's locals are gone when the signal fires.
    const auto on = [this](auto signal, const char* what, auto handler) {
        connect(m_viewModel, signal, this, [what, handler](auto... arguments) {
            guarded(kTag, what, [&] { handler(arguments...); });
        });
    };
    // The report session is closed before the page asks to be left, so listeners that act on the
    // signal at once find it already ended. The hide that follows closes it again without effect.
    on(&RoomSceneViewModel::requestExit, "requestExit handler failed", [this] {
        m_viewModel->resetState();
        closeReportSession();
        emit goBackRequested();
    });
    on(&RoomSceneViewModel::requestOpenSettings, "requestOpenSettings failed",
       [this] { emit settingsRequested(kSettingsGeneralTab); });
    // The click is reported before the selection opens, while this page's session is still open.
    on(&RoomSceneViewModel::requestSwitchRole, "requestSwitchRole failed", [this] {
        if (m_reporter)
            m_reporter->reportBotChangeBtnClick();
        m_windows.openBotSelection();
    });
    on(&RoomSceneViewModel::requestToast, "show toast failed",
       [this](const QString& message) { ToastWidget::show(this, message, kToastMs, false); });
    on(&RoomSceneViewModel::requestOpenPassport, "showPassportCard failed",
       [this] { showPassportCard(); });
    on(&RoomSceneViewModel::requestOpenMemberCenter, "open member center failed", [this] {
        ToastWidget::show(this, QString::fromUtf8(kMemberCenterNotice), kToastMs, false);
    });
    on(&RoomSceneViewModel::requestOpenFeedback, "open feedback page failed",
       [this] { FeedbackUtils::openFeedbackPage(this); });
    // The request comes from the user's click, so it is reported; `openMailboxByRoute` opens the
    // mailbox without a report.
    on(&RoomSceneViewModel::requestOpenMailbox, "open mailbox failed",
       [this] { openMailbox(true); });
    on(&RoomSceneViewModel::hoverButtonExposeRequested, "hoverButtonExposeRequested handler failed",
       [this](int id) {
           if (m_reporter)
               m_reporter->reportHoverButtonExpose(id);
       });
    on(&RoomSceneViewModel::hoverButtonClickRequested, "hoverButtonClickRequested handler failed",
       [this](int id) {
           if (m_reporter)
               m_reporter->reportHoverButtonClick(id);
       });
    on(&RoomSceneViewModel::settingBtnClickRequested, "settingBtnClickRequested handler failed",
       [this] {
           if (m_reporter)
               m_reporter->reportSettingBtnClick();
       });
    on(&RoomSceneViewModel::feedbackBtnClickRequested, "feedbackBtnClickRequested handler failed",
       [this] {
           if (m_reporter)
               m_reporter->reportFeedbackBtnClick();
       });
    connect(&m_redDots, &RedDotService::redDotUpdated, this, [this](RedDotPos pos, bool hasRedDot) {
        guarded(kTag, "setMailboxRedDot failed", [&] {
            // The service announces every position through the same signal; updates for the others
            // must not touch the mailbox dot.
            if (pos == RedDotPos::RED_POS_SITE_MSG)
                setMailboxRedDot(hasRedDot);
        });
    });
    // The view model is the connection's context, so Qt drops the connection when it is deleted
    // and the captured pointer is not used afterwards.
    connect(&UserSession::instance(), &UserSession::userInfoChanged, vm,
            [vm] { guarded(kTag, "refreshUserRights failed", [vm] { vm->refreshUserRights(); }); });
}

// The dot is set both in the native bar and in the view model. Either may still be missing, and is
// then skipped.
void RoomScenePage::setMailboxRedDot(bool hasRedDot)
{
    guarded(kTag, "setMailboxRedDot failed", [&] {
        if (m_topLeftBar)
            m_topLeftBar->setRedDot(hasRedDot);
        if (m_viewModel)
            m_viewModel->setMailboxRedDot(hasRedDot);
    });
}

void RoomScenePage::ensureTopLeftBar()
{
    if (m_topLeftBar)
        return;
    guarded(kTag, "ensureTopLeftBar failed", [this] {
        m_topLeftBar = new RoomTopLeftBar(contentArea());
        connect(m_topLeftBar->settingButton(), &QPushButton::clicked, this, [this] {
            guarded(kTag, "setting button click failed", [this] {
                if (!m_viewModel)
                    return;
                // Native buttons act through the same view model as the scene. The click is
                // reported before settings open.
                m_viewModel->reportSettingBtnClick();
                m_viewModel->openSettings();
            });
        });
        connect(m_topLeftBar->feedbackButton(), &QPushButton::clicked, this, [this] {
            guarded(kTag, "feedback button click failed", [this] {
                if (!m_viewModel)
                    return;
                m_viewModel->reportFeedbackBtnClick();
                m_viewModel->openFeedback();
            });
        });
        connect(m_topLeftBar->mailboxButton(), &QPushButton::clicked, this, [this] {
            guarded(kTag, "mailbox button click failed", [this] {
                if (m_viewModel)
                    m_viewModel->openMailbox();
            });
        });
        layoutTopLeftBar();
    });
}

void RoomScenePage::layoutTopLeftBar()
{
    if (m_topLeftBar)
        m_topLeftBar->layout();
}

void RoomScenePage::ensureTitleBar()
{
    guarded(kTag, "ensureTitleBar failed", [this] {
        // Each widget is created only if it is missing, then all are shown and placed together.
        if (!m_windowControls) {
            m_windowControls = new WindowControlWidget(contentArea());
            connect(m_windowControls, &WindowControlWidget::minimizeRequested, this,
                    [this] { handleMinimizeButton(); });
            connect(m_windowControls, &WindowControlWidget::maximizeRequested, this,
                    [this] { handleMaximizeButton(); });
            connect(m_windowControls, &WindowControlWidget::closeRequested, this,
                    [this] { handleCloseButton(); });
            // Sets the starting state only; later changes come through `onHostWindowStateChanged`.
            m_windowControls->setMaximizedState(window()->isMaximized());
        }
        if (!m_coinChip)
            m_coinChip = new MembershipCoinChip(m_commerce, this, kChipScene, kChipFrom,
                                                int(pageId()), contentArea());
        if (!m_tokenChip)
            m_tokenChip = new MembershipTokenChip(m_commerce, this, kChipScene, kChipFrom,
                                                  int(pageId()), contentArea());
        m_windowControls->show();
        m_coinChip->show();
        m_tokenChip->show();
        layoutTitleBar();
    });
}

void RoomScenePage::layoutTitleBar()
{
    layoutTopLeftBar();
    if (!m_windowControls)
        return;
    const DesignScale::Scaler px(this);
    const int controlsWidth = px(kControlsWidth);
    // Anchored to the right edge. At scale 1 in a page 1280 wide, the controls start at 1280 - 190
    // - 18 = 1072.
    m_windowControls->setGeometry(width() - controlsWidth - px(kControlsRight), px(kControlsTop),
                                  controlsWidth, px(kControlsHeight));
    m_windowControls->raise();
    const int chipWidth = px(kChipWidth);
    const int chipHeight = px(kChipHeight);
    // Centres the chips on the controls' height: 13 + (62 - 40) / 2 = 24 at scale 1.
    const int chipTop = px(kControlsTop) + (px(kControlsHeight) - chipHeight) / 2;
    // Chips are placed from right to left. With the controls at 1072, the coin chip starts at 1072
    // - 24 - 173 = 875 and the token chip at 875 - 30 - 173 = 672.
    int chipX = m_windowControls->x() - px(kChipControlsGap) - chipWidth;
    for (MembershipAssetChip* chip : {static_cast<MembershipAssetChip*>(m_coinChip),
                                      static_cast<MembershipAssetChip*>(m_tokenChip)}) {
        if (chip) {
            chip->setGeometry(chipX, chipTop, chipWidth, chipHeight);
            chip->updateScale();
            chip->raise();
        }
        // Steps on even when a chip is missing, so the other keeps its usual place.
        chipX -= px(kChipGap) + chipWidth;
    }
}

void RoomScenePage::showPassportCard()
{
    guarded(kTag, "showPassportCard failed", [this] {
        // The mask is built once and reused, while the card is created anew for each opening. The
        // object name confines the style to the mask itself.
        if (!m_passportMask) {
            auto* mask = new QWidget(contentArea());
            mask->setObjectName(QStringLiteral("passportMask"));
            mask->setAttribute(Qt::WA_StyledBackground);
            mask->setStyleSheet(
                StyleSheet::fill(Palette::kRoomPassportMask, "QWidget#passportMask"));
            mask->installEventFilter(this);
            m_passportMask = mask;
        }
        // Removes a card that is still open. This also hides the mask, so the mask has to be shown
        // after this call.
        closePassportCard();
        auto* card = new PassportInfoWidget(contentArea(), PassportFromRoomScene);
        m_passportCard = card;
        // When the card finishes, it is closed and the user's rights are read again.
        connect(card, &PassportInfoWidget::passportFinished, this, [this] {
            guarded(kTag, "passportFinished handler failed", [this] {
                closePassportCard();
                if (m_viewModel)
                    m_viewModel->refreshUserRights();
            });
        });
        const UserSession::UserInfo user = UserSession::instance().userInfo();
        const int idType = int(user.user_id_type());
        // The form is filled in beforehand for these two id types only; for others it opens blank.
        // A gender outside 0 to 2 is not passed on.
        if (idType == 1 || idType == 2) {
            card->setDefaultNickname(QString::fromStdString(user.name()));
            const int gender = int(user.gender());
            if (gender >= 0 && gender <= 2)
                card->selectGender(gender);
        }
        // Needs both pointers set, and runs before the widgets are shown so that they appear in
        // their final place.
        layoutPassportCard();
        m_passportMask->show();
        // The mask is raised first and the card after it, which leaves the card on top and
        // everything else beneath the mask.
        m_passportMask->raise();
        card->show();
        card->raise();
    });
}

void RoomScenePage::layoutPassportCard()
{
    // Called on each resize, so it has to accept that no card is open.
    if (!m_passportMask || !m_passportCard)
        return;
    m_passportMask->setGeometry(rect());
    const DesignScale::Scaler px(this);
    const int cardWidth = px(kPassportWidth);
    const int cardHeight = px(kPassportHeight);
    // Centres the card: at scale 1 in a 1920 by 1080 page it lands at (418, 190).
    m_passportCard->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth,
                                cardHeight);
}

void RoomScenePage::closePassportCard()
{
    if (m_passportCard) {
        m_passportCard->hide();
        // The card's own `passportFinished` signal can lead here, so deleting it at once would
        // destroy an object that is still emitting. Hiding it first makes it vanish immediately.
        m_passportCard->deleteLater();
        m_passportCard.clear();
    }
    if (m_passportMask)
        m_passportMask->hide();
}

void RoomScenePage::openMailbox(bool reportClick)
{
    guarded(kTag, "open mailbox failed", [&] { askForMailbox(reportClick); });
}

void RoomScenePage::openMailboxByRoute()
{
    guarded(kTag, "open mailbox by route failed", [this] { askForMailbox(false); });
}

void RoomScenePage::askForMailbox(bool reportClick)
{
    // The click is reported before the signal, whose receivers may leave this page and end the
    // session.
    if (reportClick && m_reporter)
        m_reporter->reportEmailBtnClick();
    emit mailboxRequested();
}

bool RoomScenePage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_quickWidget && type == QEvent::Leave) {
        // The scene may not learn by itself that the pointer has left, so its hover state is reset
        // explicitly. The method is looked up first, because a scene without it would make the
        // call fail with a warning.
        if (QObject* root = m_scene->rootObject();
            root && root->metaObject()->indexOfMethod("forceResetHover()") >= 0)
            QMetaObject::invokeMethod(root, "forceResetHover", Qt::DirectConnection);
    }
    // `checkOverlayHide` waits for this flag before it takes the snapshot away.
    if (watched == m_quickWidget && type == QEvent::Paint)
        m_scenePainted = true;
    if (m_passportMask && watched == m_passportMask && type == QEvent::MouseButtonPress) {
        closePassportCard();
        // The press is swallowed, so the click that dismisses the card does not also act on what
        // lies under the mask.
        return true;
    }
    if (watched == window()
        && (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)) {
        // The state is taken from the event itself, not from asking the window during the change.
        guarded(kTag, "setWindowActive failed",
                [&] { updateAnimations(type == QEvent::WindowActivate); });
    }
    return BaseWidget::eventFilter(watched, event);
}

void RoomScenePage::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    layoutPassportCard();
    layoutTitleBar();
    if (!m_quickWidget)
        return;
    // While frozen, only the snapshot follows the window. Restarting the timer ends the freeze
    // `kResizeEndMs` after the last resize, not after the first.
    if (m_resizeFrozen) {
        m_snapshotOverlay->setGeometry(rect());
        m_resizeEndTimer->start();
        return;
    }
    const QSize current = m_quickWidget->size();
    // Freezing is for a visible page in an interactive window move or resize, with a usable old
    // size that really changes. If no snapshot can be taken, the scene is resized directly below.
    if (isVisible() && isHostInSizeMove(this) && current.width() > 0 && current.height() > 0
        && current != size() && beginResizeFreeze())
        return;
    m_quickWidget->setGeometry(rect());
}

bool RoomScenePage::beginResizeFreeze()
{
    if (!m_quickWidget || !m_scene->rootObject())
        return false;
    return guarded(kTag, "beginResizeFreeze failed", false, [this] {
        // The timer may still be running from the last resize, and would hide the new snapshot.
        if (m_overlayHideTimer)
            m_overlayHideTimer->stop();
        // Taken while the scene still has its old size, so the picture shows a finished frame.
        const QImage frame = m_scene->grabFramebuffer();
        if (frame.isNull())
            return false;
        QPixmap pixmap = QPixmap::fromImage(frame);
        // The frame is in device pixels. At a ratio of 2 an 800 by 600 widget gives 1600 by 1200,
        // and setting the ratio makes it draw at 800 by 600 again.
        pixmap.setDevicePixelRatio(m_quickWidget->devicePixelRatioF());
        // Overlay and timer are created together, so `resizeEvent` can use both without a check
        // once the freeze is set.
        if (!m_snapshotOverlay) {
            m_snapshotOverlay = new SnapshotOverlay(contentArea());
            m_resizeEndTimer = new QTimer(this);
            m_resizeEndTimer->setSingleShot(true);
            m_resizeEndTimer->setInterval(kResizeEndMs);
            connect(m_resizeEndTimer, &QTimer::timeout, this,
                    &RoomScenePage::onHostGeometrySettled);
        }
        m_snapshotOverlay->setSnapshot(pixmap, QSizeF(m_quickWidget->size()));
        m_snapshotOverlay->update();
        m_snapshotOverlay->setGeometry(rect());
        m_snapshotOverlay->show();
        m_snapshotOverlay->raise();
        layoutTopLeftBar();
        // The snapshot was just raised above its siblings. An open mask, then its card, then the
        // window controls are put back over it, and this order keeps the card above its mask.
        if (m_passportMask && m_passportMask->isVisible())
            m_passportMask->raise();
        if (m_passportCard && m_passportCard->isVisible())
            m_passportCard->raise();
        if (m_windowControls)
            m_windowControls->raise();
        // Set before the animations are updated, because `updateAnimations` reads it to stop them
        // while the snapshot is shown.
        m_resizeFrozen = true;
        updateAnimations(window()->isActiveWindow());
        m_resizeEndTimer->start();
        return true;
    });
}

void RoomScenePage::endResizeFreeze()
{
    guarded(kTag, "endResizeFreeze failed", [this] {
        if (!m_resizeFrozen)
            return;
        // Cleared before `updateAnimations`, which would otherwise keep the animations stopped.
        m_resizeFrozen = false;
        m_resizeEndTimer->stop();
        // The scene takes its final size in one step, with the snapshot still covering it.
        m_quickWidget->setGeometry(rect());
        updateAnimations(window()->isActiveWindow());
        if (!m_snapshotOverlay)
            return;
        // A hidden page is not painted, so waiting for a paint would be pointless and the snapshot
        // goes at once.
        if (!isVisible()) {
            if (m_overlayHideTimer)
                m_overlayHideTimer->stop();
            m_snapshotOverlay->hide();
            return;
        }
        // Cleared before the repaint is requested, so a paint from before the resize does not
        // count as the new one.
        m_scenePainted = false;
        m_quickWidget->update();
        if (!m_overlayHideTimer) {
            m_overlayHideTimer = new QTimer(this);
            m_overlayHideTimer->setInterval(kOverlayCheckMs);
            connect(m_overlayHideTimer, &QTimer::timeout, this, &RoomScenePage::checkOverlayHide);
        }
        // Starts the time limit after which the snapshot is removed even without a paint.
        m_unfreezeClock.start();
        m_overlayHideTimer->start();
    });
}

void RoomScenePage::checkOverlayHide()
{
    const qint64 elapsed = m_unfreezeClock.isValid() ? m_unfreezeClock.elapsed() : 0;
    // The snapshot stays during a new freeze, or until the scene has painted or `kOverlayMaxMs`
    // has passed. The limit keeps a scene that never repaints from staying covered.
    if (m_resizeFrozen || (!m_scenePainted && elapsed < kOverlayMaxMs))
        return;
    m_overlayHideTimer->stop();
    m_snapshotOverlay->hide();
}

void RoomScenePage::updateAnimations(bool windowActive)
{
    // The scene's endless animations run only while the user can see them: the window active,
    // the room shown, and no snapshot standing in for it during a resize.
    if (m_viewModel)
        m_viewModel->setWindowActive(windowActive && isVisible() && !m_resizeFrozen);
}

void RoomScenePage::closeReportSession()
{
    if (m_reporter)
        m_reporter->closeSession();
}

void RoomScenePage::hideEvent(QHideEvent* event)
{
    BaseWidget::hideEvent(event);
    // Building the first scene can hide the page for a moment. That is not a departure, and
    // `enter` ignores the matching show in the same way.
    if (m_building)
        return;
    // The page is already invisible here, so this removes the snapshot immediately and does not
    // wait for a paint.
    endResizeFreeze();
    if (m_viewModel) {
        m_viewModel->resetState();
        updateAnimations(false);
    }
    // Covers departures that did not start with the scene's exit request, so the next entry can
    // open a new session.
    closeReportSession();
}

}
