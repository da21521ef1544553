/*
 * Builds the control bar of a video player: play, progress, volume and replay, driven by one
 * MediaPlaybackController. Clicks and a released slider act on the controller or its audio output;
 * the controller's signals come back and refresh the bar, so the buttons do not change their own
 * look on a click. updateEnabledState is the central refresh: it works out what can be used, then
 * runs syncProgress and updateIcons, while position changes go to syncProgress alone. While the
 * user holds the slider, syncProgress leaves it alone, and releases made by code block signals so
 * that they do not seek.
 */
#include "ui/video/PlaybackControlWidget.h"

#include "ui/icons/HiDpiIcon.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/video/MediaPlaybackController.h"

#include <QAudioOutput>
#include <QConicalGradient>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumiaro::media {

namespace {

constexpr int kButtonSize = 24;
constexpr int kSpacing = 10;
constexpr int kSliderMinimum = 12;
// The sum of the parts at scale 1: slider 470, three buttons of 24 and three gaps of 10 give 572.
// Change one of them and this has to follow.
constexpr int kBarWidth = 572;
constexpr int kSliderWidth = 470;
constexpr int kSpinnerFrameMs = 16;
// At one tick per 16 ms a turn takes 75 frames, so the arc moves 4.8 degrees a frame.
constexpr int kSpinnerTurnMs = 1200;
constexpr double kKnob = 12;
constexpr double kTrack = 4;
constexpr int kGrooveAlpha = 102;
constexpr int kPlayedAlpha = 153;

struct IconFiles {
    const char* normal;
    const char* hover;
};
constexpr IconFiles kPlayIcons{":/Lumiaro/resources/video_control_play_normal.png",
                               ":/Lumiaro/resources/video_control_play_hover.png"};
constexpr IconFiles kPauseIcons{":/Lumiaro/resources/video_control_pause_normal.png",
                                ":/Lumiaro/resources/video_control_pause_hover.png"};
constexpr IconFiles kVolumeIcons{":/Lumiaro/resources/video_control_volume_normal.png",
                                 ":/Lumiaro/resources/video_control_volume_hover.png"};
constexpr IconFiles kMutedIcons{":/Lumiaro/resources/video_control_muted_normal.png",
                                ":/Lumiaro/resources/video_control_muted_hover.png"};
constexpr IconFiles kReplayIcons{":/Lumiaro/resources/video_control_replay_normal.png",
                                 ":/Lumiaro/resources/video_control_replay_hover.png"};

int atLeast(int floor, double value)
{
    // The floor is applied after rounding, so a very small scale cannot shrink a size below it.
    return std::max(floor, DesignScale::roundAway(value));
}

/// Releases the slider without the release signal, so that nothing seeks.
void releaseQuietly(QSlider& slider)
{
    const QSignalBlocker blocker(slider);
    slider.setSliderDown(false);
}

}

/// A flat button showing one icon normally and another under the pointer.
class PlaybackIconButton : public QPushButton {
public:
    explicit PlaybackIconButton(QWidget* parent)
        : QPushButton(parent)
    {
        setStyleSheet(StyleSheet::flushPictureButton());
    }

