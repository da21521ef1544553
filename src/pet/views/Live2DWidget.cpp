/*
 * Draws the pet's model offscreen with OpenGL and paints the result as a plain image. A timer tick
 * updates the models, draws them into a framebuffer if they moved enough, reads the pixels back
 * into `m_frame` and asks for a repaint; painting itself runs no GL. Models are prepared on a
 * worker and applied on the GUI thread, where a generation number drops superseded loads. The
 * context comes from a warm-up thread or is made on demand, and is rebuilt after a loss. When that
 * fails, the timer stops and the host is told to show something else.
 */
#include "pet/views/Live2DWidget.h"

#include "pet/bundle/Live2DEvent.h"
#include "pet/model/LAppPlatform.h"
#include "pet/model/LatestTaskWorker.h"
#include "pet/model/TextureDownsampler.h"
#include "pet/render/GlCalls.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppModel.h"
#include "pet/render/LAppTextureManager.h"
#include "pet/render/LAppTouchView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace lumiaro {

// What the warm-up thread leaves for the GUI thread. The GUI thread reads it only after waiting
// for that thread to end, so it needs no lock. It owns the context until `AdoptGlWarmup` takes it
// and clears the pointer.
struct Live2DWidget::GlWarmupState {
    QOpenGLContext* context = nullptr;
    bool glewOk = false;
    // Milliseconds each step took; -1 until the step has been timed.
    qint64 createMs = -1;
    qint64 makeCurrentMs = -1;
    qint64 glewInitMs = -1;
    ~GlWarmupState() { delete context; }
};

namespace {

constexpr int kActiveIntervalMs = FramePacing::kActiveIntervalMs;
constexpr int kIdleIntervalMs = FramePacing::kIdleIntervalMs;
// This long without activity, the pace turns from active to idle.
constexpr qint64 kIdleAfterMs = 2000;
// Once the cursor has rested this long, the look direction goes back to the middle.
constexpr qint64 kCursorRestMs = 1000;
// Compared with the sum of the moves on both axes: 2 across and 1 down still counts as resting, 2
// and 2 does not.
constexpr int kCursorStillPixels = 3;
// The context is rebuilt at most this many times; at the next loss the widget gives up rendering.
constexpr int kMaxRebuilds = 3;
constexpr int kTargetEdge = 4096;
// A tick that comes this much early still draws: the timer is precise to about a millisecond.
constexpr qint64 kPacingToleranceMs = 2;
// While idle, a tick whose models moved less than this many pixels since the frame on show draws
// nothing: the slow idle motion is drawn as often as it visibly moves, a turn of the face at every
// tick.
constexpr float kIdleStillPixels = 0.5f;
// While nothing but the idle motion plays, it is drawn at most ten times a second of its clock
// (once a second on a software rasteriser). Apart from a blink its vertices move by at most
// 0.21 px in a tick of 22 ms, so that no edge steps by a whole pixel from one frame to the next,
// as none does at 45 frames; a blink of 0.3 s shows in three frames.

bool g_firstFrameLogged = false;

// An empty optional leaves the driver's own renderer name in force.
std::optional<std::string>& rendererNameForTesting()
{
    static std::optional<std::string> name;
    return name;
}

std::function<void()>& prepareStepForTesting()
{
    static std::function<void()> step;
    return step;
}

// The format for contexts and for the warm-up's surface. Alpha is asked for, depth and stencil are
// not. `robust` adds reset notification, by which a driver reset can be noticed; a driver may
// refuse it, so there is a plain variant too.
QSurfaceFormat contextFormat(bool robust)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    if (robust)
        format.setOption(QSurfaceFormat::ResetNotification);
    return format;
}

// A relative tolerance of 1e-12 of the smaller value, for sizes that come out of a division by the
// pixel ratio. 150 and 150 + 1e-11 count as equal; 0 equals nothing but 0.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// Passed through the `void*` of the mapping call; the image must already have this width and
// height.
struct RowCopy {
    QImage* image;
    int width;
    int height;
};

void copyRowsFlipped(const unsigned char* bytes, void* context)
{
    const auto* c = static_cast<RowCopy*>(context);
    const std::size_t row = std::size_t(c->width) * 4;
    for (int r = 0; r < c->height; ++r)
        std::memcpy(c->image->scanLine(c->height - 1 - r), bytes + std::size_t(r) * row, row);
}

/// The pixels of the framebuffer, rows from the top, that hold everything inside `box`.
QRect pixelArea(const LAppLive2DManager::ClipBox& box, const QSize& pixelSize)
{
    // Nothing drawn gives an empty area, on which `readbackSync` only clears what the picture
    // held.
    if (box.isEmpty())
        return {};
    // A pixel is drawn when its centre lies inside a triangle; one more on each side keeps any
    // rounding inside.
    const auto column = [&](float x) { return (x + 1) / 2 * float(pixelSize.width()); };
    // Clip space runs upwards and the picture downwards: at 200 pixels high, y = 0.5 becomes row
    // (1 - 0.5) / 2 * 200 = 50.
    const auto row = [&](float y) { return (1 - y) / 2 * float(pixelSize.height()); };
    // At 200 pixels wide, a box from -0.5 to 0.5 spans 50 to 150 and gives columns 49 to 151, both
    // corners counted in.
    const QRect area(
        QPoint(int(std::floor(column(box.left))) - 1, int(std::floor(row(box.top))) - 1),
        QPoint(int(std::ceil(column(box.right))) + 1, int(std::ceil(row(box.bottom))) + 1));
    // The extra pixel alone can pass the edge: a box that starts at -1 gives column -1. The cut
    // keeps the read inside the framebuffer.
    return area & QRect(QPoint(0, 0), pixelSize);
}

/// Deletes a prepared model that will not be shown, with the pixels decoded ahead for it.
void dropPreparedModel(LAppModel* model)
{
    // Null is what a failed or cancelled preparation leaves, and needs nothing done.
    if (!model)
        return;
    // The paths are the model's own, so the pixels have to go before the model does.
    if (LAppTextureManager* textures = LAppDelegate::GetInstance()->GetTextureManager())
        for (const std::string& path : model->GetTexturePaths())
            textures->DropPreDecoded(path);
    delete model;
}

}

// Makes no GL objects: they come with the first show, or earlier from the warm-up that a model
// load starts. The timer stays stopped here, as the widget is not visible yet.
Live2DWidget::Live2DWidget(QWidget* parent)
    : QWidget(parent)
    , m_updateTimer(new QTimer(this))
    , m_prepareWorker(std::make_unique<LatestTaskWorker>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    m_updateTimer->setInterval(kActiveIntervalMs);
    m_updateTimer->setTimerType(Qt::PreciseTimer);
    connect(m_updateTimer, &QTimer::timeout, this, &Live2DWidget::onUpdateTimer);
    updateTimerState();
}

// `shutdown` comes first because it joins the worker and the warm-up thread; only then can nothing
// else be using the surfaces and contexts deleted below. The framebuffer goes before the context
// it was made in.
Live2DWidget::~Live2DWidget()
{
    shutdown();
    delete m_warmupSurface;
    m_warmupState.reset();
    delete m_warmupThread;
    m_frame = QImage();
    delete m_framebuffer;
    delete m_surface;
    delete m_context;
}

bool Live2DWidget::isTimerRunning() const
{
    return m_updateTimer->isActive();
}

