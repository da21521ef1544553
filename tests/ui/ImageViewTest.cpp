/*
 * Checks how a picture travels from a request to a label or a view, with the loading replaced by a
 * loader that answers on the test's command. Binding a picture or setting a request calls the
 * installed loader, which queues the request; answer() then runs the delivery through the event
 * loop, and the test looks at the pixmap, the movie or the emitted signal. Requests are known by
 * the order they were made in, and an answered one stays queued, so indices run on through a test.
 * The loader must exist before the first load.
 */
#include "ui/imagekit/ImageView.h"
#include "ui/imagekit/ImageBinding.h"

#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

QImage solid(const QColor& color, QSize size = {8, 8})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

/// Stands in for the image kit: keeps the requests, and answers them when the test says so, by a
/// queued call as the kit does, unless the token or the context is gone by then.
class ScriptedLoader {
public:
    // The context is held by a QPointer, which reads null once the receiving object is destroyed,
    // and the token is a copy of the one handed to the caller, through which a cancel on that side
    // shows here.
    struct Pending {
        ImageRequest request;
        QPointer<QObject> context;
        std::function<void(const ImageResult&)> deliver;
        ImageCancelToken token;
    };

    ScriptedLoader()
    {
        setImageLoader([this](const ImageRequest& request, QObject* context,
                              std::function<void(const ImageResult&)> deliver) {
            auto token = ImageCancelToken::create(++m_nextId);
            m_pending.push_back({request, context, std::move(deliver), token});
            return token;
        });
    }
    // The installed lambda holds this object's address, so it is replaced by an empty function
    // before the object goes.
    ~ScriptedLoader() { setImageLoader({}); }

    std::size_t pendingCount() const { return m_pending.size(); }
    const ImageRequest& request(std::size_t index) const { return m_pending.at(index).request; }

    void answer(std::size_t index, const ImageResult& result)
    {
        Pending pending = m_pending.at(index);
        QMetaObject::invokeMethod(
            qApp,
            [pending, result] {
                // Both are asked when the call runs, so a cancel made after the queueing still
                // stops the delivery.
                if (pending.context && !pending.token.isCancelled())
                    pending.deliver(result);
            },
            Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

private:
    std::deque<Pending> m_pending;
    quint64 m_nextId = 0;
};

ImageRequest requestFor(const QString& source)
{
    return ImageRequest::fromSource(source);
}

/// A GIF of two 1 × 1 frames in `folder`.
QString animatedFile(const QTemporaryDir& folder)
{
    // The lengths are given by hand because the data holds zero bytes, where a length measured
    // from a C string would end.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    for (const char* pixel : {"\x02\x02\x44\x01\x00", "\x02\x02\x4c\x01\x00"}) {
        gif.append("\x21\xf9\x04\x00\x02\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 18);
        gif.append(pixel, 5);
    }
    gif.append('\x3b');
    const QString path = folder.filePath("blink.gif");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(gif);
    return path;
}

}

TEST(ImageRequest, TurnsSourcesIntoAddresses)
{
    EXPECT_EQ(requestFor(" :/Lumiaro/resources/a.png ").source,
              QUrl("qrc:/Lumiaro/resources/a.png"));
    EXPECT_EQ(requestFor("/tmp/a.png").source, QUrl::fromLocalFile("/tmp/a.png"));
    EXPECT_EQ(requestFor("https://example.test/a.png").source, QUrl("https://example.test/a.png"));
    EXPECT_TRUE(requestFor("https://example.test/a.png").hasSource());
    EXPECT_TRUE(requestFor("/tmp/a.png").hasSource());
    EXPECT_FALSE(requestFor("   ").hasSource());
    EXPECT_FALSE(ImageRequest{}.hasSource());
}

TEST(BindImage, OnlyTheNewestRequestOfALabelIsShownWhateverArrivesLast)
{
    ScriptedLoader loader;
    QLabel label;
    QPixmap placeholder(4, 4);
    placeholder.fill(Qt::gray);
    int completions = 0;
    bindImage(
        &label, requestFor("/pictures/old.png"),
        {.placeholder = placeholder, .completion = [&](const ImageResult&) { ++completions; }});
    EXPECT_EQ(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::gray));
    bindImage(&label, requestFor("/pictures/new.png"),
              {.completion = [&](const ImageResult&) { ++completions; }});
    ASSERT_EQ(loader.pendingCount(), 2u);

