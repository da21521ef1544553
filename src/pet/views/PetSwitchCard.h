#pragma once

#include <QWidget>

class FloatBallVisibilityToggle;
class QHBoxLayout;
class QLabel;

namespace lumiaro {

/// The pet panel's card with the switch that calls the pet onto the desktop.
class PetSwitchCard : public QWidget {
    Q_OBJECT
public:
    explicit PetSwitchCard(QWidget* parent = nullptr);

    void setScale(double scale);
    FloatBallVisibilityToggle* toggle() const { return m_toggle; }

signals:
    void toggled(bool checked);

private:
    QLabel* m_background = nullptr;
    QWidget* m_switchContainer = nullptr;
    QLabel* m_text = nullptr;
    FloatBallVisibilityToggle* m_toggle = nullptr;
    QHBoxLayout* m_layout = nullptr;
};

}
