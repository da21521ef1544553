#pragma once

#include <QLabel>

#include <functional>

/// A label that runs a callback when it is clicked. Its owner styles it and sets its cursor.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    enum class Mode {
        /// Any button, released inside the label.
        ReleaseInside,
        /// The left button, released inside; the parent sees the release as well.
        LeftReleaseInside,
        /// Any release; the parent sees neither press nor release.
        Exclusive,
    };

    explicit ClickableLabel(QWidget* parent = nullptr, Mode mode = Mode::ReleaseInside);

    void setClickHandler(std::function<void()> handler);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Mode m_mode;
    std::function<void()> m_handler;
};
