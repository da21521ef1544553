#include "Rows.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/IBubbleHost.h"
#include "chat/bubbles/TextBubblePainter.h"
#include "chat/model/MessageListModel.h"
#include "support/desktop/RealPointer.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/cache/BubblePixmapCache.h"

#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;
using namespace test;
using Sender = ChatMessageSender;

namespace {

QStyleOptionViewItem rowOption(int width, int top = 0)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, top, width, 40);
    return option;
}

/// A model of one row and a delegate, measured at a width.
struct OneRow {
    RowModel model;
    BubbleDelegate delegate;

    explicit OneRow(const ChatMessage& message) { model.append(message); }
    QModelIndex index() const { return model.index(0, 0); }
    QSize size(int width = 400) const { return delegate.sizeHint(rowOption(width), index()); }
};

/// A host page with a proxy between the list view and the messages.
class Host : public QWidget, public IBubbleHost {
    Q_OBJECT
    Q_INTERFACES(lumiaro::IBubbleHost)
public:
    QSortFilterProxyModel proxy;
    int figma = 470;

    int bubbleFigmaWidth() const override { return figma; }
    QModelIndex toViewIndex(const QModelIndex& index) const override
    {
        return index.model() == proxy.sourceModel() ? proxy.mapFromSource(index) : index;
    }
};

int textHeight(const ChatMessage& message, int width)
{
    return textBubbleSize(message, width, 1.0, 470).height();
}

}

TEST(BubbleDelegate, SizesEveryKindOfRow)
{
    const QString landscape = "https://pictures.invalid/a.png?w=640&h=480";
    const QString portrait = "https://pictures.invalid/b.png?w=300&h=900";
    ChatMessage generating = pictureMessage(Sender::Bot, landscape);
    generating.image.mutable_gen_result()->set_gen_status(nexo::qz::common::GenStatus(1));
    const ChatMessage oneLine = textMessage(Sender::User, "你好");
    const struct {
        const char* what;
        ChatMessage message;
        int width;
        int height;
    } cases[] = {
        {"empty user text", textMessage(Sender::User, ""), 400, 0},
        {"empty bot text", textMessage(Sender::Bot, ""), 400, 0},
        {"local notice", notice(Sender::System, "网络已断开"), 400, 52},
        {"time divider", notice(Sender::TimeDivider, "12:30"), 400, 52},
        {"reminder without text", notice(Sender::Reminder, ""), 400, 52},
        {"user text", oneLine, 400, textHeight(oneLine, 400)},
        {"picture of 640 x 480 fits 256 x 192", pictureMessage(Sender::User, landscape), 400, 204},
        {"portrait picture fits 64 x 192", pictureMessage(Sender::Bot, portrait), 400, 204},
        {"narrow row shrinks the picture", pictureMessage(Sender::Bot, landscape), 156, 96 + 12},
        {"picture without a known size", pictureMessage(Sender::Bot, "https://p.invalid/c"), 400,
         140},
        {"generating picture", generating, 400, 140},
        {"video without sizes", videoMessage(Sender::Bot, {}, {}), 400, 204},
        {"video by its cover", videoMessage(Sender::User, {100, 400}, {1920, 1080}), 400, 204},
        {"video by its own size", videoMessage(Sender::Bot, {}, {1920, 1080}), 400, 192 + 12},
        {"narrow video", videoMessage(Sender::Bot, {}, {}), 199, 96 + 12},
    };
    for (const auto& c : cases) {
        OneRow row(c.message);
        EXPECT_EQ(row.size(c.width), QSize(c.width, c.height)) << c.what;
    }
}

