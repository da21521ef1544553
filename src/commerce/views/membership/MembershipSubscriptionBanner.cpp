/*
 * Shows a row of banner pictures of which one is current, and moves between them by timer or by
 * drag. The whole motion rests on one number, m_dragOffset: painting shifts the current picture by
 * it and puts the two neighbours one step to each side. A slide animates that offset to a full
 * step, and only at its end do showNext() or showPrevious() change the index and zero the offset.
 * Pictures may arrive after the items through setItemPixmap(), and an exposure is reported only
 * once the current item has one.
 */
#include "commerce/views/membership/MembershipSubscriptionBanner.h"

#include "commerce/CommerceService.h"
#include "commerce/StatUrlReporter.h"
#include "commerce/views/membership/MembershipPageHost.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/window/IHostWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr char kTag[] = "Commerce";
constexpr double kDesignWidth = 1460;
constexpr double kDesignHeight = 200;
constexpr double kGap = 16;
constexpr double kCornerRadius = 10;
constexpr double kDot = 6;
constexpr double kDotGap = 8;
constexpr double kDotLift = 16;
constexpr int kBannerFrom = 10;
const QColor kCurrentDot = Palette::kMembershipCurrentDot;
const QColor kOtherDot = Palette::kMembershipOtherDot;

}

MembershipSubscriptionBanner::MembershipSubscriptionBanner(const CommerceService& service,
                                                           int fromId, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_fromId(fromId)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    setCursor(Qt::PointingHandCursor);
    // The clock must run before the first release asks it for elapsed time.
    m_clickClock.start();
}

// The timer and the animation are children, deleted only by the base destructor, after this
// class's members are gone. Stopping them here keeps their callbacks from running that late.
MembershipSubscriptionBanner::~MembershipSubscriptionBanner()
{
    stopAnimation();
    if (m_rotateTimer)
        m_rotateTimer->stop();
}

double MembershipSubscriptionBanner::slideWidth() const
{
    return kDesignWidth * DesignScale::scale(this);
}

double MembershipSubscriptionBanner::slideHeight() const
{
    return kDesignHeight * DesignScale::scale(this);
}

// The distance between the left edges of two neighbouring pictures, gap included: 1460 + 16 = 1476
// at scale 1.
double MembershipSubscriptionBanner::slideStep() const
{
    return slideWidth() + kGap * DesignScale::scale(this);
}

bool MembershipSubscriptionBanner::isRotating() const
{
    return m_rotateTimer && m_rotateTimer->isActive();
}

// Starts over with a new list: the slide, drag, index, report flags and scaled pictures all belong
// to the old one and are dropped first. The timer exists only for two or more items, so a lone
// banner never rotates. bannersChanged() comes after updateSize(), so its receivers already see
// the new size.
void MembershipSubscriptionBanner::setBanners(const QList<BannerItem>& items)
{
    stopAnimation();
    m_dragOffset = 0;
    m_items = items;
    m_exposeReported = QList<bool>(items.size(), false);
    m_currentIndex = 0;
    m_scaledCache.clear();
    m_cachedWidth = m_cachedHeight = 0;

    if (m_rotateTimer) {
        m_rotateTimer->stop();
        m_rotateTimer->deleteLater();
        m_rotateTimer = nullptr;
    }
    if (m_items.size() >= 2) {
        m_rotateTimer = new QTimer(this);
        m_rotateTimer->setInterval(kRotateMs);
        connect(m_rotateTimer, &QTimer::timeout, this,
                &MembershipSubscriptionBanner::nextBannerAnimated);
        // The banner rotates only while it is shown; its show event starts the timer otherwise.
        if (isVisible())
            m_rotateTimer->start();
    }
    updateSize();
    update();
    emit bannersChanged();
    if (!m_items.isEmpty())
        reportCurrentExposure();
}

