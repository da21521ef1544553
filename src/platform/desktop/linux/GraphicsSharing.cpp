#include "platform/desktop/GraphicsSharing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPlatformSurfaceEvent>
#include <QSurfaceFormat>
#include <QWindow>
#include <QtGui/private/qopenglcontext_p.h>

#include <utility>

namespace platform {
namespace {

/// A window that draws with GL has got its surface: nothing has drawn into it yet. Widgets that
/// draw with GL (Quick and GL widgets, the web view) give their window such a surface, remaking
/// the window when they join it later.
bool gotGlSurface(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::PlatformSurface || !watched->isWindowType())
        return false;
    const auto* surface = static_cast<QPlatformSurfaceEvent*>(event);
    return surface->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated
           && static_cast<QWindow*>(watched)->surfaceType() != QSurface::RasterSurface;
}

/// Sees every object's events until the shared context exists, and makes it before the first
/// window that draws with GL can.
class FirstGlUse : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (gotGlSurface(watched, event))
            shareGraphicsContextNow();
        return false;
    }
};

FirstGlUse* g_watch = nullptr;

/// The GL dispatcher hands each screen to its vendor's library, named for the vendor, which loads
/// the driver; without a vendor named for the process, the system's own drivers.
constexpr char kVendorVariable[] = "__GLX_VENDOR_LIBRARY_NAME";
constexpr char kDefaultVendor[] = "mesa";
constexpr int kVendorLibraryVersion = 0;

void releaseSharedContext()
{
    delete qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
}

}

void shareGraphicsContextsOnFirstUse()
{
    if (g_watch || QOpenGLContext::globalShareContext() || !qApp)
        return;
    g_watch = new FirstGlUse(qApp);
    qApp->installEventFilter(g_watch);
}

void loadGraphicsDriverLibraries()
{
    QString vendor = qEnvironmentVariable(kVendorVariable);
    if (vendor.isEmpty())
        vendor = QString::fromLatin1(kDefaultVendor);
    // Left loaded: the dispatcher's own load of it then only counts a reference.
    QLibrary driver(QStringLiteral("GLX_%1").arg(vendor), kVendorLibraryVersion);
    driver.load();
}

bool shareGraphicsContextNow()
{
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext())
        return shared->isValid();
    if (FirstGlUse* watch = std::exchange(g_watch, nullptr)) {
        qApp->removeEventFilter(watch);
        watch->deleteLater();
    }
    // What Qt does at the application's start when the attribute is set, and undoes as the
    // application ends, before its platform goes. The users of the shared context look for the
    // context itself; the attribute, set now, would only earn a warning that it comes late.
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(releaseSharedContext);
    return context->isValid();
}

}
