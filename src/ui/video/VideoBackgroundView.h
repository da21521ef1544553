#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickWidget>
#include <QWidget>

class QQuickItem;
class QuickScene;

namespace lumiaro {

/// The frames of a background video, scaled and composed on the GPU by a small scene with an
/// optional rounded mask. It says when GPU rendering is not to be had, so that the host keeps its
/// static picture. The scene loads in the constructor: a host connects `ready` and then checks
/// the status itself. Without the Qt Quick plug-in, `videoBackgroundUnavailable` comes from the
/// event loop once the constructor has returned. The scene's view fills this widget.
class VideoBackgroundView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kScene = "qrc:/Lumiaro/resources/qml/VideoBackground.qml";

    explicit VideoBackgroundView(QWidget* parent = nullptr);

    /// Null, without a scene view to be had, and an error once its loading failed.
    QQuickWidget::Status status() const;
    void setRoundedCorners(bool enabled, double radius);
    /// The scene's output item, once the scene is ready; none before or without one.
    QObject* videoOutput() const { return m_videoOutput; }
    /// The scene's root item, once the scene is ready; none before or without one.
    QQuickItem* rootObject() const;
    QImage grabFramebuffer();

signals:
    void videoBackgroundUnavailable(const QString& reason);
    void ready();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onStatusChanged(QQuickWidget::Status status);
    void onSceneGraphInitialized();
    void onSceneGraphError(const QString& message);

    QuickScene* m_scene = nullptr;
    QPointer<QWidget> m_sceneWidget;
    QPointer<QObject> m_videoOutput;
    QMetaObject::Connection m_firstFrame;
    bool m_windowWatched = false;
    bool m_readyEmitted = false;
    bool m_backendKnown = false;
};

}
