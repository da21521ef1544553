#pragma once

#include <QPushButton>

namespace lumiaro {

/// The gender drop-down's white rounded box; its radius is the property "comboRadius".
class GenderComboButton : public QPushButton {
    Q_OBJECT
public:
    explicit GenderComboButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
