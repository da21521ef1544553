/*
 * Keeps the whole text apart from the shortened one on show, and shortens it afresh when the text,
 * mode, size or font changes.
 */
#include "ui/text/ElideLabel.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int kNarrowest = 20;

}

ElideLabel::ElideLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElideLabel::setFullText(const QString& text)
{
    m_fullText = text;
    updateElidedText();
}

void ElideLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    updateElidedText();
}

void ElideLabel::updateElidedText()
{
    if (m_fullText.isEmpty()) {
        if (!text().isEmpty())
            clear();
        return;
    }
    // Widths below 20 count as 20.
    const QString shown =
        fontMetrics().elidedText(m_fullText, m_mode, std::max(width(), kNarrowest));
    // Setting a label's text can start a new layout and so another resize; skipping equal text
    // ends that round.
    if (shown != text())
        setText(shown);
}

void ElideLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateElidedText();
}

void ElideLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateElidedText();
}
