#include "float/menu/PopupMiniMenuBar.h"

#include "audio/volume/CallModeVolumeService.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/menu/MenuStyle.h"
#include "float/menu/MiniMenuMicSource.h"
#include "float/menu/MiniMenuPopups.h"
#include "game/BuddyPlayStatus.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/controls/VolumeSliderPopup.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr const char* kTag = "PopupMiniMenuBar";
constexpr int kBandHeight = 42;
constexpr int kIconSize = 30;
constexpr int kIconInset = 6;
constexpr int kClickTolerance = 6;
constexpr int kTopClearance = 102;
constexpr int kPlayingWidth = 268;

const QString kCallOff = QStringLiteral(":/Lumiaro/resources/float_mini_menu_call_off.png");
const QString kCallOn = QStringLiteral(":/Lumiaro/resources/float_mini_menu_call_on.png");
const QString kKeypressOff =
    QStringLiteral(":/Lumiaro/resources/float_mini_menu_keypress_call_off.png");
const QString kKeypressOn =
    QStringLiteral(":/Lumiaro/resources/float_mini_menu_keypress_call_on.png");
const QString kMore = QStringLiteral(":/Lumiaro/resources/float_mini_more.png");
const QString kMoreHover = QStringLiteral(":/Lumiaro/resources/float_mini_more_hover.png");
const QString kApp = QStringLiteral(":/Lumiaro/resources/float_mini_menu_app.png");
const QString kAppDisable = QStringLiteral(":/Lumiaro/resources/float_mini_menu_app_disable.png");
const QString kPlayPending = QStringLiteral(":/Lumiaro/resources/btn_play_ing.png");

const QColor kFill = Palette::kMiniMenuFill;
const QColor kOutline = Palette::kMiniMenuOutline;
const QColor kSeparator = Palette::kMiniMenuSeparator;

QString positionKey()
{
    const QString agent = UserConfig::getCurrentAgentId();
    if (agent.isEmpty() || UserConfig::userId().isEmpty())
        return {};
    return UserConfig::scopedKey(QStringLiteral("FloatMiniMenuPos/%1").arg(agent));
}

void paintBand(QPainter& painter, const QRect& band, double radius)
{
    if (!band.isValid())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(band).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, kFill);
    painter.setPen(QPen(kOutline, 1.0));
    painter.drawPath(path);
}

}

