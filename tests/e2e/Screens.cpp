#include "Screens.h"

#include "support/BetweenTests.h"
#include "support/TestFolders.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/Wait.h"
#include "ui/guide/NoviceTutorialMask.h"

#include "chat/mainpage/ChatMainPage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

// Each tour runs the program from its start, also when all of them run in one process.
const test::BetweenTests freshRun{[] { test::forgetTheLastRun(); }};

namespace tour {

std::filesystem::path outputFolder()
{
    const QByteArray chosen = qgetenv("LUMIARO_TOUR_OUT");
    std::filesystem::path folder = chosen.isEmpty() ? testing_support::privateRoot() / "screenshots"
                                                    : std::filesystem::path(chosen.toStdString());
    std::filesystem::create_directories(folder);
    return folder;
}

int distinctColours(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QImage small = picture.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            // Drop the low bits so that gradients and antialiasing count once per shade.
            colours.insert(small.pixel(x, y) & 0xF0F0F0u);
        }
    return int(colours.size());
}

bool looksBlack(QRgb pixel)
{
    constexpr int kDarkest = 24;
    return qRed(pixel) < kDarkest && qGreen(pixel) < kDarkest && qBlue(pixel) < kDarkest;
}

QRgb shownAt(const QImage& shot, QPoint global)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double ratio = screen.width() > 0 ? double(shot.width()) / screen.width() : 1.0;
    const QPoint device = screen.topLeft() + (global - screen.topLeft()) * ratio;
    return shot.valid(device) ? shot.pixel(device) : QRgb(0);
}

QImage keep(const char* name)
{
    QImage picture = shoot(QString::fromLatin1(name));
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_GE(distinctColours(picture), 12) << name << " looks blank";
    return picture;
}

Wallpaper::Wallpaper()
    : QLabel(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setScaledContents(true);
    setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/login_background.png")));
    setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    show();
    lower();
}

QImage shoot(const QString& name)
{
    // Animations of a page that has just opened take up to half a second.
    test::runEventsFor(std::chrono::milliseconds(900));
    const QString path =
        QString::fromStdString((outputFolder() / (name.toStdString() + ".png")).string());
    QFile::remove(path);
    // Another client reads the root window, which the compositor paints: a translucent pop-up
    // that the desktop shows black comes out black here too, as it would not in the program's
    // own grab of its windows.
    QProcess grab;
    grab.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("x11grab"), QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"),
                QStringLiteral("-frames:v"), QStringLiteral("1"), path});
    if (!test::waitUntil([&] { return grab.state() == QProcess::NotRunning; },
                         std::chrono::seconds(20)))
        grab.kill();
    return QImage(path);
}

namespace {

NoviceTutorialMask* shownTutorialMask()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* mask = qobject_cast<NoviceTutorialMask*>(widget);
        if (mask && mask->isVisible())
            return mask;
    }
    return nullptr;
}

}

bool passTheNoviceTutorial(RealPointer& pointer, const QString& shotName)
{
    if (!test::waitUntil([] { return shownTutorialMask() != nullptr; }, std::chrono::seconds(3)))
        return true;
    NoviceTutorialMask* mask = shownTutorialMask();
    const QPointer<NoviceTutorialMask> watched(mask);
    for (int step = 1; watched && watched->isVisible() && step <= 10; ++step) {
        // Each step fades in; a click during the fade only finishes it.
        test::waitUntil([&] { return !watched || !watched->isAnimating(); });
        if (!shotName.isEmpty())
            shoot(QStringLiteral("%1-%2").arg(shotName).arg(step));
        if (watched)
            pointer.click(watched);
    }
    return test::waitUntil([&] { return !watched || !watched->isVisible(); });
}

ShownChatPage::ShownChatPage(const QString& agentId, QSize size,
                             lumiaro::game::GameListManager* games,
                             lumiaro::botskin::DailySkinManager* skins, AgentInfoManager* agents)
{
    window.setWindowFlag(Qt::FramelessWindowHint);
    // On a scaled screen the asked size may not fit: the page keeps its shape within the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (size.width() > available.width() || size.height() > available.height())
        size.scale(available.size(), Qt::KeepAspectRatio);
    window.setGeometry(QRect(QPoint(0, 0), size));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(agentId.toStdString());
    viewModel.setRedDots(&test::programRedDots());
    viewModel.setCommerce(test::programCommerce());
    viewModel.setGames(games);
    viewModel.setSkins(skins);
    viewModel.setAgents(agents);
    page = new lumiaro::ChatMainPage(room, &viewModel, &window);
    layout->addWidget(page);
    window.show();
}

}
