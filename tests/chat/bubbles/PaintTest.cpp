/*
 * Paints chat rows, notice lines and voice tags into in-memory pictures and judges them by their
 * pixels, then checks the emoticon layout and its picture cache. The row tests go through
 * paintedRow, which asks the delegate for the row's height and then has it paint at that size. A
 * fixed backdrop colour fills the canvas first, so a pixel that differs from it counts as painted.
 * The emoticon, bubble picture and notice glow caches belong to the whole process, so the tests
 * clear them, remove what they added or measure against an earlier count.
 */
#include "Rows.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/EmoticonPixmapCache.h"
#include "chat/bubbles/EmoticonTextUtil.h"
#include "chat/bubbles/TextBubblePainter.h"
#include "chat/bubbles/VoiceWaveAnimator.h"
#include "support/server/LogCapture.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/style/FontManager.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <private/qhighdpiscaling_p.h>

#include <memory>

using namespace lumiaro;
using namespace test;
using Sender = ChatMessageSender;

namespace {

// An opaque colour passes through the premultiplied format unchanged, which lets isBackdrop
// compare for exact equality.
constexpr QColor kBackdrop(40, 60, 90);

// A new QImage holds undefined pixels until it is filled, so the fill is what makes counting
// changed pixels meaningful.
QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackdrop);
    return image;
}

/// The row painted by the delegate into a picture of the row's size.
QImage paintedRow(const ChatMessage& message, int width)
{
    RowModel model;
    model.append(message);
    BubbleDelegate delegate;
    QStyleOptionViewItem option;
    // The height of 1 is a placeholder: sizeHint is asked with the row's width already in place,
    // and its answer becomes the painted height.
    option.rect = QRect(0, 0, width, 1);
    option.rect.setHeight(delegate.sizeHint(option, model.index(0, 0)).height());
    // A size without area would give a null image, on which no painter can start, so the picture
    // is at least one pixel each way.
    QImage image = canvas(option.rect.size().expandedTo({1, 1}));
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

bool isBackdrop(const QImage& image, QPoint at)
{
    return image.pixelColor(at) == kBackdrop;
}

/// The backdrop, perhaps under a faint shadow.
bool nearBackdrop(QColor colour)
{
    // Adds up the distances of the three channels. A black shadow of 10% turns 40, 60, 90 into 36,
    // 54, 81, which is 4 + 6 + 9 = 19 away and still passes; one of 15% is already more than 24
    // away.
    return qAbs(colour.red() - kBackdrop.red()) + qAbs(colour.green() - kBackdrop.green())
               + qAbs(colour.blue() - kBackdrop.blue())
           < 24;
}

// The bottom and right of a QRect are its last row and column, so both loops include them. The
// area must lie inside the image: a position outside yields an invalid colour, which would count
// as changed.
int changedPixels(const QImage& image, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += !isBackdrop(image, {x, y});
    return changed;
}

// Looking up a placeholder in the map creates its entry, so a placeholder named twice ends up with
// the later address.
nexo::qz::common::TextMsgContent
textWith(const QString& text, std::initializer_list<std::pair<const char*, const char*>> map)
{
    nexo::qz::common::TextMsgContent content;
    content.set_text(text.toStdString());
    for (const auto& [placeholder, url] : map)
        (*content.mutable_emoticon_map())[placeholder].set_icon_url(url);
    return content;
}

// Counts fragments, not characters. Neighbours of equal format share one fragment, so the same
// picture twice side by side would count once.
int imageCount(const QTextDocument& document)
{
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            images += it.fragment().charFormat().isImageFormat();
    return images;
}

}

