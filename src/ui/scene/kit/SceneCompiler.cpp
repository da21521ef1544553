#include "ui/scene/kit/SceneCompiler.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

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
