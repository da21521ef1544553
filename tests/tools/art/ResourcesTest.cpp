/*
 * Checks the pictures and sounds compiled into the program as Qt resources. The names that must
 * exist come from a list in the checkout and from a scan of the sources; other tests walk the
 * resource tree itself and look at the contents. Missing names and blank pictures are joined into
 * one string that must be empty, so a single run reports them together. Empty sets of names are
 * failures of their own, since checking nothing would otherwise pass.
 */
#include "support/BuildFolders.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString checkoutPath(const char* relative)
{
    return QString::fromStdString((test::sourceFolder() / relative).string());
}

const QString kSources = checkoutPath("src");
const QString kNamesFile = checkoutPath("tests/tools/art/resource_names.txt");

// Both `qrc:/audio/a.mp3` and `:/audio/a.mp3` capture `audio/a.mp3`. A name completed at run time,
// such as one with `%1` in it, does not match, because `%` is not among the allowed characters.
const QRegularExpression kNamedResource(
    R"((?:qrc)?:/((?:Lumiaro/resources|audio)/[A-Za-z0-9_./@-]+\.(?:png|jpe?g|gif|webp|svg|mp3|wav))\b)");

QStringList namesOnTheList()
{
    QFile file(kNamesFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << kNamesFile.toStdString();
    QStringList names;
    QTextStream lines(&file);
    while (!lines.atEnd()) {
        // A name is used as written, with no prefix added, unlike those found in the sources.
        const QString line = lines.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            names << line;
    }
    return names;
}

/// Every whole picture or sound name written in the program's sources.
QStringList namesInTheSources()
{
    QStringList names;
    QDirIterator files(kSources, {"*.cpp", "*.h", "*.qml", "*.js", "*.html"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : kNamedResource.globalMatch(text))
            names << ":/" + match.captured(1);
    }
    // A name written in several places would otherwise be reported once for each.
    names.removeDuplicates();
    return names;
}

QStringList builtFiles(const QString& root, const QStringList& patterns)
{
    QStringList names;
    QDirIterator files(root, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << files.next();
    // Sorted so that failures are listed in the same order from run to run.
    names.sort();
    return names;
}

QStringList missing(const QStringList& names)
{
    QStringList absent;
    std::copy_if(names.begin(), names.end(), std::back_inserter(absent),
                 [](const QString& name) { return !QFile::exists(name); });
    return absent;
}

/// Why a picture would show as nothing or as a flat box; empty when it is fine.
QString blankness(const QImage& loaded)
{
    if (loaded.isNull() || loaded.width() == 0 || loaded.height() == 0)
        return "does not load";
    // One known layout lets each row be read as `QRgb`, and without premultiplying, the colours do
    // not depend on the alpha.
    const QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
    // The ranges start inside out, so the first visible pixel sets both ends of each.
    int low[4] = {255, 255, 255, 255}, high[4] = {0, 0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int channels[4] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x])};
            // The colour stored in a fully transparent pixel is never seen, so it must not widen
            // the ranges.
            if (channels[3] == 0)
                continue;
            for (int c = 0; c < 4; ++c) {
                low[c] = std::min(low[c], channels[c]);
                high[c] = std::max(high[c], channels[c]);
            }
        }
    }
    // Only visible pixels raise `high[3]`, so 0 means that there were none.
    if (high[3] == 0)
        return "is fully transparent";
    // Alpha counts like a colour: a white shape with soft edges has no spread in red, green or
    // blue, but alpha from 10 to 255 spreads 245 and passes.
    int spread = 0;
    for (int c = 0; c < 4; ++c)
        spread = std::max(spread, high[c] - low[c]);
    // The widest range decides. Values from 100 to 107 spread 7 and count as flat; 100 to 108
    // spread 8 and pass.
    return spread < 8 ? "is one flat colour" : QString();
}

}

TEST(ArtResources, EveryNameOnTheListIsBuilt)
{
    const QStringList names = namesOnTheList();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(missing(names).join('\n').toStdString(), "");
}

TEST(ArtResources, EveryPictureAndSoundTheSourcesNameIsBuilt)
{
    const QStringList names = namesInTheSources();
    ASSERT_FALSE(names.isEmpty()) << "no resource names found under " << kSources.toStdString();
    EXPECT_EQ(missing(names).join('\n').toStdString(), "");
}