int Live2DWidget::frameInterval() const
{
    return m_updateTimer->interval();
}

// Tries a context with reset notification, then one without. It uses no member of the widget,
// which lets the warm-up thread call it. `formatOut` gets the format that was granted, which can
// differ from the one asked for. The caller owns the result; null means that both tries failed.
QOpenGLContext* Live2DWidget::CreateGlContext(QSurfaceFormat* formatOut)
{
    for (const bool robust : {true, false}) {
        auto* context = new QOpenGLContext;
        context->setFormat(contextFormat(robust));
        if (context->create()) {
            if (formatOut)
                *formatOut = context->format();
            return context;
        }
        qWarning("[Live2DWidget] CreateGlContext: QOpenGLContext::create failed (robust=%d)",
                 robust ? 1 : 0);
        delete context;
    }
    return nullptr;
}

// To be called on the GUI thread, since on some platforms Qt backs such a surface with a hidden
// window. The caller owns the result; null means the surface was not valid.
QOffscreenSurface* Live2DWidget::CreateOffscreenSurface(const QSurfaceFormat& format)
{
    auto* surface = new QOffscreenSurface;
    surface->setFormat(format);
    surface->create();
    if (!surface->isValid()) {
        qWarning("[Live2DWidget] CreateOffscreenSurface: offscreen surface invalid");
        delete surface;
        return nullptr;
    }
    return surface;
}

// Replaces the context and its surface together, and only when both were made; on failure the
// members stay as they were. The surface takes the format the context was granted, so that the two
// fit each other.
bool Live2DWidget::CreateContext()
{
    QElapsedTimer step;
    step.start();
    QSurfaceFormat format;
    QOpenGLContext* context = CreateGlContext(&format);
    const qint64 contextMs = step.restart();
    QOffscreenSurface* surface = context ? CreateOffscreenSurface(format) : nullptr;
    const qint64 surfaceMs = step.elapsed();
    if (!context || !surface) {
        delete surface;
        delete context;
        return false;
    }
    delete m_surface;
    delete m_context;
    m_context = context;
    m_surface = surface;
    // Must come after the old context was deleted: that deletion sets `m_contextLost` through the
    // old connection, and this call clears it again.
    watchForLoss(context);
    qInfo("[Live2DWidget] CreateContext: ok, reset_notification=%d [Live2DPerf] "
          "context_create=%lldms "
          "surface_create=%lldms",
          context->format().testOption(QSurfaceFormat::ResetNotification) ? 1 : 0,
          static_cast<long long>(contextMs), static_cast<long long>(surfaceMs));
    return true;
}

void Live2DWidget::watchForLoss(QOpenGLContext* context)
{
    m_contextLost = false;
    // Direct, so that the flag is set while the native context is still going down and not at some
    // later turn of the event loop. The comparison keeps a context that the widget no longer uses
    // from marking the present one as lost.
    connect(
        context, &QOpenGLContext::aboutToBeDestroyed, this,
        [this, context] {
            if (context == m_context)
                m_contextLost = true;
        },
        Qt::DirectConnection);
}

// Makes a context on a thread of its own, so that the first show has only to adopt it. Does
// nothing once there is a context, a warm-up, a failure or a shutdown. When it cannot start,
// `EnsureGlInitialized` makes the context itself.
void Live2DWidget::StartGlWarmup()
{
    if (m_initialized || m_context || m_warmupThread || m_renderUnavailable || m_shutdownStage > 0)
        return;
    if (!QOpenGLContext::supportsThreadedOpenGL()) {
        qInfo("[Live2DWidget] GlWarmup skipped: threaded OpenGL not supported, init on first show");
        return;
    }
    // The surface is made here on the GUI thread and only the context over there. It must outlive
    // the thread, which makes the two current together; it is deleted or adopted only after a wait
    // for the thread.
    QOffscreenSurface* surface = CreateOffscreenSurface(contextFormat(true));
    if (!surface)
        return;
    auto state = std::make_shared<GlWarmupState>();
    QThread* gui = thread();
    m_warmupThread = QThread::create([state, surface, gui] {
        // An exception must not leave the thread's function, as that would end the whole program.
        try {
            QElapsedTimer step;
            step.start();
            QOpenGLContext* context = CreateGlContext(nullptr);
            state->createMs = step.restart();
            if (!context)
                return;
            if (context->makeCurrent(surface)) {
                state->makeCurrentMs = step.restart();
                state->glewOk = gl::initGlew();
                state->glewInitMs = step.restart();
                // A context can move only while it is not current, and only the thread it lives on
                // may push it to another. Without the move the GUI thread could not make it
                // current.
                context->doneCurrent();
                context->moveToThread(gui);
                delete state->context;
                state->context = context;
            } else {
                qWarning("[Live2DWidget] GlWarmup: makeCurrent failed");
                delete context;
            }
        } catch (const std::exception& e) {
            qWarning("[Live2DWidget] GlWarmup exception: %s", e.what());
        } catch (...) {
            qWarning("[Live2DWidget] GlWarmup unknown exception");
        }
    });
    m_warmupThread->setObjectName(QStringLiteral("Live2DGlWarmup"));
    m_warmupState = state;
    m_warmupSurface = surface;
    m_warmupThread->start(QThread::InheritPriority);
    qInfo("[Live2DWidget] GlWarmup started");
}

// Needs a warm-up thread, and blocks until it has ended. Either takes over its context and surface
// or deletes the surface and leaves `m_context` as it was, so that the caller makes its own.
bool Live2DWidget::AdoptGlWarmup()
{
    QElapsedTimer wait;
    wait.start();
    m_warmupThread->wait();
    const qint64 waitMs = wait.elapsed();
    delete m_warmupThread;
    m_warmupThread = nullptr;
    const std::shared_ptr<GlWarmupState> state = std::move(m_warmupState);
    QOffscreenSurface* surface = m_warmupSurface;
    m_warmupSurface = nullptr;
    if (state && state->context && surface) {
        delete m_surface;
        delete m_context;
        m_context = state->context;
        // Cleared so that the state's destructor does not delete the context that the widget now
        // owns.
        state->context = nullptr;
        m_surface = surface;
        watchForLoss(m_context);
        qInfo("[Live2DPerf] GlWarmup adopted: main_wait=%lldms bg_create=%lldms "
              "bg_make_current=%lldms "
              "bg_glew_init=%lldms glew_ok=%d reset_notification=%d",
              static_cast<long long>(waitMs), static_cast<long long>(state->createMs),
              static_cast<long long>(state->makeCurrentMs),
              static_cast<long long>(state->glewInitMs), state->glewOk ? 1 : 0,
              m_context->format().testOption(QSurfaceFormat::ResetNotification) ? 1 : 0);
        // A context on which GLEW failed is adopted all the same; false then only keeps the
        // delegate from being told that it is prewarmed.
        return state->glewOk;
    }
    qWarning("[Live2DPerf] GlWarmup failed (create=%lldms), fall back to main-thread init",
             static_cast<long long>(state ? state->createMs : -1));
    delete surface;
    return false;
}