PopupMiniMenuBar::PopupMiniMenuBar(FloatMiniMenuViewModel* view_model,
                                   const lumiaro::buddy::BuddyPlayStatus& play,
                                   lumiaro::game::GameListManager& games,
                                   lumiaro::CallModeVolumeService& call_volume, QWidget* parent)
    : QWidget(parent)
    , view_model_(view_model)
    , call_volume_(call_volume)
    , embedded_(parent != nullptr)
{
    if (!embedded_) {
        // Above every window, a full-screen game's included, and never activated by a click.
        setWindowFlags(platform::floatingWindowFlags());
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(combined_width_, combined_height_);

    play_area_ = new lumiaro::GamePlayAreaView(play, games, call_volume_, this);
    play_area_->setScaleOverride(float_scale_);
    play_area_->setAlignBand(1, 1);
    play_area_->setCompactMode(true);
    play_area_->setPillCenterY(21);
    play_area_->setPillBackgroundVisible(false);
    play_area_->setMenuViewModel(new MiniMenuMicSource(view_model_, play_area_));
    play_area_->hide();
    connect(play_area_, &lumiaro::GamePlayAreaView::playAreaStateChanged, this, [this] {
        guarded(kTag, "playAreaStateChanged: 异常",
                [&] { applyPlayAreaGeometry("play_area_state"); });
    });
    connect(play_area_, &lumiaro::GamePlayAreaView::desiredWidthChanged, this, [this] {
        guarded(kTag, "desiredWidthChanged: 异常", [&] { applyPlayAreaGeometry("desired_width"); });
    });
    connect(play_area_, &lumiaro::GamePlayAreaView::playToggleRequested, this, [this] {
        guarded(kTag, "playToggleRequested: 异常", [&] {
            if (view_model_)
                emit view_model_->togglePlayMode();
        });
    });
    connect(play_area_, &lumiaro::GamePlayAreaView::micMuteButtonToggled, this, [this](bool muted) {
        guarded(kTag, "micMuteButtonToggled: 异常", [&] {
            if (view_model_)
                emit view_model_->micMutedToggleRequested(muted);
            emit micMuteToggled(muted);
        });
    });
    connect(play_area_, &lumiaro::GamePlayAreaView::volumeButtonClicked, this, [this] {
        guarded(kTag, "volumeButtonClicked: 异常", [&] {
            const auto& volume = call_volume_;
            emit volumeBtnClicked(volume.isEnabled() ? volume.volume() : 0);
        });
    });
    connect(play_area_, &lumiaro::GamePlayAreaView::volumeSwitchToggled, this,
            &PopupMiniMenuBar::volumeSwitchToggled);
    connect(play_area_, &lumiaro::GamePlayAreaView::strategyIconClicked, this,
            &PopupMiniMenuBar::strategyIconClicked);
    play_area_->setMicButtonEnabled(true);

    play_button_ = new QPushButton(QStringLiteral("开启陪玩"), this);
    play_button_->setCursor(Qt::PointingHandCursor);
    play_button_->setStyleSheet(MenuStyle::playButton());
    play_button_->hide();
    connect(play_button_, &QPushButton::clicked, this, [this] {
        try {
            setPlayButtonPending(true, "button_click");
            if (view_model_)
                emit view_model_->togglePlayMode();
        } catch (...) {
            writeLog(LogWarning, kTag, "play button clicked: 异常");
            setPlayButtonPending(false, "click_error");
        }
    });

    pending_timer_ = new QTimer(this);
    pending_timer_->setSingleShot(true);
    // The launch signal races the timeout; a coarse timer would free the button early.
    pending_timer_->setTimerType(Qt::PreciseTimer);
    connect(pending_timer_, &QTimer::timeout, this, [this] {
        try {
            if (!play_button_pending_)
                return;
            writeLog(LogWarning, kTag, "陪玩中间态超时(%dms)，恢复按钮可点", kPendingMs);
            setPlayButtonPending(false, "timeout");
        } catch (...) {
            writeLog(LogWarning, kTag, "陪玩中间态超时处理异常");
        }
    });

    auto makeLabel = [this] {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    call_icon_ = makeLabel();
    setCallIcon(kCallOff);
    hotkey_badge_ = makeLabel();
    hotkey_badge_->setStyleSheet(MenuStyle::hotkeyBadge());
    QFont badge_font = hotkey_badge_->font();
    badge_font.setPixelSize(10);
    badge_font.setWeight(QFont::Weight(500));
    hotkey_badge_->setFont(badge_font);
    hotkey_badge_->setText(QStringLiteral("F11"));
    hotkey_badge_->hide();
    function_entry_ = makeLabel();
    function_entry_->hide();
    more_icon_ = makeLabel();
    loadIconToLabel(more_icon_, kMore);

    relayout();
    if (view_model_) {
        connect(view_model_, &FloatMiniMenuViewModel::callStateChanged, this, [this] {
            guarded(kTag, "updateCallIconForMode: 异常", [&] { updateCallIconForMode(); });
        });
        connect(view_model_, &FloatMiniMenuViewModel::dialogModeChanged, this, [this] {
            guarded(kTag, "updateCallIconForMode: 异常", [&] { updateCallIconForMode(); });
        });
        connect(view_model_, &FloatMiniMenuViewModel::callHotkeyTextChanged, this,
                [this](const QString& text) {
                    hotkey_badge_->setText(text.isEmpty() ? QStringLiteral("F11") : text);
                    placeBadge();
                });
        const auto followFunctions = [this] {
            guarded(kTag, "updateAppIconForFunctions: 异常", [&] { updateAppIconForFunctions(); });
        };
        connect(view_model_, &FloatMiniMenuViewModel::voiceChangerActiveChanged, this,
                followFunctions);
        connect(view_model_, &FloatMiniMenuViewModel::mouthSubstituteEnabledChanged, this,
                followFunctions);
    }
    connect(&play, &lumiaro::buddy::BuddyPlayStatus::playLaunchStateChanged, this,
            [this](bool launching) {
                guarded(kTag, "playLaunchStateChanged: 异常", [&] {
                    setPlayButtonPending(launching, launching ? "launch_signal" : "launch_aborted");
                });
            });
    updateCallIconForMode();
    updateAppIconForFunctions();

    if (!embedded_) {
        topmost_timer_ = new QTimer(this);
        topmost_timer_->setInterval(kTopmostMs);
        connect(topmost_timer_, &QTimer::timeout, this, &PopupMiniMenuBar::putOnTop);
    }
}

PopupMiniMenuBar::~PopupMiniMenuBar()
{
    delete dialog_mode_popup_.data();
    delete function_popup_.data();
    delete action_popup_.data();
}

int PopupMiniMenuBar::dp(double value) const
{
    return int(std::lround(value * float_scale_));
}

int PopupMiniMenuBar::layoutState() const
{
    return play_area_ ? int(play_area_->state()) : 0;
}

QRect PopupMiniMenuBar::callIconRect() const
{
    return {call_icon_x_, bar_top_ + dp(kIconInset), dp(kIconSize), dp(kIconSize)};
}

QRect PopupMiniMenuBar::moreIconRect() const
{
    return {more_icon_x_, bar_top_ + dp(kIconInset), dp(kIconSize), dp(kIconSize)};
}

QRect PopupMiniMenuBar::topStrip() const
{
    return {0, bar_top_, combined_width_, dp(kBandHeight)};
}

QRect PopupMiniMenuBar::globalRect(const QRect& local) const
{
    return {mapToGlobal(local.topLeft()), local.size()};
}

void PopupMiniMenuBar::relayout()
{
    const bool function_shown = function_entry_ && !function_entry_->isHidden();
    bar_width_dp_ = function_shown ? 130 : 90;
    bar_width_ = dp(bar_width_dp_);
    call_icon_x_ = dp(10);
    if (function_shown)
        function_entry_x_ = dp(50);
    more_icon_x_ = dp(10 + 40 * (function_shown ? 2 : 1));
    applyPlayAreaGeometry("relayout");
}

void PopupMiniMenuBar::placeBadge()
{
    if (!hotkey_badge_)
        return;
    if (hotkey_badge_->text().isEmpty())
        hotkey_badge_->setText(QStringLiteral("F11"));
    const QFontMetrics metrics(hotkey_badge_->font());
    const int height = metrics.height() + 2;
    const int width = std::max(metrics.horizontalAdvance(hotkey_badge_->text()) + 4, 18);
    hotkey_badge_->setGeometry(
        dp(42), bar_top_ + dp(kIconInset) + (dp(30) - metrics.height() - 2) / 2, width, height);
}

void PopupMiniMenuBar::applyPlayAreaGeometry(const char* reason)
{
    const int w0 = combined_width_;
    const int h0 = combined_height_;
    const int bar_top0 = bar_top_;
    const int area_top0 = area_top_;
    const int state = layoutState();
    const bool function_shown = function_entry_ && !function_entry_->isHidden();

    int bar_dp = bar_width_dp_;
    int d = bar_width_dp_;
    int h = kBandHeight;
    int area_dp = 0;
    switch (state) {
    case 1:
        bar_dp = function_shown ? 231 : 191;
        d = bar_dp;
        area_dp = 48;
        break;
    case 2:
        d = std::max(bar_width_dp_, kPlayingWidth);
        h = 90;
        area_dp = 48;
        break;
    case 3:
        d = kPlayingWidth;
        break;
    default:
        break;
    }
    bar_width_ = dp(bar_dp);
    bar_top_ = dp(0);
    area_top_ = dp(area_dp);
    const int desired = play_area_ ? play_area_->desiredWidth() : 0;
    int width = dp(d);
    if (state == 3)
        width = desired;
    else if (state == 2)
        width = std::max(width, desired);
    const int height = dp(h);

    const QRect icon(0, bar_top_ + dp(kIconInset), dp(kIconSize), dp(kIconSize));
    call_icon_->setGeometry(icon.translated(call_icon_x_, 0));
    if (function_shown)
        function_entry_->setGeometry(icon.translated(function_entry_x_, 0));
    more_icon_->setGeometry(icon.translated(more_icon_x_, 0));
    placeBadge();

    call_icon_->setVisible(state != 3);
    more_icon_->setVisible(state != 3);
    if (state == 1) {
        play_button_->setFont(FontManager::font(3, dp(15)));
        play_button_->setGeometry(dp(function_shown ? 145 : 105), bar_top_ + (dp(42) - dp(26)) / 2,
                                  dp(76), dp(26));
        play_button_->show();
    } else {
        play_button_->hide();
        if (last_state_ == 1 && play_button_pending_)
            setPlayButtonPending(false, "state_leave");
    }
    last_state_ = state;

    const bool shrink_done = shrink_done_;
    shrink_done_ = false;
    const bool area_visible = play_area_ && play_area_->isVisible();
    int applied = width;
    const bool animating =
        shrink_animation_ && shrink_animation_->state() == QAbstractAnimation::Running;
    if (!shrink_done && !embedded_ && animated_width_ < 0) {
        if (width >= w0) {
            if (animating)
                shrink_animation_->stop();
            animated_width_ = -1;
        } else if (w0 > 0 && area_visible) {
            startComboShrinkAnim(w0, width);
            applied = w0;
        }
    } else if (width >= w0 && animating) {
        shrink_animation_->stop();
        animated_width_ = -1;
    }
    combined_width_ = applied;
    combined_height_ = height;

    if (play_area_) {
        if (state == 1) {
            play_area_->hide();
        } else {
            int area_width = animated_width_ > 0 ? animated_width_
                                                 : (state == 2 || state == 3 ? desired : dp(0));
            if (area_width <= 0) {
                play_area_->hide();
            } else {
                play_area_->setGeometry(0, area_top_, area_width, dp(kBandHeight));
                play_area_->show();
                play_area_->relayout();
            }
        }
    }

    setFixedSize(combined_width_, combined_height_);
    updateInputRegion();
    update();
    if (combined_width_ != w0 || combined_height_ != h0 || bar_top_ != bar_top0
        || area_top_ != area_top0) {
        hidePopups();
        if (!embedded_)
            clampToScreen();
    }
    writeLog(LogInfo, kTag,
             "applyPlayAreaGeometry: state=%d combo=%dx%d bar_top_y=%d area_top_y=%d "
             "width_dp=%d reserved_dp=%d reason=%s",
             state, combined_width_, combined_height_, bar_top_, area_top_, d, 0,
             reason ? reason : "");
    if (combined_width_ != w0 || combined_height_ != h0)
        emit combinedSizeChanged();
}

void PopupMiniMenuBar::startComboShrinkAnim(int from, int to)
{
    if (to >= from)
        return;
    if (!shrink_animation_) {
        shrink_animation_ = new QVariantAnimation(this);
        shrink_animation_->setDuration(kShrinkMs);
        shrink_animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(shrink_animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) {
                    try {
                        if (shrink_animation_->state() != QAbstractAnimation::Running)
                            return;
                        animated_width_ = std::max(bar_width_, int(std::lround(value.toDouble())));
                        if (play_area_)
                            play_area_->setGeometry(0, area_top_, animated_width_, dp(kBandHeight));
                        updateInputRegion();
                        update();
                    } catch (...) {
                        writeLog(LogWarning, kTag, "combo shrink valueChanged: 异常");
                    }
                });
        connect(shrink_animation_, &QVariantAnimation::finished, this, [this] {
            try {
                animated_width_ = -1;
                shrink_done_ = true;
                applyPlayAreaGeometry("shrink_done");
            } catch (...) {
                writeLog(LogWarning, kTag, "combo shrink finished: 异常");
            }
        });
    }
    shrink_animation_->stop();
    shrink_animation_->setStartValue(from);
    shrink_animation_->setEndValue(to);
    animated_width_ = from;
    shrink_animation_->start();
    writeLog(LogInfo, kTag, "组合窗宽度收缩动画: %d → %d (%dms)", from, to, kShrinkMs);
}

QString PopupMiniMenuBar::hoverPath(const QString& path)
{
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return path;
    const QString stem = path.left(path.size() - 4);
    if (stem.endsWith(QStringLiteral("_hover")))
        return path;
    return stem + QStringLiteral("_hover.png");
}

void PopupMiniMenuBar::loadIconToLabel(QLabel* label, const QString& path)
{
    if (!label)
        return;
    const QPixmap source = lumiaro::readPixmapFile(path);
    if (source.isNull()) {
        writeLog(LogWarning, kTag, "LoadIconToLabel: 图标加载失败 path=%s",
                 path.toUtf8().constData());
        return;
    }
    qreal ratio = label->devicePixelRatioF();
    if (ratio <= 0)
        ratio = 1;
    const int side = dp(kIconSize);
    QPixmap scaled = source.scaled(int(std::lround(side * ratio)), int(std::lround(side * ratio)),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    label->setPixmap(scaled);
    label->update();
}

void PopupMiniMenuBar::setCallIcon(const QString& path)
{
    call_icon_path_ = path;
    call_icon_hovered_ = false;
    loadIconToLabel(call_icon_, path);
    update();
}

void PopupMiniMenuBar::updateCallIconForMode()
{
    if (!view_model_)
        return;
    dialog_mode_cache_ = int(view_model_->dialogMode());
    const bool keypress = view_model_->dialogMode() == lumiaro::DialogMode::kKeypressTalk;
    const bool on = view_model_->callState() == lumiaro::CallState::Active;
    const char* name =
        keypress ? (on ? "keypress_on" : "keypress_off") : (on ? "call_on" : "call_off");
    writeLog(LogInfo, kTag, "updateCallIconForMode: mode=%s on=%d → %s",
             keypress ? "kKeypressTalk" : "kVoiceCall", int(on), name);
    setCallIcon(keypress ? (on ? kKeypressOn : kKeypressOff) : (on ? kCallOn : kCallOff));
}

void PopupMiniMenuBar::updateAppIconForFunctions()
{
    if (!function_entry_)
        return;
    const bool ever =
        view_model_
        && (view_model_->voiceChangerEverActive() || view_model_->mouthSubstituteEverEnabled());
    function_icon_path_ = ever ? kApp : QString();
    function_entry_hovered_ = false;
    loadIconToLabel(function_entry_, ever ? kApp : kAppDisable);
    writeLog(LogInfo, kTag, "updateAppIconForFunctions: ever_used=%d → %s", int(ever),
             ever ? "app" : "app_disable");
}

void PopupMiniMenuBar::setPlayButtonPending(bool pending, const char* reason)
{
    if (!play_button_ || pending == play_button_pending_)
        return;
    play_button_pending_ = pending;
    play_button_->setEnabled(!pending);
    if (pending) {
        play_button_->setText(QString());
        const qreal ratio =
            play_button_->devicePixelRatioF() > 0 ? play_button_->devicePixelRatioF() : 1;
        const QPixmap pixmap = HiDpiIcon::LoadPixmap(kPlayPending, play_button_->width(),
                                                     play_button_->height(), ratio);
        if (pixmap.isNull()) {
            writeLog(LogWarning, kTag, "启动中切图加载失败: %s（回落文字态）",
                     kPlayPending.toUtf8().constData());
            play_button_->setText(QStringLiteral("启动中"));
        } else {
            play_button_->setIcon(QIcon(pixmap));
            play_button_->setIconSize(play_button_->size());
        }
        pending_timer_->start(kPendingMs);
    } else {
        play_button_->setIcon(QIcon());
        play_button_->setText(QStringLiteral("开启陪玩"));
        pending_timer_->stop();
    }
    writeLog(LogInfo, kTag, "陪玩按钮中间态=%d (reason=%s)", int(pending), reason);
}

void PopupMiniMenuBar::setFloatScale(double scale)
{
    try {
        if (!(scale > 0))
            scale = 1.0;
        if (qFuzzyCompare(scale, float_scale_))
            return;
        float_scale_ = scale;
        play_area_->setScaleOverride(scale);
        QFont font = hotkey_badge_->font();
        font.setPixelSize(int(std::lround(scale * 10)));
        hotkey_badge_->setFont(font);
        placeBadge();
        relayout();
        if (volume_slider_)
            volume_slider_->setScale(scale);
        if (view_model_)
            setCallIcon(call_icon_path_.isEmpty() ? kCallOff : call_icon_path_);
        updateAppIconForFunctions();
        loadIconToLabel(more_icon_, more_icon_hovered_ ? kMoreHover : kMore);
        writeLog(LogInfo, kTag, "setFloatScale: scale=%.3f", scale);
    } catch (...) {
        writeLog(LogWarning, kTag, "setFloatScale: 异常");
    }
}

void PopupMiniMenuBar::setFloatMinimized(bool minimized)
{
    writeLog(LogInfo, kTag, "setFloatMinimized: this=%p %d→%d", static_cast<void*>(this),
             int(float_minimized_), int(minimized));
    float_minimized_ = minimized;
}

void PopupMiniMenuBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int state = layoutState();
    const double radius = dp(6);
    paintBand(painter, barBand(), radius);
    if (state == 1) {
        const bool function_shown = function_entry_ && !function_entry_->isHidden();
        painter.fillRect(
            QRect(dp(function_shown ? 130 : 90), bar_top_ + (dp(42) - dp(20)) / 2, dp(1), dp(20)),
            kSeparator);
    }
    paintBand(painter, playAreaBand(), radius);
}

QRect PopupMiniMenuBar::barBand() const
{
    if (layoutState() == 3)
        return {};
    return {0, bar_top_, bar_width_, dp(kBandHeight)};
}

QRect PopupMiniMenuBar::playAreaBand() const
{
    if (!play_area_ || play_area_->isHidden())
        return {};
    const int band_height = std::max(0, std::min(dp(kBandHeight), play_area_->height()));
    const QRect card = play_area_->pillRect();
    const int centre = card.isValid() ? card.center().y() : play_area_->height() / 2;
    const int offset = std::max(0, centre - band_height / 2);
    return {0, area_top_ + offset, play_area_->width(), band_height};
}

QRegion PopupMiniMenuBar::visibleRegion() const
{
    return QRegion(barBand()) + playAreaBand();
}

void PopupMiniMenuBar::updateInputRegion()
{
    if (embedded_)
        return;
    if (QWindow* window = windowHandle())
        platform::setInputRegion(*window, visibleRegion());
}

void PopupMiniMenuBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    guarded(kTag, "mousePressEvent: 异常", [&] {
        press_pos_ = event->position().toPoint();
        press_talk_active_ = false;
        second_press_ = false;
        // A drag whose release went elsewhere (the bar hid under the pointer) ends here: a talk
        // held on the call icon must not move the bar.
        drag_armed_ = false;
        const QRect call = callIconRect();
        if (layoutState() != 3 && topStrip().contains(press_pos_) && press_pos_.x() >= call.left()
            && press_pos_.x() < call.left() + dp(kIconSize) && view_model_
            && view_model_->dialogMode() == lumiaro::DialogMode::kKeypressTalk) {
            press_talk_active_ = true;
            hidePopups();
            view_model_->onCallStateChanged(lumiaro::CallState::Active);
            emit view_model_->pressTalkPressed();
            writeLog(LogInfo, kTag, "press talk: 开始");
            return;
        }
        if (!embedded_) {
            drag_armed_ = true;
            drag_moved_ = false;
            drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    });
}

void PopupMiniMenuBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
    // The first release switched the call already; the second, meant as the same click, would
    // switch it back at once. A talk is held, not clicked, and goes on as for any press.
    if (event->button() == Qt::LeftButton)
        second_press_ = !press_talk_active_;
}

void PopupMiniMenuBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_armed_)
        return;
    guarded(kTag, "mouseMoveEvent: 异常", [&] {
        if (!drag_moved_) {
            frame_origin_ = frameGeometry().topLeft();
            auto origin = [](QWidget* popup) {
                return popup && popup->isVisible() ? popup->pos() : QPoint();
            };
            dialog_popup_origin_ = origin(dialog_mode_popup_);
            function_popup_origin_ = origin(function_popup_);
            action_popup_origin_ = origin(action_popup_);
            hover_active_ = false;
        }
        drag_moved_ = true;
        QPoint target = event->globalPosition().toPoint() - drag_offset_;
        const QScreen* screen = QGuiApplication::screenAt(target);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            target = clampedPosition(target, screen->availableGeometry());
        move(target);
        const QPoint shift = target - frame_origin_;
        auto follow = [&](QWidget* popup, QPoint origin) {
            if (popup && !origin.isNull())
                popup->move(origin + shift);
        };
        follow(dialog_mode_popup_, dialog_popup_origin_);
        follow(function_popup_, function_popup_origin_);
        follow(action_popup_, action_popup_origin_);
    });
}

void PopupMiniMenuBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    guarded(kTag, "mouseReleaseEvent: 异常", [&] {
        if (press_talk_active_) {
            releasePressTalk("press talk: 结束");
            return;
        }
        if (!embedded_) {
            if (!drag_armed_)
                return;
            drag_armed_ = false;
            putOnTop();
            if (drag_moved_) {
                storePosition();
                return;
            }
        }
        if (std::exchange(second_press_, false) || layoutState() == 3
            || !topStrip().contains(press_pos_))
            return;
        const int x = press_pos_.x();
        const int tolerance = dp(kClickTolerance);
        auto near = [&](int icon_x) {
            return x >= icon_x - tolerance && x < icon_x + dp(kIconSize) + tolerance;
        };
        if (near(call_icon_x_)) {
            writeLog(LogInfo, kTag, "mouseReleaseEvent: call icon clicked");
            if (view_model_)
                emit view_model_->toggleVoiceCall();
        } else if (near(more_icon_x_)) {
            writeLog(LogInfo, kTag,
                     "mouseReleaseEvent: more icon clicked (no action this iteration)");
        } else {
            writeLog(LogInfo, kTag, "mouseReleaseEvent: no icon matched x=%d", x);
        }
    });
}

