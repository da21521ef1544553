/*
 * Starts and stops the model runtime through one instance made on first use. Initialize makes the
 * context current before any GL work, then sets up the view and starts the engine with this file's
 * logging and file callbacks. ReleaseGlResources drops the parts tied to a context and leaves the
 * engine running, and a later Initialize makes them again. ReleaseInstance deletes neither the
 * view nor the texture manager, so ReleaseGlResources has to come before it.
 */
#include "pet/render/LAppDelegate.h"

#include "pet/model/LAppPlatform.h"
#include "pet/render/GlCalls.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppTextureManager.h"
#include "pet/render/LAppTouchView.h"

#include <QCoreApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <QElapsedTimer>

#include <cstring>

namespace lumiaro {

namespace {

LAppDelegate* g_instance = nullptr;

constexpr const char* kShaderPrefix = "FrameworkShaders/";

void logFromEngine(const char* message)
{
    qInfo("[Live2D] %s", message);
}

// Returns a block that has to go back through ReleaseBytes, or null with a size of 0 when the file
// cannot be opened.
unsigned char* FileLoader(const char* path, unsigned* size)
{
    if (size)
        *size = 0;
    std::string rest = path ? path : "";
    // The prefix is dropped because the directory below supplies it: "FrameworkShaders/x" and "x"
    // open the same file.
    if (rest.rfind(kShaderPrefix, 0) == 0)
        rest.erase(0, std::strlen(kShaderPrefix));
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/FrameworkShaders/")
               + QString::fromStdString(rest));
    if (!file.open(QIODevice::ReadOnly)) {
        LAppPlatform::PrintLog("[Live2D] FileLoader: failed to load '%s'", path ? path : "");
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // The extra byte keeps the request above zero for an empty file. It is neither set nor counted
    // in the reported size.
    auto* block =
        static_cast<unsigned char*>(LAppAllocator().Allocate(std::size_t(bytes.size()) + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, bytes.constData(), std::size_t(bytes.size()));
    if (size)
        *size = unsigned(bytes.size());
    return block;
}

void ReleaseBytes(unsigned char* bytes)
{
    if (bytes)
        LAppAllocator().Deallocate(bytes);
}

}

LAppDelegate::LAppDelegate()
    : m_view(new LAppTouchView)
    , m_textureManager(new LAppTextureManager)
{
}

LAppDelegate* LAppDelegate::GetInstance()
{
    if (!g_instance)
        g_instance = new LAppDelegate;
    return g_instance;
}

void LAppDelegate::ReleaseInstance()
{
    if (g_instance) {
        // The engine was given the addresses of this instance's allocator and options, so it is
        // shut down before they are destroyed.
        puppet::Framework::Dispose();
        puppet::Framework::CleanUp();
        delete g_instance;
    }
    g_instance = nullptr;
}

bool LAppDelegate::Initialize(QOpenGLContext* context, QOffscreenSurface* surface, QSize size)
{
    LAppPlatform::PrintLog("START");
    QElapsedTimer step;
    step.start();
    if (context && surface)
        context->makeCurrent(surface);
    // restart returns the time elapsed and begins the next measurement, so each figure covers one
    // step.
    const qint64 makeCurrentMs = step.restart();

    // The flag is used up by one start: a later one runs GLEW's set-up again unless SetPrewarmed
    // is called anew.
    const bool prewarmed = m_prewarmed;
    m_prewarmed = false;
    if (!prewarmed && !gl::initGlew()) {
        LAppPlatform::PrintLog("Can't initilize glew.");
        return false;
    }
    const qint64 glewMs = step.restart();

    gl::setLinearTextureFilters();
    gl::enablePremultipliedBlend();
    gl::finish();
    const qint64 firstCallsMs = step.restart();

    m_windowWidth = size.width();
    m_windowHeight = size.height();
    // Both are null after ReleaseGlResources.
    if (!m_view)
        m_view = new LAppTouchView;
    if (!m_textureManager)
        m_textureManager = new LAppTextureManager;
    m_view->Initialize();
    const qint64 viewMs = step.restart();

    InitializeCubism(true);
    const qint64 cubismMs = step.restart();
    qInfo("[Live2DPerf] LAppDelegate::Initialize: make_current=%lldms glew_init=%lldms%s "
          "first_gl_calls=%lldms "
          "view_init=%lldms cubism_init=%lldms",
          static_cast<long long>(makeCurrentMs), static_cast<long long>(glewMs),
          prewarmed ? "(prewarmed)" : "", static_cast<long long>(firstCallsMs),
          static_cast<long long>(viewMs), static_cast<long long>(cubismMs));
    return true;
}

void LAppDelegate::EnsureTextureManager()
{
    if (!m_textureManager)
        m_textureManager = new LAppTextureManager;
}

void LAppDelegate::InitializeCubism(bool createManager)
{
    // The options are filled in before StartUp receives their address.
    m_option.logFunction = &logFromEngine;
    m_option.loggingLevel = puppet::FrameworkOption::Verbose;
    m_option.loadFileFunction = &FileLoader;
    m_option.releaseBytesFunction = &ReleaseBytes;
    puppet::Framework::StartUp(&m_allocator, &m_option);
    puppet::Framework::Initialize();
    if (createManager)
        LAppLive2DManager::GetInstance();
    LAppPlatform::UpdateTime();
}

void LAppDelegate::ReleaseGlResources()
{
    if (m_textureManager) {
        m_textureManager->ReleaseTextures();
        delete m_textureManager;
        // Null tells EnsureTextureManager and Initialize to make a new one.
        m_textureManager = nullptr;
    }
    delete m_view;
    m_view = nullptr;
    LAppLive2DManager::ReleaseInstance();
    // The shaders belong to the context being left; the next one builds its own.
    GlPuppetRenderer::ReleaseShaders();
}

}
