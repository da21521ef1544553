#include "ui/video/VideoBackgroundView.h"

#include "core/log/Log.h"
#include "ui/style/Palette.h"

#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QSGRendererInterface>

namespace lumiaro {

namespace {

constexpr const char* kTag = "BgVideo";

}

VideoBackgroundView::VideoBackgroundView(QWidget* parent)
    : QQuickWidget(parent)
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setClearColor(Qt::transparent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QQuickWidget::statusChanged, this, &VideoBackgroundView::onStatusChanged);
    rootContext()->setContextProperty(QStringLiteral("colours"), Palette::sceneColours());
    setSource(QUrl(QString::fromLatin1(kScene)));
}

void VideoBackgroundView::setRoundedCorners(bool enabled, double radius)
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    root->setProperty("roundedEnabled", enabled);
    root->setProperty("cornerRadius", radius);
}

void VideoBackgroundView::onStatusChanged(QQuickWidget::Status status)
{
    if (status == QQuickWidget::Error) {
        const QList<QQmlError> found = errors();
        const QString reason =
            found.isEmpty() ? QStringLiteral("qml load error") : found.first().toString();
        writeLog(LogWarning, kTag, "VideoBackgroundView qml load failed: %s",
                 qUtf8Printable(reason));
        emit videoBackgroundUnavailable(reason);
        return;
    }
    if (status != QQuickWidget::Ready)
        return;

    QQuickItem* root = rootObject();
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
    if (QQuickWindow* window = quickWindow()) {
        connect(window, &QQuickWindow::sceneGraphError, this,
                &VideoBackgroundView::onSceneGraphError, Qt::UniqueConnection);
        connect(window, &QQuickWindow::sceneGraphInitialized, this,
                &VideoBackgroundView::onSceneGraphInitialized, Qt::UniqueConnection);
        // A widget drawn by the software renderer never initialises a scene graph of its own;
        // its first frame tells the backend instead.
        connect(window, &QQuickWindow::afterRendering, this,
                &VideoBackgroundView::onSceneGraphInitialized, Qt::UniqueConnection);
    }
    if (!m_readyEmitted) {
        m_readyEmitted = true;
        emit ready();
    }
}

void VideoBackgroundView::onSceneGraphInitialized()
{
    if (m_backendKnown)
        return;
    m_backendKnown = true;
    disconnect(quickWindow(), &QQuickWindow::afterRendering, this,
               &VideoBackgroundView::onSceneGraphInitialized);
    const QSGRendererInterface* renderer = quickWindow()->rendererInterface();
    const auto api = renderer ? renderer->graphicsApi() : QSGRendererInterface::Null;
    if (api == QSGRendererInterface::Software || api == QSGRendererInterface::Null) {
        writeLog(LogWarning, kTag,
                 "VideoBackgroundView: software rendering backend, fallback to CPU");
        m_readyEmitted = false;
        emit videoBackgroundUnavailable(QStringLiteral("software backend"));
    }
}

void VideoBackgroundView::onSceneGraphError(QQuickWindow::SceneGraphError, const QString& message)
{
    writeLog(LogWarning, kTag, "VideoBackgroundView sceneGraphError: %s", qUtf8Printable(message));
    m_readyEmitted = false;
    emit videoBackgroundUnavailable(message.isEmpty() ? QStringLiteral("scenegraph error")
                                                      : message);
}

}
