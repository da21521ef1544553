#include "chat/input/ThumbnailWidget.h"

#include "chat/input/ChatInputStyle.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace lumiaro {

namespace {

constexpr double kBadgeRadius = ThumbnailWidget::kBadgeSide / 2.0;
/// The cross inside the badge runs between these offsets from the badge's corner.
constexpr int kCrossNear = 4;
constexpr int kCrossFar = 10;

QSize physical(QSize logical, double ratio)
{
    return {int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio))};
}
const QColor kBadgeColour = Palette::withAlpha(Palette::kBlack, 128);

}

ThumbnailWidget::ThumbnailWidget(QWidget* parent)
    : QWidget(parent)
    , m_removeButton(new QPushButton(this))
{
    resize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
    m_removeButton->setFixedSize(kBadgeSide, kBadgeSide);
    m_removeButton->setCursor(Qt::PointingHandCursor);
    m_removeButton->setStyleSheet(ChatInputStyle::thumbnailRemoveButton());
    m_removeButton->move(width() - kBadgeSide, 0);
    m_removeButton->hide();
    connect(m_removeButton, &QPushButton::clicked, this, &ThumbnailWidget::removeClicked);
}

void ThumbnailWidget::setImage(const QString& path, const QPixmap& image)
{
    m_imagePath = path;
    rebuildDisplayPixmap(image);
}

void ThumbnailWidget::clear()
{
    m_imagePath.clear();
    m_displayPixmap = QPixmap();
    m_targetRect = QRect();
    update();
}

QRect ThumbnailWidget::sourceRect() const
{
    // In the pixmap's own pixels, which are the screen's.
    const QSize target = physical(m_targetRect.size(), m_displayPixmap.devicePixelRatio());
    const int x = std::max(0, (m_displayPixmap.width() - target.width()) / 2);
    const int y = std::max(0, (m_displayPixmap.height() - target.height()) / 2);
    return {x, y, target.width(), target.height()};
}

double ThumbnailWidget::cornerRadius() const
{
    return std::min(std::min(m_targetRect.width(), m_targetRect.height()) / 2.0,
                    double(kMaxRadius));
}

void ThumbnailWidget::rebuildDisplayPixmap(const QPixmap& image)
{
    if (m_imagePath.isEmpty())
        return;
    const QPixmap source = image.isNull() ? QPixmap(m_imagePath) : image;
    if (source.isNull())
        return;
    m_targetRect = QRect(0, 0, std::max(width(), 1), std::max(height(), 1));
    // Scaled to the screen's pixels, so that the display does not stretch it once more.
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    m_displayPixmap = source.scaled(physical(m_targetRect.size(), ratio),
                                    Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_displayPixmap.setDevicePixelRatio(ratio);
    update();
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event)
{
    if (hasImage())
        emit imageClicked();
    QWidget::mousePressEvent(event);
}

void ThumbnailWidget::enterEvent(QEnterEvent* event)
{
    if (hasImage()) {
        m_removeButton->show();
        m_removeButton->raise();
        update();
    }
    QWidget::enterEvent(event);
}

void ThumbnailWidget::leaveEvent(QEvent* event)
{
    m_removeButton->hide();
    update();
    QWidget::leaveEvent(event);
}

void ThumbnailWidget::resizeEvent(QResizeEvent* event)
{
    m_removeButton->move(width() - kBadgeSide, 0);
    if (hasImage())
        rebuildDisplayPixmap(QPixmap());
    QWidget::resizeEvent(event);
}

void ThumbnailWidget::paintEvent(QPaintEvent*)
{
    if (m_displayPixmap.isNull() || m_targetRect.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double radius = cornerRadius();

    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(m_targetRect), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(m_targetRect, m_displayPixmap, sourceRect());
    painter.restore();

    const QRectF border(m_targetRect.x() + 0.5, m_targetRect.y() + 0.5, m_targetRect.width() - 1,
                        m_targetRect.height() - 1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::kWhite, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRoundedRect(border, radius, radius);

    if (!m_removeButton->isVisible())
        return;
    const QPoint corner = m_removeButton->pos();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeColour);
    painter.drawEllipse(QPointF(corner.x() + kBadgeRadius, corner.y() + kBadgeRadius), kBadgeRadius,
                        kBadgeRadius);
    painter.setPen(QPen(Palette::kWhite, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(corner + QPoint(kCrossNear, kCrossNear),
                     corner + QPoint(kCrossFar, kCrossFar));
    painter.drawLine(corner + QPoint(kCrossNear, kCrossFar),
                     corner + QPoint(kCrossFar, kCrossNear));
}

}
