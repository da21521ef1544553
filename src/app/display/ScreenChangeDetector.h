#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QScreen;

namespace lumiaro {

/// Watches the primary screen and announces, after a quiet period, that its geometry (position
/// included) or its logical DPI really changed. GUI thread.
class ScreenChangeDetector : public QObject {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 500;

    explicit ScreenChangeDetector(QObject* parent = nullptr);
    ~ScreenChangeDetector() override;

    /// Once; a second call does nothing.
    void start();
    void stop();

signals:
    void resolutionChanged();

public slots:
    void onGeometryChanged(QRect newGeometry);
    void onDpiChanged(double dpi);
    void onPrimaryScreenChanged(QScreen* screen);
    void onDebounceTimeout();

private:
    void watch(QScreen* screen);
    void unwatch(QScreen* screen);

    bool m_started = false;
    QScreen* m_screen = nullptr;
    QRect m_geometry;
    double m_dpiX = 0;
    double m_dpiY = 0;
    QTimer m_debounce;
};

}
