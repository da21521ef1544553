/*
 * Tests the chat input box in a window that is really shown, mostly through the desktop's own
 * keyboard and pointer. The fixture builds the window, the two volume services and the frame, then
 * waits until the edit has the focus, because the key presses go to whichever widget holds it.
 * Input method events are sent to the edit directly, and so are the volume popup's signals.
 * Outcomes are read from the edit's text, signal spies and captured log lines. Two helper
 * functions, for cutting a paste and for fitting whole lines, are checked by tables without a
 * window.
 */
#include "InputFixture.h"

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/DraftTextEdit.h"
#include "chat/input/ImageThumbnailWidget.h"
#include "chat/input/SpeakerAttachGroup.h"
#include "chat/input/TalkButton.h"
#include "chat/input/ThumbnailWidget.h"
#include "net/UserSession.h"
#include "support/LogCapture.h"
#include "support/desktop/InputArrival.h"
#include "support/desktop/RealPointer.h"
#include "ui/controls/VolumeSliderPopup.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

using lumiaro::chatinput::ChatInputFrame;
using lumiaro::chatinput::pasteablePrefix;

namespace {

// Counted in QString units, so an emoji outside the basic plane takes two. The expected log lines
// below spell the number 600 out and have to change along with the limit.
constexpr int kLimit = ChatInputFrame::kMaxTextLength;

/// The desktop's keyboard: the keys go through the X server to whatever has the focus.
void pressKeys(const QString& keys)
{
    // Created before the keys are sent, so that no release is missed.
    InputArrival arrival;
    // Takes one key or one chord joined by plus signs. The wait expects a release for each part:
    // "ctrl+v" needs two, "Return" one.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    // The X server hands the keys on in its own time: they have arrived once each was let go.
    EXPECT_TRUE(test::waitUntil([&] { return arrival.keyReleases() >= keys.split(u'+').size(); }));
}

// Members are destroyed in reverse order, so the window, and the frame inside it, go before the
// volume services the frame was built with.
class InputFrame : public testing::Test {
protected:
    void SetUp() override
    {
        window = chat_input_test::designWindow({1920, 400});
        frame = new ChatInputFrame(callVolume, globalVolume, window.get());
        frame->setGeometry(581, 140, 757, 150);
        frame->setScale(1.0);
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
        edit()->setFocus();
        // Without this wait the first keys of a test could land in another window and be lost.
        ASSERT_TRUE(test::waitUntil([&] { return edit()->hasFocus(); }));
    }

    QTextEdit* edit() const { return frame->textEdit(); }

    /// Puts `text` in the edit as the user's own, with the cursor at `cursor` (the end when -1).
    void start(const QString& text, int cursor = -1)
    {
        // setPlainText() also clears the undo history and moves the cursor to the start, which is
        // why the cursor is placed afterwards.
        edit()->setPlainText(text);
        QTextCursor place = edit()->textCursor();
        place.setPosition(cursor < 0 ? int(text.size()) : cursor);
        edit()->setTextCursor(place);
    }

    /// Attaches a small green picture; whether the frame took it.
    bool attachPicture()
    {
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString path = pictures.filePath(QStringLiteral("p.png"));
        return image.save(path) && frame->setImage(path);
    }

