/*
 * Drives one model from an address to the screen. handleMaterialsChange either settles at once,
 * shows the model already loaded, or enters ensureModel, which goes to tryLoadModel on a cache hit
 * and otherwise through download, postExtraction and applyExtraction to the same place. Results of
 * downloads, extractions and loads come back later and are checked against the tracker and
 * m_desiredUrl before they change the widget. A successful load ends in onModelLoaded and the
 * fade, a failed request in finishFailedRequest, and both emit modelSettled.
 */
#include "pet/views/VyrLive2DPet.h"

#include "core/log/Log.h"
#include "download/VyrDownloadManager.h"
#include "pet/bundle/Live2DCache.h"
#include "pet/bundle/Live2DEvent.h"
#include "pet/bundle/ZipExtractor.h"
#include "pet/model/LatestTaskWorker.h"
#include "pet/model/ModelWarmUp.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"

#include <QDir>
#include <QEasingCurve>
#include <QFileInfo>
#include <QPauseAnimation>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <atomic>
#include <exception>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrLive2DPet";
// A freshly loaded model stays transparent for the 500 ms pause and then takes 280 ms to appear,
// 780 ms in all.
constexpr int kFadePauseMs = 500;
constexpr int kFadeMs = 280;
// Limits for unpacking one model zip: 4096 entries, 512 MiB in total and 256 MiB for a single
// entry, so one entry can take up at most half of the total.
constexpr int kMaxEntries = 4096;
constexpr qint64 kMaxTotalBytes = 536870912;
constexpr qint64 kMaxEntryBytes = 268435456;
constexpr char kConnecting[] = "桌宠连接中...";

// The returned array is a temporary: its constData() lives until the end of the full expression,
// long enough for the log call it is written in but not for a stored pointer.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Translates the tracker's failure kind into the stage written to the event log. Kinds without a
// case of their own, Prepare among them, are reported as the CPU prepare stage.
int stageOfKind(int kind)
{
    switch (kind) {
    case Live2DRequestTracker::Download:
        return Live2DEvent::StageDownload;
    case Live2DRequestTracker::Extract:
        return Live2DEvent::StageExtract;
    case Live2DRequestTracker::Validate:
        return Live2DEvent::StageValidate;
    default:
        return Live2DEvent::StageCpuPrepare;
    }
}

// The sink is shared by the whole process, so the static flag lets the first widget install it and
// later widgets leave it alone.
void installEventSinkOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        live2d::setEventSink([](const QString& line) {
            writeLog(LogInfo, "Live2D", "%s", line.toUtf8().constData());
        });
    });
}

}

VyrLive2DPet::VyrLive2DPet(QWidget* parent)
    : QWidget(parent)
    , m_extractWorker(std::make_unique<LatestTaskWorker>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    installEventSinkOnce();
    m_renderer = new Live2DWidget(this);
    connect(m_renderer, &Live2DWidget::renderFailed, this, &VyrLive2DPet::onRenderFailed);
    m_loadingView = new Live2dLoadingView(this);
    m_loadingView->hide();

    // The group plays its children in order, so the value animation starts only after the pause.
    // Its values reach the renderer through setOpacity, which keeps m_opacity in step with what is
    // drawn.
    m_fade = new QSequentialAnimationGroup(this);
    m_fade->addPause(kFadePauseMs);
    m_fadeValue = new QVariantAnimation(m_fade);
    m_fadeValue->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->addAnimation(m_fadeValue);
    connect(m_fadeValue, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toFloat()); });
}

VyrLive2DPet::~VyrLive2DPet()
{
    // The extraction job reads its QPointer to this widget on the worker thread, so the worker has
    // to end while the widget still exists. A result it has already queued is discarded by Qt
    // together with the widget.
    m_extractWorker->cancelAndJoin();
}

void VyrLive2DPet::writeEvent(int kind, std::uint64_t id, int stage, int outcome,
                              const QString& key)
{
    Live2DEvent event;
    event.kind = kind;
    event.requestId = id;
    event.stage = stage;
    event.outcome = outcome;
    event.desiredKey = key;
    live2d::logEvent(event);
}