// Sets up everything that drawing needs: context, delegate, shaders, the way of reading back, the
// pacing, and a model that was waiting. Once done, it returns at once. A failure marks rendering
// unavailable, and later calls then return false without another try. The context is not left
// current, so callers have to make it so themselves.
bool Live2DWidget::EnsureGlInitialized()
{
    if (m_initialized)
        return true;
    if (m_renderUnavailable || m_shutdownStage > 0)
        return false;
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    bool prewarmed = false;
    if (!m_context) {
        if (m_warmupThread)
            prewarmed = AdoptGlWarmup();
        // `AdoptGlWarmup` may have returned false and still brought a context, so the member is
        // asked and not the result.
        if (!m_context && !CreateContext()) {
            markRenderUnavailable("context create");
            return false;
        }
    }
    const qint64 createMs = step.restart();
    if (!m_context->makeCurrent(m_surface)) {
        markRenderUnavailable("make current");
        return false;
    }
    const qint64 makeCurrentMs = step.restart();
    m_delegate = LAppDelegate::GetInstance();
    m_delegate->SetPrewarmed(prewarmed);
    m_initialized = m_delegate->Initialize(m_context, m_surface, size());
    // A renderer without its shaders would draw nothing while the model counts as shown; the host
    // shows its still picture instead.
    if (m_initialized && !GlPuppetRenderer::PrepareShaders()) {
        qWarning("[Live2DWidget] EnsureGlInitialized: renderer shaders unavailable");
        m_initialized = false;
    }
    const qint64 delegateMs = step.restart();

    qInfo("[Live2DWidget] EnsureGlInitialized: Initialize result=%d GL_VERSION=%s",
          m_initialized ? 1 : 0, gl::versionString().c_str());
    const gl::ContextInfo info = gl::contextInfo();
    qInfo("[Live2DWidget] GL context: version=%d.%d profile_mask=0x%x (%s)", info.major, info.minor,
          unsigned(info.profileMask), (info.profileMask & 1) ? "CORE" : "COMPAT");
    const qint64 infoMs = step.restart();

    if (m_initialized) {
        // Whether frames can go through pixel buffers; `EnsurePixelBuffers` turns this off if it
        // cannot make them.
        m_asyncReadback = gl::hasPixelBuffers();
        const std::string renderer = rendererNameForTesting().value_or(gl::rendererString());
        m_pacing = FramePacing(FramePacing::isSoftwareRasteriser(renderer));
        qInfo("[Live2DWidget] frame pacing: renderer='%s' software=%d", renderer.c_str(),
              m_pacing.softwareRasteriser() ? 1 : 0);
        LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
        // A model prepared before GL was ready waits with the manager. It becomes the scene here,
        // while the context is current; the last path counts, so of three paths index 2 is taken.
        if (manager->GetModelCount() == 0 && !LAppLive2DManager::ModelPaths().isEmpty())
            manager->ChangeScene(int(LAppLive2DManager::ModelPaths().size()) - 1);
        manager->SetModelOpacity(m_modelOpacity);
    }
    const qint64 sceneMs = step.restart();
    m_context->doneCurrent();
    qInfo("[Live2DPerf] EnsureGlInitialized: total=%lldms create=%lldms make_current=%lldms "
          "delegate_init=%lldms "
          "context_info=%lldms change_scene=%lldms ok=%d",
          static_cast<long long>(total.elapsed()), static_cast<long long>(createMs),
          static_cast<long long>(makeCurrentMs), static_cast<long long>(delegateMs),
          static_cast<long long>(infoMs), static_cast<long long>(sceneMs), m_initialized ? 1 : 0);
    if (m_initialized) {
        updateTimerState();
        return true;
    }
    markRenderUnavailable("delegate initialize");
    return false;
}

// True means that the context is current and the caller must release it. After a rebuild the
// framebuffer and the pixel buffers are gone, so they have to be ensured after this call and not
// before.
bool Live2DWidget::makeCurrentOrRecover()
{
    // A native context destroyed under the widget (a driver reset, the platform making it anew)
    // takes every resource with it, even when a new one stands in its place.
    if (m_contextLost)
        return recoverLostContext() && m_context && m_context->makeCurrent(m_surface);
    if (m_context && m_surface && m_context->makeCurrent(m_surface))
        return true;
    // A failed `makeCurrent` alone is not taken for a loss: only a context that became invalid is
    // rebuilt. Otherwise the caller just goes without this frame.
    if (m_context && !m_context->isValid() && recoverLostContext())
        return m_context && m_context->makeCurrent(m_surface);
    return false;
}

// Throws away all that belonged to the lost context and sets everything up in a new one. On
// success the new context is ready but not current.
bool Live2DWidget::recoverLostContext()
{
    if (m_renderUnavailable || m_shutdownStage > 0)
        return false;
    if (m_rebuildCount >= kMaxRebuilds) {
        markRenderUnavailable("context lost too many times");
        return false;
    }
    // The worker uses the delegate's texture manager, whose resources a rebuild releases.
    // Returning false skips this frame; the loss stays noted, so a later tick tries again.
    if (m_prepareWorker->isRunning()) {
        qWarning("[Live2DWidget] GL context lost, rebuild deferred: prepare worker running");
        return false;
    }
    ++m_rebuildCount;
    qWarning("[Live2DWidget] GL context lost (driver reset), rebuilding %d/%d", m_rebuildCount,
             kMaxRebuilds);
    delete m_framebuffer;
    m_framebuffer = nullptr;
    // The buffer names went with the old context. Deleting them in the new one could hit objects
    // that got the same numbers there, so they are only forgotten.
    forgetPixelBuffers();
    m_frame = QImage();
    delete m_surface;
    m_surface = nullptr;
    delete m_context;
    m_context = nullptr;
    // A size no widget has, so that the next `updateModels` compares the delegate's window size
    // afresh.
    m_lastLogicalSize = QSize(-1, -1);
    // Without this `EnsureGlInitialized` below would return at once and set up nothing.
    m_initialized = false;
    if (CreateContext() && m_context->makeCurrent(m_surface)) {
        if (m_delegate)
            m_delegate->ReleaseGlResources();
        GlPuppetRenderer::ReleaseShaders();
        m_context->doneCurrent();
        m_delegate = nullptr;
        // The context is already in place, so this skips making one and starts with the delegate.
        return EnsureGlInitialized();
    }
    markRenderUnavailable("context recreate");
    return false;
}

// Gives up on GL: drops the picture, stops the timer and asks for a repaint, which then paints
// nothing. From here on shows, ticks and new loads are turned away by the flag.
void Live2DWidget::markRenderUnavailable(const char* reason)
{
    qWarning("[Live2DWidget] render unavailable (%s), host should fall back to static image",
             reason);
    m_renderUnavailable = true;
    m_initialized = false;
    m_frame = QImage();
    m_pendingRead = false;
    updateTimerState();
    update();
    if (!m_renderFailedEmitted) {
        m_renderFailedEmitted = true;
        // Queued, so that the host's slots run from the event loop and not in the middle of the
        // show, tick or load that failed. The flag above keeps it to one signal.
        QMetaObject::invokeMethod(this, &Live2DWidget::renderFailed, Qt::QueuedConnection);
    }
}

// Called whenever one of the conditions below may have changed. Starting counts as activity, so a
// timer begins at the full pace; one that already runs keeps the pace it has.
void Live2DWidget::updateTimerState()
{
    const LAppLive2DManager* manager = LAppLive2DManager::Existing();
    const bool run = m_renderingActive && isVisible() && m_initialized && m_delegate && manager
                     && manager->HasLoadedModel() && width() > 0 && height() > 0
                     && m_shutdownStage == 0;
    if (!run) {
        m_updateTimer->stop();
        return;
    }
    if (!m_updateTimer->isActive()) {
        markActivity();
        applyFrameInterval();
        m_updateTimer->start();
    }
}

