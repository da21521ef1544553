/*
 * Exercises the chat message list as a whole: model, filter, view, scroll anchor, scroll bar
 * handle, prefetch range and edge fading. Most cases build a pane in a real window, wait until its
 * postponed work is done, change the model or move the scroll bar, wait again and compare
 * positions or counters. The waits matter because scrolls and layouts are merged and run from the
 * event loop, so a check made too early would see the old state. The wheel, prefetch and image
 * arithmetic is also checked directly, with small tables of numbers.
 */
#include "TestMessages.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/FadeEffect.h"
#include "chat/mainpage/MessageListPane.h"
#include "chat/mainpage/MessageListScrolling.h"
#include "chat/mainpage/MessageScrollAnchor.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/RecentMessageProxyModel.h"
#include "support/server/Wait.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

using chatpage_test::HideEmptyText;
using chatpage_test::TestMessages;
using lumiaro::ChatMessageRole;
using lumiaro::ElementMsgIdRole;
using lumiaro::chatpage::FadeEffect;
using lumiaro::chatpage::MessageListPane;
using lumiaro::chatpage::MessageListScrolling;
using lumiaro::chatpage::MessageScrollAnchor;

namespace {

constexpr QSize kDesignWindow{1920, 1080};
constexpr QRect kListGeometry{1240, 135, 600, 640};
/// How long the list may take for what it put off, a frame or two, before a case gives up on it.
constexpr std::chrono::seconds kPatience{10};

/// Runs the event loop until the list has done all it put off (the anchor's merge of the changes
/// of a frame, its steps after the event loop turns, a merged prefetch), after which no scroll
/// comes that the case did not cause.
bool waitUntilIdle(const MessageListPane& pane)
{
    return test::waitUntil([&pane] { return pane.isIdle(); }, kPatience);
}

/// A chat list at the design size, in a real window, over a filter like the page's.
struct ListFixture {
    explicit ListFixture(int rows = 60)
    {
        window.resize(kDesignWindow);
        // Row i, counted from 1, gets element id 1000 + i, so the default 60 rows hold ids 1001 to
        // 1060 and leave smaller and larger ids free for what the cases add.
        for (int i = 1; i <= rows; ++i)
            messages.append(TestMessages::text(1000 + i, QString("消息 %1").arg(i)));
        filter.setSourceModel(&messages);
        pane = std::make_unique<MessageListPane>(&window, &messages, &window);
        pane->setDisplayModel(&filter);
        pane->setGeometry(kListGeometry, 1.0);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each case thus starts at the newest message with nothing pending; one that needs a
        // reader further up calls scrollUpABit().
        pane->anchor()->scrollToBottom();
        settle();
    }

    /// Until the list has done what it put off: some cases see that no scroll came.
    void settle() { EXPECT_TRUE(waitUntilIdle(*pane)) << "the list still has work put off"; }
    QScrollBar* bar() const { return pane->view()->verticalScrollBar(); }
    qint64 topElementId() const
    {
        // When no row lies at the top left corner the index is invalid and the result is 0, an id
        // that no fixture row has.
        return pane->view()->indexAt(QPoint(0, 0)).data(ElementMsgIdRole).toLongLong();
    }
    void scrollUpABit()
    {
        bar()->setValue(bar()->maximum() / 2);
        settle();
    }

    QWidget window;
    TestMessages messages;
    HideEmptyText filter;
    // Declared last and so destroyed first, while the window, the model and the filter it was
    // given still exist.
    std::unique_ptr<MessageListPane> pane;
};

}