    QTemporaryDir pictures;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<QWidget> window;
    ChatInputFrame* frame = nullptr;
};

TEST_F(InputFrame, TypingPastTheLimitPutsBackTheLastTextAndCursor)
{
    // With 599 characters there is room for one more: the "a" makes 600 and stays, the "b" would
    // make 601 and is taken back.
    start(QString(kLimit - 1, u'x'), 10);
    // Made after start(), so the change that filled the edit is not counted.
    QSignalSpy changed(frame, &ChatInputFrame::inputTextChanged);
    testing_support::LogCapture log;

    RealPointer().type(QStringLiteral("ab"));

    ASSERT_TRUE(test::waitUntil([&] { return changed.size() >= 2; }));
    // Ten x, the "a" and the other 589 x come to 600 again, and the cursor stands at 11, just
    // behind the "a".
    const QString expected = QString(10, u'x') + u'a' + QString(kLimit - 11, u'x');
    EXPECT_EQ(edit()->toPlainText(), expected);
    EXPECT_EQ(edit()->textCursor().position(), 11);
    EXPECT_EQ(changed.last().at(0).toString(), expected) << "the restored text is announced too";
    EXPECT_EQ(log.count("文字超过最大限制 600 字符，已恢复上一次有效输入"), 1);
}

TEST_F(InputFrame, EnterSendsAndShiftEnterBreaksTheLine)
{
    const struct {
        const char* keys;
        bool sends;
    } cases[] = {
        {"Return", true},
        {"KP_Enter", true},
        {"ctrl+Return", true},
        {"shift+Return", false},
    };
    // The text is set anew for each key, since shift+Return alters it. The spy is new as well, so
    // each count covers one key press.
    for (const auto& [keys, sends] : cases) {
        start(QStringLiteral("你好"));
        QSignalSpy sent(frame, &ChatInputFrame::sendMessage);
        pressKeys(QString::fromLatin1(keys));
        EXPECT_EQ(sent.size(), sends ? 1 : 0) << keys;
        // The second condition keeps at(0) off an empty spy when the check above has already
        // failed.
        if (sends && !sent.isEmpty()) {
            EXPECT_EQ(sent.at(0).at(0).toString(), QStringLiteral("你好")) << keys;
        }
        // Sending leaves the draft in the edit. Only shift+Return changes it, by a line break at
        // the end, where start() left the cursor.
        EXPECT_EQ(edit()->toPlainText(), sends ? QStringLiteral("你好") : QStringLiteral("你好\n"))
            << keys;
    }
}

TEST_F(InputFrame, EnterWhileTheInputMethodComposesSendsNothing)
{
    start(QStringLiteral("你好"));
    QSignalSpy sent(frame, &ChatInputFrame::sendMessage);
    // Sent straight to the edit, so the test needs no input method running on the desktop.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(edit(), &composing);

    pressKeys(QStringLiteral("Return"));
    pressKeys(QStringLiteral("KP_Enter"));

    EXPECT_TRUE(sent.isEmpty()) << "the key confirms the composition, not the message";
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("你好"));
    // The preedit lives in the block's layout and not in the document, so toPlainText() cannot
    // show whether it survived the two keys.
    EXPECT_EQ(edit()->textCursor().block().layout()->preeditAreaText(), QStringLiteral("ni"));

    // A commit with an empty preedit ends the composition, after which Return sends again, now
    // with the committed character.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(edit(), &committed);
    pressKeys(QStringLiteral("Return"));

    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), QStringLiteral("你好你"));
}
TEST_F(InputFrame, AClickOnTheSpeakerOrAttachButtonLeavesTheKeyboardWithTheText)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    start(QStringLiteral("看这张图"));
    bool asked = false;
    QObject::connect(frame, &ChatInputFrame::uploadImageRequested, frame, [&] { asked = true; });
    lumiaro::SpeakerAttachGroup* group = frame->speakerAttachGroup();
    for (QPushButton* button : {group->speakerButton(), group->attachButton()}) {
        ASSERT_TRUE(RealPointer().click(button)) << button->objectName().toStdString();
        EXPECT_TRUE(edit()->hasFocus()) << button->objectName().toStdString();
    }
    // Shows that a click really took effect; otherwise the focus might have stayed only because
    // the clicks went nowhere.
    EXPECT_TRUE(asked);

    // Typing checks more than hasFocus(): the keys must reach the edit, and at the old cursor
    // position.
    RealPointer().type(QStringLiteral("ok"));
    EXPECT_TRUE(test::waitUntil([&] {
        return edit()->toPlainText() == QStringLiteral("看这张图ok");
    })) << edit()->toPlainText().toStdString();
}