void Live2DWidget::SetRendererNameForTesting(std::optional<std::string> name)
{
    rendererNameForTesting() = std::move(name);
}

void Live2DWidget::SetPrepareStepForTesting(std::function<void()> step)
{
    prepareStepForTesting() = std::move(step);
}

void Live2DWidget::markActivity()
{
    m_activityTimer.restart();
    if (m_idle) {
        m_idle = false;
        m_idleMotionOnly = false;
        // Setting the interval of a running timer starts its wait anew, so an interval that
        // already fits is left alone.
        if (m_updateTimer->interval() != kActiveIntervalMs)
            setFrameInterval(kActiveIntervalMs);
    }
}

void Live2DWidget::applyFrameInterval()
{
    setFrameInterval(m_pacing.intervalMs(pacingState()));
}

void Live2DWidget::setFrameInterval(int intervalMs)
{
    // The slow tick of the idle motion alone may come a few milliseconds early or late, so that
    // the system can wake the process for it together with its other timers; the faster ones
    // pace what moves. The type applies from the restart that the new interval makes.
    m_updateTimer->setTimerType(intervalMs > kIdleIntervalMs ? Qt::CoarseTimer : Qt::PreciseTimer);
    m_updateTimer->setInterval(intervalMs);
}

FramePacing::State Live2DWidget::pacingState() const
{
    if (!m_idle)
        return FramePacing::State::Active;
    // `m_idleMotionOnly` comes from the last idle tick, so it is asked only while the widget is
    // idle.
    return m_idleMotionOnly ? FramePacing::State::IdleMotionOnly : FramePacing::State::Idle;
}

// Call it after `updateModels`: it holds the models as they stand now against the frame last
// drawn. The face is asked first because a blink counts even when the meshes moved less than
// `stillPixels` or the last frame is very recent.
bool Live2DWidget::idleFrameWanted(float stillPixels) const
{
    const LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
    if (m_pacing.drawsFaceChanges(pacingState())
        && manager->FaceChangedSinceDrawn(FramePacing::kEyeStep, FramePacing::kMouthStep))
        return true;
    return manager->FrameWanted(stillPixels, m_pacing.idleMotionFrameSeconds());
}

// One tick: follow the cursor, leave if the tick came too early, go idle after two quiet seconds,
// draw, then choose the pace of the next. Exceptions end here, as they must not pass through Qt's
// event loop.
void Live2DWidget::onUpdateTimer()
{
    try {
        // While the button is down the touch events steer the view, and the cursor must not work
        // against them.
        if (!m_mousePressed)
            updateCursorTracking();
        // At the active pace of 16 ms a tick 13 ms after the last one let through is skipped and
        // one after 14 ms goes on; when idle the limit is 22 - 2 = 20 ms. The slow tick of 125 ms
        // is well past it.
        const qint64 gap = m_idle ? kIdleIntervalMs : kActiveIntervalMs;
        if (m_frameTimer.isValid() && m_frameTimer.elapsed() < gap - kPacingToleranceMs)
            return;
        m_frameTimer.start();
        if (!m_idle && m_activityTimer.isValid() && m_activityTimer.hasExpired(kIdleAfterMs)) {
            m_idle = true;
            // Idle starts at 45 ticks a second; the check after the drawing may slow it to the
            // software rasteriser's pace.
            setFrameInterval(kIdleIntervalMs);
        }
        // An active tick passes 0 pixels, so it draws without asking whether anything moved. The
        // repaint is left out when the frame on show did not change.
        if (canRender() && (m_initialized || EnsureGlInitialized())
            && renderOffscreenFrame(m_pacing.readsBackWithinTick(pacingState()),
                                    m_idle ? kIdleStillPixels : 0.0f))
            update(changedArea());
        // The models as this tick updated them set the pace of the next.
        if (m_idle) {
            const LAppLive2DManager* manager = LAppLive2DManager::Existing();
            m_idleMotionOnly = manager && manager->OnlyIdleMotionPlays();
            const int interval = m_pacing.intervalMs(pacingState());
            if (m_updateTimer->interval() != interval)
                setFrameInterval(interval);
        }
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] onUpdateTimer exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] onUpdateTimer unknown exception");
    }
}

bool Live2DWidget::canRender() const
{
    return m_shutdownStage == 0 && !m_renderUnavailable && isVisible();
}

// Draws outside the timer, for a show, a new model or a vanishing one. With `sync` the picture is
// up to date on return; without it the frame drawn now may be shown only by a later tick. The
// whole widget is repainted.
void Live2DWidget::renderNow(bool sync)
{
    if (canRender() && (m_initialized || EnsureGlInitialized())) {
        renderOffscreenFrame(sync);
        update();
    }
}

// Turns the cursor's place on the desktop into a look direction from -1 to 1 on each axis. After a
// second of rest it sends 0, 0 once and then leaves the direction alone until the cursor moves.
void Live2DWidget::updateCursorTracking()
{
    if (!m_initialized || !m_delegate || !m_delegate->GetView())
        return;
    const QPoint p = QCursor::pos();
    const bool still = m_cursorStill.isValid()
                       && std::abs(p.x() - m_lastCursor.x()) + std::abs(p.y() - m_lastCursor.y())
                              <= kCursorStillPixels;
    if (still) {
        if (m_cursorResetDone)
            return;
        if (m_cursorStill.hasExpired(kCursorRestMs)) {
            LAppLive2DManager::GetInstance()->OnDrag(0.0f, 0.0f);
            m_cursorResetDone = true;
            return;
        }
    } else {
        // The reference point moves only here, so a slow drift is measured from the same spot
        // until it adds up to more than three pixels.
        m_lastCursor = p;
        m_cursorStill.restart();
        m_cursorResetDone = false;
    }
    const QPoint c = mapToGlobal(rect().center());
    QScreen* screen = QGuiApplication::screenAt(c);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect g = screen->virtualGeometry();
    // Each side is scaled by its own distance to the edge of the virtual desktop. With the centre
    // at x = 1500 and the edge at 1919, a cursor at 1710 gives 210 / 419, about 0.5; at the edge
    // it is 1 wherever the widget stands.
    const int d = p.x() >= c.x() ? g.right() - c.x() : c.x() - g.left();
    const int e = p.y() >= c.y() ? g.bottom() - c.y() : c.y() - g.top();
    // A centre on or beyond the edge leaves no distance to divide by and gives 0.
    const float x = d > 0 ? std::clamp(float(p.x() - c.x()) / float(d), -1.0f, 1.0f) : 0.0f;
    // Screen rows count downwards, so the difference is turned round: a cursor above the centre
    // gives a positive value.
    const float y = e > 0 ? std::clamp(float(c.y() - p.y()) / float(e), -1.0f, 1.0f) : 0.0f;
    LAppLive2DManager::GetInstance()->OnDrag(x, y);
}

