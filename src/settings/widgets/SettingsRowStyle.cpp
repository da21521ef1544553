#include "settings/widgets/SettingsRowStyle.h"

#include "settings/widgets/DesignPx.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

namespace lumiaro::settings {

QString rowStyleSheet(const char* objectName, double scale)
{
    return StyleSheet::card(Palette::kSettingsRowBg, px(8, scale, 2),
                            "QWidget#" + QLatin1String(objectName));
}

void styleRowTitle(QLabel* title, double scale)
{
    title->setStyleSheet(StyleSheet::label(Palette::kInk));
    QFont font = FontManager::font(FontManager::Medium, px(18, scale, 10));
    if (px(0.9, scale) > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, px(0.9, scale, 0));
    title->setFont(font);
}

void styleRowDescription(QLabel* description, double scale)
{
    description->setStyleSheet(
        StyleSheet::withColours(
            "font-size: %1px; color: @hint; letter-spacing: %2px; background: transparent;",
            {{"hint", Palette::kInkHint}})
            .arg(px(16, scale, 10))
            .arg(px(0.8, scale, 0)));
}

QString rowNameStyleSheet()
{
    return StyleSheet::label(Palette::kInk) + " border: none;";
}

QString shortcutRowStyleSheet(bool embedded, double scale)
{
    return embedded
               ? StyleSheet::clear("QWidget#shortcutRow", "border: none; " + StyleSheet::radius(0))
               : StyleSheet::card(Palette::kSettingsRowBg, px(8, scale, 2), "QWidget#shortcutRow");
}

QString shortcutTextStyleSheet(const QColor& text, int fontPixels, const QString& spacing)
{
    return StyleSheet::label(text, fontPixels)
           + QString(" letter-spacing: %1px; border: none;").arg(spacing);
}

QString shortcutClearStyleSheet(int fontPixels)
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear, .text = Palette::kInkHint},
         .hover = {.text = Palette::kSettingsShortcutConflict}},
        QString("border: none; font-size: %1px; padding: 0px 4px;").arg(fontPixels));
}

QString shortcutKeyAreaStyleSheet(const QColor& background, const QColor& border, int radiusPixels)
{
    return StyleSheet::fill(background, "QWidget#keyArea",
                            StyleSheet::radius(radiusPixels) + " " + StyleSheet::border(1, border));
}

QString guideScrollStyleSheet()
{
    return StyleSheet::clear("QScrollArea", "border: none;")
           + StyleSheet::clear("QScrollArea > QWidget > QWidget")
           + StyleSheet::scrollArea(
               {.handle = Palette::kScrollHandle, .width = 6, .handleRadius = 3, .area = false});
}

int wrappedHeight(const QLabel* description, int width)
{
    if (description->text().isEmpty())
        return 0;
    description->ensurePolished();
    const QFontMetrics metrics(description->font());
    return metrics
        .boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::AlignLeft | Qt::TextWordWrap,
                      description->text())
        .height();
}

}
