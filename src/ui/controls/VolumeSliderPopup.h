#pragma once

#include "ui/style/Palette.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace lumiaro {

/// Lengths are pixels at scale 1.
struct VolumeSliderStyle {
    int width = 24;
    int height = 100;
    int trackTop = 5;
    int trackLength = 90;
    double trackWidth = 2.5;
    double handleDiameter = 9.0;
    /// How far the handle's travel stays from each end of the track.
    double handleInset = 4.5;
    QColor backgroundColor{Palette::withAlpha(Palette::kBlack, 204)};
    QColor trackColor{Palette::withAlpha(Palette::kWhite, 51)};
    QColor fillColor{Palette::kWhite};
    QColor handleColor{Palette::kWhite};
};

/// A small vertical volume slider that pops up above a volume button while the pointer is on it.
/// While dragging it sends previews at most every 33 ms and the final value on release.
class VolumeSliderPopup : public QWidget {
    Q_OBJECT
public:
    using Style = VolumeSliderStyle;

    static constexpr int kPreviewIntervalMs = 33;
    static constexpr int kHideDelayMs = 150;

    explicit VolumeSliderPopup(const Style& style = {}, QWidget* parent = nullptr);

    /// Ignored unless above 0 and different.
    void setScale(double scale);
    double scale() const { return m_scale; }
    /// Clamped to 0..100; emits nothing.
    void setVolume(int volume);
    int volume() const { return m_volume; }
    bool isDragging() const { return m_dragging; }

    /// Above `anchor` (global), kept on its screen. Ignored while dragging.
    void showAt(const QRect& anchor);
    void hideWithDelay();
    /// Stops a pending auto-hide, for an owner that sees the pointer on the popup's anchor.
    void cancelAutoHide() { m_hideTimer->stop(); }

    /// The volume that a press at `y` (popup coordinates) picks.
    int volumeAtY(int y) const;

signals:
    void dragStarted();
    void volumePreviewed(int volume);
    void volumeCommitted(int volume);
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Track {
        double top;
        double bottom;
        double inset;
    };

    Track track() const;
    double handleY(int volume) const;
    void applySize();
    void emitPreviewIfChanged();
    void hideIfIdle();
    bool setVolumeFromY(int y);

    Style m_style;
    QTimer* m_hideTimer;
    QTimer* m_previewTimer;
    int m_lastEmitted = 80;
    double m_scale = 1.0;
    int m_volume = 80;
    bool m_dragging = false;
};

}
