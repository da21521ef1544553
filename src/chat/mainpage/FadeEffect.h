#pragma once

#include <QGraphicsEffect>
#include <QPointer>

namespace lumiaro::chatpage {

/// Fades the top and bottom rows of what it draws to transparent, so that messages melt into the
/// background at the list's edges instead of being cut.
///
/// Only the two bands that fade go through an image of their own; the rest of the widget paints
/// straight onto the screen, and a band is redrawn only when its part of the screen is.
class FadeEffect : public QGraphicsEffect {
public:
    enum Edge { Top = 1, Bottom = 2 };

    /// Fades `faded`, which also owns the effect.
    explicit FadeEffect(QWidget* faded);

    /// Logical pixels.
    void setFadeHeight(int height) { m_fadeHeight = height; }
    int fadeHeight() const { return m_fadeHeight; }
    void setEdges(int edges) { m_edges = edges; }
    int edges() const { return m_edges; }

    /// Applies the fade to a premultiplied image; `fade` is in the image's pixels.
    static void fadeImage(QImage& image, int fade, int edges);

protected:
    void draw(QPainter* painter) override;

private:
    /// Fades the whole widget through one image: where the bands would meet, or where the painter
    /// is not the screen's.
    void drawThroughImage(QPainter* painter);
    void drawBand(QPainter* painter, const QRect& band, int edge, double ratio);

    QPointer<QWidget> m_faded;
    int m_fadeHeight = 24;
    int m_edges = Top | Bottom;
};

}
