#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace lumiaro {

/// A turning picture that delegates paint into list cells. One timer serves all the cells, and runs
/// only as long as one of them keeps painting.
class LoadingSpinner : public QObject {
    Q_OBJECT
public:
    explicit LoadingSpinner(QString picturePath, QObject* parent = nullptr);

    /// Draws centred in `target`, and keeps `widget` (which may be null) repainting.
    void paint(QPainter* painter, const QRectF& target, double scale, QWidget* widget);

    /// Null when the picture does not load.
    QPixmap pixmapForSize(int edge);

private:
    void tick();

    QString m_picturePath;
    QHash<int, QPixmap> m_pixmaps;
    QList<QPointer<QWidget>> m_widgets;
    QTimer m_frameTimer{this};
    int m_angle = 0;
    bool m_paintedSinceTick = false;
};

}
