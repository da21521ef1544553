#pragma once

#include <QColor>
#include <QLabel>

namespace lumiaro {

/// A label that paints its text with a vertical gradient from `top` to `bottom`, in the label's
/// own alignment and font.
class GradientTextLabel : public QLabel {
public:
    GradientTextLabel(const QString& text, QWidget* parent, QColor top, QColor bottom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_top;
    QColor m_bottom;
};

}
