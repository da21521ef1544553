/*
 * Keeps the label's request and binds it to the label again whenever request, radius or size
 * changes. Direct changes load at once, while resizes go through a single-shot timer; both end in
 * reload, which replaces the token held for the running load.
 */
#include "ui/imagekit/ImageView.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageBinding.h"

#include <QResizeEvent>

ImageView::ImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &ImageView::reload);
}

ImageView::~ImageView()
{
    // The completion captures this view, so the load is cancelled before the view goes away.
    m_token.cancel();
    unbindImage(this);
}

void ImageView::setRequest(const ImageRequest& request)
{
    m_request = request;
    m_followSize = !(request.targetSize.width() > 0 && request.targetSize.height() > 0);
    reload();
}

void ImageView::setCornerRadius(double radius)
{
    radius = std::max(radius, 0.0);
    // qFuzzyCompare is unreliable when one side is 0, so both are shifted by 1.
    if (qFuzzyCompare(radius + 1, m_request.cornerRadius + 1))
        return;
    m_request.cornerRadius = radius;
    reload();
}

void ImageView::reload()
{
    m_reloadTimer.stop();
    if (!m_request.hasSource() || (m_followSize && (width() <= 0 || height() <= 0)))
        return;
    // The size and ratio go into a copy, so that m_request keeps its empty target and the next
    // resize is followed again.
    ImageRequest request = m_request;
    if (m_followSize)
        request.targetSize = size();
    const double ratio = devicePixelRatioF();
    request.devicePixelRatio = ratio > 0 ? ratio : 1.0;

    const QUrl source = request.source;
    ImageBindOptions options;
    options.completion = [this, source](const ImageResult& result) {
        ImageError error = result.error;
        if (error == ImageError::None && result.image.isNull())
            error = ImageError::DecodeFailed;
        emit loadFinished(source, error);
    };
    m_token = bindImage(this, request, options);
    writeLog(LogDebug, "ImageKit", "view reload id=%llu, size=%dx%d, dpr=%.3f",
             static_cast<unsigned long long>(m_token.requestId()), width(), height(),
             request.devicePixelRatio);
}

void ImageView::clear()
{
    m_reloadTimer.stop();
    m_token.cancel();
    unbindImage(this);
    m_request = {};
    QLabel::clear();
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_followSize && m_request.hasSource() && event->size() != event->oldSize())
        m_reloadTimer.start();
}