void PopupMiniMenuBar::releasePressTalk(const char* log_text)
{
    if (!press_talk_active_)
        return;
    press_talk_active_ = false;
    if (view_model_) {
        view_model_->onCallStateChanged(lumiaro::CallState::Idle);
        emit view_model_->pressTalkReleased();
    }
    writeLog(LogInfo, kTag, "%s", log_text);
}

void PopupMiniMenuBar::showEvent(QShowEvent* event)
{
    guarded(kTag, "showEvent: 异常", [&] {
        QWidget::showEvent(event);
        if (!embedded_) {
            if (QWindow* window = windowHandle())
                platform::makeFloating(*window);
            updateInputRegion();
            putOnTop();
            topmost_timer_->start();
        }
        startHoverCheck();
    });
}

void PopupMiniMenuBar::hideEvent(QHideEvent* event)
{
    guarded(kTag, "hideEvent: 异常", [&] {
        QWidget::hideEvent(event);
        if (hover_timer_)
            hover_timer_->stop();
        if (topmost_timer_)
            topmost_timer_->stop();
        hover_active_ = false;
        // The release of a drag under way goes elsewhere now: the bar must not follow the pointer
        // from that press once it is back.
        drag_armed_ = false;
        hidePopups();
        releasePressTalk("press talk: 强制复位（中断）");
    });
}