// Needs the context current. On failure it releases the context itself, so that the caller can
// simply return. The size is in device pixels, and any change of it makes a new framebuffer, which
// loses the frame in the old one.
bool Live2DWidget::EnsureFramebuffer(const QSize& pixelSize)
{
    if (!m_framebuffer || m_framebuffer->size() != pixelSize) {
        delete m_framebuffer;
        m_framebuffer =
            new QOpenGLFramebufferObject(pixelSize, QOpenGLFramebufferObject::NoAttachment,
                                         GL_TEXTURE_2D, 0x8058 /* GL_RGBA8 */);
    }
    if (m_framebuffer->isValid())
        return true;
    qWarning("[Live2DWidget] EnsureFramebuffer: FBO %dx%d invalid, skip frame", pixelSize.width(),
             pixelSize.height());
    delete m_framebuffer;
    m_framebuffer = nullptr;
    m_context->doneCurrent();
    return false;
}

// Updates, draws and reads back one frame, and returns whether the picture needs a repaint.
// `stillPixels` above 0 lets it leave out a frame whose models hardly moved. Without `sync` the
// picture usually runs one drawn frame behind. Each way out after the context was made current
// releases it again.
bool Live2DWidget::renderOffscreenFrame(bool sync, float stillPixels)
{
    if (m_shutdownStage != 0 || !m_initialized || !m_delegate || width() <= 0 || height() <= 0)
        return false;
    const bool timing = !g_firstFrameLogged;
    QElapsedTimer step;
    step.start();
    const qreal dprValue = devicePixelRatioF();
    const qreal dpr = dprValue > 0 ? dprValue : 1.0;
    // Device pixels: 300 x 400 at a ratio of 1.5 gives 450 x 600. At least 1 each way, so that
    // rounding cannot give an empty framebuffer.
    const QSize pixelSize(std::max(1, int(std::lround(width() * dpr))),
                          std::max(1, int(std::lround(height() * dpr))));
    // An idle tick asks first whether the models moved: one that draws nothing needs the
    // context only to take in a read still pending.
    bool updated = false;
    if (stillPixels > 0) {
        const int rebuilds = m_rebuildCount;
        updated = updateModels();
        // A failed update goes on to a cleared frame, as any frame whose update failed.
        if (updated && !idleFrameWanted(stillPixels))
            return m_pendingRead && makeCurrentOrRecover() && finishStillFrame(pixelSize);
        if (!makeCurrentOrRecover())
            return false;
        // A rebuilt context brought its models anew, which have not been updated yet.
        if (m_rebuildCount != rebuilds)
            updated = updateModels();
    } else {
        // Here the context comes before the update, so a rebuild has brought its models by then
        // and one update is enough.
        if (!makeCurrentOrRecover())
            return false;
        updated = updateModels();
    }
    const qint64 updateMs = step.restart();
    if (!EnsureFramebuffer(pixelSize))
        return false;
    // Bound before the reads as well as before the drawing: on a software rasteriser the previous
    // frame is still in it and is taken out first.
    m_framebuffer->bind();
    const qint64 fboMs = step.restart();
    // A graphics card copies each frame into a pixel-pack buffer while the one before is mapped.
    // On the CPU a read waits for the rasteriser: there the frame drawn at the tick before is
    // taken in before this one is drawn over it, having had the time between the ticks to be
    // finished off the GUI thread.
    const bool async = !sync && EnsurePixelBuffers(pixelSize);
    const bool readFirst = async && m_pacing.softwareRasteriser();
    const bool takenIn = readFirst && takeInDrawnFrame(pixelSize);
    qint64 readbackMs = step.restart();
    gl::viewport(pixelSize.width(), pixelSize.height());
    // Where the models were drawn, when they were drawn whole: nothing outside it changed.
    std::optional<QRect> drawnArea;
    // If this throws, `drawnArea` stays unset and a synchronous read takes the whole framebuffer.
    try {
        // A frame whose update failed shows nothing rather than the one before.
        LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
        if (updated)
            manager->DrawModels();
        else
            manager->DrawNothing();
        drawnArea = pixelArea(manager->DrawnClipBox(), pixelSize);
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] render update exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] render update unknown exception");
    }
    // Only the first frame waits for GL here, so that the logged time covers the drawing itself
    // and not just the issuing of its commands.
    if (timing)
        gl::finish();
    const qint64 drawMs = updateMs + step.restart();
    bool shownChanged = true;
    if (readFirst) {
        // Hands the commands over now, so that the rasteriser can work on them between the ticks
        // instead of when the pixels are asked for.
        gl::flush();
        // On this path pending means drawn but still in the framebuffer; with a graphics card it
        // means copied into a pixel buffer. `completePendingRead` tells the two apart in the same
        // way.
        m_pendingRead = true;
        m_pendingSize = pixelSize;
        // The frame just drawn is not on show yet; what can be new is the one taken in before it.
        shownChanged = takenIn;
    } else if (async) {
        shownChanged = readbackAsync(pixelSize);
    } else {
        readbackSync(pixelSize, drawnArea);
    }
    readbackMs += step.restart();
    m_framebuffer->release();
    m_context->doneCurrent();
    if (timing) {
        g_firstFrameLogged = true;
        qInfo("[Live2DWidget] offscreen first frame: size=%dx%d dpr=%.2f mode=%s [Live2DPerf] "
              "fbo=%lldms draw=%lldms "
              "readback=%lldms",
              width(), height(), double(dpr), sync ? "sync" : "async",
              static_cast<long long>(fboMs), static_cast<long long>(drawMs),
              static_cast<long long>(readbackMs));
    }
    return shownChanged;
}

// Moves the models on with the clock and draws nothing. An idle tick calls it without a current
// context, so what runs here must not need one. Returns false if the update threw.
bool Live2DWidget::updateModels()
{
    // Outside a resize or a rebuild this is one comparison; the view is set up again only if the
    // delegate's size really differs.
    if (size() != m_lastLogicalSize) {
        if (width() != m_delegate->GetWindowWidth() || height() != m_delegate->GetWindowHeight()) {
            m_delegate->SetWindowSize(width(), height());
            if (m_delegate->GetView())
                m_delegate->GetView()->Initialize();
        }
        m_lastLogicalSize = size();
    }
    try {
        LAppPlatform::UpdateTime();
        LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
        if (m_delegate->GetView())
            manager->GetViewMatrix()->setArray(m_delegate->GetView()->GetViewMatrix().array());
        manager->UpdateModels();
        return true;
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] render update exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] render update unknown exception");
    }
    return false;
}

// For a tick that draws nothing: takes in the frame drawn last, which would otherwise stay unseen
// for as long as the models rest. The caller has made the context current, and it is released
// here.
bool Live2DWidget::finishStillFrame(const QSize& pixelSize)
{
    const bool completed = completePendingRead(pixelSize);
    m_context->doneCurrent();
    return completed;
}

bool Live2DWidget::ensureFrameImage(const QSize& size)
{
    if (m_frame.size() != size || m_frame.format() != QImage::Format_ARGB32_Premultiplied) {
        m_frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new image starts with undefined pixels. Counting all of it as content makes a partial
        // read clear whatever it does not overwrite.
        m_frameContent = m_frame.rect();
    }
    return !m_frame.isNull();
}

// For the reads that copy the whole framebuffer: all of the picture may have changed, and a later
// partial read must clear all that lies outside its own area.
void Live2DWidget::markWholeFrameRead()
{
    m_frameContent = m_frame.rect();
    m_frameChanged = m_frame.rect();
}

