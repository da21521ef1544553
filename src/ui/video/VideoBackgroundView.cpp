/*
 * Hosts a Qt Quick scene in a plain widget and turns its loading and rendering into two outcomes
 * for the host: the video can be shown, or it cannot. The constructor creates the scene, hooks its
 * status and starts the load. Once the scene is ready, the status handler finds the output item
 * and begins to watch the graphics side. The first sign of rendering then decides whether the
 * backend is good enough, so a refusal can still follow `ready`.
 */
#include "ui/video/VideoBackgroundView.h"

#include "core/log/Log.h"
#include "ui/scene/QuickKit.h"
#include "ui/scene/SharedQuickKit.h"
#include "ui/style/Palette.h"

#include <QQuickItem>
#include <QTimer>

namespace lumiaro {

namespace {

constexpr const char* kTag = "BgVideo";

}

VideoBackgroundView::VideoBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::NoFocus);
    QuickKit* kit = sharedQuickKit();
    if (!kit) {
        // The scene cannot load at all. Told from the event loop, as a host connects only once
        // this returns.
        QTimer::singleShot(0, this, [this] {
            const QString reason = QStringLiteral("qml load error");
            writeLog(LogWarning, kTag, "VideoBackgroundView qml load failed: %s",
                     qUtf8Printable(reason));
            emit videoBackgroundUnavailable(reason);
        });
        // The scene pointers stay null from here on, so the accessors return null or an empty
        // image and a resize touches no scene.
        return;
    }
    m_scene = kit->createScene(this);
    m_sceneWidget = m_scene->widget();
    m_sceneWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sceneWidget->setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_sceneWidget->setFocusPolicy(Qt::NoFocus);
    m_sceneWidget->setGeometry(rect());
    // Hooked before `setSource`, so a load that ends within that call is still reported. The cast
    // goes through int and so relies on both status enums using the same numbers.
    m_scene->onStatusChanged(this, [this](QuickScene::Status status) {
        onStatusChanged(QQuickWidget::Status(int(status)));
    });
    // Set ahead of the source, so that the scene's bindings find the colours when they are first
    // evaluated.
    m_scene->setContextProperty(QStringLiteral("colours"), Palette::sceneColours());
    m_scene->setSource(QUrl(QString::fromLatin1(kScene)));
}

QQuickWidget::Status VideoBackgroundView::status() const
{
    // The tracked widget pointer is tested, not `m_scene`, as only the former turns null by itself
    // when its object is destroyed.
    if (!m_sceneWidget)
        return QQuickWidget::Null;
    return QQuickWidget::Status(int(m_scene->status()));
}

QQuickItem* VideoBackgroundView::rootObject() const
{
    // The plug-in hands the root over as an item: only it links Qt Quick, whose types a checked
    // cast here would need.
    return m_sceneWidget ? m_scene->rootItem() : nullptr;
}

QImage VideoBackgroundView::grabFramebuffer()
{
    return m_sceneWidget ? m_scene->grabFramebuffer() : QImage();
}

void VideoBackgroundView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_sceneWidget)
        m_sceneWidget->setGeometry(rect());
}

void VideoBackgroundView::setRoundedCorners(bool enabled, double radius)
{
    QObject* root = rootObject();
    if (!root)
        return;
    root->setProperty("roundedEnabled", enabled);
    root->setProperty("cornerRadius", radius);
}

void VideoBackgroundView::onStatusChanged(QQuickWidget::Status status)
{
    if (status == QQuickWidget::Error) {
        const QStringList found = m_scene->errors();
        const QString reason = found.isEmpty() ? QStringLiteral("qml load error") : found.first();
        writeLog(LogWarning, kTag, "VideoBackgroundView qml load failed: %s",
                 qUtf8Printable(reason));
        emit videoBackgroundUnavailable(reason);
        return;
    }
    // Null and Loading need no answer; a later change brings the result.
    if (status != QQuickWidget::Ready)
        return;

    QObject* root = rootObject();
    if (!root) {
        emit videoBackgroundUnavailable(QStringLiteral("no root object"));
        return;
    }
    m_videoOutput = root->findChild<QObject*>(QStringLiteral("videoOutput"));
    if (!m_videoOutput) {
        writeLog(LogWarning, kTag, "VideoBackgroundView: videoOutput item not found");
        emit videoBackgroundUnavailable(QStringLiteral("videoOutput not found"));
        return;
    }
    // Ready can be reported more than once. The exchange returns the old flag and sets it, so the
    // hooks are attached on the first pass only and no handler runs twice for one event.
    if (!std::exchange(m_windowWatched, true)) {
        m_scene->onGraphicsError(this,
                                 [this](const QString& message) { onSceneGraphError(message); });
        m_scene->onGraphicsStarted(this, [this] { onSceneGraphInitialized(); });
        // A widget drawn by the software renderer never initialises a scene graph of its own;
        // its first frame tells the backend instead.
        m_firstFrame = m_scene->onFrameRendered(this, [this] { onSceneGraphInitialized(); });
    }
    // Emitted once for a working scene. A graphics error or a software backend clears the flag, so
    // a later Ready status may announce the scene anew.
    if (!m_readyEmitted) {
        m_readyEmitted = true;
        emit ready();
    }
}

// Reached from the scene graph's start or from the first rendered frame, whichever comes first;
// the flag turns the other into a no-op. Dropping the frame connection also spares a call for each
// further frame.
void VideoBackgroundView::onSceneGraphInitialized()
{
    if (m_backendKnown)
        return;
    m_backendKnown = true;
    disconnect(m_firstFrame);
    if (m_scene->rendersInSoftware()) {
        writeLog(LogWarning, kTag,
                 "VideoBackgroundView: software rendering backend, fallback to CPU");
        m_readyEmitted = false;
        emit videoBackgroundUnavailable(QStringLiteral("software backend"));
    }
}

void VideoBackgroundView::onSceneGraphError(const QString& message)
{
    writeLog(LogWarning, kTag, "VideoBackgroundView sceneGraphError: %s", qUtf8Printable(message));
    m_readyEmitted = false;
    emit videoBackgroundUnavailable(message.isEmpty() ? QStringLiteral("scenegraph error")
                                                      : message);
}

}
