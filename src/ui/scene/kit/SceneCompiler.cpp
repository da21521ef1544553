#include "ui/scene/kit/SceneCompiler.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QTimer>
#include <rhi/qrhi.h>

SceneCompiler::SceneCompiler()
    : m_engine(std::make_unique<QQmlEngine>())
{
}

SceneCompiler::~SceneCompiler()
{
    // The components go before their engine.
    for (const QPointer<QQmlComponent>& component : std::as_const(m_components))
        delete component.data();
}

std::optional<QString> SceneCompiler::compile(const QByteArray& qml, const QUrl& url)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, url);
    if (component.isError())
        return component.errorString();
    return std::nullopt;
}

void SceneCompiler::compileInBackground(const QUrl& url, QObject* context,
                                        std::function<void(std::optional<QString> error)> done)
{
    auto* component = new QQmlComponent(m_engine.get(), url, QQmlComponent::Asynchronous);
    m_components.append(component);
    const QPointer<QQmlComponent> watched = component;
    auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    const auto compiled = [watched, pending] {
        if (!*pending || !watched || watched->isLoading())
            return;
        const auto call = std::exchange(*pending, nullptr);
        call(watched->isError() ? std::optional<QString>(watched->errorString()) : std::nullopt);
    };
    QObject::connect(component, &QQmlComponent::statusChanged, context, compiled);
    // A component that was ready at once has no change of status to come.
    QTimer::singleShot(0, context, compiled);
}

std::optional<QString> SceneCompiler::renderOnce(const QByteArray& qml, const QUrl& url, QSize size)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, url);
    if (component.isError())
        return component.errorString();
    // Declared in the order they must go: the item before its window, the picture's buffers before
    // the control that owns their graphics.
    QQuickRenderControl control;
    QQuickWindow window(&control);
    if (!control.initialize())
        return QStringLiteral("no graphics to render with");
    QRhi* rhi = control.rhi();
    const std::unique_ptr<QRhiTexture> colour(
        rhi->newTexture(QRhiTexture::RGBA8, size, 1, QRhiTexture::RenderTarget));
    const std::unique_ptr<QRhiRenderBuffer> depthStencil(
        rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size, 1));
    if (!colour->create() || !depthStencil->create())
        return QStringLiteral("no picture to render into");
    QRhiTextureRenderTargetDescription description{QRhiColorAttachment(colour.get())};
    description.setDepthStencilBuffer(depthStencil.get());
    const std::unique_ptr<QRhiTextureRenderTarget> target(rhi->newTextureRenderTarget(description));
    const std::unique_ptr<QRhiRenderPassDescriptor> pass(
        target->newCompatibleRenderPassDescriptor());
    target->setRenderPassDescriptor(pass.get());
    if (!target->create())
        return QStringLiteral("no picture to render into");
    window.setRenderTarget(QQuickRenderTarget::fromRhiRenderTarget(target.get()));
    window.setGeometry(QRect(QPoint(0, 0), size));
    window.contentItem()->setSize(size);

    const std::unique_ptr<QObject> root(component.create());
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item)
        return component.isError() ? component.errorString() : QStringLiteral("not an item");
    item->setParentItem(window.contentItem());
    item->setSize(size);
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    // The driver draws, and so compiles, only once the frame's commands run.
    control.endFrame();
    rhi->finish();
    return std::nullopt;
}
