/*
 * Builds the window's two overlay bars, sizes them for a content scale and places them over the
 * window's content. Both start hidden as children of the window, which owns them through Qt.
 * applyScale() must have sized them before place() is used, because place() positions them by
 * their current height and width. place() alone shows the bars, while showVideo() and clear() also
 * keep the playback controls in step with the content.
 */
#include "game/views/StrategyBars.h"

#include "core/log/Log.h"
#include "game/views/StrategyAutoWakeSwitch.h"
#include "game/views/StrategyBarLayout.h"
#include "game/views/StrategyStyle.h"
#include "game/views/VideoControlOverlay.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace lumiaro {
namespace {

// The bottom bar's layout: the controls, a spacing, the separator, a spacing and the switch.
constexpr int kSpacingBeforeSeparator = 1;
// Both constants are item indexes in the bottom layout: 0 controls, 1 spacing, 2 separator, 3
// spacing, 4 switch. applyScale() finds the spacers by them, so an item added or moved in
// buildBottomBar() must change them too.
constexpr int kSpacingAfterSeparator = 3;

void applyButtonIcon(QPushButton* button, const char* name)
{
    const QString normal =
        QStringLiteral(":/Lumiaro/resources/video_window_%1_normal.png").arg(name);
    const QString hover = QStringLiteral(":/Lumiaro/resources/video_window_%1_hover.png").arg(name);
    // The pictures are loaded at the button's own size, so the button needs its fixed size before
    // this is called.
    if (button->width() < 1 || button->height() < 1) {
        writeLog(LogWarning, "HiDpiIcon", "ApplyAutoSized called on zero-sized button, skip");
        return;
    }
    HiDpiIcon::Apply(button, normal, hover, button->width(), button->height(),
                     button->devicePixelRatioF());
    // The pointer that is over the button already entered it: no enter comes to show the hover
    // picture.
    if (button->underMouse()) {
        button->setIcon(HiDpiIcon::LoadPixmap(hover, button->width(), button->height(),
                                              button->devicePixelRatioF()));
    }
}

}

StrategyBars::StrategyBars(QWidget& window, media::MediaPlaybackController* controller,
                           PlayMediaUrlService& media)
    : m_window(window)
{
    buildBottomBar(controller, media);
    buildActionBar();
}

