/*
 * Plays one video at a time in a panel centred in the dialog, and derives the visibility of its
 * controls from the loading state, a short hold after loading, the pointer and a pending hide.
 * Opening, failing and destruction raise m_generation, so handlers bound to an earlier request
 * return without effect. Loading and pointer changes meet in refreshHoverState, largely through a
 * zero-interval timer that folds bursts into one pass. An event filter on the application turns a
 * press and release on the picture into play or pause. Layout sets the scale first, then places
 * the overlays, and a delayed grab of the backdrop colours the corners.
 */
#include "ui/video/VideoPreviewDialog.h"

#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"
#include "ui/video/VideoStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using lumiaro::media::PlaybackControlWidget;
using lumiaro::media::VideoPlayerWidget;

namespace {

constexpr const char* kTag = "VideoPreviewDialog";
constexpr const char* kCloseNormal = ":/Lumiaro/resources/video_window_close_normal.png";
constexpr const char* kCloseHover = ":/Lumiaro/resources/video_window_close_hover.png";

constexpr int kLoadingHoldMs = 250;
constexpr int kHideDelayMs = 250;
constexpr int kSampleDelayMs = 60;
// Design sizes for a panel kDesignPanelWidth wide. Apart from the alpha they are multiplied by the
// scale: a 350 pixel panel has scale 0.5, and the 50 pixel bar becomes 25.
constexpr int kBarHeight = 50;
constexpr int kBarMargin = 10;
constexpr int kBottomBarAlpha = 179;
constexpr int kCloseSize = 25;
constexpr int kCloseMargin = 10;
constexpr int kErrorFontSize = 16;
/// The same at every scale.
constexpr int kCornerRadius = 8;
/// The strips sampled for the corners lie this far outside the panel.
constexpr int kSampleNear = 3;
constexpr int kSampleFar = 5;
constexpr double kSampleRows = 8;

// Keeps a scaled size from vanishing in a tiny panel: a 25 pixel button at scale 0.01 comes to
// 0.25, and a floor of 1 still leaves one pixel.
int atLeast(int floor, double value)
{
    return std::max(floor, DesignScale::roundAway(value));
}

/// A grab of `area` (dialog coordinates) from the top-level window, as 32-bit RGB.
QImage grabStrip(const QWidget& dialog, const QRect& area)
{
    // Grabbing from the top-level window also captures what that window paints beneath the dialog.
    // The image is in device pixels, so on a scaled screen it has more rows and columns than
    // `area`.
    QWidget* window = dialog.window();
    if (!window || !area.isValid())
        return {};
    const QPoint topLeft = dialog.mapTo(window, area.topLeft());
    return window->grab(QRect(topLeft, area.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}

namespace lumiaro::media {

/// Paints the four corner wedges outside a rounded rectangle in the colours of the backdrop, so
/// that the corners look antialiased where a widget mask cannot be.
class RoundedCornerOverlay : public QWidget {
public:
    using QWidget::QWidget;

    void setRadius(double radius)
    {
        m_radius = radius;
        rebuild();
    }
    double radius() const { return m_radius; }

    const std::array<QColor, 4>& colors() const { return m_cornerColors; }
    void setColors(const std::array<QColor, 4>& colors)
    {
        m_cornerColors = colors;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_hasCorners)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < m_cornerPaths.size(); ++i)
            painter.fillPath(m_cornerPaths[i], m_cornerColors[i]);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        rebuild();
    }

private:
    // Each path starts at the outer corner, runs along one edge to the start of the arc, follows a
    // quarter circle and closes, which leaves the sliver outside the curve. Qt counts angles
    // counter-clockwise from three o'clock, so the top-left arc starts at 90 degrees on the top
    // edge and sweeps 90 to the left edge. The order of the paths must match that of the colours.
    void rebuild()
    {
        const QRectF r = rect();
        const double x = r.x(), y = r.y(), right = x + r.width(), bottom = y + r.height();
        // At most half of either side, so that two wedges cannot overlap: a widget 10 pixels wide
        // with radius 8 gets 5. An empty rectangle gives 0, and nothing is painted.
        const double e = std::min({m_radius, r.width() / 2, r.height() / 2});
        m_hasCorners = e > 0;
        m_cornerPaths = {};
        if (m_hasCorners) {
            const double d = 2 * e;
            QPainterPath& topLeft = m_cornerPaths[0];
            topLeft.moveTo(x, y);
            topLeft.lineTo(x + e, y);
            topLeft.arcTo(QRectF(x, y, d, d), 90, 90);
            topLeft.closeSubpath();
            QPainterPath& topRight = m_cornerPaths[1];
            topRight.moveTo(right, y);
            topRight.lineTo(right, y + e);
            topRight.arcTo(QRectF(right - d, y, d, d), 0, 90);
            topRight.closeSubpath();
            QPainterPath& bottomLeft = m_cornerPaths[2];
            bottomLeft.moveTo(x, bottom);
            bottomLeft.lineTo(x, bottom - e);
            bottomLeft.arcTo(QRectF(x, bottom - d, d, d), 180, 90);
            bottomLeft.closeSubpath();
            QPainterPath& bottomRight = m_cornerPaths[3];
            bottomRight.moveTo(right, bottom);
            bottomRight.lineTo(right - e, bottom);
            bottomRight.arcTo(QRectF(right - d, bottom - d, d, d), 270, 90);
            bottomRight.closeSubpath();
        }
        update();
    }

    double m_radius = 0;
    bool m_hasCorners = false;
    std::array<QPainterPath, 4> m_cornerPaths;
    std::array<QColor, 4> m_cornerColors{Palette::kBlack, Palette::kBlack, Palette::kBlack,
                                         Palette::kBlack};
};

}

using lumiaro::media::RoundedCornerOverlay;

// The initialisers depend on the declaration order of the members: the player needs the panel, and
// the overlays need the player's surface. Among the siblings made here the later ones lie higher,
// so the corner overlay covers the error text, the bar and the close button.
VideoPreviewDialog::VideoPreviewDialog(QWidget* host)
    : OverlayDialog(host)
    , m_panel(new QWidget(this))
    , m_player(new VideoPlayerWidget(m_panel))
    , m_errorLabel(new QLabel(m_player->videoSurface()))
    , m_bottomBar(new QWidget(m_player->videoSurface()))
    , m_controls(new PlaybackControlWidget(m_bottomBar))
    , m_closeButton(new QPushButton(m_player->videoSurface()))
    , m_holdTimer(new QTimer(this))
    , m_refreshTimer(new QTimer(this))
    , m_hideTimer(new QTimer(this))
    , m_sampleTimer(new QTimer(this))
    , m_cornerOverlay(new RoundedCornerOverlay(m_player->videoSurface()))
    , m_surface(m_player->videoSurface())
{
    setObjectName("videoPreviewDialog");
    setAccessibleName(tr("视频播放"));
    setFocusPolicy(Qt::StrongFocus);

    m_holdTimer->setSingleShot(true);
    // With an interval of 0 it fires on a later pass of the event loop, and the hover changes up
    // to then share that one run.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHideDelayMs);
    m_sampleTimer->setSingleShot(true);
    m_sampleTimer->setInterval(kSampleDelayMs);
    connect(m_holdTimer, &QTimer::timeout, this, &VideoPreviewDialog::onHoldTimeout);
    connect(m_hideTimer, &QTimer::timeout, this, &VideoPreviewDialog::onHideTimeout);
    connect(m_sampleTimer, &QTimer::timeout, this, &VideoPreviewDialog::sampleCornerColors);
    connect(m_refreshTimer, &QTimer::timeout, this, &VideoPreviewDialog::refreshHoverState);

    m_panel->setObjectName("videoPreviewPanel");
    m_panel->setAutoFillBackground(false);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_player);
    m_player->setAutoFillBackground(false);
    // The dialog shows m_controls and m_errorLabel in place of the player's own bar and status
    // line.
    m_player->controlBar()->hide();
    m_player->statusLabel()->hide();