TEST(ChatMessageList, StreamingReplyKeepsTheNewestMessageInSightEvenWhenScrolledUp)
{
    ListFixture list;
    // The reader starts halfway up, so ending at the bottom can only come from the reply and not
    // from the starting position.
    list.scrollUpABit();
    ASSERT_FALSE(list.pane->anchor()->isAtBottom());

    // The reply's row arrives empty (hidden by the filter), then gains text piece by piece.
    list.messages.append(TestMessages::text(5000, {}));
    for (const char* text : {"你", "你好", "你好呀，今天", "你好呀，今天想玩点什么？"})
        list.messages.setText(list.messages.rowCount() - 1, QString::fromUtf8(text));
    list.settle();

    EXPECT_TRUE(list.pane->anchor()->isAtBottom());
    const QModelIndex last = list.filter.index(list.filter.rowCount() - 1, 0);
    EXPECT_EQ(last.data(ElementMsgIdRole).toLongLong(), 5000);
    EXPECT_TRUE(
        list.pane->view()->viewport()->rect().intersects(list.pane->view()->visualRect(last)));
    // Four changes within one frame scroll once.
    EXPECT_EQ(list.pane->anchor()->scrollRequests(), 4u);
    EXPECT_EQ(list.pane->anchor()->scrollRuns(), 1u);
}

TEST(ChatMessageList, OlderRowsPinTheListOnlyWhenShownAndStillThere)
{
    // The first and last fields are rows of the source model. With 60 rows, 10 is an old message
    // and 200 to 210 lie past the end, standing for a change told about rows that have since been
    // removed.
    const struct {
        const char* what;
        bool startAtBottom;
        int first;
        int last;
        bool emptyText;
        bool scrolls;
    } cases[] = {
        {"an older row while the reader is up", false, 10, 10, false, false},
        {"an older row while the reader is at the end", true, 10, 10, false, true},
        {"an older row the list hides", true, 10, 10, true, false},
        {"rows that are gone", true, 200, 210, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture list;
        if (!c.startAtBottom)
            list.scrollUpABit();
        // Taken after the list has settled, so the difference further down counts only what this
        // case's change asked for.
        const quint64 before = list.pane->anchor()->scrollRequests();
        if (c.emptyText)
            list.messages.setText(c.first, {});
        else
            list.messages.announceChange(c.first, c.last);
        list.settle();
        EXPECT_EQ(list.pane->anchor()->scrollRequests() - before, c.scrolls ? 1u : 0u);
    }
}

namespace {

/// Rows of a fixed height, one of which grows, as a picture's row does when its picture loads.
class GrowingRows : public QStyledItemDelegate {
public:
    static constexpr int kHeight = 40;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {100, index.row() == grownRow ? grownHeight : kHeight};
    }
    void grow(const QModelIndex& index, int height)
    {
        // Both fields are set before the signal, since a view that measures again in answer to it
        // must already get the new height.
        grownRow = index.row();
        grownHeight = height;
        emit sizeHintChanged(index);
    }

    // No row has index -1, so until grow() is called every row keeps the fixed height.
    int grownRow = -1;
    int grownHeight = 0;
};

}

TEST(ChatMessageList, ARowThatGrowsAboveTheNewestKeepsTheNewestWhole)
{
    constexpr int kGrownHeight = 400;
    for (const bool atBottom : {true, false}) {
        SCOPED_TRACE(atBottom ? "reader at the end" : "reader scrolled up");
        ListFixture list;
        GrowingRows rows;
        list.pane->view()->setItemDelegate(&rows);
        // Lets the anchor hear of height changes from this delegate; replacing the view's delegate
        // alone does not tell the anchor about it.
        list.pane->anchor()->followRowHeights(&rows);
        // Lays the rows out with the new heights before scrolling, so that the bottom is the
        // bottom of 40-pixel rows and not of the former delegate's.
        list.pane->view()->doItemsLayout();
        list.pane->anchor()->scrollToBottom();
        list.settle();
        if (!atBottom)
            list.scrollUpABit();
        const int valueBefore = list.bar()->value();

        // With 60 rows this is row 58, directly above the newest: its growth pushes the newest row
        // down, but leaves everything above it in place.
        const int beforeLast = list.filter.rowCount() - 2;
        const int rangeBefore = list.bar()->maximum();
        rows.grow(list.filter.index(beforeLast, 0), kGrownHeight);
        // The view lays its rows out again from a posted call, after which the list is longer by
        // what the row grew; the anchor's scroll, when there is one, comes after that.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                // One row going from 40 to 400 lengthens the range by 360. Waiting for that exact
                // value proves that the new layout has happened; being idle alone would not show
                // it for a reader higher up, where no scroll is due.
                return list.bar()->maximum() == rangeBefore + kGrownHeight - GrowingRows::kHeight;
            },
            kPatience))
            << "the rows were not laid out again";
        list.settle();

        const QModelIndex last = list.filter.index(list.filter.rowCount() - 1, 0);
        const QRect lastRow = list.pane->view()->visualRect(last);
        if (atBottom) {
            EXPECT_TRUE(list.pane->view()->viewport()->rect().contains(lastRow)) << lastRow.y();
        } else {
            // The growth happened below the reader, so the same scroll value still shows the same
            // rows.
            EXPECT_EQ(list.bar()->value(), valueBefore);
        }
        // The view does not own its delegate, and the local one dies before the list because it
        // was declared after it. It is therefore detached while both are alive.
        list.pane->view()->setItemDelegate(nullptr);
    }
}

