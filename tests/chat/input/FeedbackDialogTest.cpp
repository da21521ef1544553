/*
 * Drives a feedback dialog through key presses, input method events, the clipboard and real
 * pointer clicks, then reads back its geometry, text, counter, log lines and signal. The fixture
 * puts the dialog in a shown window and gives its editor the focus, so a test calls open() before
 * it types or pastes. The comment limit is approached in different ways: an overlong paste, a
 * keystroke in the middle of the text and a composed commit. In all of them the input that would
 * pass the limit is dropped whole and the earlier text stays.
 */
#include "InputFixture.h"

#include "chat/input/feedback/FeedbackDialog.h"
#include "chat/input/feedback/TagButton.h"
#include "support/LogCapture.h"
#include "support/desktop/RealPointer.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

using lumiaro::FeedbackDialog;
using lumiaro::TagButton;

namespace {

// The expected counter texts spell out 120 themselves, so a change of the constant has to be
// carried into them by hand.
constexpr int kLimit = FeedbackDialog::kMaxCommentLength;

// The window owns the dialog as its parent, so replacing or destroying the window takes the dialog
// along.
class Feedback : public testing::Test {
protected:
    // With no reasons given the dialog falls back on its built-in ones. The focus is set last,
    // once the window is up, because the tests send keys to the editor. A failed assertion here
    // leaves this helper but not the test that called it.
    void open(QSize size = {1920, 1080}, const QStringList& reasons = {})
    {
        window = chat_input_test::designWindow(size);
        dialog = new FeedbackDialog(window.get(), {}, reasons);
        dialog->show();
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
        dialog->textEdit()->setFocus();
    }

    QTextEdit* edit() const { return dialog->textEdit(); }

    std::unique_ptr<QWidget> window;
    // A guarded pointer, because the dialog deletes itself after a submit and a test has to be
    // able to see that it is gone.
    QPointer<FeedbackDialog> dialog;
};

TEST_F(Feedback, TheCardIsSizedFromTheWindowAndNeverBelowItsMinimum)
{
    const struct {
        QSize window;
        QRect panel;
        double scale;
    } cases[] = {
        {{1920, 1080}, {600, 300, 720, 480}, 1.0},
        {{1000, 700}, {260, 190, 480, 320}, 480 / 720.0},
    };
    for (const auto& [size, panel, scale] : cases) {
        // The second round replaces the window of the first, which destroys the earlier dialog
        // too.
        open(size);
        EXPECT_EQ(dialog->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_EQ(dialog->panel()->geometry(), panel);
        EXPECT_DOUBLE_EQ(dialog->layoutScale(), scale);
    }
}

TEST_F(Feedback, TheBuiltInReasonsFlowIntoRowsInOrder)
{
    open();
    const QList<TagButton*> tags = dialog->tags();
    ASSERT_EQ(tags.size(), lumiaro::defaultFeedbackReasons.size());
    // Starts left of the row, so that a first tag at (0, 0) passes the strict comparison below.
    int x = -1;
    int y = 0;
    for (int i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i]->text(), lumiaro::defaultFeedbackReasons[i]);
        EXPECT_LE(tags[i]->geometry().right(), dialog->tagsContainer()->width());
        // A tag either begins a lower row or lies further right in the same one. Equal positions
        // fail, so tags stacked on one spot are caught.
        EXPECT_TRUE(tags[i]->y() > y || (tags[i]->y() == y && tags[i]->x() > x)) << i;
        x = tags[i]->x();
        y = tags[i]->y();
    }
    EXPECT_GT(y, 0) << "seven reasons need a second row";
}

TEST_F(Feedback, AReasonWiderThanTheRowStillStartsAtItsLeft)
{
    // One word of 80 wide characters cannot fit in the row. The flow must not wrap before the
    // first item of a row, or this tag would land on a second row with an empty one above it.
    open({1920, 1080}, {QString(80, QChar(0x957F))});
    ASSERT_EQ(dialog->tags().size(), 1);
    EXPECT_EQ(dialog->tags()[0]->pos(), QPoint(0, 0));
    EXPECT_GT(dialog->tags()[0]->width(), dialog->tagsContainer()->width());
}

TEST_F(Feedback, AnOverlongPasteIsRejectedWhole)
{
    open();
    // 200 characters against a limit of 120. Nothing is kept, not even the first 120, and the
    // cursor stays at 0.
    QApplication::clipboard()->setText(QString(200, u'长'));
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit()->toPlainText(), QString());
    EXPECT_EQ(edit()->textCursor().position(), 0);
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("0/120"));
}

TEST_F(Feedback, APasteFromAWebPageBringsItsWordsButNotItsLookOrPictures)
{
    open();
    QTemporaryDir folder;
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(picture.save(path));
    // The clipboard takes ownership of the data, so the test does not delete it.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<span style=\"color:#ffffff; font-size:40px\">白字</span>"
                                 "<img src=\"%1\">")
                      .arg(QUrl::fromLocalFile(path).toString()));
    data->setText(QStringLiteral("白字"));
    QApplication::clipboard()->setMimeData(data);

    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);

    // A pasted picture would show up here as well, as an object replacement character after the
    // words.
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("白字"));
    // Colour and size leave the plain text unchanged, so the check needs the HTML that the
    // document writes out.
    const QString html = edit()->document()->toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("#ffffff"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("40px"))) << html.toStdString();
}

