/*
 * Builds the chat input and its send button at unscaled starting places and paints the dark
 * rounded card behind the input. The card is worked out at each paint from the input's current
 * geometry and the stored scale. Setting the scale only stores it, so the owner has to lay out and
 * repaint for it to show.
 */
#include "float/ball/ExpandedControlPanelView.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/Palette.h"
#include "ui/text/PlainTextInput.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumiaro {
namespace {

const QRect kInputGeometry(11, 77, 320, 80);
// The input covers y 77 to 156 and the button y 136 to 159, so they overlap; the button is created
// second and therefore stacks above the input.
const QRect kSendGeometry(236, 136, 24, 24);
constexpr int kIconSize = 24;
constexpr int kCardMargin = 10;
constexpr int kCardRadius = 8;
constexpr int kCardAlpha = 204;
constexpr int kOutlineAlpha = 26;
constexpr int kDocumentMargin = 2;

}

ExpandedControlPanelView::ExpandedControlPanelView(QWidget* parent)
    : QWidget(parent)
    , chat_input_(new PlainTextInput(this))
    , send_button_(new QPushButton(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    chat_input_->setObjectName(QStringLiteral("chatInputEdit"));
    chat_input_->setGeometry(kInputGeometry);
    chat_input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chat_input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chat_input_->setPlaceholderText(QString::fromUtf8("请输入回复"));
    chat_input_->setAcceptRichText(false);
    chat_input_->setLineWrapMode(QTextEdit::WidgetWidth);
    chat_input_->document()->setDocumentMargin(kDocumentMargin);
    chat_input_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    send_button_->setObjectName(QStringLiteral("sendButton"));
    send_button_->setGeometry(kSendGeometry);
    send_button_->setEnabled(false);
    send_button_->setIcon(
        lumiaro::readIconFile(QStringLiteral(":/Lumiaro/resources/float_send_disable.png")));
    send_button_->setIconSize(QSize(kIconSize, kIconSize));
}

void ExpandedControlPanelView::paintEvent(QPaintEvent*)
{
    try {
        if (!chat_input_->isVisible())
            return;
        // At scale 1.5 the margin is 15. At scale 1 an input at x 11 gives a card from x 1, cut to
        // the widget where it would reach past it.
        const int margin = int(std::lround(kCardMargin * scale_));
        const QRect card =
            chat_input_->geometry().adjusted(-margin, -margin, margin, margin).intersected(rect());
        if (card.isEmpty())
            return;
        QRectF outline(card);
        // A pen one pixel wide straddles its path, so an outline on the widget's border would lose
        // half its width; such sides move in by half a pixel. In a widget 340 wide, a right edge
        // at 340 becomes 339.5.
        if (outline.left() <= 0)
            outline.setLeft(0.5);
        if (card.right() >= width() - 1)
            outline.setRight(width() - 0.5);
        if (card.bottom() >= height() - 1)
            outline.setBottom(height() - 0.5);
        const qreal radius = std::lround(kCardRadius * scale_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(outline, radius, radius);
        painter.fillPath(path, Palette::withAlpha(Palette::kBlack, kCardAlpha));
        QLinearGradient gradient(outline.topLeft(), outline.bottomLeft());
        gradient.setColorAt(0, Palette::withAlpha(Palette::kWhite, kOutlineAlpha));
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.drawPath(path);
    } catch (...) {
        writeLog(LogWarning, "ExpandedControlPanelView", "paintEvent: exception");
    }
}

}
