/*
 * Follows pictures, video covers and emoticons from their address through loading and caching to
 * the painted row. Tests that need a network answer host files on a LocalServer and run the event
 * loop until the cache holds the picture or the row's failure flag is set. ChatList ties together
 * the model, view and delegate that the loaders report to, and the signals of the model and
 * delegate show how often a row was refreshed. The picture caches, the hover state and the hover
 * clock are shared by the process, so tests use addresses of their own or put the state back.
 */
#include "Rows.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/EmoticonPixmapCache.h"
#include "chat/bubbles/EmoticonTextUtil.h"
#include "chat/bubbles/ImageBubbleRenderer.h"
#include "chat/bubbles/VideoBubbleRenderer.h"
#include "support/server/LocalServer.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/ImageDisplaySize.h"

#include <QDateTime>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace lumiaro;
using namespace test;
using Sender = ChatMessageSender;
using namespace std::chrono_literals;

namespace {

// The two limits are handed to the renderers together, and the picture's shape decides between
// them. A square video cover, for one, gets the wide box.
constexpr QSize kLandscape{342, 192};
constexpr QSize kPortrait{108, 192};

/// A chat list of 300 × 400 with the bubble delegate, shown.
struct ChatList {
    // Declared before the view so that it is destroyed after it. The delegate below needs the view
    // as its parent, which also deletes it.
    RowModel model;
    QListView view;
    BubbleDelegate* delegate = new BubbleDelegate(&view);

    ChatList()
    {
        view.setModel(&model);
        view.setItemDelegate(delegate);
        // Rows differ in height and change it when a picture arrives, so the view must not apply
        // one row's size to the others.
        view.setUniformItemSizes(false);
        // The view is 400 wide and 300 high, and stays hidden until a test shows it.
        view.resize(400, 300);
    }
    // A persistent index follows its row when others are inserted or removed, and becomes invalid
    // when the row goes, which the loaders rely on while waiting for an answer.
    QPersistentModelIndex row(int r) const { return QPersistentModelIndex(model.index(r, 0)); }
};

/// Gathers the areas a widget is asked to paint.
struct PaintRecorder : QObject {
    PaintRecorder(QWidget* widget, QRegion& painted)
        : m_painted(painted)
    {
        // The filter sees an event before the widget does. Qt removes it by itself when the
        // recorder is destroyed.
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }
    // Refers to the caller's region, which must outlive the recorder. The caller can empty it at
    // any time to start a new recording.
    QRegion& m_painted;
};

// Turns the whole pixmap into an image for one pixel, which is fine for single probes but slow in
// a loop.
QColor pixelOf(const QPixmap& pixmap, QPoint at)
{
    return pixmap.toImage().pixelColor(at);
}

}

TEST(ImageBubble, ReadsThePictureSizeFromItsAddressUntilItIsLoaded)
{
    // Both numbers must be present and positive, in whatever order, and further parameters are
    // ignored. Otherwise the result is -1, -1, an invalid QSize.
    const struct {
        const char* address;
        QSize size;
    } cases[] = {
        {"https://p.invalid/a.png?w=640&h=480", {640, 480}},
        {"https://p.invalid/a.png?h=480&w=640&x=1", {640, 480}},
        {"https://p.invalid/a.png?w=0&h=480", {-1, -1}},
        {"https://p.invalid/a.png?w=640", {-1, -1}},
        {"https://p.invalid/a.png?w=wide&h=480", {-1, -1}},
        {"https://p.invalid/a.png", {-1, -1}},
        {"", {-1, -1}},
    };
    for (const auto& [address, size] : cases) {
        EXPECT_EQ(ImageBubbleRenderer::sourceSize(address), size) << address;
    }
    const QString loaded = "https://p.invalid/loaded.png?w=640&h=480";
    // The cached size of 300 by 100 contradicts the address on purpose, to show which one counts.
    BubblePixmapCache::instance().insert(loaded, QPixmap(300, 100), QPixmap(300, 100));
    EXPECT_EQ(ImageBubbleRenderer::sourceSize(loaded), QSize(300, 100)) << "the loaded size wins";

    ChatMessage generating = pictureMessage(Sender::Bot, loaded);
    // With this status the bubble is 128 square, although a loaded picture of 300 by 100 is in the
    // cache under the same address.
    generating.image.mutable_gen_result()->set_gen_status(nexo::qz::common::GenStatus(1));
    EXPECT_EQ(ImageBubbleRenderer::displaySize(generating, kLandscape, kPortrait, 1.0),
              QSize(128, 128));
    BubblePixmapCache::instance().cache().remove(loaded);
}