TEST(BubbleDelegate, TextRowsGrowWithTheirLinesAndTheVoiceTag)
{
    const QString line = "今天的副本打得怎么样";
    const int one = textHeight(textMessage(Sender::Bot, line), 400);
    const int many = textHeight(textMessage(Sender::Bot, line.repeated(12)), 400);
    EXPECT_GT(many, 2 * one - 30) << "a long reply wraps onto more lines";
    const QSize voiced = textBubbleSize(voiceReply(line, 2000, 7), 400, 1.0, 470);
    EXPECT_EQ(voiced.height(), one + 13);
    ChatMessage userWithAudio = textMessage(Sender::User, line);
    userWithAudio.voiceAudio = "pcm";
    EXPECT_EQ(textHeight(userWithAudio, 400), one) << "the user's own messages have no tag";
}

TEST(BubbleDelegate, SizeRectangleAndLayoutAgreeOnTheTextBubble)
{
    const QString longText = QString("一起去看看新地图吧").repeated(10);
    const struct {
        ChatMessage message;
        int rowWidth;
    } cases[] = {
        {textMessage(Sender::Bot, longText), 400},
        {textMessage(Sender::User, longText), 400},
        {textMessage(Sender::User, "好"), 400},
        {voiceReply(longText, 3000, 1), 600},
    };
    for (const auto& [message, rowWidth] : cases) {
        const QRect row(0, 100, rowWidth, 1);
        const QRect bubble = textBubbleRect(row, message, 1.0, 470);
        const QSize size = textBubbleSize(message, rowWidth, 1.0, 470);
        const int maxWidth = std::min(470, rowWidth - 28);
        EXPECT_LE(bubble.width(), maxWidth);
        EXPECT_GE(bubble.left(), 14);
        EXPECT_LE(bubble.right(), rowWidth - 14);
        const int tag = message.voice.tts_url().empty() ? 0 : 13;
        EXPECT_EQ(bubble.top(), 100 + 6 + tag);
        // The row holds the bubble, the gap above it and the margin below.
        EXPECT_EQ(size.height(), bubble.height() + tag + 14);
        if (message.sender == Sender::User) {
            EXPECT_EQ(bubble.right(), rowWidth - 1 - 14) << "the user's bubble hugs the right";
        }
    }
    const QRect wrapped =
        textBubbleRect({0, 0, 400, 1}, textMessage(Sender::Bot, longText), 1.0, 470);
    // A long text is laid out 348 wide, 12 inside each side; its widest line may end a glyph short.
    EXPECT_LE(wrapped.width(), 372);
    EXPECT_GT(wrapped.width(), 372 - 14);
}

TEST(BubbleDelegate, CachesSizesByRowWidthAndContent)
{
    OneRow row(voiceReply("在吗", 1200, 42));
    const QSize first = row.size();
    row.size();
    EXPECT_EQ(row.delegate.stats().missCount, 1u);
    EXPECT_EQ(row.delegate.stats().hitCount, 1u);
    row.size(380);
    EXPECT_EQ(row.delegate.stats().missCount, 2u) << "a resized view measures again";

    using Change = void (*)(ChatMessage&);
    const Change changes[] = {
        [](ChatMessage& m) { m.feedbackRating = 4; },
        [](ChatMessage& m) { m.voice.clear_tts_url(); },
        [](ChatMessage& m) {
            (*m.text.mutable_emoticon_map())["[笑]"].set_icon_url("https://e/1");
        },
        [](ChatMessage& m) { m.text.set_text("在吗?"); },
        [](ChatMessage& m) { m.imageLoadFailed = true; },
    };
    quint64 misses = row.delegate.stats().missCount;
    for (const Change change : changes) {
        ChatMessage message = row.model.at(0);
        change(message);
        row.model.replace(0, message);
        row.size(380);
        EXPECT_EQ(row.delegate.stats().missCount, ++misses);
    }
    EXPECT_NE(row.size(400), first) << "the voice tag went";

    startLogging();
    const BubbleDelegate::Stats before = row.delegate.stats();
    row.delegate.clearSizeCache();
    EXPECT_NE(logText().find("clearSizeCache: sizeCache=1, streamingHint=0, stats(hit=1"),
              std::string::npos);
    row.size(400);
    EXPECT_EQ(row.delegate.stats().missCount, before.missCount + 1) << "counters keep counting";
    EXPECT_EQ(row.delegate.stats().totalCount, before.totalCount + 1);
}

