/*
 * Checks small widgets and paint helpers by what a user or caller would see of them: toasts, icon
 * buttons, a load indicator, a volume popup, clickable labels, text with pictures, an alpha blur
 * and a pixmap cache. Mouse, enter and leave events are sent straight to the widgets, so the real
 * pointer plays no part. The toast tests share the one toast that ToastWidget::current() names,
 * and the cache test uses a single shared instance, so what one test leaves behind can still be
 * there in the next. Tests that depend on a window's place or on a toast's end wait for it with
 * the event loop running.
 */
#include "ui/cache/BubblePixmapCache.h"
#include "ui/controls/BotHoverButton.h"
#include "ui/controls/BotSelectButton.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/controls/VolumeSliderPopup.h"
#include "ui/glass/GlassPanel.h"
#include "ui/paint/BoxBlur.h"
#include "ui/text/ClickableLabel.h"
#include "ui/text/MappedTextLayout.h"
#include "ui/toast/ToastWidget.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using lumiaro::VolumeSliderPopup;

TEST(ToastWidget, APriorityToastKeepsItsPlaceAgainstANormalOne)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    ToastWidget::show(&host, "   ", 3000, false);
    EXPECT_EQ(ToastWidget::current(), nullptr) << "a blank text was shown";

    ToastWidget::show(&host, "网络已断开", 3000, true);
    ASSERT_NE(ToastWidget::current(), nullptr);
    ToastWidget::show(&host, "普通提示", 3000, false);
    EXPECT_EQ(ToastWidget::current()->text(), "网络已断开");

    // Priority shields a toast only from normal ones; another priority toast takes its place.
    ToastWidget::show(&host, "另一条重要提示", 3000, true);
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "另一条重要提示");

    // The QPointer turns null when the toast is deleted, which may come after close() returns.
    // Waiting for that makes sure the normal toast below meets no priority toast.
    const QPointer<ToastWidget> priority = ToastWidget::current();
    priority->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return priority.isNull(); }));
    ToastWidget::show(&host, "普通提示", 3000, false);
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "普通提示");
}

TEST(ToastWidget, AToastFromAWorkerThreadAppearsCentredOverItsWindow)
{
    QWidget host;
    host.setGeometry(100, 100, 800, 600);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    std::unique_ptr<QThread> worker(
        QThread::create([&host] { ToastWidget::show(&host, "后台任务完成", 3000, false); }));
    worker->start();
    // This blocks the GUI thread until the worker is done, so show() must not wait for the GUI
    // thread or both would hang. The toast can only appear once the wait below runs the event
    // loop. That wait compares the text too, because a toast of an earlier test may still be the
    // current one.
    worker->wait();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return ToastWidget::current() && ToastWidget::current()->text() == "后台任务完成";
    }));
    ToastWidget* toast = ToastWidget::current();
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isVisible(); }));
    // The window manager's first report of a newly mapped window can still carry the position
    // it was created at; the toast's place is the one it settles on.
    const QPoint middle = host.mapToGlobal(host.rect().center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (toast->geometry().center() - middle).manhattanLength() <= 4; }));
    EXPECT_NEAR(toast->geometry().center().x(), middle.x(), 2);
    EXPECT_NEAR(toast->geometry().center().y(), middle.y(), 2);
}

TEST(ToastWidget, AnAnchorInsideAWindowOnlyNamesTheWindowTheToastIsCentredOver)
{
    // A side tool and a detail inside an overlay: the toast belongs to their window, not to them.
    QWidget host;
    host.setGeometry(120, 80, 900, 600);
    auto* sideTool = new QWidget(&host);
    // Both inner widgets lie well off the window's centre: their middles are near x 730, the
    // window's is near 450. A toast centred on its anchor would miss the tolerance of 4 pixels by
    // far.
    sideTool->setGeometry(560, 0, 340, 600);
    auto* detail = new QWidget(sideTool);
    detail->setGeometry(20, 300, 300, 280);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QPoint middle = host.mapToGlobal(host.rect().center());

    for (QWidget* anchor : {static_cast<QWidget*>(&host), sideTool, detail}) {
        ToastWidget::show(anchor, "奖励领取成功", 3000, false);
        ToastWidget* toast = ToastWidget::current();
        ASSERT_NE(toast, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (toast->geometry().center() - middle).manhattanLength() <= 4; }));
        EXPECT_LE(toast->width(), host.width());
    }
}

