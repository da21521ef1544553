/*
 * Builds the sheets as strings from resource pictures and palette colours, with no state between
 * calls. Most rules select by object name, so a control takes its sheet only if it has the type
 * and the name written in the selector.
 */
#include "ui/dialogs/DialogStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace DialogStyle {
namespace {

// Of 255, so four fifths opaque.
constexpr int kConfirmPanelAlpha = 204;
/// The confirmation's captions dim to this opacity where they are not the brighter state.
constexpr int kDimCaptionAlpha = 204;

}

QString basePanel()
{
    // The name keeps the picture on the panel itself; a bare `QWidget` rule would reach its child
    // widgets too.
    return "QWidget#background {  border-image: url(:/Lumiaro/resources/base_dialog_bg.png);}";
}

QString basePicture()
{
    return "QLabel {  border-image: url(:/Lumiaro/resources/base_dialog_bot.png);}";
}

QString baseButton()
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear,
                    .text = Palette::kAmberInk,
                    .picture = ":/Lumiaro/resources/base_dialog_confim.png"},
         .hover = {.picture = ":/Lumiaro/resources/base_dialog_confim_hover.png"}},
        "border: 0; padding: 0;");
}

QString confirmPanel(int radiusPixels)
{
    return QString("QWidget#confirmDialogPanel {  background: %1;  border-radius: %2px;}")
        .arg(StyleSheet::colour(Palette::withAlpha(Palette::kCream, kConfirmPanelAlpha)))
        .arg(radiusPixels);
}

// A label, not a button, so the click is the dialog's to handle. The text goes from 204 to full
// ink under the pointer.
QString confirmCancel()
{
    return StyleSheet::buttonSheet(
        "QLabel#cancelBtn",
        {.normal = {.background = Palette::kClear,
                    .text = Palette::withAlpha(Palette::kInk, kDimCaptionAlpha),
                    .picture = ":/Lumiaro/resources/confirm_dialog_cancel_btn.png"},
         .hover = {.text = Palette::kInk}});
}

// The reverse of the cancel caption: full white at rest, dimmed to 204 under the pointer.
QString confirmAccept()
{
    return StyleSheet::buttonSheet(
        "QLabel#confirmBtn",
        {.normal = {.background = Palette::kClear,
                    .text = Palette::kWhite,
                    .picture = ":/Lumiaro/resources/confirm_dialog_confirm_btn.png"},
         .hover = {.text = Palette::withAlpha(Palette::kWhite, kDimCaptionAlpha)}});
}

}
