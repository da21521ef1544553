#pragma once

#include <QLabel>

namespace lumiaro::botskin {

/// A picture stretched over the label, clipped with separate radii on the left and the right
/// (design pixels).
class RoundedCornerLabel : public QLabel {
    Q_OBJECT

public:
    explicit RoundedCornerLabel(QWidget* parent = nullptr);

    void setLeftRadius(double radius);
    void setRightRadius(double radius);
    double leftRadius() const { return leftRadius_; }
    double rightRadius() const { return rightRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double leftRadius_ = 8.0;
    double rightRadius_ = 30.0;
};

}
