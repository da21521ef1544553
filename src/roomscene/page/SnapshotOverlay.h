#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace lumiaro::roomscene {

/// The scene's 1920 × 1080 design canvas, which it scales to cover its area and centres.
inline constexpr double kSceneDesignWidth = 1920.0;
inline constexpr double kSceneDesignHeight = 1080.0;

/// The cover scale of the design canvas in an area of that size.
double sceneCoverScale(double width, double height);

/// Where a snapshot taken at `snapshotSize` (canvas scale `snapshotScale`) goes in an area of
/// `areaSize` so that its design canvas lies where the scene will put it; empty when any input is
/// not positive.
QRectF snapshotTargetRect(QSizeF areaSize, QSizeF snapshotSize, double snapshotScale);

/// The frozen scene during a resize: its last frame, scaled the way the scene would scale, with
/// the edges it leaves uncovered filled by its stretched border lines. Takes no input.
class SnapshotOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotOverlay(QWidget* parent);

    /// `size` in logical pixels, the scene's size when it was grabbed.
    void setSnapshot(const QPixmap& pixmap, QSizeF size);
    const QPixmap& snapshot() const { return m_snapshot; }
    /// How many snapshots it was given and how many times it painted; for the resize benchmark.
    int snapshotCount() const { return m_snapshotCount; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_snapshot;
    double m_snapshotScale = 0;
    double m_snapshotWidth = -1;
    double m_snapshotHeight = -1;
    int m_snapshotCount = 0;
    int m_paintCount = 0;
};

}
