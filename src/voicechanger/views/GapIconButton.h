#pragma once

#include <QPushButton>

namespace lumiaro {

/// A push button whose icon and text sit centred together with a gap of its own choosing in
/// place of the style's. Its background is the style's (and its style sheet's). GUI thread.
class GapIconButton : public QPushButton {
public:
    explicit GapIconButton(QWidget* parent = nullptr);

    /// Pixels between the icon's right edge and the text; the button repaints.
    void setIconTextGap(int pixels);
    int iconTextGap() const { return gap_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The icon's size when there is an icon, else empty.
    QSize shownIconSize() const;
    /// The width of the icon, the gap and the text together.
    int contentWidth() const;

    int gap_ = 0;
};

}
