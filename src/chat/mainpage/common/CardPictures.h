#pragma once

class QEvent;
class QLabel;
class QObject;
class QPixmap;
class QPushButton;
class QString;
class QWidget;

/// The pictures of the page's small cards: a background over the whole card, and buttons that
/// show a picture in their "iconLabel" child, swapped between the button's "normalIcon" and
/// "hoverIcon" pictures as the pointer comes and goes.
namespace lumiaro::cardpictures {

/// The card's background label, under its other children and letting the pointer through.
QLabel* makeBackground(QWidget* card);

/// The picture at `path` over the whole card, at the card's size; when it cannot be had, a line
/// under `logTag` and an empty label.
void showBackground(QLabel* background, const QString& path, const char* logTag);

/// The button's picture: its "iconLabel" child, `side` pixels square, centred and letting the
/// pointer through.
QLabel* addIcon(QPushButton* button, int side);

/// Loads the button's normal picture into `icon` and keeps both pictures on the button; an empty
/// path, or a hover picture that is the normal one, is not loaded.
void loadPictures(QPushButton* button, QLabel* icon, const QString& normal, const QString& hover);

/// `pixmap` scaled to the label's size at its pixel ratio; a null picture leaves the label as is.
void showScaled(QLabel* label, const QPixmap& pixmap);

/// The button's hover or normal picture in its "iconLabel" child.
void showButtonIcon(QPushButton* button, bool hovered);

/// For the card's event filter over its buttons: the picture follows the pointer in and out.
void followPointer(QObject* watched, QEvent* event);

}