// Reads the frame just drawn straight into `m_frame`, within `drawnArea` only, or all of it when
// the area is not known. Needs the framebuffer bound.
void Live2DWidget::readbackSync(const QSize& pixelSize, const std::optional<QRect>& drawnArea)
{
    // An older frame still pending is given up; taken in later, it would replace this newer one.
    m_pendingRead = false;
    if (!ensureFrameImage(pixelSize))
        return;
    // Only the area drawn in is read; what the frame on show held outside it is cleared.
    const QRect area = drawnArea.value_or(m_frame.rect());
    // Clearing is needed only if the old content reaches outside the new area, since the read
    // overwrites every pixel inside it. An empty area clears all that was shown.
    const QRect before = m_frameContent;
    if (!area.contains(before))
        for (int y = before.top(); y <= before.bottom(); ++y)
            std::memset(m_frame.scanLine(y) + std::size_t(before.left()) * 4, 0,
                        std::size_t(before.width()) * 4);
    m_frameContent = area;
    // The old area belongs to it too: where the model has left, the pixels have just become clear.
    m_frameChanged = before | area;
    m_frame.setDevicePixelRatio(devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0);
    if (area.isEmpty())
        return;
    // GL counts rows from the bottom: the area's rows come bottom first and are turned over.
    const int rowPixels = int(m_frame.bytesPerLine() / 4);
    // GL's row for the lowest line of the area: in a frame 600 high, an area from row 100 to 399
    // starts at 600 - 1 - 399 = 200. `rowPixels` is the image's full stride, so that each row
    // lands in its own columns.
    gl::readPixelsBgra(area.left(), pixelSize.height() - 1 - area.bottom(), area.width(),
                       area.height(), rowPixels,
                       m_frame.scanLine(area.top()) + std::size_t(area.left()) * 4);
    const std::size_t bytes = std::size_t(area.width()) * 4;
    QByteArray temporary(qsizetype(bytes), Qt::Uninitialized);
    // Swaps from both ends towards the middle; with an odd number of rows the middle one stays
    // where it is.
    for (int i = area.top(), j = area.bottom(); i < j; ++i, --j) {
        uchar* upper = m_frame.scanLine(i) + std::size_t(area.left()) * 4;
        uchar* lower = m_frame.scanLine(j) + std::size_t(area.left()) * 4;
        std::memcpy(temporary.data(), upper, bytes);
        std::memcpy(upper, lower, bytes);
        std::memcpy(lower, temporary.constData(), bytes);
    }
}

// The part of the widget to repaint, in logical coordinates. A picture that does not fit the
// widget's size is painted stretched, where single pixels no longer match, so then everything
// counts.
QRect Live2DWidget::changedArea() const
{
    const QSizeF logical = m_frame.deviceIndependentSize();
    if (m_frame.isNull() || !fuzzyEqual(logical.width(), width())
        || !fuzzyEqual(logical.height(), height()))
        return rect();
    const qreal dpr = m_frame.devicePixelRatio();
    const QRectF changed = m_frameChanged.toRectF();
    // Rounded outwards: at a ratio of 1.5, ten pixels from column 10 span 6.67 to 13.33 and make
    // logical columns 6 to 13. Rounding inwards would leave old edges standing.
    return QRectF(changed.topLeft() / dpr, changed.size() / dpr).toAlignedRect() & rect();
}

// The two buffers take turns: with index 0 this frame is copied into buffer 0 while the one before
// is mapped from buffer 1, and the next call swaps them. The picture is one frame old, but the
// mapping need not wait for the frame just drawn. Returns whether a picture was taken in.
bool Live2DWidget::readbackAsync(const QSize& pixelSize)
{
    const int i = m_pixelBufferIndex;
    gl::readPixelsIntoPackBuffer(m_pixelBuffers[i], pixelSize.width(), pixelSize.height());
    // After a start, a hide or a change of size nothing fitting is pending; such a read is given
    // up and the old picture stays for now.
    const bool takenIn = m_pendingRead && m_pendingSize == pixelSize && ensureFrameImage(pixelSize);
    if (takenIn) {
        RowCopy copy{&m_frame, pixelSize.width(), pixelSize.height()};
        gl::mapPackBuffer(m_pixelBuffers[1 - i], &copyRowsFlipped, &copy);
        m_frame.setDevicePixelRatio(devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0);
        markWholeFrameRead();
    }
    gl::unbindPackBuffer();
    m_pixelBufferIndex = 1 - i;
    m_pendingRead = true;
    m_pendingSize = pixelSize;
    return takenIn;
}

// Takes the frame of an earlier tick out of the framebuffer, which must be bound and not yet drawn
// over. Copying and mapping follow each other at once, so one buffer is enough and the swapping
// index is not used.
bool Live2DWidget::takeInDrawnFrame(const QSize& pixelSize)
{
    if (!m_pendingRead || m_pendingSize != pixelSize || !ensureFrameImage(pixelSize))
        return false;
    gl::readPixelsIntoPackBuffer(m_pixelBuffers[0], pixelSize.width(), pixelSize.height());
    RowCopy copy{&m_frame, pixelSize.width(), pixelSize.height()};
    gl::mapPackBuffer(m_pixelBuffers[0], &copyRowsFlipped, &copy);
    gl::unbindPackBuffer();
    m_frame.setDevicePixelRatio(devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0);
    markWholeFrameRead();
    // Cleared here because the caller may draw no new frame; if it does, it sets the flag again.
    m_pendingRead = false;
    return true;
}

// Takes in the last frame drawn when no new one follows it. Needs the context current; returns
// whether the picture changed.
bool Live2DWidget::completePendingRead(const QSize& pixelSize)
{
    if (m_pacing.softwareRasteriser()) {
        // The framebuffer's own size is checked as well, since the pixels still lie in it and not
        // in a buffer.
        if (!m_pendingRead || !m_framebuffer || m_framebuffer->size() != pixelSize)
            return false;
        m_framebuffer->bind();
        const bool taken = takeInDrawnFrame(pixelSize);
        m_framebuffer->release();
        return taken;
    }
    if (!m_pendingRead || m_pendingSize != pixelSize || !ensureFrameImage(pixelSize))
        return false;
    RowCopy copy{&m_frame, pixelSize.width(), pixelSize.height()};
    // The index already names the buffer to fill next, so the last copy lies in the other one.
    gl::mapPackBuffer(m_pixelBuffers[1 - m_pixelBufferIndex], &copyRowsFlipped, &copy);
    gl::unbindPackBuffer();
    m_frame.setDevicePixelRatio(devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0);
    markWholeFrameRead();
    m_pendingRead = false;
    return true;
}

// Makes both buffers large enough for a frame, 450 x 600 x 4 = 1,080,000 bytes for example. They
// are replaced only when a larger frame needs it, which also gives up a pending read. False sends
// the caller to the synchronous read.
bool Live2DWidget::EnsurePixelBuffers(const QSize& pixelSize)
{
    if (!m_asyncReadback)
        return false;
    const long long needed = static_cast<long long>(pixelSize.width()) * pixelSize.height() * 4;
    if (m_pixelBuffers[0] && m_pixelBufferCapacity >= needed)
        return true;
    gl::deletePackBuffers(m_pixelBuffers);
    m_pixelBufferCapacity = 0;
    m_pixelBufferIndex = 0;
    m_pendingRead = false;
    if (gl::createPackBuffers(m_pixelBuffers, needed)) {
        m_pixelBufferCapacity = needed;
        return true;
    }
    qWarning("[Live2DWidget] EnsurePixelBuffers: glGenBuffers failed, fall back to sync readback");
    gl::deletePackBuffers(m_pixelBuffers);
    forgetPixelBuffers();
    // Not tried again with each frame; only a new set-up of GL asks for pixel buffers once more.
    m_asyncReadback = false;
    return false;
}