TEST(ToastWidget, FadesAwayAfterItsTime)
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ToastWidget::show(&host, "很快消失", 100, false);
    const QPointer<ToastWidget> toast = ToastWidget::current();
    ASSERT_FALSE(toast.isNull());
    // The limit of 3000 ms covers both the 100 ms of showing and the fade that follows. The toast
    // deletes itself at the end, so only a QPointer can be asked about it here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isNull(); }, 3000));
    EXPECT_EQ(ToastWidget::current(), nullptr);
}

namespace {

// Each call makes an icon with a cache key of its own, and copies of an icon keep its key.
// Comparing keys therefore tells which icon a button shows, without looking at pixels.
QIcon plainIcon(Qt::GlobalColor colour)
{
    QPixmap picture(8, 8);
    picture.fill(colour);
    return QIcon(picture);
}

}

TEST(BotSelectButton, ShowsTheSelectedIconOnlyWhileSelectedAndThereIsOne)
{
    const QIcon normal = plainIcon(Qt::red);
    const QIcon chosen = plainIcon(Qt::blue);
    const struct {
        bool selected;
        bool hasSelectedIcon;
        const QIcon& shown;
    } cases[] = {
        {false, false, normal},
        {false, true, normal},
        {true, true, chosen},
        {true, false, normal},
    };
    // A fresh button for each case keeps an icon set in one case out of the next. The last case
    // selects a button that has no selected icon, which must go on showing the normal one.
    for (const auto& [selected, hasSelectedIcon, shown] : cases) {
        BotSelectButton button;
        EXPECT_FALSE(button.isSelected());
        button.setNormalIcon(normal);
        if (hasSelectedIcon)
            button.setSelectedIcon(chosen);
        button.setSelected(selected);
        EXPECT_EQ(button.icon().cacheKey(), shown.cacheKey())
            << "selected " << selected << ", selected icon " << hasSelectedIcon;
    }

    // Deselecting, or a selected icon that arrives after the selection, takes effect at once.
    BotSelectButton button;
    button.setNormalIcon(normal);
    button.setSelected(true);
    EXPECT_EQ(button.icon().cacheKey(), normal.cacheKey());
    button.setSelectedIcon(chosen);
    EXPECT_EQ(button.icon().cacheKey(), chosen.cacheKey());
    button.setSelected(false);
    EXPECT_EQ(button.icon().cacheKey(), normal.cacheKey());
}

TEST(BotHoverButton, GrowsOnHoverAroundItsCentreAndGoesBackOnLeave)
{
    // The grown size is rounded, then centred on the normal one: a 30 px button at (0, 10) grows
    // to 33 px with its top at 9, and its left edge at -1.5 rounds away from zero, to -2.
    const struct {
        QRect normal;
        QRect grown;
    } cases[] = {
        {{0, 10, 30, 30}, {-2, 9, 33, 33}},
        {{100, 40, 36, 36}, {98, 38, 40, 40}},
        {{7, 7, 45, 27}, {5, 6, 50, 30}},
    };
    // The size grows by a tenth: 45 by 27 becomes 49.5 by 29.7, rounded to 50 by 30. The offset is
    // half the difference of the rounded sizes, and the sum is rounded again: 7 - 2.5 = 4.5 gives
    // 5, and 7 - 1.5 = 5.5 gives 6.
    for (const auto& [normal, grown] : cases) {
        QWidget host;
        host.resize(300, 200);
        BotHoverButton button(&host);
        button.setGeometry(normal);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.geometry(), grown) << "from " << normal.x() << "," << normal.y();
        EXPECT_EQ(button.iconSize(), grown.size());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        EXPECT_EQ(button.geometry(), normal);
        EXPECT_EQ(button.iconSize(), normal.size());
    }
}

