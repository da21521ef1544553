#include "TestPictures.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ImageThumbnailWidget.h"
#include "chat/input/SpeakerAttachGroup.h"
#include "chat/input/ThumbnailWidget.h"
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
#include "ui/files/FilePicker.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::ChatMainPage;
using lumiaro::ChatMessageSender;

using chatpage_test::writePicture;

namespace {

/// The real main socket, counting who asks whether it is up.
class CountingSocket : public NyoWebSocketClient {
public:
    using NyoWebSocketClient::NyoWebSocketClient;

    bool isConnected() const override
    {
        ++asks;
        return NyoWebSocketClient::isConnected();
    }
    /// The same answer, left out of the count.
    bool up() const { return NyoWebSocketClient::isConnected(); }

    mutable int asks = 0;
};

/// Answers every question for a file with `answer`, for as long as it is installed.
struct AnsweringPicker : FilePicker {
    AnsweringPicker() { FilePicker::install(this); }
    ~AnsweringPicker() override { FilePicker::install(nullptr); }
    QString openFile(const Request&) override { return answer; }
    QString saveFile(const Request&) override { return {}; }
    QString chooseFolder(const Request&) override { return {}; }

    QString answer;
};

/// A picture the input can show.
QString writeShownPicture(const QTemporaryDir& folder, const QString& name)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

/// The page over `viewModel`, filling `window`, shown.
ChatMainPage* showPage(QWidget& window, lumiaro::ChatRoomViewModel& viewModel)
{
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
    auto* page = new ChatMainPage(room, &viewModel, &window);
    layout->addWidget(page);
    window.show();
    return page;
}

/// A signed-in user's chat page on the local server, over the program's own connection.
struct PageOnServer {
    test::LocalServer server;
    bool signedIn = (test::startSession(), test::signIn(server).first);
    MainConnection connection;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{&connection, play, callVolume, globalVolume, nullptr};
    QWidget window;
    ChatMainPage* page = showPage(window, viewModel);
};

}

TEST(ChatMainPageWithServer, TypedTextIsSentTrimmedAndTheReplyStreamsIntoOneBubble)
{
    PageOnServer on;
    ASSERT_TRUE(on.signedIn);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&on.window));
    ChatMainPage* page = on.page;

    NyoWebSocketClient* socket = on.connection.client();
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

TEST(ChatMainPageWithServer, OneSendAsksWhetherTheConnectionIsUpOnce)
{
    test::LocalServer server;
    test::startSession();
    ASSERT_TRUE(test::signIn(server).first);

    CountingSocket* socket = nullptr;
    MainConnection connection(nullptr, NyoWebSocketClient::Timeouts(),
                              [&](const NyoWebSocketClient::Options& options, QObject* parent) {
                                  socket = new CountingSocket(options, parent);
                                  return socket;
                              });
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel(&connection, play, callVolume, globalVolume, nullptr);
    ASSERT_NE(socket, nullptr);
    QWidget window;
    ChatMainPage* page = showPage(window, viewModel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil(
        [&] { return socket->up() && !viewModel.roomInfo().chat_room_id().empty(); }));

    // A picture waits with the text, so that the send empties the pictures as well as the draft.
    QTemporaryDir folder;
    AnsweringPicker files;
    files.answer = writeShownPicture(folder, "cat.png");
    QTest::mouseClick(page->chatInput()->frame()->speakerAttachGroup()->attachButton(),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !viewModel.uploading(); }));
    ASSERT_EQ(viewModel.pendingImages().size(), 1);
    QPushButton* send = page->chatInput()->frame()->sendButton();
    QTextEdit* edit = page->chatInput()->frame()->textEdit();
    QInputMethodEvent typed;
    typed.setCommitString("你好");
    QCoreApplication::sendEvent(edit, &typed);
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));

    lumiaro::MessageListModel* messages = viewModel.messageModel();
    auto rowsOf = [&](ChatMessageSender sender) {
        int rows = 0;
        for (int row = 0; row < messages->rowCount(); ++row)
            rows += messages->messageAt(row).sender == sender ? 1 : 0;
        return rows;
    };
    const int userRowsBefore = rowsOf(ChatMessageSender::User);
    const int botRowsBefore = rowsOf(ChatMessageSender::Bot);

    socket->asks = 0;
    QTest::mouseClick(send, Qt::LeftButton);
    // The page, the room, the round and the frame's dispatch go by one answer, and so does the
    // button as the draft and the picture are cleared after it.
    EXPECT_EQ(socket->asks, 1);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(viewModel.pendingImages().isEmpty());
    EXPECT_FALSE(send->isEnabled());

    // It really went: the text and the picture are in the list, and the character answers.
    EXPECT_EQ(rowsOf(ChatMessageSender::User), userRowsBefore + 2);
    EXPECT_TRUE(test::waitUntil([&] { return rowsOf(ChatMessageSender::Bot) > botRowsBefore; }));
    delete page;
    UserSession::instance().logout();
}

