/*
 * Fills fixed Qt style sheet templates with palette colours and pixel sizes for the environment
 * dialog. The builders keep no state: a sheet depends on the arguments and the constants at the
 * top alone. Sizes are written as plain pixels, so a caller scales them first. The panel and menu
 * surface sheets select by object name, and a widget that lacks that exact name stays unstyled.
 */
#include "app/console/ConsoleStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ConsoleStyle {
namespace {

// Alphas run from 0 to 255, so 204 leaves the panel 80 percent opaque.
constexpr int kPanelAlpha = 204;

// A border as faint as a tenth of black, and the captions' dimmer states.
constexpr int kRimAlpha = 26;
constexpr int kDimCaptionAlpha = 204;
// 140 of 255 is about 55 percent, fainter than the 80 percent of a dimmed caption.
constexpr int kDisabledCaptionAlpha = 140;

// A hovered or focused item is as grey as a failed bubble.
constexpr QColor kItemHover = Palette::kFailureGrey;

const QString kArrowPicture = QStringLiteral(":/Lumiaro/resources/settings_dropdown_arrow.png");
const QString kCancelPicture = QStringLiteral(":/Lumiaro/resources/confirm_dialog_cancel_btn.png");
const QString kConfirmPicture =
    QStringLiteral(":/Lumiaro/resources/confirm_dialog_confirm_btn.png");

QString colour(const QColor& value)
{
    return StyleSheet::colour(value);
}

}

QString environmentPanel(int radius)
{
    // Selecting by object name keeps the background and corners off the widgets inside the panel.
    return QStringLiteral("QWidget#environmentSelectPanel { background: %1; border-radius: %2px; }")
        .arg(colour(Palette::withAlpha(Palette::kCream, kPanelAlpha)))
        .arg(radius);
}

QString environmentTarget(int radius, int padding)
{
    // Each arg call fills the lowest-numbered markers still left: the first pair takes %1 and %2,
    // then the radius %3, the padding %4, and the last pair %5 and %6. Reordering the calls would
    // put sizes where colours belong.
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; "
               "padding-left: %4px; text-align: left; color: %5; }"
               "QPushButton:focus { border-color: %6; }")
        .arg(colour(Palette::kWhite), colour(Palette::withAlpha(Palette::kBlack, kRimAlpha)))
        .arg(radius)
        .arg(padding)
        .arg(colour(Palette::kInk), colour(Palette::kFocusRim));
}

QString environmentArrow()
{
    return QStringLiteral("background: %1; image: url(%2);")
        .arg(colour(Palette::kClear), kArrowPicture);
}

QString environmentCancel()
{
    return QStringLiteral("QPushButton { border: 0; border-image: url(%1); color: %2; }"
                          "QPushButton:hover { color: %3; }")
        .arg(kCancelPicture, colour(Palette::withAlpha(Palette::kInk, kDimCaptionAlpha)),
             colour(Palette::kInk));
}

QString environmentConfirm()
{
    // The disabled rule comes last because, of rules with equal weight, the later one wins: a
    // disabled button under the pointer keeps its disabled colour.
    return QStringLiteral("QPushButton { border: 0; border-image: url(%1); color: %2; }"
                          "QPushButton:hover { color: %3; }QPushButton:disabled { color: %4; }")
        .arg(kConfirmPicture, colour(Palette::kWhite),
             colour(Palette::withAlpha(Palette::kWhite, kDimCaptionAlpha)),
             colour(Palette::withAlpha(Palette::kWhite, kDisabledCaptionAlpha)));
}

QString environmentMenuSurface(int radius)
{
    return QStringLiteral("QWidget#environmentMenuSurface { background: %1; border-radius: %2px; }")
        .arg(colour(Palette::kWhite))
        .arg(radius);
}

QString environmentMenuItem(int radius, int padding)
{
    // The checked rule follows hover and focus for the same reason, so the chosen item stays cream
    // while pointed at or focused.
    return QStringLiteral("QPushButton { background: %1; border: 0; border-radius: %2px; "
                          "padding-left: %3px; text-align: left; color: %4; }"
                          "QPushButton:hover, QPushButton:focus { background: %5; }"
                          "QPushButton:checked { background: %6; }")
        .arg(colour(Palette::kClear))
        .arg(radius)
        .arg(padding)
        .arg(colour(Palette::kInk), colour(kItemHover), colour(Palette::kChosenCream));
}

}