TEST(ImageBubble, PaintsLoadingLoadedAndFailedLooks)
{
    const QString address = "https://p.invalid/look.png?w=200&h=100";
    const QRect row(0, 0, 400, 112);
    // The bubble of 200 by 100 starts at 14, 6 in the row. Staying 20 away from its edges leaves
    // 160 by 60, or 9600 pixels, without the round corners.
    const QRect bubble(14 + 20, 6 + 20, 160, 60);
    const auto painted = [&](const ChatMessage& message) {
        QPixmap target(row.size());
        // Black serves as the mark of an untouched pixel, so the number of black pixels left tells
        // how much was not covered.
        target.fill(Qt::black);
        QPainter painter(&target);
        ImageBubbleRenderer::paint(&painter, row, message, kLandscape, kPortrait, 1.0);
        painter.end();
        return target.toImage().copy(bubble);
    };
    const auto count = [](const QImage& image, QColor colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    ChatMessage message = pictureMessage(Sender::Bot, address);
    const QImage loading = painted(message);
    EXPECT_EQ(count(loading, Qt::black), 0) << "the placeholder covers the bubble";

    message.imageLoadFailed = true;
    EXPECT_GT(count(painted(message), QColor(231, 231, 231)), 1000) << "the grey failure panel";
    // Reset first, so that the grey panel below can only come from the audit status.
    message.imageLoadFailed = false;
    message.image.set_audit_status(nexo::qz::common::AuditStatus(3));
    EXPECT_GT(count(painted(message), QColor(231, 231, 231)), 1000) << "a refused picture";
    message.image.set_audit_status(nexo::qz::common::AuditStatus(0));

    QPixmap green(200, 100);
    green.fill(Qt::green);
    // One pixmap serves both as the loaded picture and as the one scaled for display, since it
    // already has the bubble's size.
    BubblePixmapCache::instance().insert(address, green, green);
    EXPECT_GT(count(painted(message), Qt::green), 9000) << "the cached picture";
    BubblePixmapCache::instance().cache().remove(address);
}

TEST(ImageBubble, LoadsOnceKeepsTheListAtTheBottomAndMarksFailures)
{
    LocalServer server;
    // The file is 400 by 100 but its address claims 200 by 200. The row is therefore laid out for
    // a square first and has to change its height once the picture is loaded.
    const QString address =
        hostFile(server, "wide.png", pngOf(plain({400, 100}, Qt::red))) + "?w=200&h=200";
    // Hosts a file to get a valid address on the server, then changes its name to one that is not
    // there, so the request goes out and fails.
    const QString missing =
        hostFile(server, "x.png", pngOf(plain({4, 4}, Qt::red))).replace("x.png", "gone.png");
    ChatList list;
    // Twelve rows of text put the two pictures at rows 12 and 13 and make the list long enough to
    // scroll.
    for (int i = 0; i < 12; ++i)
        list.model.append(textMessage(Sender::User, QString("第%1句话").arg(i)));
    list.model.append(pictureMessage(Sender::Bot, address));
    list.model.append(pictureMessage(Sender::Bot, missing));
    list.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view));
    list.view.scrollToBottom();
    // Connected before the loads start, so that no signal is missed.
    QSignalSpy relaid(list.delegate, &QAbstractItemDelegate::sizeHintChanged);
    const int pictureRow = 12;
    const int before =
        list.delegate->sizeHint(QStyleOptionViewItem(), list.row(pictureRow)).height();

    ImageBubbleRenderer::startAsyncLoad(address, list.row(pictureRow), &list.view, &list.view,
                                        kLandscape, kPortrait, 1.0);
    ImageBubbleRenderer::startAsyncLoad(missing, list.row(pictureRow + 1), &list.view, &list.view,
                                        kLandscape, kPortrait, 1.0);
    // The two loads end independently, so the wait covers both the success of one and the failure
    // of the other.
    ASSERT_TRUE(waitUntil(
        [&] {
            return BubblePixmapCache::instance().contains(address)
                   && list.model.at(pictureRow + 1).imageLoadFailed;
        },
        30s));
    // Waited for separately, because the new layout is announced through a delayed repaint and may
    // come after the picture is in the cache.
    ASSERT_TRUE(waitUntil([&] { return relaid.size() >= 1; }, 5s))
        << "the loaded size differs from the address's";
    EXPECT_FALSE(list.model.at(pictureRow).imageLoadFailed);
    {
        BubblePixmapCache& cache = BubblePixmapCache::instance();
        // The entry is a pointer into the cache and could be removed by another insertion, so the
        // lock is held for as long as it is read. The block ends before sizeHint is called again,
        // which thus runs without the lock.
        const QMutexLocker lock(&cache.mutex());
        const BubblePixmapEntry* entry = cache.cache().object(address);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->loadedSize, QSize(400, 100));
        // Scaled once to the bubble, keeping the shape (85.5 pixels high comes out as 85).
        const QSize fitted = fitImageDisplaySize({400, 100}, kLandscape, kPortrait, 1.0);
        // The display picture is stored in device pixels; dividing by its ratio makes it
        // comparable with the fitted size on any screen.
        const QSize display = entry->display.deviceIndependentSize().toSize();
        EXPECT_EQ(display.width(), fitted.width());
        EXPECT_NEAR(display.height(), fitted.height(), 1);
    }
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, list.view.viewport()->width(), 1);
    EXPECT_NE(list.delegate->sizeHint(option, list.row(pictureRow)).height(), before);
    // The view lays out and scrolls in later turns of the event loop, so the position is polled
    // and not read once.
    EXPECT_TRUE(waitUntil(
        [&] {
            return list.view.verticalScrollBar()->value()
                   == list.view.verticalScrollBar()->maximum();
        },
        5s))
        << "a list at the bottom stays there as the row grows";
}

