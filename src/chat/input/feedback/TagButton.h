#pragma once

#include <QPushButton>

namespace lumiaro {

/// A checkable reason of the feedback dialog, drawn as a soft tag that turns red when checked.
class TagButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
