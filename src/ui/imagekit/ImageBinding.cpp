/*
 * Connects labels to a replaceable image loader and keeps each label on its newest request.
 * bindImage finds or creates a binding object under the label, which cancels the previous request,
 * stops its movie and raises a generation number that travels with the new request. When a result
 * arrives, deliver drops it if the numbers differ; otherwise it shows a movie, a still picture or
 * the error picture, then calls the completion. Nothing here is locked, so the GUI thread must
 * make these calls.
 */
#include "ui/imagekit/ImageBinding.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/style/DesignScale.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMovie>
#include <QPointer>

#include <algorithm>

namespace {

constexpr const char* kTag = "ImageKit";
constexpr const char* kBindingName = "_lumiaro_imagekit_binding";
constexpr const char* kHoverIconName = "_lumiaro_imagekit_hover_icon";

// A function-local static, so the default loader is in place at the first use, however early;
// setImageLoader assigns through the returned reference.
ImageLoader& installedLoader()
{
    static ImageLoader loader = &ImageManager::load;
    return loader;
}

/// A label's one binding: which request owns the label, and the animation it plays.
class ImageBinding : public QObject {
public:
    explicit ImageBinding(QObject* label)
        : QObject(label)
    {
        setObjectName(kBindingName);
    }

    static ImageBinding* of(const QObject* target)
    {
        QObject* child = target
                             ? target->findChild<QObject*>(kBindingName, Qt::FindDirectChildrenOnly)
                             : nullptr;
        // The class has no Q_OBJECT macro, so the child is found by name and dynamic_cast confirms
        // its type; another kind of object under that name gives null.
        return dynamic_cast<ImageBinding*>(child);
    }

    /// Supersedes whatever was pending or playing; the answer is the new generation.
    quint64 startGeneration()
    {
        m_token.cancel();
        stopMovie();
        return ++m_generation;
    }

    quint64 generation() const { return m_generation; }
    void setToken(ImageCancelToken token) { m_token = std::move(token); }
    void cancel() const { m_token.cancel(); }

    void play(QMovie* movie) { m_movie = movie; }

private:
    void stopMovie()
    {
        if (m_movie) {
            m_movie->stop();
            m_movie->deleteLater();
        }
        m_movie = nullptr;
    }

    ImageCancelToken m_token;
    QPointer<QMovie> m_movie;
    quint64 m_generation = 0;
};

// Travels by value inside the loader's callback. Label and binding are guarded pointers, because
// either may be destroyed while the load is still running.
struct Delivery {
    QPointer<QLabel> label;
    QPointer<ImageBinding> binding;
    quint64 generation = 0;
    ImageRequest request;
    ImageBindOptions options;
    /// Filled in once the loader has answered with its token.
    std::shared_ptr<quint64> requestId = std::make_shared<quint64>(0);
};

bool playAnimated(const Delivery& delivery, const ImageResult& result)
{
    const ImageRequest& request = delivery.request;
    // Rounded corners need the still picture: QMovie would play the file's own frames, square
    // corners included.
    if (!result.animated || result.localPath.isEmpty() || request.cornerRadius > 0)
        return false;
    auto* movie = new QMovie(result.localPath, QByteArray(), delivery.binding);
    movie->setCacheMode(QMovie::CacheNone);
    if (request.targetSize.width() > 0 && request.targetSize.height() > 0) {
        // Logical sides become device pixels, never below 1: a side of 40 at ratio 1.5 gives 60.
        const auto physical = [&](int side) {
            return std::max(1, DesignScale::roundAway(side * request.devicePixelRatio));
        };
        movie->setScaledSize(
            {physical(request.targetSize.width()), physical(request.targetSize.height())});
    }
    if (!movie->isValid()) {
        writeLog(LogWarning, kTag, "QMovie rejected animated file path='%s'",
                 qUtf8Printable(result.localPath));
        // The binding has not taken this movie, so it is released here; the false answer makes
        // deliver use the still picture.
        movie->deleteLater();
        return false;
    }
    delivery.binding->play(movie);
    delivery.label->setMovie(movie);
    movie->start();
    writeLog(LogInfo, kTag, "animated label playback started path='%s'",
             qUtf8Printable(result.localPath));
    return true;
}

void deliver(const Delivery& delivery, const ImageResult& result)
{
    // After a second bindImage the binding stands at 2, so a late result carrying 1 ends here,
    // without its completion.
    if (!delivery.label || !delivery.binding
        || delivery.binding->generation() != delivery.generation)
        return;
    if (result.succeeded()) {
        if (!playAnimated(delivery, result)) {
            delivery.label->setPixmap(QPixmap::fromImage(result.image));
            writeLog(LogDebug, kTag, "static label image applied id=%llu",
                     static_cast<unsigned long long>(*delivery.requestId));
        }
    } else {
        if (!delivery.options.errorPicture.isNull())
            delivery.label->setPixmap(delivery.options.errorPicture);
        writeLog(LogWarning, kTag, "label load failed id=%llu, error=%d",
                 static_cast<unsigned long long>(*delivery.requestId), int(result.error));
    }
    if (delivery.options.completion)
        delivery.options.completion(result);
}

}

void setImageLoader(ImageLoader loader)
{
    installedLoader() = std::move(loader);
}

// Creates no binding, so a second call does not cancel the first; the caller has to keep the token
// for that.
ImageCancelToken loadImage(const ImageRequest& request, QObject* context,
                           std::function<void(const ImageResult&)> deliver)
{
    const ImageLoader& loader = installedLoader();
    if (!loader || !deliver)
        return {};
    return loader(request, context, std::move(deliver));
}

ImageCancelToken bindImage(QLabel* label, const ImageRequest& request,
                           const ImageBindOptions& options)
{
    if (!label)
        return {};
    ImageBinding* binding = ImageBinding::of(label);
    if (!binding)
        binding = new ImageBinding(label);
    Delivery delivery{label, binding, binding->startGeneration(), request, options};

    const QPixmap& placeholder =
        options.placeholder.isNull() ? request.placeholder : options.placeholder;
    if (!placeholder.isNull())
        label->setPixmap(placeholder);

    const ImageLoader& loader = installedLoader();
    if (!loader)
        return {};
    // The callback copies `delivery` before the token exists; this shared number lets the id
    // written afterwards reach that copy.
    const std::shared_ptr<quint64> requestId = delivery.requestId;
    ImageCancelToken token = loader(
        request, label, [delivery](const ImageResult& result) { deliver(delivery, result); });
    *requestId = token.requestId();
    binding->setToken(token);
    return token;
}

void unbindImage(QObject* target)
{
    if (ImageBinding* binding = ImageBinding::of(target)) {
        binding->cancel();
        // Also deletes the movie, which is its child, and nulls the guarded pointer in pending
        // deliveries. That matters because a later binding counts from 1 again, so an old number
        // alone could match.
        delete binding;
        writeLog(LogDebug, kTag, "binding detached target=%p", static_cast<void*>(target));
    }
    if (qobject_cast<QAbstractButton*>(target)) {
        if (QObject* hover =
                target->findChild<QObject*>(kHoverIconName, Qt::FindDirectChildrenOnly))
            delete hover;
    }
}