TEST_F(InputFrame, PasteFillsOnlyTheRoomThatIsLeft)
{
    // The room for a paste is the limit less the text that stays. With five of 600 characters
    // selected, 595 stay, so five of the 50 z fit. With room for one, an emoji of two units leaves
    // nothing to paste and counts as refused. With room for two, "a" and half an emoji are cut
    // back to "a", which still counts as a paste and ends at 599.
    const QString full(kLimit, u'y');
    const QString emoji = QStringLiteral("😀");
    const struct {
        const char* what;
        QString before;
        int selectFrom, selectTo;
        QString clipboard;
        QString after;
        bool refused;
    } cases[] = {
        {"into an empty edit", {}, 0, 0, QString(1000, u'z'), QString(kLimit, u'z'), false},
        {"over a selection of five", full, 0, 5, QString(50, u'z'), QString(5, u'z') + full.mid(5),
         false},
        {"into a full edit", full, kLimit, kLimit, QStringLiteral("zz"), full, true},
        {"a pair that does not fit", QString(kLimit - 1, u'y'), kLimit - 1, kLimit - 1,
         emoji + emoji, QString(kLimit - 1, u'y'), true},
        {"a pair cut after its first half", QString(kLimit - 2, u'y'), kLimit - 2, kLimit - 2,
         u'a' + emoji + u'b', QString(kLimit - 2, u'y') + u'a', false},
    };
    for (const auto& c : cases) {
        start(c.before);
        QTextCursor selection = edit()->textCursor();
        // The first call moves cursor and anchor together, the second only the cursor, which
        // leaves the range between them selected. Equal positions select nothing.
        selection.setPosition(c.selectFrom);
        selection.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        edit()->setTextCursor(selection);
        QApplication::clipboard()->setText(c.clipboard);
        testing_support::LogCapture log;

        pressKeys(QStringLiteral("ctrl+v"));

        EXPECT_EQ(edit()->toPlainText(), c.after) << c.what;
        EXPECT_EQ(log.count("粘贴失败：已达到最大字符限制 600"), c.refused ? 1 : 0) << c.what;
        // Each accepted case holds more than fits (1000 for 600, 50 for 5, 4 for 2), so the
        // truncation line is due every time.
        EXPECT_EQ(log.count("粘贴成功，截断到 600 字符"), c.refused ? 0 : 1) << c.what;
    }
}

TEST_F(InputFrame, APictureOnTheClipboardIsNeverPasted)
{
    start(QStringLiteral("看这个"));
    // The clipboard takes ownership of the data, so it is neither deleted here nor used for a
    // second paste.
    auto* data = new QMimeData;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);
    QSignalSpy changed(frame, &ChatInputFrame::inputTextChanged);

    // Both paste shortcuts are tried, because ctrl+v and shift+Insert are handled differently at
    // the limit, as the tests for each show.
    pressKeys(QStringLiteral("ctrl+v"));
    pressKeys(QStringLiteral("shift+Insert"));

    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("看这个"));
    EXPECT_FALSE(frame->hasImage());
    EXPECT_EQ(edit()->document()->toHtml().count(QStringLiteral("<img")), 0);
}

TEST_F(InputFrame, RichTextOnTheClipboardArrivesAsItsPlainText)
{
    // What an editor copies may lead with markdown and carry a page's markup besides: the draft
    // takes the words as they were written, marks and addresses included, and no picture.
    const QString plain = QStringLiteral("**粗体** [链接](https://example.com) ![图](pic.png)\t尾");
    for (const char* keys : {"ctrl+v", "shift+Insert"}) {
        start({});
        auto* data = new QMimeData;
        // The same copy is offered as markdown, HTML and plain text; the edit must pick the last,
        // although the others would give it bold type, a link and a table.
        data->setData(QStringLiteral("text/markdown"), plain.toUtf8());
        data->setHtml(QStringLiteral("<b>粗体</b> <a href=\"https://example.com\">链接</a>"
                                     "<img src=\"pic.png\"><table><tr><td>尾</td></tr></table>"));
        data->setText(plain);
        QApplication::clipboard()->setMimeData(data);

        pressKeys(QString::fromLatin1(keys));

        EXPECT_EQ(edit()->toPlainText(), plain) << keys;
        // The words alone could match while a picture or link format hides in the document, so its
        // HTML is searched too. The pasted text itself contains neither "<img" nor "href".
        EXPECT_EQ(edit()->document()->toHtml().count(QStringLiteral("<img")), 0) << keys;
        EXPECT_EQ(edit()->document()->toHtml().count(QStringLiteral("href")), 0) << keys;
    }
}

TEST_F(InputFrame, APasteOverASelectionIsUndoneInOneStep)
{
    start(QStringLiteral("前后"), 1);
    QTextCursor selection = edit()->textCursor();
    // Selects both characters, so the paste has to remove text as well as insert it. If those were
    // two undo steps, a single ctrl+z would not bring the old text back.
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    edit()->setTextCursor(selection);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/markdown"), QByteArrayLiteral("**一**\n二"));
    data->setText(QStringLiteral("**一**\n二"));
    QApplication::clipboard()->setMimeData(data);

    pressKeys(QStringLiteral("shift+Insert"));
    // Has to hold before the undo: had the paste done nothing, the old text would still be there
    // and the last check would pass for no reason.
    ASSERT_EQ(edit()->toPlainText(), QStringLiteral("**一**\n二"));
    pressKeys(QStringLiteral("ctrl+z"));

    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("前后"));
}