TEST_F(Feedback, APasteThatLeadsWithMarkdownKeepsTheWordsAsWritten)
{
    open();
    const QString plain = QStringLiteral("**卡顿** 见 [日志](https://example.com) ![图](p.png)");
    auto* data = new QMimeData;
    // Set before the plain text, so that Markdown heads the list of formats. Both formats carry
    // the same string: a paste read as Markdown would lose its asterisks and brackets and fail the
    // comparison.
    data->setData(QStringLiteral("text/markdown"), plain.toUtf8());
    data->setText(plain);
    QApplication::clipboard()->setMimeData(data);

    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(edit()->toPlainText(), plain);
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("%1/120").arg(plain.size()));
    const QString html = edit()->document()->toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("href"))) << html.toStdString();
}

TEST_F(Feedback, TheCharacterPastTheLimitIsUndoneWithItsCursor)
{
    open();
    QTest::keyClicks(edit(), QString(kLimit - 1, u'a'));
    QTextCursor cursor = edit()->textCursor();
    // The cursor goes into the middle so that undoing the new character differs from cutting the
    // end. Typing "c" after 7 of the 119 letters gives 7 + 1 + 112 = 120, just full. The "b" at
    // position 8 would make 121; cutting the end would keep it and lose the last "a".
    cursor.setPosition(7);
    edit()->setTextCursor(cursor);
    QTest::keyClicks(edit(), QStringLiteral("c"));
    const QString full = QString(7, u'a') + u'c' + QString(kLimit - 8, u'a');
    ASSERT_EQ(edit()->toPlainText(), full);

    QTest::keyClicks(edit(), QStringLiteral("b"));
    EXPECT_EQ(edit()->toPlainText(), full);
    EXPECT_EQ(edit()->textCursor().position(), 8);
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("120/120"));
}

TEST_F(Feedback, CharactersBeingComposedCountButAreCutOnlyWhenCommitted)
{
    open();
    QTest::keyClicks(edit(), QString(118, u'a'));
    // The preedit text is not part of the document yet: the counter shows 118 + 3 = 121 while the
    // plain text stays at 118.
    QInputMethodEvent composing(QStringLiteral("nih"), {});
    QApplication::sendEvent(edit(), &composing);
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("121/120"));
    EXPECT_EQ(edit()->toPlainText().size(), 118);

    QInputMethodEvent commit;
    // The commit ends the composition and would bring 118 + 3 = 121 characters, so all three go,
    // though two would have fitted.
    commit.setCommitString(QStringLiteral("你好呀"));
    QApplication::sendEvent(edit(), &commit);
    EXPECT_EQ(edit()->toPlainText(), QString(118, u'a'));
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("118/120"));
}

TEST_F(Feedback, SubmittingSendsTheCheckedReasonsInOrderAndTheTrimmedComment)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    open();
    // The spy keeps its own record of the arguments, so they can still be read after the dialog
    // has deleted itself.
    QSignalSpy submitted(dialog.data(), &FeedbackDialog::feedbackSubmitted);
    RealPointer pointer;
    const QString off = QStringLiteral(":/Lumiaro/resources/feedback_submit.png");
    const QString on = QStringLiteral(":/Lumiaro/resources/feedback_submit_enabled.png");
    EXPECT_EQ(dialog->submitImage(), off);

    testing_support::LogCapture log;
    ASSERT_TRUE(pointer.click(dialog->submitButton()));
    ASSERT_TRUE(test::waitUntil([&] { return log.count("没有选择反馈原因") > 0; }));
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_TRUE(dialog && dialog->isVisible()) << "without a reason the dialog stays";
    EXPECT_EQ(log.count("没有选择反馈原因"), 1);

    // Checking and unchecking the same tag shows that the button's image follows the present
    // choice and not the first click.
    ASSERT_TRUE(pointer.click(dialog->tags()[3]));
    EXPECT_EQ(dialog->submitImage(), on);
    ASSERT_TRUE(pointer.click(dialog->tags()[3]));
    EXPECT_EQ(dialog->submitImage(), off);
    // Clicked as 5 then 1 but expected as 1 then 5: the signal lists the reasons in the order of
    // the tags, not of the clicks.
    ASSERT_TRUE(pointer.click(dialog->tags()[5]));
    ASSERT_TRUE(pointer.click(dialog->tags()[1]));
    ASSERT_TRUE(pointer.click(edit()));
    pointer.type(QStringLiteral("  too short  "));
    ASSERT_TRUE(pointer.click(dialog->submitButton()));

    ASSERT_TRUE(test::waitUntil([&] { return submitted.size() == 1; }));
    EXPECT_EQ(submitted[0][0].toStringList(), (QStringList{lumiaro::defaultFeedbackReasons[1],
                                                           lumiaro::defaultFeedbackReasons[5]}));
    EXPECT_EQ(submitted[0][1].toString(), QStringLiteral("too short"));
    EXPECT_EQ(log.count("提交反馈：选中的原因总数=2"), 1);
    EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); })) << "it deletes itself";
}

TEST_F(Feedback, ThePageTitleAndReasonsMayBeItsOwn)
{
    window = chat_input_test::designWindow();
    auto* own =
        new FeedbackDialog(window.get(), QStringLiteral("说说看"), {QStringLiteral("太长")});
    EXPECT_EQ(own->tags().size(), 1);
    // A search without a name returns the first label found, so this check depends on that label
    // being the title.
    EXPECT_EQ(own->findChild<QLabel*>()->text(), QStringLiteral("说说看"));
}

}
