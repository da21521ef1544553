/*
 * Runs a frameless window that stays on top and shows one video or one image, with bars that
 * appear on hover or while loading. playVideo and showImage go through beginRequest, which raises
 * m_requestId and clears the previous content; later callbacks compare their id with it and drop
 * out when they are stale. Sizes come from the bound screen: relayout picks the window size, and
 * applyScale fits the bars and fonts to the resulting width. Resizes and finished drags lead to
 * settle, which binds the current screen, lays out again and emits the geometry to be stored.
 * m_busy, m_loadingLinger and m_hovered together decide in placeBars what is visible.
 */
#include "chat/mainpage/play/GameStrategyWidget.h"

#include "core/log/Log.h"
#include "game/PlayMediaUrlService.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageView.h"
#include "ui/style/FontManager.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "GameStrategyWidget";
// Each resize restarts the timer, so settle runs once, this long after the last one.
constexpr int kSettleMs = 80;
// The window width at which the content scale is 1; a width of 840 gives 1.2.
constexpr int kContentWidth = 700;
// Limits for the width before the screen scale is applied; stored and preferred widths are kept
// within them too.
constexpr int kMinWidthDp = 490;
constexpr int kMaxWidthDp = 840;
constexpr int kDesignHeight = 400;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kCornerInset = 16;
// Page numbers in m_stack; they must match the order in which the constructor inserts the pages.
constexpr int kImagePage = 0;
constexpr int kVideoPage = 1;
constexpr int kBarAlpha = 179;
/// The dragged window keeps the cursor this far below its top edge after leaving full screen.
constexpr int kRestoredGrabY = 36;

/// The bars' geometry at a content scale of 1.
namespace bars {
constexpr double kButton = 25;
constexpr double kActionWidth = 76;
constexpr double kActionHeight = 35;
constexpr double kActionSpacing = 10;
constexpr double kActionInset = 10;
constexpr double kBottomHeight = 50;
constexpr double kSide = 10;
constexpr double kSpacerBefore = 12;
constexpr double kSpacerAfter = 11;
constexpr double kSeparatorHeight = 20;
constexpr double kCheck = 16;
constexpr double kLabelFont = 15;
constexpr double kTextFont = 16;
}

int R(double value)
{
    return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
}

/// A translucent black strip over the content.
class Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent, double radius)
        : QWidget(parent)
        , m_radius(radius)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, kBarAlpha));
        // The radius is capped at half the shorter side. The action bar asks for 42, but at 76 by
        // 35 it gets 17.5, which makes fully round ends.
        const double r = std::min({m_radius, width() / 2.0, height() / 2.0});
        if (r > 0)
            painter.drawRoundedRect(rect(), r, r);
        else
            painter.drawRect(rect());
    }

private:
    double m_radius;
};

/// The automatic-opening switch, drawn as a picture.
class AutoWakeCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QString path =
            isChecked() ? QStringLiteral(":/Lumiaro/resources/video_auto_wake_checked.png")
                        : QStringLiteral(":/Lumiaro/resources/video_auto_wake_unchecked.png");
        HiDpiIcon::PaintOver(this,
                             HiDpiIcon::LoadPixmap(path, width(), height(), devicePixelRatioF()));
    }
    // The picture fills the whole widget, so a click anywhere on it counts, not just one on the
    // area the style would give an indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Needs the button's final size, since the picture is made for it; applyScale therefore sets the
// fixed size first.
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

// Clamps the width so that both sides respect the limits at the fixed aspect, then derives the
// height. Raising the upper bound to at least the lower one keeps std::clamp defined when the
// limits contradict each other. The second clamp catches a rounding step beyond a limit.
QSize strategySizeForWidth(double width, QSize minimum, QSize maximum)
{
    const double lower = std::max(minimum.height() * kStrategyAspect, double(minimum.width()));
    const double upper =
        std::max(std::min(maximum.height() * kStrategyAspect, double(maximum.width())), lower);
    const double w = std::clamp(width, lower, upper);
    return {std::clamp(R(w), minimum.width(), maximum.width()),
            std::clamp(R(w / kStrategyAspect), minimum.height(), maximum.height())};
}

