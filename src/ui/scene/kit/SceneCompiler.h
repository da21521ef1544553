#pragma once

#include "ui/scene/QuickKit.h"

#include <QPointer>

class QQmlComponent;
class QQmlEngine;

/// `QuickCompiler` over an engine of its own.
class SceneCompiler : public QuickCompiler {
public:
    SceneCompiler();
    ~SceneCompiler() override;

    std::optional<QString> compile(const QByteArray& qml, const QUrl& url) override;
    void compileInBackground(const QUrl& url, QObject* context,
                             std::function<void(std::optional<QString> error)> done) override;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QList<QPointer<QQmlComponent>> m_components;
};
