/*
 * Tests the helpers that encode, scale, shade, blur and animate images. Inputs are built in memory
 * with known pixels, so results can be checked by size, by colour at chosen points, or by cache
 * key where the question is whether a copy was reused. The movie tests share one process-wide
 * cache: they remove the entries they add, because a leftover would upset the size and ticking
 * checks of another test. They also need the event loop to run, as frames advance and views
 * repaint from it.
 */
#include "ui/animation/MovieFrameCache.h"
#include "ui/codec/JpegUtils.h"
#include "ui/paint/Blur.h"
#include "ui/paint/CachedShadow.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/paint/Pixmaps.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A black and white frame of `size`, in the capture's B, G, R, A bytes.
std::vector<uchar> checkerFrame(QSize size)
{
    // Four bytes per pixel with no padding between rows; the first factor is widened so that the
    // product is not computed in int.
    std::vector<uchar> pixels(std::size_t(size.width()) * size.height() * 4);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Squares are 8 pixels wide. Pixel (2, 2) gives 0 + 0, even, so black; pixel (10, 2)
            // gives 1 + 0, odd, so white.
            const uchar value = (x / 8 + y / 8) % 2 ? 255 : 0;
            uchar* pixel = &pixels[(std::size_t(y) * size.width() + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    return pixels;
}

/// A GIF of `frames` 1 × 1 frames, alternating black and white, played once or for ever.
QByteArray animatedGif(int frames, bool looping = false)
{
    // The lengths are passed explicitly here and below because the data contains zero bytes, at
    // which a plain C string would end. Change a literal and its length together.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif.append("\x00\x00\x00\xff\xff\xff", 6);
    if (looping)
        gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xf9\x04\x00\x02\x00\x00\x00", 8);
        gif.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        gif.append(i % 2 ? QByteArray("\x02\x02\x4c\x01\x00", 5)
                         : QByteArray("\x02\x02\x44\x01\x00", 5));
    }
    gif.append('\x3b');
    return gif;
}

// A valid picture with a single frame, for showing that the movie cache turns down what does not
// move.
QByteArray stillPng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}

TEST(JpegUtils, EncodesFramesOfAnySizeAndRefusesNone)
{
    // A single pixel, a size that is no multiple of the 8-pixel squares, and an ordinary frame.
    for (const QSize size : {QSize(1, 1), QSize(33, 17), QSize(640, 360)}) {
        const auto pixels = checkerFrame(size);
        const QByteArray jpeg = JpegUtils::encodeBgra(pixels.data(), size.width(), size.height());
        ASSERT_FALSE(jpeg.isEmpty()) << size.width() << "x" << size.height();
        EXPECT_TRUE(jpeg.startsWith("\xff\xd8\xff")) << "not a JPEG file";
        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        ASSERT_EQ(decoded.size(), size);
        // Narrower frames have no full white square to sample. The points lie inside their
        // squares, away from the edges, and the limits leave room because JPEG is lossy.
        if (size.width() >= 16) {
            EXPECT_LT(qGray(decoded.pixel(2, 2)), 40) << "the black square came out light";
            EXPECT_GT(qGray(decoded.pixel(10, 2)), 215) << "the white square came out dark";
        }
    }
    const auto pixels = checkerFrame({4, 4});
    // A null buffer, a zero width and a negative height must each give empty bytes, without the
    // pixels being read.
    EXPECT_TRUE(JpegUtils::encodeBgra(nullptr, 4, 4).isEmpty());
    EXPECT_TRUE(JpegUtils::encodeBgra(pixels.data(), 0, 4).isEmpty());
    EXPECT_TRUE(JpegUtils::encodeBgra(pixels.data(), 4, -1).isEmpty());
}

