/*
 * Sends one typed message through the real chat page to a local server and follows it until the
 * reply is complete. The test signs in, builds the connection, view model and page, waits for the
 * socket and the room, and then types and clicks send. The results are read from the message
 * model, the input field and the page's scroll position. Each step waits for the one before it,
 * because sign-in, room and reply all arrive through the event loop.
 */
#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/model/ChatRoomViewModel.h"
#include "chat/model/MessageListModel.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "net/session/UserSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::ChatMainPage;
using lumiaro::ChatMessageSender;

namespace {

bool eventually(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(20));
}

}

TEST(ChatMainPageWithServer, TypedTextIsSentTrimmedAndTheReplyStreamsIntoOneBubble)
{
    test::LocalServer server;
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("d1")); });
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(), {},
                                         [&](bool ok, int) { signedIn = ok; });
    ASSERT_TRUE(eventually([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(signedIn.value_or(false));

    MainConnection connection;
    lumiaro::ChatRoomViewModel viewModel(&connection, nullptr);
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
    // A connected socket is not enough: the room was created with an agent id alone, and its
    // chat_room_id is filled in later.
    ASSERT_TRUE(eventually([&] {
        return socket->isConnected() && !page->viewModel()->roomInfo().chat_room_id().empty();
    }));
    QPushButton* send = page->chatInput()->frame()->sendButton();
    QTextEdit* edit = page->chatInput()->frame()->textEdit();
    // Text is committed as an input method would do it. The spaces around it are there to be
    // trimmed: the model has to hold the bare word.
    QInputMethodEvent typed;
    typed.setCommitString("  你好 ");
    QCoreApplication::sendEvent(edit, &typed);
    ASSERT_TRUE(eventually([&] { return send->isEnabled(); }));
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
    // Checked without waiting: the click itself has to clear the field and add the user's message,
    // before any reply.
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(texts(ChatMessageSender::User).contains("你好"));
    // The text check comes first, so the last row is read only when the model has rows. The reply
    // counts as finished once that row stops streaming.
    ASSERT_TRUE(eventually([&] {
        return !texts(ChatMessageSender::Bot).isEmpty()
               && !messages->messageAt(messages->rowCount() - 1).streaming;
    }));
    // Leaves time for a second bubble to turn up before the bubbles are counted.
    QTest::qWait(100);
    EXPECT_EQ(texts(ChatMessageSender::Bot).size(), 1);
    EXPECT_TRUE(page->isAtBottom());
    // Deleted by hand so that the page is gone before the logout, not just when the window goes
    // out of scope.
    delete page;
    UserSession::instance().logout();
}
