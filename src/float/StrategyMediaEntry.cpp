/*
 * Ties the mini menu's strategy icon, the play's media URLs and one strategy window together. A
 * click is queued, then builds or reuses the window, places it and opens the media; a change of
 * the URLs refreshes the window only while it is visible. The end of play closes it, signalled by
 * the play record at first and by the play session once one is set. The window deletes itself on
 * closing, so the guarded pointer to it turns null and the next click builds a new one.
 */
#include "float/StrategyMediaEntry.h"

#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/ball/FloatPageMaterials.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/PlaySession.h"
#include "game/views/GameStrategyWidget.h"
#include "ui/style/DpiUtils.h"

#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <utility>

namespace {

constexpr const char* kTag = "FloatWindowCoordinator";
/// The gap between the strategy window and the mini menu below it, in design pixels.
constexpr double kAnchorGap = 10;

}

// The menu is the QObject parent and so owns the entry, which keeps the plain menu pointer valid
// for the entry's lifetime. The media service is borrowed from the play record.
StrategyMediaEntry::StrategyMediaEntry(FloatMiniMenuCoordinator* menu,
                                       const lumiaro::buddy::BuddyPlayStatus& play)
    : QObject(menu)
    , mini_menu_coordinator_(menu)
    , media_(play.media())
{
    connect(&media_, &lumiaro::PlayMediaUrlService::stateChanged, this,
            &StrategyMediaEntry::onPlayMediaUrlsChanged);
    connect(menu, &FloatMiniMenuCoordinator::strategyIconClicked, this,
            &StrategyMediaEntry::onStrategyIconClicked);
    // The window belongs to one play session.
    play_connection_ = connect(&play, &lumiaro::buddy::BuddyPlayStatus::playingChanged, this,
                               [this](bool playing) {
                                   if (!playing)
                                       closeForEndOfPlay();
                               });
}

void StrategyMediaEntry::setPlaySession(lumiaro::PlaySession* session)
{
    if (!session)
        return;
    // Both links are dropped so that a single source reports the end of play, also when this is
    // called again with another session. A null session has already returned and leaves the
    // present link working.
    disconnect(play_connection_);
    disconnect(session_connection_);
    // The record plays exactly while the session plays or is stopping.
    const auto playing = [](lumiaro::PlayState state) {
        return state == lumiaro::PlayState::Playing || state == lumiaro::PlayState::Stopping;
    };
    // Taken from the current state, so a session already in play when it is set still closes the
    // window on leaving.
    session_playing_ = playing(session->state());
    session_connection_ =
        connect(session, &lumiaro::PlaySession::stateChanged, this,
                [this, playing](lumiaro::PlayState state) {
                    // exchange stores the new value and returns the old one, so the test holds
                    // only on the step from playing to not playing. Playing to Stopping gives true
                    // and true, and nothing closes; Stopping to a state outside the pair gives
                    // true and false, and the window closes.
                    if (std::exchange(session_playing_, playing(state)) && !session_playing_)
                        closeForEndOfPlay();
                });
}

void StrategyMediaEntry::closeForEndOfPlay()
{
    if (!strategy_widget_)
        return;
    writeLog(LogInfo, kTag, "onPlayingChanged(false): 关闭攻略媒体播放窗");
    strategy_widget_->close();
}

void StrategyMediaEntry::onStrategyIconClicked()
{
    if (click_queued_)
        return;
    // Further clicks are dropped until the queued one runs. The flag is cleared before the media
    // is opened, so a click arriving during the opening, or after one that threw, can queue again.
    click_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        click_queued_ = false;
        guarded(kTag, "onStrategyIconClicked: 异常", [this] { openFromIcon(); });
    });
}

