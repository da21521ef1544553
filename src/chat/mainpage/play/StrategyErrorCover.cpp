#include "chat/mainpage/play/StrategyErrorCover.h"

#include "chat/mainpage/play/PlayStyle.h"
#include "chat/mainpage/play/StrategyTexts.h"

#include <QMouseEvent>

namespace lumiaro {

StrategyErrorCover::StrategyErrorCover(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("videoPlayerErrorLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(PlayStyle::strategyError());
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
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit retryRequested();
}

}