// Needs the context current, since it deletes GL objects. Where that cannot be had,
// `forgetPixelBuffers` drops the names without a GL call.
void Live2DWidget::ReleasePixelBuffers()
{
    if (m_pixelBuffers[0] || m_pixelBuffers[1])
        gl::deletePackBuffers(m_pixelBuffers);
    forgetPixelBuffers();
}

void Live2DWidget::forgetPixelBuffers()
{
    m_pixelBuffers[0] = m_pixelBuffers[1] = 0;
    m_pixelBufferCapacity = 0;
    m_pixelBufferIndex = 0;
    m_pendingRead = false;
}

void Live2DWidget::paintEvent(QPaintEvent*)
{
    try {
        if (m_frame.isNull())
            return;
        QPainter painter(this);
        const QSizeF logical = m_frame.deviceIndependentSize();
        // After a resize the old picture is stretched until a new frame comes. Rounding can cause
        // it too: a width of 301 at a ratio of 1.5 gives 452 pixels, which is 301.33 logical ones
        // and not 301.
        if (fuzzyEqual(logical.width(), width()) && fuzzyEqual(logical.height(), height())) {
            painter.drawImage(QPoint(0, 0), m_frame);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect(), m_frame);
        }
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] paintEvent exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] paintEvent unknown exception");
    }
}

void Live2DWidget::mousePressEvent(QMouseEvent* event)
{
    markActivity();
    if (event->button() == Qt::LeftButton) {
        m_mousePressed = true;
        if (m_delegate && m_delegate->GetView())
            m_delegate->GetView()->TouchesBegan(float(event->position().x()),
                                                float(event->position().y()));
    }
    // Left unaccepted, so that Qt offers the event to the parent widget as well.
    event->ignore();
}

void Live2DWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mousePressed && m_delegate && m_delegate->GetView())
        m_delegate->GetView()->OnTouchesMoved(float(event->position().x()),
                                              float(event->position().y()));
    event->ignore();
}

void Live2DWidget::mouseReleaseEvent(QMouseEvent* event)
{
    markActivity();
    // A release whose press did not come to this widget does not reach the view.
    if (event->button() == Qt::LeftButton && m_mousePressed) {
        m_mousePressed = false;
        if (m_delegate && m_delegate->GetView())
            m_delegate->GetView()->OnTouchesEnded();
    }
    event->ignore();
}

void Live2DWidget::showEvent(QShowEvent* event)
{
    try {
        QWidget::showEvent(event);
        const bool firstInit = !m_initialized && !m_renderUnavailable;
        QElapsedTimer total;
        total.start();
        // Where no context is ready, the set-up runs here on the GUI thread and may wait for the
        // warm-up. A failure has already been reported when it returns.
        EnsureGlInitialized();
        markActivity();
        updateTimerState();
        // Drawn before the first paint: hiding dropped the old picture, and an asynchronous read
        // would leave the widget empty for another tick.
        const LAppLive2DManager* manager = LAppLive2DManager::Existing();
        if (m_initialized && m_delegate && manager && manager->HasLoadedModel())
            renderNow(true);
        if (firstInit)
            qInfo("[Live2DPerf] showEvent first init: total=%lldms initialized=%d",
                  static_cast<long long>(total.elapsed()), m_initialized ? 1 : 0);
        Live2DEvent resumed;
        resumed.kind = Live2DEvent::Resume;
        live2d::logEvent(resumed);
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] showEvent exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] showEvent unknown exception");
    }
}

void Live2DWidget::hideEvent(QHideEvent* event)
{
    try {
        QWidget::hideEvent(event);
        // Neither the old picture nor a frame still pending may turn up at the next show, when the
        // models have moved on.
        m_frame = QImage();
        m_pendingRead = false;
        updateTimerState();
        Live2DEvent paused;
        paused.kind = Live2DEvent::Pause;
        live2d::logEvent(paused);
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] hideEvent exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] hideEvent unknown exception");
    }
}

void Live2DWidget::resizeEvent(QResizeEvent* event)
{
    try {
        QWidget::resizeEvent(event);
        // A width or height of 0 stops the timer here, and growing from 0 starts it again.
        updateTimerState();
        const LAppLive2DManager* manager = LAppLive2DManager::Existing();
        if (m_initialized && manager && manager->HasLoadedModel() && m_shutdownStage == 0
            && !m_renderUnavailable && isVisible()) {
            // Read back at once, so that the paint after the resize has a picture of the new size
            // and need not stretch the old one.
            renderOffscreenFrame(true);
            update();
        }
    } catch (const std::exception& e) {
        qWarning("[Live2DWidget] resizeEvent exception: %s", e.what());
    } catch (...) {
        qWarning("[Live2DWidget] resizeEvent unknown exception");
    }
}

void Live2DWidget::setModelOpacity(float opacity)
{
    markActivity();
    m_modelOpacity = opacity;
    LAppLive2DManager::GetInstance()->SetModelOpacity(opacity);
    // The cleared frame is drawn now and not left to the next tick, which may not come if the
    // timer is stopped.
    if (opacity <= 0)
        renderNow(true);
}

// Pausing only stops the ticks; the last picture stays in place and is still painted.
void Live2DWidget::setRenderingActive(bool active)
{
    if (active == m_renderingActive)
        return;
    m_renderingActive = active;
    updateTimerState();
}

// Ends things in a fixed order: refuse new work, join the threads, stop the timer, then release
// GL. A stage above 0 turns away loads, frames and set-up. The destructor calls this too; a second
// run finds no warm-up thread and no delegate.
void Live2DWidget::shutdown()
{
    m_shutdownStage = 1;
    // Before the delegate's resources go, since the worker decodes through its texture manager.
    m_prepareWorker->cancelAndJoin();
    if (m_warmupThread) {
        m_warmupThread->wait();
        delete m_warmupThread;
        m_warmupThread = nullptr;
        m_warmupState.reset();
        delete m_warmupSurface;
        m_warmupSurface = nullptr;
    }
    m_shutdownStage = 2;
    m_updateTimer->stop();
    m_shutdownStage = 3;
    if (m_delegate) {
        const bool current = m_context && m_surface && m_context->makeCurrent(m_surface);
        m_delegate->ReleaseGlResources();
        if (current) {
            ReleasePixelBuffers();
            delete m_framebuffer;
            m_framebuffer = nullptr;
            m_context->doneCurrent();
        } else {
            // The names belong to a context that cannot be made current; forget them.
            forgetPixelBuffers();
        }
        m_delegate = nullptr;
    }
    m_shutdownStage = 5;
}