TEST(JpegUtils, TwoThreadsEncodingAtOnceEachGetTheirOwnFrame)
{
    const QSize size(320, 240);
    const auto frame = checkerFrame(size);
    // Both reference results are made on this thread before the workers start, so they cannot be
    // affected by concurrent encoding.
    const QByteArray expected = JpegUtils::encodeBgra(frame.data(), size.width(), size.height());
    std::vector<uchar> white(frame.size(), 255);
    const QByteArray expectedWhite =
        JpegUtils::encodeBgra(white.data(), size.width(), size.height());

    QByteArray results[2];
    // The lambdas capture by reference, so the frames and results must outlive the threads. Each
    // worker writes its own element of the array and only reads its frame, so the test itself
    // needs no lock.
    std::unique_ptr<QThread> workers[2] = {
        std::unique_ptr<QThread>(QThread::create([&] {
            // Repeated to make it likely that the two encoders really overlap; the last result is
            // the one compared.
            for (int i = 0; i < 20; ++i)
                results[0] = JpegUtils::encodeBgra(frame.data(), size.width(), size.height());
        })),
        std::unique_ptr<QThread>(QThread::create([&] {
            for (int i = 0; i < 20; ++i)
                results[1] = JpegUtils::encodeBgra(white.data(), size.width(), size.height());
        })),
    };
    for (auto& worker : workers)
        worker->start();
    // Both threads have to finish before the results are read, or the comparison would race with
    // the writes.
    for (auto& worker : workers)
        worker->wait();
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(results[1], expectedWhite);
}

TEST(FitImageDisplaySize, ShrinksIntoItsBoxKeepingTheShapeAndNeverBelowForty)
{
    const QSize landscape(342, 192);
    const QSize portrait(108, 192);
    // 1000 × 100 shrinks by 0.342 to 342 × 34.2, and the height is then raised to 40, so the
    // minimum wins over the shape. 30 × 20 becomes 40 × 40 for the same reason, while 300 × 150
    // already fits and is not enlarged. A square goes by the landscape box, hence 192 × 192. Scale
    // 0.0 acts as 0.6: 342 × 192 becomes 205.2 × 115.2, shown as 205 × 115. A side of zero or less
    // gives the invalid size (-1, -1).
    const struct {
        QSize source;
        double scale;
        QSize shown;
    } cases[] = {
        {{1920, 1080}, 1.0, {342, 192}}, {{1080, 1920}, 1.0, {108, 192}},
        {{30, 20}, 1.0, {40, 40}},       {{300, 150}, 1.0, {300, 150}},
        {{1000, 100}, 1.0, {342, 40}},   {{400, 400}, 1.0, {192, 192}},
        {{100, 1000}, 1.0, {40, 192}},   {{1920, 1080}, 0.0, {205, 115}},
        {{1920, 1080}, 0.5, {171, 96}},  {{0, 100}, 1.0, {-1, -1}},
        {{100, -1}, 1.0, {-1, -1}},
    };
    for (const auto& [source, scale, shown] : cases)
        EXPECT_EQ(fitImageDisplaySize(source, landscape, portrait, scale), shown)
            << source.width() << "x" << source.height() << " at " << scale;
}

TEST(SmoothlyScaled, KeepsASmallCopyWhileItsSourceIsUnchanged)
{
    QPixmap source(200, 100);
    source.fill(Qt::red);
    const QPixmap first = smoothlyScaled(source, {50, 50}, Qt::KeepAspectRatio, 2.0);
    // The box counts in device pixels: 200 × 100 fits 50 × 50 as 50 × 25, and the ratio is only
    // recorded on the result, not multiplied in.
    EXPECT_EQ(first.size(), QSize(50, 25));
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    // Equal cache keys mean both pixmaps share the same data, so the second call reused the kept
    // copy.
    EXPECT_EQ(smoothlyScaled(source, {50, 50}, Qt::KeepAspectRatio, 2.0).cacheKey(),
              first.cacheKey());

    // Another ratio, shape rule or size is another copy.
    EXPECT_EQ(smoothlyScaled(source, {50, 50}, Qt::KeepAspectRatio, 1.0).devicePixelRatio(), 1.0);
    EXPECT_EQ(smoothlyScaled(source, {50, 50}, Qt::IgnoreAspectRatio, 2.0).size(), QSize(50, 50));
    EXPECT_EQ(smoothlyScaled(source, {40, 40}, Qt::KeepAspectRatio, 2.0).size(), QSize(40, 20));

    // Painting on a pixmap changes its cache key, so the kept red copy no longer matches and a
    // blue one has to be made. The red copy handed out earlier must stay as it was.
    source.fill(Qt::blue);
    const QPixmap repainted = smoothlyScaled(source, {50, 50}, Qt::KeepAspectRatio, 2.0);
    EXPECT_EQ(repainted.toImage().pixelColor(25, 12), QColor(Qt::blue));
    EXPECT_EQ(first.toImage().pixelColor(25, 12), QColor(Qt::red));

    // A large copy is made afresh each time, and still right.
    const QPixmap large = smoothlyScaled(source, {1000, 600}, Qt::IgnoreAspectRatio, 1.0);
    EXPECT_EQ(large.size(), QSize(1000, 600));
    EXPECT_NE(smoothlyScaled(source, {1000, 600}, Qt::IgnoreAspectRatio, 1.0).cacheKey(),
              large.cacheKey());
    // A null source gives a null result rather than an empty picture of the wanted size.
    EXPECT_TRUE(smoothlyScaled(QPixmap(), {10, 10}, Qt::IgnoreAspectRatio, 1.0).isNull());
}

