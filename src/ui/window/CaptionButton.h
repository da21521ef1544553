#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace lumiaro {

/// One of a caption bar's three buttons: a crisp vector glyph over a tint that fades in.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Minimize, Maximize, Close };

    static constexpr QSize kSize{46, 44};

    CaptionButton(Kind kind, QWidget* parent);

    /// A disabled button is never hovered.
    void setHovered(bool hovered);

    /// Without animation the tint jumps.
    void setAnimated(bool animated);

    /// Makes the maximize button show the restore glyph.
    void setMaximizedLook(bool maximized);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHoverProgress(double progress);
    QColor tintColor() const;
    QColor glyphColor() const;
    void paintGlyph(QPainter& painter) const;

    Kind m_kind;
    QVariantAnimation m_hoverAnimation{this};
    double m_hoverProgress = 0.0;
    bool m_hovered = false;
    bool m_animated = true;
    bool m_maximizedLook = false;
};

}