    void setIcons(const QIcon& normal, const QIcon& hover)
    {
        m_normalIcon = normal;
        m_hoverIcon = hover;
        showCurrentIcon();
    }

protected:
    bool event(QEvent* event) override
    {
        // The base class may run a clicked slot that deletes this button, so no member is touched
        // afterwards unless it still lives.
        const QPointer<PlaybackIconButton> alive(this);
        const bool handled = QPushButton::event(event);
        if (!alive)
            return handled;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Show:
        case QEvent::EnabledChange:
            // The choice of icon rests on isEnabled() and underMouse(), so it is made again after
            // the events that can change either, and on showing.
            showCurrentIcon();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    void showCurrentIcon() { setIcon(isEnabled() && underMouse() ? m_hoverIcon : m_normalIcon); }

    QIcon m_normalIcon;
    QIcon m_hoverIcon;
};

/// The play button, which paints a turning arc in place of its icon while media loads. Its timer
/// ticks only while it spins and is shown.
class PlaybackPlayButton : public PlaybackIconButton {
public:
    explicit PlaybackPlayButton(QWidget* parent)
        : PlaybackIconButton(parent)
    {
        m_repaintTimer.setInterval(kSpinnerFrameMs);
        m_repaintTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

    bool spinning() const { return m_spinning; }

    void setSpinning(bool on)
    {
        // A repeated call must not restart the clock, or the arc would jump back to its starting
        // angle.
        if (m_spinning == on)
            return;
        m_spinning = on;
        if (on) {
            m_spinnerClock.restart();
            if (isVisible())
                m_repaintTimer.start();
        } else {
            m_repaintTimer.stop();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_spinning) {
            PlaybackIconButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const qint64 elapsed = m_spinnerClock.isValid() ? m_spinnerClock.elapsed() : 0;
        // The angle comes from elapsed time and not from counted frames, so late ticks do not slow
        // the turn. After 300 ms it is 90 degrees, and after 1500 ms, one full turn later, 90
        // again.
        painter.rotate(double(elapsed % kSpinnerTurnMs) * 360.0 / kSpinnerTurnMs);

        const double side = std::min(width(), height());
        const double unit = side / kButtonSize;
        const double penWidth = std::max(2 * unit, 1.0);
        // With a side of 24 the unit is 1, the pen 2 and the radius (16 - 2) / 2 = 7, so the ring
        // with its pen spans 16. On a tiny button the pen stays at 1 and the difference can turn
        // negative, hence the bound at 0.
        const double radius = std::max((std::min(side, 16 * unit) - penWidth) / 2, 0.0);

        QConicalGradient gradient(QPointF(0, 0), 0);
        gradient.setStops(Palette::spinnerTrail());
        QPen pen(QBrush(gradient), penWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, so this is three quarters of a circle. The
        // rectangle and the gradient are centred on the origin, which translate() moved to the
        // middle of the button.
        painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0, 270 * 16);
    }

    void showEvent(QShowEvent* event) override
    {
        PlaybackIconButton::showEvent(event);
        // setSpinning leaves the timer off while the button is hidden, so it is started here. The
        // clock ran on meanwhile, and the arc appears at the angle the elapsed time gives.
        if (m_spinning)
            m_repaintTimer.start();
    }

    void hideEvent(QHideEvent* event) override
    {
        PlaybackIconButton::hideEvent(event);
        m_repaintTimer.stop();
    }

private:
    QTimer m_repaintTimer;
    QElapsedTimer m_spinnerClock;
    bool m_spinning = false;
};

/// A thin painted slider that jumps to the pressed point and ignores the wheel.
class PlaybackProgressSlider : public QSlider {
public:
    explicit PlaybackProgressSlider(QWidget* parent)
        : QSlider(Qt::Horizontal, parent)
    {
    }

    // Only stores the factor; the caller has to ask for new geometry and a repaint, as
    // PlaybackControlWidget::setScale does.
    void setScale(double scale) { m_scale = scale; }

    QSize sizeHint() const override
    {
        return {DesignScale::roundAway(kSliderWidth * m_scale), atLeast(1, kButtonSize * m_scale)};
    }

    QSize minimumSizeHint() const override
    {
        const int side = atLeast(1, kSliderMinimum * m_scale);
        return {side, side};
    }

protected:
    bool event(QEvent* event) override
    {
        const bool leavesDisabled = event->type() == QEvent::EnabledChange && !isEnabled();
        // This must come before the base class, which lifts a held slider itself when it is
        // disabled and would emit sliderReleased. A drag cut short by hiding, a lost grab or
        // disabling therefore does not seek.
        if (event->type() == QEvent::Hide || event->type() == QEvent::UngrabMouse || leavesDisabled)
            releaseQuietly(*this);
        return QSlider::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QSlider::mousePressEvent(event);
            return;
        }
        // Marked as held before the handle moves, so that a position update arriving from the
        // player does not pull it away: syncProgress skips a held slider.
        setSliderDown(true);
        setSliderPosition(valueFromX(event->position().x()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!isSliderDown()) {
            QSlider::mouseMoveEvent(event);
            return;
        }
        setSliderPosition(valueFromX(event->position().x()));
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !isSliderDown()) {
            QSlider::mouseReleaseEvent(event);
            return;
        }
        // The final position is set before the release, because setSliderDown(false) emits
        // sliderReleased and seekToSlider then reads value().
        setSliderPosition(valueFromX(event->position().x()));
        setSliderDown(false);
        event->accept();
    }

    // An ignored wheel event goes on to the parent, so a surrounding view can still scroll.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (!isEnabled())
            painter.setOpacity(0.5);

        const double knob = knobSize();
        // The knob's centre runs from half a knob inside the left edge to half a knob inside the
        // right, so it is not cut off. With width 470, knob 12 and half the range played, travel
        // is 458 and the centre lies at 229 + 6 = 235.
        const double travel = std::max(width() - knob, 0.0);
        const double track = std::min(double(height()), kTrack * m_scale);
        const double fraction = minimum() < maximum()
                                    ? double(value() - minimum()) / double(maximum() - minimum())
                                    : 0.0;
        const double top = (height() - track) / 2;
        const double corner = track / 2;

        painter.setBrush(Palette::withAlpha(Palette::kWhite, kGrooveAlpha));
        painter.drawRoundedRect(QRectF(0, top, width(), track), corner, corner);
        painter.setBrush(Palette::withAlpha(Palette::kWhite, kPlayedAlpha));
        // Drawn over the full-length groove and ending under the knob's centre, so its rounded end
        // stays hidden there.
        painter.drawRoundedRect(QRectF(0, top, travel * fraction + knob / 2, track), corner,
                                corner);
        painter.setBrush(Palette::kWhite);
        painter.drawEllipse(QPointF(travel * fraction + knob / 2, height() / 2.0), knob / 2,
                            knob / 2);
    }

private:
    double knobSize() const
    {
        // Painting and valueFromX share this size; if they differed, a press would not put the
        // knob under the pointer.
        return std::min({kKnob * m_scale, double(width()), double(height())});
    }