TEST(TextBubble, PaintsItsBubbleWhereItsRectangleSaysWithOneSquareCorner)
{
    const QString text = "今晚一起开黑吗";
    for (const Sender sender : {Sender::User, Sender::Bot}) {
        const ChatMessage message = textMessage(sender, text);
        const QImage row = paintedRow(message, 400);
        // Computed from the same row size that was painted, so the checks below hold the geometry
        // function and the painter to one another.
        const QRect bubble = textBubbleRect(QRect(0, 0, 400, row.height()), message, 1.0, 470);
        EXPECT_FALSE(isBackdrop(row, bubble.center()));
        // The remaining tenth is room for the rounded corners, where the backdrop shows through.
        EXPECT_GT(changedPixels(row, bubble), bubble.width() * bubble.height() * 9 / 10);
        // The sender's corner at the bottom is square, the other bottom corner round.
        const QPoint bottomLeft = bubble.bottomLeft() + QPoint(1, -1);
        const QPoint bottomRight = bubble.bottomRight() + QPoint(-1, -1);
        const QPoint square = sender == Sender::User ? bottomRight : bottomLeft;
        const QPoint round = sender == Sender::User ? bottomLeft : bottomRight;
        EXPECT_FALSE(nearBackdrop(row.pixelColor(square))) << "square corner filled";
        // Near is enough here, since the bubble's shadow may tint the backdrop outside the round
        // corner.
        EXPECT_TRUE(nearBackdrop(row.pixelColor(round))) << "round corner left open";
        // Nothing of the bubble leaks across the row's sides.
        EXPECT_EQ(changedPixels(row, QRect(0, 0, 4, row.height())), 0);
        EXPECT_EQ(changedPixels(row, QRect(396, 0, 4, row.height())), 0);
    }
}

// Painting keeps the texts it laid out; what it paints must still follow the text and its
// emoticons.
TEST(TextBubble, PaintsItsTextAnewWhenTheTextOrItsEmoticonsChange)
{
    // Pictures left by another test would change what the emoticon rows below look like.
    EmoticonPixmapCache::instance().clear();
    const ChatMessage evening = textMessage(Sender::Bot, "今晚一起打副本吗");
    const QImage first = paintedRow(evening, 400);
    const QImage other = paintedRow(textMessage(Sender::Bot, "明早一起吃早饭吗"), 400);
    // Pictures of different sizes are unequal anyway, so the next check says something about the
    // text only if the sizes agree. Both texts have eight full-width characters.
    ASSERT_EQ(other.size(), first.size());
    EXPECT_NE(other, first) << "another text of the same size";
    // Going back to the first text after painting another shows that the kept layouts are not
    // mixed up.
    EXPECT_EQ(paintedRow(evening, 400), first);

    const QString url = "https://e.invalid/painted.png";
    ChatMessage smiling = textMessage(Sender::Bot, "好的[ok]");
    (*smiling.text.mutable_emoticon_map())["[ok]"].set_icon_url(url.toStdString());
    const QImage waiting = paintedRow(smiling, 400);
    QPixmap picture(64, 64);
    picture.fill(Qt::yellow);
    // Putting the picture into the cache by hand stands for a finished download, while the message
    // itself stays the same.
    EmoticonPixmapCache::instance().insert(url, picture);
    const QImage loaded = paintedRow(smiling, 400);
    // The row may change its height once the picture is there, and that alone would make the
    // images unequal. Comparing the shared area proves that the painted content differs.
    const QRect common =
        QRect(QPoint(), waiting.size()).intersected(QRect(QPoint(), loaded.size()));
    EXPECT_NE(loaded.copy(common), waiting.copy(common)) << "the emoticon that came is painted";
    EmoticonPixmapCache::instance().clear();
}