// Takes a picture that arrives after setBanners(). Only this item's scaled copy is thrown away,
// and an index outside the list is ignored. If the item is the current one, its exposure was held
// back for want of a picture and is reported now.
void MembershipSubscriptionBanner::setItemPixmap(int index, const QPixmap& pixmap)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].pixmap = pixmap;
    if (index < m_scaledCache.size())
        m_scaledCache[index] = QPixmap();
    update();
    if (!pixmap.isNull() && index == m_currentIndex)
        reportCurrentExposure();
}

void MembershipSubscriptionBanner::updateSize()
{
    if (m_items.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    const DesignScale::Scaler px(this);
    // The minimum and maximum are compared too, because a widget can have the right size without
    // being fixed to it.
    const QSize size(px(kDesignWidth), px(kDesignHeight));
    // The page lays its body out with every answer: the scaled pictures stay while the size does.
    if (size == this->size() && size == minimumSize() && size == maximumSize())
        return;
    setFixedSize(size);
    m_scaledCache.clear();
    m_cachedWidth = m_cachedHeight = 0;
}

std::map<std::string, std::string> MembershipSubscriptionBanner::buildReportParams() const
{
    auto params = m_service.buildCommerceReportParams(m_scene, m_fromId, {});
    params[paramKeyName(ReportParamKey::Pos)] = std::to_string(m_currentIndex);
    if (m_currentIndex >= 0 && m_currentIndex < m_items.size()) {
        const BannerItem& item = m_items[m_currentIndex];
        params[paramKeyName(ReportParamKey::MaterialId)] = item.materialId.toStdString();
        params[paramKeyName(ReportParamKey::RuleId)] = item.ruleId.toStdString();
    }
    return params;
}

// Does nothing while the current item has no picture, as nothing could be seen. The exposure event
// goes out each time an item becomes current, but its stat URLs are called once for each item
// until setBanners() clears the flags.
void MembershipSubscriptionBanner::reportCurrentExposure()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size()
        || m_items[m_currentIndex].pixmap.isNull())
        return;
    reportExpose(ElementId::Banner, PageId::SubscriptionPage,
                 IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                 buildReportParams());
    if (m_exposeReported[m_currentIndex])
        return;
    m_exposeReported[m_currentIndex] = true;
    if (!m_items[m_currentIndex].exposeStatUrls.isEmpty())
        commerce::StatUrlReporter::reportUrls(m_items[m_currentIndex].exposeStatUrls);
}

// Drops a running slide without finishing it. The signals are cut before stop(), so the `done`
// step can't run and the index stays where it was; the offset also keeps its last value, which the
// caller must reset or animate onward.
void MembershipSubscriptionBanner::stopAnimation()
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_animating = false;
}

// Moves the offset from where it is now to `target`, then runs `done`. Starting at the current
// offset lets a released drag go on smoothly: dragged to -60 at scale 1, it runs from -60 to
// -1476.
void MembershipSubscriptionBanner::animateOffsetTo(double target, std::function<void()> done)
{
    stopAnimation();
    m_animating = true;
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setStartValue(m_dragOffset);
    animation->setEndValue(target);
    animation->setDuration(kSlideMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dragOffset = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, done] {
        // The flag and pointer are cleared before `done`, so that step already finds the banner
        // idle.
        m_animating = false;
        animation->deleteLater();
        if (m_animation == animation)
            m_animation = nullptr;
        if (done)
            done();
        update();
    });
    animation->start();
}

// Index and offset change together: at an offset of minus one step the next picture already stands
// at x = 0, so the swap can't be seen. The list must not be empty, because of the modulo; the
// callers start it only with two or more items.
void MembershipSubscriptionBanner::showNext()
{
    m_dragOffset = 0;
    m_currentIndex = (m_currentIndex + 1) % int(m_items.size());
    reportCurrentExposure();
}

void MembershipSubscriptionBanner::showPrevious()
{
    m_dragOffset = 0;
    // The size is added before the modulo, since -1 % n is negative in C++: from 0 of 3, (0 - 1 +
    // 3) % 3 = 2.
    m_currentIndex = (m_currentIndex - 1 + int(m_items.size())) % int(m_items.size());
    reportCurrentExposure();
}

