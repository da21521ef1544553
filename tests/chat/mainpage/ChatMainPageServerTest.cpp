#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::ChatMainPage;
using lumiaro::ChatMessageSender;

TEST(ChatMainPageWithServer, TypedTextIsSentTrimmedAndTheReplyStreamsIntoOneBubble)
{
    test::LocalServer server;
    test::startSession();
    ASSERT_TRUE(test::signIn(server).first);

    MainConnection connection;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel(&connection, play, callVolume, globalVolume, nullptr);
    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
    auto* page = new ChatMainPage(room, &viewModel, &window);
    layout->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    NyoWebSocketClient* socket = connection.client();
    ASSERT_TRUE(test::waitUntil([&] {
        return socket->isConnected() && !page->viewModel()->roomInfo().chat_room_id().empty();
    }));
    QPushButton* send = page->chatInput()->frame()->sendButton();
    QTextEdit* edit = page->chatInput()->frame()->textEdit();
    QInputMethodEvent typed;
    typed.setCommitString("  你好 ");
    QCoreApplication::sendEvent(edit, &typed);
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    QTest::mouseClick(send, Qt::LeftButton);

    lumiaro::MessageListModel* messages = page->viewModel()->messageModel();
    auto texts = [&](ChatMessageSender sender) {
        QStringList found;
        for (int row = 0; row < messages->rowCount(); ++row) {
            if (messages->messageAt(row).sender == sender)
                found.append(QString::fromStdString(messages->messageAt(row).text.text()));
        }
        return found;
    };
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(texts(ChatMessageSender::User).contains("你好"));
    ASSERT_TRUE(test::waitUntil([&] {
        return !texts(ChatMessageSender::Bot).isEmpty()
               && !messages->messageAt(messages->rowCount() - 1).streaming;
    }));
    QTest::qWait(100); // Time for a second reply, which must not come.
    EXPECT_EQ(texts(ChatMessageSender::Bot).size(), 1);
    EXPECT_TRUE(page->isAtBottom());
    delete page;
    UserSession::instance().logout();
}
