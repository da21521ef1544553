/*
 * Stacks two labels with the same text, the front one casting the shadow, inside a widget that
 * fixes its own size. Changes to text, width limit, offset, back layer or font all end in one
 * function that measures, cuts and places both labels; colours only replace a label's sheet.
 */
#include "ui/text/DuotoneTextLabel.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/TextStyle.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kShadowDrop = 4;
constexpr int kShadowBlur = 4;
const QColor kShadowColor = Palette::withAlpha(Palette::kBlack, 76);
const QColor kBackColor = Palette::withAlpha(Palette::kWhite, 51);

// Replaces the layer's whole sheet, the one set in the constructor included.
void colorLayer(QLabel& layer, const QColor& color)
{
    layer.setStyleSheet(TextStyle::clearLabel(color));
}

}

DuotoneTextLabel::DuotoneTextLabel(QWidget* parent)
    : QWidget(parent)
    , m_back(new QLabel(this))
    , m_front(new QLabel(this))
    , m_shadow(new QGraphicsDropShadowEffect(m_front))
{
    setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel* layer : {m_back, m_front}) {
        layer->setAttribute(Qt::WA_TranslucentBackground);
        layer->setTextFormat(Qt::PlainText);
        layer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layer->setStyleSheet(StyleSheet::frameless("QLabel"));
    }
    m_shadow->setOffset(0, kShadowDrop);
    m_shadow->setBlurRadius(kShadowBlur);
    m_shadow->setColor(kShadowColor);
    m_front->setGraphicsEffect(m_shadow);
    setFrontColor(Palette::kWhite);
    setBackColor(kBackColor);
    refresh();
}

void DuotoneTextLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void DuotoneTextLabel::setFrontColor(const QColor& color)
{
    colorLayer(*m_front, color);
}

void DuotoneTextLabel::setBackColor(const QColor& color)
{
    colorLayer(*m_back, color);
}

void DuotoneTextLabel::setLayerOffset(int x, int y)
{
    if (m_offset == QPoint(x, y))
        return;
    m_offset = {x, y};
    refresh();
}

void DuotoneTextLabel::setBackLayerEnabled(bool enabled)
{
    m_backLayerEnabled = enabled;
    m_back->setVisible(enabled);
    refresh();
}

void DuotoneTextLabel::setMaxTextWidth(int width)
{
    if (width == m_maxTextWidth)
        return;
    m_maxTextWidth = width;
    refresh();
}

QSize DuotoneTextLabel::sizeHint() const
{
    const QPoint offset = effectiveOffset();
    return {m_textWidth + std::abs(offset.x()), fontMetrics().height() + std::abs(offset.y())};
}

void DuotoneTextLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The layers carry fonts set on them directly, so a new font has to be handed on and the text
    // measured again.
    if (event->type() == QEvent::FontChange)
        refresh();
}

void DuotoneTextLabel::refresh()
{
    const QFontMetrics metrics = fontMetrics();
    QString shown = m_text;
    m_textWidth = metrics.horizontalAdvance(m_text);
    // A cut text counts as exactly the limit wide, even if its elided form is a little narrower:
    // 130 pixels under a limit of 100 give 100.
    if (m_maxTextWidth > 0 && m_textWidth > m_maxTextWidth) {
        shown = metrics.elidedText(m_text, Qt::ElideRight, m_maxTextWidth);
        m_textWidth = m_maxTextWidth;
    }
    for (QLabel* layer : {m_back, m_front}) {
        layer->setFont(font());
        layer->setText(shown);
        layer->resize(m_textWidth, metrics.height());
    }
    const QPoint offset = effectiveOffset();
    // The front layer moves only as far as keeps the back one from going negative. An offset of
    // (-3, 2) puts the front at (3, 0) and the back at (0, 2), and the size grows by 3 and 2.
    m_front->move(std::max(0, -offset.x()), std::max(0, -offset.y()));
    m_back->move(m_front->pos() + offset);
    setFixedSize(sizeHint());
}
