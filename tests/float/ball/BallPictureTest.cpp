#include "float/ball/BallPicture.h"

#include "float/ball/DesktopPictures.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

const QString kResources = QStringLiteral(":/Lumiaro/resources/");
const QString kDefaultCharacter = QStringLiteral("A03a809d63b42845fd1cab955c6942ac7");

QImage pixelsOf(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage builtIn(const char* file)
{
    return pixelsOf(QPixmap(kResources + QLatin1String(file)));
}

// Each character gets its own built-in picture, or the common one; decoded on the worker or
// when first asked for, the pixels are the same.
TEST(BallPicture, EachCharacterShowsItsOwnPictureOrTheCommonOne)
{
    ASSERT_NE(builtIn(lumiaro::kDefaultCharacterPicture), builtIn(lumiaro::kCommonDesktopPicture));
    const struct {
        QString agent;
        const char* file;
    } cases[] = {
        {kDefaultCharacter, lumiaro::kDefaultCharacterPicture},
        {QStringLiteral("agent-without-picture"), lumiaro::kCommonDesktopPicture},
        {QString(), lumiaro::kCommonDesktopPicture},
    };
    for (const bool ahead : {false, true}) {
        for (const auto& [agent, file] : cases) {
            lumiaro::BallPicture picture;
            if (ahead)
                picture.decodeAhead();
            picture.choose(agent);
            EXPECT_TRUE(picture.pending()) << agent.toStdString();
            EXPECT_EQ(pixelsOf(picture.picture()), builtIn(file))
                << agent.toStdString() << " ahead=" << ahead;
            EXPECT_FALSE(picture.pending());
        }
    }
}

// The worker decodes the character chosen last, not one chosen before it.
TEST(BallPicture, ACharacterChosenWhileDecodingAheadIsTheOneShown)
{
    lumiaro::BallPicture picture;
    picture.choose(QStringLiteral("agent-without-picture"));
    picture.decodeAhead();
    picture.choose(kDefaultCharacter);
    EXPECT_EQ(pixelsOf(picture.picture()), builtIn(lumiaro::kDefaultCharacterPicture));
}

// A downloaded picture takes the built-in one's place until a character is chosen again.
TEST(BallPicture, ADownloadedPictureStaysUntilTheNextChoice)
{
    lumiaro::BallPicture picture;
    picture.choose(kDefaultCharacter);
    QPixmap downloaded(27, 54);
    downloaded.fill(Qt::red);
    picture.replace(downloaded);
    EXPECT_FALSE(picture.pending());
    EXPECT_EQ(pixelsOf(picture.picture()), pixelsOf(downloaded));

    picture.choose(kDefaultCharacter);
    EXPECT_EQ(pixelsOf(picture.picture()), builtIn(lumiaro::kDefaultCharacterPicture));
}

}