void PopupMiniMenuBar::focusOutEvent(QFocusEvent* event)
{
    guarded(kTag, "focusOutEvent: 异常", [&] {
        QWidget::focusOutEvent(event);
        releasePressTalk("press talk: 强制复位（中断）");
    });
}

void PopupMiniMenuBar::changeEvent(QEvent* event)
{
    guarded(kTag, "changeEvent: 异常", [&] {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && !isActiveWindow())
            releasePressTalk("press talk: 强制复位（中断）");
    });
}

void PopupMiniMenuBar::putOnTop()
{
    if (!embedded_ && isVisible())
        raise();
}

QPoint PopupMiniMenuBar::clampedPosition(QPoint wanted, const QRect& area) const
{
    int extra_bottom = 0;
    if (play_area_ && play_area_->isVisible()) {
        const int band_height = std::max(0, std::min(dp(kBandHeight), play_area_->height()));
        const QRect card = play_area_->pillRect();
        const int centre = card.isValid() ? card.center().y() : play_area_->height() / 2;
        const int offset = std::max(0, centre - band_height / 2);
        extra_bottom = std::max(0, combined_height_ - area_top_ - offset - band_height);
    }
    const int min_x = area.left();
    const int max_x = area.left() + area.width() - combined_width_;
    const int x = max_x < min_x ? min_x : std::clamp(wanted.x(), min_x, max_x);
    const int min_y = area.top() + dp(kTopClearance);
    const int max_y = area.top() + area.height() - combined_height_ + extra_bottom;
    const int y = max_y < min_y ? min_y : std::clamp(wanted.y(), min_y, max_y);
    return {x, y};
}

