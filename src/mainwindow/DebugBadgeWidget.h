#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;

namespace lumiaro {

/// Outside production, a small triangle over the host window's bottom-right corner. A click
/// copies the user id and the device id, uploads the logs and says so.
class DebugBadgeWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignSize = 70;
    static constexpr int kGlyphDesignSize = 22;

    explicit DebugBadgeWidget(QWidget* host);

    /// The beetle, centred on the painter's origin.
    static void drawBeetle(QPainter& painter, double size, bool gray);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reposition();
    void updateVisibility();
    void onClicked();

    QPointer<QWidget> m_host;
};

}
