#include "Pictures.h"
#include "support/server/Wait.h"
#include "ui/text/MappedImageTextWidget.h"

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