void VyrLive2DPet::handleMaterialsChange(const QString& url)
{
    const bool unavailable = m_renderer->isRenderUnavailable();
    // Nothing can be loaded, but the request still counts as settled so that the owner is not left
    // waiting. Clearing m_desiredUrl and cancelling the id make late answers of a running request
    // fail their checks. The loaded model and m_loadedUrl stay, so going back to that address
    // later needs no reload.
    if (url.isEmpty() || unavailable) {
        m_desiredUrl.clear();
        m_tracker.cancel(m_currentRequestId);
        writeLog(LogInfo, kTag,
                 "handleMaterialsChange: float_live2d invalid or render unavailable(%d), model "
                 "retained",
                 unavailable ? 1 : 0);
        emit modelSettled(url);
        return;
    }
    if (!m_loadedUrl.isEmpty() && m_loadedUrl == url) {
        // Another character may still be loading when the user returns to this one. Cancelling its
        // request keeps its late result from replacing the model shown here.
        m_tracker.cancel(m_currentRequestId);
        m_desiredUrl = url;
        m_loadingView->hide();
        const QString key = live2dModelKey(url);
        writeEvent(Live2DEvent::Reuse, m_currentRequestId, Live2DEvent::StageReady,
                   Live2DEvent::CacheHit, key);
        m_renderer->show();
        setGeometry(fittedPetRect());
        writeLog(LogInfo, kTag,
                 "handleMaterialsChange: same bot resumed, cached live2d (no reload), key='%s'",
                 utf8(key).constData());
        // A fade that is still running may finish by itself. Otherwise the opacity is put back to
        // 1, so the model cannot stay partly transparent.
        if (m_fade->state() != QAbstractAnimation::Running)
            resetOpacity();
        emit modelSettled(url);
        return;
    }
    // The old character disappears before the new one is looked up, so it is never on screen under
    // the new address. Stopping the fade first keeps it from changing the opacity any further.
    resetOpacity();
    m_renderer->hide();
    ensureModel(url);
}

void VyrLive2DPet::resetOpacity()
{
    m_fade->stop();
    if (m_opacity != 1.0f)
        setOpacity(1.0f);
}

void VyrLive2DPet::setOpacity(float opacity)
{
    m_opacity = opacity;
    m_renderer->setModelOpacity(opacity);
}

void VyrLive2DPet::ensureModel(const QString& url)
{
    // Asking again for an address the tracker already covers begins no second request, and the id
    // in use stays valid.
    if (url.isEmpty() || m_tracker.coversUrl(url))
        return;
    const QString key = live2dModelKey(url);
    // From here on the new id is the current one, and results that carry an older id are dropped.
    m_currentRequestId = m_tracker.begin(url, key);
    // A warm-up round installing into the same cache must not race the user's own request.
    live2d::userLoadActive = true;
    live2d::warmUpWorker().requestCancel();
    writeEvent(Live2DEvent::Request, m_currentRequestId, Live2DEvent::StageDownload,
               Live2DEvent::Ok, key);
    m_desiredUrl = url;
    const QString cacheDir = live2dCacheDirForUrl(url);

    QString model = readReadyMarker(cacheDir);
    // The marker is a file on disk, so the path it names is accepted only if it lies inside the
    // cache directory. Otherwise it counts as empty and the lookup goes on with HealLegacy.
    if (!model.isEmpty() && !isPathInside(model, cacheDir)) {
        writeLog(LogWarning, kTag,
                 "ensureModel: ready marker model3 path unsafe, treat as miss, key='%s'",
                 utf8(key).constData());
        model.clear();
    }
    // There are three outcomes: a marker whose file exists loads at once, a marker whose file is
    // gone goes straight to the download, and only an empty marker gives HealLegacy a try.
    if (!model.isEmpty()) {
        const QString path = QDir(cacheDir).filePath(model);
        if (QFileInfo::exists(path)) {
            writeLog(LogInfo, kTag, "ensureModel: cache hit, skip download, key='%s'",
                     utf8(key).constData());
            tryLoadModel(path, url);
            return;
        }
    } else if (const QString healed = HealLegacy(cacheDir); !healed.isEmpty()) {
        writeLog(LogInfo, kTag, "ensureModel: legacy cache healed, skip download, key='%s'",
                 utf8(key).constData());
        tryLoadModel(QDir(cacheDir).filePath(healed), url);
        return;
    }
    download(url, cacheDir);
}

