/*
 * Paints a translucent dim over the parent with a hole around the current step's target.
 * `setSteps` fills in defaults, maps the targets into the mask's coordinates and makes the picture
 * labels, unseen at first; `showStep` then starts an animation that writes `stepProgress`. That
 * one number, from 0 to 1, drives both the hole in `holeRect` and the picture's opacity.
 * `setSteps` has to come first, since `showStep` ignores an index without a step.
 */
#include "ui/guide/NoviceTutorialMask.h"

#include "core/log/Log.h"
#include "ui/guide/GuideStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/window/WindowBase.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {

constexpr double kDefaultStartScale = 1.3;
constexpr int kDefaultRadius = 8;
constexpr int kDefaultMargin = 6;
constexpr int kPictureGap = 4;
// Progress at which the picture begins to appear. The 0.2 in `setStepProgress` is the rest up to 1
// and has to change with it.
constexpr double kFadeFrom = 0.8;
constexpr int kWindowRadius = 8;
// The close button's place, in design pixels.
constexpr int kCloseWidth = 192;
constexpr int kCloseHeight = 82;
constexpr int kCloseLeft = 1420;
constexpr int kCloseBottom = 103;

int roundAway(double value)
{
    return DesignScale::roundAway(value);
}

}

NoviceTutorialMask::NoviceTutorialMask(QWidget* parent)
    : QWidget(parent)
    , m_close(new QPushButton(this))
    , m_animation(new QPropertyAnimation(this, "stepProgress", this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kStepMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);

    m_close->setObjectName(QStringLiteral("noviceTutorialClose"));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(GuideStyle::tutorialClose());
    m_close->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/novice_tutorial_close.png")));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &NoviceTutorialMask::closeMask);
}

// Targets and picture places come in the window's coordinates and are mapped once, with the mask
// where it is now: it has to be in place before this call, and controls that move later need a new
// one. Defaults are written to the function's own copy of the list.
void NoviceTutorialMask::setSteps(QList<NoviceTutorialStep> steps)
{
    for (Stored& stored : m_steps)
        if (stored.label)
            stored.label->deleteLater();
    m_steps.clear();
    const QWidget* top = window();
    const QPoint origin = top ? top->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const auto toMask = [&](const QRect& rect) {
        return QRect(mapFromGlobal(origin + rect.topLeft()), rect.size());
    };
    for (NoviceTutorialStep& step : steps) {
        if (step.cornerRadius <= 0)
            step.cornerRadius = kDefaultRadius;
        // 0 is a valid margin; only a negative one asks for the default. It must be settled before
        // the two below, which fall back on it.
        if (step.margin < 0)
            step.margin = kDefaultMargin;
        if (step.horizontalMargin < 0)
            step.horizontalMargin = step.margin;
        if (step.verticalMargin < 0)
            step.verticalMargin = step.margin;
        if (step.startScale <= 1)
            step.startScale = kDefaultStartScale;
        Stored stored{.step = step, .target = toMask(step.target)};
        if (!step.pictureRect.isNull()) {
            stored.pictureRect = toMask(step.pictureRect);
            stored.hasPictureRect = true;
        }
        if (!step.picture.isNull()) {
            stored.label = new QLabel(this);
            stored.label->setAttribute(Qt::WA_TranslucentBackground);
            // Clicks on the picture have to reach the mask, which moves on by them.
            stored.label->setAttribute(Qt::WA_TransparentForMouseEvents);
            stored.label->setPixmap(step.picture);
            stored.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            stored.opacity = new QGraphicsOpacityEffect(stored.label);
            stored.opacity->setOpacity(0);
            stored.label->setGraphicsEffect(stored.opacity);
            // A child made after its parent is shown stays hidden until told; the opacity of 0
            // keeps the picture unseen.
            stored.label->show();
        }
        m_steps.append(stored);
    }
    relayout();
}

void NoviceTutorialMask::relayout()
{
    for (Stored& stored : m_steps) {
        if (!stored.label)
            continue;
        const QPixmap& picture = stored.step.picture;
        const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1;
        const QSize size(roundAway(picture.width() / ratio), roundAway(picture.height() / ratio));
        stored.label->resize(size);
        if (stored.hasPictureRect) {
            stored.label->move(stored.pictureRect.topLeft());
            continue;
        }
        const int left = stored.target.center().x() - size.width() / 2;
        // Above the target if it fits, else below: a target with its top at 100 and a picture 150
        // high give 100 - 150 - 4 = -54.
        int top = stored.target.top() - size.height() - kPictureGap;
        if (top < 0)
            top = stored.target.bottom() + kPictureGap;
        stored.label->move(left, top);
    }
    const DesignScale::Scaler px(this);
    m_close->setIconSize(QSize(px(kCloseWidth), px(kCloseHeight)));
    m_close->setGeometry(px(kCloseLeft), height() - px(kCloseBottom) - px(kCloseHeight),
                         px(kCloseWidth), px(kCloseHeight));
    update();
}

void NoviceTutorialMask::setOpacity(int index, double opacity)
{
    // The index is -1 before the first step, and a step without a picture has no effect to set.
    if (index >= 0 && index < m_steps.size() && m_steps[index].opacity)
        m_steps[index].opacity->setOpacity(opacity);
}