// The tightest of four ratios wins. A 2560 by 1440 screen gives 4/3 as long as its available area
// is about as large; an available height of only 300 gives 300 / 400 = 0.75, so the design still
// fits.
double strategyScreenScale(const QRect& screen, const QRect& available)
{
    return std::min(
        {available.width() / double(kContentWidth), available.height() / double(kDesignHeight),
         screen.width() / double(kScreenWidth), screen.height() / double(kScreenHeight)});
}

// Builds the whole window once, hidden and without a position; the first setVisible places it.
GameStrategyWidget::GameStrategyWidget()
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowCloseButtonHint);
    // Showing the window must not take the focus from what the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);
    setMinimumSize(0, 0);
    setObjectName(QStringLiteral("gameStrategyWidget"));
    setWindowTitle(tr("游戏攻略"));
    setAccessibleName(tr("游戏攻略窗口"));

    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &GameStrategyWidget::settle);
    m_lingerTimer.setSingleShot(true);
    // Loading may have started again while the timer ran; then the indicator has to stay.
    connect(&m_lingerTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            endLoading();
    });
    m_autoCloseTimer.setSingleShot(true);
    m_autoCloseTimer.setTimerType(Qt::PreciseTimer);
    m_autoCloseTimer.setInterval(kAutoCloseMs);
    // The window closes only if the video that ended is still the current request, still loaded
    // and not playing again. Anything that changed during the wait cancels the close.
    connect(&m_autoCloseTimer, &QTimer::timeout, this, [this] {
        const auto* controller = m_player->controller();
        if (m_autoCloseRequestId != m_requestId || m_contentType != Video
            || m_player->contentType() != media::VideoPlayerWidget::Video)
            return;
        if (controller->player()->source().isEmpty()
            || controller->player()->playbackState() == QMediaPlayer::PlayingState)
            return;
        close();
    });

    m_stack = new QStackedWidget(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Ignored size policies keep the content's natural size from pushing against the limits that
    // relayout sets.
    m_stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView = new ImageView(m_stack);
    m_imageView->setObjectName(QStringLiteral("videoPlayerImageLayer"));
    m_imageView->setTextFormat(Qt::PlainText);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setStyleSheet(QStringLiteral("color: white;"));
    m_imageView->setMinimumSize(1, 1);
    m_imageView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageView->setFocusPolicy(Qt::NoFocus);
    m_imageView->setText(QStringLiteral("请选择视频或图片"));
    m_player = new media::VideoPlayerWidget(m_stack);
    // The player's own label and bar stay hidden; the bar below drives the same controller
    // instead.
    m_player->statusLabel()->hide();
    m_player->controlBar()->hide();
    m_player->setAutoFillBackground(false);
    m_stack->insertWidget(kImagePage, m_imageView);
    m_stack->insertWidget(kVideoPage, m_player);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("videoPlayerErrorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_errorLabel->setCursor(Qt::PointingHandCursor);
    m_errorLabel->installEventFilter(this);
    m_errorLabel->hide();

    m_bottomBar = new Overlay(this, 0);
    m_bottomBar->setObjectName(QStringLiteral("videoPlayerBottomBar"));
    m_bottomBar->hide();
    auto* bottom = new QHBoxLayout(m_bottomBar);
    m_controlBar = new media::PlaybackControlWidget(m_bottomBar);
    m_controlBar->setController(m_player->controller());
    m_controlBar->resetProgress();
    m_separator = new QWidget(m_bottomBar);
    m_separator->setObjectName(QStringLiteral("videoPlayerBottomSeparator"));
    m_separator->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 77);"));
    // Both are hidden for images but keep their space, so the switch on the right doesn't move
    // when the content type changes.
    for (QWidget* kept : {static_cast<QWidget*>(m_controlBar), m_separator}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    auto* autoWakeBox = new QWidget(m_bottomBar);
    autoWakeBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* wake = new QHBoxLayout(autoWakeBox);
    m_autoWakeCheck = new AutoWakeCheckBox(autoWakeBox);
    m_autoWakeCheck->setAccessibleName(QStringLiteral("自动唤起（暂未接入）"));
    m_autoWakeCheck->setFocusPolicy(Qt::NoFocus);
    m_autoWakeCheck->setChecked(PlayMediaUrlService::instance().autoInvoke());
    // The service holds the true value and the box merely follows it. The box has already flipped
    // itself when clicked fires, so it is set again from the stored value: if it showed on while
    // the service said off, the click ends with both on. setChecked doesn't emit clicked, so this
    // does not run again.
    connect(m_autoWakeCheck, &QCheckBox::clicked, this, [this] {
        const bool value = !PlayMediaUrlService::instance().autoInvoke();
        PlayMediaUrlService::instance().setAutoInvoke(value);
        writeLog(LogInfo, kLogTag, "自动唤起开关（播放窗勾选框）: %d", value ? 1 : 0);
        m_autoWakeCheck->setChecked(value);
    });
    m_autoWakeLabel = new QLabel(QStringLiteral("自动唤起"), autoWakeBox);
    m_autoWakeLabel->setTextFormat(Qt::PlainText);
    m_autoWakeLabel->setWordWrap(false);
    m_autoWakeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wake->addWidget(m_autoWakeCheck);
    wake->addWidget(m_autoWakeLabel);
    bottom->addWidget(m_controlBar, 1);
    bottom->addSpacing(12);
    bottom->addWidget(m_separator, 0, Qt::AlignVCenter);
    bottom->addSpacing(11);
    bottom->addWidget(autoWakeBox, 0, Qt::AlignRight | Qt::AlignVCenter);

    m_actionBar = new Overlay(this, 42);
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
    m_dragButton->installEventFilter(this);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    // While the player still holds the video, the message is only passed on and the picture stays;
    // otherwise the window switches to its error page.
    connect(m_player, &media::VideoPlayerWidget::errorOccurred, this,
            [this](const QString& message) {
                if (m_contentType != Video)
                    return;
                if (m_player->contentType() == media::VideoPlayerWidget::Video)
                    emit errorOccurred(message);
                else
                    showError(message);
            });
    setMouseTracking(true);
    // These come last because they can cause a resize, whose handler uses the stack, the error
    // label and both bars.
    bindScreen(nullptr);
    relayout();
}

// The child widgets are destroyed by the base class after this class's members are gone, so the
// connections of the current request are cut first. The control bar lets go of the controller
// before the player is reset. saveGeometry can still emit here, as this class is intact until the
// body ends.
GameStrategyWidget::~GameStrategyWidget()
{
    m_autoCloseTimer.stop();
    for (const auto& connection : std::as_const(m_playerConnections))
        disconnect(connection);
    disconnect(m_imageConnection);
    m_imageView->clear();
    m_busy = false;
    endLoading();
    m_controlBar->setController(nullptr);
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
    saveGeometry();
}

QCheckBox* GameStrategyWidget::autoWakeCheck() const
{
    return m_autoWakeCheck;
}

// Ends whatever is shown and opens a new request. The returned id is the key for all later
// callbacks: once another request begins, current(id) is false for the old one. Callers must check
// it after this call, because signals sent from here can start a newer request.
quint64 GameStrategyWidget::beginRequest(ContentType type)
{
    const quint64 id = ++m_requestId;
    m_autoCloseTimer.stop();
    m_hasPlayed = false;
    for (const auto& connection : std::as_const(m_playerConnections))
        disconnect(connection);
    m_playerConnections.clear();
    // endLoading passes m_busy on to the control bar, so the flag has to be cleared first.
    m_busy = false;
    endLoading();
    disconnect(m_imageConnection);
    m_imageView->clear();
    m_controlBar->setContentActive(false);
    m_controlBar->resetProgress();
    m_bottomBar->hide();
    QPointer<GameStrategyWidget> self = this;
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
    // The reset can run handlers that begin another request; going on would overwrite that
    // request's page and loading state.
    if (!self || !current(id))
        return id;
    m_errorLabel->hide();
    m_imageView->setText(type == Empty ? QStringLiteral("请选择视频或图片")
                                       : QStringLiteral("正在加载…"));
    m_stack->setCurrentIndex(type == Video ? kVideoPage : kImagePage);
    m_busy = type != Empty;
    updateLoading();
    // Last, because it may emit contentTypeChanged and listeners should find the page and the
    // loading state already set.
    setContentType(type);
    return id;
}

// Keeps what depends on the type in step: the close timer belongs to videos, and Empty can't be
// loading. The signal is sent only on a real change, after the bars are placed.
void GameStrategyWidget::setContentType(ContentType type)
{
    const ContentType previous = m_contentType;
    m_contentType = type;
    if (type != Video)
        m_autoCloseTimer.stop();
    if (type == Empty) {
        m_busy = false;
        endLoading();
    }
    m_controlBar->setContentActive(type == Video);
    if (type != Video)
        m_controlBar->resetProgress();
    placeBars();
    if (type != previous)
        emit contentTypeChanged(type);
}

// Returns true when the player accepted the address and no newer request took over meanwhile; the
// video itself may still fail later through the error signal. The address is remembered before the
// request starts, so that a click on the error page can retry it.
bool GameStrategyWidget::playVideo(const QUrl& url)
{
    m_currentUrl = url;
    m_currentKind = Video;
    const quint64 id = beginRequest(Video);
    if (!current(id))
        return false;
    auto* controller = m_player->controller();
    // Wraps a handler so that it runs only while this request is the latest and still a video;
    // showError sets the type to Empty under the same id, which the second test catches.
    auto guarded = [this, id](auto handler) {
        return [this, id, handler](auto... arguments) {
            if (current(id) && m_contentType == Video)
                handler(arguments...);
        };
    };
    m_playerConnections
        << connect(m_player, &media::VideoPlayerWidget::loadingChanged, this,
                   guarded([this](bool loading) {
                       m_busy = loading;
                       updateLoading();
                   }))
        << connect(controller, &media::MediaPlaybackController::mediaStatusChanged, this,
                   guarded([this, id, controller](QMediaPlayer::MediaStatus status) {
                       // A status that no longer matches the player's present one is out of date
                       // and is ignored.
                       if (status != controller->player()->mediaStatus())
                           return;
                       // Only a video that really played starts the countdown to closing. Clearing
                       // m_hasPlayed keeps a repeated end status from restarting it; playing again
                       // sets the flag once more.
                       if (status == QMediaPlayer::EndOfMedia && m_hasPlayed) {
                           m_hasPlayed = false;
                           m_autoCloseRequestId = id;
                           m_autoCloseTimer.start();
                       } else if (status == QMediaPlayer::InvalidMedia) {
                           m_busy = false;
                           endLoading();
                       }
                   }))
        << connect(controller, &media::MediaPlaybackController::playbackStateChanged, this,
                   guarded([this](QMediaPlayer::PlaybackState state) {
                       if (state == QMediaPlayer::PlayingState) {
                           m_autoCloseTimer.stop();
                           m_hasPlayed = true;
                       }
                   }))
        << connect(controller, &media::MediaPlaybackController::seekRequested, this,
                   guarded([this](qint64) { m_autoCloseTimer.stop(); }));
    QPointer<GameStrategyWidget> self = this;
    // The connections above are in place before this call, so signals sent during it are not lost.
    // For the same reason the id is checked again afterwards.
    const bool accepted = m_player->playUrl(url);
    if (!self || !current(id))
        return false;
    if (!accepted) {
        if (m_contentType != Empty)
            showError(QStringLiteral("无法播放视频"));
        return false;
    }
    return true;
}

// Returns true when the request is running or was already running, not when the picture has
// arrived; imageLoaded reports that.
bool GameStrategyWidget::showImage(const QUrl& url)
{
    ImageRequest request = ImageRequest::fromUrl(url);
    request.priority = 2;
    request.targetSize = m_stack->size();
    request.devicePixelRatio = devicePixelRatioF();
    // Asking again for the image that is loading right now keeps the running request instead of
    // cancelling and restarting it. After an error the type is Empty, so a retry does get through.
    if (request.hasSource() && m_contentType == Image && m_busy
        && m_imageView->request().cacheKey() == request.cacheKey()) {
        writeLog(LogInfo, kLogTag, "Image request already loading, reuse request=%llu",
                 static_cast<unsigned long long>(m_requestId));
        return true;
    }
    m_currentUrl = url;
    m_currentKind = Image;
    const quint64 id = beginRequest(Image);
    if (!current(id))
        return false;
    if (!url.isValid() || url.isEmpty() || !request.hasSource()) {
        showError(QStringLiteral("图片地址无效。"));
        return false;
    }
    // Connected before setRequest, in case the view answers within that call. The handler
    // disconnects itself, so one request reports one result.
    m_imageConnection = connect(
        m_imageView, &ImageView::loadFinished, this,
        [this, id](const QUrl& source, ImageError error) {
            if (!current(id) || m_contentType != Image)
                return;
            disconnect(m_imageConnection);
            if (error != ImageError::None) {
                showError(QStringLiteral("图片加载失败（ImageKit 错误码：%1）。").arg(int(error)));
                return;
            }
            m_busy = false;
            updateLoading();
            emit imageLoaded(source);
        });
    m_imageView->setRequest(request);
    return current(id);
}

// Clears both kinds of content and shows a fixed text that invites a click, while `message` goes
// out with the signal. m_currentUrl and m_currentKind are left alone because the retry in
// eventFilter reads them.
void GameStrategyWidget::showError(const QString& message)
{
    const quint64 id = m_requestId;
    disconnect(m_imageConnection);
    m_imageView->clear();
    m_player->resetPlayback(media::VideoPlayerWidget::Empty);
    // Resetting the player may have started a newer request, whose page must not be covered by
    // this error.
    if (current(id)) {
        m_stack->setCurrentIndex(kImagePage);
        m_errorLabel->setGeometry(m_stack->geometry());
        m_errorLabel->setText(QStringLiteral("视频/图片加载失败，点击重试"));
        m_errorLabel->raise();
        m_errorLabel->show();
    }
    setContentType(Empty);
    emit errorOccurred(message);
}

// Keeps the loading display up for kLingerMs after work ends, so that a short load doesn't
// flicker. Busy stops the timer and sets the linger flag; the first call after that starts the
// timer, and further calls leave it running rather than extend it. A hidden or minimized window
// skips the linger.
void GameStrategyWidget::updateLoading()
{
    if (!isVisible() || isMinimized()) {
        endLoading();
        return;
    }
    if (m_busy) {
        m_lingerTimer.stop();
        m_loadingLinger = true;
    } else if (m_loadingLinger && !m_lingerTimer.isActive()) {
        m_lingerTimer.start(kLingerMs);
    }
    m_controlBar->setLoading(m_busy || m_loadingLinger);
    placeBars();
}

// Drops the linger at once but still passes m_busy on, so a load in progress stays marked as
// loading.
void GameStrategyWidget::endLoading()
{
    m_lingerTimer.stop();
    m_loadingLinger = false;
    m_controlBar->setLoading(m_busy);
    placeBars();
}

// The one place that decides which bars show, so any change to the type, hover, loading or size
// has to end here. A video shows the bottom bar on hover or while loading, an image only on hover
// once it is loaded, and empty content never. The action bar needs only hover or loading.
void GameStrategyWidget::placeBars()
{
    const bool shown = isVisible() && !isMinimized();
    const bool loading = m_busy || m_loadingLinger;
    m_controlBar->setVisible(m_contentType == Video);
    m_separator->setVisible(m_contentType == Video);
    const bool bottom = shown
                        && ((m_contentType == Video && (m_hovered || loading))
                            || (m_contentType == Image && m_hovered && !loading));
    if (bottom) {
        const int height = m_bottomBar->height();
        // Leaves one pixel free at the left and right edges.
        m_bottomBar->setGeometry(1, this->height() - height, std::max(1, width() - 2), height);
        m_bottomBar->show();
        m_bottomBar->raise();
    } else {
        m_bottomBar->hide();
    }
    if (!shown || !(m_hovered || loading)) {
        m_actionBar->hide();
        return;
    }
    const int inset = R(width() * bars::kActionInset / kContentWidth);
    const int d = inset < 1 ? 0 : inset;
    m_actionBar->move(width() - d - m_actionBar->width(), d);
    m_actionBar->show();
    m_actionBar->raise();
}

// Resizes every part that depends on the window width and returns at once if the scale is the
// same. At 1.2 the buttons are 30 wide in a bar of 91 by 42 with a spacing of 12, which leaves 19
// across, split into margins of 9 and 10; giving the remainder to the far side keeps the sum
// exact.
void GameStrategyWidget::applyScale(double x)
{
    if (std::abs(x - m_lastContentScale) < 1e-9)
        return;
    m_lastContentScale = x;
    const int button = std::max(1, R(bars::kButton * x));
    const QSize action(std::max(1, R(bars::kActionWidth * x)),
                       std::max(1, R(bars::kActionHeight * x)));
    const int spacing = std::max(0, R(bars::kActionSpacing * x));
    const int freeWidth = std::max(0, action.width() - 2 * button - spacing);
    const int freeHeight = std::max(0, action.height() - button);
    auto* actions = static_cast<QHBoxLayout*>(m_actionBar->layout());
    actions->setSpacing(spacing);
    actions->setContentsMargins(freeWidth / 2, freeHeight / 2, freeWidth - freeWidth / 2,
                                freeHeight - freeHeight / 2);
    m_actionBar->setFixedSize(action);
    for (QPushButton* each : {m_dragButton, m_closeButton})
        each->setFixedSize(button, button);
    applyButtonIcon(m_dragButton, "drag");
    applyButtonIcon(m_closeButton, "close");

    m_bottomBar->setFixedHeight(std::max(1, R(bars::kBottomHeight * x)));
    auto* bottom = static_cast<QHBoxLayout*>(m_bottomBar->layout());
    bottom->setContentsMargins(R(bars::kSide * x), 0, R(bars::kSide * x), 0);
    bottom->setSpacing(0);
    // Items 1 and 3 are the two spacers from the constructor; a widget added before them would
    // shift these positions.
    if (auto* before = bottom->itemAt(1)->spacerItem())
        before->changeSize(R(bars::kSpacerBefore * x), 0);
    if (auto* after = bottom->itemAt(3)->spacerItem())
        after->changeSize(R(bars::kSpacerAfter * x), 0);
    m_controlBar->setScale(x);
    m_separator->setFixedSize(std::max(1, R(x)), std::max(1, R(bars::kSeparatorHeight * x)));
    auto* wake = static_cast<QHBoxLayout*>(m_autoWakeCheck->parentWidget()->layout());
    wake->setContentsMargins(R(2 * x), 0, 0, 0);
    wake->setSpacing(R(4 * x));
    m_autoWakeCheck->parentWidget()->setMinimumHeight(std::max(1, R(24 * x)));
    m_autoWakeCheck->setFixedSize(std::max(1, R(bars::kCheck * x)),
                                  std::max(1, R(bars::kCheck * x)));
    m_autoWakeLabel->setFont(
        FontManager::font(FontManager::Regular, std::max(1, R(bars::kLabelFont * x))));
    m_autoWakeLabel->setStyleSheet(
        QStringLiteral("color: white; padding-bottom: %1px;").arg(std::max(1, R(1.5 * x))));
    const QFont text = FontManager::font(FontManager::Regular, std::max(1, R(bars::kTextFont * x)));
    m_errorLabel->setFont(text);
    m_imageView->setFont(text);
    // Lays the bar out now, so its parts have their new places before it is shown or raised.
    m_bottomBar->layout()->activate();
}

double GameStrategyWidget::screenScale() const
{
    if (!m_boundScreen)
        return 1.0;
    return strategyScreenScale(m_boundScreen->geometry(), m_boundScreen->availableGeometry());
}

// Works out the size from the screen scale and then pulls the window back into the available area.
// At a scale of 4/3 the limits are 653 and 1120, and the default width is 933. It does nothing
// during a drag, which would otherwise fight the user's hand.
void GameStrategyWidget::relayout()
{
    if (m_relayoutGuard || isMinimized() || m_dragging)
        return;
    // The resize below calls resizeEvent within this function; the guard keeps that from applying
    // the scale or saving geometry halfway.
    m_relayoutGuard = true;
    const double s = screenScale();
    const int minWidth = std::max(1, R(kMinWidthDp * s));
    const QSize minimum(minWidth, R(minWidth / kStrategyAspect));
    const int maxWidth = std::max(minWidth, R(kMaxWidthDp * s));
    const QSize maximum(maxWidth, R(maxWidth / kStrategyAspect));
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    const double target = m_preferredSizeDp.width() < 0 || m_preferredSizeDp.height() < 0
                              ? R(kContentWidth * s)
                              : std::max(1, R(s * m_preferredSizeDp.width()));
    const QSize size = strategySizeForWidth(target, minimum, maximum);
    if (size != this->size())
        resize(size);
    applyScale(width() / double(kContentWidth));
    const QPoint kept = clampToScreen(pos());
    if (kept != pos())
        move(kept);
    m_relayoutGuard = false;
}

// Limits a position so that the whole frame stays in the available area. Without a frame, a window
// 700 wide on an area from 0 to 1920 gets at most x = 1220. If the window is larger than the area,
// the maximum with the left or top edge keeps that edge visible and the clamp valid.
QPoint GameStrategyWidget::clampToScreen(const QPoint& wanted) const
{
    if (!m_boundScreen)
        return wanted;
    const QRect area = m_boundScreen->availableGeometry();
    const QRect frame = frameGeometry();
    const int dx = frame.left() - x();
    const int dy = frame.top() - y();
    const int left = area.left() - dx;
    const int top = area.top() - dy;
    const int right = std::max(left, area.right() + 1 - dx - frame.width());
    const int bottom = std::max(top, area.bottom() + 1 - dy - frame.height());
    return {std::clamp(wanted.x(), left, right), std::clamp(wanted.y(), top, bottom)};
}

// Follows one screen at a time; null stands for the primary screen, which also covers positions
// that lie on no screen. With no screen at all nothing is bound and the scale falls back to 1.
void GameStrategyWidget::bindScreen(QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen == m_boundScreen)
        return;
    for (const auto& connection : std::as_const(m_screenConnections))
        disconnect(connection);
    m_screenConnections.clear();
    m_boundScreen = screen;
    if (!screen)
        return;
    m_screenConnections
        << connect(screen, &QScreen::geometryChanged, this, [this] { relayout(); })
        << connect(screen, &QScreen::availableGeometryChanged, this, [this] { relayout(); })
        << connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { relayout(); })
        << connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { relayout(); });
}

