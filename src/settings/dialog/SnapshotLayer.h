#pragma once

#include <QPixmap>
#include <QWidget>

namespace lumiaro {

/// A still picture of a page that is leaving, faded out over the page beneath.
class SnapshotLayer : public QWidget {
    Q_OBJECT
public:
    SnapshotLayer(const QPixmap& pixmap, QWidget* parent);

    double opacity() const { return m_opacity; }
    /// Clamped to 0…1; the layer hides once nearly transparent.
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    double m_opacity = 1.0;
};

}