namespace {

/// Rows as high as their text is long, as wrapped text is, counting how often they are measured.
class TextHeightRows : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        ++measured;
        // A text of 5 characters such as "消息 60" gives 30 + 50 = 80 pixels, and one of 10
        // characters gives 130.
        return {100, 30 + 10 * int(index.data(Qt::DisplayRole).toString().size())};
    }

    // Mutable because sizeHint() is const, yet has to count its own calls.
    mutable int measured = 0;
};

}

TEST(ChatMessageList, AChangedRowIsLaidOutAgainOnlyWhenItsHeightChanged)
{
    const struct {
        const char* what;
        int row; ///< from the end
        QString text;
        // The change in height that the new text brings: from 5 to 10 characters is +50, from 5 to
        // 1 is -40. Zero or not decides which measuring count is expected below; the height itself
        // is checked from the text.
        int grownBy;
    } cases[] = {
        {"the newest row, same length", 1, "消息 99", 0},
        {"the newest row, grown", 1, "消息 60，还有下文", 50},
        {"a row above, same length", 3, "消息 99", 0},
        {"a row above, grown", 3, "消息 58，还有下文", 50},
        {"a row above, shrunk", 3, "消", -40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture list;
        TextHeightRows rows;
        QListView* view = list.pane->view();
        view->setItemDelegate(&rows);
        view->doItemsLayout();
        list.pane->anchor()->scrollToBottom();
        list.settle();
        // Counted from the end: with 60 rows, 1 means row 59 and 3 means row 57, which leaves two
        // rows below it.
        const int changed = list.filter.rowCount() - c.row;
        const QModelIndex last = list.filter.index(list.filter.rowCount() - 1, 0);
        const QRect lastBefore = view->visualRect(last);
        const int rowsBelow = c.row - 1;

        // Reset only after the first layout has settled, so the count covers this one change.
        rows.measured = 0;
        // The model takes source rows, while the position was worked out in the filter, so it has
        // to be mapped back first.
        list.messages.setText(list.filter.mapToSource(list.filter.index(changed, 0)).row(), c.text);
        list.settle();
        // Copied before the checks, so that nothing they ask of the view can add to the count.
        const int measured = rows.measured;

        const QModelIndex row = list.filter.index(changed, 0);
        EXPECT_EQ(view->visualRect(row).height(), 30 + 10 * int(c.text.size()));
        if (rowsBelow > 0) {
            const QRect below = view->visualRect(list.filter.index(changed + 1, 0));
            // QRect::bottom() is the last pixel inside the rectangle, so a row that follows
            // without gap or overlap starts one below it.
            EXPECT_EQ(below.top(), view->visualRect(row).bottom() + 1) << "rows never overlap";
        }
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(last)))
            << "the newest row stays in sight";
        if (c.grownBy == 0) {
            EXPECT_EQ(view->visualRect(last), lastBefore);
            // The limits are wide on purpose: of 60 rows, fewer than 30 measurements rule out a
            // full layout, and more than 60 require one.
            EXPECT_LT(measured, list.filter.rowCount() / 2) << "the rows were not laid out again";
        } else {
            EXPECT_GT(measured, list.filter.rowCount()) << "the rows were laid out again";
        }
        view->setItemDelegate(nullptr);
    }
}