    m_errorLabel->setObjectName("videoPreviewErrorLabel");
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    QPalette palette = m_errorLabel->palette();
    palette.setColor(QPalette::WindowText, Palette::kWhite);
    m_errorLabel->setPalette(palette);
    m_errorLabel->setCursor(Qt::PointingHandCursor);
    m_errorLabel->setGeometry(m_surface->rect());
    m_errorLabel->hide();
    m_errorLabel->installEventFilter(this);

    m_bottomBar->setObjectName("videoPreviewBottomBar");
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setStyleSheet(VideoStyle::previewBottomBar(kBottomBarAlpha));
    m_bottomBar->hide();
    auto* barLayout = new QHBoxLayout(m_bottomBar);
    barLayout->setContentsMargins(kBarMargin, 0, kBarMargin, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(m_controls, 1);
    m_controls->setContentActive(false);
    m_controls->setController(m_player->controller());

    m_closeButton->setObjectName("videoPreviewCloseButton");
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setAccessibleName(tr("关闭"));
    connect(m_closeButton, &QPushButton::clicked, this, &VideoPreviewDialog::dismiss);

    m_cornerOverlay->setObjectName("videoPreviewCornerOverlay");
    // The overlay lies above the button, the bar and the picture; without this it would take their
    // clicks.
    m_cornerOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cornerOverlay->setFocusPolicy(Qt::NoFocus);
    m_cornerOverlay->setGeometry(m_surface->rect());

    connect(m_player, &VideoPlayerWidget::errorOccurred, this, &VideoPreviewDialog::onPlayerError);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &VideoPreviewDialog::scheduleHoverRefresh);
    // A press begun on one source must not toggle the next one.
    connect(m_player->controller(), &lumiaro::media::MediaPlaybackController::sourceChanged, this,
            &VideoPreviewDialog::clearPress);

