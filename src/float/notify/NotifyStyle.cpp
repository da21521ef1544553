#include "float/notify/NotifyStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace NotifyStyle {
namespace {

QString button(int radiusPixels, int fontPixels, const char* background, const QColor& start,
               const QColor& end)
{
    return StyleSheet::withColours(
               "QPushButton {    border: none;    border-radius: %1px;    color: "
               "@text;    font-size: %2px;    font-weight: 500;    background: "
               "%3;}QPushButton:pressed { padding-top: 1px; }",
               {{"text", Palette::kInk}})
        .arg(radiusPixels)
        .arg(fontPixels)
        .arg(StyleSheet::withColours(QString::fromLatin1(background),
                                     {{"start", start}, {"end", end}}));
}

}

QString closeButton()
{
    return StyleSheet::withColours(
        "QPushButton { border: none; background: transparent; }"
        "QPushButton:hover { background: @hover; border-radius: 4px; }"
        "QPushButton:pressed { background: @pressed; border-radius: 4px; }",
        {{"hover", Palette::kNoticeCloseHoverBg}, {"pressed", Palette::kNoticeClosePressedBg}});
}

QString text(int fontPixels)
{
    return StyleSheet::withColours(
               "QLabel { color: @text; font-size: %1px; background: transparent; }",
               {{"text", Palette::kWhite}})
        .arg(fontPixels);
}

QString cancelButton(int radiusPixels, int fontPixels)
{
    return button(radiusPixels, fontPixels,
                  "qlineargradient(x1:1, y1:0, x2:0, y2:0, stop:0 @start, stop:1 @end)",
                  Palette::kNoticeCancelStart, Palette::kNoticeCancelEnd);
}

QString confirmButton(int radiusPixels, int fontPixels)
{
    return button(radiusPixels, fontPixels,
                  "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @start, stop:1 @end)",
                  Palette::kNoticeConfirmStart, Palette::kNoticeConfirmEnd);
}

}
