/*
 * Lays a child widget over the anchor's whole window and draws a pulsing picture on the anchor
 * with a card beside it. `showGuide` copies the options, puts them in range and lays out before it
 * shows the guide, filters events and starts the pulse. The looping animation writes `glow`, which
 * sets both the picture's opacity and its size. Moves and resizes lead to `relayout`, clicks,
 * Escape and the loss of the anchor to `closeOverlay`, which does its work once and gives the
 * focus back.
 */
#include "ui/guide/FeatureGuideOverlay.h"

#include "core/log/Log.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace {

constexpr const char* kTag = "FeatureGuideOverlay";
constexpr int kDefaultDiameter = 80;
constexpr int kDefaultCardWidth = 353;
constexpr int kDefaultCardHeight = 148;
constexpr int kDefaultPulseMs = 1800;
constexpr int kRepaintSlack = 2;

QPointer<FeatureGuideOverlay>& currentGuide()
{
    static QPointer<FeatureGuideOverlay> guide;
    return guide;
}

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
}

/// Keeps the second press of a double click, and its release, from the widgets of `host` after
/// the first press closed the guide: the user meant the guide, not what lay beneath it.
class SecondPressGuard : public QObject {
public:
    explicit SecondPressGuard(QWidget* host)
        : QObject(host)
        , m_host(host)
        , m_interval(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        m_since.start();
        qApp->installEventFilter(this);
        // Without a second press the guard goes after the interval; while one is held down it
        // stays until the release has been swallowed.
        QTimer::singleShot(m_interval, this, [this] {
            if (!m_swallowing)
                deleteLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application, so events for other windows and for objects that are
        // no widgets must pass; the type test also makes the cast valid.
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_host)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press may come after the interval but before the timer has removed the guard; it
            // counts as a new click.
            if (!m_swallowing && m_since.elapsed() > m_interval)
                return false;
            m_swallowing = true;
            return true;
        case QEvent::MouseButtonRelease:
            // The release of the press that closed the guide can come here too, with nothing
            // swallowed yet, and passes.
            if (!m_swallowing)
                return false;
            m_swallowing = false;
            qApp->removeEventFilter(this);
            deleteLater();
            return true;
        default:
            return false;
        }
    }

private:
    QWidget* m_host;
    int m_interval;
    QElapsedTimer m_since;
    bool m_swallowing = false;
};

int roundAway(double value)
{
    return DesignScale::roundAway(value);
}

void ordered(double& low, double& high, double floor, double ceiling)
{
    low = std::clamp(low, floor, ceiling);
    high = std::clamp(high, floor, ceiling);
    if (low > high)
        std::swap(low, high);
}

}

// A guide already shown keeps its own copy, so the caller may run this right after `showGuide`.
// The anchor and the numbers stay.
void destroyFeatureGuideSpec(FeatureGuideOptions& options)
{
    options.text.clear();
    options.spotlight = {};
    options.cardImage = {};
}

FeatureGuideOverlay* FeatureGuideOverlay::current()
{
    return currentGuide().data();
}

QPointer<FeatureGuideOverlay> FeatureGuideOverlay::showGuide(FeatureGuideOptions& options)
{
    if (!options.anchor) {
        writeLog(LogWarning, kTag, "showGuide: anchor 为空，忽略本次功能指引");
        return {};
    }
    QWidget* host = options.anchor->window();
    if (!host || !host->isVisible()) {
        writeLog(LogWarning, kTag, "showGuide: 宿主窗口无效或不可见，忽略本次功能指引");
        return {};
    }
    // Closing also hands the focus back, so in an active window the new guide records the widget
    // that had it before the old guide, not the old guide itself.
    if (FeatureGuideOverlay* open = current())
        open->closeOverlay();

    auto* overlay = new FeatureGuideOverlay(host);
    overlay->m_options = options;
    if (overlay->m_options.spotlight.isNull())
        overlay->m_options.spotlight = QPixmap(QString::fromLatin1(kDefaultSpotlight));
    if (overlay->m_options.spotlight.isNull()) {
        writeLog(LogWarning, kTag, "showGuide: 焦点图缺失，忽略本次功能指引");
        delete overlay;
        return {};
    }
    overlay->m_anchor = options.anchor;
    overlay->normalise();
    overlay->setGeometry(host->rect());
    overlay->relayout();
    overlay->m_previousFocus = QApplication::focusWidget();
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    options.anchor->installEventFilter(overlay);
    host->installEventFilter(overlay);
    connect(options.anchor, &QObject::destroyed, overlay, &FeatureGuideOverlay::closeOverlay);
    overlay->startPulse();
    currentGuide() = overlay;
    return overlay;
}