TEST(BubbleDelegate, PictureSizeKnownLaterChangesTheKey)
{
    const QString address = "https://pictures.invalid/later.png";
    const ChatMessage message = pictureMessage(Sender::Bot, address);
    const quint64 unknown = BubbleDelegate::bubbleContentKey(message);
    BubblePixmapCache::instance().insert(address, QPixmap(QSize(200, 100)), QPixmap(200, 100));
    EXPECT_NE(BubbleDelegate::bubbleContentKey(message), unknown);
    OneRow row(message);
    EXPECT_EQ(row.size(), QSize(400, 100 + 12));
    BubblePixmapCache::instance().cache().remove(address);
}

TEST(BubbleDelegate, StreamingRepliesReuseTheirSizeWhileTheyGrowALittle)
{
    const QString start = "让我想想";
    const struct {
        const char* what;
        QString next;
        qint64 laterMs;
        bool reused;
    } cases[] = {
        {"same text", start, 0, true},
        {"16 more characters", start + QString(16, QChar(0x597D)), 0, true},
        {"17 more characters", start + QString(17, QChar(0x597D)), 0, false},
        {"a line break", start + "\n好", 0, false},
        {"a text that does not continue the old one", "不对" + start, 0, false},
        {"a shorter text", start.left(2), 0, false},
        {"32 ms later", start + "呀", 32, true},
        {"33 ms later", start + "呀", 33, false},
    };
    qint64 now = 1'000'000;
    for (const auto& c : cases) {
        ChatMessage message = voiceReply(start, 1000, 9);
        message.streaming = true;
        OneRow row(message);
        row.delegate.setClock([&] { return now; });
        row.size();
        message.text.set_text(c.next.toStdString());
        row.model.replace(0, message);
        now += c.laterMs;
        row.size();
        EXPECT_EQ(row.delegate.stats().streamingReuseCount, c.reused ? 1u : 0u) << c.what;
        EXPECT_EQ(row.delegate.stats().streamingRecomputeCount, c.reused ? 1u : 2u) << c.what;
    }

    ChatMessage voiced = voiceReply(start, 1000, 9);
    voiced.streaming = true;
    OneRow row(voiced);
    row.size();
    voiced.voice.clear_tts_url();
    row.model.replace(0, voiced);
    row.size();
    EXPECT_EQ(row.delegate.stats().streamingRecomputeCount, 2u) << "voice came or went";

    voiced.streaming = false;
    row.model.replace(0, voiced);
    row.size();
    row.size();
    EXPECT_EQ(row.delegate.stats().missCount, 1u) << "a finished reply uses the size cache";
    EXPECT_EQ(row.delegate.stats().hitCount, 1u);
}

TEST(BubbleDelegate, InvalidatesTheRowThatTheViewShows)
{
    Host host;
    RowModel source;
    for (int i = 0; i < 3; ++i)
        source.append(textMessage(Sender::Bot, QString("第%1条").arg(i), i + 1));
    host.proxy.setSourceModel(&source);
    host.proxy.setSortRole(ElementMsgIdRole);
    host.proxy.sort(0, Qt::DescendingOrder);
    auto* delegate = new BubbleDelegate(&host);
    EXPECT_EQ(delegate->figmaWidth(), 470);
    QSignalSpy changed(delegate, &QAbstractItemDelegate::sizeHintChanged);

    delegate->invalidateSizeHint(source.index(0, 0));
    ASSERT_EQ(changed.size(), 1);
    const QModelIndex announced = changed.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(announced.model(), &host.proxy);
    EXPECT_EQ(announced.row(), 2) << "the first source row is the last one shown";

    delegate->invalidateSizeHint(QModelIndex());
    EXPECT_EQ(changed.size(), 1);

    BubbleDelegate orphan;
    QSignalSpy orphanChanged(&orphan, &QAbstractItemDelegate::sizeHintChanged);
    orphan.invalidateSizeHint(source.index(1, 0));
    ASSERT_EQ(orphanChanged.size(), 1);
    EXPECT_EQ(orphanChanged.at(0).at(0).value<QModelIndex>(), source.index(1, 0));
    EXPECT_EQ(orphan.figmaWidth(), 470);

    host.figma = 520;
    EXPECT_EQ(delegate->figmaWidth(), 520);
}