void VyrLive2DPet::download(const QString& url, const QString& cacheDir)
{
    m_loadingView->show();
    m_loadingView->raise();
    // Kept apart from m_currentRequestId, which moves on as soon as another character is
    // requested, even one that comes from the cache and downloads nothing. The completion handlers
    // can then tell that their download is outdated.
    m_downloadRequestId = m_currentRequestId;
    m_loadingView->setText(QString::fromUtf8(kConnecting));
    const QPointer<VyrLive2DPet> self(this);
    // The manager can outlive this widget, hence the QPointer. The address check keeps progress of
    // an abandoned download from overwriting the text of the one now wanted.
    auto progress = [self, url](const VyrDownloadProgress& step) {
        if (self && url == self->m_desiredUrl)
            self->m_loadingView->setText(QStringLiteral("桌宠连接中...(%1%)").arg(step.percent));
    };
    auto result = [self, url](const VyrDownloadResult& done) {
        if (!self)
            return;
        if (!done.ok())
            self->onZipDownloadFailed(url);
        else
            self->onZipDownloaded(url, done.path);
    };
    VyrDownloadManager::instance().submit(QUrl(url), cacheDir, std::move(progress),
                                          std::move(result), VyrDownloadPriority::UserInteractive);
}

void VyrLive2DPet::onZipDownloadFailed(const QString& url)
{
    // Called from the download manager's completion: nothing may escape into it.
    try {
        const QString key = live2dModelKey(url);
        // Both checks are needed. If B starts downloading while A is still under way,
        // m_downloadRequestId already holds B's current id when A fails, and only the address
        // shows that the failure is not B's.
        if (m_tracker.isCurrent(m_downloadRequestId) && url == m_desiredUrl) {
            // An extraction posted for an earlier request has no use any more, so it is stopped
            // before this request is closed as failed.
            m_extractWorker->cancelAndJoin();
            writeLog(LogWarning, kTag, "onZipDownloadFailed: download failed, key='%s'",
                     utf8(key).constData());
            finishFailedRequest(m_downloadRequestId, Live2DRequestTracker::Download, key);
            return;
        }
        writeLog(LogInfo, kTag, "onZipDownloadFailed: stale, skip, key='%s'",
                 utf8(key).constData());
    } catch (...) {
        writeLog(LogWarning, kTag, "onZipDownloadFailed unknown exception");
    }
}

void VyrLive2DPet::onZipDownloaded(const QString& url, const QString& zipPath)
{
    // Called from the download manager's completion: nothing may escape into it.
    try {
        postExtraction(url, zipPath);
    } catch (const std::exception& e) {
        writeLog(LogWarning, kTag, "onZipDownloaded exception: %s", e.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onZipDownloaded unknown exception");
    }
}

void VyrLive2DPet::postExtraction(const QString& url, const QString& zipPath)
{
    const QString key = live2dModelKey(url);
    // Same pair of checks as in onZipDownloadFailed, made before any work is posted, so an
    // outdated zip is not unpacked.
    if (!m_tracker.isCurrent(m_downloadRequestId) || url != m_desiredUrl) {
        writeLog(LogInfo, kTag, "onZipDownloaded: stale, skip, key='%s'", utf8(key).constData());
        return;
    }
    const QPointer<VyrLive2DPet> self(this);
    // The id is copied now because m_downloadRequestId may belong to a newer download by the time
    // the worker is done.
    const std::uint64_t id = m_downloadRequestId;
    const QString cacheDir = live2dCacheDirForUrl(url);
    // Runs on the worker thread. It takes all its inputs by value and leaves the widget's members
    // alone; the cancel flag lets the worker break off the extraction.
    m_extractWorker->post([self, zipPath, cacheDir, id, url](std::atomic<bool>& cancel) {
        ExtractOptions options;
        options.limits = {kMaxEntries, kMaxTotalBytes, kMaxEntryBytes};
        options.cancel = &cancel;
        const ExtractResult result = ZipExtractor::extractVerified(zipPath, cacheDir, options);
        if (!self)
            return;
        // The queued call takes the result back to the widget's own thread, where the tracker and
        // the child widgets may be used. The pointer is tested again there because the widget can
        // be gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, url, cacheDir, result] {
                if (self)
                    self->onExtracted(id, url, cacheDir, result);
            },
            Qt::QueuedConnection);
    });
}