// The emoticons of a kept text are pictures for the screen's scale: a new scale lays it out anew.
TEST(TextBubble, PaintsItsEmoticonsForTheScreensCurrentScale)
{
    EmoticonPixmapCache::instance().clear();
    const QString url = "https://e.invalid/scaled.png";
    // Random pixels make a picture scaled for the wrong resolution visible; a flat colour would
    // look the same at any scale.
    QImage noise(64, 64, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000);
    EmoticonPixmapCache::instance().insert(url, QPixmap::fromImage(noise));
    ChatMessage smiling = textMessage(Sender::Bot, "好的[ok]");
    (*smiling.text.mutable_emoticon_map())["[ok]"].set_icon_url(url.toStdString());
    // A row twice as fine as its size, as painted on a screen at scale 2.
    const auto paintedAtTwice = [&](int width) {
        RowModel model;
        model.append(smiling);
        BubbleDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 1);
        option.rect.setHeight(delegate.sizeHint(option, model.index(0, 0)).height());
        QImage image = canvas(option.rect.size() * 2);
        // The image has twice the pixels in both directions, and the ratio of 2 lets the delegate
        // go on painting in the row's own units. It is set before the painter starts, which reads
        // it from the device.
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        // Copying works in device pixels, so this keeps the left 380 units as 760 pixels. Rows of
        // 400 and 401 units, 800 and 802 pixels wide, thus give pictures of equal width that can
        // be compared.
        return image.copy(0, 0, 2 * 380, image.height());
    };

    // Lays the text out at the old scale first, so that there is a kept layout which the later
    // paint must not reuse.
    paintedRow(smiling, 400);
    const auto rescale = [](qreal factor) {
        QHighDpiScaling::setGlobalFactor(factor);
        QGuiApplicationPrivate::resetCachedDevicePixelRatio(); // as a screen's new scale does
    };
    // Set up before the scale changes, so that a failed ASSERT, which leaves the function early,
    // still restores scale and cache for the tests that follow.
    const auto restore = qScopeGuard([&] {
        rescale(1);
        EmoticonPixmapCache::instance().clear();
    });
    rescale(2);
    // Without a real change of scale the comparison below would pass for nothing. The value also
    // relies on the platform itself reporting a ratio of 1.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    // A row one pixel wider lays the same bubble out for the first time.
    EXPECT_TRUE(paintedAtTwice(400) == paintedAtTwice(401));
}

