#include "ui/controls/LoadStateWidget.h"

#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kHeight = 86;
constexpr int kIconSize = 54;
constexpr int kCaptionHeight = 32;
constexpr int kSidePadding = 24;
constexpr int kFontSize = 16;
constexpr const char* kRetryIcon = ":/Lumiaro/resources/icon_load_state_retry.png";
constexpr const char* kRetryHoverIcon = ":/Lumiaro/resources/icon_load_state_retry_hover.png";

}

LoadStateWidget::LoadStateWidget(QWidget* parent)
    : LoadStateWidget("加载中...", "加载失败，请重试...", Qt::white, parent)
{
}

LoadStateWidget::LoadStateWidget(QString loadingText, QString failedText, const QColor& textColor,
                                 QWidget* parent)
    : QWidget(parent)
    , m_loadingText(std::move(loadingText))
    , m_failedText(std::move(failedText))
    , m_textColor(textColor.isValid() ? textColor : Qt::white)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName("加载状态");
    updateMetrics();
}

void LoadStateWidget::setState(State state)
{
    m_state = state;
    if (state == State::Failed)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setVisible(state != State::Hidden);
    update();
}

void LoadStateWidget::setLoadingText(const QString& text)
{
    m_loadingText = text;
    update();
}

QFont LoadStateWidget::textFont() const
{
    return FontManager::font(FontManager::Regular, DesignScale::scaled(kFontSize, this));
}

QSize LoadStateWidget::sizeHint() const
{
    const DesignScale::Scaler px(this);
    const int textWidth = QFontMetrics(textFont()).horizontalAdvance(m_failedText);
    return {px(kSidePadding) + std::max(textWidth, px(kIconSize)), px(kHeight)};
}

void LoadStateWidget::updateMetrics()
{
    setFixedHeight(DesignScale::scaled(kHeight, this));
    updateGeometry();
    update();
}

bool LoadStateWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == window())
        updateMetrics();
    return QWidget::eventFilter(watched, event);
}

void LoadStateWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    window()->installEventFilter(this);
    updateMetrics();
}

void LoadStateWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_state == State::Failed)
        emit retryClicked();
    else
        QWidget::mouseReleaseEvent(event);
}

void LoadStateWidget::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void LoadStateWidget::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void LoadStateWidget::paintEvent(QPaintEvent*)
{
    const QString& text = m_state == State::Failed ? m_failedText : m_loadingText;
    if (m_state == State::Hidden || text.isEmpty())
        return;

    QPainter painter(this);
    QRect textRect = rect();
    if (m_state == State::Failed) {
        const DesignScale::Scaler px(this);
        const int side = px(kIconSize);
        painter.drawPixmap(
            (width() - side) / 2, 0,
            ImagePixmapCache::loadLocalScaled(m_hovered ? kRetryHoverIcon : kRetryIcon,
                                              {side, side}, devicePixelRatioF()));
        textRect = {0, side, width(), px(kCaptionHeight)};
    }
    painter.setFont(textFont());
    painter.setPen(m_textColor);
    painter.drawText(textRect, Qt::AlignCenter, text);
}
