/*
 * Runs a top-level window with its own caption bar and background, and passes shadow, darkness and
 * corner radius to the platform layer. Setters and window events store what changed, then call the
 * small update methods, which derive everything afresh from the current state and may therefore be
 * called at any time after construction. Caption clicks are offered to the visible page before the
 * window acts on them. Resizing is reported once it has come to rest, and a background decoded on
 * another thread is installed on the GUI thread, by a watcher or by the first paint that needs it.
 */
#include "ui/window/WindowBase.h"

#include "core/log/Log.h"
#include "platform/desktop/WindowFrame.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/Palette.h"
#include "ui/window/CaptionBar.h"
#include "ui/window/CaptionButton.h"
#include "ui/window/FrameResizer.h"
#include "ui/window/IWindowButtonSink.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumiaro {
namespace {

constexpr QSize kInitialSize{1100, 720};
constexpr QSize kMinimumSize{320, 200};
constexpr QSize kLargestBackground{8192, 8192};
constexpr int kSettleMs = 80;
constexpr int kSmallCornerRadius = 4;
constexpr int kBorderThickness = 8;
/// Over a caption button the rim is this many device pixels, so that the button takes nearly all
/// of its corner at any scale.
constexpr double kDeviceBorderOverCaptionButton = 4;
/// How far below the top a window that was dragged out of its maximized state hangs on the cursor.
constexpr int kRestoredGripY = 36;

// Converts one sRGB channel, from 0 to 1, to linear light. The luminance weights in
// `contrastTextColor` hold only for linear values.
double linearised(double srgb)
{
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

/// Any thread: reads no widget.
WindowBase::DecodedBackground decodeBackground(const QString& path)
{
    QImageReader reader;
    lumiaro::openImageFile(reader, path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so an oversized picture is scaled while it is read:
    // 16384x4096 becomes 8192x2048. An unknown, invalid size equals its bounded self and skips the
    // scaling.
    if (const QSize size = reader.size(); size.boundedTo(kLargestBackground) != size)
        reader.setScaledSize(size.scaled(kLargestBackground, Qt::KeepAspectRatio));
    WindowBase::DecodedBackground decoded{.path = path, .image = reader.read(), .error = {}};
    if (decoded.image.isNull())
        decoded.error = reader.errorString();
    return decoded;
}

QRectF centredIn(QSizeF outer, QSizeF inner)
{
    const QSizeF margin = (outer - inner) / 2;
    return {QPointF(margin.width(), margin.height()), inner};
}

}

QColor contrastTextColor(const QColor& background)
{
    // At this luminance black and white text contrast equally with the background. Mid-grey 128
    // has a linear value of about 0.216, which is above it, and so gets black text.
    constexpr double kEqualContrastLuminance = 0.179;
    const double luminance = 0.2126 * linearised(background.redF())
                             + 0.7152 * linearised(background.greenF())
                             + 0.0722 * linearised(background.blueF());
    return luminance > kEqualContrastLuminance ? Palette::kBlack : Palette::kWhite;
}

WindowBase::WindowBase(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                          | platform::captionlessWindowFlags())
{
    setObjectName("windowBase");
    // Qt no longer clears the widget before a paint, so `paintEvent` has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    setUpSettling();
    setUpCaptionBar();
    // Created after the resizer and the caption bar: `event` and `changeEvent` take a non-null
    // content area as the sign that both exist.
    m_contentArea = new QWidget(this);
    m_contentArea->setObjectName("windowContentArea");
    m_contentArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins({});
    column->setSpacing(0);
    column->addWidget(m_captionBar);
    column->addWidget(m_contentArea, 1);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WindowBase::updateOcclusion);
    setBackgroundColor(m_backgroundColor);
    updateCaptionButtons();
    updateCaptionAnimations();
}

void WindowBase::setUpSettling()
{
    // Each start of a running timer begins the interval again, so a burst of resizes gives one
    // `geometrySettled`, 80 ms after the last of them.
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        m_inSizeMove = false;
        emit geometrySettled();
    });

    m_resizer = new FrameResizer(this, [this](QPoint point) { return borderAt(point); });
    connect(m_resizer, &FrameResizer::started, this, [this] {
        m_inSizeMove = true;
        // A timeout left over from an earlier resize would otherwise clear `m_inSizeMove` in the
        // middle of the drag. The timer starts again when the drag finishes.
        m_settleTimer.stop();
    });
    connect(m_resizer, &FrameResizer::finished, &m_settleTimer, qOverload<>(&QTimer::start));
}