TEST(LoadStateWidget, StaysHiddenWhenItsAnswerCameWhileItsPageWasAway)
{
    QWidget page;
    page.resize(300, 200);
    LoadStateWidget state("加载中", "加载失败", {}, &page);
    state.setState(LoadStateWidget::State::Loading);
    // The page isn't shown yet, so the indicator already reports itself as not visible. It must
    // still be hidden explicitly, because Qt shows a page's children along with it unless they
    // were hidden themselves.
    state.setState(LoadStateWidget::State::Hidden);
    page.show();
    EXPECT_FALSE(state.isVisible()) << "the hidden indicator came back with its page";

    state.setState(LoadStateWidget::State::Loading);
    EXPECT_TRUE(state.isVisible());
    // The same again for a page that was on screen and went away while loading.
    page.hide();
    state.setState(LoadStateWidget::State::Hidden);
    page.show();
    EXPECT_FALSE(state.isVisible());
}

TEST(VolumeSliderPopup, PressesMapToVolumesAlongTheTrack)
{
    VolumeSliderPopup popup;
    // Two points fix the line: y 30 is 75 and y 50 is 50, so a pixel is worth 1.25 and the volume
    // falls as y grows. It reaches 100 at y 10 and 0 at y 90; presses beyond those, such as 9 or
    // 100, are held at the ends.
    const struct {
        int y;
        int volume;
    } cases[] = {{50, 50}, {9, 100}, {0, 100}, {91, 0}, {100, 0}, {30, 75}};
    for (const auto& [y, volume] : cases)
        EXPECT_EQ(popup.volumeAtY(y), volume) << "y " << y;
}

TEST(VolumeSliderPopup, ADragPreviewsAndCommitsOnceAndAHideCancelsIt)
{
    VolumeSliderPopup popup;
    popup.showAt(QRect(400, 400, 40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QSignalSpy started(&popup, &VolumeSliderPopup::dragStarted);
    QSignalSpy previews(&popup, &VolumeSliderPopup::volumePreviewed);
    QSignalSpy commits(&popup, &VolumeSliderPopup::volumeCommitted);
    QSignalSpy cancels(&popup, &VolumeSliderPopup::dragCancelled);

    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(12, 50));
    QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(12, 50));
    EXPECT_EQ(started.size(), 1);
    // A click without movement may give one preview or none, but it must commit exactly once, on
    // the volume under the press.
    EXPECT_LE(previews.size(), 1);
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits[0][0].toInt(), 50);
    EXPECT_EQ(popup.volume(), 50);

    // This press would stand for 75. Hiding the popup before the release ends the drag through
    // dragCancelled, and the commit count stays at the one from the click above.
    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(12, 30));
    popup.hide();
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(commits.size(), 1) << "a cancelled drag was committed";
    EXPECT_FALSE(popup.isDragging());
}

TEST(VolumeSliderPopup, KeepsItsVolumeAndScaleInRangeAndItselfOnScreen)
{
    VolumeSliderPopup popup;
    popup.setVolume(140);
    EXPECT_EQ(popup.volume(), 100);
    popup.setVolume(-3);
    EXPECT_EQ(popup.volume(), 0);
    // A scale of zero or below counts as 1, so the popup never collapses to an empty size.
    for (double scale : {0.0, -1.0, 1.0}) {
        popup.setScale(scale);
        EXPECT_EQ(popup.size(), QSize(24, 100));
    }
    popup.setScale(1.5);
    EXPECT_EQ(popup.size(), QSize(36, 150));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor sits in the top right corner, where the popup, now 36 by 150, fits neither above
    // it nor centred on it. It is pushed back to leave 4 free pixels on both sides. QRect::right()
    // is the last pixel inside, which is why the x formula subtracts 3 and not 4.
    popup.showAt(QRect(screen.right() - 5, screen.top() + 10, 10, 10));
    EXPECT_EQ(popup.x(), screen.right() - popup.width() - 3);
    EXPECT_EQ(popup.y(), screen.top() + 4);
}