TEST(TextBubble, BubblePathsSquareExactlyTheCornerAsked)
{
    const QRectF rect(10, 10, 100, 60);
    // One unit inside the corners of a rectangle from 10, 10 to 110, 70, clockwise from the top
    // left. With a radius of 15 the top left arc is centred on 25, 25, and the point 11, 11 is
    // about 19.8 away from there, so it falls outside a round corner.
    const QPointF corners[] = {{11, 11}, {109, 11}, {109, 69}, {11, 69}};
    // The value 1 squares the bottom right corner, 0 the bottom left, and 2 leaves all four round.
    const struct {
        int square;
        bool filled[4]; // top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {1, {false, false, true, false}},
        {0, {false, false, false, true}},
        {2, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        const QPainterPath path = bubblePath(rect, 15, c.square);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(path.contains(corners[i]), c.filled[i]) << c.square << " corner " << i;
        // An empty path would also satisfy the case without a square corner; this rules it out.
        EXPECT_TRUE(path.contains(rect.center()));
    }
}

TEST(TextBubble, AVoiceReplyCarriesItsTagAboveTheBubbleWithoutShadowUnderIt)
{
    const ChatMessage reply = voiceReply("我唱首歌给你听", 2400, 5);
    const QImage row = paintedRow(reply, 400);
    const QRect bubble = textBubbleRect(QRect(0, 0, 400, row.height()), reply, 1.0, 470);
    // The tag starts at the bubble's left edge, 6 below the top of the row, and its height of 13
    // pushes the bubble down to 19.
    const QRect tag(bubble.left(), 6, 46, 13);
    EXPECT_EQ(bubble.top(), 6 + 13);
    // An exact match of the colour means that neither the backdrop nor the bubble's shadow shows
    // through the tag.
    EXPECT_EQ(row.pixelColor(tag.left() + 40, tag.top() + 2), QColor(255, 247, 233))
        << "the tag is the opaque cream tab";
    EXPECT_GT(changedPixels(row, tag), tag.width() * tag.height() / 2);
    // The same words without a voice, so that the tag's 13 pixels are the sole difference in
    // height.
    const QImage plainReply = paintedRow(textMessage(Sender::Bot, "我唱首歌给你听"), 400);
    EXPECT_EQ(plainReply.height() + 13, row.height());
}

TEST(NoticeLine, DrawsCentredTextOnACachedGlow)
{
    const QFont font = FontManager::font(FontManager::Regular, 12);
    QImage image = canvas({400, 52});
    QPainter painter(&image);
    drawShadowedText(&painter, QRect(0, 0, 400, 52), "", font, 2);
    EXPECT_EQ(changedPixels(image, image.rect()), 0) << "an empty notice draws nothing";

    drawShadowedText(&painter, QRect(0, 0, 400, 52), "下午 3:20", font, 2);
    const int first = noticeShadowCacheSize();
    // A lower bound, because the glow cache is shared and other tests may have filled it already.
    EXPECT_GE(first, 1);
    EXPECT_GT(changedPixels(image, QRect(150, 10, 100, 32)), 20);
    EXPECT_EQ(changedPixels(image, QRect(0, 0, 100, 52)), 0);
    // The rectangle lies below the 52 rows of the image, so this call matters only for the cache:
    // a notice at another place still finds the same glow.
    drawShadowedText(&painter, QRect(0, 60, 400, 52), "下午 3:20", font, 2);
    EXPECT_EQ(noticeShadowCacheSize(), first) << "the same notice reuses its glow";

    // Forty different texts are more than the cache holds, so it must drop old glows and settle at
    // 32.
    for (int i = 0; i < 40; ++i)
        drawShadowedText(&painter, QRect(0, 0, 400, 52), QString("第%1天").arg(i), font, 2);
    EXPECT_EQ(noticeShadowCacheSize(), 32);

    // A glow over 160000 pixels is skipped, the white text is not.
    QImage large = canvas({1200, 300});
    QPainter largePainter(&large);
    const QFont big = FontManager::font(FontManager::Regular, 200);
    const int before = noticeShadowCacheSize();
    drawShadowedText(&largePainter, large.rect(), "很长", big, 2);
    EXPECT_EQ(noticeShadowCacheSize(), before);
    // The backdrop is not white, so one pure white pixel is proof enough that the text was drawn.
    bool white = false;
    for (int y = 0; y < large.height() && !white; ++y)
        for (int x = 0; x < large.width() && !white; ++x)
            white = large.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
}

TEST(VoiceTag, CyclesItsBarsOncePerSecondAndShowsSeconds)
{
    VoiceWaveAnimator waves;
    VoiceWaveAnimator* animator = &waves;
    EXPECT_FALSE(animator->isTicking());
    // Changing the sets does not touch the timer by itself; updateTimer has to be called
    // afterwards to start or stop it.
    animator->animatingIds.insert(11);
    animator->updateTimer();
    EXPECT_TRUE(animator->isTicking());
    EXPECT_EQ(animator->tick(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return animator->tick() >= 2; }, 10000));
    const int ticked = animator->tick();
    animator->animatingIds.insert(12);
    animator->updateTimer();
    // The count was at least 2 before the second voice joined, so a timer that started over from 0
    // would be caught here.
    EXPECT_GE(animator->tick(), ticked) << "a second voice keeps the phase";

    // The download is entered before the playing ids are cleared, so updateTimer still finds a
    // reason to run.
    animator->downloadingIds.insert(11);
    animator->animatingIds.clear();
    animator->updateTimer();
    EXPECT_TRUE(animator->isTicking()) << "a download keeps it running";

    // Lengths are rounded to the nearest second, 1499 to 1 and 1500 to 2, but a positive one shows
    // at least 1. Zero and negative lengths give -1, meaning no number.
    const struct {
        int durationMs;
        int seconds;
    } durations[] = {{0, -1}, {-5, -1}, {400, 1}, {1499, 1}, {1500, 2}, {61000, 61}};
    for (const auto& [ms, seconds] : durations)
        EXPECT_EQ(voiceTagSeconds(ms), seconds) << ms;

    {
        // The view dies at the end of this block while still registered, and repaintViews below
        // has to cope with that.
        auto view = std::make_unique<QWidget>();
        animator->registerView(view.get());
        animator->registerView(view.get());
        EXPECT_EQ(animator->viewCount(), 1);
    }
    animator->repaintViews();
    EXPECT_EQ(animator->viewCount(), 0) << "a destroyed view leaves the list";

    QWidget shown;
    animator->registerView(&shown);
    // Id 11 still counts as downloading here, so the timer is running until clearAll stops it.
    animator->clearAll();
    EXPECT_FALSE(animator->isTicking());
    EXPECT_EQ(animator->viewCount(), 0);
}

