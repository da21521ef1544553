/*
 * A translucent layer that holds the call button and the waveform and masks itself to their
 * rectangles, so that the rest of it takes no mouse input. Toggling the button restyles, shows and
 * places the waveform, and the end of play switches an active button off. Positions come from the
 * design constants, the current scale and the layer's width. Changes of geometry or visibility end
 * in `updateHitMask`, since an outdated mask would cut off the widgets or block clicks.
 */
#include "chat/input/ChatInputFloatingLayer.h"

#include "chat/input/ChatInputPanelScale.h"
#include "chat/input/CurrentTypeButton.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "ui/animation/WaveformWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <utility>

namespace lumiaro::chatinput {

namespace {

// Design geometry at scale 1, in layer coordinates.
constexpr int kCallButtonY = 66;
constexpr int kCallWaveWidth = 528;
constexpr int kCallWaveY = 189;
constexpr int kTalkWaveWidth = 110;
constexpr int kWaveHeight = 60;
/// The call's bars lie over the light input box, where white would not show.
const QColor kCallWaveColour = Palette::kInputAccent;

int r(double value)
{
    return DesignScale::roundAway(value);
}

}

ChatInputFloatingLayer::ChatInputFloatingLayer(const buddy::BuddyPlayStatus& play, QWidget* parent)
    : QWidget(parent)
    , m_waveform(new WaveformWidget(this))
{
    setObjectName(QStringLiteral("ChatInputFloatingLayer"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(StyleSheet::clear("QWidget#ChatInputFloatingLayer"));
    m_waveform->setTheme(WaveformWidget::whiteTheme());
    m_waveform->hide();
    m_callButton = new CurrentTypeButton(this);
    connect(m_callButton, &CurrentTypeButton::callToggled, this,
            &ChatInputFloatingLayer::onCallToggled);
    // Kept so that `setPlaySession` can put a session in place of this source.
    m_playConnection = connect(&play, &buddy::BuddyPlayStatus::playingChanged, this,
                               &ChatInputFloatingLayer::onPlayingChanged);
}

void ChatInputFloatingLayer::setPlaySession(PlaySession* session)
{
    if (!session)
        return;
    // Both older connections go, so that a single source drives `onPlayingChanged`. A null session
    // has already returned and leaves the present source in place.
    disconnect(m_playConnection);
    disconnect(m_sessionConnection);
    // The record plays exactly while the session plays or is stopping.
    const auto playing = [](PlayState state) {
        return state == PlayState::Playing || state == PlayState::Stopping;
    };
    // The starting state is recorded without being reported; `onPlayingChanged` runs at the next
    // real change.
    m_sessionPlaying = playing(session->state());
    m_sessionConnection =
        connect(session, &PlaySession::stateChanged, this, [this, playing](PlayState state) {
            const bool now = playing(state);
            // Reports only when the answer flips: Playing to Stopping counts as playing on both
            // sides and is silent, while leaving Stopping for a state outside the two reports
            // false once.
            if (std::exchange(m_sessionPlaying, now) != now)
                onPlayingChanged(now);
        });
}

double ChatInputFloatingLayer::effectiveScale() const
{
    // `resizeEvent` stores what this returns, so the parent is consulted only while no positive
    // scale is stored.
    return m_scale > 0 ? m_scale : chatInputPanelScale(parentWidget());
}

void ChatInputFloatingLayer::onCallToggled(bool active)
{
    WaveformWidget::ThemeConfig theme = WaveformWidget::CallWhiteTheme();
    // The brush ignores its level and rectangle, giving the bars one flat colour.
    theme.brush = [](double, const QRectF&) { return QBrush(kCallWaveColour); };
    m_waveform->setTheme(theme);
    // Must come before `updateHitMask`, which adds the waveform's rectangle only if it is shown.
    m_waveform->setVisible(active);
    layoutWaveform();
    updateHitMask();
    if (active)
        m_waveform->raise();
    // Raised last so that the waveform cannot cover the button.
    m_callButton->raise();
    emit callToggled(active);
}

void ChatInputFloatingLayer::onPlayingChanged(bool playing)
{
    if (!playing && m_callButton->isActive())
        m_callButton->setActive(false);
}

void ChatInputFloatingLayer::setScale(double scale)
{
    m_scale = scale;
    // Sized before it is moved, because centring reads the button's new width.
    m_callButton->setFixedSize(r(CurrentTypeButton::kDesignWidth * scale),
                               r(CurrentTypeButton::kDesignHeight * scale));
    m_callButton->move((width() - m_callButton->width()) / 2, r(kCallButtonY * scale));
    layoutWaveform();
    updateHitMask();
    m_callButton->raise();
    if (m_waveform->isVisibleTo(this)) {
        m_waveform->raise();
        m_callButton->raise();
    }
}

void ChatInputFloatingLayer::layoutWaveform()
{
    const double s = effectiveScale();
    // The button's state selects the layout: a wide strip low in the layer during a call,
    // otherwise a short one at the top. In a call at scale 0.5 the strip is 264x30, and in a layer
    // 600 wide it starts at x 168.
    if (m_callButton->isActive()) {
        m_waveform->setFixedSize(r(kCallWaveWidth * s), r(kWaveHeight * s));
        m_waveform->move((width() - r(kCallWaveWidth * s)) / 2, r(kCallWaveY * s));
    } else {
        m_waveform->setFixedSize(r(kTalkWaveWidth * s), r(kWaveHeight * s));
        m_waveform->move((width() - r(kTalkWaveWidth * s)) / 2, 0);
    }
}

void ChatInputFloatingLayer::updateHitMask()
{
    QRegion region(m_callButton->geometry());
    // `isVisibleTo` asks whether the waveform would show once the layer does. `isVisible` would be
    // false while the layer is hidden and would leave the waveform out of the mask.
    if (m_waveform->isVisibleTo(this))
        region += m_waveform->geometry();
    setMask(region);
    // Sent after the mask is set, so listeners already read the new one.
    emit hitMaskChanged();
}

void ChatInputFloatingLayer::hideWaveform()
{
    m_waveform->hide();
    m_waveform->resetToIdle();
    // Shrinks the mask back to the button, so the area of the hidden waveform stops taking clicks.
    updateHitMask();
}

void ChatInputFloatingLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Both children are centred by the layer's width, so a resize has to place them again even at
    // an unchanged scale.
    setScale(effectiveScale());
    if (m_callButton->isActive()) {
        layoutWaveform();
        updateHitMask();
    }
}

void ChatInputFloatingLayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_callButton->isActive())
        return;
    // Deferred to the event loop so that the layout uses the width the layer has by then. With
    // `this` as context the call is dropped if the layer is destroyed first.
    QTimer::singleShot(0, this, [this] {
        layoutWaveform();
        updateHitMask();
    });
}

}
