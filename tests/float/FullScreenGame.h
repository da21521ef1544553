#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace float_tests {

/// A game that covers the whole screen in one colour and has the focus.
class FullScreenGame : public QWidget {
public:
    static inline const QColor kColour{0, 200, 0};

    FullScreenGame()
    {
        setWindowTitle(QStringLiteral("game"));
        QPalette plain;
        plain.setColor(QPalette::Window, kColour);
        setPalette(plain);
        setAutoFillBackground(true);
        showFullScreen();
        activateWindow();
    }
};

}
