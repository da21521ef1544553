/*
 * Tests the background of a page: how a picture is cropped to cover it, which picture it shows for
 * a file or a remote address, how its corners are cut and how an opacity fade ends. The test
 * pictures have one colour, so a single pixel tells which source won. Files are checked straight
 * after they are set, while remote pictures wait in HeldLoads, which installs itself as the image
 * loader until the test delivers them by address. The test of the start pictures depends on the
 * order of its warm() and keep() calls.
 */
#include "ui/imagekit/ImageBinding.h"
#include "ui/imagekit/StartPictures.h"
#include "ui/page/PageBackgroundWidget.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using lumiaro::coverSourceRect;
using lumiaro::PageBackgroundWidget;

QPixmap filled(QColor colour, QSize size = {32, 18})
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

/// Answers loads when told to, in any order, as the network would.
class HeldLoads {
public:
    HeldLoads()
    {
        setImageLoader([this](const ImageRequest& request, QObject*,
                              std::function<void(const ImageResult&)> deliver) {
            ImageCancelToken token = ImageCancelToken::create(++m_nextId);
            // Held under the address as QUrl writes it, with its scheme in lower case, so a
            // picture asked for with HTTPS in capitals is delivered under https. A second request
            // for one address replaces the first.
            m_pending[request.source.toString()] = {token, std::move(deliver)};
            lastRequest = request;
            return token;
        });
    }
    ~HeldLoads() { setImageLoader({}); }

    // Runs the callback directly, without the event loop. An address that was never asked for
    // throws from at().
    void deliver(const QString& url, const QImage& image)
    {
        auto& [token, deliver] = m_pending.at(url);
        if (!token.isCancelled())
            deliver(ImageResult{image});
    }

    ImageRequest lastRequest;

private:
    quint64 m_nextId = 0;
    std::map<QString, std::pair<ImageCancelToken, std::function<void(const ImageResult&)>>>
        m_pending;
};

}

// 1920 × 1080 into a square keeps the full height, so 1080 columns stay and start at (1920 - 1080)
// / 2 = 420. Into 1600 × 600 the full width stays with 1920 × 600 / 1600 = 720 rows, from (1080 -
// 720) / 2 = 180.
TEST(PageBackground, CropsThePictureToCoverTheWidget)
{
    const struct {
        QSize picture;
        QSize target;
        QRect source;
    } cases[] = {
        {{1920, 1080}, {1000, 1000}, {420, 0, 1080, 1080}},
        {{1920, 1080}, {1600, 600}, {0, 180, 1920, 720}},
        {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
        {{100, 1}, {50, 1}, {25, 0, 50, 1}},
    };
    for (const auto& [picture, target, source] : cases)
        EXPECT_EQ(coverSourceRect(picture, target), source)
            << target.width() << "x" << target.height();
}

TEST(PageBackground, ShowsTheBuiltInPictureWithoutASource)
{
    PageBackgroundWidget background(nullptr);
    ASSERT_FALSE(background.picture().isNull());
    const qint64 builtin = background.picture().cacheKey();
    background.setBackgroundImage("/no/such/picture.png");
    EXPECT_TRUE(background.picture().isNull());
    background.setBackgroundImage("");
    EXPECT_EQ(background.picture().cacheKey(), builtin);
}

TEST(PageBackground, PaintsAFilesPictureFromItsFirstPaintAndTheNewestOneSet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto saved = [&](const char* name, QColor colour) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(filled(colour).save(path));
        return path;
    };
    const QString red = saved("red.png", Qt::red);
    const QString green = saved("green.png", Qt::green);
    const auto painted = [](PageBackgroundWidget& background) {
        QImage shot(background.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // With no flags the window background is left out, so a spot the widget does not paint
        // itself stays transparent.
        background.render(&shot, {}, {}, QWidget::RenderFlags());
        return shot.pixelColor(16, 9);
    };

    PageBackgroundWidget background(nullptr);
    background.resize(32, 18);
    background.setBackgroundImage(red);
    EXPECT_EQ(painted(background), QColor(Qt::red));
    background.setBackgroundImage(red);
    background.setBackgroundImage(green);
    EXPECT_EQ(background.picture().toImage().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(painted(background), QColor(Qt::green));
}

// Plays two starts. The first shows red from the file and keeps the list. The second decodes red
// ahead, then the file turns green with its length and time unchanged: a page that still shows red
// took the decoded picture. After the second keep() a new page reads the file again and shows
// green.
TEST(PageBackground, TakesTheFilesPictureThatTheStartDecodedAhead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString list = folder.filePath("start-pictures.txt");
    const QString path = folder.filePath("room.png");
    const auto encodedAs = [](QColor colour) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        filled(colour).save(&buffer, "png");
        return bytes;
    };
    QByteArray red = encodedAs(Qt::red);
    QByteArray green = encodedAs(Qt::green);
    // One length and one time of change: the page that shows red took the picture decoded ahead.
    const qsizetype length = std::max(red.size(), green.size());
    // PNG readers stop at the end mark of the picture, so zero bytes behind it change only the
    // file's length.
    red.resize(length, '\0');
    green.resize(length, '\0');
    const auto write = [&](const QByteArray& bytes, const QDateTime& modified) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush()); // Else the buffered write stamps the file again at its close.
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        ASSERT_EQ(QFileInfo(path).lastModified(QTimeZone::UTC), modified);
    };
    // A minute back, so that it differs from the time a plain write would leave, and the check in
    // write() would notice it.
    const QDateTime modified = QDateTime::currentDateTimeUtc().addSecs(-60);
    write(red, modified);
    lumiaro::startpictures::warm(list).waitForFinished();
    {
        PageBackgroundWidget page(nullptr);
        page.setBackgroundImage(path);
        ASSERT_EQ(page.picture().toImage().pixelColor(1, 1), QColor(Qt::red));
    }
    lumiaro::startpictures::keep(list);

    // Waited for before the file changes; a decode still running could read green.
    lumiaro::startpictures::warm(list).waitForFinished();
    write(green, modified);
    PageBackgroundWidget page(nullptr);
    page.setBackgroundImage(path);
    EXPECT_EQ(page.picture().toImage().pixelColor(1, 1), QColor(Qt::red));
    lumiaro::startpictures::keep(list);
    PageBackgroundWidget later(nullptr);
    later.setBackgroundImage(path);
    EXPECT_EQ(later.picture().toImage().pixelColor(1, 1), QColor(Qt::green));
}

