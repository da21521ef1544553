#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;
class QQuickWidget;
class QWidget;

// The contract between the program and its Qt Quick plug-in. Qt Quick and QML are a large share of
// what a program maps and binds as it starts, and the first page uses neither, so only the plug-in
// links them.

/// One Qt Quick view: a widget whose scene sizes its root item to the widget, over a transparent
/// clear colour. It lives as long as its widget. GUI thread.
class QuickScene {
public:
    /// As the view reports its scene; the values are Qt Quick's own.
    enum class Status { Null, Ready, Loading, Error };

    virtual ~QuickScene() = default;

    virtual QWidget* widget() = 0;

    virtual void setSource(const QUrl& url) = 0;
    virtual Status status() const = 0;
    /// The loading errors as text, first first; empty when there are none.
    virtual QStringList errors() const = 0;
    /// The scene's root item, once the scene is ready; none before.
    virtual QObject* rootObject() const = 0;
    /// The view and its root item as Qt Quick's own types, for code that links Qt Quick; the
    /// program itself only passes them on, as it cannot tell their types.
    virtual QQuickWidget* quickWidget() = 0;
    virtual QQuickItem* rootItem() const = 0;
    virtual void setContextProperty(const QString& name, QObject* value) = 0;
    virtual void setContextProperty(const QString& name, const QVariant& value) = 0;
    /// Serves "image://ID/…" to the scene's pictures. `request` may run on a loader's thread.
    virtual void addImageProvider(
        const QString& id,
        std::function<QPixmap(const QString& id, QSize* size, const QSize& requested)> request) = 0;
    /// Keeps the scene graph and its graphics resources while the widget is hidden.
    virtual void keepGraphicsWhenHidden() = 0;
    virtual QImage grabFramebuffer() = 0;
    /// True when the scene is drawn by the software renderer, or by none.
    virtual bool rendersInSoftware() const = 0;

    // Each call below runs while `context` lives; the connection it answers may be disconnected.
    virtual QMetaObject::Connection onStatusChanged(QObject* context,
                                                    std::function<void(Status)> call) = 0;
    /// After each frame that the scene renders; with `once`, after the next one only.
    virtual QMetaObject::Connection onFrameRendered(QObject* context, std::function<void()> call,
                                                    bool once = false) = 0;
    virtual QMetaObject::Connection onGraphicsStarted(QObject* context,
                                                      std::function<void()> call) = 0;
    virtual QMetaObject::Connection
    onGraphicsError(QObject* context, std::function<void(const QString& message)> call) = 0;
};

/// A QML engine with no view, that only compiles: into the disk cache, where later views find the
/// compiled files. Destroying it abandons what it is compiling. GUI thread.
class QuickCompiler {
public:
    virtual ~QuickCompiler() = default;

    /// Compiles `qml` as though read from `url`; the error text, or none when it compiled.
    virtual std::optional<QString> compile(const QByteArray& qml, const QUrl& url) = 0;
    /// Compiles the file at `url` on the loader's thread and calls `done` once, while `context`
    /// lives, with the error text or none. It may call it from an event soon after this returns.
    virtual void compileInBackground(const QUrl& url, QObject* context,
                                     std::function<void(std::optional<QString> error)> done) = 0;
};

/// What makes the scenes.
class QuickKit {
public:
    virtual ~QuickKit() = default;

    /// A new view; it belongs to `parent`.
    virtual QuickScene* createScene(QWidget* parent) = 0;
    virtual std::unique_ptr<QuickCompiler> createCompiler() = 0;
};

#define QuickKit_iid "com.corvane.vel.lumiaro.QuickKit/1"
Q_DECLARE_INTERFACE(QuickKit, QuickKit_iid)
