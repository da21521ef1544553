/*
 * Builds the Qt style sheets for the dialog's texts, fields, radio buttons, list and buttons, each
 * function returning a finished string and keeping no state. Colours are named with @ in the sheet
 * and paired with palette entries in the list beside it. Sizes that vary go in afterwards through
 * numbered % placeholders.
 */
#include "settings/profile/ProfileStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ProfileStyle {
namespace {

/// A line edit with its padding and its text's colour, rimmed in orange while focused.
QString lineEdit(const char* padding, const QColor& text)
{
    // The two-string form of arg() fills %1 and %2 in one pass. The rim is 1px wide in both
    // states, so the text does not shift when the field gains focus.
    return StyleSheet::withColours("QLineEdit { background: @back; border: 1px solid @rim; "
                                   "border-radius: 6px; padding: %1; color: %2; }"
                                   "QLineEdit:focus { border: 1px solid @focus; }",
                                   {{"back", Palette::kWhite},
                                    {"rim", Palette::kQuietRim},
                                    {"focus", Palette::kOrange}})
        .arg(QString::fromUtf8(padding), StyleSheet::colour(text));
}

}

QString pageText()
{
    return StyleSheet::label(Palette::kInkHint);
}

QString radio()
{
    // The checked rule gives rim and fill the same orange, so a chosen option shows as a solid
    // spot. Size and radius come from the general indicator rule, which still applies.
    return StyleSheet::withColours(
        "QRadioButton { background: transparent; color: @text; spacing: 6px; }"
        "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 6px;"
        " border: 1px solid @rim; background: @fill; }"
        "QRadioButton::indicator:checked { border: 1px solid @checked; background: @checked; }"
        "QRadioButton:disabled { color: @disabled; }",
        {{"text", Palette::kBlack},
         {"rim", Palette::kSettingsProfileRadioRim},
         {"fill", Palette::kWhite},
         {"checked", Palette::kOrange},
         {"disabled", Palette::kInkHint}});
}

QString valueEdit()
{
    // Twice the vertical padding of customModelEdit(), with the same space at the sides.
    return lineEdit("4px 8px", Palette::kInk);
}

QString customModelEdit()
{
    return lineEdit("2px 8px", Palette::kBlack);
}

QString cancelButton(int widthPixels)
{
    // arg() replaces each %1, so minimum and maximum agree and the width is fixed. It measures the
    // content without the rim: 100 gives 102 pixels with the 1px border on both sides.
    return StyleSheet::withColours(
               "QPushButton { min-width: %1px; max-width: %1px; background: @back;"
               " border: 1px solid @rim; color: @text; border-radius: 8px;"
               " padding: 10px 0; }"
               "QPushButton:hover { background: @hover; }"
               "QPushButton:pressed { background: @pressed; }"
               "QPushButton:disabled { color: @disabled; }",
               {{"back", Palette::kWhite},
                {"rim", Palette::kQuietRim},
                {"text", Palette::kInkMuted},
                {"hover", Palette::kQuietHover},
                {"pressed", Palette::kQuietPressed},
                {"disabled", Palette::kButtonDisabledText}})
        .arg(widthPixels);
}

QString saveButton(int widthPixels)
{
    // Fixes the width in the same way, but has no border to add to it. When disabled, background
    // and text both change, as the orange would otherwise remain.
    return StyleSheet::withColours(
               "QPushButton { min-width: %1px; max-width: %1px; background: @back;"
               " border: none; color: @text; border-radius: 8px; padding: 10px 0; }"
               "QPushButton:hover { background: @hover; }"
               "QPushButton:pressed { background: @pressed; }"
               "QPushButton:disabled { background: @disabledBack; color: @disabledText; }",
               {{"back", Palette::kOrange},
                {"text", Palette::kWhite},
                {"hover", Palette::kOrangeHover},
                {"pressed", Palette::kOrangePressed},
                {"disabledBack", Palette::kSettingsProfileSaveDisabledBg},
                {"disabledText", Palette::kSettingsProfileSaveDisabledText}})
        .arg(widthPixels);
}

QString retryButton()
{
    // No width is set here: the button follows its text, with 24px of padding on either side.
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kOrange, .text = Palette::kWhite},
         .hover = {.background = Palette::kOrangeHover},
         .pressed = {.background = Palette::kOrangePressed}},
        "border: none; " + StyleSheet::radius(8) + " padding: 10px 24px;");
}

QString list()
{
    // The view and its items are separate targets in a style sheet, so each needs its own rule to
    // lose its border.
    return StyleSheet::clear("QListView", "border: none;")
           + StyleSheet::clear("QListView::item", "border: none;");
}

}
