#include "ui/style/FontManager.h"

#include "core/log/Log.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFuture>
#include <QtConcurrentRun>

#include <algorithm>
#include <array>
#include <optional>

namespace FontManager {
namespace {

constexpr const char* kTag = "FontManager";

/// The names under which systems install one typeface.
using Families = std::array<const char*, 2>;
constexpr Families kSans{"Noto Sans CJK SC", "Noto Sans SC"};
constexpr Families kSerif{"Noto Serif CJK SC", "Noto Serif SC"};

struct Row {
    Families families;
    const char* styleName;
    QFont::Weight weight;
};

constexpr std::array<Row, 8> kTable{{
    {kSans, "Regular", QFont::Normal},
    {kSans, "Medium", QFont::Medium},
    {kSans, "Bold", QFont::Bold},
    {kSans, "SemiBold", QFont::DemiBold},
    {kSans, "Bold", QFont::Bold},
    {kSerif, "Heavy", QFont::Black},
    {kSans, "Medium", QFont::Medium},
    {kSerif, "SemiBold", QFont::DemiBold},
}};

std::optional<QStringList> installedFamilies;

/// The table names real families: one look at what is installed answers for most of them, where
/// asking family by family would run the system's alias substitution each time. A name the list
/// does not hold as it stands (a family that two makers installed is listed as "Name [Maker]") is
/// asked for as before.
bool installedFamily(const char* name, const QStringList& installed)
{
    return installed.contains(QLatin1String(name), Qt::CaseInsensitive)
           || QFontDatabase::hasFamily(QLatin1String(name));
}

QString findFamily(const Row& row, const QStringList& installed)
{
    for (const char* name : row.families) {
        if (installedFamily(name, installed)) {
            writeLog(LogInfo, kTag, "loaded %s -> %s", row.styleName, name);
            return name;
        }
    }
    writeLog(LogWarning, kTag, "failed to load font: %s", row.families.front());
    return {};
}

QFuture<void> readingAhead;

}

void readInstalledFontsAhead()
{
    // The font database guards itself: a query on the GUI thread waits for this reading instead of
    // starting its own.
    if (!readingAhead.isValid())
        readingAhead = QtConcurrent::run([] { QFontDatabase::families(); });
}

void finishReadingFontsAhead()
{
    if (readingAhead.isValid())
        readingAhead.waitForFinished();
}

bool loadFonts()
{
    if (installedFamilies)
        return true;
    installedFamilies.emplace();
    const QStringList installed = QFontDatabase::families();
    for (const Row& row : kTable)
        installedFamilies->append(findFamily(row, installed));
    return !installedFamilies->contains(QString());
}

QString family(int style)
{
    loadFonts();
    return installedFamilies->value(style);
}

QFont font(int style, int pixelSize)
{
    const Row& row = kTable.at(style);
    QFont font;
    if (const QString name = family(style); !name.isEmpty())
        font.setFamily(name);
    font.setStyleName(row.styleName);
    font.setWeight(row.weight);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool ApplyAsDefault(int style, int pixelSize)
{
    if (family(style).isEmpty()) {
        writeLog(LogWarning, kTag, "ApplyAsDefault skipped: font not loaded (style=%d)", style);
        return false;
    }
    QApplication::setFont(font(style, pixelSize));
    return true;
}

}

QFont AlibabaPuHuiTi3Family(int pixelSize)
{
    return FontManager::font(FontManager::DisplayMedium, pixelSize);
}