void VyrLive2DPet::onExtracted(std::uint64_t id, const QString& url, const QString& cacheDir,
                               const ExtractResult& result)
{
    // Runs from the event loop: nothing may escape into it.
    try {
        applyExtraction(id, url, cacheDir, result);
    } catch (const std::exception& e) {
        writeLog(LogWarning, kTag, "onZipDownloaded: extract result exception: %s", e.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onZipDownloaded: extract result unknown exception");
    }
}

void VyrLive2DPet::applyExtraction(std::uint64_t id, const QString& url, const QString& cacheDir,
                                   const ExtractResult& result)
{
    const QString key = live2dModelKey(url);
    // The user may have switched character during the extraction. The unpacked files are left in
    // the cache, and only the loading is skipped.
    if (!m_tracker.isCurrent(id) || url != m_desiredUrl) {
        writeLog(LogInfo, kTag, "onZipDownloaded: extract result stale, discard, key='%s'",
                 utf8(key).constData());
        return;
    }
    // An extraction counts only once it is committed, so a result without an error code but also
    // without a commit is treated as a failure.
    if (result.error != 0 || !result.committed) {
        writeLog(LogWarning, kTag, "onZipDownloaded: extract failed err=%d, key='%s'", result.error,
                 utf8(key).constData());
        // The next attempt downloads afresh.
        QDir(cacheDir).removeRecursively();
        // A bad checksum or an exceeded limit speaks against the zip's content and is reported as
        // a validation failure; other errors are reported as extraction failures.
        const bool validation =
            result.error == ZipExtractor::Checksum || result.error == ZipExtractor::Limits;
        finishFailedRequest(
            id, validation ? Live2DRequestTracker::Validate : Live2DRequestTracker::Extract, key);
        return;
    }
    writeLog(LogInfo, kTag, "onZipDownloaded: extract committed entries=%d, key='%s'",
             result.entries, utf8(key).constData());
    tryLoadModel(QDir(cacheDir).filePath(result.modelPath), url);
}

void VyrLive2DPet::tryLoadModel(const QString& modelPath, const QString& url)
{
    const std::uint64_t id = m_currentRequestId;
    const QString key = live2dModelKey(url);
    // A different address can resolve to the model file that is already loaded. Then only the
    // address is updated and the model is shown again, without a reload or a fade.
    if (!m_loadedModelPath.isEmpty() && m_loadedModelPath == modelPath) {
        setGeometry(fittedPetRect());
        m_desiredUrl = url;
        m_loadedUrl = url;
        m_loadingView->hide();
        m_renderer->show();
        m_tracker.finish(id, true);
        writeEvent(Live2DEvent::Terminal, id, Live2DEvent::StageReady, Live2DEvent::Ok, key);
        emit modelSettled(url);
        return;
    }
    // The path may come from a healed cache or a fresh extraction, neither of which was tested for
    // an existing file before this point.
    if (!QFileInfo::exists(modelPath)) {
        writeLog(LogWarning, kTag, "tryLoadModel: model3 missing, key='%s'", utf8(key).constData());
        finishFailedRequest(id, Live2DRequestTracker::Validate, key);
        return;
    }
    const QPointer<VyrLive2DPet> self(this);
    // Answers true only while this request is current, so the renderer can refuse a model that was
    // prepared for a character the user has already left. It has to be set before the load starts.
    m_renderer->setCommitValidator([self, id] { return self && self->m_tracker.isCurrent(id); });
    // A load that cannot even start ends like one that fails later, as a Prepare failure, so
    // modelSettled is emitted in both cases.
    try {
        m_renderer->addInitModelAsync(modelPath, [self, id, modelPath, url](bool ok) {
            if (self)
                self->onModelLoaded(ok, id, modelPath, url);
        });
    } catch (...) {
        writeLog(LogWarning, kTag, "tryLoadModel: load exception, keep widget, key='%s'",
                 utf8(key).constData());
        finishFailedRequest(id, Live2DRequestTracker::Prepare, key);
    }
}

void VyrLive2DPet::onModelLoaded(bool ok, std::uint64_t id, const QString& modelPath,
                                 const QString& url)
{
    const QString key = live2dModelKey(url);
    // A last check for a switch made while the model was being prepared. The newer request reports
    // its own end, so nothing is emitted here.
    if (!m_tracker.isCurrent(id) || url != m_desiredUrl) {
        writeLog(LogInfo, kTag,
                 "tryLoadModel: async result stale (user switched away), discard, key='%s'",
                 utf8(key).constData());
        return;
    }
    if (!ok) {
        writeLog(LogWarning, kTag, "tryLoadModel: async prepare failed, keep widget, key='%s'",
                 utf8(key).constData());
        finishFailedRequest(id, Live2DRequestTracker::Prepare, key);
        return;
    }
    // Path and address are set together and only after success. They always describe the model the
    // renderer holds, which the reuse branches in handleMaterialsChange and tryLoadModel rely on.
    m_loadedModelPath = modelPath;
    m_loadedUrl = url;
    m_tracker.finish(id, true);
    writeEvent(Live2DEvent::Terminal, id, Live2DEvent::StageReady, Live2DEvent::Ok, key);
    writeLog(LogInfo, kTag, "tryLoadModel: async prepare done, key='%s'", utf8(key).constData());
    setGeometry(fittedPetRect());
    // Has to come before show(): at full opacity the model would pop up at once and then vanish
    // when the fade begins.
    setOpacity(0.0f);
    m_renderer->show();
    m_renderer->update();
    m_loadingView->hide();
    emit modelSettled(url);
    fadeIn();
}

void VyrLive2DPet::fadeIn()
{
    // A fade left over from the previous model is stopped so that the pause starts from the
    // beginning. The pause delivers no values, so the opacity must be 0 before the start.
    m_fade->stop();
    m_fadeValue->setStartValue(0.0f);
    m_fadeValue->setEndValue(1.0f);
    m_fadeValue->setDuration(kFadeMs);
    setOpacity(0.0f);
    m_fade->start();
}

void VyrLive2DPet::finishFailedRequest(std::uint64_t id, int kind, const QString& key)
{
    m_tracker.finish(id, false, kind);
    // With no desired address, later answers for the failed one no longer match. m_loadedUrl is
    // kept, so returning to the last character that loaded still takes the quick way.
    m_desiredUrl.clear();
    m_loadingView->hide();
    writeLog(LogInfo, kTag,
             "finishFailedRequest: keep canvas hidden (no previous-bot fallback), key='%s'",
             utf8(key).constData());
    writeEvent(Live2DEvent::Terminal, id, stageOfKind(kind), Live2DEvent::Failed, key);
    emit modelSettled(key);
}

void VyrLive2DPet::onRenderFailed()
{
    // A slot of the renderer's signal: nothing may escape into its emitter.
    try {
        writeLog(LogWarning, kTag,
                 "onRenderFailed: live2d render unavailable, fall back to static image");
        // The opacity is restored although the renderer is being hidden, so that a stopped fade
        // leaves no half-transparent state behind.
        resetOpacity();
        m_loadingView->hide();
        m_renderer->hide();
        emit renderUnavailable();
    } catch (const std::exception& e) {
        writeLog(LogWarning, kTag, "onRenderFailed exception: %s", e.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onRenderFailed unknown exception");
    }
}

QRect VyrLive2DPet::fittedPetRect() const
{
    double w = kDesignWidth * scale * zoom;
    double h = kDesignHeight * scale * zoom;
    const QWidget* parent = parentWidget();
    // Without a parent the pet's own size is the available space, so nothing shrinks and the
    // offset is 0,0.
    const int availableWidth = parent ? parent->width() : qRound(w);
    const int availableHeight = parent ? parent->height() : qRound(h);
    // Both steps keep the aspect ratio, and the second only shrinks further, so the height still
    // fits. At scale 1 and zoom 1.5 the pet is 405x810; in a 240x600 parent the height step makes
    // it 300x600 and the width step 240x480, placed at 0,60. A parent side of 0, as before the
    // first layout, is ignored.
    if (h > availableHeight && availableHeight > 0) {
        w *= availableHeight / h;
        h = availableHeight;
    }
    if (w > availableWidth && availableWidth > 0) {
        h *= availableWidth / w;
        w = availableWidth;
    }
    const int width = qRound(w);
    const int height = qRound(h);
    return {(availableWidth - width) / 2, (availableHeight - height) / 2, width, height};
}

void VyrLive2DPet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The two children overlap completely, so the loading view is raised again to keep its text
    // above the model.
    m_renderer->setGeometry(rect());
    m_loadingView->setGeometry(rect());
    m_loadingView->raise();
}

}
