/*
 * Runs a draft object against a real chat input in a shown window, checking the text, the attached
 * picture, the send button and the keyboard focus. The draft is given the input's pointer and
 * works on the same widgets that the fixture reads back through the input's frame. The last case
 * deletes the input first, after which calls on the draft must be harmless and its text must read
 * as empty.
 */
#include "chat/mainpage/InputDraft.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "game/BuddyPlayStatus.h"

#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using lumiaro::ChatInputWidget;
using lumiaro::chatpage::InputDraft;
using lumiaro::chatpage::SendController;

namespace {

/// A chat input in a window of its own, with a picture file to attach.
struct InputFixture {
    InputFixture()
    {
        window.resize(800, 300);
        input = new ChatInputWidget(play, callVolume, globalVolume, &window);
        input->setFixedSize(640, 180);
        input->setInputType(ChatInputWidget::InputType::Text);
        input->relayout();
        window.show();
        // The checks in this constructor are EXPECT ones because GoogleTest's fatal ASSERT macros
        // return from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        EXPECT_TRUE(folder.isValid());
        picturePath = folder.filePath("attached.png");
        EXPECT_TRUE(picture.save(picturePath));
    }

    QTextEdit* edit() const { return input->frame()->textEdit(); }
    QPushButton* send() const { return input->frame()->sendButton(); }

    // The play status and the volume services come before the window, so they are destroyed after
    // it and after the input that the window owns as its child.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    QWidget window;
    ChatInputWidget* input = nullptr;
    QTemporaryDir folder;
    QString picturePath;
};

TEST(InputDraft, ClearingADraftTakesThePictureAndClearingTheTextKeepsIt)
{
    InputFixture f;
    InputDraft draft(f.input);
    f.edit()->setPlainText("晚上一起打两把？");
    draft.attachPicture(f.picturePath);
    EXPECT_EQ(draft.draftText(), QString("晚上一起打两把？"));
    ASSERT_TRUE(f.input->frame()->hasImage());

    // Focus is moved off the editor first, so finding it there afterwards shows that clearing the
    // text brought it back.
    f.window.setFocus();
    draft.clearText();
    EXPECT_TRUE(draft.draftText().isEmpty());
    EXPECT_TRUE(f.input->frame()->hasImage());
    EXPECT_EQ(f.window.focusWidget(), f.edit());

    // The picture is still attached from the first half, so clearDraft has both a new text and a
    // picture to remove.
    f.edit()->setPlainText("再来一句");
    f.window.setFocus();
    draft.clearDraft();
    EXPECT_TRUE(draft.draftText().isEmpty());
    EXPECT_FALSE(f.input->frame()->hasImage());
    EXPECT_EQ(f.window.focusWidget(), f.edit());
}

TEST(InputDraft, TheSendButtonTakesTheStateAndTheOfflineNotice)
{
    InputFixture f;
    InputDraft draft(f.input);
    draft.setSendEnabled(false);
    EXPECT_FALSE(f.send()->isEnabled());
    draft.setSendEnabled(true);
    EXPECT_TRUE(f.send()->isEnabled());

    draft.showOffline(true);
    EXPECT_EQ(f.send()->toolTip(), QString::fromUtf8(SendController::kOfflineNotice));
    draft.showOffline(false);
    EXPECT_TRUE(f.send()->toolTip().isEmpty());
}

TEST(InputDraft, AnInputThatIsGoneLeavesAnEmptyDraftThatDoesNothing)
{
    InputFixture f;
    InputDraft draft(f.input);
    f.edit()->setPlainText("还在吗");
    // Deleting the child takes it out of the window's children, so the window will not delete it
    // again. The fixture's pointer dangles from here on, so edit() and send() must not be used any
    // more.
    delete f.input;
    EXPECT_TRUE(draft.draftText().isEmpty());
    draft.clearDraft();
    draft.clearText();
    draft.setSendEnabled(false);
    draft.showOffline(true);
    draft.attachPicture(f.picturePath);

    // A draft built on no input at all has to behave like one whose input has gone.
    InputDraft none(nullptr);
    EXPECT_TRUE(none.draftText().isEmpty());
    none.clearDraft();
}

}
