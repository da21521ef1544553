#pragma once

#include <QPushButton>

class QLabel;
class QVBoxLayout;

namespace lumiaro {

/// A button of the page's small cards: its picture, in its "iconLabel" child, over a caption in
/// a column. The normal and the hover picture are kept on the button as "normalIcon" and
/// "hoverIcon"; the card swaps them as the pointer comes and goes.
class CardButton : public QPushButton {
    Q_OBJECT

public:
    /// The picture is `iconSide` pixels square, `spacing` above the caption.
    CardButton(int iconSide, int spacing, QWidget* parent);

    /// Null until `setCaption`.
    QLabel* caption() const { return m_caption; }

    /// `caption`, a child of the button, goes under the picture.
    void setCaption(QLabel* caption);

    /// Loads the normal picture into the icon and keeps both pictures on the button; an empty
    /// path, or a hover picture that is the normal one, is not loaded.
    void loadPictures(const QString& normal, const QString& hover);

    /// The hover or the normal picture, scaled to the icon; a picture not yet had leaves the icon
    /// as it is.
    void showPicture(bool hovered);

    /// The picture `iconSide` square again, showing what the pointer asks.
    void resizeIcon(int iconSide);

    /// The column `spacing` apart over the button's rectangle, laid out again; `invalidate` first
    /// drops what the column worked out before.
    void rescale(int spacing, bool invalidate);

private:
    QVBoxLayout* m_column = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_caption = nullptr;
};

}
