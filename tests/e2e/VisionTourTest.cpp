#include "Screens.h"

#include "app/console/DebugConsole.h"
#include "app/links/GameVisionLink.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "core/config/UserConfig.h"
#include "download/remote/TidewireConfig.h"
#include "float/notify/DesktopNotification.h"
#include "game/BuddyPlayStatus.h"
#include "mainwindow/MainWindowManager.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "vision/capture/WindowCapturer.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "vision/views/PlaybackEvaluationDialog.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

namespace {

using lumiaro::buddy::BuddyPlayStatus;
using lumiaro::buddy::PermissionStatus;
using lumiaro::vision::PlaybackEvaluationDialog;
using lumiaro::vision::ScreenRecordPermissionManager;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
const QString kGame = QStringLiteral("5");

using tour::keep;

/// The notifier's card on the desktop that is not on its way out, if one shows.
DesktopNotification* shownCard()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* card = qobject_cast<DesktopNotification*>(window);
            card && card->isVisible() && !card->dismissing())
            return card;
    return nullptr;
}

/// No card of the notifier shows any more, sliding out ones included.
bool noCardShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<DesktopNotification*>(window) && window->isVisible())
            return false;
    return true;
}

/// The children of `widget` that show lie inside it, and no two of its labels and buttons
/// overlap; a picture under the whole of it is its backdrop, which everything lies on.
void expectLaidOut(const QWidget* widget)
{
    QList<const QWidget*> shown;
    for (const QWidget* child : widget->findChildren<QWidget*>()) {
        if (!child->isVisible() || (!child->inherits("QLabel") && !child->inherits("QPushButton")))
            continue;
        const QRect area(child->mapTo(widget, QPoint(0, 0)), child->size());
        EXPECT_TRUE(widget->rect().contains(area))
            << child->objectName().toStdString() << " leaves "
            << widget->objectName().toStdString();
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString() << " is clipped";
        }
        if (area == widget->rect() && child->inherits("QLabel"))
            continue;
        for (const QWidget* other : shown) {
            if (other->isAncestorOf(child) || child->isAncestorOf(other))
                continue;
            const QRect otherArea(other->mapTo(widget, QPoint(0, 0)), other->size());
            EXPECT_FALSE(area.intersects(otherArea))
                << child->objectName().toStdString() << " overlaps "
                << other->objectName().toStdString();
        }
        shown.append(child);
    }
}

/// The button of `section` in `tool` that reads `text`.
QPushButton* button(const QWidget* tool, const char* section, const QString& text)
{
    for (QPushButton* found : tool->findChild<QWidget*>(section)->findChildren<QPushButton*>())
        if (found->text() == text)
            return found;
    return nullptr;
}

/// A shot of a game as a tester keeps it: a sky, a ground and a marker that moves with `i`.
QImage shot(int i)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1280, 480, QColor(0x4a, 0x7b, 0xd0));
    painter.fillRect(0, 480, 1280, 240, QColor(0x3c, 0x8d, 0x4f));
    painter.setBrush(QColor(0xf2, 0xb1, 0x3a));
    painter.drawEllipse(QPoint(200 + 400 * i, 400), 60, 60);
    return image;
}

/// Takes back, however the case ends, what it gave the page's play, the process-wide remote
/// switches and console, so that a later case starts without them.
struct Restore {
    BuddyPlayStatus& play;
    ~Restore()
    {
        play.setVision(nullptr);
        lumiaro::console::installDebugConsole(test::programWindows(), test::programNotifier(),
                                              [] { return false; });
        TidewireConfig::instance().resetForTests();
    }
};

/// The play of `kGame` started as the games card starts it; the answer once it comes.
struct StartedPlay {
    StartedPlay(BuddyPlayStatus& play, QWidget* host)
    {
        play.StartPlaying(host, kGame, [this](bool ok) { answer = ok; });
    }
    std::optional<bool> answer;
};

}

