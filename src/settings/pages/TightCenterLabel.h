#pragma once

#include <QColor>
#include <QLabel>

namespace lumiaro {

/// A one-line label whose glyphs, not its font's line, are centred vertically.
class TightCenterLabel : public QLabel {
    Q_OBJECT
public:
    explicit TightCenterLabel(const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

}