void StrategyBars::buildBottomBar(media::MediaPlaybackController* controller,
                                  PlayMediaUrlService& media)
{
    m_bottomBar = new VideoControlOverlay(&m_window);
    m_bottomBar->setObjectName(QStringLiteral("videoPlayerBottomBar"));
    m_bottomBar->hide();
    auto* bottom = new QHBoxLayout(m_bottomBar);
    m_controlBar = new media::PlaybackControlWidget(m_bottomBar);
    m_controlBar->setController(controller);
    m_controlBar->resetProgress();
    m_separator = new QWidget(m_bottomBar);
    m_separator->setObjectName(QStringLiteral("videoPlayerBottomSeparator"));
    m_separator->setStyleSheet(StrategyStyle::separator());
    // Both keep their room in the layout while hidden. Over an image place() hides them, and
    // without this the layout would hand their space to the switch.
    for (QWidget* kept : {static_cast<QWidget*>(m_controlBar), m_separator}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    m_autoWake = new StrategyAutoWakeSwitch(media, m_bottomBar);
    bottom->addWidget(m_controlBar, 1);
    // This spacing and the one after the separator are the lengths at scale 1; applyScale()
    // replaces them.
    bottom->addSpacing(12);
    bottom->addWidget(m_separator, 0, Qt::AlignVCenter);
    bottom->addSpacing(11);
    bottom->addWidget(m_autoWake, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void StrategyBars::buildActionBar()
{
    m_actionBar = new VideoControlOverlay(&m_window);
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
}

QCheckBox* StrategyBars::autoWakeCheck() const
{
    return m_autoWake->check();
}

void StrategyBars::applyScale(double scale)
{
    applyActionScale(scale);
    const StrategyBarLayout bars = StrategyBarLayout::at(scale);
    m_bottomBar->setFixedHeight(bars.bottomHeight);
    auto* bottom = static_cast<QHBoxLayout*>(m_bottomBar->layout());
    bottom->setContentsMargins(bars.bottomSide, 0, bars.bottomSide, 0);
    // No spacing between items, so that the two spacers alone set the gaps around the separator.
    bottom->setSpacing(0);
    if (auto* before = bottom->itemAt(kSpacingBeforeSeparator)->spacerItem())
        before->changeSize(bars.spacerBefore, 0);
    if (auto* after = bottom->itemAt(kSpacingAfterSeparator)->spacerItem())
        after->changeSize(bars.spacerAfter, 0);
    m_controlBar->setScale(scale);
    m_separator->setFixedSize(bars.separator);
    m_autoWake->applyLayout(bars);
    m_bottomBar->layout()->activate();
}

// Can be called on its own to rescale just the action bar; the bottom bar stays as it is.
void StrategyBars::applyActionScale(double scale)
{
    const StrategyBarLayout bars = StrategyBarLayout::at(scale);
    auto* actions = static_cast<QHBoxLayout*>(m_actionBar->layout());
    actions->setSpacing(bars.actionSpacing);
    actions->setContentsMargins(bars.actionMargins);
    m_actionBar->setFixedSize(bars.action);
    m_actionBar->setCornerRadius(bars.actionRadius);
    // Sized before the icons are applied, since applyButtonIcon() takes the picture's size from
    // the button and skips an empty one.
    for (QPushButton* each : {m_dragButton, m_closeButton})
        each->setFixedSize(bars.button, bars.button);
    applyButtonIcon(m_dragButton, "drag");
    applyButtonIcon(m_closeButton, "close");
}

// `window` is in the coordinates of the bars' parent. The bars are raised on every call, so they
// stay above siblings stacked over them since, and the action bar, raised last, lies on top where
// the two overlap in a small window.
void StrategyBars::place(const QRect& window, const StrategyBarsShown& shown, bool video,
                         double bottomRadius)
{
    // Over an image the bottom bar carries just the switch.
    m_controlBar->setVisible(video);
    m_separator->setVisible(video);
    if (shown.bottom) {
        const int height = m_bottomBar->height();
        // One pixel stays free at the left and right. In a 700 by 400 window at the origin, a bar
        // 50 high becomes 698 wide and sits at (1, 350), flush with the bottom edge.
        m_bottomBar->resize(std::max(1, window.width() - 2), height);
        m_bottomBar->layout()->activate();
        m_bottomBar->move(window.topLeft() + QPoint(1, window.height() - height));
        m_bottomBar->setBottomCornerRadius(bottomRadius);
        m_bottomBar->show();
        m_bottomBar->raise();
    } else {
        m_bottomBar->hide();
    }
    if (!shown.action) {
        m_actionBar->hide();
        return;
    }
    const int d = StrategyBarLayout::actionInset(window.width());
    // Measured from the top-right corner: with an inset of 10, a bar 76 wide in a 700 wide window
    // lands at (614, 10).
    m_actionBar->move(window.topLeft() + QPoint(window.width() - d - m_actionBar->width(), d));
    m_actionBar->show();
    m_actionBar->raise();
}

void StrategyBars::showVideo(bool video)
{
    m_controlBar->setContentActive(video);
    // Progress is reset only when leaving a video, so a repeated call with true does not disturb
    // the shown position.
    if (!video)
        m_controlBar->resetProgress();
}

void StrategyBars::clear()
{
    m_controlBar->setContentActive(false);
    m_controlBar->resetProgress();
    // The action bar is left alone here, so dragging and closing stay possible if it is showing.
    m_bottomBar->hide();
}

// Hides the bars without touching the controls' state; the next place() brings back those that
// should show.
void StrategyBars::hide()
{
    m_bottomBar->hide();
    m_actionBar->hide();
}

}