FeatureGuideOverlay::FeatureGuideOverlay(QWidget* host)
    : QWidget(host)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
}

void FeatureGuideOverlay::normalise()
{
    FeatureGuideOptions& o = m_options;
    if (o.spotDiameter < 1)
        o.spotDiameter = kDefaultDiameter;
    if (o.cardWidth < 1 || o.cardHeight < 1) {
        o.cardWidth = kDefaultCardWidth;
        o.cardHeight = kDefaultCardHeight;
    }
    ordered(o.minGlow, o.maxGlow, 0, 1);
    ordered(o.minScale, o.maxScale, 0.1, 3);
}

// The rise takes its share and the fall the rest: 0.57 of 1800 ms gives 1026 and 774. The share is
// held within 0.15 to 0.85, and both parts last at least 1 ms.
std::pair<int, int> FeatureGuideOverlay::pulseTimes() const
{
    const int period = std::max(1, m_options.pulseMs);
    const double share = std::clamp(m_options.riseFraction, 0.15, 0.85);
    const int rise = std::max(1, roundAway(share * period));
    return {rise, std::max(1, period - rise)};
}

// The fall ends at the glow where the rise starts, so the endless loop shows no jump. The
// animations find `glow` by its property name, so renaming the property breaks them without a
// compile error.
void FeatureGuideOverlay::startPulse()
{
    const auto [rise, fall] = pulseTimes();
    m_pulse = new QSequentialAnimationGroup(this);
    auto* up = new QPropertyAnimation(this, "glow", m_pulse);
    up->setStartValue(m_options.minGlow);
    up->setEndValue(m_options.maxGlow);
    up->setDuration(rise);
    up->setEasingCurve(QEasingCurve::InOutSine);
    auto* down = new QPropertyAnimation(this, "glow", m_pulse);
    down->setStartValue(m_options.maxGlow);
    down->setEndValue(m_options.minGlow);
    down->setDuration(fall);
    down->setEasingCurve(QEasingCurve::OutCubic);
    m_pulse->addAnimation(up);
    m_pulse->addAnimation(down);
    m_pulse->setLoopCount(-1);
    m_glow = m_options.maxGlow;
    m_pulse->start();
}

