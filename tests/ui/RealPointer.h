#pragma once

#include <QPoint>
#include <QStringList>

/// The desktop's own pointer, moved and pressed through the X server as a user's would be.
class RealPointer {
public:
    /// False when the desktop takes no input from outside.
    static bool available();

    void moveTo(QPoint global);
    void press();
    void release();

    /// Moves in a few steps, letting the program follow each one.
    void dragTo(QPoint global, int steps = 8);

private:
    static void run(const QStringList& arguments);
    QPoint m_position;
};