void WindowBase::setUpCaptionBar()
{
    m_captionBar = new CaptionBar(this);
    // Wires one button: the page's handler runs first, and the window's own action follows only if
    // there is no such page or it answers false. The page is looked up at each click, so switching
    // pages needs no rewiring. Double clicks on the bar skip this route.
    const auto route = [this](auto clicked, auto pageHandler, auto fallback) {
        connect(m_captionBar, clicked, this, [=, this] {
            IWindowButtonSink* page = activePageSink();
            if (!page || !(page->*pageHandler)())
                (this->*fallback)();
        });
    };
    route(&CaptionBar::closeClicked, &IWindowButtonSink::handleCloseButton, &WindowBase::close);
    route(&CaptionBar::minimizeClicked, &IWindowButtonSink::handleMinimizeButton,
          &WindowBase::minimize);
    route(&CaptionBar::maximizeClicked, &IWindowButtonSink::handleMaximizeButton,
          &WindowBase::toggleMaximized);
    connect(m_captionBar, &CaptionBar::doubleClicked, this, &WindowBase::toggleMaximized);
    connect(this, &QWidget::windowTitleChanged, m_captionBar, &CaptionBar::setTitle);
}

WindowBase* WindowBase::of(const QWidget* widget)
{
    return widget ? qobject_cast<WindowBase*>(widget->window()) : nullptr;
}

IWindowButtonSink* WindowBase::activePageSink() const
{
    // The first visible direct child counts as the page. If it doesn't implement the interface the
    // cast gives null, and later children are not tried.
    for (QWidget* page : m_contentArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (page->isVisible())
            return qobject_cast<IWindowButtonSink*>(page);
    }
    return nullptr;
}

void WindowBase::setCaptionBarVisible(bool visible)
{
    // The wish is kept apart from the actual visibility, so that the bar hidden by full screen
    // comes back when `onWindowStateChanged` applies the wish again.
    m_captionBarWanted = visible;
    m_captionBar->setVisible(visible && !isFullScreen());
}

void WindowBase::setCornerStyle(CornerStyle style)
{
    if (std::exchange(m_cornerStyle, style) == style)
        return;
    applyNativeFrameStyle();
}

void WindowBase::setShadowEnabled(bool enabled)
{
    if (std::exchange(m_shadowEnabled, enabled) == enabled)
        return;
    applyNativeFrameStyle();
}

void WindowBase::setAnimationsEnabled(bool enabled)
{
    if (std::exchange(m_animationsEnabled, enabled) == enabled)
        return;
    updateCaptionAnimations();
    applyNativeFrameStyle();
}

void WindowBase::setBackgroundColor(const QColor& color)
{
    if (!color.isValid())
        return;
    // Stored before the palette is set, because the resulting palette change makes `changeEvent`
    // restyle the native frame from this colour.
    m_backgroundColor = color;
    m_backgroundColor.setAlpha(255);

    QPalette colors = palette();
    colors.setColor(QPalette::Window, m_backgroundColor);
    colors.setColor(QPalette::WindowText, contrastTextColor(color));
    colors.setColor(QPalette::ButtonText, contrastTextColor(color));
    setPalette(colors);
    update();
}

void WindowBase::setBackgroundImage(const QString& path, BackgroundMode mode)
{
    // Forgets a load that is still running and outdates its watcher, so that its late result can't
    // replace the picture set here.
    m_pendingBackground = {};
    ++m_backgroundRequest;
    installBackground(decodeBackground(path), mode);
}

void WindowBase::loadBackgroundImage(const QString& path, BackgroundMode mode)
{
    m_pendingBackground = QtConcurrent::run([path] { return decodeBackground(path); });
    m_pendingBackgroundMode = mode;
    // Taken as soon as it is ready, so that a window whose background is hidden behind its pages
    // never waits for it; a paint that shows it before then takes it at once. A watcher rather
    // than a continuation: a continuation set on a decoding that has already finished runs at
    // once, inside the call that sets it, and taking the background there replaces the very
    // future that call is still working on. The watcher answers from the event loop.
    auto* watcher = new QFutureWatcher<DecodedBackground>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, request = ++m_backgroundRequest] {
                watcher->deleteLater();
                // A newer request has raised the counter, so an outdated watcher leaves the
                // pending future, which is no longer its own, alone.
                if (request == m_backgroundRequest)
                    takePendingBackground();
            });
    watcher->setFuture(m_pendingBackground);
}

void WindowBase::takePendingBackground()
{
    if (!m_pendingBackground.isValid())
        return;
    // `result()` blocks until the decoding is done. The member is emptied first, so a slot on the
    // failure signal can start another load without having it overwritten, and a second call
    // returns at once.
    const DecodedBackground decoded = std::exchange(m_pendingBackground, {}).result();
    installBackground(decoded, m_pendingBackgroundMode);
}