TEST(ClickableLabel, EachModeKeepsItsOwnMouseRules)
{
    // The label is 100 pixels wide, so a release at x 500 is outside it. The two release modes
    // then drop the click, and only LeftReleaseInside also looks at the button. Exclusive clicks
    // in both of its cases, even when released outside.
    const struct {
        ClickableLabel::Mode mode;
        Qt::MouseButton button;
        QPoint release;
        bool clicks;
    } cases[] = {
        {ClickableLabel::Mode::ReleaseInside, Qt::LeftButton, {10, 10}, true},
        {ClickableLabel::Mode::ReleaseInside, Qt::RightButton, {10, 10}, true},
        {ClickableLabel::Mode::ReleaseInside, Qt::LeftButton, {500, 10}, false},
        {ClickableLabel::Mode::LeftReleaseInside, Qt::LeftButton, {10, 10}, true},
        {ClickableLabel::Mode::LeftReleaseInside, Qt::RightButton, {10, 10}, false},
        {ClickableLabel::Mode::LeftReleaseInside, Qt::LeftButton, {500, 10}, false},
        {ClickableLabel::Mode::Exclusive, Qt::LeftButton, {500, 10}, true},
        {ClickableLabel::Mode::Exclusive, Qt::RightButton, {10, 10}, true},
    };
    for (const auto& [mode, button, release, clicks] : cases) {
        ClickableLabel label(nullptr, mode);
        label.resize(100, 30);
        int clicked = 0;
        label.setClickHandler([&] { ++clicked; });
        QTest::mousePress(&label, button, {}, QPoint(10, 10));
        QTest::mouseRelease(&label, button, {}, release);
        // The count is read after both events, so the table doesn't say whether the press or the
        // release made the click.
        EXPECT_EQ(clicked, clicks ? 1 : 0) << int(mode) << " " << button << " " << release.x();
    }
}

namespace {

// Joins the runs in order, so a test can show that the layout lost or changed no character.
QString textOf(const QList<MappedTextRun>& runs)
{
    QString text;
    for (const MappedTextRun& run : runs)
        text += run.text;
    return text;
}

}

TEST(MappedTextLayout, BracketedNamesBecomePicturesOnlyWhenMapped)
{
    const QMap<QString, QString> images{{"[coin]", ":/coin.png"}};
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const MappedTextBox box{.width = 1000, .imageSize = 18};

    // Text is laid out one character to a run: the picture, "1" and "2" make three. An unmapped
    // name stays text with its brackets, so "[diamonds]12" gives 10 + 2 = 12 runs.
    const QList<MappedTextRun> coin = layOutMappedText("[coin]12", images, metrics, box);
    ASSERT_EQ(coin.size(), 3);
    EXPECT_TRUE(coin[0].isPicture());
    EXPECT_EQ(coin[0].width, 18);
    EXPECT_FALSE(coin[1].isPicture());

    const QList<MappedTextRun> unknown = layOutMappedText("[diamonds]12", images, metrics, box);
    EXPECT_EQ(unknown.size(), 12);
    EXPECT_TRUE(std::ranges::none_of(unknown, &MappedTextRun::isPicture));

    // An opening bracket that starts no mapped name is plain text, and the search goes on right
    // after it. The inner "[coin]" is therefore still found.
    const QList<MappedTextRun> nested = layOutMappedText("[[coin]]", images, metrics, box);
    ASSERT_EQ(nested.size(), 3);
    EXPECT_EQ(nested[0].text, "[");
    EXPECT_TRUE(nested[1].isPicture());
    EXPECT_EQ(nested[2].text, "]");
}