    int valueFromX(double x) const
    {
        const double knob = knobSize();
        const double travel = std::max(width() - knob, 0.0);
        // With no room for the knob to travel there is nothing to divide by, and each press means
        // the minimum.
        if (travel <= 0)
            return minimum();
        // The reverse of the painting: for width 470 and knob 12, x = 235 gives (235 - 6) / 458 =
        // 0.5. Points beyond the ends, as in a drag that leaves the slider, are held to 0 or 1.
        const double t = std::clamp((x - knob / 2) / travel, 0.0, 1.0);
        return minimum() + DesignScale::roundAway((maximum() - minimum()) * t);
    }

    double m_scale = 1.0;
};

namespace {

void prepareButton(QPushButton& button)
{
    button.setFixedSize(kButtonSize, kButtonSize);
    // A click leaves the keyboard focus where it was, and without the default roles Enter in a
    // dialog does not press these buttons.
    button.setFocusPolicy(Qt::NoFocus);
    button.setAutoDefault(false);
    button.setDefault(false);
    button.setCursor(Qt::PointingHandCursor);
}

/// Icons at the button's present size and ratio; the disabled look is the normal picture.
void applyButtonIcons(PlaybackIconButton& button, const IconFiles& files)
{
    // The pictures are made for the size the button has now, so it must be resized before this
    // call.
    const QSize size = button.size();
    const double ratio = button.devicePixelRatioF();
    const QPixmap normal = HiDpiIcon::LoadPixmap(files.normal, size.width(), size.height(), ratio);
    QPixmap hover = HiDpiIcon::LoadPixmap(files.hover, size.width(), size.height(), ratio);
    // A hover picture that cannot be loaded falls back to the normal one, so the button does not
    // go blank under the pointer.
    if (hover.isNull())
        hover = normal;

    QIcon normalIcon;
    QIcon hoverIcon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
        normalIcon.addPixmap(normal, mode, QIcon::Off);
        hoverIcon.addPixmap(hover, mode, QIcon::Off);
    }
    normalIcon.addPixmap(normal, QIcon::Disabled, QIcon::Off);
    // Given explicitly, since QIcon would otherwise have the style derive a greyed picture for the
    // disabled mode.
    hoverIcon.addPixmap(normal, QIcon::Disabled, QIcon::Off);
    button.setIconSize(size);
    button.setIcons(normalIcon, hoverIcon);
}

}

