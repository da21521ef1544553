/*
 * Paints a centred picture with one line of text under it, from a copy of the picture prepared for
 * the current scale. refresh() alone builds that copy and fixes the height; a show, a resize of
 * the widget and a resize of its window all lead to it, and paintEvent() draws what it left.
 * Painting therefore scales nothing, and new triggers belong in refresh().
 */
#include "mailbox/views/MailboxEmptyWidget.h"

#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kImageSide = 165;
constexpr double kHeight = 188;
constexpr double kSidePadding = 24;
constexpr double kLetterSpacing = 0.8;

// The tolerance is relative to the larger value. The initial -1 can't match a positive scale, so
// the first refresh() goes through.
bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

}

MailboxEmptyWidget::MailboxEmptyWidget(QWidget* parent)
    : QWidget(parent)
    , m_image(QStringLiteral(":/Lumiaro/resources/icon_load_state_empty.png"))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("邮箱空数据"));
}

QFont MailboxEmptyWidget::textFont(double scale) const
{
    QFont font = FontManager::font(FontManager::Regular, DesignScale::roundAway(16 * scale));
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing * scale);
    return font;
}

// Measures with the font that paintEvent() uses, so the two must stay in step.
QSize MailboxEmptyWidget::sizeHint() const
{
    const DesignScale::Scaler px(this);
    const int text =
        QFontMetrics(textFont(px.factor())).horizontalAdvance(QString::fromUtf8(kText));
    return {px(kSidePadding) + std::max(text, px(kImageSide)), px(kHeight)};
}

void MailboxEmptyWidget::refresh()
{
    const double scale = DesignScale::scale(this);
    const double ratio = devicePixelRatioF();
    if (nearlyEqual(scale, m_lastScale) && nearlyEqual(ratio, m_lastRatio))
        return;
    // Stored before the height is fixed: setFixedHeight() may send a resize that re-enters
    // refresh(), which then returns at the comparison.
    m_lastScale = scale;
    m_lastRatio = ratio;
    const DesignScale::Scaler px(scale);
    setFixedHeight(px(kHeight));
    if (m_image.isNull()) {
        m_scaled = {};
    } else {
        // At scale 1 and ratio 2 the copy has 330 device pixels a side and draws as 165.
        const int side = DesignScale::roundAway(px(kImageSide) * ratio);
        m_scaled = m_image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(ratio);
    }
    ++m_rescales;
    updateGeometry();
    update();
}

bool MailboxEmptyWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void MailboxEmptyWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A paint before the first refresh() finds -1 here and asks for the scale itself.
    const double scale = m_lastScale > 0 ? m_lastScale : DesignScale::scale(this);
    const DesignScale::Scaler px(scale);
    if (!m_scaled.isNull()) {
        const int side = int(m_scaled.width() / m_scaled.devicePixelRatio());
        painter.drawPixmap((width() - side) / 2, 0, m_scaled);
    }
    painter.setFont(textFont(scale));
    painter.setPen(Palette::kInkMuted);
    painter.drawText(QRect(0, px(kImageSide), width(), height() - px(kImageSide)), Qt::AlignCenter,
                     QString::fromUtf8(kText));
}

void MailboxEmptyWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
    update();
}

void MailboxEmptyWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt keeps one registration per filter object, so repeated shows don't stack up. A widget that
    // is its own window gets by with resizeEvent().
    if (QWidget* top = window(); top && top != this)
        top->installEventFilter(this);
    refresh();
}
