/*
 * Shows text in one wrapping label and makes the widget as high as the wrapped text. A changed
 * text and a resize both end in `relayout`, which measures the label at the current width and
 * publishes the result as minimum height and size hint.
 */
#include "mailbox/views/MailboxContentTextWidget.h"

#include "core/log/Log.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QRegularExpression>

MailboxContentTextWidget::MailboxContentTextWidget(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    // Server text: never read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setStyleSheet(StyleSheet::label(Palette::kInk));
}

void MailboxContentTextWidget::setText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("(?:\\\\n|\n)"));
    QString normalised = text;
    normalised.replace(lineBreak, QStringLiteral("\n"));
    writeLog(LogInfo, "MailboxContentTextWidget", "setText: %s", qUtf8Printable(text));
    while (normalised.endsWith(u'\n'))
        normalised.chop(1);
    // Compared after normalising, so texts that differ only in break style or trailing breaks cost
    // no new layout.
    if (normalised == m_text)
        return;
    m_text = normalised;
    m_label->setText(m_text);
    relayout();
}

QSize MailboxContentTextWidget::sizeHint() const
{
    return {width(), m_contentHeight};
}

void MailboxContentTextWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MailboxContentTextWidget::relayout()
{
    ++m_layouts;
    const DesignScale::Scaler px(this);
    // The font must be set before the height is measured, since the wrapping depends on it.
    m_label->setFont(FontManager::font(FontManager::Regular, px(16)));
    m_contentHeight = std::max(0, m_label->heightForWidth(width()));
    m_label->setGeometry(0, 0, width(), m_contentHeight);
    // The minimum keeps a surrounding layout from squeezing the text below its full height.
    setMinimumHeight(m_contentHeight);
    updateGeometry();
}