PlaybackControlWidget::PlaybackControlWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_playButton(new PlaybackPlayButton(this))
    , m_progressSlider(new PlaybackProgressSlider(this))
    , m_volumeButton(new PlaybackIconButton(this))
    , m_replayButton(new PlaybackIconButton(this))
{
    setAccessibleName(tr("视频播放控制"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Keeps the order play, progress, volume, replay in right-to-left languages too.
    setLayoutDirection(Qt::LeftToRight);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);

    m_progressSlider->setRange(0, kSliderRange);
    // With tracking on, value() follows the handle during a drag; paintEvent and seekToSlider both
    // read value().
    m_progressSlider->setTracking(true);
    m_progressSlider->setFocusPolicy(Qt::NoFocus);
    m_progressSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_progressSlider->setCursor(Qt::PointingHandCursor);
    m_progressSlider->setAccessibleName(tr("视频播放进度"));
    for (QPushButton* button :
         {static_cast<QPushButton*>(m_playButton), static_cast<QPushButton*>(m_volumeButton),
          static_cast<QPushButton*>(m_replayButton)})
        prepareButton(*button);
    m_replayButton->setAccessibleName(tr("从头重播"));

    m_layout->addWidget(m_playButton, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_progressSlider, 1, Qt::AlignVCenter);
    m_layout->addWidget(m_volumeButton, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_replayButton, 0, Qt::AlignVCenter);

    connect(m_playButton, &QPushButton::clicked, this, [this] {
        if (m_controller && m_playButton->isEnabled())
            m_controller->togglePlayback();
    });
    connect(m_replayButton, &QPushButton::clicked, this, [this] {
        if (m_controller && m_replayButton->isEnabled())
            m_controller->replay();
    });
    connect(m_volumeButton, &QPushButton::clicked, this, &PlaybackControlWidget::toggleMute);
    connect(m_progressSlider, &QSlider::sliderReleased, this, &PlaybackControlWidget::seekToSlider);

    // There is no controller yet, so this disables all four controls and loads the first icons.
    updateEnabledState(false);
}

PlaybackControlWidget::~PlaybackControlWidget()
{
    // Cut while the children and members still exist. QObject's own cleanup comes only after
    // ~QWidget has deleted the children, and a signal in between could reach a slot that uses
    // them.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_controller = nullptr;
}

QPushButton* PlaybackControlWidget::playButton() const
{
    return m_playButton;
}

QSlider* PlaybackControlWidget::progressSlider() const
{
    return m_progressSlider;
}

QPushButton* PlaybackControlWidget::volumeButton() const
{
    return m_volumeButton;
}

QPushButton* PlaybackControlWidget::replayButton() const
{
    return m_replayButton;
}

void PlaybackControlWidget::setController(MediaPlaybackController* controller)
{
    // A null argument still goes on while connections remain. The destroyed handler relies on this
    // if m_controller already reads null by then: the list is emptied and the bar refreshed.
    if (controller == m_controller && (controller || m_connections.isEmpty()))
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Replaced before anything is refreshed, because updateEnabledState and syncProgress read it,
    // and after destroyed they must not reach the old object.
    m_controller = controller;
    resetProgress();

    if (controller) {
        const auto refresh = [this] { updateEnabledState(false); };
        m_connections << connect(controller, &MediaPlaybackController::sourceChanged, this, [this] {
            // Ends a drag begun on the previous source; a slider still held would make
            // syncProgress skip the new one.
            resetProgress();
            updateEnabledState(false);
        });
        m_connections << connect(controller, &MediaPlaybackController::playbackStateChanged, this,
                                 refresh);
        m_connections << connect(controller, &MediaPlaybackController::mediaStatusChanged, this,
                                 refresh);
        m_connections << connect(controller, &MediaPlaybackController::durationChanged, this,
                                 refresh);
        m_connections << connect(controller, &MediaPlaybackController::seekableChanged, this,
                                 refresh);
        // Positions change often during playback, so they move the slider without recomputing
        // enabled states or icons.
        m_connections << connect(controller, &MediaPlaybackController::positionChanged, this,
                                 &PlaybackControlWidget::syncProgress);
        m_connections << connect(controller, &MediaPlaybackController::mutedChanged, this,
                                 [this] { updateIcons(false); });
        m_connections << connect(controller, &QObject::destroyed, this,
                                 [this] { setController(nullptr); });
    }
    updateEnabledState(false);
}

void PlaybackControlWidget::setContentActive(bool active)
{
    if (active == m_contentActive)
        return;
    m_contentActive = active;
    if (!active)
        resetProgress();
    updateEnabledState(false);
}

void PlaybackControlWidget::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    m_playButton->setSpinning(on);
    updateEnabledState(true);
}

