#include "Pictures.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace test;

namespace {

bool showsRed(QWidget& widget)
{
    const QImage shot = widget.grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (const QColor pixel = shot.pixelColor(x, y); pixel.red() > 200 && pixel.blue() < 60)
                return true;
    return false;
}

}

TEST(MappedImageTextWidget, FetchesHttpsPicturesOnceAndNeverRetriesAFailedOne)
{
    LocalServer server;
    const QUrl coin = hostPicture(server, "coin.png", encoded(twoTone({36, 36}, 1.0), "png"));
    const QUrl gone = missingPicture(server, "gone.png");
    QWidget window;
    window.resize(1920, 200);
    MappedImageTextWidget text(&window, "价格 [coin] 与 [gone]",
                               {{"[coin]", coin.toString()}, {"[gone]", gone.toString()}},
                               {.width = 400, .imageSize = 18});
    window.show();
    ASSERT_TRUE(waitUntil([&] { return showsRed(text); }, 30s)) << "the picture never showed";
    ASSERT_TRUE(waitUntil([&] { return requestsFor(server, "gone.png") == 1; }));

    window.resize(1600, 200);
    window.resize(1920, 200);
    runEventsFor(200ms);
    EXPECT_EQ(requestsFor(server, "coin.png"), 1);
    EXPECT_EQ(requestsFor(server, "gone.png"), 1) << "a failed picture was asked for again";
}

TEST(MappedImageTextWidget, ShowsLocalPicturesNamedByPathOrByFileAddress)
{
    const QString path = writeFile(QDir(scratchFolder()).filePath("local-coin.png"),
                                   encoded(twoTone({36, 36}, 1.0), "png"));
    for (const QString& source : {path, QUrl::fromLocalFile(path).toString()}) {
        QWidget window;
        window.resize(1920, 200);
        MappedImageTextWidget text(&window, "[coin]", {{"[coin]", source}},
                                   {.width = 100, .imageSize = 18});
        window.show();
        EXPECT_TRUE(showsRed(text)) << source.toStdString();
    }
}

TEST(MappedImageTextWidget, StaysUnscaledUntilItsWindowHasAWidth)
{
    QWidget window;
    window.resize(0, 200);
    MappedImageTextWidget text(&window, "12", {}, {.width = 400, .imageSize = 18});
    EXPECT_EQ(text.sizeHint().width(), 1) << "scaled for a window without a width";

    window.resize(960, 200);
    window.show();
    EXPECT_EQ(text.sizeHint().width(), 200);
    EXPECT_EQ(text.width(), 200);
}

TEST(MappedImageTextWidget, FetchesAPictureThatTheEllipsisCutOff)
{
    LocalServer server;
    const QUrl coin = hostPicture(server, "cut-coin.png", encoded(twoTone({36, 36}, 1.0), "png"));
    QWidget window;
    window.resize(1920, 200);
    MappedImageTextWidget text(&window, "一二三四五六七八九十[coin]", {{"[coin]", coin.toString()}},
                               {.width = 60, .imageSize = 18, .maxLines = 1});
    window.show();
    EXPECT_TRUE(waitUntil([&] { return requestsFor(server, "cut-coin.png") == 1; }))
        << "a picture of the text was never asked for";
}