void NoviceTutorialMask::showStep(int index)
{
    if (index < 0 || index >= m_steps.size())
        return;
    if (m_current >= 0 && m_current < m_steps.size() && m_current != index)
        setOpacity(m_current, 0);
    m_current = index;
    m_close->hide();
    setOpacity(index, 0);
    m_progress = 0;
    // `start()` does nothing on a running animation, so it is stopped first to begin again at 0.
    m_animation->stop();
    m_animation->start();
    update();
}

void NoviceTutorialMask::setStepProgress(double progress)
{
    m_progress = progress;
    // A progress of 0.9 gives 0.5. The progress comes eased, so 0.8 is passed about 174 ms into
    // the 420, and the picture has the longer part to fade in.
    setOpacity(m_current, progress <= kFadeFrom ? 0 : std::min(1.0, (progress - kFadeFrom) / 0.2));
    update();
}

bool NoviceTutorialMask::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QLabel* NoviceTutorialMask::pictureLabel() const
{
    return m_current >= 0 && m_current < m_steps.size() ? m_steps[m_current].label : nullptr;
}

double NoviceTutorialMask::pictureOpacity() const
{
    return m_current >= 0 && m_current < m_steps.size() && m_steps[m_current].opacity
               ? m_steps[m_current].opacity->opacity()
               : 0;
}

// Goes in a straight line from the target enlarged about its centre to the target with its
// margins. With the defaults at scale 1, a width of 100 runs from 130 to 112 and is 121 half way.
// The start leaves the margins out, so a small side grows instead: a height of 20 runs from 26 to
// 32.
QRect NoviceTutorialMask::holeRect() const
{
    if (m_current < 0 || m_current >= m_steps.size())
        return {};
    const Stored& stored = m_steps[m_current];
    const QRect& target = stored.target;
    if (target.isNull())
        return {};
    // The margins are design pixels, like the radius.
    const DesignScale::Scaler px(this);
    const int horizontal = px(stored.step.horizontalMargin);
    const int vertical = px(stored.step.verticalMargin);
    const QRect goal = target.adjusted(-horizontal, -vertical, horizontal, vertical);
    const int startWidth = roundAway(target.width() * stored.step.startScale);
    const int startHeight = roundAway(target.height() * stored.step.startScale);
    const QRect start(target.center().x() - startWidth / 2, target.center().y() - startHeight / 2,
                      startWidth, startHeight);
    const double p = m_progress;
    const auto lerp = [p](int from, int to) { return roundAway(from + (to - from) * p); };
    return {lerp(start.left(), goal.left()), lerp(start.top(), goal.top()),
            lerp(start.width(), goal.width()), lerp(start.height(), goal.height())};
}

void NoviceTutorialMask::paintEvent(QPaintEvent*)
{
    const double s = DesignScale::scale(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect hole = holeRect();
    QPainterPath holePath;
    double radius = 0;
    // An empty hole must be kept out, as the limits of `std::clamp` may not cross. Half the
    // shorter side is the largest radius that fits.
    if (m_current >= 0 && m_current < m_steps.size() && !hole.isEmpty()) {
        radius = std::clamp(double(roundAway(m_steps[m_current].step.cornerRadius * s)), 0.0,
                            std::min(hole.width(), hole.height()) / 2.0);
        holePath.addRoundedRect(QRectF(hole), radius, radius);
    }
    if (m_close->isVisible())
        holePath.addRect(QRectF(m_close->geometry()));
    const auto* host = qobject_cast<const lumiaro::WindowBase*>(window());
    // The dim's corners are rounded only in a `WindowBase` that is neither maximised nor full
    // screen.
    const int outer = host && !host->isMaximized() && !host->isFullScreen() ? kWindowRadius : 0;
    QPainterPath dim;
    // A point in the hole lies inside two outlines, an even count, and so stays unpainted.
    dim.setFillRule(Qt::OddEvenFill);
    if (outer > 0)
        dim.addRoundedRect(QRectF(rect()), outer, outer);
    else
        dim.addRect(QRectF(rect()));
    dim.addPath(holePath);
    painter.fillPath(dim, Palette::kGuideSpotlightDim);
    if (hole.width() > 0 && hole.height() > 0) {
        QPen pen(Palette::kGuideSpotlightRim, roundAway(s), Qt::SolidLine, Qt::SquareCap,
                 Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(hole), radius, radius);
    }
}

void NoviceTutorialMask::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NoviceTutorialMask::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (isAnimating()) {
        m_animation->stop();
        // Stopping leaves the hole on its way, so the step is brought to its end by hand; the
        // click is used up by this.
        setStepProgress(1);
        // In floating point (1 - 0.8) / 0.2 falls just short of 1, so full opacity is set
        // outright.
        setOpacity(m_current, 1);
        update();
        return;
    }
    if (m_current < 0 || m_current < stepCount() - 1)
        showStep(m_current + 1);
    else
        closeMask();
}

void NoviceTutorialMask::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeMask();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NoviceTutorialMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::ChildAdded)
            raise();
        else if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void NoviceTutorialMask::closeMask()
{
    writeLog(LogInfo, "NoviceTutorialMask", "closeMask: 用户关闭新手引导蒙版");
    if (parent())
        parent()->removeEventFilter(this);
    // Sent while the steps and the current index are still there for a slot to read.
    emit dismissed();
    close();
}
