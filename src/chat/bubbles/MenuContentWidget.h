#pragma once

#include <QWidget>

namespace lumiaro {

/// The white rounded panel of the message menu, with a hairline edge.
class MenuContentWidget : public QWidget {
    Q_OBJECT
public:
    explicit MenuContentWidget(QWidget* parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius = 6;
};

} // namespace lumiaro