    m_surface->setMouseTracking(true);
    setMouseTracking(true);
    m_panel->setMouseTracking(true);
    // Installed on the application, so that the filter also sees the events of the panel, its
    // surface and the widgets inside them.
    qApp->installEventFilter(this);
    layoutPanel();
}

VideoPreviewDialog::~VideoPreviewDialog()
{
    // Raised first, so that a request handler reached through the reset below returns at once. The
    // bar lets go of the controller while both still exist; the child widgets are deleted only
    // after this body.
    ++m_generation;
    qApp->removeEventFilter(this);
    for (QTimer* timer : {m_holdTimer, m_refreshTimer, m_hideTimer, m_sampleTimer})
        timer->stop();
    m_controls->setController(nullptr);
    m_player->resetPlayback(VideoPlayerWidget::Empty);
    clearPress();
}

// Opens before showing: a hidden dialog only records that it is loading, and showEvent applies it.
// Slots that run inside openVideo may delete the dialog, which clears `current`, so that is
// checked before `dialog` is used again.
VideoPreviewDialog* VideoPreviewDialog::preview(QPointer<VideoPreviewDialog>& current,
                                                QWidget* page, const QString& address)
{
    if (address.isEmpty())
        return nullptr;
    if (!current)
        current = new VideoPreviewDialog(page);
    VideoPreviewDialog* dialog = current;
    dialog->openVideo(QUrl(address, QUrl::TolerantMode));
    if (!current)
        return nullptr;
    dialog->show();
    dialog->raise();
    dialog->setFocus();
    return dialog;
}

std::array<QColor, 4> VideoPreviewDialog::cornerColors() const
{
    return m_cornerOverlay->colors();
}

bool VideoPreviewDialog::openVideo(const QUrl& url)
{
    const QPointer<VideoPreviewDialog> alive(this);
    m_source = url;
    const quint64 generation = beginRequest();
    if (!alive)
        return false;
    // Connected after beginRequest, so that the loading change of its reset is not taken for the
    // new request, and before playUrl, so that its first signals are not missed. Each lambda
    // carries the generation it belongs to.
    m_requestConnections[0] =
        connect(m_player, &VideoPlayerWidget::loadingChanged, this,
                [this, generation](bool loading) { onPlayerLoadingChanged(generation, loading); });
    m_requestConnections[1] = connect(m_player->controller(),
                                      &lumiaro::media::MediaPlaybackController::mediaStatusChanged,
                                      this, [this, generation](QMediaPlayer::MediaStatus status) {
                                          onRequestMediaStatus(generation, status);
                                      });
    const bool ok = m_player->playUrl(url);
    // A slot that ran inside playUrl may have deleted the dialog; no member may be touched then.
    if (!alive)
        return false;
    if (!ok) {
        showLoadFailure();
        return false;
    }
    return true;
}

// Also runs before the first request, when the handles are still empty and disconnect merely
// returns false.
void VideoPreviewDialog::disconnectRequest()
{
    for (QMetaObject::Connection& connection : m_requestConnections) {
        disconnect(connection);
        connection = {};
    }
}