void PopupMiniMenuBar::clampToScreen()
{
    const QPoint current = frameGeometry().topLeft();
    const QScreen* screen = QGuiApplication::screenAt(current);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint target = clampedPosition(current, screen->availableGeometry());
    if (target != current)
        move(target);
}

void PopupMiniMenuBar::storePosition()
{
    const QString key = positionKey();
    if (key.isEmpty())
        return;
    const QPoint at = frameGeometry().topLeft();
    QvstConfig::instance().userStore().setString(key,
                                                 QStringLiteral("%1|%2").arg(at.x()).arg(at.y()));
}

QRect PopupMiniMenuBar::volumeButtonRect() const
{
    const QWidget* button = play_area_ ? play_area_->volumeButton() : nullptr;
    if (!button || !button->isVisible())
        return {};
    return {button->mapToGlobal(QPoint()), button->size()};
}

void PopupMiniMenuBar::onVolumeBtnEnter()
{
    guarded(kTag, "onVolumeBtnEnter: 异常", [&] {
        auto& volume = call_volume_;
        if (!volume_slider_) {
            volume_slider_ =
                new lumiaro::VolumeSliderPopup(lumiaro::VolumeSliderPopup::Style{}, this);
            // It floats over a full-screen game with the bar it opens from.
            volume_slider_->setWindowFlags(platform::floatingWindowFlags()
                                           | Qt::NoDropShadowWindowHint);
            volume_slider_->setScale(float_scale_);
            connect(volume_slider_, &lumiaro::VolumeSliderPopup::dragStarted, this, [this] {
                auto& service = call_volume_;
                if (play_area_ && !service.isEnabled()) {
                    service.setEnabled(true);
                    emit play_area_->volumeSwitchToggled(true);
                }
            });
            auto apply = [this](int value) {
                auto& service = call_volume_;
                if (!service.isInCall())
                    return;
                value = std::clamp(value, 0, 100);
                if (value != service.volume())
                    service.setVolume(value);
            };
            connect(volume_slider_, &lumiaro::VolumeSliderPopup::volumePreviewed, this, apply);
            connect(volume_slider_, &lumiaro::VolumeSliderPopup::volumeCommitted, this, apply);
            connect(volume_slider_, &lumiaro::VolumeSliderPopup::volumeCommitted, this,
                    [this](int value) {
                        guarded(kTag, "volumeCommitted: 异常", [&] {
                            const bool on = call_volume_.isEnabled();
                            emit volumeBtnClicked(on ? value : 0);
                        });
                    });
            connect(&volume, &lumiaro::CallModeVolumeService::callModeChanged, volume_slider_,
                    &QWidget::hide);
        }
        if (dialog_mode_popup_)
            dialog_mode_popup_->hide();
        if (function_popup_)
            function_popup_->hide();
        if (action_popup_)
            action_popup_->hide();
        QRect anchor = volumeButtonRect();
        if (!anchor.isValid() || !play_area_)
            return;
        anchor.moveTop(play_area_->mapToGlobal(QPoint()).y());
        volume_slider_->setVolume(std::clamp(volume.volume(), 0, 100));
        volume_slider_->showAt(anchor);
        hover_active_ = true;
    });
}