TEST(PaintCachedShadow, DrawsASoftShadowAroundTheShapeAndNothingForEmptyInput)
{
    QImage canvas(120, 100, QImage::Format_ARGB32_Premultiplied);
    // Clears the canvas first, so that shadows do not add up between draws and a draw that does
    // nothing leaves alpha 0. The painter ends with the lambda, before the pixels are read.
    const auto draw = [&](const QRectF& rect, const QColor& color, int blur) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintCachedShadow(&painter, rect, 8.0, color, blur);
    };
    const auto alphaAt = [&](int x, int y) { return qAlpha(canvas.pixel(x, y)); };

    draw({20, 20, 80, 60}, QColor(0, 0, 0, 51), 6);
    // The shape covers x from 20 to 100 and y from 20 to 80. (60, 50) is its middle and should
    // come near the colour's alpha of 51; (17, 50) lies 3 pixels outside the left edge, within the
    // blur of 6; (5, 5) is 15 pixels away in both directions.
    EXPECT_GT(alphaAt(60, 50), 40) << "the middle of the shape is not shaded";
    EXPECT_GT(alphaAt(17, 50), 0) << "the shadow does not spread beyond the shape";
    EXPECT_LT(alphaAt(17, 50), alphaAt(60, 50)) << "the edge is not softer than the middle";
    EXPECT_EQ(alphaAt(5, 5), 0) << "the shadow reaches too far";

    // The second draw of the same shadow comes from the cache and looks the same.
    const QImage first = canvas.copy();
    draw({20, 20, 80, 60}, QColor(0, 0, 0, 51), 6);
    EXPECT_EQ(canvas, first);

    // Each case empties one input and keeps the other two usable: no width, no alpha, no blur.
    for (const auto& [rect, color, blur] :
         {std::tuple{QRectF(20, 20, 0, 60), QColor(0, 0, 0, 51), 6},
          std::tuple{QRectF(20, 20, 80, 60), QColor(0, 0, 0, 0), 6},
          std::tuple{QRectF(20, 20, 80, 60), QColor(0, 0, 0, 51), 0}}) {
        draw(rect, color, blur);
        EXPECT_EQ(alphaAt(60, 50), 0) << "drew for an empty shape, colour or blur";
    }
    // There is nothing to compare here; the call only has to return without using the null
    // painter.
    paintCachedShadow(nullptr, {0, 0, 10, 10}, 2, Qt::black, 2);
}