void WindowBase::installBackground(const DecodedBackground& decoded, BackgroundMode mode)
{
    // A failed load leaves the previous background and its mode in place.
    if (decoded.image.isNull()) {
        emit backgroundImageLoadFailed(decoded.path, decoded.error);
        return;
    }
    // The conversion to a pixmap waits until here because decoding may run on a worker thread,
    // where only `QImage` is used.
    m_background = QPixmap::fromImage(decoded.image);
    m_backgroundMode = mode;
    update();
}

void WindowBase::setFixedAspectRatio(QSize ratio, QSize minimumSize)
{
    m_resizer->setAspectLock({ratio, minimumSize});
}

void WindowBase::setResizable(bool resizable)
{
    if (std::exchange(m_resizable, resizable) == resizable)
        return;
    updateCaptionButtons();
    applyNativeFrameStyle();
}

bool WindowBase::isResizable() const
{
    // Needs both directions: a window fixed in width or height can't be maximized, though its free
    // side can still be dragged.
    return resizeDirections().testFlags(Qt::Horizontal | Qt::Vertical);
}

Qt::Orientations WindowBase::resizeDirections() const
{
    Qt::Orientations directions;
    // A direction whose minimum equals its maximum is fixed. With a fixed width only the top and
    // bottom edges remain draggable.
    directions.setFlag(Qt::Horizontal, m_resizable && minimumWidth() < maximumWidth());
    directions.setFlag(Qt::Vertical, m_resizable && minimumHeight() < maximumHeight());
    return directions;
}

ResizeBorder WindowBase::borderAt(QPoint point) const
{
    if (fillsScreen())
        return {};
    if (!qobject_cast<CaptionButton*>(childAt(point)))
        return {kBorderThickness, resizeDirections()};
    // Converts device pixels to logical ones: 4 at scale 1, 2 at scale 2. The lower bound keeps
    // the rim from vanishing at very high scales.
    const int overButton = qRound(kDeviceBorderOverCaptionButton / devicePixelRatioF());
    return {std::max(1, overButton), resizeDirections()};
}

void WindowBase::beginTitleBarDrag(QPoint cursor)
{
    m_dragOffset = cursor - frameGeometry().topLeft();
}

void WindowBase::moveTitleBarDrag(QPoint cursor)
{
    if (!m_dragOffset)
        return;
    if (fillsScreen()) {
        // The new size arrives only after the window manager has answered.
        const int restoredWidth = normalGeometry().width();
        showNormal();
        // The old grip may lie outside the narrower restored window, so the cursor now holds it at
        // the middle. With a restored width of 1100 and the cursor at (900, 10), the window goes
        // to (350, -26).
        m_dragOffset = QPoint(restoredWidth / 2, kRestoredGripY);
    }
    move(cursor - *m_dragOffset);
}

void WindowBase::endTitleBarDrag()
{
    m_dragOffset.reset();
}

void WindowBase::setVisible(bool visible)
{
    // Only showing uses up the geometry noted by `closeEvent`. Hiding leaves it alone, since
    // closing a window hides it after that event.
    const auto closedAt = visible ? std::exchange(m_geometryAtClose, std::nullopt) : std::nullopt;
    if (closedAt && !isVisible() && isMaximized() && !isFullScreen()) {
        // Drops the maximized state and keeps at most the active flag, so a window closed while
        // maximized reopens at its normal size. One that was merely hidden has no noted geometry
        // and stays maximized.
        setWindowState(windowState() & Qt::WindowActive);
        if (closedAt->isValid()) {
            setGeometry(*closedAt);
            // A native window left from the earlier showing gets the geometry too, before it
            // becomes visible.
            if (windowHandle())
                windowHandle()->setGeometry(geometry());
        }
    }
    QWidget::setVisible(visible);
}

void WindowBase::minimize()
{
    showMinimized();
}

void WindowBase::toggleMaximized()
{
    // Restoring is tried first and asks for no resizability, so a window that has since become
    // fixed can still leave the maximized state.
    if (fillsScreen())
        showNormal();
    else if (isResizable())
        showMaximized();
}

bool WindowBase::event(QEvent* event)
{
    // Handling the event may delete this window, so no member may be touched until the pointer has
    // been checked.
    const QPointer alive(this);
    const bool handled = QWidget::event(event);
    if (!alive || !m_contentArea)
        return handled;

    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A layout request can come with new size limits, on which `isResizable` depends.
        updateCaptionButtons();
        break;
    case QEvent::WinIdChange:
    case QEvent::DevicePixelRatioChange:
        // A new native window has not been given the frame style yet, so it is applied again.
        applyNativeFrameStyle();
        update();
        break;
    case QEvent::ThemeChange:
        updateCaptionAnimations();
        break;
    default:
        break;
    }
    return handled;
}

