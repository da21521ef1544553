/*
 * Paints a turning arc and an optional line of text over the dimmed parent. A ticker asks for
 * repaints of the small square around the arc, and each paint takes the angle from the time
 * elapsed, so late or dropped ticks make the turn coarser but not slower.
 */
#include "ui/dialogs/LoadingWidget.h"

#include "ui/animation/FrameTicker.h"
#include "ui/style/Palette.h"

#include <QPaintEvent>
#include <QPainter>

using namespace std::chrono_literals;

namespace {

constexpr auto kFrameInterval = 16ms;
constexpr int kTurnMs = 1200;
// Must cover the arc with its pen: 2 * 20 + 3 = 43 pixels, with some to spare for smoothed edges.
constexpr int kArcSquare = 52;
constexpr int kArcRadius = 20;
constexpr int kArcWidth = 3;
// `drawArc` counts in sixteenths of a degree.
constexpr int kArcSpan = 270 * 16;
// Below the square, which reaches 26 from the middle, so the ticks leave the text alone.
constexpr int kTextDrop = 36;
constexpr int kTextHeight = 30;
constexpr int kFontSize = 14;
const QColor kTextColor = Palette::withAlpha(Palette::kWhite, 220);

}

LoadingWidget* LoadingWidget::showOn(QWidget* parent, const QString& text)
{
    auto* overlay = new LoadingWidget(parent, text);
    overlay->show();
    overlay->raise();
    return overlay;
}

LoadingWidget::LoadingWidget(QWidget* parent, QString text)
    : OverlayDialog(parent)
    , m_text(std::move(text))
{
    setFocusPolicy(Qt::StrongFocus);
    m_elapsed.start();
    connect(new FrameTicker(this, kFrameInterval), &FrameTicker::tick, this, [this] {
        update((width() - kArcSquare) / 2, (height() - kArcSquare) / 2, kArcSquare, kArcSquare);
    });
}

bool LoadingWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        raise();
    return OverlayDialog::eventFilter(watched, event);
}

void LoadingWidget::paintEvent(QPaintEvent* event)
{
    OverlayDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle = QRectF(rect()).center();

    const QRectF textRect(0, middle.y() + kTextDrop, width(), kTextHeight);
    if (!m_text.isEmpty() && textRect.intersects(event->rect())) {
        QFont font;
        font.setPixelSize(kFontSize);
        painter.setFont(font);
        painter.setPen(kTextColor);
        painter.drawText(textRect, Qt::AlignTop | Qt::AlignHCenter, m_text);
    }
    // Last, since it moves and turns the painter without restoring it.
    paintArc(painter, middle);
}

void LoadingWidget::paintArc(QPainter& painter, QPointF middle) const
{
    // Centred on the origin, so the translation and rotation carry the fade along with the arc.
    QConicalGradient fade(0, 0, 0);
    fade.setStops(Palette::spinnerTrail());
    painter.translate(middle);
    // At 1500 ms the remainder is 300, which gives 90 degrees.
    painter.rotate(m_elapsed.elapsed() % kTurnMs * 360.0 / kTurnMs);
    painter.setPen(QPen(fade, kArcWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(-kArcRadius, -kArcRadius, 2 * kArcRadius, 2 * kArcRadius, 0, kArcSpan);
}