// Shuts the old request down before the player is reset: the generation moves on, the connections
// go and the hold ends. Only then does the loading state of the new request begin.
quint64 VideoPreviewDialog::beginRequest()
{
    ++m_generation;
    disconnectRequest();
    m_loading = false;
    stopLoadingHold();
    clearPress();
    m_controls->setContentActive(true);
    m_bottomBar->hide();
    m_player->resetPlayback(VideoPlayerWidget::Empty);
    m_errorLabel->hide();
    m_loading = true;
    applyLoadingState();
    // Set after applyLoadingState, so on a first open or after a failure the bar is not shown by
    // that call but by the hover pass that stopLoadingHold has scheduled.
    m_started = true;
    return m_generation;
}

void VideoPreviewDialog::onPlayerLoadingChanged(quint64 generation, bool loading)
{
    if (generation != m_generation || !m_started)
        return;
    m_loading = loading;
    applyLoadingState();
}

// Invalid media ends the loading look at once, without the hold. The status is also compared with
// the player's present one, so a report that has been overtaken is ignored.
void VideoPreviewDialog::onRequestMediaStatus(quint64 generation, int status)
{
    if (generation != m_generation || !m_started || status != QMediaPlayer::InvalidMedia
        || m_player->controller()->player()->mediaStatus() != QMediaPlayer::InvalidMedia)
        return;
    m_loading = false;
    stopLoadingHold();
}

// The retry text appears only when the player has gone back to Empty; an error while its content
// is still Video is just logged.
void VideoPreviewDialog::onPlayerError(const QString& message)
{
    if (m_player->contentType() == VideoPlayerWidget::Empty)
        showLoadFailure();
    writeLog(LogWarning, kTag, "playback error: %s", qUtf8Printable(message));
}

// Closes the request before resetting the player, so that signals of the reset reach no handler of
// it. With m_started false the control bar stays hidden, while the close button still follows the
// pointer.
void VideoPreviewDialog::showLoadFailure()
{
    ++m_generation;
    disconnectRequest();
    m_player->resetPlayback(VideoPlayerWidget::Empty);
    m_started = false;
    m_controls->setContentActive(false);
    m_loading = false;
    stopLoadingHold();
    clearPress();
    m_errorLabel->setText(tr("视频加载失败，点击重试"));
    m_errorLabel->show();
    updateBottomBarVisibility();
    updateCloseButtonVisibility();
}

// openVideo stores m_source before anything can fail, so a refused address can be tried again. For
// an invalid or empty one the click does nothing.
void VideoPreviewDialog::retry()
{
    if (!m_source.isValid() || m_source.isEmpty())
        return;
    writeLog(LogInfo, kTag, "retry video: %s", qUtf8Printable(loggableUrl(m_source)));
    openVideo(m_source);
}

// When loading ends at 100 ms, busy() stays true until 350 ms. Another `false` in between does not
// restart the timer, and a new load at 200 ms stops it, so the loading look goes on unbroken. A
// hidden dialog keeps no hold; showEvent calls this again with the stored m_loading.
void VideoPreviewDialog::applyLoadingState()
{
    if (!isVisible()) {
        stopLoadingHold();
        return;
    }
    if (m_loading) {
        m_holdTimer->stop();
        m_loadingHold = true;
        clearPress();
    } else if (m_loadingHold && !m_holdTimer->isActive()) {
        m_holdTimer->start(kLoadingHoldMs);
    }
    m_controls->setLoading(busy());
    refreshHoverState();
}

void VideoPreviewDialog::onHoldTimeout()
{
    if (!m_loading)
        stopLoadingHold();
}

// Ends the hold without waiting for the timer. If m_loading is still true, the controls go on
// showing loading.
void VideoPreviewDialog::stopLoadingHold()
{
    m_holdTimer->stop();
    m_loadingHold = false;
    m_controls->setLoading(m_loading);
    scheduleHoverRefresh();
}