void WindowBase::paintEvent(QPaintEvent*)
{
    takePendingBackground();
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    if (m_background.isNull())
        return;

    const QSizeF window = size();
    const QSizeF picture = m_background.size();
    QRectF target = rect();
    QRectF source = m_background.rect();
    // Cover crops the picture to the window's shape: for a 1600x900 picture in a 1000x1000 window
    // the source is 900x900, starting at x = 350. Contain shrinks the target instead, to
    // 1000x562.5 starting at y = 218.75. Any other mode stretches the whole picture over the
    // window.
    if (m_backgroundMode == BackgroundMode::Cover)
        source = centredIn(picture, window.scaled(picture, Qt::KeepAspectRatio));
    else if (m_backgroundMode == BackgroundMode::Contain)
        target = centredIn(window, picture.scaled(window, Qt::KeepAspectRatio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_background, source);
}

void WindowBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyNativeFrameStyle();
    updateCaptionButtons();
    // During a rim drag the timer stays off, and the resizer's `finished` starts it, so pausing
    // with the button held doesn't count as settled.
    if (!m_resizer->isResizing())
        m_settleTimer.start();
}

void WindowBase::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The normal geometry is the size before maximizing, which `setVisible` needs on reopening. A
    // refused close clears the note.
    m_geometryAtClose = event->isAccepted() ? std::optional(normalGeometry()) : std::nullopt;
    emit windowClosed();
}

void WindowBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window exists by now. Repeating this at each show is harmless, as Qt keeps an
    // event filter once per object.
    m_resizer->watchNativeWindow();
    applyNativeFrameStyle();
    updateCaptionButtons();
    updateOcclusion();
}

void WindowBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (!m_contentArea)
        return;
    if (event->type() == QEvent::PaletteChange)
        applyNativeFrameStyle();
    else if (event->type() == QEvent::ActivationChange)
        updateCaptionButtons();
    else if (event->type() == QEvent::WindowStateChange)
        onWindowStateChanged();
}

void WindowBase::onWindowStateChanged()
{
    setCaptionBarVisible(m_captionBarWanted);
    // The buttons can move away from under a resting pointer when the state changes, so the hover
    // is dropped explicitly.
    m_captionBar->clearHover();
    updateCaptionButtons();
    applyNativeFrameStyle();
    // State changes also arrive for minimizing and full screen; the signal goes out only when the
    // maximized state itself has flipped.
    if (std::exchange(m_wasMaximized, isMaximized()) != isMaximized())
        emit maximizedChanged(m_wasMaximized);
    updateOcclusion();
}

int WindowBase::cornerRadius() const
{
    if (fillsScreen() || m_cornerStyle == CornerStyle::Square)
        return 0;
    return m_cornerStyle == CornerStyle::SmallRound ? kSmallCornerRadius : kRoundCornerRadius;
}

void WindowBase::applyNativeFrameStyle()
{
    // Before the first show there may be no native window. Nothing is lost then, since the
    // settings stay in members and `showEvent` applies them.
    if (QWindow* handle = windowHandle()) {
        platform::applyFrameStyle(*handle,
                                  {.shadow = m_shadowEnabled && !isFullScreen(),
                                   .dark = contrastTextColor(m_backgroundColor) == Palette::kWhite,
                                   .cornerRadius = cornerRadius()});
    }
}

void WindowBase::updateCaptionButtons()
{
    m_captionBar->setWindowTraits(fillsScreen(), isResizable());
}

void WindowBase::updateCaptionAnimations()
{
    // The window's own switch and the system setting must both allow animation. A theme change
    // leads here again to read the system setting anew.
    m_captionBar->setAnimated(m_animationsEnabled && platform::systemAnimationsEnabled());
}

void WindowBase::updateOcclusion()
{
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Latches at the first activation. Until then an inactive application doesn't count as
    // occluded, so a window that opens in the background isn't reported; a minimized one is in
    // either case.
    m_wasActive = m_wasActive || active;
    const bool occluded = isMinimized() || (m_wasActive && !active);
    // Several events lead here for one change, and only a real flip is logged and signalled.
    if (std::exchange(m_occluded, occluded) == occluded)
        return;
    const char* reason = !occluded ? "恢复可见" : isMinimized() ? "窗口最小化" : "应用失去前台";
    writeLog(LogInfo, "WindowBase", "occlusion: %s → occluded=%d", reason, occluded);
    emit occlusionChanged(occluded);
}

}
