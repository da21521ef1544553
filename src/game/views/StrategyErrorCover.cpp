/*
 * A label that covers the failed medium, hidden until showOver places it, and that turns a left
 * release into retryRequested.
 */
#include "game/views/StrategyErrorCover.h"

#include "game/views/StrategyStyle.h"
#include "game/views/StrategyTexts.h"

#include <QMouseEvent>

namespace lumiaro {

StrategyErrorCover::StrategyErrorCover(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("videoPlayerErrorLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(StrategyStyle::error());
    setCursor(Qt::PointingHandCursor);
    hide();
}

void StrategyErrorCover::showOver(const QRect& area)
{
    setGeometry(area);
    setText(StrategyTexts::retry());
    raise();
    show();
}

void StrategyErrorCover::mouseReleaseEvent(QMouseEvent* event)
{
    // An accepted release does not travel on to the parent widget, so no button released here also
    // acts as a click there.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit retryRequested();
}

}