TEST(ArtResources, EveryPictureLoadsAndShowsSomething)
{
    const QStringList pictures =
        builtFiles(":/Lumiaro/resources", {"*.png", "*.jpg", "*.jpeg", "*.webp"});
    // A wrong folder or pattern would find few pictures or none, and the loop below would then
    // pass without testing much.
    ASSERT_GT(pictures.size(), 20);
    QStringList faults;
    for (const QString& name : pictures)
        if (const QString fault = blankness(QImage(name)); !fault.isEmpty())
            faults << name + " " + fault;
    EXPECT_EQ(faults.join('\n').toStdString(), "");
}

TEST(ArtResources, BlanknessCatchesEmptyAndFlatPictures)
{
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage grey(16, 16, QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    QImage marked = grey;
    // One white pixel lifts red, green and blue from 128 to 255, a spread of 127, which is enough.
    marked.setPixelColor(3, 3, Qt::white);
    EXPECT_EQ(blankness(QImage()).toStdString(), "does not load");
    EXPECT_EQ(blankness(clear).toStdString(), "is fully transparent");
    EXPECT_EQ(blankness(grey).toStdString(), "is one flat colour");
    EXPECT_EQ(blankness(marked).toStdString(), "");
}

TEST(ArtResources, SoundsAreEncodedCues)
{
    const QStringList sounds = builtFiles(":/audio", {"*.mp3", "*.wav"});
    ASSERT_FALSE(sounds.isEmpty());
    for (const QString& name : sounds) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = file.readAll();
        // This also keeps the fixed offsets read below inside the data.
        ASSERT_GT(data.size(), 2000) << name.toStdString();
        if (name.endsWith(".wav")) {
            // A WAV file opens with a RIFF tag of four bytes and a length of four, so its form
            // type stands at offset 8.
            EXPECT_TRUE(data.startsWith("RIFF") && data.mid(8, 4) == "WAVE") << name.toStdString();
        } else {
            // An MPEG audio frame starts with eleven set bits: 0xFF, then the top three of the
            // next byte, so 0xFB passes. A file may also open with an ID3 tag instead.
            const bool frameSync = uchar(data[0]) == 0xFF && (uchar(data[1]) & 0xE0) == 0xE0;
            EXPECT_TRUE(frameSync || data.startsWith("ID3")) << name.toStdString();
        }
    }
}

TEST(ArtResources, ApplicationIconComesInEverySize)
{
    for (const int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // An icon that is missing loads as a null image of size 0 x 0, so the size check catches
        // that too.
        const QImage icon(QString(":/Lumiaro/resources/app_icon_%1.png").arg(side));
        EXPECT_EQ(icon.size(), QSize(side, side)) << side;
    }
    EXPECT_EQ(QImage(":/Lumiaro/resources/app_icon.png").size(), QSize(256, 256));
}

TEST(ArtResources, EachBuiltInCharactersRoomShowsItsCharacter)
{
    // The default skin of a built-in character shows its built-in room: the room must hold the
    // character, ringed in white left of the chat (centre 580, 440 and radius 304 of 1920 x 1080).
    constexpr double kCentreX = 580.0 / 1920, kCentreY = 440.0 / 1080, kRadius = 304.0 / 1920;
    for (int index = 1; index <= 3; ++index) {
        const QString name = QString(":/Lumiaro/resources/chat_room_bg_%1.png").arg(index);
        const QImage room(name);
        ASSERT_FALSE(room.isNull()) << name.toStdString();
        // Fractions let the room be stored at another size of the same shape. At 1920 x 1080 the
        // points looked at are (276, 440), (884, 440) and (580, 136).
        const double cx = kCentreX * room.width(), cy = kCentreY * room.height();
        const double r = kRadius * room.width();
        for (const QPointF rim : {QPointF(cx - r, cy), QPointF(cx + r, cy), QPointF(cx, cy - r)}) {
            const QColor pixel = room.pixelColor(rim.toPoint());
            // The darkest channel decides, so a bright but coloured pixel such as (255, 220, 90)
            // fails, and only something near white passes.
            EXPECT_GT(std::min({pixel.red(), pixel.green(), pixel.blue()}), 200)
                << name.toStdString() << " has no figure at " << rim.x() << "," << rim.y();
        }
    }
}
