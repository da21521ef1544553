/*
 * Calls RichTextDelegate's hit test, event handler and size hint directly, with hand-made style
 * options for a one-row list that is never shown. Link opening is observed through a URL handler
 * for a private scheme, which passes each opened address to a sink object instead of a browser.
 * The event cases run in order on one list, so the count of opened links and the cursor shape
 * carry over from step to step.
 */
#include "chat/bubbles/RichTextDelegate.h"

#include <QDesktopServices>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using lumiaro::RichTextDelegate;

namespace {

/// Receives the links the delegate opens.
class LinkSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name, "open", at run time, so renaming it has to go
    // with the setUrlHandler() call.
    void open(const QUrl& url) { opened.append(url); }
};

// Member order matters: the delegate's initialiser takes the address of view, so view is declared
// first, and view is destroyed before the model it shows.
struct RichList {
    QStandardItemModel model;
    QListView view;
    RichTextDelegate* delegate = new RichTextDelegate(&view);

    explicit RichList(const QString& html, const QIcon& icon = {})
    {
        auto* item = new QStandardItem(html);
        if (!icon.isNull())
            item->setIcon(icon);
        model.appendRow(item);
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.resize(400, 200);
    }
    // The rectangle starts at (0, 0), so the points in the tests count from the row's own corner.
    QStyleOptionViewItem option(int width = 380) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 60);
        option.widget = &view;
        option.font = view.font();
        return option;
    }
};

}

TEST(RichTextDelegate, FindsLinksBesideTheIconAndOpensThemOnRelease)
{
    LinkSink sink;
    QDesktopServices::setUrlHandler("lumiaro-test", &sink, "open");
    RichList list("<a href=\"lumiaro-test://guide\">攻略</a> 纯文字");
    const QModelIndex index = list.model.index(0, 0);
    EXPECT_EQ(list.delegate->anchorAt(list.option(), index, QPoint(4, 6)), "lumiaro-test://guide");
    EXPECT_TRUE(list.delegate->anchorAt(list.option(), index, QPoint(300, 6)).isEmpty());

    // By the time of a release the button is already up, hence LeftButton as the cause and
    // NoButton as the state.
    QMouseEvent onLink(QEvent::MouseButtonRelease, QPointF(4, 6), QPointF(4, 6), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(list.delegate->editorEvent(&onLink, &list.model, list.option(), index));
    ASSERT_EQ(sink.opened.size(), 1);
    EXPECT_EQ(sink.opened[0], QUrl("lumiaro-test://guide"));
    QMouseEvent onText(QEvent::MouseButtonRelease, QPointF(300, 6), QPointF(300, 6), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(list.delegate->editorEvent(&onText, &list.model, list.option(), index));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 6), QPointF(4, 6), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    list.delegate->editorEvent(&press, &list.model, list.option(), index);
    // Still the one link from the release above: neither the release on plain text nor the press
    // added to it.
    EXPECT_EQ(sink.opened.size(), 1) << "a press opens nothing";

    const auto move = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        list.delegate->editorEvent(&event, &list.model, list.option(), index);
        return list.view.cursor().shape();
    };
    EXPECT_EQ(move({4, 6}), Qt::PointingHandCursor);
    // Runs after the move onto the link on purpose: only then does an arrow prove that the hand
    // cursor was taken back.
    EXPECT_EQ(move({300, 6}), Qt::ArrowCursor);

    // The icon takes up the left edge, so the point (4, 6), which hit the link in the first list,
    // now falls on the picture.
    QPixmap square(16, 16);
    square.fill(Qt::red);
    RichList withIcon("<a href=\"lumiaro-test://x\">链接</a>", QIcon(square));
    EXPECT_TRUE(
        withIcon.delegate->anchorAt(withIcon.option(), withIcon.model.index(0, 0), QPoint(4, 6))
            .isEmpty())
        << "the text starts right of the icon";
    // The handler is process-wide and refers to the local sink, so it is taken out before the sink
    // goes.
    QDesktopServices::unsetUrlHandler("lumiaro-test");
}

TEST(RichTextDelegate, MeasuresTheTextAsLaidOut)
{
    // Nine characters eight times make 72 without a space, so the text can only wrap between
    // characters.
    const QString words = QString("很长的一段说明文字").repeated(8);
    RichList list(words);
    const QModelIndex index = list.model.index(0, 0);
    const QSize narrow = list.delegate->sizeHint(list.option(150), index);
    const QSize wide = list.delegate->sizeHint(list.option(600), index);
    EXPECT_LE(narrow.width(), 150);
    EXPECT_GT(narrow.height(), wide.height());
    // Comparing with a 300 wide option instead of a pixel height keeps the check independent of
    // the installed font.
    EXPECT_EQ(list.delegate->sizeHint(list.option(0), index),
              list.delegate->sizeHint(list.option(300), index))
        << "without a width the text is laid out 300 wide";
}

#include "RichTextTest.moc"