TEST(ImageBubble, AnAddressThatCannotBeFetchedFailsAtOnceAndIsMarkedOnce)
{
    ChatList list;
    list.model.append(pictureMessage(Sender::Bot, "/tmp/not-a-web-picture.png"));
    QSignalSpy written(&list.model, &QAbstractItemModel::dataChanged);
    // No event loop runs between these calls and the checks, so the failure has to be marked
    // inside the call itself. The second attempt stands for another paint of the same row.
    for (int attempt = 0; attempt < 2; ++attempt)
        ImageBubbleRenderer::startAsyncLoad("/tmp/not-a-web-picture.png", list.row(0), &list.view,
                                            &list.view, kLandscape, kPortrait, 1.0);
    EXPECT_TRUE(list.model.at(0).imageLoadFailed) << "the failure look, not an endless spinner";
    EXPECT_EQ(written.size(), 1) << "a row already marked failed is not written again";
}

TEST(ImageBubble, CoalescesTheRepaintsOfOneWindow)
{
    ChatList list;
    list.model.append(pictureMessage(Sender::Bot, "https://p.invalid/1.png"));
    list.model.append(pictureMessage(Sender::Bot, "https://p.invalid/2.png"));
    QSignalSpy relaid(list.delegate, &QAbstractItemDelegate::sizeHintChanged);
    // The last argument says whether the row's size changed. The first two requests count, while
    // one with an invalid index and one without a view are dropped, which leaves 2 pending.
    ImageBubbleRenderer::scheduleRowRepaint(list.row(0), &list.view, true);
    ImageBubbleRenderer::scheduleRowRepaint(list.row(1), &list.view, false);
    ImageBubbleRenderer::scheduleRowRepaint(QPersistentModelIndex(), &list.view, true);
    ImageBubbleRenderer::scheduleRowRepaint(list.row(0), nullptr, true);
    EXPECT_EQ(ImageBubbleRenderer::pendingRowRepaints(), 2);
    // Requests are merely collected so far; the signals go out when the event loop runs.
    EXPECT_EQ(relaid.size(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ImageBubbleRenderer::pendingRowRepaints() == 0; }));
    EXPECT_EQ(relaid.size(), 1) << "only the row whose size changed is laid out again";
}

