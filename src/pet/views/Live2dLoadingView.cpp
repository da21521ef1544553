/*
 * Draws a centred picture with a line of text under it on a transparent, click-through widget. The
 * picture is read once at construction and scaled in paintEvent, while the text sits in a child
 * label that resizeEvent places. petInputRegion renders this view into an image to find its opaque
 * parts, so what is drawn here also shapes the pet's click area.
 */
#include "pet/views/Live2dLoadingView.h"

#include "ui/imagekit/ImageFile.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

namespace lumiaro {

namespace {

constexpr char kPlaceholder[] = ":/Lumiaro/resources/float_live2d_loading.png";
constexpr int kPictureSide = 110;
constexpr int kTextMargin = 12;
constexpr int kTextPixels = 14;
constexpr int kTextAlpha = 230;
constexpr int kShadowOffset = 2;
constexpr int kShadowBlur = 10;
constexpr int kShadowAlpha = 180;

}

Live2dLoadingView::Live2dLoadingView(QWidget* pet)
    : QWidget(pet)
    , m_placeholder(lumiaro::readPixmapFile(QString::fromLatin1(kPlaceholder)))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    m_label = new QLabel(m_text, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFont(AlibabaPuHuiTi3Family(kTextPixels));
    m_label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_label->setContentsMargins(kTextMargin, kTextMargin, kTextMargin, kTextMargin);
    m_label->setStyleSheet(
        StyleSheet::framelessLabel(Palette::withAlpha(Palette::kWhite, kTextAlpha)));
    auto* shadow = new QGraphicsDropShadowEffect(m_label);
    shadow->setOffset(kShadowOffset, kShadowOffset);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setColor(Palette::withAlpha(Palette::kBlack, kShadowAlpha));
    m_label->setGraphicsEffect(shadow);
}

void Live2dLoadingView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_label->setText(text);
    // An empty text hides the label and leaves the picture alone on show.
    m_label->setVisible(!text.isEmpty());
}

void Live2dLoadingView::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0 || m_placeholder.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is scaled to device pixels to stay sharp on dense screens. At ratio 2 a picture
    // twice as wide as high becomes 220x110 device pixels, is drawn as 110x55, and moves 27.5 down
    // to sit in the middle of the square.
    const qreal ratio = devicePixelRatioF();
    const int side = std::max(1, qRound(kPictureSide * ratio));
    QPixmap picture =
        m_placeholder.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    const QRect square((width() - kPictureSide) / 2, (height() - kPictureSide) / 2, kPictureSide,
                       kPictureSide);
    const QSizeF drawn = QSizeF(picture.size()) / ratio;
    painter.drawPixmap(QPointF(square.x() + (square.width() - drawn.width()) / 2,
                               square.y() + (square.height() - drawn.height()) / 2),
                       picture);
}

void Live2dLoadingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The label starts one margin above the picture's lower edge, so its text begins right at that
    // edge: at height 200 the edge is at 155 and the label at 143.
    const int top = qRound((height() - kPictureSide) / 2.0 + kPictureSide) - kTextMargin;
    m_label->setGeometry(0, top, width(), m_label->fontMetrics().height() + 2 * kTextMargin);
}

}