void PopupMiniMenuBar::hidePopups()
{
    if (dialog_mode_popup_)
        dialog_mode_popup_->hide();
    if (function_popup_)
        function_popup_->hide();
    if (action_popup_)
        action_popup_->hide();
    if (volume_slider_)
        volume_slider_->hide();
}

QList<QRect> PopupMiniMenuBar::visiblePopupRects() const
{
    QList<QRect> rects;
    for (QWidget* popup : {static_cast<QWidget*>(dialog_mode_popup_.data()),
                           static_cast<QWidget*>(function_popup_.data()),
                           static_cast<QWidget*>(action_popup_.data()),
                           static_cast<QWidget*>(volume_slider_.data())}) {
        if (popup && popup->isVisible())
            rects.append(popup->geometry());
    }
    return rects;
}

void PopupMiniMenuBar::startHoverCheck()
{
    guarded(kTag, "startHoverCheck: 异常", [&] {
        if (!hover_timer_) {
            hover_timer_ = new QTimer(this);
            hover_timer_->setInterval(kHoverMs);
            connect(hover_timer_, &QTimer::timeout, this, &PopupMiniMenuBar::checkHoverArea);
        }
        if (!hover_timer_->isActive())
            hover_timer_->start();
    });
}

void PopupMiniMenuBar::scheduleDelayedHide()
{
    // The volume slider keeps its own delayed hide.
    QTimer::singleShot(MiniMenuPopupBase::kHideDelayMs, this, [this] {
        if (hover_active_)
            return;
        for (QWidget* popup : {static_cast<QWidget*>(dialog_mode_popup_.data()),
                               static_cast<QWidget*>(function_popup_.data()),
                               static_cast<QWidget*>(action_popup_.data())})
            if (popup)
                popup->hide();
    });
}

