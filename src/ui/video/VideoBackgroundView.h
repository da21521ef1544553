#pragma once

#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>

namespace lumiaro {

/// The frames of a background video, scaled and composed on the GPU by a small scene with an
/// optional rounded mask. It says when GPU rendering is not to be had, so that the host keeps its
/// static picture. The scene loads in the constructor: a host connects `ready` and then checks
/// the status itself.
class VideoBackgroundView : public QQuickWidget {
    Q_OBJECT
public:
    static constexpr const char* kScene = "qrc:/Lumiaro/resources/qml/VideoBackground.qml";

    explicit VideoBackgroundView(QWidget* parent = nullptr);

    void setRoundedCorners(bool enabled, double radius);
    /// The scene's output item, once the scene is ready; none before or without one.
    QObject* videoOutput() const { return m_videoOutput; }

signals:
    void videoBackgroundUnavailable(const QString& reason);
    void ready();

private:
    void onStatusChanged(QQuickWidget::Status status);
    void onSceneGraphInitialized();
    void onSceneGraphError(QQuickWindow::SceneGraphError error, const QString& message);

    QPointer<QObject> m_videoOutput;
    bool m_readyEmitted = false;
    bool m_backendKnown = false;
};

}