// Prefers the saved position, then a place above the anchor, then the lower right corner. The
// screen is bound and the size set first, because the anchor and corner cases need the final
// height: an anchor top of 800, a height of 400 and a gap of 10 give y = 390.
void GameStrategyWidget::placeInitially()
{
    if (m_hasSavedPosition)
        bindScreen(QGuiApplication::screenAt(m_savedPosition));
    else if (m_anchorRect.isValid())
        bindScreen(QGuiApplication::screenAt(m_anchorRect.center()));
    relayout();
    QPoint wanted = pos();
    if (m_hasSavedPosition) {
        wanted = m_savedPosition;
    } else if (m_anchorRect.isValid()) {
        wanted = {m_anchorRect.left(), m_anchorRect.top() - height() - m_anchorGap};
    } else if (m_boundScreen) {
        const QRect area = m_boundScreen->availableGeometry();
        wanted = {area.right() + 1 - kCornerInset - width(),
                  area.bottom() + 1 - kCornerInset - height()};
    }
    m_placedPosition = clampToScreen(wanted);
    move(*m_placedPosition);
    // From here on the geometry may be saved, and applyPreferredWidth no longer has an effect.
    m_placed = true;
}

// Takes effect only before the first placement; a width of 300 is raised to 490, while zero or
// less is ignored.
void GameStrategyWidget::applyPreferredWidth(int widthDp)
{
    if (m_placed || widthDp <= 0)
        return;
    const int width = std::clamp(widthDp, kMinWidthDp, kMaxWidthDp);
    m_preferredSizeDp = {width, R(width / kStrategyAspect)};
    relayout();
}

