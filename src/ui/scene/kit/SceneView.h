/*
 * Joins two unrelated bases in one object: a QQuickWidget that draws, and the `QuickScene`
 * interface through which callers reach it. `widget()` and `quickWidget()` therefore hand back
 * this same object, and destroying the view ends both. Names found in both bases are settled here,
 * by the `Status` alias and by the overrides.
 */
#pragma once

#include "ui/scene/QuickKit.h"

#include <QQuickWidget>

/// `QuickScene` as the widget itself, so that the scene goes with it.
class SceneView : public QQuickWidget, public QuickScene {
public:
    using Status = QuickScene::Status;

    explicit SceneView(QWidget* parent);

    QWidget* widget() override { return this; }
    QQuickWidget* quickWidget() override { return this; }
    // The qualified call is needed because this class declares its own `rootObject()`, which
    // returns a plain QObject and hides the QQuickWidget one that returns an item.
    QQuickItem* rootItem() const override { return QQuickWidget::rootObject(); }
    void setSource(const QUrl& url) override;
    // The bare `Status` is the alias above; without it the name would be found in both bases and
    // be ambiguous.
    Status status() const override;
    QStringList errors() const override;
    QObject* rootObject() const override;
    void setContextProperty(const QString& name, QObject* value) override;
    void setContextProperty(const QString& name, const QVariant& value) override;
    void
    addImageProvider(const QString& id,
                     std::function<QPixmap(const QString& id, QSize* size, const QSize& requested)>
                         request) override;
    void keepGraphicsWhenHidden() override;
    QImage grabFramebuffer() override;
    bool rendersInSoftware() const override;

    QMetaObject::Connection onStatusChanged(QObject* context,
                                            std::function<void(Status)> call) override;
    QMetaObject::Connection onFrameRendered(QObject* context, std::function<void()> call,
                                            bool once) override;
    QMetaObject::Connection onGraphicsStarted(QObject* context,
                                              std::function<void()> call) override;
    QMetaObject::Connection
    onGraphicsError(QObject* context, std::function<void(const QString& message)> call) override;
};