// Works in the window's coordinates, which are also the overlay's, as it fills the window from its
// origin. Without an anchor the last layout stays.
void FeatureGuideOverlay::relayout()
{
    QWidget* host = parentWidget();
    if (!m_anchor || !host)
        return;
    const double s = DesignScale::scale(this);
    const FeatureGuideOptions& o = m_options;
    const int d = std::max(1, roundAway(o.spotDiameter * s));
    const QPoint centre = m_anchor->mapTo(host, m_anchor->rect().center());
    m_spot = QRect(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // Half of what the largest scale adds, plus the fixed slack: 80 pixels at 1.06 give 2.4,
    // rounded to 2, plus 2. `setGlow` repaints only this patch, so the enlarged picture has to fit
    // in it.
    const int slack =
        roundAway((std::max({o.minScale, o.maxScale, 1.0}) - 1) * d * 0.5) + kRepaintSlack;
    m_repaint = m_spot.adjusted(-slack, -slack, slack, slack);

    const int w = std::max(1, roundAway(o.cardWidth * s));
    int h = std::max(1, roundAway(o.cardHeight * s));
    if (o.cardHeightFromImage && !o.cardImage.isNull() && o.cardImage.width() > 0)
        h = std::max(1, roundAway(double(o.cardImage.height()) * w / o.cardImage.width()));
    const int gap = roundAway(o.cardGap * s);
    int top = m_spot.top() - gap - h;
    int left = m_spot.left() - roundAway(o.cardOffsetX * s);
    // The card goes above the spotlight if it fits, else below: with the spotlight's top at 100
    // and a card 148 high, the top would be -48. `QRect::bottom()` is the last row inside, hence
    // the + 1.
    if (top < 0)
        top = m_spot.bottom() + gap + 1;
    left = std::max(0, std::min(std::max(0, host->width() - w), left));
    top = std::max(0, std::min(std::max(0, host->height() - h), top));
    m_card = QRect(left, top, w, h);

    const double ratio = devicePixelRatioF();
    // The ratio starts at 0, so the first pass scales the pictures. When only the anchor moves,
    // they are reused.
    if (m_spotSize != m_spot.size() || m_cardSize != m_card.size() || !fuzzyEqual(m_ratio, ratio)) {
        m_spotSize = m_spot.size();
        m_cardSize = m_card.size();
        m_ratio = ratio;
        m_scaledSpot = HiDpiIcon::ScaleToLogical(o.spotlight, d, d, ratio);
        m_scaledCard =
            o.cardImage.isNull() ? QPixmap() : HiDpiIcon::ScaleToLogical(o.cardImage, w, h, ratio);
    }
    update();
}

void FeatureGuideOverlay::setGlow(double glow)
{
    m_glow = std::clamp(glow, 0.0, 1.0);
    if (m_repaint.isValid())
        update(m_repaint);
}

void FeatureGuideOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const FeatureGuideOptions& o = m_options;
    if (!m_scaledSpot.isNull()) {
        painter.setOpacity(m_glow);
        double factor = o.maxScale;
        if (!fuzzyEqual(o.minScale, o.maxScale)) {
            const double span = o.maxGlow - o.minGlow;
            // The size follows the glow: with the defaults a glow of 0.6 gives t = 0.5 and a
            // factor of 1.0. With hardly any span between the glows t is 1, which avoids a
            // division by zero and gives the largest size.
            const double t = std::clamp(span > 0.001 ? (m_glow - o.minGlow) / span : 1.0, 0.0, 1.0);
            factor = o.minScale + t * (o.maxScale - o.minScale);
        }
        if (fuzzyEqual(factor, 1)) {
            painter.drawPixmap(m_spot.topLeft(), m_scaledSpot);
        } else {
            painter.save();
            const QPointF centre = QRectF(m_spot).center();
            painter.translate(centre);
            painter.scale(factor, factor);
            painter.translate(-centre);
            painter.drawPixmap(m_spot.topLeft(), m_scaledSpot);
            painter.restore();
        }
    }
    if (m_scaledCard.isNull())
        return;
    painter.setOpacity(1);
    painter.drawPixmap(m_card.topLeft(), m_scaledCard);
    if (o.text.isEmpty())
        return;
    const double s = DesignScale::scale(this);
    // The box ends above the bottom margin and the text is aligned to its bottom, so longer text
    // grows upward: a card 148 high with a margin of 20 gives 127.
    const QRect box(m_card.left() + roundAway(o.textLeft * s), m_card.top(),
                    roundAway(o.textWidth * s),
                    std::max(1, m_card.height() - 1 - roundAway(o.textBottomMargin * s)));
    painter.setFont(FontManager::font(o.fontStyle, roundAway(o.fontPixelSize * s)));
    painter.setPen(o.textColor);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, o.text);
}

void FeatureGuideOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Belongs to the window, since the overlay is on its way to deletion when a second press
    // comes. Made before `closeOverlay` sets `m_closing`.
    if (QWidget* host = window(); host && !m_closing)
        new SecondPressGuard(host);
    closeOverlay();
}

void FeatureGuideOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeOverlay();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool FeatureGuideOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_options.followAnchor)
                relayout();
            break;
        case QEvent::Hide:
            closeOverlay();
            break;
        default:
            break;
        }
    } else if (watched == parent()) {
        // A new child is stacked on top of its siblings, so the guide has to rise again.
        if (event->type() == QEvent::ChildAdded)
            raise();
        else if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void FeatureGuideOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's size sets the scale and the room the card is kept inside.
    relayout();
}

void FeatureGuideOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_anchor)
        relayout();
    else
        closeOverlay();
}

void FeatureGuideOverlay::closeOverlay()
{
    if (m_closing)
        return;
    // Set before anything is emitted or closed, so a slot of `closed()` that calls this again
    // returns at once.
    m_closing = true;
    if (m_pulse)
        m_pulse->stop();
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    if (parent())
        parent()->removeEventFilter(this);
    writeLog(LogInfo, kTag, "closeOverlay: 功能指引关闭");
    emit closed();
    // Copied, as `close()` leads to the overlay's deletion, and focused only afterwards, since
    // hiding a focused widget makes Qt move the focus.
    const QPointer<QWidget> previous = m_previousFocus;
    close();
    if (previous)
        previous->setFocus();
}
