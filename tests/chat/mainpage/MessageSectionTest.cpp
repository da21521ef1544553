/*
 * Checks how MessageSection joins the room's message model to the list on the page. The view sits
 * on a model of its own, toViewIndex() translates the room's indexes into it, and place() moves
 * the list while keeping a reader at the end. Both tests append system messages to the room's
 * model and then wait with events running, since the view catches up later.
 */
#include "chat/mainpage/MessageSection.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/VoiceBubbles.h"
#include "chat/model/MessageListModel.h"

#include "support/chat/ShownRoomPage.h"
#include "support/server/Wait.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::chatpage::MessageSection;

namespace {

/// The message section over a shown page and its room, as the page builds it.
struct Messages : test::ShownRoomPage {
    // Must stay above section: members are initialised in order, and section dereferences this
    // pointer.
    lumiaro::chatpage::VoiceBubbles* voice =
        new lumiaro::chatpage::VoiceBubbles(&page, &room, [] { return false; });
    MessageSection* section = new MessageSection(&page, &room, *voice, room.agents());
};

}

TEST(ChatPageMessages, TheListShowsTheRoomThroughItsFilterAndIndexesOfEitherModelMapToTheView)
{
    Messages m;
    QSignalSpy shown(m.section, &MessageSection::visibleMessagesChanged);
    lumiaro::MessageListModel* messages = m.room.messageModel();
    messages->appendSystemMessage(QStringLiteral("欢迎来到房间"));
    messages->appendSystemMessage(QStringLiteral("角色已上线"));
    EXPECT_TRUE(test::waitUntil([&] { return !shown.isEmpty(); }));

    const QAbstractItemModel* viewModel = m.section->view()->model();
    ASSERT_NE(viewModel, nullptr);
    // If the view used the room's model itself, the mapping checked below would have nothing to
    // translate.
    EXPECT_NE(viewModel, messages);
    const QModelIndex last = messages->index(messages->rowCount() - 1, 0);
    const QModelIndex mapped = m.section->toViewIndex(last);
    ASSERT_TRUE(mapped.isValid());
    EXPECT_EQ(mapped.model(), viewModel);
    EXPECT_EQ(mapped.data(), last.data());
    // An index of the view's own model, or none, is left as it is.
    EXPECT_EQ(m.section->toViewIndex(mapped), mapped);
    EXPECT_FALSE(m.section->toViewIndex({}).isValid());
}

TEST(ChatPageMessages, APlaceMovesTheListAndKeepsAReaderAtTheEndThere)
{
    Messages m;
    lumiaro::MessageListModel* messages = m.room.messageModel();
    // Thirty lines do not fit into 300 pixels, so the bar gets a range. Without one the list would
    // count as being at its end wherever it stood.
    for (int i = 0; i < 30; ++i)
        messages->appendSystemMessage(QStringLiteral("第%1条消息").arg(i));
    m.section->place(QRect(100, 60, 400, 300), 1.0);
    QScrollBar* bar = m.section->view()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    m.section->scrollToBottom();
    EXPECT_TRUE(test::waitUntil([&] { return m.section->isAtBottom(); }));

    // The height first grows from 300 to 360, then shrinks to 200 with a narrower width. Both
    // change the bar's maximum, and the value has to follow it.
    for (const QRect& placed : {QRect(120, 40, 400, 360), QRect(80, 90, 360, 200)}) {
        m.section->place(placed, 1.0);
        EXPECT_EQ(m.section->view()->geometry(), placed);
        EXPECT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }))
            << placed.height();
        EXPECT_TRUE(m.section->isAtBottom());
    }
}