TEST(ChatMainPageWithServer, APictureThatDoesNotGoUpLeavesTheInput)
{
    PageOnServer on;
    ASSERT_TRUE(on.signedIn);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&on.window));
    test::LocalServer& server = on.server;
    MainConnection& connection = on.connection;
    lumiaro::ChatRoomViewModel& viewModel = on.viewModel;
    ChatMainPage* page = on.page;
    // Up first, since the connection coming up takes the notices away.
    ASSERT_TRUE(test::waitUntil([&] {
        return connection.client()->isConnected() && !viewModel.roomInfo().chat_room_id().empty();
    }));

    lumiaro::chatinput::ChatInputFrame* frame = page->chatInput()->frame();
    AnsweringPicker files;
    QTemporaryDir folder;
    auto pick = [&](const QString& path) {
        files.answer = path;
        QTest::mouseClick(frame->speakerAttachGroup()->attachButton(), Qt::LeftButton);
        return test::waitUntil([&] { return !viewModel.uploading(); });
    };
    auto lastNotice = [&] {
        lumiaro::MessageListModel* messages = viewModel.messageModel();
        for (int row = messages->rowCount() - 1; row >= 0; --row) {
            if (messages->messageAt(row).sender == ChatMessageSender::System)
                return QString::fromStdString(messages->messageAt(row).text.text());
        }
        return QString();
    };

    // Alone: the input is empty again, so that text typed now goes without a picture.
    server.fault("UploadFile", {.drop = true});
    ASSERT_TRUE(pick(writeShownPicture(folder, "lost.png")));
    EXPECT_FALSE(frame->hasImage());
    EXPECT_TRUE(viewModel.pendingImages().isEmpty());
    EXPECT_TRUE(lastNotice().startsWith("图片上传失败: ")) << lastNotice().toStdString();

    // After a picture that went up: the input shows that one again, the one the send carries.
    const QString earlier = writeShownPicture(folder, "earlier.png");
    ASSERT_TRUE(pick(earlier));
    ASSERT_EQ(frame->imagePath().toStdString(), earlier.toStdString());
    server.fault("UploadFile", {.funRet = 1, .errMsg = "busy"});
    ASSERT_TRUE(pick(writeShownPicture(folder, "refused.png")));
    EXPECT_EQ(lastNotice(), "图片上传失败: busy");
    EXPECT_EQ(frame->imagePath().toStdString(), earlier.toStdString());
    ASSERT_EQ(viewModel.pendingImages().size(), 1);
    EXPECT_EQ(viewModel.pendingImages()[0].localPath.toStdString(), earlier.toStdString());

    // An upload that fails before the room's call returns never shows its picture.
    UserSession::instance().logout();
    ASSERT_TRUE(pick(writeShownPicture(folder, "signedout.png")));
    EXPECT_EQ(lastNotice(), "图片上传失败: 用户未登录");
    EXPECT_EQ(frame->imagePath().toStdString(), earlier.toStdString());
    delete page;
}

TEST(ChatMainPageWithServer, APictureThatGoesUpAfterItLeftTheInputWaitsForNoMessage)
{
    PageOnServer on;
    ASSERT_TRUE(on.signedIn);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&on.window));
    test::LocalServer& server = on.server;
    lumiaro::ChatRoomViewModel& viewModel = on.viewModel;
    ChatMainPage* page = on.page;
    ASSERT_TRUE(test::waitUntil([&] {
        return on.connection.client()->isConnected()
               && !viewModel.roomInfo().chat_room_id().empty();
    }));
    lumiaro::chatinput::ChatInputFrame* frame = page->chatInput()->frame();
    QPushButton* send = frame->sendButton();
    AnsweringPicker files;
    QTemporaryDir folder;
    auto startHeld = [&](const QString& name) {
        server.fault("UploadFile", {.hold = true});
        files.answer = writeShownPicture(folder, name);
        QTest::mouseClick(frame->speakerAttachGroup()->attachButton(), Qt::LeftButton);
        return test::waitUntil([&] { return viewModel.uploading() && frame->hasImage(); });
    };
    int uploads = 0;
    auto land = [&] {
        // Let go only once it is held: a release before its arrival would hold it for good.
        ++uploads;
        if (server.waitFor("UploadFile", uploads).size() < uploads)
            return false;
        server.release("UploadFile");
        return test::waitUntil([&] { return !viewModel.uploading(); });
    };

    // Removed with its badge while it goes up.
    ASSERT_TRUE(startHeld("removed.png"));
    QTest::mouseClick(frame->imageThumbnail()->thumbnail()->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(frame->hasImage());
    ASSERT_TRUE(land());
    EXPECT_TRUE(viewModel.pendingImages().isEmpty());

    // Sent while it goes up: the message goes with its text, and the picture does not follow with
    // the next one.
    ASSERT_TRUE(startHeld("sent.png"));
    QInputMethodEvent typed;
    typed.setCommitString("看这个");
    QCoreApplication::sendEvent(frame->textEdit(), &typed);
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_FALSE(frame->hasImage());
    ASSERT_TRUE(land());
    EXPECT_TRUE(viewModel.pendingImages().isEmpty());
    EXPECT_FALSE(send->isEnabled());

    // One that the input still shows waits for the message as before.
    ASSERT_TRUE(startHeld("kept.png"));
    ASSERT_TRUE(land());
    ASSERT_EQ(viewModel.pendingImages().size(), 1);
    EXPECT_EQ(viewModel.pendingImages()[0].localPath, frame->imagePath());
    delete page;
}
