#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;
class QSize;
class QPoint;
class QWidget;

/// The frame an overlay dialog shows its content in: a card in the middle of the overlay with a
/// drop shadow, a title at its top, with a picture before it if the dialog has one, and a close
/// button. The shell makes them in the order they stack, under what the dialog adds to the card
/// later; the dialog gives the lengths, which differ from dialog to dialog.
class DialogShell {
public:
    struct Shadow {
        QColor colour;
        /// Qt's own defaults, for a shadow that the dialog sizes as it lays out.
        double blur = 1;
        QPointF offset{8, 8};
    };

    struct Look {
        QString title;
        QColor titleColour;
        /// A shadow under the title's letters; none by default.
        std::optional<Shadow> titleShadow;
        /// A picture label before the title, which the dialog fills.
        bool titlePicture = false;
        Shadow panelShadow;
        QString closeIcon;
        bool flatClose = false;
    };

    /// Frames `panel`, a child of the dialog that the dialog made in the kind it paints; the
    /// dialog itself becomes a translucent overlay. `close` runs on a click of the close button.
    DialogShell(QWidget* panel, const Look& look, std::function<void()> close);

    QWidget* panel() const { return m_panel; }
    QLabel* title() const { return m_title; }
    /// Null without a title picture.
    QLabel* titlePicture() const { return m_titlePicture; }
    QPushButton* closeButton() const { return m_close; }
    QGraphicsDropShadowEffect* panelShadow() const { return m_panelShadow; }

    /// Gives the card its size and puts it in the middle of the dialog.
    void placePanel(const QSize& size) const;
    /// A square close button `side` long at `topLeft` in the card, its icon `iconSide` long.
    void placeClose(const QPoint& topLeft, int side, int iconSide) const;

private:
    QWidget* m_panel;
    QGraphicsDropShadowEffect* m_panelShadow;
    QLabel* m_titlePicture = nullptr;
    QLabel* m_title;
    QPushButton* m_close;
};