TEST(ChatMessageList, PrependedHistoryKeepsTheReadingPosition)
{
    ListFixture list;
    list.scrollUpABit();
    const qint64 anchored = list.topElementId();
    // An id of 0 would mean that no row was found at the top, and comparing two such results later
    // would prove nothing.
    ASSERT_NE(anchored, 0);

    std::vector<lumiaro::ChatMessage> older;
    for (int i = 1; i <= 100; ++i)
        older.push_back(TestMessages::text(i, QString("更早的消息 %1").arg(i)));
    list.messages.insert(0, older);
    list.settle();

    EXPECT_EQ(list.topElementId(), anchored);
    // 60 rows of the fixture and 100 older ones; none is empty, so the filter hides none.
    EXPECT_EQ(list.filter.rowCount(), 160);
}

TEST(ChatMessageList, APageInFrontOfALongHistoryKeepsTheRowOnScreenAndMeasuresOnlyItself)
{
    constexpr int kRows = 5000;
    constexpr int kPage = 20;
    QWidget window;
    window.resize(kDesignWindow);
    lumiaro::MessageListModel messages;
    QList<lumiaro::ChatMessage> all;
    // These ids start at 100001 so that they cannot collide with the 20 older messages, which get
    // 1 to 20.
    for (int i = 1; i <= kRows; ++i)
        all.append(TestMessages::text(100'000 + i, QString("第 %1 条：今晚一起打副本吗？").arg(i)));
    messages.resetMessages(all);
    lumiaro::RecentMessageProxyModel filter;
    filter.setSourceModel(&messages);
    MessageListPane pane(&window, &messages, &window);
    pane.setDisplayModel(&filter);
    auto* bubbles = new lumiaro::BubbleDelegate(&window);
    pane.view()->setItemDelegate(bubbles);
    pane.setGeometry(kListGeometry, 1.0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = pane.view()->verticalScrollBar();
    // Three screens above the end, so neither the bottom nor the top of the list is in sight and
    // only the anchor can hold the row in place.
    bar->setValue(bar->maximum() - 3 * pane.view()->viewport()->height());
    ASSERT_TRUE(waitUntilIdle(pane));
    const QModelIndex top = pane.view()->indexAt(QPoint(0, 0));
    const qint64 anchored = top.data(ElementMsgIdRole).toLongLong();
    ASSERT_GT(anchored, 100'000);
    // Read once the list is idle, so measurements from the first layout are not charged to the
    // page put in front.
    const quint64 missesBefore = bubbles->stats().missCount;

    QList<lumiaro::ChatMessage> older;
    for (int i = 1; i <= kPage; ++i)
        older.append(TestMessages::text(i, QString("更早的消息 %1").arg(i)));
    messages.prependMessages(older);
    ASSERT_TRUE(waitUntilIdle(pane)) << "the anchor's second restore after the filter caught up";

    const QModelIndex after = pane.view()->indexAt(QPoint(0, 0));
    EXPECT_EQ(after.data(ElementMsgIdRole).toLongLong(), anchored);
    // The same id could still be found with the row partly scrolled out; a top of exactly 0 rules
    // out even a shift of a few pixels.
    EXPECT_EQ(pane.view()->visualRect(after).top(), 0) << "the row read last lies at the top";
    EXPECT_EQ(filter.rowCount(), kRows + kPage);
    // The rows put in front are measured, at most at the two widths the view lays rows out and
    // places them at; the rows below keep the sizes they had.
    EXPECT_LE(bubbles->stats().missCount - missesBefore, quint64(2 * kPage));
}

TEST(ChatMessageList, ReachingTheTopAsksForHistoryAtMostOncePerSecond)
{
    ListFixture list;
    qint64 now = 10'000'000;
    // The anchor reads the time from this variable, so the case can step to the exact millisecond
    // without sleeping.
    list.pane->anchor()->setClock([&now] { return now; });
    QSignalSpy wanted(list.pane->anchor(), &MessageScrollAnchor::olderHistoryWanted);

    list.bar()->setValue(0);
    // A scroll bar signals only a value that differs from the last, so the case moves away and
    // back to reach the top a second time; at the same instant that must not ask again.
    list.bar()->setValue(40);
    list.bar()->setValue(0);
    EXPECT_EQ(wanted.count(), 1);
    // At 999 ms after the first request the limit still holds; one more millisecond makes 1000 and
    // the next move may ask.
    now += 999;
    list.bar()->setValue(10);
    EXPECT_EQ(wanted.count(), 1);
    now += 1;
    list.bar()->setValue(0);
    EXPECT_EQ(wanted.count(), 2);
    // Further down than 80 design pixels is not the top.
    now += 5000;
    // Five seconds have passed, so the time limit no longer holds anything back and only the
    // distance of 81 keeps the list from asking.
    list.bar()->setValue(81);
    EXPECT_EQ(wanted.count(), 2);
    // With the clock set back an hour, the last load lies ahead of it and holds nothing back.
    now -= 3'600'000;
    list.bar()->setValue(0);
    EXPECT_EQ(wanted.count(), 3);
}

TEST(ChatMessageList, AShortListNeverAsksForHistory)
{
    ListFixture list(3);
    QSignalSpy wanted(list.pane->anchor(), &MessageScrollAnchor::olderHistoryWanted);
    list.bar()->setValue(0);
    EXPECT_EQ(wanted.count(), 0);
    // Value 0 is the top and the end at once here, so being at the top alone must not count as a
    // wish for history.
    EXPECT_TRUE(list.pane->anchor()->isAtBottom());
}

TEST(ChatMessageList, RightButtonNeitherSelectsNorActivates)
{
    ListFixture list;
    QSignalSpy pressed(list.pane->view(), &QAbstractItemView::pressed);
    const QPoint inside =
        list.pane->view()->visualRect(list.pane->view()->indexAt({5, 5})).center();
    QTest::mousePress(list.pane->view()->viewport(), Qt::RightButton, {}, inside);
    EXPECT_EQ(pressed.count(), 0);
    // The same spot does report a left press, which shows that the right press was ignored and had
    // not simply missed the row.
    QTest::mousePress(list.pane->view()->viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(pressed.count(), 1);
}

TEST(ChatMessageList, WheelStepsScaleAndSidewaysSwipesDoNotScroll)
{
    // One wheel notch is an angle of 120 and moves 60 pixels times the scale, so 0.6667 gives 40
    // and half a notch gives 30. A vertical pixel delta wins over the angle, as 17 does here, and
    // a purely sideways one gives 0.
    const struct {
        QPoint angle;
        QPoint pixels;
        double scale;
        int distance;
    } cases[] = {
        {{0, 120}, {}, 1.0, 60}, {{0, -120}, {}, 1.0, -60},    {{0, 120}, {}, 0.6667, 40},
        {{0, 60}, {}, 1.0, 30},  {{0, 120}, {0, 17}, 1.0, 17}, {{0, 0}, {25, 0}, 1.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumiaro::chatpage::wheelScrollDistance(c.angle, c.pixels, c.scale), c.distance);
}

TEST(ChatMessageList, ScrollBarHandleShowsWhileMovingAndHidesAfter)
{
    ListFixture list;
    MessageListScrolling* scrolling = list.pane->scrolling();
    // Building the list has already scrolled it and may have left the handle showing, so it is
    // hidden first to make the next move responsible for showing it.
    scrolling->hideHandle();
    list.bar()->setValue(list.bar()->value() - 30);
    EXPECT_TRUE(scrolling->isHandleShown());
    EXPECT_EQ(list.bar()->styleSheet(), MessageListScrolling::kVisibleStyle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scrolling->isHandleShown(); },
                                MessageListScrolling::kHideDelayMs * 3));
    EXPECT_EQ(list.bar()->styleSheet(), MessageListScrolling::kHiddenStyle);
}

TEST(ChatMessageList, PrefetchCoversTheVisibleRowsAndAMargin)
{
    // With a margin of 4, visible rows 40 to 50 become 36 to 54, and 1 to 99 is clamped to 0 to
    // 99. A pair of -1 means no visible rows, which gives the last 16: 84 to 99 out of 100, or all
    // when there are only 5. An empty list gives 0 to -1, a range without rows.
    const struct {
        int rows, smallest, largest, first, last;
    } cases[] = {
        {100, 40, 50, 36, 54}, {100, 1, 99, 0, 99}, {100, -1, -1, 84, 99},
        {5, -1, -1, 0, 4},     {0, -1, -1, 0, -1},
    };
    for (const auto& c : cases) {
        const auto [first, last] =
            lumiaro::chatpage::prefetchRowRange(c.rows, c.smallest, c.largest, 4, 16);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }

    ListFixture list;
    const auto [first, last] = list.pane->visiblePrefetchRows();
    EXPECT_EQ(last, list.messages.rowCount() - 1);
    // The list stands at its end, so the range must reach the last row without growing to cover
    // the whole history.
    EXPECT_GT(first, 0);
}

/// Paints itself white, over a black parent.
class WhitePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

TEST(ChatMessageList, AFadedWidgetShowsItsMiddleWholeAndItsEdgesFadedIntoWhatLiesBehind)
{
    // The fade rises linearly over 8 rows: row 4 gets 255 * 4 / 8 = 127 and row 8 is whole. At the
    // bottom of a panel 40 high the same steps count back from row 39, so row 35 is 127 and row 31
    // is whole.
    const int fade = 8;
    const struct {
        const char* what;
        int height;
        int edges;
        // Grey levels expected at rows of the panel: white faded over black.
        std::vector<std::pair<int, int>> rows;
    } cases[] = {
        {"both edges",
         40,
         FadeEffect::Top | FadeEffect::Bottom,
         {{0, 0}, {4, 127}, {8, 255}, {20, 255}, {31, 255}, {35, 127}, {39, 0}}},
        {"the bottom edge only", 40, FadeEffect::Bottom, {{0, 255}, {4, 255}, {35, 127}, {39, 0}}},
        {"bands that meet", 12, FadeEffect::Top | FadeEffect::Bottom, {{0, 0}, {11, 0}}},
    };
    for (const auto& c : cases) {
        QWidget back;
        back.setAutoFillBackground(true);
        QPalette palette = back.palette();
        // White with alpha a over black gives grey level a, so the pixels of the screenshot show
        // the strength of the fade directly.
        palette.setColor(QPalette::Window, Qt::black);
        back.setPalette(palette);
        back.resize(60, c.height + 20);
        auto* panel = new WhitePanel(&back);
        panel->setGeometry(10, 10, 40, c.height);
        auto* effect = new FadeEffect(panel);
        effect->setFadeHeight(fade);
        effect->setEdges(c.edges);
        // The panel takes ownership of the effect, so neither it nor the panel, a child of the
        // background, is deleted here.
        panel->setGraphicsEffect(effect);
        back.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&back)) << c.what;
        const QImage shot = back.grab().toImage();
        for (const auto& [row, grey] : c.rows) {
            // The panel starts at 10, 10, so its row r lies at y = 10 + r, and x = 30 is the
            // middle of its 40 columns.
            const QRgb pixel = shot.pixel(30, 10 + row);
            EXPECT_NEAR(qRed(pixel), grey, 1) << c.what << ", row " << row;
            EXPECT_EQ(qRed(pixel), qBlue(pixel)) << c.what << ", row " << row;
        }
        EXPECT_EQ(qRed(shot.pixel(30, 5)), 0) << c.what << ": nothing is drawn outside the panel";
    }
}

TEST(ChatMessageList, EdgesFadeToTransparent)
{
    QImage image(10, 40, QImage::Format_ARGB32_Premultiplied);
    // The colour is opaque, so premultiplying leaves it as it is, and the alpha read back
    // afterwards is the fade alone.
    image.fill(qRgba(200, 100, 50, 255));
    FadeEffect::fadeImage(image, 8, FadeEffect::Top | FadeEffect::Bottom);
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 4)), 127);
    EXPECT_EQ(qAlpha(image.pixel(3, 20)), 255);
    EXPECT_EQ(qAlpha(image.pixel(3, 39)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 35)), 127);
}
