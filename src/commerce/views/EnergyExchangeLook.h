#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

/// The scale of the energy exchange panel and the labels its parts are drawn with. Lengths are
/// design pixels of the 1330 × 830 panel times `scale`; styles, fonts and pictures are applied
/// again only on a style pass, when that scale moved.
struct EnergyExchangeLook {
    double scale = 1.0;
    bool stylePass = false;

    /// `value` design pixels at the scale, rounded away from zero.
    int r(double value) const;

    /// A label on a clear background.
    static QLabel* clearLabel(const QString& text, QWidget* parent);
    /// A clear label that stretches the picture at `path` over itself.
    static QLabel* pictureLabel(const QString& path, QWidget* parent);
    /// The membership badge picture of `token`; none for an unknown token.
    static QPixmap badge(const QString& token);
    /// Shows `pixmap` in `label` fitted into a square of `side`, sharp at the label's pixel ratio;
    /// nothing for an empty picture or side.
    static void setScaledPixmap(QLabel* label, const QPixmap& pixmap, int side);
};
