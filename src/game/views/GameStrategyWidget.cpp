#include "game/views/GameStrategyWidget.h"

#include "game/PlayMediaUrlService.h"
#include "game/views/StrategyBarLayout.h"
#include "game/views/StrategyBars.h"
#include "game/views/StrategyGeometryLog.h"
#include "game/views/StrategyStacking.h"
#include "game/views/VideoControlOverlay.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/imagekit/ImageView.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVideoSink>
#include <QWindow>

#include <optional>

namespace lumiaro {
namespace {

constexpr int kSettleMs = 80;

static_assert(int(StrategyContent::Type::Empty) == GameStrategyWidget::Empty
              && int(StrategyContent::Type::Video) == GameStrategyWidget::Video
              && int(StrategyContent::Type::Image) == GameStrategyWidget::Image);

int R(double value)
{
    return DesignScale::roundAway(value);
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
                        const QVideoSink* sink = player()->controller()->player()->videoSink();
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
    m_pages = std::make_unique<StrategyPages>(*this);
    m_imageConnection = connect(
        m_pages->imageView(), &ImageView::loadFinished, this,
        [this](const QUrl& source, ImageError error) { m_content.imageFinished(source, error); });
    connect(m_pages->errorCover(), &StrategyErrorCover::retryRequested, &m_content,
            &StrategyContent::retry);

    m_bars = std::make_unique<StrategyBars>(*this, player()->controller(), m_media);
    connect(m_bars->closeButton(), &QPushButton::clicked, this, &QWidget::close);

    connect(player(), &media::VideoPlayerWidget::errorOccurred, this,
            [this](const QString& message) {
                m_content.videoFailed(message,
                                      player()->contentType() == media::VideoPlayerWidget::Video);
            });
    m_basePixelSize = std::max(1, QFontInfo(font()).pixelSize());
    m_baseSpacing = std::max(0, player()->layout() ? player()->layout()->spacing() : 0);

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
            || player()->contentType() != media::VideoPlayerWidget::Video)
            return;
        if (StrategyVideoWatch::restsAfterEnd(*player()->controller()->player()))
            close();
    });
    connect(&m_videoWatch, &StrategyVideoWatch::loadingChanged, &m_content,
            &StrategyContent::videoLoading);
    connect(&m_videoWatch, &StrategyVideoWatch::invalid, &m_content,
            &StrategyContent::videoInvalid);
    m_autoClose.follow(m_videoWatch,
                       [this](quint64 requestId) { return m_content.followsVideo(requestId); });
}

/// The pointer over the window and its bars, which the window hands every event of its own
/// widgets for its drag, its corners, its hover and the clicks on its video, and the geometry log
/// as the video's frames arrive.
void GameStrategyWidget::followPointer()
{
    m_videoSurface = player()->videoSurface();
    m_geometryLog.setSurface(m_videoSurface);
    m_pointer = std::make_unique<StrategyPointer>(
        *this, *m_bars->dragButton(), m_videoSurface.data(),
        std::initializer_list<QWidget*>{m_bars->bottomBar(), m_bars->actionBar()},
        StrategyPointer::Window{
            .keptOnScreen = [this](QPoint wanted) { return m_fit.clampToScreen(wanted); },
            .screenScale = [this] { return m_fit.screenScale(); },
            .acceptsClicks =
                [this] {
                    return contentType() == Video
                           && StrategyVideoWatch::acceptsClicks(*player()->controller()->player());
                },
        });
    connect(m_pointer.get(), &StrategyPointer::hoverUpdated, this, &GameStrategyWidget::placeBars);
    connect(m_pointer.get(), &StrategyPointer::sizingStarted, this, [this] {
        m_settleTimer.stop();
        m_bars->hide();
    });
    connect(m_pointer.get(), &StrategyPointer::sizingEnded, this,
            [this] { m_settleTimer.start(); });
    connect(m_pointer.get(), &StrategyPointer::dragReleased, this, &GameStrategyWidget::settle);
    connect(m_pointer.get(), &StrategyPointer::surfaceClicked, this,
            [this] { player()->controller()->togglePlayback(); });
    connect(player()->controller(), &media::MediaPlaybackController::sourceChanged, this,
            [this] { m_pointer->endSurfacePress(); });
    connect(player(), &media::VideoPlayerWidget::videoFrameReady, &m_geometryLog,
            &StrategyGeometryLog::schedule);
    m_bars->dragButton()->installEventFilter(this);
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
    disconnect(player(), nullptr, this, nullptr);
    disconnect(player()->controller(), nullptr, this, nullptr);
    disconnect(m_imageConnection);
    m_pages->imageView()->clear();
    m_content.stopLoading();
    m_bars->controlBar()->setController(nullptr);
    player()->resetPlayback(media::VideoPlayerWidget::Empty);
    m_pointer->endSurfacePress();
    m_bars->hide();
    saveGeometry();
}