TEST(VoiceTag, DrawsBarsOrTheSpinnerButNeverBoth)
{
    // Counts the dark pixels in a strip of 20 by 13 at the left of the tag, as a measure of how
    // much is drawn there.
    const auto drawn = [](int bars, bool downloading) {
        QImage image = canvas({60, 40});
        // The usual backdrop has a lightness of 65 and would itself count as dark, so it is
        // painted over in white.
        image.fill(Qt::white);
        QPainter painter(&image);
        drawVoiceTag(&painter, QRectF(4, 4, 46, 13), 1.0, bars, -1, downloading, 0);
        painter.end();
        int dark = 0;
        for (int y = 4; y < 17; ++y)
            for (int x = 10; x < 30; ++x)
                dark += image.pixelColor(x, y).lightness() < 160;
        return dark;
    };
    EXPECT_LT(drawn(1, false), drawn(4, false));
    EXPECT_EQ(drawn(0, false), 0);
    EXPECT_EQ(drawn(2, true), drawn(4, true)) << "the spinner ignores the bars";
    // Needed beside the comparison above, which would also hold if no spinner were drawn at all.
    EXPECT_GT(drawn(4, true), 0);
}

TEST(EmoticonText, ReplacesCachedPlaceholdersWithPicturesAndKeepsTheRestAsText)
{
    EmoticonPixmapCache::instance().clear();
    const QFont font = FontManager::font(FontManager::Regular, 14);
    // Starts as true so that the first call has to write false for the check to pass.
    bool pending = true;

    const auto plainText = textWith("[a] 和 [b]", {});
    // The caller owns the returned document and has to delete it.
    std::unique_ptr<QTextDocument> document(
        EmoticonTextUtil::applyEmoticons(plainText, font, Qt::black, 300, 26, &pending));
    EXPECT_FALSE(pending);
    EXPECT_EQ(document->toPlainText(), "[a] 和 [b]");
    EXPECT_EQ(imageCount(*document), 0);

    QPixmap smile(64, 64);
    smile.fill(Qt::yellow);
    EmoticonPixmapCache::instance().insert("https://e.invalid/a.png", smile);
    // Three kinds of placeholder in one text: [a] has an address and a cached picture, [b] has no
    // address, and [c] has an address whose picture is not there yet. Only the last one makes the
    // text pending.
    const auto mixed = textWith("[[a]] 和 [b] 还有 [c]", {{"[a]", "https://e.invalid/a.png"},
                                                          {"[c]", "https://e.invalid/c.png"}});
    startLogging();
    document.reset(EmoticonTextUtil::applyEmoticons(mixed, font, Qt::black, 300, 26, &pending));
    EXPECT_TRUE(pending) << "[c] is not cached";
    EXPECT_EQ(imageCount(*document), 1) << "only the inner [a] of [[a]] matches";
    EXPECT_TRUE(document->toPlainText().startsWith("["));
    EXPECT_TRUE(document->toPlainText().contains("[b]"));
    EXPECT_TRUE(document->toPlainText().contains("[c]"));
    const QVariant resource = document->resource(QTextDocument::ImageResource,
                                                 QUrl("emoticon://https://e.invalid/a.png"));
    ASSERT_TRUE(resource.canConvert<QImage>());
    EXPECT_LE(resource.value<QImage>().width(), 26 * qApp->devicePixelRatio());

    // The pending flag may be left out. This second layout runs into the same miss again, which
    // must not add a log line.
    document.reset(EmoticonTextUtil::applyEmoticons(mixed, font, Qt::black, 300, 26, nullptr));
    const std::string log = logText();
    const std::string miss = "emoticon cache miss: placeholder=[c] url=https://e.invalid/c.png";
    EXPECT_NE(log.find(miss), std::string::npos);
    // The first and the last hit are the same one. If the text were absent both would be npos and
    // equal too, hence the check before this.
    EXPECT_EQ(log.find(miss), log.rfind(miss)) << "a miss is logged once per address";
}