TEST(ImageBubble, RepaintsTheRowOfAListThatShowsAProxyOfTheModel)
{
    // The list shows every row but the first, and the request names the row of the model below.
    struct WithoutFirstRow : QSortFilterProxyModel {
        // Hides row 0, so that row 2 of the model is row 1 in the list and an index used without
        // mapping would not fit.
        bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
        {
            return sourceRow != 0;
        }
    };
    ChatList list;
    for (int i = 0; i < 3; ++i) // still rows: a loading picture's spinner repaints all the time
        list.model.append(textMessage(Sender::Bot, QString("第%1句话").arg(i)));
    WithoutFirstRow shown;
    shown.setSourceModel(&list.model);
    // Replaces the model set by ChatList. The helper row() still returns indexes of the model
    // below, which is what this test needs.
    list.view.setModel(&shown);
    list.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view));
    QRegion repainted;
    PaintRecorder recorder(list.view.viewport(), repainted);
    // Lets the paints caused by showing the window pass before the region is emptied, so that they
    // are not taken for the requested one.
    QTest::qWait(50);
    repainted = {};

    ImageBubbleRenderer::scheduleRowRepaint(list.row(2), &list.view, false);
    const QRect area = list.view.visualRect(shown.mapFromSource(list.row(2)));
    // Subtracting from an empty area leaves nothing, so the check below would succeed without a
    // single paint.
    ASSERT_FALSE(area.isEmpty());
    // The whole of the row's area, not just a part that a stray repaint might touch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (QRegion(area) - repainted).isEmpty(); }, 2000))
        << "the row's area, found through the list's own model";
}

TEST(VideoBubble, CropsItsCoverToTheBubble)
{
    // The full width fits and the extra height is split between top and bottom: (342 - 192) / 2 =
    // 75. In the next case the extra width is split the same way, (400 - 100) / 2 = 150.
    EXPECT_EQ(VideoBubbleRenderer::centreCrop({342, 342}, {342, 192}), QRect(0, 75, 342, 192));
    EXPECT_EQ(VideoBubbleRenderer::centreCrop({400, 100}, {100, 100}), QRect(150, 0, 100, 100));
    // A cover without a size gives an empty rectangle instead of a division by zero.
    EXPECT_EQ(VideoBubbleRenderer::centreCrop({0, 0}, {100, 100}), QRect(0, 0, 0, 0));

    const ChatMessage square = videoMessage(Sender::Bot, {}, {}, "https://v.invalid/c.png");
    // The row of 204 holds the bubble of 192 with 6 free above and below, so a row starting at 10
    // has its bubble at 16.
    EXPECT_EQ(
        VideoBubbleRenderer::bubbleRect(QRect(0, 10, 400, 204), square, kLandscape, kPortrait, 1.0),
        QRect(14, 16, 342, 192));
}

TEST(VideoBubble, LoadsItsCoverOnceAndShowsItCropped)
{
    LocalServer server;
    QImage cover = plain({400, 400}, Qt::blue);
    // Scaled from 400 to 342, the red band is about 43 high. The crop takes 75 off the top, so
    // none of it may be seen.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 400; ++x)
            cover.setPixelColor(x, y, Qt::red); // cut off by the crop
    const QString address = hostFile(server, "cover.png", pngOf(cover));
    const QString missing =
        hostFile(server, "y.png", pngOf(plain({4, 4}, Qt::red))).replace("y.png", "gone.png");
    ChatList list;
    list.model.append(videoMessage(Sender::Bot, {}, {}, address, 1));
    list.model.append(videoMessage(Sender::Bot, {}, {}, missing, 2));
    startLogging();
    VideoBubbleRenderer::startCoverLoad(list.model.at(0), list.row(0), &list.view, &list.view,
                                        kLandscape, kPortrait, 1.0);
    VideoBubbleRenderer::startCoverLoad(list.model.at(1), list.row(1), &list.view, &list.view,
                                        kLandscape, kPortrait, 1.0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return BubblePixmapCache::instance().contains(address)
                   && list.model.at(1).coverLoadFailed;
        },
        30s));
    EXPECT_NE(logText().find("cover load failed, url=" + missing.toStdString()), std::string::npos);
    {
        BubblePixmapCache& cache = BubblePixmapCache::instance();
        // Held while the entry is read, as the pointer is good only as long as nobody changes the
        // cache.
        const QMutexLocker lock(&cache.mutex());
        const double dpr = list.view.devicePixelRatioF();
        // The cache keeps the whole square in device pixels; cutting it to 192 high is left to
        // painting.
        EXPECT_EQ(cache.cache().object(address)->display.size(),
                  QSize(qRound(342 * dpr), qRound(342 * dpr)));
    }
    // A failed cover is not asked for again.
    const int asked = int(server.record("/files/gone.png").size());
    VideoBubbleRenderer::startCoverLoad(list.model.at(1), list.row(1), &list.view, &list.view,
                                        kLandscape, kPortrait, 1.0);
    QTest::qWait(100); // Time for a second request, which must not go.
    EXPECT_EQ(int(server.record("/files/gone.png").size()), asked);

    QPixmap target(400, 204);
    target.fill(Qt::black);
    QPainter painter(&target);
    VideoBubbleRenderer::paint(&painter, QRect(0, 0, 400, 204), list.model.at(0), kLandscape,
                               kPortrait, 1.0);
    painter.end();
    // The bubble starts at 6, so without the crop the red band would reach down to about 48 and
    // cover the point at 20. The point at 100 is blue either way.
    EXPECT_EQ(pixelOf(target, {40, 20}).blue(), pixelOf(target, {40, 100}).blue())
        << "the cover's red top is cropped away";
    // Two unpainted black points would also be equal, so the blue has to be really there.
    EXPECT_GT(pixelOf(target, {40, 20}).blue(), 150);
}