void VideoPreviewDialog::scheduleHoverRefresh()
{
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

// Keeps the controls for kHideDelayMs after the pointer has left. m_hidePending lets the delay
// start once, so further calls do not put it off. After a load with the pointer elsewhere the two
// delays add up: 250 ms of hold, then 250 ms until the controls go, about 500 ms in all.
void VideoPreviewDialog::refreshHoverState()
{
    m_hovered = isCursorOverPanel();
    if (!isVisible() || m_hovered || busy()) {
        m_hideTimer->stop();
        m_hidePending = false;
    } else if (!m_hidePending && (m_bottomBar->isVisible() || m_closeButton->isVisible())) {
        m_hidePending = true;
        m_hideTimer->start();
    }
    updateBottomBarVisibility();
    updateCloseButtonVisibility();
}

void VideoPreviewDialog::onHideTimeout()
{
    // Read afresh, so that a pointer which came back during the delay keeps the controls.
    m_hovered = isCursorOverPanel();
    m_hidePending = false;
    updateBottomBarVisibility();
    updateCloseButtonVisibility();
}

// Compares positions instead of counting enter and leave events, so moving from the picture onto a
// button inside the panel still counts as hovering.
bool VideoPreviewDialog::isCursorOverPanel() const
{
    return m_panel && m_panel->isVisible()
           && m_panel->rect().contains(m_panel->mapFromGlobal(QCursor::pos()));
}

void VideoPreviewDialog::updateBottomBarVisibility()
{
    const bool show = m_started && isVisible() && (m_hovered || busy() || m_hidePending);
    // This runs on each hover pass; returning here limits the log to real changes.
    if (show == m_bottomBar->isVisible())
        return;
    writeLog(LogInfo, kTag, "bottom bar visible=%d hovered=%d loading=%d hide_pending=%d", show,
             m_hovered, busy(), m_hidePending);
    m_bottomBar->setVisible(show);
}

void VideoPreviewDialog::updateCloseButtonVisibility()
{
    const bool show = isVisible() && (m_hovered || busy() || m_hidePending);
    if (show == m_closeButton->isVisible())
        return;
    writeLog(LogInfo, kTag, "close button visible=%d hovered=%d loading=%d hide_pending=%d", show,
             m_hovered, busy(), m_hidePending);
    m_closeButton->setVisible(show);
}

bool VideoPreviewDialog::canTogglePlayback() const
{
    return m_started && m_player->contentType() == VideoPlayerWidget::Video
           && m_player->controller()->isMediaReady();
}

// Returns true for the events it consumes. A press counts only on the picture itself and while
// playback can be toggled. The mouse is then grabbed, so moves and the release reach the dialog
// even from outside the surface, and positions are therefore compared in global coordinates.
bool VideoPreviewDialog::handleSurfaceMouse(QObject* watched, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    const int dragDistance = QApplication::startDragDistance();

    if (event->type() == QEvent::MouseButtonPress) {
        if (watched != m_surface || mouse->button() != Qt::LeftButton || !canTogglePlayback())
            return false;
        m_pressPosition = global;
        m_pressed = true;
        m_dragged = false;
        // Only a visible widget can grab the mouse.
        if (isVisible())
            grabMouse();
        return true;
    }
    if (!m_pressed)
        return false;
    if (event->type() == QEvent::MouseMove) {
        // The flag stays set: with a drag distance of 10, a move by (6, 5) has length 11 and is a
        // drag, and returning to the start does not make it a click again.
        if (m_dragged || (global - m_pressPosition).manhattanLength() >= dragDistance)
            m_dragged = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        // Worked out before clearPress, which resets m_dragged. The distance is measured again for
        // a release that no move event preceded.
        const bool click = !m_dragged && m_surface
                           && m_surface->rect().contains(m_surface->mapFromGlobal(global))
                           && (global - m_pressPosition).manhattanLength() < dragDistance;
        clearPress();
        // Asked again, because the media may have changed between press and release.
        if (click && canTogglePlayback())
            m_player->controller()->togglePlayback();
        return true;
    }
    return false;
}

void VideoPreviewDialog::clearPress()
{
    // The flags go first: an UngrabMouse event caused by the release then finds no press, and
    // eventFilter does not call this again.
    m_pressed = m_dragged = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

bool VideoPreviewDialog::inPanel(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_panel && (widget == m_panel || m_panel->isAncestorOf(widget));
}

// Sees the events of the whole application, so each branch names the objects it serves. The
// layout, hover and ungrab branches only react and let the event pass; true is returned for the
// retry click and for mouse events that handleSurfaceMouse consumes.
bool VideoPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_panel && type == QEvent::DevicePixelRatioChange)
        layoutPanel();
    if (watched == m_surface && type == QEvent::Resize)
        layoutSurfaceOverlays();
    if (watched == m_errorLabel && type == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        retry();
        return true;
    }
    if ((type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave)
        && inPanel(watched))
        scheduleHoverRefresh();
    // The grab was taken away, so the release that would end the press may not arrive.
    if (watched == this && type == QEvent::UngrabMouse && m_pressed)
        clearPress();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                       || type == QEvent::MouseMove;
    // While the mouse is grabbed its events arrive at the dialog, not at the surface.
    if (mouse && (watched == m_surface || (watched == this && m_pressed))
        && handleSurfaceMouse(watched, event))
        return true;
    return OverlayDialog::eventFilter(watched, event);
}

void VideoPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

void VideoPreviewDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    layoutPanel();
}

void VideoPreviewDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    layoutPanel();
    applyLoadingState();
    scheduleHoverRefresh();
}

void VideoPreviewDialog::hideEvent(QHideEvent* event)
{
    // Comes before the timers are stopped, because it starts the refresh timer itself. m_loading
    // is left alone, so showing the dialog again during a load brings the loading look back.
    stopLoadingHold();
    m_hovered = false;
    m_refreshTimer->stop();
    m_hideTimer->stop();
    m_hidePending = false;
    m_sampleTimer->stop();
    m_bottomBar->hide();
    m_closeButton->hide();
    clearPress();
    m_player->controller()->pause();
    OverlayDialog::hideEvent(event);
}

// The width leads unless the height would not fit. A 1000 by 800 dialog gets a 700 by 400 panel at
// (150, 200) with scale 1; at 1000 by 200 the height is capped at 200, the width becomes 350 and
// the scale 0.5.
void VideoPreviewDialog::layoutPanel()
{
    const int w = width();
    const int h = height();
    int panelWidth = DesignScale::roundAway(kPanelShare * w);
    int panelHeight = DesignScale::roundAway(panelWidth / kPanelAspect);
    if (h < panelHeight) {
        panelWidth = DesignScale::roundAway(h * kPanelAspect);
        panelHeight = h;
    }
    m_panel->setGeometry((w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight);

    // Must precede the placing of the overlays, whose positions are computed from the bar height
    // and button size set here.
    setScale(panelWidth / kDesignPanelWidth);
    layoutSurfaceOverlays();
    updateBottomBarVisibility();
    updateCloseButtonVisibility();
    scheduleHoverRefresh();
    // Each layout restarts the delay, so a run of resizes ends in one sample instead of a window
    // grab at every step.
    if (isVisible())
        m_sampleTimer->start();
}

// Does nothing when both scale and pixel ratio are unchanged. The ratio counts because the close
// icon is loaded for it. A panel without width gives scale 0 and keeps the last sizes.
void VideoPreviewDialog::setScale(double scale)
{
    const double ratio = m_panel->devicePixelRatioF();
    if (scale <= 0 || (qFuzzyCompare(scale, m_scale) && qFuzzyCompare(ratio, m_devicePixelRatio)))
        return;
    m_scale = scale;
    m_devicePixelRatio = ratio;
    m_bottomBar->setFixedHeight(atLeast(1, kBarHeight * scale));
    const int margin = atLeast(0, kBarMargin * scale);
    m_bottomBar->layout()->setContentsMargins(margin, 0, margin, 0);
    m_controls->setScale(scale);
    const int side = atLeast(1, kCloseSize * scale);
    m_closeButton->setFixedSize(side, side);
    applyCloseIcon();
    m_errorLabel->setFont(
        FontManager::font(FontManager::Regular, atLeast(1, kErrorFontSize * scale)));
}

void VideoPreviewDialog::applyCloseIcon()
{
    HiDpiIcon::ApplyAutoSized(m_closeButton, kCloseNormal, kCloseHover);
    // The pointer may already rest on the button when its size changes, so the hover picture is
    // set directly.
    if (m_closeButton->underMouse()) {
        const QPixmap hover =
            HiDpiIcon::LoadPixmap(kCloseHover, m_closeButton->width(), m_closeButton->height(),
                                  m_closeButton->devicePixelRatioF());
        m_closeButton->setIcon(hover);
    }
}

// On a 700 by 400 surface at scale 1 the bar lies at y 350, and the button at x 700 - 25 - 10 =
// 665 and y 10. The overlay rebuilds its wedges when it is resized, so the radius is set only when
// it differs.
void VideoPreviewDialog::layoutSurfaceOverlays()
{
    if (!m_surface || !m_bottomBar || !m_closeButton || !m_cornerOverlay)
        return;
    const QRect r = m_surface->rect();
    m_errorLabel->setGeometry(r);
    const int barHeight = m_bottomBar->height();
    m_bottomBar->setGeometry(0, r.height() - barHeight, r.width(), barHeight);
    const int margin = atLeast(0, kCloseMargin * m_scale);
    m_closeButton->move(r.width() - m_closeButton->width() - margin, margin);
    applyRoundedMask(r, kCornerRadius);
    m_cornerOverlay->setGeometry(r);
    if (m_cornerOverlay->radius() != kCornerRadius)
        m_cornerOverlay->setRadius(kCornerRadius);
}

void VideoPreviewDialog::applyRoundedMask(const QRect& area, int radius)
{
    if (!area.isValid() || radius <= 0) {
        m_surface->clearMask();
        return;
    }
    // One pixel beyond the painted corner, so that the overlay's antialiased edge stays inside.
    QPainterPath path;
    // Growing the rectangle and the radius by one keeps the centres of the arcs: for radius 8 both
    // top-left arcs are centred at (8, 8), with radii 8 and 9. The intersection below cuts the
    // extra pixel off the straight sides.
    const QRectF grown(area.x() - 1, area.y() - 1, area.width() + 2, area.height() + 2);
    path.addRoundedRect(grown, radius + 1, radius + 1, Qt::AbsoluteSize);
    const QRegion region(path.toFillPolygon().toPolygon(), Qt::OddEvenFill);
    m_surface->setMask(region & QRegion(area));
}

// The wedges have to match what lies beside the panel. For a panel spanning columns 150 to 849 the
// strips are columns 145 to 147 and 852 to 854; the top and bottom rows of each give one corner
// colour apiece.
void VideoPreviewDialog::sampleCornerColors()
{
    if (!isVisible() || !m_cornerOverlay)
        return;
    const QRect panel = m_panel->geometry();
    if (!panel.isValid())
        return;
    const int stripWidth = kSampleFar - kSampleNear + 1;
    const QImage left =
        grabStrip(*this, QRect(panel.left() - kSampleFar, panel.top(), stripWidth, panel.height()));
    const QImage right = grabStrip(
        *this, QRect(panel.right() + kSampleNear, panel.top(), stripWidth, panel.height()));
    // The grab is in device pixels: at a ratio of 1.5 the 8 rows become 12. In a strip shorter
    // than that, the start of the bottom rows is negative and averageRowColor clamps it.
    const int rows = std::max(1, int(std::ceil(kSampleRows * left.devicePixelRatio())));
    const std::array<QColor, 4> colors{
        averageRowColor(left, 0, rows),
        averageRowColor(right, 0, rows),
        averageRowColor(left, left.height() - rows, rows),
        averageRowColor(right, right.height() - rows, rows),
    };
    if (colors != m_cornerOverlay->colors())
        m_cornerOverlay->setColors(colors);
}

// Rows outside the image are dropped, not counted as black: with 5 rows, `first` -3 and `count` 8,
// the start becomes 0, the end 5, and the mean covers the 5 real rows.
QColor VideoPreviewDialog::averageRowColor(const QImage& image, int first, int count)
{
    const int height = image.height();
    const int start = std::clamp(first, 0, std::max(height, 0));
    const int end = std::clamp(first + count, start, std::max(height, start));
    if (image.isNull() || image.width() < 1 || end <= start)
        return Palette::kBlack;
    const QImage pixels =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    quint64 blue = 0, green = 0, red = 0;
    for (int y = start; y < end; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Both formats hold a pixel as a 32-bit 0xAARRGGBB value, which a little-endian
            // machine stores as blue, green, red, alpha. The fourth byte is ignored and the result
            // is opaque.
            blue += row[4 * x];
            green += row[4 * x + 1];
            red += row[4 * x + 2];
        }
    }
    // Above zero, since empty images and empty ranges have already returned black.
    const quint64 total = quint64(pixels.width()) * quint64(end - start);
    return QColor(int(red / total), int(green / total), int(blue / total), 255);
}
