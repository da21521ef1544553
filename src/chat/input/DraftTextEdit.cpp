/*
 * Keeps the visible height of a text box at whole lines and moves the scroll position past a thin
 * rest of a line at the top. Text, size, font and style changes lead to fitWholeLines(), which
 * gives the left-over pixels to a bottom viewport margin. Scroll changes lead to
 * dropSliverAtTop().
 */
#include "chat/input/DraftTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace lumiaro::chatinput {

DraftTextEdit::DraftTextEdit(QWidget* parent)
    : PlainTextInput(parent)
{
    // A line's height is known only once text is laid out in the fonts that it falls back to.
    connect(this, &QTextEdit::textChanged, this, &DraftTextEdit::fitWholeLines);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DraftTextEdit::dropSliverAtTop);
}

void DraftTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitWholeLines();
}

void DraftTextEdit::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWholeLines();
}

void DraftTextEdit::fitWholeLines()
{
    // Adds back the margin set earlier, or the box would shrink with each run. With 100 pixels,
    // lines of 18 and a margin of 4, five lines fit: 94 are used and 6 spare. The next run finds
    // 94 + 6 = 100 and stops.
    const int available = viewport()->height() + m_spareBelow;
    const int fitted = wholeLinesHeight(available, lineHeight(), document()->documentMargin());
    const int spare = std::max(0, available - fitted);
    if (spare == m_spareBelow)
        return;
    // Stored before the margin is applied, because that resizes the viewport and can come back
    // here through resizeEvent(); the nested run must find the matching value.
    m_spareBelow = spare;
    setViewportMargins(0, 0, 0, spare);
}

// Finds the first line that ends below the scroll position and looks at that one alone. With a
// line from 22 to 40 and the position at 35, 5 of 18 pixels show, so it scrolls to 40. At 30, 10
// show and it stays.
void DraftTextEdit::dropSliverAtTop()
{
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    if (top <= 0)
        return;
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QRectF area = layout->blockBoundingRect(block);
        if (area.bottom() <= top)
            continue;
        const QTextLayout* lines = block.layout();
        for (int index = 0; lines && index < lines->lineCount(); ++index) {
            const QTextLine line = lines->lineAt(index);
            const double lineTop = area.top() + line.y();
            const double lineBottom = lineTop + line.height();
            if (lineBottom <= top)
                continue;
            // Less than half of the line above shows: its foot, never what it says.
            const int below = static_cast<int>(std::ceil(lineBottom));
            // setValue() brings this slot up again, but the line now ends at or above the top and
            // the next one is not cut, so it ends there. A target past the maximum would be
            // clamped, hence the last test.
            if (lineTop < top && lineBottom - top < line.height() / 2 && below <= bar->maximum())
                bar->setValue(below);
            return;
        }
        return;
    }
}

// The first laid-out line stands for all of them; before any layout the font's own spacing has to
// do.
double DraftTextEdit::lineHeight() const
{
    const QTextLayout* layout = document()->firstBlock().layout();
    if (layout && layout->lineCount() > 0 && layout->lineAt(0).height() > 0)
        return layout->lineAt(0).height();
    return QFontMetricsF(font()).lineSpacing();
}

// A line height of zero would divide by zero, so the space is returned unchanged. At least one
// line is counted, but the result stays within `available`: 10 pixels for lines of 18 give 10.
int wholeLinesHeight(int available, double lineHeight, double margin)
{
    if (lineHeight <= 0 || available <= 0)
        return std::max(available, 0);
    const double lines = std::max(1.0, std::floor((available - margin) / lineHeight));
    return std::min(available, static_cast<int>(std::ceil(lines * lineHeight + margin)));
}

}
