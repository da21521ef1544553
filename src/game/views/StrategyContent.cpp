/*
 * Turns a wish for a video or a picture into ordered calls on the pages and keeps the state of the
 * newest request. playVideo and showImage note the address, then beginRequest takes a new id,
 * clears the old medium and shows the new page; the outcome comes back through videoLoading,
 * videoInvalid, videoFailed and imageFinished. A page call may start another request or destroy
 * this object, so the two loaders test a QPointer and their id before they go on.
 */
#include "game/views/StrategyContent.h"

#include "core/log/Log.h"
#include "game/views/StrategyTexts.h"

#include <QPointer>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "GameStrategyWidget";
/// A high download priority: the user is waiting for the picture.
constexpr int kImagePriority = 2;

}

StrategyContent::StrategyContent(Pages& pages, int lingerMs)
    : m_pages(pages)
    , m_loading(lingerMs)
{
    connect(&m_loading, &StrategyLoadingIndicator::lingerEnded, this, &StrategyContent::endLoading);
}

bool StrategyContent::followsVideo(quint64 requestId) const
{
    return current(requestId) && m_type == Type::Video;
}

bool StrategyContent::playVideo(const QUrl& url)
{
    m_request.load(url, StrategyRequest::Medium::Video);
    QPointer<StrategyContent> self = this;
    const quint64 id = beginRequest(Type::Video);
    if (!self || !current(id))
        return false;
    // play may fail, start another request or delete this object before it returns, so its answer
    // counts only after the check below.
    const bool accepted = m_pages.play(url, id);
    if (!self || !current(id))
        return false;
    if (!accepted) {
        // A failure told through videoFailed during play has already made the type Empty; the test
        // keeps the same refusal from being reported twice.
        if (m_type != Type::Empty)
            showError(StrategyTexts::videoRefused());
        return false;
    }
    return true;
}

bool StrategyContent::showImage(const QUrl& url)
{
    // The view fills in its own size and pixel ratio, and loads the picture again as they change.
    ImageRequest request = ImageRequest::fromUrl(url);
    request.priority = kImagePriority;
    // Returning here takes no new id and leaves m_awaitedImage set, so the end of the running load
    // is still accepted.
    if (request.hasSource() && m_type == Type::Image && m_loading.busy()
        && m_pages.imageKey() == request.cacheKey()) {
        writeLog(LogInfo, kLogTag, "Image request already loading, reuse request=%llu",
                 static_cast<unsigned long long>(m_request.id()));
        return true;
    }
    m_request.load(url, StrategyRequest::Medium::Image);
    QPointer<StrategyContent> self = this;
    const quint64 id = beginRequest(Type::Image);
    if (!self || !current(id))
        return false;
    if (!url.isValid() || url.isEmpty() || !request.hasSource()) {
        showError(StrategyTexts::imageAddressInvalid());
        return false;
    }
    // Set before loadImage, because a load that ends inside that call would otherwise be ignored
    // by imageFinished.
    m_awaitedImage = id;
    m_pages.loadImage(request);
    return self && current(id);
}

void StrategyContent::retry()
{
    const std::optional<StrategyRequest::Retry> retry = m_request.retry();
    if (!retry)
        return;
    writeLog(LogInfo, kLogTag, "重试加载内容: type=%d url=%s", int(retry->medium),
             qUtf8Printable(retry->url.toString()));
    if (retry->medium == StrategyRequest::Medium::Video)
        playVideo(retry->url);
    else
        showImage(retry->url);
}

void StrategyContent::close()
{
    m_request.forget();
    beginRequest(Type::Empty);
}

void StrategyContent::videoLoading(quint64 requestId, bool loading)
{
    if (!followsVideo(requestId))
        return;
    m_loading.setBusy(loading);
    updateLoading();
}

void StrategyContent::videoInvalid(quint64 requestId)
{
    if (!followsVideo(requestId))
        return;
    m_loading.setBusy(false);
    endLoading();
}

void StrategyContent::videoFailed(const QString& message, bool holdsVideo)
{
    if (m_type != Type::Video)
        return;
    if (holdsVideo)
        emit failed(message);
    else
        showError(message);
}

void StrategyContent::imageFinished(const QUrl& source, ImageError error)
{
    // The view may load the picture again for a new size; once the first end has emptied
    // m_awaitedImage, later ends neither emit imageLoaded nor replace a picture with a failure.
    if (!m_awaitedImage || !current(*m_awaitedImage) || m_type != Type::Image)
        return;
    m_awaitedImage.reset();
    if (error != ImageError::None) {
        showError(StrategyTexts::imageFailed(int(error)));
        return;
    }
    m_loading.setBusy(false);
    updateLoading();
    emit imageLoaded(source);
}

void StrategyContent::updateLoading()
{
    if (!m_pages.shown()) {
        endLoading();
        return;
    }
    m_loading.update(true);
    if (m_loading.busy())
        m_pages.endSurfacePress();
    m_pages.showLoading(m_loading.shown());
}

void StrategyContent::endLoading()
{
    m_loading.end();
    m_pages.loadingEnded(m_loading.busy());
}

void StrategyContent::stopLoading()
{
    m_loading.setBusy(false);
    endLoading();
}

quint64 StrategyContent::beginRequest(Type type)
{
    // The new id comes first, so anything the old medium reports while it is being cleared is
    // already out of date.
    const quint64 id = m_request.begin();
    stopLoading();
    m_awaitedImage.reset();
    QPointer<StrategyContent> self = this;
    m_pages.clear();
    if (!self || !current(id))
        return id;
    m_pages.showPage(type);
    m_loading.setBusy(type != Type::Empty);
    updateLoading();
    setContentType(type);
    return id;
}

void StrategyContent::setContentType(Type type)
{
    const Type previous = m_type;
    m_type = type;
    if (type == Type::Empty)
        stopLoading();
    m_pages.showType(type);
    if (type != previous)
        emit typeChanged(type);
}

// Takes no new id: the Empty type set below is what makes followsVideo and imageFinished refuse
// late answers for the failed request.
void StrategyContent::showError(const QString& message)
{
    const quint64 id = m_request.id();
    m_awaitedImage.reset();
    QPointer<StrategyContent> self = this;
    m_pages.drop();
    if (!self)
        return;
    if (current(id))
        m_pages.showFailure();
    setContentType(Type::Empty);
    emit failed(message);
}

}
