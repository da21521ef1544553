#pragma once

#include "pet/views/Live2DRequestTracker.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QSequentialAnimationGroup;
class QVariantAnimation;

namespace lumiaro {

class LatestTaskWorker;
class Live2DWidget;
class Live2dLoadingView;
struct ExtractResult;

/// The current character's animated model on the desktop. Given the model zip's address, it finds
/// the installed model in the model cache, repairs a cache of older versions, or downloads and
/// installs the zip on a worker of its own; then it loads the model into its renderer and fades it
/// in. Every request has an id, and answers for a request that is no longer current are dropped,
/// so that quick character switches never show the wrong model. GUI thread.
class VyrLive2DPet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 270;
    static constexpr int kDesignHeight = 540;

    explicit VyrLive2DPet(QWidget* parent = nullptr);
    ~VyrLive2DPet() override;

    /// The owner's only request: the model zip of the current character, possibly empty.
    void handleMaterialsChange(const QString& url);
    /// Where the owner puts the pet inside its parent, at `scale` times `zoom`.
    QRect fittedPetRect() const;

    Live2DWidget* renderer() const { return m_renderer; }
    Live2dLoadingView* loadingView() const { return m_loadingView; }
    const Live2DRequestTracker& requests() const { return m_tracker; }
    std::uint64_t currentRequestId() const { return m_currentRequestId; }
    QString desiredUrl() const { return m_desiredUrl; }
    /// The address of the model on show; empty before the first one loaded.
    QString loadedUrl() const { return m_loadedUrl; }
    float opacity() const { return m_opacity; }

    /// The owner's layout scale and the user's zoom; only fittedPetRect reads them.
    double scale = 1.0;
    double zoom = 1.0;

signals:
    /// A request ended or needed no work: the model's address, or its key after a failure.
    void modelSettled(QString model_url);
    /// The renderer cannot render at all: the owner shows a still picture.
    void renderUnavailable();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureModel(const QString& url);
    void download(const QString& url, const QString& cacheDir);
    void onZipDownloadFailed(const QString& url);
    void onZipDownloaded(const QString& url, const QString& zipPath);
    void postExtraction(const QString& url, const QString& zipPath);
    void onExtracted(std::uint64_t id, const QString& url, const QString& cacheDir,
                     const ExtractResult& result);
    void applyExtraction(std::uint64_t id, const QString& url, const QString& cacheDir,
                         const ExtractResult& result);
    void tryLoadModel(const QString& modelPath, const QString& url);
    void onModelLoaded(bool ok, std::uint64_t id, const QString& modelPath, const QString& url);
    void finishFailedRequest(std::uint64_t id, int kind, const QString& key);
    void onRenderFailed();
    void resetOpacity();
    void setOpacity(float opacity);
    void fadeIn();
    void writeEvent(int kind, std::uint64_t id, int stage, int outcome, const QString& key);

    Live2DWidget* m_renderer = nullptr;
    Live2dLoadingView* m_loadingView = nullptr;
    QSequentialAnimationGroup* m_fade = nullptr;
    QVariantAnimation* m_fadeValue = nullptr;
    float m_opacity = 1.0f;
    QString m_desiredUrl;
    QString m_loadedModelPath;
    QString m_loadedUrl;
    Live2DRequestTracker m_tracker;
    std::uint64_t m_currentRequestId = 0;
    std::uint64_t m_downloadRequestId = 0;
    std::unique_ptr<LatestTaskWorker> m_extractWorker;
};

}