TEST(BubbleDelegate, OnlyAClickOnABotRepliesVoiceTagPlaysIt)
{
    const ChatMessage reply = voiceReply("听我说", 1500, 77);
    ChatMessage userVoice = textMessage(Sender::User, "我说");
    userVoice.voiceAudio = "pcm";
    ChatMessage video = videoMessage(Sender::Bot, {}, {});
    video.voice.set_tts_url("https://voice.invalid/v.mp3");
    ChatMessage picture = pictureMessage(Sender::Bot, "https://p.invalid/p.png");
    picture.hasVoice = true;
    const QStyleOptionViewItem option = rowOption(400, 50);
    const QRect bubble = textBubbleRect(option.rect, reply, 1.0, 470);
    const QPoint onTag(bubble.left() + 20, 50 + 6 + 6);
    const struct {
        const char* what;
        ChatMessage message;
        QPoint at;
        Qt::MouseButton button;
        bool plays;
    } cases[] = {
        {"on the tag", reply, onTag, Qt::LeftButton, true},
        {"with the right button", reply, onTag, Qt::RightButton, false},
        {"right of the tag", reply, onTag + QPoint(40, 0), Qt::LeftButton, false},
        {"on the bubble below the tag", reply, onTag + QPoint(0, 14), Qt::LeftButton, false},
        {"the user's own voice", userVoice, onTag, Qt::LeftButton, false},
        {"a video", video, QPoint(14 + 20, 62), Qt::LeftButton, false},
        {"a picture", picture, QPoint(14 + 20, 62), Qt::LeftButton, false},
    };
    for (const auto& c : cases) {
        OneRow row(c.message);
        QSignalSpy clicked(&row.delegate, &BubbleDelegate::voiceTagClicked);
        QMouseEvent release(QEvent::MouseButtonRelease, c.at, c.at, c.button, Qt::NoButton,
                            Qt::NoModifier);
        row.delegate.editorEvent(&release, &row.model, option, row.index());
        ASSERT_EQ(clicked.size(), c.plays ? 1 : 0) << c.what;
        if (c.plays) {
            EXPECT_EQ(clicked.at(0).at(0).toLongLong(), 77);
        }
    }
}

TEST(BubbleDelegate, InTheListADoubleClickOnTheVoiceTagTogglesThePlaybackOnce)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    RowModel model;
    model.append(voiceReply("听我说", 1500, 77));
    QListView view;
    BubbleDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect row = view.visualRect(model.index(0, 0));
    const QRect bubble = textBubbleRect(row, model.at(0), 1.0, 470);
    const QPoint onTag = view.viewport()->mapToGlobal(QPoint(bubble.left() + 20, row.top() + 12));
    QSignalSpy clicked(&delegate, &BubbleDelegate::voiceTagClicked);
    RealPointer::returnToStart();
    RealPointer pointer;
    pointer.doubleClickAt(onTag);
    ASSERT_TRUE(test::waitUntil([&] { return !clicked.isEmpty(); }));
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(BubbleDelegate, AVoiceTagsDoubleClickHoldsBackOnlyItsOwnSecondRelease)
{
    OneRow row(voiceReply("听我说", 1500, 77));
    const QStyleOptionViewItem option = rowOption(400, 50);
    const QRect bubble = textBubbleRect(option.rect, row.model.at(0), 1.0, 470);
    const QPoint onTag(bubble.left() + 20, 50 + 6 + 6);
    QSignalSpy clicked(&row.delegate, &BubbleDelegate::voiceTagClicked);
    // What the list view hands its delegate for each press and release on the row.
    const auto deliver = [&](QEvent::Type type) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, onTag, onTag, Qt::LeftButton, held, Qt::NoModifier);
        row.delegate.editorEvent(&event, &row.model, option, row.index());
    };
    const auto click = [&] {
        deliver(QEvent::MouseButtonPress);
        deliver(QEvent::MouseButtonRelease);
    };

    click();
    deliver(QEvent::MouseButtonDblClick);
    deliver(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicked.size(), 1) << "the second press of a double click plays nothing again";

    click();
    EXPECT_EQ(clicked.size(), 2) << "the next click toggles again";

    deliver(QEvent::MouseButtonDblClick);
    click();
    EXPECT_EQ(clicked.size(), 3) << "a double click whose release went elsewhere holds back none";
}