void MembershipSubscriptionBanner::snapBack()
{
    animateOffsetTo(0, [this] { m_dragOffset = 0; });
}

// A timer tick during a slide or a press is skipped, so rotation can't pull the picture from under
// the user's drag.
void MembershipSubscriptionBanner::nextBannerAnimated()
{
    if (m_items.size() < 2 || m_animating || m_pressed)
        return;
    animateOffsetTo(-slideStep(), [this] { showNext(); });
}

void MembershipSubscriptionBanner::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press during a slide is not recorded, so its release finds m_pressed false and neither
    // drags nor clicks.
    if (m_animating)
        return;
    m_pressed = true;
    m_pressX = int(event->position().x());
    QWidget::mousePressEvent(event);
}

void MembershipSubscriptionBanner::mouseMoveEvent(QMouseEvent* event)
{
    if (m_items.size() >= 2 && m_pressed && (event->buttons() & Qt::LeftButton)) {
        m_dragOffset = event->position().x() - m_pressX;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

// Decides between a swipe, a snap back and a click. An offset of 50 pixels or more swipes, left to
// the next and right to the previous; half the width only matters when the banner is under 100
// pixels wide. A smaller offset, say 49, slides back and isn't a click. A lone banner never gets
// an offset, so its release is always a click.
void MembershipSubscriptionBanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const double offset = m_dragOffset;
    const bool several = m_items.size() >= 2;
    if ((std::abs(offset) >= kDragThreshold || std::abs(offset) >= slideWidth() / 2) && several) {
        if (offset < 0)
            animateOffsetTo(-slideStep(), [this] { showNext(); });
        else
            animateOffsetTo(slideStep(), [this] { showPrevious(); });
        // Starting a running timer restarts its interval, so the new picture gets its full three
        // seconds.
        if (m_rotateTimer)
            m_rotateTimer->start();
        return;
    }
    if (offset != 0 && several) {
        snapBack();
        return;
    }
    if (m_currentIndex >= 0 && m_currentIndex < m_items.size()) {
        // The clock restarts on every click, repeats included: clicks on one banner at 0, 300 and
        // 600 ms open the link once. The start value -1 of m_lastClickIndex keeps the first click
        // from counting as a repeat.
        const bool repeat =
            m_currentIndex == m_lastClickIndex && m_clickClock.elapsed() < kClickRepeatMs;
        m_lastClickIndex = m_currentIndex;
        m_clickClock.restart();
        if (!repeat)
            clickBanner();
    }
    QWidget::mouseReleaseEvent(event);
}

// Ends the press, so a release that follows is neither a swipe nor a click, and sends a
// half-dragged picture back.
void MembershipSubscriptionBanner::leaveEvent(QEvent* event)
{
    const bool dragging = m_pressed && m_items.size() >= 2;
    m_pressed = false;
    if (dragging && m_dragOffset != 0)
        snapBack();
    QWidget::leaveEvent(event);
}

void MembershipSubscriptionBanner::hideEvent(QHideEvent* event)
{
    // A slide cut off by hiding would leave the picture shifted; with the offset at zero the
    // current one is in place when shown again.
    stopAnimation();
    m_dragOffset = 0;
    if (m_rotateTimer)
        m_rotateTimer->stop();
    QWidget::hideEvent(event);
}

void MembershipSubscriptionBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_rotateTimer && m_items.size() >= 2)
        m_rotateTimer->start();
}

// Reports the click before opening the link. Everything is caught here because an exception must
// not pass through Qt's event handling.
void MembershipSubscriptionBanner::clickBanner()
{
    try {
        reportClick(ElementId::Banner, PageId::SubscriptionPage,
                    IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                    buildReportParams());
        const BannerItem& item = m_items[m_currentIndex];
        if (!item.clickStatUrls.isEmpty())
            commerce::StatUrlReporter::reportUrls(item.clickStatUrls);
        const QString link = buildJumpUrl(item.jumpUrl.toString());
        if (const auto& open = MembershipPageHost::current().openLink)
            open(link);
    } catch (...) {
        writeLog(LogWarning, kTag, "MembershipSubscriptionBanner: clickBanner 异常 index=%d",
                 m_currentIndex);
    }
}