TEST(TourOfTheGameVision, TheConsentCardsOfPlayAndTheReplayToolOfTheConsole)
{
    ASSERT_TRUE(RealPointer::available());
    RealPointer::returnToStart();
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-vision"));
    ASSERT_TRUE(test::signIn(server).first);
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());
    ScreenRecordPermissionManager permission;
    permission.setScreenRecordStatus(PermissionStatus::NotDetermined);

    tour::Wallpaper wallpaper;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wallpaper));
    tour::ShownChatPage shown(kLin, QSize(1600, 900));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    wgc::WindowCapturer capturer;
    QObject visionOwner;
    const Restore restore{shown.play};
    lumiaro::linkGameVision(&visionOwner, test::programWindows(), nullptr, shown.play, permission,
                            capturer, test::programNotifier());
    RealPointer pointer;

    // Play asks for the screen; the user refuses, and the next play leads to the settings.
    std::optional<StartedPlay> play(std::in_place, shown.play, shown.page);
    DesktopNotification* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = shownCard()); }, std::chrono::seconds(20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    // Once it has slid in from the right.
    EXPECT_TRUE(test::waitUntil([&] {
        return QGuiApplication::primaryScreen()->availableGeometry().contains(
            card->frameGeometry());
    }));
    expectLaidOut(card);
    RealPointer::returnToStart();
    keep("85-consent-card");
    ASSERT_TRUE(
        pointer.click(card->findChild<QPushButton*>(QStringLiteral("desktopNotificationCancel"))));
    ASSERT_TRUE(test::waitUntil([&] { return play->answer.has_value(); }));
    EXPECT_FALSE(*play->answer);
    ASSERT_TRUE(test::waitUntil(noCardShown, std::chrono::seconds(5)));
    EXPECT_EQ(permission.screenRecordStatus(), PermissionStatus::Denied);

    play.emplace(shown.play, shown.page);
    ASSERT_TRUE(test::waitUntil([&] { return (card = shownCard()); }, std::chrono::seconds(20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("desktopNotificationConfirm"))->text(),
              "去设置");
    EXPECT_TRUE(test::waitUntil([&] {
        return QGuiApplication::primaryScreen()->availableGeometry().contains(
            card->frameGeometry());
    }));
    expectLaidOut(card);
    RealPointer::returnToStart();
    keep("86-consent-settings-guide");
    ASSERT_TRUE(
        pointer.click(card->findChild<QPushButton*>(QStringLiteral("desktopNotificationClose"))));
    ASSERT_TRUE(test::waitUntil(noCardShown, std::chrono::seconds(5)));

    // The testers' console, switched on remotely, opens the replay tool from the chat input.
    server.control("set_remote_config",
                   {{"key", "show-settings-debug-page"}, {"value", QJsonObject{}}, {"switch", 1}});
    TidewireConfig::instance().initialize("d-vision", "0.1.8.513");
    ASSERT_TRUE(test::waitUntil([] { return isSettingsDebugPageEnabled(); }));
    lumiaro::console::installDebugConsole(test::programWindows(), test::programNotifier());
    QTextEdit* input = shown.page->chatInput()->frame()->textEdit();
    ASSERT_TRUE(pointer.click(input));
    ASSERT_TRUE(test::waitUntil([&] { return input->hasFocus(); }));
    pointer.type(QStringLiteral("vyr://playback_evaluation"));
    QPushButton* send = shown.page->chatInput()->frame()->sendButton();
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    ASSERT_TRUE(pointer.click(send));
    PlaybackEvaluationDialog* tool = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (tool = shown.page->findChild<PlaybackEvaluationDialog*>()); }));
    ASSERT_TRUE(test::waitUntil([&] { return tool->isVisible(); }));
    expectLaidOut(tool);
    RealPointer::returnToStart();
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("87-replay-tool");

    // A folder of shots replays one every two seconds under the typed game, in a session of its
    // own. The folder stands in for the one the system's folder dialog would return.
    QTemporaryDir folder;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shot(i).save(QDir(folder.path()).filePath(QString("%1.jpg").arg(i))));
    tool->setImageDirectory(folder.path());
    auto* gameId = tool->findChild<QLineEdit*>();
    ASSERT_TRUE(pointer.click(gameId));
    ASSERT_TRUE(test::waitUntil([&] { return gameId->hasFocus(); }));
    pointer.type(kGame);
    ASSERT_TRUE(test::waitUntil([&] { return gameId->text() == kGame; }));
    ASSERT_TRUE(pointer.click(button(tool, "multiImageSection", "上传")));
    ASSERT_EQ(server.waitFor("UploadData").size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !tool->gameSessionId().isEmpty(); }));
    expectLaidOut(tool);
    RealPointer::returnToStart();
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("88-replay-running");
    ASSERT_TRUE(pointer.click(button(tool, "multiImageSection", "停止")));
    tool->close();
}
