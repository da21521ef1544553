/*
 * Lays out and paints a title above a text inside a tailed bubble. `setContent` and `setMaxWidth`
 * go through `updateLayout`, which measures both texts and fixes the window's size; `paintEvent`
 * then repeats the same fonts, wrap width and gaps. The two must stay in step, or the texts no
 * longer fit the bubble.
 */
#include "ui/hint/HoverHintBubbleLabel.h"

#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QPainter>

#include <algorithm>

namespace {

// These lengths are design pixels and get multiplied by `m_scale`, except for `kUnlimitedWidth`,
// which is in real pixels.
constexpr int kFontSize = 16;
constexpr int kPadding = 7;
constexpr int kTitleGap = 4;
constexpr int kRadius = 8;
constexpr int kTailWidth = 7;
constexpr int kTailHeight = 3;
constexpr int kTailOffset = 19;
constexpr int kUnlimitedWidth = 2000;
const QColor kFill = Palette::withAlpha(Palette::kBlack, 122);

}

// Letting input through keeps the bubble from taking the pointer from its target, whose leave
// event would hide it.
HoverHintBubbleLabel::HoverHintBubbleLabel()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
    , m_scale(DesignScale::kScaleWithoutWindow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoverHintBubbleLabel::setContent(const QString& title, const QString& text, double scale)
{
    m_title = title;
    m_text = text;
    m_scale = scale;
    updateLayout();
}

void HoverHintBubbleLabel::setTail(TailPosition tail)
{
    m_tail = tail;
    update();
}

void HoverHintBubbleLabel::setMaxWidth(int width)
{
    m_maxWidth = width;
    updateLayout();
}

int HoverHintBubbleLabel::leftTailTip() const
{
    // At scale 2 this is (19 + 3.5) * 2 = 45.
    return qRound((kTailOffset + kTailWidth / 2.0) * m_scale);
}

QFont HoverHintBubbleLabel::titleFont() const
{
    return FontManager::font(FontManager::Bold, qRound(kFontSize * m_scale));
}

QFont HoverHintBubbleLabel::textFont() const
{
    QFont sized = font();
    // Qt does not accept a pixel size below 1.
    sized.setPixelSize(std::max(1, qRound(kFontSize * m_scale)));
    return sized;
}

int HoverHintBubbleLabel::wrapWidth() const
{
    // A limit of 300 at scale 1.5 leaves 300 - 21 = 279 for the text.
    return m_maxWidth > 0 ? m_maxWidth - qRound(2 * kPadding * m_scale) : kUnlimitedWidth;
}

QSize HoverHintBubbleLabel::measure(const QString& text, const QFont& font) const
{
    if (text.isEmpty())
        return {0, 0};
    return QFontMetrics(font).boundingRect({0, 0, wrapWidth(), 0}, Qt::TextWordWrap, text).size();
}

void HoverHintBubbleLabel::updateLayout()
{
    const DesignScale::Scaler px(m_scale);
    const QSize title = measure(m_title, titleFont());
    const QSize text = measure(m_text, textFont());
    const int gap = m_title.isEmpty() ? 0 : px(kTitleGap);
    const int width = std::max(title.width(), text.width()) + px(2 * kPadding);
    // The arrow's room is added before rounding, as the painting places it.
    const int height = DesignScale::roundAway(title.height() + gap + text.height()
                                              + px(2 * kPadding) + kTailHeight * m_scale);
    // A single word longer than the wrap width measures wider than it, so the limit is applied
    // once more.
    setFixedSize(m_maxWidth > 0 ? std::min(width, m_maxWidth) : width, height);
    // New texts can give the same size, and then no resize would cause a repaint.
    update();
}

void HoverHintBubbleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fillTailedBubble(&painter, rect(), m_tail, kFill, kTailWidth * m_scale, kTailHeight * m_scale,
                     kRadius * m_scale, kTailOffset * m_scale);

    // A tail on top pushes the texts down, from 7 to 10 design pixels.
    const int top = kPadding + (isOnTop(m_tail) ? kTailHeight : 0);
    QRectF block(kPadding * m_scale, top * m_scale, wrapWidth(), height());
    painter.setPen(Palette::kWhite);
    if (!m_title.isEmpty()) {
        painter.setFont(titleFont());
        painter.drawText(block, Qt::TextWordWrap, m_title);
        block.translate(0, measure(m_title, titleFont()).height() + kTitleGap * m_scale);
    }
    painter.setFont(textFont());
    painter.drawText(block, Qt::TextWordWrap, m_text);
}
