#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QWidget;

/// The scale of the energy exchange panel and the labels its parts are drawn with. Lengths are
/// design pixels of the 1330 × 830 panel times `scale`; styles, fonts and pictures are applied
/// again only on a style pass, when that scale moved.
struct EnergyExchangeLook {
    /// What each column of the exchange is drawn on: a clear header row with its title at the
    /// left and labels at the right, the header's badge before the title, and the box below.
    struct ColumnOutline {
        QWidget* header = nullptr;
        QHBoxLayout* headerLayout = nullptr;
        QLabel* title = nullptr;
        /// The header's labels after the stretch, in the order given.
        QList<QLabel*> trailing;
        QLabel* headerBadge = nullptr;
        QLabel* box = nullptr;

        /// Places the header at (`left`, `top`) and its badge; on a style pass, shows `badge`
        /// and gives `creamLabels` the header's cream text. Returns the header's font size.
        int placeHeader(const EnergyExchangeLook& look, int left, int top, const QPixmap& badge,
                        const QList<QLabel*>& creamLabels) const;
    };

    double scale = 1.0;
    bool stylePass = false;

    /// `value` design pixels at the scale, rounded away from zero.
    int r(double value) const;

    /// A label on a clear background.
    static QLabel* clearLabel(const QString& text, QWidget* parent);
    /// A clear label that stretches the picture at `path` over itself.
    static QLabel* pictureLabel(const QString& path, QWidget* parent);
    /// A column's outline as children of `section`: the header titled `title` with a clear label
    /// for each of `trailing`, and the box in the picture at `boxPicture`.
    static ColumnOutline columnOutline(QWidget* section, const QString& title,
                                       const QStringList& trailing, const QString& boxPicture);
    /// The membership badge picture of `token`; none for an unknown token.
    static QPixmap badge(const QString& token);
    /// Shows `pixmap` in `label` fitted into a square of `side`, sharp at the label's pixel ratio;
    /// nothing for an empty picture or side.
    static void setScaledPixmap(QLabel* label, const QPixmap& pixmap, int side);
};
