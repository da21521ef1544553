/*
 * Draws a caption button and fades its hover tint. Pointer events and outside calls meet in
 * `setHovered`, which runs `m_hoverAnimation` or jumps to the end; both ways go through
 * `setHoverProgress`, which repaints. `m_hoverProgress` runs from 0 to 1 and scales the background
 * tint and, on the close button, the whitening of the glyph.
 */
#include "ui/window/CaptionButton.h"

#include "ui/style/Palette.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumiaro {
namespace {

constexpr int kFadeMs = 110;
constexpr double kGlyphSize = 10;
constexpr double kRestoreOffset = 2;
constexpr double kFocusInset = 4.5;
constexpr double kFocusRadius = 3;

constexpr float kHoverTint = 0.09f;
constexpr float kPressTint = 0.16f;
constexpr float kInactiveAlpha = 0.65f;
constexpr float kDisabledAlpha = 0.35f;
constexpr QColor kCloseHover = Palette::kDanger;
constexpr QColor kClosePress = Palette::kDangerDeep;

}

CaptionButton::CaptionButton(Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setFixedSize(kSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    m_hoverAnimation.setDuration(kFadeMs);
    m_hoverAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setHoverProgress(value.toReal()); });
}

void CaptionButton::setHovered(bool hovered)
{
    // A disabled button counts as not hovered. A repeated state returns early, so it does not
    // restart the fade.
    hovered = hovered && isEnabled();
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation.stop();
    const double target = hovered ? 1.0 : 0.0;
    if (!m_animated || !isVisible()) {
        setHoverProgress(target);
        return;
    }
    // Starts from the present value: leaving at 0.4 fades from 0.4 to 0 without a jump.
    m_hoverAnimation.setKeyValues({{0.0, m_hoverProgress}, {1.0, target}});
    m_hoverAnimation.start();
}

void CaptionButton::setAnimated(bool animated)
{
    m_animated = animated;
    if (animated)
        return;
    // A fade under way is cut short and takes its end value.
    m_hoverAnimation.stop();
    setHoverProgress(m_hovered ? 1.0 : 0.0);
}

void CaptionButton::setMaximizedLook(bool maximized)
{
    m_maximizedLook = maximized;
    update();
}

void CaptionButton::setHoverProgress(double progress)
{
    m_hoverProgress = progress;
    update();
}

void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    // The base class handles the space bar; Return and Enter are added here. A held key repeats,
    // and the repeats are swallowed so that it clicks once.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        click();
}

void CaptionButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void CaptionButton::changeEvent(QEvent* event)
{
    // A button disabled under the pointer would otherwise stay tinted. Once enabled again it stays
    // plain until the pointer enters or `setHovered` is called.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setHovered(false);
        setDown(false);
    }
    QAbstractButton::changeEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), tintColor());
    paintGlyph(painter);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
        // At a ratio of 1, a line one unit wide centred at 4.5 fills exactly the pixel from 4 to
        // 5.
        const QRectF ring =
            QRectF(rect()).adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        painter.drawRoundedRect(ring, kFocusRadius, kFocusRadius);
    }
}

QColor CaptionButton::tintColor() const
{
    if (m_kind == Kind::Close) {
        QColor red = isDown() ? kClosePress : kCloseHover;
        red.setAlphaF(m_hoverProgress);
        return red;
    }
    QColor tint = palette().color(QPalette::WindowText);
    // Half way through a fade the hover tint has an alpha of 0.09 * 0.5 = 0.045.
    tint.setAlphaF((isDown() ? kPressTint : kHoverTint) * m_hoverProgress);
    return tint;
}

QColor CaptionButton::glyphColor() const
{
    QColor color = palette().color(QPalette::WindowText);
    if (m_kind == Kind::Close) {
        // The glyph goes white as the red comes in: a channel of 0.2 is 0.6 half way.
        const auto whiten = [this](double value) { return std::lerp(value, 1.0, m_hoverProgress); };
        color.setRgbF(whiten(color.redF()), whiten(color.greenF()), whiten(color.blueF()));
    }
    if (!isEnabled())
        color.setAlphaF(kDisabledAlpha);
    else if (!isActiveWindow() && !m_hovered)
        color.setAlphaF(kInactiveAlpha);
    return color;
}

void CaptionButton::paintGlyph(QPainter& painter) const
{
    // A stroke of an odd number of device pixels is crisp only when centred on a half pixel.
    const double ratio = devicePixelRatioF();
    // At a ratio of 1.25 the pen is 1 device pixel wide; a position of 17 becomes (21 + 0.5) /
    // 1.25 = 17.2, and a length of 10 becomes 13 device pixels, or 10.4. Whole lengths keep the
    // far edges on half pixels as well.
    const int penWidth = std::max(1, qRound(ratio));
    const double centring = penWidth % 2 ? 0.5 : 0.0;
    const auto position = [&](double logical) {
        return (std::floor(logical * ratio) + centring) / ratio;
    };
    const auto length = [&](double logical) { return qRound(logical * ratio) / ratio; };

    const QRectF box(position((width() - kGlyphSize) / 2), position((height() - kGlyphSize) / 2),
                     length(kGlyphSize), length(kGlyphSize));
    painter.setPen(
        QPen(glyphColor(), penWidth / ratio, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));

    if (m_kind == Kind::Minimize) {
        const double y = position(height() / 2.0);
        painter.drawLine(QLineF(box.right(), y, box.left(), y));
    } else if (m_kind == Kind::Close) {
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    } else if (m_maximizedLook) {
        const double offset = length(kRestoreOffset);
        const QRectF back = box.adjusted(offset, 0, 0, -offset);
        const QRectF front = box.adjusted(0, offset, -offset, 0);
        // Only the part of the back square that shows is drawn. In a box of 10 at the origin with
        // an offset of 2, the line runs (2, 2), (2, 0), (10, 0), (10, 8), (8, 8), and the front
        // square spans (0, 2) to (8, 10).
        painter.drawPolyline(QPolygonF{{back.left(), front.top()},
                                       back.topLeft(),
                                       back.topRight(),
                                       back.bottomRight(),
                                       {front.right(), back.bottom()}});
        painter.drawRect(front);
    } else {
        painter.drawRect(box);
    }
}

}
