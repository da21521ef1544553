/*
 * Declares a title strip that reports what the user asks for and leaves the window's state to
 * others; moving the window is the one thing it starts itself.
 */
#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QLabel;

namespace lumiaro {

class CaptionButton;

/// A window's own title strip: its title, three buttons, and a handle to move it by.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit CaptionBar(QWidget* parent);

    void setTitle(const QString& title);
    void setAnimated(bool animated);
    // Needed once at the start too, as it gives the maximize button its name and tool tip.
    void setWindowTraits(bool maximized, bool resizable);
    void clearHover();

signals:
    void minimizeClicked();
    void maximizeClicked();
    void closeClicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::array<CaptionButton*, 3> buttons() const { return {m_minimize, m_maximize, m_close}; }

    QLabel* m_title;
    CaptionButton* m_minimize;
    CaptionButton* m_maximize;
    CaptionButton* m_close;
    // The last left press, until it becomes a move or another button is pressed.
    std::optional<QPoint> m_pressPosition;
};

}