void PopupMiniMenuBar::checkHoverArea()
{
    guarded(kTag, "checkHoverArea: 异常", [&] {
        const QPoint cursor = QCursor::pos();
        const bool d = dialog_mode_popup_ && dialog_mode_popup_->isVisible();
        const bool f = function_popup_ && function_popup_->isVisible();
        const bool a = action_popup_ && action_popup_->isVisible();
        if (layoutState() == 3) {
            const QRect area = play_area_ && play_area_->isVisible()
                                   ? QRect(play_area_->mapToGlobal(QPoint()), play_area_->size())
                                   : QRect();
            const QRect button = volumeButtonRect();
            const bool v = volume_slider_ && volume_slider_->isVisible();
            const bool on_button = button.isValid() && button.contains(cursor);
            const bool in_slider = v && volume_slider_->geometry().contains(cursor);
            const bool in_between =
                v && button.isValid() && volume_slider_->geometry().united(button).contains(cursor);
            const bool volume_hover = on_button || in_slider || in_between;
            if (volume_hover) {
                if (on_button && !v)
                    onVolumeBtnEnter();
                else if (v)
                    volume_slider_->cancelAutoHide();
            } else if (v) {
                volume_slider_->hideWithDelay();
            }
            hover_active_ = area.contains(cursor) || volume_hover
                            || (a && action_popup_->geometry().contains(cursor));
            if (area.contains(cursor) && !a && !press_talk_active_ && !on_button && !v)
                onMoreIconEnter();
            if (!hover_active_ && a)
                scheduleDelayedHide();
            return;
        }
        const QRect call = globalRect(callIconRect());
        const QRect more = globalRect(moreIconRect());
        const bool function_shown = function_entry_ && !function_entry_->isHidden();
        const QRect function = globalRect(
            QRect(function_entry_x_, bar_top_ + dp(kIconInset), dp(kIconSize), dp(kIconSize)));
        // The volume slider belongs to the play area alone; it keeps no popup of the bar open.
        QRegion hover(globalRect(topStrip()));
        if (d)
            hover += dialog_mode_popup_->geometry();
        if (f)
            hover += function_popup_->geometry();
        if (a)
            hover += action_popup_->geometry();
        hover_active_ = hover.contains(cursor);

        const bool in_call = call.contains(cursor);
        if (in_call != call_icon_hovered_ && !call_icon_path_.isEmpty()) {
            call_icon_hovered_ = in_call;
            loadIconToLabel(call_icon_, in_call ? hoverPath(call_icon_path_) : call_icon_path_);
        }
        const bool in_function = function_shown && function.contains(cursor);
        if (function_shown && in_function != function_entry_hovered_
            && !function_icon_path_.isEmpty()) {
            function_entry_hovered_ = in_function;
            loadIconToLabel(function_entry_,
                            in_function ? hoverPath(function_icon_path_) : function_icon_path_);
        }
        const bool in_more = more.contains(cursor);
        if (in_more != more_icon_hovered_) {
            more_icon_hovered_ = in_more;
            loadIconToLabel(more_icon_, in_more ? kMoreHover : kMore);
        }
        if (in_more && !a && !press_talk_active_)
            onMoreIconEnter();
        if (in_call && !d && !press_talk_active_)
            onCallIconEnter();
        else if (in_function && !f && !press_talk_active_)
            onAppIconEnter();
        else if (!hover_active_ && (d || f || a))
            scheduleDelayedHide();
    });
}

void PopupMiniMenuBar::onCallIconEnter()
{
    guarded(kTag, "onCallIconEnter: 异常", [&] {
        if (!dialog_mode_popup_)
            dialog_mode_popup_ = new DialogModePopup(view_model_);
        if (function_popup_)
            function_popup_->hide();
        if (action_popup_)
            action_popup_->hide();
        dialog_mode_popup_->showAt(mapToGlobal(QPoint(0, bar_top_)));
        hover_active_ = true;
    });
}

void PopupMiniMenuBar::onAppIconEnter()
{
    guarded(kTag, "onAppIconEnter: 异常", [&] {
        if (!view_model_
            || !(view_model_->voiceChangerActive() || view_model_->mouthSubstituteEnabled()
                 || view_model_->voiceChangerEverActive()
                 || view_model_->mouthSubstituteEverEnabled()))
            return;
        if (!function_popup_)
            function_popup_ = new FunctionSelectPopup(view_model_);
        if (dialog_mode_popup_)
            dialog_mode_popup_->hide();
        if (action_popup_)
            action_popup_->hide();
        function_popup_->showAt(mapToGlobal(QPoint(bar_width_, bar_top_)));
        hover_active_ = true;
    });
}

void PopupMiniMenuBar::onMoreIconEnter()
{
    guarded(kTag, "onMoreIconEnter: 异常", [&] {
        writeLog(LogInfo, kTag, "onMoreIconEnter: this=%p action_popup_=%p float_minimized_=%d",
                 static_cast<void*>(this), static_cast<void*>(action_popup_.data()),
                 int(float_minimized_));
        emit toolCardExposed();
        if (!action_popup_) {
            action_popup_ = new ActionPopup;
            connect(action_popup_, &ActionPopup::actionTriggered, this, [this](int index) {
                guarded(kTag, "actionTriggered: 异常", [&] {
                    writeLog(LogInfo, kTag, "actionTriggered received: index=%d", index);
                    if (index == 0)
                        emit minimizeBtnClicked();
                    else if (index == 1)
                        emit hideFloatWindowBtnClicked();
                    else if (index == 2)
                        emit openMainWindowBtnClicked();
                });
            });
        }
        if (dialog_mode_popup_)
            dialog_mode_popup_->hide();
        if (function_popup_)
            function_popup_->hide();
        const QString prefix = QStringLiteral(":/Lumiaro/resources/float_mini_menu_ic_");
        action_popup_->setItems({
            {prefix + (float_minimized_ ? QStringLiteral("max.png") : QStringLiteral("min.png")),
             float_minimized_ ? tr("展开桌宠") : tr("收起桌宠"), true},
            {prefix + QStringLiteral("hide.png"), tr("隐藏"), true},
            {prefix + QStringLiteral("app.png"), tr("打开应用"), true},
        });
        action_popup_->update();
        const QPoint anchor = layoutState() == 3 && play_area_
                                  ? play_area_->mapToGlobal(QPoint())
                                  : mapToGlobal(QPoint(more_icon_x_, bar_top_ + dp(kIconInset)));
        action_popup_->showAt(anchor);
        hover_active_ = true;
    });
}
