/*
 * Hands progress and the final result to one caller through queued calls on a dispatcher object
 * that lives in the caller's thread, so a callback never runs inside the code that reports.
 * Delivering the result ends the subscription by deleting that dispatcher.
 */
#include "download/schedule/DownloadRequest.h"

DownloadSubscriber::DownloadSubscriber(QUrl url, DownloadProgressCallback onProgress,
                                       DownloadResultCallback onResult)
    : url(std::move(url))
    , dispatcher(new QObject)
    , onProgress(std::move(onProgress))
    , onResult(std::move(onResult))
{
    dispatcher->setObjectName("DownloadCallbackDispatcher");
}

void DownloadSubscriber::deliverProgress(const VyrDownloadProgress& progress) const
{
    if (!dispatcher || !onProgress)
        return;
    QMetaObject::invokeMethod(
        dispatcher, [callback = onProgress, progress] { callback(progress); },
        Qt::QueuedConnection);
}

void DownloadSubscriber::deliverResult(VyrDownloadResult result) const
{
    if (!dispatcher)
        return;
    result.url = url;
    QMetaObject::invokeMethod(
        dispatcher,
        [self = dispatcher.data(), callback = onResult, result = std::move(result)] {
            if (callback)
                callback(result);
            // Comes after the callback, as the dispatcher's last use; deliveries tried later find
            // the QPointer null and do nothing.
            self->deleteLater();
        },
        Qt::QueuedConnection);
}

void DownloadSubscriber::reject(VyrDownloadError error) const
{
    VyrDownloadResult result;
    result.error = error;
    deliverResult(std::move(result));
}