VideoControlOverlay* GameStrategyWidget::bottomBar() const
{
    return m_bars->bottomBar();
}

VideoControlOverlay* GameStrategyWidget::actionBar() const
{
    return m_bars->actionBar();
}

QCheckBox* GameStrategyWidget::autoWakeCheck() const
{
    return m_bars->autoWakeCheck();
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
    m_pages->imageView()->clear();
    m_bars->clear();
    player()->resetPlayback(media::VideoPlayerWidget::Empty);
}

void GameStrategyWidget::showPage(StrategyContent::Type type)
{
    m_pages->showPage(type);
}

void GameStrategyWidget::drop()
{
    m_pages->drop();
}

void GameStrategyWidget::showFailure()
{
    m_pages->showFailure();
}

bool GameStrategyWidget::play(const QUrl& url, quint64 requestId)
{
    m_videoWatch.watch(*player(), requestId);
    return player()->playUrl(url);
}

QString GameStrategyWidget::imageKey() const
{
    return m_pages->imageKey();
}

void GameStrategyWidget::loadImage(const ImageRequest& request)
{
    m_pages->loadImage(request);
}

void GameStrategyWidget::showType(StrategyContent::Type type)
{
    const bool video = type == StrategyContent::Type::Video;
    if (!video)
        m_autoClose.cancel();
    m_bars->showVideo(video);
    placeBars();
}

void GameStrategyWidget::showLoading(bool visible)
{
    m_bars->controlBar()->setLoading(visible);
    m_pointer->updateHover();
}

void GameStrategyWidget::loadingEnded(bool busy)
{
    m_bars->controlBar()->setLoading(busy);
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
    const bool video = contentType() == Video;
    m_bars->place(geometry(),
                  StrategyBarsShown::of({.shown = isVisible() && !isMinimized(),
                                         .sizing = m_pointer->sizing(),
                                         .video = video,
                                         .image = contentType() == Image,
                                         .hovered = m_pointer->hovered(),
                                         .loading = m_content.loadingShown()}),
                  video, m_frame.roundedCorners() ? kFrameRadius : 0);
}

/// The content's fonts and the bars' lengths for the content scale `x`.
void GameStrategyWidget::applyScale(double x)
{
    QFont scaled = font();
    scaled.setPixelSize(std::max(1, R(m_basePixelSize * x)));
    setFont(scaled);
    if (player()->layout())
        player()->layout()->setSpacing(R(m_baseSpacing * x));
    m_bars->applyScale(x);
    const QFont text = FontManager::font(FontManager::Regular, StrategyBarLayout::at(x).textFont);
    m_pages->setTextFont(text);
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
    m_restack.notice(widget, type, ours);
    if (watched == this && type == QEvent::WinIdChange && windowHandle()) {
        applyNativeFrame();
        applyToolWindowStyle();
    }
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (m_pointer->handle(watched, event))
        return true;
    if (widget == m_bars->actionBar()
        && (type == QEvent::Show || type == QEvent::DevicePixelRatioChange)) {
        // The bar is a window of its own, whose pixel ratio may change apart from the window's.
        // As the content, it keeps its lengths while a drag or a corner resize moves the window.
        if (!m_fit.moving())
            m_bars->applyActionScale(width() / double(kStrategyContentWidth));
        m_fit.applyScale();
    }
    if (widget == m_pages->imageView() && type == QEvent::DevicePixelRatioChange
        && contentType() == Image)
        m_pages->imageView()->reload();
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
    m_pages->coverPages();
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
    m_bars->hide();
    m_pointer->endSurfacePress();
    m_pointer->endDrag();
    m_pointer->endSizing();
    player()->controller()->pause();
    saveGeometry();
    QWidget::hideEvent(event);
}

}
