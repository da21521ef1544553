/*
 * Builds the input section over a shown page and checks what it creates, in which order, and where
 * it puts it. During construction the section hands the new input to a callback, which records the
 * state of the page at that moment. Later, place() takes a computed page geometry and must set
 * both widgets to it and lift them over siblings added since.
 */
#include "chat/mainpage/InputSection.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "ui/toast/ToastWidget.h"

#include "support/chat/ShownRoomPage.h"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

using lumiaro::ChatInputWidget;
using lumiaro::chatpage::InputSection;

namespace {

/// The input section over a shown page and its room, as the page builds it; it notes what the
/// page was handed to bind and whether the tag was there by then.
struct Input : test::ShownRoomPage {
    // These two fields must stay above the section: its constructor runs the callback that writes
    // them, and initializers that ran later would overwrite what was noted. The -1 tells "never
    // called" from "called with no labels".
    ChatInputWidget* bound = nullptr;
    int labelsWhenBound = -1;
    InputSection* section = new InputSection(&page, room, [this](ChatInputWidget* input) {
        bound = input;
        // Looks at direct children only, so labels inside the input itself do not count as the
        // tag.
        labelsWhenBound = int(page.findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size());
    });
};

}

TEST(ChatPageInput, TheInputIsMadeInTextModeBoundBeforeItsTagAndTheTagLetsThePointerThrough)
{
    Input i;
    ChatInputWidget* input = i.section->input();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(i.bound, input);
    EXPECT_EQ(i.labelsWhenBound, 0) << "the page binds the input before the tag is made";
    EXPECT_EQ(input->parentWidget(), &i.page);
    EXPECT_EQ(input->objectName(), "mainChatInput");
    EXPECT_EQ(input->inputType(), ChatInputWidget::InputType::Text);
    EXPECT_EQ(input->frame()->textEdit()->placeholderText(), "分享你的趣事吧");

    QLabel* tag = i.section->aiTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->parentWidget(), &i.page);
    EXPECT_TRUE(tag->isVisible());
    EXPECT_TRUE(tag->testAttribute(Qt::WA_TransparentForMouseEvents));

    emit input->uploadAttachRequested();
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "功能准备中，敬请期待");
}

TEST(ChatPageInput, PlacingPutsTheInputAndTheTagWhereTheGeometrySaysOverWhatCameSince)
{
    Input i;
    // A sibling made after the section stacks above it and covers the whole page, so the order
    // check at the end passes only if placing raised the input and the tag.
    auto* later = new QWidget(&i.page);
    later->setGeometry(i.page.rect());
    later->show();

    const struct {
        QSize page;
        double scale;
    } cases[] = {{{1920, 1080}, 1.0}, {{960, 540}, 0.5}, {{1280, 720}, 2.0 / 3.0}};
    for (const auto& [pageSize, scale] : cases) {
        const auto geometry = lumiaro::chatpage::chatPageGeometry(pageSize, scale);
        i.section->place(geometry);
        EXPECT_EQ(i.section->input()->geometry(), geometry.input) << scale;
        QLabel* tag = i.section->aiTag();
        EXPECT_EQ(tag->geometry(), geometry.aiTag) << scale;
        const QPixmap picture = tag->pixmap();
        ASSERT_FALSE(picture.isNull()) << scale;
        // Compared in device-independent pixels, because on a high-density screen the pixmap may
        // hold more real pixels than the tag's size.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), geometry.aiTag.size()) << scale;
    }
    // Qt keeps sibling widgets in stacking order in the parent's child list, the topmost last, so
    // a greater index means nearer to the viewer.
    const QObjectList& order = i.page.children();
    EXPECT_GT(order.indexOf(i.section->input()), order.indexOf(later));
    EXPECT_GT(order.indexOf(i.section->aiTag()), order.indexOf(i.section->input()))
        << "the tag lies over the input";
}