TEST(BlurImage, KeepsAnUnblurredImageAsItIsAndBlursTheLastRowToo)
{
    // Only two rows, with the one white pixel in the last. Row 0 can become lighter only if the
    // vertical pass reads that last row.
    QImage source(8, 2, QImage::Format_RGB32);
    source.fill(Qt::black);
    source.setPixel(0, 1, qRgb(255, 255, 255));
    const QImage same = blurImage(source, 0);
    // With radius 0 even the format must stay; a real blur returns premultiplied ARGB instead.
    EXPECT_EQ(same.format(), QImage::Format_RGB32);
    EXPECT_EQ(same, source);

    const QImage blurred = blurImage(source, 4);
    EXPECT_EQ(blurred.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(qRed(blurred.pixel(0, 0)), 0) << "the column pass left out the last row";
    EXPECT_LT(qRed(blurred.pixel(0, 1)), 255);
}

TEST(MovieFrameCache, PlaysEachAnimationOnceAndTicksOnlyWhileOneIsKept)
{
    MovieFrameCache& cache = MovieFrameCache::instance();
    EXPECT_FALSE(cache.ensure("still", stillPng()));
    EXPECT_FALSE(cache.frame("still"));
    EXPECT_FALSE(cache.ensure("", animatedGif(10)));

    ASSERT_TRUE(cache.ensure("first", animatedGif(10)));
    // Asking again for a known key succeeds without adding an entry, which the size of 1 confirms.
    EXPECT_TRUE(cache.ensure("first", animatedGif(10)));
    EXPECT_EQ(cache.size(), 1);
    const auto frame = cache.frame("first");
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->pixmap.isNull());
    EXPECT_EQ(frame->naturalSize, QSize(1, 1));
    EXPECT_TRUE(cache.isTicking());

    // Together with "first" this is one entry more than the limit, so exactly the oldest has to
    // give way and "more 1" stays.
    for (int i = 1; i <= MovieFrameCache::kMaxEntries; ++i)
        ASSERT_TRUE(cache.ensure(QString("more %1").arg(i), animatedGif(2)));
    EXPECT_EQ(cache.size(), MovieFrameCache::kMaxEntries);
    EXPECT_FALSE(cache.frame("first")) << "the oldest animation was kept past the limit";
    EXPECT_TRUE(cache.frame("more 1"));
    EXPECT_TRUE(cache.isTicking());

    for (int i = 1; i <= MovieFrameCache::kMaxEntries; ++i)
        cache.remove(QString("more %1").arg(i));
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(cache.isTicking()) << "the clock runs without an animation";
}

TEST(MovieFrameCache, RepaintsItsLiveViewsWhenAFrameChanges)
{
    class CountingView : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    MovieFrameCache& cache = MovieFrameCache::instance();
    CountingView view;
    view.resize(40, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Registered and then destroyed while the cache still runs: the next frame change must not
    // touch the dead view.
    auto gone = std::make_unique<QWidget>();
    cache.registerView(&view);
    cache.registerView(gone.get());
    gone.reset();

    ASSERT_TRUE(cache.ensure("blinking", animatedGif(4)));
    const int before = view.paints;
    // Asks for at least two further paints, so a single late paint from showing the window is not
    // taken for animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.paints > before + 1; }));
    cache.remove("blinking");
}

TEST(MovieFrameCache, RestsWhileNoViewIsShownAndGoesOnWhenOnePaints)
{
    // As the chat's bubbles do: a view registers itself each time it paints.
    class PaintingView : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            // Registering while painting is what wakes a resting cache: once shown, the view
            // paints, and the clock starts again without the test calling anything.
            MovieFrameCache::instance().registerView(this);
            ++paints;
        }
    };

    MovieFrameCache& cache = MovieFrameCache::instance();
    PaintingView view;
    view.resize(40, 40);
    cache.registerView(&view);
    // The animation loops, so it cannot run out by itself; if the clock stops, it is because no
    // view is visible.
    ASSERT_TRUE(cache.ensure("resting", animatedGif(4, true)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.isTicking(); }))
        << "the clock ticks for a view that is not shown";
    EXPECT_FALSE(cache.isPlaying("resting")) << "a movie plays for a view that is not shown";

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(cache.isTicking());
    EXPECT_TRUE(cache.isPlaying("resting"));
    // Counted after the restart, so the three paints waited for must come from frames that moved
    // on after it.
    const int before = view.paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints > before + 2; }));

    view.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.isTicking(); }));
    EXPECT_FALSE(cache.isPlaying("resting"));
    cache.remove("resting");
}
