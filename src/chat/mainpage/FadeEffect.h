#pragma once

#include <QGraphicsEffect>

namespace lumiaro::chatpage {

/// Fades the top and bottom rows of what it draws to transparent, so that messages melt into the
/// background at the list's edges instead of being cut.
class FadeEffect : public QGraphicsEffect {
public:
    enum Edge { Top = 1, Bottom = 2 };

    explicit FadeEffect(QObject* parent = nullptr);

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
    int m_fadeHeight = 24;
    int m_edges = Top | Bottom;
};

}