TEST(EmoticonText, KeepsPicturesSmallAndWithinTheCacheCost)
{
    // The longer side is limited to 128 and the shape is kept: 512 by 256 is divided by 4, and 100
    // by 400 becomes 32 by 128. Smaller pictures are not enlarged.
    const struct {
        QSize in;
        QSize out;
    } cases[] = {{{64, 64}, {64, 64}},
                 {{128, 40}, {128, 40}},
                 {{512, 256}, {128, 64}},
                 {{100, 400}, {32, 128}}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EmoticonTextUtil::limitEmoticonPixmap(QPixmap(in)).size(), out);
    EXPECT_TRUE(EmoticonTextUtil::limitEmoticonPixmap(QPixmap()).isNull());

    EmoticonPixmapCache& cache = EmoticonPixmapCache::instance();
    cache.clear();
    // An entry without an address or without a picture is not taken in, so the cost stays at 0.
    cache.insert("", QPixmap(8, 8));
    cache.insert("https://e.invalid/null.png", QPixmap());
    EXPECT_EQ(cache.totalCost(), 0);
    cache.insert("https://e.invalid/128.png", QPixmap(128, 128));
    // The cost counts kibibytes at four bytes per pixel, plus one: 65536 / 1024 + 1 = 65.
    EXPECT_EQ(cache.totalCost(), 128 * 128 * 4 / 1024 + 1);
}

TEST(EmoticonText, APictureAlreadyAtHandRefreshesTheRowOnTheNextTurn)
{
    EmoticonPixmapCache::instance().clear();
    RowModel model;
    model.append(textMessage(Sender::Bot, "[ok]"));
    QListView view;
    auto* delegate = new BubbleDelegate(&view);
    view.setModel(&model);
    view.setItemDelegate(delegate);
    const QString url = "https://e.invalid/ok.png";
    // With the picture already in the bubble cache, the load below needs no network.
    BubblePixmapCache::instance().insert(url, QPixmap(300, 300), QPixmap(300, 300));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy invalidated(delegate, &QAbstractItemDelegate::sizeHintChanged);
    const QPersistentModelIndex index(model.index(0, 0));
    EmoticonTextUtil::ensureEmoticonLoaded(url, index, &view, &view);
    // The emoticon cache is filled at once, with the picture of 300 reduced to the limit of 128.
    EXPECT_EQ(EmoticonPixmapCache::instance().find(url).size(), QSize(128, 128));
    EXPECT_EQ(changed.size(), 0) << "never inside the paint that asked";
    EXPECT_TRUE(QTest::qWaitFor([&] { return invalidated.size() == 1; }));
    EXPECT_EQ(changed.size(), 1);

    // A row removed meanwhile repaints the viewport instead.
    EmoticonTextUtil::scheduleRowRefresh(index, &view, &view);
    // Removing the row makes the persistent index invalid between the request and its execution.
    model.removeRow(0);
    // The refresh runs on the next turn and would queue the invalidation for the turn after.
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(invalidated.size(), 1);
    // The bubble cache outlives this test, so its entry is taken out again.
    BubblePixmapCache::instance().cache().remove(url);
}