TEST_F(InputFrame, AShiftInsertPastTheLimitPutsBackTheLastText)
{
    // One character of room for two z. Unlike ctrl+v, shift+Insert does not cut the text to fit:
    // the whole insertion makes 601 and is taken back, as with typing, and the same line is
    // logged.
    const QString before(kLimit - 1, u'y');
    start(before);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/markdown"), QByteArrayLiteral("zz"));
    data->setText(QStringLiteral("zz"));
    QApplication::clipboard()->setMimeData(data);
    testing_support::LogCapture log;

    pressKeys(QStringLiteral("shift+Insert"));

    EXPECT_EQ(edit()->toPlainText(), before);
    EXPECT_EQ(edit()->textCursor().position(), kLimit - 1);
    EXPECT_EQ(log.count("文字超过最大限制 600 字符，已恢复上一次有效输入"), 1);
}

TEST_F(InputFrame, ComposedTextCountsOnceCommittedAndIsHeldToTheLimit)
{
    // Leaves room for two: the preedit uses none of it, the first commit fills it to exactly 600,
    // and one more character would make 601.
    start(QString(kLimit - 2, u'x'));
    QSignalSpy changed(frame, &ChatInputFrame::inputTextChanged);

    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(edit(), &composing);
    EXPECT_EQ(edit()->toPlainText().size(), kLimit - 2) << "the preedit is not text yet";

    QInputMethodEvent commitTwo;
    commitTwo.setCommitString(QStringLiteral("你好"));
    QApplication::sendEvent(edit(), &commitTwo);
    EXPECT_EQ(edit()->toPlainText(), QString(kLimit - 2, u'x') + QStringLiteral("你好"));

    QInputMethodEvent commitMore;
    commitMore.setCommitString(QStringLiteral("们"));
    QApplication::sendEvent(edit(), &commitMore);
    EXPECT_EQ(edit()->toPlainText(), QString(kLimit - 2, u'x') + QStringLiteral("你好"))
        << "a commit past the limit is undone";
    // The last announcement carries the restored text, so a listener is not left with the 601
    // characters.
    EXPECT_EQ(changed.last().at(0).toString().size(), kLimit);
}

// The room is counted in UTF-16 units. Two emoji are four units; a cut at three would split the
// second pair, so it moves back to two and keeps one whole emoji. No room and negative room both
// give an empty string.
TEST(PasteablePrefix, NeverEndsInsideASurrogatePair)
{
    const QString emoji = QStringLiteral("😀");
    const struct {
        QString text;
        int room;
        QString expected;
    } cases[] = {
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 9, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, {}},
        {QStringLiteral("abc"), -4, {}},
        {emoji + emoji, 1, {}},
        {emoji + emoji, 2, emoji},
        {emoji + emoji, 3, emoji},
        {u'a' + emoji, 2, QStringLiteral("a")},
    };
    for (const auto& [text, room, expected] : cases)
        EXPECT_EQ(pasteablePrefix(text, room), expected) << text.toStdString() << " " << room;
}

