#include "ui/scene/kit/SceneView.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

/// Pictures from a function of the program's.
class FunctionImageProvider : public QQuickImageProvider {
public:
    using Request = std::function<QPixmap(const QString& id, QSize* size, const QSize& requested)>;

    explicit FunctionImageProvider(Request request)
        : QQuickImageProvider(QQuickImageProvider::Pixmap)
        , m_request(std::move(request))
    {
    }

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        return m_request(id, size, requestedSize);
    }

private:
    const Request m_request;
};

}

SceneView::SceneView(QWidget* parent)
    : QQuickWidget(parent)
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setClearColor(Qt::transparent);
}

void SceneView::setSource(const QUrl& url)
{
    QQuickWidget::setSource(url);
}

QuickScene::Status SceneView::status() const
{
    return Status(int(QQuickWidget::status()));
}

QStringList SceneView::errors() const
{
    QStringList texts;
    for (const QQmlError& error : QQuickWidget::errors())
        texts.append(error.toString());
    return texts;
}

QObject* SceneView::rootObject() const
{
    return QQuickWidget::rootObject();
}

void SceneView::setContextProperty(const QString& name, QObject* value)
{
    rootContext()->setContextProperty(name, value);
}

void SceneView::setContextProperty(const QString& name, const QVariant& value)
{
    rootContext()->setContextProperty(name, value);
}

void SceneView::addImageProvider(
    const QString& id, std::function<QPixmap(const QString&, QSize*, const QSize&)> request)
{
    engine()->addImageProvider(id, new FunctionImageProvider(std::move(request)));
}

void SceneView::keepGraphicsWhenHidden()
{
    if (QQuickWindow* window = quickWindow()) {
        window->setPersistentSceneGraph(true);
        window->setPersistentGraphics(true);
    }
}

QImage SceneView::grabFramebuffer()
{
    return QQuickWidget::grabFramebuffer();
}

bool SceneView::rendersInSoftware() const
{
    const QSGRendererInterface* renderer = quickWindow()->rendererInterface();
    const auto api = renderer ? renderer->graphicsApi() : QSGRendererInterface::Null;
    return api == QSGRendererInterface::Software || api == QSGRendererInterface::Null;
}

QMetaObject::Connection SceneView::onStatusChanged(QObject* context,
                                                   std::function<void(Status)> call)
{
    return connect(
        this, &QQuickWidget::statusChanged, context,
        [call = std::move(call)](QQuickWidget::Status status) { call(Status(int(status))); });
}

QMetaObject::Connection SceneView::onFrameRendered(QObject* context, std::function<void()> call,
                                                   bool once)
{
    QQuickWindow* window = quickWindow();
    if (!window)
        return {};
    return connect(window, &QQuickWindow::afterRendering, context, std::move(call),
                   once ? Qt::SingleShotConnection : Qt::AutoConnection);
}

QMetaObject::Connection SceneView::onGraphicsStarted(QObject* context, std::function<void()> call)
{
    QQuickWindow* window = quickWindow();
    if (!window)
        return {};
    return connect(window, &QQuickWindow::sceneGraphInitialized, context, std::move(call));
}

QMetaObject::Connection SceneView::onGraphicsError(QObject* context,
                                                   std::function<void(const QString&)> call)
{
    QQuickWindow* window = quickWindow();
    if (!window)
        return {};
    return connect(window, &QQuickWindow::sceneGraphError, context,
                   [call = std::move(call)](QQuickWindow::SceneGraphError, const QString& message) {
                       call(message);
                   });
}