// Prepares a model on the worker and applies it on the GUI thread. `done` gets false right away if
// the file is missing, a shutdown has begun or rendering is unavailable; otherwise it is called
// when the model is applied or fails. A superseded load, or one whose widget is gone, ends without
// calling it.
void Live2DWidget::addInitModelAsync(const QString& model3Path, std::function<void(bool)> done)
{
    markActivity();
    if (!QFileInfo::exists(model3Path)) {
        qWarning("[Live2DWidget] addInitModelAsync: model file does not exist: %s",
                 qUtf8Printable(model3Path));
        if (done)
            done(false);
        return;
    }
    if (m_shutdownStage >= 1) {
        qInfo("[Live2DWidget] addInitModelAsync rejected: shutdown in progress");
        if (done)
            done(false);
        return;
    }
    if (m_renderUnavailable) {
        qInfo("[Live2DWidget] addInitModelAsync rejected: render unavailable");
        if (done)
            done(false);
        return;
    }
    // Both run before the task is posted, because the worker loads the model and reaches the
    // texture manager through the same delegate.
    LAppDelegate::GetInstance()->InitializeCubism(false);
    LAppDelegate::GetInstance()->EnsureTextureManager();
    StartGlWarmup();
    // With loads 1 and 2 under way, the result of 1 arrives to find 2 here and is dropped,
    // whichever of them finishes first.
    const int generation = ++m_generation;
    // The worker only carries the guard and the plain pointer along. The guard is tested on the
    // GUI thread, where the widget is deleted, so the widget cannot go between the test and the
    // call.
    QPointer<Live2DWidget> guard(this);
    Live2DWidget* widget = this;
    m_prepareWorker->post([guard, widget, model3Path, done = std::move(done),
                           generation](std::atomic<bool>& cancel) {
        LAppModel* model = nullptr;
        // Set only while a preparation is open, so that `abandon` ends one that was begun and does
        // not end one twice.
        LAppTextureManager* preparing = nullptr;
        // A preparation that throws shows nothing, and leaves the decoded pixels evictable again.
        const auto abandon = [&] {
            if (preparing)
                preparing->EndPrepare();
            dropPreparedModel(model);
            model = nullptr;
        };
        try {
            downscaleModelTextures(model3Path, kTargetEdge, &cancel);
            const QFileInfo info(model3Path);
            const QByteArray fileName = info.fileName().toUtf8();
            const QByteArray dir = (info.path() + u'/').toUtf8();
            model = new LAppModel;
            model->LoadAssets(dir.constData(), fileName.constData());
            if (model->HasModel()) {
                LAppTextureManager* textures = LAppDelegate::GetInstance()->GetTextureManager();
                if (textures) {
                    textures->BeginPrepare();
                    preparing = textures;
                }
                if (prepareStepForTesting())
                    prepareStepForTesting()();
                for (const std::string& path : model->GetTexturePaths()) {
                    // Asked before each texture, so a cancel in this loop waits for one decode at
                    // most. The null model still goes to the GUI thread, where it is dropped as
                    // stale or reported as failed.
                    if (cancel) {
                        delete model;
                        model = nullptr;
                        break;
                    }
                    if (textures)
                        textures->PreDecodeTexture(path);
                }
                if (textures)
                    textures->EndPrepare();
                preparing = nullptr;
            } else {
                delete model;
                model = nullptr;
            }
        } catch (const std::exception& e) {
            qWarning("[Live2DWidget] addInitModelAsync: prepare exception: %s", e.what());
            abandon();
        } catch (...) {
            qWarning("[Live2DWidget] addInitModelAsync: prepare unknown exception");
            abandon();
        }
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application there is no event loop to hand the model to, so it is deleted on
        // the spot.
        if (!app) {
            dropPreparedModel(model);
            return;
        }
        // Sent to the application and not to the widget: calls queued for a deleted object are
        // thrown away unrun, and the model would then be lost undeleted.
        QMetaObject::invokeMethod(
            app,
            [guard, widget, model, model3Path, done, generation] {
                try {
                    if (guard) {
                        widget->ApplyPreparedModel(model, model3Path, done, generation);
                        return;
                    }
                    qWarning("[Live2DWidget] addInitModelAsync: widget destroyed before prepare "
                             "finished, discard "
                             "result: %s",
                             qUtf8Printable(model3Path));
                    dropPreparedModel(model);
                } catch (const std::exception& e) {
                    qWarning("[Live2DWidget] addInitModelAsync: finish exception: %s", e.what());
                } catch (...) {
                    qWarning("[Live2DWidget] addInitModelAsync: finish unknown exception");
                }
            },
            Qt::QueuedConnection);
    });
}

// Runs on the GUI thread and owns `model` from here on: each way out hands it to the manager or
// discards it, unless it is null. The generation is tested first, so that a superseded load
// reports nothing, not even its failure.
void Live2DWidget::ApplyPreparedModel(LAppModel* model, const QString& path,
                                      std::function<void(bool)> done, int generation)
{
    const QByteArray utf8 = path.toUtf8();
    if (generation != m_generation) {
        qInfo("[Live2DWidget] addInitModelAsync: stale generation %d (current %d), discard "
              "superseded load, path='%s'",
              generation, m_generation, utf8.constData());
        discardPreparedModel(model);
        return;
    }
    if (!model) {
        qWarning("[Live2DWidget] addInitModelAsync: prepare failed: %s", utf8.constData());
        if (done)
            done(false);
        return;
    }
    // Asked as late as possible, just before the model would be used. A refusal counts as
    // superseded, so `done` is not called.
    if (m_commitValidator && !m_commitValidator()) {
        qInfo("[Live2DWidget] addInitModelAsync: commit validator rejected, discard superseded "
              "load, path='%s'",
              utf8.constData());
        discardPreparedModel(model);
        return;
    }
    if (m_renderUnavailable) {
        qWarning("[Live2DWidget] addInitModelAsync: render unavailable, abort apply, path='%s'",
                 utf8.constData());
        discardPreparedModel(model);
        if (done)
            done(false);
        return;
    }
    LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
    // Without GL the model waits with the manager until `EnsureGlInitialized` makes it the scene.
    // `done(true)` means here that the model was accepted, not that it has been drawn.
    if (!m_initialized || !m_delegate) {
        LAppLive2DManager::SetModelPath(path);
        manager->SetPrebuiltModel(path, model);
        qInfo("[Live2DWidget] addInitModelAsync: widget not initialized, defer ChangeScene to "
              "EnsureGlInitialized, "
              "path='%s'",
              utf8.constData());
        updateTimerState();
        if (done)
            done(true);
        return;
    }
    // The scene changes with the context current, which may first have to be rebuilt. It is
    // released before `renderNow`, which makes it current for itself.
    if (makeCurrentOrRecover()) {
        LAppLive2DManager::SetModelPath(path);
        manager->SetPrebuiltModel(path, model);
        qInfo("[Live2DWidget] addInitModelAsync: widget initialized, swap model via ChangeScene, "
              "index=%d path='%s'",
              0, utf8.constData());
        manager->ChangeScene(0);
        m_context->doneCurrent();
        // Drawn directly, because the timer may still be stopped: it runs only with a loaded
        // model, which the call after this one finds for the first time.
        renderNow(true);
        updateTimerState();
        if (done)
            done(true);
        return;
    }
    qWarning("[Live2DWidget] ApplyPreparedModel: make current failed, abort apply, path='%s'",
             utf8.constData());
    // Neither the path nor the model has reached the manager at this point, so the scene there
    // stays as it was.
    discardPreparedModel(model);
    if (done)
        done(false);
}

void Live2DWidget::discardPreparedModel(LAppModel* model)
{
    dropPreparedModel(model);
}

}
