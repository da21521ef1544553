#include "app/console/DebugConsole.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/ChatRoomViewModel.h"
#include "chat/model/MessageListModel.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "net/session/UserSession.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/toast/ToastWidget.h"
#include "vision/upload/GameVisionWorker.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::ChatMainPage;
using lumiaro::console::tryHandleDebugCommand;

namespace {

/// Runs `text` with the console on and answers the toast it left.
QString toastOf(const QString& text)
{
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, text, true)) << text.toStdString();
    ToastWidget* shown = ToastWidget::current();
    return shown ? shown->text() : QString();
}

}

class DebugConsole : public testing::Test {
protected:
    QWidget window;
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(DebugConsole, ReadsTheCommandInAnyCaseAndOnlyBeforeTheQuestionMark)
{
    const auto split = lumiaro::console::splitCommand(" vyr://env ?x=1");
    EXPECT_EQ(split.head, "VYR://ENV");
    EXPECT_EQ(lumiaro::console::parameter(split.query, "X"), "1");

    EXPECT_FALSE(tryHandleDebugCommand(nullptr, "hello ? world", true));
    EXPECT_FALSE(tryHandleDebugCommand(nullptr, "vyr://nothing", true))
        << "an unknown name goes out as a message";
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, "vyr://nothing", false))
        << "switched off, every command is dropped";
}

TEST_F(DebugConsole, SetsAndClearsVariablesAndCountsTheFailures)
{
    qputenv("LUMIARO_CONSOLE_B", "old");
    EXPECT_EQ(toastOf("vyr://setenv?LUMIARO_CONSOLE_A=1&LUMIARO_CONSOLE_B=&=3"),
              "已设置 LUMIARO_CONSOLE_A=1；已清除 LUMIARO_CONSOLE_B（1 项失败）");
    EXPECT_EQ(qgetenv("LUMIARO_CONSOLE_A"), "1");
    EXPECT_FALSE(qEnvironmentVariableIsSet("LUMIARO_CONSOLE_B"));
    EXPECT_EQ(toastOf("vyr://setenv"), "参数无效，请使用 vyr://setenv?NAME=VALUE");
    EXPECT_EQ(toastOf("vyr://setenv?=1"), "设置环境变量失败，请使用 vyr://setenv?NAME=VALUE");

    EXPECT_TRUE(tryHandleDebugCommand(nullptr, "VYR://SETENV?LUMIARO_CONSOLE_C=1", false));
    EXPECT_FALSE(qEnvironmentVariableIsSet("LUMIARO_CONSOLE_C"));
}

TEST_F(DebugConsole, TakesOnlyAPositiveFrameInterval)
{
    const struct {
        const char* text;
        int interval;
    } cases[] = {{"vyr://gamevision?frameInterval=0", 2},
                 {"vyr://gamevision?frameInterval=x", 2},
                 {"vyr://gamevision?FRAMEINTERVAL=5", 5}};
    lumiaro::vision::GameVisionWorker::setFrameInterval(2);
    for (const auto& [text, interval] : cases) {
        const QString shown = toastOf(text);
        EXPECT_EQ(lumiaro::vision::GameVisionWorker::frameInterval(), interval) << text;
        EXPECT_EQ(shown, interval == 5 ? "GameVision 检测帧间隔已设置为每 5 帧"
                                       : "参数无效，请使用 vyr://gamevision?frameInterval=2")
            << text;
    }
}

TEST_F(DebugConsole, RemovesAUserKeyOnlyForASignedInUserButSaysSoEitherWay)
{
    EXPECT_EQ(toastOf("vyr://userconfig_remove?key=currentAgentId"),
              "已删除 userConfig key: currentAgentId");
    EXPECT_EQ(toastOf("vyr://globalconfig_remove?key=Environment/Value"),
              "已删除 globalConfig key: Environment/Value");
}

TEST(DebugConsoleInTheChat, ATypedCommandActsAndIsNotSentWhileAMessageIs)
{
    test::LocalServer server;
    test::startSession();
    ASSERT_TRUE(test::signIn(server).first);
    lumiaro::console::installDebugConsole([] { return true; });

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
    ASSERT_TRUE(test::waitUntil([&] {
        return connection.client()->isConnected()
               && !page->viewModel()->roomInfo().chat_room_id().empty();
    }));

    QPushButton* send = page->chatInput()->frame()->sendButton();
    QTextEdit* edit = page->chatInput()->frame()->textEdit();
    const auto type = [&](const QString& text) {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(edit, &typed);
        ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
        QTest::mouseClick(send, Qt::LeftButton);
    };
    lumiaro::MessageListModel* messages = page->viewModel()->messageModel();
    const auto userTexts = [&] {
        QStringList found;
        for (int row = 0; row < messages->rowCount(); ++row) {
            if (messages->messageAt(row).sender == lumiaro::ChatMessageSender::User)
                found.append(QString::fromStdString(messages->messageAt(row).text.text()));
        }
        return found;
    };

    type(" vyr://SetEnv?LUMIARO_CONSOLE_CHAT=7 ");
    EXPECT_EQ(qgetenv("LUMIARO_CONSOLE_CHAT"), "7");
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(userTexts().isEmpty());

    type("vyr://nothing");
    EXPECT_EQ(userTexts(), QStringList{"vyr://nothing"});
    delete page;
    ChatMainPage::setDebugCommandHandler({});
    UserSession::instance().logout();
}
