/*
 * Draws text mixed with pictures, scaled with the window that holds the widget. A new text or
 * scale is laid out into runs, which fix the widget's size; painting walks these runs and takes
 * pictures from a cache of scaled copies. Sources with an https scheme are requested ahead and
 * arrive through a callback, while other sources are loaded when a paint first needs them.
 */
#include "ui/text/MappedImageTextWidget.h"

#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScaleTolerance = 0.0001;
constexpr int kUnscaledFontSize = 18;

bool isRemoteSource(const QString& source)
{
    const QUrl url(source);
    return url.isValid() && url.scheme().compare("https", Qt::CaseInsensitive) == 0;
}

}

MappedImageTextWidget::MappedImageTextWidget(QWidget* parent, QString text,
                                             QMap<QString, QString> images, const Style& style)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_images(std::move(images))
    , m_style(style)
    , m_font(FontManager::font(style.fontStyle, kUnscaledFontSize))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_box.maxLines = m_style.maxLines;
    m_box.centred = m_style.centred;
    // Has to come before the scaling, which reads the window found here.
    trackWindow();
    applyScale();
}

void MappedImageTextWidget::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    relayout();
    fetchRemoteImages();
}

bool MappedImageTextWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        applyScale();
        fetchRemoteImages();
    }
    return QWidget::eventFilter(watched, event);
}

void MappedImageTextWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The parent may have changed since construction, and with it the window to follow.
    trackWindow();
    applyScale();
    fetchRemoteImages();
}

void MappedImageTextWidget::trackWindow()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Scaling by its own width would never come to rest.
    m_window = parentWidget() ? parentWidget()->window() : nullptr;
    if (m_window)
        m_window->installEventFilter(this);
}

void MappedImageTextWidget::applyScale()
{
    // Until the window has a size there is nothing to scale by.
    if (!m_window || m_window->width() < 1)
        return;
    const DesignScale::Scaler px(m_window.data());
    // A factor that moves from 1.0 to 1.00005 keeps the present layout and its scaled pictures.
    if (std::abs(px.factor() - m_scale) <= kScaleTolerance)
        return;
    m_scale = px.factor();
    m_font = FontManager::font(m_style.fontStyle, std::max(1, px(m_style.fontSize)));
    m_box = {.width = std::max(1, px(m_style.width)),
             .imageSize = std::max(1, px(m_style.imageSize)),
             .maxLines = m_style.maxLines,
             .centred = m_style.centred};
    // These copies fit the old image size. The unscaled remote pictures stay, so a new scale needs
    // no new request.
    m_scaledPictures.clear();
    relayout();
}

void MappedImageTextWidget::relayout()
{
    const QFontMetrics metrics(m_font);
    m_runs = layOutMappedText(m_text, m_images, metrics, m_box);
    m_lineHeight = std::max(metrics.height(), m_box.imageSize);
    const int lineCount = m_runs.isEmpty() ? 1 : m_runs.last().line + 1;
    m_contentSize = {m_box.width, m_lineHeight * lineCount};
    setFixedSize(m_contentSize);
    update();
}

QPixmap MappedImageTextWidget::pixmapForImage(const QString& source)
{
    const double ratio = std::max(1.0, devicePixelRatioF());
    // A source not seen before gets a null entry here, which the next check fills. A copy made for
    // another pixel ratio is replaced as well.
    QPixmap& scaled = m_scaledPictures[source];
    if (scaled.isNull() || !qFuzzyCompare(scaled.devicePixelRatio(), ratio)) {
        const QPixmap unscaled = isRemoteSource(source)
                                     ? m_loadedPictures.value(source)
                                     : uiutils::LegacyImageLoader::loadLocalCached(source);
        scaled = fittedToLogical(unscaled, {m_box.imageSize, m_box.imageSize}, ratio);
    }
    return scaled;
}

void MappedImageTextWidget::fetchRemoteImages()
{
    // Every picture the text names, also one that the ellipsis cut off.
    for (const QString& source : mappedPictureSources(m_text, m_images)) {
        // This runs on every resize of the window, so a source that is loaded, under way or failed
        // is not requested again.
        if (!isRemoteSource(source) || m_loadedPictures.contains(source)
            || m_pendingSources.contains(source) || m_failedSources.contains(source))
            continue;
        // Marked before the request, so that even a callback run at once finds the mark to remove.
        m_pendingSources.insert(source);
        uiutils::LegacyImageLoader::loadPixmap(
            this, source,
            [this, source](const QPixmap& picture) { onRemoteImageLoaded(source, picture); });
    }
}

void MappedImageTextWidget::onRemoteImageLoaded(const QString& source, const QPixmap& picture)
{
    m_pendingSources.remove(source);
    if (picture.isNull()) {
        m_failedSources.insert(source);
        return;
    }
    m_failedSources.remove(source);
    m_loadedPictures.insert(source, picture);
    // A copy cached before the picture came would otherwise go on being painted.
    m_scaledPictures.remove(source);
    QRect dirty;
    for (const MappedTextRun& run : std::as_const(m_runs)) {
        if (run.source == source)
            dirty |= QRect(run.x - 1, run.line * m_lineHeight - 1, run.width + 2, m_lineHeight + 2);
    }
    dirty &= rect();
    if (dirty.isEmpty())
        update();
    else
        update(dirty);
}

void MappedImageTextWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(m_style.color.isValid() ? m_style.color : Palette::kWhite);
    painter.setFont(m_font);

    const QFontMetrics metrics(m_font);
    // Centres the font's height in the line: with a line of 24, a font height of 18 and an ascent
    // of 14, the baseline lies at 17.
    const int baseline = metrics.ascent() + (m_lineHeight - metrics.height()) / 2;
    for (const MappedTextRun& run : std::as_const(m_runs)) {
        const int top = run.line * m_lineHeight;
        if (run.isPicture()) {
            const QPixmap picture = pixmapForImage(run.source);
            // Measured in logical pixels, as the line height is; the pixmap's own pixel count
            // grows with the screen's ratio.
            const int slack = m_lineHeight - qRound(picture.deviceIndependentSize().height());
            painter.drawPixmap(run.x, top + std::max(0, slack / 2), picture);
        } else {
            painter.drawText(run.x, top + baseline, run.text);
        }
    }
}