TEST(VideoBubble, HoversOneBubbleAtATimeAndRestsAfterScrolling)
{
    ChatList list;
    // The last argument is the element id that hovering goes by: 5, 6 and, for the third row, 0.
    list.model.append(videoMessage(Sender::Bot, {}, {}, {}, 5));
    list.model.append(videoMessage(Sender::Bot, {}, {}, {}, 6));
    list.model.append(videoMessage(Sender::Bot, {}, {}, {}, 0));
    // High enough for three video rows of 204, so that the positions taken below all lie inside
    // the view.
    list.view.resize(400, 700);
    list.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view));
    const QPoint first = list.view.visualRect(list.model.index(0, 0)).topLeft() + QPoint(100, 60);
    const QPoint second = list.view.visualRect(list.model.index(1, 0)).topLeft() + QPoint(100, 60);
    const QPoint unnamed = list.view.visualRect(list.model.index(2, 0)).topLeft() + QPoint(100, 60);
    QWidget* viewport = list.view.viewport();
    // Time moves only when the test adds to it, which makes the quiet period exact to the
    // millisecond. The clock refers to this local variable, so it must be replaced before the test
    // ends.
    qint64 now = 1'000'000;
    VideoBubbleRenderer::setClock([&] { return now; });

    VideoBubbleRenderer::updateHover(&list.view, first);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 5);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Moving within one bubble must leave this rectangle as it is.
    const QRect hovered = VideoBubbleRenderer::hoverRect();
    VideoBubbleRenderer::updateHover(&list.view, first + QPoint(20, 10));
    EXPECT_EQ(VideoBubbleRenderer::hoverRect(), hovered);
    VideoBubbleRenderer::updateHover(&list.view, second);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 6);
    VideoBubbleRenderer::updateHover(&list.view, unnamed);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 0) << "an element id 0 is never hovered";
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // A cursor set by someone else must survive a reset, because at this point no bubble is
    // hovered.
    viewport->setCursor(Qt::IBeamCursor); // another part of the list's
    VideoBubbleRenderer::resetHover();
    EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor) << "nothing hovered, nothing to reset";
    viewport->unsetCursor();

    VideoBubbleRenderer::updateHover(&list.view, first);
    // Drops the hover and starts a quiet period of 120 ms in which updateHover finds nothing:
    // after 119 ms it is still quiet, one more ends it.
    VideoBubbleRenderer::clearHover();
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 0);
    VideoBubbleRenderer::updateHover(&list.view, first);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 0) << "quiet right after a scroll";
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor);
    now += 119;
    VideoBubbleRenderer::updateHover(&list.view, first);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 0);
    now += 1;
    VideoBubbleRenderer::updateHover(&list.view, first);
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 5);
    VideoBubbleRenderer::resetHover();
    EXPECT_EQ(VideoBubbleRenderer::hoveredElementId(), 0);
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor) << "leaving restores the cursor";
    // Puts the real clock back, since the test's own refers to a variable that is about to vanish.
    VideoBubbleRenderer::setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
}