TEST(BubbleDelegate, ReportsBubbleRectanglesForPlacingThingsBesideThem)
{
    const QStyleOptionViewItem option = rowOption(400, 30);
    const struct {
        const char* what;
        ChatMessage message;
        QRect rect;
    } cases[] = {
        {"notice", notice(Sender::System, "提示"), QRect()},
        {"bot picture", pictureMessage(Sender::Bot, "https://p.invalid/a?w=640&h=480"),
         QRect(14, 36, 256, 192)},
        {"user picture", pictureMessage(Sender::User, "https://p.invalid/a?w=640&h=480"),
         QRect(400 - 256 - 14, 36, 256, 192)},
        {"bot video", videoMessage(Sender::Bot, {}, {}), QRect(14, 36, 342, 192)},
        {"user video", videoMessage(Sender::User, {}, {}), QRect(399 - 342 - 13, 36, 342, 192)},
    };
    for (const auto& c : cases) {
        OneRow row(c.message);
        EXPECT_EQ(row.delegate.bubbleRect(option, row.index()), c.rect) << c.what;
    }
    OneRow text(textMessage(Sender::Bot, "你好"));
    EXPECT_EQ(text.delegate.bubbleRect(option, text.index()),
              textBubbleRect(option.rect, text.model.at(0), 1.0, 470));
}

#include "DelegateTest.moc"

TEST(BubbleDelegate, RowsOfTheMessageListAreMeasuredAgainOnlyWhenTheirMessageChanged)
{
    MessageListModel model;
    model.upsertMessage(voiceReply("在吗", 1200, 1));
    model.upsertMessage(textMessage(Sender::User, "在的"));
    BubbleDelegate delegate;
    const auto sizeOf = [&](qint64 elementId, int width = 400) {
        return delegate.sizeHint(rowOption(width), model.index(model.rowForElementId(elementId)));
    };
    const QSize first = sizeOf(1);
    EXPECT_EQ(sizeOf(1), first);
    EXPECT_EQ(delegate.stats().missCount, 1u);

    QList<ChatMessage> older;
    for (qint64 id = 100; id < 120; ++id)
        older.append(voiceReply("更早的消息", 1000, id));
    model.prependMessages(older);
    EXPECT_EQ(sizeOf(1), first) << "rows put in front move it without changing it";
    EXPECT_EQ(delegate.stats().missCount, 1u);
    EXPECT_EQ(delegate.stats().hitCount, 2u);

    model.upsertMessage(voiceReply(QString("一起去看看新地图吧").repeated(6), 1200, 1));
    const QSize longer = sizeOf(1);
    EXPECT_GT(longer.height(), first.height());
    EXPECT_EQ(delegate.stats().missCount, 2u);

    model.editMessage(1, [](ChatMessage& message) { message.voice.clear_tts_url(); });
    EXPECT_EQ(sizeOf(1).height(), longer.height() - 13) << "the voice tag went";

    const QSize narrow = sizeOf(1, 250);
    EXPECT_GT(narrow.height(), longer.height() - 13) << "a narrower row wraps more";
    delegate.invalidateSizeHint(model.index(model.rowForElementId(1)));
    const quint64 misses = delegate.stats().missCount;
    sizeOf(1);
    EXPECT_EQ(delegate.stats().missCount, misses + 1) << "a forgotten row is measured again";
}
