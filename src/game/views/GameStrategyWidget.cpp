#include "game/views/GameStrategyWidget.h"

#include "core/log/Log.h"
#include "game/PlayMediaUrlService.h"
#include "game/views/StrategyAutoWakeSwitch.h"
#include "game/views/StrategyBarLayout.h"
#include "game/views/StrategyGeometryLog.h"
#include "game/views/StrategyStacking.h"
#include "game/views/StrategyStyle.h"
#include "game/views/StrategyTexts.h"
#include "game/views/VideoControlOverlay.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageView.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QWindow>

#include <optional>

namespace lumiaro {
namespace {

constexpr int kSettleMs = 80;
constexpr int kImagePage = 0;
constexpr int kVideoPage = 1;

static_assert(int(StrategyContent::Type::Empty) == GameStrategyWidget::Empty
              && int(StrategyContent::Type::Video) == GameStrategyWidget::Video
              && int(StrategyContent::Type::Image) == GameStrategyWidget::Image);

int R(double value)
{
    return DesignScale::roundAway(value);
}

void applyButtonIcon(QPushButton* button, const char* name)
{
    const QString normal =
        QStringLiteral(":/Lumiaro/resources/video_window_%1_normal.png").arg(name);
    const QString hover = QStringLiteral(":/Lumiaro/resources/video_window_%1_hover.png").arg(name);
    if (button->width() < 1 || button->height() < 1) {
        writeLog(LogWarning, "HiDpiIcon", "ApplyAutoSized called on zero-sized button, skip");
        return;
    }
    HiDpiIcon::Apply(button, normal, hover, button->width(), button->height(),
                     button->devicePixelRatioF());
}

}

GameStrategyWidget::GameStrategyWidget(PlayMediaUrlService& pending)
    : m_media(pending)
    , m_fit(*this, StrategyFit::Window{
                       .moving = [this] { return m_pointer->dragging() || m_pointer->sizing(); },
                       .scaleContent = [this](double x) { applyScale(x); },
                   })
    , m_geometryLog(*this,
                    [this]() -> std::optional<QSize> {
                        if (contentType() != Video)
                            return std::nullopt;
                        const QVideoSink* sink = m_player->controller()->player()->videoSink();
                        return sink ? sink->videoSize() : QSize();
                    })
    , m_restack(*this, &StrategyStacking::raiseFloatPopupsAbove)
{
    // Outside the desktop's window management, as every window that floats over a game here: the
    // window alone decides where it goes, how large it is and what lies above it, and nothing
    // minimizes or maximizes it or lists it in a task bar.
    setWindowFlags(platform::floatingWindowFlags() | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Palette::kBlack);
    colours.setColor(QPalette::WindowText, Palette::kWhite);
    colours.setColor(QPalette::ButtonText, Palette::kWhite);
    setPalette(colours);
    setMinimumSize(0, 0);
    setObjectName(QStringLiteral("gameStrategyWidget"));
    setWindowTitle(tr("游戏攻略"));
    setAccessibleName(tr("游戏攻略窗口"));

    followMedium();
    buildPages();
    m_errorLabel = new StrategyErrorCover(this);
    connect(m_errorLabel, &StrategyErrorCover::retryRequested, &m_content, &StrategyContent::retry);

    buildBottomBar();
    buildActionBar();

    connect(m_player, &media::VideoPlayerWidget::errorOccurred, this,
            [this](const QString& message) {
                m_content.videoFailed(message,
                                      m_player->contentType() == media::VideoPlayerWidget::Video);
            });
    m_basePixelSize = std::max(1, QFontInfo(font()).pixelSize());
    m_baseSpacing = std::max(0, m_player->layout() ? m_player->layout()->spacing() : 0);

    followPointer();
    connect(&m_fit, &StrategyFit::sizeSaved, this, &GameStrategyWidget::sizeSaved);
    connect(&m_fit, &StrategyFit::positionSaved, this, &GameStrategyWidget::positionSaved);
    m_fit.bindScreen(nullptr);
    relayout();
}

/// The settling after a change of geometry, what the content tells, the close after a video
/// ended, and what the player tells of the current video.
void GameStrategyWidget::followMedium()
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &GameStrategyWidget::settle);
    connect(&m_content, &StrategyContent::typeChanged, this,
            [this](StrategyContent::Type type) { emit contentTypeChanged(ContentType(type)); });
    connect(&m_content, &StrategyContent::imageLoaded, this, &GameStrategyWidget::imageLoaded);
    connect(&m_content, &StrategyContent::failed, this, &GameStrategyWidget::errorOccurred);
    connect(&m_autoClose, &StrategyAutoClose::due, this, [this](quint64 requestId) {
        if (!m_content.followsVideo(requestId)
            || m_player->contentType() != media::VideoPlayerWidget::Video)
            return;
        if (StrategyVideoWatch::restsAfterEnd(*m_player->controller()->player()))
            close();
    });
    connect(&m_videoWatch, &StrategyVideoWatch::loadingChanged, &m_content,
            &StrategyContent::videoLoading);
    connect(&m_videoWatch, &StrategyVideoWatch::invalid, &m_content,
            &StrategyContent::videoInvalid);
    connect(&m_videoWatch, &StrategyVideoWatch::ended, this, [this](quint64 requestId) {
        if (m_content.followsVideo(requestId))
            m_autoClose.ended(requestId);
    });
    connect(&m_videoWatch, &StrategyVideoWatch::playing, this, [this](quint64 requestId) {
        if (m_content.followsVideo(requestId))
            m_autoClose.playing();
    });
    connect(&m_videoWatch, &StrategyVideoWatch::seeked, this, [this](quint64 requestId) {
        if (m_content.followsVideo(requestId))
            m_autoClose.cancel();
    });
}