TEST(EmoticonText, EveryRowWaitingForOnePictureIsLaidOutAgain)
{
    LocalServer server;
    const QString url = hostFile(server, "wink.png", pngOf(plain({48, 48}, Qt::magenta)));
    EmoticonPixmapCache::instance().clear();
    ChatList list;
    // Both messages use one placeholder with one address, so the second row has to join a download
    // already under way.
    ChatMessage first = textMessage(Sender::Bot, "[眨眼] 第一条", 1);
    ChatMessage second = textMessage(Sender::Bot, "第二条 [眨眼]", 2);
    for (ChatMessage* message : {&first, &second})
        (*message->text.mutable_emoticon_map())["[眨眼]"].set_icon_url(url.toStdString());
    list.model.append(first);
    list.model.append(second);
    QSignalSpy relaid(list.delegate, &QAbstractItemDelegate::sizeHintChanged);
    EmoticonTextUtil::ensureMessageEmoticonsLoaded(first.text, list.row(0), &list.view, &list.view);
    EmoticonTextUtil::ensureMessageEmoticonsLoaded(second.text, list.row(1), &list.view,
                                                   &list.view);
    // The same row asks a second time, as it would on another paint, and must not be noted twice.
    EmoticonTextUtil::ensureMessageEmoticonsLoaded(second.text, list.row(1), &list.view,
                                                   &list.view);
    ASSERT_TRUE(waitUntil([&] { return relaid.size() >= 2; }, 30s));
    QTest::qWait(50); // Time for a third refresh, which must not come.
    // A set merges repeated rows, so it shows which rows were refreshed but not how often; the
    // count is checked separately.
    QSet<int> rows;
    for (const QList<QVariant>& signal : relaid)
        rows.insert(signal.at(0).value<QModelIndex>().row());
    EXPECT_EQ(rows, QSet<int>({0, 1}));
    EXPECT_EQ(relaid.size(), 2) << "one refresh per waiting row";
    EXPECT_EQ(server.record("/files/wink.png").size(), 1) << "one download";
}

TEST(EmoticonText, AnAddressThatCannotBeFetchedIsNotAskedForOnEveryPaint)
{
    const QString url = "/tmp/not-a-web-emoticon.png";
    ChatList list;
    ChatMessage message = textMessage(Sender::Bot, "[哭] 怎么办", 3);
    (*message.text.mutable_emoticon_map())["[哭]"].set_icon_url(url.toStdString());
    list.model.append(message);
    startLogging();
    // Three calls stand for three paints. A refused address has to be remembered, or each paint
    // would try and log it again.
    for (int paint = 0; paint < 3; ++paint)
        EmoticonTextUtil::ensureMessageEmoticonsLoaded(message.text, list.row(0), &list.view,
                                                       &list.view);
    const std::string log = logText();
    size_t refusals = 0;
    // Searching on from one character after the last hit finds the next one and ends at npos.
    for (size_t at = log.find("invalid url"); at != std::string::npos;
         at = log.find("invalid url", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u);
}

TEST(EmoticonText, APictureArrivingAfterItsViewIsGoneIsDropped)
{
    LocalServer server;
    const QString url = hostFile(server, "late.png", pngOf(plain({48, 48}, Qt::cyan)));
    EmoticonPixmapCache::instance().clear();
    // Lives on after the view, so it is the loss of the view, not of the receiver, that has to
    // stop the picture.
    QObject receiver;
    auto list = std::make_unique<ChatList>();
    list->model.append(textMessage(Sender::Bot, "[晚]"));
    EmoticonTextUtil::ensureEmoticonLoaded(url, list->row(0), &list->view, &receiver);
    // Destroys the view and the model before the event loop can deliver the answer.
    list.reset();
    // Makes sure that the request really went out; otherwise the empty cache below would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return server.record("/files/late.png").size() == 1; }, 30s));
    // Until the answer has been handed out, which must not land in the cache.
    ASSERT_TRUE(waitUntil([&] { return !uiutils::LegacyImageLoader::isPending(url); }, 30s));
    EXPECT_FALSE(EmoticonPixmapCache::instance().contains(url));
}
