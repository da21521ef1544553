/*
 * Checks which addresses count as web addresses, and that a decode for a box covers that box.
 */
#include "ui/imagekit/ImageBytes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using lumiaro::decodeImageScaled;
using lumiaro::isHttpUrl;

TEST(ImageHelpers, TellRemoteAddressesAndDecodeToCoverABox)
{
    // The scheme is matched whatever its case.
    const struct {
        const char* text;
        bool remote;
    } urls[] = {{"HTTPS://host/a.png", true},
                {"http://x", true},
                {"ftp://host/a.png", false},
                {"/tmp/a.png", false}};
    for (const auto& u : urls)
        EXPECT_EQ(isHttpUrl(QString::fromUtf8(u.text)), u.remote) << u.text;

    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // Covering takes the larger of 200/1000 and 200/500, which is 0.4: the height fits exactly and
    // the width overhangs at 400.
    EXPECT_EQ(decodeImageScaled(png, QSize(200, 200)).size(), QSize(400, 200));
    EXPECT_TRUE(decodeImageScaled(QByteArray("not a picture"), QSize(10, 10)).isNull());
}