TEST(MappedTextLayout, NeverSplitsACharacterMadeOfTwoCodeUnits)
{
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const QString text = QString::fromUtf8("赢了😀👍🏽!");
    // The text has nine UTF-16 code units but five characters: the first emoji takes two units,
    // and the thumb with its skin tone takes four. Cutting by QChar would give nine runs and break
    // both.
    const QList<MappedTextRun> runs = layOutMappedText(text, {}, metrics, {.width = 1000});
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[2].text, QString::fromUtf8("😀"));
    EXPECT_EQ(runs[3].text, QString::fromUtf8("👍🏽"));
    EXPECT_EQ(textOf(runs), text);

    // Wrapped in a box one emoji wide, every line still holds whole characters.
    const int one = metrics.horizontalAdvance(QString::fromUtf8("😀"));
    for (const MappedTextRun& run :
         layOutMappedText(QString::fromUtf8("😀😀😀"), {}, metrics, {.width = one}))
        EXPECT_EQ(run.text, QString::fromUtf8("😀"));
}

TEST(MappedTextLayout, ALimitedTextEndsInAnEllipsisThatFits)
{
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const int width = metrics.horizontalAdvance("0123456789");
    // Forty digits go into a box ten digits wide with one line allowed, so the text has to be cut.
    const MappedTextBox box{.width = width, .imageSize = 1, .maxLines = 1};
    const QList<MappedTextRun> runs =
        layOutMappedText("0123456789012345678901234567890123456789", {}, metrics, box);
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last().text, QString::fromUtf8("…"));
    // The ellipsis counts toward the width, so digits must give way to it. It also stands 2 pixels
    // after the last digit kept, a gap that has to fit as well.
    EXPECT_LE(runs.last().end(), width);
    for (const MappedTextRun& run : runs)
        EXPECT_EQ(run.line, 0);
    ASSERT_GE(runs.size(), 2);
    EXPECT_EQ(runs.last().x, runs[runs.size() - 2].end() + 2);

    // Ten digits to a line, whatever the font's kerning makes of them as one word.
    int tenDigits = 0;
    for (QChar digit : QString("0123456789"))
        tenDigits += metrics.horizontalAdvance(digit);
    const QList<MappedTextRun> unlimited =
        layOutMappedText("0123456789\n0123456789012", {}, metrics, {.width = tenDigits});
    EXPECT_EQ(unlimited.last().line, 2);
}

TEST(BoxBlur, AveragesAlphaAlongOneDirectionWithRepeatedEdges)
{
    QImage image(5, 1, QImage::Format_ARGB32_Premultiplied);
    const int alphas[] = {0, 0, 255, 0, 0};
    for (int x = 0; x < 5; ++x)
        image.setPixel(x, 0, qRgba(alphas[x], 0, 0, alphas[x]));

    // A radius of 1 averages three pixels, so the single 255 spreads as 255 / 3 = 85 over itself
    // and its neighbours. Only alpha is carried over; the red of the source must not come through.
    const QImage rows = boxBlurAlpha(image, 1, true);
    const int blurred[] = {0, 85, 85, 85, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(qAlpha(rows.pixel(x, 0)), blurred[x]) << x;
        EXPECT_EQ(qRed(rows.pixel(x, 0)), 0) << "colour kept at " << x;
    }

    // With one row, the pixels above and below are repeats of the pixel itself, so the average is
    // its own value.
    const QImage columns = boxBlurAlpha(image, 1, false);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(qAlpha(columns.pixel(x, 0)), alphas[x]) << "one row: repeated edges";

    // A radius of 0 leaves the alpha as it was, and a null image gives a null image back.
    EXPECT_EQ(qAlpha(boxBlurAlpha(image, 0, true).pixel(2, 0)), 255);
    EXPECT_TRUE(boxBlurAlpha(QImage(), 3, true).isNull());
}