void PlaybackControlWidget::setScale(double scale)
{
    // NaN, infinity, zero and negative factors are ignored, and an unchanged one costs no
    // reloading of pictures.
    if (!std::isfinite(scale) || scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    // At scale 1.5 the buttons become 36 wide, the gaps 15 and the slider's minimum 18.
    const int side = atLeast(1, kButtonSize * scale);
    for (QPushButton* button :
         {static_cast<QPushButton*>(m_playButton), static_cast<QPushButton*>(m_volumeButton),
          static_cast<QPushButton*>(m_replayButton)})
        button->setFixedSize(side, side);
    m_layout->setSpacing(atLeast(0, kSpacing * scale));

    m_progressSlider->setScale(scale);
    m_progressSlider->setMinimumWidth(atLeast(1, kSliderMinimum * scale));
    m_progressSlider->updateGeometry();
    m_progressSlider->update();

    // Forced, because neither playing nor muted has changed but the pictures must match the new
    // button size, which is why the buttons were resized first.
    updateIcons(true);
    updateGeometry();
}

void PlaybackControlWidget::resetProgress()
{
    // Blocks both the release and the value signal: lifting the slider here must not reach
    // seekToSlider.
    const QSignalBlocker blocker(m_progressSlider);
    m_progressSlider->setSliderDown(false);
    m_progressSlider->setValue(0);
}

QSize PlaybackControlWidget::sizeHint() const
{
    return {DesignScale::roundAway(kBarWidth * m_scale), atLeast(1, kButtonSize * m_scale)};
}

QSize PlaybackControlWidget::minimumSizeHint() const
{
    const int button = atLeast(1, kButtonSize * m_scale);
    // One slider, three buttons and the three gaps between them: 12 + 72 + 30 = 114 at scale 1.
    const int width =
        atLeast(1, kSliderMinimum * m_scale) + 3 * button + 3 * atLeast(0, kSpacing * m_scale);
    return {width, button};
}

bool PlaybackControlWidget::event(QEvent* event)
{
    const QPointer<PlaybackControlWidget> alive(this);
    const bool handled = QWidget::event(event);
    // The pictures depend on the screen's pixel ratio, so they are loaded again when it changes
    // and when the bar is shown.
    if (alive && (event->type() == QEvent::DevicePixelRatioChange || event->type() == QEvent::Show))
        updateIcons(true);
    return handled;
}

void PlaybackControlWidget::updateEnabledState(bool forceIcons)
{
    QMediaPlayer* player = m_controller ? m_controller->player() : nullptr;
    const bool hasSource = m_contentActive && player && !player->source().isEmpty();
    // A source the player calls invalid turns off play, replay and progress, while the volume
    // button needs only a source.
    const bool usable = hasSource && player->mediaStatus() != QMediaPlayer::InvalidMedia;
    // The loading mark alone does not lock the bar: once the controller reports the media ready,
    // the controls work even if setLoading(false) has not come yet.
    const bool ready = !m_loading || (m_controller && m_controller->isMediaReady());
    const bool seekable = usable && player->isSeekable();

    m_playButton->setEnabled(usable && ready);
    m_replayButton->setEnabled(usable && ready && seekable);
    // Without a known duration a slider position has no meaning in time, so the slider goes back
    // to 0 and is disabled.
    if (seekable && player->duration() >= 1) {
        m_progressSlider->setEnabled(ready);
    } else {
        resetProgress();
        m_progressSlider->setEnabled(false);
    }
    m_volumeButton->setEnabled(hasSource && ready);

    syncProgress();
    updateIcons(forceIcons);
}

void PlaybackControlWidget::syncProgress()
{
    // The handle belongs to the user during a drag; seekToSlider takes its position on release.
    if (m_progressSlider->isSliderDown())
        return;
    const QSignalBlocker blocker(m_progressSlider);
    qint64 duration = 0;
    qint64 position = 0;
    if (m_controller) {
        if (m_contentActive)
            duration = std::max<qint64>(m_controller->player()->duration(), 0);
        // While a seek waits for the controller's timer, its target is shown; the player's older
        // position would make the handle jump back for a moment.
        position = m_controller->hasPendingSeek() ? m_controller->pendingSeekPosition()
                                                  : m_controller->player()->position();
    }
    // A position of 15000 in 60000 ms gives 0.25 of the range. With the content inactive or the
    // duration unknown, duration is 0 and the handle stays at the start.
    const double fraction =
        duration >= 1 ? std::clamp(double(position) / double(duration), 0.0, 1.0) : 0.0;
    m_progressSlider->setValue(DesignScale::roundAway(fraction * kSliderRange));
}

void PlaybackControlWidget::seekToSlider()
{
    if (!m_controller || !m_contentActive || !m_progressSlider->isEnabled())
        return;
    const qint64 duration = std::max<qint64>(m_controller->player()->duration(), 0);
    const qint64 value = m_progressSlider->value();
    // Split so that long videos do not overflow: value × duration / range.
    const qint64 target =
        value * (duration / kSliderRange) + value * (duration % kSliderRange) / kSliderRange;
    // With a range of 1000, say, value 250 and 61234 ms: 250 × 61 + 250 × 234 / 1000 = 15250 + 58
    // = 15308, the same as the undivided product rounded down.
    m_controller->seek(target);
}

void PlaybackControlWidget::toggleMute()
{
    if (!m_controller || !m_contentActive || !m_volumeButton->isEnabled())
        return;
    QAudioOutput* output = m_controller->audioOutput();
    // The icon is not touched here: the output's mutedChanged comes back through the controller
    // and runs updateIcons.
    output->setMuted(!output->isMuted());
}

void PlaybackControlWidget::updateIcons(bool force)
{
    const bool playing =
        m_controller && m_controller->player()->playbackState() == QMediaPlayer::PlayingState;
    const bool muted = m_controller && m_controller->audioOutput()->isMuted();
    const bool first = !m_iconsInitialized;

    // Pictures are loaded only when the state shown has changed, on the first call or when forced,
    // since this runs on every refresh.
    if (force || first || playing != m_lastPlaying)
        applyButtonIcons(*m_playButton, playing ? kPauseIcons : kPlayIcons);
    if (force || first || muted != m_lastMuted)
        applyButtonIcons(*m_volumeButton, muted ? kMutedIcons : kVolumeIcons);
    if (force || first)
        applyButtonIcons(*m_replayButton, kReplayIcons);
    m_lastPlaying = playing;
    m_lastMuted = muted;
    m_iconsInitialized = true;

    // The names say what a press will do, not the present state, and so change together with the
    // icons.
    m_playButton->setAccessibleName(playing ? tr("暂停") : tr("播放"));
    m_volumeButton->setAccessibleName(muted ? tr("取消静音") : tr("静音"));
}

}
