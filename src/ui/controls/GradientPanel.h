#pragma once

#include <QGradientStops>
#include <QPen>
#include <QWidget>

#include <optional>

/// A card or a sheet of paper: a rounded rectangle filled with a linear gradient from one edge to
/// the other, with a rim when it is given one. It holds children like any widget.
class GradientPanel : public QWidget {
public:
    /// Where the gradient's first stop lies; the last lies at the opposite edge.
    enum class From { Top, Right };

    GradientPanel(From from, const QGradientStops& stops, double radius, QWidget* parent);

    /// The corners' radius, in pixels.
    void setRadius(double radius);
    double radius() const { return m_radius; }
    /// A line drawn along the outline, over the fill.
    void setRim(const QPen& pen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    From m_from;
    QGradientStops m_stops;
    double m_radius;
    std::optional<QPen> m_rim;
};