    // Answered against the order of asking: if the last arrival decided, the label would end up
    // red and two completions would be counted.
    loader.answer(1, {.image = solid(Qt::green)});
    loader.answer(0, {.image = solid(Qt::red)});
    EXPECT_EQ(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(completions, 1) << "a superseded request still reached the label";
}

TEST(BindImage, AFailureShowsTheErrorPictureAndAnAnimatedFilePlaysUnlessRounded)
{
    ScriptedLoader loader;
    QTemporaryDir folder;
    const QString gif = animatedFile(folder);
    QLabel label;
    QPixmap broken(4, 4);
    broken.fill(Qt::magenta);

    // Stays empty until the completion runs, which tells a callback that never came from one that
    // reports an error.
    std::optional<ImageResult> completed;
    bindImage(&label, requestFor("/pictures/missing.png"),
              {.errorPicture = broken,
               .completion = [&](const ImageResult& result) { completed = result; }});
    loader.answer(0, {.error = ImageError::DownloadFailed});
    EXPECT_EQ(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::magenta));
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->error, ImageError::DownloadFailed);

    // Carries a still picture beside the path of the animation; the rounded request below has to
    // fall back on the still one.
    const ImageResult animated{.image = solid(Qt::blue), .animated = true, .localPath = gif};
    bindImage(&label, requestFor(gif));
    loader.answer(1, animated);
    ASSERT_NE(label.movie(), nullptr) << "an animated file did not play";
    EXPECT_EQ(label.movie()->state(), QMovie::Running);

    ImageRequest rounded = requestFor(gif);
    rounded.cornerRadius = 4;
    bindImage(&label, rounded);
    loader.answer(2, animated);
    EXPECT_EQ(label.movie(), nullptr) << "a rounded picture played as an animation";
    EXPECT_EQ(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));

    // Unbinding leaves the label's picture in place, so the blue from the rounded request is what
    // remains; yellow would mean that the waiting load still reached the label.
    unbindImage(&label);
    bindImage(&label, requestFor("/pictures/late.png"));
    unbindImage(&label);
    loader.answer(3, {.image = solid(Qt::yellow)});
    EXPECT_EQ(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue))
        << "a detached label was still given its picture";
}

TEST(ImageView, LoadsAtItsOwnSizeOnceAfterABurstOfResizes)
{
    // The spy keeps signal arguments by their meta type, so this one is registered before the spy
    // is made.
    qRegisterMetaType<ImageError>();
    ScriptedLoader loader;
    // A hidden widget hears of a resize only once shown: the view lies in a shown window.
    QWidget window;
    // Declared after its parent and so destroyed before it; otherwise the window would delete a
    // child that lives on the stack.
    ImageView view(&window);
    window.show();
    QSignalSpy finished(&view, &ImageView::loadFinished);
    view.resize(0, 0);
    view.setRequest(requestFor("/pictures/card.png"));
    EXPECT_EQ(loader.pendingCount(), 0u) << "a view without a size loaded";

    // Twenty resizes in a row without the event loop: none may load by itself, and the one load
    // that follows asks for the last size, 119 × 60.
    for (int width = 100; width < 120; ++width)
        view.resize(width, 60);
    EXPECT_EQ(loader.pendingCount(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.pendingCount() == 1u; }));
    // Until no reload waits, after which no further load may start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.reloadPending(); }));
    ASSERT_EQ(loader.pendingCount(), 1u) << "every resize loaded again";
    EXPECT_EQ(loader.request(0).targetSize, QSize(119, 60));

    loader.answer(0, {.image = QImage()});
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toUrl(), QUrl::fromLocalFile("/pictures/card.png"));
    EXPECT_EQ(finished.at(0).at(1).value<ImageError>(), ImageError::DecodeFailed)
        << "an empty picture without an error counted as shown";

    // -2 is clamped to 0, the radius the view already has, so nothing loads; 6 is a change and
    // asks again at once.
    view.setCornerRadius(-2);
    EXPECT_EQ(view.cornerRadius(), 0.0);
    EXPECT_EQ(loader.pendingCount(), 1u) << "an unchanged radius loaded again";
    view.setCornerRadius(6);
    EXPECT_EQ(loader.pendingCount(), 2u);
}

TEST(ImageView, ARequestOfItsOwnSizeKeepsItAndAClearDropsTheLateResult)
{
    qRegisterMetaType<ImageError>();
    ScriptedLoader loader;
    ImageView view;
    view.resize(50, 50);
    QSignalSpy finished(&view, &ImageView::loadFinished);
    ImageRequest sized = requestFor("/pictures/avatar.png");
    sized.targetSize = {32, 32};
    view.setRequest(sized);
    ASSERT_EQ(loader.pendingCount(), 1u);
    EXPECT_EQ(loader.request(0).targetSize, QSize(32, 32));
    EXPECT_FALSE(view.followsSize());

    view.resize(200, 200);
    // Until no reload waits, after which no further load may start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.reloadPending(); }));
    EXPECT_EQ(loader.pendingCount(), 1u) << "a view with a size of its own loaded on a resize";

    // The load is still unanswered here, so clearing has to stop it: neither a signal nor a pixmap
    // may follow from the answer.
    view.clear();
    loader.answer(0, {.image = solid(Qt::green)});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(view.pixmap().isNull());
}
