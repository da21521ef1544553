#pragma once

#include "ui/style/Palette.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace lumiaro {

/// The look of a `GlassPanel`, in design pixels.
struct GlassPanelStyle {
    int cornerRadius = 20;
    QColor fillColor{Palette::withAlpha(Palette::kCream, 153)};
    int blurRadius = 10;
    int borderWidth = 0;
    QColor borderColor;
};

/// A rounded card of frosted glass: a blurred backdrop under a tint. Its owner supplies the
/// picture of what lies behind it.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    using Style = GlassPanelStyle;

    explicit GlassPanel(QWidget* parent, const Style& style = {});

    QPixmap backdrop() const { return m_backdrop; }

    /// Blurs the part of `scene` that the panel covers when it sits at `position` (logical pixels),
    /// and makes that the backdrop. A panel outside the scene keeps the one it has.
    void frost(const QImage& scene, QPoint position);

    /// For a panel in a window of its own: the widget whose design scale it takes in place of
    /// its own window's. Null, or a widget that is gone, for its own.
    void setScaleReference(QWidget* reference) { m_scaleReference = reference; }
    /// For a panel that its owner lays out at a scale of its own, one that no window it is in may
    /// give for as long as it shows: that scale, in place of the reference's and its own window's.
    /// 0, as at the start, for none.
    void setFixedScale(double scale) { m_fixedScale = scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const;

    Style m_style;
    QPixmap m_backdrop;
    QPointF m_backdropOffset;
    QPointer<QWidget> m_scaleReference;
    double m_fixedScale = 0.0;
};

}