class AttachedPicture : public InputFrame {
protected:
    /// A real picture, padded after its end to exactly `bytes`.
    QString pictureOf(qint64 bytes, QSize size = {400, 200})
    {
        // The size is part of the name, so pictures of different sizes do not replace each other
        // in the folder.
        const QString path = folder.filePath(QStringLiteral("picture-%1.png").arg(bytes));
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(80, 140, 220));
        EXPECT_TRUE(image.save(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        EXPECT_LE(file.size(), bytes);
        // A PNG reader stops at the end chunk, so the zeros behind it change the file's size and
        // not the picture. The size asked for must be at least that of the encoded picture.
        file.write(QByteArray(bytes - file.size(), '\0'));
        // The file is closed as it goes out of scope, which writes out the padding before the
        // caller loads the path.
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(AttachedPicture, TenMebibytesAreTakenAndOneByteMoreIsNot)
{
    const struct {
        qint64 bytes;
        bool taken;
    } cases[] = {{ChatInputFrame::kMaxImageBytes, true},
                 {ChatInputFrame::kMaxImageBytes + 1, false}};
    for (const auto& [bytes, taken] : cases) {
        // Drops the picture of the pass before, so that hasImage() speaks for this file alone.
        frame->clearImage();
        testing_support::LogCapture log;
        EXPECT_EQ(frame->setImage(pictureOf(bytes)), taken) << bytes;
        EXPECT_EQ(frame->hasImage(), taken) << bytes;
        EXPECT_EQ(frame->imageThumbnail()->isVisible(), taken) << bytes;
        EXPECT_EQ(log.count("图片超过10MB限制"), taken ? 0 : 1) << bytes;
    }
}

TEST_F(AttachedPicture, AFileThatIsNoPictureIsRefusedBeforeItsSize)
{
    // A good picture goes in first, so that the checks below can tell whether a failed load also
    // removes the old one.
    ASSERT_TRUE(frame->setImage(pictureOf(2000)));
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fails on both counts, being no picture and too large. That only the load failure is logged
    // shows which check comes first.
    file.write(QByteArray(ChatInputFrame::kMaxImageBytes + 5, 'a'));
    file.close();
    testing_support::LogCapture log;

    EXPECT_FALSE(frame->setImage(text));

    EXPECT_FALSE(frame->hasImage()) << "the earlier picture is dropped as well";
    EXPECT_EQ(frame->imageThumbnail()->size(), QSize(0, 0));
    EXPECT_EQ(log.count("图片加载失败"), 1);
    EXPECT_EQ(log.count("图片超过10MB限制"), 0);
}

TEST_F(AttachedPicture, TheBadgeRemovesThePictureOnce)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(frame->setImage(pictureOf(5000)));
    auto* host = frame->imageThumbnail();
    auto* thumbnail = host->thumbnail();
    // The thumbnail has to have its final size before points on it are turned into screen
    // positions.
    ASSERT_TRUE(test::waitUntil([&] { return host->size() == QSize(40, 40); }));
    QSignalSpy removed(frame, &ChatInputFrame::imagePreviewRemoved);

    RealPointer pointer;
    pointer.moveTo(thumbnail->mapToGlobal(QPoint(20, 20)));
    // The remove button appears only while the pointer is over the thumbnail, so the click waits
    // for it.
    ASSERT_TRUE(test::waitUntil([&] { return thumbnail->removeButton()->isVisible(); }));
    pointer.clickAt(thumbnail->removeButton()->mapToGlobal(QPoint(7, 7)));

    ASSERT_TRUE(test::waitUntil([&] { return removed.size() == 1; }));
    // Time for a second removal, which must not come.
    QTest::qWait(100);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(frame->hasImage());
    EXPECT_EQ(host->size(), QSize(0, 0)) << "the same empty state as after a send";
}

TEST_F(InputFrame, AScaleSizesTheButtonsAndRowsButNotTheText)
{
    frame->setScale(1.5);
    ASSERT_TRUE(attachPicture());

    // Sizes follow the scale: 50 becomes 75 for the buttons and 40 becomes 60 for the thumbnail,
    // while the font keeps its 14 pixels.
    EXPECT_EQ(frame->sendButton()->size(), QSize(75, 75));
    EXPECT_EQ(frame->talkButton()->size(), QSize(75, 75));
    EXPECT_EQ(frame->imageThumbnail()->size(), QSize(60, 60));
    EXPECT_EQ(frame->functionRow()->height(), 75);
    EXPECT_EQ(edit()->font().pixelSize(), 14);
}

TEST_F(InputFrame, HidingTheControlsKeepsThePictureHiddenUntilTheyReturn)
{
    ASSERT_TRUE(attachPicture());

    frame->setControlsVisible(false);
    EXPECT_FALSE(edit()->isVisible());
    EXPECT_FALSE(frame->sendButton()->isVisible());
    EXPECT_FALSE(frame->imageThumbnail()->isVisible());
    // A new scale lays the row out again, which must not bring the picture back. Its size still
    // follows, 40 times 1.2 being 48, so it is right when the controls return.
    frame->setScale(1.2);
    EXPECT_FALSE(frame->imageThumbnail()->isVisible()) << "a relayout during a call";
    EXPECT_EQ(frame->imageThumbnail()->size(), QSize(48, 48));

    frame->setControlsVisible(true);
    EXPECT_TRUE(edit()->isVisible());
    EXPECT_TRUE(frame->imageThumbnail()->isVisible());
    frame->clearImage();
    // Showing the controls again must not reveal a thumbnail that has no picture.
    frame->setControlsVisible(true);
    EXPECT_FALSE(frame->imageThumbnail()->isVisible());
}

TEST_F(InputFrame, TheVolumePopupStaysWhileThePointerIsOnTheSpeakerOrOnIt)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    auto* popup = frame->volumePopup();
    auto* speaker = frame->speakerAttachGroup()->speakerButton();
    RealPointer pointer;

    pointer.moveTo(speaker->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
    // The popup opens above the button. Its geometry is in screen coordinates, so the button's
    // corner is mapped to the screen first.
    EXPECT_LT(popup->geometry().bottom(), speaker->mapToGlobal(QPoint(0, 0)).y());

    pointer.dragTo(popup->geometry().center());
    // A few polls of the pointer, each of which must keep the popup.
    const int polls = frame->volumePolls();
    // Also ends as soon as the popup hides, so a failure shows at once instead of after the full
    // wait.
    ASSERT_TRUE(
        test::waitUntil([&] { return frame->volumePolls() >= polls + 4 || !popup->isVisible(); }));
    EXPECT_TRUE(popup->isVisible()) << "moving into the popup keeps it";

    // A point well away from both the speaker and the popup, so the next polls may close it.
    pointer.dragTo(speaker->mapToGlobal(QPoint(400, 60)));
    EXPECT_TRUE(test::waitUntil([&] { return !popup->isVisible(); }));

    pointer.moveTo(speaker->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
    callVolume.setInCall(true);
    // Checked without a wait: the popup must be gone by the time setInCall() returns.
    EXPECT_FALSE(popup->isVisible()) << "a call starting hides it";
    callVolume.setInCall(false);
}

TEST_F(InputFrame, ADragWithoutItsSignedInUserChangesNoVolume)
{
    // The whole test rests on nobody being signed in; a user left over from elsewhere would make
    // the changes legitimate.
    ASSERT_TRUE(UserSession::instance().userId().isEmpty());
    auto& volume = globalVolume;
    const int before = volume.volume();
    // Picked to differ from the current volume, since setting the same value again would go
    // unnoticed.
    const int other = before == 10 ? 20 : 10;
    auto* popup = frame->volumePopup();
    const QPushButton* speaker = frame->speakerAttachGroup()->speakerButton();

    for (const bool committed : {false, true}) {
        // Shown afresh in each pass, because the refused drag of the pass before has hidden it.
        popup->showAt(QRect(speaker->mapToGlobal(QPoint(0, 0)), speaker->size()));
        ASSERT_TRUE(popup->isVisible());
        // The slider's signals are emitted by hand, in the order of a drag: the start, then either
        // a preview or the final value.
        emit popup->dragStarted();
        if (committed)
            emit popup->volumeCommitted(other);
        else
            emit popup->volumePreviewed(other);
        EXPECT_FALSE(popup->isVisible()) << committed;
        EXPECT_EQ(volume.volume(), before) << committed;
    }
}

TEST_F(InputFrame, AfterTheWindowSettlesTheCaretIsStillInView)
{
    start(QString(40, u'x').append(u'\n').repeated(30));
    edit()->ensureCursorVisible();
    frame->revealCursorSoon();
    frame->resize(757, 110);
    // Polled, because revealCursorSoon() does its work later and not within the call.
    EXPECT_TRUE(test::waitUntil(
        [&] { return edit()->viewport()->rect().contains(edit()->cursorRect().center()); }));
}

}

TEST(DraftBox, HoldsWholeLinesBelowItsMargin)
{
    // The margin of 2 comes off first, then whole lines are counted. For 100 and lines of 20, 98
    // holds four, giving 80 + 2 = 82; for 81, 79 holds three, giving 62. When not even one line
    // fits (10), or the line height is 0, the available height comes back unchanged.
    const struct {
        int available;
        double line;
        int height;
    } cases[] = {{100, 20, 82}, {82, 20, 82}, {81, 20, 62},
                 {10, 20, 10},  {30, 20, 22}, {50, 0, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(lumiaro::chatinput::wholeLinesHeight(c.available, c.line, 2), c.height)
            << c.available << " / " << c.line;
}

TEST_F(InputFrame, ALongDraftShowsItsTopLineWhole)
{
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("第 %1 行：今晚一起打排位吗 abc").arg(i);
    // Heights that are no multiple of a line would cut one at the edge, so several are tried, with
    // the cursor at the end, at the start and in between.
    const struct {
        int frameHeight;
        int cursor;
        double scale;
    } cases[] = {{150, -1, 1.0},
                 {150, 0, 1.0},
                 {150, 200, 1.0},
                 {143, -1, 1.0},
                 {161, -1, 1.0},
                 {175, 200, 1.0},
                 {188, -1, 1.0},
                 // The window's usual 1440 x 810.
                 {113, -1, 0.75},
                 {113, 150, 0.75}};
    for (const auto& [frameHeight, cursor, scale] : cases) {
        SCOPED_TRACE(testing::Message() << frameHeight << " px, cursor " << cursor);
        frame->setScale(scale);
        frame->setGeometry(581, 140, int(757 * scale), frameHeight);
        start(lines.join(u'\n'), cursor);
        // Lets pending layout and scrolling finish before the scroll position is read.
        QCoreApplication::processEvents();
        const int top = edit()->verticalScrollBar()->value();
        // The line that the top of the box crosses, in the document's own coordinates.
        QTextBlock block = edit()->document()->firstBlock();
        QRectF crossed;
        // Each line of the draft is a block of its own, so the first block that ends below the
        // scroll position is the one at the top edge. A block that ends exactly there is wholly
        // hidden and is passed over.
        for (; block.isValid() && crossed.isNull(); block = block.next()) {
            const QRectF area = edit()->document()->documentLayout()->blockBoundingRect(block);
            if (area.bottom() > top)
                crossed = area;
        }
        ASSERT_FALSE(crossed.isNull());
        // No sliver of a line shows at the top: the feet of CJK glyphs reach its bottom.
        const double hidden = top - crossed.top();
        // With the box starting at 40, a line from 36 to 56 has 4 px hidden and 16 shown and
        // fails; one that starts at 40 has nothing hidden and passes.
        const double shown = crossed.bottom() - top;
        EXPECT_TRUE(hidden <= 0 || shown <= 0)
            << "cut: " << hidden << " px hidden, " << shown << " px shown";
        EXPECT_TRUE(edit()->viewport()->rect().contains(edit()->cursorRect()))
            << "the caret's line shows whole";
    }
}

TEST_F(InputFrame, ALongParagraphScrolledToItsEndShowsTheCaretsLineAndNoFootAbove)
{
    frame->setScale(0.75);
    // The fixture's geometry times 0.75, rounded: 581, 140, 757 and 150 become 436, 105, 568 and
    // 113.
    frame->setGeometry(436, 105, 568, 113);
    QString paragraph;
    // The numbered sentences add up to at least 200 characters and are then cut to exactly 200,
    // well under the limit, so the text is not taken back.
    for (int i = 0; paragraph.size() < 200; ++i)
        paragraph += QStringLiteral("第%1句：今晚一起打排位吗？我想试试新英雄。").arg(i);
    start(paragraph.left(200));
    edit()->ensureCursorVisible();
    QCoreApplication::processEvents();
    const int top = edit()->verticalScrollBar()->value();
    // If nothing were scrolled away, no line could be cut at the top and the loop below would
    // prove nothing.
    ASSERT_GT(top, 0) << "the paragraph is taller than the box";
    const QTextBlock block = edit()->document()->firstBlock();
    const QRectF area = edit()->document()->documentLayout()->blockBoundingRect(block);
    // The paragraph is a single block here, so the wrapped lines come from its layout. Their
    // positions count from the block's top, which is added to compare them with the scroll
    // position.
    for (int index = 0; index < block.layout()->lineCount(); ++index) {
        const QTextLine line = block.layout()->lineAt(index);
        const double lineTop = area.top() + line.y();
        const double lineBottom = lineTop + line.height();
        // Both comparisons are strict: a line that ends or starts exactly at the edge is not cut.
        // With the edge at 36, a line from 20 to 40 would show its last 4 px and fail.
        EXPECT_FALSE(lineTop < top && lineBottom > top)
            << "line " << index << " is cut at the top: " << lineBottom - top << " px show";
    }
    EXPECT_TRUE(edit()->viewport()->rect().contains(edit()->cursorRect()));
}
