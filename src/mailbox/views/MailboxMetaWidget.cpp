/*
 * Stacks a sender line and a date line, each in a label just as wide as its text and pushed to the
 * right edge. A label's position depends on its text, the scale and the widget's width, so both
 * setters and a resize end in relayout().
 */
#include "mailbox/views/MailboxMetaWidget.h"

#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

MailboxMetaWidget::MailboxMetaWidget(QWidget* parent)
    : QWidget(parent)
    , m_sender(new QLabel(this))
    , m_date(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    for (QLabel* label : {m_sender, m_date}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(StyleSheet::label(Palette::kInk));
    }
    relayout();
}

void MailboxMetaWidget::setSender(const QString& sender)
{
    m_sender->setText(sender);
    relayout();
}

void MailboxMetaWidget::setDate(const QString& date)
{
    m_date->setText(date);
    relayout();
}

void MailboxMetaWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MailboxMetaWidget::relayout()
{
    const DesignScale::Scaler px(this);
    const QFont font = FontManager::font(FontManager::Regular, px(16));
    const QFontMetrics metrics(font);
    const int line = px(21);
    int top = 0;
    for (QLabel* label : {m_sender, m_date}) {
        label->setFont(font);
        const int textWidth = metrics.horizontalAdvance(label->text());
        // Text wider than the widget starts at 0, so its beginning stays visible and its end is
        // clipped.
        label->setGeometry(std::max(0, width() - textWidth), top, textWidth, line);
        top += px(25);
    }
    // The second line starts one step down: at scale 1 that makes 21 + 25 = 46.
    setMinimumHeight(line + px(25));
}
