#include "ui/style/FontManager.h"

#include <QFontDatabase>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

/// The first of `names` that the font database itself says is installed; empty when none is.
QString firstInstalled(const QStringList& names)
{
    for (const QString& name : names) {
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return {};
}

}

// The families are looked up in one list of what is installed; each style must still get the
// family that asking the font database name by name would give.
TEST(FontManager, EachStyleGetsTheFirstInstalledNameOfItsTypeface)
{
    const QStringList sans{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")};
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC")};
    const struct {
        FontManager::Style style;
        const QStringList& names;
    } cases[] = {
        {FontManager::Regular, sans},       {FontManager::Medium, sans},
        {FontManager::Bold, sans},          {FontManager::DisplaySemiBold, sans},
        {FontManager::DisplayBold, sans},   {FontManager::SerifHeavy, serif},
        {FontManager::DisplayMedium, sans}, {FontManager::SerifSemiBold, serif},
    };
    FontManager::loadFonts();
    for (const auto& [style, names] : cases) {
        const QString expected = firstInstalled(names);
        EXPECT_EQ(FontManager::family(style), expected) << "style " << int(style);
    }
    // The desktop the tests run in has both typefaces: the comparison above is not one of
    // empty names.
    EXPECT_FALSE(FontManager::family(FontManager::Regular).isEmpty());
    EXPECT_FALSE(FontManager::family(FontManager::SerifHeavy).isEmpty());
}
