#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

/// The desktop's own pointer, moved and pressed through the X server as a user's would be.
class RealPointer {
public:
    /// False when the desktop takes no input from outside.
    static bool available();
    /// Puts the pointer where a new desktop has it, in the middle of the screen, away from what an
    /// earlier case left under it, and outlasts the last press's double click; nothing without a
    /// desktop that takes input.
    static void returnToStart();
    /// Waits until a press can no longer make a double click with the last one any pointer
    /// made: the application tells a double click by the time since the last press, whatever
    /// window took it, so a case's first press could join the last click of the case before.
    static void outlastDoubleClick();

    void moveTo(QPoint global);
    void press();
    void release();

    /// Moves in a few steps, letting the program follow each one.
    void dragTo(QPoint global, int steps = 8);

    /// Moves there and clicks the left button.
    void clickAt(QPoint global);
    /// Moves there and clicks the left button twice, well within a double click's interval.
    void doubleClickAt(QPoint global);
    /// Clicks the middle of a visible widget; false when it is hidden or gone.
    bool click(const QWidget* widget);
    /// Types on the desktop's keyboard into whatever has the focus.
    void type(const QString& text);

private:
    static void run(const QStringList& arguments);
    QPoint m_position;
};
