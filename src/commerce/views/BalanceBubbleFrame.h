#pragma once

#include <QWidget>

/// What the two balance bubbles share: a tool-tip window, not activated, painted as a dark rounded
/// box with an arrow on top and, when set, a dashed separator. Sizes are design pixels at the
/// scale of the last layout.
class BalanceBubbleFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kArrowHeight = 6;
    static constexpr int kRadius = 10;
    static constexpr int kHalfArrow = 5;
    static constexpr int kFill = 153;

    explicit BalanceBubbleFrame(QWidget* parent);

    double scale() const { return m_scale; }
    bool separatorShown() const { return m_separatorShown; }

protected:
    int px(double value) const;
    void setScale(double scale) { m_scale = scale; }
    void setSeparator(bool shown, int x1 = 0, int x2 = 0, int y = 0);
    /// Fixed at no size and hidden: nothing to say.
    void collapse();

    void paintEvent(QPaintEvent* event) override;

private:
    double m_scale = 1.0;
    bool m_separatorShown = false;
    int m_x1 = 0;
    int m_x2 = 0;
    int m_y = 0;
};
