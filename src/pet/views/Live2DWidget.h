#pragma once

#include "pet/views/FramePacing.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QSurfaceFormat;
class QThread;
class QTimer;

namespace lumiaro {

class LAppDelegate;
class LAppModel;
class LatestTaskWorker;

/// Shows the pet's model: draws it with OpenGL into a framebuffer of an off-screen context that no
/// window owns, reads each frame back into an image and paints that image, so that the widget can
/// sit in a translucent frameless window. Owns the context, the frame pacing, the cursor
/// tracking, drag input, the recovery from a lost context, and the decision to give up rendering
/// (`renderFailed`) so that its host can show a still picture instead.
class Live2DWidget : public QWidget {
    Q_OBJECT
public:
    explicit Live2DWidget(QWidget* parent = nullptr);
    ~Live2DWidget() override;

    /// Loads the model of a settings file off the GUI thread and shows it. `done` runs on the GUI
    /// thread: true when it was applied (or kept for the first GL start-up), false when the file
    /// is missing, shutdown began, rendering is unavailable, the preparation failed or the
    /// context could not be made current; not at all when a later call superseded this one, the
    /// commit validator said no, or the widget was destroyed first.
    void addInitModelAsync(const QString& model3Path, std::function<void(bool)> done);
    /// Asked on the GUI thread just before a prepared model is applied.
    void setCommitValidator(std::function<bool()> validator)
    {
        m_commitValidator = std::move(validator);
    }
    void setModelOpacity(float opacity);
    void setRenderingActive(bool active);

    /// The last frame read back, premultiplied ARGB; null while hidden or before the first frame.
    const QImage& frame() const { return m_frame; }
    bool isInitialized() const { return m_initialized; }
    bool isRenderUnavailable() const { return m_renderUnavailable; }
    bool isTimerRunning() const;
    int frameInterval() const;
    /// Whether the context draws on the CPU, which the pacing of the idle motion follows; known
    /// once the context is set up.
    bool isSoftwareRasteriser() const { return m_pacing.softwareRasteriser(); }
    /// The GL renderer's name that contexts set up from now on are taken to have, in place of
    /// the one they report; none restores it.
    static void SetRendererNameForTesting(std::optional<std::string> name);
    /// Runs on the prepare worker when a model's assets are read and its textures are about to be
    /// decoded; a test makes it throw. None removes it.
    static void SetPrepareStepForTesting(std::function<void()> step);
    /// Draws a frame now, read back at once; what the host calls for a fresh picture.
    void renderNow(bool sync);

    QOpenGLContext* GetContext() const { return m_context; }
    QOffscreenSurface* GetSurface() const { return m_surface; }

    struct GlWarmupState;

signals:
    void renderFailed();

public slots:
    void onUpdateTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static QOpenGLContext* CreateGlContext(QSurfaceFormat* formatOut);
    static QOffscreenSurface* CreateOffscreenSurface(const QSurfaceFormat& format);
    bool CreateContext();
    /// Notes when the native context of `context`, now the widget's, goes away under it.
    void watchForLoss(QOpenGLContext* context);
    void StartGlWarmup();
    bool AdoptGlWarmup();
    bool EnsureGlInitialized();
    bool makeCurrentOrRecover();
    bool recoverLostContext();
    void markRenderUnavailable(const char* reason);
    void updateTimerState();
    void markActivity();
    void applyFrameInterval();
    void setFrameInterval(int intervalMs);
    FramePacing::State pacingState() const;
    /// Whether an idle tick whose models moved by `stillPixels` or more, or whose face changed,
    /// draws now.
    bool idleFrameWanted(float stillPixels) const;
    void updateCursorTracking();
    /// Draws a frame and reads it back; whether the shown frame changed. With `stillPixels`
    /// above 0, a frame whose models moved less than that since the last one drawn is not drawn,
    /// nor one that comes sooner than the idle motion's rate while it plays alone: the frame on
    /// show stays, completed by the read that was still pending.
    bool renderOffscreenFrame(bool sync, float stillPixels = 0);
    /// Sets the view up for the widget's size and updates every model for this frame; false
    /// when the update threw.
    bool updateModels();
    /// Shows the read still pending in place of a frame that would not differ; needs the
    /// context current and lets it go.
    bool finishStillFrame(const QSize& pixelSize);
    bool EnsureFramebuffer(const QSize& pixelSize);
    bool ensureFrameImage(const QSize& size);
    /// Reads the frame drawn into the frame on show: within `drawnArea` (image pixels) alone,
    /// where the models were drawn whole, the rest of it cleared.
    void readbackSync(const QSize& pixelSize, const std::optional<QRect>& drawnArea = {});
    /// Notes that every pixel of the frame on show was read anew.
    void markWholeFrameRead();
    /// The part of the widget that the last read changed.
    QRect changedArea() const;
    /// Starts reading the frame drawn; whether the read before it was taken into the frame on
    /// show.
    bool readbackAsync(const QSize& pixelSize);
    /// On a software rasteriser: takes the frame drawn at the tick before, left in the bound
    /// framebuffer, into the frame on show; whether there was one of this size.
    bool takeInDrawnFrame(const QSize& pixelSize);
    /// Takes the pending read, or the frame left in the framebuffer, into the frame on show;
    /// whether there was one.
    bool completePendingRead(const QSize& pixelSize);
    bool EnsurePixelBuffers(const QSize& pixelSize);
    void ReleasePixelBuffers();
    void forgetPixelBuffers();
    void shutdown();
    void ApplyPreparedModel(LAppModel* model, const QString& path, std::function<void(bool)> done,
                            int generation);
    void discardPreparedModel(LAppModel* model);
    bool canRender() const;

    LAppDelegate* m_delegate = nullptr;
    QTimer* m_updateTimer = nullptr;
    bool m_initialized = false;
    bool m_mousePressed = false;
    int m_generation = 0;
    std::function<bool()> m_commitValidator;
    std::unique_ptr<LatestTaskWorker> m_prepareWorker;
    QPoint m_lastCursor;
    QElapsedTimer m_cursorStill;
    bool m_cursorResetDone = true;
    int m_shutdownStage = 0;
    bool m_renderingActive = true;
    float m_modelOpacity = 1.0f;
    QElapsedTimer m_frameTimer;
    QElapsedTimer m_activityTimer;
    bool m_idle = false;
    /// Nothing but the idle motion played at the last idle tick.
    bool m_idleMotionOnly = false;
    FramePacing m_pacing;
    QOpenGLContext* m_context = nullptr;
    QOffscreenSurface* m_surface = nullptr;
    QOpenGLFramebufferObject* m_framebuffer = nullptr;
    QImage m_frame;
    /// The pixels of the frame on show that may be other than transparent.
    QRect m_frameContent;
    /// The pixels of the frame on show that the last read changed.
    QRect m_frameChanged;
    QSize m_lastLogicalSize{-1, -1};
    bool m_renderUnavailable = false;
    bool m_renderFailedEmitted = false;
    int m_rebuildCount = 0;
    /// The native context went away since the resources were made.
    bool m_contextLost = false;
    QThread* m_warmupThread = nullptr;
    std::shared_ptr<GlWarmupState> m_warmupState;
    QOffscreenSurface* m_warmupSurface = nullptr;
    bool m_asyncReadback = false;
    unsigned m_pixelBuffers[2] = {0, 0};
    long long m_pixelBufferCapacity = 0;
    int m_pixelBufferIndex = 0;
    bool m_pendingRead = false;
    QSize m_pendingSize{-1, -1};
};

}