void GameStrategyWidget::setSavedPosition(const QPoint& position)
{
    m_savedPosition = position;
    m_hasSavedPosition = true;
}

void GameStrategyWidget::setAnchor(const QRect& anchor, int gap)
{
    m_anchorRect = anchor;
    m_anchorGap = gap;
}

void GameStrategyWidget::setVisible(bool visible)
{
    // Done while the window is still hidden, so it appears at its final size and place. Later
    // showings keep the position and only adapt to the screen.
    if (visible && !isVisible()) {
        if (m_placed)
            relayout();
        else
            placeInitially();
    }
    QWidget::setVisible(visible);
    if (visible)
        placeBars();
}

// Emits the width without the screen scale, so that it carries over to other screens: 933 at a
// scale of 4/3 is saved as 700. Half-finished states, such as a drag or a running layout, are
// never saved.
void GameStrategyWidget::saveGeometry()
{
    if (!m_placed || isMinimized() || m_relayoutGuard || m_dragging)
        return;
    const int widthDp = std::clamp(R(width() / screenScale()), kMinWidthDp, kMaxWidthDp);
    emit sizeSaved({widthDp, R(widthDp / kStrategyAspect)});
    emit positionSaved(pos());
}

// May resize the window and so start its timer again; that ends by itself, because relayout leaves
// a size alone that already fits.
void GameStrategyWidget::settle()
{
    if (!m_placed || !isVisible() || isMinimized() || m_relayoutGuard || m_dragging)
        return;
    bindScreen(screen());
    relayout();
    saveGeometry();
}

