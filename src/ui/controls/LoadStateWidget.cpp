/*
 * Shows a line of text while content loads, or a retry icon above a caption once loading has
 * failed. setState drives visibility, cursor and repainting, while updateMetrics keeps the fixed
 * height and the scaled icons in step with the window's design scale and the screen's pixel ratio.
 * The paint code reuses the scale stored there, so text and icons match. A click in the failed
 * state only emits a signal; whoever receives it has to start the reload and call setState again.
 */
#include "ui/controls/LoadStateWidget.h"

#include "ui/icons/ImagePixmapCache.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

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
    : LoadStateWidget("加载中...", "加载失败，请重试...", Palette::kWhite, parent)
{
}

LoadStateWidget::LoadStateWidget(QString loadingText, QString failedText, const QColor& textColor,
                                 QWidget* parent)
    : QWidget(parent)
    , m_loadingText(std::move(loadingText))
    , m_failedText(std::move(failedText))
    , m_textColor(textColor.isValid() ? textColor : Palette::kWhite)
    , m_retryIcon(ImagePixmapCache::loadLocal(kRetryIcon))
    , m_retryHoverIcon(ImagePixmapCache::loadLocal(kRetryHoverIcon))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName("加载状态");
    // Gives the widget a height and icons before it is first shown; showEvent measures again, when
    // the window it belongs to is settled.
    updateMetrics();
}

void LoadStateWidget::setState(State state)
{
    if (state == State::Hidden) {
        // Not only while it shows: an answer that arrives while its page is away must leave it
        // hidden when the page comes back, not covering what lies under it.
        if (!isHidden())
            hide();
    } else if (isHidden()) {
        show();
    }
    // Visibility is settled above this check, so a repeated state still shows or hides the widget.
    // The cursor, geometry and repaint below are needed only on a real change.
    if (std::exchange(m_state, state) == state)
        return;
    if (state == State::Failed)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    updateGeometry();
    update();
}

void LoadStateWidget::setLoadingText(const QString& text)
{
    if (text == m_loadingText)
        return;
    m_loadingText = text;
    if (m_state == State::Loading) {
        updateGeometry();
        update();
    }
}

QFont LoadStateWidget::textFont(double scale) const
{
    return FontManager::font(FontManager::Regular, DesignScale::Scaler(scale)(kFontSize));
}

QSize LoadStateWidget::sizeHint() const
{
    const DesignScale::Scaler px(this);
    // The width is taken from the failed text in every state, so it does not jump when loading
    // fails. At scale 1 a text 150 wide gives 24 + 150 = 174, and one narrower than the icon gives
    // 24 + 54 = 78.
    const int textWidth = QFontMetrics(textFont(px.factor())).horizontalAdvance(m_failedText);
    return {px(kSidePadding) + std::max(textWidth, px(kIconSize)), px(kHeight)};
}

void LoadStateWidget::updateMetrics()
{
    const double scale = DesignScale::scale(this);
    const double ratio = devicePixelRatioF();
    // This runs on every resize and show, so it returns early unless the scale or ratio has
    // changed. Both start at -1, which matches no real value and forces the first pass.
    if (qFuzzyCompare(scale, m_lastScale) && qFuzzyCompare(ratio, m_lastRatio))
        return;
    // Stored before setFixedHeight, which can deliver a resize event that calls this method again;
    // the nested call then finds nothing to do.
    m_lastScale = scale;
    m_lastRatio = ratio;
    const DesignScale::Scaler px(scale);
    setFixedHeight(px(kHeight));
    // Physical pixels: at scale 1 and ratio 1.5 the side is 54 * 1.5 = 81. Scaling starts from the
    // unscaled icons each time, so repeated changes do not add up blur.
    const int side = DesignScale::roundAway(px(kIconSize) * ratio);
    const auto scaled = [&](const QPixmap& source) {
        return scaledToPhysical(source, {side, side}, ratio);
    };
    m_scaledRetryIcon = scaled(m_retryIcon);
    m_scaledRetryHoverIcon = scaled(m_retryHoverIcon);
    updateGeometry();
    update();
}

bool LoadStateWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The comparison with the current window matters after a move to another one, because the
    // filter stays installed on the old window too.
    if (event->type() == QEvent::Resize && watched == window())
        updateMetrics();
    return QWidget::eventFilter(watched, event);
}

void LoadStateWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMetrics();
}

void LoadStateWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A resize of the window can change the scale without resizing this widget, hence the filter.
    // Qt keeps one entry per filter object, so showing the widget again does not add a second.
    // When the widget is itself the window, resizeEvent covers it.
    if (window() != this)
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
    // Tracked in every state, so that a failure arriving while the pointer already rests here
    // shows the hover icon at once. Only the failed state looks different, so only it repaints.
    m_hovered = true;
    if (m_state == State::Failed)
        update();
}

void LoadStateWidget::leaveEvent(QEvent*)
{
    m_hovered = false;
    if (m_state == State::Failed)
        update();
}

void LoadStateWidget::paintEvent(QPaintEvent*)
{
    const QString& text = m_state == State::Failed ? m_failedText : m_loadingText;
    // An empty text suppresses the icon as well, so an empty failed text paints nothing at all.
    if (m_state == State::Hidden || text.isEmpty())
        return;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const DesignScale::Scaler px(m_lastScale);
    QRect textRect = rect();
    if (m_state == State::Failed) {
        const QPixmap& icon = m_hovered && !m_scaledRetryHoverIcon.isNull() ? m_scaledRetryHoverIcon
                                                                            : m_scaledRetryIcon;
        if (!icon.isNull()) {
            // The pixmap's width is in physical pixels, while painting uses logical ones: 81 / 1.5
            // = 54. In a widget 200 wide the icon then starts at (200 - 54) / 2 = 73.
            const int logicalWidth = DesignScale::roundAway(icon.width() / icon.devicePixelRatio());
            painter.drawPixmap((width() - logicalWidth) / 2, 0, icon);
        }
        // The caption fills what the icon leaves: 54 + 32 = 86, the whole height at scale 1.
        // Changing one of the three constants means changing another.
        textRect = {0, px(kIconSize), width(), px(kCaptionHeight)};
    }
    painter.setFont(textFont(m_lastScale));
    painter.setPen(m_textColor);
    painter.drawText(textRect, Qt::AlignCenter, text);
}
