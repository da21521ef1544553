#pragma once

#include "ui/style/Palette.h"

#include <QPropertyAnimation>
#include <QWidget>

/// An on/off pill with a sliding knob. Subclasses give it its size and colours.
class SlidingSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double thumbX READ thumbX WRITE setThumbX)
public:
    bool isChecked() const { return m_checked; }

    /// Slides the knob and emits `toggled`, unless nothing changes.
    void setChecked(bool checked);

    /// Jumps to the state without a signal: for following a change made elsewhere.
    void setCheckedSilently(bool checked);

    /// The knob's left edge.
    double thumbX() const { return m_thumbX; }

signals:
    void toggled(bool checked);

protected:
    /// In real pixels.
    struct Metrics {
        QSize track;
        int knob = 0;
        double offX = 0;
        double onX = 0;
    };

    struct Colors {
        QColor onTrack{Palette::kMint};
        QColor offOutline{Palette::withAlpha(Palette::kBlack, 64)};
        QColor onKnob{Palette::kWhite};
        QColor offKnob{Palette::withAlpha(Palette::kBlack, 64)};
    };

    explicit SlidingSwitch(QWidget* parent);

    void setMetrics(const Metrics& metrics);
    void setColors(const Colors& colors);

    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double restingX() const { return m_checked ? m_metrics.onX : m_metrics.offX; }
    void setThumbX(double x);

    Metrics m_metrics;
    Colors m_colors;
    bool m_checked = false;
    double m_thumbX = 0;
    QPropertyAnimation m_slide{this, "thumbX", this};
};