QString MembershipSubscriptionBanner::buildJumpUrl(const QString& jump) const
{
    const QString text = jump.trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("://")))
        return text;
    QString route;
    if (text == u"coin_purchase")
        route = QStringLiteral("coin");
    else if (text == u"energy_exchange")
        route = QStringLiteral("energy");
    if (route.isEmpty()) {
        writeLog(LogWarning, kTag, "MembershipSubscriptionBanner: unknown banner jump key '%s'",
                 qUtf8Printable(text));
        return text;
    }
    return QStringLiteral("vyr://%1?from=%2&scene=%3&src=banner")
        .arg(route)
        .arg(kBannerFrom)
        .arg(m_scene);
}

// Scales a picture on first use and keeps it, as each animation step paints up to three of them. A
// new size or item count empties the whole cache, while a changed pixel ratio replaces one entry
// at a time. An item without a picture gives a null pixmap and is not cached.
QPixmap MembershipSubscriptionBanner::cachedScaledPixmap(int index, double width, double height)
{
    if (width != m_cachedWidth || height != m_cachedHeight
        || m_scaledCache.size() != m_items.size()) {
        m_scaledCache = QList<QPixmap>(m_items.size());
        m_cachedWidth = width;
        m_cachedHeight = height;
    }
    if (index < 0 || index >= m_items.size())
        return {};
    const double ratio = devicePixelRatioF();
    if (!m_scaledCache[index].isNull() && m_scaledCache[index].devicePixelRatio() == ratio)
        return m_scaledCache[index];
    const QPixmap& source = m_items[index].pixmap;
    if (source.isNull())
        return {};
    // Scaled in device pixels and then marked with the ratio, so it is sharp and still drawn at
    // its logical size: 1460 at ratio 1.5 is 2190 pixels.
    QPixmap scaled =
        source.scaled(int(std::lround(width * ratio)), int(std::lround(height * ratio)),
                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    m_scaledCache[index] = scaled;
    return scaled;
}

void MembershipSubscriptionBanner::paintEvent(QPaintEvent*)
{
    if (m_items.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_items.size())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = DesignScale::scale(this);
    const double w = slideWidth();
    const double h = slideHeight();
    const double step = slideStep();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), kCornerRadius * scale, kCornerRadius * scale);
    painter.setClipPath(clip);

    const int count = int(m_items.size());
    const auto draw = [&](int index, double x) {
        const QPixmap picture = cachedScaledPixmap(index, w, h);
        if (!picture.isNull())
            painter.drawPixmap(QPointF(x, 0), picture);
    };
    draw(m_currentIndex, m_dragOffset);
    if (count >= 2) {
        // Neighbours wrap round the ends. With two items both sides show the same other picture,
        // so a drag either way uncovers it.
        draw((m_currentIndex - 1 + count) % count, m_dragOffset - step);
        draw((m_currentIndex + 1) % count, m_dragOffset + step);
    }

    painter.setClipping(false);
    if (count < 2)
        return;
    painter.setPen(Qt::NoPen);
    const double dot = kDot * scale;
    // Centres the row of dots. For three at scale 1 the row is 2 * 8 + 3 * 6 = 34 wide, so it
    // starts at 730 - 17 = 713 and the dots stand at 713, 727 and 741.
    const double first = w / 2 - ((count - 1) * kDotGap * scale + count * dot) / 2;
    const double top = h - kDotLift * scale - 3 * scale;
    for (int i = 0; i < count; ++i) {
        painter.setBrush(i == m_currentIndex ? kCurrentDot : kOtherDot);
        painter.drawEllipse(QRectF(first + i * (dot + kDotGap * scale), top, dot, dot));
    }
}