TEST(BubblePixmapCache, KeepsTheMostRecentPicturesWithinItsCost)
{
    BubblePixmapCache& cache = BubblePixmapCache::instance();
    QPixmap small(16, 16);
    small.fill(Qt::red);
    EXPECT_EQ(BubblePixmapCache::costOf(QPixmap()), 2);
    // The cost is the picture's size in KiB, at least 1, plus 1: at 32 bits a pixel, 16 * 16 * 32
    // / 8192 = 1 gives 2. A null picture costs the same 2 through the minimum.
    EXPECT_EQ(BubblePixmapCache::costOf(small), std::max(1, 16 * 16 * small.depth() / 8192) + 1);

    cache.insert("", small, small);
    EXPECT_FALSE(cache.contains(""));
    cache.insert("https://pictures.test/a.png", small, small);
    EXPECT_TRUE(cache.contains("https://pictures.test/a.png"));
    EXPECT_EQ(cache.find("https://pictures.test/a.png").size(), QSize(16, 16));
    {
        // The QCache behind the instance is read with its mutex held. The braces let the lock go
        // before insert() and find() are called again.
        const QMutexLocker lock(&cache.mutex());
        EXPECT_EQ(cache.cache().object("https://pictures.test/a.png")->loadedSize, QSize(16, 16));
    }
    // An entry may lack its loaded picture and still have one for display. The two are looked up
    // separately, and the missing one is recorded with an invalid size of -1 by -1, not 0 by 0.
    cache.insert("https://pictures.test/null.png", QPixmap(), small);
    EXPECT_TRUE(cache.find("https://pictures.test/null.png").isNull());
    EXPECT_EQ(cache.findDisplay("https://pictures.test/null.png").size(), QSize(16, 16));
    EXPECT_TRUE(cache.findDisplay("https://pictures.test/absent.png").isNull());
    const QMutexLocker lock(&cache.mutex());
    EXPECT_EQ(cache.cache().object("https://pictures.test/null.png")->loadedSize, QSize(-1, -1));
}

namespace {

/// A pill painted with ends that are half circles of its height: a corner's pixel lies outside
/// them, its middle is painted.
void expectRoundEnds(QWidget& pill)
{
    QImage picture(pill.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Passing only DrawChildren leaves out the widget's background, which would otherwise fill the
    // corners. What the pill doesn't paint itself stays transparent.
    pill.render(&picture, {}, {}, QWidget::DrawChildren);
    // At a height of 32 the end's circle has radius 16 and its centre at (16, 16). The middle of
    // pixel (3, 3) is about 17.7 away, so it lies outside; with a corner radius of 8 it would be
    // painted.
    EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);
    EXPECT_GT(qAlpha(picture.pixel(pill.width() / 2, pill.height() / 2)), 0);
}

}

TEST(ToastWidget, WithoutAWindowThePillIsRoundedAtTheScaleItIsLaidOutAt)
{
    // With no window passed, an active one left open by another test could stand in for it and
    // change the scale, so there must be none.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ToastWidget::show(nullptr, "没有窗口的提示", 3000, false);
    ToastWidget* toast = ToastWidget::current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->height(), 32) << "54 design pixels at the scale of no window";
    auto* pill = toast->findChild<lumiaro::GlassPanel*>();
    ASSERT_NE(pill, nullptr);
    // Its ends are half circles of the toast's height.
    expectRoundEnds(*pill);
    toast->close();
}

TEST(ToastWidget, APillKeepsItsRoundEndsWhenItsWindowGoesFirst)
{
    auto host = std::make_unique<QWidget>();
    host->setGeometry(100, 100, 1280, 720);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ToastWidget::show(host.get(), "窗口先关闭的提示", 3000, false);
    const QPointer<ToastWidget> toast = ToastWidget::current();
    ASSERT_FALSE(toast.isNull());
    auto* pill = toast->findChild<lumiaro::GlassPanel*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(toast->height(), 36) << "54 design pixels at the scale of a 1280 pixel window";

    // Qt deletes a widget's children with it, so the toast can't be a child of its window if it is
    // to live on here. The pill found earlier stays valid for the same reason.
    host.reset();
    ASSERT_FALSE(toast.isNull()) << "the toast stays when its window goes";
    // Painted again, its ends are still half circles of the toast's height.
    expectRoundEnds(*pill);
    toast->close();
}