TEST(PageBackground, ShowsOnlyTheNewestRemotePicture)
{
    HeldLoads loads;
    PageBackgroundWidget background(nullptr);
    background.resize(640, 360);
    const QPixmap preloaded = filled(Qt::blue);
    background.setBackgroundImage("HTTPS://pictures.test/first.jpg", preloaded);
    EXPECT_EQ(background.picture().cacheKey(), preloaded.cacheKey());
    EXPECT_EQ(loads.lastRequest.targetSize, QSize(640, 360));
    EXPECT_EQ(loads.lastRequest.aspectRatioMode, int(Qt::KeepAspectRatioByExpanding));
    background.setBackgroundImage("https://pictures.test/second.jpg");

    QImage second(64, 36, QImage::Format_RGB32);
    second.fill(Qt::red);
    loads.deliver("https://pictures.test/second.jpg", second);
    QImage first(64, 36, QImage::Format_RGB32);
    first.fill(Qt::green);
    loads.deliver("https://pictures.test/first.jpg", first);
    EXPECT_EQ(background.picture().toImage().pixelColor(1, 1), QColor(Qt::red));

    background.setBackgroundImage("https://pictures.test/broken.jpg");
    // A null image stands for a failed load, after which some picture has to stay; which one is
    // left open here.
    loads.deliver("https://pictures.test/broken.jpg", QImage());
    EXPECT_FALSE(background.picture().isNull());
}

TEST(PageBackground, LeavesTheCornersTransparentWhenRounded)
{
    QWidget parent;
    parent.resize(200, 120);
    PageBackgroundWidget background(&parent);
    background.resize(200, 120);
    background.setRoundedCorners(true, 8);
    QImage shot(background.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    background.render(&shot, {}, {}, QWidget::RenderFlags());
    // The point of this pixel nearest to the arc's centre at (8, 8) is (1, 1), 7 × √2 or about 9.9
    // away and so beyond the radius of 8: no trace of colour is allowed.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(199, 119)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(100, 60)), 255);
}

TEST(PageBackground, FadesAnEffectAndForgetsANullOne)
{
    EXPECT_EQ(lumiaro::fadeOpacity(nullptr, 0, 1, 100, QEasingCurve::Linear), nullptr);
    QWidget widget;
    auto* effect = new QGraphicsOpacityEffect(&widget);
    widget.setGraphicsEffect(effect);
    // The pointer turns null when the animation deletes itself, which the test takes as its end;
    // 5000 ms is only the limit for a fade of 50.
    QPointer<QPropertyAnimation> animation =
        lumiaro::fadeOpacity(effect, 0.0, 1.0, 50, QEasingCurve::OutCubic);
    ASSERT_TRUE(animation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation; }, 5000));
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
}