bool GameStrategyWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_errorLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_currentKind != 0 && !m_currentUrl.isEmpty()) {
            writeLog(LogInfo, kLogTag, "重试加载内容: type=%d url=%s", m_currentKind,
                     qUtf8Printable(m_currentUrl.toString()));
            // A copy, because the calls below write to m_currentUrl while they still use the
            // address.
            const QUrl url = m_currentUrl;
            if (m_currentKind == Video)
                playVideo(url);
            else
                showImage(url);
        }
        return true;
    }
    if (watched == m_dragButton) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton)
                break;
            m_dragButton->setDown(true);
            m_dragging = true;
            // The distance from the frame's corner to the cursor; subtracting it on each move
            // keeps the same point under the cursor.
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        case QEvent::MouseMove:
            if (!m_dragging)
                break;
            // The old offset belongs to the large window, so the restored one is taken at the
            // middle of its top instead.
            if (isMaximized() || isFullScreen()) {
                showNormal();
                m_dragOffset = {width() / 2, kRestoredGrabY};
            }
            if (const QPoint target =
                    clampToScreen(mouse->globalPosition().toPoint() - m_dragOffset);
                target != pos())
                move(target);
            return true;
        case QEvent::MouseButtonRelease:
            if (!m_dragging || mouse->button() != Qt::LeftButton)
                break;
            // Must be cleared before settle, which returns at once during a drag.
            m_dragging = false;
            m_dragButton->setDown(false);
            settle();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GameStrategyWidget::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().window());
}

void GameStrategyWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_settleTimer.start();
    // During relayout the scale is applied there, after the resize is done.
    if (!m_relayoutGuard)
        applyScale(width() / double(kContentWidth));
    m_errorLabel->setGeometry(m_stack->geometry());
    placeBars();
}

void GameStrategyWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Some window managers place a new window themselves when it maps; the first placement is
    // ours, so the first move away from it is undone.
    if (m_placedPosition && isVisible() && !m_dragging) {
        // The exchange empties the value, so the correction happens once and later moves by the
        // user stand.
        const QPoint placed = *std::exchange(m_placedPosition, std::nullopt);
        if (pos() != placed)
            move(placed);
    }
    placeBars();
}

void GameStrategyWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    placeBars();
}

void GameStrategyWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Asks for the real cursor position, so the bars stay when a leave event arrives with the
    // cursor still inside the window.
    m_hovered = rect().contains(mapFromGlobal(QCursor::pos()));
    placeBars();
}

// Saves while the window is still up, then forgets the address so nothing is left to retry. The
// empty request stops playback and makes pending callbacks stale.
void GameStrategyWidget::closeEvent(QCloseEvent* event)
{
    saveGeometry();
    m_currentUrl.clear();
    m_currentKind = 0;
    beginRequest(Empty);
    QWidget::closeEvent(event);
}

void GameStrategyWidget::hideEvent(QHideEvent* event)
{
    endLoading();
    m_hovered = false;
    m_bottomBar->hide();
    m_actionBar->hide();
    // The button release may never come once the window is hidden. Clearing the flag also lets
    // saveGeometry below do its work.
    m_dragging = false;
    m_player->controller()->pause();
    saveGeometry();
    QWidget::hideEvent(event);
}

}