/// The image page and the video page, stacked over the whole window.
void GameStrategyWidget::buildPages()
{
    m_stack = new QStackedWidget(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView = new ImageView(m_stack);
    m_imageView->setObjectName(QStringLiteral("videoPlayerImageLayer"));
    m_imageView->setTextFormat(Qt::PlainText);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setStyleSheet(StrategyStyle::image());
    m_imageView->setMinimumSize(1, 1);
    m_imageView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView->setFocusPolicy(Qt::NoFocus);
    m_imageView->setText(StrategyTexts::choose());
    m_imageConnection = connect(
        m_imageView, &ImageView::loadFinished, this,
        [this](const QUrl& source, ImageError error) { m_content.imageFinished(source, error); });
    m_player = new media::VideoPlayerWidget(m_stack);
    m_player->statusLabel()->hide();
    m_player->controlBar()->hide();
    m_player->setAutoFillBackground(false);
    m_stack->insertWidget(kImagePage, m_imageView);
    m_stack->insertWidget(kVideoPage, m_player);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
}

/// The bottom bar, a window of its own over the bottom edge: the playback controls, a
/// separator and the automatic-opening switch.
void GameStrategyWidget::buildBottomBar()
{
    m_bottomBar = new VideoControlOverlay(this);
    m_bottomBar->setObjectName(QStringLiteral("videoPlayerBottomBar"));
    m_bottomBar->hide();
    auto* bottom = new QHBoxLayout(m_bottomBar);
    m_controlBar = new media::PlaybackControlWidget(m_bottomBar);
    m_controlBar->setController(m_player->controller());
    m_controlBar->resetProgress();
    m_separator = new QWidget(m_bottomBar);
    m_separator->setObjectName(QStringLiteral("videoPlayerBottomSeparator"));
    m_separator->setStyleSheet(StrategyStyle::separator());
    for (QWidget* kept : {static_cast<QWidget*>(m_controlBar), m_separator}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    m_autoWake = new StrategyAutoWakeSwitch(m_media, m_bottomBar);
    bottom->addWidget(m_controlBar, 1);
    bottom->addSpacing(12);
    bottom->addWidget(m_separator, 0, Qt::AlignVCenter);
    bottom->addSpacing(11);
    bottom->addWidget(m_autoWake, 0, Qt::AlignRight | Qt::AlignVCenter);
}

/// The action bar, a window of its own at the top-right corner: the drag handle and the close
/// button.
void GameStrategyWidget::buildActionBar()
{
    m_actionBar = new VideoControlOverlay(this);
    m_actionBar->setObjectName(QStringLiteral("videoWindowActionBar"));
    m_actionBar->hide();
    auto* actions = new QHBoxLayout(m_actionBar);
    m_dragButton = new QPushButton(m_actionBar);
    m_dragButton->setAccessibleName(QStringLiteral("拖动窗口"));
    m_closeButton = new QPushButton(m_actionBar);
    m_closeButton->setAccessibleName(QStringLiteral("关闭窗口"));
    for (QPushButton* button : {m_dragButton, m_closeButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

/// The pointer over the window and its bars, which the window hands every event of its own
/// widgets for its drag, its corners, its hover and the clicks on its video, and the geometry log
/// as the video's frames arrive.
void GameStrategyWidget::followPointer()
{
    m_videoSurface = m_player->videoSurface();
    m_geometryLog.setSurface(m_videoSurface);
    m_pointer = std::make_unique<StrategyPointer>(
        *this, *m_dragButton, m_videoSurface.data(),
        std::initializer_list<QWidget*>{m_bottomBar, m_actionBar},
        StrategyPointer::Window{
            .keptOnScreen = [this](QPoint wanted) { return m_fit.clampToScreen(wanted); },
            .screenScale = [this] { return m_fit.screenScale(); },
            .acceptsClicks =
                [this] {
                    return contentType() == Video
                           && StrategyVideoWatch::acceptsClicks(*m_player->controller()->player());
                },
        });
    connect(m_pointer.get(), &StrategyPointer::hoverUpdated, this, &GameStrategyWidget::placeBars);
    connect(m_pointer.get(), &StrategyPointer::sizingStarted, this, [this] {
        m_settleTimer.stop();
        m_bottomBar->hide();
        m_actionBar->hide();
    });
    connect(m_pointer.get(), &StrategyPointer::sizingEnded, this,
            [this] { m_settleTimer.start(); });
    connect(m_pointer.get(), &StrategyPointer::dragReleased, this, &GameStrategyWidget::settle);
    connect(m_pointer.get(), &StrategyPointer::surfaceClicked, this,
            [this] { m_player->controller()->togglePlayback(); });
    connect(m_player->controller(), &media::MediaPlaybackController::sourceChanged, this,
            [this] { m_pointer->endSurfacePress(); });
    connect(m_player, &media::VideoPlayerWidget::videoFrameReady, &m_geometryLog,
            &StrategyGeometryLog::schedule);
    m_dragButton->installEventFilter(this);
    qApp->installEventFilter(this);
}

GameStrategyWidget::~GameStrategyWidget()
{
    m_autoClose.cancel();
    qApp->removeEventFilter(this);
    m_pointer->stopHover();
    m_videoWatch.stop();
    // The player and its controller go with the window's children, after its members: nothing
    // they tell on the way may reach the window any more.
    disconnect(m_player, nullptr, this, nullptr);
    disconnect(m_player->controller(), nullptr, this, nullptr);
    disconnect(m_imageConnection);
    m_imageView->clear();
    m_content.stopLoading();
    m_controlBar->setController(nullptr);
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
    m_pointer->endSurfacePress();
    m_bottomBar->hide();
    m_actionBar->hide();
    saveGeometry();
}

QCheckBox* GameStrategyWidget::autoWakeCheck() const
{
    return m_autoWake->check();
}

bool GameStrategyWidget::playVideo(const QUrl& url)
{
    return m_content.playVideo(url);
}

bool GameStrategyWidget::showImage(const QUrl& url)
{
    return m_content.showImage(url);
}

bool GameStrategyWidget::shown() const
{
    return isVisible() && !isMinimized();
}

void GameStrategyWidget::clear()
{
    m_autoClose.reset();
    m_videoWatch.stop();
    m_pointer->endSurfacePress();
    m_imageView->clear();
    m_controlBar->setContentActive(false);
    m_controlBar->resetProgress();
    m_bottomBar->hide();
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
}

void GameStrategyWidget::showPage(StrategyContent::Type type)
{
    m_errorLabel->hide();
    m_imageView->setText(type == StrategyContent::Type::Empty ? StrategyTexts::choose()
                                                              : StrategyTexts::loading());
    m_stack->setCurrentIndex(type == StrategyContent::Type::Video ? kVideoPage : kImagePage);
}

void GameStrategyWidget::drop()
{
    m_imageView->clear();
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
}

void GameStrategyWidget::showFailure()
{
    m_stack->setCurrentIndex(kImagePage);
    m_errorLabel->showOver(m_stack->geometry());
}

bool GameStrategyWidget::play(const QUrl& url, quint64 requestId)
{
    m_videoWatch.watch(*m_player, requestId);
    return m_player->playUrl(url);
}

QString GameStrategyWidget::imageKey() const
{
    return m_imageView->request().cacheKey();
}

void GameStrategyWidget::loadImage(const ImageRequest& request)
{
    m_imageView->setRequest(request);
}

void GameStrategyWidget::showType(StrategyContent::Type type)
{
    const bool video = type == StrategyContent::Type::Video;
    if (!video)
        m_autoClose.cancel();
    m_controlBar->setContentActive(video);
    if (!video)
        m_controlBar->resetProgress();
    placeBars();
}

void GameStrategyWidget::showLoading(bool visible)
{
    m_controlBar->setLoading(visible);
    m_pointer->updateHover();
}

void GameStrategyWidget::loadingEnded(bool busy)
{
    m_controlBar->setLoading(busy);
    placeBars();
    if (!m_pointer->hoverScheduled())
        m_pointer->scheduleHover();
}

void GameStrategyWidget::endSurfacePress()
{
    m_pointer->endSurfacePress();
}

void GameStrategyWidget::placeBars()
{
    m_controlBar->setVisible(contentType() == Video);
    m_separator->setVisible(contentType() == Video);
    const StrategyBarsShown bars = StrategyBarsShown::of({.shown = isVisible() && !isMinimized(),
                                                          .sizing = m_pointer->sizing(),
                                                          .video = contentType() == Video,
                                                          .image = contentType() == Image,
                                                          .hovered = m_pointer->hovered(),
                                                          .loading = m_content.loadingShown()});
    if (bars.bottom) {
        const int height = m_bottomBar->height();
        m_bottomBar->resize(std::max(1, width() - 2), height);
        m_bottomBar->layout()->activate();
        m_bottomBar->move(geometry().topLeft() + QPoint(1, this->height() - height));
        m_bottomBar->setBottomCornerRadius(m_frame.roundedCorners() ? kFrameRadius : 0);
        m_bottomBar->show();
        m_bottomBar->raise();
    } else {
        m_bottomBar->hide();
    }
    if (!bars.action) {
        m_actionBar->hide();
        return;
    }
    const int d = StrategyBarLayout::actionInset(width());
    m_actionBar->move(geometry().topLeft() + QPoint(width() - d - m_actionBar->width(), d));
    m_actionBar->show();
    m_actionBar->raise();
}

/// The content's fonts and the bars' lengths for the content scale `x`.
void GameStrategyWidget::applyScale(double x)
{
    QFont scaled = font();
    scaled.setPixelSize(std::max(1, R(m_basePixelSize * x)));
    setFont(scaled);
    if (m_player->layout())
        m_player->layout()->setSpacing(R(m_baseSpacing * x));
    const StrategyBarLayout bars = StrategyBarLayout::at(x);
    auto* actions = static_cast<QHBoxLayout*>(m_actionBar->layout());
    actions->setSpacing(bars.actionSpacing);
    actions->setContentsMargins(bars.actionMargins);
    m_actionBar->setFixedSize(bars.action);
    m_actionBar->setCornerRadius(bars.actionRadius);
    for (QPushButton* each : {m_dragButton, m_closeButton})
        each->setFixedSize(bars.button, bars.button);
    applyButtonIcon(m_dragButton, "drag");
    applyButtonIcon(m_closeButton, "close");

    m_bottomBar->setFixedHeight(bars.bottomHeight);
    auto* bottom = static_cast<QHBoxLayout*>(m_bottomBar->layout());
    bottom->setContentsMargins(bars.bottomSide, 0, bars.bottomSide, 0);
    bottom->setSpacing(0);
    if (auto* before = bottom->itemAt(1)->spacerItem())
        before->changeSize(bars.spacerBefore, 0);
    if (auto* after = bottom->itemAt(3)->spacerItem())
        after->changeSize(bars.spacerAfter, 0);
    m_controlBar->setScale(x);
    m_separator->setFixedSize(bars.separator);
    m_autoWake->applyLayout(bars);
    const QFont text = FontManager::font(FontManager::Regular, bars.textFont);
    m_errorLabel->setFont(text);
    m_imageView->setFont(text);
    m_bottomBar->layout()->activate();
}

void GameStrategyWidget::relayout()
{
    m_fit.relayout();
}

void GameStrategyWidget::applyPreferredWidth(int widthDp)
{
    m_fit.applyPreferredWidth(widthDp);
}

void GameStrategyWidget::setSavedPosition(const QPoint& position)
{
    m_fit.setSavedPosition(position);
}

void GameStrategyWidget::setAnchor(const QRect& anchor, int gap)
{
    m_fit.setAnchor(anchor, gap);
}

void GameStrategyWidget::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        create();
        applyToolWindowStyle();
        if (m_fit.placed())
            relayout();
        else
            m_fit.placeInitially();
    }
    QWidget::setVisible(visible);
}

void GameStrategyWidget::saveGeometry()
{
    m_fit.save();
}

void GameStrategyWidget::settle()
{
    if (!m_fit.steady() || !isVisible())
        return;
    m_fit.bindScreen(screen());
    relayout();
    m_geometryLog.now();
    saveGeometry();
}

bool GameStrategyWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const bool ours = widget && m_pointer->owns(widget);
    // What changes the stacking of this window, its bars or a float popup.
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
    case QEvent::ZOrderChange:
    case QEvent::WinIdChange:
        if (widget && widget->isWindow() && (ours || isFloatPopupWindow(widget)))
            scheduleRestack();
        break;
    default:
        break;
    }
    if (watched == this && type == QEvent::WinIdChange && windowHandle()) {
        applyNativeFrame();
        applyToolWindowStyle();
    }
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (m_pointer->handle(watched, event))
        return true;
    if (widget == m_actionBar && (type == QEvent::Show || type == QEvent::DevicePixelRatioChange))
        m_fit.applyScale();
    if (widget == m_imageView && type == QEvent::DevicePixelRatioChange && contentType() == Image)
        m_imageView->reload();
    return QWidget::eventFilter(watched, event);
}

bool GameStrategyWidget::isFloatPopupWindow(const QWidget* widget)
{
    return StrategyStacking::isFloatPopupWindow(widget);
}

void GameStrategyWidget::scheduleRestack()
{
    m_restack.schedule();
}

void GameStrategyWidget::restack()
{
    m_restack.now();
}

void GameStrategyWidget::applyNativeFrame()
{
    m_frame.apply();
}

/// The window stays out of the task bar; only a refusal of that is told, never shown in the window.
void GameStrategyWidget::applyToolWindowStyle()
{
    if (const std::optional<QString> refused = m_frame.hideFromTaskbar())
        emit errorOccurred(*refused);
}

void GameStrategyWidget::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().window());
}

void GameStrategyWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_pointer->sizing())
        m_settleTimer.start();
    if (m_pointer->sizing())
        m_fit.setPreferredSizeDp(m_pointer->sizingDesignSize(width()));
    if (!m_fit.relayouting() && !m_pointer->sizing())
        m_fit.applyScale();
    applyNativeFrame();
    m_errorLabel->setGeometry(m_stack->geometry());
    placeBars();
    m_pointer->scheduleHover();
}

void GameStrategyWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Some window managers place a new window themselves when it maps; the first placement is
    // ours, so the first move away from it is undone.
    if (isVisible() && !m_pointer->dragging()) {
        if (const std::optional<QPoint> placed = m_fit.moveBack(pos()))
            move(*placed);
    }
    placeBars();
    m_pointer->scheduleHover();
}

void GameStrategyWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_pointer->scheduleHover();
}

void GameStrategyWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_pointer->scheduleHover();
}

void GameStrategyWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyNativeFrame();
    if (!m_screenHookInstalled && windowHandle()) {
        m_screenHookInstalled = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            m_fit.bindScreen(screen);
            relayout();
        });
    }
    m_fit.bindScreen(screen());
    relayout();
    m_content.updateLoading();
    m_pointer->scheduleHover();
    restack();
    // The desktop maps, places and stacks the window a moment after the show; after that a move
    // is the user's.
    QTimer::singleShot(kSettleMs, this, [this] {
        m_fit.desktopSettled();
        restack();
    });
}

void GameStrategyWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
            // Neither the desktop's keys nor its menu minimize or maximize the window.
            QTimer::singleShot(0, this, [this] {
                setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            });
            break;
        }
        relayout();
        m_pointer->updateHover();
        m_content.updateLoading();
        break;
    case QEvent::PaletteChange:
        applyNativeFrame();
        break;
    case QEvent::ActivationChange:
        scheduleRestack();
        break;
    default:
        break;
    }
}

void GameStrategyWidget::closeEvent(QCloseEvent* event)
{
    saveGeometry();
    m_content.close();
    QWidget::closeEvent(event);
}

void GameStrategyWidget::hideEvent(QHideEvent* event)
{
    m_content.endLoading();
    m_pointer->clearHover();
    m_bottomBar->hide();
    m_actionBar->hide();
    m_pointer->endSurfacePress();
    m_pointer->endDrag();
    m_pointer->endSizing();
    m_player->controller()->pause();
    saveGeometry();
    QWidget::hideEvent(event);
}

}