void StrategyMediaEntry::openFromIcon()
{
    if (media_.videoUrl().isEmpty() && media_.imageUrl().isEmpty()) {
        writeLog(LogWarning, kTag, "攻略入口点击: 无待展示媒体 URL（异常时序），忽略");
        return;
    }
    if (!strategy_widget_) {
        auto* window = new lumiaro::GameStrategyWidget(media_);
        strategy_widget_ = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        bool stored = false;
        // Only the width of the stored size is applied, and only if a valid size was really
        // stored.
        if (const QSize size = UserConfig::getGameStrategyWidgetSize(&stored);
            stored && size.isValid())
            window->applyPreferredWidth(size.width());
        connect(window, &lumiaro::GameStrategyWidget::sizeSaved, this,
                [](const QSize& size) { UserConfig::setGameStrategyWidgetSize(size); });
        connect(window, &lumiaro::GameStrategyWidget::errorOccurred, this,
                [](const QString& message) {
                    writeLog(LogWarning, kTag, "攻略媒体错误: %s", qUtf8Printable(message));
                });
        connect(window, &lumiaro::GameStrategyWidget::positionSaved, this,
                [window](const QPoint& position) {
                    UserConfig::setGameStrategyWidgetPos(position);
                    // The position is saved for everyone, the screen's name only when there is a
                    // user id; a window without a screen saves an empty name.
                    if (!UserConfig::userId().isEmpty())
                        UserConfig::setGameStrategyWidgetScreen(
                            window->screen() ? window->screen()->name() : QString());
                });
    }
    bool stored = false;
    // A stored position wins over the mini menu. Without one the window is anchored to the menu
    // bar, if there is a bar, with the gap scaled to the display: at a scale of 1.25, 10 becomes
    // 12.5 and rounds to 13.
    if (const QPoint position = UserConfig::getGameStrategyWidgetPos(&stored); stored) {
        strategy_widget_->setSavedPosition(position);
    } else if (const PopupMiniMenuBar* bar = mini_menu_coordinator_->miniMenu()) {
        const int gap = std::max(0, int(std::lround(kAnchorGap * DpiUtils::scale())));
        strategy_widget_->setAnchor(bar->frameGeometry(), gap);
    }
    openStrategyMedia();
}

void StrategyMediaEntry::openStrategyMedia()
{
    if (!strategy_widget_)
        return;
    const QString video = media_.videoUrl();
    const QString image = media_.imageUrl();
    if (video.isEmpty() && image.isEmpty()) {
        writeLog(LogWarning, kTag, "打开攻略媒体: 无待展示 URL，忽略");
        return;
    }
    // Video takes precedence; the image is used only when there is no video URL.
    const bool opened = !video.isEmpty() ? strategy_widget_->playVideo(QUrl::fromUserInput(video))
                                         : strategy_widget_->showImage(QUrl::fromUserInput(image));
    if (!opened) {
        writeLog(LogWarning, kTag, "攻略媒体打开失败: video=%s image=%s",
                 qUtf8Printable(lumiaro::addressForLog(video)),
                 qUtf8Printable(lumiaro::addressForLog(image)));
        return;
    }
    strategy_widget_->show();
    strategy_widget_->raise();
    writeLog(LogInfo, kTag, "攻略媒体: 打开%s URL=%s", video.isEmpty() ? "图片" : "视频",
             qUtf8Printable(lumiaro::addressForLog(video.isEmpty() ? image : video)));
}

void StrategyMediaEntry::onPlayMediaUrlsChanged()
{
    guarded(kTag, "onPlayMediaUrlsChanged: 异常", [this] { syncStrategyMediaContent(); });
}

void StrategyMediaEntry::syncStrategyMediaContent()
{
    // Opening the media or marking it consumed may change the service's state and lead back here;
    // the flag makes such a nested call return at once.
    if (syncing_strategy_media_)
        return;
    if (media_.autoInvoke() || (media_.videoUrl().isEmpty() && media_.imageUrl().isEmpty())
        || !media_.hasNew())
        return;
    // New media never brings up a closed or hidden window by itself. It stays unconsumed here.
    if (!strategy_widget_ || !strategy_widget_->isVisible())
        return;
    syncing_strategy_media_ = true;
    openStrategyMedia();
    media_.markConsumed();
    syncing_strategy_media_ = false;
}
